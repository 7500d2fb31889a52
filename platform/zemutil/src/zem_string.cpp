#include <zemutil/zem_string.h>

#include <cctype>
#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>

// Callers built against the header before the text moved into the object
// still size it this way.
static_assert(sizeof(zem_string) == sizeof(void*) + sizeof(std::string),
              "zem_string keeps the size of a vptr and a std::string");

namespace {

const unsigned kHeapBit = 1u << 31;

// Inside the object: the text and its NUL; on the heap: the block, then its capacity.
constexpr std::size_t kStoreBytes = sizeof(std::string) - sizeof(unsigned);
constexpr int kInlineCapacity = static_cast<int>(kStoreBytes) - 1;
static_assert(sizeof(char*) + sizeof(int) <= kStoreBytes, "a heap text's block and capacity fit the store");

const char* OrEmpty(const char* text) { return text ? text : ""; }

int Sign(int comparison) { return comparison < 0 ? -1 : (comparison > 0 ? 1 : 0); }

int FoldCase(char c) { return std::tolower(static_cast<unsigned char>(c)); }

[[noreturn]] void TooLong() { throw std::length_error("zem_string: text longer than 2147483647 bytes"); }

// The length of text, refused before any copy is made when it would take
// a text of held bytes past the limit.
int CheckedLength(const char* text, int held) {
    const std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(zem_string::kMaxLength - held)) TooLong();
    return static_cast<int>(length);
}

int CheckedCount(int length, int held) {
    if (length < 0) throw std::length_error("zem_string: negative length");
    if (length > zem_string::kMaxLength - held) TooLong();
    return length;
}

// Room for capacity bytes and a NUL.
char* Allocate(int capacity) {
    return static_cast<char*>(::operator new(static_cast<std::size_t>(capacity) + 1));
}

// Appending doubles the room, so a text built piece by piece is copied a
// bounded number of times.
int Grown(int capacity, int needed) {
    const int doubled = capacity > zem_string::kMaxLength / 2 ? zem_string::kMaxLength : 2 * capacity;
    return needed > doubled ? needed : doubled;
}

int Compare(const char* a, std::size_t aLength, const char* b, std::size_t bLength) {
    const std::size_t common = aLength < bLength ? aLength : bLength;
    const int bytes = common ? std::memcmp(a, b, common) : 0;
    if (bytes != 0) return Sign(bytes);
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

}  // namespace

// The helpers are inline: calls between the class's own functions would
// otherwise go through the exported symbols' indirection.
inline bool zem_string::onHeap() const { return (size_ & kHeapBit) != 0; }

inline char* zem_string::buffer() const {
    if (!onHeap()) return const_cast<char*>(store_);
    char* block;
    std::memcpy(&block, store_, sizeof block);
    return block;
}

inline int zem_string::capacity() const {
    if (!onHeap()) return kInlineCapacity;
    int room;
    std::memcpy(&room, store_ + sizeof(char*), sizeof room);
    return room;
}

inline int zem_string::held() const { return static_cast<int>(size_ & ~kHeapBit); }

inline void zem_string::setLength(int length) {
    buffer()[length] = '\0';
    size_ = (size_ & kHeapBit) | static_cast<unsigned>(length);
}

// Takes block, which holds the text already, freeing the one held before.
inline void zem_string::adopt(char* block, int capacity) {
    if (onHeap()) ::operator delete(buffer());
    std::memcpy(store_, &block, sizeof block);
    std::memcpy(store_ + sizeof(char*), &capacity, sizeof capacity);
    size_ |= kHeapBit;
}

// text may point into this object's own text; length is within the limit.
inline void zem_string::assignBytes(const char* text, int length) {
    if (length <= capacity()) {
        std::memmove(buffer(), text, static_cast<std::size_t>(length));
    } else {
        char* block = Allocate(length);  // may throw: nothing has changed yet
        std::memcpy(block, text, static_cast<std::size_t>(length));
        adopt(block, length);
    }
    setLength(length);
}

// As assignBytes; length has been checked against the text already held.
inline void zem_string::appendBytes(const char* text, int length) {
    const int kept = held();
    const int total = kept + length;
    if (total <= capacity()) {
        std::memmove(buffer() + kept, text, static_cast<std::size_t>(length));
    } else {
        const int room = Grown(capacity(), total);
        char* block = Allocate(room);
        std::memcpy(block, buffer(), static_cast<std::size_t>(kept));
        std::memcpy(block + kept, text, static_cast<std::size_t>(length));
        adopt(block, room);
    }
    setLength(total);
}

