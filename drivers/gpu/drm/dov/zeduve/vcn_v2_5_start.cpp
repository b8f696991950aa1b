// VCN 2.5/2.6 register programs: clock gating, the VCPU's memory windows,
// the start in static power gating with its VCPU reset retries, the start
// in dynamic power gating (direct or through the SRAM table the security
// processor loads), and the two stops.
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/vcn_v2_0.h"
#include "drivers/gpu/drm/dov/zeduve/vcn_v2_5.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vcn.h"
#include "include/drm/drm_print.h"
#include "include/kernel/firmware.h"
#include "include/kernel/timer.h"

namespace orv {

using namespace regs;

namespace {

constexpr u32 UVD_STATUS__UVD_BUSY = 4;

u32 lo(u64 v) { return static_cast<u32>(v); }
u32 hi(u64 v) { return static_cast<u32>(v >> 32); }

bool psp_loads(zeduve_device* adev) { return adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP; }
bool mgcg(zeduve_device* adev) { return adev->cg_flags & DOV_CG_SUPPORT_VCN_MGCG; }

u32 rd(zeduve_device* adev, u32 i, u32 off) { return vcn_v2_5_rreg(adev, i, off); }
void wr(zeduve_device* adev, u32 i, u32 off, u32 v) { vcn_v2_5_wreg(adev, i, off, v); }
void rmw(zeduve_device* adev, u32 i, u32 off, u32 and_mask, u32 or_value) {
  vcn_v2_5_rmw(adev, i, off, and_mask, or_value);
}

u64 tmr_addr(zeduve_device* adev, u32 id) {
  const zeduve_firmware_info& u = adev->firmware.ucode[id];
  return u64(u.tmr_mc_addr_hi) << 32 | u.tmr_mc_addr_lo;
}

// Where the firmware window of instance i begins, and how far the stack
// window lies behind the buffer's start.
u64 fw_base(zeduve_device* adev, u32 i) {
  return psp_loads(adev) ? tmr_addr(adev, ZEDUVE_UCODE_ID_VCN + i) : adev->vcn.inst[i].gpu_addr;
}
u32 stack_offset(zeduve_device* adev) { return psp_loads(adev) ? 0 : vcn_v2_5_fw_window(adev); }

zeduve_fw_shared_multi_queue& queues(zeduve_device* adev, u32 i) { return adev->vcn.inst[i].fw_shared()->multi_queue; }

void set_reset(u8& mode) { mode |= FW_QUEUE_RING_RESET; }
void clear_reset(u8& mode) { mode &= static_cast<u8>(~FW_QUEUE_RING_RESET); }

// A 10 ms wait of the VCPU boot loop: ten 1 ms busy waits, or half a second
// of sleep in emulation mode.
void boot_wait() {
  if (zeduve_emu_mode == 1) {
    msleep(500);
    return;
  }
  for (int k = 0; k < 10; ++k) udelay(1000);
}

}  // namespace

// The same control word as VCN 2.0's.
u32 vcn_v2_5_rb_cntl(u32 ring_size_bytes) { return vcn_v2_0_rb_cntl(ring_size_bytes); }

u32 vcn_v2_5_fw_window(zeduve_device* adev) {
  return static_cast<u32>((adev->vcn.fw->size + 4 + 4095) & ~size_t(4095));
}

// --- clock gating ----------------------------------------------------------------------------

void vcn_v2_5_enable_clock_gating(zeduve_device* adev) {
  for (u32 i = 0; i < 2; ++i) {
    if (!vcn_v2_5_present(adev, i)) continue;
    rmw(adev, i, vcn25_mmUVD_CGC_CTRL, ~0u, 0x104 | (mgcg(adev) ? 1 : 0));
    rmw(adev, i, vcn25_mmUVD_CGC_CTRL, ~0u, 0x3FFFF800);
    rmw(adev, i, vcn25_mmUVD_SUVD_CGC_CTRL, ~0u, 0x3FF);
  }
}

void vcn_v2_5_disable_clock_gating(zeduve_device* adev) {
  for (u32 i = 0; i < 2; ++i) {
    if (!vcn_v2_5_present(adev, i)) continue;
    u32 v = rd(adev, i, vcn25_mmUVD_CGC_CTRL);
    v = mgcg(adev) ? v | 1 : v & ~1u;
    wr(adev, i, vcn25_mmUVD_CGC_CTRL, v | 0x104);
    rmw(adev, i, vcn25_mmUVD_CGC_GATE, 0xFFE80000, 0);
    (void)vcn_v2_5_wait(adev, i, vcn25_mmUVD_CGC_GATE, "mmUVD_CGC_GATE", 0, 0xFFFFFFFF);
    rmw(adev, i, vcn25_mmUVD_CGC_CTRL, 0x400007FF, 0);
    rmw(adev, i, vcn25_mmUVD_SUVD_CGC_GATE, ~0u, 0x1FEFFFF);
    rmw(adev, i, vcn25_mmUVD_SUVD_CGC_CTRL, ~0x3FFu, 0);
  }
}

// --- memory windows ----------------------------------------------------------------------------

void vcn_v2_5_mc_resume(zeduve_device* adev) {
  for (u32 i = 0; i < 2; ++i) {
    if (!vcn_v2_5_present(adev, i)) continue;
    const zeduve_vcn_inst& in = adev->vcn.inst[i];
    const u64 w0 = fw_base(adev, i);
    const u64 stack = in.gpu_addr + stack_offset(adev);
    const u64 ctx = stack + ZEDUVE_VCN_STACK_SIZE;
    wr(adev, i, vcn25_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW, lo(w0));
    wr(adev, i, vcn25_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH, hi(w0));
    wr(adev, i, vcn25_mmUVD_VCPU_CACHE_OFFSET0, psp_loads(adev) ? 0 : 0x20);
    wr(adev, i, vcn25_mmUVD_VCPU_CACHE_SIZE0, vcn_v2_5_fw_window(adev));
    wr(adev, i, vcn25_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_LOW, lo(stack));
    wr(adev, i, vcn25_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_HIGH, hi(stack));
    wr(adev, i, vcn25_mmUVD_VCPU_CACHE_OFFSET1, 0);
    wr(adev, i, vcn25_mmUVD_VCPU_CACHE_SIZE1, ZEDUVE_VCN_STACK_SIZE);
    wr(adev, i, vcn25_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_LOW, lo(ctx));
    wr(adev, i, vcn25_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_HIGH, hi(ctx));
    wr(adev, i, vcn25_mmUVD_VCPU_CACHE_OFFSET2, 0);
    wr(adev, i, vcn25_mmUVD_VCPU_CACHE_SIZE2, ZEDUVE_VCN_CONTEXT_SIZE);
    wr(adev, i, vcn25_mmUVD_LMI_VCPU_NC0_64BIT_BAR_LOW, lo(in.fw_shared_gpu_addr));
    wr(adev, i, vcn25_mmUVD_LMI_VCPU_NC0_64BIT_BAR_HIGH, hi(in.fw_shared_gpu_addr));
    wr(adev, i, vcn25_mmUVD_VCPU_NONCACHE_OFFSET0, 0);
    wr(adev, i, vcn25_mmUVD_VCPU_NONCACHE_SIZE0, 0x1000);
  }
}

// --- static power gating start ------------------------------------------------------------------

namespace {

// Waits for the VCPU of instance i to report; resets it after each attempt
// that saw nothing.  True once it is up.
bool boot_vcpu(zeduve_device* adev, u32 i) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    for (int k = 0; k < 100; ++k) {
      if (rd(adev, i, vcn25_mmUVD_STATUS) & 2) return true;
      boot_wait();
    }
    DRM_ERROR("VCN decode not responding, trying to reset the VCPU!!!\n");
    rmw(adev, i, vcn25_mmUVD_VCPU_CNTL, ~0u, 0x10000000);
    for (int k = 0; k < 10; ++k) udelay(1000);
    rmw(adev, i, vcn25_mmUVD_VCPU_CNTL, ~0x10000000u, 0);
    for (int k = 0; k < 10; ++k) udelay(1000);
  }
  return false;
}

