// OtherPlayers: the others in a shared town as this player sees them, where
// they stand and face, with their names and colours: the table the drawing
// (gfx/OtherFigures) and the minimap read and the shared town fills from
// what the town server says of them.
//
// Owns OtherPlayersInTown. A pose said of a player glides there over the
// time between two poses (a player sends ten a second), so a walking figure
// moves smoothly; a player seen for the first time stands there at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Names are at most this long; a longer one is cut.
constexpr size_t kMostOtherNameBytes = 24;
// Players the table holds at most; one more is not shown.
constexpr size_t kMostOtherPlayers = 256;
// The time a pose takes to glide to the next, milliseconds.
constexpr float kOtherGlideMs = 100.0f;

struct OtherPlayer {
    uint32_t number = 0; // the server's, the same for the player while in the town
    std::string name;    // printable ASCII only
    uint32_t colour = 0; // 0xRRGGBB
    // Where the player is drawn now: the eye's world X and Z, the heading
    // (the view's Yaw, degrees 0..360).
    float x = 0, z = 0, heading = 0;
    // The glide: from where, to where, and how far along (0..1).
    float fromX = 0, fromZ = 0, fromHeading = 0;
    float toX = 0, toZ = 0, toHeading = 0;
    float along = 1;
};

// The others, in the order they were first seen.
extern std::vector<OtherPlayer> OtherPlayersInTown;

// A player is said to stand at (x, z) facing heading degrees: a new one is
// put there (unless the table is full), one already here glides there.
void SeeOtherPlayer(uint32_t number, const std::string& name, uint32_t colour, float x, float z,
                    float heading);
// That player has left; nothing when there is no such player.
void ForgetOtherPlayer(uint32_t number);
// Everyone has gone (the town was left, or the connection lost).
void ForgetOtherPlayers();
// Moves every glide on by a frame's milliseconds.
void GlideOtherPlayers(float milliseconds);
