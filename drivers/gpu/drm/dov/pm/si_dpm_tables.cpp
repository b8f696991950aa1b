// The tables the SI SMC runs from, as the driver lays them out in its
// big-endian SRAM: the firmware header's table addresses, soft registers,
// the state table with its fixed states and the 148-byte level record, the
// memory-controller register sets, the DRAM arbiter sets and the engine-PLL
// divider table.
#include "drivers/gpu/drm/dov/pm/si_dpm.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc_legacy.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

using namespace regs;

constexpr u32 SI_VRAM_TYPE_GDDR5 = 5;
constexpr u32 MVDD_SPLIT_FREQUENCY = 30000;

bool is_gddr5(zeduve_device* adev) { return adev->gmc.vram_type == SI_VRAM_TYPE_GDDR5; }

// A voltage is packed as a four-byte record: the value as 16 bits, then its table index, then the
// phase setting. The level record holds four of these, VDDC at 84, MVDD at 88, VDDCI at 92 and the
// standard voltage at 96.
void put_voltage(u8* p, u16 value, u8 index, u8 phase) {
  si_put16(p, value);
  p[2] = index;
  p[3] = phase;
}

// The MVDD voltage for a memory clock.
void populate_mvdd(zeduve_device* adev, u32 mclk, u8* p) {
  si_power_info* pi = si_get_pi(adev);
  // Without MVDD control, or with an empty table, the four bytes at p stay as the caller left them
  // and no error is raised. The count test also keeps count - 1 below from wrapping.
  if (!pi->mvdd_control || !pi->mvdd_voltage_table.count) return;
  // Just two entries are used: the first for clocks up to and including the split frequency, the
  // last for clocks above it. With four entries and a split of 30000, a clock of 30000 gives index
  // 0 and 30001 gives index 3.
  const u32 i = mclk <= pi->mvdd_split_frequency ? 0 : pi->mvdd_voltage_table.count - 1;
  put_voltage(p, pi->mvdd_voltage_table.entries[i].value, static_cast<u8>(i), 0);
}

// The setting is the index of the first limit entry that covers the voltage and both clocks at
// once. If none does, the result is the entry count itself, so a table of 3 limits can yield 0 to
// 3. si_init_smc_table relies on this when it asks for one more phase entry than there are limits.
u8 phase_setting(zeduve_device* adev, u16 vddc, u32 sclk, u32 mclk) {
  const auto& t = adev->pm.dpm.dyn_state.phase_shedding_limits_table;
  u32 i = 0;
  for (; i < t.count; ++i)
    if (t.entries[i].voltage >= vddc && t.entries[i].sclk >= sclk && t.entries[i].mclk >= mclk) break;
  return static_cast<u8>(i);
}

// Memory PLL words of a clock: MPLL function controls 0-2, AD, DQ, MCLK
// power management, DLL, the two spread words and the clock.
int calculate_mclk_params(zeduve_device* adev, u32 memory_clock, u8* mclk, bool strobe_mode, bool dll_state_on) {
  // The PLL words start from the register values saved in clock_registers, and just the fields
  // that depend on the clock are replaced. The result is 40 bytes, which in a level record run
  // from 44 up to the VDDC record at 84. If the divider lookup fails, nothing has been written to
  // mclk yet.
  si_power_info* pi = si_get_pi(adev);
  const auto& c = pi->clock_registers;
  atom_mpll_param mpll;
  if (const int r = zeduve_atomrom_get_memory_pll_dividers(adev, memory_clock, strobe_mode, &mpll)) return r;
  u32 func_cntl = (c.mpll_func_cntl & ~(0xFFu << 20)) | (mpll.bwcntl & 0xFF) << 20;
  u32 func_cntl_1 = (c.mpll_func_cntl_1 & ~(0xFFFu << 16 | 0xFFFu << 4 | 3u)) | (mpll.clkf & 0xFFF) << 16 |
                    (mpll.clkfrac & 0xFFF) << 4 | (mpll.vco_mode & 3);
  u32 ad = (c.mpll_ad_func_cntl & ~7u) | (mpll.post_div & 7);
  u32 dq = c.mpll_dq_func_cntl;
  // The DQ word takes the clock select and post divider on GDDR5; for other memory the saved value
  // goes out unchanged.
  if (is_gddr5(adev)) dq = (dq & ~(0x10u | 7u)) | (mpll.yclk_sel & 1) << 4 | (mpll.post_div & 7);
  u32 ss1 = c.mpll_ss1, ss2 = c.mpll_ss2;
  if (pi->mclk_ss) {
    zeduve_atom_ss ss;
    // The spread lookup and the sums below work on the nominal frequency, four times the memory
    // clock on GDDR5 and twice on other types: 125000 becomes 500000.
    const u32 freq_nom = is_gddr5(adev) ? memory_clock * 4 : memory_clock * 2;
    const u32 reference = adev->clock.mpll.reference_freq;
    // A rate or reference of 0 from the BIOS switches spread off for this clock.
    if (zeduve_atomrom_get_asic_ss_info(adev, &ss, ASIC_INTERNAL_MEMORY_SS, freq_nom) && ss.rate && reference) {
      // This is a whole-number ratio, so the fraction is dropped before it is squared. With a
      // nominal 500000, a reference of 2700, a rate of 100 and a percentage of 100, tmp is 185,
      // clks is 2700 * 5 / 100 = 135 and clkv is 13100 * 185 * 185 / 500000 = 896. The 64-bit
      // constant keeps the product from overflowing 32 bits.
      const u64 tmp = static_cast<u64>(freq_nom) / reference;
      const u32 clks = reference * 5 / ss.rate;
      const u32 clkv = static_cast<u32>(((131ull * ss.percentage * ss.rate / 100) * tmp * tmp) / freq_nom);
      ss1 = (ss1 & ~0x3FFFFFFu) | (clkv & 0x3FFFFFF);
      ss2 = (ss2 & ~0xFFFu) | (clks & 0xFFF);
    }
  }
  u32 pm = (c.mclk_pwrmgt_cntl & ~0x1Fu) | (mpll.dll_speed & 0x1F);
  // The two DLL bits are switched together, and both branches write them, so the state saved in
  // the register has no influence.
  if (dll_state_on) pm |= 0x300;
  else pm &= ~0x300u;
  const u32 words[10] = {func_cntl, func_cntl_1, c.mpll_func_cntl_2, ad, dq, pm, c.dll_cntl, ss1, ss2, memory_clock};
  // The word order is fixed by the level record. populate_smc_initial_state writes the same ten
  // words in the same order, and populate_smc_acpi_state patches some of them by byte offset, so
  // the three have to change together.
  for (u32 i = 0; i < 10; ++i) si_put32(mclk + 4 * i, words[i]);
  return 0;
}

