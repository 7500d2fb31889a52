#include "fuzz_support.h"

#include "sax_driver.h"
#include "xml_writer.h"

#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zemfuzz {

void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "zemfuzz: check failed: %s\n  %s\n", what, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

namespace {


// The flat named lists: their results have a fixed shape, an add response
// that holds one and a query response that holds a list.
#define ZEMFUZZ_RESULT(List)                                                                             \
    ResultKind{#List "Ret",                                                                              \
               []() -> void* { return new VDN##List##Ret(); },                                           \
               [](void* r) { delete static_cast<VDN##List##Ret*>(r); },                                  \
               [](void* r) -> SAXParseable* { return static_cast<VDN##List##Ret*>(r); },                 \
               [](const void* r) -> void* {                                                              \
                   return new VDN##List##Ret(*static_cast<const VDN##List##Ret*>(r));                    \
               },                                                                                        \
               [](void* to, const void* from) {                                                          \
                   *static_cast<VDN##List##Ret*>(to) = *static_cast<const VDN##List##Ret*>(from);        \
               },                                                                                        \
               [](void* r) { return static_cast<VDN##List##Ret*>(r)->IsValid(); },                       \
               [](const void* r, RequestStatus& s) {                                                     \
                   return static_cast<const VDN##List##Ret*>(r)->SetStatus(s);                           \
               },                                                                                        \
               [](void* r, XMLBuilderInterface& b) {                                                     \
                   static_cast<VDN##List##Ret*>(r)->Build(zem_string(#List "Ret"), b);                   \
               },                                                                                        \
               [](const void* r, bool query, XMLBuilderInterface& b) {                                   \
                   const VDN##List##Ret& ret = *static_cast<const VDN##List##Ret*>(r);                   \
                   if (query) {                                                                          \
                       VDN##List##QueryRq rq;                                                            \
                       VDN##List##QueryRs rs(&rq);                                                       \
                       rs.Add##List##Ret(ret);                                                           \
                       *rs.Create##List##Ret() = ret;                                                    \
                       VDN##List##QueryRs copy(rs);                                                      \
                       copy.Build(copy.GetRsName(), b);                                                  \
                   } else {                                                                              \
                       VDN##List##AddRq rq;                                                              \
                       VDN##List##AddRs rs(&rq);                                                         \
                       rs.Set##List##Ret(&ret);                                                          \
                       VDN##List##AddRs other(&rq);                                                      \
                       other = rs;                                                                       \
                       other.Build(other.GetRsName(), b);                                                \
                   }                                                                                     \
               }},
const ResultKind kResults[] = {
    ZEMFUZZ_RESULT(PaymentMethod)
    ZEMFUZZ_RESULT(ShipMethod)
    ZEMFUZZ_RESULT(CustomerMsg)
};
#undef ZEMFUZZ_RESULT

#define ZEMCORE_TAG(number, name) number,
const int kTags[] = {
#include <zemcore_tagtable.inc>
};
#undef ZEMCORE_TAG

template <class T, size_t N>
constexpr int Count(const T (&)[N]) {
    return static_cast<int>(N);
}

struct Status {
    bool answered = false;
    int code = 0;
    bool hasParam1 = false, hasParam2 = false;
    std::string param1, param2;

    bool operator==(const Status& o) const {
        return answered == o.answered && code == o.code && hasParam1 == o.hasParam1 &&
               hasParam2 == o.hasParam2 && param1 == o.param1 && param2 == o.param2;
    }
    std::string Shown() const {
        return "answered=" + std::to_string(answered) + " code=" + std::to_string(code) + " p1=" +
               (hasParam1 ? "'" + param1 + "'" : "-") + " p2=" + (hasParam2 ? "'" + param2 + "'" : "-");
    }
};

Status Take(bool answered, const RequestStatus& s) {
    Status out;
    out.answered = answered;
    out.code = s.GetStatus();
    if (const zem_string* p = s.GetParam(1)) {
        out.hasParam1 = true;
        out.param1 = p->c_str();
    }
    if (const zem_string* p = s.GetParam(2)) {
        out.hasParam2 = true;
        out.param2 = p->c_str();
    }
    return out;
}

Status StatusOf(const MsgSetRequest& request) {
    RequestStatus s;
    const bool answered = request.SetStatus(s);
    return Take(answered, s);
}

Status StatusOf(const ResultKind& kind, const void* result) {
    RequestStatus s;
    const bool answered = kind.setStatus(result, s);
    return Take(answered, s);
}

std::string Id(const MsgSetRequest& request) {
    const zem_string* id = request.GetRequestID();
    return id ? std::string("'") + id->c_str() + "'" : std::string("<none>");
}

}  // namespace

const RequestKind* Requests() { return zemhost::AllRequests().data(); }
int RequestCount() { return static_cast<int>(zemhost::AllRequests().size()); }

const RequestKind* FindRequestKind(const std::string& element) { return zemhost::FindRequest(element); }

const ResultKind* Results() { return kResults; }
int ResultCount() { return Count(kResults); }

const ResultKind* FindResultKind(const std::string& element) {
    for (const ResultKind& kind : kResults) {
        if (element == kind.element) return &kind;
    }
    return nullptr;
}

const int* Tags() { return kTags; }
int TagCount() { return Count(kTags); }

void StartInput() {
    static const bool quiet = [] {
        Log::getLogger()->setSink([](LogLevel, const char*, const char*) {});
        return true;
    }();
    (void)quiet;
    MacroManager::GetMacroManager()->Clear();
}

bool WellFormed(const std::string& text) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) std::abort();
    const std::string doc = "<r>" + text + "</r>";
    const bool ok = XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

void ExerciseRequest(const RequestKind& kind, std::unique_ptr<MsgSetRequest> request) {
    request->ExpandAllMacros();
    const bool valid = request->IsValid();
    const Status status = StatusOf(*request);
    ZEMFUZZ_CHECK(status.answered == !valid, std::string(kind.elementName) + ": " + status.Shown());
    ZEMFUZZ_CHECK(request->IsValid() == valid, kind.elementName);
    ZEMFUZZ_CHECK(StatusOf(*request) == status, std::string(kind.elementName) + ": " + status.Shown());

    const std::string id = Id(*request);
    std::unique_ptr<MsgSetRequest> copy = kind.copyRequest(*request);
    std::unique_ptr<MsgSetRequest> other = kind.createRequest();
    kind.assignRequest(*other, *request);
    kind.assignRequest(*other, *other);
    request.reset();  // the copies must own all they hold

    for (MsgSetRequest* same : {copy.get(), other.get()}) {
        ZEMFUZZ_CHECK(std::strcmp(same->GetRqName().c_str(), kind.elementName) == 0, kind.elementName);
        ZEMFUZZ_CHECK(Id(*same) == id, std::string(kind.elementName) + ": " + Id(*same) + " vs " + id);
        ZEMFUZZ_CHECK(same->IsValid() == valid, kind.elementName);
        ZEMFUZZ_CHECK(StatusOf(*same) == status, std::string(kind.elementName) + " copy: " +
                                                     StatusOf(*same).Shown() + " vs " + status.Shown());
    }
    other.reset();

    std::unique_ptr<MsgSetResponse> response = kind.createResponse(*copy);
    ZEMFUZZ_CHECK(response->GetRequest() == copy.get(), kind.elementName);
    zemhost::XmlWriter writer;
    auto* buildable = dynamic_cast<XMLBuildable*>(response.get());
    ZEMFUZZ_CHECK(buildable != nullptr, kind.elementName);
    buildable->Build(response->GetRsName(), writer);
    ZEMFUZZ_CHECK(writer.OpenDepth() == 0, kind.elementName);
    ZEMFUZZ_CHECK(WellFormed(writer.Text()), writer.Text());
    response.reset();
}

void ExerciseResult(const ResultKind& kind, void* result) {
    const bool valid = kind.isValid(result);
    const Status status = StatusOf(kind, result);
    ZEMFUZZ_CHECK(status.answered == !valid, std::string(kind.element) + ": " + status.Shown());

    zemhost::XmlWriter writer;
    kind.build(result, writer);
    const std::string text = writer.Text();
    ZEMFUZZ_CHECK(writer.OpenDepth() == 0, kind.element);
    ZEMFUZZ_CHECK(WellFormed(text), text);

    void* copy = kind.copy(result);
    void* other = kind.make();
    kind.assign(other, result);
    kind.assign(other, other);
    kind.destroy(result);

    for (void* same : {copy, other}) {
        writer.Clear();
        kind.build(same, writer);
        ZEMFUZZ_CHECK(writer.Text() == text, writer.Text() + "\n  vs " + text);
        ZEMFUZZ_CHECK(kind.isValid(same) == valid, kind.element);
        ZEMFUZZ_CHECK(StatusOf(kind, same) == status,
                      std::string(kind.element) + ": " + StatusOf(kind, same).Shown() + " vs " + status.Shown());
    }

    // What a result writes reads back into one that writes the same. (Its
    // validity may differ: the writer replaces what XML cannot carry.)
    void* reread = kind.make();
    std::string error;
    ZEMFUZZ_CHECK(zemhost::FeedElement(text, *kind.parseable(reread), &error), text + ": " + error);
    writer.Clear();
    kind.build(reread, writer);
    ZEMFUZZ_CHECK(writer.Text() == text, writer.Text() + "\n  vs " + text);

    for (bool query : {false, true}) {
        writer.Clear();
        kind.buildInResponse(copy, query, writer);
        const std::string expected = query ? text + text : text;
        ZEMFUZZ_CHECK(writer.Text() == expected, writer.Text() + "\n  vs " + expected);
    }
    kind.destroy(copy);
    kind.destroy(other);
    kind.destroy(reread);
}

}  // namespace zemfuzz