// Programs encode ring k of instance i from its current write pointer.
void program_enc(zeduve_device* adev, u32 i, u32 k) {
  zeduve_ring* ring = adev->vcn.inst[i].ring_enc(k);
  u8& mode = k ? queues(adev, i).encode_lowlatency_queue_mode : queues(adev, i).encode_generalpurpose_queue_mode;
  set_reset(mode);
  wr(adev, i, k ? vcn25_mmUVD_RB_RPTR2 : vcn25_mmUVD_RB_RPTR, lo(ring->wptr));
  wr(adev, i, k ? vcn25_mmUVD_RB_WPTR2 : vcn25_mmUVD_RB_WPTR, lo(ring->wptr));
  wr(adev, i, k ? vcn25_mmUVD_RB_BASE_LO2 : vcn25_mmUVD_RB_BASE_LO, lo(ring->gpu_addr));
  wr(adev, i, k ? vcn25_mmUVD_RB_BASE_HI2 : vcn25_mmUVD_RB_BASE_HI, hi(ring->gpu_addr));
  wr(adev, i, k ? vcn25_mmUVD_RB_SIZE2 : vcn25_mmUVD_RB_SIZE, ring->ring_size / 4);
  clear_reset(mode);
}

}  // namespace

int vcn_v2_5_start(zeduve_device* adev) {
  zeduve_vcn& vcn = adev->vcn;
  const bool dpg = zeduve_vcn_dpg_supported(adev);
  if (adev->dpm_enabled) zeduve_dpm_enable_uvd(adev, true);
  for (u32 i = 0; i < 2; ++i) {
    if (!vcn_v2_5_present(adev, i)) continue;
    if (dpg) {
      (void)vcn_v2_5_start_dpg_mode(adev, static_cast<int>(i), vcn.indirect_sram);
      continue;
    }
    rmw(adev, i, vcn25_mmUVD_POWER_STATUS, ~3u, 0);
    rmw(adev, i, vcn25_mmUVD_STATUS, ~0u, UVD_STATUS__UVD_BUSY);
  }
  if (dpg) return 0;

  vcn_v2_5_disable_clock_gating(adev);
  for (u32 i = 0; i < 2; ++i) {
    if (!vcn_v2_5_present(adev, i)) continue;
    rmw(adev, i, vcn25_mmUVD_VCPU_CNTL, ~0u, 0x200);
    rmw(adev, i, vcn25_mmUVD_MASTINT_EN, ~2u, 0);
    rmw(adev, i, vcn25_mmUVD_LMI_CTRL, ~0xFFu, 0x203108);
    rmw(adev, i, vcn25_mmUVD_MPC_CNTL, ~0x38u, 0x10);
    wr(adev, i, vcn25_mmUVD_MPC_SET_MUXA0, 0x40C2040);
    wr(adev, i, vcn25_mmUVD_MPC_SET_MUXB0, 0x40C2040);
    wr(adev, i, vcn25_mmUVD_MPC_SET_MUX, 0x88);
  }
  vcn_v2_5_mc_resume(adev);

  for (u32 i = 0; i < 2; ++i) {
    if (!vcn_v2_5_present(adev, i)) continue;
    zeduve_vcn_inst& in = vcn.inst[i];
    wr(adev, i, vcn25_mmUVD_GFX8_ADDR_CONFIG, adev->gfx.config.gb_addr_config);
    rmw(adev, i, vcn25_mmUVD_LMI_CTRL2, ~0x100u, 0);
    rmw(adev, i, vcn25_mmUVD_RB_ARB_CTRL, ~8u, 0);
    rmw(adev, i, vcn25_mmUVD_VCPU_CNTL, ~0x10000000u, 0);
    if (!boot_vcpu(adev, i)) {
      DRM_ERROR("VCN decode not responding, giving up!!!\n");
      return -1;
    }
    rmw(adev, i, vcn25_mmUVD_MASTINT_EN, ~0u, 2);
    rmw(adev, i, vcn25_mmUVD_STATUS, ~UVD_STATUS__UVD_BUSY, 0);
    wr(adev, i, vcn25_mmUVD_LMI_RBC_RB_VMID, 0);

    zeduve_ring* ring = in.ring_dec();
    wr(adev, i, vcn25_mmUVD_RBC_RB_CNTL, vcn_v2_5_rb_cntl(ring->ring_size));
    set_reset(queues(adev, i).decode_queue_mode);
    wr(adev, i, vcn25_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW, lo(ring->gpu_addr));
    wr(adev, i, vcn25_mmUVD_LMI_RBC_RB_64BIT_BAR_HIGH, hi(ring->gpu_addr));
    wr(adev, i, vcn25_mmUVD_RBC_RB_RPTR, 0);
    ring->wptr = rd(adev, i, vcn25_mmUVD_RBC_RB_RPTR);
    wr(adev, i, vcn25_mmUVD_RBC_RB_WPTR, lo(ring->wptr));
    clear_reset(queues(adev, i).decode_queue_mode);
    for (u32 k = 0; k < 2 && k < vcn.num_enc_rings; ++k) program_enc(adev, i, k);
  }
  return 0;
}

