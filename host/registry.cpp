/*
 * Builds one table of request entries from requests.def and answers lookups in it by name or by
 * tag. Each entry points to template functions instantiated for its own request and response
 * classes, so callers can work through the base classes. The table is sorted and given its tags on
 * first use and doesn't change afterwards. The name search relies on that order, and the tag
 * table, built on its own first use, holds pointers into the entries.
 */
#include "registry.h"

#include <zemmorlax/zemmorlax.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <typeinfo>

namespace zemhost {

namespace {

template <class Rq>
std::unique_ptr<MsgSetRequest> Create() {
    return std::unique_ptr<MsgSetRequest>(new Rq);
}

template <class Rq>
NewRequest New() {
    Rq* made = new Rq;
    NewRequest out;
    out.request.reset(made);
    // Converts while the pointer is still an Rq*, so no runtime search is needed. Both members
    // refer to one object, which request owns.
    out.parseable = made;
    return out;
}

template <class Rq>
SAXParseable* Parseable(MsgSetRequest& request) {
    // The registry's own requests are exactly Rq, which the type alone
    // tells; a class a host derives from Rq takes the search of the
    // hierarchy.
    if (typeid(request) == typeid(Rq)) return static_cast<Rq*>(&request);
    Rq* concrete = dynamic_cast<Rq*>(&request);
    return concrete ? static_cast<SAXParseable*>(concrete) : nullptr;
}

template <class Rq, class Rs>
std::unique_ptr<MsgSetResponse> Respond(MsgSetRequest& request) {
    Rq* concrete = dynamic_cast<Rq*>(&request);
    if (!concrete) return nullptr;
    return std::unique_ptr<MsgSetResponse>(new Rs(concrete));
}

template <class Rq>
std::unique_ptr<MsgSetRequest> Copy(const MsgSetRequest& request) {
    const Rq* concrete = dynamic_cast<const Rq*>(&request);
    return concrete ? std::unique_ptr<MsgSetRequest>(new Rq(*concrete)) : nullptr;
}

template <class Rq>
bool Assign(MsgSetRequest& to, const MsgSetRequest& from) {
    Rq* target = dynamic_cast<Rq*>(&to);
    const Rq* source = dynamic_cast<const Rq*>(&from);
    if (!target || !source) return false;
    *target = *source;
    return true;
}

std::vector<RequestEntry> BuildEntries() {
    std::vector<RequestEntry> entries = {
#define ZEMGEN_REQUEST(Rq, name, Rs) \
    RequestEntry{name, #Rq, #Rs, &Create<Rq>, &Parseable<Rq>, &Respond<Rq, Rs>, &Copy<Rq>, &Assign<Rq>, \
                 TAG_UNKNOWN, &New<Rq>},
#include <zemgen/requests.def>
#undef ZEMGEN_REQUEST
    };
    // The binary search in FindRequest assumes this strcmp order; with another order it would miss
    // entries.
    std::sort(entries.begin(), entries.end(), [](const RequestEntry& a, const RequestEntry& b) {
        return std::strcmp(a.elementName, b.elementName) < 0;
    });
    for (RequestEntry& entry : entries) entry.tag = TagDefs::Lookup(zem_string(entry.elementName));
    return entries;
}

// Indexed by tag, up to the highest tag of a request.
std::vector<const RequestEntry*> BuildTagTable() {
    std::vector<const RequestEntry*> byTag;
    for (const RequestEntry& entry : AllRequests()) {
        if (entry.tag < 0) continue;
        const std::size_t at = static_cast<std::size_t>(entry.tag);
        // Tag 5 in an empty table makes six slots, with 0 to 4 null. If two entries share a tag,
        // the later one in name order stays.
        if (at >= byTag.size()) byTag.resize(at + 1, nullptr);
        byTag[at] = &entry;
    }
    return byTag;
}

}  // namespace

const std::vector<RequestEntry>& AllRequests() {
    static const std::vector<RequestEntry> entries = BuildEntries();
    return entries;
}

const RequestEntry* FindRequest(const std::string& elementName) {
    return FindRequest(elementName.data(), elementName.size());
}

const RequestEntry* FindRequest(const char* name, std::size_t length) {
    if (length == 0) return nullptr;  // no request has an empty name
    // Ordered as strcmp orders the entries: bytes as unsigned, a prefix first.
    const auto before = [](const char* a, std::size_t aLength, const char* b, std::size_t bLength) {
        // For "AB" and "ABC" the two shared bytes tie, so 2 < 3 puts "AB" first.
        const int order = std::memcmp(a, b, aLength < bLength ? aLength : bLength);
        return order != 0 ? order < 0 : aLength < bLength;
    };
    const std::vector<RequestEntry>& entries = AllRequests();
    auto found = std::lower_bound(entries.begin(), entries.end(), name, [&](const RequestEntry& e, const char*) {
        return before(e.elementName, std::strlen(e.elementName), name, length);
    });
    // lower_bound gives the first entry not before name, which may be a different, longer one. The
    // length test comes first because it keeps memcmp within both names.
    if (found == entries.end() || std::strlen(found->elementName) != length ||
        std::memcmp(found->elementName, name, length) != 0) {
        return nullptr;
    }
    return &*found;
}

const RequestEntry* FindRequest(int tag) {
    static const std::vector<const RequestEntry*> byTag = BuildTagTable();
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (tag < 0 || static_cast<std::size_t>(tag) >= byTag.size()) return nullptr;
    return byTag[static_cast<std::size_t>(tag)];
}

}  // namespace zemhost
