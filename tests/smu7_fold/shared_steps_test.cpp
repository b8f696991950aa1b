// The table steps the SMU 7 managers share: the engine PLL's spread words
// (looked up for the VCO frequency, not the level's clock) on the Vuzera
// bench, and the ACPI clock words of the CI records, each word from its
// own saved register; the fan-curve fields of the Vivur and Duva tables.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/pm/powerkit/duva_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smc_helpers.h"
#include "tests/vuzera_tables/vuzera_tables_rig.h"

namespace smu7_fold_test {

using namespace vuzera_rig;

TEST(Smu7SharedSteps, engine_spread_words_take_the_record_of_the_vco_frequency) {
  // Two engine records: the first ends below the VCO frequency (60000 x the
  // VCO post divider 2 = 120000) but above the level's clock.
  a::Image img = bios();
  a::DataTable t(2, 1, 4 + 24);
  t.u32(4, 100000).u16(8, 20).u16(10, 30).u8(12, 2).u8(13, 0);
  t.u32(16, 4000000).u16(20, 20).u16(22, 15).u8(24, 2).u8(25, 0);
  img.data_tables[pk::ATOMCTRL_ASIC_INTERNAL_SS] = t.build();
  on_machine([&] {
    Bench rig(img);
    board(rig);
    pk::phm_cap_set(&rig.h, pk::phm_cap_engine_spread_spectrum);
    pk::atomctrl_sclk_dividers_vi div{};
    ASSERT_EQ(pk::atomctrl_compute_sclk_vi(&rig.h, 60000, &div), 0);
    ASSERT_EQ(div.uc_pll_post_div, 2);
    u32 ss = 0, ss2 = 0;
    pk::smu7_engine_spread_words(&rig.h, 60000, div, &ss, &ss2);
    // CLKS = 2700 x 5 / (15 x (1 + 1)) = 450 in bits 4-15 with bit 0.
    EXPECT_EQ(ss, (0x5000u & ~0xFFF0u) | 450u << 4 | 1u);
    EXPECT_EQ(ss2, (0x6000u & ~0x3FFFFFFu) | u32(80ull * kEngineFb / 4500000));
    // Without the capability the saved words stay.
    pk::phm_cap_unset(&rig.h, pk::phm_cap_engine_spread_spectrum);
    pk::smu7_engine_spread_words(&rig.h, 60000, div, &ss, &ss2);
    EXPECT_EQ(ss, 0x5000u);
    EXPECT_EQ(ss2, 0x6000u);
  });
}

TEST(Smu7SharedSteps, engine_spread_depth_of_a_wide_bios_percentage_does_not_wrap) {
  // 65535 hundredths of a percent times the feedback divider passes 32 bits.
  a::Image img = bios();
  a::DataTable t(2, 1, 4 + 12);
  t.u32(4, 4000000).u16(8, 65535).u16(10, 15).u8(12, 2).u8(13, 0);
  img.data_tables[pk::ATOMCTRL_ASIC_INTERNAL_SS] = t.build();
  on_machine([&] {
    Bench rig(img);
    board(rig);
    pk::phm_cap_set(&rig.h, pk::phm_cap_engine_spread_spectrum);
    pk::atomctrl_sclk_dividers_vi div{};
    ASSERT_EQ(pk::atomctrl_compute_sclk_vi(&rig.h, 60000, &div), 0);
    u32 ss = 0, ss2 = 0;
    pk::smu7_engine_spread_words(&rig.h, 60000, div, &ss, &ss2);
    EXPECT_EQ(ss2, (0x6000u & ~0x3FFFFFFu) | (u32(4ull * 65535 * kEngineFb / 4500000) & 0x3FFFFFFu));
  });
}

TEST(Smu7SharedSteps, acpi_clock_words_come_each_from_its_own_saved_register) {
  auto* d = new pk::smu7_hwmgr{};
  for (u32 i = 0; i < pk::SMU7_CLK_COUNT; i++) d->clock_registers[i] = 0x11111111u * (i + 1) ^ 0x0F0F0F0Fu;
  const u32* s = d->clock_registers;
  pk::ci_smc_acpi_level a{};
  pk::ci_smc_memory_level m{};
  pk::smu7_ci_acpi_clock_words(d, &a, &m);
  auto be = [](u32 v) { return __builtin_bswap32(v); };
  const struct {
    const char* what;
    u32 got, want;
  } words[] = {
      {"spll func", a.cg_spll_func_cntl, (s[pk::SMU7_CLK_SPLL_FUNC_CNTL] & ~2u) | 1u},
      {"spll func 2", a.cg_spll_func_cntl_2, (s[pk::SMU7_CLK_SPLL_FUNC_CNTL_2] & ~0x1FFu) | 4u},
      {"spll func 3", a.cg_spll_func_cntl_3, s[pk::SMU7_CLK_SPLL_FUNC_CNTL_3]},
      {"spll func 4", a.cg_spll_func_cntl_4, s[pk::SMU7_CLK_SPLL_FUNC_CNTL_4]},
      {"spll spread", a.spll_spread_spectrum, s[pk::SMU7_CLK_SPLL_SPREAD_SPECTRUM]},
      {"spll spread 2", a.spll_spread_spectrum2, s[pk::SMU7_CLK_SPLL_SPREAD_SPECTRUM_2]},
      {"dll", m.dll_cntl, s[pk::SMU7_CLK_DLL_CNTL] & ~0x3000000u},
      {"pwrmgt", m.mclk_pwrmgt_cntl, (s[pk::SMU7_CLK_MCLK_PWRMGT_CNTL] & ~0x300u) | 0x30000u},
      {"mpll func", m.mpll_func_cntl, s[pk::SMU7_CLK_MPLL_FUNC_CNTL]},
      {"mpll func 1", m.mpll_func_cntl_1, s[pk::SMU7_CLK_MPLL_FUNC_CNTL_1]},
      {"mpll func 2", m.mpll_func_cntl_2, s[pk::SMU7_CLK_MPLL_FUNC_CNTL_2]},
      {"mpll ad", m.mpll_ad_func_cntl, s[pk::SMU7_CLK_MPLL_AD_FUNC_CNTL]},
      {"mpll dq", m.mpll_dq_func_cntl, s[pk::SMU7_CLK_MPLL_DQ_FUNC_CNTL]},
      {"mpll ss", m.mpll_ss, s[pk::SMU7_CLK_MPLL_SS1]},
      {"mpll ss 2", m.mpll_ss2, s[pk::SMU7_CLK_MPLL_SS2]},
  };
  for (const auto& w : words) EXPECT_EQ(w.got, be(w.want)) << w.what;
  delete d;
}

}  // namespace smu7_fold_test

