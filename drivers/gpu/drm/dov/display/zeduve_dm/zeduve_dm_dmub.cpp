// DMUB and DMCU firmware bring-up of the display manager.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_dmub.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/firmware.h"
#include "include/kernel/mm.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

constexpr u32 kHeaderBytes = 40;        // common header + instruction-constant and BSS byte counts
constexpr u32 kPspHeaderFooter = DMUB_PSP_HEADER_BYTES + DMUB_PSP_FOOTER_BYTES;
constexpr u32 kAutoLoadTimeoutUs = 100000;

constexpr u32 align4k(u32 v) { return (v + 4095u) & ~4095u; }

bool psp_loading(const zeduve_device* adev) { return adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP; }

// A chip the display manager does not drive at all.
bool unsupported_chip(u32 t) {
  return t > CHIP_VEZUDO_DURO || t == CHIP_DAZEVO || t == CHIP_RUZOR || t == CHIP_VOVUDARU || t == CHIP_DERARERIZ ||
         t == CHIP_VUDAZI_ROZEV;
}

}  // namespace

dm_dmub_fw_choice dm_dmub_fw_for_chip(u32 asic_type, u32 external_rev_id) {
  switch (asic_type) {
    case CHIP_VAZEZI:
      if (external_rev_id >= 0xA1 && external_rev_id <= 0xFE) return {"zeduve/dezo_varu_dmcub.bin", DMUB_ASIC_DCN21};
      return {"zeduve/vazezi_dmcub.bin", DMUB_ASIC_DCN21};
    case CHIP_ROROZE_ZARUZOR: return {"zeduve/roroze_zaruzor_dmcub.bin", DMUB_ASIC_DCN30};
    case CHIP_DARA_ZUDIVEVO: return {"zeduve/dara_zudivevo_dmcub.bin", DMUB_ASIC_DCN30};
    case CHIP_VEROZUD: return {"zeduve/verozud_dmcub.bin", DMUB_ASIC_DCN301};
    case CHIP_REDIZAV_UZUVIVEZ: return {"zeduve/redizav_uzuvivez_dmcub.bin", DMUB_ASIC_DCN302};
    case CHIP_DORIV_UROV: return {"zeduve/doriv_urov_dmcub.bin", DMUB_ASIC_DCN303};
    case CHIP_VEZUDO_DURO: return {"zeduve/vezudo_duro_dmcub.bin", DMUB_ASIC_DCN31};
    default: return {nullptr, DMUB_ASIC_NONE};
  }
}

const char* dm_dmcu_fw_for_chip(u32 asic_type, u32 external_rev_id) {
  if (asic_type == CHIP_DADED && external_rev_id >= 0x41 && external_rev_id <= 0x90) return "zeduve/daded_dmcu.bin";
  if (asic_type == CHIP_ZIZA12) return "zeduve/ziza12_dmcu.bin";
  return nullptr;
}

int dm_dmub_parse_fw(const firmware* fw, dm_dmub_fw_layout* out) {
  *out = dm_dmub_fw_layout{};
  if (!fw || fw->size < kHeaderBytes) return -EINVAL;
  const u32 header_size = zeduve_fw_le32(fw->data + 4);
  const u64 payload = zeduve_fw_le32(fw->data + 24);
  const u64 inst_const = zeduve_fw_le32(fw->data + 32);
  const u64 bss = zeduve_fw_le32(fw->data + 36);
  // Both byte counts must be part of the header, the instruction part must
  // hold its PSP header and footer, and both parts must lie in the file.
  if (header_size < kHeaderBytes || inst_const < kPspHeaderFooter) return -EINVAL;
  if (payload > fw->size || inst_const + bss > fw->size - payload) return -EINVAL;
  out->payload = fw->data + payload;
  out->inst_const_bytes = static_cast<u32>(inst_const);
  out->bss_data_bytes = static_cast<u32>(bss);
  return 0;
}

u32 zeduve_dm_dmub_reg_read(void* ctx, u32 address) {
  const auto* adev = static_cast<zeduve_device*>(ctx);
  return dm_read_reg(adev->dm.dc->ctx, address, "zeduve_dm_dmub_reg_read");
}

void zeduve_dm_dmub_reg_write(void* ctx, u32 address, u32 value) {
  const auto* adev = static_cast<zeduve_device*>(ctx);
  dm_write_reg(adev->dm.dc->ctx, address, value, "zeduve_dm_dmub_reg_write");
}

