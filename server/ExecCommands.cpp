// exec_sql, exec_sql_prepare and exec_sql_go.
#include "CommandHandlers.h"

#include "CBindValue.h"
#include "CListString.h"
#include "CSqlStatement.h"
#include "LogMask.h"
#include "LogWriter.h"

#include <cstdlib>

namespace {

// kBadCoding and kValueHoldsNul come from DecodeCoded; the last three mirror the refusals of
// CSessionTable::AddParam.
enum StoreResult { kStored, kBadType, kBadCoding, kValueHoldsNul, kTooManyValues, kSessionFull, kTableFull };

// One exec_sql_prepare parameter, typed by the first two letters of its name.
StoreResult StoreParam(CServerState& state, const std::string& sessionId, const std::string& name,
                       const std::string& value) {
    // Only the first two letters choose the type: "stName" is a decoded string of type 2, "clDesc"
    // a decoded value of type 5, "dtWhen" type 3, "inAge" type 0 and "flRate" type 4; dt, in and
    // fl values are stored as sent.
    const std::string prefix = name.substr(0, 2);
    int type;
    std::string stored = value;
    if (prefix == "dt") {
        type = 3;
    } else if (prefix == "st" || prefix == "cl") {
        type = prefix == "st" ? 2 : 5;
        // Only st and cl values arrive coded, and a NUL inside the decoded text is refused rather
        // than stored.
        const DecodeResult result = DecodeCoded(value, stored);
        if (result != kDecoded) return result == kHoldsNul ? kValueHoldsNul : kBadCoding;
    } else if (prefix == "in") {
        type = 0;
    } else if (prefix == "fl") {
        type = 4;
    } else {
        return kBadType;
    }
    switch (state.sessions.AddParam(sessionId, name, type, stored)) {
    case CSessionTable::kTooManyParams: return kTooManyValues;
    case CSessionTable::kSessionFull: return kSessionFull;
    case CSessionTable::kTableFull: return kTableFull;
    default: return kStored;  // an unknown session stores nothing and still succeeds
    }
}

}  // namespace

void HandleExecSql(CServerState& state, CCommandRequest& request) {
    std::string sql;
    // ReadSql has already written the reply when it fails.
    if (!ReadSql(state, request, sql)) return;
    if (state.config.logSql == 1) {
        const std::string shown = SqlForLog(sql);
        LogMessage("sql=%s\n", shown.c_str());
        LogMessage("execSQL sql=%s\n", shown.c_str());
    }
    CListString error;
    // Any database error text goes back through ErrorReply, so the client sees it in the server's
    // error form.
    if (state.db.Execute(sql.c_str(), error)) {
        request.Write("success");
    } else {
        request.Write(ErrorReply(state, error.CStr()));
    }
}

void HandleExecSqlPrepare(CServerState& state, CCommandRequest& request) {
    const std::string sessionId = request.Get("session_id");
    // index defaults to 1, so stored values are kept unless the client sends index=0, which starts
    // a fresh set; an index such as "abc" also reads as 0.
    if (atoi(request.Get("index", "1").c_str()) == 0) state.sessions.ClearParams(sessionId);
    bool any = false;
    // Up to nine pairs, param1/value1 through param9/value9, per call; gaps are skipped, so param2
    // alone still counts.
    for (int n = 1; n <= 9; ++n) {
        const std::string name = request.Get(("param" + std::to_string(n)).c_str());
        if (name.empty()) continue;
        any = true;
        const std::string value = request.Get(("value" + std::to_string(n)).c_str());
        // The session id is a live credential, and the statement that binds
        // the value (maybe to a password column) is not known yet.
        if (state.config.logSql == 1) {
            LogMessage("id=%s\nparam=%s\nvalue=%s\n", kMaskedValue, ClientTextForLog(name).c_str(),
                       kMaskedValue);
        }
        // The first refused pair ends the request with its error, but pairs stored before it stay
        // in the session.
        switch (StoreParam(state, sessionId, name, value)) {
        case kStored:
            break;
        case kBadType:
            request.Write(ErrorReply(state,
                                     " Invalid datatype:the beginning of the two bytes is dt mean "
                                     "datatime,st mean string,in mean number,fl mean float"));
            return;
        case kBadCoding:
            request.Write(ErrorReply(state, "Invalid coded value of " + name));
            return;
        case kValueHoldsNul:
            request.Write(ErrorReply(state, "the value of " + name + " holds a NUL character"));
            return;
        case kTooManyValues:
            request.Write(ErrorReply(state, "a session holds at most " + std::to_string(kMostBindValues) +
                                                " typed values"));
            return;
        // Limits are shown in KiB, rounded down: the default 16 MiB per session reads 16384.
        case kSessionFull:
            request.Write(ErrorReply(state, "the typed values of a session hold at most " +
                                                std::to_string(state.sessions.GetSessionParamBytes() / 1024) +
                                                " KiB"));
            return;
        case kTableFull:
            request.Write(ErrorReply(state, "the typed values of all sessions hold at most " +
                                                std::to_string(state.sessions.GetTotalParamBytes() / 1024) +
                                                " KiB, try again later"));
            return;
        }
    }
    // With no named pair at all the call fails, even after index=0 cleared the stored values.
    request.Write(any ? std::string("success") : ErrorReply(state, "Please specify the parameters"));
}

void HandleExecSqlGo(CServerState& state, CCommandRequest& request) {
    std::string sql;
    if (!ReadSql(state, request, sql)) return;
    CSqlStatement statement;
    // For an unknown session only the SQL is set, with no parameters added, and the statement is
    // still executed below.
    state.sessions.BuildStatement(sql.c_str(), request.Get("session_id"), statement);
    if (state.config.logSql == 1) {
        LogMessage("sql=%s\n", SqlForLog(sql).c_str());
        // Both the text as sent and the statement's rewritten text are logged, each through
        // SqlForLog.
        LogMessage("execSQL sql=%s\n", SqlForLog(statement.GetRewrittenSql()).c_str());
    }
    if (state.db.ExecuteWithParams(statement)) {
        request.Write("success");
    } else {
        request.Write(ErrorReply(state, statement.GetErrorText()));
    }
}
