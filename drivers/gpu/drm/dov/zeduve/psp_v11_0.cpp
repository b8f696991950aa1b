// The 11.0 security-processor back-end (Zeda 20, Vovudaru and the Ziza
// chips up to Doriv Urov) and the 11.0.8 one (Dive Daredadiz, second
// revision), which differs in its ring management under SR-IOV.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"

namespace orv {

using namespace regs;

namespace {

// Drives the security processor through its C2PMSG mailbox registers: a command is written, then
// bit 31 is polled until the firmware answers. Firmware images are read first, the bootloader
// stages share this one polling style, and the ring is then allocated, created and used through
// its write pointer. Bare metal talks through registers 64 and 67 to 71, a virtual function
// through 101 to 103. Stopping must come before the ring memory is freed, and psp->km_ring holds
// the state these steps share.
constexpr psp_bl_style kStyle = {.exact = false, .attempts = 10, .sysdrv_delay = true};

// Chooses image names and kinds by chip and stops at the first failed read, returning that error.
// Verozud reads no SOS image, only ASD and TOC.
int init_microcode(psp_context* psp) {
  zeduve_device* adev = psp->adev;
  int err;
  switch (adev->asic_type) {
    case CHIP_ZEDA20: case CHIP_VOVUDARU: {
      const char* n = adev->asic_type == CHIP_ZEDA20 ? "zeda20" : "vovudaru";
      err = psp_read_sos_firmware(psp, n);
      if (!err) err = psp_read_asd_firmware(psp, n);
      if (!err) err = psp_read_ta_firmware_v1(psp, n, "v11.0", false);
      return err;
    }
    case CHIP_ZIZA10: case CHIP_ZIZA14: case CHIP_ZIZA12: {
      const char* n = adev->asic_type == CHIP_ZIZA10 ? "ziza10" : adev->asic_type == CHIP_ZIZA14 ? "ziza14" : "ziza12";
      err = psp_read_sos_firmware(psp, n);
      if (!err) err = psp_read_asd_firmware(psp, n);
      // A virtual function skips the TA image and still returns 0 once the SOS and ASD reads have
      // succeeded.
      if (!err && !zeduve_sriov_vf(adev)) err = psp_read_ta_firmware_v1(psp, n, "v11.0", false);
      return err;
    }
    case CHIP_ROROZE_ZARUZOR: case CHIP_DARA_ZUDIVEVO: case CHIP_REDIZAV_UZUVIVEZ: case CHIP_DORIV_UROV: {
      const char* n = adev->asic_type == CHIP_ROROZE_ZARUZOR  ? "roroze_zaruzor"
                      : adev->asic_type == CHIP_DARA_ZUDIVEVO ? "dara_zudivevo"
                      : adev->asic_type == CHIP_REDIZAV_UZUVIVEZ ? "redizav_uzuvivez"
                                                                 : "doriv_urov";
      err = psp_read_sos_firmware(psp, n);
      // These chips have no separate ASD read here and use the newer TA reader rather than the v1
      // one.
      if (!err) err = psp_read_ta_firmware(psp, n);
      return err;
    }
    case CHIP_VEROZUD:
      err = psp_read_asd_firmware(psp, "verozud");
      if (!err) err = psp_read_toc_firmware(psp, "verozud");
      return err;
    default:
      BUG();
      return -EINVAL;
  }
}

int load_kdb(psp_context* psp) {
  return psp_bootloader_load_stage(psp, &psp->kdb, PSP_BL__LOAD_KEY_DATABASE, kStyle);
}
int load_spl(psp_context* psp) { return psp_bootloader_load_stage(psp, &psp->spl, PSP_BL__LOAD_TOS_SPL_TABLE, kStyle); }
int load_sysdrv(psp_context* psp) { return psp_bootloader_load_stage(psp, &psp->sys, PSP_BL__LOAD_SYSDRV, kStyle); }
int load_sos(psp_context* psp) { return psp_bootloader_load_stage(psp, &psp->sos, PSP_BL__LOAD_SOSDRV, kStyle); }

// The last argument of the virtual-function path resets the software write pointer, which
// psp_v11_0_ring_get_wptr returns there; a stale value would continue the old ring's position.
int ring_create(psp_context* psp, u32 type) {
  if (zeduve_sriov_vf(psp->adev))
    return psp_v11_0_ring_create_vf(psp, type, true, "psp_v11_0_ring_stop_sriov failed!\n", true);
  return psp_v11_0_ring_create_bare(psp, type, true, "Failed to wait for sOS ready for ring creation\n");
}

// Passes false for the pointer reset because the 11.0.8 accessors use the register and never the
// software copy.
int ring_create_11_0_8(psp_context* psp, u32 type) {
  if (zeduve_sriov_vf(psp->adev))
    return psp_v11_0_ring_create_vf(psp, type, true, "psp_v11_0_8_ring_stop_sriov failed!\n", false);
  return psp_v11_0_ring_create_bare(psp, type, true, "Failed to wait for trust OS ready for ring creation\n");
}

int load_usbc_pd_fw(psp_context* psp, u64 addr) {
  return psp_v11_0_load_usbc_pd_fw_msg(psp, addr, false,
                                       "Address load failed - MP0_SMN_C2PMSG_35.Bits [15:0] = 0x%04x\n");
}

}  // namespace

int psp_v11_0_ring_init(psp_context* psp, u32 ring_type) {
  zeduve_device* adev = psp->adev;
  psp_ring* ring = &psp->km_ring;
  // Type and size are set before the reuse check, so a kept ring also takes the type asked for
  // now.
  ring->ring_type = ring_type;
  ring->ring_size = 0x1000;
  // A ring kept from an earlier hardware init is used again.
  if (adev->firmware.rbuf && ring->ring_mem) return 0;
  void* cpu = nullptr;
  const int ret = zeduve_bo_create_kernel(adev, ring->ring_size, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &adev->firmware.rbuf,
                                          &ring->ring_mem_mc_addr, &cpu);
  if (ret) {
    // A size of 0 marks that no ring exists after a failed allocation.
    ring->ring_size = 0;
    return ret;
  }
  ring->ring_mem = static_cast<psp_ring_frame*>(cpu);
  return 0;
}

int psp_v11_0_ring_stop(psp_context* psp, u32) {
  const bool vf = zeduve_sriov_vf(psp->adev);
  // The same register takes the command and returns the answer, so the poll below must use the one
  // chosen here.
  const u32 reg = vf ? mp0_mmMP0_SMN_C2PMSG_101 : mp0_mmMP0_SMN_C2PMSG_64;
  psp_wreg(psp, reg, vf ? GFX_CTRL_CMD_ID_DESTROY_GPCOM_RING : GFX_CTRL_CMD_ID_DESTROY_RINGS);
  psp_mdelay(20);
  return psp_wait_reg(psp, reg, 0x80000000u, 0x80000000u);
}

int psp_v11_0_ring_stop_bare(psp_context* psp, u32) {
  psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_64, GFX_CTRL_CMD_ID_DESTROY_RINGS);
  psp_mdelay(20);
  return psp_wait_reg(psp, mp0_mmMP0_SMN_C2PMSG_64, 0x80000000u, 0x80000000u);
}

