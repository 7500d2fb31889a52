#ifndef ZEMTEST_CAPTURE_H
#define ZEMTEST_CAPTURE_H

// One recording writer, one log capture and one assertion capture, shared by
// every test.

// All of zemmorlax.h but the binding classes: a test includes the subsystem
// headers of the classes it uses, so that a schema edit recompiles only the
// tests of the classes it changed.
#include <zemutil/zem_string.h>
#include <zemutil/Log.h>
#include <zemutil/MacroManager.h>
#include <zemcore/ETagID.h>
#include <zemcore/TagDefs.h>
#include <zemcore/RequestStatus.h>
#include <zemcore/MsgSetRequest.h>
#include <zemcore/MsgSetResponse.h>
#include <zemmorlax/export.h>
#include <zemmorlax/assert.h>
#include <zemmorlax/interfaces.h>
#include <zemmorlax/status.h>
#include <zemmorlax/Validator.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zemtest {

// Records every writer call as one line:
//   "begin Name", "end Name", "elem Name=value", "attr Name=value";
// a null value is written as "<null>".
class RecordingWriter : public XMLBuilderInterface {
public:
    void AddElement(const zem_string& name, const zem_string* value) override;
    void AddAttribute(const zem_string& name, const zem_string* value) override;
    void BeginAggregate(const zem_string& name) override;
    void EndAggregate(const zem_string& name) override;

    // The calls joined with "|".
    std::string Joined() const;

    std::vector<std::string> calls;
};

// Routes the logger into entries for the lifetime of the object.
class LogCapture {
public:
    struct Entry {
        LogLevel level;
        std::string source;
        std::string message;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> entries;
};

// Collects failed assertions (their expression texts) instead of aborting.
class AssertCapture {
public:
    AssertCapture();
    ~AssertCapture();
    AssertCapture(const AssertCapture&) = delete;
    AssertCapture& operator=(const AssertCapture&) = delete;

    std::vector<std::string> expressions;

private:
    zemmorlax::AssertionHandler previous_;
};

// A text of n copies of c, for length limits.
inline zem_string Repeat(char c, int n) {
    return zem_string(std::string(static_cast<std::size_t>(n), c).c_str());
}

// A value element with the given text, as the host's parser hands it on.
inline void Feed(SAXParseable& object, int tag, const char* value) {
    zem_string text(value);
    object.HandleElement(tag, &text);
}

// What an object's SetStatus handed on.
struct Reported {
    bool answered = false;
    int code = 0;
    std::string param1, param2;
};

template <class T>
Reported Report(const T& object) {
    RequestStatus status;
    Reported r;
    r.answered = object.SetStatus(status);
    r.code = status.GetStatus();
    if (const zem_string* p = status.GetParam(1)) r.param1 = p->c_str();
    if (const zem_string* p = status.GetParam(2)) r.param2 = p->c_str();
    return r;
}

// Opens a child through the parser, as the host's parser would.
inline SAXParseable* Open(SAXParseable& object, int tag) {
    SAXParseable* child = object.HandleAggregate(tag);
    EXPECT_NE(child, nullptr) << "tag " << tag;
    return child;
}

// The failure an object reports after validation; code 0 when it is valid.
template <class T>
Reported Failure(T& object) {
    if (object.IsValid()) return Reported{};
    Reported r = Report(object);
    EXPECT_TRUE(r.answered);
    return r;
}

// The writer calls of Build under the given name.
template <class T>
std::string Built(T& object, const char* name = "X") {
    RecordingWriter writer;
    object.Build(zem_string(name), writer);
    return writer.Joined();
}

}  // namespace zemtest

#endif
