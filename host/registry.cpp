#include "registry.h"

#include <algorithm>
#include <cstring>

namespace zemhost {

namespace {

template <class Rq>
std::unique_ptr<MsgSetRequest> Create() {
    return std::unique_ptr<MsgSetRequest>(new Rq);
}

template <class Rq>
SAXParseable* Parseable(MsgSetRequest& request) {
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
    RequestEntry{name, #Rq, #Rs, &Create<Rq>, &Parseable<Rq>, &Respond<Rq, Rs>, &Copy<Rq>, &Assign<Rq>},
#include <zemgen/requests.def>
#undef ZEMGEN_REQUEST
    };
    std::sort(entries.begin(), entries.end(), [](const RequestEntry& a, const RequestEntry& b) {
        return std::strcmp(a.elementName, b.elementName) < 0;
    });
    return entries;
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

}  // namespace zemhost
