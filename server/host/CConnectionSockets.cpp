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
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <vector>

namespace {

// Descriptors are handed out lowest first, so open ones are mostly found
// one after the other; past the highest noted descriptor and this many
// closed ones in a row only the open descriptors above are tried.
const int kClosedRun = 64;
// Looking at every noted descriptor again, for a connection a note may
// hide, is done at most this often: a connection that cannot be found at
// all (its client reset it) must not cost every request that much.
const long long kRecheckMs = 100;
// A 1 in each of a word's four notes.
const uint64_t kLanes = 0x0001000100010001ULL;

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

CConnectionSockets::CEnds RequestEnds(const mg_request_info* info) {
    CConnectionSockets::CEnds ends;
    ends.address = info->remote_addr;
    ends.port = info->remote_port;
    ends.serverPort = info->server_port;
    return ends;
}

// The note of a connection's descriptor, never 0. Two connections may get
// the same: a lookup looks at the descriptor before it believes a note.
uint16_t NoteFor(const CConnectionSockets::CEnds& ends) {
    const uint64_t ports = static_cast<uint64_t>(ends.port) << 16 | static_cast<uint64_t>(ends.serverPort);
    const uint64_t mixed = (std::hash<std::string>()(ends.address) ^ ports) * 0x9e3779b97f4a7c15ULL;
    return static_cast<uint16_t>(mixed >> 48) | 1;
}

// The note of a descriptor in its word.
uint16_t NoteIn(uint64_t word, int fd) {
    return static_cast<uint16_t>(word >> (16 * (fd & 3)));
}

// True when one of the word's notes is this one (0: a descriptor without
// a note).
bool HoldsNote(uint64_t word, uint16_t note) {
    const uint64_t differences = word ^ (kLanes * note);
    return ((differences - kLanes) & ~differences & (kLanes << 15)) != 0;
}

// A connection both sides still send on: civetweb shuts its side first
// when it closes one.
bool IsEstablished(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    return getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_state == TCP_ESTABLISHED;
}

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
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

}  // namespace

CConnectionSockets::~CConnectionSockets() {
    for (auto& chunk : m_chunks) delete[] chunk.load();
}

int CConnectionSockets::Find(const mg_request_info* info) {
    if (!info) return -1;
    const CEnds wanted = RequestEnds(info);
    const int fd = Walk(wanted);
    if (fd >= 0) return fd;
    // A note may hide the connection: one made for a connection whose
    // descriptor was closed and taken by this one before the note was
    // cleared.
    long long last = m_lastRecheckMs.load();
    const long long now = NowMs();
    if (now - last < kRecheckMs || !m_lastRecheckMs.compare_exchange_strong(last, now)) return -1;
    return Recheck(wanted);
}

void CConnectionSockets::Forget(const mg_request_info* info) {
    if (!info) return;
    const Note note = NoteFor(RequestEnds(info));
    // A note made after the connection was closed is taken back by its
    // maker (Visit), one made before is seen here.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const int words = m_highest.load() / 4 + 1;
    for (int chunk = 0; chunk < kChunks && chunk << (kChunkBits - 2) < words; ++chunk) {
        const Word* chunkWords = m_chunks[chunk].load(std::memory_order_acquire);
        const int first = chunk << (kChunkBits - 2);
        for (int i = 0; chunkWords && i < std::min(words - first, 1 << (kChunkBits - 2)); ++i) {
            const uint64_t notes = chunkWords[i].load(std::memory_order_relaxed);
            if (!HoldsNote(notes, note)) continue;
            for (int fd = (first + i) * 4; fd < (first + i) * 4 + 4; ++fd) {
                if (NoteIn(notes, fd) == note) Renote(fd, note, 0);
            }
        }
    }
}

int CConnectionSockets::ArrivedBytes(int socket) {
    int bytes = 0;
    return ioctl(socket, FIONREAD, &bytes) == 0 && bytes > 0 ? bytes : 0;
}

