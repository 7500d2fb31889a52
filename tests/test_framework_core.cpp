// The framework core: SAXParseHandlerException, the assertion hook,
// StatusRecord, and the module entry with GetmorlaxInstance.

#include "support/capture.h"
#include "support/names.h"

#include <zemmorlax/module.h>

#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#if !defined(_WIN32)
#  include <dlfcn.h>
#endif

namespace {

// ---- SAXParseHandlerException --------------------------------------------

TEST(SAXParseHandlerException, HoldsItsMessage) {
    const char* text = "unexpected tag 'FullName' with value 'X'.";
    SAXParseHandlerException e(text);
    EXPECT_STREQ(text, e.GetMessage().c_str());
    // Given two char pointers, EXPECT_NE compares addresses, so this fails if the exception merely
    // kept the caller's pointer. The line above compares the characters.
    EXPECT_NE(text, e.GetMessage().c_str()) << "the message is an owned copy";
}

TEST(SAXParseHandlerException, CopyOwnsItsText) {
    std::unique_ptr<SAXParseHandlerException> first(new SAXParseHandlerException("one"));
    std::unique_ptr<SAXParseHandlerException> second(new SAXParseHandlerException(*first));
    EXPECT_STREQ("one", second->GetMessage().c_str());
    // Two distinct addresses show that each exception has a message object of its own.
    EXPECT_NE(&first->GetMessage(), &second->GetMessage());
    first.reset();  // destroyed in either order, each frees its own text once
    EXPECT_STREQ("one", second->GetMessage().c_str());

    // The second pair is destroyed the other way round, the copy before its original. Shared text
    // would be freed twice or read after being freed in one of the two orders.
    std::unique_ptr<SAXParseHandlerException> third(new SAXParseHandlerException("three"));
    std::unique_ptr<SAXParseHandlerException> fourth(new SAXParseHandlerException(*third));
    fourth.reset();
    EXPECT_STREQ("three", third->GetMessage().c_str());
}

TEST(SAXParseHandlerException, AssignmentDeepCopies) {
    std::unique_ptr<SAXParseHandlerException> source(new SAXParseHandlerException("source"));
    // Starts with a text of its own, so the assignment has to replace one and not just fill an
    // empty object.
    SAXParseHandlerException target("target");
    target = *source;
    EXPECT_STREQ("source", target.GetMessage().c_str());
    EXPECT_NE(&source->GetMessage(), &target.GetMessage());
    source.reset();  // the implicit assignment would now leave target dangling
    EXPECT_STREQ("source", target.GetMessage().c_str());

    // Through the reference the operator meets the same object on both sides. One that freed the
    // old text before copying would read freed memory here.
    const SAXParseHandlerException& alias = target;
    target = alias;
    EXPECT_STREQ("source", target.GetMessage().c_str()) << "self-assignment keeps the text";
}

TEST(SAXParseHandlerException, CaughtAsItselfOrAsStdException) {
    std::string message;
    try {
        throw SAXParseHandlerException("by type");
    } catch (const SAXParseHandlerException& e) {
        // Copied inside the handler, where the exception is still alive. The text is moved into a
        // local string because the exception ends with the handler.
        SAXParseHandlerException copy(e);
        message = copy.GetMessage().c_str();
    }
    EXPECT_EQ("by type", message);

    bool caught = false;
    try {
        throw SAXParseHandlerException("as base");
    } catch (const std::exception& e) {
        caught = true;
        // Shows that throwing through the base keeps the full object: the derived type and its
        // message can be reached again from a std::exception reference.
        const SAXParseHandlerException* self = dynamic_cast<const SAXParseHandlerException*>(&e);
        ASSERT_NE(nullptr, self);
        EXPECT_STREQ("as base", self->GetMessage().c_str());
        // The text of what() is that of a plain std::exception, so a handler that logs what()
        // alone loses the message. It has to ask GetMessage.
        EXPECT_STREQ(std::exception().what(), e.what()) << "what() is not overridden";
    }
    EXPECT_TRUE(caught);
}

TEST(SAXParseHandlerException, NullMessageIsEmpty) {
    // A null text is allowed and becomes an empty message.
    SAXParseHandlerException e(nullptr);
    EXPECT_TRUE(e.GetMessage().empty());
}

// ---- assertion hook ------------------------------------------------------

std::vector<std::string>* g_seen = nullptr;

// A handler is a plain function without a context argument, so it finds its log through the global
// pointer. g_seen must be set while First or Second is installed and may be called.
void First(const char* expression, const char*, int) { g_seen->push_back(std::string("first:") + expression); }
void Second(const char* expression, const char*, int) { g_seen->push_back(std::string("second:") + expression); }

TEST(AssertionHook, InstallAnswersPreviousAndNullRestoresDefault) {
    std::vector<std::string> seen;
    // Points to a local vector, hence the reset at the end of the test.
    g_seen = &seen;
    zemmorlax::AssertionHandler original = zemmorlax::SetAssertionHandler(&First);
    ASSERT_NE(nullptr, original) << "the default handler is a real function";
    zemmorlax::AssertionFailed("a", "f.cpp", 1);
    // Each install answers the handler it replaces, which lets a caller put that one back later.
    EXPECT_EQ(&First, zemmorlax::SetAssertionHandler(&Second));
    zemmorlax::AssertionFailed("b", "f.cpp", 2);
    EXPECT_EQ(&Second, zemmorlax::SetAssertionHandler(nullptr));
    // The null above put the default in place. This call answers it, and as it equals the handler
    // found at the start, the test also leaves things as it found them.
    EXPECT_EQ(original, zemmorlax::SetAssertionHandler(original)) << "null restored the default";
    EXPECT_EQ((std::vector<std::string>{"first:a", "second:b"}), seen);
    g_seen = nullptr;
}

TEST(AssertionHook, MacroPassesExpressionFileAndLine) {
    // The lambda below must convert to a function pointer and so may capture nothing. Static
    // variables can be used without a capture.
    static std::string expression;
    static std::string file;
    static int line;
    // Statics keep their values when the test is repeated in one process, so they are cleared
    // first.
    expression.clear();
    file.clear();
    line = 0;
    zemmorlax::AssertionHandler previous = zemmorlax::SetAssertionHandler(
        [](const char* e, const char* f, int l) {
            expression = e;
            file = f;
            line = l;
        });
    const int value = 3;
    ZEMMORLAX_ASSERT(value == 3);
    EXPECT_EQ(0, line) << "a holding assertion calls nothing";
    // Counts on the assertion standing on the very next line. A line put between them makes the
    // expected number wrong.
    const int expectedLine = __LINE__ + 1;
    ZEMMORLAX_ASSERT(value == 4);
    // Put back before the checks below, so the capturing handler is not left installed after the
    // test.
    zemmorlax::SetAssertionHandler(previous);
    EXPECT_EQ("value == 4", expression);
    EXPECT_EQ(__FILE__, file);
    EXPECT_EQ(expectedLine, line);
}

#if !defined(NDEBUG)
TEST(AssertionHookDeathTest, DefaultReportsAndAborts) {
    // The threadsafe style runs the test program anew for the dying statement instead of
    // continuing in a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected text is a regular expression, hence the escaped dots. It also fixes the form of
    // the message: file, line, then the expression.
    EXPECT_DEATH(zemmorlax::AssertionFailed("retVal == true", "status.cpp", 42),
                 "status\\.cpp:42: Assertion `retVal == true' failed\\.");
}
#else
TEST(AssertionHook, DefaultDoesNothingUnderNDEBUG) {
    // With NDEBUG the same call simply returns, so reaching the next line is the whole test.
    zemmorlax::AssertionFailed("retVal == true", "status.cpp", 42);
    SUCCEED();
}
#endif

// ---- StatusRecord --------------------------------------------------------

const int kUnknownTag = 987654;

TEST(StatusRecord, StartsEmptyAndReportsNothing) {
    zemmorlax::StatusRecord record;
    EXPECT_EQ(0, record.code);
    EXPECT_EQ(nullptr, record.param1);
    EXPECT_EQ(nullptr, record.param2);
    RequestStatus status;
    zemtest::AssertCapture asserts;
    // With code 0, Report answers false quietly. An unknown code also gives false but raises the
    // assertion, as the rows further down show.
    EXPECT_FALSE(record.Report(status, false));
    EXPECT_FALSE(record.Report(status, true));
    EXPECT_EQ(0, status.GetStatus());
    EXPECT_TRUE(asserts.expressions.empty());
}

TEST(StatusRecord, RecordValueCopiesValueAndNamesTag) {
    struct Row {
        int code;
        int tag;
        const char* value;
        const char* name;
    };
    const Row rows[] = {
        {3070, 684, "a name far too long", "Name"},
        {3085, 672, "0", "MaxReturned"},
        {3040, 19, "1.5", "Addr1"},
        {3010, 1106, "", "requestID"},
        {3110, kUnknownTag, "x", "Unknown Tag"},
        {3065, -1, "{g}", "Unknown Tag"},
    };
    zemmorlax::StatusRecord record;
    // One record serves all rows, so each row also has to overwrite what the previous one left.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            // The value is gone at the end of this inner block, before the checks run. A record
            // that kept a pointer to it would be caught.
            zem_string value(row.value);
            record.RecordValue(row.code, row.tag, value);
        }
        EXPECT_EQ(row.code, record.code);
        ASSERT_NE(nullptr, record.param1);
        ASSERT_NE(nullptr, record.param2);
        EXPECT_STREQ(row.value, record.param1->c_str());
        EXPECT_STREQ(row.name, record.param2->c_str());
    }
    // The value may be the record's own parameter.
    record.RecordValue(3070, 684, *record.param1);
    // "{g}" is the value of the last row. It was passed in as a reference to the very text being
    // replaced, so the new copy has to be made before the old one is released.
    EXPECT_STREQ("{g}", record.param1->c_str());
    EXPECT_STREQ("Name", record.param2->c_str());
}

