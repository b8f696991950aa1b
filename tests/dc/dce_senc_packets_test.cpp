// DCE stream encoder packets on the register file: the generic packet
// memory, the HDMI info frames and their send controls, and the DP
// secondary-data packets with the secondary-stream master they share with
// DP audio.
#include <gtest/gtest.h>

#include "tests/dc/dce_senc_rig.h"

namespace dce_senc_packets {

using namespace dcesenc;

class DceSencPackets : public DceSencTest {
 protected:
  // The header byte 0 of every packet written to the generic memory, in order.
  std::vector<u32> generic_headers() const {
    std::vector<u32> out;
    for (u32 v : writes_to(sregs.AFMT_GENERIC_HDR)) out.push_back(fld(v, rs::AFMT_GENERIC_HB0));
    return out;
  }
  // The generic slot each of those packets went to: the index set last
  // before its header.
  std::vector<u32> generic_slots() const {
    std::vector<u32> out;
    u32 index = ~0u;
    for (const auto& w : cgs.writes) {
      if (w.first == sregs.AFMT_VBI_PACKET_CONTROL) index = fld(w.second, rs::AFMT_GENERIC_INDEX);
      if (w.first == sregs.AFMT_GENERIC_HDR) out.push_back(index);
    }
    return out;
  }
  struct Triple {
    u32 cont, send, line;
    bool operator==(const Triple&) const = default;
  };
  // The continuous/send/line triple of HDMI generic packet `index` (0 to 3).
  Triple hdmi_triple(u32 index) const {
    const u32 v = peek(index < 2 ? sregs.HDMI_GENERIC_PACKET_CONTROL0 : sregs.HDMI_GENERIC_PACKET_CONTROL1);
    if (index % 2 == 0)
      return {fld(v, rs::HDMI_GENERIC0_CONT), fld(v, rs::HDMI_GENERIC0_SEND), fld(v, rs::HDMI_GENERIC0_LINE)};
    return {fld(v, rs::HDMI_GENERIC1_CONT), fld(v, rs::HDMI_GENERIC1_SEND), fld(v, rs::HDMI_GENERIC1_LINE)};
  }
};

// --- generic packet memory -----------------------------------------------------------------------

TEST_F(DceSencPackets, generic_packet_writes_header_data_index_and_update) {
  struct Case {
    u32 index;
    u32 want_update0, want_update2;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{2, 0, 1}, Case{3, 0, 0}, Case{7, 0, 0}}) {
    SCOPED_TRACE(c.index);
    cgs.writes.clear();
    poke(sregs.AFMT_GENERIC_HDR, 0xFFFFFFFF);
    poke(sregs.AFMT_VBI_PACKET_CONTROL, rs::AFMT_GENERIC0_UPDATE.mask | rs::AFMT_GENERIC2_UPDATE.mask);
    const orv::dc_info_packet p = packet(0x81, 0x10);
    run([&] { orv::dce110_update_generic_info_packet(&enc110, c.index, &p); });
    EXPECT_EQ(peek(sregs.AFMT_GENERIC_HDR), 0x33221181u);   // written whole
    EXPECT_EQ(peek(sregs.AFMT_GENERIC_0), 0x13121110u);
    EXPECT_EQ(peek(sregs.AFMT_GENERIC_3), 0x1F1E1D1Cu);
    EXPECT_EQ(peek(sregs.AFMT_GENERIC_7), 0x2F2E2D2Cu);
    const u32 vbi = peek(sregs.AFMT_VBI_PACKET_CONTROL);
    EXPECT_EQ(fld(vbi, rs::AFMT_GENERIC_INDEX), c.index);
    EXPECT_EQ(fld(vbi, rs::AFMT_GENERIC0_UPDATE), c.want_update0);
    EXPECT_EQ(fld(vbi, rs::AFMT_GENERIC2_UPDATE), c.want_update2);
    EXPECT_EQ(fld(peek(sregs.AFMT_CNTL), rs::AFMT_AUDIO_CLOCK_EN), 1u);
    // The index is chosen before the memory is filled.
    EXPECT_LT(first_write(sregs.AFMT_VBI_PACKET_CONTROL), first_write(sregs.AFMT_GENERIC_HDR));
  }
}

