// town-probe: a plain player of a town server for the end-to-end scripts,
// on the tests' client (tests/server/TestPlayer): joins, then one of
//   level FILE                          prints the town's level file (1 or 2)
//   edit FILE COLUMN ROW LETTER         makes one edit; prints its sequence once stored
//   wait FILE COLUMN ROW LETTER SECONDS waits until the town holds that letter there
//   seen NAME SECONDS                   waits until another player called NAME is
//                                       told of; prints where they stand: X Z HEADING
//   stand X Z HEADING SECONDS           stands there for that long, then leaves
// Every wait has a time limit; exits 0 when it did what it was asked, 1 when
// not (the reason on stderr), 2 on bad arguments.
#include "tests/server/TestPlayer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: town-probe PORT TOWN KEY level FILE\n"
                         "       town-probe PORT TOWN KEY edit FILE COLUMN ROW LETTER\n"
                         "       town-probe PORT TOWN KEY wait FILE COLUMN ROW LETTER SECONDS\n"
                         "       town-probe PORT TOWN KEY seen NAME SECONDS\n"
                         "       town-probe PORT TOWN KEY stand X Z HEADING SECONDS\n");
    return 2;
}

const LevelCells& CellsOf(const TestPlayer& client, int file) {
    return file == 1 ? client.cells().one : client.cells().two;
}

// The others in the town: seen and stand.
int Others(TestPlayer& client, int argc, char** argv) {
    const std::string what = argv[4];
    if (what == "seen" && argc == 7) {
        const std::string name = argv[5];
        const PlayerMessage* found = nullptr;
        const auto seen = [&] {
            for (const auto& [number, player] : client.others())
                if (player.name == name)
                    found = &player;
            return found != nullptr;
        };
        if (!client.WaitFor(seen, std::atof(argv[6]))) {
            std::fprintf(stderr, "town-probe: nobody called %s was told of\n", name.c_str());
            return 1;
        }
        std::printf("%.2f %.2f %.2f\n", PoseX(found->pose), PoseZ(found->pose),
                    PoseHeading(found->pose));
        return 0;
    }
    if (what == "stand" && argc == 9) {
        const PlayerPose pose = PoseOf(static_cast<float>(std::atof(argv[5])),
                                       static_cast<float>(std::atof(argv[6])),
                                       static_cast<float>(std::atof(argv[7])));
        if (!client.SendPosition(pose))
            return 1;
        client.WaitFor([&] { return client.closed(); }, std::atof(argv[8]));
        return client.closed() ? 1 : 0;
    }
    return Usage();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6)
        return Usage();
    const int port = std::atoi(argv[1]);
    const std::string town = argv[2], key = argv[3], what = argv[4];
    const int file = std::atoi(argv[5]);
    const bool others = what == "seen" || what == "stand";
    if (port <= 0 || port > 65535 || (!others && file != 1 && file != 2))
        return Usage();
    TestPlayer client;
    if (!client.Connect(static_cast<uint16_t>(port), "", 5) || !client.Join(town, key, "probe", 10)) {
        std::fprintf(stderr, "town-probe: could not join the town on port %d\n", port);
        return 1;
    }
    if (others)
        return Others(client, argc, argv);
    if (what == "level" && argc == 6) {
        std::fputs(TownLevelText(CellsOf(client, file)).c_str(), stdout);
        return 0;
    }
    if (argc < 9 || std::string(argv[8]).size() != 1)
        return Usage();
    const int column = std::atoi(argv[6]), row = std::atoi(argv[7]);
    const char letter = argv[8][0];
    if (what == "edit" && argc == 9) {
        const CellEdit edit{file == 1 ? LevelFileId::One : LevelFileId::Two,
                            static_cast<uint8_t>(column), static_cast<uint8_t>(row), letter};
        if (!client.SendEdit(1, edit) ||
            !client.WaitFor([&] { return client.acks().count(1) || !client.refusals().empty(); },
                            10) ||
            !client.acks().count(1)) {
            std::fprintf(stderr, "town-probe: the edit was not stored\n");
            return 1;
        }
        std::printf("%llu\n", static_cast<unsigned long long>(client.acks().at(1)));
        return 0;
    }
    if (what == "wait" && argc == 10) {
        const double seconds = std::atof(argv[9]);
        const auto holds = [&] { return CellsOf(client, file).At(column, row) == letter; };
        if (client.WaitFor(holds, seconds))
            return 0;
        std::fprintf(stderr, "town-probe: the cell %d,%d holds '%c', not '%c'\n", column, row,
                     CellsOf(client, file).At(column, row), letter);
        return 1;
    }
    return Usage();
}
