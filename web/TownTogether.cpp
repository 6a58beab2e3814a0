// TownTogether: the page's side of building a town together, in the wasm:
// a join address read by the game's own rules (net/JoinAddress) for
// together.js to judge ?join= with, and "Build together": the town the page
// plays sent to a town server as a new town (net/TownMaker on the page's
// WebSocket), whose build and watch addresses together.js then joins and
// offers as invites. together.js moves it (TolvaraTogetherStep) until the
// server has answered. Owns the town being made.
#include "net/JoinAddress.h"
#include "net/TownMaker.h"
#include "platform/Network.h"
#include "world/LevelText.h"

#include <emscripten/emscripten.h>

#include <memory>
#include <string>

extern "C" {
// The town's level files as a save would write them (web/TownPage).
const char* TolvaraLevelFile(int storey);
int TolvaraLevelFileSize();
const char* TolvaraLevelFileProblem();
}

namespace {

std::unique_ptr<TownMaker> maker;
std::string answer; // the text the last export handed the page

// The town the page plays, held to a shared town's rules: both level files
// as a save would write them, anything but a piece of its file an open cell.
bool TownInPlay(TownCells& cells, std::string& problem) {
    const LevelFileKind kinds[] = {LevelFileKind::One, LevelFileKind::Two};
    LevelCells* into[] = {&cells.one, &cells.two};
    for (int storey = 0; storey < 2; ++storey) {
        const char* bytes = TolvaraLevelFile(storey);
        if (bytes == nullptr) {
            problem = TolvaraLevelFileProblem();
            return false;
        }
        const std::string text(bytes, static_cast<size_t>(TolvaraLevelFileSize()));
        *into[storey] = TownLevelCells(CellsOfLevelText(text), kinds[storey]);
    }
    return true;
}

} // namespace

extern "C" {

// Why text is no join address, or an empty text when it is one.
EMSCRIPTEN_KEEPALIVE const char* TolvaraReadJoinAddress(const char* text) {
    JoinAddress address;
    answer.clear();
    if (!ReadJoinAddress(text, address, answer) && answer.empty())
        answer = "not a join address";
    return answer.c_str();
}

// Starts making a town of the one in play on the servers of address
// ("ws://HOST:PORT/"); why not, or an empty text once asked.
EMSCRIPTEN_KEEPALIVE const char* TolvaraBuildTogether(const char* address) {
    std::vector<std::string> servers;
    answer.clear();
    if (!ReadServerAddress(address, servers, answer))
        return answer.c_str();
    TownCells cells;
    if (!TownInPlay(cells, answer))
        return answer.c_str();
    maker = std::make_unique<TownMaker>(servers, cells);
    return answer.c_str();
}

// Moves the town being made on: 0 while asking, 1 once made, 2 when it
// failed (TolvaraTogetherProblem says why), -1 with none asked for. The
// connection is closed once the server has answered.
EMSCRIPTEN_KEEPALIVE int TolvaraTogetherStep() {
    if (!maker)
        return -1;
    if (maker->State() == TownMakerState::Asking) {
        if (maker->TimeToOpen())
            OpenNetwork(maker->ServerToOpen());
        NetworkEvent event;
        while (maker->State() == TownMakerState::Asking && TakeNetworkEvent(event)) {
            if (event.kind == NetworkEventKind::Opened)
                maker->Opened();
            else if (event.kind == NetworkEventKind::Received)
                maker->Received(event.bytes);
            else
                maker->Closed(event.reason);
            for (const std::string& bytes : maker->TakeOutgoing())
                SendNetwork(bytes);
            if (maker->TimeToOpen())
                OpenNetwork(maker->ServerToOpen());
        }
        if (maker->State() != TownMakerState::Asking)
            CloseNetwork();
    }
    return maker->State() == TownMakerState::Asking ? 0
           : maker->State() == TownMakerState::Made ? 1
                                                    : 2;
}

EMSCRIPTEN_KEEPALIVE const char* TolvaraTogetherProblem() {
    answer = maker ? maker->Problem() : std::string();
    return answer.c_str();
}

// The made town's address to build by (0, carrying the watch key) or to
// watch by (1); empty before it is made.
EMSCRIPTEN_KEEPALIVE const char* TolvaraTogetherAddress(int which) {
    answer = !maker ? std::string() : which == 0 ? maker->BuildAddress() : maker->WatchAddress();
    return answer.c_str();
}

} // extern "C"
