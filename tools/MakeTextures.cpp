// tolvara_make_textures: paints the pictures of the game's data set
// (world/DataFiles.h), a painter each, and writes them as JPEG files into the
// folder given on the command line.
//
// Everything is procedural (lattice noise, cell noise, brick and stone
// layouts) and seeded by constants, so every run writes the same bytes. The
// pictures that repeat over a surface are periodic in both directions (the
// fence only across), and the five sky faces are painted from the view
// direction of each texel, so they meet without seams.
#include "platform/Files.h"
#include "world/DataFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

static constexpr int kQuality = 90;
static constexpr float kPi = 3.14159265358979f;

// ---- Colours and pictures ----------------------------------------------------

struct Color {
    float r, g, b;
};

static Color operator+(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
static Color operator*(Color a, float k) {
    return {a.r * k, a.g * k, a.b * k};
}
static Color operator*(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b};
}
static Color Mix(Color a, Color b, float t) {
    return a * (1 - t) + b * t;
}

static float Clamp01(float x) {
    return std::min(1.0f, std::max(0.0f, x));
}
static float SmoothStep(float edge0, float edge1, float x) {
    const float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// A picture, rows from the top.
struct Picture {
    int width, height;
    std::vector<Color> pixels;
};

// Paints a picture from a function of the texture position (u, v in 0..1,
// v = 0 at the top), averaging samples x samples points per pixel so that hard
// edges come out smooth. Positions wrap, so periodic painters stay periodic.
static Picture Paint(int size, int samples, const std::function<Color(float u, float v)>& at) {
    Picture picture{size, size, std::vector<Color>(static_cast<size_t>(size) * size)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Color sum{0, 0, 0};
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const float u = (x + (sx + 0.5f) / samples) / size;
                    const float v = (y + (sy + 0.5f) / samples) / size;
                    sum = sum + at(u, v);
                }
            picture.pixels[static_cast<size_t>(y) * size + x] = sum * (1.0f / (samples * samples));
        }
    return picture;
}

static bool WriteJpeg(const std::string& path, const Picture& picture) {
    // Encoded in memory, then written beside the old picture and renamed over it.
    unsigned char* encoded = nullptr;
    unsigned long encodedSize = 0;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &encoded, &encodedSize);
    info.image_width = picture.width;
    info.image_height = picture.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kQuality, TRUE);
    info.optimize_coding = TRUE;
    // Full-resolution colour: red brick against grey mortar keeps crisp joints.
    for (int c = 0; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(picture.width) * 3);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Color c = picture.pixels[static_cast<size_t>(y) * picture.width + x];
            row[x * 3 + 0] = static_cast<JSAMPLE>(std::lround(Clamp01(c.r) * 255));
            row[x * 3 + 1] = static_cast<JSAMPLE>(std::lround(Clamp01(c.g) * 255));
            row[x * 3 + 2] = static_cast<JSAMPLE>(std::lround(Clamp01(c.b) * 255));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    const std::string bytes(reinterpret_cast<const char*>(encoded), encodedSize);
    jpeg_destroy_compress(&info);
    std::free(encoded);
    const std::string problem = WriteFileReplacing(path, bytes);
    if (!problem.empty())
        std::fprintf(stderr, "tolvara_make_textures: cannot write %s\n", problem.c_str());
    return problem.empty();
}

// ---- Noise -------------------------------------------------------------------

static uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^
                 static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// A hash as a number in 0..1.
