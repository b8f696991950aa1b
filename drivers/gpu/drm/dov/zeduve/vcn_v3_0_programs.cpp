// VCN 3.0: the register programs of one instance (clock gating, static
// power gating, the start and stop with static or dynamic power gating), the
// power-gating entry that runs them over all instances, the DPG pause and
// the virtual-function start through the multimedia scheduler.
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/mmsch_v3_0.h"
#include "drivers/gpu/drm/dov/zeduve/vcn_v3_0.h"
#include "drivers/gpu/drm/dov/zeduve/vcn_v3_0_internal.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"
#include "include/drm/drm_print.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

using namespace regs;
using namespace vcn3;

namespace {

// The support bits in pg_flags and cg_flags are read afresh on each call, so a change to them
// takes effect at the next start or stop.
bool pg(zeduve_device* adev) { return adev->pg_flags & DOV_PG_SUPPORT_VCN; }
bool mgcg(zeduve_device* adev) { return adev->cg_flags & DOV_CG_SUPPORT_VCN_MGCG; }

// Firmware window size: the file plus 4, rounded up to pages.
u32 fw_window(zeduve_device* adev) { return static_cast<u32>((adev->vcn.fw->size + 4 + 4095) & ~size_t(4095)); }

// The high half is widened to 64 bits before the shift; shifting the 32-bit field itself by 32
// would be undefined. Callers pass ZEDUVE_UCODE_ID_VCN + i, so the firmware ids of the instances
// must be consecutive.
u64 tmr_addr(zeduve_device* adev, u32 id) {
  const zeduve_firmware_info& u = adev->firmware.ucode[id];
  return u64(u.tmr_mc_addr_hi) << 32 | u.tmr_mc_addr_lo;
}

zeduve_fw_shared* shared(zeduve_device* adev, u32 i) { return adev->vcn.inst[i].fw_shared(); }

// These two bracket each reprogramming of a ring: the flag is raised in the shared memory before
// the base, size and pointers change and dropped once they agree again. The other bits of the mode
// byte are kept.
void set_reset(u8& mode) { mode |= FW_QUEUE_RING_RESET; }
// The complement is computed as an int, so the cast brings it back to the eight bits of the mode
// byte.
void clear_reset(u8& mode) { mode &= static_cast<u8>(~FW_QUEUE_RING_RESET); }

}  // namespace

// Builds the ring control word from fixed bits plus the base-2 logarithm of the ring size in
// bytes, rounded up. A 4096-byte ring gives n = 12 and 0x1101010C; 5000 bytes give n = 13. Sizes 0
// and 1 both give n = 0.
u32 vcn_v3_0_rb_cntl(u32 ring_size_bytes) {
  // The comparison is done in 64 bits, so the shift stays defined for each n the loop can reach.
  u32 n = 0;
  while (n < 32 && (u64(1) << n) < ring_size_bytes) ++n;
  return 0x11010100u | (n & 0x1F);
}

// --- clock gating ----------------------------------------------------------------------------

void vcn_v3_0_enable_clock_gating(zeduve_device* adev, u32 i) {
  // Bit 0 is added when MGCG is supported but is not cleared otherwise, unlike in the disable
  // path, which sets it either way.
  u32 v = rd(adev, i, vcn3_mmUVD_CGC_CTRL) | 0x104;
  if (mgcg(adev)) v |= 1;
  wr(adev, i, vcn3_mmUVD_CGC_CTRL, v);
  // 0xBFFFF800 covers bits 11 to 29 and bit 31. It is the exact complement of the 0x400007FF keep
  // mask in the disable path, so the two functions set and clear the same bits and must be changed
  // together.
  rmw(adev, i, vcn3_mmUVD_CGC_CTRL, ~0u, 0xBFFFF800);
  // This value likewise mirrors the disable path: 0x3003FFBF is the complement of 0xCFFC0040.
  rmw(adev, i, vcn3_mmUVD_SUVD_CGC_CTRL, ~0u, 0x3003FFBF);
}

// Called by the static start before the block is programmed; the static stop undoes it with the
// enable function. The mode bits are set first, then the gates are opened, then the per-unit
// control bits are cleared.
void vcn_v3_0_disable_clock_gating(zeduve_device* adev, u32 i) {
  u32 v = rd(adev, i, vcn3_mmUVD_CGC_CTRL);
  v = mgcg(adev) ? v | 1 : v & ~1u;
  wr(adev, i, vcn3_mmUVD_CGC_CTRL, v | 0x104);
  // The keep mask clears bits 0 to 18 and bit 20. The wait that follows compares the whole
  // register with zero, and its result is dropped, so a timeout does not stop the start.
  rmw(adev, i, vcn3_mmUVD_CGC_GATE, 0xFFE80000, 0);
  (void)wait(adev, i, vcn3_mmUVD_CGC_GATE, "mmUVD_CGC_GATE", 0, 0xFFFFFFFF);
  rmw(adev, i, vcn3_mmUVD_CGC_CTRL, 0x400007FF, 0);
  // The OR value has all bits but bit 14, which therefore keeps whatever value it had.
  rmw(adev, i, vcn3_mmUVD_SUVD_CGC_GATE, ~0u, ~0x4000u);
  rmw(adev, i, vcn3_mmUVD_SUVD_CGC_GATE2, ~0u, 0x1F);
  rmw(adev, i, vcn3_mmUVD_SUVD_CGC_CTRL, 0xCFFC0040, 0);
}

// --- static power gating ---------------------------------------------------------------------

