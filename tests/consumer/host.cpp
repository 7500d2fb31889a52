// Uses the installed host component the way a host does: one document read
// through the driver, each request made through the registry's entry for its
// element, validated, and its response written through the component's
// writer. Exits 0 when everything behaves.

#include <zemmorlax/host/registry.h>
#include <zemmorlax/host/sax_driver.h>
#include <zemmorlax/host/xml_writer.h>
#include <zemmorlax/zemmorlax.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts failed checks instead of stopping at the first one, so a single run reports them all;
// main turns a nonzero count into exit code 1.
int failures = 0;

void Expect(bool ok, const std::string& what) {
    if (!ok) {
        std::cerr << "FAILED: " << what << '\n';
        ++failures;
    }
}

}  // namespace

int main() {
    // Three cases in one document: an add whose IsActive text "yes" is not among the texts
    // ValidateBool accepts (1, 0, true, false), a query without content, and an element the
    // registry has no entry for.
    const std::string document =
        "<VDXMLMsgsRq>"
        "<ShipMethodAddRq requestID=\"1\"><ShipMethodAdd><Name>Freight</Name><IsActive>yes</IsActive>"
        "</ShipMethodAdd></ShipMethodAddRq>"
        "<ShipMethodQueryRq requestID=\"2\"/>"
        "<NoSuchRq/>"
        "</VDXMLMsgsRq>";

    Expect(zemhost::AllRequests().size() == 173, "the registry knows every request element");
    const zemhost::RequestEntry* add = zemhost::FindRequest("ShipMethodAddRq");
    Expect(add && std::string(add->responseClass) == "VDNShipMethodAddRs", "an element finds its classes");
    Expect(zemhost::IsAggregateTag(TAG_CustomerRef), "<CustomerRef/> is an aggregate");
    Expect(!zemhost::IsAggregateTag(TAG_Name), "<Name/> is a value");

    // One request element in document order. entry and request both stay null for an element
    // without a registry entry; otherwise request owns the object being filled.
    struct Read {
        std::string element;
        const zemhost::RequestEntry* entry;
        std::unique_ptr<MsgSetRequest> request;
    };
    std::vector<Read> requests;
    zemhost::SaxDriver driver;
    std::string error;
    const bool read = driver.ParseDocument(
        document,
        [&](const std::string& element, const zemhost::RequestEntry* entry) -> SAXParseable* {
            // Recorded before the null check, so an unknown element still takes its place and the
            // count below comes to three.
            requests.push_back(Read{element, entry, nullptr});
            if (!entry) return nullptr;
            zemhost::NewRequest made = entry->newRequest();
            // The request must outlive this callback, because parsing goes on into it. Moving the
            // unique_ptr, or growing the vector later, does not relocate the request object
            // itself.
            requests.back().request = std::move(made.request);
            return made.parseable;
        },
        [&](const std::string&, SAXParseable*, const std::string* failed) {
            Expect(failed == nullptr, "no callback refused the document");
        },
        &error);
    Expect(read, "the document is read: " + error);
    Expect(requests.size() == 3, "three requests");
    // The lines below index requests[2] and dereference the first two, so a wrong count has to end
    // the run here.
    if (requests.size() != 3) return 1;
    Expect(requests[2].entry == nullptr && !requests[2].request, "no class for NoSuchRq");

    zemhost::XmlWriter writer;
    // Stops before the third entry, whose request and entry are null.
    for (int i = 0; i < 2; ++i) {
        MsgSetRequest& request = *requests[i].request;
        RequestStatus status;
        // A valid request leaves status as constructed, which gives the query its statusCode "0";
        // the add fails validation and reports 3010.
        if (!request.IsValid()) request.SetStatus(status);
        std::unique_ptr<MsgSetResponse> response = requests[i].entry->createResponse(request);
        writer.BeginAggregate(response->GetRsName());
        writer.AddAttribute(zem_string("requestID"), request.GetRequestID());
        const zem_string code(std::to_string(status.GetStatus()).c_str());
        writer.AddAttribute(zem_string("statusCode"), &code);
        // Neither response has been given a result, so Build is expected to add nothing and each
        // element closes as an empty tag.
        response->Build(response->GetRsName(), writer);
        writer.EndAggregate(response->GetRsName());
    }
    const std::string expected =
        "<ShipMethodAddRs requestID=\"1\" statusCode=\"3010\"/><ShipMethodQueryRs requestID=\"2\" statusCode=\"0\"/>";
    Expect(writer.Text() == expected, "the responses are written, got " + writer.Text());

    if (failures) return 1;
    std::cout << "consumer (host component): all checks passed\n";
    return 0;
}
