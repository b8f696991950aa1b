// The DCN 3.0 video packet generator and audio formatter: the given
// register places, the packet slot layout and its update requests, the
// status wait, the channel mask of a speaker allocation and what each
// audio set-up writes.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_afmt.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_vpg.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "tests/dcn30_out/dcn30_out_rig.h"

namespace dcn30out {
namespace {

namespace r30 = orv::regs::dcn30;

// A packet generator on its own as instance 1, without an encoder, so the tests see exactly the
// accesses of one packet update.
class VpgTest : public Dcn30OutTest {
 protected:
  orv::dcn30_vpg_registers regs{};
  orv::dcn30_vpg_shift shift{};
  orv::dcn30_vpg_mask mask{};
  orv::dcn30_vpg vpg3{};
  void SetUp() override {
    Dcn30OutTest::SetUp();
    orv::dcn30_vpg_regs_init(&regs, kSeg2, 1);
    orv::dcn30_vpg_shift_mask_init(&shift, &mask);
    orv::vpg3_construct(&vpg3, &ctx, 1, &regs, &shift, &mask);
  }
  // Goes through the function table, as the encoder has to, and passes the slot on unchecked.
  void update(orv::u32 slot, const orv::dc_info_packet& p) {
    run([&] { vpg3.base.funcs->update_generic_info_packet(&vpg3.base, slot, &p); });
  }
};

// Header bytes and payload bytes are all different, so a swapped or shifted byte changes a word.
orv::dc_info_packet numbered_packet() {
  orv::dc_info_packet p{};
  p.valid = true;
  p.hb0 = 0x84;
  p.hb1 = 0x11;
  p.hb2 = 0x22;
  p.hb3 = 0x33;
  for (int i = 0; i < 32; ++i) p.sb[i] = orv::u8(i + 1);
  return p;
}

// Offsets and field places as the hardware description gives them (dwords
// past segment 2; instance i adds 0x100 i).
TEST(Dcn30OutRegs, vpg_and_afmt_registers_sit_at_the_given_offsets) {
  // Instance 3 adds 0x300 to each offset, which a base instance of 0 would not show.
  orv::dcn30_vpg_registers v{};
  orv::dcn30_vpg_regs_init(&v, kSeg2, 3);
  EXPECT_EQ(v.VPG_GENERIC_STATUS, kSeg2 + 0x552C + 0x300);
  EXPECT_EQ(v.VPG_GENERIC_PACKET_ACCESS_CTRL, kSeg2 + 0x5528 + 0x300);
  EXPECT_EQ(v.VPG_GENERIC_PACKET_DATA, kSeg2 + 0x5529 + 0x300);
  EXPECT_EQ(v.VPG_GSP_IMMEDIATE_UPDATE_CTRL, kSeg2 + 0x552A + 0x300);
  EXPECT_EQ(v.VPG_GSP_FRAME_UPDATE_CTRL, kSeg2 + 0x552B + 0x300);
  orv::dcn30_vpg_shift vs{};
  orv::dcn30_vpg_mask vm{};
  orv::dcn30_vpg_shift_mask_init(&vs, &vm);
  // The flag that reports a conflict and the bit that clears it are separate, bits 1 and 4 of the
  // status register.
  EXPECT_EQ(vm.VPG_GENERIC_CONFLICT_OCCURED, 1u << 1);
  EXPECT_EQ(vm.VPG_GENERIC_CONFLICT_CLR, 1u << 4);
  EXPECT_EQ(vm.VPG_GENERIC_DATA_INDEX, 0xFFu);
  EXPECT_EQ(vm.VPG_GENERIC14_FRAME_UPDATE, 1u << 14);

  orv::dcn30_afmt_registers a{};
  orv::dcn30_afmt_regs_init(&a, kSeg2, 2);
  const orv::u32 given[9] = {0x5543, 0x5534, 0x5542, 0x5535, 0x5545, 0x5538, 0x5539, 0x553F, 0x5547};
  // Reads the record as an array from its first member, so the list above must follow the member
  // order and the nine registers must stay next to each other. Moving a member means changing the
  // list too.
  const orv::u32* got = &a.AFMT_INFOFRAME_CONTROL0;
  for (int i = 0; i < 9; ++i) EXPECT_EQ(got[i], kSeg2 + given[i] + 0x200) << "register " << i + 1;
  orv::dcn30_afmt_shift as{};
  orv::dcn30_afmt_mask am{};
  orv::dcn30_afmt_shift_mask_init(&as, &am);
  EXPECT_EQ(am.AFMT_AUDIO_INFO_UPDATE, 1u << 7);
  EXPECT_EQ(am.AFMT_AUDIO_SAMPLE_SEND, 1u << 0);
  EXPECT_EQ(am.AFMT_60958_CS_UPDATE, 1u << 26);
  // Two one-bit masks checked in one sum: the layout override at bit 0 and the other override at
  // bit 28.
  EXPECT_EQ(am.AFMT_AUDIO_LAYOUT_OVRD | am.AFMT_60958_OSF_OVRD, (1u << 0) | (1u << 28));
  EXPECT_EQ(am.AFMT_AUDIO_CHANNEL_ENABLE, 0xFF00u);
  EXPECT_EQ(am.AFMT_AUDIO_SRC_SELECT, 0x7u);
  EXPECT_EQ(am.AFMT_60958_CS_CHANNEL_NUMBER_L, 0xFu << 20);
  EXPECT_EQ(am.AFMT_60958_CS_CLOCK_ACCURACY, 0x3u << 28);
  EXPECT_EQ(am.AFMT_60958_CS_CHANNEL_NUMBER_R, 0xFu << 20);
  EXPECT_EQ(am.AFMT_60958_CS_CHANNEL_NUMBER_2, 0xFu);
  EXPECT_EQ(am.AFMT_60958_CS_CHANNEL_NUMBER_7, 0xFu << 20);
  EXPECT_EQ(am.AFMT_MEM_PWR_FORCE, 0x3u << 4);
}

// A slot takes nine words, so slot 11 starts at word 11 x 9 = 99. The presets in both registers
// must survive, since the index and the request are set by read-modify-write.
TEST_F(VpgTest, slot_11_lands_at_word_99_with_header_then_little_endian_payload) {
  poke(regs.VPG_GSP_FRAME_UPDATE_CTRL, 0x1);   // slot 0's request still pending
  poke(regs.VPG_GENERIC_PACKET_ACCESS_CTRL, 0xABCD0000);
  update(11, numbered_packet());

  EXPECT_EQ(reg(regs.VPG_GENERIC_PACKET_ACCESS_CTRL), 0xABCD0000u | 99u);
  const std::vector<orv::u32> data = writes_to(regs.VPG_GENERIC_PACKET_DATA);
  ASSERT_EQ(data.size(), 9u);
  // The header word holds hb3, hb2, hb1, hb0 from high to low. The payload follows in the same
  // order, ending with bytes 29 to 32 in the last word.
  EXPECT_EQ(data[0], 0x33221184u);
  EXPECT_EQ(data[1], 0x04030201u);
  EXPECT_EQ(data[8], 0x201F1E1Du);
  // Only slot 11's request is added.
  EXPECT_EQ(reg(regs.VPG_GSP_FRAME_UPDATE_CTRL), 0x1u | (1u << 11));
  // The update is asked for at the frame, not at once.
  EXPECT_TRUE(writes_to(regs.VPG_GSP_IMMEDIATE_UPDATE_CTRL).empty());
  // The conflict is cleared before the index is set, the index before data.
  const std::vector<orv::u32> order = written_regs();
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], regs.VPG_GENERIC_STATUS);
  // The fake register keeps the clear bit as written, so it can still be seen here.
  EXPECT_EQ(reg(regs.VPG_GENERIC_STATUS) & (1u << 4), 1u << 4);
  EXPECT_EQ(order[1], regs.VPG_GENERIC_PACKET_ACCESS_CTRL);
  EXPECT_EQ(order.back(), regs.VPG_GSP_FRAME_UPDATE_CTRL);
}

