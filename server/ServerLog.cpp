// ServerLog: what every part of the town server shares below the network
// thread's state: a message's bytes held once for many players, the log's
// line on stderr, and the counters of what was refused.
#include "server/ServerState.h"

#include <cstdio>
#include <utility>

Bytes Shared(std::string bytes) {
    return std::make_shared<const std::string>(std::move(bytes));
}

void Log(const std::string& line) {
    std::fprintf(stderr, "tolvara-server: %s\n", line.c_str());
}

void Counters::Count(const std::string& what) {
    ++counts[what];
    changed = true;
}

std::string Counters::Line() const {
    std::string line;
    for (const auto& [what, count] : counts)
        line += (line.empty() ? "" : ", ") + what + " " + std::to_string(count);
    return line.empty() ? "nothing refused" : line;
}