namespace {

// Both branches write a power state machine configuration and wait for the matching status. The
// status mask 0x3F3FFFFF leaves out bits 22, 23, 30 and 31. A timeout is ignored here; a VCPU that
// fails to come up is caught later by the start's own polling.
void power_up(zeduve_device* adev, u32 i) {
  if (pg(adev)) {
    wr(adev, i, vcn3_mmUVD_PGFSM_CONFIG, 0x2A2A9AA5);
    (void)wait(adev, i, vcn3_mmUVD_PGFSM_STATUS, "mmUVD_PGFSM_STATUS", 0x2A2A8AA0, 0x3F3FFFFF);
  } else {
    // Without power gating support a different configuration is used and the status is expected to
    // read zero in the compared bits.
    wr(adev, i, vcn3_mmUVD_PGFSM_CONFIG, 0x15155555);
    (void)wait(adev, i, vcn3_mmUVD_PGFSM_STATUS, "mmUVD_PGFSM_STATUS", 0, 0x3F3FFFFF);
  }
  // Bits 0, 1 and 8 are replaced as a group: with power gating they become 0x102, without it they
  // become 0. A status of 0x001 thus turns into 0x102 or 0x000.
  rmw(adev, i, vcn3_mmUVD_POWER_STATUS, ~0x103u, pg(adev) ? 0x102 : 0);
}

// Without power gating support nothing is written, so the instance stays powered after a stop.
void power_down(zeduve_device* adev, u32 i) {
  if (!pg(adev)) return;
  // The two low status bits are set to 1 before the state machine is told to switch off; power_up
  // moves them to 2 again.
  rmw(adev, i, vcn3_mmUVD_POWER_STATUS, ~3u, 1);
  wr(adev, i, vcn3_mmUVD_PGFSM_CONFIG, 0x2A2AAAAA);
  (void)wait(adev, i, vcn3_mmUVD_PGFSM_STATUS, "mmUVD_PGFSM_STATUS", 0x2A2AAAAA, 0x3F3FFFFF);
}

// The VCPU's memory windows as register writes.
void vcn_v3_0_mc_resume(zeduve_device* adev, u32 i) {
  zeduve_vcn_inst& in = adev->vcn.inst[i];
  const u32 size = fw_window(adev);
  // The offset says where the stack starts inside the instance's own buffer. When the PSP loads
  // the firmware, the image sits in the TMR and the buffer begins with the stack, so it is 0.
  // Otherwise the image comes first: a file of 300000 bytes gives a window of 303104 bytes, and
  // the stack starts there.
  u32 offset;
  if (psp_loads(adev)) {
    const u64 t = tmr_addr(adev, ZEDUVE_UCODE_ID_VCN + i);
    wr(adev, i, vcn3_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW, lo(t));
    wr(adev, i, vcn3_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH, hi(t));
    wr(adev, i, vcn3_mmUVD_VCPU_CACHE_OFFSET0, 0);
    offset = 0;
  } else {
    wr(adev, i, vcn3_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW, lo(in.gpu_addr));
    wr(adev, i, vcn3_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH, hi(in.gpu_addr));
    wr(adev, i, vcn3_mmUVD_VCPU_CACHE_OFFSET0, 0x20);
    offset = size;
  }
  wr(adev, i, vcn3_mmUVD_VCPU_CACHE_SIZE0, size);
  // Windows 1 and 2 are laid end to end: the stack, then the context directly behind it. The same
  // layout is repeated in the DPG start and in the scheduler table, so a change here has to be
  // made in all three places.
  wr(adev, i, vcn3_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_LOW, lo(in.gpu_addr + offset));
  wr(adev, i, vcn3_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_HIGH, hi(in.gpu_addr + offset));
  wr(adev, i, vcn3_mmUVD_VCPU_CACHE_OFFSET1, 0);
  wr(adev, i, vcn3_mmUVD_VCPU_CACHE_SIZE1, ZEDUVE_VCN_STACK_SIZE);
  wr(adev, i, vcn3_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_LOW, lo(in.gpu_addr + offset + ZEDUVE_VCN_STACK_SIZE));
  wr(adev, i, vcn3_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_HIGH, hi(in.gpu_addr + offset + ZEDUVE_VCN_STACK_SIZE));
  wr(adev, i, vcn3_mmUVD_VCPU_CACHE_OFFSET2, 0);
  wr(adev, i, vcn3_mmUVD_VCPU_CACHE_SIZE2, ZEDUVE_VCN_CONTEXT_SIZE);
  // The non-cached window exposes 4 KB at fw_shared_gpu_addr, the shared structure that carries
  // the queue modes and the decode ring pointers.
  wr(adev, i, vcn3_mmUVD_LMI_VCPU_NC0_64BIT_BAR_LOW, lo(in.fw_shared_gpu_addr));
  wr(adev, i, vcn3_mmUVD_LMI_VCPU_NC0_64BIT_BAR_HIGH, hi(in.fw_shared_gpu_addr));
  wr(adev, i, vcn3_mmUVD_VCPU_NONCACHE_OFFSET0, 0);
  wr(adev, i, vcn3_mmUVD_VCPU_NONCACHE_SIZE0, 0x1000);
}

// Waits for the VCPU to report itself up: bit 1 of the status within 100
// reads 10 ms apart.
bool vcpu_up(zeduve_device* adev, u32 i) {
  for (int k = 0; k < 100; ++k) {
    // This is the bit that kStatusIdle names. The busy bit that the start sets beforehand is bit
    // 2, so it cannot be taken for an answer.
    if (rd(adev, i, vcn3_mmUVD_STATUS) & 2) return true;
    msleep(10);
  }
  // A failing call has slept 100 times 10 ms, at least a second. The static start makes up to ten
  // such calls, so a dead VCPU holds its caller for ten seconds or more.
  return false;
}

// Register offsets of one encode ring, so that the loops can program either ring by index with the
// same code.
struct enc_regs {
  u32 base_lo, base_hi, size, rptr, wptr;
};
// The table has two entries, which is why the loops that index it stop at j < 2 even if
// num_enc_rings is larger. Entry 0 pairs with the general purpose queue mode and entry 1 with the
// low latency one, as enc_mode selects them.
constexpr enc_regs kEnc[2] = {
    {vcn3_mmUVD_RB_BASE_LO, vcn3_mmUVD_RB_BASE_HI, vcn3_mmUVD_RB_SIZE, vcn3_mmUVD_RB_RPTR, vcn3_mmUVD_RB_WPTR},
    {vcn3_mmUVD_RB_BASE_LO2, vcn3_mmUVD_RB_BASE_HI2, vcn3_mmUVD_RB_SIZE2, vcn3_mmUVD_RB_RPTR2, vcn3_mmUVD_RB_WPTR2},
};

// Returns a reference into the shared memory, so setting or clearing the reset flag through it
// changes what the firmware reads and not a copy.
u8& enc_mode(zeduve_device* adev, u32 i, u32 j) {
  zeduve_fw_shared_multi_queue& q = shared(adev, i)->multi_queue;
  return j ? q.encode_lowlatency_queue_mode : q.encode_generalpurpose_queue_mode;
}

}  // namespace

