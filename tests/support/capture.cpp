/*
 * Turns writer calls, log messages and failed assertions into plain strings that tests can
 * compare. The two captures hook into process-wide state when constructed and unhook when
 * destroyed, so each one sees only what happens during its own lifetime.
 */
#include "capture.h"

namespace zemtest {

namespace {

std::string Text(const zem_string* value) { return value ? value->c_str() : "<null>"; }

// The handler is a plain function without a context argument, so it finds the live AssertCapture's
// list through this pointer.
std::vector<std::string>* g_assertions = nullptr;

void Collect(const char* expression, const char*, int) {
    if (g_assertions) g_assertions->push_back(expression);
}

}  // namespace

void RecordingWriter::AddElement(const zem_string& name, const zem_string* value) {
    calls.push_back(std::string("elem ") + name.c_str() + "=" + Text(value));
}

void RecordingWriter::AddAttribute(const zem_string& name, const zem_string* value) {
    calls.push_back(std::string("attr ") + name.c_str() + "=" + Text(value));
}

void RecordingWriter::BeginAggregate(const zem_string& name) {
    calls.push_back(std::string("begin ") + name.c_str());
}

void RecordingWriter::EndAggregate(const zem_string& name) {
    calls.push_back(std::string("end ") + name.c_str());
}

std::string RecordingWriter::Joined() const {
    std::string out;
    // For example "begin X|elem Name=Cash|end X".
    for (const std::string& call : calls) {
        if (!out.empty()) out += "|";
        out += call;
    }
    return out;
}

LogCapture::LogCapture() {
    // The sink holds this, so the object must stay in place until its destructor removes the sink.
    Log::getLogger()->setSink([this](LogLevel level, const char* source, const char* message) {
        entries.push_back(Entry{level, source ? source : "", message ? message : ""});
    });
}

LogCapture::~LogCapture() { Log::getLogger()->setSink(nullptr); }

AssertCapture::AssertCapture() : previous_(zemmorlax::SetAssertionHandler(&Collect)) {
    g_assertions = &expressions;
}

AssertCapture::~AssertCapture() {
    g_assertions = nullptr;
    zemmorlax::SetAssertionHandler(previous_);
}

}  // namespace zemtest
