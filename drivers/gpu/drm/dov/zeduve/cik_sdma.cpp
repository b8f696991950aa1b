// The "cik_sdma" block: the two SDMA engines of the CIK chips.  They speak
// the SDMA packet language with the older counts (byte and entry counts
// themselves, not minus one), a 4-dword indirect buffer and a 1-dword trap;
// the driver writes their microcode through registers.
#include "drivers/gpu/drm/dov/zeduve/cik_sdma.h"

#include "drivers/gpu/drm/dov/zeduve/cik.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_legacy_sdma.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_sdma_pkt.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_print.h"
#include "include/drm/gpu_scheduler.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;
namespace pk = sdma_pkt;
namespace ck = cik_sdma_pkt;

namespace {

// Runs two copy engines whose registers repeat at a fixed distance, so kOffsets turns an engine 0
// register into that of either engine. Early init publishes the function tables, software init
// loads firmware and creates one ring per engine, and hardware init goes through cik_sdma_start,
// which halts the engines, uploads microcode, programs the rings, releases the halt and tests
// them. Work reaches an engine as packets: the builders append to an indirect buffer, and the ring
// emitters write the frame around it. A fence ends with a trap, whose handler processes that
// ring's fences.
constexpr u32 kEngines = 2;
constexpr u32 kOffsets[kEngines] = {0, LEGACY_DMA_ENGINE1_DELTA};
constexpr u32 kTrapTypes = 8;

inline u32 lo(u64 v) { return static_cast<u32>(v); }
inline u32 hi(u64 v) { return static_cast<u32>(v >> 32); }
// Appends one dword and advances length_dw, so calls must follow the packet's dword order. The
// caller must have reserved room for the whole packet.
void ib_put(zeduve_ib* ib, u32 v) { ib->ptr[ib->length_dw++] = v; }
zeduve_sdma* sd(zeduve_device* adev) { return zeduve_sdma_of(adev); }
// An index outside the two engines falls back to engine 0's registers instead of reading past the
// table.
u32 off(u32 me) { return kOffsets[me < kEngines ? me : 0]; }

}  // namespace

// --- IB builders --------------------------------------------------------------------------------

void cik_sdma_emit_copy_buffer(zeduve_ib* ib, u64 src, u64 dst, u32 byte_count, bool) {
  ib_put(ib, pk::header(pk::SDMA_OP_COPY, pk::SUBOP_LINEAR));
  ib_put(ib, byte_count);
  ib_put(ib, 0);
  ib_put(ib, lo(src));
  ib_put(ib, hi(src));
  ib_put(ib, lo(dst));
  ib_put(ib, hi(dst));
}

// Five dwords, with the destination ahead of the pattern, unlike the argument order.
void cik_sdma_emit_fill_buffer(zeduve_ib* ib, u32 pattern, u64 dst, u32 byte_count) {
  ib_put(ib, pk::header(pk::SDMA_OP_CONST_FILL));
  ib_put(ib, lo(dst));
  ib_put(ib, hi(dst));
  ib_put(ib, pattern);
  ib_put(ib, byte_count);
}

void cik_sdma_vm_copy_pte(zeduve_ib* ib, u64 pe, u64 src, unsigned count) {
  // An entry is 8 bytes, so 512 entries become one copy of 4096 bytes. The page table is the
  // destination, which is why pe takes the second address slot.
  cik_sdma_emit_copy_buffer(ib, src, pe, count * 8, false);
}

void cik_sdma_vm_write_pte(zeduve_ib* ib, u64 pe, u64 value, unsigned count, u32 incr) {
  ib_put(ib, pk::header(pk::SDMA_OP_WRITE, pk::SUBOP_LINEAR));
  ib_put(ib, lo(pe));
  ib_put(ib, hi(pe));
  // The count is in data dwords, two per entry: 3 entries give 6 here and a packet of 4 + 6 = 10
  // dwords. The space needed in the buffer therefore grows with count.
  ib_put(ib, count * 2);
  for (unsigned i = 0; i < count; i++) {
    ib_put(ib, lo(value));
    ib_put(ib, hi(value));
    // The addition is done in 64 bits, so a carry out of the low half reaches the high dword of
    // the next entry.
    value += incr;
  }
}

