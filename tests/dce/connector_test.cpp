// Legacy connectors on the DCE 8 boards: detection over a shared DDC line,
// DVI-I load detection with a broken EDID, VGA polling, the small eDP panel,
// LCD mode lists with the common modes, mode validation, properties and the
// colour depth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/dce_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_bios.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_crtc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_connectors.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_i2c.h"
#include "include/drm/drm_dp_helper.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "sim/fixtures/display_boards.h"
#include "tests/dce/dce_fixture.h"

namespace dce_connector_test {
namespace {

// Exercises the driver's legacy connectors by calling their function tables directly, as the DRM
// core would, and checking the connector and encoder state left behind. Each test boots its own
// simulated board for one chip and does its work inside board.run; it then sets the stimuli, such
// as the EDID on a DDC line, a hot-plug pin level, an AUX transfer hook or a faked load-detection
// answer. Those stimuli feed detection, whose results (cached EDID, digital flag, sink type) then
// steer mode listing and validation. The fakes keep their answers and counters in namespace-level
// variables that outlive a board, so a test has to set them before relying on them.
orv::drm_connector_status detect(orv::drm_connector* c, bool force) { return c->funcs->detect(c, force); }
// Looks an encoder up by its full enum value, not by its position in the list, so a test does not
// depend on the order in which the board registered its encoders. The result is null when the
// board has no such encoder.
orv::drm_encoder* encoder_with_enum(uint32_t e) {
  for (orv::drm_encoder* x : dce::Board::encoders())
    if (orv::to_zeduve_encoder(x)->encoder_enum == e) return x;
  return nullptr;
}

// The encoder helper a test puts on the DAC encoders: load detection
// answers what `load` says and counts its calls.
orv::drm_connector_status load = orv::connector_status_disconnected;
// The fake only ever increments this, so a test zeroes it just before the detection whose calls it
// wants to count.
int load_calls = 0;
// The lambda captures nothing, which is what lets it convert to the plain function pointer in the
// helper table; its answer therefore has to travel through the namespace variable `load`. A test
// can change the answer between detections without installing the table again.
const orv::drm_encoder_helper_funcs fake_dac = {
    .detect = [](orv::drm_encoder*, orv::drm_connector*) {
      ++load_calls;
      return load;
    },
};

// Returns the sizes in list order, so a comparison with an expected vector checks the order in
// which the modes were added as well as the set of modes.
std::vector<std::pair<int, int>> probed_sizes(orv::drm_connector* c) {
  std::vector<std::pair<int, int>> out;
  orv::drm_display_mode* m;
  list_for_each_entry(m, &c->probed_modes, head) out.push_back({m->h_display, m->v_display});
  return out;
}
// Calling get_modes directly appends to probed_modes, and nothing in these tests moves the entries
// on afterwards. Without this step a second call would be compared with a list that still holds
// the first call's modes. The _safe iterator is needed because each node is destroyed while the
// walk is under way.
void clear_probed(orv::drm_connector* c) {
  orv::drm_display_mode *m, *t;
  list_for_each_entry_safe(m, t, &c->probed_modes, head) {
    orv::list_del(&m->head);
    orv::drm_mode_destroy(c->dev, m);
  }
}

}  // namespace

TEST(LegacyConnector, a_shared_ddc_line_goes_to_the_side_whose_kind_the_edid_names) {
  struct Case {
    bool digital;
    orv::drm_connector_status vga, hdmi;
  };
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::drm_connector* vga = dce::Board::connector("VGA-1");
    orv::drm_connector* hdmi = dce::Board::connector("HDMI-A-1");
    ASSERT_TRUE(vga && hdmi);
    // The analog case runs first and the digital one second, so each connector has to change its
    // answer on the same board. A result kept from the first pass would fail the second.
    for (const Case c : {Case{false, orv::connector_status_connected, orv::connector_status_disconnected},
                         Case{true, orv::connector_status_disconnected, orv::connector_status_connected}}) {
      board.monitor(0, dce::edid_of(c.digital));
      // The HDMI pin senses the monitor only when it is digital.
      board.gpu->set_hpd(1, c.digital);
      EXPECT_EQ(detect(vga, true), c.vga) << c.digital;
      EXPECT_EQ(detect(hdmi, true), c.hdmi) << c.digital;
      // The losing connector must also drop its EDID, not just report disconnected; exactly one of
      // the two holds a copy after each pass.
      EXPECT_EQ(orv::to_zeduve_connector(hdmi)->edid != nullptr, c.digital);
      EXPECT_EQ(orv::to_zeduve_connector(vga)->edid != nullptr, !c.digital);
    }
    // The pin test looks only at non-VGA partners on the line: with the VGA
    // connector as the only partner, a low pin does not disconnect HDMI.
    board.gpu->set_hpd(1, false);
    // The monitor on the line is still the digital one from the last pass of the loop, so the low
    // pin is the only thing that has changed since HDMI last reported connected.
    EXPECT_EQ(detect(hdmi, true), orv::connector_status_connected);
  });
}

// A monitor that answers on DDC with an unusable EDID is still a monitor, so the connector stays
// connected in both cases. With no EDID to name the side, the DAC's answer decides: a load found
// means analog, no load means digital.
TEST(LegacyConnector, dvi_i_with_a_broken_edid_stays_connected_and_load_detection_picks_the_side) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::drm_connector* dvi = dce::Board::connector("DVI-I-1");
    orv::zeduve_connector* zc = orv::to_zeduve_connector(dvi);
    orv::drm_encoder* dac = encoder_with_enum(0x2116);
    ASSERT_TRUE(dvi && dac);
    orv::drm_encoder_helper_add(dac, &fake_dac);
    // The header reads right, the checksum does not.
    std::vector<uint8_t> bad = dce::edid_of(true);
    // Byte 127 is the checksum of the 128-byte base block, whose bytes must add up to 0 modulo
    // 256. Flipping bits in that byte alone breaks the sum and leaves the header and the digital
    // bit as they were.
    bad[127] ^= 0x55;
    board.monitor(1, bad);
    // The log may already hold such lines by now, so the test keeps a starting count and compares
    // the growth, not the total.
    const size_t errors = board.lines_with("DVI-I-1: probed a monitor but no|invalid EDID").size();

    struct Case {
      orv::drm_connector_status load;
      bool use_digital;
    };
    for (const Case c : {Case{orv::connector_status_connected, false}, Case{orv::connector_status_disconnected, true}}) {
      load = c.load;
      load_calls = 0;
      EXPECT_EQ(detect(dvi, true), orv::connector_status_connected) << c.load;
      // Exactly one call for each forced detection: the DAC is asked even when the answer turns
      // out to be digital, and it is not asked twice.
      EXPECT_EQ(load_calls, 1);
      EXPECT_EQ(zc->use_digital, c.use_digital) << c.load;
      EXPECT_EQ(zc->edid, nullptr);
    }
    // Two passes of the loop, one message each. The message has to come with every forced
    // detection and not just the first.
    EXPECT_EQ(board.lines_with("DVI-I-1: probed a monitor but no|invalid EDID").size(), errors + 2);
    // Not forced: no load detection; the digital flag decides alone.
    load_calls = 0;
    EXPECT_EQ(detect(dvi, false), orv::connector_status_connected);
    EXPECT_EQ(load_calls, 0);
  });
}

// No monitor is placed on the line here, so the DAC load is the sole sign of a display. Forced
// detection may use it; a poll must not, and has to rely on what the last forced detection
// remembered.
TEST(LegacyConnector, vga_without_ddc_answer_polls_disconnected_unless_load_detection_found_it) {
  dce::Board board(orv::CHIP_VAVUZI);
  board.run([&] {
    orv::drm_connector* vga = dce::Board::connector("VGA-1");
    orv::drm_encoder* dac = encoder_with_enum(0x2115);
    ASSERT_TRUE(vga && dac);
    orv::drm_encoder_helper_add(dac, &fake_dac);
    load = orv::connector_status_connected;
    load_calls = 0;
    EXPECT_EQ(detect(vga, false), orv::connector_status_disconnected) << "a poll runs no load detection";
    EXPECT_EQ(load_calls, 0);
    // The result is stored in the connector, as the DRM core does after a detection, because the
    // poll below answers with the stored status. Without the assignment there would be nothing for
    // it to repeat.
    vga->status = detect(vga, true);
    EXPECT_EQ(vga->status, orv::connector_status_connected);
    EXPECT_TRUE(orv::to_zeduve_connector(vga)->detected_by_load);
    EXPECT_EQ(detect(vga, false), orv::connector_status_connected) << "the poll repeats the load-detected status";
    // With "load detection" off, a forced detection finds nothing.
    orv::to_zeduve_connector(vga)->dac_load_detect = false;
    // Both flags are cleared: the first stops a new load detection, the second forgets the old
    // one. `load` still says connected, so a disconnected result shows that the DAC was not
    // consulted.
    orv::to_zeduve_connector(vga)->detected_by_load = false;
    EXPECT_EQ(detect(vga, true), orv::connector_status_disconnected);
  });
}

