// The "sdma_v2_4" block: the two SDMA engines of Ruzor, and the VI engine
// pieces the "sdma_v3_0" block shares.  The engines speak the older SDMA
// encodings (byte, dword and entry counts as they are, not minus one; a
// 6-dword indirect buffer whose save address is 0; a 2-dword trap after
// every fence).  Their microcode is entered into the firmware table for the
// power-management firmware to load, never written by this block.
#include "drivers/gpu/drm/dov/zeduve/sdma_v2_4.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_sdma_vi.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_sdma_pkt.h"
#include "drivers/gpu/drm/dov/zeduve/vi.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_print.h"
#include "include/drm/gpu_scheduler.h"
#include "include/kernel/mutex.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs::sdma_vi;
namespace pk = sdma_pkt;

namespace {

constexpr u32 kEngines = 2;
inline u32 lo(u64 v) { return static_cast<u32>(v); }
inline u32 hi(u64 v) { return static_cast<u32>(v >> 32); }
void ib_put(zeduve_ib* ib, u32 v) { ib->ptr[ib->length_dw++] = v; }
zeduve_sdma* sd(zeduve_device* adev) { return zeduve_sdma_of(adev); }
u32 count(zeduve_device* adev) { return zeduve_sdma_count(adev) < kEngines ? zeduve_sdma_count(adev) : kEngines; }
bool burst(zeduve_ring* ring) {
  const zeduve_sdma_instance* inst = zeduve_sdma_get_instance_from_ring(ring);
  return inst && inst->burst_nop;
}

// The HDP-flush poll header: register poll, flush request, function equal.
constexpr u32 kHdpFlushHeader =
    pk::header(pk::SDMA_OP_POLL_REGMEM) | pk::POLL_HDP_FLUSH | pk::poll_func(pk::POLL_FUNC_EQUAL);
// The pipeline sync's header: memory poll, function equal.
constexpr u32 kSyncHeader = pk::header(pk::SDMA_OP_POLL_REGMEM) | pk::poll_func(pk::POLL_FUNC_EQUAL) | pk::POLL_MEM;
// The wait behind a VM flush: register poll, function 0 (always).
constexpr u32 kVmWaitHeader = pk::header(pk::SDMA_OP_POLL_REGMEM);
constexpr u32 kSrbmWriteHeader = pk::header(pk::SDMA_OP_SRBM_WRITE) | pk::srbm_byte_enable(0xf);
static_assert(kHdpFlushHeader == 0x34000008 && kSyncHeader == 0xb0000008 && kSrbmWriteHeader == 0xf000000e);

}  // namespace

u32 sdma_vi_reg(u32 engine, u32 off) { return off + engine_offset(engine); }

// --- IB builders ---------------------------------------------------------------------------------

void sdma_v2_4_emit_copy_buffer(zeduve_ib* ib, u64 src, u64 dst, u32 byte_count, bool) {
  ib_put(ib, pk::header(pk::SDMA_OP_COPY, pk::SUBOP_LINEAR));
  ib_put(ib, byte_count);
  ib_put(ib, 0);
  ib_put(ib, lo(src));
  ib_put(ib, hi(src));
  ib_put(ib, lo(dst));
  ib_put(ib, hi(dst));
}

void sdma_v2_4_emit_fill_buffer(zeduve_ib* ib, u32 pattern, u64 dst, u32 byte_count) {
  ib_put(ib, pk::header(pk::SDMA_OP_CONST_FILL));
  ib_put(ib, lo(dst));
  ib_put(ib, hi(dst));
  ib_put(ib, pattern);
  ib_put(ib, byte_count);
}

void sdma_v2_4_vm_copy_pte(zeduve_ib* ib, u64 pe, u64 src, unsigned count) {
  ib_put(ib, pk::header(pk::SDMA_OP_COPY, pk::SUBOP_LINEAR));
  ib_put(ib, count * 8);
  ib_put(ib, 0);
  ib_put(ib, lo(src));
  ib_put(ib, hi(src));
  ib_put(ib, lo(pe));
  ib_put(ib, hi(pe));
}

