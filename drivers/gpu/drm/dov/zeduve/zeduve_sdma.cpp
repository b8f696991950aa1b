// SDMA common services and the packet emitters of SDMA 4.0, 5.0 and 5.2.
#include "drivers/gpu/drm/dov/zeduve/zeduve_sdma.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_sdma_pkt.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_csa.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

namespace pk = sdma_pkt;

// Encodes SDMA work as dwords and supplies the lookups, firmware steps and self-tests around it.
// One group of emitters appends to an indirect buffer through ib_put, the other writes to a ring,
// and a sdma_gen argument selects the few places where generations differ. Ring lookups map a ring
// back to its engine instance, which decides burst NOPs, the context-save slot and the preemption
// register. Instance versions and flags come from the firmware header, so
// zeduve_sdma_init_instance_fw has to run before direct microcode upload or padding relies on
// them.
u32 zeduve_sdma_phase_quantum_setting = 32;

namespace {
inline u32 lo(u64 v) { return static_cast<u32>(v); }
inline u32 hi(u64 v) { return static_cast<u32>(v >> 32); }
// Appends at length_dw, which serves as both write cursor and final length. There is no bounds
// check, so the caller must have reserved enough dwords for the whole packet.
void ib_put(zeduve_ib* ib, u32 v) { ib->ptr[ib->length_dw++] = v; }
}  // namespace

// --- Ring to instance ------------------------------------------------------------------------

zeduve_sdma_instance* zeduve_sdma_get_instance_from_ring(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  zeduve_sdma* s = zeduve_sdma_of(adev);
  // zeduve_sdma_count caps the device's instance number at the array size, so the scan stays
  // inside instance[].
  for (u32 i = 0; i < zeduve_sdma_count(adev); i++)
    if (ring == &s->instance[i].ring || ring == &s->instance[i].page) return &s->instance[i];
  return nullptr;
}

int zeduve_sdma_get_index_from_ring(zeduve_ring* ring, u32* index) {
  zeduve_device* adev = ring->adev;
  zeduve_sdma* s = zeduve_sdma_of(adev);
  for (u32 i = 0; i < zeduve_sdma_count(adev); i++)
    if (ring == &s->instance[i].ring || ring == &s->instance[i].page) {
      *index = i;
      return 0;
    }
  return -EINVAL;
}

u64 zeduve_sdma_get_csa_mc_addr(zeduve_ring* ring, u32 vmid) {
  zeduve_device* adev = ring->adev;
  // Zero means that no save area is used: for a virtual function, for VMID 0, or with zeduve_mcbp
  // off. Otherwise each instance owns a 64-byte slot, so instance 1 gets the area's base plus
  // 0x2000 + 64 = 0x2040.
  if (zeduve_sriov_vf(adev) || vmid == 0 || !zeduve_mcbp) return 0;
  u32 index = 0;
  if (zeduve_sdma_get_index_from_ring(ring, &index) || index > ZEDUVE_CSA_SDMA_MAX_INDEX) return 0;
  return zeduve_csa_vaddr(adev) + ZEDUVE_CSA_SDMA_OFFSET + index * ZEDUVE_CSA_SDMA_SIZE;
}

// --- Firmware ----------------------------------------------------------------------------------

const sdma_firmware_header_v1_0* zeduve_sdma_fw_header(const firmware* fw) {
  // This proves only that the header fits in the file. The microcode range named inside the header
  // is checked separately by zeduve_sdma_load_microcode.
  if (!fw || !fw->data || fw->size < sizeof(sdma_firmware_header_v1_0)) return nullptr;
  return reinterpret_cast<const sdma_firmware_header_v1_0*>(fw->data);
}

void zeduve_sdma_init_instance_fw(zeduve_device* adev, u32 i) {
  zeduve_sdma_instance* inst = &zeduve_sdma_of(adev)->instance[i];
  const sdma_firmware_header_v1_0* h = zeduve_sdma_fw_header(inst->fw);
  if (!h) return;
  inst->fw_version = h->header.ucode_version;
  inst->feature_version = h->ucode_feature_version;
  inst->burst_nop = inst->feature_version >= ZEDUVE_SDMA_BURST_NOP_FEATURE;
  if (i < 2) adev->sdma_fw_version[i] = inst->fw_version;
  DRM_DEBUG("psp_load == '%s'\n", adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP ? "true" : "false");
}

