// TownStore: choosing, keeping and forgetting the page's town, as files.
#include "web/TownStore.h"

#include "edit/LevelSave.h"
#include "platform/Files.h"
#include "world/Levels.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace town {

// Moves the two level files of a town between folders, treating them as one pair. Reading and
// writing a pair are the two basic steps: ChooseTown goes from the link or saved folder to the
// play folder, and KeepTown goes from the play folder to the saved one. Both read the whole pair
// before writing, so a pair that does not read well is never copied. Functions that can fail
// return a reason as text, where empty means success, and later steps run only while it is empty.
// Index 0 or 1 picks the same file in this table, in LevelPair and in the checker's grids.
const char* const kLevelFileNames[2] = {"Level.dat", "Level2.dat"};

static std::string PathIn(const std::string& folder, int n) {
    return folder + "/" + kLevelFileNames[n];
}

// The pair is usable only when the result is empty: a failure at the second file returns after the
// first has already been handled.
std::string ReadLevelPair(const std::string& folder, LevelPair& pair) {
    for (int n = 0; n < 2; ++n) {
        const std::string path = PathIn(folder, n);
        // As edit mode reads the file it edits and saves.
        bool cutShort = false;
        std::string reason =
            ReadRegularFile(path, kMaxEditableLevelBytes, pair.bytes[n], &cutShort);
        // Being cut short is reported through the flag, not the reason; without this test a
        // truncated file would pass as a whole one.
        if (reason.empty() && cutShort)
            reason = EscapeForMessage(path) + ": larger than the game edits";
        if (!reason.empty())
            return reason;
        // And as the game reads its levels, into no list.
        try {
            // The callback drops each cell because only the exception matters here. This reads the
            // file by its path again, not the bytes just stored.
            ReadLevelGrid(path, [](int, int, char) {});
        } catch (const LevelFileError& error) {
            return error.what();
        }
    }
    return "";
}

// With no default case, a compiler that checks switches over enums can point out a kind added
// later; until it is listed, such a kind falls through to false and does not refuse the pair.
bool FindingRefusesPair(FindingKind kind) {
    switch (kind) {
    case FindingKind::OtherFileLetter:
    case FindingKind::UnknownCharacter:
    case FindingKind::LineCount:
    case FindingKind::TooLong:
        return true;
    case FindingKind::ShortLine:
    case FindingKind::LongLine:
    case FindingKind::MixedLineEnds:
    case FindingKind::StartBlocked:
    case FindingKind::Unreachable:
        break;
    }
    return false;
}

// The first findings shown to the player, and how many there are in all.
static std::string FirstFindings(const std::vector<std::pair<std::string, LevelFinding>>& all) {
    constexpr size_t kShown = 3;
    std::string text;
    // Five findings give the first three joined by "; ", then "; and 2 more (5 findings)".
    for (size_t n = 0; n < all.size() && n < kShown; ++n)
        text += (n ? "; " : "") + FindingLine(all[n].first, all[n].second);
    if (all.size() > kShown)
        text += "; and " + std::to_string(all.size() - kShown) + " more";
    return text + " (" + std::to_string(all.size()) + " finding" + (all.size() == 1 ? "" : "s") +
           ")";
}

PairCheck CheckLevelPair(const std::string& folder, LevelPair& pair) {
    PairCheck check;
    check.refusal = ReadLevelPair(folder, pair);
    if (!check.refusal.empty())
        return check;
    std::vector<std::pair<std::string, LevelFinding>> refusing, playing;
    // Being static, the grids are shared by all calls; each call assigns both before using them.
    static LevelGridText grids[2]; // large: kept off the stack
    try {
        for (int n = 0; n < 2; ++n) {
            grids[n] =
                CheckLevelFile(PathIn(folder, n), n == 0 ? LevelFileKind::One : LevelFileKind::Two);
            for (const LevelFinding& finding : grids[n].findings)
                (FindingRefusesPair(finding.kind) ? refusing : playing)
                    .push_back({kLevelFileNames[n], finding});
        }
        if (!refusing.empty()) {
            check.refusal = "not a level file as the game reads one: " + FirstFindings(refusing);
            return check;
        }
        // Runs only once nothing refuses the pair, and needs grids[0] filled by the loop above.
        // Its findings go to the playing list, so they never refuse a pair.
        for (const LevelFinding& finding :
             ReachabilityFindings(FindReachableCells(PathIn(folder, 0)), grids[0]))
            playing.push_back({kLevelFileNames[0], finding});
    } catch (const LevelFileError& error) {
        check.refusal = error.what();
        return check;
    }
    if (!playing.empty())
        check.findings = FirstFindings(playing);
    return check;
}

