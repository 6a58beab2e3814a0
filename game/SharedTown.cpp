// SharedTown: the shared town's client, its connection and what the player
// sees of both (game/SharedTown.h). Owns the one client.
#include "game/SharedTown.h"

#include "launch/DataFolder.h"
#include "net/TownClient.h"
#include "net/TownOthers.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Network.h"
#include "world/OtherPlayers.h"
#include "world/Viewer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>

namespace {

// Null means no shared town is being played: the functions outside this namespace test it or fall
// back to a default. The helpers in here that use it do not, so call them only while it is set.
std::unique_ptr<TownClient> client;
TownOthers others;
// The time passed to the next glide is measured from here, so it must go back to 0 on a new join,
// or the first cycle would count the gap since the last town.
double lastCycleAt = 0; // seconds on the pacing clock; 0 before the first cycle
// While a figure glides, the picture changes without any event: the next
// cycle comes this soon.
constexpr int64_t kGlideFrameNs = 16000000;
// The client's change count when its cells last went to edit mode; a differing count is what makes
// a cycle show them again.
uint64_t shownChanges = 0;
TownClientState shownState = TownClientState::Connecting;
// Also tells a first join from a return: once it is set, reaching Joined again is reported as
// being back in the town.
bool invitesSaid = false;
bool wasJoined = false; // the state shown last was Joined, or Connecting after it
std::minstd_rand jitter;

// The pacing clock counts whole nanoseconds while the client and the others take seconds:
// 2500000000 becomes 2.5.
double Seconds(int64_t nanoseconds) {
    return static_cast<double>(nanoseconds) / 1e9;
}

// A cell's name as edit mode says it, with its storey.
std::string CellText(const CellEdit& edit) {
    // Column 12, row 7 of level file One reads "12,7 (ground)"; any other file counts as the
    // storey above.
    return std::to_string(edit.column) + "," + std::to_string(edit.row) +
           (edit.file == LevelFileId::One ? " (ground)" : " (above)");
}

// Once the town first comes: the invites on stderr, and the best one copied.
void SayInvites() {
    // Runs at every change to Joined, so this flag keeps a reconnection from printing the invites
    // again and overwriting what the player has since copied.
    if (invitesSaid)
        return;
    invitesSaid = true;
    const Invites invites = SharedTownInvites();
    if (!invites.build.empty())
        std::fprintf(stderr, "tolvara: Invite to build: %s\n", invites.build.c_str());
    if (!invites.watch.empty())
        std::fprintf(stderr, "tolvara: Invite to watch: %s\n", invites.watch.c_str());
    // The build invite wins when there is one, otherwise the watch invite. If both are empty, or
    // the copy fails, the message leaves the clipboard out.
    const std::string& best = invites.build.empty() ? invites.watch : invites.build;
    const char* what = invites.build.empty() ? "Invite to watch" : "Invite to build";
    if (!best.empty() && CopyToClipboard(best))
        SayInEditMode(std::string("joined the town; ") + what +
                      " is on the clipboard (F1's edit mode page shows the invites)");
    else
        SayInEditMode("joined the town (F1's edit mode page shows the invites)");
}

void SayRefused() {
    // Taking the refusals empties the client's list, so each is said once, in edit mode and on
    // stderr with the same text.
    for (const TownClient::Refused& refused : client->TakeRefused()) {
        const std::string text = "the town refused your edit at " + CellText(refused.edit) + ": " +
                                 RefusalReasonName(refused.reason) + "; it is undone";
        SayInEditMode(text);
        std::fprintf(stderr, "tolvara: %s\n", text.c_str());
    }
}

// The one path for a lost connection, whether the platform reported it or the join answer was
// overdue. The client gets the reason, the time and a fresh random share from 0 up to 1.
void ConnectionLost(const std::string& reason) {
    others.Closed();
    std::uniform_real_distribution<double> share(0, 1);
    client->Closed(reason, Seconds(ClockNow()), share(jitter));
}

void TakeNetworkEvents() {
    NetworkEvent event;
    // Drains the whole queue, in order. Received bytes go to both the client and the others, since
    // each picks its own messages out of the same stream. Only afterwards is an overdue join
    // tested, so an answer already waiting in the queue still counts.
    while (TakeNetworkEvent(event)) {
        switch (event.kind) {
        case NetworkEventKind::Opened: client->Opened(); break;
        case NetworkEventKind::Received:
            client->Received(event.bytes);
            others.Received(event.bytes);
            break;
        case NetworkEventKind::Closed: ConnectionLost(event.reason); break;
        }
    }
    // A server that took the connection and never sent the town is left for
    // the next, as if the connection had gone.
    if (client->JoinOverdue(Seconds(ClockNow()))) {
        // The connection is still open here, so it is closed first; the loss is then told by hand,
        // as a Closed event would have told it.
        CloseNetwork();
        ConnectionLost(kNoJoinAnswer);
    }
}

bool AnyoneGliding() {
    // A figure's along runs up to 1, where its glide is complete.
    for (const OtherPlayer& other : OtherPlayersInTown)
        if (other.along < 1)
            return true;
    return false;
}

// The others as the server told of them into the world's table, their
// glides moved on by the time since the last cycle, and the player's own
// pose to the town. True when the picture changed.
bool ShareWhereabouts() {
    const double now = Seconds(ClockNow());
    // Asked before the glides move on, so the cycle that brings a figure to its end still counts
    // as a changed picture.
    bool changed = AnyoneGliding();
    // Milliseconds since the last cycle: from 12.000 s to 12.016 s gives about 16. The first cycle
    // after a join passes 0. The glide comes before the events, so a glide that an event starts
    // now is not moved on by time that passed before it.
    GlideOtherPlayers(lastCycleAt > 0 ? static_cast<float>((now - lastCycleAt) * 1000.0) : 0.0f);
    lastCycleAt = now;
    for (const TownOthers::Event& event : others.TakeEvents()) {
        const PlayerMessage& player = event.player;
        switch (event.kind) {
        case TownOthers::Event::Kind::Seen:
            SeeOtherPlayer(player.number, player.name, player.colour, PoseX(player.pose),
                           PoseZ(player.pose), PoseHeading(player.pose));
            break;
        case TownOthers::Event::Kind::Left: ForgetOtherPlayer(player.number); break;
        case TownOthers::Event::Kind::AllGone: ForgetOtherPlayers(); break;
        }
        changed = true;
    }
    // The eye stands at (-PosX, -PosZ).
    const std::string pose = others.Stand(PoseOf(-PosX, -PosZ, Yaw), now,
                                          client->State() == TownClientState::Joined);
    // An empty pose means there is nothing to send this cycle.
    if (!pose.empty())
        SendNetwork(pose);
    return changed;
}

} // namespace

