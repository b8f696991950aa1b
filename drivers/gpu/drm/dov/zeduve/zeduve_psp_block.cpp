// The security processor's IP block: the back-end choice, software and
// hardware init and fini, suspend and resume, and the loading of every other
// microcontroller's firmware by ucode id.
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp_ta.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/kernel/firmware.h"
#include "include/kernel/mutex.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Boots the security processor and uses its command ring to load the other microcontrollers'
// firmware. Early init picks a back-end table by chip, software init reads the images and makes
// the private, fence and command buffers, and hardware init brings up the ring and submits the
// loads; suspend and resume undo and repeat the hardware part. Ring commands built here share one
// record: acquire it (which takes the PSP mutex), fill it, submit, read the response, release.
// Hardware init and resume hold the firmware mutex around that, so the lock order is firmware
// mutex first, PSP mutex second.
psp_context* psp_of(zeduve_device* adev) { return &adev->psp; }

// Frees through the base address and pointer, because fw_pri_mc_addr and fw_pri_buf may have been
// moved up to a 1 MB boundary inside the object. The moved copies are then cleared by hand so that
// they do not dangle.
void free_private(psp_context* psp) {
  zeduve_bo_free_kernel(&psp->fw_pri_bo, &psp->fw_pri_base_mc_addr, &psp->fw_pri_base_buf);
  psp->fw_pri_mc_addr = 0;
  psp->fw_pri_buf = nullptr;
}

// A failed software init leaves nothing behind: the block's fini does not
// run for it.
int sw_init_failed(psp_context* psp, int ret) {
  // The array holds the addresses of the context's fields, so the loop can null each field as well
  // as release its file. Buffer objects are not handled here: a caller that has already made some
  // must free them before calling. The error code passes through unchanged, which lets callers
  // return this call directly.
  const firmware** files[] = {&psp->sos_fw, &psp->asd_fw, &psp->toc_fw, &psp->ta_fw};
  for (const firmware** f : files) {
    release_firmware(*f);
    *f = nullptr;
  }
  kfree(psp->mem_train_ctx.sys_cache);
  psp->mem_train_ctx.sys_cache = nullptr;
  kfree(psp->cmd);
  psp->cmd = nullptr;
  return ret;
}

// Relies on the SDMA ids being the lowest ucode ids, in one unbroken run; an id inserted before or
// among them would be taken for SDMA.
bool is_sdma(u32 id) { return id <= ZEDUVE_UCODE_ID_SDMA7; }

// Decides whether the load loop leaves out a table entry. The loop asks twice about an SMC entry
// that is to be skipped, so the back-end's smu_reload_quirk can run twice for one pass and must
// give the same answer both times.
bool skip_entry(psp_context* psp, const zeduve_firmware_info* u) {
  zeduve_device* adev = psp->adev;
  const bool vf = zeduve_sriov_vf(adev);
  if (!u->fw || !u->ucode_size) return true;
  // The quirk is asked first, and either flag alone is also enough to skip. With autoload but no
  // centralized C-state management, psp_load_non_psp_firmware has already sent this image before
  // its loop, so sending it here would load it twice.
  if (u->ucode_id == ZEDUVE_UCODE_ID_SMC &&
      ((psp->funcs->smu_reload_quirk && psp->funcs->smu_reload_quirk(psp)) || psp->autoload_supported ||
       psp->pmfw_centralized_cstate_management))
    return true;
  // A virtual function does not submit these images itself. RLC_G is among them, which is why the
  // autoload trigger in psp_load_non_psp_firmware is a different entry there.
  if (vf && (is_sdma(u->ucode_id) || u->ucode_id == ZEDUVE_UCODE_ID_RLC_RESTORE_LIST_CNTL ||
             u->ucode_id == ZEDUVE_UCODE_ID_RLC_RESTORE_LIST_GPM_MEM ||
             u->ucode_id == ZEDUVE_UCODE_ID_RLC_RESTORE_LIST_SRM_MEM || u->ucode_id == ZEDUVE_UCODE_ID_RLC_G ||
             u->ucode_id == ZEDUVE_UCODE_ID_SMC))
    return true;
  // With autoload, the two MEC jump tables are not submitted as images of their own.
  if (psp->autoload_supported &&
      (u->ucode_id == ZEDUVE_UCODE_ID_CP_MEC1_JT || u->ucode_id == ZEDUVE_UCODE_ID_CP_MEC2_JT))
    return true;
  return false;
}