int dm_dmub_sw_init(zeduve_device* adev) {
  zeduve_display_manager& dm = adev->dm;
  const dm_dmub_fw_choice choice = dm_dmub_fw_for_chip(adev->asic_type, adev->external_rev_id);
  if (!choice.name) return 0;

  const firmware* fw = nullptr;
  int r = request_firmware_direct(&fw, choice.name, adev->dev);
  if (r) {
    DRM_ERROR("DMUB firmware loading failed: %d\n", r);
    return 0;
  }
  dm_dmub_fw_layout layout{};
  r = zeduve_ucode_validate(fw);
  if (!r) r = dm_dmub_parse_fw(fw, &layout);
  if (r) {
    DRM_ERROR("Couldn't validate DMUB firmware: %d\n", r);
    release_firmware(fw);
    return 0;
  }
  dm.dmub_fw = fw;
  const auto* hdr = reinterpret_cast<const zeduve_firmware_header_common*>(fw->data);
  dm.dmcub_fw_version = hdr->ucode_version;

  if (psp_loading(adev)) {
    zeduve_firmware_info& info = adev->firmware.ucode[ZEDUVE_UCODE_ID_DMCUB];
    info.ucode_id = ZEDUVE_UCODE_ID_DMCUB;
    info.fw = fw;
    adev->firmware.fw_size += align4k(layout.inst_const_bytes);
    DRM_INFO("Loading DMUB firmware via PSP: version=0x%08X\n", dm.dmcub_fw_version);
  }

  dm.dmub_srv = static_cast<dmub_srv*>(kzalloc(sizeof(dmub_srv), GFP_KERNEL));
  if (!dm.dmub_srv) {
    DRM_ERROR("Failed to allocate DMUB service!\n");
    return -ENOMEM;
  }
  dmub_srv_create_params create{};
  create.funcs = {.reg_read = zeduve_dm_dmub_reg_read, .reg_write = zeduve_dm_dmub_reg_write};
  create.user_ctx = adev;
  create.asic = choice.asic;
  dmub_status status = dmub_srv_create(dm.dmub_srv, &create);
  if (status != DMUB_STATUS_OK) {
    DRM_ERROR("Error creating DMUB service: %d\n", status);
    return -EINVAL;
  }

  dmub_srv_region_params region_params{};
  region_params.inst_const_size = layout.inst_const_bytes - kPspHeaderFooter;
  region_params.bss_data_size = layout.bss_data_bytes;
  region_params.vbios_size = adev->bios_size;
  region_params.fw_bss_data = layout.bss_data_bytes ? layout.payload + layout.inst_const_bytes : nullptr;
  region_params.fw_inst_const = layout.payload + DMUB_PSP_HEADER_BYTES;
  dmub_srv_region_info region_info{};
  status = dmub_srv_calc_region_info(dm.dmub_srv, &region_params, &region_info);
  if (status != DMUB_STATUS_OK) {
    DRM_ERROR("Error calculating DMUB region info: %d\n", status);
    return -EINVAL;
  }

  r = zeduve_bo_create_kernel(adev, region_info.fb_size, PAGE_SIZE, ZEDUVE_GEM_DOMAIN_VRAM, &dm.dmub_bo,
                              &dm.dmub_bo_gpu_addr, &dm.dmub_bo_cpu_addr);
  if (r) return r;

  dm.dmub_fb_info = static_cast<dmub_srv_fb_info*>(kzalloc(sizeof(dmub_srv_fb_info), GFP_KERNEL));
  if (!dm.dmub_fb_info) {
    DRM_ERROR("Failed to allocate framebuffer info for DMUB service!\n");
    return -ENOMEM;
  }
  dmub_srv_fb_params fb_params{};
  fb_params.region_info = &region_info;
  fb_params.cpu_fb_addr = dm.dmub_bo_cpu_addr;
  fb_params.gpu_fb_addr = dm.dmub_bo_gpu_addr;
  status = dmub_srv_calc_fb_info(dm.dmub_srv, &fb_params, dm.dmub_fb_info);
  if (status != DMUB_STATUS_OK) {
    DRM_ERROR("Error calculating DMUB FB info: %d\n", status);
    return -EINVAL;
  }
  return 0;
}

