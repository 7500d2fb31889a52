#ifndef ZEMTEST_EVERY_CLASS_H
#define ZEMTEST_EVERY_CLASS_H

// The rows of the tests that run on every aggregate, kind and request of the
// generator's list of classes, each behind one interface so that one test
// body serves every class. All the rows in one unit take more memory to
// compile than a build job can have, so each test_every_class_*.cpp adds
// the rows of some subsystems (every_class_rows.h) and test_conventions.cpp
// runs the tests over all of them.

#include "capture.h"

#include <zemmorlax/zemmorlax.h>

#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace zemtest {

// How a class writes itself: with a Build of its own; not at all (the add
// aggregates that are only parsed derive from SAXParseable alone); or
// through the asserting Build of its base, which it keeps (the modify kinds
// of the transaction bases), so that it is never built either.
enum class Shape { Builds, ParseOnly, KeepsBaseBuild };

template <class T, class = void>
struct DeclaresBuild : std::false_type {};
template <class T>
struct DeclaresBuild<T, std::void_t<decltype(&T::Build)>>
    : std::is_same<decltype(&T::Build), void (T::*)(const zem_string&, XMLBuilderInterface&)> {};

template <class T>
constexpr Shape ShapeOf() {
    if (!std::is_base_of<XMLBuildable, T>::value) return Shape::ParseOnly;
    return DeclaresBuild<T>::value ? Shape::Builds : Shape::KeepsBaseBuild;
}

// An aggregate or a kind behind one interface, so that one test body serves
// every class.
class Object {
public:
    virtual ~Object() = default;
    virtual SAXParseable& Parse() = 0;
    // The writer calls of Build; empty for a class without one.
    virtual std::string Built(const char* name) = 0;
    virtual bool IsValid() = 0;
    virtual Reported Report() const = 0;
    virtual void Clean() = 0;
    virtual std::unique_ptr<Object> Copy() const = 0;
    // A new object assigned from this one.
    virtual std::unique_ptr<Object> Assigned() const = 0;
};

template <class T>
class ObjectOf : public Object {
public:
    ObjectOf() = default;
    explicit ObjectOf(const T& other) : value_(other) {}

    SAXParseable& Parse() override { return value_; }
    std::string Built(const char* name) override {
        if constexpr (std::is_base_of<XMLBuildable, T>::value) {
            return zemtest::Built(value_, name);
        } else {
            (void)name;
            return "";
        }
    }
    bool IsValid() override { return value_.IsValid(); }
    Reported Report() const override { return zemtest::Report(value_); }
    void Clean() override { value_.Clean(); }
    std::unique_ptr<Object> Copy() const override { return std::make_unique<ObjectOf>(value_); }
    std::unique_ptr<Object> Assigned() const override {
        auto out = std::make_unique<ObjectOf>();
        out->value_ = value_;
        return out;
    }

private:
    T value_;
};

struct ObjectCase {
    const char* className;
    const char* element;
    Shape shape;
    std::unique_ptr<Object> (*make)();
};

inline void PrintTo(const ObjectCase& c, std::ostream* os) { *os << c.className; }

template <class T>
std::unique_ptr<Object> MakeObject() {
    return std::make_unique<ObjectOf<T>>();
}

struct RequestCase {
    const char* requestClass;
    const char* element;
    const char* responseClass;
    std::unique_ptr<MsgSetRequest> (*make)();
    SAXParseable* (*parseable)(MsgSetRequest&);
    // A new response of the request's own response class, answering request.
    std::unique_ptr<MsgSetResponse> (*respond)(MsgSetRequest& request);
};

inline void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.requestClass; }

template <class Rq>
std::unique_ptr<MsgSetRequest> MakeRequest() {
    return std::make_unique<Rq>();
}

template <class Rq>
SAXParseable* RequestParse(MsgSetRequest& request) {
    return &dynamic_cast<Rq&>(request);
}

template <class Rq, class Rs>
std::unique_ptr<MsgSetResponse> Respond(MsgSetRequest& request) {
    return std::make_unique<Rs>(&dynamic_cast<Rq&>(request));
}

// Every row added so far: the rows are added while the program starts, and
// read by the tests.
std::vector<ObjectCase>& ObjectCases();
std::vector<RequestCase>& RequestCases();

}  // namespace zemtest

#endif
