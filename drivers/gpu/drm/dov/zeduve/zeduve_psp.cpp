// The security processor's command ring: command submission with fence
// polling, the frame writer, the register wait of every back-end, register
// programming for the interrupt blocks of a virtual function, the runtime
// database and the mode-1 reset service.
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/kernel/mutex.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "include/kernel/poll_bound.h"

namespace orv {

namespace {

// Bounds the fence wait in psp_submit_command: one check comes before the loop and up to 19999
// follow, each after a sleep of 60 to 100 us, so giving up takes at least about 1.2 s.
constexpr u32 kFencePolls = 20000;

// Commands whose refusal by the PSP fails the load (the others' callers read
// their own status fields).
bool is_load_command(u32 id) {
  return id == GFX_CMD_ID_LOAD_IP_FW || id == GFX_CMD_ID_SETUP_TMR || id == GFX_CMD_ID_SETUP_VMR ||
         id == GFX_CMD_ID_LOAD_ASD || id == GFX_CMD_ID_LOAD_TOC || id == GFX_CMD_ID_AUTOLOAD_RLC;
}

}  // namespace

const char* psp_gfx_cmd_name(u32 id) {
  switch (id) {
    case GFX_CMD_ID_LOAD_TA: return "LOAD_TA";
    case GFX_CMD_ID_UNLOAD_TA: return "UNLOAD_TA";
    case GFX_CMD_ID_INVOKE_CMD: return "INVOKE_CMD";
    case GFX_CMD_ID_LOAD_ASD: return "LOAD_ASD";
    case GFX_CMD_ID_SETUP_TMR: return "SETUP_TMR";
    case GFX_CMD_ID_LOAD_IP_FW: return "LOAD_IP_FW";
    case GFX_CMD_ID_DESTROY_TMR: return "DESTROY_TMR";
    case GFX_CMD_ID_SAVE_RESTORE: return "SAVE_RESTORE_IP_FW";
    case GFX_CMD_ID_SETUP_VMR: return "SETUP_VMR";
    case GFX_CMD_ID_DESTROY_VMR: return "DESTROY_VMR";
    case GFX_CMD_ID_PROG_REG: return "PROG_REG";
    case GFX_CMD_ID_GET_FW_ATTESTATION: return "GET_FW_ATTESTATION";
    case GFX_CMD_ID_LOAD_TOC: return "ID_LOAD_TOC";
    case GFX_CMD_ID_AUTOLOAD_RLC: return "AUTOLOAD_RLC";
    case GFX_CMD_ID_BOOT_CFG: return "BOOT_CFG";
    default: return "UNKNOWN CMD";
  }
}

// --- Message registers ----------------------------------------------------------------

void psp_mdelay(u32 ms) {
  // Busy-waits in 1 ms steps rather than passing one long delay to udelay, which is meant for
  // short ones. It never sleeps, so long waits hold the CPU.
  for (u32 i = 0; i < ms; i++) udelay(1000);
}

u32 psp_mp0_reg(psp_context* psp, u32 offset) { return soc15_reg(psp->adev, MP0_HWIP, 0, 0, offset); }

u32 psp_rreg(psp_context* psp, u32 offset) {
  zeduve_device* adev = psp->adev;
  return soc15_rlc_rreg(adev, psp_mp0_reg(psp, offset), SOC15_RLC_PLAIN, MP0_HWIP);
}

void psp_wreg(psp_context* psp, u32 offset, u32 value) {
  zeduve_device* adev = psp->adev;
  soc15_rlc_wreg(adev, psp_mp0_reg(psp, offset), value, SOC15_RLC_PLAIN, MP0_HWIP);
}

// Takes an offset within the MP0 block, whereas psp_wait_for_register expects the absolute
// register index.
int psp_wait_reg(psp_context* psp, u32 offset, u32 value, u32 mask, bool changed) {
  return psp_wait_for_register(psp, psp_mp0_reg(psp, offset), value, mask, changed);
}

// Polls until the register matches, or with check_changed until it differs from reg_val. The
// change test compares the whole word and ignores mask. In the match test reg_val must lie within
// mask: with mask 0xFF, a reg_val of 0x100 can never match and the wait ends in -ETIME. Without
// hardware access it returns 0 at once, so 0 does not prove the register was read.
int psp_wait_for_register(psp_context* psp, u32 reg_index, u32 reg_val, u32 mask, bool check_changed) {
  zeduve_device* adev = psp->adev;
  if (adev->no_hw_access) return 0;
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    const u32 val = RREG32(reg_index);
    if (check_changed) {
      if (val != reg_val) return 0;
    } else if ((val & mask) == reg_val) {
      return 0;
    }
    udelay(1);
  }
  return -ETIME;
}

