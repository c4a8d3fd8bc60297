#pragma once

#include <string>
#include <vector>

// Problems the registry met that no call can raise as an error, such as a
// damaged hive that was set aside while a value was being read. Each is written
// to stderr when it happens and kept until the application takes it to show it.
class RegistryNotices {
public:
    // Records the message once per process; a repeat of the same text is dropped.
    static void post(const std::string& message);

    // The messages posted since the last call, oldest first.
    static std::vector<std::string> take();
};