// --- dynamic power gating start ----------------------------------------------------------------

int vcn_v2_5_start_dpg_mode(zeduve_device* adev, int inst_idx, bool indirect) {
  const u32 i = static_cast<u32>(inst_idx);
  zeduve_vcn_inst& in = adev->vcn.inst[i];
  rmw(adev, i, vcn25_mmUVD_POWER_STATUS, ~3u, 1);
  rmw(adev, i, vcn25_mmUVD_POWER_STATUS, ~0u, 0x104);
  if (indirect) in.dpg_sram_curr_addr = static_cast<u32*>(in.dpg_sram_cpu_addr);

  // Every record names its register in instance 0's space; it reaches
  // instance i's registers through instance i's port or SRAM table.
  const u32 port_data = vcn_v2_5_reg(adev, i, 1, vcn25_mmUVD_DPG_LMA_DATA);
  const u32 port_ctl = vcn_v2_5_reg(adev, i, 1, vcn25_mmUVD_DPG_LMA_CTL);
  auto dpg = [&](u32 off, u32 v) {
    zeduve_vcn_dpg_write(adev, i, vcn_v2_5_reg(adev, 0, 1, off), v, 0, indirect, port_data, port_ctl);
  };
  const bool psp = psp_loads(adev);
  const u32 size = vcn_v2_5_fw_window(adev);
  const u64 w0 = psp && indirect ? 0 : fw_base(adev, i);
  const u64 stack = in.gpu_addr + stack_offset(adev);
  const u64 ctx = stack + ZEDUVE_VCN_STACK_SIZE;
  dpg(vcn25_mmUVD_CGC_CTRL, 0x104 | (mgcg(adev) ? 1 : 0));
  dpg(vcn25_mmUVD_CGC_GATE, 0);
  dpg(vcn25_mmUVD_SUVD_CGC_GATE, 1);
  dpg(vcn25_mmUVD_SUVD_CGC_CTRL, 0);
  dpg(vcn25_mmUVD_VCPU_CNTL, 0x1FF00200);
  dpg(vcn25_mmUVD_MASTINT_EN, 0);
  dpg(vcn25_mmUVD_LMI_CTRL, 0x307308);
  dpg(vcn25_mmUVD_MPC_CNTL, 0x10);
  dpg(vcn25_mmUVD_MPC_SET_MUXA0, 0x40C2040);
  dpg(vcn25_mmUVD_MPC_SET_MUXB0, 0x40C2040);
  dpg(vcn25_mmUVD_MPC_SET_MUX, 0x88);
  dpg(vcn25_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW, lo(w0));
  dpg(vcn25_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH, hi(w0));
  dpg(vcn25_mmUVD_VCPU_CACHE_OFFSET0, psp ? 0 : 0x20);
  dpg(vcn25_mmUVD_VCPU_CACHE_SIZE0, indirect ? 0 : size);
  dpg(vcn25_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_LOW, indirect ? 0 : lo(stack));
  dpg(vcn25_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_HIGH, indirect ? 0 : hi(stack));
  dpg(vcn25_mmUVD_VCPU_CACHE_OFFSET1, 0);
  dpg(vcn25_mmUVD_VCPU_CACHE_SIZE1, ZEDUVE_VCN_STACK_SIZE);
  dpg(vcn25_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_LOW, lo(ctx));
  dpg(vcn25_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_HIGH, hi(ctx));
  dpg(vcn25_mmUVD_VCPU_CACHE_OFFSET2, 0);
  dpg(vcn25_mmUVD_VCPU_CACHE_SIZE2, ZEDUVE_VCN_CONTEXT_SIZE);
  dpg(vcn25_mmUVD_LMI_VCPU_NC0_64BIT_BAR_LOW, lo(in.fw_shared_gpu_addr));
  dpg(vcn25_mmUVD_LMI_VCPU_NC0_64BIT_BAR_HIGH, hi(in.fw_shared_gpu_addr));
  dpg(vcn25_mmUVD_VCPU_NONCACHE_OFFSET0, 0);
  dpg(vcn25_mmUVD_VCPU_NONCACHE_SIZE0, 0x1000);
  dpg(vcn25_mmUVD_GFX8_ADDR_CONFIG, adev->gfx.config.gb_addr_config);
  dpg(vcn25_mmUVD_REG_XX_MASK, 0x10);
  dpg(vcn25_mmUVD_RBC_XX_IB_REG_CHECK, 3);
  dpg(vcn25_mmUVD_LMI_CTRL2, 0);
  dpg(vcn25_mmUVD_RB_ARB_CTRL, 0);
  dpg(vcn25_mmUVD_VCPU_CNTL, 0xFF00200);
  dpg(vcn25_mmUVD_MASTINT_EN, 2);
  if (indirect)
    (void)psp_update_vcn_sram(adev, static_cast<int>(i), in.dpg_sram_gpu_addr,
                              static_cast<int>(zeduve_vcn_dpg_sram_bytes(adev, i)));

  zeduve_ring* ring = in.ring_dec();
  wr(adev, i, vcn25_mmUVD_RBC_RB_CNTL, vcn_v2_5_rb_cntl(ring->ring_size));
  rmw(adev, i, vcn25_mmUVD_POWER_STATUS, ~0u, 0x80000000u);
  set_reset(queues(adev, i).decode_queue_mode);
  wr(adev, i, vcn25_mmUVD_RBC_RB_WPTR_CNTL, 0);
  wr(adev, i, vcn25_mmUVD_RBC_RB_RPTR_ADDR, hi(ring->gpu_addr) >> 2);
  wr(adev, i, vcn25_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW, lo(ring->gpu_addr));
  wr(adev, i, vcn25_mmUVD_LMI_RBC_RB_64BIT_BAR_HIGH, hi(ring->gpu_addr));
  wr(adev, i, vcn25_mmUVD_RBC_RB_RPTR, 0);
  wr(adev, i, vcn25_mmUVD_SCRATCH2, 0);
  ring->wptr = rd(adev, i, vcn25_mmUVD_RBC_RB_RPTR);
  wr(adev, i, vcn25_mmUVD_RBC_RB_WPTR, lo(ring->wptr));
  clear_reset(queues(adev, i).decode_queue_mode);
  rmw(adev, i, vcn25_mmUVD_POWER_STATUS, ~0x80000000u, 0);
  return 0;
}

