// Throughput of reading request documents into the binding classes, against
// expat alone, against two peer bindings and against the least the owned
// values cost, and of writing results.
//
//   a_expat     expat with empty handlers: the floor
//   a_driver    expat through the host's driver into objects that do nothing:
//               the driver's own share
//   b_bind      expat through the host's driver into the request objects
//   c_validate  b, then IsValid of every request and SetStatus of each invalid one
//   c_stream    each request validated as it ends and then dropped, as the
//               checker does: c without holding the document
//   d_build     the results of as many requests written through the XML writer
//   e_peer      the same documents bound by C++/Tree (xsdcxx over Xerces-C)
//   f_parser    the streaming peer: C++/Parser of bench/peer_parser.xsd (xsdcxx
//               over expat, validating), each value kept as a std::string and
//               checked, each request counted and dropped as it ends
//   g_replay    the library alone: the driver's callbacks for the document,
//               recorded once, replayed into registry-made requests, each
//               validated (SetStatus when invalid) and dropped; no parser
//   h_floor     one new zem_string copied from each value of g, then deleted
//   a_stream    a_driver through the driver's stream entry, read in chunks as
//               the checker reads a file
//   a_expat_chunks  expat fed fixed 64 KiB chunks: how this machine's expat
//               takes one token that spans many of them
//
//   m_define    one invoice add of N lines that each define a macro, read
//               through the driver and destroyed (KIND/defining/N);
//               m_plain, the same lines defining nothing; m_register, the
//               response's AddMacroDefinitions over N result lines; m_created,
//               the same over N lines made by Create<Line>Ret, which all keep
//               sequence "0"; m_expand,
//               ExpandAllMacros of a payment applied to N transactions named
//               by those macros. Each should take time in proportion to N.
//   m_created_last, m_created_txnid, m_again  AddMacroDefinitions where the
//               lines answer false: the host fills the request's map with N
//               definitions keyed alike, "FIELD:InvoiceLineAdd:0", names of
//               their own, over N lines made by CreateInvoiceLineRet, all
//               numbered "0". m_created_last defines the TxnLineID, which
//               only the last line holds: each registers there;
//               m_created_txnid the TxnID, which no line has: none does;
//               m_again the TxnLineID of lines that all hold one, a second
//               time without Clear: the registry refuses every name, and the
//               counter "logged" gives the log entries per call (the bench's
//               sink counts them and prints nothing). Their profile form
//               takes any N (KIND/defining/N, no document), prints the time
//               per call and makes the timed call in TimedAlike, to count it
//               alone: valgrind --tool=callgrind --toggle-collect='*TimedAlike*'.
//
// Documents (bench/gen_documents.py): 1,000, 10,000 and 100,000 list requests
// (KIND/SIZE); 100, 1,000 and 10,000 invoice adds with their lines, a deeper
// shape with macro definitions (KIND/invoices/SIZE); 1,000 and 10,000 requests
// of a mixed message set: customers, items of three kinds, invoices and a few
// queries (KIND/mixed/SIZE). The rows a to c, f, g and h run over all of
// them, d and e over the list requests. The rows a_expat, a_expat_chunks,
// a_driver and a_stream also run over one request whose requestID is a
// single value of 50 MiB (KIND/value/50): with an expat that scans an
// unfinished token again for each chunk, fixed chunks take quadratic time
// there. After the runs a summary gives, per document, the rates and the
// ratios of time per document to expat's, g and h per value, and the heap
// held per request, then the targets as met or missed with their figures
// (docs/PERFORMANCE.md); nothing here fails on a figure.
//
// usage: zemmorlax_bench [--data=DIR] [google benchmark flags]
//        zemmorlax_bench [--data=DIR] --profile=KIND/[invoices/|mixed/|defining/]SIZE [--times=N]
// The second form runs one benchmark's body N times (default 5) and nothing
// else, for a profiler: valgrind --tool=callgrind zemmorlax_bench --profile=c_validate/10000

#include "heap_count.h"
#include "peer.h"
#include "peer_parser.h"

#include "registry.h"
#include "sax_driver.h"
#include "xml_writer.h"

#include <zemmorlax/zemmorlax.h>

#include <benchmark/benchmark.h>
#include <expat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <istream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#ifndef ZEMBENCH_DATA_DIR
#define ZEMBENCH_DATA_DIR "."
#endif

namespace {

const int kSizes[] = {1000, 10000, 100000};
const int kInvoiceSizes[] = {100, 1000, 10000};
const char kInvoices[] = "invoices";
const int kMixedSizes[] = {1000, 10000};
const char kMixed[] = "mixed";
const int kValueMebibytes = 50;
const char kValue[] = "value";
const int kDefiningSizes[] = {1000, 10000, 100000};
const char kDefining[] = "defining";

struct Document {
    int requests;
    std::string xml;
};

std::map<int, Document> g_documents;
std::map<int, Document> g_invoices;
std::map<int, Document> g_mixed;
Document g_value;
std::map<int, Document> g_defining;  // one request of N defining lines
std::map<int, Document> g_plain;     // the same lines, defining nothing
std::map<int, Document> g_using;     // one request of N macro uses

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path + " (run bench/gen_documents.py)");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// --- (a) expat alone -----------------------------------------------------------

void XMLCALL NoStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL NoEnd(void*, const XML_Char*) {}
void XMLCALL NoText(void*, const XML_Char*, int) {}

void ExpatAlone(benchmark::State& state, const Document* doc) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    for (auto _ : state) {
        XML_ParserReset(parser, nullptr);
        XML_SetElementHandler(parser, &NoStart, &NoEnd);
        XML_SetCharacterDataHandler(parser, &NoText);
        if (XML_Parse(parser, doc->xml.data(), static_cast<int>(doc->xml.size()), 1) != XML_STATUS_OK) {
            state.SkipWithError("expat refused the document");
            break;
        }
    }
    XML_ParserFree(parser);
    state.SetItemsProcessed(state.iterations() * doc->requests);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc->xml.size()));
}

// expat fed as a driver with fixed chunks would feed it.
void ExpatChunks(benchmark::State& state, const Document* doc) {
    const std::size_t chunk = 64 * 1024;
    const std::size_t size = doc->xml.size();
    XML_Parser parser = XML_ParserCreate(nullptr);
    for (auto _ : state) {
        XML_ParserReset(parser, nullptr);
        XML_SetElementHandler(parser, &NoStart, &NoEnd);
        XML_SetCharacterDataHandler(parser, &NoText);
        bool ok = true;
        for (std::size_t at = 0; ok && at < size; at += chunk) {
            const std::size_t n = std::min(chunk, size - at);
            ok = XML_Parse(parser, doc->xml.data() + at, static_cast<int>(n), at + n == size) == XML_STATUS_OK;
        }
        if (!ok) {
            state.SkipWithError("expat refused the document");
            break;
        }
    }
    XML_ParserFree(parser);
    state.SetItemsProcessed(state.iterations() * doc->requests);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc->xml.size()));
}

// --- the driver alone ---------------------------------------------------------------

// Reads a text in place, as a file stream reads a file, without copying it.
class TextBuffer : public std::streambuf {
public:
    explicit TextBuffer(const std::string& text) {
        char* begin = const_cast<char*>(text.data());  // only read
        setg(begin, begin, begin + text.size());
    }
};

// Takes every callback and keeps nothing.
class NullTarget : public SAXParseable {
public:
    SAXParseable* HandleAggregate(int) override { return this; }
    void HandleElement(int, const zem_string* value) override { benchmark::DoNotOptimize(value); }
    void HandleAttribute(int, const zem_string* value) override { benchmark::DoNotOptimize(value); }
    void HandleEnd(int) override {}
};

