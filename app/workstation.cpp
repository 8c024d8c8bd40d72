/*
 * Looks an address up in the workstation table by mode, trying the rows in order; the first row
 * that decides the answer ends the scan.
 */
#include "app/workstation.h"

namespace velt::app {

int32_t FindWorkstation(int32_t mode, std::string_view key, std::string_view address,
                        const WorkstationTable& table) {
    for (const WorkstationRow& row : table) {
        if (row.address.empty() || row.address != address) continue;
        switch (mode) {
        case 0:
            if (row.employeeNumber == kDeveloperMarker) return 0;
            // A matching row that does not decide lets the scan go on to later rows with the same
            // address.
            break;
        case 1:
            return 1;
        case 2:
            if (key == row.employeeNumber || key == kDeveloperMarker) return 2;
            break;
        default:
            break;
        }
    }
    return -1;
}

}  // namespace velt::app
