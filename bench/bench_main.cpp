// Throughput of reading request documents into the binding classes, against
// expat alone and against a peer binding, and of writing results.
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
//   a_stream    a_driver through the driver's stream entry, read in chunks as
//               the checker reads a file
//   a_expat_chunks  expat fed fixed 64 KiB chunks: how this machine's expat
//               takes one token that spans many of them
//
// Each at 1,000, 10,000 and 100,000 requests. The rows a to c also run over
// documents of invoice adds with their lines (KIND/invoices/SIZE, at 100,
// 1,000 and 10,000 invoices: about the bytes of the request documents), a
// deeper shape with macro definitions. The rows a_expat, a_expat_chunks,
// a_driver and a_stream also run over one request whose requestID is a
// single value of 50 MiB (KIND/value/50): with an expat that scans an
// unfinished token again for each chunk, fixed chunks take quadratic time
// there. After the runs a summary gives
// throughput, the ratios b/a, c/a and e/c of time per document, how
// throughput holds from the smallest document to the largest, and the heap
// held per request. Targets are in docs/PERFORMANCE.md; nothing here fails
// on a figure.
//
// usage: zemmorlax_bench [--data=DIR] [google benchmark flags]
//        zemmorlax_bench [--data=DIR] --profile=KIND/[invoices/]SIZE [--times=N]
// The second form runs one benchmark's body N times (default 5) and nothing
// else, for a profiler: valgrind --tool=callgrind zemmorlax_bench --profile=c_validate/10000

#include "heap_count.h"
#include "peer.h"

#include "registry.h"
#include "sax_driver.h"
#include "xml_writer.h"

#include <zemmorlax/zemmorlax.h>

#include <benchmark/benchmark.h>
#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
const int kValueMebibytes = 50;
const char kValue[] = "value";

struct Document {
    int requests;
    std::string xml;
};

std::map<int, Document> g_documents;
std::map<int, Document> g_invoices;
Document g_value;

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

