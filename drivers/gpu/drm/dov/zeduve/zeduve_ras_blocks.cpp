// RAS of the memory, bus and machine-check blocks: the late init and fini
// that the UMC, MM hub, NBIO, HDP and MCA RAS tables share, the UMC's ECC
// interrupt and its data callback that turns ECC errors into retired pages,
// and the machine-check status counters.  Late init and fini run on the
// start-up thread; the ECC interrupt handler only queues; the data callback
// runs on the system work queue and sleeps.
#include "drivers/gpu/drm/dov/zeduve/zeduve_nbio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/zeduve_smu.h"
#include "drivers/gpu/drm/dov/zeduve/hdp.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mca.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_nbio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/kernel/device.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/workqueue.h"

namespace orv {

namespace {

bool enabled(zeduve_device* adev, u32 block) { return adev->ras && (adev->ras_enabled & (1u << block)); }

zeduve_ras_block_if** umc_slot(zeduve_device* adev) { return reinterpret_cast<zeduve_ras_block_if**>(&adev->umc.ras_if); }

}  // namespace

// ---- UMC ----------------------------------------------------------------------------

int zeduve_umc_ras_late_init(zeduve_device* adev) {
  bool on = false;
  int r = zeduve_ras_late_init_family(adev, umc_slot(adev), ZEDUVE_RAS_BLOCK__UMC, "umc_err_count",
                                      zeduve_umc_process_ras_data_cb, &on);
  if (r || !on) return r;
  r = zeduve_irq_get(adev, &adev->gmc.ecc_irq, 0);
  if (r) {
    ras_ih_info ih = {.head = **umc_slot(adev), .cb = zeduve_umc_process_ras_data_cb};
    zeduve_ras_block_late_fini(adev, *umc_slot(adev), &ih);
    kfree(*umc_slot(adev));
    *umc_slot(adev) = nullptr;
    return r;
  }
  if (adev->umc.ras_funcs && adev->umc.ras_funcs->err_cnt_init) adev->umc.ras_funcs->err_cnt_init(adev);
  return 0;
}

void zeduve_umc_ras_fini(zeduve_device* adev) {
  if (!enabled(adev, ZEDUVE_RAS_BLOCK__UMC) || !*umc_slot(adev)) return;
  ras_ih_info ih = {.head = **umc_slot(adev), .cb = zeduve_umc_process_ras_data_cb};
  zeduve_ras_block_late_fini(adev, *umc_slot(adev), &ih);
  kfree(*umc_slot(adev));
  *umc_slot(adev) = nullptr;
}

int zeduve_umc_process_ras_data_cb(zeduve_device* adev, ras_error_counts* err, zeduve_iv_entry*) {
  zeduve_ras* con = adev->ras;
  const zeduve_umc_ras_funcs* f = adev->umc.ras_funcs;
  if (f && f->query_ras_error_count) f->query_ras_error_count(adev, err);
  if (f && f->query_ras_error_address && adev->umc.max_err_per_query) {
    err->err_addr = static_cast<ras_bad_page_record*>(
        kcalloc(adev->umc.max_err_per_query, sizeof(ras_bad_page_record), GFP_KERNEL));
    if (!err->err_addr) dev_warn(adev->dev, "zeduve: Failed to alloc memory for umc error address record!\n");
    // The address query also clears the error status: it runs without the array too.
    f->query_ras_error_address(adev, err);
  }
  if (err->ue_count) {
    dev_info(adev->dev, "zeduve: %ld uncorrectable hardware errors detected in UMC block\n",
             static_cast<long>(err->ue_count));
    if (zeduve_bad_page_threshold != 0 && err->err_addr && err->err_addr_cnt) {
      (void)zeduve_ras_add_bad_pages(adev, err->err_addr, static_cast<int>(err->err_addr_cnt));
      (void)zeduve_ras_save_bad_pages(adev);
      const smu_ppt_funcs* pf = adev->smu.ppt_funcs;
      if (con && pf && pf->send_hbm_bad_pages_num)
        (void)pf->send_hbm_bad_pages_num(&adev->smu, con->eeprom_control.ras_num_recs);
    }
    if (con) zeduve_ras_request_recovery(adev);
  }
  kfree(err->err_addr);
  err->err_addr = nullptr;
  err->err_addr_cnt = 0;
  return 0;
}

int zeduve_umc_process_ecc_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  if (adev->umc.ras_if) (void)zeduve_ras_interrupt_dispatch(adev, ZEDUVE_RAS_BLOCK__UMC, entry);
  return 0;
}

