#ifndef ZEMMORLAX_VALIDATOR_H
#define ZEMMORLAX_VALIDATOR_H

#include <zemmorlax/export.h>
#include <zemutil/zem_string.h>

// The value checks of the protocol. Each takes a present value (null is a
// programming error) and answers whether it passes. The number checks log the
// reason of most failures under the source "Validator".
class ZEMMORLAX_API Validator {
public:
    static bool ValidateBool(const zem_string* value);
    static bool ValidateEnum(const zem_string* value, const zem_string& list);
    static bool ValidateString(const zem_string* value, int min, int max);
    static bool ValidateAmount(const zem_string* value, int min, int max);
    static bool ValidateQuantity(const zem_string* value, int min, int max);
    static bool ValidatePercent(const zem_string* value, int min, int max);
    static bool ValidatePrice(const zem_string* value, int min, int max);
    // -1 stands for an absent bound.
    static bool ValidateInteger(const zem_string* value, int min, int max);
    static bool ValidateGUID(const zem_string* value);

private:
    Validator();
    Validator& operator=(const Validator&);

    static bool CheckNumberFormat(const char* text, int length, bool signAllowed, int left, int right,
                                  bool exact);
    static bool CheckIntegerRange(const char* text, int min, int max);
};

#endif
