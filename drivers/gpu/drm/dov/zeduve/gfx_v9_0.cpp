// The GFX 9 block "gfx_v9_0": its IP-block entry, early and software init
// (ring counts, firmware files and their headers, the MEC buffers, rings,
// KIQ and descriptors, the shader and address configuration), software
// teardown, and the hardware start and stop with the engine constants.
#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

extern const zeduve_gfx_ras_funcs gfx_v9_0_ras_funcs;
extern const zeduve_gfx_ras_funcs gfx_v9_4_ras_funcs;
extern const zeduve_gfx_ras_funcs gfx_v9_4_2_ras_funcs;
int gfx_v9_0_late_init(zeduve_device* adev);
void gfx_v9_4_2_set_power_brake_sequence(zeduve_device* adev);

// --- Register access ----------------------------------------------------------------

void gc9_wreg_addr(zeduve_device* adev, u32 reg, u32 v, u32 flags) {
  // On a virtual function that has the hook, the write goes through the RLC together with its
  // flags. The direct write below ignores the flags, so they matter in the first case alone.
  if (zeduve_sriov_vf(adev) && adev->gfx.rlc.funcs && adev->gfx.rlc.funcs->sriov_wreg) {
    adev->gfx.rlc.funcs->sriov_wreg(adev, reg, v, flags, GC_HWIP);
    return;
  }
  WREG32(reg, v);
}

void gc9_wreg(zeduve_device* adev, gc9_reg r, u32 v, u32 flags) { gc9_wreg_addr(adev, gc9_addr(adev, r), v, flags); }

// Bits of val outside the mask are dropped: old 0xF0, mask 0x0F and val 0x35 give 0xF5. The read
// and the write are separate accesses without a lock, so callers must keep others away from the
// register.
void gc9_rmw(zeduve_device* adev, gc9_reg r, u32 mask, u32 val, u32 flags) {
  const u32 old = gc9_rreg(adev, r);
  gc9_wreg(adev, r, (old & ~mask) | (val & mask), flags);
}