// --- Commands -------------------------------------------------------------------------

psp_cmd_buffer* psp_acquire_command(psp_context* psp) {
  // The mutex stays held on return and guards the single shared command record. Each caller must
  // pair this with psp_release_command, and only after reading the response, since the next
  // acquire clears it. The mutex is not recursive, so a second acquire by the holder deadlocks.
  mutex_lock(&psp->adev->psp_mutex);
  memset(psp->cmd, 0, sizeof(psp_cmd_buffer));
  return psp->cmd;
}

void psp_release_command(psp_context* psp) { mutex_unlock(&psp->adev->psp_mutex); }

// Writes one frame at the ring's write pointer, which counts dwords, not bytes or frames. On
// -EINVAL neither the ring nor the pointer has changed, which lets psp_submit_command take its
// fence number back.
int psp_ring_write_frame(psp_context* psp, u64 cmd_buf_mc_addr, u64 fence_mc_addr, u32 index) {
  zeduve_device* adev = psp->adev;
  psp_ring* ring = &psp->km_ring;
  const u32 ring_size_dw = ring->ring_size / 4;
  const u32 frame_dw = sizeof(psp_ring_frame) / 4;
  psp_ring_frame* start = ring->ring_mem;
  const u32 frames = ring->ring_size / sizeof(psp_ring_frame);
  psp_ring_frame* last = frames ? start + (frames - 1) : start;
  const u32 wptr = psp->funcs->ring_get_wptr(psp);
  // A pointer that is a multiple of the ring's size (0 included) starts over
  // at the first frame; anything past the last frame is refused.
  const u32 n = ring_size_dw && wptr % ring_size_dw == 0 ? 0 : wptr / frame_dw;
  if (!start || !frames || n >= frames) {
    DRM_ERROR("ring_buffer_start = %p; ring_buffer_end = %p; write_frame = %p\n", static_cast<void*>(start),
              static_cast<void*>(last), static_cast<void*>(start ? start + (n < frames ? n : frames) : nullptr));
    DRM_ERROR("write_frame is pointing to address out of bounds\n");
    return -EINVAL;
  }
  psp_ring_frame* f = start + n;
  memset(f, 0, sizeof(*f));
  f->cmd_buf_addr_hi = static_cast<u32>(cmd_buf_mc_addr >> 32);
  f->cmd_buf_addr_lo = static_cast<u32>(cmd_buf_mc_addr);
  f->fence_addr_hi = static_cast<u32>(fence_mc_addr >> 32);
  f->fence_addr_lo = static_cast<u32>(fence_mc_addr);
  f->fence_value = index;
  // The frame has to reach memory before the pointer moves, because the new pointer is what tells
  // the PSP to fetch it.
  zeduve_device_flush_hdp(adev, nullptr);
  // Wraps at the ring's end. If the ring held 1024 dwords and a frame took 16, a pointer of 1008
  // would fill frame 63 and the next value would be 0.
  psp->funcs->ring_set_wptr(psp, (wptr + frame_dw) % ring_size_dw);
  return 0;
}

