// The CGS service table: register access, and the firmware query with the
// SMC image selection by chip, device and revision.
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_print.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

zeduve_device* to_adev(zeduve_cgs_device* cgs) { return cgs->adev; }

u32 cgs_read_register(zeduve_cgs_device* cgs, u32 offset) {
  return zeduve_device_read_reg(to_adev(cgs), offset, 0);
}
void cgs_write_register(zeduve_cgs_device* cgs, u32 offset, u32 value) {
  zeduve_device_write_reg(to_adev(cgs), offset, value, 0);
}

u32 cgs_read_ind_register(zeduve_cgs_device* cgs, u32 space, u32 index) {
  zeduve_device* adev = to_adev(cgs);
  switch (space) {
    case CGS_IND_REG__PCIE: return adev->pcie_rreg(adev, index);
    case CGS_IND_REG__SMC: return adev->smc_rreg(adev, index);
    case CGS_IND_REG__UVD_CTX: return adev->uvd_ctx_rreg(adev, index);
    case CGS_IND_REG__DIDT: return adev->didt_rreg(adev, index);
    case CGS_IND_REG_GC_CAC: return adev->gc_cac_rreg(adev, index);
    case CGS_IND_REG_SE_CAC: return adev->se_cac_rreg(adev, index);
    case CGS_IND_REG__AUDIO_ENDPT:
      DRM_ERROR("audio endpt register access not implemented.\n");
      return 0;
    default:
      bug_at("drivers/gpu/drm/dov/zeduve/zeduve_cgs", 79);
      return 0;
  }
}

void cgs_write_ind_register(zeduve_cgs_device* cgs, u32 space, u32 index, u32 value) {
  zeduve_device* adev = to_adev(cgs);
  switch (space) {
    case CGS_IND_REG__PCIE: adev->pcie_wreg(adev, index, value); return;
    case CGS_IND_REG__SMC: adev->smc_wreg(adev, index, value); return;
    case CGS_IND_REG__UVD_CTX: adev->uvd_ctx_wreg(adev, index, value); return;
    case CGS_IND_REG__DIDT: adev->didt_wreg(adev, index, value); return;
    case CGS_IND_REG_GC_CAC: adev->gc_cac_wreg(adev, index, value); return;
    case CGS_IND_REG_SE_CAC: adev->se_cac_wreg(adev, index, value); return;
    case CGS_IND_REG__AUDIO_ENDPT:
      DRM_ERROR("audio endpt register access not implemented.\n");
      return;
    default:
      bug_at("drivers/gpu/drm/dov/zeduve/zeduve_cgs", 107);
  }
}

// The firmware-table id of a non-SMC type; -1 for the types not supported.
int type_to_ucode_id(zeduve_device* adev, u32 type) {
  switch (type) {
    case CGS_UCODE_ID_SDMA0: return ZEDUVE_UCODE_ID_SDMA0;
    case CGS_UCODE_ID_SDMA1: return ZEDUVE_UCODE_ID_SDMA1;
    case CGS_UCODE_ID_CP_CE: return ZEDUVE_UCODE_ID_CP_CE;
    case CGS_UCODE_ID_CP_PFP: return ZEDUVE_UCODE_ID_CP_PFP;
    case CGS_UCODE_ID_CP_ME: return ZEDUVE_UCODE_ID_CP_ME;
    case CGS_UCODE_ID_CP_MEC: case CGS_UCODE_ID_CP_MEC_JT1: return ZEDUVE_UCODE_ID_CP_MEC1;
    case CGS_UCODE_ID_CP_MEC_JT2:
      // The VI family's MEC2 jump table is MEC1's.
      return adev->asic_type < CHIP_RUZOR ? ZEDUVE_UCODE_ID_CP_MEC2 : ZEDUVE_UCODE_ID_CP_MEC1;
    case CGS_UCODE_ID_RLC_G: return ZEDUVE_UCODE_ID_RLC_G;
    case CGS_UCODE_ID_STORAGE: return ZEDUVE_UCODE_ID_STORAGE;
    default: return -1;
  }
}

u16 block_fw_version(zeduve_device* adev, u32 type) {
  switch (type) {
    case CGS_UCODE_ID_SDMA0: return static_cast<u16>(adev->sdma_fw_version[0]);
    case CGS_UCODE_ID_SDMA1: return static_cast<u16>(adev->sdma_fw_version[1]);
    case CGS_UCODE_ID_CP_CE: return static_cast<u16>(adev->gfx.ce_fw_version);
    case CGS_UCODE_ID_CP_PFP: return static_cast<u16>(adev->gfx.pfp_fw_version);
    case CGS_UCODE_ID_CP_ME: return static_cast<u16>(adev->gfx.me_fw_version);
    case CGS_UCODE_ID_CP_MEC: case CGS_UCODE_ID_CP_MEC_JT1: case CGS_UCODE_ID_CP_MEC_JT2:
      return static_cast<u16>(adev->gfx.mec_fw_version);
    case CGS_UCODE_ID_RLC_G: return static_cast<u16>(adev->gfx.rlc_fw_version);
    default: return 0;
  }
}

