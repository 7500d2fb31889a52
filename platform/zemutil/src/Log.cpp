#include <zemutil/Log.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace {

// Guards the sink; the logger is process-wide and may be used from any thread.
std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}

void WriteDefault(LogLevel level, const char* source, const char* message) {
    std::string line(level == LogLevel::Warn ? "warn " : "error ");
    line += source ? source : "";
    line += ": ";
    line += message ? message : "";
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);  // one write per entry; never a format
    std::fflush(stderr);
}

}  // namespace

Log* Log::getLogger() {
    static Log logger;
    return &logger;
}

void Log::warn(const char* source, int code, const char* message, int detail) {
    (void)code;
    (void)detail;
    write(LogLevel::Warn, source, message);
}

void Log::error(const char* source, int code, const char* message, int detail) {
    (void)code;
    (void)detail;
    write(LogLevel::Error, source, message);
}

void Log::setSink(Sink sink) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    sink_ = std::move(sink);
}

void Log::write(LogLevel level, const char* source, const char* message) {
    Sink sink;
    {
        std::lock_guard<std::mutex> lock(SinkMutex());
        sink = sink_;  // called outside the lock, so a sink may log or replace itself
    }
    if (sink) {
        sink(level, source ? source : "", message ? message : "");
    } else {
        WriteDefault(level, source, message);
    }
}
