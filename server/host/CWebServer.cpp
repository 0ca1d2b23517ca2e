#include "CWebServer.h"

#include "CommandHandlers.h"
#include "HeaderGrammar.h"
#include "HttpReply.h"
#include "ListeningSocket.h"
#include "LogMask.h"
#include "LogWriter.h"

#include <civetweb.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace {

// CGI programs see the server as Lumeno: env sets the variable and a shell
// runs the program, which civetweb names relative to its folder.
const char kCgiStarter[] =
    "-SSERVER_SOFTWARE=Lumeno/1.4 /bin/sh -c "
    "'case \"$0\" in */*) exec \"$0\" ;; *) exec \"./$0\" ;; esac'";

// How long the health path waits for the database's answer: below the
// time HAProxy gives a check.
const int kHealthBoundMs = 1000;

// The command name: the second segment of the path.
bool SecondSegment(const std::string& path, std::string& name) {
    size_t first = path.find('/');
    if (first == std::string::npos) return false;
    size_t second = path.find('/', first + 1);
    if (second == std::string::npos) return false;
    size_t end = path.find('/', second + 1);
    name = path.substr(second + 1, end == std::string::npos ? std::string::npos : end - second - 1);
    return !name.empty();
}

// True when the path lies under the form root: the root itself, or the root
// and "/" and more ("/Lumenox" is not under "/Lumeno").
bool UnderFormRoot(const std::string& path, const std::string& root) {
    return path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/' || root.back() == '/');
}

// True when a segment of the decoded path starts with a dot: hidden files
// (".htpasswd" among them) and "." or ".." are never served.
bool HasHiddenSegment(const std::string& path) {
    return path.find("/.") != std::string::npos || (!path.empty() && path[0] == '.');
}

// How many headers of this name the request holds.
int HeaderCount(const mg_request_info* info, const char* name) {
    int count = 0;
    for (int i = 0; i < info->num_headers; ++i)
        count += strcasecmp(info->http_headers[i].name, name) == 0 ? 1 : 0;
    return count;
}

// A body in chunks: civetweb reads it so when the request has no length.
bool IsChunked(const mg_connection* conn) {
    const char* encoding = mg_get_header(conn, "Transfer-Encoding");
    return mg_get_request_info(conn)->content_length < 0 && encoding &&
           strcasecmp(encoding, "chunked") == 0;
}

// A request that brings a body, by its length or in chunks.
bool HasBody(const mg_connection* conn) {
    return mg_get_request_info(conn)->content_length > 0 || IsChunked(conn);
}

// What makes the end of the request's body unclear, null when nothing
// does: a front end that takes the other length would see other requests
// in the same bytes. Only "chunked" alone may stand as a transfer coding
// (civetweb reads the first such header and takes its chunks over a
// length).
const char* AmbiguousFraming(const mg_connection* conn) {
    const mg_request_info* info = mg_get_request_info(conn);
    const int lengths = HeaderCount(info, "Content-Length");
    if (lengths > 1) return "more than one Content-Length";
    const int codings = HeaderCount(info, "Transfer-Encoding");
    if (codings == 0) return nullptr;
    if (lengths > 0) return "both Content-Length and Transfer-Encoding";
    if (codings > 1) return "more than one Transfer-Encoding";
    std::string coding = mg_get_header(conn, "Transfer-Encoding");
    const size_t start = coding.find_first_not_of(" \t");
    const size_t end = coding.find_last_not_of(" \t");
    coding = start == std::string::npos ? std::string() : coding.substr(start, end - start + 1);
    return strcasecmp(coding.c_str(), "chunked") == 0 ? nullptr : "a transfer coding other than chunked";
}

// A request target that is an absolute URL ("http://host/path").
bool IsAbsoluteUrl(const char* target) {
    const char* scheme = strstr(target, "://");
    if (!scheme || scheme == target) return false;
    for (const char* p = target; p < scheme; ++p)
        if (!isalpha(static_cast<unsigned char>(*p))) return false;
    return true;
}

// A client that sends its body only when told to go on.
bool ExpectsContinue(const mg_connection* conn) {
    const char* expect = mg_get_header(conn, "Expect");
    const mg_request_info* info = mg_get_request_info(conn);
    return expect && strcasecmp(expect, "100-continue") == 0 && info->http_version &&
           strcmp(info->http_version, "1.1") == 0;
}

