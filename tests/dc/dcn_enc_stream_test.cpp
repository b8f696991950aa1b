// DCN 1.0 stream encoder on the register file: generic packets, HDMI and
// DP packet machinery, DP stream attributes, blank and unblank, HDMI and
// DVI set-up through the BIOS, MST rate, audio and the small operations.
// The DCN 1.0 encoder sits on DIG 1 (its own record layout), so the
// DCN 2.0-only roles are absent.
#include <gtest/gtest.h>

#include "tests/dc/dcn_enc_rig.h"

namespace dcnenc_stream {

using namespace dcnenc;
using orv::u32;
using orv::u8;

// Checks the DCN 1.0 stream encoder on DIG 1 by its effects on registers, BIOS requests and log
// text. Most tests call an operation through the function table; the generic packet writer and the
// audio clock lookup are called directly. Registers are seeded first where a test must show that a
// field is cleared or kept, and cgs.writes is inspected or cleared where it must show that nothing
// was written. The model can hold the DIG status busy to force wait timeouts, and it also decodes
// registers into a state that some tests compare. The BIOS rig records requests and can refuse
// them, which must stop HDMI and DVI set-up before any register write.
constexpr u32 kInst = 1;

// The rd and wr here hide the two-argument versions of the base, whose instance defaults to 0, so
// a test cannot read or seed DIG 0 by forgetting the instance.
class DcnEncStream : public DcnEncTest {
 protected:
  orv::dcn10_stream_enc_registers sregs{};
  orv::dcn10_stream_encoder enc1{};
  orv::stream_encoder* se = &enc1.base;

