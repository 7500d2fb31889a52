// Validator, table-driven: the scanner's edge cases, and where it is stricter
// than the historical scanner:
//   (a) an enumerated value containing "|" fails;
//   (b) a second "." fails the number scanner without a message of its own;
//   (c) integers outside the 32-bit signed range overflow;
//   (d) ctype calls get unsigned char values (bytes >= 0x80 are plain failures).

#include "support/capture.h"
#include "support/names.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Check { Bool, Enum, String, Amount, Quantity, Percent, Price, Integer, GUID };

const char* CheckName(Check check) {
    switch (check) {
        case Check::Bool: return "ValidateBool";
        case Check::Enum: return "ValidateEnum";
        case Check::String: return "ValidateString";
        case Check::Amount: return "ValidateAmount";
        case Check::Quantity: return "ValidateQuantity";
        case Check::Percent: return "ValidatePercent";
        case Check::Price: return "ValidatePrice";
        case Check::Integer: return "ValidateInteger";
        case Check::GUID: return "ValidateGUID";
    }
    return "?";
}

void PrintTo(Check check, std::ostream* os) { *os << CheckName(check); }

const char kAccounting[] = "|Accrual|Cash|";

// Message texts as the Validator formats them.
const char kTooLong[] = "Exceeded the maximum length allowed";
const char kExact2[] = "There must be exactly 2 digits to the right of the decimal";
const char kLeft7[] = "There must no more than 7 digits to the left of the decimal";
const char kLeft8[] = "There must no more than 8 digits to the left of the decimal";
const char kLeft10[] = "There must no more than 10 digits to the left of the decimal";
const char kRight2[] = "There must be no more than 2 digits to the right of the decimal";
const char kRight5[] = "There must be no more than 5 digits to the right of the decimal";
const char kNoDigits[] = "No digits!";

struct Row {
    Check check;
    std::string input;
    bool expected;
    std::vector<std::string> logs;  // every error logged under "Validator", in order
    int min = -1;                   // String, Integer (and passed to the others)
    int max = -1;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << CheckName(row.check) << "(\"" << zemtest::Printable(row.input) << "\", " << row.min << ", "
               << row.max << ")";
}

Row R(Check check, const std::string& input, bool expected, std::vector<std::string> logs = {}) {
    Row row;
    row.check = check;
    row.input = input;
    row.expected = expected;
    row.logs = std::move(logs);
    return row;
}

Row Ranged(Check check, const std::string& input, int min, int max, bool expected,
           std::vector<std::string> logs = {}) {
    Row row = R(check, input, expected, std::move(logs));
    row.min = min;
    row.max = max;
    return row;
}

bool RunCheck(Check check, const zem_string* value, int min, int max) {
    switch (check) {
        case Check::Bool: return Validator::ValidateBool(value);
        case Check::Enum: return Validator::ValidateEnum(value, zem_string(kAccounting));
        case Check::String: return Validator::ValidateString(value, min, max);
        case Check::Amount: return Validator::ValidateAmount(value, min, max);
        case Check::Quantity: return Validator::ValidateQuantity(value, min, max);
        case Check::Percent: return Validator::ValidatePercent(value, min, max);
        case Check::Price: return Validator::ValidatePrice(value, min, max);
        case Check::Integer: return Validator::ValidateInteger(value, min, max);
        case Check::GUID: return Validator::ValidateGUID(value);
    }
    return false;
}

const std::string kGuid = "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}";
const std::string kGuidLower = "{3f2504e0-4f89-11d3-9a0c-0305e82c3301}";

