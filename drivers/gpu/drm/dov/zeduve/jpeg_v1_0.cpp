// JPEG 1.0: the JPEG decoder inside VCN 1.0.  Its ring speaks PACKETJ with
// the registers' MMIO dword offsets; registers outside the engine's direct
// window are reached through its external-register window.  On every start
// a restart sequence is written right behind the area submissions use.
#include "drivers/gpu/drm/dov/zeduve/jpeg_v1_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vcn1.h"
#include "drivers/gpu/drm/dov/zeduve/vcn_v1_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_jpeg.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"

#include <new>

namespace orv {

using namespace regs;

namespace {

// Emits JPEG decode work on one ring as pairs of dwords, a packet header followed by its value,
// and brings that ring up. Early init installs the function table, software init hooks up the
// interrupt and allocates the ring, and start programs the ring registers and lays down the
// restart sequence. At run time begin_use settles the sharing with the VCN rings, the emitters
// write the frame, and the fence's trap leads back to fence processing. The emitters share the
// engine's reference-data, read-address and external-base registers, so each loads what it needs
// before the packet that uses it.
constexpr u32 kClient = 16;
constexpr u32 kSrcJpeg = 126;
constexpr u32 kCondRdTimer = 0x01400200;

u32 lo(u64 v) { return static_cast<u32>(v); }
u32 hi(u64 v) { return static_cast<u32>(v >> 32); }

// Resolves a block offset to the MMIO dword offset through VCN 1.0's own lookup, since this
// decoder is part of that block. Multiply the result by four before testing it against the direct
// windows, which are given in bytes.
u32 reg_of(zeduve_device* adev, u32 off) { return vcn_v1_0_reg(adev, off); }
// The type-0 header of a block register.
u32 P(zeduve_device* adev, u32 off) { return PACKETJ(reg_of(adev, off), 0, 0, PACKETJ_TYPE0); }
// Keeps the low 18 bits of the register offset for callers that pack it into a header together
// with a condition and a type.
u32 field(zeduve_device* adev, u32 off) { return reg_of(adev, off) & 0x3FFFF; }

// Whether a register byte address lies in the engine's direct window (the
// emitters' form).
bool emit_direct(u32 b) { return b - 0x1F800u < 10237u || b - 0x1E000u < 509u; }
// The same choice as the restart sequence makes it.
bool patch_direct(u32 b) { return (b >= 0x1F800 && b <= 0x21FFF) || (b >= 0x1E000 && b <= 0x1E1FF); }

// Every packet here is two dwords long, so emitting through this helper keeps the write pointer
// even, which the NOP emitter checks.
void pair(zeduve_ring* ring, u32 h, u32 v) {
  zeduve_ring_write(ring, h);
  zeduve_ring_write(ring, v);
}

zeduve_ring* ring0(zeduve_device* adev) { return adev->jpeg.inst[0].ring_dec(); }

u64 jpeg_v1_0_decode_ring_get_rptr(zeduve_ring* ring) { return vcn_v1_0_rreg(ring->adev, vcn1_mmUVD_JRBC_RB_RPTR); }
u64 jpeg_v1_0_decode_ring_get_wptr(zeduve_ring* ring) { return vcn_v1_0_rreg(ring->adev, vcn1_mmUVD_JRBC_RB_WPTR); }
void jpeg_v1_0_decode_ring_set_wptr(zeduve_ring* ring) {
  vcn_v1_0_wreg(ring->adev, vcn1_mmUVD_JRBC_RB_WPTR, lo(ring->wptr));
}

// Touches no register and reports success for whatever state is asked.
int jpeg_v1_0_set_interrupt_state(zeduve_device*, zeduve_irq_src*, u32, u32) { return 0; }

int jpeg_v1_0_process_interrupt(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_DEBUG("IH: JPEG decode TRAP\n");
  // Source 126 is the one registered in software init. Any other id is logged and still returns 0,
  // so a stray entry does not count as a failure to the caller.
  if (entry->src_id == kSrcJpeg) zeduve_fence_process(ring0(adev));
  else DRM_ERROR("Unhandled interrupt: %d %d\n", entry->src_id, entry->src_data[0]);
  return 0;
}

constexpr zeduve_irq_src_funcs jpeg_v1_0_irq_funcs = {.set = jpeg_v1_0_set_interrupt_state,
                                                      .process = jpeg_v1_0_process_interrupt};

// Writes the restart sequence straight into the ring buffer from dword p on.
struct patch_writer {
  zeduve_device* adev;
  // Next dword to fill. It moves on by one with each put and has no bound of its own, so room for
  // the whole sequence must be checked before the writer is built.
  volatile u32* at;
  void put(u32 v) { *at++ = v; }
  void put2(u32 h, u32 v) {
    put(h);
    put(v);
  }
  // Takes four dwords on either path: the external base, then the write itself. A direct register
  // needs a base of 0 and carries its offset in the header; any other register has its byte
  // address in the base and a zero header. The equal length keeps the sequence's total fixed.
  void wreg(u32 off, u32 v) {
    const u32 b = reg_of(adev, off) * 4;
    if (patch_direct(b)) {
      put2(P(adev, vcn1_mmUVD_JRBC_EXTERNAL_REG_BASE), 0);
      put2(PACKETJ(b / 4, 0, 0, PACKETJ_TYPE0), v);
    } else {
      put2(P(adev, vcn1_mmUVD_JRBC_EXTERNAL_REG_BASE), b);
      put2(0, v);
    }
  }
};

}  // namespace

// Skips the largest area that the allowed number of in-flight submissions can fill, counted in
// dwords from wptr. With wptr 0, max_dw 512 and, say, 2 submissions the sequence starts at dword
// 1024. The factors are widened to 64 bits before multiplying, and the result is not wrapped to
// the ring size, because the sequence belongs past the ring area.
u64 jpeg_v1_0_patch_position(zeduve_ring* ring, u64 wptr) {
  return wptr + u64(ring->max_dw) * u64(zeduve_sched_hw_submission);
}

namespace {

// Fills exactly 64 dwords: 8 for the read address, 6 for the type-2 pairs, 8 for control and
// reference, 8 for the conditional read, 26 for the thirteen type-6 pairs and 8 for the last two
// writes. Adding or dropping a pair means changing JPEG_V1_0_PATCH_DWORDS, which also sizes the
// extra room in the function table.
void jpeg_v1_0_decode_ring_set_patch_ring(zeduve_ring* ring, u64 p) {
  zeduve_device* adev = ring->adev;
  // The buffer holds the ring area and at least the kind's extra room; a
  // write pointer read back from the engine could place the sequence past
  // its end.
  const u64 room = (ring->ring_obj ? u64(ring->ring_obj->tbo.base.size)
                                   : u64(ring->ring_size) + ring->funcs->extra_dw) / 4;
  // The test p > room must come before the subtraction, which is unsigned and would wrap to a huge
  // value for a position past the end. On a misfit nothing is written and start still completes,
  // as there is no return value.
  if (!ring->ring || p > room || room - p < JPEG_V1_0_PATCH_DWORDS) {
    dev_warn(adev->dev, "zeduve: JPEG restart sequence at dword %llu does not fit the ring buffer\n",
             static_cast<unsigned long long>(p));
    return;
  }
  // Writes go to the buffer directly and not through zeduve_ring_write, so ring->wptr stays where
  // it was and the sequence is not part of a submission.
  patch_writer w{adev, ring->ring + p};
  w.wreg(vcn1_mmUVD_JRBC_RB_MEM_RD_BAR_LOW, lo(ring->gpu_addr));
  w.wreg(vcn1_mmUVD_JRBC_RB_MEM_RD_BAR_HIGH, hi(ring->gpu_addr));
  for (int i = 0; i < 3; ++i) w.put2(PACKETJ(0, 0, 0, PACKETJ_TYPE2), 0);
  w.wreg(vcn1_mmUVD_JRBC_RB_CNTL, 0x13);
  w.wreg(vcn1_mmUVD_JRBC_RB_REF_DATA, 1);
  // Conditional read of the ring control with mask 1.
  const u32 b = reg_of(adev, vcn1_mmUVD_JRBC_RB_CNTL) * 4;
  // The control register was just given 0x13, whose bit 0 is set, so under mask 1 it matches the
  // reference value 1. The read pointer is reset only after this check and the filler pairs.
  w.put2(P(adev, vcn1_mmUVD_JRBC_RB_COND_RD_TIMER), kCondRdTimer);
  w.put2(P(adev, vcn1_mmUVD_JRBC_RB_REF_DATA), 1);
  // For byte addresses that are multiples of four, as here, this test agrees with patch_direct:
  // the last direct addresses are 0x21FFC and 0x1E1FC in both.
  if (emit_direct(b)) {
    w.put2(P(adev, vcn1_mmUVD_JRBC_EXTERNAL_REG_BASE), 0);
    w.put2(PACKETJ(b / 4, 0, 0, PACKETJ_TYPE3), 1);
  } else {
    w.put2(P(adev, vcn1_mmUVD_JRBC_EXTERNAL_REG_BASE), b);
    w.put2(PACKETJ(0, 0, 0, PACKETJ_TYPE3), 1);
  }
  for (int i = 0; i < 13; ++i) w.put2(PACKETJ(0, 0, 0, PACKETJ_TYPE6), 0);
  w.wreg(vcn1_mmUVD_JRBC_RB_RPTR, 0);
  // Differs from the earlier 0x13 in bit 0 alone. It must stay behind the read pointer reset,
  // which takes place while that bit is set.
  w.wreg(vcn1_mmUVD_JRBC_RB_CNTL, 0x12);
}

}  // namespace

// --- emitters --------------------------------------------------------------------------------

void jpeg_v1_0_decode_ring_insert_start(zeduve_ring* ring) {
  // Loads the external base first, then writes through it with register offset 0. The end packet
  // uses the same address and a value that differs in bit 31 alone, so the two bracket a frame.
  zeduve_device* adev = ring->adev;
  pair(ring, P(adev, vcn1_mmUVD_JRBC_EXTERNAL_REG_BASE), 0x68E04);
  pair(ring, PACKETJ(0, 0, 0, PACKETJ_TYPE0), 0x80010000);
}

void jpeg_v1_0_decode_ring_insert_end(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  pair(ring, P(adev, vcn1_mmUVD_JRBC_EXTERNAL_REG_BASE), 0x68E04);
  pair(ring, PACKETJ(0, 0, 0, PACKETJ_TYPE0), 0x00010000);
}

// Writes eleven pairs, the 22 dwords declared as emit_ib_size, so a pair added here must be
// counted there. The closing packets hold the ring until bit 1 of the JRBC status is set: the
// reference is 2 and the mask is 2.
void jpeg_v1_0_decode_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  zeduve_device* adev = ring->adev;
  const u32 vmid = job ? job->vmid : 0;
  // The VMID is repeated in two four-bit fields, so VMID 3 gives 0x33. Without a job the buffer
  // runs under VMID 0.
  const u32 v = vmid | (vmid << 4);
  pair(ring, P(adev, vcn1_mmUVD_JRBC_IB_VMID), v);
  pair(ring, P(adev, vcn1_mmUVD_JPEG_VMID), v);
  pair(ring, P(adev, vcn1_mmUVD_JRBC_IB_BAR_LOW), lo(ib->gpu_addr));
  pair(ring, P(adev, vcn1_mmUVD_JRBC_IB_BAR_HIGH), hi(ib->gpu_addr));
  pair(ring, P(adev, vcn1_mmUVD_JRBC_IB_SIZE), ib->length_dw);
  // Points the memory read address back at the ring, because the fence emitter leaves it at its
  // own fence address and the type-2 packet below reads through it.
  pair(ring, P(adev, vcn1_mmUVD_JRBC_RB_MEM_RD_BAR_LOW), lo(ring->gpu_addr));
  pair(ring, P(adev, vcn1_mmUVD_JRBC_RB_MEM_RD_BAR_HIGH), hi(ring->gpu_addr));
  pair(ring, PACKETJ(0, 0, PACKETJ_CONDITION_CHECK0, PACKETJ_TYPE2), 0);
  pair(ring, P(adev, vcn1_mmUVD_JRBC_RB_COND_RD_TIMER), kCondRdTimer);
  pair(ring, P(adev, vcn1_mmUVD_JRBC_RB_REF_DATA), 2);
  pair(ring, PACKETJ(field(adev, vcn1_mmUVD_JRBC_STATUS), 0, PACKETJ_CONDITION_CHECK3, PACKETJ_TYPE3), 2);
}

