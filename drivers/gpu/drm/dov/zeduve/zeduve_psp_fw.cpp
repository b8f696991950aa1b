// What the security processor is given before it takes commands: the
// firmware files and the images inside them, the bootloader stages, the
// hardware start that ends with the ring and the trusted memory region, the
// boot-configuration exchange and the VRAM memory training.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/kernel/firmware.h"
#include "include/kernel/io.h"
#include "include/kernel/mutex.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/vmalloc.h"

namespace orv {

namespace {

// A firmware file under parse: every offset and size it gives is checked
// against the file before an image points into it.
struct fw_view {
  const firmware* fw;
  const char* name;
  u32 array_off, array_size;

  // The length is compared with what is left after `at`, not as a sum, because `at + len` could
  // wrap in 32 bits and let a field past the end of the file through.
  bool has(u32 at, u32 len) const { return at <= fw->size && len <= fw->size - at; }
  // Reads without a bounds check, so a caller covers the word with has() first. Reading the word
  // at 112, for instance, needs has(0, 116).
  u32 word(u32 at) const { return zeduve_fw_le32(fw->data + at); }
  // An image at `off` bytes from the array start; -22 with a line naming the
  // file and the field when it leaves the ucode array or the private buffer.
  int image(psp_fw_image* img, u64 off, u32 size, u32 version, u32 feature, const char* field) const {
    // `off` is 64 bits wide so that a caller can add two 32-bit fields without wrapping. Testing
    // `off` first keeps the subtraction from going below zero: with an array of 1000 bytes, offset
    // 900 and size 200 fail because 200 is more than the 100 left. A size of 0 passes, and users
    // of the image then treat it as absent.
    if (off > array_size || size > array_size - off) {
      printk(KERN_ERR "zeduve: %s: %s lies outside the file's ucode array\n", name, field);
      return -EINVAL;
    }
    // Images reach the security processor through the private buffer in one copy, so one larger
    // than 1 MB could not be handed over whole.
    if (size > PSP_1_MEG) {
      printk(KERN_ERR "zeduve: %s: %s does not fit the 1 MB private buffer\n", name, field);
      return -EINVAL;
    }
    img->fw_version = version;
    img->feature_version = feature;
    img->size_bytes = size;
    // The image borrows the file's memory and copies nothing. The firmware slot it came from has
    // to stay held for as long as the image may still be loaded.
    img->start_addr = fw->data + array_off + off;
    return 0;
  }
};

// Reads and validates "zeduve/<fmt>" for the chip: 0 and the view, or the error.
int open_fw(psp_context* psp, const firmware** slot, const char* fmt, const char* chip, char* name, size_t n,
            fw_view* v, bool quiet_missing = false) {
  // The view keeps a pointer to `name` for its log lines, so the buffer belongs to the caller and
  // has to live as long as the view.
  snprintf(name, n, fmt, chip);
  // The direct variant skips the user-space fallback and the warning for a missing file, which
  // suits firmware that is optional.
  int err = quiet_missing ? request_firmware_direct(slot, name, psp->adev->dev)
                          : request_firmware(slot, name, psp->adev->dev);
  if (err) return err;
  // A file that fails validation is still held in the slot when the error is returned. The callers
  // therefore release it through drop_fw on their error paths.
  err = zeduve_ucode_validate(*slot);
  if (err) return err;
  const auto* h = reinterpret_cast<const zeduve_firmware_header_common*>((*slot)->data);
  *v = {*slot, name, h->ucode_array_offset_bytes, h->ucode_size_bytes};
  return 0;
}

// Clearing the slot matters as much as the release: psp_xgmi_initialize, for one, tests ta_fw to
// learn whether an application file is present.
void drop_fw(const firmware** slot) {
  release_firmware(*slot);
  *slot = nullptr;
}

// Parses the version 1 layout, where fields sit at fixed byte offsets and the minor version
// decides which of them exist. The system driver and SOS are mandatory; the other images depend on
// the minor version.
int parse_sos_v1(psp_context* psp, const fw_view& v, u16 minor) {
  // Each length is the last word read for that minor version plus four bytes: 112 + 4 for minor 3,
  // 64 + 4 for the other non-zero minors and 40 + 4 for minor 0. A new field read below has to
  // raise the matching number.
  const u32 need = minor == 3 ? 116 : minor ? 68 : 44;
  if (!v.has(0, need)) {
    printk(KERN_ERR "zeduve: %s: header shorter than its layout\n", v.name);
    return -EINVAL;
  }
  const u32 ucode_version = v.word(16);
  u64 sys_off = 0;
  u32 sys_size = v.word(36), sos_size = v.word(40), sos_ver = ucode_version, sos_feat = v.word(32);
  // By default the system driver starts the ucode array and SOS follows it directly, so a driver
  // of 0x1000 bytes puts SOS at offset 0x1000.
  u64 sos_off = sys_size;
  zeduve_device* adev = psp->adev;
  // Reset before the chip test so that parsing another file does not inherit the flag.
  // psp_xgmi_get_topology_info reads it to decide whether link data is mirrored into the peers.
  psp->xgmi_extended_data = false;
  // This chip, when not attached to the CPU over XGMI, takes a second pair of images from the same
  // file, with explicit offsets for both. The version at 104 then covers SOS and both feature
  // versions, while the system driver keeps the file's ucode version as its firmware version.
  if (adev->asic_type == CHIP_DERARERIZ && minor == 3 && !adev->gmc.xgmi.connected_to_cpu) {
    sos_ver = sos_feat = v.word(104);
    sys_off = v.word(96);
    sys_size = v.word(100);
    sos_off = v.word(108);
    sos_size = v.word(112);
    psp->xgmi_extended_data = true;
  }
  if (!sys_size || !sos_size) {
    printk(KERN_WARNING "zeduve: PSP SOS FW not available");
    return -EINVAL;
  }
  int err = v.image(&psp->sys, sys_off, sys_size, ucode_version, sos_feat, "system driver");
  if (!err) err = v.image(&psp->sos, sos_off, sos_size, sos_ver, sos_feat, "SOS");
  if (err) return err;
  if (minor == 1 || minor == 2) {
    // Minor 2 carries a KDB but no TOC, so its TOC image is left as it was. The offsets count from
    // the system driver, which starts at 0 for these minors.
    if (minor == 1) err = v.image(&psp->toc, sys_off + v.word(48), v.word(52), 0, 0, "TOC");
    if (!err) err = v.image(&psp->kdb, sys_off + v.word(60), v.word(64), 0, 0, "KDB");
  } else if (minor == 3) {
    // Here the offsets count from the start of the array. Adding sys_off would be wrong, since the
    // second image pair above may have moved it away from 0.
    err = v.image(&psp->toc, v.word(48), v.word(52), 0, 0, "TOC");
    if (!err) err = v.image(&psp->kdb, v.word(60), v.word(64), 0, 0, "KDB");
    if (!err) err = v.image(&psp->spl, v.word(72), v.word(76), 0, 0, "SPL");
    if (!err) err = v.image(&psp->rl, v.word(84), v.word(88), 0, 0, "RL");
  }
  return err;
}

// Maps a descriptor type of the packed layout to the image it fills. Null means an unknown type,
// which parse_packed reports and skips, so a file with newer image types still loads.
psp_fw_image* sos_image(psp_context* psp, u32 type) {
  switch (type) {
    case 1: return &psp->sos;
    case 2: return &psp->sys;
    case 3: return &psp->kdb;
    case 4: return &psp->toc;
    case 5: return &psp->spl;
    case 6: return &psp->rl;
    case 7: return &psp->soc_drv;
    case 8: return &psp->intf_drv;
    case 9: return &psp->dbg_drv;
    default: return nullptr;
  }
}

// Packed descriptors {type, version, offset, size} from byte 36.
template <typename Pick>
int parse_packed(const fw_view& v, const char* too_many, const char* unsupported, Pick pick) {
  // Walks the descriptor table and hands each entry to `pick`. `pick` returns false for a type it
  // does not know, and true with *err set when it took the entry. If a type occurs twice, the
  // later entry overwrites the earlier one.
  if (!v.has(32, 4)) {
    printk(KERN_ERR "zeduve: %s: header shorter than its layout\n", v.name);
    return -EINVAL;
  }
  const u32 count = v.word(32);
  // Limiting the count before it is multiplied keeps 16 * count small. The largest accepted table
  // ends at byte 36 + 16 * 12 = 228.
  if (count > 12) {
    printk(KERN_ERR "%s", too_many);
    return -EINVAL;
  }
  if (!v.has(36, 16 * count)) {
    printk(KERN_ERR "zeduve: %s: descriptors run past the file\n", v.name);
    return -EINVAL;
  }
  for (u32 i = 0; i < count; i++) {
    // Entry 2, for example, starts at 36 + 32 = 68, with its type at 68, version at 72, offset at
    // 76 and size at 80.
    const u32 at = 36 + 16 * i;
    const u32 type = v.word(at);
    int err = 0;
    if (!pick(type, v.word(at + 4), v.word(at + 8), v.word(at + 12), &err)) {
      char line[64];
      snprintf(line, sizeof(line), unsupported, static_cast<int>(type));
      printk(KERN_WARNING "%s", line);
      continue;
    }
    // An image out of range ends the parse, unlike an unknown type: the file claims something it
    // does not contain.
    if (err) return err;
  }
  return 0;
}

}  // namespace

// --- Firmware files --------------------------------------------------------------------

int psp_read_sos_firmware(psp_context* psp, const char* chip_name) {
  if (!chip_name) {
    printk(KERN_ERR "zeduve: invalid chip name for sos microcode\n");
    return -EINVAL;
  }
  char name[64];
  fw_view v;
  int err = open_fw(psp, &psp->sos_fw, PSP_FW_NAME_FMT[0], chip_name, name, sizeof(name), &v);
  if (!err) {
    zeduve_ucode_print_psp_hdr(psp->sos_fw->data);
    const auto* h = reinterpret_cast<const zeduve_firmware_header_common*>(psp->sos_fw->data);
    if (h->header_version_major == 1) {
      err = parse_sos_v1(psp, v, h->header_version_minor);
    } else if (h->header_version_major == 2) {
      err = parse_packed(v, "zeduve: packed SOS count exceeds maximum limit\n", "zeduve: Unsupported PSP FW type: %d\n",
                         [&](u32 type, u32 ver, u32 off, u32 size, int* e) {
                           // The descriptor has a single version word, so it serves as both
                           // firmware and feature version.
                           psp_fw_image* img = sos_image(psp, type);
                           if (!img) return false;
                           *e = v.image(img, off, size, ver, ver, "packed image");
                           return true;
                         });
    } else {
      printk(KERN_ERR "zeduve: unsupported psp sos firmware\n");
      err = -EINVAL;
    }
  }
  if (err) {
    printk(KERN_ERR "zeduve: failed to init sos firmware\n");
    drop_fw(&psp->sos_fw);
  }
  return err;
}

namespace {
// Shared by the ASD and TOC files, whose whole ucode array is one image. The version is the common
// header's word at 16 and the feature version the word at 32, which is why 36 bytes have to be
// present.
int read_single(psp_context* psp, const firmware** slot, const char* fmt, const char* chip, psp_fw_image* img,
                const char* kind, const char* fail_msg) {
  if (!chip) {
    printk(KERN_ERR "zeduve: invalid chip name for %s microcode\n", kind);
    return -EINVAL;
  }
  char name[64];
  fw_view v;
  int err = open_fw(psp, slot, fmt, chip, name, sizeof(name), &v);
  if (!err && !v.has(32, 4)) {
    printk(KERN_ERR "zeduve: %s: header shorter than its layout\n", name);
    err = -EINVAL;
  }
  if (!err) err = v.image(img, 0, v.array_size, v.word(16), v.word(32), kind);
  if (err) {
    printk(KERN_ERR "%s", fail_msg);
    drop_fw(slot);
  }
  return err;
}
}  // namespace

int psp_read_asd_firmware(psp_context* psp, const char* chip_name) {
  return read_single(psp, &psp->asd_fw, PSP_FW_NAME_FMT[1], chip_name, &psp->asd, "asd",
                     "zeduve: fail to initialize asd microcode\n");
}

int psp_read_toc_firmware(psp_context* psp, const char* chip_name) {
  return read_single(psp, &psp->toc_fw, PSP_FW_NAME_FMT[2], chip_name, &psp->toc, "toc",
                     "zeduve: fail to request/validate toc microcode\n");
}

// Reads the older application file, whose layout depends on the chip. A file that cannot be
// fetched counts as optional and gives 0, so success does not prove that an application is
// present; callers look at the images.
int psp_read_ta_firmware_v1(psp_context* psp, const char* chip_name, const char* version_text, bool error_line) {
  char name[64];
  fw_view v;
  int err = open_fw(psp, &psp->ta_fw, PSP_FW_NAME_FMT[3], chip_name, name, sizeof(name), &v, true);
  // An empty slot tells a failed request from a file that was loaded and then rejected. The
  // rejected file goes on to the error path below, where it is released and its error returned.
  if (err == -ENOENT || (err && !psp->ta_fw)) {
    psp->ta_fw = nullptr;
    printk(KERN_INFO "zeduve: psp %s: Failed to load firmware \"%s\"\n", version_text, name);
    return 0;
  }
  zeduve_device* adev = psp->adev;
  if (!err) {
    const auto* h = reinterpret_cast<const zeduve_firmware_header_common*>(psp->ta_fw->data);
    psp->ta_fw_version = h->ucode_version;
    const bool xgmi_ras = adev->asic_type == CHIP_ZEDA20 || adev->asic_type == CHIP_VOVUDARU;
    const bool sd = adev->asic_type == CHIP_DADED;
    // The last word read plus four: 88 + 4 for secure display, 52 + 4 for XGMI with RAS. On other
    // chips no image is taken and just the version is recorded.
    const u32 need = sd ? 92 : xgmi_ras ? 56 : 32;
    if (!v.has(0, need)) {
      printk(KERN_ERR "zeduve: %s: header shorter than its layout\n", name);
      err = -EINVAL;
    } else if (xgmi_ras) {
      // The XGMI application starts the array, so its offset is 0 and only its size is read. The
      // RAS application has an offset field of its own.
      err = v.image(&psp->ta_xgmi, 0, v.word(40), 0, v.word(32), "XGMI application");
      if (!err) err = v.image(&psp->ta_ras, v.word(48), v.word(52), 0, v.word(44), "RAS application");
    } else if (sd) {
      err = v.image(&psp->ta_securedisplay, v.word(84), v.word(88), 0, v.word(80), "secure display application");
    }
  }
  if (err) {
    // The caller chooses whether a rejected file gets this line; the file is dropped and the error
    // returned either way.
    if (error_line) printk(KERN_ERR "zeduve: psp %s: Failed to load firmware \"%s\"\n", version_text, name);
    drop_fw(&psp->ta_fw);
  }
  return err;
}

// Reads the packed application file, which has to be header version 2. In contrast to the older
// reader, a missing file is an error here.
int psp_read_ta_firmware(psp_context* psp, const char* chip_name) {
  if (!chip_name) {
    printk(KERN_ERR "zeduve: invalid chip name for ta microcode\n");
    return -EINVAL;
  }
  char name[64];
  fw_view v;
  int err = open_fw(psp, &psp->ta_fw, PSP_FW_NAME_FMT[3], chip_name, name, sizeof(name), &v);
  if (!err) {
    const auto* h = reinterpret_cast<const zeduve_firmware_header_common*>(psp->ta_fw->data);
    if (h->header_version_major != 2) {
      printk(KERN_ERR "zeduve: unsupported TA header version\n");
      err = -EINVAL;
    } else {
      psp->ta_fw_version = h->ucode_version;
      err = parse_packed(v, "zeduve: packed TA count exceeds maximum limit\n", "zeduve: Unsupported TA type: %d\n",
                         [&](u32 type, u32 ver, u32 off, u32 size, int* e) {
                           // Type 1 puts the ASD image into this file too, so psp->asd then
                           // depends on ta_fw and not on asd_fw. Types without a case here, such
                           // as 4 and 5, are reported and skipped.
                           psp_fw_image* img = type == 1   ? &psp->asd
                                               : type == 2 ? &psp->ta_xgmi
                                               : type == 3 ? &psp->ta_ras
                                               : type == 6 ? &psp->ta_rap
                                               : type == 7 ? &psp->ta_securedisplay
                                                           : nullptr;
                           if (!img) return false;
                           *e = v.image(img, off, size, type == 1 ? ver : 0, ver, "packed application");
                           return true;
                         });
    }
  }
  if (err) {
    printk(KERN_ERR "zeduve: fail to initialize ta microcode\n");
    drop_fw(&psp->ta_fw);
  }
  return err;
}

// Puts one image into the buffer that the security processor reads. The buffer is shared by the
// bootloader stages, the TOC and the applications, so each copy replaces the one before. Once the
// ring is in use, callers in tmr_init and ta_load acquire the command first, which keeps two loads
// apart.
void psp_copy_fw_to_private(psp_context* psp, const u8* start, u32 size) {
  int idx;
  // After an unplug the buffer may no longer be reachable. The copy is then skipped without an
  // error, and a caller learns of the lost device from its own register wait or submission.
  if (!drm_dev_unplug_enter(adev_to_drm(psp->adev), &idx)) return;
  // Clearing the whole buffer first keeps the tail of a longer image from following a shorter one.
  memset(psp->fw_pri_buf, 0, PSP_1_MEG);
  // The parsers refused every image larger than the buffer.
  memcpy(psp->fw_pri_buf, start, size < PSP_1_MEG ? size : PSP_1_MEG);
  drm_dev_unplug_exit(idx);
}

// --- Bootloader ----------------------------------------------------------------------------

bool psp_sos_running(psp_context* psp) { return psp_rreg(psp, regs::mp0_mmMP0_SMN_C2PMSG_81) != 0; }

namespace {
// Waits for bit 31 of the command register, which marks the bootloader as ready. The style sets
// how often the wait is repeated; with 0 attempts the result is -ETIME.
int wait_bootloader(psp_context* psp, const psp_bl_style& s) {
  int ret = -ETIME;
  for (u32 i = 0; i < s.attempts && ret; i++)
    ret = s.exact ? psp_wait_reg(psp, regs::mp0_mmMP0_SMN_C2PMSG_35, 0x80000000u, 0xFFFFFFFFu)
                  : psp_wait_reg(psp, regs::mp0_mmMP0_SMN_C2PMSG_35, 0x80000000u, 0x80000000u);
  return ret;
}
}  // namespace

// Hands one stage to the bootloader: wait until it is ready, copy the image, write the address,
// write the command, then wait for the outcome. The first wait has to precede the copy, because an
// earlier stage may still be reading the private buffer.
int psp_bootloader_load_stage(psp_context* psp, const psp_fw_image* image, u32 command, const psp_bl_style& s) {
  using namespace regs;
  // With SOS already up there is nothing left to boot, so the stage counts as done.
  if (psp_sos_running(psp)) return 0;
  int ret = wait_bootloader(psp, s);
  if (ret) return ret;
  psp_copy_fw_to_private(psp, image->start_addr, image->size_bytes);
  // The register takes the address in units of 1 MB, so the buffer has to be 1 MB aligned:
  // 0x8000100000 becomes 0x80001. It is written before the command, since the command sets the
  // bootloader off to fetch the image.
  psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_36, static_cast<u32>(psp->fw_pri_mc_addr >> 20));
  psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_35, command);
  if (command == PSP_BL__LOAD_SOSDRV) {
    psp_mdelay(20);
    // SOS takes over from the bootloader, so the ready bit is no use here. The wait looks for this
    // register to change from the value sampled now instead.
    const u32 sol = psp_rreg(psp, mp0_mmMP0_SMN_C2PMSG_81);
    return psp_wait_reg(psp, mp0_mmMP0_SMN_C2PMSG_81, sol, 0, true);
  }
  if (command == PSP_BL__LOAD_SYSDRV && s.sysdrv_delay) psp_mdelay(20);
  // Waiting again before returning reports whether the stage was accepted and leaves the
  // bootloader ready for the next one.
  return wait_bootloader(psp, s);
}

