// GFX8 late initialisation: the privileged-fault, CP ECC and SQ interrupt
// enables, Zozedez's register-file clearing before EDC is switched on, and
// the decoding of SQ interrupt messages (deferred to a work item that may
// read the EDC source under the bank-selection lock).
#include "drivers/gpu/drm/dov/zeduve/gfx_v8_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx8.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/workqueue.h"

namespace orv {

using namespace regs::gfx8;

namespace {

// One register write for the command stream, holding an absolute register number that write_block
// turns into a packet offset.
struct reg_value {
  u32 reg, value;
};
// Seven setup rows plus ten user-data rows. A table with fewer rows still compiles, but its tail
// is zero-filled, and write_block would emit those entries as writes too.
constexpr u32 kDispatchRegs = 17;
using dispatch_table = reg_value[kDispatchRegs];

constexpr reg_value row(u32 reg, u32 v) { return {reg, v}; }
#define GFX8_USER_DATA                                                                                            \
  row(mmCOMPUTE_USER_DATA_0 + 0, 0xEDCEDC00), row(mmCOMPUTE_USER_DATA_0 + 1, 0xEDCEDC01),                          \
      row(mmCOMPUTE_USER_DATA_0 + 2, 0xEDCEDC02), row(mmCOMPUTE_USER_DATA_0 + 3, 0xEDCEDC03),                      \
      row(mmCOMPUTE_USER_DATA_0 + 4, 0xEDCEDC04), row(mmCOMPUTE_USER_DATA_0 + 5, 0xEDCEDC05),                      \
      row(mmCOMPUTE_USER_DATA_0 + 6, 0xEDCEDC06), row(mmCOMPUTE_USER_DATA_0 + 7, 0xEDCEDC07),                      \
      row(mmCOMPUTE_USER_DATA_0 + 8, 0xEDCEDC08), row(mmCOMPUTE_USER_DATA_0 + 9, 0xEDCEDC09)

// This table goes with the VGPR program. Its SE0 thread mask has all bits set, so one dispatch
// covers what the SGPR program splits over two.
constexpr dispatch_table gfx_v8_0_vgpr_init_regs = {
    row(mmCOMPUTE_STATIC_THREAD_MGMT_SE0, 0xFFFFFFFF), row(mmCOMPUTE_RESOURCE_LIMITS, 0x1000000),
    row(mmCOMPUTE_NUM_THREAD_X, 0x400), row(mmCOMPUTE_NUM_THREAD_Y, 1), row(mmCOMPUTE_NUM_THREAD_Z, 1),
    row(mmCOMPUTE_PGM_RSRC1, 0x100004F), row(mmCOMPUTE_PGM_RSRC2, 0x14), GFX8_USER_DATA};
// The two SGPR tables differ only in the SE0 thread mask, 0xF here and 0xF0 in the next, so the
// same program runs once for each half of the low eight mask bits.
constexpr dispatch_table gfx_v8_0_sgpr1_init_regs = {
    row(mmCOMPUTE_STATIC_THREAD_MGMT_SE0, 0xF), row(mmCOMPUTE_RESOURCE_LIMITS, 0x1000000),
    row(mmCOMPUTE_NUM_THREAD_X, 0x500), row(mmCOMPUTE_NUM_THREAD_Y, 1), row(mmCOMPUTE_NUM_THREAD_Z, 1),
    row(mmCOMPUTE_PGM_RSRC1, 0x240), row(mmCOMPUTE_PGM_RSRC2, 0x14), GFX8_USER_DATA};
constexpr dispatch_table gfx_v8_0_sgpr2_init_regs = {
    row(mmCOMPUTE_STATIC_THREAD_MGMT_SE0, 0xF0), row(mmCOMPUTE_RESOURCE_LIMITS, 0x1000000),
    row(mmCOMPUTE_NUM_THREAD_X, 0x500), row(mmCOMPUTE_NUM_THREAD_Y, 1), row(mmCOMPUTE_NUM_THREAD_Z, 1),
    row(mmCOMPUTE_PGM_RSRC1, 0x240), row(mmCOMPUTE_PGM_RSRC2, 0x14), GFX8_USER_DATA};
#undef GFX8_USER_DATA

struct vgpr_program {
  u32 v[66];
};
// Builds 64 words from one pattern plus two closing words. k goes in at bit 17 and the low digit
// counts down from 9 to 0, so k = 13 gives 0x7E1A0206. As k % 10 is at most 9, the unsigned
// subtraction cannot wrap.
constexpr vgpr_program make_vgpr() {
  vgpr_program p{};
  for (u32 k = 0; k < 64; ++k) p.v[k] = 0x7E000200u | k << 17 | (9 - k % 10);
  p.v[64] = 0xBF8A0000;
  p.v[65] = 0xBF810000;
  return p;
}
struct sgpr_program {
  u32 v[42];
};
// Builds 32 patterned words, then a fixed tail of ten that fills the array exactly. The field at
// bit 16 starts at 10 and rises by 2, while the low bits cycle through 0, 2, 4, 6, 8; k = 7 gives
// 0xBE980104.
constexpr sgpr_program make_sgpr() {
  sgpr_program p{};
  for (u32 k = 0; k < 32; ++k) p.v[k] = 0xBE800000u | (10 + 2 * k) << 16 | 0x100 | 2 * (k % 5);
  constexpr u32 tail[10] = {0xBEE60004, 0xBEE70005, 0xBEEA0006, 0xBEEB0007, 0xBEE80008,
                            0xBEE90009, 0xBEFC0000, 0xBF8A0000, 0xBF810000, 0x00000000};
  for (u32 i = 0; i < 10; ++i) p.v[32 + i] = tail[i];
  return p;
}
constexpr vgpr_program gfx_v8_0_vgpr_init_compute_shader = make_vgpr();
constexpr sgpr_program gfx_v8_0_sgpr_init_compute_shader = make_sgpr();

// Commands come first, then the two programs. Each block takes 17 * 3 + 4 + 5 + 2 = 62 words, so
// three blocks take 744 bytes and end just below 768. One more row in every table would make 780
// bytes and run into the VGPR program. Both offsets are multiples of 256 because write_block drops
// the low eight address bits.
constexpr u32 kVgprOffset = 768, kSgprOffset = 1280, kIbBytes = 1448;
// Checks that the programs neither overlap nor pass the end of the buffer. The length of the
// commands is not covered here and has to be worked out by hand.
static_assert(kSgprOffset + sizeof(sgpr_program) <= kIbBytes && kVgprOffset + sizeof(vgpr_program) <= kSgprOffset);

// Appends one complete dispatch at word index at and returns the next free index, so calls can be
// chained. There is no bounds check; kVgprOffset sets the limit.
u32 write_block(u32* ib, u32 at, const dispatch_table& t, u64 ib_gpu, u32 program) {
  for (const reg_value& r : t) {
    ib[at++] = 0xC0017600;
    // The packet takes register numbers relative to 0x2C00, so every register in the tables must
    // lie at or above that base.
    ib[at++] = r.reg - 0x2C00;
    ib[at++] = r.value;
  }
  // The program address is given in units of 256 bytes. ib_gpu must itself be 256-byte aligned, or
  // the shift would point the dispatch at an earlier address.
  const u64 pgm = (ib_gpu + program) >> 8;
  ib[at++] = 0xC0027600;
  ib[at++] = mmCOMPUTE_PGM_LO - 0x2C00;
  ib[at++] = static_cast<u32>(pgm);
  ib[at++] = static_cast<u32>(pgm >> 32);
  ib[at++] = 0xC0031500;
  ib[at++] = 8;
  ib[at++] = 1;
  ib[at++] = 1;
  ib[at++] = 1;
  ib[at++] = 0xC0004600;
  ib[at++] = 0x407;
  return at;
}

}  // namespace

// Runs three dispatches on compute ring 0 that write the register files with EDC off, waits for
// them, then turns EDC on. The ring must already accept work, which late init checks before
// calling.
int gfx_v8_0_do_edc_gpr_workarounds(zeduve_device* adev) {
  zeduve_ring* ring = &adev->gfx.compute_ring[0];
  const u32 saved = RREG32(mmGB_EDC_MODE);
  // EDC stays off while the shaders run, since the registers they fill have not been initialised
  // yet.
  WREG32(mmGB_EDC_MODE, 0);
  zeduve_ib ib{};
  dma_fence* f = nullptr;
  int r = zeduve_ib_get(adev, nullptr, kIbBytes, ZEDUVE_IB_POOL_DIRECT, &ib);
  if (r) {
    dev_err(adev->dev, "zeduve: failed to get ib (%d).\n", r);
    return r;
  }
  u8* bytes = reinterpret_cast<u8*>(ib.ptr);
  memcpy(bytes + kVgprOffset, gfx_v8_0_vgpr_init_compute_shader.v, sizeof(vgpr_program));
  memcpy(bytes + kSgprOffset, gfx_v8_0_sgpr_init_compute_shader.v, sizeof(sgpr_program));
  u32 n = 0;
  // Each call continues at the index returned by the last one. The two SGPR blocks share one copy
  // of the program.
  n = write_block(ib.ptr, n, gfx_v8_0_vgpr_init_regs, ib.gpu_addr, kVgprOffset);
  n = write_block(ib.ptr, n, gfx_v8_0_sgpr1_init_regs, ib.gpu_addr, kSgprOffset);
  n = write_block(ib.ptr, n, gfx_v8_0_sgpr2_init_regs, ib.gpu_addr, kSgprOffset);
  ib.length_dw = n;
  r = zeduve_ib_schedule(ring, 1, &ib, nullptr, &f);
  if (r) {
    dev_err(adev->dev, "zeduve: ib submit failed (%d).\n", r);
    // f is still null if no fence was handed out, and dma_fence_put accepts null.
    zeduve_ib_free(adev, &ib, nullptr);
    dma_fence_put(f);
    return r;
  }
  // The wait is uninterruptible. The GPU reads both commands and programs from this buffer, so it
  // may be freed only after the fence has signalled.
  const long w = dma_fence_wait(f, false);
  if (w < 0) {
    dev_err(adev->dev, "zeduve: fence wait failed (%d).\n", static_cast<int>(w));
    zeduve_ib_free(adev, &ib, nullptr);
    dma_fence_put(f);
    return static_cast<int>(w);
  }
  // The mode is built from the value saved before EDC was switched off, so fields outside the
  // changed bits come back as they were.
  WREG32(mmGB_EDC_MODE, (saved & ~0x300000u) | 0x20200000u);
  WREG32(mmCC_GC_EDC_CONFIG, (RREG32(mmCC_GC_EDC_CONFIG) & ~3u) | 1u);
  // The values are thrown away; the reads are made for their effect on the counters, after the
  // dispatches have finished.
  for (u32 reg : kSecDedCounterRegs) (void)RREG32(reg);
  zeduve_ib_free(adev, &ib, nullptr);
  dma_fence_put(f);
  return 0;
}

// The ECC and SQ interrupts are enabled last, so the register clearing is over before they can
// report anything.
int gfx_v8_0_late_init(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  int r = zeduve_irq_get(adev, &g.priv_reg_irq, 0);
  if (r) return r;
  r = zeduve_irq_get(adev, &g.priv_inst_irq, 0);
  if (r) return r;
  // The clearing submits to compute ring 0, so it is skipped when there is no such ring or its
  // scheduler is not ready.
  if (adev->asic_type == CHIP_ZOZEDEZ && g.num_compute_rings && g.compute_ring[0].sched.ready) {
    r = gfx_v8_0_do_edc_gpr_workarounds(adev);
    if (r) return r;
  }
  r = zeduve_irq_get(adev, &g.cp_ecc_error_irq, 0);
  if (r) {
    DRM_ERROR("zeduve_irq_get() failed to get IRQ for EDC, r: %d.\n", r);
    return r;
  }
  r = zeduve_irq_get(adev, &g.sq_irq, 0);
  if (r) {
    DRM_ERROR("zeduve_irq_get() failed to get IRQ for SQ, r: %d.\n", r);
    return r;
  }
  return 0;
}

// --- CP ECC and SQ interrupts -------------------------------------------------------------

namespace {

// Sets or clears the same ECC enable bit in every listed register and leaves the other bits alone.
// States other than 0 and 1 are refused before any register is touched.
int gfx_v8_0_set_cp_ecc_int_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  if (state > 1) return -EINVAL;
  static constexpr u32 regs[] = {mmCP_INT_CNTL, mmCP_INT_CNTL_RING0, mmCP_INT_CNTL_RING1, mmCP_INT_CNTL_RING2,
                                 mmCPC_INT_CNTL};
  auto rmw = [&](u32 reg) {
    const u32 v = RREG32(reg);
    WREG32(reg, state ? v | CP_INT_CNTL_CP_ECC_ERROR : v & ~CP_INT_CNTL_CP_ECC_ERROR);
  };
  for (u32 reg : regs) rmw(reg);
  // Walks by register number from ME1 pipe 0 to ME2 pipe 3, which relies on these registers being
  // consecutive.
  for (u32 reg = mmCP_ME1_PIPE0_INT_CNTL; reg <= mmCP_ME2_PIPE0_INT_CNTL + 3; ++reg) rmw(reg);
  return 0;
}

int gfx_v8_0_cp_ecc_error_irq(zeduve_device*, zeduve_irq_src*, zeduve_iv_entry*) {
  DRM_ERROR("CP EDC/ECC error detected.");
  return 0;
}

int gfx_v8_0_set_sq_int_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  if (state > 1) return -EINVAL;
  const u32 v = RREG32(mmSQ_INTERRUPT_MSG_CTRL);
  // Bit 0 holds the messages back: clear to enable.
  WREG32(mmSQ_INTERRUPT_MSG_CTRL, state ? v & ~1u : v | 1u);
  return 0;
}

