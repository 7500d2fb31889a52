// The platform stand-ins: zem_string, Log, RequestStatus, MsgSetRequest,
// MsgSetResponse, TagDefs and MacroManager, as the library relies on them.

#include "support/capture.h"

#include <zemmorlax/lists.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#if defined(__linux__)
#include <errno.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// ---- zem_string ----------------------------------------------------------

TEST(ZemString, ConstructionAndCopy) {
    // Even the default object gives c_str() a real empty string, so a caller can read it without
    // asking first whether the text was set.
    zem_string empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(0, empty.length());
    EXPECT_STREQ("", empty.c_str());

    // A null pointer is taken as the empty text, the same rule that append, replace and the
    // counted forms keep further down.
    zem_string fromNull(static_cast<const char*>(nullptr));
    EXPECT_TRUE(fromNull.empty());

    zem_string text("Addr1");
    EXPECT_EQ(5, text.length());
    EXPECT_FALSE(text.empty());

    zem_string copy(text);
    // The source is changed after the copy was made; if the two shared storage, the copy would
    // read "Addr1x" here.
    text.append("x");
    EXPECT_STREQ("Addr1", copy.c_str()) << "a copy owns its text";

    copy = text;
    EXPECT_STREQ("Addr1x", copy.c_str());
    // The reference puts the same object on both sides of the assignment. This text is short; the
    // lengths that need a heap block go through the same step in the test of inline and heap
    // texts.
    const zem_string& alias = copy;
    copy = alias;
    EXPECT_STREQ("Addr1x", copy.c_str()) << "self-assignment keeps the text";
}

// The flags say whether the texts are equal, while the methods they are checked against answer 0
// for equal, hence the comparisons with zero below.
struct EqualsRow {
    const char* a;
    const char* b;
    bool equal;            // equals
    bool equalIgnoreCase;  // equalsIgnoreCase
};

TEST(ZemString, EqualsAnswersZeroWhenEqual) {
    // The pair "Cash" and "Cas" stands in both orders, so a comparison that stops at the end of
    // either text would be caught. Digits and the underscore have no case and must match as they
    // are.
    const EqualsRow rows[] = {
        {"Cash", "Cash", true, true},   {"Cash", "cash", false, true}, {"Cash", "Cas", false, false},
        {"Cas", "Cash", false, false},  {"", "", true, true},          {"", "a", false, false},
        {"ABC", "abd", false, false},   {"a1_", "A1_", false, true},
    };
    for (const EqualsRow& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
        zem_string a(row.a);
        // Just zero against non-zero is checked. The sign of an unequal answer is left open, so no
        // caller should order texts by it on the strength of these rows.
        EXPECT_EQ(row.equal, a.equals(row.b) == 0);
        EXPECT_EQ(row.equal, a.equals(zem_string(row.b)) == 0);
        EXPECT_EQ(row.equalIgnoreCase, a.equalsIgnoreCase(row.b) == 0);
    }
    // Null compares as the empty text: equal to "" and different from "x".
    EXPECT_EQ(0, zem_string("").equals(static_cast<const char*>(nullptr)));
    EXPECT_NE(0, zem_string("x").equalsIgnoreCase(nullptr));
}

TEST(ZemString, IndexOf) {
    zem_string text("name:field:x");
    EXPECT_EQ(4, text.indexOf(':'));
    // The second argument is the index where the search begins, and that index is itself searched.
    // The colons stand at 4 and 10, so a start of 5 finds 10 and a start of 4 finds 4. A start
    // past the end finds nothing, and a negative one counts as 0.
    EXPECT_EQ(10, text.indexOf(':', 5));
    EXPECT_EQ(4, text.indexOf(':', 4));
    EXPECT_EQ(-1, text.indexOf(':', 11));
    EXPECT_EQ(-1, text.indexOf(':', 100));
    EXPECT_EQ(4, text.indexOf(':', -3));
    EXPECT_EQ(-1, text.indexOf('#'));
    EXPECT_EQ(5, text.indexOf("field"));
    EXPECT_EQ(0, text.indexOf("name"));
    EXPECT_EQ(-1, text.indexOf("Field"));
    EXPECT_EQ(-1, text.indexOf(static_cast<const char*>(nullptr)));
    // The text looked for may hold the separator itself. The match begins after the leading bar,
    // at index 1.
    EXPECT_EQ(1, zem_string("|Accrual|Cash|").indexOf("Accrual|Cash"));
}

TEST(ZemString, AppendSubstrReplace) {
    zem_string text("unexpected tag '");
    // append returns the object, which lets the calls be chained, and a null piece adds nothing
    // and does not break the chain.
    text.append("FullName").append('\'').append(".").append(static_cast<const char*>(nullptr));
    EXPECT_STREQ("unexpected tag 'FullName'.", text.c_str());

    struct Row {
        int start;
        int count;
        const char* expected;
    };
    // The source has 10 characters. A count that runs past the end is cut, so 5,100 gives "field",
    // while a start at the end, a negative start or a negative count gives an empty text and no
    // error.
    const Row rows[] = {{0, 4, "name"}, {5, 5, "field"}, {5, 100, "field"}, {10, 0, ""},
                        {10, 1, ""},    {-1, 2, ""},     {2, -1, ""},       {0, 10, "name:field"}};
    zem_string source("name:field");
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + "," + std::to_string(row.count));
        // The output begins with other text, so the rows that expect "" also prove that the old
        // content was cleared and not merely left alone.
        zem_string out("previous");
        source.substr(row.start, row.count, out);
        EXPECT_STREQ(row.expected, out.c_str());
    }
    zem_string self("name:field");
    // Clearing the output before reading the source would lose the text here, because both are one
    // object.
    self.substr(5, 5, self);
    EXPECT_STREQ("field", self.c_str()) << "the output may be the source";

    zem_string unfilled;
    unfilled.replace("Unknown Tag");
    EXPECT_STREQ("Unknown Tag", unfilled.c_str());
    // "Unknown " is 8 characters, so the argument points at "Tag" inside the very buffer that is
    // about to be written.
    unfilled.replace(unfilled.c_str() + 8);
    EXPECT_STREQ("Tag", unfilled.c_str()) << "replace from the object's own text";
    unfilled.replace(nullptr);
    EXPECT_TRUE(unfilled.empty());
}

// Whether the text is held inside the object rather than in a heap block.
bool InObject(const zem_string& text) {
    const char* at = text.c_str();
    // The object's own bytes form a half-open range, so an address equal to the object's end
    // already counts as outside.
    const char* begin = reinterpret_cast<const char*>(&text);
    return at >= begin && at < begin + sizeof(zem_string);
}

// The longest text a fresh object holds inside itself.
int InlineLimit() {
    zem_string text;
    int length = 0;
    // The limit is measured and not assumed, because it depends on the platform's layout. The
    // append that pushes the text out of the object has been counted too, hence the subtraction:
    // if the 24th character moves the text to the heap, the answer is 23.
    while (InObject(text)) {
        text.append('a');
        ++length;
    }
    return length - 1;
}

// The letters run from a to z and start over, so a text that was shifted or cut does not match.
// Pattern(28) ends in "zab". A shorter pattern is a prefix of a longer one, which the appending
// test relies on.
std::string Pattern(int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
    return text;
}

