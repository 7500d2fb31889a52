// What both fuzz targets share: a table of every request class, a table of
// every aggregate and kind (the classes a document can hold, whose round
// trip is checked), the tag dictionary, and the checks run on every object
// the input produced.
//
// A broken check prints what broke and aborts, which libFuzzer reports as a
// crash with the input that caused it.

#ifndef ZEMFUZZ_SUPPORT_H
#define ZEMFUZZ_SUPPORT_H

#include <zemmorlax/zemmorlax.h>

#include "registry.h"

#include <memory>
#include <string>

namespace zemfuzz {

[[noreturn]] void Fail(const char* what, const std::string& detail);

// text with every byte outside printable ASCII, and the backslash, as \xNN.
std::string Escaped(const std::string& text);

#define ZEMFUZZ_CHECK(cond, detail) \
    ((cond) ? (void)0 : ::zemfuzz::Fail(#cond, (detail)))

// One request class: the host's registry entry.
using RequestKind = zemhost::RequestEntry;

// How a response holds a result: under the name of its member, once (a
// child) or, as a list, twice.
struct Holding {
    const char* member;
    bool list;
};

// An aggregate or a kind of a base behind an opaque handle, with the
// responses it goes in.
struct ResultKind {
    const char* element;  // the class's own element, which it is built under
    const char* className;
    void* (*make)();
    void (*destroy)(void*);
    SAXParseable* (*parseable)(void*);
    void* (*copy)(const void*);
    void (*assign)(void*, const void*);
    bool (*isValid)(void*);
    bool (*setStatus)(const void*, RequestStatus&);
    // Null for a class that is never built.
    void (*build)(void*, const char* name, XMLBuilderInterface&);
    // Builds the index-th response class that holds this class, with the
    // result in it (twice in a list) and the response copied or assigned
    // before it builds, and says how it holds it; false past the last. Null
    // when no response holds this class.
    bool (*buildInResponse)(const void*, int index, Holding* how, XMLBuilderInterface&);
};

const RequestKind* Requests();
int RequestCount();
const RequestKind* FindRequestKind(const std::string& element);

const ResultKind* Results();
int ResultCount();
const ResultKind* FindResultKind(const std::string& element);

// Every tag of the dictionary, in table order.
const int* Tags();
int TagCount();

// Silences the logger and clears the process-wide macro names, so every
// input starts from the same state.
void StartInput();

// Expands, validates, reports, copies, assigns and destroys the request and
// builds the response made from its copy; checks that copies agree with the
// original and that the response's text is well-formed XML.
void ExerciseRequest(const RequestKind& kind, std::unique_ptr<MsgSetRequest> request);

// Validates, reports, copies and assigns the result; builds it alone and in
// every response that holds it; checks that its text reads back into an
// equal result.
void ExerciseResult(const ResultKind& kind, void* result);

// Whether text, wrapped in one root element, is well-formed XML.
bool WellFormed(const std::string& text);

}  // namespace zemfuzz

#endif
