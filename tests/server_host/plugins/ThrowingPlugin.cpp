// A plug-in that throws: from support when its name says so (the server's
// copy is named ThrowingSupport.so), else from its one command "boom".
#include <cstring>
#include <dlfcn.h>
#include <stdexcept>
#include <string>

extern "C" int support(char* names) {
    Dl_info self{};
    dladdr(reinterpret_cast<void*>(&support), &self);
    if (self.dli_fname && std::string(self.dli_fname).find("ThrowingSupport") != std::string::npos)
        throw std::runtime_error("support failed loudly");
    strcpy(names, "boom,fine");
    return 0;
}

extern "C" int boom(const char*, char*) {
    throw 42;
}

extern "C" int fine(const char* param, char* output) {
    strcpy(output, "fine:");
    strncat(output, param, 8000);
    return 0;
}
