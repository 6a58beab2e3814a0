// TownRecords: what the town server keeps of a town in its store, as bytes:
// the snapshot (the keys' hashes, the levels, the last edit they include)
// and each accepted edit; the town's id and keys, made at random, and the
// keys' hashes, which are all the store ever holds of a key.
#pragma once

#include "net/Protocol.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

using KeyHash = std::array<uint8_t, 32>; // SHA-256

struct TownSnapshot {
    KeyHash buildKey{};
    KeyHash watchKey{};
    uint64_t covers = 0; // the stream's sequence of the last edit these cells include
    TownCells cells;
};

std::string EncodeSnapshot(const TownSnapshot& snapshot);
// The snapshot in bytes, or nothing when they are none (another format, cut).
std::optional<TownSnapshot> ParseSnapshot(const std::string& bytes);

// An edit as the stream holds it.
std::string EncodeEditRecord(const CellEdit& edit);
// The edit in bytes, or nothing when they are none or break the level rules.
std::optional<CellEdit> ParseEditRecord(const std::string& bytes);

// 128 random bits as 32 lower-case hex digits (a town's id, a key); empty
// when the system has no randomness to give.
std::string RandomToken();

KeyHash HashKey(const std::string& key);

// A new town of these cells: its id and both keys made at random, and the
// snapshot that holds the keys' hashes. Nothing when the system gives no
// randomness.
struct NewTownRecord {
    std::string id, buildKey, watchKey;
    TownSnapshot snapshot;
};
std::optional<NewTownRecord> MakeNewTown(const TownCells& cells);

// Whether two hashes are the same, in a time that does not tell where they
// first differ.
bool SameHash(const KeyHash& a, const KeyHash& b);

// What the logs may show of a town's id: its first six characters.
std::string TownLogName(const std::string& town);
