// Allocation failure, swept: while a small document of each subsystem is
// read, while a response of each is copied and written, and while the
// macros of a few requests are defined, registered and used, each allocation
// in turn fails. Nothing may crash or leak (the sanitizer build checks the
// leaks at exit), no request may be reported as read when it was not read
// whole, and the document is reported unreadable; no name may be reported
// registered, nor a value expanded, to anything but its whole identifier.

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
#include <type_traits>
#include <vector>

namespace {

using zemtest::CountingAllocation;
using zemtest::FailingAllocation;

// The replacement operator new lives in the test program; the libraries are
// shared, and their allocations must reach it all the same.
TEST(AllocationHook, ReachesTheSharedLibraries) {
    // Where the program's operator new is bypassed, no failure can be armed. Nothing would then be
    // thrown and the check at the end would fail for a reason unrelated to the libraries, so the
    // test is skipped.
    if (!FailingAllocation::Possible()) GTEST_SKIP() << "operator new is not the program's here";
    // It is built before anything is armed, so its own allocation cannot take the failure meant
    // for the library call.
    const std::string longText(100, 'x');  // past a zem_string's own room
    // One row for each shared library, with a call that has to allocate inside that library. The
    // std::function objects are made here too, ahead of the armed stretch.
    const struct {
        const char* library;
        std::function<void()> allocate;
    } rows[] = {
        {"zemutil", [&] { zem_string text(longText.c_str()); }},
        {"zemmorlax", [] { SAXParseHandlerException e("a message"); }},
        {"zemcore", [&] { TagDefs::Masked(zem_string(longText.c_str())); }},
    };
    // The rows are checked one at a time, each with a failure of its own, so a library whose
    // allocations bypass the hook is named in the trace.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.library);
        bool thrown = false;
        {
            // Number 0 is the first allocation made from here on. If the library were bound to
            // another operator new, the count would stay at zero, nothing would be thrown and
            // thrown would stay false.
            FailingAllocation failing(0);
            try {
                row.allocate();
            } catch (const std::bad_alloc&) {
                // Only a flag is set here. The expectation waits until the guard is gone, so that
                // GoogleTest's own allocations stay out of the armed stretch.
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
    // Becomes part of the test's name through DocumentName, so it has to keep to letters, digits
    // and underscores.
    const char* subsystem;
    // A whole message set. Each child of its root gives one line in Read::lines once it ends.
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
    // Stays false when an exception leaves ParseDocument, because the assignment from its result
    // is then never reached.
    bool ok = false;
    bool threw = false;  // std::bad_alloc left ParseDocument, thrown by done
    // The reason ParseDocument gives for refusing the document. The sweep looks for "out of
    // memory" in it.
    std::string error;
    // Each root child that ended, in order: the checker's line for it.
    std::vector<std::string> lines;
};

// Reads xml, whole or as a stream (as the checker does), each request made
// through its registry entry and, once it ends, expanded, validated and
// reported, all while the allocations may fail. The log's entries of the
// read before are dropped, so that every read allocates as many.
Read ReadDocument(zemhost::SaxDriver& driver, const std::string& xml, bool stream, zemtest::LogCapture& log) {
    // The macro registry is one object shared by every read. Names left from the read before could
    // change what this one answers and how often it allocates, so each read starts from an empty
    // registry.
    MacroManager::GetMacroManager()->Clear();
    log.entries.clear();
    // Declared outside the try block so that the lines already reported survive a std::bad_alloc
    // and can still be compared with those of a whole read.
    Read read;
    // Owns the request being read. The factory fills it and done empties it, so at most one
    // request is alive at a time.
    std::unique_ptr<MsgSetRequest> request;
    // Gives the driver the object to feed for a root child. The pointer it returns belongs to the
    // request held above, so that request has to stay alive until done has run for the same child.
    auto factory = [&](const std::string&, const zemhost::RequestEntry* entry) -> SAXParseable* {
        // Drops a request still held from an earlier child before another is made, whichever way
        // this call goes on.
        request.reset();
        // The entry is null for a name the registry does not know, such as UnknownRq in the
        // "names" document. No target is returned then, and done reports "no such request".
        if (!entry) return nullptr;
        zemhost::NewRequest made = entry->newRequest();
        // Moving the unique_ptr hands over ownership without moving the request itself, so
        // made.parseable still points to a live object when it is returned.
        request = std::move(made.request);
        return made.parseable;
    };
    // Turns a finished child into one line. The error is looked at first, since a child can have a
    // target and an error at once, and a request that was not read whole must not be given a
    // status line.
    auto done = [&](const std::string& element, SAXParseable* target, const std::string* error) {
        if (error) {
            read.lines.push_back(element + ": parse error: " + *error);
        } else if (!target) {
            read.lines.push_back(element + ": no such request");
        } else {
            // A target that is not null came from the factory, so request is set here. The line is
            // built before it is added: if an allocation fails in either step, std::bad_alloc
            // leaves done and no partial line is kept.
            read.lines.push_back(zemhost::check::StatusLine(element, *request));
        }
        // The request is freed as soon as its line exists, inside the armed stretch, so its
        // destructor runs under the same conditions in each read.
        request.reset();
    };
    // Only std::bad_alloc is taken here. Any other exception goes on to the caller, which counts
    // it as a test failure.
    try {
        if (stream) {
            // The stream copies the text, and that allocation is counted like the others. When it
            // is the one that fails, nothing has been parsed yet: threw is set and lines stays
            // empty.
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

// Puts the lines together for comparing and printing, adding a newline only where a line does not
// end in one: "a\n" and "b" give "a\nb\n". A line must have at least one character, because back()
// is asked of each.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line.back() == '\n' ? line : line + '\n';
    return out;
}

// GoogleTest finds this by argument-dependent lookup and uses it to print a parameter. Without it
// the two pointers of a Document would be shown as raw bytes.
void PrintTo(const Document& document, std::ostream* os) { *os << document.subsystem; }

// The parameter is a document and whether it is read as a stream (true) or from the whole string
// (false).
class DocumentAllocation : public ::testing::TestWithParam<std::tuple<Document, bool>> {};

// With a count of 3, the sweep makes four armed reads: allocations 0, 1 and 2 fail in turn, and
// the fourth read runs past the end with nothing left to fail, which shows that the count holds.
// Each failing read is followed by an unarmed one on the same driver.
TEST_P(DocumentAllocation, FailureAnywhereFailsTheDocumentAndReportsOnlyWholeRequests) {
    if (!FailingAllocation::Possible()) GTEST_SKIP() << "operator new is not the program's here";
    zemtest::LogCapture log;
    const std::string xml = std::get<0>(GetParam()).xml;
    const bool stream = std::get<1>(GetParam());

    // Once to fill what is made on first use, once to count.
    zemhost::SaxDriver warm;
    // Each driver of this test is set the same way before its read, so that the counted read and
    // the failing reads take the same path and allocation n is the same allocation in all of them.
    warm.SetKeepStarts(true);
    // The reference for everything below. Lazily made state is created during this read, so it
    // does not add to the count of the next one.
    const Read clean = ReadDocument(warm, xml, stream, log);
    ASSERT_TRUE(clean.ok) << clean.error;
    long count;
    Read counted;
    {
        // The driver is new and set up before counting starts, exactly as in the sweep. Its
        // construction is therefore not in the count, and a driver already used for a read could
        // have buffers that hide allocations.
        zemhost::SaxDriver driver;
        driver.SetKeepStarts(true);
        // Declared after the driver, so it is destroyed first and the driver's teardown lies
        // outside the counted stretch.
        CountingAllocation counting;
        counted = ReadDocument(driver, xml, stream, log);
        count = FailingAllocation::Counted();
    }
    // First use and later use must report the same, otherwise the clean lines could not serve as
    // the reference for the sweep.
    EXPECT_EQ(Joined(clean.lines), Joined(counted.lines));
    // With a count of zero the loop would run a single time, fail nothing and pass without having
    // tested anything.
    ASSERT_GT(count, 0);
    // Puts the size of the sweep in the test report. RecordProperty is given an int here, hence
    // the cast.
    RecordProperty("allocations", static_cast<int>(count));

    // The bound is inclusive on purpose: the turn with n equal to count is the one in which no
    // allocation may fail.
    for (long n = 0; n <= count; ++n) {
        // The trace text is put together before arming, so its strings do not shift the numbering.
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count));
        zemhost::SaxDriver driver;
        driver.SetKeepStarts(true);
        Read read;
        // Has no initial value, but it is set on every path: the catch-all below lets no exception
        // pass, so the assignment at the end of the armed block is reached.
        bool failed;
        {
            FailingAllocation failing(n);
            try {
                read = ReadDocument(driver, xml, stream, log);
            } catch (...) {
                // ReadDocument already turns std::bad_alloc from the parse into a flag, so an
                // exception that arrives here was not handled as an allocation failure should be.
                // The variable read then keeps its empty defaults.
                ADD_FAILURE() << "an exception left ParseDocument";
            }
            failed = FailingAllocation::Failed();
        }
        if (n == count) {
            // A failure in this turn would mean that the read allocated more than it did when
            // counted, and the numbers of the earlier turns could not be relied on to cover all of
            // it.
            EXPECT_FALSE(failed) << "the count is the same every time";
            break;
        }
        // If nothing failed although n is below the count, the checks that follow would judge an
        // undisturbed read, so the test stops here.
        ASSERT_TRUE(failed) << "the count is the same every time";
        // Unreadable: refused with the reason, or stopped by what done threw.
        if (!read.threw) {
            // The driver came back by itself, so it has to refuse the document and name memory as
            // the reason. After a throw neither field says anything, as ParseDocument did not
            // return.
            EXPECT_FALSE(read.ok);
            EXPECT_NE(std::string::npos, read.error.find("out of memory")) << read.error;
        }
        // Whatever was reported is what a whole read reports.
        ASSERT_LE(read.lines.size(), clean.lines.size()) << Joined(read.lines);
        // The reported lines have to be the first lines of a whole read. If the second of three
        // requests is hit, the first line alone may be there; a line such as "parse error: out of
        // memory" for the second would differ from the clean one and fail. The size check above
        // keeps the index within clean.lines.
        for (size_t i = 0; i < read.lines.size(); ++i) EXPECT_EQ(clean.lines[i], read.lines[i]);

        // The driver reads the next document as usual.
        const Read again = ReadDocument(driver, xml, stream, log);
        // This read uses the driver that has just failed, not a new one, so state left behind by
        // the broken parse would show up here.
        EXPECT_TRUE(again.ok) << again.error;
        EXPECT_EQ(Joined(clean.lines), Joined(again.lines));
        // One broken allocation is enough to look into. Going on would repeat much the same
        // messages for the turns that remain.
        if (HasFailure()) break;
    }
}

// Gives names such as "lists_whole" and "lists_stream". The flag has to be in the name, since both
// variants share the subsystem and test names must be unique.
std::string DocumentName(const ::testing::TestParamInfo<std::tuple<Document, bool>>& info) {
    return std::string(std::get<0>(info.param).subsystem) + (std::get<1>(info.param) ? "_stream" : "_whole");
}

// Seven documents, each read in both ways, make fourteen tests.
INSTANTIATE_TEST_SUITE_P(Subsystems, DocumentAllocation,
                         ::testing::Combine(::testing::ValuesIn(kDocuments), ::testing::Bool()), DocumentName);

// --- responses -----------------------------------------------------------------

// A response with its result read from text, copied, and the copy written:
// false, with error set, when the result could not be read.
template <class Rq, class Rs, class Ret, Ret* (Rs::*create)()>
bool WriteResponse(const std::string& result, std::string& text, std::string& error) {
    // Declared first and so destroyed last: the response is built with a pointer to the request,
    // and both the response and its copy live within the request's lifetime.
    Rq request;
    Rs response(&request);
    // The create member gives the result object inside the response, and the text is read straight
    // into it. When the text is refused, the function ends before anything is copied or written,
    // and text keeps its earlier value.
    if (!zemhost::FeedElement(result, *(response.*create)(), &error)) return false;
    // The copy is what gets written, not the response that was filled. A copy that lost a field
    // would therefore give a shorter text than the clean run.
    Rs copy(response);
    zemhost::XmlWriter writer;
    copy.Build(copy.GetRsName(), writer);
    // Set only after the whole response has been built, so an exception on the way leaves the
    // caller's text untouched.
    text = writer.Text();
    return true;
}

// Each row joins a result text to the WriteResponse instantiation for its types. All the
// instantiations have the same signature, so one test body can drive responses of unrelated
// classes through a plain function pointer.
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

// Has GoogleTest print the subsystem instead of the bytes of three pointers.
void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.subsystem; }

class ResponseAllocation : public ::testing::TestWithParam<ResponseCase> {};

// Each allocation in turn fails while a response is made, filled, copied and
// written: it fails as a whole (std::bad_alloc, or its result reported
// unreadable), or it writes all of its text.
TEST_P(ResponseAllocation, FailureAnywhereFailsTheWholeResponse) {
    if (!FailingAllocation::Possible()) GTEST_SKIP() << "operator new is not the program's here";
    const ResponseCase& c = GetParam();
    // Made into a string once, before anything is armed. Passing c.result directly would build a
    // temporary for each call inside the armed stretch and add an allocation that has nothing to
    // do with the response.
    const std::string result = c.result;
    std::string clean, error;
    // Gives the reference text and, at the same time, fills whatever is made on first use, so the
    // counted run below starts from a settled state.
    ASSERT_TRUE(c.write(result, clean, error)) << error;
    // The texts have their room before the allocations are counted.
    long count;
    {
        std::string text, why;
        // The size comes from the clean text, so a whole response fits in without growing the
        // string.
        text.reserve(clean.size());
        why.reserve(64);
        // Started after both reserve calls, so that they are not counted. The sweep below keeps
        // the same order, and the numbering depends on the two agreeing.
        CountingAllocation counting;
        // The answer is not looked at: this run only counts, and the last turn of the sweep checks
        // the same call in full.
        c.write(result, text, why);
        count = FailingAllocation::Counted();
    }
    ASSERT_GT(count, 0);
    RecordProperty("allocations", static_cast<int>(count));

    // As with the documents, turn n equal to count is included and must go through without a
    // failure.
    for (long n = 0; n <= count; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count));
        std::string text, why;
        text.reserve(clean.size());
        why.reserve(64);
        // Both flags start as false, so an exception leaves written false; failed gets its value
        // at the end of the armed block on every path.
        bool written = false, threw = false, failed;
        {
            FailingAllocation failing(n);
            try {
                written = c.write(result, text, why);
            } catch (const std::bad_alloc&) {
                // Leaving with std::bad_alloc is one of the two accepted ways to fail. It can come
                // from any part of the work: making the response, copying it or writing it.
                threw = true;
            } catch (...) {
                ADD_FAILURE() << "an exception other than std::bad_alloc";
            }
            failed = FailingAllocation::Failed();
        }
        if (n == count) {
            // Nothing was left to fail, so this turn has to act like the clean run: no failure
            // noted, a true answer and the same text.
            EXPECT_FALSE(failed) << "the count is the same every time";
            EXPECT_TRUE(written);
            EXPECT_EQ(clean, text);
            break;
        }
        ASSERT_TRUE(failed) << "the count is the same every time";
        if (threw) {
            EXPECT_FALSE(written);
        } else {
            // The call returned normally although an allocation failed. A true answer would mean
            // that the failure was swallowed somewhere and the text may lack a part, so only a
            // refusal that names memory is accepted.
            EXPECT_FALSE(written) << text;
            EXPECT_NE(std::string::npos, why.find("out of memory")) << why;
        }
        if (HasFailure()) break;
    }
}

