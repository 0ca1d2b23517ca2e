// The header lines of a request as the HTTP grammar has them, checked on
// what civetweb parsed: a reader that takes "9x" for 9, or a name with
// blanks before its colon for a header, finds another end of the body than
// a front end that refuses them, and bytes of one request run as another.
#pragma once

struct mg_request_info;

// Why the request's header lines break the grammar, null when they do not;
// status is the reply's (400, or 431 for more than the 64 lines civetweb reads).
const char* HeaderGrammarFault(const mg_request_info* info, int& status);

// The fault of a Content-Length that is not digits alone between blanks
// (civetweb refuses some such values itself, as "length required").
extern const char kBadContentLength[];