// The length is compared first, and a mismatch leaves this helper before any byte is read at a
// wrong length; the calling test goes on. The bytes are then compared by count, so a NUL inside
// the text does not end the comparison.
void ExpectHolds(const std::string& expected, const zem_string& text) {
    ASSERT_EQ(static_cast<int>(expected.size()), text.length());
    EXPECT_EQ(expected, std::string(text.c_str(), static_cast<std::size_t>(text.length())));
    EXPECT_EQ('\0', text.c_str()[text.length()]) << "the text ends in a NUL";
}

// The lengths that matter to the storage: empty, around the inline limit,
// and well past it.
std::vector<int> EdgeLengths() {
    const int limit = InlineLimit();
    // With a limit of 23 these are 0, 1, 22, 23, 24, 25, 51 and 1000. The value above twice the
    // limit asks for more than a doubled inline buffer would hold.
    return {0, 1, limit - 1, limit, limit + 1, limit + 2, 2 * limit + 5, 1000};
}

// A leak checker finds blocks by scanning memory for aligned pointers: a
// long text's block must be one of the object's aligned words, or a
// zem_string that lives on (a global, say) is reported as a leak.
TEST(ZemString, KeepsAHeapBlockWhereALeakCheckerLooks) {
    const zem_string text(Pattern(4 * InlineLimit()).c_str());
    ASSERT_FALSE(InObject(text));
    const char* const block = text.c_str();
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(&text);
    bool found = false;
    // The loop visits the offsets where an aligned pointer can lie, and its bound keeps the last
    // word read within the object.
    for (std::size_t at = 0; at + sizeof(void*) <= sizeof text; at += alignof(void*)) {
        const char* word;
        // Copying the bytes out reads the word without treating the object's memory as a type it
        // may not have.
        std::memcpy(&word, bytes + at, sizeof word);
        found = found || word == block;
    }
    EXPECT_TRUE(found);
}

TEST(ZemString, KeepsItsSizeAndHoldsShortTextsInside) {
    // The size is that of a std::string and one more pointer, so a new data member that enlarges
    // the object stops the build here.
    static_assert(sizeof(zem_string) == sizeof(void*) + sizeof(std::string),
                  "callers built against the earlier layout size the object the same");
    const int limit = InlineLimit();
    // The common values fit on every platform: a list ID, a date and time.
    EXPECT_GE(limit, 19);
    // Both samples are 19 characters long, which is where the lower bound above comes from. The
    // temporary lives until the whole expression ends, so the address that is compared belongs to
    // a live object.
    EXPECT_TRUE(InObject(zem_string("80000001-1193421066")));
    EXPECT_TRUE(InObject(zem_string("2024-07-15T09:30:00")));
    for (int length : EdgeLengths()) {
        SCOPED_TRACE(length);
        const std::string text = Pattern(length);
        const zem_string fromText(text.c_str());
        const zem_string fromBytes(text.data(), length);
        const zem_string copied(fromText);
        for (const zem_string* made : {&fromText, &fromBytes, &copied}) {
            ExpectHolds(text, *made);
            // The border is exact: a text of the limit's length is still inside and one character
            // more is not. It holds alike for a text read up to its NUL, one given by count and a
            // copy.
            EXPECT_EQ(length <= limit, InObject(*made));
        }
    }
}

TEST(ZemString, CopiesAndAssignsBetweenInlineAndHeapTexts) {
    const std::vector<int> lengths = EdgeLengths();
    for (int from : lengths) {
        // Eight lengths in each role make 64 pairs, which cover every change of storage: inside to
        // inside, inside to heap, heap to inside and heap to heap.
        for (int to : lengths) {
            SCOPED_TRACE(std::to_string(from) + " into " + std::to_string(to));
            const std::string source = Pattern(from);
            // The old content is a run of one letter, so bytes left over from it stand out against
            // the pattern that replaces them.
            const std::string target(static_cast<std::size_t>(to), 'z');
            zem_string original(source.c_str());
            zem_string assigned(target.c_str());
            assigned = original;
            ExpectHolds(source, assigned);
            zem_string byBytes(target.c_str());
            byBytes.assign(source.data(), from);
            ExpectHolds(source, byBytes);
            zem_string replaced(target.c_str());
            replaced.replace(source.c_str());
            ExpectHolds(source, replaced);

            // Each owns its text: changing one leaves the others.
            original.append("!");
            ExpectHolds(source, assigned);
            assigned.replace("");
            ExpectHolds(source + "!", original);
        }
        SCOPED_TRACE(std::to_string(from) + " into itself");
        zem_string self(Pattern(from).c_str());
        const zem_string& alias = self;
        self = alias;
        ExpectHolds(Pattern(from), self);
        // Here the source is the whole of the object's own text, so the copy runs onto itself. The
        // length is handed over as a value before assign can change it.
        self.assign(self.c_str(), self.length());
        ExpectHolds(Pattern(from), self);
        self.replace(self.c_str());
        ExpectHolds(Pattern(from), self);
    }
}

TEST(ZemString, GrowsAcrossTheInlineLimitByAppending) {
    const int limit = InlineLimit();
    // The step also picks which append is used: 1 takes the single character form, other odd steps
    // the NUL-terminated form and even steps the counted one. The limit and its successor differ
    // in parity, so both longer forms meet a piece near the inline size.
    for (int step : {1, 3, limit, limit + 1}) {
        SCOPED_TRACE(step);
        zem_string text;
        std::string expected;
        while (static_cast<int>(expected.size()) < 4 * limit) {
            // The piece is the next slice of the pattern, so the expected text stays a pattern
            // itself: with a step of 3, "abc" is followed by "def".
            const std::string piece = Pattern(static_cast<int>(expected.size()) + step).substr(expected.size());
            if (step == 1) {
                text.append(piece[0]);
            } else if (step % 2) {
                text.append(piece.c_str());
            } else {
                text.append(piece.data(), step);
            }
            expected += piece;
            ExpectHolds(expected, text);
        }
    }
}

// A piece of the object's own text, appended or assigned, is read before the
// object's block is replaced or written over.
TEST(ZemString, TakesPiecesOfItsOwnText) {
    for (int length : EdgeLengths()) {
        // Two pieces are cut from the front below, one after the other, so shorter texts have
        // nothing to give.
        if (length < 2) continue;
        SCOPED_TRACE(length);
        const std::string text = Pattern(length);

        zem_string doubled(text.c_str());
        doubled.append(doubled.c_str());
        ExpectHolds(text + text, doubled);

        zem_string tail(text.c_str());
        // The piece begins inside the object's own text: "abc" becomes "abcbc". If growing
        // replaced the block before the piece was read, the pointer would refer to released
        // memory.
        tail.append(tail.c_str() + 1);
        ExpectHolds(text + text.substr(1), tail);

        zem_string bytes(text.c_str());
        bytes.append(bytes.c_str(), length - 1);
        ExpectHolds(text + text.substr(0, static_cast<std::size_t>(length - 1)), bytes);

        zem_string shifted(text.c_str());
        // Source and target overlap by all but one character. The copy has to allow for that, as
        // memmove does: "abc" becomes "bc", and the replace that follows leaves "c".
        shifted.assign(shifted.c_str() + 1, length - 1);
        ExpectHolds(text.substr(1), shifted);
        shifted.replace(shifted.c_str() + 1);
        ExpectHolds(text.substr(2), shifted);

        zem_string part(text.c_str());
        // A count equal to the full length, taken from index 1, reaches one past the end and is
        // cut, so length - 1 characters come back into the same object.
        part.substr(1, length, part);
        ExpectHolds(text.substr(1), part);
    }
}