// The password file guarding the folder a file lies in, empty when none.
std::string GuardOf(const std::string& file) {
    const std::string guard = file.substr(0, file.rfind('/') + 1) + ".htpasswd";
    struct stat info;
    return stat(guard.c_str(), &info) == 0 ? guard : std::string();
}

bool IsCommandName(const std::string& name) {
    const auto& names = CommandNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// civetweb's messages may quote a request: its session id and password
// stay out of the log.
std::string MaskRequestSecrets(std::string text) {
    for (const char* name : {"session_id=", "password=", "id="}) {
        for (size_t at = 0; (at = text.find(name, at)) != std::string::npos;) {
            const size_t value = at + strlen(name);
            size_t end = text.find_first_of("& \t\r\n\"'", value);
            if (end == std::string::npos) end = text.size();
            text.replace(value, end - value, kMaskedValue);
            at = value + strlen(kMaskedValue);
        }
    }
    return text;
}

// Counts a request as in flight for as long as it is handled.
class CInFlight {
public:
    explicit CInFlight(std::atomic<int>& count) : m_count(count) { ++m_count; }
    ~CInFlight() { --m_count; }
    CInFlight(const CInFlight&) = delete;
    CInFlight& operator=(const CInFlight&) = delete;

private:
    std::atomic<int>& m_count;
};

}  // namespace

void CWebServer::ContextStopper::operator()(mg_context* context) const {
    mg_stop(context);
}

CWebServer::CWebServer(CServerState& state)
    : m_state(state),
      m_health([&state](std::string& error) { return state.db.Ping(kHealthBoundMs, error); },
               std::chrono::milliseconds(kHealthBoundMs)) {}

CWebServer::~CWebServer() {
    Stop();
}

void CWebServer::Stop() {
    if (m_context) {
        StopListening();
        // civetweb looks at its stop flag only between waits of up to two
        // seconds: its accept loop and the threads of idle connections are
        // woken, so an idle server stops at once.
        for (int fd : m_stoppedListeners) WakeListener(fd);
        ShutConnections(m_port);
    }
    m_context.reset();
    m_listeners.clear();
    m_stoppedListeners.clear();
}

void CWebServer::StopListening() {
    m_draining = true;
    for (int fd : m_listeners) {
        if (::StopListening(fd)) m_stoppedListeners.push_back(fd);
        else LogMessage("cannot close the listening socket %d\n", fd);
    }
    m_listeners.clear();
}

bool CWebServer::Start(const std::string& documentRoot, int port, int retries) {
    Stop();
    m_documentRoot = documentRoot;
    const std::string cgiPattern = documentRoot + "/cgi-bin/**";
    mg_callbacks callbacks;
    memset(&callbacks, 0, sizeof callbacks);
    callbacks.begin_request = OnBeginRequest;
    callbacks.log_message = OnLogMessage;
    callbacks.http_error = OnHttpError;
    callbacks.end_request = OnEndRequest;
    callbacks.connection_close = OnConnectionClose;
    callbacks.connection_closed = OnConnectionClosed;
    const CServerConfig& c = m_state.config;
    const std::string threads = std::to_string(c.numThreads);
    const std::string queue = std::to_string(c.connectionQueue);
    const std::string requestSize = std::to_string(static_cast<long long>(c.maxRequestKb) * 1024);
    const std::string requestTimeout = std::to_string(c.requestTimeoutMs);
    const std::string keepAliveTimeout = std::to_string(c.keepAliveTimeoutMs);
    // Room for the bodies of 16 largest requests at once; beyond it a
    // request is refused (503) until others are done.
    m_bodyBudget.SetLimit(16 * static_cast<size_t>(c.maxRequestKb) * 1024);
    for (int p = port; p <= port + retries; ++p) {
        std::string listen = std::to_string(p);
        if (!c.bindAddress.empty()) listen = c.bindAddress + ":" + listen;
        const char* options[] = {"document_root", documentRoot.c_str(),
                                 "listening_ports", listen.c_str(),
                                 "index_files", "index.htm",
                                 "cgi_pattern", cgiPattern.c_str(),
                                 "cgi_interpreter", "/usr/bin/env",
                                 "cgi_interpreter_args", kCgiStarter,
                                 "num_threads", threads.c_str(),
                                 "connection_queue", queue.c_str(),
                                 "max_request_size", requestSize.c_str(),
                                 "request_timeout_ms", requestTimeout.c_str(),
                                 "keep_alive_timeout_ms", keepAliveTimeout.c_str(),
                                 "enable_keep_alive", "yes",
                                 "enable_directory_listing", "no",
                                 "decode_url", "no",
                                 "additional_header", "Server: Lumeno",
                                 nullptr};
        mg_context* context = mg_start(&callbacks, this, options);
        if (context) {
            m_context.reset(context);
            m_port = p;
            // Port 0 lets the system choose: report the one it chose.
            mg_server_port ports[4];
            if (mg_get_server_ports(context, 4, ports) > 0) m_port = ports[0].port;
            m_listeners = FindListeningSockets(m_port);
            return true;
        }
    }
    m_error = "Open port " + std::to_string(port) +
              " fail,Please ensure that the port can be used, the system will exit!";
    return false;
}

