// TownServerFixture: a test's nats-server with JetStream and a town made on
// it from the shipped levels, the town servers the test adds, and players
// that join the town; every server stopped by its PID at the end, its log
// free of sanitizer reports.
#pragma once

#include "tests/server/ServerProcesses.h"
#include "tests/server/TestPlayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#ifndef TOLVARA_DATA_DIR
#error "TOLVARA_DATA_DIR names the shipped levels"
#endif

class TownServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (FindProgram("nats-server").empty())
            GTEST_SKIP() << "no nats-server on PATH (scripts/install-deps.sh server)";
        ASSERT_FALSE(folder_.path().empty());
        ASSERT_TRUE(nats_.Start(folder_.path())) << "nats-server did not start";
        town_ = CreateTown(nats_.url(), std::string(TOLVARA_DATA_DIR) + "/Level.dat",
                           std::string(TOLVARA_DATA_DIR) + "/Level2.dat");
        ASSERT_EQ(town_.id.size(), 32u);
        ASSERT_EQ(town_.buildKey.size(), 32u);
        ASSERT_EQ(town_.watchKey.size(), 32u);
    }

    // Each server stopped by its PID; under the sanitizers its log must hold
    // no report (a killed one's only what it wrote before).
    void TearDown() override {
        for (auto& server : servers_) {
            server->Stop();
            const std::string log = server->log();
            for (const char* report : {"Sanitizer", "runtime error:"})
                EXPECT_EQ(log.find(report), std::string::npos) << log;
        }
    }

    // A town server on the NATS server, with options added to the test's.
    TownServerProcess& AddServer(std::vector<std::string> extra = {}) {
        servers_.push_back(std::make_unique<TownServerProcess>());
        EXPECT_TRUE(servers_.back()->Start(folder_.path(), nats_.url(), extra))
            << "tolvara-server did not start";
        return *servers_.back();
    }

    // A player in the town, with the build key unless told otherwise.
    std::unique_ptr<TestPlayer> Player(uint16_t port, const std::string& name = "player",
                                       bool builds = true) {
        auto client = std::make_unique<TestPlayer>();
        EXPECT_TRUE(client->Connect(port));
        EXPECT_TRUE(client->Join(town_.id, builds ? town_.buildKey : town_.watchKey, name))
            << name << " could not join";
        return client;
    }

    // Whether a new player can join, place a piece and have it acknowledged.
    bool Serves(uint16_t port, uint8_t column = 3, uint8_t row = 3) {
        TestPlayer client;
        if (!client.Connect(port) || !client.Join(town_.id, town_.buildKey, "probe"))
            return false;
        if (!client.SendEdit(1, {LevelFileId::One, column, row, 'R'}))
            return false;
        return client.WaitFor([&] { return client.acks().count(1) == 1; }, 10) &&
               client.WaitFor([&] { return client.cells().one.At(column, row) == 'R'; }, 10);
    }

    ScratchFolder folder_;
    NatsNode nats_;
    NewTown town_;
    std::vector<std::unique_ptr<TownServerProcess>> servers_;
};