namespace {

constexpr u32 PP_GFXOFF_MASK = 0x8000;

bool is_chip(zeduve_device* adev, u32 c) { return adev->asic_type == c; }

// Gives the chip part of the firmware file names. init_rlc_microcode also compares the result with
// "zuvevuz" and "daded", so a renamed string changes which RLC file is chosen.
const char* chip_fw_name(zeduve_device* adev) {
  switch (adev->asic_type) {
    case CHIP_ZEDA10: return "zeda10";
    case CHIP_ZEDA12: return "zeda12";
    case CHIP_ZEDA20: return "zeda20";
    case CHIP_DADED:
      // The DADED2 flag is tested first and wins if both flags are set.
      if (adev->apu_flags & ZEDUVE_APU_IS_DADED2) return "daded2";
      if (adev->apu_flags & ZEDUVE_APU_IS_ZUVEVUZ) return "zuvevuz";
      return "daded";
    case CHIP_VOVUDARU: return "vovudaru";
    case CHIP_VAZEZI:
      return (adev->apu_flags & ZEDUVE_APU_IS_VAZEZI) ? "vazezi" : "dezo_varu";
    case CHIP_DERARERIZ: return "derareriz";
    default: BUG(); return nullptr;
  }
}

// Takes a word index, not a byte offset: word 4 is read at byte 16. Nothing is checked here, so
// the header must have passed zeduve_ucode_check_header before the fields are used.
u32 le32(const firmware* fw, u32 word) { return zeduve_fw_le32(fw->data + 4 * word); }
u32 fw_ucode_version(const firmware* fw) { return le32(fw, 4); }
u32 fw_ucode_size(const firmware* fw) { return le32(fw, 5); }
u32 fw_feature_version(const firmware* fw) { return le32(fw, 8); }
u32 fw_jt_size(const firmware* fw) { return le32(fw, 10); }

// Registers one firmware part for loading and adds its size, rounded up to whole 4096-byte pages:
// 5000 bytes count as 8192. The total only grows, so registering the same id twice would count it
// twice.
void add_ucode(zeduve_device* adev, u32 id, const firmware* fw, u32 bytes) {
  zeduve_firmware_info* info = &adev->firmware.ucode[id];
  info->ucode_id = id;
  info->fw = fw;
  adev->firmware.fw_size += gfx9_align(bytes, 4096u);
}

// Clearing the pointer lets teardown release the same field again after a failed load, since
// release_firmware accepts null.
void release(const firmware** fw) {
  release_firmware(*fw);
  *fw = nullptr;
}

// Requests and checks one CP file; its header must name only bytes inside it.
int request_gfx_file(zeduve_device* adev, const firmware** fw, const char* name, zeduve_ucode_kind kind) {
  int err = request_firmware(fw, name, adev->dev);
  if (err) return err;
  // When the check fails, *fw still holds the loaded file, and releasing it is left to the caller.
  return zeduve_ucode_check_header(*fw, kind);
}

// Loads the three graphics CP files as a set: if one fails, all are dropped and the versions stay
// unread.
int init_cp_gfx_microcode(zeduve_device* adev, const char* chip) {
  zeduve_gfx* gfx = &adev->gfx;
  char fw_name[30];
  const firmware** files[3] = {&gfx->pfp_fw, &gfx->me_fw, &gfx->ce_fw};
  const char* const fmt[3] = {"zeduve/%s_pfp.bin", "zeduve/%s_me.bin", "zeduve/%s_ce.bin"};
  int err = 0;
  // The loop stops at the first error, which leaves the failing file's name in fw_name for the
  // message.
  for (int i = 0; i < 3 && !err; i++) {
    snprintf(fw_name, sizeof(fw_name), fmt[i], chip);
    err = request_gfx_file(adev, files[i], fw_name, ZEDUVE_UCODE_KIND_GFX);
  }
  if (err) {
    dev_err(adev->dev, "zeduve: gfx9: Failed to load firmware \"%s\"\n", fw_name);
    for (const firmware** f : files) release(f);
    return err;
  }
  gfx->pfp_fw_version = fw_ucode_version(gfx->pfp_fw);
  gfx->pfp_feature_version = fw_feature_version(gfx->pfp_fw);
  gfx->me_fw_version = fw_ucode_version(gfx->me_fw);
  gfx->me_feature_version = fw_feature_version(gfx->me_fw);
  gfx->ce_fw_version = fw_ucode_version(gfx->ce_fw);
  gfx->ce_feature_version = fw_feature_version(gfx->ce_fw);
  // Parts are registered for PSP loading alone; with other load types cp_resume loads the
  // microcode itself.
  if (adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP) {
    add_ucode(adev, ZEDUVE_UCODE_ID_CP_PFP, gfx->pfp_fw, fw_ucode_size(gfx->pfp_fw));
    add_ucode(adev, ZEDUVE_UCODE_ID_CP_ME, gfx->me_fw, fw_ucode_size(gfx->me_fw));
    add_ucode(adev, ZEDUVE_UCODE_ID_CP_CE, gfx->ce_fw, fw_ucode_size(gfx->ce_fw));
  }
  return 0;
}

// Picks the RLC file for the chip, reads its version 2 header and copies the register lists to
// kernel memory. The copied fields and lists are shared state in gfx->rlc, and gfx->rlc_fw must
// stay loaded because some pointers lead into it.
int init_rlc_microcode(zeduve_device* adev, const char* chip) {
  zeduve_gfx* gfx = &adev->gfx;
  zeduve_rlc* rlc = &gfx->rlc;
  // The longest name built here, "zeduve/daded_kicker_rlc.bin", has 27 characters and fits with
  // its terminator.
  char fw_name[30];
  const u8 rev = adev->pdev->revision;
  u32 smu_version = 0;
  // The order of the tests matters: the SMU firmware is loaded for its version just when the chip
  // is plain "daded", and a failure there falls back to the ordinary file.
  if (!strcmp(chip, "zuvevuz") && ((rev >= 0xc8 && rev <= 0xcf) || (rev >= 0xd8 && rev <= 0xdf)))
    snprintf(fw_name, sizeof(fw_name), "zeduve/%s_rlc_sk4.bin", chip);
  else if (!strcmp(chip, "daded") && !zeduve_pm_load_smu_firmware(adev, &smu_version) && smu_version > 0x41e2a)
    snprintf(fw_name, sizeof(fw_name), "zeduve/%s_kicker_rlc.bin", chip);
  else
    snprintf(fw_name, sizeof(fw_name), "zeduve/%s_rlc.bin", chip);
  int err = request_gfx_file(adev, &gfx->rlc_fw, fw_name, ZEDUVE_UCODE_KIND_RLC);
  const firmware* fw = gfx->rlc_fw;
  if (err) goto out;
  {
    // One word carries both numbers, major in the low half and minor in the high half: 0x00010002
    // is version 2.1.
    const u16 major = le32(fw, 2) & 0xFFFF, minor = le32(fw, 2) >> 16;
    // The list fields live in the version 2 header; an older one has none.
    if (major != 2) {
      err = -EINVAL;
      goto out;
    }
    // Just minor version 1 counts; with any other minor number the extended fields further down
    // are not read.
    rlc->is_rlc_v2_1 = minor == 1;
    gfx->rlc_fw_version = fw_ucode_version(fw);
    gfx->rlc_feature_version = fw_feature_version(fw);
    rlc->save_and_restore_offset = le32(fw, 11);
    rlc->clear_state_descriptor_offset = le32(fw, 12);
    rlc->avail_scratch_ram_locations = le32(fw, 13);
    rlc->reg_restore_list_size = le32(fw, 14);
    rlc->reg_list_format_start = le32(fw, 15);
    rlc->reg_list_format_separate_start = le32(fw, 16);
    rlc->starting_offsets_start = le32(fw, 17);
    rlc->reg_list_format_size_bytes = le32(fw, 18);
    rlc->reg_list_size_bytes = le32(fw, 20);
    // Offsets are in bytes from the start of the file, like the sizes, while the copy loops count
    // dwords.
    const u32 fmt_off = le32(fw, 19), list_off = le32(fw, 21);
    // Both lists lie inside the file (the header check saw to it), so their
    // sum is below 4 GB.
    rlc->register_list_format =
        static_cast<u32*>(kmalloc(rlc->reg_list_format_size_bytes + rlc->reg_list_size_bytes + 4, GFP_KERNEL));
    // One allocation holds both lists, and its 4 extra bytes keep the request above zero when both
    // are empty. Later steps cannot fail, so the error path has no list to free.
    if (!rlc->register_list_format) {
      err = -ENOMEM;
      goto out;
    }
    const u32 nfmt = rlc->reg_list_format_size_bytes / 4;
    for (u32 i = 0; i < nfmt; i++) rlc->register_list_format[i] = zeduve_fw_le32(fw->data + fmt_off + 4 * i);
    // The second list begins right behind the first in the same allocation. It must not be freed
    // by itself.
    rlc->register_restore = rlc->register_list_format + nfmt;
    for (u32 i = 0; i < rlc->reg_list_size_bytes / 4; i++)
      rlc->register_restore[i] = zeduve_fw_le32(fw->data + list_off + 4 * i);
    if (rlc->is_rlc_v2_1) {
      rlc->reg_list_format_direct_reg_list_length = le32(fw, 26);
      gfx->rlc_srlc_fw_version = le32(fw, 27);
      gfx->rlc_srlc_feature_version = le32(fw, 28);
      rlc->save_restore_list_cntl_size_bytes = le32(fw, 29);
      // This pointer and the two like it lead straight into the firmware file, so they are valid
      // just until gfx->rlc_fw is released.
      rlc->save_restore_list_cntl = fw->data + le32(fw, 30);
      gfx->rlc_srlg_fw_version = le32(fw, 31);
      gfx->rlc_srlg_feature_version = le32(fw, 32);
      rlc->save_restore_list_gpm_size_bytes = le32(fw, 33);
      rlc->save_restore_list_gpm = fw->data + le32(fw, 34);
      gfx->rlc_srls_fw_version = le32(fw, 35);
      gfx->rlc_srls_feature_version = le32(fw, 36);
      rlc->save_restore_list_srm_size_bytes = le32(fw, 37);
      rlc->save_restore_list_srm = fw->data + le32(fw, 38);
    }
    if (adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP) {
      add_ucode(adev, ZEDUVE_UCODE_ID_RLC_G, fw, fw_ucode_size(fw));
      // The three restore lists are registered together or not at all; one empty list holds back
      // the others.
      if (rlc->is_rlc_v2_1 && rlc->save_restore_list_cntl_size_bytes && rlc->save_restore_list_gpm_size_bytes &&
          rlc->save_restore_list_srm_size_bytes) {
        add_ucode(adev, ZEDUVE_UCODE_ID_RLC_RESTORE_LIST_CNTL, fw, rlc->save_restore_list_cntl_size_bytes);
        add_ucode(adev, ZEDUVE_UCODE_ID_RLC_RESTORE_LIST_GPM_MEM, fw, rlc->save_restore_list_gpm_size_bytes);
        add_ucode(adev, ZEDUVE_UCODE_ID_RLC_RESTORE_LIST_SRM_MEM, fw, rlc->save_restore_list_srm_size_bytes);
        // The device core's PSP path hands these parts over from its own record.
        adev->firmware.rlc.save_restore_list_cntl = rlc->save_restore_list_cntl;
        adev->firmware.rlc.save_restore_list_cntl_size_bytes = rlc->save_restore_list_cntl_size_bytes;
        adev->firmware.rlc.save_restore_list_gpm = rlc->save_restore_list_gpm;
        adev->firmware.rlc.save_restore_list_gpm_size_bytes = rlc->save_restore_list_gpm_size_bytes;
        adev->firmware.rlc.save_restore_list_srm = rlc->save_restore_list_srm;
        adev->firmware.rlc.save_restore_list_srm_size_bytes = rlc->save_restore_list_srm_size_bytes;
      }
    }
  }
// Success and failure both arrive here. On failure the file is released and its pointer cleared,
// so teardown finds nothing left to release.
out:
  if (err) {
    dev_err(adev->dev, "zeduve: gfx9: Failed to load firmware \"%s\"\n", fw_name);
    release(&gfx->rlc_fw);
  }
  return err;
}

// The three chips named here have no separate second MEC file; their MEC2 version is copied from
// the first.
bool loads_mec2(zeduve_device* adev) {
  return !(is_chip(adev, CHIP_VOVUDARU) || is_chip(adev, CHIP_VAZEZI) || is_chip(adev, CHIP_DERARERIZ));
}

// Decides from the firmware versions whether the graphics and compute engines may use the combined
// write-and-wait. It reads the PFP, ME and MEC versions, so it has to run after those files are
// loaded.
void check_fw_write_wait(zeduve_device* adev) {
  zeduve_gfx* g = &adev->gfx;
  g->me_fw_write_wait = false;
  g->mec_fw_write_wait = false;
  if (!is_chip(adev, CHIP_VOVUDARU) &&
      (g->mec_fw_version < 0x1a5 || g->mec_feature_version < 46 || g->pfp_fw_version < 0xb7 ||
       g->pfp_feature_version < 46))
  {
    // The flag is static, so the warning appears once for the whole driver and not once per
    // device.
    static bool warned = false;
    if (!warned) {
      warned = true;
      printk(KERN_WARNING "[drm] CP firmware version too old, please update!");
    }
  }
  struct limits {
    u32 me, me_feat, pfp, pfp_feat, mec, mec_feat;
  };
  limits l;
  // These limits are lower than those of the warning above, so firmware can draw the warning and
  // still pass here.
  switch (adev->asic_type) {
    case CHIP_ZEDA10: l = {0x9c, 42, 0xb1, 42, 0x193, 42}; break;
    case CHIP_ZEDA12: l = {0x9c, 44, 0xb2, 44, 0x196, 44}; break;
    case CHIP_ZEDA20: l = {0x9c, 44, 0xb2, 44, 0x197, 44}; break;
    case CHIP_DADED: l = {0x9c, 42, 0xb1, 42, 0x192, 42}; break;
    default:
      // Chips without a row in the table are taken to support it whatever their version.
      g->me_fw_write_wait = true;
      g->mec_fw_write_wait = true;
      return;
  }
  // Version and feature version must both reach their limit, and the graphics side needs this of
  // ME and PFP alike. On ZEDA10 a MEC version of 0x193 with feature 42 passes, while 0x192 does
  // not.
  g->me_fw_write_wait = g->me_fw_version >= l.me && g->me_feature_version >= l.me_feat &&
                        g->pfp_fw_version >= l.pfp && g->pfp_feature_version >= l.pfp_feat;
  g->mec_fw_write_wait = g->mec_fw_version >= l.mec && g->mec_feature_version >= l.mec_feat;
}

// Settles the GFXOFF feature bit first and derives the power-gating flags from it last, so a new
// reason to clear the bit belongs above the final test.
void check_if_enlarge_gfxoff(zeduve_device* adev) {
  if (gfx_v9_0_gfxoff_quirk(adev)) adev->pm.pp_feature &= ~PP_GFXOFF_MASK;
  zeduve_gfx* g = &adev->gfx;
  if (is_chip(adev, CHIP_DADED) && !(adev->apu_flags & (ZEDUVE_APU_IS_DADED2 | ZEDUVE_APU_IS_ZUVEVUZ))) {
    // With power firmware 0x41e2a, RLC version 530 loses GFXOFF. Version 531 keeps it, provided
    // the feature version is not 0 and the header is 2.1.
    if ((adev->pm.fw_version <= 0x41e2a && g->rlc_fw_version < 531) || g->rlc_feature_version == 0 ||
        !g->rlc.is_rlc_v2_1)
      adev->pm.pp_feature &= ~PP_GFXOFF_MASK;
  }
  if ((is_chip(adev, CHIP_DADED) || is_chip(adev, CHIP_VAZEZI)) && (adev->pm.pp_feature & PP_GFXOFF_MASK))
    adev->pg_flags |= 0xa1;   // GFX power gating, CP power gating, RLC-SMU handshake
}

// Loads the first MEC file, which is required, and on most chips looks for a second one. It ends
// with the two checks that need the versions of all engines.
int init_cp_compute_microcode(zeduve_device* adev, const char* chip) {
  zeduve_gfx* gfx = &adev->gfx;
  char fw_name[30];
  snprintf(fw_name, sizeof(fw_name), "zeduve/%s_mec.bin", chip);
  int err = request_gfx_file(adev, &gfx->mec_fw, fw_name, ZEDUVE_UCODE_KIND_GFX);
  if (!err) {
    gfx->mec_fw_version = fw_ucode_version(gfx->mec_fw);
    gfx->mec_feature_version = fw_feature_version(gfx->mec_fw);
    if (!loads_mec2(adev)) {
      gfx->mec2_fw_version = gfx->mec_fw_version;
      gfx->mec2_feature_version = gfx->mec_feature_version;
    } else {
      snprintf(fw_name, sizeof(fw_name), "zeduve/%s_mec2.bin", chip);
      // A missing MEC2 file is accepted without a message and leaves the pointer null. A file that
      // is present but has a bad header fails the whole load.
      if (!firmware_request_nowarn(&gfx->mec2_fw, fw_name, adev->dev)) {
        err = zeduve_ucode_check_header(gfx->mec2_fw, ZEDUVE_UCODE_KIND_GFX);
        if (!err) {
          gfx->mec2_fw_version = fw_ucode_version(gfx->mec2_fw);
          gfx->mec2_feature_version = fw_feature_version(gfx->mec2_fw);
        }
      } else {
        gfx->mec2_fw = nullptr;
      }
    }
    if (!err && adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP) {
      // The header gives the jump table size in dwords. The table is registered as its own part
      // and taken off the code size: 64 dwords are 256 bytes, so a 0x10000-byte image counts as
      // 0xFF00 plus 0x100.
      const u32 jt = 4 * fw_jt_size(gfx->mec_fw);
      add_ucode(adev, ZEDUVE_UCODE_ID_CP_MEC1, gfx->mec_fw, fw_ucode_size(gfx->mec_fw) - jt);
      add_ucode(adev, ZEDUVE_UCODE_ID_CP_MEC1_JT, gfx->mec_fw, jt);
      if (gfx->mec2_fw) {
        const u32 jt2 = 4 * fw_jt_size(gfx->mec2_fw);
        add_ucode(adev, ZEDUVE_UCODE_ID_CP_MEC2, gfx->mec2_fw, fw_ucode_size(gfx->mec2_fw) - jt2);
        if (loads_mec2(adev)) add_ucode(adev, ZEDUVE_UCODE_ID_CP_MEC2_JT, gfx->mec2_fw, jt2);
      }
    }
  }
  check_if_enlarge_gfxoff(adev);
  check_fw_write_wait(adev);
  if (err) {
    // fw_name holds the last file tried, which is the MEC2 file if its header was at fault.
    dev_err(adev->dev, "zeduve: gfx9: Failed to load firmware \"%s\"\n", fw_name);
    release(&gfx->mec_fw);
    release(&gfx->mec2_fw);
  }
  return err;
}

struct gfxoff_quirk {
  u16 chip_vendor, chip_device, subsys_vendor, subsys_device;
  u8 revision;
};
// The row of zeros ends the list, and new rows must go before it. There are no wildcards: a board
// with another revision needs its own row.
constexpr gfxoff_quirk gfxoff_quirks[] = {
    {0x1002, 0x15dd, 0x1002, 0x15dd, 0xc8}, {0x1002, 0x15dd, 0x103c, 0x83e7, 0xd3},
    {0x1002, 0x15dd, 0x1002, 0x15dd, 0xc6}, {0x1002, 0x69af, 0x106b, 0x019a, 0xc0},
    {0x1002, 0x15d8, 0x19e5, 0x3e14, 0xc2}, {0x1002, 0x15dd, 0x103c, 0x8464, 0xd6},
    {0, 0, 0, 0, 0},
};

}  // namespace

