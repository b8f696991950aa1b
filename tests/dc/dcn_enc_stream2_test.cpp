// DCN 2.0 stream encoder on the register file: SDP splitting, the eight
// HDMI generic packets, metadata on the secondary stream, the reworked
// unblank, DSC and its picture parameter set, dynamic metadata, ODM
// combine and the read-back.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_stream_encoder.h"
#include "tests/dc/dcn_enc_rig.h"

namespace dcnenc_stream2 {

using namespace dcnenc;
using orv::u32;
using orv::u8;

// Calls the DCN 2.0 stream encoder through its function table and checks the register values and
// writes that result. SetUp builds one encoder on DIG 0. A test seeds registers with wr, runs the
// operation inside machine.run_program or on_board, then compares final values through rd. Where
// the final value hides a pulse or an order, it reads the write log in cgs.writes or writes_to
// instead; on_board also returns the logged text, for warnings and wait timeouts. Seeds made with
// wr do not appear in the write log, so the log holds only what the encoder did.
class DcnEncStream2 : public DcnEncTest {
 protected:
  // Must live as long as the encoder, which keeps a pointer to this record and not a copy: the
  // VBID6 test changes an address after construction and expects the encoder to use it.
  orv::dcn10_stream_enc_registers sregs{};
  orv::dcn10_stream_encoder enc1{};
  orv::stream_encoder* se = &enc1.base;

