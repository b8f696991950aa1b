// DCN 2.0 writeback: the DWB's capture control, converter, warm-up and
// chroma scaler (ratios, phases and filter loads worked out by hand), and
// the MCIF_WB's buffers, arbitration, interrupts and frame dump, on a
// register file as the pool's records place them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dce/dce_scl_filters.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dwb.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_mmhubbub.h"
#include "tests/dc/dcn20_pipe_rig.h"

namespace dcn20_dwb {

using dcn20pipe::kSeg2;
namespace r = orv::regs::dcn20;

// The offsets in the register header are relative, while the log in cgs.writes, peek and poke work
// with absolute addresses. This adds segment kSeg2 and block instance 0, the same pair that SetUp
// gives to dcn20_dwbc_regs_init.
constexpr orv::u32 dreg(orv::u32 rel) { return r::dwb_reg(kSeg2, 0, rel); }
constexpr orv::u32 mreg(orv::u32 rel) { return r::mcif_wb_reg(kSeg2, 0, rel); }
// The mask is the in-place one, so masking comes before shifting: field(0x30, 4, 0x30) gives 3.
// Passing a mask already moved down to bit 0 would return the wrong bits.
constexpr orv::u32 field(orv::u32 v, orv::u32 shift, orv::u32 mask) { return (v & mask) >> shift; }

// A capture of the same size as its source: 1920 x 1080, 4 taps, 4:4:4.
orv::dc_dwb_params same_size() {
  // Zero initialisation leaves cropping off and the subsample position and output depth at 0, so a
  // test sets just what it is about. Source and destination must stay equal, because enable and
  // update refuse a capture whose two sizes differ.
  orv::dc_dwb_params p{};
  p.cnv_params.src_width = 1920;
  p.cnv_params.src_height = 1080;
  p.cnv_params.out_bpc = orv::DWB_CNV_OUT_BPC_10BPC;
  p.dest_width = 1920;
  p.dest_height = 1080;
  p.capture_rate = 2;
  p.scaler_taps = {.v_taps = 4, .h_taps = 4, .v_taps_c = 4, .h_taps_c = 4, .integer_scaling = false};
  p.out_format = orv::DWB_OUT_FORMAT_444_BYPASS;
  return p;
}

// Fixture with one writeback block and its memory interface, both instance 0, on the register file
// of the base class. The register, shift and mask tables are members, so the addresses handed to
// the two construct functions stay valid for the whole test. Most tests go through the funcs
// tables, as a caller in the driver would, and then look at register values or at the ordered
// write log.
class Dcn20Dwb : public dcn20pipe::Dcn20PipeTest {
 protected:
  orv::dcn20_dwbc_registers dregs{};
  orv::dcn20_dwbc_shift dshift{};
  orv::dcn20_dwbc_mask dmask{};
  orv::dcn20_dwbc dwb20{};
  orv::dcn20_mmhubbub_registers mregs{};
  orv::dcn20_mmhubbub_shift mshift{};
  orv::dcn20_mmhubbub_mask mmask{};
  orv::dcn20_mmhubbub mcif20{};

  // The base must be set up first, as ctx and the register file come from it. Each block then
  // needs its address and field tables filled before its construct call receives them.
  void SetUp() override {
    Dcn20PipeTest::SetUp();
    orv::dcn20_dwbc_regs_init(&dregs, kSeg2, 0);
    orv::dcn20_dwbc_shift_mask_init(&dshift, &dmask);
    orv::dwb2_construct(&dwb20, &ctx, &dregs, &dshift, &dmask, 0);
    orv::dcn20_mmhubbub_regs_init(&mregs, kSeg2, 0);
    orv::dcn20_mmhubbub_shift_mask_init(&mshift, &mmask);
    orv::mmhubbub2_construct(&mcif20, &ctx, &mregs, &mshift, &mmask, 0);
  }
  orv::dwbc* dwb() { return &dwb20.base; }
  orv::mcif_wb* mcif() { return &mcif20.base; }
  orv::u32 drd(orv::u32 rel) const { return peek(dreg(rel)); }
  orv::u32 mrd(orv::u32 rel) const { return peek(mreg(rel)); }

