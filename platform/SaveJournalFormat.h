// SaveJournalFormat: what the two files of platform/SaveJournal.h share
// (platform/SaveJournal.cpp, the save lock, the journal's format and a change
// made through it; platform/SaveRecovery.cpp, the recovery of a change that
// was cut short): the files a journal may name, one line of it, and reading
// it. Only these two files include this header.
#pragma once

#include "platform/Files.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SaveJournalFormat {

// The only files a journal may name: the level files of its own folder.
inline const char* const kJournalledNames[] = {"Level.dat", "Level2.dat"};

// One line of the journal: a level file of the folder and its new bytes' size and digest.
struct Entry {
    std::string name;
    std::size_t size = 0;
    std::uint64_t digest = 0;
};

// FNV-1a of bytes, as the journal writes it.
std::uint64_t Digest(const std::string& bytes);

// Reads the journal in folder when it is a regular file of the player's; false with refused set.
bool ReadJournal(const HeldFolder& folder, std::string& text, std::string& refused);

// The entries of a journal's text; false when it is not a whole journal of ours.
bool ParseJournalText(const std::string& text, const std::string& folder,
                      std::vector<Entry>& entries);

} // namespace SaveJournalFormat
