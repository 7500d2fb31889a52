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

    // An empty sink restores the default.
    void setSink(Sink sink);

private:
    Log() = default;
    void write(LogLevel level, const char* source, const char* message);

    Sink sink_;
};

#endif
