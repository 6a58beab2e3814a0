// DataFiles: the files of the Data folder the game reads, named once.
//
// Owns the table of the data set: the two level files, the pictures and the
// sounds, each with what it is for. Start-up loads the pictures in the table's order into
// their textures (gfx/Materials), a material of the pieces (world/Grid.h) is
// drawn with the picture that names it, `tolvara-level --list-data` prints
// the table for the scripts, the game's sound rules (game/Sounds) play the
// sounds by their paths, and docs/levels.md shows it (a test holds the
// page to it). The package and the page carry the Data folder whole, as
// committed (scripts/committed-data.sh), so a new file needs no change there.
#pragma once

#include "world/Grid.h"

#include <string>

// What a file of the data set is.
enum class DataKind { Level, Picture, Sound };

// One file of the data set.
struct DataFile {
    const char* path; // as the game reads it, from the folder that holds Data/
    DataKind kind;
    Material material; // the pieces' material a picture draws; Material::None for none
    bool sharp;        // a picture magnified without blending (the sky's faces)
    const char* what;  // what it is for, as docs/levels.md says it (with the pieces it draws)
};

// The folder every path of the table starts with.
constexpr const char* kDataFolderPrefix = "Data/";
constexpr size_t kDataFolderPrefixLength = 5;

// The data set, the level files first, the pictures in the order start-up
// loads them, then the sounds (Ogg Vorbis, made by tools/MakeSounds).
inline constexpr DataFile kDataFiles[] = {
    {"Data/Level.dat", DataKind::Level, Material::None, false, "the ground storey"},
    {"Data/Level2.dat", DataKind::Level, Material::None, false, "the four storeys above"},
    {"Data/Wall.jpg", DataKind::Picture, Material::None, false, "a wall picture no surface uses"},
    {"Data/FR.jpg", DataKind::Picture, Material::None, true, "the sky box's front face"},
    {"Data/BK.jpg", DataKind::Picture, Material::None, true, "the sky box's back face"},
    {"Data/LF.jpg", DataKind::Picture, Material::None, true, "the sky box's left face"},
    {"Data/RT.jpg", DataKind::Picture, Material::None, true, "the sky box's right face"},
    {"Data/DN.jpg", DataKind::Picture, Material::None, false, "the ground"},
    {"Data/UP.jpg", DataKind::Picture, Material::None, true, "the sky box's top"},
    {"Data/muro.jpg", DataKind::Picture, Material::None, false, "the fence around the town"},
    {"Data/muro01.jpg", DataKind::Picture, Material::Muro01, false, "red brick"},
    {"Data/muro02.jpg", DataKind::Picture, Material::Muro02, false, "grey stone"},
    {"Data/piso01.jpg", DataKind::Picture, Material::None, false, "floor tiles and slabs"},
    {"Data/sounds/step-ground-1.ogg", DataKind::Sound, Material::None, false,
     "a footstep on the open ground (one of four)"},
    {"Data/sounds/step-ground-2.ogg", DataKind::Sound, Material::None, false,
     "a footstep on the open ground"},
    {"Data/sounds/step-ground-3.ogg", DataKind::Sound, Material::None, false,
     "a footstep on the open ground"},
    {"Data/sounds/step-ground-4.ogg", DataKind::Sound, Material::None, false,
     "a footstep on the open ground"},
    {"Data/sounds/step-tile-1.ogg", DataKind::Sound, Material::None, false,
     "a footstep on floor tiles (one of four)"},
    {"Data/sounds/step-tile-2.ogg", DataKind::Sound, Material::None, false,
     "a footstep on floor tiles"},
    {"Data/sounds/step-tile-3.ogg", DataKind::Sound, Material::None, false,
     "a footstep on floor tiles"},
    {"Data/sounds/step-tile-4.ogg", DataKind::Sound, Material::None, false,
     "a footstep on floor tiles"},
    {"Data/sounds/bump.ogg", DataKind::Sound, Material::None, false,
     "walking into a wall or block"},
    {"Data/sounds/place.ogg", DataKind::Sound, Material::None, false, "edit mode: a piece placed"},
    {"Data/sounds/remove.ogg", DataKind::Sound, Material::None, false, "edit mode: a cell cleared"},
    {"Data/sounds/undo.ogg", DataKind::Sound, Material::None, false, "edit mode: an edit undone"},
    {"Data/sounds/saved.ogg", DataKind::Sound, Material::None, false, "edit mode: the edits saved"},
    {"Data/sounds/not-saved.ogg", DataKind::Sound, Material::None, false,
     "edit mode: a save that did not write the files (or kept them beside as .mine)"},
    {"Data/sounds/refused.ogg", DataKind::Sound, Material::None, false,
     "edit mode: an action refused"},
    {"Data/sounds/outdoors.ogg", DataKind::Sound, Material::None, false,
     "the outdoor bed: wind and far-off birds, over and over"},
};