// The index is nine times the slot and the request bit is the slot number itself. For the last
// slot, 14 x 9 = 126, which still fits the eight-bit index.
TEST_F(VpgTest, slot_index_table_covers_first_and_last_slot) {
  struct Case {
    orv::u32 slot, index, update_bit;
  } cases[] = {{0, 0, 0}, {1, 9, 1}, {14, 126, 14}};
  for (const Case& c : cases) {
    // The requests add up in the register, so a leftover bit from the case before would break the
    // comparison.
    fake.regs.clear();
    update(c.slot, numbered_packet());
    EXPECT_EQ(reg(regs.VPG_GENERIC_PACKET_ACCESS_CTRL), c.index) << c.slot;
    EXPECT_EQ(reg(regs.VPG_GSP_FRAME_UPDATE_CTRL), 1u << c.update_bit) << c.slot;
  }
}

// The wait has a bound: a conflict flag that stays up delays the update but does not drop it, and
// the nine words and the request follow as usual.
TEST_F(VpgTest, busy_packet_store_is_polled_fifty_times_then_written_anyway) {
  answer(regs.VPG_GENERIC_STATUS, 0x2);   // the conflict flag never drops
  update(4, numbered_packet());
  // The first read and 50 polls.
  EXPECT_EQ(reads_of(regs.VPG_GENERIC_STATUS), 51 + 1);   // + the clear's read-modify-write
  EXPECT_EQ(writes_to(regs.VPG_GENERIC_PACKET_DATA).size(), 9u);
  EXPECT_EQ(reg(regs.VPG_GSP_FRAME_UPDATE_CTRL), 1u << 4);
}

