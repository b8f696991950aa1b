// Thermal interrupts: over- and under-temperature and the hardware
// critical-temperature fault; the first and the last ask for a power-off.
#include "drivers/gpu/drm/dov/pm/powerkit/smu_irq.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv::pk {

namespace {

// Sorts thermal interrupt entries by client and source into three reporters that log at emergency
// level; the over-temperature and critical-fault ones then start an orderly power-off. Each
// registration routine allocates one source record, points it at the shared function table and
// attaches it to three client/source pairs, so all three lead to the same handler.
inline constexpr u32 CLIENT_LEGACY = 0, CLIENT_THM = 15, CLIENT_ROM_SMUIO = 22;
inline constexpr u32 SRC_HIGH = 230, SRC_LOW = 231, SRC_CTF = 83;

void over_temperature(zeduve_device* adev) {
  dev_emerg(adev->dev, "zeduve: ERROR: GPU over temperature range(SW CTF) detected!\n");
  dev_emerg(adev->dev, "zeduve: ERROR: System is going to shutdown due to GPU SW CTF!\n");
  // True forces the power-off should the userspace shutdown command fail.
  orderly_poweroff(true);
}

void under_temperature(zeduve_device* adev) {
  dev_emerg(adev->dev, "zeduve: ERROR: GPU under temperature range detected!\n");
}

void hardware_ctf(zeduve_device* adev) {
  dev_emerg(adev->dev, "zeduve: ERROR: GPU HW Critical Temperature Fault(aka CTF) detected!\n");
  dev_emerg(adev->dev, "zeduve: ERROR: System is going to shutdown due to GPU HW CTF!\n");
  orderly_poweroff(true);
}

constexpr zeduve_irq_src_funcs phm_thermal_irq_source_funcs = {
    .set = nullptr,
    .process = phm_thermal_irq_process,
};

}  // namespace

// Source ids have meaning only within their client, so the client is decoded first: source 0 is
// over temperature from CLIENT_THM but matches nothing from CLIENT_LEGACY. Unmatched entries are
// dropped silently and still return 0.
int phm_thermal_irq_process(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  u32 client = entry->client_id, src = entry->src_id;
  if (client == CLIENT_LEGACY) {
    if (src == SRC_HIGH)
      over_temperature(adev);
    else if (src == SRC_LOW)
      under_temperature(adev);
    else if (src == SRC_CTF)
      hardware_ctf(adev);
  } else if (client == CLIENT_THM) {
    // Every nonzero source counts as under temperature; registration adds just 0 and 1.
    if (src == 0)
      over_temperature(adev);
    else
      under_temperature(adev);
  } else if (client == CLIENT_ROM_SMUIO) {
    // The source id is not checked here.
    hardware_ctf(adev);
  }
  return 0;
}

int smu9_register_irq_handlers(pp_hwmgr* hwmgr) {
  // Zeroed, so fields other than `funcs` start out as zero. One record serves all three
  // registrations.
  auto* source = static_cast<zeduve_irq_src*>(kzalloc(sizeof(zeduve_irq_src), GFP_KERNEL));
  if (!source) return -ENOMEM;
  source->funcs = &phm_thermal_irq_source_funcs;
  // The registrations are best effort: a missing source only loses the report.
  (void)zeduve_irq_add(hwmgr->adev, CLIENT_THM, 0, source);
  (void)zeduve_irq_add(hwmgr->adev, CLIENT_THM, 1, source);
  (void)zeduve_irq_add(hwmgr->adev, CLIENT_ROM_SMUIO, SRC_CTF, source);
  // Allocation failure is the sole error reported.
  return 0;
}

// The SMU 7 chips raise the legacy thermal sources: high, low and the
// critical-temperature fault.
int smu7_register_thermal_irq_sources(pp_hwmgr* hwmgr) {
  auto* source = static_cast<zeduve_irq_src*>(kzalloc(sizeof(zeduve_irq_src), GFP_KERNEL));
  if (!source) return -ENOMEM;
  source->funcs = &phm_thermal_irq_source_funcs;
  (void)zeduve_irq_add(hwmgr->adev, CLIENT_LEGACY, SRC_HIGH, source);
  (void)zeduve_irq_add(hwmgr->adev, CLIENT_LEGACY, SRC_LOW, source);
  (void)zeduve_irq_add(hwmgr->adev, CLIENT_LEGACY, SRC_CTF, source);
  return 0;
}

}  // namespace orv::pk