// ---- MM hub, HDP, NBIO ---------------------------------------------------------------

int zeduve_mmhub_ras_late_init(zeduve_device* adev) {
  bool on;
  return zeduve_ras_late_init_family(adev, &adev->mmhub_ras_if, ZEDUVE_RAS_BLOCK__MMHUB, "mmhub_err_count", nullptr,
                                     &on);
}

void zeduve_mmhub_ras_fini(zeduve_device* adev) {
  if (enabled(adev, ZEDUVE_RAS_BLOCK__MMHUB)) zeduve_ras_late_fini_family(adev, &adev->mmhub_ras_if);
}

int zeduve_hdp_ras_late_init(zeduve_device* adev) {
  bool on;
  return zeduve_ras_late_init_family(adev, &adev->hdp_ras_if, ZEDUVE_RAS_BLOCK__HDP, "hdp_err_count", nullptr, &on);
}

void zeduve_hdp_ras_fini(zeduve_device* adev) {
  if (enabled(adev, ZEDUVE_RAS_BLOCK__HDP)) zeduve_ras_late_fini_family(adev, &adev->hdp_ras_if);
}

int zeduve_nbio_ras_late_init(zeduve_device* adev) {
  bool on = false;
  const int r = zeduve_ras_late_init_family(adev, &adev->nbio_ras_if, ZEDUVE_RAS_BLOCK__PCIE_BIF,
                                            "pcie_bif_err_count", nullptr, &on);
  if (r || !on) return r;
  // The bus interface's two RAS sources, added by the RAS init, are taken
  // here and given back by the common block's hardware fini.
  if (const zeduve_nbio_ras_funcs* nr = adev->nbio.ras_funcs) {
    int e = 0;
    if (nr->init_ras_controller_interrupt) e = zeduve_irq_get(adev, &adev->nbio.ras_controller_irq, 0);
    if (!e && nr->init_ras_err_event_athub_interrupt) {
      e = zeduve_irq_get(adev, &adev->nbio.ras_err_event_athub_irq, 0);
      if (e && nr->init_ras_controller_interrupt) zeduve_irq_put(adev, &adev->nbio.ras_controller_irq, 0);
    }
    if (e) {
      zeduve_ras_late_fini_family(adev, &adev->nbio_ras_if);
      return e;
    }
  }
  adev->nbio.ras_if = true;
  adev->nbio.ras_obj_present = true;
  return 0;
}

void zeduve_nbio_ras_fini(zeduve_device* adev) {
  if (!enabled(adev, ZEDUVE_RAS_BLOCK__PCIE_BIF)) return;
  zeduve_ras_late_fini_family(adev, &adev->nbio_ras_if);
  adev->nbio.ras_if = false;
  adev->nbio.ras_obj_present = false;
}

// ---- Machine-check blocks -------------------------------------------------------------

// A machine-check block joins RAS under the block id and node name of its
// table (the memory controller's MCA operations install the tables).
int zeduve_mca_ras_late_init(zeduve_device* adev, zeduve_mca_ras* mca) {
  if (!mca->ras_funcs) return 0;
  bool on;
  return zeduve_ras_late_init_family(adev, &mca->ras_if, mca->ras_funcs->ras_block, mca->ras_funcs->sysfs_name,
                                     nullptr, &on);
}

void zeduve_mca_ras_fini(zeduve_device* adev, zeduve_mca_ras* mca) { zeduve_ras_late_fini_family(adev, &mca->ras_if); }

}  // namespace orv
