// TownClient: the rules of a player's side of a shared town
// (net/TownClient.h). Owns the server's town as received, the player's edits
// it does not have yet, and when to try a lost connection again.
#include "net/TownClient.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {
// How often an edit the store failed to take is sent again before it is
// rolled back and said.
constexpr int kStoreRetries = 3;
} // namespace

double BackoffDelay(const TownBackoff& backoff, int failures, double jitter) {
    double delay = backoff.first;
    for (int doubled = 1; doubled < failures && delay < backoff.cap; ++doubled)
        delay *= 2;
    delay = std::min(delay, backoff.cap);
    jitter = std::min(std::max(jitter, 0.0), 1.0);
    return delay * (1 - 0.5 * jitter);
}

TownClient::TownClient(const JoinAddress& address, const std::string& name,
                       const TownBackoff& backoff)
    : address_(address), name_(name), clientId_(NewClientId()), backoff_(backoff) {
    if (address_.servers.empty())
        address_.servers.push_back("ws://127.0.0.1/");
}

const std::string& TownClient::ServerToOpen() const {
    return address_.servers[server_];
}

bool TownClient::TimeToOpen(double now) {
    if (firstOpen_) {
        firstOpen_ = false;
        attemptAt_ = now;
        return true;
    }
    if (state_ != TownClientState::Waiting || now < retryAt_)
        return false;
    state_ = TownClientState::Connecting;
    attemptAt_ = now;
    return true;
}

bool TownClient::JoinOverdue(double now) const {
    const double due = JoinDueAt();
    return due > 0 && now >= due;
}

double TownClient::JoinDueAt() const {
    if (state_ != TownClientState::Connecting || firstOpen_)
        return 0;
    return attemptAt_ + backoff_.joinAnswer;
}

void TownClient::Opened() {
    firstOpen_ = false;
    open_ = true;
    joinSent_ = true;
    outgoing_.push_back(
        EncodeJoin({kProtocolVersion, address_.town, address_.key, name_, clientId_}));
}

void TownClient::Received(const std::string& bytes) {
    Message message;
    if (ParseMessage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), message) !=
        ProtocolError::None)
        return; // nothing a server of this version sends; the rest still counts
    switch (message.kind) {
    case MessageKind::Town: ReceivedTown(message.town); break;
    case MessageKind::Edited: ReceivedEdited(message.edited); break;
    case MessageKind::Ack: ReceivedAck(message.ack); break;
    case MessageKind::Refusal: ReceivedRefusal(message.refusal); break;
    default: break; // a kind a later server may send to players
    }
}

void TownClient::ReceivedTown(const TownMessage& town) {
    hasTown_ = true;
    mayEdit_ = town.mayEdit;
    sequence_ = town.sequence;
    serverCells_ = town.cells;
    state_ = TownClientState::Joined;
    failures_ = 0;
    lostReason_.clear();
    DropReached();
    if (!mayEdit_) {
        for (const Pending& pending : pending_)
            if (!pending.ackedAt)
                refused_.push_back({pending.edit, RefusalReason::WatchOnly});
        pending_.clear();
    }
    SendUnsent();
    Reshow();
}

void TownClient::ReceivedEdited(const EditedMessage& edited) {
    if (!hasTown_ || edited.sequence <= sequence_ || !CheckEdit(edited.edit).ok)
        return; // already in the town, or nothing a town can hold
    ApplyEdit(serverCells_, edited.edit);
    sequence_ = edited.sequence;
    DropReached();
    Reshow();
}

void TownClient::ReceivedAck(const AckMessage& ack) {
    for (Pending& pending : pending_)
        if (pending.id == ack.editId && pending.sent)
            pending.ackedAt = std::max<uint64_t>(ack.sequence, 1);
    DropReached();
    Reshow();
}

void TownClient::ReceivedRefusal(const RefusalMessage& refusal) {
    if (refusal.editId == 0) {
        // A join refused: for good when the town or the version is wrong;
        // a full town or anything else is tried again once it closes.
        if (state_ == TownClientState::Connecting &&
            (refusal.reason == RefusalReason::NoSuchTown ||
             refusal.reason == RefusalReason::WrongVersion)) {
            state_ = TownClientState::Stopped;
            stopReason_ = refusal.reason;
        }
        return;
    }
    const auto at = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& pending) {
        return pending.id == refusal.editId && pending.sent && !pending.ackedAt;
    });
    if (at == pending_.end())
        return;
    if (refusal.reason == RefusalReason::StoreFailed && at->storeRetries < kStoreRetries) {
        ++at->storeRetries;
        outgoing_.push_back(EncodeEdit({at->id, at->edit}));
        return;
    }
    refused_.push_back({at->edit, refusal.reason});
    pending_.erase(at);
    Reshow();
}