// --- Hardware start ---------------------------------------------------------------------------

namespace {

// Finds out how large the trusted memory region has to be and allocates it in VRAM. The size comes
// from the processor's answer to the TOC; without a TOC, or on a virtual function, the nominal
// size is used.
int tmr_init(psp_context* psp) {
  zeduve_device* adev = psp->adev;
  const bool vf = zeduve_sriov_vf(adev);
  const u32 nominal = adev->asic_type == CHIP_DERARERIZ ? 2 * PSP_TMR_SIZE : PSP_TMR_SIZE;
  u32 tmr_size = nominal;
  if (!vf && psp->toc.start_addr && psp->toc.size_bytes && psp->fw_pri_buf) {
    // The command is acquired before the copy because the private buffer is shared with the
    // application loads, which take the same lock.
    psp_cmd_buffer* cmd = psp_acquire_command(psp);
    psp_copy_fw_to_private(psp, psp->toc.start_addr, psp->toc.size_bytes);
    cmd->cmd_id = GFX_CMD_ID_LOAD_TOC;
    psp_cmd_word(cmd, 7) = static_cast<u32>(psp->fw_pri_mc_addr);
    psp_cmd_word(cmd, 8) = static_cast<u32>(psp->fw_pri_mc_addr >> 32);
    psp_cmd_word(cmd, 9) = psp->toc.size_bytes;
    int ret = psp_submit_command(psp, nullptr, cmd, psp->fence_buf_mc_addr);
    // The answer lies in the shared command buffer, so it has to be read before the release lets
    // another user overwrite it.
    if (!ret) tmr_size = cmd->resp.tmr_size;
    psp_release_command(psp);
    if (ret) {
      DRM_ERROR("Failed to load toc\n");
      return ret;
    }
  }
  // A CPU mapping only on a virtual function.
  void* cpu_addr = nullptr;
  // The size may differ from the nominal one after the TOC, but the alignment stays nominal.
  return zeduve_bo_create_kernel(adev, tmr_size, static_cast<int>(nominal), ZEDUVE_GEM_DOMAIN_VRAM, &psp->tmr_bo,
                                 &psp->tmr_mc_addr, vf ? &cpu_addr : nullptr);
}

// Tells the processor where the region allocated by tmr_init lies, giving both its GPU address and
// its physical address.
int tmr_load(psp_context* psp) {
  zeduve_device* adev = psp->adev;
  const bool vf = zeduve_sriov_vf(adev);
  // Taken from the buffer object, so the processor hears what was actually allocated, whichever
  // size tmr_init settled on.
  const u32 size = static_cast<u32>(zeduve_bo_size(psp->tmr_bo));
  // Turns the GPU address into a physical one: the offset within VRAM plus the VRAM base. With
  // VRAM starting at 0x8000000000 and a base of 0, the address 0x8000200000 becomes 0x200000.
  const u64 pa = psp->tmr_mc_addr - adev->gmc.vram_start + adev->vm_manager.vram_base_offset;
  psp_cmd_buffer* cmd = psp_acquire_command(psp);
  DRM_INFO("reserve 0x%lx from 0x%llx for PSP TMR\n", static_cast<unsigned long>(size),
           static_cast<unsigned long long>(psp->tmr_mc_addr));
  cmd->cmd_id = vf ? GFX_CMD_ID_SETUP_VMR : GFX_CMD_ID_SETUP_TMR;
  psp_cmd_word(cmd, 7) = static_cast<u32>(psp->tmr_mc_addr);
  psp_cmd_word(cmd, 8) = static_cast<u32>(psp->tmr_mc_addr >> 32);
  psp_cmd_word(cmd, 9) = size;
  psp_cmd_word(cmd, 10) = 2;
  psp_cmd_word(cmd, 11) = static_cast<u32>(pa);
  psp_cmd_word(cmd, 12) = static_cast<u32>(pa >> 32);
  const int ret = psp_submit_command(psp, nullptr, cmd, psp->fence_buf_mc_addr);
  psp_release_command(psp);
  return ret;
}

}  // namespace