// Fourteen pairs, 28 dwords. After the write command the ring reads the fence address back and
// compares all 32 bits with the sequence number, so the trap at the end comes after the value has
// reached memory. Just the low half of seq is stored, in both data registers; a 64-bit request
// raises a warning and is still written as 32 bits.
void jpeg_v1_0_decode_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  zeduve_device* adev = ring->adev;
  WARN_ON(flags & ZEDUVE_FENCE_FLAG_64BIT);
  pair(ring, P(adev, vcn1_mmUVD_JPEG_GPCOM_DATA0), lo(seq));
  pair(ring, P(adev, vcn1_mmUVD_JPEG_GPCOM_DATA1), lo(seq));
  pair(ring, P(adev, vcn1_mmUVD_JRBC_RB_MEM_WR_BAR_LOW), lo(addr));
  pair(ring, P(adev, vcn1_mmUVD_JRBC_RB_MEM_WR_BAR_HIGH), hi(addr));
  pair(ring, P(adev, vcn1_mmUVD_JPEG_GPCOM_CMD), 8);
  pair(ring, PACKETJ(field(adev, vcn1_mmUVD_JPEG_GPCOM_CMD), 0, PACKETJ_CONDITION_CHECK0, PACKETJ_TYPE4), 0);
  pair(ring, P(adev, vcn1_mmUVD_JRBC_RB_COND_RD_TIMER), kCondRdTimer);
  pair(ring, P(adev, vcn1_mmUVD_JRBC_RB_REF_DATA), lo(seq));
  pair(ring, P(adev, vcn1_mmUVD_JRBC_RB_MEM_RD_BAR_LOW), lo(addr));
  pair(ring, P(adev, vcn1_mmUVD_JRBC_RB_MEM_RD_BAR_HIGH), hi(addr));
  pair(ring, PACKETJ(0, 0, PACKETJ_CONDITION_CHECK3, PACKETJ_TYPE2), 0xFFFFFFFF);
  pair(ring, P(adev, vcn1_mmUVD_JRBC_EXTERNAL_REG_BASE), 0x3FBC);
  pair(ring, PACKETJ(0, 0, 0, PACKETJ_TYPE0), 1);
  pair(ring, PACKETJ(0, 0, 0, PACKETJ_TYPE7), 0);
}

