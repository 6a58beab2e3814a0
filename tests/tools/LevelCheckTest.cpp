// The level checker: one small pair of level files per finding, and the
// tolvara-level program's exit codes and map picture.
#include "game/GameRuntime.h"
#include "offscreen/DataFolders.h"
#include "tools/LevelMap.h"
#include "world/DataFiles.h"
#include "world/Grid.h"
#include "world/LevelCheck.h"
#include "world/Viewer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// 40 rows of 40 '.': a clean level with the start cell open.
Rows OpenLevel() {
    return Rows(kLevelRows, std::string(kLevelColumns, '.'));
}

void Put(Rows& rows, int column, int row, char letter) {
    // Column and row count from 1, as they do in the findings, so Put(rows, 11, 5, 'T') writes
    // rows[4][10]. Both must name a cell that exists in the rows given, because nothing here
    // checks the range.
    rows[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)] = letter;
}

// The rows joined, each ended with CR LF as the game's files are.
std::string Text(const Rows& rows, const std::string& end = "\r\n") {
    std::string text;
    for (const std::string& row : rows)
        text += row + end;
    return text;
}

// Everything the checker finds in a pair of files.
std::vector<LevelFinding> CheckPair(const TempDir& dir, const std::string& one,
                                    const std::string& two, LevelFileKind& fileOfFirst) {
    const std::string onePath = dir.Write("Level.dat", one);
    const std::string twoPath = dir.Write("Level2.dat", two);
    // The result is kept whole, not just its findings, because the reachability check takes the
    // parsed grid along with the cells found reachable.
    LevelGridText levelOne = CheckLevelFile(onePath, LevelFileKind::One);
    std::vector<LevelFinding> all = levelOne.findings;
    for (const LevelFinding& finding : ReachabilityFindings(FindReachableCells(onePath), levelOne))
        all.push_back(finding);
    // Findings of level one are gathered first, so if there are any by now the first of the final
    // list belongs to level one. Otherwise the first can only come from level two. With no
    // findings at all this still says Two, so the caller must look at the list before trusting it.
    fileOfFirst = all.empty() ? LevelFileKind::Two : LevelFileKind::One;
    for (const LevelFinding& finding : CheckLevelFile(twoPath, LevelFileKind::Two).findings)
        all.push_back(finding);
    return all;
}

// Resets the global world state on both sides of each test, since the viewer's position is global
// and one test here moves it. GoogleTest makes a new fixture object for each test, so each gets
// its own folder, but the cases looped over inside one test share that folder and its files.
class LevelCheck : public ::testing::Test {
  protected:
    void SetUp() override { ResetWorldState(); }
    void TearDown() override { ResetWorldState(); }
    TempDir dir;
};