bool gfx_v9_0_gfxoff_quirk(zeduve_device* adev) {
  const pci_dev* p = adev->pdev;
  // The walk ends at the first row whose chip_device is 0. All five ids have to be equal for a
  // match.
  for (const gfxoff_quirk* q = gfxoff_quirks; q->chip_device; q++)
    if (p->vendor == q->chip_vendor && p->device == q->chip_device && p->subsystem_vendor == q->subsys_vendor &&
        p->subsystem_device == q->subsys_device && p->revision == q->revision)
      return true;
  return false;
}

// The order carries data: the compute step judges GFXOFF and write-and-wait from versions stored
// by the graphics and RLC steps. Files already loaded stay in place on an error and are released
// by gfx_v9_0_sw_fini.
int gfx_v9_0_init_microcode(zeduve_device* adev) {
  DRM_DEBUG("\n");
  const char* chip = chip_fw_name(adev);
  int r;
  if (adev->gfx.num_gfx_rings) {
    r = init_cp_gfx_microcode(adev, chip);
    if (r) return r;
  }
  r = init_rlc_microcode(adev, chip);
  if (r) return r;
  return init_cp_compute_microcode(adev, chip);
}

// --- Early init -------------------------------------------------------------------------

int gfx_v9_0_early_init(zeduve_device* adev) {
  zeduve_gfx* gfx = &adev->gfx;
  // Two chips run without a graphics ring. This count steers much of the block afterwards, from
  // firmware loading to CP start, so it has to be set first.
  gfx->num_gfx_rings = (is_chip(adev, CHIP_VOVUDARU) || is_chip(adev, CHIP_DERARERIZ)) ? 0 : 1;
  // The cap keeps the ring loops inside the compute_ring array.
  gfx->num_compute_rings = gfx9_min(static_cast<u32>(zeduve_gfx_get_num_kcq(adev)), static_cast<u32>(ZEDUVE_MAX_COMPUTE_RINGS));
  gfx->kiq.pmf = &gfx_v9_0_kiq_pm4_funcs;
  gfx->kiq.ring.funcs = &gfx_v9_0_ring_funcs_kiq;
  for (u32 i = 0; i < gfx->num_gfx_rings; i++) gfx->gfx_ring[i].funcs = &gfx_v9_0_ring_funcs_gfx;
  for (u32 i = 0; i < gfx->num_compute_rings; i++) gfx->compute_ring[i].funcs = &gfx_v9_0_ring_funcs_compute;
  gfx_v9_0_set_irq_funcs(adev);
  switch (adev->asic_type) {
    case CHIP_ZEDA10: case CHIP_ZEDA20: case CHIP_VAZEZI:
      adev->gds_size = 0x10000;
      adev->gds_compute_max_wave_id = 0x7ff;
      break;
    case CHIP_ZEDA12:
      adev->gds_size = 0x10000;
      adev->gds_compute_max_wave_id = 0x27f;
      break;
    case CHIP_DADED:
      adev->gds_size = 0x1000;
      // The wave limit depends on the APU variant, while the GDS size is the same for both.
      adev->gds_compute_max_wave_id = (adev->apu_flags & ZEDUVE_APU_IS_DADED2) ? 0x77 : 0x15f;
      break;
    case CHIP_VOVUDARU:
      adev->gds_size = 0x1000;
      adev->gds_compute_max_wave_id = 0xfff;
      break;
    default:   // DERARERIZ
      adev->gds_size = 0;
      adev->gds_compute_max_wave_id = 0;
      break;
  }
  adev->gws_size = 64;
  adev->oa_size = 16;
  // sw_init, hw_init and hw_fini call the RLC through this table, so it must be in place before
  // them.
  gfx->rlc.funcs = &gfx_v9_0_rlc_funcs;
  return 0;
}

