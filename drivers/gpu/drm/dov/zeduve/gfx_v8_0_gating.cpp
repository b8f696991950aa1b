// GFX8 GFX functions (clock counter, bank and queue selection, wave reads),
// the end-of-pipe and privileged-fault interrupt sources, idle, the four
// soft-reset steps, clock gating (RLC serdes commands or SMU messages) and
// power gating.
#include "drivers/gpu/drm/dov/zeduve/gfx_v8_0.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx8.h"
#include "drivers/gpu/drm/dov/zeduve/vi.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/drm/drm_print.h"
#include "include/drm/gpu_scheduler.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs::gfx8;

namespace {

// Clock-gating support bits of the device.
constexpr u32 CG_MGCG = 1u << 0, CG_MGLS = 1u << 1, CG_CGCG = 1u << 2, CG_CGLS = 1u << 3, CG_CGTS = 1u << 4,
              CG_CGTS_LS = 1u << 5, CG_CP_LS = 1u << 6, CG_RLC_LS = 1u << 7, CG_3D_CGCG = 1u << 20,
              CG_3D_CGLS = 1u << 21;
// Power-gating support bits.
constexpr u32 PG_GFX_PG = 1u << 0, PG_GFX_SMG = 1u << 1, PG_GFX_DMG = 1u << 2, PG_CP = 1u << 5,
              PG_RLC_SMU_HS = 1u << 7, PG_GFX_QUICK_MG = 1u << 11, PG_GFX_PIPELINE = 1u << 12;

// Clears first and sets second, so a bit in both masks ends up set. The write is skipped when the
// value would not change.
void rmw_on_change(zeduve_device* adev, u32 reg, u32 clear, u32 set) {
  const u32 o = RREG32(reg), n = (o & ~clear) | set;
  if (n != o) WREG32(reg, n);
}
// Unlike rmw_on_change, this writes even when the bit already has the wanted value.
void set_bit_rmw(zeduve_device* adev, u32 reg, u32 bit, bool on) {
  const u32 o = RREG32(reg);
  WREG32(reg, on ? o | bit : o & ~bit);
}

}  // namespace

// --- GFX functions --------------------------------------------------------------------------

u64 gfx_v8_0_get_gpu_clock_counter(zeduve_device* adev) {
  // The capture write latches the counter for the two reads that follow. The lock stops a second
  // caller from capturing again between the halves, which would join the low word of one sample to
  // the high word of another.
  mutex_lock(&adev->gfx.gpu_clock_mutex);
  WREG32(mmRLC_CAPTURE_GPU_CLOCK_COUNT, 1);
  const u64 lsb = RREG32(mmRLC_GPU_CLOCK_COUNT_LSB);
  const u64 msb = RREG32(mmRLC_GPU_CLOCK_COUNT_MSB);
  mutex_unlock(&adev->gfx.gpu_clock_mutex);
  return lsb | msb << 32;
}

// 0xFFFFFFFF selects broadcast for that field, and other values are cut to eight bits. Engine 1,
// array 0, instance 3 gives 0x00010003. The selection is device-wide and stays until the next
// write; no lock is taken here, so a caller that picks one bank must hold grbm_idx_mutex and go
// back to broadcast.
void gfx_v8_0_select_se_sh(zeduve_device* adev, u32 se_num, u32 sh_num, u32 instance) {
  u32 v = instance == 0xFFFFFFFF ? GRBM_GFX_INDEX_INSTANCE_BROADCAST : (instance & 0xFF);
  v |= se_num == 0xFFFFFFFF ? GRBM_GFX_INDEX_SE_BROADCAST : (se_num & 0xFF) << 16;
  v |= sh_num == 0xFFFFFFFF ? GRBM_GFX_INDEX_SH_BROADCAST : (sh_num & 0xFF) << 8;
  WREG32(mmGRBM_GFX_INDEX, v);
}