// Takes a dword offset; the window test needs bytes. Register 0x7E00 becomes 0x1F800 and is
// direct, while 0x1000 becomes 0x4000, wraps in the unsigned subtraction and goes through the
// external base.
void jpeg_v1_0_decode_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val) {
  zeduve_device* adev = ring->adev;
  const u32 b = reg << 2;
  if (emit_direct(b)) {
    // Clears the base that an earlier packet may have left behind, such as the one from
    // insert_start.
    pair(ring, P(adev, vcn1_mmUVD_JRBC_EXTERNAL_REG_BASE), 0);
    pair(ring, PACKETJ(reg, 0, 0, PACKETJ_TYPE0), val);
  } else {
    pair(ring, P(adev, vcn1_mmUVD_JRBC_EXTERNAL_REG_BASE), b);
    pair(ring, PACKETJ(0, 0, 0, PACKETJ_TYPE0), val);
  }
}

// The timer and the reference value must be loaded before the type-3 packet, which carries the
// mask in its second dword. Either path takes eight dwords.
void jpeg_v1_0_decode_ring_emit_reg_wait(zeduve_ring* ring, u32 reg, u32 val, u32 mask) {
  zeduve_device* adev = ring->adev;
  const u32 b = reg << 2;
  pair(ring, P(adev, vcn1_mmUVD_JRBC_RB_COND_RD_TIMER), kCondRdTimer);
  pair(ring, P(adev, vcn1_mmUVD_JRBC_RB_REF_DATA), val);
  if (emit_direct(b)) {
    pair(ring, P(adev, vcn1_mmUVD_JRBC_EXTERNAL_REG_BASE), 0);
    pair(ring, PACKETJ(reg, 0, 0, PACKETJ_TYPE3), mask);
  } else {
    pair(ring, P(adev, vcn1_mmUVD_JRBC_EXTERNAL_REG_BASE), b);
    pair(ring, PACKETJ(0, 0, 0, PACKETJ_TYPE3), mask);
  }
}