int dm_dmcu_sw_init(zeduve_device* adev) {
  zeduve_display_manager& dm = adev->dm;
  if (unsupported_chip(adev->asic_type)) {
    DRM_ERROR("Unsupported ASIC type: 0x%X\n", adev->asic_type);
    return -EINVAL;
  }
  const char* name = dm_dmcu_fw_for_chip(adev->asic_type, adev->external_rev_id);
  if (!name) return 0;
  if (!psp_loading(adev)) {
    DRM_DEBUG_KMS("dm: DMCU firmware not supported on direct or SMU loading\n");
    return 0;
  }
  const firmware* fw = nullptr;
  int r = request_firmware_direct(&fw, name, adev->dev);
  if (r == -ENOENT) {
    DRM_DEBUG_KMS("dm: DMCU firmware not found\n");
    dm.dmcu_fw = nullptr;
    return 0;
  }
  if (r) {
    dev_err(adev->dev, "zeduve: zeduve_dm: Can't load firmware \"%s\"\n", name);
    return r;
  }
  // The interrupt vectors must lie inside the payload: the loader takes
  // them from there.
  r = zeduve_ucode_check_header(fw, ZEDUVE_UCODE_KIND_DMCU);
  if (r) {
    dev_err(adev->dev, "zeduve: zeduve_dm: Can't validate firmware \"%s\"\n", name);
    release_firmware(fw);
    dm.dmcu_fw = nullptr;
    return r;
  }
  dm.dmcu_fw = fw;
  const auto* hdr = reinterpret_cast<const dmcu_firmware_header_v1_0*>(fw->data);
  const u32 payload = hdr->header.ucode_size_bytes;
  const u32 intv = hdr->intv_size_bytes;
  zeduve_firmware& f = adev->firmware;
  f.ucode[ZEDUVE_UCODE_ID_DMCU_ERAM].ucode_id = ZEDUVE_UCODE_ID_DMCU_ERAM;
  f.ucode[ZEDUVE_UCODE_ID_DMCU_ERAM].fw = fw;
  f.fw_size += align4k(payload - intv);
  f.ucode[ZEDUVE_UCODE_ID_DMCU_INTV].ucode_id = ZEDUVE_UCODE_ID_DMCU_INTV;
  f.ucode[ZEDUVE_UCODE_ID_DMCU_INTV].fw = fw;
  f.fw_size += align4k(intv);
  dm.dmcu_fw_version = hdr->header.ucode_version;
  DRM_DEBUG_KMS("PSP loading DMCU firmware\n");
  return 0;
}

int dm_sw_init(zeduve_device* adev) {
  int r = dm_dmub_sw_init(adev);
  if (!r) r = dm_dmcu_sw_init(adev);
  if (r) {
    // A block whose software init failed is never torn down: the DMUB
    // buffer, the service records and the files loaded so far go back here.
    dm_sw_fini(adev);
  }
  return r;
}

void dm_sw_fini(zeduve_device* adev) {
  zeduve_display_manager& dm = adev->dm;
  // The display manager's teardown frees the DMUB buffer; when its hardware
  // never came up (a later block's software init failed, or this one's),
  // the buffer, a pinned VRAM object, goes here.
  dm_dmub_bo_fini(adev);
  kfree(dm.dmub_fb_info);
  dm.dmub_fb_info = nullptr;
  if (dm.dmub_srv) {
    dmub_srv_destroy(dm.dmub_srv);
    kfree(dm.dmub_srv);
    dm.dmub_srv = nullptr;
  }
  release_firmware(dm.dmub_fw);
  dm.dmub_fw = nullptr;
  release_firmware(dm.dmcu_fw);
  dm.dmcu_fw = nullptr;
}

void dm_dmub_bo_fini(zeduve_device* adev) {
  zeduve_display_manager& dm = adev->dm;
  if (dm.dmub_bo) zeduve_bo_free_kernel(&dm.dmub_bo, &dm.dmub_bo_gpu_addr, &dm.dmub_bo_cpu_addr);
}