  // The base goes first because it puts the BIOS pointer into ctx and fills shift and mask. The
  // register addresses come next, so that the record is complete before construct receives it.
  void SetUp() override {
    DcnEncTest::SetUp();
    orv::dcn20_stream_enc_regs_init(&sregs, kSeg2, 0);
    orv::dcn20_stream_encoder_construct(&enc1, &ctx, &fb.bios, orv::ENGINE_ID_DIGA, &sregs, &shift, &mask);
  }
};

// The table mixes enc1 functions, reused as they are, with enc2 replacements, so a change to an
// enc1 function listed here also reaches this generation. An address of 0 in the register record
// marks a register this generation does not have.
TEST_F(DcnEncStream2, table_reuses_dcn10_slots_and_fills_the_new_ones) {
  const orv::stream_encoder_funcs* f = se->funcs;
  EXPECT_EQ(f->dp_blank, orv::enc1_stream_encoder_dp_blank);
  EXPECT_EQ(f->dp_unblank, orv::enc2_stream_encoder_dp_unblank);
  EXPECT_EQ(f->hdmi_set_stream_attribute, orv::enc1_stream_encoder_hdmi_set_stream_attribute);
  EXPECT_EQ(f->get_dig_fe_status_level, orv::enc2_get_dig_fe_status_level);
  EXPECT_EQ(f->lvds_set_stream_attribute, nullptr);
  EXPECT_EQ(f->reserved_30, nullptr);
  EXPECT_EQ(sregs.HDMI_GENERIC_PACKET_CONTROL1, 0u);   // the DCN 1.0 pair layout is gone
  EXPECT_NE(sregs.HDMI_GENERIC_PACKET_LINES4, 0u);
}

// The last argument lands in DP_SEC_FRAMING4. The second call passes 0 to prove that the bit is
// written both ways and not merely set. The totals pack horizontal over vertical: 2200 and 1125
// give 0x08980465.
TEST_F(DcnEncStream2, dp_attribute_sets_sdp_splitting) {
  orv::dc_crtc_timing t = timing_1080p();
  machine.run_program([&] { se->funcs->dp_set_stream_attribute(se, &t, orv::COLOR_SPACE_SRGB, false, 1); });
  EXPECT_EQ(rd(r::DIG_DP_SEC_FRAMING4), 1u);
  EXPECT_EQ(rd(r::DIG_DP_MSA_TIMING_PARAM1), 2200u << 16 | 1125u);
  machine.run_program([&] { se->funcs->dp_set_stream_attribute(se, &t, orv::COLOR_SPACE_SRGB, false, 0); });
  EXPECT_EQ(rd(r::DIG_DP_SEC_FRAMING4), 0u);
}

// CONTROL0 has four bits per packet and an enabled packet sets the low two, so slot n adds 3 << (4
// * n): slot 3 gives bits 12-13 and slot 5 bits 20-21. The LINES registers hold two packets each,
// the odd one in the high half, so slot 3 is the high half of LINES2 and slot 5 that of LINES3.
TEST_F(DcnEncStream2, hdmi_packets_go_to_slots_zero_to_five_with_their_lines) {
  orv::encoder_info_frame f{};
  f.avi = packet(0x82, 0);
  f.vendor = packet(0x81, 0x10);   // slot 3
  f.hdrsmd = packet(0x87, 0x20);   // slot 5
  // Seeding packet 7 shows that the update changes only the fields of slots 0 to 5; a plain write
  // of the whole register would lose these bits.
  wr(r::DIG_HDMI_GENERIC_PACKET_CONTROL0, 3u << 28);   // packet 7 is not touched
  machine.run_program([&] { se->funcs->update_hdmi_info_packets(se, &f); });
  EXPECT_EQ(rd(r::DIG_HDMI_GENERIC_PACKET_CONTROL0), 3u << 28 | 3u << 20 | 3u << 12 | 3u);
  EXPECT_EQ(rd(r::DIG_HDMI_GENERIC_PACKET_LINES1), 2u);
  EXPECT_EQ(rd(r::DIG_HDMI_GENERIC_PACKET_LINES2), 2u << 16);
  EXPECT_EQ(rd(r::DIG_HDMI_GENERIC_PACKET_LINES3), 2u << 16);
  EXPECT_EQ(rd(r::DIG_HDMI_DB_CONTROL), 1u << 12);
  // The index and header registers are shared by all slots, so they show only the packet written
  // last, here the HDR one in slot 5.
  EXPECT_EQ(rd(r::DIG_AFMT_VBI_PACKET_CONTROL) >> 28, 5u);
  EXPECT_EQ(rd(r::DIG_AFMT_GENERIC_HDR) & 0xFF, 0x87u);
  machine.run_program([&] { se->funcs->stop_hdmi_info_packets(se); });
  for (u32 rel : {r::DIG_HDMI_GENERIC_PACKET_CONTROL0, r::DIG_HDMI_GENERIC_PACKET_LINES1,
                  r::DIG_HDMI_GENERIC_PACKET_LINES2, r::DIG_HDMI_GENERIC_PACKET_LINES3,
                  r::DIG_HDMI_GENERIC_PACKET_LINES4})
    EXPECT_EQ(rd(rel), 0u) << rel;
  // LINES4 was zero before the stop as well, so its value proves nothing; the write log shows that
  // stop did clear it.
  EXPECT_TRUE(wrote(dig(r::DIG_HDMI_GENERIC_PACKET_LINES4)));
}

// The frame has no valid packet, so nothing in it asks for the secondary stream. Bit 0 of
// DP_SEC_CNTL, the master enable, must still come on while metadata transmission is enabled, or
// the metadata would have no stream to travel in.
TEST_F(DcnEncStream2, dp_packets_keep_the_master_for_dynamic_metadata) {
  orv::encoder_info_frame f{};
  wr(r::DIG_DP_SEC_METADATA_TRANSMISSION, 1);
  machine.run_program([&] { se->funcs->update_dp_info_packets(se, &f); });
  EXPECT_EQ(rd(r::DIG_DP_SEC_CNTL), 1u);
  // The master is cleared by hand so that the second call starts from off and has to leave it off
  // by its own decision.
  wr(r::DIG_DP_SEC_CNTL, 0);
  wr(r::DIG_DP_SEC_METADATA_TRANSMISSION, 0);
  machine.run_program([&] { se->funcs->update_dp_info_packets(se, &f); });
  EXPECT_EQ(rd(r::DIG_DP_SEC_CNTL), 0u);
}

struct UnblankCase {
  orv::dc_pixel_encoding encoding;
  bool dsc, simple422;
  int opps;
  // Expected value of the field that starts at bit 10 of DP_VID_TIMING.
  u32 n_mul;
};

class DcnEncStream2Unblank : public DcnEncStream2, public ::testing::WithParamInterface<UnblankCase> {};

// The multiply field becomes 1 for 4:2:0, for two OPPs, and for 4:2:2 under DSC unless the simple
// 4:2:2 format is chosen. Plain 4:2:2 without DSC keeps 0. M stays the same in these cases, so the
// doubling is carried by the N side alone.
TEST_P(DcnEncStream2Unblank, n_multiply_for_420_dsc_422_and_odm) {
  const UnblankCase c = GetParam();
  orv::encoder_unblank_param p{};
  p.timing = timing_1080p();
  p.timing.pixel_encoding = c.encoding;
  p.timing.flags.DSC = c.dsc;
  p.timing.dsc_cfg.ycbcr422_simple = c.simple422;
  p.opp_cnt = c.opps;
  p.link_settings.link_rate = orv::LINK_RATE_HIGH3;
  machine.run_program([&] { se->funcs->dp_unblank(se, &p); });
  EXPECT_EQ(rd(r::DIG_DP_VID_TIMING), 1u << 8 | c.n_mul << 10);
  // 148500 kHz x 32768 / 810000 kHz is 6007.47, cut to 6007. The product, 4,866,048,000, does not
  // fit in 32 bits, hence the 64-bit constant.
  EXPECT_EQ(rd(r::DIG_DP_VID_M), u32(148500ull * 0x8000 / 810000));
}

INSTANTIATE_TEST_SUITE_P(DcnEncCases, DcnEncStream2Unblank,
                         ::testing::Values(UnblankCase{orv::PIXEL_ENCODING_RGB, false, false, 1, 0},
                                           UnblankCase{orv::PIXEL_ENCODING_RGB, false, false, 2, 1},
                                           UnblankCase{orv::PIXEL_ENCODING_YCBCR420, false, false, 1, 1},
                                           UnblankCase{orv::PIXEL_ENCODING_YCBCR422, true, false, 1, 1},
                                           UnblankCase{orv::PIXEL_ENCODING_YCBCR422, true, true, 1, 0},
                                           UnblankCase{orv::PIXEL_ENCODING_YCBCR422, false, false, 1, 0}));

// The final register values would hide both pulses, so the writes are checked in sequence. The
// stream enable is seeded with 1 so that the stop is seen as a change from a running stream.
TEST_F(DcnEncStream2, unblank_pulses_start_and_fifo_reset_then_enables) {
  orv::encoder_unblank_param p{};
  p.timing = timing_1080p();
  p.link_settings.link_rate = orv::LINK_RATE_HIGH2;
  wr(r::DIG_DP_VID_STREAM_CNTL, 1);
  machine.run_program([&] { se->funcs->dp_unblank(se, &p); });
  const auto fe = writes_to(dig(r::DIG_DIG_FE_CNTL));
  // The size is asserted, not just expected, because the next lines index the list.
  ASSERT_EQ(fe.size(), 2u);
  EXPECT_EQ(fe[0] & (1u << 10), 1u << 10);
  EXPECT_EQ(fe[1] & (1u << 10), 0u);
  const auto fifo = writes_to(dig(r::DIG_DP_STEER_FIFO));
  ASSERT_EQ(fifo.size(), 2u);
  EXPECT_EQ(fifo[0], 1u);
  EXPECT_EQ(fifo[1], 0u);
  const auto stream = writes_to(dig(r::DIG_DP_VID_STREAM_CNTL));
  ASSERT_EQ(stream.size(), 2u);
  EXPECT_EQ(stream[0] & 1, 0u);   // stopped first
  EXPECT_EQ(stream[1] & 1, 1u);
}

// With the status held busy the wait runs out after 5000 polls of 10 us, about 50 ms. The encoder
// logs the timeout and carries on, so the stream still ends up enabled.
TEST_F(DcnEncStream2, unblank_waits_a_bounded_time_for_the_stream_to_stop) {
  orv::encoder_unblank_param p{};
  p.timing = timing_1080p();
  model.hold_dig_busy(0, true);
  const std::string board = on_board([&] { se->funcs->dp_unblank(se, &p); });
  EXPECT_NE(board.find("REG_WAIT timeout 10us * 5000 tries"), std::string::npos) << board;
  EXPECT_EQ(rd(r::DIG_DP_VID_STREAM_CNTL) & 1, 1u);
}

// Bits 0-1 of DP_DSC_CNTL take the mode and bits 16-28 the slice width. From all ones, mode 1 and
// width 960 must give 0xE3C0FFFD, which proves the other bits are kept. ODM combine is bit 28 of
// the pixel format register.
TEST_F(DcnEncStream2, dsc_config_and_odm_combine) {
  wr(r::DIG_DP_DSC_CNTL, 0xFFFFFFFF);
  machine.run_program([&] {
    se->funcs->dp_set_dsc_config(se, orv::OPTC_DSC_ENABLED_444, 0x123456, 960);
    se->funcs->dp_set_odm_combine(se, true);
  });
  EXPECT_EQ(rd(r::DIG_DP_DSC_CNTL), (0xFFFFFFFFu & ~0x1FFF0003u) | 960u << 16 | 1u);
  EXPECT_EQ(rd(r::DIG_DP_DSC_BYTES_PER_PIXEL), 0x123456u);
  EXPECT_EQ(rd(r::DIG_DP_PIXEL_FORMAT), 1u << 28);
  machine.run_program([&] { se->funcs->dp_set_odm_combine(se, false); });
  EXPECT_EQ(rd(r::DIG_DP_PIXEL_FORMAT), 0u);
}

// The 128 bytes are cut into four packets of 32, sent through slots 7 to 10. Because pps[i] is i,
// a data word tells which bytes it came from: the second packet starts with bytes 0x20 to 0x23,
// read little-endian as 0x23222120.
TEST_F(DcnEncStream2, pps_parts_go_to_indexes_seven_to_ten_in_order) {
  u8 pps[128];
  for (int i = 0; i < 128; ++i) pps[i] = u8(i);
  machine.run_program([&] { se->funcs->dp_set_dsc_pps_info_packet(se, true, pps); });
  // The index field of each write to the packet control, and the first
  // data word written after each.
  std::vector<u32> indexes, first_words;
  // Set by an index write and cleared by the first GENERIC_0 write after it, so one data word is
  // taken per packet.
  bool want_word = false;
  for (const auto& w : cgs.writes) {
    if (w.first == dig(r::DIG_AFMT_VBI_PACKET_CONTROL)) {
      const u32 index = w.second >> 28;
      // Further writes to this register that leave the index alone count as one entry.
      if (indexes.empty() || indexes.back() != index) indexes.push_back(index);
      want_word = true;
    } else if (w.first == dig(r::DIG_AFMT_GENERIC_0) && want_word) {
      first_words.push_back(w.second);
      want_word = false;
    }
  }
  EXPECT_EQ(indexes, (std::vector<u32>{0, 7, 8, 9, 10}));   // cleared conflict first, then the four parts
  EXPECT_EQ(first_words, (std::vector<u32>{0x03020100, 0x23222120, 0x43424140, 0x63626160}));
  // Header bytes, low to high: 0x00, 0x10 for the PPS packet type, 0x7F for its length less one,
  // and 0x00.
  EXPECT_EQ(rd(r::DIG_AFMT_GENERIC_HDR), 0x007F1000u);
  EXPECT_EQ(rd(r::DIG_AFMT_GENERIC_7), 0x7F7E7D7Cu);
  EXPECT_EQ(rd(r::DIG_AFMT_VBI_PACKET_CONTROL1), 1u << 28);
  EXPECT_EQ(rd(r::DIG_DP_SEC_GSP7_LINE), 2u);
  EXPECT_EQ(rd(r::DIG_DP_SEC_CNTL2), 1u << 28);
  // Packet enables start at bit 20, so slot 7 is bit 27; bit 0 is the master enable.
  EXPECT_EQ(rd(r::DIG_DP_SEC_CNTL), 1u << 27 | 1u);
  EXPECT_EQ(rd(r::DIG_AFMT_CNTL), 1u);
  EXPECT_FALSE(wrote(dig(r::DIG_DP_MSA_VBID_MISC)));   // no VBID register on this generation

  // A null set is accepted when disabling. Only the packet's own enable goes; the master stays on,
  // since other secondary packets may depend on it.
  machine.run_program([&] { se->funcs->dp_set_dsc_pps_info_packet(se, false, nullptr); });
  EXPECT_EQ(rd(r::DIG_DP_SEC_CNTL), 1u);
  EXPECT_EQ(rd(r::DIG_DP_SEC_CNTL2), 0u);
}

TEST_F(DcnEncStream2, pps_sets_vbid6_where_the_register_exists) {
  // The encoder writes this register only if the record has an address for it, so filling it in
  // after construction switches that path on.
  sregs.DP_MSA_VBID_MISC = dig(r::DIG_DP_MSA_VBID_MISC);
  wr(r::DIG_DP_MSA_VBID_MISC, 1u << 15);
  u8 pps[128] = {};
  machine.run_program([&] { se->funcs->dp_set_dsc_pps_info_packet(se, true, pps); });
  // Bit 15, seeded with 1, must be cleared, while the field from bit 16 becomes 3.
  EXPECT_EQ(rd(r::DIG_DP_MSA_VBID_MISC), 3u << 16);
}

// The null check comes before the first register write, so a bad enable cannot leave a
// half-programmed packet.
TEST_F(DcnEncStream2, pps_enable_without_a_set_warns_and_writes_nothing) {
  const std::string board = on_board([&] { se->funcs->dp_set_dsc_pps_info_packet(se, true, nullptr); });
  EXPECT_NE(board.find("WARNING"), std::string::npos);
  EXPECT_TRUE(cgs.writes.empty());
}

TEST_F(DcnEncStream2, dynamic_metadata_by_mode) {
  machine.run_program([&] { se->funcs->set_dynamic_metadata(se, true, 3, orv::dmdata_dp); });
  EXPECT_EQ(rd(r::DIG_DME_CONTROL), 3u | 1u << 4);
  EXPECT_EQ(rd(r::DIG_DP_SEC_METADATA_TRANSMISSION), 20u << 16 | 1u);
  EXPECT_FALSE(wrote(dig(r::DIG_HDMI_METADATA_PACKET_CONTROL)));
  machine.run_program([&] { se->funcs->set_dynamic_metadata(se, false, 3, orv::dmdata_dp); });
  EXPECT_EQ(rd(r::DIG_DME_CONTROL), 3u);
  EXPECT_EQ(rd(r::DIG_DP_SEC_METADATA_TRANSMISSION), 20u << 16);

  // Without this, the writes of the DP part above would make the later check on the DP register
  // fail.
  cgs.writes.clear();
  machine.run_program([&] { se->funcs->set_dynamic_metadata(se, true, 2, orv::dmdata_dolby_vision); });
  EXPECT_EQ(rd(r::DIG_DME_CONTROL), 2u | 1u << 4 | 1u << 8);
  EXPECT_EQ(rd(r::DIG_HDMI_METADATA_PACKET_CONTROL), 2u << 16 | 1u);
  EXPECT_EQ(rd(r::DIG_DIG_FE_CNTL), 1u << 18);
  EXPECT_FALSE(wrote(dig(r::DIG_DP_SEC_METADATA_TRANSMISSION)));

  machine.run_program([&] { se->funcs->set_dynamic_metadata(se, true, 1, orv::dmdata_hdmi); });
  EXPECT_EQ(rd(r::DIG_DME_CONTROL), 1u | 1u << 4);
  // Disabling HDMI metadata clears the DIG metadata mode too.
  machine.run_program([&] { se->funcs->set_dynamic_metadata(se, false, 1, orv::dmdata_hdmi); });
  EXPECT_EQ(rd(r::DIG_HDMI_METADATA_PACKET_CONTROL), 2u << 16);
  EXPECT_EQ(rd(r::DIG_DIG_FE_CNTL), 0u);
  EXPECT_EQ(rd(r::DIG_DME_CONTROL) & (1u << 4), 0u);
}

// The other registers are seeded with nonzero values, so zeros in the state prove that they were
// not copied while the mode is 0. Setting the mode to 2 then makes the same values appear.
TEST_F(DcnEncStream2, read_state_with_dsc_off_fills_only_the_mode) {
  wr(r::DIG_DP_DSC_CNTL, 960u << 16);
  wr(r::DIG_DP_SEC_GSP7_LINE, 2);
  wr(r::DIG_DP_SEC_CNTL, 1u << 27 | 1u);
  orv::enc_state s{};
  machine.run_program([&] { se->funcs->enc_read_state(se, &s); });
  EXPECT_EQ(s.dsc_mode, 0u);
  EXPECT_EQ(s.dsc_slice_width, 0u);
  EXPECT_EQ(s.sec_gsp_pps_line_num, 0u);
  EXPECT_EQ(s.sec_stream_enable, 0u);

  wr(r::DIG_DP_DSC_CNTL, 960u << 16 | 2u);
  machine.run_program([&] { se->funcs->enc_read_state(se, &s); });
  EXPECT_EQ(s.dsc_mode, 2u);
  EXPECT_EQ(s.dsc_slice_width, 960u);
  EXPECT_EQ(s.sec_gsp_pps_line_num, 2u);
  EXPECT_EQ(s.vbid6_line_num, 0u);
  EXPECT_EQ(s.sec_gsp_pps_enable, 1u);
  EXPECT_EQ(s.sec_stream_enable, 1u);
}

TEST_F(DcnEncStream2, fe_status_level_reads_its_six_bits) {
  // The seed has ones everywhere except bits 10-15, which hold 0x2A, giving 0xFFFFABFF. A wrong
  // shift or mask would let neighbouring ones into the result.
  wr(r::DIG_DIG_FE_STATUS, 0xFFFF03FF | 0x2Au << 10);
  u32 level = 0;
  machine.run_program([&] { level = se->funcs->get_dig_fe_status_level(se); });
  EXPECT_EQ(level, 0x2Au);
}

}  // namespace dcnenc_stream2