void jpeg_v1_0_decode_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) {
  zeduve_device* adev = ring->adev;
  const zeduve_vmhub& hub = adev->vmhub[ring->funcs->vmhub];
  // The flush may hand back a different address from the one passed in, and the wait below must
  // compare with that returned value. The register is the one for this VMID: with a stride of 2,
  // VMID 3 lies 6 dwords past context 0.
  pd_addr = adev->gmc.funcs->emit_flush_gpu_tlb(ring, vmid, pd_addr);
  jpeg_v1_0_decode_ring_emit_reg_wait(ring, hub.ctx0_pt_base_lo + vmid * hub.ctx_addr_stride, lo(pd_addr),
                                      0xFFFFFFFF);
}

void jpeg_v1_0_decode_ring_nop(zeduve_ring* ring, u32 count) {
  // A NOP is a pair, so both the position and the count have to be even; a count of 6 gives three
  // packets.
  WARN_ON((ring->wptr % 2) || (count % 2));
  for (u32 i = 0; i < count / 2; ++i) pair(ring, PACKETJ(0, 0, 0, PACKETJ_TYPE6), 0);
}

void jpeg_v1_0_ring_begin_use(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  zeduve_vcn& vcn = adev->vcn;
  // cancel_delayed_work_sync returns true when the idle work was still pending, meaning it had not
  // run since the last use. Clocks are therefore requested only when nothing was pending.
  const bool set_clocks = !cancel_delayed_work_sync(&vcn.idle_work);
  // Still held when this function returns, so each begin_use must be followed by its end_use.
  mutex_lock(&vcn.vcn1_jpeg1_workaround);
  // This runs in the JPEG job's run, which a GPU reset parks, so the VCN
  // rings are waited for together at most the idle bound: a VCN ring still
  // busy then holds a job its own time-out deals with, and the begin goes
  // on as after a failed wait.
  long left = zeduve_fence_idle_bound(adev);
  long w = zeduve_fence_wait_empty_timeout(vcn.inst[0].ring_dec(), left);
  if (w <= 0) DRM_ERROR("JPEG dec: vcn dec ring may not be empty\n");
  // Carries the unused time over to the next ring. With a bound of 100, a decode wait returning 60
  // leaves 60 for the first encode ring; if that one times out, the rest are merely polled with 0.
  if (w > 0 && left) left = w;
  else left = 0;
  for (u32 i = 0; i < vcn.num_enc_rings && i < ZEDUVE_VCN_MAX_ENC_RINGS; ++i) {
    w = zeduve_fence_wait_empty_timeout(vcn.inst[0].ring_enc(i), left);
    if (w <= 0) DRM_ERROR("JPEG dec: vcn enc ring[%d] may not be empty\n", i);
    // Testing left as well keeps a spent budget at 0 even when a later wait returns a positive
    // value.
    if (w > 0 && left) left = w;
    else left = 0;
  }
  vcn_v1_0_set_pg_for_begin_use(ring, set_clocks);
}

