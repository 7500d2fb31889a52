// No sequence of parse callbacks may crash, leak or corrupt a request: every
// request class gets pseudo-random callbacks with known and unknown tags and
// null, empty, odd and long values, and must stay usable afterwards. Run it
// under the sanitizers to catch what a plain run cannot see.

#include "capture.h"
#include "names.h"
#include "registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

#define ZEMCORE_TAG(number, name) number,
const int kTags[] = {
#include <zemcore_tagtable.inc>
};
#undef ZEMCORE_TAG

// A small deterministic generator, so a failure can be replayed.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<std::uint32_t>(state_ >> 11);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint64_t state_;
};

const char* const kValues[] = {"", "0", "1", "true", "-12.50", "1.2.3", "|All|", "{6B29FC40-CA47-1067-B31D-00DD010662DA}",
                               "ActiveOnly", "\xff\xfe", "   ", "9999999999", "%s%n%d", "<&>\"'"};

int PickTag(Rng& rng) {
    int n = static_cast<int>(sizeof(kTags) / sizeof(kTags[0]));
    switch (rng.Below(10)) {
    case 0:
        return -1 - rng.Below(3);
    case 1:
        return 100000 + rng.Below(5);
    default:
        return kTags[rng.Below(n)];
    }
}

std::unique_ptr<zem_string> PickValue(Rng& rng) {
    int n = static_cast<int>(sizeof(kValues) / sizeof(kValues[0]));
    int pick = rng.Below(n + 2);
    if (pick == n) return nullptr;
    if (pick == n + 1) return std::unique_ptr<zem_string>(new zem_string(std::string(40000, 'x').c_str()));
    return std::unique_ptr<zem_string>(new zem_string(kValues[pick]));
}

void Feed(SAXParseable* root, Rng& rng, int steps) {
    std::vector<SAXParseable*> stack{root};
    for (int i = 0; i < steps; ++i) {
        SAXParseable* target = stack.back();
        int tag = PickTag(rng);
        auto value = PickValue(rng);
        try {
            switch (rng.Below(6)) {
            case 0:
            case 1:
                if (SAXParseable* child = target->HandleAggregate(tag)) stack.push_back(child);
                break;
            case 2:
            case 3:
                target->HandleElement(tag, value.get());
                break;
            case 4:
                target->HandleAttribute(tag, value.get());
                break;
            default:
                target->HandleEnd(tag);
                if (stack.size() > 1) stack.pop_back();
            }
        } catch (const SAXParseHandlerException& e) {
            EXPECT_FALSE(e.GetMessage().empty());
        }
    }
}

// A request entry as a test case: the entry itself is all pointers, which
// would print as raw bytes.
struct RequestCase {
    const zemhost::RequestEntry* entry;
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.entry->elementName; }

std::vector<RequestCase> AllRequestCases() {
    std::vector<RequestCase> out;
    for (const zemhost::RequestEntry& entry : zemhost::AllRequests()) out.push_back(RequestCase{&entry});
    return out;
}

class CallbackSequences : public ::testing::TestWithParam<RequestCase> {};

TEST_P(CallbackSequences, LeaveEveryRequestUsable) {
    const zemhost::RequestEntry& kind = *GetParam().entry;
    zemtest::LogCapture quiet;
    zemtest::AssertCapture asserts;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        Rng rng(seed);
        auto request = kind.createRequest();
        Feed(kind.parseable(*request), rng, 300);
        request->ExpandAllMacros();
        bool valid = request->IsValid();
        EXPECT_EQ(zemtest::Report(*request).answered, !valid) << kind.elementName << " seed " << seed;

        auto copy = kind.copyRequest(*request);
        auto other = kind.createRequest();
        kind.assignRequest(*other, *request);
        kind.assignRequest(*other, *other);
        request.reset();  // copies must not share anything with the original
        EXPECT_EQ(copy->IsValid(), valid);
        EXPECT_EQ(other->IsValid(), valid);
        EXPECT_STREQ(copy->GetRqName().c_str(), kind.elementName);

        zemtest::RecordingWriter writer;
        auto response = kind.createResponse(*copy);
        response->Build(zem_string("ignored"), writer);
        EXPECT_TRUE(writer.calls.empty());  // a new response holds no result
    }
    EXPECT_TRUE(asserts.expressions.empty()) << asserts.expressions.front();
}

INSTANTIATE_TEST_SUITE_P(AllRequests, CallbackSequences, ::testing::ValuesIn(AllRequestCases()),
                         [](const ::testing::TestParamInfo<RequestCase>& info) {
                             return std::string(info.param.entry->elementName);
                         });

}  // namespace