TEST(ZemString, TakesAGivenLength) {
    const char embedded[] = "ab\0cd";
    // The array has six bytes with the terminator of the literal; the count of 5 takes everything
    // before it, the NUL in the middle included.
    zem_string withNul(embedded, 5);
    ExpectHolds(std::string(embedded, 5), withNul);
    EXPECT_EQ(2, withNul.indexOf('\0'));
    EXPECT_EQ(3, withNul.indexOf('c'));
    // The argument is a plain C string and ends at its NUL, so two bytes are compared with five.
    EXPECT_NE(0, withNul.equals("ab")) << "the bytes after a NUL count";
    // The two texts differ in the last byte, after the NUL; a comparison by strcmp would call them
    // equal.
    EXPECT_NE(0, withNul.equals(zem_string("ab\0ce", 5)));
    EXPECT_EQ(0, withNul.equals(zem_string(embedded, 5)));

    // The same rule for a text on the heap: the NUL comes right after as many bytes as fit inside,
    // and ten more follow it.
    const std::string longer = Pattern(InlineLimit()) + std::string(1, '\0') + Pattern(10);
    ExpectHolds(longer, zem_string(longer.data(), static_cast<int>(longer.size())));

    // There is no NUL after these bytes. The counted forms must stop at the count and write a
    // terminator of their own; the byte after "wxy" is a z.
    const char unterminated[4] = {'w', 'x', 'y', 'z'};
    ExpectHolds("wxy", zem_string(unterminated, 3));
    zem_string appended("v");
    // A count of zero adds nothing even though the pointer is valid, so "v" gains "wx" and no
    // more.
    appended.append(unterminated, 2).append(unterminated, 0);
    ExpectHolds("vwx", appended);

    ExpectHolds("", zem_string(nullptr, 3));
    zem_string fromNull("kept");
    fromNull.assign(nullptr, 3);
    EXPECT_TRUE(fromNull.empty()) << "null is empty, whatever the length";
    fromNull.append(nullptr, 3);
    EXPECT_TRUE(fromNull.empty());
}

// A refused text changes nothing, in the object or its block, whether the
// object held its text inside or on the heap.
TEST(ZemString, RefusedLengthsLeaveTheObjectAsItWas) {
    EXPECT_THROW(zem_string("abc", -1), std::length_error);
    // The three lengths put the text inside the object, just past the inline limit and well into
    // the heap.
    for (int length : {3, InlineLimit() + 1, 1000}) {
        SCOPED_TRACE(length);
        const std::string text = Pattern(length);
        zem_string held(text.c_str());
        // For a short text this address lies in the object itself, so the comparison below holds
        // for both kinds of storage.
        const char* block = held.c_str();
        EXPECT_THROW(held.assign("x", -1), std::length_error);
        EXPECT_THROW(held.append("x", -1), std::length_error);
        // Checked before a byte is read, so no buffer that long is needed.
        EXPECT_THROW(held.append("x", zem_string::kMaxLength), std::length_error);
        // This is the smallest length that must be refused: with 3 characters held it is the
        // maximum less 2, and together they make one more than the maximum. That sum does not fit
        // in an int.
        EXPECT_THROW(held.append("x", zem_string::kMaxLength - length + 1), std::length_error);
        ExpectHolds(text, held);
        EXPECT_EQ(block, held.c_str());
        // A further append proves that the refused calls left the length and the terminator fit
        // for use, and not merely the visible text.
        held.append("!");
        ExpectHolds(text + "!", held);
    }
}

// A text filled again and again, as a parser's buffer is, keeps its block.
TEST(ZemString, KeepsItsBlockWhenRefilled) {
    const std::string first = Pattern(200);
    zem_string buffer(first.c_str());
    const char* block = buffer.c_str();
    // None of these lengths exceeds the 200 the block already held. The 5 would fit inside a fresh
    // object, yet the text stays in the block it has.
    for (int length : {0, 5, 150, 200}) {
        SCOPED_TRACE(length);
        // Emptying by assign keeps the storage; the append after it finds the room still there.
        buffer.assign("", 0);
        const std::string next = Pattern(length);
        buffer.append(next.data(), length);
        ExpectHolds(next, buffer);
        EXPECT_EQ(block, buffer.c_str());
    }
    const zem_string copy(buffer);
    EXPECT_NE(block, copy.c_str()) << "a copy has a block of its own";
}

#if defined(__linux__)
// n bytes of 'a' and a NUL, of which only a few MiB are ever real memory.
// The bytes lie in a reserved range that is mapped two blocks at a time:
// reading an unmapped block faults, and the fault handler maps it (every
// block is the one block of a memory file, filled once) and unmaps the block
// before the one read last. A mapping counts as resident for each place it
// is mapped, so a text mapped whole would make the process as large as the
// text, however few pages it shares.
class LongText {
public:
    // Each step that fails returns with end_ still null, which makes Of answer null. The
    // destructor then gives back whatever had been obtained by that point.
    explicit LongText(std::size_t n) {
        // Rounds up to whole blocks: for 2^32 + 5 bytes and blocks of 2 MiB that is 2048 full
        // blocks and one more for the last 5 bytes, 2049 in all.
        blocks_ = (n + kBlock - 1) / kBlock;
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        size_ = blocks_ * kBlock + page;
        // This claims addresses but no memory. With no access allowed, the first read in a block
        // raises the signal that OnFault answers.
        void* base = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) return;
        base_ = static_cast<char*>(base);
        fd_ = memfd_create("zemtest-long-text", 0);
        if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(kBlock)) != 0) return;
        void* block = mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (block == MAP_FAILED) return;
        // The block is filled through a writable mapping that is dropped at once. The bytes stay
        // in the memory file and are seen again wherever Map places it.
        std::memset(block, 'a', kBlock);
        munmap(block, kBlock);
        // The end: a NUL right after the n bytes, in a zeroed page of its own.
        char* tail = base_ + blocks_ * kBlock;
        // Anonymous memory begins zeroed, which supplies the NUL. The text is laid so that it ends
        // at a block border, and any spare bytes lie before its start, not between its end and
        // this page.
        if (mmap(tail, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) return;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = &OnFault;
        // This flag selects the handler form with three arguments; the address that was read comes
        // in the second of them.
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        // Set before the handler is installed, so that a signal arriving right afterwards already
        // finds its object.
        active_ = this;
        if (sigaction(SIGSEGV, &action, &previous_) != 0) {
            active_ = nullptr;
            return;
        }
        // Set last, once everything a reader depends on is in place, because a non-null end_ is
        // what tells Of that the text can be used.
        end_ = tail;
        length_ = n;
    }
    ~LongText() {
        // The earlier handler comes back before the range is unmapped, so no fault can reach an
        // object whose mapping is gone. The check leaves the handler alone when this object did
        // not install one.
        if (active_ == this) {
            sigaction(SIGSEGV, &previous_, nullptr);
            active_ = nullptr;
        }
        if (base_) munmap(base_, size_);
        if (fd_ >= 0) close(fd_);
    }
    // Two objects with the same range and descriptor would both unmap and close them.
    LongText(const LongText&) = delete;
    LongText& operator=(const LongText&) = delete;

    // The last length bytes, with the NUL after them; null when the text
    // could not be mapped or is shorter.
    const char* Of(std::size_t length) const { return end_ && length <= length_ ? end_ - length : nullptr; }

    // Unmaps the blocks mapped and starts counting the blocks mapped anew.
    void Restart() {
        // The loop goes over the addresses of the two members, so each is unmapped if held and
        // then marked as holding no block.
        for (std::size_t* held : {&older_, &newer_}) {
            if (*held != kNone) Unmap(*held);
            *held = kNone;
        }
        mapped_ = 0;
    }
    // Blocks mapped since Restart: a reader that reads each byte once maps
    // each block of what it reads once.
    std::size_t Mapped() const { return mapped_; }
    // The blocks that the last length bytes lie in.
    std::size_t BlocksOf(std::size_t length) const {
        // The text ends at a block border, so the count follows from the block in which it begins.
        // For 2^31 bytes out of 2049 blocks that is block 1025, and 1024 blocks remain.
        return blocks_ - static_cast<std::size_t>(end_ - length - base_) / kBlock;
    }