// Each case starts from two clean levels and spoils one of them in one way. Asking for exactly one
// finding checks two things: that the fault is seen, and that it does not set off further findings
// as a side effect.
TEST_F(LevelCheck, EachFaultGivesOneFindingAtItsRowAndColumn) {
    struct Case {
        const char* name;
        std::function<void(std::string& one, std::string& two)> make;
        FindingKind kind;
        LevelFileKind file;
        // Both count from 1. A finding about the number of lines has column 0, as it concerns no
        // single column.
        long long row, column;
        const char* words; // part of the text
    };
    const Case cases[] = {
        {"short line",
         [](std::string& one, std::string&) {
             Rows rows = OpenLevel();
             // Columns 1 to 35 remain, so the finding points at column 36, the first one missing.
             rows[2].resize(35);
             one = Text(rows);
         },
         FindingKind::ShortLine, LevelFileKind::One, 3, 36, "35 characters"},
        {"empty line",
         [](std::string&, std::string& two) {
             Rows rows = OpenLevel();
             rows[9].clear();
             two = Text(rows);
         },
         FindingKind::ShortLine, LevelFileKind::Two, 10, 1, "columns 1 to 40 are empty"},
        {"long line",
         [](std::string& one, std::string&) {
             Rows rows = OpenLevel();
             // The row grows to 40 + 3 = 43 characters, and the finding points at column 41, the
             // first one past the grid.
             rows[3] += "RRR";
             one = Text(rows);
         },
         FindingKind::LongLine, LevelFileKind::One, 4, 41, "43 characters"},
        {"39 lines",
         [](std::string& one, std::string&) {
             Rows rows = OpenLevel();
             // Row 40 is the first missing row, so the finding is placed there and not on the last
             // line present.
             rows.pop_back();
             one = Text(rows);
         },
         FindingKind::LineCount, LevelFileKind::One, 40, 0, "39 lines"},
        {"empty file", [](std::string&, std::string& two) { two = ""; }, FindingKind::LineCount,
         LevelFileKind::Two, 1, 0, "rows 1 to 40 are empty"},
        {"42 lines",
         [](std::string& one, std::string&) {
             Rows rows = OpenLevel();
             // The two extra rows are reported together, at row 41 where the surplus begins. The
             // second holds only open ground, yet it counts as well because it is not blank.
             rows.push_back("RRRR");
             rows.push_back("....");
             one = Text(rows);
         },
         FindingKind::LineCount, LevelFileKind::One, 41, 0, "rows 41 to 42 are ignored"},
        {"an LF among CR LF",
         [](std::string& one, std::string&) {
             Rows rows = OpenLevel();
             // Rows 1 to 6 go into head and rows 8 to 40 into tail; row 7 is written between them
             // with a bare LF. The finding's column 41 is where that line end stands, just after
             // the 40 letters.
             Rows head(rows.begin(), rows.begin() + 6), tail(rows.begin() + 7, rows.end());
             one = Text(head) + rows[6] + "\n" + Text(tail);
         },
         FindingKind::MixedLineEnds, LevelFileKind::One, 7, 41, "ends with LF, but row 1"},
        {"a lone CR among LF",
         [](std::string&, std::string& two) {
             Rows rows = OpenLevel();
             // The same split around row 12, with LF as the usual line end and a lone CR as the
             // odd one. The CR has to end its line, or rows 12 and 13 would run together and bring
             // findings about length and line count.
             Rows head(rows.begin(), rows.begin() + 11), tail(rows.begin() + 12, rows.end());
             two = Text(head, "\n") + rows[11] + "\r" + Text(tail, "\n");
         },
         FindingKind::MixedLineEnds, LevelFileKind::Two, 12, 41, "ends with CR"},
        {"a level-two letter in level one",
         [](std::string& one, std::string&) {
             Rows rows = OpenLevel();
             Put(rows, 11, 5, 'T');
             one = Text(rows);
         },
         FindingKind::OtherFileLetter, LevelFileKind::One, 5, 11, "slab of Level2.dat"},
        {"a level-one letter in level two",
         [](std::string&, std::string& two) {
             Rows rows = OpenLevel();
             Put(rows, 2, 30, 'B');
             two = Text(rows);
         },
         FindingKind::OtherFileLetter, LevelFileKind::Two, 30, 2, "wall (muro02) of Level.dat"},
        {"a letter on row 30 of a file of lone CR line ends",
         [](std::string& one, std::string&) {
             Rows rows = OpenLevel();
             Put(rows, 3, 30, 'V');
             // With CR as the only line end, the letter is placed at row 30 only if each CR is
             // counted as a line end. The ends are uniform, so they give no finding themselves.
             one = Text(rows, "\r");
         },
         FindingKind::OtherFileLetter, LevelFileKind::One, 30, 3, "rail of Level2.dat"},
        {"a lower-case letter",
         [](std::string& one, std::string&) {
             Rows rows = OpenLevel();
             Put(rows, 7, 8, 'r');
             one = Text(rows);
         },
         FindingKind::UnknownCharacter, LevelFileKind::One, 8, 7, "'r' means nothing"},
        {"a control byte",
         [](std::string&, std::string& two) {
             Rows rows = OpenLevel();
             // An unprintable byte is named by its hexadecimal value, while the lower-case letter
             // in the case above is quoted as it is. The last cell of the grid is used, so the far
             // edge of the scan is covered too.
             Put(rows, 40, 40, '\x01');
             two = Text(rows);
         },
         FindingKind::UnknownCharacter, LevelFileKind::Two, 40, 40, "byte 0x01"},
        {"the start cell holds a wall",
         [](std::string& one, std::string&) {
             Rows rows = OpenLevel();
             Put(rows, kStartColumn, kStartRow, 'B');
             one = Text(rows);
         },
         FindingKind::StartBlocked, LevelFileKind::One, 19, 40, "'B', a wall"},
        {"the start cell holds an invisible block",
         [](std::string& one, std::string&) {
             Rows rows = OpenLevel();
             Put(rows, kStartColumn, kStartRow, 'I');
             one = Text(rows);
         },
         FindingKind::StartBlocked, LevelFileKind::One, 19, 40, "invisible block"},
        {"a corner cell that touches the open ground only diagonally",
         [](std::string& one, std::string&) {
             Rows rows = OpenLevel();
             // These two walls close the east and south sides of cell (1, 1). Its one open
             // neighbour is then (2, 2), across the corner, so the finding shows that a diagonal
             // step does not count as a way through.
             Put(rows, 2, 1, 'R');
             Put(rows, 1, 2, 'R');
             one = Text(rows);
         },
         FindingKind::Unreachable, LevelFileKind::One, 1, 1, "1 open cell (row 1, column 1)"},
        {"a court behind invisible blocks",
         [](std::string& one, std::string&) {
             Rows rows = OpenLevel();
             // A ring round rows 11..12, columns 21..23.
             for (int column = 20; column <= 24; ++column) {
                 // The top and bottom sides of the ring, corners included; the next loop adds the
                 // left and right sides. Inside remain 2 rows of 3 columns, the 6 open cells the
                 // finding counts, and it is placed at the first of them, row 11, column 21.
                 Put(rows, column, 10, 'I');
                 Put(rows, column, 13, 'I');
             }
             for (int row = 11; row <= 12; ++row) {
                 Put(rows, 20, row, 'I');
                 Put(rows, 24, row, 'I');
             }
             Put(rows, 22, 12, 'P'); // a floor tile inside is open ground
             one = Text(rows);
         },
         FindingKind::Unreachable, LevelFileKind::One, 11, 21,
         "6 open cells (rows 11 to 12, columns 21 to 23)"},
    };
    for (const Case& c : cases) {
        // The fixture resets the world once a test, not once a case, so without this a case would
        // start from whatever state the previous one left.
        ResetWorldState();
        std::string one = Text(OpenLevel()), two = Text(OpenLevel());
        c.make(one, two);
        LevelFileKind file;
        std::vector<LevelFinding> findings = CheckPair(dir, one, two, file);
        // This must stop the test and not just record a failure, because findings.front() below
        // needs an element. The lambda lists each finding with its place, and it runs only when
        // the count is wrong.
        ASSERT_EQ(findings.size(), 1u)
            << c.name << ": " << (findings.empty() ? "none" : "") << [&] {
                   std::string all;
                   for (const LevelFinding& f : findings)
                       all += "\n  " + std::to_string(f.row) + ":" + std::to_string(f.column) +
                              ": " + f.text;
                   return all;
               }();
        const LevelFinding& finding = findings.front();
        EXPECT_EQ(finding.kind, c.kind) << c.name;
        EXPECT_EQ(finding.row, c.row) << c.name;
        EXPECT_EQ(finding.column, c.column) << c.name;
        EXPECT_NE(finding.text.find(c.words), std::string::npos) << c.name << ": " << finding.text;
        EXPECT_EQ(file, c.file) << c.name;
    }
}

