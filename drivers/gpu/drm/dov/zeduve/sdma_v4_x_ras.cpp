// The SDMA engines and the RAS layer: late init and teardown of the SDMA
// RAS block, the ECC interrupt hand-over and the recovery request, and the
// single-error counters of SDMA 4.0 (one bit per memory) and SDMA 4.4 (a
// 2-bit count per memory in two counters).
#include "drivers/gpu/drm/dov/zeduve/sdma_v4_x_ras.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_sdma.h"
#include "drivers/gpu/drm/dov/zeduve/sdma_v4_0.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

using namespace regs;

namespace {

// Ties the SDMA engines to the RAS layer through one heap record, ras_if, which late init
// allocates and teardown frees. While that record exists, an ECC interrupt is handed to the RAS
// dispatcher; without it the interrupt is dropped. The callbacks here turn a reported error into a
// GPU recovery request. Counting is table driven: each generation lists its counter fields, a
// query reads the registers and decode sums the matching fields. Two function tables at the end
// share the init and teardown hooks and differ in how they query and reset the counters.
zeduve_sdma* sd(zeduve_device* adev) { return zeduve_sdma_of(adev); }
bool block_enabled(zeduve_device* adev, u32 block) { return adev->ras && (adev->ras_enabled & (1u << block)); }

// Frees the record and clears the pointer together, because a null ras_if is what the ECC handler
// and the teardown test to know that there is nothing to do. Late init can then allocate a new
// one.
void drop_record(zeduve_device* adev) {
  kfree(sd(adev)->ras_if);
  sd(adev)->ras_if = nullptr;
}

}  // namespace

// --- The RAS block's hooks --------------------------------------------------------------------

int zeduve_sdma_ras_late_init(zeduve_device* adev, void* info) {
  // The caller owns ih_info. This hook fills in its head and does not keep the pointer, so
  // teardown has to build an equivalent one.
  auto* ih_info = static_cast<ras_ih_info*>(info);
  if (!ih_info) return -EINVAL;
  zeduve_sdma* s = sd(adev);
  // A record that is already present is reused, so running late init again does not leak one.
  if (!s->ras_if) {
    s->ras_if = static_cast<zeduve_ras_block_if*>(kzalloc(sizeof(zeduve_ras_block_if), GFP_KERNEL));
    if (!s->ras_if) return -ENOMEM;
    s->ras_if->block = ZEDUVE_RAS_BLOCK__SDMA;
    s->ras_if->type = ZEDUVE_RAS_ERROR__MULTI_UNCORRECTABLE;
    s->ras_if->sub_block_index = 0;
  }
  ras_fs_info fs = {};
  fs.head = *s->ras_if;
  strscpy(fs.sysfs_name, "sdma_err_count", sizeof fs.sysfs_name);
  // Both the sysfs head and the interrupt head are copies of the record, so its fields must be
  // filled in before this point.
  ih_info->head = *s->ras_if;
  int r = zeduve_ras_block_late_init(adev, s->ras_if, &fs, ih_info);
  if (r) {
    drop_record(adev);
    return r;
  }
  // The registration succeeded but RAS is not enabled for this block: the record goes and the
  // result is still 0, so no ECC interrupt reference is taken. The block id is bounded before it
  // serves as a shift count.
  if (!adev->ras || s->ras_if->block > ZEDUVE_RAS_BLOCK__MPIO || !(adev->ras_enabled & (1u << s->ras_if->block))) {
    drop_record(adev);
    return 0;
  }
  for (u32 i = 0; i < zeduve_sdma_count(adev); i++) {
    // One ECC interrupt reference per instance, with the instance number as interrupt type. The
    // registration is undone before the record is freed, since the RAS layer is passed the record
    // itself.
    r = zeduve_irq_get(adev, &s->ecc_irq, i);
    if (r) {
      zeduve_ras_block_late_fini(adev, s->ras_if, ih_info);
      drop_record(adev);
      return r;
    }
  }
  return 0;
}

void zeduve_sdma_ras_fini(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  // With RAS off for the block, late init has already dropped the record, so there is nothing to
  // undo.
  if (!block_enabled(adev, ZEDUVE_RAS_BLOCK__SDMA) || !s->ras_if) return;
  ras_ih_info ih = {};
  ih.head = *s->ras_if;
  ih.cb = zeduve_sdma_process_ras_data_cb;
  zeduve_ras_block_late_fini(adev, s->ras_if, &ih);
  drop_record(adev);
}

