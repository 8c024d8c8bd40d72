#include "app/workstation.h"

#include <gtest/gtest.h>

namespace velt::app {
namespace {

WorkstationTable SmallTable() {
    WorkstationTable t;
    t[0] = {"HQ", "12345678", "Kim", "10.1.1.1"};
    t[2] = {"HQ", "23456789", "Park", ""};  // configured without an address
    t[7] = {"Lab", "DEVELOPER", "Lee", "10.1.1.8"};
    t[12] = {"Lab", "DEVELOPER", "Choi", "10.1.1.13"};  // the last row counts too
    return t;
}

TEST(FindWorkstationTest, ModesOnEveryKindOfRow) {
    struct {
        int mode;
        const char* key;
        const char* address;
        int expected;
    } const cases[] = {
        // A row with an employee number.
        {0, "DEVELOPER", "10.1.1.1", -1},
        {1, "", "10.1.1.1", 1},
        {2, "12345678", "10.1.1.1", 2},
        {2, "DEVELOPER", "10.1.1.1", 2},
        {2, "87654321", "10.1.1.1", -1},
        // A DEVELOPER row; mode 0 ignores the key.
        {0, "DEVELOPER", "10.1.1.8", 0},
        {0, "anything", "10.1.1.8", 0},
        {0, "DEVELOPER", "10.1.1.13", 0},
        {1, "", "10.1.1.8", 1},
        {2, "DEVELOPER", "10.1.1.8", 2},
        {2, "12345678", "10.1.1.8", -1},
        {2, "developer", "10.1.1.8", -1},
        // Other modes, unknown and inexact addresses.
        {3, "DEVELOPER", "10.1.1.8", -1},
        {-1, "DEVELOPER", "10.1.1.8", -1},
        {1, "", "10.9.9.9", -1},
        {1, "", "10.1.1.08", -1},
        {1, "", " 10.1.1.8", -1},
        {1, "", "10.1.1.8 ", -1},
        // Empty rows and rows without an address never match, not even an empty address.
        {1, "", "", -1},
        {0, "DEVELOPER", "", -1},
        {2, "23456789", "", -1},
    };
    const WorkstationTable table = SmallTable();
    for (const auto& c : cases)
        EXPECT_EQ(FindWorkstation(c.mode, c.key, c.address, table), c.expected)
            << "mode " << c.mode << " key '" << c.key << "' address '" << c.address << "'";
}

}  // namespace
}  // namespace velt::app
