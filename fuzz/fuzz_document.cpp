// Arbitrary bytes as a document through the host's driver: each child of the
// root that names a request is read into that request's class, and one that
// names an aggregate or a kind into that class; then each is exercised (see
// fuzz_support.h).

#include "fuzz_support.h"

#include "sax_driver.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

struct Current {
    const zemfuzz::RequestKind* requestKind = nullptr;
    std::unique_ptr<MsgSetRequest> request;
    const zemfuzz::ResultKind* resultKind = nullptr;
    void* result = nullptr;

    void Drop() {
        request.reset();
        requestKind = nullptr;
        if (result) resultKind->destroy(result);
        result = nullptr;
        resultKind = nullptr;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zemfuzz::StartInput();
    static zemhost::SaxDriver driver;  // reused, as a host reuses it
    const std::string xml(reinterpret_cast<const char*>(data), size);

    Current current;
    // The entry the driver hands over comes from its name cache: it must be
    // the one a search finds.
    auto factory = [&](const std::string& element, const zemfuzz::RequestKind* kind) -> SAXParseable* {
        current.Drop();
        ZEMFUZZ_CHECK(kind == zemfuzz::FindRequestKind(element), element);
        if (kind) {
            zemhost::NewRequest made = kind->newRequest();
            current.requestKind = kind;
            current.request = std::move(made.request);
            return made.parseable;
        }
        if (const zemfuzz::ResultKind* kind = zemfuzz::FindResultKind(element)) {
            current.resultKind = kind;
            current.result = kind->make();
            return kind->parseable(current.result);
        }
        return nullptr;
    };
    // A child that failed part way, or that a malformed document left half
    // read, is exercised all the same: what it holds must be as usable as a
    // complete one.
    auto exercise = [&] {
        if (current.request) {
            zemfuzz::ExerciseRequest(*current.requestKind, std::move(current.request));
        } else if (current.result) {
            void* result = current.result;
            current.result = nullptr;
            zemfuzz::ExerciseResult(*current.resultKind, result);
        }
        current.Drop();
    };
    auto done = [&](const std::string&, SAXParseable*, const std::string*) { exercise(); };

    std::string error;
    driver.ParseDocument(xml, zemhost::RequestFactory(factory), done, &error);
    exercise();
    return 0;
}
