#ifndef ZEMTEST_REQUEST_OUTCOME_H
#define ZEMTEST_REQUEST_OUTCOME_H

// A request element read through the registry, reduced to what the table
// tests compare: its status after validation and the children skipped with
// a warning while it was parsed.

#include "capture.h"
#include "registry.h"
#include "sax_driver.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace zemtest {

struct Outcome {
    int status = 0;  // -1: the parse is refused
    std::string param1, param2;
    std::vector<std::string> skipped;  // sources that warned of a skipped child
    // Not compared:
    std::size_t logged = 0;     // every log entry of the parse
    Reported copied, assigned;  // a copy and an assigned copy made after validation, not validated themselves
};

inline bool operator==(const Outcome& a, const Outcome& b) {
    return a.status == b.status && a.param1 == b.param1 && a.param2 == b.param2 && a.skipped == b.skipped;
}

inline std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << "status=" << o.status << " param1=\"" << o.param1.substr(0, 40) << "\" param2=\"" << o.param2
       << "\" skipped={";
    for (const std::string& s : o.skipped) os << s << ";";
    return os << "}";
}

inline Outcome Refused() {
    Outcome o;
    o.status = -1;
    return o;
}

inline Outcome Failed(int code, const std::string& param1, const std::string& param2) {
    Outcome o;
    o.status = code;
    o.param1 = param1;
    o.param2 = param2;
    return o;
}

// A child dropped with a warning from the class that does not take it.
inline Outcome Skipped(const std::string& cls) {
    Outcome o;
    o.skipped = {"VDN" + cls + "::HandleAggregate"};
    return o;
}

enum class Expansion { None, Macros };

// Parses a request element through the registry and answers its status
// after validation (after macro expansion, when asked). A copy and an
// assigned copy made before validation must answer the same, and so must a
// copy made after it once validated again; what the copies made after
// validation answer without validation is handed back.
inline Outcome RunRequest(const std::string& request, const std::string& body, const std::string& attributes,
                          Expansion expansion) {
    Outcome out;
    const zemhost::RequestEntry* entry = zemhost::FindRequest(request);
    if (entry == nullptr) {
        ADD_FAILURE() << "no request " << request;
        return Refused();
    }
    LogCapture log;
    std::unique_ptr<MsgSetRequest> rq = entry->createRequest();
    const std::string xml = "<" + request + attributes + ">" + body + "</" + request + ">";
    std::string error;
    if (!zemhost::FeedElement(xml, *entry->parseable(*rq), &error)) return Refused();
    for (const LogCapture::Entry& e : log.entries)
        if (e.source.find("::HandleAggregate") != std::string::npos) out.skipped.push_back(e.source);
    out.logged = log.entries.size();
    std::unique_ptr<MsgSetRequest> copy = entry->copyRequest(*rq);
    std::unique_ptr<MsgSetRequest> assigned = entry->createRequest();
    EXPECT_TRUE(entry->assignRequest(*assigned, *rq));
    if (expansion == Expansion::Macros) {
        EXPECT_TRUE(rq->ExpandAllMacros());
    }
    const bool valid = rq->IsValid();
    const Reported report = Report(*rq);
    EXPECT_EQ(report.answered, !valid);
    out.status = report.code;
    out.param1 = report.param1;
    out.param2 = report.param2;
    for (MsgSetRequest* other : {copy.get(), assigned.get()}) {
        EXPECT_EQ(other->IsValid(), valid) << "a copy";
        EXPECT_EQ(Report(*other).code, out.status) << "a copy";
    }
    std::unique_ptr<MsgSetRequest> later = entry->copyRequest(*rq);
    std::unique_ptr<MsgSetRequest> laterAssigned = entry->createRequest();
    EXPECT_TRUE(entry->assignRequest(*laterAssigned, *rq));
    out.copied = Report(*later);
    out.assigned = Report(*laterAssigned);
    EXPECT_EQ(later->IsValid(), valid) << "a copy made after validation";
    const Reported again = Report(*later);
    EXPECT_EQ(again.code, report.code) << "a copy made after validation";
    EXPECT_EQ(again.param1, report.param1) << "a copy made after validation";
    EXPECT_EQ(again.param2, report.param2) << "a copy made after validation";
    return out;
}

}  // namespace zemtest

#endif