int CWebServer::OnBeginRequest(mg_connection* conn) {
    auto* self = static_cast<CWebServer*>(mg_get_user_data(mg_get_context(conn)));
    const CInFlight counted(self->m_inFlight);
    const auto deadline = CBodyDeadlines::Clock::now() +
                          std::chrono::milliseconds(self->m_state.config.requestTimeoutMs);
    const int status = self->HandleRequest(conn);
    // civetweb serves the rest itself: a body it reads (a CGI program's
    // input) ends at the request time too.
    if (status == 0 && HasBody(conn))
        self->m_deadlines.Hold(conn, self->m_sockets.Find(mg_get_request_info(conn)), deadline);
    return status;
}

int CWebServer::OnLogMessage(const mg_connection*, const char* message) {
    LogMessage("%s\n", ClientTextForLog(MaskRequestSecrets(message)).c_str());
    return 1;
}

// The connection's data is set while civetweb answers a request with an
// error of its own: then it needs no other answer. A length civetweb cannot
// read is refused as any other length outside the grammar.
int CWebServer::OnHttpError(mg_connection* conn, int status, const char*) {
    mg_set_user_connection_data(conn, mg_get_user_data(mg_get_context(conn)));
    if (status != 411 || !mg_get_header(conn, "Content-Length")) return 1;
    SendTextReply(conn, 400, std::string("Bad Request: ") + kBadContentLength, true);
    return 0;
}

void CWebServer::OnEndRequest(const mg_connection* conn, int) {
    auto* self = static_cast<CWebServer*>(mg_get_user_data(mg_get_context(conn)));
    self->m_deadlines.Release(conn);
    mg_set_user_connection_data(conn, nullptr);
}

void CWebServer::OnConnectionClose(const mg_connection* conn) {
    auto* self = static_cast<CWebServer*>(mg_get_user_data(mg_get_context(conn)));
    // Before the descriptor goes back to the system.
    self->m_deadlines.Release(conn);
    const mg_request_info* info = mg_get_request_info(conn);
    if (!info) return;
    self->m_sockets.Forget(info);
    const bool parsed = info->request_method && info->request_uri && info->http_version &&
                        (strcmp(info->http_version, "1.1") == 0 || strcmp(info->http_version, "1.0") == 0);
    // civetweb takes an absolute URL only when it names this server as
    // its authentication domain and port, and drops any other unanswered.
    if (parsed && !info->local_uri &&
        (strcmp(info->request_uri, "*") == 0 || IsAbsoluteUrl(info->request_uri)) &&
        !mg_get_user_connection_data(conn)) {
        // The socket is still open: civetweb closes it after this call.
        self->AnswerRequestWithoutPath(const_cast<mg_connection*>(conn));
    }
}

void CWebServer::OnConnectionClosed(const mg_connection* conn) {
    auto* self = static_cast<CWebServer*>(mg_get_user_data(mg_get_context(conn)));
    self->m_sockets.Forget(mg_get_request_info(conn));
}

void CWebServer::AnswerRequestWithoutPath(mg_connection* conn) {
    const mg_request_info* info = mg_get_request_info(conn);
    if (strcmp(info->request_uri, "*") != 0) {
        SendTextReply(conn, 400, "Bad Request: the target is an absolute URL; send its path", true);
    } else if (strcmp(info->request_method, "OPTIONS") == 0) {
        SendTextReply(conn, 200, "", true, "Allow: GET, HEAD, POST, OPTIONS\r\n");
    } else {
        SendTextReply(conn, 400, "Bad Request: the target is not a path", true);
    }
}

