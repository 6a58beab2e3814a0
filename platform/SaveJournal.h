// SaveJournal: several files replaced as one change, and the recovery of a
// change that was cut short.
//
// A save first writes every new file as a complete temporary file beside the
// file it replaces (flushed to disk), then a small journal in the level folder
// naming each temporary file, its target, and the new bytes' size and digest,
// then renames them in place one by one and removes the journal. The next
// start (or `tolvara-level check`) finds a journal left by a killed save and
// finishes it when every new file is whole (in its temporary file or already
// in place), else removes the temporary files; either way the pair ends from
// one save. It also removes temporary files that killed saves of this game
// left in the folder. Plain POSIX through platform/Files; no state between
// calls but the step hook for tests.
#pragma once

#include <string>
#include <vector>

// The journal's name in the level folder.
extern const char* const kSaveJournalName;

// One file of a change: its new bytes, the file they replace (a regular file
// or none; links already followed) and the mode of the new file
// (kDefaultFileMode: the old file's).
struct JournalFile {
    std::string target;
    std::string bytes;
    int mode;
};

// Replaces every target with its bytes as one change, the journal kept in
// folder while the renames run. Returns why not (nothing replaced, no
// temporary file left), or empty.
std::string ReplaceFilesTogether(const std::string& folder, const std::vector<JournalFile>& files);

// Finishes or undoes a change in folder that was cut short, and removes the
// temporary files of killed saves (those of running games stay). Returns what
// it did, one line each, for the player; empty when there was nothing to do.
std::vector<std::string> RecoverInterruptedSave(const std::string& folder);

// Called after each step of ReplaceFilesTogether with the step's number from 1
// (each temporary file written, the journal written, each rename, the journal
// removed); tests stop a save there. nullptr for none.
using SaveStepHook = void (*)(int step);
void SetSaveStepHook(SaveStepHook hook);
