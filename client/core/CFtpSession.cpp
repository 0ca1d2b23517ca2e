#include "CFtpSession.h"

#include "AttachmentNames.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fnmatch.h>
#include <mutex>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kNotConnected[] = "尚未连接服务器";

struct FileCloser {
    void operator()(FILE* file) const {
        if (file) fclose(file);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// fwrite counts whole items, so multiplying by size gives bytes; a short write (a full disk)
// returns fewer bytes than libcurl passed, which libcurl treats as a write error that ends the
// transfer.
size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
    return fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

size_t WriteToText(char* data, size_t size, size_t count, void* text) {
    static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

// The site's answers come as header lines; the last line of an answer is
// its code and a blank.
size_t KeepReply(char* data, size_t size, size_t count, void* reply) {
    // Only a line of three digits and a blank is kept, such as "550 No such file", so continuation
    // lines like "550-..." are passed over and the field ends up holding the final line of the
    // last answer.
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.size() >= 4 && isdigit(static_cast<unsigned char>(line[0])) &&
        isdigit(static_cast<unsigned char>(line[1])) && isdigit(static_cast<unsigned char>(line[2])) && line[3] == ' ')
        *static_cast<std::string*>(reply) = line;
    return size * count;
}

// A nonzero return makes libcurl stop the transfer with CURLE_ABORTED_BY_CALLBACK.
int AbortCheck(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// Any byte below 0x20 or DEL counts; a CR or LF inside a path would otherwise end the FTP command
// line early.
bool HasControl(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p < 0x20 || *p == 0x7f) return true;
    return false;
}

// Each segment escaped; a leading '/' is the server's root ("%2F").
std::string EscapePath(CURL* curl, const std::string& path) {
    std::string out;
    size_t start = 0;
    // Example: "/attach/12_a.txt" gives "/%2Fattach/12_a.txt", "/" gives "/%2F", and the relative
    // "a/b" gives "/a/b".
    if (!path.empty() && path[0] == '/') {
        out = "/%2F";
        start = 1;
    } else {
        out = "/";
    }
    bool first = true;
    // The <= lets a trailing '/' add an empty last segment, so List's "/attach/" becomes
    // "/%2Fattach/" and keeps the slash that marks a folder for libcurl.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (!first) out += '/';
        first = false;
        char* escaped = curl_easy_escape(curl, segment.c_str(), static_cast<int>(segment.size()));
        if (escaped) {
            out += escaped;
            curl_free(escaped);
        }
        start = end + 1;
    }
    return out;
}

// Examples: ("", "a") gives "/a", ("/x/", "a") gives "/x/a", and ("/x", "a") gives "/x/a".
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return "/" + name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

// libcurl checks its progress function only about once a second, and not at
// all while it waits for the answer to QUIT: a shut-down socket ends any
// wait at once. The lock keeps a socket from being closed (and its number
// reused) while Abort shuts the sockets down.
struct CFtpSession::Sockets {
    std::mutex mutex;
    std::set<curl_socket_t> open;
    // Points at the owning session's m_abort; the constructor sets it before any request can open
    // a socket.
    const std::atomic<bool>* abort = nullptr;

