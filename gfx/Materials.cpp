// Materials: the texture slots, the start-up pictures and each material's texture.
#include "gfx/Materials.h"

#include "gfx/Textures.h"

#include "gfx/GL.h"

uint32_t TexWall = 0, TexFront = 0, TexBack = 0, TexLeft = 0, TexRight = 0, TexDown = 0, TexUp = 0,
         TexMuro = 0, TexMuro01 = 0, TexMuro02 = 0, TexPiso01 = 0;

void ResetTextureSlots() {
    TexWall = TexFront = TexBack = TexLeft = TexRight = TexDown = TexUp = TexMuro = TexMuro01 =
        TexMuro02 = TexPiso01 = 0;
}

uint32_t TextureOf(Material material) {
    switch (material) {
    case Material::Muro01:
        return TexMuro01;
    case Material::Muro02:
        return TexMuro02;
    case Material::None:
        break;
    }
    return 0;
}

const StartupTexture kStartupTextures[kStartupTextureCount] = {
    {"Data/Wall.jpg", &TexWall, false},     {"Data/FR.jpg", &TexFront, true},
    {"Data/BK.jpg", &TexBack, true},        {"Data/LF.jpg", &TexLeft, true},
    {"Data/RT.jpg", &TexRight, true},       {"Data/DN.jpg", &TexDown, false},
    {"Data/UP.jpg", &TexUp, true},          {"Data/muro.jpg", &TexMuro, false},
    {"Data/muro01.jpg", &TexMuro01, false}, {"Data/muro02.jpg", &TexMuro02, false},
    {"Data/piso01.jpg", &TexPiso01, false},
};

void LoadStartupTextures() {
    for (const StartupTexture& entry : kStartupTextures) {
        TextureFromFile(entry.path, *entry.slot);
        // Acts on the texture just loaded, which is still bound.
        if (entry.nearest)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
}