  // The coefficient-RAM loads of one filter type: per write of the tap
  // data, the select then in force and the data.
  std::vector<std::pair<orv::u32, orv::u32>> coef_loads(orv::u32 filter_type) const {
    // All four filters are loaded through the same select and data registers, so the final
    // register values show only the last pair. This replays the log instead, remembering the
    // latest select and pairing it with each data write. The log is not cleared here: a test that
    // programs the scaler twice has to clear cgs.writes in between, or both loads are returned.
    std::vector<std::pair<orv::u32, orv::u32>> out;
    orv::u32 select = 0;
    for (const auto& w : cgs.writes) {
      if (w.first == dreg(r::DWB_WBSCL_COEF_RAM_SELECT)) select = w.second;
      if (w.first == dreg(r::DWB_WBSCL_COEF_RAM_TAP_DATA) &&
          field(select, r::WBSCL_COEF_RAM_SELECT__WBSCL_COEF_RAM_FILTER_TYPE__SHIFT,
                r::WBSCL_COEF_RAM_SELECT__WBSCL_COEF_RAM_FILTER_TYPE_MASK) == filter_type)
        out.push_back({select, w.second});
    }
    return out;
  }
  // What a load of `table` (taps wide, 9 phases) writes, pair by pair.
  static std::vector<std::pair<orv::u32, orv::u32>> expected_loads(const orv::u16* table, int taps,
                                                                   orv::u32 filter_type) {
    // Builds the list in load order, phases outside and coefficient pairs inside, so comparing it
    // with coef_loads checks the sequence as well as the values. Three taps need (3 + 1) / 2 = 2
    // pairs per phase and so 18 entries, as many as four taps; two taps need 9.
    std::vector<std::pair<orv::u32, orv::u32>> out;
    for (int phase = 0; phase < 9; ++phase)
      for (int pair = 0; pair < (taps + 1) / 2; ++pair) {
        const orv::u32 even = table[phase * taps + 2 * pair];
        // An odd tap count leaves the last pair half empty, and 0 takes the place of the absent
        // coefficient. For 3 taps at phase 8 the even index is 8 * 3 + 2 = 26, the last of the 27
        // entries, so reading one further would leave the table.
        const orv::u32 odd = 2 * pair + 1 < taps ? table[phase * taps + 2 * pair + 1] : 0;
        // The select holds the pair in the low bits, the phase from bit 8 and the filter type from
        // bit 16. In the data word, bits 15 and 31 are set beside the even and odd coefficient,
        // also when the odd one is only padding. The first pair of the row {0, 4096, 0, 0} becomes
        // 0x8000 | 0x10000000 | 0x80000000 = 0x90008000.
        out.push_back({orv::u32(pair) | orv::u32(phase) << 8 | filter_type << 16,
                       even | 1u << 15 | odd << 16 | 1u << 31});
      }
    return out;
  }
};

// ---------------------------------------------------------------- DWB
TEST_F(Dcn20Dwb, construct_fills_the_table_and_caps_report_capture_only) {
  EXPECT_EQ(dwb()->inst, 0);
  EXPECT_EQ(dwb()->ctx, &ctx);
  ASSERT_NE(dwb()->funcs, nullptr);
  EXPECT_EQ(dwb()->funcs->set_scaler, orv::dwb2_set_scaler);
  EXPECT_EQ(dwb()->funcs->program_output_gamma, nullptr);
  // The table holds absolute addresses, with the segment already added, and the enable register is
  // the first of the block.
  EXPECT_EQ(dregs.WB_ENABLE, kSeg2 + r::DWB_BASE);

  orv::dwb_caps caps;
  // The pattern makes any field that get_caps leaves alone visible. Without it the zero checks on
  // the reserved words could pass on memory that happened to be clear.
  memset(&caps, 0xA5, sizeof(caps));
  bool ok = false;
  std::string board = on_board([&] { ok = dwb()->funcs->get_caps(dwb(), &caps); });
  EXPECT_TRUE(ok);
  EXPECT_NE(board.find("dwb2_get_caps SUPPORTED! inst = 0"), std::string::npos) << board;
  EXPECT_EQ(caps.hw_version, orv::u32(orv::DCN_VERSION_2_0));
  EXPECT_EQ(caps.sw_version, 1u);
  EXPECT_EQ(caps.adapter_id, 0u);
  EXPECT_EQ(caps.num_pipes, 1u);
  EXPECT_EQ(caps.caps.support_dwb, 1u);
  // Summing the flags lets one comparison show that none of the three is set.
  EXPECT_EQ(caps.caps.support_ogam + caps.caps.support_wbscl + caps.caps.support_ocsc, 0u);
  for (orv::u32 w : caps.reserved) EXPECT_EQ(w, 0u);
  for (orv::u32 w : caps.reserved2) EXPECT_EQ(w, 0u);

  // A null destination is answered with false and a log line of its own, and must not be written
  // through.
  board = on_board([&] { ok = dwb()->funcs->get_caps(dwb(), nullptr); });
  EXPECT_FALSE(ok);
  EXPECT_NE(board.find("dwb2_get_caps NOT SUPPORTED! inst = 0"), std::string::npos) << board;
}

TEST_F(Dcn20Dwb, luma_scaling_is_refused_and_writes_nothing) {
  orv::dc_dwb_params p = same_size();
  // A 1280 x 720 source against the unchanged 1920 x 1080 destination, so both dimensions differ.
  p.cnv_params.src_width = 1280;
  p.cnv_params.src_height = 720;
  for (bool update : {false, true}) {
    cgs.writes.clear();
    // Starts as true, so that the false expected below can only come from the call.
    bool ok = true;
    const std::string board = on_board([&] {
      ok = update ? dwb()->funcs->update(dwb(), &p) : dwb()->funcs->enable(dwb(), &p);
    });
    EXPECT_FALSE(ok);
    // The sizes have to be checked before the first register access; a refusal halfway would leave
    // the block partly programmed.
    EXPECT_TRUE(cgs.writes.empty());
    const std::string name = update ? "dwb2_update" : "dwb2_enable";
    EXPECT_NE(board.find(name + " inst = 0, FAILED!LUMA SCALING NOT SUPPORTED"), std::string::npos) << board;
  }
  // Only the height differing is refused too.
  p = same_size();
  p.dest_height = 1079;
  bool ok = true;
  machine.run_program([&] { ok = dwb()->funcs->enable(dwb(), &p); });
  EXPECT_FALSE(ok);
}

TEST_F(Dcn20Dwb, enable_starts_capture_after_converter_and_bypassed_scaler) {
  orv::dc_dwb_params p = same_size();
  // Warm-up is switched on beforehand, so the 0 read back at the end shows that enable clears it
  // and not merely that it was never set.
  poke(dreg(r::DWB_WB_WARM_UP_MODE_CTL1), r::WB_WARM_UP_MODE_CTL1__GMC_WARM_UP_ENABLE_MASK);
  bool ok = false;
  const std::string board = on_board([&] { ok = dwb()->funcs->enable(dwb(), &p); });
  EXPECT_TRUE(ok);
  EXPECT_NE(board.find("dwb2_enable inst = 0, ENABLED"), std::string::npos) << board;
  EXPECT_EQ(drd(r::DWB_WB_ENABLE), 1u);
  // Width sits in the low half and height in the high half, the layout also used for the crop
  // window and the scaler's destination size.
  EXPECT_EQ(drd(r::DWB_CNV_SOURCE_SIZE), 1920u | 1080u << 16);
  const orv::u32 mode = drd(r::DWB_CNV_MODE);
  EXPECT_EQ(field(mode, r::CNV_MODE__CNV_FRAME_CAPTURE_EN__SHIFT, r::CNV_MODE__CNV_FRAME_CAPTURE_EN_MASK), 1u);
  EXPECT_EQ(field(mode, r::CNV_MODE__CNV_WINDOW_CROP_EN__SHIFT, r::CNV_MODE__CNV_WINDOW_CROP_EN_MASK), 0u);
  EXPECT_EQ(field(mode, r::CNV_MODE__CNV_FRAME_CAPTURE_RATE__SHIFT, r::CNV_MODE__CNV_FRAME_CAPTURE_RATE_MASK), 2u);
  EXPECT_EQ(field(mode, r::CNV_MODE__CNV_OUT_BPC__SHIFT, r::CNV_MODE__CNV_OUT_BPC_MASK), 1u);
  EXPECT_EQ(drd(r::DWB_WB_WARM_UP_MODE_CTL1), 0u);
  // 4:4:4 bypass: the scaler mode only, nothing of the scaler itself.
  EXPECT_EQ(drd(r::DWB_WBSCL_MODE), 0u);
  EXPECT_TRUE(writes_to(dreg(r::DWB_WBSCL_DEST_SIZE)).empty());
  EXPECT_TRUE(writes_to(dreg(r::DWB_WBSCL_COEF_RAM_TAP_DATA)).empty());
  // WB enable first; frame capture then the warm-up switch-off last.
  const std::vector<orv::u32> order = write_order();
  // The checks below index from the end; on an empty list size() - 2 would wrap around to a huge
  // index.
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order.front(), dreg(r::DWB_WB_ENABLE));
  EXPECT_EQ(order[order.size() - 2], dreg(r::DWB_CNV_MODE));
  EXPECT_EQ(order.back(), dreg(r::DWB_WB_WARM_UP_MODE_CTL1));
  EXPECT_TRUE(dwb()->funcs->is_enabled(dwb()));
}

