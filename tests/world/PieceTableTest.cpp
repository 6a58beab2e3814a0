// The piece table against what the pieces do: every piece read from its
// file lands in its list with its material, one that stops walking stops the
// viewer from each side and one that does not lets it through, the checker
// explains its letter as the table does, and the docs show the table.
#include "tests/support/SourceFiles.h"
#include "world/Grid.h"
#include "world/LevelCheck.h"
#include "world/Levels.h"
#include "world/Viewer.h"
#include "world/WorldReset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The piece's cell, in open ground well inside the fence.
constexpr int kColumn = 20, kRow = 20;

// A level file of 40 rows that holds only the piece's letter at its cell.
std::string LevelWithOnly(char letter) {
    std::string text;
    for (int row = 1; row <= kLevelRows; ++row) {
        std::string line(kLevelColumns, '.');
        if (row == kRow)
            line[kColumn - 1] = letter;
        text += line + "\r\n";
    }
    return text;
}

// Reads the text as the piece's file is read, into emptied lists.
void ReadAsItsFile(const Piece& piece, const std::string& text) {
    ClearItemLists();
    ClearCountsOf(piece.file);
    ScanLevelText(text.data(), text.size(),
                  piece.file == LevelFileKind::One ? AddLevelOneCell : AddLevelTwoCell);
}

class PieceTable : public ::testing::Test {
  protected:
    void SetUp() override { ResetWorld(); }
    void TearDown() override { ResetWorld(); }
};

TEST_F(PieceTable, EveryPieceIsReadIntoItsListWithItsMaterial) {
    for (const Piece& piece : kPieces) {
        SCOPED_TRACE(piece.name);
        ReadAsItsFile(piece, LevelWithOnly(piece.letter));
        for (ItemList list : kItemLists) {
            const ItemListRef items = ItemsOf(list);
            ASSERT_EQ(items.count, list == piece.list ? 1 : 0);
        }
        const TMapItem& item = ItemsOf(piece.list).items[0];
        EXPECT_EQ(item.X, CellX(kColumn));
        EXPECT_EQ(item.Z, CellZ(kRow));
        EXPECT_EQ(item.Tex, piece.material);
        EXPECT_EQ(&PieceOfItem(piece.list, item.Tex), &piece);
        // A letter of the other file is an empty cell.
        const Piece copy{piece.file == LevelFileKind::One ? LevelFileKind::Two : LevelFileKind::One,
                         piece.letter,
                         piece.list,
                         piece.material,
                         false,
                         false,
                         '1',
                         "",
                         "",
                         {}};
        ReadAsItsFile(copy, LevelWithOnly(piece.letter));
        for (ItemList list : kItemLists)
            EXPECT_EQ(ItemsOf(list).count, 0) << "read from the other file";
    }
}

// Walking 24 units straight at the piece's cell from two cells away, from the
// west, east, north and south: a piece that stops walking holds the eye on its
// own side, outside its reach (and no farther back than one probed step);
// any other lets it walk through to the cell beyond.
TEST_F(PieceTable, APieceThatStopsWalkingStopsTheViewerFromEachSideAndNoOtherDoes) {
    const struct Side {
        const char* name;
        int dColumn, dRow; // where the walk starts, in cells from the piece
    } sides[] = {{"west", -2, 0}, {"east", 2, 0}, {"north", 0, -2}, {"south", 0, 2}};
    const float centreX = CellX(kColumn), centreZ = CellZ(kRow);
    for (const Piece& piece : kPieces) {
        ReadAsItsFile(piece, LevelWithOnly(piece.letter));
        for (const Side& side : sides) {
            SCOPED_TRACE(std::string(piece.name) + " from the " + side.name);
            PlaceViewer(kColumn + side.dColumn, kRow + side.dRow);
            // Toward the piece and on to the cell beyond it, 24 units (the
            // translation moves opposite to the eye).
            MoveViewerBy(static_cast<float>(side.dColumn) * 2.0f * kCellSize,
                         static_cast<float>(side.dRow) * 2.0f * kCellSize);
            // Where the eye stands, along the walk, from the piece's centre
            // toward where it started: positive on the starting side.
            const float along = side.dColumn != 0
                                    ? (-PosX - centreX) * static_cast<float>(side.dColumn / 2)
                                    : (-PosZ - centreZ) * static_cast<float>(side.dRow / 2);
            const float across = side.dColumn != 0 ? -PosZ - centreZ : -PosX - centreX;
            EXPECT_FLOAT_EQ(across, 0.0f) << "a straight walk stays straight";
            if (piece.stopsWalking) {
                EXPECT_GE(along, kCollisionHalf) << "the eye came into the piece's reach";
                EXPECT_LE(along, 2.0f * kCollisionHalf) << "stopped short of the piece";
            } else {
                EXPECT_NEAR(along, -2.0f * kCellSize, 1e-3) << "the walk did not go through";
            }
        }
    }
}

TEST_F(PieceTable, TheCheckerExplainsEachLetterAsTheTableDoes) {
    for (const Piece& piece : kPieces) {
        SCOPED_TRACE(piece.name);
        ASSERT_NE(LetterMeaning(piece.file, piece.letter), nullptr);
        EXPECT_STREQ(LetterMeaning(piece.file, piece.letter), piece.meaning);
        EXPECT_EQ(IsBlockingLetter(piece.letter),
                  piece.file == LevelFileKind::One && piece.stopsWalking);
    }
    for (char other : {'.', ' ', 'r', '0', '\0'}) {
        EXPECT_EQ(LetterMeaning(LevelFileKind::One, other), nullptr) << other;
        EXPECT_EQ(LetterMeaning(LevelFileKind::Two, other), nullptr) << other;
    }
}

TEST(PieceTableDocs, TheLevelsPageShowsTheTable) {
    const std::string page = SourceFile("docs/levels.md");
    ASSERT_FALSE(page.empty());
    EXPECT_NE(page.find(PieceTableMarkdown()), std::string::npos)
        << "docs/levels.md's table of letters should read:\n"
        << PieceTableMarkdown();
}

// The README's and the man page's words on edit mode name every piece, as the
// editor names it, in the table's order (backticks and line breaks aside).
TEST(PieceTableDocs, TheReadmeAndTheManPageNameEveryPieceInKeyOrder) {
    const auto plain = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '`')
                continue;
            const char shown = c == '\n' || c == '\t' ? ' ' : c;
            if (shown != ' ' || (!out.empty() && out.back() != ' '))
                out += shown;
        }
        return out;
    };
    const struct {
        const char* name;
        std::string text;
        const char* from; // where the words on the pieces start
    } texts[] = {{"README.md", SourceFile("README.md"), "The pieces"},
                 {"the man page's row", PiecesManPageRow(), "choose the piece:"}};
    for (const auto& text : texts) {
        SCOPED_TRACE(text.name);
        const std::string page = plain(text.text);
        size_t at = page.find(text.from);
        ASSERT_NE(at, std::string::npos);
        for (const Piece& piece : kPieces) {
            const size_t found = page.find(piece.name, at);
            ASSERT_NE(found, std::string::npos) << piece.name << " missing or out of order";
            at = found + std::string(piece.name).size();
        }
    }
}

} // namespace
