// The 12.0 security-processor back-end (Vazezi): single-wait bootloader
// stages, interrupt routing once at ring init, the ring without the ready
// wait and the 11.0.8 write-pointer access.
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

constexpr psp_bl_style kSingle = {.exact = false, .attempts = 1, .sysdrv_delay = true};

int init_microcode(psp_context* psp) {
  zeduve_device* adev = psp->adev;
  if (adev->asic_type != CHIP_VAZEZI) BUG();
  const char* n = (adev->apu_flags & 8) ? "vazezi" : "dezo_varu";
  int err = psp_read_asd_firmware(psp, n);
  if (!err) err = psp_read_ta_firmware_v1(psp, n, "v12.0", true);
  return err;
}

int load_sysdrv(psp_context* psp) { return psp_bootloader_load_stage(psp, &psp->sys, PSP_BL__LOAD_SYSDRV, kSingle); }
int load_sos(psp_context* psp) { return psp_bootloader_load_stage(psp, &psp->sos, PSP_BL__LOAD_SOSDRV, kSingle); }

int ring_init(psp_context* psp, u32 type) {
  psp_route_interrupts(psp);
  return psp_v11_0_ring_init(psp, type);
}

int ring_create(psp_context* psp, u32 type) {
  if (zeduve_sriov_vf(psp->adev)) return psp_v11_0_ring_create_vf(psp, type, false, nullptr, true);
  return psp_v11_0_ring_create_bare(psp, type, false, nullptr);
}

}  // namespace

constexpr psp_funcs psp_v12_0_funcs = {
    .init_microcode = init_microcode,
    .bootloader_load_sysdrv = load_sysdrv,
    .bootloader_load_sos = load_sos,
    .ring_init = ring_init,
    .ring_create = ring_create,
    .ring_stop = psp_v11_0_ring_stop,
    .ring_destroy = psp_v11_0_ring_destroy,
    .mode1_reset = psp_v11_0_mode1_reset,
    .ring_get_wptr = psp_v11_0_8_ring_get_wptr,
    .ring_set_wptr = psp_v11_0_8_ring_set_wptr,
};

}  // namespace orv