// Lets the engine generate the entries from a start address, a step and flags. The packet stays at
// ten dwords whatever count is, whereas cik_sdma_vm_write_pte carries each value in the buffer.
// Flags go in before the address.
void cik_sdma_vm_set_pte_pde(zeduve_ib* ib, u64 pe, u64 addr, unsigned count, u32 incr, u64 flags) {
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

namespace {

// --- Ring emitters ------------------------------------------------------------------------------

void cik_sdma_ring_insert_nop(zeduve_ring* ring, u32 count) { zeduve_sdma_ring_insert_nop(ring, count); }
void cik_sdma_ring_pad_ib(zeduve_ring* ring, zeduve_ib* ib) { zeduve_sdma_ring_pad_ib(ring, ib); }

void cik_sdma_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  // Without a job the buffer runs under VMID 0; otherwise the low four bits of the job's VMID go
  // into the header.
  const u32 vmid = job ? job->vmid & 0xf : 0;
  // The 4-dword packet ends on an 8-dword boundary.
  cik_sdma_ring_insert_nop(ring, (4 - lo(ring->wptr)) & 7);
  // The padding leaves wptr at 4 modulo 8. From wptr 0 it adds 4 NOPs and the packet fills dwords
  // 4 to 7; from wptr 5 it adds 7 and the packet fills 12 to 15. Seven is the worst case, which
  // emit_ib_size reserves along with the packet itself.
  zeduve_ring_write(ring, pk::header(pk::SDMA_OP_INDIRECT) | pk::indirect_vmid(vmid));
  // The mask drops the low five bits, so the indirect buffer must start on a 32-byte boundary.
  zeduve_ring_write(ring, lo(ib->gpu_addr) & 0xffffffe0u);
  zeduve_ring_write(ring, hi(ib->gpu_addr));
  zeduve_ring_write(ring, ib->length_dw);
}

void cik_sdma_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  zeduve_ring_write(ring, pk::header(pk::SDMA_OP_FENCE));
  zeduve_ring_write(ring, lo(addr));
  zeduve_ring_write(ring, hi(addr));
  zeduve_ring_write(ring, lo(seq));
  // One fence packet stores 32 bits, so a 64-bit sequence number takes a second packet that puts
  // the high half 4 bytes further on.
  if (flags & ZEDUVE_FENCE_FLAG_64BIT) {
    addr += 4;
    zeduve_ring_write(ring, pk::header(pk::SDMA_OP_FENCE));
    zeduve_ring_write(ring, lo(addr));
    zeduve_ring_write(ring, hi(addr));
    zeduve_ring_write(ring, hi(seq));
  }
  // The trap follows the fence writes so that the interrupt handler, which reads progress from the
  // fence, is called for a value already sent. With the 64-bit form this makes 4 + 4 + 1 = 9
  // dwords.
  zeduve_ring_write(ring, pk::header(pk::SDMA_OP_TRAP));
}

void cik_sdma_ring_emit_hdp_flush(zeduve_ring* ring) {
  // Each engine has its own request and done bit. The bit is written twice below, as the reference
  // value and as the mask, so the poll ignores the other engine's bit.
  const u32 bit = ring->me == 0 ? CIK_HDP_FLUSH_SDMA0 : CIK_HDP_FLUSH_SDMA1;
  zeduve_ring_write(ring, ck::POLL_HDP_FLUSH_HDR);
  zeduve_ring_write(ring, ck::HDP_FLUSH_DONE_BYTES);
  zeduve_ring_write(ring, ck::HDP_FLUSH_REQ_BYTES);
  zeduve_ring_write(ring, bit);
  zeduve_ring_write(ring, bit);
  zeduve_ring_write(ring, pk::POLL_RETRY_REG);
}

void cik_sdma_ring_emit_pipeline_sync(zeduve_ring* ring) {
  // Makes the engine wait until the ring's own fence memory equals sync_seq, compared under a full
  // 32-bit mask. Work queued behind this packet thus starts after the earlier work it must follow.
  const u64 addr = ring->fence_drv.gpu_addr;
  zeduve_ring_write(ring, ck::POLL_MEM_EQUAL_HDR);
  zeduve_ring_write(ring, lo(addr) & 0xfffffffcu);
  zeduve_ring_write(ring, hi(addr));
  zeduve_ring_write(ring, ring->fence_drv.sync_seq);
  zeduve_ring_write(ring, 0xffffffffu);
  zeduve_ring_write(ring, pk::POLL_RETRY_SYNC);
}

void cik_sdma_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) {
  // The flush itself comes from the memory controller's hook, which writes into this same ring;
  // the six dwords after it poll the invalidate request register.
  ring->adev->gmc.funcs->emit_flush_gpu_tlb(ring, vmid, pd_addr);
  zeduve_ring_write(ring, ck::POLL_REG_ALWAYS_HDR);
  zeduve_ring_write(ring, ck::VM_INVALIDATE_REQUEST_BYTES);
  // Reference and mask are both zero because the header's condition is "always": the poll reads
  // the register without comparing its value.
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, pk::POLL_RETRY_REG);
}

