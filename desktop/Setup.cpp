// Setup: the setup dialog. Collects full screen, resolution and colour depth
// into GameSettings, then runs the game inside the accept handler.
#include "desktop/Setup.h"

#include "desktop/MainIcon.h"

#include "game/GameRuntime.h"
#include "platform/Platform.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>

// X11's headers, which fl_draw.H pulls in, name the mouse buttons Button1 and
// Button2; the dialog's buttons carry those names too.
#undef Button1
#undef Button2

void (*RunGameHook)() = nullptr;

// A small sans-serif face, the size of an 8-point dialog font at 96 dpi.
static constexpr Fl_Font kDialogFont = FL_HELVETICA;
static constexpr Fl_Fontsize kDialogFontSize = 11;

// The items of "Resolucion" and "Color Depth", in the order they are listed.
static constexpr struct {
    int width;
    int height;
} kResolutions[] = {{640, 480}, {800, 600}, {1024, 768}};
static constexpr int kResolutionCount = sizeof(kResolutions) / sizeof(kResolutions[0]);
static constexpr int kColorDepths[] = {16, 32};
static constexpr int kColorDepthCount = sizeof(kColorDepths) / sizeof(kColorDepths[0]);

static constexpr int kClientWidth = 231;
static constexpr int kClientHeight = 152;

// ---- RadioGroup ------------------------------------------------------------

// A group box: an etched frame whose caption sits on its top edge.
class GroupBoxFrame : public Fl_Widget {
  public:
    GroupBoxFrame(int x, int y, int w, int h, const char* caption) : Fl_Widget(x, y, w, h) {
        copy_label(caption);
    }
    void draw() override {
        fl_font(kDialogFont, kDialogFontSize);
        int textHeight = fl_height();
        fl_draw_box(FL_ENGRAVED_FRAME, x(), y() + textHeight / 2, w(), h() - textHeight / 2,
                    FL_BACKGROUND_COLOR);
        int textWidth = static_cast<int>(fl_width(label()));
        fl_color(FL_BACKGROUND_COLOR);
        fl_rectf(x() + 6, y(), textWidth + 4, textHeight);
        fl_color(FL_FOREGROUND_COLOR);
        fl_draw(label(), x() + 8, y() + textHeight - fl_descent());
    }
};

RadioGroup::RadioGroup(int x, int y, int w, int h, const char* caption,
                       std::initializer_list<const char*> items)
    : Fl_Group(x, y, w, h) {
    frame_ = new GroupBoxFrame(x, y, w, h, caption);
    int top = y + 17;
    for (const char* item : items) {
        if (count_ == 4)
            break;
        auto* button = new Fl_Round_Button(x + 8, top, w - 16, 17);
        button->copy_label(item);
        button->type(FL_RADIO_BUTTON);
        button->labelfont(kDialogFont);
        button->labelsize(kDialogFontSize);
        buttons_[count_++] = button;
        top += 19;
    }
    end();
    SetItemIndex(0);
}

int RadioGroup::ItemIndex() const {
    for (int i = 0; i < count_; ++i)
        if (buttons_[i]->value())
            return i;
    return -1;
}

void RadioGroup::SetItemIndex(int index) {
    for (int i = 0; i < count_; ++i)
        buttons_[i]->value(i == index ? 1 : 0);
}

const char* RadioGroup::Caption() const {
    return frame_->label();
}

const char* RadioGroup::Item(int index) const {
    return index >= 0 && index < count_ ? buttons_[index]->label() : nullptr;
}

// ---- TForm1 ----------------------------------------------------------------

static void OnButton1(Fl_Widget*, void* form) {
    static_cast<TForm1*>(form)->Button1Click();
}
static void OnButton2(Fl_Widget*, void* form) {
    static_cast<TForm1*>(form)->Button2Click();
}

static Fl_Button* MakeButton(int x, int y, const char* caption, Fl_Callback* onClick,
                             TForm1* form) {
    auto* button = new Fl_Button(x, y, 75, 25, caption);
    button->labelfont(kDialogFont);
    button->labelsize(kDialogFontSize);
    button->callback(onClick, form);
    return button;
}

TForm1::TForm1() : Fl_Window(kClientWidth, kClientHeight, "Tolvara v0.1 BETA") {
    // Children are added in tab order.
    RadioGroup2 = new RadioGroup(118, 31, 103, 79, "Color Depth", {"16 Bit", "32 Bit"});
    RadioGroup1 =
        new RadioGroup(10, 31, 103, 79, "Resolucion", {"640 x 480", "800 x 600", "1024 x 768"});
    CheckBox1 = new Fl_Check_Button(12, 7, 115, 17, "Pantalla Completa");
    CheckBox1->labelfont(kDialogFont);
    CheckBox1->labelsize(kDialogFontSize);
    Button1 = MakeButton(34, 117, "Aceptar", OnButton1, this);
    Button2 = MakeButton(116, 117, "Cancelar", OnButton2, this);
    end();

    size_range(kClientWidth, kClientHeight, kClientWidth, kClientHeight); // fixed size

    static Fl_RGB_Image icon(MainIconPixels().data(), kMainIconSize, kMainIconSize, 4);
    this->icon(&icon);
    xclass("Tolvara");
}

void TForm1::show() {
    // Centred on the desktop; asking for the work area opens the display, so
    // it waits until the dialog is really shown.
    int sx = 0, sy = 0, sw = 0, sh = 0;
    Fl::screen_work_area(sx, sy, sw, sh);
    position(sx + (sw - kClientWidth) / 2, sy + (sh - kClientHeight) / 2);
    Fl_Window::show();
}

void TForm1::Button1Click() {
    GameSettings.FullScreen = CheckBox1->value() != 0;
    GameSettings.ColorBits = kColorDepths[RadioGroup2->ItemIndex() == 0 ? 0 : 1];
    int resolution = RadioGroup1->ItemIndex();
    if (resolution >= 0 && resolution < kResolutionCount) { // no choice: keep what is there
        GameSettings.ResWidth = kResolutions[resolution].width;
        GameSettings.ResHeight = kResolutions[resolution].height;
    }
    hide();
    // The game runs its own loop on another connection, and FLTK sends the
    // unmap only when its loop next runs: send it now.
    Fl::flush();
    try {
        (RunGameHook != nullptr ? RunGameHook : RunGame)();
    } catch (const std::exception& error) {
        // The game has already put the desktop back; say why it stopped.
        ShowMessageBox("Tolvara", error.what());
        ExitCode = 1;
    }
    hide(); // closing the main form ends the program
}

void TForm1::Button2Click() {
    hide();
}

void TForm1::Preselect(const CommandLine& options) {
    if (options.fullScreen)
        CheckBox1->value(*options.fullScreen ? 1 : 0);
    for (int i = 0; i < kResolutionCount; ++i)
        if (options.width == kResolutions[i].width && options.height == kResolutions[i].height)
            RadioGroup1->SetItemIndex(i);
    for (int i = 0; i < kColorDepthCount; ++i)
        if (options.colorBits == kColorDepths[i])
            RadioGroup2->SetItemIndex(i);
}