    // Installed as libcurl's open-socket callback: the descriptor is created close-on-exec and
    // recorded under the lock so that ShutDown can reach it.
    static curl_socket_t Open(void* data, curlsocktype, curl_sockaddr* address) {
        auto* sockets = static_cast<Sockets*>(data);
        const curl_socket_t fd = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (fd == CURL_SOCKET_BAD) return fd;
        std::lock_guard<std::mutex> lock(sockets->mutex);
        sockets->open.insert(fd);
        // A socket opened after Abort has already run is shut down here, so the new connection
        // fails at once instead of starting a fresh wait.
        if (*sockets->abort) shutdown(fd, SHUT_RDWR);
        return fd;
    }
    // The descriptor leaves the set before it is closed, both under the lock, so ShutDown never
    // calls shutdown on a number that close has already freed for reuse.
    static int Close(void* data, curl_socket_t fd) {
        auto* sockets = static_cast<Sockets*>(data);
        std::lock_guard<std::mutex> lock(sockets->mutex);
        sockets->open.erase(fd);
        return close(fd);
    }
    // shutdown rather than close: the descriptors stay libcurl's to close, but any blocked read or
    // write returns at once.
    void ShutDown() {
        std::lock_guard<std::mutex> lock(mutex);
        for (const curl_socket_t fd : open) shutdown(fd, SHUT_RDWR);
    }
};

void CFtpSession::CurlDeleter::operator()(CURL* handle) const {
    if (handle) curl_easy_cleanup(handle);
}

// Sockets lives on the heap, so the pointer handed to libcurl as callback data stays fixed for the
// session's life.
CFtpSession::CFtpSession() : m_sockets(std::make_unique<Sockets>()) {
    m_curlError[0] = '\0';
    m_sockets->abort = &m_abort;
}

void CFtpSession::Abort() {
    // The flag is set before the sockets are shut down; Sockets::Open reads it under the same
    // lock, so a socket opened at the same moment is shut down by one side or the other.
    m_abort = true;
    m_sockets->ShutDown();
}

CFtpSession::~CFtpSession() { Close(); }

void CFtpSession::SetError(const std::string& text) {
    // The classic session kept at most 1999 characters.
    m_errorText = text.size() > 1999 ? text.substr(0, 1999) : text;
}

// Prefers libcurl's own detail from the error buffer over the generic code text; returns the code
// negated (CURLE_LOGIN_DENIED, 67, gives -67), or -1 for a code of 0.
int CFtpSession::Fail(int code) {
    const char* text = m_curlError[0] ? m_curlError : curl_easy_strerror(static_cast<CURLcode>(code));
    SetError(text);
    return code > 0 ? -code : -1;
}

bool CFtpSession::CheckConnected() {
    if (m_connected) return true;
    SetError(kNotConnected);
    return false;
}

// Rejects a null or empty path and any path holding control bytes, and puts the offending path
// into the error text.
bool CFtpSession::CheckPath(const char* path) {
    if (path && *path && !HasControl(path)) return true;
    SetError(std::string("invalid remote path: ") + (path ? path : ""));
    return false;
}

std::string CFtpSession::Url(const std::string& path) const {
    return "ftp://" + m_host + ":" + std::to_string(m_port) + EscapePath(m_curl.get(), path);
}

void CFtpSession::Prepare(const std::string& path) {
    CURL* curl = m_curl.get();
    // Reset keeps the live connection, so one login serves the session.
    curl_easy_reset(curl);
    // The reset also cleared the error-buffer option and every callback, so the whole set below
    // has to be installed again on every request.
    m_curlError[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_curlError);
    curl_easy_setopt(curl, CURLOPT_URL, Url(path).c_str());
    curl_easy_setopt(curl, CURLOPT_USERNAME, m_user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, m_password.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_FTP_RESPONSE_TIMEOUT, 60L);
    // A transfer stalled for a minute ends.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    // Progress calls stay on so that AbortCheck runs during transfers.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, AbortCheck);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_abort);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &Sockets::Open);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, m_sockets.get());
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &Sockets::Close);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, m_sockets.get());
    // Binary mode: file contents arrive byte for byte.
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    m_lastReply.clear();
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, KeepReply);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &m_lastReply);
}

int CFtpSession::LastReplyCode() const {
    // The first three characters of the kept line, for example 550 from "550 No such file"; 0 when
    // no such line came.
    return m_lastReply.size() >= 3 ? atoi(m_lastReply.substr(0, 3).c_str()) : 0;
}

int CFtpSession::Open(const char* host, int port, const char* user, const char* password) {
    // Close drops any earlier handle and connection; Open then clears an earlier Abort so the new
    // session can work.
    Close();
    m_abort = false;
    m_host = host ? host : "";
    m_port = port > 0 ? port : 21;
    m_user = user ? user : "";
    m_password = password ? password : "";
    int result = -1;
    // '/', '@' and ':' are refused because they would change how the host part of the URL is read.
    if (m_host.empty() || HasControl(m_host.c_str()) || m_host.find_first_of("/@:") != std::string::npos) {
        SetError("no valid host name");
    } else {
        m_curl.reset(curl_easy_init());
        if (!m_curl) {
            SetError("cannot start libcurl");
        } else {
            Prepare("/");
            // A request for "/" without a body makes libcurl connect and log in without
            // transferring any file, which checks the account.
            curl_easy_setopt(m_curl.get(), CURLOPT_NOBODY, 1L);
            const CURLcode code = curl_easy_perform(m_curl.get());
            if (code == CURLE_OK) {
                m_connected = 1;
                m_errorText.clear();
                return 0;
            }
            result = Fail(code);
            // A failed login leaves no handle, so later operations fail with the not-connected
            // text.
            m_curl.reset();
        }
    }
    // Wraps the reason that Fail stored, giving "Cannot open host: <reason>.".
    SetError("Cannot open host: " + m_errorText + ".");
    return result;
}

void CFtpSession::Close() {
    // Cleaning up the handle sends QUIT on the kept connection.
    m_curl.reset();
    m_connected = 0;
}

