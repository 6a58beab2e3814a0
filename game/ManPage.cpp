// ManPage: the marker lines of the man page's template replaced by the rows
// the tables print.
#include "game/ManPage.h"

#include "game/Controls.h"
#include "world/DataFiles.h"
#include "world/LevelCheck.h"

#include <iterator>

// Copies the template into filled line by line, putting a table's rows in place of each marker
// line, and counts the uses of every marker so that unknown, repeated or wholly absent ones are
// refused. On false, problem says why and filled may already hold part of the page, so callers
// must use it only on true.
bool FillManPage(const std::string& page, std::string& filled, std::string& problem) {
    const struct {
        const char* marker;
        std::string rows;
    } parts[] = {{kManPageControlsMarker, ControlsManPage()},
                 {kManPagePiecesMarker, PiecesManPageRow()},
                 {kManPagePicturesMarker, DataFilesManPage()},
                 {kManPageLettersMarker, LettersManPage()}};
    const std::string markerStart = ".\\\" rows:";
    int found[std::size(parts)] = {};
    filled.clear();
    for (size_t at = 0; at < page.size();) {
        size_t end = page.find('\n', at);
        // Keeps the newline with its line: "a\nb" gives "a\n" (0 to 2), then "b" (2 to 3), so a
        // last line without one still ends the loop.
        end = end == std::string::npos ? page.size() : end + 1;
        std::string line = page.substr(at, end - at);
        at = end;
        const std::string bare = line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
        if (bare.compare(0, markerStart.size(), markerStart) != 0) {
            filled += line;
            continue;
        }
        bool known = false;
        for (size_t n = 0; n < std::size(parts) && !known; ++n) {
            if (bare == parts[n].marker) {
                // The marker's own newline is dropped with it, so the rows must bring their line
                // ends.
                filled += parts[n].rows;
                ++found[n];
                known = true;
            }
        }
        if (!known) {
            problem = "the man page marks rows there are none of: " + bare;
            return false;
        }
    }
    int markers = 0;
    for (size_t n = 0; n < std::size(parts); ++n) {
        if (found[n] > 1) {
            problem = std::string("the man page holds the line '") + parts[n].marker + "' " +
                      std::to_string(found[n]) + " times";
            return false;
        }
        markers += found[n];
    }
    // One marker is enough: counts of 1, 0, 0, 0 pass.
    if (markers == 0) {
        problem = "the man page marks no rows";
        return false;
    }
    return true;
}