  // The engine id and kInst must name the same DIG: the addresses come from kInst, while the id is
  // what the encoder derives its instance number from and sends to the BIOS.
  void SetUp() override {
    DcnEncTest::SetUp();
    orv::dcn10_stream_enc_regs_init(&sregs, kSeg2, kInst);
    orv::dcn10_stream_encoder_construct(&enc1, &ctx, &fb.bios, orv::ENGINE_ID_DIGB, &sregs, &shift, &mask);
  }
  u32 rd(u32 rel) const { return DcnEncTest::rd(rel, kInst); }
  void wr(u32 rel, u32 v) { DcnEncTest::wr(rel, v, kInst); }
  u32 reg(u32 rel) const { return dig(rel, kInst); }
};

// An operation this generation lacks is a null entry, so callers have to test it before use.
// Likewise a register it lacks has address 0 in the record, while CONTROL3, which serves packets 6
// and 7 here, must have a real one.
TEST_F(DcnEncStream, construct_fills_the_dcn10_table_and_leaves_dcn20_roles_absent) {
  EXPECT_EQ(se->id, orv::ENGINE_ID_DIGB);
  EXPECT_EQ(se->stream_enc_inst, 1u);
  EXPECT_EQ(se->bp, &fb.bios);
  EXPECT_EQ(se->funcs->lvds_set_stream_attribute, nullptr);
  EXPECT_EQ(se->funcs->enc_read_state, nullptr);
  EXPECT_EQ(se->funcs->dp_set_dsc_config, nullptr);
  EXPECT_NE(se->funcs->dp_get_pixel_format, nullptr);
  EXPECT_EQ(sregs.DP_DSC_CNTL, 0u);
  EXPECT_EQ(sregs.HDMI_GENERIC_PACKET_LINES1, 0u);
  EXPECT_EQ(sregs.DP_MSA_VBID_MISC, 0u);
  EXPECT_EQ(sregs.HDMI_GENERIC_PACKET_CONTROL3, reg(r::DIG_HDMI_GENERIC_PACKET_CONTROL3));
}

// --- generic packets ---------------------------------------------------------------------------

class DcnEncStreamGeneric : public DcnEncStream, public ::testing::WithParamInterface<u32> {};

// Header and data are packed with the lowest byte first: 0x82, 0x11, 0x22, 0x33 give 0x33221182,
// and GENERIC_7 holds data bytes 28 to 31, 0x5C to 0x5F. The slot index goes to the top four bits
// of the packet control. The update bit is bit 2 of the slot's group of four, so slot 3 uses bit
// 14 and slot 7 bit 30.
TEST_P(DcnEncStreamGeneric, packet_lands_in_its_slot_with_its_frame_update) {
  const u32 slot = GetParam();
  const orv::dc_info_packet p = packet(0x82, 0x40);
  machine.run_program([&] { orv::enc1_update_generic_info_packet(&enc1, slot, &p); });
  EXPECT_EQ(rd(r::DIG_AFMT_CNTL) & 1, 1u);
  EXPECT_EQ(rd(r::DIG_AFMT_VBI_PACKET_CONTROL) >> 28, slot);
  EXPECT_EQ(rd(r::DIG_AFMT_GENERIC_HDR), 0x33221182u);
  EXPECT_EQ(rd(r::DIG_AFMT_GENERIC_0), 0x43424140u);
  EXPECT_EQ(rd(r::DIG_AFMT_GENERIC_7), 0x5F5E5D5Cu);
  EXPECT_EQ(rd(r::DIG_AFMT_VBI_PACKET_CONTROL1), 1u << (4 * slot + 2));
}

// The first slot, one from the middle and the last valid one, to catch a wrong shift at either
// end.
INSTANTIATE_TEST_SUITE_P(DcnEncSlots, DcnEncStreamGeneric, ::testing::Values(0u, 3u, 7u));

// There are eight slots, 0 to 7, so 8 is the first bad value. Neither the slot index nor the
// header may be written, or the packet could land in another slot.
TEST_F(DcnEncStream, generic_slot_past_seven_warns_and_writes_no_packet) {
  const orv::dc_info_packet p = packet(0x82, 0);
  const std::string board = on_board([&] { orv::enc1_update_generic_info_packet(&enc1, 8, &p); });
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
  EXPECT_FALSE(wrote(reg(r::DIG_AFMT_GENERIC_HDR)));
  EXPECT_FALSE(wrote(reg(r::DIG_AFMT_VBI_PACKET_CONTROL)));
}

// The wait for the packet lock lasts at most 50 polls of 10 us, 500 us in all. A timeout is logged
// but does not drop the packet, so a stuck lock costs time and not the update.
TEST_F(DcnEncStream, held_packet_lock_times_out_and_the_packet_is_still_written) {
  model.hold_dig_busy(kInst, true);
  const orv::dc_info_packet p = packet(0x82, 0);
  const std::string board = on_board([&] { orv::enc1_update_generic_info_packet(&enc1, 1, &p); });
  EXPECT_NE(board.find("REG_WAIT timeout 10us * 50 tries"), std::string::npos) << board;
  EXPECT_EQ(rd(r::DIG_AFMT_GENERIC_HDR), 0x33221182u);
}

// Here a control register serves two packets: CONTROL0 has 0 and 1, CONTROL2 has 4 and 5, CONTROL3
// has 6 and 7. The all-ones seeds show which fields the update clears for packets that are not
// valid and which it leaves alone.
TEST_F(DcnEncStream, hdmi_info_packets_with_only_avi_send_packet_zero_on_line_two) {
  orv::encoder_info_frame f{};
  f.avi = packet(0x82, 0);
  wr(r::DIG_HDMI_GENERIC_PACKET_CONTROL3, 0x12345678);   // slots 6 and 7 are not touched
  wr(r::DIG_HDMI_GENERIC_PACKET_CONTROL0, 0xFFFFFFFF);
  wr(r::DIG_HDMI_GENERIC_PACKET_CONTROL2, 0xFFFFFFFF);
  machine.run_program([&] { se->funcs->update_hdmi_info_packets(se, &f); });
  EXPECT_EQ(rd(r::DIG_HDMI_DB_CONTROL), 1u << 12);
  const u32 c0 = rd(r::DIG_HDMI_GENERIC_PACKET_CONTROL0);
  // The mask takes the two enable bits of each packet and their six-bit line fields at bits 16 and
  // 24. Packet 0 gives 3 plus 2 << 16, and packet 1 loses both its enables and its line.
  EXPECT_EQ(c0 & 0x3F3F0033, 0x00020003u);   // packet 0 on, line 2; packet 1 off
  EXPECT_EQ(rd(r::DIG_HDMI_GENERIC_PACKET_CONTROL2) & 0x3F3F0033, 0x3F000030u);   // packet 4 off, 5 as it was
  EXPECT_EQ(rd(r::DIG_HDMI_GENERIC_PACKET_CONTROL3), 0x12345678u);
  EXPECT_EQ(rd(r::DIG_AFMT_GENERIC_HDR), 0x33221182u);
  // Stop reaches further than update: it also clears packets 6 and 7, which update had left as
  // they were.
  machine.run_program([&] { se->funcs->stop_hdmi_info_packets(se); });
  EXPECT_EQ(rd(r::DIG_HDMI_GENERIC_PACKET_CONTROL0), 0u);
  EXPECT_EQ(rd(r::DIG_HDMI_GENERIC_PACKET_CONTROL3), 0u);
}

// Enables start at bit 20, so VSC in slot 0 is bit 20 and HDR metadata in slot 3 is bit 23. The
// register is brought in line with the frame, so an enable left from an earlier frame goes off.
// Stop then clears the master as well, as nothing else uses the stream.
TEST_F(DcnEncStream, dp_info_packets_enable_their_gsps_and_the_master) {
  orv::encoder_info_frame f{};
  f.vsc = packet(0x00, 0);
  f.hdrsmd = packet(0x07, 0x80);
  wr(r::DIG_DP_SEC_CNTL, 1u << 22);   // a stale SPD enable is switched off
  machine.run_program([&] { se->funcs->update_dp_info_packets(se, &f); });
  EXPECT_EQ(rd(r::DIG_DP_SEC_CNTL), (1u << 20) | (1u << 23) | 1u);
  EXPECT_EQ(rd(r::DIG_AFMT_VBI_PACKET_CONTROL) >> 28, 3u);   // the last packet written: slot 3
  machine.run_program([&] { se->funcs->stop_dp_info_packets(se); });
  EXPECT_EQ(rd(r::DIG_DP_SEC_CNTL), 0u);
}

// The master enable follows the packet enables: with an empty frame none is set, so bit 0 must
// stay 0 and no packet header is written.
TEST_F(DcnEncStream, dp_info_packets_leave_the_master_off_when_nothing_is_enabled) {
  orv::encoder_info_frame f{};
  machine.run_program([&] { se->funcs->update_dp_info_packets(se, &f); });
  EXPECT_EQ(rd(r::DIG_DP_SEC_CNTL), 0u);
  EXPECT_FALSE(wrote(reg(r::DIG_AFMT_GENERIC_HDR)));
}

// The 36 bytes are four header bytes and 32 data bytes. Since msg[i] is i + 1, the header word
// holds 1 to 4, the first data word 5 to 8 and the last 33 to 36, which is 0x24232221.
TEST_F(DcnEncStream, immediate_sdp_goes_through_slot_four) {
  u8 msg[36];
  for (int i = 0; i < 36; ++i) msg[i] = u8(i + 1);
  machine.run_program([&] { se->funcs->send_immediate_sdp_message(se, msg, sizeof msg); });
  EXPECT_EQ(rd(r::DIG_AFMT_VBI_PACKET_CONTROL) >> 28, 4u);
  EXPECT_EQ(rd(r::DIG_AFMT_GENERIC_HDR), 0x04030201u);
  EXPECT_EQ(rd(r::DIG_AFMT_GENERIC_0), 0x08070605u);
  EXPECT_EQ(rd(r::DIG_AFMT_GENERIC_7), 0x24232221u);
  EXPECT_EQ(rd(r::DIG_AFMT_VBI_PACKET_CONTROL1), 1u << 18);
  EXPECT_EQ(rd(r::DIG_DP_SEC_CNTL2), (1u << 12) | (1u << 15));
}

// The message covers only the header. The missing data bytes must be sent as zero, both to avoid
// reading past the array and to keep old register contents out of the packet; the seeded GENERIC_0
// makes such leftovers visible.
TEST_F(DcnEncStream, short_immediate_sdp_is_padded_not_overread) {
  const u8 msg[4] = {0xA1, 0xA2, 0xA3, 0xA4};
  wr(r::DIG_AFMT_GENERIC_0, 0xDEADBEEF);
  machine.run_program([&] { se->funcs->send_immediate_sdp_message(se, msg, sizeof msg); });
  EXPECT_EQ(rd(r::DIG_AFMT_GENERIC_HDR), 0xA4A3A2A1u);
  EXPECT_EQ(rd(r::DIG_AFMT_GENERIC_0), 0u);
}

// --- DP stream attribute -----------------------------------------------------------------------

struct AttrCase {
  orv::dc_pixel_encoding encoding;
  orv::dc_color_depth depth;
  orv::dc_color_space space;
  bool y_only;
  bool vsc;
  // Expected results: bits 0-2 and bits 24-26 of the pixel format register, the top byte of the
  // colorimetry register, and the whole MSA misc register.
  u32 dp_encoding, dp_depth, misc0, misc1;
};

class DcnEncStreamAttr : public DcnEncStream, public ::testing::WithParamInterface<AttrCase> {};

// The misc register starts as 0xC1. Bit 0 belongs to something else and must survive, bit 6
// follows the VSC argument, and bit 7 is cleared for the colour spaces the encoder knows. So a
// listed space gives 0x01 without VSC and 0x41 with it.
TEST_P(DcnEncStreamAttr, pixel_format_and_msa_misc_follow_timing_and_colour_space) {
  const AttrCase c = GetParam();
  orv::dc_crtc_timing t = timing_1080p();
  t.pixel_encoding = c.encoding;
  t.display_color_depth = c.depth;
  t.flags.Y_ONLY = c.y_only;
  wr(r::DIG_DP_MSA_MISC, 0x80 | 0x40 | 0x1);   // bit 7 set, bit 6 set, another bit kept
  machine.run_program([&] { se->funcs->dp_set_stream_attribute(se, &t, c.space, c.vsc, 0); });
  const u32 pf = rd(r::DIG_DP_PIXEL_FORMAT);
  EXPECT_EQ(pf & 7, c.dp_encoding);
  EXPECT_EQ(pf >> 24 & 7, c.dp_depth);
  EXPECT_EQ(rd(r::DIG_DP_MSA_COLORIMETRY), c.misc0 << 24);
  EXPECT_EQ(rd(r::DIG_DP_MSA_MISC), c.misc1);
}

// For 12-bit 4:2:2 in BT.709 the expected 0x7A is 3 << 5 for the depth, 0x10 for BT.709 over
// BT.601, 0x08, which full-range RGB lacks, and 0x02 for 4:2:2. The luma-only flag turns 4:4:4
// into encoding 4 at 8 bits, but at 6 bits the encoding stays 2.
INSTANTIATE_TEST_SUITE_P(
    DcnEncCases, DcnEncStreamAttr,
    ::testing::Values(
        AttrCase{orv::PIXEL_ENCODING_RGB, orv::COLOR_DEPTH_888, orv::COLOR_SPACE_SRGB, false, false, 0, 1, 0x20, 0x01},
        AttrCase{orv::PIXEL_ENCODING_RGB, orv::COLOR_DEPTH_101010, orv::COLOR_SPACE_SRGB_LIMITED, false, true, 0, 2,
                 0x48, 0x41},
        AttrCase{orv::PIXEL_ENCODING_YCBCR422, orv::COLOR_DEPTH_121212, orv::COLOR_SPACE_YCBCR709, false, false, 1, 3,
                 0x7A, 0x01},
        AttrCase{orv::PIXEL_ENCODING_YCBCR444, orv::COLOR_DEPTH_888, orv::COLOR_SPACE_YCBCR601_LIMITED, false, false,
                 2, 1, 0x2C, 0x01},
        AttrCase{orv::PIXEL_ENCODING_YCBCR444, orv::COLOR_DEPTH_888, orv::COLOR_SPACE_YCBCR709_LIMITED, true, false, 4,
                 1, 0x3C, 0x01},
        AttrCase{orv::PIXEL_ENCODING_YCBCR444, orv::COLOR_DEPTH_666, orv::COLOR_SPACE_YCBCR601, true, false, 2, 0,
                 0x0C, 0x01},
        AttrCase{orv::PIXEL_ENCODING_YCBCR420, orv::COLOR_DEPTH_161616, orv::COLOR_SPACE_YCBCR709, false, false, 5, 4,
                 0x18, 0x01},
        AttrCase{orv::PIXEL_ENCODING_YCBCR420, orv::COLOR_DEPTH_141414, orv::COLOR_SPACE_YCBCR601, false, false, 5, 0,
                 0x08, 0x01},
        // An unlisted colour space keeps MISC1 bit 7 as it was.
        AttrCase{orv::PIXEL_ENCODING_RGB, orv::COLOR_DEPTH_888, orv::COLOR_SPACE_BT2020_RGB_FULL, false, true, 0, 1,
                 0x20, 0xC1}));

// Start positions are the total less the borders, the active size and the front porch: 2200 - 2 -
// 1920 - 2 - 88 is 188, and 1125 - 1080 - 4 is 41. Polarity bits are set for negative sync, bit 31
// for horizontal and bit 15 for vertical. The active width includes both borders, hence 1924.
TEST_F(DcnEncStream, msa_timing_of_a_progressive_and_an_interlaced_mode) {
  orv::dc_crtc_timing t = timing_1080p();
  t.h_border_left = 2;
  t.h_border_right = 2;
  t.flags.VSYNC_POSITIVE_POLARITY = 0;
  machine.run_program([&] { se->funcs->dp_set_stream_attribute(se, &t, orv::COLOR_SPACE_SRGB, false, 0); });
  EXPECT_EQ(rd(r::DIG_DP_MSA_TIMING_PARAM1), 2200u << 16 | 1125u);
  EXPECT_EQ(rd(r::DIG_DP_MSA_TIMING_PARAM2), (2200u - 2 - 1920 - 2 - 88) << 16 | (1125u - 1080 - 4));
  EXPECT_EQ(rd(r::DIG_DP_MSA_TIMING_PARAM3), 44u << 16 | 1u << 15 | 5u);
  EXPECT_EQ(rd(r::DIG_DP_MSA_TIMING_PARAM4), 1924u << 16 | 1080u);

  t = timing_1080p();
  // Interlace halves the vertical values one by one, rounding down: the total 1125 becomes 562,
  // the sync width 5 becomes 2, the porch 4 becomes 2 and each border 2 becomes 1. The vertical
  // start is then 562 - 1 - 540 - 1 - 2 = 18 and the height 540 + 1 + 1 = 542.
  t.flags.INTERLACE = 1;
  t.flags.HSYNC_POSITIVE_POLARITY = 0;
  t.v_border_top = 2;
  t.v_border_bottom = 2;
  machine.run_program([&] { se->funcs->dp_set_stream_attribute(se, &t, orv::COLOR_SPACE_SRGB, false, 0); });
  EXPECT_EQ(rd(r::DIG_DP_MSA_TIMING_PARAM1), 2200u << 16 | 562u);
  EXPECT_EQ(rd(r::DIG_DP_MSA_TIMING_PARAM2) & 0xFFFF, 562u - 1 - 540 - 1 - 2);
  EXPECT_EQ(rd(r::DIG_DP_MSA_TIMING_PARAM3), 1u << 31 | 44u << 16 | 2u);
  EXPECT_EQ(rd(r::DIG_DP_MSA_TIMING_PARAM4), 1920u << 16 | 542u);
}

// --- blank, unblank, MST rate --------------------------------------------------------------------

TEST_F(DcnEncStream, blank_of_a_stopped_stream_changes_nothing) {
  // The enable bit reads 0, so blank must return before it touches the stream control or the FIFO
  // reset.
  machine.run_program([&] { se->funcs->dp_blank(se); });
  EXPECT_TRUE(cgs.writes.empty());
}

// The enable bit goes off while the field at bit 8 is left at 2. The FIFO reset is set and stays
// set; it is unblank that releases it. The absence of a timeout shows that the status fell once
// the stream was off.
TEST_F(DcnEncStream, blank_stops_the_stream_then_resets_the_fifo) {
  wr(r::DIG_DP_VID_STREAM_CNTL, 1);
  const std::string board = on_board([&] { se->funcs->dp_blank(se); });
  EXPECT_EQ(rd(r::DIG_DP_VID_STREAM_CNTL), 2u << 8);
  EXPECT_EQ(rd(r::DIG_DP_STEER_FIFO), 1u);
  EXPECT_EQ(board.find("REG_WAIT timeout"), std::string::npos) << board;
}

// The limit is 10020 polls of 10 us, about 100 ms. After the timeout the FIFO is reset all the
// same, so a stuck status does not leave blank half done.
TEST_F(DcnEncStream, blank_gives_up_on_a_stuck_status_after_its_polls) {
  wr(r::DIG_DP_VID_STREAM_CNTL, 1);
  model.hold_dig_busy(kInst, true);
  const std::string board = on_board([&] { se->funcs->dp_blank(se); });
  EXPECT_NE(board.find("REG_WAIT timeout 10us * 10020 tries"), std::string::npos) << board;
  EXPECT_EQ(rd(r::DIG_DP_STEER_FIFO), 1u);
}

// N is fixed at 0x8000 and M is scaled to it: 241500 kHz x 32768 / 540000 kHz is 14654.58, cut to
// 14654. The pixel clock comes in units of 100 Hz, so it is divided by ten first.
TEST_F(DcnEncStream, unblank_programs_m_n_from_pixel_and_link_clocks) {
  orv::encoder_unblank_param p{};
  p.timing = timing_1080p();
  p.timing.pix_clk_100hz = 2415000;   // 2560 x 1440 at 241.5 MHz
  p.link_settings.link_rate = orv::LINK_RATE_HIGH2;
  // This is the state blank leaves behind; unblank has to release the reset before data can flow.
  wr(r::DIG_DP_STEER_FIFO, 1);
  machine.run_program([&] { se->funcs->dp_unblank(se, &p); });
  EXPECT_EQ(rd(r::DIG_DP_VID_M), 14654u);
  EXPECT_EQ(rd(r::DIG_DP_VID_N), 0x8000u);
  EXPECT_EQ(rd(r::DIG_DP_VID_TIMING), 1u << 8);
  // On DCN 1.0 this bit stays set after unblank, whereas the DCN 2.0 version sets it and clears it
  // again.
  EXPECT_EQ(rd(r::DIG_DIG_FE_CNTL), 1u << 10);
  EXPECT_EQ(rd(r::DIG_DP_STEER_FIFO), 0u);
  EXPECT_EQ(rd(r::DIG_DP_VID_STREAM_CNTL) & 1, 1u);
  const sim::Dcn20Model::DigState s = model.dig(kInst);
  EXPECT_TRUE(s.dp_stream_enabled);
  EXPECT_EQ(s.dp_vid_m, 14654u);
}

// M is computed as for RGB, 148500 x 32768 / 270000 = 18022, and the doubling goes into the field
// at bit 10 of DP_VID_TIMING. With an unknown link rate there is no clock to divide by, so M, N
// and the timing are left alone, but the stream is still enabled.
TEST_F(DcnEncStream, unblank_of_420_doubles_n_and_unknown_rate_keeps_m_n) {
  orv::encoder_unblank_param p{};
  p.timing = timing_1080p();
  p.timing.pixel_encoding = orv::PIXEL_ENCODING_YCBCR420;
  p.link_settings.link_rate = orv::LINK_RATE_HIGH;
  machine.run_program([&] { se->funcs->dp_unblank(se, &p); });
  EXPECT_EQ(rd(r::DIG_DP_VID_TIMING), 1u << 8 | 1u << 10);
  EXPECT_EQ(rd(r::DIG_DP_VID_M), u32(148500ull * 0x8000 / 270000));

  // Drops the writes of the first call, so that the checks below see the second one only.
  cgs.writes.clear();
  p.link_settings.link_rate = orv::LINK_RATE_UNKNOWN;
  machine.run_program([&] { se->funcs->dp_unblank(se, &p); });
  EXPECT_FALSE(wrote(reg(r::DIG_DP_VID_M)));
  EXPECT_FALSE(wrote(reg(r::DIG_DP_VID_TIMING)));
  EXPECT_TRUE(wrote(reg(r::DIG_DP_VID_STREAM_CNTL)));
}

struct VcpCase {
  long long raw;   // average time slots per MTP, 32 fractional bits
  // Expected whole slots, placed from bit 26 up, and expected fraction in the 26 bits below.
  u32 x, y;
};

class DcnEncStreamVcp : public DcnEncStream, public ::testing::WithParamInterface<VcpCase> {};

// The 32-bit fraction is reduced to 26 bits, so one step of y is 64 raw units, and a remainder
// rounds up: 64 gives 1, 65 gives 2. Rounding down would reserve less bandwidth than the stream
// needs.
TEST_P(DcnEncStreamVcp, time_slots_split_into_x_and_rounded_up_y) {
  const VcpCase c = GetParam();
  machine.run_program([&] { se->funcs->set_throttled_vcp_size(se, orv::fixed31_32{c.raw}); });
  EXPECT_EQ(rd(r::DIG_DP_MSE_RATE_CNTL), c.x << 26 | c.y);
}

// The last two rows sit on either side of the carry. 0xFFFFFFC0 is exactly 2^26 - 1 steps and
// still fits, while one unit more rounds to 2^26, which must become the next whole slot with y at
// 0 and not spill out of its field.
INSTANTIATE_TEST_SUITE_P(DcnEncCases, DcnEncStreamVcp,
                         ::testing::Values(VcpCase{5LL << 32, 5, 0},                      // whole slots
                                           VcpCase{(2LL << 32) + (1LL << 31), 2, 1u << 25},   // 2.5
                                           VcpCase{(3LL << 32) + 1, 3, 1},                // any fraction rounds up
                                           VcpCase{(3LL << 32) + 64, 3, 1},
                                           VcpCase{(3LL << 32) + 65, 3, 2},
                                           VcpCase{(7LL << 32) + 0xFFFFFFC0LL, 7, (1u << 26) - 1},
                                           VcpCase{(7LL << 32) + 0xFFFFFFC1LL, 8, 0}));   // rounds up to 2^26

// At most 50 polls of 10 us, so a payload update that is never acknowledged holds the caller for
// 500 us and is then logged.
TEST_F(DcnEncStream, vcp_update_wait_is_bounded) {
  model.hold_dig_busy(kInst, true);
  const std::string board = on_board([&] { se->funcs->set_throttled_vcp_size(se, orv::dc_fixpt_from_int(4)); });
  EXPECT_NE(board.find("REG_WAIT timeout 10us * 50 tries"), std::string::npos) << board;
}

// --- HDMI and DVI ------------------------------------------------------------------------------

TEST_F(DcnEncStream, hdmi_setup_asks_the_bios_then_sets_packets_and_audio_info) {
  orv::dc_crtc_timing t = timing_1080p();
  // Seeds the mute bit, which set-up must clear, or the new mode would start muted.
  wr(r::DIG_HDMI_GC, 1);
  machine.run_program([&] { se->funcs->hdmi_set_stream_attribute(se, &t, 148500, true); });
  // Must hold before the reference to the first request is taken, because indexing an empty vector
  // is undefined.
  ASSERT_EQ(fb.enc.size(), 1u);
  const orv::bios_encoder_control& c = fb.enc[0];
  EXPECT_EQ(c.action, orv::ENCODER_CONTROL_SETUP);
  EXPECT_EQ(c.engine_id, 1u);
  EXPECT_EQ(c.signal, u32(orv::SIGNAL_TYPE_HDMI_TYPE_A));
  EXPECT_EQ(c.lanes_number, 4u);
  EXPECT_EQ(c.pixel_clock, 148500u);
  EXPECT_EQ(c.enable_dp_audio, 1);
  EXPECT_EQ(rd(r::DIG_HDMI_CONTROL), 0x1u | 0x8u | 0x10u);   // keep-out, no extra null, packet version
  EXPECT_EQ(rd(r::DIG_HDMI_VBI_PACKET_CONTROL), 0x31u);
  EXPECT_EQ(rd(r::DIG_HDMI_INFOFRAME_CONTROL0), 0x10u);
  EXPECT_EQ(rd(r::DIG_HDMI_INFOFRAME_CONTROL1), 2u << 8);
  EXPECT_EQ(rd(r::DIG_AFMT_INFOFRAME_CONTROL0), 0x80u);
  EXPECT_EQ(rd(r::DIG_HDMI_GC), 0u);
}

// The request is recorded before the refusal, so one entry is expected. Register programming
// depends on the BIOS set-up having worked, so a refusal must leave the registers untouched.
TEST_F(DcnEncStream, hdmi_setup_stops_when_the_bios_refuses) {
  fb.enc_result = orv::BP_RESULT_FAILURE;
  orv::dc_crtc_timing t = timing_1080p();
  machine.run_program([&] { se->funcs->hdmi_set_stream_attribute(se, &t, 148500, false); });
  EXPECT_EQ(fb.enc.size(), 1u);
  EXPECT_TRUE(cgs.writes.empty());
}

struct ScrambleCase {
  int khz;
  bool low_rate_flag;
  // Expected decoded state. The quarter rate goes with the clock alone, while scrambling can also
  // be asked for by the timing flag.
  bool scramble, quarter_rate;
};

class DcnEncStreamScramble : public DcnEncStream, public ::testing::WithParamInterface<ScrambleCase> {};

// HDMI 2.0 needs scrambling and a TMDS clock of a quarter of the character rate above 340 MHz. The
// limit is strict: 340001 kHz turns both on and 340000 neither. With the low-rate flag, 340000 and
// 297000 are scrambled but keep the full clock.
TEST_P(DcnEncStreamScramble, scrambling_above_340_mhz_or_when_the_timing_asks) {
  const ScrambleCase c = GetParam();
  orv::dc_crtc_timing t = timing_1080p();
  t.flags.LTE_340MCSC_SCRAMBLE = c.low_rate_flag;
  machine.run_program([&] { se->funcs->hdmi_set_stream_attribute(se, &t, c.khz, false); });
  const sim::Dcn20Model::DigState s = model.dig(kInst);
  EXPECT_EQ(s.hdmi_scrambling, c.scramble);
  EXPECT_EQ(s.hdmi_clock_rate_quarter, c.quarter_rate);
}

INSTANTIATE_TEST_SUITE_P(DcnEncCases, DcnEncStreamScramble,
                         ::testing::Values(ScrambleCase{594000, false, true, true},
                                           ScrambleCase{340001, false, true, true},
                                           ScrambleCase{340000, false, false, false},
                                           ScrambleCase{340000, true, true, false},
                                           ScrambleCase{297000, false, false, false},
                                           ScrambleCase{297000, true, true, false}));

struct DeepColourCase {
  orv::dc_color_depth depth;
  orv::dc_pixel_encoding encoding;
  // Expected depth field. It can be nonzero while deep colour is off, as in the 4:2:2 rows.
  u32 field;
  bool enabled;
  const char* message;
};

class DcnEncStreamDeepColour : public DcnEncStream, public ::testing::WithParamInterface<DeepColourCase> {};

// In HDMI, 4:2:2 carries up to 12 bits per component at the normal clock, so deep colour mode
// stays off there even for 10 and 12 bits. The encoder still writes the depth field, which is why
// field and enable are checked apart.
TEST_P(DcnEncStreamDeepColour, deep_colour_depth_and_enable_by_depth_and_encoding) {
  const DeepColourCase c = GetParam();
  orv::dc_crtc_timing t = timing_1080p();
  t.display_color_depth = c.depth;
  t.pixel_encoding = c.encoding;
  // The depth field starts with both bits set, so the 8-bit row shows it being cleared to 0 and
  // the 6-bit row shows it being left at 3.
  wr(r::DIG_HDMI_CONTROL, 3u << 28);
  const std::string board = on_board([&] { se->funcs->hdmi_set_stream_attribute(se, &t, 148500, false); });
  const sim::Dcn20Model::DigState s = model.dig(kInst);
  EXPECT_EQ(s.hdmi_deep_color_depth, c.field);
  EXPECT_EQ(s.hdmi_deep_color, c.enabled);
  EXPECT_EQ(s.tmds_ycbcr422, c.encoding == orv::PIXEL_ENCODING_YCBCR422);
  EXPECT_NE(board.find(c.message), std::string::npos) << board;
}

// The log lines are matched letter for letter, spacing included, so a change of wording in the
// encoder has to be made here as well.
INSTANTIATE_TEST_SUITE_P(
    DcnEncCases, DcnEncStreamDeepColour,
    ::testing::Values(
        DeepColourCase{orv::COLOR_DEPTH_888, orv::PIXEL_ENCODING_RGB, 0, false, "HDMI source set to 24BPP deep color depth\n"},
        DeepColourCase{orv::COLOR_DEPTH_101010, orv::PIXEL_ENCODING_YCBCR422, 1, false,
                       "HDMI source 30BPP deep color depthdisabled for YCBCR422 pixel encoding\n"},
        DeepColourCase{orv::COLOR_DEPTH_101010, orv::PIXEL_ENCODING_RGB, 1, true,
                       "HDMI source 30BPP deep color depthenabled for YCBCR422 non-pixel encoding\n"},
        DeepColourCase{orv::COLOR_DEPTH_121212, orv::PIXEL_ENCODING_YCBCR422, 2, false,
                       "HDMI source 36BPP deep color depthdisabled for YCBCR422 pixel encoding\n"},
        DeepColourCase{orv::COLOR_DEPTH_121212, orv::PIXEL_ENCODING_YCBCR444, 2, true,
                       "HDMI source 36BPP deep color depthenabled for non-pixel YCBCR422 encoding\n"},
        DeepColourCase{orv::COLOR_DEPTH_161616, orv::PIXEL_ENCODING_RGB, 3, true,
                       "HDMI source deep color depth enabled inreserved mode\n"},
        // Another depth leaves the field as it was.
        DeepColourCase{orv::COLOR_DEPTH_666, orv::PIXEL_ENCODING_RGB, 3, false, ""}));

// A depth other than 8 bits only warns. Set-up goes on, as the two recorded BIOS requests show:
// one for the first call and one for the call that warned.
TEST_F(DcnEncStream, dvi_setup_of_8_bit_rgb_has_no_warning_and_other_depths_warn) {
  orv::dc_crtc_timing t = timing_1080p();
  std::string board = on_board([&] { se->funcs->dvi_set_stream_attribute(se, &t, false); });
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
  t.display_color_depth = orv::COLOR_DEPTH_101010;
  board = on_board([&] { se->funcs->dvi_set_stream_attribute(se, &t, true); });
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
  EXPECT_EQ(fb.enc.size(), 2u);
}

// Two gaps are covered: no parser at all, and a parser whose encoder control entry is null. Both
// must return without programming the DIG, since the BIOS half of the set-up cannot run.
TEST_F(DcnEncStream, hdmi_and_dvi_setup_without_a_bios_parser_program_nothing) {
  orv::dc_crtc_timing t = timing_1080p();
  se->bp = nullptr;
  machine.run_program([&] { se->funcs->hdmi_set_stream_attribute(se, &t, 148500, false); });
  machine.run_program([&] { se->funcs->dvi_set_stream_attribute(se, &t, false); });
  EXPECT_TRUE(cgs.writes.empty());
  se->bp = &fb.bios;
  // The parser's function pointer refers to this table, so clearing the entry here is what the
  // encoder sees on its next call.
  fb.funcs.encoder_control = nullptr;
  machine.run_program([&] { se->funcs->hdmi_set_stream_attribute(se, &t, 148500, false); });
  machine.run_program([&] { se->funcs->dvi_set_stream_attribute(se, &t, false); });
  EXPECT_TRUE(cgs.writes.empty());
  EXPECT_TRUE(fb.enc.empty());
}

// Dual link uses two groups of four lanes. The clock goes to the BIOS in kHz, so 2685000 units of
// 100 Hz become 268500; it is the whole pixel clock, not half per link.
TEST_F(DcnEncStream, dvi_setup_uses_eight_lanes_on_dual_link) {
  orv::dc_crtc_timing t = timing_1080p();
  t.pix_clk_100hz = 2685000;
  // Fields left over from another signal type. DVI set-up must bring them back to 0, and nothing
  // else in the register is seeded, so the whole of it is expected to be 0.
  wr(r::DIG_DIG_FE_CNTL, 3u << 30 | 1u << 28);
  machine.run_program([&] { se->funcs->dvi_set_stream_attribute(se, &t, true); });
  machine.run_program([&] { se->funcs->dvi_set_stream_attribute(se, &t, false); });
  ASSERT_EQ(fb.enc.size(), 2u);
  EXPECT_EQ(fb.enc[0].signal, u32(orv::SIGNAL_TYPE_DVI_DUAL_LINK));
  EXPECT_EQ(fb.enc[0].lanes_number, 8u);
  EXPECT_EQ(fb.enc[0].pixel_clock, 268500u);
  EXPECT_EQ(fb.enc[1].signal, u32(orv::SIGNAL_TYPE_DVI_SINGLE_LINK));
  EXPECT_EQ(fb.enc[1].lanes_number, 4u);
  EXPECT_EQ(rd(r::DIG_DIG_FE_CNTL), 0u);
}

// An encoding other than RGB is warned about but still programmed; only a refusal by the BIOS
// stops the set-up.
TEST_F(DcnEncStream, dvi_setup_warns_on_ycbcr_and_stops_on_a_bios_failure) {
  orv::dc_crtc_timing t = timing_1080p();
  t.pixel_encoding = orv::PIXEL_ENCODING_YCBCR444;
  std::string board = on_board([&] { se->funcs->dvi_set_stream_attribute(se, &t, false); });
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
  // The first call did write registers, so the log is emptied before checking that the refused
  // call writes none.
  cgs.writes.clear();
  fb.enc_result = orv::BP_RESULT_FAILURE;
  machine.run_program([&] { se->funcs->dvi_set_stream_attribute(se, &t, false); });
  EXPECT_TRUE(cgs.writes.empty());
}

// Starting from all ones, just bits 1, 2 and 24 may fall, leaving 0xFEFFFFF9. The depth field in
// bits 28-29 is kept, which does no harm while the deep colour enable is off.
TEST_F(DcnEncStream, hdmi_reset_clears_deep_colour_and_scrambling) {
  wr(r::DIG_HDMI_CONTROL, 0xFFFFFFFF);
  machine.run_program([&] { se->funcs->hdmi_reset_stream_attribute(se); });
  EXPECT_EQ(rd(r::DIG_HDMI_CONTROL), 0xFFFFFFFFu & ~(0x01000000u | 0x2u | 0x4u));
}

// --- audio ---------------------------------------------------------------------------------------

struct SpeakerCase {
  u32 speakers;
  // Expected channel enable byte, one bit per channel, found at bits 8-15 of the packet control.
  u32 channels;
};

class DcnEncStreamSpeakers : public DcnEncStream, public ::testing::WithParamInterface<SpeakerCase> {};

// Front left and right give 0x03, LFE 0x04, front centre 0x08 and the rear pair 0x30. A lone rear
// centre takes 0x10, the first bit of the rear pair, so the pair wins when both are named. The 5
// is the audio endpoint and has to reach the source select.
TEST_P(DcnEncStreamSpeakers, speaker_allocation_enables_channels) {
  const SpeakerCase c = GetParam();
  orv::audio_info info{};
  info.speaker_flags = c.speakers;
  machine.run_program([&] { se->funcs->dp_audio_setup(se, 5, &info); });
  EXPECT_EQ(rd(r::DIG_AFMT_AUDIO_SRC_CONTROL), 5u);
  EXPECT_EQ(rd(r::DIG_AFMT_AUDIO_PACKET_CONTROL2) >> 8 & 0xFF, c.channels);
}

// The FLC/FRC and RLC/RRC pairs both map to the last two channels, 0xC0, so naming all speakers
// yields 0xFF and no more than eight channels.
INSTANTIATE_TEST_SUITE_P(
    DcnEncCases, DcnEncStreamSpeakers,
    ::testing::Values(SpeakerCase{orv::AUDIO_SPEAKER_FL_FR, 0x03},
                      SpeakerCase{orv::AUDIO_SPEAKER_FL_FR | orv::AUDIO_SPEAKER_LFE | orv::AUDIO_SPEAKER_FC, 0x0F},
                      // RC takes no channel when RL/RR is there.
                      SpeakerCase{orv::AUDIO_SPEAKER_FL_FR | orv::AUDIO_SPEAKER_RL_RR | orv::AUDIO_SPEAKER_RC, 0x33},
                      SpeakerCase{orv::AUDIO_SPEAKER_FL_FR | orv::AUDIO_SPEAKER_RC, 0x13},
                      SpeakerCase{orv::AUDIO_SPEAKER_FLC_FRC, 0xC0}, SpeakerCase{orv::AUDIO_SPEAKER_RLC_RRC, 0xC0},
                      SpeakerCase{0x7F, 0xFF}, SpeakerCase{0, 0}));

// A missing description must be caught before the audio source is selected, hence the empty write
// log.
TEST_F(DcnEncStream, audio_setup_without_info_warns_and_writes_nothing) {
  const std::string board = on_board([&] { se->funcs->dp_audio_setup(se, 0, nullptr); });
  EXPECT_NE(board.find("WARNING"), std::string::npos);
  EXPECT_TRUE(cgs.writes.empty());
}

struct AcrCase {
  orv::dc_color_depth depth;
  // Clocks in units of 100 Hz. The requested clock picks the row, and its value divided by 100 is
  // the expected 10 kHz clock: 741758 gives 7417.
  u32 requested_100hz, actual_100hz;
  orv::audio_clock_info want;
};

// The lookup needs only its arguments, so this suite does without the register rig.
class DcnEncStreamAcr : public ::testing::TestWithParam<AcrCase> {};

// For 148.5 MHz at 8 bits and 44.1 kHz, N is 6272 and CTS is 148,500,000 x 6272 / (128 x 44100) =
// 165000. Deeper colour raises the TMDS clock first, by 1.5 at 36 bits. In the fallback rows N is
// 4096, 6272 and 6144, and CTS is simply the pixel clock in kHz, for example 594000. Fields are
// compared one by one so that a failure names the wrong value.
TEST_P(DcnEncStreamAcr, audio_clock_values_by_row_or_fallback) {
  const AcrCase c = GetParam();
  orv::audio_clock_info got{};
  orv::enc1_lookup_audio_clock(c.depth, c.requested_100hz, c.actual_100hz, &got);
  EXPECT_EQ(got.pixel_clock_in_10khz, c.want.pixel_clock_in_10khz);
  EXPECT_EQ(got.n_32khz, c.want.n_32khz);
  EXPECT_EQ(got.cts_32khz, c.want.cts_32khz);
  EXPECT_EQ(got.n_44khz, c.want.n_44khz);
  EXPECT_EQ(got.cts_44khz, c.want.cts_44khz);
  EXPECT_EQ(got.n_48khz, c.want.n_48khz);
  EXPECT_EQ(got.cts_48khz, c.want.cts_48khz);
}

// CTS = floor(f_TMDS x N / (128 x rate)), worked out by hand.
INSTANTIATE_TEST_SUITE_P(
    DcnEncCases, DcnEncStreamAcr,
    ::testing::Values(
        // 74.25/1.001 MHz at 36 bits: f = 111,263,736.26 Hz.
        AcrCase{orv::COLOR_DEPTH_121212, 741758, 0, {7417, 11648, 316406, 17836, 351562, 11648, 210937}},
        AcrCase{orv::COLOR_DEPTH_888, 1485000, 0, {14850, 4096, 148500, 6272, 165000, 6144, 148500}},
        AcrCase{orv::COLOR_DEPTH_888, 251748, 0, {2517, 4576, 28125, 7007, 31250, 6864, 28125}},
        // 48 bits: the 27.027 MHz row has its own 44.1 kHz N; f = 54.054 MHz.
        AcrCase{orv::COLOR_DEPTH_161616, 270270, 0, {2702, 4096, 54054, 6267, 60012, 8192, 72072}},
        AcrCase{orv::COLOR_DEPTH_888, 5940000, 0, {59400, 3072, 445500, 9408, 990000, 6144, 594000}},
        // Rows beyond the 36-bit table and between rows fall back.
        AcrCase{orv::COLOR_DEPTH_121212, 5940000, 0, {59400, 4096, 594000, 6272, 594000, 6144, 594000}},
        AcrCase{orv::COLOR_DEPTH_888, 1000000, 1000005, {10000, 4096, 100000, 6272, 100000, 6144, 100000}}));

// The crtc description selects the 36-bit row for 74.1758 MHz, and the values must reach the
// registers unchanged: CTS from bit 12 of the _0 registers, N in the _1 registers.
TEST_F(DcnEncStream, hdmi_audio_setup_writes_acr_and_channel_status) {
  orv::audio_info info{};
  info.speaker_flags = orv::AUDIO_SPEAKER_FL_FR;
  orv::audio_crtc_info crtc{};
  crtc.color_depth = orv::COLOR_DEPTH_121212;
  crtc.requested_pixel_clock_100Hz = 741758;
  machine.run_program([&] { se->funcs->hdmi_audio_setup(se, 2, &info, &crtc); });
  EXPECT_EQ(rd(r::DIG_AFMT_CNTL), 1u);
  EXPECT_EQ(rd(r::DIG_HDMI_AUDIO_PACKET_CONTROL), 1u << 4);
  EXPECT_EQ(rd(r::DIG_HDMI_ACR_PACKET_CONTROL), 1u << 12);
  EXPECT_EQ(rd(r::DIG_HDMI_ACR_44_0), 351562u << 12);
  EXPECT_EQ(rd(r::DIG_HDMI_ACR_44_1), 17836u);
  EXPECT_EQ(rd(r::DIG_HDMI_ACR_32_1), 11648u);
  EXPECT_EQ(rd(r::DIG_HDMI_ACR_48_0), 210937u << 12);
  EXPECT_EQ(rd(r::DIG_AFMT_60958_0), 1u << 20);
  EXPECT_EQ(rd(r::DIG_AFMT_60958_1), 2u << 20);
  // Channel status numbers the channels from 1. The first two are in the registers checked above,
  // and 3 to 8 are packed here, one per four bits with the lowest first.
  EXPECT_EQ(rd(r::DIG_AFMT_60958_2), 0x876543u);
  EXPECT_EQ(rd(r::DIG_AFMT_AUDIO_SRC_CONTROL), 2u);
  EXPECT_EQ(rd(r::DIG_AFMT_AUDIO_PACKET_CONTROL) & (1u << 26), 1u << 26);
  machine.run_program([&] { se->funcs->hdmi_audio_disable(se); });
  EXPECT_EQ(rd(r::DIG_AFMT_CNTL), 0u);
}

// Enable sets bits 4, 8 and 12 along with the master in bit 0. Disable clears all four, then turns
// the master back on if a packet enable remains, because info packets share the same stream. With
// bit 20 left on, the result is 0x100001.
TEST_F(DcnEncStream, dp_audio_enable_and_disable_keep_the_master_for_packets) {
  machine.run_program([&] { se->funcs->dp_audio_enable(se); });
  EXPECT_EQ(rd(r::DIG_DP_SEC_CNTL), 0x1111u);
  EXPECT_EQ(rd(r::DIG_DP_SEC_AUD_N), 0x8000u);
  EXPECT_EQ(rd(r::DIG_DP_SEC_TIMESTAMP), 1u);
  EXPECT_EQ(rd(r::DIG_AFMT_CNTL), 1u);
  machine.run_program([&] { se->funcs->dp_audio_disable(se); });
  EXPECT_EQ(rd(r::DIG_DP_SEC_CNTL), 0u);
  EXPECT_EQ(rd(r::DIG_AFMT_CNTL), 0u);
  // With a packet still on, the master comes back.
  wr(r::DIG_DP_SEC_CNTL, 0x1111u | 1u << 20);
  machine.run_program([&] { se->funcs->dp_audio_disable(se); });
  EXPECT_EQ(rd(r::DIG_DP_SEC_CNTL), 1u << 20 | 1u);
}

// Unmuting comes first so that the bit is known to be 1 when the mute has to clear it. The
// argument is the mute state, so it is the inverse of the sample enable.
TEST_F(DcnEncStream, audio_mute_stops_samples) {
  machine.run_program([&] { se->funcs->audio_mute_control(se, false); });
  EXPECT_EQ(rd(r::DIG_AFMT_AUDIO_PACKET_CONTROL), 1u);
  machine.run_program([&] { se->funcs->audio_mute_control(se, true); });
  EXPECT_EQ(rd(r::DIG_AFMT_AUDIO_PACKET_CONTROL), 0u);
}

// --- small operations ----------------------------------------------------------------------------

TEST_F(DcnEncStream, otg_routing_stereo_sync_and_avmute) {
  // The source select and the stereo sync fields share DIG_FE_CNTL, so each call must keep what
  // the other wrote: 3, 2 << 4 and bit 8 add up to 0x123.
  machine.run_program([&] {
    se->funcs->dig_connect_to_otg(se, 3);
    se->funcs->setup_stereo_sync(se, 2, false);
    se->funcs->set_avmute(se, true);
  });
  EXPECT_EQ(rd(r::DIG_DIG_FE_CNTL), 3u | 2u << 4 | 1u << 8);
  EXPECT_EQ(rd(r::DIG_HDMI_GC), 1u);
  unsigned int otg = 0;
  machine.run_program([&] {
    // Bit 8 works the other way round from the argument: false sets it and true clears it. The
    // stereo source in the bits from 4 up stays at 2.
    se->funcs->setup_stereo_sync(se, 2, true);
    otg = se->funcs->dig_source_otg(se);
  });
  EXPECT_EQ(otg, 3u);
  EXPECT_EQ(rd(r::DIG_DIG_FE_CNTL), 3u | 2u << 4);
  EXPECT_EQ(model.dig(kInst).fe_source_otg, 3);
}

struct FormatCase {
  // Raw register fields, the encoding at bit 0 and the depth at bit 24.
  u32 hw_encoding, hw_depth;
  orv::dc_pixel_encoding encoding;
  orv::dc_color_depth depth;
};

class DcnEncStreamFormat : public DcnEncStream, public ::testing::WithParamInterface<FormatCase> {};

// Reading back is not one to one: encodings 2 and 4 both return 4:4:4, so the luma-only format
// cannot be told apart by the caller. Values with no meaning, such as encoding 3 or depth 5,
// return UNDEFINED while the call still reports success, so callers must check the outputs too.
TEST_P(DcnEncStreamFormat, pixel_format_reads_back) {
  const FormatCase c = GetParam();
  wr(r::DIG_DP_PIXEL_FORMAT, c.hw_encoding | c.hw_depth << 24);
  orv::dc_pixel_encoding e{};
  orv::dc_color_depth d{};
  bool ok = false;
  machine.run_program([&] { ok = se->funcs->dp_get_pixel_format(se, &e, &d); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(e, c.encoding);
  EXPECT_EQ(d, c.depth);
}

INSTANTIATE_TEST_SUITE_P(
    DcnEncCases, DcnEncStreamFormat,
    ::testing::Values(FormatCase{0, 0, orv::PIXEL_ENCODING_RGB, orv::COLOR_DEPTH_666},
                      FormatCase{1, 1, orv::PIXEL_ENCODING_YCBCR422, orv::COLOR_DEPTH_888},
                      FormatCase{2, 2, orv::PIXEL_ENCODING_YCBCR444, orv::COLOR_DEPTH_101010},
                      FormatCase{4, 3, orv::PIXEL_ENCODING_YCBCR444, orv::COLOR_DEPTH_121212},
                      FormatCase{5, 4, orv::PIXEL_ENCODING_YCBCR420, orv::COLOR_DEPTH_161616},
                      FormatCase{3, 5, orv::PIXEL_ENCODING_UNDEFINED, orv::COLOR_DEPTH_UNDEFINED},
                      FormatCase{7, 7, orv::PIXEL_ENCODING_UNDEFINED, orv::COLOR_DEPTH_UNDEFINED}));

TEST_F(DcnEncStream, pixel_format_without_outputs_is_refused) {
  orv::dc_pixel_encoding e{};
  // Starts as true so that the false has to come from the call.
  bool ok = true;
  machine.run_program([&] { ok = se->funcs->dp_get_pixel_format(se, &e, nullptr); });
  EXPECT_FALSE(ok);
  orv::dc_color_depth d{};
  ok = true;
  // The counter is reset so that zero reads afterwards proves the null check comes before the
  // register access.
  cgs.reads = 0;
  machine.run_program([&] { ok = se->funcs->dp_get_pixel_format(se, nullptr, &d); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(cgs.reads, 0);
}

// The lookup needs the crtc description and the speaker set-up needs the audio one, so a null in
// either place must stop the call before its first write, not after half of the work.
TEST_F(DcnEncStream, hdmi_audio_setup_needs_both_descriptions) {
  orv::audio_info info{};
  orv::audio_crtc_info crtc{};
  machine.run_program([&] { se->funcs->hdmi_audio_setup(se, 0, &info, nullptr); });
  machine.run_program([&] { se->funcs->hdmi_audio_setup(se, 0, nullptr, &crtc); });
  EXPECT_TRUE(cgs.writes.empty());
}

}  // namespace dcnenc_stream
