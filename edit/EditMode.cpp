// EditMode: edit mode's state and commands: placing and removing cells from
// inside the world, undo, the edit target, and the status and message lines.
// Saving, restoring and keeping the edits are edit/EditSaving.cpp's, the
// dispatch of a command edit/EditCommands.cpp's; what they share is
// edit/EditState.h.
#include "edit/EditMode.h"

#include "edit/EditState.h"

#include "edit/LevelSave.h"
#include "gfx/Projection.h"
#include "gfx/WorldLists.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/SavedFiles.h"
#include "world/Grid.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

// ---- State -----------------------------------------------------------------

namespace EditModeState {

constexpr int kGlyphWidth = 10; // pixels a character of the screen text takes

EditState edit;

// How long a message stays above the bottom line, in nanoseconds.
constexpr int64_t kMessageNanoseconds = int64_t{6000} * 1000 * 1000;

// The line above the bottom line: text, from now on for six seconds.
void ShowEditMessage(const std::string& text) {
    edit.message = text;
    edit.messageTime = ClockNow();
}

std::string PathOf(int storey) {
    return edit.folder + "/" + kFileNames[storey];
}

// The piece chosen for a storey.
const Piece& ChosenPiece(int storey) {
    return *PieceOfKey(FileOf(storey), edit.pieceKey[storey]);
}

// The item lists of one storey made again from its edited cells, as the
// level reader makes them (the same letters, the same order).
void ItemsFromCells(int storey) {
    const LevelCells& cells = edit.files[storey].cells;
    ClearCountsOf(FileOf(storey));
    for (int row = 1; row <= kLevelRows; ++row)
        for (int column = 1; column <= kLevelColumns; ++column) {
            const char letter = cells.At(column, row);
            if (storey == 0)
                AddLevelOneCell(column, row, letter);
            else
                AddLevelTwoCell(column, row, letter);
        }
}

// The valid items of each list a storey's file fills, in ItemList's order.
std::vector<std::vector<TMapItem>> ItemsOfStorey(int storey) {
    std::vector<std::vector<TMapItem>> lists;
    for (ItemList list : kItemLists)
        if (FileOfList(list) == FileOf(storey)) {
            const ItemListRef items = ItemsOf(list);
            const size_t valid =
                std::min(items.items.size(), static_cast<size_t>(std::max(0, items.count)));
            lists.emplace_back(items.items.begin(),
                               items.items.begin() + static_cast<std::ptrdiff_t>(valid));
        }
    return lists;
}

bool SameItems(const std::vector<std::vector<TMapItem>>& one,
               const std::vector<std::vector<TMapItem>>& other) {
    if (one.size() != other.size())
        return false;
    for (size_t list = 0; list < one.size(); ++list) {
        if (one[list].size() != other[list].size())
            return false;
        for (size_t n = 0; n < one[list].size(); ++n) {
            const TMapItem& a = one[list][n];
            const TMapItem& b = other[list][n];
            if (a.X != b.X || a.Y != b.Y || a.Z != b.Z || a.Tex != b.Tex)
                return false;
        }
    }
    return true;
}

// Reads both level files from the level folder to edit them. Where the files
// differ from the world the game shows (changed since it read them), the
// world is made from them.
void LoadEditedFiles() {
    bool worldChanged = false;
    for (int storey = 0; storey < 2; ++storey) {
        EditedFile& file = edit.files[storey];
        file = EditedFile{};
        bool cutShort = false;
        file.problem =
            ReadRegularFile(PathOf(storey), kMaxEditableLevelBytes, file.saved, &cutShort);
        if (file.problem.empty() && cutShort)
            file.problem = PathOf(storey) + ": larger than the game edits";
        if (!file.problem.empty()) {
            file.saved.clear();
            continue;
        }
        file.loaded = true;
        file.savedCells = file.cells = CellsOfLevelText(file.saved);
        const auto before = ItemsOfStorey(storey);
        ItemsFromCells(storey);
        worldChanged = worldChanged || !SameItems(before, ItemsOfStorey(storey));
    }
    if (worldChanged)
        BuildWorldLists();
    edit.undo.clear();
}

std::string CellName(int column, int row) {
    return std::to_string(column) + "," + std::to_string(row);
}

// Sets one cell, the world's items and the vertex buffers of that cell's chunk with it.
void SetCell(int storey, int column, int row, char letter) {
    edit.files[storey].cells.Set(column, row, letter);
    ItemsFromCells(storey);
    RebuildWorldListsAt(column, row, storey == 0, storey == 1);
}

bool CanEdit() {
    const EditedFile& file = edit.files[edit.storey];
    if (!file.loaded)
        ShowEditMessage("cannot edit " + std::string(kFileNames[edit.storey]) + ": " +
                        file.problem);
    return file.loaded;
}

// The cell a place or a clear acts on: false, with the reason said, when the
// file cannot be edited or nothing is in aim.
static bool AimedEditTarget(EditTarget& target) {
    if (!CanEdit())
        return false;
    target = CurrentEditTarget();
    if (!target.found)
        ShowEditMessage("nothing in aim: look at the ground or a wall within 10 cells");
    return target.found;
}

// An action edit mode did not do; the message says why.
EditOutcome Refused() {
    return {EditResult::Refused};
}

EditOutcome PlacePiece() {
    EditTarget target;
    if (!AimedEditTarget(target))
        return Refused();
    const Piece& piece = ChosenPiece(edit.storey);
    const int column = target.placeColumn, row = target.placeRow;
    const std::string where = CellName(column, row);
    if (piece.stopsWalking && column == kStartColumn && row == kStartRow) {
        ShowEditMessage("refused: no " + std::string(piece.name) + " on the start cell " + where);
        return Refused();
    }
    if (piece.stopsWalking && EyeWithinReachOf(column, row)) {
        ShowEditMessage("refused: you stand at " + where + "; step away first");
        return Refused();
    }
    EditedFile& file = edit.files[edit.storey];
    const char before = file.cells.At(column, row);
    if (before == piece.letter) {
        ShowEditMessage("already a " + std::string(piece.name) + " at " + where);
        return Refused();
    }
    SetCell(edit.storey, column, row, piece.letter);
    edit.undo.push_back({edit.storey, column, row, before, piece.letter});
    ShowEditMessage("placed " + std::string(piece.name) + " at " + where);
    return {EditResult::Placed, edit.storey, column, row};
}

EditOutcome ClearCell() {
    EditTarget target;
    if (!AimedEditTarget(target))
        return Refused();
    const int column = target.column, row = target.row;
    EditedFile& file = edit.files[edit.storey];
    const char before = file.cells.At(column, row);
    if (PieceOf(FileOf(edit.storey), before) == nullptr) {
        ShowEditMessage("nothing to clear at " + CellName(column, row));
        return Refused();
    }
    SetCell(edit.storey, column, row, kEmptyCell);
    edit.undo.push_back({edit.storey, column, row, before, kEmptyCell});
    ShowEditMessage("cleared " + CellName(column, row));
    return {EditResult::Cleared, edit.storey, column, row};
}

EditOutcome UndoEdit() {
    if (edit.undo.empty()) {
        ShowEditMessage("nothing to undo since the last save");
        return Refused();
    }
    const CellChange change = edit.undo.back();
    const Piece* putBack = PieceOf(FileOf(change.storey), change.before);
    if (putBack != nullptr && putBack->stopsWalking &&
        EyeWithinReachOf(change.column, change.row)) {
        ShowEditMessage("cannot undo yet: it puts a wall back at " +
                        CellName(change.column, change.row) + ", where you stand; step away first");
        return Refused();
    }
    edit.undo.pop_back();
    SetCell(change.storey, change.column, change.row, change.before);
    ShowEditMessage("undone at " + CellName(change.column, change.row) + " in " +
                    kFileNames[change.storey]);
    return {EditResult::Undone, change.storey, change.column, change.row};
}

void ToggleEditMode() {
    edit.on = !edit.on;
    ShowEditMessage("");
    if (edit.on && !HasUnsavedEdits() && !edit.shared)
        LoadEditedFiles();
    if (edit.on)
        for (const EditedFile& file : edit.files)
            if (!file.loaded)
                ShowEditMessage("cannot edit: " + file.problem);
}

} // namespace EditModeState

