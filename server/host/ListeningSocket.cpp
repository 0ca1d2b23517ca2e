#include "ListeningSocket.h"

#include "Helpers.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool ListensOn(int fd, int port) {
    int listening = 0;
    socklen_t size = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening)
        return false;
    sockaddr_storage address{};
    size = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return false;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port) == port;
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port) == port;
    return false;
}

}  // namespace

std::vector<int> FindListeningSockets(int port) {
    std::vector<int> found;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return found;
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == dirfd(dir)) continue;
        if (ListensOn(static_cast<int>(fd), port)) found.push_back(static_cast<int>(fd));
    }
    closedir(dir);
    return found;
}

bool StopListening(int fd) {
    // A datagram socket that nothing sends to takes the descriptor's place:
    // civetweb's accept loop polls it without ever being woken.
    const FdCloser quiet{socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    const FdCloser listener{fcntl(fd, F_DUPFD_CLOEXEC, 0)};
    if (quiet.fd < 0 || listener.fd < 0 || dup3(quiet.fd, fd, O_CLOEXEC) < 0) return false;
    // The socket itself ends now, not when civetweb's poll lets go of it.
    return shutdown(listener.fd, SHUT_RDWR) == 0;
}
