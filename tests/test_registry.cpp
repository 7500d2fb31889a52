// The host's registry looked up by tag, and the requests it makes with their
// parse side.

#include "registry.h"
#include "sax_driver.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A request element the tag dictionary knows is found by its tag; one it
// does not know has no tag, and is found by name only.
TEST(RegistryEntries, FindsEveryRequestByItsElementsTag) {
    int tagged = 0;
    for (const zemhost::RequestEntry& entry : zemhost::AllRequests()) {
        SCOPED_TRACE(entry.elementName);
        EXPECT_EQ(static_cast<int>(TagDefs::Lookup(zem_string(entry.elementName))), entry.tag);
        EXPECT_EQ(&entry, zemhost::FindRequest(std::string(entry.elementName)));
        if (entry.tag == TAG_UNKNOWN) continue;
        ++tagged;
        EXPECT_EQ(&entry, zemhost::FindRequest(entry.tag));
    }
    EXPECT_NE(0, tagged) << "no request element has a tag";
}

TEST(RegistryEntries, AnswersNullForEveryOtherTag) {
    // Elements that are no request: a request's own child, its response, a
    // value and the first and last tags of the dictionary.
    std::vector<int> others = {TAG_UNKNOWN, -2, INT_MIN, INT_MAX, 1 << 20, TAG_APAccountRef, TAG_value};
    for (const char* name : {"PaymentMethodAdd", "PaymentMethodAddRs", "Name", "VDXMLMsgsRq"}) {
        const int tag = TagDefs::Lookup(zem_string(name));
        if (tag >= 0) others.push_back(tag);
    }
    for (int tag : others) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(nullptr, zemhost::FindRequest(tag));
    }
    // Every tag up to past the highest one: a request's exactly when the
    // dictionary names a request element with it.
    for (int tag = 0; tag <= TAG_value + 1; ++tag) {
        zem_string name;
        const bool named = TagDefs::Lookup(static_cast<ETagID>(tag), name);
        const zemhost::RequestEntry* byName = named ? zemhost::FindRequest(std::string(name.c_str())) : nullptr;
        EXPECT_EQ(byName, zemhost::FindRequest(tag)) << tag << ' ' << name.c_str();
    }
}

TEST(RegistryEntries, NewRequestHandsBackItsParseSide) {
    for (const zemhost::RequestEntry& entry : zemhost::AllRequests()) {
        SCOPED_TRACE(entry.elementName);
        zemhost::NewRequest made = entry.newRequest();
        ASSERT_NE(nullptr, made.request);
        ASSERT_NE(nullptr, made.parseable);
        EXPECT_STREQ(entry.elementName, made.request->GetRqName().c_str());
        EXPECT_EQ(entry.parseable(*made.request), made.parseable);
    }

    const zemhost::RequestEntry* add = zemhost::FindRequest("PaymentMethodAddRq");
    ASSERT_NE(nullptr, add);
    zemhost::NewRequest made = add->newRequest();
    std::string error;
    ASSERT_TRUE(zemhost::FeedElement("<PaymentMethodAddRq requestID=\"7\"><PaymentMethodAdd>"
                                     "<Name>Cash</Name></PaymentMethodAdd></PaymentMethodAddRq>",
                                     *made.parseable, &error))
        << error;
    ASSERT_NE(nullptr, made.request->GetRequestID());
    EXPECT_STREQ("7", made.request->GetRequestID()->c_str());
    EXPECT_TRUE(made.request->IsValid());
}

// A host may derive its own request from a binding class; the registry's
// entry for that class still finds the parse side.
class HostPaymentMethodAddRq : public VDNPaymentMethodAddRq {};

TEST(RegistryEntries, ParseSideOfADerivedOrForeignRequest) {
    const zemhost::RequestEntry* add = zemhost::FindRequest("PaymentMethodAddRq");
    const zemhost::RequestEntry* query = zemhost::FindRequest("PaymentMethodQueryRq");
    ASSERT_NE(nullptr, add);
    ASSERT_NE(nullptr, query);

    HostPaymentMethodAddRq derived;
    EXPECT_EQ(static_cast<SAXParseable*>(&derived), add->parseable(derived));

    zemhost::NewRequest other = query->newRequest();
    EXPECT_EQ(nullptr, add->parseable(*other.request));
}

}  // namespace
