// The man pages filled in from the tables: each table's rows land in their
// section of packaging/tolvara.6.in and tolvara-level.6.in, nothing of a
// marker is left, and a template with a marker twice, unknown or none stops
// the build with what is wrong.
#include "game/ManPage.h"

#include "game/Controls.h"
#include "tests/support/SourceFiles.h"
#include "world/DataFiles.h"
#include "world/LevelCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text of a page between the section heading from and the next heading.
std::string Section(const std::string& page, const std::string& from) {
    const size_t start = page.find(".SH " + from + "\n");
    if (start == std::string::npos)
        return "";
    const size_t end = page.find("\n.SH ", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(ManPage, EachTablesRowsLandInTheirSection) {
    const struct {
        const char* page;
        const char* section;
        std::string rows;
    } parts[] = {{"packaging/tolvara.6.in", "CONTROLS", ControlsManPage()},
                 {"packaging/tolvara.6.in", "EDIT MODE", PiecesManPageRow()},
                 {"packaging/tolvara.6.in", "FILES", DataFilesManPage()},
                 {"packaging/tolvara-level.6.in", "LEVEL FILES", LettersManPage()}};
    for (const auto& part : parts) {
        SCOPED_TRACE(std::string(part.page) + " " + part.section);
        std::string filled, problem;
        ASSERT_TRUE(FillManPage(SourceFile(part.page), filled, problem)) << problem;
        EXPECT_EQ(filled.find("\n.\\\" rows:"), std::string::npos) << "a marker line left";
        ASSERT_FALSE(part.rows.empty());
        EXPECT_NE(Section(filled, part.section).find(part.rows), std::string::npos);
    }
    std::string filled, problem;
    ASSERT_TRUE(FillManPage(SourceFile("packaging/tolvara.6.in"), filled, problem)) << problem;
    // What the rows say: every picture by name, with the letters of the
    // pieces it draws; the pieces in edit-key order (PieceTableDocs).
    const std::string files = Section(filled, "FILES");
    for (int n = 0; n < kPictureCount; ++n) {
        const DataFile& picture = PictureFile(n);
        const size_t at = files.find(std::string(".B ") + DataFileName(picture) + "\n");
        ASSERT_NE(at, std::string::npos) << DataFileName(picture);
        const std::string entry = files.substr(at, files.find(".TP", at) - at);
        for (const Piece& piece : kPieces) {
            if (picture.material != Material::None && piece.material == picture.material) {
                EXPECT_NE(entry.find(std::string("\\fB") + piece.letter + "\\fR"),
                          std::string::npos)
                    << DataFileName(picture) << " draws " << piece.letter;
            }
        }
    }
}

TEST(ManPage, ATemplateThatMarksItsRowsWronglyIsRefused) {
    const std::string controls = std::string(kManPageControlsMarker) + "\n";
    const std::string pieces = std::string(kManPagePiecesMarker) + "\n";
    const std::string pictures = std::string(kManPagePicturesMarker) + "\n";
    const struct {
        const char* what;
        std::string page;
        const char* problem; // words of the reason
    } cases[] = {
        {"no marker", ".TH X 6\n.SH NAME\n", "marks no rows"},
        {"the pieces' twice", controls + pieces + pieces + pictures,
         "the line '.\\\" rows: pieces' 2 times"},
        {"a marker of no table", controls + pieces + pictures + ".\\\" rows: sounds\n",
         "rows there are none of: .\\\" rows: sounds"},
        {"a marker with words after it", controls + ".\\\" rows: pieces too\n" + pictures,
         "none of"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string filled, problem;
        EXPECT_FALSE(FillManPage(c.page, filled, problem));
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
    // The markers alone, the last without its line's end: the rows, in order.
    std::string filled, problem;
    ASSERT_TRUE(
        FillManPage(".TH X 6\n" + controls + pieces + kManPagePicturesMarker, filled, problem))
        << problem;
    EXPECT_EQ(filled, ".TH X 6\n" + ControlsManPage() + PiecesManPageRow() + DataFilesManPage());
}

} // namespace
