// The SMU 7 back end's power tune: di/dt throttling of the SQ, DB, TD and
// TCP blocks (register tables programmed per shader engine in RLC safe
// mode), the SMC's CAC estimation, power containment (TDC limit and package
// power tracking), the target TDP and the package power limit.
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "include/kernel/mutex.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"

namespace orv::pk {

using namespace orv::regs;

namespace {

// An octal escape takes at most three digits, so "\0014" is the byte 1 followed by the character
// 4, the kernel's prefix for a warning-level message.
#define SMU7_PT_WARN(fn, msg) printk_ratelimited("\0014zeduve: [%s] %s\n", fn, msg)

// Both bounds are inclusive: field_mask(8, 15) gives 0xFF00. The full-width case is separate
// because shifting a 32-bit value by 32 is undefined in C++.
constexpr u32 field_mask(u32 lo, u32 hi) {
  return (hi - lo + 1 >= 32 ? 0xFFFFFFFFu : ((1u << (hi - lo + 1)) - 1)) << lo;
}
// The value is stored unshifted, with the low bit beside it as the shift. The shift and the mask
// are applied when smu7_program_pt_config_registers walks the table.
constexpr smu7_gpu_pt_config_reg didt(u32 reg, u32 lo, u32 hi, u32 value) {
  return {reg, field_mask(lo, hi), lo, value, SMU7_CONFIGREG_DIDT_IND};
}

// Must equal the number of rows listed in kDidtBase. A larger list does not compile, but a shorter
// one does and leaves zeroed rows at the end.
inline constexpr u32 kDidtRows = 109;

// The Deduzuv10 DIDT table: every other chip's differs in a few fields.
constexpr smu7_gpu_pt_config_reg kDidtBase[kDidtRows] = {
    // SQ
    didt(0x10, 0, 7, 0x73), didt(0x10, 8, 15, 0xAB), didt(0x10, 16, 23, 0x84), didt(0x10, 24, 31, 0x5A),
    didt(0x11, 0, 7, 0x67), didt(0x11, 8, 15, 0x84), didt(0x11, 16, 23, 0x27), didt(0x11, 24, 31, 0x46),
    didt(0x12, 0, 7, 0xAA), didt(0x12, 8, 15, 0x0), didt(0x12, 16, 23, 0x0), didt(0x12, 24, 31, 0x0),
    didt(0x01, 0, 15, 0x0), didt(0x01, 16, 31, 0xFFFF),
    didt(0x03, 0, 15, 0x0), didt(0x03, 16, 31, 0xFFFF),
    didt(0x02, 0, 13, 0x3853), didt(0x02, 14, 15, 0x0), didt(0x02, 16, 25, 0x5A), didt(0x02, 26, 26, 0x0),
    didt(0x02, 27, 30, 0x0), didt(0x02, 31, 31, 0x0),
    didt(0x04, 0, 0, 0x1), didt(0x04, 1, 6, 0x1), didt(0x04, 7, 12, 0x1), didt(0x04, 13, 28, 0xEBB),
    didt(0x04, 29, 31, 0x0),
    didt(0x05, 0, 0, 0x1), didt(0x05, 1, 14, 0x3853), didt(0x05, 15, 28, 0x3153), didt(0x05, 30, 31, 0x0),
    didt(0x00, 0, 0, 0x1), didt(0x00, 1, 1, 0x0), didt(0x00, 2, 3, 0x0), didt(0x00, 4, 4, 0x0),
    didt(0x00, 5, 5, 0x0), didt(0x00, 6, 11, 0x10), didt(0x00, 12, 17, 0x10), didt(0x00, 18, 31, 0x0),
    // TD
    didt(0x50, 0, 7, 0xA), didt(0x50, 8, 15, 0x10), didt(0x50, 16, 23, 0x17), didt(0x50, 24, 31, 0x2F),
    didt(0x51, 0, 7, 0x46), didt(0x51, 8, 15, 0x5D), didt(0x51, 16, 23, 0x0), didt(0x51, 24, 31, 0x0),
    didt(0x41, 0, 15, 0x0), didt(0x41, 16, 31, 0xFFFF),
    didt(0x43, 0, 15, 0x0), didt(0x43, 16, 31, 0xFF),
    didt(0x42, 0, 13, 0x3FFF), didt(0x42, 14, 15, 0x0), didt(0x42, 16, 25, 0xF), didt(0x42, 26, 26, 0x0),
    didt(0x42, 27, 30, 0x0), didt(0x42, 31, 31, 0x0),
    didt(0x44, 0, 0, 0x1), didt(0x44, 1, 6, 0x1), didt(0x44, 7, 12, 0x1), didt(0x44, 13, 28, 0x1AA),
    didt(0x44, 29, 31, 0x0),
    didt(0x45, 0, 0, 0x0), didt(0x45, 1, 14, 0xDDE), didt(0x45, 15, 28, 0xDDE), didt(0x45, 30, 31, 0x0),
    didt(0x40, 0, 0, 0x1), didt(0x40, 1, 1, 0x0), didt(0x40, 2, 3, 0x0), didt(0x40, 4, 4, 0x0),
    didt(0x40, 5, 5, 0x0), didt(0x40, 6, 11, 0x9), didt(0x40, 12, 17, 0x9), didt(0x40, 18, 31, 0x0),
    // TCP
    didt(0x70, 0, 7, 0x4), didt(0x70, 8, 15, 0x37), didt(0x70, 16, 23, 0x1), didt(0x70, 24, 31, 0xFF),
    didt(0x71, 0, 7, 0x54), didt(0x71, 8, 15, 0x0), didt(0x71, 16, 23, 0x0), didt(0x71, 24, 31, 0x0),
    didt(0x61, 0, 15, 0x0), didt(0x61, 16, 31, 0xFFFF),
    didt(0x63, 0, 15, 0x0), didt(0x63, 16, 31, 0xFFFF),
    didt(0x62, 0, 13, 0x3DDE), didt(0x62, 14, 15, 0x0), didt(0x62, 16, 25, 0x32), didt(0x62, 26, 26, 0x0),
    didt(0x62, 27, 30, 0x0), didt(0x62, 31, 31, 0x0),
    didt(0x64, 0, 0, 0x1), didt(0x64, 1, 6, 0x1), didt(0x64, 7, 12, 0x1), didt(0x64, 13, 28, 0x1AA),
    didt(0x64, 29, 31, 0x0),
    didt(0x65, 0, 0, 0x1), didt(0x65, 1, 14, 0x3DDE), didt(0x65, 15, 28, 0x3DDE), didt(0x65, 30, 31, 0x0),
    didt(0x60, 0, 0, 0x1), didt(0x60, 1, 1, 0x0), didt(0x60, 2, 3, 0x0), didt(0x60, 4, 4, 0x0),
    didt(0x60, 5, 5, 0x0), didt(0x60, 6, 11, 0x10), didt(0x60, 12, 17, 0x10), didt(0x60, 18, 31, 0x0),
};

// A field that differs from the base table: register, low bit, value.
struct DidtChange {
  u32 reg, lo, value;
};

// The array is wrapped in a struct because a function cannot return a bare array. The extra slot
// holds the end marker.
struct DidtTable {
  smu7_gpu_pt_config_reg rows[kDidtRows + 1];
};

// Copies the base table and overwrites the value of the row whose register and low bit both match.
// For example, {0x02, 0, 0x3FFF} replaces 0x3853 in bits 0 to 13 of register 0x02. The field's
// width stays that of the base row, and a change that matches no row has no effect, without any
// diagnostic.
template <u32 N>
constexpr DidtTable make_didt(const DidtChange (&changes)[N]) {
  DidtTable t{};
  for (u32 i = 0; i < kDidtRows; i++) t.rows[i] = kDidtBase[i];
  for (const DidtChange& c : changes)
    for (u32 i = 0; i < kDidtRows; i++)
      if (t.rows[i].offset == c.reg && t.rows[i].shift == c.lo) t.rows[i].value = c.value;
  // The walk over a table stops at this offset and has no row count to fall back on, so the marker
  // must come last.
  t.rows[kDidtRows] = {SMU7_PT_END, 0, 0, 0, 0};
  return t;
}

// An array cannot have zero elements in standard C++, so "no changes" is one entry whose register
// does not occur in the base table.
constexpr DidtChange kNone[] = {{0xFFFFFFFF, 0, 0}};
constexpr DidtChange kDeduzuv11[] = {{0x02, 0, 0x3FFF}, {0x02, 16, 0xF}, {0x04, 13, 0x1AA}, {0x05, 0, 0x0},
                                     {0x05, 1, 0xDDE},  {0x05, 15, 0xDDE}, {0x00, 6, 0x8},  {0x00, 12, 0x8},
                                     {0x40, 6, 0x8},    {0x40, 12, 0x8}};
// These changes apply to the base table, not to kDeduzuv11, so the ten entries of that list are
// repeated here. A change to a shared field has to be made in both lists.
constexpr DidtChange kDeduzuv11Group2[] = {
    {0x10, 0, 0x4C}, {0x10, 8, 0xD0}, {0x10, 16, 0x69}, {0x10, 24, 0x48}, {0x11, 0, 0x5F},
    {0x11, 8, 0x7A}, {0x11, 16, 0x1F}, {0x11, 24, 0x2D}, {0x12, 0, 0x88},  {0x03, 16, 0xFF},
    {0x02, 0, 0x3FFF}, {0x02, 16, 0xF}, {0x04, 13, 0x1AA}, {0x05, 0, 0x0},   {0x05, 1, 0xDDE},
    {0x05, 15, 0xDDE}, {0x00, 6, 0x8},  {0x00, 12, 0x8},  {0x40, 6, 0x8},   {0x40, 12, 0x8}};
constexpr DidtChange kDeduzuv12[] = {{0x40, 6, 0x8}, {0x40, 12, 0x8}};

constexpr DidtTable kDidtDeduzuv10 = make_didt(kNone);
constexpr DidtTable kDidtDeduzuv11 = make_didt(kDeduzuv11);
constexpr DidtTable kDidtDeduzuv11Group2 = make_didt(kDeduzuv11Group2);
constexpr DidtTable kDidtDeduzuv12 = make_didt(kDeduzuv12);

// Twenty data rows (9 + 5 + 6, the counts in make_gc_cac) plus the end marker.
struct GcCacTable {
  smu7_gpu_pt_config_reg rows[21];
};
// Builds rows that all write the whole register at offset 0, one value after another. With low =
// 0x13, g = 3 and k = 2 the value is (2 << 23) | (3 << 17) | 0x13 = 0x1060013.
constexpr GcCacTable make_gc_cac(u32 low) {
  GcCacTable t{};
  u32 n = 0;
  struct Group {
    u32 g, count;
  };
  constexpr Group groups[3] = {{3, 9}, {7, 5}, {8, 6}};
  for (const Group& gr : groups)
    for (u32 k = 0; k < gr.count; k++)
      t.rows[n++] = {0, 0xFFFFFFFF, 0, (k << 23) | (gr.g << 17) | low, SMU7_CONFIGREG_GC_CAC_IND};
  t.rows[n] = {SMU7_PT_END, 0, 0, 0, 0};
  return t;
}
constexpr GcCacTable kGcCac13 = make_gc_cac(0x13);
constexpr GcCacTable kGcCac11 = make_gc_cac(0x11);

// Indexed by a row's type, so the order of the entries is tied to the numeric values of the
// SMU7_CONFIGREG constants.
constexpr u32 kCgsSpace[4] = {0, CGS_IND_REG__SMC, CGS_IND_REG__DIDT, CGS_IND_REG_GC_CAC};

bool didt_in_use(pp_hwmgr* h) {
  return phm_cap_enabled(h, phm_cap_sq_ramping) || phm_cap_enabled(h, phm_cap_db_ramping) ||
         phm_cap_enabled(h, phm_cap_td_ramping) || phm_cap_enabled(h, phm_cap_tcp_ramping);
}

// May return null, which callers have to check. If a version-1 table exists its record is used
// even when null, with no fallback to the dynamic one.
const phm_cac_tdp_limits* power_tune_record(pp_hwmgr* h) {
  if (phm_ppt_v1_table_info* t = smu7_v1_tables(h)) return t->cac_dtp_table;
  return h->dyn_cac_dtp_table;
}

// Does nothing without a device. Each enter must be matched by an exit on every path, which is why
// the callers below keep going to a common end instead of returning early.
void rlc_safe_mode(pp_hwmgr* h, bool enter) {
  if (!h->adev) return;
  if (enter)
    zeduve_gfx_rlc_enter_safe_mode(h->adev);
  else
    zeduve_gfx_rlc_exit_safe_mode(h->adev);
}

}  // namespace

// The result depends on the chip, and for one chip also on its refresh group. Null means that the
// chip has no table, which smu7_enable_didt_config treats as nothing to program rather than as an
// error.
const smu7_gpu_pt_config_reg* smu7_didt_table_for(pp_hwmgr* hwmgr) {
  switch (hwmgr->chip_id) {
    case CHIP_DEDUZUV10: return kDidtDeduzuv10.rows;
    case CHIP_DEDUZUV11: return smu7_refresh_group_2(hwmgr) ? kDidtDeduzuv11Group2.rows : kDidtDeduzuv11.rows;
    case CHIP_DEDUZUV12: return kDidtDeduzuv12.rows;
    case CHIP_ZOROV: return kDidtDeduzuv10.rows;
    default: return nullptr;
  }
}

const smu7_gpu_pt_config_reg* smu7_gc_cac_table_for(pp_hwmgr* hwmgr) {
  switch (hwmgr->chip_id) {
    case CHIP_DEDUZUV10:
    case CHIP_ZOROV: return kGcCac13.rows;
    case CHIP_DEDUZUV11:
    case CHIP_DEDUZUV12: return kGcCac11.rows;
    default: return nullptr;
  }
}

// Each row is its own read-modify-write, so several rows can build up one register. The four rows
// for 0x10 in the base table leave 0x5A84AB73 there: 0x73 in the low byte, then 0xAB, 0x84 and
// 0x5A.
int smu7_program_pt_config_registers(pp_hwmgr* hwmgr, const smu7_gpu_pt_config_reg* table) {
  if (!table) {
    printk_ratelimited("\0014zeduve: %s\n", "Invalid config register table.");
    return -EINVAL;
  }
  // Cache rows write nothing themselves. Their bits collect here and are merged into the next row
  // that does reach a register, after which the collection starts again from zero.
  u32 cache = 0;
  for (const smu7_gpu_pt_config_reg* r = table; r->offset != SMU7_PT_END; r++) {
    if (r->type == SMU7_CONFIGREG_CACHE) {
      cache |= (r->value << r->shift) & r->mask;
      continue;
    }
    const bool plain = r->type == SMU7_CONFIGREG_MMR;
    // The bound keeps the lookup inside the four-entry array.
    const u32 space = r->type < 4 ? kCgsSpace[r->type] : 0;
    u32 v = plain ? smu7_rreg(hwmgr, r->offset) : smu7_rind(hwmgr, space, r->offset);
    // Bits outside the row's mask keep the value just read. The cached bits are ORed in without
    // being limited to this row's mask.
    v = (v & ~r->mask) | ((r->value << r->shift) & r->mask) | cache;
    if (plain)
      smu7_wreg(hwmgr, r->offset, v);
    else
      smu7_wind(hwmgr, space, r->offset, v);
    cache = 0;
  }
  return 0;
}

// Sets or clears the enable bit of each block and, when enabling, tells the SMC which blocks are
// on. A block whose capability is missing is switched off explicitly even on the enable path.
int smu7_enable_didt(pp_hwmgr* hwmgr, bool enable) {
  const pci_dev* p = hwmgr->adev ? hwmgr->adev->pdev : nullptr;
  // The starting value depends on the chip and on the board's PCI subsystem vendor. A missing PCI
  // device counts as a vendor that does not match.
  u32 info = (hwmgr->chip_id == CHIP_DEDUZUV11 && !(p && p->subsystem_vendor == 0x106B)) ? 0x40204 : 0x40202;
  struct Block {
    u32 cap, reg, bit;
  };
  static constexpr Block kBlocks[4] = {{phm_cap_sq_ramping, smu7_ixDIDT_SQ_CTRL0, 0},
                                       {phm_cap_db_ramping, smu7_ixDIDT_DB_CTRL0, 24},
                                       {phm_cap_td_ramping, smu7_ixDIDT_TD_CTRL0, 16},
                                       {phm_cap_tcp_ramping, smu7_ixDIDT_TCP_CTRL0, 8}};
  for (const Block& b : kBlocks) {
    const u32 on = (enable && phm_cap_enabled(hwmgr, b.cap)) ? 1 : 0;
    smu7_wind_field(hwmgr, CGS_IND_REG__DIDT, b.reg, 0, 1, on);
    // Each block owns one bit of the message argument. With all four on, 0x40202 becomes
    // 0x1050303, since bits 0, 8, 16 and 24 are added.
    info = (info & ~(1u << b.bit)) | (on << b.bit);
  }
  if (enable) return smu7_send(hwmgr, smc_msg_didt_block_function, info);
  return 0;
}

// Programs the tables engine by engine, then turns the blocks on, then sends the chip-specific
// messages. Each stage runs only if the earlier ones succeeded, but the index register, the mutex
// and safe mode are released in any case.
int smu7_enable_didt_config(pp_hwmgr* hwmgr) {
  if (!didt_in_use(hwmgr)) return 0;
  static const char* const kFn = "smu7_enable_didt_config";
  zeduve_device* adev = hwmgr->adev;
  rlc_safe_mode(hwmgr, true);
  // GRBM_GFX_INDEX selects which engine later register accesses reach, so the mutex has to cover
  // the whole span from saving it to restoring it.
  if (adev) mutex_lock(&adev->grbm_idx_mutex);
  const u32 saved = smu7_rreg(hwmgr, smu7_mmGRBM_GFX_INDEX);
  // Without a device the count is zero, so the loop programs no engine.
  const u32 engines = adev ? adev->gfx.config.max_shader_engines : 0;
  int r = 0;
  for (u32 i = 0; i < engines && !r; i++) {
    // The engine number sits from bit 16 up, so i = 1 gives 0x10000 plus the broadcast flag.
    smu7_wreg(hwmgr, smu7_mmGRBM_GFX_INDEX, (i << 16) | GRBM_GFX_INDEX__BROADCAST_SE_SH);
    if (const smu7_gpu_pt_config_reg* t = smu7_gc_cac_table_for(hwmgr)) r = smu7_program_pt_config_registers(hwmgr, t);
    if (!r)
      if (const smu7_gpu_pt_config_reg* t = smu7_didt_table_for(hwmgr)) r = smu7_program_pt_config_registers(hwmgr, t);
    if (r) SMU7_PT_WARN(kFn, "DIDT Config failed.");
  }
  // The index is put back also after a failed table: other graphics code
  // relies on it.
  smu7_wreg(hwmgr, smu7_mmGRBM_GFX_INDEX, saved);
  if (!r) {
    r = smu7_enable_didt(hwmgr, true);
    if (r) SMU7_PT_WARN(kFn, "EnableDiDt failed.");
  }
  if (!r && hwmgr->chip_id == CHIP_DEDUZUV11) {
    r = smu7_send(hwmgr, smc_msg_enable_dpm_didt);
    if (r) {
      SMU7_PT_WARN(kFn, "Failed to enable DPM DIDT.");
    } else {
      bool on = true;
      // Refresh group 2 gets the workaround unconditionally. On other boards a single fuse bit
      // decides, and the fuse has to read as 1 to turn it on.
      if (!smu7_refresh_group_2(hwmgr)) {
        u32 fuse = 0;
        atomctrl_read_efuse(hwmgr, 547, 547, &fuse);
        on = fuse == 1;
      }
      r = smu7_send(hwmgr, on ? u16(smc_msg_enable_crc_workaround) : u16(smc_msg_disable_crc_workaround));
      if (r) SMU7_PT_WARN(kFn, "Failed to enable workaround for CRC issue.");
    }
  }
  if (adev) mutex_unlock(&adev->grbm_idx_mutex);
  rlc_safe_mode(hwmgr, false);
  return r;
}

// Needs neither the mutex nor the index register, because it writes no per-engine table. The
// capability test is the same as on the enable path, so both act on the same configurations.
int smu7_disable_didt_config(pp_hwmgr* hwmgr) {
  if (!didt_in_use(hwmgr)) return 0;
  static const char* const kFn = "smu7_disable_didt_config";
  rlc_safe_mode(hwmgr, true);
  int r = smu7_enable_didt(hwmgr, false);
  if (r) SMU7_PT_WARN(kFn, "Post DIDT enable clock gating failed.");
  if (!r && hwmgr->chip_id == CHIP_DEDUZUV11) {
    r = smu7_send(hwmgr, smc_msg_disable_dpm_didt);
    if (r) SMU7_PT_WARN(kFn, "Failed to disable DPM DIDT.");
  }
  rlc_safe_mode(hwmgr, false);
  return r;
}

int smu7_enable_smc_cac(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  if (!phm_cap_enabled(hwmgr, phm_cap_cac)) return 0;
  const int r = smu7_send(hwmgr, smc_msg_enable_cac);
  // Remembered so that smu7_disable_smc_cac sends its message only after a successful enable.
  d->cac_enabled = r == 0;
  if (r) {
    SMU7_PT_WARN("smu7_enable_smc_cac", "Failed to enable CAC in SMC.");
    return -1;
  }
  return 0;
}

int smu7_disable_smc_cac(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  if (!phm_cap_enabled(hwmgr, phm_cap_cac) || !d->cac_enabled) return 0;
  const int r = smu7_send(hwmgr, smc_msg_disable_cac);
  // Cleared even if the message failed, so a second call returns 0 without sending anything.
  d->cac_enabled = false;
  if (r) {
    SMU7_PT_WARN("smu7_disable_smc_cac", "Failed to disable CAC in SMC.");
    return -1;
  }
  return 0;
}

int smu7_set_power_limit(pp_hwmgr* hwmgr, u32 n) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  // Returns success without a message while package power tracking is off.
  if (!(d->power_containment_features & POWERCONTAINMENT_FEATURE_PKG_PWR_LIMIT)) return 0;
  // The low 24 bits of the limit are moved up by eight, which multiplies it by 256: 150 (0x96) is
  // sent as 0x9600.
  return smu7_send(hwmgr, smc_msg_pkg_pwr_set_limit, (n & 0xFFFFFF) << 8);
}

