// TownPage: the page's side of the town's storage and sharing, in the wasm.
//
// Before the game starts, PrepareTown puts the town the page opens into the
// play folder (web/TownStore: a shared link, else the town saved in the
// browser's storage, else the shipped one) and tells the page which; from
// then on every Ctrl+S hands the level files to town.js, which keeps them in
// the browser's store (townstore.js) and tells the game's line how that
// went, and every F12 picture goes to the page as a download
// (platform/SavedFiles). Unsaved edits at the game's end go to the page too.
// The exports let town.js take the level files for a download or a link,
// load a pair of files into the running game as F5 reads them (checked as
// tolvara-level checks them), and put kept edits back. Owns which town was
// opened.
#pragma once

#include <string>

// Where town.js puts the town saved in the browser's store before main().
constexpr const char* kSavedTownFolder = "/saved";
// Where a save's pair goes for town.js to keep in the store.
constexpr const char* kSavingFolder = "/town/saving";
// Where town.js unpacks the pair of a shared link before the game starts.
constexpr const char* kLinkTownFolder = "/town/link";

// Called once the play folder holds the shipped data and is the working
// directory, before the game reads its levels; the first call of a page
// chooses the town and sets the hooks, later ones do nothing. Returns why
// the play folder could not be prepared, or an empty text; a link or saved
// town that cannot be read is only reported to the page (the shipped town
// opens).
std::string PrepareTown();

// As the game ends (Escape): hands edits not yet saved to the page, which
// keeps them in the browser's store, and lets go of them here.
void KeepUnsavedInPage();