using namespace EditModeState;

void ResetEditMode() {
    edit = EditState{};
}

void SayInEditMode(const std::string& text) {
    ShowEditMessage(text);
}

void ReadEditedFilesAgain() {
    if (edit.on && !edit.shared)
        LoadEditedFiles();
}

void EditSharedTown(const std::string& notYet) {
    edit.shared = true;
    for (EditedFile& file : edit.files) {
        file = EditedFile{};
        file.problem = notYet;
    }
    edit.undo.clear();
}

bool EditingSharedTown() {
    return edit.shared;
}

void ShowTownCells(const LevelCells& ground, const LevelCells& above) {
    // Beyond this many cells changed at once, the whole world is built again.
    constexpr size_t kMostCellsRebuilt = 64;
    const LevelCells* town[2] = {&ground, &above};
    bool whole = false;
    std::vector<CellChange> changed;
    for (int storey = 0; storey < 2; ++storey) {
        EditedFile& file = edit.files[storey];
        if (!file.loaded) {
            file = EditedFile{};
            file.loaded = true;
            whole = true;
        } else {
            for (int row = 1; row <= kLevelRows; ++row)
                for (int column = 1; column <= kLevelColumns; ++column)
                    if (file.cells.At(column, row) != town[storey]->At(column, row))
                        changed.push_back({storey, column, row, 0, 0});
            // An edit edit mode made is the town's already: saved with it too.
            if (file.cells == *town[storey] && file.savedCells == *town[storey])
                continue;
        }
        file.cells = file.savedCells = *town[storey];
        file.saved = WriteLevelCells("", file.cells);
        ItemsFromCells(storey);
    }
    if (whole || changed.size() > kMostCellsRebuilt) {
        BuildWorldLists();
        return;
    }
    for (const CellChange& cell : changed)
        RebuildWorldListsAt(cell.column, cell.row, cell.storey == 0, cell.storey == 1);
}

