// MM hub v1.0 error counting (Zeda 20): two counter registers in each of
// MMEA0 and MMEA1, no error-status registers; and the walkers every member
// shares.
#include "drivers/gpu/drm/dov/zeduve/mmhub_ras.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mmea.h"

#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "include/kernel/printk.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"

namespace orv {

using namespace mmhub_ras_detail;

// --- Walkers ------------------------------------------------------------------------------

bool mmhub_ras_supported(zeduve_device* adev) { return adev->ras_context && (adev->ras_enabled & (1u << 3)); }

namespace {
u32 abs_reg(zeduve_device* adev, u32 hwip, u32 inst, u32 seg, u32 off) {
  return soc15_reg(adev, static_cast<u32>(hwip), inst, seg, off);
}
}  // namespace

// The totals in err are overwritten, not added to, so an earlier result is lost. For lists with
// write_clears false, the RREG32 here also clears the counter, so a query consumes the counts.
// Each register is therefore read once and every field is decoded from that one value; a second
// read would find the counts gone.
void mmhub_ras_query_error_count(zeduve_device* adev, const mmhub_ras_lists& l, zeduve_ras_err_data* err) {
  err->ue_count = 0;
  err->ce_count = 0;
  unsigned long sec = 0, ded = 0;
  for (u32 i = 0; i < l.num_cnt_regs; ++i) {
    const soc15_reg_entry& r = l.cnt_regs[i];
    const u32 v = RREG32(abs_reg(adev, r.hwip, r.inst, r.seg, r.reg_offset));
    if (!v) continue;
    for (u32 j = 0; j < l.num_fields; ++j) {
      const soc15_ras_field_entry& f = l.fields[j];
      // Rows are matched by segment and offset alone, not by hwip or inst, so an offset must name
      // one register within a segment of the list. Several rows may share a register, hence no
      // break after a match.
      if (f.seg != r.seg || f.reg_offset != r.reg_offset) continue;
      // With SEC bits at 4, mask 0x30 and shift 4 turn v = 0x20 into a count of 2. A mask of 0
      // gives 0, so a missing counter adds nothing.
      const u32 s = (v & f.sec_count_mask) >> f.sec_count_shift;
      if (s) {
        printk(KERN_INFO "zeduve: MMHUB SubBlock %s, SEC %d\n", f.name, static_cast<int>(s));
        sec += s;
      }
      const u32 d = (v & f.ded_count_mask) >> f.ded_count_shift;
      if (d) {
        printk(KERN_INFO "zeduve: MMHUB SubBlock %s, DED %d\n", f.name, static_cast<int>(d));
        ded += d;
      }
    }
  }
  // Single-bit errors (SEC) count as correctable, double-bit detections (DED) as uncorrectable.
  err->ce_count += sec;
  err->ue_count += ded;
}

void mmhub_ras_reset_error_count(zeduve_device* adev, const mmhub_ras_lists& l) {
  if (!mmhub_ras_supported(adev)) return;
  for (u32 i = 0; i < l.num_cnt_regs; ++i) {
    const soc15_reg_entry& r = l.cnt_regs[i];
    const u32 reg = abs_reg(adev, r.hwip, r.inst, r.seg, r.reg_offset);
    // In the second branch the read itself does the clearing, so it must stay although its value
    // is dropped.
    if (l.write_clears) WREG32(reg, 0);
    else (void)RREG32(reg);
  }
}

void mmhub_ras_query_error_status(zeduve_device* adev, const mmhub_ras_lists& l) {
  if (!mmhub_ras_supported(adev)) return;
  for (u32 i = 0; i < l.num_status_regs; ++i) {
    const soc15_reg_entry& r = l.status_regs[i];
    const u32 v = RREG32(abs_reg(adev, r.hwip, r.inst, r.seg, r.reg_offset));
    // Bits 0-3, 4-7 and 10: the error kinds the EA reports.
    if (v & 0x4FFu)
      printk(KERN_WARNING "zeduve: MMHUB EA err detected at instance: %d, status: 0x%x!\n", static_cast<int>(i), v);
  }
}

// The clear bit is ORed into the value just read, so the register's other bits are written back as
// they were.
void mmhub_ras_reset_error_status(zeduve_device* adev, const mmhub_ras_lists& l) {
  if (!mmhub_ras_supported(adev)) return;
  for (u32 i = 0; i < l.num_status_regs; ++i) {
    const soc15_reg_entry& r = l.status_regs[i];
    const u32 reg = abs_reg(adev, r.hwip, r.inst, r.seg, r.reg_offset);
    WREG32(reg, RREG32(reg) | MMEA_ERR_STATUS_CLEAR);
  }
}

// Chips without a case get null, and members may leave single entries null too, so a caller has to
// test both.
const zeduve_mmhub_ras_funcs* mmhub_ras_funcs_of(zeduve_device* adev) {
  switch (adev->asic_type) {
    case CHIP_ZEDA20: return &mmhub_v1_0_ras_funcs;
    case CHIP_VOVUDARU: return &mmhub_v9_4_ras_funcs;
    case CHIP_DERARERIZ: return &mmhub_v1_7_ras_funcs;
    default: return nullptr;
  }
}

// --- MM hub v1.0 --------------------------------------------------------------------------

namespace {

constexpr u32 kEAs = 2;
// Binding by reference to an array of kEAs elements makes a wrong EA count a compile error.
constexpr const u32 (&kFirst)[kEAs] = regs::mmea_v1_0_first;

// Columns are name, register relative to the EA's first, low SEC bit and low DED bit.
// DRAMRD_PAGEMEM with 20 and -1 becomes SEC mask 0x300000 and DED mask 0.
constexpr row kRows[] = {
    {"DRAMRD_CMDMEM", 0, 0, 2},   {"DRAMWR_CMDMEM", 0, 4, 6},   {"DRAMWR_DATAMEM", 0, 8, 10},
    {"RRET_TAGMEM", 0, 12, 14},   {"WRET_TAGMEM", 0, 16, 18},   {"DRAMRD_PAGEMEM", 0, 20, -1},
    {"DRAMWR_PAGEMEM", 0, 22, -1}, {"IORD_CMDMEM", 0, 24, -1},   {"IOWR_CMDMEM", 0, 26, -1},
    {"IOWR_DATAMEM", 0, 28, -1},  {"GMIRD_CMDMEM", 1, 0, 2},    {"GMIWR_CMDMEM", 1, 4, 6},
    {"GMIWR_DATAMEM", 1, 8, 10},  {"GMIRD_PAGEMEM", 1, 12, -1}, {"GMIWR_PAGEMEM", 1, 14, -1},
};
constexpr u32 kRowCount = sizeof(kRows) / sizeof(kRows[0]);
static_assert(kRowCount == 15);

// kFields stores pointers into this array, so it has to stay a static object. Entry 16 is EA 1,
// row 1: "MMEA1_DRAMWR_CMDMEM".
constexpr auto kNames = make_names<kEAs>(kRows);
constexpr auto kFields = make_fields<kEAs>(kNames, kFirst, kRows, 0);
constexpr auto kCnt = make_counters<kEAs, 2>(kFirst, 0);

}  // namespace

// Four counter registers and 30 fields. The status list is null with count 0, so a status walker
// would do no loop pass.
const mmhub_ras_lists mmhub_v1_0_ras_lists = {kCnt.e, kEAs * 2, nullptr, 0, kFields.e, kEAs * kRowCount, false};

namespace {
void v1_0_query_count(zeduve_device* a, zeduve_ras_err_data* e) { mmhub_ras_query_error_count(a, mmhub_v1_0_ras_lists, e); }
void v1_0_reset_count(zeduve_device* a) { mmhub_ras_reset_error_count(a, mmhub_v1_0_ras_lists); }
}  // namespace

const zeduve_mmhub_ras_funcs mmhub_v1_0_ras_funcs = {
    .ras_late_init = zeduve_mmhub_ras_late_init,
    .ras_fini = zeduve_mmhub_ras_fini,
    .query_ras_error_count = v1_0_query_count,
    .query_ras_error_status = nullptr,
    .reset_ras_error_count = v1_0_reset_count,
    .reset_ras_error_status = nullptr,
};

}  // namespace orv
