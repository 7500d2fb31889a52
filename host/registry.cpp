#include "registry.h"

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
    const std::vector<RequestEntry>& entries = AllRequests();
    auto found = std::lower_bound(entries.begin(), entries.end(), elementName,
                                  [](const RequestEntry& e, const std::string& name) {
                                      return std::strcmp(e.elementName, name.c_str()) < 0;
                                  });
    if (found == entries.end() || elementName != found->elementName) return nullptr;
    return &*found;
}

const RequestEntry* FindRequest(int tag) {
    static const std::vector<const RequestEntry*> byTag = BuildTagTable();
    if (tag < 0 || static_cast<std::size_t>(tag) >= byTag.size()) return nullptr;
    return byTag[static_cast<std::size_t>(tag)];
}

}  // namespace zemhost
