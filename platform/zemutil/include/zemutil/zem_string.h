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
//
// Every member function is out of line and the data members are private, so
// the layout can change without rebuilding callers, as long as the size
// stays: that of a vptr and a std::string. Short texts live inside the
// object (up to 27 bytes on 64-bit Linux, 19 on 32-bit Windows); longer ones
// take one heap block from the global operator new.
class ZEMUTIL_API zem_string {
public:
    static constexpr int kMaxLength = 2147483647;  // INT_MAX

    zem_string();
    zem_string(const char* text);  // null is taken as empty
    // The first length bytes of text, which may hold NULs and needs none
    // after them; null is taken as empty. A negative length throws
    // std::length_error.
    zem_string(const char* text, int length);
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
    // The first length bytes of text, as the constructor of the same form.
    zem_string& append(const char* text, int length);

    // Puts at most count characters from start into out; out of range gives empty.
    void substr(int start, int count, zem_string& out) const;
    // Afterwards the object holds text.
    void replace(const char* text);
    // Afterwards the object holds the first length bytes of text, as the
    // constructor of the same form. Keeps the heap block a longer text had,
    // so a buffer filled again and again allocates once.
    zem_string& assign(const char* text, int length);

private:
    bool onHeap() const;
    char* buffer() const;
    int capacity() const;
    int held() const;
    void setLength(int length);
    void adopt(char* block, int capacity);
    void assignBytes(const char* text, int length);
    void appendBytes(const char* text, int length);

    // The text and its NUL; on the heap, the block's address and capacity.
    // First and aligned, so that a leak checker scanning the object for
    // pointers finds the block.
    alignas(char*) char store_[sizeof(std::string) - sizeof(unsigned)];
    // The length; the top bit is set while the text is on the heap.
    unsigned size_;
};

#endif
