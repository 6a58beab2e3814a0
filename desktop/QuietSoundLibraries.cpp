// QuietSoundLibraries: see the header.
#include "desktop/QuietSoundLibraries.h"

#include <alsa/asoundlib.h>

#include <cstdlib>

namespace {

// ALSA's error lines go nowhere: what failed reaches the game as a device
// that could not be opened, and the game names that once.
void DropAlsaError(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void QuietSoundLibraries() {
    // OpenAL Soft reads its level when it first starts; 0 prints nothing.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    if (std::getenv("LIBASOUND_DEBUG") == nullptr)
        snd_lib_error_set_handler(DropAlsaError);
}
