// Protocol: the messages' bytes, written and read back with every bound
// checked before a byte is read.
#include "net/Protocol.h"

#include <cmath>
#include <cstring>
#include <random>

namespace {

// Turns message structs into wire bytes and back. Encode functions push fields through a Writer
// and take its buffer. ParseMessage checks the size and the kind byte, clears the message, then
// sends kinds that hold strings to their own parsers and the rest, once their exact length
// matches, to ParseFixed. All of them share one Reader, whose failure flag sticks, so a parser can
// read several fields and test once. Nothing on the wire names a field, so an encoder and its
// parser must keep the same order and widths.
constexpr size_t kCellsPerFile = static_cast<size_t>(kLevelRows) * kLevelColumns;

// Exact lengths of the fixed kinds, the kind byte included.
constexpr size_t kTownBytes = 1 + 2 + 1 + 8 + 2 * kCellsPerFile;
// Kind, edit id, then file, column, row and letter: 9 bytes. A length here must change together
// with its encoder and its case in ParseFixed, or messages of that kind are refused as
// WrongLength.
constexpr size_t kEditBytes = 1 + 4 + 4;
constexpr size_t kAckBytes = 1 + 4 + 8;
constexpr size_t kEditedBytes = 1 + 8 + 4;
constexpr size_t kRefusalBytes = 1 + 1 + 4;
constexpr size_t kCreateTownBytes = 1 + 2 + 2 * kCellsPerFile;
// Counts no kind byte, since a pose is only part of a message; kPositionBytes adds it, giving 11.
constexpr size_t kPoseBytes = 4 + 4 + 2;
constexpr size_t kPositionBytes = 1 + kPoseBytes;
constexpr size_t kLeftBytes = 1 + 4;
constexpr uint16_t kHeadingSteps = 36000; // hundredths of a degree in a turn

// Builds one message: the constructor puts the kind byte first, and each call appends a field
// after it.
class Writer {
public:
    explicit Writer(MessageKind kind) { bytes_.push_back(static_cast<char>(kind)); }
    void U8(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
    void U16(uint16_t value) { Big(value, 2); }
    void U32(uint32_t value) { Big(value, 4); }
    void U64(uint64_t value) { Big(value, 8); }
    // Strings longer than a length byte holds are cut; the reader refuses
    // any longer than its bound anyway.
    void String(const std::string& text) {
        // The clamp keeps the length byte and the bytes after it in step. Without it a 300-byte
        // string would be announced as 44 (300 - 256) and the rest read as later fields.
        const size_t size = text.size() < 255 ? text.size() : 255;
        U8(static_cast<uint8_t>(size));
        bytes_.append(text, 0, size);
    }
    void FileCells(const LevelCells& cells) {
        // Copies the grid as one block, row after row, so it relies on the rows lying next to each
        // other in kCellsPerFile chars.
        bytes_.append(&cells.cell[0][0], kCellsPerFile);
    }
    // Moves the buffer out, so this must be the last call on a Writer.
    std::string Take() { return std::move(bytes_); }

private:
    // Highest byte first: 0x1234 with count 2 gives 0x12 at shift 8, then 0x34 at shift 0.
    void Big(uint64_t value, int count) {
        for (int shift = 8 * (count - 1); shift >= 0; shift -= 8)
            bytes_.push_back(static_cast<char>((value >> shift) & 0xff));
    }
    std::string bytes_;
};

// Reads fields from a message whose length the caller has checked; every read
// is still bounded, and a failed read leaves ok() false.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    bool AtEnd() const { return at_ == size_; }
    // Reads big-endian: 0x8C 0x9F gives 140 * 256 + 159 = 35999. When too few bytes remain it
    // returns 0 without moving on, so a zero means something only while ok() holds. The value has
    // room for a count of 8 at most.
    uint64_t Big(int count) {
        if (!Has(static_cast<size_t>(count)))
            return 0;
        uint64_t value = 0;
        for (int n = 0; n < count; ++n)
            value = (value << 8) | data_[at_++];
        return value;
    }
    uint8_t U8() { return static_cast<uint8_t>(Big(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Big(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Big(4)); }
    uint64_t U64() { return Big(8); }
    std::string String(size_t bound) {
        const size_t size = U8();
        // An empty string fails just like one that is too long or cut short, so a string field
        // that is read must hold at least one byte.
        if (!ok_ || size == 0 || size > bound || !Has(size)) {
            ok_ = false;
            return {};
        }
        std::string text(reinterpret_cast<const char*>(data_ + at_), size);
        at_ += size;
        return text;
    }
    void FileCells(LevelCells& cells) {
        if (!Has(kCellsPerFile))
            return;
        std::memcpy(&cells.cell[0][0], data_ + at_, kCellsPerFile);
        at_ += kCellsPerFile;
    }

private:
    bool Has(size_t count) {
        // Once a read has failed, every later one fails too. Subtracting, rather than adding count
        // to at_, cannot overflow, but it needs at_ <= size_: at_ starts at 1, ParseMessage turns
        // away empty messages, and at_ moves only after this test passes.
        if (ok_ && size_ - at_ >= count)
            return true;
        ok_ = false;
        return false;
    }
    // Borrowed, not copied: the bytes must outlive the Reader.
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 1; // past the kind byte
    bool ok_ = true;
};

bool IsIdCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsNameCharacter(char c) {
    // Bytes of 0x80 and up fail the range test whether char is signed (negative) or unsigned (over
    // 0x7e). A space passes here; IsShowableName refuses it at either end.
    return c >= 0x20 && c <= 0x7e && !std::strchr("<>&\"'`\\", c);
}

// True for an empty string. That lets the absent client id of a version 1 join through, and means
// a caller that needs some text must test for it separately.
template <typename Allowed> bool AllOf(const std::string& text, Allowed allowed) {
    for (char c : text)
        if (!allowed(c))
            return false;
    return true;
}

// A new kind must be listed here as well as in the enum, or ParseMessage answers UnknownKind for
// it.
bool IsKnownKind(uint8_t kind) {
    switch (static_cast<MessageKind>(kind)) {
    case MessageKind::Join:
    case MessageKind::Town:
    case MessageKind::Edit:
    case MessageKind::Ack:
    case MessageKind::Edited:
    case MessageKind::Refusal:
    case MessageKind::CreateTown:
    case MessageKind::TownCreated:
    case MessageKind::Position:
    case MessageKind::Player:
    case MessageKind::Left: return true;
    }
    return false;
}

// Any value but One counts as Two, so a file that may be out of range has to be checked before
// this is called.
LevelFileKind KindOf(LevelFileId file) {
    return file == LevelFileId::One ? LevelFileKind::One : LevelFileKind::Two;
}

bool AllowedLetter(LevelFileKind kind, char letter) {
    return letter == kOpenCell || PieceOf(kind, letter) != nullptr;
}

// Rows and columns count from 1 here, as in CellEdit, while TownLevelText indexes the array from
// 0.
bool CellsKeepTheRules(const LevelCells& cells, LevelFileKind kind) {
    for (int row = 1; row <= kLevelRows; ++row)
        for (int column = 1; column <= kLevelColumns; ++column)
            if (!AllowedLetter(kind, cells.At(column, row)))
                return false;
    return true;
}

// A cell edit's four bytes; the file byte must be 1 or 2, the rest is
// CheckEdit's to judge.
bool ReadCellEdit(Reader& in, CellEdit& edit) {
    const uint8_t file = in.U8();
    edit.column = in.U8();
    edit.row = in.U8();
    edit.letter = static_cast<char>(in.U8());
    // The raw byte is tested before the cast, so edit.file never takes an unnamed value. On
    // refusal the column, row and letter have already been overwritten.
    if (file != 1 && file != 2)
        return false;
    edit.file = static_cast<LevelFileId>(file);
    return true;
}

// A pose's ten bytes; false when a coordinate or the heading is out of range.
bool ReadPose(Reader& in, PlayerPose& pose) {
    // Signed values travel as their two's complement bits: -150, which is -1.5 units, arrives as
    // 0xFFFFFF6A.
    pose.x = static_cast<int32_t>(in.U32());
    pose.z = static_cast<int32_t>(in.U32());
    pose.heading = in.U16();
    // In hundredths, so 1000 units become 100000; both ends of the range are allowed.
    constexpr int32_t most = kMostPoseUnits * 100;
    return pose.x >= -most && pose.x <= most && pose.z >= -most && pose.z <= most &&
           pose.heading < kHeadingSteps;
}

// Checks nothing: a pose outside ReadPose's ranges is written as it stands and refused by the
// reader. Poses made by PoseOf are within them.
void WritePose(Writer& out, const PlayerPose& pose) {
    out.U32(static_cast<uint32_t>(pose.x));
    out.U32(static_cast<uint32_t>(pose.z));
    out.U16(pose.heading);
}

void WriteCellEdit(Writer& out, const CellEdit& edit) {
    out.U8(static_cast<uint8_t>(edit.file));
    out.U8(edit.column);
    out.U8(edit.row);
    out.U8(static_cast<uint8_t>(edit.letter));
}

// Does not judge the version, only the shape, so the caller must compare it with kProtocolVersion.
ProtocolError ParseJoin(Reader& in, JoinMessage& join) {
    join.version = in.U16();
    join.town = in.String(kMaxTownIdBytes);
    join.key = in.String(kMaxKeyBytes);
    join.name = in.String(kMaxNameBytes);
    // A join of version 1 ends at the name: read whole, so that the server
    // can say the version is wrong rather than that the bytes are.
    const bool older = join.version == 1 && in.ok() && in.AtEnd();
    if (!older)
        join.client = in.String(kMaxClientIdBytes);
    // One test covers all the strings because a failure sticks. A join cut off inside a string is
    // therefore BadString; WrongLength below means bytes left over.
    if (!in.ok())
        return ProtocolError::BadString;
    if (!in.AtEnd())
        return ProtocolError::WrongLength;
    if (!AllOf(join.town, IsIdCharacter) || !AllOf(join.key, IsIdCharacter) ||
        !AllOf(join.client, IsIdCharacter) || !IsShowableName(join.name))
        return ProtocolError::BadString;
    return ProtocolError::None;
}

ProtocolError ParseTownCreated(Reader& in, TownCreatedMessage& created) {
    created.town = in.String(kMaxTownIdBytes);
    created.buildKey = in.String(kMaxKeyBytes);
    created.watchKey = in.String(kMaxKeyBytes);
    if (!in.ok())
        return ProtocolError::BadString;
    if (!in.AtEnd())
        return ProtocolError::WrongLength;
    if (!AllOf(created.town, IsIdCharacter) || !AllOf(created.buildKey, IsIdCharacter) ||
        !AllOf(created.watchKey, IsIdCharacter))
        return ProtocolError::BadString;
    return ProtocolError::None;
}

// Both files' cells, each held to its file's letters.
bool ReadTownCells(Reader& in, TownCells& cells) {
    // The cells can be judged without asking in.ok(), because ParseFixed runs only after the exact
    // length has matched and both blocks are present.
    in.FileCells(cells.one);
    in.FileCells(cells.two);
    return CellsKeepTheRules(cells.one, LevelFileKind::One) &&
           CellsKeepTheRules(cells.two, LevelFileKind::Two);
}

ProtocolError ParsePlayer(Reader& in, PlayerMessage& player) {
    player.number = in.U32();
    player.name = in.String(kMaxNameBytes);
    // Tested before the rest is read, so a bad name is reported as BadString whatever follows it.
    if (!in.ok() || !IsShowableName(player.name))
        return ProtocolError::BadString;
    player.colour = static_cast<uint32_t>(in.Big(3));
    // The result is kept until the length has been judged: a message with bytes left over is
    // WrongLength even if its pose is also out of range.
    const bool posed = ReadPose(in, player.pose);
    if (!in.ok() || !in.AtEnd())
        return ProtocolError::WrongLength;
    return posed && player.number != 0 ? ProtocolError::None : ProtocolError::BadField;
}

// Kinds with strings have no fixed length and give 0. ParseMessage sends them elsewhere before
// asking, and 0 could match no message, since an empty one is refused first.
size_t FixedLength(MessageKind kind) {
    switch (kind) {
    case MessageKind::Town: return kTownBytes;
    case MessageKind::Edit: return kEditBytes;
    case MessageKind::Ack: return kAckBytes;
    case MessageKind::Edited: return kEditedBytes;
    case MessageKind::Refusal: return kRefusalBytes;
    case MessageKind::CreateTown: return kCreateTownBytes;
    case MessageKind::Position: return kPositionBytes;
    case MessageKind::Left: return kLeftBytes;
    case MessageKind::Join:
    case MessageKind::TownCreated:
    case MessageKind::Player: break;
    }
    return 0;
}

// Fills only the member of the message's kind. On an error that member may be partly filled, so it
// must not be used.
ProtocolError ParseFixed(Reader& in, Message& message) {
    switch (message.kind) {
    case MessageKind::Town: {
        TownMessage& town = message.town;
        town.version = in.U16();
        const uint8_t mayEdit = in.U8();
        town.sequence = in.U64();
        // The flag is held as a byte until here so that values over 1 are refused rather than read
        // as true.
        if (!ReadTownCells(in, town.cells) || mayEdit > 1)
            return ProtocolError::BadField;
        town.mayEdit = mayEdit == 1;
        break;
    }
    case MessageKind::Edit:
        message.edit.editId = in.U32();
        // Only the file byte is judged here. An edit off the grid or with a wrong letter still
        // parses, its id intact, so that CheckEdit can say which of the two it is.
        if (!ReadCellEdit(in, message.edit.edit))
            return ProtocolError::BadField;
        break;
    case MessageKind::Ack:
        message.ack.editId = in.U32();
        message.ack.sequence = in.U64();
        break;
    case MessageKind::Edited:
        message.edited.sequence = in.U64();
        // Unlike a player's Edit, a stored one must pass CheckEdit to parse at all, which is what
        // ApplyEdit requires of its edit.
        if (!ReadCellEdit(in, message.edited.edit) || !CheckEdit(message.edited.edit).ok)
            return ProtocolError::BadField;
        break;
    case MessageKind::Refusal: {
        const uint8_t reason = in.U8();
        message.refusal.editId = in.U32();
        // TooManyTowns stands for the highest reason, 14. A reason added after it needs this bound
        // moved, or its refusals fail to parse.
        if (reason < 1 || reason > static_cast<uint8_t>(RefusalReason::TooManyTowns))
            return ProtocolError::BadField;
        message.refusal.reason = static_cast<RefusalReason>(reason);
        break;
    }
    case MessageKind::CreateTown:
        message.create.version = in.U16();
        if (!ReadTownCells(in, message.create.cells))
            return ProtocolError::BadField;
        break;
    case MessageKind::Position:
        if (!ReadPose(in, message.position.pose))
            return ProtocolError::BadField;
        break;
    case MessageKind::Left:
        message.left.number = in.U32();
        if (message.left.number == 0)
            return ProtocolError::BadField;
        break;
    case MessageKind::Join:
    case MessageKind::TownCreated:
    case MessageKind::Player: break;
    }
    // The size already matched FixedLength, so this fails only when a case reads more or fewer
    // bytes than its length constant counts.
    return in.ok() && in.AtEnd() ? ProtocolError::None : ProtocolError::WrongLength;
}

} // namespace

// The first three errors leave message as it was; any later one leaves it cleared and perhaps
// partly filled.
ProtocolError ParseMessage(const uint8_t* data, size_t size, Message& message) {
    if (data == nullptr || size == 0)
        return ProtocolError::Empty;
    if (size > kMaxMessageBytes)
        return ProtocolError::TooLarge;
    if (!IsKnownKind(data[0]))
        return ProtocolError::UnknownKind;
    // Clears what an earlier parse left in a reused Message. A version 1 join relies on this for
    // its empty client id.
    message = Message{};
    message.kind = static_cast<MessageKind>(data[0]);
    Reader in(data, size);
    if (message.kind == MessageKind::Join)
        return ParseJoin(in, message.join);
    if (message.kind == MessageKind::TownCreated)
        return ParseTownCreated(in, message.created);
    if (message.kind == MessageKind::Player)
        return ParsePlayer(in, message.player);
    if (size != FixedLength(message.kind))
        return ProtocolError::WrongLength;
    return ParseFixed(in, message);
}

const char* ProtocolErrorName(ProtocolError error) {
    switch (error) {
    case ProtocolError::None: return "no error";
    case ProtocolError::Empty: return "an empty message";
    case ProtocolError::TooLarge: return "a message too large";
    case ProtocolError::UnknownKind: return "a message of no known kind";
    case ProtocolError::WrongLength: return "a message of the wrong length";
    case ProtocolError::BadString: return "a name, town or key that is empty, too long or "
                                          "holds characters it may not";
    case ProtocolError::BadField: return "a field out of its range";
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new error lacks a name.
    return "an unknown error";
}

const char* RefusalReasonName(RefusalReason reason) {
    switch (reason) {
    case RefusalReason::BadMessage: return "not a message of this game";
    case RefusalReason::WrongVersion: return "another version of the game";
    case RefusalReason::NoSuchTown: return "no such town, or a wrong key";
    case RefusalReason::WatchOnly: return "a watcher may not build";
    case RefusalReason::OffGrid: return "the cell is outside the town";
    case RefusalReason::WrongLetter: return "that piece does not belong in that level file";
    case RefusalReason::TooFast: return "too many edits a second";
    case RefusalReason::TownFull: return "the town is full";
    case RefusalReason::NotJoined: return "an edit before joining a town";
    case RefusalReason::AlreadyJoined: return "already in a town";
    case RefusalReason::StoreFailed: return "the town's store did not take the edit";
    case RefusalReason::TooLarge: return "a message too large";
    case RefusalReason::CreatingOff: return "this server makes no new towns";
    case RefusalReason::TooManyTowns: return "too many new towns: try again later";
    }
    return "an unknown reason";
}

std::string EncodeJoin(const JoinMessage& join) {
    Writer out(MessageKind::Join);
    out.U16(join.version);
    out.String(join.town);
    out.String(join.key);
    out.String(join.name);
    // A version 1 join without a client id ends at the name, the short form ParseJoin accepts.
    // From version 2 the field is always written, and an empty id becomes a zero length that the
    // reader refuses, so the id must be set.
    if (!join.client.empty() || join.version != 1)
        out.String(join.client);
    return out.Take();
}

// With 40 by 40 cells this is 12 + 2 * 1600 = 3212 bytes, within kMaxMessageBytes. A larger grid
// has to stay under that bound too.
std::string EncodeTown(const TownMessage& town) {
    Writer out(MessageKind::Town);
    out.U16(town.version);
    out.U8(town.mayEdit ? 1 : 0);
    out.U64(town.sequence);
    out.FileCells(town.cells.one);
    out.FileCells(town.cells.two);
    return out.Take();
}

std::string EncodeEdit(const EditMessage& edit) {
    Writer out(MessageKind::Edit);
    out.U32(edit.editId);
    WriteCellEdit(out, edit.edit);
    return out.Take();
}

std::string EncodeAck(const AckMessage& ack) {
    Writer out(MessageKind::Ack);
    out.U32(ack.editId);
    out.U64(ack.sequence);
    return out.Take();
}

std::string EncodeEdited(const EditedMessage& edited) {
    Writer out(MessageKind::Edited);
    out.U64(edited.sequence);
    WriteCellEdit(out, edited.edit);
    return out.Take();
}

std::string EncodeRefusal(const RefusalMessage& refusal) {
    Writer out(MessageKind::Refusal);
    out.U8(static_cast<uint8_t>(refusal.reason));
    out.U32(refusal.editId);
    return out.Take();
}

std::string EncodeCreateTown(const CreateTownMessage& create) {
    Writer out(MessageKind::CreateTown);
    out.U16(create.version);
    out.FileCells(create.cells.one);
    out.FileCells(create.cells.two);
    return out.Take();
}

// The build key goes before the watch key. Both have the same bound and alphabet, so a swap would
// parse without an error and hand out the wrong rights.
std::string EncodeTownCreated(const TownCreatedMessage& created) {
    Writer out(MessageKind::TownCreated);
    out.String(created.town);
    out.String(created.buildKey);
    out.String(created.watchKey);
    return out.Take();
}

std::string EncodePosition(const PositionMessage& position) {
    Writer out(MessageKind::Position);
    WritePose(out, position.pose);
    return out.Take();
}

std::string EncodePlayer(const PlayerMessage& player) {
    Writer out(MessageKind::Player);
    out.U32(player.number);
    out.String(player.name);
    // The colour takes three bytes, high one first: 0x12AB34 goes out as 0x12, then 0xAB34. Bits
    // above the low 24 are dropped.
    out.U8(static_cast<uint8_t>(player.colour >> 16));
    out.U16(static_cast<uint16_t>(player.colour));
    WritePose(out, player.pose);
    return out.Take();
}

// The number must not be 0, which ParseFixed refuses as BadField.
std::string EncodeLeft(const LeftMessage& left) {
    Writer out(MessageKind::Left);
    out.U32(left.number);
    return out.Take();
}

bool IsClientId(const std::string& id) {
    return !id.empty() && id.size() <= kMaxClientIdBytes && AllOf(id, IsIdCharacter);
}

std::string NewClientId() {
    static const char kDigits[] = "0123456789abcdef";
    std::random_device random;
    std::string id;
    while (id.size() < kMaxClientIdBytes) {
        // Each draw gives 32 bits, used as eight hex digits from the lowest four bits up, so 32
        // characters take four draws. Hex digits lie within the id alphabet, so the result passes
        // IsClientId.
        uint32_t bits = random();
        for (int n = 0; n < 8 && id.size() < kMaxClientIdBytes; ++n, bits >>= 4)
            id += kDigits[bits & 15];
    }
    return id;
}

bool IsShowableName(const std::string& name) {
    // The empty test has to come first: front() and back() are undefined on an empty string.
    return !name.empty() && name.size() <= kMaxNameBytes && AllOf(name, IsNameCharacter) &&
           name.front() != ' ' && name.back() != ' ';
}

PlayerPose PoseOf(float x, float z, float headingDegrees) {
    constexpr float most = static_cast<float>(kMostPoseUnits);
    // Holds a coordinate within the bounds, then rounds it to hundredths: 12.5 gives 1250, and
    // 2000 is held at 1000 and gives 100000, the most ReadPose accepts.
    const auto hundredths = [&](float at) {
        // NaN goes to the origin rather than to an undefined conversion.
        const float held = at >= -most && at <= most ? at : at > most ? most : at < -most ? -most : 0;
        return static_cast<int32_t>(std::lround(held * 100.0f));
    };
    // An infinite or NaN heading becomes 0, as fmod would give NaN for it.
    float turned = std::isfinite(headingDegrees) ? std::fmod(headingDegrees, 360.0f) : 0.0f;
    // fmod keeps the sign of its input: -90 stays -90 and becomes 270 here, 27000 on the wire.
    if (turned < 0)
        turned += 360.0f;
    long steps = std::lround(turned * 100.0f);
    // Rounding can reach a full turn: 359.996 gives 36000 steps, which ReadPose would refuse, so
    // it wraps to 0.
    if (steps >= kHeadingSteps)
        steps -= kHeadingSteps;
    return {hundredths(x), hundredths(z), static_cast<uint16_t>(steps)};
}

float PoseX(const PlayerPose& pose) {
    return static_cast<float>(pose.x) / 100.0f;
}

float PoseZ(const PlayerPose& pose) {
    return static_cast<float>(pose.z) / 100.0f;
}

// Gives 0 to 359.99 for a pose that came from PoseOf or ReadPose.
float PoseHeading(const PlayerPose& pose) {
    return static_cast<float>(pose.heading) / 100.0f;
}

EditCheck CheckEdit(const CellEdit& edit) {
    // The grid is judged first, so an edit wrong in both ways is reported as OffGrid.
    if (!OnGrid(edit.column, edit.row))
        return {false, RefusalReason::OffGrid};
    // The file is tested before KindOf, which would take an unknown file for Two.
    if ((edit.file != LevelFileId::One && edit.file != LevelFileId::Two) ||
        !AllowedLetter(KindOf(edit.file), edit.letter))
        return {false, RefusalReason::WrongLetter};
    // The default has ok true; its reason then means nothing and should not be read.
    return {};
}

void ApplyEdit(TownCells& cells, const CellEdit& edit) {
    // Any file but One lands in the second level, one reason the edit must have passed CheckEdit.
    LevelCells& level = edit.file == LevelFileId::One ? cells.one : cells.two;
    level.Set(edit.column, edit.row, edit.letter);
}

LevelCells TownLevelCells(const LevelCells& cells, LevelFileKind kind) {
    LevelCells town;
    for (int row = 1; row <= kLevelRows; ++row)
        for (int column = 1; column <= kLevelColumns; ++column) {
            const char letter = cells.At(column, row);
            // Since each cell ends as a piece of this kind or kOpenCell, the result passes
            // CellsKeepTheRules for the same kind.
            town.Set(column, row, PieceOf(kind, letter) != nullptr ? letter : kOpenCell);
        }
    return town;
}

std::string TownLevelText(const LevelCells& cells) {
    std::string text;
    // Room for the cells and one line end a row: 1600 + 40 = 1640 bytes.
    text.reserve(kCellsPerFile + kLevelRows);
    for (int row = 0; row < kLevelRows; ++row) {
        // Appends by count, so a row needs no terminator and each line has its full width, open
        // cells at its end included.
        text.append(cells.cell[row], kLevelColumns);
        text.push_back('\n');
    }
    return text;
}