// A file's name in the Data folder: "FR.jpg".
constexpr const char* DataFileName(const DataFile& file) {
    return file.path + kDataFolderPrefixLength;
}

// The word --list-data prints for a kind.
constexpr const char* DataKindWord(DataKind kind) {
    return kind == DataKind::Level ? "level" : kind == DataKind::Picture ? "picture" : "sound";
}

// How many files of a kind the data set has.
constexpr int DataFileCount(DataKind kind) {
    int count = 0;
    for (const DataFile& file : kDataFiles)
        count += file.kind == kind ? 1 : 0;
    return count;
}
constexpr int kPictureCount = DataFileCount(DataKind::Picture);

// The nth picture, from 0.
constexpr const DataFile& PictureFile(int n) {
    for (const DataFile& file : kDataFiles)
        if (file.kind == DataKind::Picture && n-- == 0)
            return file;
    throw "no such picture";
}

// Whether two paths are the same text.
constexpr bool SamePath(const char* a, const char* b) {
    while (*a != '\0' && *a == *b)
        ++a, ++b;
    return *a == *b;
}

constexpr int kSoundCount = DataFileCount(DataKind::Sound);

// The nth sound, from 0.
constexpr const DataFile& SoundFile(int n) {
    for (const DataFile& file : kDataFiles)
        if (file.kind == DataKind::Sound && n-- == 0)
            return file;
    throw "no such sound";
}

// The sound (its n) at a path; a path that is no sound's fails to compile
// where a constant is asked for.
constexpr int SoundAt(const char* path) {
    for (int n = 0; n < kSoundCount; ++n) {
        if (SamePath(SoundFile(n).path, path))
            return n;
    }
    throw "no sound at that path";
}

// The picture (its n) that draws a material; -1 for none.
constexpr int PictureOfMaterial(Material material) {
    for (int n = 0; material != Material::None && n < kPictureCount; ++n)
        if (PictureFile(n).material == material)
            return n;
    return -1;
}

// The picture (its n) at a path; a path that is no picture's fails to compile
// where a constant is asked for.
constexpr int PictureAt(const char* path) {
    for (int n = 0; n < kPictureCount; ++n) {
        if (SamePath(PictureFile(n).path, path))
            return n;
    }
    throw "no picture at that path";
}

// Every path starts with Data/; a material is drawn by one picture at most,
// and every piece's material by one.
constexpr bool DataFilesKeepTheirRules() {
    for (const DataFile& file : kDataFiles)
        for (size_t n = 0; n < kDataFolderPrefixLength; ++n)
            if (file.path[n] != kDataFolderPrefix[n] || file.path[kDataFolderPrefixLength] == '\0')
                return false;
    for (int n = 0; n < kPictureCount; ++n)
        if (PictureFile(n).material != Material::None &&
            PictureOfMaterial(PictureFile(n).material) != n)
            return false;
    for (const Piece& piece : kPieces)
        if (piece.material != Material::None && PictureOfMaterial(piece.material) < 0)
            return false;
    return true;
}
static_assert(DataFilesKeepTheirRules(),
              "a data file outside Data/, a material drawn by two pictures, or a piece's "
              "material drawn by none");

// The letters of the pieces a picture of a material draws, each between
// before and after, with commas between; empty for a picture of none.
inline std::string LettersDrawnBy(const DataFile& file, const char* before, const char* after) {
    std::string letters;
    for (const Piece& piece : kPieces)
        if (file.material != Material::None && piece.material == file.material)
            letters += std::string(letters.empty() ? "" : ", ") + before + piece.letter + after;
    return letters;
}

// docs/levels.md's list of the data set: a line a file, in the table's order,
// a picture of a material with the letters of the pieces it draws.
inline std::string DataFilesMarkdown() {
    std::string list;
    for (const DataFile& file : kDataFiles) {
        list += std::string("- `") + DataFileName(file) + "`: " + file.what;
        const std::string letters = LettersDrawnBy(file, "`", "`");
        list += (letters.empty() ? "" : ", on the pieces " + letters) + "\n";
    }
    return list;
}

// The man page's list of the pictures (roff): a tagged paragraph a picture,
// in the table's order, a picture of a material with the letters of the
// pieces it draws.
inline std::string DataFilesManPage() {
    std::string list;
    for (const DataFile& file : kDataFiles) {
        if (file.kind != DataKind::Picture)
            continue;
        std::string what = file.what;
        if (!what.empty() && what[0] >= 'a' && what[0] <= 'z')
            what[0] = static_cast<char>(what[0] - 'a' + 'A');
        const std::string letters = LettersDrawnBy(file, "\\fB", "\\fR");
        list += std::string(".TP\n.B ") + DataFileName(file) + "\n" + what +
                (letters.empty() ? "" : ", on the pieces " + letters) + ".\n";
    }
    return list;
}
