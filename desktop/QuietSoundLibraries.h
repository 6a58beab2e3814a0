// QuietSoundLibraries: the game says once on stderr when it plays in silence
// (game/Sounds); OpenAL Soft and the ALSA library it opens print lines of
// their own for the same cause (no card, no default device). This keeps them
// quiet unless the player asked for their logs.
#pragma once

// Before any other thread starts: it may set OpenAL Soft's log level in the
// environment (unless ALSOFT_LOGLEVEL is set) and turns ALSA's error lines off
// (unless LIBASOUND_DEBUG is set).
void QuietSoundLibraries();
