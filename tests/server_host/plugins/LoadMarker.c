/* A library that leaves a file beside itself, its own name with ".loaded",
   as soon as a process loads it: before any entry point is looked up, and
   again from the entry point SQLite calls. The file proves that the process
   ran code of the caller's choice. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>

static void Mark(void) {
    Dl_info info;
    char path[4096];
    if (!dladdr((void*)&Mark, &info) || !info.dli_fname) return;
    snprintf(path, sizeof path, "%s.loaded", info.dli_fname);
    FILE* file = fopen(path, "w");
    if (!file) return;
    fputs("loaded\n", file);
    fclose(file);
}

__attribute__((constructor)) static void OnLoad(void) { Mark(); }

int sqlite3_extension_init(void* db, char** error, const void* api) {
    (void)db;
    (void)error;
    (void)api;
    Mark();
    return 0;
}