private:
    // Blocks are placed at fixed addresses, so their size has to be a multiple of the page size.
    static constexpr std::size_t kBlock = std::size_t(2) << 20;
    // All bits set, a value that no block index reaches.
    static constexpr std::size_t kNone = ~std::size_t(0);

    static void OnFault(int, siginfo_t* info, void*) {
        // The mapping calls below may change errno, and the interrupted code could be about to
        // read it.
        const int saved = errno;
        LongText* self = active_;
        const char* at = static_cast<const char*>(info->si_addr);
        // The end is excluded, so a fault on the page that holds the NUL is not taken for one in
        // the text. When a block was mapped, returning from the handler repeats the read, which
        // now succeeds.
        const bool text = self && at >= self->base_ && at < self->end_;
        if (!text || !self->Map(static_cast<std::size_t>(at - self->base_) / kBlock)) {
            // Not a read of the text: the fault comes again when the handler
            // returns, and goes to whatever took it before.
            if (self) sigaction(SIGSEGV, &self->previous_, nullptr);
        }
        errno = saved;
    }

    // Maps block i; the block before the one mapped last goes, so that a
    // read across the border of two blocks finds both.
    bool Map(std::size_t i) {
        // The file offset is 0 for any i, so all blocks show the same bytes. The fixed address
        // puts the mapping over the reserved one without a gap.
        if (mmap(base_ + i * kBlock, kBlock, PROT_READ, MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd_, 0) == MAP_FAILED)
            return false;
        ++mapped_;
        // With blocks 7 and 8 mapped, a read in 9 drops 7 and keeps 8 and 9. Going back to 7 then
        // faults and is counted again, which is how a second pass over a long text shows in
        // Mapped.
        if (older_ != kNone) Unmap(older_);
        older_ = newer_;
        newer_ = i;
        return true;
    }
    void Unmap(std::size_t i) {
        // The block is covered with a fresh reservation and not unmapped, since a hole in the
        // range could be handed to some other allocation in the process.
        mmap(base_ + i * kBlock, kBlock, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
    }

    // A signal handler is given no object of ours, so it finds the text through this pointer. For
    // that reason one LongText can be in use at a time.
    static LongText* active_;
    struct sigaction previous_;
    char* base_ = nullptr;
    std::size_t blocks_ = 0;
    std::size_t size_ = 0;
    int fd_ = -1;
    const char* end_ = nullptr;
    std::size_t length_ = 0;
    std::size_t older_ = kNone;
    std::size_t newer_ = kNone;
    std::size_t mapped_ = 0;
};

LongText* LongText::active_ = nullptr;

bool UnderValgrind() {
    // Valgrind loads its helper libraries into the program through this variable; when it is unset
    // the answer is false.
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "vgpreload");
}

TEST(ZemString, RefusesATextPastTheIntRangeInsteadOfWrapping) {
    // Reading 2 GiB byte by byte takes minutes under valgrind.
    if (UnderValgrind()) GTEST_SKIP() << "too slow under valgrind";
    static_assert(zem_string::kMaxLength == INT_MAX, "lengths are ints");
    const std::size_t max = static_cast<std::size_t>(INT_MAX);
    const std::size_t wraps = (std::size_t(1) << 32) + 5;  // as an int, 5
    // One mapping serves every row: a shorter text is the tail end of this one, ending at the same
    // NUL.
    LongText text(wraps);
    ASSERT_NE(nullptr, text.Of(wraps)) << "could not map the text";

    // Each is refused having read its text at most once: before it copies
    // anything.
    struct Row {
        const char* label;
        std::size_t length;
        std::function<void(const char*)> take;
    };
    zem_string appended("kept");
    zem_string replaced("kept");
    zem_string two("ab");
    // The braces make a temporary; with parentheses the statement would declare a variable named
    // t. The last four rows hold their targets by reference, so that the content can be looked at
    // after the loop.
    const Row rows[] = {
        {"constructed, one past", max + 1, [](const char* t) { zem_string{t}; }},
        {"constructed, wrapping", wraps, [](const char* t) { zem_string{t}; }},
        {"appended, wrapping", wraps, [&](const char* t) { appended.append(t); }},
        {"appended, one past", max + 1, [&](const char* t) { appended.append(t); }},
        {"replaced", max + 1, [&](const char* t) { replaced.replace(t); }},
        // Together past the limit, though each alone is within it.
        {"appended to two bytes", max - 1, [&](const char* t) { two.append(t); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Without this the count of the row before would carry over, and blocks still mapped would
        // be read without being counted.
        text.Restart();
        EXPECT_THROW(row.take(text.Of(row.length)), std::length_error);
        // Finding the length reads each block once at most: 1024 blocks for the row one past the
        // limit. A copy would have to begin again at the front, where the blocks have been
        // dropped. Fewer blocks are fine, since a reader may stop as soon as the limit is passed.
        EXPECT_LE(text.Mapped(), text.BlocksOf(row.length)) << "the text was read again: copied before refused";
    }
    EXPECT_STREQ("kept", appended.c_str()) << "a refused append changes nothing";
    EXPECT_STREQ("kept", replaced.c_str());
    // 2 held and INT_MAX - 1 offered make INT_MAX + 1, so the append is refused and the two bytes
    // stay.
    EXPECT_EQ(2, two.length());
}
#endif

// Hosts derive their own texts from zem_string and hand them on as
// zem_string*; deleting one through that pointer must run the derived
// destructor.
class TrackedString : public zem_string {
public:
    TrackedString(const char* text, std::vector<std::string>& destroyed)
        : zem_string(text), destroyed_(destroyed) {}
    // A derived destructor runs before that of its base, so c_str() can still be read at this
    // point.
    ~TrackedString() override { destroyed_.push_back(c_str()); }

private:
    std::vector<std::string>& destroyed_;
};

TEST(ZemString, DestroysThroughBasePointer) {
    static_assert(std::has_virtual_destructor<zem_string>::value, "zem_string is a polymorphic base");
    // Declared before the owners, because the destructors write to it and it has to outlive them.
    std::vector<std::string> destroyed;
    std::unique_ptr<zem_string> owned(new TrackedString("x", destroyed));
    zem_string* base = new TrackedString("y", destroyed);
    EXPECT_TRUE(destroyed.empty());
    owned.reset();
    delete base;
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), destroyed)
        << "the derived destructor ran, with the text still there";
}

