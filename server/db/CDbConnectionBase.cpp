/*
 * Runs the statements of one database connection over lanes of sessions: a main lane, reader
 * lanes, one lane per paged-query slot and a ping lane, each held through a CLease on the lane's
 * mutex. Plain queries may go to a free reader when the commit type allows it, everything else to
 * the main lane. QueryOn and ExecuteOn open the leased session, start the statement clock and run
 * the statement, running it once more when the connection was lost; failures are stored under
 * m_stateMutex through Fail. SchemaChanged bumps a generation that makes each lane drop its
 * prepared statements before next use, and SelectPrepare, SelectNext and ResetSlot keep paged
 * cursors in m_slots together with their lanes.
 */
#include "CDbConnectionBase.h"

#include "CListString.h"
#include "CResultSet.h"
#include "CSqlStatement.h"
#include "LogMask.h"
#include "LogWriter.h"
#include "QueryShape.h"
#include "ResultText.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <strings.h>

namespace {

// The text SelectPrepare writes to errorText and to the stored error when FindFreeSlot finds no
// free slot.
const char kNoSlot[] = "没有多余的流查询可供使用";

// Statements that change rows or a session's settings but not the schema:
// the statements other sessions keep prepared stay good, and what they
// know of the code kept in the database too.
bool KeepsSchema(const std::string& sql) {
    // Any other first word, such as create or drop, makes ExecuteWithParams count the statement as
    // a schema change.
    const std::string word = FirstWord(sql);
    return word == "insert" || word == "update" || word == "delete" || word == "select" ||
           word == "set" || word == "reset" || word == "show";
}

}  // namespace

std::string TimeLimitText(int seconds) {
    return "the statement ran longer than query_timeout (" + std::to_string(seconds) +
           " s) and was stopped";
}

std::string OpenTransactionText() {
    return "the statement left a transaction open on the connection all users share, where the "
           "server commits every statement itself; it was rolled back";
}

// Marking m_main as main makes MakeSession receive true for it and keeps OpenLease from falling
// back when it fails.
CDbConnectionBase::CDbConnectionBase() { m_main.main = true; }

// Closes the slots' cursors and then every lane's session.
CDbConnectionBase::~CDbConnectionBase() { CloseSessions(); }

void CDbConnectionBase::SetOption(int option, const char* value) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_options.Set(option, value);
}

CDbOptions CDbConnectionBase::GetOptions() const {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_options;
}

CListString CDbConnectionBase::GetErrorText() const {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return CListString(m_errorText.c_str());
}

int CDbConnectionBase::GetErrorCode() const {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_errorCode;
}

void CDbConnectionBase::SetErrorText(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_errorText = text;
}

// The error is stored under the state lock and logged after the lock is let go, so logging never
// holds m_stateMutex.
void CDbConnectionBase::Fail(const std::string& message, const std::string& sql) {
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_errorText = message;
        m_errorSql = sql;
        m_errorCode = -1;
    }
    LogMessage("%s\n", ErrorForLog(message, sql).c_str());
    LogMessage("%s\n", SqlForLog(sql).c_str());
}

void CDbConnectionBase::SetReadConnections(int count) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    // A count of 0 or below leaves no readers; the loop grows the list and resize shrinks it, e.g.
    // going from 3 to 1 drops the last two lanes.
    const size_t wanted = count > 0 ? static_cast<size_t>(count) : 0;
    while (m_readers.size() < wanted) m_readers.push_back(std::make_unique<CLane>());
    m_readers.resize(wanted);
}

void CDbConnectionBase::SetStatementTimeout(int seconds) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    // A value of 0 means no limit: StartClock then sets the latest possible deadline.
    m_timeoutSeconds = seconds > 0 ? seconds : 0;
}

// Each lane compares its own generation with this one in Ready and clears its cached statements
// when they differ.
void CDbConnectionBase::SchemaChanged() { ++m_generation; }

bool CDbConnectionBase::ReadersOn(const CDbOptions& options) const {
    // A commit type of 0 keeps a session's uncommitted work on its one
    // connection: nothing may read beside it.
    if (options.commitType == 0) return false;
    std::lock_guard<std::mutex> lock(m_stateMutex);
    // Readers serve only when at least one reader lane is configured.
    return !m_readers.empty();
}