// Brings the processor from its bootloader to a state where it takes ring commands and owns its
// memory region. The order is fixed: the stages come first, the ring next, and tmr_init after that
// because it already submits a command. The first failure ends the start and is returned.
int psp_hw_start(psp_context* psp) {
  zeduve_device* adev = psp->adev;
  const psp_funcs* f = psp->funcs;
  int ret;
  if (!zeduve_sriov_vf(adev)) {
    const struct {
      const psp_fw_image* img;
      int (*slot)(psp_context*);
      const char* msg;
    } stages[] = {
        {&psp->kdb, f->bootloader_load_kdb, "PSP load kdb failed!\n"},
        {&psp->spl, f->bootloader_load_spl, "PSP load spl failed!\n"},
        {&psp->sys, f->bootloader_load_sysdrv, "PSP load sys drv failed!\n"},
        {&psp->soc_drv, f->bootloader_load_soc_drv, "PSP load soc drv failed!\n"},
        {&psp->intf_drv, f->bootloader_load_intf_drv, "PSP load intf drv failed!\n"},
        {&psp->dbg_drv, f->bootloader_load_dbg_drv, "PSP load dbg drv failed!\n"},
        {&psp->sos, f->bootloader_load_sos, "PSP load sos failed!\n"},
    };
    for (const auto& s : stages) {
      // A stage is passed over when the firmware file had no such image or the chip has no
      // function for it. This lets one table serve chips with different sets of stages.
      if (!s.img->size_bytes || !s.slot) continue;
      ret = s.slot(psp);
      if (ret) {
        DRM_ERROR("%s", s.msg);
        return ret;
      }
    }
  }
  ret = f->ring_create ? f->ring_create(psp, PSP_RING_TYPE_KM) : 0;
  if (ret) {
    DRM_ERROR("PSP create ring failed!\n");
    return ret;
  }
  // A virtual function in reset keeps the region it allocated earlier, so no new one is made.
  if (!(zeduve_sriov_vf(adev) && adev->in_gpu_reset)) {
    ret = tmr_init(psp);
    if (ret) {
      DRM_ERROR("PSP tmr init failed!\n");
      return ret;
    }
  }
  // On such chips the SMC firmware has to be loaded before the memory region is set up, ahead of
  // the other firmware.
  if (psp->pmfw_centralized_cstate_management) {
    zeduve_firmware_info* smc = &adev->firmware.ucode[ZEDUVE_UCODE_ID_SMC];
    if (smc->fw && !zeduve_sriov_vf(adev)) {
      ret = psp_load_ip_firmware(psp, smc);
      if (ret) {
        DRM_ERROR("PSP load smu failed!\n");
        return ret;
      }
    }
  }
  // On these chips a virtual function stops here: the region is allocated, but no setup command is
  // sent for it.
  if (zeduve_sriov_vf(adev) &&
      (adev->asic_type == CHIP_ZIZA12 || adev->asic_type == CHIP_ROROZE_ZARUZOR || adev->asic_type == CHIP_DERARERIZ))
    return 0;
  ret = tmr_load(psp);
  if (ret) {
    DRM_ERROR("PSP load tmr failed!\n");
    return ret;
  }
  return 0;
}

