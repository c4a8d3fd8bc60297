// libFuzzer target for the hive parser: any input must be either refused with
// a syntax error or give a tree that writes and reads back unchanged.
#include "registry/HiveText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = parseHive(text);
    const auto* root = std::get_if<HiveKey>(&parsed);
    if (!root)
        return 0;
    const std::string written = formatHive(*root);
    const auto again = parseHive(written);
    const auto* reread = std::get_if<HiveKey>(&again);
    if (!reread || !(*reread == *root) || formatHive(*reread) != written)
        std::abort();
    return 0;
}