// ---- Log -----------------------------------------------------------------

TEST(Log, SinkReceivesWarnAndError) {
    zemtest::LogCapture log;
    Log::getLogger()->warn("VDNAccountAdd::HandleAggregate", 0, "unexpected tag 'FullName'.", 0);
    Log::getLogger()->error("Validator", 0, "No digits!", 0);
    // Checked with an assertion that ends the test, since the lines below index both entries.
    ASSERT_EQ(2u, log.entries.size());
    EXPECT_EQ(LogLevel::Warn, log.entries[0].level);
    EXPECT_EQ("VDNAccountAdd::HandleAggregate", log.entries[0].source);
    EXPECT_EQ("unexpected tag 'FullName'.", log.entries[0].message);
    EXPECT_EQ(LogLevel::Error, log.entries[1].level);
    EXPECT_EQ("Validator", log.entries[1].source);
    EXPECT_EQ("No digits!", log.entries[1].message);
}

TEST(Log, LoggerIsProcessWide) { EXPECT_EQ(Log::getLogger(), Log::getLogger()); }

TEST(Log, DefaultSinkWritesOneLineToStandardError) {
    Log::getLogger()->setSink(nullptr);
    ::testing::internal::CaptureStderr();
    // The message holds conversion marks and is expected back unchanged: it is text to print and
    // not a format, so a percent sign in user data does no harm.
    Log::getLogger()->warn("Src", 0, "one %s %d", 0);
    Log::getLogger()->error("Validator", 0, "No digits!", 0);
    const std::string written = ::testing::internal::GetCapturedStderr();
    // A line is the level, the source, a colon with a space, the message and one newline.
    EXPECT_EQ("warn Src: one %s %d\nerror Validator: No digits!\n", written);
}