// Returns 0 whatever the dispatcher answers, so a failed dispatch does not reach the interrupt
// layer.
int zeduve_sdma_process_ecc_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  zeduve_sdma* s = sd(adev);
  if (!s->ras_if) return 0;
  (void)zeduve_ras_interrupt_dispatch(adev, s->ras_if->block, entry);
  return 0;
}

int zeduve_sdma_process_ras_data_cb(zeduve_device* adev, ras_error_counts*, zeduve_iv_entry*) {
  // Tested and set with interrupts masked: only the first request queues
  // the recovery work.
  zeduve_ras_request_recovery(adev);
  return 0;
}

// A null entry, or one from a client that maps to no SDMA instance (negative result), requests
// nothing and still returns 0.
int sdma_v4_0_process_ras_data_cb(zeduve_device* adev, ras_error_counts* err, zeduve_iv_entry* entry) {
  // With the GFX RAS block on, the whole-chip error interrupt recovers.
  if (block_enabled(adev, ZEDUVE_RAS_BLOCK__GFX)) return 0;
  if (entry && sdma_v4_0_irq_id_to_seq(entry->client_id) >= 0) return zeduve_sdma_process_ras_data_cb(adev, err, entry);
  return 0;
}

// --- The counter fields -----------------------------------------------------------------------

#define F1(name, bit) {name, sdma_mmEDC_COUNTER, 1u << (bit), (bit), 0, 0}
// Each record covers one bit: F1 with bit 2 gives mask 0x4 and shift 2, so a memory reports 0 or
// 1. Bit 1 belongs to no record and is ignored when decoding.
constinit const sdma_ras_field sdma_v4_0_ras_fields[] = {
    F1("SDMA_UCODE_BUF_SED", 0),         F1("SDMA_RB_CMD_BUF_SED", 2),
    F1("SDMA_IB_CMD_BUF_SED", 3),        F1("SDMA_UTCL1_RD_FIFO_SED", 4),
    F1("SDMA_UTCL1_RDBST_FIFO_SED", 5),  F1("SDMA_DATA_LUT_FIFO_SED", 6),
    F1("SDMA_MBANK_DATA_BUF0_SED", 7),   F1("SDMA_MBANK_DATA_BUF1_SED", 8),
    F1("SDMA_MBANK_DATA_BUF2_SED", 9),   F1("SDMA_MBANK_DATA_BUF3_SED", 10),
    F1("SDMA_MBANK_DATA_BUF4_SED", 11),  F1("SDMA_MBANK_DATA_BUF5_SED", 12),
    F1("SDMA_MBANK_DATA_BUF6_SED", 13),  F1("SDMA_MBANK_DATA_BUF7_SED", 14),
    F1("SDMA_MBANK_DATA_BUF8_SED", 15),  F1("SDMA_MBANK_DATA_BUF9_SED", 16),
    F1("SDMA_MBANK_DATA_BUF10_SED", 17), F1("SDMA_MBANK_DATA_BUF11_SED", 18),
    F1("SDMA_MBANK_DATA_BUF12_SED", 19), F1("SDMA_MBANK_DATA_BUF13_SED", 20),
    F1("SDMA_MBANK_DATA_BUF14_SED", 21), F1("SDMA_MBANK_DATA_BUF15_SED", 22),
    F1("SDMA_SPLIT_DAT_BUF_SED", 23),    F1("SDMA_MC_WR_ADDR_FIFO_SED", 24),
};
#undef F1
// The header declares the table without a bound, so users elsewhere need this count to walk it.
constinit const u32 sdma_v4_0_ras_field_count = sizeof sdma_v4_0_ras_fields / sizeof sdma_v4_0_ras_fields[0];
static_assert(sizeof sdma_v4_0_ras_fields / sizeof sdma_v4_0_ras_fields[0] == 24);

