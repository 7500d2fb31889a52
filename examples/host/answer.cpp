// zemmorlax-answer FILE: answers a message set as a host would, and writes
// the response message set on standard output.
//
// The requests are read through the host component's driver and answered in
// document order. Each request's macro uses are expanded, then it is
// validated; a valid invoice add or received payment add is answered with a
// result (new identifiers made up here), whose macro definitions are then
// registered so that later requests of the message set can use them. Every
// other request is answered with its status alone. The validation messages
// of the library go to standard error.
//
// Exit status: 0 when the message set was answered, 2 when it could not be
// read or the output could not be written.

#include <zemmorlax/host/registry.h>
#include <zemmorlax/host/sax_driver.h>
#include <zemmorlax/host/xml_writer.h>
#include <zemmorlax/zemmorlax.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A request as the driver left it: made through its registry entry, or not
// read (no class for its element, or a callback refused it).
struct Read {
    std::string element;
    const zemhost::RequestEntry* entry = nullptr;
    std::unique_ptr<MsgSetRequest> request;
    std::string error;  // why it was not read; empty when it was
};

// Identifiers as the accounting system would hand them out.
std::string NewTxnID() {
    static int next = 1000;
    return "TXN-" + std::to_string(++next);
}

void CopyValue(zem_string* (VDNInvoiceLineAdd::*get)() const, const VDNInvoiceLineAdd& from,
               void (VDNInvoiceLineRet::*set)(const zem_string*), VDNInvoiceLineRet& to) {
    if (const zem_string* value = (from.*get)()) (to.*set)(value);
}

// The invoice as added: its header values and one result line for each
// line of the request, groups included, in request order. The lines are
// added (Add...Ret), not created: adding numbers them, and a line's macro
// definition is registered for the result line of the same number.
void AnswerInvoice(const VDNInvoiceAddRq& request, VDNInvoiceAddRs& response) {
    const VDNInvoiceAdd* add = request.GetInvoiceAdd();
    VDNInvoiceRet* ret = response.CreateInvoiceRet();
    const std::string txnID = NewTxnID();
    const zem_string id(txnID.c_str());
    ret->SetTxnID(&id);
    ret->SetCustomerRef(add->GetCustomerRef());
    ret->SetTxnDate(add->GetTxnDate());
    ret->SetRefNumber(add->GetRefNumber());
    for (int i = 0; i < add->GetNumTxnLineBaseAdds(); ++i) {
        const VDNTxnLineBaseAdd* line = add->GetTxnLineBaseAdd(i);
        const zem_string lineID((txnID + "-" + std::to_string(i + 1)).c_str());
        if (const auto* item = dynamic_cast<const VDNInvoiceLineAdd*>(line)) {
            VDNInvoiceLineRet out;
            out.SetTxnLineID(&lineID);
            out.SetItemRef(item->GetItemRef());
            CopyValue(&VDNInvoiceLineAdd::GetDesc, *item, &VDNInvoiceLineRet::SetDesc, out);
            CopyValue(&VDNInvoiceLineAdd::GetQuantity, *item, &VDNInvoiceLineRet::SetQuantity, out);
            CopyValue(&VDNInvoiceLineAdd::GetRate, *item, &VDNInvoiceLineRet::SetRate, out);
            CopyValue(&VDNInvoiceLineAdd::GetAmount, *item, &VDNInvoiceLineRet::SetAmount, out);
            ret->AddInvoiceLineRet(out);
        } else if (const auto* group = dynamic_cast<const VDNInvoiceLineGroupAdd*>(line)) {
            VDNInvoiceLineGroupRet out;
            out.SetTxnLineID(&lineID);
            out.SetItemGroupRef(group->GetItemGroupRef());
            out.SetQuantity(group->GetQuantity());
            ret->AddInvoiceLineGroupRet(out);
        }
    }
}

// The payment as received: each application names the transaction it was
// applied to, by the identifier its macro use was expanded to.
void AnswerPayment(const VDNReceivePaymentAddRq& request, VDNReceivePaymentAddRs& response) {
    const VDNReceivePaymentAdd* add = request.GetReceivePaymentAdd();
    VDNReceivePaymentRet* ret = response.CreateReceivePaymentRet();
    const zem_string id(NewTxnID().c_str());
    ret->SetTxnID(&id);
    ret->SetCustomerRef(add->GetCustomerRef());
    ret->SetTxnDate(add->GetTxnDate());
    ret->SetRefNumber(add->GetRefNumber());
    ret->SetTotalAmount(add->GetTotalAmount());
    for (int i = 0; i < add->GetNumAppliedToTxnAdds(); ++i) {
        const VDNAppliedToTxnAdd* applied = add->GetAppliedToTxnAdd(i);
        VDNAppliedToTxnRet* out = ret->CreateAppliedToTxnRet();
        out->SetTxnID(applied->GetTxnID());
        out->SetAmount(applied->GetPaymentAmount());
    }
}

