#include "sax_driver.h"

#include "registry.h"

#include <zemcore/TagDefs.h>

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace zemhost {

namespace {

const int kAggregateTags[] = {
#define ZEMGEN_AGGREGATE_TAG(tag) tag,
#include <zemgen/aggregate_tags.def>
#undef ZEMGEN_AGGREGATE_TAG
    -1,  // keeps the array non-empty
};

std::vector<bool> BuildAggregateSet() {
    int highest = -1;
    for (int tag : kAggregateTags) highest = tag > highest ? tag : highest;
    std::vector<bool> set(static_cast<size_t>(highest + 1), false);
    for (int tag : kAggregateTags) {
        if (tag >= 0) set[static_cast<size_t>(tag)] = true;
    }
    return set;
}

bool IsBlank(const zem_string& text) {
    const char* p = text.c_str();
    for (const char* end = p + text.length(); p != end; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') return false;
    }
    return true;
}

template <class Word>
Word Load(const char* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Whether the length bytes at a and b are the same: inline, since names are
// short and a call to memcmp costs as much as comparing one. A tail shorter
// than a word is read as the last word, over bytes already compared.
inline bool SameBytes(const char* a, const char* b, size_t length) {
    if (length >= 8) {
        for (size_t i = 0; i + 8 <= length; i += 8) {
            if (Load<uint64_t>(a + i) != Load<uint64_t>(b + i)) return false;
        }
        return Load<uint64_t>(a + length - 8) == Load<uint64_t>(b + length - 8);
    }
    if (length >= 4) {
        return Load<uint32_t>(a) == Load<uint32_t>(b) &&
               Load<uint32_t>(a + length - 4) == Load<uint32_t>(b + length - 4);
    }
    for (size_t i = 0; i < length; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// Stands for a request entry not yet looked up.
const RequestEntry kUnresolved{};

constexpr size_t kChunkSize = 64 * 1024;
// expat scans an unfinished token again on every call, so a chunk that
// completed nothing is followed by one twice its size: a long token then
// costs time linear in its length. Past this size chunks stop growing
// (expat's buffer is bounded by int).
constexpr size_t kMaxChunkSize = 256 * 1024 * 1024;
// Bounds the name cache for documents full of made-up names; names past it,
// and longer names, are looked up every time.
constexpr size_t kMaxCachedNames = 8192;
constexpr uint32_t kMaxCachedNameLength = 256;

// What is known of the names met so far. Every element and attribute goes
// through here, so it is a strlen, a hash a word at a time and a probe of a
// flat table, instead of a node-based map's pointer chase.
class NameCache {
public:
    struct Slot {
        uint32_t hash;
        uint32_t length;  // 0: empty
        uint32_t offset;  // into text_
        int tag;
        bool aggregate;  // IsAggregateTag(tag)
        // The registry's entry, looked up the first time the name is met as
        // a root child: kUnresolved until then.
        const RequestEntry* request;
    };

    NameCache() : slots_(1024) {}

    // The slot of name, null when it is not cached; hash and length are set
    // for Add. A slot stays where it is until the next Add.
    Slot* Find(const char* name, uint32_t& hash, uint32_t& length) {
        const size_t size = std::strlen(name);
        const uint32_t h = Hash(name, size);
        hash = h;
        length = static_cast<uint32_t>(size);
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.length == 0) return nullptr;
            if (slot.hash == h && slot.length == length &&
                SameBytes(text_.data() + slot.offset, name, length)) {
                return &slot;
            }
        }
    }

    // Eight bytes a step once the length is known (strlen is quicker at
    // finding the end than a loop that hashes byte by byte); a short tail is
    // read in two overlapping pieces.
    static uint32_t Hash(const char* name, size_t length) {
        constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
        uint64_t h = length * kMultiplier;
        const char* p = name;
        size_t left = length;
        for (; left >= 8; p += 8, left -= 8) h = Mix(h, Load<uint64_t>(p), kMultiplier);
        if (left >= 4) {
            h = Mix(h, (uint64_t{Load<uint32_t>(p)} << 32) | Load<uint32_t>(p + left - 4), kMultiplier);
        } else if (left != 0) {
            const uint64_t first = static_cast<unsigned char>(p[0]);
            const uint64_t middle = static_cast<unsigned char>(p[left / 2]);
            const uint64_t last = static_cast<unsigned char>(p[left - 1]);
            h = Mix(h, (first << 16) | (middle << 8) | last, kMultiplier);
        }
        return static_cast<uint32_t>(h ^ (h >> 32));
    }

    // The new slot of name; past the cache's bounds, one that stands for the
    // name until the next call.
    Slot& Add(const char* name, uint32_t hash, uint32_t length, int tag) {
        if (length == 0 || length > kMaxCachedNameLength || count_ >= kMaxCachedNames) {
            uncached_ = Slot{hash, length, 0, tag, IsAggregateTag(tag), &kUnresolved};
            return uncached_;
        }
        if (2 * (count_ + 1) > slots_.size()) Grow();
        Slot slot{hash, length, static_cast<uint32_t>(text_.size()), tag, IsAggregateTag(tag), &kUnresolved};
        text_.append(name, length);
        ++count_;
        return Place(slot);
    }

private:
    static uint64_t Mix(uint64_t h, uint64_t word, uint64_t multiplier) {
        h = (h ^ word) * multiplier;
        return h ^ (h >> 29);
    }

    Slot& Place(const Slot& slot) {
        const size_t mask = slots_.size() - 1;
        size_t i = slot.hash & mask;
        while (slots_[i].length != 0) i = (i + 1) & mask;
        slots_[i] = slot;
        return slots_[i];
    }

    void Grow() {
        std::vector<Slot> old(2 * slots_.size());
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.length != 0) Place(slot);
        }
    }

    std::vector<Slot> slots_;
    std::string text_;  // the names, end to end
    size_t count_ = 0;
    Slot uncached_{};
};

}  // namespace