TEST_F(DceSencPackets, generic_packet_index_beyond_the_memory_is_refused) {
  // Three index bits: slot 8 would land on, and overwrite, slot 0.
  poke(sregs.AFMT_VBI_PACKET_CONTROL, 0);
  const orv::dc_info_packet p = packet(0x81, 0x10);
  const std::string board = on_board([&] { orv::dce110_update_generic_info_packet(&enc110, 8, &p); });
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
  EXPECT_FALSE(wrote(sregs.AFMT_GENERIC_HDR));
  EXPECT_FALSE(wrote(sregs.AFMT_GENERIC_0));
  EXPECT_FALSE(wrote(sregs.AFMT_VBI_PACKET_CONTROL));
}

TEST_F(DceSencPackets, generic_packet_leaves_a_missing_audio_clock_alone) {
  build(orv::DCE_VERSION_10_0, 1);
  const orv::dc_info_packet p = packet(0x81, 0x10);
  run([&] { orv::dce110_update_generic_info_packet(&enc110, 2, &p); });
  ASSERT_FALSE(cgs.writes.empty());
  for (const auto& w : cgs.writes) EXPECT_NE(w.first, 0u);
  EXPECT_EQ(peek(sregs.AFMT_GENERIC_0), 0x13121110u);
}

// --- HDMI info frames ------------------------------------------------------------------------------

TEST_F(DceSencPackets, hdmi_info_frames_program_avi_and_four_generic_packets) {
  orv::encoder_info_frame f{};
  f.avi = packet(0x82, 0x40);
  f.avi.hb1 = 0x02;
  f.vendor = packet(0x81, 0x00);
  f.gamut = packet(0x0A, 0x00);
  f.spd = packet(0x83, 0x00);
  f.hdrsmd = packet(0x87, 0x00);
  f.vsc = packet(0x99, 0x00);     // DP only
  f.hfvsif = packet(0x98, 0x00);  // not sent by this encoder
  poke(sregs.HDMI_INFOFRAME_CONTROL1, rs::HDMI_AUDIO_INFO_LINE.mask);
  run([&] { se->funcs->update_hdmi_info_packets(se, &f); });
  EXPECT_EQ(peek(sregs.AFMT_AVI_INFO0), 0x43424140u);
  EXPECT_EQ(peek(sregs.AFMT_AVI_INFO2), 0x4B4A4948u);
  // Byte 15 gives way to the AVI version.
  EXPECT_EQ(peek(sregs.AFMT_AVI_INFO3), 0x024E4D4Cu);
  const u32 ic0 = peek(sregs.HDMI_INFOFRAME_CONTROL0);
  EXPECT_EQ(fld(ic0, rs::HDMI_AVI_INFO_SEND), 1u);
  EXPECT_EQ(fld(ic0, rs::HDMI_AVI_INFO_CONT), 1u);
  const u32 ic1 = peek(sregs.HDMI_INFOFRAME_CONTROL1);
  EXPECT_EQ(fld(ic1, rs::HDMI_AVI_INFO_LINE), 2u);
  EXPECT_EQ(fld(ic1, rs::HDMI_AUDIO_INFO_LINE), 0x3Fu);   // other fields kept
  EXPECT_EQ(generic_headers(), (std::vector<u32>{0x81, 0x0A, 0x83, 0x87}));
  EXPECT_EQ(generic_slots(), (std::vector<u32>{0, 1, 2, 3}));
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(hdmi_triple(i), (Triple{1, 1, 2})) << i;
}

