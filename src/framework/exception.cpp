#include <zemmorlax/interfaces.h>

#include <zemcore/TagDefs.h>

#include <cstring>
#include <memory>

namespace {

// The library's message for an unexpected value is
//   unexpected tag '<name>' with value '<value>'.
// A host logs it; when the element holds a card or national insurance
// number, the value is masked here, so no thrower can leak one.
zem_string* OwnedMessage(const zem_string& message) {
    static const char kHead[] = "unexpected tag '";
    static const char kMiddle[] = "' with value '";
    static const char kTail[] = "'.";
    static const char kNoValue[] = ">>>value unknown<<<";
    // Found by length, not by NUL: a value a host handed on may hold NULs,
    // and what follows one must be masked too.
    const char* text = message.c_str();
    const char* end = text + message.length();
    const std::size_t length = static_cast<std::size_t>(message.length());
    if (length < sizeof kHead - 1 + sizeof kMiddle - 1 + sizeof kTail - 1 ||
        std::memcmp(text, kHead, sizeof kHead - 1) != 0 ||
        std::memcmp(end - (sizeof kTail - 1), kTail, sizeof kTail - 1) != 0) {
        return new zem_string(message);
    }
    const char* name = text + sizeof kHead - 1;
    const char* valueEnd = end - (sizeof kTail - 1);
    // A tag name holds no quote.
    const char* nameEnd = static_cast<const char*>(std::memchr(name, '\'', static_cast<std::size_t>(end - name)));
    if (!nameEnd || static_cast<std::size_t>(valueEnd - nameEnd) < sizeof kMiddle - 1 ||
        std::memcmp(nameEnd, kMiddle, sizeof kMiddle - 1) != 0) {
        return new zem_string(message);
    }
    const char* value = nameEnd + sizeof kMiddle - 1;
    const std::size_t valueLength = static_cast<std::size_t>(valueEnd - value);
    if ((valueLength == sizeof kNoValue - 1 && std::memcmp(value, kNoValue, valueLength) == 0) ||
        !TagDefs::IsConfidential(zem_string(name, static_cast<int>(nameEnd - name)))) {
        return new zem_string(message);
    }
    const zem_string masked = TagDefs::Masked(zem_string(value, static_cast<int>(valueLength)));
    std::unique_ptr<zem_string> out(new zem_string(text, static_cast<int>(value - text)));
    out->append(masked.c_str(), masked.length());
    out->append(kTail);
    return out.release();
}

}  // namespace

SAXParseHandlerException::SAXParseHandlerException(const char* message)
    : std::exception(), message_(OwnedMessage(zem_string(message))) {}

SAXParseHandlerException::SAXParseHandlerException(const zem_string& message)
    : std::exception(), message_(OwnedMessage(message)) {}

SAXParseHandlerException::SAXParseHandlerException(const SAXParseHandlerException& other)
    : std::exception(other), message_(new zem_string(*other.message_)) {}

// Deep copy: each object keeps its own text (the implicit assignment would
// share the pointer and free it twice). Assigning the text in place is safe for
// self-assignment and allocates nothing new.
SAXParseHandlerException& SAXParseHandlerException::operator=(const SAXParseHandlerException& other) {
    if (this != &other) {
        std::exception::operator=(other);
        *message_ = *other.message_;
    }
    return *this;
}

SAXParseHandlerException::~SAXParseHandlerException() { delete message_; }

const zem_string& SAXParseHandlerException::GetMessage() const { return *message_; }