// --- Software init ----------------------------------------------------------------------

void gfx_v9_0_mec_fini(zeduve_device* adev) {
  // Also called when gfx_v9_0_mec_init fails part way, at a point where not all of its buffers
  // have been created.
  zeduve_bo_free_kernel(&adev->gfx.mec.hpd_eop_obj, nullptr, nullptr);
  zeduve_bo_free_kernel(&adev->gfx.mec.mec_fw_obj, nullptr, nullptr);
}

// Chooses the compute queues, then creates a zeroed end-of-pipe buffer in VRAM and a copy of the
// MEC firmware in GTT. If either buffer fails, both are given back.
int gfx_v9_0_mec_init(zeduve_device* adev) {
  zeduve_mec* mec = &adev->gfx.mec;
  // The bitmap is emptied before the queues are acquired, so no earlier choice survives.
  // gfx_v9_0_sw_init creates rings from it afterwards.
  memset(mec->queue_bitmap, 0, sizeof(mec->queue_bitmap));
  zeduve_gfx_compute_queue_acquire(adev);
  // Each compute ring owns one 4096-byte slot, so 8 rings take 32768 bytes. compute_ring_init
  // finds its slot with the same stride.
  const u32 mec_hpd_size = adev->gfx.num_compute_rings * 4096;
  void* hpd = nullptr;
  int r;
  // With no compute rings the buffer is left out, as its size would be zero.
  if (mec_hpd_size) {
    r = zeduve_bo_create_reserved(adev, mec_hpd_size, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &mec->hpd_eop_obj,
                                  &mec->hpd_eop_gpu_addr, &hpd);
    if (r) {
      dev_warn(adev->dev, "zeduve: (%d) create HDP EOP bo failed\n", r);
      gfx_v9_0_mec_fini(adev);
      return r;
    }
    // New VRAM may hold old data, so the slots are cleared before the mapping is dropped.
    memset(hpd, 0, mec_hpd_size);
    zeduve_bo_kunmap(mec->hpd_eop_obj);
    zeduve_bo_unreserve(mec->hpd_eop_obj);
  }
  const firmware* fw = adev->gfx.mec_fw;
  // The size covers the jump table as well, and the code starts at the byte offset given in header
  // word 6.
  const u32 size = fw_ucode_size(fw), off = le32(fw, 6);
  void* fw_ptr = nullptr;
  r = zeduve_bo_create_reserved(adev, size, 4096, ZEDUVE_GEM_DOMAIN_GTT, &mec->mec_fw_obj, &mec->mec_fw_gpu_addr,
                                &fw_ptr);
  if (r) {
    dev_warn(adev->dev, "zeduve: (%d) create mec firmware bo failed\n", r);
    gfx_v9_0_mec_fini(adev);
    return r;
  }
  memcpy(fw_ptr, fw->data + off, size);
  zeduve_bo_kunmap(mec->mec_fw_obj);
  zeduve_bo_unreserve(mec->mec_fw_obj);
  return 0;
}

namespace {

// Ties one software ring to a hardware queue. The mec argument counts from 0, while ring->me
// counts from 1.
int compute_ring_init(zeduve_device* adev, u32 ring_id, u32 mec, u32 pipe, u32 queue) {
  zeduve_ring* ring = &adev->gfx.compute_ring[ring_id];
  ring->me = mec + 1;
  ring->pipe = pipe;
  ring->queue = queue;
  ring->ring_obj = nullptr;
  ring->use_doorbell = true;
  ring->doorbell_index = (adev->doorbell_index.mec_ring0 + ring_id) << 1;
  // Ring 3 uses the bytes from 12288 on in the shared end-of-pipe buffer; the widening to u64
  // keeps the product from wrapping.
  ring->eop_gpu_addr = adev->gfx.mec.hpd_eop_gpu_addr + u64{ring_id} * 4096;
  snprintf(ring->name, sizeof(ring->name), "comp_%d.%d.%d", ring->me, ring->pipe, ring->queue);
  // Interrupt types are given per pipe, so queues on one pipe share a type. With 4 pipes per MEC,
  // me 2 and pipe 3 give 2 + 4 + 3 = 9.
  const u32 irq_type = 2 + (ring->me - 1) * adev->gfx.mec.num_pipe_per_mec + ring->pipe;
  const u32 prio = zeduve_gfx_is_high_priority_compute_queue(adev, ring) ? ZEDUVE_RING_PRIO_HIGH : 1;
  return zeduve_ring_init(adev, ring, 1024, &adev->gfx.eop_irq, irq_type, prio, nullptr);
}

}  // namespace

