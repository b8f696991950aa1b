// VCN 1.0: the IP block, the static (SPG) and dynamic (DPG) power-gating
// start and stop programs with the DPG pause, the decode and encode ring
// packets, and the ring-use hooks and idle work that the decode, encode and
// JPEG 1.0 rings share on the one engine.
#include "drivers/gpu/drm/dov/zeduve/vcn_v1_0.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vcn1.h"
#include "drivers/gpu/drm/dov/zeduve/jpeg_v1_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vcn.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"

#include <new>

namespace orv {

using namespace regs;

namespace {

constexpr u32 kClient = 16;
// The decode and encode source numbers appear twice: sw_init registers them with the interrupt
// code and irq_process switches on them. A source added in one place needs its twin in the other.
constexpr u32 kSrcDec = 124;
// Encode ring i uses source kSrcEnc0 + i, so the two encode rings take 119 and 120.
constexpr u32 kSrcEnc0 = 119;
constexpr u32 UVD_STATUS__IDLE = 2;
constexpr u32 UVD_STATUS__UVD_BUSY = 4;

// Turns a block-relative offset into the absolute register number. Register accesses, ring packet
// headers and the DPG write path all go through it, so the vcn1_mm constants must be passed in
// without the base added.
u32 R(zeduve_device* adev, u32 off) { return adev->reg_offset[UVD_HWIP][0][1] + off; }

// Block accesses: read-modify-write through the block accessor.
u32 rd(zeduve_device* adev, u32 off) { return vcn_v1_0_rreg(adev, off); }
void wr(zeduve_device* adev, u32 off, u32 v) { vcn_v1_0_wreg(adev, off, v); }
// Keeps the bits in and_mask, then sets those in or_value; a mask of ~0u therefore only sets bits,
// and an or_value of 0 only clears them. For example ~0x38u with 0x10 turns 0x3F into 0x17. The
// read and the write are separate accesses, so nothing here guards against another writer in
// between.
void rmw(zeduve_device* adev, u32 off, u32 and_mask, u32 or_value) {
  wr(adev, off, (rd(adev, off) & and_mask) | or_value);
}
// Plain accesses: the device's register access, whatever the function.
void prmw(zeduve_device* adev, u32 off, u32 and_mask, u32 or_value) {
  // Unlike rmw, this goes directly to the device access and does not try the RLC path that rd and
  // wr attempt first on a virtual function.
  const u32 reg = R(adev, off);
  zeduve_device_wreg(adev, reg, (zeduve_device_rreg(adev, reg, 0) & and_mask) | or_value, 0);
}

bool psp_loads(zeduve_device* adev) { return adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP; }
bool pg(zeduve_device* adev) { return adev->pg_flags & DOV_PG_SUPPORT_VCN; }
bool dpg(zeduve_device* adev) { return zeduve_vcn_dpg_supported(adev); }
// Returned as 0 or 1 so that callers can OR it straight into bit 0 of a clock control value: 0x104
// becomes 0x105 with MGCG supported.
u32 mgcg(zeduve_device* adev) { return (adev->cg_flags & DOV_CG_SUPPORT_VCN_MGCG) ? 1 : 0; }

zeduve_vcn_inst& inst0(zeduve_device* adev) { return adev->vcn.inst[0]; }
// The JPEG ring lives under adev->jpeg, yet it shares this engine, so the ring-use hooks, the idle
// work and the DPG pause have to look at it too.
zeduve_ring* jpeg_ring(zeduve_device* adev) { return adev->jpeg.inst[0].ring_dec(); }

u32 lo(u64 v) { return static_cast<u32>(v); }
u32 hi(u64 v) { return static_cast<u32>(v >> 32); }

// Firmware window size: the file plus 4, rounded up to pages.
u32 fw_window(zeduve_device* adev) { return static_cast<u32>((adev->vcn.fw->size + 4 + 4095) & ~size_t(4095)); }

u64 tmr_addr(zeduve_device* adev) {
  const zeduve_firmware_info& u = adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN];
  // Widening to 64 bits before the shift keeps the upper half intact. The address is only used
  // when PSP loads the firmware.
  return u64(u.tmr_mc_addr_hi) << 32 | u.tmr_mc_addr_lo;
}

struct reg_value {
  u32 off, value;
};

// The three VCPU cache windows in programming order.
void cache_windows(zeduve_device* adev, reg_value out[12]) {
  const u64 a = inst0(adev).gpu_addr;
  // Because of the extra 4 bytes a file of 4092 bytes gives a window of 4096, while one of 4093
  // bytes gives 8192.
  const u32 s = fw_window(adev);
  const bool psp = psp_loads(adev);
  // Who loads the firmware decides the layout. With PSP, window 0 points at the TMR copy and the
  // instance's buffer starts with the stack. Otherwise the buffer holds the firmware first and the
  // stack follows s bytes in: with a = 0x1000000 and s = 0x80000, window 1 starts at 0x1080000.
  // The context window follows the stack in both cases.
  const u64 w0 = psp ? tmr_addr(adev) : a;
  const u64 w1 = psp ? a : a + s;
  const u64 w2 = w1 + ZEDUVE_VCN_STACK_SIZE;
  const reg_value v[12] = {
      {vcn1_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW, lo(w0)},
      {vcn1_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH, hi(w0)},
      {vcn1_mmUVD_VCPU_CACHE_OFFSET0, psp ? 0u : 0x20u},
      {vcn1_mmUVD_VCPU_CACHE_SIZE0, s},
      {vcn1_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_LOW, lo(w1)},
      {vcn1_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_HIGH, hi(w1)},
      {vcn1_mmUVD_VCPU_CACHE_OFFSET1, 0},
      {vcn1_mmUVD_VCPU_CACHE_SIZE1, ZEDUVE_VCN_STACK_SIZE},
      {vcn1_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_LOW, lo(w2)},
      {vcn1_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_HIGH, hi(w2)},
      {vcn1_mmUVD_VCPU_CACHE_OFFSET2, 0},
      {vcn1_mmUVD_VCPU_CACHE_SIZE2, ZEDUVE_VCN_CONTEXT_SIZE},
  };
  // The array parameter is really a pointer, so the bound of 12 is not checked: callers must
  // supply room for all twelve pairs.
  for (int i = 0; i < 12; ++i) out[i] = v[i];
}

// Sums the outstanding fences of the encode rings; zero is taken to mean that encode is idle. The
// loop stops at the array bound as well as at the configured ring count.
u32 enc_fences(zeduve_device* adev) {
  u32 n = 0;
  for (u32 i = 0; i < adev->vcn.num_enc_rings && i < ZEDUVE_VCN_MAX_ENC_RINGS; ++i)
    n += zeduve_fence_count_emitted(inst0(adev).ring_enc(i));
  return n;
}

void pause(zeduve_device* adev, u32 fw_based, u32 jpeg) {
  // Any nonzero argument means PAUSE, so callers may pass fence counts directly: 3 and 0 give a
  // paused firmware side and an unpaused JPEG side. Without a pause hook installed the call does
  // nothing.
  dpg_pause_state st{fw_based ? VCN_DPG_STATE__PAUSE : VCN_DPG_STATE__UNPAUSE,
                     jpeg ? VCN_DPG_STATE__PAUSE : VCN_DPG_STATE__UNPAUSE};
  if (adev->vcn.pause_dpg_mode) adev->vcn.pause_dpg_mode(adev, 0, &st);
}

}  // namespace

// --- register access -------------------------------------------------------------------

u32 vcn_v1_0_reg(zeduve_device* adev, u32 off) { return R(adev, off); }