CDbConnectionBase::CLane& CDbConnectionBase::Reader(size_t index) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    // The index wraps by the reader count, so m_nextReader may keep growing; e.g. with 3 readers,
    // index 7 picks lane 1. It is reached only after ReadersOn saw readers.
    return *m_readers[index % m_readers.size()];
}

namespace {

// Makes the lane's session on first use and drops the statements it keeps
// when the schema changed since they were prepared.
template <class Lane, class Make>
void Ready(Lane& lane, uint64_t generation, Make make) {
    // The session is made on first use, with the lane's main flag.
    if (!lane.session) lane.session = make(lane.main);
    if (lane.generation != generation) {
        lane.session->ClearCache();
        lane.generation = generation;
    }
}

}  // namespace

CDbConnectionBase::CLease CDbConnectionBase::LeaseMain() {
    // The lease is taken before Ready, so the session is made and its cache cleared while the lane
    // is held.
    CLease lease(m_main);
    Ready(m_main, m_generation.load(), [this](bool main) { return MakeSession(main); });
    return lease;
}

CDbConnectionBase::CLease CDbConnectionBase::LeaseForRead(const CDbOptions& options) {
    if (!ReadersOn(options)) return LeaseMain();
    size_t count;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        count = m_readers.size();
    }
    // The first free one: a lone client keeps to one connection, whose
    // statements stay prepared and whose database process stays warm.
    CLease lease;
    CLane* chosen = nullptr;
    // try_lock never waits; on success adopt_lock hands the already locked mutex to the lease.
    for (size_t i = 0; i < count && !chosen; ++i) {
        CLane& lane = Reader(i);
        if (lane.mutex.try_lock()) {
            lease = CLease(lane, std::adopt_lock);
            chosen = &lane;
        }
    }
    if (!chosen) {
        // All busy: wait for each in turn.
        chosen = &Reader(m_nextReader++);
        lease = CLease(*chosen);
    }
    Ready(*chosen, m_generation.load(), [this](bool main) { return MakeSession(main); });
    return lease;
}

bool CDbConnectionBase::OpenLease(CLease& lease, const CDbOptions& options, std::string& error) {
    if (lease.Session().EnsureOpen(options, error)) return true;
    if (!lease.Lane()->main) {
        // The database may take no more connections: the main one serves.
        LogMessage("a reader connection cannot log on, the main one serves: %s\n", error.c_str());
        // The reader is let go before the main lane is leased, so one caller never holds two
        // lanes; if the main session fails too, Fail stores the error with an empty sql.
        lease.Release();
        lease = LeaseMain();
        if (lease.Session().EnsureOpen(options, error)) return true;
    }
    Fail(error, "");
    return false;
}

void CDbConnectionBase::StartClock(CLease& lease) {
    int seconds;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        seconds = m_timeoutSeconds;
    }
    // E.g. a timeout of 30 gives now plus 30 s; 0 gives the latest time point, so the statement
    // never runs out of time.
    const CDbSession::Clock::time_point deadline =
        seconds > 0 ? CDbSession::Clock::now() + std::chrono::seconds(seconds)
                    : CDbSession::Clock::time_point::max();
    lease.Session().SetDeadline(deadline, seconds);
}

int CDbConnectionBase::Query(const char* sql, CResultSet& result, CListString& errorText) {
    return Query(CSqlStatement(sql), result, errorText);
}

int CDbConnectionBase::Query(const CSqlStatement& statement, CResultSet& result,
                             CListString& errorText) {
    return Query(statement, result, errorText, GetOptions().rowLimit);
}