TEST_F(Dcn20Dwb, crop_window_is_programmed_and_feeds_the_scaler) {
  // The source stays 1920 x 1080 and so still equals the destination, which passes the luma size
  // check. The crop window is not part of that check, and that is how the scaler comes to see 960
  // x 540 input here.
  orv::dc_dwb_params p = same_size();
  p.cnv_params.crop_en = true;
  p.cnv_params.crop_x = 16;
  p.cnv_params.crop_y = 8;
  p.cnv_params.crop_width = 960;
  p.cnv_params.crop_height = 540;
  // With the 4:4:4 bypass of same_size the scale ratios would not be programmed, so the crop size
  // could not be seen in them.
  p.out_format = orv::DWB_OUT_FORMAT_420;
  // An ASSERT inside the lambda returns only from the lambda. The failure is recorded, but the
  // checks after run_program still execute.
  machine.run_program([&] { ASSERT_TRUE(dwb()->funcs->enable(dwb(), &p)); });
  EXPECT_EQ(field(drd(r::DWB_CNV_MODE), r::CNV_MODE__CNV_WINDOW_CROP_EN__SHIFT, r::CNV_MODE__CNV_WINDOW_CROP_EN_MASK),
            1u);
  EXPECT_EQ(drd(r::DWB_CNV_WINDOW_START), 16u | 8u << 16);
  EXPECT_EQ(drd(r::DWB_CNV_WINDOW_SIZE), 960u | 540u << 16);
  // 960 -> 1920 and 540 -> 1080: ratio 0.5 in 3.24.
  EXPECT_EQ(drd(r::DWB_WBSCL_HORZ_FILTER_SCALE_RATIO), 0x800000u);
  EXPECT_EQ(drd(r::DWB_WBSCL_VERT_FILTER_SCALE_RATIO), 0x800000u);
}

// Runs a 4:2:0 capture once for each vertical chroma siting. Luma keeps its size, ratio 1.0, while
// chroma is halved in both directions, ratio 2.0, so the two planes need different phases and
// filter bands. Only the vertical chroma phase may differ between the two cases.
TEST_F(Dcn20Dwb, scaler_for_420_programs_ratios_phases_and_filters) {
  struct Case {
    orv::u32 subsample;
    orv::u32 v_chroma_init;   // vertical chroma initial phase register
  };
  // Luma phase (1 + 4 + 1) / 2 - 4 = -1 (4.19 two's complement: integer
  // 0x1F); horizontal chroma with 2 taps (2 + 2 + 1) / 2 - 2 + 1/4 = 0.75;
  // vertical chroma with 3 taps (2 + 3 + 1) / 2 - 3 = 0, + 1/4 co-sited.
  for (const Case c : {Case{orv::DWB_INTERSTITIAL_SUBSAMPLING, 0u}, Case{orv::DWB_COSITED_SUBSAMPLING, 0x400000u}}) {
    // Needed for coef_loads, which would otherwise return the first case's loads together with the
    // second's.
    cgs.writes.clear();
    orv::dc_dwb_params p = same_size();
    p.out_format = orv::DWB_OUT_FORMAT_420;
    p.output_depth = 1;
    p.subsample_position = c.subsample;
    // The two chroma counts differ from each other and from luma, so a chroma count landing in
    // another field, or a filter loaded with another's width, changes the expected values.
    p.scaler_taps = {.v_taps = 4, .h_taps = 4, .v_taps_c = 3, .h_taps_c = 2, .integer_scaling = false};
    machine.run_program([&] { ASSERT_TRUE(dwb()->funcs->enable(dwb(), &p)); });
    EXPECT_EQ(drd(r::DWB_WBSCL_MODE), 3u | 1u << 4);
    EXPECT_EQ(drd(r::DWB_WBSCL_DEST_SIZE), 1920u | 1080u << 16);
    EXPECT_EQ(drd(r::DWB_WBSCL_ROUND_OFFSET), 0x40u | 0x200u << 16);
    EXPECT_EQ(drd(r::DWB_WBSCL_CLAMP_Y_RGB), 1u | 0x3FEu << 16);
    EXPECT_EQ(drd(r::DWB_WBSCL_CLAMP_CBCR), 1u | 0x3FEu << 16);
    EXPECT_EQ(drd(r::DWB_WBSCL_OUTSIDE_PIX_STRATEGY), 1u);
    EXPECT_EQ(drd(r::DWB_WBSCL_HORZ_FILTER_SCALE_RATIO), 0x1000000u);
    EXPECT_EQ(drd(r::DWB_WBSCL_VERT_FILTER_SCALE_RATIO), 0x1000000u);
    // Each field stores the tap count minus one: 4 luma taps give 3, the 2 horizontal chroma taps
    // give 1 and the 3 vertical chroma taps give 2.
    EXPECT_EQ(drd(r::DWB_WBSCL_TAP_CONTROL), 3u | 1u << 4 | 3u << 8 | 2u << 12);
    // The phase registers keep a five-bit integer from bit 24 with a 24-bit fraction below it, so
    // -1 is integer 0x1F with fraction 0.
    EXPECT_EQ(drd(r::DWB_WBSCL_HORZ_FILTER_INIT_Y_RGB), 0x1Fu << 24);
    EXPECT_EQ(drd(r::DWB_WBSCL_VERT_FILTER_INIT_Y_RGB), 0x1Fu << 24);
    // 0.75 x 2^24 = 0xC00000; the co-sited quarter in the vertical register is 0x400000 on the
    // same scale.
    EXPECT_EQ(drd(r::DWB_WBSCL_HORZ_FILTER_INIT_CBCR), 0xC00000u);
    EXPECT_EQ(drd(r::DWB_WBSCL_VERT_FILTER_INIT_CBCR), c.v_chroma_init) << c.subsample;
    // Luma at ratio 1.0 takes the below-4/3 band; chroma at 2.0 the
    // smoothest; two taps the library's table.
    const orv::fixed31_32 one = orv::dc_fixpt_one, two = orv::dc_fixpt_from_int(2);
    EXPECT_EQ(coef_loads(orv::WBSCL_COEF_LUMA_HORZ_FILTER),
              expected_loads(orv::dwb_filter_table_16p(4, 1), 4, orv::WBSCL_COEF_LUMA_HORZ_FILTER));
    EXPECT_EQ(coef_loads(orv::WBSCL_COEF_LUMA_VERT_FILTER),
              expected_loads(orv::wbscl_get_filter_coeffs_16p(4, one), 4, orv::WBSCL_COEF_LUMA_VERT_FILTER));
    EXPECT_EQ(coef_loads(orv::WBSCL_COEF_CHROMA_HORZ_FILTER),
              expected_loads(orv::get_filter_2tap_16p(), 2, orv::WBSCL_COEF_CHROMA_HORZ_FILTER));
    EXPECT_EQ(coef_loads(orv::WBSCL_COEF_CHROMA_VERT_FILTER),
              expected_loads(orv::dwb_filter_table_16p(3, 3), 3, orv::WBSCL_COEF_CHROMA_VERT_FILTER));
    // Ties the explicit band 3 above to the selection function, which has to pick that table for a
    // ratio of 2.0.
    EXPECT_EQ(orv::wbscl_get_filter_coeffs_16p(3, two), orv::dwb_filter_table_16p(3, 3));
  }
}

