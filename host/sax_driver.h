#ifndef ZEMHOST_SAX_DRIVER_H
#define ZEMHOST_SAX_DRIVER_H

#include "export.h"

#include <zemmorlax/interfaces.h>

#include <cstddef>
#include <functional>
#include <istream>
#include <memory>
#include <string>

namespace zemhost {

struct RequestEntry;

// Answers the object that receives a child of the document's root (the
// request), or null to skip that child.
using RootChildFactory = std::function<SAXParseable*(const std::string& elementName)>;

// The same, also handed the registry's entry for the child's name (null when
// no request has that name), so that a host makes the request through
// entry->newRequest() without a search of its own: the driver finds the
// entry once per distinct name, beside the name's tag.
using RequestFactory = std::function<SAXParseable*(const std::string& elementName, const RequestEntry* entry)>;

// Told when a child of the document's root ends. target is what the factory
// answered (null for a skipped child); error is null when every callback
// succeeded, else the message of the exception that ended the feeding.
using RootChildDone =
    std::function<void(const std::string& elementName, SAXParseable* target, const std::string* error)>;

// Streams XML through expat into SAXParseable objects.
//
// Dispatch, for an element inside the object being fed (its holder):
//   - with child elements: holder.HandleAggregate(tag), its attributes go to
//     the answer through HandleAttribute, and HandleEnd(tag) goes to the
//     answer when the element ends. A null answer skips the whole subtree.
//   - without child elements, when its tag names an aggregate of the schema
//     and its text is empty or white space: handled as above.
//   - otherwise it is a value element: holder.HandleElement(tag, &text), the
//     text empty (never null) for "<X/>"; then its attributes go to the
//     holder through HandleAttribute, which is how a macro-use attribute
//     reaches the object that holds the value.
// Text between the child elements of an aggregate is ignored. Names become
// tags through TagDefs::Lookup.
//
// An exception thrown by a callback never reaches expat: its message is
// kept with the place of the callback (Failure()), the rest of the current
// root child (or snippet) is skipped, and parsing goes on. std::bad_alloc is the exception: wherever allocation
// fails, the parser is stopped and the document fails with "out of memory".
//
// A document is refused, as unreadable, when it has a document type
// declaration (protocol documents carry none, and a DTD could add
// attributes, defaults and entities; no external entity is ever opened), or
// a text it would hand on (element content or attribute value) longer than
// TextLimit().
//
// One driver serves any number of documents, one at a time; it reuses its
// buffers between them. It is not for use by two threads at once; drivers
// of their own may parse on several threads.
// Where a callback threw: the element it was handed (or whose attribute it
// was handed), with the names as the document spells them, which is all a
// reader can go by when the dictionary has no tag for a name.
struct CallbackFailure {
    std::string element;
    std::string attribute;  // empty unless the callback was handed an attribute
    // Counted from 1, the column in characters: of the element's start tag
    // when the driver keeps starts (SetKeepStarts), else of the tag being
    // read when the callback threw (for a value element, its end tag).
    unsigned long line = 0;
    unsigned long column = 0;
};

class ZEMHOST_API SaxDriver {
public:
    SaxDriver();
    ~SaxDriver();
    SaxDriver(const SaxDriver&) = delete;
    SaxDriver& operator=(const SaxDriver&) = delete;

    // A document whose root's children are offered to factory. Answers false
    // for malformed XML or a refused document, with *error (when given) set
    // to "line L, column C: <reason>" (both counted from 1), or to "out of
    // memory"; the children that ended before the fault have been reported
    // through done. An exception thrown by factory counts as the child's
    // error; one thrown by done stops parsing and is rethrown from here (and
    // is the only exception that leaves).
    bool ParseDocument(const std::string& xml, const RootChildFactory& factory, const RootChildDone& done,
                       std::string* error);
    // The same, read from a stream in chunks. A chunk that completes no token
    // is followed by a larger one, so one long token costs linear time
    // whatever expat's way of resuming an unfinished token.
    bool ParseDocument(std::istream& in, const RootChildFactory& factory, const RootChildDone& done,
                       std::string* error);
    // Both, with the factory that is handed each child's registry entry.
    bool ParseDocument(const std::string& xml, const RequestFactory& factory, const RootChildDone& done,
                       std::string* error);
    bool ParseDocument(std::istream& in, const RequestFactory& factory, const RootChildDone& done,
                       std::string* error);

    // Feeds the attributes and children of the snippet's root element into
    // target, then target.HandleEnd(root tag). Answers false for malformed
    // XML (message as above) or when a callback threw (its message).
    bool FeedElement(const std::string& xml, SAXParseable& target, std::string* error);

    // The place of the callback that threw: set while done is told of an
    // error, and after a FeedElement that a callback failed, until the next
    // parse; else null. (Its element is empty only when the document breaks
    // off inside that element.)
    const CallbackFailure* Failure() const;
    // Whether a failure tells the start tag of its element. Off by default:
    // it has expat count lines and columns as it goes, which costs a good
    // part of the driver's own time on a whole text (less on a stream);
    // without it the position is found only when a callback fails.
    void SetKeepStarts(bool keep);

    // The name of the document's root element, once its start tag has been
    // read (empty before, and for a snippet).
    const std::string& RootName() const;

    // The longest text, in bytes, that a callback is handed: by default, and
    // at most, zem_string::kMaxLength, since the classes count in ints. A
    // host may set less to bound what one document can make it hold.
    void SetTextLimit(size_t bytes);
    size_t TextLimit() const;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// One-shot FeedElement with a fresh driver.
ZEMHOST_API bool FeedElement(const std::string& xml, SAXParseable& target, std::string* error);

// Whether the schema has an aggregate element with this tag.
ZEMHOST_API bool IsAggregateTag(int tag);

}  // namespace zemhost

#endif