void zeduve_sdma_register_psp_fw(zeduve_device* adev, u32 n) {
  if (adev->firmware.load_type != ZEDUVE_FW_LOAD_PSP) return;
  zeduve_sdma* s = zeduve_sdma_of(adev);
  for (u32 i = 0; i < n && i < ZEDUVE_MAX_SDMA_INSTANCES; i++) {
    zeduve_firmware_info* info = &adev->firmware.ucode[ZEDUVE_UCODE_ID_SDMA0 + i];
    info->ucode_id = ZEDUVE_UCODE_ID_SDMA0 + i;
    info->fw = s->instance[i].fw;
    const sdma_firmware_header_v1_0* h = zeduve_sdma_fw_header(s->instance[i].fw);
    // Each image is counted in whole 4096-byte pages, so 5000 bytes add 8192. The total
    // accumulates in the device record, so a second call would count the same images again.
    if (h) adev->firmware.fw_size += (h->header.ucode_size_bytes + 4095u) & ~4095u;
  }
}

int zeduve_sdma_load_microcode(zeduve_device* adev, u32 n, zeduve_sdma_ucode_regs (*regs)(zeduve_device*, u32)) {
  zeduve_sdma* s = zeduve_sdma_of(adev);
  for (u32 i = 0; i < n && i < ZEDUVE_MAX_SDMA_INSTANCES; i++) {
    const firmware* fw = s->instance[i].fw;
    const sdma_firmware_header_v1_0* h = zeduve_sdma_fw_header(fw);
    if (!h) return -EINVAL;
    // The file is outside input: its microcode must lie inside it.
    const u64 off = h->header.ucode_array_offset_bytes, size = h->header.ucode_size_bytes;
    // Testing the offset first keeps fw->size - off from wrapping below zero. Comparing against
    // the remainder also avoids an addition of two file-supplied values.
    if (off > fw->size || size > fw->size - off) return -EINVAL;
    zeduve_ucode_print_sdma_hdr(h);
    // Validation happens per instance inside the loop, so an error on a later instance leaves the
    // earlier ones already written.
    const zeduve_sdma_ucode_regs r = regs(adev, i);
    const u8* p = fw->data + off;
    WREG32(r.addr, 0);
    // The address register is set once and all words go through the one data register, so their
    // order matters. Only whole dwords are sent: a size of 10 writes the words at 0 and 4 and
    // leaves the last two bytes out. The memcpy avoids assuming that the file data is aligned.
    for (u64 k = 0; k + 4 <= size; k += 4) {
      u32 w;
      memcpy(&w, p + k, 4);
      WREG32(r.data, w);
    }
    WREG32(r.addr, s->instance[i].fw_version);
  }
  return 0;
}

void zeduve_sdma_release_fw(zeduve_device* adev, bool shared) {
  zeduve_sdma* s = zeduve_sdma_of(adev);
  for (u32 i = 0; i < ZEDUVE_MAX_SDMA_INSTANCES; i++) {
    zeduve_sdma_instance* inst = &s->instance[i];
    // An instance that took instance 0's image holds no image of its own.
    if ((!shared || i == 0) && (i == 0 || inst->fw != s->instance[0].fw)) release_firmware(inst->fw);
    inst->fw = nullptr;
    inst->fw_version = 0;
    inst->feature_version = 0;
    inst->burst_nop = false;
  }
}

// --- IB builders ----------------------------------------------------------------------------

void zeduve_sdma_emit_copy_buffer(zeduve_ib* ib, u64 src, u64 dst, u32 byte_count, bool tmz) {
  ib_put(ib, pk::header(pk::SDMA_OP_COPY, pk::SUBOP_LINEAR) | (tmz ? pk::COPY_TMZ : 0));
  // The packet holds the size minus one, so 4096 bytes are encoded as 4095. A zero byte_count
  // would wrap to 0xffffffff, so callers must pass at least 1.
  ib_put(ib, byte_count - 1);
  ib_put(ib, 0);
  ib_put(ib, lo(src));
  ib_put(ib, hi(src));
  ib_put(ib, lo(dst));
  ib_put(ib, hi(dst));
}

