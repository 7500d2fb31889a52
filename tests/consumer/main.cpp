// Uses the installed headers and libraries the way a host does: parse a
// request through the callbacks, validate it, read its status, and write a
// result through a writer of its own. Exits 0 when everything behaves.

#include <zemmorlax/zemmorlax.h>

#include <iostream>
#include <string>

namespace {

int failures = 0;

void Expect(bool ok, const std::string& what) {
    if (!ok) {
        std::cerr << "FAILED: " << what << '\n';
        ++failures;
    }
}

// Writes the calls as compact XML-like text; enough to see order and nesting.
class TextWriter : public XMLBuilderInterface {
public:
    void AddElement(const zem_string& name, const zem_string* value) override {
        out += "<" + std::string(name.c_str()) + ">" + (value ? value->c_str() : "") + "</" + name.c_str() + ">";
    }
    void AddAttribute(const zem_string& name, const zem_string* value) override {
        out += "[" + std::string(name.c_str()) + "=" + (value ? value->c_str() : "") + "]";
    }
    void BeginAggregate(const zem_string& name) override { out += "<" + std::string(name.c_str()) + ">"; }
    void EndAggregate(const zem_string& name) override { out += "</" + std::string(name.c_str()) + ">"; }

    std::string out;
};

}  // namespace

int main() {
    // A payment method add whose name is one character over the limit of 31.
    VDNPaymentMethodAddRq request;
    const zem_string id("7");
    request.HandleAttribute(TAG_requestID, &id);
    SAXParseable* add = request.HandleAggregate(TAG_PaymentMethodAdd);
    Expect(add != nullptr, "the request takes its PaymentMethodAdd");
    if (!add) return 1;
    const zem_string name("Corporate Purchasing Card - Visa");
    const zem_string active("true");
    add->HandleElement(TAG_Name, &name);
    add->HandleElement(TAG_IsActive, &active);
    add->HandleEnd(TAG_PaymentMethodAdd);

    Expect(request.GetRequestID() && request.GetRequestID()->equals("7") == 0, "requestID is kept");
    Expect(request.GetRqName().equals("PaymentMethodAddRq") == 0, "the request knows its element name");
    Expect(!request.IsValid(), "a 32-character name is invalid");
    RequestStatus status;
    Expect(request.SetStatus(status), "the invalid request reports a status");
    Expect(status.GetStatus() == 3070, "a too-long text reports 3070");
    Expect(status.GetParam(1) && status.GetParam(1)->equals(name) == 0, "parameter 1 is the value");
    Expect(status.GetParam(2) && status.GetParam(2)->equals("Name") == 0, "parameter 2 is the element");

    // The answer's result, written element by element.
    VDNPaymentMethodAddRs response(&request);
    VDNPaymentMethodRet* ret = response.CreatePaymentMethodRet();
    const zem_string listID("80000001-1234567890");
    const zem_string shortName("Cash");
    ret->SetListID(&listID);
    ret->SetName(&shortName);
    ret->SetIsActive(&active);
    TextWriter writer;
    ret->Build("PaymentMethodRet", writer);
    const std::string expected =
        "<PaymentMethodRet><ListID>80000001-1234567890</ListID><Name>Cash</Name>"
        "<IsActive>true</IsActive></PaymentMethodRet>";
    Expect(writer.out == expected, "the result is written in element order, got " + writer.out);

    if (failures) return 1;
    std::cout << "consumer: all checks passed\n";
    return 0;
}
