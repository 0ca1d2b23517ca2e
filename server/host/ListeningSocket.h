// The web server's listening sockets: civetweb keeps them until it stops,
// and a planned stop must refuse new connections while the requests in
// flight finish.
#pragma once

#include <vector>

// The listening TCP sockets of this process on the port.
std::vector<int> FindListeningSockets(int port);
// Closes the listening socket behind the descriptor: connections waiting
// to be accepted and new ones are refused. The descriptor itself stays
// open, never ready, for civetweb to close as it stops. False on failure.
bool StopListening(int fd);
