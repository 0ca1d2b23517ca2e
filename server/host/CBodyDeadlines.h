// CBodyDeadlines: ends the reads of request bodies at their request time.
// civetweb's mg_read waits until it has what it was asked for, as long as
// bytes keep coming; at a body's deadline a thread of its own shuts the
// reading side of the body's socket, so the read returns and the worker
// thread is free to answer 408.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

class CBodyDeadlines {
public:
    using Clock = std::chrono::steady_clock;

    CBodyDeadlines();
    ~CBodyDeadlines();
    CBodyDeadlines(const CBodyDeadlines&) = delete;
    CBodyDeadlines& operator=(const CBodyDeadlines&) = delete;

    // A deadline and a number that tells equal deadlines apart.
    using CKey = std::pair<Clock::time_point, uint64_t>;

    // The deadline of one body's reads, cancelled when it goes out of
    // scope; the socket stays untouched once it is. A socket of -1 is never
    // shut.
    class CWatch {
    public:
        CWatch(CBodyDeadlines& deadlines, int socket, Clock::time_point deadline);
        ~CWatch();
        CWatch(const CWatch&) = delete;
        CWatch& operator=(const CWatch&) = delete;

    private:
        CBodyDeadlines& m_deadlines;
        CKey m_key;
        bool m_armed;
    };

    // The same for a body that civetweb reads itself (a CGI program's):
    // the deadline stays until Release with the same owner, which must come
    // before the connection closes. A socket of -1 is never shut.
    void Hold(const void* owner, int socket, Clock::time_point deadline);
    void Release(const void* owner);

private:
    void Run();
    // A deadline for the socket, held for the owner when one is given.
    CKey Add(int socket, Clock::time_point deadline, const void* owner);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<CKey, int> m_sockets;  // until their deadline passes
    std::map<const void*, CKey> m_held;  // deadlines of Hold, by owner
    uint64_t m_count = 0;
    bool m_stop = false;
    std::thread m_thread;
};
