// The 3.1 security-processor back-end (Zeda 10, Zeda 12): the single-wait
// bootloader stages, interrupt routing before the ring and the check for an
// SMU that already runs.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"

namespace orv {

using namespace regs;

namespace {

constexpr psp_bl_style kSingle = {.exact = false, .attempts = 1, .sysdrv_delay = true};
constexpr u32 kSmcFwStatusSmn = 0x03B10028;   // bit 0: the SMU runs its own image

int init_microcode(psp_context* psp) {
  const u32 c = psp->adev->asic_type;
  if (c != CHIP_ZEDA10 && c != CHIP_ZEDA12) BUG();
  const char* n = c == CHIP_ZEDA10 ? "zeda10" : "zeda12";
  int err = psp_read_sos_firmware(psp, n);
  if (!err) err = psp_read_asd_firmware(psp, n);
  return err;
}

int load_sysdrv(psp_context* psp) { return psp_bootloader_load_stage(psp, &psp->sys, PSP_BL__LOAD_SYSDRV, kSingle); }
int load_sos(psp_context* psp) { return psp_bootloader_load_stage(psp, &psp->sos, PSP_BL__LOAD_SOSDRV, kSingle); }

int ring_create(psp_context* psp, u32 type) {
  psp_route_interrupts(psp);
  if (zeduve_sriov_vf(psp->adev))
    return psp_v11_0_ring_create_vf(psp, type, true, "psp_v3_1_ring_stop_sriov failed!\n", true);
  return psp_v11_0_ring_create_bare(psp, type, false, nullptr);
}

bool smu_reload_quirk(psp_context* psp) {
  zeduve_device* adev = psp->adev;
  return RREG32_PCIE(kSmcFwStatusSmn) & 1u;
}

}  // namespace

void psp_route_interrupts(psp_context* psp) {
  static constexpr u32 kRoutes[2][2] = {{3, 0x15244B}, {4, 0x11216B}};
  for (const auto& r : kRoutes) {
    psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_69, r[0]);
    psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_70, r[1]);
    psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_64, GFX_CTRL_CMD_ID_GBR_IH_SET);
    psp_mdelay(20);
    // A routing request the PSP does not confirm is not an error.
    (void)psp_wait_reg(psp, mp0_mmMP0_SMN_C2PMSG_64, 0x80000000u, 0x8000FFFFu);
  }
}

constexpr psp_funcs psp_v3_1_funcs = {
    .init_microcode = init_microcode,
    .bootloader_load_sysdrv = load_sysdrv,
    .bootloader_load_sos = load_sos,
    .ring_init = psp_v11_0_ring_init,
    .ring_create = ring_create,
    .ring_stop = psp_v11_0_ring_stop,
    .ring_destroy = psp_v11_0_ring_destroy,
    .smu_reload_quirk = smu_reload_quirk,
    .mode1_reset = psp_v11_0_mode1_reset,
    .ring_get_wptr = psp_v11_0_ring_get_wptr,
    .ring_set_wptr = psp_v11_0_ring_set_wptr,
};

}  // namespace orv
