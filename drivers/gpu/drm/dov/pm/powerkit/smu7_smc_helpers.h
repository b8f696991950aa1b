// Table steps that the SMU 7 managers (CI, Vuzera, Vivur) share in meaning:
// the fan table the firmware runs the fan from, and the driver's MC register
// table read from the video BIOS (CI form).  Each manager copies the results to
// SMC RAM through its own window; warnings go through the manager's own
// format (one "%s" for the message).
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/ci_smc_tables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"

namespace orv::pk {

// The SMU 7 back end's saved clock registers (`clock_registers`), in the
// order it keeps them.
enum smu7_saved_clock : u32 {
  SMU7_CLK_SPLL_FUNC_CNTL = 0, SMU7_CLK_SPLL_FUNC_CNTL_2, SMU7_CLK_SPLL_FUNC_CNTL_3, SMU7_CLK_SPLL_FUNC_CNTL_4,
  SMU7_CLK_SPLL_SPREAD_SPECTRUM, SMU7_CLK_SPLL_SPREAD_SPECTRUM_2, SMU7_CLK_DLL_CNTL, SMU7_CLK_MCLK_PWRMGT_CNTL,
  SMU7_CLK_MPLL_AD_FUNC_CNTL, SMU7_CLK_MPLL_DQ_FUNC_CNTL, SMU7_CLK_MPLL_FUNC_CNTL, SMU7_CLK_MPLL_FUNC_CNTL_1,
  SMU7_CLK_MPLL_FUNC_CNTL_2, SMU7_CLK_MPLL_SS1, SMU7_CLK_MPLL_SS2, SMU7_CLK_COUNT,
};
static_assert(SMU7_CLK_COUNT == sizeof(smu7_hwmgr::clock_registers) / sizeof(u32));

// Builds the fan table for a firmware whose fan table sits at
// `fan_table_start`.  False when the firmware is not to run the fan: the
// capability is off, or the table cannot be built (then the microcode fan
// control capability is cleared and the driver keeps the fan).
bool smu7_build_fan_table(pp_hwmgr* hwmgr, u32 fan_table_start, smc_fan_table* t, const char* warn_fmt);

// The curve fields of a fan table for the Vivur and Duva managers (the
// curve's temperatures rise; the caller has checked): temperatures in
// degrees, slopes in duty units per degree x 16 (in 32 bits, as those
// managers compute them), the minimum and full duty, the hysteresis and
// response limit, the refresh period and the temperature source, in SMC
// byte order.  The fan table record has the Vivur/Duva field names.
template <class Fan>
void smu7_fill_fan_curve(const pp_fan_info& f, u32 duty100, u32 refresh_period, u8 temp_src, Fan* t) {
  const u32 t_diff1 = u32(f.usTMed) - f.usTMin, t_diff2 = u32(f.usTHigh) - f.usTMed;
  const u32 pwm_diff1 = u32(f.usPWMMed) - f.usPWMMin, pwm_diff2 = u32(f.usPWMHigh) - f.usPWMMed;
  t->fdo_mode = 0;
  t->temp_min = smu7_to_smc16(u16((u32(f.usTMin) + 50) / 100));
  t->temp_med = smu7_to_smc16(u16((u32(f.usTMed) + 50) / 100));
  t->temp_max = smu7_to_smc16(u16((u32(f.usTMax) + 50) / 100));
  t->slope1 = smu7_to_smc16(u16(((16u * pwm_diff1 * duty100) / t_diff1 + 50) / 100));
  t->slope2 = smu7_to_smc16(u16(((16u * pwm_diff2 * duty100) / t_diff2 + 50) / 100));
  t->fdo_min = smu7_to_smc16(u16(u32(f.usPWMMin) * duty100 / 10000));
  t->hyst_up = smu7_to_smc16(1);
  t->hyst_down = smu7_to_smc16(f.ucTHyst);
  t->hyst_slope = smu7_to_smc16(1);
  t->temp_resp_lim = smu7_to_smc16(5);
  t->refresh_period = smu7_to_smc32(refresh_period);
  t->fdo_max = smu7_to_smc16(u16(duty100));
  t->temp_src = temp_src;
}

// The driver's MC register table from the video BIOS, with the low-power
// shadows, the special registers and the valid flags, for the CI form: the
// memory module from BIOS scratch 4 (one past a byte is passed as 0xFF),
// GDDR5 from the device's memory type.  0, -12 or -22.
int smu7_init_ci_mc_reg_table(pp_hwmgr* hwmgr, ci_mc_reg_table* t, const char* warn_fmt);

// Rewrites one field (1 or 2 bytes, already in SMC byte order) of a table
// in SMC RAM at `addr`, keeping the rest of its aligned word.
void smu7_rewrite_smc_field(pp_hwmgr* hwmgr, u32 addr, u32 value, u32 size);

// The profile's activity target and hysteresis into `count` levels of the
// image whose copy in SMC RAM starts at `levels_addr`: each field that
// differs is set in the image and rewritten in SMC RAM (activity, then the
// up and the down hysteresis).  The level record has the fields
// `activity_level` (SMC order), `up_hyst` and `down_hyst`.
template <class Level>
void smu7_update_level_settings(pp_hwmgr* hwmgr, Level* levels, u32 count, u32 levels_addr, u16 activity, u8 up,
                                u8 down) {
  for (u32 i = 0; i < count; i++) {
    Level& l = levels[i];
    const u32 at = levels_addr + i * u32(sizeof(Level));
    const u16 a = smu7_to_smc16(activity);
    if (l.activity_level != a) {
      l.activity_level = a;
      smu7_rewrite_smc_field(hwmgr, at + u32(offsetof(Level, activity_level)), a, 2);
    }
    if (l.up_hyst != up || l.down_hyst != down) {
      l.up_hyst = up;
      l.down_hyst = down;
      smu7_rewrite_smc_field(hwmgr, at + u32(offsetof(Level, up_hyst)), up, 1);
      smu7_rewrite_smc_field(hwmgr, at + u32(offsetof(Level, down_hyst)), down, 1);
    }
  }
}

// Gives the manager a zeroed record of `record_bytes` (its SMU 7 common
// part first) and sets up the common part's buffers; the record is freed
// again when they cannot be had.  0, -12 or -22.
int smu7_init_manager_record(pp_hwmgr* hwmgr, u32 record_bytes);

// The clock words of the ACPI levels in the CI records (CI and Vuzera),
// from the back end's saved clock registers, in SMC byte order: the engine
// PLL held in reset and bypassed, its other words and spread as saved; the
// memory DLL's reset bits cleared, the memory PLL and its spread as saved.
void smu7_ci_acpi_clock_words(const smu7_hwmgr* d, ci_smc_acpi_level* sclk, ci_smc_memory_level* mclk);

// What the managers' look-ups of a level's standard voltages do their own
// way: the message formats (one "%s" each) and two rules.
struct smu7_sidd_rules {
  const char* missing_fmt;   // rate-limited warning: no SCLK/VDDC table
  const char* info_fmt;      // the fall-backs to the level's own voltage
  bool evv_records;          // leakage record: vddc1/vddc2, else vddc/leakage
  bool empty_cac_is_none;    // a CAC table without records counts as none
};

// The standard high- and low-leakage voltages (x4) of a VDDC level: from
// the CAC leakage record at the place of the level's voltage in the
// SCLK/VDDC table (a record of that voltage, else the first above it; the
// last CAC record past the CAC table's end).  Both stay at the voltage x4
// where the tables do not say.  -22 without the SCLK/VDDC table.
int smu7_std_voltage_sidd(pp_hwmgr* hwmgr, u16 voltage, u16* hi, u16* lo, const smu7_sidd_rules& rules);

// The ULV voltage offset (mV) below the first SCLK/VDDC record (0 without
// one, or when the ULV voltage is above it), from the board's ULV voltage.
// A board without a ULV voltage has no ULV: `*have` false and the back end
// marks ULV unsupported.  A failed look-up: the warning "can not get ULV
// voltage value" and its code.
int smu7_ulv_voltage_offset(pp_hwmgr* hwmgr, const char* warn_fmt, bool* have, u32* offset);

// The offset fields of a ULV record: VID steps on an SVI2 rail, else mV
// (SMC order), the other one 0; one phase.
template <class Ulv>
void smu7_set_ulv_offset(const smu7_hwmgr* d, u32 offset, Ulv* ulv) {
  if (d->vddc_control == SMU7_VOLTAGE_CONTROL_BY_SVID2) {
    ulv->vddc_offset_vid = u8(offset * 100 / 625);
    ulv->vddc_offset = 0;
  } else {
    ulv->vddc_offset = smu7_to_smc16(u16(offset));
    ulv->vddc_offset_vid = 0;
  }
  ulv->vddc_phase = 1;
}

struct atomctrl_sclk_dividers_vi;

// The engine PLL's two spread-spectrum words (host order) of a graphics
// level at `clock` with the dividers `div`, for the Vivur and Vuzera
// builds: the back end's saved words, with the BIOS's spread for the VCO
// frequency put in when engine spread spectrum is on and the BIOS gives a
// rate (the modulation depth product is kept in 32 bits, as those builds
// compute it; the CI build computes it wider and keeps its own step).
void smu7_engine_spread_words(pp_hwmgr* hwmgr, u32 clock, const atomctrl_sclk_dividers_vi& div, u32* ss, u32* ss2);

struct atomctrl_mpll_params;

// The memory PLL words of a memory level in the CI record (CI and Vuzera),
// in SMC byte order, from the back end's saved registers and the BIOS's
// PLL parameters `p`: bandwidth, feedback divider and VCO mode, post
// divider (and, on GDDR5, the DQ word's post divider and YCLK select), DLL
// speed and state (`dll_on`), and the spread words `ss1`/`ss2` (host order)
// the manager computed.
void smu7_ci_mpll_words(const smu7_hwmgr* d, const atomctrl_mpll_params& p, bool dll_on, u32 ss1, u32 ss2,
                        ci_smc_memory_level* l);

// The voltage of the first record of a clock/voltage dependency table whose
// clock reaches `clock`, else of the last record.  -22 for a missing table
// or one without records.
int smu7_dependency_voltage(const phm_clock_voltage_dependency_table* t, u32 clock, u32* voltage);

// The VDDC phase count of a graphics (or, with `memory`, memory) clock:
// with phase shedding on and a limits table, the index of the first limit
// above the clock; 1 otherwise and when no limit is above it.
u32 smu7_vddc_phases(const pp_hwmgr* hwmgr, u32 clock, bool memory);

// Whether a memory level keeps the memory DLL on: the back end's default
// for GDDR5 past 400 MHz (`dll_default_on`); else the DLL state bit of the
// memory sequencer's word for the level's strobe ratio (below the ratio
// threshold of MISC7 the one of MISC6, else of MISC5; MISC5 without GDDR5).
bool smu7_mclk_dll_on(pp_hwmgr* hwmgr, u32 mclk, bool gddr5, bool dll_default_on);

// The memory arbiter's words after the video BIOS has programmed the DRAM
// timings of one graphics and memory clock pair, as read (each generation
// keeps its own fields of them in its arbiter table).
struct smu7_arb_words {
  u32 dram_timing;
  u32 dram_timing2;
  u32 burst_time;
};

// For every graphics level i below `sclk_levels` and memory level j below
// `mclk_levels` of the SMU 7 back end: the BIOS programs the DRAM timings
// of the pair, and `store(ctx, i, j, words)` keeps the arbiter's words.  A
// failed BIOS call: the warning "Error calling VBIOS to set DRAM_TIMING."
// and its code, the pairs after it left alone.
int smu7_read_arb_timings(pp_hwmgr* hwmgr, u32 sclk_levels, u32 mclk_levels, const char* warn_fmt,
                          void (*store)(void* ctx, u32 i, u32 j, const smu7_arb_words& words), void* ctx);

// The steps below take the CI driver table or a later generation's copy of
// it (`ci_mc_reg_table`, `vivur_mc_reg_table`: the same fields), and the
// generation's SMC address record (s0 shadow, s1 register).

// The address pairs of the registers whose valid flag is set, in SMC byte
// order, into `out` (room for `capacity`), and their number in `count`.
// More than fit: the out-of-boundary warning, `failed_msg` (the texts
// differ between managers) and -22.
template <class Table, class Address>
int smu7_ci_mc_reg_addresses(const Table& t, Address* out, u32 capacity, u8* count, const char* warn_fmt,
                             const char* failed_msg);

// One data set of the SMC MC register table for a memory clock: the values,
// in SMC byte order and address-pair order, of the registers whose valid
// flag is set, from the first entry whose maximum clock reaches `mclk` (the
// last entry when none does).  A table without entries gives zeros.
template <class Table>
void smu7_ci_mc_reg_data_set(const Table& t, u32 mclk, u32 out[CI_MAX_MC_REGISTERS]);

// The driver's MC register table from the video BIOS entry of memory module
// `module`, for the manager that reads the module and the memory type its
// own way.  0, -12 or -22.
template <class Table>
int smu7_init_mc_reg_table(pp_hwmgr* hwmgr, Table* t, u8 module, bool gddr5, const char* warn_fmt);

}  // namespace orv::pk