// The memory's density: the device width (16 when bit 1 of the I/O debug
// value at index 0xb is set, else 32) times rows, columns and banks.
u32 memory_density_mb(zeduve_device* adev) {
  // The index has to be written before the data register is read, because it selects which debug
  // value appears there.
  WREG32(mmMC_SEQ_IO_DEBUG_INDEX, 0xB);
  const u32 width = (RREG32(mmMC_SEQ_IO_DEBUG_DATA) & 0x2) ? 16 : 32;
  const u32 ramcfg = RREG32(mmMC_ARB_RAMCFG);
  const u32 rows = ((ramcfg >> 3) & 7) + 10, cols = ((ramcfg >> 6) & 3) + 8, banks = (ramcfg & 3) + 2;
  // Taking 20 from the exponent turns bits into megabits. The banks term is at least 2 and rows
  // plus cols at least 18, so the exponent cannot end up below 0. With 13 row bits, 10 column
  // bits, 3 bank bits and width 16 the result is 64 * 16 = 1024.
  return (1u << (rows + cols - 20 + banks)) * width;
}

}  // namespace

// The answer is 40000 except for one device with GDDR5 memory that matches a particular
// MC_SEQ_MISC0 pattern and a density of 1024, where it is 0. In si_convert_power_level_to_smc a
// stutter threshold of 0 means that no level gets the stutter flag.
u32 si_stutter_threshold(zeduve_device* adev) {
  const u32 t = 40000;
  if (adev->pdev->device != 0x6819 || adev->gmc.vram_type != SI_VRAM_TYPE_GDDR5) return t;
  const u32 misc0 = RREG32(mmMC_SEQ_MISC0);
  // The density comes last because working it out writes the debug index register; the short
  // circuit leaves that register alone on boards that already failed the cheaper tests.
  if ((misc0 >> 28) == 5 && ((misc0 >> 8) & 0xFF) == 0x13 && memory_density_mb(adev) == 1024) return 0;
  return t;
}

// The offset is relative to soft_regs_start, which si_process_firmware_header fills in, so the
// header has to be read before the first soft register write.
int si_write_smc_soft_register(zeduve_device* adev, u32 reg_offset, u32 value) {
  si_power_info* pi = si_get_pi(adev);
  return zeduve_si_write_smc_sram_dword(adev, pi->soft_regs_start + reg_offset, value, pi->sram_end);
}

// Each pair names an offset in the firmware header and the field that receives the SRAM address
// found there. The table uploads in this file build on these addresses, so this has to succeed
// before them.
int si_process_firmware_header(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  struct {
    u32 at;
    u32* field;
  } const entries[] = {
      {SI_FW_HDR_STATE_TABLE, &pi->state_table_start},  {SI_FW_HDR_SOFT_REGISTERS, &pi->soft_regs_start},
      {SI_FW_HDR_MC_REG_TABLE, &pi->mc_reg_table_start}, {SI_FW_HDR_FAN_TABLE, &pi->fan_table_start},
      {SI_FW_HDR_MC_ARB_TABLE, &pi->arb_table_start},    {SI_FW_HDR_CAC_CONFIG, &pi->cac_table_start},
      {SI_FW_HDR_DTE_CONFIG, &pi->dte_table_start},      {SI_FW_HDR_SPLL_TABLE, &pi->spll_table_start},
      {SI_FW_HDR_PAPM, &pi->papm_cfg_table_start},
  };
  for (const auto& e : entries) {
    u32 v;
    // A failed read stops the loop. Fields handled earlier keep their new addresses, while the
    // rest keep whatever they held before.
    if (const int r = zeduve_si_read_smc_sram_dword(adev, SI_SMC_FIRMWARE_HEADER + e.at, &v, pi->sram_end)) return r;
    *e.field = v;
  }
  return 0;
}

// The first entry at or above the value wins, so the lowest sufficient voltage is found only if
// the table is in ascending order. With entries 900, 1000 and 1100, a value of 950 gives index 1.
// A value above them all gives -EINVAL and leaves *index unset, so callers must check the result
// before using it.
int si_find_voltage_index(const si_voltage_table* t, u16 value, u32* index) {
  for (u32 i = 0; i < t->count; ++i)
    if (value <= t->entries[i].value) {
      *index = i;
      return 0;
    }
  return -EINVAL;
}

// The voltage is looked up in the CAC leakage table, either by the caller's index or, with the
// capability bit below, by the matching row of the engine clock dependency table. Where a needed
// table is absent or no row fits, the voltage comes back unchanged.
u16 si_get_std_voltage_value(zeduve_device* adev, u32 vddc_index, u16 vddc) {
  const zeduve_dpm_dynamic_state* d = &adev->pm.dpm.dyn_state;
  const auto& leak = d->cac_leakage_table;
  if (!leak.entries || !leak.count) return vddc;
  u32 idx = vddc_index;
  if (adev->pm.dpm.platform_caps & 0x40000) {   // new CAC voltage
    const auto& s = d->vddc_dependency_on_sclk;
    if (!s.entries) return vddc;
    // A found value equal to the count means no match yet. An exact match is tried over the whole
    // table first, and only then the first row at or above the voltage, so an earlier, higher row
    // cannot hide an exact one.
    u32 found = s.count;
    for (u32 v = 0; v < s.count; ++v)
      if (vddc == s.entries[v].v) {
        found = v;
        break;
      }
    if (found == s.count)
      for (u32 v = 0; v < s.count; ++v)
        if (vddc <= s.entries[v].v) {
          found = v;
          break;
        }
    if (found == s.count) return vddc;
    idx = found;
  }
  // The leakage table may be shorter than the table the index came from, so an index past its end
  // uses the last row.
  if (idx >= leak.count) idx = leak.count - 1;
  return leak.entries[idx].vddc;
}