// Returns 0 both for a successful load and when there is nothing to do (no image, or a virtual
// function), so callers need no check of their own.
int load_smu(psp_context* psp) {
  zeduve_device* adev = psp->adev;
  zeduve_firmware_info* smc = &adev->firmware.ucode[ZEDUVE_UCODE_ID_SMC];
  if (!smc->fw || zeduve_sriov_vf(adev)) return 0;
  // Only these two chips, during a GPU reset with RAS in use, are first asked to prepare MP1 for
  // the reload. A failure there is only a warning; the load is still tried and its result is what
  // counts.
  if ((adev->asic_type == CHIP_ZEDA20 || adev->asic_type == CHIP_VOVUDARU) && adev->in_gpu_reset &&
      adev->ras_context && adev->ras_enabled) {
    if (zeduve_dpm_set_mp1_state(adev, 2)) DRM_WARN("Failed to set MP1 state prepare for reload\n");
  }
  const int ret = psp_load_ip_firmware(psp, smc);
  if (ret) DRM_ERROR("PSP load smu failed!\n");
  return ret;
}

// Sends the command that starts RLC autoload. It carries no parameters: the acquired record is
// already zeroed, so the command id is the only word to set.
int rlc_autoload_start(psp_context* psp) {
  psp_cmd_buffer* cmd = psp_acquire_command(psp);
  cmd->cmd_id = GFX_CMD_ID_AUTOLOAD_RLC;
  const int ret = psp_submit_command(psp, nullptr, cmd, psp->fence_buf_mc_addr);
  psp_release_command(psp);
  return ret;
}

// Chooses the printer that matches the header layout of the image; ids not named here print
// nothing. It reads u->fw without a test, so it may run only after skip_entry has ruled out
// entries without a file.
void print_entry_header(const zeduve_firmware_info* u) {
  const void* hdr = u->fw->data;
  if (is_sdma(u->ucode_id)) zeduve_ucode_print_sdma_hdr(hdr);
  else if (u->ucode_id == ZEDUVE_UCODE_ID_CP_CE || u->ucode_id == ZEDUVE_UCODE_ID_CP_PFP ||
           u->ucode_id == ZEDUVE_UCODE_ID_CP_ME || u->ucode_id == ZEDUVE_UCODE_ID_CP_MEC1)
    zeduve_ucode_print_gfx_hdr(hdr);
  else if (u->ucode_id == ZEDUVE_UCODE_ID_RLC_G) zeduve_ucode_print_rlc_hdr(hdr);
  else if (u->ucode_id == ZEDUVE_UCODE_ID_SMC) zeduve_ucode_print_smc_hdr(hdr);
}

// Copies the image into the private buffer and has the PSP load it from there. The copy comes
// after the acquire because the buffer is shared with rl_load and other users, and the PSP mutex
// keeps them from overwriting it before the command completes.
int asd_load(psp_context* psp) {
  psp_cmd_buffer* cmd = psp_acquire_command(psp);
  psp_copy_fw_to_private(psp, psp->asd.start_addr, psp->asd.size_bytes);
  cmd->cmd_id = GFX_CMD_ID_LOAD_ASD;
  psp_cmd_word(cmd, 7) = static_cast<u32>(psp->fw_pri_mc_addr);
  psp_cmd_word(cmd, 8) = static_cast<u32>(psp->fw_pri_mc_addr >> 32);
  psp_cmd_word(cmd, 9) = psp->asd.size_bytes;
  const int ret = psp_submit_command(psp, nullptr, cmd, psp->fence_buf_mc_addr);
  // The session id must be read before the release: the next acquire zeroes the command record,
  // response included. asd_unload needs this id to name what it unloads.
  if (!ret) {
    psp->asd_loaded = true;
    psp->asd_session_id = cmd->resp.session_id;
  }
  psp_release_command(psp);
  return ret;
}

// Does nothing when no ASD is loaded, so it may be called repeatedly. The loaded flag is cleared
// only on success; after a failed unload a later call tries again with the same session id.
int asd_unload(psp_context* psp) {
  if (!psp->asd_loaded) return 0;
  psp_cmd_buffer* cmd = psp_acquire_command(psp);
  cmd->cmd_id = GFX_CMD_ID_UNLOAD_TA;
  psp_cmd_word(cmd, 7) = psp->asd_session_id;
  const int ret = psp_submit_command(psp, nullptr, cmd, psp->fence_buf_mc_addr);
  if (!ret) psp->asd_loaded = false;
  psp_release_command(psp);
  return ret;
}

// Sends the register list image like any other IP firmware, but through the private buffer, since
// it comes from a PSP image record and has no ucode table entry with its own GPU address. The type
// is therefore given as a constant instead of being looked up.
int rl_load(psp_context* psp) {
  psp_cmd_buffer* cmd = psp_acquire_command(psp);
  psp_copy_fw_to_private(psp, psp->rl.start_addr, psp->rl.size_bytes);
  cmd->cmd_id = GFX_CMD_ID_LOAD_IP_FW;
  psp_cmd_word(cmd, 7) = static_cast<u32>(psp->fw_pri_mc_addr);
  psp_cmd_word(cmd, 8) = static_cast<u32>(psp->fw_pri_mc_addr >> 32);
  psp_cmd_word(cmd, 9) = psp->rl.size_bytes;
  psp_cmd_word(cmd, 10) = GFX_FW_TYPE_REG_LIST;
  const int ret = psp_submit_command(psp, nullptr, cmd, psp->fence_buf_mc_addr);
  psp_release_command(psp);
  return ret;
}