// On a virtual function the RLC path is tried first; when it declines by returning false, or on
// bare metal, the register is read directly.
u32 vcn_v1_0_rreg(zeduve_device* adev, u32 off) {
  u32 v = 0;
  const u32 reg = R(adev, off);
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_rreg(adev, reg, 0, UVD_HWIP, &v)) return v;
  return zeduve_device_rreg(adev, reg, 0);
}

// Same choice of path as vcn_v1_0_rreg: a write taken by the RLC path must not be repeated
// directly, hence the early return.
void vcn_v1_0_wreg(zeduve_device* adev, u32 off, u32 v) {
  const u32 reg = R(adev, off);
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_wreg(adev, reg, v, 0, UVD_HWIP)) return;
  zeduve_device_wreg(adev, reg, v, 0);
}

// Many callers discard the result with a void cast and carry on to the next step even when the
// wait fails. The DPG pause does check it, and skips its handshake on a nonzero result.
int vcn_v1_0_wait(zeduve_device* adev, u32 off, const char* name, u32 expected, u32 mask) {
  return soc15_wait_on_rreg(adev, 0, R(adev, off), name, expected, mask);
}

// Puts the smallest n with 2^n >= size into the low five bits: 4096 bytes give n = 12 and
// 0x1101010C, 5000 bytes give n = 13. The loop stops at 31, so n cannot overflow the field.
u32 vcn_v1_0_rb_cntl(u32 ring_size_bytes) {
  u32 n = 0;
  while (n < 31 && (u64(1) << n) < ring_size_bytes) ++n;
  return 0x11010100u | (n & 0x1F);
}

// --- ring packets --------------------------------------------------------------------------

namespace {

// Each register write on the decode ring costs two dwords, a packet header naming the register and
// then the value. Everything the decode emitters write goes through here, which keeps the write
// pointer even, as insert_nop expects.
void dec_pair(zeduve_ring* ring, u32 off, u32 v) {
  zeduve_ring_write(ring, vcn_packet0(R(ring->adev, off)));
  zeduve_ring_write(ring, v);
}

// The memory controller's TLB flush through the ring's own register
// packets, then a wait until the hub shows the new page directory.
void emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) {
  zeduve_device* adev = ring->adev;
  const zeduve_vmhub& hub = adev->vmhub[ring->funcs->vmhub];
  // The flush hands back the page directory value to look for, and the wait below must compare
  // against that one, not the caller's address. Only the low word is checked. The register is
  // picked by VMID: with a stride of 2, VMID 3 is 6 past the context 0 register.
  pd_addr = adev->gmc.funcs->emit_flush_gpu_tlb(ring, vmid, pd_addr);
  ring->funcs->emit_reg_wait(ring, hub.ctx0_pt_base_lo + vmid * hub.ctx_addr_stride, lo(pd_addr), 0xFFFFFFFF);
}

}  // namespace

void vcn_v1_0_dec_ring_insert_start(zeduve_ring* ring) {
  // Decode commands share one pattern: operands go into the data registers first and the command
  // register is written last, with the command code shifted left by one.
  dec_pair(ring, vcn1_mmUVD_GPCOM_VCPU_DATA0, 0);
  dec_pair(ring, vcn1_mmUVD_GPCOM_VCPU_CMD, VCN_DEC_CMD_PACKET_START << 1);
}

void vcn_v1_0_dec_ring_insert_end(zeduve_ring* ring) {
  dec_pair(ring, vcn1_mmUVD_GPCOM_VCPU_CMD, VCN_DEC_CMD_PACKET_END << 1);
}

void vcn_v1_0_dec_ring_insert_nop(zeduve_ring* ring, u32 count) {
  // A decode no-op is a register pair, so padding works only in even amounts from an even
  // position. A count of 6 becomes three pairs.
  WARN_ON((ring->wptr % 2) || (count % 2));
  for (u32 i = 0; i < count / 2; ++i) dec_pair(ring, vcn1_mmUVD_NO_OP, 0);
}

// Takes seven pairs, 14 dwords: sequence, address, fence command, then cleared data registers and
// a trap. The trap comes after the fence so that the interrupt, which leads to
// zeduve_fence_process, follows the sequence write. Only the low 32 bits of the sequence and the
// low 40 bits of the address are sent; the 64-bit flag just raises a warning.
void vcn_v1_0_dec_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  WARN_ON(flags & ZEDUVE_FENCE_FLAG_64BIT);
  dec_pair(ring, vcn1_mmUVD_CONTEXT_ID, lo(seq));
  dec_pair(ring, vcn1_mmUVD_GPCOM_VCPU_DATA0, lo(addr));
  dec_pair(ring, vcn1_mmUVD_GPCOM_VCPU_DATA1, hi(addr) & 0xFF);
  dec_pair(ring, vcn1_mmUVD_GPCOM_VCPU_CMD, VCN_DEC_CMD_FENCE << 1);
  dec_pair(ring, vcn1_mmUVD_GPCOM_VCPU_DATA0, 0);
  dec_pair(ring, vcn1_mmUVD_GPCOM_VCPU_DATA1, 0);
  dec_pair(ring, vcn1_mmUVD_GPCOM_VCPU_CMD, VCN_DEC_CMD_TRAP << 1);
}

void vcn_v1_0_dec_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  // An IB submitted without a job runs under VMID 0. The four pairs here are the 8 dwords declared
  // as emit_ib_size.
  dec_pair(ring, vcn1_mmUVD_LMI_RBC_IB_VMID, job ? job->vmid : 0);
  dec_pair(ring, vcn1_mmUVD_LMI_RBC_IB_64BIT_BAR_LOW, lo(ib->gpu_addr));
  dec_pair(ring, vcn1_mmUVD_LMI_RBC_IB_64BIT_BAR_HIGH, hi(ib->gpu_addr));
  dec_pair(ring, vcn1_mmUVD_RBC_IB_SIZE, ib->length_dw);
}

// The register arrives as a dword offset and the command wants bytes, hence the shift: 0x1234 is
// sent as 0x48D0. All three operands must be in place before the command write. Costs 8 dwords.
void vcn_v1_0_dec_ring_emit_reg_wait(zeduve_ring* ring, u32 reg, u32 val, u32 mask) {
  dec_pair(ring, vcn1_mmUVD_GPCOM_VCPU_DATA0, reg << 2);
  dec_pair(ring, vcn1_mmUVD_GPCOM_VCPU_DATA1, val);
  dec_pair(ring, vcn1_mmUVD_GPCOM_VCPU_MASK, mask);
  dec_pair(ring, vcn1_mmUVD_GPCOM_VCPU_CMD, VCN_DEC_CMD_REG_READ_COND_WAIT << 1);
}

void vcn_v1_0_dec_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) { emit_vm_flush(ring, vmid, pd_addr); }

// The shift again turns a dword offset into bytes. Costs 6 dwords, which matters for the decode
// ring's emit_frame_size.
void vcn_v1_0_dec_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val) {
  dec_pair(ring, vcn1_mmUVD_GPCOM_VCPU_DATA0, reg << 2);
  dec_pair(ring, vcn1_mmUVD_GPCOM_VCPU_DATA1, val);
  dec_pair(ring, vcn1_mmUVD_GPCOM_VCPU_CMD, VCN_DEC_CMD_WRITE_REG << 1);
}

// Encode rings take bare command words with no register headers, so the end marker is a single
// dword and, unlike on the decode ring, there is no start packet.
void vcn_v1_0_enc_ring_insert_end(zeduve_ring* ring) { zeduve_ring_write(ring, VCN_ENC_CMD_END); }

// Five dwords, with the trap last for the same reason as on the decode ring. Here the high address
// word is sent whole.
void vcn_v1_0_enc_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  WARN_ON(flags & ZEDUVE_FENCE_FLAG_64BIT);
  zeduve_ring_write(ring, VCN_ENC_CMD_FENCE);
  zeduve_ring_write(ring, lo(addr));
  zeduve_ring_write(ring, hi(addr));
  zeduve_ring_write(ring, lo(seq));
  zeduve_ring_write(ring, VCN_ENC_CMD_TRAP);
}

