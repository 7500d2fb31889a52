/*
 * Supplies what the fuzz targets share: a table of result classes, lookup by element name, and the
 * checks run on an object once input has been fed to it. Generated class lists are expanded
 * through macros into rows of function pointers, so a result of any listed class can be handled as
 * a void pointer plus its row. A target calls StartInput, makes an object from a row, feeds it,
 * then passes it to ExerciseRequest or ExerciseResult, which take it over and destroy it. Those
 * two compare validity, status and, for results, written text between the object and its copies,
 * with Status snapshots that outlive the object.
 */
#include "fuzz_support.h"

#include "sax_driver.h"
#include "xml_writer.h"

#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <unordered_map>

namespace zemfuzz {

// Backslash is escaped along with the unprintable bytes, so a literal backslash in the text cannot
// be mistaken for an escape. A line feed comes out as \x0A and a backslash as \x5C.
std::string Escaped(const std::string& text) {
    std::string out;
    char escaped[8];
    for (const char c : text) {
        // Where char is signed, a byte such as 0xE9 is negative, and without the cast it would be
        // printed sign-extended as FFFFFFE9 instead of E9.
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += c;
        } else {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            out += escaped;
        }
    }
    return out;
}

void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "zemfuzz: check failed: %s\n  %s\n", what, detail.c_str());
    // Flushed by hand because abort does not promise to flush open streams.
    std::fflush(stderr);
    std::abort();
}