// Two adjacent bits hold a count of 0 to 3: for bit 6 the mask is 0xc0 and the shift 6. The
// unsigned 3u keeps the topmost field, at bit 30, well defined.
#define F2(name, reg, bit) {name, reg, 3u << (bit), (bit), 0, 0}
// The sixteen data buffers fill all 32 bits of the first counter and the other memories sit in the
// second, where bits 10 and 11 belong to no record.
constinit const sdma_ras_field sdma_v4_4_ras_fields[] = {
    F2("SDMA_MBANK_DATA_BUF0_SED", sdma_mmEDC_COUNTER, 0),
    F2("SDMA_MBANK_DATA_BUF1_SED", sdma_mmEDC_COUNTER, 2),
    F2("SDMA_MBANK_DATA_BUF2_SED", sdma_mmEDC_COUNTER, 4),
    F2("SDMA_MBANK_DATA_BUF3_SED", sdma_mmEDC_COUNTER, 6),
    F2("SDMA_MBANK_DATA_BUF4_SED", sdma_mmEDC_COUNTER, 8),
    F2("SDMA_MBANK_DATA_BUF5_SED", sdma_mmEDC_COUNTER, 10),
    F2("SDMA_MBANK_DATA_BUF6_SED", sdma_mmEDC_COUNTER, 12),
    F2("SDMA_MBANK_DATA_BUF7_SED", sdma_mmEDC_COUNTER, 14),
    F2("SDMA_MBANK_DATA_BUF8_SED", sdma_mmEDC_COUNTER, 16),
    F2("SDMA_MBANK_DATA_BUF9_SED", sdma_mmEDC_COUNTER, 18),
    F2("SDMA_MBANK_DATA_BUF10_SED", sdma_mmEDC_COUNTER, 20),
    F2("SDMA_MBANK_DATA_BUF11_SED", sdma_mmEDC_COUNTER, 22),
    F2("SDMA_MBANK_DATA_BUF12_SED", sdma_mmEDC_COUNTER, 24),
    F2("SDMA_MBANK_DATA_BUF13_SED", sdma_mmEDC_COUNTER, 26),
    F2("SDMA_MBANK_DATA_BUF14_SED", sdma_mmEDC_COUNTER, 28),
    F2("SDMA_MBANK_DATA_BUF15_SED", sdma_mmEDC_COUNTER, 30),
    F2("SDMA_UCODE_BUF_SED", sdma_mmEDC_COUNTER2, 0),
    F2("SDMA_RB_CMD_BUF_SED", sdma_mmEDC_COUNTER2, 2),
    F2("SDMA_IB_CMD_BUF_SED", sdma_mmEDC_COUNTER2, 4),
    F2("SDMA_UTCL1_RD_FIFO_SED", sdma_mmEDC_COUNTER2, 6),
    F2("SDMA_UTCL1_RDBST_FIFO_SED", sdma_mmEDC_COUNTER2, 8),
    F2("SDMA_DATA_LUT_FIFO_SED", sdma_mmEDC_COUNTER2, 12),
    F2("SDMA_SPLIT_DATA_BUF_SED", sdma_mmEDC_COUNTER2, 14),
    F2("SDMA_MC_WR_ADDR_FIFO_SED", sdma_mmEDC_COUNTER2, 16),
    // The read-return buffer's record shares the write-address FIFO's bits.
    F2("SDMA_MC_RDRET_BUF_SED", sdma_mmEDC_COUNTER2, 16),
};
#undef F2
constinit const u32 sdma_v4_4_ras_field_count = sizeof sdma_v4_4_ras_fields / sizeof sdma_v4_4_ras_fields[0];
static_assert(sizeof sdma_v4_4_ras_fields / sizeof sdma_v4_4_ras_fields[0] == 25);

// Instances are not evenly spaced, hence the table: instance 1 is at 0x600, while instances 2 to 4
// start at 0x1cda0 and follow 0x400 apart. All are relative to the same SDMA0 base.
u32 sdma_v4_4_reg(zeduve_device* adev, u32 instance, u32 off) {
  static constexpr u32 kBlock[] = {0, 0x600, 0x1cda0, 0x1d1a0, 0x1d5a0};
  if (instance >= sizeof kBlock / sizeof kBlock[0]) return 0;
  return soc15_reg(adev, SDMA0_HWIP, 0, 0, kBlock[instance] + off);
}

