// JPEG 3.0: the JPEG decoder beside VCN 3.0.  JPEG 2.0 with a harvest check
// at early init, an extra power-mode bit and address-configuration register
// at start, a three-step clock-gating release and a stop that always sets
// the anti-hang bit; the ring is the JPEG 2.x ring.
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vcn.h"
#include "drivers/gpu/drm/dov/zeduve/jpeg_v2_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_jpeg.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"

#include <new>

namespace orv {

using namespace regs;

namespace {

// Absolute register number for instance 0, the only one this block drives.
u32 R(zeduve_device* adev, u32 seg, u32 off) { return adev->reg_offset[UVD_HWIP][0][seg] + off; }

u32 rd(zeduve_device* adev, u32 reg) {
  u32 v = 0;
  // The RLC hook is tried first on a virtual function; if it declines, the direct access below is
  // used. wr follows the same pattern.
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_rreg(adev, reg, 0, UVD_HWIP, &v)) return v;
  return zeduve_device_rreg(adev, reg, 0);
}
void wr(zeduve_device* adev, u32 reg, u32 v) {
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_wreg(adev, reg, v, 0, UVD_HWIP)) return;
  zeduve_device_wreg(adev, reg, v, 0);
}
// Keeps the and_mask bits and sets the or_value bits through the plain accessors, never through
// the RLC hooks.
void plain_rmw(zeduve_device* adev, u32 reg, u32 and_mask, u32 or_value) {
  zeduve_device_wreg(adev, reg, (zeduve_device_rreg(adev, reg, 0) & and_mask) | or_value, 0);
}
bool jpeg_pg(zeduve_device* adev) { return adev->pg_flags & DOV_PG_SUPPORT_JPEG; }

// Opposite of enable_clock_gating, with the control register touched on both sides of the gate
// write. For example, control 0x001B0000 with the MGCG flag becomes 0x001B0083, and the last step
// leaves 0x00000083.
void jpeg_v3_0_disable_clock_gating(zeduve_device* adev) {
  const u32 ctrl = R(adev, 0, jpeg2_mmJPEG_CGC_CTRL), gate = R(adev, 0, jpeg2_mmJPEG_CGC_GATE);
  u32 v = rd(adev, ctrl);
  if (adev->cg_flags & DOV_CG_SUPPORT_JPEG_MGCG) v |= 1;
  wr(adev, ctrl, v | 0x82);
  wr(adev, gate, rd(adev, gate) & ~0x1Fu);
  // Control is read again so that the bits written above survive while bits 16, 17, 19 and 20 are
  // cleared.
  wr(adev, ctrl, rd(adev, ctrl) & 0xFFE4FFFFu);
}

void jpeg_v3_0_enable_clock_gating(zeduve_device* adev) {
  const u32 gate = R(adev, 0, jpeg2_mmJPEG_CGC_GATE);
  wr(adev, gate, rd(adev, gate) | 0x1F);
}