// -2: no session could be opened (the logon's failure is stored).
int CDbConnectionBase::QueryOn(const CSqlStatement& statement, int rowLimit, CResultSet* result,
                               std::string* text, const CTextForm* form,
                               const CDbOptions& options, std::string& error) {
    // Only a plain query may run on a reader; any other statement goes to the main lane.
    const bool plain = IsPlainQuery(statement.GetDriverSql());
    CLease lease = plain ? LeaseForRead(options) : LeaseMain();
    // Rows are appended to what text already held; every attempt trims it back to textStart so a
    // second run does not repeat rows.
    const size_t textStart = text ? text->size() : 0;
    for (int attempt = 0;; ++attempt) {
        if (result) result->Clear();
        if (text) text->resize(textStart);
        // OpenLease has already stored the logon failure, which is why -2 is kept apart from -1.
        if (!OpenLease(lease, options, error)) return -2;
        StartClock(lease);
        CDbSession& session = lease.Session();
        std::unique_ptr<CDbCursor> cursor = session.OpenQuery(statement, options, rowLimit, error);
        if (cursor) {
            bool ended = false;
            // Either result or text with form is given; form is read only when result is null.
            const int rows = result ? FillResultSet(*cursor, rowLimit, true, *result, ended, error)
                                    : FillResultText(*cursor, rowLimit, form->header, form->sep,
                                                     form->lineSep, *text, ended, error);
            if (rows >= 0) {
                // The third value tells EndQuery the row limit was reached, e.g. rowLimit 100 with
                // 100 rows read gives true.
                session.EndQuery(std::move(cursor), ended, rowLimit > 0 && rows >= rowLimit, options);
                // Anything but a query may have changed the schema.
                if (!plain) SchemaChanged();
                // The rows of a statement that changed the connection all
                // users share do not go out.
                if (!session.AfterStatement(statement, options, true, error)) {
                    if (result) result->Clear();
                    if (text) text->resize(textStart);
                    return -1;
                }
                return rows;
            }
            cursor.reset();
        }
        session.QueryFailed(options);
        // A statement that failed because the connection went is run again
        // once on a new one: nothing of it was done.
        if (attempt == 0 && session.ConnectionLost()) continue;
        // Its own error is the answer; what it left is still set back.
        std::string left;
        // The text in left is dropped: the statement's own error stays the answer.
        session.AfterStatement(statement, options, false, left);
        if (result) result->Clear();
        // A failed statement that was not a plain query may still have changed the schema, so the
        // generation is bumped here too.
        if (!plain) SchemaChanged();
        return -1;
    }
}

int CDbConnectionBase::Query(const CSqlStatement& statement, CResultSet& result,
                             CListString& errorText, int rowLimit) {
    const CDbOptions options = GetOptions();
    std::string error;
    // Both failure kinds return -1, but only -1 calls Fail, since a -2 was already stored by
    // OpenLease.
    const int rows = QueryOn(statement, rowLimit, &result, nullptr, nullptr, options, error);
    if (rows < 0) {
        errorText = error.c_str();
        if (rows == -1) Fail(error, statement.GetRewrittenSql());
        return -1;
    }
    return rows;
}

int CDbConnectionBase::QueryToText(const char* sql, CListString& out, CListString& errorText) {
    out = "";
    errorText = "";
    const CDbOptions options = GetOptions();
    CSqlStatement statement(sql);
    std::string text, error;
    const CTextForm form{options.header != 0, options.columnSep, options.lineSep};
    const int rows = QueryOn(statement, options.rowLimit, nullptr, &text, &form, options, error);
    // A logon failure returns 0 with out and errorText both empty; the error is found only through
    // GetErrorText.
    if (rows == -2) return 0;
    out = text.c_str();
    if (rows < 0) {
        errorText = error.c_str();
        Fail(error, statement.GetRewrittenSql());
    }
    return rows;
}

int CDbConnectionBase::QueryToText(const CSqlStatement& statement, int rowLimit, bool header,
                                   const std::string& sep, const std::string& lineSep,
                                   std::string& out, std::string& error) {
    const CDbOptions options = GetOptions();
    const CTextForm form{header, sep, lineSep};
    // out is appended to, after whatever the caller put in it.
    const int rows = QueryOn(statement, rowLimit, nullptr, &out, &form, options, error);
    if (rows < 0) {
        if (rows == -1) Fail(error, statement.GetRewrittenSql());
        return -1;
    }
    return rows;
}

bool CDbConnectionBase::Execute(const char* sql, CListString& errorText) {
    SetErrorText("success");
    // A null sql returns false with errorText left as it was.
    if (!sql) return false;
    CSqlStatement statement(sql);
    if (!ExecuteWithParams(statement)) {
        errorText = statement.GetErrorText().c_str();
        return false;
    }
    errorText = "success";
    return true;
}

