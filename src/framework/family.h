#ifndef ZEMMORLAX_FAMILY_H
#define ZEMMORLAX_FAMILY_H

// One implementation of each member family. Generated classes are straight
// lines of calls into these; nothing here knows a particular class.

#include <zemmorlax/Validator.h>
#include <zemmorlax/interfaces.h>
#include <zemmorlax/status.h>
#include <zemutil/zem_string.h>

#include <cstddef>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

// The helpers on every value's path are expanded where they are called,
// whatever the size of the generated function around them.
#if defined(__GNUC__)
#define ZEMMORLAX_HOT_INLINE inline __attribute__((always_inline))
#else
#define ZEMMORLAX_HOT_INLINE inline
#endif

namespace zemmorlax {
namespace family {

using Text = std::unique_ptr<zem_string>;
using Texts = std::vector<std::unique_ptr<zem_string>>;
template <class T>
using Child = std::unique_ptr<T>;
template <class T>
using Children = std::vector<std::unique_ptr<T>>;

// --- values -------------------------------------------------------------

// The copy is made before the old text is freed, so a value may be set from
// the text it replaces. Null stores an empty text. Inline: it is every
// parsed value's path.
ZEMMORLAX_HOT_INLINE void SetText(Text& field, const zem_string* value) {
    Text copy(value ? new zem_string(*value) : new zem_string());
    field.swap(copy);
}
// As SetText, but null stores null (the sequence number). A text already
// held takes the new one in place: nothing outside the object can hold it,
// so no block need be made and freed.
inline void SetOptionalText(Text& field, const zem_string* value) {
    if (field && value) {
        *field = *value;  // assignment copes with value being *field
        return;
    }
    Text copy(value ? new zem_string(*value) : nullptr);
    field.swap(copy);
}
void AddText(Texts& list, const zem_string& value);
void CopyTexts(Texts& to, const Texts& from);

// Bounds-checked access: raises std::out_of_range outside 0..count-1.
template <class L>
auto At(const L& list, int index) -> decltype(list.at(0).get()) {
    if (index < 0) return list.at(list.size()).get();  // raises out_of_range
    return list.at(static_cast<std::size_t>(index)).get();
}

template <class L>
int Count(const L& list) {
    return static_cast<int>(list.size());
}

// --- children -----------------------------------------------------------

template <class T>
void SetChild(Child<T>& field, const T* value) {
    Child<T> copy(value ? new T(*value) : nullptr);
    field.swap(copy);
}

template <class T>
T* Create(Child<T>& field) {
    if (!field) field.reset(new T());
    return field.get();
}

// A parsed child always replaces the one held.
template <class T>
T* Replace(Child<T>& field) {
    field.reset(new T());
    return field.get();
}

// Takes an entry made elsewhere (lent a map, say): it replaces the child, or
// joins the list. Answers the entry.
template <class T, class K>
K* Adopt(Child<T>& field, K* entry) {
    field.reset(entry);
    return entry;
}

// Every entry is owned before the list may grow: a list that fails to grow
// leaves nothing behind.
template <class T, class K>
K* Adopt(Children<T>& list, K* entry) {
    std::unique_ptr<K> owned(entry);
    list.emplace_back(std::move(owned));
    return entry;
}

template <class T>
T* Append(Children<T>& list) {
    return Adopt(list, new T());
}

template <class T>
void AddCopy(Children<T>& list, const T& value) {
    Adopt(list, new T(value));
}

template <class T>
void CopyChildren(Children<T>& to, const Children<T>& from) {
    to.clear();
    to.reserve(from.size());
    for (const auto& entry : from) to.emplace_back(new T(*entry));
}

// --- lists of base pointers ---------------------------------------------------

// Whether a GetID answer names a kind, ignoring ASCII case; null names none.
bool SameKind(const char* id, const char* kind);

// One kind an entry of a list of base pointers may have: the text its GetID
// answers, the element it is built under, and how it is copied.
template <class Base>
struct Kind {
    const char* id;
    const zem_string* element;
    Base* (*clone)(const Base& entry);
    const std::type_info* type;
};

template <class Base, class K>
Base* CloneAs(const Base& entry) {
    return new K(static_cast<const K&>(entry));
}

template <class K, class Base>
K* AppendKind(Children<Base>& list) {
    return Adopt(list, new K());
}

template <class K, class Base>
void AddKindCopy(Children<Base>& list, const K& value) {
    Adopt(list, new K(value));
}

// Each entry is copied as the kind it is, matched by its dynamic type, so
// nothing is sliced and no cast can go to the wrong class; an entry of a kind
// the table does not know is left out.
template <class Base, std::size_t N>
void CopyByKind(Children<Base>& to, const Children<Base>& from, const Kind<Base> (&kinds)[N]) {
    to.clear();
    to.reserve(from.size());
    for (const auto& entry : from) {
        for (const Kind<Base>& kind : kinds) {
            if (typeid(*entry) == *kind.type) {
                to.emplace_back(kind.clone(*entry));
                break;
            }
        }
    }
}

// Each entry under the element of its kind, in list order; an entry whose
// GetID names no kind of the table is not written.
template <class Base, std::size_t N>
void BuildByKind(XMLBuilderInterface& builder, const Children<Base>& list, const Kind<Base> (&kinds)[N]) {
    for (const auto& entry : list) {
        const char* id = entry->GetID();
        for (const Kind<Base>& kind : kinds) {
            if (SameKind(id, kind.id)) {
                entry->Build(*kind.element, builder);
                break;
            }
        }
    }
}

// --- parsing ------------------------------------------------------------

// An unexpected value element or attribute.
[[noreturn]] void ThrowUnexpected(int tag, const zem_string* value);
// An unexpected child in a class that has children: logged, no child.
SAXParseable* WarnUnexpected(const char* source, int tag);
// An unexpected child in a class without children: silently no child.
SAXParseable* IgnoreAggregate(int tag);
// The shared do-nothing body.
void Ignore(int tag);

// --- writing ------------------------------------------------------------

// Present and not empty.
void BuildText(XMLBuilderInterface& builder, const zem_string& name, const Text& value);
// Present, even empty: an attribute right after its element's BeginAggregate.
void BuildAttribute(XMLBuilderInterface& builder, const zem_string& name, const Text& value);
// Every entry, empty ones too.
void BuildTexts(XMLBuilderInterface& builder, const zem_string& name, const Texts& values);

template <class T>
void BuildChild(XMLBuilderInterface& builder, const zem_string& name, const Child<T>& child) {
    if (child) child->Build(name, builder);
}

template <class T>
void BuildChildren(XMLBuilderInterface& builder, const zem_string& name, const Children<T>& list) {
    for (const auto& entry : list) entry->Build(name, builder);
}

// --- validation ---------------------------------------------------------

// What a value must satisfy: the test of its value kind, with the bounds or
// list of its member. The tests and the codes their failures record are the
// generator's value kinds.
struct Rule {
    enum Test {
#define ZEMGEN_VALUE_KIND(test, code, passes) test,
#include <zemgen/value_kinds.def>
#undef ZEMGEN_VALUE_KIND
    };
    Test test;
    int min;
    int max;
    const zem_string* list;

