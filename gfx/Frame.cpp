// Frame: one whole frame drawn into the back buffer, the drawing state it
// starts from, and the view that follows the window's size.
#include "gfx/Frame.h"

#include "gfx/DrawingLayer.h"
#include "gfx/EditOutline.h"
#include "gfx/FontUnit.h"
#include "gfx/Minimap.h"
#include "gfx/OtherFigures.h"
#include "gfx/Projection.h"
#include "gfx/Surroundings.h"
#include "gfx/WorldLists.h"
#include "world/Viewer.h"

#include "gfx/GL.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

const char* const kCreditLine = "Tolvara v0.1 BETA";

void SetupDrawingState() {
    SetEnabled(Toggle::DepthTest, true);
    SetEnabled(Toggle::FaceCulling, true);
}

void ApplyViewSize(int32_t width, int32_t height) {
    SetViewport(width, height);
    LoadWorldProjection(width, height);
}

// The sky turns with the view but never moves with the viewer. Drawn first
// with depth testing off, it writes no depth, and everything drawn later
// covers it; but every pixel of it is textured, shown or not.
static void DrawSkyFirst() {
    if ((FramePasses & kPassSky) == 0)
        return;
    LoadViewRotation();
    SetEnabled(Toggle::DepthTest, false);
    CullFrontFaces(true);
    DrawSky();
    SetEnabled(Toggle::DepthTest, true);
}

// The same sky drawn after everything else, at the far end of the depth range
// and only where the depth is still the cleared far value: the pixels that
// nothing else has drawn, which are exactly those the sky keeps when drawn
// first (a fragment at the far value itself fails the depth test either way).
// Only what shows of the sky is textured, which a software renderer, bound by
// pixels, feels at once.
static void DrawSkyLast() {
    if ((FramePasses & kPassSky) == 0)
        return;
    LoadViewRotation();
    SetDepthRange(1.0f, 1.0f);
    SetDepthPassesEqual(true);
    SetDepthWrite(false);
    CullFrontFaces(true);
    DrawSky();
    CullFrontFaces(false);
    SetDepthWrite(true);
    SetDepthPassesEqual(false);
    SetDepthRange(0.0f, 1.0f);
}

// With overlays drawn larger (scale window pixels a pixel of theirs), their
// passes draw into the window's top-left area of whole such pixels; a scale
// of 0 gives the world its whole window back. No call where nothing changes.
static void UseOverlayViewport(int32_t scale) {
    static bool narrowed = false;
    const int32_t width = scale > 0 ? ScreenWidth / scale * scale : ScreenWidth;
    const int32_t height = scale > 0 ? ScreenHeight / scale * scale : ScreenHeight;
    if (width != ScreenWidth || height != ScreenHeight) {
        glViewport(0, ScreenHeight - height, width, height);
        narrowed = true;
    } else if (narrowed) {
        glViewport(0, 0, ScreenWidth, ScreenHeight);
        narrowed = false;
    }
}

// The lines over the bottom of the frame: edit mode's status line, and above
// it the last message, a line each of its lines (it comes wrapped to the
// width); the help's lines from the top, below the credit line.
static void DrawOverlayLines(const FrameOverlays& overlays, int32_t width, int32_t height) {
    constexpr int32_t kLineHeight = 20;
    constexpr int32_t kBottomLift = 10; // the bottom line's baseline, from the bottom
    constexpr int32_t kHelpTop = 48;    // the help's first baseline
    int32_t y = height - kBottomLift;
    if (overlays.editLines) {
        DrawTextOnBackdrop2D(width / 2, y, width, height, overlays.status);
        y -= kLineHeight;
    }
    std::vector<std::string> lines;
    for (size_t start = 0; start <= overlays.message.size();) {
        const size_t end = std::min(overlays.message.find('\n', start), overlays.message.size());
        lines.push_back(overlays.message.substr(start, end - start));
        start = end + 1;
    }
    for (auto line = lines.rbegin(); line != lines.rend(); ++line, y -= kLineHeight)
        if (!line->empty())
            DrawTextOnBackdrop2D(width / 2, y, width, height, *line);
    int32_t helpY = kHelpTop;
    for (const std::string& line : overlays.help) {
        if (helpY > y - kLineHeight)
            break; // the rest would cover the messages or leave the window
        DrawTextOnBackdrop2D(width / 2, helpY, width, height, line);
        helpY += kLineHeight;
    }
}

void DrawFrame(const FrameOverlays& overlays) {
    constexpr int32_t kCreditLineY = 20;
    BeginShaderDrawing();
    if ((FramePasses & kPassClear) != 0)
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The reference draws the sky first; the lists, behind everything else.
    const bool asReference = CurrentWorldDrawing() == WorldDrawing::ShapeByShape;
    if (asReference)
        DrawSkyFirst();

    // The minimap in window pixels, y up.
    UseOverlayViewport(MinimapScale());
    BeginMapPass(MapAreaWidth(), MapAreaHeight());
    if ((FramePasses & kPassMinimap) != 0) {
        DrawMinimap();
        DrawOtherMapDots();
        if (overlays.outlined)
            DrawEditMapOutline(overlays.column, overlays.row);
    }
    UseOverlayViewport(0);

    // The world, under white: each texel drawn as it is.
    // A window of height 0 gives an infinite or NaN aspect; GL takes it and
    // draws nothing, and the frame still completes.
    LoadWorldProjection(ScreenWidth, ScreenHeight);
    SetModelViewMatrix(ViewMatrix());
    SetDrawColour(1.0f, 1.0f, 1.0f);
    CullFrontFaces(false);
    SetEnabled(Toggle::DepthTest, true);
    // The ground and fence, the walls, floor tiles and the four storeys.
    DrawWorldLists();
    if (overlays.outlined && (FramePasses & kPassChunks) != 0)
        DrawEditOutline(overlays.column, overlays.row, overlays.groundStorey, overlays.face);
    if ((FramePasses & kPassChunks) != 0)
        DrawOtherFigures();
    if (!asReference)
        DrawSkyLast();

    if ((FramePasses & kPassText) != 0) {
        const int32_t overlayWidth = OverlayWidth(), overlayHeight = OverlayHeight();
        UseOverlayViewport(ScreenWidth / std::max(1, overlayWidth));
        DrawOtherNames(overlayWidth, overlayHeight);
        DrawText2D(overlayWidth / 2, kCreditLineY, overlayWidth, overlayHeight, kCreditLine);
        DrawOverlayLines(overlays, overlayWidth, overlayHeight);
        UseOverlayViewport(0);
    }
    EndShaderDrawing();
#ifndef NDEBUG
    // A debug build says at once which frame went wrong.
    ReportGLErrors("after a frame");
#endif
}
