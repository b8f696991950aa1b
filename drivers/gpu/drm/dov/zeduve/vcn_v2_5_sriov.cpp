// VCN 2.5/2.6 beside the plain start and stop: the DPG pause, which holds
// the firmware side while encode work is pending and (re)programs the two
// encode rings, and the start of a virtual function through the init table
// and mailbox of the host's multimedia scheduler.
#include "drivers/gpu/drm/dov/zeduve/mmsch_v1_1.h"
#include "drivers/gpu/drm/dov/zeduve/vcn_v2_5.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vcn.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"

namespace orv {

using namespace regs;

namespace {

u32 lo(u64 v) { return static_cast<u32>(v); }
u32 hi(u64 v) { return static_cast<u32>(v >> 32); }

// Reprograms encode ring k of instance i from pointer 0.
void reset_enc(zeduve_device* adev, u32 i, u32 k) {
  zeduve_ring* ring = adev->vcn.inst[i].ring_enc(k);
  zeduve_fw_shared_multi_queue& q = adev->vcn.inst[i].fw_shared()->multi_queue;
  u8& mode = k ? q.encode_lowlatency_queue_mode : q.encode_generalpurpose_queue_mode;
  mode |= FW_QUEUE_RING_RESET;
  ring->wptr = 0;
  vcn_v2_5_wreg(adev, i, k ? vcn25_mmUVD_RB_BASE_LO2 : vcn25_mmUVD_RB_BASE_LO, lo(ring->gpu_addr));
  vcn_v2_5_wreg(adev, i, k ? vcn25_mmUVD_RB_BASE_HI2 : vcn25_mmUVD_RB_BASE_HI, hi(ring->gpu_addr));
  vcn_v2_5_wreg(adev, i, k ? vcn25_mmUVD_RB_SIZE2 : vcn25_mmUVD_RB_SIZE, ring->ring_size / 4);
  vcn_v2_5_wreg(adev, i, k ? vcn25_mmUVD_RB_RPTR2 : vcn25_mmUVD_RB_RPTR, 0);
  vcn_v2_5_wreg(adev, i, k ? vcn25_mmUVD_RB_WPTR2 : vcn25_mmUVD_RB_WPTR, 0);
  mode &= static_cast<u8>(~FW_QUEUE_RING_RESET);
}

}  // namespace

int vcn_v2_5_pause_dpg_mode(zeduve_device* adev, int inst_idx, dpg_pause_state* new_state) {
  const u32 i = static_cast<u32>(inst_idx);
  zeduve_vcn_inst& in = adev->vcn.inst[i];
  if (in.pause_state.fw_based == new_state->fw_based) return 0;
  DRM_DEBUG("dpg pause state changed %d -> %d", in.pause_state.fw_based, new_state->fw_based);
  const u32 d = vcn_v2_5_rreg(adev, i, vcn25_mmUVD_DPG_PAUSE) & ~8u;
  if (new_state->fw_based == VCN_DPG_STATE__PAUSE) {
    if (!vcn_v2_5_wait(adev, i, vcn25_mmUVD_POWER_STATUS, "mmUVD_POWER_STATUS", 1, 3)) {
      vcn_v2_5_wreg(adev, i, vcn25_mmUVD_DPG_PAUSE, d | 4);
      (void)vcn_v2_5_wait(adev, i, vcn25_mmUVD_DPG_PAUSE, "mmUVD_DPG_PAUSE", 8, 8);
      vcn_v2_5_rmw(adev, i, vcn25_mmUVD_POWER_STATUS, ~0u, 0x80000000u);
      for (u32 k = 0; k < 2 && k < adev->vcn.num_enc_rings; ++k) reset_enc(adev, i, k);
      vcn_v2_5_rmw(adev, i, vcn25_mmUVD_POWER_STATUS, ~0x80000000u, 0);
      (void)vcn_v2_5_wait(adev, i, vcn25_mmUVD_POWER_STATUS, "mmUVD_POWER_STATUS", 2, 3);
    }
  } else {
    vcn_v2_5_wreg(adev, i, vcn25_mmUVD_DPG_PAUSE, d & ~4u);
    (void)vcn_v2_5_wait(adev, i, vcn25_mmUVD_POWER_STATUS, "mmUVD_POWER_STATUS", 1, 3);
  }
  in.pause_state.fw_based = new_state->fw_based;
  return 0;
}

// --- the virtual function's start ----------------------------------------------------------------

namespace {

constexpr u32 kEngineTableDwords = 40;
constexpr u32 kMailboxDone = 0x10000002;

// The mailbox registers: segment 0 of instance 0, reached like the block's
// other registers.
u32 mb_rd(zeduve_device* adev, u32 off) {
  u32 v = 0;
  const u32 reg = vcn_v2_5_reg(adev, 0, 0, off);
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_rreg(adev, reg, 0, UVD_HWIP, &v)) return v;
  return zeduve_device_rreg(adev, reg, 0);
}
void mb_wr(zeduve_device* adev, u32 off, u32 v) {
  const u32 reg = vcn_v2_5_reg(adev, 0, 0, off);
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_wreg(adev, reg, v, 0, UVD_HWIP)) return;
  zeduve_device_wreg(adev, reg, v, 0);
}

u64 tmr_addr(zeduve_device* adev, u32 id) {
  const zeduve_firmware_info& u = adev->firmware.ucode[id];
  return u64(u.tmr_mc_addr_hi) << 32 | u.tmr_mc_addr_lo;
}

