// ManPage: the man pages filled in from the tables the game, --help and the
// docs read, at build time (tools/ManPageTool.cpp, run by
// packaging/CMakeLists.txt): in tolvara(6) the controls' tables
// (game/Controls), edit mode's row of the pieces (world/Grid.h's piece
// table) and the list of the pictures (world/DataFiles.h); in
// tolvara-level(6) the letters of each level file. A page's template
// (packaging/*.6.in) holds a marker line where each goes, so a new action,
// piece or picture never edits a man page.
#pragma once

#include <string>

// The marker lines of the template, a roff comment each, and what replaces
// them.
constexpr const char* kManPageControlsMarker = ".\\\" rows: controls";
constexpr const char* kManPagePiecesMarker = ".\\\" rows: pieces";
constexpr const char* kManPagePicturesMarker = ".\\\" rows: pictures";
constexpr const char* kManPageLettersMarker = ".\\\" rows: letters";

// The template with each marker line replaced by its rows. A marker may be
// there once, on a line of its own, and no other line may start as a marker
// does (".\" rows:"); a page without any marker is no template. Else
// false, with what is wrong in problem.
bool FillManPage(const std::string& page, std::string& filled, std::string& problem);