TEST_F(Dcn20Dwb, four_tap_chroma_phase_at_ratio_two) {
  orv::dc_dwb_params p = same_size();
  p.out_format = orv::DWB_OUT_FORMAT_420;
  // Calls set_scaler on its own, so the scaler's registers are programmed without the converter or
  // the capture enable.
  machine.run_program([&] { ASSERT_TRUE(dwb()->funcs->set_scaler(dwb(), &p)); });
  // (2 + 4 + 1) / 2 - 4 = -0.5, + 1/4 horizontally: -0.25 = 0xFFFE0000 in 4.19.
  EXPECT_EQ(drd(r::DWB_WBSCL_HORZ_FILTER_INIT_CBCR), 0x1Fu << 24 | 0xC00000u);
  EXPECT_EQ(drd(r::DWB_WBSCL_VERT_FILTER_INIT_CBCR), 0x1Fu << 24 | 0x800000u);
}

TEST_F(Dcn20Dwb, scale_ratio_register_saturates_from_eight) {
  // The ratio has 3 integer and 24 fraction bits, so 8.0 does not fit and the largest value, 2^27
  // - 1 = 0x7FFFFFF, stands in for it and for 9.0. 7.99 is the near miss that must still be
  // converted: it is worked out with 19 fraction bits and moved up by 5 to fill the 24.
  const struct {
    orv::u32 src, dst, reg;
  } cases[] = {{800, 100, 0x7FFFFFFu}, {900, 100, 0x7FFFFFFu}, {799, 100, orv::dc_fixpt_u3d19(orv::dc_fixpt_from_fraction(799, 100)) << 5},
               {100, 100, 0x1000000u}, {100, 200, 0x800000u}};
  for (const auto& c : cases) {
    // One tap has no coefficient table, the lookup returns null for it, and programming must still
    // report success. The scalar functions are called directly because enable would refuse these
    // unequal sizes.
    const orv::scaling_taps taps{.v_taps = 1, .h_taps = 1, .v_taps_c = 1, .h_taps_c = 1, .integer_scaling = false};
    machine.run_program([&] {
      EXPECT_TRUE(orv::dwb2_program_horz_scalar(&dwb20, c.src, c.dst, taps));
      EXPECT_TRUE(orv::dwb2_program_vert_scalar(&dwb20, c.src, c.dst, taps, 0));
    });
    EXPECT_EQ(drd(r::DWB_WBSCL_HORZ_FILTER_SCALE_RATIO), c.reg) << c.src << "/" << c.dst;
    EXPECT_EQ(drd(r::DWB_WBSCL_VERT_FILTER_SCALE_RATIO), c.reg) << c.src << "/" << c.dst;
  }
  // No destination: nothing is divided by zero or written.
  cgs.writes.clear();
  // Four taps do have a table, so a coefficient load started in spite of the zero destination
  // would appear in the log.
  const orv::scaling_taps taps{.v_taps = 4, .h_taps = 4, .v_taps_c = 4, .h_taps_c = 4, .integer_scaling = false};
  machine.run_program([&] {
    EXPECT_FALSE(orv::dwb2_program_horz_scalar(&dwb20, 100, 0, taps));
    EXPECT_FALSE(orv::dwb2_program_vert_scalar(&dwb20, 100, 0, taps, 1));
  });
  EXPECT_TRUE(cgs.writes.empty());
}

// Bands run from 0, enlarging, to 3, the strongest reduction. A ratio exactly on a limit belongs
// to the band above it: 1.0 is in band 1, 4/3 in band 2 and 5/3 in band 3, while 3/2 falls inside
// band 2.
TEST(Dcn20DwbFilters, choice_by_taps_and_ratio_band) {
  const orv::fixed31_32 up = orv::dc_fixpt_from_fraction(1, 2), one = orv::dc_fixpt_one;
  const orv::fixed31_32 below53 = orv::dc_fixpt_from_fraction(3, 2), four_thirds = orv::dc_fixpt_from_fraction(4, 3);
  const orv::fixed31_32 five_thirds = orv::dc_fixpt_from_fraction(5, 3);
  EXPECT_EQ(orv::wbscl_get_filter_coeffs_16p(1, one), nullptr);
  // Two taps use one table for this ratio of 0.5 and also for the 2.0 of the 4:2:0 test.
  EXPECT_EQ(orv::wbscl_get_filter_coeffs_16p(2, up), orv::get_filter_2tap_16p());
  for (int taps = 3; taps <= 12; ++taps) {
    EXPECT_EQ(orv::wbscl_get_filter_coeffs_16p(taps, up), orv::dwb_filter_table_16p(taps, 0)) << taps;
    EXPECT_EQ(orv::wbscl_get_filter_coeffs_16p(taps, one), orv::dwb_filter_table_16p(taps, 1)) << taps;
    EXPECT_EQ(orv::wbscl_get_filter_coeffs_16p(taps, four_thirds), orv::dwb_filter_table_16p(taps, 2)) << taps;
    EXPECT_EQ(orv::wbscl_get_filter_coeffs_16p(taps, below53), orv::dwb_filter_table_16p(taps, 2)) << taps;
    EXPECT_EQ(orv::wbscl_get_filter_coeffs_16p(taps, five_thirds), orv::dwb_filter_table_16p(taps, 3)) << taps;
    // Without this the comparisons above could pass with null on both sides. It also covers the
    // row lookups of the next test, which do not check the pointer.
    for (int band = 0; band < 4; ++band) ASSERT_NE(orv::dwb_filter_table_16p(taps, band), nullptr);
  }
  for (int taps : {0, 13, -1}) EXPECT_EQ(orv::wbscl_get_filter_coeffs_16p(taps, one), nullptr) << taps;
  EXPECT_EQ(orv::dwb_filter_table_16p(4, 4), nullptr);
  EXPECT_EQ(orv::dwb_filter_table_16p(4, -1), nullptr);
}

