// The DCE output pixel processor on a register file: truncation, spatial
// and temporal dither, clamping, pixel encoding with the 4:2:0 memory and
// phase lock, dynamic expansion, per generation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_opp.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "include/kernel/slab.h"
#include "tests/dc/dce_xfm_rig.h"

namespace dcexfm_opp {

namespace d8 = orv::regs::dce8;
namespace d10 = orv::regs::dce10;
using orv::u32;

// Builds an output pixel processor for a chosen generation and pipe on the register file inherited
// from Rig, and lets the tests drive it through its function table. A test picks the hardware with
// use(), plants stale values in fake.regs, makes a call inside run() or on_board(), then reads the
// fields back and, where writes matter, the write log. The steps share ctx, regs and opp, so use()
// has to come before an address is taken from regs. The table loops reuse one fixture for all
// their cases, so they replant the registers they check on every pass.
class DceOpp : public dcexfm::Rig {
 protected:
  // The constructors receive the address of this record, so it sits beside opp for the whole test,
  // and use() refills it in place when a test changes generation.
  orv::dce_opp_registers regs{};
  orv::dce110_opp opp{};
  // It serves to move a DCE 8 constant to the current pipe, and works only where the formatter
  // registers keep their spacing. On DCE 11 the red clamp register lies 0xA below the bit depth
  // register (0x1BE8 and 0x1BF2), on DCE 12 just 5 below (0x3C02 and 0x3C07), so one distance
  // cannot serve both layouts.
  u32 o = 0;  // the pipe's offset