constexpr zeduve_ring_funcs jpeg_v1_0_decode_ring_vm_funcs = {
    .type = ZEDUVE_RING_TYPE_VCN_JPEG,
    .align_mask = 0xf,
    .nop = 0x81FF,
    .support_64bit_ptrs = false,
    .no_user_fence = true,
    .vmhub = 1,
    // The restart sequence lies past the ring area: 64 dwords of room
    // (the field counts bytes).
    .extra_dw = JPEG_V1_0_PATCH_DWORDS * 4,
    .get_rptr = jpeg_v1_0_decode_ring_get_rptr,
    .get_wptr = jpeg_v1_0_decode_ring_get_wptr,
    .set_wptr = jpeg_v1_0_decode_ring_set_wptr,
    // The VM flush's register writes and waits, two fences, start and end.
    .emit_frame_size = 138,
    .emit_ib_size = 22,
    .emit_ib = jpeg_v1_0_decode_ring_emit_ib,
    .emit_fence = jpeg_v1_0_decode_ring_emit_fence,
    .emit_vm_flush = jpeg_v1_0_decode_ring_emit_vm_flush,
    .test_ring = zeduve_jpeg_dec_ring_test_ring,
    .test_ib = zeduve_jpeg_dec_ring_test_ib,
    .insert_nop = jpeg_v1_0_decode_ring_nop,
    .insert_start = jpeg_v1_0_decode_ring_insert_start,
    .insert_end = jpeg_v1_0_decode_ring_insert_end,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .begin_use = jpeg_v1_0_ring_begin_use,
    .end_use = vcn_v1_0_ring_end_use,
    .emit_wreg = jpeg_v1_0_decode_ring_emit_wreg,
    .emit_reg_wait = jpeg_v1_0_decode_ring_emit_reg_wait,
    .emit_reg_write_reg_wait = zeduve_ring_emit_reg_write_reg_wait_helper,
};

