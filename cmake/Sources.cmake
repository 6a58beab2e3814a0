# The sources of each layer, named once for both builds: the desktop's
# (CMakeLists.txt, desktop/CMakeLists.txt) and the page's (web/CMakeLists.txt).
# Paths are absolute, so that either build can use them from any folder.
# What only one target uses lives in that target's folder and build.
get_filename_component(tolvara_root ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)

# Reading only regular files and writing through a temporary file (plain
# POSIX): every program's way to its files, and several files replaced as one
# change.
set(TOLVARA_FILES_SOURCES
    ${tolvara_root}/platform/Files.cpp
    ${tolvara_root}/platform/SaveJournal.cpp
    ${tolvara_root}/platform/SavedFiles.cpp)

# What both platform backends share: the clock seam, the message box seam and
# the OpenGL version check. The backends themselves are desktop/SdlPlatform
# and web/BrowserPlatform.
set(TOLVARA_PLATFORM_SOURCES
    ${tolvara_root}/platform/Clock.cpp
    ${tolvara_root}/platform/MessageBox.cpp
    ${tolvara_root}/platform/OpenGLVersion.cpp)

# The rules: the grid, the level files, the viewer and its movement, level
# text and checks. No OpenGL, SDL or FLTK.
set(TOLVARA_WORLD_SOURCES
    ${tolvara_root}/world/Levels.cpp
    ${tolvara_root}/world/Viewer.cpp
    ${tolvara_root}/world/LevelCheck.cpp
    ${tolvara_root}/world/LevelText.cpp)

# The command line, the settings and the search for the Data folder.
set(TOLVARA_LAUNCH_SOURCES
    ${tolvara_root}/launch/CommandLine.cpp
    ${tolvara_root}/launch/DataFolder.cpp
    ${tolvara_root}/launch/Settings.cpp)

# All drawing, through the drawing layer's shaders and vertex buffers (what
# OpenGL 2.1, GL ES 2.0 and WebGL 1 share): textures and materials, the
# shapes, the world's meshes, the minimap, the edit outlines, the font from
# the glyph atlas, the projection, the whole frame and its read-back. The
# picture codecs are the targets' own (desktop/: libjpeg and libpng, web/:
# stb).
set(TOLVARA_GFX_SOURCES
    ${tolvara_root}/gfx/Matrix4.cpp
    ${tolvara_root}/gfx/DrawingLayer.cpp
    ${tolvara_root}/gfx/Projection.cpp
    ${tolvara_root}/gfx/Materials.cpp
    ${tolvara_root}/gfx/CellShapes.cpp
    ${tolvara_root}/gfx/Surroundings.cpp
    ${tolvara_root}/gfx/Minimap.cpp
    ${tolvara_root}/gfx/Textures.cpp
    ${tolvara_root}/gfx/PictureLimits.cpp
    ${tolvara_root}/gfx/JpegFile.cpp
    ${tolvara_root}/gfx/FontUnit.cpp
    ${tolvara_root}/gfx/PngFile.cpp
    ${tolvara_root}/gfx/CoarseDepth.cpp
    ${tolvara_root}/gfx/WorldLists.cpp
    ${tolvara_root}/gfx/EditOutline.cpp
    ${tolvara_root}/gfx/FramePasses.cpp
    ${tolvara_root}/gfx/Frame.cpp
    ${tolvara_root}/gfx/ReadBack.cpp)

# Authoring: the edit target, edit mode and level saving.
set(TOLVARA_EDIT_SOURCES
    ${tolvara_root}/edit/EditTarget.cpp
    ${tolvara_root}/edit/EditMode.cpp
    ${tolvara_root}/edit/LevelSave.cpp)

# The game: the window procedure and the loop, controls (edit mode's keys
# too), pacing, F5, F12.
set(TOLVARA_GAME_SOURCES
    ${tolvara_root}/game/Controls.cpp
    ${tolvara_root}/game/GameRuntime.cpp
    ${tolvara_root}/game/FramePacing.cpp
    ${tolvara_root}/game/LevelReload.cpp
    ${tolvara_root}/game/Screenshots.cpp)