std::string ResponseName(const ::testing::TestParamInfo<ResponseCase>& info) { return info.param.subsystem; }

INSTANTIATE_TEST_SUITE_P(Subsystems, ResponseAllocation, ::testing::ValuesIn(kResponses), ResponseName);

// --- the macro road ------------------------------------------------------------

// A message set answered as a host answers it: each request read through its
// registry entry and its macro uses expanded; an add answered with a result,
// whose definitions are then registered for the requests after it.

// Fills the result of response, which answers request.
using Answer = void (*)(MsgSetRequest& request, MsgSetResponse& response);

// One request of a message set and how it is answered. The steps run in order, and a later one can
// use names that an earlier one registered.
struct Step {
    const char* xml;  // one request element
    Answer answer;    // null: answered with its status alone
};

// A name a step defines, and what its answer registers it as.
struct Definition {
    // Index into Road::steps of the request that carries the defMacro attribute.
    size_t step;
    const char* name;
    // The part after the colon in defMacro: "TxnID" for "Inv1:TxnID".
    const char* field;
    // What the registry should hold once the step is answered. It has to agree with the Result
    // that answers the step, line numbers included.
    const char* identifier;
};

// A value of a step's request that names a macro.
struct Use {
    // Index of the step that carries the useMacro attribute. For a name that is defined at all, it
    // has to be greater than the index of the defining step.
    size_t step;
    // The request may write the name with its field ("Inv1:TxnID") or without it ("Inv1"); this
    // entry is the same for both.
    const char* name;  // the macro name, without the field
    const char* sent;  // the value the request was sent with
    // Reaches into the request to the value that expansion may replace. It casts to the request
    // class of that step, so step and accessor have to be changed together.
    const zem_string* (*value)(const MsgSetRequest& request);
};