void vcn_v1_0_enc_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  zeduve_ring_write(ring, VCN_ENC_CMD_IB);
  // VMID 0 stands in when there is no job. The five dwords must agree with emit_ib_size in the
  // encode table.
  zeduve_ring_write(ring, job ? job->vmid : 0);
  zeduve_ring_write(ring, lo(ib->gpu_addr));
  zeduve_ring_write(ring, hi(ib->gpu_addr));
  zeduve_ring_write(ring, ib->length_dw);
}

void vcn_v1_0_enc_ring_emit_reg_wait(zeduve_ring* ring, u32 reg, u32 val, u32 mask) {
  zeduve_ring_write(ring, VCN_ENC_CMD_REG_WAIT);
  zeduve_ring_write(ring, reg << 2);
  // The packet carries the mask before the value, the reverse of the parameter order.
  zeduve_ring_write(ring, mask);
  zeduve_ring_write(ring, val);
}

void vcn_v1_0_enc_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) { emit_vm_flush(ring, vmid, pd_addr); }

void vcn_v1_0_enc_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val) {
  zeduve_ring_write(ring, VCN_ENC_CMD_REG_WRITE);
  zeduve_ring_write(ring, reg << 2);
  zeduve_ring_write(ring, val);
}

// --- ring pointers ---------------------------------------------------------------------------

namespace {

// Both decode pointers are read from the registers; the ring keeps no copy in memory for them.
u64 vcn_v1_0_dec_ring_get_rptr(zeduve_ring* ring) { return rd(ring->adev, vcn1_mmUVD_RBC_RB_RPTR); }
u64 vcn_v1_0_dec_ring_get_wptr(zeduve_ring* ring) { return rd(ring->adev, vcn1_mmUVD_RBC_RB_WPTR); }

void vcn_v1_0_dec_ring_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // With DPG the write pointer is mirrored into SCRATCH2 with the top bit set, so 0x40 is stored
  // as 0x80000040. The DPG pause reloads the decode write pointer from there, stripping that bit,
  // so the mirror has to be updated on every submission.
  if (dpg(adev)) wr(adev, vcn1_mmUVD_SCRATCH2, lo(ring->wptr) | 0x80000000u);
  wr(adev, vcn1_mmUVD_RBC_RB_WPTR, lo(ring->wptr));
}

// Selects between the two encode register sets; every ring that is not encode ring 0 is handled as
// the second one.
bool first_enc(zeduve_ring* ring) { return ring == ring->adev->vcn.inst[0].ring_enc(0); }

u64 vcn_v1_0_enc_ring_get_rptr(zeduve_ring* ring) {
  return rd(ring->adev, first_enc(ring) ? vcn1_mmUVD_RB_RPTR : vcn1_mmUVD_RB_RPTR2);
}
u64 vcn_v1_0_enc_ring_get_wptr(zeduve_ring* ring) {
  return rd(ring->adev, first_enc(ring) ? vcn1_mmUVD_RB_WPTR : vcn1_mmUVD_RB_WPTR2);
}
void vcn_v1_0_enc_ring_set_wptr(zeduve_ring* ring) {
  wr(ring->adev, first_enc(ring) ? vcn1_mmUVD_RB_WPTR : vcn1_mmUVD_RB_WPTR2, lo(ring->wptr));
}

}  // namespace

// The frame size must cover what the emitters write at most. The two fences take 28 dwords and
// start plus end 6, leaving 80 for the VM flush and the rest, at 6 dwords per register write and 8
// per wait. If an emitter grows, these figures have to grow with it.
constexpr zeduve_ring_funcs vcn_v1_0_dec_ring_vm_funcs = {
    .type = ZEDUVE_RING_TYPE_VCN_DEC,
    .align_mask = 0xf,
    .nop = 0,
    .support_64bit_ptrs = false,
    .no_user_fence = true,
    .vmhub = 1,
    .get_rptr = vcn_v1_0_dec_ring_get_rptr,
    .get_wptr = vcn_v1_0_dec_ring_get_wptr,
    .set_wptr = vcn_v1_0_dec_ring_set_wptr,
    // The VM flush's register writes and waits, two fences, start and end.
    .emit_frame_size = 114,
    .emit_ib_size = 8,
    .emit_ib = vcn_v1_0_dec_ring_emit_ib,
    .emit_fence = vcn_v1_0_dec_ring_emit_fence,
    .emit_vm_flush = vcn_v1_0_dec_ring_emit_vm_flush,
    .test_ring = zeduve_vcn_dec_ring_test_ring,
    .test_ib = zeduve_vcn_dec_ring_test_ib,
    .insert_nop = vcn_v1_0_dec_ring_insert_nop,
    .insert_start = vcn_v1_0_dec_ring_insert_start,
    .insert_end = vcn_v1_0_dec_ring_insert_end,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .begin_use = vcn_v1_0_ring_begin_use,
    .end_use = vcn_v1_0_ring_end_use,
    .emit_wreg = vcn_v1_0_dec_ring_emit_wreg,
    .emit_reg_wait = vcn_v1_0_dec_ring_emit_reg_wait,
    .emit_reg_write_reg_wait = zeduve_ring_emit_reg_write_reg_wait_helper,
};

// The frame size terms follow the emitters above: 3 dwords per register write, 4 per register
// wait, 5 per fence and 1 for the end, so 18 + 12 + 4 + 10 + 1 = 45. No-ops are single dwords
// here, so the generic insert_nop is enough.
constexpr zeduve_ring_funcs vcn_v1_0_enc_ring_vm_funcs = {
    .type = ZEDUVE_RING_TYPE_VCN_ENC,
    .align_mask = 0x3f,
    .nop = VCN_ENC_CMD_NO_OP,
    .support_64bit_ptrs = false,
    .no_user_fence = true,
    .vmhub = 1,
    .get_rptr = vcn_v1_0_enc_ring_get_rptr,
    .get_wptr = vcn_v1_0_enc_ring_get_wptr,
    .set_wptr = vcn_v1_0_enc_ring_set_wptr,
    .emit_frame_size = 6 * 3 + 3 * 4 + 4 + 2 * 5 + 1,
    .emit_ib_size = 5,
    .emit_ib = vcn_v1_0_enc_ring_emit_ib,
    .emit_fence = vcn_v1_0_enc_ring_emit_fence,
    .emit_vm_flush = vcn_v1_0_enc_ring_emit_vm_flush,
    .test_ring = zeduve_vcn_enc_ring_test_ring,
    .test_ib = zeduve_vcn_enc_ring_test_ib,
    .insert_nop = zeduve_ring_insert_nop,
    .insert_end = vcn_v1_0_enc_ring_insert_end,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .begin_use = vcn_v1_0_ring_begin_use,
    .end_use = vcn_v1_0_ring_end_use,
    .emit_wreg = vcn_v1_0_enc_ring_emit_wreg,
    .emit_reg_wait = vcn_v1_0_enc_ring_emit_reg_wait,
    .emit_reg_write_reg_wait = zeduve_ring_emit_reg_write_reg_wait_helper,
};
// Stops the build when a term of the sum is changed without updating the total on purpose.
static_assert(vcn_v1_0_enc_ring_vm_funcs.emit_frame_size == 45);

// --- interrupts ------------------------------------------------------------------------------

