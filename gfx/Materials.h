// Materials: a texture for each picture of the data set (world/DataFiles.h),
// loaded at start-up, and which texture draws each material of the levels'
// pieces.
//
// Owns the pictures' textures (OpenGL texture names, 0 while not loaded),
// filled by LoadStartupTextures and read by every drawing pass, each also by
// its slot's own name (TexFront, ...). The levels' items carry a Material
// (world/Grid.h); a texture is looked up for it, through the picture that
// draws it, only when the world is drawn, so the levels can be read before or
// without textures.
#pragma once

#include "gfx/Textures.h"
#include "world/DataFiles.h"
#include "world/Grid.h"

#include <array>
#include <cstdint>

// Texture slots, the textures of the pictures the drawing names: OpenGL
// texture names, 0 while not loaded.
extern uint32_t &TexWall, &TexFront, &TexBack, &TexLeft, &TexRight, &TexDown, &TexUp, &TexMuro,
    &TexMuro01, &TexMuro02, &TexPiso01;

// Puts every picture's texture back to 0 (the textures themselves belong to the
// rendering context).
void ResetTextureSlots();

// The texture name a material is drawn with: its picture's, or 0 for none.
uint32_t TextureOf(Material material);

// One picture loaded at start-up, and the slot it fills.
struct StartupTexture {
    const char* path;
    uint32_t* slot;
    bool nearest; // magnify without blending: the sky faces
};

// The pictures of the data set, in the order start-up loads them.
constexpr int kStartupTextureCount = kPictureCount;
extern const std::array<StartupTexture, kStartupTextureCount> kStartupTextures;

// Starts decoding the pictures and making their mipmap levels on
// threads of their own, which needs no GL context: start-up calls it before
// it makes the window, so that the pictures are ready when the context is.
// Reads the files relative to the current folder; does nothing when started.
void StartPreparingStartupTextures();
// Waits for the threads above to finish the picture each is on and drops
// what they prepared; does nothing when none were started.
void StopPreparingStartupTextures();
// Loads the pictures into their textures, in start-up order:
// those prepared as above (started here if they were not), the rest read now.
// A picture that cannot be loaded says so as ever, in this order.
void LoadStartupTextures();

// Prepares the pictures now, on this thread, long before any game
// starts (the page does it while it reads its Data folder), and keeps each
// with the file's bytes it was made from: the next LoadStartupTextures takes
// a kept one as long as its file still holds the same bytes, and lets them
// all go. Reads the files relative to the current folder.
void PrepareStartupTexturesAhead();
// What PrepareStartupTexturesAhead made of kStartupTextures[n] (its sides, or
// why it could not), or nullptr when nothing is kept for it.
const PreparedPicture* PreparedStartupPicture(int n);
