#include <zemcore/TagDefs.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct TagRow {
    int tag;
    const char* name;
};

// The generated dictionary, one ZEMCORE_TAG(number, "name") line per tag. The
// closing sentinel keeps the array well-formed even for an empty table.
const TagRow kTagTable[] = {
#define ZEMCORE_TAG(number, name) {number, name},
#include "zemcore_tagtable.inc"
#undef ZEMCORE_TAG
    {-1, nullptr},
};

const std::size_t kTagCount = sizeof(kTagTable) / sizeof(kTagTable[0]) - 1;

// Both directions, built once on first use (function-local static: thread-safe).
struct TagIndex {
    std::vector<TagRow> byTag;
    std::unordered_map<std::string, int> byName;

    TagIndex() : byTag(kTagTable, kTagTable + kTagCount) {
        std::stable_sort(byTag.begin(), byTag.end(),
                         [](const TagRow& a, const TagRow& b) { return a.tag < b.tag; });
        byName.reserve(kTagCount);
        for (std::size_t i = 0; i < kTagCount; ++i) byName.emplace(kTagTable[i].name, kTagTable[i].tag);
    }
};

const TagIndex& Index() {
    static const TagIndex index;
    return index;
}

// The generated list of the schema's confidential elements, one
// ZEMCORE_CONFIDENTIAL(tag) line each.
const ETagID kConfidential[] = {
#define ZEMCORE_CONFIDENTIAL(tag) tag,
#include "zemcore_confidential.inc"
#undef ZEMCORE_CONFIDENTIAL
};

// A UTF-8 continuation byte: not the start of a character.
bool Continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

bool TagDefs::Lookup(ETagID tag, zem_string& name) {
    const std::vector<TagRow>& rows = Index().byTag;
    const int number = static_cast<int>(tag);
    auto found = std::lower_bound(rows.begin(), rows.end(), number,
                                  [](const TagRow& row, int value) { return row.tag < value; });
    if (found == rows.end() || found->tag != number) return false;
    name.replace(found->name);
    return true;
}

ETagID TagDefs::Lookup(const zem_string& name) {
    const std::unordered_map<std::string, int>& names = Index().byName;
    auto found = names.find(std::string(name.c_str(), static_cast<std::size_t>(name.length())));
    return found == names.end() ? TAG_UNKNOWN : static_cast<ETagID>(found->second);
}

bool TagDefs::IsConfidential(ETagID tag) {
    return std::find(std::begin(kConfidential), std::end(kConfidential), tag) != std::end(kConfidential);
}

bool TagDefs::IsConfidential(const zem_string& name) {
    const ETagID tag = Lookup(name);
    return tag != TAG_UNKNOWN && IsConfidential(tag);
}

zem_string TagDefs::Masked(const zem_string& text) {
    const char* begin = text.c_str();
    const char* kept = begin + text.length();
    // Back over the last four characters, none taken as longer than four
    // bytes, so broken UTF-8 cannot stretch what is kept.
    for (int characters = 0; characters < 4 && kept != begin; ++characters) {
        const char* end = kept;
        do --kept;
        while (kept != begin && Continues(*kept) && end - kept < 4);
    }
    std::string out;
    for (const char* p = begin; p != kept; ++p) {
        if (p == begin || !Continues(*p)) out += '*';
    }
    out.append(kept, static_cast<std::size_t>(begin + text.length() - kept));
    return zem_string(out.data(), static_cast<int>(out.size()));
}
