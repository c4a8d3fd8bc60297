#pragma once

#include <stdexcept>
#include <string>

// The platform's error class: every failure the player code can meet (media
// devices, registry) arrives as an Exception or a class derived from it, and
// the application's error box shows its message.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}

    std::string Message() const { return what(); }
};

// The quiet exception: it ends the handler that raised it as any exception
// does, but no error box shows it. Raised for what the user broke off.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};