// A result for the requests this host answers with one; false for others.
bool FillResult(MsgSetRequest& request, MsgSetResponse& response) {
    if (auto* invoice = dynamic_cast<VDNInvoiceAddRq*>(&request)) {
        AnswerInvoice(*invoice, static_cast<VDNInvoiceAddRs&>(response));
        return true;
    }
    if (auto* payment = dynamic_cast<VDNReceivePaymentAddRq*>(&request)) {
        AnswerPayment(*payment, static_cast<VDNReceivePaymentAddRs&>(response));
        return true;
    }
    return false;
}

void Attribute(XMLBuilderInterface& writer, const char* name, const zem_string* value) {
    if (value) writer.AddAttribute(zem_string(name), value);
}

// One response element: the host writes the element, the requestID it was
// sent and the status; the response's Build writes the results inside.
void Answer(Read& read, XMLBuilderInterface& writer) {
    MsgSetRequest* request = read.request.get();
    if (!read.error.empty() || !request) {
        // The library has no class for this element, or refused a part of
        // it: there is no response object to build, and the status is ours.
        std::string name = read.element;
        if (name.size() > 2 && name.compare(name.size() - 2, 2, "Rq") == 0) name.replace(name.size() - 2, 2, "Rs");
        writer.BeginAggregate(zem_string(name.c_str()));
        if (request) Attribute(writer, "requestID", request->GetRequestID());
        const zem_string why(read.error.empty() ? "no such request" : read.error.c_str());
        Attribute(writer, "statusMessage", &why);
        writer.EndAggregate(zem_string(name.c_str()));
        return;
    }

    request->ExpandAllMacros();
    RequestStatus status;
    const bool valid = request->IsValid();
    if (!valid) request->SetStatus(status);

    std::unique_ptr<MsgSetResponse> response = read.entry->createResponse(*request);
    bool registered = true;
    if (valid && FillResult(*request, *response) && request->RequiresResponseBuilding()) {
        // Registers the new identifiers under the names the request gave.
        registered = response->AddMacroDefinitions();
    }

    const zem_string& name = response->GetRsName();
    writer.BeginAggregate(name);
    Attribute(writer, "requestID", request->GetRequestID());
    const zem_string code(std::to_string(status.GetStatus()).c_str());
    Attribute(writer, "statusCode", &code);
    Attribute(writer, "statusParam1", status.GetParam(1));
    Attribute(writer, "statusParam2", status.GetParam(2));
    if (!registered) {
        const zem_string note("macro definitions not registered");
        Attribute(writer, "statusMessage", &note);
    }
    response->Build(name, writer);
    writer.EndAggregate(name);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zemmorlax-answer FILE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot open\n";
        return 2;
    }
    Log::getLogger()->setSink([](LogLevel, const char* source, const char* message) {
        std::cerr << "log: " << source << ": " << message << '\n';
    });

    // Names a message set defines are its own: the next one starts empty.
    MacroManager::GetMacroManager()->Clear();

    std::vector<Read> requests;
    zemhost::SaxDriver driver;
    auto factory = [&](const std::string& element, const zemhost::RequestEntry* entry) -> SAXParseable* {
        requests.push_back(Read{element, entry, nullptr, ""});
        if (!entry) return nullptr;
        zemhost::NewRequest made = entry->newRequest();
        requests.back().request = std::move(made.request);
        return made.parseable;
    };
    auto done = [&](const std::string&, SAXParseable*, const std::string* error) {
        if (error) requests.back().error = *error;
    };
    std::string error;
    if (!driver.ParseDocument(in, factory, done, &error)) {
        std::cerr << argv[1] << ": " << error << '\n';
        return 2;
    }

    zemhost::XmlWriter writer(true);
    const zem_string root("VDXMLMsgsRs");
    writer.BeginAggregate(root);
    for (Read& read : requests) Answer(read, writer);
    writer.EndAggregate(root);

    std::cout << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" << writer.Text() << '\n';
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "zemmorlax-answer: cannot write the output\n";
        return 2;
    }
    return 0;
}
