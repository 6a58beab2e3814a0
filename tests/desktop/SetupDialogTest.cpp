// The setup dialog without a display: its layout, what Aceptar writes into
// GameSettings before the game runs, and what Cancelar leaves alone. The game
// itself is replaced through RunGameHook; the dialog is never shown (showing
// is what opens the display).
#include "desktop/Setup.h"
#include "game/GameRuntime.h"
#include "platform/Platform.h"
#include "tests/support/GLTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// What the replaced game saw when Button1Click ran it.
static TForm1* formUnderTest = nullptr;
// Counted rather than flagged, so that a second run from one click would show.
static int gameRuns = 0;
static bool dialogVisibleDuringGame = false;
// A copy taken while the game runs, which proves the settings were written before the game started
// and not after it.
static TGameSettings settingsSeenByGame{};
static const char* gameError = nullptr; // when set, the game throws this

// Stands in for the game through RunGameHook. It records everything before it throws, so a test of
// the error path can still check that the game ran. It reads formUnderTest, which must point to a
// live dialog by then.
static void FakeGame() {
    ++gameRuns;
    dialogVisibleDuringGame = formUnderTest->visible() != 0;
    settingsSeenByGame = GameSettings;
    if (gameError != nullptr)
        throw std::runtime_error(gameError);
}

// Each test gets a new dialog and reset globals. A test that loops over cases calls NewDialog
// again for each, so that counts and settings start over.
class SetupDialog : public ::testing::Test {
  protected:
    void SetUp() override { NewDialog(); }
    // The hook, the message box handler and the world state are global and outlive the fixture.
    // They are put back here so that later tests in the same program don't run FakeGame, which
    // would go through a null formUnderTest.
    void TearDown() override {
        form.reset();
        formUnderTest = nullptr;
        RunGameHook = nullptr;
        SetMessageBoxHandler(nullptr);
        ResetWorldState();
    }

    // A dialog as it opens, with the fake game and the world state reset.
    void NewDialog() {
        ResetWorldState();
        RecordMessageBoxes();
        gameRuns = 0;
        dialogVisibleDuringGame = false;
        settingsSeenByGame = TGameSettings{};
        gameError = nullptr;
        RunGameHook = FakeGame;
        // When a dialog already exists, the new one is built before the old one is destroyed, and
        // formUnderTest points to the old one until the next line.
        form = std::make_unique<TForm1>();
        formUnderTest = form.get();
        // As if on screen, so that hiding shows in visible().
        form->set_visible();
    }

    std::unique_ptr<TForm1> form;
};

// ---- Layout -------------------------------------------------------------------

TEST_F(SetupDialog, HasItsCaptionAndClientSize) {
    EXPECT_STREQ(form->label(), "Tolvara v0.1 BETA");
    EXPECT_EQ(form->w(), 231);
    EXPECT_EQ(form->h(), 152);
}

// RadioGroup2 comes before RadioGroup1 although it sits to the right of it, so the order of the
// children matters here as well as the positions.
TEST_F(SetupDialog, ControlsSitWhereTheyShouldInTabOrder) {
    struct Control {
        const char* name;
        Fl_Widget* widget;
        int x, y, w, h;
    } controls[] = {
        {"RadioGroup2", form->RadioGroup2, 118, 31, 103, 79},
        {"RadioGroup1", form->RadioGroup1, 10, 31, 103, 79},
        {"CheckBox1", form->CheckBox1, 12, 7, 115, 17},
        {"Button1", form->Button1, 34, 117, 75, 25},
        {"Button2", form->Button2, 116, 117, 75, 25},
    };
    // Fatal, because the loop below asks for children 0 to 4 and must not reach past the end.
    ASSERT_EQ(form->children(), 5);
    for (int tab = 0; tab < 5; ++tab) {
        const Control& c = controls[tab];
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.widget, nullptr);
        // Keyboard focus moves through a window's children in their order.
        EXPECT_EQ(form->child(tab), c.widget);
        EXPECT_EQ(c.widget->x(), c.x);
        EXPECT_EQ(c.widget->y(), c.y);
        EXPECT_EQ(c.widget->w(), c.w);
        EXPECT_EQ(c.widget->h(), c.h);
    }
}

TEST_F(SetupDialog, ShowsItsCaptionsItemsAndDefaults) {
    struct Group {
        RadioGroup* group;
        const char* caption;
        std::vector<std::string> items;
    } groups[] = {
        {form->RadioGroup2, "Color Depth", {"16 Bit", "32 Bit"}},
        {form->RadioGroup1, "Resolucion", {"640 x 480", "800 x 600", "1024 x 768"}},
    };
    for (const Group& g : groups) {
        SCOPED_TRACE(g.caption);
        EXPECT_STREQ(g.group->Caption(), g.caption);
        // Fatal for the same reason: the item index is also used on the expected list.
        ASSERT_EQ(g.group->ItemCount(), static_cast<int>(g.items.size()));
        for (int i = 0; i < g.group->ItemCount(); ++i)
            EXPECT_EQ(std::string(g.group->Item(i)), g.items[static_cast<size_t>(i)]);
        // The first item of each group is selected, 16 Bit and 640 x 480. The untouched case of
        // the Aceptar test expects just these values in GameSettings.
        EXPECT_EQ(g.group->ItemIndex(), 0);
    }
    EXPECT_STREQ(form->CheckBox1->label(), "Pantalla Completa");
    EXPECT_EQ(form->CheckBox1->value(), 0);
    EXPECT_STREQ(form->Button1->label(), "Aceptar");
    EXPECT_STREQ(form->Button2->label(), "Cancelar");
}