TEST(Dcn20DwbFilters, tables_hold_the_described_rows_and_sum_to_one) {
  // A table is a flat array of 9 phases, each as wide as the tap count, so phase p starts at p *
  // taps. The row is returned as a copy.
  auto row = [](int taps, int band, int phase) {
    const orv::u16* t = orv::dwb_filter_table_16p(taps, band);
    return std::vector<orv::u16>(t + phase * taps, t + (phase + 1) * taps);
  };
  // Coefficients have 12 fraction bits, so 4096 is 1.0. At phase 0 this band passes the second
  // sample through unchanged.
  EXPECT_EQ(row(4, 0, 0), (std::vector<orv::u16>{0, 4096, 0, 0}));
  // 0x3F00 is -256 in 14-bit two's complement, and -256 + 2304 + 2304 - 256 = 4096. Phase 8 is the
  // halfway point, hence the symmetry.
  EXPECT_EQ(row(4, 0, 8), (std::vector<orv::u16>{0x3F00, 2304, 2304, 0x3F00}));
  EXPECT_EQ(row(4, 3, 0), (std::vector<orv::u16>{940, 2208, 940, 0}));
  for (int taps = 3; taps <= 12; ++taps)
    for (int band = 0; band < 4; ++band)
      for (int phase = 0; phase < 9; ++phase) {
        int sum = 0;
        for (orv::u16 c : row(taps, band, phase)) {
          // Coefficients must stay within 14 bits, because the data word has a flag at bit 15
          // directly beside them.
          EXPECT_EQ(c & ~0x3FFFu, 0u);
          // Bit 13 is the sign; subtracting 0x4000 restores the negative value, so 0x3F00 counts
          // as -256.
          sum += (c & 0x2000) ? int(c) - 0x4000 : int(c);
        }
        // Rounding keeps some rows from reaching 4096 exactly, and a row that is slightly off is
        // accepted. The band 3 row checked above gives 940 + 2208 + 940 = 4088, right at the limit
        // of 8.
        EXPECT_NEAR(sum, 4096, 8) << taps << " taps, band " << band << ", phase " << phase;
      }
}

TEST_F(Dcn20Dwb, update_takes_the_lock_only_when_free) {
  orv::dc_dwb_params p = same_size();
  for (bool held : {false, true}) {
    cgs.writes.clear();
    // Pokes do not enter the write log: with the lock held, the log is expected to contain no
    // write to this very register.
    poke(dreg(r::DWB_CNV_UPDATE), held ? 1u : 0u);
    bool ok = false;
    const std::string board = on_board([&] { ok = dwb()->funcs->update(dwb(), &p); });
    EXPECT_TRUE(ok);
    EXPECT_NE(board.find("dwb2_update inst = 0, scaling"), std::string::npos) << board;
    // A lock found already taken belongs to someone else, so update neither takes nor releases it
    // and still programs the converter. With a free lock it writes 1 and then 0.
    EXPECT_EQ(writes_to(dreg(r::DWB_CNV_UPDATE)), held ? std::vector<orv::u32>{} : (std::vector<orv::u32>{1, 0}));
    EXPECT_EQ(drd(r::DWB_CNV_UPDATE), held ? 1u : 0u);
    EXPECT_EQ(drd(r::DWB_CNV_SOURCE_SIZE), 1920u | 1080u << 16);
    if (!held) {
      // The converter is programmed between taking and releasing the lock.
      const std::vector<orv::u32> order = write_order();
      EXPECT_EQ(order.front(), dreg(r::DWB_CNV_UPDATE));
      EXPECT_EQ(order.back(), dreg(r::DWB_CNV_UPDATE));
    }
  }
}

TEST_F(Dcn20Dwb, disable_stops_capture_and_pulses_reset) {
  orv::dc_dwb_params p = same_size();
  machine.run_program([&] { ASSERT_TRUE(dwb()->funcs->enable(dwb(), &p)); });
  // Drops the writes of enable, so that the exact list below covers disable alone.
  cgs.writes.clear();
  bool ok = false;
  const std::string board = on_board([&] { ok = dwb()->funcs->disable(dwb()); });
  EXPECT_TRUE(ok);
  EXPECT_NE(board.find("dwb2_disable inst = 0, Disabled"), std::string::npos) << board;
  // Capture stops first, then the block is switched off, and the reset comes last. write_order
  // lists consecutive writes to one register once, so the two reset writes appear here as a single
  // entry; writes_to keeps both.
  EXPECT_EQ(write_order(), (std::vector<orv::u32>{dreg(r::DWB_CNV_MODE), dreg(r::DWB_WB_ENABLE), dreg(r::DWB_WB_SOFT_RESET)}));
  EXPECT_EQ(writes_to(dreg(r::DWB_WB_SOFT_RESET)), (std::vector<orv::u32>{1, 0}));
  EXPECT_EQ(drd(r::DWB_WB_ENABLE), 0u);
  EXPECT_FALSE(dwb()->funcs->is_enabled(dwb()));
}