namespace {
// Bit 0 of the request is set for reads, and a write leaves the buffer alone. Rate and lanes
// follow the DisplayPort encoding: 0x0A is 10 steps of 0.27 GHz, thus 2.7 GHz, and the low bits of
// 0x84 give 4 lanes. Returning the requested size reports a complete transfer.
ssize_t dpcd_sink(orv::drm_dp_aux*, orv::drm_dp_aux_msg* msg) {
  // A sink answering every native read with DPCD revision 1.2, 2.7 GHz, 4 lanes.
  static const uint8_t caps[16] = {0x12, 0x0A, 0x84};
  msg->reply = 0;   // ACK
  if (msg->request & 1) {
    auto* b = static_cast<uint8_t*>(msg->buffer);
    // Reads past the 16 stored bytes give 0. The bound also keeps the index inside the array when
    // a block starts below address 16 and runs beyond it.
    for (size_t i = 0; i < msg->size; i++) b[i] = msg->address + i < 16 ? caps[msg->address + i] : 0;
  }
  return ssize_t(msg->size);
}
}  // namespace

// An eDP panel can count as present through its native size or through a DPCD that reads. The size
// is made too small first, so that the change from disconnected to connected is due to the AUX
// hook alone.
TEST(LegacyConnector, a_small_edp_panel_is_connected_when_its_dpcd_reads) {
  dce::Board board(orv::CHIP_RAZOZO);
  board.run([&] {
    orv::drm_connector* edp = dce::Board::connector("eDP-1");
    orv::zeduve_connector* zc = orv::to_zeduve_connector(edp);
    ASSERT_TRUE(edp && zc->ddc_bus && zc->ddc_bus->has_aux);
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(encoder_with_enum(0x211E));
    ze->native_mode.h_display = 300;
    ze->native_mode.v_display = 200;
    EXPECT_EQ(detect(edp, true), orv::connector_status_disconnected) << "no DPCD, too small";
    zc->ddc_bus->aux.transfer = dpcd_sink;
    EXPECT_EQ(detect(edp, true), orv::connector_status_connected);
    // The capabilities read during detection are cached in the connector; 0x12 is the first byte
    // that dpcd_sink serves. The sink type next to it is the DisplayPort one, 19, which the other
    // tests here use as well.
    EXPECT_EQ(zc->con_priv->dpcd[0], 0x12);
    EXPECT_EQ(zc->con_priv->dp_sink_type, 19);
    ze->native_mode.h_display = 1366;
    ze->native_mode.v_display = 768;
    zc->ddc_bus->aux.transfer = nullptr;
  });
}

// The panel's own size is listed first and smaller common modes follow. A common mode may match
// the panel in one direction, as 1024x768 and 1152x768 do in height, as long as it exceeds it in
// neither.
TEST(LegacyConnector, a_1366x768_panel_lists_its_native_mode_and_seven_common_modes) {
  dce::Board board(orv::CHIP_VAVUZI);
  board.run([&] {
    orv::drm_connector* lvds = dce::Board::connector("LVDS-1");
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(encoder_with_enum(0x211E));
    ASSERT_TRUE(lvds && ze);
    // Starts from an empty mode, so no field that the panel table may have filled at start-up
    // survives next to the timing set below.
    ze->native_mode = {};
    // In kHz. With the totals below the refresh rate is 85500000 / (1792 * 798), about 59.8 Hz.
    ze->native_mode.clock = 85500;
    ze->native_mode.h_display = 1366;
    ze->native_mode.h_sync_start = 1436;
    ze->native_mode.h_sync_end = 1579;
    ze->native_mode.h_total = 1792;
    ze->native_mode.v_display = 768;
    ze->native_mode.v_sync_start = 771;
    ze->native_mode.v_sync_end = 774;
    ze->native_mode.v_total = 798;
    clear_probed(lvds);
    const auto* helper = static_cast<const orv::drm_connector_helper_funcs*>(lvds->helper_private);
    // The return value counts the native mode alone, although eight modes reach the list: the
    // seven common modes are added without being counted. A caller cannot use the result as the
    // length of the list.
    EXPECT_EQ(helper->get_modes(lvds), 1);
    const std::vector<std::pair<int, int>> want = {{1366, 768}, {640, 480},  {720, 480},  {800, 600},
                                                   {848, 480},  {1024, 768}, {1152, 768}, {1280, 720}};
    EXPECT_EQ(probed_sizes(lvds), want);
    EXPECT_EQ(detect(lvds, false), orv::connector_status_connected);

    // Validation: at most the native size, exactly it while scaling is off.
    struct V {
      int w, h, rmx;
      int status;
    };
    // 1400x768 fails on width even with scaling on, because a panel cannot show more than its
    // native size. 1024x768 passes with scaling on (rmx 1) and fails with it off (rmx 0). 318x240
    // fits inside the panel and is refused all the same, so there is a lower bound too.
    for (const V v : {V{1366, 768, 1, orv::MODE_OK}, V{1024, 768, 1, orv::MODE_OK}, V{1400, 768, 1, orv::MODE_PANEL},
                      V{1024, 768, 0, orv::MODE_PANEL}, V{1366, 768, 0, orv::MODE_OK}, V{318, 240, 1, orv::MODE_PANEL}}) {
      ze->rmx_type = v.rmx;
      orv::drm_display_mode m = {};
      m.h_display = uint16_t(v.w);
      m.v_display = uint16_t(v.h);
      EXPECT_EQ(helper->mode_valid(lvds, &m), v.status) << v.w << "x" << v.h << " rmx " << v.rmx;
    }
    ze->rmx_type = 1;
    clear_probed(lvds);
  });
}

// The native mode is emptied before detection, leaving the BIOS EDID as the one thing that can
// make the panel present. Detection must then store the EDID in the connector and publish it as
// the property blob as well.
TEST(LegacyConnector, a_panel_without_ddc_takes_the_video_bios_edid) {
  dce::Board board(orv::CHIP_VAVUZI);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    orv::drm_connector* lvds = dce::Board::connector("LVDS-1");
    const std::vector<uint8_t> e = dce::edid_of(true);
    // The copy comes from the simulated kernel's allocator and not from the vector's storage, so
    // the field holds memory that kfree can release and that does not depend on the life of `e`.
    adev->mode_info.bios_hardcoded_edid = orv::kmemdup(e.data(), e.size(), orv::GFP_KERNEL);
    adev->mode_info.bios_hardcoded_edid_size = int(e.size());
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(encoder_with_enum(0x211E));
    ze->native_mode = {};
    EXPECT_EQ(detect(lvds, false), orv::connector_status_connected) << "the BIOS EDID makes it present";
    ASSERT_NE(orv::to_zeduve_connector(lvds)->edid, nullptr);
    EXPECT_NE(lvds->edid_blob_ptr, nullptr);
    EXPECT_EQ(memcmp(orv::to_zeduve_connector(lvds)->edid, e.data(), e.size()), 0);
  });
}