// Sends the QUOTE commands after login on a request without a body; callers check the connection
// first, since m_curl must hold a live handle.
int CFtpSession::Command(const std::vector<std::string>& commands) {
    Prepare("/");
    std::unique_ptr<curl_slist, SlistFree> quote;
    for (const std::string& command : commands) {
        // The list keeps its head once it has one.
        curl_slist* head = curl_slist_append(quote.get(), command.c_str());
        // A failed append leaves the list built so far owned by quote, which frees it on return.
        if (!head) {
            SetError("out of memory");
            return -1;
        }
        // Only the first append returns a new head; quote takes it once and owns the whole list
        // from then on.
        if (!quote) quote.reset(head);
    }
    curl_easy_setopt(m_curl.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(m_curl.get(), CURLOPT_QUOTE, quote.get());
    const CURLcode code = curl_easy_perform(m_curl.get());
    // The list is freed when quote goes out of scope, so the handle must not keep pointing at it.
    curl_easy_setopt(m_curl.get(), CURLOPT_QUOTE, nullptr);
    if (code != CURLE_OK) {
        const int result = Fail(code);
        // The site's own words say why it refused; libcurl's only repeat
        // the code.
        if (code == CURLE_QUOTE_ERROR && LastReplyCode() >= 400) SetError(m_lastReply);
        return result;
    }
    return 0;
}

int CFtpSession::GetFile(const char* remotePath, const char* localPath) {
    // Checks come first: connection, a valid remote path, a local name, and no pending Abort.
    if (!CheckConnected() || !CheckPath(remotePath)) return -1;
    if (!localPath || !*localPath) {
        SetError("no local file name");
        return -1;
    }
    if (m_abort) {
        SetError("transfer aborted");
        return -1;
    }
    // Into a temp file beside the target, renamed over it when complete.
    std::string temp = std::string(localPath) + ".part-XXXXXX";
    // mkstemp replaces the XXXXXX with a unique suffix and creates the file, so "a.txt" is written
    // as something like "a.txt.part-" plus six characters in the same folder.
    const int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        SetError(std::string("cannot write ") + localPath + ": " + strerror(errno));
        return -1;
    }
    FilePtr file(fdopen(fd, "wb"));
    if (!file) {
        // fdopen failed, so nothing owns the descriptor yet: it is closed here by hand and the
        // temporary file is removed.
        close(fd);
        unlink(temp.c_str());
        SetError(std::string("cannot write ") + localPath + ": " + strerror(errno));
        return -1;
    }
    Prepare(remotePath);
    curl_easy_setopt(m_curl.get(), CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(m_curl.get(), CURLOPT_WRITEDATA, file.get());
    const CURLcode code = curl_easy_perform(m_curl.get());
    // Flushing and syncing before the rename means the target never names a file whose data are
    // not yet on disk.
    const bool flushed = fflush(file.get()) == 0 && fsync(fileno(file.get())) == 0;
    // release hands the FILE to fclose, so the FilePtr deleter cannot close it a second time;
    // fclose's result is needed because a late write error can show up there.
    const bool closed = fclose(file.release()) == 0;
    if (code != CURLE_OK) {
        unlink(temp.c_str());
        return Fail(code);
    }
    // mkstemp creates the file readable by its owner only; the finished file is given ordinary
    // permissions.
    chmod(temp.c_str(), 0644);
    // rename within one folder replaces the target in a single step, so the target holds either
    // its old contents or the whole new file.
    if (!flushed || !closed || rename(temp.c_str(), localPath) != 0) {
        SetError(std::string("cannot write ") + localPath + ": " + strerror(errno));
        unlink(temp.c_str());
        return -1;
    }
    return 0;
}

// The count of files fetched; the first failure stops the loop and returns its code, while files
// fetched before it stay in place.
int CFtpSession::GetFiles(const char* pattern, const char* remoteFolder, const char* localFolder) {
    std::vector<std::string> names;
    const int listed = List(remoteFolder, names);
    if (listed < 0) return listed;
    int fetched = 0;
    for (const std::string& name : names) {
        if (!IsPlainFileName(name)) continue;
        // A null or empty pattern takes every listed name; otherwise shell-style matching with
        // fnmatch, flags 0.
        if (pattern && *pattern && fnmatch(pattern, name.c_str(), 0) != 0) continue;
        const int result = GetFile(JoinPath(remoteFolder, name).c_str(), JoinPath(localFolder, name).c_str());
        if (result < 0) return result;
        ++fetched;
    }
    return fetched;
}

int CFtpSession::PutFile(const char* localPath, const char* remoteFolder, const char* remoteName) {
    if (!CheckConnected()) return -1;
    if (!localPath || !*localPath) {
        SetError("no local file name");
        return -1;
    }
    // An explicit remoteName is used as given; only when it is null does the name come from the
    // local path.
    const std::string name = remoteName ? std::string(remoteName) : PlainFileName(localPath);
    if (!IsPlainFileName(name)) {
        SetError("invalid file name: " + name);
        return -1;
    }
    const std::string remotePath = JoinPath(remoteFolder ? remoteFolder : "", name);
    if (!CheckPath(remotePath.c_str())) return -1;
    if (m_abort) {
        SetError("transfer aborted");
        return -1;
    }
    FilePtr file(fopen(localPath, "rb"));
    if (!file) {
        SetError(std::string("cannot read ") + localPath + ": " + strerror(errno));
        return -1;
    }
    if (fseek(file.get(), 0, SEEK_END) != 0) {
        SetError(std::string("cannot read ") + localPath);
        return -1;
    }
    // The size is told to libcurl in advance; with no read callback set, libcurl reads the FILE
    // given as READDATA itself.
    const long long size = ftell(file.get());
    rewind(file.get());
    Prepare(remotePath);
    curl_easy_setopt(m_curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(m_curl.get(), CURLOPT_READDATA, file.get());
    curl_easy_setopt(m_curl.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    // Folders missing on the site are made with MKD, and a CWD is retried if that MKD fails, for a
    // folder another client has just made.
    curl_easy_setopt(m_curl.get(), CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_RETRY));
    const CURLcode code = curl_easy_perform(m_curl.get());
    if (code == CURLE_OK) return 0;
    const int result = Fail(code);
    // The site's own words say why it refused (a full disk, no right).
    const std::string error = LastReplyCode() >= 400 ? m_lastReply : m_errorText;
    // The DELE below runs through Prepare and Fail and would overwrite both the reply line and the
    // error text, so both are saved and then restored.
    const std::string reply = m_lastReply;
    // Removes whatever partial file the site kept; skipped after Abort, because the connections
    // are already shut down.
    if (!m_abort) Command({"DELE " + remotePath});
    SetError(error);
    m_lastReply = reply;
    return result;
}

int CFtpSession::Exists(const char* remotePath) {
    if (!CheckConnected() || !CheckPath(remotePath)) return -1;
    // By the folder's listing, which every site gives: a site without SIZE
    // (or MDTM) answers a question about one file as if it were there.
    const std::string path = remotePath;
    const size_t slash = path.find_last_of('/');
    // Example: "/attach/12_a.txt" gives folder "/attach" and name "12_a.txt"; "/x" and "x" both
    // give folder "/" and name "x". The match is exact and case-sensitive.
    const std::string folder = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<std::string> names;
    const int listed = List(folder.c_str(), names);
    if (listed < 0) return listed;
    return std::find(names.begin(), names.end(), name) != names.end() ? 1 : 0;
}

int CFtpSession::Delete(const char* remotePath) {
    if (!CheckConnected() || !CheckPath(remotePath)) return -1;
    return Command({std::string("DELE ") + remotePath});
}

int CFtpSession::Rename(const char* fromPath, const char* toPath) {
    if (!CheckConnected() || !CheckPath(fromPath) || !CheckPath(toPath)) return -1;
    return Command({std::string("RNFR ") + fromPath, std::string("RNTO ") + toPath});
}

int CFtpSession::MakeFolder(const char* remoteFolder) {
    if (!CheckConnected() || !CheckPath(remoteFolder)) return -1;
    return Command({std::string("MKD ") + remoteFolder});
}

int CFtpSession::List(const char* remoteFolder, std::vector<std::string>& names) {
    names.clear();
    if (!CheckConnected() || !CheckPath(remoteFolder)) return -1;
    std::string folder = remoteFolder;
    // back() is safe because CheckPath refused an empty path; the trailing '/' makes libcurl list
    // the folder rather than fetch a file.
    if (folder.back() != '/') folder += '/';
    std::string text;
    Prepare(folder);
    // Names only (NLST), one per line, without the long listing format.
    curl_easy_setopt(m_curl.get(), CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(m_curl.get(), CURLOPT_WRITEFUNCTION, WriteToText);
    curl_easy_setopt(m_curl.get(), CURLOPT_WRITEDATA, &text);
    const CURLcode code = curl_easy_perform(m_curl.get());
    if (code != CURLE_OK) return Fail(code);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t slash = line.find_last_of('/');
        // Some sites answer NLST with paths; only the part after the last '/' is kept, and empty
        // lines are dropped.
        if (slash != std::string::npos) line = line.substr(slash + 1);
        if (!line.empty()) names.push_back(line);
        start = end + 1;
    }
    return static_cast<int>(names.size());
}
