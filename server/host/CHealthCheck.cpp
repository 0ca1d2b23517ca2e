/*
 * Healthy hands each question to one probe thread. It raises m_questions and waits up to the bound
 * for m_answers to reach its number. Run waits for unanswered questions, runs the probe with the
 * mutex released, and records one answer for every question counted before that probe began. A
 * caller whose wait times out gets false.
 */
#include "CHealthCheck.h"

#include "LogWriter.h"

#include <utility>

CHealthCheck::CHealthCheck(Probe probe, std::chrono::milliseconds bound)
    : m_probe(std::move(probe)), m_bound(bound), m_thread([this] { Run(); }) {}

CHealthCheck::~CHealthCheck() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_asked.notify_one();
    m_thread.join();
}

bool CHealthCheck::Healthy() {
    std::unique_lock<std::mutex> lock(m_mutex);
    const uint64_t question = ++m_questions;
    m_asked.notify_one();
    const bool answered =
        m_answered.wait_for(lock, m_bound, [&] { return m_answers >= question || m_stop; });
    if (!answered) {
        Tell(false, "no answer within " + std::to_string(m_bound.count()) + " ms");
        return false;
    }
    // A stop can end the wait without an answer, and then the first test fails. Example: questions
    // 3 and 4 arrive while the probe for 2 runs, so the next probe takes 4 and answers both.
    return m_answers >= question && m_healthy;
}

void CHealthCheck::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_asked.wait(lock, [&] { return m_stop || m_questions > m_answers; });
        if (m_stop) return;
        // Answers every question asked before it begins.
        const uint64_t questions = m_questions;
        lock.unlock();
        std::string error;
        const bool healthy = m_probe(error);
        lock.lock();
        m_answers = questions;
        m_healthy = healthy;
        Tell(healthy, error);
        m_answered.notify_all();
    }
}

void CHealthCheck::Tell(bool healthy, const std::string& error) {
    if (m_told == (healthy ? 1 : 0)) return;
    if (healthy) {
        // Only a recovery from a logged failure is logged; a first success while m_told is still
        // -1 logs nothing.
        if (m_told == 0) LogMessage("the database answers the health check again\n");
    } else {
        LogMessage("the database does not answer the health check: %s\n", error.c_str());
    }
    m_told = healthy ? 1 : 0;
}
