// Protocol: the messages a town server and its players exchange, and their
// bytes on the wire. Shared by the server, the desktop and the page, so it
// stands on plain C++17 and the world's rules alone.
//
// Every message is one WebSocket binary message: a kind byte, then fixed
// fields, big-endian; a string is a length byte and that many bytes, each
// kind of string with its own bound and alphabet. Every kind but a join and
// a new town's keys has one exact length. ParseMessage never throws and
// never reads past the bytes it is given: anything else is a ProtocolError. An edit is checked against
// the level files' rules (the cell in the grid, a letter the file allows)
// by CheckEdit, which the server applies to every edit and a client may
// apply before sending.
#pragma once

#include "world/LevelText.h"
#include "world/OtherPlayers.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The version a join names; a server refuses any other. Version 2 added the
// client's id to the join.
constexpr uint16_t kProtocolVersion = 2;

// No message is longer than this: the largest, a town, is about 3.2 KiB.
constexpr size_t kMaxMessageBytes = 4096;

// Bounds of a join's strings. Town ids and keys are lower-case letters and
// digits; names printable ASCII without markup characters, as long as the
// table of the others shows them.
constexpr size_t kMaxTownIdBytes = 64;
constexpr size_t kMaxKeyBytes = 64;
constexpr size_t kMaxNameBytes = kMostOtherNameBytes;
// A client's id is of the same alphabet as town ids.
constexpr size_t kMaxClientIdBytes = 32;

// What a cell holds in a town's levels when it holds no piece.
constexpr char kOpenCell = kEmptyCell;

enum class MessageKind : uint8_t {
    Join = 1,    // player -> server: town, key, name, version, client id
    Town = 2,    // server -> player: the town's levels and sequence
    Edit = 3,    // player -> server: one cell changed
    Ack = 4,     // server -> player: that edit is stored, at this sequence
    Edited = 5,  // server -> players: an edit stored, anyone's, in the town's order
    Refusal = 6, // server -> player: a message not acted on, and why
    CreateTown = 7,  // player -> server: a new town of these levels, before any join
    TownCreated = 8, // server -> player: the new town's id and its two keys
    Position = 9, // player -> server: where the player stands and faces (never stored)
    Player = 10,  // server -> players: another player, where they stand, their name and colour
    Left = 11,    // server -> players: that player has left the town
};

// Why a server refused a message. The numbers are on the wire.
enum class RefusalReason : uint8_t {
    BadMessage = 1,    // bytes that are no message of this protocol
    WrongVersion = 2,  // a join of another protocol version
    NoSuchTown = 3,    // no town with that id and key (either may be wrong)
    WatchOnly = 4,     // a watcher's edit
    OffGrid = 5,       // a cell outside the 40 x 40 grid
    WrongLetter = 6,   // a letter that level file does not allow
    TooFast = 7,       // over the edits a second a player may make
    TownFull = 8,      // the town has as many players as it may
    NotJoined = 9,     // an edit before a join
    AlreadyJoined = 10, // a second join
    StoreFailed = 11,  // the town's store did not take the edit: send it again
    TooLarge = 12,     // a message over kMaxMessageBytes
    CreatingOff = 13,  // a new town asked of a server that makes none
    TooManyTowns = 14, // over the new towns a connection or the server may make
};

// Which of the two level files an edit is in, as on the wire.
enum class LevelFileId : uint8_t { One = 1, Two = 2 };

// The client names itself with an id it made at random for its time in the
// town (kept with its unsent edits, so the same after a page's reload): the
// server knows an edit sent again after a lost connection by this id and the
// edit's id, and stores it once, however often it comes.
struct JoinMessage {
    uint16_t version = kProtocolVersion;
    std::string town;
    std::string key;
    std::string name;
    std::string client;
};

// Both level files' cells: each cell kOpenCell or a letter its file allows.
struct TownCells {
    LevelCells one;
    LevelCells two;
    bool operator==(const TownCells& other) const {
        return one == other.one && two == other.two;
    }
};

struct TownMessage {
    uint16_t version = kProtocolVersion;
    bool mayEdit = false;  // a build key's join; false for a watch key
    uint64_t sequence = 0; // the town's last stored edit these levels include
    TownCells cells;
};

struct CellEdit {
    LevelFileId file = LevelFileId::One;
    uint8_t column = 0; // from 1
    uint8_t row = 0;    // from 1
    char letter = kOpenCell;
};

struct EditMessage {
    uint32_t editId = 0; // the client's own number for the edit, echoed in its ack
    CellEdit edit;
};

struct AckMessage {
    uint32_t editId = 0;
    uint64_t sequence = 0; // the town's sequence with this edit in it
};

struct EditedMessage {
    uint64_t sequence = 0;
    CellEdit edit;
};