// Copies the command to the buffer the PSP reads, queues a frame and sleeps until the fence shows
// this submission's number. It takes no lock itself, yet uses the shared command buffer, fence and
// ring, so the callers here hold psp_mutex through psp_acquire_command. fence_mc_addr must be the
// GPU address of psp->fence_buf, as that is the memory polled. With the hardware inaccessible or
// the device unplugged it returns 0 and leaves cmd->resp untouched.
int psp_submit_command(psp_context* psp, zeduve_firmware_info* ucode, psp_cmd_buffer* cmd, u64 fence_mc_addr) {
  zeduve_device* adev = psp->adev;
  if (adev->no_hw_access) return 0;
  int idx;
  // From here on every return has to go through drm_dev_unplug_exit(idx), or a later unplug would
  // wait forever for this section to end.
  if (!drm_dev_unplug_enter(adev_to_drm(adev), &idx)) return 0;

  // Clearing the whole buffer also removes the previous command's response, so a stale status is
  // not taken for this one's.
  memset(psp->cmd_buf_mem, 0, PSP_CMD_BUFFER_SIZE);
  memcpy(psp->cmd_buf_mem, cmd, sizeof(psp_cmd_buffer));

  unsigned long flags;
  local_irq_save(flags);
  const u32 index = ++psp->fence_value;
  local_irq_restore(flags);

  int ret = psp_ring_write_frame(psp, psp->cmd_buf_mc_addr, fence_mc_addr, index);
  if (ret) {
    local_irq_save(flags);
    // No frame was queued, so the number is given back and the next submission reuses it.
    psp->fence_value--;
    local_irq_restore(flags);
    drm_dev_unplug_exit(idx);
    return ret;
  }

  // The PSP writes the fence, so volatile forces a fresh load at each poll, and the HDP invalidate
  // before each load keeps the CPU from reading stale data.
  volatile u32* fence = static_cast<volatile u32*>(psp->fence_buf);
  zeduve_device_invalidate_hdp(adev, nullptr);
  bool ras_seen = false, done = *fence == index;
  for (u32 polls = 1; !done && polls < kFencePolls; polls++) {
    // After a RAS interrupt the fence may never arrive, so the wait stops early. This is kept
    // apart from a timeout: the warnings and error returns below are skipped and the call returns
    // 0.
    if (zeduve_ras_intr_triggered()) {
      ras_seen = true;
      break;
    }
    usleep_range(60, 100);
    zeduve_device_invalidate_hdp(adev, nullptr);
    done = *fence == index;
  }
  const bool timed_out = !done && !ras_seen;

  const auto* gpu_cmd = static_cast<const psp_cmd_buffer*>(psp->cmd_buf_mem);
  const u32 status = gpu_cmd->resp.status;
  // The PSP answers in the shared buffer, so the response is copied back to the caller's own
  // record, even after a timeout.
  memcpy(&cmd->resp, &gpu_cmd->resp, sizeof(cmd->resp));
  // On a virtual function these two statuses count as acceptance: nothing is logged and ret stays
  // 0.
  const bool vf_accepted =
      zeduve_sriov_vf(adev) && (status == TEE_ERROR_NOT_SUPPORTED || status == PSP_ERR_UNKNOWN_COMMAND);
  if (!vf_accepted) {
    // A timeout fails any command, but a nonzero status fails only the load commands. For the rest
    // it is logged and 0 is returned, so callers that care must check cmd->resp.status themselves.
    if ((status || timed_out) && !ras_seen) {
      if (ucode)
        DRM_WARN("failed to load ucode %s(0x%X) ", zeduve_ucode_name(ucode->ucode_id), ucode->ucode_id);
      DRM_WARN("psp gfx command %s(0x%X) failed and response status is (0x%X)\n", psp_gfx_cmd_name(cmd->cmd_id),
               cmd->cmd_id, status);
      if (timed_out) {
        drm_dev_unplug_exit(idx);
        return -EINVAL;
      }
      // A firmware load the PSP refused fails the load, so that hardware
      // init falls back to direct loading instead of going on without it.
      if (status && is_load_command(cmd->cmd_id)) ret = -EINVAL;
    }
  }
  if (ucode && !ret) {
    ucode->tmr_mc_addr_lo = cmd->resp.fw_addr_lo;
    ucode->tmr_mc_addr_hi = cmd->resp.fw_addr_hi;
  }
  drm_dev_unplug_exit(idx);
  return ret;
}

// The value goes in command word 7 and the register id, 0 to 2, in word 8. PROG_REG is not a load
// command, so a status refusal is only logged by the submission and still yields 0 here.
int psp_program_register(psp_context* psp, u32 reg_id, u32 value) {
  if (reg_id > 2) return -EINVAL;
  psp_cmd_buffer* cmd = psp_acquire_command(psp);
  cmd->cmd_id = GFX_CMD_ID_PROG_REG;
  psp_cmd_word(cmd, 7) = value;
  psp_cmd_word(cmd, 8) = reg_id;
  const int ret = psp_submit_command(psp, nullptr, cmd, psp->fence_buf_mc_addr);
  if (ret) DRM_ERROR("PSP failed to program reg id %d", static_cast<int>(reg_id));
  psp_release_command(psp);
  return ret;
}