// Starts the RAS, RAP and secure display sessions when a TA file was read. Each is tried whatever
// became of the others, and a failure is only logged, so it never fails hardware init or resume.
// XGMI is not started here; psp_resume does that itself.
void ta_init_all(psp_context* psp) {
  if (!psp->ta_fw) return;
  if (psp_ras_initialize(psp)) printk(KERN_ERR "zeduve: RAS: Failed to initialize RAS\n");
  if (psp_rap_initialize(psp)) printk(KERN_ERR "zeduve: RAP: Failed to initialize RAP\n");
  if (psp_securedisplay_initialize(psp)) printk(KERN_ERR "zeduve: SECUREDISPLAY: Failed to initialize SECUREDISPLAY\n");
}

bool in_hive(zeduve_device* adev) { return adev->xgmi_num_physical_nodes > 1; }

}  // namespace

// --- Firmware loading ------------------------------------------------------------------------

int psp_get_fw_type(const zeduve_firmware_info* u, u32* type) {
  // Indexed by ucode id, so the order must follow the id enumeration exactly. For example RLC_G
  // gives 8, the same as GFX_FW_TYPE_RLC_G, and SMC gives 18, GFX_FW_TYPE_SMU. Zero means "no
  // type", so an id added at the end without a value here is refused rather than sent with a wrong
  // type. Types may repeat (4 occurs twice), so the table cannot be inverted.
  static constexpr u8 kTypes[ZEDUVE_UCODE_ID_MAXIMUM] = {
      9, 10, 52, 53, 54, 55, 56, 57,   // SDMA0..SDMA7
      3, 2, 1, 4, 5, 4, 6, 33, 34,     // CP_CE .. CP_MES_DATA
      22, 20, 21, 26, 48, 8,           // RLC lists, IRAM, DRAM, RLC_G
      0,                               // STORAGE: not a PSP type
      18, 14, 23, 15, 13, 58, 11, 12,  // SMC, UVD, UVD1, VCE, VCN, VCN1, DMCU_ERAM, DMCU_INTV
      49, 50, 51,                      // VCN0_RAM, VCN1_RAM, DMCUB
  };
  // The range test must come first, as it guards the table access in the second half.
  if (u->ucode_id >= ZEDUVE_UCODE_ID_MAXIMUM || !kTypes[u->ucode_id]) {
    DRM_ERROR("Unknown firmware type\n");
    return -EINVAL;
  }
  *type = kTypes[u->ucode_id];
  return 0;
}

// Loads one image straight from its own GPU address, without the private buffer. The type is
// looked up before the acquire, so an unknown id returns without having taken the mutex.
int psp_load_ip_firmware(psp_context* psp, zeduve_firmware_info* u) {
  u32 type;
  int ret = psp_get_fw_type(u, &type);
  if (ret) return ret;
  psp_cmd_buffer* cmd = psp_acquire_command(psp);
  cmd->cmd_id = GFX_CMD_ID_LOAD_IP_FW;
  // The address goes out as two 32-bit halves: 0x123456000 gives 0x23456000 in word 7 and 0x1 in
  // word 8. Word 7 is the first parameter word, param[0].
  psp_cmd_word(cmd, 7) = static_cast<u32>(u->mc_addr);
  psp_cmd_word(cmd, 8) = static_cast<u32>(u->mc_addr >> 32);
  psp_cmd_word(cmd, 9) = u->ucode_size;
  psp_cmd_word(cmd, 10) = type;
  ret = psp_submit_command(psp, u, cmd, psp->fence_buf_mc_addr);
  psp_release_command(psp);
  return ret;
}

