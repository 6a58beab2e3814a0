// SaveJournal: the journal of a save of several files, and its recovery.
#include "platform/SaveJournal.h"

#include "platform/Files.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

const char* const kSaveJournalName = ".tolvara-save-journal";
static const char* const kJournalHeader = "tolvara save journal 1";
// A journal larger than this is not one of ours.
static constexpr std::size_t kMaxJournalBytes = 64 * 1024;

static std::atomic<SaveStepHook> stepHook{nullptr};

void SetSaveStepHook(SaveStepHook hook) {
    stepHook.store(hook);
}

static void StepDone(int step) {
    if (SaveStepHook hook = stepHook.load())
        hook(step);
}

// FNV-1a: enough to tell a whole new file from a torn or an old one.
static std::uint64_t Digest(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

namespace {

// One line of the journal: a temporary file and the file it replaces.
struct Entry {
    std::string temporary, target;
    std::size_t size = 0;
    std::uint64_t digest = 0;
};

} // namespace

static std::string JournalText(const std::vector<Entry>& entries) {
    std::string text = std::string(kJournalHeader) + "\n" + std::to_string(entries.size()) + "\n";
    for (const Entry& entry : entries) {
        char line[128];
        std::snprintf(line, sizeof line, "%zu %016" PRIx64 " %zu %zu\n", entry.size, entry.digest,
                      entry.temporary.size(), entry.target.size());
        // Paths by length, so that any character in them reads back.
        text += line + entry.temporary + entry.target + "\n";
    }
    return text + "end\n";
}

// The entries of a journal; false when it is not a whole journal of ours.
static bool ParseJournal(const std::string& text, std::vector<Entry>& entries) {
    std::istringstream in(text);
    std::string header;
    std::size_t count = 0;
    if (!std::getline(in, header) || header != kJournalHeader || !(in >> count) || count > 16)
        return false;
    in.get();
    for (std::size_t n = 0; n < count; ++n) {
        Entry entry;
        std::size_t temporaryLength = 0, targetLength = 0;
        std::string digest;
        if (!(in >> entry.size >> digest >> temporaryLength >> targetLength) || in.get() != '\n' ||
            temporaryLength > 4096 || targetLength > 4096 || digest.size() != 16)
            return false;
        entry.digest = std::strtoull(digest.c_str(), nullptr, 16);
        entry.temporary.resize(temporaryLength);
        entry.target.resize(targetLength);
        if (!in.read(entry.temporary.data(), static_cast<std::streamsize>(temporaryLength)) ||
            !in.read(entry.target.data(), static_cast<std::streamsize>(targetLength)) ||
            in.get() != '\n')
            return false;
        entries.push_back(std::move(entry));
    }
    std::string end;
    return std::getline(in, end) && end == "end";
}

static std::string Absolute(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

std::string ReplaceFilesTogether(const std::string& folder, const std::vector<JournalFile>& files) {
    std::vector<Entry> entries;
    auto removeTemporaries = [&entries] {
        for (const Entry& entry : entries)
            ::unlink(entry.temporary.c_str());
    };
    int step = 0;
    for (const JournalFile& file : files) {
        Entry entry;
        entry.target = Absolute(file.target);
        entry.size = file.bytes.size();
        entry.digest = Digest(file.bytes);
        std::string temporary;
        std::string reason = WriteTemporaryBeside(file.target, file.bytes, file.mode, temporary);
        if (!reason.empty()) {
            removeTemporaries();
            return reason;
        }
        entry.temporary = Absolute(temporary);
        entries.push_back(std::move(entry));
        StepDone(++step);
    }
    // One file needs no journal: its rename is the whole change.
    const std::string journal = folder + "/" + kSaveJournalName;
    const bool journalled = entries.size() > 1;
    if (journalled) {
        std::string reason = WriteFileReplacing(journal, JournalText(entries));
        if (!reason.empty()) {
            removeTemporaries();
            return "cannot write the save's journal: " + reason;
        }
        StepDone(++step);
    }
    for (size_t n = 0; n < entries.size(); ++n) {
        std::string reason = PutTemporaryInPlace(entries[n].temporary, entries[n].target);
        if (!reason.empty()) {
            // The journal still names them all: the next start finishes the change.
            if (n == 0) {
                removeTemporaries();
                if (journalled)
                    ::unlink(journal.c_str());
                return reason;
            }
            return reason + "; the save is finished at the next start";
        }
        StepDone(++step);
    }
    if (journalled) {
        ::unlink(journal.c_str());
        StepDone(++step);
    }
    return "";
}

// Whether path is a regular file holding exactly the entry's new bytes.
static bool HoldsNewBytes(const std::string& path, const Entry& entry) {
    std::string bytes;
    bool cutShort = false;
    return ReadRegularFile(path, entry.size + 1, bytes, &cutShort).empty() && !cutShort &&
           bytes.size() == entry.size && Digest(bytes) == entry.digest;
}

// Whether a temporary file name is one a save of this game made (".Level.dat.123.4.tmp",
// "..tolvara-save-journal.123.4.tmp"), and the process that made it.
static bool IsSaveTemporary(const std::string& name, long& pid) {
    const std::string end = ".tmp";
    if (name.size() < 2 + end.size() || name[0] != '.' ||
        name.compare(name.size() - end.size(), end.size(), end) != 0)
        return false;
    std::string rest = name.substr(1, name.size() - 1 - end.size()); // Level.dat.123.4
    const std::size_t counter = rest.find_last_of('.');
    if (counter == std::string::npos)
        return false;
    const std::size_t process = rest.find_last_of('.', counter - 1);
    if (process == std::string::npos || counter == process + 1 || counter + 1 == rest.size())
        return false;
    for (std::size_t n = process + 1; n < rest.size(); ++n)
        if (n != counter && (rest[n] < '0' || rest[n] > '9'))
            return false;
    const std::string base = rest.substr(0, process);
    if (base.rfind("Level", 0) != 0 && base != kSaveJournalName)
        return false;
    pid = std::strtol(rest.c_str() + process + 1, nullptr, 10);
    return true;
}

static bool ProcessRuns(long pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

std::vector<std::string> RecoverInterruptedSave(const std::string& folder) {
    std::vector<std::string> said;
    const std::string journal = folder + "/" + kSaveJournalName;
    struct stat status;
    if (::lstat(journal.c_str(), &status) == 0) {
        std::string text;
        bool cutShort = false;
        std::string reason = ReadRegularFile(journal, kMaxJournalBytes, text, &cutShort);
        std::vector<Entry> entries;
        if (!reason.empty() || cutShort || !ParseJournal(text, entries)) {
            said.push_back(EscapeForMessage(journal) +
                           ": not a save journal of this game; left as it is");
        } else {
            bool whole = true; // every new file is in its temporary file or in place
            for (const Entry& entry : entries)
                whole = whole && (HoldsNewBytes(entry.temporary, entry) ||
                                  HoldsNewBytes(entry.target, entry));
            std::string names;
            bool failed = false;
            for (const Entry& entry : entries) {
                names += (names.empty() ? "" : " and ") + EscapeForMessage(entry.target);
                if (whole && HoldsNewBytes(entry.temporary, entry))
                    failed = !PutTemporaryInPlace(entry.temporary, entry.target).empty() || failed;
                else
                    ::unlink(entry.temporary.c_str());
            }
            if (failed)
                said.push_back("a save that was cut short could not be finished (" + names +
                               "); its journal " + EscapeForMessage(journal) + " is kept");
            else {
                ::unlink(journal.c_str());
                said.push_back(whole ? "finished a save that was cut short: " + names
                                     : "undid a save that was cut short, before any file was "
                                       "replaced: " +
                                           names);
            }
        }
    }
    // Where killed saves leave temporary files: the folder, and beside the file each level
    // file's link leads to (only that file's there).
    std::vector<std::pair<fs::path, std::string>> places{{folder, ""}};
    std::error_code error;
    for (const fs::directory_entry& item : fs::directory_iterator(folder, error)) {
        const std::string name = item.path().filename().string();
        if (name.rfind("Level", 0) != 0 || !item.is_symlink(error))
            continue;
        const fs::path real = fs::canonical(item.path(), error);
        if (!error && !fs::equivalent(real.parent_path(), folder, error))
            places.push_back({real.parent_path(), real.filename().string()});
    }
    for (const auto& [place, only] : places)
        for (const fs::directory_entry& item : fs::directory_iterator(place, error)) {
            const std::string name = item.path().filename().string();
            long pid = 0;
            if (!IsSaveTemporary(name, pid) || ProcessRuns(pid) || !item.is_regular_file(error) ||
                (!only.empty() && name.rfind("." + only + ".", 0) != 0))
                continue;
            if (::unlink(item.path().c_str()) == 0)
                said.push_back("removed " + EscapeForMessage(item.path().string()) +
                               ", left by a save that was cut short");
        }
    return said;
}