// The common modes that a panel list adds depend on the encoder's devices:
// a TV encoder stops at 1024x768 in both directions, an LCD encoder at its
// native size in each direction and never repeats the native size itself.
TEST(LegacyConnector, common_modes_follow_the_encoders_devices_and_native_size) {
  using Sizes = std::vector<std::pair<int, int>>;
  // `want` leaves out the native mode; the loop puts it in front. For the 1024x768 LCD this shows
  // why four common modes remain: 1024x768 is the native size itself and 1152x768 is too wide. The
  // TV row stops at 1024x768 although its native mode is 1280x1024.
  struct Case {
    const char* what;
    uint32_t devices;
    int w, h;
    Sizes want;   // after the native mode, which comes first
  };
  const Case cases[] = {
      {"LCD 1280x800", orv::ATOM_DEVICE_LCD1_SUPPORT, 1280, 800,
       {{640, 480}, {720, 480}, {800, 600}, {848, 480}, {1024, 768}, {1152, 768}, {1280, 720}}},
      {"LCD 1024x768", orv::ATOM_DEVICE_LCD1_SUPPORT, 1024, 768, {{640, 480}, {720, 480}, {800, 600}, {848, 480}}},
      {"TV", orv::ATOM_DEVICE_TV1_SUPPORT, 1280, 1024, {{640, 480}, {720, 480}, {800, 600}, {848, 480}, {1024, 768}}},
  };
  dce::Board board(orv::CHIP_VAVUZI);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    orv::drm_connector* lvds = dce::Board::connector("LVDS-1");
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(encoder_with_enum(0x211E));
    ASSERT_TRUE(lvds && ze);
    // No EDID: the list is the native mode and the common modes.
    void* const saved_edid = adev->mode_info.bios_hardcoded_edid;
    adev->mode_info.bios_hardcoded_edid = nullptr;
    // An EDID could come from two places, the BIOS pointer and the copy cached in the connector.
    // Both are emptied, since modes from an EDID would change the list and the count.
    orv::kfree(orv::to_zeduve_connector(lvds)->edid);
    orv::to_zeduve_connector(lvds)->edid = nullptr;
    const uint32_t saved_devices = ze->devices;
    const auto* helper = static_cast<const orv::drm_connector_helper_funcs*>(lvds->helper_private);
    for (const Case& c : cases) {
      ze->devices = c.devices;
      ze->native_mode = {};
      ze->native_mode.h_display = uint16_t(c.w);
      ze->native_mode.v_display = uint16_t(c.h);
      clear_probed(lvds);
      // The result stays 1 for each row, whatever the number of common modes added.
      EXPECT_EQ(helper->get_modes(lvds), 1) << c.what;
      Sizes want = {{c.w, c.h}};
      want.insert(want.end(), c.want.begin(), c.want.end());
      EXPECT_EQ(probed_sizes(lvds), want) << c.what;
    }
    clear_probed(lvds);
    // The encoder's devices and the BIOS pointer are put back before the board goes down, since
    // both were changed only for this table.
    ze->devices = saved_devices;
    adev->mode_info.bios_hardcoded_edid = saved_edid;
  });
}

// The video BIOS's panel EDID is outside input: it is taken only when its
// length holds every block that its extension count names, since the mode
// list and the HDMI test walk that many blocks.
TEST(LegacyConnector, a_video_bios_edid_shorter_than_its_blocks_is_not_taken) {
  // A base block followed by one CTA extension, 256 bytes in all. The refused cases are cut from
  // it: its first 128 bytes still name one extension, so they promise 256 bytes and hold half, and
  // 100 bytes do not fill even the base block.
  const std::vector<uint8_t> two =
      sim::fixtures::join(dce::edid_of(true), {sim::fixtures::cta_block({sim::fixtures::cta_video_block({16})})});
  // The cases below take iterator ranges of 128 and 100 bytes from `two`; a shorter result would
  // put them out of bounds, so the test stops here.
  ASSERT_EQ(two.size(), 256u);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool taken;
  };
  const Case cases[] = {
      {"one block, no extension", dce::edid_of(true), true},
      {"two blocks, one extension", two, true},
      {"one block naming one extension", std::vector<uint8_t>(two.begin(), two.begin() + 128), false},
      {"part of a block", std::vector<uint8_t>(two.begin(), two.begin() + 100), false},
  };
  dce::Board board(orv::CHIP_VAVUZI);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    orv::drm_connector* lvds = dce::Board::connector("LVDS-1");
    orv::zeduve_connector* zc = orv::to_zeduve_connector(lvds);
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(encoder_with_enum(0x211E));
    // The connector must have no DDC line, otherwise an EDID read from a monitor could hide
    // whether the BIOS one was taken.
    ASSERT_TRUE(lvds && ze && !zc->ddc_bus);
    const auto* helper = static_cast<const orv::drm_connector_helper_funcs*>(lvds->helper_private);
    void* const saved = adev->mode_info.bios_hardcoded_edid;
    const int saved_size = adev->mode_info.bios_hardcoded_edid_size;
    for (const Case& c : cases) {
      // Cleared on each pass because a native size can make a panel present by itself, and listing
      // modes for an accepted EDID may fill it in. A refused case after an accepted one would then
      // look connected.
      ze->native_mode = {};
      adev->mode_info.bios_hardcoded_edid = orv::kmemdup(c.bytes.data(), c.bytes.size(), orv::GFP_KERNEL);
      adev->mode_info.bios_hardcoded_edid_size = int(c.bytes.size());
      orv::kfree(zc->edid);
      zc->edid = nullptr;
      clear_probed(lvds);
      EXPECT_EQ(detect(lvds, false), c.taken ? orv::connector_status_connected : orv::connector_status_disconnected)
          << c.what;
      EXPECT_EQ(zc->edid != nullptr, c.taken) << c.what;
      // Runs after detection on purpose: the list uses the EDID that detection left in the
      // connector. With the EDID refused and no native mode there is nothing to list, so the
      // result must be 0.
      EXPECT_EQ(helper->get_modes(lvds) > 0, c.taken) << c.what;
      // The BIOS copy and the connector's copy are separate allocations, and each is freed on its
      // own. The BIOS pointer is stale from here until the next pass, or the restore after the
      // loop, gives it a new value; keep reads of it out of that gap.
      orv::kfree(adev->mode_info.bios_hardcoded_edid);
    }
    orv::kfree(zc->edid);
    zc->edid = nullptr;
    clear_probed(lvds);
    adev->mode_info.bios_hardcoded_edid = saved;
    adev->mode_info.bios_hardcoded_edid_size = saved_size;
  });
}

// The boards' panel table: the panel's encoder takes its native timing
// from it, and on Vavuzi (LVDS, no DDC line) the table's EDID record is the
// panel's EDID, which makes the panel present and gives its preferred mode.
struct PanelRow {
  uint32_t chip;
  const char* connector;
};
class PanelTable : public ::testing::TestWithParam<PanelRow> {};

// The board's start-up is what is tested here: nothing is written to the encoder first, so the
// native mode seen below is the one parsed from the video BIOS table.
TEST_P(PanelTable, gives_the_native_mode_and_the_lvds_panel_its_edid) {
  const PanelRow& r = GetParam();
  const sim::fixtures::BoardPanel* panel = sim::fixtures::board_panel(r.chip);
  ASSERT_NE(panel, nullptr);
  // The table stores widths, while a DRM mode stores absolute positions. For example 1366 active,
  // 70 front porch, 143 sync and 426 blank become sync start 1436, sync end 1579 and total 1792.
  // The blank already includes porch and sync, so the total adds it to the active size alone.
  const sim::fixtures::DetailedTiming& t = panel->timing;
  dce::Board board(r.chip);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(encoder_with_enum(0x211E));
    ASSERT_NE(ze->enc_priv, nullptr) << "the panel's record";
    const orv::drm_display_mode& m = ze->native_mode;
    EXPECT_EQ(m.clock, t.clock_khz);
    EXPECT_EQ(m.h_display, t.hactive);
    EXPECT_EQ(m.h_sync_start, t.hactive + t.hfront);
    EXPECT_EQ(m.h_sync_end, t.hactive + t.hfront + t.hsync);
    EXPECT_EQ(m.h_total, t.hactive + t.hblank);
    EXPECT_EQ(m.v_display, t.vactive);
    EXPECT_EQ(m.v_sync_start, t.vactive + t.vfront);
    EXPECT_EQ(m.v_sync_end, t.vactive + t.vfront + t.vsync);
    EXPECT_EQ(m.v_total, t.vactive + t.vblank);
    EXPECT_EQ(m.width_mm, t.width_mm);
    EXPECT_EQ(m.height_mm, t.height_mm);
    // A panel without an EDID record must leave the BIOS pointer null; the checks of presence and
    // of the preferred mode below depend on that EDID and do not apply.
    if (!panel->edid_record) {
      EXPECT_EQ(adev->mode_info.bios_hardcoded_edid, nullptr);
      return;
    }
    const std::vector<uint8_t> edid = sim::fixtures::board_panel_edid(*panel);
    ASSERT_EQ(adev->mode_info.bios_hardcoded_edid_size, int(edid.size()));
    EXPECT_EQ(memcmp(adev->mode_info.bios_hardcoded_edid, edid.data(), edid.size()), 0);
    orv::drm_connector* c = dce::Board::connector(r.connector);
    ASSERT_NE(c, nullptr);
    orv::drm_device* dev = dce::Board::dev();
    // The probe helper expects the mode_config mutex to be held by its caller. The two 16384
    // arguments are the largest width and height to keep, set high so that size pruning does not
    // remove the panel's mode.
    orv::mutex_lock(&dev->mode_config.mutex);
    // Unlike a direct get_modes call, fill_modes runs the whole probe: it detects, lists,
    // validates and moves the surviving modes from probed_modes to `modes`. That is why the loop
    // below walks `modes` and why the status is updated.
    const int n = c->funcs->fill_modes(c, 16384, 16384);
    orv::mutex_unlock(&dev->mode_config.mutex);
    EXPECT_GT(n, 0);
    EXPECT_EQ(c->status, orv::connector_status_connected);
    const orv::drm_display_mode* preferred = nullptr;
    const orv::drm_display_mode* mode;
    // There is no break, so if several modes carry the preferred flag the last one in the list is
    // the one compared.
    list_for_each_entry(mode, &c->modes, head) if (mode->type & orv::DRM_MODE_TYPE_PREFERRED) preferred = mode;
    ASSERT_NE(preferred, nullptr);
    EXPECT_EQ(preferred->h_display, t.hactive);
    EXPECT_EQ(preferred->v_display, t.vactive);
  });
}

