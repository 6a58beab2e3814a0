// Setup: the setup dialog in which the player picks full screen or a window,
// a resolution and a colour depth, then starts the game.
#pragma once

#include "launch/CommandLine.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Window.H>

#include <initializer_list>

// A captioned frame of radio buttons with one selected item.
class RadioGroup : public Fl_Group {
  public:
    RadioGroup(int x, int y, int w, int h, const char* caption,
               std::initializer_list<const char*> items);
    int ItemIndex() const;
    // Selects item index; any other number leaves no item selected.
    void SetItemIndex(int index);

    const char* Caption() const;
    int ItemCount() const { return count_; }
    const char* Item(int index) const;

  private:
    Fl_Widget* frame_ = nullptr;
    Fl_Round_Button* buttons_[4] = {};
    int count_ = 0;
};

class TForm1 : public Fl_Window {
  public:
    TForm1();
    void show() override;

    RadioGroup* RadioGroup2; // colour depth
    RadioGroup* RadioGroup1; // resolution
    Fl_Check_Button* CheckBox1;
    Fl_Button* Button1; // "Aceptar"
    Fl_Button* Button2; // "Cancelar"

    void Button1Click();
    void Button2Click();

    // Starts the dialog with the command line's choices in place of its own
    // defaults; what the command line leaves out, or the dialog does not
    // offer, stays as it is.
    void Preselect(const CommandLine& options);

    // The exit status the program ends with once the dialog is closed.
    int ExitCode = 0;
};

// The game that Button1Click runs; tests replace it. nullptr means RunGame.
extern void (*RunGameHook)();
