// ControllerMappingLines: picks the lines of a game controller database (the
// format of SDL's gamecontrollerdb.txt) that matter here, so that only the
// mappings of the controllers plugged in reach SDL, whose cost grows with the
// square of the mappings it holds. Plain text work, no SDL.
#pragma once

#include <string>
#include <vector>

// The mapping lines SDL would take on this platform: those whose
// "platform:" field names it (as SDL compares, ignoring case). Comments, blank
// lines and other platforms' lines are left out.
std::vector<std::string> PlatformMappingLines(const std::string& text, const std::string& platform);

// Whether a mapping line may be for the controller with this GUID (32 hex
// digits, as SDL writes it): the same GUID apart from its checksum and
// version, or the same vendor and product. A line whose GUID is no such text
// (SDL's "xinput", say) is kept for SDL to judge.
bool MappingMayFitController(const std::string& line, const std::string& guid);
