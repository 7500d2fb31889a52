#include <zemmorlax/interfaces.h>

#include <zemcore/TagDefs.h>

#include <cstring>
#include <string>

namespace {

// The library's message for an unexpected value is
//   unexpected tag '<name>' with value '<value>'.
// A host logs it; when the element holds a card or national insurance
// number, the value is masked here, so no thrower can leak one.
zem_string* OwnedMessage(const char* message) {
    static const char kHead[] = "unexpected tag '";
    static const char kMiddle[] = "' with value '";
    static const char kTail[] = "'.";
    static const char kNoValue[] = ">>>value unknown<<<";
    const char* text = message ? message : "";
    if (std::strncmp(text, kHead, sizeof kHead - 1) != 0) return new zem_string(text);
    const char* name = text + sizeof kHead - 1;
    const char* nameEnd = std::strchr(name, '\'');  // a tag name holds no quote
    const std::size_t length = std::strlen(text);
    if (!nameEnd || std::strncmp(nameEnd, kMiddle, sizeof kMiddle - 1) != 0 || length < sizeof kTail - 1 ||
        std::strcmp(text + length - (sizeof kTail - 1), kTail) != 0) {
        return new zem_string(text);
    }
    const char* value = nameEnd + sizeof kMiddle - 1;
    const char* valueEnd = text + length - (sizeof kTail - 1);
    if (valueEnd < value) return new zem_string(text);
    const std::string valueText(value, valueEnd);
    if (valueText == kNoValue || !TagDefs::IsConfidential(zem_string(std::string(name, nameEnd).c_str()))) {
        return new zem_string(text);
    }
    std::string masked(text, value);
    masked += TagDefs::Masked(zem_string(valueText.c_str())).c_str();
    masked += kTail;
    return new zem_string(masked.c_str());
}

}  // namespace

SAXParseHandlerException::SAXParseHandlerException(const char* message)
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