// --- entry points ------------------------------------------------------------------------------

int jpeg_v1_0_early_init(zeduve_device* adev) {
  adev->jpeg.num_jpeg_inst = 1;
  zeduve_ring* ring = ring0(adev);
  // Constructs a fresh ring in the instance's storage, so funcs has to be assigned after this and
  // before software init passes the ring on.
  new (ring) zeduve_ring{};
  ring->funcs = &jpeg_v1_0_decode_ring_vm_funcs;
  DRM_INFO("JPEG decode is enabled in VM mode\n");
  adev->jpeg.inst[0].irq.funcs = &jpeg_v1_0_irq_funcs;
  return 0;
}

int jpeg_v1_0_sw_init(zeduve_device* adev) {
  zeduve_jpeg_inst& in = adev->jpeg.inst[0];
  int r = zeduve_irq_add(adev, kClient, kSrcJpeg, &in.irq);
  if (r) return r;
  zeduve_ring* ring = in.ring_dec();
  ring->me = 0;
  snprintf(ring->name, sizeof(ring->name), "jpeg_dec");
  r = zeduve_ring_init(adev, ring, 512, &in.irq, 0, 1, nullptr);
  if (r) return r;
  // Both pitch offsets are the same here because this ring addresses registers by their MMIO
  // offsets.
  adev->jpeg.internal.jpeg_pitch = reg_of(adev, vcn1_mmUVD_JPEG_PITCH);
  in.external.jpeg_pitch = reg_of(adev, vcn1_mmUVD_JPEG_PITCH);
  return 0;
}

void jpeg_v1_0_sw_fini(zeduve_device* adev) { zeduve_ring_fini(ring0(adev)); }

void jpeg_v1_0_start(zeduve_device* adev, int mode) {
  zeduve_ring* ring = ring0(adev);
  if (mode == 0) {
    vcn_v1_0_wreg(adev, vcn1_mmUVD_JRBC_RB_VMID, 0);
    // Control is 3 while the base and both pointers are set and 2 afterwards, so bit 0 brackets
    // the programming. Keep the address and pointer writes between the two.
    vcn_v1_0_wreg(adev, vcn1_mmUVD_JRBC_RB_CNTL, 3);
    vcn_v1_0_wreg(adev, vcn1_mmUVD_JRBC_RB_BAR_LOW, lo(ring->gpu_addr));
    vcn_v1_0_wreg(adev, vcn1_mmUVD_JRBC_RB_BAR_HIGH, hi(ring->gpu_addr));
    vcn_v1_0_wreg(adev, vcn1_mmUVD_JRBC_RB_RPTR, 0);
    vcn_v1_0_wreg(adev, vcn1_mmUVD_JRBC_RB_WPTR, 0);
    vcn_v1_0_wreg(adev, vcn1_mmUVD_JRBC_RB_CNTL, 2);
  }
  // Read back rather than assumed 0: in mode 1 the registers were not reprogrammed, and the
  // restart sequence has to be placed relative to where the engine's write pointer really stands.
  ring->wptr = vcn_v1_0_rreg(adev, vcn1_mmUVD_JRBC_RB_WPTR);
  jpeg_v1_0_decode_ring_set_patch_ring(ring, jpeg_v1_0_patch_position(ring, ring->wptr));
}

}  // namespace orv