int psp_v11_0_ring_destroy(psp_context* psp, u32 ring_type) {
  zeduve_device* adev = psp->adev;
  // Goes through the function table, so the 10.0 back-end gets its bare-metal stop. The firmware
  // has to let go of the ring before its memory is freed.
  const int ret = psp->funcs->ring_stop(psp, ring_type);
  if (ret) DRM_ERROR("Fail to stop psp ring\n");
  void* cpu = psp->km_ring.ring_mem;
  zeduve_bo_free_kernel(&adev->firmware.rbuf, &psp->km_ring.ring_mem_mc_addr, &cpu);
  // A null ring_mem makes the next psp_v11_0_ring_init allocate again instead of reusing freed
  // memory. A failed stop is still returned after the cleanup.
  psp->km_ring.ring_mem = nullptr;
  return ret;
}

int psp_v11_0_ring_create_bare(psp_context* psp, u32 ring_type, bool ready_wait, const char* ready_msg) {
  psp_ring* ring = &psp->km_ring;
  int ret;
  if (ready_wait) {
    ret = psp_wait_reg(psp, mp0_mmMP0_SMN_C2PMSG_64, 0x80000000u, 0x80000000u);
    if (ret) {
      DRM_ERROR("%s", ready_msg);
      return ret;
    }
  }
  // The address is split over two registers: 0x8012345000 gives 0x12345000 here and 0x80 in the
  // next one. Address and size must be in place before the command below makes the firmware read
  // them.
  psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_69, static_cast<u32>(ring->ring_mem_mc_addr));
  psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_70, static_cast<u32>(ring->ring_mem_mc_addr >> 32));
  psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_71, ring->ring_size);
  // The type sits in the upper half, so type 2 writes 0x00020000. This also clears bit 31, which
  // the firmware sets again when it answers.
  psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_64, ring_type << 16);
  psp_mdelay(20);
  // The mask covers bit 31 and the low 16 status bits: 0x80020000 passes, while 0x80000005 is an
  // answer with an error and does not.
  return psp_wait_reg(psp, mp0_mmMP0_SMN_C2PMSG_64, 0x80000000u, 0x8000FFFFu);
}

