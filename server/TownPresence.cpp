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

// A colour each, as far as these go: bright, far apart, and none of them
// the ground's, the walls' or the sky's.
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

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

PlayerMessage Shown(const Presence& presence) {
    return {presence.number, presence.name, presence.colour, presence.pose};
}

template <typename Each> void ForEachPresence(const Town& town, Each each) {
    for (const auto& player : town.players)
        if (player->presence.number != 0)
            each(player->presence);
    for (const auto& [number, presence] : town.away)
        each(presence);
}

} // namespace

std::string TownServer::Impl::UniqueName(const Town& town, const std::string& wanted,
                                         uint32_t number) const {
    const auto taken = [&](const std::string& name) {
        bool found = false;
        ForEachPresence(town, [&](const Presence& other) {
            found = found || (other.number != number && SameName(other.name, name));
        });
        return found;
    };
    if (!taken(wanted))
        return wanted;
    for (size_t count = 2;; ++count) {
        const std::string suffix = " " + std::to_string(count);
        std::string base = wanted.substr(0, kMaxNameBytes - suffix.size());
        while (!base.empty() && base.back() == ' ')
            base.pop_back();
        if (!taken(base + suffix))
            return base + suffix;
    }
}

void TownServer::Impl::Present(const std::shared_ptr<Town>& town, PlayerSession& session) {
    std::vector<uint32_t> colours;
    std::vector<uint32_t> numbers;
    ForEachPresence(*town, [&](const Presence& other) {
        colours.push_back(other.colour);
        numbers.push_back(other.number);
    });
    Presence& presence = session.presence;
    do
        presence.number = static_cast<uint32_t>(random());
    while (presence.number == 0 ||
           std::find(numbers.begin(), numbers.end(), presence.number) != numbers.end());
    presence.colour = kPlayerColours[numbers.size() % std::size(kPlayerColours)];
    for (uint32_t colour : kPlayerColours)
        if (std::find(colours.begin(), colours.end(), colour) == colours.end()) {
            presence.colour = colour;
            break;
        }
    presence.name = UniqueName(*town, presence.name, presence.number);
    ForEachPresence(*town, [&](const Presence& other) {
        if (other.posed && other.number != presence.number)
            session.Send(Shared(EncodePlayer(Shown(other))));
    });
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
    if (presence.number == 0 || !presence.posed)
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
        if (town->away.erase(message.left.number) != 0)
            for (const auto& player : players)
                player->Send(Shared(EncodeLeft(message.left)));
        return;
    }
    const PlayerMessage& player = message.player;
    for (const auto& here : players)
        if (here->presence.number == player.number)
            return; // two servers drew one number: the one here keeps it
    auto [entry, isNew] = town->away.try_emplace(player.number);
    Presence& presence = entry->second;
    if (isNew) {
        presence.number = player.number;
        presence.colour = player.colour;
        presence.name = UniqueName(*town, player.name, player.number);
    }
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
                at = town->away.erase(at);
                const auto players = town->players;
                for (const auto& player : players)
                    player->Send(left);
            }
        }
        self->KeepPresence();
    });
}
