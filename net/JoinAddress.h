// JoinAddress: the address a player joins a shared town by, read and written.
//
//   ws://HOST:PORT/#town=ID&key=KEY            (or wss://, a path before '#')
//   ws://H1:P1,H2:P2/#town=ID&key=KEY          several servers, tried in turn
//   ws://HOST:PORT/#town=ID&key=BUILD&watch=WATCH
//
// The part before '#' is where the client connects (each server in turn when
// one fails); the town and its key go in the join message, so the fragment
// never reaches a server or its logs. A build address may carry the town's
// watch key too, so that a builder can invite others to watch; a watch
// address carries its own key alone.
#pragma once

#include <string>
#include <vector>

struct JoinAddress {
    std::vector<std::string> servers; // "ws://HOST:PORT/PATH", one a server, in order
    std::string town;
    std::string key;
    std::string watchKey; // the town's watch key, when the address holds it
};

// The address in text, or false with what is wrong with it in problem.
bool ReadJoinAddress(const std::string& text, JoinAddress& address, std::string& problem);

// The address of these servers with the town and key given (and the watch
// key after it when not empty), as ReadJoinAddress reads it.
std::string JoinAddressText(const std::vector<std::string>& servers, const std::string& town,
                            const std::string& key, const std::string& watchKey = "");

// What a player holding address may hand on: the address to build (empty
// when the player holds no build key, or does not know whether it holds
// one) and the address to watch (empty when the player holds no watch key).
struct Invites {
    std::string build;
    std::string watch;
};
Invites InvitesOf(const JoinAddress& address, bool mayEdit);

// The servers of an address without a town ("ws://HOST:PORT/", several
// hosts comma-separated), as a join address names them; false with what is
// wrong in problem.
bool ReadServerAddress(const std::string& text, std::vector<std::string>& servers,
                       std::string& problem);
