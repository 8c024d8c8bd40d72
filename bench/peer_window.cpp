// velt-bench-peer-window ADDR PORT: the least a launcher with nothing to update can do.
// A Qt Widgets program that shows a window, waits 100 ms on a message-loop timer as
// the launcher does before its run, makes one file-list call to the update server
// over loopback, and quits. Exit status 0 when the call succeeded.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/winpath.h"
#include "service/message_format.h"
#include "tmax/test_env_file.h"
#include "tmax/tmax.h"

namespace {

// One call of the file-list service; true when the service answered "Y".
bool CallFileList(const std::string& address, const std::string& port) {
    namespace svc = velt::service;
    if (std::getenv("VELT_ROOT") == nullptr) return false;
    uint16_t portNumber = 0;
    const auto parsed = std::from_chars(port.data(), port.data() + port.size(), portNumber);
    if (parsed.ec != std::errc() || parsed.ptr != port.data() + port.size()) return false;
    velt::tmax::testing::WriteEnvFile("C:\\peer-tmax.env", address, portNumber);

    velt::tmax::Client client;
    if (client.tmaxreadenv("C:\\peer-tmax.env", "JCORVALE") < 0) return false;
    const velt::platform::DateTime now = velt::platform::Now();
    std::array<std::string, svc::kHeaderFieldCount> fields;
    fields[svc::kRequestDate] = svc::RequestDateText(now);
    fields[svc::kRequestTime] = svc::RequestTimeText(now);
    fields[svc::kWorkstationAddress] = "127.000.000.001";
    fields[svc::kPersonalNumber] = "000000000";
    fields[svc::kScreenNumber] = "KMVER";
    fields[svc::kServiceNameField] = "OMAN0307R6";
    fields[svc::kStatusFlag] = "Y";
    fields[svc::kFixedFlag] = "0";
    fields[svc::kCallKind] = "0";
    fields[svc::kRecoveryTarget] = "0";
    std::string request = svc::JoinRequestHeader(fields) + "42\x1F" "D\x1F" "20080805\x1F";
    request += '\0';

    char* start = client.tpalloc("TPSTART", nullptr, 5);
    if (client.tpstart(start) < 0) return false;
    client.tpfree(start);
    char* reply = client.tpalloc("CARRAY", nullptr, 1025);
    long replyLength = 0;
    const int result = client.tpcall("OMAN0307R6", request.data(), static_cast<long>(request.size()),
                                     &reply, &replyLength, 0);
    const bool ok = result > 0 && replyLength > static_cast<long>(svc::kReplyStatusOffset) &&
                    reply[svc::kReplyStatusOffset] == 'Y';
    client.tpend();
    client.tpfree(reply);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) return 2;
    const std::string address = argv[1];
    const std::string port = argv[2];

    QWidget window;
    window.setWindowTitle("peer");
    window.resize(665, 375);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("checking for updates ..."));
    window.show();

    int status = 1;
    QTimer::singleShot(100, [&] {
        status = CallFileList(address, port) ? 0 : 1;
        window.close();
        app.quit();
    });
    app.exec();
    return status;
}
