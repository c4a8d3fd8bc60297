#pragma once

#include <functional>
#include <string>

// Runs body in a forked child process. The body returns "" when all its checks
// passed, otherwise what went wrong; that text comes back to the caller. A body
// that throws or a child that dies abnormally is reported as well.
std::string runInChild(const std::function<std::string()>& body);
