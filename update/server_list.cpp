/*
 * Fetches the server's file list in two steps that must run in order. LoadServerFileList calls the
 * list service and only stores the reply fields. ListServerArchives later decodes field 0, under
 * limits when given, into window.ServerList and copies admitted archive rows into rgd_Server_List.
 * A row is a run of the decoder's column count of cells, with the archive name, size and date at
 * cells 2, 3 and 4. IsAdmittedArchive compares names with four fixed archive names, ASCII case
 * aside.
 */
#include "update/server_list.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/winpath.h"
#include "service/km_service.h"
#include "service/message_grid.h"
#include "update/update_error.h"
#include "update/update_log.h"

namespace velt::update {

namespace {

constexpr const char* kFileListService = "OMAN0307R6";
constexpr const char* kAdmittedArchives[] = {"VeltAuct.exe.zip", "VeltLog.exe.zip",
                                             "QuilLup.exe.zip", "Fennlog.exe.zip"};
// Columns of the server's grid: 2 archive name, 3 size, 4 last change.
constexpr int kNameColumn = 2, kSizeColumn = 3, kDateColumn = 4;
// Five cells are needed so that index kDateColumn (4) exists in every row that is read.
constexpr int kCellsNeeded = 5;

}  // namespace

bool IsAdmittedArchive(std::string_view archiveName) {
    const std::string upper = platform::UpperAscii(archiveName);
    return std::any_of(std::begin(kAdmittedArchives), std::end(kAdmittedArchives),
                       [&](const char* admitted) { return upper == platform::UpperAscii(admitted); });
}

void LoadServerFileList(LauncherData& window) {
    // The reply state is reset first, so after a failed call no earlier fields remain and
    // ListServerArchives returns at once.
    window.ServerList = {};
    service::TKmService& service = window.KmService1;
    service.ServiceName = kFileListService;
    service.ClearMessage();
    service.SetSession(window.SessionParams);
    service.AddParam("42");
    service.AddParam("D");
    service.AddParam("20080805");
    // The grid payload and a signature: a reply of more fields is none the launcher
    // uses, and keeping each would cost memory per separator byte.
    service.MaxFields = 2;
    service.Execute(true);
    // The cap is set back to 0 so that it does not carry over to later calls on the same service
    // object.
    service.MaxFields = 0;

    if (service.RcvMsgStatus != "Y") {
        // The fixed text is built once; the server's first field follows it after a carriage
        // return.
        static const std::string text =
            platform::Utf8ToCp949("서버파일정보 조회중 오류가 발생하였습니다") + "\r";
        const std::string firstField = service.Fields.empty() ? std::string() : service.Fields[0];
        LogLine("server list: the service failed: " + ForLog(firstField));
        window.Messages.ShowMessage(text + firstField);
        return;
    }
    // Moved, not copied: a large reply is held once.
    window.ServerList.fields = std::move(service.Fields);
    // Cleared explicitly, since a moved-from vector's contents are not something to rely on.
    service.Fields.clear();
    // The grid is emptied only on success; a failure leaves the earlier rows in place.
    window.rgd_Server_List.Clear();
}

void ListServerArchives(LauncherData& window, const service::GridLimits* limits) {
    if (window.ServerList.fields.empty()) return;
    service::TKmMessageGrid& grid = window.KmMessageGrid1;
    const std::string& payload = window.ServerList.fields[0];
    if (limits != nullptr) {
        try {
            // With limits, GridLimitError is rethrown as UpdateError with the "server file list: "
            // prefix, so callers handle a single error type.
            grid.Decode(payload, *limits);
        } catch (const service::GridLimitError& e) {
            throw UpdateError(std::string("server file list: ") + e.what());
        }
    } else {
        grid.Decode(payload);
    }
    window.ServerList.rows = grid.Rows;
    window.ServerList.columns = grid.Columns;
    // The cells are moved out of the decoder, so a large grid is held only once, in
    // window.ServerList.
    window.ServerList.cells = std::move(grid.Cells);
    const ServerListReply& reply = window.ServerList;

    TRealGrid& list = window.rgd_Server_List;
    list.Clear();
    // The last announced row closes the list and carries no archive.
    for (int i = 0; i < reply.rows - 1; ++i) {
        // Computed in size_t, so the row-times-columns product is not done in int.
        const size_t first = static_cast<size_t>(i) * static_cast<size_t>(reply.columns);
        // This count never reaches past the cells vector. With a column count of 3, a row has 3
        // cells available, which is below 5 and throws "row 1 has 3 cells, 5 needed".
        const size_t available =
            first < reply.cells.size() ? std::min<size_t>(reply.columns, reply.cells.size() - first) : 0;
        if (available < kCellsNeeded) {
            throw UpdateError("server file list: row " + std::to_string(i + 1) + " has " +
                              std::to_string(available) + " cells, " +
                              std::to_string(kCellsNeeded) + " needed");
        }
        const std::string& name = reply.cells[first + kNameColumn];
        // Other names are skipped silently, not treated as errors.
        if (!IsAdmittedArchive(name)) continue;
        list.AppendRow(true, false, false);
        const int row = list.RowCount() - 1;
        list.Cells(0, row).SetAsString(name);
        list.Cells(1, row).SetAsString(reply.cells[first + kSizeColumn]);
        list.Cells(2, row).SetAsString(reply.cells[first + kDateColumn]);
    }
    LogLine("server list: " + std::to_string(list.RowCount()) + " archives offered of " +
            std::to_string(std::max(reply.rows - 1, 0)) + " rows");
}

}  // namespace velt::update
