// The player's controller database: only this platform's lines are kept, and
// a line goes to SDL only for a controller it may fit.
#include "desktop/ControllerMappingLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ControllerMappingLines, OnlyThisPlatformsLinesAreKept) {
    // Each line tries one rule. The comment is dropped although it contains platform:Linux, and so
    // is the line without a closing comma after the platform. Linuxish shows that a prefix is not
    // enough. The carriage return must go, and the last line counts without a newline.
    const std::string text = "# a comment, platform:Linux,\n"
                             "\n"
                             "03000000aaaa0000bbbb000000000000,One,a:b0,platform:Linux,\r\n"
                             "03000000cccc0000dddd000000000000,Two,a:b0,platform:Windows,\n"
                             "03000000eeee0000ffff000000000000,Three,a:b0,Platform:LINUX,\n"
                             "03000000eeee0000ffff000000000000,No platform,a:b0,\n"
                             "03000000eeee0000ffff000000000000,Cut,a:b0,platform:Linux\n"
                             "03000000eeee0000ffff000000000000,Longer,platform:Linuxish,\n"
                             "xinput,XInput,a:b0,platform:Linux,";
    // Platform:LINUX matches whatever its case but comes back as written, and the kept lines stay
    // in the order of the text.
    const std::vector<std::string> want = {
        "03000000aaaa0000bbbb000000000000,One,a:b0,platform:Linux,",
        "03000000eeee0000ffff000000000000,Three,a:b0,Platform:LINUX,",
        "xinput,XInput,a:b0,platform:Linux,",
    };
    EXPECT_EQ(PlatformMappingLines(text, "Linux"), want);
    EXPECT_TRUE(PlatformMappingLines("", "Linux").empty());
}

TEST(ControllerMappingLines, ALineFitsTheControllerItNames) {
    // Vendor and product stand low byte first: 5e04 is 045e and 8e02 is 028e. The 1234 after the
    // bus is the checksum.
    const std::string guid = "030012345e0400008e02000014010000"; // bus 3, vendor 045e, product 028e
    struct Case {
        const char* line;
        bool fits;
    } cases[] = {
        {"030012345e0400008e02000014010000,Same,platform:Linux,", true},
        {"030000005e0400008e02000000000000,No checksum or version,platform:Linux,", true},
        {"030000005E0400008E02000014010000,Upper case,platform:Linux,", true},
        {"050000005e0400008e02000000000000,Same device on Bluetooth,platform:Linux,", true},
        {"030000005e0400008f02000000000000,Another product,platform:Linux,", false},
        {"030000005f0400008e02000000000000,Another vendor,platform:Linux,", false},
        {"03000000000000000000000000000000,No vendor,platform:Linux,", false},
        {"xinput,Not a GUID: SDL judges,platform:Linux,", true},
    };
    // Only vendor and product decide: 8f02 reads as product 028f and is refused, while a different
    // bus, checksum or version still fits. A name that is no GUID passes.
    for (const Case& c : cases)
        EXPECT_EQ(MappingMayFitController(c.line, guid), c.fits) << c.line;
}

} // namespace