// The seven words are the four PLL function controls, the two spread words and the clock, in the
// order of bytes 16 to 43 of a level record. Nothing is programmed into the hardware here. Out is
// untouched when the divider lookup fails.
int si_calculate_sclk_params(zeduve_device* adev, u32 engine_clock, u32 out[7]) {
  si_power_info* pi = si_get_pi(adev);
  const auto& c = pi->clock_registers;
  atom_clock_dividers div;
  if (const int r = zeduve_atomrom_get_clock_dividers(adev, COMPUTE_ENGINE_PLL_PARAM, engine_clock, false, &div))
    return r;
  // A reference of 0 is replaced by 1 so that the division below cannot fault.
  const u32 reference_clock = pi->spll_ref_freq ? pi->spll_ref_freq : 1;
  const u32 reference_divider = 1 + div.ref_div;
  // The factor 16384 gives the feedback divider 14 fraction bits. For a clock of 80000, a
  // reference of 2700, a reference divider of 1 and a post divider of 4, the ratio is about 118.52
  // and fbdiv is 1941807. The product needs 64 bits: here it is already 5242880000.
  const u64 tmp = static_cast<u64>(engine_clock) * reference_divider * div.post_div * 16384;
  const u32 fbdiv = static_cast<u32>((tmp / reference_clock) & 0x3FFFFFF);
  u32 func_cntl = (c.cg_spll_func_cntl & ~(0x3Fu << 4 | 0x7Fu << 20)) | (div.ref_div & 0x3F) << 4 |
                  (div.post_div & 0x7F) << 20;
  u32 func_cntl_2 = (c.cg_spll_func_cntl_2 & ~0x1FFu) | 2;
  u32 func_cntl_3 = (c.cg_spll_func_cntl_3 & ~0x3FFFFFFu) | fbdiv | 1u << 28;
  u32 ss1 = c.cg_spll_spread_spectrum, ss2 = c.cg_spll_spread_spectrum_2;
  if (pi->sclk_ss) {
    zeduve_atom_ss ss;
    const u32 vco_freq = engine_clock * div.post_div;
    if (zeduve_atomrom_get_asic_ss_info(adev, &ss, ASIC_INTERNAL_ENGINE_SS, vco_freq) && ss.rate) {
      // With a reference of 2700, a divider of 1 and a rate of 100, clk_s is 135. With the fbdiv
      // of 1941807 from above and a percentage of 50, clk_v is then 388361400 / 1350000 = 287.
      const u32 clk_s = reference_clock * 5 / (reference_divider * ss.rate);
      // A CLK_S of 0 would divide below: spread stays off for this clock.
      if (clk_s) {
        const u32 clk_v = static_cast<u32>(4ull * ss.percentage * fbdiv / (clk_s * 10000ull));
        ss1 = (ss1 & ~(0xFFFu << 4)) | (clk_s & 0xFFF) << 4 | 1;
        ss2 = (ss2 & ~0x3FFFFFFu) | (clk_v & 0x3FFFFFF);
      }
    }
  }
  out[0] = func_cntl;
  out[1] = func_cntl_2;
  out[2] = func_cntl_3;
  out[3] = c.cg_spll_func_cntl_4;
  out[4] = ss1;
  out[5] = ss2;
  out[6] = engine_clock;
  return 0;
}

// The clock range is cut into steps numbered 0 to 15, with clocks outside the range pinned to the
// ends. Strobe mode adds 0x10 on top, so a caller that wants just the step has to mask with 0xF.
u8 si_get_mclk_frequency_ratio(zeduve_device* adev, u32 memory_clock, bool strobe_mode) {
  u8 mc_para_index;
  if (is_gddr5(adev)) {
    if (strobe_mode) {
      // Steps of 2500: a strobe clock of 12500 gives 1, 30000 gives 8 and 47500 gives 15. With the
      // strobe bit, 30000 is returned as 0x18.
      if (memory_clock < 12500) mc_para_index = 0x00;
      else if (memory_clock > 47500) mc_para_index = 0x0F;
      else mc_para_index = static_cast<u8>((memory_clock - 10000) / 2500);
    } else {
      // Steps of 5000 from a base of 60000: 65000 gives 1, 100000 gives 8 and 135000 gives 15.
      if (memory_clock < 65000) mc_para_index = 0x00;
      else if (memory_clock > 135000) mc_para_index = 0x0F;
      else mc_para_index = static_cast<u8>((memory_clock - 60000) / 5000);
    }
  } else {
    // Here the extra 1 makes the first clock in range, 10000, land on step 1, so 0 is left for
    // clocks below it; 80000 gives 15.
    if (memory_clock < 10000) mc_para_index = 0x00;
    else if (memory_clock > 80000) mc_para_index = 0x0F;
    else mc_para_index = static_cast<u8>((memory_clock - 10000) / 5000 + 1);
    if (mc_para_index > 0x0F) mc_para_index = 0x0F;
  }
  return strobe_mode ? static_cast<u8>(mc_para_index | 0x10) : mc_para_index;
}