// Undoes tmr_load and tmr_init. Without a region it does nothing and succeeds.
int psp_tmr_terminate(psp_context* psp) {
  if (!psp->tmr_bo) return 0;
  psp_cmd_buffer* cmd = psp_acquire_command(psp);
  DRM_INFO("free PSP TMR buffer\n");
  cmd->cmd_id = zeduve_sriov_vf(psp->adev) ? GFX_CMD_ID_DESTROY_VMR : GFX_CMD_ID_DESTROY_TMR;
  const int ret = psp_submit_command(psp, nullptr, cmd, psp->fence_buf_mc_addr);
  psp_release_command(psp);
  // The memory is given back only after the processor has confirmed the teardown. If the command
  // fails it may still be using the region, so the buffer is kept.
  if (!ret) zeduve_bo_free_kernel(&psp->tmr_bo, &psp->tmr_mc_addr, nullptr);
  return ret;
}

// --- Boot configuration ------------------------------------------------------------------------

int psp_boot_config_get(zeduve_device* adev, u32* cfg) {
  psp_context* psp = &adev->psp;
  if (zeduve_sriov_vf(adev)) return 0;
  psp_cmd_buffer* cmd = psp_acquire_command(psp);
  cmd->cmd_id = GFX_CMD_ID_BOOT_CFG;
  psp_cmd_word(cmd, 8) = BOOTCFG_CMD_GET;
  const int ret = psp_submit_command(psp, nullptr, cmd, psp->fence_buf_mc_addr);
  if (!ret) *cfg = cmd->resp.out0;
  psp_release_command(psp);
  return ret;
}