namespace {

// The sum of the counts of the fields of `reg` in `value`, one line per
// memory with a count.
template <typename Print>
u32 decode(const sdma_ras_field* t, u32 n, u32 reg, u32 value, u32 instance, Print print) {
  u32 sum = 0;
  for (u32 k = 0; k < n; k++) {
    if (t[k].reg != reg) continue;
    // With the 4.4 table and a first counter of 0xb, buffer 0 yields 3 and buffer 1 yields 2, so
    // two lines are printed and the sum is 5.
    const u32 c = (value & t[k].sec_mask) >> t[k].sec_shift;
    if (!c) continue;
    print(t[k].name, instance, c);
    sum += c;
  }
  return sum;
}

int v4_0_query(zeduve_device* adev, u32 instance, void* data) {
  auto* err = static_cast<zeduve_ras_err_data*>(data);
  // Reading this register also clears it, so a query consumes the errors it reports and a second
  // one sees only newer errors.
  const u32 v = RREG32(sdma_v4_0_reg(adev, instance, sdma_mmEDC_COUNTER));
  u32 sum = 0;
  if (v)
    sum = decode(sdma_v4_0_ras_fields, sdma_v4_0_ras_field_count, sdma_mmEDC_COUNTER, v, instance,
                 [](const char* name, u32 i, u32 c) {
                   printk(KERN_INFO "[drm] Detected %s in SDMA%d, SED %d\n", name, static_cast<int>(i),
                          static_cast<int>(c));
                 });
  // Added rather than assigned, so that a caller can pass the same totals for instance after
  // instance.
  err->ce_count += sum;
  err->ue_count = 0;
  return 0;
}

int v4_4_query(zeduve_device* adev, u32 instance, void* data) {
  auto* err = static_cast<zeduve_ras_err_data*>(data);
  u32 sum = 0;
  static constexpr u32 kCounters[] = {sdma_mmEDC_COUNTER, sdma_mmEDC_COUNTER2};
  // decode skips fields of the other register, so each value is matched only with its own records.
  for (const u32 reg : kCounters) {
    const u32 v = RREG32(sdma_v4_4_reg(adev, instance, reg));
    if (v)
      sum += decode(sdma_v4_4_ras_fields, sdma_v4_4_ras_field_count, reg, v, instance,
                    [adev](const char* name, u32 i, u32 c) {
                      dev_info(adev->dev, "zeduve: Detected %s in SDMA%d, SED %d\n", name, static_cast<int>(i),
                               static_cast<int>(c));
                    });
  }
  // Here the sum goes to the uncorrectable total and the correctable one is zeroed, the reverse of
  // the 4.0 query.
  err->ue_count += sum;
  err->ce_count = 0;
  return 0;
}

// Touches no register unless RAS is enabled for SDMA.
void v4_0_reset(zeduve_device* adev) {
  if (!block_enabled(adev, ZEDUVE_RAS_BLOCK__SDMA)) return;
  // Reading the counter clears it.
  for (u32 i = 0; i < zeduve_sdma_count(adev); i++) (void)RREG32(sdma_v4_0_reg(adev, i, sdma_mmEDC_COUNTER));
}

void v4_4_reset(zeduve_device* adev) {
  if (!block_enabled(adev, ZEDUVE_RAS_BLOCK__SDMA)) return;
  for (u32 i = 0; i < zeduve_sdma_count(adev); i++) {
    // Unlike 4.0, this generation is reset by writing zero, and both counters need it.
    WREG32(sdma_v4_4_reg(adev, i, sdma_mmEDC_COUNTER), 0);
    WREG32(sdma_v4_4_reg(adev, i, sdma_mmEDC_COUNTER2), 0);
  }
}

}  // namespace

// The earlier extern declaration in the header gives this const object external linkage; without
// it the table would be local to this translation unit.
constinit const zeduve_sdma_ras_funcs sdma_v4_0_ras_funcs = {
    .ras_late_init = zeduve_sdma_ras_late_init,
    .ras_fini = zeduve_sdma_ras_fini,
    .query_ras_error_count = v4_0_query,
    .reset_ras_error_count = v4_0_reset,
};

constinit const zeduve_sdma_ras_funcs sdma_v4_4_ras_funcs = {
    .ras_late_init = zeduve_sdma_ras_late_init,
    .ras_fini = zeduve_sdma_ras_fini,
    .query_ras_error_count = v4_4_query,
    .reset_ras_error_count = v4_4_reset,
};

}  // namespace orv