// One performance level is turned into the SMC's level record by writing fields at fixed byte
// offsets. Bytes with no source here are not cleared, so the caller decides what they hold. On an
// error the record may be partly filled and should not be uploaded.
int si_convert_power_level_to_smc(zeduve_device* adev, const si_performance_level* pl, u8* level) {
  si_power_info* pi = si_get_pi(adev);
  level[2] = static_cast<u8>(pl->pcie_gen);
  u32 sclk[7];
  if (const int r = si_calculate_sclk_params(adev, pl->sclk, sclk)) return r;
  for (u32 i = 0; i < 7; ++i) si_put32(level + 16 + 4 * i, sclk[i]);
  u8 mc_flags = 0;
  // Stutter is allowed when the memory clock is low enough, video decode is idle, the pipe has
  // stutter enabled and at most two displays are active. The threshold is tested for 0 first so
  // that 0 rules stutter out even for a memory clock of 0.
  if (pi->mclk_stutter_mode_threshold && pl->mclk <= pi->mclk_stutter_mode_threshold && !adev->pm.dpm.uvd_active &&
      (RREG32(si_mmDPG_PIPE_STUTTER_CONTROL) & 1) && adev->pm.dpm.new_active_crtc_count <= 2)
    mc_flags |= 0x08;
  if (is_gddr5(adev)) {
    if (pl->mclk > pi->mclk_edc_enable_threshold) mc_flags |= 0x01;
    if (pl->mclk > pi->mclk_edc_wr_enable_threshold) mc_flags |= 0x02;
  }
  // The same strobe decision feeds the frequency ratio, the DLL choice and the PLL dividers, so
  // that the three agree on the mode for this clock.
  const bool strobe = pl->mclk <= pi->mclk_strobe_mode_threshold;
  level[5] = si_get_mclk_frequency_ratio(adev, pl->mclk, strobe);
  bool dll_state_on;
  if (is_gddr5(adev)) {
    if (strobe) {
      // The mask strips the 0x10 strobe bit; with it left in, the value would be at least 16 and
      // would beat any four-bit misc7 limit.
      const u32 ratio = level[5] & 0xF;
      const u32 misc7 = (RREG32(si_mmMC_SEQ_MISC7) >> 16) & 0xF;
      // The ratio picks which register describes the DLL for this speed, and bit 1 of that
      // register is the answer.
      dll_state_on = ((ratio >= misc7 ? RREG32(si_mmMC_SEQ_MISC5) : RREG32(si_mmMC_SEQ_MISC6)) >> 1) & 1;
    } else {
      dll_state_on = false;
    }
  } else {
    dll_state_on = (RREG32(si_mmMC_SEQ_MISC5) >> 1) & 1;
  }
  level[6] = mc_flags;
  if (const int r = calculate_mclk_params(adev, pl->mclk, level + 44, strobe, dll_state_on)) return r;
  u32 index;
  // A level whose voltage the table cannot cover is refused here, whereas
  // populate_smc_initial_state leaves the record out and goes on.
  if (si_find_voltage_index(&pi->vddc_voltage_table, pl->vddc, &index)) return -EINVAL;
  put_voltage(level + 84, pi->vddc_voltage_table.entries[index].value, static_cast<u8>(index),
              pi->vddc_phase_shed_control ? phase_setting(adev, pl->vddc, pl->sclk, pl->mclk) : 0);
  // The standard voltage keeps the index of the VDDC entry, so the two records refer to the same
  // table row.
  put_voltage(level + 96, si_get_std_voltage_value(adev, index, pl->vddc), static_cast<u8>(index), 0);
  if (pi->vddci_control) {
    u32 ci;
    if (si_find_voltage_index(&pi->vddci_voltage_table, pl->vddci, &ci)) return -EINVAL;
    put_voltage(level + 92, pi->vddci_voltage_table.entries[ci].value, static_cast<u8>(ci), 0);
  }
  if (pi->mvdd_control) {
    // populate_mvdd returns silently on an empty table, so the case is turned into an error before
    // calling it.
    if (!pi->mvdd_voltage_table.count) return -EINVAL;
    populate_mvdd(adev, pl->mclk, level + 88);
  }
  si_put32(level + 112, pi->max_cu);
  return 0;
}

int si_populate_memory_timing_parameters(zeduve_device* adev, const si_performance_level* pl,
                                         u8 set[SI_ARB_SET_BYTES]) {
  const u32 ramcfg = RREG32(mmMC_ARB_RAMCFG);
  // The row field counts from 10 bits, and once its top bit is set the count is held at 0x4000. A
  // field of 3 gives 8192 rows; 4 and above give 16384.
  const u32 dram_rows = (ramcfg & 0x20) ? 0x4000 : 1u << (((ramcfg >> 3) & 7) + 10);
  const u32 refresh_rate_shift = (RREG32(mmMC_SEQ_MISC0) & 3) + 3;
  const u64 rate = ((static_cast<u64>(1) << refresh_rate_shift) * pl->sclk * 10 / dram_rows);
  // With 16384 rows, a shift of 3 and an engine clock of 80000, rate is 8 * 80000 * 10 / 16384 =
  // 390 and refresh is (390 - 32) / 64 = 5. Rates up to 32 give 0, as the unsigned subtraction
  // would otherwise wrap.
  const u32 refresh = rate > 32 ? static_cast<u32>((rate - 32) >> 6) : 0;
  // The BIOS call has to come before the register reads, since the set is meant to hold the
  // timings for this pair of clocks.
  zeduve_atomrom_set_engine_dram_timings(adev, pl->sclk, pl->mclk);
  si_put32(set, RREG32(si_mmMC_ARB_DRAM_TIMING));
  si_put32(set + 4, RREG32(si_mmMC_ARB_DRAM_TIMING2));
  set[8] = static_cast<u8>(refresh);
  set[9] = static_cast<u8>(RREG32(si_mmMC_ARB_BURST_TIME) & 0x1F);
  set[10] = set[11] = 0;
  return 0;
}

// Level i goes to arbiter set first_set + i, behind the four bytes that lead the table. Levels are
// sent one at a time, so a failure leaves the earlier sets in SRAM.
int si_do_program_memory_timing_parameters(zeduve_device* adev, zeduve_ps* rps, u32 first_set) {
  si_power_info* pi = si_get_pi(adev);
  const si_ps* ps = si_get_ps(rps);
  for (u32 i = 0; i < ps->performance_level_count; ++i) {
    u8 set[SI_ARB_SET_BYTES];
    int r = si_populate_memory_timing_parameters(adev, &ps->performance_levels[i], set);
    if (!r)
      r = zeduve_si_copy_bytes_to_smc(adev, pi->arb_table_start + 4 + SI_ARB_SET_BYTES * (first_set + i), set,
                                      SI_ARB_SET_BYTES, pi->sram_end);
    if (r) return r;
  }
  return 0;
}

int si_init_smc_spll_table(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  // An address of 0 is taken to mean that there is no table to fill. This return, like the one for
  // a failed allocation, leaves power containment as it was.
  if (!pi->spll_table_start) return -EINVAL;
  auto* table = static_cast<u8*>(kzalloc(SI_SPLL_TABLE_BYTES, GFP_KERNEL));
  if (!table) return -ENOMEM;
  int r = 0;
  for (u32 i = 0; i < 256; ++i) {
    u32 sclk[7];
    // Entry i stands for an engine clock of 512 * i, so the 256 entries reach up to 130560. The
    // divider words come first and the spread words follow 1024 bytes later at the same index.
    r = si_calculate_sclk_params(adev, 512 * i, sclk);
    if (r) break;
    const u32 p_div = (sclk[0] >> 20) & 0x7F;
    const u32 fb_div = (sclk[2] & 0x3FFFFFF) >> 1;
    const u32 clk_s = (sclk[4] >> 4) & 0xFFF;
    const u32 clk_v = (sclk[5] & 0x3FFFFFF) >> 6;
    si_put32(table + 4 * i, (fb_div & 0x1FFF) << 12 | (p_div & 0x7F) << 25);
    si_put32(table + 1024 + 4 * i, (clk_v & 0xFFFFF) | (clk_s & 0xFFF) << 20);
  }
  if (!r) r = zeduve_si_copy_bytes_to_smc(adev, pi->spll_table_start, table, SI_SPLL_TABLE_BYTES, pi->sram_end);
  // Power containment is switched off when the table could not be built or copied, and the error
  // is still returned to the caller.
  if (r) pi->enable_power_containment = false;
  kfree(table);
  return r;
}

