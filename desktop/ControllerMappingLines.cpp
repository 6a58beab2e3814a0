// ControllerMappingLines: the database lines for this platform and for one controller.
#include "desktop/ControllerMappingLines.h"

#include <cctype>
#include <cstddef>

// The cast to unsigned char is needed because tolower is undefined for the negative values that
// non-ASCII bytes take where char is signed.
static std::string Lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::vector<std::string> PlatformMappingLines(const std::string& text,
                                              const std::string& platform) {
    // The closing comma makes the match cover the whole value: "platform:linux," does not accept
    // "platform:linuxarm,". A field with no comma after it never matches.
    const std::string wanted = "platform:" + Lowered(platform) + ",";
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline runs to the end of the text; start then passes the size
        // and ends the loop.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // Lowering keeps the length, so a position found in the lowered copy also holds in line.
        const size_t field = Lowered(line).find("platform:");
        if (field == std::string::npos)
            continue;
        // The field's value up to its comma, as SDL reads it.
        if (Lowered(line.substr(field, wanted.size())) == wanted)
            lines.push_back(std::move(line));
    }
    return lines;
}

static bool IsGuidText(const std::string& text) {
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// SDL's GUID, as text: bus (hex 0-3), checksum (4-7), vendor (8-11), zero,
// product (16-19), zero, version (24-27), driver and data (28-31).
bool MappingMayFitController(const std::string& line, const std::string& guid) {
    const std::string mapped = Lowered(line.substr(0, line.find(',')));
    const std::string device = Lowered(guid);
    // A malformed device GUID keeps every line; past this check both texts have the 32 digits that
    // the fixed offsets below need.
    if (!IsGuidText(mapped) || !IsGuidText(device))
        return true;
    auto withoutChecksumAndVersion = [](std::string text) {
        text.replace(4, 4, "0000");
        text.replace(24, 4, "0000");
        return text;
    };
    if (withoutChecksumAndVersion(mapped) == withoutChecksumAndVersion(device))
        return true;
    // Bus and driver data may differ here, so 0300... and 0500... match on equal IDs. Zero IDs are
    // refused, or controllers without them would all match each other.
    const std::string vendor = mapped.substr(8, 4), product = mapped.substr(16, 4);
    return vendor != "0000" && product != "0000" && vendor == device.substr(8, 4) &&
           product == device.substr(16, 4);
}
