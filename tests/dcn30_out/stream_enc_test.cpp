// The DCN 3.0 stream encoder: HDMI and DP info packets through the packet
// generator, the HDMI and DVI set-ups with and without the video BIOS,
// audio through the formatter, and the DSC parameter set in slots 11 to 14.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dio_stream_encoder.h"
#include "tests/dcn30_out/dcn30_out_rig.h"

namespace dcn30out {
namespace {

// Wires a packet generator, an audio formatter and a stream encoder together as instance 2. The
// tests call the encoder through its function table and then look at the registers of all three
// blocks, since one encoder call may write to the other two.
class StreamEncTest : public Dcn30OutTest {
 protected:
  orv::dcn30_vpg_registers vregs{};
  orv::dcn30_vpg_shift vshift{};
  orv::dcn30_vpg_mask vmask{};
  orv::dcn30_vpg vpg3{};
  orv::dcn30_afmt_registers aregs{};
  orv::dcn30_afmt_shift ashift{};
  orv::dcn30_afmt_mask amask{};
  orv::dcn30_afmt afmt3{};
  orv::dcn30_stream_enc_registers regs{};
  orv::dcn30_enc_shift shift{};
  orv::dcn30_enc_mask mask{};
  orv::dcn30_stream_encoder enc3{};
  // A reference, not a copy: it is bound while regs is still zero and sees the addresses once
  // SetUp fills them. It has to stay declared after regs.
  const orv::dcn10_stream_enc_registers& se = regs.se;

