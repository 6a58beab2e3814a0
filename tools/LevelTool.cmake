# tolvara-level: checks the level files and draws them as a map. Built with the
# game whatever the options say: it needs only libpng and the world code (which
# calls OpenGL, hence libGL on the link line), no display, no OSMesa.
add_library(tolvara_levelmap STATIC tools/LevelMap.cpp tools/PixelFont.cpp)
target_include_directories(tolvara_levelmap PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tolvara_levelmap PUBLIC tolvara_core)

add_executable(tolvara-level tools/LevelTool.cpp)
target_link_libraries(tolvara-level PRIVATE tolvara_levelmap tolvara_core OpenGL::GL PkgConfig::PNG)

include(GNUInstallDirs)
install(TARGETS tolvara-level RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/tolvara-level.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