// The counterpart of the test above: unusual but valid files must give an empty list. The cases
// mark the edges of the rules, so a check made too strict fails here by name.
TEST_F(LevelCheck, WhatLooksLikeAFaultButIsNotGivesNoFinding) {
    struct Case {
        const char* name;
        std::function<void(std::string& one, std::string& two)> make;
    };
    const Case cases[] = {
        {"clean files", [](std::string&, std::string&) {}},
        {"LF line ends throughout",
         [](std::string& one, std::string&) { one = Text(OpenLevel(), "\n"); }},
        {"no end after the last line",
         [](std::string& one, std::string&) {
             one = Text(OpenLevel());
             // Takes off the two characters CR and LF, so that row 40 ends with the file.
             one.resize(one.size() - 2);
         }},
        {"empty lines after row 40",
         [](std::string& one, std::string&) { one = Text(OpenLevel()) + "\r\n\r\n"; }},
        {"spaces as open ground",
         [](std::string&, std::string& two) { two = Text(Rows(40, std::string(40, ' '))); }},
        {"a one-cell gap between walls is a way through",
         [](std::string& one, std::string&) {
             Rows rows = OpenLevel();
             // The wall spans row 10 except at column 20. Rows 1 to 9 can then be reached through
             // that one cell alone, and a walk that needed more room would report them as shut in.
             for (int column = 1; column <= 40; ++column)
                 if (column != 20)
                     Put(rows, column, 10, 'R');
             one = Text(rows);
         }},
        {"floor tiles and the upper storeys never block",
         [](std::string& one, std::string& two) {
             Rows ground = OpenLevel(), upper = OpenLevel();
             // Both rows run the full width of the grid, so if either letter blocked the way, the
             // ground to the north of it would be reported as unreachable.
             for (int column = 1; column <= 40; ++column) {
                 Put(ground, column, 10, 'P');
                 Put(upper, column, 12, 'Z');
             }
             one = Text(ground);
             two = Text(upper);
         }},
        {"the outer cells are reachable along the fence",
         [](std::string& one, std::string&) {
             Rows rows = OpenLevel();
             // Column 2 is walled from row 1 to row 39 and left open at row 40. Column 1 can then
             // be entered only at the bottom and has to be walked along the edge of the map to its
             // far end.
             for (int row = 1; row <= 40; ++row)
                 Put(rows, 2, row, row == 40 ? '.' : 'B');
             one = Text(rows);
         }},
    };
    for (const Case& c : cases) {
        ResetWorldState();
        std::string one = Text(OpenLevel()), two = Text(OpenLevel());
        c.make(one, two);
        LevelFileKind unused;
        std::vector<LevelFinding> findings = CheckPair(dir, one, two, unused);
        EXPECT_TRUE(findings.empty())
            << c.name << ": " << (findings.empty() ? "" : findings[0].text);
    }
}

