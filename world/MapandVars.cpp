// MapandVars: the shared world state, the level-one file, mouse look,
// movement and collision, the sky and ground shapes and the minimap.
#include "world/MapandVars.h"

#include "platform/Files.h"

#include <GL/gl.h>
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

float PosX = 0, PosY = 0, PosZ = 0;
float Pitch = 0;
float Yaw = 0;
float FrameTime = 0;
int32_t ScreenWidth = 0, ScreenHeight = 0;
bool Keys[256] = {};
bool ScanKeys[kScancodeCount] = {};
std::vector<TPad> Pads;
float MouseSensitivity = 1.0f;
bool InvertMouse = false;

uint32_t TexWall = 0, TexFront = 0, TexBack = 0, TexLeft = 0, TexRight = 0, TexDown = 0, TexUp = 0,
         TexMuro = 0, TexMuro01 = 0, TexMuro02 = 0, TexPiso01 = 0;

TGameSettings GameSettings = {};

void ResetWorldState() {
    for (auto* list : {&Walls, &Blocks, &Floors, &Slabs, &Rails, &Towers}) {
        list->clear();
        list->shrink_to_fit();
    }
    WallCount = BlockCount = FloorCount = SlabCount = RailCount = TowerCount = 0;
    PosX = PosY = PosZ = 0;
    Pitch = Yaw = 0;
    FrameTime = 0;
    ScreenWidth = ScreenHeight = 0;
    std::memset(Keys, 0, sizeof Keys);
    std::memset(ScanKeys, 0, sizeof ScanKeys);
    Pads.clear();
    MouseSensitivity = 1.0f;
    InvertMouse = false;
    TexWall = TexFront = TexBack = TexLeft = TexRight = TexDown = TexUp = TexMuro = TexMuro01 =
        TexMuro02 = TexPiso01 = 0;
    GameSettings = {};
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

void AddLevelOneCell(int column, int row, char letter) {
    TMapItem item{CellX(column), 0.0f, CellZ(row), 0};
    switch (letter) {
    case 'R':
        item.Tex = TexMuro01;
        AppendItem(Walls, WallCount, item);
        break;
    case 'B':
        item.Tex = TexMuro02;
        AppendItem(Walls, WallCount, item);
        break;
    case 'I':
        AppendItem(Blocks, BlockCount, item);
        break;
    case 'P':
        AppendItem(Floors, FloorCount, item);
        break;
    default:
        break; // every other character is an empty cell
    }
}

void ReadLevelOne(const std::string& path) {
    WallCount = 0;
    BlockCount = 0;
    FloorCount = 0;
    ReadLevelGrid(path, AddLevelOneCell);
}

// ---- Mouse look, movement and collision ------------------------------------

static constexpr float kMouseDivisor = 10.0f; // pixels of mouse offset per degree
static constexpr float kPitchLimit = 90.0f;   // degrees up or down
static constexpr float kSpeedDivisor = 80.0f; // milliseconds of frame time per world unit
static constexpr float kCollisionHalf = 3.7f; // an obstacle blocks strictly within this
static constexpr float kBoundLow = -175.0f;   // probe limits on PosX and PosZ
static constexpr float kBoundHigh = 61.0f;
// The longest frame that counts for movement: a stall (a stopped process, a
// suspend, a wrapped tick counter) walks no further than a quarter second.
static constexpr float kMaxMovementFrame = 250.0f; // milliseconds
// The longest single probed move: half the thinnest obstacle (a cell blocks
// 2 x 3.7 across), so no probe can land beyond an obstacle it never touched.
static constexpr float kMaxSubStep = kCollisionHalf;
// Longer than any walk across the fenced square, so a displacement is cut to
// a bounded number of sub-steps however large it comes.
static constexpr float kMaxDisplacement = 400.0f;

static constexpr int kKeyLeft = 37;
static constexpr int kKeyUp = 38;
static constexpr int kKeyRight = 39;
static constexpr int kKeyDown = 40;

void TurnView(int32_t dx, int32_t dy) {
    TurnViewBy(static_cast<float>(dx) / kMouseDivisor, static_cast<float>(dy) / kMouseDivisor);
}

void TurnViewBy(float yawDegrees, float pitchDegrees) {
    Yaw = Yaw + yawDegrees;
    Pitch = Pitch + pitchDegrees;
    if (Yaw > 360.0f)
        Yaw = Yaw - 360.0f;
    if (Yaw < 0.0f)
        Yaw = Yaw + 360.0f;
    // More than a whole turn at once (a frame of seconds): still into 0..360.
    if (Yaw > 360.0f || Yaw < 0.0f) {
        Yaw = std::fmod(Yaw, 360.0f);
        if (Yaw < 0.0f)
            Yaw = Yaw + 360.0f;
    }
    if (Pitch > kPitchLimit)
        Pitch = kPitchLimit;
    if (Pitch < -kPitchLimit)
        Pitch = -kPitchLimit;
}

void LookWithMouse(int32_t dx, int32_t dy) {
    const float up = InvertMouse ? -1.0f : 1.0f;
    TurnViewBy(static_cast<float>(dx) * MouseSensitivity / kMouseDivisor,
               up * static_cast<float>(dy) * MouseSensitivity / kMouseDivisor);
}

float MovementFrameTime() {
    // Also a negative or NaN time moves nothing.
    if (!(FrameTime > 0.0f))
        return 0.0f;
    return FrameTime < kMaxMovementFrame ? FrameTime : kMaxMovementFrame;
}

void KeyDelta(int key, float& dx, float& dz) {
    const double degToRad = M_PI / 180.0;
    const double forward = -Yaw * degToRad;
    const double side = (-Yaw - 90.0) * degToRad;
    const double step = MovementFrameTime() / kSpeedDivisor;
    double x = 0, z = 0;
    switch (key) {
    case kKeyLeft:
        x = -std::sin(side) * step;
        z = -std::cos(side) * step;
        break;
    case kKeyUp:
        x = std::sin(forward) * step;
        z = std::cos(forward) * step;
        break;
    case kKeyRight:
        x = std::sin(side) * step;
        z = std::cos(side) * step;
        break;
    case kKeyDown:
        x = -std::sin(forward) * step;
        z = -std::cos(forward) * step;
        break;
    default:
        break;
    }
    dx = static_cast<float>(x);
    dz = static_cast<float>(z);
}

static bool Overlaps(const std::vector<TMapItem>& list, int32_t count, float px, float pz) {
    for (int32_t i = 0; i < count; ++i) {
        const TMapItem& item = list[static_cast<size_t>(i)];
        float offX = item.X + px;
        float offZ = item.Z + pz;
        if (-kCollisionHalf < offX && offX < kCollisionHalf && -kCollisionHalf < offZ &&
            offZ < kCollisionHalf)
            return true;
    }
    return false;
}

// True when the viewer standing at translation (px, pz) collides.
static bool HitsAt(float px, float pz) {
    if (Overlaps(Walls, WallCount, px, pz) || Overlaps(Blocks, BlockCount, px, pz))
        return true;
    return px < kBoundLow || px > kBoundHigh || pz < kBoundLow || pz > kBoundHigh;
}

bool HitsObstacle(int direction) {
    float px = PosX, pz = PosZ;
    if (direction != -1) {
        float dx = 0, dz = 0;
        KeyDelta(direction, dx, dz);
        px += dx;
        pz += dz;
    }
    return HitsAt(px, pz);
}

// One probed move: the whole of it when the place ahead is free, else only
// the part along X, else only the part along Z, else nothing.
static void ProbedStep(float dx, float dz) {
    if (!HitsAt(PosX + dx, PosZ + dz)) {
        PosX += dx;
        PosZ += dz;
        return;
    }
    // Blocked: slide along the obstacle, trying the X part of the move first.
    PosX += dx;
    if (HitsObstacle(-1)) {
        PosX -= dx;
        PosZ += dz;
        if (HitsObstacle(-1))
            PosZ -= dz;
    }
}

void MoveViewerBy(float dx, float dz) {
    if (!std::isfinite(dx) || !std::isfinite(dz))
        return;
    float length = std::hypot(dx, dz);
    if (length > kMaxDisplacement) {
        dx = dx / length * kMaxDisplacement;
        dz = dz / length * kMaxDisplacement;
        length = kMaxDisplacement;
    }
    if (length <= kMaxSubStep) {
        ProbedStep(dx, dz); // an ordinary frame's step, exactly as one move
        return;
    }
    const int pieces = static_cast<int>(std::ceil(length / kMaxSubStep));
    const float pieceX = dx / static_cast<float>(pieces);
    const float pieceZ = dz / static_cast<float>(pieces);
    for (int n = 0; n < pieces; ++n) {
        const float beforeX = PosX, beforeZ = PosZ;
        ProbedStep(pieceX, pieceZ);
        if (PosX == beforeX && PosZ == beforeZ)
            break; // stuck: every later piece would be the same
    }
}

void ApplyMovement() {
    for (int key : {kKeyLeft, kKeyRight, kKeyUp, kKeyDown}) {
        if (!Keys[key])
            continue;
        float dx = 0, dz = 0;
        KeyDelta(key, dx, dz);
        MoveViewerBy(dx, dz);
    }
}

// ---- Shapes drawn around the viewer ----------------------------------------

// A textured quad: its texture slot, its normal (none for the sky), and its
// corners as x, y, z, s, t.
struct TexturedQuad {
    const uint32_t* tex;
    bool hasNormal;
    float normal[3];
    float corners[4][5];
};

// Each quad in its own batch, binding its texture when it differs from the last.
static void DrawTexturedQuads(const TexturedQuad* quads, size_t count) {
    const uint32_t* bound = nullptr;
    for (size_t n = 0; n < count; ++n) {
        const TexturedQuad& quad = quads[n];
        if (quad.tex != bound) {
            glBindTexture(GL_TEXTURE_2D, *quad.tex);
            bound = quad.tex;
        }
        glBegin(GL_QUADS);
        if (quad.hasNormal)
            glNormal3f(quad.normal[0], quad.normal[1], quad.normal[2]);
        for (const auto& c : quad.corners) {
            glTexCoord2f(c[3], c[4]);
            glVertex3f(c[0], c[1], c[2]);
        }
        glEnd();
    }
}

void DrawSky() {
    // Texture coordinates stop just short of the edges so that neighbouring
    // faces meet without a seam of the opposite edge's texels.
    constexpr float lo = 0.001f, hi = 0.999f, h = 5.0f;
    // Wound to face away from the eye: the frame culls front faces for the sky.
    static const TexturedQuad faces[] = {
        {&TexFront,
         false,
         {},
         {{-h, h, -h, lo, hi}, {h, h, -h, hi, hi}, {h, -h, -h, hi, lo}, {-h, -h, -h, lo, lo}}},
        {&TexBack,
         false,
         {},
         {{h, h, h, lo, hi}, {-h, h, h, hi, hi}, {-h, -h, h, hi, lo}, {h, -h, h, lo, lo}}},
        {&TexRight,
         false,
         {},
         {{-h, h, h, lo, hi}, {-h, h, -h, hi, hi}, {-h, -h, -h, hi, lo}, {-h, -h, h, lo, lo}}},
        {&TexLeft,
         false,
         {},
         {{h, h, -h, lo, hi}, {h, h, h, hi, hi}, {h, -h, h, hi, lo}, {h, -h, -h, lo, lo}}},
        {&TexUp,
         false,
         {},
         {{h, h, h, lo, hi}, {h, h, -h, hi, hi}, {-h, h, -h, hi, lo}, {-h, h, h, lo, lo}}},
    };
    glColor3f(1.0f, 1.0f, 1.0f);
    DrawTexturedQuads(faces, std::size(faces));
}

void DrawGroundAndFence() {
    // The cells cover -63..177 on X and Z; the fence stands 6 units high on
    // the ground at y = -3. The ground texture repeats 39 times along a side,
    // the fence texture 40 times along a wall and once up it.
    constexpr float lo = -63.0f, hi = 177.0f, bottom = -3.0f, top = 3.0f;
    // Counter-clockwise from the inside of the square: the ground from above,
    // the fence from within.
    static const TexturedQuad faces[] = {
        {&TexDown,
         false,
         {},
         {{lo, bottom, lo, 39, 39},
          {lo, bottom, hi, 39, 0},
          {hi, bottom, hi, 0, 0},
          {hi, bottom, lo, 0, 39}}},
        {&TexMuro,
         true,
         {0, 0, 1},
         {{lo, top, lo, 40, 1},
          {lo, bottom, lo, 40, 0},
          {hi, bottom, lo, 0, 0},
          {hi, top, lo, 0, 1}}},
        {&TexMuro,
         true,
         {0, 0, -1},
         {{lo, top, hi, 40, 1},
          {hi, top, hi, 0, 1},
          {hi, bottom, hi, 0, 0},
          {lo, bottom, hi, 40, 0}}},
        {&TexMuro,
         true,
         {-1, 0, 0},
         {{hi, top, hi, 40, 1},
          {hi, top, lo, 0, 1},
          {hi, bottom, lo, 0, 0},
          {hi, bottom, hi, 40, 0}}},
        {&TexMuro,
         true,
         {1, 0, 0},
         {{lo, top, hi, 40, 1},
          {lo, bottom, hi, 40, 0},
          {lo, bottom, lo, 0, 0},
          {lo, top, lo, 0, 1}}},
    };
    DrawTexturedQuads(faces, std::size(faces));
}

// ---- Minimap ---------------------------------------------------------------

// One world unit is one pixel; world X runs right and world -Z up, so the
// grid's cell centres land 3..237 pixels from the top-left corner.
static constexpr float kMapOrigin = 63.0f;
// In front of nearly all of the 0..50 depth range: only a world surface within
// about half a unit of the eye covers the map.
static constexpr float kMapDepth = -1.0f;
static constexpr float kWallPointSize = 6.0f;
static constexpr float kWallGrey = 0.8f;
static constexpr float kArrowHalfLength = 4.0f;
static constexpr float kArrowHalfWidth = 2.5f;

void DrawMinimap() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1.0f, 0.0f, 0.0f);
    const float mapTop = static_cast<float>(ScreenHeight) - kMapOrigin;
    glTranslatef(kMapOrigin - PosX, mapTop + PosZ, kMapDepth);
    glRotatef(-Yaw, 0.0f, 0.0f, 1.0f);
    // Wound clockwise: the map pass culls front faces.
    glBegin(GL_TRIANGLES);
    glVertex3f(0.0f, kArrowHalfLength, 0.0f);
    glVertex3f(kArrowHalfWidth, -kArrowHalfLength, 0.0f);
    glVertex3f(-kArrowHalfWidth, -kArrowHalfLength, 0.0f);
    glEnd();

    glLoadIdentity();
    glPointSize(kWallPointSize);
    glBegin(GL_POINTS);
    for (int32_t i = 0; i < WallCount && static_cast<size_t>(i) < Walls.size(); ++i) {
        const TMapItem& wall = Walls[static_cast<size_t>(i)];
        glColor3f(kWallGrey, kWallGrey, kWallGrey);
        glVertex3f(kMapOrigin + wall.X, mapTop - wall.Z, kMapDepth);
    }
    glEnd();
    // The world passes draw their textures unmodulated only under white.
    glColor3f(1.0f, 1.0f, 1.0f);
}
