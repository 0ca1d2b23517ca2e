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

CBodyDeadlines::CWatch::CWatch(CBodyDeadlines& deadlines, int socket, Clock::time_point deadline)
    : m_deadlines(deadlines), m_armed(socket >= 0) {
    if (!m_armed) return;
    bool first;
    {
        std::lock_guard<std::mutex> lock(deadlines.m_mutex);
        m_key = CKey(deadline, ++deadlines.m_count);
        const auto entry = deadlines.m_sockets.emplace(m_key, socket).first;
        first = entry == deadlines.m_sockets.begin();
    }
    if (first) deadlines.m_changed.notify_one();
}

CBodyDeadlines::CWatch::~CWatch() {
    if (!m_armed) return;
    std::lock_guard<std::mutex> lock(m_deadlines.m_mutex);
    m_deadlines.m_sockets.erase(m_key);
}

void CBodyDeadlines::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        if (m_sockets.empty()) {
            m_changed.wait(lock);
        } else if (Clock::now() < m_sockets.begin()->first.first) {
            m_changed.wait_until(lock, m_sockets.begin()->first.first);
        } else {
            // Bytes that arrive later are never read: the waiting read
            // returns.
            shutdown(m_sockets.begin()->second, SHUT_RD);
            m_sockets.erase(m_sockets.begin());
        }
    }
}
