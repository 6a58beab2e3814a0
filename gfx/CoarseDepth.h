// CoarseDepth: a small, conservative depth picture of the frame on the CPU,
// for skipping parts of the world that nearer opaque faces hide completely.
//
// The viewport is cut into tiles of 8 x 8 cells, a cell a square of pixels
// (one pixel up to 640 pixels across, more on wider viewports, so that a
// frame's cost stays that of about 80 tiles across). A tile holds a window
// depth only once every pixel centre in it lies inside occluders drawn so
// far, and then the farthest depth those occluders have over the tile:
// whatever lies behind it there is certain to lose the depth test. Owns only its tiles; no
// GL calls, so it tests without a context.
#pragma once

#include <cstdint>
#include <vector>

class CoarseDepth {
  public:
    // Starts a frame: the viewport's size in pixels and the product of the
    // projection and model-view matrices (column-major, as GL keeps them).
    // Every tile is open.
    void Begin(int width, int height, const double clip[16]);

    // A planar convex quad, corners in the order GL receives them, that the
    // frame draws opaque and depth-writing. It counts only where its corners
    // lie between the near and far planes; the caller keeps back faces out.
    void AddOccluder(const float corners[4][3]);

    // True only when every pixel the box could cover already holds a surface
    // nearer than any point of the box, by a margin beyond the 16-bit depth
    // buffer's rounding. Boxes reaching the near plane are never hidden.
    bool Hides(const float low[3], const float high[3]) const;

  private:
    struct Tile {
        float full = 2.0f;      // window depth the tile is covered to; 2: open
        uint64_t partMask = 0;  // cells covered by earlier partial occluders
        float partDepth = 0.0f; // the farthest depth among those
    };
    bool Project(const float point[3], double window[3]) const;
    void Cover(Tile& tile, uint64_t mask, float depth);
    uint64_t CoveredCells(const double ea[4], const double eb[4], const double ec[4], int firstX,
                          int firstY, int lastX, int lastY) const;

    int width_ = 0, height_ = 0, tilesX_ = 0, tilesY_ = 0;
    int cell_ = 1;       // pixels along a cell's side
    int tilePixels_ = 8; // pixels along a tile's side
    double clip_[16] = {};
    std::vector<Tile> tiles_;
};