  // Each block's register addresses and field places are filled in before its construct call
  // receives pointers to them. The encoder comes last because it is handed the finished generator
  // and formatter.
  void SetUp() override {
    Dcn30OutTest::SetUp();
    orv::dcn30_vpg_regs_init(&vregs, kSeg2, 2);
    orv::dcn30_vpg_shift_mask_init(&vshift, &vmask);
    orv::vpg3_construct(&vpg3, &ctx, 2, &vregs, &vshift, &vmask);
    orv::dcn30_afmt_regs_init(&aregs, kSeg2, 2);
    orv::dcn30_afmt_shift_mask_init(&ashift, &amask);
    orv::afmt3_construct(&afmt3, &ctx, 2, &aregs, &ashift, &amask);
    orv::dcn30_stream_enc_regs_init(&regs, kSeg2, 2);
    orv::dcn30_enc_shift_mask_init(&shift, &mask);
    orv::dcn30_dio_stream_encoder_construct(&enc3, &ctx, &fb.bios, orv::ENGINE_ID_DIGC, &vpg3.base, &afmt3.base,
                                            &regs, &shift, &mask);
  }
  orv::stream_encoder* enc() { return &enc3.enc10.base; }
  // The VPG slots written, in order (from the index writes).
  std::vector<orv::u32> vpg_slots() const {
    // The low byte of the access register is a word index and a slot takes nine words, so index 99
    // means slot 11. One index write is expected per stored packet.
    std::vector<orv::u32> v;
    for (orv::u32 w : writes_to(vregs.VPG_GENERIC_PACKET_ACCESS_CTRL)) v.push_back((w & 0xFF) / 9);
    return v;
  }
};

// The payload counts up from the header byte, so packets of different kinds differ in every word
// and a mix-up shows. hb1 to hb3 stay zero.
orv::dc_info_packet pkt(orv::u8 hb0) {
  orv::dc_info_packet p{};
  p.valid = true;
  p.hb0 = hb0;
  for (int i = 0; i < 32; ++i) p.sb[i] = orv::u8(hb0 + i);
  return p;
}

// 1920x1080 at 60 Hz: 2200 x 1125 x 60 is 148.5 MHz, held here in units of 100 Hz. The HDMI set-up
// gets its clock as a separate argument in kHz, while the DVI set-up has to derive it from this
// field.
orv::dc_crtc_timing timing(orv::dc_color_depth depth, orv::dc_pixel_encoding encoding) {
  orv::dc_crtc_timing t{};
  t.h_total = 2200;
  t.h_addressable = 1920;
  t.v_total = 1125;
  t.v_addressable = 1080;
  t.pix_clk_100hz = 1485000;
  t.display_color_depth = depth;
  t.pixel_encoding = encoding;
  return t;
}

TEST_F(StreamEncTest, construct_takes_instance_from_vpg_and_dcn30_record_layout) {
  // The construct call is given no instance number for the encoder; the 2 comes from the generator
  // passed to it.
  EXPECT_EQ(enc()->stream_enc_inst, 2u);
  EXPECT_EQ(enc()->vpg, &vpg3.base);
  EXPECT_EQ(enc()->afmt, &afmt3.base);
  EXPECT_EQ(enc()->id, orv::ENGINE_ID_DIGC);
  // The AFMT and generic-packet roles left the DIG block; the clock stays.
  EXPECT_EQ(se.AFMT_GENERIC_HDR, 0u);
  EXPECT_EQ(se.AFMT_AUDIO_PACKET_CONTROL, 0u);
  EXPECT_EQ(se.AFMT_60958_0, 0u);
  EXPECT_NE(se.AFMT_CNTL, 0u);
  EXPECT_NE(se.HDMI_GENERIC_PACKET_CONTROL1, 0u);
  EXPECT_NE(se.DP_MSA_VBID_MISC, 0u);
  // The line registers from 5 up are in the outer record, not in se.
  EXPECT_EQ(regs.HDMI_GENERIC_PACKET_LINES5, orv::regs::dcn20::dig_reg(kSeg2, 2, 0x48));
  // These two table entries stay null, so a caller has to test them before calling.
  EXPECT_EQ(enc()->funcs->send_immediate_sdp_message, nullptr);
  EXPECT_EQ(enc()->funcs->lvds_set_stream_attribute, nullptr);
}

// A slot belongs to a kind of packet, not to the order of the calls: AVI 0, vendor 1, gamut 2, SPD
// 3, HDR metadata 4, HF-VSIF 5. The store order differs from the slot order, and both are pinned
// here.
TEST_F(StreamEncTest, hdmi_packets_go_to_their_slots_in_order) {
  orv::encoder_info_frame f{};
  f.avi = pkt(0x82);
  f.vendor = pkt(0x81);
  f.gamut = pkt(0x0A);
  f.hfvsif = pkt(0x91);
  f.spd = pkt(0x83);
  f.hdrsmd = pkt(0x87);
  run([&] { enc()->funcs->update_hdmi_info_packets(enc(), &f); });
  EXPECT_EQ(vpg_slots(), (std::vector<orv::u32>{0, 5, 2, 1, 3, 4}));
  // AVI, HF-VSIF, gamut, vendor, SPD, HDR metadata, by their header bytes.
  const std::vector<orv::u32> data = writes_to(vregs.VPG_GENERIC_PACKET_DATA);
  // Six packets of nine words, one header word and eight payload words each. ASSERT, because the
  // loop below indexes up to word 45.
  ASSERT_EQ(data.size(), 54u);
  std::vector<orv::u32> hb0;
  for (size_t i = 0; i < 6; ++i) hb0.push_back(data[9 * i] & 0xFF);
  EXPECT_EQ(hb0, (std::vector<orv::u32>{0x82, 0x91, 0x0A, 0x81, 0x83, 0x87}));
  EXPECT_EQ(reg(se.HDMI_GENERIC_PACKET_CONTROL0), 0x00333333u);   // both flags of slots 0 to 5
  EXPECT_EQ(reg(se.HDMI_GENERIC_PACKET_LINES1), 0x00020002u);
  EXPECT_EQ(reg(se.HDMI_GENERIC_PACKET_LINES2), 0x00020002u);
  EXPECT_EQ(reg(se.HDMI_GENERIC_PACKET_LINES3), 0x00020002u);
  // Bit 12 is HDMI_DB_DISABLE, and bit 0 of AFMT_CNTL below is the audio clock enable.
  EXPECT_EQ(reg(se.HDMI_DB_CONTROL), 1u << 12);
  EXPECT_EQ(reg(se.AFMT_CNTL), 1u);
  // The packet store is used first, the send flags after.
  const std::vector<orv::u32> order = written_regs();
  EXPECT_EQ(order[0], se.HDMI_DB_CONTROL);
  EXPECT_EQ(order[1], se.AFMT_CNTL);
}

TEST_F(StreamEncTest, invalid_hdmi_packets_are_switched_off_but_never_stored) {
  // Everything starts as ones, so a cleared bit and an untouched bit can be told apart. In the
  // control register a slot that is on keeps its digit F, while one that is off loses its two
  // flags and becomes C.
  poke(se.HDMI_GENERIC_PACKET_CONTROL0, 0xFFFFFFFF);
  poke(se.HDMI_GENERIC_PACKET_LINES1, 0xFFFFFFFF);
  poke(se.HDMI_GENERIC_PACKET_LINES2, 0xFFFFFFFF);
  poke(se.HDMI_GENERIC_PACKET_LINES3, 0xFFFFFFFF);
  orv::encoder_info_frame f{};
  f.avi = pkt(0x82);
  f.spd = pkt(0x83);
  run([&] { enc()->funcs->update_hdmi_info_packets(enc(), &f); });
  EXPECT_EQ(vpg_slots(), (std::vector<orv::u32>{0, 3}));
  // Two stored packets of nine words; the four absent ones cost no data writes.
  EXPECT_EQ(writes_to(vregs.VPG_GENERIC_PACKET_DATA).size(), 18u);
  // Slots 0 and 3 on; 1, 2, 4 and 5 off; 6, 7 and the bits between the
  // slots' flags as they were.
  EXPECT_EQ(reg(se.HDMI_GENERIC_PACKET_CONTROL0), 0xFFCCFCCFu);
  EXPECT_EQ(reg(se.HDMI_GENERIC_PACKET_LINES1), 0x00000002u);
  EXPECT_EQ(reg(se.HDMI_GENERIC_PACKET_LINES2), 0x00020000u);
  EXPECT_EQ(reg(se.HDMI_GENERIC_PACKET_LINES3), 0u);
}

// Two slots to a register make eight line registers for fifteen slots. The list runs in slot
// order, which the checks below rely on.
TEST_F(StreamEncTest, stopping_hdmi_packets_clears_all_fifteen_slots) {
  const std::vector<orv::u32> lines = {se.HDMI_GENERIC_PACKET_LINES1, se.HDMI_GENERIC_PACKET_LINES2,
                                       se.HDMI_GENERIC_PACKET_LINES3, se.HDMI_GENERIC_PACKET_LINES4,
                                       regs.HDMI_GENERIC_PACKET_LINES5, regs.HDMI_GENERIC_PACKET_LINES6,
                                       regs.HDMI_GENERIC_PACKET_LINES7, regs.HDMI_GENERIC_PACKET_LINES8};
  poke(se.HDMI_GENERIC_PACKET_CONTROL0, 0xFFFFFFFF);
  poke(se.HDMI_GENERIC_PACKET_CONTROL1, 0xFFFFFFFF);
  for (orv::u32 l : lines) poke(l, 0xFFFFFFFF);
  run([&] { enc()->funcs->stop_hdmi_info_packets(enc()); });
  // The update path keeps the bits between the flags, but stopping leaves the whole control
  // register at 0.
  EXPECT_EQ(reg(se.HDMI_GENERIC_PACKET_CONTROL0), 0u);
  EXPECT_EQ(reg(se.HDMI_GENERIC_PACKET_CONTROL1), 0u);
  // The bound stops one short of the end because the last register has its own expectation.
  for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(reg(lines[i]), 0u) << i;
  // Slot 14 is alone in the last line register; its other half is kept.
  EXPECT_EQ(reg(regs.HDMI_GENERIC_PACKET_LINES8), 0xFFFF0000u);
  // Slots go in pairs, the control register first and then the line register of that pair.
  // CONTROL0 covers slots 0 to 7, CONTROL1 slots 8 to 14.
  const orv::u32 c0 = se.HDMI_GENERIC_PACKET_CONTROL0, c1 = se.HDMI_GENERIC_PACKET_CONTROL1;
  EXPECT_EQ(written_regs(), (std::vector<orv::u32>{c0, lines[0], c0, lines[1], c0, lines[2], c0, lines[3], c1,
                                                   lines[4], c1, lines[5], c1, lines[6], c1, lines[7]}));
}

// The enable bit of a slot is 20 plus its number, so VSC in slot 0, SPD in 2 and HDR metadata in 3
// use bits 20, 22 and 23. Bit 0, the secondary stream, must end up set when a packet, audio,
// metadata or an already running stream needs it, and stay clear when the old packets were the
// sole content.
TEST_F(StreamEncTest, dp_packets_enable_their_slots_and_keep_the_secondary_stream) {
  struct Case {
    const char* name;
    bool vsc, spd, hdr;
    // sec_before goes into DP_SEC_CNTL and metadata into the metadata transmission register before
    // the call.
    orv::u32 sec_before, metadata;
    std::vector<orv::u32> slots;
    orv::u32 sec_after;
  } cases[] = {
      {"hdr only", false, false, true, 0, 0, {3}, (1u << 23) | 1u},
      {"all", true, true, true, 0, 0, {0, 2, 3}, (1u << 20) | (1u << 22) | (1u << 23) | 1u},
      {"nothing, stream off", false, false, false, 0, 0, {}, 0u},
      {"nothing, stream on", false, false, false, 1, 0, {}, 1u},
      {"nothing, audio on", false, false, false, 1u << 4, 0, {}, (1u << 4) | 1u},
      {"nothing but metadata", false, false, false, 0, 1, {}, 1u},
      {"old packets switched off", false, false, false, (1u << 20) | (1u << 22) | (1u << 23), 0, {}, 0u},
  };
  for (const Case& c : cases) {
    // The fake registers and the log outlive a case, so both are emptied or the slots of the case
    // before would be counted again.
    fake.regs.clear();
    clear_log();
    poke(se.DP_SEC_CNTL, c.sec_before);
    poke(se.DP_SEC_METADATA_TRANSMISSION, c.metadata);
    orv::encoder_info_frame f{};
    if (c.vsc) f.vsc = pkt(0x00);
    if (c.spd) f.spd = pkt(0x83);
    if (c.hdr) f.hdrsmd = pkt(0x87);
    run([&] { enc()->funcs->update_dp_info_packets(enc(), &f); });
    EXPECT_EQ(vpg_slots(), c.slots) << c.name;
    EXPECT_EQ(reg(se.DP_SEC_CNTL), c.sec_after) << c.name;
  }
}

// The limit itself still counts as low: 340000 kHz leaves both bits off, 340001 sets both. The
// timing flag can ask for scrambling at or below the limit, but it does not change the clock
// channel rate.
TEST_F(StreamEncTest, hdmi_scrambling_follows_the_340_mhz_line) {
  struct Case {
    int khz;
    bool lte_flag;
    orv::u32 scramble, rate;
  } cases[] = {{340001, false, 1, 1}, {594000, false, 1, 1}, {340000, false, 0, 0}, {340000, true, 1, 0},
               {148500, true, 1, 0}};
  for (const Case& c : cases) {
    fake.regs.clear();
    orv::dc_crtc_timing t = timing(orv::COLOR_DEPTH_888, orv::PIXEL_ENCODING_RGB);
    t.flags.LTE_340MCSC_SCRAMBLE = c.lte_flag;
    run([&] { enc()->funcs->hdmi_set_stream_attribute(enc(), &t, c.khz, false); });
    const orv::u32 v = reg(se.HDMI_CONTROL);
    // Scrambling is bit 1 and the clock channel rate bit 2 of HDMI_CONTROL.
    EXPECT_EQ(field(v, 1, 0x2), c.scramble) << c.khz;
    EXPECT_EQ(field(v, 2, 0x4), c.rate) << c.khz;
  }
}

// The depth code follows the bits per component, 0 to 3 for 8, 10, 12 and 16. Deep colour is
// enabled above 8 bits except for 4:2:2, because HDMI carries up to 12 bits of 4:2:2 at the
// ordinary 8-bit clock.
TEST_F(StreamEncTest, hdmi_deep_colour_by_depth_and_encoding) {
  struct Case {
    orv::dc_color_depth depth;
    orv::dc_pixel_encoding enc;
    orv::u32 depth_code, deep_enable;
  } cases[] = {
      {orv::COLOR_DEPTH_888, orv::PIXEL_ENCODING_RGB, 0, 0},
      {orv::COLOR_DEPTH_101010, orv::PIXEL_ENCODING_YCBCR422, 1, 0},
      {orv::COLOR_DEPTH_101010, orv::PIXEL_ENCODING_RGB, 1, 1},
      {orv::COLOR_DEPTH_121212, orv::PIXEL_ENCODING_YCBCR422, 2, 0},
      {orv::COLOR_DEPTH_121212, orv::PIXEL_ENCODING_YCBCR444, 2, 1},
      {orv::COLOR_DEPTH_161616, orv::PIXEL_ENCODING_RGB, 3, 1},
  };
  for (const Case& c : cases) {
    fake.regs.clear();
    poke(se.HDMI_CONTROL, 0x30000000);   // a stale depth that 8 bits must clear
    orv::dc_crtc_timing t = timing(c.depth, c.enc);
    run([&] { enc()->funcs->hdmi_set_stream_attribute(enc(), &t, 148500, true); });
    const orv::u32 v = reg(se.HDMI_CONTROL);
    EXPECT_EQ(field(v, 28, 0x30000000), c.depth_code) << c.depth << "/" << c.enc;
    EXPECT_EQ(field(v, 24, 0x01000000), c.deep_enable) << c.depth << "/" << c.enc;
    // Bits 0, 3 and 4: keepout mode, no extra null packet and packet generator version.
    EXPECT_EQ(v & 0x19u, 0x19u);   // the three mode bits
    // Bit 28 of the front end control marks 4:2:2 and has to be 0 for the other encodings.
    EXPECT_EQ(field(reg(se.DIG_FE_CNTL), 28, 0x10000000), c.enc == orv::PIXEL_ENCODING_YCBCR422 ? 1u : 0u);
  }
}

// The clock passed in, 185625 kHz, is 148500 x 10 / 8, the link clock of a 10-bit signal. It
// differs from the clock in the timing, so the check on pixel_clock shows which of the two reaches
// the BIOS.
TEST_F(StreamEncTest, hdmi_setup_asks_the_bios_then_programs_packets_and_unmutes) {
  poke(se.HDMI_GC, 1);   // muted
  orv::dc_crtc_timing t = timing(orv::COLOR_DEPTH_101010, orv::PIXEL_ENCODING_RGB);
  run([&] { enc()->funcs->hdmi_set_stream_attribute(enc(), &t, 185625, true); });
  ASSERT_EQ(fb.enc.size(), 1u);
  const orv::bios_encoder_control& c = fb.enc[0];
  EXPECT_EQ(c.action, 2u);
  EXPECT_EQ(c.engine_id, orv::u32(orv::ENGINE_ID_DIGC));
  EXPECT_EQ(c.signal, 4u);
  EXPECT_EQ(c.lanes_number, 4u);
  // Stays 0 even for this 10-bit timing; the depth is programmed through HDMI_CONTROL instead.
  EXPECT_EQ(c.color_depth, 0u);
  EXPECT_EQ(c.enable_dp_audio, 1u);
  EXPECT_EQ(c.pixel_clock, 185625u);
  // 0x31 is null packet send (bit 0), general control send (bit 4) and general control continuous
  // (bit 5).
  EXPECT_EQ(reg(se.HDMI_VBI_PACKET_CONTROL), 0x31u);
  EXPECT_EQ(reg(se.HDMI_INFOFRAME_CONTROL0), 1u << 4);
  EXPECT_EQ(reg(se.HDMI_INFOFRAME_CONTROL1), 2u << 8);
  // The update request for the audio info sits in the formatter, not in the encoder's own block.
  EXPECT_EQ(reg(aregs.AFMT_INFOFRAME_CONTROL0), 1u << 7);
  EXPECT_EQ(reg(se.HDMI_GC), 0u);
  // The clock pattern belongs to the path without the BIOS, so a BIOS set-up must leave it alone.
  EXPECT_TRUE(writes_to(regs.DIG_CLOCK_PATTERN).empty());
}

// Both set-ups ask the BIOS before they touch a register, so a refusal leaves two recorded
// requests and an empty write log.
TEST_F(StreamEncTest, refused_bios_setup_programs_nothing) {
  fb.enc_result = orv::BP_RESULT_FAILURE;
  orv::dc_crtc_timing t = timing(orv::COLOR_DEPTH_888, orv::PIXEL_ENCODING_RGB);
  run([&] {
    enc()->funcs->hdmi_set_stream_attribute(enc(), &t, 594000, false);
    enc()->funcs->dvi_set_stream_attribute(enc(), &t, true);
  });
  EXPECT_EQ(fb.enc.size(), 2u);
  EXPECT_TRUE(fake.writes.empty());
}

TEST_F(StreamEncTest, without_the_bios_the_front_end_is_started_by_a_pulse) {
  // This debug switch makes the driver do the front end start itself instead of calling the BIOS.
  core->debug.skip_vbios_dp_enable = true;
  orv::dc_crtc_timing t = timing(orv::COLOR_DEPTH_888, orv::PIXEL_ENCODING_RGB);
  run([&] { enc()->funcs->hdmi_set_stream_attribute(enc(), &t, 148500, false); });
  EXPECT_TRUE(fb.enc.empty());
  // Five ones and five zeros across the ten-bit field, one clock period for each ten-bit symbol.
  EXPECT_EQ(reg(regs.DIG_CLOCK_PATTERN), 0x1Fu);
  const std::vector<orv::u32> fe = writes_to(se.DIG_FE_CNTL);
  // The next checks index the first two writes. They are the start bit, bit 10, going up and
  // coming down again; later writes to the register carry other fields.
  ASSERT_GE(fe.size(), 3u);
  EXPECT_EQ(fe[0] & (1u << 10), 1u << 10);
  EXPECT_EQ(fe[1] & (1u << 10), 0u);
  // The pattern has to be in place before the start pulse.
  EXPECT_EQ(written_regs()[0], regs.DIG_CLOCK_PATTERN);
  EXPECT_EQ(reg(se.HDMI_GC), 0u);
  EXPECT_NE(writes_to(se.HDMI_CONTROL).size(), 0u);
}

// A timing that is neither RGB nor 8 bits draws warnings but is not refused: both calls still
// reach the BIOS, and the 4:2:2 flag is still programmed. Dual link uses eight lanes, single link
// four.
TEST_F(StreamEncTest, dvi_setup_passes_link_width_and_warns_on_non_rgb_888) {
  orv::dc_crtc_timing t = timing(orv::COLOR_DEPTH_101010, orv::PIXEL_ENCODING_YCBCR422);
  const std::string board = on_board([&] {
    enc()->funcs->dvi_set_stream_attribute(enc(), &t, true);
    enc()->funcs->dvi_set_stream_attribute(enc(), &t, false);
  });
  ASSERT_EQ(fb.enc.size(), 2u);
  EXPECT_EQ(fb.enc[0].signal, orv::u32(orv::SIGNAL_TYPE_DVI_DUAL_LINK));
  EXPECT_EQ(fb.enc[0].lanes_number, 8u);
  EXPECT_EQ(fb.enc[1].signal, orv::u32(orv::SIGNAL_TYPE_DVI_SINGLE_LINK));
  EXPECT_EQ(fb.enc[1].lanes_number, 4u);
  // Derived from the timing: 1485000 units of 100 Hz are 148500 kHz.
  EXPECT_EQ(fb.enc[0].pixel_clock, 148500u);
  EXPECT_EQ(fb.enc[0].color_depth, 0u);
  // One warning for the encoding and one for the depth, each once.
  EXPECT_EQ(dctest::count_of(board, "WARNING: at drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dio_stream_encoder.cpp"),
            2);
  EXPECT_EQ(field(reg(se.DIG_FE_CNTL), 28, 0x10000000), 1u);
}

TEST_F(StreamEncTest, hdmi_audio_setup_programs_acr_and_the_formatter) {
  // Presets ACR_AUDIO_PRIORITY (bit 31) and ACR_SOURCE (bit 8). The set-up has to clear both, and
  // automatic sending, bit 12, is what remains.
  poke(se.HDMI_ACR_PACKET_CONTROL, 0x80000100);
  orv::audio_info info{};
  info.speaker_flags = orv::AUDIO_SPEAKER_FL_FR | orv::AUDIO_SPEAKER_LFE;
  orv::audio_crtc_info crtc{};
  crtc.color_depth = orv::COLOR_DEPTH_888;
  crtc.requested_pixel_clock_100Hz = 123456;   // no table row: the recommended N values
  // CTS is clock x N / (128 x sample rate). With N 4096 at 32 kHz that is 12345000 x 4096 /
  // 4096000 = 12345, and N 6144 at 48 kHz gives the same, as checked below.
  crtc.calculated_pixel_clock_100Hz = 123450;
  run([&] { enc()->funcs->hdmi_audio_setup(enc(), 4, &info, &crtc); });
  EXPECT_EQ(reg(se.AFMT_CNTL), 1u);
  EXPECT_EQ(reg(se.HDMI_AUDIO_PACKET_CONTROL), 1u << 4);
  EXPECT_EQ(reg(se.HDMI_ACR_PACKET_CONTROL), 1u << 12);
  EXPECT_EQ(reg(se.HDMI_ACR_32_1), 4096u);
  EXPECT_EQ(reg(se.HDMI_ACR_44_1), 6272u);
  EXPECT_EQ(reg(se.HDMI_ACR_48_1), 6144u);
  // The CTS field starts at bit 12, hence the shift; N sits at bit 0 of the partner register.
  EXPECT_EQ(reg(se.HDMI_ACR_32_0) >> 12, 12345u);
  EXPECT_EQ(reg(se.HDMI_ACR_48_0) >> 12, 12345u);
  // The formatter numbered the channels and took the endpoint.
  EXPECT_EQ(reg(aregs.AFMT_60958_1), 2u << 20);
  // The 4 is the endpoint passed to the call. Front left and right give mask 0x03 and the LFE adds
  // 0x04, so the channel enables read 0x07.
  EXPECT_EQ(reg(aregs.AFMT_AUDIO_SRC_CONTROL), 4u);
  EXPECT_EQ(field(reg(aregs.AFMT_AUDIO_PACKET_CONTROL2), 8, 0xFF00), 0x07u);
  // Order: CTS then N, 32 kHz, 44.1 kHz, 48 kHz.
  std::vector<orv::u32> acr;
  // Picks the ACR writes by address range, so a further write between the first and last ACR
  // register would also fail the comparison.
  for (orv::u32 w : written_regs())
    if (w >= se.HDMI_ACR_32_0 && w <= se.HDMI_ACR_48_1) acr.push_back(w);
  EXPECT_EQ(acr, (std::vector<orv::u32>{se.HDMI_ACR_32_0, se.HDMI_ACR_32_1, se.HDMI_ACR_44_0, se.HDMI_ACR_44_1,
                                        se.HDMI_ACR_48_0, se.HDMI_ACR_48_1}));
}

// The missing clock data is caught before the audio clock or the formatter is touched, so no
// half-done set-up is left.
TEST_F(StreamEncTest, hdmi_audio_setup_without_crtc_info_warns_and_writes_nothing) {
  orv::audio_info info{};
  const std::string board = on_board([&] { enc()->funcs->hdmi_audio_setup(enc(), 0, &info, nullptr); });
  EXPECT_NE(board.find("WARNING"), std::string::npos);
  EXPECT_TRUE(fake.writes.empty());
}

TEST_F(StreamEncTest, dp_audio_enable_turns_packets_on_in_steps) {
  // The high byte would survive a read-modify-write.
  poke(se.DP_SEC_AUD_N, 0xFF000000);
  run([&] { enc()->funcs->dp_audio_enable(enc()); });
  EXPECT_EQ(reg(se.AFMT_CNTL), 1u);
  EXPECT_EQ(reg(se.DP_SEC_AUD_N), 0x8000u);   // a whole-register write
  EXPECT_EQ(reg(se.DP_SEC_TIMESTAMP), 1u);
  EXPECT_EQ(reg(aregs.AFMT_INFOFRAME_CONTROL0), 1u << 7);
  // The bits build up over three writes. Audio, bit 4, comes first, and the secondary stream, bit
  // 0, is switched on last, when the rest is in place.
  EXPECT_EQ(writes_to(se.DP_SEC_CNTL),
            (std::vector<orv::u32>{1u << 4, (1u << 4) | (1u << 8) | (1u << 12), (1u << 4) | (1u << 8) | (1u << 12) | 1u}));
  // Without this the writes of the enable call would spoil the count at the end.
  clear_log();
  orv::audio_info info{};
  info.speaker_flags = orv::AUDIO_SPEAKER_FL_FR;
  run([&] {
    enc()->funcs->dp_audio_setup(enc(), 6, &info);
    enc()->funcs->audio_mute_control(enc(), true);
  });
  EXPECT_EQ(reg(aregs.AFMT_AUDIO_SRC_CONTROL), 6u);
  EXPECT_EQ(reg(aregs.AFMT_AUDIO_PACKET_CONTROL) & 1u, 0u);
  // One write for both calls together: it is the mute, as connecting the endpoint does not touch
  // this register.
  EXPECT_EQ(writes_to(aregs.AFMT_AUDIO_PACKET_CONTROL).size(), 1u);
}

TEST_F(StreamEncTest, pps_goes_to_slots_11_to_14_and_is_sent_every_frame) {
  // The set of 128 bytes fills the 32 payload bytes of four slots, and the values 0 to 127 show
  // where each byte lands.
  orv::u8 pps[128];
  for (int i = 0; i < 128; ++i) pps[i] = orv::u8(i);
  // Presets bit 15, the line reference, and the line number above it. Both must be replaced,
  // leaving 3 in the line number.
  poke(se.DP_MSA_VBID_MISC, 0xFFFF8000);
  run([&] { enc()->funcs->dp_set_dsc_pps_info_packet(enc(), true, pps); });
  EXPECT_EQ(vpg_slots(), (std::vector<orv::u32>{11, 12, 13, 14}));
  const std::vector<orv::u32> data = writes_to(vregs.VPG_GENERIC_PACKET_DATA);
  ASSERT_EQ(data.size(), 36u);
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(data[9 * s], 0x007F1000u) << s;   // header 0, 0x10, 0x7F, 0
    // Slot s carries on at byte 32s, low byte first: for s = 1 the word is 0x23222120.
    EXPECT_EQ(data[9 * s + 1], orv::u32(32 * s) | orv::u32(32 * s + 1) << 8 | orv::u32(32 * s + 2) << 16 |
                                   orv::u32(32 * s + 3) << 24)
        << s;
  }
  // Bit 28 is SEC_GSP11_PPS. In the next register the packet's line number 2 starts at bit 16 and
  // its enable is bit 4.
  EXPECT_EQ(reg(regs.DP_SEC_CNTL5), 1u << 28);
  EXPECT_EQ(reg(regs.DP_GSP11_CNTL), (2u << 16) | (1u << 4));
  EXPECT_EQ(reg(se.DP_MSA_VBID_MISC), 3u << 16);
  EXPECT_EQ(reg(se.DP_SEC_CNTL), 1u);
  EXPECT_EQ(reg(se.AFMT_CNTL), 1u);