// --- stops ---------------------------------------------------------------------------------------

int vcn_v2_5_stop_dpg_mode(zeduve_device* adev, int inst_idx) {
  const u32 i = static_cast<u32>(inst_idx);
  (void)vcn_v2_5_wait(adev, i, vcn25_mmUVD_POWER_STATUS, "mmUVD_POWER_STATUS", 1, 3);
  u32 t = rd(adev, i, vcn25_mmUVD_RB_WPTR);
  (void)vcn_v2_5_wait(adev, i, vcn25_mmUVD_RB_RPTR, "mmUVD_RB_RPTR", t, 0xFFFFFFFF);
  t = rd(adev, i, vcn25_mmUVD_RB_WPTR2);
  (void)vcn_v2_5_wait(adev, i, vcn25_mmUVD_RB_RPTR2, "mmUVD_RB_RPTR2", t, 0xFFFFFFFF);
  t = rd(adev, i, vcn25_mmUVD_RBC_RB_WPTR) & 0x7FFFFFFF;
  (void)vcn_v2_5_wait(adev, i, vcn25_mmUVD_RBC_RB_RPTR, "mmUVD_RBC_RB_RPTR", t, 0xFFFFFFFF);
  (void)vcn_v2_5_wait(adev, i, vcn25_mmUVD_POWER_STATUS, "mmUVD_POWER_STATUS", 1, 3);
  rmw(adev, i, vcn25_mmUVD_POWER_STATUS, ~4u, 0);
  return 0;
}