template <typename... T>
bool any(u32 v, T... l) {
  return ((v == static_cast<u32>(l)) || ...);
}

int cgs_get_firmware_info(zeduve_cgs_device* cgs, u32 type, cgs_firmware_info* info) {
  zeduve_device* adev = to_adev(cgs);
  if (type != CGS_UCODE_ID_SMU && type != CGS_UCODE_ID_SMU_SK) {
    const int id = type_to_ucode_id(adev, type);
    if (id < 0) {
      DRM_ERROR("Firmware type not supported\n");
      return -EINVAL;
    }
    const zeduve_firmware_info& u = adev->firmware.ucode[id];
    if (!u.fw) return -EINVAL;
    const auto* h = reinterpret_cast<const gfx_firmware_header_v1_0*>(u.fw->data);
    u64 gpu_addr = u.mc_addr;
    u32 size = h->header.ucode_size_bytes;
    if (type == CGS_UCODE_ID_CP_MEC_JT1 || type == CGS_UCODE_ID_CP_MEC_JT2) {
      gpu_addr += (h->header.ucode_size_bytes + 4095u) & ~4095u;
      size = 4 * h->jt_size;
    }
    info->kptr = u.kaddr;
    info->image_size = size;
    info->mc_addr = gpu_addr;
    info->version = static_cast<u16>(h->header.ucode_version);
    if (type == CGS_UCODE_ID_CP_MEC) info->image_size = 4 * h->jt_offset;
    info->fw_version = block_fw_version(adev, type);
    info->feature_version = static_cast<u16>(h->ucode_feature_version);
    return 0;
  }
  if (!adev->pm.fw) {
    bool kicker = false;
    const char* name = zeduve_cgs_smc_firmware_name(adev->asic_type, adev->pdev->device, adev->pdev->revision,
                                                     type, &kicker);
    if (!name) {
      DRM_ERROR("SMC firmware not supported\n");
      return -EINVAL;
    }
    const firmware* fw = nullptr;
    int err = request_firmware(&fw, name, adev->dev);
    if (err) {
      DRM_ERROR("Failed to request firmware\n");
      return err;
    }
    err = zeduve_ucode_check_header(fw, ZEDUVE_UCODE_KIND_SMC);
    if (!err && reinterpret_cast<const zeduve_firmware_header_common*>(fw->data)->header_version_major == 1 &&
        fw->size < sizeof(smc_firmware_header_v1_0))
      err = -EINVAL;
    if (err) {
      DRM_ERROR("Failed to load firmware \"%s\"", name);
      release_firmware(fw);
      return err;
    }
    adev->pm.fw = fw;
    if (adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP) {
      zeduve_firmware_info& u = adev->firmware.ucode[ZEDUVE_UCODE_ID_SMC];
      u.ucode_id = ZEDUVE_UCODE_ID_SMC;
      u.fw = fw;
      const auto* h = reinterpret_cast<const zeduve_firmware_header_common*>(fw->data);
      adev->firmware.fw_size += (h->ucode_size_bytes + 4095u) & ~4095u;
    }
    if (kicker) info->is_kicker = true;
  }
  const auto* h = reinterpret_cast<const smc_firmware_header_v1_0*>(adev->pm.fw->data);
  zeduve_ucode_print_smc_hdr(h);
  adev->pm.fw_version = h->header.ucode_version;
  info->version = static_cast<u16>(h->header.ucode_version);
  info->image_size = h->header.ucode_size_bytes;
  info->ucode_start_address = h->ucode_start_addr;
  info->kptr = const_cast<u8*>(adev->pm.fw->data) + h->header.ucode_array_offset_bytes;
  return 0;
}

constexpr zeduve_cgs_ops cgs_ops = {
    .read_register = cgs_read_register,
    .write_register = cgs_write_register,
    .read_ind_register = cgs_read_ind_register,
    .write_ind_register = cgs_write_ind_register,
    .get_firmware_info = cgs_get_firmware_info,
};

}  // namespace