namespace {

// Index and data form a pair, so nothing else may write the index in between. SIMD 2, wave 5,
// address 0x18 gives index 0x00182025. The engine and CU are not part of the index; they come from
// the current bank selection.
u32 gfx_v8_0_wave_read_ind(zeduve_device* adev, u32 simd, u32 wave, u32 address) {
  WREG32(mmSQ_IND_INDEX, wave | simd << 4 | address << 16 | 0x2000);
  return RREG32(mmSQ_IND_DATA);
}

// Appends 20 words at *no_fields and advances it by as many: a leading 0, then the 19 registers in
// the order of the table. Readers find values by position, so reordering the table changes the
// layout. dst needs room for all of them.
void gfx_v8_0_read_wave_data(zeduve_device* adev, u32 simd, u32 wave, u32* dst, int* no_fields) {
  static constexpr u32 order[19] = {0x12, 0x18,  0x19, 0x27E, 0x27F, 0x14,  0x1A,  0x1B, 0x15, 0x16,
                                    0x13, 0x17,  0x26C, 0x26D, 0x26E, 0x26F, 0x1C, 0x27C, 0x11};
  dst[(*no_fields)++] = 0;
  for (u32 idx : order) dst[(*no_fields)++] = gfx_v8_0_wave_read_ind(adev, simd, wave, idx);
}

void gfx_v8_0_read_wave_sgprs(zeduve_device* adev, u32 simd, u32 wave, u32 start, u32 size, u32* dst) {
  // One index write serves the whole loop: with 0x3000 in place of 0x2000 the data register moves
  // on after each read. SGPRs begin at 0x200, so start 16 becomes address 0x210.
  WREG32(mmSQ_IND_INDEX, wave | simd << 4 | (0x200 + start) << 16 | 0x3000);
  for (u32 i = 0; i < size; ++i) dst[i] = RREG32(mmSQ_IND_DATA);
}

void gfx_v8_0_select_me_pipe_q(zeduve_device* adev, u32 me, u32 pipe, u32 q, u32 vm) { vi_srbm_select(adev, me, pipe, q, vm); }

}  // namespace

const zeduve_gfx_funcs gfx_v8_0_gfx_funcs = {
    .get_gpu_clock_counter = gfx_v8_0_get_gpu_clock_counter,
    .select_se_sh = gfx_v8_0_select_se_sh,
    .read_wave_data = gfx_v8_0_read_wave_data,
    .read_wave_vgprs = nullptr,
    .read_wave_sgprs = gfx_v8_0_read_wave_sgprs,
    .select_me_pipe_q = gfx_v8_0_select_me_pipe_q,
    .init_spm_golden = nullptr,
    .update_perfmon_mgcg = nullptr,
};

// --- Interrupt sources --------------------------------------------------------------------

namespace {

// Type 0 is the graphics ring and types 2 to 5 are ME1 pipes 0 to 3, so type 4 reaches the
// register two past pipe 0. Types 6 to 9 only leave a debug message, and other types are ignored;
// the result is 0 in each case.
int gfx_v8_0_set_eop_interrupt_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  if (type == 0) {
    set_bit_rmw(adev, mmCP_INT_CNTL_RING0, CP_INT_CNTL_TIME_STAMP, state != 0);
  } else if (type >= 2 && type <= 5) {
    const u32 reg = mmCP_ME1_PIPE0_INT_CNTL + (type - 2);
    // A state other than 0 or 1 leaves a compute pipe's register untouched, whereas the graphics
    // ring treats any nonzero state as on.
    if (state == 0) set_bit_rmw(adev, reg, CP_INT_CNTL_TIME_STAMP, false);
    else if (state == 1) set_bit_rmw(adev, reg, CP_INT_CNTL_TIME_STAMP, true);
  } else if (type >= 6 && type <= 9) {
    DRM_DEBUG_DRIVER("invalid me %d\n", 2);
  }
  return 0;
}

int set_priv_reg_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  set_bit_rmw(adev, mmCP_INT_CNTL_RING0, CP_INT_CNTL_PRIV_REG, state != 0);
  return 0;
}

int set_priv_inst_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  set_bit_rmw(adev, mmCP_INT_CNTL_RING0, CP_INT_CNTL_PRIV_INSTR, state != 0);
  return 0;
}

struct ring_id {
  u32 me, pipe, queue;
};
// Bits 0-1 hold the pipe, bits 2-3 the ME and bits 4-6 the queue: 0x26 is ME 1, pipe 2, queue 2.
ring_id decode(const zeduve_iv_entry* e) { return {(e->ring_id & 0xC) >> 2, e->ring_id & 3, (e->ring_id & 0x70) >> 4}; }