namespace {

// Nothing is switched per source: the start programs enable the engine's interrupts themselves
// through MASTINT_EN and SYS_INT_EN.
int vcn_v1_0_irq_set(zeduve_device*, zeduve_irq_src*, u32, u32) { return 0; }

// Maps the trap's source to its ring and lets the fence code signal what has completed. An unknown
// source is logged, and the handler still reports success.
int vcn_v1_0_irq_process(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_DEBUG("IH: VCN TRAP\n");
  switch (entry->src_id) {
    case kSrcDec: zeduve_fence_process(inst0(adev).ring_dec()); break;
    case kSrcEnc0: zeduve_fence_process(inst0(adev).ring_enc(0)); break;
    case kSrcEnc0 + 1: zeduve_fence_process(inst0(adev).ring_enc(1)); break;
    default: DRM_ERROR("Unhandled interrupt: %d %d\n", entry->src_id, entry->src_data[0]); break;
  }
  return 0;
}

constexpr zeduve_irq_src_funcs vcn_v1_0_irq_funcs = {.set = vcn_v1_0_irq_set, .process = vcn_v1_0_irq_process};

}  // namespace

// --- IP block ----------------------------------------------------------------------------------

int vcn_v1_0_early_init(zeduve_device* adev) {
  zeduve_vcn& vcn = adev->vcn;
  // The counts are fixed here, ahead of sw_init and hw_init, whose loops depend on them.
  vcn.num_vcn_inst = 1;
  vcn.num_enc_rings = 2;
  zeduve_vcn_inst& in = vcn.inst[0];
  // Constructing the ring in place resets its fields, so this must precede every assignment to the
  // ring.
  new (in.ring_dec()) zeduve_ring{};
  in.ring_dec()->funcs = &vcn_v1_0_dec_ring_vm_funcs;
  DRM_INFO("VCN decode is enabled in VM mode\n");
  for (u32 i = 0; i < vcn.num_enc_rings; ++i) {
    new (in.ring_enc(i)) zeduve_ring{};
    in.ring_enc(i)->funcs = &vcn_v1_0_enc_ring_vm_funcs;
  }
  DRM_INFO("VCN encode is enabled in VM mode\n");
  in.irq.num_types = vcn.num_enc_rings + 2;
  in.irq.funcs = &vcn_v1_0_irq_funcs;
  // JPEG is set up as part of this block because it shares the engine; its error becomes this
  // block's error.
  return jpeg_v1_0_early_init(adev);
}

int vcn_v1_0_sw_init(zeduve_device* adev) {
  zeduve_vcn& vcn = adev->vcn;
  zeduve_vcn_inst& in = vcn.inst[0];
  // From here on each step returns at the first failure and undoes nothing itself. The order
  // matters: common VCN setup comes before vcn.fw is used, and the rings are initialized after the
  // resume.
  int r = zeduve_irq_add(adev, kClient, kSrcDec, &in.irq);
  if (r) return r;
  for (u32 i = 0; i < vcn.num_enc_rings; ++i) {
    r = zeduve_irq_add(adev, kClient, kSrcEnc0 + i, &in.irq);
    if (r) return r;
  }
  r = zeduve_vcn_sw_init(adev);
  if (r) return r;
  // The four rings of the engine share one idle work of this block's own.
  INIT_DELAYED_WORK(&vcn.idle_work, vcn_v1_0_idle_work_handler);
  // Lists the firmware with the PSP loader, whose TMR address tmr_addr later reads from the same
  // ucode entry. The total grows by whole pages: a ucode size of 5000 bytes adds 8192.
  if (psp_loads(adev)) {
    const auto* hdr = reinterpret_cast<const zeduve_firmware_header_common*>(vcn.fw->data);
    adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN].ucode_id = ZEDUVE_UCODE_ID_VCN;
    adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN].fw = vcn.fw;
    adev->firmware.fw_size += (hdr->ucode_size_bytes + 4095) & ~4095u;
    dev_info(adev->dev, "zeduve: Will use PSP to load VCN firmware\n");
  }
  r = zeduve_vcn_resume(adev);
  if (r) return r;

  zeduve_ring* ring = in.ring_dec();
  ring->me = 0;
  snprintf(ring->name, sizeof(ring->name), "vcn_dec");
  r = zeduve_ring_init(adev, ring, 512, &in.irq, 0, 1, nullptr);
  if (r) return r;

  // These are absolute register numbers, already passed through R. Ring packets and direct
  // accesses use the same numbers on this engine, so one set fills both the internal and external
  // tables.
  const zeduve_vcn_reg regs_of_block = {.data0 = R(adev, vcn1_mmUVD_GPCOM_VCPU_DATA0),
                                        .data1 = R(adev, vcn1_mmUVD_GPCOM_VCPU_DATA1),
                                        .cmd = R(adev, vcn1_mmUVD_GPCOM_VCPU_CMD),
                                        .nop = R(adev, vcn1_mmUVD_NO_OP),
                                        .scratch9 = R(adev, vcn1_mmUVD_SCRATCH9)};
  vcn.internal = regs_of_block;
  in.external = regs_of_block;

  for (u32 i = 0; i < vcn.num_enc_rings; ++i) {
    ring = in.ring_enc(i);
    ring->me = 0;
    snprintf(ring->name, sizeof(ring->name), "vcn_enc%d", i);
    r = zeduve_ring_init(adev, ring, 512, &in.irq, 0, 1, nullptr);
    if (r) return r;
  }
  // The hook loads the rings' addresses into registers, so it is installed only once the decode
  // and encode rings have been initialized.
  vcn.pause_dpg_mode = vcn_v1_0_pause_dpg_mode;
  return jpeg_v1_0_sw_init(adev);
}

int vcn_v1_0_sw_fini(zeduve_device* adev) {
  // A failed suspend returns before anything is torn down. JPEG goes before the common VCN state
  // it was set up after.
  int r = zeduve_vcn_suspend(adev);
  if (r) return r;
  jpeg_v1_0_sw_fini(adev);
  return zeduve_vcn_sw_fini(adev);
}

int vcn_v1_0_hw_init(zeduve_device* adev) {
  zeduve_vcn_inst& in = inst0(adev);
  // Only tests the rings; no start program is called from here. Those run when
  // set_powergating_state is asked to ungate, as set_pg_for_begin_use requests. The JPEG ring is
  // tested last, and the first failing ring ends the init.
  int r = zeduve_ring_test_helper(in.ring_dec());
  if (r) return r;
  for (u32 i = 0; i < adev->vcn.num_enc_rings; ++i) {
    r = zeduve_ring_test_helper(in.ring_enc(i));
    if (r) return r;
  }
  r = zeduve_ring_test_helper(jpeg_ring(adev));
  if (r) return r;
  DRM_INFO("VCN decode and encode initialized successfully(under %s).\n", dpg(adev) ? "DPG Mode" : "SPG Mode");
  return 0;
}

int vcn_v1_0_hw_fini(zeduve_device* adev) {
  // Must come first, so that the idle work cannot change the power state or requeue itself during
  // the shutdown below.
  cancel_delayed_work_sync(&adev->vcn.idle_work);
  // DPG always requests gating, while SPG does so only for an ungated engine whose status is
  // nonzero. The state is tested before the register so that a gated engine's status is not read.
  // A gating error is dropped.
  if (dpg(adev) || (adev->vcn.cur_state != DOV_PG_STATE_GATE && rd(adev, vcn1_mmUVD_STATUS)))
    (void)vcn_v1_0_set_powergating_state(adev, DOV_PG_STATE_GATE);
  return 0;
}

int vcn_v1_0_suspend(zeduve_device* adev) {
  const bool pending = cancel_delayed_work_sync(&adev->vcn.idle_work);
  // Work that was still pending never got to power the engine down, so that part is done here. The
  // second cancel inside hw_fini then has nothing left to stop.
  if (pending && adev->dpm_enabled) zeduve_dpm_enable_uvd(adev, false);
  int r = vcn_v1_0_hw_fini(adev);
  if (r) return r;
  return zeduve_vcn_suspend(adev);
}

