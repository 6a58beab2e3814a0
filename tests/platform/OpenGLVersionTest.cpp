// The OpenGL the game needs: which version strings pass, and what the player
// is told when the display offers less.
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OpenGLVersion, TwoPointOneOrNewerOrGlEsTwo) {
    struct Case {
        const char* version;
        bool enough;
    };
    const Case cases[] = {
        {"2.1 Mesa 22.3.6", true},
        {"2.1", true},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", true},
        {"3.0 Mesa 22.3.6", true},
        {"10.0", true},
        {"OpenGL ES 2.0 Mesa 22.3.6", true},
        {"OpenGL ES 3.2", true},
        // What emscripten reports for a WebGL 1 context, and for WebGL 2.
        {"OpenGL ES 2.0 (WebGL 1.0 (OpenGL ES 2.0 Chromium))", true},
        {"OpenGL ES 3.0 (WebGL 2.0 (OpenGL ES 3.0 Chromium))", true},
        {"WebGL 1.0", false},
        {"2.0 Mesa 22.3.6", false},
        {"1.4 (2.1 Mesa 7.0)", false},
        {"1.1", false},
        {"OpenGL ES 1.1", false},
        {"OpenGL ES-CM 1.1", false},
        {"", false},
        {"Mesa", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version == nullptr ? "(none)" : c.version);
        EXPECT_EQ(OpenGLVersionEnough(c.version), c.enough);
    }
}

TEST(OpenGLVersion, TheMessageNamesTheVersionNeededAndTheOneFound) {
    EXPECT_EQ(OpenGLTooOldMessage("1.4 Mesa 22.3.6"),
              "Tolvara needs OpenGL 2.1 or newer; this display offers OpenGL 1.4 Mesa 22.3.6.");
    EXPECT_EQ(OpenGLTooOldMessage(nullptr),
              "Tolvara needs OpenGL 2.1 or newer; this display offers no version at all.");
}

} // namespace
