// The "si_dma" block: the two DMA engines of the SI chips.  They speak their
// own packet family, have no firmware to load, no doorbells and no page
// queue; engine 0's ring carries the buffer moves and both rings the
// page-table updates.
#include "drivers/gpu/drm/dov/zeduve/si_dma.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_legacy_sdma.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;
namespace pk = si_dma_pkt;

namespace {

constexpr u32 kEngines = 2;
// Registers are named for engine 0; adding the engine's entry gives the same register of that
// engine.
constexpr u32 kOffsets[kEngines] = {0, LEGACY_DMA_ENGINE1_DELTA};
// More interrupt types are announced than there are engines. si_dma_set_trap_irq_state accepts
// types 0 and 1 and ignores the others.
constexpr u32 kTrapTypes = 8;

inline u32 lo(u64 v) { return static_cast<u32>(v); }
inline u32 hi(u64 v) { return static_cast<u32>(v >> 32); }
// Appends without a bounds check: whoever allocates the IB must leave room for every packet the
// builders add.
void ib_put(zeduve_ib* ib, u32 v) { ib->ptr[ib->length_dw++] = v; }
zeduve_sdma* sd(zeduve_device* adev) { return zeduve_sdma_of(adev); }
// The register offset of the ring's engine: engine 0's ring or the other.
u32 ring_offset(zeduve_ring* ring) {
  // Decides by the address of the ring, not by a stored number, so a ring that isn't engine 0's
  // own object is taken for engine 1.
  return ring == &sd(ring->adev)->instance[0].ring ? kOffsets[0] : kOffsets[1];
}

}  // namespace

// --- IB builders --------------------------------------------------------------------------------

void si_dma_emit_copy_buffer(zeduve_ib* ib, u64 src, u64 dst, u32 byte_count, bool) {
  // The destination comes before the source, in both the low and the high halves. Addresses have
  // 40 bits: 0x1234567000 is split into 0x34567000 and 0x12. The final bool parameter is ignored.
  ib_put(ib, pk::packet(pk::CMD_COPY, 1, 0, 0, byte_count));
  ib_put(ib, lo(dst));
  ib_put(ib, lo(src));
  ib_put(ib, hi(dst) & 0xff);
  ib_put(ib, hi(src) & 0xff);
}

void si_dma_emit_fill_buffer(zeduve_ib* ib, u32 value, u64 dst, u32 byte_count) {
  // The length is counted in dwords, so 4096 bytes become 1024, and a remainder of one to three
  // bytes would not be filled. Callers should pass multiples of 4.
  ib_put(ib, pk::packet(pk::CMD_CONSTANT_FILL, 0, 0, 0, byte_count / 4));
  ib_put(ib, lo(dst));
  ib_put(ib, value);
  // Unlike in the copy packet, the high address bits sit at bit 16 here: 0x12 is written as
  // 0x120000.
  ib_put(ib, (hi(dst) & 0xff) << 16);
}

void si_dma_vm_copy_pte(zeduve_ib* ib, u64 pe, u64 src, unsigned count) {
  // An entry is 8 bytes, so 512 entries copy 4096 bytes. A single packet is emitted with no
  // splitting, so the caller has to keep the count within what one copy can carry.
  si_dma_emit_copy_buffer(ib, src, pe, count * 8, false);
}

void si_dma_vm_write_pte(zeduve_ib* ib, u64 pe, u64 value, unsigned count, u32 incr) {
  // The header counts data dwords, two per entry. Three entries give a count of 6 and a packet of
  // 9 dwords with header and address, which the IB must have room for.
  ib_put(ib, pk::packet(pk::CMD_WRITE, 0, 0, 0, count * 2));
  ib_put(ib, lo(pe));
  ib_put(ib, hi(pe));
  for (unsigned i = 0; i < count; i++) {
    ib_put(ib, lo(value));
    ib_put(ib, hi(value));
    // The step is added to the whole 64-bit value, so the flags in the low bits carry over to each
    // entry as long as incr leaves those bits alone.
    value += incr;
  }
}