// Brings one instance up with static power gating: power, clocks, memory controller and windows,
// release of the VCPU, then the rings. Returns 0, or -1 when the VCPU never reports up; in that
// case the rings stay unprogrammed and the instance is left powered with its clocks ungated.
int vcn_v3_0_start_spg(zeduve_device* adev, u32 i) {
  zeduve_vcn_inst& in = adev->vcn.inst[i];
  power_up(adev, i);
  // The busy bit stays set while the block is being programmed and is cleared once the VCPU
  // answers.
  rmw(adev, i, vcn3_mmUVD_STATUS, ~0u, kStatusBusy);
  vcn_v3_0_disable_clock_gating(adev, i);

  // Bit 9 of VCPU_CNTL is set here and cleared again by the stop. Interrupts are masked next
  // through bit 1 of MASTINT_EN and are enabled again only when the VCPU is up.
  rmw(adev, i, vcn3_mmUVD_VCPU_CNTL, ~0u, 0x200);
  rmw(adev, i, vcn3_mmUVD_MASTINT_EN, ~2u, 0);
  // This bit and the two soft reset bits of the next line, 2 and 13, are the ones the stop sets; a
  // restart has to clear them before the memory interface can be used.
  rmw(adev, i, vcn3_mmUVD_LMI_CTRL2, ~0x100u, 0);
  rmw(adev, i, vcn3_mmUVD_SOFT_RESET, ~0x2004u, 0);
  rmw(adev, i, vcn3_mmUVD_LMI_CTRL, ~0u, 0x203100);
  // The field in bits 3 to 5 is replaced by 2, since 0x10 is 2 shifted left by 3.
  rmw(adev, i, vcn3_mmUVD_MPC_CNTL, ~0x38u, 0x10);
  wr(adev, i, vcn3_mmUVD_MPC_SET_MUXA0, 0x40C2040);
  wr(adev, i, vcn3_mmUVD_MPC_SET_MUXB0, 0x40C2040);
  wr(adev, i, vcn3_mmUVD_MPC_SET_MUX, 0x88);

  // The windows have to be in place before bit 28 of VCPU_CNTL is cleared below, because the VCPU
  // starts running from them.
  vcn_v3_0_mc_resume(adev, i);
  wr(adev, i, vcn3_mmUVD_GFX10_ADDR_CONFIG, adev->gfx.config.gb_addr_config);

  rmw(adev, i, vcn3_mmUVD_RB_ARB_CTRL, ~8u, 0);
  // Clearing bit 28 releases the VCPU; the polling loop starts right after it.
  rmw(adev, i, vcn3_mmUVD_VCPU_CNTL, ~0x10000000u, 0);

  bool up = false;
  // Each failed attempt pulses bit 28 for about 10 ms and allows another 10 ms before polling
  // again. The pulse also follows the tenth failure, after which the function gives up.
  for (int attempt = 0; attempt < 10; ++attempt) {
    up = vcpu_up(adev, i);
    if (up) break;
    DRM_ERROR("VCN[%d] decode not responding, trying to reset the VCPU!!!\n", i);
    rmw(adev, i, vcn3_mmUVD_VCPU_CNTL, ~0u, 0x10000000);
    msleep(10);
    rmw(adev, i, vcn3_mmUVD_VCPU_CNTL, ~0x10000000u, 0);
    msleep(10);
  }
  if (!up) {
    DRM_ERROR("VCN[%d] decode not responding, giving up!!!\n", i);
    return -1;
  }

  rmw(adev, i, vcn3_mmUVD_MASTINT_EN, ~0u, 2);
  rmw(adev, i, vcn3_mmUVD_STATUS, ~kStatusBusy, 0);
  wr(adev, i, vcn3_mmUVD_LMI_RBC_RB_VMID, 0);

  zeduve_fw_shared* fw = shared(adev, i);
  zeduve_ring* ring = in.ring_dec();
  wr(adev, i, vcn3_mmUVD_RBC_RB_CNTL, vcn_v3_0_rb_cntl(ring->ring_size));
  // From here until the flag is cleared the ring registers and the shared copy may disagree, and
  // the flag tells the firmware that the queue is being reset.
  set_reset(fw->multi_queue.decode_queue_mode);
  wr(adev, i, vcn3_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW, lo(ring->gpu_addr));
  wr(adev, i, vcn3_mmUVD_LMI_RBC_RB_64BIT_BAR_HIGH, hi(ring->gpu_addr));
  wr(adev, i, vcn3_mmUVD_RBC_RB_RPTR, 0);
  wr(adev, i, vcn3_mmUVD_SCRATCH2, 0);
  // The write pointer is taken from the read pointer just zeroed, so the ring starts empty. The
  // driver's copy, the hardware register and the shared copy must all hold the same value before
  // the reset flag is dropped.
  ring->wptr = rd(adev, i, vcn3_mmUVD_RBC_RB_RPTR);
  wr(adev, i, vcn3_mmUVD_RBC_RB_WPTR, lo(ring->wptr));
  fw->rb.wptr = lo(ring->wptr);
  clear_reset(fw->multi_queue.decode_queue_mode);

  if (!no_enc(adev)) {
    for (u32 j = 0; j < 2 && j < adev->vcn.num_enc_rings; ++j) {
      zeduve_ring* e = in.ring_enc(j);
      u8& mode = enc_mode(adev, i, j);
      set_reset(mode);
      // Both pointers get the driver's current write pointer, so the ring is empty but keeps its
      // position. The DPG pause path differs: it restarts the encode rings at 0.
      wr(adev, i, kEnc[j].rptr, lo(e->wptr));
      wr(adev, i, kEnc[j].wptr, lo(e->wptr));
      wr(adev, i, kEnc[j].base_lo, lo(e->gpu_addr));
      wr(adev, i, kEnc[j].base_hi, hi(e->gpu_addr));
      // The size register counts dwords, so a 4096-byte ring is written as 1024.
      wr(adev, i, kEnc[j].size, e->ring_size / 4);
      clear_reset(mode);
    }
  }
  return 0;
}

