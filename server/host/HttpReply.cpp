/*
 * Builds a whole plain-text HTTP/1.1 reply in one string and hands it to a single mg_write.
 * KeepAlive picks the Connection header from the request's own Connection tokens, or from its HTTP
 * version when there are none. FormatDate stamps the current UTC time for the Date header. A HEAD
 * request gets every header, including the Content-Length of the body it does not get.
 */
#include "HttpReply.h"

#include <civetweb.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace {

// A Connection header that lists keep-alive keeps the connection; without
// one, HTTP/1.1 does.
bool KeepAlive(const mg_connection* conn) {
    const char* header = mg_get_header(conn, "Connection");
    if (header) {
        // Tokens are split at commas and blanks and compared case-blind, so "Keep-Alive" matches
        // but "keep-alive2", eleven bytes long, does not.
        for (const char* p = header; *p;) {
            while (*p == ' ' || *p == '\t' || *p == ',') ++p;
            const char* end = p;
            while (*end && *end != ',' && *end != ' ' && *end != '\t') ++end;
            if (end - p == 10 && strncasecmp(p, "keep-alive", 10) == 0) return true;
            p = end;
        }
        // A Connection header without keep-alive, such as "close", closes even under HTTP/1.1.
        return false;
    }
    const mg_request_info* info = mg_get_request_info(conn);
    // With no Connection header only "1.1" keeps the connection; "1.0" or a missing version closes
    // it.
    return info && info->http_version && strcmp(info->http_version, "1.1") == 0;
}

// RFC 7231 date; the names are fixed, whatever the locale.
void FormatDate(char* out, size_t size) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t now = time(nullptr);
    struct tm t;
    // gmtime_r gives UTC, which the GMT suffix requires, and fills the caller's struct instead of
    // a buffer shared between threads.
    gmtime_r(&now, &t);
    snprintf(out, size, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[t.tm_wday], t.tm_mday,
             months[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
}

}  // namespace

void SendTextReply(mg_connection* conn, int status, const std::string& body, bool close,
                   const std::string& extraHeaders) {
    char date[64];
    FormatDate(date, sizeof date);
    const char* reason = mg_get_response_code_text(conn, status);
    std::string reply;
    reply.reserve(body.size() + 256);
    reply += "HTTP/1.1 ";
    reply += std::to_string(status);
    reply += ' ';
    reply += reason ? reason : "";
    reply += "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: ";
    reply += std::to_string(body.size());
    reply += "\r\nServer: Lumeno\r\nDate: ";
    reply += date;
    reply += "\r\n";
    reply += extraHeaders;
    // close overrides a keep-alive the client asked for, so the header agrees with the
    // mg_disable_connection_keep_alive call below.
    reply += !close && KeepAlive(conn) ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    // A reply to HEAD tells the length of the body GET would get, without it.
    const mg_request_info* info = mg_get_request_info(conn);
    if (!info || !info->request_method || strcmp(info->request_method, "HEAD") != 0) reply += body;
    // This comes before the write, so civetweb already knows to close once the reply is sent.
    if (close) mg_disable_connection_keep_alive(conn);
    mg_write(conn, reply.data(), reply.size());
}