TEST(Log, EmptySinkRestoresDefault) {
    std::vector<std::string> seen;
    // The sink refers to a local vector, so it has to be replaced before the test ends; the logger
    // is shared by the process and would call it later.
    Log::getLogger()->setSink([&seen](LogLevel, const char*, const char* message) { seen.push_back(message); });
    Log::getLogger()->error("S", 0, "captured", 0);
    // An empty function object has the same effect as the null pointer used above: output goes to
    // standard error again.
    Log::getLogger()->setSink(Log::Sink());
    ::testing::internal::CaptureStderr();
    Log::getLogger()->error("S", 0, "default", 0);
    EXPECT_EQ("error S: default\n", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ(std::vector<std::string>{"captured"}, seen);
}

// ---- RequestStatus -------------------------------------------------------

TEST(RequestStatus, StartsEmptyAndCopiesParameters) {
    RequestStatus status;
    EXPECT_EQ(0, status.GetStatus());
    // A parameter that was not set is a null pointer and not an empty text, so the two can be told
    // apart.
    EXPECT_EQ(nullptr, status.GetParam(1));
    EXPECT_EQ(nullptr, status.GetParam(2));

    status.SetStatus(3070);
    {
        // The texts are allocated here so that they are destroyed while the status lives on; a
        // stored pointer would then refer to released memory.
        std::unique_ptr<zem_string> value(new zem_string("too long"));
        std::unique_ptr<zem_string> name(new zem_string("Name"));
        status.SetParam(1, value.get());
        status.SetParam(2, name.get());
        value->replace("changed");
    }  // the caller's texts are gone
    EXPECT_EQ(3070, status.GetStatus());
    ASSERT_NE(nullptr, status.GetParam(1));
    ASSERT_NE(nullptr, status.GetParam(2));
    EXPECT_STREQ("too long", status.GetParam(1)->c_str());
    EXPECT_STREQ("Name", status.GetParam(2)->c_str());
    EXPECT_EQ(nullptr, status.GetParam(3));

    // Null removes one parameter, whereas Reset clears the status number and the parameters
    // together.
    status.SetParam(2, nullptr);
    EXPECT_EQ(nullptr, status.GetParam(2));

    status.Reset();
    EXPECT_EQ(0, status.GetStatus());
    EXPECT_EQ(nullptr, status.GetParam(1));
}

// ---- MsgSetRequest / MsgSetResponse ---------------------------------------

class TestRq : public MsgSetRequest {
public:
    // The name is returned by reference, so it is a member that lives as long as the request and
    // not a temporary.
    const zem_string& GetRqName() const override { return name_; }
    bool IsValid() override { return true; }
    bool SetStatus(RequestStatus&) const override { return false; }

private:
    zem_string name_{"TestRq"};
};

class TestRs : public MsgSetResponse {
public:
    explicit TestRs(MsgSetRequest* rq) : MsgSetResponse(rq) {}
    const zem_string& GetRsName() const override { return name_; }
    void Build(const zem_string&, XMLBuilderInterface&) override {}

private:
    zem_string name_{"TestRs"};
};

TEST(MsgSetRequest, Defaults) {
    TestRq rq;
    // The calls go through the base type, so what is checked is the answer a request gives when it
    // overrides none of these operations.
    MsgSetRequest& base = rq;
    EXPECT_EQ(nullptr, base.GetMacroMap());
    EXPECT_TRUE(base.ExpandAllMacros());
    EXPECT_FALSE(base.RequiresResponseBuilding());
    EXPECT_EQ(nullptr, base.GetRequestID());
}

TEST(MsgSetRequest, SetRequestIDCopies) {
    TestRq rq;
    {
        zem_string id("42");
        rq.SetRequestID(&id);
        // Changing the caller's text shows that the copy was made during the call.
        id.replace("changed");
    }
    ASSERT_NE(nullptr, rq.GetRequestID());
    EXPECT_STREQ("42", rq.GetRequestID()->c_str());

    // The argument is the text the request already holds. It must be read before the old one is
    // released, or the identifier is lost.
    rq.SetRequestID(rq.GetRequestID());  // its own text
    ASSERT_NE(nullptr, rq.GetRequestID());
    EXPECT_STREQ("42", rq.GetRequestID()->c_str());

    TestRq copy(rq);
    ASSERT_NE(nullptr, copy.GetRequestID());
    // Different addresses mean that each request releases its own text; a shared one would be
    // released twice.
    EXPECT_NE(rq.GetRequestID(), copy.GetRequestID()) << "a copy owns its identifier";
    EXPECT_STREQ("42", copy.GetRequestID()->c_str());

    TestRq assigned;
    assigned = rq;
    ASSERT_NE(nullptr, assigned.GetRequestID());
    EXPECT_NE(rq.GetRequestID(), assigned.GetRequestID());
    EXPECT_STREQ("42", assigned.GetRequestID()->c_str());

    rq.SetRequestID(nullptr);
    EXPECT_EQ(nullptr, rq.GetRequestID());
    EXPECT_STREQ("42", copy.GetRequestID()->c_str());

    // Assigning from a request without an identifier has to drop the one held, not keep the old
    // "42".
    assigned = rq;
    EXPECT_EQ(nullptr, assigned.GetRequestID());
}

// A request that holds a map, as the transaction add requests do.
class MapRq : public TestRq {
public:
    MacroMap* GetMacroMap() override { return &map_; }
    // The answer follows the map: while nothing has been put in it, no response needs building.
    bool RequiresResponseBuilding() const override { return !map_.empty(); }

private:
    MacroMap map_;
};

TEST(MsgSetResponse, ReachesItsRequestsMacroMap) {
    MapRq rq;
    TestRs rs(&rq);
    ASSERT_NE(nullptr, rs.GetRequest());
    // The response holds a pointer to the base type, so getting the same map back proves that the
    // overridden operation is reached.
    EXPECT_EQ(rq.GetMacroMap(), rs.GetRequest()->GetMacroMap()) << "through the base's virtual operation";
    EXPECT_FALSE(rs.GetRequest()->RequiresResponseBuilding());
    EXPECT_TRUE(rs.AddMacroDefinitions()) << "the default registers nothing, which is success";
}

TEST(MsgSetResponse, KeepsItsRequest) {
    TestRq rq;
    TestRs rs(&rq);
    // The request is a local of the test and the response refers to it without owning it, so the
    // request has to outlive its responses.
    EXPECT_EQ(&rq, rs.GetRequest());
    EXPECT_TRUE(rs.AddMacroDefinitions());
    TestRs copy(rs);
    EXPECT_EQ(&rq, copy.GetRequest()) << "the copy refers to the same request";
    TestRq other;
    TestRs assigned(&other);
    assigned = rs;
    EXPECT_EQ(&rq, assigned.GetRequest());
}

// ---- TagDefs -------------------------------------------------------------

struct TagRow {
    int tag;
    const char* name;
};

TEST(TagDefs, LooksUpBothWays) {
    const TagRow rows[] = {{19, "Addr1"}, {672, "MaxReturned"}, {684, "Name"}, {1106, "requestID"}};
    for (const TagRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A lookup that reported success without writing the name would leave "previous" behind.
        zem_string name("previous");
        EXPECT_TRUE(TagDefs::Lookup(static_cast<ETagID>(row.tag), name));
        EXPECT_STREQ(row.name, name.c_str());
        // The overload with one argument goes from name to number, so each row runs the table in
        // both directions.
        EXPECT_EQ(row.tag, static_cast<int>(TagDefs::Lookup(zem_string(row.name))));
    }
    // The constants are compiled into callers as numbers, so they have to agree with what the
    // table answers.
    EXPECT_EQ(19, static_cast<int>(TAG_Addr1));
    EXPECT_EQ(1106, static_cast<int>(TAG_requestID));
}

TEST(TagDefs, UnknownTagLeavesNameUntouched) {
    // Tag 0 is a real tag (APAccountRef), so it is no stand-in for "none".
    const int unknown[] = {-1, -2, 987654};
    for (int tag : unknown) {
        zem_string name("untouched");
        EXPECT_FALSE(TagDefs::Lookup(static_cast<ETagID>(tag), name)) << tag;
        EXPECT_STREQ("untouched", name.c_str());
    }
}

TEST(TagDefs, TagZeroIsARealTag) {
    zem_string name;
    EXPECT_TRUE(TagDefs::Lookup(static_cast<ETagID>(0), name));
    EXPECT_STREQ("APAccountRef", name.c_str());
    EXPECT_EQ(0, TagDefs::Lookup(zem_string("APAccountRef")));
}

TEST(TagDefs, NameLookupIsExact) {
    // These are near misses of a known name: other case, a space after or before it, and a prefix
    // of it. None is trimmed or folded.
    const char* unknown[] = {"addr1", "Addr1 ", " Addr1", "Addr", "", "NoSuchElementAnywhere"};
    for (const char* name : unknown) {
        EXPECT_EQ(TAG_UNKNOWN, TagDefs::Lookup(zem_string(name))) << '"' << name << '"';
    }
}

TEST(TagDefs, ConfidentialElementsAreTheCardAndNationalInsuranceNumbers) {
    for (const char* name : {"CreditCardNumber", "NiNumber", "VendorTaxIdent"}) {
        SCOPED_TRACE(name);
        const ETagID tag = TagDefs::Lookup(zem_string(name));
        ASSERT_NE(TAG_UNKNOWN, tag);
        EXPECT_TRUE(TagDefs::IsConfidential(tag));
        EXPECT_TRUE(TagDefs::IsConfidential(zem_string(name)));
    }
    // These resemble the confidential names but differ: some share their beginning and one differs
    // in case alone. An unknown name answers false and is no error.
    for (const char* name : {"Name", "CreditCardInfo", "CreditCardAddress", "AccountNumber", "creditcardnumber",
                             "", "NoSuchElement"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(TagDefs::IsConfidential(zem_string(name)));
    }
    EXPECT_FALSE(TagDefs::IsConfidential(TAG_UNKNOWN));
}

TEST(TagDefs, MaskedKeepsTheLastFourCharacters) {
    // Spaces count as characters and are masked too: the card number in groups has 19 characters
    // and gets 15 stars. Four characters or fewer come back unmasked, since all of them are among
    // the last four.
    const struct {
        const char* text;
        const char* masked;
    } rows[] = {
        {"4111111111111111", "************1111"},
        {"4111 1111 1111 1111", "***************1111"},
        {"AB123456C", "*****456C"},
        {"12345", "*2345"},
        {"1234", "1234"},
        {"12", "12"},
        {"", ""},
        // Characters, not bytes: one star for each, and no sequence cut.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "**\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"12345\xF0\x9F\x98\x80", "**345\xF0\x9F\x98\x80"},
        // Broken UTF-8 cannot make more than four characters' bytes kept.
        {"123456\x80\x80\x80\x80\x80\x80", "***456\x80\x80\x80\x80\x80\x80"},
        {"\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80",
         "*\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // The rows of broken bytes bound what is kept: of 20 stray bytes 16 remain, four
        // characters of at most four bytes each.
        EXPECT_STREQ(row.masked, TagDefs::Masked(zem_string(row.text)).c_str());
    }
}

// ---- MacroManager --------------------------------------------------------

class MacroManagerTest : public ::testing::Test {
protected:
    // The registry is shared by the whole process. A name left behind by one test would be refused
    // in the next, so it is emptied on both sides of each test.
    void SetUp() override { mm->Clear(); }
    void TearDown() override { mm->Clear(); }
    MacroManager* mm = MacroManager::GetMacroManager();
};

TEST_F(MacroManagerTest, IsOneRegistry) { EXPECT_EQ(mm, MacroManager::GetMacroManager()); }

TEST_F(MacroManagerTest, DecomposeMacro) {
    struct Row {
        const char* text;  // null: no text at all
        bool accepted;
        const char* name;
        const char* field;
    };
    // The split is at the first colon, so "a:b:c" gives the name a and the field b:c. A missing
    // field and an empty one both come back as "". Without a name the call fails.
    const Row rows[] = {
        {"Inv1", true, "Inv1", ""},
        {"Inv1:TxnID", true, "Inv1", "TxnID"},
        {"Inv1:", true, "Inv1", ""},
        {"a:b:c", true, "a", "b:c"},
        {":TxnID", false, "before", "before"},
        {"", false, "before", "before"},
        {nullptr, false, "before", "before"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text ? row.text : "<null>");
        // The starting value shows in the refused rows that a failed call leaves both outputs
        // untouched.
        zem_string name("before");
        zem_string field("before");
        zem_string text(row.text);
        // For the null row the pointer itself is null, which is a different case from a pointer to
        // an empty text; both are refused.
        EXPECT_EQ(row.accepted, mm->DecomposeMacro(row.text ? &text : nullptr, name, field));
        EXPECT_STREQ(row.name, name.c_str());
        EXPECT_STREQ(row.field, field.c_str());
    }
}

TEST_F(MacroManagerTest, NameQuestions) {
    struct Row {
        std::string name;
        bool tooLong;
        bool invalid;
    };
    const int max = MacroManager::kMaxNameLength;
    // A name begins with a letter or an underscore and goes on with letters, digits and
    // underscores; bytes outside ASCII are refused. Too long and invalid are separate answers: one
    // character past the limit is too long and still valid.
    const Row rows[] = {
        {"Inv1", false, false},
        {"_x9", false, false},
        {std::string(max, 'a'), false, false},
        {std::string(max + 1, 'a'), true, false},
        {"", false, true},
        {"1abc", false, true},
        {"a-b", false, true},
        {"a b", false, true},
        {"\xe9t\xe9", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        zem_string name(row.name.c_str());
        EXPECT_EQ(row.tooLong, mm->MacroNameTooLong(name));
        EXPECT_EQ(row.invalid, mm->MacroNameInvalid(name));
        EXPECT_FALSE(mm->MacroNameDefined(name));
        // Length is asked by the definer; the registry takes any valid name.
        EXPECT_EQ(!row.invalid, mm->AddMacroDefinition(zem_string("TxnID"), name, zem_string("ID-1")));
        // A refused definition leaves no trace, so the name is defined exactly when it was valid.
        EXPECT_EQ(!row.invalid, mm->MacroNameDefined(name));
    }
}

TEST_F(MacroManagerTest, PointerFormsAnswerAsTheReferenceForms) {
    zem_string defined("Inv1");
    zem_string reserved("Bill7");
    zem_string fresh("Est2");
    zem_string tooLong(std::string(MacroManager::kMaxNameLength + 1, 'a').c_str());
    zem_string invalid("9x");
    ASSERT_TRUE(mm->AddMacroDefinition(zem_string("TxnID"), defined, zem_string("T-1")));
    ASSERT_TRUE(mm->ReserveNameForUse(reserved));
    // The five names stand for the states a name can be in: defined, reserved, unused, too long
    // and badly formed.
    for (const zem_string* name : {&defined, &reserved, &fresh, &tooLong, &invalid}) {
        SCOPED_TRACE(name->c_str());
        EXPECT_EQ(mm->MacroNameDefined(*name), mm->MacroNameDefined(name));
        EXPECT_EQ(mm->MacroNameTooLong(*name), mm->MacroNameTooLong(name));
        EXPECT_EQ(mm->MacroNameInvalid(*name), mm->MacroNameInvalid(name));
    }
    // A null name is neither defined nor too long, but it is invalid, so a caller that checks
    // validity stops there.
    EXPECT_FALSE(mm->MacroNameDefined(static_cast<const zem_string*>(nullptr)));
    EXPECT_FALSE(mm->MacroNameTooLong(static_cast<const zem_string*>(nullptr)));
    EXPECT_TRUE(mm->MacroNameInvalid(static_cast<const zem_string*>(nullptr)));
    EXPECT_FALSE(mm->ReserveNameForUse(static_cast<const zem_string*>(nullptr)));

    const zem_string field("TxnID");
    const zem_string id("T-2");
    EXPECT_FALSE(mm->AddMacroDefinition(nullptr, &fresh, &id));
    EXPECT_FALSE(mm->AddMacroDefinition(&field, nullptr, &id));
    EXPECT_FALSE(mm->AddMacroDefinition(&field, &fresh, nullptr));
    EXPECT_FALSE(mm->MacroNameDefined(fresh)) << "a refused pointer call changes nothing";
    EXPECT_TRUE(mm->ReserveNameForUse(&fresh));
    // The definition takes over the reservation made one line earlier, whereas a name that already
    // has a definition is refused.
    EXPECT_TRUE(mm->AddMacroDefinition(&field, &fresh, &id));
    EXPECT_FALSE(mm->AddMacroDefinition(&field, &defined, &id));
}

TEST_F(MacroManagerTest, RefusedDefinitionChangesNothing) {
    zem_string name("1abc");
    EXPECT_TRUE(mm->ReserveNameForUse(name)) << "a reservation does not ask for validity";
    EXPECT_FALSE(mm->AddMacroDefinition(zem_string("TxnID"), name, zem_string("T-1")));
    EXPECT_TRUE(mm->MacroNameDefined(name)) << "the reservation stays";
    MacroEntry* entry = nullptr;
    // The name counts as taken but has no entry, so it cannot be expanded.
    EXPECT_FALSE(mm->ExpandMacro(&name, &entry));

    zem_string taken("Inv1");
    ASSERT_TRUE(mm->AddMacroDefinition(zem_string("TxnID"), taken, zem_string("first")));
    // Field and identifier both differ from the first definition, so the checks below would show
    // even a partial overwrite.
    EXPECT_FALSE(mm->AddMacroDefinition(zem_string("TxnLineID"), taken, zem_string("second")));
    ASSERT_TRUE(mm->ExpandMacro(&taken, &entry));
    EXPECT_STREQ("first", entry->GetIdentifier().c_str());
    EXPECT_STREQ("TxnID", entry->GetField().c_str());
}

TEST_F(MacroManagerTest, DefineExpandAndClear) {
    zem_string name("Inv1");
    MacroEntry stale(zem_string("f"), zem_string("i"));
    // The pointer begins at a real entry, so the null found after the failed call was written by
    // the call and was not there before.
    MacroEntry* entry = &stale;
    EXPECT_FALSE(mm->ExpandMacro(&name, &entry));
    EXPECT_EQ(nullptr, entry);
    EXPECT_FALSE(mm->ExpandMacro(nullptr, &entry));

    EXPECT_TRUE(mm->AddMacroDefinition(zem_string("TxnID"), name, zem_string("123-456")));
    EXPECT_TRUE(mm->MacroNameDefined(name));
    EXPECT_FALSE(mm->AddMacroDefinition(zem_string("TxnID"), name, zem_string("789")))
        << "an already-defined name is refused";

    ASSERT_TRUE(mm->ExpandMacro(&name, &entry));
    ASSERT_NE(nullptr, entry);
    EXPECT_STREQ("123-456", entry->GetIdentifier().c_str());
    EXPECT_STREQ("TxnID", entry->GetField().c_str());
    MacroEntry* again = nullptr;
    ASSERT_TRUE(mm->ExpandMacro(&name, &again));
    EXPECT_EQ(entry, again) << "the registry owns one entry per name";

    zem_string other("inv1");
    EXPECT_FALSE(mm->ExpandMacro(&other, &again)) << "names are case-sensitive";

    // Entries belong to the registry, so a pointer taken before this call must not be read after
    // it; the checks below go by name again.
    mm->Clear();
    EXPECT_FALSE(mm->MacroNameDefined(name));
    EXPECT_FALSE(mm->ExpandMacro(&name, &again));
}

TEST_F(MacroManagerTest, ReservedNameCountsAsDefinedUntilItsDefinition) {
    zem_string name("Bill7");
    EXPECT_TRUE(mm->ReserveNameForUse(name));
    EXPECT_TRUE(mm->MacroNameDefined(name)) << "a second defMacro of the name is caught while parsing";
    EXPECT_FALSE(mm->ReserveNameForUse(name));
    MacroEntry* entry = nullptr;
    EXPECT_FALSE(mm->ExpandMacro(&name, &entry)) << "a reservation has no identifier yet";

    // A reserved name accepts its one definition and moves from reserved to defined. The empty
    // field does not stand in the way.
    EXPECT_TRUE(mm->AddMacroDefinition(zem_string(""), name, zem_string("TX-1")));
    EXPECT_TRUE(mm->MacroNameDefined(name));
    EXPECT_FALSE(mm->ReserveNameForUse(name));
    ASSERT_TRUE(mm->ExpandMacro(&name, &entry));
    EXPECT_STREQ("TX-1", entry->GetIdentifier().c_str());

    mm->Clear();
    EXPECT_FALSE(mm->MacroNameDefined(name));
    EXPECT_TRUE(mm->ReserveNameForUse(name));
}

// A name is all of its bytes, as a host's own parser may hand it: one that
// holds a NUL is neither the name before the NUL nor takes it.
TEST_F(MacroManagerTest, ANameHoldingANulIsNotTheNameBeforeIt) {
    ASSERT_TRUE(mm->AddMacroDefinition(zem_string("TxnID"), zem_string("Reg"), zem_string("T-1")));
    ASSERT_TRUE(mm->ReserveNameForUse(zem_string("Held")));
    // The byte counts are needed because a std::string made from the literal alone would end at
    // the NUL: "Reg" and its NUL are 4 bytes, with the x 5.
    const std::string names[] = {std::string("Reg\0x", 5), std::string("Reg\0", 4), std::string("Held\0x", 6),
                                 std::string("Est2\0x", 6)};
    for (const std::string& bytes : names) {
        SCOPED_TRACE(bytes.c_str());
        const zem_string name(bytes.data(), static_cast<int>(bytes.size()));
        MacroEntry* entry = nullptr;
        EXPECT_FALSE(mm->ExpandMacro(&name, &entry));
        EXPECT_EQ(nullptr, entry);
        EXPECT_FALSE(mm->MacroNameDefined(name));
        // A NUL is not a character a name may hold, so the definition is refused; a reservation
        // asks for no such thing and succeeds.
        EXPECT_TRUE(mm->MacroNameInvalid(name));
        EXPECT_FALSE(mm->AddMacroDefinition(zem_string("TxnID"), name, zem_string("T-2")));
        EXPECT_TRUE(mm->ReserveNameForUse(name)) << "a name of its own, not yet taken";
        EXPECT_TRUE(mm->MacroNameDefined(name));
    }
    MacroEntry* entry = nullptr;
    const zem_string defined("Reg");
    ASSERT_TRUE(mm->ExpandMacro(&defined, &entry));
    EXPECT_STREQ("T-1", entry->GetIdentifier().c_str());
    const zem_string held("Held");
    EXPECT_FALSE(mm->ExpandMacro(&held, &entry)) << "still only reserved";
    const zem_string fresh("Est2");
    EXPECT_FALSE(mm->MacroNameDefined(fresh)) << "reserving \"Est2\\0x\" left it free";
    EXPECT_TRUE(mm->ReserveNameForUse(fresh));
    EXPECT_TRUE(mm->AddMacroDefinition(zem_string("TxnID"), fresh, zem_string("T-3")));
}

// Hosts that parse on several threads use the one registry from all of
// them; each thread's names stay its own and every answer stays right.
TEST_F(MacroManagerTest, ThreadsDefineAndExpandAtOnce) {
    const int threads = 8;
    const int names = 400;
    // The workers add up wrong answers here, and the one check comes after they have all been
    // joined.
    std::atomic<int> wrong(0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The thread's number is captured by value because the loop changes it while the thread
        // runs. The rest is captured by reference and stays valid, since the threads are joined
        // before the test ends.
        workers.emplace_back([&, t] {
            for (int i = 0; i < names; ++i) {
                const std::string base = "T" + std::to_string(t) + "_" + std::to_string(i);
                const zem_string name(base.c_str());
                const zem_string reserved((base + "r").c_str());
                const zem_string id(("ID-" + base).c_str());
                if (!mm->ReserveNameForUse(reserved)) ++wrong;
                if (!mm->AddMacroDefinition(zem_string("TxnID"), name, id)) ++wrong;
                if (mm->AddMacroDefinition(zem_string("TxnID"), name, id)) ++wrong;  // taken
                MacroEntry* entry = nullptr;
                // The order of the conditions matters: the entry is read only if the call
                // succeeded and gave a pointer.
                if (!mm->ExpandMacro(&name, &entry) || !entry || entry->GetIdentifier().equals(id) != 0) ++wrong;
                if (!mm->MacroNameDefined(reserved) || mm->ReserveNameForUse(reserved)) ++wrong;
                // A name of another thread, defined or not yet.
                const zem_string other(("T" + std::to_string((t + 1) % threads) + "_" + std::to_string(i)).c_str());
                // Thread 7 asks for the names of thread 0, and the others for those of the next.
                // Not finding one is fine, but an entry that is found has to be complete, with its
                // field already readable.
                if (mm->ExpandMacro(&other, &entry) && entry->GetField().equals("TxnID") != 0) ++wrong;
            }
        });
    }
    // Joining makes the workers' changes visible to this thread and leaves the registry at rest
    // for the checks below.
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(0, wrong.load());

    // Every entry is there, each answering its own identifier, and the
    // pointers handed out stay those of the registry until Clear.
    MacroEntry* first = nullptr;
    const zem_string firstName("T0_0");
    ASSERT_TRUE(mm->ExpandMacro(&firstName, &first));
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < names; ++i) {
            const std::string base = "T" + std::to_string(t) + "_" + std::to_string(i);
            const zem_string name(base.c_str());
            MacroEntry* entry = nullptr;
            ASSERT_TRUE(mm->ExpandMacro(&name, &entry)) << base;
            EXPECT_STREQ(("ID-" + base).c_str(), entry->GetIdentifier().c_str());
        }
    }
    MacroEntry* again = nullptr;
    ASSERT_TRUE(mm->ExpandMacro(&firstName, &again));
    // The same address after 3200 further lookups: expanding a name hands out the stored entry and
    // makes no new one.
    EXPECT_EQ(first, again);
    EXPECT_STREQ("ID-T0_0", first->GetIdentifier().c_str());
}

}  // namespace
