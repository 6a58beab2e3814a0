// SetupDialog: the setup dialog as main sees it, the one place main's way
// through FLTK runs.
#include "desktop/SetupDialog.h"

#include "desktop/Setup.h"

#include <FL/Fl.H>

#include <memory>

int RunSetupDialog(const CommandLine& options) {
    auto Form1 = std::make_unique<TForm1>();
    Form1->Preselect(options);
    if (options.play) {
        Form1->Button1Click(); // as if Aceptar were clicked at once
    } else {
        Form1->show();
        Fl::run();
    }
    return Form1->ExitCode;
}