bool IsAggregateTag(int tag) {
    static const std::vector<bool> set = BuildAggregateSet();
    return tag >= 0 && static_cast<size_t>(tag) < set.size() && set[static_cast<size_t>(tag)];
}

class SaxDriver::Impl {
public:
    Impl() : parser_(XML_ParserCreate(nullptr)) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // One of factory and requestFactory is given.
    bool ParseDocument(const char* data, size_t size, std::istream* in, const RootChildFactory* factory,
                       const RequestFactory* requestFactory, const RootChildDone& done, std::string* error) {
        Start(kDocumentRootDepth);
        factory_ = factory;
        requestFactory_ = requestFactory;
        done_ = &done;
        const bool ok = Run(data, size, in, error);
        factory_ = nullptr;
        requestFactory_ = nullptr;
        done_ = nullptr;
        if (hostError_) {
            std::exception_ptr e = hostError_;
            hostError_ = nullptr;
            std::rethrow_exception(e);
        }
        return ok;
    }

    bool FeedElement(const std::string& xml, SAXParseable& target, std::string* error) {
        Start(kSnippetRootDepth);
        feedTarget_ = &target;
        const bool ok = Run(xml.data(), xml.size(), nullptr, error);
        feedTarget_ = nullptr;
        if (!ok) return false;
        if (failed_) {
            if (error) *error = failure_;
            return false;
        }
        return true;
    }

    void SetTextLimit(size_t bytes) {
        textLimit_ = std::min(bytes, static_cast<size_t>(zem_string::kMaxLength));
    }
    size_t TextLimit() const { return textLimit_; }

