// TownPlayers: the towns this server holds and their players: a join waits
// for its town to be loaded from the store (its last snapshot, then its edits
// up to the last one), is admitted with a key of the town and while the town
// has room, and sees every edit stored from then on, in the stream's order.
// A snapshot is stored every so many edits; a town nobody is in any more is
// let go of.
#include "server/PlayerSession.h"
#include "server/ServerState.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <utility>

namespace asio = boost::asio;

void TownServer::Impl::Join(const std::shared_ptr<PlayerSession>& session, const JoinMessage& join) {
    auto found = towns.find(join.town);
    if (found != towns.end() && found->second->ready) {
        Admit(found->second, session, join);
        return;
    }
    if (found != towns.end()) {
        found->second->waiting.emplace_back(session, join);
        return;
    }
    auto town = std::make_shared<Town>();
    town->id = join.town;
    town->waiting.emplace_back(session, join);
    towns[join.town] = town;
    LoadTown(town);
}

namespace {

// A handler for a subscription, which NATS calls on its own thread: it hands
// what it is given to the network thread and acts there, while the server
// and the town are still about. The handler lives on NATS's thread until
// its last message is out, which may be after the server has gone: it holds
// both weakly, so neither is ever let go there (the server after the
// io_context it uses). The town stops its subscriptions before the server,
// and with it the io_context, is gone.
template <typename Act>
auto OnNetworkThread(const std::shared_ptr<TownServer::Impl>& self,
                     const std::shared_ptr<Town>& town, Act act) {
    std::weak_ptr<TownServer::Impl> server = self;
    std::weak_ptr<Town> weak = town;
    asio::io_context& io = self->io;
    return [server, weak, &io, act](auto... given) {
        asio::post(io, [server, weak, act, given...] {
            auto self = server.lock();
            auto town = weak.lock();
            if (self && town)
                act(*self, town, given...);
        });
    };
}

} // namespace

// The snapshot and the last edit's sequence, then the edits from the
// snapshot on; the town is ready once they reach that sequence.
void TownServer::Impl::LoadTown(const std::shared_ptr<Town>& town) {
    asio::post(storeThreads, [self = shared_from_this(), town]() mutable {
        TownSnapshot snapshot;
        uint64_t last = 0;
        StoreAnswer answer = self->store.LoadSnapshot(town->id, snapshot);
        if (answer == StoreAnswer::Found)
            answer = self->store.LastEditSequence(town->id, last);
        std::shared_ptr<EditSubscription> subscription;
        std::shared_ptr<PresenceSubscription> presence;
        if (answer == StoreAnswer::Found) {
            subscription = self->store.SubscribeEdits(
                town->id, snapshot.covers + 1,
                OnNetworkThread(self, town, [](Impl& server, const std::shared_ptr<Town>& town,
                                               uint64_t sequence, std::optional<CellEdit> edit) {
                    server.OnStoredEdit(town, sequence, edit);
                }));
            presence = self->store.SubscribePresence(
                town->id, OnNetworkThread(self, town, [](Impl& server,
                                                         const std::shared_ptr<Town>& town,
                                                         std::string bytes) {
                    server.OnPresence(town, bytes);
                }));
            if (!subscription || !presence)
                answer = StoreAnswer::Failed;
        }
        // The town and the server go back whole to the network thread, so
        // that neither is let go of on a store thread.
        asio::io_context& network = self->io;
        asio::post(network, [self = std::move(self), town = std::move(town), answer, snapshot,
                             last, subscription, presence] {
            town->state = snapshot;
            town->applied = snapshot.covers;
            town->readyAt = last;
            town->subscription = subscription;
            town->presence = presence;
            town->loaded = true;
            if (answer == StoreAnswer::Found)
                for (const auto& [sequence, edit] : std::exchange(town->early, {}))
                    self->OnStoredEdit(town, sequence, edit);
            if (!town->ready)
                self->TownLoaded(town, answer);
        });
    });
}