// Takes the steps of the start back in order: wait for idle, drain and stall memory traffic, hold
// the VCPU, reset, gate clocks, remove power. A wait that fails returns its error at once, leaving
// the later steps undone, so the instance stays powered.
int vcn_v3_0_stop_spg(zeduve_device* adev, u32 i) {
  // Mask 7 covers the busy bit as well, so the status must read exactly 2 in its low three bits:
  // idle set and busy clear.
  int r = wait(adev, i, vcn3_mmUVD_STATUS, "mmUVD_STATUS", kStatusIdle, 7);
  if (r) return r;
  r = wait(adev, i, vcn3_mmUVD_LMI_STATUS, "mmUVD_LMI_STATUS", 0xF, 0xF);
  if (r) return r;
  // New memory requests are stalled only after the outstanding ones have drained; the next wait
  // then needs both bits 6 and 9 (0x240) to be set.
  rmw(adev, i, vcn3_mmUVD_LMI_CTRL2, ~0u, 0x100);
  r = wait(adev, i, vcn3_mmUVD_LMI_STATUS, "mmUVD_LMI_STATUS", 0x240, 0x240);
  if (r) return r;
  rmw(adev, i, vcn3_mmUVD_RB_ARB_CTRL, ~0u, 8);
  // The VCPU is put back into reset through bit 28 before bit 9 is taken away.
  rmw(adev, i, vcn3_mmUVD_VCPU_CNTL, ~0u, 0x10000000);
  rmw(adev, i, vcn3_mmUVD_VCPU_CNTL, ~0x200u, 0);
  rmw(adev, i, vcn3_mmUVD_SOFT_RESET, ~0u, 0x2000);
  rmw(adev, i, vcn3_mmUVD_SOFT_RESET, ~0u, 4);
  wr(adev, i, vcn3_mmUVD_STATUS, 0);
  // Clock gating is programmed before power_down, while the registers still belong to a powered
  // block.
  vcn_v3_0_enable_clock_gating(adev, i);
  power_down(adev, i);
  return 0;
}

// --- dynamic power gating --------------------------------------------------------------------

namespace {

// One DPG write of an instance's register, through its own port or table.
void dpg(zeduve_device* adev, u32 i, u32 off, u32 v, bool indirect) {
  zeduve_vcn_dpg_write(adev, i, reg(adev, i, off), v, 0, indirect, reg(adev, i, vcn3_mmUVD_DPG_LMA_DATA),
                       reg(adev, i, vcn3_mmUVD_DPG_LMA_CTL));
}

}  // namespace