    void SetKeepStarts(bool keep) { keepStarts_ = keep; }
    const CallbackFailure* Failure() const { return failed_ ? &site_ : nullptr; }
    const std::string& RootName() const { return rootName_; }

private:
    // Depth of the element that stands for the object being fed: a child of
    // the document's root, or the snippet's root.
    static constexpr int kDocumentRootDepth = 2;
    static constexpr int kSnippetRootDepth = 1;

    struct Position {
        unsigned long line;
        unsigned long column;
    };
    struct Frame {
        SAXParseable* object;
        int tag;
        Position start;
    };
    struct Attribute {
        int tag;
        std::string name;
        zem_string value;
    };

    void Start(int fedDepth) {
        fedDepth_ = fedDepth;
        depth_ = 0;
        skipDepth_ = 0;
        frames_.clear();
        pending_ = false;
        pendingAttributeCount_ = 0;
        failed_ = false;
        failure_.clear();
        nameAtEnd_ = 0;
        rootName_.clear();
        currentTarget_ = nullptr;
        hostError_ = nullptr;
        stopped_ = false;
        outOfMemory_ = false;
        refusal_.clear();
        events_ = 0;
    }

    // Allocation can fail outside the callbacks too (building a message,
    // say); the document fails all the same. Assigning a literal that fits
    // in place allocates nothing.
    bool Run(const char* data, size_t size, std::istream* in, std::string* error) {
        try {
            return Parse(data, size, in, error);
        } catch (const std::bad_alloc&) {
            if (error) error->assign("out of memory");
            return false;
        }
    }

    bool Parse(const char* data, size_t size, std::istream* in, std::string* error) {
        if (!parser_) {
            if (error) *error = "out of memory";
            return false;
        }
        XML_ParserReset(parser_.get(), nullptr);
        XML_SetUserData(parser_.get(), this);
        XML_SetElementHandler(parser_.get(), &OnStart, &OnEnd);
        XML_SetCharacterDataHandler(parser_.get(), &OnText);
        // A DTD could add attributes, default values and entities that the
        // protocol never has; no handler is set for external entities, so
        // expat opens none.
        XML_SetStartDoctypeDeclHandler(parser_.get(), &OnDoctype);

        if (in) {
            size_t chunk = kChunkSize;
            for (;;) {
                void* buffer = XML_GetBuffer(parser_.get(), static_cast<int>(chunk));
                if (!buffer) return ParseFailed(error);
                in->read(static_cast<char*>(buffer), static_cast<std::streamsize>(chunk));
                // A stream that fails without reaching its end cannot be read
                // (and would otherwise never end).
                if (in->bad() || (in->fail() && !in->eof())) {
                    if (error) *error = "read error";
                    return false;
                }
                const std::streamsize got = in->gcount();
                const bool last = in->eof();
                const uint64_t before = events_;
                if (XML_ParseBuffer(parser_.get(), static_cast<int>(got), last) != XML_STATUS_OK) {
                    return ParseFailed(error);
                }
                if (last) return true;
                chunk = events_ != before ? kChunkSize : std::min(2 * chunk, kMaxChunkSize);
            }
        }
        // expat takes lengths as int.
        do {
            const size_t part = size < static_cast<size_t>(INT_MAX) ? size : static_cast<size_t>(INT_MAX);
            size -= part;
            if (XML_Parse(parser_.get(), data, static_cast<int>(part), size == 0) != XML_STATUS_OK) {
                return ParseFailed(error);
            }
            data += part;
        } while (size != 0);
        return true;
    }

    bool ParseFailed(std::string* error) {
        if (hostError_) return false;  // stopped on purpose; the caller rethrows
        if (!error) return false;
        if (!refusal_.empty()) {
            *error = refusal_;
        } else if (outOfMemory_) {
            *error = Where() + "out of memory";
        } else {
            const char* reason = XML_ErrorString(XML_GetErrorCode(parser_.get()));
            *error = Where() + (reason ? reason : "unknown error");
        }
        return false;
    }