void si_dma_vm_set_pte_pde(zeduve_ib* ib, u64 pe, u64 addr, unsigned count, u32 incr, u64 flags) {
  while (count) {
    // One packet generates at most 0xffffe dwords (524,287 entries).
    const u64 want = 2ull * count;
    // The limit is even, so no entry is split between packets. For 600000 entries the first pass
    // takes n = 1048574, which is 524287 entries, and the second the remaining 75713 with n =
    // 151426. The product is formed in 64 bits so that a large count can't wrap before the
    // comparison.
    const u32 n = want > pk::PTE_PDE_MAX_N ? pk::PTE_PDE_MAX_N : static_cast<u32>(want);
    // Entries that aren't valid get address 0 but still receive their flags.
    const u64 value = (flags & ZEDUVE_PTE_VALID) ? addr : 0;
    ib_put(ib, pk::pte_pde(n));
    ib_put(ib, lo(pe));
    ib_put(ib, hi(pe) & 0xff);
    ib_put(ib, lo(flags));
    ib_put(ib, hi(flags));
    ib_put(ib, lo(value));
    ib_put(ib, hi(value));
    // The step is a 64-bit quantity in the packet; incr has 32 bits, so the upper half is 0.
    ib_put(ib, incr);
    ib_put(ib, 0);
    // n counts dwords, so the table position moves by n * 4 bytes while the address and the
    // remaining count move by n / 2 entries. The cast keeps the address step in 64 bits: 524287
    // entries of 2 MiB exceed 32 bits by far.
    pe += n * 4ull;
    addr += (n / 2) * static_cast<u64>(incr);
    count -= n / 2;
  }
}

namespace {

// Fills the IB up to a multiple of 8 dwords: a length of 13 gets three NOPs, a length of 16 none.
void si_dma_ring_pad_ib(zeduve_ring*, zeduve_ib* ib) {
  while (ib->length_dw & 7) ib_put(ib, pk::NOP);
}

// --- Ring emitters ------------------------------------------------------------------------------

void si_dma_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  // An IB without a job runs under VMID 0. The mask keeps the number within four bits.
  const u32 vmid = job ? job->vmid & 0xf : 0;
  // The 3-dword packet ends on an 8-dword boundary.
  while ((lo(ring->wptr) & 7) != 5) zeduve_ring_write(ring, pk::NOP);
  // From wptr 8 the loop has added five NOPs and the packet fills 13 to 15. The worst case is a
  // wptr of 6 modulo 8 with seven NOPs, which is the 7 + 3 reserved in emit_ib_size.
  zeduve_ring_write(ring, pk::ib_packet(vmid));
  // The low five address bits are dropped, so the IB must start on a 32-byte boundary.
  zeduve_ring_write(ring, lo(ib->gpu_addr) & 0xffffffe0u);
  // Length and high address share a dword: 16 dwords at high part 0x12 give 0x10012.
  zeduve_ring_write(ring, ib->length_dw << 12 | (hi(ib->gpu_addr) & 0xff));
}

void fence_packet(zeduve_ring* ring, u64 addr, u32 value) {
  zeduve_ring_write(ring, pk::packet(pk::CMD_FENCE, 0, 0, 0, 0));
  zeduve_ring_write(ring, lo(addr) & 0xfffffffcu);
  zeduve_ring_write(ring, hi(addr) & 0xff);
  zeduve_ring_write(ring, value);
}

void si_dma_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  fence_packet(ring, addr, lo(seq));
  // One packet stores 32 bits, so a 64-bit fence needs a second one for the upper half, 4 bytes
  // further on.
  if (flags & ZEDUVE_FENCE_FLAG_64BIT) fence_packet(ring, addr + 4, hi(seq));
  // The trap follows the fence writes in the ring, since the interrupt handler looks at the fence
  // value to find out which jobs are finished.
  zeduve_ring_write(ring, pk::packet(pk::CMD_TRAP, 0, 0, 0, 0));
}

void si_dma_ring_emit_pipeline_sync(zeduve_ring* ring) {
  // The engine itself waits here: it polls this ring's own fence location until the value equals
  // sync_seq, with a mask that compares all 32 bits. The CPU isn't involved.
  const u64 addr = ring->fence_drv.gpu_addr;
  zeduve_ring_write(ring, pk::packet(pk::CMD_POLL_REG_MEM, 0, 0, 0, 0) | pk::POLL_MEM);
  zeduve_ring_write(ring, lo(addr) & 0xfffffffcu);
  zeduve_ring_write(ring, pk::POLL_RETRY << 16 | hi(addr));
  zeduve_ring_write(ring, 0xffffffffu);
  zeduve_ring_write(ring, ring->fence_drv.sync_seq);
  zeduve_ring_write(ring, pk::poll_control(pk::POLL_FUNC_EQUAL));
}

