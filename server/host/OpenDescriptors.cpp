/*
 * Lists the open descriptors by reading the entry names of /proc/self/fd, then sorts them.
 */
#include "OpenDescriptors.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>

bool OpenDescriptors(std::vector<int>& fds) {
    fds.clear();
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return false;
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = strtol(entry->d_name, &end, 10);
        // This skips "." and "..", any name that is not all digits, and the listing's own
        // descriptor, which closedir ends.
        if (end == entry->d_name || *end != '\0' || fd == own) continue;
        fds.push_back(static_cast<int>(fd));
    }
    closedir(dir);
    std::sort(fds.begin(), fds.end());
    return true;
}
