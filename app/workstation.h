// The workstation table: the known workstations, some of them marked as developer
// workstations, and the look-up of an address in it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velt::app {

struct WorkstationRow {
    std::string organisation;
    std::string employeeNumber;  // eight digits, or "DEVELOPER"
    std::string name;
    std::string address;  // dotted decimal, as in TLocalInfo's address text
};

// 13 rows. A row that is not configured has an empty address and matches nothing.
using WorkstationTable = std::array<WorkstationRow, 13>;

inline constexpr std::string_view kDeveloperMarker = "DEVELOPER";

// Looks the address up, row after row. Mode 0: 0 when a matching row is marked
// DEVELOPER (the key is not used); mode 1: 1 for any matching row; mode 2: 2 when a
// matching row carries the key as employee number, or the key is "DEVELOPER". -1
// otherwise, and always for another mode. The address must equal the row's address
// exactly; an empty address never matches, not even an empty row.
int32_t FindWorkstation(int32_t mode, std::string_view key, std::string_view address,
                        const WorkstationTable& table);

}  // namespace velt::app