// Loads the ucode table in index order and stops at the first error; images sent before it stay
// loaded. Order matters because RLC autoload is started from inside the loop.
int psp_load_non_psp_firmware(psp_context* psp) {
  zeduve_device* adev = psp->adev;
  int ret;
  // With autoload the SMU image goes first, ahead of everything in the table. The loop will not
  // send it again, since skip_entry drops SMC whenever autoload is supported.
  if (psp->autoload_supported && !psp->pmfw_centralized_cstate_management) {
    ret = load_smu(psp);
    if (ret) return ret;
  }
  const u32 c = adev->asic_type;
  // On these four chips, with autoload, SDMA1 to SDMA3 are left out of the submission while the
  // SDMA0 entry is still sent.
  const bool one_sdma = psp->autoload_supported && (c == CHIP_ROROZE_ZARUZOR || c == CHIP_DARA_ZUDIVEVO ||
                                                     c == CHIP_VEROZUD || c == CHIP_REDIZAV_UZUVIVEZ);
  for (u32 i = 0; i < adev->firmware.max_ucodes && i < ZEDUVE_UCODE_ID_MAXIMUM; i++) {
    zeduve_firmware_info* u = &adev->firmware.ucode[i];
    if (u->ucode_id == ZEDUVE_UCODE_ID_SMC && !skip_entry(psp, u)) {
      ret = load_smu(psp);
      if (ret) return ret;
      continue;
    }
    if (skip_entry(psp, u)) continue;
    if (one_sdma && (u->ucode_id == ZEDUVE_UCODE_ID_SDMA1 || u->ucode_id == ZEDUVE_UCODE_ID_SDMA2 ||
                     u->ucode_id == ZEDUVE_UCODE_ID_SDMA3))
      continue;
    print_entry_header(u);
    ret = psp_load_ip_firmware(psp, u);
    if (ret) return ret;
    // Autoload starts right after this entry has loaded. Bare metal uses RLC_G; a virtual function
    // skips RLC_G and so uses CP_MEC2. A trigger entry that is itself skipped, for instance for
    // lack of an image, sends no start command.
    const u32 trigger = zeduve_sriov_vf(adev) ? ZEDUVE_UCODE_ID_CP_MEC2 : ZEDUVE_UCODE_ID_RLC_G;
    if (psp->autoload_supported && u->ucode_id == trigger) {
      ret = rlc_autoload_start(psp);
      if (ret) {
        DRM_ERROR("Failed to start rlc autoload\n");
        return ret;
      }
    }
  }
  return 0;
}

// Loads the given entries in order and stops at the first failure. An entry without a file is
// still submitted, because the PSP needs only its address, size and id; just the header print is
// left out.
int psp_load_firmware_list(zeduve_device* adev, zeduve_firmware_info** list, int count) {
  for (int i = 0; i < count; i++) {
    if (list[i]->fw) zeduve_ucode_print_psp_hdr(list[i]->fw->data);
    const int ret = psp_load_ip_firmware(&adev->psp, list[i]);
    if (ret) return ret;
  }
  return 0;
}

// Builds a temporary ucode entry around a buffer the caller has already filled; any non-zero inst
// selects the second VCN's RAM type. The entry may live on the stack because submission waits for
// the fence before returning.
int psp_update_vcn_sram(zeduve_device* adev, int inst, u64 cmd_gpu_addr, int cmd_size) {
  zeduve_firmware_info u = {};
  u.ucode_id = inst ? ZEDUVE_UCODE_ID_VCN1_RAM : ZEDUVE_UCODE_ID_VCN0_RAM;
  u.mc_addr = cmd_gpu_addr;
  u.ucode_size = static_cast<u32>(cmd_size);
  return psp_load_ip_firmware(&adev->psp, &u);
}

// --- The "usbc_pd_fw" attribute -------------------------------------------------------------

int psp_usbc_pd_fw_read(zeduve_device* adev, u32* version) {
  psp_context* psp = psp_of(adev);
  zeduve_ip_block* b = zeduve_device_find_ip_block(adev, DOV_IP_BLOCK_TYPE_PSP);
  // Refuses with -EBUSY until the block's late init is done, so an early read of the attribute
  // does not reach the back-end.
  if (!b || !b->status.late_initialized) {
    DRM_INFO("PSP block is not ready yet.");
    return -EBUSY;
  }
  if (!psp->funcs->read_usbc_pd_fw) return -EINVAL;
  // The back-end call is made under the PSP mutex, which keeps it apart from ring commands.
  mutex_lock(&adev->psp_mutex);
  const int ret = psp->funcs->read_usbc_pd_fw(psp, version);
  mutex_unlock(&adev->psp_mutex);
  if (ret) DRM_ERROR("Failed to read USBC PD FW, err = %d", ret);
  return ret;
}

