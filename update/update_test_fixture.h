// What the update steps' tests share: a fresh drive C: with the install folder
// C:\Kelm\bin\au as the current directory, the launcher's update data on a real
// service component, a recorded message box, and file helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_root_fixture.h"
#include "service/km_service.h"
#include "service/test_doubles.h"
#include "tmax/tmax.h"
#include "update/launcher_data.h"

namespace velt::update::testing {

using service::testing::Cp949;
using service::testing::RecordingSink;

// zlib's own stream of the content (header, deflate data, Adler-32), at the given
// compression level (0: stored, the largest archive of the content).
std::string Deflate(std::string_view content, int level = -1);

// A grid's rows as "name|size|date" texts.
std::vector<std::string> RowTexts(const TRealGrid& grid);
void AddRow(TRealGrid& grid, const std::string& name, const std::string& size,
            const std::string& dateTime);

// A fresh drive C: with the install folder as the current directory, and the
// launcher's data bound to a service component on a client of its own.
class UpdateTest : public platform::DriveRootTest {
protected:
    UpdateTest();
    void SetUp() override;

    // The install folder on the host.
    std::filesystem::path Home() const { return root_ / "Kelm" / "bin" / "au"; }
    std::filesystem::path WriteHomeFile(const std::string& name, std::string_view content);
    std::string ReadHomeFile(const std::string& name) const;
    // Every entry of the install folder, hidden ones included, sorted.
    std::vector<std::string> HomeEntries() const;
    // Dates a file of the install folder ("yyyy-mm-dd HH:mm:ss", local time).
    void DateHomeFile(const std::string& name, const std::string& dateTimeText);
    // The date-time text of a file of the install folder, as the inventory shows it.
    std::string HomeFileDate(const std::string& name) const;

    RecordingSink sink_;
    tmax::Client client_;
    service::TKmService service_;
    LauncherData window_;
};

}  // namespace velt::update::testing
