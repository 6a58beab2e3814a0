// Join addresses: the servers, the town and the keys read from what a player
// pastes, bad ones refused with the reason, and invites that hand on only
// the keys a player holds.
#include "net/JoinAddress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(JoinAddress, ReadsServersTownAndKeys) {
    struct Case {
        const char* text;
        std::vector<std::string> servers;
        const char* town;
        const char* key;
        // Empty when the address has no watch part. Names after the '#' may come in any order, and
        // an unknown one such as "later" is passed over without an error.
        const char* watch;
    } cases[] = {
        {"ws://127.0.0.1:7480/#town=abc1&key=k2", {"ws://127.0.0.1:7480/"}, "abc1", "k2", ""},
        {"wss://town.example/play/#key=k2&town=abc1", {"wss://town.example/play/"}, "abc1", "k2", ""},
        {"ws://h1:1,h2:2/#town=t&key=b&watch=w", {"ws://h1:1/", "ws://h2:2/"}, "t", "b", "w"},
        {"ws://[::1]:7480#town=t&key=b&later=x", {"ws://[::1]:7480/"}, "t", "b", ""},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so that no field can pass on a value left from the case before.
        JoinAddress address;
        std::string problem;
        ASSERT_TRUE(ReadJoinAddress(c.text, address, problem)) << c.text << ": " << problem;
        EXPECT_EQ(address.servers, c.servers) << c.text;
        EXPECT_EQ(address.town, c.town) << c.text;
        EXPECT_EQ(address.key, c.key) << c.text;
        EXPECT_EQ(address.watchKey, c.watch) << c.text;
    }
}

TEST(JoinAddress, RefusesWhatNamesNoTownOrServer) {
    struct Case {
        const char* text;
        // A part of the message, looked for anywhere in it. An empty host, an empty entry in the
        // list, a user name and a space in the host all give the same reason.
        const char* problem;
    } cases[] = {
        {"http://h:1/#town=t&key=k", "does not begin with ws:// or wss://"},
        {"ws://h:1/", "has no #town"},
        {"ws://h:1/#key=k", "names no town"},
        {"ws://h:1/#town=t", "holds no key"},
        {"ws://h:1/#town=T&key=k", "town is not lower-case"},
        {"ws://h:1/#town=t&key=k&key=j", "key twice"},
        {"ws:///#town=t&key=k", "names no server"},
        {"ws://h:1,,h:2/#town=t&key=k", "names no server"},
        {"ws://user@h:1/#town=t&key=k", "names no server"},
        {"ws://h 1/#town=t&key=k", "names no server"},
    };
    for (const Case& c : cases) {
        JoinAddress address;
        std::string problem;
        EXPECT_FALSE(ReadJoinAddress(c.text, address, problem)) << c.text;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
    }
    JoinAddress address;
    std::string problem;
    // An overlong key is refused too; here the refusal alone is checked, not its wording.
    EXPECT_FALSE(ReadJoinAddress("ws://h/#town=t&key=" + std::string(65, 'k'), address, problem));
}

TEST(JoinAddress, InvitesHandOnOnlyTheKeysHeld) {
    JoinAddress builder;
    std::string problem;
    ASSERT_TRUE(ReadJoinAddress("ws://h1:1,h2:2/p/#town=t&key=b&watch=w", builder, problem));
    // The flag says whether the address's key is a build key; the address cannot tell, since both
    // kinds are written as "key=".
    Invites invites = InvitesOf(builder, true);
    EXPECT_EQ(invites.build, "ws://h1:1,h2:2/p/#town=t&key=b&watch=w");
    // The watch key moves into the "key=" place and the build key b is left out, so whoever gets
    // this invite cannot build.
    EXPECT_EQ(invites.watch, "ws://h1:1,h2:2/p/#town=t&key=w");

    // A watcher's key is a watch key: the watcher can invite watchers alone.
    JoinAddress watcher;
    // Reads back the invite made above, so it must come before invites is assigned again. The
    // watcher's key is now w and its watch key is empty.
    ASSERT_TRUE(ReadJoinAddress(invites.watch, watcher, problem));
    invites = InvitesOf(watcher, false);
    EXPECT_EQ(invites.build, "");
    EXPECT_EQ(invites.watch, "ws://h1:1,h2:2/p/#town=t&key=w");

    // A builder who was given no watch key has none to hand on.
    JoinAddress plain;
    ASSERT_TRUE(ReadJoinAddress("ws://h:1/#town=t&key=b", plain, problem));
    invites = InvitesOf(plain, true);
    EXPECT_EQ(invites.build, "ws://h:1/#town=t&key=b");
    // The result is an empty string, not an address with an empty key, which ReadJoinAddress would
    // have to deal with.
    EXPECT_EQ(invites.watch, "");
}

} // namespace