int psp_usbc_pd_fw_write(zeduve_device* adev, const char* name, size_t count) {
  psp_context* psp = psp_of(adev);
  int idx;
  // From here on every path must reach drm_dev_unplug_exit, which is why errors are gathered in
  // ret instead of returned at once.
  if (!drm_dev_unplug_enter(adev_to_drm(adev), &idx)) return -ENODEV;
  char path[80];
  // The prefix takes 7 of the 80 bytes, leaving room for a name of 72 characters and the
  // terminator; snprintf cuts a longer one.
  snprintf(path, sizeof(path), "zeduve/%s", name);
  const firmware* fw = nullptr;
  int ret = request_firmware(&fw, path, adev->dev);
  if (!ret) {
    zeduve_bo* bo = nullptr;
    u64 mc = 0;
    void* cpu = nullptr;
    // The image is staged in a temporary 1 MB-aligned VRAM buffer whose GPU address the back-end
    // receives. Reading the file and filling the buffer happen outside the PSP mutex, so only the
    // transfer itself holds up other commands.
    ret = zeduve_bo_create_kernel(adev, fw->size, PSP_1_MEG, ZEDUVE_GEM_DOMAIN_VRAM, &bo, &mc, &cpu);
    if (!ret) {
      memcpy(cpu, fw->data, fw->size);
      mutex_lock(&adev->psp_mutex);
      ret = psp->funcs->load_usbc_pd_fw ? psp->funcs->load_usbc_pd_fw(psp, mc) : -EINVAL;
      mutex_unlock(&adev->psp_mutex);
      zeduve_bo_free_kernel(&bo, &mc, &cpu);
    }
    release_firmware(fw);
  }
  drm_dev_unplug_exit(idx);
  if (ret) {
    DRM_ERROR("Failed to load USBC PD FW, err = %d", ret);
    return ret;
  }
  // Success returns the full byte count, as an attribute write does to report that all its input
  // was consumed.
  return static_cast<int>(count);
}

// --- IP functions -----------------------------------------------------------------------------

int psp_early_init(zeduve_device* adev) {
  psp_context* psp = psp_of(adev);
  const u32 c = adev->asic_type;
  psp->autoload_supported = false;
  switch (c) {
    case CHIP_ZEDA10: case CHIP_ZEDA12: psp->funcs = &psp_v3_1_funcs; break;
    case CHIP_DADED: psp->funcs = &psp_v10_0_funcs; break;
    case CHIP_ZEDA20: case CHIP_VOVUDARU: psp->funcs = &psp_v11_0_funcs; break;
    case CHIP_VAZEZI: psp->funcs = &psp_v12_0_funcs; break;
    case CHIP_DERARERIZ: psp->funcs = &psp_v13_0_funcs; break;
    case CHIP_ZIZA10: case CHIP_ZIZA14: case CHIP_ZIZA12: case CHIP_ROROZE_ZARUZOR: case CHIP_DARA_ZUDIVEVO:
    case CHIP_VEROZUD: case CHIP_REDIZAV_UZUVIVEZ: case CHIP_DORIV_UROV:
      psp->funcs = &psp_v11_0_funcs;
      psp->autoload_supported = true;
      break;
    case CHIP_VUDAZI_ROZEV:
      // Without this flag bit the chip succeeds with a null back-end; software init, hardware init
      // and fini, suspend and resume test for that and return 0.
      psp->funcs = (adev->apu_flags & 0x40) ? &psp_v11_0_8_funcs : nullptr;
      break;
    case CHIP_VEZUDO_DURO:
      psp->funcs = &psp_v13_0_funcs;
      psp->autoload_supported = true;
      break;
    default: return -EINVAL;
  }
  psp->adev = adev;
  // The chip test compares enumeration order, so a new chip's place in the list decides whether it
  // gets this flag. Virtual functions and APUs never do.
  psp->pmfw_centralized_cstate_management =
      !zeduve_sriov_vf(adev) && !(adev->flags & ZEDUVE_IS_APU) && c > CHIP_DADED;
  return 0;
}

