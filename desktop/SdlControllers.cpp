// SdlControllers: the game controllers of the desktop's platform backend
// (platform/Input.h's PadAdded ... PadButtonUp and AddControllerMappings) on
// SDL2's game-controller subsystem.
//
// Owns the player's controller mappings for this platform; the open
// controllers themselves are SDL's. A controller's state when taken up goes
// to the platform's own message queue (desktop/SdlBackend.h).
#include "platform/Input.h"

#include "desktop/ControllerMappingLines.h"
#include "desktop/SdlBackend.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace SdlBackend;

static_assert(static_cast<int>(PadAxis::Count) == SDL_CONTROLLER_AXIS_MAX &&
                  static_cast<int>(PadAxis::RightTrigger) == SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
              "PadAxis numbers the axes as SDL does");
static_assert(static_cast<int>(PadButton::Count) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1 &&
                  static_cast<int>(PadButton::Back) == SDL_CONTROLLER_BUTTON_BACK &&
                  static_cast<int>(PadButton::LeftShoulder) == SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
              "PadButton numbers the buttons as SDL does");

// Opens the game controller at a device index unless it is open already.
// True, with its id, when it was taken up now.
static bool TakeUpPad(int deviceIndex, int32_t& id) {
    if (!SDL_IsGameController(deviceIndex))
        return false; // a joystick with no mapping: SDL cannot say which stick is which
    id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || SDL_GameControllerFromInstanceID(id) != nullptr)
        return false;
    if (SDL_GameControllerOpen(deviceIndex) == nullptr) {
        const char* name = SDL_GameControllerNameForIndex(deviceIndex);
        std::fprintf(stderr, "tolvara: cannot use the game controller \"%s\": %s\n",
                     name != nullptr ? name : "?", SDL_GetError());
        return false;
    }
    return true;
}

// What a controller just taken up already holds (a stick pushed, a button
// down), as messages after its PadAdded: the game knows it at once, not only
// when it next changes.
static void QueuePadState(int32_t id) {
    SDL_GameController* pad = SDL_GameControllerFromInstanceID(id);
    if (pad == nullptr)
        return;
    for (int axis = 0; axis < static_cast<int>(PadAxis::Count); ++axis) {
        Sint16 value = SDL_GameControllerGetAxis(pad, static_cast<SDL_GameControllerAxis>(axis));
        if (value != 0)
            ownMessages.push_back(PadAxisMessage(id, axis, value));
    }
    for (int button = 0; button < static_cast<int>(PadButton::Count); ++button)
        if (SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(button)) != 0)
            ownMessages.push_back(PadButtonMessage(MessageKind::PadButtonDown, id, button));
}

static void LetGoPad(int32_t id) {
    if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(id))
        SDL_GameControllerClose(pad);
}

void SdlBackend::LetGoAllPads() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0)
        return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        LetGoPad(SDL_JoystickGetDeviceInstanceID(i));
}

// The player's mappings for this platform; each is given to SDL only once a
// controller it may fit is plugged in.
static std::vector<std::string> playerMappings;

// Gives SDL the player's mappings that may fit the joystick at a device index.
// True when one was added.
static bool AddMappingsFor(int deviceIndex) {
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(deviceIndex), guid, sizeof guid);
    bool added = false;
    for (const std::string& line : playerMappings)
        if (MappingMayFitController(line, guid) && SDL_GameControllerAddMapping(line.c_str()) >= 0)
            added = true;
    return added;
}

std::string AddControllerMappings(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0)
        return "the game controllers are not started";
    playerMappings = PlatformMappingLines(text, SDL_GetPlatform());
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        AddMappingsFor(i);
    return std::string();
}

// The controllers plugged in before the game began.
void SdlBackend::QueuePadsPluggedIn() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0)
        return;
    int32_t id = 0;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (TakeUpPad(i, id)) {
            ownMessages.push_back(PadMessage(MessageKind::PadAdded, id));
            QueuePadState(id);
        }
}

void SdlBackend::TranslatePadEvent(const SDL_Event& event, PlatformMessage& message) {
    switch (event.type) {
    case SDL_JOYDEVICEADDED:
        // SDL has judged it before this: with a mapping of the player's it is
        // a controller now.
        if (!AddMappingsFor(event.jdevice.which))
            break;
        [[fallthrough]];
    case SDL_CONTROLLERDEVICEADDED:
        if (TakeUpPad(event.cdevice.which, message.pad)) {
            message.kind = MessageKind::PadAdded;
            QueuePadState(message.pad);
        }
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        LetGoPad(event.cdevice.which);
        message.kind = MessageKind::PadRemoved;
        message.pad = event.cdevice.which;
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (event.caxis.axis < static_cast<int>(PadAxis::Count)) {
            message.kind = MessageKind::PadAxis;
            message.pad = event.caxis.which;
            message.padAxis = event.caxis.axis;
            message.axisPosition = event.caxis.value;
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (event.cbutton.button < static_cast<int>(PadButton::Count)) {
            message.kind = event.type == SDL_CONTROLLERBUTTONDOWN ? MessageKind::PadButtonDown
                                                                  : MessageKind::PadButtonUp;
            message.pad = event.cbutton.which;
            message.padButton = event.cbutton.button;
        }
        break;
    default:
        break;
    }
}
