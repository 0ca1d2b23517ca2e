#include "HeaderGrammar.h"

#include <civetweb.h>

#include <cstring>
#include <strings.h>

const char kBadContentLength[] = "a Content-Length that is not a number of bytes";

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// civetweb parses the header lines in place: it cuts each name at its
// colon, and blanks before the colon, by writing NULs over them, so a name
// followed by two NULs before its value had a blank there. An empty value
// may start right after the colon.
bool BlankBeforeColon(const mg_header& header) {
    const char* end = header.name + strlen(header.name);
    return header.value > end + 1 && end[1] == '\0';
}

// What follows the last header line civetweb read. civetweb cuts line
// ends to NULs: one for LF, two for CR LF, taken to end the last header
// line as they end the request line. Null when it read no header line.
const char* AfterLastHeader(const mg_request_info* info) {
    if (info->num_headers == 0) return nullptr;
    const char* version = info->http_version;
    const bool crlf = version[strlen(version) + 1] == '\0';
    const char* value = info->http_headers[info->num_headers - 1].value;
    const char* next = value + strlen(value) + 1;
    if (crlf && *next == '\0') ++next;
    return next;
}

// civetweb stops at a line that begins with a blank (a line folded onto
// the one before) and reads none of the lines after it, a length among
// them (it refuses a fold right after the request line itself).
bool FoldedLineFollows(const char* next) { return next && IsBlank(*next); }

// civetweb stops reading header lines after its last slot, with the empty
// line that ends them, or more, unread after it.
bool UnreadLineFollows(const mg_request_info* info, const char* next) {
    return info->num_headers >= MG_MAX_HEADERS && next && *next != '\0' && *next != '\r' && *next != '\n';
}

// Digits alone, between optional blanks.
bool IsContentLength(const char* value) {
    while (IsBlank(*value)) ++value;
    const char* digits = value;
    while (*value >= '0' && *value <= '9') ++value;
    if (value == digits) return false;
    while (IsBlank(*value)) ++value;
    return *value == '\0';
}

}  // namespace

const char* HeaderGrammarFault(const mg_request_info* info, int& status) {
    status = 400;
    for (int i = 0; i < info->num_headers; ++i) {
        const mg_header& header = info->http_headers[i];
        if (BlankBeforeColon(header)) return "a blank between a header's name and its colon";
        if (strcasecmp(header.name, "Content-Length") == 0 && !IsContentLength(header.value))
            return kBadContentLength;
    }
    const char* next = AfterLastHeader(info);
    if (UnreadLineFollows(info, next)) {
        status = 431;
        return "more header lines than the server reads";
    }
    if (FoldedLineFollows(next)) return "a header line folded onto the line before";
    return nullptr;
}
