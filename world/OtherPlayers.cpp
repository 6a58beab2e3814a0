// OtherPlayers: the table of the others in the town and their glides.
#include "world/OtherPlayers.h"

#include <algorithm>
#include <cmath>

// Keeps a table of players keyed by number and eases each one's drawn pose towards the last pose
// reported. A report either adds an entry at rest or restarts an existing entry's glide; a
// per-frame call then moves the drawn pose by interpolation. Entries sit in one vector, so adding
// or removing one can invalidate pointers into it.
std::vector<OtherPlayer> OtherPlayersInTown;

namespace {

// A name as a screen may show it: cut to its bound, and any byte outside
// printable ASCII (a control character, half of a UTF-8 letter) a '?'.
std::string ShowableName(const std::string& name) {
    std::string shown = name.substr(0, kMostOtherNameBytes);
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where
    // unsigned, the second catches them.
    for (char& c : shown)
        if (c < 0x20 || c > 0x7e)
            c = '?';
    return shown;
}

float WrappedHeading(float degrees) {
    // fmod keeps the sign, so -30 stays -30 and becomes 330 below.
    float wrapped = std::fmod(degrees, 360.0f);
    return wrapped < 0 ? wrapped + 360.0f : wrapped;
}

OtherPlayer* Find(uint32_t number) {
    for (OtherPlayer& other : OtherPlayersInTown)
        if (other.number == number)
            return &other;
    return nullptr;
}

} // namespace

void SeeOtherPlayer(uint32_t number, const std::string& name, uint32_t colour, float x, float z,
                    float heading) {
    // A NaN let in here would spread through the interpolation, so the whole report is dropped,
    // name and colour included.
    if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(heading))
        return;
    heading = WrappedHeading(heading);
    OtherPlayer* other = Find(number);
    if (other == nullptr) {
        // A full table turns away only new numbers; players already in it still update.
        if (OtherPlayersInTown.size() >= kMostOtherPlayers)
            return;
        OtherPlayer seen;
        seen.number = number;
        seen.x = seen.fromX = seen.toX = x;
        seen.z = seen.fromZ = seen.toZ = z;
        seen.heading = seen.fromHeading = seen.toHeading = heading;
        OtherPlayersInTown.push_back(seen);
        other = &OtherPlayersInTown.back();
    } else {
        // Starting from the drawn pose, not the old target, avoids a jump when a report arrives
        // mid-glide.
        other->fromX = other->x;
        other->fromZ = other->z;
        other->fromHeading = other->heading;
        other->toX = x;
        other->toZ = z;
        other->toHeading = heading;
        other->along = 0;
    }
    other->name = ShowableName(name);
    other->colour = colour & 0xffffffu;
}

void ForgetOtherPlayer(uint32_t number) {
    OtherPlayersInTown.erase(std::remove_if(OtherPlayersInTown.begin(), OtherPlayersInTown.end(),
                                            [number](const OtherPlayer& other) {
                                                return other.number == number;
                                            }),
                             OtherPlayersInTown.end());
}

void ForgetOtherPlayers() {
    OtherPlayersInTown.clear();
}

void GlideOtherPlayers(float milliseconds) {
    const float step = std::max(0.0f, milliseconds) / kOtherGlideMs;
    for (OtherPlayer& other : OtherPlayersInTown) {
        if (other.along >= 1)
            continue;
        // Capped at 1 so a long frame stops on the target: 16 ms adds 0.16, 250 ms would add 2.5.
        other.along = std::min(1.0f, other.along + step);
        other.x = other.fromX + (other.toX - other.fromX) * other.along;
        other.z = other.fromZ + (other.toZ - other.fromZ) * other.along;
        // The shorter way round: from 350 to 10 turns 20 degrees, not 340.
        float turn = other.toHeading - other.fromHeading;
        if (turn > 180)
            turn -= 360;
        else if (turn < -180)
            turn += 360;
        // From 350 to 10, halfway gives 360, wrapped to 0; the end gives 370, wrapped to 10.
        other.heading = WrappedHeading(other.fromHeading + turn * other.along);
    }
}