namespace {

// --- the result table ---------------------------------------------------------
// Every aggregate and every kind of a base, from the generator's list of
// classes; the bases themselves are placeholders that no document fills.

template <class T>
void* Make() {
    // The caller owns the object and must release it through the Destroy of the same T, since the
    // void pointer no longer carries the type.
    return new T();
}
template <class T>
void Destroy(void* r) {
    delete static_cast<T*>(r);
}
template <class T>
SAXParseable* Parseable(void* r) {
    // The cast goes through T so that the compiler can adjust the address to the SAXParseable
    // part; casting the void pointer straight to the base would skip that adjustment.
    return static_cast<T*>(r);
}
template <class T>
void* Copy(const void* r) {
    return new T(*static_cast<const T*>(r));
}
template <class T>
void Assign(void* to, const void* from) {
    *static_cast<T*>(to) = *static_cast<const T*>(from);
}
template <class T>
bool IsValid(void* r) {
    return static_cast<T*>(r)->IsValid();
}
template <class T>
bool SetStatus(const void* r, RequestStatus& s) {
    return static_cast<const T*>(r)->SetStatus(s);
}
template <class T>
void Build(void* r, const char* name, XMLBuilderInterface& b) {
    static_cast<T*>(r)->Build(zem_string(name), b);
}

// Whether T writes itself with a Build of its own. The add aggregates that
// are only parsed have none, and the modify kinds of the transaction bases
// keep their base's, which asserts: neither is ever built.
template <class T, class = void>
struct DeclaresBuild : std::false_type {};
// An inherited member's address has the type of the class that declares it, so a T that only
// inherits Build yields a pointer to a member of its base and the comparison is false. A T with no
// Build at all drops out of this specialization and takes the false one above.
template <class T>
struct DeclaresBuild<T, std::void_t<decltype(&T::Build)>>
    : std::is_same<decltype(&T::Build), void (T::*)(const zem_string&, XMLBuilderInterface&)> {};

template <class T>
constexpr void (*Builder())(void*, const char*, XMLBuilderInterface&) {
    // The branch not taken is discarded, so Build<T> is not instantiated for a class that lacks a
    // Build. Callers must test the resulting pointer for null.
    if constexpr (DeclaresBuild<T>::value) {
        return &Build<T>;
    } else {
        return nullptr;
    }
}

// How many responses hold a T.
template <class T>
constexpr int HoldCount() {
    // Each row of the list appends one term to this expression. A class named in two rows gives 0
    // plus two ones, that is 2, and a class in none gives 0.
    return 0
#define ZEMGEN_RESPONSE_HOLDS(Response, Request, Class, Member, how) +(std::is_same<T, Class>::value ? 1 : 0)
#include <zemgen/classes.def>
#undef ZEMGEN_RESPONSE_HOLDS
        ;
}

// A response holding one result is assigned before it builds; one holding a
// list gets the result added and created, and is copied.
#define ZEMFUZZ_HOLD_child(Response, Request, Member)                                                    \
    Request rq;                                                                                          \
    Response rs(&rq);                                                                                    \
    rs.Set##Member(&ret);                                                                                \
    Response other(&rq);                                                                                 \
    other = rs;                                                                                          \
    other.Build(other.GetRsName(), b);
// The list ends up with two equal results, which is why ExerciseResult expects the text twice. The
// request is declared before the responses that point to it, so it is destroyed after them.
#define ZEMFUZZ_HOLD_list(Response, Request, Member)                                                     \
    Request rq;                                                                                          \
    Response rs(&rq);                                                                                    \
    rs.Add##Member(ret);                                                                                 \
    *rs.Create##Member() = ret;                                                                          \
    Response copy(rs);                                                                                   \
    copy.Build(copy.GetRsName(), b);
#define ZEMFUZZ_IS_LIST_child false
#define ZEMFUZZ_IS_LIST_list true

// Counts the rows that match T and acts on the one numbered index, from zero. For a class held by
// two responses, 0 and 1 build and return true, while 2 writes nothing and returns false, which
// tells the caller to stop.
template <class T>
bool BuildInResponse(const void* r, int index, Holding* how, XMLBuilderInterface& b) {
    const T& ret = *static_cast<const T*>(r);
    int at = 0;
#define ZEMGEN_RESPONSE_HOLDS(Response, Request, Class, Member, holding) \
    if constexpr (std::is_same<T, Class>::value) {                       \
        if (at++ == index) {                                             \
            *how = Holding{#Member, ZEMFUZZ_IS_LIST_##holding};          \
            ZEMFUZZ_HOLD_##holding(Response, Request, Member)            \
            return true;                                                 \
        }                                                                \
    }
#include <zemgen/classes.def>
#undef ZEMGEN_RESPONSE_HOLDS
    return false;
}
#undef ZEMFUZZ_HOLD_child
#undef ZEMFUZZ_HOLD_list
#undef ZEMFUZZ_IS_LIST_child
#undef ZEMFUZZ_IS_LIST_list

template <class T>
constexpr bool (*InResponse())(const void*, int, Holding*, XMLBuilderInterface&) {
    // A class that no response holds gets null, and the loop in ExerciseResult then never starts.
    if constexpr (HoldCount<T>() > 0) {
        return &BuildInResponse<T>;
    } else {
        return nullptr;
    }
}

// The arguments are positional, so their order has to follow the members of ResultKind.
#define ZEMFUZZ_RESULT(Class, Element)                                                        \
    ResultKind{Element,          #Class,          &Make<Class>,    &Destroy<Class>,          \
               &Parseable<Class>, &Copy<Class>,   &Assign<Class>,  &IsValid<Class>,          \
               &SetStatus<Class>, Builder<Class>(), InResponse<Class>()},
#define ZEMFUZZ_RESULT_aggregate(Class, Element) ZEMFUZZ_RESULT(Class, Element)
#define ZEMFUZZ_RESULT_kind(Class, Element) ZEMFUZZ_RESULT(Class, Element)
// Categories with an empty expansion leave no row in the table. A new category in the class list
// needs a macro of its own here, or the pasted name will not resolve.
#define ZEMFUZZ_RESULT_base(Class, Element)
#define ZEMFUZZ_RESULT_pure_base(Class, Element)
#define ZEMFUZZ_RESULT_request(Class, Element)
#define ZEMFUZZ_RESULT_response(Class, Element)
#define ZEMGEN_CLASS(category, Class, Element, subsystem) ZEMFUZZ_RESULT_##category(Class, Element)
// Rows stand in the order of the class list. Callers turn a row's address into an index by
// subtracting Results(), so the rows must stay in one array.
const ResultKind kResults[] = {
#include <zemgen/classes.def>
};
#undef ZEMGEN_CLASS
#undef ZEMFUZZ_RESULT_aggregate
#undef ZEMFUZZ_RESULT_kind
#undef ZEMFUZZ_RESULT_base
#undef ZEMFUZZ_RESULT_pure_base
#undef ZEMFUZZ_RESULT_request
#undef ZEMFUZZ_RESULT_response
#undef ZEMFUZZ_RESULT

#define ZEMCORE_TAG(number, name) number,
const int kTags[] = {
#include <zemcore_tagtable.inc>
};
#undef ZEMCORE_TAG

// Taking the array by reference lets the compiler deduce its length; a plain pointer is rejected
// instead of giving a wrong count.
template <class T, size_t N>
constexpr int Count(const T (&)[N]) {
    return static_cast<int>(N);
}

// Holds its own copies of the parameters, so it can still be compared after the object it came
// from is destroyed. The flags keep a missing parameter apart from an empty one.
struct Status {
    bool answered = false;
    int code = 0;
    bool hasParam1 = false, hasParam2 = false;
    std::string param1, param2;

    bool operator==(const Status& o) const {
        return answered == o.answered && code == o.code && hasParam1 == o.hasParam1 &&
               hasParam2 == o.hasParam2 && param1 == o.param1 && param2 == o.param2;
    }
    std::string Shown() const {
        return "answered=" + std::to_string(answered) + " code=" + std::to_string(code) + " p1=" +
               (hasParam1 ? "'" + Escaped(param1) + "'" : "-") + " p2=" +
               (hasParam2 ? "'" + Escaped(param2) + "'" : "-");
    }
};

Status Take(bool answered, const RequestStatus& s) {
    Status out;
    out.answered = answered;
    out.code = s.GetStatus();
    if (const zem_string* p = s.GetParam(1)) {
        out.hasParam1 = true;
        // Copied by length, so a NUL inside the value does not cut it short and hide a difference.
        out.param1.assign(p->c_str(), static_cast<size_t>(p->length()));
    }
    if (const zem_string* p = s.GetParam(2)) {
        out.hasParam2 = true;
        out.param2.assign(p->c_str(), static_cast<size_t>(p->length()));
    }
    return out;
}

Status StatusOf(const MsgSetRequest& request) {
    RequestStatus s;
    const bool answered = request.SetStatus(s);
    return Take(answered, s);
}

Status StatusOf(const ResultKind& kind, const void* result) {
    RequestStatus s;
    const bool answered = kind.setStatus(result, s);
    return Take(answered, s);
}

std::string Id(const MsgSetRequest& request) {
    const zem_string* id = request.GetRequestID();
    return id ? "'" + std::string(id->c_str(), static_cast<size_t>(id->length())) + "'" : std::string("<none>");
}

}  // namespace

const RequestKind* Requests() { return zemhost::AllRequests().data(); }
int RequestCount() { return static_cast<int>(zemhost::AllRequests().size()); }

const RequestKind* FindRequestKind(const std::string& element) { return zemhost::FindRequest(element); }

const ResultKind* Results() { return kResults; }
int ResultCount() { return Count(kResults); }

const ResultKind* FindResultKind(const std::string& element) {
    // Built on the first call and kept. The stored pointers stay good because they refer to rows
    // of a static table.
    static const std::unordered_map<std::string, const ResultKind*> byElement = [] {
        std::unordered_map<std::string, const ResultKind*> out;
        for (const ResultKind& kind : kResults) {
            // emplace reports false when the key is already there, so two classes sharing an
            // element name are caught rather than the second being unreachable.
            ZEMFUZZ_CHECK(out.emplace(kind.element, &kind).second, std::string("two classes of element ") + kind.element);
        }
        return out;
    }();
    const auto found = byElement.find(element);
    return found == byElement.end() ? nullptr : found->second;
}

const int* Tags() { return kTags; }
int TagCount() { return Count(kTags); }

void StartInput() {
    // The sink is installed once per process, whereas the macros below are cleared for every
    // input, so that names defined by one input cannot change the outcome of the next.
    static const bool quiet = [] {
        Log::getLogger()->setSink([](LogLevel, const char*, const char*) {});
        return true;
    }();
    (void)quiet;
    MacroManager::GetMacroManager()->Clear();
}

bool WellFormed(const std::string& text) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) std::abort();
    // The wrapper gives the parser the single root it requires, so empty text and several sibling
    // elements both pass.
    const std::string doc = "<r>" + text + "</r>";
    // The last argument marks the end of the document, which makes an element left open an error
    // instead of a wait for more data.
    const bool ok = XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