// Starts one instance with dynamic power gating. The setup goes through dpg(), which either writes
// it directly or, when indirect is set, collects it in a table handed to the PSP in one piece. The
// decode ring is then programmed with plain register writes in both cases. The function returns 0
// throughout and does not wait for the VCPU.
int vcn_v3_0_start_dpg_mode(zeduve_device* adev, u32 i, bool indirect) {
  zeduve_vcn_inst& in = adev->vcn.inst[i];
  rmw(adev, i, vcn3_mmUVD_POWER_STATUS, ~3u, 1);
  // Bits 2 and 8 are added to the status; the DPG stop clears bit 2 again.
  rmw(adev, i, vcn3_mmUVD_POWER_STATUS, ~0u, 0x104);
  // The cursor is put back to the start of the table so that each start builds a fresh list
  // instead of adding to the previous one.
  if (indirect) in.dpg_sram_curr_addr = static_cast<u32*>(in.dpg_sram_cpu_addr);

  dpg(adev, i, vcn3_mmUVD_CGC_CTRL, 0x104 | (mgcg(adev) ? 1 : 0), indirect);
  dpg(adev, i, vcn3_mmUVD_CGC_GATE, 0, indirect);
  dpg(adev, i, vcn3_mmUVD_SUVD_CGC_GATE, 1, indirect);
  dpg(adev, i, vcn3_mmUVD_SUVD_CGC_CTRL, 0, indirect);
  // This value and the 0x0FF00200 written near the end differ in bit 28 alone: the VCPU is held in
  // reset while the windows are set up and released afterwards.
  dpg(adev, i, vcn3_mmUVD_VCPU_CNTL, 0x1FF00200, indirect);
  dpg(adev, i, vcn3_mmUVD_MASTINT_EN, 0, indirect);
  dpg(adev, i, vcn3_mmUVD_LMI_CTRL, 0x307308, indirect);
  dpg(adev, i, vcn3_mmUVD_MPC_CNTL, 0x10, indirect);
  dpg(adev, i, vcn3_mmUVD_MPC_SET_MUXA0, 0x40C2040, indirect);
  dpg(adev, i, vcn3_mmUVD_MPC_SET_MUXB0, 0x40C2040, indirect);
  dpg(adev, i, vcn3_mmUVD_MPC_SET_MUX, 0x88, indirect);

  // The VCPU windows.
  const bool psp = psp_loads(adev);
  // With a table, some window values are written as 0: window 0's address when the PSP loads the
  // firmware, window 0's size, and window 1's address. Window 2 gets its real address in each
  // mode. Without a table the values match those of the static start.
  const u32 size = fw_window(adev);
  const u32 offset = psp ? 0 : size;
  const u64 win0 = psp ? (indirect ? 0 : tmr_addr(adev, ZEDUVE_UCODE_ID_VCN + i)) : in.gpu_addr;
  const u64 win1 = indirect ? 0 : in.gpu_addr + offset;
  const u64 win2 = in.gpu_addr + offset + ZEDUVE_VCN_STACK_SIZE;
  dpg(adev, i, vcn3_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW, lo(win0), indirect);
  dpg(adev, i, vcn3_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH, hi(win0), indirect);
  dpg(adev, i, vcn3_mmUVD_VCPU_CACHE_OFFSET0, psp ? 0 : 0x20, indirect);
  dpg(adev, i, vcn3_mmUVD_VCPU_CACHE_SIZE0, indirect ? 0 : size, indirect);
  dpg(adev, i, vcn3_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_LOW, lo(win1), indirect);
  dpg(adev, i, vcn3_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_HIGH, hi(win1), indirect);
  dpg(adev, i, vcn3_mmUVD_VCPU_CACHE_OFFSET1, 0, indirect);
  dpg(adev, i, vcn3_mmUVD_VCPU_CACHE_SIZE1, ZEDUVE_VCN_STACK_SIZE, indirect);
  dpg(adev, i, vcn3_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_LOW, lo(win2), indirect);
  dpg(adev, i, vcn3_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_HIGH, hi(win2), indirect);
  dpg(adev, i, vcn3_mmUVD_VCPU_CACHE_OFFSET2, 0, indirect);
  dpg(adev, i, vcn3_mmUVD_VCPU_CACHE_SIZE2, ZEDUVE_VCN_CONTEXT_SIZE, indirect);
  dpg(adev, i, vcn3_mmUVD_LMI_VCPU_NC0_64BIT_BAR_LOW, lo(in.fw_shared_gpu_addr), indirect);
  dpg(adev, i, vcn3_mmUVD_LMI_VCPU_NC0_64BIT_BAR_HIGH, hi(in.fw_shared_gpu_addr), indirect);
  dpg(adev, i, vcn3_mmUVD_VCPU_NONCACHE_OFFSET0, 0, indirect);
  dpg(adev, i, vcn3_mmUVD_VCPU_NONCACHE_SIZE0, 0x1000, indirect);

  dpg(adev, i, vcn3_mmUVD_GFX10_ADDR_CONFIG, adev->gfx.config.gb_addr_config, indirect);
  dpg(adev, i, vcn3_mmUVD_REG_XX_MASK, 0x10, indirect);
  dpg(adev, i, vcn3_mmUVD_RBC_XX_IB_REG_CHECK, 3, indirect);
  dpg(adev, i, vcn3_mmUVD_LMI_CTRL2, 0, indirect);
  dpg(adev, i, vcn3_mmUVD_RB_ARB_CTRL, 0, indirect);
  // Releases the VCPU now that the windows are in place, and the master interrupt bit is enabled
  // after it.
  dpg(adev, i, vcn3_mmUVD_VCPU_CNTL, 0xFF00200, indirect);
  dpg(adev, i, vcn3_mmUVD_MASTINT_EN, 2, indirect);
  // Written again so that the table always ends with it.
  dpg(adev, i, vcn3_mmUVD_VCPU_CNTL, 0xFF00200, indirect);

  // The table has no effect until it is handed over, so this must follow the last dpg() call and
  // come before the ring is programmed.
  if (indirect)
    (void)psp_update_vcn_sram(adev, static_cast<int>(i), in.dpg_sram_gpu_addr,
                              static_cast<int>(zeduve_vcn_dpg_sram_bytes(adev, i)));

  zeduve_fw_shared* fw = shared(adev, i);
  zeduve_ring* ring = in.ring_dec();
  wr(adev, i, vcn3_mmUVD_RBC_RB_CNTL, vcn_v3_0_rb_cntl(ring->ring_size));
  // Bit 31 is held set while the ring registers change and is cleared as the last step; the pause
  // path uses the same bracket.
  rmw(adev, i, vcn3_mmUVD_POWER_STATUS, ~0u, 0x80000000u);
  set_reset(fw->multi_queue.decode_queue_mode);
  wr(adev, i, vcn3_mmUVD_RBC_RB_WPTR_CNTL, 0);
  // The high address half is shifted right by two here, while the base address registers below
  // take it whole. A ring at 0x400000000 has a high half of 4 and writes 1.
  wr(adev, i, vcn3_mmUVD_RBC_RB_RPTR_ADDR, hi(ring->gpu_addr) >> 2);
  wr(adev, i, vcn3_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW, lo(ring->gpu_addr));
  wr(adev, i, vcn3_mmUVD_LMI_RBC_RB_64BIT_BAR_HIGH, hi(ring->gpu_addr));
  wr(adev, i, vcn3_mmUVD_RBC_RB_RPTR, 0);
  wr(adev, i, vcn3_mmUVD_SCRATCH2, 0);
  ring->wptr = rd(adev, i, vcn3_mmUVD_RBC_RB_RPTR);
  wr(adev, i, vcn3_mmUVD_RBC_RB_WPTR, lo(ring->wptr));
  // The shared read pointer is cleared too, because the pause path later loads the decode ring
  // registers from this shared pair.
  fw->rb.rptr = 0;
  fw->rb.wptr = lo(ring->wptr);
  clear_reset(fw->multi_queue.decode_queue_mode);
  rmw(adev, i, vcn3_mmUVD_POWER_STATUS, ~0x80000000u, 0);
  return 0;
}

