// JoinAddress: reads and writes join addresses (net/JoinAddress.h). Owns
// what a server part and a fragment may hold.
#include "net/JoinAddress.h"

#include "net/Protocol.h"

#include <algorithm>

namespace {

// Plain range comparisons, so the locale plays no part; capitals, punctuation and bytes outside
// ASCII all fail.
bool IsKeyCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The empty test is needed because all_of is true for an empty range. A text of exactly bound
// bytes still passes.
bool IsKeyText(const std::string& text, size_t bound) {
    return !text.empty() && text.size() <= bound &&
           std::all_of(text.begin(), text.end(), IsKeyCharacter);
}

// A host and port, or a path: printable ASCII with no space, no fragment and
// none of the characters that would split a list of servers.
bool IsAddressPart(const std::string& text) {
    // Empty text passes, so a caller that needs something there tests for it. Bytes above ASCII
    // fail whether char is signed (below ' ') or unsigned (above 127).
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c > ' ' && c < 127 && c != '#' && c != ',' && c != '\\';
    });
}

// Keeps empty parts, so n separators always give n + 1 parts: "a,,b" gives "a", "" and "b", and
// empty text gives one empty part. ReadServers relies on this to refuse a stray comma.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        // After a trailing separator this equals text.size(), which find and substr both accept;
        // the last part is then empty.
        from = at + 1;
    }
}

// Every server's address: "ws://" or "wss://", then the host list up to the
// first '/', then the path every server shares.
bool ReadServers(const std::string& text, std::vector<std::string>& servers, std::string& problem) {
    std::string scheme;
    // The match is case-sensitive, and neither scheme is a prefix of the other, so the order of
    // the two does not matter.
    for (const char* known : {"ws://", "wss://"})
        if (text.compare(0, std::char_traits<char>::length(known), known) == 0)
            scheme = known;
    if (scheme.empty()) {
        problem = "the address does not begin with ws:// or wss://";
        return false;
    }
    const std::string rest = text.substr(scheme.size());
    const size_t slash = rest.find('/');
    const std::string hosts = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
    if (!IsAddressPart(path) && !path.empty()) {
        problem = "the address's path holds characters it may not";
        return false;
    }
    // From here on a bad host leaves the earlier ones in servers, so the list counts only when the
    // result is true.
    servers.clear();
    for (const std::string& host : Split(hosts, ',')) {
        // An '@' would turn the text before it into user information and move the real host behind
        // it.
        if (host.empty() || !IsAddressPart(host) || host.find('@') != std::string::npos) {
            problem = "the address names no server, or one with characters it may not hold";
            return false;
        }
        servers.push_back(scheme + host + path);
    }
    if (servers.size() > 16) {
        problem = "the address names more than 16 servers";
        return false;
    }
    return true;
}

} // namespace

// Fills a local value and assigns it only at the end, so address is unchanged on any failure.
bool ReadJoinAddress(const std::string& text, JoinAddress& address, std::string& problem) {
    if (text.size() > 2048) {
        problem = "the address is too long";
        return false;
    }
    const size_t hash = text.find('#');
    if (hash == std::string::npos) {
        problem = "the address has no #town=...&key=... part";
        return false;
    }
    JoinAddress read;
    if (!ReadServers(text.substr(0, hash), read.servers, problem))
        return false;
    for (const std::string& field : Split(text.substr(hash + 1), '&')) {
        const size_t equals = field.find('=');
        // Without '=' the whole field is the name and the value is empty, which IsKeyText then
        // refuses for a known name.
        const std::string name = field.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : field.substr(equals + 1);
        std::string* into = name == "town"  ? &read.town
                            : name == "key" ? &read.key
                            : name == "watch" ? &read.watchKey
                                              : nullptr;
        if (!into)
            continue; // a later version's field
        // A non-empty target marks a field as seen. This works because an empty value is never
        // stored.
        if (!into->empty()) {
            problem = "the address names its " + name + " twice";
            return false;
        }
        if (!IsKeyText(value, name == "town" ? kMaxTownIdBytes : kMaxKeyBytes)) {
            problem = "the address's " + name + " is not lower-case letters and digits";
            return false;
        }
        *into = value;
    }
    if (read.town.empty() || read.key.empty()) {
        problem = read.town.empty() ? "the address names no town" : "the address holds no key";
        return false;
    }
    address = read;
    return true;
}

std::string JoinAddressText(const std::vector<std::string>& servers, const std::string& town,
                            const std::string& key, const std::string& watchKey) {
    // The servers share a scheme and a path; the hosts go between them.
    std::string scheme, path, hosts;
    for (const std::string& server : servers) {
        const size_t colon = server.find("://");
        // Starts past "://", so that the search for the path does not stop at the scheme's own
        // slashes.
        const size_t start = colon == std::string::npos ? 0 : colon + 3;
        const size_t slash = server.find('/', start);
        scheme = server.substr(0, start);
        path = slash == std::string::npos ? "/" : server.substr(slash);
        hosts += (hosts.empty() ? "" : ",") + server.substr(start, slash - start);
    }
    std::string text = scheme + hosts + path + "#town=" + town + "&key=" + key;
    if (!watchKey.empty())
        text += "&watch=" + watchKey;
    return text;
}

// The watch invite carries the watch key in the key field, so its reader needs no special case.
// Without a watch key, someone who may not edit passes on the key they hold, while an editor gets
// no watch invite from it.
Invites InvitesOf(const JoinAddress& address, bool mayEdit) {
    Invites invites;
    if (mayEdit)
        invites.build = JoinAddressText(address.servers, address.town, address.key,
                                        address.watchKey);
    if (!address.watchKey.empty())
        invites.watch = JoinAddressText(address.servers, address.town, address.watchKey);
    else if (!mayEdit)
        invites.watch = JoinAddressText(address.servers, address.town, address.key);
    return invites;
}

bool ReadServerAddress(const std::string& text, std::vector<std::string>& servers,
                       std::string& problem) {
    if (text.size() > 2048) {
        problem = "the address is too long";
        return false;
    }
    // Tested before ReadServers, whose path check would also refuse '#' but with a less exact
    // message.
    if (text.find('#') != std::string::npos) {
        problem = "a server's address holds no #";
        return false;
    }
    return ReadServers(text, servers, problem);
}