// The driver over the whole text, or through its stream entry in the chunks
// a file is read in.
void Driver(benchmark::State& state, const Document* doc, bool stream) {
    zemhost::SaxDriver driver;
    NullTarget target;
    int children = 0;
    const zemhost::RootChildFactory factory = [&](const std::string&) -> SAXParseable* { return &target; };
    const zemhost::RootChildDone done = [&](const std::string&, SAXParseable*, const std::string*) { ++children; };
    for (auto _ : state) {
        children = 0;
        std::string error;
        bool read;
        if (stream) {
            TextBuffer buffer(doc->xml);
            std::istream in(&buffer);
            read = driver.ParseDocument(in, factory, done, &error);
        } else {
            read = driver.ParseDocument(doc->xml, factory, done, &error);
        }
        if (!read) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    if (children != doc->requests) state.SkipWithError("the driver did not offer every request");
    state.SetItemsProcessed(state.iterations() * doc->requests);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc->xml.size()));
}

void DriverAlone(benchmark::State& state, const Document* doc) { Driver(state, doc, false); }
void DriverStream(benchmark::State& state, const Document* doc) { Driver(state, doc, true); }

// --- (b), (c) the binding ----------------------------------------------------------

// Reads documents into request objects as a host does: one driver for all,
// each request made by the registry and kept until the next document.
class Binder {
public:
    // streaming: validate each request as it ends and drop it, keeping none.
    explicit Binder(bool streaming = false)
        : factory_([this](const std::string&, const zemhost::RequestEntry* entry) -> SAXParseable* {
              if (!entry) return nullptr;
              zemhost::NewRequest made = entry->newRequest();
              requests_.push_back(std::move(made.request));
              return made.parseable;
          }),
          done_([this, streaming](const std::string&, SAXParseable*, const std::string* error) {
              if (error) ++refused_;
              if (onDone_) onDone_();
              if (streaming && !requests_.empty()) {
                  MsgSetRequest& request = *requests_.back();
                  if (!request.IsValid()) {
                      RequestStatus status;
                      request.SetStatus(status);
                      ++invalid_;
                  }
                  ++streamed_;
                  requests_.pop_back();
              }
          }) {}

    void Bind(const std::string& xml) {
        requests_.clear();
        // Each document is a message set of its own: the names one defines
        // would be refused as taken (9100) by the next.
        MacroManager::GetMacroManager()->Clear();
        refused_ = 0;
        invalid_ = 0;
        streamed_ = 0;
        std::string error;
        if (!driver_.ParseDocument(xml, factory_, done_, &error)) throw std::runtime_error(error);
    }

    // IsValid of every request, SetStatus of each invalid one; answers the
    // number of invalid ones.
    int Validate() {
        int invalid = 0;
        for (const std::unique_ptr<MsgSetRequest>& request : requests_) {
            if (!request->IsValid()) {
                RequestStatus status;
                request->SetStatus(status);
                ++invalid;
            }
        }
        return invalid;
    }

    std::vector<std::unique_ptr<MsgSetRequest>>& Requests() { return requests_; }
    // Called as each root child ends, before a streaming binder drops it.
    void OnDone(std::function<void()> onDone) { onDone_ = std::move(onDone); }
    int Refused() const { return refused_; }
    // Of a streaming binder's last document.
    int Streamed() const { return streamed_; }
    int StreamedInvalid() const { return invalid_; }

private:
    zemhost::SaxDriver driver_;
    std::vector<std::unique_ptr<MsgSetRequest>> requests_;
    int refused_ = 0;
    int invalid_ = 0;
    int streamed_ = 0;
    std::function<void()> onDone_;
    zemhost::RequestFactory factory_;
    zemhost::RootChildDone done_;
};

void Bind(benchmark::State& state, const Document* doc, bool validate) {
    Binder binder;
    int invalid = 0;
    for (auto _ : state) {
        binder.Bind(doc->xml);
        if (validate) invalid = binder.Validate();
        benchmark::DoNotOptimize(binder.Requests().data());
    }
    if (static_cast<int>(binder.Requests().size()) != doc->requests) {
        state.SkipWithError("not every request was bound");
    }
    if (validate) state.counters["invalid"] = invalid;
    state.SetItemsProcessed(state.iterations() * doc->requests);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc->xml.size()));
}

void Stream(benchmark::State& state, const Document* doc) {
    Binder binder(true);
    for (auto _ : state) {
        binder.Bind(doc->xml);
        benchmark::DoNotOptimize(binder.Streamed());
    }
    if (binder.Streamed() != doc->requests) state.SkipWithError("not every request was bound");
    state.counters["invalid"] = binder.StreamedInvalid();
    state.SetItemsProcessed(state.iterations() * doc->requests);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc->xml.size()));
}

// --- (d) writing results -------------------------------------------------------------

// A result as a host fills one from its store.
template <class Ret>
void FillResult(Ret& ret, int n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%X-%d", 0x80000000u + static_cast<unsigned>(n), 1193421066 + n);
    const zem_string id(buffer);
    const zem_string created("2024-03-01T09:30:00");
    const zem_string modified("2024-06-15T17:05:42");
    std::snprintf(buffer, sizeof buffer, "%d", 1193421066 + n);
    const zem_string edit(buffer);
    std::snprintf(buffer, sizeof buffer, "Method %d", n);
    const zem_string name(buffer);
    const zem_string active(n % 5 ? "true" : "false");
    ret.SetListID(&id);
    ret.SetTimeCreated(&created);
    ret.SetTimeModified(&modified);
    ret.SetEditSequence(&edit);
    ret.SetName(&name);
    ret.SetIsActive(&active);
}

template <class Rs, class Ret>
bool FillIf(MsgSetResponse& response, Ret* (Rs::*create)(), int n) {
    Rs* concrete = dynamic_cast<Rs*>(&response);
    if (!concrete) return false;
    FillResult(*(concrete->*create)(), n);
    return true;
}

// One filled response per request of the document, each answering it.
struct Results {
    Binder binder;
    std::vector<std::unique_ptr<MsgSetResponse>> responses;
};

std::unique_ptr<Results> MakeResults(const Document& doc) {
    std::unique_ptr<Results> results(new Results);
    results->binder.Bind(doc.xml);
    int n = 0;
    for (std::unique_ptr<MsgSetRequest>& request : results->binder.Requests()) {
        const zemhost::RequestEntry* entry = zemhost::FindRequest(request->GetRqName().c_str());
        std::unique_ptr<MsgSetResponse> response = entry->createResponse(*request);
        ++n;
        const bool filled = FillIf(*response, &VDNPaymentMethodAddRs::CreatePaymentMethodRet, n) ||
                            FillIf(*response, &VDNShipMethodAddRs::CreateShipMethodRet, n) ||
                            FillIf(*response, &VDNCustomerMsgAddRs::CreateCustomerMsgRet, n) ||
                            FillIf(*response, &VDNPaymentMethodQueryRs::CreatePaymentMethodRet, n) ||
                            FillIf(*response, &VDNShipMethodQueryRs::CreateShipMethodRet, n) ||
                            FillIf(*response, &VDNCustomerMsgQueryRs::CreateCustomerMsgRet, n);
        if (!filled) throw std::runtime_error(std::string("no result for ") + request->GetRqName().c_str());
        results->responses.push_back(std::move(response));
    }
    return results;
}

// Writes the responses as a host answers a message set.
void WriteResults(Results& results, zemhost::XmlWriter& writer) {
    static const zem_string root("VDXMLMsgsRs");
    static const zem_string requestID("requestID");
    static const zem_string statusCode("statusCode");
    static const zem_string ok("0");
    writer.Clear();
    writer.BeginAggregate(root);
    for (std::unique_ptr<MsgSetResponse>& response : results.responses) {
        const zem_string& name = response->GetRsName();
        writer.BeginAggregate(name);
        writer.AddAttribute(requestID, response->GetRequest()->GetRequestID());
        writer.AddAttribute(statusCode, &ok);
        dynamic_cast<XMLBuildable&>(*response).Build(name, writer);
        writer.EndAggregate(name);
    }
    writer.EndAggregate(root);
}

