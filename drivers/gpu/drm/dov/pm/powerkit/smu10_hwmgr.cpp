// The SMU10 hardware-manager back end (Daded).
#include "drivers/gpu/drm/dov/pm/powerkit/smu10_hwmgr.h"

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu10_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gc9.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu10.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv::pk {

// Drives the clocks, power islands and workload hints of an SMU10 chip by sending messages to its
// SMU firmware, and answers clock and sensor questions from cached tables or fresh queries.
// smu10_init_function_pointers installs the function table through which the file's local handlers
// are reached. Backend init allocates the smu10_hwmgr state, copies the firmware's clock table and
// derives the clock tables and GFX limits from it; most handlers then fetch that state through
// be(). Stored table clocks and GFX limits are in units of 10 kHz, the clock messages mostly take
// MHz and the display interface uses kHz, so the factors 100, 10 and 1000 convert between them.
#define PK_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)

namespace {

using clock_table = phm_clock_voltage_dependency_table;

// Clock types of the display interface and of the clock-level operations.
enum : u32 {
  CLK_DISPLAY = 1,
  CLK_MEMORY = 3,
  CLK_FCLK = 4,   // the display's DCEF type: the fabric clock here
  CLK_SOCCLK = 5,
  CLK_PHY = 7,
  CLK_DCEF = 8,   // the display's DCF type: the DCEF clock here
  CLK_TYPE9 = 9,
};
enum : u32 { PP_SCLK = 0, PP_MCLK = 1, OD_SCLK = 8, OD_RANGE = 11 };
enum : u32 { EDIT_SCLK_TABLE = 0, RESTORE_DEFAULT = 4, COMMIT_TABLE = 5 };
enum : int { SENSOR_GFX_SCLK = 0, SENSOR_GPU_LOAD = 7, SENSOR_GFX_MCLK = 9, SENSOR_GPU_TEMP = 10, SENSOR_VCN = 23 };

// The comparison with this version is inclusive: firmware up to and including it gets no forced
// performance levels.
constexpr u32 kOldFirmware = 0x1E36FF;
constexpr u32 kSclkMiddle = 700;   // MHz, the middle of the three SCLK levels
constexpr u32 kPageSize = 4096;    // the front end's text buffers
constexpr u32 kFeatureGfxoff = 1u << 15;
constexpr u32 kPgSupportGfx = 1u << 0;

// Tables used when the SMU reports no DCEF clocks: {MHz, voltage}.
struct builtin_entry {
  u32 mhz, vol;
};
constexpr builtin_entry kDcefclk[] = {{300, 2600}, {600, 3200}, {600, 3600}};
constexpr builtin_entry kSocclk[] = {{478, 2600}, {722, 3200}, {722, 3600}};
constexpr builtin_entry kFclk[] = {{400, 2600}, {1200, 3200}, {1200, 3600}};
constexpr builtin_entry kDispclk[] = {{435, 2600}, {661, 3200}, {1086, 3600}};
constexpr builtin_entry kType9clk[] = {{435, 2600}, {661, 3200}, {661, 3600}};
constexpr builtin_entry kPhyclk[] = {{540, 2600}, {810, 3200}, {810, 3600}};

// Returns null both for a missing manager and for one whose backend is not allocated, so a handler
// needs one test for the two cases.
smu10_hwmgr* be(pp_hwmgr* h) { return h ? static_cast<smu10_hwmgr*>(h->backend) : nullptr; }

int send(pp_hwmgr* h, u16 msg) { return smum_send_msg_to_smc(h, msg, nullptr); }
int send(pp_hwmgr* h, u16 msg, u32 param) { return smum_send_msg_to_smc_with_parameter(h, msg, param, nullptr); }
int query(pp_hwmgr* h, u16 msg, u32* answer) { return smum_send_msg_to_smc(h, msg, answer); }

// Allocates one block for the count and the n records behind it. The memory is zeroed and the
// count is set here, so callers can fill entries[0] to entries[n - 1] straight away. The caller
// owns the table and releases it with free_table.
clock_table* alloc_table(u32 n) {
  auto* t = static_cast<clock_table*>(kzalloc(sizeof(u32) + n * sizeof(phm_clock_voltage_dependency_record), GFP_KERNEL));
  if (t) t->count = n;
  return t;
}

// Converts firmware entries from MHz to units of 10 kHz: a freq of 1200 is stored as 120000.
// Entries with a freq of 0 are kept, so the count stays n and the query functions have to skip
// them. The source array must hold at least n entries.
clock_table* table_from_smu(const smu10_clock_entry* e, u32 n) {
  clock_table* t = alloc_table(n);
  if (!t) return nullptr;
  for (u32 i = 0; i < n; i++) t->entries[i] = {e[i].freq * 100, e[i].vol};
  return t;
}

// The array length is deduced from the argument, so a built-in table can grow or shrink without a
// separate count to keep in step.
template <u32 N>
clock_table* table_from_builtin(const builtin_entry (&e)[N]) {
  clock_table* t = alloc_table(N);
  if (!t) return nullptr;
  for (u32 i = 0; i < N; i++) t->entries[i] = {e[i].mhz * 100, e[i].vol};
  return t;
}

// Takes the address of the owner's pointer so that it can be cleared after the free; a second call
// then frees null, which kfree accepts.
void free_table(clock_table** t) {
  kfree(*t);
  *t = nullptr;
}

void init_clock_tables(smu10_hwmgr* d) {
  const smu10_dpm_clocks& c = d->smu_clock_table;
  // A first DCEF clock of 0 means the firmware gave no usable table, and the built-in ones are
  // used instead. There is no built-in memory table, so memclk_table stays null in that case and a
  // query for memory clocks ends in -EINVAL.
  if (c.dcef_clocks[0].freq) {
    // The lengths 4, 8, 4 and 4 must not exceed the arrays in smu10_dpm_clocks, because
    // table_from_smu reads exactly that many entries.
    d->dcefclk_table = table_from_smu(c.dcef_clocks, 4);
    d->socclk_table = table_from_smu(c.soc_clocks, 8);
    d->fclk_table = table_from_smu(c.fclocks, 4);
    d->memclk_table = table_from_smu(c.mem_clocks, 4);
  } else {
    d->dcefclk_table = table_from_builtin(kDcefclk);
    d->socclk_table = table_from_builtin(kSocclk);
    d->fclk_table = table_from_builtin(kFclk);
  }
  // These three tables come from the built-in values in both cases, even when the firmware
  // supplied the others.
  d->dispclk_table = table_from_builtin(kDispclk);
  d->type9_clock_table = table_from_builtin(kType9clk);
  d->phyclk_table = table_from_builtin(kPhyclk);
}

// Covers a failed allocation as well as a failed table copy at init: either leaves a null pointer,
// which the helpers below turn into a clock of 0.
bool has_entries(const clock_table* t) { return t && t->count; }
u32 first_clock(const clock_table* t) { return has_entries(t) ? t->entries[0].clk : 0; }
// Takes the last entry as it stands, which is the highest clock only while the table is in
// ascending order.
u32 last_clock(const clock_table* t) { return has_entries(t) ? t->entries[t->count - 1].clk : 0; }

// Gives callers a configuration they can read without a null test. With no display configuration
// set, the shared all-zero one applies, so minimum clocks and display count read as 0 and the
// chip's own limits win in the comparisons.
const zeduve_pp_display_configuration* display_of(pp_hwmgr* h) {
  static const zeduve_pp_display_configuration kNone{};
  return h->display_config ? h->display_config : &kNone;
}

// Sets a clock through a cached field: nothing is sent when it is unchanged.
int cached_send(pp_hwmgr* h, u32* field, u32 value, u16 msg, bool zero_too) {
  // zero_too decides what a value of 0 means. With it, 0 is an ordinary value and is sent if the
  // cached one differs; without it, 0 means no request and leaves the cached value alone.
  if ((value || zero_too) && value != *field) {
    *field = value;
    send(h, msg, value);
  }
  return 0;
}

// The zero test is needed because the count-zeros builtins are undefined for 0. A mask of 0b0110
// gives 1 here and 2 from highest_bit; an empty mask gives 0 from both and so selects level 0.
u32 lowest_bit(u32 mask) { return mask ? u32(__builtin_ctz(mask)) : 0; }
u32 highest_bit(u32 mask) { return mask ? 31u - u32(__builtin_clz(mask)) : 0; }

// Appends to a text buffer of the front end's page size.
[[gnu::format(printf, 3, 4)]] void emit(char* buf, int* size, const char* fmt, ...) {
  // vscnprintf returns the characters really stored, without the terminator, so size never passes
  // 4095 and the next call always appends inside the page. Output that does not fit is cut off.
  if (*size >= int(kPageSize)) return;
  va_list args;
  va_start(args, fmt);
  *size += vscnprintf(buf + *size, kPageSize - u32(*size), fmt, args);
  va_end(args);
}

// Both the register address and the access itself need the hardware block, which is why ip is
// passed twice.
u32 read_reg(zeduve_device* adev, u32 ip, u32 off) {
  return soc15_rlc_rreg(adev, soc15_reg(adev, ip, 0, 0, off), SOC15_RLC_PLAIN, ip);
}

// Callback that pp_tables_get_entry receives from smu10_dpm_get_pp_table_entry. It records index +
// 1 as the level count, so after a run over indexes 0 and 1 the state holds two levels.
int smu10_get_clock_info(pp_hwmgr*, pp_hw_power_state* hw_ps, unsigned int index, const void*) {
  auto* ps = reinterpret_cast<smu10_power_state*>(hw_ps);
  // The level index comes from the power table: keep it inside the state.
  if (index >= SMU10_MAX_HARDWARE_POWERLEVELS) return -EINVAL;
  ps->levels[index].engine_clock = 0;
  ps->levels[index].vddc_index = 0;
  ps->level = index + 1;
  return 0;
}

}  // namespace

// Fills the watermark table: display-interface set i goes to row i of set 1
// (DCEF and memory clocks), memory-interface set i to row i of set 0 (SOC
// and memory clocks), all in MHz, each row with its set id.
int smu_set_watermarks_for_clocks_ranges(u8* table, const pp_wm_sets_soc15* ranges) {
  // Each interface owns four rows of the table. A fifth display set would be written past row 7
  // and a fifth memory set into the display rows, so larger counts are refused before anything is
  // written.
  if (!table || !ranges || ranges->num_wm_dmif_sets > 4 || ranges->num_wm_mcif_sets > 4) return -EINVAL;
  auto row = [&](u32 set, u32 i, u32 min_clk, u32 max_clk, u32 min_mem, u32 max_mem, u32 id) {
    // A row takes 12 bytes and a set four rows: display set 2 goes to row 2 of set 1, which starts
    // at (1 * 4 + 2) * 12 = byte 72.
    u8* r = table + (set * 4 + i) * 12;
    // kHz become MHz and must fit 16 bits. A clock of 600000 kHz becomes 600, or 0x0258, and is
    // stored low byte first as 0x58, 0x02.
    const u16 v[4] = {u16(min_clk / 1000), u16(max_clk / 1000), u16(min_mem / 1000), u16(max_mem / 1000)};
    for (u32 k = 0; k < 4; k++) {
      r[2 * k] = u8(v[k]);
      r[2 * k + 1] = u8(v[k] >> 8);
    }
    // Byte 8 holds the set id. Bytes 9 to 11 are not written here, and rows without a matching
    // range keep their previous contents.
    r[8] = u8(id);
  };
  for (u32 i = 0; i < ranges->num_wm_dmif_sets; i++) {
    const auto& s = ranges->dmif[i];
    row(1, i, s.wm_min_dcfclk_khz, s.wm_max_dcfclk_khz, s.wm_min_memclk_khz, s.wm_max_memclk_khz, s.wm_set_id);
  }
  for (u32 i = 0; i < ranges->num_wm_mcif_sets; i++) {
    const auto& s = ranges->mcif[i];
    row(0, i, s.wm_min_socclk_khz, s.wm_max_socclk_khz, s.wm_min_memclk_khz, s.wm_max_memclk_khz, s.wm_set_id);
  }
  return 0;
}

namespace {

// --- Life cycle ---------------------------------------------------------------

int smu10_hwmgr_backend_init(pp_hwmgr* hwmgr) {
  auto* d = static_cast<smu10_hwmgr*>(kzalloc(sizeof(smu10_hwmgr), GFP_KERNEL));
  if (!d) return -ENOMEM;
  // Stored before the first SMU access so that later handlers and the fini path can find the
  // state. The block is zeroed, so tables that are never built are null and can be passed to
  // free_table.
  hwmgr->backend = d;
  phm_cap_unset(hwmgr, phm_cap_sclk_deep_sleep);
  phm_cap_unset(hwmgr, phm_cap_sclk_throttle_low_notification);
  phm_cap_set(hwmgr, phm_cap_powerkit_support);

  // A failed copy is not fatal: init goes on with null clock tables and GFX limits of 0, and the
  // code that reads the tables has to cope with that.
  if (smum_smc_table_manager(hwmgr, reinterpret_cast<u8*>(&d->smu_clock_table), SMU10_CLOCKTABLE, true)) {
    PK_WARN("Attempt to copy clock table from smc failed");
  } else {
    init_clock_tables(d);
    u32 mhz = 0;
    query(hwmgr, SMU10_MSG_GetMinGfxclkFrequency, &mhz);
    // Rounds down to whole steps of 10 MHz and converts to units of 10 kHz: 1305 MHz gives 130 *
    // 1000 = 130000, that is 1300 MHz.
    d->gfxclk_min_limit = (mhz / 10) * 1000;
    // Cleared so that the minimum read above cannot be taken for the maximum if the next query
    // delivers no answer.
    mhz = 0;
    query(hwmgr, SMU10_MSG_GetMaxGfxclkFrequency, &mhz);
    d->gfxclk_max_limit = (mhz / 10) * 1000;
  }

  clock_table* dal = alloc_table(8);
  if (!dal) {
    pr_err("zeduve: Can not allocate memory!\n");
  } else {
    // Maps eight placeholder clocks 1 to 8 to the voltage indexes 0 to 7. The manager holds this
    // table, not the backend state, so fini frees it separately.
    for (u32 i = 0; i < 8; i++) dal->entries[i] = {i + 1, i};
    hwmgr->vddc_dep_on_dal_pwrl = dal;
  }

  hwmgr->hw_activity_perf_levels = 8;
  hwmgr->min_clocks_reduction_percent = 50;
  // 700 MHz and 933 MHz in units of 10 kHz, the same GFX and fabric clocks that
  // PP_LEVEL_PROFILE_STANDARD forces.
  hwmgr->pstate_sclk = 70000;
  hwmgr->pstate_mclk = 93300;
  hwmgr->hw_perf_levels = 8;
  hwmgr->vbios_interrupt_id = 0;
  hwmgr->engine_clock_step = hwmgr->memory_clock_step = 500;
  hwmgr->od_enabled = true;
  // Fine-grain editing stays locked until the performance level is switched to manual.
  d->fine_grain_enabled = false;
  return 0;
}

int smu10_hwmgr_backend_fini(pp_hwmgr* hwmgr) {
  smu10_hwmgr* d = be(hwmgr);
  // The tables hang off the backend state, so they must be freed before it. The voltage table
  // belongs to the manager and is freed even if the state was never allocated.
  if (d) {
    free_table(&d->dcefclk_table);
    free_table(&d->socclk_table);
    free_table(&d->fclk_table);
    free_table(&d->memclk_table);
    free_table(&d->dispclk_table);
    free_table(&d->type9_clock_table);
    free_table(&d->phyclk_table);
  }
  free_table(&hwmgr->vddc_dep_on_dal_pwrl);
  kfree(d);
  hwmgr->backend = nullptr;
  return 0;
}

int smu10_setup_asic_task(pp_hwmgr* hwmgr) {
  smu10_hwmgr* d = be(hwmgr);
  if (!d) return -EINVAL;
  // Starts out as gated, so the VCN sensor reports 0 until smu10_dpm_powergate_uvd powers the
  // block up.
  d->vcn_power_gated = true;
  if (hwmgr->adev && (hwmgr->adev->pg_flags & kPgSupportGfx)) return send(hwmgr, SMU10_MSG_SetGfxCGPG, 1);
  return 0;
}

int smu10_get_power_state_size(pp_hwmgr*) { return int(SMU10_POWER_STATE_SIZE); }
int smu10_apply_state_adjust_rules(pp_hwmgr*, pp_power_state*, const pp_power_state*) { return 0; }
int smu10_disable_dpm_tasks(pp_hwmgr*) { return 0; }
int smu10_dpm_patch_boot_state(pp_hwmgr*, pp_hw_power_state*) { return 0; }
int smu10_set_cpu_power_state(pp_hwmgr*) { return 0; }
int smu10_get_dal_power_level(pp_hwmgr*, phm_simple_clock_info*) { return -EINVAL; }

// On resume the fine-grain range the user set is sent again.
int smu10_enable_dpm_tasks(pp_hwmgr* hwmgr) {
  smu10_hwmgr* d = be(hwmgr);
  // Outside a resume no message is sent, and the call succeeds without touching the GFX range.
  if (!d || !hwmgr->adev || !hwmgr->adev->in_suspend) return 0;
  pr_info("zeduve: restore the fine grain parameters\n");
  int ret = send(hwmgr, SMU10_MSG_SetHardMinGfxClk, d->fine_grain_min_gfxclk);
  // The maximum is sent only after the minimum was accepted, and the first failure is what the
  // caller sees. The fine-grain fields are already in MHz and need no conversion.
  if (ret == 0) ret = send(hwmgr, SMU10_MSG_SetSoftMaxGfxClk, d->fine_grain_max_gfxclk);
  return ret;
}

// --- Performance levels ---------------------------------------------------------

int smu10_dpm_force_dpm_level(pp_hwmgr* hwmgr, u32 level) {
  smu10_hwmgr* d = be(hwmgr);
  if (!d) return -EINVAL;
  if (hwmgr->smu_version <= kOldFirmware) {
    pr_info("zeduve: smu firmware version too old, can not set dpm level\n");
    return 0;
  }
  const zeduve_pp_display_configuration* cfg = display_of(hwmgr);
  // Lowest GFX clock in MHz that satisfies both the display and the chip. A display minimum of
  // 40000 against a limit of 20000 gives 400.
  const u32 g = (cfg->min_engine_clock > d->gfxclk_min_limit ? cfg->min_engine_clock : d->gfxclk_min_limit) / 100;
  // The firmware entry is in MHz already, so the display's memory minimum is divided by 100 before
  // the two are compared.
  const u32 table_fclk = d->smu_clock_table.fclocks[0].freq;
  const u32 f = cfg->min_memory_clock / 100 > table_fclk ? cfg->min_memory_clock / 100 : table_fclk;
  const u32 gmin = d->gfxclk_min_limit / 100, gmax = d->gfxclk_max_limit / 100;

  // Leaving manual mode locks fine-grain editing again and replaces the user's range with the
  // firmware's present limits, so an old edit does not show up in a later manual session.
  if (level != PP_LEVEL_MANUAL) {
    d->fine_grain_enabled = false;
    query(hwmgr, SMU10_MSG_GetMinGfxclkFrequency, &d->fine_grain_min_gfxclk);
    query(hwmgr, SMU10_MSG_GetMaxGfxclkFrequency, &d->fine_grain_max_gfxclk);
  }

  struct step {
    u16 msg;
    u32 value;
  };
  // Sends the steps in the order listed and ignores their results, so one refused message does not
  // stop the rest and the level change still returns 0.
  auto run = [&]<u32 N>(const step(&steps)[N]) {
    for (const step& s : steps) send(hwmgr, s.msg, s.value);
  };
  switch (level) {
    case PP_LEVEL_HIGH:
    case PP_LEVEL_PROFILE_PEAK:
      // Pins the clocks at their peak by giving hard minimum and soft maximum the same value. gmax
      // follows gfxclk_max_limit, which smu10_set_soft_max_gfxclk_by_freq can change.
      run({{SMU10_MSG_SetHardMinGfxClk, gmax},
           {SMU10_MSG_SetHardMinFclkByFreq, 1200},
           {SMU10_MSG_SetHardMinSocclkByFreq, 757},
           {SMU10_MSG_SetHardMinVcn, 0x3C00320},
           {SMU10_MSG_SetSoftMaxGfxClk, gmax},
           {SMU10_MSG_SetSoftMaxFclkByFreq, 1200},
           {SMU10_MSG_SetSoftMaxSocclkByFreq, 757},
           {SMU10_MSG_SetSoftMaxVcn, 0x3C00320}});
      break;
    case PP_LEVEL_PROFILE_MIN_SCLK:
      // Pins just the GFX clock at its lowest usable value; the fabric, SOC and VCN limits stay as
      // the previous level left them. The MIN_MCLK case does the same for the fabric clock.
      run({{SMU10_MSG_SetHardMinGfxClk, g}, {SMU10_MSG_SetSoftMaxGfxClk, g}});
      break;
    case PP_LEVEL_PROFILE_MIN_MCLK:
      run({{SMU10_MSG_SetHardMinFclkByFreq, f}, {SMU10_MSG_SetSoftMaxFclkByFreq, f}});
      break;
    case PP_LEVEL_PROFILE_STANDARD:
      run({{SMU10_MSG_SetHardMinGfxClk, 700},
           {SMU10_MSG_SetHardMinFclkByFreq, 933},
           {SMU10_MSG_SetHardMinSocclkByFreq, 626},
           {SMU10_MSG_SetHardMinVcn, 0x2AD0229},
           {SMU10_MSG_SetSoftMaxGfxClk, 700},
           {SMU10_MSG_SetSoftMaxFclkByFreq, 933},
           {SMU10_MSG_SetSoftMaxSocclkByFreq, 626},
           {SMU10_MSG_SetSoftMaxVcn, 0x2AD0229}});
      break;
    case PP_LEVEL_AUTO: {
      // With more than three displays the fabric minimum is the first table entry, otherwise the
      // display's own minimum counts too. The table helpers give 0 if the table is missing.
      const u32 fmin = cfg->num_display > 3 ? first_clock(d->fclk_table) / 100 : f;
      run({{SMU10_MSG_SetHardMinGfxClk, g},
           {SMU10_MSG_SetHardMinFclkByFreq, fmin},
           {SMU10_MSG_SetHardMinSocclkByFreq, first_clock(d->socclk_table) / 100},
           {SMU10_MSG_SetHardMinVcn, 0x190012C},
           {SMU10_MSG_SetSoftMaxGfxClk, gmax},
           {SMU10_MSG_SetSoftMaxFclkByFreq, last_clock(d->fclk_table) / 100},
           {SMU10_MSG_SetSoftMaxSocclkByFreq, last_clock(d->socclk_table) / 100},
           {SMU10_MSG_SetSoftMaxVcn, 0x3C00320}});
      break;
    }
    case PP_LEVEL_LOW:
      // Uses the chip's lowest GFX clock and not g, so a higher engine minimum from the display is
      // not considered here. The fabric clock does respect the display's minimum through f.
      run({{SMU10_MSG_SetHardMinGfxClk, gmin},
           {SMU10_MSG_SetSoftMaxGfxClk, gmin},
           {SMU10_MSG_SetHardMinFclkByFreq, f},
           {SMU10_MSG_SetSoftMaxFclkByFreq, f}});
      break;
    case PP_LEVEL_MANUAL:
      // Sends nothing: the clocks keep their present limits and smu10_set_fine_grain_clk_vol
      // becomes usable.
      d->fine_grain_enabled = true;
      break;
    default:
      break;
  }
  return 0;
}

int smu10_set_fine_grain_clk_vol(pp_hwmgr* hwmgr, u32 type, long* input, u32 size) {
  smu10_hwmgr* d = be(hwmgr);
  if (!d) return -EINVAL;
  if (!hwmgr->od_enabled) {
    pr_err("zeduve: Fine grain not support\n");
    return -EINVAL;
  }
  // The flag is set only by PP_LEVEL_MANUAL, so an edit cannot compete with a level that pins the
  // clocks itself.
  if (!d->fine_grain_enabled) {
    pr_err("zeduve: pp_od_clk_voltage is not accessible if power_dpm_force_performance_level is not in manual mode!\n");
    return -EINVAL;
  }
  auto wrong_count = [] {
    pr_err("zeduve: Input parameter number not correct\n");
    return -EINVAL;
  };
  u32 min_freq = 0, max_freq = 0;
  int ret;
  switch (type) {
    case EDIT_SCLK_TABLE:
      // An edit is a pair: input[0] selects the bound, 0 for minimum and 1 for maximum, and
      // input[1] is the clock in MHz. With a firmware minimum of 200, the pair 0, 150 is refused
      // and 0, 300 is stored.
      if (size != 2 || !input) return wrong_count();
      if (input[0] == 0) {
        if ((ret = query(hwmgr, SMU10_MSG_GetMinGfxclkFrequency, &min_freq))) return ret;
        if (input[1] < long(min_freq)) {
          pr_err("zeduve: Fine grain setting minimum sclk (%ld) MHz is less than the minimum allowed (%d) MHz\n",
                 input[1], int(min_freq));
          return -EINVAL;
        }
        // Just stored; the SMU hears of it when COMMIT_TABLE is handled.
        d->fine_grain_min_gfxclk = u32(input[1]);
      } else if (input[0] == 1) {
        if ((ret = query(hwmgr, SMU10_MSG_GetMaxGfxclkFrequency, &max_freq))) return ret;
        if (input[1] > long(max_freq)) {
          pr_err("zeduve: Fine grain setting maximum sclk (%ld) MHz is greater than the maximum allowed (%d) MHz\n",
                 input[1], int(max_freq));
          return -EINVAL;
        }
        d->fine_grain_max_gfxclk = u32(input[1]);
      } else {
        return -EINVAL;
      }
      return 0;
    case RESTORE_DEFAULT:
      if (size != 0) return wrong_count();
      // Both limits are read before either field changes, so a failed query leaves the user's
      // range whole. The defaults also need a commit to take effect.
      if ((ret = query(hwmgr, SMU10_MSG_GetMinGfxclkFrequency, &min_freq))) return ret;
      if ((ret = query(hwmgr, SMU10_MSG_GetMaxGfxclkFrequency, &max_freq))) return ret;
      d->fine_grain_min_gfxclk = min_freq;
      d->fine_grain_max_gfxclk = max_freq;
      return 0;
    case COMMIT_TABLE:
      if (size != 0) return wrong_count();
      // The order of the bounds can be checked only here, because they are edited one at a time
      // and may cross in between, as when a range of 300 to 600 is moved to 800 to 1000.
      if (d->fine_grain_min_gfxclk > d->fine_grain_max_gfxclk) {
        pr_err("zeduve: The setting minimum sclk (%d) MHz is greater than the setting maximum sclk (%d) MHz\n",
               int(d->fine_grain_min_gfxclk), int(d->fine_grain_max_gfxclk));
        return -EINVAL;
      }
      ret = send(hwmgr, SMU10_MSG_SetHardMinGfxClk, d->fine_grain_min_gfxclk);
      if (ret == 0) ret = send(hwmgr, SMU10_MSG_SetSoftMaxGfxClk, d->fine_grain_max_gfxclk);
      return ret;
    default:
      return -EINVAL;
  }
}

int smu10_force_clock_level(pp_hwmgr* hwmgr, u32 type, u32 mask) {
  smu10_hwmgr* d = be(hwmgr);
  if (!d) return -EINVAL;
  const u32 low = lowest_bit(mask), high = highest_bit(mask);
  if (type == PP_SCLK) {
    // The three SCLK choices in MHz. Mask 0b110 gives low 1 and high 2, so the clock may run from
    // 700 up to the maximum; a single bit pins it to that level.
    const u32 levels[3] = {d->gfxclk_min_limit / 100, kSclkMiddle, d->gfxclk_max_limit / 100};
    if (low > 2 || high > 2) {
      pr_info("zeduve: Currently sclk only support 3 levels on DD\n");
      return -EINVAL;
    }
    send(hwmgr, SMU10_MSG_SetHardMinGfxClk, levels[low]);
    send(hwmgr, SMU10_MSG_SetSoftMaxGfxClk, levels[high]);
  } else if (type == PP_MCLK) {
    // Memory levels are fabric clock levels on this chip, numbered as in the PP_MCLK output of
    // smu10_print_clock_levels. Both bit positions are checked because the mask may name levels
    // the table lacks.
    const clock_table* t = d->fclk_table;
    if (!t || low >= t->count || high >= t->count) return -EINVAL;
    send(hwmgr, SMU10_MSG_SetHardMinFclkByFreq, t->entries[low].clk / 100);
    send(hwmgr, SMU10_MSG_SetSoftMaxFclkByFreq, t->entries[high].clk / 100);
  }
  return 0;
}

int smu10_print_clock_levels(pp_hwmgr* hwmgr, u32 type, char* buf) {
  smu10_hwmgr* d = be(hwmgr);
  if (!d || !buf) return -EINVAL;
  int size = 0, ret;
  u32 now = 0, min_freq = 0, max_freq = 0;
  switch (type) {
    case PP_SCLK: {
      if ((ret = query(hwmgr, SMU10_MSG_GetGfxclkFrequency, &now))) return ret;
      const u32 lo = d->gfxclk_min_limit / 100, hi = d->gfxclk_max_limit / 100;
      // The middle line shows the current clock when it lies between the limits. At either limit
      // that limit gets the star and the middle line shows 700 instead. With limits 200 and 1300,
      // a current clock of 450 prints 200, 450 with a star, 1300.
      u32 v[3] = {lo, now, hi};
      u32 star = 1;
      if (now == hi) {
        v[1] = kSclkMiddle;
        star = 2;
      } else if (now == lo) {
        v[1] = kSclkMiddle;
        star = 0;
      }
      for (u32 i = 0; i < 3; i++) emit(buf, &size, "%u: %uMhz %s\n", i, v[i], i == star ? "*" : "");
      break;
    }
    case PP_MCLK: {
      if ((ret = query(hwmgr, SMU10_MSG_GetFclkFrequency, &now))) return ret;
      const clock_table* t = d->fclk_table;
      for (u32 i = 0; t && i < t->count; i++)
        emit(buf, &size, "%d: %uMhz %s\n", int(i), t->entries[i].clk / 100, t->entries[i].clk / 100 == now ? "*" : "");
      break;
    }
    case OD_SCLK:
      if (!hwmgr->od_enabled) break;
      if ((ret = query(hwmgr, SMU10_MSG_GetMinGfxclkFrequency, &min_freq))) return ret;
      if ((ret = query(hwmgr, SMU10_MSG_GetMaxGfxclkFrequency, &max_freq))) return ret;
      emit(buf, &size, "%s:\n", "OD_SCLK");
      // A stored bound of 0 means none was set yet, and the firmware limit is shown in its place.
      emit(buf, &size, "0: %10uMhz\n", d->fine_grain_min_gfxclk ? d->fine_grain_min_gfxclk : min_freq);
      emit(buf, &size, "1: %10uMhz\n", d->fine_grain_max_gfxclk ? d->fine_grain_max_gfxclk : max_freq);
      break;
    case OD_RANGE:
      if (!hwmgr->od_enabled) break;
      if ((ret = query(hwmgr, SMU10_MSG_GetMinGfxclkFrequency, &min_freq))) return ret;
      if ((ret = query(hwmgr, SMU10_MSG_GetMaxGfxclkFrequency, &max_freq))) return ret;
      emit(buf, &size, "%s:\n", "OD_RANGE");
      emit(buf, &size, "SCLK: %7uMHz %10uMHz\n", min_freq, max_freq);
      break;
    default:
      break;
  }
  // The number of characters written, which is 0 for an unknown type or for the overdrive tables
  // when overdrive is off.
  return size;
}

// --- Display requests -------------------------------------------------------------

int smu10_display_clock_voltage_request(pp_hwmgr* hwmgr, pp_display_clock_request* request) {
  smu10_hwmgr* d = be(hwmgr);
  if (!d || !request) return -EINVAL;
  // Fractions of a MHz are dropped, so requests of 600000 and 600500 kHz both give 600 and the
  // second sends no message for a cached clock.
  const u32 c = request->clock_freq_in_khz / 1000;
  switch (request->clock_type) {
    // SOCCLK has no cached field, so a repeated request is sent again.
    case CLK_SOCCLK: send(hwmgr, SMU10_MSG_SetHardMinSocclkByFreq, c); return 0;
    // Shares its cached value with smu10_set_hard_min_dcefclk_by_freq, and the fabric case does so
    // with its counterpart. Here 0 counts as a request and can lift an earlier minimum, while
    // those two functions ignore it.
    case CLK_DCEF: return cached_send(hwmgr, &d->dcefclk_hard_min, c, SMU10_MSG_SetHardMinDcefclkByFreq, true);
    case CLK_FCLK: return cached_send(hwmgr, &d->fclk_hard_min, c, SMU10_MSG_SetHardMinFclkByFreq, true);
    default:
      pr_info("zeduve: [DisplayClockVoltageRequest]Invalid Clock Type!");
      return -EINVAL;
  }
}

int smu10_set_power_state_tasks(pp_hwmgr* hwmgr, const void*) {
  // The configuration's clock is in units of 10 kHz and the request wants kHz: 60000 becomes
  // 600000, which is sent as 600 MHz.
  pp_display_clock_request req{CLK_DCEF, display_of(hwmgr)->min_dcef_set_clk * 10};
  if (smu10_display_clock_voltage_request(hwmgr, &req)) {
    PK_WARN("Attempt to set DCF Clock Failed!");
    return -EINVAL;
  }
  return 0;
}

int smu10_set_active_display_count(pp_hwmgr* hwmgr, u32 count) {
  smu10_hwmgr* d = be(hwmgr);
  // A count of 0 is a real state, with no display active, so it has to reach the SMU.
  return d ? cached_send(hwmgr, &d->display_count, count, SMU10_MSG_SetDisplayCount, true) : -EINVAL;
}
int smu10_set_min_deep_sleep_dcefclk(pp_hwmgr* hwmgr, u32 clock) {
  smu10_hwmgr* d = be(hwmgr);
  return d ? cached_send(hwmgr, &d->deep_sleep_dcefclk, clock, SMU10_MSG_SetMinDeepSleepDcefclk, false) : -EINVAL;
}
int smu10_set_hard_min_dcefclk_by_freq(pp_hwmgr* hwmgr, u32 clock) {
  smu10_hwmgr* d = be(hwmgr);
  return d ? cached_send(hwmgr, &d->dcefclk_hard_min, clock, SMU10_MSG_SetHardMinDcefclkByFreq, false) : -EINVAL;
}
int smu10_set_hard_min_fclk_by_freq(pp_hwmgr* hwmgr, u32 clock) {
  smu10_hwmgr* d = be(hwmgr);
  return d ? cached_send(hwmgr, &d->fclk_hard_min, clock, SMU10_MSG_SetHardMinFclkByFreq, false) : -EINVAL;
}

int smu10_set_watermarks_for_clocks_ranges(pp_hwmgr* hwmgr, void* ranges) {
  smu10_hwmgr* d = be(hwmgr);
  if (!d) return -EINVAL;
  smu_set_watermarks_for_clocks_ranges(d->watermarks_table, static_cast<const pp_wm_sets_soc15*>(ranges));
  // On this variant byte 9 of all eight rows is cleared before the upload. This has to come before
  // smum_smc_table_manager, which hands the finished table to the SMU.
  if (hwmgr->adev && (hwmgr->adev->apu_flags & ZEDUVE_APU_IS_DADED2))
    for (u32 row = 0; row < 8; row++) d->watermarks_table[row * 12 + 9] = 0;
  smum_smc_table_manager(hwmgr, d->watermarks_table, SMU10_WMTABLE, false);
  return 0;
}

// --- Clock queries --------------------------------------------------------------------

const clock_table* table_of_type(smu10_hwmgr* d, u32 type, bool with_voltage) {
  switch (type) {
    case CLK_DISPLAY: return d->dispclk_table;
    case CLK_MEMORY: return d->memclk_table;
    case CLK_FCLK: return d->fclk_table;
    case CLK_PHY: return d->phyclk_table;
    case CLK_DCEF: return d->dcefclk_table;
    case CLK_SOCCLK: return with_voltage ? d->socclk_table : nullptr;
    case CLK_TYPE9: return with_voltage ? nullptr : d->type9_clock_table;
    default: return nullptr;
  }
}

// Takes units of 10 kHz: below 250 MHz the result is 65535, from 250 to below 800 MHz it is 245,
// and from 800 MHz up it is 35.
u32 memory_latency(u32 clk) { return clk < 25000 ? 65535 : clk < 80000 ? 245 : 35; }

int smu10_get_clock_by_type_with_latency(pp_hwmgr* hwmgr, u32 type, pp_clock_levels_with_latency* clocks) {
  smu10_hwmgr* d = be(hwmgr);
  if (!d || !clocks) return -EINVAL;
  const clock_table* t = table_of_type(d, type, false);
  if (!has_entries(t)) return -EINVAL;
  clocks->num_levels = 0;
  for (u32 i = 0; i < t->count && clocks->num_levels < PP_MAX_CLOCK_LEVELS; i++) {
    const u32 clk = t->entries[i].clk;
    // Firmware tables have a fixed length and may contain empty entries, which are left out
    // without a gap. Clocks of 400, 0 and 1200 MHz become two levels, 400000 and 1200000 kHz, and
    // for the fabric type their latencies are 245 and 35.
    if (!clk) continue;
    auto& e = clocks->data[clocks->num_levels++];
    e.clocks_in_khz = clk * 10;
    e.latency_in_us = (type == CLK_MEMORY || type == CLK_FCLK) ? memory_latency(clk) : 0;
  }
  return 0;
}

int smu10_get_clock_by_type_with_voltage(pp_hwmgr* hwmgr, u32 type, pp_clock_levels_with_voltage* clocks) {
  smu10_hwmgr* d = be(hwmgr);
  if (!d || !clocks) return -EINVAL;
  const clock_table* t = table_of_type(d, type, true);
  if (!has_entries(t)) return -EINVAL;
  clocks->num_levels = 0;
  for (u32 i = 0; i < t->count && clocks->num_levels < PP_MAX_CLOCK_LEVELS; i++) {
    // Empty entries are skipped here as well, so a level's number need not equal its index in the
    // table.
    if (!t->entries[i].clk) continue;
    auto& e = clocks->data[clocks->num_levels++];
    e.clocks_in_khz = t->entries[i].clk * 10;
    e.voltage_in_mv = t->entries[i].v;
  }
  return 0;
}

u32 smu10_dpm_get_sclk(pp_hwmgr* hwmgr, bool low) {
  smu10_hwmgr* d = be(hwmgr);
  // The return type is unsigned, so the error arrives as a very large number and not as a negative
  // one.
  if (!d) return u32(-EINVAL);
  return low ? d->gfxclk_min_limit : d->gfxclk_max_limit;
}

u32 smu10_dpm_get_mclk(pp_hwmgr* hwmgr, bool low) {
  smu10_hwmgr* d = be(hwmgr);
  if (!d) return u32(-EINVAL);
  // Reports the fabric clock as the memory clock, in units of 10 kHz, and 0 if the table is
  // missing.
  return low ? first_clock(d->fclk_table) : last_clock(d->fclk_table);
}

int smu10_get_performance_level(pp_hwmgr* hwmgr, const pp_hw_power_state* state, u32, u32 index,
                                phm_performance_level* level) {
  smu10_hwmgr* d = be(hwmgr);
  if (!d || !state || !level) return -EINVAL;
  // Just two levels are told apart: index 0 gives the lowest clocks and any other index the
  // highest.
  level->coreClock = index == 0 ? d->gfxclk_min_limit : d->gfxclk_max_limit;
  level->memory_clock = index == 0 ? first_clock(d->fclk_table) : last_clock(d->fclk_table);
  level->nonLocalMemoryFreq = 0;
  level->nonLocalMemoryWidth = 0;
  return 0;
}

int smu10_get_current_shallow_sleep_clocks(pp_hwmgr*, const pp_hw_power_state* state, phm_clock_info* info) {
  if (!state || !info) return -EINVAL;
  const auto* ps = reinterpret_cast<const smu10_power_state*>(state);
  // level is a count, so the last valid index is one less. A count above the array size is held to
  // the last slot, and a count of 0 falls back to slot 0.
  const u32 last = ps->level > SMU10_MAX_HARDWARE_POWERLEVELS ? SMU10_MAX_HARDWARE_POWERLEVELS - 1
                   : ps->level                              ? ps->level - 1
                                                            : 0;
  // The divider index is a power of two applied as a shift: an index of 5 divides by 32, turning
  // 80000 into 2500.
  info->min_eng_clk = ps->levels[0].engine_clock >> ps->levels[0].ss_divider_index;
  info->max_eng_clk = ps->levels[last].engine_clock >> ps->levels[last].ss_divider_index;
  return 0;
}

int smu10_get_max_high_clocks(pp_hwmgr*, phm_simple_clock_info* clocks) {
  if (!clocks) return -EINVAL;
  // A fixed 800 MHz in units of 10 kHz.
  clocks->engine_max_clock = 80000;
  return 0;
}

int smu10_read_sensor(pp_hwmgr* hwmgr, int sensor, void* value, int* size) {
  smu10_hwmgr* d = be(hwmgr);
  if (!d || !value || !size) return -EINVAL;
  u32* out = static_cast<u32*>(value);
  u32 v = 0;
  int ret = 0;
  switch (sensor) {
    case SENSOR_GFX_SCLK:
      // The SMU answers in MHz and the sensor value is in units of 10 kHz. The output is written
      // even if the query fails, so callers must look at the return value first.
      ret = query(hwmgr, SMU10_MSG_GetGfxclkFrequency, &v);
      *out = v * 100;
      *size = 4;
      return ret;
    case SENSOR_GFX_MCLK:
      ret = query(hwmgr, SMU10_MSG_GetFclkFrequency, &v);
      *out = v * 100;
      *size = 4;
      return ret;
    case SENSOR_GPU_TEMP:
      if (!hwmgr->adev) return -EINVAL;
      v = read_reg(hwmgr->adev, THM_HWIP, regs::thm10_mmTHM_TCON_CUR_TMP);
      *out = ((v & regs::thm10_CUR_TEMP_MASK) >> regs::thm10_CUR_TEMP_SHIFT) * 1000;
      return 0;
    case SENSOR_VCN:
      *out = d->vcn_power_gated ? 0 : 1;
      *size = 4;
      return 0;
    case SENSOR_GPU_LOAD: {
      const u32 flags = hwmgr->adev ? hwmgr->adev->apu_flags : 0;
      const bool has_load = ((flags & ZEDUVE_APU_IS_ZUVEVUZ) && hwmgr->smu_version > 0x41E3A) ||
                            ((flags & ZEDUVE_APU_IS_DADED) && hwmgr->smu_version > 0x1E54FF);
      // Whether the activity message can be used depends on chip type and firmware version;
      // without it the sensor counts as unsupported, and no message is sent.
      if (!has_load) return -EOPNOTSUPP;
      if (query(hwmgr, SMU10_MSG_GetAverageGfxActivity, &v)) return -EIO;
      *out = v > 100 ? 100 : v;
      *size = 4;
      return 0;
    }
    default:
      return -EOPNOTSUPP;
  }
}

// --- Power islands ----------------------------------------------------------------------

void smu10_dpm_powergate_uvd(pp_hwmgr* hwmgr, bool gate) {
  smu10_hwmgr* d = be(hwmgr);
  if (!d) return;
  if (gate) {
    // The order mirrors the power-up below: the block is gated while it still has power and is
    // ungated only after power has returned.
    if (hwmgr->adev) zeduve_device_ip_set_powergating_state(hwmgr->adev, DOV_IP_BLOCK_TYPE_VCN, DOV_PG_STATE_GATE);
    send(hwmgr, SMU10_MSG_PowerDownVcn, 0);
    d->vcn_power_gated = true;
  } else {
    send(hwmgr, SMU10_MSG_PowerUpVcn, 0);
    if (hwmgr->adev) zeduve_device_ip_set_powergating_state(hwmgr->adev, DOV_IP_BLOCK_TYPE_VCN, DOV_PG_STATE_UNGATE);
    d->vcn_power_gated = false;
  }
}

int smu10_powergate_gfx(pp_hwmgr* hwmgr, bool gate) {
  zeduve_device* adev = hwmgr ? hwmgr->adev : nullptr;
  // Without the GFXOFF feature there is nothing to allow or forbid, and the call counts as a
  // success.
  if (!adev || !(adev->pm.pp_feature & kFeatureGfxoff)) return 0;
  if (gate) return send(hwmgr, SMU10_MSG_AllowGfxOff);
  // The message only asks for GFX to stay on, so the status register is polled until it reports
  // power. The caller may rely on GFX after a return of 0, but not after -ETIME.
  send(hwmgr, SMU10_MSG_DisallowGfxOff);
  // GFX powers up within the manager's time budget, read once a millisecond.
  const u32 reads = hwmgr->usec_timeout / 1000 + 1;
  // The extra read makes sure the status is checked at least once, even with a budget under a
  // millisecond. A budget of 100000 microseconds gives 101 reads. The loop sleeps, so it must not
  // run in atomic context.
  for (u32 i = 0; i < reads; i++) {
    const u32 v = read_reg(adev, PWR_HWIP, regs::pwr_mmPWR_MISC_CNTL_STATUS);
    if (((v & regs::pwr10_GFXOFF_STATUS_MASK) >> regs::pwr10_GFXOFF_STATUS_SHIFT) == regs::pwr10_GFX_POWERED_UP)
      return 0;
    msleep(1);
  }
  pr_err("zeduve: [powerkit] GFX did not power up after leaving GFXOFF\n");
  return -ETIME;
}

int smu10_powergate_mmhub(pp_hwmgr* hwmgr) { return send(hwmgr, SMU10_MSG_PowerGateMmHub); }
int smu10_notify_smu_enable_pwe(pp_hwmgr* hwmgr) { return send(hwmgr, SMU10_MSG_NotifySmuEnablePwe); }
int smu10_powergate_sdma(pp_hwmgr* hwmgr, bool gate) {
  return send(hwmgr, gate ? SMU10_MSG_PowerDownSdma : SMU10_MSG_PowerUpSdma);
}
int smu10_asic_reset(pp_hwmgr* hwmgr, u32 mode) { return send(hwmgr, SMU10_MSG_DeviceDriverReset, mode); }
int smu10_gfx_state_change(pp_hwmgr* hwmgr, u32 state) {
  send(hwmgr, SMU10_MSG_GpuChangeState, state);
  return 0;
}

// --- Workload -------------------------------------------------------------------------------

int smu10_set_power_profile_mode(pp_hwmgr* hwmgr, long* input, u32 size) {
  if (!hwmgr || !input) return -EINVAL;
  // The mode sits behind the size parameters, so the array must hold size + 1 values.
  const long mode = input[size];
  if (mode < 0 || mode > 5) {
    pr_err("zeduve: Invalid power profile mode %ld\n", mode);
    return -EINVAL;
  }
  if (u32(mode) == hwmgr->power_profile_mode) return 0;
  if (mode >= 3) {
    // Modes 3, 4 and 5 become bits 2, 3 and 4, so mode 5 sends 1 << 4 = 16. Modes 0 to 2 share bit
    // 0 in the branch below.
    const u32 bit = u32(mode) - 1;
    const u32 flags = hwmgr->adev ? hwmgr->adev->apu_flags : 0;
    // This chip and firmware need GFX awake while the workload changes. The flag remembers that
    // GFXOFF was forbidden here, so that it is allowed again after the message whether or not that
    // succeeded.
    if ((flags & ZEDUVE_APU_IS_DADED) && hwmgr->smu_version > 0x41E2A && !hwmgr->gfxoff_changed_by_workload) {
      smu10_powergate_gfx(hwmgr, false);
      hwmgr->gfxoff_changed_by_workload = true;
    }
    // The mode is remembered only once the SMU accepted it. After a failure the same request
    // therefore gets past the equality test above and is sent again, though this function returns
    // 0.
    if (send(hwmgr, SMU10_MSG_ActiveProcessNotify, 1u << bit) == 0) hwmgr->power_profile_mode = u32(mode);
    if (hwmgr->gfxoff_changed_by_workload) {
      smu10_powergate_gfx(hwmgr, true);
      hwmgr->gfxoff_changed_by_workload = false;
    }
  } else if (send(hwmgr, SMU10_MSG_ActiveProcessNotify, 1) == 0) {
    hwmgr->power_profile_mode = u32(mode);
  }
  return 0;
}

int smu10_get_power_profile_mode(pp_hwmgr*, char* buf) {
  if (!buf) return -EINVAL;
  return int(reinterpret_cast<uintptr_t>(buf) % kPageSize);
}

// --- CPU coordination -------------------------------------------------------------------

int smu10_store_cc6_data(pp_hwmgr* hwmgr, u32 separation_time, bool cc6_disable, bool pstate_disable, bool) {
  smu10_hwmgr* d = be(hwmgr);
  if (!d) return -EINVAL;
  smu10_cc6_data& c = d->cc6_settings;
  // cc6_setting_changed is raised only on a real difference, so repeating the same settings does
  // not mark them as changed. Nothing is sent from here.
  if (c.cpu_pstate_separation_time != separation_time || c.cpu_cc6_disable != cc6_disable ||
      c.cpu_pstate_disable != pstate_disable) {
    c.cpu_pstate_separation_time = separation_time;
    c.cpu_cc6_disable = cc6_disable;
    c.cpu_pstate_disable = pstate_disable;
    c.cc6_setting_changed = true;
  }
  return 0;
}

int smu10_power_off_asic(pp_hwmgr* hwmgr) {
  smu10_hwmgr* d = be(hwmgr);
  // Clears the stored settings together with the changed flag, so the next store is compared with
  // zeros.
  if (d) d->cc6_settings = {};
  return 0;
}

// --- Power states -----------------------------------------------------------------------------

int smu10_dpm_get_pp_table_entry(pp_hwmgr* hwmgr, unsigned long entry, pp_power_state* ps) {
  if (!hwmgr || !ps) return -EINVAL;
  auto* hw = reinterpret_cast<smu10_power_state*>(&ps->hardware);
  hw->magic = SMU10_MAGIC;
  // Fills the state and, through smu10_get_clock_info, sets hw->level, which the loop below
  // depends on. The result is returned at the end, after the dividers and UVD clocks have been
  // written.
  const int result = pp_tables_get_entry(hwmgr, entry, ps, smu10_get_clock_info);
  // Init switches the deep-sleep capability off, so the divider index is 0 unless something
  // enables it later.
  const u8 divider = phm_cap_enabled(hwmgr, phm_cap_sclk_deep_sleep) ? 5 : 0;
  for (u32 i = 0; i < hw->level && i < SMU10_MAX_HARDWARE_POWERLEVELS; i++)
    hw->levels[i].ds_divider_index = hw->levels[i].ss_divider_index = divider;
  hw->uvd_vclk = ps->uvd_vclk;
  hw->uvd_dclk = ps->uvd_dclk;
  return result;
}

int smu10_dpm_get_num_of_pp_table_entries(pp_hwmgr* hwmgr) {
  unsigned long n = 0;
  // An error cannot be told from an empty table: both give 0 entries.
  return pp_tables_get_num_of_entries(hwmgr, &n) ? 0 : int(n);
}

}  // namespace

int smu10_set_hard_min_gfxclk_by_freq(pp_hwmgr* hwmgr, u32 clock) {
  smu10_hwmgr* d = be(hwmgr);
  // Uses the fine-grain minimum as its cached field, so a clock set here also appears in the
  // OD_SCLK output and is sent again on resume. A clock of 0 is ignored.
  return d ? cached_send(hwmgr, &d->fine_grain_min_gfxclk, clock, SMU10_MSG_SetHardMinGfxClk, false) : -EINVAL;
}

int smu10_set_soft_max_gfxclk_by_freq(pp_hwmgr* hwmgr, u32 clock) {
  smu10_hwmgr* d = be(hwmgr);
  if (!d) return -EINVAL;
  // Takes MHz and compares in units of 10 kHz. The new maximum replaces gfxclk_max_limit, so it
  // also changes the peak and automatic levels, the top SCLK level and the maximum that
  // smu10_dpm_get_sclk reports.
  if (clock && clock * 100 != d->gfxclk_max_limit) {
    d->gfxclk_max_limit = clock * 100;
    send(hwmgr, SMU10_MSG_SetSoftMaxGfxClk, clock);
  }
  return 0;
}

// Hooks that are not named here are null, so a new handler has no effect until it is entered in
// this table.
constexpr pp_hwmgr_funcs smu10_hwmgr_funcs = {
    .backend_init = smu10_hwmgr_backend_init,
    .backend_fini = smu10_hwmgr_backend_fini,
    .asic_setup = smu10_setup_asic_task,
    .get_power_state_size = smu10_get_power_state_size,
    .apply_state_adjust_rules = smu10_apply_state_adjust_rules,
    .force_dpm_level = smu10_dpm_force_dpm_level,
    .enable_dpm_tasks = smu10_enable_dpm_tasks,
    .disable_dpm_tasks = smu10_disable_dpm_tasks,
    .patch_boot_state = smu10_dpm_patch_boot_state,
    .get_pp_table_entry = smu10_dpm_get_pp_table_entry,
    .get_num_of_pp_table_entries = smu10_dpm_get_num_of_pp_table_entries,
    .powergate_uvd = smu10_dpm_powergate_uvd,
    .get_mclk = smu10_dpm_get_mclk,
    .get_sclk = smu10_dpm_get_sclk,
    .set_power_state_tasks = smu10_set_power_state_tasks,
    .set_cpu_power_state = smu10_set_cpu_power_state,
    .store_cc6_data = smu10_store_cc6_data,
    .get_dal_power_level = smu10_get_dal_power_level,
    .get_performance_level = smu10_get_performance_level,
    .get_current_shallow_sleep_clocks = smu10_get_current_shallow_sleep_clocks,
    .get_clock_by_type_with_latency = smu10_get_clock_by_type_with_latency,
    .get_clock_by_type_with_voltage = smu10_get_clock_by_type_with_voltage,
    .set_watermarks_for_clocks_ranges = smu10_set_watermarks_for_clocks_ranges,
    .display_clock_voltage_request = smu10_display_clock_voltage_request,
    .get_max_high_clocks = smu10_get_max_high_clocks,
    .power_off_asic = smu10_power_off_asic,
    .force_clock_level = smu10_force_clock_level,
    .print_clock_levels = smu10_print_clock_levels,
    .powergate_gfx = smu10_powergate_gfx,
    .read_sensor = smu10_read_sensor,
    .set_active_display_count = smu10_set_active_display_count,
    .set_min_deep_sleep_dcefclk = smu10_set_min_deep_sleep_dcefclk,
    .get_power_profile_mode = smu10_get_power_profile_mode,
    .set_power_profile_mode = smu10_set_power_profile_mode,
    .set_fine_grain_clk_vol = smu10_set_fine_grain_clk_vol,
    .powergate_mmhub = smu10_powergate_mmhub,
    .smus_notify_pwe = smu10_notify_smu_enable_pwe,
    .powergate_sdma = smu10_powergate_sdma,
    .set_hard_min_dcefclk_by_freq = smu10_set_hard_min_dcefclk_by_freq,
    .set_hard_min_fclk_by_freq = smu10_set_hard_min_fclk_by_freq,
    .asic_reset = smu10_asic_reset,
    .gfx_state_change = smu10_gfx_state_change,
};

// Has to run before the manager's hooks are used, backend_init included, because it makes both
// function tables reachable.
void smu10_init_function_pointers(pp_hwmgr* hwmgr) {
  hwmgr->hwmgr_funcs = &smu10_hwmgr_funcs;
  hwmgr->pptable_funcs = &pptable_v0_funcs;
}

}  // namespace orv::pk
