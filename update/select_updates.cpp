/*
 * Builds the fetch list. Each server row's file is looked up in rgd_Local, and the row is selected
 * when no local file of that name exists or when the server's date-time text sorts after the local
 * one. Selected rows go into rgd_Compare in server order.
 */
#include "update/select_updates.h"

#include <algorithm>

#include "platform/winpath.h"
#include "release/archive_name.h"
#include "update/update_log.h"

namespace velt::update {

// The arguments are swapped so that "a after b" is "b before a". For example, "2008-11-27
// 00:00:00" is after "2008-11-27", because the shorter text is a prefix and sorts first.
bool DateTimeTextAfter(std::string_view a, std::string_view b) {
    // std::string_view compares through char_traits<char>, which orders as unsigned
    // char; spelled out so the order does not hang on that detail.
    return std::lexicographical_compare(
        b.begin(), b.end(), a.begin(), a.end(),
        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

namespace {

// The first local row whose name matches, upper-cased ASCII on both sides; -1 when none.
int FindLocalRow(const TRealGrid& local, std::string_view fileName) {
    // Upper-casing both sides makes "veltlog.exe" match "VELTLOG.EXE"; only ASCII letters change.
    // The first match wins, so a later row of the same name is never looked at.
    const std::string wanted = platform::UpperAscii(fileName);
    for (int row = 0; row < local.RowCount(); ++row) {
        if (platform::UpperAscii(local.CellText(0, row)) == wanted) return row;
    }
    return -1;
}

}  // namespace

void SelectUpdates(LauncherData& window) {
    TRealGrid& compare = window.rgd_Compare;
    const TRealGrid& server = window.rgd_Server_List;
    const TRealGrid& local = window.rgd_Local;

    // Rows from an earlier run are dropped, not merged.
    compare.SetRowCount(0);
    for (int i = 0; i < server.RowCount(); ++i) {
        const std::string& archiveName = server.CellText(0, i);
        // A name for which FileNameOfArchive gives nothing is looked up as the empty name.
        const std::string fileName = release::FileNameOfArchive(archiveName).value_or("");
        const std::string& sizeText = server.CellText(1, i);
        const std::string& dateText = server.CellText(2, i);

        const int localRow = FindLocalRow(local, fileName);
        // An equal date-time text is not selected. A duplicated server row is checked, and can be
        // selected, once for each copy.
        const bool selected =
            localRow < 0 || DateTimeTextAfter(dateText, local.CellText(2, localRow));
        if (!selected) continue;

        compare.AppendRow(true, false, false);
        const int row = compare.RowCount() - 1;
        // The name is rebuilt from the file name, so the server's letter case survives and the
        // suffix is always written by ArchiveNameOf; "VELTLOG.EXE.ZIP" becomes "VELTLOG.EXE.zip".
        compare.Cells(0, row).SetAsString(release::ArchiveNameOf(fileName));
        compare.Cells(1, row).SetAsString(sizeText);
        compare.Cells(2, row).SetAsString(dateText);
    }
    LogLine("selection: " + std::to_string(compare.RowCount()) + " of " +
            std::to_string(server.RowCount()) + " offered archives to fetch");
}

}  // namespace velt::update