// A message set together with everything it should leave behind, both in the registry and in the
// requests.
struct Road {
    const char* subsystem;
    std::vector<Step> steps;
    std::vector<Definition> definitions;
    std::vector<Use> uses;  // a use of an undefined name keeps what was sent
};

void PrintTo(const Road& road, std::ostream* os) { *os << road.subsystem; }

// Needs a request of this class that was read with its InvoiceAdd: the reference cast throws
// std::bad_cast for another class, and the pointer is dereferenced unchecked. The two functions
// below work the same way.
const VDNInvoiceAdd& InvoiceAdd(const MsgSetRequest& request) {
    return *dynamic_cast<const VDNInvoiceAddRq&>(request).GetInvoiceAdd();
}

const VDNBillAdd& BillAdd(const MsgSetRequest& request) {
    return *dynamic_cast<const VDNBillAddRq&>(request).GetBillAdd();
}

const VDNDepositAdd& DepositAdd(const MsgSetRequest& request) {
    return *dynamic_cast<const VDNDepositAddRq&>(request).GetDepositAdd();
}

// The result and the line of a member that adds a line to a result.
template <class>
struct LineAdder;
// Takes the type of a pointer to member apart. A member of type void (VDNBillRet::*)(const L&)
// gives VDNBillRet as Ret and L as Line. The primary template has no body, so a member of another
// shape is rejected when compiling.
template <class R, class L>
struct LineAdder<void (R::*)(const L&)> {
    using Ret = R;
    using Line = L;
};

// Adds to ret, by add, a line identified by lineID.
template <auto add>
void AddLine(typename LineAdder<decltype(add)>::Ret& ret, const MsgSetRequest&, int, const zem_string& lineID) {
    // The line type is deduced from the adding member, so one template serves all the kinds of
    // lines. The request and the place are not needed here; they are in the signature only so that
    // it fits Lines::add.
    typename LineAdder<decltype(add)>::Line line;
    line.SetTxnLineID(&lineID);
    (ret.*add)(line);
}

// A list of lines of a result, each added by add: without count, one line
// identified by id; with it, one for each line of the request it counts,
// identified by id and the line's place numbered from first.
template <class Ret>
struct Lines {
    void (*add)(Ret& ret, const MsgSetRequest& request, int place, const zem_string& lineID);
    // The whole identifier when count is null, otherwise only the part before the number.
    const char* id;
    // May be null, which means exactly one line, whatever the request holds.
    int (*count)(const MsgSetRequest& request);
    // Added to the line's place: with first 1000, the line at place 2 gets the number 1002. Unused
    // when count is null.
    int first;
};

// How the example host answers an add: the result made by create, holding
// the transaction's identifier, what take copies from the request, and its
// lists of lines in order.
template <class Rs, class Ret>
struct Result {
    using Response = Rs;
    // A pointer to member, so that AnswerAs can make the result without knowing the name of the
    // response's own function.
    Ret* (Rs::*create)();
    const char* txnID;
    std::vector<Lines<Ret>> lines;
    // May be null when nothing is copied from the request.
    void (*take)(Ret& ret, const MsgSetRequest& request);
};