int gfx_v8_0_eop_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_DEBUG_DRIVER("IH: CP EOP\n");
  const ring_id id = decode(entry);
  if (id.me == 0) {
    (void)zeduve_fence_process(&adev->gfx.gfx_ring[0]);
  } else if (id.me == 1 || id.me == 2) {
    // The enable is per pipe but fences are per queue, so all three numbers must match before a
    // ring's fences are processed.
    for (u32 i = 0; i < adev->gfx.num_compute_rings; ++i) {
      zeduve_ring* r = &adev->gfx.compute_ring[i];
      if (r->me == id.me && r->pipe == id.pipe && r->queue == id.queue) (void)zeduve_fence_process(r);
    }
  }
  return 0;
}

// Finds the ring as the end-of-pipe handler does, but starts the scheduler's timeout handling at
// once instead of leaving the bad job to run out its time.
void fault_rings(zeduve_device* adev, const zeduve_iv_entry* entry) {
  const ring_id id = decode(entry);
  if (id.me == 0) {
    drm_sched_fault(&adev->gfx.gfx_ring[0].sched);
  } else if (id.me == 1 || id.me == 2) {
    for (u32 i = 0; i < adev->gfx.num_compute_rings; ++i) {
      zeduve_ring* r = &adev->gfx.compute_ring[i];
      if (r->me == id.me && r->pipe == id.pipe && r->queue == id.queue) drm_sched_fault(&r->sched);
    }
  }
}

int priv_reg_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_ERROR("Illegal register access in command stream\n");
  fault_rings(adev, entry);
  return 0;
}

int priv_inst_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_ERROR("Illegal instruction in command stream\n");
  fault_rings(adev, entry);
  return 0;
}

}  // namespace

const zeduve_irq_src_funcs gfx_v8_0_eop_irq_funcs = {.set = gfx_v8_0_set_eop_interrupt_state, .process = gfx_v8_0_eop_irq};
const zeduve_irq_src_funcs gfx_v8_0_priv_reg_irq_funcs = {.set = set_priv_reg_state, .process = priv_reg_irq};
const zeduve_irq_src_funcs gfx_v8_0_priv_inst_irq_funcs = {.set = set_priv_inst_state, .process = priv_inst_irq};

// --- Idle and soft reset ------------------------------------------------------------------

bool gfx_v8_0_is_idle(zeduve_device* adev) {
  // The second register is compared whole, not masked, so any bit that differs from the idle value
  // counts as busy.
  return !(RREG32(mmGRBM_STATUS) & GRBM_STATUS_GUI_ACTIVE) && RREG32(mmGRBM_STATUS2) == GRBM_STATUS2_IDLE;
}

