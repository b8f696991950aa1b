// The DCN 3.0 MPC: its table and construct, init with memory power, output
// CSC, gamut remap, denormalisation, writeback routing, rate control, RMU
// routing, and the double-buffered output gamma, shaper and 3D table.
#include <gtest/gtest.h>

#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_mpc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_helpers.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_mpc.h"
#include "tests/dcn30_color/dcn30_color_fixture.h"

namespace mpc3test {

using orv::u32;
namespace r2 = orv::regs::dcn20;
namespace r3 = orv::regs::dcn30;

// The fixture hands this same base to dcn30_mpc_regs_init, so an address built by the helpers
// below matches the one in the register table. The first helper argument picks the MPCC, OPP or
// RMU instance. A test that uses a different base here would look for writes at addresses the
// driver never touches.
constexpr u32 kSeg = 0x34C0;
constexpr u32 mpcc(u32 j, u32 reg) { return kSeg + r2::mpcc_reg(j, reg); }
constexpr u32 opp(u32 k, u32 reg) { return kSeg + r2::mpc_opp_reg(k, reg); }
constexpr u32 global(u32 reg) { return kSeg + r2::mpc_global_reg(reg); }
constexpr u32 rmu(u32 r, u32 reg) { return kSeg + r3::rmu_reg(r, reg); }
// Builds a shift and mask pair for field() from a bare field name. The outer parentheses keep the
// comma inside the braces from splitting the argument when the pair is passed to another macro.
#define F3(name) (orv::dc_reg_field{r3::name##__SHIFT, r3::name##_MASK})
#define F2(name) (orv::dc_reg_field{r2::name##__SHIFT, r2::name##_MASK})

// Gives each test a freshly constructed MPC on top of the fake registers of the base fixture. The
// MPC keeps pointers to regs and fields rather than copies, so a test can change a field after
// construction and see the effect at once. For the same reason both are declared before m, which
// is then destroyed first.
class Mpc3 : public cm3test::ColorTest {
 protected:
  orv::dcn_mpc_registers regs{};
  orv::dcn_mpc_fields fields{};
  std::unique_ptr<orv::dcn30_mpc> m = std::make_unique<orv::dcn30_mpc>();
  std::unique_ptr<orv::pwl_params> curve = std::make_unique<orv::pwl_params>();
  orv::mpc* base() { return &m->mpc10.base; }
  void SetUp() override {
    ColorTest::SetUp();
    // The register and field tables are filled before the construct call that receives them. The 6
    // and 3 passed to construct become num_mpcc and num_rmu.
    orv::dcn30_mpc_regs_init(&regs, kSeg, 6, 6, 3);
    orv::dcn30_mpc_fields_init(&fields);
    orv::mpc3_construct(m.get(), &ctx, &regs, &fields, 6, 3);
  }
  // Replaces the whole word, so switching off also clears any other bit a test may have put there.
  void low_power(bool on) { core->debug.mem_low_power_bits = on ? 0x20 : 0; }
  // Fills n points whose high digit names the channel: red from 0x100, green from 0x200, blue from
  // 0x300. With grey set, the three channels are equal, which lets the output gamma load them in
  // one pass. Each delta is 1, so an end value computed as last point plus delta is easy to spot:
  // two grey points give 0x100, 0x101 and then 0x102. The curve is cleared first, so corner points
  // and regions have to be set after this call.
  void points(u32 n, bool grey) {
    *curve = {};
    curve->hw_points_num = n;
    for (u32 i = 0; i < n; ++i) {
      orv::pwl_result_data& q = curve->rgb_resulted[i];
      q.red_reg = 0x100 + i;
      q.green_reg = grey ? q.red_reg : 0x200 + i;
      q.blue_reg = grey ? q.red_reg : 0x300 + i;
      q.delta_red_reg = q.delta_green_reg = q.delta_blue_reg = 1;
    }
  }
  // An identity matrix in three rows of four: entries 0, 5 and 10 are the diagonal and the fourth
  // column stays zero. The value one appears as 0x2000 in the coefficient registers.
  static orv::mpc_grph_gamut_adjustment sw_matrix() {
    orv::mpc_grph_gamut_adjustment a{};
    a.gamut_adjust_type = orv::GRAPHICS_GAMUT_ADJUST_TYPE_SW;
    a.temperature_matrix[0] = a.temperature_matrix[5] = a.temperature_matrix[10] = orv::dc_fixpt_one;
    return a;
  }
};

TEST_F(Mpc3, table_and_construct) {
  const orv::mpc_funcs* f = base()->funcs;
  EXPECT_EQ(f->mpc_init, &orv::mpc3_init);
  EXPECT_EQ(f->insert_plane, &orv::mpc1_insert_plane);
  EXPECT_EQ(f->update_blending, &orv::mpc2_update_blending);
  EXPECT_EQ(f->set_denorm, &orv::mpc2_set_denorm);
  EXPECT_EQ(f->set_output_csc, &orv::mpc3_set_output_csc);
  EXPECT_EQ(f->set_ocsc_default, &orv::mpc3_set_ocsc_default);
  EXPECT_EQ(f->set_output_gamma, &orv::mpc3_set_output_gamma);
  EXPECT_EQ(f->power_on_ogam_lut, &orv::mpc3_power_on_ogam_lut);
  EXPECT_EQ(f->set_dwb_mux, &orv::mpc3_set_dwb_mux);
  EXPECT_EQ(f->disable_dwb_mux, &orv::mpc3_disable_dwb_mux);
  EXPECT_EQ(f->is_dwb_idle, &orv::mpc3_is_dwb_idle);
  EXPECT_EQ(f->set_output_rate_control, &orv::mpc3_set_output_rate_control);
  EXPECT_EQ(f->set_gamut_remap, &orv::mpc3_set_gamut_remap);
  EXPECT_EQ(f->program_shaper, &orv::mpc3_program_shaper);
  EXPECT_EQ(f->acquire_rmu, &orv::mpc3_acquire_rmu);
  EXPECT_EQ(f->program_3dlut, &orv::mpc3_program_3dlut);
  EXPECT_EQ(f->release_rmu, &orv::mpc3_release_rmu);
  EXPECT_EQ(f->get_mpc_out_mux, &orv::mpc1_get_mpc_out_mux);
  EXPECT_EQ(f->set_bg_color, &orv::mpc1_set_background_color);
  // This entry stays null, so code that goes through the table has to test it before calling.
  EXPECT_EQ(f->insert_plane_to_secondary, nullptr);
  EXPECT_EQ(m->num_rmu, 3);
  EXPECT_EQ(m->mpc10.num_mpcc, 6);
  // Runs over the whole array rather than the count given to construct, so each record must hold
  // its defaults, including any beyond num_mpcc.
  for (int i = 0; i < orv::MAX_MPCC; ++i) {
    const orv::mpcc& c = base()->mpcc_array[i];
    EXPECT_EQ(c.mpcc_id, i);
    // 15 means nothing is connected. The same number marks an idle output mux, top select,
    // writeback mux and RMU mux in the tests below.
    EXPECT_EQ(c.dpp_id, 15);
    EXPECT_EQ(c.mpcc_bot, nullptr);
    EXPECT_EQ(c.blnd_cfg.global_alpha, 255);
    EXPECT_EQ(c.blnd_cfg.global_gain, 255);
    EXPECT_EQ(c.blnd_cfg.background_color_bpc, 4);
    EXPECT_EQ(c.blnd_cfg.top_gain, 0x1f000);
    EXPECT_EQ(c.blnd_cfg.bottom_inside_gain, 0x1f000);
    EXPECT_EQ(c.blnd_cfg.bottom_outside_gain, 0x1f000);
    EXPECT_EQ(c.blnd_cfg.alpha_mode, 0u);
  }
}

TEST_F(Mpc3, construct_keeps_to_the_six_mpcc_records) {
  // Marks two values outside the MPCC records and constructs again over the live object. A
  // construct that cleared the whole object, or ran on past its records, would lose them.
  m->mpc10.base.blender_params.arr_curve_points[0].offset = 0x55;
  m->mpc10.base.blender_params.hw_points_num = 77;
  orv::mpc3_construct(m.get(), &ctx, &regs, &fields, 6, 3);
  EXPECT_EQ(m->mpc10.base.blender_params.arr_curve_points[0].offset, 0x55u);
  EXPECT_EQ(m->mpc10.base.blender_params.hw_points_num, 77u);
}

TEST_F(Mpc3, init_forces_rmu_memories_only_when_both_force_fields_exist) {
  low_power(true);
  // A zero shift and mask stands for a field this hardware does not have. Without the RMU 1 field
  // the shared RMU register must stay unwritten, while the output gamma memories, which depend on
  // a field of their own, are still forced.
  fields.MPC_RMU1_MEM_PWR_FORCE = {0, 0};
  run([&] { orv::mpc3_init(base()); });
  EXPECT_TRUE(writes_to(global(r3::mmMPC_RMU_MEM_PWR_CTRL)).empty());
  EXPECT_EQ(writes_to(mpcc(0, r2::mmMPCC_MEM_PWR_CTRL)).size(), 1u);
  // The per-MPCC write has its own check, so removing this field stops that write as well.
  fields.MPCC_OGAM_MEM_PWR_FORCE = {0, 0};
  fake.writes.clear();
  run([&] { orv::mpc3_init(base()); });
  EXPECT_TRUE(writes_to(mpcc(0, r2::mmMPCC_MEM_PWR_CTRL)).empty());
}

TEST_F(Mpc3, init_forces_memories_off_only_with_low_power) {
  run([&] { orv::mpc3_init(base()); });
  EXPECT_TRUE(writes_to(global(r3::mmMPC_RMU_MEM_PWR_CTRL)).empty());
  for (u32 j = 0; j < 6; ++j) EXPECT_TRUE(writes_to(mpcc(j, r2::mmMPCC_MEM_PWR_CTRL)).empty());
  // Even without low power, init has to disconnect the output muxes and the top selects.
  EXPECT_EQ(field(reg(opp(2, r2::mmMUX)), F2(MPC_OUT_MUX)), 15u);
  EXPECT_EQ(field(reg(mpcc(3, r2::mmMPCC_TOP_SEL)), F2(MPCC_TOP_SEL)), 15u);

  low_power(true);
  fake.writes.clear();
  fake.regs[global(r3::mmMPC_RMU_MEM_PWR_CTRL)] = 1u;  // the power field stays
  // Lowered after construction to show that init follows num_mpcc: MPCC 0 to 3 get the force value
  // 3, while 4 and 5 keep 0.
  m->mpc10.num_mpcc = 4;
  run([&] { orv::mpc3_init(base()); });
  // One update for each of RMU 0 and RMU 1. Both read the register first, which is how the enable
  // bit set above survives.
  EXPECT_EQ(writes_to(global(r3::mmMPC_RMU_MEM_PWR_CTRL)).size(), 2u);
  const u32 pwr = reg(global(r3::mmMPC_RMU_MEM_PWR_CTRL));
  EXPECT_EQ(field(pwr, F3(MPC_RMU0_MEM_PWR_FORCE)), 3u);
  EXPECT_EQ(field(pwr, F3(MPC_RMU1_MEM_PWR_FORCE)), 3u);
  EXPECT_EQ(field(pwr, F3(MPC_RMU0_MEM_PWR_EN)), 1u);
  for (u32 j = 0; j < 6; ++j)
    EXPECT_EQ(field(reg(mpcc(j, r2::mmMPCC_MEM_PWR_CTRL)), F3(MPCC_OGAM_MEM_PWR_FORCE3)), j < 4 ? 3u : 0u) << j;
}

TEST_F(Mpc3, output_csc_modes_sets_and_missing_coefficients) {
  const u32 mode_reg = opp(1, r2::mmMPC_OUT_CSC_MODE);
  // Starts from all ones so that the zero written to the format register can be told from a
  // register left alone.
  fake.regs[global(r3::mmMPC_OUT_CSC_COEF_FORMAT)] = 0xFFFFFFFFu;
  run([&] { orv::mpc3_set_output_csc(base(), 1, nullptr, orv::MPC_OUTPUT_CSC_DISABLE); });
  EXPECT_EQ(written_regs(), (std::vector<u32>{global(r3::mmMPC_OUT_CSC_COEF_FORMAT), mode_reg}));
  EXPECT_EQ(reg(global(r3::mmMPC_OUT_CSC_COEF_FORMAT)), 0u);
  EXPECT_EQ(reg(mode_reg), 0u);

  fake.writes.clear();
  // Without coefficients the mode is still written and a message is logged, but no coefficient
  // register is touched. The set selected is then whatever was loaded earlier.
  const std::string board =
      on_board([&] { orv::mpc3_set_output_csc(base(), 1, nullptr, orv::MPC_OUTPUT_CSC_COEF_A); });
  EXPECT_EQ(written_regs(), (std::vector<u32>{global(r3::mmMPC_OUT_CSC_COEF_FORMAT), mode_reg}));
  EXPECT_EQ(reg(mode_reg), 1u);
  EXPECT_NE(board.find("mpc3_set_output_csc():"), std::string::npos);

  // Twelve values fill six registers, two in each with the earlier one in the low half: the first
  // register holds 1 and 2, the sixth holds 11 and 12.
  const orv::u16 c[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  run([&] { orv::mpc3_set_output_csc(base(), 1, c, orv::MPC_OUTPUT_CSC_COEF_A); });
  EXPECT_EQ(reg(opp(1, r2::mmMPC_OUT_CSC_C11_C12_A)), 1u | 2u << 16);
  EXPECT_EQ(reg(opp(1, r2::mmMPC_OUT_CSC_C11_C12_A + 5)), 11u | 12u << 16);
  run([&] { orv::mpc3_set_output_csc(base(), 1, c, orv::MPC_OUTPUT_CSC_COEF_B); });
  EXPECT_EQ(reg(mode_reg), 2u);
  EXPECT_EQ(reg(opp(1, r2::mmMPC_OUT_CSC_C11_C12_B + 2)), 5u | 6u << 16);
  // Every mode but 1 takes set B.
  const orv::u16 c3[12] = {9, 9};
  run([&] { orv::mpc3_set_output_csc(base(), 1, c3, static_cast<orv::mpc_output_csc_mode>(3)); });
  EXPECT_EQ(reg(opp(1, r2::mmMPC_OUT_CSC_C11_C12_B)), 9u | 9u << 16);
  EXPECT_EQ(reg(opp(1, r2::mmMPC_OUT_CSC_C11_C12_A)), 1u | 2u << 16);

  int size = 0;
  // The default path must program the same table that this lookup returns. The pointer is asserted
  // because the expectations below read through it.
  const orv::u16* want = orv::find_color_matrix(orv::COLOR_SPACE_YCBCR709, &size);
  ASSERT_NE(want, nullptr);
  run([&] { orv::mpc3_set_ocsc_default(base(), 2, orv::COLOR_SPACE_YCBCR709, orv::MPC_OUTPUT_CSC_COEF_B); });
  EXPECT_EQ(reg(opp(2, r2::mmMPC_OUT_CSC_MODE)), 2u);
  // The words are widened before the shift. A 16-bit value would otherwise be promoted to signed
  // int, and a coefficient with its top bit set would be shifted into the sign bit.
  EXPECT_EQ(reg(opp(2, r2::mmMPC_OUT_CSC_C11_C12_B)), u32{want[0]} | u32{want[1]} << 16);
  EXPECT_EQ(reg(opp(2, r2::mmMPC_OUT_CSC_C11_C12_B + 5)), u32{want[10]} | u32{want[11]} << 16);
}

TEST_F(Mpc3, gamut_remap_alternates_sets_and_bypass_leaves_coefficients) {
  const u32 mode = mpcc(2, r3::mmMPCC_GAMUT_REMAP_MODE);
  // Reads report the written mode again two bits wide from bit 4, as the set in use. The driver
  // picks the other set from that status, so the three loads go from bypass to A (1), to B (2) and
  // back to A (1). Without this mirror the status would stay at bypass and the sets would not
  // alternate.
  fake.answer[mode] = [](u32 v) { return v | (v & 3) << 4; };
  const orv::mpc_grph_gamut_adjustment a = sw_matrix();
  run([&] { orv::mpc3_set_gamut_remap(base(), 2, &a); });
  EXPECT_EQ(reg(mode), 1u);
  EXPECT_EQ(reg(mpcc(2, r3::mmMPC_GAMUT_REMAP_C11_C12_A)), 0x2000u);
  run([&] { orv::mpc3_set_gamut_remap(base(), 2, &a); });
  EXPECT_EQ(reg(mode), 2u);
  // Coefficient 10, the last one on the diagonal, sits in the low half of the sixth register, so B
  // must have received all six.
  EXPECT_EQ(reg(mpcc(2, r3::mmMPC_GAMUT_REMAP_C11_C12_B + 5)), 0x2000u);
  run([&] { orv::mpc3_set_gamut_remap(base(), 2, &a); });
  EXPECT_EQ(reg(mode), 1u);
  fake.writes.clear();
  // Keeps the valid matrix and changes just the type, so it is the type that decides: the mode
  // becomes 0 and neither coefficient set is rewritten.
  orv::mpc_grph_gamut_adjustment hw = a;
  hw.gamut_adjust_type = orv::GRAPHICS_GAMUT_ADJUST_TYPE_BYPASS;
  run([&] { orv::mpc3_set_gamut_remap(base(), 2, &hw); });
  EXPECT_EQ(written_regs(), std::vector<u32>{mode});
  EXPECT_EQ(reg(mode), 0u);
}

TEST_F(Mpc3, denorm_modes_by_colour_depth) {
  // Indexed by the numeric colour depth: 4 gives mode 6, 7 gives mode 3 and 8 gives mode 5. Depths
  // without a mode of their own give 0. The last entry is for 1000, a depth outside the known
  // values, which must also give 0.
  const u32 want[] = {0, 1, 2, 4, 6, 0, 0, 3, 5, 0, 0};
  for (u32 depth = 0; depth < 11; ++depth) {
    run([&] { base()->funcs->set_denorm(base(), 3, depth == 10 ? 1000 : depth); });
    EXPECT_EQ(field(reg(opp(3, r2::mmDENORM_CONTROL)), F2(DENORM_MODE)), want[depth]) << depth;
  }
}

TEST_F(Mpc3, writeback_mux_and_rate_control) {
  const u32 dwb = global(r3::mmMPC_DWB_MUX);
  // Bits set outside the mux field must vanish, which tells a full write from a read-modify-write.
  fake.regs[dwb] = 0xFFFFFF00u;
  run([&] { orv::mpc3_set_dwb_mux(base(), 0, 4); });
  EXPECT_EQ(reg(dwb), 4u);  // a full write
  run([&] { orv::mpc3_disable_dwb_mux(base(), 0); });
  EXPECT_EQ(reg(dwb), 15u);
  bool idle = true;
  // Idle is judged by the status field from bit 4, not by the mux just written. The mux already
  // says 15 here, yet the status still shows source 4, so the writeback counts as busy until the
  // status reaches 15 too.
  answer(dwb, 4u << 4);
  run([&] { idle = orv::mpc3_is_dwb_idle(base(), 0); });
  EXPECT_FALSE(idle);
  answer(dwb, 15u << 4);
  run([&] { idle = orv::mpc3_is_dwb_idle(base(), 0); });
  EXPECT_TRUE(idle);

  // A writeback instance the MPC has not got is never written nor read.
  fake.writes.clear();
  fake.reads.clear();
  // Covers an index one too high and a negative one. An absent instance counts as idle, so a
  // caller waiting for idle does not wait on hardware that is not there.
  run([&] {
    orv::mpc3_set_dwb_mux(base(), 1, 4);
    orv::mpc3_disable_dwb_mux(base(), -1);
    idle = orv::mpc3_is_dwb_idle(base(), 1);
  });
  EXPECT_TRUE(fake.writes.empty());
  EXPECT_TRUE(fake.reads.empty());
  EXPECT_TRUE(idle);

  const u32 mux = opp(2, r2::mmMUX);
  fake.regs[mux] = 5;  // the mux field is kept
  // The disable field is the inverse of the first flag, so false gives 1. A null flow control is
  // accepted, and the fields share one write.
  run([&] { orv::mpc3_set_output_rate_control(base(), 2, false, true, nullptr); });
  EXPECT_EQ(writes_to(mux).size(), 1u);
  EXPECT_EQ(field(reg(mux), F3(MPC_OUT_RATE_CONTROL_DISABLE)), 1u);
  EXPECT_EQ(field(reg(mux), F3(MPC_OUT_RATE_CONTROL)), 1u);
  // The first member ends up in the mode field and the last, 300, in the count field. The mux
  // value 5 has to survive both calls, since the output would otherwise change its source.
  orv::mpc_dwb_flow_control fc{1, 0x80, 300};
  run([&] { orv::mpc3_set_output_rate_control(base(), 2, true, false, &fc); });
  EXPECT_EQ(field(reg(mux), F3(MPC_OUT_RATE_CONTROL_DISABLE)), 0u);
  EXPECT_EQ(field(reg(mux), F3(MPC_OUT_FLOW_CONTROL_MODE)), 1u);
  EXPECT_EQ(field(reg(mux), F3(MPC_OUT_FLOW_CONTROL_COUNT)), 300u);
  EXPECT_EQ(field(reg(mux), F2(MPC_OUT_MUX)), 5u);
}

TEST_F(Mpc3, rmu_routing_grants_binds_and_releases) {
  const u32 ctl = global(r3::mmMPC_RMU_CONTROL);
  // Mux status mirrors the mux fields.
  fake.answer[ctl] = [](u32 v) { return (v & 0x0F0F) | (v & 0xF) << 4 | (v & 0xF00) << 4; };
  // Both muxes start at 15, so RMU 0 (bits 0 to 3) and RMU 1 (bits 8 to 11) are free. Their status
  // copies sit four bits higher, and acquire looks there to see who holds an RMU.
  fake.regs[ctl] = 15u | 15u << 8;
  int got = 0;
  run([&] { got = orv::mpc3_acquire_rmu(base(), 3, 0); });
  EXPECT_EQ(got, 0);
  EXPECT_EQ(field(reg(ctl), F3(MPC_RMU0_MUX)), 3u);
  fake.writes.clear();
  run([&] { got = orv::mpc3_acquire_rmu(base(), 3, 0); });  // the same MPCC: no write
  EXPECT_EQ(got, 0);
  EXPECT_TRUE(fake.writes.empty());
  run([&] { got = orv::mpc3_acquire_rmu(base(), 4, 0); });  // another MPCC holds it
  EXPECT_EQ(got, -1);
  EXPECT_TRUE(fake.writes.empty());
  run([&] { got = orv::mpc3_acquire_rmu(base(), 4, 2); });  // RMU 2: granted, nothing written
  EXPECT_EQ(got, 2);
  EXPECT_TRUE(fake.writes.empty());
  // Binding RMU 1 must leave the neighbouring RMU 0 mux at 3, as both share this register.
  run([&] { got = orv::mpc3_acquire_rmu(base(), 4, 1); });
  EXPECT_EQ(got, 1);
  EXPECT_EQ(field(reg(ctl), F3(MPC_RMU1_MUX)), 4u);
  EXPECT_EQ(field(reg(ctl), F3(MPC_RMU0_MUX)), 3u);

  // MPCC 5 holds no RMU, so there is nothing to release and the result is -1. For MPCC 4 the
  // release finds RMU 1 by its mux status, sets that mux back to 15 and returns the RMU number.
  run([&] { got = orv::mpc3_release_rmu(base(), 5); });
  EXPECT_EQ(got, -1);
  run([&] { got = orv::mpc3_release_rmu(base(), 4); });
  EXPECT_EQ(got, 1);
  EXPECT_EQ(field(reg(ctl), F3(MPC_RMU1_MUX)), 15u);
  EXPECT_EQ(field(reg(ctl), F3(MPC_RMU0_MUX)), 3u);
  // Release scans only the RMUs the MPC has.
  m->num_rmu = 0;
  // MPCC 3 is still bound to RMU 0, but with a count of zero the scan never reaches it.
  run([&] { got = orv::mpc3_release_rmu(base(), 3); });
  EXPECT_EQ(got, -1);
}

// ---- Output gamma, shaper and 3D table -------------------------------------

class Mpc3Stage : public Mpc3 {
 protected:
  // Not instance 0, so a register address that ignores the instance would be noticed.
  static constexpr u32 kMpcc = 2;
  u32 ctl() { return mpcc(kMpcc, r2::mmMPCC_OGAM_MODE); }
  // 0 is RAM A and 1 is RAM B.
  u32 selected() { return field(reg(ctl()), F3(MPCC_OGAM_SELECT)); }
};

TEST_F(Mpc3Stage, output_gamma_ram_after_bypass_and_after_each_load) {
  points(2, true);
  // The status fields report what the hardware uses, whatever the full
  // write of mode 2 before the load put into the control fields.
  u32 status = 0;  // bypassed
  // Captures status by reference, so later assignments change what the driver reads without a new
  // handler. The mode in use is reported from bit 8, with 2 meaning a RAM is active, and the RAM
  // in use at bit 12. The load must go into the RAM not in use, or the picture would show a
  // half-written curve.
  fake.answer[ctl()] = [&](u32 v) { return (v & 0xFF) | status; };
  run([&] { orv::mpc3_set_output_gamma(base(), kMpcc, curve.get()); });
  EXPECT_EQ(selected(), 0u);  // after bypass: RAM A
  EXPECT_FALSE(writes_to(regs.MPCC_OGAM_RAMA[kMpcc].region_start).empty());
  status = 2u << 8;  // RAM A in use
  run([&] { orv::mpc3_set_output_gamma(base(), kMpcc, curve.get()); });
  EXPECT_EQ(selected(), 1u);
  EXPECT_FALSE(writes_to(regs.MPCC_OGAM_RAMB[kMpcc].region_start).empty());
  status = 2u << 8 | 1u << 12;  // RAM B in use
  run([&] { orv::mpc3_set_output_gamma(base(), kMpcc, curve.get()); });
  EXPECT_EQ(selected(), 0u);
}

TEST_F(Mpc3Stage, output_gamma_grey_once_coloured_three_times_with_index_resets) {
  points(2, true);
  run([&] { orv::mpc3_set_output_gamma(base(), kMpcc, curve.get()); });
  // Two points give three data writes, the last being the end value 0x101 + 1. Equal channels are
  // sent once with one index write, so the index moves on by itself with each data write.
  EXPECT_EQ(writes_to(mpcc(kMpcc, r2::mmMPCC_OGAM_LUT_DATA)), (std::vector<u32>{0x100, 0x101, 0x102}));
  EXPECT_EQ(writes_to(mpcc(kMpcc, r2::mmMPCC_OGAM_LUT_INDEX)).size(), 1u);
  // One point per channel gives two writes each, the point and its end value. The index has to
  // return to 0 before each channel, because the previous one has moved it on.
  points(1, false);
  fake.writes.clear();
  run([&] { orv::mpc3_set_output_gamma(base(), kMpcc, curve.get()); });
  EXPECT_EQ(writes_to(mpcc(kMpcc, r2::mmMPCC_OGAM_LUT_DATA)),
            (std::vector<u32>{0x100, 0x101, 0x200, 0x201, 0x300, 0x301}));
  EXPECT_EQ(writes_to(mpcc(kMpcc, r2::mmMPCC_OGAM_LUT_INDEX)), (std::vector<u32>{0, 0, 0}));
  std::vector<u32> masks;
  for (u32 v : writes_to(mpcc(kMpcc, r2::mmMPCC_OGAM_LUT_RAM_CONTROL)))
    masks.push_back(field(v, F3(MPCC_OGAM3_LUT_WRITE_COLOR_MASK)));
  // The load first enables all three channels with 7, then narrows to red (4), green (2) and blue
  // (1), matching the order of the data above.
  EXPECT_EQ(masks, (std::vector<u32>{7, 4, 2, 1}));
}

TEST_F(Mpc3Stage, output_gamma_bypass_writes_only_mode_0) {
  points(2, true);
  fake.regs[ctl()] = 0x12u;
  // The debug flag makes a valid curve behave like a null one.
  core->debug.cm_in_bypass = true;
  run([&] { orv::mpc3_set_output_gamma(base(), kMpcc, curve.get()); });
  EXPECT_EQ(written_regs(), std::vector<u32>{ctl()});
  EXPECT_EQ(reg(ctl()), 0u);
  core->debug.cm_in_bypass = false;
  low_power(true);
  fake.writes.clear();
  run([&] { orv::mpc3_set_output_gamma(base(), kMpcc, nullptr); });
  EXPECT_EQ(written_regs(), std::vector<u32>{ctl()});  // no power change either
  // A load with low power powers the memory down again afterwards.
  fake.writes.clear();
  // Now that the bypass flag is off again, the same curve is loaded: the memory is enabled before
  // the load and disabled after it.
  run([&] { orv::mpc3_set_output_gamma(base(), kMpcc, curve.get()); });
  std::vector<u32> power;
  for (u32 v : writes_to(mpcc(kMpcc, r2::mmMPCC_MEM_PWR_CTRL))) power.push_back(field(v, F3(MPCC_OGAM_MEM_PWR_EN)));
  EXPECT_EQ(power, (std::vector<u32>{1, 0}));
}

TEST_F(Mpc3Stage, ogam_power_on_waits_ten_tries_for_the_state) {
  const u32 pwr = mpcc(1, r2::mmMPCC_MEM_PWR_CTRL);
  fake.answer[pwr] = [](u32 v) { return v | 1u << r3::MPCC_OGAM_MEM_PWR_STATE__SHIFT; };  // never ready
  fake.reads.clear();
  const std::string board = on_board([&] { orv::mpc3_power_on_ogam_lut(base(), 1, true); });
  int polls = 0;
  for (u32 a : fake.reads) polls += a == pwr;
  // The state never clears, so the wait runs its full length and the call still returns, leaving
  // the enable bit set. The wait takes place although low power is off in this test.
  EXPECT_EQ(polls, 1 + 11);  // the update's read, then one read and ten tries
  EXPECT_EQ(field(reg(pwr), F3(MPCC_OGAM_MEM_PWR_EN)), 1u);
  fake.reads.clear();
  run([&] { orv::mpc3_power_on_ogam_lut(base(), 1, false); });
  // The single read belongs to the read-modify-write of the enable bit.
  EXPECT_EQ(fake.reads.size(), 1u);  // no wait when powering off
  EXPECT_EQ(field(reg(pwr), F3(MPCC_OGAM_MEM_PWR_EN)), 0u);
}

TEST_F(Mpc3Stage, shaper_without_points_switches_memories_and_powers_down) {
  const u32 ctlr = rmu(1, r3::mmRMU_SHAPER_CONTROL);
  // Mirrors the mode into the status from bit 8. The shaper's first load after bypass goes to RAM
  // B and the next to RAM A, while the output gamma starts with A.
  fake.answer[ctlr] = [](u32 v) { return v | (v & 3) << 8; };
  points(0, true);
  // Distinct values in different channels and corners show which register each one reaches. Corner
  // 0 is the start, here green's at offset 1. Corner 1 is the end, with blue's x in the low half
  // and its y in the high half at offset 3.
  curve->corner_points[0].green.custom_float_x = 0x44;
  curve->corner_points[1].blue.custom_float_x = 0x55;
  curve->corner_points[1].blue.custom_float_y = 0x66;
  // Two regions share one register: region 0 has its offset from bit 0 and its segment count from
  // bit 12, and region 1 has its offset from bit 16. With 0, 3 and 8 that gives 3 << 12 | 8 << 16.
  curve->arr_curve_points[0].offset = 0;
  curve->arr_curve_points[0].segments_num = 3;
  curve->arr_curve_points[1].offset = 8;
  // Filled with ones so that the zero expected after the load proves the whole register was
  // written.
  fake.regs[global(r3::mmMPC_RMU_MEM_PWR_CTRL)] = 0xFFFFu;
  bool ok = false;
  run([&] { ok = orv::mpc3_program_shaper(base(), curve.get(), 1); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(reg(ctlr) & 3, 2u);  // RAM B
  const u32 b = rmu(1, r3::mmRMU_SHAPER_RAMB);
  EXPECT_EQ(reg(b + 1), 0x44u);
  EXPECT_EQ(reg(b + 3), 0x55u | 0x66u << 16);
  EXPECT_EQ(reg(b + r3::RMU_SHAPER_REGION_0_1), 3u << 12 | 8u << 16);
  EXPECT_TRUE(writes_to(rmu(1, r3::mmRMU_SHAPER_LUT_DATA)).empty());
  // Powered down after the load, whatever the low-power flag: a full write.
  EXPECT_EQ(reg(global(r3::mmMPC_RMU_MEM_PWR_CTRL)), 0u);
  points(1, true);
  run([&] { ok = orv::mpc3_program_shaper(base(), curve.get(), 1); });
  EXPECT_EQ(reg(ctlr) & 3, 1u);  // RAM A
  EXPECT_EQ(field(reg(rmu(1, r3::mmRMU_SHAPER_LUT_WRITE_EN_MASK)), F3(MPC_RMU_SHAPER_LUT_WRITE_SEL)), 0u);
  // Each shaper entry carries its point in the low bits and the delta from bit 14, so no separate
  // end value follows. All three channels are written even when they are equal, which makes three
  // entries for one grey point.
  EXPECT_EQ(writes_to(rmu(1, r3::mmRMU_SHAPER_LUT_DATA)),
            (std::vector<u32>{0x100 | 1u << 14, 0x100 | 1u << 14, 0x100 | 1u << 14}));
  fake.writes.clear();
  run([&] { ok = orv::mpc3_program_shaper(base(), nullptr, 1); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(written_regs(), std::vector<u32>{ctlr});
}

TEST_F(Mpc3Stage, powering_rmu1_clears_rmu0_fields_and_rmu2_has_no_power_register) {
  const u32 pwr = global(r3::mmMPC_RMU_MEM_PWR_CTRL);
  fake.regs[pwr] = 0x7u;  // RMU 0 powered and forced
  run([&] { orv::mpc3_power_on_shaper_3dlut(base(), 1, true); });
  // The power call writes the whole register, so just RMU 1's enable bit remains of what was
  // there.
  EXPECT_EQ(reg(pwr), 1u << r3::MPC_RMU1_MEM_PWR_EN__SHIFT);

  auto t = std::make_unique<orv::tetrahedral_params>();
  *t = {};
  t->use_tetrahedral_9 = true;
  fake.writes.clear();
  // The power call cannot switch RMU 2 and logs that, but the table is loaded all the same and the
  // call returns true.
  const std::string board = on_board([&] { EXPECT_TRUE(orv::mpc3_program_3dlut(base(), t.get(), 2)); });
  EXPECT_TRUE(writes_to(pwr).empty());
  EXPECT_EQ(dctest::count_of(board, "mpc3_power_on_shaper_3dlut():"), 2);
  // A 9 x 9 x 9 table has 729 points, split over four memories as 183 + 3 * 182. The 30-bit format
  // packs a whole point into one write.
  EXPECT_EQ(writes_to(rmu(2, r3::mmRMU_3DLUT_DATA_30BIT)).size(), 183u + 3 * 182u);
  EXPECT_EQ(field(reg(rmu(2, r3::mmRMU_3DLUT_MODE)), F3(MPC_RMU_3DLUT_SIZE)), 1u);
  EXPECT_EQ(field(reg(rmu(2, r3::mmRMU_3DLUT_MODE)), F3(MPC_RMU_3DLUT_MODE)), 1u);
}

TEST_F(Mpc3Stage, rmu_power_waits_with_low_power_and_reports_states) {
  low_power(true);
  const u32 pwr = global(r3::mmMPC_RMU_MEM_PWR_CTRL);
  // A non-zero state means not ready. The 3D table's state reads 0, so just the shaper is
  // reported.
  answer(pwr, 1u << r3::MPC_RMU0_SHAPER_MEM_PWR_STATE__SHIFT);  // the shaper memory never wakes
  fake.reads.clear();
  const std::string board = on_board([&] { orv::mpc3_power_on_shaper_3dlut(base(), 0, true); });
  int polls = 0;
  for (u32 a : fake.reads) polls += a == pwr;
  EXPECT_EQ(polls, 11 + 1 + 1);  // shaper wait runs out, 3D wait done at once, the final read
  EXPECT_EQ(dctest::count_of(board, "mpc3_power_on_shaper_3dlut():"), 1);

  // RMU 1 waits on its own state fields (RMU 0's stay unready here).
  answer(pwr, 1u << r3::MPC_RMU0_SHAPER_MEM_PWR_STATE__SHIFT | 1u << r3::MPC_RMU1_3DLUT_MEM_PWR_STATE__SHIFT);
  fake.reads.clear();
  const std::string b1 = on_board([&] { orv::mpc3_power_on_shaper_3dlut(base(), 1, true); });
  polls = 0;
  for (u32 a : fake.reads) polls += a == pwr;
  EXPECT_EQ(polls, 1 + 11 + 1);  // shaper ready at once, 3D wait runs out, the final read
  EXPECT_EQ(dctest::count_of(b1, "mpc3_power_on_shaper_3dlut():"), 1);
  // Powering off never waits and reports nothing.
  answer(pwr, 0xFFFFFFFFu);
  fake.reads.clear();
  const std::string off = on_board([&] { orv::mpc3_power_on_shaper_3dlut(base(), 0, false); });
  // The one read is the final look at the states. Though they all read as not ready here, that is
  // reported only when powering on.
  EXPECT_EQ(fake.reads.size(), 1u);
  EXPECT_EQ(dctest::count_of(off, "mpc3_power_on_shaper_3dlut():"), 0);
}

TEST_F(Mpc3Stage, lut3d_alternates_rams_and_bypass_keeps_power) {
  const u32 mode = rmu(0, r3::mmRMU_3DLUT_MODE);
  // Mirrors the mode into the status from bit 8, so successive loads go from bypass to RAM A (1)
  // and then to RAM B (2).
  fake.answer[mode] = [](u32 v) { return v | (v & 3) << 8; };
  auto t = std::make_unique<orv::tetrahedral_params>();
  *t = {};
  t->use_12bits = true;
  t->tetrahedral_17.lut0[1228] = {0xA, 0xB, 0xC};
  t->tetrahedral_17.lut1[0] = {0x1, 0x2, 0x3};
  run([&] { EXPECT_TRUE(orv::mpc3_program_3dlut(base(), t.get(), 0)); });
  EXPECT_EQ(field(reg(mode), F3(MPC_RMU_3DLUT_MODE)), 1u);
  EXPECT_EQ(field(reg(mode), F3(MPC_RMU_3DLUT_SIZE)), 0u);
  const std::vector<u32> d = writes_to(rmu(0, r3::mmRMU_3DLUT_DATA));
  // A 17 x 17 x 17 table has 4913 points: 1229 in the first memory and 1228 in each of the others.
  // The 12-bit format sends points in pairs, one write per channel, so the memories take 615 and
  // 614 pairs at three writes each.
  ASSERT_EQ(d.size(), 3u * (615 + 3 * 614));
  // Write 3 * 614 opens the first memory's last pair. Values are shifted up by 4 bits, so red 0xA
  // becomes 0xA0 in the low half and red 0x1 becomes 0x10 in the high half. Blue follows two
  // writes later.
  EXPECT_EQ(d[3 * 614], 0xA0u | 0x10u << 16);
  EXPECT_EQ(d[3 * 614 + 2], 0xC0u | 0x30u << 16);
  EXPECT_EQ(field(reg(global(r3::mmMPC_RMU_MEM_PWR_CTRL)), F3(MPC_RMU0_MEM_PWR_EN)), 1u);  // no low power: stays on
  run([&] { EXPECT_TRUE(orv::mpc3_program_3dlut(base(), t.get(), 0)); });
  EXPECT_EQ(field(reg(mode), F3(MPC_RMU_3DLUT_MODE)), 2u);
  EXPECT_EQ(field(reg(rmu(0, r3::mmRMU_3DLUT_READ_WRITE_CONTROL)), F3(MPC_RMU_3DLUT_RAM_SEL)), 1u);
  fake.writes.clear();
  // Bypass writes the mode register alone, with mode 0 and size 1. The memory keeps its power and
  // its contents.
  run([&] { EXPECT_FALSE(orv::mpc3_program_3dlut(base(), nullptr, 0)); });
  EXPECT_EQ(written_regs(), std::vector<u32>{mode});
  EXPECT_EQ(field(reg(mode), F3(MPC_RMU_3DLUT_SIZE)), 1u);
  EXPECT_EQ(field(reg(mode), F3(MPC_RMU_3DLUT_MODE)), 0u);
  // With low power the memory goes off again after the load.
  low_power(true);
  run([&] { EXPECT_TRUE(orv::mpc3_program_3dlut(base(), t.get(), 0)); });
  EXPECT_EQ(field(reg(global(r3::mmMPC_RMU_MEM_PWR_CTRL)), F3(MPC_RMU0_MEM_PWR_EN)), 0u);
}

TEST_F(Mpc3Stage, rmu_numbers_past_the_record_are_refused_without_writes) {
  points(2, true);
  auto t = std::make_unique<orv::tetrahedral_params>();
  *t = {};
  run([&] {
    EXPECT_FALSE(orv::mpc3_program_shaper(base(), curve.get(), 3));
    // A null curve normally writes the bypass mode, so the RMU number has to be checked before
    // that, or a register of an RMU that does not exist would be written. The highest number
    // accepted is 2.
    EXPECT_FALSE(orv::mpc3_program_shaper(base(), nullptr, 7));
    EXPECT_FALSE(orv::mpc3_program_3dlut(base(), t.get(), 3));
    EXPECT_FALSE(orv::mpc3_program_3dlut(base(), nullptr, -1));
  });
  EXPECT_TRUE(fake.writes.empty());
}

}  // namespace mpc3test