// A further board needs a row here and a matching entry in the fixtures' panel table. The name
// function returns one fixed string, and test names within a suite have to be unique, so it has to
// change with a second row.
INSTANTIATE_TEST_SUITE_P(Boards, PanelTable,
                         ::testing::Values(PanelRow{orv::CHIP_VAVUZI, "LVDS-1"}),
                         [](const ::testing::TestParamInfo<PanelRow>&) { return std::string("vavuzi_lvds"); });

// The digital side of a DVI connector is limited by its link and the analog side by the chip's
// maximum pixel clock. The object id selects the link limit: id 1 stops at 165000 kHz, while 2, 4
// and 13 take 330000, which is twice that.
TEST(LegacyConnector, dvi_and_vga_clock_limits) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    orv::drm_connector* dvi = dce::Board::connector("DVI-I-1");
    orv::drm_connector* vga = dce::Board::connector("VGA-1");
    orv::zeduve_connector* zc = orv::to_zeduve_connector(dvi);
    const auto* dh = static_cast<const orv::drm_connector_helper_funcs*>(dvi->helper_private);
    const auto* vh = static_cast<const orv::drm_connector_helper_funcs*>(vga->helper_private);
    // This field counts in steps of 10 kHz while mode clocks are in kHz, so 40000 stands against a
    // mode clock of 400000.
    adev->clock.max_pixel_clock = 40000;   // 400 MHz
    struct Case {
      bool digital;
      uint16_t object_id;
      int clock;
      int status;
    };
    for (const Case c : {Case{true, 1, 165000, orv::MODE_OK}, Case{true, 1, 165001, orv::MODE_CLOCK_HIGH},
                         Case{true, 2, 330000, orv::MODE_OK}, Case{true, 4, 330000, orv::MODE_OK},
                         Case{true, 13, 330000, orv::MODE_OK}, Case{false, 1, 400000, orv::MODE_OK},
                         Case{false, 1, 400010, orv::MODE_CLOCK_HIGH}}) {
      zc->use_digital = c.digital;
      zc->connector_object_id = c.object_id;
      orv::drm_display_mode m = {};
      m.clock = c.clock;
      EXPECT_EQ(dh->mode_valid(dvi, &m), c.status) << c.digital << " " << c.object_id << " " << c.clock;
    }
    orv::drm_display_mode m = {};
    m.clock = 400010;
    EXPECT_EQ(vh->mode_valid(vga, &m), orv::MODE_CLOCK_HIGH);
    // The comparison happens in 10 kHz steps, so the last digit is lost: 400009 becomes 40000 and
    // passes, 400010 becomes 40001 and is one step too high.
    m.clock = 400009;
    EXPECT_EQ(vh->mode_valid(vga, &m), orv::MODE_OK);
  });
}

// Each connector is given a monitor that could do more, so the 8 bpc result comes from the
// driver's deep colour setting and not from a limit of the display.
TEST(LegacyConnector, deep_colour_off_keeps_every_connector_at_8_bpc) {
  dce::Board board(orv::CHIP_ZODUDEV);
  board.run([&] {
    for (orv::drm_connector* c : dce::Board::connectors()) {
      orv::zeduve_connector* zc = orv::to_zeduve_connector(c);
      zc->use_digital = true;
      c->display_info.bpc = 12;
      // High enough not to interfere: 12 bpc at 148500 kHz needs 148500 * 12 / 8 = 222750 kHz of
      // TMDS clock, well below 600000.
      c->display_info.max_tmds_clock = 600000;
      zc->pixelclock_for_modeset = 148500;
      if (zc->con_priv) zc->con_priv->dp_sink_type = 19;
      EXPECT_EQ(orv::zeduve_connector_get_monitor_bpc(c), 8) << c->name;
      c->display_info.bpc = 6;
      // A DisplayPort connector passes a 6 bpc monitor through, while the others are raised to 8.
      // The setting therefore acts as a ceiling and not as a fixed value.
      EXPECT_EQ(orv::zeduve_connector_get_monitor_bpc(c), c->connector_type == orv::DRM_MODE_CONNECTOR_DisplayPort ? 6 : 8)
          << c->name;
    }
  });
}

// A native clock of 0 means that there is no native mode to scale to. Only switching scaling off
// works in that state.
TEST(LegacyConnector, scaling_full_needs_a_native_mode_and_off_is_always_taken) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::drm_connector* dp = dce::Board::connector("DP-1");
    orv::drm_property* scaling = dp->dev->mode_config.scaling_mode_property;
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(encoder_with_enum(0x2120));
    ASSERT_TRUE(scaling && ze);
    ze->native_mode.clock = 0;
    // set_property returns 0 even when it ignores the request, so the return value cannot tell
    // success from refusal; the encoder's rmx_type has to be read back.
    EXPECT_EQ(dp->funcs->set_property(dp, scaling, orv::DRM_MODE_SCALE_FULLSCREEN), 0);
    EXPECT_EQ(ze->rmx_type, orv::RMX_OFF) << "refused silently";
    ze->native_mode.clock = 148500;
    EXPECT_EQ(dp->funcs->set_property(dp, scaling, orv::DRM_MODE_SCALE_ASPECT), 0);
    EXPECT_EQ(ze->rmx_type, orv::RMX_ASPECT);
    // The clock is cleared again while scaling is still set to aspect, to show that returning to
    // off needs no native mode.
    ze->native_mode.clock = 0;
    EXPECT_EQ(dp->funcs->set_property(dp, scaling, orv::DRM_MODE_SCALE_NONE), 0);
    EXPECT_EQ(ze->rmx_type, orv::RMX_OFF);
    EXPECT_EQ(dp->funcs->set_property(dp, scaling, 7), 0);
    EXPECT_EQ(ze->rmx_type, orv::RMX_OFF) << "an unknown value means off";

    // The other properties reach the TMDS encoder and the connector.
    orv::zeduve_mode_info& mi = dce::Board::adev()->mode_info;
    orv::zeduve_connector* zc = orv::to_zeduve_connector(dp);
    EXPECT_EQ(dp->funcs->set_property(dp, mi.underscan_property, 2), 0);
    EXPECT_EQ(ze->underscan_type, 2);
    EXPECT_EQ(dp->funcs->set_property(dp, mi.underscan_hborder_property, 40), 0);
    EXPECT_EQ(ze->underscan_hborder, 40u);
    EXPECT_EQ(dp->funcs->set_property(dp, mi.dither_property, 1), 0);
    EXPECT_EQ(zc->dither, 1);
    // A value other than 0 or 1 on purpose: the flag is a boolean, and any non-zero value has to
    // switch it on.
    EXPECT_EQ(dp->funcs->set_property(dp, mi.load_detect_property, 5), 0);
    EXPECT_TRUE(zc->dac_load_detect);
  });
}

// Panel connectors differ from the others in two ways. The native clock is 0 throughout and values
// 1 to 3 are still taken, and the unknown value 9 becomes full (1), where the DisplayPort
// connector turns an unknown 7 into off.
TEST(LegacyConnector, lcd_scaling_maps_unknown_values_to_full_without_a_native_check) {
  dce::Board board(orv::CHIP_RAZOZO);
  board.run([&] {
    orv::drm_connector* edp = dce::Board::connector("eDP-1");
    orv::drm_property* scaling = edp->dev->mode_config.scaling_mode_property;
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(encoder_with_enum(0x211E));
    ze->native_mode.clock = 0;
    struct Case {
      uint64_t v;
      int rmx;
    };
    for (const Case c : {Case{0, 0}, Case{2, 2}, Case{3, 3}, Case{9, 1}, Case{1, 1}}) {
      EXPECT_EQ(edp->funcs->set_property(edp, scaling, c.v), 0);
      EXPECT_EQ(ze->rmx_type, c.rmx) << c.v;
    }
  });
}

