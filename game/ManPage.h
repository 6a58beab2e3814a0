// ManPage: the game's man page filled in from the tables the game, --help
// and the docs read, at build time (tools/ManPageTool.cpp, run by
// packaging/CMakeLists.txt): the controls' tables (game/Controls), edit
// mode's row of the pieces (world/Grid.h's piece table) and the list of the
// pictures (world/DataFiles.h). packaging/tolvara.6.in holds a marker line
// where each goes, so a new action, piece or picture never edits the page.
#pragma once

#include <string>

// The marker lines of the template, a roff comment each, and what replaces
// them.
constexpr const char* kManPageControlsMarker = ".\\\" rows: controls";
constexpr const char* kManPagePiecesMarker = ".\\\" rows: pieces";
constexpr const char* kManPagePicturesMarker = ".\\\" rows: pictures";

// The template with each marker line replaced by its rows. Each marker must
// be there once, on a line of its own, and no other line may start as a
// marker does (".\" rows:"); else false, with what is wrong in problem.
bool FillManPage(const std::string& page, std::string& filled, std::string& problem);
