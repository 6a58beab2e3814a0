// TownStore: where the page's town comes from and where it is kept.
//
// The game plays the level files of its play folder. Before it reads them,
// ChooseTown puts there, in this order: the town of a shared link (which the
// page has unpacked into a folder of its own), else the town saved in the
// browser's storage, else it leaves the shipped town that is there already.
// After Ctrl+S the play folder's pair is copied into the storage's folder
// (KeepTown); going back to the shipped town removes it (ForgetTown). Every
// pair is read as the desktop reads a level file it edits (platform/Files,
// the level reader's 1 MiB limit) and then by the level reader itself, so a
// bad pair is refused with the desktop's message and nothing is copied.
// Plain files; no emscripten, no world state (the desktop tests run it).
#pragma once

#include "world/LevelCheck.h"

#include <string>

namespace town {

// The two level files of a town, in this order.
extern const char* const kLevelFileNames[2];

// A pair of level files read whole.
struct LevelPair {
    std::string bytes[2]; // Level.dat, Level2.dat
};

// Reads folder's Level.dat and Level2.dat (a regular file each, at most the
// level reader's 1 MiB: "FILE: larger than the game edits" past it) and has
// the level reader read each. Returns why not, naming the file, or "".
std::string ReadLevelPair(const std::string& folder, LevelPair& pair);

// What the level checker (world/LevelCheck, as tolvara-level check) says of
// a pair read from a folder.
struct PairCheck {
    // Why the pair is refused, with the checker's first findings, or "".
    std::string refusal;
    // The findings of a pair that plays (unreachable cells, a blocked start,
    // lines of another length, mixed line ends), the first few, or "".
    std::string findings;
};

// Whether a finding of this kind means the file is not a level at all (it
// is refused): letters outside the file's legend (binary bytes among them),
// other than 40 lines, or more than the reader reads. Every other kind still
// leaves a level that plays.
bool FindingRefusesPair(FindingKind kind);

// Reads folder's pair as ReadLevelPair does and checks it as tolvara-level
// does; the reachability check reads Level.dat into the world's item lists
// (world/LevelCheck). The pair is refused for a file that cannot be read,
// or for any finding FindingRefusesPair names.
PairCheck CheckLevelPair(const std::string& folder, LevelPair& pair);

// Writes both files of the pair into folder: both whole in temporary files
// beside them first, then each renamed into place (platform/Files). Returns
// why not, or "".
std::string WriteLevelPair(const std::string& folder, const LevelPair& pair);

// Whether a folder holds either level file (a saved town, say).
bool HoldsLevelFiles(const std::string& folder);

// What the page's address said of a link.
enum class LinkState {
    None,     // no town in the address
    Unpacked, // the page unpacked the link's files into the link folder
    Broken,   // the address carried a town the page could not unpack
};

// Which town the play folder holds after ChooseTown.
enum class TownSource { Shipped, Saved, Link };

struct TownChoice {
    TownSource source = TownSource::Shipped;
    // Why the link's or the saved town was not taken (the shipped one then
    // is), or "".
    std::string problem;
    // What the level checker found in a link's town that plays, or "".
    std::string findings;
};

// Puts the town the page opens into playFolder, which holds the shipped
// levels: the link's pair from linkFolder when the link was unpacked and its
// pair passes CheckLevelPair, as a pair loaded from the disk must (a link is
// anyone's file); else, when there was no link, the pair in savedFolder
// when it holds one that reads well; else nothing is copied. A broken or bad
// link opens the shipped town, not the saved one, and never touches it.
TownChoice ChooseTown(const std::string& playFolder, LinkState link, const std::string& linkFolder,
                      const std::string& savedFolder);

// Copies the play folder's pair into savedFolder after a save. Returns why
// not, or "".
std::string KeepTown(const std::string& playFolder, const std::string& savedFolder);

// Removes the saved pair from savedFolder; a missing file is no fault.
// Returns why not, or "".
std::string ForgetTown(const std::string& savedFolder);

} // namespace town