void si_dma_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) {
  ring->adev->gmc.funcs->emit_flush_gpu_tlb(ring, vmid, pd_addr);
  // Wait for the invalidation of this VMID.
  zeduve_ring_write(ring, pk::packet(pk::CMD_POLL_REG_MEM, 0, 0, 0, 0));
  // Without the POLL_MEM flag this dword is a register offset rather than a memory address, so the
  // dword after it carries just the retry count.
  zeduve_ring_write(ring, legacy_mmVM_INVALIDATE_REQUEST);
  zeduve_ring_write(ring, pk::POLL_RETRY << 16);
  // One bit per VMID: number 3 gives the mask 0x8.
  zeduve_ring_write(ring, 1u << vmid);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, pk::poll_control(pk::POLL_FUNC_ALWAYS));
}

void si_dma_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val) {
  zeduve_ring_write(ring, pk::packet(pk::CMD_SRBM_WRITE, 0, 0, 0, 0));
  // The register offset shares this dword with the 0xf above it, so it has to fit in 16 bits.
  zeduve_ring_write(ring, 0xfu << 16 | reg);
  zeduve_ring_write(ring, val);
}

// --- Pointers -----------------------------------------------------------------------------------

u64 si_dma_ring_get_rptr(zeduve_ring* ring) { return (ring->adev->wb.wb[ring->rptr_offs] & DMA_RB_PTR_MASK) >> 2; }

// The hardware pointers count bytes and the driver's count dwords, hence the shift by 2. The write
// pointer is read from the engine's register, whereas the read pointer comes from the write-back
// slot that si_dma_start registers.
u64 si_dma_ring_get_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  return (RREG32(si_dma_mmRB_WPTR + ring_offset(ring)) & DMA_RB_PTR_MASK) >> 2;
}

void si_dma_ring_set_wptr(zeduve_ring* ring) {
  // Looks unused but is needed: the register macros refer to the device by this name.
  zeduve_device* adev = ring->adev;
  // The reverse conversion: 256 dwords are written as 1024 bytes. The mask cuts off whatever
  // exceeds the register's pointer field.
  WREG32(si_dma_mmRB_WPTR + ring_offset(ring), static_cast<u32>(ring->wptr << 2) & DMA_RB_PTR_MASK);
}

// --- Tests --------------------------------------------------------------------------------------

int si_dma_ring_test_ring(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  u32 index = 0;
  int r = zeduve_device_wb_alloc(adev, &index);
  if (r) return r;
  const u64 gpu_addr = adev->wb.gpu_addr + index * 4ull;
  // Seeds the slot with a value different from the expected one, so that a leftover result from
  // earlier use can't pass the test.
  adev->wb.wb[index] = 0xCAFEDEAD;
  // Reserves exactly the four dwords of the write packet below.
  r = zeduve_ring_alloc(ring, 4);
  if (r) {
    zeduve_device_wb_free(adev, index);
    return r;
  }
  zeduve_ring_write(ring, pk::packet(pk::CMD_WRITE, 0, 0, 0, 1));
  zeduve_ring_write(ring, lo(gpu_addr));
  zeduve_ring_write(ring, hi(gpu_addr) & 0xff);
  zeduve_ring_write(ring, 0xDEADBEEF);
  zeduve_ring_commit(ring);
  // Starts out as a timeout and turns into 0 when the engine's write shows up in the slot, so a
  // loop that runs out needs no further handling.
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

// Does the same write as si_dma_ring_test_ring, but from an IB and with a fence, so it also covers
// fetching the IB and signalling completion.
int si_dma_ring_test_ib(zeduve_ring* ring, long timeout) {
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
  ib.ptr[0] = pk::packet(pk::CMD_WRITE, 0, 0, 0, 1);
  ib.ptr[1] = lo(gpu_addr);
  ib.ptr[2] = hi(gpu_addr) & 0xff;
  ib.ptr[3] = 0xDEADBEEF;
  ib.length_dw = 4;
  r = zeduve_ib_schedule(ring, 1, &ib, nullptr, &f);
  if (!r) {
    // The wait returns 0 on timeout, a negative error, or the time left. Only in the last case is
    // the slot checked, and a signalled fence without the expected value counts as -EINVAL.
    const long w = dma_fence_wait_timeout(f, false, timeout);
    if (w == 0) r = -ETIMEDOUT;
    else if (w < 0) r = static_cast<int>(w);
    else r = adev->wb.wb[index] == 0xDEADBEEF ? 0 : -EINVAL;
  }
  // Shared by the success and failure paths. When scheduling failed, f can still be null, which
  // dma_fence_put accepts.
  zeduve_ib_free(adev, &ib, nullptr);
  dma_fence_put(f);
  zeduve_device_wb_free(adev, index);
  return r;
}

}  // namespace