TEST_F(DceSencPackets, invalid_hdmi_packets_are_switched_off_one_by_one) {
  struct Case {
    bool avi, vendor, gamut, spd, hdr;
  };
  const Case cases[] = {
      {false, true, true, true, true},   // no AVI: the others still go out
      {true, false, true, false, true},
      {false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.avi * 10000 + c.vendor * 1000 + c.gamut * 100 + c.spd * 10 + c.hdr);
    cgs.writes.clear();
    // Everything running before.
    poke(sregs.HDMI_INFOFRAME_CONTROL0, rs::HDMI_AVI_INFO_SEND.mask | rs::HDMI_AVI_INFO_CONT.mask |
                                            rs::HDMI_AUDIO_INFO_SEND.mask);
    poke(sregs.HDMI_GENERIC_PACKET_CONTROL0, 0xFFFFFFFF);
    poke(sregs.HDMI_GENERIC_PACKET_CONTROL1, 0xFFFFFFFF);
    orv::encoder_info_frame f{};
    const bool valid[] = {c.vendor, c.gamut, c.spd, c.hdr};
    orv::dc_info_packet* slots[] = {&f.vendor, &f.gamut, &f.spd, &f.hdrsmd};
    std::vector<u32> want_headers;
    for (u32 i = 0; i < 4; ++i) {
      *slots[i] = packet(u8(0x80 + i), 0);
      slots[i]->valid = valid[i];
      if (valid[i]) want_headers.push_back(0x80 + i);
    }
    f.avi = packet(0x82, 0x40);
    f.avi.valid = c.avi;
    run([&] { se->funcs->update_hdmi_info_packets(se, &f); });
    const u32 ic0 = peek(sregs.HDMI_INFOFRAME_CONTROL0);
    EXPECT_EQ(fld(ic0, rs::HDMI_AVI_INFO_SEND), u32(c.avi));
    EXPECT_EQ(fld(ic0, rs::HDMI_AVI_INFO_CONT), u32(c.avi));
    EXPECT_EQ(fld(ic0, rs::HDMI_AUDIO_INFO_SEND), 1u);
    EXPECT_EQ(wrote(sregs.AFMT_AVI_INFO0), c.avi);
    // An invalid packet's memory keeps its old contents.
    EXPECT_EQ(generic_headers(), want_headers);
    for (u32 i = 0; i < 4; ++i)
      EXPECT_EQ(hdmi_triple(i), valid[i] ? (Triple{1, 1, 2}) : (Triple{0, 0, 0})) << i;
  }
}

TEST_F(DceSencPackets, a_double_buffered_record_sends_avi_as_generic_packet_0) {
  // A record with the HDMI double-buffer control (no DCE generation has
  // one) sends AVI, vendor, gamut, SPD and HDR metadata as generic 0 to 4.
  const u32 db_control = 0x5F00;
  sregs.HDMI_DB_CONTROL = db_control;
  mask.HDMI_DB_DISABLE = 1;
  shift.HDMI_DB_DISABLE = 0;
  construct();
  orv::encoder_info_frame f{};
  f.avi = packet(0x82, 0);
  f.vendor = packet(0x81, 0);
  f.gamut = packet(0x0A, 0);
  f.spd = packet(0x83, 0);
  f.hdrsmd = packet(0x87, 0);
  f.hdrsmd.valid = false;
  run([&] { se->funcs->update_hdmi_info_packets(se, &f); });
  EXPECT_EQ(peek(db_control), 1u);
  // The AVI frame registers first, then the generic packets twice over.
  EXPECT_EQ(generic_headers(), (std::vector<u32>{0x81, 0x0A, 0x83, 0x82, 0x81, 0x0A, 0x83}));
  EXPECT_EQ(generic_slots(), (std::vector<u32>{0, 1, 2, 0, 1, 2, 3}));
  // Slot 4 has no send control on DCE: the invalid HDR packet switches
  // nothing else off.
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(hdmi_triple(i), (Triple{1, 1, 2})) << i;
}