// The connector id is the key. Adding it again merges the device bits, here 0x8 | 0x400 = 0x408,
// and drops the rest of the arguments: the type stays DisplayPort although HDMI-A is passed, and
// the pin stays 0 although 3 is passed.
TEST(LegacyConnector, a_second_add_with_the_same_id_only_widens_devices) {
  dce::Board board(orv::CHIP_ZODUDEV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    const size_t before = dce::Board::connectors().size();
    orv::zeduve_connector* dp = dce::Board::zc("DP-1");
    orv::zeduve_i2c_bus_rec bus = {};
    orv::zeduve_hpd hpd = {};
    hpd.hpd = 3;
    orv::zeduve_router router = {};
    orv::zeduve_connector_add(adev, dp->connector_id, 0x400, orv::DRM_MODE_CONNECTOR_HDMIA, &bus, 12, &hpd, &router);
    EXPECT_EQ(dce::Board::connectors().size(), before);
    EXPECT_EQ(dp->devices, 0x408u);
    EXPECT_EQ(dp->hpd.hpd, 0) << "nothing else changes";
    EXPECT_EQ(dp->base.connector_type, orv::DRM_MODE_CONNECTOR_DisplayPort);
    // Type 0 creates nothing.
    orv::zeduve_connector_add(adev, 0x31FF, 0x800, 0, &bus, 0, &hpd, &router);
    EXPECT_EQ(dce::Board::connectors().size(), before);
  });
}

}  // namespace dce_connector_test

namespace dce_connector_test {
namespace {

// Fails with a negative errno in place of a byte count, so that a DPCD read gets no data at all.
// This differs from a sink that answers with zeros.
ssize_t dpcd_refused(orv::drm_dp_aux*, orv::drm_dp_aux_msg*) { return -5; }

// Leaves out the properties that the DRM core attaches by itself, so that the driver's own remain,
// in the order of attachment. Callers compare the result with an ordered list; a property newly
// added by the core would have to be filtered here too.
std::vector<std::string> driver_properties(orv::drm_connector* c) {
  std::vector<std::string> out;
  for (int i = 0; i < c->base.properties->count; i++) {
    const std::string n = c->base.properties->properties[i]->name;
    if (n != "EDID" && n != "DPMS" && n != "link-status" && n != "non-desktop" && n != "TILE" && n != "PATH" &&
        n != "subconnector" && n != "CRTC_ID")
      out.push_back(n);
  }
  return out;
}

}  // namespace

// DisplayPort detection, forced so that the pin shortcut does not answer:
// a high pin connects and reads the DPCD only for a DisplayPort sink; a low
// pin leaves a DisplayPort sink to its DPCD and an adaptor to a DDC probe.
TEST(LegacyConnector, displayport_detection_by_pin_sink_type_and_dpcd) {
  struct Case {
    const char* what;
    bool pin;
    uint8_t sink;
    bool dpcd, monitor;
    orv::drm_connector_status status;
    bool dpcd_read;
  };
  // Several rows offer an answer that must be ignored. The sink without DPCD has a monitor on DDC
  // and still reads disconnected; the adaptor without a monitor has a DPCD that answers and reads
  // disconnected too. This proves which source is asked, not just that one answered.
  const Case cases[] = {
      {"pin high, DisplayPort sink", true, 19, true, false, orv::connector_status_connected, true},
      {"pin high, adaptor", true, 3, true, false, orv::connector_status_connected, false},
      {"pin low, DisplayPort sink answering its DPCD", false, 19, true, false, orv::connector_status_connected, true},
      {"pin low, DisplayPort sink without DPCD", false, 19, false, true, orv::connector_status_disconnected, false},
      {"pin low, adaptor with a monitor on DDC", false, 3, false, true, orv::connector_status_connected, false},
      {"pin low, adaptor without a monitor", false, 3, true, false, orv::connector_status_disconnected, false},
  };
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::drm_connector* dp = dce::Board::connector("DP-1");
    orv::zeduve_connector* zc = orv::to_zeduve_connector(dp);
    ASSERT_TRUE(dp && zc->ddc_bus && zc->ddc_bus->has_aux && zc->con_priv);
    const auto saved = zc->ddc_bus->aux.transfer;
    for (const Case& c : cases) {
      board.gpu->set_hpd(2, c.pin);
      board.gpu->bios_display()->sink_type[2] = c.sink;
      board.monitor(2, c.monitor ? dce::edid_of(true) : std::vector<uint8_t>{});
      zc->ddc_bus->aux.transfer = c.dpcd ? dpcd_sink : dpcd_refused;
      // Wiped on each pass, because the cache would otherwise keep 0x12 from an earlier row and
      // the check of dpcd[0] could not tell a fresh read from an old one.
      memset(zc->con_priv->dpcd, 0, sizeof zc->con_priv->dpcd);
      EXPECT_EQ(detect(dp, true), c.status) << c.what;
      EXPECT_EQ(zc->con_priv->dp_sink_type, c.sink) << c.what;
      EXPECT_EQ(zc->con_priv->dpcd[0], c.dpcd_read ? 0x12 : 0) << c.what;
    }
    zc->ddc_bus->aux.transfer = saved;
    board.gpu->bios_display()->sink_type[2] = 19;
    board.gpu->set_hpd(2, false);
    board.monitor(2, {});
  });
}

// DisplayPort modes: a DisplayPort sink needs a link configuration that
// carries the clock, and the 5.4 GHz rate needs DP 1.2 (display clock and
// the encoder's HBR2 bit); an adaptor takes single-link TMDS clocks.
TEST(LegacyConnector, displayport_mode_validation_by_link_configuration) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    orv::drm_connector* dp = dce::Board::connector("DP-1");
    orv::zeduve_connector* zc = orv::to_zeduve_connector(dp);
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(encoder_with_enum(0x2120));
    ASSERT_TRUE(dp && zc->con_priv && ze);
    const auto* helper = static_cast<const orv::drm_connector_helper_funcs*>(dp->helper_private);
    // Written straight into the connector's cache, which mode validation reads; no AUX traffic is
    // needed. 0x14 is 20 steps of 0.27 GHz, thus 5.4 GHz.
    const uint8_t caps[3] = {0x12, 0x14, 0x84};   // DPCD 1.2, 5.4 GHz, 4 lanes
    memcpy(zc->con_priv->dpcd, caps, sizeof caps);
    const uint32_t saved_dispclk = adev->clock.default_dispclk, saved_caps = ze->caps;
    struct Case {
      uint8_t sink;
      int clock;
      bool dp12;
      int status;
    };
    // At 24 bits per pixel and with 8b/10b coding, 4 lanes carry up to 360000 kHz at 2.7 GHz and
    // 720000 kHz at 5.4 GHz. So 600000 passes only where the higher rate may be used, and 800000
    // fits neither. Sink type 3 is an adaptor, held to 165000 whatever the link could do.
    for (const Case c : {Case{19, 148500, false, orv::MODE_OK}, Case{19, 600000, false, orv::MODE_CLOCK_HIGH},
                         Case{19, 600000, true, orv::MODE_OK}, Case{19, 800000, true, orv::MODE_CLOCK_HIGH},
                         Case{20, 148500, false, orv::MODE_OK}, Case{3, 165000, false, orv::MODE_OK},
                         Case{3, 165001, true, orv::MODE_CLOCK_HIGH}}) {
      zc->con_priv->dp_sink_type = c.sink;
      // The display clock and the encoder bit change together: 53900 with the bit set stands for
      // DP 1.2, and 53899, one step short, with the bit clear for its absence.
      adev->clock.default_dispclk = c.dp12 ? 53900 : 53899;
      ze->caps = c.dp12 ? 1 : 0;
      orv::drm_display_mode m = {};
      m.clock = c.clock;
      EXPECT_EQ(helper->mode_valid(dp, &m), c.status) << int(c.sink) << " " << c.clock << " dp12 " << c.dp12;
    }
    adev->clock.default_dispclk = saved_dispclk;
    ze->caps = saved_caps;
  });
}