  // The state read-back sees it once DSC runs.
  poke(se.DP_DSC_CNTL, (100u << 16) | 1u);
  // Reads back the values that the PPS call above left in the registers, so the two methods have
  // to agree on field places.
  orv::enc_state s{};
  run([&] { enc()->funcs->enc_read_state(enc(), &s); });
  EXPECT_EQ(s.dsc_mode, 1u);
  EXPECT_EQ(s.dsc_slice_width, 100u);
  EXPECT_EQ(s.sec_gsp_pps_line_num, 2u);
  EXPECT_EQ(s.vbid6_line_reference, 0u);
  EXPECT_EQ(s.vbid6_line_num, 3u);
  EXPECT_EQ(s.sec_gsp_pps_enable, 1u);
  EXPECT_EQ(s.sec_stream_enable, 1u);

  clear_log();
  run([&] { enc()->funcs->dp_set_dsc_pps_info_packet(enc(), false, nullptr); });
  // Switching off drops the enable but keeps the line number. The packet is disabled before its
  // PPS flag is cleared, and DP_SEC_CNTL is not written, so other secondary packets and audio go
  // on. No parameter set is needed, hence the null.
  EXPECT_EQ(reg(regs.DP_GSP11_CNTL), 2u << 16);
  EXPECT_EQ(reg(regs.DP_SEC_CNTL5), 0u);
  EXPECT_EQ(written_regs(), (std::vector<orv::u32>{regs.DP_GSP11_CNTL, regs.DP_SEC_CNTL5}));
}

// The null check comes before any register access, so neither the packet store nor the enables
// change.
TEST_F(StreamEncTest, pps_enable_without_parameter_set_writes_nothing) {
  const std::string board = on_board([&] { enc()->funcs->dp_set_dsc_pps_info_packet(enc(), true, nullptr); });
  EXPECT_NE(board.find("WARNING"), std::string::npos);
  EXPECT_TRUE(fake.writes.empty());
}

TEST_F(StreamEncTest, read_state_without_dsc_reads_only_the_mode) {
  // All ones, so that a read of this register would show up as non-zero state.
  poke(regs.DP_GSP11_CNTL, 0xFFFFFFFF);
  orv::enc_state s{};
  run([&] { enc()->funcs->enc_read_state(enc(), &s); });
  EXPECT_EQ(s.sec_gsp_pps_line_num, 0u);
  EXPECT_EQ(s.sec_gsp_pps_enable, 0u);
  // With DSC mode 0 the read-back stops after a single register.
  EXPECT_EQ(fake.reads, std::vector<orv::u32>{se.DP_DSC_CNTL});
}

TEST_F(StreamEncTest, dsc_config_and_odm_combine) {
  // Bit 31 lies outside the 31-bit field; it has to be gone afterwards, so the register is written
  // whole.
  poke(se.DP_DSC_BYTES_PER_PIXEL, 0x80000000);
  run([&] {
    enc()->funcs->dp_set_dsc_config(enc(), orv::OPTC_DSC_ENABLED_NATIVE_SUBSAMPLED, 0x1234, 960);
    enc()->funcs->dp_set_odm_combine(enc(), true);
  });
  // The slice width 960 starts at bit 16, and the native subsampled mode gives 2 in bits 0 to 1.
  EXPECT_EQ(reg(se.DP_DSC_CNTL), (960u << 16) | 2u);
  EXPECT_EQ(reg(se.DP_DSC_BYTES_PER_PIXEL), 0x1234u);
  EXPECT_EQ(field(reg(se.DP_PIXEL_FORMAT), 28, 0x30000000), 1u);
}

}  // namespace
}  // namespace dcn30out
