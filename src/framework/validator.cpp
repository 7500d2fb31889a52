// Validator: the value checks of the protocol. Beyond the historical
// scanner's behaviour, which callers rely on:
//   - ValidateEnum fails a value that contains "|" (it would match two entries);
//   - the number scanner fails a second ".", without a message of its own;
//   - CheckIntegerRange treats values outside the 32-bit signed range as
//     overflow (strtol on LP64 holds ten nines);
//   - every <cctype> call is given an unsigned char value.

#include <zemmorlax/Validator.h>

#include <zemmorlax/assert.h>
#include <zemutil/Log.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kSource[] = "Validator";

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool IsXDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

void LogError(const char* message) { Log::getLogger()->error(kSource, 0, message, 0); }

// The messages with a number: each format is a literal (checked by the
// compiler); the value text is never a format.
void LogExactRight(int right) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "There must be exactly %d digits to the right of the decimal", right);
    LogError(buffer);
}

void LogMaxLeft(int left) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "There must no more than %d digits to the left of the decimal", left);
    LogError(buffer);
}

void LogMaxRight(int right) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "There must be no more than %d digits to the right of the decimal",
                  right);
    LogError(buffer);
}

}  // namespace

Validator::Validator() {}

Validator& Validator::operator=(const Validator&) { return *this; }

bool Validator::ValidateBool(const zem_string* value) {
    ZEMMORLAX_ASSERT(value != NULL);
    if (value == NULL) return false;
    // By length first: no text is measured or compared more than once.
    const char* text = value->c_str();
    switch (value->length()) {
        case 1: return text[0] == '1' || text[0] == '0';
        case 4: return std::memcmp(text, "true", 4) == 0;
        case 5: return std::memcmp(text, "false", 5) == 0;
        default: return false;
    }
}

bool Validator::ValidateEnum(const zem_string* value, const zem_string& list) {
    ZEMMORLAX_ASSERT(value != NULL);
    if (value == NULL) return false;
    if (value->indexOf('|') >= 0) return false;  // "Accrual|Cash" is no single entry
    // The value between two bars, found in place: list.indexOf("|value|")
    // without building that text. A NUL ends the value, as it ends c_str().
    const char* wanted = value->c_str();
    const std::size_t length = std::strlen(wanted);
    const char* entries = list.c_str();
    const std::size_t size = static_cast<std::size_t>(list.length());
    if (size < length + 2) return false;
    for (std::size_t at = 0; at + length + 2 <= size; ++at) {
        const void* bar = std::memchr(entries + at, '|', size - length - 1 - at);
        if (!bar) return false;
        at = static_cast<std::size_t>(static_cast<const char*>(bar) - entries);
        if (entries[at + length + 1] == '|' && std::memcmp(entries + at + 1, wanted, length) == 0) return true;
    }
    return false;
}

bool Validator::ValidateString(const zem_string* value, int min, int max) {
    ZEMMORLAX_ASSERT(value != NULL);
    if (value == NULL) return false;
    const int length = value->length();
    return min <= length && length <= max;
}

bool Validator::ValidateAmount(const zem_string* value, int min, int max) {
    (void)min;
    (void)max;
    ZEMMORLAX_ASSERT(value != NULL);
    if (value == NULL) return false;
    if (value->empty()) return true;
    return CheckNumberFormat(value->c_str(), value->length(), true, 8, 2, true);
}

bool Validator::ValidateQuantity(const zem_string* value, int min, int max) {
    (void)min;
    (void)max;
    ZEMMORLAX_ASSERT(value != NULL);
    if (value == NULL) return false;
    if (value->empty()) return true;
    return CheckNumberFormat(value->c_str(), value->length(), true, 7, 5, false);
}

// A percent has the form of a quantity.
bool Validator::ValidatePercent(const zem_string* value, int min, int max) {
    return ValidateQuantity(value, min, max);
}

