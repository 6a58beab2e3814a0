// FramePasses: the passes a frame draws, and their names in
// TOLVARA_FRAME_PASSES.
#include "gfx/FramePasses.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Turns a comma-separated list of pass names into a bit mask. FramePassesFromEnvironment starts
// from the full mask and lets ParseFramePasses replace it only once the entire list has been
// understood. It returns the mask without touching this global, so the caller has to store it.
uint32_t FramePasses = kAllFramePasses;

bool ParseFramePasses(const std::string& text, uint32_t& passes) {
    struct Named {
        const char* name;
        uint32_t pass;
    };
    static const Named kNames[] = {{"clear", kPassClear},
                                   {"sky", kPassSky},
                                   {"minimap", kPassMinimap},
                                   {"chunks", kPassChunks},
                                   {"ground", kPassGround},
                                   {"text", kPassText},
                                   {"none", 0}};
    uint32_t read = 0;
    size_t start = 0;
    // With <= an empty text, or the empty piece after a final comma, still gets a turn; it matches
    // no name, so both are refused.
    while (start <= text.size()) {
        const size_t end = std::min(text.find(',', start), text.size());
        const std::string name = text.substr(start, end - start);
        const Named* found = nullptr;
        for (const Named& named : kNames)
            if (name == named.name)
                found = &named;
        if (found == nullptr)
            return false;
        // "sky,ground" gives 2 | 16 = 18; "none" adds no bit, so it cancels nothing named beside
        // it.
        read |= found->pass;
        start = end + 1;
    }
    passes = read;
    return true;
}

uint32_t FramePassesFromEnvironment() {
    const char* wanted = std::getenv("TOLVARA_FRAME_PASSES");
    uint32_t passes = kAllFramePasses;
    if (wanted != nullptr && !ParseFramePasses(wanted, passes))
        std::fprintf(stderr, "tolvara: TOLVARA_FRAME_PASSES=%s names a pass there is not\n",
                     wanted);
    return passes;
}
