// The instruction exerciser ZEXDOC, run to its end on the processor alone through the CP/M
// stand-in. Every group passes except those whose instructions this core deliberately
// handles differently from the Zilog manual; each of those is listed with the reason.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "support/cpm_stand_in.h"

namespace {

// Groups that report a CRC mismatch, and the documented behaviour of this core behind each.
const std::map<std::string, std::string> expected_mismatches = {
    {"bit n,(<ix,iy>+1)", "BIT changes only Z (and S for BIT 7); H, P/V and N keep their values"},
    {"bit n,<b,c,d,e,h,l,(hl),a>",
     "BIT changes only Z (and S for BIT 7); H, P/V and N keep their values"},
    {"<daa,cpl,scf,ccf>",
     "DAA sets H from its low-digit correction, and after a subtraction also sets C when that "
     "correction meets an A below 6; CCF leaves H alone"},
    {"shf/rot (<ix,iy>+1)",
     "SLL (DD CB d 36) takes S, Z and P/V from the shift before bit 0 is set"},
    {"shf/rot <b,c,d,e,h,l,(hl),a>",
     "SLL (CB 30-37) takes S, Z and P/V from the shift before bit 0 is set"},
};

TEST(Zexdoc, EveryGroupPassesButTheDocumentedDepartures) {
    allocate_machine_memory();
    cpm::run_result result = cpm::run("../shared/roms/cpm/zexdoc.com");
    ASSERT_TRUE(result.loaded) << "../shared/roms/cpm/zexdoc.com not found";
    ASSERT_TRUE(result.finished);
    EXPECT_TRUE(result.map_intact) << "a write reached the paging registers";
    // The exerciser's own figure for a whole run is about 46,700 million T-states.
    EXPECT_GT(result.tstates, 46'600'000'000ull);
    EXPECT_LT(result.tstates, 46'800'000'000ull);

    std::istringstream lines(cpm::output);
    std::string line;
    int groups = 0;
    std::map<std::string, std::string> mismatches;
    bool complete = false;
    while (std::getline(lines, line)) {
        std::erase(line, '\r');  // CP/M ends its lines with CR and LF in either order
        if (line == "Tests complete") complete = true;
        size_t dots = line.find("..");
        if (dots == std::string::npos) continue;
        ++groups;
        std::string name = line.substr(0, dots);
        if (line.find("  OK") == std::string::npos) mismatches[name] = line;
    }
    EXPECT_TRUE(complete) << cpm::output;
    EXPECT_EQ(groups, 67) << cpm::output;
    for (const auto &[name, text] : mismatches)
        EXPECT_TRUE(expected_mismatches.count(name)) << "unexpected failure: " << text;
    for (const auto &[name, reason] : expected_mismatches)
        EXPECT_TRUE(mismatches.count(name))
            << name << " passed; expected a mismatch (" << reason << ")";
    free_machine_memory();
}

} // namespace