TEST_F(Dcn20Dwb, is_enabled_needs_both_enables) {
  const struct {
    orv::u32 wb, capture;
    bool enabled;
  } cases[] = {{0, 0, false}, {1, 0, false}, {0, 1, false}, {1, 1, true}};
  for (const auto& c : cases) {
    poke(dreg(r::DWB_WB_ENABLE), c.wb);
    // The extra 0x30 sets other bits of the mode register in all cases, so is_enabled has to test
    // the capture bit itself; a plain nonzero test would report the {1, 0} case as enabled.
    poke(dreg(r::DWB_CNV_MODE), c.capture | 0x30u);
    EXPECT_EQ(dwb()->funcs->is_enabled(dwb()), c.enabled) << c.wb << c.capture;
  }
}

TEST_F(Dcn20Dwb, stereo_new_content_and_warmup_fields) {
  // Three different values for the eye, polarity and type, so that swapped fields would be
  // noticed.
  orv::dwb_stereo_params st{.stereo_enabled = true, .stereo_eye_select = 2, .stereo_polarity = 1, .stereo_type = 3};
  std::string board = on_board([&] { dwb()->funcs->set_stereo(dwb(), &st); });
  EXPECT_NE(board.find("dwb2_set_stereo inst = 0, enabled =1"), std::string::npos) << board;
  orv::u32 mode = drd(r::DWB_CNV_MODE);
  EXPECT_EQ(field(mode, r::CNV_MODE__CNV_STEREO_TYPE__SHIFT, r::CNV_MODE__CNV_STEREO_TYPE_MASK), 3u);
  EXPECT_EQ(field(mode, r::CNV_MODE__CNV_EYE_SELECTION__SHIFT, r::CNV_MODE__CNV_EYE_SELECTION_MASK), 2u);
  EXPECT_EQ(field(mode, r::CNV_MODE__CNV_STEREO_POLARITY__SHIFT, r::CNV_MODE__CNV_STEREO_POLARITY_MASK), 1u);
  st.stereo_enabled = false;
  board = on_board([&] { dwb()->funcs->set_stereo(dwb(), &st); });
  EXPECT_NE(board.find("dwb2_set_stereo inst = 0, enabled =0"), std::string::npos) << board;
  mode = drd(r::DWB_CNV_MODE);
  // Disabling stereo clears the eye selection but leaves the type at 3, so a reader cannot tell
  // from the type field alone whether stereo is on.
  EXPECT_EQ(field(mode, r::CNV_MODE__CNV_EYE_SELECTION__SHIFT, r::CNV_MODE__CNV_EYE_SELECTION_MASK), 0u);
  EXPECT_EQ(field(mode, r::CNV_MODE__CNV_STEREO_TYPE__SHIFT, r::CNV_MODE__CNV_STEREO_TYPE_MASK), 3u);

  machine.run_program([&] { dwb()->funcs->set_new_content(dwb(), true); });
  EXPECT_NE(drd(r::DWB_CNV_MODE) & r::CNV_MODE__CNV_NEW_CONTENT_MASK, 0u);
  machine.run_program([&] { dwb()->funcs->set_new_content(dwb(), false); });
  EXPECT_EQ(drd(r::DWB_CNV_MODE) & r::CNV_MODE__CNV_NEW_CONTENT_MASK, 0u);

  // All three flags are on and the data value stays below bit 24, so it cannot run into the flags
  // that share its register.
  orv::dc_dwb_warmup_params wu{.warmup_en = true, .warmup_mode = true, .warmup_depth = true,
                               .warmup_data = 0x123456, .warmup_width = 640, .warmup_height = 480};
  machine.run_program([&] { dwb()->funcs->set_warmup(dwb(), &wu); });
  EXPECT_EQ(drd(r::DWB_WB_WARM_UP_MODE_CTL1), 640u | 480u << 16 | 1u << 31);
  EXPECT_EQ(drd(r::DWB_WB_WARM_UP_MODE_CTL2), 0x123456u | 1u << 24 | 1u << 28);
  // One field per update: six writes.
  EXPECT_EQ(writes_to(dreg(r::DWB_WB_WARM_UP_MODE_CTL1)).size() + writes_to(dreg(r::DWB_WB_WARM_UP_MODE_CTL2)).size(),
            6u);
}

// ---------------------------------------------------------------- MCIF_WB
TEST_F(Dcn20Dwb, mcif_construct_and_buffer_manager_enable) {
  EXPECT_EQ(mcif()->funcs->warmup_mcif, nullptr);
  EXPECT_EQ(mregs.MCIF_WB_BUFMGR_SW_CONTROL, kSeg2 + r::MCIF_WB_BASE);
  // A bit outside the enable is set beforehand; it must survive both calls, which shows that they
  // change their own field and do not overwrite the register.
  poke(mreg(r::MCIF_MCIF_WB_BUFMGR_SW_CONTROL), 0x100u);
  machine.run_program([&] { mcif()->funcs->enable_mmhubbub(mcif()); });
  EXPECT_EQ(mrd(r::MCIF_MCIF_WB_BUFMGR_SW_CONTROL), 0x101u);
  machine.run_program([&] { mcif()->funcs->disable_mmhubbub(mcif()); });
  EXPECT_EQ(mrd(r::MCIF_MCIF_WB_BUFMGR_SW_CONTROL), 0x100u);
}

