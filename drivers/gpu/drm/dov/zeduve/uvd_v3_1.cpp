// UVD 3.1, the video decoder of the SI chips: the legacy ring family of
// UVD 4.2 with the engine started by hardware init, after the hardware has
// validated the loaded firmware with the key selector of the image.
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_uvd.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

// Brings up the decoder by programming the cache windows, having the firmware validated and only
// then starting the VCPU. Software init must come first, since it derives adev->uvd.keyselect from
// the firmware buffer and hardware init writes that value to FW_START. Ring, interrupt, stop and
// idle handling are the 4.2 functions, all working on the single ring of inst[0]. Suspend and
// resume place the hardware steps around those of the common UVD layer.
int uvd_v3_1_start(zeduve_device* adev);   // uvd_v4_2.cpp

namespace {
namespace r = regs::uvd;
inline u32 rd(zeduve_device* adev, u32 off) { return RREG32(r::legacy(off)); }
inline void wr(zeduve_device* adev, u32 off, u32 v) { WREG32(r::legacy(off), v); }

constexpr u32 FW_START_VALIDATED = 1u << 16;
constexpr u32 FW_STATUS_DONE = 1u << 8, FW_STATUS_PASS = 1u << 16, FW_STATUS_BUSY = 1u << 0;
constexpr u32 kKeyselectAt = 192 + 16;

// The cache windows and address extensions of the legacy family, as 4.2's
// start programs them.
void mc_resume(zeduve_device* adev) {
  const zeduve_uvd& uvd = adev->uvd;
  const auto* hdr = reinterpret_cast<const zeduve_firmware_header_common*>(uvd.fw->data);
  const u64 gpu = uvd.inst[0].gpu_addr;
  // Offsets and sizes are in units of 8 bytes. The three windows (firmware, heap, then stack and
  // handles) lie end to end, each offset being the previous one plus its size.
  u32 offset = static_cast<u32>((gpu + ZEDUVE_UVD_FIRMWARE_OFFSET) >> 3);
  u32 size = (zeduve_uvd_fw_region(hdr->ucode_size_bytes) - ZEDUVE_UVD_FIRMWARE_OFFSET) >> 3;
  wr(adev, r::VCPU_CACHE_OFFSET0, offset);
  wr(adev, r::VCPU_CACHE_SIZE0, size);
  offset += size;
  wr(adev, r::VCPU_CACHE_OFFSET1, offset);
  wr(adev, r::VCPU_CACHE_SIZE1, ZEDUVE_UVD_HEAP_SIZE >> 3);
  offset += ZEDUVE_UVD_HEAP_SIZE >> 3;
  wr(adev, r::VCPU_CACHE_OFFSET2, offset);
  wr(adev, r::VCPU_CACHE_SIZE2, (ZEDUVE_UVD_STACK_SIZE + ZEDUVE_UVD_HANDLE_SIZE * uvd.max_handles) >> 3);
  // Address bits 28 to 31 go into both fields: for 0xF40000000, a is 4 and the register gets
  // 0x4004. The next write carries bits 32 to 39, here 0x0F.
  const u32 a = static_cast<u32>(gpu >> 28) & 0xF;
  wr(adev, r::LMI_ADDR_EXT, a << 12 | a);
  wr(adev, r::LMI_EXT40_ADDR, (static_cast<u32>(gpu >> 32) & 0xFF) | 0x00090000 | 0x80000000);
  wr(adev, r::UDEC_ADDR_CONFIG, adev->gfx.config.gb_addr_config);
  wr(adev, r::UDEC_DB_ADDR_CONFIG, adev->gfx.config.gb_addr_config);
  wr(adev, r::UDEC_DBW_ADDR_CONFIG, adev->gfx.config.gb_addr_config);
}

// Polls the validation status up to 10 times, 10 ms apart, until
// (status & mask) == want.
bool wait_fw_status(zeduve_device* adev, u32 mask, u32 want) {
  for (int i = 0; i < 10; ++i) {
    // Sleeps before the first read, so even an immediate success costs 10 ms and a timeout about
    // 100 ms.
    uvd_mdelay(10);
    if ((rd(adev, r::FW_STATUS) & mask) == want) return true;
  }
  return false;
}

int fw_validate(zeduve_device* adev) {
  // Firmware already marked as validated is not validated again.
  if (rd(adev, r::FW_START) & FW_START_VALIDATED) return 0;
  wr(adev, r::FW_START, adev->uvd.keyselect);
  int ret = 0;
  // Three stages: done must appear, pass must be set with it, then busy must drop. Done without
  // pass is -EINVAL; either wait running out is -ETIMEDOUT.
  if (!wait_fw_status(adev, FW_STATUS_DONE, FW_STATUS_DONE)) ret = -ETIMEDOUT;
  else if (!(rd(adev, r::FW_STATUS) & FW_STATUS_PASS)) ret = -EINVAL;
  else if (!wait_fw_status(adev, FW_STATUS_BUSY, 0)) ret = -ETIMEDOUT;
  if (ret) dev_err(adev->dev, "zeduve: UVD Firmware validate fail (%d).\n", ret);
  return ret;
}

}  // namespace

// The key selector: the word at byte 208 names, relative to itself, where
// the selector lies.  Both reads are bounded by the buffer (the image is
// outside input); a position past it gives 0.
u32 uvd_v3_1_keyselect(const void* vcpu, u64 size) {
  const u8* p = static_cast<const u8*>(vcpu);
  // The word needs bytes 208 to 211, so a size below 212 gives 0. That also covers a missing
  // buffer, whose size is passed as 0.
  if (size < kKeyselectAt + 4) return 0;
  u32 l;
  memcpy(&l, p + kKeyselectAt, 4);
  // The sum is 64 bits wide so that a huge l cannot wrap past the check. With l = 32 the selector
  // lies at 240 and the buffer must hold at least 244 bytes.
  const u64 at = u64{kKeyselectAt} + l;
  if (at + 4 > size) return 0;
  u32 key;
  memcpy(&key, p + at, 4);
  return key;
}

