// CoarseDepth: tiles of 8 x 8 cells, each covered to a depth or open.
//
// Every doubt keeps a box visible: an occluder counts only at pixel centres
// it holds by a margin wider than the renderer's rounding of edges, only
// between the near and far planes, and with the farthest depth of its plane
// over the tile; a tile partly covered by several occluders takes the
// farthest of them once they fill it together.
#include "gfx/CoarseDepth.h"

#include <algorithm>
#include <cmath>

static constexpr int kTileSide = 8; // cells
// Wider viewports get cells of several pixels, so that no more tiles than
// this go across: the time an occluder takes grows with the tiles it covers.
static constexpr int kMostTilesAcross = 80;
static constexpr uint64_t kWholeTile = ~uint64_t{0};
// Pixels: GL places vertices to a fraction of a pixel; a centre this close to
// an edge may fall either way.
static constexpr double kEdgeMargin = 1.0 / 32.0;
// Window depth: several steps of a 16-bit depth buffer, so that the depth
// test turns the box away whatever the rounding.
static constexpr double kDepthMargin = 1e-4;

void CoarseDepth::Begin(int width, int height, const double clip[16]) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    cell_ =
        std::max(1, (width_ + kTileSide * kMostTilesAcross - 1) / (kTileSide * kMostTilesAcross));
    tilePixels_ = kTileSide * cell_;
    tilesX_ = (width_ + tilePixels_ - 1) / tilePixels_;
    tilesY_ = (height_ + tilePixels_ - 1) / tilePixels_;
    std::copy(clip, clip + 16, clip_);
    tiles_.assign(static_cast<size_t>(tilesX_) * static_cast<size_t>(tilesY_), Tile{});
}

// Window coordinates (pixels, depth 0..1) of a point in front of the near
// plane; false for points at or behind it.
bool CoarseDepth::Project(const float point[3], double window[3]) const {
    double c[4];
    for (int row = 0; row < 4; ++row)
        c[row] = clip_[row] * point[0] + clip_[4 + row] * point[1] + clip_[8 + row] * point[2] +
                 clip_[12 + row];
    if (!(c[3] > 0.0) || !(c[2] >= -c[3]))
        return false;
    window[0] = (c[0] / c[3] + 1.0) * 0.5 * width_;
    window[1] = (c[1] / c[3] + 1.0) * 0.5 * height_;
    window[2] = (c[2] / c[3] + 1.0) * 0.5;
    return true;
}

void CoarseDepth::Cover(Tile& tile, uint64_t mask, float depth) {
    if (mask == kWholeTile) {
        tile.full = std::min(tile.full, depth);
        return;
    }
    tile.partMask |= mask;
    tile.partDepth = std::max(tile.partDepth, depth);
    if (tile.partMask == kWholeTile) {
        tile.full = std::min(tile.full, tile.partDepth);
        tile.partMask = 0;
        tile.partDepth = 0.0f;
    }
}