int smu7_enable_power_containment(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  static const char* const kFn = "smu7_enable_power_containment";
  // Reset before the capability test, so the flags describe this call alone even when it returns
  // early.
  d->power_containment_features = 0;
  const phm_cac_tdp_limits* rec = power_tune_record(hwmgr);
  if (!phm_cap_enabled(hwmgr, phm_cap_power_containment)) return 0;
  int result = 0;
  if (d->enable_tdc_limit_feature) {
    // A failure here is remembered but does not stop package power tracking from being tried.
    if (smu7_send(hwmgr, smc_msg_tdc_limit_enable)) {
      SMU7_PT_WARN(kFn, "Failed to enable TDCLimit in SMC.");
      result = -1;
    } else {
      d->power_containment_features |= POWERCONTAINMENT_FEATURE_TDC_LIMIT;
    }
  }
  if (d->enable_pkg_pwr_tracking_feature) {
    if (smu7_send(hwmgr, smc_msg_pkg_pwr_limit_enable)) {
      SMU7_PT_WARN(kFn, "Failed to enable PkgPwrTracking in SMC.");
      // The TDC flag set above survives this return, so smu7_disable_power_containment can still
      // undo that part.
      return -1;
    }
    const u32 limit = rec ? rec->maximum_power_delivery_limit : 0;
    hwmgr->default_power_limit = hwmgr->power_limit = limit;
    // Has to be set before smu7_set_power_limit is called, because that function does nothing
    // without this bit.
    d->power_containment_features |= POWERCONTAINMENT_FEATURE_PKG_PWR_LIMIT;
    // A refused limit is logged but leaves the result as it was; tracking itself stays on.
    if (smu7_set_power_limit(hwmgr, limit)) printk("\0013zeduve: Failed to set Default Power Limit in SMC!\n");
  }
  return result;
}