TEST(StatusRecord, RecordMacroKeepsParameterOneOnly) {
    zemmorlax::StatusRecord record;
    record.RecordValue(3070, 684, zem_string("v"));
    // The value recorded just before left a second parameter, and recording a macro has to clear
    // it.
    record.RecordMacro(9101, zem_string("WayTooLongName"));
    EXPECT_EQ(9101, record.code);
    ASSERT_NE(nullptr, record.param1);
    EXPECT_STREQ("WayTooLongName", record.param1->c_str());
    EXPECT_EQ(nullptr, record.param2);
}

TEST(StatusRecord, ResetAndCopyFrom) {
    zemmorlax::StatusRecord record;
    record.RecordValue(3060, 684, zem_string("1.2.3"));
    zemmorlax::StatusRecord copy;
    copy.CopyFrom(record);
    EXPECT_EQ(3060, copy.code);
    ASSERT_NE(nullptr, copy.param1);
    ASSERT_NE(nullptr, copy.param2);
    EXPECT_NE(record.param1.get(), copy.param1.get()) << "a copy owns its texts";
    EXPECT_STREQ("1.2.3", copy.param1->c_str());
    EXPECT_STREQ("Name", copy.param2->c_str());
    // Copying a record onto itself must keep its texts, so they cannot be dropped before they are
    // read.
    copy.CopyFrom(copy);
    EXPECT_STREQ("1.2.3", copy.param1->c_str());

    record.Reset();
    EXPECT_EQ(0, record.code);
    EXPECT_EQ(nullptr, record.param1);
    EXPECT_EQ(nullptr, record.param2);
    // Copying an empty record also clears the target: old parameters do not stay behind.
    copy.CopyFrom(record);
    EXPECT_EQ(0, copy.code);
    EXPECT_EQ(nullptr, copy.param1);
    EXPECT_EQ(nullptr, copy.param2);
}