// Both rings use this one table; the pointer functions find their engine through ring_offset.
constinit const zeduve_ring_funcs si_dma_ring_funcs = {
    .type = ZEDUVE_RING_TYPE_SDMA,
    .align_mask = 0xf,
    .nop = pk::NOP,
    .support_64bit_ptrs = false,
    .no_user_fence = false,
    .vmhub = ZEDUVE_GFXHUB_0,
    .extra_dw = 0,
    .get_rptr = si_dma_ring_get_rptr,
    .get_wptr = si_dma_ring_get_wptr,
    .set_wptr = si_dma_ring_set_wptr,
    // 3 * 3 (the TLB flush's register writes) + 6 (its wait) + 6 (pipeline
    // sync) + 10 * 3 (fences), rounded by the engine's rules.
    .emit_frame_size = 51,
    .emit_ib_size = 7 + 3,
    .emit_ib = si_dma_ring_emit_ib,
    .emit_fence = si_dma_ring_emit_fence,
    .emit_pipeline_sync = si_dma_ring_emit_pipeline_sync,
    .emit_vm_flush = si_dma_ring_emit_vm_flush,
    .test_ring = si_dma_ring_test_ring,
    .test_ib = si_dma_ring_test_ib,
    .insert_nop = zeduve_ring_insert_nop,
    .pad_ib = si_dma_ring_pad_ib,
    .emit_wreg = si_dma_ring_emit_wreg,
};

// 0xffff8 is 1048568, the largest multiple of 8 that fits in 20 bits. Larger moves have to be
// split by the caller, since the emitters put the length into one packet unchecked.
constinit const zeduve_buffer_funcs si_dma_buffer_funcs = {
    .copy_max_bytes = 0xffff8,
    .copy_num_dw = pk::COPY_DW,
    .emit_copy_buffer = si_dma_emit_copy_buffer,
    .fill_max_bytes = 0xffff8,
    .fill_num_dw = pk::CONSTANT_FILL_DW,
    .emit_fill_buffer = si_dma_emit_fill_buffer,
};

constinit const zeduve_vm_pte_funcs si_dma_vm_pte_funcs = {
    .copy_pte_num_dw = pk::COPY_DW,
    .copy_pte = si_dma_vm_copy_pte,
    .write_pte = si_dma_vm_write_pte,
    .set_pte_pde = si_dma_vm_set_pte_pde,
};

// --- Start and stop -------------------------------------------------------------------------------

int si_dma_start(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  for (u32 i = 0; i < kEngines; i++) {
    zeduve_ring* ring = &s->instance[i].ring;
    const u32 o = kOffsets[i];
    WREG32(si_dma_mmSEM_INCOMPLETE_TIMER_CNTL + o, 0);
    WREG32(si_dma_mmSEM_WAIT_FAIL_TIMER_CNTL + o, 0);
    const u32 rb_cntl = zeduve_sdma_rb_size_log2(ring) << DMA_RB_SIZE_SHIFT;
    // The ring size is set with the enable bit still off. Pointers, write-back address and base
    // must be in place before the second write to this register turns the ring on.
    WREG32(si_dma_mmRB_CNTL + o, rb_cntl);
    WREG32(si_dma_mmRB_RPTR + o, 0);
    WREG32(si_dma_mmRB_WPTR + o, 0);
    // This is the slot si_dma_ring_get_rptr reads; the engine starts updating it when
    // DMA_RPTR_WRITEBACK_ENABLE is set below.
    const u64 rptr_addr = adev->wb.gpu_addr + ring->rptr_offs * 4ull;
    WREG32(si_dma_mmRB_RPTR_ADDR_LO + o, lo(rptr_addr));
    WREG32(si_dma_mmRB_RPTR_ADDR_HI + o, hi(rptr_addr) & 0xff);
    // The register takes the address in units of 256 bytes, so the ring must be aligned to that:
    // 0x1234567800 is written as 0x12345678.
    WREG32(si_dma_mmRB_BASE + o, static_cast<u32>(ring->gpu_addr >> 8));
    WREG32(si_dma_mmIB_CNTL + o, si_DMA_IB_ENABLE | si_DMA_IB_CMD_VMID_FORCE);
    WREG32(si_dma_mmCNTL + o, RREG32(si_dma_mmCNTL + o) & ~si_DMA_CTXEMPTY_INT_ENABLE);
    // The software and hardware write pointers are reset together; if they differed, the engine
    // would see work in the ring that nobody wrote.
    ring->wptr = 0;
    WREG32(si_dma_mmRB_WPTR + o, 0);
    WREG32(si_dma_mmRB_CNTL + o, rb_cntl | DMA_RPTR_WRITEBACK_ENABLE | DMA_RB_ENABLE);
    ring->sched.ready = true;
    const int r = zeduve_ring_test_helper(ring);
    // The first failing ring ends the start: if engine 0 fails, engine 1 isn't set up at all.
    if (r) return r;
    // Buffer moves are switched on as soon as their ring has passed its test, and not for a ring
    // that some other block provides.
    if (adev->mman.buffer_funcs_ring == ring) zeduve_ttm_set_buffer_funcs_status(adev, true);
  }
  return 0;
}

