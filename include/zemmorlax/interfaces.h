#ifndef ZEMMORLAX_INTERFACES_H
#define ZEMMORLAX_INTERFACES_H

#include <zemmorlax/export.h>
#include <zemutil/zem_string.h>

#include <exception>

// The writer a host hands to Build. Names and values are lent for the call
// only: a writer that keeps one keeps a copy.
class XMLBuilderInterface {
public:
    virtual ~XMLBuilderInterface() {}
    virtual void AddElement(const zem_string& name, const zem_string* value) = 0;
    virtual void AddAttribute(const zem_string& name, const zem_string* value) = 0;
    virtual void BeginAggregate(const zem_string& name) = 0;
    virtual void EndAggregate(const zem_string& name) = 0;
};

// The callbacks through which the host's parser fills an object. Objects are
// never destroyed through this interface.
class SAXParseable {
public:
    // The child made for tag, lent: the holder owns it and frees it with
    // itself (or when the same child is parsed again). Null: skip the
    // element's subtree.
    virtual SAXParseable* HandleAggregate(int tag) = 0;
    // The value is lent for the call; the object copies what it keeps.
    virtual void HandleElement(int tag, const zem_string* value) = 0;
    virtual void HandleAttribute(int tag, const zem_string* value) = 0;
    virtual void HandleEnd(int tag) = 0;

protected:
    SAXParseable() = default;
    SAXParseable(const SAXParseable&) = default;
    SAXParseable& operator=(const SAXParseable&) = default;
    ~SAXParseable() = default;
};

// The one operation through which an object writes itself.
class XMLBuildable {
public:
    virtual void Build(const zem_string& name, XMLBuilderInterface& builder) = 0;

protected:
    XMLBuildable() = default;
    XMLBuildable(const XMLBuildable&) = default;
    XMLBuildable& operator=(const XMLBuildable&) = default;
    ~XMLBuildable() = default;
};

// Raised for a value element or attribute that the receiving object does not
// expect. The message is an owned copy; copies own their own text. In the
// library's "unexpected tag" message, the value of an element that holds a
// card or national insurance number is masked (TagDefs::Masked).
class ZEMMORLAX_API SAXParseHandlerException : public std::exception {
public:
    explicit SAXParseHandlerException(const char* message);
    // The whole text, NULs too.
    explicit SAXParseHandlerException(const zem_string& message);
    SAXParseHandlerException(const SAXParseHandlerException& other);
    SAXParseHandlerException& operator=(const SAXParseHandlerException& other);
    ~SAXParseHandlerException() override;

    const zem_string& GetMessage() const;

private:
    zem_string* message_;
};

// The library's module handle, as the loader passed it at process attach.
extern "C" ZEMMORLAX_API void* GetmorlaxInstance();

#endif
