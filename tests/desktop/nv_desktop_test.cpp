// The NV boards' desktops (tests/desktop/dcn_desktop.h): on each board and
// connector the desktop is lit and pixel-exact (a DisplayPort link trained
// on the receiver), "DISPLAY" code 1 lists the monitor's modes and code 2
// sets each with the picture following, with no register wait timing out;
// and the hardware cursor is drawn where the mouse is.
#include "tests/desktop/dcn_desktop.h"

namespace nv_desktop_test {
namespace {

using dcn_desktop::Row;
using NvBoards = dcn_desktop::DcnDesktop;

TEST_P(NvBoards, desktop_is_lit_pixel_exact_and_every_listed_mode_sets_without_a_register_wait_timing_out) {
  check_desktop_and_modes(GetParam());
}

TEST_P(NvBoards, hardware_cursor_is_drawn_and_moves_with_the_mouse) { check_hardware_cursor(GetParam()); }

const Row kRows[] = {
    {"ziza10_hdmi", 0x7310, "HDMI-A-1"},
    {"ziza10_dp", 0x7310, "DP-1"},
    {"ziza14_dp", 0x7340, "DP-1"},
    {"ziza14_hdmi", 0x7340, "HDMI-A-1"},
    {"ziza12_hdmi", 0x7360, "HDMI-A-1"},
    {"ziza12_dp1", 0x7360, "DP-1"},
    {"ziza12_dp2", 0x7360, "DP-2"},
};
INSTANTIATE_TEST_SUITE_P(Rows, NvBoards, ::testing::ValuesIn(kRows), dcn_desktop::row_name);

}  // namespace
}  // namespace nv_desktop_test