void sdma_v2_4_vm_write_pte(zeduve_ib* ib, u64 pe, u64 value, unsigned count, u32 incr) {
  ib_put(ib, pk::header(pk::SDMA_OP_WRITE, pk::SUBOP_LINEAR));
  ib_put(ib, lo(pe));
  ib_put(ib, hi(pe));
  ib_put(ib, count * 2);
  for (unsigned i = 0; i < count; i++) {
    ib_put(ib, lo(value));
    ib_put(ib, hi(value));
    value += incr;
  }
}

void sdma_v2_4_vm_set_pte_pde(zeduve_ib* ib, u64 pe, u64 addr, unsigned count, u32 incr, u64 flags) {
  ib_put(ib, pk::header(pk::SDMA_OP_PTEPDE));
  ib_put(ib, lo(pe));
  ib_put(ib, hi(pe));
  ib_put(ib, lo(flags));
  ib_put(ib, hi(flags));
  ib_put(ib, lo(addr));
  ib_put(ib, hi(addr));
  ib_put(ib, incr);
  ib_put(ib, 0);
  ib_put(ib, count);
}

void sdma_v2_4_ring_pad_ib(zeduve_ring* ring, zeduve_ib* ib) {
  const bool b = burst(ring);
  const u32 pad = (0u - ib->length_dw) & 7;
  for (u32 i = 0; i < pad; i++)
    if (b && i == 0) ib_put(ib, ring->funcs->nop | pk::nop_count(pad - 1));
    else ib_put(ib, ring->funcs->nop);
}

constinit const zeduve_buffer_funcs sdma_v2_4_buffer_funcs = {
    .copy_max_bytes = 0x1fffff,
    .copy_num_dw = pk::COPY_DW,
    .emit_copy_buffer = sdma_v2_4_emit_copy_buffer,
    .fill_max_bytes = 0x1fffff,
    // The fill packet is 5 dwords; the block reserves 7 for each.
    .fill_num_dw = 7,
    .emit_fill_buffer = sdma_v2_4_emit_fill_buffer,
};

constinit const zeduve_vm_pte_funcs sdma_v2_4_vm_pte_funcs = {
    .copy_pte_num_dw = pk::COPY_DW,
    .copy_pte = sdma_v2_4_vm_copy_pte,
    .write_pte = sdma_v2_4_vm_write_pte,
    .set_pte_pde = sdma_v2_4_vm_set_pte_pde,
};

// --- Ring emitters -------------------------------------------------------------------------------

void sdma_v2_4_ring_insert_nop(zeduve_ring* ring, u32 count) {
  const bool b = burst(ring);
  for (u32 i = 0; i < count; i++)
    if (b && i == 0) zeduve_ring_write(ring, ring->funcs->nop | pk::nop_count(count - 1));
    else zeduve_ring_write(ring, ring->funcs->nop);
}

void sdma_v2_4_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  const u32 vmid = job ? job->vmid & 0xf : 0;
  // The 6-dword packet ends on an 8-dword boundary.
  sdma_v2_4_ring_insert_nop(ring, (2 - lo(ring->wptr)) & 7);
  zeduve_ring_write(ring, pk::header(pk::SDMA_OP_INDIRECT) | pk::indirect_vmid(vmid));
  zeduve_ring_write(ring, lo(ib->gpu_addr) & 0xffffffe0u);
  zeduve_ring_write(ring, hi(ib->gpu_addr));
  zeduve_ring_write(ring, ib->length_dw);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, 0);
}

void sdma_v2_4_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  zeduve_ring_write(ring, pk::header(pk::SDMA_OP_FENCE));
  zeduve_ring_write(ring, lo(addr));
  zeduve_ring_write(ring, hi(addr));
  zeduve_ring_write(ring, lo(seq));
  if (flags & ZEDUVE_FENCE_FLAG_64BIT) {
    addr += 4;
    zeduve_ring_write(ring, pk::header(pk::SDMA_OP_FENCE));
    zeduve_ring_write(ring, lo(addr));
    zeduve_ring_write(ring, hi(addr));
    zeduve_ring_write(ring, hi(seq));
  }
  zeduve_ring_write(ring, pk::header(pk::SDMA_OP_TRAP));
  zeduve_ring_write(ring, 0);
}