TEST_F(Dcn20Dwb, buffer_addresses_round_to_256_byte_units) {
  orv::mcif_buf_params b{};
  // The four addresses cover the rounding edge. The results match adding 0xFE before shifting
  // right by 8: a low byte of 0 or 1 stays in its unit, while 2 reaches the next one, 0x12345679.
  b.luma_address[0] = 0x12'3456'7800ull;   // low byte 0: unchanged
  b.luma_address[1] = 0x12'3456'7801ull;   // low byte 1: unchanged
  b.luma_address[2] = 0x12'3456'7802ull;   // low byte 2: the next unit
  b.luma_address[3] = 0xAB'FF'FFFF'FF00ull;  // bits 40 and up go high
  for (int i = 0; i < 3; ++i) b.chroma_address[i] = b.luma_address[i] + 0x1000;
  // This is the fourth luma address plus 0x1001. The sum carries out of the low 40 bits, so the
  // high part becomes 0xAC while luma keeps 0xAB.
  b.chroma_address[3] = 0xAC'00'0000'0F01ull;   // the low byte 1 again, with a high part
  b.luma_pitch = 7680;
  b.chroma_pitch = 3840;
  b.warmup_pitch = 0x40;
  b.swlock = 5;
  machine.run_program([&] { mcif()->funcs->config_mcif_buf(mcif(), &b, 1080); });
  const orv::u32 units[4] = {0x12345678u, 0x12345678u, 0x12345679u, 0xFFFFFFFFu};
  const orv::u32 high[4] = {0, 0, 0, 0xAB};
  const orv::u32 chroma_units[4] = {0x12345688u, 0x12345688u, 0x12345689u, 0x0Fu};
  const orv::u32 chroma_high[4] = {0, 0, 0, 0xAC};
  for (orv::u32 i = 0; i < 4; ++i) {
    // Each buffer has six consecutive registers: luma unit and high part at 0 and 1, chroma unit
    // and high part at 3 and 4. Registers 2 and 5 must read 0, and the write count shows that 2 is
    // really written and not just still clear.
    const orv::u32 base = r::MCIF_MCIF_WB_BUF_1_ADDR_Y + i * r::MCIF_WB_BUF_STRIDE;
    EXPECT_EQ(mrd(base + 0), units[i]) << i;
    EXPECT_EQ(mrd(base + 1), high[i]) << i;
    EXPECT_EQ(mrd(base + 3), chroma_units[i]) << i;
    EXPECT_EQ(mrd(base + 4), chroma_high[i]) << i;
    EXPECT_EQ(writes_to(mreg(base + 2)).size(), 1u);
    EXPECT_EQ(mrd(base + 2) | mrd(base + 5), 0u);
  }
  // Pitches are in 256-byte units too, 7680 / 256 = 30 and 3840 / 256 = 15, and a size is that
  // pitch times the height passed in. The warm-up pitch, by contrast, is stored as given.
  EXPECT_EQ(mrd(r::MCIF_MCIF_WB_BUF_LUMA_SIZE), 30u * 1080u);
  EXPECT_EQ(mrd(r::MCIF_MCIF_WB_BUF_CHROMA_SIZE), 15u * 1080u);
  EXPECT_EQ(mrd(r::MCIF_MCIF_WB_BUF_PITCH), 30u | 15u << 16);
  EXPECT_EQ(mrd(r::MCIF_MCIF_WB_WARM_UP_CNTL), 0x40u);
  const orv::u32 sw = mrd(r::MCIF_MCIF_WB_BUFMGR_SW_CONTROL);
  EXPECT_EQ(field(sw, r::MCIF_WB_BUFMGR_SW_CONTROL__MCIF_WB_BUFMGR_SW_LOCK__SHIFT,
                  r::MCIF_WB_BUFMGR_SW_CONTROL__MCIF_WB_BUFMGR_SW_LOCK_MASK),
            5u);
  EXPECT_NE(sw & r::MCIF_WB_BUFMGR_SW_CONTROL__MCIF_WB_BUF_ADDR_FENCE_EN_MASK, 0u);
  // The lock first, the fence after the sizes.
  const std::vector<orv::u32> order = write_order();
  // The control register carries both the lock and the address fence, so it is written first for
  // the lock and again later for the fence.
  EXPECT_EQ(order.front(), mreg(r::MCIF_MCIF_WB_BUFMGR_SW_CONTROL));
  EXPECT_EQ(order.back(), mreg(r::MCIF_MCIF_WB_WARM_UP_CNTL));
}

TEST_F(Dcn20Dwb, arbitration_writes_each_watermark_set_after_its_select) {
  orv::mcif_arb_params a{};
  a.time_per_pixel = 26;
  // Different values for each set and each kind, so a set written under the wrong select would be
  // noticed.
  for (int i = 0; i < 4; ++i) {
    a.cli_watermark[i] = 1000u + orv::u32(i);
    a.pstate_watermark[i] = 2000u + orv::u32(i);
  }
  a.arbitration_slice = 2;
  a.slice_lines = 32;
  a.max_scaled_time = 9000;
  machine.run_program([&] { mcif()->funcs->config_mcif_arb(mcif(), &a); });
  // The watermark value written while each select is in force.
  std::vector<std::pair<orv::u32, orv::u32>> cli, pstate;
  // Starts at a value that no select can have, so a watermark written before any select would show
  // up as a wrong pair.
  orv::u32 cli_sel = ~0u, pstate_sel = ~0u;
  // The four sets share one register per kind, which ends up holding only set 3. The log is
  // replayed to see which select was in force for each value.
  for (const auto& w : cgs.writes) {
    if (w.first == mreg(r::MCIF_MCIF_WB_SCLK_CHANGE)) cli_sel = w.second & r::MCIF_WB_SCLK_CHANGE__MCIF_WB_CLI_WATERMARK_MASK_MASK;
    if (w.first == mreg(r::MCIF_MCIF_WB_NB_PSTATE_CONTROL)) pstate_sel = w.second & 3u;
    if (w.first == mreg(r::MCIF_MCIF_WB_WATERMARK)) cli.push_back({cli_sel, w.second});
    if (w.first == mreg(r::MCIF_MCIF_WB_NB_PSTATE_LATENCY_WATERMARK)) pstate.push_back({pstate_sel, w.second});
  }
  EXPECT_EQ(cli, (std::vector<std::pair<orv::u32, orv::u32>>{{0, 1000}, {1, 1001}, {2, 1002}, {3, 1003}}));
  EXPECT_EQ(pstate, (std::vector<std::pair<orv::u32, orv::u32>>{{0, 2000}, {1, 2001}, {2, 2002}, {3, 2003}}));
  EXPECT_EQ(mrd(r::MCIF_MCIF_WB_ARBITRATION_CONTROL), 2u | 26u << 16);
  EXPECT_EQ(mrd(r::MCIF_MULTI_LEVEL_QOS_CTRL), 9000u);
  // The slice size is stored minus one, so 32 lines become 31.
  EXPECT_EQ(field(mrd(r::MCIF_MCIF_WB_BUFMGR_VCE_CONTROL), r::MCIF_WB_BUFMGR_VCE_CONTROL__MCIF_WB_BUFMGR_SLICE_SIZE__SHIFT,
                  r::MCIF_WB_BUFMGR_VCE_CONTROL__MCIF_WB_BUFMGR_SLICE_SIZE_MASK),
            31u);
  // Time per pixel first; the arbitration slice last.
  EXPECT_EQ(cgs.writes.front().first, mreg(r::MCIF_MCIF_WB_ARBITRATION_CONTROL));
  EXPECT_EQ(cgs.writes.back().first, mreg(r::MCIF_MCIF_WB_ARBITRATION_CONTROL));
}