namespace {

// The initial state from the boot level (one level at `state`).
int populate_smc_initial_state(zeduve_device* adev, zeduve_ps* boot, u8* state) {
  si_power_info* pi = si_get_pi(adev);
  // Level 0 is read without a check; si_init_smc_table makes sure that the boot state has one.
  const si_performance_level& pl = si_get_ps(boot)->performance_levels[0];
  const auto& c = pi->clock_registers;
  u8* l = state + SI_SW_STATE_HEADER;
  l[2] = static_cast<u8>(pi->boot_pcie_gen);
  // The saved register values are used as they are rather than computed from the clock, so this
  // state describes the PLL setup found in clock_registers.
  const u32 mwords[10] = {c.mpll_func_cntl, c.mpll_func_cntl_1, c.mpll_func_cntl_2, c.mpll_ad_func_cntl,
                          c.mpll_dq_func_cntl, c.mclk_pwrmgt_cntl, c.dll_cntl, c.mpll_ss1, c.mpll_ss2, pl.mclk};
  for (u32 i = 0; i < 10; ++i) si_put32(l + 44 + 4 * i, mwords[i]);
  const u32 swords[7] = {c.cg_spll_func_cntl, c.cg_spll_func_cntl_2, c.cg_spll_func_cntl_3, c.cg_spll_func_cntl_4,
                         c.cg_spll_spread_spectrum, c.cg_spll_spread_spectrum_2, pl.sclk};
  for (u32 i = 0; i < 7; ++i) si_put32(l + 16 + 4 * i, swords[i]);
  l[0] = 0;
  u32 index;
  // A missing voltage is not an error here. The record then keeps the zeros from the memset in
  // si_init_smc_table.
  if (pi->vddc_voltage_table.count && !si_find_voltage_index(&pi->vddc_voltage_table, pl.vddc, &index)) {
    put_voltage(l + 84, pi->vddc_voltage_table.entries[index].value, static_cast<u8>(index),
                pi->vddc_phase_shed_control ? phase_setting(adev, pl.vddc, pl.sclk, pl.mclk) : 0);
    put_voltage(l + 96, si_get_std_voltage_value(adev, index, pl.vddc), static_cast<u8>(index), 0);
  }
  if (pi->vddci_control && !si_find_voltage_index(&pi->vddci_voltage_table, pl.vddci, &index))
    put_voltage(l + 92, pi->vddci_voltage_table.entries[index].value, static_cast<u8>(index), 0);
  if (pi->mvdd_control) {
    u32 m = 0;
    // The boot value picks the first entry that reaches it, unlike populate_mvdd, which goes by
    // the memory clock.
    for (; m < pi->mvdd_voltage_table.count; ++m)
      if (pi->mvdd_voltage_table.entries[m].value >= pi->mvdd_bootup_value) break;
    if (m < pi->mvdd_voltage_table.count) put_voltage(l + 88, pi->mvdd_voltage_table.entries[m].value, u8(m), 0);
  }
  if (is_gddr5(adev)) {
    l[5] = si_get_mclk_frequency_ratio(adev, pl.mclk, false);
    if (pl.mclk > pi->mclk_edc_enable_threshold) l[6] = 0x03;
  }
  si_put32(l + 8, 0x0000FFFF);   // up 0xffff, down 0
  si_put32(l + 12, pi->dsp);
  si_put32(l + 104, 0x3FFF3FFF);
  si_put32(l + 108, 0x7BFF3FFF);
  // This names the arbiter set for the level. si_init_smc_table writes the boot timings starting
  // at that same set, so the two uses of the constant must stay in step.
  l[103] = SI_MC_ARB_SET_INITIAL;
  si_put32(l + 112, pi->max_cu);
  state[0] = 0x01;   // DC compatible
  state[1] = 1;
  return 0;
}

void populate_smc_acpi_state(zeduve_device* adev, const u8* initial, u8* acpi) {
  si_power_info* pi = si_get_pi(adev);
  // The 152 bytes are the state header plus one 148-byte level. The initial state must be complete
  // by now, since whatever is not patched below is inherited from it.
  memcpy(acpi, initial, 152);
  // The copied DC compatible flag is dropped for this state.
  acpi[0] &= ~0x01;
  u8* l = acpi + SI_SW_STATE_HEADER;
  u32 index;
  if (pi->acpi_vddc) {
    // If the voltage is not in the table, the records copied from the initial state stay in place.
    if (!si_find_voltage_index(&pi->vddc_voltage_table, pi->acpi_vddc, &index)) {
      put_voltage(l + 84, pi->vddc_voltage_table.entries[index].value, static_cast<u8>(index), 0);
      put_voltage(l + 96, si_get_std_voltage_value(adev, index, pi->acpi_vddc), static_cast<u8>(index), 0);
    }
    l[2] = static_cast<u8>(pi->acpi_pcie_gen);
    if (pi->acpi_vddci && pi->vddci_voltage_table.count &&
        !si_find_voltage_index(&pi->vddci_voltage_table, pi->acpi_vddci, &index))
      put_voltage(l + 92, pi->vddci_voltage_table.entries[index].value, static_cast<u8>(index), 0);
    // Byte 87 is the phase byte of the VDDC record at 84, which was just written as 0. With both
    // clocks given as 0, the voltage alone decides the phase.
    if (pi->vddc_phase_shed_control) l[87] = phase_setting(adev, pi->acpi_vddc, 0, 0);
  } else {
    // Without an ACPI voltage from the BIOS tables, the lowest voltage recorded for the driver's
    // table takes its place, and the PCIe generation is derived from what the system supports.
    if (!si_find_voltage_index(&pi->vddc_voltage_table, pi->min_vddc_in_table, &index)) {
      put_voltage(l + 84, pi->vddc_voltage_table.entries[index].value, static_cast<u8>(index), 0);
      put_voltage(l + 96, si_get_std_voltage_value(adev, index, pi->min_vddc_in_table), static_cast<u8>(index), 0);
    }
    l[2] = static_cast<u8>(zeduve_get_pcie_gen_support(adev, pi->sys_pcie_mask, pi->boot_pcie_gen, 0));
    if (pi->vddc_phase_shed_control) l[87] = phase_setting(adev, pi->min_vddc_in_table, 0, 0);
  }
  const auto& c = pi->clock_registers;
  // Offset 20 is the second engine PLL word. Its low nine bits become 4 here, where a running
  // level has 2.
  si_put32(l + 20, (c.cg_spll_func_cntl_2 & ~0x1FFu) | 4);
  // Offsets 64 and 68 are the memory power management and DLL words. The two bits that
  // calculate_mclk_params sets for a running DLL are cleared.
  si_put32(l + 64, (c.mclk_pwrmgt_cntl & ~0x300u) | 0x30000);
  si_put32(l + 68, c.dll_cntl & ~(3u << 24));
  // The clock fields that close the engine and memory groups are set to 0, so the copied boot
  // clocks do not remain in this state.
  si_put32(l + 40, 0);
  si_put32(l + 80, 0);
  if (pi->mvdd_control && pi->mvdd_voltage_table.count) put_voltage(l + 88, pi->mvdd_voltage_table.entries[0].value, 0, 0);
  l[0] = 0;
  l[103] = SI_MC_ARB_SET_INITIAL;
}

}  // namespace