int psp_sw_init(zeduve_device* adev) {
  psp_context* psp = psp_of(adev);
  // A chip without a back-end (the first Dive Daredadiz revision) has no PSP to drive.
  if (!psp->funcs) return 0;
  psp->cmd = static_cast<psp_cmd_buffer*>(kzalloc(sizeof(psp_cmd_buffer), GFP_KERNEL));
  if (!psp->cmd) {
    DRM_ERROR("Failed to allocate memory to command buffer!\n");
    return -ENOMEM;
  }
  int ret;
  // A virtual function reads no PSP images through init_microcode; only this one chip reads a file
  // there, its TA firmware.
  if (zeduve_sriov_vf(adev)) {
    if (adev->asic_type == CHIP_DERARERIZ) {
      ret = psp_read_ta_firmware(psp, "derareriz");
      if (ret) {
        DRM_ERROR("Failed to initialize ta microcode!\n");
        return sw_init_failed(psp, ret);
      }
    }
  } else if (psp->funcs->init_microcode) {
    ret = psp->funcs->init_microcode(psp);
    if (ret) {
      DRM_ERROR("Failed to load psp firmware!\n");
      return sw_init_failed(psp, ret);
    }
  }

  psp_mem_train_ctx* mt = &psp->mem_train_ctx;
  psp_runtime_boot_cfg_entry cfg = {};
  // If the database has a boot configuration, its bit 0x2 decides on memory training: a mask of
  // 0x3 turns it on, 0x1 leaves it off. Without an entry training is on and boot_cfg_bitmask keeps
  // its old value.
  if (psp_runtime_db_find_entry(adev, PSP_RUNTIME_ENTRY_TYPE_BOOT_CONFIG, &cfg)) {
    psp->boot_cfg_bitmask = cfg.boot_cfg_bitmask;
    mt->enable_mem_training = cfg.boot_cfg_bitmask & 0x2;
  } else {
    mt->enable_mem_training = true;
  }
  if (mt->enable_mem_training) {
    // The save buffer is made only if the training region was reserved earlier, and init then
    // moves from RESERVE_SUCCESS to INIT_SUCCESS. Any other state is not an error.
    if (mt->init == PSP_MEM_TRAIN_RESERVE_SUCCESS) {
      mt->sys_cache = kzalloc(mt->train_data_size, GFP_KERNEL);
      if (!mt->sys_cache) {
        DRM_ERROR("alloc mem_train_ctx.sys_cache failed!\n");
        mt->init = PSP_MEM_TRAIN_NOT_SUPPORT;
        DRM_ERROR("Failed to initialize memory training!\n");
        return sw_init_failed(psp, -ENOMEM);
      }
      DRM_DEBUG("train_data_size:%llx,p2c_train_data_offset:%llx,c2p_train_data_offset:%llx.\n",
                static_cast<unsigned long long>(mt->train_data_size),
                static_cast<unsigned long long>(mt->p2c_train_data_offset),
                static_cast<unsigned long long>(mt->c2p_train_data_offset));
      mt->init = PSP_MEM_TRAIN_INIT_SUCCESS;
    } else {
      DRM_DEBUG("memory training is not supported!\n");
    }
    // Called even when no region was reserved, so the back-end's hook has to cope with a null
    // sys_cache.
    if (psp->funcs->mem_training) {
      ret = psp->funcs->mem_training(psp, PSP_MEM_TRAIN_COLD_BOOT);
      if (ret) {
        DRM_ERROR("Failed to process memory training!\n");
        return sw_init_failed(psp, ret);
      }
    }
  }

  // The "usbc_pd_fw" attribute of Ziza 10 and Roroze Zaruzor: the port
  // layer has no attribute files, so creating it is a no-op.

  const bool vf = zeduve_sriov_vf(adev);
  // The bootloader takes the buffer's address in 1 MB units.  Kernel
  // buffers made before the buffer-object layer runs are not aligned, so the
  // buffer is then made twice as large and used from its first 1 MB boundary.
  const bool early = !adev->mman.bo_layer_ready;
  ret = zeduve_bo_create_kernel(adev, early ? 2 * PSP_1_MEG : PSP_1_MEG, PSP_1_MEG,
                                vf ? ZEDUVE_GEM_DOMAIN_VRAM : ZEDUVE_GEM_DOMAIN_GTT, &psp->fw_pri_bo,
                                &psp->fw_pri_mc_addr, &psp->fw_pri_buf);
  if (ret) return sw_init_failed(psp, ret);
  // Kept before any shift, since free_private must hand back the object's own address and pointer.
  psp->fw_pri_base_mc_addr = psp->fw_pri_mc_addr;
  psp->fw_pri_base_buf = psp->fw_pri_buf;
  if (early) {
    // Distance to the next 1 MB boundary, 0 if already on one. For 0x12345000 the boundary is
    // 0x12400000 and skip is 0xBB000. It is always below 1 MB, so a full megabyte still fits in
    // the doubled buffer. The mask is built as u64 because a 32-bit one would wipe the address
    // bits above 4 GB.
    const u64 skip = ((psp->fw_pri_mc_addr + PSP_1_MEG - 1) & ~u64{PSP_1_MEG - 1}) - psp->fw_pri_mc_addr;
    psp->fw_pri_mc_addr += skip;
    psp->fw_pri_buf = static_cast<u8*>(psp->fw_pri_buf) + skip;
  }
  ret = zeduve_bo_create_kernel(adev, PSP_FENCE_BUFFER_SIZE, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &psp->fence_buf_bo,
                                &psp->fence_buf_mc_addr, &psp->fence_buf);
  // Each later failure frees the buffers made so far and then lets sw_init_failed drop the files
  // and host memory. A buffer added to this sequence needs its own release in every step after it.
  if (ret) {
    free_private(psp);
    return sw_init_failed(psp, ret);
  }
  ret = zeduve_bo_create_kernel(adev, PSP_CMD_BUFFER_SIZE, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &psp->cmd_buf_bo,
                                &psp->cmd_buf_mc_addr, &psp->cmd_buf_mem);
  if (ret) {
    free_private(psp);
    zeduve_bo_free_kernel(&psp->fence_buf_bo, &psp->fence_buf_mc_addr, &psp->fence_buf);
    return sw_init_failed(psp, ret);
  }
  return 0;
}