    // "line L, column C: " of the current position, both counted from 1.
    std::string Where() const {
        return "line " + std::to_string(XML_GetCurrentLineNumber(parser_.get())) + ", column " +
               std::to_string(XML_GetCurrentColumnNumber(parser_.get()) + 1) + ": ";
    }

    // Where the current start tag is, for a callback that may fail later:
    // only when asked for, since expat then counts lines and columns over
    // the whole document. Line 0 stands for not kept.
    Position Start() const { return keepStarts_ ? Here() : Position{0, 0}; }

    // The position of the tag being read.
    Position Here() const {
        return Position{static_cast<unsigned long>(XML_GetCurrentLineNumber(parser_.get())),
                        static_cast<unsigned long>(XML_GetCurrentColumnNumber(parser_.get())) + 1};
    }

    // Ends the document as unreadable, with reason at the current position.
    void Refuse(const char* reason) {
        refusal_ = Where() + reason;
        Stop();
    }

    void Stop() {
        stopped_ = true;
        XML_StopParser(parser_.get(), XML_FALSE);
    }

    // Whether a text of this many bytes may be made; refuses the document
    // when not, so a length never wraps on its way into an int.
    bool Fits(size_t length) { return length <= textLimit_ || TooLong(); }

    // Kept out of Fits, which every text goes through.
    bool TooLong() {
        Refuse(("text longer than " + std::to_string(textLimit_) + " bytes").c_str());
        return false;
    }

    // What is known of name; good until the next call. Inline: it is most of
    // what the driver does for an element.
    [[gnu::always_inline]] NameCache::Slot& Name(const char* name) {
        uint32_t hash, length;
        if (NameCache::Slot* slot = names_.Find(name, hash, length)) return *slot;
        const int tag = static_cast<int>(TagDefs::Lookup(zem_string(name, static_cast<int>(length))));
        return names_.Add(name, hash, length, tag);
    }

    static const RequestEntry* RequestOf(NameCache::Slot& slot, const char* name) {
        if (slot.request == &kUnresolved) slot.request = FindRequest(name, slot.length);
        return slot.request;
    }

    // Every call into an object goes through here, with the element it is
    // about (and the attribute, if any): what it throws ends the feeding of
    // the current root child, except an allocation failure, which ends the
    // document (at the Boundary, before it could reach expat).
    template <class Call>
    void Guard(const char* element, const Position& at, const char* attribute, Call&& call) {
        try {
            call();
        } catch (const std::bad_alloc&) {
            throw;  // not the object's refusal: the whole document fails
        } catch (const SAXParseHandlerException& e) {
            Fail(e.GetMessage().c_str(), element, at, attribute);
        } catch (const std::exception& e) {
            Fail(e.what(), element, at, attribute);
        } catch (...) {
            Fail("unknown exception", element, at, attribute);
        }
    }

    // Ends the feeding of the current object: nothing more of it is
    // delivered. A null element is named at its end tag (see nameAtEnd_).
    void Fail(const char* message, const char* element, const Position& at, const char* attribute) {
        failed_ = true;
        failure_ = message ? message : "";
        site_.element = element ? element : "";
        site_.attribute = attribute ? attribute : "";
        const Position place = at.line != 0 ? at : Here();
        site_.line = place.line;
        site_.column = place.column;
        frames_.clear();
        pending_ = false;
        if (depth_ >= fedDepth_) skipDepth_ = fedDepth_;
    }

    void DeliverAttributes(SAXParseable* object, const char** attributes) {
        for (const char** a = attributes; a[0] && !failed_; a += 2) {
            const size_t length = std::strlen(a[1]);
            if (!Fits(length)) return;
            const int tag = Name(a[0]).tag;
            attributeValue_.assign(a[1], static_cast<int>(length));
            Guard(currentName_.c_str(), fedStart_, a[0], [&] { object->HandleAttribute(tag, &attributeValue_); });
        }
    }