// Queues a register write that the engine performs when it reaches the packet, in order with the
// work around it, unlike WREG32, which acts at once from the CPU.
void cik_sdma_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val) {
  zeduve_ring_write(ring, ck::SRBM_WRITE_HDR);
  zeduve_ring_write(ring, reg);
  zeduve_ring_write(ring, val);
}

// --- Pointers -----------------------------------------------------------------------------------

u64 cik_sdma_ring_get_rptr(zeduve_ring* ring) { return (ring->adev->wb.wb[ring->rptr_offs] & DMA_RB_PTR_MASK) >> 2; }

u64 cik_sdma_ring_get_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // The register counts bytes and the driver counts dwords, hence the shift: a register value of
  // 0x40 is dword 16. The mask is applied first, while the value is still in bytes.
  return (RREG32(cik_sdma_mmGFX_RB_WPTR + off(ring->me)) & DMA_RB_PTR_MASK) >> 2;
}

void cik_sdma_ring_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // The reverse conversion: wptr 16 is written as 64. Masking after the shift keeps the bits
  // outside the pointer field at zero.
  WREG32(cik_sdma_mmGFX_RB_WPTR + off(ring->me), static_cast<u32>(ring->wptr << 2) & DMA_RB_PTR_MASK);
}

// --- Tests --------------------------------------------------------------------------------------

void write_packet(u32* out, u64 gpu_addr) {
  // Builds the five-dword write of one data dword that both tests share; the caller supplies room
  // for five entries.
  out[0] = pk::header(pk::SDMA_OP_WRITE, pk::SUBOP_LINEAR);
  out[1] = lo(gpu_addr);
  out[2] = hi(gpu_addr);
  out[3] = 1;
  out[4] = 0xDEADBEEF;
}

// Proves that the engine fetches from its ring by having it write a marker into a write-back slot
// that the CPU polls.
int cik_sdma_ring_test_ring(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  u32 index = 0;
  int r = zeduve_device_wb_alloc(adev, &index);
  if (r) return r;
  const u64 gpu_addr = adev->wb.gpu_addr + index * 4ull;
  // The slot gets a different value first, so an old marker left in it can't pass for success.
  adev->wb.wb[index] = 0xCAFEDEAD;
  r = zeduve_ring_alloc(ring, 5);
  if (r) {
    zeduve_device_wb_free(adev, index);
    return r;
  }
  u32 p[5];
  write_packet(p, gpu_addr);
  for (u32 v : p) zeduve_ring_write(ring, v);
  // The engine sees the packet only once the commit publishes the new write pointer, so all five
  // dwords must be in the ring before it.
  zeduve_ring_commit(ring);
  // Timeout is the assumed result and is replaced only when the marker turns up. The loop waits
  // about a microsecond per round, up to usec_timeout rounds.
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

// Same marker check as the ring test, but through an indirect buffer and a fence, so it also
// covers the emit_ib and fence paths.
int cik_sdma_ring_test_ib(zeduve_ring* ring, long timeout) {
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
  write_packet(ib.ptr, gpu_addr);
  ib.length_dw = 5;
  r = zeduve_ib_schedule(ring, 1, &ib, nullptr, &f);
  if (!r) {
    // The wait returns 0 on timeout, a negative error, or the time left. A signalled fence alone
    // is not enough: the slot must also hold the marker, or the result is -EINVAL.
    const long w = dma_fence_wait_timeout(f, false, timeout);
    if (w == 0) r = -ETIMEDOUT;
    else if (w < 0) r = static_cast<int>(w);
    else r = adev->wb.wb[index] == 0xDEADBEEF ? 0 : -EINVAL;
  }
  zeduve_ib_free(adev, &ib, nullptr);
  // f is still null if scheduling failed, so success and failure share this cleanup, and the
  // write-back slot is released last.
  dma_fence_put(f);
  zeduve_device_wb_free(adev, index);
  return r;
}

}  // namespace