// The state table is built in the driver's copy and sent in one piece at the end. It needs the
// SRAM addresses from si_process_firmware_header, the voltage tables and the saved clock registers
// in place. Some soft registers are written on the way, so an error can leave those changed
// although the table itself was not uploaded.
int si_init_smc_table(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  zeduve_ps* boot = adev->pm.dpm.boot_ps;
  u8* t = pi->smc_statetable;
  // Clearing first is required, because the SMIO words below are built by OR and unset voltage
  // records count on being 0.
  memset(t, 0, SI_STATE_TABLE_BYTES);
  // The voltage tables' SMIO words and masks.
  const si_voltage_table* tables[4] = {&pi->vddc_voltage_table, &pi->mvdd_voltage_table, &pi->vddci_voltage_table,
                                       &pi->vddc_phase_shed_table};
  const bool used[4] = {pi->voltage_control, pi->mvdd_control, pi->vddci_control, pi->vddc_phase_shed_control};
  if (!pi->voltage_control_svi2) {
    for (u32 k = 0; k < 4; ++k) {
      // The phase table is left out of this loop, as it has to pass the size checks further down
      // first.
      if (!used[k] || k == 3) continue;
      // The tables share one array of 32 words, so entry e of each is merged into the same word.
      // The limit of 32 keeps the writes below the masks, which begin at 4 + 32 * 4 = 132.
      for (u32 e = 0; e < tables[k]->count && e < 32; ++e)
        si_put32(t + 4 + 4 * e, si_get32(t + 4 + 4 * e) | tables[k]->entries[e].smio_low);
      si_put32(t + 132 + 4 * k, tables[k]->mask_low);
    }
  } else {
    int r = si_write_smc_soft_register(adev, SI_SOFT_SVC_GPIO_ID, pi->svc_gpio_id);
    if (!r) r = si_write_smc_soft_register(adev, SI_SOFT_SVD_GPIO_ID, pi->svd_gpio_id);
    if (!r) r = si_write_smc_soft_register(adev, SI_SOFT_SVI_PLAT_TYPE, 2);
    if (r) return r;
  }
  if (pi->vddc_phase_shed_control) {
    const si_voltage_table& ps = pi->vddc_phase_shed_table;
    const u32 bits = static_cast<u32>(__builtin_popcount(ps.mask_low));
    // The phase table must hold one entry for each combination of its mask bits and one more than
    // the limits table. Two mask bits need 4 entries and 3 limits, which matches the results 0 to
    // 3 of phase_setting.
    if (bits && ps.count == (1u << bits) &&
        adev->pm.dpm.dyn_state.phase_shedding_limits_table.count + 1 == ps.count) {
      for (u32 e = 0; e < ps.count && e < 32; ++e)
        si_put32(t + 4 + 4 * e, si_get32(t + 4 + 4 * e) | ps.entries[e].smio_low);
      si_put32(t + 148 + 12, ps.mask_low);
      if (const int r = si_write_smc_soft_register(adev, SI_SOFT_PHASE_SHEDDING_DELAY, ps.phase_delay)) return r;
    } else {
      // Turning the flag off here makes the levels built later use phase 0 instead of an index
      // into an unusable table. It has to happen before the initial and ACPI states are filled.
      pi->vddc_phase_shed_control = false;
    }
  }
  u32 vi = 0;
  // The index of the first entry that reaches the highest voltage in use is stored; if none does,
  // it is the entry count.
  for (; vi < pi->vddc_voltage_table.count; ++vi)
    if (pi->vddc_voltage_table.entries[vi].value >= pi->max_vddc_in_table) break;
  t[2] = static_cast<u8>(vi);
  const u32 thermal = adev->pm.int_thermal_type;
  t[0] = thermal == THERMAL_TYPE_NONE ? 0xFF
         : (thermal == THERMAL_TYPE_SI || thermal == THERMAL_TYPE_EMC2103_WITH_INTERNAL) ? 0 : 1;
  const u32 caps = adev->pm.dpm.platform_caps;
  u8 flags = 0;
  if (caps & 0x20) flags |= 0x01;
  if (caps & 0x80) flags |= 0x02;
  if (is_gddr5(adev)) flags |= 0x04;
  if ((caps & 0x10000) && adev->pdev->device != 0x6818 && adev->pdev->device != 0x6819) flags |= 0x10;
  if (caps & 0x200000) {
    flags |= 0x40;
    if (const int r = si_write_smc_soft_register(adev, SI_SOFT_VR_HOT_GPIO, adev->pm.dpm.backbias_response_time))
      return r;
  }
  t[1] = flags;
  if (caps & 0x80000) t[3] |= 0x02;
  // This guards the read of level 0 in populate_smc_initial_state.
  if (!boot || !si_get_ps(boot)->performance_level_count) return -EINVAL;
  int r = populate_smc_initial_state(adev, boot, t + SI_STATE_INITIAL);
  if (r) return r;
  populate_smc_acpi_state(adev, t + SI_STATE_INITIAL, t + SI_STATE_ACPI);
  // The ULV and driver states start as copies of the initial one, so both hold a complete state
  // from the first upload.
  memcpy(t + SI_STATE_ULV, t + SI_STATE_INITIAL, 152);
  memcpy(t + SI_STATE_DRIVER, t + SI_STATE_INITIAL, 152);
  // The arbiter sets go out before the state table that refers to them, and a failure here stops
  // the upload.
  r = si_do_program_memory_timing_parameters(adev, boot, SI_MC_ARB_SET_INITIAL);
  if (r) return r;
  return zeduve_si_copy_bytes_to_smc(adev, pi->state_table_start, t, SI_STATE_TABLE_BYTES, pi->sram_end);
}