bool CDbConnectionBase::ExecuteWithParams(CSqlStatement& statement) {
    SetErrorText("success");
    statement.SetErrorText("success");
    const CDbOptions options = GetOptions();
    std::string error;
    const bool ok = ExecuteOn(statement, options, error);
    // The generation is bumped whether or not the statement succeeded, whenever its first word is
    // not one KeepsSchema lists.
    if (!KeepsSchema(statement.GetDriverSql())) SchemaChanged();
    if (!ok) {
        statement.SetErrorText(error);
        return false;
    }
    SetErrorText("success");
    return true;
}

bool CDbConnectionBase::ExecuteOn(CSqlStatement& statement, const CDbOptions& options,
                                  std::string& error) {
    // Executed statements always run on the main lane, never on a reader.
    CLease lease = LeaseMain();
    for (int attempt = 0;; ++attempt) {
        if (!OpenLease(lease, options, error)) return false;
        StartClock(lease);
        CDbSession& session = lease.Session();
        if (session.Execute(statement, options, error)) return true;
        // With commit type 0 the lost transaction held earlier statements
        // too: running this one alone again would hide their loss.
        if (attempt == 0 && session.ConnectionLost() && options.commitType != 0) continue;
        Fail(error, statement.GetRewrittenSql());
        return false;
    }
}

bool CDbConnectionBase::Ping(int timeoutMs, std::string& error) {
    // The ping lane has its own mutex, so a health check never waits for a lease on the main or
    // reader lanes.
    CLease lease(m_ping);
    Ready(m_ping, m_generation.load(), [this](bool main) { return MakeSession(main); });
    // In auto-commit whatever the commit type: no transaction stays open
    // between checks.
    CDbOptions options = GetOptions();
    options.commitType = 1;
    for (int attempt = 0;; ++attempt) {
        CDbSession& session = lease.Session();
        if (!session.EnsureOpen(options, error)) return false;
        // The deadline is in milliseconds and the seconds are rounded up to at least 1: 1500 ms
        // gives 2 s and 0 ms gives 1 s.
        session.SetDeadline(CDbSession::Clock::now() + std::chrono::milliseconds(timeoutMs),
                            std::max(1, (timeoutMs + 999) / 1000));
        std::unique_ptr<CDbCursor> cursor =
            session.OpenQuery(CSqlStatement(session.PingSql().c_str()), options, 1, error);
        if (cursor) {
            CResultSet rows;
            bool ended = false;
            const int read = FillResultSet(*cursor, 1, false, rows, ended, error);
            session.EndQuery(std::move(cursor), ended, read >= 1, options);
            // Exactly one row means the database answered; a negative read keeps the error
            // FillResultSet gave.
            if (read == 1) return true;
            if (read == 0) error = "the health check's statement gave no row";
        }
        session.QueryFailed(options);
        // The database may be back: a connection found gone logs on again.
        if (attempt == 0 && session.ConnectionLost()) continue;
        return false;
    }
}