// The ring core reaches this block through these hooks. The sizes are in dwords and are upper
// bounds for what the emitters write, so an emitter that grows needs its size raised here too.
constinit const zeduve_ring_funcs cik_sdma_ring_funcs = {
    .type = ZEDUVE_RING_TYPE_SDMA,
    .align_mask = 0xf,
    .nop = pk::header(pk::SDMA_OP_NOP),
    .support_64bit_ptrs = false,
    .no_user_fence = false,
    .vmhub = ZEDUVE_GFXHUB_0,
    .extra_dw = 0,
    .get_rptr = cik_sdma_ring_get_rptr,
    .get_wptr = cik_sdma_ring_get_wptr,
    .set_wptr = cik_sdma_ring_set_wptr,
    // HDP flush 6, pipeline sync 6, the TLB flush (3 * 3 + 6), 9 * 3 fences.
    .emit_frame_size = 57,
    .emit_ib_size = 7 + 4,
    .emit_ib = cik_sdma_ring_emit_ib,
    .emit_fence = cik_sdma_ring_emit_fence,
    .emit_pipeline_sync = cik_sdma_ring_emit_pipeline_sync,
    .emit_vm_flush = cik_sdma_ring_emit_vm_flush,
    .emit_hdp_flush = cik_sdma_ring_emit_hdp_flush,
    .test_ring = cik_sdma_ring_test_ring,
    .test_ib = cik_sdma_ring_test_ib,
    .insert_nop = cik_sdma_ring_insert_nop,
    .pad_ib = cik_sdma_ring_pad_ib,
    .emit_wreg = cik_sdma_ring_emit_wreg,
};

// The limit is 2097151 bytes per packet, one short of 2 MiB, because the packets hold the byte
// count itself. A 4 MiB move therefore takes three packets: two full ones and a last one of 2
// bytes.
constinit const zeduve_buffer_funcs cik_sdma_buffer_funcs = {
    .copy_max_bytes = 0x1fffff,
    .copy_num_dw = ck::COPY_DW,
    .emit_copy_buffer = cik_sdma_emit_copy_buffer,
    .fill_max_bytes = 0x1fffff,
    .fill_num_dw = ck::CONST_FILL_DW,
    .emit_fill_buffer = cik_sdma_emit_fill_buffer,
};

// Copying entries reuses the plain copy packet, so its size here is the same constant as for
// buffer moves.
constinit const zeduve_vm_pte_funcs cik_sdma_vm_pte_funcs = {
    .copy_pte_num_dw = ck::COPY_DW,
    .copy_pte = cik_sdma_vm_copy_pte,
    .write_pte = cik_sdma_vm_write_pte,
    .set_pte_pde = cik_sdma_vm_set_pte_pde,
};

// --- Engine control -----------------------------------------------------------------------------

void cik_sdma_enable(zeduve_device* adev, bool on) {
  zeduve_sdma* s = sd(adev);
  if (!on) {
    zeduve_ring* bf = adev->mman.buffer_funcs_ring;
    // Buffer moves are turned off before their ring stops, so that memory management does not
    // queue copies on a halted engine. cik_sdma_start turns them on again after the ring test.
    if (bf == &s->instance[0].ring || bf == &s->instance[1].ring) zeduve_ttm_set_buffer_funcs_status(adev, false);
    for (u32 i = 0; i < kEngines; i++) {
      const u32 o = kOffsets[i];
      // Only the enable bit is cleared; the size and the other fields of the ring control register
      // stay as they were.
      WREG32(cik_sdma_mmGFX_RB_CNTL + o, RREG32(cik_sdma_mmGFX_RB_CNTL + o) & ~DMA_RB_ENABLE);
      WREG32(cik_sdma_mmGFX_IB_CNTL + o, 0);
    }
  }
  for (u32 i = 0; i < kEngines; i++) {
    const u32 r = cik_sdma_mmF32_CNTL + kOffsets[i];
    const u32 v = RREG32(r);
    // Turning on just releases the halt. It does not set the ring or indirect buffer enable bits
    // cleared above; cik_sdma_start writes those beforehand.
    WREG32(r, on ? v & ~cik_SDMA_F32_HALT : v | cik_SDMA_F32_HALT);
  }
}

void cik_ctx_switch_enable(zeduve_device* adev, bool on) {
  const u32 setting = zeduve_sdma_phase_quantum_setting;
  bool clamped = false;
  const u32 quantum = zeduve_sdma_phase_quantum(setting, &clamped);
  if (clamped) {
    // Static, so the clamping message is printed once and not on each start, stop or resume.
    static bool warned;
    if (!warned) {
      warned = true;
      warn_at("drivers/gpu/drm/dov/zeduve/cik_sdma", 371, 9, "clamping sdma_phase_quantum to %uK clock cycles\n",
              0xffffu << 15);
    }
  }
  for (u32 i = 0; i < kEngines; i++) {
    const u32 o = kOffsets[i];
    u32 cntl = RREG32(cik_sdma_mmCNTL + o);
    if (on) {
      cntl |= cik_SDMA_AUTO_CTXSW_ENABLE;
      // A setting of zero leaves both phase quantum registers untouched and still enables
      // automatic context switching.
      if (setting) {
        WREG32(cik_sdma_mmPHASE0_QUANTUM + o, quantum);
        WREG32(cik_sdma_mmPHASE1_QUANTUM + o, quantum);
      }
    } else {
      cntl &= ~cik_SDMA_AUTO_CTXSW_ENABLE;
    }
    WREG32(cik_sdma_mmCNTL + o, cntl);
  }
}

