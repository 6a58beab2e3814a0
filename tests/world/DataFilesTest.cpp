// The data set's table against the Data folder and the docs: every file of
// the table is in the source tree's Data/, every level file and picture there
// is in the table, and docs/levels.md lists the table.
#include "tests/support/SourceFiles.h"
#include "world/DataFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(DataFiles, TheTableIsTheSourceTreesDataFolder) {
    const fs::path folder = fs::path(TOLVARA_SOURCE_DIR) / "Data";
    std::set<std::string> named;
    for (const DataFile& file : kDataFiles) {
        named.insert(DataFileName(file));
        EXPECT_TRUE(fs::is_regular_file(folder / DataFileName(file))) << file.path;
    }
    EXPECT_EQ(named.size(), std::size(kDataFiles)) << "a file named twice";
    // What the game's saves leave beside a level (.bak, .unsaved, ...) is no data file.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".dat" || extension == ".jpg" || extension == ".ogg") {
            EXPECT_EQ(named.count(entry.path().lexically_relative(folder).string()), 1u)
                << entry.path() << " is in Data/ but not in world/DataFiles.h";
        }
    }
}

TEST(DataFiles, EveryPieceMaterialIsDrawnByOnePicture) {
    for (const Piece& piece : kPieces) {
        if (piece.material == Material::None)
            continue;
        const int n = PictureOfMaterial(piece.material);
        ASSERT_GE(n, 0) << piece.name;
        EXPECT_EQ(PictureFile(n).kind, DataKind::Picture) << piece.name;
    }
    EXPECT_EQ(PictureOfMaterial(Material::None), -1);
    EXPECT_EQ(kPictureCount + DataFileCount(DataKind::Level) + kSoundCount,
              static_cast<int>(std::size(kDataFiles)));
}

TEST(DataFilesDocs, TheLevelsPageListsTheDataSet) {
    const std::string page = SourceFile("docs/levels.md");
    ASSERT_FALSE(page.empty());
    EXPECT_NE(page.find(DataFilesMarkdown()), std::string::npos)
        << "docs/levels.md's list of the data set should read:\n"
        << DataFilesMarkdown();
}

} // namespace
