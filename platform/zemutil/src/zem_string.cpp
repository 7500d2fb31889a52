#include <zemutil/zem_string.h>

#include <cctype>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace {

const char* OrEmpty(const char* text) { return text ? text : ""; }

int Sign(int comparison) { return comparison < 0 ? -1 : (comparison > 0 ? 1 : 0); }

int FoldCase(char c) { return std::tolower(static_cast<unsigned char>(c)); }

int Position(std::string::size_type pos) {
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

// The length of text, refused before any copy is made when it would take
// a text of held bytes past the limit.
std::size_t CheckedLength(const char* text, std::size_t held) {
    const std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(zem_string::kMaxLength) - held) {
        throw std::length_error("zem_string: text longer than 2147483647 bytes");
    }
    return length;
}

}  // namespace

zem_string::zem_string() = default;

zem_string::zem_string(const char* text) {
    const char* from = OrEmpty(text);
    text_.assign(from, CheckedLength(from, 0));
}

zem_string::zem_string(const zem_string& other) = default;

zem_string::~zem_string() = default;

zem_string& zem_string::operator=(const zem_string& other) {
    if (this != &other) text_ = other.text_;
    return *this;
}

const char* zem_string::c_str() const { return text_.c_str(); }

int zem_string::length() const { return static_cast<int>(text_.size()); }  // never past kMaxLength

bool zem_string::empty() const { return text_.empty(); }

int zem_string::equals(const char* text) const { return Sign(text_.compare(OrEmpty(text))); }

int zem_string::equals(const zem_string& other) const { return Sign(text_.compare(other.text_)); }

int zem_string::equalsIgnoreCase(const char* text) const {
    const char* other = OrEmpty(text);
    std::size_t i = 0;
    for (; i < text_.size() && other[i] != '\0'; ++i) {
        int a = FoldCase(text_[i]);
        int b = FoldCase(other[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    if (i < text_.size()) return 1;
    if (other[i] != '\0') return -1;
    return 0;
}

int zem_string::indexOf(const char* text) const {
    if (!text) return -1;
    return Position(text_.find(text));
}

int zem_string::indexOf(char c) const { return Position(text_.find(c)); }

int zem_string::indexOf(char c, int from) const {
    if (from < 0) from = 0;
    if (from >= length()) return -1;
    return Position(text_.find(c, static_cast<std::size_t>(from)));
}

zem_string& zem_string::append(const char* text) {
    if (text) text_.append(text, CheckedLength(text, text_.size()));
    return *this;
}

zem_string& zem_string::append(char c) {
    if (text_.size() >= static_cast<std::size_t>(kMaxLength)) {
        throw std::length_error("zem_string: text longer than 2147483647 bytes");
    }
    text_.push_back(c);
    return *this;
}

void zem_string::substr(int start, int count, zem_string& out) const {
    std::string part;  // built apart, so out may be this object
    if (start >= 0 && start <= length() && count > 0) {
        part = text_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
    }
    out.text_.swap(part);
}

void zem_string::replace(const char* text) {
    const char* from = OrEmpty(text);
    std::string next(from, CheckedLength(from, 0));  // text may point into this object
    text_.swap(next);
}