// Lets the rings drain before dynamic power gating is switched off. Each wait result is dropped
// and 0 is returned, so a stuck ring delays the stop but does not prevent it.
int vcn_v3_0_stop_dpg_mode(zeduve_device* adev, u32 i) {
  // The engine is unpaused first; when it already is, the call returns without touching a
  // register.
  dpg_pause_state st{VCN_DPG_STATE__UNPAUSE, 0};
  (void)vcn_v3_0_pause_dpg_mode(adev, static_cast<int>(i), &st);
  (void)wait(adev, i, vcn3_mmUVD_POWER_STATUS, "mmUVD_POWER_STATUS", 1, 3);
  // Each ring is drained by sampling its write pointer once and waiting for the read pointer to
  // reach it. Work submitted after the sample is not waited for, so submissions must have ended
  // before this call.
  u32 tmp = rd(adev, i, vcn3_mmUVD_RB_WPTR);
  (void)wait(adev, i, vcn3_mmUVD_RB_RPTR, "mmUVD_RB_RPTR", tmp, 0xFFFFFFFF);
  tmp = rd(adev, i, vcn3_mmUVD_RB_WPTR2);
  (void)wait(adev, i, vcn3_mmUVD_RB_RPTR2, "mmUVD_RB_RPTR2", tmp, 0xFFFFFFFF);
  // Bit 31 is stripped because the read pointer is compared over all 32 bits and has to equal the
  // bare position.
  tmp = rd(adev, i, vcn3_mmUVD_RBC_RB_WPTR) & 0x7FFFFFFF;
  (void)wait(adev, i, vcn3_mmUVD_RBC_RB_RPTR, "mmUVD_RBC_RB_RPTR", tmp, 0xFFFFFFFF);
  (void)wait(adev, i, vcn3_mmUVD_POWER_STATUS, "mmUVD_POWER_STATUS", 1, 3);
  rmw(adev, i, vcn3_mmUVD_POWER_STATUS, ~4u, 0);
  return 0;
}

// --- the block's power gating ----------------------------------------------------------------

int vcn_v3_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state) {
  zeduve_vcn& vcn = adev->vcn;
  // A virtual function starts its instances through vcn_v3_0_start_sriov, so no register is
  // touched here and the state is recorded as ungated whatever was asked.
  if (zeduve_sriov_vf(adev)) {
    vcn.cur_state = DOV_PG_STATE_UNGATE;
    return 0;
  }
  // A repeated request does nothing, which keeps a running instance from being started a second
  // time.
  if (state == vcn.cur_state) return 0;
  const bool dpg_mode = zeduve_vcn_dpg_supported(adev);
  if (state == DOV_PG_STATE_GATE) {
    for (u32 i = 0; i < vcn.num_vcn_inst; ++i) {
      if (harvested(adev, i)) continue;
      if (dpg_mode) {
        (void)vcn_v3_0_stop_dpg_mode(adev, i);
      } else {
        const int r = vcn_v3_0_stop_spg(adev, i);
        // An error leaves cur_state as it was, so the same request is carried out again next time,
        // over all instances from the first one on.
        if (r) return r;
      }
    }
    if (adev->dpm_enabled) zeduve_dpm_enable_uvd(adev, false);
  } else {
    // The power manager is told before the instances start, and on the gating side after they have
    // stopped, so the block is enabled there for as long as it runs.
    if (adev->dpm_enabled) zeduve_dpm_enable_uvd(adev, true);
    for (u32 i = 0; i < vcn.num_vcn_inst; ++i) {
      if (harvested(adev, i)) continue;
      if (dpg_mode) {
        (void)vcn_v3_0_start_dpg_mode(adev, i, vcn.indirect_sram);
      } else {
        const int r = vcn_v3_0_start_spg(adev, i);
        if (r) return r;
      }
    }
  }
  vcn.cur_state = state;
  return 0;
}

// --- DPG pause ---------------------------------------------------------------------------------