bool Validator::ValidatePrice(const zem_string* value, int min, int max) {
    ZEMMORLAX_ASSERT(value != NULL);
    if (value == NULL) return false;
    if (value->empty()) return true;
    if (CheckNumberFormat(value->c_str(), value->length(), true, 8, 2, false)) return true;
    // The price format's messages stay written; the quantity format decides.
    return ValidateQuantity(value, min, max);
}

bool Validator::ValidateInteger(const zem_string* value, int min, int max) {
    ZEMMORLAX_ASSERT(value != NULL);
    if (value == NULL) return false;
    if (value->empty()) return true;
    if (!CheckNumberFormat(value->c_str(), value->length(), true, 10, 0, false)) return false;
    return CheckIntegerRange(value->c_str(), min, max);
}

bool Validator::ValidateGUID(const zem_string* value) {
    ZEMMORLAX_ASSERT(value != NULL);
    if (value == NULL) return false;
    const int length = value->length();
    const char* text = value->c_str();
    if (length == 0) return true;
    if (length == 1) return text[0] == '0';
    if (length != 38) return false;
    if (text[0] != '{' || text[37] != '}') return false;
    for (int i = 1; i <= 36; ++i) {
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (text[i] != '-') return false;
        } else if (!IsXDigit(text[i])) {
            return false;
        }
    }
    return true;
}

bool Validator::CheckNumberFormat(const char* text, int length, bool signAllowed, int left, int right,
                                  bool exact) {
    // Step 1: the longest allowed text.
    const int maxLength = left + right + 1 + (signAllowed ? 1 : 0);
    if (length > maxLength) {
        LogError("Exceeded the maximum length allowed");
        return false;
    }

    // Step 2: where the point may stand (counted over the whole text).
    const int pointPosition = length < right ? 0 : length - right - 1;

    // Step 3: exactly `right` fraction digits.
    if (exact && (length <= right || text[pointPosition] != '.')) {
        LogExactRight(right);
        return false;
    }

    // Step 4: leading white space.
    int index = 0;
    // A digit is never white space, in any locale: most texts start with one.
    while (index < length && !IsDigit(text[index]) && IsSpace(text[index])) ++index;
    if (index == length) return false;

    // Step 5: the first remaining character.
    int leftDigits = 0;
    int rightDigits = 0;
    bool fraction = false;
    const char first = text[index];
    if (IsDigit(first)) {
        leftDigits = 1;
    } else if (first == '.') {
        fraction = true;
    } else if ((first == '-' || first == '+') && signAllowed) {
        // a sign
    } else {
        return false;
    }

    // Step 6: every further character; the position counter is 1 for the
    // character after the first remaining one (it does not count the skipped
    // white space, the point position does).
    bool failed = false;
    int position = 1;
    for (++index; index < length; ++index, ++position) {
        const char c = text[index];
        if (c == '.') {
            if (fraction) {  // a second point fails, without a message of its own
                failed = true;
                break;
            }
            fraction = true;
        } else if (fraction) {
            ++rightDigits;
            if (rightDigits > right) {
                LogMaxRight(right);
                failed = true;
                break;
            }
        } else {
            ++leftDigits;
            if (leftDigits > left) {
                LogMaxLeft(left);
                failed = true;
                break;
            }
        }
        if (!(IsDigit(c) || (c == '.' && position >= pointPosition))) {
            failed = true;
            break;
        }
    }

    // Step 7.
    if (leftDigits == 0 && rightDigits == 0) {
        LogError("No digits!");
        return false;
    }
    return !failed;
}

bool Validator::CheckIntegerRange(const char* text, int min, int max) {
    if (min == -1 && max == -1) return true;
    errno = 0;
    const long number = std::strtol(text, NULL, 10);
    // The protocol's integers are 32-bit; a wider long must not hold more.
    const bool overflow = errno == ERANGE || number < static_cast<long>(INT32_MIN) ||
                          number > static_cast<long>(INT32_MAX);
    if (overflow) return false;
    if (min != -1 && number < min) return false;
    if (max != -1 && number > max) return false;
    return true;
}
