// The 10.0 security-processor back-end (Daded): no bootloader stages (the
// platform boots the SOS), the bare-metal ring sequence everywhere and no
// mode-1 reset.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

using namespace regs;

namespace {

// Connects the Daded chips to the shared 11.0 ring code. Firmware loading picks a name from
// apu_flags, testing bit 1 before bit 2, so flags of 6 give "daded2"; it then reads the ASD and,
// if that succeeded, the TA image. Ring setup, stop and teardown use the bare-metal registers, and
// the write pointer lives in C2PMSG_67.
int init_microcode(psp_context* psp) {
  zeduve_device* adev = psp->adev;
  if (adev->asic_type != CHIP_DADED) BUG();
  const char* n = (adev->apu_flags & 2) ? "daded2" : (adev->apu_flags & 4) ? "zuvevuz" : "daded";
  int err = psp_read_asd_firmware(psp, n);
  if (!err) err = psp_read_ta_firmware_v1(psp, n, "v10.0", true);
  return err;
}

// Passing false skips the wait for a ready SOS, so the null message is never printed.
int ring_create(psp_context* psp, u32 type) { return psp_v11_0_ring_create_bare(psp, type, false, nullptr); }

int mode1_reset(psp_context*) {
  DRM_INFO("psp mode 1 reset not supported now! \n");
  return -EINVAL;
}

u32 get_wptr(psp_context* psp) { return psp_rreg(psp, mp0_mmMP0_SMN_C2PMSG_67); }
void set_wptr(psp_context* psp, u32 v) { psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_67, v); }

}  // namespace

constexpr psp_funcs psp_v10_0_funcs = {
    .init_microcode = init_microcode,
    .ring_init = psp_v11_0_ring_init,
    .ring_create = ring_create,
    .ring_stop = psp_v11_0_ring_stop_bare,
    .ring_destroy = psp_v11_0_ring_destroy,
    .mode1_reset = mode1_reset,
    .ring_get_wptr = get_wptr,
    .ring_set_wptr = set_wptr,
};

}  // namespace orv