int psp_sw_fini(zeduve_device* adev) {
  psp_context* psp = psp_of(adev);
  // Back to "not supported", so a later software init allocates the save buffer only if the region
  // has been reserved anew.
  psp->mem_train_ctx.init = PSP_MEM_TRAIN_NOT_SUPPORT;
  kfree(psp->mem_train_ctx.sys_cache);
  psp->mem_train_ctx.sys_cache = nullptr;
  const firmware** files[] = {&psp->sos_fw, &psp->asd_fw, &psp->toc_fw, &psp->ta_fw};
  for (const firmware** f : files) {
    release_firmware(*f);
    *f = nullptr;
  }
  psp_ta_state_release(psp);
  free_private(psp);
  zeduve_bo_free_kernel(&psp->fence_buf_bo, &psp->fence_buf_mc_addr, &psp->fence_buf);
  zeduve_bo_free_kernel(&psp->cmd_buf_bo, &psp->cmd_buf_mc_addr, &psp->cmd_buf_mem);
  kfree(psp->cmd);
  psp->cmd = nullptr;
  return 0;
}

// Any failure falls back to direct firmware loading and is reported as -EINVAL, whatever the
// underlying code was; the log lines tell the cause.
int psp_hw_init(zeduve_device* adev) {
  psp_context* psp = psp_of(adev);
  if (!psp->funcs) return 0;
  mutex_lock(&adev->firmware_mutex);
  int ret = zeduve_ucode_init_bo(adev);
  if (ret) {
    adev->firmware.load_type = ZEDUVE_FW_LOAD_DIRECT;
    mutex_unlock(&adev->firmware_mutex);
    return -EINVAL;
  }
  // A virtual function in reset only stops its existing ring and leaves the fence page alone.
  // Otherwise the fence page is cleared before ring_init, so that no old fence value is mistaken
  // for a completed command.
  if (zeduve_sriov_vf(adev) && adev->in_gpu_reset) {
    ret = psp->funcs->ring_stop ? psp->funcs->ring_stop(psp, PSP_RING_TYPE_KM) : 0;
  } else {
    memset(psp->fence_buf, 0, PSP_FENCE_BUFFER_SIZE);
    ret = psp->funcs->ring_init(psp, PSP_RING_TYPE_KM);
    if (ret) DRM_ERROR("PSP ring init failed!\n");
  }
  // From here each step runs only if all before it succeeded: the PSP must be started before it
  // can take the image loads.
  if (!ret) ret = psp_hw_start(psp);
  if (!ret) ret = psp_load_non_psp_firmware(psp);
  if (!ret && !zeduve_sriov_vf(adev) && psp->asd.size_bytes) {
    ret = asd_load(psp);
    if (ret) DRM_ERROR("PSP load asd failed!\n");
  }
  if (!ret && psp->rl.size_bytes) {
    ret = rl_load(psp);
    if (ret) DRM_ERROR("PSP load RL failed!\n");
  }
  if (ret) {
    DRM_ERROR("PSP firmware loading failed\n");
    adev->firmware.load_type = ZEDUVE_FW_LOAD_DIRECT;
    mutex_unlock(&adev->firmware_mutex);
    return -EINVAL;
  }
  ta_init_all(psp);
  mutex_unlock(&adev->firmware_mutex);
  return 0;
}

// Tears down in the reverse sense: TA sessions, then the ASD, then the TMR, and the ring last
// because asd_unload still submits on it. Results are dropped so that one failed step does not
// keep the rest from running.
int psp_hw_fini(zeduve_device* adev) {
  psp_context* psp = psp_of(adev);
  if (!psp->funcs) return 0;
  if (psp->ta_fw) {
    (void)psp_ras_terminate(psp);
    if (!zeduve_sriov_vf(adev)) (void)psp_securedisplay_terminate(psp);
    (void)psp_rap_unload(psp);
    if (in_hive(adev)) (void)psp_xgmi_terminate(psp);
  }
  if (!zeduve_sriov_vf(adev)) (void)asd_unload(psp);
  (void)psp_tmr_terminate(psp);
  if (psp->funcs->ring_destroy) (void)psp->funcs->ring_destroy(psp, PSP_RING_TYPE_KM);
  return 0;
}