int psp_get_attestation_db_address(psp_context* psp, u64* out) {
  if (!out) return -EINVAL;
  // Returns success without writing *out, so callers should initialise it.
  if (zeduve_sriov_vf(psp->adev)) return 0;
  psp_cmd_buffer* cmd = psp_acquire_command(psp);
  cmd->cmd_id = GFX_CMD_ID_GET_FW_ATTESTATION;
  int ret = psp_submit_command(psp, nullptr, cmd, psp->fence_buf_mc_addr);
  // A refused query answers no address: its output words are not one.
  if (!ret && cmd->resp.status) ret = -EINVAL;
  if (!ret) *out = u64{cmd->resp.out1} << 32 | cmd->resp.out0;
  psp_release_command(psp);
  return ret;
}

// Looks in the last PSP_1_MEG bytes of VRAM for the first entry of the given type. Whatever the
// type, it copies sizeof(psp_runtime_boot_cfg_entry) bytes, so db_entry must have room for that
// many.
bool psp_runtime_db_find_entry(zeduve_device* adev, u32 entry_type, void* db_entry) {
  // A memory controller that reports no VRAM (yet) has no database.
  const u64 vram = adev->gmc.reported_vram_size;
  if (vram < PSP_1_MEG) {
    printk(KERN_WARNING "zeduve: PSP runtime database doesn't exist\n");
    return false;
  }
  const u64 db_offset = vram - PSP_1_MEG;
  u32 head[2] = {};
  zeduve_device_vram_access(adev, db_offset, head, 4, false);
  // Only the low 16 bits of the first word hold the cookie; the directory, starting with its entry
  // count, follows 4 bytes in.
  if ((head[0] & 0xFFFF) != PSP_RUNTIME_DB_COOKIE_ID) {
    printk(KERN_WARNING "zeduve: PSP runtime database doesn't exist\n");
    return false;
  }
  psp_runtime_data_directory dir = {};
  zeduve_device_vram_access(adev, db_offset + 4, reinterpret_cast<u32*>(&dir.entry_count), 516, false);
  // The count comes from VRAM and bounds the loop below, so it is checked before entry_list is
  // indexed.
  if (dir.entry_count > PSP_RUNTIME_DB_MAX_ENTRIES) {
    printk(KERN_WARNING "zeduve: Invalid PSP runtime database entry count\n");
    return false;
  }
  for (u32 i = 0; i < dir.entry_count; i++) {
    const psp_runtime_entry& e = dir.entry_list[i];
    if (e.entry_type != entry_type) continue;
    // An entry shorter than the fixed copy would bring in bytes beyond its end. The first match
    // decides: a short one ends the search even if a later entry has the same type.
    if (e.size < sizeof(psp_runtime_boot_cfg_entry)) {
      printk(KERN_WARNING "zeduve: Invalid PSP runtime database entry size\n");
      return false;
    }
    zeduve_device_vram_access(adev, db_offset + e.offset, static_cast<u32*>(db_entry),
                              sizeof(psp_runtime_boot_cfg_entry), false);
    return true;
  }
  return false;
}

// Returns 0 also when firmware is not loaded through the PSP or the back-end has no mode1_reset
// hook, so 0 alone does not prove a reset took place.
int psp_reset_gpu_mode1(zeduve_device* adev) {
  if (adev->firmware.load_type != ZEDUVE_FW_LOAD_PSP) return 0;
  psp_context* psp = &adev->psp;
  if (!psp->funcs || !psp->funcs->mode1_reset) return 0;
  // Keeps command submission out during the reset. The hook runs with the mutex held and so must
  // not call psp_acquire_command.
  mutex_lock(&adev->psp_mutex);
  const int ret = psp->funcs->mode1_reset(psp);
  mutex_unlock(&adev->psp_mutex);
  return ret;
}

// The SoC reset paths' entry.
int zeduve_psp_gpu_reset(zeduve_device* adev) { return psp_reset_gpu_mode1(adev); }

}  // namespace orv