const Row kRows[] = {
    // ValidateBool: exact words, letter case counts.
    R(Check::Bool, "true", true),
    R(Check::Bool, "false", true),
    R(Check::Bool, "1", true),
    R(Check::Bool, "0", true),
    R(Check::Bool, "True", false),
    R(Check::Bool, "", false),
    R(Check::Bool, "yes", false),
    R(Check::Bool, "true ", false),

    // ValidateEnum against "|Accrual|Cash|".
    R(Check::Enum, "Cash", true),
    R(Check::Enum, "Accrual", true),
    R(Check::Enum, "cash", false),
    R(Check::Enum, "", false),
    R(Check::Enum, "Cas", false),
    R(Check::Enum, "Accrual|Cash", false),  // two entries with the bar between them
    R(Check::Enum, "|Cash", false),
    R(Check::Enum, "Cash|", false),

    // ValidateString with 0 and 31.
    Ranged(Check::String, std::string(31, 'x'), 0, 31, true),
    Ranged(Check::String, std::string(32, 'x'), 0, 31, false),
    Ranged(Check::String, "", 0, 31, true),
    Ranged(Check::String, "ab", 3, 31, false),

    // ValidateAmount: at most 8 left, exactly 2 right.
    R(Check::Amount, "1.50", true),
    R(Check::Amount, " 1.50", false),  // the point position counts the space, the counter does not
    R(Check::Amount, "12.50", true),
    R(Check::Amount, "-0.99", true),
    R(Check::Amount, "+1.00", true),
    R(Check::Amount, "", true),
    R(Check::Amount, ".50", true),
    R(Check::Amount, "12345678.90", true),
    R(Check::Amount, "12.5", false, {kExact2}),
    R(Check::Amount, "12", false, {kExact2}),
    R(Check::Amount, "123456789.12", false, {kLeft8}),
    R(Check::Amount, "1234567890.12", false, {kTooLong}),  // 13 characters
    R(Check::Amount, "abcdefghijklm", false, {kTooLong}),  // any text of 13 characters
    R(Check::Amount, "1a.50", false),
    R(Check::Amount, "1.5a", false),
    R(Check::Amount, "   ", false, {kExact2}),
    R(Check::Amount, "-.50", true),
    R(Check::Amount, "1.2.", false),  // a second point
    R(Check::Amount, "\xe9" "1.50", false),  // a byte over 0x7F

    // ValidateQuantity: at most 7 left, at most 5 right.
    R(Check::Quantity, "1.5", true),
    R(Check::Quantity, "+3", true),
    R(Check::Quantity, "-3", true),
    R(Check::Quantity, "", true),
    R(Check::Quantity, "1234567.12345", true),
    R(Check::Quantity, "1.123456", false),  // the point stands too far left: no message
    R(Check::Quantity, ".123456", false, {kRight5}),
    R(Check::Quantity, "12345678", false, {kLeft7}),
    R(Check::Quantity, "1.2.3", false),  // a second point
    R(Check::Quantity, "1..5", false),   // a second point
    R(Check::Quantity, "..", false, {kNoDigits}),  // a second point, and no digits
    R(Check::Quantity, ".", false, {kNoDigits}),
    R(Check::Quantity, "-", false, {kNoDigits}),
    R(Check::Quantity, "1a", false),
    R(Check::Quantity, "a", false),
    R(Check::Quantity, "-+1", false),
    R(Check::Quantity, " ", false),  // nothing after the white space: no message
    R(Check::Quantity, " 1.5", true),
    R(Check::Quantity, "12345678901234", false, {kLeft7}),   // 14 characters: longest allowed
    R(Check::Quantity, "123456789012345", false, {kTooLong}),
    R(Check::Quantity, "\xe9", false),     // a byte over 0x7F
    R(Check::Quantity, "1\xff", false),    // a byte over 0x7F

    // ValidatePercent: as ValidateQuantity.
    R(Check::Percent, "1.5", true),
    R(Check::Percent, "12.12345", true),
    R(Check::Percent, "1.2.3", false),  // a second point
    R(Check::Percent, ".", false, {kNoDigits}),
    R(Check::Percent, ".123456", false, {kRight5}),

    // ValidatePrice: 8 left, at most 2 right, or else what ValidateQuantity accepts.
    R(Check::Price, "10.99", true),
    R(Check::Price, "", true),
    R(Check::Price, "1.234", true),        // price format fails silently, quantity accepts
    R(Check::Price, "1.2345678", false),   // fails both, silently
    R(Check::Price, "1.2.3", false),       // a second point, in both formats
    R(Check::Price, "12345678.9", true),
    R(Check::Price, ".123", true, {kRight2}),            // price fails with its message ...
    R(Check::Price, ".123456", false, {kRight2, kRight5}),  // ... which stays written
    R(Check::Price, "123456789", false, {kLeft8, kLeft7}),

    // ValidateInteger with -1, -1: at most 10 digits, no fraction digits.
    R(Check::Integer, "12", true),
    R(Check::Integer, "-7", true),
    R(Check::Integer, "12.", true),  // the scanner takes a final point
    R(Check::Integer, "", true),
    R(Check::Integer, "1.5", false),
    R(Check::Integer, "12345678901", false, {kLeft10}),
    R(Check::Integer, "9999999999", true),  // no bounds: not converted
    // ValidateInteger with bounds.
    Ranged(Check::Integer, "0", 1, -1, false),
    Ranged(Check::Integer, "1", 1, -1, true),
    Ranged(Check::Integer, "9999999999", 1, -1, false),  // overflows the 32-bit range, on LP64 too
    Ranged(Check::Integer, "2147483647", 1, -1, true),
    Ranged(Check::Integer, "2147483648", 1, -1, false),   // outside the 32-bit range
    Ranged(Check::Integer, "-2147483648", -1, 0, true),
    Ranged(Check::Integer, "-2147483649", -1, 0, false),  // outside the 32-bit range
    Ranged(Check::Integer, "10", -1, 10, true),
    Ranged(Check::Integer, "11", -1, 10, false),
    Ranged(Check::Integer, "12.", 1, 12, true),

    // ValidateGUID.
    R(Check::GUID, "", true),
    R(Check::GUID, "0", true),
    R(Check::GUID, "1", false),
    R(Check::GUID, kGuid, true),
    R(Check::GUID, kGuidLower, true),
    R(Check::GUID, kGuid.substr(1, 36), false),                     // without braces
    R(Check::GUID, "{3F2504E0-4F89-11D3-9A0C-0305E82C330g}", false),  // a "g" among the digits
    R(Check::GUID, "{3F2504E0-4F89-11D3-9A0C-0305E82C3301)", false),
    R(Check::GUID, "(3F2504E0-4F89-11D3-9A0C-0305E82C3301}", false),
    R(Check::GUID, "{3F2504E0-4F8911-D3-9A0C-0305E82C3301}", false),  // dash misplaced
    R(Check::GUID, "{3F2504E0-4F89-11D3-9A0C-0305E82C33011}", false),  // 39 characters
    R(Check::GUID, "{3F2504E0-4F89-11D3-9A0C-0305E82C3\xff" "01}", false),  // a byte over 0x7F
};

