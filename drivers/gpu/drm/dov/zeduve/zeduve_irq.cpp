// The interrupt source registry and dispatch, the driver's interrupt line and
// the work items of IH rings 1, 2 and the software ring.
#include "drivers/gpu/drm/dov/zeduve/zeduve_connectors.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kcd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_probe_helper.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/interrupt.h"
#include "include/kernel/irqdomain.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"

namespace orv {

const char* const zeduve_ih_clientid_name[ZEDUVE_IRQ_CLIENTID_MAX] = {
    "IH",        "SDMA2 or ACP", "ATHUB",         "BIF",      "SDMA3 or DCE", "SDMA4 or ISP",
    "VMC1 or PCIE0", "RLC",      "SDMA0",         "SDMA1",    "SE0SH",        "SE1SH",
    "SE2SH",     "SE3SH",        "VCN1 or UVD1",  "THM",      "VCN or UVD",   "SDMA5 or VCE0",
    "VMC",       "SDMA6 or XDMA", "GRBM_CP",      "ATS",      "ROM_SMUIO",    "DF",
    "SDMA7 or VCE1", "PWR",      "reserved",      "UTCL2",    "EA",           "UTCL2LOG",
    "MP0",       "MP1",
};

namespace {

bool switchable(const zeduve_irq_src* src, u32 type) {
  return src && src->funcs && src->funcs->set && src->enabled_types && type < src->num_types;
}

void zeduve_irq_handle_ih1(work_struct* work) {
  zeduve_device* adev = container_of(work, zeduve_device, irq.ih1_work);
  zeduve_ih_process(adev, &adev->irq.ih1);
}
void zeduve_irq_handle_ih2(work_struct* work) {
  zeduve_device* adev = container_of(work, zeduve_device, irq.ih2_work);
  zeduve_ih_process(adev, &adev->irq.ih2);
}
void zeduve_irq_handle_ih_soft(work_struct* work) {
  zeduve_device* adev = container_of(work, zeduve_device, irq.ih_soft_work);
  zeduve_ih_process(adev, &adev->irq.ih_soft);
}

// The legacy display's hot-plug work: every connector's legacy handling,
// then the probe helper's re-detection of the hot-plug connectors, which
// sends the hot-plug event only when one of them changed.
void zeduve_hotplug_work_func(work_struct* work) {
  zeduve_device* adev = container_of(work, zeduve_device, hotplug_work);
  drm_device* dev = adev_to_drm(adev);
  mutex_lock(&dev->mode_config.mutex);
  drm_connector_list_iter iter;
  drm_connector_list_iter_begin(dev, &iter);
  while (drm_connector* connector = drm_connector_list_iter_next(&iter)) zeduve_connector_hotplug(connector);
  drm_connector_list_iter_end(&iter);
  mutex_unlock(&dev->mode_config.mutex);
  (void)drm_probe_helper_hpd_irq_event(dev);
}

}  // namespace

int zeduve_irq_add(zeduve_device* adev, u32 client_id, u32 src_id, zeduve_irq_src* source) {
  if (client_id >= ZEDUVE_IRQ_CLIENTID_MAX || src_id >= ZEDUVE_MAX_IRQ_SRC_ID || !source || !source->funcs)
    return -EINVAL;
  zeduve_irq_src**& table = adev->irq.client[client_id];
  if (!table) {
    table = static_cast<zeduve_irq_src**>(kcalloc(ZEDUVE_MAX_IRQ_SRC_ID, sizeof(zeduve_irq_src*), GFP_KERNEL));
    if (!table) return -ENOMEM;
  }
  if (table[src_id]) return -EINVAL;
  if (source->num_types && !source->enabled_types) {
    if (source->num_types > ZEDUVE_IRQ_MAX_TYPES) return -ENOMEM;
    source->enabled_types = static_cast<int*>(kcalloc(source->num_types, sizeof(int), GFP_KERNEL));
    if (!source->enabled_types) return -ENOMEM;
  }
  table[src_id] = source;
  return 0;
}

void zeduve_irq_remove(zeduve_device* adev, zeduve_irq_src* source) {
  if (!source) return;
  bool found = false;
  for (u32 i = 0; i < ZEDUVE_IRQ_CLIENTID_MAX; ++i) {
    zeduve_irq_src** table = adev->irq.client[i];
    if (!table) continue;
    for (u32 j = 0; j < ZEDUVE_MAX_IRQ_SRC_ID; ++j)
      if (table[j] == source) {
        table[j] = nullptr;
        found = true;
      }
  }
  if (!found) return;
  kfree(source->enabled_types);
  source->enabled_types = nullptr;
}

bool zeduve_irq_enabled(zeduve_device* adev, zeduve_irq_src* src, u32 type) {
  if (!adev->irq.installed || !switchable(src, type)) return false;
  return src->enabled_types[type] != 0;
}

int zeduve_irq_update(zeduve_device* adev, zeduve_irq_src* src, u32 type) {
  unsigned long flags;
  spin_lock_irqsave(&adev->irq.lock, flags);
  const u32 state = zeduve_irq_enabled(adev, src, type) ? 1 : 0;
  const int r = src->funcs->set(adev, src, type, state);
  spin_unlock_irqrestore(&adev->irq.lock, flags);
  return r;
}

int zeduve_irq_get(zeduve_device* adev, zeduve_irq_src* src, u32 type) {
  if (!adev->irq.installed) return -ENOENT;
  if (!switchable(src, type)) return -EINVAL;
  int now;
  {
    irq_masked masked;
    now = ++src->enabled_types[type];
  }
  return now == 1 ? zeduve_irq_update(adev, src, type) : 0;
}

// A put on a counter already at 0 would leave it at -1, which reads as
// enabled for good: it is refused with a warning (once) and leaves the
// hardware alone.  The references that disable-all dropped are still given
// back by their holders (the teardown's CRTCs switched off after it): such
// a put is expected, and only a put beyond them is warned about.
int zeduve_irq_put(zeduve_device* adev, zeduve_irq_src* src, u32 type) {
  if (!adev->irq.installed) return -ENOENT;
  if (!switchable(src, type)) return -EINVAL;
  int now;
  {
    irq_masked masked;
    now = src->enabled_types[type];
    if (now > 0) {
      src->enabled_types[type] = --now;
    } else if (adev->irq.dropped_refs) {
      --adev->irq.dropped_refs;
      return 0;
    } else {
      now = -1;
    }
  }
  if (now < 0) {
    if (adev->irq.unbalanced_puts++ == 0)
      printk(KERN_WARNING "zeduve: interrupt put without a get (type %u), ignored\n", type);
    return 0;
  }
  return now == 0 ? zeduve_irq_update(adev, src, type) : 0;
}

void zeduve_irq_disable_all(zeduve_device* adev) {
  unsigned long flags;
  spin_lock_irqsave(&adev->irq.lock, flags);
  for (u32 i = 0; i < ZEDUVE_IRQ_CLIENTID_MAX; ++i) {
    zeduve_irq_src** table = adev->irq.client[i];
    if (!table) continue;
    for (u32 j = 0; j < ZEDUVE_MAX_IRQ_SRC_ID; ++j) {
      zeduve_irq_src* src = table[j];
      if (!src || !src->funcs || !src->funcs->set) continue;
      for (u32 k = 0; k < src->num_types; ++k) {
        if (src->enabled_types && src->enabled_types[k] > 0) adev->irq.dropped_refs += u32(src->enabled_types[k]);
        if (src->enabled_types) src->enabled_types[k] = 0;
        const int r = src->funcs->set(adev, src, k, 0);
        if (r) DRM_ERROR("error disabling interrupt (%d)\n", r);
      }
    }
  }
  spin_unlock_irqrestore(&adev->irq.lock, flags);
}

void zeduve_irq_reset_resume(zeduve_device* adev) {
  if ((zeduve_sriov_vf(adev) || zeduve_passthrough(adev)) && adev->pdev && adev->pdev->msix_cap) {
    // Restore MSI-X: toggle the enable bit when it is set.
    u16 ctrl = 0;
    const int where = adev->pdev->msix_cap + 2;
    pci_read_config_word(adev->pdev, where, &ctrl);
    if (ctrl & 0x8000) {
      pci_write_config_word(adev->pdev, where, ctrl & ~0x8000);
      pci_write_config_word(adev->pdev, where, ctrl | 0x8000);
    }
  }
  for (u32 i = 0; i < ZEDUVE_IRQ_CLIENTID_MAX; ++i) {
    zeduve_irq_src** table = adev->irq.client[i];
    if (!table) continue;
    for (u32 j = 0; j < ZEDUVE_MAX_IRQ_SRC_ID; ++j) {
      zeduve_irq_src* src = table[j];
      if (!src || !src->funcs || !src->funcs->set) continue;
      for (u32 k = 0; k < src->num_types; ++k) zeduve_irq_update(adev, src, k);
    }
  }
}

int zeduve_irq_init(zeduve_device* adev) {
  drm_device* dev = adev_to_drm(adev);
  adev->irq.msi_enabled = false;
  spin_lock_init(&adev->irq.lock);
  const bool legacy_display = !zeduve_device_has_dc_support(adev);
  if (legacy_display) {
    if (!adev->enable_virtual_display) dev->vblank_disable_immediate = true;
    const int r = drm_vblank_init(dev, static_cast<u32>(adev->mode_info.num_crtc));
    if (r) return r;
    INIT_WORK(&adev->hotplug_work, zeduve_hotplug_work_func);
  }
  INIT_WORK(&adev->irq.ih1_work, zeduve_irq_handle_ih1);
  INIT_WORK(&adev->irq.ih2_work, zeduve_irq_handle_ih2);
  INIT_WORK(&adev->irq.ih_soft_work, zeduve_irq_handle_ih_soft);

  const int irq = adev->pdev ? static_cast<int>(adev->pdev->irq) : -EINVAL;
  if (irq < 0) return irq;
  const char* name = dev->driver && dev->driver->name ? dev->driver->name : "zeduve";
  const int r = request_irq(static_cast<unsigned>(irq), zeduve_irq_handler, IRQF_SHARED, name, dev);
  if (r) {
    if (legacy_display) flush_work(&adev->hotplug_work);
    return r;
  }
  adev->irq.installed = true;
  adev->irq.irq = static_cast<u32>(irq);
  dev->max_vblank_count = 0x00ffffff;
  DRM_DEBUG("zeduve: irq initialized.\n");
  return 0;
}

void zeduve_irq_fini_hw(zeduve_device* adev) {
  if (adev->irq.installed) {
    (void)free_irq(adev->irq.irq, adev_to_drm(adev));
    adev->irq.installed = false;
    if (!zeduve_device_has_dc_support(adev)) flush_work(&adev->hotplug_work);
  }
  zeduve_ih_ring_fini(adev, &adev->irq.ih_soft);
  zeduve_ih_ring_fini(adev, &adev->irq.ih);
  zeduve_ih_ring_fini(adev, &adev->irq.ih1);
  zeduve_ih_ring_fini(adev, &adev->irq.ih2);
}

void zeduve_irq_fini_sw(zeduve_device* adev) {
  for (u32 i = 0; i < ZEDUVE_IRQ_CLIENTID_MAX; ++i) {
    zeduve_irq_src** table = adev->irq.client[i];
    if (!table) continue;
    for (u32 j = 0; j < ZEDUVE_MAX_IRQ_SRC_ID; ++j) {
      zeduve_irq_src* src = table[j];
      if (!src) continue;
      // A source registered under several pairs frees its counters once.
      kfree(src->enabled_types);
      src->enabled_types = nullptr;
    }
    kfree(table);
    adev->irq.client[i] = nullptr;
  }
}

// --- Interrupt domain of the legacy source ids -------------------------------------

namespace {
void zeduve_irq_mask(irq_data*) {}
void zeduve_irq_unmask(irq_data*) {}
constinit irq_chip zeduve_irq_chip = {"zeduve-ih", zeduve_irq_mask, zeduve_irq_unmask};
constexpr irq_domain_ops zeduve_domain_ops = {zeduve_irqdomain_map};
}  // namespace

int zeduve_irqdomain_map(irq_domain*, unsigned virq, irq_hw_number_t hw) {
  if (hw >= ZEDUVE_MAX_IRQ_SRC_ID) return -1;
  irq_set_chip_and_handler_name(virq, &zeduve_irq_chip, handle_simple_irq, nullptr);
  return 0;
}

int zeduve_irq_add_domain(zeduve_device* adev) {
  adev->irq.domain = irq_domain_create_linear(nullptr, ZEDUVE_MAX_IRQ_SRC_ID, &zeduve_domain_ops, adev);
  if (!adev->irq.domain) {
    DRM_ERROR("GPU irq add domain failed\n");
    return -ENODEV;
  }
  return 0;
}

void zeduve_irq_remove_domain(zeduve_device* adev) {
  if (!adev->irq.domain) return;
  irq_domain_remove(static_cast<irq_domain*>(adev->irq.domain));
  adev->irq.domain = nullptr;
}

unsigned zeduve_irq_create_mapping(zeduve_device* adev, unsigned src_id) {
  if (src_id >= ZEDUVE_MAX_IRQ_SRC_ID) return 0;
  adev->irq.virq[src_id] = irq_create_mapping(static_cast<irq_domain*>(adev->irq.domain), src_id);
  return adev->irq.virq[src_id];
}

int zeduve_irq_handler(int, void* arg) {
  zeduve_device* adev = drm_to_adev(static_cast<drm_device*>(arg));
  const int r = zeduve_ih_process(adev, &adev->irq.ih);
  if (adev->ras_context && (adev->ras_enabled & (1u << 5)) && adev->nbio.ras_funcs) {
    if (adev->nbio.ras_funcs->handle_ras_controller_intr_no_bifring)
      adev->nbio.ras_funcs->handle_ras_controller_intr_no_bifring(adev);
    if (adev->nbio.ras_funcs->handle_ras_err_event_athub_intr_no_bifring)
      adev->nbio.ras_funcs->handle_ras_err_event_athub_intr_no_bifring(adev);
  }
  return r;
}

void zeduve_irq_dispatch(zeduve_device* adev, zeduve_ih_ring* ih) {
  zeduve_iv_entry entry = {};
  entry.ih = ih;
  // The decoder has been handed a read pointer inside the ring: rptr is
  // masked after every vector, and the hardware's write pointer is masked
  // before the loop compares it.
  entry.iv_entry = &ih->ring[(ih->rptr & ih->ptr_mask) >> 2];
  entry.timestamp = 0;
  entry.timestamp_src = 0;
  adev->irq.ih_funcs->decode_iv(adev, ih, &entry);

  const u32 client_id = entry.client_id, src_id = entry.src_id;
  bool handled = false;
  if (client_id >= ZEDUVE_IRQ_CLIENTID_MAX) {
    DRM_DEBUG("Invalid client_id in IV: %d\n", static_cast<int>(client_id));
  } else if (src_id >= ZEDUVE_MAX_IRQ_SRC_ID) {
    DRM_DEBUG("Invalid src_id in IV: %d\n", static_cast<int>(src_id));
  } else if (client_id == ZEDUVE_IRQ_CLIENTID_LEGACY && adev->irq.virq[src_id]) {
    // A legacy source id mapped into the interrupt domain: no domain
    // handler exists in this system, so nothing more is done.
    return;
  } else if (!adev->irq.client[client_id]) {
    DRM_DEBUG("Unregistered interrupt client_id: %d src_id: %d\n", static_cast<int>(client_id),
              static_cast<int>(src_id));
  } else if (zeduve_irq_src* src = adev->irq.client[client_id][src_id]) {
    const int r = src->funcs->process(adev, src, &entry);
    if (r < 0) DRM_ERROR("error processing interrupt (%d)\n", r);
    else if (r) handled = true;
  } else {
    DRM_DEBUG("Unhandled interrupt src_id: %d\n", static_cast<int>(src_id));
  }
  if (!handled) zeduve_kcd_interrupt(adev, const_cast<const u32*>(entry.iv_entry));
}

void zeduve_irq_delegate(zeduve_device* adev, zeduve_iv_entry* entry, unsigned int num_dw) {
  u32 dw[8] = {};
  if (num_dw > 8) num_dw = 8;
  for (unsigned i = 0; i < num_dw; ++i) dw[i] = entry->iv_entry[i];
  zeduve_ih_ring_write(&adev->irq.ih_soft, dw, num_dw);
  schedule_work(&adev->irq.ih_soft_work);
}

}  // namespace orv