void sdma_v2_4_ring_emit_hdp_flush(zeduve_ring* ring) {
  const u32 bit = ring->me == 0 ? HDP_FLUSH_SDMA0 : HDP_FLUSH_SDMA1;
  zeduve_ring_write(ring, kHdpFlushHeader);
  zeduve_ring_write(ring, mmGPU_HDP_FLUSH_DONE << 2);
  zeduve_ring_write(ring, mmGPU_HDP_FLUSH_REQ << 2);
  zeduve_ring_write(ring, bit);
  zeduve_ring_write(ring, bit);
  zeduve_ring_write(ring, pk::POLL_RETRY_REG);
}

void sdma_v2_4_ring_emit_pipeline_sync(zeduve_ring* ring) {
  const u64 addr = ring->fence_drv.gpu_addr;
  zeduve_ring_write(ring, kSyncHeader);
  zeduve_ring_write(ring, lo(addr) & 0xfffffffcu);
  zeduve_ring_write(ring, hi(addr));
  zeduve_ring_write(ring, ring->fence_drv.sync_seq);
  zeduve_ring_write(ring, 0xffffffffu);
  zeduve_ring_write(ring, pk::POLL_RETRY_SYNC);
}

void sdma_v2_4_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) {
  ring->adev->gmc.funcs->emit_flush_gpu_tlb(ring, vmid, pd_addr);
  // Wait for the invalidation to be done.
  zeduve_ring_write(ring, kVmWaitHeader);
  zeduve_ring_write(ring, mmVM_INVALIDATE_REQUEST << 2);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, pk::POLL_RETRY_REG);
}

void sdma_v2_4_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val) {
  zeduve_ring_write(ring, kSrbmWriteHeader);
  zeduve_ring_write(ring, reg);
  zeduve_ring_write(ring, val);
}

int sdma_v2_4_ring_test_ring(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  u32 index = 0;
  int r = zeduve_device_wb_alloc(adev, &index);
  if (r) return r;
  const u64 gpu_addr = adev->wb.gpu_addr + index * 4ull;
  adev->wb.wb[index] = 0xCAFEDEAD;
  r = zeduve_ring_alloc(ring, 5);
  if (r) {
    zeduve_device_wb_free(adev, index);
    return r;
  }
  zeduve_ring_write(ring, pk::header(pk::SDMA_OP_WRITE, pk::SUBOP_LINEAR));
  zeduve_ring_write(ring, lo(gpu_addr));
  zeduve_ring_write(ring, hi(gpu_addr));
  zeduve_ring_write(ring, 1);
  zeduve_ring_write(ring, 0xDEADBEEF);
  zeduve_ring_commit(ring);
  r = -ETIMEDOUT;
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    if (adev->wb.wb[index] == 0xDEADBEEF) {
      r = 0;
      break;
    }
    udelay(1);
  }
  zeduve_device_wb_free(adev, index);
  return r;
}

int sdma_v2_4_ring_test_ib(zeduve_ring* ring, long timeout) {
  zeduve_device* adev = ring->adev;
  u32 index = 0;
  int r = zeduve_device_wb_alloc(adev, &index);
  if (r) return r;
  const u64 gpu_addr = adev->wb.gpu_addr + index * 4ull;
  adev->wb.wb[index] = 0xCAFEDEAD;
  zeduve_ib ib;
  memset(&ib, 0, sizeof ib);
  dma_fence* f = nullptr;
  r = zeduve_ib_get(adev, nullptr, 256, ZEDUVE_IB_POOL_DIRECT, &ib);
  if (r) {
    zeduve_device_wb_free(adev, index);
    return r;
  }
  ib.ptr[0] = pk::header(pk::SDMA_OP_WRITE, pk::SUBOP_LINEAR);
  ib.ptr[1] = lo(gpu_addr);
  ib.ptr[2] = hi(gpu_addr);
  ib.ptr[3] = 1;
  ib.ptr[4] = 0xDEADBEEF;
  ib.ptr[5] = pk::header(pk::SDMA_OP_NOP);
  ib.ptr[6] = pk::header(pk::SDMA_OP_NOP);
  ib.ptr[7] = pk::header(pk::SDMA_OP_NOP);
  ib.length_dw = 8;
  r = zeduve_ib_schedule(ring, 1, &ib, nullptr, &f);
  if (!r) {
    const long w = dma_fence_wait_timeout(f, false, timeout);
    if (w == 0) r = -ETIMEDOUT;
    else if (w < 0) r = static_cast<int>(w);
    else r = adev->wb.wb[index] == 0xDEADBEEF ? 0 : -EINVAL;
  }
  zeduve_ib_free(adev, &ib, nullptr);
  dma_fence_put(f);
  zeduve_device_wb_free(adev, index);
  return r;
}

