// Device load and unload, the GPU instance table, the per-file record, and
// the INFO request through which a program queries the GPU.
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/uaccess.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_csa.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vce.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"

namespace orv {

// Brings a GPU up and down, keeps the table of GPUs, sets up and tears down the state of each open
// file, and answers information queries. Load runs device init and then picks a runtime power
// method; unload stops the hardware, and release later frees the software state. Open builds the
// VM, PASID and context manager and stores them in driver_priv, which postclose takes apart. The
// INFO request fills a local result, or a heap buffer for the larger answers, and copies no more
// than the caller's size. The table's lock guards its entries and counts and is initialised
// statically, so it works before any device loads.
constinit zeduve_mgpu_info mgpu_info = {.lock = {nullptr, LIST_HEAD_INIT(mgpu_info.lock.wait_list)}};

// --- The GPU instance table ----------------------------------------------------------

void zeduve_register_gpu_instance(zeduve_device* adev) {
  mutex_lock(&mgpu_info.lock);
  // A full table turns the device away with a message but no error code. Unregistering it later is
  // harmless, since the search finds no entry and changes no count.
  if (mgpu_info.num_gpu >= ZEDUVE_MAX_GPU_INSTANCE) {
    DRM_ERROR("Cannot register more gpu instance\n");
    mutex_unlock(&mgpu_info.lock);
    return;
  }
  mgpu_info.gpu_ins[mgpu_info.num_gpu++] = {adev, false};
  // Together num_apu and num_dgpu add up to num_gpu; unregistering tests the same flag to keep it
  // so.
  if (adev->flags & ZEDUVE_IS_APU) mgpu_info.num_apu++;
  else mgpu_info.num_dgpu++;
  mutex_unlock(&mgpu_info.lock);
}

void zeduve_unregister_gpu_instance(zeduve_device* adev) {
  mutex_lock(&mgpu_info.lock);
  for (u32 i = 0; i < mgpu_info.num_gpu; i++) {
    if (mgpu_info.gpu_ins[i].adev != adev) continue;
    // The last entry fills the hole and its old slot is cleared, so the table stays dense but not
    // in order: removing A from A, B, C leaves C, B. Removing the last entry copies it onto itself
    // and then clears it.
    mgpu_info.gpu_ins[i] = mgpu_info.gpu_ins[--mgpu_info.num_gpu];
    mgpu_info.gpu_ins[mgpu_info.num_gpu] = {};
    if (adev->flags & ZEDUVE_IS_APU) mgpu_info.num_apu--;
    else mgpu_info.num_dgpu--;
    break;
  }
  mutex_unlock(&mgpu_info.lock);
}

// --- Load and unload -------------------------------------------------------------------

void zeduve_kms_unload(zeduve_device* adev) {
  // Also runs after a failed load, so it copes with a device that was never registered or has no
  // registers mapped. The device leaves the table before its hardware is stopped, so nobody finds
  // it there half torn down.
  if (!adev) return;
  zeduve_unregister_gpu_instance(adev);
  if (adev->rmmio) zeduve_device_fini_hw(adev);
}

void zeduve_kms_release(drm_device* dev) {
  zeduve_device* adev = drm_to_adev(dev);
  // The blocks go first: a live memory controller frees its buffers and
  // stops the memory manager in its own software fini; what a board without
  // one started is stopped after them.
  zeduve_device_fini_sw(adev);
  zeduve_ttm_fini(adev);
  // The pointer is cleared last, after the teardown above has finished with the device.
  if (adev->pdev) pci_set_drvdata(adev->pdev, nullptr);
}

namespace {

// BACO as the runtime power-management method: chips whose support depends
// on a setting, and two boards that never use it.
bool baco_for_runpm(zeduve_device* adev) {
  // Decides whether BACO may be used once the other runtime power methods have been ruled out.
  // Without hardware support the answer is no, whatever the settings say.
  if (!zeduve_device_has_baco(adev_to_drm(adev))) return false;
  // Without a PCI device the id is 0 and matches neither board, so the revision reads in the next
  // test are not reached with a null pdev.
  const u32 dev_id = adev->pdev ? adev->pdev->device : 0;
  if ((dev_id == 0x73A1 && adev->pdev->revision == 0) || (dev_id == 0x73BF && adev->pdev->revision == 0xCF))
    return false;
  switch (adev->asic_type) {
    case CHIP_ZEDA20:
    // These chips need a positive setting. A negative value gets past the non-zero test in
    // zeduve_kms_load but is not enough here.
    case CHIP_VOVUDARU: return zeduve_runpm > 0;
    case CHIP_ZEDA10: return adev->retry_faults;
    default: return true;
  }
}

}  // namespace

int zeduve_kms_load(zeduve_device* adev, u32 flags) {
  drm_device* dev = adev_to_drm(adev);
  const int r = zeduve_device_init(adev, flags);
  if (r) {
    dev_err(&adev->pdev->dev, "zeduve: Fatal error during GPU init\n");
    // Unload undoes the hardware side of a partial init; the software state is left for
    // zeduve_kms_release.
    zeduve_kms_unload(adev);
    return r;
  }
  adev->runpm = false;
  adev->pm_driver_flags = 0;
  // A setting of 0 turns runtime power management off. Otherwise the first method that fits wins,
  // in the order ATPX, BOCO, BACO, and the BACO case leaves pm_driver_flags at 0.
  if (zeduve_runpm != 0) {
    if (zeduve_device_has_switchable_graphics(dev)) {
      adev->runpm = true;
      adev->pm_driver_flags = 1;
      dev_info(&adev->pdev->dev, "zeduve: Using ATPX for runtime pm\n");
    } else if (zeduve_device_can_power_off_bus(dev)) {
      adev->runpm = true;
      adev->pm_driver_flags = 14;
      dev_info(&adev->pdev->dev, "zeduve: Using BOCO for runtime pm\n");
    } else if (baco_for_runpm(adev)) {
      adev->runpm = true;
      dev_info(&adev->pdev->dev, "zeduve: Using BACO for runtime pm\n");
    }
  }
  return 0;
}

// --- Per-file state ----------------------------------------------------------------------

int zeduve_kms_open(drm_device* dev, drm_file* file) {
  zeduve_device* adev = drm_to_adev(dev);
  // Init work that was put off at load must be finished before a program can use the device, so
  // the first open may wait for it here.
  flush_delayed_work(&adev->delayed_init_work);
  if (zeduve_ras_intr_triggered()) {
    DRM_ERROR("RAS Intr triggered, device disabled!!");
    return -EHWPOISON;
  }
  // Stays null until everything below has succeeded, so postclose returns at once for a file whose
  // open failed.
  file->driver_priv = nullptr;
  auto* fpriv = static_cast<zeduve_fpriv*>(kzalloc(sizeof(zeduve_fpriv), GFP_KERNEL));
  if (!fpriv) return -ENOMEM;

  int pasid = zeduve_pasid_alloc(16);
  // Running out of PASIDs does not fail the open. The file goes on with 0, which means none, and
  // the cleanup paths test for it before freeing.
  if (pasid < 0) {
    dev_warn(&adev->pdev->dev, "zeduve: No more PASIDs available!");
    pasid = 0;
  }
  int r = zeduve_vm_init(adev, &fpriv->vm);
  // The VM does not exist yet, so this failure skips the VM teardown; later ones go through
  // error_vm.
  if (r) goto error_pasid;
  r = zeduve_vm_set_pasid(adev, &fpriv->vm, static_cast<u32>(pasid));
  if (r) goto error_vm;
  // A mapping with no buffer behind it, hence the null argument. It belongs to the file and is
  // removed before the VM goes.
  fpriv->prt_va = zeduve_vm_bo_add(adev, &fpriv->vm, nullptr);
  if (!fpriv->prt_va) {
    r = -ENOMEM;
    goto error_vm;
  }
  // The static CSA is mapped just when zeduve_mcbp is set or the device is a virtual function.
  // Otherwise csa_va stays null from the zeroed allocation, and postclose skips the unmapping.
  if (zeduve_mcbp || zeduve_sriov_vf(adev)) {
    r = zeduve_map_static_csa(adev, &fpriv->vm, &fpriv->csa_va);
    if (r) goto error_vm;
  }
  mutex_init(&fpriv->bo_list_lock);
  idr_init(&fpriv->bo_list_handles);
  zeduve_ctx_mgr_init(&fpriv->ctx_mgr, adev);
  file->driver_priv = fpriv;
  return 0;

// Falls through to the PASID and the record. The zeroed allocation makes the prt_va test valid
// even when the failure came before it was set.
error_vm:
  if (fpriv->prt_va) zeduve_vm_bo_rmv(adev, fpriv->prt_va);
  zeduve_vm_fini(adev, &fpriv->vm);
error_pasid:
  if (pasid) zeduve_pasid_free(static_cast<u32>(pasid));
  kfree(fpriv);
  return r;
}

namespace {
// Drops the handle table's reference on one list. Returning 0 keeps idr_for_each going; any other
// value would end the walk and leave lists behind.
int put_bo_list(int, void* p, void*) {
  zeduve_bo_list_put(static_cast<zeduve_bo_list*>(p));
  return 0;
}
}  // namespace

void zeduve_kms_postclose(drm_device* dev, drm_file* file) {
  zeduve_device* adev = drm_to_adev(dev);
  auto* fpriv = static_cast<zeduve_fpriv*>(file->driver_priv);
  if (!fpriv) return;
  // Codec sessions the program left open are tied to the file, so they are released while its
  // record still exists.
  if (zeduve_device_find_ip_block(adev, DOV_IP_BLOCK_TYPE_UVD)) zeduve_uvd_free_handles(adev, file);
  if (zeduve_device_find_ip_block(adev, DOV_IP_BLOCK_TYPE_VCE)) zeduve_vce_free_handles(adev, file);
  if (fpriv->csa_va) {
    if (zeduve_unmap_static_csa(adev, &fpriv->vm, fpriv->csa_va))
      printk(KERN_WARNING "WARNING: at drivers/gpu/drm/dov/zeduve/zeduve_kms:1280\n");
    fpriv->csa_va = nullptr;
  }
  // Read before zeduve_vm_fini, because the number is needed after the VM has been torn down.
  const u32 pasid = fpriv->vm.pasid;
  if (fpriv->prt_va) zeduve_vm_bo_rmv(adev, fpriv->prt_va);
  fpriv->prt_va = nullptr;
  // The contexts go before the VM, so their queued work is dealt with while the address space
  // still exists.
  zeduve_ctx_mgr_fini(&fpriv->ctx_mgr);
  // The extra reference keeps the root page directory alive past zeduve_vm_fini. Its reservation
  // object is what the delayed PASID release waits on; freeing the PASID sooner could give a new
  // VM a number still in use.
  zeduve_bo* pd = zeduve_bo_ref(zeduve_vm_root_bo(&fpriv->vm));
  zeduve_vm_fini(adev, &fpriv->vm);
  // The PASID goes back once the VM's last work is done.
  if (pasid && pd) zeduve_pasid_free_delayed(pd->tbo.base.resv, pasid);
  else if (pasid) zeduve_pasid_free(pasid);
  zeduve_bo_unref(&pd);
  int id;
  mutex_lock(&fpriv->bo_list_lock);
  (void)idr_for_each(&fpriv->bo_list_handles, put_bo_list, nullptr);
  // Destroying the IDR frees its own nodes but not the lists it points to, which is why the walk
  // above has to put them first.
  idr_destroy(&fpriv->bo_list_handles);
  mutex_unlock(&fpriv->bo_list_lock);
  (void)id;
  mutex_destroy(&fpriv->bo_list_lock);
  kfree(fpriv);
  file->driver_priv = nullptr;
}

// --- The INFO request ----------------------------------------------------------------------

namespace {

// A block type of the request and the IP block that serves it.
dov_ip_block_type ip_type_of(zeduve_device* adev, u32 hw_ip) {
  // Both callers reject types from ZEDUVE_HW_IP_NUM up, so the default case stands for JPEG. JPEG
  // is served by its own block where there is one and by the VCN block otherwise.
  switch (hw_ip) {
    case ZEDUVE_HW_IP_GFX:
    case ZEDUVE_HW_IP_COMPUTE: return DOV_IP_BLOCK_TYPE_GFX;
    case ZEDUVE_HW_IP_DMA: return DOV_IP_BLOCK_TYPE_SDMA;
    case ZEDUVE_HW_IP_UVD:
    case ZEDUVE_HW_IP_UVD_ENC: return DOV_IP_BLOCK_TYPE_UVD;
    case ZEDUVE_HW_IP_VCE: return DOV_IP_BLOCK_TYPE_VCE;
    case ZEDUVE_HW_IP_VCN_DEC:
    case ZEDUVE_HW_IP_VCN_ENC: return DOV_IP_BLOCK_TYPE_VCN;
    default:
      return zeduve_device_find_ip_block(adev, DOV_IP_BLOCK_TYPE_JPEG) ? DOV_IP_BLOCK_TYPE_JPEG
                                                                      : DOV_IP_BLOCK_TYPE_VCN;
  }
}

// Returns the first block of the type whose status is valid; a block that is listed but not valid
// is passed over.
const zeduve_ip_block* valid_block(zeduve_device* adev, dov_ip_block_type type) {
  for (int i = 0; i < adev->num_ip_blocks; i++)
    if (adev->ip_blocks[i].version->type == type && adev->ip_blocks[i].status.valid) return &adev->ip_blocks[i];
  return nullptr;
}

int hw_ip_info(zeduve_device* adev, u32 type, drm_zeduve_info_hw_ip* out) {
  // Both tables are indexed by the request's block type, and each pair holds the start alignment
  // and then the size alignment of an IB. A new type needs an entry in both.
  static constexpr u32 kAlign[ZEDUVE_HW_IP_NUM][2] = {{32, 32}, {32, 32}, {256, 4}, {64, 64}, {4, 1},
                                                      {64, 64}, {16, 16}, {64, 1},  {16, 16}};
  static constexpr u32 kMaxRings[ZEDUVE_HW_IP_NUM] = {1, 4, 2, 1, 1, 1, 1, 1, 1};
  // Must come before the tables are indexed, since type is the caller's number.
  if (type >= ZEDUVE_HW_IP_NUM) return -EINVAL;
  *out = {};
  const zeduve_ip_block* b = valid_block(adev, ip_type_of(adev, type));
  // A missing block is not an error: the caller gets a zeroed record with no rings.
  if (!b) return 0;
  // Ready rings of the type; of the codec engines only those of instances
  // that are present.
  u32 rings = 0;
  for (u32 i = 0; i < adev->num_rings && i < u32(ZEDUVE_MAX_RINGS); i++) {
    const zeduve_ring* ring = adev->rings[i];
    // The ring's type is compared directly with the request's type, so the two numberings have to
    // agree.
    if (!ring || !ring->funcs || ring->funcs->type != type || !ring->sched.ready) continue;
    u32 harvest = 0;
    if (type == ZEDUVE_HW_IP_UVD || type == ZEDUVE_HW_IP_UVD_ENC) harvest = adev->uvd.harvest_config;
    if (type == ZEDUVE_HW_IP_VCN_DEC || type == ZEDUVE_HW_IP_VCN_ENC) harvest = adev->vcn.harvest_config;
    if (type == ZEDUVE_HW_IP_VCN_JPEG) harvest = adev->jpeg.harvest_config;
    // A set harvest bit marks an absent instance: mask 0x2 drops the rings whose me is 1. The test
    // for 32 keeps the shift within the width of the mask. For types without a harvest mask it is
    // 0 and drops nothing.
    if (ring->me < 32 && (harvest & (1u << ring->me))) continue;
    rings++;
  }
  if (rings > kMaxRings[type]) rings = kMaxRings[type];
  out->hw_ip_version_major = b->version->major;
  out->hw_ip_version_minor = b->version->minor;
  out->ib_start_alignment = kAlign[type][0];
  out->ib_size_alignment = kAlign[type][1];
  // The count becomes a mask with one low bit per ring: 3 rings give 0x7 and none gives 0.
  out->available_rings = (1u << rings) - 1;
  return 0;
}

// Picks the version record by the request's firmware number. Types with several copies check index
// before using it, and the others ignore it. Numbers without a case, such as 9, give -EINVAL.
int fw_info(zeduve_device* adev, const drm_zeduve_info& info, drm_zeduve_info_firmware* out) {
  const zeduve_fw_versions& fw = adev->fw;
  const zeduve_fw_version* v = nullptr;
  const u32 index = info.query_fw.index;
  switch (info.query_fw.fw_type) {
    case 1: v = &fw.vce; break;
    case 2: v = &fw.uvd; break;
    case 3: v = &fw.gmc; break;
    case 4: v = &fw.me; break;
    case 5: v = &fw.pfp; break;
    case 6: v = &fw.ce; break;
    case 7: v = &fw.rlc; break;
    case 8:
      if (index > 1) return -EINVAL;
      v = &fw.mec[index];
      break;
    case 10: v = &fw.smc; break;
    case 11:
      // The index has to be below the number of instances the device has and also below 8, so a
      // large instance count cannot carry it further into the array.
      if (index >= fw.sdma_instances || index >= 8) return -EINVAL;
      v = &fw.sdma[index];
      break;
    case 12: v = &fw.sos; break;
    case 13: v = &fw.asd; break;
    case 14: v = &fw.vcn; break;
    case 15: v = &fw.rlc_srlc; break;
    case 16: v = &fw.rlc_srlg; break;
    case 17: v = &fw.rlc_srls; break;
    case 18: v = &fw.dmcu; break;
    case 19:
      if (index != 2 && index != 3 && index != 6 && index != 7) return -EINVAL;
      v = &fw.ta[index];
      break;
    case 20: v = &fw.dmcub; break;
    case 21: v = &fw.toc; break;
    default: return -EINVAL;
  }
  *out = {v->version, v->feature};
  return 0;
}

// Leaves out pinned memory and a further 8 MiB. With 8192 MiB of VRAM and 100 MiB pinned, 8084 MiB
// is usable. If the reserve exceeds the total, the result is 0 instead of a wrapped huge number.
u64 usable_vram(zeduve_device* adev) {
  const u64 reserved = adev->vram_pin_size + (8ull << 20);
  return adev->real_vram_size > reserved ? adev->real_vram_size - reserved : 0;
}
// Visible memory is part of VRAM, so the result is capped by the usable total. When all 8192 MiB
// are visible with no visible pins and usable VRAM is 8084, the answer is 8084.
u64 usable_visible(zeduve_device* adev) {
  const u64 v = adev->visible_vram_size > adev->visible_pin_size ? adev->visible_vram_size - adev->visible_pin_size : 0;
  const u64 u = usable_vram(adev);
  return v < u ? v : u;
}
u64 gtt_total(zeduve_device* adev) { return adev->gtt_pages * 4096; }
// The same guarded subtraction as for VRAM, but with the GART pins and no fixed reserve.
u64 usable_gtt(zeduve_device* adev) {
  const u64 t = gtt_total(adev);
  return t > adev->gart_pin_size ? t - adev->gart_pin_size : 0;
}

// Fills the device record from the configuration found at init. It is cleared first, so fields
// that are skipped below read as 0.
void dev_info_record(zeduve_device* adev, drm_zeduve_info_device* d) {
  *d = {};
  const zeduve_gfx_config& cfg = adev->gfx.config;
  const zeduve_gfx_info& gi = adev->gfx_info;
  d->device_id = adev->pdev ? adev->pdev->device : 0;
  d->chip_rev = adev->rev_id;
  d->external_rev = adev->external_rev_id;
  d->pci_rev = adev->pdev ? adev->pdev->revision : 0;
  d->family = adev->family;
  d->num_shader_engines = cfg.max_shader_engines;
  d->num_shader_arrays_per_engine = cfg.max_sh_per_se;
  // Clocks are stored in units of 10 kHz and reported in kHz, hence the factor of 10: 150000
  // becomes 1500000. A chip without the hook reports 0.
  d->gpu_counter_freq = adev->asic_funcs && adev->asic_funcs->get_xclk ? adev->asic_funcs->get_xclk(adev) * 10 : 0;
  if (adev->dpm_enabled) {
    // Widened to 64 bits before the multiplication, so a large clock value does not wrap.
    d->max_engine_clock = u64{adev->dpm_max_sclk} * 10;
    d->max_memory_clock = u64{adev->dpm_max_mclk} * 10;
  } else {
    d->max_engine_clock = u64{adev->default_sclk} * 10;
    d->max_memory_clock = u64{adev->default_mclk} * 10;
  }
  d->cu_active_number = adev->gfx.cu_info.number;
  d->cu_ao_mask = gi.ao_cu_mask;
  memcpy(d->cu_bitmap, gi.cu_bitmap, sizeof(d->cu_bitmap));
  d->enabled_rb_pipes_mask = gi.backend_enable_mask;
  d->num_rb_pipes = gi.num_rbs_per_se * cfg.max_shader_engines;
  d->num_hw_gfx_contexts = gi.max_hw_contexts;
  if (adev->flags & ZEDUVE_IS_APU) d->ids_flags |= ZEDUVE_IDS_FLAGS_FUSION;
  if (zeduve_mcbp || zeduve_sriov_vf(adev)) d->ids_flags |= ZEDUVE_IDS_FLAGS_PREEMPTION;
  if (adev->tmz_enabled) d->ids_flags |= ZEDUVE_IDS_FLAGS_TMZ;

  constexpr u64 kReserved = 0x200000;
  constexpr u64 kHoleStart = 0x800000000000ull;
  // The page count becomes bytes, less the first 2 MiB, which are kept from programs. A space
  // smaller than that gives 0 instead of wrapping.
  u64 vm_size = adev->vm_max_pfn * 4096;
  vm_size = vm_size > kReserved ? vm_size - kReserved : 0;
  // VCE firmware older than this version limits the address space to 1 TiB. Version 0 means none
  // is loaded and sets no limit.
  if (adev->fw.vce.version && adev->fw.vce.version < 0x352d0000 && vm_size > (1ull << 40)) vm_size = 1ull << 40;
  d->virtual_address_offset = kReserved;
  d->virtual_address_max = vm_size < kHoleStart ? vm_size : kHoleStart;
  // Addresses above the hole are reported as a second, sign-extended range. A 48-bit space less 2
  // MiB is 0xffffffe00000, so the low range ends at 0x800000000000 and the high one runs from
  // 0xffff800000000000 to 0xffffffffffe00000.
  if (vm_size > kHoleStart) {
    d->high_va_offset = 0xffff800000000000ull;
    d->high_va_max = 0xffff800000000000ull | vm_size;
  }
  d->virtual_address_alignment = 4096;
  // A fragment size of 9 means 4096 << 9, or 2 MiB. From 20 up the shifted value no longer fits in
  // 32 bits, so 0 is reported.
  d->pte_fragment_size = adev->vm_fragment_size < 20 ? 4096u << adev->vm_fragment_size : 0;
  d->gart_page_size = 4096;
  d->ce_ram_size = gi.ce_ram_size;
  d->vram_type = adev->vram_type;
  d->vram_bit_width = adev->vram_width;
  d->vce_harvest_config = gi.vce_harvest_config;
  d->gc_double_offchip_lds_buf = cfg.double_offchip_lds_buf;
  d->wave_front_size = adev->gfx.cu_info.wave_front_size;
  d->num_shader_visible_vgprs = cfg.max_gprs;
  d->num_cu_per_sh = gi.max_cu_per_sh;
  d->num_tcc_blocks = cfg.max_texture_channel_caches;
  d->gs_vgt_table_depth = cfg.gs_vgt_table_depth;
  d->gs_prim_buffer_depth = cfg.gs_prim_buffer_depth;
  d->max_gs_waves_per_vgt = gi.max_gs_waves_per_vgt;
  memcpy(d->cu_ao_bitmap, gi.ao_cu_bitmap, sizeof(d->cu_ao_bitmap));
  if (adev->family > ZEDUVE_FAMILY_RV) d->pa_sc_tile_steering_override = gi.ta_steering_override;
  d->tcc_disabled_mask = gi.tcc_disabled_mask;
}

int read_registers(zeduve_device* adev, const drm_zeduve_info& info, u32* regs) {
  // The instance word holds the engine in bits 0-7 and the array in bits 8-15. A field of 0xff is
  // widened to all ones and skips the range check: 0xff01 selects engine 1 with the array field at
  // 0xffffffff.
  u32 se = info.read_mmr_reg.instance & 0xff;
  u32 sh = (info.read_mmr_reg.instance >> 8) & 0xff;
  if (se == 0xff) se = 0xffffffff;
  else if (se >= 4) return -EINVAL;
  if (sh == 0xff) sh = 0xffffffff;
  else if (sh >= 2) return -EINVAL;
  // GFXOFF would be held off here while the graphics block's registers are
  // read; no block switches GFXOFF yet.
  for (u32 i = 0; i < info.read_mmr_reg.count; i++) {
    const u32 off = info.read_mmr_reg.dword_offset + i;
    // The chip's hook decides which offsets may be read, and a non-zero return is a refusal. One
    // refused offset fails the whole request, and the caller then copies nothing out.
    if (!adev->asic_funcs || !adev->asic_funcs->read_register ||
        adev->asic_funcs->read_register(adev, se, sh, off, &regs[i])) {
      DRM_DEBUG_KMS("unallowed offset %#x\n", off);
      return -EFAULT;
    }
  }
  return 0;
}

int sensor(zeduve_device* adev, u32 type, u32* out) {
  if (!adev->dpm_enabled) return -ENOENT;
  // Types run from 1 to 9, so entry 0 of the table is a filler that is never looked up.
  if (type < 1 || type > 9) {
    DRM_DEBUG_KMS("Invalid request %d\n", static_cast<int>(type));
    return -EINVAL;
  }
  // The power interface's sensor behind each query type: graphics clock,
  // memory clock, temperature, load, power, northbridge and graphics
  // voltage, stable-state graphics and memory clock.
  static constexpr u32 kSensorOf[10] = {0,
                                        ZEDUVE_PP_SENSOR_GFX_SCLK,
                                        ZEDUVE_PP_SENSOR_GFX_MCLK,
                                        ZEDUVE_PP_SENSOR_GPU_TEMP,
                                        ZEDUVE_PP_SENSOR_GPU_LOAD,
                                        ZEDUVE_PP_SENSOR_GPU_POWER,
                                        ZEDUVE_PP_SENSOR_VDDNB,
                                        ZEDUVE_PP_SENSOR_VDDGFX,
                                        ZEDUVE_PP_SENSOR_STABLE_PSTATE_SCLK,
                                        ZEDUVE_PP_SENSOR_STABLE_PSTATE_MCLK};
  u32 v = 0;
  u32 size = sizeof(v);
  if (zeduve_dpm_read_sensor(adev, kSensorOf[type], &v, &size)) return -EINVAL;
  // Converts to the units programs expect. Clocks go from 10 kHz units to MHz, so 87500 becomes
  // 875. Power loses its low 8 bits, so 0x2a80 becomes 42.
  switch (type) {
    case 1: case 2: case 8: case 9: v /= 100; break;
    case 5: v >>= 8; break;
    default: break;
  }
  *out = v;
  return 0;
}

int video_caps(zeduve_device* adev, u32 direction, drm_zeduve_info_video_caps* caps) {
  // Direction 1 asks for encoding and 0 for decoding.
  if (direction > 1) return -EINVAL;
  const void* p = nullptr;
  if (!adev->asic_funcs || !adev->asic_funcs->query_video_codecs ||
      adev->asic_funcs->query_video_codecs(adev, direction == 1, &p))
    return -EINVAL;
  *caps = {};
  const auto* codecs = static_cast<const zeduve_video_codecs*>(p);
  // A chip hook that succeeds but supplies no list gives an empty, all-zero answer rather than an
  // error.
  for (u32 i = 0; codecs && i < codecs->codec_count; i++) {
    const zeduve_video_codec_info& c = codecs->codec_array[i];
    // The codec type is used as the array index, so a type past the last slot is skipped instead
    // of written outside the record.
    if (c.codec_type >= 8) continue;
    caps->codec_info[c.codec_type] = {1, c.max_width, c.max_height, c.max_pixels_per_frame, c.max_level, 0};
  }
  return 0;
}

}  // namespace

// Each query either sets up r and len and breaks to the common copy at the end, or does its own
// copy and returns. Errors found on the way return before anything is written to the caller.
int zeduve_info_ioctl(drm_device* dev, void* data, drm_file* file) {
  zeduve_device* adev = drm_to_adev(dev);
  const drm_zeduve_info& info = *static_cast<const drm_zeduve_info*>(data);
  const u32 size = info.return_size;
  const user_ptr<void> out = u64_to_user_ptr<void>(info.return_pointer);
  if (!info.return_pointer || !size) return -EINVAL;

  // The result, built here and then copied through the checked copy,
  // truncated to the caller's size.
  union {
    u32 u32v;
    u64 u64v;
    u64 u64x3[3];
    drm_zeduve_info_hw_ip ip;
    drm_zeduve_info_firmware fw;
    drm_zeduve_info_gds gds;
    drm_zeduve_info_vram_gtt vram_gtt;
    drm_zeduve_memory_info mem;
    drm_zeduve_info_vce_clock_table vce;
    drm_zeduve_info_vbios vbios;
    drm_zeduve_info_num_handles handles;
    drm_zeduve_info_video_caps caps;
  } r;
  // Clears the whole union, so unused fields and padding go out as zeros instead of old stack
  // contents.
  memset(&r, 0, sizeof(r));
  const void* src = &r;
  size_t len = 0;
  int ret = 0;
  auto put32 = [&](u32 v) { r.u32v = v; len = 4; };
  auto put64 = [&](u64 v) { r.u64v = v; len = 8; };

  switch (info.query) {
    case ZEDUVE_INFO_ACCEL_WORKING: put32(adev->accel_working); break;
    case ZEDUVE_INFO_CRTC_FROM_ID: {
      drm_crtc* crtc = drm_crtc_find(dev, file, info.mode_crtc.id);
      if (!crtc) {
        DRM_DEBUG_KMS("unknown crtc id %d\n", static_cast<int>(info.mode_crtc.id));
        return -EINVAL;
      }
      // The answer is the CRTC's position in the device's list, not the id that was asked about.
      put32(drm_crtc_index(crtc));
      break;
    }
    case ZEDUVE_INFO_HW_IP_INFO:
      if (info.query_hw_ip.ip_instance != 0) return -EINVAL;
      ret = hw_ip_info(adev, info.query_hw_ip.type, &r.ip);
      len = sizeof(r.ip);
      break;
    case ZEDUVE_INFO_HW_IP_COUNT:
      // Checked here because ip_type_of would otherwise treat an unknown type as JPEG.
      if (info.query_hw_ip.type >= ZEDUVE_HW_IP_NUM) return -EINVAL;
      put32(valid_block(adev, ip_type_of(adev, info.query_hw_ip.type)) ? 1 : 0);
      break;
    case ZEDUVE_INFO_TIMESTAMP: put64(adev->get_gpu_clock_counter ? adev->get_gpu_clock_counter(adev) : 0); break;
    case ZEDUVE_INFO_FW_VERSION:
      if (info.query_fw.ip_instance != 0) return -EINVAL;
      ret = fw_info(adev, info, &r.fw);
      len = sizeof(r.fw);
      break;
    case ZEDUVE_INFO_NUM_BYTES_MOVED: put64(adev->num_bytes_moved); break;
    case ZEDUVE_INFO_VRAM_USAGE: put64(zeduve_vram_mgr_usage(&adev->mman.vram_mgr)); break;
    case ZEDUVE_INFO_GTT_USAGE: put64(zeduve_gtt_mgr_usage(&adev->mman.gtt_mgr)); break;
    case ZEDUVE_INFO_GDS_CONFIG:
      r.gds.compute_partition_size = adev->gds_size;
      r.gds.gds_total_size = adev->gds_size;
      r.gds.gws_per_compute_partition = adev->gws_size;
      r.gds.oa_per_compute_partition = adev->oa_size;
      len = sizeof(r.gds);
      break;
    case ZEDUVE_INFO_VRAM_GTT:
      r.vram_gtt = {usable_vram(adev), usable_visible(adev), usable_gtt(adev)};
      len = sizeof(r.vram_gtt);
      break;
    case ZEDUVE_INFO_READ_MMR_REG: {
      const u32 n = info.read_mmr_reg.count;
      // Limits the temporary buffer to 128 registers, or 512 bytes, whatever count the caller
      // sends.
      if (n > 128) return -EINVAL;
      // A count of 0 still allocates one element, so the null test means out of memory and nothing
      // else. Such a request then copies no bytes and succeeds.
      auto* regs = static_cast<u32*>(kmalloc_array(n ? n : 1, sizeof(u32), GFP_KERNEL));
      if (!regs) return -ENOMEM;
      ret = read_registers(adev, info, regs);
      if (!ret) {
        const size_t want = size_t{n} * 4;
        // copy_to_user returns the number of bytes it could not copy, so any non-zero result
        // becomes -EFAULT. The buffer is freed on success and on failure.
        ret = copy_to_user(out, regs, want < size ? want : size) ? -EFAULT : 0;
      }
      kfree(regs);
      return ret;
    }
    case ZEDUVE_INFO_DEV_INFO: {
      // This record is not a member of the union above; it has its own heap buffer and therefore
      // its own truncated copy.
      auto* d = static_cast<drm_zeduve_info_device*>(kzalloc(sizeof(drm_zeduve_info_device), GFP_KERNEL));
      if (!d) return -ENOMEM;
      dev_info_record(adev, d);
      ret = copy_to_user(out, d, size < sizeof(*d) ? size : sizeof(*d)) ? -EFAULT : 0;
      kfree(d);
      return ret;
    }
    case ZEDUVE_INFO_VIS_VRAM_USAGE: put64(zeduve_vram_mgr_vis_usage(&adev->mman.vram_mgr)); break;
    case ZEDUVE_INFO_NUM_EVICTIONS: put64(adev->num_evictions); break;
    case ZEDUVE_INFO_MEMORY: {
      // Each heap reports its total, usable and used bytes, and then three quarters of the usable
      // size: 8000 MiB usable gives 6000. Multiplying first keeps the rounding loss below one
      // byte.
      const u64 uv = usable_vram(adev), us = usable_visible(adev), ug = usable_gtt(adev);
      r.mem.vram = {adev->real_vram_size, uv, zeduve_vram_mgr_usage(&adev->mman.vram_mgr), uv * 3 / 4};
      r.mem.cpu_accessible_vram = {adev->visible_vram_size, us, zeduve_vram_mgr_vis_usage(&adev->mman.vram_mgr), us * 3 / 4};
      r.mem.gtt = {gtt_total(adev), ug, zeduve_gtt_mgr_usage(&adev->mman.gtt_mgr), ug * 3 / 4};
      len = sizeof(r.mem);
      break;
    }
    case ZEDUVE_INFO_VCE_CLOCK_TABLE: {
      // Capped at 6 entries. Those past n stay zero from the memset, and num_valid_entries tells
      // the program where to stop.
      const u32 n = adev->num_vce_clock_states < 6 ? adev->num_vce_clock_states : 6;
      for (u32 i = 0; i < n; i++) {
        const zeduve_vce_clock_state& s = adev->vce_clock_states[i];
        r.vce.entries[i] = {s.sclk, s.mclk, s.evclk, 0};
      }
      r.vce.num_valid_entries = n;
      len = sizeof(r.vce);
      break;
    }
    case ZEDUVE_INFO_VBIOS:
      switch (info.vbios_info.type) {
        case 1: put32(adev->bios_size); break;
        case 2: {
          const u32 off = info.vbios_info.offset;
          // The offset must lie inside the image, so the subtraction below cannot wrap and leaves
          // at least one byte. With a 65536-byte image and offset 65000, at most 536 bytes are
          // copied.
          if (!adev->bios || off >= adev->bios_size) return -EINVAL;
          const u32 avail = adev->bios_size - off;
          return copy_to_user(out, adev->bios + off, avail < size ? avail : size) ? -EFAULT : 0;
        }
        case 3: len = sizeof(r.vbios); break;   // no ATOM context: all zero
        default:
          DRM_DEBUG_KMS("Invalid request %d\n", static_cast<int>(info.vbios_info.type));
          return -EINVAL;
      }
      break;
    case ZEDUVE_INFO_NUM_HANDLES:
      if (info.query_hw_ip.type != ZEDUVE_HW_IP_UVD) return -EINVAL;
      // Depends on the order of the chip enumeration: chips listed after CHIP_ZOROV have no handle
      // counts to give.
      if (adev->asic_type > CHIP_ZOROV) return -ENODATA;
      r.handles = {adev->uvd_max_handles, adev->uvd_used_handles};
      len = sizeof(r.handles);
      break;
    case ZEDUVE_INFO_SENSOR:
      ret = sensor(adev, info.sensor_info.type, &r.u32v);
      len = 4;
      break;
    case ZEDUVE_INFO_NUM_VRAM_CPU_PAGE_FAULTS: put64(adev->num_vram_cpu_page_faults); break;
    case ZEDUVE_INFO_VRAM_LOST_COUNTER: put32(adev->vram_lost_counter); break;
    case ZEDUVE_INFO_RAS_ENABLED_FEATURES:
      if (!adev->ras_context) return -EINVAL;
      // Features fill the low half and the enabled mask the high half: 0x3 and 0x5 give
      // 0x500000003. The widening has to come before the shift, because a 32-bit value cannot be
      // shifted by 32.
      put64(u64{adev->ras_features} | u64{adev->ras_enabled} << 32);
      break;
    case ZEDUVE_INFO_VIDEO_CAPS:
      ret = video_caps(adev, info.video_cap.type, &r.caps);
      len = sizeof(r.caps);
      break;
    default:
      DRM_DEBUG_KMS("Invalid request %d\n", static_cast<int>(info.query));
      return -EINVAL;
  }
  if (ret) return ret;
  // A smaller caller buffer gets the start of the result and no error, so programs built with a
  // shorter record still work. A larger one has just len bytes written, and the rest is left
  // untouched.
  return copy_to_user(out, src, len < size ? len : size) ? -EFAULT : 0;
}

}  // namespace orv
