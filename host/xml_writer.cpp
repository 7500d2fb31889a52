/*
 * Builds XML text in one growing string, as a host calls in to begin and end aggregates and add
 * elements and attributes between them. A start tag is left without its closing bracket until the
 * next call shows whether content follows, so attributes must come right after BeginAggregate. The
 * stack of open names supplies both the end tags and the indentation depth. Values pass through
 * AppendEscaped, which replaces what XML cannot carry instead of failing.
 */
#include "xml_writer.h"


namespace zemhost {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence of a character that XML may carry at s,
// 0 when the bytes there are not one.
size_t MultiByteLength(const unsigned char* s, size_t available) {
    const unsigned char lead = s[0];
    size_t length;
    unsigned long cp;
    unsigned long minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid, and this test keeps the loop
    // from reading past it.
    if (available < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((s[k] & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
        // 0xE9.
        cp = (cp << 6) | (s[k] & 0x3F);
    }
    // The minimum rejects overlong forms: E0 80 AF decodes to 0x2F, below 0x800. The upper bound
    // catches F4 90 80 80, which gives 0x110000.
    if (cp < minimum || cp > 0x10FFFF) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    if (cp == 0xFFFE || cp == 0xFFFF) return 0;
    return length;
}

// Bytes copied as they are, for element content and for attribute values;
// everything else goes through the slow path below. Most text is plain, so
// the common case is a tight scan.
struct PlainBytes {
    bool content[256];
    bool attribute[256];
    constexpr PlainBytes() : content(), attribute() {
        for (int c = 0; c < 256; ++c) {
            const bool plain = c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
            content[c] = plain || c == '\t' || c == '\n';
            attribute[c] = plain;
        }
    }
};

// Being constexpr, the tables are ready before any dynamic initialization runs.
constexpr PlainBytes kPlain;

void AppendName(std::string& out, const zem_string& name) {
    out.append(name.c_str(), static_cast<size_t>(name.length()));
}

}  // namespace

void AppendEscaped(std::string& out, const char* text, size_t length, bool attribute) {
    // Unsigned bytes are needed for the table lookups, since a plain char of 0x80 or more could be
    // a negative index.
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    const bool* plain = attribute ? kPlain.attribute : kPlain.content;
    size_t run = 0;  // start of the bytes not yet copied
    size_t i = 0;
    auto flush = [&](size_t end) {
        if (end > run) out.append(text + run, end - run);
    };
    while (i < length) {
        while (i < length && plain[s[i]]) ++i;
        if (i == length) break;
        const unsigned char c = s[i];
        if (c >= 0x80) {
            const size_t n = MultiByteLength(s + i, length - i);
            if (n != 0) {
                // A valid sequence stays in the pending run and is copied later with its
                // neighbours.
                i += n;
                continue;
            }
            flush(i);
            out.append(kReplacement);
            // Only one byte is consumed, so each bad byte gets its own U+FFFD: E2 82 41 yields two
            // of them, then A.
            run = ++i;
            continue;
        }
        const char* replacement = nullptr;
        switch (c) {
        case '&': replacement = "&amp;"; break;
        case '<': replacement = "&lt;"; break;
        case '>': replacement = "&gt;"; break;
        case '"': replacement = "&quot;"; break;
        case '\'': replacement = "&apos;"; break;
        // Written raw, a carriage return would be read back as a newline, and a tab or newline in
        // an attribute as a space; character references survive that normalization.
        case '\r': replacement = "&#13;"; break;
        case '\t': replacement = attribute ? "&#9;" : nullptr; break;
        case '\n': replacement = attribute ? "&#10;" : nullptr; break;
        default:
            if (c < 0x20) replacement = kReplacement;
            break;
        }
        if (replacement) {
            flush(i);
            out.append(replacement);
            run = i + 1;
        }
        ++i;
    }
    flush(length);
}

XmlWriter::XmlWriter(bool indent) : indent_(indent) {}

void XmlWriter::Clear() {
    out_.clear();
    open_.clear();
    startTagOpen_ = false;
}

void XmlWriter::CloseStartTag() {
    if (startTagOpen_) {
        out_ += '>';
        startTagOpen_ = false;
    }
}

void XmlWriter::StartLine() {
    if (!indent_) return;
    if (!out_.empty()) out_ += '\n';
    out_.append(2 * open_.size(), ' ');
}

// A null value gives <X/>, an empty one <X></X>. The element is complete on return and never
// enters open_.
void XmlWriter::AddElement(const zem_string& name, const zem_string* value) {
    CloseStartTag();
    StartLine();
    out_ += '<';
    AppendName(out_, name);
    if (value == nullptr) {
        out_ += "/>";
        return;
    }
    out_ += '>';
    AppendEscaped(out_, value->c_str(), static_cast<size_t>(value->length()), false);
    out_ += "</";
    AppendName(out_, name);
    out_ += '>';
}

void XmlWriter::AddAttribute(const zem_string& name, const zem_string* value) {
    // Once a child or an end tag has closed the start tag, an attribute is silently dropped.
    if (!startTagOpen_) return;
    out_ += ' ';
    AppendName(out_, name);
    out_ += "=\"";
    if (value) AppendEscaped(out_, value->c_str(), static_cast<size_t>(value->length()), true);
    out_ += '"';
}

void XmlWriter::BeginAggregate(const zem_string& name) {
    CloseStartTag();
    // Runs before the name is pushed, so the tag is indented by its parents only; EndAggregate
    // subtracts one to line up with it.
    StartLine();
    out_ += '<';
    AppendName(out_, name);
    open_.emplace_back(name.c_str(), static_cast<size_t>(name.length()));
    startTagOpen_ = true;
}

// The end tag is taken from open_, not from the argument, so tags always nest; a call with nothing
// open does nothing.
void XmlWriter::EndAggregate(const zem_string& /*name*/) {
    if (open_.empty()) return;
    if (startTagOpen_) {
        out_ += "/>";
        startTagOpen_ = false;
    } else {
        // A closed start tag means the element has content.
        const std::string& top = open_.back();
        if (indent_) {
            out_ += '\n';
            out_.append(2 * (open_.size() - 1), ' ');
        }
        out_ += "</";
        out_ += top;
        out_ += '>';
    }
    open_.pop_back();
}

}  // namespace zemhost
