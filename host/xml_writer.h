#ifndef ZEMHOST_XML_WRITER_H
#define ZEMHOST_XML_WRITER_H

#include "export.h"

#include <zemmorlax/interfaces.h>

#include <string>
#include <vector>

namespace zemhost {

// Writes the calls of Build as XML text.
//
// BeginAggregate leaves its start tag open until the first child, text or
// EndAggregate arrives, so AddAttribute right after it lands on that element;
// an attribute that arrives later has no element to go to and is dropped.
// AddElement with a null value writes "<Name/>", with an empty one
// "<Name></Name>"; an aggregate without content is written "<Name/>".
//
// Text is expected in UTF-8. Characters that XML 1.0 cannot carry at all, not
// even as character references (C0 controls other than tab, line feed and
// carriage return, U+FFFE, U+FFFF, surrogates), and bytes that are not valid
// UTF-8 are written as U+FFFD, so the output always parses back. Carriage
// returns are written as "&#13;" and, in attribute values, tabs and line
// feeds as references too, so that a parser's normalisation gives back the
// original text.
//
// Element and attribute names are written as given: they are the binding
// classes' own literals.
//
// An EndAggregate without an open element is ignored; one with a name other
// than the open element's closes the open element, so the output stays well
// formed.
class ZEMHOST_API XmlWriter : public XMLBuilderInterface {
public:
    // indent: put each element on its own line, two spaces per level.
    explicit XmlWriter(bool indent = false);

    void AddElement(const zem_string& name, const zem_string* value) override;
    void AddAttribute(const zem_string& name, const zem_string* value) override;
    void BeginAggregate(const zem_string& name) override;
    void EndAggregate(const zem_string& name) override;

    // The text written so far; complete once every aggregate has ended.
    const std::string& Text() const { return out_; }
    // Number of aggregates begun and not yet ended.
    int OpenDepth() const { return static_cast<int>(open_.size()); }
    // Forgets everything written, keeping the buffers.
    void Clear();

private:
    void CloseStartTag();
    void StartLine();

    std::string out_;
    std::vector<std::string> open_;
    bool indent_;
    bool startTagOpen_ = false;
};

// Appends text to out, escaped for element content (attribute = false) or
// for a double-quoted attribute value (attribute = true).
ZEMHOST_API void AppendEscaped(std::string& out, const char* text, size_t length, bool attribute);

}  // namespace zemhost

#endif
