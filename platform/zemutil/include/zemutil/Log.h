#ifndef ZEMUTIL_LOG_H
#define ZEMUTIL_LOG_H

#include <zemutil/export.h>

#include <functional>

enum class LogLevel { Warn, Error };

// The family-wide logger. Entries go to standard error unless a sink is set.
class ZEMUTIL_API Log {
public:
    using Sink = std::function<void(LogLevel level, const char* source, const char* message)>;

    static Log* getLogger();

    void warn(const char* source, int code, const char* message, int detail);
    void error(const char* source, int code, const char* message, int detail);

    // An empty sink restores the default. The sink is called inside the
    // operation that logs, outside the logger's lock: it may log or set a
    // sink, but must not change the objects of that operation (clean or
    // destroy the result AddMacroDefinitions is registering, add lines to
    // it), which the operation goes on reading after the sink returns.
    void setSink(Sink sink);

private:
    Log() = default;
    void write(LogLevel level, const char* source, const char* message);

    Sink sink_;
};

#endif