TEST_F(DceSencPackets, a_record_with_per_packet_update_sets_the_frame_update_of_the_slot) {
  // A record with VBI packet control 1 (no DCE generation has one): the
  // conflict is cleared before the index is chosen, and each slot's own
  // frame-update bit (here bit 8 + slot) is set in place of the
  // generic 0/2 update bits.
  const u32 control1 = 0x5F10;
  sregs.AFMT_VBI_PACKET_CONTROL1 = control1;
  u32 orv::dce_stream_encoder_mask::*const masks[8] = {
      &orv::dce_stream_encoder_mask::AFMT_GENERIC0_FRAME_UPDATE, &orv::dce_stream_encoder_mask::AFMT_GENERIC1_FRAME_UPDATE,
      &orv::dce_stream_encoder_mask::AFMT_GENERIC2_FRAME_UPDATE, &orv::dce_stream_encoder_mask::AFMT_GENERIC3_FRAME_UPDATE,
      &orv::dce_stream_encoder_mask::AFMT_GENERIC4_FRAME_UPDATE, &orv::dce_stream_encoder_mask::AFMT_GENERIC5_FRAME_UPDATE,
      &orv::dce_stream_encoder_mask::AFMT_GENERIC6_FRAME_UPDATE, &orv::dce_stream_encoder_mask::AFMT_GENERIC7_FRAME_UPDATE};
  orv::u8 orv::dce_stream_encoder_shift::*const shifts[8] = {
      &orv::dce_stream_encoder_shift::AFMT_GENERIC0_FRAME_UPDATE, &orv::dce_stream_encoder_shift::AFMT_GENERIC1_FRAME_UPDATE,
      &orv::dce_stream_encoder_shift::AFMT_GENERIC2_FRAME_UPDATE, &orv::dce_stream_encoder_shift::AFMT_GENERIC3_FRAME_UPDATE,
      &orv::dce_stream_encoder_shift::AFMT_GENERIC4_FRAME_UPDATE, &orv::dce_stream_encoder_shift::AFMT_GENERIC5_FRAME_UPDATE,
      &orv::dce_stream_encoder_shift::AFMT_GENERIC6_FRAME_UPDATE, &orv::dce_stream_encoder_shift::AFMT_GENERIC7_FRAME_UPDATE};
  for (u32 i = 0; i < 8; ++i) {
    mask.*masks[i] = 1u << (8 + i);
    shift.*shifts[i] = static_cast<orv::u8>(8 + i);
  }
  mask.AFMT_GENERIC_CONFLICT = 1u << 0;
  shift.AFMT_GENERIC_CONFLICT = 0;
  mask.AFMT_GENERIC_CONFLICT_CLR = 1u << 1;
  shift.AFMT_GENERIC_CONFLICT_CLR = 1;
  construct();
  for (u32 index = 0; index < 8; ++index) {
    SCOPED_TRACE(index);
    cgs.writes.clear();
    poke(control1, 0x80000000u);   // a bit of no slot stays
    poke(sregs.AFMT_VBI_PACKET_CONTROL, 0);
    const orv::dc_info_packet p = packet(0x81, 0x10);
    run([&] { orv::dce110_update_generic_info_packet(&enc110, index, &p); });
    EXPECT_EQ(peek(control1), 0x80000000u | 1u << (8 + index));
    const u32 vbi = peek(sregs.AFMT_VBI_PACKET_CONTROL);
    EXPECT_EQ(fld(vbi, rs::AFMT_GENERIC_INDEX), index);
    EXPECT_EQ(fld(vbi, rs::AFMT_GENERIC0_UPDATE), 0u);
    EXPECT_EQ(fld(vbi, rs::AFMT_GENERIC2_UPDATE), 0u);
    EXPECT_EQ(vbi & 2u, 2u) << "conflict cleared";
    EXPECT_EQ(peek(sregs.AFMT_GENERIC_HDR), 0x33221181u);
    // The frame update comes after the packet memory.
    EXPECT_GT(first_write(control1), first_write(sregs.AFMT_GENERIC_7));
  }
}

TEST_F(DceSencPackets, stop_hdmi_packets_clears_both_generic_controls) {
  poke(sregs.HDMI_GENERIC_PACKET_CONTROL0, 0xFFFFFFFF);
  poke(sregs.HDMI_GENERIC_PACKET_CONTROL1, 0xFFFFFFFF);
  run([&] { se->funcs->stop_hdmi_info_packets(se); });
  EXPECT_EQ(peek(sregs.HDMI_GENERIC_PACKET_CONTROL0), 0u);
  EXPECT_EQ(peek(sregs.HDMI_GENERIC_PACKET_CONTROL1), 0u);
  // Controls 2 and 3 do not exist on DCE: nothing else is written.
  ASSERT_EQ(cgs.writes.size(), 2u);
  for (const auto& w : cgs.writes) EXPECT_NE(w.first, 0u);
}

