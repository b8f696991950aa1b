// Derareriz's reset control and mode-2 handler.  Perform takes every hive
// device's reset mutex, resets the devices (in work items on the unbound
// queue when the hive has more than one node), waits for every queued item
// and only then releases the mutexes; restore brings back the engines'
// firmware and blocks device by device.
#include "drivers/gpu/drm/dov/zeduve/derareriz_reset.h"

#include "drivers/gpu/drm/dov/pm/swsmu/inc/zeduve_smu.h"
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_hub.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_xgmi.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"

namespace orv {

namespace {

constexpr int kMode2 = ZEDUVE_RESET_METHOD_MODE2;

// Firmware reloaded after a mode-2 reset, in table order.
bool reloaded_after_mode2(u32 id) {
  return id <= ZEDUVE_UCODE_ID_SDMA7 || id == ZEDUVE_UCODE_ID_CP_MEC1 || id == ZEDUVE_UCODE_ID_CP_MEC1_JT ||
         id == ZEDUVE_UCODE_ID_RLC_RESTORE_LIST_CNTL || id == ZEDUVE_UCODE_ID_RLC_RESTORE_LIST_GPM_MEM ||
         id == ZEDUVE_UCODE_ID_RLC_RESTORE_LIST_SRM_MEM || id == ZEDUVE_UCODE_ID_RLC_G;
}

bool is_engine(const zeduve_ip_block& b) {
  return b.version->type == DOV_IP_BLOCK_TYPE_GFX || b.version->type == DOV_IP_BLOCK_TYPE_SDMA;
}

const char* drm_name(zeduve_device* adev) { return adev->ddev.unique ? adev->ddev.unique : ""; }

zeduve_reset_handler* find_handler(zeduve_reset_control* ctl, int method) {
  for (list_head* p = ctl->reset_handlers.next; p != &ctl->reset_handlers; p = p->next) {
    zeduve_reset_handler* h = container_of(p, zeduve_reset_handler, handler_list);
    if (h->reset_method == method) return h;
  }
  return nullptr;
}

// The asynchronous reset of one hive device.  A control whose active
// method has no handler (the reset was already over) does nothing.
void async_reset(work_struct* work) {
  zeduve_reset_control* ctl = container_of(work, zeduve_reset_control, reset_work);
  zeduve_reset_handler* h = find_handler(ctl, ctl->active_reset);
  if (!h || !h->do_reset) {
    printk(KERN_WARNING "zeduve: no reset handler for method %d, reset work skipped\n", ctl->active_reset);
    return;
  }
  (void)h->do_reset(ctl->adev);
}

// The mode-2 handler; each control lists its own copy, since the list
// link belongs to one list.
constexpr zeduve_reset_handler kMode2Handler = {
    .reset_method = kMode2,
    .handler_list = {},
    .prepare_env = nullptr,
    .prepare_hwcontext = derareriz_mode2_prepare_hwcontext,
    .perform_reset = derareriz_mode2_perform_reset,
    .restore_hwcontext = derareriz_mode2_restore_hwcontext,
    .restore_env = nullptr,
    .do_reset = derareriz_mode2_reset,
};

// Steps of one device; *stop says whether the failure ends the whole hook
// (a failed topology update only skips this device's ring tests).
int restore_device(zeduve_device* adev, zeduve_hive_info* hive, bool* stop) {
  *stop = true;
  printk(KERN_INFO "zeduve: GPU reset succeeded, trying to resume\n");
  zeduve_firmware_info* list[ZEDUVE_UCODE_ID_MAXIMUM];
  int count = 0;
  for (u32 i = 0; i < ZEDUVE_UCODE_ID_MAXIMUM; ++i) {
    zeduve_firmware_info* u = &adev->firmware.ucode[i];
    if (u->fw && reloaded_after_mode2(u->ucode_id)) list[count++] = u;
  }
  zeduve_ip_block* common = zeduve_device_find_ip_block(adev, DOV_IP_BLOCK_TYPE_COMMON);
  if (!common) {
    printk(KERN_ERR "zeduve: Failed to get BIF handle\n");
    return -EINVAL;
  }
  int r = common->version->funcs->resume ? common->version->funcs->resume(adev) : 0;
  if (r) return r;
  adev->gfxhub.funcs->init(adev);
  r = adev->gfxhub.funcs->gart_enable(adev);
  if (r) {
    printk(KERN_ERR "zeduve: GFXHUB gart reenable failed after reset\n");
    return r;
  }
  r = psp_load_firmware_list(adev, list, count);
  if (r) {
    printk(KERN_ERR "zeduve: GFX ucode load failed after reset\n");
    return r;
  }
  // The firmware needs the RLC to complete its side of the reset.
  r = zeduve_gfx_rlc_resume(adev);
  if (r) return r;
  r = smu_wait_for_event(adev, 0, 0);
  if (r) {
    printk(KERN_ERR "zeduve: Failed to get response from firmware after reset\n");
    return r;
  }
  for (int i = 0; i < adev->num_ip_blocks; ++i) {
    zeduve_ip_block& b = adev->ip_blocks[i];
    if (!is_engine(b)) continue;
    r = b.version->funcs->resume ? b.version->funcs->resume(adev) : 0;
    if (r) {
      printk(KERN_ERR "zeduve: resume of IP block <%s> failed %d\n", b.version->funcs->name, r);
      return r;
    }
    b.status.hw = true;
  }
  for (int i = 0; i < adev->num_ip_blocks; ++i) {
    zeduve_ip_block& b = adev->ip_blocks[i];
    if (!is_engine(b) && b.version->type != DOV_IP_BLOCK_TYPE_COMMON) continue;
    if (!b.version->funcs->late_init) continue;
    r = b.version->funcs->late_init(adev);
    if (r) {
      printk(KERN_ERR "zeduve: late_init of IP block <%s> failed %d after reset\n", b.version->funcs->name, r);
      return r;
    }
    b.status.late_initialized = true;
  }
  (void)zeduve_device_set_cg_state(adev, DOV_CG_STATE_GATE);
  (void)zeduve_device_set_pg_state(adev, DOV_PG_STATE_GATE);
  zeduve_register_gpu_instance(adev);
  zeduve_ras_resume(adev);
  if (hive && adev->xgmi_num_physical_nodes > 1) {
    r = zeduve_xgmi_update_topology(hive, adev);
    if (r) {
      *stop = false;
      return r;
    }
  }
  zeduve_irq_reset_resume(adev);
  r = zeduve_ib_ring_tests(adev);
  if (r) {
    printk(KERN_ERR "zeduve: ib ring test failed (%d).\n", r);
    adev->asic_reset_res = -EAGAIN;
    return -EAGAIN;
  }
  *stop = false;
  return 0;
}

}  // namespace

int derareriz_reset_init(zeduve_device* adev) {
  auto* ctl = static_cast<zeduve_reset_control*>(kzalloc(sizeof(zeduve_reset_control), GFP_KERNEL));
  if (!ctl) return -ENOMEM;
  ctl->adev = adev;
  ctl->handle = adev;
  ctl->async_reset = async_reset;
  INIT_WORK(&ctl->reset_work, async_reset);
  mutex_init(&ctl->reset_lock);
  ctl->active_reset = ZEDUVE_RESET_METHOD_NONE;
  ctl->get_reset_handler = derareriz_get_reset_handler;
  INIT_LIST_HEAD(&ctl->reset_handlers);
  zeduve_reset_handler* h = static_cast<zeduve_reset_handler*>(kzalloc(sizeof(zeduve_reset_handler), GFP_KERNEL));
  if (!h) {
    kfree(ctl);
    return -ENOMEM;
  }
  *h = kMode2Handler;
  (void)zeduve_reset_add_handler(ctl, h);
  adev->reset_cntl = ctl;
  return 0;
}

int derareriz_reset_fini(zeduve_device* adev) {
  zeduve_reset_control* ctl = adev->reset_cntl;
  if (ctl) {
    while (ctl->reset_handlers.next != &ctl->reset_handlers) {
      list_head* p = ctl->reset_handlers.next;
      list_del(p);
      kfree(container_of(p, zeduve_reset_handler, handler_list));
    }
    kfree(ctl);
  }
  adev->reset_cntl = nullptr;
  return 0;
}

zeduve_reset_handler* derareriz_get_reset_handler(zeduve_reset_control* ctl, zeduve_reset_context* ctx) {
  if (ctx->method != ZEDUVE_RESET_METHOD_NONE) {
    if (zeduve_reset_handler* h = find_handler(ctl, ctx->method)) return h;
  }
  if (ctl->adev->gmc.xgmi.connected_to_cpu) {
    if (zeduve_reset_handler* h = find_handler(ctl, kMode2)) {
      ctx->method = kMode2;
      return h;
    }
  }
  return nullptr;
}

int derareriz_mode2_prepare_hwcontext(zeduve_reset_control* ctl, zeduve_reset_context*) {
  zeduve_device* adev = ctl->adev;
  if (zeduve_sriov_vf(adev)) return 0;
  (void)zeduve_device_set_pg_state(adev, DOV_PG_STATE_UNGATE);
  (void)zeduve_device_set_cg_state(adev, DOV_CG_STATE_UNGATE);
  for (int i = adev->num_ip_blocks - 1; i >= 0; --i) {
    zeduve_ip_block& b = adev->ip_blocks[i];
    if (!is_engine(b)) continue;
    const int r = b.version->funcs->suspend ? b.version->funcs->suspend(adev) : 0;
    if (r) {
      printk(KERN_ERR "zeduve: suspend of IP block <%s> failed %d\n", b.version->funcs->name, r);
      return r;
    }
    b.status.hw = false;
  }
  return 0;
}

int derareriz_mode2_reset(zeduve_device* adev) {
  pci_clear_master(adev->pdev);
  const int r = zeduve_dpm_mode2_reset(adev);
  adev->asic_reset_res = r;
  return r;
}

int derareriz_mode2_perform_reset(zeduve_reset_control*, zeduve_reset_context* ctx) {
  zeduve_hive_info* hive = ctx->hive;
  if (!hive) return -EINVAL;
  // Every device's lock of one class, in the hive's order: each a level of
  // its own.
  unsigned level = 0;
  for_each_hive_device(hive, [&level](zeduve_device* d) {
    mutex_lock_nested(&d->reset_cntl->reset_lock, level++);
    d->reset_cntl->active_reset = kMode2;
  });
  int r = 0;
  // Every item queued here is waited for below, whatever the result, so
  // none still runs once the mutexes are released and the method is -1.
  zeduve_device* queued[ZEDUVE_MAX_HIVE_DEVICES];
  int nqueued = 0;
  for_each_hive_device(hive, [&](zeduve_device* d) {
    if (r) return;
    if (d->xgmi_num_physical_nodes > 1) {
      if (nqueued >= ZEDUVE_MAX_HIVE_DEVICES || !queue_work(system_unbound_wq, &d->reset_cntl->reset_work))
        r = -EALREADY;
      else
        queued[nqueued++] = d;
    } else {
      r = derareriz_mode2_reset(d);
    }
    if (r) printk(KERN_ERR "zeduve: ASIC reset failed with error, %d for drm dev, %s", r, drm_name(d));
  });
  for (int i = 0; i < nqueued; ++i) {
    flush_work(&queued[i]->reset_cntl->reset_work);
    if (!r) r = queued[i]->asic_reset_res;
  }
  for_each_hive_device(hive, [](zeduve_device* d) {
    d->reset_cntl->active_reset = ZEDUVE_RESET_METHOD_NONE;
    mutex_unlock(&d->reset_cntl->reset_lock);
  });
  return r;
}

int derareriz_mode2_restore_hwcontext(zeduve_reset_control*, zeduve_reset_context* ctx) {
  zeduve_hive_info* hive = ctx->hive;
  if (!hive) return -EINVAL;
  int r = 0;
  bool stop = false;
  for_each_hive_device(hive, [&](zeduve_device* d) {
    if (!stop) r = restore_device(d, hive, &stop);
  });
  return r;
}

}  // namespace orv