int psp_boot_config_set(zeduve_device* adev, u32 cfg) {
  psp_context* psp = &adev->psp;
  if (zeduve_sriov_vf(adev)) return 0;
  psp_cmd_buffer* cmd = psp_acquire_command(psp);
  cmd->cmd_id = GFX_CMD_ID_BOOT_CFG;
  psp_cmd_word(cmd, 8) = BOOTCFG_CMD_SET;
  psp_cmd_word(cmd, 9) = cfg;
  psp_cmd_word(cmd, 10) = cfg;
  const int ret = psp_submit_command(psp, nullptr, cmd, psp->fence_buf_mc_addr);
  psp_release_command(psp);
  return ret;
}

// Part of RAS initialisation: bare metal, a RAS application and a video BIOS
// that reports dynamic boot configuration.
void psp_boot_config_exchange(psp_context* psp) {
  zeduve_device* adev = psp->adev;
  if (zeduve_sriov_vf(adev) || !psp->ta_ras.size_bytes || !zeduve_revudededevo_dynamic_boot_config_supported(adev))
    return;
  // Error correction is wanted when a RAS context exists and bit 0 of the enabled blocks is set.
  const bool want = adev->ras_context && (adev->ras_enabled & 1u);
  u32 cfg = 0;
  // Three cases reach the set command below: a failed read, wanted but off, and unwanted but on.
  // With `want` true and cfg 0, for example, neither matching branch applies and BOOT_CONFIG_GECC
  // is written. A failure here is logged and does not stop RAS initialisation.
  if (psp_boot_config_get(adev, &cfg)) {
    printk(KERN_WARNING "zeduve: PSP get boot config failed\n");
  } else if (want && (cfg & BOOT_CONFIG_GECC)) {
    printk(KERN_INFO "zeduve: GECC is enabled\n");
    return;
  } else if (!want && !(cfg & BOOT_CONFIG_GECC)) {
    printk(KERN_INFO "zeduve: GECC is disabled\n");
    return;
  }
  if (psp_boot_config_set(adev, want ? BOOT_CONFIG_GECC : 0))
    printk(KERN_WARNING "zeduve: PSP set boot config failed\n");
  else if (want)
    printk(KERN_WARNING "zeduve: GECC will be enabled in next boot cycle\n");
  else
    printk(KERN_WARNING
           "zeduve: GECC will be disabled in next boot cycle if set zeduve_ras_enable and/or zeduve_ras_mask to 0x0\n");
}