// A false in param1 or param2 means that the earlier text of the status stays, not that the
// parameter becomes null.
struct ReportRow {
    int code;
    bool macro;            // recorded as a macro refusal (parameter 1 only)
    bool acceptsMacro;     // the reporting class takes defMacro
    bool expected;         // Report's answer
    bool param1;           // parameter 1 handed on
    bool param2;           // parameter 2 handed on
    bool asserts;          // "retVal == true"
};

// gtest prints rows with this, and the test names are made from the same text, such as "code 9100
// macro in a defMacro class".
std::ostream& operator<<(std::ostream& out, const ReportRow& row) {
    return out << "code " << row.code << (row.macro ? " macro" : " value")
               << (row.acceptsMacro ? " in a defMacro class" : "");
}

class StatusReport : public ::testing::TestWithParam<ReportRow> {};

TEST_P(StatusReport, HandsOnCodeAndParameters) {
    const ReportRow& row = GetParam();
    zemmorlax::StatusRecord record;
    if (row.macro) {
        record.RecordMacro(row.code, zem_string("M:1"));
    } else {
        record.RecordValue(row.code, 684, zem_string("bad"));
    }
    RequestStatus status;  // what an earlier report left: only parameters handed on replace it
    // Both parameters are filled beforehand, so that one which is not handed on can be recognised
    // by its stale text.
    const zem_string stale1("stale 1");
    const zem_string stale2("stale 2");
    status.SetParam(1, &stale1);
    status.SetParam(2, &stale2);
    zemtest::AssertCapture asserts;
    EXPECT_EQ(row.expected, record.Report(status, row.acceptsMacro));
    // The code arrives even when Report answers false, so a caller cannot take a nonzero status as
    // a sign that the report succeeded.
    EXPECT_EQ(row.code, status.GetStatus()) << "the code is handed on first, whatever it is";
    ASSERT_NE(nullptr, status.GetParam(1));
    ASSERT_NE(nullptr, status.GetParam(2));
    // Chooses among three texts: "stale 1" when nothing was handed on, otherwise "M:1" for a macro
    // row and "bad" for a value row.
    EXPECT_STREQ(row.param1 ? (row.macro ? "M:1" : "bad") : "stale 1", status.GetParam(1)->c_str());
    EXPECT_STREQ(row.param2 ? "Name" : "stale 2", status.GetParam(2)->c_str());
    EXPECT_EQ(row.asserts ? std::vector<std::string>{"retVal == true"} : std::vector<std::string>{},
              asserts.expressions);
    EXPECT_EQ(row.code, record.code) << "Report changes nothing";
}