int vcn_v1_0_resume(zeduve_device* adev) {
  // The common resume comes first because the ring tests in hw_init need the restored state.
  int r = zeduve_vcn_resume(adev);
  if (r) return r;
  return vcn_v1_0_hw_init(adev);
}

// Compares the whole register, so any additional status bit, such as the busy flag in 0x6, makes
// the engine count as not idle.
bool vcn_v1_0_is_idle(zeduve_device* adev) { return rd(adev, vcn1_mmUVD_STATUS) == UVD_STATUS__IDLE; }

int vcn_v1_0_wait_for_idle(zeduve_device* adev) {
  // Looks at the idle bit alone, with all other status bits masked out.
  return vcn_v1_0_wait(adev, vcn1_mmUVD_STATUS, "mmUVD_STATUS", UVD_STATUS__IDLE, UVD_STATUS__IDLE);
}

int vcn_v1_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  if (state == DOV_CG_STATE_GATE) {
    // Clocks are not gated under a working engine; the caller gets -EBUSY and nothing changes.
    // Ungating has no such condition.
    if (!vcn_v1_0_is_idle(adev)) return -EBUSY;
    vcn_v1_0_enable_clock_gating(adev);
  } else {
    vcn_v1_0_disable_clock_gating(adev);
  }
  return 0;
}

int vcn_v1_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state) {
  zeduve_vcn& vcn = adev->vcn;
  // A repeated request is a no-op, so the start and stop programs are not run twice in a row. The
  // cached state is updated only on success, which lets a failed start be tried again.
  if (u32(state) == vcn.cur_state) return 0;
  int r;
  if (state == DOV_PG_STATE_GATE) r = dpg(adev) ? vcn_v1_0_stop_dpg(adev) : vcn_v1_0_stop_spg(adev);
  else r = dpg(adev) ? vcn_v1_0_start_dpg(adev) : vcn_v1_0_start_spg(adev);
  if (!r) vcn.cur_state = state;
  return r;
}

void vcn_v1_0_enable_clock_gating(zeduve_device* adev) {
  const u32 m = mgcg(adev);
  // These writes only set bits. With MGCG supported bit 0 is set as well; without it, bit 0 keeps
  // its former value.
  rmw(adev, vcn1_mmUVD_JPEG_CGC_CTRL, ~0u, 0x104 | m);
  rmw(adev, vcn1_mmUVD_JPEG_CGC_GATE, ~0u, 0x300000);
  rmw(adev, vcn1_mmUVD_CGC_CTRL, ~0u, 0x104 | m);
  // Sets bits 11 to 30, exactly those that vcn_v1_0_disable_clock_gating clears with 0x800007FF.
  // The 0x300000 and 0x3FF values are paired in the same way, so a change on one side needs the
  // matching change on the other.
  rmw(adev, vcn1_mmUVD_CGC_CTRL, ~0u, 0x7FFFF800);
  rmw(adev, vcn1_mmUVD_SUVD_CGC_CTRL, ~0u, 0x3FF);
}

void vcn_v1_0_disable_clock_gating(zeduve_device* adev) {
  const u32 m = mgcg(adev);
  // Bit 0 is cleared before the flag is ORed in, so it ends up equal to the MGCG setting whatever
  // the register held.
  rmw(adev, vcn1_mmUVD_JPEG_CGC_CTRL, ~1u, m | 0x104);
  rmw(adev, vcn1_mmUVD_JPEG_CGC_GATE, 0xFFCFFFFF, 0);
  rmw(adev, vcn1_mmUVD_CGC_CTRL, ~1u, m | 0x104);
  rmw(adev, vcn1_mmUVD_CGC_GATE, 0xFFF00000, 0);
  rmw(adev, vcn1_mmUVD_CGC_CTRL, 0x800007FF, 0);
  rmw(adev, vcn1_mmUVD_SUVD_CGC_GATE, ~0u, 0x1FEFFFF);
  rmw(adev, vcn1_mmUVD_SUVD_CGC_CTRL, ~0x3FFu, 0);
}

// --- static power gating ---------------------------------------------------------------------

void vcn_v1_0_disable_static_pg(zeduve_device* adev) {
  // The awaited status follows from the configuration word: a two-bit field written as 1 is
  // expected to read 0, and one written as 2 to read 2. Thus 0x2AAAA5 waits for 0x2AAAA0, and
  // 0x155555 waits for 0. Both values have to be changed together.
  if (pg(adev)) {
    wr(adev, vcn1_mmUVD_PGFSM_CONFIG, 0x2AAAA5);
    (void)vcn_v1_0_wait(adev, vcn1_mmUVD_PGFSM_STATUS, "mmUVD_PGFSM_STATUS", 0x2AAAA0, 0xFFFFFF);
  } else {
    wr(adev, vcn1_mmUVD_PGFSM_CONFIG, 0x155555);
    (void)vcn_v1_0_wait(adev, vcn1_mmUVD_PGFSM_STATUS, "mmUVD_PGFSM_STATUS", 0, 0xFFFFFFFF);
  }
  // Written after the power switch has been waited for; replaces bits 0, 1 and 8 and leaves the
  // rest alone.
  rmw(adev, vcn1_mmUVD_POWER_STATUS, ~0x103u, pg(adev) ? 0x102 : 0);
}

void vcn_v1_0_enable_static_pg(zeduve_device* adev) {
  // The reverse order of vcn_v1_0_disable_static_pg: the power status is changed before the power
  // switch is configured.
  rmw(adev, vcn1_mmUVD_POWER_STATUS, ~3u, 1);
  wr(adev, vcn1_mmUVD_PGFSM_CONFIG, 0x2AAAAA);
  (void)vcn_v1_0_wait(adev, vcn1_mmUVD_PGFSM_STATUS, "mmUVD_PGFSM_STATUS", 0x2AAAAA, 0xFFFFFFFF);
}

void vcn_v1_0_mc_resume(zeduve_device* adev) {
  // Loads the same window table that the DPG start sends through vcn_v1_0_dpg_write, then gives
  // each address configuration register the graphics block's value.
  reg_value w[12];
  cache_windows(adev, w);
  for (const reg_value& v : w) wr(adev, v.off, v.value);
  for (u32 off : vcn1_addr_config_regs) wr(adev, off, adev->gfx.config.gb_addr_config);
}

namespace {

// The decode ring's registers, as both starts set them up: an empty ring
// whose write pointer is the read pointer the engine reports.
void program_dec_ring(zeduve_device* adev) {
  zeduve_ring* ring = inst0(adev).ring_dec();
  // Bit 16 is set in this value and stays set until the last step clears it, after the addresses
  // and pointers have been loaded. A 4096-byte ring goes from 0x1101010C to 0x1100010C.
  wr(adev, vcn1_mmUVD_RBC_RB_CNTL, vcn_v1_0_rb_cntl(ring->ring_size));
  wr(adev, vcn1_mmUVD_RBC_RB_WPTR_CNTL, 0);
  wr(adev, vcn1_mmUVD_RBC_RB_RPTR_ADDR, hi(ring->gpu_addr) >> 2);
  wr(adev, vcn1_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW, lo(ring->gpu_addr));
  wr(adev, vcn1_mmUVD_LMI_RBC_RB_64BIT_BAR_HIGH, hi(ring->gpu_addr));
  wr(adev, vcn1_mmUVD_RBC_RB_RPTR, 0);
  // Clears the write pointer mirror too; otherwise a later DPG pause would reload an old position.
  wr(adev, vcn1_mmUVD_SCRATCH2, 0);
  // Takes the position from the engine so that driver and hardware agree that the ring is empty.
  ring->wptr = rd(adev, vcn1_mmUVD_RBC_RB_RPTR);
  wr(adev, vcn1_mmUVD_RBC_RB_WPTR, lo(ring->wptr));
  prmw(adev, vcn1_mmUVD_RBC_RB_CNTL, ~0x10000u, 0);
}

struct enc_regs {
  u32 base_lo, base_hi, size, rptr, wptr;
};
// Indexed like ring_enc(i); the SPG start and the DPG pause both use it to program the encode
// rings.
constexpr enc_regs kEncRegs[2] = {
    {vcn1_mmUVD_RB_BASE_LO, vcn1_mmUVD_RB_BASE_HI, vcn1_mmUVD_RB_SIZE, vcn1_mmUVD_RB_RPTR, vcn1_mmUVD_RB_WPTR},
    {vcn1_mmUVD_RB_BASE_LO2, vcn1_mmUVD_RB_BASE_HI2, vcn1_mmUVD_RB_SIZE2, vcn1_mmUVD_RB_RPTR2, vcn1_mmUVD_RB_WPTR2},
};

void wait_10ms() {
  // Delays in 1 ms steps with udelay, which spins rather than sleeps.
  for (int ms = 0; ms < 10; ++ms) udelay(1000);
}

}  // namespace

