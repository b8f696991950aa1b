// Firmware images: validation, the checks of a header's own offsets, the
// header dumps, the load type and the firmware buffer layout.
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_print.h"
#include "include/kernel/firmware.h"
#include "include/kernel/string.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"

namespace orv {

namespace {

constexpr u32 align4k(u32 v) { return (v + 4095u) & ~4095u; }

// Whether [off, off + len) lies inside a file of size bytes.
bool in_file(u64 off, u64 len, u64 size) { return off <= size && len <= size - off; }

int out_of_file(const char* field, u32 size) {
  DRM_ERROR("firmware header field %s points outside the file (%u bytes)\n", field, size);
  return -EINVAL;
}

// The header length the kind and version need; 32 for versions the driver
// does not read.
u32 header_bytes(zeduve_ucode_kind kind, u16 major, u16 minor) {
  switch (kind) {
    case ZEDUVE_UCODE_KIND_MC: return major == 1 ? sizeof(mc_firmware_header_v1_0) : 32;
    case ZEDUVE_UCODE_KIND_SMC:
      if (major == 1) return sizeof(smc_firmware_header_v1_0);
      if (major == 2) return minor <= 1 ? sizeof(smc_firmware_header_v2_0) : 32;
      return 32;
    case ZEDUVE_UCODE_KIND_GFX: return major == 1 ? sizeof(gfx_firmware_header_v1_0) : 32;
    case ZEDUVE_UCODE_KIND_RLC:
      if (major == 1) return sizeof(rlc_firmware_header_v1_0);
      if (major == 2) return minor == 1 ? sizeof(rlc_firmware_header_v2_1) : sizeof(rlc_firmware_header_v2_0);
      return 32;
    case ZEDUVE_UCODE_KIND_SDMA:
      if (major != 1) return 32;
      return minor ? sizeof(sdma_firmware_header_v1_1) : sizeof(sdma_firmware_header_v1_0);
    case ZEDUVE_UCODE_KIND_PSP:
      if (major != 1) return 32;
      if (minor == 3) return sizeof(psp_firmware_header_v1_3);
      return minor == 1 || minor == 2 ? sizeof(psp_firmware_header_v1_1) : sizeof(psp_firmware_header_v1_0);
    case ZEDUVE_UCODE_KIND_GPU_INFO: return major == 1 ? sizeof(gpu_info_firmware_header_v1_0) : 32;
    case ZEDUVE_UCODE_KIND_MES: return major == 1 ? sizeof(mes_firmware_header_v1_0) : 32;
    case ZEDUVE_UCODE_KIND_DMCU: return major == 1 ? sizeof(dmcu_firmware_header_v1_0) : 32;
    case ZEDUVE_UCODE_KIND_DMCUB: return major == 1 ? sizeof(dmcub_firmware_header_v1_0) : 32;
  }
  return 32;
}

void print_common_hdr(const zeduve_firmware_header_common* h) {
  DRM_DEBUG_DRIVER("size_bytes: %u\n", h->size_bytes);
  DRM_DEBUG_DRIVER("header_size_bytes: %u\n", h->header_size_bytes);
  DRM_DEBUG_DRIVER("header_version_major: %u\n", h->header_version_major);
  DRM_DEBUG_DRIVER("header_version_minor: %u\n", h->header_version_minor);
  DRM_DEBUG_DRIVER("ip_version_major: %u\n", h->ip_version_major);
  DRM_DEBUG_DRIVER("ip_version_minor: %u\n", h->ip_version_minor);
  DRM_DEBUG_DRIVER("ucode_version: 0x%08x\n", h->ucode_version);
  DRM_DEBUG_DRIVER("ucode_size_bytes: %u\n", h->ucode_size_bytes);
  DRM_DEBUG_DRIVER("ucode_array_offset_bytes: %u\n", h->ucode_array_offset_bytes);
  DRM_DEBUG_DRIVER("crc32: 0x%08x\n", h->crc32);
}

#define PRINT_FIELD(rec, field) DRM_DEBUG_DRIVER(#field ": %u\n", (rec)->field)

}  // namespace

int zeduve_ucode_validate(const firmware* fw) {
  if (fw->size < sizeof(zeduve_firmware_header_common)) return -EINVAL;
  const auto* h = reinterpret_cast<const zeduve_firmware_header_common*>(fw->data);
  if (h->size_bytes != fw->size) return -EINVAL;
  if (h->header_size_bytes < sizeof(*h) || h->header_size_bytes > fw->size)
    return out_of_file("header_size_bytes", fw->size);
  if (!in_file(h->ucode_array_offset_bytes, h->ucode_size_bytes, fw->size))
    return out_of_file("ucode_array_offset_bytes", fw->size);
  return 0;
}

int zeduve_ucode_check_header(const firmware* fw, zeduve_ucode_kind kind) {
  int r = zeduve_ucode_validate(fw);
  if (r) return r;
  const u8* d = fw->data;
  const u32 size = fw->size;
  const auto* h = reinterpret_cast<const zeduve_firmware_header_common*>(d);
  const u16 major = h->header_version_major, minor = h->header_version_minor;
  if (header_bytes(kind, major, minor) > h->header_size_bytes) return out_of_file("header_size_bytes", size);
  const u32 payload = h->ucode_array_offset_bytes;
  auto f = [&](u32 off) { return zeduve_fw_le32(d + off); };
  // A range given by an offset from the file start and a size.
  auto range = [&](const char* name, u32 off_at, u32 size_at) {
    return in_file(f(off_at), f(size_at), size) ? 0 : out_of_file(name, size);
  };
  // A jump table: dwords from the payload start, inside the payload.
  auto jt = [&](u32 off_at, u32 size_at) {
    const u64 off = u64{f(off_at)} * 4, len = u64{f(size_at)} * 4;
    return in_file(off, len, h->ucode_size_bytes) ? 0 : out_of_file("jt_offset", size);
  };
  switch (kind) {
    case ZEDUVE_UCODE_KIND_MC:
      if (major == 1) r = range("io_debug_array_offset_bytes", 36, 32);
      break;
    case ZEDUVE_UCODE_KIND_SMC:
      if (major == 2 && minor == 0) r = range("ppt_offset_bytes", 36, 40);
      if (major == 2 && minor == 1 && f(40) >= size) r = out_of_file("pptable_entry_offset", size);
      break;
    case ZEDUVE_UCODE_KIND_GFX:
      if (major == 1) r = jt(36, 40);
      break;
    case ZEDUVE_UCODE_KIND_RLC:
      if (major != 2) break;
      r = jt(36, 40);
      if (!r) r = range("reg_list_format_array_offset_bytes", 76, 72);
      if (!r) r = range("reg_list_array_offset_bytes", 84, 80);
      if (!r) r = range("reg_list_format_separate_array_offset_bytes", 92, 88);
      if (!r) r = range("reg_list_separate_array_offset_bytes", 100, 96);
      if (!r && minor == 1) {
        r = range("save_restore_list_cntl_offset_bytes", 120, 116);
        if (!r) r = range("save_restore_list_gpm_offset_bytes", 136, 132);
        if (!r) r = range("save_restore_list_srm_offset_bytes", 152, 148);
      }
      break;
    case ZEDUVE_UCODE_KIND_SDMA:
      if (major == 1) r = jt(40, 44);
      break;
    case ZEDUVE_UCODE_KIND_PSP:
      if (major != 1) break;
      r = range("sos_offset_bytes", 36, 40);
      if (!r && (minor == 1 || minor == 3)) r = range("toc_offset_bytes", 48, 52);
      if (!r && minor >= 1 && minor <= 3) r = range("kdb_offset_bytes", 60, 64);
      if (!r && minor == 3) r = range("spl_offset_bytes", 72, 76);
      break;
    case ZEDUVE_UCODE_KIND_GPU_INFO:
      break;
    case ZEDUVE_UCODE_KIND_MES:
      if (major != 1) break;
      r = range("mes_ucode_offset_bytes", 40, 36);
      if (!r) r = range("mes_ucode_data_offset_bytes", 52, 48);
      break;
    case ZEDUVE_UCODE_KIND_DMCU:
      if (major == 1 && !in_file(f(32), f(36), h->ucode_size_bytes)) r = out_of_file("intv_offset_bytes", size);
      break;
    case ZEDUVE_UCODE_KIND_DMCUB:
      if (major == 1 && f(32) > h->ucode_size_bytes) r = out_of_file("inst_const_bytes", size);
      break;
  }
  (void)payload;
  return r;
}

void zeduve_ucode_print_mc_hdr(const void* p) {
  const auto* h = static_cast<const zeduve_firmware_header_common*>(p);
  DRM_DEBUG_DRIVER("MC\n");
  print_common_hdr(h);
  if (h->header_version_major == 1) {
    const auto* m = static_cast<const mc_firmware_header_v1_0*>(p);
    PRINT_FIELD(m, io_debug_size_bytes);
    PRINT_FIELD(m, io_debug_array_offset_bytes);
  } else {
    DRM_ERROR("Unknown MC ucode version: %u.%u\n", h->header_version_major, h->header_version_minor);
  }
}

void zeduve_ucode_print_smc_hdr(const void* p) {
  const auto* h = static_cast<const zeduve_firmware_header_common*>(p);
  DRM_DEBUG_DRIVER("SMC\n");
  print_common_hdr(h);
  if (h->header_version_major == 1) {
    PRINT_FIELD(static_cast<const smc_firmware_header_v1_0*>(p), ucode_start_addr);
  } else if (h->header_version_major == 2) {
    if (h->header_version_minor == 0) {
      const auto* s = static_cast<const smc_firmware_header_v2_0*>(p);
      PRINT_FIELD(s, ppt_offset_bytes);
      PRINT_FIELD(s, ppt_size_bytes);
    } else if (h->header_version_minor == 1) {
      const auto* s = static_cast<const smc_firmware_header_v2_1*>(p);
      PRINT_FIELD(s, pptable_count);
      PRINT_FIELD(s, pptable_entry_offset);
    }
  } else {
    DRM_ERROR("Unknown SMC ucode version: %u.%u\n", h->header_version_major, h->header_version_minor);
  }
}

void zeduve_ucode_print_gfx_hdr(const void* p) {
  const auto* h = static_cast<const zeduve_firmware_header_common*>(p);
  DRM_DEBUG_DRIVER("GFX\n");
  print_common_hdr(h);
  if (h->header_version_major == 1) {
    const auto* g = static_cast<const gfx_firmware_header_v1_0*>(p);
    PRINT_FIELD(g, ucode_feature_version);
    PRINT_FIELD(g, jt_offset);
    PRINT_FIELD(g, jt_size);
  } else {
    DRM_ERROR("Unknown GFX ucode version: %u.%u\n", h->header_version_major, h->header_version_minor);
  }
}

void zeduve_ucode_print_rlc_hdr(const void* p) {
  const auto* h = static_cast<const zeduve_firmware_header_common*>(p);
  DRM_DEBUG_DRIVER("RLC\n");
  print_common_hdr(h);
  if (h->header_version_major == 1) {
    const auto* r = static_cast<const rlc_firmware_header_v1_0*>(p);
    PRINT_FIELD(r, ucode_feature_version);
    PRINT_FIELD(r, save_and_restore_offset);
    PRINT_FIELD(r, clear_state_descriptor_offset);
    PRINT_FIELD(r, avail_scratch_ram_locations);
    PRINT_FIELD(r, master_pkt_description_offset);
  } else if (h->header_version_major == 2) {
    const auto* r = static_cast<const rlc_firmware_header_v2_0*>(p);
    PRINT_FIELD(r, ucode_feature_version);
    PRINT_FIELD(r, jt_offset);
    PRINT_FIELD(r, jt_size);
    PRINT_FIELD(r, save_and_restore_offset);
    PRINT_FIELD(r, clear_state_descriptor_offset);
    PRINT_FIELD(r, avail_scratch_ram_locations);
    PRINT_FIELD(r, reg_restore_list_size);
    PRINT_FIELD(r, reg_list_format_start);
    PRINT_FIELD(r, reg_list_format_separate_start);
    PRINT_FIELD(r, starting_offsets_start);
    PRINT_FIELD(r, reg_list_format_size_bytes);
    PRINT_FIELD(r, reg_list_format_array_offset_bytes);
    PRINT_FIELD(r, reg_list_size_bytes);
    PRINT_FIELD(r, reg_list_array_offset_bytes);
    PRINT_FIELD(r, reg_list_format_separate_size_bytes);
    PRINT_FIELD(r, reg_list_format_separate_array_offset_bytes);
    PRINT_FIELD(r, reg_list_separate_size_bytes);
    PRINT_FIELD(r, reg_list_separate_array_offset_bytes);
    if (h->header_version_minor == 1) {
      const auto* r1 = static_cast<const rlc_firmware_header_v2_1*>(p);
      PRINT_FIELD(r1, reg_list_format_direct_reg_list_length);
      PRINT_FIELD(r1, save_restore_list_cntl_ucode_ver);
      PRINT_FIELD(r1, save_restore_list_cntl_feature_ver);
      DRM_DEBUG_DRIVER("save_restore_list_cntl_size_bytes %u\n", r1->save_restore_list_cntl_size_bytes);
      PRINT_FIELD(r1, save_restore_list_cntl_offset_bytes);
      PRINT_FIELD(r1, save_restore_list_gpm_ucode_ver);
      PRINT_FIELD(r1, save_restore_list_gpm_feature_ver);
      DRM_DEBUG_DRIVER("save_restore_list_gpm_size_bytes %u\n", r1->save_restore_list_gpm_size_bytes);
      PRINT_FIELD(r1, save_restore_list_gpm_offset_bytes);
      PRINT_FIELD(r1, save_restore_list_srm_ucode_ver);
      PRINT_FIELD(r1, save_restore_list_srm_feature_ver);
      DRM_DEBUG_DRIVER("save_restore_list_srm_size_bytes %u\n", r1->save_restore_list_srm_size_bytes);
      PRINT_FIELD(r1, save_restore_list_srm_offset_bytes);
    }
  } else {
    DRM_ERROR("Unknown RLC ucode version: %u.%u\n", h->header_version_major, h->header_version_minor);
  }
}

void zeduve_ucode_print_sdma_hdr(const void* p) {
  const auto* h = static_cast<const zeduve_firmware_header_common*>(p);
  DRM_DEBUG_DRIVER("SDMA\n");
  print_common_hdr(h);
  if (h->header_version_major == 1) {
    const auto* s = static_cast<const sdma_firmware_header_v1_0*>(p);
    PRINT_FIELD(s, ucode_feature_version);
    PRINT_FIELD(s, ucode_change_version);
    PRINT_FIELD(s, jt_offset);
    PRINT_FIELD(s, jt_size);
    if (h->header_version_minor != 0) PRINT_FIELD(static_cast<const sdma_firmware_header_v1_1*>(p), digest_size);
  } else {
    DRM_ERROR("Unknown SDMA ucode version: %u.%u\n", h->header_version_major, h->header_version_minor);
  }
}

void zeduve_ucode_print_psp_hdr(const void* p) {
  const auto* h = static_cast<const zeduve_firmware_header_common*>(p);
  DRM_DEBUG_DRIVER("PSP\n");
  print_common_hdr(h);
  if (h->header_version_major != 1) {
    DRM_ERROR("Unknown PSP ucode version: %u.%u\n", h->header_version_major, h->header_version_minor);
    return;
  }
  const auto* v0 = static_cast<const psp_firmware_header_v1_0*>(p);
  PRINT_FIELD(v0, ucode_feature_version);
  PRINT_FIELD(v0, sos_offset_bytes);
  PRINT_FIELD(v0, sos_size_bytes);
  const u16 minor = h->header_version_minor;
  if (minor < 1 || minor > 3) return;
  const auto* v1 = static_cast<const psp_firmware_header_v1_1*>(p);
  if (minor == 1 || minor == 3) {
    PRINT_FIELD(v1, toc_header_version);
    PRINT_FIELD(v1, toc_offset_bytes);
    PRINT_FIELD(v1, toc_size_bytes);
  }
  PRINT_FIELD(v1, kdb_header_version);
  PRINT_FIELD(v1, kdb_offset_bytes);
  PRINT_FIELD(v1, kdb_size_bytes);
  if (minor == 3) {
    const auto* v3 = static_cast<const psp_firmware_header_v1_3*>(p);
    PRINT_FIELD(v3, spl_header_version);
    PRINT_FIELD(v3, spl_offset_bytes);
    PRINT_FIELD(v3, spl_size_bytes);
  }
}

void zeduve_ucode_print_gpu_info_hdr(const void* p) {
  const auto* h = static_cast<const zeduve_firmware_header_common*>(p);
  DRM_DEBUG_DRIVER("GPU_INFO\n");
  print_common_hdr(h);
  const auto* g = static_cast<const gpu_info_firmware_header_v1_0*>(p);
  if (h->header_version_major == 1) {
    PRINT_FIELD(g, version_major);
    PRINT_FIELD(g, version_minor);
  } else {
    DRM_ERROR("Unknown gpu_info ucode version: %u.%u\n", h->header_version_major, h->header_version_minor);
  }
}

bool zeduve_ucode_hdr_version(const zeduve_firmware_header_common* hdr, u16 hdr_major, u16 hdr_minor) {
  return !(hdr->header_version_major == hdr_major && hdr->header_version_minor == hdr_minor);
}

u32 zeduve_ucode_get_load_type(zeduve_device* adev, int load_type) {
  const u32 c = adev->asic_type;
  if (c <= CHIP_ZODUDEV) return ZEDUVE_FW_LOAD_DIRECT;
  if (c <= CHIP_ZOROV) return ZEDUVE_FW_LOAD_SMU;
  if (c == CHIP_VUDAZI_ROZEV) {
    if ((adev->apu_flags & 0x40) && load_type) return ZEDUVE_FW_LOAD_PSP;
    return ZEDUVE_FW_LOAD_DIRECT;
  }
  if (c <= CHIP_VEZUDO_DURO) return load_type ? ZEDUVE_FW_LOAD_PSP : ZEDUVE_FW_LOAD_DIRECT;
  DRM_ERROR("Unknown firmware load type\n");
  return ZEDUVE_FW_LOAD_DIRECT;
}

const char* zeduve_ucode_name(u32 id) {
  static constexpr const char* names[ZEDUVE_UCODE_ID_MAXIMUM] = {
      "SDMA0", "SDMA1", "SDMA2", "SDMA3", "SDMA4", "SDMA5", "SDMA6", "SDMA7", "CP_CE", "CP_PFP", "CP_ME",
      "CP_MEC1", "CP_MEC1_JT", "CP_MEC2", "CP_MEC2_JT", "CP_MES", "CP_MES_DATA", "RLC_RESTORE_LIST_CNTL",
      "RLC_RESTORE_LIST_GPM_MEM", "RLC_RESTORE_LIST_SRM_MEM", "RLC_IRAM", "RLC_DRAM", "RLC_G", "STORAGE",
      "SMC", "UVD", "UVD1", "VCE", "VCN", "VCN1", "DMCU_ERAM", "DMCU_INTV", "VCN0_RAM", "VCN1_RAM", "DMCUB",
  };
  return id < ZEDUVE_UCODE_ID_MAXIMUM ? names[id] : "UNKNOWN UCODE";
}

int zeduve_ucode_create_bo(zeduve_device* adev) {
  zeduve_firmware& f = adev->firmware;
  // Nothing to lay out while no block requested an image.
  if (f.load_type == ZEDUVE_FW_LOAD_DIRECT || !f.fw_size) return 0;
  const u32 domain = zeduve_sriov_vf(adev) ? ZEDUVE_GEM_DOMAIN_VRAM : ZEDUVE_GEM_DOMAIN_GTT;
  if (zeduve_bo_create_kernel(adev, f.fw_size, 4096, domain, &f.fw_buf, &f.fw_buf_mc, &f.fw_buf_ptr) ||
      !f.fw_buf) {
    printk(KERN_ERR "zeduve: failed to create kernel buffer for firmware.fw_buf\n");
    return -ENOMEM;
  }
  if (zeduve_sriov_vf(adev)) memset(f.fw_buf_ptr, 0, f.fw_size);
  return 0;
}

void zeduve_ucode_free_bo(zeduve_device* adev) {
  zeduve_firmware& f = adev->firmware;
  zeduve_bo_free_kernel(&f.fw_buf, &f.fw_buf_mc, &f.fw_buf_ptr);
}

namespace {

// Chooses the bytes of one id's copy; false when the image does not hold them
// (the id is then left out of the buffer).
bool ucode_source(zeduve_device* adev, const zeduve_firmware_info& u, const u8** src, u32* size) {
  const firmware* fw = u.fw;
  const u8* d = fw->data;
  const auto* h = reinterpret_cast<const zeduve_firmware_header_common*>(d);
  const u32 payload = h->ucode_array_offset_bytes;
  u64 off = payload, len = h->ucode_size_bytes;
  const zeduve_firmware& f = adev->firmware;
  if (f.load_type == ZEDUVE_FW_LOAD_PSP) {
    auto w = [&](u32 at) { return at + 4 <= fw->size ? u64{zeduve_fw_le32(d + at)} : ~0ull >> 2; };
    const zeduve_rlc_fw_parts& rlc = f.rlc;
    switch (u.ucode_id) {
      case ZEDUVE_UCODE_ID_CP_MEC1: case ZEDUVE_UCODE_ID_CP_MEC2:
        len = len >= 4 * w(40) ? len - 4 * w(40) : ~0ull >> 2;
        break;
      case ZEDUVE_UCODE_ID_CP_MEC1_JT: case ZEDUVE_UCODE_ID_CP_MEC2_JT:
        off = payload + 4 * w(36);
        len = 4 * w(40);
        break;
      case ZEDUVE_UCODE_ID_CP_MES: off = w(40); len = w(36); break;
      case ZEDUVE_UCODE_ID_CP_MES_DATA: off = w(52); len = w(48); break;
      case ZEDUVE_UCODE_ID_RLC_RESTORE_LIST_CNTL:
        *src = rlc.save_restore_list_cntl;
        *size = rlc.save_restore_list_cntl_size_bytes;
        return *src != nullptr;
      case ZEDUVE_UCODE_ID_RLC_RESTORE_LIST_GPM_MEM:
        *src = rlc.save_restore_list_gpm;
        *size = rlc.save_restore_list_gpm_size_bytes;
        return *src != nullptr;
      case ZEDUVE_UCODE_ID_RLC_RESTORE_LIST_SRM_MEM:
        *src = rlc.save_restore_list_srm;
        *size = rlc.save_restore_list_srm_size_bytes;
        return *src != nullptr;
      case ZEDUVE_UCODE_ID_RLC_IRAM:
        *src = rlc.rlc_iram_ucode;
        *size = rlc.rlc_iram_ucode_size_bytes;
        return *src != nullptr;
      case ZEDUVE_UCODE_ID_RLC_DRAM:
        *src = rlc.rlc_dram_ucode;
        *size = rlc.rlc_dram_ucode_size_bytes;
        return *src != nullptr;
      case ZEDUVE_UCODE_ID_DMCU_ERAM: len = len >= w(36) ? len - w(36) : ~0ull >> 2; break;
      case ZEDUVE_UCODE_ID_DMCU_INTV: off = payload + w(32); len = w(36); break;
      case ZEDUVE_UCODE_ID_DMCUB: len = w(32); break;
      default: break;
    }
  }
  if (!in_file(off, len, fw->size)) {
    DRM_ERROR("firmware %s: image does not hold its payload, left out\n", zeduve_ucode_name(u.ucode_id));
    return false;
  }
  *src = d + off;
  *size = static_cast<u32>(len);
  return true;
}

}  // namespace

int zeduve_ucode_init_bo(zeduve_device* adev) {
  zeduve_firmware& f = adev->firmware;
  if (f.load_type == ZEDUVE_FW_LOAD_PSP) f.max_ucodes = ZEDUVE_UCODE_ID_MAXIMUM;
  else f.max_ucodes = zeduve_sriov_vf(adev) ? 32 : 31;
  if (!zeduve_sriov_vf(adev) && (adev->in_gpu_reset || adev->in_suspend)) return 0;
  u64 offset = 0;
  for (u32 i = 0; i < f.max_ucodes; i++) {
    zeduve_firmware_info& u = f.ucode[i];
    if (!u.fw) continue;
    u.mc_addr = f.fw_buf_mc + offset;
    u.kaddr = static_cast<u8*>(f.fw_buf_ptr) + offset;
    if (u.ucode_id != ZEDUVE_UCODE_ID_STORAGE) {
      const u8* src;
      u32 size;
      if (!ucode_source(adev, u, &src, &size)) continue;
      // The blocks sized the buffer from the same headers; a copy that would
      // not fit is left out rather than written past its end.
      if (offset + size > f.fw_size) {
        DRM_ERROR("firmware %s does not fit the firmware buffer, left out\n", zeduve_ucode_name(u.ucode_id));
        continue;
      }
      memcpy(u.kaddr, src, size);
      u.ucode_size = size;
      if (u.ucode_id == ZEDUVE_UCODE_ID_CP_MEC1 && f.load_type != ZEDUVE_FW_LOAD_PSP) {
        const auto* g = reinterpret_cast<const gfx_firmware_header_v1_0*>(u.fw->data);
        const u64 jt_src = g->header.ucode_array_offset_bytes + u64{g->jt_offset} * 4;
        const u64 jt_len = u64{g->jt_size} * 4;
        const u64 jt_dst = offset + align4k(g->header.ucode_size_bytes);
        if (u.fw->size >= sizeof(*g) && in_file(jt_src, jt_len, u.fw->size) && jt_dst + jt_len <= f.fw_size) {
          memcpy(static_cast<u8*>(f.fw_buf_ptr) + jt_dst, u.fw->data + jt_src, jt_len);
          offset += align4k(static_cast<u32>(jt_len));
        } else {
          DRM_ERROR("firmware %s: jump table left out\n", zeduve_ucode_name(u.ucode_id));
        }
      }
    }
    offset += align4k(u.ucode_size);
  }
  return 0;
}

int zeduve_ucode_sysfs_init(zeduve_device*) { return 0; }
void zeduve_ucode_sysfs_fini(zeduve_device*) {}

}  // namespace orv
