// Allocation failure, swept: while a small document of each subsystem is
// read, and while a response of each is copied and written, each allocation
// in turn fails. Nothing may crash or leak (the sanitizer build checks the
// leaks at exit), no request may be reported as read when it was not read
// whole, and the document is reported unreadable.

#include "support/capture.h"
#include "support/failing_allocation.h"

#include "check.h"
#include "registry.h"
#include "sax_driver.h"
#include "xml_writer.h"

#include <zemmorlax/zemmorlax.h>  // a message of every subsystem

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using zemtest::CountingAllocation;
using zemtest::FailingAllocation;

// The replacement operator new lives in the test program; the libraries are
// shared, and their allocations must reach it all the same.
TEST(AllocationHook, ReachesTheSharedLibraries) {
    if (!FailingAllocation::Possible()) GTEST_SKIP() << "operator new is not the program's here";
    const std::string longText(100, 'x');  // past a zem_string's own room
    const struct {
        const char* library;
        std::function<void()> allocate;
    } rows[] = {
        {"zemutil", [&] { zem_string text(longText.c_str()); }},
        {"zemmorlax", [] { SAXParseHandlerException e("a message"); }},
        {"zemcore", [&] { TagDefs::Masked(zem_string(longText.c_str())); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.library);
        bool thrown = false;
        {
            FailingAllocation failing(0);
            try {
                row.allocate();
            } catch (const std::bad_alloc&) {
                thrown = true;
            }
        }
        EXPECT_TRUE(thrown);
    }
}

// Each a few requests drawn from the bundled examples: valid ones, one that
// fails validation, one that cannot be read, macros defined and used, nested
// aggregates, lists and attributes.
const struct Document {
    const char* subsystem;
    const char* xml;
} kDocuments[] = {
    {"lists",
     "<VDXMLMsgsRq><AccountAddRq requestID=\"1\"><AccountAdd><Name>Operating Account</Name><IsActive>true</IsActive>"
     "<AccountType>Bank</AccountType><AccountNumber>1010</AccountNumber><OpenBalance>1500.00</OpenBalance>"
     "<CurrencyRef><FullName>US Dollar</FullName></CurrencyRef></AccountAdd></AccountAddRq>"
     "<StandardTermsAddRq requestID=\"5\"><StandardTermsAdd><Name>2% 10 Net 30</Name><IsActive>maybe</IsActive>"
     "<StdDueDays>30</StdDueDays><DiscountPct>two</DiscountPct></StandardTermsAdd></StandardTermsAddRq>"
     "<StandardTermsAddRq requestID=\"10\"><StandardTermsAdd><Name>EOM</Name><DayOfMonthDue>31</DayOfMonthDue>"
     "</StandardTermsAdd></StandardTermsAddRq></VDXMLMsgsRq>"},
    {"names",
     "<VDXMLMsgsRq><CustomerAddRq requestID=\"1\"><CustomerAdd><Name>Bloggs Joinery</Name><IsActive>true</IsActive>"
     "<BillAddress><Addr1>12 Mill Lane</Addr1><City>Leeds</City></BillAddress><CreditLimit>2500.00</CreditLimit>"
     "<CreditCardInfo><CreditCardNumber>4111111111111111</CreditCardNumber><ExpirationMonth>9</ExpirationMonth>"
     "</CreditCardInfo><JobStatus>Cancelled</JobStatus></CustomerAdd></CustomerAddRq>"
     "<EntityQueryRq requestID=\"4\"><OwnerID>0</OwnerID></EntityQueryRq><UnknownRq><Name>x</Name></UnknownRq>"
     "</VDXMLMsgsRq>"},
    {"items",
     "<VDXMLMsgsRq><ItemInventoryAddRq requestID=\"1\"><ItemInventoryAdd><Name>Hex Bolt M8</Name>"
     "<TaxCodeRef><FullName>S</FullName></TaxCodeRef><SalesDesc>Hex bolt, M8 x 40</SalesDesc>"
     "<SalesPrice>0.45</SalesPrice><QuantityOnHand>2400</QuantityOnHand></ItemInventoryAdd></ItemInventoryAddRq>"
     "<ItemInventoryAddRq requestID=\"2\"><ItemInventoryAdd><Name>Hex Nut M8</Name><SalesPrice>0,15</SalesPrice>"
     "</ItemInventoryAdd></ItemInventoryAddRq></VDXMLMsgsRq>"},
    {"sales",
     "<VDXMLMsgsRq><InvoiceAddRq requestID=\"1\"><InvoiceAdd defMacro=\"Inv1:TxnID\"><CustomerRef><FullName>Sample"
     " Customer A</FullName></CustomerRef><RefNumber>INV-1001</RefNumber><InvoiceLineAdd defMacro=\"InvLine1:TxnLineID\">"
     "<ItemRef><FullName>Widget</FullName></ItemRef><Quantity>4</Quantity><Rate>12.50</Rate></InvoiceLineAdd>"
     "<InvoiceLineGroupAdd><ItemGroupRef><FullName>Starter Kit</FullName></ItemGroupRef><Quantity>1</Quantity>"
     "</InvoiceLineGroupAdd></InvoiceAdd></InvoiceAddRq>"
     "<InvoiceAddRq requestID=\"2\"><InvoiceAdd defMacro=\"9bad:TxnID\"><CustomerRef><FullName>B</FullName>"
     "</CustomerRef></InvoiceAdd></InvoiceAddRq>"
     "<SalesOrderAddRq requestID=\"8\"><SalesOrderAdd><CustomerRef><FullName>B</FullName></CustomerRef>"
     "<SalesOrderLineAdd><ItemRef><FullName>Widget</FullName></ItemRef><Amount>ten</Amount></SalesOrderLineAdd>"
     "</SalesOrderAdd></SalesOrderAddRq></VDXMLMsgsRq>"},
    {"purchases",
     "<VDXMLMsgsRq><PurchaseOrderAddRq requestID=\"8\"><PurchaseOrderAdd defMacro=\"PO1:TxnID\"><VendorRef><FullName>"
     "Supplier A</FullName></VendorRef><RefNumber>PO-3001</RefNumber><VendorAddress><City>Sampletown</City>"
     "</VendorAddress><PurchaseOrderLineAdd><ItemRef><FullName>Widget</FullName></ItemRef><Quantity>200</Quantity>"
     "</PurchaseOrderLineAdd></PurchaseOrderAdd></PurchaseOrderAddRq>"
     "<PurchaseOrderModRq requestID=\"11\"><PurchaseOrderMod><TxnID useMacro=\"PO1:TxnID\">x</TxnID>"
     "<EditSequence>1714100000</EditSequence><PurchaseOrderLineGroupMod><TxnLineID>7B8E-1714100000</TxnLineID>"
     "<PurchaseOrderLineMod><TxnLineID>7B8F</TxnLineID><IsManuallyClosed>yes</IsManuallyClosed>"
     "</PurchaseOrderLineMod></PurchaseOrderLineGroupMod></PurchaseOrderMod></PurchaseOrderModRq>"
     "<BillAddRq requestID=\"34\"><BillAdd defMacro=\"Bill1:TxnID\"><VendorRef><FullName>Supplier A</FullName>"
     "</VendorRef><ExpenseLineAdd defMacro=\"BillExp1:TxnLineID\"><AccountRef><FullName>Freight Costs</FullName>"
     "</AccountRef><Amount>60.00</Amount></ExpenseLineAdd></BillAdd></BillAddRq>"
     "<BillPaymentCheckAddRq requestID=\"59\"><BillPaymentCheckAdd><PayeeEntityRef><FullName>Supplier A</FullName>"
     "</PayeeEntityRef><AppliedToTxnAdd><TxnID useMacro=\"Bill1\">placeholder</TxnID><PaymentAmount>1205.00"
     "</PaymentAmount></AppliedToTxnAdd></BillPaymentCheckAdd></BillPaymentCheckAddRq></VDXMLMsgsRq>"},
    {"company",
     "<VDXMLMsgsRq><GeneralDetailReportQueryRq requestID=\"1\"><GeneralDetailReportType>ProfitAndLossDetail"
     "</GeneralDetailReportType><ReportPeriod><FromReportDate>2024-01-01</FromReportDate></ReportPeriod>"
     "<ReportEntityFilter><EntityTypeFilter>Customer</EntityTypeFilter><FullName>A</FullName><FullName>B</FullName>"
     "</ReportEntityFilter><IncludeColumn>Date</IncludeColumn><IncludeColumn>Balance</IncludeColumn>"
     "</GeneralDetailReportQueryRq><PayrollDetailReportQueryRq requestID=\"6\"><PayrollDetailReportType>"
     "PayrollReviewDetail</PayrollDetailReportType><ReportBasis>Cash</ReportBasis></PayrollDetailReportQueryRq>"
     "</VDXMLMsgsRq>"},
    {"integration",
     "<VDXMLMsgsRq><InvoiceAddRq requestID=\"1\"><InvoiceAdd defMacro=\"Inv1:TxnID\"><CustomerRef><FullName>A"
     "</FullName></CustomerRef><InvoiceLineAdd defMacro=\"InvLine1:TxnLineID\"><Amount>120.00</Amount>"
     "</InvoiceLineAdd></InvoiceAdd></InvoiceAddRq>"
     "<DataExtDefAddRq requestID=\"2\"><DataExtDefAdd><OwnerID>{6F2C8A10-3B4D-4E5F-9A1B-2C3D4E5F6A7B}</OwnerID>"
     "<DataExtName>Support contract</DataExtName><DataExtType>STR255TYPE</DataExtType><AssignToObject>Customer"
     "</AssignToObject><AssignToObject>Invoice</AssignToObject></DataExtDefAdd></DataExtDefAddRq>"
     "<DataExtAddRq requestID=\"10\"><DataExtAdd><OwnerID>0</OwnerID><DataExtName>Support contract</DataExtName>"
     "<TxnDataExtType>Invoice</TxnDataExtType><TxnID useMacro=\"Inv1:TxnID\">placeholder</TxnID>"
     "<TxnLineID useMacro=\"InvLine1:TxnLineID\">placeholder</TxnLineID><DataExtValue>Gold</DataExtValue>"
     "</DataExtAdd></DataExtAddRq></VDXMLMsgsRq>"},
};

// What one read of a document gave.
struct Read {
    bool ok = false;
    bool threw = false;  // std::bad_alloc left ParseDocument, thrown by done
    std::string error;
    // Each root child that ended, in order: the checker's line for it.
    std::vector<std::string> lines;
};

// Reads xml, whole or as a stream (as the checker does), each request made
// through its registry entry and, once it ends, expanded, validated and
// reported, all while the allocations may fail. The log's entries of the
// read before are dropped, so that every read allocates as many.
Read ReadDocument(zemhost::SaxDriver& driver, const std::string& xml, bool stream, zemtest::LogCapture& log) {
    MacroManager::GetMacroManager()->Clear();
    log.entries.clear();
    Read read;
    std::unique_ptr<MsgSetRequest> request;
    auto factory = [&](const std::string&, const zemhost::RequestEntry* entry) -> SAXParseable* {
        request.reset();
        if (!entry) return nullptr;
        zemhost::NewRequest made = entry->newRequest();
        request = std::move(made.request);
        return made.parseable;
    };
    auto done = [&](const std::string& element, SAXParseable* target, const std::string* error) {
        if (error) {
            read.lines.push_back(element + ": parse error: " + *error);
        } else if (!target) {
            read.lines.push_back(element + ": no such request");
        } else {
            read.lines.push_back(zemhost::check::StatusLine(element, *request));
        }
        request.reset();
    };
    try {
        if (stream) {
            std::istringstream in(xml);
            read.ok = driver.ParseDocument(in, factory, done, &read.error);
        } else {
            read.ok = driver.ParseDocument(xml, factory, done, &read.error);
        }
    } catch (const std::bad_alloc&) {
        read.threw = true;
    }
    return read;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line.back() == '\n' ? line : line + '\n';
    return out;
}

void PrintTo(const Document& document, std::ostream* os) { *os << document.subsystem; }

class DocumentAllocation : public ::testing::TestWithParam<std::tuple<Document, bool>> {};

TEST_P(DocumentAllocation, FailureAnywhereFailsTheDocumentAndReportsOnlyWholeRequests) {
    if (!FailingAllocation::Possible()) GTEST_SKIP() << "operator new is not the program's here";
    zemtest::LogCapture log;
    const std::string xml = std::get<0>(GetParam()).xml;
    const bool stream = std::get<1>(GetParam());

    // Once to fill what is made on first use, once to count.
    zemhost::SaxDriver warm;
    warm.SetKeepStarts(true);
    const Read clean = ReadDocument(warm, xml, stream, log);
    ASSERT_TRUE(clean.ok) << clean.error;
    long count;
    Read counted;
    {
        zemhost::SaxDriver driver;
        driver.SetKeepStarts(true);
        CountingAllocation counting;
        counted = ReadDocument(driver, xml, stream, log);
        count = FailingAllocation::Counted();
    }
    EXPECT_EQ(Joined(clean.lines), Joined(counted.lines));
    ASSERT_GT(count, 0);
    RecordProperty("allocations", static_cast<int>(count));

    for (long n = 0; n <= count; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count));
        zemhost::SaxDriver driver;
        driver.SetKeepStarts(true);
        Read read;
        bool failed;
        {
            FailingAllocation failing(n);
            try {
                read = ReadDocument(driver, xml, stream, log);
            } catch (...) {
                ADD_FAILURE() << "an exception left ParseDocument";
            }
            failed = FailingAllocation::Failed();
        }
        if (n == count) {
            EXPECT_FALSE(failed) << "the count is the same every time";
            break;
        }
        ASSERT_TRUE(failed) << "the count is the same every time";
        // Unreadable: refused with the reason, or stopped by what done threw.
        if (!read.threw) {
            EXPECT_FALSE(read.ok);
            EXPECT_NE(std::string::npos, read.error.find("out of memory")) << read.error;
        }
        // Whatever was reported is what a whole read reports.
        ASSERT_LE(read.lines.size(), clean.lines.size()) << Joined(read.lines);
        for (size_t i = 0; i < read.lines.size(); ++i) EXPECT_EQ(clean.lines[i], read.lines[i]);

        // The driver reads the next document as usual.
        const Read again = ReadDocument(driver, xml, stream, log);
        EXPECT_TRUE(again.ok) << again.error;
        EXPECT_EQ(Joined(clean.lines), Joined(again.lines));
        if (HasFailure()) break;
    }
}

