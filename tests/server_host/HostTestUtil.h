// Small helpers of the host suites: whole files, a command's output, a
// process's /proc status and one-shot raw HTTP exchanges.
#pragma once

#include "RawHttp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h>

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The most pieces a text (a request body) may hold within limit bytes, when
// size(n), its size with n pieces, grows by about the same with each piece.
inline int MostPiecesWithin(const std::function<size_t(int)>& size, size_t limit) {
    const double low = static_cast<double>(size(1));
    const double perPiece = (static_cast<double>(size(1001)) - low) / 1000;
    int most = static_cast<int>((static_cast<double>(limit) - low) / perPiece);
    while (most > 1 && size(most) > limit) most = most * 99 / 100;
    return most;
}

// What a shell command prints on standard output.
inline std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
    return out;
}

// A field of /proc/<pid>/status ("VmHWM", "CapEff"), without its name.
inline std::string ProcessStatus(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, field.size() + 1, field + ":") != 0) continue;
        const size_t start = line.find_first_not_of(" \t", field.size() + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return std::string();
}

// True when the process's effective capabilities hold the one numbered bit
// (CAP_SYS_TIME is 25).
inline bool HasCapability(pid_t pid, int bit) {
    const unsigned long long caps = std::stoull("0" + ProcessStatus(pid, "CapEff"), nullptr, 16);
    return (caps >> bit) & 1;
}

// The permission bits of a file, -1 when it is missing.
inline int FileMode(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// A folder the tests made as root is given to nobody (the systemd unit never
// runs a server as root); true when the folder's owner is not root.
inline bool OwnByUnprivilegedAccount(const std::string& dir) {
    if (geteuid() == 0 && chown(dir.c_str(), 65534, 65534) != 0) return false;
    struct stat info;
    return stat(dir.c_str(), &info) == 0 && info.st_uid != 0;
}

// What comes back on the connection until the other side closes it or
// seconds pass without a byte; the connection is closed.
inline std::string ReadUntilClosed(int fd, int seconds) {
    timeval wait{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string reply;
    char buffer[4096];
    for (;;) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) reply.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR) break;
    }
    close(fd);
    return reply;
}
