// ZuveDaza capability from a sink's EDID (DisplayPort range descriptors
// behind the sink's MSA-ignore bit, the DOV block of an HDMI sink's first
// CEA extension through the DMCU parser), the eDP backlight's level
// conversions and the MST PBN arithmetic.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_caps.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/backlight.h"
#include "tests/dc/ddc_aux_rig.h"

namespace dmmst {
namespace {

using namespace orv;

// An EDID of `blocks` blocks: version 1.rev, a monitor range descriptor
// (min..max Hz, flags) in the second descriptor slot, extension tags as given.
std::vector<u8> range_edid(u8 rev, u8 min_hz, u8 max_hz, u8 flags, std::vector<u8> ext_tags = {}) {
  // Bytes not set below stay zero, so the two slots after the range descriptor and the bodies of
  // the extension blocks are blank until a test marks them.
  std::vector<u8> e(128 * (1 + ext_tags.size()), 0);
  const u8 header[8] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  memcpy(e.data(), header, 8);
  e[18] = 1;
  e[19] = rev;
  // A detailed timing first, whose byte 3 happens to read 0xFD.
  e[54] = 0x01;
  // A search that looked at the tag byte alone would stop at this slot and take its zero bytes 5
  // and 6 for a 0..0 Hz range. The non-zero byte 0 is what marks the slot as a timing.
  e[54 + 3] = 0xFD;
  // Descriptor slots are 18 bytes long and start at offset 54, so the second begins at 72. Its
  // first three bytes stay zero, which marks a display descriptor rather than a timing.
  u8* d = &e[54 + 18];
  d[3] = 0xFD;
  d[5] = min_hz;
  d[6] = max_hz;
  // The maximum pixel clock is stored in units of 10 MHz, so 30 is the 300 the DisplayPort test
  // expects in pixel_clock_mhz.
  d[9] = 30;
  // A flags value of 1 means the descriptor holds range limits only; with 0 the tests expect the
  // range to be ignored.
  d[10] = flags;
  e[126] = static_cast<u8>(ext_tags.size());
  // The first byte of an extension block is its tag; 2 is the CEA extension the HDMI tests look
  // for.
  for (size_t i = 0; i < ext_tags.size(); ++i) e[128 * (i + 1)] = ext_tags[i];
  return e;
}

// A connector of a device whose display manager has a ZuveDaza module.
struct CapsBoard {
  // The device is zeroed raw memory whose constructor does not run, so it must go back through
  // free() and not delete. The struct also points into its own members, so a copy would refer to
  // the original's state and free the device twice.
  zeduve_device* adev = static_cast<zeduve_device*>(calloc(1, sizeof(zeduve_device)));
  mod_zuvedaza module{};
  zeduve_dm_connector aconnector{};
  dm_connector_state state{};
  dc_sink sink{};
  CapsBoard() {
    adev->dm.zuvedaza_module = &module;
    aconnector.base.dev = reinterpret_cast<drm_device*>(adev);
    aconnector.base.state = &state.base;
    aconnector.dc_sink = &sink;
  }
  ~CapsBoard() { free(adev); }
  // Reads the connector state's flag. The connector has a flag of its own,
  // aconnector.zuvedaza_capable, which the tests check separately.
  bool capable() const { return state.zuvedaza_capable; }
};

// --- DisplayPort: the MSA-ignore bit is read from the sink ---

class DmMstCapsDp : public ddcaux::DdcAuxTest {};

// A sink is capable only if its range spans more than 10 Hz: 50..60 is refused, 50..61 accepted.
// The refused 50..60 range is still recorded, while rows stopped earlier, by the MSA bit,
// revision, flags or signal, leave both limits at 0. Byte 0xBF sets every bit except the
// MSA-ignore bit 0x40, and 0x41 shows that another set bit does no harm.
TEST_F(DmMstCapsDp, range_descriptor_counts_only_when_the_sink_ignores_msa) {
  struct Case {
    const char* name;
    signal_type signal;
    u8 msa_byte, rev, min_hz, max_hz, flags;
    bool capable;
    int min_vfreq, max_vfreq;
  } cases[] = {
      {"dp 48-144", SIGNAL_TYPE_DISPLAY_PORT, 0x40, 4, 48, 144, 1, true, 48, 144},
      {"edp 48-144", SIGNAL_TYPE_EDP, 0x41, 4, 48, 144, 1, true, 48, 144},
      {"msa bit clear", SIGNAL_TYPE_DISPLAY_PORT, 0xBF, 4, 48, 144, 1, false, 0, 0},
      {"exactly 10 Hz", SIGNAL_TYPE_DISPLAY_PORT, 0x40, 4, 50, 60, 1, false, 50, 60},
      {"11 Hz", SIGNAL_TYPE_DISPLAY_PORT, 0x40, 4, 50, 61, 1, true, 50, 61},
      {"edid 1.1", SIGNAL_TYPE_DISPLAY_PORT, 0x40, 1, 48, 144, 1, false, 0, 0},
      {"edid 1.2", SIGNAL_TYPE_DISPLAY_PORT, 0x40, 2, 48, 144, 1, true, 48, 144},
      {"not range-only", SIGNAL_TYPE_DISPLAY_PORT, 0x40, 4, 48, 144, 0, false, 0, 0},
      {"hdmi signal", SIGNAL_TYPE_DVI_SINGLE_LINK, 0x40, 4, 48, 144, 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapsBoard b;
    b.sink.sink_signal = c.signal;
    b.aconnector.dc_link = &link;
    // This `sink` is the fixture's DisplayPort sink model, answering DPCD reads over the link;
    // `b.sink` is the Display Core's record and supplies the signal type.
    sink.dpcd[0x007] = c.msa_byte;
    const std::vector<u8> e = range_edid(c.rev, c.min_hz, c.max_hz, c.flags);
    run([&] { zeduve_dm_update_zuvedaza_caps(&b.aconnector.base, e.data()); });
    EXPECT_EQ(b.capable(), c.capable);
    EXPECT_EQ(b.aconnector.zuvedaza_capable, c.capable);
    EXPECT_EQ(b.aconnector.min_vfreq, c.min_vfreq);
    EXPECT_EQ(b.aconnector.max_vfreq, c.max_vfreq);
    EXPECT_EQ(b.aconnector.base.display_info.monitor_range.max_vfreq, c.max_vfreq);
    // The pixel clock follows the parsed range and not the verdict, so the 50..60 Hz row expects
    // 300 although it is not capable.
    EXPECT_EQ(b.aconnector.pixel_clock_mhz, c.max_vfreq ? 300 : 0);
  }
}

TEST_F(DmMstCapsDp, no_edid_clears_and_missing_pieces_leave_not_capable) {
  CapsBoard b;
  b.sink.sink_signal = SIGNAL_TYPE_DISPLAY_PORT;
  b.aconnector.dc_link = &link;
  sink.dpcd[0x007] = 0x40;
  const std::vector<u8> e = range_edid(4, 48, 144, 1);
  run([&] { zeduve_dm_update_zuvedaza_caps(&b.aconnector.base, e.data()); });
  // The later checks for cleared values mean something only if this first update set them, so the
  // test stops here otherwise.
  ASSERT_TRUE(b.capable());
  run([&] { zeduve_dm_update_zuvedaza_caps(&b.aconnector.base, nullptr); });
  EXPECT_FALSE(b.capable());
  EXPECT_EQ(b.aconnector.min_vfreq, 0);
  EXPECT_EQ(b.aconnector.max_vfreq, 0);
  EXPECT_EQ(b.aconnector.pixel_clock_mhz, 0);

  // Without a sink or a module the EDID is not read.
  b.aconnector.dc_sink = nullptr;
  std::string board = on_board([&] { zeduve_dm_update_zuvedaza_caps(&b.aconnector.base, e.data()); });
  // The flag was already false after the null EDID, so the log line is what shows that this update
  // stopped at the missing sink.
  EXPECT_NE(board.find("dc_sink NULL, could not add free_sync module.\n"), std::string::npos);
  EXPECT_FALSE(b.capable());
  // The sink goes back before the module is removed, so that one piece at a time is missing.
  b.aconnector.dc_sink = &b.sink;
  b.adev->dm.zuvedaza_module = nullptr;
  run([&] { zeduve_dm_update_zuvedaza_caps(&b.aconnector.base, e.data()); });
  EXPECT_FALSE(b.capable());
  // A connector without a state says so and keeps going.
  b.adev->dm.zuvedaza_module = &b.module;
  b.aconnector.base.state = nullptr;
  board = on_board([&] { zeduve_dm_update_zuvedaza_caps(&b.aconnector.base, e.data()); });
  EXPECT_NE(board.find("zeduve_dm_update_zuvedaza_caps - Connector has no state"), std::string::npos);
  // capable() reads b.state, which the connector no longer points to, so only the connector's own
  // flag can show that parsing went on.
  EXPECT_TRUE(b.aconnector.zuvedaza_capable);
}

// --- HDMI: the DOV block through the DMCU parser ---

struct FakeDmcu {
  // Must stay the first member: of() casts the dmcu pointer the driver holds straight back to
  // FakeDmcu.
  dmcu base{};
  std::vector<int> offsets;   // chunks sent
  std::vector<u8> block;      // what arrived
  bool send_ok = true, ack_ok = true;
  static FakeDmcu* of(dmcu* d) { return reinterpret_cast<FakeDmcu*>(d); }
  static bool initialized(dmcu*) { return true; }
  // Accepts a 128-byte block in 8-byte pieces and refuses other sizes without recording them. A
  // piece is recorded before send_ok is returned, so a failing send still counts as one chunk.
  static bool send(dmcu* d, int offset, int total, u8* data, int length) {
    FakeDmcu* f = of(d);
    if (total != 128 || length != 8) return false;
    f->offsets.push_back(offset);
    f->block.insert(f->block.end(), data, data + length);
    return f->send_ok;
  }
  static bool ack(dmcu* d, int*) { return of(d)->ack_ok; }
  // The vendor block is "found" when the block carries the DOV marker.
  static bool vsdb(dmcu* d, int* version, int* min_rate, int* max_rate) {
    // Needs exactly one whole block, so a partial transfer or two blocks run together find
    // nothing. The marker and rate offsets must match those mark_dov() writes.
    const std::vector<u8>& b = of(d)->block;
    if (b.size() != 128 || b[4] != 'D' || b[5] != 'O' || b[6] != 'V') return false;
    *version = 2;
    *min_rate = b[7];
    *max_rate = b[8];
    return true;
  }
};
const dmcu_funcs kDmcuFuncs = {.is_dmcu_initialized = FakeDmcu::initialized,
                               .send_edid_cea = FakeDmcu::send,
                               .recv_dov_vsdb = FakeDmcu::vsdb,
                               .recv_edid_cea_ack = FakeDmcu::ack};

class DmMstCapsHdmi : public dctest::DcMachineTest {
 protected:
  FakeDmcu fake;
  resource_pool pool{};
  dc_context ctx{};
  std::unique_ptr<dc> core = std::make_unique<dc>();
  void SetUp() override {
    DcMachineTest::SetUp();
    // The parser is reached from the core through res_pool to dmcu and its function table, so each
    // link must be set before an update runs.
    fake.base.funcs = &kDmcuFuncs;
    pool.dmcu = &fake.base;
    core->res_pool = &pool;
    core->ctx = &ctx;
    ctx.dc = core.get();
  }
  // Block 0 is the base EDID, so block 1 is the first extension, at byte 128. The vector must
  // already hold the block; nothing here grows it.
  static void mark_dov(std::vector<u8>* e, size_t block, u8 min_hz, u8 max_hz) {
    u8* b = e->data() + 128 * block;
    b[4] = 'D';
    b[5] = 'O';
    b[6] = 'V';
    b[7] = min_hz;
    b[8] = max_hz;
  }
};

// A block goes out as 128 / 8 = 16 chunks, so 16 also shows that a second CEA block was not sent.
// A failed send or acknowledgement ends the transfer after one chunk, and a marker in a block
// tagged 0xF0 is not looked at.
TEST_F(DmMstCapsHdmi, only_the_first_cea_extension_is_parsed) {
  struct Case {
    const char* name;
    std::vector<u8> tags;
    int dov_block;   // 0: none
    u8 min_hz, max_hz;
    bool send_ok, ack_ok;
    bool capable;
    size_t chunks;
  } cases[] = {
      {"dov in first cea", {2}, 1, 40, 120, true, true, true, 16},
      {"dov after a non-cea block", {0xF0, 2}, 2, 40, 120, true, true, true, 16},
      {"dov only in the second cea", {2, 2}, 2, 40, 120, true, true, false, 16},
      {"range of 10 Hz", {2}, 1, 50, 60, true, true, false, 16},
      {"no cea extension", {0xF0}, 1, 40, 120, true, true, false, 0},
      {"send fails", {2}, 1, 40, 120, false, true, false, 1},
      {"ack fails", {2}, 1, 40, 120, true, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapsBoard b;
    b.adev->dm.dc = core.get();
    b.sink.sink_signal = SIGNAL_TYPE_HDMI_TYPE_A;
    // The base block's range is 0..0 with no flags, so capability can come only from the DOV
    // block.
    std::vector<u8> e = range_edid(4, 0, 0, 0, c.tags);
    if (c.dov_block) mark_dov(&e, static_cast<size_t>(c.dov_block), c.min_hz, c.max_hz);
    b.sink.dc_edid.length = static_cast<u32>(e.size());
    // The fake outlives each case. Without the clearing, a second block would be appended to the
    // first and vsdb() would refuse the 256 bytes.
    fake.offsets.clear();
    fake.block.clear();
    fake.send_ok = c.send_ok;
    fake.ack_ok = c.ack_ok;
    machine.run_program([&] { zeduve_dm_update_zuvedaza_caps(&b.aconnector.base, e.data()); });
    EXPECT_EQ(b.capable(), c.capable);
    EXPECT_EQ(fake.offsets.size(), c.chunks);
    // The last of 16 chunks starts at 15 * 8 = 120.
    if (c.chunks == 16) EXPECT_EQ(fake.offsets.back(), 120);
    if (c.capable) {
      EXPECT_EQ(b.aconnector.min_vfreq, c.min_hz);
      EXPECT_EQ(b.aconnector.max_vfreq, c.max_hz);
      EXPECT_EQ(b.aconnector.base.display_info.monitor_range.min_vfreq, c.min_hz);
    }
  }
}

TEST_F(DmMstCapsHdmi, extension_count_beyond_the_received_blocks_is_not_read) {
  CapsBoard b;
  b.adev->dm.dc = core.get();
  b.sink.sink_signal = SIGNAL_TYPE_HDMI_TYPE_A;
  std::vector<u8> e = range_edid(4, 0, 0, 0, {2});
  mark_dov(&e, 1, 40, 120);
  // The vector really holds a marked 40..120 Hz block that would make the sink capable, so a
  // parser trusting the extension count alone fails the checks below instead of reading out of
  // bounds.
  b.sink.dc_edid.length = 128;   // only the base block arrived
  machine.run_program([&] { zeduve_dm_update_zuvedaza_caps(&b.aconnector.base, e.data()); });
  EXPECT_FALSE(b.capable());
  EXPECT_TRUE(fake.offsets.empty());
}

// --- Backlight ---

struct FakeAbm {
  // First member for the same reason as in FakeDmcu: current() casts the abm pointer back.
  abm base{};
  u32 level = 0;
  static unsigned int current(abm* a) { return reinterpret_cast<FakeAbm*>(a)->level; }
};
const abm_funcs kAbmFuncs = {.get_current_backlight = FakeAbm::current};

class DmMstBacklight : public dctest::DcMachineTest {
 protected:
  std::unique_ptr<dc> core = std::make_unique<dc>();
  std::unique_ptr<dc_state> current = std::make_unique<dc_state>();
  dc_stream_state stream{};
  dc_link edp{};
  FakeAbm fake_abm;
  zeduve_display_manager dm{};
  backlight_device bd[2]{};
  // Static because set_level is a plain function pointer with no route to the fixture; SetUp()
  // therefore empties it before each test.
  static inline std::vector<u32> levels;
  static bool set_level(pipe_ctx*, u32 level, u32) {
    levels.push_back(level);
    return true;
  }
  void SetUp() override {
    DcMachineTest::SetUp();
    levels.clear();
    edp.dc = core.get();
    edp.connector_signal = SIGNAL_TYPE_EDP;
    stream.link = &edp;
    core->current_state = current.get();
    // Ties the panel to a pipe: pipe 0 carries the stream, and the stream names the eDP link. The
    // level hook and the ABM reading both depend on such a pipe.
    current->res_ctx.pipe_ctx[0].stream = &stream;
    fake_abm.base.funcs = &kAbmFuncs;
    current->res_ctx.pipe_ctx[0].stream_res.abm = &fake_abm.base;
    core->hwss.set_backlight_level = set_level;
    dm.num_of_edps = 2;
    for (int i = 0; i < 2; ++i) {
      dm.backlight_dev[i] = &bd[i];
      // Both devices carry the same manager, so the driver data does not say which panel is meant;
      // the backlight_dev entries do.
      dev_set_drvdata(&bd[i].dev, &dm);
    }
    // Entry 0 stays null, which gives the tests a panel without a link.
    dm.backlight_link[1] = &edp;
  }
};

// PWM limits scale by 257, so 12..255 becomes 3084..65535, and user 128 gives 3084 + 31348 =
// 34432. AUX limits scale by 1000, so 5..500 becomes 5000..500000, and 128 gives 5000 + 248471 =
// 253471. Both directions round to nearest, which lets each level convert back to its user value.
TEST_F(DmMstBacklight, user_levels_scale_to_the_panel_range) {
  struct Case {
    bool aux;
    u32 aux_min, aux_max, user, level;
  } cases[] = {
      {false, 0, 0, 255, 65535}, {false, 0, 0, 0, 3084}, {false, 0, 0, 128, 3084 + (62451u * 128 + 127) / 255},
      {true, 5, 500, 128, 253471}, {true, 5, 500, 0, 5000}, {true, 5, 500, 255, 500000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    dm_backlight_caps caps = {};
    caps.aux_support = c.aux;
    caps.aux_min_input_signal = c.aux_min;
    caps.aux_max_input_signal = c.aux_max;
    caps.min_input_signal = 12;
    caps.max_input_signal = 255;
    EXPECT_EQ(dm_brightness_from_user(&caps, c.user), c.level);
    EXPECT_EQ(dm_brightness_to_user(&caps, c.level), c.user);
  }
  dm_backlight_caps pwm = {.min_input_signal = 12, .max_input_signal = 255};
  // A level below the panel's minimum reads as 0 rather than wrapping around in unsigned
  // arithmetic.
  EXPECT_EQ(dm_brightness_to_user(&pwm, 3083), 0u);
  EXPECT_EQ(dm_brightness_to_user(&pwm, 3084 + 122), 0u);   // under half a step rounds down
  // One user step is 62451 / 255, about 244.9 levels, so the rounding point lies between 122 and
  // 123 above the minimum.
  EXPECT_EQ(dm_brightness_to_user(&pwm, 3084 + 123), 1u);
  // A panel reporting an empty range gives full brightness, not a fault.
  dm_backlight_caps flat = {.min_input_signal = 40, .max_input_signal = 40};
  // Minimum and maximum are both 10280 here, so scaling by their difference would divide by zero.
  EXPECT_EQ(dm_brightness_to_user(&flat, 40 * 257), 255u);
}

TEST_F(DmMstBacklight, the_second_panel_device_drives_the_second_link) {
  bd[1].props.brightness = 255;
  // A caps record left with another range gets the PWM range back.
  dm.backlight_caps[1].min_input_signal = 0;
  dm.backlight_caps[1].max_input_signal = 100;
  int r = -1;
  machine.run_program([&] { r = zeduve_dm_backlight_update_status(&bd[1]); });
  EXPECT_EQ(r, 0);
  // With the stale 0..100 range kept, full brightness would have come out as 100 * 257 = 25700.
  EXPECT_EQ(levels, (std::vector<u32>{65535}));
  EXPECT_EQ(dm.brightness[1], 255u);
  // brightness holds the requested level and actual_brightness the last one applied; the steps
  // below make the two differ.
  EXPECT_EQ(dm.actual_brightness[1], 255u);
  EXPECT_EQ(dm.backlight_caps[1].min_input_signal, 12);

  // The first panel has no link: the request is kept, nothing is applied.
  bd[0].props.brightness = 100;
  std::string board = on_board([&] { r = zeduve_dm_backlight_update_status(&bd[0]); });
  EXPECT_EQ(r, 0);
  EXPECT_EQ(levels.size(), 1u);
  EXPECT_EQ(dm.brightness[0], 100u);
  EXPECT_EQ(dm.actual_brightness[0], 0u);

  // AUX panels go through the nits path, which is not available yet.
  dm.backlight_caps[1].aux_support = true;
  dm.backlight_caps[1].aux_min_input_signal = 5;
  dm.backlight_caps[1].aux_max_input_signal = 500;
  bd[1].props.brightness = 10;
  machine.run_program([&] { (void)zeduve_dm_backlight_update_status(&bd[1]); });
  // Still only the entry from the first step: the AUX request did not fall back to the PWM hook,
  // and the applied level stays 255.
  EXPECT_EQ(levels.size(), 1u);
  EXPECT_EQ(dm.brightness[1], 10u);
  EXPECT_EQ(dm.actual_brightness[1], 255u);
}

// Level 257 * 133 = 34181 lies 31097 above the minimum, and 31097 * 255 / 62451 is about 126.98,
// so 127 proves rounding rather than truncation.
TEST_F(DmMstBacklight, reading_back_converts_the_hardware_level) {
  struct Case {
    int dev;
    bool aux;
    u32 hw;
    int user;
  } cases[] = {
      {1, false, 3084, 0}, {1, false, 65535, 255}, {1, false, 257 * 133, 127},
      {0, false, 65535, 77},   // no link: the requested level
      {1, true, 65535, 77},    // AUX read unavailable: the requested level
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hw);
    // 77 differs from every converted result in the table, so reading it back can only mean the
    // stored request was returned.
    dm.brightness[0] = dm.brightness[1] = 77;
    dm.backlight_caps[c.dev].aux_support = c.aux;
    fake_abm.level = c.hw;
    int r = -1;
    machine.run_program([&] { r = zeduve_dm_backlight_get_brightness(&bd[c.dev]); });
    EXPECT_EQ(r, c.user);
  }
}

// --- PBN ---

TEST(DmMstPbn, peak_pbn_rounds_up_with_the_margin) {
  struct Case {
    u32 kbps;
    int pbn;
  } cases[] = {{1000000, 150}, {0, 0}, {429424, 64}, {429425, 65}, {4294967295u, 640110}};
  for (const Case& c : cases) EXPECT_EQ(dm_kbps_to_peak_pbn(c.kbps), c.pbn) << c.kbps;
}

}  // namespace
}  // namespace dmmst

namespace dmmst {
namespace {

class DmMstPbnLink : public dctest::DcMachineTest {};

// One divider unit is 54 MB/s, or 432000 kbps, of payload after 8b/10b coding. Four HBR3 lanes
// carry 4 * 8.1 Gbps * 0.8 = 25920000 kbps, which gives 60; one lane at the low rate carries
// 1296000 kbps, which gives 3.
TEST_F(DmMstPbnLink, divider_is_the_link_bandwidth_per_time_slot) {
  struct Case {
    orv::dc_lane_count lanes;
    orv::dc_link_rate rate;
    int divider;
  } cases[] = {{orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH3, 60},
               {orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH2, 40},
               {orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH2, 20},
               {orv::LANE_COUNT_ONE, orv::LINK_RATE_LOW, 3}};
  for (const Case& c : cases) {
    orv::dc_link link{};
    // Only the verified capability is filled in, so the divider has to come from there and not
    // from another rate field of the link.
    link.verified_link_cap.lane_count = c.lanes;
    link.verified_link_cap.link_rate = c.rate;
    int divider = -1;
    machine.run_program([&] { divider = orv::dm_mst_pbn_divider(&link); });
    EXPECT_EQ(divider, c.divider) << c.rate;
  }
  EXPECT_EQ(orv::dm_mst_pbn_divider(nullptr), 0);
}

}  // namespace
}  // namespace dmmst

namespace dmmst {
namespace {

// The hot-plug code asks a connector for its MST manager and AUX channel:
// a connector without the DisplayPort glue has neither.  (The glue's own
// record needs the DRM DisplayPort headers, which this test unit cannot
// include beside the Display Core's.)
TEST(DmMstAccessors, connector_without_glue_has_no_manager_or_channel) {
  EXPECT_EQ(orv::zeduve_dm_connector_mst_mgr(nullptr), nullptr);
  EXPECT_EQ(orv::zeduve_dm_connector_dp_aux(nullptr), nullptr);
  orv::zeduve_dm_connector bare{};
  // The flag claims a ready manager, so a null answer has to come from the missing glue and not
  // from the flag.
  bare.mst_mgr_initialized = true;
  EXPECT_EQ(orv::zeduve_dm_connector_mst_mgr(&bare), nullptr);
  EXPECT_EQ(orv::zeduve_dm_connector_dp_aux(&bare), nullptr);
}

}  // namespace
}  // namespace dmmst
