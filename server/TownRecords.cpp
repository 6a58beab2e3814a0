// TownRecords: the store's bytes of a town, its random names and hashed keys.
#include "server/TownRecords.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>

namespace {

// The parsers refuse a record whose first byte is not this number, so a changed layout needs a new
// one; otherwise old bytes of the same length would be read as the new layout.
constexpr uint8_t kSnapshotFormat = 1;
constexpr uint8_t kEditFormat = 1;
constexpr size_t kCellsPerFile = static_cast<size_t>(kLevelRows) * kLevelColumns;
constexpr size_t kSnapshotBytes = 1 + 32 + 32 + 8 + 2 * kCellsPerFile;

} // namespace

std::string EncodeSnapshot(const TownSnapshot& snapshot) {
    std::string bytes(1, static_cast<char>(kSnapshotFormat));
    bytes.append(reinterpret_cast<const char*>(snapshot.buildKey.data()), 32);
    bytes.append(reinterpret_cast<const char*>(snapshot.watchKey.data()), 32);
    // Highest byte first, whatever the machine: a sequence of 258 goes out as six zero bytes, then
    // 1, then 2.
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>((snapshot.covers >> shift) & 0xff));
    bytes.append(&snapshot.cells.one.cell[0][0], kCellsPerFile);
    bytes.append(&snapshot.cells.two.cell[0][0], kCellsPerFile);
    return bytes;
}

std::optional<TownSnapshot> ParseSnapshot(const std::string& bytes) {
    // The exact length is checked first, so the fixed offsets read below all lie inside the bytes.
    if (bytes.size() != kSnapshotBytes || static_cast<uint8_t>(bytes[0]) != kSnapshotFormat)
        return std::nullopt;
    TownSnapshot snapshot;
    const char* at = bytes.data() + 1;
    std::memcpy(snapshot.buildKey.data(), at, 32);
    std::memcpy(snapshot.watchKey.data(), at + 32, 32);
    at += 64;
    for (int n = 0; n < 8; ++n)
        snapshot.covers = (snapshot.covers << 8) | static_cast<uint8_t>(*at++);
    std::memcpy(&snapshot.cells.one.cell[0][0], at, kCellsPerFile);
    std::memcpy(&snapshot.cells.two.cell[0][0], at + kCellsPerFile, kCellsPerFile);
    // Held to the same rules as the town a player is sent.
    TownMessage check{kProtocolVersion, false, 0, snapshot.cells};
    // The cells go through the network encoder and parser only to be checked; the parsed copy is
    // dropped and the snapshot read above is returned.
    const std::string town = EncodeTown(check);
    Message parsed;
    if (ParseMessage(reinterpret_cast<const uint8_t*>(town.data()), town.size(), parsed) !=
        ProtocolError::None)
        return std::nullopt;
    return snapshot;
}

std::string EncodeEditRecord(const CellEdit& edit) {
    // Column goes before row, as ParseEditRecord reads them. The string is built from a list of
    // characters, so a column or row of zero is kept and does not end it.
    return {static_cast<char>(kEditFormat), static_cast<char>(edit.file),
            static_cast<char>(edit.column), static_cast<char>(edit.row), edit.letter};
}

std::optional<CellEdit> ParseEditRecord(const std::string& bytes) {
    if (bytes.size() != 5 || static_cast<uint8_t>(bytes[0]) != kEditFormat)
        return std::nullopt;
    const uint8_t file = static_cast<uint8_t>(bytes[1]);
    // Tested before the cast, so the edit's file is 1 or 2 by the time CheckEdit sees it.
    if (file != 1 && file != 2)
        return std::nullopt;
    CellEdit edit{static_cast<LevelFileId>(file), static_cast<uint8_t>(bytes[2]),
                  static_cast<uint8_t>(bytes[3]), bytes[4]};
    if (!CheckEdit(edit).ok)
        return std::nullopt;
    return edit;
}

std::string RandomToken() {
    unsigned char random[16];
    if (RAND_bytes(random, sizeof random) != 1)
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : random) {
        // High half first: the byte 0xA7 becomes "a7", and 16 bytes make 32 digits.
        token.push_back(kHex[byte >> 4]);
        token.push_back(kHex[byte & 15]);
    }
    return token;
}

KeyHash HashKey(const std::string& key) {
    KeyHash hash{};
    unsigned int size = 0;
    EVP_Digest(key.data(), key.size(), hash.data(), &size, EVP_sha256(), nullptr);
    return hash;
}

std::optional<NewTownRecord> MakeNewTown(const TownCells& cells) {
    NewTownRecord town{RandomToken(), RandomToken(), RandomToken(), {}};
    if (town.id.empty() || town.buildKey.empty() || town.watchKey.empty())
        return std::nullopt;
    // The snapshot's covers stays 0, so LoadTown subscribes from sequence 1 and misses no edit.
    town.snapshot.cells = cells;
    town.snapshot.buildKey = HashKey(town.buildKey);
    town.snapshot.watchKey = HashKey(town.watchKey);
    return town;
}

bool SameHash(const KeyHash& a, const KeyHash& b) {
    uint8_t differ = 0;
    // Differences gather in one byte over the whole length; an early return would make the time
    // depend on the keys.
    for (size_t n = 0; n < a.size(); ++n)
        differ |= static_cast<uint8_t>(a[n] ^ b[n]);
    return differ == 0;
}

std::string TownLogName(const std::string& town) {
    // An id shorter than six characters comes back whole.
    return town.substr(0, 6);
}
