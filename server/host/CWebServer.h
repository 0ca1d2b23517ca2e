// CWebServer: the embedded web server (civetweb): static files under web/,
// CGI under /cgi-bin, the redirect of "/" and the command requests under
// the form root, answered as plain-text HTTP/1.1 replies.
#pragma once

#include "CBodyBudget.h"
#include "CBodyDeadlines.h"
#include "CCommandExecutor.h"
#include "CConnectionSockets.h"
#include "CHealthCheck.h"
#include "CServerState.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

struct mg_context;
struct mg_connection;

class CWebServer {
public:
    explicit CWebServer(CServerState& state);
    ~CWebServer();
    CWebServer(const CWebServer&) = delete;
    CWebServer& operator=(const CWebServer&) = delete;

    // Listens on the first free port of port .. port + retries; false when
    // none can be opened (the error text says why).
    bool Start(const std::string& documentRoot, int port, int retries);
    // Stops listening and waits for the requests being served; their
    // replies are no longer sent.
    void Stop();
    // The first step of a planned stop: new connections are refused, and
    // the replies of the requests still served (and of those that come on
    // connections already open) close their connection.
    void StopListening();
    // From now on the health path answers 503 (a planned stop's grace:
    // a load balancer takes the server out while it still serves).
    void RefuseHealthChecks() { m_healthRefused = true; }
    // While the commands are paused the health path answers 503 too, so
    // that a load balancer sends their clients elsewhere.
    void SetPaused(bool paused) { m_paused = paused; }
    // Requests being served now (begun, reply not yet written); a file that
    // civetweb serves itself counts only until it takes the request over.
    int RequestsInFlight() const { return m_inFlight.load(); }
    int GetPort() const { return m_port; }
    const std::string& GetErrorText() const { return m_error; }

private:
    struct ContextStopper {
        void operator()(mg_context* context) const;
    };

    static int OnBeginRequest(mg_connection* conn);
    static int OnLogMessage(const mg_connection* conn, const char* message);
    static int OnHttpError(mg_connection* conn, int status, const char* message);
    static void OnEndRequest(const mg_connection* conn, int status);
    static void OnConnectionClose(const mg_connection* conn);
    // civetweb has closed the connection's socket.
    static void OnConnectionClosed(const mg_connection* conn);
    // civetweb closes a connection whose request names no path of this
    // server ("OPTIONS *") without a word: it is answered here.
    void AnswerRequestWithoutPath(mg_connection* conn);
    int HandleRequest(mg_connection* conn);
    int ServeCommand(mg_connection* conn, const std::string& name);
    // GET or HEAD /health: 200 while the database answers, else 503 (also
    // while paused and from the start of a planned stop on). A body that
    // came with it stays unread, so the reply then ends the connection.
    int ServeHealth(mg_connection* conn, bool unread);
    // 200 when the body was read; else the status to refuse it with.
    int ReadBody(mg_connection* conn, CBodyBudget::CShare& share, std::string& body);
    // A path that is no command: civetweb's (0) when it holds no escapes,
    // else the decoded name's file is served here.
    int ServeFile(mg_connection* conn, const std::string& raw, const std::string& path);
    // True when civetweb serves the path: a file or folder under the
    // document root, or anything under /cgi-bin.
    bool IsServedPath(const std::string& path) const;

    CServerState& m_state;
    CCommandExecutor m_executor;
    CBodyBudget m_bodyBudget;
    CConnectionSockets m_sockets;
    CBodyDeadlines m_deadlines;
    std::unique_ptr<mg_context, ContextStopper> m_context;
    int m_port = -1;
    std::vector<int> m_listeners;
    std::vector<int> m_stoppedListeners;  // civetweb's, once StopListening took them
    std::atomic<int> m_inFlight{0};
    std::atomic<bool> m_draining{false};
    CHealthCheck m_health;
    std::atomic<bool> m_healthRefused{false};
    std::atomic<bool> m_paused{false};
    std::string m_documentRoot;
    std::string m_error;
};