TEST_F(LevelCheck, ReachabilityLeavesTheViewerWhereItWas) {
    // Values chosen to be unlike a reset position, so the comparison fails if the search leaves
    // the viewer in a cell it tried or sets it back to zero.
    PosX = 12.5f;
    PosZ = -7.0f;
    FindReachableCells(dir.Write("Level.dat", Text(OpenLevel())));
    EXPECT_FLOAT_EQ(PosX, 12.5f);
    EXPECT_FLOAT_EQ(PosZ, -7.0f);
}

TEST_F(LevelCheck, AHugeFileIsReadUpToTheLimitAndItsExtraLinesCountedOnce) {
    // 200 000 lines of 300 characters: 60 MB, of which the checker reads the first MiB.
    std::string line(300, 'R');
    std::string text;
    // One block is 1000 lines of 300 letters and an LF, 301 000 bytes. Writing it 200 times below
    // makes the big file without ever holding 60 MB in memory.
    text.reserve(301 * 1000);
    for (int i = 0; i < 1000; ++i)
        text += line + "\n";
    std::string path = dir.Path() + "/Level2.dat";
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        for (int i = 0; i < 200; ++i)
            std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    LevelGridText grid = CheckLevelFile(path, LevelFileKind::Two);
    int longLines = 0, counts = 0, letters = 0, tooLong = 0;
    // The lines that end within the limit, and the cut one.
    const std::string lines = std::to_string(kLevelByteLimit / 301 + 1);
    for (const LevelFinding& finding : grid.findings) {
        // Each comparison adds 1 when it holds and 0 when it does not, so one pass counts the four
        // kinds.
        longLines += finding.kind == FindingKind::LongLine;
        counts += finding.kind == FindingKind::LineCount;
        letters += finding.kind == FindingKind::OtherFileLetter;
        tooLong += finding.kind == FindingKind::TooLong;
        if (finding.kind == FindingKind::LineCount) {
            EXPECT_NE(finding.text.find("at least " + lines + " lines"), std::string::npos)
                << finding.text;
        }
        if (finding.kind == FindingKind::TooLong) {
            // Row 0 marks a finding about the file as a whole.
            EXPECT_EQ(finding.row, 0);
            EXPECT_NE(finding.text.find("longer than 1048576 bytes"), std::string::npos)
                << finding.text;
        }
    }
    EXPECT_EQ(longLines, 40); // only the rows the game reads
    EXPECT_EQ(counts, 1);
    // R belongs to level one, so each of the 40 * 40 = 1600 cells of the grid gives a finding. The
    // 260 further letters on each line give none of their own; the long-line finding covers them.
    EXPECT_EQ(letters, 1600);
    EXPECT_EQ(tooLong, 1);
}

TEST_F(LevelCheck, OnlyAFileLongerThanTheLimitIsCalledTooLong) {
    // A level padded with blank lines up to the limit and one byte either side of it.
    const std::string level = UniformLevel('.');
    // The three sizes fix the boundary: a file of exactly the limit is still accepted and one more
    // byte is too many. The padding is blank lines after row 40, which are no finding in
    // themselves.
    for (size_t size : {kLevelByteLimit - 1, kLevelByteLimit, kLevelByteLimit + 1}) {
        SCOPED_TRACE(size);
        std::string text = level + std::string(size - level.size(), '\n');
        LevelGridText grid = CheckLevelFile(dir.Write("Level2.dat", text), LevelFileKind::Two);
        int tooLong = 0;
        for (const LevelFinding& finding : grid.findings)
            tooLong += finding.kind == FindingKind::TooLong;
        EXPECT_EQ(tooLong, size > kLevelByteLimit ? 1 : 0);
        // Indexes here count from 0, so this is row 40, column 40, the last cell to be filled.
        EXPECT_EQ(grid.cells[39][39], '.') << "the grid is read whole either way";
    }
}

