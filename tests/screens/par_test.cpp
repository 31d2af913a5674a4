// Pro Action Replay codes: clearing the table and validating typed codes.
#include <gtest/gtest.h>

#include <string>

#include "screens/par.h"

namespace {

TEST(ParCodes, ClearPutsEveryEntryBack) {
    par_clear();
    ASSERT_EQ(par_store(3, "00C0-1234"), 1);
    par_on[3] = 1;
    par_count = 1;
    par_clear();
    for (int n = 0; n < PAR_ENTRIES; ++n) {
        EXPECT_STREQ(par_text[n], "0000-0000");
        EXPECT_EQ(par_addr[n], 0);
        EXPECT_EQ(par_value[n], 0);
        EXPECT_EQ(par_on[n], 0);
    }
    EXPECT_EQ(par_count, 0);
}

struct code_case {
    const char *typed;
    const char *stored;
    uint16_t addr;
    uint8_t value;
};

TEST(ParCodes, ValidCodesGiveAddressAndValue) {
    const code_case cases[] = {
        {"00C0-1234", "00C0-1234", 0xC012, 0x34},
        {"00c01234", "00C0-1234", 0xC012, 0x34},
        {"ABFF-FCde", "ABFF-FCDE", 0xFFFC, 0xDE},
        {"12345678 and more", "1234-5678", 0x3456, 0x78},
        {"1234-5678-9", "1234-5678", 0x3456, 0x78},
    };
    for (const auto &c : cases) {
        par_clear();
        ASSERT_EQ(par_store(5, c.typed), 1) << c.typed;
        EXPECT_STREQ(par_text[5], c.stored);
        EXPECT_EQ(par_addr[5], c.addr) << c.typed;
        EXPECT_EQ(par_value[5], c.value) << c.typed;
        EXPECT_EQ(par_on[5], 0); // storing does not switch the code on
    }
}

TEST(ParCodes, InvalidCodesChangeNothing) {
    const char *invalid[] = {"",         "1234",      "1234-567", "1234567", "12G4-5678",
                             "12-45678", "1234+5678", "123456-8", "-2345678"};
    for (const char *typed : invalid) {
        par_clear();
        ASSERT_EQ(par_store(0, "00C0-1234"), 1);
        EXPECT_EQ(par_store(0, typed), 0) << typed;
        EXPECT_STREQ(par_text[0], "00C0-1234") << typed;
        EXPECT_EQ(par_addr[0], 0xC012);
    }
    EXPECT_EQ(par_store(8, "00C0-1234"), 0);
}

} // namespace