std::string WriteLevelPair(const std::string& folder, const LevelPair& pair) {
    // Either is replaced only where both can be: a regular file or none there.
    for (int n = 0; n < 2; ++n) {
        struct stat status;
        const std::string path = PathIn(folder, n);
        // lstat does not follow a symbolic link, so a link in the file's place is refused too.
        if (::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            return EscapeForMessage(path) + ": not a regular file (" +
                   FileKindName(status.st_mode) + ")";
    }
    // Both written whole before either is put in place.
    std::string temporary[2];
    std::string reason;
    for (int n = 0; n < 2 && reason.empty(); ++n)
        reason =
            WriteTemporaryBeside(PathIn(folder, n), pair.bytes[n], kDefaultFileMode, temporary[n]);
    // A name is cleared once its file is in place, so the cleanup below unlinks only temporaries
    // that were not moved.
    for (int n = 0; n < 2 && reason.empty(); ++n) {
        reason = PutTemporaryInPlace(temporary[n], PathIn(folder, n));
        if (reason.empty())
            temporary[n].clear();
    }
    for (const std::string& left : temporary)
        if (!left.empty())
            ::unlink(left.c_str());
    return reason;
}

// One file is enough, so a half-saved town still reaches ReadLevelPair in ChooseTown instead of
// counting as no saved town.
bool HoldsLevelFiles(const std::string& folder) {
    for (int n = 0; n < 2; ++n)
        if (::access(PathIn(folder, n).c_str(), F_OK) == 0)
            return true;
    return false;
}

TownChoice ChooseTown(const std::string& playFolder, LinkState link, const std::string& linkFolder,
                      const std::string& savedFolder) {
    TownChoice choice;
    // Returns the defaults, with source Shipped and problem empty; the caller already knows the
    // link was broken from the state it passed.
    if (link == LinkState::Broken)
        return choice;
    const bool fromLink = link == LinkState::Unpacked;
    if (!fromLink && !HoldsLevelFiles(savedFolder))
        return choice;
    LevelPair pair;
    std::string problem;
    if (fromLink) {
        const PairCheck check = CheckLevelPair(linkFolder, pair);
        problem = check.refusal;
        choice.findings = check.findings;
    } else {
        problem = ReadLevelPair(savedFolder, pair);
    }
    if (problem.empty())
        problem = WriteLevelPair(playFolder, pair);
    // A link's pair can pass the check and then fail to be written; its findings are dropped
    // because they would describe a town that was not opened.
    if (!problem.empty()) {
        choice.problem = problem;
        choice.findings.clear();
        return choice;
    }
    choice.source = fromLink ? TownSource::Link : TownSource::Saved;
    return choice;
}

std::string KeepTown(const std::string& playFolder, const std::string& savedFolder) {
    LevelPair pair;
    std::string reason = ReadLevelPair(playFolder, pair);
    if (reason.empty())
        reason = WriteLevelPair(savedFolder, pair);
    return reason;
}

std::string ForgetTown(const std::string& savedFolder) {
    for (int n = 0; n < 2; ++n) {
        const std::string path = PathIn(savedFolder, n);
        // Stops at the first real failure. Calling again is fine, since a file already removed
        // gives ENOENT and is passed over.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return EscapeForMessage(path) + ": " + SystemReason(errno);
    }
    return "";
}

} // namespace town