namespace {

// Callback for the shared upload code: gives it the address and data register pair of the engine
// it is about to fill.
zeduve_sdma_ucode_regs ucode_regs(zeduve_device*, u32 i) {
  return {cik_sdma_mmUCODE_ADDR + off(i), cik_sdma_mmUCODE_DATA + off(i)};
}

// The versions and burst flag of an instance from its file's header.
void take_versions(zeduve_sdma_instance* inst) {
  const sdma_firmware_header_v1_0* h = zeduve_sdma_fw_header(inst->fw);
  // Without a readable header the versions keep their earlier values.
  if (!h) return;
  inst->fw_version = h->header.ucode_version;
  inst->feature_version = h->ucode_feature_version;
  inst->burst_nop = inst->feature_version >= ZEDUVE_SDMA_BURST_NOP_FEATURE;
}

int load_microcode(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  // The engines must be halted before their microcode memory is rewritten, or they would execute a
  // half-replaced program.
  cik_sdma_enable(adev, false);
  for (u32 i = 0; i < kEngines; i++) {
    // Both images are checked before the upload below begins, so a missing second file does not
    // leave just the first engine loaded.
    if (!s->instance[i].fw) return -EINVAL;
    take_versions(&s->instance[i]);
    if (i < 2) adev->sdma_fw_version[i] = s->instance[i].fw_version;
  }
  return zeduve_sdma_load_microcode(adev, kEngines, ucode_regs);
}

}  // namespace

int cik_sdma_start(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  int r = load_microcode(adev);
  if (r) return r;
  // The ring registers below are programmed with the engines halted and their rings disabled.
  cik_sdma_enable(adev, false);
  cik_ctx_switch_enable(adev, true);
  for (u32 i = 0; i < kEngines; i++) {
    zeduve_ring* ring = &s->instance[i].ring;
    const u32 o = kOffsets[i];
    // The select call redirects the accesses that follow to the bank of one VMID. That choice is
    // shared by the whole device, hence the mutex, and it goes back to VMID 0 before the lock is
    // dropped.
    mutex_lock(&adev->srbm_mutex);
    for (u32 vmid = 0; vmid < 16; vmid++) {
      cik_srbm_select(adev, 0, 0, 0, vmid);
      WREG32(cik_sdma_mmGFX_VIRTUAL_ADDR + o, 0);
      WREG32(cik_sdma_mmGFX_APE1_CNTL + o, 0);
    }
    cik_srbm_select(adev, 0, 0, 0, 0);
    mutex_unlock(&adev->srbm_mutex);
    WREG32(cik_sdma_mmTILING_CONFIG + o, adev->gfx.config.gb_addr_config & cik_SDMA_TILING_ADDR_CONFIG_MASK);
    WREG32(cik_sdma_mmSEM_INCOMPLETE_TIMER_CNTL + o, 0);
    WREG32(cik_sdma_mmSEM_WAIT_FAIL_TIMER_CNTL + o, 0);
    const u32 rb_cntl = zeduve_sdma_rb_size_log2(ring) << DMA_RB_SIZE_SHIFT;
    // Size first, without the enable bit; the ring is switched on further down, once its pointers,
    // write-back address and base are in place.
    WREG32(cik_sdma_mmGFX_RB_CNTL + o, rb_cntl);
    WREG32(cik_sdma_mmGFX_RB_RPTR + o, 0);
    WREG32(cik_sdma_mmGFX_RB_WPTR + o, 0);
    WREG32(cik_sdma_mmGFX_IB_RPTR + o, 0);
    WREG32(cik_sdma_mmGFX_IB_OFFSET + o, 0);
    // rptr_offs is a dword index into the write-back page, so index 5 lies 20 bytes in.
    // cik_sdma_ring_get_rptr reads the same slot from the CPU side.
    const u64 rptr_addr = adev->wb.gpu_addr + ring->rptr_offs * 4ull;
    WREG32(cik_sdma_mmGFX_RB_RPTR_ADDR_HI + o, hi(rptr_addr));
    WREG32(cik_sdma_mmGFX_RB_RPTR_ADDR_LO + o, lo(rptr_addr) & 0xfffffffcu);
    // The base is stored in units of 256 bytes, so the ring must be aligned to that. Address
    // 0x123456789000 gives 0x34567890 here and 0x12 in the high register.
    WREG32(cik_sdma_mmGFX_RB_BASE + o, static_cast<u32>(ring->gpu_addr >> 8));
    WREG32(cik_sdma_mmGFX_RB_BASE_HI + o, static_cast<u32>(ring->gpu_addr >> 40));
    ring->wptr = 0;
    WREG32(cik_sdma_mmGFX_RB_WPTR + o, 0);
    WREG32(cik_sdma_mmGFX_RB_CNTL + o, rb_cntl | DMA_RPTR_WRITEBACK_ENABLE | DMA_RB_ENABLE);
    WREG32(cik_sdma_mmGFX_IB_CNTL + o, cik_SDMA_IB_ENABLE);
    ring->sched.ready = true;
  }
  // The halt is released after both rings are programmed, since this call acts on both engines.
  cik_sdma_enable(adev, true);
  for (u32 i = 0; i < kEngines; i++) {
    zeduve_ring* ring = &s->instance[i].ring;
    r = zeduve_ring_test_helper(ring);
    if (r) return r;
    // Buffer moves are allowed once the ring that carries them has passed its test. A failed test
    // returns before this, which leaves them off for that ring.
    if (adev->mman.buffer_funcs_ring == ring) zeduve_ttm_set_buffer_funcs_status(adev, true);
  }
  return 0;
}