// Connectors behind a DisplayPort bridge encoder take the bridge's kind of
// their type: the DP or eDP tables, their own properties, interlace,
// doublescan, load detection and subpixel order.
TEST(LegacyConnector, connectors_behind_a_displayport_bridge_take_the_bridge_kind_of_their_type) {
  const std::vector<std::string> digital = {"underscan", "underscan hborder", "underscan vborder",
                                            "scaling mode", "dither", "audio"};
  std::vector<std::string> dvi_i = digital;
  dvi_i.push_back("load detection");
  struct Row {
    int type;
    uint32_t bridge;
    const orv::drm_connector_funcs* funcs;
    bool interlace, doublescan, load;
    uint32_t subpixel;
    std::vector<std::string> props;
  };
  const auto RGB = orv::SubPixelHorizontalRGB, NONE = orv::SubPixelNone;
  // The bridge changes which function table a type gets: LVDS behaves as eDP, and VGA, DVI and
  // HDMI as DisplayPort. The type still decides the rest, as the HDMI rows show: HDMI-B allows
  // doublescan and HDMI-A does not.
  const Row rows[] = {
      {orv::DRM_MODE_CONNECTOR_eDP, 0x22, &orv::zeduve_connector_edp_funcs, false, false, false, RGB, {"scaling mode"}},
      {orv::DRM_MODE_CONNECTOR_LVDS, 0x23, &orv::zeduve_connector_edp_funcs, false, false, false, RGB,
       {"scaling mode"}},
      {orv::DRM_MODE_CONNECTOR_DVII, 0x22, &orv::zeduve_connector_dp_funcs, true, false, true, RGB, dvi_i},
      {orv::DRM_MODE_CONNECTOR_DVID, 0x23, &orv::zeduve_connector_dp_funcs, true, false, false, RGB, digital},
      {orv::DRM_MODE_CONNECTOR_HDMIA, 0x22, &orv::zeduve_connector_dp_funcs, true, false, false, RGB, digital},
      {orv::DRM_MODE_CONNECTOR_HDMIB, 0x23, &orv::zeduve_connector_dp_funcs, true, true, false, RGB, digital},
      {orv::DRM_MODE_CONNECTOR_DisplayPort, 0x22, &orv::zeduve_connector_dp_funcs, true, false, false, RGB, digital},
      {orv::DRM_MODE_CONNECTOR_VGA, 0x23, &orv::zeduve_connector_dp_funcs, true, true, true, NONE,
       {"load detection", "scaling mode"}},
  };
  dce::Board board(orv::CHIP_ZODUDEV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    // An ordinary encoder of the board is borrowed as the bridge by overwriting its id. The ids
    // 0x22 and 0x23 are the two kinds of bridge used in the rows.
    orv::zeduve_encoder* bridge = orv::to_zeduve_encoder(dce::Board::encoders()[0]);
    const uint32_t saved_id = bridge->encoder_id, saved_devices = bridge->devices;
    // Has to come before the adds: a new connector finds its bridge by matching its device bits,
    // 0x400 here, with those of the encoders.
    bridge->devices |= 0x400;   // DFP4 sits behind the bridge
    // Each add needs an id not used before, since a known id would widen the existing connector
    // and create nothing.
    uint32_t id = 0x3140;
    for (const Row& r : rows) {
      bridge->encoder_id = r.bridge;
      orv::zeduve_i2c_bus_rec bus = {};
      orv::zeduve_hpd hpd = {};
      hpd.hpd = 4;
      orv::zeduve_router router = {};
      orv::zeduve_connector_add(adev, id++, 0x400, r.type, &bus, 0, &hpd, &router);
      // A new connector goes to the end of the list. The type check that follows stops the test if
      // nothing was created and this is still an older one.
      orv::drm_connector* c = dce::Board::connectors().back();
      orv::zeduve_connector* zc = orv::to_zeduve_connector(c);
      ASSERT_EQ(c->connector_type, r.type);
      SCOPED_TRACE(c->name);
      EXPECT_EQ(c->funcs, r.funcs);
      EXPECT_NE(zc->con_priv, nullptr);
      EXPECT_EQ(c->interlace_allowed, r.interlace);
      EXPECT_EQ(c->doublescan_allowed, r.doublescan);
      EXPECT_EQ(zc->dac_load_detect, r.load);
      EXPECT_EQ(uint32_t(c->display_info.subpixel_order), r.subpixel);
      EXPECT_EQ(driver_properties(c), r.props);
      EXPECT_EQ(zc->hpd.hpd, 4) << "the pin is kept";
    }
    // Without a bridge encoder on the device bits, the plain kind.
    bridge->encoder_id = saved_id;
    orv::zeduve_i2c_bus_rec bus = {};
    orv::zeduve_hpd hpd = {};
    orv::zeduve_router router = {};
    orv::zeduve_connector_add(adev, id++, 0x400, orv::DRM_MODE_CONNECTOR_VGA, &bus, 0, &hpd, &router);
    EXPECT_EQ(dce::Board::connectors().back()->funcs, &orv::zeduve_connector_vga_funcs);
    bridge->devices = saved_devices;
  });
}

// VGA and DVI lists: the first probed mode becomes the encoder's native
// mode; an empty list clears the native clock, so scaling has nothing to
// scale to.
TEST(LegacyConnector, a_dvi_list_makes_its_first_mode_native_and_an_empty_list_clears_the_clock) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::drm_connector* dvi = dce::Board::connector("DVI-I-1");
    orv::zeduve_connector* zc = orv::to_zeduve_connector(dvi);
    ASSERT_TRUE(dvi && zc->ddc_bus);
    const auto* helper = static_cast<const orv::drm_connector_helper_funcs*>(dvi->helper_private);
    // Set before best_encoder is called: for a DVI-I connector that function chooses between the
    // analog and the digital encoder, and the native mode must be looked for in the one that
    // get_modes will write to.
    zc->use_digital = true;
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(helper->best_encoder(dvi));
    for (const bool monitor : {true, false}) {
      board.monitor(1, monitor ? dce::edid_of(true) : std::vector<uint8_t>{});
      // The cached EDID has to go, or the second pass, with no monitor on the line, could still
      // list modes from the first one's EDID.
      orv::kfree(zc->edid);
      zc->edid = nullptr;
      clear_probed(dvi);
      ze->native_mode = {};
      // A marker that differs from both outcomes. With a monitor the clock must become that of the
      // first mode, and without one it must become 0; a clock still at 12345 would mean that
      // get_modes had not touched it.
      ze->native_mode.clock = 12345;
      const int n = helper->get_modes(dvi);
      if (monitor) {
        ASSERT_GT(n, 0);
        const orv::drm_display_mode* first =
            list_first_entry(&dvi->probed_modes, orv::drm_display_mode, head);
        EXPECT_EQ(ze->native_mode.clock, first->clock);
        EXPECT_EQ(ze->native_mode.h_display, first->h_display);
        EXPECT_EQ(ze->native_mode.v_display, first->v_display);
      } else {
        EXPECT_EQ(n, 0);
        EXPECT_EQ(ze->native_mode.clock, 0);
      }
    }
    orv::kfree(zc->edid);
    zc->edid = nullptr;
    clear_probed(dvi);
    board.monitor(1, {});
  });
}

// The BIOS scratch registers mark as connected only the device of the
// encoder that the connector's best-encoder rule picks: a DVI-I with a
// digital monitor is DFP2 and not CRT2, an analog one the other way round.
TEST(LegacyConnector, scratch_registers_mark_only_the_best_encoders_device_connected) {
  constexpr uint32_t CRT2_ACTIVE = 0x10, DFP2_ACTIVE = 0x80;   // BIOS scratch 3
  struct Case {
    bool digital;
    orv::drm_connector_status status;
    uint32_t active;
  };
  const Case cases[] = {{true, orv::connector_status_connected, DFP2_ACTIVE},
                        {false, orv::connector_status_connected, CRT2_ACTIVE},
                        {true, orv::connector_status_disconnected, 0}};
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::drm_connector* dvi = dce::Board::connector("DVI-I-1");
    orv::zeduve_connector* zc = orv::to_zeduve_connector(dvi);
    orv::zeduve_encoder* dac = orv::to_zeduve_encoder(encoder_with_enum(0x2116));
    orv::zeduve_encoder* tmds = orv::to_zeduve_encoder(encoder_with_enum(0x221E));
    ASSERT_TRUE(dvi && dac && tmds);
    // No mode has been set in this test, so the active devices are written by hand. They are the
    // bits by which the scratch update tells which display each encoder drives.
    dac->active_device = 0x10;    // CRT2
    tmds->active_device = 0x80;   // DFP2
    auto& regs = board.gpu->regs();
    // Register constants count 32-bit words while poke and peek take byte offsets, hence the
    // factor of 4.
    const uint32_t scratch3 = 4 * (orv::regs::mmBIOS_SCRATCH_0 + 3);
    for (const Case& c : cases) {
      zc->use_digital = c.digital;
      // Zeroed for each case so that a bit left by the previous one cannot pass for a new one. The
      // check then masks the two bits in question and ignores whatever else the register holds.
      regs.poke(scratch3, 0);
      orv::zeduve_connector_update_scratch_regs(dvi, c.status);
      EXPECT_EQ(regs.peek(scratch3) & (CRT2_ACTIVE | DFP2_ACTIVE), c.active) << c.digital << " " << c.status;
    }
  });
}

