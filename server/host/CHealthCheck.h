// CHealthCheck: whether the server's database answers, for the health path
// a load balancer checks. Each question runs a fresh probe on a thread of
// its own (questions that come while one runs wait for the next), so an
// answer never waits longer than the bound: a probe that has not ended by
// then, in a driver call that hangs or behind a dead network, counts as a
// failure. Changes of the answer are logged.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CHealthCheck {
public:
    // The probe: true when the database answered, else false with why.
    using Probe = std::function<bool(std::string& error)>;

    CHealthCheck(Probe probe, std::chrono::milliseconds bound);
    // Waits for a probe still running.
    ~CHealthCheck();
    CHealthCheck(const CHealthCheck&) = delete;
    CHealthCheck& operator=(const CHealthCheck&) = delete;

    // True when a probe begun after this call succeeded within the bound.
    bool Healthy();

private:
    void Run();
    // Logs a change of the answer (called with m_mutex held).
    void Tell(bool healthy, const std::string& error);

    Probe m_probe;
    std::chrono::milliseconds m_bound;
    std::mutex m_mutex;
    std::condition_variable m_asked, m_answered;
    uint64_t m_questions = 0;  // asked so far
    uint64_t m_answers = 0;    // the questions the last probe answered
    bool m_healthy = false;    // the last probe's answer
    int m_told = -1;           // the answer last logged (-1: none yet)
    bool m_stop = false;
    std::thread m_thread;
};
