// The host's registry looked up by tag, and the requests it makes with their
// parse side.

#include "registry.h"
#include "sax_driver.h"

#include <zemcore/ETagID.h>
#include <zemcore/TagDefs.h>
#include <zemmorlax/lists.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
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

// The name need not end where the entry's does: a host may look up a name
// inside a larger text.
TEST(RegistryEntries, FindsByNameAndLength) {
    for (const zemhost::RequestEntry& entry : zemhost::AllRequests()) {
        SCOPED_TRACE(entry.elementName);
        const std::size_t length = std::strlen(entry.elementName);
        const std::string text = std::string(entry.elementName) + "Rq";
        EXPECT_EQ(&entry, zemhost::FindRequest(text.data(), length));
        EXPECT_EQ(nullptr, zemhost::FindRequest(text.data(), length - 1));
        EXPECT_EQ(nullptr, zemhost::FindRequest(text.data(), length + 2));
    }
    EXPECT_EQ(nullptr, zemhost::FindRequest("", 0));
    EXPECT_EQ(nullptr, zemhost::FindRequest(nullptr, 0));
    const char withNul[] = "PaymentMethodAddRq\0";
    EXPECT_EQ(nullptr, zemhost::FindRequest(withNul, sizeof withNul - 1));
    EXPECT_EQ(nullptr, zemhost::FindRequest(std::string(withNul, sizeof withNul - 1)));
    EXPECT_EQ(nullptr, zemhost::FindRequest("paymentmethodaddrq", 18));
}

// Takes every callback and keeps nothing.
class Sink : public SAXParseable {
public:
    SAXParseable* HandleAggregate(int) override { return this; }
    void HandleElement(int, const zem_string*) override {}
    void HandleAttribute(int, const zem_string*) override {}
    void HandleEnd(int) override {}
};

// A factory that is handed the registry's entry: requests are made from it,
// other children go into a sink, and every child is recorded with its entry.
struct EntryRun {
    struct Child {
        std::string name;
        const zemhost::RequestEntry* entry;
    };
    std::vector<Child> children;
    std::vector<std::unique_ptr<MsgSetRequest>> requests;
    std::vector<std::string> errors;
    Sink sink;

    zemhost::RequestFactory Factory() {
        return [this](const std::string& name, const zemhost::RequestEntry* entry) -> SAXParseable* {
            children.push_back(Child{name, entry});
            if (!entry) return &sink;
            zemhost::NewRequest made = entry->newRequest();
            requests.push_back(std::move(made.request));
            return made.parseable;
        };
    }
    zemhost::RootChildDone Done() {
        return [this](const std::string& name, SAXParseable*, const std::string* error) {
            if (error) errors.push_back(name + ": " + *error);
        };
    }
};

// The entry a child is handed is the one its name finds, whether the driver
// has met the name before (as a root child, deeper down, as an attribute, in
// an earlier document through the other factory form) or not at all, and for
// names too long to be kept.
TEST(RequestFactory, HandsEachRootChildTheEntryOfItsName) {
    const std::string longName(300, 'Q');
    const std::string xml =
        "<VDXMLMsgsRq>"
        "<Other><ShipMethodQueryRq/><CustomerMsgAddRq>x</CustomerMsgAddRq></Other>"
        "<PaymentMethodAddRq requestID=\"1\"><PaymentMethodAdd><Name>Cash</Name></PaymentMethodAdd>"
        "</PaymentMethodAddRq>"
        "<ShipMethodQueryRq requestID=\"2\"><FullName>Air</FullName></ShipMethodQueryRq>"
        "<CustomerMsgAddRq/>"
        "<" + longName + "/>"
        "<Name ShipMethodAddRq=\"x\">Cash</Name>"
        "<ShipMethodAddRq/>"
        "<PaymentMethodAddRq requestID=\"3\"/>"
        "<" + longName + "/>"
        "<PaymentMethodAddRqX/>"
        "</VDXMLMsgsRq>";
    const std::vector<std::string> names = {"Other", "PaymentMethodAddRq", "ShipMethodQueryRq", "CustomerMsgAddRq",
                                            longName, "Name", "ShipMethodAddRq", "PaymentMethodAddRq", longName,
                                            "PaymentMethodAddRqX"};

    std::unique_ptr<zemhost::SaxDriver> driver(new zemhost::SaxDriver);
    for (int pass = 0; pass < 4; ++pass) {
        SCOPED_TRACE(pass);
        std::string error;
        if (pass == 2) {
            // A fresh driver meets the names through the other form first.
            driver.reset(new zemhost::SaxDriver);
            Sink sink;
            ASSERT_TRUE(driver->ParseDocument(
                xml, [&](const std::string&) -> SAXParseable* { return &sink; },
                [](const std::string&, SAXParseable*, const std::string*) {}, &error))
                << error;
        }
        EntryRun run;
        bool ok;
        if (pass % 2 == 0) {
            ok = driver->ParseDocument(xml, run.Factory(), run.Done(), &error);
        } else {
            std::istringstream in(xml);
            ok = driver->ParseDocument(in, run.Factory(), run.Done(), &error);
        }
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(std::vector<std::string>{}, run.errors);
        ASSERT_EQ(names.size(), run.children.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(names[i], run.children[i].name);
            EXPECT_EQ(zemhost::FindRequest(names[i]), run.children[i].entry) << names[i];
        }
        ASSERT_EQ(5u, run.requests.size());
        ASSERT_NE(nullptr, run.requests[0]->GetRequestID());
        EXPECT_STREQ("1", run.requests[0]->GetRequestID()->c_str());
        EXPECT_TRUE(run.requests[0]->IsValid());
        EXPECT_STREQ("ShipMethodQueryRq", run.requests[1]->GetRqName().c_str());
        EXPECT_STREQ("3", run.requests[4]->GetRequestID()->c_str());
    }
}

}  // namespace