void TownServer::Impl::TownLoaded(const std::shared_ptr<Town>& town, StoreAnswer answer) {
    if (answer != StoreAnswer::Found || stopped) {
        // Unknown and unreachable towns look alike to a player: nobody
        // without a key learns whether a town exists.
        if (answer == StoreAnswer::Failed)
            Log("town " + TownLogName(town->id) + "...: the store did not answer");
        auto waiting = std::move(town->waiting);
        DropTown(town);
        for (auto& [session, join] : waiting)
            session->Refuse(answer == StoreAnswer::Failed ? RefusalReason::StoreFailed
                                                          : RefusalReason::NoSuchTown,
                            0, true);
        return;
    }
    if (town->applied >= town->readyAt) {
        town->ready = true;
        auto waiting = std::move(town->waiting);
        for (auto& [session, join] : waiting)
            Admit(town, session, join);
    }
}

void TownServer::Impl::OnStoredEdit(const std::shared_ptr<Town>& town, uint64_t sequence,
                                    const std::optional<CellEdit>& edit) {
    if (!town->loaded) {
        town->early.emplace_back(sequence, edit);
        return;
    }
    if (sequence <= town->applied)
        return; // delivered again after the consumer was made anew
    town->applied = sequence;
    if (edit) {
        ApplyEdit(town->state.cells, *edit);
        if (town->ready) {
            const Bytes bytes = Shared(EncodeEdited({sequence, *edit}));
            const auto players = town->players; // Send may cut a player off
            for (const auto& player : players)
                player->Send(bytes);
        }
    } else {
        counters.Count("records in the stream that are no edit");
    }
    if (!town->ready && town->applied >= town->readyAt)
        TownLoaded(town, StoreAnswer::Found);
    if (++town->sinceSnapshot >= options.snapshotEvery) {
        town->sinceSnapshot = 0;
        TownSnapshot snapshot = town->state;
        snapshot.covers = town->applied;
        asio::post(storeThreads, [self = shared_from_this(), id = town->id, snapshot] {
            if (!self->store.PublishSnapshot(id, snapshot))
                Log("town " + TownLogName(id) + "...: a snapshot was not stored");
        });
    }
}

void TownServer::Impl::Admit(const std::shared_ptr<Town>& town,
                             const std::shared_ptr<PlayerSession>& session, const JoinMessage& join) {
    if (session->closed())
        return;
    const KeyHash key = HashKey(join.key);
    const bool builds = SameHash(key, town->state.buildKey);
    if (!builds && !SameHash(key, town->state.watchKey)) {
        session->Refuse(RefusalReason::NoSuchTown, 0, true);
        if (town->players.empty() && town->waiting.empty())
            DropTown(town);
        return;
    }
    if (town->players.size() >= static_cast<size_t>(options.playersPerTown)) {
        session->Refuse(RefusalReason::TownFull, 0, true);
        return;
    }
    town->players.push_back(session);
    session->Joined(town->id, builds,
                    Shared(EncodeTown({kProtocolVersion, builds, town->applied, town->state.cells})));
    session->presence.name = join.name;
    Present(town, *session);
}

void TownServer::Impl::Leave(PlayerSession* session, const std::string& townId) {
    const auto found = towns.find(townId);
    if (found == towns.end())
        return;
    const std::shared_ptr<Town> town = found->second;
    auto& players = town->players;
    players.erase(std::remove_if(players.begin(), players.end(),
                                 [session](const std::shared_ptr<PlayerSession>& p) {
                                     return p.get() == session;
                                 }),
                  players.end());
    Gone(town, session->presence);
    if (players.empty() && town->waiting.empty() && town->ready)
        DropTown(town);
}

void TownServer::Impl::DropTown(const std::shared_ptr<Town>& town) {
    const auto found = towns.find(town->id);
    if (found != towns.end() && found->second == town)
        towns.erase(found);
    // Ending a JetStream consumer asks the server: off the network thread.
    if (auto subscription = std::move(town->subscription))
        asio::post(storeThreads, [subscription] { subscription->Stop(); });
    if (auto presence = std::move(town->presence))
        asio::post(storeThreads, [presence] { presence->Stop(); });
}