// Sets up the ring for a virtual function. Only the address is handed over, with no size register,
// and ring_type matters only to the stop call.
int psp_v11_0_ring_create_vf(psp_context* psp, u32 ring_type, bool stop_first, const char* stop_msg, bool reset_wptr) {
  psp_ring* ring = &psp->km_ring;
  if (reset_wptr) ring->ring_wptr = 0;
  if (stop_first) {
    const int ret = psp_v11_0_ring_stop(psp, ring_type);
    if (ret) {
      DRM_ERROR("%s", stop_msg);
      return ret;
    }
  }
  psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_102, static_cast<u32>(ring->ring_mem_mc_addr));
  psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_103, static_cast<u32>(ring->ring_mem_mc_addr >> 32));
  psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_101, GFX_CTRL_CMD_ID_INIT_GPCOM_RING);
  psp_mdelay(20);
  return psp_wait_reg(psp, mp0_mmMP0_SMN_C2PMSG_101, 0x80000000u, 0x8000FFFFu);
}

int psp_v11_0_mode1_reset(psp_context* psp) {
  // Besides bit 31 the low 16 bits must be zero, so a processor that reports an error is not sent
  // the reset command.
  if (psp_wait_reg(psp, mp0_mmMP0_SMN_C2PMSG_64, 0x80000000u, 0x8000FFFFu)) {
    DRM_INFO("psp is not working correctly before mode1 reset!\n");
    return -EINVAL;
  }
  psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_64, GFX_CTRL_CMD_ID_MODE1_RST);
  // Sleeps for half a second before polling, so the caller must be in a context that may sleep.
  // Completion is then read from C2PMSG_33, not from the command register.
  msleep(500);
  if (psp_wait_reg(psp, mp0_mmMP0_SMN_C2PMSG_33, 0x80000000u, 0x80000000u)) {
    DRM_INFO("psp mode 1 reset failed!\n");
    return -EINVAL;
  }
  DRM_INFO("psp mode1 reset succeed \n");
  return 0;
}

u32 psp_v11_0_ring_get_wptr(psp_context* psp) {
  // Register 102 also carries the low ring address at creation, so the software copy is what tells
  // the position here.
  if (zeduve_sriov_vf(psp->adev)) return psp->km_ring.ring_wptr;
  return psp_rreg(psp, mp0_mmMP0_SMN_C2PMSG_67);
}

void psp_v11_0_ring_set_wptr(psp_context* psp, u32 value) {
  if (zeduve_sriov_vf(psp->adev)) {
    // The pointer must be written before the consume command, which tells the firmware to act on
    // it.
    psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_102, value);
    psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_101, GFX_CTRL_CMD_ID_CONSUME_CMD);
    psp->km_ring.ring_wptr = value;
  } else {
    psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_67, value);
  }
}

u32 psp_v11_0_8_ring_get_wptr(psp_context* psp) {
  return psp_rreg(psp, zeduve_sriov_vf(psp->adev) ? mp0_mmMP0_SMN_C2PMSG_102 : mp0_mmMP0_SMN_C2PMSG_67);
}