std::string DocumentName(const ::testing::TestParamInfo<std::tuple<Document, bool>>& info) {
    return std::string(std::get<0>(info.param).subsystem) + (std::get<1>(info.param) ? "_stream" : "_whole");
}

INSTANTIATE_TEST_SUITE_P(Subsystems, DocumentAllocation,
                         ::testing::Combine(::testing::ValuesIn(kDocuments), ::testing::Bool()), DocumentName);

// --- responses -----------------------------------------------------------------

// A response with its result read from text, copied, and the copy written:
// false, with error set, when the result could not be read.
template <class Rq, class Rs, class Ret, Ret* (Rs::*create)()>
bool WriteResponse(const std::string& result, std::string& text, std::string& error) {
    Rq request;
    Rs response(&request);
    if (!zemhost::FeedElement(result, *(response.*create)(), &error)) return false;
    Rs copy(response);
    zemhost::XmlWriter writer;
    copy.Build(copy.GetRsName(), writer);
    text = writer.Text();
    return true;
}

const struct ResponseCase {
    const char* subsystem;
    const char* result;
    bool (*write)(const std::string& result, std::string& text, std::string& error);
} kResponses[] = {
    {"lists",
     "<PaymentMethodRet><ListID>80000001-1193421066</ListID><EditSequence>1193421066</EditSequence>"
     "<Name>Cash &amp; Carry \xE2\x82\xAC</Name><IsActive>true</IsActive></PaymentMethodRet>",
     &WriteResponse<VDNPaymentMethodQueryRq, VDNPaymentMethodQueryRs, VDNPaymentMethodRet,
                    &VDNPaymentMethodQueryRs::CreatePaymentMethodRet>},
    {"names",
     "<CustomerRet><ListID>1</ListID><Name>Bloggs Joinery</Name><BillAddress><Addr1>12 Mill Lane</Addr1>"
     "<City>Leeds</City></BillAddress><CreditCardInfo><CreditCardNumber>4111111111111111</CreditCardNumber>"
     "</CreditCardInfo></CustomerRet>",
     &WriteResponse<VDNCustomerAddRq, VDNCustomerAddRs, VDNCustomerRet, &VDNCustomerAddRs::CreateCustomerRet>},
    {"items",
     "<ItemInventoryRet><ListID>7</ListID><Name>Hex Bolt M8</Name><SalesPrice>0.45</SalesPrice>"
     "<IncomeAccountRef><FullName>Sales:Hardware</FullName></IncomeAccountRef></ItemInventoryRet>",
     &WriteResponse<VDNItemInventoryAddRq, VDNItemInventoryAddRs, VDNItemInventoryRet,
                    &VDNItemInventoryAddRs::CreateItemInventoryRet>},
    {"sales",
     "<InvoiceRet><TxnID>1-1</TxnID><CustomerRef><FullName>A</FullName></CustomerRef><RefNumber>INV-1001"
     "</RefNumber><InvoiceLineRet><TxnLineID>2-1</TxnLineID><Desc>Widget</Desc><Amount>50.00</Amount>"
     "</InvoiceLineRet><InvoiceLineRet><TxnLineID>2-2</TxnLineID><Amount>100.00</Amount></InvoiceLineRet>"
     "</InvoiceRet>",
     &WriteResponse<VDNInvoiceAddRq, VDNInvoiceAddRs, VDNInvoiceRet, &VDNInvoiceAddRs::CreateInvoiceRet>},
    {"purchases",
     "<PurchaseOrderRet><TxnID>3-1</TxnID><VendorRef><FullName>Supplier A</FullName></VendorRef>"
     "<PurchaseOrderLineRet><TxnLineID>4-1</TxnLineID><Quantity>200</Quantity></PurchaseOrderLineRet>"
     "</PurchaseOrderRet>",
     &WriteResponse<VDNPurchaseOrderAddRq, VDNPurchaseOrderAddRs, VDNPurchaseOrderRet,
                    &VDNPurchaseOrderAddRs::CreatePurchaseOrderRet>},
    {"company",
     "<ReportRet><ReportTitle>Profit &amp; Loss</ReportTitle><NumRows>2</NumRows><ColDesc colID=\"2\" "
     "dataType=\"AMTTYPE\"><ColTitle titleRow=\"1\" value=\"Jan 2024\"/><ColType>Amount</ColType></ColDesc>"
     "<ReportData><DataRow rowNumber=\"1\"><RowData rowType=\"account\" value=\"Sales\"/><ColData colID=\"2\" "
     "value=\"1200.00\"/></DataRow><TextRow rowNumber=\"2\" value=\"Cost of &lt;Goods&gt;\"/></ReportData>"
     "</ReportRet>",
     &WriteResponse<VDNGeneralDetailReportQueryRq, VDNGeneralDetailReportQueryRs, VDNReportRet,
                    &VDNGeneralDetailReportQueryRs::CreateReportRet>},
    {"integration",
     "<DataExtRet><OwnerID>0</OwnerID><DataExtName>Support contract</DataExtName><DataExtType>STR255TYPE"
     "</DataExtType><DataExtValue>Gold</DataExtValue></DataExtRet>",
     &WriteResponse<VDNDataExtAddRq, VDNDataExtAddRs, VDNDataExtRet, &VDNDataExtAddRs::CreateDataExtRet>},
};

