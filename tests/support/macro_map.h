#ifndef ZEMTEST_MACRO_MAP_H
#define ZEMTEST_MACRO_MAP_H

// What the transaction tests share: a request's macro map and the registry
// as texts to compare, and the parse and build sides they are driven by.

#include "capture.h"
#include "sax_driver.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace zemtest {

inline MacroManager* Registry() { return MacroManager::GetMacroManager(); }

// The identifier the registry expands name to, "<undefined>" when it has none.
inline std::string Expanded(const char* name) {
    zem_string text(name);
    MacroEntry* entry = nullptr;
    if (!Registry()->ExpandMacro(&text, &entry)) return "<undefined>";
    return entry->GetIdentifier().c_str();
}

// The map's keys and names, independent of its order.
inline std::set<std::string> Entries(MsgSetRequest::MacroMap* map) {
    std::set<std::string> out;
    if (map == nullptr) return out;
    for (const auto& kv : *map)
        out.insert(std::string(kv.first ? kv.first->c_str() : "<null>") + "=" +
                   (kv.second ? kv.second->c_str() : "<null>"));
    return out;
}

// Expected keys are written with "%" for the kind's stem ("TxnID:%Add:0=H").
inline std::set<std::string> ForKind(const std::set<std::string>& keys, const std::string& stem) {
    std::set<std::string> out;
    for (std::string key : keys) {
        for (std::size_t at = key.find('%'); at != std::string::npos; at = key.find('%', at + stem.size()))
            key.replace(at, 1, stem);
        out.insert(key);
    }
    return out;
}

// Feeds the document xml to target; a refused document fails the test.
template <class T>
void Parse(const std::string& xml, T& target) {
    std::string error;
    ASSERT_TRUE(zemhost::FeedElement(xml, target, &error)) << error << "\n" << xml;
}

// The IDs of the entries of one of a holder's lists, in order; "<null>" for
// an entry without one. List says which list: IDs<TxnLineBaseAdds>(add).
template <class List, class Holder>
std::vector<std::string> IDs(const Holder& holder) {
    std::vector<std::string> out;
    for (int i = 0; i < List::Count(holder); ++i) {
        const char* id = List::At(holder, i)->GetID();
        out.push_back(id ? id : "<null>");
    }
    return out;
}

// The lists IDs reads: lines and groups of an add or modify, journal lines.
struct TxnLineBaseAdds {
    template <class H> static int Count(const H& h) { return h.GetNumTxnLineBaseAdds(); }
    template <class H> static auto At(const H& h, int i) { return h.GetTxnLineBaseAdd(i); }
};
struct TxnLineBaseMods {
    template <class H> static int Count(const H& h) { return h.GetNumTxnLineBaseMods(); }
    template <class H> static auto At(const H& h, int i) { return h.GetTxnLineBaseMod(i); }
};
struct JournalLineBases {
    template <class H> static int Count(const H& h) { return h.GetNumJournalLineBases(); }
    template <class H> static auto At(const H& h, int i) { return h.GetJournalLineBase(i); }
};

// The aggregates a recorded build began ("begin Name" calls of a joined
// RecordingWriter), in order.
inline std::vector<std::string> BeginCalls(const std::string& joined) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t bar = joined.find('|', start);
        std::string call = joined.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (call.rfind("begin ", 0) == 0) out.push_back(call.substr(6));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

}  // namespace zemtest

#endif
