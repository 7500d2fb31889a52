#include "sax_driver.h"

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

bool IsBlank(const std::string& text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    }
    return true;
}

// Sets a reused value to text without giving up its buffer: replace()
// would allocate a new one for every text too long to sit in place.
void Assign(zem_string& value, const char* text) {
    static const zem_string empty;
    value = empty;
    value.append(text);
}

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

// The tags of the names met so far. Every element and attribute goes through
// here, so it is one pass over the name (hash and length together) and a
// probe of a flat table, instead of a node-based map's strlen, hash and
// pointer chase.
class NameCache {
public:
    NameCache() : slots_(1024) {}

    // Whether name is cached, with its tag; hash and length are set for Add.
    bool Find(const char* name, int& tag, uint32_t& hash, uint32_t& length) const {
        uint32_t h = 2166136261u;  // FNV-1a
        const char* p = name;
        for (; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
        hash = h;
        length = static_cast<uint32_t>(p - name);
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.length == 0) return false;
            if (slot.hash == h && slot.length == length &&
                std::memcmp(text_.data() + slot.offset, name, length) == 0) {
                tag = slot.tag;
                return true;
            }
        }
    }

    void Add(const char* name, uint32_t hash, uint32_t length, int tag) {
        if (length == 0 || length > kMaxCachedNameLength || count_ >= kMaxCachedNames) return;
        if (2 * (count_ + 1) > slots_.size()) Grow();
        Slot slot{hash, length, static_cast<uint32_t>(text_.size()), tag};
        text_.append(name, length);
        Place(slot);
        ++count_;
    }

private:
    struct Slot {
        uint32_t hash;
        uint32_t length;  // 0: empty
        uint32_t offset;  // into text_
        int tag;
    };

    void Place(const Slot& slot) {
        const size_t mask = slots_.size() - 1;
        size_t i = slot.hash & mask;
        while (slots_[i].length != 0) i = (i + 1) & mask;
        slots_[i] = slot;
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

    bool ParseDocument(const char* data, size_t size, std::istream* in, const RootChildFactory& factory,
                       const RootChildDone& done, std::string* error) {
        Start(kDocumentRootDepth);
        factory_ = &factory;
        done_ = &done;
        const bool ok = Run(data, size, in, error);
        factory_ = nullptr;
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
        std::string value;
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
    bool Fits(size_t length) {
        if (length <= textLimit_) return true;
        Refuse(("text longer than " + std::to_string(textLimit_) + " bytes").c_str());
        return false;
    }

    int Tag(const char* name) {
        int tag;
        uint32_t hash, length;
        if (names_.Find(name, tag, hash, length)) return tag;
        tag = static_cast<int>(TagDefs::Lookup(zem_string(name)));
        names_.Add(name, hash, length, tag);
        return tag;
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
            if (!Fits(std::strlen(a[1]))) return;
            const int tag = Tag(a[0]);
            Assign(attributeValue_, a[1]);
            Guard(currentName_.c_str(), fedStart_, a[0], [&] { object->HandleAttribute(tag, &attributeValue_); });
        }
    }

    void DeliverPendingAttributes(SAXParseable* object, const char* element) {
        for (size_t i = 0; i < pendingAttributeCount_ && !failed_; ++i) {
            const Attribute& a = pendingAttributes_[i];
            Assign(attributeValue_, a.value.c_str());
            Guard(element, pendingStart_, a.name.c_str(),
                  [&] { object->HandleAttribute(a.tag, &attributeValue_); });
        }
    }

    void BeginFed(const char* name, const char** attributes) {
        currentName_ = name;
        fedStart_ = Start();
        currentTarget_ = nullptr;
        failed_ = false;
        const int tag = Tag(name);
        if (fedDepth_ == kSnippetRootDepth) {
            currentTarget_ = feedTarget_;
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
        pendingTag_ = Tag(name);
        pendingStart_ = Start();
        pendingText_.clear();
        size_t count = 0;
        for (const char** a = attributes; a[0]; a += 2, ++count) {
            if (!Fits(std::strlen(a[1]))) return;
            if (count == pendingAttributes_.size()) pendingAttributes_.emplace_back();
            Attribute& slot = pendingAttributes_[count];
            slot.tag = Tag(a[0]);
            slot.name.assign(a[0]);
            slot.value.assign(a[1]);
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
        if (IsAggregateTag(tag) && IsBlank(pendingText_)) {
            SAXParseable* child = nullptr;
            Guard(name, pendingStart_, nullptr, [&] { child = holder->HandleAggregate(tag); });
            if (failed_ || !child) return;
            DeliverPendingAttributes(child, name);
            if (!failed_) Guard(name, pendingStart_, nullptr, [&] { child->HandleEnd(tag); });
            return;
        }
        Assign(value_, pendingText_.c_str());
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

    void Text(const char* text, int length) {
        if (!pending_ || skipDepth_ != 0) return;
        const size_t more = static_cast<size_t>(length);
        if (!Fits(pendingText_.size() + more)) return;
        pendingText_.append(text, more);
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
    static void XMLCALL OnText(void* self, const XML_Char* text, int length) {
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
    Position pendingStart_{0, 0};
    std::string pendingText_;
    std::vector<Attribute> pendingAttributes_;  // slots are reused
    size_t pendingAttributeCount_ = 0;

    // Reused for every value handed to a callback.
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
    return impl_->ParseDocument(xml.data(), xml.size(), nullptr, factory, done, error);
}

bool SaxDriver::ParseDocument(std::istream& in, const RootChildFactory& factory, const RootChildDone& done,
                              std::string* error) {
    return impl_->ParseDocument(nullptr, 0, &in, factory, done, error);
}

bool SaxDriver::FeedElement(const std::string& xml, SAXParseable& target, std::string* error) {
    return impl_->FeedElement(xml, target, error);
}

bool FeedElement(const std::string& xml, SAXParseable& target, std::string* error) {
    SaxDriver driver;
    return driver.FeedElement(xml, target, error);
}

}  // namespace zemhost
