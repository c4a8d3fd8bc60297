#pragma once

#include "rtl/Exception.h"

#include <string>

// A registry operation that failed; the message names the value concerned.
class RegistryError : public Exception {
public:
    using Exception::Exception;

    // Reading a value that holds neither plain nor expandable text.
    static RegistryError invalidDataType(const std::string& valueName)
    {
        return RegistryError("Invalid data type for '" + valueName + "'");
    }

    // A write that did not reach the hive file; the old content is unchanged.
    static RegistryError failedToSetData(const std::string& valueName)
    {
        return RegistryError("Failed to set data for '" + valueName + "'");
    }
};
