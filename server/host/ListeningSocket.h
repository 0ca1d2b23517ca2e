// The web server's sockets: civetweb keeps its listening ones until it
// stops, and a planned stop must refuse new connections while the requests
// in flight finish, then end the waits civetweb's threads are in.
#pragma once

#include <vector>

// The listening TCP sockets of this process on the port.
std::vector<int> FindListeningSockets(int port);
// Closes the listening socket behind the descriptor: connections waiting
// to be accepted and new ones are refused. The descriptor itself stays
// open, for civetweb to close as it stops, and gets nothing more to accept
// than one empty connection of this process. False on failure.
bool StopListening(int fd);
// Ends civetweb's wait on a descriptor StopListening kept, which stays
// ready from now on (accepting on it fails): call just before mg_stop.
void WakeListener(int fd);
// Shuts both directions of every accepted connection of this process on
// the port: a read waiting on one returns at once.
void ShutConnections(int port);