int CWebServer::HandleRequest(mg_connection* conn) {
    const mg_request_info* info = mg_get_request_info(conn);
    int status = 400;
    if (const char* fault = HeaderGrammarFault(info, status)) {
        SendTextReply(conn, status, std::string(mg_get_response_code_text(conn, status)) + ": " + fault, true);
        return status;
    }
    if (const char* fault = AmbiguousFraming(conn)) {
        SendTextReply(conn, 400, std::string("Bad Request: ") + fault, true);
        return 400;
    }
    // civetweb leaves the path as it came (decode_url is off): a %00 in it
    // is seen here, before any C text could end at it.
    const std::string raw = info->local_uri ? info->local_uri : "";
    const std::string path = PercentDecode(raw);
    if (path.find('\0') != std::string::npos) {
        SendTextReply(conn, 400, "Bad Request: the path holds a NUL character", true);
        return 400;
    }
    // Only a command reads a body. Any other reply here ends its
    // connection when a body came: civetweb would read the rest before the
    // next request, with no time limit.
    const bool unread = HasBody(conn);
    if (path == "/health" && (strcmp(info->request_method, "GET") == 0 || strcmp(info->request_method, "HEAD") == 0))
        return ServeHealth(conn, unread);
    // Checked on the decoded path: an escaped dot hides nothing.
    if (HasHiddenSegment(path)) {
        if (unread) mg_disable_connection_keep_alive(conn);
        mg_send_http_error(conn, 404, "%s", "Error 404: Not Found");
        return 404;
    }
    if (path.empty() || path == "/") {
        if (unread) mg_disable_connection_keep_alive(conn);
        mg_response_header_start(conn, 302);
        mg_response_header_add(conn, "Location", "/index.htm", -1);
        mg_response_header_add(conn, "Content-Length", "0", -1);
        mg_response_header_add(conn, "Server", "Lumeno", -1);
        mg_response_header_send(conn);
        return 302;
    }
    const bool isForm = strcmp(info->request_method, "GET") == 0 ||
                        strcmp(info->request_method, "POST") == 0;
    if (!isForm) return 0;
    const std::string& root = m_state.config.webFormRoot;
    std::string name;
    const bool hasName = SecondSegment(path, name);
    if (root.empty()) {
        // Without a form root every path is a form; files that exist are
        // still served.
        if (!hasName || !IsCommandName(name)) {
            if (IsServedPath(path)) return ServeFile(conn, raw, path);
            SendTextReply(conn, 200,
                          hasName ? "Form " + name + " is not defined" : "Missing form name", unread);
            return 200;
        }
    } else if (!UnderFormRoot(path, root)) {
        return ServeFile(conn, raw, path);
    } else if (!hasName) {
        SendTextReply(conn, 200, "Missing form name", unread);
        return 200;
    }
    return ServeCommand(conn, name);
}

bool CWebServer::IsServedPath(const std::string& path) const {
    if (path.compare(0, 9, "/cgi-bin/") == 0) return true;
    struct stat info;
    return stat((m_documentRoot + path).c_str(), &info) == 0;
}

int CWebServer::ServeFile(mg_connection* conn, const std::string& raw, const std::string& path) {
    // A plain path means the same to civetweb: it serves the file, the
    // folder's index or a CGI program itself.
    if (path == raw) return 0;
    if (HasBody(conn)) mg_disable_connection_keep_alive(conn);
    // An escaped one names a file by its decoded name (no segment of it is
    // hidden: see HandleRequest); only plain files and folder indexes under
    // the root are served that way, behind the folder's password file as
    // civetweb keeps a plain path.
    std::string file = m_documentRoot + path;
    struct stat info;
    if (path.compare(0, 9, "/cgi-bin/") != 0 && stat(file.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) file += "/index.htm";
        if (stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            const std::string guard = GuardOf(file);
            if (!guard.empty() && mg_check_digest_access_authentication(conn, nullptr, guard.c_str()) <= 0) {
                mg_send_digest_access_authentication_request(conn, nullptr);
                return 401;
            }
            mg_send_file(conn, file.c_str());
            return 200;
        }
    }
    mg_send_http_error(conn, 404, "%s", "Error 404: Not Found");
    return 404;
}

