// The page's site against what the reader is told: docs/web.md lists each
// file web/CMakeLists.txt puts in the site, and no other, and counts them
// right; the source tree's map names each of the page's own sources; the
// README and docs/web.md say what make web and make serve-web do.
#include "tests/support/SourceFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool IsWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The words of each set(NAME ...) in a CMake file, ${NAME} of an earlier set
// replaced by its words. (Scanned by hand: GCC 12 warns inside std::regex
// under the sanitizers, and the build takes warnings as errors.)
std::map<std::string, std::vector<std::string>> CMakeLists(const std::string& text) {
    std::map<std::string, std::vector<std::string>> lists;
    for (size_t at = text.find("set("); at != std::string::npos; at = text.find("set(", at + 4)) {
        if (at > 0 && IsWordCharacter(text[at - 1]))
            continue;
        const size_t close = text.find(')', at);
        if (close == std::string::npos)
            break;
        std::istringstream in(text.substr(at + 4, close - at - 4));
        std::string name;
        if (!(in >> name) || !std::all_of(name.begin(), name.end(), IsWordCharacter))
            continue;
        std::vector<std::string> words;
        for (std::string word; in >> word;) {
            if (word.size() > 3 && word.compare(0, 2, "${") == 0 && word.back() == '}') {
                const auto& inner = lists[word.substr(2, word.size() - 3)];
                words.insert(words.end(), inner.begin(), inner.end());
            } else {
                words.push_back(word);
            }
        }
        lists[name] = words;
    }
    return lists;
}

// The file names of the site's kinds written `in backquotes` in text.
std::set<std::string> QuotedSiteFileNames(const std::string& text) {
    static const char* const kEndings[] = {".html", ".js",  ".wasm",
                                           ".data", ".png", ".webmanifest"};
    std::set<std::string> names;
    for (size_t open = text.find('`'); open != std::string::npos;) {
        const size_t close = text.find('`', open + 1);
        if (close == std::string::npos)
            break;
        const std::string name = text.substr(open + 1, close - open - 1);
        const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return IsWordCharacter(c) || c == '.' || c == '-';
        });
        for (const char* ending : kEndings) {
            const std::string tail = ending;
            if (plain && name.size() > tail.size() &&
                name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
                names.insert(name);
        }
        open = text.find('`', close + 1);
    }
    return names;
}

// The files the page's build puts in build-web/site: what its service worker
// keeps, and sw.js.
std::set<std::string> SiteFiles() {
    auto lists = CMakeLists(SourceFile("web/CMakeLists.txt"));
    std::set<std::string> files(lists["site_kept"].begin(), lists["site_kept"].end());
    if (!files.empty())
        files.insert("sw.js");
    return files;
}

// The part of text from the first start to the following end (or to the
// end of text); empty when start is missing.
std::string Section(const std::string& text, const std::string& start, const std::string& end) {
    const size_t from = text.find(start);
    if (from == std::string::npos)
        return "";
    const size_t to = text.find(end, from);
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

const char* const kNumberWords[] = {"no",      "one",       "two",      "three",    "four",
                                    "five",    "six",       "seven",    "eight",    "nine",
                                    "ten",     "eleven",    "twelve",   "thirteen", "fourteen",
                                    "fifteen", "sixteen",   "seventeen", "eighteen", "nineteen",
                                    "twenty"};

TEST(SiteDocs, TheWebPageListsEveryFileOfTheSiteAndCountsThem) {
    const std::set<std::string> site = SiteFiles();
    ASSERT_GE(site.size(), 10u) << "web/CMakeLists.txt's site_kept not found";
    ASSERT_LT(site.size(), std::size(kNumberWords));
    const std::string list = Section(SourceFile("docs/web.md"), "`build-web/site/` is a static",
                                     "\n### ");
    ASSERT_FALSE(list.empty()) << "docs/web.md has no list of the site's files";
    EXPECT_EQ(QuotedSiteFileNames(list), site);
    const std::string count = std::string("folder of ") + kNumberWords[site.size()] + " files";
    EXPECT_NE(list.find(count), std::string::npos) << "docs/web.md should say \"" << count << "\"";
}

TEST(SiteDocs, TheSourceTreeNamesEachOfThePagesOwnFiles) {
    const std::string tree = SourceFile("docs/source-tree.md");
    auto lists = CMakeLists(SourceFile("web/CMakeLists.txt"));
    ASSERT_FALSE(lists["TOLVARA_PAGE_FILES"].empty());
    for (const std::string& name : lists["TOLVARA_PAGE_FILES"])
        EXPECT_NE(tree.find(name), std::string::npos) << name << " is not in docs/source-tree.md";
    for (const char* name : {"sw.js.in", "MakeServiceWorker.cmake", "serve-site.py"})
        EXPECT_NE(tree.find(name), std::string::npos) << name << " is not in docs/source-tree.md";
}

// make serve-web runs the server of ours the docs describe, on the port the
// README and docs/web.md name.
TEST(SiteDocs, ServeWebIsTheServerTheDocsDescribe) {
    const std::string makefile = SourceFile("Makefile");
    const std::string serve = Section(makefile, "\nserve-web:", "\n\n");
    EXPECT_NE(serve.find("scripts/serve-site.py"), std::string::npos) << serve;
    EXPECT_NE(makefile.find("WEB_PORT ?= 8000"), std::string::npos);
    const std::string web = SourceFile("docs/web.md");
    for (const char* words : {"http://127.0.0.1:8000/", "scripts/serve-site.py",
                              "Cache-Control: no-cache", "application/wasm"})
        EXPECT_NE(web.find(words), std::string::npos) << words << " is not in docs/web.md";
    EXPECT_NE(SourceFile("README.md").find("http://127.0.0.1:8000/"), std::string::npos);
}

} // namespace
