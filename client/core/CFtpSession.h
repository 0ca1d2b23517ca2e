// CFtpSession: the client's connection to the FTP site of attachments and
// releases, over libcurl. One piece of work per session: Open, a few
// operations, Close. Names are exact (no wildcards); paths are absolute
// ("/attach/12_a.txt"). Results: 0 or more on success, below 0 on failure
// with the message in GetErrorText. Not locked: one operation at a time;
// only Abort may be called from another thread. It needs of the site only
// what every FTP site answers: USER/PASS, CWD, TYPE, PASV, STOR, RETR, NLST,
// DELE, RNFR/RNTO, MKD (for a missing folder) and QUIT; a site may refuse
// PWD, SIZE, EPSV and the rest.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

typedef void CURL;

class CFtpSession {
public:
    CFtpSession();
    ~CFtpSession();
    CFtpSession(const CFtpSession&) = delete;
    CFtpSession& operator=(const CFtpSession&) = delete;

    // Connects and logs in. Failure: "Cannot open host: %s.", not connected.
    int Open(const char* host, int port, const char* user, const char* password);
    // One remote file into a local path, binary. The local file is written
    // only when the whole file arrived (a failure leaves it as it was).
    int GetFile(const char* remotePath, const char* localPath);
    // Every file of a remote folder whose name matches the pattern (matched
    // here, on the listed names) into a local folder; the count fetched.
    int GetFiles(const char* pattern, const char* remoteFolder, const char* localFolder);
    // A local file into a remote folder, under remoteName (a plain file
    // name) or, when null, the local file's own name. Missing folders are
    // made. A failed upload leaves no partial remote file behind; when the
    // site refused the file (LastReplyCode 400 or more, a full disk for one)
    // the error text is the site's answer.
    int PutFile(const char* localPath, const char* remoteFolder, const char* remoteName = nullptr);
    // 1 when the remote file is there, 0 when it is not, below 0 when the
    // site could not say. Read from the listing of its folder.
    int Exists(const char* remotePath);
    // Deletes one remote file; a missing file is a failure. A command the
    // site refuses (LastReplyCode 400 or more) leaves the site's reply line
    // as the error text, here and in Rename and MakeFolder.
    int Delete(const char* remotePath);
    // Gives a remote file another path; a missing file is a failure.
    int Rename(const char* fromPath, const char* toPath);
    // The names in a remote folder (the part after each name's last '/');
    // the count.
    int List(const char* remoteFolder, std::vector<std::string>& names);
    int MakeFolder(const char* remoteFolder);
    // Sends QUIT and drops the connection.
    void Close();
    // Makes a running or later transfer end with an error at once (any
    // thread): the session's connections are shut down, also one waiting
    // for the site's answer or its QUIT. Open clears it.
    void Abort();

    bool IsConnected() const { return m_connected != 0; }
    // The code of the site's last answer to the last operation, 0 when none
    // came (the connection failed first).
    int LastReplyCode() const;
    const char* GetErrorText() const { return m_errorText.c_str(); }
    const std::string& Host() const { return m_host; }
    int Port() const { return m_port; }

private:
    struct CurlDeleter {
        void operator()(CURL* handle) const;
    };
    // The sockets libcurl opened for the session, for Abort.
    struct Sockets;
    bool CheckConnected();
    bool CheckPath(const char* path);
    // A fresh request on the kept handle: URL, account, timeouts.
    void Prepare(const std::string& path);
    std::string Url(const std::string& path) const;
    // Sends commands after logging in (QUOTE), in order; 0 or a negative code.
    int Command(const std::vector<std::string>& commands);
    int Fail(int code);
    void SetError(const std::string& text);

    std::string m_errorText;
    int m_port = 0;
    std::string m_host;
    std::string m_user;
    std::string m_password;
    std::unique_ptr<CURL, CurlDeleter> m_curl;
    char m_curlError[256];
    // The last line of the site's last answer.
    std::string m_lastReply;
    int m_connected = 0;
    std::atomic<bool> m_abort{false};
    std::unique_ptr<Sockets> m_sockets;
};
