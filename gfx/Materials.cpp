// Materials: the pictures' textures, their start-up and each material's texture.
#include "gfx/Materials.h"

#include "gfx/Textures.h"

#include "gfx/GL.h"
#include "platform/Files.h"

#include <algorithm>
#include <iterator>
#include <atomic>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Each picture's texture, in the data set's order.
static uint32_t pictureTextures[kPictureCount] = {};

// The slot of the picture at a path; one that is no picture's does not compile.
template <int n> static constexpr int kPictureNumber = n;
uint32_t& TexWall = pictureTextures[kPictureNumber<PictureAt("Data/Wall.jpg")>];
uint32_t& TexFront = pictureTextures[kPictureNumber<PictureAt("Data/FR.jpg")>];
uint32_t& TexBack = pictureTextures[kPictureNumber<PictureAt("Data/BK.jpg")>];
uint32_t& TexLeft = pictureTextures[kPictureNumber<PictureAt("Data/LF.jpg")>];
uint32_t& TexRight = pictureTextures[kPictureNumber<PictureAt("Data/RT.jpg")>];
uint32_t& TexDown = pictureTextures[kPictureNumber<PictureAt("Data/DN.jpg")>];
uint32_t& TexUp = pictureTextures[kPictureNumber<PictureAt("Data/UP.jpg")>];
uint32_t& TexMuro = pictureTextures[kPictureNumber<PictureAt("Data/muro.jpg")>];
uint32_t& TexMuro01 = pictureTextures[kPictureNumber<PictureAt("Data/muro01.jpg")>];
uint32_t& TexMuro02 = pictureTextures[kPictureNumber<PictureAt("Data/muro02.jpg")>];
uint32_t& TexPiso01 = pictureTextures[kPictureNumber<PictureAt("Data/piso01.jpg")>];

void ResetTextureSlots() {
    std::fill(std::begin(pictureTextures), std::end(pictureTextures), 0u);
}

uint32_t TextureOf(Material material) {
    const int n = PictureOfMaterial(material);
    return n < 0 ? 0 : pictureTextures[n];
}

template <size_t... n>
static constexpr std::array<StartupTexture, kStartupTextureCount>
StartupTexturesOf(std::index_sequence<n...>) {
    return {{{PictureFile(n).path, &pictureTextures[n], PictureFile(n).sharp}...}};
}
const std::array<StartupTexture, kStartupTextureCount> kStartupTextures =
    StartupTexturesOf(std::make_index_sequence<kStartupTextureCount>{});

// The start-up pictures being prepared on threads of their own, each taking
// the next picture not yet taken. Where no thread can start (a page without
// threads), the pictures are prepared where they are loaded.
struct StartupPreparation {
    std::vector<PreparedPicture> pictures;
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
};
static StartupPreparation* preparation = nullptr;
static constexpr unsigned kMostPreparingThreads = 4;

// The pictures PrepareStartupTexturesAhead made, in kStartupTextures' order,
// each with the bytes of the file it was made from; empty when none are kept.
struct PreparedAhead {
    bool kept = false; // false: the file could not be read whole
    std::string bytes;
    PreparedPicture picture;
};
static std::vector<PreparedAhead> preparedAhead;
// No picture file the decoders take is longer.
static constexpr size_t kMostKeptFileBytes = 64u << 20;

// The file's bytes, or false when it cannot be read whole within limit.
static bool ReadWholeFile(const std::string& path, size_t limit, std::string& bytes) {
    bool cutShort = false;
    return ReadRegularFile(path, limit, bytes, &cutShort).empty() && !cutShort;
}

// Moves picture n as prepared ahead into picture, if its file is still what
// it was made from.
static bool TakePreparedAhead(int n, PreparedPicture& picture) {
    if (static_cast<size_t>(n) >= preparedAhead.size())
        return false;
    PreparedAhead& ahead = preparedAhead[static_cast<size_t>(n)];
    std::string now;
    if (!ahead.kept || !ReadWholeFile(kStartupTextures[n].path, ahead.bytes.size() + 1, now) ||
        now != ahead.bytes)
        return false;
    picture = std::move(ahead.picture);
    ahead.kept = false;
    return true;
}

static void PrepareRemainingPictures(StartupPreparation& work) {
    for (int n = work.next++; n < kStartupTextureCount; n = work.next++) {
        PreparedPicture& picture = work.pictures[static_cast<size_t>(n)];
        if (!TakePreparedAhead(n, picture))
            picture = PreparePicture(kStartupTextures[n].path, kMaxPictureSide);
    }
}

void StartPreparingStartupTextures() {
    if (preparation != nullptr)
        return;
    preparation = new StartupPreparation;
    preparation->pictures.resize(kStartupTextureCount);
    const unsigned threads =
        std::clamp(std::thread::hardware_concurrency(), 1u, kMostPreparingThreads);
    try {
        for (unsigned n = 0; n < threads; ++n)
            preparation->threads.emplace_back(PrepareRemainingPictures, std::ref(*preparation));
    } catch (const std::system_error&) {
        // Those that started go on; the rest is done on the loading thread.
    }
}

void StopPreparingStartupTextures() {
    if (preparation == nullptr)
        return;
    preparation->next = kStartupTextureCount; // no more taken
    for (std::thread& thread : preparation->threads)
        thread.join();
    delete preparation;
    preparation = nullptr;
}

void LoadStartupTextures() {
    StartPreparingStartupTextures();
    PrepareRemainingPictures(*preparation);
    for (std::thread& thread : preparation->threads)
        thread.join();
    const uint32_t limit = TextureSideLimit();
    for (int n = 0; n < kStartupTextureCount; ++n) {
        const StartupTexture& entry = kStartupTextures[n];
        const PreparedPicture& prepared = preparation->pictures[static_cast<size_t>(n)];
        if (PreparedFits(prepared, limit))
            TextureFromPrepared(entry.path, prepared, *entry.slot);
        else
            TextureFromFile(entry.path, *entry.slot);
        // Acts on the texture just loaded, which is still bound.
        if (entry.nearest)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    // Handing the pictures' memory back takes a couple of milliseconds: done
    // beside the first frame where a thread can.
    std::vector<PreparedAhead>().swap(preparedAhead);
    StartupPreparation* done = preparation;
    preparation = nullptr;
    done->threads.clear();
    try {
        std::thread([done] { delete done; }).detach();
    } catch (const std::system_error&) {
        delete done;
    }
}

void PrepareStartupTexturesAhead() {
    std::vector<PreparedAhead> made(kStartupTextureCount);
    for (int n = 0; n < kStartupTextureCount; ++n) {
        PreparedAhead& ahead = made[static_cast<size_t>(n)];
        ahead.kept = ReadWholeFile(kStartupTextures[n].path, kMostKeptFileBytes, ahead.bytes);
        ahead.picture = PreparePicture(kStartupTextures[n].path, kMaxPictureSide);
    }
    preparedAhead = std::move(made);
}

const PreparedPicture* PreparedStartupPicture(int n) {
    if (n < 0 || static_cast<size_t>(n) >= preparedAhead.size())
        return nullptr;
    return &preparedAhead[static_cast<size_t>(n)].picture;
}
