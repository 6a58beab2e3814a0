// TownPresence: who is where in a town. A player admitted to a town gets a
// number, a colour and a name no other player of the town has (a second
// "Ann" is shown as "Ann 2"); each pose the player sends goes to the town's
// other players here and, over NATS, to the town's other servers, which
// pass it on to theirs. Nothing of it is stored. Every few seconds each
// server says again where its players stand, and forgets the players of a
// server that has said nothing of them for longer: a server that died takes
// its players with it.
#include "server/PlayerSession.h"
#include "server/ServerState.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <cctype>

namespace asio = boost::asio;

namespace {

// How often a server says again where its players stand, and how long the
// others wait for word of a player before they take it for gone.
constexpr auto kPresenceRepeat = std::chrono::seconds(2);
constexpr auto kPresenceForget = std::chrono::seconds(7);

// A colour each, as far as these go: bright and far apart.
constexpr uint32_t kPlayerColours[] = {
    0xE6194B, 0x3CB44B, 0xFFE119, 0x4363D8, 0xF58231, 0x911EB4,
    0x46F0F0, 0xF032E6, 0xBCF60C, 0xFABEBE, 0x008080, 0xE6BEFF,
};

// A whereabouts message between servers: the sending server's id, eight
// bytes big-endian, then a Player or a Left message.
constexpr size_t kServerIdBytes = 8;

std::string FromServer(uint64_t serverId, const std::string& message) {
    std::string bytes;
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>((serverId >> shift) & 0xff));
    return bytes + message;
}

std::string Lowered(const std::string& name) {
    std::string lowered = name;
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

PlayerMessage Shown(const Presence& presence) {
    return {presence.number, presence.name, presence.colour, presence.pose};
}

} // namespace

// A player is in the town: a name nobody else has (the wanted one, or it
// with a number after it that this town has not given with it yet), and
// for a player here the colour fewest use (one away keeps the colour its
// server gave).
void TownServer::Impl::Enter(Town& town, Presence& presence, const std::string& wanted,
                             bool chooseColour) {
    town.numbers.insert(presence.number);
    std::string name = wanted;
    if (town.names.count(Lowered(name)) != 0) {
        size_t& suffix = town.lastSuffix[Lowered(wanted)];
        for (suffix = std::max<size_t>(suffix, 1);;) {
            const std::string tail = " " + std::to_string(++suffix);
            std::string base = wanted.substr(0, kMaxNameBytes - tail.size());
            while (!base.empty() && base.back() == ' ')
                base.pop_back();
            name = base + tail;
            if (town.names.count(Lowered(name)) == 0)
                break;
        }
    }
    presence.name = name;
    town.names.insert(Lowered(name));
    if (chooseColour) {
        presence.colour = kPlayerColours[0];
        int fewest = town.colours[presence.colour];
        for (uint32_t colour : kPlayerColours)
            if (town.colours[colour] < fewest) {
                presence.colour = colour;
                fewest = town.colours[colour];
            }
    }
    ++town.colours[presence.colour];
}

void TownServer::Impl::Exit(Town& town, const Presence& presence) {
    town.numbers.erase(presence.number);
    town.names.erase(Lowered(presence.name));
    if (--town.colours[presence.colour] <= 0)
        town.colours.erase(presence.colour);
}

void TownServer::Impl::Present(const std::shared_ptr<Town>& town, PlayerSession& session) {
    Presence& presence = session.presence;
    do
        presence.number = static_cast<uint32_t>(random());
    while (presence.number == 0 || town->numbers.count(presence.number) != 0);
    Enter(*town, presence, presence.name, true);
    for (const auto& player : town->players)
        if (player->presence.posed && player.get() != &session)
            session.Send(Shared(EncodePlayer(Shown(player->presence))));
    for (const auto& [number, other] : town->away)
        if (other.posed)
            session.Send(Shared(EncodePlayer(Shown(other))));
}