int cik_sdma_soft_reset(zeduve_device* adev) {
  for (u32 i = 0; i < kEngines; i++) {
    const u32 r = cik_sdma_mmF32_CNTL + kOffsets[i];
    // The engines are halted before the reset bits are raised.
    WREG32(r, RREG32(r) | cik_SDMA_F32_HALT);
  }
  constexpr u32 bits = SRBM_SOFT_RESET_SDMA | SRBM_SOFT_RESET_SDMA1;
  u32 tmp = RREG32(cik_mmSRBM_SOFT_RESET) | bits;
  dev_info(adev->dev, "SRBM_SOFT_RESET=0x%08X\n", tmp);
  WREG32(cik_mmSRBM_SOFT_RESET, tmp);
  // Reading the register back forces the write out to the device, so the delay runs from the
  // moment the reset is really asserted. The same pattern follows the release.
  tmp = RREG32(cik_mmSRBM_SOFT_RESET);
  udelay(50);
  // Clears just the two SDMA bits and keeps whatever else was set in the register.
  tmp &= ~bits;
  WREG32(cik_mmSRBM_SOFT_RESET, tmp);
  tmp = RREG32(cik_mmSRBM_SOFT_RESET);
  udelay(50);
  return 0;
}

namespace {

// --- Interrupts ---------------------------------------------------------------------------------

int cik_sdma_set_trap_irq_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  // Eight trap types are registered, but only types 0 and 1 have an engine behind them. Other
  // types or states are ignored and reported as success.
  if (type >= kEngines || state > 1) return 0;
  const u32 r = cik_sdma_mmCNTL + kOffsets[type];
  const u32 v = RREG32(r);
  WREG32(r, state ? v | cik_SDMA_TRAP_ENABLE : v & ~cik_SDMA_TRAP_ENABLE);
  return 0;
}

int cik_sdma_process_trap_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* e) {
  // Bits 0-1 hold the engine and bits 2-3 the queue. A ring_id of 1 is engine 1, queue 0, and is
  // handled; 5 is engine 1, queue 1, and is dropped, as the driver's rings use queue 0.
  const u32 instance = e->ring_id & 0x3, queue = (e->ring_id >> 2) & 0x3;
  DRM_DEBUG("IH: SDMA trap\n");
  if (queue == 0 && instance < kEngines) zeduve_fence_process(&sd(adev)->instance[instance].ring);
  return 0;
}

int cik_sdma_process_illegal_inst_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* e) {
  DRM_ERROR("Illegal instruction in SDMA command stream\n");
  const u32 instance = e->ring_id & 0x3;
  // Starts the scheduler's timeout handling at once instead of letting the bad job run into its
  // time limit. The queue bits are not looked at here.
  if (instance < zeduve_sdma_count(adev)) drm_sched_fault(&sd(adev)->instance[instance].ring.sched);
  return 0;
}

constexpr zeduve_irq_src_funcs cik_sdma_trap_irq_funcs = {.set = cik_sdma_set_trap_irq_state,
                                                          .process = cik_sdma_process_trap_irq};