void DriverAlone(benchmark::State& state, const Document* doc) {
    zemhost::SaxDriver driver;
    NullTarget target;
    int children = 0;
    const zemhost::RootChildFactory factory = [&](const std::string&) -> SAXParseable* { return &target; };
    const zemhost::RootChildDone done = [&](const std::string&, SAXParseable*, const std::string*) { ++children; };
    for (auto _ : state) {
        children = 0;
        std::string error;
        if (!driver.ParseDocument(doc->xml, factory, done, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    if (children != doc->requests) state.SkipWithError("the driver did not offer every request");
    state.SetItemsProcessed(state.iterations() * doc->requests);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc->xml.size()));
}

// The driver through its stream entry: the chunks a file is read in.
void DriverStream(benchmark::State& state, const Document* doc) {
    zemhost::SaxDriver driver;
    NullTarget target;
    int children = 0;
    const zemhost::RootChildFactory factory = [&](const std::string&) -> SAXParseable* { return &target; };
    const zemhost::RootChildDone done = [&](const std::string&, SAXParseable*, const std::string*) { ++children; };
    for (auto _ : state) {
        children = 0;
        TextBuffer buffer(doc->xml);
        std::istream in(&buffer);
        std::string error;
        if (!driver.ParseDocument(in, factory, done, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    if (children != doc->requests) state.SkipWithError("the driver did not offer every request");
    state.SetItemsProcessed(state.iterations() * doc->requests);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc->xml.size()));
}

// --- (b), (c) the binding ----------------------------------------------------------

// Reads documents into request objects as a host does: one driver for all,
// each request made by the registry and kept until the next document.
class Binder {
public:
    // streaming: validate each request as it ends and drop it, keeping none.
    explicit Binder(bool streaming = false)
        : factory_([this](const std::string& element) -> SAXParseable* {
              const zemhost::RequestEntry* entry = zemhost::FindRequest(element);
              if (!entry) return nullptr;
              requests_.push_back(entry->createRequest());
              return entry->parseable(*requests_.back());
          }),
          done_([this, streaming](const std::string&, SAXParseable*, const std::string* error) {
              if (error) ++refused_;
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
    zemhost::RootChildFactory factory_;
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

std::string Rate(double seconds, int requests) {
    if (seconds <= 0) return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2fM", requests / seconds / 1e6);
    return buffer;
}

// In thousands, for the invoice documents: a tenth as many requests per byte.
std::string RateK(double seconds, int requests) {
    if (seconds <= 0) return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1fk", requests / seconds / 1e3);
    return buffer;
}

std::string Ratio(double numerator, double denominator) {
    if (numerator <= 0 || denominator <= 0) return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", numerator / denominator);
    return buffer;
}

struct HeapUse {
    double bytesPerRequest = 0;
    double allocationsPerRequest = 0;
    // Of bytesPerRequest: the names the macro registry holds reserved.
    double registryBytesPerRequest = 0;
};

HeapUse MeasureBinding(const Document& doc) {
    Binder binder;
    binder.Requests().reserve(static_cast<std::size_t>(doc.requests));
    binder.Bind(doc.xml);  // the driver's buffers and name cache are the driver's, not the requests'
    binder.Requests().clear();
    // Emptied before counting: the counter would take freeing the first
    // pass's names off the second pass's heap.
    MacroManager::GetMacroManager()->Clear();
    zembench::HeapCounting counting;
    binder.Bind(doc.xml);
    const zembench::HeapCount held = counting.Now();
    MacroManager::GetMacroManager()->Clear();
    const zembench::HeapCount withoutRegistry = counting.Now();
    HeapUse use;
    use.bytesPerRequest = static_cast<double>(held.liveBytes) / doc.requests;
    use.allocationsPerRequest = static_cast<double>(held.allocations) / doc.requests;
    use.registryBytesPerRequest = static_cast<double>(held.liveBytes - withoutRegistry.liveBytes) / doc.requests;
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

void PrintSummary(const SummaryReporter& r) {
    std::printf("\nThroughput in requests per second; ratios of time per document (lower is faster"
                " for b/a and c/a, above 1 means the binding beats the peer for e/c).\n");
    std::printf("%8s %8s %8s %8s %8s %8s %8s %8s  %6s %6s %6s %6s %6s\n", "requests", "a_expat", "a_driver",
                "b_bind", "c_valid", "c_stream", "d_build", "e_peer", "drv/a", "b/a", "c/a", "cs/a", "e/c");
    for (int size : kSizes) {
        const double a = r.Seconds("a_expat", size), drv = r.Seconds("a_driver", size),
                     b = r.Seconds("b_bind", size), c = r.Seconds("c_validate", size),
                     cs = r.Seconds("c_stream", size), d = r.Seconds("d_build", size),
                     e = r.Seconds("e_peer", size);
        std::printf("%8d %8s %8s %8s %8s %8s %8s %8s  %6s %6s %6s %6s %6s\n", size, Rate(a, size).c_str(),
                    Rate(drv, size).c_str(), Rate(b, size).c_str(), Rate(c, size).c_str(), Rate(cs, size).c_str(),
                    Rate(d, size).c_str(), Rate(e, size).c_str(), Ratio(drv, a).c_str(), Ratio(b, a).c_str(),
                    Ratio(c, a).c_str(), Ratio(cs, a).c_str(), Ratio(e, c).c_str());
    }
    // The invoice documents: no results are written for them and the peer
    // does not know them, so d and e stay empty.
    std::printf("%8s\n", kInvoices);
    for (int size : kInvoiceSizes) {
        const double a = r.Seconds("a_expat", size, kInvoices), drv = r.Seconds("a_driver", size, kInvoices),
                     b = r.Seconds("b_bind", size, kInvoices), c = r.Seconds("c_validate", size, kInvoices),
                     cs = r.Seconds("c_stream", size, kInvoices);
        std::printf("%8d %8s %8s %8s %8s %8s %8s %8s  %6s %6s %6s %6s %6s\n", size, RateK(a, size).c_str(),
                    RateK(drv, size).c_str(), RateK(b, size).c_str(), RateK(c, size).c_str(),
                    RateK(cs, size).c_str(), "-", "-", Ratio(drv, a).c_str(), Ratio(b, a).c_str(), Ratio(c, a).c_str(),
                    Ratio(cs, a).c_str(), "-");
    }

    // One token of 50 MiB: each row in MB/s, which should stay near its rate
    // on ordinary documents.
    std::printf("%8s %d MiB, MB/s:", kValue, kValueMebibytes);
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
    for (const char* kind : {"a_expat", "a_driver", "b_bind", "c_validate", "c_stream", "d_build", "e_peer"}) {
        const double s = r.Seconds(kind, small), l = r.Seconds(kind, large);
        // throughput ratio = (large/l) / (small/s)
        std::printf("  %-11s %s\n", kind, Ratio(s * large, l * small).c_str());
    }
    const int smallInvoices = kInvoiceSizes[0],
              largeInvoices = kInvoiceSizes[sizeof kInvoiceSizes / sizeof kInvoiceSizes[0] - 1];
    std::printf("Of the invoice documents, at %d invoices over %d:\n", largeInvoices, smallInvoices);
    for (const char* kind : {"a_expat", "a_driver", "b_bind", "c_validate", "c_stream"}) {
        const double s = r.Seconds(kind, smallInvoices, kInvoices), l = r.Seconds(kind, largeInvoices, kInvoices);
        std::printf("  %-11s %s\n", kind, Ratio(s * largeInvoices, l * smallInvoices).c_str());
    }

    // The targets, judged here and nowhere else: a report, not a test.
    auto verdict = [](bool known, bool met) { return !known ? "not measured" : met ? "met" : "missed"; };
    double worstCa = 0, worstCsa = 0, worstEc = 0;
    bool all = true;
    for (int size : kSizes) {
        const double a = r.Seconds("a_expat", size), c = r.Seconds("c_validate", size),
                     cs = r.Seconds("c_stream", size), e = r.Seconds("e_peer", size);
        if (a <= 0 || c <= 0 || cs <= 0 || e <= 0) {
            all = false;
            continue;
        }
        worstCa = std::max(worstCa, c / a);
        worstCsa = std::max(worstCsa, cs / a);
        worstEc = worstEc == 0 ? e / c : std::min(worstEc, e / c);
    }
    const double cSmall = r.Seconds("c_validate", small), cLarge = r.Seconds("c_validate", large);
    const double sSmall = r.Seconds("c_stream", small), sLarge = r.Seconds("c_stream", large);
    const double cGrowth = cLarge > 0 ? cSmall * large / (cLarge * small) : 0;
    const double sGrowth = sLarge > 0 ? sSmall * large / (sLarge * small) : 0;
    std::printf("\nTargets:\n");
    std::printf("  c within 1.5x of expat at every size: %s (worst c/a %.2f; c_stream/a %.2f)\n",
                verdict(all, worstCa <= 1.5), worstCa, worstCsa);
    std::printf("  c faster than the peer at every size: %s (smallest e/c %.2f)\n",
                verdict(all && zembench::PeerAvailable(), worstEc > 1.0), worstEc);
    std::printf("  linear growth, 1,000 to 100,000 requests (throughput ratio at least 0.90): %s"
                " (c %.2f; c_stream %.2f)\n",
                verdict(cGrowth > 0, cGrowth >= 0.9), cGrowth, sGrowth);

    std::printf("\nHeap held per request once bound (operator new, usable sizes), and calls of operator new"
                " per request while binding:\n");
    for (int size : kSizes) {
        const Document& doc = g_documents.at(size);
        const HeapUse ours = MeasureBinding(doc);
        std::printf("  %6d requests: binding %7.1f bytes, %5.1f allocations", size, ours.bytesPerRequest,
                    ours.allocationsPerRequest);
        if (zembench::PeerAvailable()) {
            const HeapUse peer = MeasurePeer(doc);
            std::printf("; peer %7.1f bytes, %5.1f allocations", peer.bytesPerRequest, peer.allocationsPerRequest);
        }
        std::printf("\n");
    }
    for (int size : kInvoiceSizes) {
        const HeapUse ours = MeasureBinding(g_invoices.at(size));
        std::printf("  %6d invoices: binding %7.1f bytes, %5.1f allocations (of the bytes, %.1f the macro"
                    " registry's reserved names)\n",
                    size, ours.bytesPerRequest, ours.allocationsPerRequest, ours.registryBytesPerRequest);
    }
    if (!zembench::PeerAvailable()) std::printf("\n(e) skipped: the bench was built without xsdcxx and Xerces-C.\n");
}

// Runs one benchmark's body alone, times over.
int Profile(const std::string& what, int times) {
    const std::size_t slash = what.find('/');
    const std::string kind = what.substr(0, slash);
    std::string rest = slash == std::string::npos ? std::string() : what.substr(slash + 1);
    const std::string family = std::string(kInvoices) + "/";
    const bool invoices = rest.compare(0, family.size(), family) == 0;
    if (invoices) rest.erase(0, family.size());
    const int size = rest.empty() ? (invoices ? 1000 : 10000) : std::atoi(rest.c_str());
    const std::map<int, Document>& documents = invoices ? g_invoices : g_documents;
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
    } else if (kind == "d_build" && !invoices) {
        std::unique_ptr<Results> results = MakeResults(doc);
        zemhost::XmlWriter writer;
        for (int i = 0; i < times; ++i) WriteResults(*results, writer);
    } else if (kind == "e_peer" && !invoices && zembench::PeerAvailable()) {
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

    Log::getLogger()->setSink([](LogLevel, const char*, const char*) {});
    zembench::PeerStart();
    try {
        for (int size : kSizes) {
            g_documents[size] = Document{size, ReadFile(dir + "/requests-" + std::to_string(size) + ".xml")};
        }
        for (int size : kInvoiceSizes) {
            g_invoices[size] = Document{size, ReadFile(dir + "/invoices-" + std::to_string(size) + ".xml")};
        }
        g_value = Document{1, ReadFile(dir + "/" + kValue + "-" + std::to_string(kValueMebibytes) + ".xml")};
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

    {
        const std::string n = std::string("/") + kValue + "/" + std::to_string(kValueMebibytes);
        benchmark::RegisterBenchmark(("a_expat" + n).c_str(), ExpatAlone, &g_value)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("a_expat_chunks" + n).c_str(), ExpatChunks, &g_value)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("a_driver" + n).c_str(), DriverAlone, &g_value)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("a_stream" + n).c_str(), DriverStream, &g_value)->Unit(benchmark::kMillisecond)->UseRealTime();
    }

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    benchmark::Shutdown();
    zembench::PeerStop();
    return 0;
}
