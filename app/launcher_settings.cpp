/*
 * Loads the launcher's settings from the settings INI file, one ReadIniString call per key, into a
 * LauncherSettings value whose defaults stay wherever a key is empty or unreadable. Numbers are
 * read by one strict rule that turns anything but a whole unsigned decimal into zero, and zero
 * means "keep the default". The last release is the larger of the value in the settings file and
 * the one that SaveLastRelease writes to the state file.
 */
#include "app/launcher_settings.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <vector>

#include "app/ini_file.h"

namespace velt::app {
namespace {

// Strips only spaces and tabs at both ends, so "  a\t" gives "a".
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string Setting(std::string_view section, std::string_view key) {
    return ReadIniString(kLauncherSettingsFile, section, key, "");
}

// Empty text, a sign, trailing characters or overflow all give 0, so "12x", "-5" and "" each yield
// 0.
uint64_t WholeNumberOrZero(std::string_view text) {
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

}  // namespace

// Only the exact texts "1", "2" and "3" are accepted; "02" or " 1" throws.
const std::string& LauncherSettings::HostOfProfile(std::string_view profile) const {
    if (profile == "1") return hosts[0];
    if (profile == "2") return hosts[1];
    if (profile == "3") return hosts[2];
    throw std::invalid_argument("unknown connection profile \"" + std::string(profile) + "\"");
}

WorkstationRow ParseWorkstationRow(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t pos = 0;
    while (true) {
        // On the last field comma is npos, so comma - pos is huge and substr takes the rest of the
        // text.
        size_t comma = text.find(',', pos);
        fields.push_back(TrimBlanks(text.substr(pos, comma - pos)));
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    // Exactly four fields are required: "a, b,c,d" gives a row, but "a,b,c,d," has five fields and
    // gives an empty row.
    if (fields.size() != 4) return {};
    return WorkstationRow{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                          std::string(fields[3])};
}

LauncherSettings LoadLauncherSettings() {
    LauncherSettings s;
    for (size_t i = 0; i < s.hosts.size(); ++i) {
        std::string host = Setting("hosts", "profile" + std::to_string(i + 1));
        if (!host.empty()) s.hosts[i] = host;
    }
    s.special1 = Setting("admission", "special1");
    s.special2 = Setting("admission", "special2");
    for (size_t i = 0; i < s.workstations.size(); ++i)
        s.workstations[i] = ParseWorkstationRow(Setting("workstations", "row" + std::to_string(i + 1)));
    s.publicKey = Setting("security", "public_key");
    // Only exactly "1" allows unsigned files.
    s.allowUnsigned = Setting("security", "allow_unsigned") == "1";
    if (const uint64_t ratio = WholeNumberOrZero(Setting("security", "max_inflate_ratio")); ratio > 0)
        s.maxInflateRatio = ratio;
    // Kept below 2^44 MiB, so that the size in bytes fits 64 bits.
    if (const uint64_t mb = WholeNumberOrZero(Setting("security", "max_inflated_mb"));
        mb > 0 && mb < (uint64_t{1} << 44))
        s.maxInflatedMb = mb;
    // Taking the maximum means a lower value in either file cannot bring lastRelease down.
    s.lastRelease =
        std::max(WholeNumberOrZero(Setting("security", "last_release")),
                 WholeNumberOrZero(ReadIniString(kLauncherStateFile, "security", "last_release", "")));
    return s;
}

void SaveLastRelease(uint64_t release) {
    WriteIniString(kLauncherStateFile, "security", "last_release", std::to_string(release));
}

}  // namespace velt::app