// Polls with a one-microsecond pause, so usec_timeout bounds the wait in roughly microseconds,
// plus the cost of the register reads.
int gfx_v8_0_wait_for_idle(zeduve_device* adev) {
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (gfx_v8_0_is_idle(adev)) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

// Turns the busy bits into reset masks and stores them for the three steps that follow. Both masks
// are rewritten on every call, so when nothing is busy they become 0 and the later steps return
// without doing anything.
bool gfx_v8_0_check_soft_reset(zeduve_device* adev) {
  u32 grbm = 0, srbm = 0;
  if (RREG32(mmGRBM_STATUS) & GRBM_STATUS_BUSY_MASK) {
    grbm |= GRBM_SOFT_RESET_CP | GRBM_SOFT_RESET_GFX;
    srbm |= SRBM_SOFT_RESET_GRBM;
  }
  const u32 s2 = RREG32(mmGRBM_STATUS2);
  if (s2 & GRBM_STATUS2_RLC_BUSY) grbm |= GRBM_SOFT_RESET_RLC;
  // With only CP bits busy here, the GRBM mask holds CPF, CPC and CPG but not CP or GFX. The
  // pre-reset step then stops the compute side and leaves the graphics CP enabled.
  if (s2 & GRBM_STATUS2_CP_BUSY_MASK) {
    grbm |= GRBM_SOFT_RESET_CPF | GRBM_SOFT_RESET_CPC | GRBM_SOFT_RESET_CPG;
    srbm |= SRBM_SOFT_RESET_GRBM;
  }
  const u32 ss = RREG32(mmSRBM_STATUS);
  if (ss & SRBM_STATUS_GRBM_RQ_PENDING) srbm |= SRBM_SOFT_RESET_GRBM;
  if (ss & SRBM_STATUS_SEM_BUSY) srbm |= SRBM_SOFT_RESET_SEM;
  adev->gfx.grbm_soft_reset = grbm;
  adev->gfx.srbm_soft_reset = srbm;
  return grbm || srbm;
}

namespace {

// Any of these bits means the compute queues have to be taken down before the reset and brought
// back after it.
constexpr u32 kCpMask = GRBM_SOFT_RESET_CP | GRBM_SOFT_RESET_CPF | GRBM_SOFT_RESET_CPC | GRBM_SOFT_RESET_CPG;

// The queue registers are reached through the SRBM selection, so each queue is selected,
// deactivated and deselected under srbm_mutex. Selection 0 is restored before unlocking, so the
// next user does not act on this queue. A failed deactivation does not stop the loop.
void dequeue_compute(zeduve_device* adev) {
  for (u32 i = 0; i < adev->gfx.num_compute_rings; ++i) {
    zeduve_ring* ring = &adev->gfx.compute_ring[i];
    mutex_lock(&adev->srbm_mutex);
    vi_srbm_select(adev, ring->me, ring->pipe, ring->queue, 0);
    (void)gfx_v8_0_deactivate_hqd(adev, 2);
    vi_srbm_select(adev, 0, 0, 0, 0);
    mutex_unlock(&adev->srbm_mutex);
  }
}

}  // namespace

// The RLC is stopped first and started last, in the post-reset step, so it is not running while
// the CP is halted, reset and resumed.
int gfx_v8_0_pre_soft_reset(zeduve_device* adev) {
  const u32 grbm = adev->gfx.grbm_soft_reset;
  if (!grbm && !adev->gfx.srbm_soft_reset) return 0;
  adev->gfx.rlc.funcs->stop(adev);
  if (grbm & (GRBM_SOFT_RESET_CP | GRBM_SOFT_RESET_GFX)) gfx_v8_0_cp_gfx_enable(adev, false);
  if (grbm & kCpMask) {
    // The queues are deactivated while the compute CP is still enabled; it is halted only
    // afterwards.
    dequeue_compute(adev);
    gfx_v8_0_cp_compute_enable(adev, false);
  }
  return 0;
}

int gfx_v8_0_soft_reset(zeduve_device* adev) {
  const u32 grbm = adev->gfx.grbm_soft_reset, srbm = adev->gfx.srbm_soft_reset;
  if (!grbm && !srbm) return 0;
  // These two bits stay set across both pulses and are cleared after the second, with a settling
  // delay on either side.
  WREG32(mmGMCON_DEBUG, RREG32(mmGMCON_DEBUG) | 3);
  udelay(50);
  // Raises the mask bits, holds them for 50 microseconds and drops only those bits, keeping the
  // rest of the register. The read-back pushes the write out to the device, so the delay counts
  // from when the reset really began.
  auto pulse = [adev](u32 reg, u32 mask, const char* fmt) {
    u32 v = RREG32(reg) | mask;
    dev_info(adev->dev, fmt, v);
    WREG32(reg, v);
    v = RREG32(reg);
    udelay(50);
    WREG32(reg, v & ~mask);
    (void)RREG32(reg);
  };
  if (grbm) pulse(mmGRBM_SOFT_RESET, grbm, "zeduve: GRBM_SOFT_RESET=0x%08X\n");
  if (srbm) pulse(mmSRBM_SOFT_RESET, srbm, "zeduve: SRBM_SOFT_RESET=0x%08X\n");
  WREG32(mmGMCON_DEBUG, RREG32(mmGMCON_DEBUG) & ~3u);
  udelay(50);
  return 0;
}

int gfx_v8_0_post_soft_reset(zeduve_device* adev) {
  const u32 grbm = adev->gfx.grbm_soft_reset;
  if (!grbm && !adev->gfx.srbm_soft_reset) return 0;
  if (grbm & kCpMask) {
    // The reset may leave queue state behind, so the queues are deactivated again before KIQ and
    // then the compute queues are resumed.
    dequeue_compute(adev);
    (void)gfx_v8_0_kiq_resume(adev);
    (void)gfx_v8_0_kcq_resume(adev);
  }
  if (grbm & (GRBM_SOFT_RESET_CP | GRBM_SOFT_RESET_GFX)) (void)gfx_v8_0_cp_gfx_resume(adev);
  // The rings are tested once both the compute and graphics sides have had their resume calls.
  gfx_v8_0_cp_test_all_rings(adev);
  adev->gfx.rlc.funcs->start(adev);
  return 0;
}

// --- RLC serdes -------------------------------------------------------------------------

void gfx_v8_0_wait_for_rlc_serdes(zeduve_device* adev) {
  const zeduve_gfx_config& c = adev->gfx.config;
  // First waits for the CU masters, one shader array at a time, as their busy register is read
  // through the bank selection. The lock covers the whole walk. The non-CU masters are polled
  // afterwards with broadcast restored and the lock released.
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 se = 0; se < c.max_shader_engines; ++se)
    for (u32 sh = 0; sh < c.max_sh_per_se; ++sh) {
      gfx_v8_0_select_se_sh(adev, se, sh, 0xFFFFFFFF);
      u32 k = 0;
      for (; poll_more(k, adev->usec_timeout, __func__); ++k) {
        if (RREG32(mmRLC_SERDES_CU_MASTER_BUSY) == 0) break;
        udelay(1);
      }
      // k below the limit means the register read 0 and the loop broke out early. On a timeout,
      // broadcast is restored and the lock dropped before returning; callers get no error and
      // simply carry on.
      if (k >= adev->usec_timeout) {
        gfx_v8_0_select_se_sh(adev, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
        mutex_unlock(&adev->grbm_idx_mutex);
        DRM_INFO("Timeout wait for RLC serdes %u,%u\n", se, sh);
        return;
      }
    }
  gfx_v8_0_select_se_sh(adev, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
  mutex_unlock(&adev->grbm_idx_mutex);
  for (u32 k = 0; poll_more(k, adev->usec_timeout, __func__); ++k) {
    // The mask covers bits 0 to 19 except bit 17, which is ignored. A timeout here ends the wait
    // without a message.
    if ((RREG32(mmRLC_SERDES_NONCU_MASTER_BUSY) & 0x000DFFFF) == 0) break;
    udelay(1);
  }
}

// Sends one command to every serdes master. The callers in this file wait for the masters to go
// idle first, so one command does not run into another.
void gfx_v8_0_send_serdes_cmd(zeduve_device* adev, u32 bpm_addr, u32 cmd) {
  gfx_v8_0_select_se_sh(adev, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
  WREG32(mmRLC_SERDES_WR_CU_MASTER_MASK, 0xFFFFFFFF);
  WREG32(mmRLC_SERDES_WR_NONCU_MASTER_MASK, 0xFFFFFFFF);
  u32 v = RREG32(mmRLC_SERDES_WR_CTRL);
  v &= adev->asic_type == CHIP_RERADO ? 0xFBFF00FFu : 0x080000FFu;
  // On chips other than CHIP_RERADO no old bits survive, as those kept are all set again here.
  // Address 3 with command 1 gives 0x380100FF.
  v |= bpm_addr << 28 | cmd << 16 | 0x080000FF;
  WREG32(mmRLC_SERDES_WR_CTRL, v);
}

// --- Clock gating -------------------------------------------------------------------------

namespace {

// For the two override addresses the sense is reversed: CMD_SET forces the clocks on and CMD_CLEAR
// lets gating work. For BPM_CGLS_EN, CMD_SET is the enabling command.
constexpr u32 BPM_CGLS_EN = 0, BPM_CGCG_OVERRIDE = 2, BPM_MGCG_OVERRIDE = 3;
constexpr u32 CMD_SET = 1, CMD_CLEAR = 0;

// Changes medium-grain gating inside RLC safe mode. A request to enable on a device without
// CG_MGCG takes the disable path, so the hardware ends up with the overrides on.
void update_medium_grain(zeduve_device* adev, bool enable) {
  const u32 f = adev->cg_flags;
  zeduve_gfx_rlc_enter_safe_mode(adev);
  if (enable && (f & CG_MGCG)) {
    if (f & CG_MGLS) {
      // Memory light sleep for the RLC and CP needs CG_MGLS as well as the block's own flag.
      if (f & CG_RLC_LS) rmw_on_change(adev, mmRLC_MEM_SLP_CNTL, 0, 1);
      if (f & CG_CP_LS) rmw_on_change(adev, mmCP_MEM_SLP_CNTL, 0, 1);
    }
    // 0x27 is bits 0, 1, 2 and 5; on an APU bit 5 is left as it was.
    rmw_on_change(adev, mmRLC_CGTT_MGCG_OVERRIDE, gfx_v8_0_is_apu(adev) ? 0x7u : 0x27u, 0);
    gfx_v8_0_wait_for_rlc_serdes(adev);
    gfx_v8_0_send_serdes_cmd(adev, BPM_MGCG_OVERRIDE, CMD_CLEAR);
    if (f & CG_CGTS) {
      // All fields are worked out on a copy and written once. Starting from 0x00600000, the two
      // override bits set by the disable path, the result is 0x96940000 with both light-sleep
      // flags and 0x96D40000 without, since bit 22 then stays set.
      const u32 o = RREG32(mmCGTS_SM_CTRL_REG);
      u32 n = (o & ~(7u << 17)) | 2u << 17;
      n |= 1u << 20;
      n &= ~(1u << 21);
      if ((f & CG_MGLS) && (f & CG_CGTS_LS)) n &= ~(1u << 22);
      n |= 1u << 23;
      n = (n & 0x00FFFFFFu) | 0x96u << 24;
      if (n != o) WREG32(mmCGTS_SM_CTRL_REG, n);
    }
    udelay(50);
    gfx_v8_0_wait_for_rlc_serdes(adev);
  } else {
    rmw_on_change(adev, mmRLC_CGTT_MGCG_OVERRIDE, 0, 0x27);
    if (RREG32(mmRLC_MEM_SLP_CNTL) & 1) WREG32(mmRLC_MEM_SLP_CNTL, RREG32(mmRLC_MEM_SLP_CNTL) & ~1u);
    if (RREG32(mmCP_MEM_SLP_CNTL) & 1) WREG32(mmCP_MEM_SLP_CNTL, RREG32(mmCP_MEM_SLP_CNTL) & ~1u);
    // Sets bits 21 and 22, the overrides that the enable path clears.
    rmw_on_change(adev, mmCGTS_SM_CTRL_REG, 0, 0x00600000);
    gfx_v8_0_wait_for_rlc_serdes(adev);
    gfx_v8_0_send_serdes_cmd(adev, BPM_MGCG_OVERRIDE, CMD_SET);
    udelay(50);
    gfx_v8_0_wait_for_rlc_serdes(adev);
  }
  zeduve_gfx_rlc_exit_safe_mode(adev);
}

// Moves the overrides and serdes commands first and writes the control register last, so coarse
// gating is switched on only after its overrides are lifted. As with medium grain, a missing
// CG_CGCG flag leads to the disable path.
void update_coarse_grain(zeduve_device* adev, bool enable) {
  const u32 f = adev->cg_flags;
  const u32 old = RREG32(mmRLC_CGCG_CGLS_CTRL);
  u32 ctl = old;
  zeduve_gfx_rlc_enter_safe_mode(adev);
  if (enable && (f & CG_CGCG)) {
    rmw_on_change(adev, mmRLC_CGTT_MGCG_OVERRIDE, 1u << 3, 0);
    gfx_v8_0_wait_for_rlc_serdes(adev);
    gfx_v8_0_send_serdes_cmd(adev, BPM_CGCG_OVERRIDE, CMD_CLEAR);
    gfx_v8_0_wait_for_rlc_serdes(adev);
    gfx_v8_0_send_serdes_cmd(adev, BPM_CGLS_EN, CMD_SET);
    // Bit 0 is coarse-grain gating and bit 1 its light sleep. The light-sleep override, bit 4, is
    // lifted only when the device supports it.
    ctl |= 1;
    if (f & CG_CGLS) {
      ctl |= 2;
      rmw_on_change(adev, mmRLC_CGTT_MGCG_OVERRIDE, 1u << 4, 0);
    } else {
      ctl &= ~2u;
    }
  } else {
    // The idle interrupt is kept off while gating is being taken down; the common tail turns it
    // back on for both paths.
    gfx_v8_0_enable_gui_idle_interrupt(adev, false);
    rmw_on_change(adev, mmRLC_CGTT_MGCG_OVERRIDE, 0, 0x18);
    // The results are unused; the accesses themselves matter, touching a graphics register before
    // the serdes commands are sent.
    for (int i = 0; i < 4; ++i) (void)RREG32(mmCB_CGTT_SCLK_CTRL);
    gfx_v8_0_wait_for_rlc_serdes(adev);
    gfx_v8_0_send_serdes_cmd(adev, BPM_CGCG_OVERRIDE, CMD_SET);
    gfx_v8_0_wait_for_rlc_serdes(adev);
    gfx_v8_0_send_serdes_cmd(adev, BPM_CGLS_EN, CMD_CLEAR);
    ctl &= ~3u;
  }
  if (ctl != old) WREG32(mmRLC_CGCG_CGLS_CTRL, ctl);
  gfx_v8_0_enable_gui_idle_interrupt(adev, true);
  gfx_v8_0_wait_for_rlc_serdes(adev);
  zeduve_gfx_rlc_exit_safe_mode(adev);
}

// One SMU clock-gating message: group GFX, the block, the supported
// features and the requested state.
struct cg_msg {
  // support holds 0x10 for clock gating and 0x20 for light sleep; state holds 1 and 2 for the same
  // pair. sent tells a real earlier message from an empty one.
  u32 support = 0, state = 0;
  bool sent = false;
};

cg_msg send_cg(zeduve_device* adev, u32 block, bool have_cg, bool have_ls, bool gate, const cg_msg& prev) {
  cg_msg m;
  // Without light sleep of its own, a message carries over the support and
  // state of the message sent before it.
  m.support = (have_ls ? 0x20u : (prev.sent ? prev.support : 0u)) | (have_cg ? 0x10u : 0u);
  // When ungating, state stays 0 and the support bits still name the features to switch off. Block
  // 2 with both features sends 0x10000233 to gate and 0x10000230 to ungate.
  if (gate) m.state = (have_ls ? 2u : (prev.sent ? prev.state : 0u)) | (have_cg ? 1u : 0u);
  m.sent = true;
  (void)zeduve_dpm_set_clockgating_by_smu(adev, 0x10000000u | block << 8 | m.support | m.state);
  return m;
}

// The order of the calls is part of the result: each block can inherit bits from the message
// before it, so moving or dropping one may change the next. A skipped block leaves last as it was.
void smu_clockgating(zeduve_device* adev, bool gate, bool deduzuv) {
  const u32 f = adev->cg_flags;
  cg_msg last;
  if (f & (CG_CGCG | CG_CGLS)) {
    cg_msg none;
    last = send_cg(adev, 0x01, f & CG_CGCG, f & CG_CGLS, gate, none);
  }
  if (deduzuv && (f & (CG_3D_CGCG | CG_3D_CGLS))) last = send_cg(adev, 0x04, f & CG_3D_CGCG, f & CG_3D_CGLS, gate, last);
  if (f & (CG_MGCG | CG_MGLS)) last = send_cg(adev, 0x02, f & CG_MGCG, f & CG_MGLS, gate, last);
  if (!deduzuv) return;
  // Same layout as in send_cg, with light sleep alone: block 0x08, support 0x20, and state 2 or 0.
  // The CP line does the same for block 0x10.
  if (f & CG_RLC_LS) (void)zeduve_dpm_set_clockgating_by_smu(adev, gate ? 0x10000822u : 0x10000820u);
  if (f & CG_CP_LS) (void)zeduve_dpm_set_clockgating_by_smu(adev, gate ? 0x10001022u : 0x10001020u);
}

}  // namespace

int gfx_v8_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  if (zeduve_sriov_vf(adev)) return 0;
  const bool gate = state == DOV_CG_STATE_GATE;
  switch (adev->asic_type) {
    case CHIP_DUVA: case CHIP_ZOZEDEZ: case CHIP_RERADO:
      // Medium grain goes on before coarse grain and comes off after it, so coarse gating is
      // active only inside that span.
      if (gate) {
        update_medium_grain(adev, true);
        update_coarse_grain(adev, true);
      } else {
        update_coarse_grain(adev, false);
        update_medium_grain(adev, false);
      }
      break;
    case CHIP_VIVUR: smu_clockgating(adev, gate, false); break;
    case CHIP_DEDUZUV10: case CHIP_DEDUZUV11: case CHIP_DEDUZUV12: case CHIP_ZOROV:
      smu_clockgating(adev, gate, true);
      break;
    default: break;
  }
  return 0;
}

void gfx_v8_0_get_clockgating_state(zeduve_device* adev, u32* flags) {
  if (zeduve_sriov_vf(adev)) *flags = 0;
  // The override bit works in reverse: clear means gating is in effect. Features are added with
  // OR, so the caller should start from flags it has cleared.
  if (!(RREG32(mmRLC_CGTT_MGCG_OVERRIDE) & 1)) *flags |= CG_MGCG;
  const u32 cg = RREG32(mmRLC_CGCG_CGLS_CTRL);
  if (cg & 1) *flags |= CG_CGCG;
  if (cg & 2) *flags |= CG_CGLS;
  const u32 ts = RREG32(mmCGTS_SM_CTRL_REG);
  // Bits 21 and 22 are overrides as well, so a clear bit reports the feature as active.
  if (!(ts & (1u << 21))) *flags |= CG_CGTS;
  if (!(ts & (1u << 22))) *flags |= CG_CGTS_LS;
  // Either memory light-sleep bit also reports CG_MGLS, the parent feature that both depend on
  // when enabled.
  if (RREG32(mmRLC_MEM_SLP_CNTL) & 1) *flags |= CG_RLC_LS | CG_MGLS;
  if (RREG32(mmCP_MEM_SLP_CNTL) & 1) *flags |= CG_CP_LS | CG_MGLS;
}

// --- Power gating -------------------------------------------------------------------------

int gfx_v8_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state) {
  if (zeduve_sriov_vf(adev)) return 0;
  const bool gate = state == DOV_PG_STATE_GATE;
  const u32 f = adev->pg_flags;
  // Safe mode is entered only if one of these features is supported. The answer is kept so that
  // the exit at the end matches the entry.
  const bool safe = f & (PG_GFX_SMG | PG_GFX_DMG | PG_CP | PG_RLC_SMU_HS);
  if (safe) zeduve_gfx_rlc_enter_safe_mode(adev);
  constexpr u32 mmPG = mmRLC_PG_CNTL;
  switch (adev->asic_type) {
    case CHIP_ZOZEDEZ: case CHIP_RERADO:
      // Bits 17, 18 and 15 follow what the device supports and not the requested state, so they
      // come out the same for gate and ungate.
      set_bit_rmw(adev, mmPG, 1u << 17, f & PG_RLC_SMU_HS);
      set_bit_rmw(adev, mmPG, 1u << 18, f & PG_RLC_SMU_HS);
      // This bit is a disable, so it is set when CP power gating is not supported.
      set_bit_rmw(adev, mmPG, 1u << 15, !(f & PG_CP));
      // Pipeline gating depends on PG_GFX_PG, and without that flag even a gate request clears
      // both bits.
      if (gate && (f & PG_GFX_PG)) {
        set_bit_rmw(adev, mmPG, 1u << 0, true);
        if (f & PG_GFX_PIPELINE) set_bit_rmw(adev, mmPG, 1u << 4, true);
      } else {
        set_bit_rmw(adev, mmPG, 1u << 0, false);
        // The register read that follows discards its value; it is made to access the graphics
        // block once gating is off.
        set_bit_rmw(adev, mmPG, 1u << 4, false);
        (void)RREG32(mmDB_RENDER_CONTROL);
      }
      set_bit_rmw(adev, mmPG, 1u << 3, gate && (f & PG_GFX_SMG));
      set_bit_rmw(adev, mmPG, 1u << 2, gate && (f & PG_GFX_DMG));
      break;
    // On these chips the SMU is told first, and the per-CU gating bits in the register follow with
    // the same static-gating condition.
    case CHIP_DEDUZUV11: case CHIP_DEDUZUV12: case CHIP_ZOROV:
      (void)zeduve_dpm_set_powergating_by_smu(adev, DOV_IP_BLOCK_TYPE_GFX, gate && (f & PG_GFX_SMG));
      set_bit_rmw(adev, mmPG, 1u << 3, gate && (f & PG_GFX_SMG));
      set_bit_rmw(adev, mmPG, 1u << 2, gate && (f & PG_GFX_DMG));
      set_bit_rmw(adev, mmPG, 1u << 20, gate && (f & PG_GFX_QUICK_MG));
      break;
    default: break;
  }
  if (safe) zeduve_gfx_rlc_exit_safe_mode(adev);
  return 0;
}

}  // namespace orv