// The cells of the tile at (firstX, firstY) whose pixel centres all lie
// inside the four edges, row by row: along a row of cells each edge keeps
// the cells on one side of a column, so a row takes four edges' worth of
// work, not four for every cell. Cells past the viewport's edge (beyond
// lastX or lastY) do not exist: they count covered.
uint64_t CoarseDepth::CoveredCells(const double ea[4], const double eb[4], const double ec[4],
                                   int firstX, int firstY, int lastX, int lastY) const {
    const int columnsInside = (lastX - firstX) / cell_ + 1; // cells that exist along a row
    uint64_t mask = 0;
    for (int row = 0; row < kTileSide; ++row) {
        const int y0 = firstY + row * cell_;
        uint64_t rowBits = 0xff;
        if (y0 <= lastY) {
            const double bottom = y0 + 0.5, top = std::min(y0 + cell_ - 1, lastY) + 0.5;
            // The cells lo..hi of the row, as column numbers.
            double lo = 0.0, hi = kTileSide - 1;
            for (int n = 0; n < 4; ++n) {
                // The edge's least value over the row's centres, but for x.
                const double rest = eb[n] * (eb[n] > 0.0 ? bottom : top) + ec[n];
                // Inside where ea x + rest >= the margin: right of (or left of)
                // x = bound.
                if (ea[n] > 0.0) { // the cell's left centre, x0 + 0.5, at or right of it
                    const double bound = (kEdgeMargin - rest) / ea[n];
                    lo = std::max(lo, std::ceil((bound - 0.5 - firstX) / cell_));
                } else if (ea[n] < 0.0) { // its right centre (unclipped) at or left of it
                    const double bound = (kEdgeMargin - rest) / ea[n];
                    hi = std::min(hi, std::floor((bound - 0.5 - (cell_ - 1) - firstX) / cell_));
                } else if (rest < kEdgeMargin) {
                    lo = kTileSide;
                }
            }
            rowBits = 0;
            if (lo <= hi) {
                const int first = static_cast<int>(lo), last = static_cast<int>(hi);
                rowBits = ((uint64_t{2} << last) - 1) & ~((uint64_t{1} << first) - 1);
            }
            if (columnsInside < kTileSide)
                rowBits |= 0xff & ~((uint64_t{1} << columnsInside) - 1);
        }
        mask |= rowBits << (row * kTileSide);
    }
    return mask;
}

void CoarseDepth::AddOccluder(const float corners[4][3]) {
    if (tiles_.empty())
        return;
    double v[4][3];
    double farthest = 0.0;
    for (int n = 0; n < 4; ++n) {
        if (!Project(corners[n], v[n]) || v[n][2] > 1.0)
            return; // clipped by GL: not a whole quad on the screen
        farthest = std::max(farthest, v[n][2]);
    }
    // Edge functions in pixels, positive inside, whichever way it winds.
    double area = 0.0;
    for (int n = 0; n < 4; ++n)
        area += v[n][0] * v[(n + 1) % 4][1] - v[(n + 1) % 4][0] * v[n][1];
    // Smaller than a tile, a face rarely fills one; leave it out and save the time.
    if (std::fabs(area) < 2.0 * tilePixels_ * tilePixels_)
        return;
    const double sign = area > 0.0 ? 1.0 : -1.0;
    double ea[4], eb[4], ec[4];
    for (int n = 0; n < 4; ++n) {
        const double* from = v[n];
        const double* to = v[(n + 1) % 4];
        const double dx = to[0] - from[0], dy = to[1] - from[1];
        const double length = std::hypot(dx, dy);
        if (length < 1e-6)
            return;
        ea[n] = -sign * dy / length;
        eb[n] = sign * dx / length;
        ec[n] = sign * (dy * from[0] - dx * from[1]) / length;
    }
    for (int n = 0; n < 4; ++n) { // convex, or not used at all
        for (int other = 2; other < 4; ++other) {
            const double* corner = v[(n + other) % 4];
            if (ea[n] * corner[0] + eb[n] * corner[1] + ec[n] < 0.0)
                return;
        }
    }
    // The quad's plane in window space: depth = da x + db y + dc.
    const double x1 = v[1][0] - v[0][0], y1 = v[1][1] - v[0][1], z1 = v[1][2] - v[0][2];
    const double x2 = v[2][0] - v[0][0], y2 = v[2][1] - v[0][1], z2 = v[2][2] - v[0][2];
    const double det = x1 * y2 - x2 * y1;
    if (std::fabs(det) < 1e-6)
        return;
    const double da = (z1 * y2 - z2 * y1) / det;
    const double db = (x1 * z2 - x2 * z1) / det;
    const double dc = v[0][2] - da * v[0][0] - db * v[0][1];

    double low[2] = {v[0][0], v[0][1]}, high[2] = {v[0][0], v[0][1]};
    for (int n = 1; n < 4; ++n)
        for (int axis = 0; axis < 2; ++axis) {
            low[axis] = std::min(low[axis], v[n][axis]);
            high[axis] = std::max(high[axis], v[n][axis]);
        }
    // Pixels whose centres (p + 0.5) can lie inside.
    const int px0 = std::max(0, static_cast<int>(std::ceil(low[0] - 0.5)));
    const int px1 = std::min(width_ - 1, static_cast<int>(std::floor(high[0] - 0.5)));
    const int py0 = std::max(0, static_cast<int>(std::ceil(low[1] - 0.5)));
    const int py1 = std::min(height_ - 1, static_cast<int>(std::floor(high[1] - 0.5)));
    if (px0 > px1 || py0 > py1)
        return;
    // An edge's least value over the pixel centres of a rectangle lies at the
    // corner its normal points away from.
    auto least = [&](int n, double x0, double y0, double x1, double y1) {
        return ea[n] * (ea[n] > 0.0 ? x0 : x1) + eb[n] * (eb[n] > 0.0 ? y0 : y1) + ec[n];
    };
    auto most = [&](int n, double x0, double y0, double x1, double y1) {
        return ea[n] * (ea[n] > 0.0 ? x1 : x0) + eb[n] * (eb[n] > 0.0 ? y1 : y0) + ec[n];
    };
    for (int ty = py0 / tilePixels_; ty <= py1 / tilePixels_; ++ty)
        for (int tx = px0 / tilePixels_; tx <= px1 / tilePixels_; ++tx) {
            const int firstX = tx * tilePixels_, firstY = ty * tilePixels_;
            const int lastX = std::min(firstX + tilePixels_, width_) - 1;
            const int lastY = std::min(firstY + tilePixels_, height_) - 1;
            const double cx[2] = {firstX + 0.5, lastX + 0.5};
            const double cy[2] = {firstY + 0.5, lastY + 0.5};
            bool allInside = true, outside = false;
            for (int n = 0; n < 4 && !outside; ++n) {
                allInside = allInside && least(n, cx[0], cy[0], cx[1], cy[1]) >= kEdgeMargin;
                outside = most(n, cx[0], cy[0], cx[1], cy[1]) < kEdgeMargin;
            }
            if (outside)
                continue;
            uint64_t mask = kWholeTile;
            if (!allInside)
                mask = CoveredCells(ea, eb, ec, firstX, firstY, lastX, lastY);
            if (mask == 0)
                continue;
            double deepest = 0.0;
            for (double x : cx)
                for (double y : cy)
                    deepest = std::max(deepest, da * x + db * y + dc);
            const double depth = std::min(deepest, farthest);
            Tile& tile = tiles_[static_cast<size_t>(ty * tilesX_ + tx)];
            Cover(tile, mask, static_cast<float>(depth + 1e-6));
        }
}