// A VGA connector alone on its DDC line keeps a digital EDID (a digital
// monitor behind an adaptor): only a shared line hands it to the digital
// connector.
TEST(LegacyConnector, vga_alone_on_its_line_is_connected_whatever_the_edid_kind) {
  dce::Board board(orv::CHIP_VAVUZI);
  board.run([&] {
    orv::drm_connector* vga = dce::Board::connector("VGA-1");
    orv::zeduve_connector* zc = orv::to_zeduve_connector(vga);
    ASSERT_TRUE(vga && zc->ddc_bus && !zc->shared_ddc);
    // use_digital follows the EDID in both passes, and only the connection status is independent
    // of it. The shared_ddc check above makes sure that the rule for shared lines is not in play.
    for (const bool digital : {true, false}) {
      board.monitor(1, dce::edid_of(digital));
      EXPECT_EQ(detect(vga, true), orv::connector_status_connected) << digital;
      EXPECT_EQ(zc->use_digital, digital);
      EXPECT_NE(zc->edid, nullptr) << digital;
    }
    board.monitor(1, {});
  });
}

// An HDMI monitor (its EDID has the HDMI block) takes single-link TMDS
// clocks up to 340 MHz on an HDMI connector and on a DisplayPort adaptor;
// a DVI monitor stops at 165 MHz.
TEST(LegacyConnector, hdmi_monitors_take_clocks_up_to_340_mhz) {
  // The base block alone is a DVI monitor; the CTA extension with the HDMI vendor block is what
  // turns it into an HDMI one. Both variants are digital, so the vendor block is the one
  // difference between the cases.
  const std::vector<uint8_t> hdmi_edid =
      sim::fixtures::join(dce::edid_of(true), {sim::fixtures::cta_block({sim::fixtures::cta_hdmi_vsdb(0x1000, 0)})});
  struct Case {
    const char* connector;
    bool hdmi;
    int clock;
    int status;
  };
  const Case cases[] = {
      {"HDMI-A-1", true, 340000, orv::MODE_OK},  {"HDMI-A-1", true, 340001, orv::MODE_CLOCK_HIGH},
      {"HDMI-A-1", false, 165001, orv::MODE_CLOCK_HIGH}, {"DP-1", true, 340000, orv::MODE_OK},
      {"DP-1", true, 340001, orv::MODE_CLOCK_HIGH},  {"DP-1", false, 165001, orv::MODE_CLOCK_HIGH},
  };
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    // Raised to 600 MHz, in steps of 10 kHz, so that the chip's general limit stays clear of the
    // 340 MHz being tested.
    dce::Board::adev()->clock.max_pixel_clock = 60000;
    for (const Case& c : cases) {
      orv::drm_connector* con = dce::Board::connector(c.connector);
      orv::zeduve_connector* zc = orv::to_zeduve_connector(con);
      ASSERT_TRUE(con && zc->con_priv) << c.connector;
      zc->use_digital = true;
      zc->connector_object_id = 12;   // single link
      zc->con_priv->dp_sink_type = 3;   // an adaptor on the DisplayPort
      orv::kfree(zc->edid);
      // kmemdup copies before the statement ends, which matters because the plain EDID comes from
      // a temporary vector that is gone afterwards. The plain one is a single block of 128 bytes.
      // The connector owns the copy, and it is freed at the end of the pass.
      zc->edid = static_cast<orv::edid*>(orv::kmemdup(c.hdmi ? hdmi_edid.data() : dce::edid_of(true).data(),
                                                       c.hdmi ? hdmi_edid.size() : 128, orv::GFP_KERNEL));
      const auto* helper = static_cast<const orv::drm_connector_helper_funcs*>(con->helper_private);
      orv::drm_display_mode m = {};
      m.clock = c.clock;
      EXPECT_EQ(helper->mode_valid(con, &m), c.status) << c.connector << " hdmi " << c.hdmi << " " << c.clock;
      orv::kfree(zc->edid);
      zc->edid = nullptr;
    }
  });
}

// A panel whose display info names no depth takes it from the panel record
// of the video BIOS: the 6-bit flag gives 6, the 8-bit flag or none 8.
TEST(LegacyConnector, a_panel_without_a_display_depth_takes_the_video_bios_panel_flags) {
  dce::Board board(orv::CHIP_VAVUZI);
  board.run([&] {
    orv::drm_connector* lvds = dce::Board::connector("LVDS-1");
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(encoder_with_enum(0x211E));
    ASSERT_TRUE(lvds && ze && ze->enc_priv);
    auto* dig = static_cast<orv::zeduve_encoder_atom_dig*>(ze->enc_priv);
    const auto saved = dig->lcd_misc;
    // 0 means that the display names no depth. With a value here the panel record would not be
    // consulted.
    lvds->display_info.bpc = 0;
    struct Case {
      uint32_t misc;
      int bpc;
    };
    // The value 0x30 sets both flags and gives 6, so the 6-bit flag is tested first.
    for (const Case c : {Case{0x10, 6}, Case{0x20, 8}, Case{0x30, 6}, Case{0, 8}}) {
      dig->lcd_misc = decltype(dig->lcd_misc)(c.misc);
      EXPECT_EQ(orv::zeduve_connector_get_monitor_bpc(lvds), c.bpc) << std::hex << c.misc;
    }
    dig->lcd_misc = saved;
  });
}

// Forcing a DVI connector on picks its analog side, forcing it on-digital
// its digital side; other force states leave the choice alone.
TEST(LegacyConnector, forcing_a_dvi_connector_picks_its_side) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::drm_connector* dvi = dce::Board::connector("DVI-I-1");
    orv::zeduve_connector* zc = orv::to_zeduve_connector(dvi);
    ASSERT_TRUE(dvi && dvi->funcs->force);
    struct Case {
      orv::drm_connector_force force;
      bool before, after;
    };
    // For the two states that pick a side, `before` is the opposite of `after`, so the hook really
    // has to flip the flag. The other two start from true and from false, which shows that it is
    // kept and not reset to one value.
    for (const Case c : {Case{orv::DRM_FORCE_ON, true, false}, Case{orv::DRM_FORCE_ON_DIGITAL, false, true},
                         Case{orv::DRM_FORCE_OFF, true, true}, Case{orv::DRM_FORCE_UNSPECIFIED, false, false}}) {
      zc->use_digital = c.before;
      dvi->force = c.force;
      dvi->funcs->force(dvi);
      EXPECT_EQ(zc->use_digital, c.after) << c.force;
    }
    dvi->force = orv::DRM_FORCE_UNSPECIFIED;
  });
}

// A DVI-I poll without a DDC answer repeats a connected status that only
// load detection can see, and reports disconnected once that is forgotten.
TEST(LegacyConnector, a_dvi_i_poll_repeats_a_status_that_only_load_detection_sees) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::drm_connector* dvi = dce::Board::connector("DVI-I-1");
    orv::zeduve_connector* zc = orv::to_zeduve_connector(dvi);
    orv::drm_encoder* dac = encoder_with_enum(0x2116);
    ASSERT_TRUE(dvi && dac);
    orv::drm_encoder_helper_add(dac, &fake_dac);
    board.monitor(1, {});
    load = orv::connector_status_connected;
    // Stored by hand, because the poll that follows reports the connector's stored status when
    // load detection was what found the monitor.
    dvi->status = detect(dvi, true);
    EXPECT_EQ(dvi->status, orv::connector_status_connected);
    EXPECT_TRUE(zc->detected_by_load);
    EXPECT_FALSE(zc->use_digital);
    load_calls = 0;
    EXPECT_EQ(detect(dvi, false), orv::connector_status_connected);
    EXPECT_EQ(load_calls, 0) << "a poll runs no load detection";
    zc->detected_by_load = false;
    EXPECT_EQ(detect(dvi, false), orv::connector_status_disconnected);
    // `load` is shared by the tests in this program, so it goes back to its initial value.
    load = orv::connector_status_disconnected;
  });
}

// How a new connector is polled: a real hot-plug pin drives it (1); without
// a pin it is polled for connect and disconnect (2 | 4) when it has a DDC
// line, and not at all without one.
TEST(LegacyConnector, polling_follows_the_pin_and_the_ddc_line) {
  dce::Board board(orv::CHIP_ZODUDEV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    // The bus record of an existing connector is reused because the new connector's DDC line is
    // looked up by its record. An all-default record finds no line and leaves ddc_bus null.
    const orv::zeduve_i2c_bus_rec line = dce::Board::zc("DP-1")->ddc_bus->rec;
    struct Case {
      int pin;
      bool ddc;
      uint8_t polled;
    };
    uint32_t id = 0x3150;
    // The pin is considered first: with pin 3 the result is 1 with or without a DDC line. The line
    // matters only when there is no pin.
    for (const Case c : {Case{3, true, 1}, Case{3, false, 1}, Case{orv::ZEDUVE_HPD_NONE, true, 2 | 4},
                         Case{orv::ZEDUVE_HPD_NONE, false, 0}}) {
      orv::zeduve_i2c_bus_rec bus = c.ddc ? line : orv::zeduve_i2c_bus_rec{};
      orv::zeduve_hpd hpd = {};
      hpd.hpd = c.pin;
      orv::zeduve_router router = {};
      orv::zeduve_connector_add(adev, id++, 0x400, orv::DRM_MODE_CONNECTOR_DVID, &bus, 3, &hpd, &router);
      orv::drm_connector* con = dce::Board::connectors().back();
      EXPECT_EQ(con->polled, c.polled) << c.pin << " " << c.ddc;
      EXPECT_EQ(orv::to_zeduve_connector(con)->ddc_bus != nullptr, c.ddc);
    }
  });
}