void zeduve_sdma_emit_fill_buffer(zeduve_ib* ib, u32 pattern, u64 dst, u32 byte_count) {
  ib_put(ib, pk::header(pk::SDMA_OP_CONST_FILL));
  ib_put(ib, lo(dst));
  ib_put(ib, hi(dst));
  ib_put(ib, pattern);
  ib_put(ib, byte_count - 1);
}

void zeduve_sdma_vm_copy_pte(zeduve_ib* ib, u64 pe, u64 src, unsigned count) {
  ib_put(ib, pk::header(pk::SDMA_OP_COPY, pk::SUBOP_LINEAR));
  // Entries are 8 bytes each and the field is again a byte count minus one: 512 entries give 4095.
  ib_put(ib, count * 8 - 1);
  ib_put(ib, 0);
  ib_put(ib, lo(src));
  ib_put(ib, hi(src));
  ib_put(ib, lo(pe));
  ib_put(ib, hi(pe));
}

// Carries the entries inside the packet itself, taking 4 + 2 * count dwords of the buffer. The
// length field counts data dwords minus one, so 4 entries give 7. The value grows by incr after
// each entry, which leaves the flag bits in its low part alone only if incr does not touch them.
void zeduve_sdma_vm_write_pte(zeduve_ib* ib, u64 pe, u64 value, unsigned count, u32 incr) {
  ib_put(ib, pk::header(pk::SDMA_OP_WRITE, pk::SUBOP_LINEAR));
  ib_put(ib, lo(pe));
  ib_put(ib, hi(pe));
  ib_put(ib, count * 2 - 1);
  for (unsigned i = 0; i < count; i++) {
    ib_put(ib, lo(value));
    ib_put(ib, hi(value));
    value += incr;
  }
}

// Hands the engine a start address, a step and flags, and lets it generate the entries. The packet
// therefore stays at ten dwords whatever the count, unlike zeduve_sdma_vm_write_pte. Count must be
// at least 1, since it is stored minus one.
void zeduve_sdma_vm_set_pte_pde(zeduve_ib* ib, u64 pe, u64 addr, unsigned count, u32 incr, u64 flags) {
  ib_put(ib, pk::header(pk::SDMA_OP_PTEPDE));
  ib_put(ib, lo(pe));
  ib_put(ib, hi(pe));
  ib_put(ib, lo(flags));
  ib_put(ib, hi(flags));
  ib_put(ib, lo(addr));
  ib_put(ib, hi(addr));
  ib_put(ib, incr);
  ib_put(ib, 0);
  ib_put(ib, count - 1);
}

void zeduve_sdma_ring_pad_ib(zeduve_ring* ring, zeduve_ib* ib) {
  const zeduve_sdma_instance* inst = zeduve_sdma_get_instance_from_ring(ring);
  // Pads to a multiple of 8 dwords: length 13 gives 3, ending at 16. With burst NOP the first
  // header announces the other 2 dwords, which are still written so that the length comes out the
  // same either way.
  const u32 pad = (0u - ib->length_dw) & 7;
  for (u32 i = 0; i < pad; i++)
    if (inst && inst->burst_nop && i == 0) ib_put(ib, ring->funcs->nop | pk::nop_count(pad - 1));
    else ib_put(ib, ring->funcs->nop);
}

// The byte limits bound one packet: at 0x400000 the size field holds 0x3fffff. The dword counts
// must match what the two emitters append, because ib_put does not check for space.
constinit const zeduve_buffer_funcs zeduve_sdma_buffer_funcs = {
    .copy_max_bytes = 0x400000,
    .copy_num_dw = pk::COPY_DW,
    .emit_copy_buffer = zeduve_sdma_emit_copy_buffer,
    .fill_max_bytes = 0x400000,
    .fill_num_dw = pk::CONST_FILL_DW,
    .emit_fill_buffer = zeduve_sdma_emit_fill_buffer,
};