// Sets the fixed FIFO sizes and picks the address configuration for the chip, then unpacks its
// fields for the rest of the driver.
int gfx_v9_0_gpu_early_init(zeduve_device* adev) {
  zeduve_gfx_config* c = &adev->gfx.config;
  u32 gb_addr_config;
  adev->gfx.funcs = &gfx_v9_0_gfx_funcs;
  c->max_hw_contexts = 8;
  c->sc_prim_fifo_size_frontend = 0x20;
  c->sc_prim_fifo_size_backend = 0x100;
  c->sc_hiz_tile_fifo_size = is_chip(adev, CHIP_VAZEZI) ? 0x80 : 0x30;
  c->sc_earlyz_tile_fifo_size = 0x4c0;
  int err;
  switch (adev->asic_type) {
    case CHIP_ZEDA10:
      gb_addr_config = 0x2a114042;
      break;
    case CHIP_ZEDA12:
      gb_addr_config = 0x24104041;
      DRM_INFO("fix gfx.config for zeda12\n");
      break;
    case CHIP_ZEDA20:
      adev->gfx.ras_funcs = &gfx_v9_0_ras_funcs;
      // The mask keeps, among others, bits 19 to 20 and 26 to 27 as the hardware reports them.
      // Those are decoded below as shader engines and render backends per engine, so these counts
      // come from the chip and not from the constant.
      gb_addr_config = (gc9_rreg(adev, gc9_GB_ADDR_CONFIG) & 0x0c188800) | 0x22014042;
      err = zeduve_revudededevo_get_gfx_info(adev);
      if (err) return err;
      break;
    case CHIP_DADED:
      gb_addr_config = (adev->apu_flags & ZEDUVE_APU_IS_DADED2) ? 0x26013041 : 0x24000042;
      break;
    case CHIP_VOVUDARU:
      adev->gfx.ras_funcs = &gfx_v9_4_ras_funcs;
      gb_addr_config = (gc9_rreg(adev, gc9_GB_ADDR_CONFIG) & 0x0c188800) | 0x22014042;
      break;
    case CHIP_VAZEZI:
      gb_addr_config = (gc9_rreg(adev, gc9_GB_ADDR_CONFIG) & 0x0c188800) | 0x22010042;
      break;
    case CHIP_DERARERIZ:
      adev->gfx.ras_funcs = &gfx_v9_4_2_ras_funcs;
      gb_addr_config = (gc9_rreg(adev, gc9_GB_ADDR_CONFIG) & 0x0c188800) | 0x22014042;
      err = zeduve_revudededevo_get_gfx_info(adev);
      if (err) return err;
      break;
    default:
      BUG();
      return -EINVAL;
  }
  c->gb_addr_config = gb_addr_config;
  auto& f = c->gb_addr_config_fields;
  // The fields hold powers of two. ZEDA10's 0x2a114042 gives 1 << 2 = 4 pipes, 16 banks, 2
  // compressed fragments, 4 backends per engine, 4 engines and an interleave of 1 << 8 = 256
  // bytes.
  f.num_pipes = static_cast<u8>(1u << (gb_addr_config & 0x7));
  c->max_tile_pipes = f.num_pipes;
  f.num_banks = static_cast<u8>(1u << ((gb_addr_config >> 12) & 0x7));
  f.max_compress_frags = static_cast<u8>(1u << ((gb_addr_config >> 6) & 0x3));
  f.num_rb_per_se = static_cast<u8>(1u << ((gb_addr_config >> 26) & 0x3));
  f.num_se = static_cast<u8>(1u << ((gb_addr_config >> 19) & 0x3));
  f.pipe_interleave_size = static_cast<u16>(1u << (8 + ((gb_addr_config >> 3) & 0x7)));
  return 0;
}

// Builds the software side in order of need: MEC layout, interrupts, firmware, RLC and MEC
// buffers, rings, KIQ, descriptors. It returns at the first error without cleaning up; the block
// table pairs it with gfx_v9_0_sw_fini for that.
int gfx_v9_0_sw_init(zeduve_device* adev) {
  zeduve_gfx* gfx = &adev->gfx;
  int r;
  gfx->mec.num_mec = 2;
  gfx->mec.num_pipe_per_mec = 4;
  gfx->mec.num_queue_per_pipe = 8;

  constexpr u32 client = 20;   // the GRBM/CP client of the interrupt handler
  r = zeduve_irq_add(adev, client, 181, &gfx->eop_irq);
  if (r) return r;
  r = zeduve_irq_add(adev, client, 184, &gfx->priv_reg_irq);
  if (r) return r;
  r = zeduve_irq_add(adev, client, 185, &gfx->priv_inst_irq);
  if (r) return r;
  // Two source ids, 197 and 201, feed the same ECC interrupt.
  r = zeduve_irq_add(adev, client, 197, &gfx->cp_ecc_error_irq);
  if (r) return r;
  r = zeduve_irq_add(adev, client, 201, &gfx->cp_ecc_error_irq);
  if (r) return r;

  gfx->gfx_current_status = 0;
  gfx->scratch.num_reg = 8;
  gfx->scratch.reg_base = gc9_addr(adev, gc9_SCRATCH_REG0);
  // One bit per scratch register: the eight set bits match num_reg and mark all of them free.
  gfx->scratch.free_mask = 0xff;

  r = gfx_v9_0_init_microcode(adev);
  if (r) {
    DRM_ERROR("Failed to load gfx firmware!\n");
    return r;
  }
  r = gfx->rlc.funcs->init(adev);
  if (r) {
    DRM_ERROR("Failed to init rlc BOs!\n");
    return r;
  }
  r = gfx_v9_0_mec_init(adev);
  if (r) {
    DRM_ERROR("Failed to init MEC BOs!\n");
    return r;
  }
  for (u32 i = 0; i < gfx->num_gfx_rings; i++) {
    zeduve_ring* ring = &gfx->gfx_ring[i];
    ring->ring_obj = nullptr;
    if (!i) snprintf(ring->name, sizeof(ring->name), "gfx");
    else snprintf(ring->name, sizeof(ring->name), "gfx_%d", i);
    ring->use_doorbell = true;
    ring->doorbell_index = adev->doorbell_index.gfx_ring0 << 1;
    r = zeduve_ring_init(adev, ring, 1024, &gfx->eop_irq, 0, 1, nullptr);
    if (r) return r;
  }
  u32 ring_id = 0;
  // The pipe is the innermost loop, so neighbouring ring numbers land on different pipes. With all
  // queues enabled, rings 0 to 3 are queue 0 of pipes 0 to 3 on the first MEC.
  for (u32 i = 0; i < gfx->mec.num_mec; ++i)
    for (u32 j = 0; j < gfx->mec.num_queue_per_pipe; j++)
      for (u32 k = 0; k < gfx->mec.num_pipe_per_mec; k++) {
        if (!zeduve_gfx_is_mec_queue_enabled(adev, i, k, j)) continue;
        // Stops the ring number at the array size even if more queues are enabled; the extra
        // queues get no ring.
        if (ring_id >= ZEDUVE_MAX_COMPUTE_RINGS) continue;
        r = compute_ring_init(adev, ring_id, i, k, j);
        if (r) return r;
        ring_id++;
      }
  r = zeduve_gfx_kiq_init(adev, 4096);
  if (r) {
    DRM_ERROR("Failed to init KIQ BOs!\n");
    return r;
  }
  r = zeduve_gfx_kiq_init_ring(adev, &gfx->kiq.ring, &gfx->kiq.irq);
  if (r) return r;
  r = zeduve_gfx_mqd_sw_init(adev, GFX9_MQD_SIZE);
  if (r) return r;
  gfx->ce_ram_size = 0x8000;
  return gfx_v9_0_gpu_early_init(adev);
}

