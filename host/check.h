#ifndef ZEMHOST_CHECK_H
#define ZEMHOST_CHECK_H

// The work of zemmorlax-check (see checker.cpp for what it prints), apart
// from its main so that tests run it in process. Header-only: the program
// and the tests are its only users.

#include "registry.h"
#include "sax_driver.h"

#include <zemcore/MsgSetRequest.h>
#include <zemcore/RequestStatus.h>
#include <zemcore/TagDefs.h>
#include <zemutil/MacroManager.h>
#include <zemutil/zem_string.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zemhost {
namespace check {

// Code points that would break a line or hide, join or reorder what is
// printed around them: the line and paragraph separators and the format
// characters (bidirectional marks, embeddings, overrides and isolates,
// zero-width characters, invisible operators, tags and the like), with the
// unassigned rest of their blocks.
inline bool IsInvisible(uint32_t c) {
    static const uint32_t ranges[][2] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
        {0x2060, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE007F},
    };
    for (const auto& range : ranges) {
        if (c >= range[0] && c <= range[1]) return true;
    }
    return false;
}

// The length of the UTF-8 sequence at p with its code point, or 0 when the
// bytes there are not one (overlong, a surrogate, past U+10FFFF, cut short).
inline int DecodeUtf8(const unsigned char* p, uint32_t& c) {
    const unsigned char b = p[0];
    int length;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        c = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        c = b & 0x0Fu;
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        c = b & 0x07u;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = p[i];  // a NUL ends the text and fails here
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
        c = (c << 6) | (next & 0x3Fu);
    }
    return length;
}

// Appends text so that it prints as it is, on one line: a backslash and,
// when quoting, '"' get a backslash; \n, \r and \t are written so; other
// control characters, bytes that are not UTF-8 and the invisible characters
// above become \xNN, \uNNNN or \UNNNNNNNN.
inline void AppendEscaped(std::string& out, const char* text, bool quoting) {
    char escaped[16];
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            switch (b) {
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            case '"':
                out += quoting ? "\\\"" : "\"";
                continue;
            default: break;
            }
            if (b < 0x20 || b == 0x7F) {
                std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
                out += escaped;
            } else {
                out += static_cast<char>(b);
            }
            continue;
        }
        uint32_t c = 0;
        const int length = DecodeUtf8(p, c);
        if (length == 0) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            out += escaped;
            ++p;
        } else if (c <= 0x9F || IsInvisible(c)) {  // C1 controls, and the rest
            std::snprintf(escaped, sizeof escaped, c > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(c));
            out += escaped;
            p += length;
        } else {
            out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
            p += length;
        }
    }
}

// In double quotes, escaped.
inline std::string Quoted(const char* text) {
    std::string out = "\"";
    AppendEscaped(out, text, true);
    out += '"';
    return out;
}

// Bare when it is printable ASCII without blanks, quotes or backslashes (and
// not "-", which stands for none), else quoted: either way one field.
inline std::string Field(const char* text) {
    bool plain = *text != '\0' && std::strcmp(text, "-") != 0;
    for (const char* p = text; plain && *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        plain = c > 0x20 && c < 0x7F && c != '"' && c != '\\';
    }
    return plain ? std::string(text) : Quoted(text);
}

// The rest of a line: escaped, not quoted.
inline std::string Tail(const std::string& text) {
    std::string out;
    AppendEscaped(out, text.c_str(), false);
    return out;
}

// What a file is called in messages: "-" is standard input.
inline std::string FileName(const std::string& path) { return path == "-" ? "<stdin>" : Tail(path); }

// The element (and attribute) whose callback refused the request, and where
// it starts: the dictionary's message names unknown names alike.
inline std::string FailurePlace(const zemhost::CallbackFailure* failure) {
    if (!failure) return "";
    std::string place = " element=" + Field(failure->element.c_str());
    if (!failure->attribute.empty()) place += " attribute=" + Field(failure->attribute.c_str());
    return place + " line=" + std::to_string(failure->line) + " column=" + std::to_string(failure->column);
}

inline std::string RequestID(const MsgSetRequest* request) {
    const zem_string* id = request ? request->GetRequestID() : nullptr;
    return id ? Field(id->c_str()) : "-";
}

// The line of a request that was read, after expansion and validation.
inline std::string StatusLine(const std::string& element, MsgSetRequest& request) {
    const bool expanded = request.ExpandAllMacros();
    RequestStatus status;
    if (!request.IsValid()) request.SetStatus(status);
    std::string line = Field(element.c_str()) + " requestID=" + RequestID(&request) +
                       " status=" + std::to_string(status.GetStatus());
    const zem_string* p1 = status.GetParam(1);
    const zem_string* p2 = status.GetParam(2);
    if (p1) {
        // A number a host should not log whole keeps its last four characters.
        const bool confidential = p2 && TagDefs::IsConfidential(*p2);
        line += " param1=" + Quoted(confidential ? TagDefs::Masked(*p1).c_str() : p1->c_str());
    }
    if (p2) line += " param2=" + Quoted(p2->c_str());
    if (!expanded) line += " macros=failed";
    return line + '\n';
}