void TownClient::Closed(const std::string& reason, double now, double jitter) {
    open_ = false;
    outgoing_.clear();
    for (Pending& pending : pending_)
        pending.sent = false;
    if (state_ == TownClientState::Stopped)
        return;
    state_ = TownClientState::Waiting;
    lostReason_ = reason;
    ++failures_;
    retryAt_ = now + BackoffDelay(backoff_, failures_, jitter);
    server_ = (server_ + 1) % address_.servers.size();
}

bool TownClient::Edit(const CellEdit& edit) {
    if (!CheckEdit(edit).ok || (hasTown_ && !mayEdit_) || state_ == TownClientState::Stopped)
        return false;
    Keep(nextId_++, edit);
    if (nextId_ == 0)
        nextId_ = 1; // 0 names no edit
    SendUnsent();
    Reshow();
    return true;
}

void TownClient::Keep(uint32_t id, const CellEdit& edit) {
    Pending pending;
    pending.id = id;
    pending.edit = edit;
    pending_.push_back(pending);
}

std::vector<std::string> TownClient::TakeOutgoing() {
    std::vector<std::string> taken;
    taken.swap(outgoing_);
    return taken;
}

std::vector<TownClient::Refused> TownClient::TakeRefused() {
    std::vector<Refused> taken;
    taken.swap(refused_);
    return taken;
}

std::vector<TownClient::PendingEdit> TownClient::PendingEdits() const {
    std::vector<PendingEdit> edits;
    for (const Pending& pending : pending_)
        if (!pending.ackedAt)
            edits.push_back({pending.id, pending.edit});
    return edits;
}

size_t TownClient::RestorePending(const std::string& clientId, uint32_t nextId,
                                  const std::vector<PendingEdit>& edits) {
    if ((hasTown_ && !mayEdit_) || state_ == TownClientState::Stopped)
        return 0;
    const bool sameClient = !joinSent_ && IsClientId(clientId);
    if (sameClient) {
        // Two pages of one town may each take the same kept id: their new
        // edits start at a random distance past the kept ones, so that
        // neither's edit is ever taken by the server for the other's.
        clientId_ = clientId;
        nextId_ = std::max(nextId_, nextId) + 1 + std::random_device()() % (1u << 30);
    }
    size_t taken = 0;
    for (const PendingEdit& kept : edits) {
        if (!CheckEdit(kept.edit).ok)
            continue;
        // Under another client's id the ids start again; under the same,
        // each keeps its own, and later edits take ids after all of them.
        const uint32_t id = sameClient && kept.id != 0 ? kept.id : nextId_;
        Keep(id, kept.edit);
        nextId_ = std::max(nextId_, id + 1);
        if (nextId_ == 0)
            nextId_ = 1;
        ++taken;
    }
    SendUnsent();
    Reshow();
    return taken;
}

// Edits go out only on a joined connection, each once on it; an edit
// acknowledged already is stored and never sent again.
void TownClient::SendUnsent() {
    if (!open_ || state_ != TownClientState::Joined)
        return;
    for (Pending& pending : pending_) {
        if (pending.sent || pending.ackedAt)
            continue;
        pending.sent = true;
        outgoing_.push_back(EncodeEdit({pending.id, pending.edit}));
    }
}

// An acknowledged edit stays laid over the town until the town has reached
// its sequence, so that the cell never shows its old letter in between.
void TownClient::DropReached() {
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [&](const Pending& pending) {
                                      return pending.ackedAt && pending.ackedAt <= sequence_;
                                  }),
                   pending_.end());
}

void TownClient::Reshow() {
    TownCells shown = serverCells_;
    for (const Pending& pending : pending_)
        ApplyEdit(shown, pending.edit);
    if (!(shown == shown_)) {
        shown_ = shown;
        ++changes_;
    }
}
