/*
 * Runs the test update server: a service host with one thread and two handlers, the file list and
 * the download, both working under the one mutex. Once a release folder is set, it answers both
 * services; until then the fields set by the Set and Fail methods do. Every download request
 * records its archive name before it is answered, so Downloads lists failed and unknown ones too.
 * The host starts in the constructor and stops in the destructor, so the handlers' captured this
 * stays valid while they can run.
 */
#include "update/update_test_server.h"

#include <gtest/gtest.h>

#include "server/service_message.h"
#include "tmax/test_env_file.h"

namespace velt::update::testing {

namespace {

server::ServiceHost::Options Loopback(const std::string& address) {
    server::ServiceHost::Options options;
    options.address = address;
    options.port = 0;  // a free port: test programs run side by side
    options.threads = 1;
    return options;
}

server::ServiceReply Reply(const std::string& request, bool ok, std::string field) {
    server::ServiceReply reply;
    // The single field is wrapped in a reply built for this request, marked as succeeded or
    // failed.
    reply.data = std::make_shared<const std::string>(server::BuildReply(request, ok, {std::move(field)}));
    return reply;
}

}  // namespace

TestUpdateServer::TestUpdateServer(const std::string& address)
    : host_(Loopback(address)), address_(address) {
    // Both services are registered before Start, so no request can reach a service that is not yet
    // there.
    host_.Register(server::kFileListService, [this](const std::string& r) { return FileList(r); });
    host_.Register(server::kDownloadService, [this](const std::string& r) { return Download(r); });
    host_.Start();
}

TestUpdateServer::~TestUpdateServer() { host_.Stop(); }

void TestUpdateServer::Connect(tmax::Client& client) {
    const std::string env = "C:\\Kelm\\bin\\tmax.env";
    tmax::testing::WriteEnvFile(env, address_, host_.Port());
    // A negative result fails the ASSERT, which ends only this helper.
    ASSERT_GE(client.tmaxreadenv(env, "JCORVALE"), 0);
}

void TestUpdateServer::SetFileList(const std::vector<std::vector<std::string>>& rows) {
    SetRawFileList(server::EncodeGrid(rows));
}

void TestUpdateServer::SetRawFileList(std::string payload) {
    std::lock_guard lock(mutex_);
    // The last Set or Fail call wins, replacing any earlier list or failure.
    fileListOk_ = true;
    fileListField_ = std::move(payload);
}

void TestUpdateServer::FailFileList(std::string text) {
    std::lock_guard lock(mutex_);
    fileListOk_ = false;
    fileListField_ = std::move(text);
}

void TestUpdateServer::SetArchive(const std::string& name, std::string archiveBytes) {
    // The prefix carries the payload's length ahead of the archive's bytes.
    SetRawDownload(name, server::BinaryPayloadPrefix(archiveBytes.size()) + archiveBytes);
}

void TestUpdateServer::SetRawDownload(const std::string& name, std::string field) {
    std::lock_guard lock(mutex_);
    // Replaces any earlier script for the same name, success or failure.
    downloads_[name] = {true, std::move(field)};
}

void TestUpdateServer::FailDownload(const std::string& name, std::string text) {
    std::lock_guard lock(mutex_);
    downloads_[name] = {false, std::move(text)};
}

void TestUpdateServer::ServeRelease(const std::filesystem::path& dir) {
    std::lock_guard lock(mutex_);
    release_ = std::make_shared<server::ReleaseFolder>(dir);
}

std::vector<std::string> TestUpdateServer::Downloads() const {
    std::lock_guard lock(mutex_);
    return asked_;
}

server::ServiceReply TestUpdateServer::FileList(const std::string& request) {
    std::lock_guard lock(mutex_);
    // Unlike Download, the folder answers here with the mutex still held.
    if (release_) return release_->FileList(request);
    return Reply(request, fileListOk_, fileListField_);
}

server::ServiceReply TestUpdateServer::Download(const std::string& request) {
    std::unique_lock lock(mutex_);
    const auto parsed = server::ParseRequest(request);
    // The archive name is the second request parameter; an unparsable or short request gives an
    // empty name, which is still recorded.
    const std::string name = parsed && parsed->params.size() >= 2 ? parsed->params[1] : "";
    asked_.push_back(name);
    if (release_) {
        // The copy keeps the folder alive after the unlock, so its download runs without the mutex
        // and Downloads or a setter can be called meanwhile.
        auto release = release_;
        lock.unlock();
        return release->Download(request);
    }
    const auto it = downloads_.find(name);
    // A name with no script gets a failed reply, "no archive " and the name.
    if (it == downloads_.end()) return Reply(request, false, "no archive " + name);
    return Reply(request, it->second.ok, it->second.field);
}

}  // namespace velt::update::testing