// Connectors on one DDC line share it unless a router in front of the line
// separates them: the same router id with a valid DDC mux clears the flag
// on both.
TEST(LegacyConnector, a_router_separates_connectors_on_one_ddc_line) {
  dce::Board board(orv::CHIP_ZODUDEV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    const orv::zeduve_i2c_bus_rec line = dce::Board::zc("DP-1")->ddc_bus->rec;
    const orv::zeduve_i2c_bus_rec other = dce::Board::zc("DVI-D-1")->ddc_bus->rec;
    struct Case {
      bool mux;
      uint32_t second_router;
      bool shared;
    };
    uint32_t id = 0x3160;
    // The middle case has a valid mux but routers 7 and 8, and the last has one router but no
    // valid mux. Each lacks one of the two conditions, and each stays shared.
    for (const Case c : {Case{true, 7, false}, Case{true, 8, true}, Case{false, 7, true}}) {
      orv::zeduve_hpd hpd = {};
      hpd.hpd = 4;
      orv::zeduve_i2c_bus_rec bus = line;
      orv::zeduve_router router = {};
      router.router_id = 7;
      router.i2c_info = other;
      router.ddc_valid = c.mux;
      orv::zeduve_connector_add(adev, id++, 0x400, orv::DRM_MODE_CONNECTOR_DVID, &bus, 3, &hpd, &router);
      orv::zeduve_connector* first = orv::to_zeduve_connector(dce::Board::connectors().back());
      // The first connector was added with router 7, and the same record is changed and used again
      // for the second. The second add is where the two get compared, and it has to update the
      // flag on the earlier connector too.
      router.router_id = c.second_router;
      orv::zeduve_connector_add(adev, id++, 0x400, orv::DRM_MODE_CONNECTOR_DVID, &bus, 3, &hpd, &router);
      orv::zeduve_connector* second = orv::to_zeduve_connector(dce::Board::connectors().back());
      ASSERT_NE(first, second);
      EXPECT_EQ(second->shared_ddc, c.shared) << c.mux << " " << c.second_router;
      EXPECT_EQ(first->shared_ddc, c.shared) << c.mux << " " << c.second_router;
      // The next pair starts on a fresh line record: take these two off it.
      first->ddc_bus = second->ddc_bus = nullptr;
    }
  });
}

// The start-up listing names pins HPD1 to HPD6 and nothing for a connector
// without one, and shows a router in front of the DDC line.
TEST(LegacyConnector, the_listing_names_the_sixth_pin_and_the_ddc_routers) {
  dce::Board board(orv::CHIP_ZODUDEV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    orv::zeduve_i2c_bus_rec bus = dce::Board::zc("DP-1")->ddc_bus->rec;
    orv::zeduve_hpd hpd = {};
    // Pins are numbered from 0 in the record and from 1 in the listing, so 5 has to print as HPD6.
    hpd.hpd = 5;
    orv::zeduve_router router = {};
    router.i2c_info = dce::Board::zc("DVI-D-1")->ddc_bus->rec;
    router.ddc_valid = true;
    router.ddc_mux_control_pin = 0x21;
    router.ddc_mux_state = 0x3;
    router.cd_valid = true;
    router.cd_mux_control_pin = 0x40;
    router.cd_mux_state = 0x5;
    orv::zeduve_connector_add(adev, 0x3170, 0x400, orv::DRM_MODE_CONNECTOR_DVID, &bus, 3, &hpd, &router);
    hpd.hpd = orv::ZEDUVE_HPD_NONE;
    // Emptied so that the second connector has no router; the router lines expected below must
    // then come from the first one alone, once each.
    router = {};
    orv::zeduve_connector_add(adev, 0x3171, 0x800, orv::DRM_MODE_CONNECTOR_DVID, &bus, 3, &hpd, &router);
    // Counted before the call because the start-up may already have printed a listing, and this
    // one comes on top of it.
    const size_t hpd_lines = board.lines_with("[drm]   HPD").size();
    orv::zeduve_display_print_display_setup(adev);
    // DP-1 (HPD1), DVI-D-1 (HPD2), the new pin-5 connector; none for the last.
    EXPECT_EQ(board.lines_with("[drm]   HPD").size(), hpd_lines + 3);
    EXPECT_EQ(board.lines_with("[drm]   HPD6").size(), 1u);
    EXPECT_EQ(board.lines_with("[drm]   DDC Router 0x21/0x3").size(), 1u);
    EXPECT_EQ(board.lines_with("[drm]   Clock/Data Router 0x40/0x5").size(), 1u);
  });
}

namespace {
// A DisplayPort sink whose link status reads trained or not, counting the
// reads of its whole receiver-capability block.
bool link_trained = false;
int caps_reads = 0;
ssize_t link_sink(orv::drm_dp_aux*, orv::drm_dp_aux_msg* msg) {
  msg->reply = 0;
  if (msg->request & 1) {
    auto* b = static_cast<uint8_t*>(msg->buffer);
    // Only a 15-byte read from address 0 counts as a read of the capability block. Shorter reads
    // of the same area, and the link status reads at 0x202 to 0x204, leave the counter alone.
    if (msg->address == 0 && msg->size == 15) ++caps_reads;
    for (size_t i = 0; i < msg->size; i++) {
      const uint32_t a = msg->address + uint32_t(i);
      uint8_t v = 0;
      if (a < 3) v = uint8_t(a == 0 ? 0x12 : a == 1 ? 0x0A : 0x84);
      // Each of these two bytes covers two lanes with four bits each, so together they describe
      // all four lanes. In each half the value 7 sets clock recovery, equalisation and symbol
      // lock. When not trained, the bytes read 0.
      if (link_trained && (a == 0x202 || a == 0x203)) v = 0x77;   // every lane locked and equalised
      if (link_trained && a == 0x204) v = 0x01;                    // lanes aligned
      b[i] = v;
    }
  }
  return ssize_t(msg->size);
}
}  // namespace

// A hot-plug on a lit DisplayPort re-reads the receiver capabilities (and
// retrains) only when the pin is high and the link has lost its training.
TEST(LegacyConnector, hotplug_on_a_lit_displayport_rereads_the_dpcd_only_when_the_link_is_lost) {
  struct Case {
    bool pin, trained;
    int dpms;
    bool reread;
  };
  // The first row meets all the conditions, and each of the others breaks one: a trained link, a
  // low pin, and a connector that is not lit. A re-read in one of those rows points straight at
  // the condition that was missed.
  const Case cases[] = {
      {true, false, orv::DRM_MODE_DPMS_ON, true},
      {true, true, orv::DRM_MODE_DPMS_ON, false},
      {false, false, orv::DRM_MODE_DPMS_ON, false},
      {true, false, orv::DRM_MODE_DPMS_OFF, false},
  };
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::drm_connector* dp = dce::Board::connector("DP-1");
    orv::zeduve_connector* zc = orv::to_zeduve_connector(dp);
    ASSERT_TRUE(dp && zc->ddc_bus && zc->ddc_bus->has_aux && zc->con_priv);
    const auto saved = zc->ddc_bus->aux.transfer;
    zc->ddc_bus->aux.transfer = link_sink;
    board.gpu->bios_display()->sink_type[2] = 19;
    for (const Case& c : cases) {
      board.gpu->set_hpd(2, c.pin);
      link_trained = c.trained;
      caps_reads = 0;
      dp->dpms = c.dpms;
      zc->con_priv->dp_sink_type = 19;
      // The link status is judged over this many lanes, so it has to be set as if a mode had been
      // lit with four; link_sink reports the state of all four.
      zc->con_priv->dp_lane_count = 4;
      orv::zeduve_connector_hotplug(dp);
      EXPECT_EQ(caps_reads > 0, c.reread) << c.pin << c.trained << c.dpms;
      EXPECT_EQ(zc->con_priv->dp_sink_type, 19);
    }
    dp->dpms = orv::DRM_MODE_DPMS_OFF;
    zc->ddc_bus->aux.transfer = saved;
    board.gpu->set_hpd(2, false);
  });
}

}  // namespace dce_connector_test