  // Rig's own set-up runs first because use() writes to ctx and constructs on it. Tests that do
  // not call use() themselves, such as the truncation and dynamic expansion ones, therefore run on
  // DCE 11.0, pipe 1.
  void SetUp() override {
    Rig::SetUp();
    use(orv::DCE_VERSION_11_0, 1);
  }
  // Points the whole fixture at another generation and pipe, and may be called repeatedly in one
  // test. ASSERT_TRUE needs a void function and returns from this one only, so a failed lookup
  // skips the construction but does not end the calling test.
  void use(orv::dce_version v, u32 pipe) {
    ctx.dce_version = v;
    ASSERT_TRUE(orv::dce_opp_get_registers(v, pipe, &regs));
    // The comparison relies on the enum listing the DCE 6 versions before the later ones. DCE 6
    // needs its own constructor because its function table differs, for example in
    // opp_program_fmt.
    if (v <= orv::DCE_VERSION_6_4)
      orv::dce60_opp_construct(&opp, &ctx, pipe, &regs, orv::dce_opp_get_shift(v), orv::dce_opp_get_mask(v));
    else
      orv::dce110_opp_construct(&opp, &ctx, pipe, &regs, orv::dce_opp_get_shift(v), orv::dce_opp_get_mask(v));
    // The bit depth register gives the distance because it is read from the record just filled for
    // this pipe.
    o = regs.FMT_BIT_DEPTH_CONTROL - d8::mmFMT_BIT_DEPTH_CONTROL;
  }
  orv::output_pixel_processor* base() { return &opp.base; }
  u32 bdc() { return at(regs.FMT_BIT_DEPTH_CONTROL); }
  // Calls through the function table, not a named function, so the generation chosen in use()
  // decides which code runs. The parameters are captured by reference and have to outlive the
  // run() call.
  void reduce(const orv::bit_depth_reduction_params& p) {
    run([&] { base()->funcs->opp_program_bit_depth_reduction(base(), &p); });
  }
};

// For RGB the flag decides, and depth and mode are copied as given. For 4:2:2 the depth alone
// decides: 1 and 2 truncate even with the flag off, 0 and 3 do not, and the mode ends at 0
// whatever was asked.
TEST_F(DceOpp, truncation_by_encoding_and_flags) {
  struct Case {
    const char* what;
    u32 encoding;
    bool enabled;
    u32 depth, mode;
    u32 want_en, want_depth, want_mode;
  };
  const Case cases[] = {
      {"RGB truncation", orv::PIXEL_ENCODING_RGB, true, 1, 1, 1, 1, 1},
      {"RGB without the flag", orv::PIXEL_ENCODING_RGB, false, 2, 1, 0, 0, 0},
      {"4:2:2 to 8 bits without the flag", orv::PIXEL_ENCODING_YCBCR422, false, 1, 1, 1, 1, 0},
      {"4:2:2 to 10 bits", orv::PIXEL_ENCODING_YCBCR422, true, 2, 1, 1, 2, 0},
      {"4:2:2 at depth 0 does not truncate", orv::PIXEL_ENCODING_YCBCR422, true, 0, 1, 0, 0, 0},
      {"4:2:2 at depth 3 does not truncate", orv::PIXEL_ENCODING_YCBCR422, true, 3, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // All truncation fields start set, so an expected 0 proves that the code cleared the field and
    // did not merely leave it alone.
    fake.regs[regs.FMT_BIT_DEPTH_CONTROL] = d8::FMT_TRUNCATE_EN_MASK | d8::FMT_TRUNCATE_DEPTH_MASK |
                                            d8::FMT_TRUNCATE_MODE_MASK;
    orv::bit_depth_reduction_params p{};
    p.pixel_encoding = c.encoding;
    p.flags.TRUNCATE_ENABLED = c.enabled;
    p.flags.TRUNCATE_DEPTH = c.depth;
    p.flags.TRUNCATE_MODE = c.mode;
    reduce(p);
    EXPECT_EQ(XFM_FIELD(bdc(), FMT_TRUNCATE_EN), c.want_en) << c.what;
    EXPECT_EQ(XFM_FIELD(bdc(), FMT_TRUNCATE_DEPTH), c.want_depth) << c.what;
    EXPECT_EQ(XFM_FIELD(bdc(), FMT_TRUNCATE_MODE), c.want_mode) << c.what;
  }
}

// On DCE 11 frame random needs a frame counter setting, which exists for depths 0 to 2 only. At
// depth 3 the dither therefore stays off altogether, while the same depth without frame random is
// programmed with the counter at 0. DCE 8 has no such counter, so depth 3 with frame random does
// dither there.
TEST_F(DceOpp, spatial_dither_frame_counter_seeds_and_randoms) {
  struct Case {
    const char* what;
    orv::dce_version v;
    bool dither, frame_random;
    u32 depth;
    bool programmed;       // seeds written and dither on
    u32 counter, swap;     // the frame counter fields after
  };
  const Case cases[] = {
      {"frame random at depth 0", orv::DCE_VERSION_11_0, true, true, 0, true, 15, 2},
      {"frame random at depth 1", orv::DCE_VERSION_11_0, true, true, 1, true, 15, 2},
      {"frame random at depth 2", orv::DCE_VERSION_11_0, true, true, 2, true, 3, 1},
      {"frame random at depth 3 stays off", orv::DCE_VERSION_11_0, true, true, 3, false, 9, 3},
      {"without frame random", orv::DCE_VERSION_11_0, true, false, 3, true, 0, 0},
      {"no dither", orv::DCE_VERSION_11_0, false, true, 1, false, 9, 3},
      {"DCE 8 has no frame counter: depth 3 dithers", orv::DCE_VERSION_8_0, true, true, 3, true, 9, 3},
  };
  for (const Case& c : cases) {
    use(c.v, 1);
    // The log is emptied for each case, because the seed checks compare the complete list of
    // writes and would otherwise count those of earlier cases.
    fake.writes.clear();
    // Plants 9 in the counter maximum (bits 8 to 11) and 3 in the bit swap (bits 12 and 13). No
    // programmed setting uses this pair, so finding 9 and 3 afterwards means the counter was left
    // untouched.
    fake.regs[regs.FMT_CONTROL] = (9u << 8) | (3u << 12);
    // Starting from all ones makes a field that the code forgets to clear show up, including the
    // high-pass and temporal bits that no case asks for.
    fake.regs[regs.FMT_BIT_DEPTH_CONTROL] = 0xFFFFFFFF;
    orv::bit_depth_reduction_params p{};
    p.flags.SPATIAL_DITHER_ENABLED = c.dither;
    p.flags.FRAME_RANDOM = c.frame_random;
    p.flags.SPATIAL_DITHER_DEPTH = c.depth;
    p.flags.SPATIAL_DITHER_MODE = 2;
    p.flags.RGB_RANDOM = 1;
    p.flags.TRUNCATE_ENABLED = 1;
    // Wider than the 8-bit seed field on purpose: 0x1AB has to arrive as 0xAB, with bit 8 masked
    // off.
    p.r_seed_value = 0x1AB;
    p.g_seed_value = 0xCD;
    p.b_seed_value = 0xEF;
    reduce(p);
    EXPECT_EQ(XFM_FIELD(at(regs.FMT_CONTROL), FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX), c.counter) << c.what;
    EXPECT_EQ(XFM_FIELD(at(regs.FMT_CONTROL), FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP), c.swap) << c.what;
    EXPECT_EQ(writes_to(regs.FMT_DITHER_RAND_R_SEED), c.programmed ? std::vector<u32>{0xAB} : std::vector<u32>{})
        << c.what;
    EXPECT_EQ(writes_to(regs.FMT_DITHER_RAND_G_SEED).size(), c.programmed ? 1u : 0u) << c.what;
    EXPECT_EQ(writes_to(regs.FMT_DITHER_RAND_B_SEED), c.programmed ? std::vector<u32>{0xEF} : std::vector<u32>{})
        << c.what;
    const u32 v = bdc();
    EXPECT_EQ(XFM_FIELD(v, FMT_SPATIAL_DITHER_EN), c.programmed ? 1u : 0u) << c.what;
    EXPECT_EQ(XFM_FIELD(v, FMT_SPATIAL_DITHER_DEPTH), c.programmed ? c.depth : 0u) << c.what;
    EXPECT_EQ(XFM_FIELD(v, FMT_SPATIAL_DITHER_MODE), c.programmed ? 2u : 0u) << c.what;
    EXPECT_EQ(XFM_FIELD(v, FMT_RGB_RANDOM_ENABLE), c.programmed ? 1u : 0u) << c.what;
    EXPECT_EQ(XFM_FIELD(v, FMT_FRAME_RANDOM_ENABLE), c.programmed && c.frame_random ? 1u : 0u) << c.what;
    EXPECT_EQ(XFM_FIELD(v, FMT_HIGHPASS_RANDOM_ENABLE), 0u) << c.what;
    EXPECT_EQ(XFM_FIELD(v, FMT_TEMPORAL_DITHER_EN), 0u) << c.what;  // no frame modulation asked
    if (c.v == orv::DCE_VERSION_8_0) EXPECT_TRUE(writes_to(regs.FMT_CONTROL).empty());
  }
}

// Depths 0 and 1 turn temporal dither on, while depth 2 or a missing request leaves all its fields
// at 0. The pattern registers are separate from that decision: DCE 12 dithers at depth 1 without
// writing them.
TEST_F(DceOpp, temporal_dither_with_frame_rate_control) {
  struct Case {
    const char* what;
    orv::dce_version v;
    bool modulation;
    u32 depth;
    bool on;
    bool patterns;
  };
  const Case cases[] = {
      {"depth 0", orv::DCE_VERSION_11_0, true, 0, true, true},
      {"depth 1", orv::DCE_VERSION_11_0, true, 1, true, true},
      {"depth 2 has no modulation", orv::DCE_VERSION_11_0, true, 2, false, false},
      {"not asked", orv::DCE_VERSION_11_0, false, 1, false, false},
      {"DCE 12 has no pattern registers", orv::DCE_VERSION_12_0, true, 1, true, false},
  };
  for (const Case& c : cases) {
    // Pipe 0 is used so that the plain DCE 8 constants below are already the addresses of the
    // pattern registers, with no offset to add.
    use(c.v, 0);
    fake.writes.clear();
    // Reset, offset, level and the 75 % selector start set. Reset and offset have to end at 0 in
    // both outcomes, the other two only when modulation is off.
    fake.regs[regs.FMT_BIT_DEPTH_CONTROL] = d8::FMT_TEMPORAL_DITHER_RESET_MASK | d8::FMT_TEMPORAL_DITHER_OFFSET_MASK |
                                            d8::FMT_75FRC_SEL_MASK | d8::FMT_TEMPORAL_LEVEL_MASK;
    fake.regs[d8::mmFMT_TEMPORAL_DITHER_PATTERN_CONTROL] = 5;
    orv::bit_depth_reduction_params p{};
    p.flags.FRAME_MODULATION_ENABLED = c.modulation;
    p.flags.FRAME_MODULATION_DEPTH = c.depth;
    p.flags.TEMPORAL_LEVEL = 1;
    // The three selectors get different values, so two of them swapped in the code would fail the
    // checks.
    p.flags.FRC25 = 1;
    p.flags.FRC50 = 2;
    p.flags.FRC75 = 3;
    reduce(p);
    const u32 v = bdc();
    EXPECT_EQ(XFM_FIELD(v, FMT_TEMPORAL_DITHER_EN), c.on ? 1u : 0u) << c.what;
    EXPECT_EQ(XFM_FIELD(v, FMT_TEMPORAL_DITHER_DEPTH), c.on ? c.depth : 0u) << c.what;
    EXPECT_EQ(XFM_FIELD(v, FMT_TEMPORAL_LEVEL), c.on ? 1u : 0u) << c.what;
    EXPECT_EQ(XFM_FIELD(v, FMT_25FRC_SEL), c.on ? 1u : 0u) << c.what;
    EXPECT_EQ(XFM_FIELD(v, FMT_50FRC_SEL), c.on ? 2u : 0u) << c.what;
    EXPECT_EQ(XFM_FIELD(v, FMT_75FRC_SEL), c.on ? 3u : 0u) << c.what;
    EXPECT_EQ(XFM_FIELD(v, FMT_TEMPORAL_DITHER_RESET), 0u) << c.what;
    EXPECT_EQ(XFM_FIELD(v, FMT_TEMPORAL_DITHER_OFFSET), 0u) << c.what;
    EXPECT_EQ(writes_to(d8::mmFMT_TEMPORAL_DITHER_PATTERN_CONTROL), c.patterns ? std::vector<u32>{0} : std::vector<u32>{})
        << c.what;
    EXPECT_EQ(writes_to(d8::mmFMT_TEMPORAL_DITHER_PROGRAMMABLE_PATTERN_S_MATRIX).size(), c.patterns ? 1u : 0u);
    EXPECT_EQ(writes_to(d8::mmFMT_TEMPORAL_DITHER_PROGRAMMABLE_PATTERN_T_MATRIX).size(), c.patterns ? 1u : 0u);
  }
}

// Turns each level into an enable bit and a format code. A value outside the enum, here 9, ends
// like full range with the clamp off. The programmable level also fills the three component
// registers on DCE 11 with 0x0FEF0010, the upper bound in the high half, but DCE 6 sets just
// format 7 and writes no components.
TEST_F(DceOpp, clamping_levels) {
  struct Case {
    orv::dce_version v;
    orv::dc_clamping_level level;
    u32 en, format;
    bool components;
  };
  const Case cases[] = {
      {orv::DCE_VERSION_11_0, orv::CLAMPING_FULL_RANGE, 0, 0, false},
      {orv::DCE_VERSION_11_0, orv::CLAMPING_LIMITED_RANGE_8BPC, 1, 1, false},
      {orv::DCE_VERSION_11_0, orv::CLAMPING_LIMITED_RANGE_10BPC, 1, 2, false},
      {orv::DCE_VERSION_11_0, orv::CLAMPING_LIMITED_RANGE_12BPC, 1, 3, false},
      {orv::DCE_VERSION_11_0, orv::CLAMPING_LIMITED_RANGE_PROGRAMMABLE, 1, 7, true},
      {orv::DCE_VERSION_11_0, static_cast<orv::dc_clamping_level>(9), 0, 0, false},
      {orv::DCE_VERSION_6_0, orv::CLAMPING_LIMITED_RANGE_PROGRAMMABLE, 1, 7, false},
      {orv::DCE_VERSION_6_0, orv::CLAMPING_LIMITED_RANGE_10BPC, 1, 2, false},
  };
  for (const Case& c : cases) {
    use(c.v, 1);
    fake.writes.clear();
    fake.regs[regs.FMT_CLAMP_CNTL] = 0x70001 | 0x100;  // a stale clamp, and a bit not ours
    orv::bit_depth_reduction_params bd{};
    orv::clamping_and_pixel_encoding_params cl{.pixel_encoding = orv::PIXEL_ENCODING_RGB,
                                               .clamping_level = c.level,
                                               .c_depth = orv::COLOR_DEPTH_888};
    run([&] { base()->funcs->opp_program_fmt(base(), &bd, &cl); });
    EXPECT_EQ(XFM_FIELD(at(regs.FMT_CLAMP_CNTL), FMT_CLAMP_DATA_EN), c.en) << c.level;
    EXPECT_EQ(XFM_FIELD(at(regs.FMT_CLAMP_CNTL), FMT_CLAMP_COLOR_FORMAT), c.format) << c.level;
    // Programmable limited range: every component clamps to 16..4079.
    for (u32 r : {d8::mmFMT_CLAMP_COMPONENT_R, d8::mmFMT_CLAMP_COMPONENT_G, d8::mmFMT_CLAMP_COMPONENT_B})
      EXPECT_EQ(writes_to(r + o), c.components ? std::vector<u32>{(0xFEFu << 16) | 16u} : std::vector<u32>{})
          << c.level;
  }
}

// The expected words start from all ones, so they show both which fields are rewritten and that
// the remaining bits survive. For 4:2:2, DCE 11.0 clears bits 17 and 18 and gives 0xFFF9FFFF. DCE
// 11.2 has wider fields, clears bits 16 to 21 and puts encoding 1 at bit 16, giving 0xFFC1FFFF.
TEST_F(DceOpp, pixel_encoding_and_subsampling) {
  struct Case {
    orv::dce_version v;
    u32 encoding;
    u32 want;  // formatter control's encoding fields after, from all ones
  };
  const u32 ones = 0xFFFFFFFF;
  const Case cases[] = {
      {orv::DCE_VERSION_11_0, orv::PIXEL_ENCODING_RGB, ones & ~(d8::FMT_PIXEL_ENCODING_MASK | d8::FMT_SUBSAMPLING_MODE_MASK)},
      {orv::DCE_VERSION_11_0, orv::PIXEL_ENCODING_YCBCR444,
       ones & ~(d8::FMT_PIXEL_ENCODING_MASK | d8::FMT_SUBSAMPLING_MODE_MASK)},
      {orv::DCE_VERSION_11_0, orv::PIXEL_ENCODING_YCBCR422,
       ones & ~(d8::FMT_SUBSAMPLING_MODE_MASK | d8::FMT_SUBSAMPLING_ORDER_MASK)},
      {orv::DCE_VERSION_11_2, orv::PIXEL_ENCODING_YCBCR422,
       (ones & ~(d10::DCE112_FMT_PIXEL_ENCODING_MASK | d10::DCE112_FMT_SUBSAMPLING_MODE_MASK |
                 d10::DCE112_FMT_SUBSAMPLING_ORDER_MASK | d10::FMT_CBCR_BIT_REDUCTION_BYPASS_MASK)) |
           (1u << 16)},
      // DCE 6 keeps its subsampling bits (it has none) and sets the encoding.
      {orv::DCE_VERSION_6_1, orv::PIXEL_ENCODING_YCBCR422, ones},
  };
  for (const Case& c : cases) {
    use(c.v, 1);
    fake.regs[regs.FMT_CONTROL] = ones;
    orv::bit_depth_reduction_params bd{};
    orv::clamping_and_pixel_encoding_params cl{.pixel_encoding = c.encoding,
                                               .clamping_level = orv::CLAMPING_FULL_RANGE,
                                               .c_depth = orv::COLOR_DEPTH_888};
    std::string board = on_board([&] { base()->funcs->opp_program_fmt(base(), &bd, &cl); });
    // The two frame counter fields are masked out on both sides because they belong to spatial
    // dither, not to the pixel encoding.
    EXPECT_EQ(at(regs.FMT_CONTROL) & ~d8::FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX_MASK &
                  ~d8::FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP_MASK,
              c.want & ~d8::FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX_MASK &
                  ~d8::FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP_MASK)
        << c.v << " " << c.encoding;
    EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
  }
}

TEST_F(DceOpp, ycbcr420_takes_the_memory_source_and_waits_for_the_phase_lock) {
  use(orv::DCE_VERSION_11_2, 2);
  // The register starts as 0x35: source 5 in the low three bits and both power force bits, 4 and
  // 5, set. The formatter's source select has to end up with that same 5.
  fake.regs[regs.CONTROL] = 5 | d10::FMT_420_MEM0_PWR_FORCE_MASK;
  // Counts reads of the formatter register made once the clear bit is stored. The && in the hook
  // stops before the increment while that bit is still 0, so reads belonging to earlier
  // read-modify-write steps are not counted.
  int polls = 0;
  fake.answer[regs.FMT_CONTROL] = [&](u32 stored) {
    // Locked from the third read of the wait on.
    return (stored & d10::FMT_420_PIXEL_PHASE_LOCKED_CLEAR_MASK) && ++polls >= 3
               ? stored | d10::FMT_420_PIXEL_PHASE_LOCKED_MASK
               : stored;
  };
  orv::bit_depth_reduction_params bd{};
  orv::clamping_and_pixel_encoding_params cl{.pixel_encoding = orv::PIXEL_ENCODING_YCBCR420,
                                             .clamping_level = orv::CLAMPING_FULL_RANGE,
                                             .c_depth = orv::COLOR_DEPTH_101010};
  std::string board = on_board([&] { base()->funcs->opp_program_fmt(base(), &bd, &cl); });
  EXPECT_EQ(at(regs.CONTROL), 5u);  // power force cleared, source kept
  const u32 fmt = at(regs.FMT_CONTROL);
  EXPECT_EQ(XFM_FIELD(fmt, FMT_SRC_SELECT), 5u);
  EXPECT_EQ(XFM_FIELD_NS(dce10, fmt, DCE112_FMT_PIXEL_ENCODING), 2u);
  EXPECT_EQ(XFM_FIELD_NS(dce10, fmt, DCE112_FMT_SUBSAMPLING_MODE), 2u);
  EXPECT_EQ(XFM_FIELD_NS(dce10, fmt, FMT_CBCR_BIT_REDUCTION_BYPASS), 1u);
  EXPECT_EQ(XFM_FIELD_NS(dce10, fmt, FMT_420_PIXEL_PHASE_LOCKED_CLEAR), 1u);
  EXPECT_EQ(board.find("REG_WAIT timeout"), std::string::npos) << board;
  // Two unlocked reads and one locked read make exactly 3. A further read through the hook after
  // the lock was seen would raise the count, so this also pins that the wait stops at once.
  EXPECT_EQ(polls, 3);

  // A phase lock that never comes is reported after ten further polls.
  fake.answer.clear();
  board = on_board([&] { base()->funcs->opp_program_fmt(base(), &bd, &cl); });
  EXPECT_NE(board.find("REG_WAIT timeout 10us * 10 tries"), std::string::npos) << board;

  // Other encodings leave the 4:2:0 memory alone.
  fake.writes.clear();
  cl.pixel_encoding = orv::PIXEL_ENCODING_RGB;
  run([&] { base()->funcs->opp_program_fmt(base(), &bd, &cl); });
  EXPECT_TRUE(writes_to(regs.CONTROL).empty());
}

// Expansion is on only for HDMI and the two DisplayPort signals at 8, 10 or 12 bits, with mode 1
// for 8 bits and mode 0 for the others. DVI, eDP and virtual signals switch it off even at a
// supported depth.
TEST_F(DceOpp, dynamic_expansion_by_signal_and_depth) {
  struct Case {
    u32 signal;
    u32 depth;
    u32 en, mode;
  };
  const Case cases[] = {
      {orv::SIGNAL_TYPE_HDMI_TYPE_A, orv::COLOR_DEPTH_888, 1, 1},
      {orv::SIGNAL_TYPE_DISPLAY_PORT, orv::COLOR_DEPTH_101010, 1, 0},
      {orv::SIGNAL_TYPE_DISPLAY_PORT_MST, orv::COLOR_DEPTH_121212, 1, 0},
      {orv::SIGNAL_TYPE_HDMI_TYPE_A, orv::COLOR_DEPTH_666, 0, 0},
      {orv::SIGNAL_TYPE_DISPLAY_PORT, orv::COLOR_DEPTH_161616, 0, 0},
      {orv::SIGNAL_TYPE_DVI_SINGLE_LINK, orv::COLOR_DEPTH_888, 0, 0},
      {orv::SIGNAL_TYPE_DVI_DUAL_LINK, orv::COLOR_DEPTH_101010, 0, 0},
      {orv::SIGNAL_TYPE_EDP, orv::COLOR_DEPTH_888, 0, 0},
      {orv::SIGNAL_TYPE_VIRTUAL, orv::COLOR_DEPTH_888, 0, 0},
  };
  for (const Case& c : cases) {
    // Enable and mode start set, along with bit 8, which lies outside both fields and has to
    // survive. HDMI at 8 bits thus ends at 0x111, DisplayPort at 10 bits at 0x101, and a refused
    // case at 0x100.
    fake.regs[regs.FMT_DYNAMIC_EXP_CNTL] = 0x11 | 0x100;
    run([&] { base()->funcs->opp_set_dyn_expansion(base(), orv::COLOR_SPACE_SRGB, c.depth, c.signal); });
    EXPECT_EQ(at(regs.FMT_DYNAMIC_EXP_CNTL), 0x100u | c.en | (c.mode << 4)) << c.signal << " " << c.depth;
  }
}

// The DCE 6 depth fields are single bits at 4, 12 and 20. With the DCE 8 layout a spatial depth of
// 1 would land on bit 11 and a temporal depth of 1 on bit 17, so the wrong masks would fail here.
// The requested truncate mode must leave bit 1 at 0.
TEST_F(DceOpp, dce6_depth_fields_are_one_bit_and_truncate_mode_is_absent) {
  use(orv::DCE_VERSION_6_0, 0);
  namespace d6 = orv::regs::dce6;
  orv::bit_depth_reduction_params p{};
  p.flags.TRUNCATE_ENABLED = 1;
  p.flags.TRUNCATE_DEPTH = 1;
  p.flags.TRUNCATE_MODE = 1;
  p.flags.SPATIAL_DITHER_ENABLED = 1;
  p.flags.SPATIAL_DITHER_DEPTH = 1;
  p.flags.FRAME_MODULATION_ENABLED = 1;
  p.flags.FRAME_MODULATION_DEPTH = 1;
  std::string board = on_board([&] { base()->funcs->opp_program_bit_depth_reduction(base(), &p); });
  const u32 v = bdc();
  EXPECT_EQ(v & d8::FMT_TRUNCATE_MODE_MASK, 0u);
  EXPECT_EQ(XFM_FIELD_NS(dce6, v, DCE6_FMT_TRUNCATE_DEPTH), 1u);
  EXPECT_EQ(XFM_FIELD_NS(dce6, v, DCE6_FMT_SPATIAL_DITHER_DEPTH), 1u);
  EXPECT_EQ(XFM_FIELD_NS(dce6, v, DCE6_FMT_TEMPORAL_DITHER_DEPTH), 1u);
  EXPECT_TRUE(writes_to(d8::mmFMT_TEMPORAL_DITHER_PATTERN_CONTROL).empty());
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
  EXPECT_EQ(base()->funcs->opp_program_fmt, orv::dce60_opp_program_fmt);
  (void)d6::mmLB_MEMORY_SIZE;
}

TEST_F(DceOpp, destroy_frees_and_clears) {
  orv::output_pixel_processor* p = nullptr;
  run([&] {
    // Destroy frees the object, so this one comes from kzalloc. The fixture's opp is a plain
    // member and must not be passed to destroy.
    auto* made = static_cast<orv::dce110_opp*>(orv::kzalloc(sizeof(orv::dce110_opp), orv::GFP_KERNEL));
    orv::dce110_opp_construct(made, &ctx, 0, &regs, orv::dce_opp_get_shift(orv::DCE_VERSION_11_0),
                              orv::dce_opp_get_mask(orv::DCE_VERSION_11_0));
    p = &made->base;
    p->funcs->opp_destroy(&p);
  });
  EXPECT_EQ(p, nullptr);
  // Both forms of nothing to free have to be accepted: a pointer that holds null, as p does after
  // the first destroy, and a null argument. The calls go through the fixture's table because p no
  // longer has one.
  run([&] {
    base()->funcs->opp_destroy(&p);
    base()->funcs->opp_destroy(nullptr);
  });
  const orv::opp_funcs* f = base()->funcs;
  // These two entries stay null in the DCE table, so a caller has to test them before calling.
  EXPECT_EQ(f->opp_program_stereo, nullptr);
  EXPECT_EQ(f->opp_set_regamma_mode_dce, nullptr);
  orv::dce_opp_registers r{};
  // The register lookup reports failure by returning false, both for a generation it does not
  // cover and for a pipe past the end, such as pipe 6 on DCE 8. The shift and mask lookups return
  // null instead.
  EXPECT_FALSE(orv::dce_opp_get_registers(orv::DCN_VERSION_2_0, 0, &r));
  EXPECT_FALSE(orv::dce_opp_get_registers(orv::DCE_VERSION_8_0, 6, &r));
  EXPECT_EQ(orv::dce_opp_get_shift(orv::DCN_VERSION_1_0), nullptr);
  EXPECT_EQ(orv::dce_opp_get_mask(orv::DCE_VERSION_UNKNOWN), nullptr);
}

}  // namespace dcexfm_opp