char EditedCell(EditStorey storey, int column, int row) {
    const EditedFile& file = edit.files[static_cast<int>(storey)];
    return file.loaded ? file.cells.At(column, row) : '\0';
}

bool EditModeOn() {
    return edit.on;
}

const std::string& LevelFolder() {
    return edit.folder;
}

bool HasUnsavedEdits() {
    for (const EditedFile& file : edit.files)
        if (file.loaded && file.cells != file.savedCells)
            return true;
    return false;
}

EditTarget CurrentEditTarget() {
    // What stops the ray is what the viewer bumps into: the pieces that stop
    // walking in the world as it is now, each in its cell.
    LevelCells solid;
    AnyItemThatStopsWalking([&](const TMapItem& item, ItemList list) {
        const int column = CellAlong(item.X), row = CellAlong(item.Z);
        if (OnGrid(column, row))
            solid.Set(column, row, PieceOfItem(list, item.Tex).letter);
        return false;
    });
    return FindEditTarget(-PosX, -PosY, -PosZ, Yaw, Pitch, solid);
}

// The text cut to the characters that fit width pixels.
static std::string Fitted(std::string text, int32_t width) {
    const int fits = width / kGlyphWidth - 1;
    if (fits <= 0)
        return "";
    if (static_cast<int>(text.size()) > fits)
        text.resize(static_cast<size_t>(fits));
    return text;
}

std::string EditStatusLine(int32_t width) {
    const Piece& piece = ChosenPiece(edit.storey);
    const EditTarget target = CurrentEditTarget();
    std::string line = std::string("Edit ") + kFileNames[edit.storey];
    if (edit.folder != kGameDataFolder)
        line += " (own copy)";
    line += " | " + std::string(1, piece.editKey) + " " + piece.name;
    line += " | cell " + (target.found ? CellName(target.column, target.row) : std::string("-"));
    line += edit.shared ? " | shared" : HasUnsavedEdits() ? " | unsaved" : " | saved";
    return Fitted(line, width);
}

// The text broken into lines that fit width pixels, between words where it
// can, joined by '\n'.
static std::string Wrapped(const std::string& text, int32_t width) {
    const size_t fits = static_cast<size_t>(std::max(0, width / kGlyphWidth - 1));
    if (fits == 0)
        return "";
    std::string wrapped, line;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        std::string word = text.substr(at, end - at);
        at = end + 1;
        while (word.size() > fits) { // a word wider than the window: cut where it must
            if (!line.empty())
                wrapped += line + "\n";
            line.clear();
            wrapped += word.substr(0, fits) + "\n";
            word.erase(0, fits);
        }
        if (line.empty())
            line = word;
        else if (line.size() + 1 + word.size() <= fits)
            line += " " + word;
        else {
            wrapped += line + "\n";
            line = word;
        }
    }
    return wrapped + line;
}

std::string EditMessageLine(int32_t width) {
    if (ClockNow() - edit.messageTime >= kMessageNanoseconds)
        return "";
    return Wrapped(edit.message, width);
}

int64_t EditMessageEndsAt() {
    if (edit.message.empty() || ClockNow() - edit.messageTime >= kMessageNanoseconds)
        return 0;
    return edit.messageTime + kMessageNanoseconds;
}

// ---- Drawing ---------------------------------------------------------------

FrameOverlays EditFrameOverlays(int32_t width) {
    FrameOverlays overlays;
    overlays.message = EditMessageLine(width); // F12 and F5 say theirs outside edit mode too
    if (!edit.on)
        return overlays;
    const EditTarget target = CurrentEditTarget();
    overlays.outlined = target.found;
    overlays.column = target.column;
    overlays.row = target.row;
    overlays.groundStorey = edit.storey == 0;
    overlays.face = target.face;
    overlays.editLines = true;
    overlays.status = EditStatusLine(width);
    return overlays;
}