constinit const zeduve_vm_pte_funcs zeduve_sdma_vm_pte_funcs = {
    .copy_pte_num_dw = pk::COPY_DW,
    .copy_pte = zeduve_sdma_vm_copy_pte,
    .write_pte = zeduve_sdma_vm_write_pte,
    .set_pte_pde = zeduve_sdma_vm_set_pte_pde,
};

// --- Ring emitters ---------------------------------------------------------------------------

void zeduve_sdma_ring_insert_nop(zeduve_ring* ring, u32 count) {
  // Same scheme as zeduve_sdma_ring_pad_ib, but on the ring: exactly count dwords are written with
  // or without burst NOP, so ring space can be reserved without knowing the engine's feature
  // version.
  const zeduve_sdma_instance* inst = zeduve_sdma_get_instance_from_ring(ring);
  for (u32 i = 0; i < count; i++)
    if (inst && inst->burst_nop && i == 0) zeduve_ring_write(ring, ring->funcs->nop | pk::nop_count(count - 1));
    else zeduve_ring_write(ring, ring->funcs->nop);
}

void zeduve_sdma_emit_ib(sdma_gen gen, zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  // A submission without a job, such as the one made by zeduve_sdma_test_ib, runs under VMID 0 and
  // so gets no context-save address either.
  const u32 vmid = job ? job->vmid & 0xf : 0;
  const u64 csa = gen == sdma_gen::v5 ? zeduve_sdma_get_csa_mc_addr(ring, vmid) : 0;
  // The 6-dword packet ends on an 8-dword boundary.
  zeduve_sdma_ring_insert_nop(ring, (2 - lo(ring->wptr)) & 7);
  // The padding leaves wptr at 2 modulo 8. With wptr 5, (2 - 5) & 7 = 5 NOPs move it to 10, and
  // the packet fills 10 to 15, so the next one starts at 16.
  zeduve_ring_write(ring, pk::header(pk::SDMA_OP_INDIRECT) | pk::indirect_vmid(vmid));
  // The low five bits are dropped, so the buffer must start on a 32-byte boundary or the engine
  // would fetch from an earlier address.
  zeduve_ring_write(ring, lo(ib->gpu_addr) & 0xffffffe0u);
  zeduve_ring_write(ring, hi(ib->gpu_addr));
  zeduve_ring_write(ring, ib->length_dw);
  zeduve_ring_write(ring, lo(csa));
  zeduve_ring_write(ring, hi(csa));
}

// One fence packet stores one dword, so a 64-bit sequence takes two packets: the low half at addr,
// then the high half at addr + 4. The trap comes last, so that the interrupt follows the writes in
// ring order. The longest form is ten dwords, two fences of 4 and a trap of 2.
void zeduve_sdma_emit_fence(sdma_gen gen, zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  const u32 hdr = pk::header(pk::SDMA_OP_FENCE) | (gen == sdma_gen::v5 ? pk::fence_mtype(pk::FENCE_MTYPE_UC) : 0);
  WARN_ON(addr & 3);
  zeduve_ring_write(ring, hdr);
  zeduve_ring_write(ring, lo(addr));
  zeduve_ring_write(ring, hi(addr));
  zeduve_ring_write(ring, lo(seq));
  if (flags & ZEDUVE_FENCE_FLAG_64BIT) {
    addr += 4;
    zeduve_ring_write(ring, hdr);
    zeduve_ring_write(ring, lo(addr));
    zeduve_ring_write(ring, hi(addr));
    zeduve_ring_write(ring, hi(seq));
  }
  // On v4 the trap is emitted whatever the flags say; on v5 only when the caller asks for an
  // interrupt.
  if (gen == sdma_gen::v4 || (flags & ZEDUVE_FENCE_FLAG_INT)) {
    zeduve_ring_write(ring, pk::header(pk::SDMA_OP_TRAP));
    zeduve_ring_write(ring, 0);
  }
}

