// CConnectionSockets: the socket of the connection a request came on.
// civetweb does not hand it out; reading a request body needs it, to know
// how many bytes have arrived and to end a read at the request time.
// Sockets are known by the connection's two ends (the client's address and
// port, the server's port). A lookup walks the descriptors lowest first and
// notes each connection of the server's port it meets in a slot per
// descriptor, so later lookups pass over the noted ones without a system
// call and their cost does not grow with the number of open connections.
// The slots are read and written without a lock, by every worker thread at
// once; a note is a hint, and the descriptor a lookup returns has been seen
// to hold the connection. A note is cleared when civetweb starts to close
// its connection, which is not noted again from then on, and once more
// after the close. Past a long run of closed descriptors (connections
// closed below newer ones) a lookup tries the open descriptors the system
// lists; one that still finds nothing looks at the noted descriptors too,
// a few times a second at most.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

struct mg_request_info;

class CConnectionSockets {
public:
    CConnectionSockets() = default;
    ~CConnectionSockets();
    CConnectionSockets(const CConnectionSockets&) = delete;
    CConnectionSockets& operator=(const CConnectionSockets&) = delete;

    // The descriptor of the request's connection, -1 when none is found.
    // The connection keeps it: never close it.
    int Find(const mg_request_info* info);
    // civetweb closes the connection: called before it starts to, and
    // again once its descriptor is closed and may be given to another one.
    void Forget(const mg_request_info* info);
    // How many bytes can be read from the socket without waiting (0 on
    // error).
    static int ArrivedBytes(int socket);

    // The two ends of a connection.
    struct CEnds {
        std::string address;
        int port = 0;
        int serverPort = 0;
        bool operator==(const CEnds& other) const {
            return port == other.port && serverPort == other.serverPort && address == other.address;
        }
    };

private:
    // A note: 0 for none, else a number drawn from the connection's ends
    // (two connections may draw the same). Four share a word, so that a
    // scan reads few cache lines and compares four at once.
    using Note = uint16_t;
    using Word = std::atomic<uint64_t>;
    enum Descriptor { kClosed, kNoConnection, kConnection };
    static const int kChunkBits = 10;  // descriptors of a chunk of words
    static const int kChunks = 1024;   // descriptors above are never noted

    // The two ends of the connection a descriptor holds.
    static Descriptor EndsOf(int fd, CEnds& ends);
    // The word holding the descriptor's note, its chunk made when make is
    // set; null when there is none.
    Word* WordOf(int fd, bool make);
    Note NoteOf(int fd);
    // Replaces the note read as was; false when it changed meanwhile or
    // stays the same.
    bool Renote(int fd, Note was, Note note);
    // Walks the descriptors, passing over those noted for other
    // connections and noting the server's connections on the way, until
    // the wanted one.
    int Walk(const CEnds& wanted);
    // Looks at the descriptors noted for other connections, which Walk
    // passed over, until the wanted one.
    int Recheck(const CEnds& wanted);
    // One step of the walk: notes what the descriptor holds (noted as was
    // before); true when it is the wanted connection. closed tells whether
    // the descriptor is closed.
    bool Visit(int fd, Note was, const CEnds& wanted, bool& closed);

    std::array<std::atomic<Word*>, kChunks> m_chunks{};
    std::atomic<int> m_highest{-1};  // the highest descriptor ever noted
    std::atomic<long long> m_lastRecheckMs{0};
};