// --- Memory training (11.0) -------------------------------------------------------------------

int zeduve_force_long_training = 0;

namespace {
// Sends one training message through the bootloader registers and waits for bit 31 to come back.
// It relies on SOS not running, which psp_memory_training checks first.
int training_msg(psp_context* psp, u32 msg) {
  using namespace regs;
  zeduve_device* adev = psp->adev;
  // Spreads about 3 seconds over waits of usec_timeout each: with 100000 microseconds that is 30
  // waits. The zero test avoids a division by zero and leaves one wait.
  const u32 max_wait = adev->usec_timeout ? 3000000u / adev->usec_timeout : 1;
  // The data offset goes out in units of 1 MB and before the message, because the message starts
  // the training that uses it.
  psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_36, static_cast<u32>(psp->mem_train_ctx.c2p_train_data_offset >> 20));
  psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_35, msg);
  int ret = -ETIME;
  u32 i = 0;
  for (; i < max_wait && ret; i++) ret = psp_wait_reg(psp, mp0_mmMP0_SMN_C2PMSG_35, 0x80000000u, 0x80000000u);
  DRM_DEBUG("training %s %s, cost %d @ %d ms\n", msg == PSP_BL__DRAM_SHORT_TRAIN ? "short" : "long",
            ret ? "failed" : "succeed", static_cast<int>(i), static_cast<int>(adev->usec_timeout / 1000));
  return ret;
}
}  // namespace