int vcn_v1_0_start_spg(zeduve_device* adev) {
  // Power has to come up before the engine's registers are programmed, then clocks, then memory
  // setup, and only then is the VCPU let out of reset.
  vcn_v1_0_disable_static_pg(adev);
  // Marks the engine busy during the start; the flag is removed only after the boot wait has
  // succeeded.
  rmw(adev, vcn1_mmUVD_STATUS, ~0u, UVD_STATUS__UVD_BUSY);
  vcn_v1_0_disable_clock_gating(adev);
  // Keeps the master interrupt off until the firmware has answered; it is turned on again after
  // the boot wait.
  prmw(adev, vcn1_mmUVD_MASTINT_EN, ~2u, 0);
  rmw(adev, vcn1_mmUVD_LMI_CTRL, ~0u, 0x203100);
  wr(adev, vcn1_mmUVD_LMI_SWAP_CNTL, 0);
  rmw(adev, vcn1_mmUVD_MPC_CNTL, ~0x38u, 0x10);
  wr(adev, vcn1_mmUVD_MPC_SET_MUXA0, 0x040C2040);
  wr(adev, vcn1_mmUVD_MPC_SET_MUXB0, 0x040C2040);
  wr(adev, vcn1_mmUVD_MPC_SET_MUX, 0x88);
  // The cache windows must be valid before the resets below are released, since the VCPU runs its
  // firmware through them.
  vcn_v1_0_mc_resume(adev);
  wr(adev, vcn1_mmUVD_IB_REG_MASK, 0x10);
  rmw(adev, vcn1_mmUVD_IB_REG_CHECK, ~0u, 3);
  wr(adev, vcn1_mmUVD_VCPU_CNTL, 0x200);
  // Together with the 0x2004 write below, this releases the three reset bits that
  // vcn_v1_0_stop_spg sets: 8, 4 and 0x2000. The LMI_CTRL2 bit 0x100 between them is also one that
  // the stop sets.
  prmw(adev, vcn1_mmUVD_SOFT_RESET, ~8u, 0);
  prmw(adev, vcn1_mmUVD_LMI_CTRL2, ~0x100u, 0);
  rmw(adev, vcn1_mmUVD_SOFT_RESET, ~0x2004u, 0);

  // Boot wait: up to ten attempts of 100 status reads 10 ms apart, a VCPU
  // reset pulse after each failed attempt.
  bool up = false;
  for (int attempt = 0; attempt < 10 && !up; ++attempt) {
    for (int k = 0; k < 100; ++k) {
      if (rd(adev, vcn1_mmUVD_STATUS) & 2) {
        up = true;
        break;
      }
      wait_10ms();
    }
    if (up) break;
    DRM_ERROR("VCN decode not responding, trying to reset the VCPU!!!\n");
    // Asserts and releases the VCPU reset bit with a pause after each edge, then the polling
    // starts over.
    prmw(adev, vcn1_mmUVD_SOFT_RESET, ~0u, 8);
    wait_10ms();
    prmw(adev, vcn1_mmUVD_SOFT_RESET, ~8u, 0);
    wait_10ms();
  }
  // Reached after about 10 x (100 x 10 ms + 20 ms) = 10.2 s. The error keeps set_powergating_state
  // from recording the engine as ungated, and no ring is programmed.
  if (!up) {
    DRM_ERROR("VCN decode not responding, giving up!!!\n");
    return -1;
  }
  prmw(adev, vcn1_mmUVD_MASTINT_EN, ~0u, 2);
  prmw(adev, vcn1_mmUVD_SYS_INT_EN, ~0u, 0x10);
  rmw(adev, vcn1_mmUVD_STATUS, ~UVD_STATUS__UVD_BUSY, 0);
  program_dec_ring(adev);
  for (u32 i = 0; i < 2; ++i) {
    zeduve_ring* e = inst0(adev).ring_enc(i);
    const enc_regs& er = kEncRegs[i];
    // Both pointers start from the driver's saved write pointer, so the ring looks empty without
    // being rewound to 0 as the decode ring is. The size register takes dwords: 4096 bytes become
    // 1024.
    wr(adev, er.rptr, lo(e->wptr));
    wr(adev, er.wptr, lo(e->wptr));
    wr(adev, er.base_lo, lo(e->gpu_addr));
    wr(adev, er.base_hi, hi(e->gpu_addr));
    wr(adev, er.size, e->ring_size / 4);
  }
  jpeg_v1_0_start(adev, 0);
  return 0;
}

int vcn_v1_0_stop_spg(zeduve_device* adev) {
  (void)vcn_v1_0_wait(adev, vcn1_mmUVD_STATUS, "mmUVD_STATUS", UVD_STATUS__IDLE, 7);
  (void)vcn_v1_0_wait(adev, vcn1_mmUVD_LMI_STATUS, "mmUVD_LMI_STATUS", 0xF, 0xF);
  // Set only after the first memory interface wait, and followed by another; the VCPU is turned
  // off and reset after that. The waits' results are ignored, so the stop runs to its end and
  // returns 0 regardless.
  prmw(adev, vcn1_mmUVD_LMI_CTRL2, ~0u, 0x100);
  (void)vcn_v1_0_wait(adev, vcn1_mmUVD_LMI_STATUS, "mmUVD_LMI_STATUS", 0x240, 0x240);
  prmw(adev, vcn1_mmUVD_VCPU_CNTL, ~0x200u, 0);
  prmw(adev, vcn1_mmUVD_SOFT_RESET, ~0u, 0x2000);
  prmw(adev, vcn1_mmUVD_SOFT_RESET, ~0u, 4);
  prmw(adev, vcn1_mmUVD_SOFT_RESET, ~0u, 8);
  // A zero status is also what lets hw_fini see that a statically gated engine has nothing left to
  // stop.
  wr(adev, vcn1_mmUVD_STATUS, 0);
  vcn_v1_0_enable_clock_gating(adev);
  // Power goes last, because the steps above still need the registers.
  if (pg(adev)) vcn_v1_0_enable_static_pg(adev);
  return 0;
}

// --- dynamic power gating ----------------------------------------------------------------------

void vcn_v1_0_dpg_write(zeduve_device* adev, u32 off, u32 value, u32 mask, u32 sram_sel) {
  // Data and mask must be staged before the control write, which names the target and sets off the
  // transfer. It packs bit 0, the selector at bit 4 and the absolute register number from bit 16:
  // register 0x1234 with selector 1 gives 0x12340011.
  wr(adev, vcn1_mmUVD_DPG_LMA_DATA, value);
  wr(adev, vcn1_mmUVD_DPG_LMA_MASK, mask);
  wr(adev, vcn1_mmUVD_DPG_LMA_CTL, 1u | (sram_sel << 4) | (R(adev, off) << 16));
}