// Takes down the rings before the descriptors, the KIQ and the MEC buffers they use. Firmware
// files go near the end.
int gfx_v9_0_sw_fini(zeduve_device* adev) {
  zeduve_gfx* gfx = &adev->gfx;
  if (gfx->ras_funcs && gfx->ras_funcs->ras_fini) gfx->ras_funcs->ras_fini(adev);
  for (u32 i = 0; i < gfx->num_gfx_rings; i++) zeduve_ring_fini(&gfx->gfx_ring[i]);
  for (u32 i = 0; i < gfx->num_compute_rings; i++) zeduve_ring_fini(&gfx->compute_ring[i]);
  zeduve_gfx_mqd_sw_fini(adev);
  zeduve_gfx_kiq_free_ring(&gfx->kiq.ring);
  zeduve_gfx_kiq_fini(adev);
  gfx_v9_0_mec_fini(adev);
  // The clear-state buffer is a pinned, mapped kernel buffer: dropping only
  // the reference would release it still pinned and mapped.
  {
    // The helper takes a plain void pointer, so the const is cast away into a local, and the field
    // itself is cleared afterwards.
    void* cs = const_cast<u32*>(gfx->rlc.cs_ptr);
    zeduve_bo_free_kernel(&gfx->rlc.clear_state_obj, &gfx->rlc.clear_state_gpu_addr, &cs);
    gfx->rlc.cs_ptr = nullptr;
  }
  // The CP table is given back on APUs alone, the same test that guards clearing its pointer.
  if (adev->flags & ZEDUVE_IS_APU)
    {
      zeduve_bo_free_kernel(&gfx->rlc.cp_table_obj, &gfx->rlc.cp_table_gpu_addr, nullptr);
      gfx->rlc.cp_table_ptr = nullptr;
    }
  release(&gfx->pfp_fw);
  release(&gfx->me_fw);
  release(&gfx->ce_fw);
  release(&gfx->rlc_fw);
  release(&gfx->mec_fw);
  release(&gfx->mec2_fw);
  kfree(gfx->rlc.register_list_format);
  // register_restore points into the block just freed, so it is cleared without a kfree of its
  // own.
  gfx->rlc.register_list_format = nullptr;
  gfx->rlc.register_restore = nullptr;
  return 0;
}

// --- Hardware start and stop ---------------------------------------------------------------

void gfx_v9_0_enable_gui_idle_interrupt(zeduve_device* adev, bool enable) {
  // Three interrupt bits are switched on all chips and a fourth is added when there is a graphics
  // ring. Other bits in the register keep their value.
  u32 bits = (1u << 18) | (1u << 19) | (1u << 20);
  if (adev->gfx.num_gfx_rings) bits |= 1u << 21;
  u32 v = gc9_rreg(adev, gc9_CP_INT_CNTL_RING0);
  v = enable ? v | bits : v & ~bits;
  gc9_wreg(adev, gc9_CP_INT_CNTL_RING0, v);
}

void gfx_v9_0_cp_gfx_enable(zeduve_device* adev, bool enable) {
  // The bits are halt bits, so enabling clears them and disabling sets them. The delay afterwards
  // gives the engines time to react.
  constexpr u32 halt = (1u << 24) | (1u << 26) | (1u << 28);
  u32 v = gc9_rreg(adev, gc9_CP_ME_CNTL);
  v = enable ? v & ~halt : v | halt;
  gc9_wreg(adev, gc9_CP_ME_CNTL, v, SOC15_RLC_SHADOWED);
  udelay(50);
}

void gfx_v9_0_cp_compute_enable(zeduve_device* adev, bool enable) {
  if (enable) {
    gc9_wreg(adev, gc9_CP_MEC_CNTL, 0, SOC15_RLC_SHADOWED);
  } else {
    gc9_wreg(adev, gc9_CP_MEC_CNTL, 0x50000000, SOC15_RLC_SHADOWED);
    // The KIQ runs on the MEC, so once the MEC is halted its ring must no longer be offered for
    // work.
    adev->gfx.kiq.ring.sched.ready = false;
  }
  udelay(50);
}

namespace {

// Collects the working render backends of each shader array into one mask, with each array taking
// width bits. With width 4 and backend 0 disabled on engine 1, ~1 & 0xF = 0xE is shifted by 4 and
// adds 0xE0.
void setup_rb(zeduve_device* adev) {
  zeduve_gfx_config* c = &adev->gfx.config;
  const u32 width = c->max_sh_per_se ? c->max_backends_per_se / c->max_sh_per_se : 0;
  // Shifting a 32-bit value by 32 is undefined, so that width gets a full mask directly.
  const u32 bitmask = width >= 32 ? 0xffffffffu : (1u << width) - 1;
  u32 active_rbs = 0;
  // The engine selection is shared by all register users, so the lock is held until broadcast is
  // selected again.
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 i = 0; i < c->max_shader_engines; i++)
    for (u32 j = 0; j < c->max_sh_per_se; j++) {
      gfx_v9_0_select_se_sh(adev, i, j, 0xffffffff);
      const u32 disabled =
          ((gc9_rreg(adev, gc9_CC_RB_BACKEND_DISABLE) | gc9_rreg(adev, gc9_GC_USER_RB_BACKEND_DISABLE)) >> 16) & 0xff;
      const u32 data = ~disabled & bitmask;
      const u32 shift = (i * c->max_sh_per_se + j) * width;
      if (shift < 32) active_rbs |= data << shift;
    }
  gfx_v9_0_select_se_sh(adev, 0xffffffff, 0xffffffff, 0xffffffff);
  mutex_unlock(&adev->grbm_idx_mutex);
  c->backend_enable_mask = active_rbs;
  c->num_rbs = hweight32(active_rbs);
}