void Build(benchmark::State& state, const Document* doc) {
    std::unique_ptr<Results> results = MakeResults(*doc);
    zemhost::XmlWriter writer;
    for (auto _ : state) {
        WriteResults(*results, writer);
        benchmark::DoNotOptimize(writer.Text().data());
    }
    state.SetItemsProcessed(state.iterations() * doc->requests);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(writer.Text().size()));
}

// --- (e) the peer ----------------------------------------------------------------------

void Peer(benchmark::State& state, const Document* doc) {
    std::size_t bound = 0;
    for (auto _ : state) {
        bound = zembench::PeerBind(doc->xml);
        benchmark::DoNotOptimize(bound);
    }
    if (static_cast<int>(bound) != doc->requests) state.SkipWithError("the peer did not bind every request");
    state.SetItemsProcessed(state.iterations() * doc->requests);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc->xml.size()));
}

// --- (f) the streaming peer ------------------------------------------------------------

void StreamingPeer(benchmark::State& state, const Document* doc) {
    zembench::StreamPeerCount count;
    for (auto _ : state) {
        count = zembench::StreamPeer(doc->xml);
        benchmark::DoNotOptimize(count.requests);
    }
    if (static_cast<int>(count.requests) != doc->requests) {
        state.SkipWithError("the streaming peer did not read every request");
    }
    state.counters["invalid"] = static_cast<double>(count.invalid);
    state.SetItemsProcessed(state.iterations() * doc->requests);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc->xml.size()));
}

// --- (g), (h) the library without a parser -----------------------------------------------

// The callbacks the driver made for a document, to be made again with no
// parser: each root child's events in order, each value a text of its own.
struct Recording {
    enum Kind : std::uint8_t { kAggregate, kElement, kAttribute, kEnd };
    struct Event {
        Kind kind;
        int tag;
        const zem_string* value;  // of an element or attribute
    };
    struct Child {
        const zemhost::RequestEntry* entry;  // null for an element that names no request
        std::size_t first, last;             // its events
    };
    std::vector<Event> events;
    std::deque<zem_string> values;  // stable addresses
    std::vector<Child> children;
};

// Keeps every callback; answers itself for every aggregate.
class Recorder : public SAXParseable {
public:
    explicit Recorder(Recording& recording) : recording_(recording) {}
    SAXParseable* HandleAggregate(int tag) override {
        Add(Recording::kAggregate, tag, nullptr);
        return this;
    }
    void HandleElement(int tag, const zem_string* value) override { Add(Recording::kElement, tag, value); }
    void HandleAttribute(int tag, const zem_string* value) override { Add(Recording::kAttribute, tag, value); }
    void HandleEnd(int tag) override { Add(Recording::kEnd, tag, nullptr); }

private:
    void Add(Recording::Kind kind, int tag, const zem_string* value) {
        const zem_string* kept = nullptr;
        if (value) {
            recording_.values.emplace_back(*value);
            kept = &recording_.values.back();
        }
        recording_.events.push_back(Recording::Event{kind, tag, kept});
    }
    Recording& recording_;
};

std::unique_ptr<Recording> Record(const Document& doc) {
    std::unique_ptr<Recording> recording(new Recording);
    Recorder recorder(*recording);
    zemhost::SaxDriver driver;
    const zemhost::RootChildFactory factory = [&](const std::string& element) -> SAXParseable* {
        recording->children.push_back(
            Recording::Child{zemhost::FindRequest(element), recording->events.size(), recording->events.size()});
        return &recorder;
    };
    const zemhost::RootChildDone done = [&](const std::string&, SAXParseable*, const std::string*) {
        recording->children.back().last = recording->events.size();
    };
    std::string error;
    if (!driver.ParseDocument(doc.xml, factory, done, &error)) throw std::runtime_error(error);
    return recording;
}

std::map<const Document*, std::unique_ptr<Recording>> g_recordings;

const Recording& RecordingOf(const Document& doc) {
    std::unique_ptr<Recording>& recording = g_recordings[&doc];
    if (!recording) recording = Record(doc);
    return *recording;
}

std::size_t ValueCount(const Recording& recording) { return recording.values.size(); }

// Feeds a child's events into its target as the driver does: a null answer
// skips the aggregate; an exception ends the feeding of that child.
void Replay(const Recording& recording, const Recording::Child& child, SAXParseable& target,
            std::vector<SAXParseable*>& stack) {
    stack.clear();
    stack.push_back(&target);
    int skipping = 0;
    for (std::size_t i = child.first; i < child.last; ++i) {
        const Recording::Event& event = recording.events[i];
        if (skipping) {
            if (event.kind == Recording::kAggregate) ++skipping;
            if (event.kind == Recording::kEnd) --skipping;
            continue;
        }
        switch (event.kind) {
            case Recording::kAggregate: {
                SAXParseable* next = stack.back()->HandleAggregate(event.tag);
                if (next) {
                    stack.push_back(next);
                } else {
                    skipping = 1;
                }
                break;
            }
            case Recording::kElement:
                stack.back()->HandleElement(event.tag, event.value);
                break;
            case Recording::kAttribute:
                stack.back()->HandleAttribute(event.tag, event.value);
                break;
            case Recording::kEnd:
                stack.back()->HandleEnd(event.tag);
                stack.pop_back();
                break;
        }
    }
}

struct ReplayCount {
    int requests = 0;
    int invalid = 0;
    int refused = 0;
};

// Each request made by its registry entry, fed, validated and dropped.
ReplayCount ReplayAll(const Recording& recording, std::vector<SAXParseable*>& stack) {
    MacroManager::GetMacroManager()->Clear();
    ReplayCount count;
    for (const Recording::Child& child : recording.children) {
        if (!child.entry) continue;
        std::unique_ptr<MsgSetRequest> request = child.entry->createRequest();
        try {
            Replay(recording, child, *child.entry->parseable(*request), stack);
        } catch (const std::exception&) {
            ++count.refused;
        }
        if (!request->IsValid()) {
            RequestStatus status;
            request->SetStatus(status);
            ++count.invalid;
        }
        ++count.requests;
    }
    return count;
}

void ReplayRow(benchmark::State& state, const Document* doc) {
    const Recording& recording = RecordingOf(*doc);
    std::vector<SAXParseable*> stack;
    ReplayCount count;
    for (auto _ : state) {
        count = ReplayAll(recording, stack);
        benchmark::DoNotOptimize(count.invalid);
    }
    if (count.requests != doc->requests) state.SkipWithError("not every request was replayed");
    state.counters["invalid"] = count.invalid;
    state.counters["values"] = static_cast<double>(ValueCount(recording));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ValueCount(recording)));
}

// The least an owned value costs: one copy into a new text, then freed.
void FloorPass(const Recording& recording) {
    for (const Recording::Event& event : recording.events) {
        if (!event.value) continue;
        zem_string* copy = new zem_string(*event.value);
        benchmark::DoNotOptimize(copy);
        delete copy;
    }
}

void FloorRow(benchmark::State& state, const Document* doc) {
    const Recording& recording = RecordingOf(*doc);
    for (auto _ : state) FloorPass(recording);
    state.counters["values"] = static_cast<double>(ValueCount(recording));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ValueCount(recording)));
}

// --- (m) macros at scale --------------------------------------------------------------