// ---- Aceptar ----------------------------------------------------------------

TEST_F(SetupDialog, AceptarWritesTheChoicesThenRunsTheGameOnceWithTheDialogHidden) {
    // -1 is taken, since it is the index for no selection, so leaving the dialog alone needs a
    // value of its own.
    constexpr int kUntouched = -2;
    struct Case {
        const char* name;
        bool fullScreen;
        int resolutionIndex; // kUntouched: leave the dialog as it opened
        int depthIndex;
        TGameSettings expected;
    } cases[] = {
        {"untouched", false, kUntouched, kUntouched, {false, 640, 480, 16}},
        {"full screen, 1024 x 768, 32 bit", true, 2, 1, {true, 1024, 768, 32}},
        {"800 x 600, 16 bit", false, 1, 0, {false, 800, 600, 16}},
        // No resolution selected keeps what GameSettings held.
        {"no resolution selected", false, -1, 1, {false, 320, 200, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDialog();
        // These values differ from all that the dialog offers, so each one that remains is seen.
        // With no resolution selected and depth index 1, the game must get 320 x 200 from here but
        // 32 bits from the dialog.
        GameSettings = TGameSettings{true, 320, 200, 8};
        if (c.resolutionIndex != kUntouched) {
            form->CheckBox1->value(c.fullScreen ? 1 : 0);
            form->RadioGroup1->SetItemIndex(c.resolutionIndex);
            form->RadioGroup2->SetItemIndex(c.depthIndex);
        }
        // The game runs inside this call, so its records can be checked as soon as it returns.
        form->Button1Click();
        EXPECT_EQ(gameRuns, 1);
        EXPECT_FALSE(dialogVisibleDuringGame);
        EXPECT_EQ(settingsSeenByGame.FullScreen, c.expected.FullScreen);
        EXPECT_EQ(settingsSeenByGame.ResWidth, c.expected.ResWidth);
        EXPECT_EQ(settingsSeenByGame.ResHeight, c.expected.ResHeight);
        EXPECT_EQ(settingsSeenByGame.ColorBits, c.expected.ColorBits);
        EXPECT_FALSE(form->visible());
        EXPECT_EQ(form->ExitCode, 0);
        EXPECT_TRUE(RecordedMessageBoxes().empty());
    }
}

// The exception must not leave Button1Click. It becomes one message box, recorded as title and
// text joined by a bar, and the dialog ends hidden with exit code 1 instead of 0.
TEST_F(SetupDialog, AnErrorOutOfTheGameIsShownAndEndsWithExitCodeOne) {
    gameError = "Data/Level.dat: File not found";
    form->Button1Click();
    EXPECT_EQ(gameRuns, 1);
    ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(RecordedMessageBoxes()[0], "Tolvara|Data/Level.dat: File not found");
    EXPECT_EQ(form->ExitCode, 1);
    EXPECT_FALSE(form->visible());
}

// ---- Cancelar ---------------------------------------------------------------

TEST_F(SetupDialog, CancelarClosesWithoutTouchingTheSettingsOrRunningTheGame) {
    // The settings held before and the choices made below differ in size and depth: 320 x 200 at 8
    // bits against 1024 x 768 at 32. A Cancelar that wrote the choices would show in the checks at
    // the end.
    GameSettings = TGameSettings{true, 320, 200, 8};
    form->CheckBox1->value(1);
    form->RadioGroup1->SetItemIndex(2);
    form->RadioGroup2->SetItemIndex(1);
    form->Button2Click();
    EXPECT_EQ(gameRuns, 0);
    EXPECT_FALSE(form->visible());
    EXPECT_EQ(form->ExitCode, 0);
    EXPECT_TRUE(GameSettings.FullScreen);
    EXPECT_EQ(GameSettings.ResWidth, 320);
    EXPECT_EQ(GameSettings.ResHeight, 200);
    EXPECT_EQ(GameSettings.ColorBits, 8);
    EXPECT_TRUE(RecordedMessageBoxes().empty());
}

// The buttons reach their handlers through FLTK's callbacks.
TEST_F(SetupDialog, ButtonCallbacksRunTheHandlers) {
    // Cancelar goes first, while the run count is still 0, so the single run counted at the end
    // can only come from Aceptar.
    form->Button2->do_callback();
    EXPECT_EQ(gameRuns, 0);
    EXPECT_FALSE(form->visible());
    // Cancelar has hidden the dialog; this sets the flag again, without opening a window, so that
    // Aceptar starts from a visible one.
    form->set_visible();
    form->Button1->do_callback();
    EXPECT_EQ(gameRuns, 1);
}