void vcn_v1_0_dpg_clock_gating(zeduve_device* adev, u32 sel) {
  // Writes complete values under a full mask, with no read beforehand, so each constant must hold
  // the register's entire contents. The DPG start runs this once for each selector value.
  const u32 m = mgcg(adev);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_JPEG_CGC_CTRL, 0x104 | m, 0xFFFFFFFF, sel);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_JPEG_CGC_GATE, 0, 0xFFFFFFFF, sel);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_CGC_CTRL, 0x104 | m, 0xFFFFFFFF, sel);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_CGC_GATE, 0, 0xFFFFFFFF, sel);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_SUVD_CGC_GATE, 1, 0xFFFFFFFF, sel);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_SUVD_CGC_CTRL, 0, 0xFFFFFFFF, sel);
}

int vcn_v1_0_start_dpg(zeduve_device* adev) {
  constexpr u32 all = 0xFFFFFFFF;
  const u32 g = adev->gfx.config.gb_addr_config;
  // The DPG start leaves the static power switch in its gated setting, the opposite of the SPG
  // start, and has no boot wait that could fail.
  if (pg(adev)) vcn_v1_0_enable_static_pg(adev);
  rmw(adev, vcn1_mmUVD_POWER_STATUS, ~0u, 0x104);
  vcn_v1_0_dpg_clock_gating(adev, 0);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_VCPU_CNTL, 0x0FF20200, all, 0);
  // The mask of 2 confines the write to that one bit; it is set again after the other selector 0
  // registers.
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_MASTINT_EN, 0, 2, 0);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_LMI_CTRL, 0x00307308, all, 0);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_LMI_SWAP_CNTL, 0, all, 0);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_MPC_CNTL, 0x10, all, 0);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_MPC_SET_MUXA0, 0x040C2040, all, 0);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_MPC_SET_MUXB0, 0x040C2040, all, 0);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_MPC_SET_MUX, 0x88, all, 0);
  reg_value w[12];
  cache_windows(adev, w);
  for (const reg_value& v : w) vcn_v1_0_dpg_write(adev, v.off, v.value, all, 0);
  // The first ten address registers go out with selector 0 and the last two with selector 1
  // further down, so the table must keep its order.
  for (u32 i = 0; i < 10; ++i) vcn_v1_0_dpg_write(adev, vcn1_addr_config_regs[i], g, all, 0);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_REG_XX_MASK, 0x10, all, 0);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_RBC_XX_IB_REG_CHECK, 3, all, 0);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_SOFT_RESET, 0, all, 0);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_LMI_CTRL2, 0x003E0000, all, 0);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_MASTINT_EN, 2, 2, 0);
  vcn_v1_0_dpg_clock_gating(adev, 1);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_LMI_CTRL, 0x00307308, all, 1);
  vcn_v1_0_dpg_write(adev, vcn1_addr_config_regs[10], g, all, 1);
  vcn_v1_0_dpg_write(adev, vcn1_addr_config_regs[11], g, all, 1);
  vcn_v1_0_dpg_write(adev, vcn1_mmUVD_SYS_INT_EN, 0x10, all, 1);
  // Only the decode ring is programmed directly here. The encode ring registers are loaded by the
  // DPG pause when encode is first used.
  program_dec_ring(adev);
  jpeg_v1_0_start(adev, 1);
  return 0;
}

int vcn_v1_0_stop_dpg(zeduve_device* adev) {
  (void)vcn_v1_0_wait(adev, vcn1_mmUVD_POWER_STATUS, "mmUVD_POWER_STATUS", 1, 3);
  // Each ring is drained by reading its write pointer and waiting for the read pointer to match:
  // both encode rings, then JPEG, then decode.
  u32 tmp = rd(adev, vcn1_mmUVD_RB_WPTR);
  (void)vcn_v1_0_wait(adev, vcn1_mmUVD_RB_RPTR, "mmUVD_RB_RPTR", tmp, 0xFFFFFFFF);
  tmp = rd(adev, vcn1_mmUVD_RB_WPTR2);
  (void)vcn_v1_0_wait(adev, vcn1_mmUVD_RB_RPTR2, "mmUVD_RB_RPTR2", tmp, 0xFFFFFFFF);
  tmp = rd(adev, vcn1_mmUVD_JRBC_RB_WPTR);
  (void)vcn_v1_0_wait(adev, vcn1_mmUVD_JRBC_RB_RPTR, "mmUVD_JRBC_RB_RPTR", tmp, 0xFFFFFFFF);
  tmp = rd(adev, vcn1_mmUVD_RBC_RB_WPTR) & 0x7FFFFFFF;
  (void)vcn_v1_0_wait(adev, vcn1_mmUVD_RBC_RB_RPTR, "mmUVD_RBC_RB_RPTR", tmp, 0xFFFFFFFF);
  (void)vcn_v1_0_wait(adev, vcn1_mmUVD_POWER_STATUS, "mmUVD_POWER_STATUS", 1, 3);
  // Clears bit 2, which the DPG start set as part of 0x104.
  prmw(adev, vcn1_mmUVD_POWER_STATUS, ~4u, 0);
  return 0;
}