// The answer of every add, filled as result says.
template <const auto& result>
void AnswerAs(MsgSetRequest& request, MsgSetResponse& response) {
    using Rs = typename std::decay_t<decltype(result)>::Response;
    // The Result is a template argument, so each one gives a function of its own with the plain
    // signature of Answer. The response must be of the class the Result names, else the cast
    // throws std::bad_cast. If an allocation fails further down, the result stays half filled;
    // RunRoad then skips its registration.
    auto* ret = (dynamic_cast<Rs&>(response).*result.create)();
    const zem_string txnID(result.txnID);
    ret->SetTxnID(&txnID);
    if (result.take) result.take(*ret, request);
    for (const auto& lines : result.lines) {
        if (!lines.count) {
            // A single line: the identifier is used as it stands and the place is 0.
            const zem_string lineID(lines.id);
            lines.add(*ret, request, 0, lineID);
            continue;
        }
        // Counted on the request, so the result gets as many lines as were sent and a definition
        // can be matched to its line by place.
        const int count = lines.count(request);
        for (int i = 0; i < count; ++i) {
            // For the kBill expense lines, "BILL-EXP-" and first 0 give "BILL-EXP-0" and
            // "BILL-EXP-1". The strings put together here allocate as well, so the sweep also hits
            // the answer stage.
            const zem_string lineID((std::string(lines.id) + std::to_string(lines.first + i)).c_str());
            lines.add(*ret, request, i, lineID);
        }
    }
}

// One result line for each line of the request, groups included, so that
// each takes its place's number: "INV-1F3A-1714100000-LINE-100i".
const Result<VDNInvoiceAddRs, VDNInvoiceRet> kInvoice = {
    &VDNInvoiceAddRs::CreateInvoiceRet,
    "INV-1F3A-1714100000",
    {{[](VDNInvoiceRet& ret, const MsgSetRequest& request, int place, const zem_string& lineID) {
          // The base list mixes single lines and groups, and the cast tells them apart. In the
          // "sales" road places 0, 1 and 2 are line, group, line: the group takes 1001, which is
          // why InvLine3 is expected as LINE-1002.
          if (dynamic_cast<const VDNInvoiceLineAdd*>(InvoiceAdd(request).GetTxnLineBaseAdd(place)))
              AddLine<&VDNInvoiceRet::AddInvoiceLineRet>(ret, request, place, lineID);
          else
              AddLine<&VDNInvoiceRet::AddInvoiceLineGroupRet>(ret, request, place, lineID);
      },
      "INV-1F3A-1714100000-LINE-",
      [](const MsgSetRequest& request) { return InvoiceAdd(request).GetNumTxnLineBaseAdds(); }, 1000}},
    [](VDNInvoiceRet& ret, const MsgSetRequest& request) { ret.SetCustomerRef(InvoiceAdd(request).GetCustomerRef()); },
};

// The transaction's identifier has 33 characters, more than a zem_string holds in itself, while
// the line's has 10. One answer thus covers a value that allocates and one that does not.
const Result<VDNCreditMemoAddRs, VDNCreditMemoRet> kCreditMemo = {
    &VDNCreditMemoAddRs::CreateCreditMemoRet,
    "CM-77A1-1714200000-RETURNED-GOODS",
    {{&AddLine<&VDNCreditMemoRet::AddCreditMemoLineRet>, "CM-77A1-L1", nullptr, 0}},
    nullptr,
};

// Without lines and without take: the answer carries nothing but its TxnID.
const Result<VDNReceivePaymentAddRs, VDNReceivePaymentRet> kPayment = {
    &VDNReceivePaymentAddRs::CreateReceivePaymentRet, "PAY-0001", {}, nullptr};

// The expense lines numbered in their own list, the item lines in theirs.
const Result<VDNBillAddRs, VDNBillRet> kBill = {
    &VDNBillAddRs::CreateBillRet,
    "BILL-5E21-1717400000-0000000001",
    {{&AddLine<&VDNBillRet::AddExpenseLineRet>, "BILL-EXP-",
      [](const MsgSetRequest& request) { return BillAdd(request).GetNumExpenseLineAdds(); }, 0},
     {&AddLine<&VDNBillRet::AddItemLineRet>, "BILL-ITEM-",
      [](const MsgSetRequest& request) { return BillAdd(request).GetNumTxnLineBaseAdds(); }, 0}},
    nullptr,
};

// The other way round from the credit memo: the transaction's identifier is short, and the line's,
// with 28 characters, is just past what a zem_string holds in itself.
const Result<VDNVendorCreditAddRs, VDNVendorCreditRet> kVendorCredit = {
    &VDNVendorCreditAddRs::CreateVendorCreditRet,
    "VC-1",
    {{&AddLine<&VDNVendorCreditRet::AddExpenseLineRet>, "VC-1-EXPENSE-LINE-0000000001", nullptr, 0}},
    nullptr,
};

// Two sources of line identifiers: the cash-back part, which occurs once, and the list of deposit
// lines numbered from 0.
const Result<VDNDepositAddRs, VDNDepositRet> kDeposit = {
    &VDNDepositAddRs::CreateDepositRet,
    "DEP-1",
    {{[](VDNDepositRet& ret, const MsgSetRequest&, int, const zem_string& lineID) {
          // The cash-back part is made inside the result rather than added from outside, so
          // AddLine does not fit and the identifier is set on the part directly.
          ret.CreateCashBackInfoRet()->SetTxnLineID(&lineID);
      },
      "DEP-1-CASH-BACK-0000000000001", nullptr, 0},
     {&AddLine<&VDNDepositRet::AddDepositLineRet>, "DEP-1-L",
      [](const MsgSetRequest& request) { return DepositAdd(request).GetNumDepositLineAdds(); }, 0}},
    nullptr,
};

// Like the payment above, only a TxnID to register.
const Result<VDNBillPaymentCheckAddRs, VDNBillPaymentCheckRet> kBillPayment = {
    &VDNBillPaymentCheckAddRs::CreateBillPaymentCheckRet, "BPC-1", {}, nullptr};

// Serves the two request classes that apply payments. The pointer cast gives null for the wrong
// class and so acts as the test; the reference cast after it throws std::bad_cast if the request
// is neither. The index must be one the request holds, as callers use the pointer unchecked.
const VDNAppliedToTxnAdd* Applied(const MsgSetRequest& request, int i) {
    if (auto* rq = dynamic_cast<const VDNReceivePaymentAddRq*>(&request))
        return rq->GetReceivePaymentAdd()->GetAppliedToTxnAdd(i);
    return dynamic_cast<const VDNBillPaymentCheckAddRq&>(request).GetBillPaymentCheckAdd()->GetAppliedToTxnAdd(i);
}

const VDNDepositLineAdd* DepositLine(const MsgSetRequest& request, int i) {
    return DepositAdd(request).GetDepositLineAdd(i);
}

