#pragma once

#include <string>

// The text the application's error box shows for an exception message: the
// message with "." appended when its last character sorts after "." as an
// unsigned byte. An empty message stays empty.
std::string ErrorBoxText(const std::string& message);