int gfx_v8_0_sq_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  const u32 data = entry->src_data[0];
  zeduve_sq_work& w = adev->gfx.sq_work;
  // There is one ih_data slot. If the work item is still queued, its message must not be replaced,
  // so the new one is decoded here without the EDC source: reading that takes a mutex, which may
  // sleep.
  if (work_pending(&w.work)) {
    gfx_v8_0_parse_sq_irq(adev, data, false);
  } else {
    w.ih_data = data;
    (void)schedule_work(&w.work);
  }
  return 0;
}

// Indexed by the three-bit source field, so the order must follow the hardware values 0 to 6.
constexpr const char* sq_edc_source_names[] = {
    "SQ_EDC_INFO_SOURCE_INVALID: No EDC error has occurred",
    "SQ_EDC_INFO_SOURCE_INST: EDC source is Instruction Fetch",
    "SQ_EDC_INFO_SOURCE_SGPR: EDC source is SGPR or SQC data return",
    "SQ_EDC_INFO_SOURCE_VGPR: EDC source is VGPR",
    "SQ_EDC_INFO_SOURCE_LDS: EDC source is LDS",
    "SQ_EDC_INFO_SOURCE_GDS: EDC source is GDS",
    "SQ_EDC_INFO_SOURCE_TA: EDC source is TA",
};

}  // namespace