static float Random01(int32_t x, int32_t y, uint32_t seed) {
    return (Hash(x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

static int Wrap(int i, int period) {
    return period > 0 ? ((i % period) + period) % period : i;
}

// Gradient noise in about -1..1 on a unit lattice; a period > 0 makes it repeat
// every period cells (0: no repeat).
static float Noise(float x, float y, int period, uint32_t seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    auto corner = [&](int dx, int dy) {
        const float angle = Random01(Wrap(x0 + dx, period), Wrap(y0 + dy, period), seed) * 2 * kPi;
        return std::cos(angle) * (fx - dx) + std::sin(angle) * (fy - dy);
    };
    auto fade = [](float t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    const float sx = fade(fx), sy = fade(fy);
    const float top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * sx;
    const float bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * sx;
    return 1.41f * (top + (bottom - top) * sy);
}

// Fractal noise over the texture square, repeating once per texture:
// baseCells lattice cells across at the first octave, twice as many at each next.
static float TiledFbm(float u, float v, int baseCells, int octaves, uint32_t seed,
                      float gain = 0.5f) {
    float sum = 0, amplitude = 1, norm = 0;
    int cells = baseCells;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * Noise(u * cells, v * cells, cells, seed + 101 * o);
        norm += amplitude;
        amplitude *= gain;
        cells *= 2;
    }
    return sum / norm;
}

// Fractal noise on the open plane, for the clouds.
static float PlaneFbm(float x, float y, int octaves, uint32_t seed) {
    float sum = 0, amplitude = 1, norm = 0, scale = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * Noise(x * scale, y * scale, 0, seed + 101 * o);
        norm += amplitude;
        amplitude *= 0.5f;
        scale *= 2.03f;
    }
    return sum / norm;
}

// Jittered cells repeating over the texture square: the distance to the
// nearest and the second nearest cell point (in cell units) and the id of
// the nearest cell.
struct CellHit {
    float nearest, second;
    int id;
};

static CellHit TiledCells(float u, float v, int cells, float jitter, uint32_t seed) {
    const float x = u * cells, y = v * cells;
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    CellHit hit{1e9f, 1e9f, 0};
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int ix = Wrap(cx + dx, cells), iy = Wrap(cy + dy, cells);
            const float px = cx + dx + 0.5f + jitter * (Random01(ix, iy, seed) - 0.5f);
            const float py = cy + dy + 0.5f + jitter * (Random01(ix, iy, seed + 7) - 0.5f);
            const float d = std::hypot(px - x, py - y);
            if (d < hit.nearest) {
                hit.second = hit.nearest;
                hit.nearest = d;
                hit.id = iy * cells + ix;
            } else if (d < hit.second) {
                hit.second = d;
            }
        }
    return hit;
}

// ---- Walls -------------------------------------------------------------------

// Brick in running bond: 8 bricks a course, 16 courses, mortar recessed.
static Color Brick(float u, float v) {
    constexpr int kCourses = 16, kBricks = 8;
    constexpr float kMortar = 0.11f; // of a course height, each side of a joint half
    const float cy = v * kCourses;
    const int course = static_cast<int>(std::floor(cy));
    const float shift = (course % 2) ? 0.5f : 0.0f;
    const float cx = u * kBricks + shift;
    const int column = static_cast<int>(std::floor(cx));
    const float lx = cx - column, ly = cy - course; // 0..1 inside the brick
    const int id = Wrap(column, kBricks) + kBricks * course;

    // Chipped edges: the joint line wanders a little.
    const float chip = 0.05f * TiledFbm(u, v, 32, 3, 11);
    const float edgeX = std::min(lx, 1 - lx) * 2.0f; // brick length is twice the height
    const float edgeY = std::min(ly, 1 - ly);
    const float edge = std::min(edgeX, edgeY) + chip;
    const float inBrick = SmoothStep(kMortar * 0.5f - 0.02f, kMortar * 0.5f + 0.02f, edge);

    // Each brick its own fired colour: most red-brown, some dark, a few pale.
    const float pick = Random01(id, 1, 21);
    Color base{0.56f, 0.26f, 0.18f};
    if (pick < 0.18f)
        base = {0.40f, 0.18f, 0.13f};
    else if (pick > 0.90f)
        base = {0.66f, 0.40f, 0.27f};
    base = base * (0.88f + 0.24f * Random01(id, 2, 21));
    const float grain = 0.10f * TiledFbm(u, v, 64, 3, 31) + 0.05f * TiledFbm(u, v, 8, 2, 41);
    Color brick = base * (1 + grain);
    // Lit from above: the upper lip catches light, the lower one is in shade.
    brick = brick * (1 + 0.10f * SmoothStep(0.25f, 0.0f, ly) - 0.14f * SmoothStep(0.7f, 1.0f, ly));

    Color mortar = Color{0.60f, 0.57f, 0.51f} * (1 + 0.12f * TiledFbm(u, v, 48, 3, 51));
    // The joint under a brick's lower edge lies in its shadow.
    if (ly > 0.5f)
        mortar = mortar * 0.78f;

    // Weathering over the whole wall, gentle enough to keep the storeys alike.
    const float soot = 0.08f * TiledFbm(u, v, 3, 3, 61);
    return Mix(mortar, brick, inBrick) * (1 + soot);
}

// One course of cut stone: where its joints lie, in texture widths.
struct StoneCourse {
    float top, bottom;         // v range
    std::vector<float> joints; // ascending joint positions, one block between two
};

static std::vector<StoneCourse> StoneCourses() {
    // Alternating tall and short courses; the heights add up to the picture.
    const float heights[] = {96, 64, 96, 64, 96, 96};
    std::vector<StoneCourse> courses;
    float top = 0;
    int index = 0;
    for (float h : heights) {
        StoneCourse course{top / 512, (top + h) / 512, {}};
        // Joints stay inside 0..1; the last block runs round to the first joint.
        const float first = 0.1f * Random01(index, 0, 71);
        const float shortest = 0.15f;
        for (float x = first; x + shortest < first + 1;) {
            course.joints.push_back(x);
            x += (h > 80 ? 0.27f : 0.22f) + 0.13f * Random01(index, course.joints.size(), 73);
        }
        courses.push_back(course);
        top += h;
        ++index;
    }
    return courses;
}

// Cut stone (ashlar): pale limestone blocks with bevelled arrises, fine joints.
static Color CutStone(float u, float v) {
    static const std::vector<StoneCourse> courses = StoneCourses();
    const StoneCourse* course = &courses.back();
    int courseIndex = static_cast<int>(courses.size()) - 1;
    for (size_t i = 0; i < courses.size(); ++i)
        if (v < courses[i].bottom) {
            course = &courses[i];
            courseIndex = static_cast<int>(i);
            break;
        }
    // Find the block around u, the joints wrapping round the texture.
    const std::vector<float>& joints = course->joints;
    float left = joints.back() - 1, right = joints.front();
    int block = static_cast<int>(joints.size()) - 1;
    for (size_t i = 0; i < joints.size(); ++i) {
        const float next = i + 1 < joints.size() ? joints[i + 1] : joints.front() + 1;
        if (u >= joints[i] && u < next) {
            left = joints[i];
            right = next;
            block = static_cast<int>(i);
        }
    }
    const int id = courseIndex * 16 + block;

    // Distances to the four arrises, in pixels of a 512 picture.
    const float dl = (u - left) * 512, dr = (right - u) * 512;
    const float dt = (v - course->top) * 512, db = (course->bottom - v) * 512;
    const float wobble = 0.8f * TiledFbm(u, v, 40, 2, 81);
    const float edge = std::min(std::min(dl, dr), std::min(dt, db)) + wobble;
    const float inStone = SmoothStep(1.5f, 3.0f, edge);

    Color stone = Color{0.74f, 0.69f, 0.60f} * (0.90f + 0.16f * Random01(id, 3, 91));
    stone =
        stone * Color{1.0f, 1.0f - 0.04f * Random01(id, 4, 91), 1.0f - 0.08f * Random01(id, 5, 91)};
    const float surface = 0.07f * TiledFbm(u, v, 16, 4, 101) + 0.04f * TiledFbm(u, v, 96, 2, 111);
    // Fossil pits and pores.
    const float pores = SmoothStep(0.55f, 0.75f, TiledFbm(u, v, 128, 2, 121)) * 0.12f;
    stone = stone * (1 + surface - pores);
    // Bevels, lit from the top left.
    constexpr float kBevel = 7.0f;
    const float bevelTop = SmoothStep(kBevel, 2.0f, dt), bevelLeft = SmoothStep(kBevel, 2.0f, dl);
    const float bevelBottom = SmoothStep(kBevel, 2.0f, db),
                bevelRight = SmoothStep(kBevel, 2.0f, dr);
    stone = stone *
            (1 + 0.14f * std::max(bevelTop, bevelLeft) - 0.22f * std::max(bevelBottom, bevelRight));

    const Color joint = Color{0.42f, 0.40f, 0.36f} * (1 + 0.1f * TiledFbm(u, v, 64, 2, 131));
    const float weather = 0.07f * TiledFbm(u, v, 3, 3, 141);
    return Mix(joint, stone, inStone) * (1 + weather);
}

// The perimeter fence, once over its height and repeated across: rendered
// panels between stone piers, a coping on top and a dark plinth below, with
// damp and moss rising from the ground.
static Color Fence(float u, float v) {
    constexpr float kCopingBottom = 0.09f, kPlinthTop = 0.86f, kPierHalf = 0.09f;
    const float fromPier = std::min(u, 1 - u); // the pier straddles the repeat edge
    const Color stone = Color{0.70f, 0.66f, 0.58f} * (1 + 0.08f * TiledFbm(u, v, 16, 4, 201));
    const Color render = Color{0.80f, 0.71f, 0.57f} * (1 + 0.06f * TiledFbm(u, v, 8, 4, 211));
    Color c;
    if (v < kCopingBottom) {
        // Coping: lit top, shaded drip edge underneath.
        c = stone * (1.08f - 0.35f * SmoothStep(kCopingBottom - 0.02f, kCopingBottom, v));
        // Joints between coping stones.
        const float joint = std::fabs(std::fmod(u * 4 + 0.5f, 1.0f) - 0.5f);
        c = c * (1 - 0.25f * SmoothStep(0.02f, 0.0f, joint));
    } else if (fromPier < kPierHalf) {
        // Pier: stone blocks in courses, a shadow on its flank.
        const float course = std::fmod(v * 9, 1.0f);
        c = stone * (1 - 0.25f * SmoothStep(0.06f, 0.0f, std::min(course, 1 - course)));
        c = c * (1 - 0.18f * SmoothStep(kPierHalf - 0.03f, kPierHalf, fromPier));
    } else if (v > kPlinthTop) {
        c = Color{0.52f, 0.50f, 0.46f} * (1 + 0.10f * TiledFbm(u, v, 24, 3, 221));
        c = c * (1 + 0.15f * SmoothStep(kPlinthTop + 0.02f, kPlinthTop, v));
    } else {
        c = render;
        // Shadow of the coping and of the piers on the render.
        c = c * (1 - 0.22f * SmoothStep(kCopingBottom + 0.05f, kCopingBottom, v));
        c = c * (1 - 0.12f * SmoothStep(kPierHalf + 0.025f, kPierHalf, fromPier));
        // Rain streaks running down from the coping.
        const float streak = TiledFbm(u, v * 0.05f, 48, 2, 231);
        c = c * (1 - 0.10f * SmoothStep(0.1f, 0.5f, streak) * (1 - v));
        // Blotches where the render was patched or has weathered.
        c = c * (1 - 0.06f * SmoothStep(0.15f, 0.45f, TiledFbm(u, v, 4, 4, 241)));
    }
    // Damp and moss creeping up from the ground.
    const float rise = SmoothStep(0.75f, 1.05f, v + 0.10f * TiledFbm(u, v, 6, 3, 251));
    const Color damp{0.80f, 0.84f, 0.70f};
    c = Mix(c, c * damp, 0.7f * rise);
    return c;
}

// A plain rendered wall.
static Color PlainWall(float u, float v) {
    const float broad = 0.06f * TiledFbm(u, v, 4, 4, 301);
    const float fine = 0.05f * TiledFbm(u, v, 64, 2, 311);
    return Color{0.78f, 0.72f, 0.62f} * (1 + broad + fine);
}

// ---- Ground and floor --------------------------------------------------------

// The ground: worn granite setts in sandy joints.
static Color Setts(float u, float v) {
    constexpr int kStones = 7;
    const CellHit cell = TiledCells(u, v, kStones, 0.55f, 401);
    const float border = cell.second - cell.nearest; // 0 on the joint
    const float inStone = SmoothStep(0.04f, 0.22f, border);
    const float tone = Random01(cell.id, 1, 411);
    Color stone = Mix(Color{0.47f, 0.45f, 0.42f}, Color{0.58f, 0.54f, 0.48f}, tone);
    stone = stone * (1 + 0.08f * TiledFbm(u, v, 32, 3, 421));
    // Rounded tops: lighter in the middle of each stone.
    stone = stone * (0.92f + 0.12f * SmoothStep(0.0f, 0.45f, border));
    const Color sand = Color{0.46f, 0.41f, 0.33f} * (1 + 0.1f * TiledFbm(u, v, 64, 2, 431));
    const float dust = 0.07f * TiledFbm(u, v, 2, 3, 441);
    return Mix(sand, stone, inStone) * (1 + dust);
}

// Floor tiles: a chequer of cream and warm grey marble, four by four.
static Color FloorTiles(float u, float v) {
    constexpr int kTiles = 4;
    constexpr float kGrout = 0.025f; // of a tile, each side of a joint
    const int tx = static_cast<int>(u * kTiles), ty = static_cast<int>(v * kTiles);
    const float lx = u * kTiles - tx, ly = v * kTiles - ty;
    const float edge = std::min(std::min(lx, 1 - lx), std::min(ly, 1 - ly));
    const float inTile = SmoothStep(kGrout, kGrout + 0.012f, edge);
    const bool cream = (tx + ty) % 2 == 0;
    // Marble veins: bands bent by turbulence.
    const float turbulence = TiledFbm(u, v, 4, 5, 501 + (cream ? 0 : 7));
    const float vein = std::pow(std::fabs(std::sin((u + v) * kPi * 6 + turbulence * 7)), 0.35f);
    Color tile = cream ? Color{0.86f, 0.81f, 0.70f} : Color{0.72f, 0.62f, 0.54f};
    tile = tile * (0.93f + 0.07f * vein) * (0.96f + 0.08f * Random01(tx + 4 * ty, 1, 511));
    // A soft polish: a little lighter towards the middle of each tile.
    tile = tile * (0.97f + 0.05f * SmoothStep(0.0f, 0.4f, edge));
    const Color grout = Color{0.50f, 0.47f, 0.42f} * (1 + 0.08f * TiledFbm(u, v, 64, 2, 521));
    return Mix(grout, tile, inTile);
}

// ---- Sky ---------------------------------------------------------------------

struct Direction {
    float x, y, z;
};

static Direction Normalize(Direction d) {
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return {d.x / length, d.y / length, d.z / length};
}

// The sun stands in the north, over the street the game starts looking down.
static const Direction kSun = Normalize({0.23f, 0.28f, -0.93f});

// The sky seen along a direction (world axes, y up). The horizon is y = 0,
// the height of the eye, where the distant ground meets the sky.
static Color SkyAlong(Direction d) {
    d = Normalize(d);
    const float elevation = std::asin(std::max(-1.0f, std::min(1.0f, d.y)));
    const Color zenith{0.20f, 0.40f, 0.76f}, horizon{0.74f, 0.83f, 0.93f};
    const Color below{0.62f, 0.66f, 0.70f};
    Color sky;
    if (elevation >= 0) {
        const float t = std::pow(Clamp01(elevation / (kPi / 2)), 0.45f);
        sky = Mix(horizon, zenith, t);
    } else {
        sky = Mix(horizon, below, SmoothStep(0.0f, 0.15f, -elevation));
    }
    // Sunlit haze around the sun and along the horizon under it.
    const float toSun = d.x * kSun.x + d.y * kSun.y + d.z * kSun.z;
    const Color warm{1.0f, 0.88f, 0.66f};
    sky = Mix(sky, warm, 0.45f * std::pow(Clamp01(toSun), 8.0f));
    sky = Mix(sky, Color{1.0f, 0.95f, 0.85f}, 0.5f * std::pow(Clamp01(toSun), 300.0f));
    sky = Mix(sky, Color{1.0f, 0.99f, 0.95f}, SmoothStep(0.99965f, 0.99980f, toSun));

    if (d.y > 0.0f) {
        // Clouds on a flat layer overhead, thinning towards the horizon.
        const float reach = 1.0f / std::max(d.y, 0.05f);
        const float px = d.x * reach * 1.6f + 11.3f, pz = d.z * reach * 1.6f + 7.9f;
        const float shape = PlaneFbm(px, pz, 6, 601);
        const float cover = SmoothStep(0.02f, 0.32f, shape) * SmoothStep(0.02f, 0.22f, d.y);
        // Thick parts are darker underneath; edges facing the sun glow.
        const float thick = SmoothStep(0.2f, 0.55f, shape);
        Color cloud = Mix(Color{0.97f, 0.97f, 0.97f}, Color{0.70f, 0.72f, 0.78f}, 0.7f * thick);
        cloud = Mix(cloud, Color{1.0f, 0.93f, 0.80f},
                    0.5f * std::pow(Clamp01(toSun), 6.0f) * (1 - thick));
        sky = Mix(sky, cloud, cover * 0.92f);
    }
    return sky;
}

// A sky face: the direction of the face point at texture position (s, t),
// t = 0 at the picture's bottom. The faces are drawn with texture
// coordinates from 0.001 to 0.999 over the face.
using FaceDirection = Direction (*)(float a, float b); // a, b: -1..1 along s and t

static Picture PaintSkyFace(int size, FaceDirection face) {
    return Paint(size, 1, [face](float u, float v) {
        const float s = u, t = 1 - v;
        const float a = 2 * (s - 0.001f) / 0.998f - 1, b = 2 * (t - 0.001f) / 0.998f - 1;
        return SkyAlong(face(a, b));
    });
}

// Face placements: FR on z = -5, BK on z = +5, LF on x = +5, RT on x = -5, UP
// on y = +5, each with its own run of s and t.
static Direction FrontFace(float a, float b) {
    return {a, b, -1};
}
static Direction BackFace(float a, float b) {
    return {-a, b, 1};
}
static Direction LeftFace(float a, float b) {
    return {1, b, a};
}
static Direction RightFace(float a, float b) {
    return {-1, b, -a};
}
static Direction UpFace(float a, float b) {
    return {b, 1, -a};
}

// ---- Writing -----------------------------------------------------------------

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    struct Job {
        const char* file;
        std::function<Picture()> paint;
    };
    const Job jobs[] = {
        {"Wall.jpg", [] { return Paint(256, 2, PlainWall); }},
        {"FR.jpg", [] { return PaintSkyFace(512, FrontFace); }},
        {"BK.jpg", [] { return PaintSkyFace(512, BackFace); }},
        {"LF.jpg", [] { return PaintSkyFace(512, LeftFace); }},
        {"RT.jpg", [] { return PaintSkyFace(512, RightFace); }},
        {"DN.jpg", [] { return Paint(256, 3, Setts); }},
        {"UP.jpg", [] { return PaintSkyFace(512, UpFace); }},
        {"muro.jpg", [] { return Paint(512, 2, Fence); }},
        {"muro01.jpg", [] { return Paint(512, 2, Brick); }},
        {"muro02.jpg", [] { return Paint(512, 2, CutStone); }},
        {"piso01.jpg", [] { return Paint(512, 2, FloorTiles); }},
    };
    // One painter for each picture of the data set (world/DataFiles.h), and no other.
    bool painted[std::size(jobs)] = {};
    for (int n = 0; n < kPictureCount; ++n) {
        const std::string name = DataFileName(PictureFile(n));
        size_t job = 0;
        while (job < std::size(jobs) && name != jobs[job].file)
            ++job;
        if (job == std::size(jobs)) {
            std::fprintf(stderr, "%s: no painter for %s\n", argv[0], name.c_str());
            return 2;
        }
        painted[job] = true;
    }
    for (size_t job = 0; job < std::size(jobs); ++job)
        if (!painted[job]) {
            std::fprintf(stderr, "%s: %s is no picture of the data set\n", argv[0], jobs[job].file);
            return 2;
        }
    for (const Job& job : jobs) {
        const std::string path = folder + "/" + job.file;
        if (!WriteJpeg(path, job.paint()))
            return 1;
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
