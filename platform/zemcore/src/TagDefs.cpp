#include <zemcore/TagDefs.h>

#include <algorithm>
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
    auto found = names.find(std::string(name.c_str()));
    return found == names.end() ? TAG_UNKNOWN : static_cast<ETagID>(found->second);
}
