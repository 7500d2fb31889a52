#include <zemmorlax/interfaces.h>

SAXParseHandlerException::SAXParseHandlerException(const char* message)
    : std::exception(), message_(new zem_string(message)) {}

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