// Same order as hardware fini, with XGMI moved to the front, but the first failure ends it and is
// returned. The ring is then still running, as it is stopped only after everything else has ended.
int psp_suspend(zeduve_device* adev) {
  psp_context* psp = psp_of(adev);
  if (!psp->funcs) return 0;
  int ret;
  if (in_hive(adev) && psp->xgmi_context.initialized && psp_xgmi_terminate(psp)) {
    DRM_ERROR("Failed to terminate xgmi ta\n");
    return -EINVAL;
  }
  if (psp->ta_fw) {
    if (psp_ras_terminate(psp)) {
      DRM_ERROR("Failed to terminate ras ta\n");
      return -EINVAL;
    }
    if (psp_rap_unload(psp)) {
      DRM_ERROR("Failed to terminate rap ta\n");
      return -EINVAL;
    }
    if (!zeduve_sriov_vf(adev) && psp_securedisplay_terminate(psp)) {
      DRM_ERROR("Failed to terminate securedisplay ta\n");
      return -EINVAL;
    }
  }
  if (!zeduve_sriov_vf(adev)) {
    ret = asd_unload(psp);
    if (ret) {
      DRM_ERROR("Failed to unload asd\n");
      return ret;
    }
  }
  ret = psp_tmr_terminate(psp);
  if (ret) {
    DRM_ERROR("Failed to terminate tmr\n");
    return ret;
  }
  ret = psp->funcs->ring_stop ? psp->funcs->ring_stop(psp, PSP_RING_TYPE_KM) : 0;
  if (ret) DRM_ERROR("PSP ring stop failed\n");
  return ret;
}

// Starts the hardware again without ring_init, as suspend stops the ring but does not destroy it.
// Unlike hardware init it does not send the register list image, and it returns the real error
// code and leaves the load type alone.
int psp_resume(zeduve_device* adev) {
  psp_context* psp = psp_of(adev);
  if (!psp->funcs) return 0;
  DRM_INFO("PSP is resuming...\n");
  int ret;
  // Memory training comes before psp_hw_start and outside the firmware mutex; if it fails, nothing
  // has been started yet.
  if (psp->mem_train_ctx.enable_mem_training && psp->funcs->mem_training) {
    ret = psp->funcs->mem_training(psp, PSP_MEM_TRAIN_RESUME);
    if (ret) {
      DRM_ERROR("Failed to process memory training!\n");
      return ret;
    }
  }
  mutex_lock(&adev->firmware_mutex);
  ret = psp_hw_start(psp);
  if (!ret) ret = psp_load_non_psp_firmware(psp);
  if (!ret && !zeduve_sriov_vf(adev) && psp->asd.size_bytes) {
    ret = asd_load(psp);
    if (ret) DRM_ERROR("PSP load asd failed!\n");
  }
  if (ret) {
    DRM_ERROR("PSP resume failed\n");
    mutex_unlock(&adev->firmware_mutex);
    return ret;
  }
  if (in_hive(adev) && psp_xgmi_initialize(psp, false, true))
    printk(KERN_ERR "zeduve: XGMI: Failed to initialize XGMI session\n");
  ta_init_all(psp);
  mutex_unlock(&adev->firmware_mutex);
  return 0;
}

namespace {
// Both gating hooks have nothing to switch here and report success.
int psp_set_clockgating_state(zeduve_device*, dov_clockgating_state) { return 0; }
int psp_set_powergating_state(zeduve_device*, dov_powergating_state) { return 0; }

// One table serves all the block versions below.
constexpr zeduve_ip_funcs psp_ip_funcs = {
    .name = "psp",
    .early_init = psp_early_init,
    .sw_init = psp_sw_init,
    .sw_fini = psp_sw_fini,
    .hw_init = psp_hw_init,
    .hw_fini = psp_hw_fini,
    .suspend = psp_suspend,
    .resume = psp_resume,
    .set_clockgating_state = psp_set_clockgating_state,
    .set_powergating_state = psp_set_powergating_state,
};
}  // namespace

// The version numbers in these records do not choose the back-end: psp_early_init does that from
// the chip type, so a new chip needs a case there as well as a block record.
const zeduve_ip_block_version psp_v3_1_ip_block = {DOV_IP_BLOCK_TYPE_PSP, 3, 1, 0, &psp_ip_funcs};
const zeduve_ip_block_version psp_v10_0_ip_block = {DOV_IP_BLOCK_TYPE_PSP, 10, 0, 0, &psp_ip_funcs};
const zeduve_ip_block_version psp_v11_0_ip_block = {DOV_IP_BLOCK_TYPE_PSP, 11, 0, 0, &psp_ip_funcs};
const zeduve_ip_block_version psp_v11_0_8_ip_block = {DOV_IP_BLOCK_TYPE_PSP, 11, 0, 8, &psp_ip_funcs};
const zeduve_ip_block_version psp_v12_0_ip_block = {DOV_IP_BLOCK_TYPE_PSP, 12, 0, 0, &psp_ip_funcs};
const zeduve_ip_block_version psp_v13_0_ip_block = {DOV_IP_BLOCK_TYPE_PSP, 13, 0, 0, &psp_ip_funcs};

}  // namespace orv
