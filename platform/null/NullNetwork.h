// NullNetwork: the null backend's network (platform/null/NullNetwork.cpp): no
// socket; the test plays the server, sees what was sent and says what happens.
#pragma once

#include "platform/Network.h"

#include <string>
#include <vector>

// What the null network was asked since the last ResetNullNetwork.
struct NullNetworkRecord {
    std::vector<std::string> opened; // the urls OpenNetwork was given, in order
    std::vector<std::string> sent;   // the messages sent while open, in order
    int closes = 0;                  // CloseNetwork calls on a connection
};
const NullNetworkRecord& NullNetwork();
void ResetNullNetwork();

// The server's side: the connection opens, a message arrives, it closes.
// Each does nothing when no connection is connecting or open.
void NullNetworkOpens();
void NullNetworkReceives(const std::string& bytes);
void NullNetworkCloses(const std::string& reason);