// Powers the block up and programs its ring from scratch. sw_init must have given the ring its
// address and size. A power-gating timeout returns before any ring register is written.
int jpeg_v3_0_start(zeduve_device* adev) {
  zeduve_ring* ring = adev->jpeg.inst[0].ring_dec();
  if (adev->dpm_enabled) zeduve_dpm_enable_jpeg(adev, true);
  if (jpeg_pg(adev)) {
    zeduve_device_wreg(adev, R(adev, 1, jpeg2_mmUVD_PGFSM_CONFIG), 0x400000, 0);
    // Waits until status bits 22 and 23 both read zero. The registers below are touched only after
    // that, when power gating is supported at all.
    if (soc15_wait_on_rreg(adev, 0, R(adev, 1, jpeg2_mmUVD_PGFSM_STATUS), "mmUVD_PGFSM_STATUS", 0, 0xC00000)) {
      dev_err(adev->dev, "zeduve: JPEG disable power gating failed\n");
      return -ETIMEDOUT;
    }
  }
  plain_rmw(adev, R(adev, 1, jpeg2_mmUVD_JPEG_POWER_STATUS), ~1u, 0);
  plain_rmw(adev, R(adev, 1, jpeg2_mmUVD_JPEG_POWER_STATUS), ~0x10u, 0);
  jpeg_v3_0_disable_clock_gating(adev);
  // Decoder and encoder address configuration both receive the same graphics value.
  wr(adev, R(adev, 0, jpeg2_mmJPEG_DEC_GFX10_ADDR_CONFIG), adev->gfx.config.gb_addr_config);
  wr(adev, R(adev, 0, jpeg2_mmJPEG_ENC_GFX10_ADDR_CONFIG), adev->gfx.config.gb_addr_config);
  plain_rmw(adev, R(adev, 0, jpeg2_mmUVD_JMI_CNTL), ~1u, 0);
  plain_rmw(adev, R(adev, 0, jpeg2_mmJPEG_SYS_INT_EN), ~0u, 2);
  wr(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_VMID), 0);
  // The ring's base and pointers are written while control is 3; the later write of 2 clears bit 0
  // once they are in place. Keep that order.
  wr(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_CNTL), 3);
  wr(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_BAR_LOW), static_cast<u32>(ring->gpu_addr));
  wr(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_BAR_HIGH), static_cast<u32>(ring->gpu_addr >> 32));
  wr(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_RPTR), 0);
  wr(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_WPTR), 0);
  wr(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_CNTL), 2);
  // Written in units of four bytes: a ring_size of 4096 becomes 1024.
  wr(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_SIZE), ring->ring_size / 4);
  // Takes the software write pointer from the hardware, which was reset to zero just above.
  ring->wptr = rd(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_WPTR));
  return 0;
}

// Runs start backwards: JMI_CNTL, clocks, power status, power gating and finally the
// power-management call. The register writes come first because they need the block still powered.
int jpeg_v3_0_stop(zeduve_device* adev) {
  plain_rmw(adev, R(adev, 0, jpeg2_mmUVD_JMI_CNTL), ~0u, 1);
  jpeg_v3_0_enable_clock_gating(adev);
  plain_rmw(adev, R(adev, 1, jpeg2_mmUVD_JPEG_POWER_STATUS), ~0u, 1);
  if (jpeg_pg(adev)) {
    zeduve_device_wreg(adev, R(adev, 1, jpeg2_mmUVD_PGFSM_CONFIG), 0x800000, 0);
    // Expects bit 23 set and bit 22 clear under the same mask for which start expects zero.
    if (soc15_wait_on_rreg(adev, 0, R(adev, 1, jpeg2_mmUVD_PGFSM_STATUS), "mmUVD_PGFSM_STATUS", 0x800000,
                           0xC00000)) {
      dev_err(adev->dev, "zeduve: JPEG enable power gating failed\n");
      return -ETIMEDOUT;
    }
  }
  if (adev->dpm_enabled) zeduve_dpm_enable_jpeg(adev, false);
  return 0;
}

// Changes nothing and reports success; start sets the bit in JPEG_SYS_INT_EN.
int jpeg_v3_0_set_interrupt_state(zeduve_device*, zeduve_irq_src*, u32, u32) { return 0; }
// The trap handling is JPEG 2.0's.
constexpr auto jpeg_v3_0_process_interrupt = jpeg_v2_0_process_interrupt;
constexpr zeduve_irq_src_funcs jpeg_v3_0_irq_funcs = {.set = jpeg_v3_0_set_interrupt_state,
                                                      .process = jpeg_v3_0_process_interrupt};

}  // namespace

int jpeg_v3_0_early_init(zeduve_device* adev) {
  // On CHIP_VEZUDO_DURO the harvest register is not even read and the instance is taken as
  // present. On other chips bit 1 marks it as fused off, and nothing is set up.
  if (adev->asic_type != CHIP_VEZUDO_DURO && (rd(adev, R(adev, 1, jpeg2_mmCC_UVD_HARVESTING)) & 2)) return -ENOENT;
  adev->jpeg.num_jpeg_inst = 1;
  zeduve_jpeg_inst& in = adev->jpeg.inst[0];
  // Value-initializes the ring in its existing storage, so this must come before the funcs
  // assignment and before sw_init fills in the rest.
  new (in.ring_dec()) zeduve_ring{};
  in.ring_dec()->funcs = &jpeg_v3_0_dec_ring_vm_funcs;
  DRM_INFO("JPEG decode is enabled in VM mode\n");
  in.irq.num_types = 1;
  in.irq.funcs = &jpeg_v3_0_irq_funcs;
  return 0;
}