constexpr zeduve_irq_src_funcs cik_sdma_illegal_inst_irq_funcs = {.set = nullptr,
                                                                  .process = cik_sdma_process_illegal_inst_irq};

// --- IP block hooks -----------------------------------------------------------------------------

int cik_sdma_early_init(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  adev->sdma.num_instances = kEngines;
  for (u32 i = 0; i < kEngines; i++) {
    s->instance[i].ring.funcs = &cik_sdma_ring_funcs;
    // me selects the engine's registers through off() and its flush bit, so it must equal the
    // instance index.
    s->instance[i].ring.me = i;
  }
  // Takes the role only if no other block has claimed it. Buffer moves go to engine 0's ring,
  // while page-table updates below may use the schedulers of both engines.
  if (!adev->mman.buffer_funcs) {
    adev->mman.buffer_funcs = &cik_sdma_buffer_funcs;
    adev->mman.buffer_funcs_ring = &s->instance[0].ring;
  }
  if (!adev->vm_manager.vm_pte_funcs) {
    adev->vm_manager.vm_pte_funcs = &cik_sdma_vm_pte_funcs;
    for (u32 i = 0; i < kEngines; i++) adev->vm_manager.vm_pte_scheds[i] = &s->instance[i].ring.sched;
    adev->vm_manager.vm_pte_num_scheds = kEngines;
  }
  s->trap_irq.num_types = kTrapTypes;
  s->trap_irq.funcs = &cik_sdma_trap_irq_funcs;
  s->illegal_inst_irq.funcs = &cik_sdma_illegal_inst_irq_funcs;
  return 0;
}

const char* chip_name(zeduve_device* adev) {
  switch (adev->asic_type) {
    case CHIP_ZUVADIV: return "zuvadiv";
    case CHIP_RAZOZO: return "razozo";
    case CHIP_VAVUZI: return "vavuzi";
    case CHIP_VURURI: return "vururi";
    case CHIP_ZODUDEV: return "zodudev";
    default: return nullptr;
  }
}

int init_microcode(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  const char* chip = chip_name(adev);
  // A chip without a file name means this block was attached to the wrong hardware, which is
  // treated as a driver bug and not as a load error.
  if (!chip) bug_at("drivers/gpu/drm/dov/zeduve/cik_sdma", 132);
  // The longest name, such as "zeduve/zuvadiv_sdma1.bin", takes 24 characters plus the terminator.
  char name[30];
  int err = 0;
  for (u32 i = 0; i < kEngines; i++) {
    if (i == 0) snprintf(name, sizeof name, "zeduve/%s_sdma.bin", chip);
    else snprintf(name, sizeof name, "zeduve/%s_sdma1.bin", chip);
    err = request_firmware(&s->instance[i].fw, name, adev->dev);
    if (!err) err = zeduve_ucode_validate(s->instance[i].fw);
    // The file is outside input: it must hold the SDMA header it is read by.
    if (!err && !zeduve_sdma_fw_header(s->instance[i].fw)) err = -EINVAL;
    // Leaving the loop here keeps the failing file's name in the buffer for the message below;
    // files already loaded are then released.
    if (err) break;
    take_versions(&s->instance[i]);
  }
  if (!err) return 0;
  printk(KERN_ERR "cik_sdma: Failed to load firmware \"%s\"\n", name);
  zeduve_sdma_release_fw(adev, false);
  DRM_ERROR("Failed to load sdma firmware!\n");
  return err;
}

// Returns at the first error without undoing earlier steps; the hook table pairs it with
// cik_sdma_sw_fini through sw_init_or_undo for that.
int cik_sdma_sw_init(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  int r = init_microcode(adev);
  if (r) return r;
  r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, CIK_SDMA_TRAP_SRCID, &s->trap_irq);
  if (r) return r;
  r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, CIK_SDMA_ILLEGAL_SRCID0, &s->illegal_inst_irq);
  if (r) return r;
  r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, CIK_SDMA_ILLEGAL_SRCID1, &s->illegal_inst_irq);
  if (r) return r;
  for (u32 i = 0; i < kEngines; i++) {
    zeduve_ring* ring = &s->instance[i].ring;
    ring->ring_obj = nullptr;
    ring->use_doorbell = false;
    snprintf(ring->name, sizeof ring->name, "sdma%d", static_cast<int>(i));
    // The index i doubles as the trap type, the number by which cik_sdma_set_trap_irq_state finds
    // this engine's register.
    r = zeduve_ring_init(adev, ring, 1024, &s->trap_irq, i, ZEDUVE_RING_PRIO_DEFAULT, nullptr);
    if (r) return r;
  }
  return 0;
}