int vcn_v3_0_pause_dpg_mode(zeduve_device* adev, int inst_idx, dpg_pause_state* new_state) {
  const u32 i = static_cast<u32>(inst_idx);
  zeduve_vcn_inst& in = adev->vcn.inst[i];
  // The cached state decides, not the register, so any other writer of UVD_DPG_PAUSE would leave
  // the two out of step.
  if (in.pause_state.fw_based == new_state->fw_based) return 0;
  DRM_DEBUG("dpg pause state changed %d -> %d", in.pause_state.fw_based, new_state->fw_based);
  // Bit 2 is the request and bit 3 the acknowledgement: pausing writes base | 4 and then waits for
  // 8. Both are removed from the value read so that an old acknowledgement is not written back.
  const u32 base = rd(adev, i, vcn3_mmUVD_DPG_PAUSE) & ~0xCu;
  if (new_state->fw_based == VCN_DPG_STATE__PAUSE) {
    if (!wait(adev, i, vcn3_mmUVD_POWER_STATUS, "mmUVD_POWER_STATUS", 1, 3)) {
      wr(adev, i, vcn3_mmUVD_DPG_PAUSE, base | 4);
      (void)wait(adev, i, vcn3_mmUVD_DPG_PAUSE, "mmUVD_DPG_PAUSE", 8, 8);
      rmw(adev, i, vcn3_mmUVD_POWER_STATUS, ~0u, 0x80000000u);
      // The encode rings are programmed here rather than in the DPG start, which sets up the
      // decode ring alone. The first lines of the loop raise the reset flag before the write
      // pointer is put back to 0.
      if (!no_enc(adev)) {
        zeduve_fw_shared* fw = shared(adev, i);
        for (u32 j = 0; j < 2 && j < adev->vcn.num_enc_rings; ++j) {
          zeduve_ring* e = in.ring_enc(j);
          u8& mode = enc_mode(adev, i, j);
          set_reset(mode);
          e->wptr = 0;
          wr(adev, i, kEnc[j].base_lo, lo(e->gpu_addr));
          wr(adev, i, kEnc[j].base_hi, hi(e->gpu_addr));
          wr(adev, i, kEnc[j].size, e->ring_size / 4);
          wr(adev, i, kEnc[j].rptr, 0);
          wr(adev, i, kEnc[j].wptr, 0);
          clear_reset(mode);
        }
        // The decode ring goes on where it was: its pointers are restored from the copies in
        // shared memory, while the encode rings begin again at 0.
        wr(adev, i, vcn3_mmUVD_RBC_RB_RPTR, fw->rb.rptr);
        wr(adev, i, vcn3_mmUVD_RBC_RB_WPTR, fw->rb.wptr);
      }
      rmw(adev, i, vcn3_mmUVD_POWER_STATUS, ~0x80000000u, 0);
      (void)wait(adev, i, vcn3_mmUVD_POWER_STATUS, "mmUVD_POWER_STATUS", 2, 3);
    }
  } else {
    // Clearing the request is enough to unpause, and no acknowledgement is awaited.
    wr(adev, i, vcn3_mmUVD_DPG_PAUSE, base);
  }
  in.pause_state.fw_based = new_state->fw_based;
  return 0;
}

// --- the virtual-function start ------------------------------------------------------------------

namespace {

// The scheduler's registers, segment 0 of the first instance.
u32 rd0(zeduve_device* adev, u32 off) { return soc15_rlc_rreg(adev, reg0(adev, off), 0, UVD_HWIP); }
void wr0(zeduve_device* adev, u32 off, u32 v) { soc15_rlc_wreg(adev, reg0(adev, off), v, 0, UVD_HWIP); }

// Appends the command records of one instance's list (at most 2 x 46
// dwords after the header: far inside the 4 KB table, which the writer
// never leaves anyway).
struct table_writer {
  // The device and the instance are kept so that the methods can turn a register offset into the
  // full address that the scheduler's records carry.
  zeduve_device* adev;
  u32 inst;
  mmsch_v1_0_writer w;
  void write(u32 off, u32 v) { w.write(reg(adev, inst, off), v); }
  // The order is data, then mask, whereas the direct rmw of the internal header takes the keep
  // mask first and the value second. Take care when moving a line between the two kinds of
  // program.
  void rmw(u32 off, u32 data, u32 mask) { w.rmw(reg(adev, inst, off), data, mask); }
  void end() { w.end(); }
};

// Decides whether a ring may be used after the scheduler has finished. A ring the hypervisor
// disables is marked not ready and its pointers are left alone; the others restart at 0.
void commit_ready(zeduve_device* adev, zeduve_ring* ring, vcn_ring_type type, u32 i) {
  if (zeduve_vcn_is_disabled_vcn(adev, type, i)) {
    ring->sched.ready = false;
    dev_info(adev->dev, "zeduve: ring %s is disabled by hypervisor\n", ring->name);
    return;
  }
  ring->wptr = 0;
  ring->wptr_old = 0;
  // set_wptr gets nothing but the ring, so the pointers must be zeroed before the call.
  ring->funcs->set_wptr(ring);
  ring->sched.ready = true;
}

}  // namespace

