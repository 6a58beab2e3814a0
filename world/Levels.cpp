// Levels: the two level files read into the world's item lists.
#include "world/Levels.h"

#include "platform/Files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

std::vector<TMapItem> Walls;
int32_t WallCount = 0;
std::vector<TMapItem> Blocks;
int32_t BlockCount = 0;
std::vector<TMapItem> Floors;
int32_t FloorCount = 0;
std::vector<TMapItem> Slabs;
int32_t SlabCount = 0;
std::vector<TMapItem> Rails;
int32_t RailCount = 0;
std::vector<TMapItem> Towers;
int32_t TowerCount = 0;

void ClearItemLists() {
    for (auto* list : {&Walls, &Blocks, &Floors, &Slabs, &Rails, &Towers}) {
        list->clear();
        list->shrink_to_fit();
    }
    WallCount = BlockCount = FloorCount = SlabCount = RailCount = TowerCount = 0;
}

ItemListRef ItemsOf(ItemList list) {
    switch (list) {
    case ItemList::Walls:
        return {Walls, WallCount};
    case ItemList::Blocks:
        return {Blocks, BlockCount};
    case ItemList::Floors:
        return {Floors, FloorCount};
    case ItemList::Slabs:
        return {Slabs, SlabCount};
    case ItemList::Rails:
        return {Rails, RailCount};
    case ItemList::Towers:
        break;
    }
    return {Towers, TowerCount};
}

void ClearCountsOf(LevelFileKind file) {
    for (ItemList list : kItemLists)
        if (FileOfList(list) == file)
            ItemsOf(list).count = 0;
}

// ---- Level files ----------------------------------------------------------

void AppendItem(std::vector<TMapItem>& list, int32_t& count, const TMapItem& item) {
    count = count + 1;
    list.resize(static_cast<size_t>(count));
    list[static_cast<size_t>(count) - 1] = item;
}

// Where the reading stands in the grid while a level's text streams past. The
// column is counted in 64 bits: no file the reader takes has a line that long.
struct GridCursor {
    int row = 1;
    int64_t column = 1;
    bool lastWasCR = false;
};

// Feeds one piece of level text through the grid; false once past the last row.
// Only the first 40 characters of each of the first 40 lines reach cell. CR LF,
// LF and a lone CR each end one line.
static bool ScanLevelPiece(GridCursor& at, const char* text, size_t size,
                           const std::function<void(int column, int row, char letter)>& cell) {
    for (size_t i = 0; i < size && at.row <= kLevelRows; ++i) {
        const char c = text[i];
        if (c == '\n' && at.lastWasCR) {
            at.lastWasCR = false; // the LF of a CR LF pair
            continue;
        }
        at.lastWasCR = (c == '\r');
        if (c == '\r' || c == '\n') {
            ++at.row;
            at.column = 1;
            continue;
        }
        if (at.column <= kLevelColumns)
            cell(static_cast<int>(at.column), at.row, c);
        ++at.column;
    }
    return at.row <= kLevelRows;
}

bool ReadLevelFileInPieces(const std::string& path,
                           const std::function<bool(const char* text, size_t size)>& piece) {
    std::string problem;
    const int fd = OpenRegularFile(path, problem);
    if (fd < 0)
        throw LevelFileError(errno == ENOENT ? EscapeForMessage(path) + ": File not found"
                                             : problem);

    // Read in chunks, so a huge or binary file costs bounded memory and one pass.
    char buffer[64 * 1024];
    size_t total = 0;
    bool wanted = true;
    int readError = 0;
    while (wanted && total < kLevelByteLimit) {
        const size_t want = std::min(sizeof buffer, kLevelByteLimit - total);
        const ssize_t got = ::read(fd, buffer, want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            readError = got < 0 ? errno : 0;
            break;
        }
        total += static_cast<size_t>(got);
        wanted = piece(buffer, static_cast<size_t>(got));
    }
    // At the limit, one byte more tells a file of exactly that size from a longer one.
    bool longer = false;
    if (readError == 0 && wanted && total == kLevelByteLimit) {
        char extra;
        ssize_t got;
        do
            got = ::read(fd, &extra, 1);
        while (got < 0 && errno == EINTR);
        longer = got > 0;
    }
    ::close(fd);
    if (readError != 0)
        throw LevelFileError(EscapeForMessage(path) + ": " + SystemReason(readError));
    return longer;
}

void ReadLevelGrid(const std::string& path,
                   const std::function<void(int column, int row, char letter)>& cell) {
    GridCursor at;
    ReadLevelFileInPieces(
        path, [&](const char* text, size_t size) { return ScanLevelPiece(at, text, size, cell); });
}

void ScanLevelText(const char* text, size_t size,
                   const std::function<void(int column, int row, char letter)>& cell) {
    GridCursor at;
    ScanLevelPiece(at, text, size, cell);
}

// Appends the item a letter of a level file stands for, if any, to its list.
static void AddPieceAt(LevelFileKind file, int column, int row, char letter) {
    const Piece* piece = PieceOf(file, letter);
    if (piece == nullptr)
        return; // every other character is an empty cell
    const ItemListRef list = ItemsOf(piece->list);
    AppendItem(list.items, list.count, TMapItem{CellX(column), 0.0f, CellZ(row), piece->material});
}

void AddLevelOneCell(int column, int row, char letter) {
    AddPieceAt(LevelFileKind::One, column, row, letter);
}

void ReadLevelOne(const std::string& path) {
    ClearCountsOf(LevelFileKind::One);
    ReadLevelGrid(path, AddLevelOneCell);
}

void AddLevelTwoCell(int column, int row, char letter) {
    AddPieceAt(LevelFileKind::Two, column, row, letter);
}

void ReadLevelTwo(const std::string& path) {
    ClearCountsOf(LevelFileKind::Two);
    ReadLevelGrid(path, AddLevelTwoCell);
}
