// TownStore: every town in NATS JetStream, through libnats. One stream holds
// all towns; a town is two subjects: tolvara.town.ID.snap, its snapshots
// (the last one counts), and tolvara.town.ID.edit, its accepted edits in the
// stream's order. A town is its last snapshot with the edits after it.
//
// Beside the stream, a town's players' whereabouts go between the servers
// of a town on a plain subject, tolvara.here.ID, outside the stream: never
// stored, lost when no server listens.
//
// Every call but the subscriptions and PublishPresence blocks until JetStream answers or its
// timeout passes: call them off the network's thread. A subscription's
// handler runs on a NATS thread.
#pragma once

#include "server/TownRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct __natsConnection;
struct __jsCtx;
struct __natsSubscription;

constexpr const char* kTownStream = "TOLVARA_TOWNS";
// How long the stream knows an edit by its name, to store it once however
// often it is sent: longer than any reconnection's backoff.
constexpr int64_t kResendWindowSeconds = 120;

enum class StoreAnswer { Found, NotFound, Failed };

// A subscription to one town's subject: its live edits, or its whereabouts
// from the other servers. Ended by Stop or its destruction; the handler is
// not called once Stop has returned.
class StoreSubscription {
public:
    ~StoreSubscription();
    void Stop();
    struct Closure; // what NATS's thread calls

private:
    friend class TownStore;
    __natsSubscription* subscription_ = nullptr;
    std::shared_ptr<Closure> closure_;
};
using EditSubscription = StoreSubscription;
using PresenceSubscription = StoreSubscription;

class TownStore {
public:
    // Connects to the NATS server at url (it keeps reconnecting when the
    // connection is lost) and makes the stream when it is missing, with
    // that many replicas. Nothing and the reason when it cannot.
    static std::unique_ptr<TownStore> Open(const std::string& url, int replicas,
                                           std::string& error);
    ~TownStore();
    TownStore(const TownStore&) = delete;
    TownStore& operator=(const TownStore&) = delete;

    StoreAnswer LoadSnapshot(const std::string& town, TownSnapshot& snapshot);
    // The stream's sequence of the town's last edit; 0 when it has none.
    StoreAnswer LastEditSequence(const std::string& town, uint64_t& sequence);
    // Stored: true with the stream's sequence of the edit. An edit of the
    // same name (the client's id and its id for the edit) stored already
    // within kResendWindowSeconds is not stored again: its sequence comes
    // back. An empty name is never taken for another.
    bool PublishEdit(const std::string& town, const CellEdit& edit, const std::string& editName,
                     uint64_t& sequence);
    bool PublishSnapshot(const std::string& town, const TownSnapshot& snapshot);

    // Each edit of the town from the stream's sequence start on, in order,
    // then each new one as it is stored; a record that is no edit comes as
    // nothing (still with its sequence).
    using EditHandler = std::function<void(uint64_t sequence, std::optional<CellEdit> edit)>;
    std::unique_ptr<EditSubscription> SubscribeEdits(const std::string& town, uint64_t start,
                                                     EditHandler handler);

    // Sends bytes to the town's other servers; never waits for an answer
    // (NATS buffers them). False when NATS would not take them.
    bool PublishPresence(const std::string& town, const std::string& bytes);
    using PresenceHandler = std::function<void(std::string bytes)>;
    std::unique_ptr<PresenceSubscription> SubscribePresence(const std::string& town,
                                                            PresenceHandler handler);

private:
    TownStore() = default;
    __natsConnection* connection_ = nullptr;
    __jsCtx* jetStream_ = nullptr;
};

std::string SnapshotSubject(const std::string& town);
std::string EditSubject(const std::string& town);
std::string PresenceSubject(const std::string& town);