u64 sdma_v2_4_ring_get_rptr(zeduve_ring* ring) { return ring->adev->wb.wb[ring->rptr_offs] >> 2; }

namespace {

u64 ring_get_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  return RREG32(sdma_vi_reg(ring->me, mmGFX_RB_WPTR)) >> 2;
}

void ring_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  WREG32(sdma_vi_reg(ring->me, mmGFX_RB_WPTR), lo(ring->wptr << 2));
}

}  // namespace

constinit const zeduve_ring_funcs sdma_v2_4_ring_funcs = sdma_vi_make_ring_funcs(ring_get_wptr, ring_set_wptr);

// --- Interrupts ------------------------------------------------------------------------------------

int sdma_vi_set_trap_irq_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  if (type >= kEngines) return 0;
  const u32 r = sdma_vi_reg(type, mmCNTL);
  const u32 v = RREG32(r);
  if (state == 0) WREG32(r, v & ~CNTL_TRAP_ENABLE);
  else if (state == 1) WREG32(r, v | CNTL_TRAP_ENABLE);
  return 0;
}

int sdma_vi_process_trap_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* e) {
  DRM_DEBUG("IH: SDMA trap\n");
  const u32 engine = e->ring_id & 3, queue = (e->ring_id >> 2) & 3;
  if (queue == 0 && engine < count(adev)) zeduve_fence_process(&sd(adev)->instance[engine].ring);
  return 0;
}

int sdma_vi_process_illegal_inst_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* e) {
  DRM_ERROR("Illegal instruction in SDMA command stream\n");
  const u32 engine = e->ring_id & 3, queue = (e->ring_id >> 2) & 3;
  if (queue == 0 && engine < kEngines && engine < count(adev)) drm_sched_fault(&sd(adev)->instance[engine].ring.sched);
  return 0;
}

namespace {
constexpr zeduve_irq_src_funcs trap_funcs = {.set = sdma_vi_set_trap_irq_state, .process = sdma_vi_process_trap_irq};
constexpr zeduve_irq_src_funcs illegal_funcs = {.set = nullptr, .process = sdma_vi_process_illegal_inst_irq};
}  // namespace

void sdma_vi_set_irq_funcs(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  s->trap_irq.num_types = SDMA_VI_TRAP_TYPES;
  s->trap_irq.funcs = &trap_funcs;
  s->illegal_inst_irq.funcs = &illegal_funcs;
}

int sdma_vi_add_irqs(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  int r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, SDMA_VI_SRCID_TRAP, &s->trap_irq);
  if (r) return r;
  r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, SDMA_VI_SRCID_ILLEGAL_INST, &s->illegal_inst_irq);
  if (r) return r;
  return zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, SDMA_VI_SRCID_ILLEGAL_INST2, &s->illegal_inst_irq);
}

// --- Firmware ---------------------------------------------------------------------------------------

int sdma_vi_init_microcode(zeduve_device* adev, const char* who, const char* chip, u32 n, bool table) {
  zeduve_sdma* s = sd(adev);
  char name[30] = "";
  int err = 0;
  for (u32 i = 0; i < n && i < kEngines && !err; i++) {
    zeduve_sdma_instance* inst = &s->instance[i];
    snprintf(name, sizeof name, i ? "zeduve/%s_sdma1.bin" : "zeduve/%s_sdma.bin", chip);
    err = request_firmware(&inst->fw, name, adev->dev);
    if (!err) err = zeduve_ucode_validate(inst->fw);
    const sdma_firmware_header_v1_0* h = err ? nullptr : zeduve_sdma_fw_header(inst->fw);
    if (!err && !h) err = -EINVAL;
    if (err) break;
    inst->fw_version = h->header.ucode_version;
    inst->feature_version = h->ucode_feature_version;
    inst->burst_nop = inst->feature_version >= ZEDUVE_SDMA_BURST_NOP_FEATURE;
    adev->sdma_fw_version[i] = inst->fw_version;
    if (table) {
      zeduve_firmware_info* info = &adev->firmware.ucode[ZEDUVE_UCODE_ID_SDMA0 + i];
      info->ucode_id = ZEDUVE_UCODE_ID_SDMA0 + i;
      info->fw = inst->fw;
      adev->firmware.fw_size += (h->header.ucode_size_bytes + 4095u) & ~4095u;
    }
  }
  if (!err) return 0;
  printk(KERN_ERR "%s: Failed to load firmware \"%s\"\n", who, name);
  for (u32 i = 0; i < kEngines; i++) {
    zeduve_sdma_instance* inst = &s->instance[i];
    // A table entry made for an engine before the failure is withdrawn with
    // its size, so the table never names a released image.
    zeduve_firmware_info* info = &adev->firmware.ucode[ZEDUVE_UCODE_ID_SDMA0 + i];
    if (table && inst->fw && info->fw == inst->fw) {
      const sdma_firmware_header_v1_0* h = zeduve_sdma_fw_header(inst->fw);
      if (h) adev->firmware.fw_size -= (h->header.ucode_size_bytes + 4095u) & ~4095u;
      info->fw = nullptr;
    }
    release_firmware(inst->fw);
    inst->fw = nullptr;
    inst->fw_version = 0;
    inst->feature_version = 0;
    inst->burst_nop = false;
  }
  DRM_ERROR("Failed to load sdma firmware!\n");
  return err;
}