// The macro codes 9100 to 9102 are reported with parameter 1 alone, and just for a class that
// takes defMacro. Elsewhere 9100 gives false and an assertion. The value code 3110 stands here
// with both settings, showing that defMacro does not matter to it.
const ReportRow kReportRows[] = {
    // code  macro  accepts ok     p1     p2     asserts
    {3010, false, false, true, true, true, false},
    {3020, false, false, true, true, true, false},
    {3040, false, false, true, true, true, false},
    {3045, false, false, true, true, true, false},
    {3050, false, false, true, true, true, false},
    {3060, false, false, true, true, true, false},
    {3065, false, false, true, true, true, false},
    {3070, false, false, true, true, true, false},
    {3085, false, false, true, true, true, false},
    {3110, false, false, true, true, true, false},
    {3110, false, true, true, true, true, false},
    {9100, true, true, true, true, false, false},
    {9101, true, true, true, true, false, false},
    {9102, true, true, true, true, false, false},
    {9100, true, false, false, false, false, true},  // not a defMacro class
    {9102, true, false, false, false, false, true},
    {3000, false, false, false, false, false, true},  // unknown codes
    {3075, false, true, false, false, false, true},
    {9103, true, true, false, false, false, true},
    {-1, false, false, false, false, false, true},
};

INSTANTIATE_TEST_SUITE_P(Codes, StatusReport, ::testing::ValuesIn(kReportRows),
                         zemtest::UniqueNames(kReportRows, [](const ReportRow& row) {
                             // The row with code -1 prints as "code -1 value" and becomes "code
                             // minus1 value". Replacing one sign is enough, since the code is the
                             // one number in the text.
                             std::string text = ::testing::PrintToString(row);
                             const std::size_t sign = text.find('-');  // a name keeps no "-"
                             if (sign != std::string::npos) text.replace(sign, 1, "minus");
                             return text;
                         }));

// ---- module entry --------------------------------------------------------

TEST(Module, InstanceIsTheLibraryBaseAfterLoad) {
    void* handle = GetmorlaxInstance();
    ASSERT_NE(nullptr, handle);
#if !defined(_WIN32)
    Dl_info info;
    // dladdr answers 0 on failure, and info holds nothing usable then, hence the ASSERT.
    ASSERT_NE(0, dladdr(handle, &info));
    EXPECT_EQ(handle, info.dli_fbase) << "the handle is the base address of the object holding it";
    ASSERT_NE(nullptr, info.dli_fname);
    EXPECT_NE(nullptr, std::strstr(info.dli_fname, "zemmorlax")) << info.dli_fname;

    // The same object holds the library's own code (GetmorlaxInstance itself).
    void* handleFromDl = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    // With RTLD_NOLOAD, dlopen answers a handle just for an object already in the process, so
    // nothing new is loaded. It still adds a reference, which the dlclose below gives back.
    ASSERT_NE(nullptr, handleFromDl);
    void* symbol = dlsym(handleFromDl, "GetmorlaxInstance");
    ASSERT_NE(nullptr, symbol);
    Dl_info symbolInfo;
    ASSERT_NE(0, dladdr(symbol, &symbolInfo));
    EXPECT_EQ(handle, symbolInfo.dli_fbase);
    dlclose(handleFromDl);
#endif
}

TEST(Module, DllMainChangesHandleOnlyOnProcessAttach) {
    void* loaded = GetmorlaxInstance();
    // Stands in for a module handle. It just has to be an address that differs from the real one.
    int marker = 0;
    // Process detach, thread attach and thread detach. Just process attach, which is 1, may change
    // the stored handle.
    const DWORD otherReasons[] = {0, 2, 3};
    for (DWORD reason : otherReasons) {
        EXPECT_EQ(TRUE, DllMain(&marker, reason, nullptr)) << reason;
        EXPECT_EQ(loaded, GetmorlaxInstance()) << "reason " << reason << " changes nothing";
    }
    EXPECT_EQ(TRUE, DllMain(&marker, 1, nullptr));
    EXPECT_EQ(static_cast<void*>(&marker), GetmorlaxInstance());
    // The handle is shared by the whole process, so the address of the local marker must not stay
    // in it after this test.
    EXPECT_EQ(TRUE, DllMain(loaded, 1, nullptr));  // put the loader's handle back
    EXPECT_EQ(loaded, GetmorlaxInstance());
}

}  // namespace