// Some identifiers are longer than a zem_string holds in itself (27 bytes),
// some names longer than a std::string does (15), so that copying them in
// the registry and into the requests allocates too.
const Road kRoads[] = {
    {"sales",
     {{"<InvoiceAddRq requestID=\"1\"><InvoiceAdd defMacro=\"Inv1:TxnID\"><CustomerRef><FullName>Sample Customer A"
       "</FullName></CustomerRef><RefNumber>INV-1001</RefNumber>"
       "<InvoiceLineAdd defMacro=\"InvoiceLineForTheWidgets:TxnLineID\"><ItemRef><FullName>Widget</FullName>"
       "</ItemRef><Quantity>4</Quantity><Rate>12.50</Rate></InvoiceLineAdd>"
       "<InvoiceLineGroupAdd><ItemGroupRef><FullName>Starter Kit</FullName></ItemGroupRef><Quantity>1</Quantity>"
       "</InvoiceLineGroupAdd><InvoiceLineAdd defMacro=\"InvLine3:TxnLineID\"><ItemRef><FullName>Service Hour"
       "</FullName></ItemRef><Quantity>2.5</Quantity></InvoiceLineAdd></InvoiceAdd></InvoiceAddRq>",
       &AnswerAs<kInvoice>},
      {"<CreditMemoAddRq requestID=\"2\"><CreditMemoAdd defMacro=\"CreditMemoForReturnedGoods:TxnID\"><CustomerRef>"
       "<FullName>Sample Customer A</FullName></CustomerRef><CreditMemoLineAdd defMacro=\"CreditLine1:TxnLineID\">"
       "<ItemRef><FullName>Widget</FullName></ItemRef><Quantity>2</Quantity></CreditMemoLineAdd></CreditMemoAdd>"
       "</CreditMemoAddRq>",
       &AnswerAs<kCreditMemo>},
      {"<ReceivePaymentAddRq requestID=\"3\"><ReceivePaymentAdd defMacro=\"Pay1:TxnID\"><CustomerRef><FullName>"
       "Sample Customer A</FullName></CustomerRef><TotalAmount>150.00</TotalAmount><AppliedToTxnAdd>"
       "<TxnID useMacro=\"Inv1\">placeholder-invoice</TxnID><PaymentAmount>150.00</PaymentAmount><SetCredit>"
       "<CreditTxnID useMacro=\"CreditMemoForReturnedGoods:TxnID\">placeholder-credit</CreditTxnID>"
       "<TxnLineID useMacro=\"CreditLine1\">placeholder-credit-line</TxnLineID><AppliedAmount>25.00"
       "</AppliedAmount></SetCredit></AppliedToTxnAdd><AppliedToTxnAdd><TxnID useMacro=\"NeverDefined\">"
       "placeholder-other</TxnID><PaymentAmount>1.00</PaymentAmount></AppliedToTxnAdd></ReceivePaymentAdd>"
       "</ReceivePaymentAddRq>",
       &AnswerAs<kPayment>}},
     {{0, "Inv1", "TxnID", "INV-1F3A-1714100000"},
      {0, "InvoiceLineForTheWidgets", "TxnLineID", "INV-1F3A-1714100000-LINE-1000"},
      {0, "InvLine3", "TxnLineID", "INV-1F3A-1714100000-LINE-1002"},
      {1, "CreditMemoForReturnedGoods", "TxnID", "CM-77A1-1714200000-RETURNED-GOODS"},
      {1, "CreditLine1", "TxnLineID", "CM-77A1-L1"},
      {2, "Pay1", "TxnID", "PAY-0001"}},
     {{2, "Inv1", "placeholder-invoice",
       [](const MsgSetRequest& rq) -> const zem_string* { return Applied(rq, 0)->GetTxnID(); }},
      {2, "CreditMemoForReturnedGoods", "placeholder-credit",
       [](const MsgSetRequest& rq) -> const zem_string* { return Applied(rq, 0)->GetSetCredit(0)->GetCreditTxnID(); }},
      {2, "CreditLine1", "placeholder-credit-line",
       [](const MsgSetRequest& rq) -> const zem_string* { return Applied(rq, 0)->GetSetCredit(0)->GetTxnLineID(); }},
      {2, "NeverDefined", "placeholder-other",
       [](const MsgSetRequest& rq) -> const zem_string* { return Applied(rq, 1)->GetTxnID(); }}}},
    {"purchases",
     {{"<BillAddRq requestID=\"1\"><BillAdd defMacro=\"Bill1:TxnID\"><VendorRef><FullName>Sample Supplier A"
       "</FullName></VendorRef><ExpenseLineAdd><AccountRef><FullName>Utilities</FullName></AccountRef><Amount>"
       "12.00</Amount></ExpenseLineAdd><ExpenseLineAdd defMacro=\"BillExpenseLineForFreight:TxnLineID\">"
       "<AccountRef><FullName>Freight Costs</FullName></AccountRef><Amount>60.00</Amount></ExpenseLineAdd>"
       "<ItemLineAdd><ItemRef><FullName>Widget</FullName></ItemRef><Quantity>160</Quantity></ItemLineAdd>"
       "</BillAdd></BillAddRq>",
       &AnswerAs<kBill>},
      {"<VendorCreditAddRq requestID=\"2\"><VendorCreditAdd defMacro=\"VCredit1:TxnID\"><VendorRef><FullName>"
       "Sample Supplier A</FullName></VendorRef><ExpenseLineAdd defMacro=\"VCExp1:TxnLineID\"><AccountRef>"
       "<FullName>Returns</FullName></AccountRef><Amount>45.00</Amount></ExpenseLineAdd></VendorCreditAdd>"
       "</VendorCreditAddRq>",
       &AnswerAs<kVendorCredit>},
      {"<DepositAddRq requestID=\"3\"><DepositAdd defMacro=\"Dep1:TxnID\"><DepositToAccountRef><FullName>Checking"
       "</FullName></DepositToAccountRef><CashBackInfoAdd defMacro=\"DepositCashBackPart:TxnLineID\"><AccountRef>"
       "<FullName>Petty Cash</FullName></AccountRef><Amount>20.00</Amount></CashBackInfoAdd>"
       "<DepositLineAdd defMacro=\"DepLine1:TxnLineID\"><PaymentTxnID useMacro=\"VCredit1\">placeholder-credit"
       "</PaymentTxnID><PaymentTxnLineID useMacro=\"VCExp1:TxnLineID\">placeholder-credit-line</PaymentTxnLineID>"
       "<Amount>45.00</Amount></DepositLineAdd><DepositLineAdd><PaymentTxnID useMacro=\"NeverDefined\">"
       "placeholder-other</PaymentTxnID><Amount>110.00</Amount></DepositLineAdd></DepositAdd></DepositAddRq>",
       &AnswerAs<kDeposit>},
      {"<BillPaymentCheckAddRq requestID=\"4\"><BillPaymentCheckAdd defMacro=\"BPCheck1:TxnID\"><PayeeEntityRef>"
       "<FullName>Sample Supplier A</FullName></PayeeEntityRef><AppliedToTxnAdd><TxnID useMacro=\"Bill1\">"
       "placeholder-bill</TxnID><PaymentAmount>72.00</PaymentAmount><SetCredit><CreditTxnID useMacro="
       "\"VCredit1:TxnID\">placeholder-credit</CreditTxnID><TxnLineID useMacro=\"BillExpenseLineForFreight\">"
       "placeholder-bill-line</TxnLineID><AppliedAmount>45.00</AppliedAmount></SetCredit></AppliedToTxnAdd>"
       "</BillPaymentCheckAdd></BillPaymentCheckAddRq>",
       &AnswerAs<kBillPayment>},
      {"<DepositAddRq requestID=\"5\"><DepositAdd><DepositToAccountRef><FullName>Checking</FullName>"
       "</DepositToAccountRef><DepositLineAdd><PaymentTxnID useMacro=\"BPCheck1\">placeholder-check</PaymentTxnID>"
       "<PaymentTxnLineID useMacro=\"DepositCashBackPart\">placeholder-cash-back</PaymentTxnLineID><Amount>1.00"
       "</Amount></DepositLineAdd><DepositLineAdd><PaymentTxnID useMacro=\"Dep1\">placeholder-deposit"
       "</PaymentTxnID><PaymentTxnLineID useMacro=\"DepLine1\">placeholder-deposit-line</PaymentTxnLineID>"
       "<Amount>2.00</Amount></DepositLineAdd></DepositAdd></DepositAddRq>",
       nullptr}},
     {{0, "Bill1", "TxnID", "BILL-5E21-1717400000-0000000001"},
      {0, "BillExpenseLineForFreight", "TxnLineID", "BILL-EXP-1"},
      {1, "VCredit1", "TxnID", "VC-1"},
      {1, "VCExp1", "TxnLineID", "VC-1-EXPENSE-LINE-0000000001"},
      {2, "Dep1", "TxnID", "DEP-1"},
      {2, "DepositCashBackPart", "TxnLineID", "DEP-1-CASH-BACK-0000000000001"},
      {2, "DepLine1", "TxnLineID", "DEP-1-L0"},
      {3, "BPCheck1", "TxnID", "BPC-1"}},
     {{2, "VCredit1", "placeholder-credit",
       [](const MsgSetRequest& rq) -> const zem_string* { return DepositLine(rq, 0)->GetPaymentTxnID(); }},
      {2, "VCExp1", "placeholder-credit-line",
       [](const MsgSetRequest& rq) -> const zem_string* { return DepositLine(rq, 0)->GetPaymentTxnLineID(); }},
      {2, "NeverDefined", "placeholder-other",
       [](const MsgSetRequest& rq) -> const zem_string* { return DepositLine(rq, 1)->GetPaymentTxnID(); }},
      {3, "Bill1", "placeholder-bill",
       [](const MsgSetRequest& rq) -> const zem_string* { return Applied(rq, 0)->GetTxnID(); }},
      {3, "VCredit1", "placeholder-credit",
       [](const MsgSetRequest& rq) -> const zem_string* { return Applied(rq, 0)->GetSetCredit(0)->GetCreditTxnID(); }},
      {3, "BillExpenseLineForFreight", "placeholder-bill-line",
       [](const MsgSetRequest& rq) -> const zem_string* { return Applied(rq, 0)->GetSetCredit(0)->GetTxnLineID(); }},
      {4, "BPCheck1", "placeholder-check",
       [](const MsgSetRequest& rq) -> const zem_string* { return DepositLine(rq, 0)->GetPaymentTxnID(); }},
      {4, "DepositCashBackPart", "placeholder-cash-back",
       [](const MsgSetRequest& rq) -> const zem_string* { return DepositLine(rq, 0)->GetPaymentTxnLineID(); }},
      {4, "Dep1", "placeholder-deposit",
       [](const MsgSetRequest& rq) -> const zem_string* { return DepositLine(rq, 1)->GetPaymentTxnID(); }},
      {4, "DepLine1", "placeholder-deposit-line",
       [](const MsgSetRequest& rq) -> const zem_string* { return DepositLine(rq, 1)->GetPaymentTxnLineID(); }}}},
    {"integration",
     {{"<InvoiceAddRq requestID=\"1\"><InvoiceAdd defMacro=\"Inv1:TxnID\"><CustomerRef><FullName>A</FullName>"
       "</CustomerRef><InvoiceLineAdd defMacro=\"InvoiceLineWithTheSupportContract:TxnLineID\"><Amount>120.00"
       "</Amount></InvoiceLineAdd></InvoiceAdd></InvoiceAddRq>",
       &AnswerAs<kInvoice>},
      {"<DataExtAddRq requestID=\"2\"><DataExtAdd><OwnerID>0</OwnerID><DataExtName>Support contract</DataExtName>"
       "<TxnDataExtType>Invoice</TxnDataExtType><TxnID useMacro=\"Inv1:TxnID\">placeholder-invoice</TxnID>"
       "<TxnLineID useMacro=\"InvoiceLineWithTheSupportContract\">placeholder-line</TxnLineID><DataExtValue>Gold"
       "</DataExtValue></DataExtAdd></DataExtAddRq>",
       nullptr},
      {"<ClearedStatusModRq requestID=\"3\"><ClearedStatusMod><TxnID useMacro=\"Inv1\">placeholder-invoice</TxnID>"
       "<TxnLineID useMacro=\"InvoiceLineWithTheSupportContract:TxnLineID\">placeholder-line</TxnLineID>"
       "<ClearedStatus>Pending</ClearedStatus></ClearedStatusMod></ClearedStatusModRq>",
       nullptr}},
     {{0, "Inv1", "TxnID", "INV-1F3A-1714100000"},
      {0, "InvoiceLineWithTheSupportContract", "TxnLineID", "INV-1F3A-1714100000-LINE-1000"}},
     {{1, "Inv1", "placeholder-invoice",
       [](const MsgSetRequest& rq) -> const zem_string* {
           return dynamic_cast<const VDNDataExtAddRq&>(rq).GetDataExtAdd()->GetTxnID();
       }},
      {1, "InvoiceLineWithTheSupportContract", "placeholder-line",
       [](const MsgSetRequest& rq) -> const zem_string* {
           return dynamic_cast<const VDNDataExtAddRq&>(rq).GetDataExtAdd()->GetTxnLineID();
       }},
      {2, "Inv1", "placeholder-invoice",
       [](const MsgSetRequest& rq) -> const zem_string* {
           return dynamic_cast<const VDNClearedStatusModRq&>(rq).GetClearedStatusMod()->GetTxnID();
       }},
      {2, "InvoiceLineWithTheSupportContract", "placeholder-line",
       [](const MsgSetRequest& rq) -> const zem_string* {
           return dynamic_cast<const VDNClearedStatusModRq&>(rq).GetClearedStatusMod()->GetTxnLineID();
       }}}},
};