// --- Engine control ---------------------------------------------------------------------------------

void sdma_v2_4_enable(zeduve_device* adev, bool on) {
  zeduve_sdma* s = sd(adev);
  if (!on) {
    for (u32 i = 0; i < count(adev); i++)
      if (adev->mman.buffer_funcs_ring == &s->instance[i].ring) {
        zeduve_ttm_set_buffer_funcs_status(adev, false);
        break;
      }
    for (u32 i = 0; i < count(adev); i++) {
      const u32 rb = sdma_vi_reg(i, mmGFX_RB_CNTL), ib = sdma_vi_reg(i, mmGFX_IB_CNTL);
      WREG32(rb, RREG32(rb) & ~RB_CNTL_RB_ENABLE);
      WREG32(ib, RREG32(ib) & ~IB_CNTL_IB_ENABLE);
    }
  }
  for (u32 i = 0; i < count(adev); i++) {
    const u32 r = sdma_vi_reg(i, mmF32_CNTL);
    const u32 v = RREG32(r);
    WREG32(r, on ? v & ~F32_CNTL_HALT : v | F32_CNTL_HALT);
  }
}

void sdma_v2_4_clear_vmids(zeduve_device* adev, u32 engine) {
  mutex_lock(&adev->srbm_mutex);
  for (u32 j = 0; j < 16; j++) {
    vi_srbm_select(adev, 0, 0, 0, j);
    WREG32(sdma_vi_reg(engine, mmGFX_VIRTUAL_ADDR), 0);
    WREG32(sdma_vi_reg(engine, mmGFX_APE1_CNTL), 0);
  }
  vi_srbm_select(adev, 0, 0, 0, 0);
  mutex_unlock(&adev->srbm_mutex);
}

int sdma_v2_4_test_rings(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  for (u32 i = 0; i < count(adev); i++) {
    zeduve_ring* ring = &s->instance[i].ring;
    const int r = zeduve_ring_test_helper(ring);
    if (r) return r;
    if (adev->mman.buffer_funcs_ring == ring) zeduve_ttm_set_buffer_funcs_status(adev, true);
  }
  return 0;
}

void sdma_vi_pulse_soft_reset(zeduve_device* adev, u32 bits) {
  u32 tmp = RREG32(mmSRBM_SOFT_RESET);
  tmp |= bits;
  dev_info(adev->dev, "zeduve: SRBM_SOFT_RESET=0x%08X\n", tmp);
  WREG32(mmSRBM_SOFT_RESET, tmp);
  tmp = RREG32(mmSRBM_SOFT_RESET);
  udelay(50);
  tmp &= ~bits;
  WREG32(mmSRBM_SOFT_RESET, tmp);
  tmp = RREG32(mmSRBM_SOFT_RESET);
  udelay(50);
}