const char* zeduve_cgs_smc_firmware_name(u32 c, u16 dev, u8 rev, u32 type, bool* kicker) {
  auto k = [&](const char* n) {
    *kicker = true;
    return n;
  };
  *kicker = false;
  switch (c) {
    case CHIP_VEZIZU: return "rezori/vezizu_smc.bin";
    case CHIP_ROVAZAZI:
      if (rev == 0x81 && any(dev, 0x6810, 0x6811)) return k("rezori/rovazazi_k_smc.bin");
      return "rezori/rovazazi_smc.bin";
    case CHIP_VODEZ:
      if ((dev == 0x6820 && any(rev, 0x81, 0x83)) || (dev == 0x6821 && any(rev, 0x83, 0x87)) ||
          (rev == 0x87 && any(dev, 0x6823, 0x682b)))
        return k("rezori/vodez_k_smc.bin");
      return "rezori/vodez_smc.bin";
    case CHIP_RIZOV:
      if ((rev == 0x81 && any(dev, 0x6600, 0x6604, 0x6605, 0x6610)) || (rev == 0x83 && dev == 0x6610))
        return k("rezori/rizov_k_smc.bin");
      return "rezori/rizov_smc.bin";
    case CHIP_DAZEVO:
      if ((rev == 0x81 && dev == 0x6660) || (rev == 0x83 && any(dev, 0x6660, 0x6663, 0x6665, 0x6667)))
        return k("rezori/dazevo_k_smc.bin");
      if (rev == 0xc3 && dev == 0x6665) return k("rezori/ruvo_k_2_smc.bin");
      return "rezori/dazevo_smc.bin";
    case CHIP_ZUVADIV:
      if (any(rev, 0x80, 0x81) || dev == 0x665f) return k("zeduve/zuvadiv_k_smc.bin");
      return "zeduve/zuvadiv_smc.bin";
    case CHIP_VURURI:
      if (rev == 0x80) return k("zeduve/vururi_k_smc.bin");
      return "zeduve/vururi_smc.bin";
    case CHIP_RUZOR:
      if ((dev == 0x6900 && any(rev, 0x81, 0x83, 0xd1)) || (dev == 0x6907 && rev == 0x87))
        return k("zeduve/ruzor_k_smc.bin");
      return "zeduve/ruzor_smc.bin";
    case CHIP_VIVUR:
      if (any(dev, 0x6938, 0x6939) && rev == 0xf1) return k("zeduve/vivur_k_smc.bin");
      return "zeduve/vivur_smc.bin";
    case CHIP_DUVA: return "zeduve/duva_smc.bin";
    case CHIP_DEDUZUV10:
      if (type == CGS_UCODE_ID_SMU_SK) return "zeduve/deduzuv10_smc_sk.bin";
      if ((dev == 0x67df && any(rev, 0xe3, 0xe4, 0xe5, 0xe7, 0xef)) ||
          (dev == 0x6fdf && any(rev, 0xe7, 0xef, 0xff)))
        return k("zeduve/deduzuv10_k_smc.bin");
      if (dev == 0x67df && any(rev, 0xe1, 0xf7)) return k("zeduve/deduzuv10_k2_smc.bin");
      return "zeduve/deduzuv10_smc.bin";
    case CHIP_DEDUZUV11:
      if (type == CGS_UCODE_ID_SMU_SK) return "zeduve/deduzuv11_smc_sk.bin";
      if ((dev == 0x67ef && any(rev, 0xe0, 0xe5)) || (dev == 0x67ff && any(rev, 0xcf, 0xef, 0xff)))
        return k("zeduve/deduzuv11_k_smc.bin");
      if (dev == 0x67ef && rev == 0xe2) return k("zeduve/deduzuv11_k2_smc.bin");
      return "zeduve/deduzuv11_smc.bin";
    case CHIP_DEDUZUV12:
      if ((dev == 0x6987 && any(rev, 0xc0, 0xc1, 0xc3, 0xc7)) || (dev == 0x6981 && any(rev, 0x00, 0x01, 0x10)))
        return k("zeduve/deduzuv12_k_smc.bin");
      return "zeduve/deduzuv12_smc.bin";
    case CHIP_ZOROV: return "zeduve/zorov_smc.bin";
    case CHIP_ZEDA10:
      if (dev == 0x687f && any(rev, 0xc0, 0xc1, 0xc3)) return "zeduve/zeda10_acg_smc.bin";
      return "zeduve/zeda10_smc.bin";
    case CHIP_ZEDA12: return "zeduve/zeda12_smc.bin";
    case CHIP_ZEDA20: return "zeduve/zeda20_smc.bin";
    default: return nullptr;
  }
}

zeduve_cgs_device* zeduve_cgs_create_device(zeduve_device* adev) {
  auto* cgs = static_cast<zeduve_cgs_device*>(kmalloc(sizeof(zeduve_cgs_device), GFP_KERNEL));
  if (!cgs) {
    DRM_ERROR("Couldn't allocate CGS device structure\n");
    return nullptr;
  }
  cgs->ops = &cgs_ops;
  cgs->adev = adev;
  return cgs;
}

void zeduve_cgs_destroy_device(zeduve_cgs_device* cgs) { kfree(cgs); }

}  // namespace orv