CConnectionSockets::Descriptor CConnectionSockets::EndsOf(int fd, CEnds& ends) {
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

CConnectionSockets::Word* CConnectionSockets::WordOf(int fd, bool make) {
    if (fd < 0 || fd >= (kChunks << kChunkBits)) return nullptr;
    std::atomic<Word*>& chunk = m_chunks[fd >> kChunkBits];
    Word* words = chunk.load(std::memory_order_acquire);
    if (!words && make) {
        Word* made = new Word[(1 << kChunkBits) / 4]();
        if (chunk.compare_exchange_strong(words, made)) {
            words = made;
        } else {
            delete[] made;
        }
    }
    return words ? &words[(fd & ((1 << kChunkBits) - 1)) / 4] : nullptr;
}

CConnectionSockets::Note CConnectionSockets::NoteOf(int fd) {
    const Word* word = WordOf(fd, false);
    return word ? NoteIn(word->load(), fd) : 0;
}

bool CConnectionSockets::Renote(int fd, Note was, Note note) {
    if (was == note) return false;
    Word* word = WordOf(fd, note != 0);
    if (!word) return false;
    const int shift = 16 * (fd & 3);
    uint64_t notes = word->load();
    do {
        if (NoteIn(notes, fd) != was) return false;
    } while (!word->compare_exchange_weak(notes, (notes & ~(0xffffULL << shift)) | uint64_t{note} << shift));
    for (int highest = m_highest.load(); note != 0 && fd > highest;)
        m_highest.compare_exchange_weak(highest, fd);
    return true;
}

bool CConnectionSockets::Visit(int fd, Note was, const CEnds& wanted, bool& closed) {
    CEnds ends;
    const Descriptor kind = EndsOf(fd, ends);
    closed = kind == kClosed;
    const bool served = kind == kConnection && ends.serverPort == wanted.serverPort;
    if (served && ends == wanted) {
        // Open while its request is served.
        Renote(fd, was, NoteFor(ends));
        return true;
    }
    // Another connection is noted only until civetweb starts to close it,
    // which it forgets first: a note made later would outlive it.
    const Note note = served && IsEstablished(fd) ? NoteFor(ends) : 0;
    if (Renote(fd, was, note) && note != 0) {
        // It may have been forgotten since it was looked at: then the note
        // goes again.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        CEnds now;
        if (EndsOf(fd, now) != kConnection || !(now == ends) || !IsEstablished(fd)) Renote(fd, note, 0);
    }
    return false;
}

int CConnectionSockets::Walk(const CEnds& wanted) {
    const Note mine = NoteFor(wanted);
    int fd = 0;
    for (int closed = 0; closed < kClosedRun || fd <= m_highest.load(std::memory_order_relaxed);) {
        const Word* word = WordOf(fd, false);
        const uint64_t notes = word ? word->load(std::memory_order_relaxed) : 0;
        // Four descriptors noted for other connections are passed at once.
        if (fd % 4 == 0 && !HoldsNote(notes, 0) && !HoldsNote(notes, mine)) {
            fd += 4;
            closed = 0;
            continue;
        }
        const Note was = NoteIn(notes, fd);
        bool isClosed = false;
        if ((was == 0 || was == mine) && Visit(fd, was, wanted, isClosed)) return fd;
        closed = isClosed ? closed + 1 : 0;
        ++fd;
    }
    // Connections closed in between leave gaps of any length.
    for (int open : OpenDescriptorsFrom(fd)) {
        bool isClosed;
        if (Visit(open, NoteOf(open), wanted, isClosed)) return open;
    }
    return -1;
}

int CConnectionSockets::Recheck(const CEnds& wanted) {
    const Note mine = NoteFor(wanted);
    for (int fd = 0; fd <= m_highest.load(); ++fd) {
        const Note was = NoteOf(fd);
        bool isClosed;
        if (was != 0 && was != mine && Visit(fd, was, wanted, isClosed)) return fd;
    }
    return -1;
}
