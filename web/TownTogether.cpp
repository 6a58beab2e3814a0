// TownTogether: the page's side of building a town together, in the wasm:
// a join address read by the game's own rules (net/JoinAddress) for
// together.js to judge ?join= with; "Build together": the town the page
// plays sent to a town server as a new town (net/TownMaker on the page's
// WebSocket), which together.js moves on (TolvaraTogetherStep) until the
// server has answered; and the joined town (game/SharedTown): joined by its
// address, its state and invites for the page's line, and the edits its
// server does not have yet as bytes for the page's store and back. Owns the
// town being made.
#include "game/SharedTown.h"
#include "net/JoinAddress.h"
#include "net/Protocol.h"
#include "net/TownMaker.h"
#include "platform/Network.h"
#include "world/LevelText.h"

#include <emscripten/emscripten.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

extern "C" {
// The town's level files as a save would write them (web/TownPage).
const char* TolvaraLevelFile(int storey);
int TolvaraLevelFileSize();
const char* TolvaraLevelFileProblem();
}

namespace {

std::unique_ptr<TownMaker> maker;
std::string answer; // the text the last export handed the page
std::string pendingBytes; // the edits TolvaraSharedPending last gave

// The edits as the page's store keeps them: the client's id (kMaxClientIdBytes
// characters) and its next edit id, then each edit: its id, file, column,
// row, letter. Ids are big-endian.
constexpr size_t kKeptHeadBytes = kMaxClientIdBytes + 4;
constexpr size_t kKeptEditBytes = 8;

void PutU32(std::string& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((value >> shift) & 0xff);
}

uint32_t U32At(const uint8_t* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
           uint32_t(bytes[3]);
}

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

// Joins the town at address (a join address) as the game's shared town:
// before the game starts, or in place of the town it plays. Why not, or an
// empty text.
EMSCRIPTEN_KEEPALIVE const char* TolvaraJoinTown(const char* text, const char* name) {
    JoinAddress address;
    answer.clear();
    if (!ReadJoinAddress(text, address, answer))
        return answer.c_str();
    // A name no town would show would have every join refused.
    JoinSharedTown(address, name != nullptr && IsShowableName(name) ? name : "Player");
    // Its connection opened now: the page's loop may be standing still,
    // and the connection's events wake it from then on.
    SharedTownCycle();
    return answer.c_str();
}

// The joined town's state, whether the town takes this player's edits (1 or
// 0) and the game's line about it, one a line.
EMSCRIPTEN_KEEPALIVE const char* TolvaraSharedTownState() {
    answer = !InSharedTown() ? std::string("alone\n0\n")
                             : std::string(SharedTownStateName()) + "\n" +
                                   (SharedTownMayEdit() ? "1" : "0") + "\n" + SharedTownLine();
    return answer.c_str();
}

// The invite to build (0) or to watch (1) the player holds; empty when none.
EMSCRIPTEN_KEEPALIVE const char* TolvaraTownInvite(int which) {
    const Invites invites = SharedTownInvites();
    answer = which == 0 ? invites.build : invites.watch;
    return answer.c_str();
}

// The edits the server does not have yet, after the client's id and next
// edit id: only the last of each cell, where it came last, since the town
// ends with that one whatever came before (so at most every cell once).
// nullptr without any; the size from TolvaraSharedPendingSize.
EMSCRIPTEN_KEEPALIVE const char* TolvaraSharedPending() {
    std::vector<uint32_t> ids;
    const std::vector<CellEdit> edits = SharedTownPendingEdits(ids);
    std::map<std::pair<int, int>, size_t> lastOf; // (file, cell) -> index of its last edit
    for (size_t n = 0; n < edits.size(); ++n)
        lastOf[{static_cast<int>(edits[n].file), edits[n].row * 64 + edits[n].column}] = n;
    pendingBytes.clear();
    if (edits.empty())
        return nullptr;
    const std::string client = SharedTownClientId();
    pendingBytes = client + std::string(kMaxClientIdBytes - client.size(), '\0');
    PutU32(pendingBytes, SharedTownNextEditId());
    for (size_t n = 0; n < edits.size(); ++n) {
        const CellEdit& edit = edits[n];
        if (lastOf[{static_cast<int>(edit.file), edit.row * 64 + edit.column}] != n)
            continue;
        PutU32(pendingBytes, ids[n]);
        pendingBytes += static_cast<char>(edit.file);
        pendingBytes += static_cast<char>(edit.column);
        pendingBytes += static_cast<char>(edit.row);
        pendingBytes += edit.letter;
    }
    return pendingBytes.data();
}

EMSCRIPTEN_KEEPALIVE int TolvaraSharedPendingSize() {
    return static_cast<int>(pendingBytes.size());
}

// Edits the page kept (as TolvaraSharedPending gave them) handed to the town
// just joined; how many it took (any against the level files' rules is left
// out).
EMSCRIPTEN_KEEPALIVE int TolvaraRestoreSharedPending(const uint8_t* bytes, int size) {
    if (bytes == nullptr || size < static_cast<int>(kKeptHeadBytes))
        return 0;
    std::string client(reinterpret_cast<const char*>(bytes), kMaxClientIdBytes);
    client.resize(client.find('\0') == std::string::npos ? client.size() : client.find('\0'));
    const uint32_t nextId = U32At(bytes + kMaxClientIdBytes);
    std::vector<CellEdit> edits;
    std::vector<uint32_t> ids;
    for (int at = static_cast<int>(kKeptHeadBytes); at + static_cast<int>(kKeptEditBytes) <= size;
         at += static_cast<int>(kKeptEditBytes)) {
        const uint8_t* kept = bytes + at;
        if (kept[4] != 1 && kept[4] != 2)
            continue;
        CellEdit edit;
        edit.file = static_cast<LevelFileId>(kept[4]);
        edit.column = kept[5];
        edit.row = kept[6];
        edit.letter = static_cast<char>(kept[7]);
        edits.push_back(edit);
        ids.push_back(U32At(kept));
    }
    return static_cast<int>(RestoreSharedTownPending(client, nextId, edits, ids));
}

} // extern "C"
