# The tools the builds run on the build machine, named once for both builds:
# the desktop's (tools/CMakeLists.txt links each tool's libraries) and the
# page's (web/CMakeLists.txt compiles the same with the host's compiler).
# Each tool has its own sources in tools/, the libraries it links, as the
# names of cmake/Sources.cmake (library tolvara_x has the sources
# TOLVARA_X_SOURCES), and the host's pkg-config packages those need.
#
#   make_icons        the program icon painted into PNG files for the hicolor
#                     theme and the page, from the window icon's drawing:
#                     tolvara_make_icons OUTPUT_FOLDER NAME
#   make_glyph_atlas  the screen font (fontconfig's match for a bold 16-pixel
#                     "Courier New", 1-bit, Windows-1252) rendered into a
#                     texture and its glyph metrics as C++ source, at build
#                     time: tolvara_make_glyph_atlas OUT.cpp [OUT.png]. What
#                     draws text from the atlas needs neither FreeType nor
#                     fontconfig.
set(TOLVARA_HOST_TOOLS make_icons make_glyph_atlas)

set(TOLVARA_TOOL_make_icons_SOURCES MakeIcons.cpp)
set(TOLVARA_TOOL_make_icons_LIBRARIES main_icon png_file png_encoder files)
set(TOLVARA_TOOL_make_icons_PACKAGES libpng)

set(TOLVARA_TOOL_make_glyph_atlas_SOURCES MakeGlyphAtlas.cpp)
set(TOLVARA_TOOL_make_glyph_atlas_LIBRARIES font_glyphs png_file png_encoder files)
set(TOLVARA_TOOL_make_glyph_atlas_PACKAGES freetype2 fontconfig libpng)

get_filename_component(tolvara_tools_dir ${CMAKE_CURRENT_LIST_FILE} DIRECTORY)

# Sets variable to every source of a tool, its own and its libraries', as
# absolute paths: what the page's build compiles for the build machine.
function(tolvara_host_tool_sources variable tool)
    set(sources ${TOLVARA_TOOL_${tool}_SOURCES})
    list(TRANSFORM sources PREPEND ${tolvara_tools_dir}/)
    foreach(library ${TOLVARA_TOOL_${tool}_LIBRARIES})
        string(TOUPPER ${library} name)
        if(NOT DEFINED TOLVARA_${name}_SOURCES)
            message(FATAL_ERROR "${tool} links ${library}, which cmake/Sources.cmake does not name")
        endif()
        list(APPEND sources ${TOLVARA_${name}_SOURCES})
    endforeach()
    set(${variable} ${sources} PARENT_SCOPE)
endfunction()
