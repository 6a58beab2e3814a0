// TownClient: a player's side of a shared town, with no socket and no world:
// what to send, what the town holds, what the server refused. The caller
// moves it (a connection opened, a message received, the connection closed,
// the time) and carries out what it asks (open a server's address, send
// these bytes); game/SharedTown ties it to a real connection and the level.
//
// The town a player sees is the server's town (its last town message and
// every edit after it, in the server's order) with the player's own edits
// not yet in it laid over, oldest first. An edit is kept until the server
// has it: acknowledged and its sequence reached, or refused (then rolled
// back and its reason kept for the screen). Edits not acknowledged when a
// connection ends are sent again, each once, after the next join; so the
// player's town ends as the server's town, whatever came first. The join
// names the client by an id made at random with it; with each edit's own id
// it lets the server know an edit it stored before the connection was lost
// (its ack lost with it), so a resent edit never lands a second time over a
// later edit of the cell.
//
// A lost connection is tried again on the next server of the address after
// a delay that doubles with each failure to a cap, shortened by a jitter the
// caller hands in so that many players do not come back at one moment.
#pragma once

#include "net/JoinAddress.h"
#include "net/Protocol.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

enum class TownClientState {
    Connecting, // opening a connection, or joining on it
    Joined,     // the town received; edits go out as they are made
    Waiting,    // the connection was lost; trying again at retryAt()
    Stopped,    // the server refused the join for good (no such town, another version)
};

// How long to wait before trying again, in seconds; and how long an attempt
// may take, from opening the connection to the town's coming, before it is
// given up (a server that takes the connection and never answers the join).
struct TownBackoff {
    double first = 0.5;
    double cap = 15;
    double joinAnswer = 10;
};

// The delay before the attempt after failures failed ones (failures from 1):
// first doubled each time to cap, then shortened by up to half: jitter in
// [0, 1) takes that share of the half off.
double BackoffDelay(const TownBackoff& backoff, int failures, double jitter);

// Why an attempt was given up when JoinOverdue said so.
constexpr const char* kNoJoinAnswer = "the server did not answer the join";

class TownClient {
public:
    TownClient(const JoinAddress& address, const std::string& name,
               const TownBackoff& backoff = TownBackoff{});

    // The server to open when TimeToOpen says so: the address's first, then
    // the next after each lost connection, round again.
    const std::string& ServerToOpen() const;

    // What happened on the connection, in order.
    void Opened();
    void Received(const std::string& bytes);
    void Closed(const std::string& reason, double now, double jitter);
    // True when the caller should now open ServerToOpen(): at the first
    // call, and once the delay after a lost connection is over.
    bool TimeToOpen(double now);
    // True when the attempt opened last has not brought the town within
    // the backoff's joinAnswer: the caller closes the connection and calls
    // Closed (kNoJoinAnswer), which tries again later on the next server.
    bool JoinOverdue(double now) const;
    // When the attempt under way is overdue; 0 when none is.
    double JoinDueAt() const;

    // The player's own edit of a cell: laid over the town at once and sent
    // when joined. False (nothing kept) when the edit breaks the level
    // files' rules or the town is only watched.
    bool Edit(const CellEdit& edit);

    // The messages to send now, in order; the caller sends each once.
    std::vector<std::string> TakeOutgoing();

    // The town as the player sees it, and a number that grows whenever it changes.
    const TownCells& Cells() const { return shown_; }
    uint64_t Changes() const { return changes_; }
    bool HasTown() const { return hasTown_; }
    bool MayEdit() const { return mayEdit_; }
    uint64_t Sequence() const { return sequence_; }

    TownClientState State() const { return state_; }
    double RetryAt() const { return retryAt_; }
    const std::string& LostReason() const { return lostReason_; }

    // An edit the server would not take, and why: for the screen, oldest first.
    struct Refused {
        CellEdit edit;
        RefusalReason reason;
    };
    std::vector<Refused> TakeRefused();
    // Why the join was refused, when the state is Stopped.
    RefusalReason StopReason() const { return stopReason_; }

    // The id the joins name, and the id the next edit gets.
    const std::string& ClientId() const { return clientId_; }
    uint32_t NextEditId() const { return nextId_; }

    // The player's edits the server does not have yet, oldest first, with
    // their ids; and the same laid over a new client's town (a page kept
    // them across a reload, with the client's id and next edit id), sent
    // after the join like any other; new edits then take ids well past the
    // kept ones (another page may hold the same). The kept client id is taken only
    // before the first join went out and when it is one (else the edits go
    // under this client's own); edits against the level files' rules are
    // left out. Returns how many were taken.
    struct PendingEdit {
        uint32_t id = 0;
        CellEdit edit;
    };
    std::vector<PendingEdit> PendingEdits() const;
    size_t RestorePending(const std::string& clientId, uint32_t nextId,
                          const std::vector<PendingEdit>& edits);

    const JoinAddress& Address() const { return address_; }

private:
    struct Pending {
        uint32_t id = 0;
        CellEdit edit;
        bool sent = false;      // sent on the current connection
        uint64_t ackedAt = 0;   // the sequence its ack named; 0: not acknowledged
        int storeRetries = 0;   // refused with StoreFailed and sent again
    };

    void ReceivedTown(const TownMessage& town);
    void ReceivedEdited(const EditedMessage& edited);
    void ReceivedAck(const AckMessage& ack);
    void ReceivedRefusal(const RefusalMessage& refusal);
    void SendUnsent();
    void DropReached();
    void Reshow();
    void Keep(uint32_t id, const CellEdit& edit);

    JoinAddress address_;
    std::string name_;
    std::string clientId_;
    bool joinSent_ = false;
    TownBackoff backoff_;

    TownClientState state_ = TownClientState::Connecting;
    size_t server_ = 0;        // the index of the server to open next, or open
    int failures_ = 0;         // attempts failed since the last join
    double retryAt_ = 0;
    double attemptAt_ = 0; // when the attempt under way was opened
    bool open_ = false;
    bool firstOpen_ = true;
    std::string lostReason_;
    RefusalReason stopReason_ = RefusalReason::BadMessage;

    bool hasTown_ = false;
    bool mayEdit_ = true; // until the town says otherwise
    uint64_t sequence_ = 0;
    TownCells serverCells_;
    TownCells shown_;
    uint64_t changes_ = 0;

    uint32_t nextId_ = 1;
    std::deque<Pending> pending_;
    std::vector<std::string> outgoing_;
    std::vector<Refused> refused_;
};