// Counts the active compute units of each shader array and records them as bitmaps. Like setup_rb,
// it selects one array at a time under the lock and goes back to broadcast before unlocking.
void get_cu_info(zeduve_device* adev) {
  zeduve_gfx_config* c = &adev->gfx.config;
  zeduve_cu_info* cu = &adev->gfx.cu_info;
  // The result arrays have room for 16 shader arrays. A larger layout returns here with cu_info
  // unchanged.
  if (c->max_shader_engines * c->max_sh_per_se > 16) return;
  u32 disable_masks[4 * 4];
  zeduve_gfx_parse_disable_cu(disable_masks, 4, 4);
  const u32 cu_mask = c->max_cu_per_sh >= 32 ? 0xffffffffu : (1u << c->max_cu_per_sh) - 1;
  u32 active_cu_number = 0, ao_cu_mask = 0;
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 i = 0; i < c->max_shader_engines; i++)
    for (u32 j = 0; j < c->max_sh_per_se; j++) {
      gfx_v9_0_select_se_sh(adev, i, j, 0xffffffff);
      const u32 dis = (i < 4 && j < 4) ? disable_masks[i * 4 + j] : 0;
      // Units disabled by the user are written first, so the read that follows already includes
      // them in the inactive mask.
      if (dis) gc9_wreg(adev, gc9_GC_USER_SHADER_ARRAY_CONFIG, dis << 16);
      const u32 inactive =
          (gc9_rreg(adev, gc9_CC_GC_SHADER_ARRAY_CONFIG) | gc9_rreg(adev, gc9_GC_USER_SHADER_ARRAY_CONFIG)) >> 16;
      const u32 bitmap = ~inactive & cu_mask;
      // Engines from 4 up are folded into the second index: engine 5, array 0 is stored at [1][1].
      cu->bitmap[i % 4][j + i / 4] = bitmap;
      cu->ao_cu_bitmap[i % 4][j + i / 4] = bitmap;
      active_cu_number += hweight32(bitmap);
      // Packs 8 units from each of the first 2 x 2 arrays into 32 bits; engine 1, array 1 takes
      // bits 24 to 31.
      if (i < 2 && j < 2) ao_cu_mask |= (bitmap & 0xff) << (i * 16 + j * 8);
    }
  gfx_v9_0_select_se_sh(adev, 0xffffffff, 0xffffffff, 0xffffffff);
  mutex_unlock(&adev->grbm_idx_mutex);
  cu->number = active_cu_number;
  cu->ao_cu_mask = ao_cu_mask;
  cu->simd_per_cu = 4;
}

// Gives the VMIDs from first_kcd_vmid to 15 their own memory setup and no GDS, GWS or OA. It must
// follow the general loop in gfx_v9_0_constants_init, which would otherwise overwrite these
// values.
void init_compute_vmid(zeduve_device* adev) {
  const u32 first = adev->vm_manager.first_kcd_vmid;
  mutex_lock(&adev->srbm_mutex);
  for (u32 i = first; i < 16; i++) {
    soc15_grbm_select(adev, 0, 0, 0, i);
    gc9_wreg(adev, gc9_SH_MEM_CONFIG, 0x18, SOC15_RLC_SHADOWED);
    // The halves are the top 16 address bits of the shared and private apertures, here 0x6000 for
    // both.
    gc9_wreg(adev, gc9_SH_MEM_BASES, 0x60006000, SOC15_RLC_SHADOWED);
  }
  // Selecting VMID 0 again before unlocking matters, because later accesses to these registers
  // would otherwise reach the last VMID chosen.
  soc15_grbm_select(adev, 0, 0, 0, 0);
  mutex_unlock(&adev->srbm_mutex);
  for (u32 i = first; i < 16; i++) {
    // Base and size sit in pairs, so they step by 2 registers per VMID, while GWS and OA step by
    // 1. VMID 8 is at offsets 16 and 8.
    WREG32(gc9_addr(adev, gc9_GDS_VMID0_BASE) + 2 * i, 0);
    WREG32(gc9_addr(adev, gc9_GDS_VMID0_SIZE) + 2 * i, 0);
    WREG32(gc9_addr(adev, gc9_GDS_GWS_VMID0) + i, 0);
    WREG32(gc9_addr(adev, gc9_GDS_OA_VMID0) + i, 0);
  }
}

void init_gds_vmid(zeduve_device* adev) {
  // Starts at 1, so the GDS setup of VMID 0 is left untouched.
  for (u32 vmid = 1; vmid < 16; vmid++) {
    WREG32(gc9_addr(adev, gc9_GDS_VMID0_BASE) + 2 * vmid, 0);
    WREG32(gc9_addr(adev, gc9_GDS_VMID0_SIZE) + 2 * vmid, 0);
    WREG32(gc9_addr(adev, gc9_GDS_GWS_VMID0) + vmid, 0);
    WREG32(gc9_addr(adev, gc9_GDS_OA_VMID0) + vmid, 0);
  }
}

}  // namespace

// Programs the engine constants that the rings depend on, and refreshes the backend and compute
// unit counts. It runs on each hardware start, including resume.
void gfx_v9_0_constants_init(zeduve_device* adev) {
  gc9_rmw(adev, gc9_GRBM_CNTL, 0xff, 0xff, SOC15_RLC_SHADOWED);
  if (adev->gfx.num_gfx_rings) setup_rb(adev);
  get_cu_info(adev);
  adev->gfx.config.db_debug2 = gc9_rreg(adev, gc9_DB_DEBUG2);

  const u32 num_ids = adev->vm_manager.id_mgr[ZEDUVE_GFXHUB_0].num_ids;
  mutex_lock(&adev->srbm_mutex);
  for (u32 i = 0; i < num_ids; i++) {
    soc15_grbm_select(adev, 0, 0, 0, i);
    // Without retry, bit 12 is set on top of the common value.
    const u32 cfg = adev->gmc.noretry ? 0x1018 : 0x18;
    gc9_wreg(adev, gc9_SH_MEM_CONFIG, cfg, SOC15_RLC_SHADOWED);
    u32 bases = 0;
    // VMID 0 keeps both apertures at 0. For the others, a private start of 1 << 48 and a shared
    // start of 2 << 48 give 0x00020001.
    if (i) {
      bases = static_cast<u32>(adev->gmc.private_aper_start >> 48) |
              (static_cast<u32>(adev->gmc.shared_aper_start >> 48) << 16);
    }
    gc9_wreg(adev, gc9_SH_MEM_BASES, bases, SOC15_RLC_SHADOWED);
  }
  soc15_grbm_select(adev, 0, 0, 0, 0);
  mutex_unlock(&adev->srbm_mutex);
  init_compute_vmid(adev);
  init_gds_vmid(adev);
  if (is_chip(adev, CHIP_VOVUDARU)) gc9_rmw(adev, gc9_SQ_CONFIG, 1, 1);
}

namespace {

// Starts the command processors: microcode first unless the PSP loads it, then the KIQ, the
// graphics ring and the compute queues. The idle interrupt is switched on once all that is done.
int cp_resume(zeduve_device* adev) {
  zeduve_gfx* gfx = &adev->gfx;
  int r;
  if (!(adev->flags & ZEDUVE_IS_APU)) gfx_v9_0_enable_gui_idle_interrupt(adev, false);
  if (adev->firmware.load_type != ZEDUVE_FW_LOAD_PSP) {
    if (gfx->num_gfx_rings) {
      r = gfx_v9_0_cp_gfx_load_microcode(adev);
      if (r) return r;
    }
    r = gfx_v9_0_cp_compute_load_microcode(adev);
    if (r) return r;
  }
  // The KIQ comes first because the kernel compute queues are mapped through it.
  r = gfx_v9_0_kiq_resume(adev);
  if (r) return r;
  if (gfx->num_gfx_rings) gfx_v9_0_cp_gfx_resume(adev);
  r = gfx_v9_0_kcq_resume(adev);
  if (r) return r;
  if (gfx->num_gfx_rings) {
    r = zeduve_ring_test_helper(&gfx->gfx_ring[0]);
    if (r) return r;
  }
  // A compute ring that fails its test does not stop the start, whereas a failing graphics ring
  // above does.
  for (u32 i = 0; i < gfx->num_compute_rings; i++) (void)zeduve_ring_test_helper(&gfx->compute_ring[i]);
  gfx_v9_0_enable_gui_idle_interrupt(adev, true);
  return 0;
}

}  // namespace