TEST_F(LevelCheck, AFileThatCannotBeReadIsAnErrorNamingIt) {
    const std::string missing = dir.Path() + "/Level.dat";
    const std::string folder = dir.Path() + "/Level2.dat";
    // A folder under the level file's name covers a second way to fail: on Linux it can be opened
    // for reading and the error comes only with the first read. The missing file already fails
    // when it is opened.
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    for (const std::string& path : {missing, folder}) {
        try {
            CheckLevelFile(path, LevelFileKind::One);
            // Reached only if no exception was thrown. An exception of another type is not caught
            // here, and GoogleTest reports it as a failure.
            ADD_FAILURE() << path << " read without an error";
        } catch (const LevelFileError& error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    }
}

// ---- The program -----------------------------------------------------------

int RunTool(const std::string& arguments) {
    // The arguments go to the shell as they stand, so spaces separate them. All output is thrown
    // away, which suits the tests that look at the exit status or at a file the program wrote.
    std::string command = std::string(TOLVARA_LEVEL_TOOL) + " " + arguments + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    // system returns a wait status, not the exit code, so the code has to be unpacked. A command
    // that did not exit normally gives -1, a value no case expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(LevelCheck, TheProgramExitsZeroWhenCleanOneWithFindingsTwoWhenAFileCannotBeRead) {
    ASSERT_EQ(mkdir((dir.Path() + "/Data").c_str(), 0755), 0);
    Rows blocked = OpenLevel();
    Put(blocked, kStartColumn, kStartRow, 'R');
    struct Case {
        const char* name;
        std::string one, two; // "" for no file
        int status;
    };
    const Case cases[] = {
        {"clean", Text(OpenLevel()), Text(OpenLevel()), 0},
        {"start blocked", Text(blocked), Text(OpenLevel()), 1},
        {"level two missing", Text(OpenLevel()), "", 2},
    };
    for (const Case& c : cases) {
        // The cases share one folder, so the files of the previous case must go first. Otherwise
        // "level two missing" would find the Level2.dat written by "start blocked" and exit with
        // 0.
        std::remove((dir.Path() + "/Data/Level.dat").c_str());
        std::remove((dir.Path() + "/Data/Level2.dat").c_str());
        if (!c.one.empty())
            dir.Write("Data/Level.dat", c.one);
        if (!c.two.empty())
            dir.Write("Data/Level2.dat", c.two);
        EXPECT_EQ(RunTool("check " + dir.Path()), c.status) << c.name;
    }
    EXPECT_EQ(RunTool("check " + dir.Path() + " extra"), 2) << "a usage mistake";
}

// Runs the program in FOLDER with the environment settings given (and no
// TOLVARA_DATA from outside); returns its exit status and fills its output.
int RunToolIn(const std::string& folder, const std::string& environment,
              const std::string& arguments, std::string& out, std::string& err) {
    // The shell opens both files after its cd, so the folder has to be an absolute path. In the
    // command below, env applies its settings from left to right: a case's own XDG_CONFIG_HOME
    // comes after the default one and replaces it, and its TOLVARA_DATA comes after the -u that
    // removes an outside value.
    const std::string outFile = folder + "/.out", errFile = folder + "/.err";
    // No settings file of the machine's: a case names its own.
    std::string command = "cd '" + folder + "' && env -u TOLVARA_DATA XDG_CONFIG_HOME='" + folder +
                          "/.no-config' " + environment + " " + TOLVARA_LEVEL_TOOL + " " +
                          arguments + " >'" + outFile + "' 2>'" + errFile + "'";
    int status = std::system(command.c_str());
    // Reads a file whole and then deletes it, so a later run in the same folder starts with
    // neither file there. A file that cannot be opened gives an empty text.
    auto slurp = [](const std::string& path) {
        std::string text;
        if (FILE* file = std::fopen(path.c_str(), "rb")) {
            char buffer[4096];
            size_t got;
            while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
                text.append(buffer, got);
            std::fclose(file);
        }
        std::remove(path.c_str());
        return text;
    };
    out = slurp(outFile);
    err = slurp(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Without a folder the program looks for the Data folder as the game does:
// --data before TOLVARA_DATA before the working directory. Each place holds
// levels of its own, so the exit status tells which pair was read.
TEST_F(LevelCheck, WithoutAFolderTheProgramReadsTheDataFolderTheGameWouldAndNamesIt) {
    const std::string work = dir.Path() + "/work";
    // Makes a folder with a pair of levels in its Data folder. The flag decides the exit status
    // that check gives for it: 0 when clean, 1 with the start blocked. A failed ASSERT leaves just
    // this lambda, which has to return void for that.
    auto makeData = [&](const std::string& folder, bool clean) {
        Rows one = OpenLevel();
        if (!clean)
            Put(one, kStartColumn, kStartRow, 'R'); // one finding: the start is blocked
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
        ASSERT_EQ(mkdir((folder + "/Data").c_str(), 0755), 0) << folder;
        // TempDir::Write takes a name inside its folder, so the folder's path and the slash after
        // it are cut off: "work" remains of the first one.
        const std::string relative = folder.substr(dir.Path().size() + 1);
        dir.Write(relative + "/Data/Level.dat", Text(one));
        dir.Write(relative + "/Data/Level2.dat", Text(OpenLevel()));
    };
    makeData(work, true);
    // The one pair with a finding. The working directory and the option's folder are both clean
    // and both give 0, so for those two it is the folder named in the output that tells them
    // apart.
    makeData(dir.Path() + "/environment", false);
    makeData(dir.Path() + "/option", true);
    const std::string environment = "TOLVARA_DATA='" + dir.Path() + "/environment/Data'";
    // The game's settings file names the option's folder (after a byte-order mark).
    ASSERT_EQ(mkdir((dir.Path() + "/config").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir.Path() + "/config/tolvara").c_str(), 0755), 0);
    dir.Write("config/tolvara/tolvara.conf",
              "\xEF\xBB\xBF# mine\ndata = " + dir.Path() + "/option/Data\n");
    const std::string settings = environment + " XDG_CONFIG_HOME='" + dir.Path() + "/config'";
    struct Case {
        const char* name;
        std::string environment, arguments;
        int status;
        // Compared with the whole first line, including the reason in brackets. An empty string
        // means that no "Data folder:" line may appear anywhere, as when the folder is given as an
        // argument.
        std::string named; // the first line of the output
        const char* level; // how the level file is named in the findings
    };
    // The cases with two or three sources set at once show which of them wins. The relative
    // ../option/Data starts from the working directory, and the output is expected to name it by
    // its full path without the two dots.
    const Case cases[] = {
        {"the working directory's Data", "", "check", 0,
         "Data folder: " + work + "/Data (working directory)", "Data/Level.dat"},
        {"TOLVARA_DATA before the working directory", environment, "check", 1,
         "Data folder: " + dir.Path() + "/environment/Data (TOLVARA_DATA)",
         "/environment/Data/Level.dat:19:40: "},
        {"--data before TOLVARA_DATA", environment, "check --data ../option/Data", 0,
         "Data folder: " + dir.Path() + "/option/Data (--data)", "/option/Data/Level.dat, "},
        {"--data=DATA", "", "check --data=" + dir.Path() + "/environment/Data", 1,
         "Data folder: " + dir.Path() + "/environment/Data (--data)",
         "/environment/Data/Level.dat"},
        {"the settings file's data before TOLVARA_DATA", settings, "check", 0,
         "Data folder: " + dir.Path() + "/option/Data (the setting data at " + dir.Path() +
             "/config/tolvara/tolvara.conf:2)",
         "/option/Data/Level.dat, "},
        {"--data before the settings file", settings,
         "check --data=" + dir.Path() + "/environment/Data", 1,
         "Data folder: " + dir.Path() + "/environment/Data (--data)",
         "/environment/Data/Level.dat"},
        {"a folder given: no search, no name", environment, "check .", 0, "",
         "Data/Level.dat, Data/Level2.dat: no findings"},
        {"map", environment, "map map.png", 0,
         "Data folder: " + dir.Path() + "/environment/Data (TOLVARA_DATA)", "wrote map.png"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(RunToolIn(work, c.environment, c.arguments, out, err), c.status) << c.name << "\n"
                                                                                   << out << err;
        if (!c.named.empty())
            EXPECT_EQ(out.substr(0, out.find('\n')), c.named) << c.name;
        else
            EXPECT_EQ(out.find("Data folder:"), std::string::npos) << c.name << "\n" << out;
        EXPECT_NE(out.find(c.level), std::string::npos) << c.name << "\n" << out;
    }
}

TEST_F(LevelCheck, WithoutAFolderOrDataAnywhereTheProgramNamesEveryPlaceTried) {
    // The installed folder is one of the places searched. If it holds a level, the program finds
    // data there and the failure looked for below cannot happen, so the test is skipped on such a
    // machine.
    if (std::FILE* installed = std::fopen(TOLVARA_INSTALLED_DATA "/Level.dat", "rb")) {
        std::fclose(installed);
        GTEST_SKIP() << "the game's data is installed in " TOLVARA_INSTALLED_DATA;
    }
    ASSERT_EQ(mkdir((dir.Path() + "/Data").c_str(), 0755), 0); // no Level.dat in it
    std::string out, err;
    EXPECT_EQ(RunToolIn(dir.Path(), "", "map out.png", out, err), 2);
    EXPECT_EQ(out, "");
    const std::vector<std::string> places = {dir.Path() +
                                                 "/Data (working directory): no Level.dat in it",
                                             TOLVARA_INSTALLED_DATA " (installed)"};
    // Each place is listed with where it came from. For the local Data folder the reason is
    // expected as well, since that folder exists and only its Level.dat is missing.
    for (const std::string& place : places)
        EXPECT_NE(err.find(place), std::string::npos) << place << " not in\n" << err;
    EXPECT_NE(err.find("--data"), std::string::npos) << err;
    EXPECT_NE(access((dir.Path() + "/out.png").c_str(), F_OK), 0) << "a map was written";
}

// A folder the user named is read or nothing is: a good ./Data must not stand in for it.
TEST_F(LevelCheck, ANamedDataFolderThatWillNotDoIsAnErrorNamingIt) {
    ASSERT_EQ(mkdir((dir.Path() + "/Data").c_str(), 0755), 0);
    dir.Write("Data/Level.dat", Text(OpenLevel()));
    dir.Write("Data/Level2.dat", Text(OpenLevel()));
    struct Case {
        const char* environment;
        const char* arguments;
        const char* names;
    } cases[] = {
        {"TOLVARA_DATA=/nowhere/Data", "check", "TOLVARA_DATA: /nowhere/Data: no such folder"},
        {"", "check --data /nowhere/Data", "--data: /nowhere/Data: no such folder"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(RunToolIn(dir.Path(), c.environment, c.arguments, out, err), 2) << c.arguments;
        // Nothing may reach standard output, not even the line naming a data folder, as no folder
        // was settled on.
        EXPECT_EQ(out, "") << c.arguments;
        EXPECT_NE(err.find(c.names), std::string::npos) << c.names << " not in\n" << err;
    }
}

// A save lock left by a game killed while it saved: check names it and leaves it,
// recover removes it and says so, and then there is nothing left to do.
TEST_F(LevelCheck, RecoverRemovesASaveLockLeftByAKilledSaveAndCheckOnlySaysSo) {
    ASSERT_EQ(mkdir((dir.Path() + "/Data").c_str(), 0755), 0);
    dir.Write("Data/Level.dat", Text(OpenLevel()));
    dir.Write("Data/Level2.dat", Text(OpenLevel()));
    const std::string lock = dir.Write("Data/.tolvara-save-lock", "");
    struct Step {
        const char* arguments;
        int status;
        const char* said; // on stdout for recover, on stderr for check
        bool lockAfter;
    };
    // The order matters, because the steps work on the same folder one after another. The check
    // must leave the lock for the first recover to remove, and the second recover must find it
    // gone. Each step exits with 0: a leftover lock is not counted as a finding.
    const Step steps[] = {
        {"check --data Data", 0, "Data/.tolvara-save-lock: a save lock no one holds", true},
        {"recover --data Data", 0,
         "Data/.tolvara-save-lock, a save lock left by a save that was cut short", false},
        {"recover --data Data", 0, "Data: no save to finish, nothing left by one", false},
    };
    for (const Step& step : steps) {
        std::string out, err;
        EXPECT_EQ(RunToolIn(dir.Path(), "", step.arguments, out, err), step.status)
            << step.arguments;
        // Chooses the stream to search by the command, comparing the first five characters of the
        // arguments with "check".
        const std::string& said = std::strncmp(step.arguments, "check", 5) == 0 ? err : out;
        EXPECT_NE(said.find(step.said), std::string::npos) << step.arguments << ":\n" << said;
        // access returns 0 when the file exists, so this compares the lock's presence with what
        // the step should leave behind.
        EXPECT_EQ(access(lock.c_str(), F_OK) == 0, step.lockAfter) << step.arguments;
    }
}

TEST_F(LevelCheck, TheProgramSaysWhatIsWrongWithItsCommandLine) {
    struct Case {
        const char* arguments;
        const char* says;
    } cases[] = {
        {"", "say check, map or recover"},
        {"draw", "unknown command 'draw'"},
        {"check --data", "option '--data' needs a value"},
        {"check . --data Data", "give DIR or --data, not both"},
        {"map", "too many or too few arguments for map"},
        {"check a b", "too many or too few arguments for check"},
        {"--list-data Data", "--list-data takes no arguments"},
    };
    // The folder is empty and "check a b" names folders that do not exist, yet the messages
    // expected are about the command line. Mistakes there must therefore be reported before any
    // level file is looked for. Each one exits with 2 and prints the usage on the error stream.
    for (const auto& c : cases) {
        std::string out, err;
        EXPECT_EQ(RunToolIn(dir.Path(), "", c.arguments, out, err), 2) << c.arguments;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.arguments << "\n" << err;
        EXPECT_NE(err.find("usage: tolvara-level"), std::string::npos) << c.arguments;
    }
}

// --list-data prints the data set, a line a file: its kind and its name, in
// the table's order, for the scripts that name the files.
TEST_F(LevelCheck, TheProgramListsTheDataSetForScripts) {
    std::string out, err;
    ASSERT_EQ(RunToolIn(dir.Path(), "", "--list-data", out, err), 0) << err;
    std::string expected;
    // The expected text is built from the same table the rest of the code uses, so a file added
    // there needs no change here. What the test holds fixed is the format: kind, one space, name,
    // LF.
    for (const DataFile& file : kDataFiles)
        expected += std::string(DataKindWord(file.kind)) + " " +
                    DataFileName(file) + "\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(err, "");
}

// The size of a PNG file and its RGB pixels, top row first.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb) {
    png_image image;
    // libpng's simplified interface wants the structure zeroed and its version set before the
    // first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // The format is set between the two read calls: the first fills in the picture's size and the
    // second converts to what is asked for here. PNG_IMAGE_SIZE depends on the format too, so the
    // buffer is sized after it, at 3 bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    // The row stride of 0 asks for rows packed without gaps, which the index sum of the map test
    // relies on.
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

TEST_F(LevelCheck, TheMapShowsEachLetterInItsPlaceTheStartAndTheUnreachableCells) {
    ASSERT_EQ(mkdir((dir.Path() + "/Data").c_str(), 0755), 0);
    // The letters stand in different corners of the two levels, so a map with its axes swapped or
    // mirrored, or with the two levels exchanged, puts a wrong colour under at least one of the
    // probes below.
    Rows ground = OpenLevel(), upper = OpenLevel();
    Put(ground, 1, 1, 'R');   // north-west corner
    Put(ground, 40, 40, 'B'); // south-east corner
    Put(ground, 39, 1, 'R');  // shuts cell (40, 1) in with (40, 2)
    Put(ground, 40, 2, 'R');
    Put(upper, 1, 40, 'T'); // south-west corner of the upper storeys
    dir.Write("Data/Level.dat", Text(ground));
    dir.Write("Data/Level2.dat", Text(upper));
    const std::string out = dir.Path() + "/map.png";
    ASSERT_EQ(RunTool("map " + dir.Path() + " " + out), 0);

    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadPng(out, width, height, rgb));
    // Reads the pixel at (dx, dy) from the top left corner of a cell. The position is (y * width +
    // x) * 3 in the packed RGB bytes. The channels are returned as int so that a failed comparison
    // prints numbers and not characters.
    auto colourAt = [&](LevelFileKind kind, int column, int row, int dx, int dy) {
        MapCellPlace place = MapCellCorner(kind, column, row);
        size_t at = (static_cast<size_t>(place.y + dy) * width + place.x + dx) * 3;
        return std::vector<int>{rgb[at], rgb[at + 1], rgb[at + 2]};
    };
    const int middle = kMapCellPixels / 2;
    // An empty cell far from the letters serves as the measure of open ground. The tests compare
    // colours with each other and fix no exact values, so the map's palette can change without
    // breaking them.
    const auto open = colourAt(LevelFileKind::One, 20, 30, middle, middle);
    const auto wallR = colourAt(LevelFileKind::One, 1, 1, middle, middle);
    const auto wallB = colourAt(LevelFileKind::One, 40, 40, middle, middle);
    const auto slab = colourAt(LevelFileKind::Two, 1, 40, middle, middle);
    EXPECT_NE(wallR, open);
    EXPECT_NE(wallB, open);
    EXPECT_NE(wallR, wallB);
    // Compared with an open cell of the same map, since the two maps need not share a ground
    // colour.
    EXPECT_NE(slab, colourAt(LevelFileKind::Two, 40, 1, middle, middle));
    EXPECT_EQ(colourAt(LevelFileKind::One, 1, 40, middle, middle), open) << "level two stays right";
    EXPECT_EQ(colourAt(LevelFileKind::One, 39, 1, middle, middle), wallR);

    // The cell shut in is crossed out in red; an open one is not.
    const auto crossed = colourAt(LevelFileKind::One, 40, 1, 3, 3);
    // The probe lies 3 pixels in from the corner on both axes, on a diagonal of the cross. The
    // bounds ask for a strong red with little green and leave room for the exact shade.
    EXPECT_GT(crossed[0], 180);
    EXPECT_LT(crossed[1], 60);
    // The same offset in an open cell of the same row must show plain ground, which proves that
    // the red above comes from the cross and not from something drawn in each cell.
    EXPECT_EQ(colourAt(LevelFileKind::One, 30, 1, 3, 3), open);
    // The start arrow is red in the middle of its cell on both maps, with open ground round it.
    for (LevelFileKind kind : {LevelFileKind::One, LevelFileKind::Two}) {
        // Probed 2 pixels below the middle, on the body of the arrow. The start cell is in column
        // 40, so the open neighbour compared next is the one to its west.
        const auto arrow = colourAt(kind, kStartColumn, kStartRow, middle, middle + 2);
        EXPECT_GT(arrow[0], 200);
        EXPECT_LT(arrow[1], 80);
        EXPECT_EQ(colourAt(kind, kStartColumn - 1, kStartRow, middle, middle),
                  colourAt(kind, 20, 30, middle, middle));
    }
}

} // namespace
