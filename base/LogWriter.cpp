#include "LogWriter.h"

#include "CListString.h"
#include "Helpers.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program's one log state.
struct LogState {
    std::mutex mutex;
    CListString fileName;
    int level = LOG_LEVEL_FILE_AND_STDOUT;
    FilePtr stream;  // written through its descriptor, never buffered
    bool copyToStderr = false;
    // Lines that could not reach the file since the last one that did, and
    // why the first of them could not.
    unsigned long lost = 0;
    std::string lostReason;
};

LogState& State() {
    static LogState state;
    return state;
}

// Appends the whole text; false with errno when it could not, and then no
// part of it stays in the file.
bool AppendWhole(int fd, const char* text, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t written = write(fd, text + done, length - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
        } else if (written < 0 && errno != EINTR) {
            const int reason = errno;
            struct stat info;
            if (done > 0 && fstat(fd, &info) == 0 && info.st_size >= static_cast<off_t>(done)) {
                // A file that cannot be cut back keeps the piece.
                const int cut = ftruncate(fd, info.st_size - static_cast<off_t>(done));
                (void)cut;
            }
            errno = reason;
            return false;
        }
    }
    return true;
}

void WriteCopies(const LogState& state, const char* text, size_t length) {
    if (state.level == LOG_LEVEL_STDOUT || state.level == LOG_LEVEL_FILE_AND_STDOUT) {
        fwrite(text, 1, length, stdout);
        fflush(stdout);
    }
    if (state.copyToStderr) {
        fwrite(text, 1, length, stderr);
        fflush(stderr);
    }
}

// The line to the file. Lines that cannot reach it are counted: the first
// is told on standard error (a service's journal), and once the file takes
// a line again a line before it says how many were lost.
void WriteToFile(LogState& state, const CListString& text) {
    // A failed open is tried again at the next call.
    if (!state.stream) state.stream.reset(OpenAppendPrivate(state.fileName.CStr()));
    const int fd = state.stream ? fileno(state.stream.get()) : -1;
    if (fd >= 0 && state.lost > 0) {
        CListString notice;
        notice.Format("the log file could not be written (%s); lines lost: %lu\n",
                      state.lostReason.c_str(), state.lost);
        if (AppendWhole(fd, notice.CStr(), notice.GetLength())) {
            WriteCopies(state, notice.CStr(), notice.GetLength());
            state.lost = 0;
        }
    }
    if (fd >= 0 && state.lost == 0 && AppendWhole(fd, text.CStr(), text.GetLength())) return;
    if (state.lost++ > 0) return;
    state.lostReason = strerror(errno);
    fprintf(stderr, "cannot write the log file %s: %s\n", state.fileName.CStr(),
            state.lostReason.c_str());
}

}  // namespace

int LogMessage(const char* format, ...) {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.level == LOG_LEVEL_OFF || !format) return 0;

    CListString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);

    if (state.fileName.IsEmpty()) {
        state.fileName.Format("%s/%s.log", GetModulePathPart(0).CStr(),
                              GetModulePathPart(3).CStr());
    }
    if (state.level == LOG_LEVEL_FILE || state.level == LOG_LEVEL_FILE_AND_STDOUT)
        WriteToFile(state, text);
    WriteCopies(state, text.CStr(), text.GetLength());
    return text.GetLength();
}

void SetLogLevel(int level) {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.level = level;
}

int GetLogLevel() {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.level;
}

void SetLogFileName(const char* path) {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.stream.reset();
    state.fileName.SetText(path);
    state.lost = 0;
}

void SetLogCopyToStderr(bool copy) {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.copyToStderr = copy;
}

CListString GetLogFileName() {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.fileName;
}