// Only sets the state up: no connection is opened here, that is left to SharedTownCycle.
// Everything kept from an earlier town is reset, the table of other players included, so a second
// join starts clean.
void JoinSharedTown(const JoinAddress& address, const std::string& name) {
    client = std::make_unique<TownClient>(address, name);
    shownChanges = 0;
    shownState = TownClientState::Connecting;
    invitesSaid = false;
    wasJoined = false;
    jitter.seed(static_cast<unsigned>(ClockNow()));
    others = TownOthers{};
    lastCycleAt = 0;
    ForgetOtherPlayers();
    EditSharedTown("the shared town has not come from the server yet");
}

bool InSharedTown() {
    return client != nullptr;
}

bool SharedTownCycle() {
    if (!client)
        return false;
    // The order matters: events first, since they can change the client's state and give it
    // something to send; then opening a connection and sending; and last the comparison with what
    // was shown, which so sees the result of the whole cycle.
    TakeNetworkEvents();
    if (client->TimeToOpen(Seconds(ClockNow())))
        OpenNetwork(client->ServerToOpen());
    for (const std::string& bytes : client->TakeOutgoing())
        SendNetwork(bytes);
    bool changed = ShareWhereabouts();
    // Compares counts rather than cells. SharedTownEdited sets shownChanges as well, so an edit it
    // has just shown is not shown a second time here.
    if (client->HasTown() && client->Changes() != shownChanges) {
        shownChanges = client->Changes();
        ShowTownCells(client->Cells().one, client->Cells().two);
        changed = true;
    }
    if (client->State() != shownState) {
        shownState = client->State();
        changed = true;
        // invitesSaid is read before SayInvites sets it, so the first join prints the invites and
        // each later one prints only that the player is back.
        if (shownState == TownClientState::Joined) {
            if (invitesSaid) {
                SayInEditMode("back in the town: your edits are sent");
                std::fprintf(stderr, "tolvara: back in the town on %s\n",
                             client->ServerToOpen().c_str());
            }
            SayInvites();
        }
        // Said once a connection is lost, not at every attempt after it.
        if (shownState == TownClientState::Waiting && wasJoined)
            std::fprintf(stderr, "tolvara: lost connection to the town (%s); trying again\n",
                         client->LostReason().c_str());
        // Connecting leaves the flag alone. Going Joined, Connecting, Waiting therefore still
        // reports the loss, while Waiting, Connecting, Waiting stays quiet. It must be updated
        // after the test above, or no loss would be reported.
        if (shownState == TownClientState::Joined || shownState == TownClientState::Waiting)
            wasJoined = shownState == TownClientState::Joined;
        if (shownState == TownClientState::Stopped)
            std::fprintf(stderr, "tolvara: the town server refused to let you in: %s\n",
                         RefusalReasonName(client->StopReason()));
    }
    const size_t before = client->PendingEdits().size();
    SayRefused();
    return changed || before != client->PendingEdits().size();
}

