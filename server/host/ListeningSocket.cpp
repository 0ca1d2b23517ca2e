#include "ListeningSocket.h"

#include "Helpers.h"
#include "OpenDescriptors.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// True when the descriptor is a TCP socket of the port that listens (or,
// with listening false, one that does not).
bool SocketOn(int fd, int port, bool listening) {
    int accepts = 0;
    socklen_t size = sizeof accepts;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepts, &size) != 0 || (accepts != 0) != listening)
        return false;
    int type = 0;
    size = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM) return false;
    sockaddr_storage address{};
    size = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return false;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port) == port;
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port) == port;
    return false;
}

// The TCP sockets of this process on the port that listen, or not.
std::vector<int> FindSockets(int port, bool listening) {
    std::vector<int> found;
    std::vector<int> open;
    OpenDescriptors(open);
    for (int fd : open)
        if (SocketOn(fd, port, listening)) found.push_back(fd);
    return found;
}

}  // namespace

std::vector<int> FindListeningSockets(int port) {
    return FindSockets(port, true);
}

// civetweb's accept loop waits on the descriptor up to two seconds at a
// time, and a wait under way stays on the socket it began with, whatever
// the descriptor holds by then: only that socket can end it early.
bool StopListening(int fd) {
    // A listener of our own on loopback takes the descriptor's place,
    // holding one connection of ours: the loop, woken as the old socket
    // closes, finds it ready, takes the connection (empty, closed at once)
    // and then waits on our listener, where WakeListener reaches it.
    const FdCloser own{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (own.fd < 0 || bind(own.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(own.fd, 1) != 0 ||
        getsockname(own.fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return false;
    const FdCloser knock{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (knock.fd < 0 ||
        connect(knock.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return false;
    const FdCloser listener{fcntl(fd, F_DUPFD_CLOEXEC, 0)};
    if (listener.fd < 0 || dup3(own.fd, fd, O_CLOEXEC) < 0) return false;
    // The socket itself ends now: new connections are refused.
    return shutdown(listener.fd, SHUT_RDWR) == 0;
}

void WakeListener(int fd) {
    // A counter that stays ready takes our listener's place, and closing
    // the listener ends the wait on it: the loop finds the descriptor ready
    // (accepting on it fails) until it sees that it is to stop.
    const FdCloser ready{eventfd(1, EFD_CLOEXEC)};
    const FdCloser listener{fcntl(fd, F_DUPFD_CLOEXEC, 0)};
    if (ready.fd < 0 || listener.fd < 0 || dup3(ready.fd, fd, O_CLOEXEC) < 0) return;
    shutdown(listener.fd, SHUT_RDWR);
}

void ShutConnections(int port) {
    for (int fd : FindSockets(port, false)) shutdown(fd, SHUT_RDWR);
}