int uvd_v3_1_hw_init(zeduve_device* adev) {
  // The windows are programmed only while FW_START is still 0, which is before fw_validate writes
  // the selector; uvd_v3_1_start does not program them.
  if (rd(adev, r::FW_START) == 0) mc_resume(adev);
  uvd_v4_2_enable_mgcg(adev, 0x3FFF);
  if (adev->dpm_enabled) zeduve_dpm_enable_uvd(adev, true);
  else if (adev->asic_funcs && adev->asic_funcs->set_uvd_clocks) (void)adev->asic_funcs->set_uvd_clocks(adev, 53300, 40000);
  // A failed validation ends here, before the VCPU is started or the ring used.
  if (int ret = fw_validate(adev)) return ret;
  (void)uvd_v3_1_start(adev);   // a start that gives up leaves the ring test to fail
  zeduve_ring* ring = &adev->uvd.inst[0].ring;
  int ret = zeduve_ring_test_helper(ring);
  if (ret) {
    dev_err(adev->dev, "zeduve: UVD ring test fail (%d).\n", ret);
    return ret;
  }
  // Ten dwords hold the five two-dword packets of the semaphore set-up.
  ret = zeduve_ring_alloc(ring, 10);
  if (ret) {
    dev_err(adev->dev, "zeduve: ring failed to lock UVD ring (%d).\n", ret);
    return ret;
  }
  uvd_v4_2_emit_semaphore_setup(ring);
  zeduve_ring_commit(ring);
  DRM_INFO("UVD initialized successfully.\n");
  return 0;
}

namespace {

int uvd_v3_1_early_init(zeduve_device* adev) {
  if (int ret = zeduve_uvd_inst_alloc(adev)) return ret;
  adev->uvd.num_uvd_inst = 1;
  adev->uvd.inst[0].ring.funcs = &uvd_v4_2_ring_funcs;   // the same ring kind
  adev->uvd.inst[0].irq.num_types = 1;
  adev->uvd.inst[0].irq.funcs = &uvd_v4_2_irq_funcs;
  return 0;
}

int uvd_v3_1_sw_init(zeduve_device* adev) {
  if (int ret = uvd_v4_2_sw_init_rings(adev)) return ret;
  const zeduve_uvd_inst& in = adev->uvd.inst[0];
  // Reads the selector out of the VCPU buffer, so it must follow uvd_v4_2_sw_init_rings, which
  // resumes the common layer as its last step.
  adev->uvd.keyselect = uvd_v3_1_keyselect(in.cpu_addr, in.vcpu_bo ? zeduve_bo_size(in.vcpu_bo) : 0);
  return zeduve_uvd_entity_init(adev);
}

int uvd_v3_1_sw_fini(zeduve_device* adev) {
  if (int ret = zeduve_uvd_suspend(adev)) return ret;
  return zeduve_uvd_sw_fini(adev);
}

int uvd_v3_1_hw_fini(zeduve_device* adev) {
  // Waits for the idle work to finish so that it cannot run alongside the stop. A STATUS of 0
  // means already stopped, since uvd_v4_2_stop leaves it at 0.
  cancel_delayed_work_sync(&adev->uvd.idle_work);
  if (rd(adev, r::STATUS) != 0) uvd_v4_2_stop(adev);
  return 0;
}

int uvd_v3_1_suspend(zeduve_device* adev) {
  uvd_v4_2_power_down(adev);
  // The gating callbacks of 3.1 do nothing, so the engine is stopped here.
  if (int ret = uvd_v3_1_hw_fini(adev)) return ret;
  return zeduve_uvd_suspend(adev);
}

int uvd_v3_1_resume(zeduve_device* adev) {
  if (int ret = zeduve_uvd_resume(adev)) return ret;
  return uvd_v3_1_hw_init(adev);
}

int uvd_v3_1_soft_reset(zeduve_device* adev) {
  uvd_v4_2_stop(adev);
  // Only asserts the reset; uvd_v3_1_start releases the same bit.
  WREG32(r::mmSRBM_SOFT_RESET, RREG32(r::mmSRBM_SOFT_RESET) | r::SRBM_SOFT_RESET_UVD);
  uvd_mdelay(5);
  return uvd_v3_1_start(adev);
}

int uvd_v3_1_set_clockgating_state(zeduve_device*, dov_clockgating_state) { return 0; }
int uvd_v3_1_set_powergating_state(zeduve_device*, dov_powergating_state) { return 0; }

constexpr zeduve_ip_funcs uvd_v3_1_ip_funcs = {
    .name = "uvd_v3_1",
    .early_init = uvd_v3_1_early_init,
    .sw_init = uvd_v3_1_sw_init,
    .sw_fini = uvd_v3_1_sw_fini,
    .hw_init = uvd_v3_1_hw_init,
    .hw_fini = uvd_v3_1_hw_fini,
    .suspend = uvd_v3_1_suspend,
    .resume = uvd_v3_1_resume,
    .is_idle = uvd_v4_2_is_idle,
    .wait_for_idle = uvd_v4_2_wait_for_idle,
    .soft_reset = uvd_v3_1_soft_reset,
    .set_clockgating_state = uvd_v3_1_set_clockgating_state,
    .set_powergating_state = uvd_v3_1_set_powergating_state,
};

}  // namespace

const zeduve_ip_block_version uvd_v3_1_ip_block = {DOV_IP_BLOCK_TYPE_UVD, 3, 1, 0, &uvd_v3_1_ip_funcs};

}  // namespace orv