bool CoarseDepth::Hides(const float low[3], const float high[3]) const {
    if (tiles_.empty())
        return false;
    double lowX = 1e30, lowY = 1e30, highX = -1e30, highY = -1e30, nearest = 2.0;
    for (int corner = 0; corner < 8; ++corner) {
        const float point[3] = {(corner & 1) ? high[0] : low[0], (corner & 2) ? high[1] : low[1],
                                (corner & 4) ? high[2] : low[2]};
        double w[3];
        if (!Project(point, w))
            return false;
        lowX = std::min(lowX, w[0]);
        highX = std::max(highX, w[0]);
        lowY = std::min(lowY, w[1]);
        highY = std::max(highY, w[1]);
        nearest = std::min(nearest, w[2]);
    }
    // A pixel of room on every side.
    const int px0 = std::max(0, static_cast<int>(std::floor(lowX - 0.5)) - 1);
    const int px1 = std::min(width_ - 1, static_cast<int>(std::ceil(highX - 0.5)) + 1);
    const int py0 = std::max(0, static_cast<int>(std::floor(lowY - 0.5)) - 1);
    const int py1 = std::min(height_ - 1, static_cast<int>(std::ceil(highY - 0.5)) + 1);
    if (px0 > px1 || py0 > py1)
        return false; // off the screen: the frustum's business
    for (int ty = py0 / tilePixels_; ty <= py1 / tilePixels_; ++ty)
        for (int tx = px0 / tilePixels_; tx <= px1 / tilePixels_; ++tx)
            if (!(tiles_[static_cast<size_t>(ty * tilesX_ + tx)].full + kDepthMargin < nearest))
                return false;
    return true;
}
