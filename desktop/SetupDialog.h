// SetupDialog: the setup dialog as main sees it, without FLTK: shown until
// the player starts the game or cancels, or passed over with --play.
#pragma once

#include "launch/CommandLine.h"

// Shows the setup dialog with the command line's choices in place (desktop/Setup)
// and runs it until it closes; with options.play, starts the game at once as
// if its accept button were pressed. Returns the exit status the program ends
// with.
int RunSetupDialog(const CommandLine& options);
