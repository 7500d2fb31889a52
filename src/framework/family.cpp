/*
 * Holds the non-template helpers for text lists, unexpected tags, writing values to a builder and
 * checking lists of values. Both reports of an unexpected tag get its name from TagDefs, or a
 * placeholder, then one throws and the other logs. A failed check goes through Failed, which turns
 * the test into a status code and records it with the tag and value.
 */
#include "family.h"

#include <zemcore/ETagID.h>
#include <zemcore/TagDefs.h>
#include <zemmorlax/Validator.h>
#include <zemutil/Log.h>

#include <cctype>
#include <string>

namespace zemmorlax {
namespace family {

namespace {

void TagName(int tag, zem_string& name) {
    if (!TagDefs::Lookup(static_cast<ETagID>(tag), name)) name.replace(">>>unknown tag<<<");
}

// The status code of a failure, by test.
int FailureCode(Rule::Test test) {
    // Rule::Test is expanded from the same value_kinds.def, so a test's number is its index here;
    // the two expansions must keep the same order.
    static const int codes[] = {
#define ZEMGEN_VALUE_KIND(test, code, passes) code,
#include <zemgen/value_kinds.def>
#undef ZEMGEN_VALUE_KIND
    };
    return codes[test];
}

}  // namespace

void AddText(Texts& list, const zem_string& value) { Adopt(list, new zem_string(value)); }

void CopyTexts(Texts& to, const Texts& from) {
    // The two lists must be distinct: clearing first would empty the source as well.
    to.clear();
    to.reserve(from.size());
    for (const auto& entry : from) to.emplace_back(new zem_string(*entry));
}

void ThrowUnexpected(int tag, const zem_string* value) {
    zem_string name;
    TagName(tag, name);
    // SAXParseHandlerException looks for exactly this head, middle and tail to find a confidential
    // value and mask it. Wording changed here alone would let the value through unmasked.
    zem_string message("unexpected tag '");
    message.append(name.c_str());
    message.append("' with value '");
    if (value) {
        // Appended by length, so bytes after a NUL in the value are kept.
        message.append(value->c_str(), value->length());
    } else {
        message.append(">>>value unknown<<<");
    }
    message.append("'.");
    throw SAXParseHandlerException(message);
}

SAXParseable* WarnUnexpected(const char* source, int tag) {
    zem_string name;
    TagName(tag, name);
    zem_string message("unexpected tag '");
    message.append(name.c_str());
    message.append("'.");
    Log::getLogger()->warn(source, 0, message.c_str(), 0);
    return nullptr;
}

SAXParseable* IgnoreAggregate(int) { return nullptr; }

void Ignore(int) {}

void BuildText(XMLBuilderInterface& builder, const zem_string& name, const Text& value) {
    if (value && !value->empty()) builder.AddElement(name, value.get());
}

void BuildAttribute(XMLBuilderInterface& builder, const zem_string& name, const Text& value) {
    if (value) builder.AddAttribute(name, value.get());
}

bool SameKind(const char* id, const char* kind) {
    if (!id) return false;
    for (; *id && *kind; ++id, ++kind) {
        const unsigned char a = static_cast<unsigned char>(*id), b = static_cast<unsigned char>(*kind);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    // The loop stops when either text ends; they match only if both have, so "ab" does not match
    // "abc".
    return *id == *kind;
}

void BuildTexts(XMLBuilderInterface& builder, const zem_string& name, const Texts& values) {
    for (const auto& entry : values) builder.AddElement(name, entry.get());
}

bool Failed(StatusRecord& status, int tag, const zem_string& value, Rule::Test test) {
    status.RecordValue(FailureCode(test), tag, value);
    return false;
}

bool Check(StatusRecord& status, int tag, const Texts& values, const Rule& rule) {
    // Stays null for an empty list, which therefore passes. The status is written at most once,
    // after the loop.
    const zem_string* lastFailure = nullptr;
    for (const auto& entry : values)
        if (!Passes(rule, *entry)) lastFailure = entry.get();
    if (!lastFailure) return true;
    return Failed(status, tag, *lastFailure, rule.test);
}

}  // namespace family
}  // namespace zemmorlax
