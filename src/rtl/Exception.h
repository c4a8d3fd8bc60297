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
