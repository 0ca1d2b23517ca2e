// CConnectionSockets: the socket of the connection a request came on.
// civetweb does not hand it out; reading a request body needs it, to know
// how many bytes have arrived and to end a read at the request time.
// Sockets are known by the connection's two ends (the client's address and
// port, the server's port): a descriptor found once is remembered until
// civetweb closes its connection, so a lookup passes over the remembered
// ones without a system call and its cost does not grow with the number of
// open connections. Past a long run of closed descriptors (connections
// closed below newer ones) it tries the open descriptors the system lists.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct mg_request_info;

class CConnectionSockets {
public:
    // The descriptor of the request's connection, -1 when none is found.
    // The connection keeps it: never close it.
    int Find(const mg_request_info* info);
    // civetweb is about to close the connection: its descriptor may be
    // given to another one.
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
    struct CEndsHash {
        size_t operator()(const CEnds& ends) const;
    };

private:
    void Remember(int fd, const CEnds& ends);
    void Unremember(int fd);
    // Walks the descriptors not remembered, remembering the connections of
    // the server's port on the way, until the wanted one.
    int Walk(const CEnds& wanted);
    // One step of the walk: true when the descriptor holds the wanted
    // connection; closed tells whether it is closed.
    bool Visit(int fd, const CEnds& wanted, bool& closed);
    // Drops remembered descriptors that no longer hold their connection.
    void Recheck();

    std::mutex m_mutex;
    std::unordered_map<CEnds, int, CEndsHash> m_socketOf;
    std::vector<CEnds> m_endsOf;  // by descriptor; port 0 when none
    // Connections forgotten before they were found: a walk must not
    // remember their descriptors, which are about to be closed.
    std::unordered_set<CEnds, CEndsHash> m_closing;
    std::deque<CEnds> m_closingOrder;
    long long m_lastRecheckMs = 0;
};