// Slots are checked before an index is worked out. Unchecked, 29 x 9 = 261 would be cut to 5 in
// the eight-bit index and land inside slot 0.
TEST_F(VpgTest, slot_past_14_warns_once_and_writes_nothing) {
  const std::string first = on_board([&] {
    const orv::dc_info_packet p = numbered_packet();
    vpg3.base.funcs->update_generic_info_packet(&vpg3.base, 15, &p);
  });
  const std::string second = on_board([&] {
    const orv::dc_info_packet p = numbered_packet();
    vpg3.base.funcs->update_generic_info_packet(&vpg3.base, 29, &p);   // 29 x 9 wraps to slot 0's words
  });
  EXPECT_NE(first.find("WARNING: at drivers/gpu/drm/dov/display/dc/dcn30/dcn30_vpg.cpp"), std::string::npos);
  // The warning is given once, but the refusal holds for every call, as the empty write log shows.
  EXPECT_EQ(second.find("WARNING"), std::string::npos);
  EXPECT_TRUE(fake.writes.empty());
}

// A formatter on its own as instance 0, where the register offsets carry no instance part.
class AfmtTest : public Dcn30OutTest {
 protected:
  orv::dcn30_afmt_registers regs{};
  orv::dcn30_afmt_shift shift{};
  orv::dcn30_afmt_mask mask{};
  orv::dcn30_afmt afmt3{};
  void SetUp() override {
    Dcn30OutTest::SetUp();
    orv::dcn30_afmt_regs_init(&regs, kSeg2, 0);
    orv::dcn30_afmt_shift_mask_init(&shift, &mask);
    orv::afmt3_construct(&afmt3, &ctx, 0, &regs, &shift, &mask);
  }
  orv::afmt* base() { return &afmt3.base; }
};