// --- DP secondary packets -----------------------------------------------------------------------------

TEST_F(DceSencPackets, dp_packets_program_valid_slots_and_their_enables) {
  struct Case {
    bool vsc, spd, hdr;
    u32 sec_before;        // what ran before (audio enables)
    std::vector<u32> want_headers, want_slots;
    u32 want_master;
  };
  const Case cases[] = {
      {true, false, true, 0, {0x07, 0x87}, {0, 3}, 1},
      {false, true, false, 0, {0x83}, {2}, 1},
      {false, false, false, 0, {}, {}, 0},                              // nothing runs: master stays off
      {false, false, false, rs::DP_SEC_ASP_ENABLE.mask, {}, {}, 1},     // audio keeps the master on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vsc * 100 + c.spd * 10 + c.hdr + c.sec_before);
    cgs.writes.clear();
    poke(sregs.DP_SEC_CNTL, c.sec_before | rs::DP_SEC_GSP0_ENABLE.mask | rs::DP_SEC_GSP2_ENABLE.mask |
                                rs::DP_SEC_GSP3_ENABLE.mask);
    orv::encoder_info_frame f{};
    f.vsc = packet(0x07, 0);
    f.vsc.valid = c.vsc;
    f.spd = packet(0x83, 0);
    f.spd.valid = c.spd;
    f.hdrsmd = packet(0x87, 0);
    f.hdrsmd.valid = c.hdr;
    f.avi = packet(0x82, 0);   // HDMI only
    run([&] { se->funcs->update_dp_info_packets(se, &f); });
    EXPECT_EQ(generic_headers(), c.want_headers);
    const u32 sec = peek(sregs.DP_SEC_CNTL);
    EXPECT_EQ(fld(sec, rs::DP_SEC_GSP0_ENABLE), u32(c.vsc));
    EXPECT_EQ(fld(sec, rs::DP_SEC_GSP2_ENABLE), u32(c.spd));
    EXPECT_EQ(fld(sec, rs::DP_SEC_GSP3_ENABLE), u32(c.hdr));
    EXPECT_EQ(fld(sec, rs::DP_SEC_STREAM_ENABLE), c.want_master);
    EXPECT_EQ(fld(sec, rs::DP_SEC_ASP_ENABLE), fld(c.sec_before, rs::DP_SEC_ASP_ENABLE));
    EXPECT_FALSE(wrote(sregs.AFMT_AVI_INFO0));
    EXPECT_EQ(generic_slots(), c.want_slots);
  }
}

TEST_F(DceSencPackets, stop_dp_packets_keeps_the_master_while_audio_runs) {
  struct Case {
    u32 before, want;
  };
  const u32 packets = rs::DP_SEC_GSP0_ENABLE.mask | rs::DP_SEC_GSP1_ENABLE.mask | rs::DP_SEC_GSP2_ENABLE.mask |
                      rs::DP_SEC_GSP3_ENABLE.mask | rs::DP_SEC_AVI_ENABLE.mask | rs::DP_SEC_MPG_ENABLE.mask;
  const u32 audio = rs::DP_SEC_ASP_ENABLE.mask | rs::DP_SEC_ATP_ENABLE.mask | rs::DP_SEC_AIP_ENABLE.mask;
  const u32 master = rs::DP_SEC_STREAM_ENABLE.mask;
  const Case cases[] = {
      {packets | master, 0},
      {packets | audio | master, audio | master},
      {rs::DP_SEC_ACM_ENABLE.mask | master, rs::DP_SEC_ACM_ENABLE.mask | master},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    poke(sregs.DP_SEC_CNTL, c.before);
    run([&] { se->funcs->stop_dp_info_packets(se); });
    EXPECT_EQ(peek(sregs.DP_SEC_CNTL), c.want);
  }
}

}  // namespace dce_senc_packets