// One request read from xml by the registry's class for its element.
std::unique_ptr<MsgSetRequest> ReadOne(const std::string& xml) {
    zemhost::SaxDriver driver;
    std::unique_ptr<MsgSetRequest> request;
    const zemhost::RequestFactory factory = [&](const std::string&,
                                                const zemhost::RequestEntry* entry) -> SAXParseable* {
        if (!entry || request) return nullptr;
        zemhost::NewRequest made = entry->newRequest();
        request = std::move(made.request);
        return made.parseable;
    };
    const zemhost::RootChildDone done = [](const std::string&, SAXParseable*, const std::string*) {};
    std::string error;
    if (!driver.ParseDocument(xml, factory, done, &error) || !request) throw std::runtime_error("unread: " + error);
    return request;
}

// The response a host makes for the defining request: a TxnLineID per line,
// added in request order so that each is numbered as its line.
// Lines are added (numbered by their place) or, with created, made in place
// and left at sequence "0", as Create<Line>Ret leaves them.
std::unique_ptr<VDNInvoiceAddRs> Answer(MsgSetRequest& request, int lines, bool created = false) {
    std::unique_ptr<VDNInvoiceAddRs> response(new VDNInvoiceAddRs(&dynamic_cast<VDNInvoiceAddRq&>(request)));
    VDNInvoiceRet* ret = response->CreateInvoiceRet();
    const zem_string txnID("T-1");
    ret->SetTxnID(&txnID);
    char buffer[32];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(buffer, sizeof buffer, "TL-%d", i);
        const zem_string id(buffer);
        if (created) {
            ret->CreateInvoiceLineRet()->SetTxnLineID(&id);
            continue;
        }
        VDNInvoiceLineRet line;
        line.SetTxnLineID(&id);
        ret->AddInvoiceLineRet(line);
    }
    return response;
}

// Read and dropped, as a host that answers one request at a time does: both
// halves walked the map once per line.
void MacroDefine(benchmark::State& state, const Document* doc) {
    for (auto _ : state) {
        MacroManager::GetMacroManager()->Clear();
        ReadOne(doc->xml).reset();
    }
    state.SetItemsProcessed(state.iterations() * doc->requests);
}

void MacroRegister(benchmark::State& state, const Document* doc) {
    MacroManager::GetMacroManager()->Clear();
    std::unique_ptr<MsgSetRequest> request = ReadOne(doc->xml);
    std::unique_ptr<VDNInvoiceAddRs> response = Answer(*request, doc->requests);
    bool every = true;
    for (auto _ : state) {
        state.PauseTiming();
        MacroManager::GetMacroManager()->Clear();
        state.ResumeTiming();
        every = response->AddMacroDefinitions() && every;
    }
    if (!every) state.SkipWithError("a definition was not registered");
    state.SetItemsProcessed(state.iterations() * doc->requests);
}

// Every created line keeps sequence "0", so only the first line's definition
// registers; each of the others is offered to every line and refused.
void MacroCreated(benchmark::State& state, const Document* doc) {
    MacroManager::GetMacroManager()->Clear();
    std::unique_ptr<MsgSetRequest> request = ReadOne(doc->xml);
    std::unique_ptr<VDNInvoiceAddRs> response = Answer(*request, doc->requests, true);
    for (auto _ : state) {
        state.PauseTiming();
        MacroManager::GetMacroManager()->Clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(response->AddMacroDefinitions());
    }
    state.SetItemsProcessed(state.iterations() * doc->requests);
}

void MacroExpand(benchmark::State& state, const Document* doc) {
    const Document& defining = g_defining.at(doc->requests);
    MacroManager::GetMacroManager()->Clear();
    std::unique_ptr<MsgSetRequest> request = ReadOne(defining.xml);
    if (!Answer(*request, doc->requests)->AddMacroDefinitions()) {
        state.SkipWithError("the names to expand were not registered");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<MsgSetRequest> payment = ReadOne(doc->xml);
        state.ResumeTiming();
        benchmark::DoNotOptimize(payment->ExpandAllMacros());
        state.PauseTiming();
        payment.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * doc->requests);
}

// --- registration where the lines answer false ------------------------------------------

// Entries the log was handed since the last Logged(): the registry's refusals
// are logged once each, and a row that refuses shows how many.
long long g_logged = 0;

long long Logged() {
    const long long count = g_logged;
    g_logged = 0;
    return count;
}

// The shapes a host makes by filling the map itself: N definitions keyed
// alike, "FIELD:InvoiceLineAdd:0", with names of their own, over N result
// lines made by CreateInvoiceLineRet, all numbered "0".
enum class Alike {
    Last,   // TxnLineID, held by the last line only: each definition registers there
    TxnID,  // TxnID, which no line has: none registers
    Again,  // TxnLineID, held by every line, offered a second time: the registry refuses every name
};

struct AlikeRow {
    const char* kind;
    Alike shape;
};
const AlikeRow kAlikeRows[] = {
    {"m_created_last", Alike::Last}, {"m_created_txnid", Alike::TxnID}, {"m_again", Alike::Again}};

const char* AlikeField(Alike shape) { return shape == Alike::TxnID ? "TxnID" : "TxnLineID"; }

// What AddMacroDefinitions answers for the shape; for Again, the second time.
bool AlikeAnswer(Alike shape) { return shape == Alike::Last; }

struct AlikeRegistration {
    VDNInvoiceAddRq request;  // first: the response points at it
    std::unique_ptr<VDNInvoiceAddRs> response;
};

std::unique_ptr<AlikeRegistration> MakeAlike(Alike shape, int lines) {
    std::unique_ptr<AlikeRegistration> made(new AlikeRegistration);
    MsgSetRequest::MacroMap& map = *made->request.GetMacroMap();
    const std::string key = std::string(AlikeField(shape)) + ":InvoiceLineAdd:0";
    char buffer[32];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(buffer, sizeof buffer, "A%d", i);
        // The request owns and frees both texts.
        std::unique_ptr<zem_string> text(new zem_string(key.c_str()));
        std::unique_ptr<zem_string> name(new zem_string(buffer));
        map.emplace(text.get(), name.get());
        text.release();
        name.release();
    }
    made->response.reset(new VDNInvoiceAddRs(&made->request));
    VDNInvoiceRet* ret = made->response->CreateInvoiceRet();
    const zem_string txnID("T-1");
    ret->SetTxnID(&txnID);
    for (int i = 0; i < lines; ++i) {
        VDNInvoiceLineRet* line = ret->CreateInvoiceLineRet();
        if (shape == Alike::Last && i != lines - 1) continue;
        std::snprintf(buffer, sizeof buffer, "TL-%d", i);
        const zem_string id(buffer);
        line->SetTxnLineID(&id);
    }
    return made;
}

// Made ready for the timed call: for Again, the names registered once.
bool PrepareAlike(Alike shape, AlikeRegistration& alike) {
    MacroManager::GetMacroManager()->Clear();
    return shape != Alike::Again || alike.response->AddMacroDefinitions();
}

// The one call a row times and its profile counts (valgrind
// --toggle-collect='*TimedAlike*'); kept out of line so that it stays a
// function of its own.
__attribute__((noinline)) bool TimedAlike(AlikeRegistration& alike) { return alike.response->AddMacroDefinitions(); }

void MacroAlike(benchmark::State& state, Alike shape, int lines) {
    std::unique_ptr<AlikeRegistration> alike = MakeAlike(shape, lines);
    if (!PrepareAlike(shape, *alike)) {
        state.SkipWithError("the first registration failed");
        return;
    }
    Logged();
    bool answered = true;
    for (auto _ : state) {
        if (shape != Alike::Again) {  // Again's names stay registered, and each call refuses them anew
            state.PauseTiming();
            MacroManager::GetMacroManager()->Clear();
            state.ResumeTiming();
        }
        answered = TimedAlike(*alike) == AlikeAnswer(shape) && answered;
    }
    if (!answered) state.SkipWithError("AddMacroDefinitions answered otherwise than the shape makes it");
    state.counters["logged"] = benchmark::Counter(static_cast<double>(Logged()), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * lines);
}