void si_dma_stop(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  for (u32 i = 0; i < kEngines; i++) {
    const u32 o = kOffsets[i];
    // Clears just the enable bit and keeps the size and the other settings in the register.
    WREG32(si_dma_mmRB_CNTL + o, RREG32(si_dma_mmRB_CNTL + o) & ~DMA_RB_ENABLE);
    if (adev->mman.buffer_funcs_ring == &s->instance[i].ring) zeduve_ttm_set_buffer_funcs_status(adev, false);
  }
}

namespace {

// --- Interrupts ---------------------------------------------------------------------------------

int si_dma_set_trap_irq_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  // An unknown type or state is ignored and still reported as success.
  if (type >= kEngines || state > 1) return 0;
  const u32 r = si_dma_mmCNTL + kOffsets[type];
  const u32 v = RREG32(r);
  WREG32(r, state ? v | si_DMA_TRAP_ENABLE : v & ~si_DMA_TRAP_ENABLE);
  return 0;
}

int si_dma_process_trap_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* e) {
  // Any source other than engine 0's counts as engine 1. That holds because si_dma_sw_init
  // registers this handler for just these two sources.
  zeduve_fence_process(&sd(adev)->instance[e->src_id == SI_DMA0_TRAP_SRCID ? 0 : 1].ring);
  return 0;
}

constexpr zeduve_irq_src_funcs si_dma_trap_irq_funcs = {.set = si_dma_set_trap_irq_state,
                                                        .process = si_dma_process_trap_irq};

// --- IP block hooks -----------------------------------------------------------------------------

int si_dma_early_init(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  adev->sdma.num_instances = kEngines;
  for (u32 i = 0; i < kEngines; i++) {
    s->instance[i].ring.funcs = &si_dma_ring_funcs;
    s->instance[i].ring.me = i;
  }
  // The buffer and page-table roles are taken only if no other block has claimed them already, so
  // the order in which blocks run early_init can decide who serves them.
  if (!adev->mman.buffer_funcs) {
    adev->mman.buffer_funcs = &si_dma_buffer_funcs;
    adev->mman.buffer_funcs_ring = &s->instance[0].ring;
  }
  if (!adev->vm_manager.vm_pte_funcs) {
    adev->vm_manager.vm_pte_funcs = &si_dma_vm_pte_funcs;
    // Page-table updates may go to either engine, whereas buffer moves are tied to engine 0's ring
    // above.
    for (u32 i = 0; i < kEngines; i++) adev->vm_manager.vm_pte_scheds[i] = &s->instance[i].ring.sched;
    adev->vm_manager.vm_pte_num_scheds = kEngines;
  }
  s->trap_irq.num_types = kTrapTypes;
  s->trap_irq.funcs = &si_dma_trap_irq_funcs;
  return 0;
}

int si_dma_sw_init(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  // Both interrupt sources share one trap_irq object. They are told apart by the source id when an
  // interrupt arrives and by the type, equal to the engine number, when it is enabled.
  int r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, SI_DMA0_TRAP_SRCID, &s->trap_irq);
  if (r) return r;
  r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, SI_DMA1_TRAP_SRCID, &s->trap_irq);
  if (r) return r;
  for (u32 i = 0; i < kEngines; i++) {
    zeduve_ring* ring = &s->instance[i].ring;
    ring->ring_obj = nullptr;
    ring->use_doorbell = false;
    snprintf(ring->name, sizeof ring->name, "sdma%d", static_cast<int>(i));
    // The index i is passed as the interrupt type, so it must match the engine order of kOffsets.
    // The early returns here do no cleanup; the hook table pairs this function with
    // si_dma_sw_fini.
    r = zeduve_ring_init(adev, ring, 1024, &s->trap_irq, i, ZEDUVE_RING_PRIO_DEFAULT, nullptr);
    if (r) return r;
  }
  return 0;
}