// Stalls the ring until the dword at its own fence address equals sync_seq, compared under a full
// mask. Work queued after this packet thus waits for the fence that carries this sequence number.
void zeduve_sdma_emit_pipeline_sync(sdma_gen gen, zeduve_ring* ring) {
  u64 addr = ring->fence_drv.gpu_addr;
  if (gen == sdma_gen::v4) addr &= ~3ull;
  zeduve_ring_write(ring, pk::header(pk::SDMA_OP_POLL_REGMEM) | pk::poll_func(pk::POLL_FUNC_EQUAL) | pk::POLL_MEM);
  zeduve_ring_write(ring, lo(addr));
  zeduve_ring_write(ring, hi(addr));
  zeduve_ring_write(ring, ring->fence_drv.sync_seq);
  zeduve_ring_write(ring, 0xffffffffu);
  zeduve_ring_write(ring, pk::POLL_RETRY_SYNC);
}

void zeduve_sdma_emit_hdp_flush_bit(zeduve_ring* ring, u32 ref_and_mask) {
  zeduve_device* adev = ring->adev;
  const zeduve_nbio_funcs* nb = adev->nbio.funcs;
  zeduve_ring_write(ring, pk::header(pk::SDMA_OP_POLL_REGMEM) | pk::POLL_HDP_FLUSH | pk::poll_func(pk::POLL_FUNC_EQUAL));
  // The shifts turn dword register offsets into byte offsets. Using the same value as reference
  // and mask makes the poll wait for that one flush bit and ignore the others.
  zeduve_ring_write(ring, nb->get_hdp_flush_done_offset(adev) << 2);
  zeduve_ring_write(ring, nb->get_hdp_flush_req_offset(adev) << 2);
  zeduve_ring_write(ring, ref_and_mask);
  zeduve_ring_write(ring, ref_and_mask);
  zeduve_ring_write(ring, pk::POLL_RETRY_REG);
}

void zeduve_sdma_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val) {
  zeduve_ring_write(ring, pk::header(pk::SDMA_OP_SRBM_WRITE) | pk::srbm_byte_enable(0xf));
  zeduve_ring_write(ring, reg);
  zeduve_ring_write(ring, val);
}

void zeduve_sdma_ring_emit_reg_wait(zeduve_ring* ring, u32 reg, u32 val, u32 mask) {
  zeduve_ring_write(ring, pk::header(pk::SDMA_OP_POLL_REGMEM) | pk::poll_func(pk::POLL_FUNC_EQUAL));
  // The poll packet takes a byte offset, whereas zeduve_sdma_ring_emit_wreg passes its register
  // unshifted. Callers give both functions the same dword offset.
  zeduve_ring_write(ring, reg << 2);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, val);
  zeduve_ring_write(ring, mask);
  zeduve_ring_write(ring, pk::POLL_RETRY_REG);
}

void zeduve_sdma_v5_emit_reg_write_reg_wait(zeduve_ring* ring, u32 reg0, u32 reg1, u32 ref, u32 mask) {
  zeduve_sdma_ring_emit_wreg(ring, reg0, ref);
  // One wait cycle after the write.
  zeduve_sdma_ring_emit_reg_wait(ring, reg0, 0, 0);
  // The poll above has mask 0 and reference 0, so it matches whatever reg0 holds. This one does
  // the real waiting, until all bits of mask are set in reg1.
  zeduve_sdma_ring_emit_reg_wait(ring, reg1, mask, mask);
}

void zeduve_sdma_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) {
  ring->adev->gmc.funcs->emit_flush_gpu_tlb(ring, vmid, pd_addr);
}

u32 zeduve_sdma_v5_init_cond_exec(zeduve_ring* ring) {
  zeduve_ring_write(ring, pk::header(pk::SDMA_OP_COND_EXE));
  zeduve_ring_write(ring, lo(ring->cond_exe_gpu_addr));
  zeduve_ring_write(ring, hi(ring->cond_exe_gpu_addr));
  zeduve_ring_write(ring, 1);
  // Taken before the marker is written, so it is the marker's own index. The caller keeps it for
  // zeduve_sdma_v5_patch_cond_exec, which replaces the marker with the length of the bracketed
  // work.
  const u32 pos = static_cast<u32>(ring->wptr & ring->buf_mask);
  zeduve_ring_write(ring, pk::COND_EXE_MARKER);
  return pos;
}