// Builds one command list per usable instance behind a header in the shared table, gives the table
// to the scheduler and waits for its answer. Returns -EINVAL without a table and -EBUSY without an
// answer; the rings become ready only after success.
int vcn_v3_0_start_sriov(zeduve_device* adev) {
  zeduve_vcn& vcn = adev->vcn;
  u32* t = static_cast<u32*>(adev->virt.mm_table_cpu_addr);
  if (!t) return -EINVAL;
  // The header is built aside and copied in once every list is written.
  mmsch_v3_0_init_header header{};
  header.version = MMSCH_VERSION_3_0;
  // Offsets and sizes count dwords. The total begins with the header's own length, so it also
  // gives the place of the next list: with lists of 90 dwords each, the first starts at
  // MMSCH_HEADER_DWORDS, the second 90 later, and the total ends 180 above the header.
  header.total_size = MMSCH_HEADER_DWORDS;
  const u32 size = fw_window(adev);
  const bool psp = psp_loads(adev);
  u32 pos = MMSCH_HEADER_DWORDS;
  for (u32 i = 0; i < vcn.num_vcn_inst && i < MMSCH_V3_0_MAX_INSTANCES; ++i) {
    // A harvested instance gets no list, and its header entry stays zero from the initialisation.
    if (harvested(adev, i)) continue;
    zeduve_vcn_inst& in = vcn.inst[i];
    table_writer w{adev, i, {t, pos, pos, false}};
    w.rmw(vcn3_mmUVD_STATUS, kStatusBusy, ~kStatusBusy);
    // Same window layout as in the direct start, written as records because the scheduler carries
    // out the register accesses.
    u32 offset;
    if (psp) {
      const u64 a = tmr_addr(adev, ZEDUVE_UCODE_ID_VCN + i);
      w.write(vcn3_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW, lo(a));
      w.write(vcn3_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH, hi(a));
      w.write(vcn3_mmUVD_VCPU_CACHE_OFFSET0, 0);
      offset = 0;
    } else {
      w.write(vcn3_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW, lo(in.gpu_addr));
      w.write(vcn3_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH, hi(in.gpu_addr));
      w.write(vcn3_mmUVD_VCPU_CACHE_OFFSET0, 0x20);
      offset = size;
    }
    w.write(vcn3_mmUVD_VCPU_CACHE_SIZE0, size);
    w.write(vcn3_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_LOW, lo(in.gpu_addr + offset));
    w.write(vcn3_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_HIGH, hi(in.gpu_addr + offset));
    w.write(vcn3_mmUVD_VCPU_CACHE_OFFSET1, 0);
    w.write(vcn3_mmUVD_VCPU_CACHE_SIZE1, ZEDUVE_VCN_STACK_SIZE);
    w.write(vcn3_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_LOW, lo(in.gpu_addr + offset + ZEDUVE_VCN_STACK_SIZE));
    w.write(vcn3_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_HIGH, hi(in.gpu_addr + offset + ZEDUVE_VCN_STACK_SIZE));
    w.write(vcn3_mmUVD_VCPU_CACHE_OFFSET2, 0);
    w.write(vcn3_mmUVD_VCPU_CACHE_SIZE2, ZEDUVE_VCN_CONTEXT_SIZE);
    for (u32 j = 0; j < vcn.num_enc_rings; ++j) {
      zeduve_ring* e = in.ring_enc(j);
      e->wptr = 0;
      w.write(vcn3_mmUVD_RB_BASE_LO, lo(e->gpu_addr));
      w.write(vcn3_mmUVD_RB_BASE_HI, hi(e->gpu_addr));
      w.write(vcn3_mmUVD_RB_SIZE, e->ring_size / 4);
    }
    zeduve_ring* ring = in.ring_dec();
    ring->wptr = 0;
    w.write(vcn3_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW, lo(ring->gpu_addr));
    w.write(vcn3_mmUVD_LMI_RBC_RB_64BIT_BAR_HIGH, hi(ring->gpu_addr));
    w.write(vcn3_mmUVD_RBC_RB_CNTL, vcn_v3_0_rb_cntl(ring->ring_size));
    // The closing record goes in before the length is taken, so it is counted in table_size.
    w.end();
    const u32 len = w.w.size();
    header.inst[i].init_status = 0;
    header.inst[i].table_offset = header.total_size;
    header.inst[i].table_size = len;
    header.total_size += len;
    // The next list begins where this one stopped, which keeps pos equal to header.total_size as
    // long as the writer has not run out of room.
    pos = w.w.pos;
  }
  memcpy(t, &header, sizeof(header));

  const u64 addr = adev->virt.mm_table_gpu_addr;
  // Address, VMID and size are written before the mailbox, since the mailbox write is what sets
  // the scheduler to work.
  wr0(adev, vcn3_mmMMSCH_VF_CTX_ADDR_LO, lo(addr));
  wr0(adev, vcn3_mmMMSCH_VF_CTX_ADDR_HI, hi(addr));
  wr0(adev, vcn3_mmMMSCH_VF_VMID, rd0(adev, vcn3_mmMMSCH_VF_VMID) & ~0x1Fu);
  wr0(adev, vcn3_mmMMSCH_VF_CTX_SIZE, header.total_size);
  // The response is cleared before the request goes out, so that an answer left from an earlier
  // start is not taken for this one.
  wr0(adev, vcn3_mmMMSCH_VF_MAILBOX_RESP, 0);
  wr0(adev, vcn3_mmMMSCH_VF_MAILBOX_HOST, 0x10000001);
  u32 resp = 0;
  bool answered = false;
  // One hundred reads 10 microseconds apart make up the 1000 microseconds named in the error
  // message.
  for (int k = 0; k < 100; ++k) {
    resp = rd0(adev, vcn3_mmMMSCH_VF_MAILBOX_RESP);
    if (resp == 0x10000002) {
      answered = true;
      break;
    }
    udelay(10);
  }
  if (!answered) {
    DRM_ERROR("failed to init MMSCH. TIME-OUT after %d usec waiting for mmMMSCH_VF_MAILBOX_RESP "
              "(expected=0x%08x, readback=0x%08x)\n",
              1000, 0x10000002, resp);
    return -EBUSY;
  }

  for (u32 i = 0; i < vcn.num_vcn_inst; ++i) {
    if (harvested(adev, i)) continue;
    zeduve_vcn_inst& in = vcn.inst[i];
    commit_ready(adev, in.ring_dec(), VCN_DECODE_RING, i);
    for (u32 j = 0; j < vcn.num_enc_rings; ++j) commit_ready(adev, in.ring_enc(j), VCN_ENCODE_RING, i);
  }
  return 0;
}

}  // namespace orv
