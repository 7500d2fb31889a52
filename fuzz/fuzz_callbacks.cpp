// The parse callbacks called directly, in orders and with values no document
// produces: the input chooses a request class (or an aggregate or kind) and
// then a sequence of HandleAggregate, HandleElement, HandleAttribute and
// HandleEnd calls with known and unknown tags and null, empty or arbitrary
// values (any bytes, NULs too), following the children the object answers.
// Every value lives only for its call, so an object that keeps a pointer to
// one is caught. A message for an unexpected value must carry that whole
// value, masked where it is confidential. Then the object is exercised (see
// fuzz_support.h).

#include "fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

int PickTag(FuzzedDataProvider& in) {
    const int* tags = zemfuzz::Tags();
    const int count = zemfuzz::TagCount();
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:  // below and above the dictionary, and just outside it
        return in.PickValueInArray({-1, 0, -2147483647 - 1, 2147483647, 100000});
    case 1:
        return tags[in.ConsumeIntegralInRange(0, count - 1)] + in.PickValueInArray({-1, 1});
    default:
        return tags[in.ConsumeIntegralInRange(0, count - 1)];
    }
}

std::unique_ptr<zem_string> PickValue(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return nullptr;
    case 1:
        return std::unique_ptr<zem_string>(new zem_string(""));
    case 2:  // longer than any limit of the schema
        return std::unique_ptr<zem_string>(
            new zem_string(std::string(in.ConsumeIntegralInRange<size_t>(1, 40000), 'x').c_str()));
    default: {
        // Every byte, NULs too, which only a host calling directly can hand on.
        const std::string text = in.ConsumeRandomLengthString(64);
        return std::unique_ptr<zem_string>(new zem_string(text.data(), static_cast<int>(text.size())));
    }
    }
}

std::string Bytes(const zem_string& text) { return std::string(text.c_str(), static_cast<size_t>(text.length())); }

// The library's message for a value it does not take names the tag and
// carries the whole value, masked where the element holds a card or national
// insurance number.
void CheckUnexpected(const zem_string& message, int tag, const zem_string* value) {
    static const char kHead[] = "unexpected tag '";
    const std::string text = Bytes(message);
    if (!value || text.compare(0, sizeof kHead - 1, kHead) != 0) return;
    zem_string name;
    if (!TagDefs::Lookup(static_cast<ETagID>(tag), name)) name.replace(">>>unknown tag<<<");
    const bool confidential = TagDefs::IsConfidential(static_cast<ETagID>(tag));
    const std::string expected =
        kHead + Bytes(name) + "' with value '" + Bytes(confidential ? TagDefs::Masked(*value) : *value) + "'.";
    ZEMFUZZ_CHECK(text == expected, zemfuzz::Escaped(text) + "\n  vs " + zemfuzz::Escaped(expected));
}

void Feed(SAXParseable* root, FuzzedDataProvider& in) {
    std::vector<SAXParseable*> open{root};
    for (int step = 0; step < 4000 && in.remaining_bytes() > 0; ++step) {
        SAXParseable* target = open.back();
        const int call = in.ConsumeIntegralInRange(0, 3);
        const int tag = PickTag(in);
        std::unique_ptr<zem_string> value;
        try {
            switch (call) {
            case 0:
                if (SAXParseable* child = target->HandleAggregate(tag)) open.push_back(child);
                break;
            case 1:
                value = PickValue(in);
                target->HandleElement(tag, value.get());
                break;
            case 2:
                value = PickValue(in);
                target->HandleAttribute(tag, value.get());
                break;
            default:
                target->HandleEnd(tag);
                if (open.size() > 1) open.pop_back();
            }
        } catch (const SAXParseHandlerException& e) {
            ZEMFUZZ_CHECK(!e.GetMessage().empty(), "an exception without a message");
            CheckUnexpected(e.GetMessage(), tag, value.get());
        }
    }
}

// An input may start with a class's element name and a line feed, which
// keeps a seed on its class as the schema grows; else its last bytes pick one.
int PickClass(const std::uint8_t*& data, std::size_t& size) {
    const int requests = zemfuzz::RequestCount();
    const void* end = std::memchr(data, '\n', size < 64 ? size : 64);
    if (end) {
        const std::string name(reinterpret_cast<const char*>(data), static_cast<const std::uint8_t*>(end) - data);
        int found = -1;
        if (const zemfuzz::RequestKind* kind = zemfuzz::FindRequestKind(name)) {
            found = static_cast<int>(kind - zemfuzz::Requests());
        } else if (const zemfuzz::ResultKind* kind = zemfuzz::FindResultKind(name)) {
            found = requests + static_cast<int>(kind - zemfuzz::Results());
        }
        if (found >= 0) {
            size -= name.size() + 1;
            data += name.size() + 1;
            return found;
        }
    }
    // As many bytes from the end as it takes to reach every class.
    const unsigned classes = static_cast<unsigned>(requests + zemfuzz::ResultCount());
    unsigned pick = 0;
    for (unsigned reach = 1; reach < classes && size > 0; reach *= 256) {
        pick = pick * 256 + data[size - 1];
        --size;
    }
    return static_cast<int>(pick % classes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zemfuzz::StartInput();
    const int requests = zemfuzz::RequestCount();
    const int pick = PickClass(data, size);
    FuzzedDataProvider in(data, size);
    if (pick < requests) {
        const zemfuzz::RequestKind& kind = zemfuzz::Requests()[pick];
        std::unique_ptr<MsgSetRequest> request = kind.createRequest();
        Feed(kind.parseable(*request), in);
        zemfuzz::ExerciseRequest(kind, std::move(request));
    } else {
        const zemfuzz::ResultKind& kind = zemfuzz::Results()[pick - requests];
        void* result = kind.make();
        Feed(kind.parseable(result), in);
        zemfuzz::ExerciseResult(kind, result);
    }
    return 0;
}
