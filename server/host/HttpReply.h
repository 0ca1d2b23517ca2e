// SendTextReply: a plain-text HTTP/1.1 reply written to the connection in
// one piece (status line, headers, body). civetweb's header functions send
// every header line as a segment of its own.
#pragma once

#include <string>

struct mg_connection;

// Content-Type text/plain (UTF-8), Content-Length, Server "Lumeno", Date, the
// extra header lines (each ending in CRLF) and the Connection header
// civetweb would choose with keep-alive enabled, or "close" when the caller
// leaves the request unread: then civetweb closes the connection after the
// reply instead of reading the rest. A request by HEAD gets no body.
void SendTextReply(mg_connection* conn, int status, const std::string& body, bool close = false,
                   const std::string& extraHeaders = std::string());