// --- Memory-controller register table --------------------------------------------------------

namespace {

// Each row pairs a live sequencer register with its LP twin. The first column is what the BIOS
// table names; the second is where the values for the next clock go.
constexpr u16 lp_pairs[14][2] = {
    {si_mmMC_SEQ_RAS_TIMING, si_mmMC_SEQ_RAS_TIMING_LP},   {si_mmMC_SEQ_CAS_TIMING, si_mmMC_SEQ_CAS_TIMING_LP},
    {si_mmMC_SEQ_MISC_TIMING, si_mmMC_SEQ_MISC_TIMING_LP}, {si_mmMC_SEQ_MISC_TIMING2, si_mmMC_SEQ_MISC_TIMING2_LP},
    {si_mmMC_SEQ_PMG_DVS_CMD, si_mmMC_SEQ_PMG_DVS_CMD_LP}, {si_mmMC_SEQ_PMG_DVS_CTL, si_mmMC_SEQ_PMG_DVS_CTL_LP},
    {si_mmMC_SEQ_RD_CTL_D0, si_mmMC_SEQ_RD_CTL_D0_LP},     {si_mmMC_SEQ_RD_CTL_D1, si_mmMC_SEQ_RD_CTL_D1_LP},
    {si_mmMC_SEQ_WR_CTL_D0, si_mmMC_SEQ_WR_CTL_D0_LP},     {si_mmMC_PMG_CMD_EMRS, si_mmMC_SEQ_PMG_CMD_EMRS_LP},
    {si_mmMC_PMG_CMD_MRS, si_mmMC_SEQ_PMG_CMD_MRS_LP},     {si_mmMC_PMG_CMD_MRS1, si_mmMC_SEQ_PMG_CMD_MRS1_LP},
    {si_mmMC_SEQ_WR_CTL_2, si_mmMC_SEQ_WR_CTL_2_LP},       {si_mmMC_SEQ_PMG_TIMING, si_mmMC_SEQ_PMG_TIMING_LP},
};

// A register without a twin stands for itself, so its table entry carries the same address twice.
u16 twin_of(u16 reg) {
  for (const auto& p : lp_pairs)
    if (p[0] == reg) return p[1];
  return reg;
}

}  // namespace

// The BIOS timing table is turned into columns, one per register, with one row per memory clock
// range. Later the conversion picks a row by clock and sends the columns marked as varying.
int si_initialize_mc_reg_table(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  // The twins are first loaded with the live values, so that registers the table does not cover
  // hold the present settings.
  for (const auto& p : lp_pairs) WREG32(p[1], RREG32(p[0]));
  auto* bios = static_cast<zeduve_mc_reg_table*>(kzalloc(sizeof(zeduve_mc_reg_table), GFP_KERNEL));
  if (!bios) return -ENOMEM;
  const u8 module = static_cast<u8>((RREG32(si_mmBIOS_SCRATCH_4) >> 16) & 0xFF);
  int r = zeduve_atomrom_init_mc_reg_table(adev, module, bios);
  si_mc_reg_table* t = &pi->mc_reg_table;
  *t = {};
  // The sizes come from the BIOS, so they are checked against the fixed arrays before anything is
  // copied.
  if (!r && (bios->last > SI_MC_REG_ARRAY || bios->num_entries > 16)) r = -EINVAL;
  if (!r) {
    t->num_entries = bios->num_entries;
    u32 j = 0;
    for (u32 i = 0; i < bios->last && !r; ++i) {
      const u16 reg = bios->mc_reg_address[i].s1;
      // The helper claims the next free column. One BIOS register can need up to three columns, so
      // the table may fill up even though bios->last passed its check. It then records the error
      // and returns an index that makes the fill loops below do nothing.
      auto add = [&](u16 s1, u16 s0) -> u32 {
        if (j >= SI_MC_REG_ARRAY) {
          r = -EINVAL;
          return SI_MC_REG_ARRAY;
        }
        t->mc_reg_address[j].s1 = s1;
        t->mc_reg_address[j].s0 = s0;
        return j++;
      };
      if (reg == si_mmMC_SEQ_MISC1) {
        const u32 emrs = RREG32(si_mmMC_PMG_CMD_EMRS), mrs = RREG32(si_mmMC_PMG_CMD_MRS);
        u32 k = add(si_mmMC_PMG_CMD_EMRS, si_mmMC_SEQ_PMG_CMD_EMRS_LP);
        // One BIOS word feeds two mode register commands: the high half goes to EMRS and the low
        // half to MRS, each below the upper half of its live register. A word of 0x12345678 gives
        // 0x1234 in EMRS and 0x5678 in MRS.
        for (u32 e = 0; e < t->num_entries && k < SI_MC_REG_ARRAY; ++e)
          t->mc_reg_table_entry[e].mc_data[k] = (emrs & 0xFFFF0000u) | bios->mc_reg_table_entry[e].mc_data[i] >> 16;
        k = add(si_mmMC_PMG_CMD_MRS, si_mmMC_SEQ_PMG_CMD_MRS_LP);
        for (u32 e = 0; e < t->num_entries && k < SI_MC_REG_ARRAY; ++e) {
          u32 v = (mrs & 0xFFFF0000u) | (bios->mc_reg_table_entry[e].mc_data[i] & 0xFFFF);
          if (!is_gddr5(adev)) v |= 0x100;
          t->mc_reg_table_entry[e].mc_data[k] = v;
        }
        if (!is_gddr5(adev)) {
          // Memory other than GDDR5 also gets the high half on its own through the auto command
          // register, which has no separate twin.
          k = add(si_mmMC_PMG_AUTO_CMD, si_mmMC_PMG_AUTO_CMD);
          for (u32 e = 0; e < t->num_entries && k < SI_MC_REG_ARRAY; ++e)
            t->mc_reg_table_entry[e].mc_data[k] = bios->mc_reg_table_entry[e].mc_data[i] >> 16;
        }
      } else if (reg == si_mmMC_SEQ_RESERVE_M) {
        const u32 mrs1 = RREG32(si_mmMC_PMG_CMD_MRS1);
        const u32 k = add(si_mmMC_PMG_CMD_MRS1, si_mmMC_SEQ_PMG_CMD_MRS1_LP);
        for (u32 e = 0; e < t->num_entries && k < SI_MC_REG_ARRAY; ++e)
          t->mc_reg_table_entry[e].mc_data[k] = (mrs1 & 0xFFFF0000u) | (bios->mc_reg_table_entry[e].mc_data[i] & 0xFFFF);
      } else {
        const u32 k = add(reg, twin_of(reg));
        for (u32 e = 0; e < t->num_entries && k < SI_MC_REG_ARRAY; ++e)
          t->mc_reg_table_entry[e].mc_data[k] = bios->mc_reg_table_entry[e].mc_data[i];
      }
    }
    for (u32 e = 0; e < t->num_entries; ++e) t->mc_reg_table_entry[e].mclk_max = bios->mc_reg_table_entry[e].mclk_max;
    t->last = static_cast<u8>(j);
    // A column is marked when any two neighbouring rows differ. Registers with the same value at
    // each clock are not sent, and a table with a single row marks none.
    for (u32 k = 0; k < j; ++k)
      for (u32 e = 1; e < t->num_entries; ++e)
        if (t->mc_reg_table_entry[e].mc_data[k] != t->mc_reg_table_entry[e - 1].mc_data[k]) {
          t->valid_flag = static_cast<u16>(t->valid_flag | 1u << k);
          break;
        }
  }
  kfree(bios);
  // Dynamic memory timing is given up when the table cannot be built.
  if (r) pi->dynamic_ac_timing = false;
  return r;
}