bool CDbConnectionBase::SelectPrepare(const char* sql, CListString& slotId,
                                      CListString& errorText, const std::string& owner) {
    slotId = "";
    CSlot* slot;
    {
        std::lock_guard<std::mutex> lock(m_slotMutex);
        // The slot is found and reserved under one lock, so two calls cannot take the same free
        // slot.
        slot = m_slots.FindFreeSlot();
        // Reserved: its empty id keeps every other call away from it.
        if (slot) slot->lastUse = time(nullptr);
    }
    if (!slot) {
        errorText = kNoSlot;
        SetErrorText(kNoSlot);
        return false;
    }
    // Every failure path below calls this to give the reserved slot back under the slot lock.
    auto release = [&] {
        std::lock_guard<std::mutex> lock(m_slotMutex);
        slot->Reset();
    };
    errorText = "success";
    const CDbOptions options = GetOptions();
    CSqlStatement statement(sql);
    const bool plain = IsPlainQuery(statement.GetDriverSql());
    std::string error;
    CLease lease = plain ? LeaseForRead(options) : LeaseMain();
    // The snapshot check matters only when the lease may be a reader.
    if (plain && ReadersOn(options)) {
        if (!OpenLease(lease, options, error)) {
            release();
            errorText = error.c_str();
            return false;
        }
        if (lease.Session().CursorHoldsSnapshot()) {
            // The slot's own session: queries on a reader beside this cursor
            // would see no newer rows.
            int index = 0;
            while (&m_slots.At(index) != slot) ++index;
            lease.Release();
            lease = CLease(m_slotLanes[index]);
            Ready(m_slotLanes[index], m_generation.load(),
                  [this](bool main) { return MakeSession(main); });
        }
    }
    std::unique_ptr<CDbCursor> cursor;
    bool noColumns = false;
    for (int attempt = 0;; ++attempt) {
        if (!OpenLease(lease, options, error)) {
            release();
            errorText = error.c_str();
            return false;
        }
        StartClock(lease);
        cursor = lease.Session().OpenPaged(statement, options, noColumns, error);
        // A statement that yields no columns ends the loop without a retry; the call then returns
        // false with errorText still "success" and nothing stored.
        if (cursor || noColumns) break;
        lease.Session().QueryFailed(options);
        if (attempt == 0 && lease.Session().ConnectionLost()) continue;
        break;
    }
    std::string left;
    // Only a statement that opened has its result thrown away when AfterStatement fails; left then
    // becomes the error.
    if (!lease.Session().AfterStatement(statement, options, cursor || noColumns, left) &&
        (cursor || noColumns)) {
        cursor.reset();
        noColumns = false;
        error = left;
    }
    if (!cursor) {
        release();
        if (!noColumns) {
            errorText = error.c_str();
            Fail(error, statement.GetSql());
        }
        return false;
    }
    // The slot gets its id last, under the slot lock; until then FindSlot cannot find it by id.
    std::lock_guard<std::mutex> lock(m_slotMutex);
    slot->columns = cursor->Columns();
    slot->columnCount = static_cast<int>(slot->columns.size());
    slot->cursor.rows = std::move(cursor);
    slot->cursor.lane = lease.Lane();
    slot->sql = statement.GetSql();
    slot->owner = owner;
    slot->lastUse = time(nullptr);
    slot->status = "success";
    slot->slotId = MakeSlotId();
    slotId = slot->slotId.c_str();
    return true;
}

int CDbConnectionBase::SelectNext(const char* slotId, CResultSet& result) {
    return SelectNext(slotId, result, GetOptions().fetchCount);
}

int CDbConnectionBase::SelectNext(const char* slotId, CResultSet& result, int batch) {
    const std::string id = slotId ? slotId : "";
    CSlot* slot;
    {
        std::lock_guard<std::mutex> lock(m_slotMutex);
        slot = m_slots.FindSlot(id);
        if (!slot) return -1;
    }
    // slot->use keeps fetches and resets of one slot apart; the checks below run again because the
    // slot may have been freed or reused before this lock was taken.
    std::lock_guard<std::mutex> use(slot->use);
    CLane* lane;
    {
        std::lock_guard<std::mutex> lock(m_slotMutex);
        if (!slot->inUse || slot->slotId != id || !slot->cursor.lane) return -1;
        lane = slot->cursor.lane;
    }
    // The cursor is read on the lane it was opened on, held for the whole fetch.
    CLease lease(*lane);
    const CDbOptions options = GetOptions();
    result.Clear();
    if (options.header != 0) SetResultFields(result, slot->columns);
    // A batch size below 1 would report the end while rows remain.
    const int rows = batch > 0 ? batch : 1000;
    StartClock(lease);
    slot->cursor.rows->ExpectRows(rows);
    bool ended = false;
    std::string error;
    const int got = FillResultSet(*slot->cursor.rows, rows, false, result, ended, error);
    // The slot lock is held to the return, and the state lock is taken inside it: slot lock first,
    // then state lock.
    std::lock_guard<std::mutex> lock(m_slotMutex);
    // lastUse is set after every fetch, which CloseIdleSlots measures idleness from.
    slot->lastUse = time(nullptr);
    if (got < 0) {
        {
            std::lock_guard<std::mutex> state(m_stateMutex);
            m_errorText = error;
            m_errorSql = slot->sql;
            m_errorCode = -1;
        }
        LogMessage("Error:%s\n", ErrorForLog(error, slot->sql).c_str());
        LogMessage("sql=%s\n", SqlForLog(slot->sql).c_str());
        return -1;
    }
    return got;
}