namespace {

// --- Golden settings (Ruzor) ------------------------------------------------------------------

constexpr u32 golden_ruzor_cg[] = {
    mmCLK_CTRL, 0xff000ff0, 0x100,
    mmCLK_CTRL + ENGINE1_DELTA, 0xff000ff0, 0x100,
};
constexpr u32 golden_ruzor[] = {
    mmCHICKEN_BITS, 0xfc910007, 0x810007,
    mmCLK_CTRL, 0xff000fff, 0,
    mmCHICKEN_BITS + ENGINE1_DELTA, 0xfc910007, 0x810007,
    mmCLK_CTRL + ENGINE1_DELTA, 0xff000fff, 0,
};

void init_golden_registers(zeduve_device* adev) {
  if (adev->asic_type != CHIP_RUZOR) return;
  zeduve_device_program_register_sequence(adev, golden_ruzor_cg, sizeof golden_ruzor_cg / sizeof(u32));
  zeduve_device_program_register_sequence(adev, golden_ruzor, sizeof golden_ruzor / sizeof(u32));
}

// --- Start ------------------------------------------------------------------------------------------

void gfx_resume_engine(zeduve_device* adev, u32 i) {
  zeduve_ring* ring = &sd(adev)->instance[i].ring;
  auto R = [i](u32 off) { return sdma_vi_reg(i, off); };
  sdma_v2_4_clear_vmids(adev, i);
  WREG32(R(mmTILING_CONFIG), adev->gfx.config.gb_addr_config & TILING_CONFIG_MASK);
  WREG32(R(mmSEM_WAIT_FAIL_TIMER_CNTL), 0);
  u32 rb_cntl = RREG32(R(mmGFX_RB_CNTL));
  rb_cntl = (rb_cntl & ~RB_CNTL_RB_SIZE_MASK) | zeduve_sdma_rb_size_log2(ring) << RB_CNTL_RB_SIZE_SHIFT;
  WREG32(R(mmGFX_RB_CNTL), rb_cntl);
  WREG32(R(mmGFX_RB_RPTR), 0);
  WREG32(R(mmGFX_RB_WPTR), 0);
  WREG32(R(mmGFX_IB_RPTR), 0);
  WREG32(R(mmGFX_IB_OFFSET), 0);
  const u64 rptr_gpu = adev->wb.gpu_addr + ring->rptr_offs * 4ull;
  WREG32(R(mmGFX_RB_RPTR_ADDR_HI), hi(rptr_gpu));
  WREG32(R(mmGFX_RB_RPTR_ADDR_LO), lo(rptr_gpu) & 0xfffffffcu);
  WREG32(R(mmGFX_RB_BASE), lo(ring->gpu_addr >> 8));
  WREG32(R(mmGFX_RB_BASE_HI), lo(ring->gpu_addr >> 40));
  ring->wptr = 0;
  WREG32(R(mmGFX_RB_WPTR), 0);
  WREG32(R(mmGFX_RB_CNTL), rb_cntl | RB_CNTL_RB_ENABLE | RB_CNTL_RPTR_WRITEBACK_ENABLE);
  WREG32(R(mmGFX_IB_CNTL), RREG32(R(mmGFX_IB_CNTL)) | IB_CNTL_IB_ENABLE);
  ring->sched.ready = true;
}

int sdma_v2_4_hw_init(zeduve_device* adev) {
  init_golden_registers(adev);
  sdma_v2_4_enable(adev, false);
  for (u32 i = 0; i < count(adev); i++) gfx_resume_engine(adev, i);
  sdma_v2_4_enable(adev, true);
  return sdma_v2_4_test_rings(adev);
}

int sdma_v2_4_hw_fini(zeduve_device* adev) {
  sdma_v2_4_enable(adev, false);
  return 0;
}

// Suspend stops the engines as hw_fini does.
constexpr auto sdma_v2_4_suspend = sdma_v2_4_hw_fini;

// --- Block hooks -------------------------------------------------------------------------------------

int sdma_v2_4_early_init(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  adev->sdma.num_instances = kEngines;
  for (u32 i = 0; i < kEngines; i++) {
    s->instance[i].ring.funcs = &sdma_v2_4_ring_funcs;
    s->instance[i].ring.me = i;
  }
  sdma_vi_set_irq_funcs(adev);
  adev->mman.buffer_funcs = &sdma_v2_4_buffer_funcs;
  adev->mman.buffer_funcs_ring = &s->instance[0].ring;
  adev->vm_manager.vm_pte_funcs = &sdma_v2_4_vm_pte_funcs;
  for (u32 i = 0; i < kEngines; i++) adev->vm_manager.vm_pte_scheds[i] = &s->instance[i].ring.sched;
  adev->vm_manager.vm_pte_num_scheds = kEngines;
  return 0;
}

int sdma_v2_4_sw_init(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  int r = sdma_vi_add_irqs(adev);
  if (r) return r;
  if (adev->asic_type != CHIP_RUZOR) BUG();
  r = sdma_vi_init_microcode(adev, "sdma_v2_4", "ruzor", kEngines, adev->firmware.load_type == ZEDUVE_FW_LOAD_SMU);
  if (r) return r;
  for (u32 i = 0; i < kEngines; i++) {
    zeduve_ring* ring = &s->instance[i].ring;
    ring->ring_obj = nullptr;
    ring->use_doorbell = false;
    ring->use_pollmem = false;
    snprintf(ring->name, sizeof ring->name, "sdma%d", static_cast<int>(i));
    r = zeduve_ring_init(adev, ring, 1024, &s->trap_irq, i, ZEDUVE_RING_PRIO_DEFAULT, nullptr);
    if (r) return r;
  }
  return 0;
}

int sdma_v2_4_sw_fini(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  for (u32 i = 0; i < kEngines; i++) zeduve_ring_fini(&s->instance[i].ring);
  for (u32 i = 0; i < kEngines; i++) {
    release_firmware(s->instance[i].fw);
    s->instance[i].fw = nullptr;
  }
  return 0;
}

bool is_idle(zeduve_device* adev) {
  return !(RREG32(mmSRBM_STATUS2) & (SRBM_STATUS2_SDMA_BUSY | SRBM_STATUS2_SDMA1_BUSY));
}

int wait_for_idle(zeduve_device* adev) {
  for (u32 t = 0; poll_more(t, adev->usec_timeout, __func__); t++) {
    if (is_idle(adev)) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

int set_clockgating_state(zeduve_device*, dov_clockgating_state) { return 0; }
int set_powergating_state(zeduve_device*, dov_powergating_state) { return 0; }

constexpr zeduve_ip_funcs sdma_v2_4_ip_funcs = {
    .name = "sdma_v2_4",
    .early_init = sdma_v2_4_early_init,
    .late_init = nullptr,
    .sw_init = sw_init_or_undo<sdma_v2_4_sw_init, sdma_v2_4_sw_fini>,
    .sw_fini = sdma_v2_4_sw_fini,
    .early_fini = nullptr,
    .hw_init = sdma_v2_4_hw_init,
    .hw_fini = sdma_v2_4_hw_fini,
    .late_fini = nullptr,
    .suspend = sdma_v2_4_suspend,
    .resume = sdma_v2_4_hw_init,
    .is_idle = is_idle,
    .wait_for_idle = wait_for_idle,
    .check_soft_reset = nullptr,
    .pre_soft_reset = nullptr,
    .soft_reset = sdma_v2_4_soft_reset,
    .post_soft_reset = nullptr,
    .set_clockgating_state = set_clockgating_state,
    .set_powergating_state = set_powergating_state,
    .get_clockgating_state = nullptr,
    .enable_umd_pstate = nullptr,
};

}  // namespace

int sdma_v2_4_soft_reset(zeduve_device* adev) {
  const u32 status = RREG32(mmSRBM_STATUS2);
  u32 bits = 0;
  if (status & SRBM_STATUS2_SDMA_BUSY) {
    const u32 r = sdma_vi_reg(0, mmF32_CNTL);
    WREG32(r, RREG32(r) & ~F32_CNTL_HALT);
    bits |= SRBM_SOFT_RESET_SDMA;
  }
  if (status & SRBM_STATUS2_SDMA1_BUSY) {
    const u32 r = sdma_vi_reg(1, mmF32_CNTL);
    WREG32(r, RREG32(r) & ~F32_CNTL_HALT);
    bits |= SRBM_SOFT_RESET_SDMA1;
  }
  if (bits) sdma_vi_pulse_soft_reset(adev, bits);
  return 0;
}

constinit const zeduve_ip_block_version sdma_v2_4_ip_block = {
    .type = DOV_IP_BLOCK_TYPE_SDMA, .major = 2, .minor = 4, .rev = 0, .funcs = &sdma_v2_4_ip_funcs};

}  // namespace orv