namespace smu7_fold_test {

// The curve fields of the Vivur and Duva fan tables, with slopes that need
// rounding: 16 x 3000 x 255 / 1500 = 8160 gives 82 (not 81), 16 x 4000 x
// 255 / 3500 = 4662 gives 47 (not 46).
template <class Fan>
void check_fan_curve() {
  pk::pp_fan_info f{};
  f.usTMin = 3000;
  f.usTMed = 4500;
  f.usTHigh = 8000;
  f.usTMax = 9050;
  f.usPWMMin = 1000;
  f.usPWMMed = 4000;
  f.usPWMHigh = 8000;
  f.ucTHyst = 3;
  Fan t{};
  pk::smu7_fill_fan_curve(f, 255, 0x12345u, 7, &t);
  auto be16 = [](u32 v) { return __builtin_bswap16(uint16_t(v)); };
  EXPECT_EQ(t.fdo_mode, 0);
  EXPECT_EQ(t.temp_min, be16(30));
  EXPECT_EQ(t.temp_med, be16(45));
  EXPECT_EQ(t.temp_max, be16(91));
  EXPECT_EQ(t.slope1, be16(82));
  EXPECT_EQ(t.slope2, be16(47));
  EXPECT_EQ(t.fdo_min, be16(25));
  EXPECT_EQ(t.hyst_up, be16(1));
  EXPECT_EQ(t.hyst_down, be16(3));
  EXPECT_EQ(t.hyst_slope, be16(1));
  EXPECT_EQ(t.temp_resp_lim, be16(5));
  EXPECT_EQ(t.refresh_period, __builtin_bswap32(0x12345u));
  EXPECT_EQ(t.fdo_max, be16(255));
  EXPECT_EQ(t.temp_src, 7);
}

TEST(Smu7SharedSteps, fan_curve_fields_round_the_slopes_for_both_records) {
  check_fan_curve<pk::vivur_smc_fan_table>();
  check_fan_curve<pk::duva_smc_fan_table>();
}

}  // namespace smu7_fold_test
