// Preloaded into the player by the stream test: a name under ".slow" takes
// 8 s to look up and is then unknown, as with a name server that does not
// answer. FFmpeg's lookup (getaddrinfo) cannot be broken off, so this shows
// that a close does not wait for it. Every other name goes to the C library.

#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

#include <string_view>

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result)
{
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto real = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node && std::string_view(node).ends_with(".slow")) {
        sleep(8);
        return EAI_NONAME;
    }
    return real(node, service, hints, result);
}
