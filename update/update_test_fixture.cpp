/*
 * Helpers the update tests share: zlib compression of test content, reading and filling grid rows,
 * and a fixture that prepares the install folder on a fresh drive root. The service component and
 * the launcher data are built in the constructor, and SetUp then creates the install folder, makes
 * it the current directory and gives the launcher its home folder and session parameters, so every
 * test starts from the same state.
 */
#include "update/update_test_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include <zlib.h>

#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/winpath.h"

namespace velt::update::testing {

std::string Deflate(std::string_view content, int level) {
    // compressBound is the largest stream compress2 can produce; compress2 lowers size to the
    // bytes it wrote, and the resize trims the rest. A failed compression is reported, but the
    // buffer is returned all the same.
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    std::string out(size, '\0');
    const int result = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                                 reinterpret_cast<const Bytef*>(content.data()),
                                 static_cast<uLong>(content.size()), level);
    EXPECT_EQ(result, Z_OK);
    out.resize(size);
    return out;
}

std::vector<std::string> RowTexts(const TRealGrid& grid) {
    std::vector<std::string> rows;
    for (int r = 0; r < grid.RowCount(); ++r)
        rows.push_back(grid.CellText(0, r) + "|" + grid.CellText(1, r) + "|" + grid.CellText(2, r));
    return rows;
}

void AddRow(TRealGrid& grid, const std::string& name, const std::string& size,
            const std::string& dateTime) {
    grid.AppendRow(true, false, false);
    // The new row is the last one, so the cells are filled there.
    const int row = grid.RowCount() - 1;
    grid.Cells(0, row).SetAsString(name);
    grid.Cells(1, row).SetAsString(size);
    grid.Cells(2, row).SetAsString(dateTime);
}

namespace {

service::KmServiceHooks FixedHooks() {
    service::KmServiceHooks hooks;
    // A fixed workstation address and a pause that returns at once, so every run sends the same
    // address and takes no real waiting time.
    hooks.workstationAddress = [] { return std::string("127.000.000.001"); };
    hooks.pause = [](std::chrono::milliseconds) {};
    return hooks;
}

}  // namespace

UpdateTest::UpdateTest()
    : service_(client_, sink_, nullptr, FixedHooks()), window_(sink_, service_) {}

void UpdateTest::SetUp() {
    DriveRootTest::SetUp();
    std::filesystem::create_directories(Home());
    platform::SetCurrentDirectory("C:\\Kelm\\bin\\au");
    // Written in capitals, as the launcher shows it; the folder is found case-blind.
    window_.edt_HomeDir = "C:\\KELM\\BIN\\AU";
    // Each parameter is a CP949 "key=value" text, as the launcher holds them.
    window_.SessionParams = {Cp949("개인번호=123456789"), Cp949("화면번호=OMAN03"),
                             Cp949("CALL구분=0"), Cp949("복구대상=N"),
                             Cp949("사무소코드=42")};
}

std::filesystem::path UpdateTest::WriteHomeFile(const std::string& name, std::string_view content) {
    const std::filesystem::path path = Home() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string UpdateTest::ReadHomeFile(const std::string& name) const {
    std::ifstream in(Home() / name, std::ios::binary);
    std::ostringstream content;
    // A file that does not exist gives an empty text.
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> UpdateTest::HomeEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Home()))
        names.push_back(entry.path().filename().string());
    // Sorted, so that comparisons do not depend on the order in which the folder lists its
    // entries.
    std::sort(names.begin(), names.end());
    return names;
}

void UpdateTest::DateHomeFile(const std::string& name, const std::string& dateTimeText) {
    const auto dos = platform::DateTimeToDos(platform::TextToDateTime(dateTimeText));
    // A failed ASSERT here ends only this helper, not the calling test, which goes on.
    ASSERT_TRUE(dos.has_value()) << dateTimeText;
    ASSERT_TRUE(platform::SetFileDosTime(Home() / name, *dos)) << name;
}

std::string UpdateTest::HomeFileDate(const std::string& name) const {
    const auto dos = platform::FileDosTime(Home() / name);
    // "(none)" when the file's DOS date-time cannot be read, for example when the file is missing.
    return dos ? platform::DateTimeToText(platform::DosToDateTime(*dos)) : std::string("(none)");
}

}  // namespace velt::update::testing
