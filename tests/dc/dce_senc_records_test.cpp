// DCE stream encoder records and creation: what each generation has and
// lacks, where its instances sit, that no two roles share a dword, and what
// the pools' create functions hand back.
#include <gtest/gtest.h>

#include <set>

#include "include/kernel/slab.h"
#include "tests/dc/dce_senc_rig.h"

namespace dce_senc_records {

using namespace dcesenc;

// All 61 register numbers of a record, in record order.
std::vector<u32> all_regs(const orv::dce110_stream_enc_registers& r) {
  std::vector<u32> v;
// Each name in the list expands to one push_back, so the vector follows the list's order, and two
// records compare position by position with a plain vector comparison.
#define X(name) v.push_back(r.name);
  ORV_DCE_SE_REG_NAMES(X)
#undef X
  return v;
}

// One row of expectations per generation. A feature counts as present when its register number or
// field mask is nonzero, which is how the four flags are checked.
struct GenCase {
  orv::dce_version version;
  const char* name;
  u32 hdmi_control_inst0;   // the HDMI control of DIG 0
  // The first two flags stand for registers (AFMT_CNTL, TMDS_CNTL), the last two for field masks.
  // The scramble flag also covers HDMI_CLOCK_CHANNEL_RATE, which must come and go with
  // HDMI_DATA_SCRAMBLE_EN.
  bool audio_clock, tmds_cntl, scramble, m_double;
  // Distance in register numbers from DIG 0 to DIG 1. On 11.0 the HDMI control of DIG 1 is
  // therefore expected at 0x4A09 + 0x100 = 0x4B09.
  u32 inst1_offset;
};

// Both the per-generation test and the uniqueness test walk this table, so a new row is covered by
// both. In every row exactly one of audio_clock and tmds_cntl is set.
const GenCase kGens[] = {
    {orv::DCE_VERSION_6_0, "6.0", 0x1C0C, false, true, false, false, 0x300},
    {orv::DCE_VERSION_6_4, "6.4", 0x1C0C, false, true, false, false, 0x300},
    {orv::DCE_VERSION_8_0, "8.0", 0x1C0C, false, true, false, false, 0x300},
    {orv::DCE_VERSION_8_3, "8.3", 0x1C0C, false, true, false, false, 0x300},
    {orv::DCE_VERSION_10_0, "10.0", 0x4A09, false, true, false, false, 0x100},
    {orv::DCE_VERSION_11_0, "11.0", 0x4A09, true, false, true, false, 0x100},
    {orv::DCE_VERSION_11_2, "11.2", 0x4A09, true, false, true, true, 0x100},
    {orv::DCE_VERSION_11_22, "11.22", 0x4A09, true, false, true, true, 0x100},
    {orv::DCE_VERSION_12_0, "12.0", 0x4E09, true, false, true, true, 0x200},
    {orv::DCE_VERSION_12_1, "12.1", 0x4E09, true, false, true, true, 0x200},
};

TEST(DceSencRecords, each_generation_has_its_registers_and_fields) {
  for (const GenCase& g : kGens) {
    SCOPED_TRACE(g.name);
    orv::dce110_stream_enc_registers r0{}, r1{};
    orv::dce_stream_encoder_shift s{};
    orv::dce_stream_encoder_mask m{};
    // These are fatal checks because the comparisons below mean nothing on a record that was not
    // filled in.
    ASSERT_TRUE(orv::dce_stream_enc_regs_init(g.version, 0, &r0));
    ASSERT_TRUE(orv::dce_stream_enc_regs_init(g.version, 1, &r1));
    // Shifts and masks depend on the version alone, so one pair serves both instances.
    orv::dce_stream_enc_shift_mask_init(g.version, &s, &m);
    EXPECT_EQ(r0.HDMI_CONTROL, g.hdmi_control_inst0);
    EXPECT_EQ(r0.AFMT_CNTL != 0, g.audio_clock);
    EXPECT_EQ(r0.TMDS_CNTL != 0, g.tmds_cntl);
    EXPECT_EQ(m.HDMI_DATA_SCRAMBLE_EN != 0, g.scramble);
    EXPECT_EQ(m.HDMI_CLOCK_CHANNEL_RATE != 0, g.scramble);
    EXPECT_EQ(m.DP_VID_M_DOUBLE_VALUE_EN != 0, g.m_double);
    // Present everywhere.
    EXPECT_NE(m.HDMI_AVI_INFO_SEND, 0u);
    EXPECT_NE(m.HDMI_AVI_INFO_CONT, 0u);
    EXPECT_NE(m.DP_SEC_AVI_ENABLE, 0u);
    EXPECT_NE(m.DP_DYN_RANGE, 0u);
    EXPECT_NE(m.DP_YCBCR_RANGE, 0u);
    EXPECT_NE(m.TMDS_PIXEL_ENCODING, 0u);
    // Absent everywhere.
    EXPECT_EQ(m.DP_VID_N_MUL, 0u);
    EXPECT_EQ(m.HDMI_DB_DISABLE, 0u);
    EXPECT_EQ(m.AFMT_GENERIC_CONFLICT, 0u);
    EXPECT_EQ(m.AFMT_GENERIC3_FRAME_UPDATE, 0u);
    // Register number 0 marks a register that the generation lacks.
    for (u32 a : {r0.AFMT_VBI_PACKET_CONTROL1, r0.HDMI_GENERIC_PACKET_CONTROL2, r0.HDMI_GENERIC_PACKET_CONTROL3,
                  r0.UNUSED_54, r0.DP_MSA_MISC, r0.DP_MSA_COLORIMETRY, r0.DP_MSA_TIMING_PARAM1,
                  r0.DP_MSA_TIMING_PARAM4, r0.HDMI_DB_CONTROL})
      EXPECT_EQ(a, 0u);
    // Instance 1 is instance 0 moved by the layout's DIG offset; the AVI and
    // generic data words are consecutive.
    EXPECT_EQ(r1.HDMI_CONTROL, r0.HDMI_CONTROL + g.inst1_offset);
    // A second register, from the DP side, must move by the same offset as the HDMI control.
    EXPECT_EQ(r1.DP_SEC_CNTL, r0.DP_SEC_CNTL + g.inst1_offset);
    EXPECT_EQ(r0.AFMT_AVI_INFO3, r0.AFMT_AVI_INFO0 + 3);
    EXPECT_EQ(r0.AFMT_GENERIC_7, r0.AFMT_GENERIC_0 + 7);
  }
}

TEST(DceSencRecords, no_two_roles_or_instances_share_a_dword) {
  for (const GenCase& g : kGens) {
    SCOPED_TRACE(g.name);
    // The set outlives the instance loop, so a clash between two DIGs is caught as well as one
    // inside a record. It starts afresh for each generation, because generations do reuse numbers:
    // 6.0 and 8.0 both have their HDMI control at 0x1C0C.
    std::set<u32> seen;
    for (u32 inst = 0; inst < 7; ++inst) {
      orv::dce110_stream_enc_registers r{};
      ASSERT_TRUE(orv::dce_stream_enc_regs_init(g.version, inst, &r));
      // Zeros are skipped below: several absent registers all read 0 and would otherwise be
      // reported as sharing a dword.
      for (u32 a : all_regs(r))
        if (a) EXPECT_TRUE(seen.insert(a).second) << "dword 0x" << std::hex << a << " instance " << inst;
    }
  }
}

TEST(DceSencRecords, fields_of_one_register_do_not_overlap) {
  orv::dce_stream_encoder_shift s{};
  orv::dce_stream_encoder_mask m{};
  // 12.0 has the scramble, clock rate and M-doubling fields. A generation without them, such as
  // 10.0, would fail the nonzero check below.
  orv::dce_stream_enc_shift_mask_init(orv::DCE_VERSION_12_0, &s, &m);
  // Each inner list holds the masks of fields that live in one register. A failure message gives
  // the position of the list, counted from 0, so a new field belongs in the list of its own
  // register.
  const std::vector<std::vector<u32>> regs = {
      {m.DIG_SOURCE_SELECT, m.DIG_START, m.DIG_STEREOSYNC_SELECT, m.DIG_STEREOSYNC_GATE_EN, m.TMDS_PIXEL_ENCODING,
       m.TMDS_COLOR_FORMAT},
      {m.HDMI_PACKET_GEN_VERSION, m.HDMI_KEEPOUT_MODE, m.HDMI_DEEP_COLOR_ENABLE, m.HDMI_CLOCK_CHANNEL_RATE,
       m.HDMI_DEEP_COLOR_DEPTH, m.HDMI_DATA_SCRAMBLE_EN},
      {m.DP_SEC_STREAM_ENABLE, m.DP_SEC_GSP0_ENABLE, m.DP_SEC_GSP1_ENABLE, m.DP_SEC_GSP2_ENABLE, m.DP_SEC_GSP3_ENABLE,
       m.DP_SEC_ASP_ENABLE, m.DP_SEC_ATP_ENABLE, m.DP_SEC_AIP_ENABLE, m.DP_SEC_ACM_ENABLE, m.DP_SEC_AVI_ENABLE,
       m.DP_SEC_MPG_ENABLE},
      {m.HDMI_GENERIC0_CONT, m.HDMI_GENERIC0_SEND, m.HDMI_GENERIC0_LINE, m.HDMI_GENERIC1_CONT, m.HDMI_GENERIC1_SEND,
       m.HDMI_GENERIC1_LINE},
      {m.AFMT_GENERIC_INDEX, m.AFMT_GENERIC0_UPDATE, m.AFMT_GENERIC2_UPDATE},
      {m.DP_VID_STREAM_ENABLE, m.DP_VID_STREAM_DIS_DEFER, m.DP_VID_STREAM_STATUS},
      {m.DP_VID_M_N_GEN_EN, m.DP_VID_M_DOUBLE_VALUE_EN},
      {m.AFMT_AUDIO_LAYOUT_OVRD, m.AFMT_AUDIO_CHANNEL_ENABLE, m.AFMT_60958_OSF_OVRD},
      {m.AFMT_60958_CS_CHANNEL_NUMBER_L, m.AFMT_60958_CS_CLOCK_ACCURACY},
      {m.HDMI_ACR_AUTO_SEND, m.HDMI_ACR_SOURCE, m.HDMI_ACR_AUDIO_PRIORITY},
      {m.DP_MSE_RATE_X, m.DP_MSE_RATE_Y},
  };
  for (size_t i = 0; i < regs.size(); ++i) {
    u32 seen = 0;
    for (u32 f : regs[i]) {
      // A zero mask overlaps nothing and would slip through the next check, so presence is tested
      // first.
      EXPECT_NE(f, 0u) << "register " << i;
      EXPECT_EQ(seen & f, 0u) << "register " << i;
      // Bits taken so far. After masks 0x1 and 0x10 this holds 0x11, and a following 0x30 would
      // fail, since 0x11 & 0x30 is 0x10.
      seen |= f;
    }
  }
}

TEST(DceSencRecords, instances_and_versions_outside_the_generation_give_no_record) {
  orv::dce110_stream_enc_registers r{};
  // A nonzero value is planted so that the zero expected after the refused call proves the record
  // is cleared, not merely left as it was.
  r.HDMI_CONTROL = 1;
  // Instances 0 to 6 are accepted in the uniqueness test above, so 7 is the first one out of
  // range.
  EXPECT_FALSE(orv::dce_stream_enc_regs_init(orv::DCE_VERSION_11_0, 7, &r));
  EXPECT_EQ(r.HDMI_CONTROL, 0u);
  EXPECT_FALSE(orv::dce_stream_enc_regs_init(orv::DCN_VERSION_1_0, 0, &r));
  EXPECT_FALSE(orv::dce_stream_enc_regs_init(orv::DCE_VERSION_UNKNOWN, 0, &r));
  orv::dce_stream_encoder_shift s{};
  orv::dce_stream_encoder_mask m{};
  // The masks start out zeroed and must still be zero afterwards; this call returns no status to
  // check.
  orv::dce_stream_enc_shift_mask_init(orv::DCN_VERSION_2_0, &s, &m);
  EXPECT_EQ(m.HDMI_KEEPOUT_MODE, 0u);
  EXPECT_EQ(m.DP_VID_M, 0u);
}

// --- creation -------------------------------------------------------------------------------

class DceSencCreate : public DceSencTest {};

TEST_F(DceSencCreate, pool_slots_give_an_encoder_on_the_engines_records) {
  // Pairs a pool's create function with the version whose records its encoders must carry.
  struct Slot {
    orv::stream_encoder* (*create)(orv::engine_id, orv::dc_context*);
    orv::dce_version version;
  };
  const Slot slots[] = {{orv::dce120_stream_encoder_create, orv::DCE_VERSION_12_0},
                        {orv::dce112_stream_encoder_create, orv::DCE_VERSION_11_2},
                        {orv::dce110_stream_encoder_create, orv::DCE_VERSION_11_0},
                        {orv::dce100_stream_encoder_create, orv::DCE_VERSION_10_0},
                        {orv::dce80_stream_encoder_create, orv::DCE_VERSION_8_0},
                        {orv::dce60_stream_encoder_create, orv::DCE_VERSION_6_0}};
  for (const Slot& s : slots) {
    // The engine id doubles as the instance number: it is expected back in stream_enc_inst and
    // picks the record compared below.
    for (orv::engine_id id : {orv::ENGINE_ID_DIGA, orv::ENGINE_ID_DIGG}) {
      SCOPED_TRACE(int(s.version) * 10 + int(id));
      run([&] {
        orv::stream_encoder* e = s.create(id, &ctx);
        // A fatal failure returns from the lambda only, so the loops still go on to the remaining
        // engines and pools.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->funcs, &orv::dce110_str_enc_funcs);
        EXPECT_EQ(e->ctx, &ctx);
        EXPECT_EQ(e->bp, &bios.base);
        EXPECT_EQ(e->id, id);
        EXPECT_EQ(e->stream_enc_inst, u32(id));
        // The create function hands back the generic encoder; the register, shift and mask records
        // hang off the DCE encoder around it.
        orv::dce110_stream_encoder* d = orv::DCE110STRENC_FROM_STRENC(e);
        orv::dce110_stream_enc_registers want{};
        ASSERT_TRUE(orv::dce_stream_enc_regs_init(s.version, u32(id), &want));
        // The contents are compared, not the pointers, since the encoder has its own copy of the
        // record.
        EXPECT_EQ(all_regs(*d->regs), all_regs(want));
        orv::dce_stream_encoder_shift ws{};
        orv::dce_stream_encoder_mask wm{};
        orv::dce_stream_enc_shift_mask_init(s.version, &ws, &wm);
        // One mask and one shift stand in for the whole records. The scramble mask tells
        // generations apart: it is nonzero for 11.0, 11.2 and 12.0 and zero for 10.0, 8.0 and 6.0.
        EXPECT_EQ(d->se_mask->HDMI_DATA_SCRAMBLE_EN, wm.HDMI_DATA_SCRAMBLE_EN);
        EXPECT_EQ(d->se_shift->DP_MSE_RATE_X, ws.DP_MSE_RATE_X);
        orv::kfree(e);   // the records go with it
      });
    }
  }
}

TEST_F(DceSencCreate, engines_that_are_no_dig_get_none) {
  run([&] {
    for (orv::engine_id id : {orv::ENGINE_ID_DACA, orv::ENGINE_ID_VIRTUAL, orv::ENGINE_ID_UNKNOWN})
      EXPECT_EQ(orv::dce110_stream_encoder_create(id, &ctx), nullptr) << int(id);
    // A valid engine without a context is refused too.
    EXPECT_EQ(orv::dce110_stream_encoder_create(orv::ENGINE_ID_DIGA, nullptr), nullptr);
    // The common create function takes the version directly, so a version outside DCE can be tried
    // with an engine that is otherwise valid.
    EXPECT_EQ(orv::dce_stream_encoder_create(orv::DCN_VERSION_2_0, orv::ENGINE_ID_DIGA, &ctx), nullptr);
  });
}

TEST_F(DceSencCreate, the_table_fills_the_dce_slots_only) {
  const orv::stream_encoder_funcs& f = orv::dce110_str_enc_funcs;
  // The slots have different function types; casting each to const void* lets one array and one
  // loop check them all. A slot added to the table is checked only once it is listed here.
  const void* filled[] = {
      reinterpret_cast<const void*>(f.dp_set_stream_attribute), reinterpret_cast<const void*>(f.hdmi_set_stream_attribute),
      reinterpret_cast<const void*>(f.dvi_set_stream_attribute), reinterpret_cast<const void*>(f.lvds_set_stream_attribute),
      reinterpret_cast<const void*>(f.set_throttled_vcp_size), reinterpret_cast<const void*>(f.update_hdmi_info_packets),
      reinterpret_cast<const void*>(f.stop_hdmi_info_packets), reinterpret_cast<const void*>(f.update_dp_info_packets),
      reinterpret_cast<const void*>(f.stop_dp_info_packets), reinterpret_cast<const void*>(f.dp_blank),
      reinterpret_cast<const void*>(f.dp_unblank), reinterpret_cast<const void*>(f.audio_mute_control),
      reinterpret_cast<const void*>(f.dp_audio_setup), reinterpret_cast<const void*>(f.dp_audio_enable),
      reinterpret_cast<const void*>(f.dp_audio_disable), reinterpret_cast<const void*>(f.hdmi_audio_setup),
      reinterpret_cast<const void*>(f.hdmi_audio_disable), reinterpret_cast<const void*>(f.setup_stereo_sync),
      reinterpret_cast<const void*>(f.set_avmute), reinterpret_cast<const void*>(f.dig_connect_to_otg),
      reinterpret_cast<const void*>(f.hdmi_reset_stream_attribute), reinterpret_cast<const void*>(f.dig_source_otg)};
  for (const void* p : filled) EXPECT_NE(p, nullptr);
  // These slots stay null, so code that works with any encoder has to test them before calling.
  EXPECT_EQ(f.send_immediate_sdp_message, nullptr);
  EXPECT_EQ(f.dp_get_pixel_format, nullptr);
  EXPECT_EQ(f.enc_read_state, nullptr);
  EXPECT_EQ(f.dp_set_dsc_config, nullptr);
  EXPECT_EQ(f.get_dig_fe_status_level, nullptr);
}

}  // namespace dce_senc_records