// The calls of the road, in the order a step makes them.
enum Stage { kParse, kExpand, kAnswer, kRegister, kStages };
// In the order of Stage, which indexes it. The names go into the property keys of the test report.
const char* const kStageNames[kStages] = {"read", "ExpandAllMacros", "answer", "AddMacroDefinitions"};

// The outcome of one call of the road. NotMade is kept apart from False, so that a call skipped
// after an earlier failure is not taken for one that answered false.
enum class Call { NotMade, True, False, Threw };

void PrintTo(Call call, std::ostream* os) {
    // In the order of the enumerators, because the value is used as the index.
    const char* const names[] = {"not made", "true", "false", "threw"};
    *os << names[static_cast<int>(call)];
}

// What one step left behind. It is kept after the run so that the checks can look at the request's
// values once nothing is armed any more.
struct StepRun {
    std::unique_ptr<MsgSetRequest> request;
    std::unique_ptr<MsgSetResponse> response;  // answers request, so goes first
    // NewRun gives it room in advance, so that storing a reason of ordinary length does not count
    // as an allocation of the read.
    std::string error;
    Call calls[kStages] = {Call::NotMade, Call::NotMade, Call::NotMade, Call::NotMade};
};

struct RoadRun {
    std::vector<StepRun> steps;
    // Stays -1 when no allocation failed in a call of the road.
    int failedIn = -1;                 // the stage whose call the failed allocation was in
    long allocationsIn[kStages] = {};  // while counting, the allocations of each stage's calls
    bool otherException = false;
};

