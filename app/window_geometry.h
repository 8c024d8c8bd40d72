// The launcher window's layout as data, apart from any window toolkit: where each
// component sits (pixels of its parent's client area, as the window was designed at
// 96 dots per inch), its fixed text and how its text looks, and the file-list grids'
// columns and colours. The Qt window and the native Windows window both lay themselves
// out from it. Texts are UTF-8.
#pragma once

#include <string_view>

#include "controls/color_values.h"

namespace velt::app::window_geometry {

constexpr int kClientWidth = 665;
constexpr int kClientHeight = 375;
constexpr char kWindowName[] = "VeltControlF1";

struct Place {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Place&) const = default;
};

struct Component {
    std::string_view name;
    std::string_view parent;  // kWindowName or another component
    Place place;
    std::string_view text;    // fixed caption, empty when none or set by the run
};

// In the order the window creates them.
inline constexpr Component kComponents[] = {
    {"rgd_Compare", kWindowName, {332, 71, 333, 304}, ""},
    {"Panel3", kWindowName, {0, 71, 334, 304}, ""},
    {"rgd_Local", "Panel3", {0, 0, 334, 153}, ""},
    {"rgd_Server_List", "Panel3", {0, 152, 334, 152}, ""},
    {"Panel2", kWindowName, {0, 0, 665, 71}, ""},
    {"Label1", "Panel2", {9, 30, 28, 12}, "SIZE"},
    {"Label2", "Panel2", {12, 10, 35, 12}, "Local"},
    {"Lbl_network", "Panel2", {626, 29, 21, 12}, "VPN"},
    {"Label3", "Panel2", {505, 30, 98, 12}, "ver 20081127_1"},
    {"ProgressBar1", "Panel2", {9, 45, 644, 16}, ""},
    {"edt_HomeDir", "Panel2", {55, 6, 598, 18}, ""},
    {"Pnl_network", kWindowName, {191, 131, 275, 142}, ""},
    {"PBR_update", "Pnl_network", {90, 92, 94, 39}, "연결"},
    {"GroupBox2", "Pnl_network", {8, 10, 252, 71}, "운영서버"},
    {"RadioButton2", "GroupBox2", {20, 24, 71, 17}, "H/W VPN"},
    {"RadioButton3", "GroupBox2", {150, 24, 62, 17}, "내부망"},
    {"RadioButton1", "GroupBox2", {20, 44, 73, 17}, "개발서버"},
};

// The component of that name; an unknown name does not compile where the lookup is
// constant, and is a zero component otherwise.
constexpr const Component& ComponentNamed(std::string_view name) {
    for (const Component& c : kComponents)
        if (c.name == name) return c;
    throw "no component of that name";
}
constexpr Place PlaceOf(std::string_view name) { return ComponentNamed(name).place; }
constexpr std::string_view TextOf(std::string_view name) { return ComponentNamed(name).text; }

// The labels' text colours (all in "굴림체" 12 pixels, bold).
constexpr velt::controls::TColor kLabel1Color = velt::controls::clBlue;
constexpr velt::controls::TColor kLabel3Color = velt::controls::clBlue;
constexpr velt::controls::TColor kLblNetworkColor = velt::controls::clRed;
constexpr velt::controls::TColor kProfilePanelColor = velt::controls::clInactiveCaptionText;
constexpr int kFontPixels = 12;

// The file-list grids: three columns, titles on pale green, whole rows selected on
// pale blue with black text.
inline constexpr std::string_view kGridTitles[3] = {"파일명", "크기", "최종변경일"};
inline constexpr int kGridColumnWidths[3] = {121, 61, 131};
enum class CellAlign { Left, Right, Centre };
inline constexpr CellAlign kGridAlignments[3] = {CellAlign::Left, CellAlign::Right, CellAlign::Centre};
constexpr int kGridTitleRowHeight = 21;
constexpr int kGridRowHeight = 18;
constexpr velt::controls::TColor kGridTitleColor = velt::controls::RgbColor(243, 249, 213);
constexpr velt::controls::TColor kGridLineColor = velt::controls::RgbColor(201, 201, 201);
constexpr velt::controls::TColor kGridSelectionColor = velt::controls::RgbColor(204, 217, 232);

}  // namespace velt::app::window_geometry