    void DeliverPendingAttributes(SAXParseable* object, const char* element) {
        for (size_t i = 0; i < pendingAttributeCount_ && !failed_; ++i) {
            const Attribute& a = pendingAttributes_[i];
            Guard(element, pendingStart_, a.name.c_str(), [&] { object->HandleAttribute(a.tag, &a.value); });
        }
    }

    void BeginFed(const char* name, const char** attributes) {
        NameCache::Slot& slot = Name(name);
        const int tag = slot.tag;
        const RequestEntry* entry = requestFactory_ ? RequestOf(slot, name) : nullptr;
        currentName_.assign(name, slot.length);
        fedStart_ = Start();
        currentTarget_ = nullptr;
        failed_ = false;
        if (fedDepth_ == kSnippetRootDepth) {
            currentTarget_ = feedTarget_;
        } else if (requestFactory_) {
            Guard(name, fedStart_, nullptr, [&] { currentTarget_ = (*requestFactory_)(currentName_, entry); });
            if (failed_) return;
        } else {
            Guard(name, fedStart_, nullptr, [&] { currentTarget_ = (*factory_)(currentName_); });
            if (failed_) return;
        }
        if (!currentTarget_) {
            skipDepth_ = depth_;
            return;
        }
        frames_.push_back(Frame{currentTarget_, tag, fedStart_});
        DeliverAttributes(currentTarget_, attributes);
    }

    void EndFed() {
        if (fedDepth_ != kDocumentRootDepth) return;
        try {
            (*done_)(currentName_, currentTarget_, failed_ ? &failure_ : nullptr);
        } catch (...) {
            hostError_ = std::current_exception();
            Stop();
        }
        frames_.clear();
        currentTarget_ = nullptr;
        failed_ = false;
    }

    void BeginPending(const char* name, const char** attributes) {
        pending_ = true;
        const NameCache::Slot& known = Name(name);
        pendingTag_ = known.tag;
        pendingAggregate_ = known.aggregate;
        pendingStart_ = Start();
        pendingHasText_ = false;
        size_t count = 0;
        for (const char** a = attributes; a[0]; a += 2, ++count) {
            const size_t length = std::strlen(a[1]);
            if (!Fits(length)) return;
            if (count == pendingAttributes_.size()) pendingAttributes_.emplace_back();
            Attribute& slot = pendingAttributes_[count];
            const NameCache::Slot& attribute = Name(a[0]);
            slot.tag = attribute.tag;
            slot.name.assign(a[0], attribute.length);
            slot.value.assign(a[1], static_cast<int>(length));
        }
        pendingAttributeCount_ = count;
    }

    // The pending element turned out to have children. Its name is no
    // longer at hand (expat's may have moved), so a failure takes it from
    // the element's end tag.
    void OpenPendingAggregate() {
        pending_ = false;
        SAXParseable* holder = frames_.back().object;
        SAXParseable* child = nullptr;
        Guard(nullptr, pendingStart_, nullptr, [&] { child = holder->HandleAggregate(pendingTag_); });
        if (!failed_) {
            if (!child) {
                skipDepth_ = depth_ - 1;  // the pending element, parent of the one starting
                return;
            }
            frames_.push_back(Frame{child, pendingTag_, pendingStart_});
            DeliverPendingAttributes(child, nullptr);
        }
        if (failed_) nameAtEnd_ = depth_ - 1;
    }

    // The pending element, name, ended without children.
    void ClosePending(const char* name) {
        pending_ = false;
        SAXParseable* holder = frames_.back().object;
        const int tag = pendingTag_;
        if (!pendingHasText_) value_.assign("", 0);
        if (pendingAggregate_ && IsBlank(value_)) {
            SAXParseable* child = nullptr;
            Guard(name, pendingStart_, nullptr, [&] { child = holder->HandleAggregate(tag); });
            if (failed_ || !child) return;
            DeliverPendingAttributes(child, name);
            if (!failed_) Guard(name, pendingStart_, nullptr, [&] { child->HandleEnd(tag); });
            return;
        }
        Guard(name, pendingStart_, nullptr, [&] { holder->HandleElement(tag, &value_); });
        DeliverPendingAttributes(holder, name);
    }

