// Company and reports: the report result's mixed row list and the attributes
// its parts write, what each report query and the other company requests
// accept and check, the sign-on request that keeps nothing, and a report
// result written as XML against the checked-in sample.

#include "capture.h"
#include "macro_map.h"
#include "request_outcome.h"
#include "registry.h"
#include "sax_driver.h"
#include "xml_writer.h"

#include <zemmorlax/company.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using zemtest::Built;
using zemtest::Failed;
using zemtest::LogCapture;
using zemtest::Outcome;
using zemtest::Parse;
using zemtest::RecordingWriter;
using zemtest::Repeat;
using zemtest::Report;
using zemtest::Refused;
using zemtest::Reported;
using zemtest::Skipped;

namespace {

// A null pointer becomes the text "<null>", so a value that was not set and one set to an empty
// text compare as different: "<null>" against "". The result is a string of its own and stays
// usable after the object it came from is gone.
std::string Text(const zem_string* value) { return value ? value->c_str() : "<null>"; }

std::string Wrap(const std::string& name, const std::string& body) {
    return "<" + name + ">" + body + "</" + name + ">";
}

// The writer calls split back into single calls.
std::vector<std::string> Calls(const std::string& joined) {
    // Cuts at each bar, so "begin A|end A" gives two entries and an empty text gives none. A bar
    // at the very end adds no empty entry, because start then equals the size and the loop stops.
    // A bar inside an attribute value would be taken for a separator too, so texts that pass
    // through here must not hold one.
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < joined.size()) {
        std::size_t bar = joined.find('|', start);
        // Without a further bar the count is npos, which takes the rest of the text as the last
        // call. The break below then ends the loop before npos could be used to compute a new
        // start.
        out.push_back(joined.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

// =============================================================================
// The report rows: one list of four kinds in the order given
// =============================================================================

const char* const kRowKinds[] = {"DataRow", "TextRow", "SubtotalRow", "TotalRow"};

// Compares whole names by content, so "RowData" and "ReportData" are not row kinds although they
// are begun in the same output. WrittenRows depends on this to pick out the rows.
bool IsRowKind(const std::string& name) {
    for (const char* kind : kRowKinds)
        if (name == kind) return true;
    return false;
}

zem_string RowNumber(int n) { return zem_string(std::to_string(n).c_str()); }

// Fits the row kinds whose text sits in a RowData child: data, subtotal and total. A text row
// holds its value itself and has to be filled by hand. The setters are given the addresses of
// locals that end with this function, so the returned row can be read later only if it holds its
// own texts.
template <class Row>
Row CellRow(int number, const char* header) {
    Row row;
    zem_string rowNumber = RowNumber(number), value(header);
    row.SetRowNumber(&rowNumber);
    row.CreateRowData()->SetValue(&value);
    return row;
}

// data, text, data, subtotal, total; made by Add and by Create alike.
void FillRows(VDNReportData& data) {
    // Rows 1, 4 and 5 are finished objects passed to an Add method, rows 2 and 3 are created
    // inside the list and then filled through the returned pointer. Both ways must append to the
    // same list, or the numbers would come out of order.
    data.AddDataRow(CellRow<VDNDataRow>(1, "Sales"));
    zem_string two = RowNumber(2), heading("Costs");
    VDNTextRow* text = data.CreateTextRow();
    text->SetRowNumber(&two);
    text->SetValue(&heading);
    zem_string three = RowNumber(3);
    // Row 3 gets its number and no RowData, which matches the empty DataRow element in kRowsXml.
    // It stands after a text row so that a container grouping its rows by kind would show up as 1,
    // 3, 2 in place of 1, 2, 3.
    data.CreateDataRow()->SetRowNumber(&three);
    data.AddSubtotalRow(CellRow<VDNSubtotalRow>(4, "Total costs"));
    data.AddTotalRow(CellRow<VDNTotalRow>(5, "Net"));
}

// The same five rows that FillRows makes, as a document. The tests hold filled and parsed data
// against one expected order, so a row changed here must be changed there as well.
const char* const kRowsXml =
    "<ReportData>"
    "<DataRow rowNumber=\"1\"><RowData value=\"Sales\"/></DataRow>"
    "<TextRow rowNumber=\"2\" value=\"Costs\"/>"
    "<DataRow rowNumber=\"3\"/>"
    "<SubtotalRow rowNumber=\"4\"><RowData value=\"Total costs\"/></SubtotalRow>"
    "<TotalRow rowNumber=\"5\"><RowData value=\"Net\"/></TotalRow>"
    "</ReportData>";

// The row number is read through the concrete types, so the kind has to be found by casting. A row
// that is none of the four yields a marker text that fails the comparison with a readable message,
// where a dereferenced null cast would end the run.
std::string RowNumberOf(const VDNReportRow& row) {
    if (auto* r = dynamic_cast<const VDNDataRow*>(&row)) return Text(r->GetRowNumber());
    if (auto* r = dynamic_cast<const VDNTextRow*>(&row)) return Text(r->GetRowNumber());
    if (auto* r = dynamic_cast<const VDNSubtotalRow*>(&row)) return Text(r->GetRowNumber());
    if (auto* r = dynamic_cast<const VDNTotalRow*>(&row)) return Text(r->GetRowNumber());
    return "<not a row kind>";
}

// Each row as "<kind>:<rowNumber>", through GetReportRow.
std::vector<std::string> Rows(const VDNReportData& data) {
    std::vector<std::string> out;
    for (int i = 0; i < data.GetNumReportRows(); ++i) {
        const VDNReportRow* row = data.GetReportRow(i);
        // The ID is compared as the kind's name, for example "DataRow" in "DataRow:1". A null ID
        // is turned into text first, since building a std::string from a null pointer is
        // undefined.
        const char* id = row->GetID();
        out.push_back(std::string(id ? id : "<null>") + ":" + RowNumberOf(*row));
    }
    return out;
}

// Each written row as "<kind>:<rowNumber>", from the calls of a Build.
std::vector<std::string> WrittenRows(const std::string& joined) {
    // Works on the recorded calls, not on the object, so it shows what Build really emitted and in
    // what sequence. Rows compares the object's own list; the two share one result format so that
    // the same expected vector serves both.
    std::vector<std::string> calls = Calls(joined), out;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Searching backwards from position 0 can match just at the start, which makes this a
        // prefix test. The six characters of "begin " are then cut off: "begin TextRow" leaves
        // "TextRow", which passes, while "begin RowData" leaves "RowData" and is passed over.
        if (calls[i].rfind("begin ", 0) != 0 || !IsRowKind(calls[i].substr(6))) continue;
        std::string number = "<none>";
        const std::string attr = "attr rowNumber=";
        if (i + 1 < calls.size() && calls[i + 1].rfind(attr, 0) == 0) number = calls[i + 1].substr(attr.size());
        out.push_back(calls[i].substr(6) + ":" + number);
    }
    return out;
}

// Holds one expected order against the different ways rows can get into and out of a list. The
// kinds alternate, with a text row between two data rows, so that sorting or grouping by kind on
// any of these ways would be seen.
TEST(CompanyReportRows, KeepTheirOrderThroughGetCopyAssignmentAndBuild) {
    const std::vector<std::string> order = {"DataRow:1", "TextRow:2", "DataRow:3", "SubtotalRow:4", "TotalRow:5"};
    // Makes new data on each call, so a case that changes or copies its rows cannot influence the
    // next one. The parsed variant below does the same from the document.
    auto filled = [] {
        VDNReportData data;
        FillRows(data);
        return data;
    };
    auto parsed = [] {
        VDNReportData data;
        Parse(kRowsXml, data);
        return data;
    };
    struct Row {
        const char* name;
        std::function<std::vector<std::string>()> seen;
    };
    // The functions capture the two makers by reference and run in the loop further down, while
    // both are still in scope. Each gives its rows in the "kind:number" form, whether read from
    // the object or from the written calls.
    const std::vector<Row> rows = {
        {"filled by the host", [&] { return Rows(filled()); }},
        {"parsed", [&] { return Rows(parsed()); }},
        {"copied", [&] {
             VDNReportData data = filled();
             VDNReportData copied(data);
             return Rows(copied);
         }},
        {"assigned over other rows", [&] {
             VDNReportData data = filled();
             VDNReportData assigned;
             // The target gets two rows beforehand, of other kinds and without numbers. Assignment
             // has to replace them: if it appended, seven entries would come back, starting with
             // "TotalRow:<null>".
             assigned.CreateTotalRow();
             assigned.CreateTextRow();
             assigned = data;
             return Rows(assigned);
         }},
        {"the result copied and assigned", [&] {
             VDNReportData data = filled();
             VDNReportRet ret;
             ret.SetReportData(&data);
             // Goes through two steps, copy construction and then assignment, so the row list
             // inside the nested report data must be carried along by both. Reading it from the
             // last object shows that the result takes its child's rows with it.
             VDNReportRet copied(ret);
             VDNReportRet assigned;
             assigned = copied;
             return Rows(*assigned.GetReportData());
         }},
        {"built", [&] {
             VDNReportData data = filled();
             return WrittenRows(Built(data, "ReportData"));
         }},
        {"parsed, then built from a copy", [&] {
             VDNReportData data = parsed();
             VDNReportData copied(data);
             // Compares the complete output of original and copy, including the RowData values and
             // the text row's value, which the reduced "kind:number" list would not show.
             EXPECT_EQ(Built(copied, "ReportData"), Built(data, "ReportData"));
             return WrittenRows(Built(copied, "ReportData"));
         }},
        {"the result built", [&] {
             VDNReportRet ret;
             *ret.CreateReportData() = filled();
             return WrittenRows(Built(ret, "ReportRet"));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.seen(), order);
    }
}

TEST(CompanyReportRows, IndexAndWhatEachKindWrites) {
    VDNReportData data;
    Parse(kRowsXml, data);
    // Stops the test when the count differs, because the loop below reads the indexes 0 to 4 and
    // would otherwise end in exceptions that hide the real cause.
    ASSERT_EQ(data.GetNumReportRows(), 5);
    // Valid indexes run from 0 to the count less one, so with five rows both -1 and 5 must throw.
    // The index 5 is the one an off-by-one check would let through.
    EXPECT_THROW(data.GetReportRow(-1), std::out_of_range);
    EXPECT_THROW(data.GetReportRow(5), std::out_of_range);
    // A false answer means the row has nothing to add to a macro map. The four null arguments show
    // in addition that no row kind needs the map or its other arguments to find this out.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(data.GetReportRow(i)->AddToMacroMap(nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(data.IsValid());
    // The full call sequence fixes what the order tests leave open: attributes come directly after
    // the begin, the row's RowData follows them, and a text row writes its value as an attribute
    // of its own. Row 3 has no RowData, so no empty element may be written for it.
    EXPECT_EQ(Built(data, "ReportData"),
              "begin ReportData|"
              "begin DataRow|attr rowNumber=1|begin RowData|attr value=Sales|end RowData|end DataRow|"
              "begin TextRow|attr rowNumber=2|attr value=Costs|end TextRow|"
              "begin DataRow|attr rowNumber=3|end DataRow|"
              "begin SubtotalRow|attr rowNumber=4|begin RowData|attr value=Total costs|end RowData|end SubtotalRow|"
              "begin TotalRow|attr rowNumber=5|begin RowData|attr value=Net|end RowData|end TotalRow|"
              "end ReportData");
    // Cleaning drops the rows but not the element: an empty ReportData still writes its begin and
    // end. Leaving an absent element out is thus a matter for whoever owns the child, not for the
    // child's Build.
    data.Clean();
    EXPECT_EQ(data.GetNumReportRows(), 0);
    EXPECT_EQ(Built(data, "ReportData"), "begin ReportData|end ReportData");
}

// =============================================================================
// Attributes: written by AddAttributes right after the aggregate begins
// =============================================================================

const int kColID = 1096, kDataType = 1098, kTitleRow = 1115, kValue = 1117, kRowNumber = 1109, kRowType = 1110;

// Keeps the results of the separate ways apart, so a failure tells whether the attributes
// themselves, their place in Build, the copying or the getters differ.
struct AttrOutcome {
    std::string added;    // AddAttributes alone
    std::string built;    // Build under "E"
    std::string copied;   // Build of a copy
    std::string getters;  // the attribute getters, in member order
};

// Feeds the attributes in the order given, as a parser would, and then reads the object back in
// four ways. The object is filled through HandleAttribute and not through its setters, so the
// mapping from tag number to member is tested along with the writing.
template <class T>
AttrOutcome RunAttributes(const std::vector<std::pair<int, const char*>>& attributes,
                          const std::function<std::string(const T&)>& getters) {
    T object;
    for (const auto& a : attributes) {
        zem_string value(a.second);
        // The text lives for one round of the loop, while the object is written after the loop has
        // ended. The later checks therefore also need the object to hold the text itself and not
        // the pointer.
        object.HandleAttribute(a.first, &value);
    }
    AttrOutcome out;
    // The writer is used without a begin call, so the joined text holds just the attribute calls,
    // and is empty for an object with no attribute set.
    RecordingWriter writer;
    object.AddAttributes(writer);
    out.added = writer.Joined();
    out.built = Built(object, "E");
    // The copy is taken after the object has been written twice. If writing used up or changed an
    // attribute, the copy's output would differ from the first one.
    T copy(object);
    out.copied = Built(copy, "E");
    out.getters = getters(object);
    return out;
}

// Hides the type of the part behind one function signature, so that parts of different classes can
// stand in one table. The getters are captured by value because the returned function is called
// after this one has returned.
template <class T>
std::function<AttrOutcome(const std::vector<std::pair<int, const char*>>&)> Attributes(
    std::function<std::string(const T&)> getters) {
    return [getters](const std::vector<std::pair<int, const char*>>& attributes) {
        return RunAttributes<T>(attributes, getters);
    };
}

// The three row kinds with cells share one attribute, the row number, so a single getter text is
// enough. The text row has a value attribute besides and gets its own entry below.
template <class Row>
std::function<AttrOutcome(const std::vector<std::pair<int, const char*>>&)> CellRowAttributes() {
    return Attributes<Row>([](const Row& r) { return Text(r.GetRowNumber()); });
}

TEST(CompanyReportAttributes, WrittenInMemberOrderRightAfterBegin) {
    using Run = std::function<AttrOutcome(const std::vector<std::pair<int, const char*>>&)>;
    const Run colDesc = Attributes<VDNColDesc>(
        [](const VDNColDesc& c) { return Text(c.GetColID()) + "," + Text(c.GetDataType()); });
    const Run colTitle = Attributes<VDNColTitle>(
        [](const VDNColTitle& c) { return Text(c.GetTitleRow()) + "," + Text(c.GetValue()); });
    const Run textRow =
        Attributes<VDNTextRow>([](const VDNTextRow& r) { return Text(r.GetRowNumber()) + "," + Text(r.GetValue()); });
    const Run rowData =
        Attributes<VDNRowData>([](const VDNRowData& r) { return Text(r.GetRowType()) + "," + Text(r.GetValue()); });
    const Run colData = Attributes<VDNColData>([](const VDNColData& c) {
        return Text(c.GetColID()) + "," + Text(c.GetValue()) + "," + Text(c.GetDataType());
    });
    struct Row {
        const char* name;
        Run run;
        std::vector<std::pair<int, const char*>> given;  // in the order parsed
        std::string added;
        std::string getters;
    };
    // The order given and the order written differ on purpose in several entries: ColData receives
    // dataType, value, colID and must write colID, value, dataType. No value is checked here, so
    // "x" passes as a row number. Markup characters appear as they are, since the recording writer
    // notes the text before any escaping.
    const std::vector<Row> rows = {
        {"ColDesc", colDesc, {{kColID, "2"}, {kDataType, "AMTTYPE"}}, "attr colID=2|attr dataType=AMTTYPE",
         "2,AMTTYPE"},
        {"ColDesc, given in reverse", colDesc, {{kDataType, "AMTTYPE"}, {kColID, "2"}},
         "attr colID=2|attr dataType=AMTTYPE", "2,AMTTYPE"},
        {"ColDesc, an empty text is written", colDesc, {{kColID, "1"}, {kDataType, ""}}, "attr colID=1|attr dataType=",
         "1,"},
        {"ColDesc, one absent", colDesc, {{kDataType, "LABEL"}}, "attr dataType=LABEL", "<null>,LABEL"},
        {"ColDesc, none", colDesc, {}, "", "<null>,<null>"},
        {"ColDesc, the last given counts", colDesc, {{kColID, "1"}, {kColID, "9"}}, "attr colID=9", "9,<null>"},
        {"ColTitle", colTitle, {{kValue, "Jan 2024"}, {kTitleRow, "1"}}, "attr titleRow=1|attr value=Jan 2024",
         "1,Jan 2024"},
        {"DataRow", CellRowAttributes<VDNDataRow>(), {{kRowNumber, "7"}}, "attr rowNumber=7", "7"},
        {"SubtotalRow", CellRowAttributes<VDNSubtotalRow>(), {{kRowNumber, "-1"}}, "attr rowNumber=-1", "-1"},
        {"TotalRow", CellRowAttributes<VDNTotalRow>(), {{kRowNumber, "x"}}, "attr rowNumber=x", "x"},
        {"TextRow", textRow, {{kValue, "<Costs & more>"}, {kRowNumber, "2"}},
         "attr rowNumber=2|attr value=<Costs & more>", "2,<Costs & more>"},
        {"RowData", rowData, {{kValue, "Sales"}, {kRowType, "account"}}, "attr rowType=account|attr value=Sales",
         "account,Sales"},
        {"ColData", colData, {{kDataType, "AMTTYPE"}, {kValue, "1.00"}, {kColID, "3"}},
         "attr colID=3|attr value=1.00|attr dataType=AMTTYPE", "3,1.00,AMTTYPE"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AttrOutcome out = row.run(row.given);
        EXPECT_EQ(out.added, row.added);
        EXPECT_EQ(out.getters, row.getters);
        // Puts together the expected opening of the Build output: for the first entry "begin
        // E|attr colID=2|attr dataType=AMTTYPE", and plain "begin E" when nothing is set.
        const std::string begin = row.added.empty() ? "begin E" : "begin E|" + row.added;
        // The bar added at the end makes the last value match in full, since "attr colID=2" alone
        // would also be a prefix of "attr colID=20". What follows the attributes, such as the
        // children and the end call, is left open.
        EXPECT_EQ(out.built.rfind(begin + "|", 0), 0u) << out.built;
        EXPECT_EQ(out.copied, out.built);
    }
}

// An attribute the element does not have is refused, as a value element is.
TEST(CompanyReportAttributes, ForeignAttributesAndElementsAreRefused) {
    struct Row {
        const char* name;
        std::function<void()> act;
    };
    // Declared ahead of the table because the functions capture it by reference and run later. Its
    // content does not matter: the refusal depends on the tag number and the kind of part.
    zem_string v("1");
    // The tag numbers are valid ones that belong elsewhere: rowType is taken by RowData, and value
    // by ColData but not by ColDesc or DataRow. This shows that each part decides for itself and
    // that no common base accepts a known attribute on behalf of them all.
    const std::vector<Row> rows = {
        {"rowType on ColData", [&] { VDNColData o; o.HandleAttribute(kRowType, &v); }},
        {"value on ColDesc", [&] { VDNColDesc o; o.HandleAttribute(kValue, &v); }},
        {"value on DataRow", [&] { VDNDataRow o; o.HandleAttribute(kValue, &v); }},
        {"colID on TextRow", [&] { VDNTextRow o; o.HandleAttribute(kColID, &v); }},
        {"requestID on ColTitle", [&] { VDNColTitle o; o.HandleAttribute(TAG_requestID, &v); }},
        {"an element in RowData", [&] { VDNRowData o; o.HandleElement(TAG_FullName, &v); }},
        {"an element in TextRow", [&] { VDNTextRow o; o.HandleElement(TAG_FullName, &v); }},
        {"an element in DataRow", [&] { VDNDataRow o; o.HandleElement(TAG_FullName, &v); }},
        {"an attribute on the result", [&] { VDNReportRet o; o.HandleAttribute(kColID, &v); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(row.act(), SAXParseHandlerException);
    }
}

// Only the basis, the three counts and a column's type are checked.
TEST(CompanyReportResult, ChecksBasisCountsAndColumnTypesOnly) {
    // A code of 0 stands for a result that must pass, with both parameters empty. Otherwise param1
    // is the refused text as it was sent and param2 the name of the element that held it.
    struct Row {
        const char* name;
        std::string body;
        int code;
        const char* param1;
        const char* param2;
    };
    // Fills the rows and cells with texts that fit no number or known type. The result must still
    // be valid, so a check added to any cell or row would show up here.
    const std::string anyCells =
        "<ReportData><DataRow rowNumber=\"many\"><RowData rowType=\"?\" value=\"\"/>"
        "<ColData colID=\"x\" value=\"y\" dataType=\"no such type\"/></DataRow>"
        "<TextRow rowNumber=\"-\" value=\"\"/><TotalRow/></ReportData>";
    // Entries with two faults show the order of the checks, which is not the order in the
    // document. With "x" in NumRows first and "cash" in ReportBasis second, "cash" is reported, so
    // the basis is checked before the counts. In the last entry the title row count is reported
    // although the column stands before it.
    const std::vector<Row> rows = {
        {"counts take any integer",
         "<NumRows>-12</NumRows><NumColumns>0</NumColumns><NumColTitleRows>99999</NumColTitleRows>", 0, "", ""},
        {"every basis", "<ReportBasis>None</ReportBasis>", 0, "", ""},
        {"cells, rows and headers are not checked", "<ReportTitle>" + std::string(Repeat('t', 5000).c_str()) +
         "</ReportTitle>" + anyCells, 0, "", ""},
        {"two bases at once", "<ReportBasis>Accrual|Cash</ReportBasis>", 3110, "Accrual|Cash",
         "ReportBasis"},
        {"a count", "<NumColumns>3.5</NumColumns>", 3085, "3.5", "NumColumns"},
        // A count without bounds is not converted, so only its format limits it.
        {"ten digits", "<NumRows>9999999999</NumRows>", 0, "", ""},
        {"eleven digits", "<NumRows>10000000000</NumRows>", 3085, "10000000000", "NumRows"},
        {"the basis before the counts", "<NumRows>x</NumRows><ReportBasis>cash</ReportBasis>", 3110, "cash",
         "ReportBasis"},
        {"a column type",
         "<ColDesc colID=\"1\"><ColType>Label</ColType></ColDesc><ColDesc><ColType>Currency</ColType></ColDesc>",
         3110, "Currency", "ColType"},
        {"the result's own checks before its columns",
         "<ColDesc><ColType>TaxCode</ColType></ColDesc><NumColTitleRows>two</NumColTitleRows>", 3085, "two",
         "NumColTitleRows"},
    };
    LogCapture log;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VDNReportRet ret;
        Parse(Wrap("ReportRet", row.body), ret);
        // IsValid and Report have to agree: a valid result is not answered and leaves the code at
        // 0, a failing one is answered with the code and the two parameters. A check added to just
        // one of the two would break this pairing.
        EXPECT_EQ(ret.IsValid(), row.code == 0);
        Reported r = Report(ret);
        EXPECT_EQ(r.answered, row.code != 0);
        EXPECT_EQ(r.code, row.code);
        EXPECT_EQ(r.param1, row.param1);
        EXPECT_EQ(r.param2, row.param2);
    }
}

// =============================================================================
// Report queries: what each one takes
// =============================================================================

// What can stand in a report query: the element, a body it takes and one
// its checks refuse, with the code and element that are reported.
struct Probe {
    // The inner text without the element's own tags; Xml wraps it when a request is put together.
    // For an aggregate the good and bad bodies are markup, for a value they are plain text.
    std::string element;
    std::string good;
    std::string bad;
    // Decides what happens in a query that does not take the element: a value refuses the parse,
    // an aggregate is skipped.
    bool aggregate;
    int badCode;  // 0: the bad body passes, since nothing in it is checked
    // For a value this is the element itself. For an aggregate it is the element inside that
    // fails, so a bad ReportItemFilter is reported as "ItemTypeFilter".
    std::string badParam2;
};

// Derives the bad text from the code: 3085 belongs to integers and gets "1.5", the flags and
// enumerations get "Bogus", which is neither a flag nor a listed value. FiscalYear with 3085 is
// thus sent as 1.5 and must be reported with that text.
Probe Value(const char* element, const char* good, int badCode) {
    return Probe{element, good, badCode == 3085 ? "1.5" : "Bogus", false, badCode, element};
}

// The failing text within the bad body has to be "Bogus" whenever the code is not 0, because
// EachElementTakenIsChecked expects that word as the first parameter for an aggregate. With code 0
// the body may hold anything that parses.
Probe Aggregate(const char* element, const std::string& good, const std::string& bad, int badCode,
                const char* badParam2) {
    return Probe{element, good, bad, true, badCode, badParam2};
}

std::string Xml(const Probe& p, bool good) { return Wrap(p.element, good ? p.good : p.bad); }

struct ReportQuery {
    const char* element;
    Probe type;
    std::set<std::string> takes;  // besides its type
};

// Forms the union, so the groups may overlap without harm. This lets the queries below be
// described by shared groups plus what is special to each.
std::set<std::string> Join(std::initializer_list<std::set<std::string>> parts) {
    std::set<std::string> out;
    for (const auto& part : parts) out.insert(part.begin(), part.end());
    return out;
}

const std::vector<Probe>& HeadAndTailProbes() {
    // Built once and handed out by reference. An element named in a query's takes set is tested
    // only if it has an entry here, and an entry that no set names is expected to be turned away
    // by each query. A new element therefore needs a change in both places.
    static const std::vector<Probe> probes = {
        Value("DisplayReport", "true", 3010),
        Aggregate("ReportPeriod", "<FromReportDate>2024-01-01</FromReportDate><ToReportDate>2024-03-31</ToReportDate>",
                  "<FromReportDate>the first</FromReportDate>", 0, ""),
        Value("ReportDateMacro", "ThisQuarterToDate", 3110),
        Aggregate("ReportAccountFilter", "<AccountTypeFilter>Bank</AccountTypeFilter><FullName>Checking</FullName>",
                  "<AccountTypeFilter>Bogus</AccountTypeFilter>", 3110, "AccountTypeFilter"),
        Aggregate("ReportEntityFilter", "<EntityTypeFilter>Vendor</EntityTypeFilter><ListID>80-1</ListID>",
                  "<EntityTypeFilter>Bogus</EntityTypeFilter>", 3110, "EntityTypeFilter"),
        Aggregate("ReportItemFilter", "<ItemTypeFilter>Service</ItemTypeFilter>",
                  "<ItemTypeFilter>Bogus</ItemTypeFilter>", 3110, "ItemTypeFilter"),
        Aggregate("ReportClassFilter", "<FullNameWithChildren>West</FullNameWithChildren>",
                  "<FullName>" + std::string(Repeat('c', 300).c_str()) + "</FullName>", 0, ""),
        Aggregate("ReportTxnTypeFilter", "<TxnTypeFilter>Invoice</TxnTypeFilter><TxnTypeFilter>All</TxnTypeFilter>",
                  "<TxnTypeFilter>Bogus</TxnTypeFilter>", 3110, "TxnTypeFilter"),
        Aggregate("ReportModifiedDateRangeFilter", "<FromReportModifiedDate>2024-01-01</FromReportModifiedDate>",
                  "<ToReportModifiedDate>later</ToReportModifiedDate>", 0, ""),
        Value("ReportModifiedDateRangeMacro", "LastYear", 3110),
        Value("ReportDetailLevelFilter", "AllExceptSummary", 3110),
        Value("ReportPostingStatusFilter", "NonPosting", 3110),
        Value("SummarizeRowsBy", "TaxLine", 3110),
        Value("IncludeColumn", "Amount", 3110),
        Value("IncludeAccounts", "InUse", 3110),
        Value("ReportOpenBalanceAsOf", "ReportEndDate", 3110),
        Value("ReportBasis", "None", 3110),
        Value("SummarizeColumnsBy", "Customer", 3110),
        Value("IncludeSubcolumns", "0", 3010),
        Value("ReportCalendar", "TaxYear", 3110),
        Value("ReturnRows", "NonZero", 3110),
        Value("ReturnColumns", "ActiveOnly", 3110),
        Value("FiscalYear", "2024", 3085),
        Value("BudgetCriterion", "AccountsAndClasses", 3110),
        Value("SummarizeBudgetColumnsBy", "Class", 3110),
        Value("SummarizeBudgetRowsBy", "Customer", 3110),
        Value("ReportAgingAsOf", "Today", 3110),
    };
    return probes;
}

const std::vector<ReportQuery>& ReportQueries() {
    const std::set<std::string> opening = {"DisplayReport"};
    const std::set<std::string> dates = {"ReportPeriod", "ReportDateMacro"};
    const std::set<std::string> names = {"ReportEntityFilter", "ReportItemFilter", "ReportClassFilter"};
    // The groups grow step by step: the account filter joins the entity, item and class filters,
    // and the transaction type filter joins those. The payroll reports stop at the list level, so
    // ReportTxnTypeFilter is not theirs, and the time report uses the three names alone without
    // the account filter.
    const std::set<std::string> lists = Join({names, {"ReportAccountFilter"}});
    const std::set<std::string> txns = Join({lists, {"ReportTxnTypeFilter"}});
    const std::set<std::string> rest = {"ReportModifiedDateRangeFilter", "ReportModifiedDateRangeMacro",
                                        "ReportDetailLevelFilter", "ReportPostingStatusFilter"};
    const std::set<std::string> txnHead = Join({opening, dates, txns, rest});
    const std::set<std::string> listHead = Join({opening, dates, lists, rest});
    const std::set<std::string> columns = {"IncludeColumn", "IncludeAccounts"};
    // The two as-of elements belong to different reports. The detail group brings
    // ReportOpenBalanceAsOf, so the aging report takes the bare columns group and adds
    // ReportAgingAsOf.
    const std::set<std::string> detail = Join({{"SummarizeRowsBy", "ReportOpenBalanceAsOf"}, columns});
    const std::set<std::string> columnSummary = {"SummarizeColumnsBy", "IncludeSubcolumns"};
    const std::set<std::string> calendar = {"ReportCalendar", "ReturnRows", "ReturnColumns"};
    const std::set<std::string> summary = Join({columnSummary, calendar});
    const std::set<std::string> basis = {"ReportBasis"};
    // The table is filled on the first call and copies the sets it needs, so it does not depend on
    // the local groups afterwards. ReportBasis is given separately for each query because the
    // payroll, budget, aging, job and time reports do not take it.
    static const std::vector<ReportQuery> queries = {
        {"GeneralDetailReportQueryRq", Value("GeneralDetailReportType", "1099Detail", 3110),
         Join({txnHead, detail, basis})},
        {"CustomDetailReportQueryRq", Value("CustomDetailReportType", "CustomTxnDetail", 3110),
         Join({txnHead, detail, basis})},
        {"PayrollDetailReportQueryRq", Value("PayrollDetailReportType", "PayrollItemDetail", 3110),
         Join({listHead, detail})},
        {"GeneralSummaryReportQueryRq", Value("GeneralSummaryReportType", "TrialBalance", 3110),
         Join({txnHead, summary, basis})},
        {"CustomSummaryReportQueryRq", Value("CustomSummaryReportType", "CustomSummary", 3110),
         Join({txnHead, summary, {"SummarizeRowsBy"}, basis})},
        {"PayrollSummaryReportQueryRq", Value("PayrollSummaryReportType", "PayrollSummary", 3110),
         Join({listHead, summary})},
        {"BudgetSummaryReportQueryRq", Value("BudgetSummaryReportType", "ProfitAndLossBudgetVsActual", 3110),
         Join({opening, {"FiscalYear", "BudgetCriterion", "SummarizeBudgetColumnsBy", "SummarizeBudgetRowsBy"}})},
        {"AgingReportQueryRq", Value("AgingReportType", "ARAgingSummary", 3110),
         Join({txnHead, columns, {"ReportAgingAsOf"}})},
        {"JobReportQueryRq", Value("JobReportType", "ItemProfitability", 3110), Join({txnHead, columnSummary})},
        {"TimeReportQueryRq", Value("TimeReportType", "TimeByJobSummary", 3110),
         Join({opening, dates, names, summary})},
    };
    return queries;
}

// Every element that may stand in one report query or another.
std::vector<Probe> AllProbes() {
    // Adds the type element of each query to the common probes. A query thereby also meets the
    // type elements of the other queries, which are value elements it does not take and must
    // refuse.
    std::vector<Probe> out = HeadAndTailProbes();
    for (const ReportQuery& q : ReportQueries()) out.push_back(q.type);
    return out;
}

// The company requests use no macros.
Outcome RunRequest(const std::string& request, const std::string& body, const std::string& attributes = "") {
    // The attribute text is inserted as it stands, so callers write it with a leading blank, as in
    // " requestID=\"7\"". The qualified name selects the shared helper, which this function hides
    // within the namespace.
    return zemtest::RunRequest(request, body, attributes, zemtest::Expansion::None);
}

// Each query takes its own elements: a value element it does not take
// refuses the parse, a child it does not take is skipped with a warning
// (silently by a query that has no children).
TEST(CompanyReportQueries, EachTakesItsOwnElements) {
    const std::vector<Probe> probes = AllProbes();
    for (const ReportQuery& q : ReportQueries()) {
        // A query without children (the budget) drops any child silently.
        bool hasChildren = false;
        // Found out from the table and not stored there: one aggregate among the elements taken is
        // enough. It is true for the nine other reports and false for the budget, whose elements
        // are all plain values.
        for (const Probe& p : probes) hasChildren = hasChildren || (p.aggregate && q.takes.count(p.element));
        // Collects a request with one good body for each element the query takes, starting with
        // its type. It is run at the end, since elements that pass alone could still disturb one
        // another when they come together.
        std::string everything = Xml(q.type, true);
        for (const Probe& p : probes) {
            const bool takes = p.element == q.type.element || q.takes.count(p.element) != 0;
            SCOPED_TRACE(std::string(q.element) + " " + p.element + (takes ? " (taken)" : " (not taken)"));
            // Four cases are told apart. ReportBasis sent to the payroll detail query is a value
            // it does not take and is refused; ReportTxnTypeFilter sent there is a child and is
            // skipped with a warning. ReportPeriod sent to the budget query is dropped with no
            // trace, so the outcome equals that of an accepted element.
            const Outcome expected = takes         ? Outcome()
                                     : !p.aggregate ? Refused()
                                     : hasChildren  ? Skipped(q.element)
                                                    : Outcome();
            EXPECT_EQ(RunRequest(q.element, Xml(p, true)), expected);
            // The type is already at the front of the text, so it is left out here to avoid
            // sending it twice.
            if (takes && p.element != q.type.element) everything += Xml(p, true);
        }
        SCOPED_TRACE(std::string(q.element) + " with everything it takes");
        EXPECT_EQ(RunRequest(q.element, everything, " requestID=\"7\""), Outcome());
    }
}

// Every element a query takes is checked by its kind and reports its own
// name; dates, class filters and modification ranges are carried as sent.
TEST(CompanyReportQueries, EachElementTakenIsChecked) {
    for (const ReportQuery& q : ReportQueries()) {
        std::vector<Probe> taken = {q.type};
        // The type elements of other queries need no bad body here, because they are refused at
        // parsing and do not reach the checks. Hence the query's own type is put in first and the
        // rest comes from the common probes.
        for (const Probe& p : HeadAndTailProbes())
            if (q.takes.count(p.element)) taken.push_back(p);
        for (const Probe& p : taken) {
            SCOPED_TRACE(std::string(q.element) + " " + p.element);
            // The first parameter is the failing text alone. For a value that is the whole body,
            // for an aggregate the body is markup and just the "Bogus" inside it is reported. A
            // probe with code 0 must pass even with its bad body.
            const Outcome expected = p.badCode == 0 ? Outcome() : Failed(p.badCode, p.aggregate ? "Bogus" : p.bad,
                                                                        p.badParam2);
            EXPECT_EQ(RunRequest(q.element, Xml(p, false)), expected);
        }
    }
}

// Where an entry holds two faults, the one expected tells which check runs first, whatever the
// order in the document. The aging entry sends a bad IncludeAccounts before a bad AgingReportType
// and expects the type, so swapping checks in a request changes a result here.
TEST(CompanyReportQueries, EnumerationsAndCheckOrder) {
    struct Row {
        const char* query;
        std::string body;
        Outcome expected;
    };
    auto col = [](const char* v) { return Wrap("IncludeColumn", v); };
    const std::vector<Row> rows = {
        // Values are matched exactly, one entry at a time.
        {"GeneralDetailReportQueryRq", "<GeneralDetailReportType>generalledger</GeneralDetailReportType>",
         Failed(3110, "generalledger", "GeneralDetailReportType")},
        {"GeneralDetailReportQueryRq", "<GeneralDetailReportType></GeneralDetailReportType>",
         Failed(3110, "", "GeneralDetailReportType")},
        {"GeneralDetailReportQueryRq", "<GeneralDetailReportType>Journal|GeneralLedger</GeneralDetailReportType>",
         Failed(3110, "Journal|GeneralLedger", "GeneralDetailReportType")},
        // One report's type is no type of another.
        {"GeneralDetailReportQueryRq", "<GeneralDetailReportType>APAgingDetail</GeneralDetailReportType>",
         Failed(3110, "APAgingDetail", "GeneralDetailReportType")},
        {"GeneralSummaryReportQueryRq", "<GeneralSummaryReportType>PayrollSummary</GeneralSummaryReportType>",
         Failed(3110, "PayrollSummary", "GeneralSummaryReportType")},
        // The report ranges are their own list, not the transaction filters'.
        {"TimeReportQueryRq", "<ReportDateMacro>ThisFiscalYear</ReportDateMacro>",
         Failed(3110, "ThisFiscalYear", "ReportDateMacro")},
        {"JobReportQueryRq", "<ReportModifiedDateRangeMacro>NextFourWeeks</ReportModifiedDateRangeMacro>", Outcome()},
        // Rows may be summarized by tax line, columns not.
        {"CustomSummaryReportQueryRq", "<SummarizeRowsBy>TaxLine</SummarizeRowsBy>", Outcome()},
        {"CustomSummaryReportQueryRq", "<SummarizeColumnsBy>TaxLine</SummarizeColumnsBy>",
         Failed(3110, "TaxLine", "SummarizeColumnsBy")},
        // The two as-of dates hold the same values.
        {"GeneralDetailReportQueryRq", "<ReportOpenBalanceAsOf>Today</ReportOpenBalanceAsOf>", Outcome()},
        {"AgingReportQueryRq", "<ReportAgingAsOf>ReportEndDate</ReportAgingAsOf>", Outcome()},
        {"AgingReportQueryRq", "<ReportAgingAsOf>Yesterday</ReportAgingAsOf>",
         Failed(3110, "Yesterday", "ReportAgingAsOf")},
        // Columns a report may list that a result column cannot be typed as.
        {"AgingReportQueryRq", col("Currency") + col("TaxCode") + col("WageBaseTips"), Outcome()},
        // Every column is checked and the last failing one is reported.
        {"PayrollDetailReportQueryRq", col("Bogus1") + col("Amount") + col("Bogus2") + col("Memo"),
         Failed(3110, "Bogus2", "IncludeColumn")},
        // The checks run in element order, the column list among them, and
        // a failing list stops those that follow.
        {"GeneralDetailReportQueryRq", "<ReportBasis>Bogus</ReportBasis>" + col("Bogus"),
         Failed(3110, "Bogus", "IncludeColumn")},
        {"GeneralDetailReportQueryRq", col("Bogus") + "<SummarizeRowsBy>Hour</SummarizeRowsBy>",
         Failed(3110, "Hour", "SummarizeRowsBy")},
        {"AgingReportQueryRq", "<ReportAgingAsOf>Never</ReportAgingAsOf>" + col("Bogus"),
         Failed(3110, "Bogus", "IncludeColumn")},
        {"AgingReportQueryRq", "<IncludeAccounts>Some</IncludeAccounts><AgingReportType>Bogus</AgingReportType>",
         Failed(3110, "Bogus", "AgingReportType")},
        // Flags before every enumeration.
        {"TimeReportQueryRq", "<TimeReportType>Bogus</TimeReportType><IncludeSubcolumns>yes</IncludeSubcolumns>",
         Failed(3010, "yes", "IncludeSubcolumns")},
        {"JobReportQueryRq", "<IncludeSubcolumns>no</IncludeSubcolumns><DisplayReport>yes</DisplayReport>",
         Failed(3010, "yes", "DisplayReport")},
        // The request's own values before its filters; filters in element order.
        {"GeneralSummaryReportQueryRq",
         "<ReportItemFilter><ItemTypeFilter>Bogus</ItemTypeFilter></ReportItemFilter><ReportBasis>Cash</ReportBasis>"
         "<ReturnColumns>Some</ReturnColumns>",
         Failed(3110, "Some", "ReturnColumns")},
        {"PayrollSummaryReportQueryRq",
         "<ReportItemFilter><ItemTypeFilter>Item</ItemTypeFilter></ReportItemFilter>"
         "<ReportEntityFilter><EntityTypeFilter>Entity</EntityTypeFilter></ReportEntityFilter>",
         Failed(3110, "Entity", "EntityTypeFilter")},
        {"CustomDetailReportQueryRq",
         "<ReportTxnTypeFilter><TxnTypeFilter>Bill</TxnTypeFilter><TxnTypeFilter>Bill1</TxnTypeFilter>"
         "<TxnTypeFilter>All</TxnTypeFilter><TxnTypeFilter>Bill2</TxnTypeFilter></ReportTxnTypeFilter>",
         Failed(3110, "Bill2", "TxnTypeFilter")},
        // A second filter of one name replaces the first.
        {"AgingReportQueryRq",
         "<ReportAccountFilter><AccountTypeFilter>Bogus</AccountTypeFilter></ReportAccountFilter>"
         "<ReportAccountFilter><AccountTypeFilter>ARAndAP</AccountTypeFilter></ReportAccountFilter>",
         Outcome()},
        // The budget's year takes any integer, and is checked after the enumerations.
        {"BudgetSummaryReportQueryRq", "<FiscalYear>-5</FiscalYear>", Outcome()},
        {"BudgetSummaryReportQueryRq", "<FiscalYear></FiscalYear>", Outcome()},
        {"BudgetSummaryReportQueryRq", "<FiscalYear>9999999999</FiscalYear>", Outcome()},
        {"BudgetSummaryReportQueryRq", "<FiscalYear>-10000000000</FiscalYear>",
         Failed(3085, "-10000000000", "FiscalYear")},
        {"BudgetSummaryReportQueryRq",
         "<FiscalYear>FY24</FiscalYear><SummarizeBudgetRowsBy>Date</SummarizeBudgetRowsBy>",
         Failed(3110, "Date", "SummarizeBudgetRowsBy")},
        {"BudgetSummaryReportQueryRq", "<SummarizeBudgetColumnsBy>Account</SummarizeBudgetColumnsBy>",
         Failed(3110, "Account", "SummarizeBudgetColumnsBy")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.query) + " " + row.body);
        EXPECT_EQ(RunRequest(row.query, row.body), row.expected);
    }
}

// =============================================================================
// The other company requests
// =============================================================================

// The host, company activity, preferences and template queries carry
// nothing but their identifier: any element refuses the parse, a child is
// dropped without a word.
TEST(CompanyRequests, RequestsThatTakeNothingRefuseEveryElement) {
    const char* const empties[] = {"HostQueryRq", "CompanyActivityQueryRq", "PreferencesQueryRq", "TemplateQueryRq"};
    struct Row {
        const char* name;
        std::string attributes, body;
        Outcome expected;
    };
    // The expected outcomes separate two rules: a value element or a foreign attribute refuses the
    // parse, even when the element is empty, while a child is dropped along with its content. The
    // last entry joins them, showing that the parse goes on after the dropped child and still
    // refuses the element behind it.
    const std::vector<Row> rows = {
        {"nothing", "", "", Outcome()},
        {"the identifier", " requestID=\"7\"", "", Outcome()},
        {"white space", "", "\n  ", Outcome()},
        {"an empty element", "", "<MaxReturned/>", Refused()},
        {"an element of the protocol", "", "<ReportBasis>Cash</ReportBasis>", Refused()},
        {"an element of the result", "", "<ProductName>x</ProductName>", Refused()},
        {"an element the protocol does not have", "", "<IncludeRetElement>Name</IncludeRetElement>", Refused()},
        {"another attribute", " iterator=\"Start\"", "", Refused()},
        {"a child", "", "<ReportPeriod><FromReportDate>x</FromReportDate></ReportPeriod>", Outcome()},
        {"a child, then an element", "", "<NameFilter><Name>a</Name></NameFilter><Name>a</Name>", Refused()},
    };
    for (const char* request : empties) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(request) + ": " + row.name);
            Outcome out = RunRequest(request, row.body, row.attributes);
            EXPECT_EQ(out, row.expected);
            // The outcome of a dropped child looks like success, so the log is checked on its own.
            // A request that reported the child as skipped would differ from the report queries'
            // silent case only by this entry.
            EXPECT_EQ(out.logged, 0u);
        }
        // The identifier is kept, and copied.
        const zemhost::RequestEntry* entry = zemhost::FindRequest(request);
        ASSERT_NE(entry, nullptr);
        std::unique_ptr<MsgSetRequest> rq = entry->createRequest();
        // The document is fed to the parse interface of the same request object, so the identifier
        // can be read from the request afterwards. An assertion is used because the checks below
        // mean nothing after a failed parse.
        ASSERT_TRUE(zemhost::FeedElement(std::string("<") + request + " requestID=\"7\"/>", *entry->parseable(*rq),
                                         nullptr));
        EXPECT_EQ(Text(rq->GetRequestID()), "7");
        EXPECT_EQ(Text(entry->copyRequest(*rq)->GetRequestID()), "7");
        EXPECT_EQ(std::string(rq->GetRqName().c_str()), request);
    }
}

TEST(CompanyRequests, ToDoAndCompanyQueries) {
    // The pair sits on either side of the limit: 4095 characters of notes pass and 4096 are
    // refused with code 3070.
    const std::string notes4095 = Repeat('n', 4095).c_str();
    const std::string notes4096 = Repeat('n', 4096).c_str();
    const std::string guid = "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}";
    auto toDo = [](const std::string& body) { return Wrap("ToDoAdd", body); };
    struct Row {
        const char* request;
        std::string body;
        Outcome expected;
    };
    // Pairs of faults fix the check order. For a to-do it is the notes, then IsActive, then
    // IsDone. For the query it is the enumerations, then MaxReturned, then the name filter: a zero
    // MaxReturned is outranked by a bad DoneStatus but comes before a bad MatchCriterion. In the
    // owner list "0" and a text in braces pass, and "1" is refused even as the last entry.
    const std::vector<Row> rows = {
        // A to-do is added with its notes, flags and reminder date.
        {"ToDoAddRq", toDo("<Notes>" + notes4095 + "</Notes><IsActive>true</IsActive><IsDone>0</IsDone>"
                           "<ReminderDate>next week</ReminderDate>"),
         Outcome()},
        {"ToDoAddRq", "", Outcome()},
        {"ToDoAddRq", toDo("<Notes>" + notes4096 + "</Notes>"), Failed(3070, notes4096, "Notes")},
        {"ToDoAddRq", toDo("<IsDone>done</IsDone><IsActive>yes</IsActive>"), Failed(3010, "yes", "IsActive")},
        {"ToDoAddRq", toDo("<IsActive>yes</IsActive><Notes>" + notes4096 + "</Notes>"),
         Failed(3070, notes4096, "Notes")},
        {"ToDoAddRq", toDo("<Name>x</Name>"), Refused()},
        {"ToDoAddRq", "<Notes>x</Notes>", Refused()},
        {"ToDoAddRq", Wrap("ToDoRet", "<Notes>x</Notes>"), Skipped("ToDoAddRq")},
        // The to-do query selects by state, time, name, done status and
        // identifier, and returns at least one.
        {"ToDoQueryRq",
         "<MaxReturned>1</MaxReturned><ActiveStatus>All</ActiveStatus><FromModifiedDate>soon</FromModifiedDate>"
         "<ToModifiedDate>later</ToModifiedDate><NameRangeFilter><FromName>a</FromName></NameRangeFilter>"
         "<DoneStatus>NotDoneOnly</DoneStatus><ListID>1-1</ListID><ListID>1-2</ListID>",
         Outcome()},
        {"ToDoQueryRq", "<MaxReturned>0</MaxReturned>", Failed(3085, "0", "MaxReturned")},
        {"ToDoQueryRq", "<MaxReturned>-1</MaxReturned>", Failed(3085, "-1", "MaxReturned")},
        {"ToDoQueryRq", "<MaxReturned>2147483647</MaxReturned>", Outcome()},
        {"ToDoQueryRq", "<DoneStatus>Done</DoneStatus>", Failed(3110, "Done", "DoneStatus")},
        {"ToDoQueryRq", "<MaxReturned>0</MaxReturned><DoneStatus>Done</DoneStatus>",
         Failed(3110, "Done", "DoneStatus")},
        {"ToDoQueryRq", "<DoneStatus>All</DoneStatus><ActiveStatus>Active</ActiveStatus>",
         Failed(3110, "Active", "ActiveStatus")},
        {"ToDoQueryRq", "<NameFilter><MatchCriterion>Equals</MatchCriterion></NameFilter><MaxReturned>0</MaxReturned>",
         Failed(3085, "0", "MaxReturned")},
        {"ToDoQueryRq", "<NameFilter><MatchCriterion>Equals</MatchCriterion></NameFilter>",
         Failed(3110, "Equals", "MatchCriterion")},
        {"ToDoQueryRq", "<FullName>Call back</FullName>", Refused()},
        {"ToDoQueryRq", "<IncludeRetElement>Notes</IncludeRetElement>", Refused()},
        {"ToDoQueryRq", Wrap("ReportPeriod", "<FromReportDate>x</FromReportDate>"), Skipped("ToDoQueryRq")},
        // The company query selects the data extensions by their owners.
        {"CompanyQueryRq", "<OwnerID>0</OwnerID><OwnerID>" + guid + "</OwnerID>", Outcome()},
        {"CompanyQueryRq", "<OwnerID>{ab}</OwnerID><OwnerID>0</OwnerID><OwnerID>1</OwnerID>",
         Failed(3065, "1", "OwnerID")},
        {"CompanyQueryRq", "<CompanyName>x</CompanyName>", Refused()},
        {"CompanyQueryRq", Wrap("ReportPeriod", "<FromReportDate>x</FromReportDate>"), Outcome()},
    };
    for (const Row& row : rows) {
        // The text is cut because the bodies with notes run to more than four thousand characters
        // and would swamp a failure message.
        SCOPED_TRACE(std::string(row.request) + " " + row.body.substr(0, 160));
        EXPECT_EQ(RunRequest(row.request, row.body), row.expected);
    }
}

// =============================================================================
// Sign-on: accepted and ignored
// =============================================================================

// What the request shows after the callbacks of a row.
std::vector<std::string> SignonSlots(const VDNSignonUserRq& rq) {
    // Lists the seven values of the request and then its identifier. The number of entries must
    // match the eight "<null>" texts the test compares with, so a slot added here needs one more
    // there.
    return {Text(rq.GetClientDateTime()), Text(rq.GetUserLogin()), Text(rq.GetUserPassword()),
            Text(rq.GetParentID()),       Text(rq.GetLanguage()),  Text(rq.GetAppID()),
            Text(rq.GetAppVer()),         Text(rq.GetRequestID())};
}

TEST(CompanySignon, TheRequestIgnoresEveryCallbackAndKeepsNothing) {
    const std::vector<std::string> nothing(8, "<null>");
    zem_string login("alice"), password("hunter2"), id("7");
    // Mixes known tags with the unknown tag, zero and a number far from the others, so that no
    // range of tags gets special treatment. The callbacks get each of them both with a value and
    // with a null pointer.
    const int tags[] = {TAG_requestID, TAG_UNKNOWN, 0, 99999, TAG_FullName, TAG_ListID, TAG_Name};
    // Holds things that the other requests refuse or warn about: a foreign attribute, an unknown
    // element with a nested one, a report child and a useMacro attribute. The sign-on request must
    // take the whole document without an error.
    const std::string document =
        "<SignonUserRq requestID=\"3\" iterator=\"Start\"><ClientDateTime>2024-05-01T08:00:00</ClientDateTime>"
        "<UserLogin>alice</UserLogin><UserPassword>hunter2</UserPassword><ParentID>80-1</ParentID>"
        "<Language>English</Language><AppID>app</AppID><AppVer>1.0</AppVer>"
        "<Unknown a=\"b\"><Nested>x</Nested></Unknown><ReportPeriod><FromReportDate>x</FromReportDate></ReportPeriod>"
        "<FullName useMacro=\"M:TxnID\">x</FullName></SignonUserRq>";
    struct Row {
        const char* name;
        std::function<void(VDNSignonUserRq&)> act;
    };
    const std::vector<Row> rows = {
        {"nothing", [](VDNSignonUserRq&) {}},
        {"every element", [&](VDNSignonUserRq& rq) {
             for (int tag : tags) {
                 rq.HandleElement(tag, &password);
                 rq.HandleElement(tag, nullptr);
             }
         }},
        {"every attribute, the identifier too", [&](VDNSignonUserRq& rq) {
             for (int tag : tags) {
                 rq.HandleAttribute(tag, &id);
                 rq.HandleAttribute(tag, nullptr);
             }
         }},
        {"every child and end", [&](VDNSignonUserRq& rq) {
             for (int tag : tags) {
                 // A null answer means that the request offers no object to take the child's
                 // content. The matching end is sent anyway, so the request must cope with an end
                 // for a child it did not take.
                 EXPECT_EQ(rq.HandleAggregate(tag), nullptr) << tag;
                 rq.HandleEnd(tag);
             }
         }},
        {"every setter", [&](VDNSignonUserRq& rq) {
             // The setters are called directly, so the values are dropped by the request itself
             // and not merely by its parse callbacks. The texts are valid and set, which makes the
             // "<null>" slots afterwards meaningful.
             zem_string when("2024-05-01T08:00:00");
             rq.SetClientDateTime(&when);
             rq.SetUserLogin(&login);
             rq.SetUserPassword(&password);
             rq.SetParentID(&id);
             rq.SetLanguage(&login);
             rq.SetAppID(&login);
             rq.SetAppVer(&login);
         }},
        {"a whole document", [&](VDNSignonUserRq& rq) {
             std::string error;
             EXPECT_TRUE(zemhost::FeedElement(document, rq, &error)) << error;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The capture and the request are made anew for each row, so neither a log entry nor a
        // value can carry over from the row before.
        LogCapture log;
        VDNSignonUserRq rq;
        EXPECT_NO_THROW(row.act(rq));
        EXPECT_EQ(SignonSlots(rq), nothing);
        EXPECT_TRUE(rq.IsValid());
        // There is no macro map, yet expansion must report success. A false answer would let a
        // caller treat the ignored sign-on as failed.
        EXPECT_EQ(rq.GetMacroMap(), nullptr);
        EXPECT_TRUE(rq.ExpandAllMacros());
        EXPECT_FALSE(rq.RequiresResponseBuilding());
        Reported r = Report(rq);
        EXPECT_FALSE(r.answered);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.param1, "");

        VDNSignonUserRq copied(rq);
        VDNSignonUserRq assigned;
        assigned = rq;
        // The copy and the assigned object must keep nothing as well, but both still know their
        // request name, which therefore does not depend on what was received.
        for (const VDNSignonUserRq* other : {&copied, &assigned}) {
            EXPECT_EQ(SignonSlots(*other), nothing);
            EXPECT_EQ(std::string(other->GetRqName().c_str()), "SignonUserRq");
            EXPECT_FALSE(Report(*other).answered);
        }
        // The streamed part is evaluated just when the check fails, that is, when the log has an
        // entry. Calling front() on the empty list is thereby avoided in the passing case.
        EXPECT_TRUE(log.entries.empty()) << log.entries.front().source << ": " << log.entries.front().message;
    }
}

// Goes through the registry as the host would, from the entry to the request and on to its
// response, and then sets values that must leave no trace. Even the begin and end calls are
// missing from the output, unlike an empty ReportData, which writes both.
TEST(CompanySignon, TheResponseWritesNothing) {
    LogCapture log;
    const zemhost::RequestEntry* entry = zemhost::FindRequest("SignonUserRq");
    ASSERT_NE(entry, nullptr);
    std::unique_ptr<MsgSetRequest> rq = entry->createRequest();
    std::unique_ptr<MsgSetResponse> response = entry->createResponse(*rq);
    ASSERT_NE(response, nullptr);
    // The registry returns the response by its base type, so a cast is needed to reach the setters
    // of the concrete class. The unique pointer keeps the ownership, and the cast pointer is valid
    // as long as it lives.
    auto* rs = dynamic_cast<VDNSignonUserRs*>(response.get());
    ASSERT_NE(rs, nullptr);
    zem_string when("2024-05-01T08:00:01"), ticket("T-123");
    rs->SetServerDateTime(&when);
    rs->SetTicket(&ticket);
    EXPECT_EQ(rs->GetServerDateTime(), nullptr);
    EXPECT_EQ(rs->GetTicket(), nullptr);
    EXPECT_EQ(Built(*rs, "SignonUserRs"), "");
    EXPECT_TRUE(rs->AddMacroDefinitions());
    VDNSignonUserRs copied(*rs);
    // Starts without a request, so the request pointer seen at the end can have come only through
    // the assignment. It has passed through two steps by then, from the response to the copy and
    // from the copy to this object.
    VDNSignonUserRs assigned(nullptr);
    assigned = copied;
    for (VDNSignonUserRs* other : {&copied, &assigned}) {
        EXPECT_EQ(std::string(other->GetRsName().c_str()), "SignonUserRs");
        EXPECT_EQ(other->GetTicket(), nullptr);
        EXPECT_EQ(Built(*other, "SignonUserRs"), "");
    }
    EXPECT_EQ(assigned.GetRequest(), rq.get());
    EXPECT_TRUE(log.entries.empty());
}

// =============================================================================
// A report result written as XML
// =============================================================================

std::string ReadSource(const std::string& relative) {
    // Binary mode keeps the line endings as they are in the file, which matters because the texts
    // are compared byte for byte. A file that cannot be read is recorded as a failure and yields
    // an empty text, so the test goes on and the comparison fails too.
    std::ifstream in(std::string(ZEMTEST_SOURCE_DIR) + "/" + relative, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << relative;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

VDNColData Cell(const char* colID, const char* value, const char* dataType = nullptr) {
    VDNColData cell;
    zem_string id(colID), v(value);
    cell.SetColID(&id);
    cell.SetValue(&v);
    // A null type leaves the attribute out, while an empty text sets it and is written as
    // dataType="". The sample needs both forms, so the two must not be folded together.
    if (dataType) {
        zem_string type(dataType);
        cell.SetDataType(&type);
    }
    return cell;
}

// Works on the row passed in, so it serves rows built as locals as well as rows created inside the
// report data. In contrast to CellRow it also sets the row type of the header.
template <class Row>
void Header(Row& row, const char* number, const char* rowType, const char* value) {
    zem_string n(number), type(rowType), v(value);
    row.SetRowNumber(&n);
    VDNRowData* header = row.CreateRowData();
    header->SetRowType(&type);
    header->SetValue(&v);
}

// The titles are pairs of title row and text. A null text gives a title with a row number and no
// value attribute, as for the first column. The column is filled completely before it is added to
// the result.
void AddColumn(VDNReportRet& ret, const char* colID, const char* dataType, const char* colType,
               const std::vector<std::pair<const char*, const char*>>& titles) {
    VDNColDesc column;
    zem_string id(colID), data(dataType), type(colType);
    column.SetColType(&type);  // held first, written last
    column.SetColID(&id);
    column.SetDataType(&data);
    for (const auto& t : titles) {
        VDNColTitle* title = column.CreateColTitle();
        zem_string row(t.first);
        title->SetTitleRow(&row);
        if (t.second) {
            zem_string value(t.second);
            title->SetValue(&value);
        }
    }
    ret.AddColDesc(column);
}

// A small profit and loss: every row kind, title cells over two rows, an
// empty attribute text and texts that need escaping.
VDNReportRet SampleReport() {
    VDNReportRet ret;
    // The counts are plain texts that nothing derives from the content, and the checks accept any
    // integer. They have to be kept in step by hand with the five rows, the three columns and the
    // two title rows below.
    zem_string title("Profit & Loss"), subtitle("January 2024"), basis("Accrual"), rows("5"), columns("3"),
        titleRows("2");
    ret.SetReportTitle(&title);
    ret.SetReportSubtitle(&subtitle);
    ret.SetReportBasis(&basis);
    ret.SetNumRows(&rows);
    ret.SetNumColumns(&columns);
    ret.SetNumColTitleRows(&titleRows);
    AddColumn(ret, "1", "", "Label", {{"1", nullptr}});
    AddColumn(ret, "2", "AMTTYPE", "Amount", {{"1", "Jan 2024"}, {"2", "Actual"}});
    AddColumn(ret, "3", "PERCENTTYPE", "PercentOfTotalValue", {{"1", "% of \"Income\""}});

    VDNReportData* data = ret.CreateReportData();
    VDNDataRow sales;
    Header(sales, "1", "account", "Sales");
    sales.AddColData(Cell("1", "Sales"));
    sales.AddColData(Cell("2", "1200.00", "AMTTYPE"));
    sales.AddColData(Cell("3", "100.0"));
    data->AddDataRow(sales);
    // The pointer from each Create call is used up before the next row goes in, so the building
    // does not rely on earlier pointers staying valid while the list grows.
    VDNTextRow* text = data->CreateTextRow();
    zem_string two("2"), costs("Cost of <Goods> Sold");
    text->SetRowNumber(&two);
    text->SetValue(&costs);
    VDNDataRow* materials = data->CreateDataRow();
    zem_string three("3");
    materials->SetRowNumber(&three);
    materials->AddColData(Cell("1", "Materials"));
    materials->AddColData(Cell("2", "-300.00"));
    VDNSubtotalRow subtotal;
    Header(subtotal, "4", "account", "Total COGS");
    subtotal.AddColData(Cell("2", "-300.00"));
    data->AddSubtotalRow(subtotal);
    VDNTotalRow* total = data->CreateTotalRow();
    Header(*total, "5", "total", "Net Income");
    total->AddColData(Cell("2", "900.00"));
    // The empty data type must appear as an attribute without text, next to cells that have no
    // such attribute at all.
    total->AddColData(Cell("3", "75.0", ""));
    return ret;
}

std::string Written(XMLBuildable& object, const char* name) {
    zemhost::XmlWriter writer(true);
    object.Build(zem_string(name), writer);
    // A depth of 0 after Build means that each element begun was also ended. Without this check a
    // missing end would show only as a difference in the text.
    EXPECT_EQ(writer.OpenDepth(), 0);
    // The line break is added here because the sample file ends with one and the writer's text
    // does not.
    return writer.Text() + "\n";
}

TEST(CompanyReportResult, BuiltAsTheCheckedInSample) {
    // Takes one result through three ways that must give the same text: written directly, written
    // by a response, and parsed from the sample and written again. A change to SampleReport or to
    // the output format needs a matching change in the sample file.
    const std::string expected = ReadSource("examples/report-result.xml");
    VDNReportRet ret = SampleReport();
    ASSERT_TRUE(ret.IsValid());
    const std::string actual = Written(ret, "ReportRet");
    EXPECT_EQ(actual, expected) << "written:\n" << actual;

    // The response writes its result under the result's own name.
    VDNGeneralSummaryReportQueryRq rq;
    // The response is given a pointer to its request, so the request is declared first and
    // outlives it. The name passed to Written for the response does not appear in the output,
    // which has to equal that of the bare result.
    VDNGeneralSummaryReportQueryRs rs(&rq);
    rs.SetReportRet(&ret);
    EXPECT_EQ(Written(rs, "GeneralSummaryReportQueryRs"), expected);

    // The sample parses back into a result that writes it again.
    VDNReportRet parsed;
    // Parsing the sample shows more than that it is readable: the absent title value, the empty
    // data types and the escaped texts must survive, since the second writing is compared with the
    // whole file.
    Parse(expected, parsed);
    EXPECT_TRUE(parsed.IsValid());
    ASSERT_NE(parsed.GetReportData(), nullptr);
    EXPECT_EQ(Rows(*parsed.GetReportData()),
              (std::vector<std::string>{"DataRow:1", "TextRow:2", "DataRow:3", "SubtotalRow:4", "TotalRow:5"}));
    EXPECT_EQ(Written(parsed, "ReportRet"), expected);
}

// AddAttributes lands on the element just begun, whoever begins it.
TEST(CompanyReportResult, AttributesOnAnElementTheHostBegins) {
    VDNColData cell = Cell("2", "a<b", "");
    zemhost::XmlWriter writer;
    // The element name is chosen by the caller and need not be the part's own. The attributes must
    // follow the begin directly, before any content, because they belong in the start tag.
    writer.BeginAggregate(zem_string("Cell"));
    cell.AddAttributes(writer);
    writer.EndAggregate(zem_string("Cell"));
    // The less-than sign is escaped by the XML writer and not by the cell, and the empty data type
    // is kept. With no content between begin and end, the element is closed within its start tag.
    EXPECT_EQ(writer.Text(), "<Cell colID=\"2\" value=\"a&lt;b\" dataType=\"\"/>");
}

}  // namespace
