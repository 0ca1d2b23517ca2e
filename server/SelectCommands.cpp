// select, select2, desc and the paged queries.
#include "CommandHandlers.h"

#include "CListString.h"
#include "CResultSet.h"
#include "CSqlStatement.h"
#include "LogMask.h"
#include "LogWriter.h"
#include "ParamCoding.h"
#include "QueryShape.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace {

// Reads and checks the sql (ReadSql writes its own error reply), then picks the row count: the
// request's maxcount, else the configured maxCount, else 300, then ClampRowCount; e.g. maxcount
// "abc" gives atoi 0, so the configured value is used; header decides whether field names lead the
// text.
void RunSelect(CServerState& state, CCommandRequest& request, bool header) {
    std::string sql;
    if (!ReadSql(state, request, sql)) return;
    int rows = atoi(request.Get("maxcount").c_str());
    if (rows <= 0) rows = state.config.maxCount;
    if (rows <= 0) rows = 300;  // no max_count configured: the cap
    const int limit = ClampRowCount(rows);
    if (state.config.logSql == 1) LogMessage("query sql=%s\n", SqlForLog(sql).c_str());
    // The rows go straight into the reply text; the limit goes with the
    // call, since queries may run side by side.
    std::string text, error;
    if (state.db.QueryToText(CSqlStatement(sql.c_str()), limit, header, state.config.sep,
                             state.config.lineSep, text, error) < 0) {
        // A negative result from QueryToText means the statement failed; its error text becomes
        // the reply.
        request.Write(ErrorReply(state, error));
        return;
    }
    request.Write(std::move(text));
}

// Letters, digits, '_' and '.' only: the name is placed into SQL text.
bool IsPlainTableName(const std::string& name) {
    // An empty name would leave no table name in the SQL text, so it is rejected.
    if (name.empty()) return false;
    for (unsigned char c : name) {
        // Each byte is passed to isalnum as unsigned char, which keeps the call defined for bytes
        // above 127.
        if (!isalnum(c) && c != '_' && c != '.') return false;
    }
    return true;
}

}  // namespace

// Three outcomes: kInvalidCoding when DecodeParamBytes fails, kHoldsNul when the decoded text
// holds a NUL byte (the text is then cleared so no part of it is used), otherwise kDecoded.
DecodeResult DecodeCoded(const std::string& coded, std::string& text) {
    if (!DecodeParamBytes(coded.data(), coded.size(), text)) return kInvalidCoding;
    if (text.find('\0') == std::string::npos) return kDecoded;
    text.clear();
    return kHoldsNul;
}

// Returns false only after writing an error reply, so callers just return on false.
bool ReadSql(CServerState& state, CCommandRequest& request, std::string& sql) {
    const DecodeResult result = DecodeCoded(request.Get("sql"), sql);
    if (result != kDecoded) {
        request.Write(ErrorReply(state, result == kHoldsNul ? "the sql text holds a NUL character"
                                                            : "Invalid coded sql text"));
        return false;
    }
    // Drivers answer an empty text each in their own way (the SQLite ODBC
    // driver with "out of memory"); none gets one.
    if (!HoldsStatement(sql)) {
        request.Write(ErrorReply(state, "the sql text holds no statement"));
        return false;
    }
    return true;
}

// Writes the rows as one text: values split by sep, rows ended by lineSep, field names first when
// header is set.
void WriteResultSet(const CServerState& state, const CResultSet& result,
                    CCommandRequest& request, bool header) {
    const std::string& sep = state.config.sep;
    const std::string& lineSep = state.config.lineSep;
    // The first pass sums one sep per value and one lineSep per row, so reserve avoids regrowth;
    // e.g. 2 rows of 3 five-byte values with sep "," and lineSep "\n" give 2*(3*6)+2 = 38, plus
    // 1024 for the header not counted.
    size_t size = 0;
    for (const CResultRow& row : result.GetRows()) {
        for (const CListString& value : row) size += value.StdString().size() + sep.size();
        size += lineSep.size();
    }
    std::string text;
    text.reserve(size + 1024);
    if (header) {
        const auto& fields = result.GetFields();
        for (size_t i = 0; i < fields.size(); ++i) {
            // Separators go only between values, never before the first one.
            if (i) text += sep;
            text += fields[i].StdString();
        }
        text += lineSep;
    }
    for (const CResultRow& row : result.GetRows()) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) text += sep;
            text += row[i].StdString();
        }
        text += lineSep;
    }
    request.Write(std::move(text));
}

