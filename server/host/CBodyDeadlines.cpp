/*
 * Keeps body-read deadlines in a map ordered by deadline, and runs one thread that sleeps until
 * the earliest deadline, shuts the reading side of that socket and drops its entry. Add inserts
 * entries under the mutex, CWatch removes its entry when it leaves scope, and Hold and Release do
 * the same by owner.
 */
#include "CBodyDeadlines.h"

#include <sys/socket.h>

CBodyDeadlines::CBodyDeadlines() : m_thread([this] { Run(); }) {}

CBodyDeadlines::~CBodyDeadlines() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_one();
    m_thread.join();
}

CBodyDeadlines::CKey CBodyDeadlines::Add(int socket, Clock::time_point deadline, const void* owner) {
    bool first;
    CKey key;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The counter keeps keys unique, so two bodies with the same deadline both stay in the
        // map.
        key = CKey(deadline, ++m_count);
        const auto entry = m_sockets.emplace(key, socket).first;
        first = entry == m_sockets.begin();
        if (owner) m_held[owner] = key;
    }
    // Only a new earliest entry changes the time the thread waits until, so only then is it woken.
    if (first) m_changed.notify_one();
    return key;
}

CBodyDeadlines::CWatch::CWatch(CBodyDeadlines& deadlines, int socket, Clock::time_point deadline)
    : m_deadlines(deadlines), m_armed(socket >= 0) {
    if (m_armed) m_key = deadlines.Add(socket, deadline, nullptr);
}

CBodyDeadlines::CWatch::~CWatch() {
    if (!m_armed) return;
    std::lock_guard<std::mutex> lock(m_deadlines.m_mutex);
    m_deadlines.m_sockets.erase(m_key);
}

void CBodyDeadlines::Hold(const void* owner, int socket, Clock::time_point deadline) {
    // Releasing first leaves each owner with at most one deadline: a second Hold replaces the
    // first.
    Release(owner);
    if (socket >= 0) Add(socket, deadline, owner);
}

void CBodyDeadlines::Release(const void* owner) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto held = m_held.find(owner);
    if (held == m_held.end()) return;
    m_sockets.erase(held->second);
    m_held.erase(held);
}

void CBodyDeadlines::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        if (m_sockets.empty()) {
            m_changed.wait(lock);
        } else if (Clock::now() < m_sockets.begin()->first.first) {
            // Any notify, whether for a new earliest entry or for stop, or a spurious wake ends
            // the wait early, and the loop reads the first entry again.
            m_changed.wait_until(lock, m_sockets.begin()->first.first);
        } else {
            // Bytes that arrive later are never read: the waiting read
            // returns.
            shutdown(m_sockets.begin()->second, SHUT_RD);
            // An expired Hold entry keeps its m_held record until Release erases it; erasing its
            // key from m_sockets then does nothing.
            m_sockets.erase(m_sockets.begin());
        }
    }
}