int64_t SharedTownWakeAt() {
    if (!client)
        return 0;
    int64_t wake = 0;
    // Keeps the earliest time. 0 stands for "nothing timed", so a plain minimum would never leave
    // it: the first time replaces 0, and after that 5 s followed by 3 s gives 3 s.
    const auto sooner = [&wake](int64_t at) { wake = wake == 0 ? at : std::min(wake, at); };
    // The cast to whole nanoseconds rounds down, so 1 is added; otherwise the cycle could wake
    // just short of the time and find nothing due yet. The two times below are treated the same
    // way.
    if (client->State() == TownClientState::Waiting)
        sooner(static_cast<int64_t>(client->RetryAt() * 1e9) + 1);
    if (client->JoinDueAt() > 0)
        sooner(static_cast<int64_t>(client->JoinDueAt() * 1e9) + 1);
    if (others.DueAt() > 0)
        sooner(static_cast<int64_t>(others.DueAt() * 1e9) + 1);
    // Counted from now, so while a figure moves the cycles come about 60 times a second even with
    // no input.
    if (AnyoneGliding())
        sooner(ClockNow() + kGlideFrameNs);
    return wake;
}

bool SharedTownTakes(EditCommand command, EditOutcome& outcome) {
    if (!client || !EditModeOn())
        return false;
    // Save is taken over whatever happens, even when the copy fails, so edit mode never saves the
    // town over the player's own levels.
    if (command == EditCommand::Save) {
        const std::string folder = SharedTownCopyFolder();
        const std::string problem = SaveSharedTownCopy(folder);
        if (problem.empty()) {
            SayInEditMode("a copy of the shared town saved in " + folder);
            std::fprintf(stderr, "tolvara: Ctrl+S: a copy of the shared town saved in %s\n",
                         EscapeForMessage(folder).c_str());
            outcome = {EditResult::Saved};
        } else {
            SayInEditMode("no copy saved: " + problem);
            outcome = {EditResult::NotSaved};
        }
        return true;
    }
    const bool edits = command == EditCommand::PlacePiece || command == EditCommand::ClearCell ||
                       command == EditCommand::Undo;
    // Until the town has come, the client cannot say whether the key builds, so the command is
    // then passed on to edit mode.
    if (edits && client->HasTown() && !client->MayEdit()) {
        SayInEditMode("you are watching this town: your key does not build");
        std::fprintf(stderr, "tolvara: the town refused your edit: you are watching this town "
                             "and your key does not build\n");
        outcome = {EditResult::Refused};
        return true;
    }
    return false;
}

void SharedTownEdited(const EditOutcome& outcome) {
    // Outcomes that changed no cell have nothing to send.
    if (!client || (outcome.result != EditResult::Placed && outcome.result != EditResult::Cleared &&
                    outcome.result != EditResult::Undone))
        return;
    const EditStorey storey = outcome.storey == 0 ? EditStorey::Ground : EditStorey::Above;
    CellEdit edit;
    edit.file = outcome.storey == 0 ? LevelFileId::One : LevelFileId::Two;
    edit.column = static_cast<uint8_t>(outcome.column);
    edit.row = static_cast<uint8_t>(outcome.row);
    // The letter is read back from edit mode after its change, so placing, clearing and undoing
    // all reach the town in one form: what the cell now holds.
    edit.letter = EditedCell(storey, outcome.column, outcome.row);
    if (!client->Edit(edit))
        SayInEditMode("the town does not take that edit here");
    // Sent at once rather than at the next cycle.
    for (const std::string& bytes : client->TakeOutgoing())
        SendNetwork(bytes);
    // What the client shows, the edit in it or not, is what edit mode shows.
    shownChanges = client->Changes();
    // Edit mode has already made its change. Showing the client's cells takes it back when the
    // client did not accept the edit.
    ShowTownCells(client->Cells().one, client->Cells().two);
}