void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.subsystem; }

class ResponseAllocation : public ::testing::TestWithParam<ResponseCase> {};

// Each allocation in turn fails while a response is made, filled, copied and
// written: it fails as a whole (std::bad_alloc, or its result reported
// unreadable), or it writes all of its text.
TEST_P(ResponseAllocation, FailureAnywhereFailsTheWholeResponse) {
    if (!FailingAllocation::Possible()) GTEST_SKIP() << "operator new is not the program's here";
    const ResponseCase& c = GetParam();
    const std::string result = c.result;
    std::string clean, error;
    ASSERT_TRUE(c.write(result, clean, error)) << error;
    // The texts have their room before the allocations are counted.
    long count;
    {
        std::string text, why;
        text.reserve(clean.size());
        why.reserve(64);
        CountingAllocation counting;
        c.write(result, text, why);
        count = FailingAllocation::Counted();
    }
    ASSERT_GT(count, 0);
    RecordProperty("allocations", static_cast<int>(count));

    for (long n = 0; n <= count; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count));
        std::string text, why;
        text.reserve(clean.size());
        why.reserve(64);
        bool written = false, threw = false, failed;
        {
            FailingAllocation failing(n);
            try {
                written = c.write(result, text, why);
            } catch (const std::bad_alloc&) {
                threw = true;
            } catch (...) {
                ADD_FAILURE() << "an exception other than std::bad_alloc";
            }
            failed = FailingAllocation::Failed();
        }
        if (n == count) {
            EXPECT_FALSE(failed) << "the count is the same every time";
            EXPECT_TRUE(written);
            EXPECT_EQ(clean, text);
            break;
        }
        ASSERT_TRUE(failed) << "the count is the same every time";
        if (threw) {
            EXPECT_FALSE(written);
        } else {
            EXPECT_FALSE(written) << text;
            EXPECT_NE(std::string::npos, why.find("out of memory")) << why;
        }
        if (HasFailure()) break;
    }
}

std::string ResponseName(const ::testing::TestParamInfo<ResponseCase>& info) { return info.param.subsystem; }

INSTANTIATE_TEST_SUITE_P(Subsystems, ResponseAllocation, ::testing::ValuesIn(kResponses), ResponseName);

}  // namespace