// Brings the hardware up in a fixed order: golden registers, constants, RLC, then the CP. Resume
// uses the same path.
int gfx_v9_0_hw_init(zeduve_device* adev) {
  // A virtual function does not program the golden registers.
  if (!zeduve_sriov_vf(adev)) gfx_v9_0_init_golden_registers(adev);
  gfx_v9_0_constants_init(adev);
  if (is_chip(adev, CHIP_VOVUDARU) || is_chip(adev, CHIP_DERARERIZ)) {
    const auto& h = adev->df.hash_status;
    const u32 v = (h.hash_64k ? 1u << 11 : 0) | (h.hash_2m ? 1u << 12 : 0) | (h.hash_1g ? 1u << 13 : 0);
    // The mask spans all three hash bits, so a bit whose hash is off is cleared. With the 64K and
    // 1G hashes on, 0x2800 is written.
    gc9_rmw(adev, gc9_TCP_ADDR_CONFIG, 0x3800, v);
  }
  int r = adev->gfx.rlc.funcs->resume(adev);
  if (r) return r;
  r = cp_resume(adev);
  if (r) return r;
  if (is_chip(adev, CHIP_DERARERIZ)) gfx_v9_4_2_set_power_brake_sequence(adev);
  return 0;
}

// Stops the hardware in roughly the reverse order: interrupts, compute queues, the KIQ, the
// engines and last the RLC. Suspend and reset come through here too, and the flags on the device
// decide which steps are left out.
int gfx_v9_0_hw_fini(zeduve_device* adev) {
  zeduve_gfx* gfx = &adev->gfx;
  if (gfx_v9_ras_enabled(adev)) (void)zeduve_irq_put(adev, &gfx->cp_ecc_error_irq, 0);
  (void)zeduve_irq_put(adev, &gfx->priv_reg_irq, 0);
  (void)zeduve_irq_put(adev, &gfx->priv_inst_irq, 0);
  // After a RAS interrupt the queues are not asked to unmap.
  if (!zeduve_ras_intr_triggered()) (void)zeduve_gfx_disable_kcq(adev);
  // A virtual function ends here: the graphics engine is halted and bit 31 of the poll control is
  // cleared, so write pointer polling stops. The KIQ, the MEC and the RLC are not touched.
  if (zeduve_sriov_vf(adev)) {
    gfx_v9_0_cp_gfx_enable(adev, false);
    gc9_wreg(adev, gc9_CP_PQ_WPTR_POLL_CNTL, gc9_rreg(adev, gc9_CP_PQ_WPTR_POLL_CNTL) & ~(1u << 31));
    return 0;
  }
  // The KIQ registers are cleared by hand on a real teardown, but not during reset or suspend.
  if (!adev->in_gpu_reset && !adev->in_suspend) {
    zeduve_ring* kiq = &gfx->kiq.ring;
    mutex_lock(&adev->srbm_mutex);
    // The HQD registers below exist once per queue, and this selection decides which queue they
    // reach. It has to stay inside the lock along with them.
    soc15_grbm_select(adev, kiq->me, kiq->pipe, kiq->queue, 0);
    if (gc9_rreg(adev, gc9_CP_HQD_ACTIVE) & 1) {
      gc9_wreg(adev, gc9_CP_HQD_DEQUEUE_REQUEST, 1);
      u32 j;
      for (j = 0; poll_more(j, adev->usec_timeout, __func__); j++) {
        if (!(gc9_rreg(adev, gc9_CP_HQD_ACTIVE) & 1)) break;
        udelay(1);
      }
      // An early break leaves j below the limit, so equality means the queue never went idle and
      // it is then forced inactive.
      if (j == adev->usec_timeout) {
        DRM_DEBUG("KIQ dequeue request failed.\n");
        gc9_wreg(adev, gc9_CP_HQD_ACTIVE, 0);
      }
      gc9_wreg(adev, gc9_CP_HQD_DEQUEUE_REQUEST, 0);
    }
    constexpr u32 f = SOC15_RLC_SHADOWED;
    gc9_wreg(adev, gc9_CP_HQD_IQ_TIMER, 0, f);
    gc9_wreg(adev, gc9_CP_HQD_IB_CONTROL, 0, f);
    gc9_wreg(adev, gc9_CP_HQD_PERSISTENT_STATE, 0, f);
    // The doorbell register is written twice on purpose of order: the value with bit 30 set goes
    // out before the zero.
    gc9_wreg(adev, gc9_CP_HQD_PQ_DOORBELL_CONTROL, 0x40000000, f);
    gc9_wreg(adev, gc9_CP_HQD_PQ_DOORBELL_CONTROL, 0, f);
    gc9_wreg(adev, gc9_CP_HQD_PQ_RPTR, 0, f);
    gc9_wreg(adev, gc9_CP_HQD_PQ_WPTR_HI, 0, f);
    gc9_wreg(adev, gc9_CP_HQD_PQ_WPTR_LO, 0, f);
    soc15_grbm_select(adev, 0, 0, 0, 0);
    mutex_unlock(&adev->srbm_mutex);
  }
  if (gfx->num_gfx_rings) gfx_v9_0_cp_gfx_enable(adev, false);
  gfx_v9_0_cp_compute_enable(adev, false);
  // During a reset of a GPU linked to the CPU over XGMI, the RLC is left running.
  if (adev->gmc.xgmi.connected_to_cpu && adev->in_gpu_reset) return 0;
  gfx->rlc.funcs->stop(adev);
  return 0;
}

// --- The block -------------------------------------------------------------------------------

namespace {

// Suspend is a plain hardware stop; gfx_v9_0_hw_fini reads in_suspend itself to skip the KIQ
// cleanup.
int gfx_v9_0_suspend(zeduve_device* adev) { return gfx_v9_0_hw_fini(adev); }
int gfx_v9_0_resume(zeduve_device* adev) { return gfx_v9_0_hw_init(adev); }

// The device core drives the block through these entries. sw_init is wrapped together with
// gfx_v9_0_sw_fini because the plain function leaves partial work behind on an error.
constexpr zeduve_ip_funcs gfx_v9_0_ip_funcs = {
    .name = "gfx_v9_0",
    .early_init = gfx_v9_0_early_init,
    .late_init = gfx_v9_0_late_init,
    .sw_init = sw_init_or_undo<gfx_v9_0_sw_init, gfx_v9_0_sw_fini>,
    .sw_fini = gfx_v9_0_sw_fini,
    .early_fini = nullptr,
    .hw_init = gfx_v9_0_hw_init,
    .hw_fini = gfx_v9_0_hw_fini,
    .late_fini = nullptr,
    .suspend = gfx_v9_0_suspend,
    .resume = gfx_v9_0_resume,
    .is_idle = gfx_v9_0_is_idle,
    .wait_for_idle = gfx_v9_0_wait_for_idle,
    .check_soft_reset = nullptr,
    .pre_soft_reset = nullptr,
    .soft_reset = gfx_v9_0_soft_reset,
    .post_soft_reset = nullptr,
    .set_clockgating_state = gfx_v9_0_set_clockgating_state,
    .set_powergating_state = gfx_v9_0_set_powergating_state,
    .get_clockgating_state = gfx_v9_0_get_clockgating_state,
    .enable_umd_pstate = nullptr,
};

}  // namespace

const zeduve_ip_block_version gfx_v9_0_ip_block = {
    .type = DOV_IP_BLOCK_TYPE_GFX,
    .major = 9,
    .minor = 0,
    .rev = 0,
    .funcs = &gfx_v9_0_ip_funcs,
};

}  // namespace orv
