// libFuzzer target: any bytes as a message from a player or a server.
//
// Beyond "no crash, no sanitizer report", whatever parses must be a message
// that keeps the protocol's bounds, and must come out as the same bytes when
// written again (so no two inputs mean the same message to a peer).
#include "net/Protocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>

// Aborts instead of returning a failure, because libFuzzer takes the abort as a crash and keeps
// the input that led to it. Unlike assert, it still checks in a build with NDEBUG.
static void Require(bool holds, const char* what) {
    if (holds)
        return;
    std::fprintf(stderr, "protocol fuzz: %s\n", what);
    std::abort();
}

// Picks the encoder by kind and reads only the member that goes with that kind. A kind added to
// the protocol needs a case here, or its messages cannot pass the round trip.
static std::string Encoded(const Message& message) {
    switch (message.kind) {
    case MessageKind::Join: return EncodeJoin(message.join);
    case MessageKind::Town: return EncodeTown(message.town);
    case MessageKind::Edit: return EncodeEdit(message.edit);
    case MessageKind::Ack: return EncodeAck(message.ack);
    case MessageKind::Edited: return EncodeEdited(message.edited);
    case MessageKind::Refusal: return EncodeRefusal(message.refusal);
    case MessageKind::CreateTown: return EncodeCreateTown(message.create);
    case MessageKind::TownCreated: return EncodeTownCreated(message.created);
    case MessageKind::Position: return EncodePosition(message.position);
    case MessageKind::Player: return EncodePlayer(message.player);
    case MessageKind::Left: return EncodeLeft(message.left);
    }
    // A kind outside the cases gives an empty string, which fails the size comparison in the
    // caller for any input of at least one byte.
    return {};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Message message;
    // A refused input is an ordinary outcome, and message is not looked at after it.
    if (ParseMessage(data, size, message) != ProtocolError::None)
        return 0;
    Require(size <= kMaxMessageBytes, "a message over the bound parsed");
    if (message.kind == MessageKind::Join)
        Require(!message.join.town.empty() && message.join.town.size() <= kMaxTownIdBytes &&
                    !message.join.key.empty() && message.join.key.size() <= kMaxKeyBytes &&
                    !message.join.name.empty() && message.join.name.size() <= kMaxNameBytes,
                "a join's strings outside their bounds");
    if (message.kind == MessageKind::TownCreated)
        Require(!message.created.town.empty() && message.created.town.size() <= kMaxTownIdBytes &&
                    !message.created.buildKey.empty() &&
                    message.created.buildKey.size() <= kMaxKeyBytes &&
                    !message.created.watchKey.empty() &&
                    message.created.watchKey.size() <= kMaxKeyBytes,
                "a new town's strings outside their bounds");
    if (message.kind == MessageKind::Player)
        Require(IsShowableName(message.player.name) && message.player.number != 0,
                "a player's name that may not be shown, or player 0");
    if (message.kind == MessageKind::Edited)
        Require(CheckEdit(message.edited.edit).ok, "others' edit against the rules");
    const std::string again = Encoded(message);
    // The sizes are compared first because std::equal takes its length from again alone: 14 bytes
    // written for a 12-byte input would make it read two past the end of data. The cast compares
    // char with char; where char is signed, byte 0xFF would otherwise be -1 against 255 and
    // differ.
    Require(again.size() == size &&
                std::equal(again.begin(), again.end(), reinterpret_cast<const char*>(data)),
            "a message written again is other bytes");
    return 0;
}