// Front left and right take bits 0 and 1, LFE bit 2 and centre bit 3. A lone rear centre uses bit
// 4, the first of the rear pair's two bits, so adding it to that pair changes nothing. The two
// kinds of centre pairs share bits 6 and 7 in the same way.
TEST_F(AfmtTest, speaker_allocation_gives_channel_mask) {
  using namespace orv;
  struct Case {
    u32 speakers, mask;
  } cases[] = {
      {AUDIO_SPEAKER_FL_FR | AUDIO_SPEAKER_LFE | AUDIO_SPEAKER_FC | AUDIO_SPEAKER_RL_RR, 0x3F},   // 5.1
      {AUDIO_SPEAKER_FL_FR, 0x03},                                                              // 2.0
      {AUDIO_SPEAKER_RC, 0x10},
      {AUDIO_SPEAKER_RC | AUDIO_SPEAKER_RL_RR, 0x30},
      {AUDIO_SPEAKER_RL_RR, 0x30},
      {AUDIO_SPEAKER_FLC_FRC, 0xC0},
      {AUDIO_SPEAKER_RLC_RRC, 0xC0},
      {AUDIO_SPEAKER_FLC_FRC | AUDIO_SPEAKER_RLC_RRC, 0xC0},
      {AUDIO_SPEAKER_LFE, 0x04},
      {AUDIO_SPEAKER_FC, 0x08},
      {0x7F, 0xFF},
      {0, 0},
  };
  for (const Case& c : cases) {
    // Ones everywhere but in the enables that could be kept from the old value: bits 0 to 7 and 28
    // must survive, while bits 8 to 15 take the new mask. Set again for each case so that masks do
    // not add up.
    poke(regs.AFMT_AUDIO_PACKET_CONTROL2, 0x100000FF);
    audio_info info{};
    info.speaker_flags = c.speakers;
    run([&] { base()->funcs->audio_endpoint_setup(base(), 3, &info); });
    EXPECT_EQ(reg(regs.AFMT_AUDIO_PACKET_CONTROL2), 0x100000FFu | (c.mask << 8)) << std::hex << c.speakers;
  }
}

TEST_F(AfmtTest, endpoint_setup_writes_source_whole_and_clears_the_two_bit_field) {
  // The source select is just the low three bits, so the preset above them shows whether the
  // register is replaced whole.
  poke(regs.AFMT_AUDIO_SRC_CONTROL, 0xFFFFFFF0);
  poke(regs.AFMT_MEM_PWR, 0xFF);
  orv::audio_info info{};
  info.speaker_flags = orv::AUDIO_SPEAKER_FL_FR;
  run([&] { base()->funcs->audio_endpoint_setup(base(), 5, &info); });
  EXPECT_EQ(reg(regs.AFMT_AUDIO_SRC_CONTROL), 5u);
  // The power force field, bits 4 and 5, is cleared and its neighbours stay: 0xFF without 0x30 is
  // 0xCF.
  EXPECT_EQ(reg(regs.AFMT_MEM_PWR), 0xCFu);
  // Source first, then the channel enables, then the power field.
  EXPECT_EQ(written_regs(), (std::vector<orv::u32>{regs.AFMT_AUDIO_SRC_CONTROL, regs.AFMT_AUDIO_PACKET_CONTROL2,
                                                   regs.AFMT_MEM_PWR}));
}

// The check comes before the source write, so the old endpoint stays connected.
TEST_F(AfmtTest, endpoint_setup_without_audio_info_warns_and_writes_nothing) {
  const std::string board = on_board([&] { base()->funcs->audio_endpoint_setup(base(), 1, nullptr); });
  EXPECT_NE(board.find("WARNING: at drivers/gpu/drm/dov/display/dc/dcn30/dcn30_afmt.cpp"), std::string::npos);
  EXPECT_TRUE(fake.writes.empty());
}