zem_string::zem_string() : size_(0) { store_[0] = '\0'; }

zem_string::zem_string(const char* text) : size_(0) {
    store_[0] = '\0';
    const char* from = OrEmpty(text);
    assignBytes(from, CheckedLength(from, 0));
}

zem_string::zem_string(const char* text, int length) : size_(0) {
    store_[0] = '\0';
    const int checked = CheckedCount(length, 0);
    if (text) assignBytes(text, checked);
}

zem_string::zem_string(const zem_string& other) : size_(0) {
    store_[0] = '\0';
    assignBytes(other.buffer(), other.held());
}

zem_string::~zem_string() {
    if (onHeap()) ::operator delete(buffer());
}

zem_string& zem_string::operator=(const zem_string& other) {
    if (this != &other) assignBytes(other.buffer(), other.held());
    return *this;
}

const char* zem_string::c_str() const { return buffer(); }

int zem_string::length() const { return held(); }

bool zem_string::empty() const { return held() == 0; }

int zem_string::equals(const char* text) const {
    const char* other = OrEmpty(text);
    return Compare(buffer(), static_cast<std::size_t>(held()), other, std::strlen(other));
}

int zem_string::equals(const zem_string& other) const {
    return Compare(buffer(), static_cast<std::size_t>(held()), other.buffer(),
                   static_cast<std::size_t>(other.held()));
}

int zem_string::equalsIgnoreCase(const char* text) const {
    const char* mine = buffer();
    const int length = held();
    const char* other = OrEmpty(text);
    int i = 0;
    for (; i < length && other[i] != '\0'; ++i) {
        int a = FoldCase(mine[i]);
        int b = FoldCase(other[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    if (i < length) return 1;
    if (other[i] != '\0') return -1;
    return 0;
}

int zem_string::indexOf(const char* text) const {
    if (!text) return -1;
    const std::size_t wanted = std::strlen(text);
    const std::size_t length = static_cast<std::size_t>(held());
    if (wanted == 0) return 0;
    if (wanted > length) return -1;
    const char* mine = buffer();
    const std::size_t last = length - wanted;  // the last position it can start at
    for (std::size_t at = 0; at <= last;) {
        const void* first = std::memchr(mine + at, text[0], last - at + 1);
        if (!first) return -1;
        at = static_cast<std::size_t>(static_cast<const char*>(first) - mine);
        if (std::memcmp(mine + at, text, wanted) == 0) return static_cast<int>(at);
        ++at;
    }
    return -1;
}

int zem_string::indexOf(char c) const { return indexOf(c, 0); }

int zem_string::indexOf(char c, int from) const {
    if (from < 0) from = 0;
    const int length = held();
    if (from >= length) return -1;
    const char* mine = buffer();
    const void* found = std::memchr(mine + from, c, static_cast<std::size_t>(length - from));
    return found ? static_cast<int>(static_cast<const char*>(found) - mine) : -1;
}

zem_string& zem_string::append(const char* text) {
    if (text) appendBytes(text, CheckedLength(text, held()));
    return *this;
}

zem_string& zem_string::append(char c) {
    if (held() >= kMaxLength) TooLong();
    appendBytes(&c, 1);
    return *this;
}

zem_string& zem_string::append(const char* text, int length) {
    const int checked = CheckedCount(length, held());
    if (text) appendBytes(text, checked);
    return *this;
}

void zem_string::substr(int start, int count, zem_string& out) const {
    const int length = held();
    if (start >= 0 && start <= length && count > 0) {
        const int available = length - start;
        out.assignBytes(buffer() + start, count < available ? count : available);  // out may be this object
    } else {
        out.assignBytes("", 0);
    }
}

void zem_string::replace(const char* text) {
    const char* from = OrEmpty(text);
    assignBytes(from, CheckedLength(from, 0));
}

zem_string& zem_string::assign(const char* text, int length) {
    const int checked = CheckedCount(length, 0);
    if (text) {
        assignBytes(text, checked);
    } else {
        assignBytes("", 0);
    }
    return *this;
}
