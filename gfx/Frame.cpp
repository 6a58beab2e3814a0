// Frame: one whole frame drawn into the back buffer, the drawing state it
// starts from, and the view that follows the window's size.
#include "gfx/Frame.h"

#include "gfx/DrawingLayer.h"
#include "gfx/EditOutline.h"
#include "gfx/FontUnit.h"
#include "gfx/Minimap.h"
#include "gfx/Projection.h"
#include "gfx/Surroundings.h"
#include "gfx/WorldLists.h"
#include "world/Viewer.h"

#include "gfx/GL.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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

void DrawFrame(const FrameOverlays& overlays) {
    constexpr int32_t kCreditLineY = 20;
    constexpr int32_t kEditLineLift = 10;   // the edit mode's line, from the bottom
    constexpr int32_t kEditLineHeight = 20; // and its message above it
    if ((FramePasses & kPassClear) != 0)
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The reference draws the sky first; the lists, behind everything else.
    const bool asReference = CurrentWorldDrawing() == WorldDrawing::ShapeByShape;
    if (asReference)
        DrawSkyFirst();

    // The minimap in window pixels, y up.
    BeginMapPass(ScreenWidth, ScreenHeight);
    if ((FramePasses & kPassMinimap) != 0) {
        DrawMinimap();
        if (overlays.outlined)
            DrawEditMapOutline(overlays.column, overlays.row);
    }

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
    if (!asReference)
        DrawSkyLast();

    if ((FramePasses & kPassText) != 0)
        DrawText2D(ScreenWidth / 2, kCreditLineY, ScreenWidth, ScreenHeight, kCreditLine);
    if (overlays.editLines && (FramePasses & kPassText) != 0) {
        DrawTextOnBackdrop2D(ScreenWidth / 2, ScreenHeight - kEditLineLift, ScreenWidth,
                             ScreenHeight, overlays.status);
        DrawTextOnBackdrop2D(ScreenWidth / 2, ScreenHeight - kEditLineLift - kEditLineHeight,
                             ScreenWidth, ScreenHeight, overlays.message);
    }
    EndShaderDrawing();
#ifndef NDEBUG
    // A debug build says at once which frame went wrong.
    ReportGLErrors("after a frame");
#endif
}