// Frees a slot if it still holds the id: with idleSeconds -1 always, otherwise only when unused at
// least that long; the checks repeat after the lane lease, which may have waited.
bool CDbConnectionBase::ResetSlot(CSlot& slot, const std::string& id, int idleSeconds) {
    std::lock_guard<std::mutex> use(slot.use);
    CLane* lane;
    {
        std::lock_guard<std::mutex> lock(m_slotMutex);
        if (!slot.inUse || slot.slotId != id) return false;
        lane = slot.cursor.lane;
    }
    CLease lease;
    if (lane) lease = CLease(*lane);
    std::unique_ptr<CDbCursor> rows;
    {
        std::lock_guard<std::mutex> lock(m_slotMutex);
        if (!slot.inUse || slot.slotId != id) return false;
        // E.g. with idleSeconds 600 and a last use 100 s ago, the slot stays open.
        if (idleSeconds >= 0 && time(nullptr) - slot.lastUse < idleSeconds) return false;
        rows = std::move(slot.cursor.rows);
        slot.Reset();
    }
    // Freed with its session held, outside the slot table's lock.
    rows.reset();
    return true;
}

bool CDbConnectionBase::SelectFinish(const char* slotId) {
    const std::string id = slotId ? slotId : "";
    CSlot* slot;
    {
        std::lock_guard<std::mutex> lock(m_slotMutex);
        slot = m_slots.FindSlot(id);
        if (!slot) return false;
    }
    return ResetSlot(*slot, id, -1);
}

void CDbConnectionBase::CloseSlotsWhere(const std::function<bool(const CSlot&)>& close, int idleSeconds) {
    // Each slot's id is read under the lock, and ResetSlot is called outside it, because ResetSlot
    // takes the slot lock itself.
    for (int i = 0; i < CQuerySlotTable<CPagedCursor>::kSlotCount; ++i) {
        CSlot& slot = m_slots.At(i);
        std::string id;
        {
            std::lock_guard<std::mutex> lock(m_slotMutex);
            if (!slot.inUse || slot.slotId.empty() || !close(slot)) continue;
            id = slot.slotId;
        }
        ResetSlot(slot, id, idleSeconds);
    }
}

void CDbConnectionBase::CloseIdleSlots() {
    // The idle time is capped by kMostIdleSeconds; a slot is closed once now minus its lastUse
    // reaches it.
    const int idle = std::min(GetOptions().idleSeconds, kMostIdleSeconds);
    const time_t now = time(nullptr);
    CloseSlotsWhere([&](const CSlot& slot) { return now - slot.lastUse >= idle; }, idle);
}

void CDbConnectionBase::CloseSlotsOf(const std::string& owner) {
    if (owner.empty()) return;
    // Owners match without regard to case; an empty owner closes nothing.
    CloseSlotsWhere([&](const CSlot& slot) { return strcasecmp(slot.owner.c_str(), owner.c_str()) == 0; }, -1);
}

// Lists the readers, then the slot lanes, the ping lane, and the main lane last.
std::vector<CDbConnectionBase::CLane*> CDbConnectionBase::AllLanes() {
    std::vector<CLane*> lanes;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        for (auto& lane : m_readers) lanes.push_back(lane.get());
    }
    for (CLane& lane : m_slotLanes) lanes.push_back(&lane);
    lanes.push_back(&m_ping);
    lanes.push_back(&m_main);
    return lanes;
}

void CDbConnectionBase::CloseSessions() {
    for (int i = 0; i < CQuerySlotTable<CPagedCursor>::kSlotCount; ++i) {
        CSlot& slot = m_slots.At(i);
        std::string id;
        {
            std::lock_guard<std::mutex> lock(m_slotMutex);
            if (!slot.inUse || slot.slotId.empty()) continue;
            id = slot.slotId;
        }
        ResetSlot(slot, id, -1);
    }
    // The main session last: it commits what the others never held.
    for (CLane* lane : AllLanes()) {
        // Waits for any lease held on the lane before closing its session.
        std::lock_guard<std::mutex> lock(lane->mutex);
        if (lane->session) lane->session->Close();
    }
}

void CDbConnectionBase::DropSessions() {
    // After the sessions close they are destroyed, so the next Ready on each lane makes a new
    // session.
    CloseSessions();
    for (CLane* lane : AllLanes()) {
        std::lock_guard<std::mutex> lock(lane->mutex);
        lane->session.reset();
    }
}