    void StartElement(const char* name, const char** attributes) {
        ++depth_;
        if (skipDepth_ != 0) return;
        if (depth_ < fedDepth_) {  // the document's root
            rootName_.assign(name);
            return;
        }
        if (depth_ == fedDepth_) {
            BeginFed(name, attributes);
            return;
        }
        if (pending_) {
            OpenPendingAggregate();
            if (skipDepth_ != 0) return;
        }
        BeginPending(name, attributes);
    }

    void EndElement(const char* name) {
        const int ending = depth_--;
        if (skipDepth_ != 0) {
            if (ending == nameAtEnd_) {
                site_.element = name;
                nameAtEnd_ = 0;
            }
            if (ending > skipDepth_) return;
            skipDepth_ = 0;
            if (ending == fedDepth_) EndFed();
            return;
        }
        if (ending < fedDepth_) return;
        if (pending_) {
            ClosePending(name);
        } else if (!frames_.empty()) {
            const Frame frame = frames_.back();
            frames_.pop_back();
            Guard(name, frame.start, nullptr, [&] { frame.object->HandleEnd(frame.tag); });
        }
        if (ending == fedDepth_) EndFed();
    }

    // The pending element's text goes straight into the value it is handed
    // as, in the pieces expat reports it in.
    void Text(const char* text, int length) {
        if (!pendingHasText_) {
            if (!Fits(static_cast<size_t>(length))) return;
            value_.assign(text, length);
            pendingHasText_ = true;
            return;
        }
        if (!Fits(static_cast<size_t>(value_.length()) + static_cast<size_t>(length))) return;
        value_.append(text, length);
    }

    // The boundary with expat's C frames: nothing thrown crosses it. Once
    // the parser is stopped, whatever expat still reports is ignored.
    template <class Call>
    static void Boundary(void* self, Call&& call) {
        Impl& impl = *static_cast<Impl*>(self);
        if (impl.stopped_) return;
        ++impl.events_;
        try {
            call(impl);
        } catch (const std::bad_alloc&) {
            impl.outOfMemory_ = true;
            impl.Stop();
        } catch (const std::exception& e) {
            impl.Abandon(e.what());
        } catch (...) {
            impl.Abandon("unknown exception");
        }
    }

    void Abandon(const char* what) {
        try {
            Refuse(what);
        } catch (...) {
            outOfMemory_ = true;
            Stop();
        }
    }