// The root element of a message set.
constexpr const char kRootName[] = "VDXMLMsgsRq";

// Checks one file ("-": standard input), each line of its output after
// prefix; answers the exit status it calls for. Throws only what a request's
// own reporting threw (std::bad_alloc, say).
inline int CheckFile(SaxDriver& driver, const std::string& path, std::istream& standardInput,
                     const std::string& prefix, std::ostream& out, std::ostream& err) {
    // Each document is a message set of its own: names defined in one are
    // unknown to the next.
    MacroManager::GetMacroManager()->Clear();
    const std::string name = FileName(path);
    std::ifstream file;
    std::istream* in = &standardInput;
    if (path != "-") {
        errno = 0;
        file.open(path, std::ios::binary);
        if (!file) {
            const int cause = errno;
            out.flush();
            err << name << ": cannot open: " << (cause ? std::strerror(cause) : "unknown error") << '\n';
            return 2;
        }
        in = &file;
    }

    std::unique_ptr<MsgSetRequest> request;
    bool unread = false;
    size_t children = 0;
    bool rootChecked = false;

    // A document that is not a message set is checked all the same; the
    // reader is told before its first line.
    auto checkRoot = [&] {
        if (rootChecked || driver.RootName().empty()) return;
        rootChecked = true;
        if (driver.RootName() == kRootName) return;
        out.flush();
        err << name + ": root element is " + Field(driver.RootName().c_str()) + ", not " + kRootName + '\n';
    };

    auto factory = [&](const std::string&, const RequestEntry* entry) -> SAXParseable* {
        checkRoot();
        ++children;
        request.reset();
        if (!entry) return nullptr;
        NewRequest made = entry->newRequest();
        request = std::move(made.request);
        return made.parseable;
    };
    auto done = [&](const std::string& element, SAXParseable* target, const std::string* error) {
        // Each line is made whole before it is written, so a failure leaves
        // no part of one.
        if (error) {
            out << prefix + Field(element.c_str()) + " requestID=" + RequestID(request.get()) +
                       FailurePlace(driver.Failure()) + ": parse error: " + Tail(*error) + '\n';
            unread = true;
        } else if (!target) {
            out << prefix + Field(element.c_str()) + ": no such request\n";
            unread = true;
        } else {
            out << prefix + StatusLine(element, *request);
        }
        request.reset();
    };

    std::string error;
    const bool read = driver.ParseDocument(*in, factory, done, &error);
    checkRoot();
    if (!read) {
        out.flush();
        err << name << ": " << Tail(error) << '\n';
        return 2;
    }
    if (children == 0) {
        out.flush();
        err << name << ": no requests\n";
    }
    return unread ? 1 : 0;
}

// Checks each file in turn ("-" reads input); answers the checker's exit
// status. A file that fails, however it fails, counts as unreadable and the
// next one is checked. With more than one file, each line of output starts
// with the name of its file.
inline int Run(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err,
               std::istream& input = std::cin) {
    int result = 0;
    std::unique_ptr<SaxDriver> driver;
    for (const std::string& path : paths) {
        int status;
        std::string name;  // stays empty when even that cannot be made
        try {
            name = FileName(path);
            if (!driver) {
                driver.reset(new SaxDriver);
                driver->SetKeepStarts(true);  // a reader goes to the element's start
            }
            status = CheckFile(*driver, path, input, paths.size() > 1 ? name + ": " : std::string(), out, err);
        } catch (const std::bad_alloc&) {
            out.flush();
            err << (name.empty() ? path : name) << ": out of memory\n";
            status = 2;
        } catch (const std::exception& e) {
            out.flush();
            err << (name.empty() ? path : name) << ": " << e.what() << '\n';
            status = 2;
        }
        if (status > result) result = status;
    }
    return result;
}

constexpr const char kUsage[] = "usage: zemmorlax-check [--help] [--] FILE...\n";
constexpr const char kHelp[] =
    "Reads each FILE (\"-\" is standard input), a document of requests, and prints\n"
    "one line per request: its element, requestID and status after validation, or\n"
    "why it could not be read. With more than one FILE each line starts with the\n"
    "file's name. --help (or -h) before any \"--\" prints this and checks no FILE,\n"
    "whatever else is given; every argument after \"--\" is a FILE. Exit status: 0\n"
    "when every request was read, 1 when some could not be, 2 when a file could not\n"
    "be read or is not well-formed XML, or the output could not be written.\n";

// The output has been written whole; else the reader is told, since a lost
// output must not pass for a checked document.
inline int Written(int status, std::ostream& out, std::ostream& err) {
    out.flush();
    if (out) return status;
    err << "zemmorlax-check: cannot write the output\n";
    return 2;
}

// The program, given its arguments (without its own name).
inline int Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    std::vector<std::string> files;
    bool options = true;
    for (const std::string& arg : args) {
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-h" || arg == "--help")) {
            out << kUsage << kHelp;
            return Written(0, out, err);
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        err << kUsage;
        return 2;
    }
    return Written(Run(files, out, err, in), out, err);
}

}  // namespace check
}  // namespace zemhost

#endif