int vcn_v1_0_pause_dpg_mode(zeduve_device* adev, int inst_idx, dpg_pause_state* new_state) {
  // The firmware and JPEG sides are tracked separately, and each touches the hardware only when
  // its own state changes.
  dpg_pause_state& cur = adev->vcn.inst[inst_idx].pause_state;
  if (cur.fw_based != new_state->fw_based) {
    DRM_DEBUG("dpg pause state changed %d:%d -> %d:%d", cur.fw_based, cur.jpeg, new_state->fw_based,
              new_state->jpeg);
    // Firmware pause uses bit 4 to request and bit 8 to acknowledge; JPEG uses 1 and 2. The side's
    // own acknowledge bit is masked off so that it is not written back.
    const u32 r = rd(adev, vcn1_mmUVD_DPG_PAUSE) & ~8u;
    if (new_state->fw_based == VCN_DPG_STATE__PAUSE) {
      int ret = 0;
      // If JPEG is already acknowledged as paused, the power status wait is skipped. With the
      // register at 0x3, r is 3, no wait is made and 7 is written.
      if (!(r & 2)) ret = vcn_v1_0_wait(adev, vcn1_mmUVD_POWER_STATUS, "mmUVD_POWER_STATUS", 1, 3);
      if (!ret) {
        wr(adev, vcn1_mmUVD_DPG_PAUSE, r | 4);
        (void)vcn_v1_0_wait(adev, vcn1_mmUVD_DPG_PAUSE, "mmUVD_DPG_PAUSE", 8, 8);
        for (u32 i = 0; i < 2; ++i) {
          zeduve_ring* e = inst0(adev).ring_enc(i);
          const enc_regs& er = kEncRegs[i];
          // Reloads both encode rings from the driver's copies once the pause has been requested
          // and waited for, as vcn_v1_0_start_dpg does not program them.
          wr(adev, er.base_lo, lo(e->gpu_addr));
          wr(adev, er.base_hi, hi(e->gpu_addr));
          wr(adev, er.size, e->ring_size / 4);
          wr(adev, er.rptr, lo(e->wptr));
          wr(adev, er.wptr, lo(e->wptr));
        }
        // Restores the decode write pointer from the mirror kept by vcn_v1_0_dec_ring_set_wptr,
        // without its marker bit.
        wr(adev, vcn1_mmUVD_RBC_RB_WPTR, rd(adev, vcn1_mmUVD_SCRATCH2) & 0x7FFFFFFF);
        (void)vcn_v1_0_wait(adev, vcn1_mmUVD_POWER_STATUS, "mmUVD_POWER_STATUS", 2, 3);
      }
    } else {
      // Unpausing merely withdraws the request bit; no acknowledgement is awaited.
      wr(adev, vcn1_mmUVD_DPG_PAUSE, r & ~4u);
    }
    cur.fw_based = new_state->fw_based;
  }
  if (cur.jpeg != new_state->jpeg) {
    DRM_DEBUG("dpg pause state changed %d:%d -> %d:%d", cur.fw_based, cur.jpeg, new_state->fw_based,
              new_state->jpeg);
    const u32 r = rd(adev, vcn1_mmUVD_DPG_PAUSE) & ~2u;
    if (new_state->jpeg == VCN_DPG_STATE__PAUSE) {
      int ret = 0;
      // Mirror image of the firmware side: an acknowledged firmware pause makes this wait
      // unnecessary.
      if (!(r & 8)) ret = vcn_v1_0_wait(adev, vcn1_mmUVD_POWER_STATUS, "mmUVD_POWER_STATUS", 1, 3);
      if (!ret) {
        rmw(adev, vcn1_mmUVD_POWER_STATUS, ~0u, 0x400);
        wr(adev, vcn1_mmUVD_DPG_PAUSE, r | 1);
        (void)vcn_v1_0_wait(adev, vcn1_mmUVD_DPG_PAUSE, "mmUVD_DPG_PAUSE", 2, 2);
        zeduve_ring* j = jpeg_ring(adev);
        wr(adev, vcn1_mmUVD_JRBC_RB_VMID, 0);
        // The control register holds 3 while the base and pointers are loaded and is changed to 2
        // only afterwards.
        wr(adev, vcn1_mmUVD_JRBC_RB_CNTL, 3);
        wr(adev, vcn1_mmUVD_JRBC_RB_BAR_LOW, lo(j->gpu_addr));
        wr(adev, vcn1_mmUVD_JRBC_RB_BAR_HIGH, hi(j->gpu_addr));
        wr(adev, vcn1_mmUVD_JRBC_RB_RPTR, lo(j->wptr));
        wr(adev, vcn1_mmUVD_JRBC_RB_WPTR, lo(j->wptr));
        wr(adev, vcn1_mmUVD_JRBC_RB_CNTL, 2);
        wr(adev, vcn1_mmUVD_RBC_RB_WPTR, rd(adev, vcn1_mmUVD_SCRATCH2) & 0x7FFFFFFF);
        (void)vcn_v1_0_wait(adev, vcn1_mmUVD_POWER_STATUS, "mmUVD_POWER_STATUS", 2, 3);
      }
    } else {
      wr(adev, vcn1_mmUVD_DPG_PAUSE, r & ~1u);
    }
    cur.jpeg = new_state->jpeg;
  }
  return 0;
}

// --- ring use and idle work --------------------------------------------------------------------

void vcn_v1_0_ring_begin_use(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // If the idle work was still pending, its power-down has not happened and the engine is still
  // up. Only when nothing was pending do power and clocks need to be requested. The synchronous
  // cancel also waits for a handler that is already running.
  const bool set_clocks = !cancel_delayed_work_sync(&adev->vcn.idle_work);
  // Held until vcn_v1_0_ring_end_use, so each begin needs its matching end, and the rings using
  // these hooks take turns on the engine.
  mutex_lock(&adev->vcn.vcn1_jpeg1_workaround);
  // In a job run, which a GPU reset parks: the JPEG ring is waited for at
  // most the idle bound, a ring still busy then counting as a failed wait.
  if (zeduve_fence_wait_empty_timeout(jpeg_ring(adev), zeduve_fence_idle_bound(adev)) <= 0)
    DRM_ERROR("VCN dec: jpeg dec ring may not be empty\n");
  vcn_v1_0_set_pg_for_begin_use(ring, set_clocks);
}

void vcn_v1_0_set_pg_for_begin_use(zeduve_ring* ring, bool set_clocks) {
  zeduve_device* adev = ring->adev;
  if (set_clocks) {
    // Paired with the call in the idle work that allows GFXOFF again, so it must run only when
    // set_clocks is true.
    zeduve_gfx_off_ctrl(adev, false);
    if (adev->dpm_enabled) zeduve_dpm_enable_uvd(adev, true);
    else zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_VCN, DOV_PG_STATE_UNGATE);
  }
  if (dpg(adev)) {
    // The job about to be written has no fence yet, so the counts alone would miss it; the ring's
    // own type fills the gap. An encode ring with nothing outstanding still gives fw_based = 1. A
    // decode ring adds to neither side.
    u32 fw_based = enc_fences(adev) ? 1 : 0;
    u32 jpeg = zeduve_fence_count_emitted(jpeg_ring(adev)) ? 1 : 0;
    if (ring->funcs->type == ZEDUVE_RING_TYPE_VCN_ENC) fw_based = 1;
    else if (ring->funcs->type == ZEDUVE_RING_TYPE_VCN_JPEG) jpeg = 1;
    pause(adev, fw_based, jpeg);
  }
}

void vcn_v1_0_ring_end_use(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // Starts the idle countdown after each use; the next begin_use cancels it if it comes soon
  // enough.
  queue_delayed_work_on(-1, system_wq, &adev->vcn.idle_work, VCN_IDLE_TIMEOUT);
  mutex_unlock(&adev->vcn.vcn1_jpeg1_workaround);
}

void vcn_v1_0_idle_work_handler(work_struct* work) {
  zeduve_device* adev = container_of(work, zeduve_device, vcn.idle_work.work);
  // This variable must hold only the encode count when it goes to pause; JPEG and decode are added
  // afterwards for the overall idle test. With 2 encode fences and no JPEG, the firmware side is
  // paused and JPEG is not.
  u32 fences = enc_fences(adev);
  const u32 jpeg = zeduve_fence_count_emitted(jpeg_ring(adev));
  if (dpg(adev)) pause(adev, fences, jpeg);
  fences += jpeg;
  fences += zeduve_fence_count_emitted(inst0(adev).ring_dec());
  // Power is dropped only when all the engine's rings are drained. Otherwise the work queues
  // itself again, so gating does not depend on another submission.
  if (!fences) {
    zeduve_gfx_off_ctrl(adev, true);
    if (adev->dpm_enabled) zeduve_dpm_enable_uvd(adev, false);
    else zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_VCN, DOV_PG_STATE_GATE);
  } else {
    queue_delayed_work_on(-1, system_wq, &adev->vcn.idle_work, VCN_IDLE_TIMEOUT);
  }
}

namespace {
// The table offers no direct entry to the start and stop programs; they are reached through
// set_powergating_state, which keeps cur_state in step with the hardware.
constexpr zeduve_ip_funcs vcn_v1_0_ip_funcs = {
    .name = "vcn_v1_0",
    .early_init = vcn_v1_0_early_init,
    .sw_init = vcn_v1_0_sw_init,
    .sw_fini = vcn_v1_0_sw_fini,
    .hw_init = vcn_v1_0_hw_init,
    .hw_fini = vcn_v1_0_hw_fini,
    .suspend = vcn_v1_0_suspend,
    .resume = vcn_v1_0_resume,
    .is_idle = vcn_v1_0_is_idle,
    .wait_for_idle = vcn_v1_0_wait_for_idle,
    .set_clockgating_state = vcn_v1_0_set_clockgating_state,
    .set_powergating_state = vcn_v1_0_set_powergating_state,
};
}  // namespace

constexpr zeduve_ip_block_version vcn_v1_0_ip_block = {DOV_IP_BLOCK_TYPE_VCN, 1, 0, 0, &vcn_v1_0_ip_funcs};

}  // namespace orv