    static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        Boundary(self, [&](Impl& impl) { impl.StartElement(name, attributes); });
    }
    static void XMLCALL OnEnd(void* self, const XML_Char* name) {
        Boundary(self, [&](Impl& impl) { impl.EndElement(name); });
    }
    // Most text is the layout between elements, which goes to no one: it is
    // counted and dropped before the boundary's frame is set up.
    static void XMLCALL OnText(void* self, const XML_Char* text, int length) {
        Impl& impl = *static_cast<Impl*>(self);
        if (impl.pending_ && impl.skipDepth_ == 0) {
            KeepText(self, text, length);
        } else if (!impl.stopped_) {
            ++impl.events_;
        }
    }
    [[gnu::noinline]] static void KeepText(void* self, const XML_Char* text, int length) {
        Boundary(self, [&](Impl& impl) { impl.Text(text, length); });
    }
    static void XMLCALL OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        Boundary(self, [](Impl& impl) { impl.Refuse("document type declarations are not accepted"); });
    }

    struct FreeParser {
        void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
    };
    // Owned, so that a member that fails to construct after it frees it.
    std::unique_ptr<std::remove_pointer<XML_Parser>::type, FreeParser> parser_;
    size_t textLimit_ = static_cast<size_t>(zem_string::kMaxLength);
    bool keepStarts_ = false;

    // Set when the document is given up: no callback runs after it.
    bool stopped_ = false;
    bool outOfMemory_ = false;
    std::string refusal_;  // why, when the driver refused the document
    uint64_t events_ = 0;   // callbacks from expat, to tell a chunk's progress

    const RootChildFactory* factory_ = nullptr;
    const RequestFactory* requestFactory_ = nullptr;
    const RootChildDone* done_ = nullptr;
    SAXParseable* feedTarget_ = nullptr;
    std::exception_ptr hostError_;

    int fedDepth_ = kDocumentRootDepth;
    int depth_ = 0;
    // Depth of the element whose subtree is being skipped; 0 when none is.
    int skipDepth_ = 0;
    // The objects of the open aggregates, the fed object at the bottom.
    std::vector<Frame> frames_;

    std::string rootName_;
    std::string currentName_;
    Position fedStart_{0, 0};
    SAXParseable* currentTarget_ = nullptr;
    bool failed_ = false;
    std::string failure_;
    CallbackFailure site_;  // of failure_
    int nameAtEnd_ = 0;     // depth of the element whose end tag names site_; 0: none

    // The innermost element, while it is not known whether children follow.
    bool pending_ = false;
    int pendingTag_ = -1;
    bool pendingAggregate_ = false;  // IsAggregateTag(pendingTag_)
    Position pendingStart_{0, 0};
    bool pendingHasText_ = false;  // whether value_ holds its text yet
    std::vector<Attribute> pendingAttributes_;  // slots are reused
    size_t pendingAttributeCount_ = 0;

    // Reused for every value handed to a callback (a zem_string keeps its
    // heap block when filled again): value_ takes a value element's text as
    // it is read, attributeValue_ the attributes of an object's start tag.
    zem_string value_;
    zem_string attributeValue_;

    NameCache names_;
};

SaxDriver::SaxDriver() : impl_(new Impl) {}
SaxDriver::~SaxDriver() = default;

void SaxDriver::SetTextLimit(size_t bytes) { impl_->SetTextLimit(bytes); }

size_t SaxDriver::TextLimit() const { return impl_->TextLimit(); }

void SaxDriver::SetKeepStarts(bool keep) { impl_->SetKeepStarts(keep); }

const CallbackFailure* SaxDriver::Failure() const { return impl_->Failure(); }

const std::string& SaxDriver::RootName() const { return impl_->RootName(); }

bool SaxDriver::ParseDocument(const std::string& xml, const RootChildFactory& factory, const RootChildDone& done,
                              std::string* error) {
    return impl_->ParseDocument(xml.data(), xml.size(), nullptr, &factory, nullptr, done, error);
}

bool SaxDriver::ParseDocument(std::istream& in, const RootChildFactory& factory, const RootChildDone& done,
                              std::string* error) {
    return impl_->ParseDocument(nullptr, 0, &in, &factory, nullptr, done, error);
}

bool SaxDriver::ParseDocument(const std::string& xml, const RequestFactory& factory, const RootChildDone& done,
                              std::string* error) {
    return impl_->ParseDocument(xml.data(), xml.size(), nullptr, nullptr, &factory, done, error);
}

bool SaxDriver::ParseDocument(std::istream& in, const RequestFactory& factory, const RootChildDone& done,
                              std::string* error) {
    return impl_->ParseDocument(nullptr, 0, &in, nullptr, &factory, done, error);
}

bool SaxDriver::FeedElement(const std::string& xml, SAXParseable& target, std::string* error) {
    return impl_->FeedElement(xml, target, error);
}

bool FeedElement(const std::string& xml, SAXParseable& target, std::string* error) {
    SaxDriver driver;
    return driver.FeedElement(xml, target, error);
}

}  // namespace zemhost
