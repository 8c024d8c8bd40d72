// What the four update steps work on: the launcher window's grids, label, caption,
// progress bar and home-folder edit as plain data, the message box and repaint hooks,
// and the service component. The Qt window owns one LauncherData, binds its widgets to
// the fields, and shows them again whenever Repaint is called (the steps call it at
// the points where the window must be seen to change); the grids also report each
// change through their own hook (TRealGrid::SetOnChange).
//
// All texts are CP949 byte strings, as the window shows them after conversion.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <optional>

#include "service/message_binary.h"
#include "service/message_grid.h"
#include "service/ui_hooks.h"
#include "update/inflate_file.h"
#include "update/real_grid.h"

namespace velt::service {
class TKmService;
}

namespace velt::update {

// The figures of the progress bar. Position stays within Min..Max when the update
// steps set it. 64-bit so that a total of several large sizes cannot overflow; a
// view whose bar holds int scales the three figures down alike.
struct ProgressFigures {
    int64_t Min = 0;
    int64_t Max = 100;
    int64_t Position = 0;
};

// The file-list reply as it came, kept after LoadServerFileList so that a later check
// (a signed release) can look at exactly what was received and decoded.
struct ServerListReply {
    std::vector<std::string> fields;  // the reply fields, fields[0] the grid payload
    int rows = 0;                     // as announced by the payload
    int columns = 0;                  // cells / rows
    std::vector<std::string> cells;   // row after row
};

// What the file list lets one archive be, checked while it is fetched and installed.
struct ArchiveBounds {
    // The exact size the archive must have: one of any other size is not stored.
    std::optional<uint64_t> archiveSize;
    // How far it may inflate: inflating stops the moment the output passes it.
    InflateLimit inflate;
};

struct LauncherData {
    LauncherData(service::MessageSink& messages, service::TKmService& kmService1)
        : Messages(messages), KmService1(kmService1) {}

    // The three file lists: local files, the server's offered archives, the selection.
    TRealGrid rgd_Local;
    TRealGrid rgd_Server_List;
    TRealGrid rgd_Compare;

    std::string Label1;   // the progress line at the top left
    std::string Caption;  // the window caption
    ProgressFigures ProgressBar1;
    std::string edt_HomeDir;  // the install folder, Windows form ("C:\KELM\BIN\AU")

    service::MessageSink& Messages;  // message boxes
    std::function<void()> Repaint;   // paint the window now; may be empty

    service::TKmService& KmService1;
    // The decoders of the two replies: the file list's grid payload and a download's
    // binary payload (emptied again once the archive is written).
    service::TKmMessageGrid KmMessageGrid1;
    service::TKmMessageBinary KmMessageBinary1;
    // The session parameter list: "name=value" texts handed to SetSession on every call.
    std::vector<std::string> SessionParams;

    // Filled by LoadServerFileList after a successful call.
    ServerListReply ServerList;

    // Optional check of an inflated file before it replaces the installed one: the
    // archive name (as in rgd_Compare) and the SHA-256 of the complete inflated content
    // (lowercase hexadecimal). False refuses the file: the installed file stays as it
    // was, the archive is deleted and the download goes on with the next row (the
    // check itself tells the user). When the archive does not inflate, the check is
    // asked with an empty digest: false refuses the file in the same way, true lets
    // the inflate error end the update as it does without a check. An exception ends
    // the update as any install error does.
    std::function<bool(const std::string& archiveName, std::string_view sha256Hex)> VerifyInflated;

    // Optional bounds of each archive by its name (as in rgd_Compare); none when empty.
    // An archive of another size than promised is not stored: the download counts as
    // failed. An archive that inflates past its limit is not installed: with
    // VerifyInflated that check is asked with an empty digest and decides as for an
    // archive that does not inflate; without it a message box names the file and the
    // limit. Either way the old file stays and the download goes on with the next row.
    std::function<ArchiveBounds(const std::string& archiveName)> BoundsOf;

    // Optional: true once the window is being closed. The download then fetches no
    // further file (the one under way is finished and installed first).
    std::function<bool()> StopRequested;
};

}  // namespace velt::update