int vcn_v2_5_stop(zeduve_device* adev) {
  for (u32 i = 0; i < 2; ++i) {
    if (!vcn_v2_5_present(adev, i)) continue;
    if (zeduve_vcn_dpg_supported(adev)) {
      (void)vcn_v2_5_stop_dpg_mode(adev, static_cast<int>(i));
      continue;
    }
    int r = vcn_v2_5_wait(adev, i, vcn25_mmUVD_STATUS, "mmUVD_STATUS", 2, 7);
    if (r) return r;
    r = vcn_v2_5_wait(adev, i, vcn25_mmUVD_LMI_STATUS, "mmUVD_LMI_STATUS", 0xF, 0xF);
    if (r) return r;
    rmw(adev, i, vcn25_mmUVD_LMI_CTRL2, ~0u, 0x100);
    r = vcn_v2_5_wait(adev, i, vcn25_mmUVD_LMI_STATUS, "mmUVD_LMI_STATUS", 0x240, 0x240);
    if (r) return r;
    rmw(adev, i, vcn25_mmUVD_RB_ARB_CTRL, ~0u, 8);
    rmw(adev, i, vcn25_mmUVD_VCPU_CNTL, ~0u, 0x10000000);
    rmw(adev, i, vcn25_mmUVD_VCPU_CNTL, ~0x200u, 0);
    wr(adev, i, vcn25_mmUVD_STATUS, 0);
    vcn_v2_5_enable_clock_gating(adev);
    rmw(adev, i, vcn25_mmUVD_POWER_STATUS, ~0u, 3);
  }
  if (adev->dpm_enabled) zeduve_dpm_enable_uvd(adev, false);
  return 0;
}

}  // namespace orv
