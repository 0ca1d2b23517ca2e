// Preloaded in front of lumenolite (LD_PRELOAD): binding the text
// "login-throws" throws, as a failing library would, in the middle of
// whatever statement binds it, the login's among them.
#include <cstring>
#include <dlfcn.h>
#include <stdexcept>

extern "C" int sqlite3_bind_text(void* stmt, int index, const char* text, int length,
                                 void (*destructor)(void*)) {
    static const char kThrows[] = "login-throws";
    if (text && length == static_cast<int>(sizeof kThrows - 1) && memcmp(text, kThrows, sizeof kThrows - 1) == 0)
        throw std::runtime_error("binding failed loudly");
    using Bind = int (*)(void*, int, const char*, int, void (*)(void*));
    static const Bind next = reinterpret_cast<Bind>(dlsym(RTLD_NEXT, "sqlite3_bind_text"));
    return next(stmt, index, text, length, destructor);
}