int si_dma_sw_fini(zeduve_device* adev) {
  for (u32 i = 0; i < kEngines; i++) zeduve_ring_fini(&sd(adev)->instance[i].ring);
  return 0;
}

int si_dma_hw_init(zeduve_device* adev) { return si_dma_start(adev); }

int si_dma_hw_fini(zeduve_device* adev) {
  si_dma_stop(adev);
  return 0;
}

// Suspend stops the engines and resume starts them again, as hw_fini and hw_init do.
constexpr auto si_dma_suspend = si_dma_hw_fini;
constexpr auto si_dma_resume = si_dma_hw_init;

bool si_dma_is_idle(zeduve_device* adev) { return (RREG32(si_mmSRBM_STATUS2) & SRBM_STATUS2_DMA_BUSY) == 0; }

// Polls about once per microsecond up to usec_timeout and returns at the first idle reading.
int si_dma_wait_for_idle(zeduve_device* adev) {
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    if (si_dma_is_idle(adev)) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

int si_dma_soft_reset(zeduve_device*) {
  DRM_INFO("si_dma_soft_reset --- not implemented !!!!!!!\n");
  return 0;
}

int si_dma_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  // Gating needs both the request and the support flag. A gate request on a chip without the flag
  // takes the ungate path, which leaves the engines explicitly ungated.
  const bool gate = state == DOV_CG_STATE_GATE && (adev->cg_flags & ZEDUVE_CG_SUPPORT_SDMA_MGCG);
  for (u32 i = 0; i < kEngines; i++) {
    const u32 o = kOffsets[i];
    const u32 def = RREG32(si_dma_mmPOWER_CNTL + o);
    const u32 v = gate ? def & ~si_DMA_POWER_MEM_POWER_OVERRIDE : def | si_DMA_POWER_MEM_POWER_OVERRIDE;
    if (v != def) WREG32(si_dma_mmPOWER_CNTL + o, v);
    if (gate) {
      WREG32(si_dma_mmCLK_CTRL + o, si_DMA_CLK_GATED);
    } else if (RREG32(si_dma_mmCLK_CTRL + o) != si_DMA_CLK_UNGATED) {
      WREG32(si_dma_mmCLK_CTRL + o, si_DMA_CLK_UNGATED);
    }
  }
  return 0;
}

int si_dma_set_powergating_state(zeduve_device* adev, dov_powergating_state) {
  // The requested state isn't looked at: the same sequence runs for gating and ungating. The start
  // command and the configuration come before the five zero writes, and the registers carry no
  // engine offset, so this runs once for the block.
  WREG32(si_dma_mmPGFSM_WRITE, si_DMA_PGFSM_WRITE_START);
  WREG32(si_dma_mmPG_CONFIG, si_DMA_PG_CONFIG_VALUE);
  for (int k = 0; k < 5; k++) WREG32(si_dma_mmPGFSM_WRITE, 0);
  return 0;
}

constexpr zeduve_ip_funcs si_dma_ip_funcs = {
    .name = "si_dma",
    .early_init = si_dma_early_init,
    .late_init = nullptr,
    .sw_init = sw_init_or_undo<si_dma_sw_init, si_dma_sw_fini>,
    .sw_fini = si_dma_sw_fini,
    .early_fini = nullptr,
    .hw_init = si_dma_hw_init,
    .hw_fini = si_dma_hw_fini,
    .late_fini = nullptr,
    .suspend = si_dma_suspend,
    .resume = si_dma_resume,
    .is_idle = si_dma_is_idle,
    .wait_for_idle = si_dma_wait_for_idle,
    .check_soft_reset = nullptr,
    .pre_soft_reset = nullptr,
    .soft_reset = si_dma_soft_reset,
    .post_soft_reset = nullptr,
    .set_clockgating_state = si_dma_set_clockgating_state,
    .set_powergating_state = si_dma_set_powergating_state,
    .get_clockgating_state = nullptr,
    .enable_umd_pstate = nullptr,
};

}  // namespace

constinit const zeduve_ip_block_version si_dma_ip_block = {
    .type = DOV_IP_BLOCK_TYPE_SDMA, .major = 1, .minor = 0, .rev = 0, .funcs = &si_dma_ip_funcs};

}  // namespace orv
