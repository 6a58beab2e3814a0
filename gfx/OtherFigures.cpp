// OtherFigures: the others' figures, names and map dots.
#include "gfx/OtherFigures.h"

#include "gfx/DrawingLayer.h"
#include "gfx/FontUnit.h"
#include "gfx/Minimap.h"
#include "gfx/Projection.h"
#include "world/Grid.h"
#include "world/OtherPlayers.h"
#include "world/Viewer.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Where a name goes: window pixels from the top left, and the name.
struct NameLabel {
    float x, y;
    std::string name;
};
std::vector<NameLabel> labels;

// The name's baseline sits this far above the head.
constexpr float kNameLift = 0.5f;
// A dot on the map is this many map pixels square.
constexpr float kMapDotSize = 5.0f;

void SetColourOf(uint32_t rgb) {
    SetDrawColour(static_cast<float>((rgb >> 16) & 0xff) / 255.0f,
                  static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
                  static_cast<float>(rgb & 0xff) / 255.0f);
}

// A world point through projection * view into window pixels from the top
// left; false when it lies behind the eye.
bool OnScreen(const Matrix4& toClip, float x, float y, float z, float& sx, float& sy) {
    const float* m = toClip.m;
    const float cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const float cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const float cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    if (cw <= 0.0f)
        return false;
    sx = (cx / cw + 1.0f) * 0.5f * static_cast<float>(ScreenWidth);
    sy = (1.0f - cy / cw) * 0.5f * static_cast<float>(ScreenHeight);
    return true;
}

// An upright quad from (x - rx, z - rz) to (x + rx, z + rz), bottom to top.
void AddUpright(std::vector<DrawVertex>& corners, float x, float z, float rx, float rz,
                float bottom, float top) {
    const DrawVertex quad[4] = {{x - rx, bottom, z - rz, 0, 0},
                                {x + rx, bottom, z + rz, 0, 0},
                                {x + rx, top, z + rz, 0, 0},
                                {x - rx, top, z - rz, 0, 0}};
    corners.insert(corners.end(), quad, quad + 4);
}

} // namespace

void DrawOtherFigures() {
    labels.clear();
    if (OtherPlayersInTown.empty())
        return;
    const float eyeX = -PosX, eyeZ = -PosZ;
    const Matrix4 toClip = MultiplyMatrices(ProjectionMatrix(), ModelViewMatrix());
    UseShading(Shading::Colour);
    const bool culling = Enabled(Toggle::FaceCulling);
    SetEnabled(Toggle::FaceCulling, false);
    std::vector<DrawVertex> corners;
    for (const OtherPlayer& other : OtherPlayersInTown) {
        // Turned to face the eye: across is the ground's direction at right
        // angles to the line from the eye.
        float dx = other.x - eyeX, dz = other.z - eyeZ;
        const float distance = std::sqrt(dx * dx + dz * dz);
        if (distance < 1e-3f) {
            dx = 0;
            dz = -1;
        } else {
            dx /= distance;
            dz /= distance;
        }
        corners.clear();
        AddUpright(corners, other.x, other.z, -dz * kFigureBodyHalfWidth,
                   dx * kFigureBodyHalfWidth, kGroundY, kFigureBodyTop);
        AddUpright(corners, other.x, other.z, -dz * kFigureHeadHalfWidth,
                   dx * kFigureHeadHalfWidth, kFigureBodyTop + 0.1f, kFigureHeadTop);
        SetColourOf(other.colour);
        DrawQuads(corners.data(), corners.size() / 4);
        float sx = 0, sy = 0;
        if (distance <= kFigureNameReach &&
            OnScreen(toClip, other.x, kFigureHeadTop + kNameLift, other.z, sx, sy))
            labels.push_back({sx, sy, other.name});
    }
    SetEnabled(Toggle::FaceCulling, culling);
    SetDrawColour(1.0f, 1.0f, 1.0f);
}

void DrawOtherNames(int32_t width, int32_t height) {
    if (ScreenWidth <= 0 || ScreenHeight <= 0)
        return;
    const float across = static_cast<float>(width) / static_cast<float>(ScreenWidth);
    const float down = static_cast<float>(height) / static_cast<float>(ScreenHeight);
    for (const NameLabel& label : labels)
        DrawTextOnBackdrop2D(static_cast<int32_t>(std::lround(label.x * across)),
                             static_cast<int32_t>(std::lround(label.y * down)), width, height,
                             label.name);
}

// Wound clockwise like the map's walls: the map pass culls front faces.
void DrawOtherMapDots() {
    if (OtherPlayersInTown.empty())
        return;
    const float mapTop = static_cast<float>(MapAreaHeight()) - kMapOrigin;
    const float h = kMapDotSize / 2.0f;
    UseShading(Shading::Colour);
    SetModelViewMatrix(IdentityMatrix());
    for (const OtherPlayer& other : OtherPlayersInTown) {
        const float x = kMapOrigin + other.x, y = mapTop - other.z;
        if (x < 0 || x > kMapExtent || y < mapTop + kMapOrigin - kMapExtent ||
            y > mapTop + kMapOrigin)
            continue; // off the map's square
        const DrawVertex corners[4] = {{x - h, y - h, kMapDepth, 0, 0},
                                       {x - h, y + h, kMapDepth, 0, 0},
                                       {x + h, y + h, kMapDepth, 0, 0},
                                       {x + h, y - h, kMapDepth, 0, 0}};
        SetColourOf(other.colour);
        DrawQuads(corners, 1);
    }
    SetDrawColour(1.0f, 1.0f, 1.0f);
}
