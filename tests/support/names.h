#ifndef ZEMTEST_NAMES_H
#define ZEMTEST_NAMES_H

// Names and texts for the cases of parameterised tests. GoogleTest takes a
// test name of [A-Za-z0-9_] only, and prints a parameter it has no printer
// for as raw bytes (pointers and padding too), which makes the test log
// unreadable; a case is better known by its name.

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zemtest {

// text as a test name: each run of characters outside [A-Za-z0-9_] becomes
// one "_", none at either end; "_" when nothing is left.
inline std::string Identifier(const std::string& text) {
    std::string out;
    bool gap = false;
    for (char c : text) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!keep) {
            gap = true;
            continue;
        }
        if (gap && !out.empty()) out += '_';
        gap = false;
        out += c;
    }
    return out.empty() ? std::string("_") : out;
}

// text with every byte outside printable ASCII, the backslash and the double
// quote written as escapes ("\xE9"), so a case holding such bytes still
// prints as text.
inline std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '\\' || byte == '"') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte > 0x7E) {
            const char* const hex = "0123456789ABCDEF";
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// A name generator for INSTANTIATE_TEST_SUITE_P over ValuesIn(cases): each
// case is named by Identifier(nameOf(case)); cases that would share a name
// carry their index too ("ValidateGUID_97"), so the names stay unique.
template <class Cases, class NameOf>
auto UniqueNames(const Cases& cases, NameOf nameOf) {
    std::vector<std::string> names;
    std::map<std::string, int> uses;
    for (const auto& c : cases) {
        names.push_back(Identifier(nameOf(c)));
        ++uses[names.back()];
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (uses[names[i]] > 1) names[i] += "_" + std::to_string(i);
    }
    return [names = std::move(names)](const auto& info) { return names.at(info.index); };
}

}  // namespace zemtest

#endif