// Where a player stands and faces, as the wire holds it: the eye's world X
// and Z in hundredths of a unit, within kMostPoseUnits of the origin (the
// grid lies well inside), and the heading (the view's Yaw) in hundredths of
// a degree, 0..35999.
struct PlayerPose {
    int32_t x = 0;
    int32_t z = 0;
    uint16_t heading = 0;
    bool operator==(const PlayerPose& other) const {
        return x == other.x && z == other.z && heading == other.heading;
    }
    bool operator!=(const PlayerPose& other) const { return !(*this == other); }
};
constexpr int32_t kMostPoseUnits = 1000;

// A player sends its pose at most this often; a server drops what comes
// faster.
constexpr double kMostPositionsPerSecond = 10;

// The pose of an eye at world (x, z) facing heading degrees (any angle:
// wrapped into 0..360); a position past the bounds is held at them.
PlayerPose PoseOf(float x, float z, float headingDegrees);
float PoseX(const PlayerPose& pose);
float PoseZ(const PlayerPose& pose);
float PoseHeading(const PlayerPose& pose);

struct PositionMessage {
    PlayerPose pose;
};

// Another player of the town: the server's number for them (never 0, the
// same on every server of the town while they stay), their name as the
// town shows it, their colour (0xRRGGBB) and their pose.
struct PlayerMessage {
    uint32_t number = 1;
    std::string name;
    uint32_t colour = 0;
    PlayerPose pose;
};

struct LeftMessage {
    uint32_t number = 1;
};

struct RefusalMessage {
    RefusalReason reason = RefusalReason::BadMessage;
    uint32_t editId = 0; // the refused edit's id; 0 for any other message
};

// A new town asked for: both level files' cells, each cell kOpenCell or a
// letter its file allows.
struct CreateTownMessage {
    uint16_t version = kProtocolVersion;
    TownCells cells;
};

// The new town: its id, the key that builds and the key that only watches.
struct TownCreatedMessage {
    std::string town;
    std::string buildKey;
    std::string watchKey;
};

// One message of any kind; only the member of its kind is filled.
struct Message {
    MessageKind kind = MessageKind::Refusal;
    JoinMessage join;
    TownMessage town;
    EditMessage edit;
    AckMessage ack;
    EditedMessage edited;
    RefusalMessage refusal;
    CreateTownMessage create;
    TownCreatedMessage created;
    PositionMessage position;
    PlayerMessage player;
    LeftMessage left;
};

enum class ProtocolError {
    None,
    Empty,        // no bytes at all
    TooLarge,     // over kMaxMessageBytes
    UnknownKind,  // a kind byte of no message
    WrongLength,  // bytes missing or left over for that kind
    BadString,    // a string empty, too long or of characters it may not hold
    BadField,     // a field out of its range (a flag not 0 or 1, a file not 1 or 2,
                  // a cell letter its file does not allow)
};

// The message in size bytes at data, or why they are none. Never throws.
ProtocolError ParseMessage(const uint8_t* data, size_t size, Message& message);

// A short English name of an error or a refusal, for logs and screens.
const char* ProtocolErrorName(ProtocolError error);
const char* RefusalReasonName(RefusalReason reason);

// The bytes of each message.
std::string EncodeJoin(const JoinMessage& join);
std::string EncodeTown(const TownMessage& town);
std::string EncodeEdit(const EditMessage& edit);
std::string EncodeAck(const AckMessage& ack);
std::string EncodeEdited(const EditedMessage& edited);
std::string EncodeRefusal(const RefusalMessage& refusal);
std::string EncodeCreateTown(const CreateTownMessage& create);
std::string EncodeTownCreated(const TownCreatedMessage& created);
std::string EncodePosition(const PositionMessage& position);
std::string EncodePlayer(const PlayerMessage& player);
std::string EncodeLeft(const LeftMessage& left);

// Whether a name may be shown to others: 1 to kMaxNameBytes printable ASCII
// characters without markup characters, neither starting nor ending with a
// space. A join's and a player's name must be one.
bool IsShowableName(const std::string& name);

// Whether id may name a client in a join: 1 to kMaxClientIdBytes lower-case
// letters and digits.
bool IsClientId(const std::string& id);
// A new client id: kMaxClientIdBytes lower-case hex digits from the
// system's random source.
std::string NewClientId();

// Whether an edit keeps to the level files' rules: its cell in the grid and
// its letter kOpenCell or a piece of its file. OffGrid or WrongLetter when
// not, with ok false.
struct EditCheck {
    bool ok = true;
    RefusalReason reason = RefusalReason::BadMessage;
};
EditCheck CheckEdit(const CellEdit& edit);

// The town's cells with an edit made; the edit must have passed CheckEdit.
void ApplyEdit(TownCells& cells, const CellEdit& edit);

// Level cells as a town holds them: every cell that holds no piece of its
// file (empty, past a line's end, an unknown or the other file's letter)
// becomes kOpenCell, as the game reads it.
LevelCells TownLevelCells(const LevelCells& cells, LevelFileKind kind);

// A town's level file: 40 lines of 40 cells, each line ending in LF.
std::string TownLevelText(const LevelCells& cells);