// Writes instance i's 40-dword list into the table from dword `start` on.
void write_engine_table(zeduve_device* adev, u32 i, u32* table, u32 start) {
  zeduve_vcn_inst& in = adev->vcn.inst[i];
  const bool psp = adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP;
  const u32 size = vcn_v2_5_fw_window(adev);
  const u64 w0 = psp ? tmr_addr(adev, ZEDUVE_UCODE_ID_VCN + i) : in.gpu_addr;
  const u64 stack = in.gpu_addr + (psp ? 0 : size);
  const u64 ctx = stack + ZEDUVE_VCN_STACK_SIZE;
  auto reg = [&](u32 off) { return vcn_v2_5_reg(adev, i, 1, off); };
  mmsch_v1_0_writer w{table, start, start, false};
  w.rmw(reg(vcn25_mmUVD_STATUS), 4, 0xFFFFFFFB);
  w.write(reg(vcn25_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW), lo(w0));
  w.write(reg(vcn25_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH), hi(w0));
  w.write(reg(vcn25_mmUVD_VCPU_CACHE_OFFSET0), psp ? 0 : 0x20);
  w.write(reg(vcn25_mmUVD_VCPU_CACHE_SIZE0), size);
  w.write(reg(vcn25_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_LOW), lo(stack));
  w.write(reg(vcn25_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_HIGH), hi(stack));
  w.write(reg(vcn25_mmUVD_VCPU_CACHE_OFFSET1), 0);
  w.write(reg(vcn25_mmUVD_VCPU_CACHE_SIZE1), ZEDUVE_VCN_STACK_SIZE);
  w.write(reg(vcn25_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_LOW), lo(ctx));
  w.write(reg(vcn25_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_HIGH), hi(ctx));
  w.write(reg(vcn25_mmUVD_VCPU_CACHE_OFFSET2), 0);
  w.write(reg(vcn25_mmUVD_VCPU_CACHE_SIZE2), ZEDUVE_VCN_CONTEXT_SIZE);
  zeduve_ring* enc = in.ring_enc(0);
  enc->wptr = 0;
  w.write(reg(vcn25_mmUVD_RB_BASE_LO), lo(enc->gpu_addr));
  w.write(reg(vcn25_mmUVD_RB_BASE_HI), hi(enc->gpu_addr));
  w.write(reg(vcn25_mmUVD_RB_SIZE), enc->ring_size / 4);
  zeduve_ring* dec = in.ring_dec();
  dec->wptr = 0;
  w.write(reg(vcn25_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW), lo(dec->gpu_addr));
  w.write(reg(vcn25_mmUVD_LMI_RBC_RB_64BIT_BAR_HIGH), hi(dec->gpu_addr));
  w.write(reg(vcn25_mmUVD_RBC_RB_CNTL), vcn_v2_5_rb_cntl(dec->ring_size));
  w.end();
}

}  // namespace

int vcn_v2_5_sriov_start(zeduve_device* adev) {
  u32* t = static_cast<u32*>(adev->virt.mm_table_cpu_addr);
  if (!t) return -EINVAL;
  auto* h = reinterpret_cast<mmsch_v1_1_init_header*>(t);
  h->version = MMSCH_V1_1_VERSION;
  h->total_size = MMSCH_HEADER_DWORDS;
  for (u32 i = 0; i < adev->vcn.num_vcn_inst && i < MMSCH_V1_1_MAX_ENGINES; ++i) {
    mmsch_vf_eng_init_header& eng = h->eng[i];
    eng.init_status = 0;
    eng.table_offset = h->total_size;
    eng.table_size = 0;
    write_engine_table(adev, i, t, eng.table_offset);
    eng.table_size = kEngineTableDwords;
    h->total_size += kEngineTableDwords;
  }
  return vcn_v2_5_mmsch_start(adev, h);
}

int vcn_v2_5_mmsch_start(zeduve_device* adev, const mmsch_v1_1_init_header* table) {
  if (!table) return -EINVAL;
  const u64 addr = adev->virt.mm_table_gpu_addr;
  mb_wr(adev, vcn25_mmMMSCH_VF_CTX_ADDR_LO, lo(addr));
  mb_wr(adev, vcn25_mmMMSCH_VF_CTX_ADDR_HI, hi(addr));
  mb_wr(adev, vcn25_mmMMSCH_VF_VMID, mb_rd(adev, vcn25_mmMMSCH_VF_VMID) & ~0x1Fu);
  mb_wr(adev, vcn25_mmMMSCH_VF_CTX_SIZE, table->total_size);
  mb_wr(adev, vcn25_mmMMSCH_VF_MAILBOX_RESP, 0);
  mb_wr(adev, vcn25_mmMMSCH_VF_MAILBOX_HOST, 0x10000001);
  // The first answer and the answers after nine of the ten waits are
  // tested; the one read after the tenth wait is only reported.
  u32 resp = mb_rd(adev, vcn25_mmMMSCH_VF_MAILBOX_RESP);
  for (int waits = 0; (resp & kMailboxDone) != kMailboxDone;) {
    const_udelay(100 * 0x10C7);   // 100 microseconds
    resp = mb_rd(adev, vcn25_mmMMSCH_VF_MAILBOX_RESP);
    if (++waits == 10) {
      dev_err(adev->dev, "zeduve: failed to init MMSCH, mmMMSCH_VF_MAILBOX_RESP = %x\n", resp);
      return -EBUSY;
    }
  }
  return 0;
}

}  // namespace orv