// Splits the message by its encoding in bits 26-27. For example 0x05394700 is encoding 1 with
// se_id 1, cu_id 3, simd_id 2, wave_id 5, vm_id 1, the trap bit set and sh_id 1.
void gfx_v8_0_parse_sq_irq(zeduve_device* adev, u32 ih_data, bool from_wq) {
  const u32 enc = ih_data >> 26 & 3, se_id = ih_data >> 24 & 3;
  switch (enc) {
    case 0:
      printk(KERN_INFO
             "[drm] SQ general purpose intr detected:se_id %d, immed_overflow %d, host_reg_overflow %d,"
             "host_cmd_overflow %d, cmd_timestamp %d,reg_timestamp %d, thread_trace_buff_full %d,"
             "wlt %d, thread_trace %d.\n",
             se_id, ih_data >> 7 & 1, ih_data >> 6 & 1, ih_data >> 5 & 1, ih_data >> 4 & 1, ih_data >> 3 & 1,
             ih_data >> 2 & 1, ih_data >> 1 & 1, ih_data & 1);
      break;
    case 1:
    case 2: {
      const u32 cu_id = ih_data >> 20 & 0xF, sh_id = ih_data >> 8 & 1;
      int source = -1;
      if (from_wq) {
        // mmSQ_EDC_INFO is read through the bank selection, so selection, read and return to
        // broadcast must stay under one lock. Otherwise another user could redirect the read or
        // inherit a single-CU selection.
        mutex_lock(&adev->grbm_idx_mutex);
        gfx_v8_0_select_se_sh(adev, se_id, sh_id, cu_id);
        source = static_cast<int>(RREG32(mmSQ_EDC_INFO) >> 6 & 7);
        WREG32(mmGRBM_GFX_INDEX, GRBM_GFX_INDEX_BROADCAST);
        mutex_unlock(&adev->grbm_idx_mutex);
      }
      char type[20];
      snprintf(type, sizeof(type), "%s", enc == 1 ? "instruction intr" : "EDC/ECC error");
      // Source 7 has no name of its own.
      const char* name = source < 0 ? "unavailable" : source < 7 ? sq_edc_source_names[source] : "unknown";
      printk(KERN_INFO
             "[drm] SQ %s detected: se_id %d, sh_id %d, cu_id %d, simd_id %d, wave_id %d, vm_id %d trap %s, "
             "sq_ed_info.source %s.\n",
             type, se_id, sh_id, cu_id, ih_data >> 18 & 3, ih_data >> 14 & 0xF, ih_data >> 10 & 0xF,
             ih_data >> 9 & 1 ? "true" : "false", name);
      break;
    }
    default: DRM_ERROR("SQ invalid encoding type\n."); break;
  }
}

// Steps outwards from the work item to the device. This holds only while each structure is
// embedded by value in the next; turning one into a pointer would break it.
void gfx_v8_0_sq_irq_work_func(work_struct* work) {
  zeduve_sq_work* w = container_of(work, zeduve_sq_work, work);
  zeduve_gfx* g = container_of(w, zeduve_gfx, sq_work);
  zeduve_device* adev = container_of(g, zeduve_device, gfx);
  gfx_v8_0_parse_sq_irq(adev, w->ih_data, true);
}

const zeduve_irq_src_funcs gfx_v8_0_cp_ecc_error_irq_funcs = {.set = gfx_v8_0_set_cp_ecc_int_state,
                                                              .process = gfx_v8_0_cp_ecc_error_irq};
const zeduve_irq_src_funcs gfx_v8_0_sq_irq_funcs = {.set = gfx_v8_0_set_sq_int_state, .process = gfx_v8_0_sq_irq};

}  // namespace orv