int dm_dmub_hw_init(zeduve_device* adev) {
  zeduve_display_manager& dm = adev->dm;
  dmub_srv* dmub = dm.dmub_srv;
  dmub_srv_fb_info* fb_info = dm.dmub_fb_info;
  if (!dmub) return 0;
  if (!fb_info) {
    DRM_ERROR("No framebuffer info for DMUB service.\n");
    return -EINVAL;
  }
  if (!dm.dmub_fw) {
    DRM_ERROR("No firmware provided for DMUB.\n");
    return -EINVAL;
  }
  bool has_hw_support = false;
  dmub_status status = dmub_srv_has_hw_support(dmub, &has_hw_support);
  if (status != DMUB_STATUS_OK) {
    DRM_ERROR("Error checking HW support for DMUB: %d\n", status);
    return -EINVAL;
  }
  if (!has_hw_support) {
    DRM_INFO("DMUB unsupported on ASIC\n");
    return 0;
  }
  // Stop the microcontroller before its memory is overwritten.
  status = dmub_srv_hw_reset(dmub);
  if (status != DMUB_STATUS_OK) DRM_WARN("Error resetting DMUB HW: %d\n", status);

  // The file was checked at software init; each copy is also held to its
  // window.
  dm_dmub_fw_layout layout{};
  if (dm_dmub_parse_fw(dm.dmub_fw, &layout)) {
    DRM_ERROR("No firmware provided for DMUB.\n");
    return -EINVAL;
  }
  auto copy_into = [&](u32 window, const void* src, u32 bytes) {
    dmub_fb& w = fb_info->fb[window];
    memcpy(w.cpu_addr, src, bytes < w.size ? bytes : w.size);
  };
  if (!psp_loading(adev))
    copy_into(DMUB_WINDOW_0_INST_CONST, layout.payload + DMUB_PSP_HEADER_BYTES,
              layout.inst_const_bytes - kPspHeaderFooter);
  if (layout.bss_data_bytes)
    copy_into(DMUB_WINDOW_2_BSS_DATA, layout.payload + layout.inst_const_bytes, layout.bss_data_bytes);
  if (adev->bios) copy_into(DMUB_WINDOW_3_VBIOS, adev->bios, adev->bios_size);
  constexpr u32 kZeroed[] = {DMUB_WINDOW_4_MAILBOX, DMUB_WINDOW_5_TRACEBUFF, DMUB_WINDOW_6_FW_STATE};
  for (u32 w : kZeroed) memset(fb_info->fb[w].cpu_addr, 0, fb_info->fb[w].size);

  dmub_srv_hw_params hw_params{};
  hw_params.fb_base = adev->gmc.fb_start;
  hw_params.fb_offset = (adev->flags & ZEDUVE_IS_APU) ? adev->vm_manager.vram_base_offset : adev->gmc.aper_base;
  hw_params.load_inst_const = !psp_loading(adev);
  dc* dc = dm.dc;
  if (dc && dc->res_pool && dc->res_pool->dmcu) hw_params.psp_version = dc->res_pool->dmcu->psp_version;
  for (u32 i = 0; i < fb_info->num_fb && i < DMUB_WINDOW_TOTAL; ++i) hw_params.fb[i] = &fb_info->fb[i];
  status = dmub_srv_hw_init(dmub, &hw_params);
  if (status != DMUB_STATUS_OK) {
    DRM_ERROR("Error initializing DMUB HW: %d\n", status);
    return -EINVAL;
  }
  status = dmub_srv_wait_for_auto_load(dmub, kAutoLoadTimeoutUs);
  if (status != DMUB_STATUS_OK) DRM_WARN("Wait for DMUB auto-load failed: %d\n", status);

  if (!dc->ctx->dmub_srv) {
    dc->ctx->dmub_srv = dc_dmub_srv_create(dc, dmub);
    if (!dc->ctx->dmub_srv) {
      DRM_ERROR("Couldn't allocate DC DMUB server!\n");
      return -ENOMEM;
    }
  }
  DRM_INFO("DMUB hardware initialized: version=0x%08X\n", dm.dmcub_fw_version);
  return 0;
}

void dm_dmub_hw_resume(zeduve_device* adev) {
  dmub_srv* dmub = adev->dm.dmub_srv;
  if (!dmub) return;
  bool init = false;
  const dmub_status status = dmub_srv_is_hw_init(dmub, &init);
  if (status != DMUB_STATUS_OK) DRM_WARN("DMUB hardware init check failed: %d\n", status);
  if (status == DMUB_STATUS_OK && init) {
    const dmub_status st = dmub_srv_wait_for_auto_load(dmub, kAutoLoadTimeoutUs);
    if (st != DMUB_STATUS_OK) DRM_WARN("Wait for DMUB auto-load failed: %d\n", st);
    return;
  }
  (void)dm_dmub_hw_init(adev);
}

}  // namespace orv