// The body of a request, read only while it stays within the limit,
// the shared budget and the request time, which counts from the end of the
// headers: a read still waiting then is ended (CBodyDeadlines). mg_read
// waits until it has all it was asked for, or the end of the body: each
// read asks for what has arrived, at least a KiB and at most 256 KiB. A
// body in chunks is whole only with its terminating zero chunk (civetweb's
// mg_read then returns 0); a body that ends before that or before its
// length, or whose chunks are malformed, is refused.
int CWebServer::ReadBody(mg_connection* conn, CBodyBudget::CShare& share, std::string& body) {
    const auto deadline = CBodyDeadlines::Clock::now() +
                          std::chrono::milliseconds(m_state.config.requestTimeoutMs);
    const mg_request_info* info = mg_get_request_info(conn);
    const size_t limit = static_cast<size_t>(m_state.config.maxRequestKb) * 1024;
    if (info->content_length > static_cast<long long>(limit)) return 413;
    const bool chunked = IsChunked(conn);
    if (!chunked && info->content_length <= 0) return 200;
    const size_t length = chunked ? limit + 1 : static_cast<size_t>(info->content_length);
    const int socket = m_sockets.Find(info);
    CBodyDeadlines::CWatch watch(m_deadlines, socket, deadline);
    if (ExpectsContinue(conn)) {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        mg_write(conn, kContinue, sizeof kContinue - 1);
    }
    const size_t kShare = 1024;  // the budget is taken a KiB at a time
    const size_t kLargestRead = 256 * 1024;
    size_t taken = 0;
    while (body.size() < length) {
        const size_t arrived = socket >= 0 ? static_cast<size_t>(CConnectionSockets::ArrivedBytes(socket)) : 0;
        const size_t want = std::min(length - body.size(), std::clamp(arrived, kShare, kLargestRead));
        while (taken < body.size() + want) {
            if (!share.Take(kShare)) return 503;
            taken += kShare;
        }
        const size_t at = body.size();
        body.resize(at + want);
        const int got = mg_read(conn, &body[at], want);
        body.resize(at + static_cast<size_t>(std::max(got, 0)));
        if (got == 0 && chunked) return 200;
        const bool late = CBodyDeadlines::Clock::now() >= deadline;
        if (got <= 0) return late ? 408 : 400;
        if (body.size() > limit) return 413;
        if (late && body.size() < length) return 408;
    }
    return 200;
}

int CWebServer::ServeHealth(mg_connection* conn, bool unread) {
    const bool stopping = m_healthRefused || m_draining;
    const bool paused = !stopping && m_paused;
    const bool healthy = !stopping && !paused && m_health.Healthy();
    SendTextReply(conn, healthy ? 200 : 503,
                  healthy    ? "ok"
                  : stopping ? "stopping"
                  : paused   ? "paused"
                             : "the database does not answer",
                  m_draining || unread);
    return healthy ? 200 : 503;
}

int CWebServer::ServeCommand(mg_connection* conn, const std::string& name) {
    const mg_request_info* info = mg_get_request_info(conn);
    CCommandRequest request;
    if (info->query_string) ParseQueryVariables(info->query_string, request);
    // A body is read within the same bounds whatever the method (civetweb
    // would read on without any after the reply); only a POST's fields count.
    CBodyBudget::CShare share(m_bodyBudget);
    std::string body;
    const int status = ReadBody(conn, share, body);
    if (status != 200) {
        // The rest of the body stays unread; the reply asks the client
        // to close the connection.
        SendTextReply(conn, status, status == 413 ? "request body too large"
                                    : status == 503 ? "server busy, try again"
                                    : status == 408 ? "request body too slow"
                                                    : "Bad Request: the request body is incomplete",
                      true);
        return status;
    }
    if (strcmp(info->request_method, "POST") == 0) ParseFormBody(body, request);
    bool known = true;
    m_executor.Run([&] {
        try {
            known = DispatchCommand(m_state, name, request);
        } catch (const std::exception& e) {
            // Nothing may unwind into the web server's C code.
            LogMessage("command %s failed: %s\n", name.c_str(), ClientTextForLog(e.what()).c_str());
            request.ClearReply();
            request.Write(ErrorReply(m_state, std::string("internal error: ") + e.what()));
        } catch (...) {
            // A plug-in may throw anything.
            LogMessage("command %s failed: unknown exception\n", name.c_str());
            request.ClearReply();
            request.Write(ErrorReply(m_state, "internal error: unknown exception"));
        }
    });
    // While the server stops, the client is told not to send more on this
    // connection. So is it after a body in chunks: civetweb's reader leaves
    // trailer lines after the zero chunk unread and then ends the
    // connection, and one without them cannot be told apart.
    const bool last = m_draining || IsChunked(conn);
    if (!known) {
        SendTextReply(conn, 200, "Form " + name + " is not defined", last);
        return 200;
    }
    SendTextReply(conn, 200, request.GetReply(), last);
    return 200;
}