// The road with each request's entry found and its text made, so that a run
// allocates only in the calls it makes.
struct PreparedStep {
    // Null when the registry has no such request. The test checks this before the first run, since
    // RunRoad uses it unchecked.
    const zemhost::RequestEntry* entry;
    std::string xml;
    Answer answer;
};

// Finding the entries and building the strings may allocate, so it is done once for all the runs
// and outside each counted stretch.
std::vector<PreparedStep> Prepare(const Road& road) {
    std::vector<PreparedStep> steps;
    for (const Step& step : road.steps) {
        const std::string xml = step.xml;
        // The element name lies between "<" and the first space or ">". In "<InvoiceAddRq
        // requestID=..." the space is at index 13, so substr(1, 12) gives "InvoiceAddRq".
        steps.push_back({zemhost::FindRequest(xml.substr(1, xml.find_first_of(" >") - 1)), xml, step.answer});
    }
    return steps;
}

// Makes the storage of a run before it is armed. RunRoad indexes run.steps by step, so a run has
// to be made from the same steps it is later used with.
RoadRun NewRun(const std::vector<PreparedStep>& steps) {
    RoadRun run;
    run.steps.resize(steps.size());
    for (StepRun& step : run.steps) step.error.reserve(256);
    return run;
}

// Makes one call of the road, turns its end into a Call and books its allocations and the failure
// to the given stage. No exception passes it, so RunRoad can go on with the next step whatever
// happened in this one.
template <class F>
Call Make(RoadRun& run, Stage stage, F&& call) {
    // Both counters run on over the whole armed stretch. Their values before the call are kept so
    // that only this call's share is booked: 40 counted before and 47 after add 7 to the stage.
    const bool failedBefore = FailingAllocation::Failed();
    const long countedBefore = FailingAllocation::Counted();
    Call answer;
    try {
        answer = call() ? Call::True : Call::False;
    } catch (const std::bad_alloc&) {
        answer = Call::Threw;
    } catch (...) {
        // Noted separately, because both kinds of exception give Threw, and the checks accept only
        // std::bad_alloc.
        run.otherException = true;
        answer = Call::Threw;
    }
    // Added up, since a stage is reached once for each step that gets that far.
    run.allocationsIn[stage] += FailingAllocation::Counted() - countedBefore;
    // Failed() stays true after the failure. Without the look at its earlier value, each later
    // call would claim the failure for its own stage.
    if (!failedBefore && FailingAllocation::Failed()) run.failedIn = stage;
    return answer;
}

// Each step as a host takes it: a request that could not be read, expanded
// or answered is answered with an error, and the host goes on to the next.
void RunRoad(const std::vector<PreparedStep>& steps, RoadRun& run) {
    // An error in one step does not end the run. Later steps may then use a name that was not
    // registered, which is one of the cases ExpectConsistent judges.
    for (size_t i = 0; i < steps.size(); ++i) {
        const PreparedStep& step = steps[i];
        StepRun& out = run.steps[i];
        // The request is handed to the run before it is fed, so it outlives the call and can be
        // examined afterwards. If newRequest throws, out.request stays null.
        out.calls[kParse] = Make(run, kParse, [&] {
            zemhost::NewRequest made = step.entry->newRequest();
            out.request = std::move(made.request);
            return zemhost::FeedElement(step.xml, *made.parseable, &out.error);
        });
        // A request that was refused or interrupted goes no further. It may be null or half
        // filled, so the checks leave its values alone too.
        if (out.calls[kParse] != Call::True) continue;
        out.calls[kExpand] = Make(run, kExpand, [&] { return out.request->ExpandAllMacros(); });
        // Without an answer function there is no response, and the calls for answer and
        // registration stay NotMade even in a clean run.
        if (out.calls[kExpand] != Call::True || !step.answer) continue;
        // Has no false outcome: the answer either comes to its end or throws.
        out.calls[kAnswer] = Make(run, kAnswer, [&] {
            out.response = step.entry->createResponse(*out.request);
            step.answer(*out.request, *out.response);
            return true;
        });
        // A response that was only partly filled is not registered, so none of its identifiers are
        // offered to the registry.
        if (out.calls[kAnswer] != Call::True) continue;
        out.calls[kRegister] = Make(run, kRegister, [&] { return out.response->AddMacroDefinitions(); });
    }
}

// What the registry holds for name: "field=identifier", "" for nothing.
std::string Held(const char* name) {
    const zem_string text(name);
    MacroEntry* entry = nullptr;
    // Both a name never defined and one whose registration failed come back as the empty string,
    // so the callers have to tell them apart by the road's definitions.
    if (!MacroManager::GetMacroManager()->ExpandMacro(&text, &entry)) return "";
    return std::string(entry->GetField().c_str()) + "=" + entry->GetIdentifier().c_str();
}

// Written in the form Held uses, for example "TxnID=INV-1F3A-1714100000", so that field and
// identifier are compared in one go.
std::string Registered(const Definition& d) { return std::string(d.field) + "=" + d.identifier; }

// Null means that the road uses the name without defining it, as with NeverDefined. The pointer
// goes into the road itself and is valid as long as the road is.
const Definition* DefinitionOf(const Road& road, const char* name) {
    for (const Definition& d : road.definitions)
        if (std::string(d.name) == name) return &d;
    return nullptr;
}

// Needs a step whose read answered true: the request is dereferenced, and the accessor follows its
// parts unchecked.
std::string ValueOf(const Use& use, const StepRun& step) {
    const zem_string* value = use.value(*step.request);
    return value ? value->c_str() : "<null>";
}

// Every call answered true, every name registered as its answer gave it,
// every use of one expanded to it.
void ExpectWhole(const Road& road, const RoadRun& run) {
    EXPECT_FALSE(run.otherException);
    for (size_t i = 0; i < road.steps.size(); ++i) {
        const StepRun& step = run.steps[i];
        EXPECT_EQ(Call::True, step.calls[kParse]) << "step " << i << ": " << step.error;
        EXPECT_EQ(Call::True, step.calls[kExpand]) << "step " << i;
        // A step without an answer function must not have made the two later calls at all, so
        // NotMade is expected for it rather than True.
        const Call answered = road.steps[i].answer ? Call::True : Call::NotMade;
        EXPECT_EQ(answered, step.calls[kAnswer]) << "step " << i;
        EXPECT_EQ(answered, step.calls[kRegister]) << "step " << i;
    }
    for (const Definition& d : road.definitions) EXPECT_EQ(Registered(d), Held(d.name)) << d.name;
    for (const Use& use : road.uses) {
        const StepRun& step = run.steps[use.step];
        // The failed read was already reported by the loop above. Its request may be null or
        // incomplete, so the value cannot be asked for.
        if (step.calls[kParse] != Call::True) continue;
        const Definition* d = DefinitionOf(road, use.name);
        // For a name with no definition the placeholder must still be there: expansion answers
        // true and leaves the value alone.
        EXPECT_EQ(d ? d->identifier : use.sent, ValueOf(use, step)) << use.name;
    }
}