int jpeg_v3_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state) {
  if (state == adev->jpeg.cur_state) return 0;
  const int r = state == DOV_PG_STATE_GATE ? jpeg_v3_0_stop(adev) : jpeg_v3_0_start(adev);
  // The new state is recorded only on success. After a timeout cur_state keeps its old value, so
  // the same request runs the program again instead of returning early.
  if (!r) adev->jpeg.cur_state = state;
  return r;
}

int jpeg_v3_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  if (state == DOV_CG_STATE_GATE) {
    // Gating is refused while the decoder is busy; ungating needs no such check.
    if (!jpeg_v2_0_is_idle(adev)) return -EBUSY;
    jpeg_v3_0_enable_clock_gating(adev);
  } else {
    jpeg_v3_0_disable_clock_gating(adev);
  }
  return 0;
}

namespace {

// Gates a block that is still powered and busy.
void jpeg_v3_0_fini_gate(zeduve_device* adev) {
  // The cur_state test comes first, so the status register is not read once the block is gated.
  if (adev->jpeg.cur_state != DOV_PG_STATE_GATE && rd(adev, R(adev, 0, jpeg2_mmUVD_JRBC_STATUS)))
    (void)jpeg_v3_0_set_powergating_state(adev, DOV_PG_STATE_GATE);
}

}  // namespace

// Idle work is cancelled, and waited for, before the power state is examined; otherwise that work
// could still run while the block is being gated.
int jpeg_v3_0_hw_fini(zeduve_device* adev) {
  // As JPEG 2.0: the block's own idle work stops too.
  cancel_delayed_work_sync(&adev->jpeg.idle_work);
  // A null work function means the VCN work was never initialized, and such work must not be
  // passed to the cancel call.
  if (adev->vcn.idle_work.work.func) cancel_delayed_work_sync(&adev->vcn.idle_work);
  jpeg_v3_0_fini_gate(adev);
  return 0;
}

// hw_fini returns 0 on every path, so dropping its result loses nothing.
int jpeg_v3_0_suspend(zeduve_device* adev) {
  (void)jpeg_v3_0_hw_fini(adev);
  return zeduve_jpeg_suspend(adev);
}

// The shared JPEG state comes back first; hw_init is not attempted if that fails.
int jpeg_v3_0_resume(zeduve_device* adev) {
  int r = zeduve_jpeg_resume(adev);
  if (r) return r;
  return jpeg_v2_0_hw_init(adev);
}

namespace {
// These operations are JPEG 2.0's.
constexpr auto jpeg_v3_0_sw_init = jpeg_v2_0_sw_init;
constexpr auto jpeg_v3_0_sw_fini = jpeg_v2_0_sw_fini;
constexpr auto jpeg_v3_0_hw_init = jpeg_v2_0_hw_init;
constexpr auto jpeg_v3_0_is_idle = jpeg_v2_0_is_idle;
constexpr auto jpeg_v3_0_wait_for_idle = jpeg_v2_0_wait_for_idle;

// Mixes the functions defined here with the JPEG 2.0 aliases above. A change to one of the aliased
// JPEG 2.0 functions therefore changes this block as well.
constexpr zeduve_ip_funcs jpeg_v3_0_ip_funcs = {
    .name = "jpeg_v3_0",
    .early_init = jpeg_v3_0_early_init,
    .sw_init = jpeg_v3_0_sw_init,
    .sw_fini = jpeg_v3_0_sw_fini,
    .hw_init = jpeg_v3_0_hw_init,
    .hw_fini = jpeg_v3_0_hw_fini,
    .suspend = jpeg_v3_0_suspend,
    .resume = jpeg_v3_0_resume,
    .is_idle = jpeg_v3_0_is_idle,
    .wait_for_idle = jpeg_v3_0_wait_for_idle,
    .set_clockgating_state = jpeg_v3_0_set_clockgating_state,
    .set_powergating_state = jpeg_v3_0_set_powergating_state,
};
}  // namespace

// Visible to other translation units because jpeg_v2_0.h declares it extern; a constexpr object
// would otherwise have internal linkage.
constexpr zeduve_ip_block_version jpeg_v3_0_ip_block = {DOV_IP_BLOCK_TYPE_JPEG, 3, 0, 0, &jpeg_v3_0_ip_funcs};

}  // namespace orv