    static Rule Text(int max) { return Rule{String, 0, max, nullptr}; }
    static Rule Of(Test test) { return Rule{test, -1, -1, nullptr}; }
    static Rule OneOf(const zem_string& list) { return Rule{Enum, -1, -1, &list}; }
    static Rule Between(int min, int max) { return Rule{Integer, min, max, nullptr}; }
};

// Whether a present value satisfies the rule.
ZEMMORLAX_HOT_INLINE bool Passes(const Rule& rule, const zem_string& value) {
    switch (rule.test) {
#define ZEMGEN_VALUE_KIND(test, code, passes) \
    case Rule::test:                           \
        return passes;
#include <zemgen/value_kinds.def>
#undef ZEMGEN_VALUE_KIND
    }
    return false;
}

// Records a failed check in the status; answers false.
bool Failed(StatusRecord& status, int tag, const zem_string& value, Rule::Test test);

// An absent value passes. Inline, so that at each check, whose rule is a
// constant, only that rule's test remains: no dispatch and no call for an
// absent value, which most of a class's checked members are in any one
// document. The list form tries every entry and records the last failing one.
ZEMMORLAX_HOT_INLINE bool Check(StatusRecord& status, int tag, const Text& value, const Rule& rule) {
    return !value || Passes(rule, *value) || Failed(status, tag, *value, rule.test);
}
bool Check(StatusRecord& status, int tag, const Texts& values, const Rule& rule);

// The end of a check member whose fields all passed.
ZEMMORLAX_HOT_INLINE bool Passed(StatusRecord& status) {
    status.code = 0;
    return true;
}

// FreeData's part of the status: a record that holds nothing is left alone.
ZEMMORLAX_HOT_INLINE void ResetStatus(StatusRecord& status) {
    if (status.code != 0 || status.param1 || status.param2) status.Reset();
}

template <class T>
bool ChildValid(const Child<T>& child) {
    return !child || child->IsValid();
}

template <class T>
bool ChildrenValid(const Children<T>& list) {
    for (const auto& entry : list)
        if (!entry->IsValid()) return false;
    return true;
}

template <class T>
bool ChildReports(const Child<T>& child, RequestStatus& status) {
    return child && child->SetStatus(status);
}

template <class T>
bool ChildrenReport(const Children<T>& list, RequestStatus& status) {
    for (const auto& entry : list)
        if (entry->SetStatus(status)) return true;
    return false;
}

}  // namespace family
}  // namespace zemmorlax

#endif