void psp_v11_0_8_ring_set_wptr(psp_context* psp, u32 value) {
  if (zeduve_sriov_vf(psp->adev)) {
    psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_102, value);
    psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_101, GFX_CTRL_CMD_ID_CONSUME_CMD);
  } else {
    psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_67, value);
  }
}

int psp_v11_0_load_usbc_pd_fw_msg(psp_context* psp, u64 addr, bool exact, const char* fmt) {
  // The address is passed in units of 1 MiB: 0x8000100000 becomes 0x80001. The low 20 bits are
  // lost, so the image must be aligned to 1 MiB.
  psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_36, static_cast<u32>(addr >> 20));
  // With exact set, the whole register must read 0x80000000; otherwise bit 31 alone is enough.
  int ret = exact ? psp_wait_reg(psp, mp0_mmMP0_SMN_C2PMSG_35, 0x80000000u, 0xFFFFFFFFu)
                  : psp_wait_reg(psp, mp0_mmMP0_SMN_C2PMSG_35, 0x80000000u, 0x80000000u);
  if (ret) return ret;
  psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_35, PSP_BL__LOAD_USBC_PD_FW);
  u32 v = 0;
  int i = 0;
  // Polls once a second for up to 240 seconds. An answer on the last pass leaves i at 239, so 240
  // can only mean a timeout.
  for (; i < 240; i++) {
    msleep(1000);
    v = psp_rreg(psp, mp0_mmMP0_SMN_C2PMSG_35);
    if (v & 0x80000000u) break;
  }
  if (i == 240) return -ETIME;
  if (!(v & 0xFFFF)) return 0;
  // fmt comes from the caller and must take exactly one unsigned value, the low 16 status bits.
  DRM_ERROR(fmt, v & 0xFFFF);
  return -EIO;
}

int psp_v11_0_read_usbc_pd_fw(psp_context* psp, u32* fw_ver) {
  psp_wreg(psp, mp0_mmMP0_SMN_C2PMSG_35, PSP_BL__GET_USBC_PD_VER);
  const int ret = psp_wait_reg(psp, mp0_mmMP0_SMN_C2PMSG_35, 0x80000000u, 0x80000000u);
  // The version comes back in the register that carries the image address during a load; on
  // failure *fw_ver is left unchanged.
  if (!ret) *fw_ver = psp_rreg(psp, mp0_mmMP0_SMN_C2PMSG_36);
  return ret;
}

constexpr psp_funcs psp_v11_0_funcs = {
    .init_microcode = init_microcode,
    .bootloader_load_kdb = load_kdb,
    .bootloader_load_spl = load_spl,
    .bootloader_load_sysdrv = load_sysdrv,
    .bootloader_load_soc_drv = nullptr,
    .bootloader_load_intf_drv = nullptr,
    .bootloader_load_dbg_drv = nullptr,
    .bootloader_load_sos = load_sos,
    .ring_init = psp_v11_0_ring_init,
    .ring_create = ring_create,
    .ring_stop = psp_v11_0_ring_stop,
    .ring_destroy = psp_v11_0_ring_destroy,
    .smu_reload_quirk = nullptr,
    .mode1_reset = psp_v11_0_mode1_reset,
    .mem_training = psp_memory_training,
    .ring_get_wptr = psp_v11_0_ring_get_wptr,
    .ring_set_wptr = psp_v11_0_ring_set_wptr,
    .load_usbc_pd_fw = load_usbc_pd_fw,
    .read_usbc_pd_fw = psp_v11_0_read_usbc_pd_fw,
};

// Has no firmware, bootloader, mode-1 or USB-C entries. It shares ring memory, stop and teardown
// with 11.0 and differs in creation and in the write-pointer accessors, which have to be used
// together.
constexpr psp_funcs psp_v11_0_8_funcs = {
    .ring_init = psp_v11_0_ring_init,
    .ring_create = ring_create_11_0_8,
    .ring_stop = psp_v11_0_ring_stop,
    .ring_destroy = psp_v11_0_ring_destroy,
    .ring_get_wptr = psp_v11_0_8_ring_get_wptr,
    .ring_set_wptr = psp_v11_0_8_ring_set_wptr,
};

}  // namespace orv