// The row is the first whose mclk_max reaches the level's memory clock. With limits of 40000,
// 80000 and 125000, a clock of 60000 takes row 1, and 130000, above them all, takes the last row.
void si_convert_mc_reg_table_entry_to_smc(zeduve_device* adev, const si_performance_level* pl, u8* set) {
  si_power_info* pi = si_get_pi(adev);
  const si_mc_reg_table* t = &pi->mc_reg_table;
  memset(set, 0, SI_MC_REG_SET_BYTES);
  if (!t->num_entries) return;
  u32 e = 0;
  for (; e < t->num_entries; ++e)
    if (pl->mclk <= t->mc_reg_table_entry[e].mclk_max) break;
  if (e == t->num_entries) e = t->num_entries - 1;
  u32 j = 0;
  // The marked values are packed without gaps. si_populate_mc_reg_table packs the register
  // addresses with the same test and order, so value j belongs to address j; changing one loop
  // alone would put values in the wrong registers.
  for (u32 k = 0; k < t->last && j < SI_MC_REG_ARRAY; ++k)
    if (t->valid_flag & (1u << k)) si_put32(set + 4 * j++, t->mc_reg_table_entry[e].mc_data[k]);
}

// The table holds a count, the list of register address pairs and then the value sets. Set 0 is
// the boot level, and sets from 3 on belong to the performance levels, filled with the boot
// state's until si_upload_mc_reg_table replaces them.
int si_populate_mc_reg_table(zeduve_device* adev, zeduve_ps* boot) {
  si_power_info* pi = si_get_pi(adev);
  const si_mc_reg_table* t = &pi->mc_reg_table;
  u8* m = pi->smc_mc_reg_table;
  memset(m, 0, SI_MC_REG_TABLE_BYTES);
  if (const int r = si_write_smc_soft_register(adev, SI_SOFT_SEQ_INDEX, 1)) return r;
  u32 j = 0;
  for (u32 k = 0; k < t->last && j < SI_MC_REG_ARRAY; ++k)
    if (t->valid_flag & (1u << k)) {
      si_put16(m + 4 + 4 * j, t->mc_reg_address[k].s0);
      si_put16(m + 6 + 4 * j, t->mc_reg_address[k].s1);
      ++j;
    }
  m[0] = static_cast<u8>(j);
  const si_ps* bps = si_get_ps(boot);
  si_convert_mc_reg_table_entry_to_smc(adev, &bps->performance_levels[0], m + SI_MC_REG_SETS_AT);
  // Sets 1 and 2 from the first BIOS entry.
  si_performance_level first = {};
  // Using the row's own limit as the clock makes the conversion choose row 0, since the comparison
  // includes equality.
  first.mclk = t->num_entries ? t->mc_reg_table_entry[0].mclk_max : 0;
  si_convert_mc_reg_table_entry_to_smc(adev, &first, m + SI_MC_REG_SETS_AT + SI_MC_REG_SET_BYTES);
  si_convert_mc_reg_table_entry_to_smc(adev, &first, m + SI_MC_REG_SETS_AT + 2 * SI_MC_REG_SET_BYTES);
  for (u32 i = 0; i < bps->performance_level_count && 3 + i < SI_MC_REG_SETS; ++i)
    si_convert_mc_reg_table_entry_to_smc(adev, &bps->performance_levels[i],
                                         m + SI_MC_REG_SETS_AT + (3 + i) * SI_MC_REG_SET_BYTES);
  return zeduve_si_copy_bytes_to_smc(adev, pi->mc_reg_table_start, m, SI_MC_REG_TABLE_BYTES, pi->sram_end);
}

// A new power state replaces just the sets from 3 on, in the driver's copy and in SRAM. The
// address list and the first three sets are not sent again, so si_populate_mc_reg_table must have
// run before.
int si_upload_mc_reg_table(zeduve_device* adev, zeduve_ps* rps) {
  si_power_info* pi = si_get_pi(adev);
  const si_ps* ps = si_get_ps(rps);
  u8* m = pi->smc_mc_reg_table;
  const u32 first = SI_MC_REG_SETS_AT + 3 * SI_MC_REG_SET_BYTES;
  for (u32 i = 0; i < ps->performance_level_count && 3 + i < SI_MC_REG_SETS; ++i)
    si_convert_mc_reg_table_entry_to_smc(adev, &ps->performance_levels[i], m + first + i * SI_MC_REG_SET_BYTES);
  return zeduve_si_copy_bytes_to_smc(adev, pi->mc_reg_table_start + first, m + first,
                                     SI_MC_REG_SET_BYTES * ps->performance_level_count, pi->sram_end);
}

}  // namespace orv