TEST_F(Dcn20Dwb, interrupt_enables_per_field) {
  // The first two patterns are opposites and the registers are not reset in between, so the second
  // has to clear what the first set as well as set the rest.
  const orv::mcif_irq_params cases[] = {{1, 0, 1, 0, 1}, {0, 1, 0, 1, 0}, {1, 1, 1, 1, 1}};
  for (orv::mcif_irq_params c : cases) {
    machine.run_program([&] { mcif()->funcs->config_mcif_irq(mcif(), &c); });
    const orv::u32 sw = mrd(r::MCIF_MCIF_WB_BUFMGR_SW_CONTROL), vce = mrd(r::MCIF_MCIF_WB_BUFMGR_VCE_CONTROL);
    EXPECT_EQ(field(sw, 16, 1u << 16), c.sw_int_en);
    EXPECT_EQ(field(sw, 17, 1u << 17), c.sw_slice_int_en);
    EXPECT_EQ(field(sw, 18, 1u << 18), c.sw_overrun_int_en);
    EXPECT_EQ(field(vce, 0, 1u), c.vce_int_en);
    EXPECT_EQ(field(vce, 1, 2u), c.vce_slice_int_en);
  }
}

TEST_F(Dcn20Dwb, dump_frame_copies_under_the_software_lock) {
  orv::mcif_buf_params b{};
  // The pitch of 16 is larger than the width of 12 passed below, so the comparison shows that
  // whole lines including their padding are copied.
  b.luma_pitch = 16;
  b.chroma_pitch = 8;
  constexpr unsigned kHeight = 4;
  std::vector<orv::u8> luma(16 * kHeight), chroma(8 * kHeight / 2);
  for (size_t i = 0; i < luma.size(); ++i) luma[i] = orv::u8(i + 1);
  for (size_t i = 0; i < chroma.size(); ++i) chroma[i] = orv::u8(0x80 + i);
  // Four guard bytes follow each plane. The sources hold 1 to 64 and 0x80 to 0x8F, never 0xEE, so
  // a copied byte cannot be mistaken for the fill.
  std::vector<orv::u8> dl(luma.size() + 4, 0xEE), dc(chroma.size() + 4, 0xEE);
  orv::mcif_wb_frame_dump_info info{};
  machine.run_program([&] {
    mcif()->funcs->dump_frame(mcif(), &b, orv::DWB_OUT_FORMAT_420, 12, kHeight, &info, luma.data(), chroma.data(),
                              dl.data(), dc.data());
  });
  EXPECT_TRUE(std::equal(luma.begin(), luma.end(), dl.begin()));
  EXPECT_TRUE(std::equal(chroma.begin(), chroma.end(), dc.begin()));
  EXPECT_EQ(dl[luma.size()], 0xEE);   // nothing past pitch x height
  EXPECT_EQ(dc[chroma.size()], 0xEE);  // nor past chroma pitch x height / 2
  const orv::u32 lock_mask = r::MCIF_WB_BUFMGR_SW_CONTROL__MCIF_WB_BUFMGR_SW_LOCK_MASK;
  std::vector<orv::u32> locks;
  for (orv::u32 v : writes_to(mreg(r::MCIF_MCIF_WB_BUFMGR_SW_CONTROL))) locks.push_back((v & lock_mask) >> 8);
  // Exactly two writes reach the control register: all four lock bits taken before the copy, and
  // released after it.
  EXPECT_EQ(locks, (std::vector<orv::u32>{0xF, 0}));
  EXPECT_EQ(info.format, orv::u32(orv::DWB_OUT_FORMAT_420));
  EXPECT_EQ(info.width, 12u);
  EXPECT_EQ(info.height, kHeight);
  EXPECT_EQ(info.luma_pitch, 16u);
  EXPECT_EQ(info.chroma_pitch, 8u);
  // Height times the sum of both pitches: 4 * (16 + 8) = 96.
  EXPECT_EQ(info.size, kHeight * 24u);

  // A missing source or destination copies nothing of that plane, the
  // other plane is still copied and the frame still described.
  const struct {
    bool luma_src, luma_dst, chroma_src, chroma_dst;
  } missing[] = {{false, true, true, true}, {true, false, true, true}, {true, true, false, true}, {true, true, true, false}};
  for (const auto& m : missing) {
    // Both destinations still hold the previous copy, so they are refilled; otherwise a skipped
    // plane would look copied.
    std::fill(dl.begin(), dl.end(), 0xEE);
    std::fill(dc.begin(), dc.end(), 0xEE);
    info = {};
    machine.run_program([&] {
      mcif()->funcs->dump_frame(mcif(), &b, orv::DWB_OUT_FORMAT_420, 12, kHeight, &info,
                                m.luma_src ? luma.data() : nullptr, m.chroma_src ? chroma.data() : nullptr,
                                m.luma_dst ? dl.data() : nullptr, m.chroma_dst ? dc.data() : nullptr);
    });
    const bool luma_copied = m.luma_src && m.luma_dst, chroma_copied = m.chroma_src && m.chroma_dst;
    EXPECT_EQ(dl[0], luma_copied ? luma[0] : 0xEE);
    EXPECT_EQ(dc[0], chroma_copied ? chroma[0] : 0xEE);
    EXPECT_EQ(info.size, kHeight * 24u);
  }
}

}  // namespace dcn20_dwb

namespace dcn20_dwb {

TEST_F(Dcn20Dwb, unsupported_tap_counts_leave_the_break_trace) {
  // Counts outside 1 to 12 are treated as a caller's error: the result is null and the log names
  // the function.
  for (int taps : {0, 13, 16}) {
    const std::string board = on_board([&] { EXPECT_EQ(orv::wbscl_get_filter_coeffs_16p(taps, orv::dc_fixpt_one), nullptr); });
    EXPECT_NE(board.find("wbscl_get_filter_coeffs_16p():"), std::string::npos) << taps << ": " << board;
  }
  // One tap also yields null, as the choice test shows, but this is a regular answer and must
  // leave no trace. Callers therefore cannot take null alone as a sign of a bad count.
  for (int taps : {1, 2, 12}) {
    const std::string board = on_board([&] { (void)orv::wbscl_get_filter_coeffs_16p(taps, orv::dc_fixpt_one); });
    EXPECT_EQ(board.find("wbscl_get_filter_coeffs_16p():"), std::string::npos) << taps;
  }
}

}  // namespace dcn20_dwb