// --- the summary ------------------------------------------------------------------------

// Keeps the fastest time per iteration of each run besides printing it.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            const std::string name = run.run_name.function_name;
            auto found = seconds_.find(name);
            if (found == seconds_.end() || seconds < found->second) seconds_[name] = seconds;
        }
    }

    // Seconds per document, 0 when the run is missing; family names the
    // documents other than the request documents.
    double Seconds(const char* kind, int size, const char* family = nullptr) const {
        std::string name = std::string(kind) + "/";
        if (family) name += std::string(family) + "/";
        auto found = seconds_.find(name + std::to_string(size));
        return found == seconds_.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> seconds_;
};

std::string Ratio(double numerator, double denominator) {
    if (numerator <= 0 || denominator <= 0) return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", numerator / denominator);
    return buffer;
}

// The bytes of each child of the document's root, start tag to end tag.
std::vector<std::size_t> RequestBytes(const Document& doc) {
    struct Scan {
        XML_Parser parser;
        int depth = 0;
        XML_Index start = 0;
        std::vector<std::size_t> bytes;
    } scan;
    scan.parser = XML_ParserCreate(nullptr);
    XML_SetUserData(scan.parser, &scan);
    XML_SetElementHandler(
        scan.parser,
        [](void* data, const XML_Char*, const XML_Char**) {
            Scan& s = *static_cast<Scan*>(data);
            if (++s.depth == 2) s.start = XML_GetCurrentByteIndex(s.parser);
        },
        [](void* data, const XML_Char*) {
            Scan& s = *static_cast<Scan*>(data);
            if (s.depth-- == 2) {
                const XML_Index end = XML_GetCurrentByteIndex(s.parser) + XML_GetCurrentByteCount(s.parser);
                s.bytes.push_back(static_cast<std::size_t>(end - s.start));
            }
        });
    const bool ok = XML_Parse(scan.parser, doc.xml.data(), static_cast<int>(doc.xml.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(scan.parser);
    if (!ok) throw std::runtime_error("expat refused a benchmark document");
    return scan.bytes;
}

struct HeapUse {
    double bytesPerRequest = 0;
    double allocationsPerRequest = 0;
    // Of bytesPerRequest: the names the macro registry holds reserved.
    double registryBytesPerRequest = 0;
    // Heap held over the request's own XML bytes: of all requests together,
    // and of the request where it is largest.
    double overXml = 0;
    double worstOverXml = 0;
};

HeapUse MeasureBinding(const Document& doc) {
    const std::vector<std::size_t> xmlBytes = RequestBytes(doc);
    Binder binder;
    binder.Requests().reserve(static_cast<std::size_t>(doc.requests));
    binder.Bind(doc.xml);  // the driver's buffers and name cache are the driver's, not the requests'
    binder.Requests().clear();
    // Emptied before counting: the counter would take freeing the first
    // pass's names off the second pass's heap.
    MacroManager::GetMacroManager()->Clear();
    std::vector<long long> marks;
    marks.reserve(xmlBytes.size() + 1);
    zembench::HeapCounting counting;
    marks.push_back(0);
    binder.OnDone([&] { marks.push_back(counting.Now().liveBytes); });
    binder.Bind(doc.xml);
    binder.OnDone(nullptr);
    const zembench::HeapCount held = counting.Now();
    MacroManager::GetMacroManager()->Clear();
    const zembench::HeapCount withoutRegistry = counting.Now();
    HeapUse use;
    use.bytesPerRequest = static_cast<double>(held.liveBytes) / doc.requests;
    use.allocationsPerRequest = static_cast<double>(held.allocations) / doc.requests;
    use.registryBytesPerRequest = static_cast<double>(held.liveBytes - withoutRegistry.liveBytes) / doc.requests;
    if (marks.size() == xmlBytes.size() + 1) {
        std::size_t total = 0;
        for (std::size_t i = 0; i < xmlBytes.size(); ++i) {
            total += xmlBytes[i];
            use.worstOverXml = std::max(use.worstOverXml, static_cast<double>(marks[i + 1] - marks[i]) /
                                                              static_cast<double>(xmlBytes[i]));
        }
        use.overXml = static_cast<double>(marks.back()) / static_cast<double>(total);
    }
    return use;
}

HeapUse MeasurePeer(const Document& doc) {
    zembench::PeerBindAndKeep(doc.xml);  // as above: Xerces' own caches are not the tree
    zembench::PeerRelease();
    HeapUse use;
    {
        zembench::HeapCounting counting;
        zembench::PeerBindAndKeep(doc.xml);
        const zembench::HeapCount held = counting.Now();
        use.bytesPerRequest = static_cast<double>(held.liveBytes) / doc.requests;
        use.allocationsPerRequest = static_cast<double>(held.allocations) / doc.requests;
    }
    zembench::PeerRelease();
    return use;
}

// The documents of the summary, in its order.
struct DocumentRow {
    const char* family;  // null for the request documents
    int size;
    const Document* doc;
};

std::vector<DocumentRow> SummaryDocuments() {
    std::vector<DocumentRow> rows;
    for (int size : kSizes) rows.push_back(DocumentRow{nullptr, size, &g_documents.at(size)});
    for (int size : kInvoiceSizes) rows.push_back(DocumentRow{kInvoices, size, &g_invoices.at(size)});
    for (int size : kMixedSizes) rows.push_back(DocumentRow{kMixed, size, &g_mixed.at(size)});
    return rows;
}

std::string RowName(const DocumentRow& row) {
    return (row.family ? std::string(row.family) + "/" : std::string("requests/")) + std::to_string(row.size);
}

std::string Fixed(double value, const char* format) {
    if (value <= 0) return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

void PrintSummary(const SummaryReporter& r) {
    const std::vector<DocumentRow> rows = SummaryDocuments();
    std::printf("\nPer document: requests per second of expat alone (a) and of c_stream; time per document over"
                " a's (lower is faster); f/cs, the streaming peer's time over c_stream's (above 1: the binding"
                " is ahead); g and h in nanoseconds per value, g/h; heap held per bound request, in bytes and"
                " blocks, and over the request's XML bytes (hp/xml: of all requests; hp max: of the request where it is largest).\n");
    std::printf("%-15s %8s %8s %6s %6s %6s %6s %6s %6s %6s %7s %7s %6s %8s %6s %6s %6s\n", "document", "a/s",
                "cs/s", "drv/a", "b/a", "c/a", "cs/a", "e/a", "f/a", "f/cs", "g ns/v", "h ns/v", "g/h", "heap B",
                "blocks", "hp/xml", "hp max");
    struct Worst {
        double csA = 0, gH = 0, heap = 0;
        double fCs = 0;  // the smallest
        bool csKnown = true, fKnown = true, gKnown = true;
    } worst;
    for (const DocumentRow& row : rows) {
        const char* f = row.family;
        const int size = row.size;
        const double a = r.Seconds("a_expat", size, f), drv = r.Seconds("a_driver", size, f),
                     b = r.Seconds("b_bind", size, f), c = r.Seconds("c_validate", size, f),
                     cs = r.Seconds("c_stream", size, f), e = r.Seconds("e_peer", size, f),
                     fp = r.Seconds("f_parser", size, f), g = r.Seconds("g_replay", size, f),
                     h = r.Seconds("h_floor", size, f);
        const double values = static_cast<double>(ValueCount(RecordingOf(*row.doc)));
        const HeapUse heap = MeasureBinding(*row.doc);
        std::printf("%-15s %8s %8s %6s %6s %6s %6s %6s %6s %6s %7s %7s %6s %8.1f %6.1f %6.2f %6.2f\n",
                    RowName(row).c_str(), Fixed(a > 0 ? size / a : 0, "%.0f").c_str(),
                    Fixed(cs > 0 ? size / cs : 0, "%.0f").c_str(), Ratio(drv, a).c_str(), Ratio(b, a).c_str(),
                    Ratio(c, a).c_str(), Ratio(cs, a).c_str(), Ratio(e, a).c_str(), Ratio(fp, a).c_str(),
                    Ratio(fp, cs).c_str(), Fixed(g * 1e9 / values, "%.1f").c_str(),
                    Fixed(h * 1e9 / values, "%.1f").c_str(), Ratio(g, h).c_str(), heap.bytesPerRequest,
                    heap.allocationsPerRequest, heap.overXml, heap.worstOverXml);
        if (a > 0 && cs > 0) {
            worst.csA = std::max(worst.csA, cs / a);
        } else {
            worst.csKnown = false;
        }
        if (fp > 0 && cs > 0) {
            worst.fCs = worst.fCs == 0 ? fp / cs : std::min(worst.fCs, fp / cs);
        } else {
            worst.fKnown = false;
        }
        if (g > 0 && h > 0) {
            worst.gH = std::max(worst.gH, g / h);
        } else {
            worst.gKnown = false;
        }
        worst.heap = std::max(worst.heap, heap.worstOverXml);
    }
    if (zembench::PeerAvailable()) {
        std::printf("(e, the tree peer, reads the request documents only: its heap per request there is");
        for (int size : kSizes) {
            const HeapUse peer = MeasurePeer(g_documents.at(size));
            std::printf(" %.1f bytes in %.1f blocks%s", peer.bytesPerRequest, peer.allocationsPerRequest,
                        size == kSizes[sizeof kSizes / sizeof kSizes[0] - 1] ? ")\n" : ";");
        }
    }
    for (int size : kInvoiceSizes) {
        const HeapUse ours = MeasureBinding(g_invoices.at(size));
        std::printf("  of the heap of a bound invoice at %d: %.1f bytes are the macro registry's reserved names\n",
                    size, ours.registryBytesPerRequest);
    }

    // One token of 50 MiB: each row in MB/s, which should stay near its rate
    // on ordinary documents.
    std::printf("%s %d MiB, MB/s:", kValue, kValueMebibytes);
    for (const char* kind : {"a_expat", "a_expat_chunks", "a_driver", "a_stream"}) {
        const double seconds = r.Seconds(kind, kValueMebibytes, kValue);
        if (seconds > 0) {
            std::printf("  %s %.0f", kind, static_cast<double>(g_value.xml.size()) / seconds / 1e6);
        } else {
            std::printf("  %s -", kind);
        }
    }
    std::printf("\n");

    const int small = kSizes[0], large = kSizes[sizeof kSizes / sizeof kSizes[0] - 1];
    std::printf("\nThroughput at %d requests over throughput at %d (1.00 is linear growth of time):\n", large,
                small);
    for (const char* kind : {"a_expat", "a_driver", "b_bind", "c_validate", "c_stream", "d_build", "e_peer",
                             "f_parser", "g_replay", "h_floor"}) {
        const double s = r.Seconds(kind, small), l = r.Seconds(kind, large);
        // throughput ratio = (large/l) / (small/s)
        std::printf("  %-11s %s\n", kind, Ratio(s * large, l * small).c_str());
    }
    std::printf("Writing results (d_build) over expat's time to read as many requests:");
    for (int size : kSizes) std::printf(" %s", Ratio(r.Seconds("d_build", size), r.Seconds("a_expat", size)).c_str());
    std::printf("\n");

    // The targets, judged here and nowhere else: a report, not a test.
    auto verdict = [](bool known, bool met) { return !known ? "not measured" : met ? "met" : "missed"; };

    const int fewLines = kDefiningSizes[0];
    const int manyLines = kDefiningSizes[sizeof kDefiningSizes / sizeof kDefiningSizes[0] - 1];
    std::printf("\nMacros in one request of N lines, ns per line:\n  %-15s", "N");
    for (int size : kDefiningSizes) std::printf(" %9d", size);
    std::printf(" %9s\n", "growth");
    double worstGrowth = 0;
    bool growthKnown = true;
    for (const char* kind : {"m_define", "m_plain", "m_register", "m_created", "m_expand", "m_created_last",
                             "m_created_txnid", "m_again"}) {
        std::printf("  %-15s", kind);
        for (int size : kDefiningSizes) std::printf(" %9s", Fixed(r.Seconds(kind, size, kDefining) * 1e9 / size, "%.0f").c_str());
        const double few = r.Seconds(kind, fewLines, kDefining), many = r.Seconds(kind, manyLines, kDefining);
        // time per line at the most lines over time per line at the fewest
        const std::string growth = Ratio(many * fewLines, few * manyLines);
        std::printf(" %9s\n", growth.c_str());
        if (few > 0 && many > 0) {
            worstGrowth = std::max(worstGrowth, many * fewLines / (few * manyLines));
        } else {
            growthKnown = false;
        }
    }
    std::printf("\nTargets:\n");
    std::printf("  c_stream within 1.35x of expat on every document: %s (worst cs/a %.2f)\n",
                verdict(worst.csKnown, worst.csA <= 1.35), worst.csA);
    std::printf("  the streaming peer at least 1.15x c_stream's time on every document: %s (smallest f/cs %.2f)\n",
                verdict(worst.fKnown && zembench::StreamPeerAvailable(), worst.fCs >= 1.15), worst.fCs);
    std::printf("  the library within 2.5x of one owned copy per value on every document: %s (worst g/h %.2f)\n",
                verdict(worst.gKnown, worst.gH <= 2.5), worst.gH);
    const double a10 = r.Seconds("a_expat", 10000), c10 = r.Seconds("c_validate", 10000);
    const double am10 = r.Seconds("a_expat", 10000, kMixed), cm10 = r.Seconds("c_validate", 10000, kMixed);
    const bool wholeKnown = a10 > 0 && c10 > 0 && am10 > 0 && cm10 > 0;
    const double whole = wholeKnown ? std::max(c10 / a10, cm10 / am10) : 0;
    std::printf("  whole-document c within 1.8x of expat at 10,000 requests: %s (c/a %s requests, %s mixed)\n",
                verdict(wholeKnown, whole <= 1.8), Ratio(c10, a10).c_str(), Ratio(cm10, am10).c_str());
    std::printf("  heap held at most 2x each request's XML bytes: %s (largest %.2f)\n",
                verdict(worst.heap > 0, worst.heap <= 2.0), worst.heap);
    double worstEc = 0;
    for (int size : kSizes) {
        const double c = r.Seconds("c_validate", size), e = r.Seconds("e_peer", size);
        if (c > 0 && e > 0) worstEc = worstEc == 0 ? e / c : std::min(worstEc, e / c);
    }
    std::printf("  c faster than the tree peer at every size: %s (smallest e/c %.2f)\n",
                verdict(worstEc > 0, worstEc > 1.0), worstEc);
    const double cSmall = r.Seconds("c_validate", small), cLarge = r.Seconds("c_validate", large);
    const double sSmall = r.Seconds("c_stream", small), sLarge = r.Seconds("c_stream", large);
    const double cGrowth = cLarge > 0 ? cSmall * large / (cLarge * small) : 0;
    const double sGrowth = sLarge > 0 ? sSmall * large / (sLarge * small) : 0;
    std::printf("  linear growth, 1,000 to 100,000 requests (throughput ratio at least 0.90): %s"
                " (c %.2f; c_stream %.2f)\n",
                verdict(cGrowth > 0, cGrowth >= 0.9), cGrowth, sGrowth);
    std::printf("  macros: time per line at %d lines at most 1.5x that at %d, every row: %s (largest %.2f)\n",
                manyLines, fewLines, verdict(growthKnown, worstGrowth <= 1.5), worstGrowth);

    if (!zembench::PeerAvailable()) std::printf("\n(e) skipped: the bench was built without xsdcxx and Xerces-C.\n");
    if (!zembench::StreamPeerAvailable()) std::printf("(f) skipped: the bench was built without xsdcxx.\n");
}

// Runs one benchmark's body alone, times over.
int Profile(const std::string& what, int times) {
    const std::size_t slash = what.find('/');
    const std::string kind = what.substr(0, slash);
    std::string rest = slash == std::string::npos ? std::string() : what.substr(slash + 1);
    const std::string family = std::string(kInvoices) + "/";
    const std::string mixedFamily = std::string(kMixed) + "/";
    const std::string definingFamily = std::string(kDefining) + "/";
    for (const AlikeRow& row : kAlikeRows) {
        if (kind != row.kind || rest.compare(0, definingFamily.size(), definingFamily) != 0) continue;
        // Any number of lines: the host makes them and reads no document.
        const int lines = std::atoi(rest.c_str() + definingFamily.size());
        if (lines < 1 || times < 1) {
            std::fprintf(stderr, "zemmorlax_bench: %s needs lines and --times of at least 1\n", what.c_str());
            return 2;
        }
        {
            // A first call over one line, outside the count: the tag table
            // and the libraries' symbols are made once per process, not per line.
            std::unique_ptr<AlikeRegistration> first = MakeAlike(row.shape, 1);
            if (PrepareAlike(row.shape, *first)) first->response->AddMacroDefinitions();
        }
        std::unique_ptr<AlikeRegistration> alike = MakeAlike(row.shape, lines);
        if (!PrepareAlike(row.shape, *alike)) return 1;
        Logged();
        double seconds = 0;
        for (int i = 0; i < times; ++i) {
            if (row.shape != Alike::Again) MacroManager::GetMacroManager()->Clear();
            const auto start = std::chrono::steady_clock::now();
            const bool answer = TimedAlike(*alike);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (answer != AlikeAnswer(row.shape)) {
                std::fprintf(stderr, "zemmorlax_bench: %s: AddMacroDefinitions answered %s\n", what.c_str(),
                             answer ? "true" : "false");
                return 1;
            }
        }
        std::printf("%s: %d calls, %.6f s per call, %.1f ns per line, %lld entries logged per call\n", what.c_str(),
                    times, seconds / times, seconds * 1e9 / times / lines, Logged() / times);
        return 0;
    }
    if (rest.compare(0, definingFamily.size(), definingFamily) == 0) {
        const int lines = std::atoi(rest.c_str() + definingFamily.size());
        if (g_defining.count(lines) == 0) {
            std::fprintf(stderr, "zemmorlax_bench: no document for %s\n", what.c_str());
            return 2;
        }
        for (int i = 0; i < times; ++i) {
            MacroManager::GetMacroManager()->Clear();
            std::unique_ptr<MsgSetRequest> request = ReadOne((kind == "m_plain" ? g_plain : g_defining).at(lines).xml);
            if (kind == "m_created") Answer(*request, lines, true)->AddMacroDefinitions();
            if (kind == "m_register" || kind == "m_expand") {
                if (!Answer(*request, lines)->AddMacroDefinitions()) return 1;
            }
            if (kind == "m_expand") ReadOne(g_using.at(lines).xml)->ExpandAllMacros();
        }
        return 0;
    }
    const bool invoices = rest.compare(0, family.size(), family) == 0;
    const bool mixed = rest.compare(0, mixedFamily.size(), mixedFamily) == 0;
    if (invoices) rest.erase(0, family.size());
    if (mixed) rest.erase(0, mixedFamily.size());
    const int size = rest.empty() ? (invoices ? 1000 : 10000) : std::atoi(rest.c_str());
    const std::map<int, Document>& documents = invoices ? g_invoices : mixed ? g_mixed : g_documents;
    if (documents.count(size) == 0) {
        std::fprintf(stderr, "zemmorlax_bench: no document for %s\n", what.c_str());
        return 2;
    }
    const Document& doc = documents.at(size);
    if (kind == "a_expat") {
        XML_Parser parser = XML_ParserCreate(nullptr);
        for (int i = 0; i < times; ++i) {
            XML_ParserReset(parser, nullptr);
            XML_SetElementHandler(parser, &NoStart, &NoEnd);
            XML_SetCharacterDataHandler(parser, &NoText);
            XML_Parse(parser, doc.xml.data(), static_cast<int>(doc.xml.size()), 1);
        }
        XML_ParserFree(parser);
    } else if (kind == "a_driver") {
        zemhost::SaxDriver driver;
        NullTarget target;
        const zemhost::RootChildFactory factory = [&](const std::string&) -> SAXParseable* { return &target; };
        const zemhost::RootChildDone done = [](const std::string&, SAXParseable*, const std::string*) {};
        for (int i = 0; i < times; ++i) driver.ParseDocument(doc.xml, factory, done, nullptr);
    } else if (kind == "b_bind" || kind == "c_validate") {
        Binder binder;
        for (int i = 0; i < times; ++i) {
            binder.Bind(doc.xml);
            if (kind == "c_validate") binder.Validate();
        }
    } else if (kind == "c_stream") {
        Binder binder(true);
        for (int i = 0; i < times; ++i) binder.Bind(doc.xml);
    } else if (kind == "f_parser" && zembench::StreamPeerAvailable()) {
        for (int i = 0; i < times; ++i) zembench::StreamPeer(doc.xml);
    } else if (kind == "g_replay") {
        const Recording& recording = RecordingOf(doc);
        std::vector<SAXParseable*> stack;
        for (int i = 0; i < times; ++i) ReplayAll(recording, stack);
    } else if (kind == "h_floor") {
        const Recording& recording = RecordingOf(doc);
        for (int i = 0; i < times; ++i) FloorPass(recording);
    } else if (kind == "d_build" && !invoices && !mixed) {
        std::unique_ptr<Results> results = MakeResults(doc);
        zemhost::XmlWriter writer;
        for (int i = 0; i < times; ++i) WriteResults(*results, writer);
    } else if (kind == "e_peer" && !invoices && !mixed && zembench::PeerAvailable()) {
        for (int i = 0; i < times; ++i) zembench::PeerBind(doc.xml);
    } else {
        std::fprintf(stderr, "zemmorlax_bench: no benchmark %s\n", what.c_str());
        return 2;
    }
    return 0;
}

// Takes "--NAME=VALUE" out of argv; answers whether it was there.
bool TakeOption(int& argc, char** argv, const char* name, std::string& value) {
    const std::size_t length = std::strlen(name);
    bool found = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') {
            value = argv[i] + length + 1;
            found = true;
            std::memmove(argv + i, argv + i + 1, sizeof(char*) * static_cast<std::size_t>(argc - i));
            --argc;
            --i;
        }
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = ZEMBENCH_DATA_DIR;
    if (const char* env = std::getenv("ZEMBENCH_DATA")) dir = env;
    TakeOption(argc, argv, "--data", dir);
    std::string profile, times = "5";
    const bool profiling = TakeOption(argc, argv, "--profile", profile);
    TakeOption(argc, argv, "--times", times);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    // Counted, never printed: a row that refuses names may log millions.
    Log::getLogger()->setSink([](LogLevel, const char*, const char*) { ++g_logged; });
    zembench::PeerStart();
    try {
        for (int size : kSizes) {
            g_documents[size] = Document{size, ReadFile(dir + "/requests-" + std::to_string(size) + ".xml")};
        }
        for (int size : kInvoiceSizes) {
            g_invoices[size] = Document{size, ReadFile(dir + "/invoices-" + std::to_string(size) + ".xml")};
        }
        for (int size : kMixedSizes) {
            g_mixed[size] = Document{size, ReadFile(dir + "/" + kMixed + "-" + std::to_string(size) + ".xml")};
        }
        g_value = Document{1, ReadFile(dir + "/" + kValue + "-" + std::to_string(kValueMebibytes) + ".xml")};
        // Their request counts are their lines: the rows report per line.
        for (int size : kDefiningSizes) {
            g_defining[size] = Document{size, ReadFile(dir + "/" + kDefining + "-" + std::to_string(size) + ".xml")};
            g_plain[size] = Document{size, ReadFile(dir + "/plain-" + std::to_string(size) + ".xml")};
            g_using[size] = Document{size, ReadFile(dir + "/using-" + std::to_string(size) + ".xml")};
        }
        // The documents hold what they should: every request binds, the same
        // ones are invalid each time.
        for (int size : profiling ? std::vector<int>() : std::vector<int>(std::begin(kSizes), std::end(kSizes))) {
            Binder binder;
            binder.Bind(g_documents[size].xml);
            const int invalid = binder.Validate();
            std::printf("requests-%d.xml: %zu bytes, %zu requests bound, %d refused, %d invalid\n", size,
                        g_documents[size].xml.size(), binder.Requests().size(), binder.Refused(), invalid);
        }
        // Twice each: a second reading that finds more invalid requests
        // holds a macro name over from the first.
        for (int size : profiling ? std::vector<int>()
                                  : std::vector<int>(std::begin(kInvoiceSizes), std::end(kInvoiceSizes))) {
            const Document& doc = g_invoices[size];
            Binder binder;
            binder.Bind(doc.xml);
            const int invalid = binder.Validate();
            binder.Bind(doc.xml);
            if (binder.Validate() != invalid) {
                throw std::runtime_error("invoices-" + std::to_string(size) + ".xml reads differently the second time");
            }
            std::printf("invoices-%d.xml: %zu bytes, %zu requests bound, %d refused, %d invalid\n", size,
                        doc.xml.size(), binder.Requests().size(), binder.Refused(), invalid);
        }
        // Each document as the binding, its replay and the streaming peer
        // read it: the same requests, and the same ones invalid where the
        // peer's checks can tell.
        for (const DocumentRow& row : profiling ? std::vector<DocumentRow>() : SummaryDocuments()) {
            const Document& doc = *row.doc;
            if (row.family && std::strcmp(row.family, kMixed) == 0) {
                Binder binder;
                binder.Bind(doc.xml);
                const int invalid = binder.Validate();
                std::printf("%s-%d.xml: %zu bytes, %zu requests bound, %d refused, %d invalid\n", kMixed, row.size,
                            doc.xml.size(), binder.Requests().size(), binder.Refused(), invalid);
            }
            std::vector<SAXParseable*> stack;
            const ReplayCount replayed = ReplayAll(RecordingOf(doc), stack);
            std::printf("  %s: replay %d requests, %d invalid, %d refused, %zu values", RowName(row).c_str(),
                        replayed.requests, replayed.invalid, replayed.refused, ValueCount(RecordingOf(doc)));
            if (zembench::StreamPeerAvailable()) {
                const zembench::StreamPeerCount peer = zembench::StreamPeer(doc.xml);
                std::printf("; streaming peer %zu requests, %zu invalid", peer.requests, peer.invalid);
            }
            std::printf("\n");
        }
        if (profiling) {
            const int status = Profile(profile, std::atoi(times.c_str()));
            zembench::PeerStop();
            return status;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zemmorlax_bench: %s\n", e.what());
        return 1;
    }

    for (int size : kSizes) {
        const Document* doc = &g_documents[size];
        const std::string n = "/" + std::to_string(size);
        benchmark::RegisterBenchmark(("a_expat" + n).c_str(), ExpatAlone, doc)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("a_driver" + n).c_str(), DriverAlone, doc)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("b_bind" + n).c_str(), Bind, doc, false)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("c_validate" + n).c_str(), Bind, doc, true)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("c_stream" + n).c_str(), Stream, doc)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("d_build" + n).c_str(), Build, doc)->Unit(benchmark::kMillisecond)->UseRealTime();
        if (zembench::PeerAvailable()) {
            benchmark::RegisterBenchmark(("e_peer" + n).c_str(), Peer, doc)->Unit(benchmark::kMillisecond)->UseRealTime();
        }
    }

    for (int size : kInvoiceSizes) {
        const Document* doc = &g_invoices[size];
        const std::string n = std::string("/") + kInvoices + "/" + std::to_string(size);
        benchmark::RegisterBenchmark(("a_expat" + n).c_str(), ExpatAlone, doc)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("a_driver" + n).c_str(), DriverAlone, doc)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("b_bind" + n).c_str(), Bind, doc, false)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("c_validate" + n).c_str(), Bind, doc, true)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("c_stream" + n).c_str(), Stream, doc)->Unit(benchmark::kMillisecond)->UseRealTime();
    }

    // The rows of every document family: the streaming peer, the replay and
    // its floor.
    for (const DocumentRow& row : SummaryDocuments()) {
        const std::string n = "/" + RowName(row).substr(row.family ? 0 : std::strlen("requests/"));
        if (row.family && std::strcmp(row.family, kMixed) == 0) {
            const Document* doc = row.doc;
            benchmark::RegisterBenchmark(("a_expat" + n).c_str(), ExpatAlone, doc)->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark(("a_driver" + n).c_str(), DriverAlone, doc)->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark(("b_bind" + n).c_str(), Bind, doc, false)->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark(("c_validate" + n).c_str(), Bind, doc, true)->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark(("c_stream" + n).c_str(), Stream, doc)->Unit(benchmark::kMillisecond)->UseRealTime();
        }
        if (zembench::StreamPeerAvailable()) {
            benchmark::RegisterBenchmark(("f_parser" + n).c_str(), StreamingPeer, row.doc)->Unit(benchmark::kMillisecond)->UseRealTime();
        }
        benchmark::RegisterBenchmark(("g_replay" + n).c_str(), ReplayRow, row.doc)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("h_floor" + n).c_str(), FloorRow, row.doc)->Unit(benchmark::kMillisecond)->UseRealTime();
    }

    {
        const std::string n = std::string("/") + kValue + "/" + std::to_string(kValueMebibytes);
        benchmark::RegisterBenchmark(("a_expat" + n).c_str(), ExpatAlone, &g_value)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("a_expat_chunks" + n).c_str(), ExpatChunks, &g_value)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("a_driver" + n).c_str(), DriverAlone, &g_value)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("a_stream" + n).c_str(), DriverStream, &g_value)->Unit(benchmark::kMillisecond)->UseRealTime();
    }

    for (int size : kDefiningSizes) {
        const std::string n = std::string("/") + kDefining + "/" + std::to_string(size);
        benchmark::RegisterBenchmark(("m_define" + n).c_str(), MacroDefine, &g_defining[size])->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("m_plain" + n).c_str(), MacroDefine, &g_plain[size])->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("m_register" + n).c_str(), MacroRegister, &g_defining[size])->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("m_created" + n).c_str(), MacroCreated, &g_defining[size])->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("m_expand" + n).c_str(), MacroExpand, &g_using[size])->Unit(benchmark::kMillisecond)->UseRealTime();
        for (const AlikeRow& row : kAlikeRows) {
            benchmark::RegisterBenchmark((row.kind + n).c_str(), MacroAlike, row.shape, size)->Unit(benchmark::kMillisecond)->UseRealTime();
        }
    }

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    benchmark::Shutdown();
    zembench::PeerStop();
    return 0;
}
