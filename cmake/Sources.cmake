# The sources of each layer, named once for both builds: the desktop's
# (CMakeLists.txt, desktop/CMakeLists.txt) and the page's (web/CMakeLists.txt).
# Paths are absolute, so that either build can use them from any folder.
# What only one target uses lives in that target's folder and build.
get_filename_component(tolvara_root ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)

# Sets variable to the files named, each in folder of the source root.
function(tolvara_layer_sources variable folder)
    list(TRANSFORM ARGN PREPEND ${tolvara_root}/${folder}/)
    set(${variable} ${ARGN} PARENT_SCOPE)
endfunction()

# Reading only regular files and writing through a temporary file (plain
# POSIX): every program's way to its files, and several files replaced as one
# change.
tolvara_layer_sources(TOLVARA_FILES_SOURCES platform Files.cpp HeldFolders.cpp FileWrites.cpp
    SaveJournal.cpp SaveRecovery.cpp SavedFiles.cpp)

# What every platform backend shares: the clock seam, the message box seam,
# the OpenGL version check, the start-up step marks and the sound files'
# decoder (stb_vorbis, the same on both targets). The backends themselves are
# desktop/Sdl*.cpp, web/Browser*.cpp and the null one below, with the sound
# seam's on OpenAL, which both targets share.
tolvara_layer_sources(TOLVARA_PLATFORM_SOURCES platform Clock.cpp MessageBox.cpp OpenGLVersion.cpp
    StartupSteps.cpp SoundFile.cpp StbVorbis.c Clipboard.cpp)
tolvara_layer_sources(TOLVARA_OPENAL_AUDIO_SOURCES platform/openal OpenALAudio.cpp)

# The null backend of the platform contract, one file a seam: no window, no
# input, a clock the test drives. What tests link where they need no window,
# and where a new target starts.
tolvara_layer_sources(TOLVARA_NULL_PLATFORM_SOURCES platform/null NullWindow.cpp NullInput.cpp
    NullClock.cpp NullEnding.cpp NullTestHooks.cpp NullAudio.cpp NullNetwork.cpp)

# The rules: the grid, the level files, the viewer and its movement, level
# text and checks. No OpenGL, SDL or FLTK.
tolvara_layer_sources(TOLVARA_WORLD_SOURCES world Levels.cpp Viewer.cpp LevelCheck.cpp
    LevelText.cpp OtherPlayers.cpp WorldReset.cpp)

# The protocol between a town server and its players: the messages, their
# bytes, the edit's checks. Plain C++17 on the world's rules, for the server,
# the desktop and the page alike; and a player's side of it: the join address
# and the client's rules, with no socket.
tolvara_layer_sources(TOLVARA_NET_SOURCES net Protocol.cpp JoinAddress.cpp TownClient.cpp
    TownMaker.cpp TownOthers.cpp)

# The town server's parts (server/, built where Boost and libnats are):
# its options, the store's records, JetStream, the players' connections,
# the towns and their players, the listening socket.
tolvara_layer_sources(TOLVARA_SERVER_SOURCES server ServerOptions.cpp TownRecords.cpp
    TownStore.cpp ServerLog.cpp PlayerSession.cpp TownPlayers.cpp TownPresence.cpp TownServer.cpp)

# The command line, the settings and the search for the Data folder.
tolvara_layer_sources(TOLVARA_LAUNCH_SOURCES launch CommandLine.cpp DataFolder.cpp Settings.cpp)

# All drawing, through the drawing layer's shaders and vertex buffers (what
# OpenGL 2.1, GL ES 2.0 and WebGL 1 share): textures and materials, the
# shapes, the world's meshes, the minimap, the edit outlines, the font from
# the glyph atlas, the projection, the whole frame and its read-back. The
# picture codecs are the targets' own (desktop/: libjpeg and libpng, web/:
# stb).
# Of these, the JPEG pictures into textures (what the picture fuzzer links)
# and the PNG files (what the tools write with) are libraries of their own.
tolvara_layer_sources(TOLVARA_PICTURE_SOURCES gfx Textures.cpp PictureLimits.cpp JpegFile.cpp)
tolvara_layer_sources(TOLVARA_PNG_FILE_SOURCES gfx PngFile.cpp)
tolvara_layer_sources(TOLVARA_DRAWING_SOURCES gfx Matrix4.cpp DrawingLayer.cpp DrawingPrograms.cpp
    DrawingCalls.cpp QuadBuffers.cpp Projection.cpp Materials.cpp CellShapes.cpp Surroundings.cpp
    Minimap.cpp FontUnit.cpp CoarseDepth.cpp WorldLists.cpp WorldBuilding.cpp EditOutline.cpp
    OtherFigures.cpp FramePasses.cpp Frame.cpp ReadBack.cpp)
set(TOLVARA_GFX_SOURCES ${TOLVARA_PICTURE_SOURCES} ${TOLVARA_PNG_FILE_SOURCES}
    ${TOLVARA_DRAWING_SOURCES})
# The screen font from FreeType: the glyph atlas painter's (tools/), and the
# reference of the font's test; the game draws from the atlas instead.
tolvara_layer_sources(TOLVARA_FONT_GLYPHS_SOURCES gfx FontGlyphs.cpp)

# Authoring: the edit target, edit mode and level saving.
tolvara_layer_sources(TOLVARA_EDIT_SOURCES edit EditTarget.cpp EditMode.cpp EditCommands.cpp EditSaving.cpp
    LevelSave.cpp)

# The game: the window procedure and the loop, controls (edit mode's keys
# too), pacing, F5, F12, the sound rules.
tolvara_layer_sources(TOLVARA_GAME_SOURCES game Controls.cpp ControlsMovement.cpp GameRuntime.cpp
    FramePacing.cpp LevelReload.cpp Screenshots.cpp Sounds.cpp ManPage.cpp SharedTown.cpp)

# What the desktop's target shares with the tools (tools/HostTools.cmake,
# which the page's build also runs on the build machine): the program icon's
# drawing and libpng's encoder.
tolvara_layer_sources(TOLVARA_MAIN_ICON_SOURCES desktop MainIcon.cpp)
tolvara_layer_sources(TOLVARA_PNG_ENCODER_SOURCES desktop PngEncoder.cpp)

# The page's modules that build on the desktop too, where test_web runs them:
# stb's JPEG decoder and PNG encoder, the town's store and the key table.
tolvara_layer_sources(TOLVARA_WEB_PORTABLE_SOURCES web StbJpeg.cpp StbPng.cpp TownStore.cpp
    BrowserKeys.cpp)
