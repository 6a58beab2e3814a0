// The man page filled in from the tables: each table's rows land in their
// section of packaging/tolvara.6.in, nothing of a marker is left, and a
// template with a marker missing, twice or unknown stops the build with
// what is wrong.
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
    const std::string page = SourceFile("packaging/tolvara.6.in");
    ASSERT_FALSE(page.empty());
    std::string filled, problem;
    ASSERT_TRUE(FillManPage(page, filled, problem)) << problem;
    EXPECT_EQ(filled.find("\n.\\\" rows:"), std::string::npos) << "a marker line left";
    const struct {
        const char* section;
        std::string rows;
    } parts[] = {{"CONTROLS", ControlsManPage()},
                 {"EDIT MODE", PiecesManPageRow()},
                 {"FILES", DataFilesManPage()}};
    for (const auto& part : parts) {
        SCOPED_TRACE(part.section);
        ASSERT_FALSE(part.rows.empty());
        EXPECT_NE(Section(filled, part.section).find(part.rows), std::string::npos);
    }
    // What the rows say: every picture by name, the pieces in edit-key order.
    for (int n = 0; n < kPictureCount; ++n)
        EXPECT_NE(Section(filled, "FILES").find(std::string(".B ") + DataFileName(PictureFile(n))),
                  std::string::npos)
            << DataFileName(PictureFile(n));
    EXPECT_NE(filled.find("1 2 3 4\tT{\nchoose the piece: on the ground storey R wall, B wall, "
                          "I invisible block, P floor tile; above, T slab, V rail, L tower, Z "
                          "tower\nT}\n"),
              std::string::npos);
    EXPECT_NE(filled.find(".TP\n.B muro01.jpg\nRed brick, on the pieces \\fBR\\fR, \\fBZ\\fR.\n"),
              std::string::npos);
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
        {"the pictures' marker missing", ".TH X 6\n" + controls + pieces, "rows: pictures' once, not 0"},
        {"the pieces' twice", controls + pieces + pieces + pictures, "rows: pieces' once, not 2"},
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
    ASSERT_TRUE(FillManPage(".TH X 6\n" + controls + pieces + kManPagePicturesMarker, filled,
                            problem))
        << problem;
    EXPECT_EQ(filled, ".TH X 6\n" + ControlsManPage() + PiecesManPageRow() + DataFilesManPage());
}

} // namespace