// Trains the VRAM or reuses an earlier result. The requested operations are first widened by what
// they depend on, then run in a fixed order: long training, save, restore, short training.
int psp_memory_training(psp_context* psp, u32 ops) {
  zeduve_device* adev = psp->adev;
  psp_mem_train_ctx* ctx = &psp->mem_train_ctx;
  // Missing support is a success with nothing to do, while a context that should have been set up
  // and was not is an error.
  if (ctx->init == PSP_MEM_TRAIN_NOT_SUPPORT) {
    DRM_DEBUG("Memory training is not supported.\n");
    return 0;
  }
  if (ctx->init != PSP_MEM_TRAIN_INIT_SUCCESS) {
    DRM_ERROR("Memory training initialization failure.\n");
    return -EINVAL;
  }
  if (psp_sos_running(psp)) {
    DRM_DEBUG("SOS is alive, skip memory training.\n");
    return 0;
  }
  u32 hdr[4] = {};
  // Reads the 16-byte header of the training data in VRAM. A signature in word 0 marks the data as
  // valid, and word 3 is compared with the cached copy to see whether the two match.
  zeduve_device_vram_access(adev, ctx->p2c_train_data_offset, hdr, sizeof(hdr), false);
  const u32* cache = static_cast<const u32*>(ctx->sys_cache);
  DRM_DEBUG("sys_cache[%08x,%08x,%08x,%08x] p2c_header[%08x,%08x,%08x,%08x]\n", cache[0], cache[1], cache[2],
            cache[3], hdr[0], hdr[1], hdr[2], hdr[3]);
  // These tests run in dependency order, since each may add the flag that the next one looks at. A
  // short request with an empty cache and no valid header grows to restore, then save, then long
  // training. With a valid header and a matching cache it stays at restore and short.
  if (ops & PSP_MEM_TRAIN_SEND_SHORT_MSG) {
    DRM_DEBUG("Short training depends on restore.\n");
    ops |= PSP_MEM_TRAIN_RESTORE;
  }
  if ((ops & PSP_MEM_TRAIN_RESTORE) && cache[0] != PSP_TRAIN_SIGNATURE) {
    DRM_DEBUG("sys_cache[0] is invalid, restore depends on save.\n");
    ops |= PSP_MEM_TRAIN_SAVE;
  }
  // Valid data in VRAM that the cache lacks or holds in another state is saved even when the
  // caller did not ask for it.
  if (hdr[0] == PSP_TRAIN_SIGNATURE && !(cache[0] == PSP_TRAIN_SIGNATURE && cache[3] == hdr[3])) {
    DRM_DEBUG("sys_cache is invalid or out-of-date, need save training data to sys_cache.\n");
    ops |= PSP_MEM_TRAIN_SAVE;
  }
  if (hdr[0] != PSP_TRAIN_SIGNATURE && (ops & PSP_MEM_TRAIN_SAVE)) {
    DRM_DEBUG("p2c_header[0] is invalid, save depends on long training.\n");
    ops |= PSP_MEM_TRAIN_SEND_LONG_MSG;
  }
  if (ops & PSP_MEM_TRAIN_SEND_LONG_MSG) {
    // Long training replaces the short one, and its result has to be saved, so the short flag is
    // dropped and save added.
    ops = (ops & ~PSP_MEM_TRAIN_SEND_SHORT_MSG) | PSP_MEM_TRAIN_SAVE;
    DRM_DEBUG("Memory training ops:%x.\n", ops);
    // Long training overwrites VRAM contents, so the first 32 MB are copied out before it and back
    // after it. This needs at least that much VRAM visible to the CPU.
    constexpr u64 kSave = 32ull << 20;
    void* aper = adev->gmc.visible_vram_size >= kSave && adev->gmc.aper_base
                     ? ioremap_wc(adev->gmc.aper_base, kSave)
                     : nullptr;
    if (!aper) {
      DRM_ERROR("visible_vram_size %llx or aper_base_kaddr %p is not initialized.\n",
                static_cast<unsigned long long>(adev->gmc.visible_vram_size), aper);
      return -EINVAL;
    }
    // 32 MB is too much to ask for as physically contiguous memory, and the copy needs only
    // virtual contiguity.
    void* save = vmalloc(kSave);
    if (!save) {
      iounmap(aper);
      DRM_ERROR("failed to allocate system memory.\n");
      return -ENOMEM;
    }
    int idx;
    // The guard spans the copy out, the training and the copy back, so that the device does not go
    // away in the middle. The exits from here on have to leave it and free both mappings.
    if (!drm_dev_unplug_enter(adev_to_drm(adev), &idx)) {
      vfree(save);
      iounmap(aper);
      return -ENODEV;
    }
    memcpy(save, aper, kSave);
    const int ret = training_msg(psp, PSP_BL__DRAM_LONG_TRAIN);
    if (ret) {
      DRM_ERROR("Send long training msg failed.\n");
      vfree(save);
      iounmap(aper);
      drm_dev_unplug_exit(idx);
      return ret;
    }
    memcpy(aper, save, kSave);
    // Pushes the CPU's writes through to VRAM before the training data is accessed again below.
    zeduve_device_flush_hdp(adev, nullptr);
    vfree(save);
    iounmap(aper);
    drm_dev_unplug_exit(idx);
  } else {
    DRM_DEBUG("Memory training ops:%x.\n", ops);
  }
  // Save comes before restore because restore writes out what save has just read. Restore in turn
  // comes before the short message, which makes the bootloader use the data at the c2p offset.
  if (ops & PSP_MEM_TRAIN_SAVE)
    zeduve_device_vram_access(adev, ctx->p2c_train_data_offset, static_cast<u32*>(ctx->sys_cache),
                              ctx->train_data_size, false);
  if (ops & PSP_MEM_TRAIN_RESTORE)
    zeduve_device_vram_access(adev, ctx->c2p_train_data_offset, static_cast<u32*>(ctx->sys_cache),
                              ctx->train_data_size, true);
  if (ops & PSP_MEM_TRAIN_SEND_SHORT_MSG) {
    // The override sends the long message in the short one's place. The operation flags stay as
    // they are, so the steps of the long branch above are not run for it.
    const int ret = training_msg(psp, zeduve_force_long_training ? PSP_BL__DRAM_LONG_TRAIN : PSP_BL__DRAM_SHORT_TRAIN);
    if (ret) {
      DRM_ERROR("send training msg failed.\n");
      return ret;
    }
  }
  // Counts completed runs; the early returns for missing support or a running SOS do not add to
  // it.
  ctx->training_cnt++;
  return 0;
}

}  // namespace orv
