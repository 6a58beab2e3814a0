// Tolvara: the program entry. Opens the display, shows the setup dialog and
// runs until the dialog closes.
#include "app/Setup.h"
#include "platform/Platform.h"

#include <FL/Fl.H>

#include <cstdio>

int main() {
    try {
        PlatformStart();
    } catch (const PlatformError& error) {
        std::fprintf(stderr, "tolvara: %s\n", error.what());
        return 1;
    }
    TForm1* Form1 = new TForm1();
    Form1->show();
    Fl::run();
    int exitCode = Form1->ExitCode;
    delete Form1;
    PlatformStop();
    return exitCode;
}