// Takes ownership of a request that must not be null. The reference answers are taken from the
// original first, then it is destroyed and its copies are held to them.
void ExerciseRequest(const RequestKind& kind, std::unique_ptr<MsgSetRequest> request) {
    request->ExpandAllMacros();
    const bool valid = request->IsValid();
    const Status status = StatusOf(*request);
    // SetStatus has to report something exactly when the request is invalid: a valid one must give
    // false, an invalid one true.
    ZEMFUZZ_CHECK(status.answered == !valid, std::string(kind.elementName) + ": " + status.Shown());
    // Asked again after SetStatus, to catch validation or status reporting that changes the
    // object.
    ZEMFUZZ_CHECK(request->IsValid() == valid, kind.elementName);
    ZEMFUZZ_CHECK(StatusOf(*request) == status, std::string(kind.elementName) + ": " + status.Shown());

    const std::string id = Id(*request);
    std::unique_ptr<MsgSetRequest> copy = kind.copyRequest(*request);
    std::unique_ptr<MsgSetRequest> other = kind.createRequest();
    kind.assignRequest(*other, *request);
    // Self-assignment must leave the object intact; damage would show in the comparisons below.
    kind.assignRequest(*other, *other);
    request.reset();  // the copies must own all they hold

    for (MsgSetRequest* same : {copy.get(), other.get()}) {
        ZEMFUZZ_CHECK(std::strcmp(same->GetRqName().c_str(), kind.elementName) == 0, kind.elementName);
        ZEMFUZZ_CHECK(Id(*same) == id, std::string(kind.elementName) + ": " + Id(*same) + " vs " + id);
        ZEMFUZZ_CHECK(same->IsValid() == valid, kind.elementName);
        ZEMFUZZ_CHECK(StatusOf(*same) == status, std::string(kind.elementName) + " copy: " +
                                                     StatusOf(*same).Shown() + " vs " + status.Shown());
    }
    other.reset();

    std::unique_ptr<MsgSetResponse> response = kind.createResponse(*copy);
    ZEMFUZZ_CHECK(response->GetRequest() == copy.get(), kind.elementName);
    zemhost::XmlWriter writer;
    auto* buildable = dynamic_cast<XMLBuildable*>(response.get());
    ZEMFUZZ_CHECK(buildable != nullptr, kind.elementName);
    buildable->Build(response->GetRsName(), writer);
    // Depth zero means that every aggregate begun was also ended.
    ZEMFUZZ_CHECK(writer.OpenDepth() == 0, kind.elementName);
    ZEMFUZZ_CHECK(WellFormed(writer.Text()), writer.Text());
    // Released while the request it refers to is still alive.
    response.reset();
}

