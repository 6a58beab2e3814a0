// SaveJournal: several files replaced as one change, one save at a time in a
// folder, and the recovery of a change that was cut short.
//
// A save first writes every new file as a complete temporary file beside the
// file it replaces (flushed to disk). Then it holds the folder's save lock (an
// advisory lock on a file in it) while it compares and puts them in place, so
// two programs never save into one folder at the same moment: a small journal
// in the level folder saying which of the folder's level files it replaces and
// the new bytes' size and digest (no paths), the renames one by one, the
// journal removed. The next start (or `tolvara-level recover`) finds a journal
// left by a killed save and finishes it when every new file is whole (in a
// temporary file of the game's own name beside its file, or already in
// place), else removes those temporary files; either way the pair ends from
// one save. A lock file a killed save left, that no one holds, goes too.
// Every path it touches comes from the folder itself, held open; a journal it
// does not trust is named and left alone, and then nothing is touched. Plain
// POSIX through platform/Files; no state between calls but the step hook for
// tests.
#pragma once

#include "platform/Files.h"

#include <string>
#include <vector>

// The journal's and the lock's names in the level folder.
extern const char* const kSaveJournalName;
extern const char* const kSaveLockName;

// How long a save waits for another program's save into the same folder.
constexpr int kSaveLockWaitMilliseconds = 2000;

// The folder's save lock, held from construction (waiting up to
// kSaveLockWaitMilliseconds) to destruction; the lock file goes with it.
// The folder is opened once and held: everything the save does in it goes
// through Folder().
class SaveLock {
  public:
    explicit SaveLock(const std::string& folder);
    // The lock of a folder the caller holds already.
    explicit SaveLock(const HeldFolder& folder);
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    // Why the lock is not held ("another save into Data is running: ..."), or empty.
    const std::string& Problem() const { return problem_; }
    const HeldFolder& Folder() const { return folder_; }

  private:
    void Take();

    HeldFolder folder_;
    int fd_ = -1;
    std::string problem_;
};

// One file of a change: the level file's name in the folder, the file
// written (found by FollowToOwnFile: the folder held, its name there), its
// new bytes and the new file's mode (kDefaultFileMode: the old file's).
struct JournalFile {
    std::string name;
    const SaveTarget* target;
    std::string bytes;
    int mode;
};

// Replacing every target with its bytes as one change, in two halves. First,
// with no lock needed, every new file written whole to a temporary file beside
// its target (named in temporaries); then, holding the folder's SaveLock, the
// journal kept in folder while the renames run. Each returns why not; on
// failure nothing is replaced and no temporary file is left (a rename failing
// after the first: the journal finishes the change at the next start).
std::string WriteTemporaries(const std::vector<JournalFile>& files,
                             std::vector<std::string>& temporaries);
std::string PutTemporariesInPlace(const HeldFolder& folder, const std::vector<JournalFile>& files,
                                  const std::vector<std::string>& temporaries);
// Removes the temporary files of a change that is not made after all.
void RemoveTemporaries(const std::vector<JournalFile>& files,
                       const std::vector<std::string>& temporaries);

// Finishes or undoes a change in folder that was cut short, and removes the
// temporary files of killed saves (those of running games stay) and a save
// lock file no one holds, holding the folder's save lock. Returns what it did, one line each, for
// the player; empty when there was nothing to do. leftAlone, when given, tells whether something
// was refused or could not be done (a journal not trusted, a lock not had, a rename that failed).
std::vector<std::string> RecoverInterruptedSave(const std::string& folder,
                                                bool* leftAlone = nullptr);

// What RecoverInterruptedSave would do in folder, one line each, writing
// nothing; empty when it would do nothing.
std::vector<std::string> DescribeInterruptedSave(const std::string& folder);

// Called after each step of a change with the step's number: 0
// before anything of the change is written (the files found and checked),
// then from 1 each temporary file written, the journal written, each rename,
// the journal removed; tests stop a save there, or change the folders under
// it. nullptr for none.
using SaveStepHook = void (*)(int step);
void SetSaveStepHook(SaveStepHook hook);
