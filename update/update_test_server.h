// An update server for the update steps' tests, in this process on a real TCP port:
// either scripted (file-list rows, archive bytes and failures set by the test) or
// serving a real release folder. It records every download the launcher asks for.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/release_folder.h"
#include "server/service_host.h"
#include "tmax/tmax.h"

namespace velt::update::testing {

class TestUpdateServer {
public:
    // Listens on address (a loopback address of the test's own) at a free port.
    explicit TestUpdateServer(const std::string& address);
    ~TestUpdateServer();

    // Writes C:\Kelm\bin\tmax.env for this server and loads it into the client.
    void Connect(tmax::Client& client);

    // Scripted file list: the rows exactly as given (a test adds the closing row).
    void SetFileList(const std::vector<std::vector<std::string>>& rows);
    // The file list's first field as given, not encoded.
    void SetRawFileList(std::string payload);
    void FailFileList(std::string text);

    // Scripted download: the archive's bytes, sent as a binary payload.
    void SetArchive(const std::string& name, std::string archiveBytes);
    // The whole first field of the reply as given (a malformed payload).
    void SetRawDownload(const std::string& name, std::string field);
    void FailDownload(const std::string& name, std::string text);

    // Serves the release folder instead of the script.
    void ServeRelease(const std::filesystem::path& dir);

    // The archive names the launcher asked for, in order.
    std::vector<std::string> Downloads() const;

private:
    server::ServiceReply FileList(const std::string& request);
    server::ServiceReply Download(const std::string& request);

    server::ServiceHost host_;
    std::string address_;
    mutable std::mutex mutex_;
    std::shared_ptr<server::ReleaseFolder> release_;
    std::string fileListField_;
    bool fileListOk_ = true;
    struct ScriptedDownload {
        bool ok = true;
        std::string field;
    };
    std::map<std::string, ScriptedDownload> downloads_;
    std::vector<std::string> asked_;
};

}  // namespace velt::update::testing