// Channel numbers count from 1 while the fields count from 0. Left gets 1, right gets 2, and
// fields 2 to 7 get 3 to 8.
TEST_F(AfmtTest, hdmi_setup_numbers_channels_one_to_eight) {
  poke(regs.AFMT_AUDIO_PACKET_CONTROL2, 0xFFFFFFFF);
  poke(regs.AFMT_60958_0, 0xFFFFFFFF);
  poke(regs.AFMT_60958_2, 0xFF000000);
  run([&] { base()->funcs->setup_hdmi_audio(base()); });
  EXPECT_EQ(reg(regs.AFMT_AUDIO_PACKET_CONTROL), 1u << 26);
  // Both overrides, bits 0 and 28, are switched off and the rest is kept.
  EXPECT_EQ(reg(regs.AFMT_AUDIO_PACKET_CONTROL2), 0xFFFFFFFFu & ~((1u << 0) | (1u << 28)));
  // The left channel number at bit 20 becomes 1, and the clock accuracy at bits 28 and 29 is
  // cleared.
  EXPECT_EQ(reg(regs.AFMT_60958_0), (0xFFFFFFFFu & ~(0xFu << 20) & ~(0x3u << 28)) | (1u << 20));
  EXPECT_EQ(reg(regs.AFMT_60958_1), 2u << 20);
  // One hex digit per channel, channel 2 lowest, so 3 to 8 read as 0x876543 with the top byte
  // kept. The six fields go out in a single write.
  EXPECT_EQ(reg(regs.AFMT_60958_2), 0xFF000000u | 0x876543u);
  EXPECT_EQ(writes_to(regs.AFMT_60958_2).size(), 1u);
}

// Shares the packet control and clock accuracy steps with the HDMI set-up but leaves channel
// numbers alone, and it requests the audio info update itself.
TEST_F(AfmtTest, dp_setup_writes_no_channel_numbers) {
  poke(regs.AFMT_60958_0, 0x3FF00000);
  run([&] { base()->funcs->setup_dp_audio(base()); });
  EXPECT_EQ(reg(regs.AFMT_60958_0), 0x0FF00000u);   // clock accuracy cleared, channel number kept
  EXPECT_TRUE(writes_to(regs.AFMT_60958_1).empty());
  EXPECT_TRUE(writes_to(regs.AFMT_60958_2).empty());
  EXPECT_EQ(reg(regs.AFMT_INFOFRAME_CONTROL0), 1u << 7);
  EXPECT_EQ(reg(regs.AFMT_AUDIO_PACKET_CONTROL), 1u << 26);
  // The channel status is updated before the info update is requested.
  const std::vector<orv::u32> order = written_regs();
  // Four writes in all; ASSERT, as the lines below index into the list.
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], regs.AFMT_AUDIO_PACKET_CONTROL);
  EXPECT_EQ(order[2], regs.AFMT_INFOFRAME_CONTROL0);
}

// Bit 0 is the sample enable, cleared to mute and set to unmute. Bit 26, the channel status
// update, is preset to show that the neighbours are kept in both directions.
TEST_F(AfmtTest, mute_touches_only_the_sample_enable) {
  poke(regs.AFMT_AUDIO_PACKET_CONTROL, 0x04000001);
  run([&] { base()->funcs->audio_mute_control(base(), true); });
  EXPECT_EQ(reg(regs.AFMT_AUDIO_PACKET_CONTROL), 0x04000000u);
  run([&] { base()->funcs->audio_mute_control(base(), false); });
  EXPECT_EQ(reg(regs.AFMT_AUDIO_PACKET_CONTROL), 0x04000001u);
  for (const auto& w : fake.writes) EXPECT_EQ(w.first, regs.AFMT_AUDIO_PACKET_CONTROL);
  clear_log();
  // An update request on its own writes the info frame control and leaves the sample enable as it
  // was.
  run([&] { base()->funcs->audio_update_request(base()); });
  EXPECT_EQ(written_regs(), std::vector<orv::u32>{regs.AFMT_INFOFRAME_CONTROL0});
}

}  // namespace
}  // namespace dcn30out