void TownServer::Impl::Moved(PlayerSession& session, const PlayerPose& pose) {
    const auto found = towns.find(session.town());
    Presence& presence = session.presence;
    if (found == towns.end() || presence.number == 0 || (presence.posed && presence.pose == pose))
        return;
    presence.pose = pose;
    presence.posed = true;
    const std::string message = EncodePlayer(Shown(presence));
    const Bytes bytes = Shared(message);
    const auto players = found->second->players; // Send may cut a player off
    for (const auto& player : players)
        if (player.get() != &session)
            player->Send(bytes);
    Relay(found->first, message);
}

void TownServer::Impl::Gone(const std::shared_ptr<Town>& town, const Presence& presence) {
    if (presence.number == 0)
        return;
    Exit(*town, presence);
    if (!presence.posed)
        return;
    const std::string message = EncodeLeft({presence.number});
    const Bytes bytes = Shared(message);
    const auto players = town->players;
    for (const auto& player : players)
        player->Send(bytes);
    Relay(town->id, message);
}

void TownServer::Impl::Relay(const std::string& town, const std::string& message) {
    asio::post(relayThread, [self = shared_from_this(), town,
                             bytes = FromServer(serverId, message)] {
        if (!self->store.PublishPresence(town, bytes))
            asio::post(self->io, [self] {
                self->counters.Count("whereabouts NATS would not take");
            });
    });
}

void TownServer::Impl::OnPresence(const std::shared_ptr<Town>& town, const std::string& bytes) {
    uint64_t from = 0;
    Message message;
    if (bytes.size() <= kServerIdBytes ||
        ParseMessage(reinterpret_cast<const uint8_t*>(bytes.data()) + kServerIdBytes,
                     bytes.size() - kServerIdBytes, message) != ProtocolError::None ||
        (message.kind != MessageKind::Player && message.kind != MessageKind::Left)) {
        counters.Count("whereabouts from a server that are none");
        return;
    }
    for (size_t at = 0; at < kServerIdBytes; ++at)
        from = (from << 8) | static_cast<uint8_t>(bytes[at]);
    if (from == serverId)
        return; // this server's own, back from NATS
    const auto players = town->players;
    if (message.kind == MessageKind::Left) {
        const auto gone = town->away.find(message.left.number);
        if (gone == town->away.end())
            return;
        Exit(*town, gone->second);
        town->away.erase(gone);
        const Bytes left = Shared(EncodeLeft(message.left));
        for (const auto& player : players)
            player->Send(left);
        return;
    }
    const PlayerMessage& player = message.player;
    auto entry = town->away.find(player.number);
    if (entry == town->away.end()) {
        if (town->numbers.count(player.number) != 0)
            return; // two servers drew one number: the one here keeps it
        entry = town->away.emplace(player.number, Presence{}).first;
        entry->second.number = player.number;
        entry->second.colour = player.colour;
        Enter(*town, entry->second, player.name, false);
    }
    Presence& presence = entry->second;
    presence.heard = std::chrono::steady_clock::now();
    if (presence.posed && presence.pose == player.pose)
        return; // said again: nobody here needs to hear it
    presence.pose = player.pose;
    presence.posed = true;
    const Bytes shown = Shared(EncodePlayer(Shown(presence)));
    for (const auto& here : players)
        here->Send(shown);
}

void TownServer::Impl::KeepPresence() {
    presenceTimer.expires_after(kPresenceRepeat);
    presenceTimer.async_wait([self = shared_from_this()](boost::system::error_code error) {
        if (error || self->stopped)
            return;
        const auto forgetBefore = std::chrono::steady_clock::now() - kPresenceForget;
        for (const auto& [id, town] : self->towns) {
            for (const auto& player : town->players)
                if (player->presence.posed)
                    self->Relay(id, EncodePlayer(Shown(player->presence)));
            for (auto at = town->away.begin(); at != town->away.end();) {
                if (at->second.heard >= forgetBefore) {
                    ++at;
                    continue;
                }
                const Bytes left = Shared(EncodeLeft({at->first}));
                self->Exit(*town, at->second);
                at = town->away.erase(at);
                const auto players = town->players;
                for (const auto& player : players)
                    player->Send(left);
            }
        }
        self->KeepPresence();
    });
}
