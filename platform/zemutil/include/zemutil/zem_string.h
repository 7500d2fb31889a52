#ifndef ZEMUTIL_ZEM_STRING_H
#define ZEMUTIL_ZEM_STRING_H

#include <zemutil/export.h>

#include <string>

// The product family's text class. Comparisons answer 0 on equality, as the
// family's callers expect.
//
// Lengths and positions are ints, so a text never holds more than kMaxLength
// bytes: a construction, append or replace that would go past it throws
// std::length_error and leaves the object as it was, rather than let
// length() wrap.
class ZEMUTIL_API zem_string {
public:
    static constexpr int kMaxLength = 2147483647;  // INT_MAX

    zem_string();
    zem_string(const char* text);  // null is taken as empty
    zem_string(const zem_string& other);
    virtual ~zem_string();
    zem_string& operator=(const zem_string& other);

    const char* c_str() const;
    int length() const;
    bool empty() const;

    int equals(const char* text) const;
    int equals(const zem_string& other) const;
    int equalsIgnoreCase(const char* text) const;

    // Position of the first occurrence, -1 when there is none.
    int indexOf(const char* text) const;
    int indexOf(char c) const;
    int indexOf(char c, int from) const;

    zem_string& append(const char* text);
    zem_string& append(char c);

    // Puts at most count characters from start into out; out of range gives empty.
    void substr(int start, int count, zem_string& out) const;
    // Afterwards the object holds text.
    void replace(const char* text);

private:
    std::string text_;
};

#endif