std::string SharedTownLine() {
    if (!client)
        return "";
    switch (client->State()) {
    case TownClientState::Connecting:
        // Trying again after a loss says the same as waiting to, not a new thing each time.
        if (client->HasTown())
            return "lost connection: your edits are kept and sent when it is back";
        return "connecting to " + client->ServerToOpen();
    case TownClientState::Joined:
        return "";
    case TownClientState::Waiting:
        return "lost connection: your edits are kept and sent when it is back";
    case TownClientState::Stopped:
        return std::string("not let into the town: ") + RefusalReasonName(client->StopReason());
    }
    return "";
}

Invites SharedTownInvites() {
    if (!client || !client->HasTown())
        return {};
    return InvitesOf(client->Address(), client->MayEdit());
}

const char* SharedTownStateName() {
    switch (client ? client->State() : TownClientState::Connecting) {
    case TownClientState::Connecting: return "connecting";
    case TownClientState::Joined: return "joined";
    case TownClientState::Waiting: return "waiting";
    case TownClientState::Stopped: return "stopped";
    }
    return "connecting";
}

bool SharedTownMayEdit() {
    return client && client->HasTown() && client->MayEdit();
}

std::vector<CellEdit> SharedTownPendingEdits(std::vector<uint32_t>& ids) {
    std::vector<CellEdit> edits;
    ids.clear();
    if (client)
        for (const TownClient::PendingEdit& pending : client->PendingEdits()) {
            // Both lists grow together, which keeps ids[n] the id of edits[n].
            edits.push_back(pending.edit);
            ids.push_back(pending.id);
        }
    return edits;
}

std::string SharedTownClientId() {
    return client ? client->ClientId() : std::string();
}

uint32_t SharedTownNextEditId() {
    return client ? client->NextEditId() : 1;
}

size_t RestoreSharedTownPending(const std::string& clientId, uint32_t nextId,
                                const std::vector<CellEdit>& edits,
                                const std::vector<uint32_t>& ids) {
    if (!client)
        return 0;
    std::vector<TownClient::PendingEdit> kept;
    // A list of ids shorter than the edits is allowed: with three edits and two ids, the third
    // edit gets id 0.
    for (size_t n = 0; n < edits.size(); ++n)
        kept.push_back({n < ids.size() ? ids[n] : 0, edits[n]});
    return client->RestorePending(clientId, nextId, kept);
}

std::string SharedTownCopyFolder() {
    const std::filesystem::path own = PlayerDataFolder();
    const std::string town = client ? client->Address().town : "town";
    // An own folder of /home/me/tolvara/Data gives /home/me/tolvara/towns/ID.
    return (own.parent_path() / "towns" / town).string();
}

bool SharedTownLevelText(int storey, std::string& text) {
    if (!client || !client->HasTown())
        return false;
    // Any storey other than 0 gives the second level file.
    text = TownLevelText(storey == 0 ? client->Cells().one : client->Cells().two);
    return true;
}

std::string SaveSharedTownCopy(const std::string& folder) {
    if (!client || !client->HasTown())
        return "the shared town has not come from the server yet";
    std::error_code error;
    // A folder that is already there is no error, so saving again replaces the files of the
    // earlier copy.
    std::filesystem::create_directories(folder, error);
    if (error)
        return folder + ": " + error.message();
    const char* names[2] = {"Level.dat", "Level2.dat"};
    for (int n = 0; n < 2; ++n) {
        std::string text;
        // The result can be ignored: the town was found present above.
        SharedTownLevelText(n, text);
        const std::string problem = WriteFileReplacing(folder + "/" + names[n], text);
        if (!problem.empty())
            return problem;
    }
    return "";
}

void LeaveSharedTown() {
    if (!client)
        return;
    // Takes what has already arrived before counting, so edits the server has just confirmed are
    // not reported as unsent.
    TakeNetworkEvents();
    const size_t unsent = client->PendingEdits().size();
    if (unsent > 0)
        std::fprintf(stderr,
                     "tolvara: %zu of your edits never reached the town server; a copy of the "
                     "town as you saw it is in %s\n",
                     unsent, SharedTownCopyFolder().c_str());
    // Must come before the client is dropped, since both the cells and the folder's name are read
    // from it.
    if (unsent > 0)
        SaveSharedTownCopy(SharedTownCopyFolder());
    CloseNetwork();
    client.reset();
    ForgetOtherPlayers();
}
