// The BIOS command tables of both parsers: the parameter block each command
// builds for the table revision the image carries, the revision choice, and
// the answers for a failing table, an unknown revision and untranslatable
// ids.  The image's tables record their block in the scratch buffer.
#include <gtest/gtest.h>

#include <memory>

#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "sim/fixtures/dc_bios_cmd_tables.h"
#include "tests/dc/bios_fixture.h"
#include "tests/dc/dmub_rig.h"

namespace dcbios_cmd {

using namespace orv;
using namespace sim::fixtures;
using dcbios::Tables;

// Scratch areas (dwords) the recording tables write to.
constexpr uint8_t FB_DIG = 0, FB_TX = 16, FB_PIX = 32, FB_CRTC = 48, FB_ON = 64, FB_PG = 80, FB_DCE = 96,
                  FB_SMU = 112;

// One zeroed record serves every parser. It is static, so the address handed to zeduve_atom_parse
// stays good after create() returns.
inline card_info* no_card() {
  static card_info c = {};
  return &c;
}

// A parser over an image with command tables, on a device record that
// holds only the image's ATOM context.  Run inside a machine thread.
struct CmdParser {
  // Both the ATOM context and the parser are given raw pointers into these bytes, so the string
  // must not be changed or reassigned while either of them lives.
  std::string image;
  std::unique_ptr<zeduve_device> adev;
  // The ATOM context points straight at this buffer. Tests may refill it in place with std::fill,
  // but resizing it would leave the context with a stale pointer.
  std::vector<uint32_t> scratch;
  // The parser gets the address of this member, so a test can add dc and dmub_srv after create()
  // and the parser sees them on its next call.
  dc_context ctx{};
  dc_bios* bios = nullptr;
  // Builds the ATOM context first, then the parser over the same image. Returns nullptr when the
  // image does not parse; bios and the context pointer are then still null, which the destructor
  // accepts. Meant to be called once per object, since a second call would drop the first parser
  // without destroying it.
  dc_bios* create(const std::string& img, dce_version v) {
    image = img;
    adev.reset(new zeduve_device{});
    atom_context* a = zeduve_atom_parse(no_card(), image.data(), uint32_t(image.size()));
    if (!a) return nullptr;
    // 0xEEEEEEEE marks dwords that no table has written, which is what untouched() looks for. The
    // 256 dwords leave room behind FB_SMU, the highest area, at dword 112.
    scratch.assign(256, 0xEEEEEEEEu);
    a->scratch = scratch.data();
    // The context wants the size in bytes: 256 dwords give 1024. Scratch has to be in place before
    // the parser is created, because creation can already run a command table, as the SMU clock
    // test relies on.
    a->scratch_size_bytes = int(scratch.size() * 4);
    adev->mode_info.atom_context = a;
    ctx.driver_context = adev.get();
    bp_init_data init{&ctx, reinterpret_cast<const uint8_t*>(image.data())};
    bios = dal_bios_parser_create(&init, v);
    return bios;
  }
  // The parser goes before the ATOM context it was created over. The image, the scratch buffer and
  // the device record are members, so they are released after this body and are still valid here.
  // The checks cover an object whose create() failed or was never called.
  ~CmdParser() {
    if (bios) dal_bios_parser_destroy(&bios);
    if (adev && adev->mode_info.atom_context) zeduve_atom_destroy(adev->mode_info.atom_context);
  }
  // Needs a successful create(), since it dereferences bios; the tests therefore ASSERT on the
  // result of create() first.
  const dc_vbios_funcs* f() const { return bios->funcs; }
  // Byte `at` of the block recorded from scratch dword `fb`.
  uint32_t b(uint8_t fb, uint32_t at) const { return (scratch[fb + at / 4] >> (8 * (at % 4))) & 0xFF; }
  // Little-endian word put together from single bytes, so it may start at any offset and cross a
  // dword: w(fb, 3) takes the top byte of one dword and the lowest byte of the next.
  uint32_t w(uint8_t fb, uint32_t at) const { return b(fb, at) | b(fb, at + 1) << 8; }
  uint32_t d(uint8_t fb, uint32_t at) const { return w(fb, at) | w(fb, at + 2) << 16; }
  // Compares just the first dword of the area. Once a table has recorded there the marker is gone,
  // so a test that wants to prove a later call ran nothing must refill scratch before that call.
  bool untouched(uint8_t fb) const { return scratch[fb] == 0xEEEEEEEEu; }
};

// The closing 1, 1 and the object header go together with the legacy parser; dce112_blocks
// confirms the choice by finding pack_data_tables null.
inline std::string legacy_image(const Tables& commands) {
  return dc_bios_image_with_commands({{kTableObjects, legacy_object_header(LegacyObjects{})}}, commands, 1, 1);
}

// Takes data by value because it adds its own object table, replacing one the caller may have put
// under kTableObjects. The 2, 2 image yields the parser whose pack_data_tables is set.
inline std::string fw_image(const Tables& commands, Tables data = {}) {
  DisplayObjectInfo o;
  data[kTableObjects] = display_object_info_table(o);
  return dc_bios_image_with_commands(data, commands, 2, 2);
}

// The tables of a DCE 11.2 board.
inline Tables dce112_commands() {
  // The key is the command table's index and the first argument its revision, which decides the
  // block layout the parser builds. The pair {0, 60000} on table 46 is an answer: the table puts
  // 60000 into dword 0 of the block, which set_dce_clock then reads back.
  return {{4, recording_cmd_table(5, 3, FB_DIG)},   {76, recording_cmd_table(6, 4, FB_TX)},
          {12, recording_cmd_table(7, 3, FB_PIX)},  {39, recording_cmd_table(1, 6, FB_CRTC)},
          {35, recording_cmd_table(1, 1, FB_ON)},   {13, recording_cmd_table(1, 1, FB_PG)},
          {46, recording_cmd_table(1, 2, FB_DCE, {{0, 60000}})}};
}

// Order matters: id, enum, type. The same id under another type is a different object, and some
// commands below refuse it or code it as 0.
inline graphics_object_id obj(uint32_t id, uint32_t en, uint32_t type) { return dal_graphics_object_id_init(id, en, type); }

// One parser runs the commands in sequence. Commands record into separate areas, so a block is not
// disturbed by the others, while a repeated command overwrites its own earlier block.
TEST(DcBiosCmdLegacy, dce112_blocks) {
  dcbios::on_machine([] {
    CmdParser p;
    ASSERT_NE(p.create(legacy_image(dce112_commands()), DCE_VERSION_11_2), nullptr);
    ASSERT_EQ(p.f()->pack_data_tables, nullptr);   // the legacy parser

    // DIG encoder control, revision 5: HDMI at 12 bits scales the clock.
    bios_encoder_control enc{};
    enc.action = ENCODER_CONTROL_SETUP;
    enc.engine_id = 2;
    enc.signal = SIGNAL_TYPE_HDMI_TYPE_A;
    enc.lanes_number = 4;
    enc.color_depth = 4;
    enc.pixel_clock = 297000;
    EXPECT_EQ(p.f()->encoder_control(p.bios, &enc), BP_RESULT_OK);
    EXPECT_EQ(p.b(FB_DIG, 0), 2u);
    EXPECT_EQ(p.b(FB_DIG, 1), 0x0Fu);
    EXPECT_EQ(p.b(FB_DIG, 2), 3u);
    EXPECT_EQ(p.b(FB_DIG, 3), 4u);
    // The block counts in 10 kHz units: 297000 kHz is 29700, and 36 bits per pixel over 24 makes
    // it 44550.
    EXPECT_EQ(p.d(FB_DIG, 4), 29700u * 36 / 24);
    EXPECT_EQ(p.b(FB_DIG, 8), 4u);

    // Transmitter control, revision 6: HDMI 600000 kHz at 12 bits gives 90000.
    bios_transmitter_control tx{};
    tx.action = ENCODER_CONTROL_ENABLE;
    tx.transmitter = 2;
    tx.lanes_number = 4;
    tx.signal = SIGNAL_TYPE_HDMI_TYPE_A;
    tx.color_depth = 4;
    tx.hpd_sel = 1;
    tx.engine_id = 3;
    tx.connector_obj_id = obj(0x0C, 1, OBJECT_TYPE_CONNECTOR);
    tx.pixel_clock = 600000;
    EXPECT_EQ(p.f()->transmitter_control(p.bios, &tx), BP_RESULT_OK);
    EXPECT_EQ(p.b(FB_TX, 0), 2u);
    EXPECT_EQ(p.b(FB_TX, 1), 1u);
    EXPECT_EQ(p.b(FB_TX, 2), 3u);   // dig mode HDMI
    EXPECT_EQ(p.b(FB_TX, 3), 4u);
    EXPECT_EQ(p.d(FB_TX, 4), 90000u);
    // The hot-plug pin is coded one higher than hpd_sel: 1 is written as 2.
    EXPECT_EQ(p.b(FB_TX, 8), 2u);
    EXPECT_EQ(p.b(FB_TX, 9), 0u);   // DIG select is the link encoder's
    EXPECT_EQ(p.b(FB_TX, 10), 0x0Cu);
    EXPECT_EQ(p.d(FB_TX, 12), 0u);
    // Action 11 carries the lane settings in place of the dig mode.
    tx.action = 11;
    tx.lane_settings = 0x1B;
    tx.signal = SIGNAL_TYPE_DISPLAY_PORT;
    EXPECT_EQ(p.f()->transmitter_control(p.bios, &tx), BP_RESULT_OK);
    EXPECT_EQ(p.b(FB_TX, 2), 0x1Bu);
    // With DisplayPort the colour depth no longer scales the clock, although color_depth is still
    // 4: 600000 kHz is plain 60000.
    EXPECT_EQ(p.d(FB_TX, 4), 60000u);

    // Set pixel clock, revision 7.
    bios_pixel_clock_params pc{};
    pc.controller_id = 2;
    pc.pll_id = CLOCK_SOURCE_COMBO_PHY_PLL0 + 1;
    pc.signal_type = SIGNAL_TYPE_DVI_DUAL_LINK;
    pc.target_pixel_clock_100hz = 2685000;
    pc.encoder_object_id = obj(0x1E, 1, OBJECT_TYPE_ENCODER);   // encoder 13
    // Overwrites the id that obj() was given and keeps the encoder type. Id 13 goes in and byte 5
    // must read 0x1E, so the byte is a translation of the id and not a copy.
    pc.encoder_object_id.id = 13;
    pc.color_depth = 2;
    pc.flags = BP_PIXEL_CLOCK_FORCE_PROGRAMMING | BP_PIXEL_CLOCK_SET_EXTERNAL_REF_DIV_SRC |
               BP_PIXEL_CLOCK_PROGRAM_PHY_PLL_ONLY | BP_PIXEL_CLOCK_SUPPORT_YUV_420;
    EXPECT_EQ(p.f()->set_pixel_clock(p.bios, &pc), BP_RESULT_OK);
    // Revision 7 takes the clock in the caller's own 100 Hz units, so 2685000 (268.5 MHz) passes
    // through unscaled. The older revisions tested below divide it by 100 to get 10 kHz.
    EXPECT_EQ(p.d(FB_PIX, 0), 2685000u);
    EXPECT_EQ(p.b(FB_PIX, 4), 21u);
    EXPECT_EQ(p.b(FB_PIX, 5), 0x1Eu);
    EXPECT_EQ(p.b(FB_PIX, 6), 2u);
    // 0x3F in total. The external reference divider source fills the two-bit field 0x30, the other
    // three flags set one bit apiece, and the dual-link DVI signal adds the remaining one.
    EXPECT_EQ(p.b(FB_PIX, 7), 0x01u | 0x30 | 0x02 | 0x04 | 0x08);
    // Controllers are counted from 1 and their codes from 0, so controller 2 is written as 1.
    EXPECT_EQ(p.b(FB_PIX, 8), 1u);
    EXPECT_EQ(p.b(FB_PIX, 9), 2u);
    // PLL0 does not translate on DCE 11.2: failure without running the table.
    std::fill(p.scratch.begin(), p.scratch.end(), 0xEEEEEEEEu);
    pc.pll_id = CLOCK_SOURCE_ID_PLL0;
    EXPECT_EQ(p.f()->set_pixel_clock(p.bios, &pc), BP_RESULT_FAILURE);
    EXPECT_TRUE(p.untouched(FB_PIX));
    // Replaces the refused PLL0, so that controller 9 is what fails this time. The scratch needs
    // no new fill, as the previous call ran nothing.
    pc.pll_id = CLOCK_SOURCE_ID_DFS;
    pc.controller_id = 9;
    EXPECT_EQ(p.f()->set_pixel_clock(p.bios, &pc), BP_RESULT_FAILURE);
    EXPECT_TRUE(p.untouched(FB_PIX));

    // Set CRTC timing, revision 1 (table 49 absent).
    bios_crtc_timing_params t{};
    t.controller_id = 1;
    t.h_total = 2200, t.h_addressable = 1920, t.h_sync_start = 2008, t.h_sync_width = 44;
    t.v_total = 1125, t.v_addressable = 1080, t.v_sync_start = 1084, t.v_sync_width = 5;
    t.h_overscan_left = 1, t.h_overscan_right = 2, t.v_overscan_top = 3, t.v_overscan_bottom = 4;
    t.flags = BP_CRTC_TIMING_INTERLACE | BP_CRTC_TIMING_HSYNC_POSITIVE;
    EXPECT_EQ(p.f()->program_crtc_timing(p.bios, &t), BP_RESULT_OK);
    // Interlace moves the vertical sync start one line on, from 1084 to 1085, and sets 0x80. The
    // 0x4 is the vertical sync polarity: the bit means negative, and it is set because
    // BP_CRTC_TIMING_VSYNC_POSITIVE is absent. The positive horizontal sync leaves its bit clear.
    const uint32_t words[] = {2200, 1920, 2008, 44, 1125, 1080, 1085, 5, 0x4 | 0x80};
    for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(p.w(FB_CRTC, 2 * i), words[i]) << i;
    EXPECT_EQ(p.b(FB_CRTC, 18), 0u);
    // The overscan bytes are stored right, left, bottom, top, which is not the order in which the
    // parameters were filled in above.
    EXPECT_EQ(p.b(FB_CRTC, 19), 2u);
    EXPECT_EQ(p.b(FB_CRTC, 20), 1u);
    EXPECT_EQ(p.b(FB_CRTC, 21), 4u);
    EXPECT_EQ(p.b(FB_CRTC, 22), 3u);

    // Enable CRTC and power gating; an unknown controller is bad input.
    EXPECT_EQ(p.f()->enable_crtc(p.bios, 3, true), BP_RESULT_OK);
    // The low byte is the controller code, 2 for controller 3, and the high byte is 1 for enable.
    EXPECT_EQ(p.w(FB_ON, 0), 0x0102u);
    EXPECT_EQ(p.f()->enable_crtc(p.bios, 9, true), BP_RESULT_BADINPUT);
    EXPECT_EQ(p.f()->enable_disp_power_gating(p.bios, 7, 2), BP_RESULT_OK);
    // Both arguments are translated: controller 7 becomes 0x10 in the low byte and action 2
    // becomes 7 in the high byte. Controller 8 has no code, hence the refusal below.
    EXPECT_EQ(p.w(FB_PG, 0), 0x0710u);
    EXPECT_EQ(p.f()->enable_disp_power_gating(p.bios, 8, 1), BP_RESULT_BADINPUT);

    // Set DCE clock: the table's answer (10 kHz) becomes the clock.
    bios_dce_clock_params dc{};
    dc.pll_id = CLOCK_SOURCE_ID_DFS;
    dc.clock_type = DCECLOCK_TYPE_DISPLAY_CLOCK;
    dc.target_clock_frequency = 643000;
    EXPECT_EQ(p.f()->set_dce_clock(p.bios, &dc), BP_RESULT_OK);
    EXPECT_EQ(p.d(FB_DCE, 0), 64300u);
    EXPECT_EQ(p.b(FB_DCE, 4), 0u);
    EXPECT_EQ(p.b(FB_DCE, 5), 8u);
    // target_clock_frequency is input and output. 643000 kHz goes out as 64300, the table answers
    // 60000, and the caller's field ends up at 600000 kHz, so a caller that needs its request must
    // keep a copy.
    EXPECT_EQ(dc.target_clock_frequency, 600000u);
    // The DP reference clock: no clock, flags combined with OR.
    dc.clock_type = DCECLOCK_TYPE_DPREFCLK;
    // The input bit positions are not the table's codes: 0x0A goes in, and byte 6 holds 3.
    dc.flags = (1u << 1) | (1u << 3);
    // A nonzero request must still leave dword 0 of the block at 0 for this clock type.
    dc.target_clock_frequency = 600000;
    EXPECT_EQ(p.f()->set_dce_clock(p.bios, &dc), BP_RESULT_OK);
    EXPECT_EQ(p.d(FB_DCE, 0), 0u);
    EXPECT_EQ(p.b(FB_DCE, 4), 1u);
    EXPECT_EQ(p.b(FB_DCE, 6), 3u);
    // This command reports an untranslatable PLL as BADINPUT, where set_pixel_clock above reports
    // FAILURE.
    dc.pll_id = CLOCK_SOURCE_ID_PLL1;
    EXPECT_EQ(p.f()->set_dce_clock(p.bios, &dc), BP_RESULT_BADINPUT);
  });
}

// on_machine returns the log lines, which are checked after the parser is gone. An ASSERT that
// fails inside the lambda leaves just the lambda, so the line checks at the end still run.
TEST(DcBiosCmdLegacy, revision_choice) {
  std::vector<std::string> lines = dcbios::on_machine([] {
    // DIG revision 4, detailed timing revision 3, a failing enable-CRTC table,
    // transmitter revision 7 and pixel clock revision 2 without an implementation.
    Tables c = {{4, recording_cmd_table(4, 2, FB_DIG)},   {49, recording_cmd_table(3, 6, FB_CRTC)},
                {39, recording_cmd_table(1, 6, FB_TX)},   {35, failing_cmd_table(1)},
                {76, recording_cmd_table(7, 4, FB_TX)},   {12, recording_cmd_table(2, 3, FB_PIX)},
                {13, recording_cmd_table(2, 1, FB_PG)}};
    CmdParser p;
    ASSERT_NE(p.create(legacy_image(c), DCE_VERSION_11_0), nullptr);
    bios_encoder_control enc{};
    enc.action = ENCODER_CONTROL_ENABLE;
    enc.engine_id = 5;
    enc.signal = SIGNAL_TYPE_DISPLAY_PORT;
    // For DisplayPort the audio switch changes the mode byte to 5; dce10_revisions expects the
    // same value from the revision 5 block.
    enc.enable_dp_audio = 1;
    enc.lanes_number = 8;
    enc.color_depth = 6;
    enc.pixel_clock = 270000;
    EXPECT_EQ(p.f()->encoder_control(p.bios, &enc), BP_RESULT_OK);
    EXPECT_EQ(p.w(FB_DIG, 0), 27000u);
    // Engine 5 sits in bits 4 and up, giving 0x50, and bit 0 marks more than four lanes.
    EXPECT_EQ(p.b(FB_DIG, 2), 0x51u);
    EXPECT_EQ(p.b(FB_DIG, 3), 1u);
    EXPECT_EQ(p.b(FB_DIG, 4), 5u);
    EXPECT_EQ(p.b(FB_DIG, 5), 8u);
    // The depth is translated: color_depth 6 is coded 5, while the values 3 and 4 used with
    // revision 5 come out unchanged.
    EXPECT_EQ(p.b(FB_DIG, 6), 5u);
    enc.lanes_number = 4;   // four lanes are not the dual-link configuration
    EXPECT_EQ(p.f()->encoder_control(p.bios, &enc), BP_RESULT_OK);
    EXPECT_EQ(p.b(FB_DIG, 2), 0x50u);

    bios_crtc_timing_params t{};
    t.controller_id = 2;
    t.h_total = 2200, t.h_addressable = 1920, t.h_sync_start = 2008, t.h_sync_width = 44;
    t.v_total = 1125, t.v_addressable = 1080, t.v_sync_start = 1084, t.v_sync_width = 5;
    t.flags = BP_CRTC_TIMING_HSYNC_POSITIVE | BP_CRTC_TIMING_VSYNC_POSITIVE | BP_CRTC_TIMING_HORZ_COUNT_BY_TWO;
    EXPECT_EQ(p.f()->program_crtc_timing(p.bios, &t), BP_RESULT_OK);
    // Revision 3 describes blanking and offsets where table 39 takes totals and positions: 2200 -
    // 1920 = 280 and 1125 - 1080 = 45 are the blanking, 2008 - 1920 = 88 and 1084 - 1080 = 4 the
    // distance from the active area to sync. Both polarities are positive and set no bit, so 0x100
    // comes from counting by two.
    const uint32_t words[] = {1920, 280, 1080, 45, 88, 44, 4, 5, 0x100};
    for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(p.w(FB_CRTC, 2 * i), words[i]) << i;
    EXPECT_EQ(p.b(FB_CRTC, 20), 1u);

    EXPECT_EQ(p.f()->enable_crtc(p.bios, 1, false), BP_RESULT_FAILURE);   // the table failed
    // Zeroed parameters are enough from here on: with no implementation for the table's revision,
    // the calls fail whatever the block would hold.
    bios_transmitter_control tx{};
    EXPECT_EQ(p.f()->transmitter_control(p.bios, &tx), BP_RESULT_FAILURE);
    bios_pixel_clock_params pc{};
    EXPECT_EQ(p.f()->set_pixel_clock(p.bios, &pc), BP_RESULT_FAILURE);
    EXPECT_EQ(p.f()->enable_disp_power_gating(p.bios, 1, 1), BP_RESULT_FAILURE);
    bios_dce_clock_params dc{};
    EXPECT_EQ(p.f()->set_dce_clock(p.bios, &dc), BP_RESULT_FAILURE);
    // Table 39 records into this area as well, so the intact marker also shows that the timing
    // call above used table 49 and did not run table 39 besides.
    EXPECT_TRUE(p.untouched(FB_TX));
    EXPECT_TRUE(p.untouched(FB_PIX));
    EXPECT_TRUE(p.untouched(FB_PG));
  });
  EXPECT_TRUE(dcbios::has_line(lines, "Don't have transmitter_control for v7"));
  EXPECT_TRUE(dcbios::has_line(lines, "Don't have set_pixel_clock for v2"));
  EXPECT_TRUE(dcbios::has_line(lines, "Don't enable_disp_power_gating enable_crtc for v2"));
  // The image has no table for set_dce_clock, and an absent table is reported as revision 0.
  EXPECT_TRUE(dcbios::has_line(lines, "Don't have set_dce_clock for v0"));
  // Enable CRTC has a known revision whose table fails when run. That is a different failure from
  // a missing implementation, so it must not produce this line.
  EXPECT_FALSE(dcbios::has_line(lines, "Don't have enable_crtc"));
}

// Two parsers, each in its own scope, so the first is destroyed before the second is created.
TEST(DcBiosCmdLegacy, no_timing_command_and_no_helper) {
  std::vector<std::string> lines = dcbios::on_machine([] {
    // Table 49 revision 4 hides table 39 revision 1.
    {
      CmdParser p;
      ASSERT_NE(p.create(legacy_image({{49, recording_cmd_table(4, 6, FB_CRTC)},
                                       {39, recording_cmd_table(1, 6, FB_CRTC)}}),
                         DCE_VERSION_11_0),
                nullptr);
      bios_crtc_timing_params t{};
      EXPECT_EQ(p.f()->program_crtc_timing(p.bios, &t), BP_RESULT_FAILURE);
      // Both tables record into FB_CRTC, so one check proves that neither the unknown revision nor
      // the older table ran.
      EXPECT_TRUE(p.untouched(FB_CRTC));
    }
    // A generation without a helper table runs nothing.
    {
      CmdParser p;
      // dce112_blocks runs these same tables successfully under DCE 11.2, which leaves the version
      // as the cause of the failures below.
      ASSERT_NE(p.create(legacy_image(dce112_commands()), DCE_VERSION_12_0), nullptr);
      EXPECT_EQ(p.f()->enable_crtc(p.bios, 1, true), BP_RESULT_FAILURE);
      bios_encoder_control enc{};
      EXPECT_EQ(p.f()->encoder_control(p.bios, &enc), BP_RESULT_FAILURE);
      EXPECT_TRUE(p.untouched(FB_ON));
      EXPECT_TRUE(p.untouched(FB_DIG));
    }
  });
  EXPECT_TRUE(dcbios::has_line(lines, "Don't have set_crtc_timing for dtd v4"));
  EXPECT_TRUE(dcbios::has_line(lines, "init_transmitter_control():"));
}

// The older revisions a DCE 8 board carries.
TEST(DcBiosCmdLegacy, dce8_revisions) {
  std::vector<std::string> lines = dcbios::on_machine([] {
    // The answers of table 17 are dword 0 = 13500, the adjusted clock, and dword 1 = 0x0302, whose
    // low byte is the reference divider 2 and next byte the post divider 3.
    Tables c = {{74, recording_cmd_table(1, 2, FB_DIG)},
                {76, recording_cmd_table(2, 1, FB_TX)},
                {12, recording_cmd_table(3, 3, FB_PIX)},
                {17, recording_cmd_table(3, 2, FB_CRTC, {{0, 13500}, {1, 0x0302}})},
                {65, recording_cmd_table(3, 2, FB_PG)}};
    CmdParser p;
    ASSERT_NE(p.create(legacy_image(c), DCE_VERSION_8_0), nullptr);
    // Engine 0 goes to DIG1; engine 1 fails, table 75 being absent.
    bios_encoder_control enc{};
    enc.action = ENCODER_CONTROL_ENABLE;
    enc.transmitter = 5;
    enc.signal = SIGNAL_TYPE_DVI_SINGLE_LINK;
    enc.lanes_number = 4;
    enc.pixel_clock = 65000;
    EXPECT_EQ(p.f()->encoder_control(p.bios, &enc), BP_RESULT_OK);
    EXPECT_EQ(p.w(FB_DIG, 0), 6500u);
    // Transmitters are coded as pairs of links: 5 is the second link (0x04) of pair 2 (2 << 3).
    // The clock above is again in 10 kHz units.
    EXPECT_EQ(p.b(FB_DIG, 2), 0x04u | 2 << 3);
    EXPECT_EQ(p.b(FB_DIG, 4), 2u);
    enc.engine_id = 1;
    EXPECT_EQ(p.f()->encoder_control(p.bios, &enc), BP_RESULT_FAILURE);

    // Transmitter revision 2: six lanes halve the clock and set dual link.
    bios_transmitter_control tx{};
    tx.action = ENCODER_CONTROL_ENABLE;
    tx.transmitter = 3;
    tx.lanes_number = 6;
    tx.engine_id = 1;
    tx.coherent = 1;
    tx.pixel_clock = 330000;
    tx.connector_obj_id = obj(19, 1, OBJECT_TYPE_CONNECTOR);
    EXPECT_EQ(p.f()->transmitter_control(p.bios, &tx), BP_RESULT_OK);
    EXPECT_EQ(p.w(FB_TX, 0), 16500u);
    // From the low bit: dual link, coherent, second link, engine 1, DisplayPort connector (id 19),
    // then the pair number in bits 6 and 7. Transmitter 3 is the second link of pair 1, hence 0x04
    // together with 1 << 6.
    EXPECT_EQ(p.b(FB_TX, 2), 0x01u | 0x02 | 0x04 | 0x08 | 0x10 | 1 << 6);
    EXPECT_EQ(p.b(FB_TX, 3), 1u);
    // Initialise on a dual-link DVI connector carries its id.
    tx.action = 7;
    // Back to four lanes, so the dual-link bit checked below can come from the connector alone.
    tx.lanes_number = 4;
    tx.connector_obj_id = obj(2, 1, OBJECT_TYPE_CONNECTOR);
    EXPECT_EQ(p.f()->transmitter_control(p.bios, &tx), BP_RESULT_OK);
    // For action 7 the first word is the connector id and not the clock, so 2 stands where 16500
    // was before.
    EXPECT_EQ(p.w(FB_TX, 0), 2u);
    EXPECT_EQ(p.b(FB_TX, 2) & 1, 1u);
    tx.transmitter = 6;
    // FB_TX still holds the block of the previous call; without the refill the untouched check
    // could not tell whether the refused call ran.
    std::fill(p.scratch.begin(), p.scratch.end(), 0xEEEEEEEEu);
    EXPECT_EQ(p.f()->transmitter_control(p.bios, &tx), BP_RESULT_BADINPUT);
    EXPECT_TRUE(p.untouched(FB_TX));

    // Set pixel clock revision 3: PLL1 and PLL2 only.
    bios_pixel_clock_params pc{};
    pc.controller_id = 1;
    pc.pll_id = CLOCK_SOURCE_ID_PLL2;
    pc.target_pixel_clock_100hz = 1485000;
    pc.reference_divider = 2;
    pc.feedback_divider = 110;
    pc.pixel_clock_post_divider = 5;
    pc.fractional_feedback_divider = 300000;
    pc.signal_type = SIGNAL_TYPE_HDMI_TYPE_A;
    pc.flags = BP_PIXEL_CLOCK_FORCE_PROGRAMMING | BP_PIXEL_CLOCK_USE_E_CLOCK_AS_SOURCE;
    EXPECT_EQ(p.f()->set_pixel_clock(p.bios, &pc), BP_RESULT_OK);
    EXPECT_EQ(p.w(FB_PIX, 0), 14850u);
    EXPECT_EQ(p.w(FB_PIX, 2), 2u);
    EXPECT_EQ(p.w(FB_PIX, 4), 110u);
    EXPECT_EQ(p.b(FB_PIX, 6), 5u);
    // The fractional divider is cut to one decimal digit: 300000 / 100000 = 3. Revision 5 has room
    // for the full value.
    EXPECT_EQ(p.b(FB_PIX, 7), 3u);
    EXPECT_EQ(p.b(FB_PIX, 8), 1u);
    EXPECT_EQ(p.b(FB_PIX, 10), 3u);
    EXPECT_EQ(p.b(FB_PIX, 11), 0x01u | 0x08 | 0x04);
    pc.pll_id = CLOCK_SOURCE_ID_PLL0;
    EXPECT_EQ(p.f()->set_pixel_clock(p.bios, &pc), BP_RESULT_BADINPUT);

    // Adjust display PLL revision 3: the answer scales the clock; dividers back.
    bios_adjust_pixel_clock_params ad{};
    ad.signal_type = SIGNAL_TYPE_DVI_DUAL_LINK;
    ad.pixel_clock = 270000;
    ad.ss_enable = 1;
    EXPECT_EQ(p.f()->adjust_pixel_clock(p.bios, &ad), BP_RESULT_OK);
    EXPECT_EQ(p.w(FB_CRTC, 0), 27000u);
    // Two bits, one for ss_enable and one for the dual-link signal.
    EXPECT_EQ(p.b(FB_CRTC, 4), 0x50u);
    // The request is scaled by answer over requested value: 270000 * 13500 / 27000 = 135000.
    EXPECT_EQ(ad.adjusted_pixel_clock, 135000u);
    EXPECT_EQ(ad.reference_divider, 2u);
    EXPECT_EQ(ad.pixel_clock_post_divider, 3u);
    // 9 kHz is 0 in the block's 10 kHz units, so there is nothing to scale by. The call still
    // succeeds, and the 135000 left from the previous call must be replaced by 0.
    ad.pixel_clock = 9;
    EXPECT_EQ(p.f()->adjust_pixel_clock(p.bios, &ad), BP_RESULT_OK);
    EXPECT_EQ(ad.adjusted_pixel_clock, 0u);

    // Spread spectrum revision 3: PLL0 is type 8; an unknown PLL runs nothing.
    bios_ss_params ss{};
    ss.pll_id = CLOCK_SOURCE_ID_PLL0;
    ss.fractional_amount = 0x123;
    // Wider than its four-bit field on purpose of the check: 0x1F is cut to 0xF and joins the
    // feedback amount 0x42 as 0x0F42.
    ss.ds_frac.fraction_amount = 0x1F;
    ss.ds_frac.feedback_amount = 0x42;
    ss.ds_frac.fractional_size = 77;
    ss.flags = 3;
    EXPECT_EQ(p.f()->enable_spread_spectrum_on_ppll(p.bios, &ss, true), BP_RESULT_OK);
    EXPECT_EQ(p.w(FB_PG, 0), 0x123u);
    EXPECT_EQ(p.b(FB_PG, 2), 8u | 3);
    EXPECT_EQ(p.b(FB_PG, 3), 1u);
    EXPECT_EQ(p.w(FB_PG, 4), 0x0F42u);
    EXPECT_EQ(p.w(FB_PG, 6), 77u);
    ss.pll_id = CLOCK_SOURCE_ID_DFS;
    std::fill(p.scratch.begin(), p.scratch.end(), 0xEEEEEEEEu);
    EXPECT_EQ(p.f()->enable_spread_spectrum_on_ppll(p.bios, &ss, true), BP_RESULT_FAILURE);
    EXPECT_TRUE(p.untouched(FB_PG));
    // Revision 3 of table 12 has no program-clock command.
    EXPECT_EQ(p.f()->program_clock(p.bios, &pc), BP_RESULT_FAILURE);
  });
  EXPECT_TRUE(dcbios::has_line(lines, "Don't have program_clock for v3"));
  EXPECT_TRUE(dcbios::has_line(lines, "adjust_display_pll_v3():"));
  EXPECT_TRUE(dcbios::has_line(lines, "enable_spread_spectrum_on_ppll_v3():"));
}

// Spread spectrum revision 2: the PLL picks the type byte; enabling with a
// percentage fills the amount, step and the external/centre bits, anything
// else sends the type alone.
TEST(DcBiosCmdLegacy, spread_spectrum_v2) {
  // One call and the block it must leave. want_type is the PLL's code, 0x00 for PLL1 and 0x04 for
  // PLL2, with the flag bits 3 added when spread spectrum is really switched on, so PLL2 gives
  // 0x07 on and 0x04 off.
  struct Case {
    const char* name;
    uint32_t pll;
    uint32_t percentage;
    bool enable;
    uint32_t want_pct, want_type, want_enable, want_amount, want_step;
  };
  // Enabling with percentage 0 counts as off. A PLL other than PLL2 is coded like PLL1, as the
  // last row shows with PLL0; revision 3 in dce8_revisions gives PLL0 its own code and refuses the
  // DFS.
  const Case cases[] = {
      {"PLL1 on", CLOCK_SOURCE_ID_PLL1, 250, true, 250, 0x03, 1, 0x0A42, 77},
      {"PLL2 on", CLOCK_SOURCE_ID_PLL2, 250, true, 250, 0x07, 1, 0x0A42, 77},
      {"PLL2 off", CLOCK_SOURCE_ID_PLL2, 250, false, 0, 0x04, 0, 0, 0},
      {"PLL1 without percentage", CLOCK_SOURCE_ID_PLL1, 0, true, 0, 0x00, 0, 0, 0},
      {"other PLL", CLOCK_SOURCE_ID_PLL0, 250, true, 250, 0x03, 1, 0x0A42, 77},
  };
  std::vector<std::string> lines = dcbios::on_machine([&] {
    Tables c = {{65, recording_cmd_table(2, 2, FB_PG)}};
    CmdParser p;
    ASSERT_NE(p.create(legacy_image(c), DCE_VERSION_10_0), nullptr);
    for (const Case& k : cases) {
      SCOPED_TRACE(k.name);
      bios_ss_params ss{};
      ss.pll_id = k.pll;
      ss.percentage = k.percentage;
      ss.fractional_amount = 0x999;   // revision 3's field: not used
      // Only the low four bits fit the field: 0x3A becomes 0xA, and with the feedback amount 0x42
      // the word is 0x0A42.
      ss.ds_frac.fraction_amount = 0x3A;
      ss.ds_frac.feedback_amount = 0x42;
      ss.ds_frac.fractional_size = 77;
      ss.flags = 3;
      // The rows share one parser. Clearing the area first means the zeros expected for the off
      // rows were written by that row's own run.
      std::fill(p.scratch.begin(), p.scratch.end(), 0xEEEEEEEEu);
      EXPECT_EQ(p.f()->enable_spread_spectrum_on_ppll(p.bios, &ss, k.enable), BP_RESULT_OK);
      EXPECT_EQ(p.w(FB_PG, 0), k.want_pct);
      EXPECT_EQ(p.b(FB_PG, 2), k.want_type);
      EXPECT_EQ(p.b(FB_PG, 3), k.want_enable);
      EXPECT_EQ(p.w(FB_PG, 4), k.want_amount);
      EXPECT_EQ(p.w(FB_PG, 6), k.want_step);
    }
    // A null parameter pointer is answered with FAILURE even though the table's revision is
    // supported.
    EXPECT_EQ(p.f()->enable_spread_spectrum_on_ppll(p.bios, nullptr, true), BP_RESULT_FAILURE);
  });
  EXPECT_TRUE(dcbios::has_line(lines, "enable_spread_spectrum_on_ppll_v2():"));
}

TEST(DcBiosCmdLegacy, program_clock_and_transmitter_v4) {
  dcbios::on_machine([] {
    Tables c = {{12, recording_cmd_table(6, 3, FB_PIX, {{0, 62500}})}, {76, recording_cmd_table(4, 2, FB_TX)}};
    CmdParser p;
    ASSERT_NE(p.create(legacy_image(c), DCE_VERSION_6_4), nullptr);
    bios_pixel_clock_params pc{};
    pc.pll_id = CLOCK_SOURCE_ID_DFS;
    // Given in 100 Hz units: 6000000 is 600 MHz, which the block carries as 60000 in 10 kHz units.
    pc.target_pixel_clock_100hz = 6000000;
    pc.flags = BP_PIXEL_CLOCK_SET_EXTERNAL_REF_DIV_SRC | BP_PIXEL_CLOCK_PROGRAM_DFS_BYPASS;
    EXPECT_EQ(p.f()->program_clock(p.bios, &pc), BP_RESULT_OK);
    EXPECT_EQ(p.d(FB_PIX, 0), 60000u);
    EXPECT_EQ(p.b(FB_PIX, 8), 8u);
    EXPECT_EQ(p.b(FB_PIX, 11), 0x50u);
    // The table's answer of 62500 in 10 kHz units comes back here in kHz, while
    // target_pixel_clock_100hz keeps its finer unit. Mixing the two fields up is a factor of ten.
    EXPECT_EQ(pc.dfs_bypass_display_clock, 625000u);
    pc.pll_id = CLOCK_SOURCE_ID_DCPLL;
    EXPECT_EQ(p.f()->program_clock(p.bios, &pc), BP_RESULT_BADINPUT);

    // Revision 4: the reference clock source sits in bits 4-5; dual link for
    // any action but 11 on a dual-link connector.
    bios_transmitter_control tx{};
    tx.action = ENCODER_CONTROL_ENABLE;
    tx.transmitter = 4;
    tx.lanes_number = 4;
    tx.pll_id = CLOCK_SOURCE_ID_EXTERNAL;
    tx.pixel_clock = 100000;
    tx.connector_obj_id = obj(4, 1, OBJECT_TYPE_CONNECTOR);
    EXPECT_EQ(p.f()->transmitter_control(p.bios, &tx), BP_RESULT_OK);
    EXPECT_EQ(p.w(FB_TX, 0), 10000u);
    // Dual link comes from connector id 4, the external clock is code 3 in bits 4 and 5, and
    // transmitter 4 is the first link of pair 2, so the second-link bit 0x04 stays clear.
    EXPECT_EQ(p.b(FB_TX, 2), 0x01u | 3 << 4 | 2 << 6);
    EXPECT_EQ(p.b(FB_TX, 4), 4u);
    // Connector id 3 is not a dual-link type, so with the same action and lane count bit 0 is now
    // clear.
    tx.connector_obj_id = obj(3, 1, OBJECT_TYPE_CONNECTOR);
    EXPECT_EQ(p.f()->transmitter_control(p.bios, &tx), BP_RESULT_OK);
    EXPECT_EQ(p.b(FB_TX, 2) & 1, 0u);
    tx.pll_id = CLOCK_SOURCE_ID_PLL0;   // no reference-clock code
    EXPECT_EQ(p.f()->transmitter_control(p.bios, &tx), BP_RESULT_BADINPUT);
    // PLL1 does have a reference-clock code, so the refusal that follows is due to transmitter 6.
    tx.pll_id = CLOCK_SOURCE_ID_PLL1;
    tx.transmitter = 6;
    EXPECT_EQ(p.f()->transmitter_control(p.bios, &tx), BP_RESULT_BADINPUT);
  });
}

TEST(DcBiosCmdLegacy, dce10_revisions) {
  dcbios::on_machine([] {
    // Tables 24 and 68 may record into neighbouring dwords, FB_ON and FB_ON + 1, because the DAC
    // blocks are a single dword.
    Tables c = {{4, recording_cmd_table(5, 3, FB_DIG)},  {12, recording_cmd_table(5, 4, FB_PIX)},
                {76, recording_cmd_table(5, 3, FB_TX)},  {65, recording_cmd_table(1, 2, FB_PG)},
                {24, recording_cmd_table(1, 1, FB_ON)},  {68, recording_cmd_table(1, 1, FB_ON + 1)},
                {50, recording_cmd_table(3, 2, FB_CRTC)}};
    CmdParser p;
    ASSERT_NE(p.create(legacy_image(c), DCE_VERSION_10_0), nullptr);
    // The enclosing parser object, needed to reach cmd_tbl entries that dc_vbios_funcs does not
    // offer. p still owns it.
    bios_parser* bp = BP_FROM_DCB(p.bios);

    bios_encoder_control enc{};
    enc.signal = SIGNAL_TYPE_DISPLAY_PORT;
    enc.enable_dp_audio = 1;
    EXPECT_EQ(p.f()->encoder_control(p.bios, &enc), BP_RESULT_OK);
    EXPECT_EQ(p.b(FB_DIG, 2), 5u);

    // Set pixel clock revision 5: HDMI at colour depth 1 sets bit 3.
    bios_pixel_clock_params pc{};
    pc.controller_id = 2;
    pc.pll_id = CLOCK_SOURCE_ID_PLL0;
    pc.signal_type = SIGNAL_TYPE_HDMI_TYPE_A;
    pc.color_depth = 1;
    pc.target_pixel_clock_100hz = 742500;
    pc.feedback_divider = 300;
    pc.pixel_clock_post_divider = 7;
    pc.reference_divider = 3;
    pc.fractional_feedback_divider = 123456;
    pc.encoder_object_id = obj(9, 1, OBJECT_TYPE_ENCODER);
    pc.flags = BP_PIXEL_CLOCK_FORCE_PROGRAMMING | BP_PIXEL_CLOCK_SET_EXTERNAL_REF_DIV_SRC;
    EXPECT_EQ(p.f()->set_pixel_clock(p.bios, &pc), BP_RESULT_OK);
    EXPECT_EQ(p.b(FB_PIX, 0), 1u);
    EXPECT_EQ(p.w(FB_PIX, 2), 7425u);
    EXPECT_EQ(p.w(FB_PIX, 4), 300u);
    EXPECT_EQ(p.b(FB_PIX, 6), 7u);
    EXPECT_EQ(p.b(FB_PIX, 7), 3u);
    // PLL codes are not the PLL numbers: PLL0 is 2 here, and revision 3 above codes PLL2 as 1.
    EXPECT_EQ(p.b(FB_PIX, 8), 2u);
    EXPECT_EQ(p.b(FB_PIX, 9), 0x15u);
    EXPECT_EQ(p.b(FB_PIX, 10), 3u);
    EXPECT_EQ(p.b(FB_PIX, 11), 0x01u | 0x10 | 0x08);
    // The fractional divider has a dword of its own in this revision and keeps all its digits.
    EXPECT_EQ(p.d(FB_PIX, 12), 123456u);
    // The same id as a connector has no encoder code, yet the call goes through with byte 9 set to
    // 0. An unknown controller or PLL, in contrast, stops the call.
    pc.encoder_object_id = obj(9, 1, OBJECT_TYPE_CONNECTOR);
    EXPECT_EQ(p.f()->set_pixel_clock(p.bios, &pc), BP_RESULT_OK);
    EXPECT_EQ(p.b(FB_PIX, 9), 0u);
    pc.controller_id = 9;
    EXPECT_EQ(p.f()->set_pixel_clock(p.bios, &pc), BP_RESULT_FAILURE);
    // Back to a valid controller, so the next failure belongs to the PLL.
    pc.controller_id = 1;
    pc.pll_id = CLOCK_SOURCE_ID_DCPLL;
    EXPECT_EQ(p.f()->set_pixel_clock(p.bios, &pc), BP_RESULT_FAILURE);

    // Transmitter revision 5: HDMI at 10 bits times 5/4.
    bios_transmitter_control tx{};
    tx.action = ENCODER_CONTROL_ENABLE;
    tx.transmitter = 9;
    tx.lanes_number = 4;
    tx.signal = SIGNAL_TYPE_HDMI_TYPE_A;
    tx.color_depth = 3;
    tx.pll_id = CLOCK_SOURCE_ID_EXTERNAL;
    tx.hpd_sel = 4;
    tx.engine_id = 2;
    tx.coherent = 1;
    tx.lane_settings = 0x21;
    tx.pixel_clock = 297000;
    tx.connector_obj_id = obj(0x0C, 1, OBJECT_TYPE_CONNECTOR);
    EXPECT_EQ(p.f()->transmitter_control(p.bios, &tx), BP_RESULT_OK);
    // 297000 kHz is 29700 in 10 kHz units, and 29700 * 5 / 4 = 37125.
    EXPECT_EQ(p.w(FB_TX, 0), 37125u);
    // Transmitter 9 is coded 6. Revisions 2 and 4 have no code for transmitter 6 and refuse it.
    EXPECT_EQ(p.b(FB_TX, 2), 6u);
    EXPECT_EQ(p.b(FB_TX, 3), 1u);
    EXPECT_EQ(p.b(FB_TX, 4), 4u);
    EXPECT_EQ(p.b(FB_TX, 5), 0x0Cu);
    EXPECT_EQ(p.b(FB_TX, 6), 3u);
    // Coherent is 0x02, the external reference clock is code 3 from bit 2, and the hot-plug pin is
    // hpd_sel + 1 = 5 from bit 4.
    EXPECT_EQ(p.b(FB_TX, 7), 0x02u | 3 << 2 | 5 << 4);
    EXPECT_EQ(p.b(FB_TX, 8), 0u);
    // Lane settings have their own byte here and are sent with an enable as well. Revision 6 puts
    // them in the dig mode byte, and there for action 11.
    EXPECT_EQ(p.b(FB_TX, 9), 0x21u);

    // Spread spectrum revision 1.
    bios_ss_params ss{};
    ss.pll_id = CLOCK_SOURCE_ID_PLL2;
    ss.percentage = 250;
    ss.ds.step = 3;
    ss.ds.delay = 4;
    ss.ds.range = 330000;
    ss.flags = 1;
    EXPECT_EQ(p.f()->enable_spread_spectrum_on_ppll(p.bios, &ss, true), BP_RESULT_OK);
    EXPECT_EQ(p.w(FB_PG, 0), 250u);
    EXPECT_EQ(p.b(FB_PG, 2), 1u);
    EXPECT_EQ(p.b(FB_PG, 3), 3u);
    EXPECT_EQ(p.b(FB_PG, 4), 1u);
    EXPECT_EQ(p.b(FB_PG, 5), 4u);
    // The range is divided by 10000 to fit a byte: 330000 becomes 33.
    EXPECT_EQ(p.b(FB_PG, 6), 33u);
    EXPECT_EQ(p.b(FB_PG, 7), 1u);
    ss.pll_id = CLOCK_SOURCE_ID_PLL0;
    EXPECT_EQ(p.f()->enable_spread_spectrum_on_ppll(p.bios, &ss, false), BP_RESULT_OK);
    EXPECT_EQ(p.b(FB_PG, 4), 0u);
    // PLL0 is coded 0 in this command, though set_pixel_clock above wrote it as 2, so a PLL code
    // must not be carried from one command to another.
    EXPECT_EQ(p.b(FB_PG, 7), 0u);

    // DAC entries (no slot of their own); DAC2 has no table.
    ASSERT_NE(bp->cmd_tbl.dac1_encoder_control, nullptr);
    EXPECT_EQ(bp->cmd_tbl.dac1_encoder_control(bp, true, 162000, 2), BP_RESULT_OK);
    // The whole block in one dword: the clock in 10 kHz units in the low word, the standard 2 in
    // byte 2 and the enable in byte 3.
    EXPECT_EQ(p.d(FB_ON, 0), 16200u | 2u << 16 | 1u << 24);
    // A DAC entry without a table is a null pointer, so a caller has to test it before the call.
    // The slots in dc_vbios_funcs that lack a table, such as enable_crtc in the firmware test, can
    // be called and answer FAILURE.
    EXPECT_EQ(bp->cmd_tbl.dac2_encoder_control, nullptr);
    EXPECT_EQ(bp->cmd_tbl.dac2_output_control, nullptr);
    EXPECT_EQ(bp->cmd_tbl.dac1_output_control(bp, true), BP_RESULT_OK);
    EXPECT_EQ(p.d(FB_ON + 1, 0), 1u);

    // External encoder control revision 3: encoders 17 and 18 only.
    bios_external_encoder_control ee{};
    ee.action = 15;
    ee.encoder_id = obj(18, 2, OBJECT_TYPE_ENCODER);
    ee.pixel_clock = 270000;
    ee.signal = SIGNAL_TYPE_DISPLAY_PORT;
    ee.lanes_number = 2;
    ee.color_depth = 3;
    ee.link_rate = 0x0A;
    EXPECT_EQ(bp->cmd_tbl.external_encoder_control(bp, &ee), BP_RESULT_OK);
    EXPECT_EQ(p.w(FB_CRTC, 0), 27000u);
    // Enum 2 of the encoder gives 0x10, and the link rate 0x0A gives the low bit.
    EXPECT_EQ(p.b(FB_CRTC, 2), 0x11u);
    EXPECT_EQ(p.b(FB_CRTC, 3), 15u);
    EXPECT_EQ(p.b(FB_CRTC, 4), 0u);
    EXPECT_EQ(p.b(FB_CRTC, 5), 2u);
    EXPECT_EQ(p.b(FB_CRTC, 6), 3u);
    ee.action = 1;
    ee.encoder_id = obj(17, 1, OBJECT_TYPE_ENCODER);
    EXPECT_EQ(bp->cmd_tbl.external_encoder_control(bp, &ee), BP_RESULT_OK);
    // The link rate, signal and colour depth in ee are unchanged, but action 1 does not send them,
    // so both this byte and byte 6 drop to 0. Enum 1 is coded 0.
    EXPECT_EQ(p.b(FB_CRTC, 2), 0u);
    EXPECT_EQ(p.b(FB_CRTC, 6), 0u);
    ee.encoder_id = obj(19, 1, OBJECT_TYPE_ENCODER);
    EXPECT_EQ(bp->cmd_tbl.external_encoder_control(bp, &ee), BP_RESULT_BADINPUT);
    // Id 17 was accepted just above; the connector type alone makes it bad input.
    ee.encoder_id = obj(17, 1, OBJECT_TYPE_CONNECTOR);
    EXPECT_EQ(bp->cmd_tbl.external_encoder_control(bp, &ee), BP_RESULT_BADINPUT);
    EXPECT_EQ(bp->cmd_tbl.external_encoder_control(bp, nullptr), BP_RESULT_FAILURE);
  });
}

TEST(DcBiosCmdFirmware, blocks_and_smu_clock) {
  dcbios::on_machine([] {
    // Transmitter revision 7 is served here, while the legacy parser refuses it in
    // revision_choice.
    Tables c = {{4, recording_cmd_table(5, 3, FB_DIG)},
                {76, recording_cmd_table(7, 4, FB_TX)},
                {12, recording_cmd_table(7, 3, FB_PIX)},
                {41, recording_cmd_table(1, 1, FB_SMU, {{0, 80000}})},
                {50, recording_cmd_table(3, 1, FB_ON)}};
    Tables data = {{kTableFirmwareInfo, sim::atom::DataTable(3, 1, 72).u32(8, 60000).u32(12, 87500).build()},
                   {kTableDceInfo, sim::atom::DataTable(4, 1, 84).u16(12, 0).build()}};
    CmdParser p;
    // Creating this parser already runs table 41, so the SMU block can be checked before the test
    // has made a call.
    ASSERT_NE(p.create(fw_image(c, data), DCN_VERSION_2_0), nullptr);
    ASSERT_NE(p.f()->pack_data_tables, nullptr);   // the firmware-info parser
    // Clock id 0, command 1; the answer times 10 kHz.
    EXPECT_EQ(p.b(FB_SMU, 0), 0u);
    EXPECT_EQ(p.b(FB_SMU, 2), 1u);
    // The table's 80000 in 10 kHz units is stored as 800000 kHz.
    EXPECT_EQ(p.bios->fw_info.smu_gpu_pll_output_freq, 800000u);

    // Transmitter 1.6: no HDMI scaling.
    bios_transmitter_control tx{};
    tx.action = ENCODER_CONTROL_ENABLE;
    tx.transmitter = 1;
    tx.signal = SIGNAL_TYPE_HDMI_TYPE_A;
    tx.color_depth = 4;
    tx.pixel_clock = 600000;
    EXPECT_EQ(p.f()->transmitter_control(p.bios, &tx), BP_RESULT_OK);
    // The legacy parser turns this same request, 600000 kHz HDMI at 12 bits, into 90000.
    EXPECT_EQ(p.d(FB_TX, 4), 60000u);
    EXPECT_EQ(p.b(FB_TX, 0), 1u);
    EXPECT_EQ(p.d(FB_TX, 12), 0u);

    // Pixel clock 7: the external reference divider sets nothing here;
    // the underlay pipe has no code.
    bios_pixel_clock_params pc{};
    pc.controller_id = 1;
    pc.pll_id = CLOCK_SOURCE_ID_15;
    pc.target_pixel_clock_100hz = 1485000;
    pc.flags = BP_PIXEL_CLOCK_SET_EXTERNAL_REF_DIV_SRC | BP_PIXEL_CLOCK_SET_GENLOCK_REF_DIV_SRC;
    EXPECT_EQ(p.f()->set_pixel_clock(p.bios, &pc), BP_RESULT_OK);
    EXPECT_EQ(p.b(FB_PIX, 4), 2u);
    // 0x20 is the genlock source alone. The legacy parser sets 0x30 for the external flag that is
    // ignored here.
    EXPECT_EQ(p.b(FB_PIX, 7), 0x20u);
    pc.controller_id = CONTROLLER_ID_UNDERLAY0;
    EXPECT_EQ(p.f()->set_pixel_clock(p.bios, &pc), BP_RESULT_FAILURE);

    bios_encoder_control enc{};
    enc.engine_id = 1;
    enc.signal = SIGNAL_TYPE_DVI_SINGLE_LINK;
    enc.color_depth = 3;
    enc.pixel_clock = 100000;
    EXPECT_EQ(p.f()->encoder_control(p.bios, &enc), BP_RESULT_OK);
    EXPECT_EQ(p.d(FB_DIG, 4), 10000u);   // scaled only for HDMI
    EXPECT_EQ(p.b(FB_DIG, 8), 3u);

    // No DMUB service: LVTMA control fails; the absent tables fail.
    EXPECT_EQ(p.f()->enable_lvtma_control(p.bios, 1, 0), BP_RESULT_FAILURE);
    EXPECT_EQ(p.f()->enable_crtc(p.bios, 1, true), BP_RESULT_FAILURE);
    // This parser leaves the slot itself null instead of offering a function that fails, so
    // callers must check it.
    EXPECT_EQ(p.f()->adjust_pixel_clock, nullptr);
  });
}

TEST(DcBiosCmdFirmware, unknown_revisions_and_failing_smu_table) {
  std::vector<std::string> lines = dcbios::on_machine([] {
    Tables c = {{76, recording_cmd_table(8, 4, FB_TX)}, {4, recording_cmd_table(4, 3, FB_DIG)},
                {41, failing_cmd_table(1)}, {50, recording_cmd_table(2, 1, FB_CRTC)}};
    Tables data = {{kTableFirmwareInfo, sim::atom::DataTable(3, 1, 72).build()},
                   {kTableDceInfo, sim::atom::DataTable(4, 1, 84).build()}};
    CmdParser p;
    ASSERT_NE(p.create(fw_image(c, data), DCN_VERSION_3_1), nullptr);
    EXPECT_TRUE(p.bios->fw_info_valid);
    // A failing table 41 costs just this clock: the field stays 0, and fw_info as a whole is still
    // valid.
    EXPECT_EQ(p.bios->fw_info.smu_gpu_pll_output_freq, 0u);
    bios_transmitter_control tx{};
    EXPECT_EQ(p.f()->transmitter_control(p.bios, &tx), BP_RESULT_FAILURE);
    bios_encoder_control enc{};
    EXPECT_EQ(p.f()->encoder_control(p.bios, &enc), BP_RESULT_FAILURE);
    EXPECT_TRUE(p.untouched(FB_TX));
    EXPECT_TRUE(p.untouched(FB_DIG));
    // External encoder control exists in revision 3 only.
    EXPECT_EQ(BP_FROM_DCB(p.bios)->cmd_tbl.external_encoder_control, nullptr);
  });
  EXPECT_TRUE(dcbios::has_line(lines, "Don't have transmitter_control for v8"));
  EXPECT_TRUE(dcbios::has_line(lines, "Don't have dig_encoder_control for v4"));
}

// With the DMUB command tables on, the firmware-info parser's commands go
// to the microcontroller as VBIOS commands with the same block, and the
// revisions it has no table for are still served; off, or without a
// service, those answer failure and send nothing.
TEST(DcBiosCmdFirmware, dmub_route_and_dmub_only_fallbacks) {
  // commands decides which revisions the image carries, dmub_tables whether the debug option sends
  // commands to the microcontroller. The expected result depends on the option alone, not on the
  // revisions.
  struct Case {
    const char* name;
    Tables commands;
    bool dmub_tables;
  };
  const Case cases[] = {
      {"known revisions", {{4, recording_cmd_table(5, 3, FB_DIG)}, {76, recording_cmd_table(7, 4, FB_TX)},
                           {12, recording_cmd_table(7, 3, FB_PIX)}, {13, recording_cmd_table(1, 1, FB_PG)}}, true},
      {"unknown revisions", {{4, recording_cmd_table(4, 3, FB_DIG)}, {76, recording_cmd_table(8, 4, FB_TX)},
                             {12, recording_cmd_table(8, 3, FB_PIX)}, {13, recording_cmd_table(2, 1, FB_PG)}}, true},
      {"unknown revisions, tables off", {{4, recording_cmd_table(4, 3, FB_DIG)}, {76, recording_cmd_table(8, 4, FB_TX)},
                                         {12, recording_cmd_table(8, 3, FB_PIX)}, {13, recording_cmd_table(2, 1, FB_PG)}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dcbios::on_machine([&] {
      // A fresh rig per case, declared before the parser so that it outlives it. The
      // microcontroller has to be up before a command can be queued, hence the two ASSERTs.
      dmubrig::Rig rig(1);
      ASSERT_EQ(rig.start(sim::fixtures::DmubFw{}, 0x010B0000), DMUB_STATUS_OK);
      ASSERT_EQ(dmub_srv_wait_for_auto_load(&rig.srv, 1000), DMUB_STATUS_OK);
      CmdParser p;
      Tables data = {{kTableFirmwareInfo, sim::atom::DataTable(3, 1, 72).build()},
                     {kTableDceInfo, sim::atom::DataTable(4, 1, 84).build()}};
      ASSERT_NE(p.create(fw_image(c.commands, data), DCN_VERSION_2_0), nullptr);
      dc d{};
      d.ctx = &p.ctx;
      // The context gets its dc, and further down its service, after the parser was created. The
      // route is therefore taken from the context at the time of the call and not fixed at
      // creation.
      p.ctx.dc = &d;
      d.debug.dmub_command_table = c.dmub_tables;
      dc_dmub_srv* srv = dc_dmub_srv_create(&d, &rig.srv);
      ASSERT_NE(srv, nullptr);
      p.ctx.dmub_srv = srv;
      // Commands sent while the rig started are in the same list, so the checks below count and
      // index from here.
      const size_t before = rig.model->commands().size();

      bios_encoder_control enc{};
      enc.engine_id = 2;
      enc.signal = SIGNAL_TYPE_DVI_SINGLE_LINK;
      enc.pixel_clock = 100000;
      bios_transmitter_control tx{};
      tx.action = ENCODER_CONTROL_ENABLE;
      tx.transmitter = 1;
      tx.pixel_clock = 600000;
      bios_pixel_clock_params pc{};
      pc.controller_id = 1;
      pc.pll_id = CLOCK_SOURCE_ID_15;
      pc.target_pixel_clock_100hz = 1485000;
      const bios_parser_result want = c.dmub_tables ? BP_RESULT_OK : BP_RESULT_FAILURE;
      EXPECT_EQ(p.f()->encoder_control(p.bios, &enc), want);
      EXPECT_EQ(p.f()->transmitter_control(p.bios, &tx), want);
      EXPECT_EQ(p.f()->set_pixel_clock(p.bios, &pc), want);
      EXPECT_EQ(p.f()->enable_disp_power_gating(p.bios, 1, 1), want);
      EXPECT_EQ(p.f()->enable_lvtma_control(p.bios, 1, 2), want);
      // An untranslatable controller is refused before anything is sent.
      EXPECT_EQ(p.f()->enable_disp_power_gating(p.bios, 8, 1), BP_RESULT_BADINPUT);
      // The BIOS tables never ran.
      for (uint8_t fb : {FB_DIG, FB_TX, FB_PIX, FB_PG}) EXPECT_TRUE(p.untouched(fb)) << int(fb);

      const auto& cmds = rig.model->commands();
      if (!c.dmub_tables) {
        // The option alone closes the route: the service exists and works, yet nothing may arrive.
        EXPECT_EQ(cmds.size(), before);
      } else {
        // Five commands for six calls, as the refused controller must add none. The ASSERT also
        // protects the indexing below.
        ASSERT_EQ(cmds.size(), before + 5);
        // Type, sub type and payload length of each command, in order.
        const uint8_t want_hdr[5][2] = {{0, 12}, {1, 60}, {2, 16}, {3, 4}, {15, 0}};
        for (int i = 0; i < 5; ++i) {
          const std::vector<uint8_t>& m = cmds[before + i];
          ASSERT_GE(m.size(), 64u);
          EXPECT_EQ(m[0], 0x80) << i;
          EXPECT_EQ(m[1], want_hdr[i][0]) << i;
          // Byte 3 is masked because just its low six bits hold the payload length. The commands
          // are expected in call order.
          EXPECT_EQ(m[3] & 0x3F, want_hdr[i][1]) << i;
        }
        const std::vector<uint8_t>& dig = cmds[before];
        EXPECT_EQ(dig[4], 2);                                            // engine
        // The block follows a four-byte header, so block offset 4 is command byte 8: the same
        // field the table tests read with d(FB_DIG, 4), here 100000 kHz as 10000.
        EXPECT_EQ(dmubrig::le32(&dig[8]), 10000u);                       // 10 kHz
        EXPECT_EQ(dmubrig::le32(&cmds[before + 1][8]), 60000u);          // symbol clock
        EXPECT_EQ(dmubrig::le32(&cmds[before + 2][4]), 1485000u);        // pixel clock
        // The pixel clock block starts with the clock at command byte 4, which puts its byte 4,
        // the PLL code, at command byte 8.
        EXPECT_EQ(cmds[before + 2][8], 2);                               // PLL code
        const std::vector<uint8_t>& lvtma = cmds[before + 4];
        EXPECT_EQ(lvtma[4], 1);
        EXPECT_EQ(lvtma[8], 2);
        // The rest of the 64-byte command must be zero, so leftovers of an earlier command would
        // show up here.
        for (int i = 9; i < 64; ++i) EXPECT_EQ(lvtma[i], 0) << i;
      }
      // The service is built on d and on the rig, so it is destroyed while both still exist.
      dc_dmub_srv_destroy(&srv);
    });
  }
}

}  // namespace dcbios_cmd
