#include "CConnectionSockets.h"

#include "OpenDescriptors.h"

#include <civetweb.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <functional>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>

namespace {

// Descriptors are handed out lowest first, so open ones are mostly found
// one after the other; past this many closed ones in a row only the open
// descriptors above are tried.
const int kClosedRun = 64;
// Connections remembered as closing, the oldest dropped first.
const size_t kClosingKept = 4096;

// The port of an IPv4 or IPv6 address, and its text.
bool AddressOf(const sockaddr_storage& address, int& port, char* text, size_t size) {
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        port = ntohs(in.sin_port);
        return inet_ntop(AF_INET, &in.sin_addr, text, static_cast<socklen_t>(size)) != nullptr;
    }
    if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        port = ntohs(in6.sin6_port);
        return inet_ntop(AF_INET6, &in6.sin6_addr, text, static_cast<socklen_t>(size)) != nullptr;
    }
    return false;
}

enum Descriptor { kClosed, kNoConnection, kConnection };

// The two ends of the connection a descriptor holds.
Descriptor EndsOf(int fd, CConnectionSockets::CEnds& ends) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    char text[INET6_ADDRSTRLEN];
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return errno == EBADF ? kClosed : kNoConnection;
    if (!AddressOf(address, ends.port, text, sizeof text)) return kNoConnection;
    ends.address = text;
    length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        !AddressOf(address, ends.serverPort, text, sizeof text))
        return kNoConnection;
    return kConnection;
}

CConnectionSockets::CEnds EndsOf(const mg_request_info* info) {
    CConnectionSockets::CEnds ends;
    ends.address = info->remote_addr;
    ends.port = info->remote_port;
    ends.serverPort = info->server_port;
    return ends;
}

// The open descriptors from the given one up, in order; when the process's
// list cannot be read, every number below the descriptor limit.
std::vector<int> OpenDescriptorsFrom(int from) {
    std::vector<int> open;
    if (OpenDescriptors(open)) {
        open.erase(open.begin(), std::lower_bound(open.begin(), open.end(), from));
        return open;
    }
    rlimit limit{};
    const rlim_t most = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    for (rlim_t fd = static_cast<rlim_t>(from); fd < most && fd < INT_MAX; ++fd)
        open.push_back(static_cast<int>(fd));
    return open;
}

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

size_t CConnectionSockets::CEndsHash::operator()(const CEnds& ends) const {
    return std::hash<std::string>()(ends.address) ^
           (static_cast<size_t>(ends.port) << 16 | static_cast<size_t>(ends.serverPort)) * 0x9e3779b97f4a7c15ULL;
}

int CConnectionSockets::Find(const mg_request_info* info) {
    if (!info) return -1;
    const CEnds wanted = EndsOf(info);
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto known = m_socketOf.find(wanted);
    if (known != m_socketOf.end()) {
        CEnds ends;
        if (EndsOf(known->second, ends) == kConnection && ends == wanted) return known->second;
        Unremember(known->second);
    }
    int fd = Walk(wanted);
    // A descriptor remembered for a connection closed unseen hides the
    // one that took its number.
    if (fd < 0 && NowMs() - m_lastRecheckMs >= 1000) {
        Recheck();
        fd = Walk(wanted);
    }
    return fd;
}

void CConnectionSockets::Forget(const mg_request_info* info) {
    if (!info) return;
    const CEnds ends = EndsOf(info);
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto known = m_socketOf.find(ends);
    if (known != m_socketOf.end()) {
        Unremember(known->second);
        return;
    }
    if (!m_closing.insert(ends).second) return;
    m_closingOrder.push_back(ends);
    if (m_closingOrder.size() > kClosingKept) {
        m_closing.erase(m_closingOrder.front());
        m_closingOrder.pop_front();
    }
}

int CConnectionSockets::ArrivedBytes(int socket) {
    int bytes = 0;
    return ioctl(socket, FIONREAD, &bytes) == 0 && bytes > 0 ? bytes : 0;
}

void CConnectionSockets::Remember(int fd, const CEnds& ends) {
    if (static_cast<size_t>(fd) >= m_endsOf.size()) m_endsOf.resize(static_cast<size_t>(fd) + 1);
    if (m_endsOf[fd].port != 0) m_socketOf.erase(m_endsOf[fd]);
    m_endsOf[fd] = ends;
    m_socketOf[ends] = fd;
}

void CConnectionSockets::Unremember(int fd) {
    m_socketOf.erase(m_endsOf[fd]);
    m_endsOf[fd] = CEnds();
}

bool CConnectionSockets::Visit(int fd, const CEnds& wanted, bool& closed) {
    closed = false;
    if (static_cast<size_t>(fd) < m_endsOf.size() && m_endsOf[fd].port != 0) return false;
    CEnds ends;
    const Descriptor kind = EndsOf(fd, ends);
    closed = kind == kClosed;
    if (kind != kConnection || ends.serverPort != wanted.serverPort) return false;
    if (ends == wanted) {
        // Its request is being served: it is open, whatever an earlier
        // connection between the same ends left behind.
        m_closing.erase(ends);
        Remember(fd, ends);
        return true;
    }
    if (m_closing.count(ends) == 0) Remember(fd, ends);
    return false;
}

int CConnectionSockets::Walk(const CEnds& wanted) {
    int fd = 0;
    for (int closed = 0; closed < kClosedRun; ++fd) {
        bool isClosed;
        if (Visit(fd, wanted, isClosed)) return fd;
        closed = isClosed ? closed + 1 : 0;
    }
    // Connections closed in between leave gaps of any length.
    for (int open : OpenDescriptorsFrom(fd)) {
        bool isClosed;
        if (Visit(open, wanted, isClosed)) return open;
    }
    return -1;
}

void CConnectionSockets::Recheck() {
    m_lastRecheckMs = NowMs();
    for (size_t fd = 0; fd < m_endsOf.size(); ++fd) {
        if (m_endsOf[fd].port == 0) continue;
        CEnds ends;
        if (EndsOf(static_cast<int>(fd), ends) != kConnection || !(ends == m_endsOf[fd]))
            Unremember(static_cast<int>(fd));
    }
}