void zeduve_sdma_v5_patch_cond_exec(zeduve_ring* ring, u32 offset) {
  BUG_ON(offset > ring->buf_mask);
  BUG_ON(ring->ring[offset] != pk::COND_EXE_MARKER);
  // The last dword written. The distance from the marker to it is the count to skip, and if the
  // ring wrapped in between, the ring size is added: with 256 dwords, offset 250 and cur 4 give
  // 256 - 250 + 4 = 10.
  const u32 cur = static_cast<u32>((ring->wptr - 1) & ring->buf_mask);
  if (offset < cur) ring->ring[offset] = cur - offset;
  else ring->ring[offset] = (ring->buf_mask + 1) - offset + cur;
}

void zeduve_sdma_v5_emit_mem_sync(zeduve_ring* ring) {
  zeduve_ring_write(ring, pk::header(pk::SDMA_OP_GCR_REQ));
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, pk::GCR_CONTROL_MEM_SYNC << 16);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, 0);
}

// Clears the condition word that zeduve_sdma_v5_init_cond_exec packets test, queues a trailing
// fence, then raises the preemption register and polls for that fence. The condition word returns
// to 1 on each path after it is cleared; left at 0, later bracketed work would be skipped too.
int zeduve_sdma_v5_preempt_ib(zeduve_ring* ring, u32 (*preempt_reg)(zeduve_device*, u32)) {
  zeduve_device* adev = ring->adev;
  u32 index = 0;
  if (zeduve_sdma_get_index_from_ring(ring, &index)) return -EINVAL;
  const u32 reg = preempt_reg(adev, index);
  // Bracketed work that has not started is skipped from now on.
  *ring->cond_exe_cpu_addr = 0;
  // A fresh number for each attempt keeps the value left by an earlier preemption from being taken
  // for completion.
  ring->trail_seq += 1;
  int r = zeduve_ring_alloc(ring, 10);
  if (r) {
    *ring->cond_exe_cpu_addr = 1;
    return r;
  }
  ring->funcs->emit_fence(ring, ring->trail_fence_gpu_addr, ring->trail_seq, 0);
  zeduve_ring_commit(ring);
  WREG32(reg, 1);
  r = -EINVAL;
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    if (*ring->trail_fence_cpu_addr == ring->trail_seq) {
      r = 0;
      break;
    }
    udelay(1);
  }
  if (r) DRM_ERROR("ring %d failed to be preempted\n", static_cast<int>(ring->idx));
  // The request is withdrawn after a timeout as well, before bracketed work is enabled again.
  WREG32(reg, 0);
  *ring->cond_exe_cpu_addr = 1;
  return r;
}

// --- Ring and IB tests ------------------------------------------------------------------------

int zeduve_sdma_test_ring(sdma_gen gen, zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  const bool v5 = gen == sdma_gen::v5;
  u32 index = 0;
  int r = zeduve_device_wb_alloc(adev, &index);
  if (r) {
    if (v5) dev_err(adev->dev, "zeduve: (%d) failed to allocate wb slot\n", r);
    return r;
  }
  const u64 gpu_addr = adev->wb.gpu_addr + index * 4ull;
  // Seeding the slot with a different value ensures that a match can only come from the engine's
  // write, not from leftovers of an earlier user. zeduve_sdma_test_ib relies on the same pattern.
  adev->wb.wb[index] = 0xCAFEDEAD;
  r = zeduve_ring_alloc(ring, 5);
  if (r) {
    if (v5) DRM_ERROR("zeduve: dma failed to lock ring %d (%d).\n", static_cast<int>(ring->idx), r);
    zeduve_device_wb_free(adev, index);
    return r;
  }
  zeduve_ring_write(ring, pk::header(pk::SDMA_OP_WRITE, pk::SUBOP_LINEAR));
  zeduve_ring_write(ring, lo(gpu_addr));
  zeduve_ring_write(ring, hi(gpu_addr));
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, 0xDEADBEEF);
  zeduve_ring_commit(ring);
  // Stays the result unless the poll sees the value; each round waits one microsecond, with
  // usec_timeout as the bound.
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