// Nothing reported registered or expanded that was not: a name the registry
// holds holds its whole identifier, and all of a step's names are held when
// its AddMacroDefinitions answered true; a value is what was sent or the
// whole identifier, and the identifier when its name was held as its
// ExpandAllMacros answered true.
void ExpectConsistent(const Road& road, const RoadRun& run) {
    EXPECT_FALSE(run.otherException);
    for (const Definition& d : road.definitions) {
        const std::string held = Held(d.name);
        // The strict case. A true answer from AddMacroDefinitions vouches for all the step's
        // names, so one that is not held counts as an error here.
        if (run.steps[d.step].calls[kRegister] == Call::True) {
            EXPECT_EQ(Registered(d), held) << d.name << ": answered registered";
        } else if (!held.empty()) {
            EXPECT_EQ(Registered(d), held) << d.name;
        }
    }
    for (const Use& use : road.uses) {
        const StepRun& step = run.steps[use.step];
        // Values are judged only in requests that were read whole; others may have no such part to
        // look at.
        if (step.calls[kParse] != Call::True) continue;
        const std::string value = ValueOf(use, step);
        const Definition* d = DefinitionOf(road, use.name);
        if (!d) {
            // Neither a failure nor another name's registration may bring an undefined name into
            // the registry, and its placeholder has to stay as it was sent.
            EXPECT_EQ("", Held(use.name)) << use.name;
            EXPECT_EQ(use.sent, value) << use.name;
        } else if (step.calls[kExpand] == Call::True && !Held(use.name).empty()) {
            EXPECT_EQ(d->identifier, value) << use.name << ": held, and expanded";
        } else if (value != use.sent) {
            EXPECT_EQ(d->identifier, value) << use.name;
        }
    }
}

class MacroRoadAllocation : public ::testing::TestWithParam<Road> {};

// Each allocation in turn fails while requests that define macros are read
// and answered and their definitions registered, and while later requests
// that use them are read and expanded.
TEST_P(MacroRoadAllocation, FailureAnywhereRegistersAndExpandsOnlyWholeIdentifiers) {
    if (!FailingAllocation::Possible()) GTEST_SKIP() << "operator new is not the program's here";
    zemtest::LogCapture log;
    const Road& road = GetParam();
    // Checks the table itself. ExpectWhole expects each defined name to be expanded in a clean
    // run, which can only happen when the step that registers it comes first. Names without a
    // definition pass.
    for (const Use& use : road.uses) {
        const Definition* d = DefinitionOf(road, use.name);
        ASSERT_TRUE(!d || d->step < use.step) << use.name << " is used before it is defined";
    }
    const std::vector<PreparedStep> steps = Prepare(road);
    // RunRoad calls through the entry unchecked, so a misspelt request name in the table has to
    // stop the test here.
    for (const PreparedStep& step : steps) ASSERT_NE(nullptr, step.entry) << step.xml;
    MacroManager* registry = MacroManager::GetMacroManager();

    // Once to fill what is made on first use, once to count.
    {
        // The registry outlives the single test, and roads share names: both "sales" and
        // "integration" define Inv1. A name left over could hide a registration that did not
        // happen.
        registry->Clear();
        RoadRun warm = NewRun(steps);
        RunRoad(steps, warm);
        ExpectWhole(road, warm);
        // A clean run is expected to log nothing. The first message is read only when the check
        // fails, that is, when there is an entry to read.
        EXPECT_TRUE(log.entries.empty()) << log.entries.front().message;
    }
    // Without a clean reference run the sweep would only repeat the same failures many times over.
    if (HasFailure()) return;
    long count;
    {
        registry->Clear();
        // Made before counting starts, as each run of the sweep is made before arming, so the
        // run's own storage is in neither.
        RoadRun counted = NewRun(steps);
        {
            // The block ends before the checks, whose strings would otherwise be added to the
            // count.
            CountingAllocation counting;
            RunRoad(steps, counted);
            count = FailingAllocation::Counted();
        }
        ExpectWhole(road, counted);
        // The sweep is there to reach these.
        EXPECT_GT(counted.allocationsIn[kRegister], 0);
        EXPECT_GT(counted.allocationsIn[kExpand], 0);
        for (int stage = 0; stage < kStages; ++stage)
            RecordProperty(std::string("allocations in ") + kStageNames[stage],
                           static_cast<int>(counted.allocationsIn[stage]));
    }
    ASSERT_GT(count, 0);
    RecordProperty("allocations", static_cast<int>(count));

    // How many turns of the sweep failed in each stage; checked at the end to show that the stages
    // of interest were reached.
    long failures[kStages] = {};
    for (long n = 0; n <= count; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count));
        // Each turn starts with an empty registry and log, like the counted run. Otherwise
        // allocation n could be a different one from turn to turn.
        registry->Clear();
        log.entries.clear();
        bool failed;
        {
            // The run has a block of its own, so its requests and responses are gone before the
            // registry is cleared and the next message set starts.
            RoadRun run = NewRun(steps);
            {
                FailingAllocation failing(n);
                // No try block is needed around this: Make catches whatever the calls throw and
                // records it in the run.
                RunRoad(steps, run);
                failed = FailingAllocation::Failed();
            }
            if (n == count) {
                EXPECT_FALSE(failed) << "the count is the same every time";
                // The turn without a failure has to meet the strict expectations, not just the
                // consistent ones.
                ExpectWhole(road, run);
                break;
            }
            ASSERT_TRUE(failed) << "the count is the same every time";
            // The failed allocation must lie within one of the road's calls. This also keeps -1
            // from being used as an index on the next line.
            ASSERT_GE(run.failedIn, 0);
            ++failures[run.failedIn];
            ExpectConsistent(road, run);
        }
        // The next message set goes as usual.
        registry->Clear();
        // Run unarmed right after the failure, with new requests but the same registry object, so
        // damage left in the registry would show as a name not held or a value not expanded.
        RoadRun again = NewRun(steps);
        RunRoad(steps, again);
        ExpectWhole(road, again);
        if (HasFailure()) break;
    }
    // After an early break the tallies cover only part of the sweep, so the checks on them below
    // would be misleading.
    if (HasFailure()) return;
    for (int stage = 0; stage < kStages; ++stage)
        RecordProperty(std::string("failures in ") + kStageNames[stage], static_cast<int>(failures[stage]));
    // The count taken earlier shows that these stages allocate; this shows that the sweep really
    // made an allocation fail inside them.
    EXPECT_GT(failures[kRegister], 0);
    EXPECT_GT(failures[kExpand], 0);
}

std::string RoadName(const ::testing::TestParamInfo<Road>& info) { return info.param.subsystem; }

// One test for each road, named by its subsystem alone: "sales", "purchases" and "integration".
INSTANTIATE_TEST_SUITE_P(Subsystems, MacroRoadAllocation, ::testing::ValuesIn(kRoads), RoadName);

}  // namespace
