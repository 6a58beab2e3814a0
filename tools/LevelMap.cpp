// LevelMap: both level files drawn from above as one picture, for level authors.
#include "tools/LevelMap.h"

#include <string>

namespace {

// Layout, in pixels.
constexpr int kTextScale = 2;                             // the 5 x 7 font drawn 10 x 14
// Also used as the height of the grid, and one loop in DrawGrid draws both the vertical and the
// horizontal borders, so the layout relies on a level having as many rows as columns.
constexpr int kGridSide = kMapCellPixels * kLevelColumns; // 560
constexpr int kLeftMargin = 44;                           // room for the row numbers
// Has to hold the right map's row numbers too, which DrawGrid puts left of its grid.
constexpr int kGap = 64;                                  // between the two maps
constexpr int kTitleY = 12;
constexpr int kColumnNumbersY = 38;
constexpr int kGridTop = 60;
// 60 + 560 + 24 = 644, the top of the first swatch.
constexpr int kLegendTop = kGridTop + kGridSide + 24;
constexpr int kLegendLine = 22;
constexpr int kPictureWidth = kLeftMargin + kGridSide + kGap + kGridSide + 24;
// The legend: a line for each piece of the fuller file and one for open ground.
constexpr int kPictureHeight = kLegendTop + (kMostPiecesPerFile + 1) * kLegendLine + 12;

struct Colour {
    uint8_t rgb[3];
};

const Colour kBackground{{250, 250, 246}};
const Colour kInk{{30, 30, 30}};
const Colour kGridLine{{205, 200, 188}};
const Colour kOpenGround{{236, 228, 204}};
const Colour kUnreachable{{215, 0, 0}};
const Colour kStrange{{230, 0, 200}};
const Colour kStartFill{{255, 40, 20}};

// A piece's colour on the map (world/Grid.h).
Colour ColourOf(const Piece& piece) {
    // Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7. The casts drop the higher bits,
    // so 0x123456 gives 0x12, 0x34, 0x56.
    return {{static_cast<uint8_t>(piece.mapRgb >> 16), static_cast<uint8_t>(piece.mapRgb >> 8),
             static_cast<uint8_t>(piece.mapRgb)}};
}

int GridLeft(LevelFileKind kind) {
    // 44 for level one, 44 + 560 + 64 = 668 for level two.
    return kind == LevelFileKind::One ? kLeftMargin : kLeftMargin + kGridSide + kGap;
}

// A red cross from corner to corner, two pixels thick.
void CrossOut(RgbImage& image, int x, int y) {
    // i runs from 1 to 12, so with strokes two pixels wide both diagonals stay within the cell's
    // columns 0 to 13.
    for (int i = 1; i < kMapCellPixels - 1; ++i) {
        image.Fill(x + i, y + i, 2, 1, kUnreachable.rgb);
        image.Fill(x + kMapCellPixels - 2 - i, y + i, 2, 1, kUnreachable.rgb);
    }
}

// An arrow pointing up (north, the way the player first looks), outlined.
void StartArrow(RgbImage& image, int x, int y) {
    // Twelve rows, starting one pixel down, keep the arrow inside the cell, clear of the border
    // lines on its top and left edges.
    const int height = kMapCellPixels - 2;
    for (int row = 0; row < height; ++row) {
        int half = row / 2;
        int centre = x + kMapCellPixels / 2;
        // The outline is a solid ink triangle, widening by two pixels every second row from 2 to
        // 12. The smaller fill then leaves one ink pixel at each side, and the tip and the bottom
        // row stay all ink.
        image.Fill(centre - half - 1, y + 1 + row, 2 * half + 2, 1, kInk.rgb);
        if (row > 0 && row < height - 1 && half > 0)
            image.Fill(centre - half, y + 1 + row, 2 * half, 1, kStartFill.rgb);
    }
}

void Dot(RgbImage& image, int x, int y, const Colour& colour) {
    image.Fill(x + kMapCellPixels / 2 - 3, y + kMapCellPixels / 2 - 3, 6, 6, colour.rgb);
}

// Paints in layers: cells with their dots and crosses, then borders, numbers and the start arrow.
// A cell's fill covers its whole square, so anything drawn before it would be lost.
void DrawGrid(RgbImage& image, LevelFileKind kind, const LevelGridText& grid,
              const Reachability& reach) {
    const int left = GridLeft(kind);
    for (int row = 1; row <= kLevelRows; ++row) {
        for (int column = 1; column <= kLevelColumns; ++column) {
            // Columns and rows count from 1 here, while the arrays below count from 0.
            const MapCellPlace place = MapCellCorner(kind, column, row);
            const char c = grid.cells[row - 1][column - 1];
            const Piece* piece = PieceOf(kind, c);
            const Colour colour = piece ? ColourOf(*piece) : kOpenGround;
            image.Fill(place.x, place.y, kMapCellPixels, kMapCellPixels, colour.rgb);
            // A null character, '.' and a space are plain open ground. Any other character without
            // a piece gets the dot.
            if (!piece && c != '\0' && c != '.' && c != ' ')
                Dot(image, place.x, place.y, kStrange);
            // Reachability belongs to level one only, so the right map gets no crosses. With a
            // blocked start, no cell is crossed out at all.
            if (kind == LevelFileKind::One && reach.open[row - 1][column - 1] &&
                !reach.reachable[row - 1][column - 1] && !reach.startBlocked)
                CrossOut(image, place.x, place.y);
        }
    }
    // Cell borders, every fifth one darker, and the numbers 1, 5, 10 ... 40.
    for (int n = 0; n <= kLevelColumns; ++n) {
        const Colour& line = n % 5 == 0 ? kInk : kGridLine;
        // The last border, n = 40, lies one pixel past the cells, so each line is kGridSide + 1
        // long to close the corner.
        image.Fill(left + n * kMapCellPixels, kGridTop, 1, kGridSide + 1, line.rgb);
        image.Fill(left, kGridTop + n * kMapCellPixels, kGridSide + 1, 1, line.rgb);
    }
    for (int n = 1; n <= kLevelColumns; ++n) {
        if (n != 1 && n % 5 != 0)
            continue;
        const std::string number = std::to_string(n);
        const int width = PixelTextWidth(number, kTextScale);
        // For n = 5 on the left map: 44 + 4 * 14 + 7 = 107, the middle of the fifth column.
        const int cellCentre = left + (n - 1) * kMapCellPixels + kMapCellPixels / 2;
        DrawPixelText(image, cellCentre - width / 2, kColumnNumbersY, number, kTextScale, kInk.rgb);
        // The same number labels the row, right-aligned to end 6 pixels before the grid.
        DrawPixelText(image, left - 6 - width, kGridTop + (n - 1) * kMapCellPixels, number,
                      kTextScale, kInk.rgb);
    }
    const MapCellPlace start = MapCellCorner(kind, kStartColumn, kStartRow);
    StartArrow(image, start.x, start.y);
}

// One legend line: a swatch (or a mark drawn on open ground) and its words.
void LegendEntry(RgbImage& image, int x, int line, const Colour& swatch, const std::string& text,
                 void (*mark)(RgbImage&, int, int) = nullptr) {
    const int y = kLegendTop + line * kLegendLine;
    // The ink square is one pixel larger on each side than the swatch painted over it, which
    // leaves a frame.
    image.Fill(x - 1, y - 1, kMapCellPixels + 2, kMapCellPixels + 2, kInk.rgb);
    image.Fill(x, y, kMapCellPixels, kMapCellPixels, swatch.rgb);
    if (mark)
        mark(image, x, y);
    DrawPixelText(image, x + kMapCellPixels + 8, y, text, kTextScale, kInk.rgb);
}

void DrawLegend(RgbImage& image) {
    for (LevelFileKind kind : {LevelFileKind::One, LevelFileKind::Two}) {
        // Restarts for each file, so both lists begin at the top and the open ground entry follows
        // directly after the last letter.
        int line = 0;
        for (const Piece& piece : kPieces) {
            if (piece.file != kind)
                continue;
            const std::string text = std::string(1, piece.letter) + "  " + piece.meaning;
            LegendEntry(image, GridLeft(kind), line++, ColourOf(piece), text);
        }
        LegendEntry(image, GridLeft(kind), line, kOpenGround,
                    kind == LevelFileKind::One ? ".  open ground" : ".  nothing above");
    }
    // The marks, in the space right of each level's letters.
    const int marksX = GridLeft(LevelFileKind::One) + kGridSide / 2;
    LegendEntry(image, marksX, 0, kOpenGround, "start, facing north",
                [](RgbImage& im, int x, int y) { StartArrow(im, x, y); });
    LegendEntry(image, marksX, 1, kOpenGround, "cannot be reached",
                [](RgbImage& im, int x, int y) { CrossOut(im, x, y); });
    LegendEntry(image, marksX, 2, kOpenGround, "means nothing here",
                [](RgbImage& im, int x, int y) { Dot(im, x, y, kStrange); });
}

} // namespace

MapCellPlace MapCellCorner(LevelFileKind kind, int column, int row) {
    // Column 3, row 2 of level one gives x = 44 + 28 = 72 and y = 60 + 14 = 74. The range is not
    // checked, so a column or row outside the level gives a place outside its grid.
    return {GridLeft(kind) + (column - 1) * kMapCellPixels, kGridTop + (row - 1) * kMapCellPixels};
}

RgbImage DrawLevelMap(const LevelGridText& levelOne, const LevelGridText& levelTwo,
                      const Reachability& reach) {
    RgbImage image(kPictureWidth, kPictureHeight, kBackground.rgb[0], kBackground.rgb[1],
                   kBackground.rgb[2]);
    DrawPixelText(image, GridLeft(LevelFileKind::One), kTitleY, "Level.dat - ground storey",
                  kTextScale, kInk.rgb);
    DrawPixelText(image, GridLeft(LevelFileKind::Two), kTitleY,
                  "Level2.dat - the four storeys above", kTextScale, kInk.rgb);
    DrawGrid(image, LevelFileKind::One, levelOne, reach);
    DrawGrid(image, LevelFileKind::Two, levelTwo, reach);
    DrawLegend(image);
    return image;
}
