// VideoEnvironment: the environment variables SDL's start reads, set before
// any second thread of the program's may read the environment, and taken
// back once SDL has started.
#pragma once

// Sets SDL's environment, once: the game window's X11 class, and an address
// for a session bus that cannot connect where there is none to find (so that
// libdbus starts no dbus-launch of its own).
void SetVideoEnvironment();
// Takes that bus address back, for the programs the game starts (a file
// manager looks for the bus itself). Only while no other thread of the
// program's reads the environment (desktop/GlDriverPreload.h); nothing when
// none was set.
void TakeBackBusAddress();