// Undoes the features whose flags are set. A failed message does not stop the others, and the last
// error is the one returned.
int smu7_disable_power_containment(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  static const char* const kFn = "smu7_disable_power_containment";
  if (!phm_cap_enabled(hwmgr, phm_cap_power_containment) || !d->power_containment_features) return 0;
  int result = 0;
  if (d->power_containment_features & POWERCONTAINMENT_FEATURE_TDC_LIMIT)
    if (int r = smu7_send(hwmgr, smc_msg_tdc_limit_disable)) {
      SMU7_PT_WARN(kFn, "Failed to disable TDCLimit in SMC.");
      result = r;
    }
  if (d->power_containment_features & POWERCONTAINMENT_FEATURE_DTE)
    if (int r = smu7_send(hwmgr, smc_msg_disable_dte)) {
      SMU7_PT_WARN(kFn, "Failed to disable DTE in SMC.");
      result = r;
    }
  if (d->power_containment_features & POWERCONTAINMENT_FEATURE_PKG_PWR_LIMIT)
    if (int r = smu7_send(hwmgr, smc_msg_pkg_pwr_limit_disable)) {
      SMU7_PT_WARN(kFn, "Failed to disable PkgPwrTracking in SMC.");
      result = r;
    }
  // Cleared even after failures, so the next disable finds nothing to do.
  d->power_containment_features = 0;
  return result;
}

int smu7_power_control_set_level(pp_hwmgr* hwmgr) {
  if (!phm_cap_enabled(hwmgr, phm_cap_power_containment)) return 0;
  const phm_cac_tdp_limits* rec = power_tune_record(hwmgr);
  // The adjustment is a percentage with its sign held separately; signed arithmetic lets it lower
  // the target as well.
  const int adjust = hwmgr->tdp_adjustment_polarity ? int(hwmgr->tdp_adjustment) : -int(hwmgr->tdp_adjustment);
  const int base = rec ? int(hwmgr->chip_id >= CHIP_DUVA ? rec->tdp : rec->configurable_tdp) : 0;
  // Dividing last keeps the fraction in the fixed-point result with eight fractional bits. A base
  // of 95 with +5 percent gives 105 * 95 * 256 / 100 = 25536, which is 99.75 * 256.
  const int target = (100 + adjust) * base * 256 / 100;
  return smu7_send(hwmgr, smc_msg_overdrive_set_target_tdp, u32(target));
}

}  // namespace orv::pk
