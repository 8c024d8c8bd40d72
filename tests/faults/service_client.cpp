/*
 * Times the launcher's own file-list and download calls, made through a TKmService built over a
 * tmax client. State owns the client, a message sink and the service. Call resets the service,
 * adds the session and parameters, runs it and times the whole call. FileList and Download each go
 * through Call and then decode Fields[0], turning any decode exception into a failed result. The
 * constructor must finish loading the environment before calls can succeed, and Loaded reports
 * whether it did.
 */
#include "tests/faults/service_client.h"

#include <exception>

#include "platform/codepage.h"
#include "service/km_service.h"
#include "service/message_binary.h"
#include "service/message_grid.h"
#include "service/test_doubles.h"
#include "tmax/tmax.h"

namespace velt::faults {

namespace {

// Keeps only the last message the service shows, converted to UTF-8, so Call can put it into a
// failure text.
class CountingSink : public service::MessageSink {
public:
    void ShowMessage(const std::string& cp949Text) override { last = platform::Cp949ToUtf8(cp949Text); }
    std::string last;
};

using service::testing::LauncherSession;

}  // namespace

struct ServiceClient::State {
    tmax::Client client;
    CountingSink sink;
    std::unique_ptr<service::TKmService> service;
    bool loaded = false;

    // ClearMessage runs before any parameters are added, so those of earlier calls do not carry
    // over. The sink is emptied so that only this call's message is reported. Success needs the
    // status "Y" and at least one field.
    CallResult Call(const char* serviceName, const std::vector<std::string>& params) {
        const auto start = std::chrono::steady_clock::now();
        CallResult result;
        service->ServiceName = serviceName;
        service->ClearMessage();
        service->SetSession(LauncherSession());
        for (const std::string& param : params) service->AddParam(param);
        sink.last.clear();
        try {
            service->Execute(true);
            result.ok = service->RcvMsgStatus == "Y" && !service->Fields.empty();
            if (!result.ok) {
                // When the sink caught no message, the failure text uses up to the first 80 bytes
                // of Fields[0], converted to UTF-8.
                result.failure = "status " + service->RcvMsgStatus + " error " +
                                 std::to_string(service->LastError()) + ": " +
                                 (sink.last.empty() && !service->Fields.empty()
                                      ? platform::Cp949ToUtf8(service->Fields[0].substr(0, 80))
                                      : sink.last);
            }
        } catch (const std::exception& error) {
            // On an exception, ok stays false; elapsed is still measured.
            result.failure = error.what();
        }
        result.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        return result;
    }
};

ServiceClient::ServiceClient(const std::string& environmentFile) : state_(std::make_unique<State>()) {
    service::KmServiceHooks hooks;
    hooks.pause = [](std::chrono::milliseconds) {};  // report a refused connection at once
    hooks.workstationAddress = [] { return std::string("127.000.000.001"); };
    state_->service = std::make_unique<service::TKmService>(state_->client, state_->sink, nullptr, hooks);
    // Loaded is true only when tmaxreadenv returns 1.
    state_->loaded = state_->client.tmaxreadenv(environmentFile, "JCORVALE") == 1;
}

ServiceClient::~ServiceClient() = default;

bool ServiceClient::Loaded() const { return state_->loaded; }

CallResult ServiceClient::FileList(std::vector<OfferedArchive>* offered) {
    CallResult result = state_->Call("OMAN0307R6", {"42", "D", "20080805"});
    if (!result.ok) return result;
    try {
        service::TKmMessageGrid grid;
        grid.Decode(state_->service->Fields[0]);
        // Cells 2 and 3 hold each row's name and size. A non-numeric size makes stoull throw,
        // which the catch turns into a failure.
        if (grid.Columns < 5) throw std::runtime_error("file list of " + std::to_string(grid.Columns) + " columns");
        // The last row is never read: with 3 rows, only rows 0 and 1 are added. A null offered
        // still checks the column count.
        for (int row = 0; offered != nullptr && row + 1 < grid.Rows; ++row)
            offered->push_back({grid.Cell(row, 2), std::stoull(grid.Cell(row, 3))});
    } catch (const std::exception& error) {
        result.ok = false;
        result.failure = std::string("file list: ") + error.what();
    }
    return result;
}

CallResult ServiceClient::Download(const OfferedArchive& archive) {
    CallResult result = state_->Call("OMAN0307R5", {"42", archive.name});
    if (!result.ok) return result;
    try {
        service::TKmMessageBinary binary;
        binary.Decode(std::move(state_->service->Fields[0]));
        // A size that does not match what the list announced is a failure even when the payload
        // decodes.
        if (static_cast<uint64_t>(binary.Size) != archive.size) {
            result.ok = false;
            result.failure = archive.name + ": " + std::to_string(binary.Size) + " bytes, " +
                             std::to_string(archive.size) + " announced";
        }
    } catch (const std::exception& error) {
        result.ok = false;
        result.failure = archive.name + ": " + error.what();
    }
    return result;
}

}  // namespace velt::faults