int cik_sdma_sw_fini(zeduve_device* adev) {
  for (u32 i = 0; i < kEngines; i++) zeduve_ring_fini(&sd(adev)->instance[i].ring);
  zeduve_sdma_release_fw(adev, false);
  return 0;
}

int cik_sdma_hw_init(zeduve_device* adev) { return cik_sdma_start(adev); }

int cik_sdma_hw_fini(zeduve_device* adev) {
  cik_ctx_switch_enable(adev, false);
  cik_sdma_enable(adev, false);
  return 0;
}

// Suspend stops the engines as hw_fini does.
constexpr auto cik_sdma_suspend = cik_sdma_hw_fini;

int cik_sdma_resume(zeduve_device* adev) {
  // The reset leaves both engines halted, and cik_sdma_start then repeats the full bring-up,
  // microcode included. The result is ignored because the reset returns 0 on every path.
  cik_sdma_soft_reset(adev);
  return cik_sdma_start(adev);
}

bool cik_sdma_is_idle(zeduve_device* adev) { return (RREG32(cik_mmSRBM_STATUS2) & SRBM_STATUS2_DMA_BUSY) == 0; }

int cik_sdma_wait_for_idle(zeduve_device* adev) {
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    if (cik_sdma_is_idle(adev)) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

int cik_sdma_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  const bool gate = state == DOV_CG_STATE_GATE;
  // Gating needs both the request and the chip's support flag. A gate request without support
  // therefore takes the same path as an ungate request.
  const bool mgcg = gate && (adev->cg_flags & ZEDUVE_CG_SUPPORT_SDMA_MGCG);
  const bool ls = gate && (adev->cg_flags & ZEDUVE_CG_SUPPORT_SDMA_LS);
  for (u32 i = 0; i < kEngines; i++) {
    const u32 o = kOffsets[i];
    if (mgcg) {
      WREG32(cik_sdma_mmCLK_CTRL + o, cik_SDMA_CLK_MGCG_ON);
    } else {
      const u32 def = RREG32(cik_sdma_mmCLK_CTRL + o), v = def | cik_SDMA_CLK_SOFT_OVERRIDES;
      // Writes only on a change, which spares a register access when the overrides are already
      // set.
      if (v != def) WREG32(cik_sdma_mmCLK_CTRL + o, v);
    }
  }
  for (u32 i = 0; i < kEngines; i++) {
    const u32 o = kOffsets[i];
    const u32 def = RREG32(cik_sdma_mmPOWER_CNTL + o);
    // Light sleep is on when the override bit is set, the opposite sense to the clock overrides
    // above, which are set to turn gating off.
    const u32 v = ls ? def | cik_SDMA_MEM_POWER_OVERRIDE : def & ~cik_SDMA_MEM_POWER_OVERRIDE;
    if (v != def) WREG32(cik_sdma_mmPOWER_CNTL + o, v);
  }
  return 0;
}

int cik_sdma_set_powergating_state(zeduve_device*, dov_powergating_state) { return 0; }

constexpr zeduve_ip_funcs cik_sdma_ip_funcs = {
    .name = "cik_sdma",
    .early_init = cik_sdma_early_init,
    .late_init = nullptr,
    .sw_init = sw_init_or_undo<cik_sdma_sw_init, cik_sdma_sw_fini>,
    .sw_fini = cik_sdma_sw_fini,
    .early_fini = nullptr,
    .hw_init = cik_sdma_hw_init,
    .hw_fini = cik_sdma_hw_fini,
    .late_fini = nullptr,
    .suspend = cik_sdma_suspend,
    .resume = cik_sdma_resume,
    .is_idle = cik_sdma_is_idle,
    .wait_for_idle = cik_sdma_wait_for_idle,
    .check_soft_reset = nullptr,
    .pre_soft_reset = nullptr,
    .soft_reset = cik_sdma_soft_reset,
    .post_soft_reset = nullptr,
    .set_clockgating_state = cik_sdma_set_clockgating_state,
    .set_powergating_state = cik_sdma_set_powergating_state,
    .get_clockgating_state = nullptr,
    .enable_umd_pstate = nullptr,
};

}  // namespace

constinit const zeduve_ip_block_version cik_sdma_ip_block = {
    .type = DOV_IP_BLOCK_TYPE_SDMA, .major = 2, .minor = 0, .rev = 0, .funcs = &cik_sdma_ip_funcs};

}  // namespace orv