void HandleSelect2(CServerState& state, CCommandRequest& request) {
    RunSelect(state, request, true);
}

void HandleSelect(CServerState& state, CCommandRequest& request) {
    RunSelect(state, request, false);
}

void HandleDesc(CServerState& state, CCommandRequest& request) {
    const std::string table = request.Get("table");
    // The name is checked before it is logged or passed to DescribeTable.
    if (!IsPlainTableName(table)) {
        request.Write(ErrorReply(state, "Invalid table name"));
        return;
    }
    LogMessage("t---%s\n", ClientTextForLog(table).c_str());
    CListString out;
    std::string error;
    if (!state.db.DescribeTable(table.c_str(), out, error)) {
        request.Write(ErrorReply(state, error));
        return;
    }
    request.Write(out.StdString());
}

void HandleSelectPrepare(CServerState& state, CCommandRequest& request) {
    std::string sql;
    if (!ReadSql(state, request, sql)) return;
    if (state.config.logSql == 1) LogMessage("query sql=%s\n", SqlForLog(sql).c_str());
    CListString slotId;
    CListString error;
    // session_id becomes the slot's owner, which CloseSlotsOf matches to close that client's
    // slots.
    if (!state.db.SelectPrepare(sql.c_str(), slotId, error, request.Get("session_id"))) {
        request.Write(ErrorReply(state, error.CStr()));
        return;
    }
    // A call that reports success but gives an empty id is still answered with an error.
    if (slotId.IsEmpty()) {
        request.Write(ErrorReply(state, "unknow error"));
        return;
    }
    request.Write(slotId.StdString());
}

void HandleSelectNext(CServerState& state, CCommandRequest& request) {
    // The batch is the request's count, else oneFetchCount, else 10; e.g. count 0 with
    // oneFetchCount 50 gives 50, then the cap below applies.
    int batch = atoi(request.Get("count").c_str());
    if (batch <= 0) batch = state.config.oneFetchCount;
    if (batch <= 0) batch = 10;  // no one_fetch_count configured
    // The batch is built in memory: a client asks for no more than the
    // configured batch or kMostFetchRows.
    batch = std::min(batch, std::max(kMostFetchRows, state.config.oneFetchCount));
    const std::string id = request.Get("id");
    if (id.empty()) {
        // An empty id names a free slot, which holds no rows.
        request.Write(ErrorReply(state, "No Data"));
        return;
    }
    CResultSet result(state.config.sep.c_str(), state.config.lineSep.c_str());
    // SelectNext gives the rows read, 0 when none remain, and a negative value for an unknown id
    // or a failed fetch.
    const int rows = state.db.SelectNext(id.c_str(), result, batch);
    if (rows > 0) {
        // The field names come from the result, which SelectNext fills only when the header option
        // is set.
        WriteResultSet(state, result, request, true);
    } else if (rows == 0) {
        request.Write(ErrorReply(state, "No Data"));
    } else {
        request.Write(ErrorReply(state, " Query error,May be shut down through the "
                                        "select_finish,or have not yet adopted select_prepare"));
    }
}

void HandleSelectFinish(CServerState& state, CCommandRequest& request) {
    // What SelectFinish returns is not checked: an unknown id is also answered "success".
    state.db.SelectFinish(request.Get("id").c_str());
    request.Write("success");
}