// Takes ownership of the result, which must have been made by this same kind; the caller must not
// use or destroy it afterwards.
void ExerciseResult(const ResultKind& kind, void* result) {
    const bool valid = kind.isValid(result);
    const Status status = StatusOf(kind, result);
    ZEMFUZZ_CHECK(status.answered == !valid, std::string(kind.element) + ": " + status.Shown());

    // A class that is never built has no text: its copies are compared
    // through validity and status alone, as requests are.
    zemhost::XmlWriter writer;
    std::string text;
    if (kind.build) {
        kind.build(result, kind.element, writer);
        text = writer.Text();
        ZEMFUZZ_CHECK(writer.OpenDepth() == 0, kind.element);
        ZEMFUZZ_CHECK(WellFormed(text), text);
    }

    void* copy = kind.copy(result);
    void* other = kind.make();
    kind.assign(other, result);
    kind.assign(other, other);
    kind.destroy(result);  // the copies must own all they hold

    for (void* same : {copy, other}) {
        ZEMFUZZ_CHECK(kind.isValid(same) == valid, kind.element);
        ZEMFUZZ_CHECK(StatusOf(kind, same) == status,
                      std::string(kind.element) + ": " + StatusOf(kind, same).Shown() + " vs " + status.Shown());
        if (kind.build) {
            // The writer accumulates text, so without clearing, the second object's output would
            // follow the first's and the comparison would fail.
            writer.Clear();
            kind.build(same, kind.element, writer);
            ZEMFUZZ_CHECK(writer.Text() == text, writer.Text() + "\n  vs " + text);
        }
    }

    if (kind.build) {
        // What a result writes reads back into one that writes the same. (Its
        // validity may differ: the writer replaces what XML cannot carry.)
        void* reread = kind.make();
        std::string error;
        // Text the library wrote itself must be accepted in full, so any refusal here counts as a
        // failure.
        ZEMFUZZ_CHECK(zemhost::FeedElement(text, *kind.parseable(reread), &error), text + ": " + error);
        writer.Clear();
        kind.build(reread, kind.element, writer);
        ZEMFUZZ_CHECK(writer.Text() == text, writer.Text() + "\n  vs " + text);
        kind.destroy(reread);

        // In a response the result is built under its member's name, as
        // often as the response holds it.
        Holding how{};
        for (int index = 0; kind.buildInResponse; ++index) {
            writer.Clear();
            if (!kind.buildInResponse(copy, index, &how, writer)) break;
            zemhost::XmlWriter alone;
            kind.build(copy, how.member, alone);
            // A list holds the result twice, once added and once created, so its text is expected
            // twice in a row.
            const std::string expected = how.list ? alone.Text() + alone.Text() : alone.Text();
            ZEMFUZZ_CHECK(writer.Text() == expected,
                          std::string(kind.element) + " in a response: " + writer.Text() + "\n  vs " + expected);
        }
    }
    // Kept until here because the response loop above still builds from it.
    kind.destroy(copy);
    kind.destroy(other);
}

}  // namespace zemfuzz
