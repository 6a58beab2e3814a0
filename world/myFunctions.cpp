// myFunctions: the four cell shapes, the viewer's placement and the level-two file.
#include "world/myFunctions.h"

#include "world/MapandVars.h"

#include <GL/gl.h>

// ---- Cell shapes -----------------------------------------------------------

void DrawBox(uint32_t, float, float, float) {}

void DrawLowBox(uint32_t, float, float, float) {}

void DrawFloorTile(uint32_t, float, float, float) {}

void DrawSlab(uint32_t, float, float, float) {}

// ---- Viewer and level two --------------------------------------------------

void PlaceViewer(int32_t column, int32_t row) {
    PosX = 66.0f - 6.0f * static_cast<float>(column);
    PosZ = 66.0f - 6.0f * static_cast<float>(row);
    PosY = 0.0f;
}

void ReadLevelTwo(const std::string& path) {
    SlabCount = 0;
    RailCount = 0;
    TowerCount = 0;
    ReadLevelGrid(path, [](int column, int row, char letter) {
        TMapItem item{CellX(column), 0.0f, CellZ(row), 0};
        switch (letter) {
        case 'T':
            AppendItem(Slabs, SlabCount, item);
            break;
        case 'V':
            item.Tex = TexMuro02;
            AppendItem(Rails, RailCount, item);
            break;
        case 'L':
            item.Tex = TexMuro02;
            AppendItem(Towers, TowerCount, item);
            break;
        case 'Z':
            item.Tex = TexMuro01;
            AppendItem(Towers, TowerCount, item);
            break;
        default:
            break; // every other character is an empty cell
        }
    });
}
