// zemmorlax-check FILE...
//
// Reads documents whose root holds request elements and prints, for each
// request, one line:
//   <Element> requestID=<id or -> status=<code>[ param1="<text>"][ param2="<text>"]
// where status is what the request reports after macro expansion and
// validation (0 when valid). Parameter texts are quoted with backslash
// escapes for '"', '\' and control characters. A request whose macros could
// not be expanded gets " macros=failed" appended.
//
//   <Element>: no such request                       no class for the element
//   <Element> requestID=<id>: parse error: <message>  a callback refused input
//
// Exit status: 2 when a file cannot be read or is not well-formed XML (its
// reason goes to standard error as "<file>: <reason>"), else 1 when any
// request could not be read, else 0. Invalid requests are not a failure of
// the checker.

#include "registry.h"
#include "sax_driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

namespace {

std::string Quoted(const zem_string& text) {
    std::string out = "\"";
    for (const char* p = text.c_str(); *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

std::string RequestID(const MsgSetRequest* request) {
    const zem_string* id = request ? request->GetRequestID() : nullptr;
    return id ? id->c_str() : "-";
}

void Report(const std::string& element, MsgSetRequest& request) {
    const bool expanded = request.ExpandAllMacros();
    RequestStatus status;
    if (!request.IsValid()) request.SetStatus(status);
    std::cout << element << " requestID=" << RequestID(&request) << " status=" << status.GetStatus();
    if (const zem_string* p1 = status.GetParam(1)) std::cout << " param1=" << Quoted(*p1);
    if (const zem_string* p2 = status.GetParam(2)) std::cout << " param2=" << Quoted(*p2);
    if (!expanded) std::cout << " macros=failed";
    std::cout << '\n';
}

// Checks one file; answers the exit status it calls for.
int CheckFile(zemhost::SaxDriver& driver, const char* path) {
    // Each document is a message set of its own: names defined in one are
    // unknown to the next.
    MacroManager::GetMacroManager()->Clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int cause = errno;
        std::cout.flush();
        std::cerr << path << ": cannot open: " << (cause ? std::strerror(cause) : "unknown error") << '\n';
        return 2;
    }

    std::unique_ptr<MsgSetRequest> request;
    bool unread = false;

    auto factory = [&](const std::string& element) -> SAXParseable* {
        request.reset();
        const zemhost::RequestEntry* entry = zemhost::FindRequest(element);
        if (!entry) return nullptr;
        request = entry->createRequest();
        return entry->parseable(*request);
    };
    auto done = [&](const std::string& element, SAXParseable* target, const std::string* error) {
        if (error) {
            std::cout << element << " requestID=" << RequestID(request.get()) << ": parse error: " << *error
                      << '\n';
            unread = true;
        } else if (!target) {
            std::cout << element << ": no such request\n";
            unread = true;
        } else {
            Report(element, *request);
        }
        request.reset();
    };

    std::string error;
    if (!driver.ParseDocument(in, factory, done, &error)) {
        std::cout.flush();
        std::cerr << path << ": " << error << '\n';
        return 2;
    }
    return unread ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: zemmorlax-check FILE...\n";
        return 2;
    }
    int result = 0;
    try {
        zemhost::SaxDriver driver;
        for (int i = 1; i < argc; ++i) {
            const int status = CheckFile(driver, argv[i]);
            if (status > result) result = status;
        }
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "zemmorlax-check: " << e.what() << '\n';
        return 2;
    }
    return result;
}
