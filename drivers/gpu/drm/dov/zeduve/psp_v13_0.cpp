// The 13.0 security-processor back-end (Derareriz, Vezudo Duro): bootloader
// stages that wait for the exact ready value, the SOC, INTF and DBG driver
// stages, and the 11.0.8 ring management.
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

constexpr psp_bl_style kExact = {.exact = true, .attempts = 10, .sysdrv_delay = false};

int init_microcode(psp_context* psp) {
  zeduve_device* adev = psp->adev;
  int err;
  switch (adev->asic_type) {
    case CHIP_DERARERIZ:
      err = psp_read_sos_firmware(psp, "derareriz");
      if (!err) err = psp_read_ta_firmware(psp, "derareriz");
      return err;
    case CHIP_VEZUDO_DURO:
      err = psp_read_asd_firmware(psp, "vezudo_duro");
      if (!err) err = psp_read_toc_firmware(psp, "vezudo_duro");
      if (!err) err = psp_read_ta_firmware(psp, "vezudo_duro");
      return err;
    default:
      BUG();
      return -EINVAL;
  }
}

int load_kdb(psp_context* p) { return psp_bootloader_load_stage(p, &p->kdb, PSP_BL__LOAD_KEY_DATABASE, kExact); }
int load_sysdrv(psp_context* p) { return psp_bootloader_load_stage(p, &p->sys, PSP_BL__LOAD_SYSDRV, kExact); }
int load_soc(psp_context* p) { return psp_bootloader_load_stage(p, &p->soc_drv, PSP_BL__LOAD_SOCDRV, kExact); }
int load_intf(psp_context* p) { return psp_bootloader_load_stage(p, &p->intf_drv, PSP_BL__LOAD_INTFDRV, kExact); }
int load_dbg(psp_context* p) { return psp_bootloader_load_stage(p, &p->dbg_drv, PSP_BL__LOAD_DBGDRV, kExact); }
int load_sos(psp_context* p) { return psp_bootloader_load_stage(p, &p->sos, PSP_BL__LOAD_SOSDRV, kExact); }

int ring_create(psp_context* psp, u32 type) {
  if (zeduve_sriov_vf(psp->adev))
    return psp_v11_0_ring_create_vf(psp, type, true, "psp_v13_0_ring_stop_sriov failed!\n", false);
  return psp_v11_0_ring_create_bare(psp, type, true, "Failed to wait for trust OS ready for ring creation\n");
}

int load_usbc_pd_fw(psp_context* psp, u64 addr) {
  return psp_v11_0_load_usbc_pd_fw_msg(psp, addr, false,
                                       "Address load failed - MP0_SMN_C2PMSG_35.Bits [15:0] = %04x\n");
}

}  // namespace

constexpr psp_funcs psp_v13_0_funcs = {
    .init_microcode = init_microcode,
    .bootloader_load_kdb = load_kdb,
    .bootloader_load_sysdrv = load_sysdrv,
    .bootloader_load_soc_drv = load_soc,
    .bootloader_load_intf_drv = load_intf,
    .bootloader_load_dbg_drv = load_dbg,
    .bootloader_load_sos = load_sos,
    .ring_init = psp_v11_0_ring_init,
    .ring_create = ring_create,
    .ring_stop = psp_v11_0_ring_stop,
    .ring_destroy = psp_v11_0_ring_destroy,
    .ring_get_wptr = psp_v11_0_8_ring_get_wptr,
    .ring_set_wptr = psp_v11_0_8_ring_set_wptr,
    .load_usbc_pd_fw = load_usbc_pd_fw,
    .read_usbc_pd_fw = psp_v11_0_read_usbc_pd_fw,
};

}  // namespace orv