class ValidatorTable : public ::testing::TestWithParam<Row> {};

TEST_P(ValidatorTable, AnswersAndLogs) {
    const Row& row = GetParam();
    zemtest::AssertCapture asserts;
    zemtest::LogCapture log;
    zem_string value(row.input.c_str());

    EXPECT_EQ(row.expected, RunCheck(row.check, &value, row.min, row.max));

    std::vector<std::string> messages;
    for (const zemtest::LogCapture::Entry& entry : log.entries) {
        EXPECT_EQ(LogLevel::Error, entry.level) << entry.message;
        EXPECT_EQ("Validator", entry.source) << entry.message;
        messages.push_back(entry.message);
    }
    EXPECT_EQ(row.logs, messages);
    EXPECT_TRUE(asserts.expressions.empty());
    EXPECT_EQ(row.input, value.c_str()) << "a check must not change its value";
}

INSTANTIATE_TEST_SUITE_P(Checks, ValidatorTable, ::testing::ValuesIn(kRows),
                         zemtest::UniqueNames(kRows, [](const Row& row) { return CheckName(row.check); }));

// A null value is a programming error in every check: one assertion on
// "value != NULL", then false, and nothing logged.
class ValidatorNull : public ::testing::TestWithParam<Check> {};

TEST_P(ValidatorNull, AssertsAndAnswersFalse) {
    zemtest::AssertCapture asserts;
    zemtest::LogCapture log;
    EXPECT_FALSE(RunCheck(GetParam(), nullptr, -1, -1));
    EXPECT_EQ(std::vector<std::string>{"value != NULL"}, asserts.expressions);
    EXPECT_TRUE(log.entries.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryCheck, ValidatorNull,
                         ::testing::Values(Check::Bool, Check::Enum, Check::String, Check::Amount,
                                           Check::Quantity, Check::Percent, Check::Price,
                                           Check::Integer, Check::GUID),
                         [](const ::testing::TestParamInfo<Check>& param) {
                             return std::string(CheckName(param.param));
                         });

// A value is never used as a format.
TEST(Validator, PercentSignsInValueAreNotFormats) {
    zemtest::LogCapture log;
    zem_string value("%s%n%d");
    EXPECT_FALSE(Validator::ValidateAmount(&value, -1, -1));
    ASSERT_EQ(1u, log.entries.size());
    EXPECT_EQ(kExact2, log.entries[0].message);
}

}  // namespace