int zeduve_sdma_test_ib(sdma_gen gen, zeduve_ring* ring, long timeout) {
  zeduve_device* adev = ring->adev;
  const bool v5 = gen == sdma_gen::v5;
  u32 index = 0;
  int r = zeduve_device_wb_alloc(adev, &index);
  if (r) {
    if (v5) dev_err(adev->dev, "zeduve: (%ld) failed to allocate wb slot\n", static_cast<long>(r));
    return r;
  }
  const u64 gpu_addr = adev->wb.gpu_addr + index * 4ull;
  adev->wb.wb[index] = 0xCAFEDEAD;
  zeduve_ib ib;
  memset(&ib, 0, sizeof ib);
  dma_fence* f = nullptr;
  r = zeduve_ib_get(adev, nullptr, 256, ZEDUVE_IB_POOL_DIRECT, &ib);
  if (r) {
    if (v5) DRM_ERROR("zeduve: failed to get ib (%ld).\n", static_cast<long>(r));
    zeduve_device_wb_free(adev, index);
    return r;
  }
  ib.ptr[0] = pk::header(pk::SDMA_OP_WRITE, pk::SUBOP_LINEAR);
  ib.ptr[1] = lo(gpu_addr);
  ib.ptr[2] = hi(gpu_addr);
  ib.ptr[3] = 0;
  ib.ptr[4] = 0xDEADBEEF;
  // Three NOPs fill the 5-dword write up to the 8-dword multiple that zeduve_sdma_ring_pad_ib
  // would produce.
  ib.ptr[5] = pk::header(pk::SDMA_OP_NOP);
  ib.ptr[6] = pk::header(pk::SDMA_OP_NOP);
  ib.ptr[7] = pk::header(pk::SDMA_OP_NOP);
  ib.length_dw = 8;
  r = zeduve_ib_schedule(ring, 1, &ib, nullptr, &f);
  if (!r) {
    const long w = dma_fence_wait_timeout(f, false, timeout);
    if (w == 0) {
      if (v5) DRM_ERROR("zeduve: IB test timed out\n");
      r = -ETIMEDOUT;
    } else if (w < 0) {
      if (v5) DRM_ERROR("zeduve: fence wait failed (%ld).\n", w);
      r = static_cast<int>(w);
    } else {
      // A signalled fence only shows that the buffer was processed, so the memory is checked too.
      r = adev->wb.wb[index] == 0xDEADBEEF ? 0 : -EINVAL;
    }
  }
  zeduve_ib_free(adev, &ib, nullptr);
  // f is still null when scheduling failed, which dma_fence_put accepts.
  dma_fence_put(f);
  zeduve_device_wb_free(adev, index);
  return r;
}

u64 zeduve_sdma_ring_get_rptr(zeduve_ring* ring) {
  const volatile u32* slot = &ring->adev->wb.wb[ring->rptr_offs];
  const u64 v = slot[0] | static_cast<u64>(slot[1]) << 32;
  DRM_DEBUG("rptr before shift == 0x%016llx\n", static_cast<unsigned long long>(v));
  return v >> 2;
}

// --- Helpers of the engine starts ----------------------------------------------------------------

u32 zeduve_sdma_phase_quantum(u32 setting, bool* clamped) {
  *clamped = false;
  if (!setting) return 0;
  u32 value = setting, unit = 0;
  while (value > 0xffff) {
    // Halves while rounding up, so the encoded quantum is not shorter than requested: 0x10001
    // becomes 0x8001 with unit 1, giving 0x800101. The default 32 needs no halving and gives
    // 0x2000. Adding the low bit afterwards avoids the overflow that value + 1 would have at
    // 0xffffffff.
    value = (value >> 1) + (value & 1);
    unit++;
  }
  // The largest setting that still fits is 0x7fff8000, which is 0xffff at unit 15. Anything above
  // saturates to 0xffff0f and is reported through clamped.
  if (unit > 15) {
    value = 0xffff;
    unit = 15;
    *clamped = true;
  }
  return value << 8 | unit;
}

u32 zeduve_sdma_rb_size_log2(const zeduve_ring* ring) {
  // ring_size is in bytes: 4096 gives 1024 dwords and a result of 10. A size that is not a power
  // of two rounds up.
  u32 dw = ring->ring_size / 4, l = 0;
  while ((1u << l) < dw) l++;
  return l;
}

}  // namespace orv
