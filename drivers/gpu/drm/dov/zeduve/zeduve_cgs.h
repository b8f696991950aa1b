// The CGS device: the small service handle through which the older chips'
// power management and the display manager reach the device, with four
// register accessors and the firmware query (which also chooses, loads and
// checks the chip's SMC image on first use).
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct zeduve_device;

enum cgs_ind_reg : u32 {
  CGS_IND_REG__PCIE = 0,
  CGS_IND_REG__SMC,
  CGS_IND_REG__UVD_CTX,
  CGS_IND_REG__DIDT,
  CGS_IND_REG_GC_CAC,
  CGS_IND_REG_SE_CAC,
  CGS_IND_REG__AUDIO_ENDPT,
};

enum cgs_ucode_id : u32 {
  CGS_UCODE_ID_SMU = 0,
  CGS_UCODE_ID_SMU_SK,
  CGS_UCODE_ID_SDMA0,
  CGS_UCODE_ID_SDMA1,
  CGS_UCODE_ID_CP_CE,
  CGS_UCODE_ID_CP_PFP,
  CGS_UCODE_ID_CP_ME,
  CGS_UCODE_ID_CP_MEC,
  CGS_UCODE_ID_CP_MEC_JT1,
  CGS_UCODE_ID_CP_MEC_JT2,
  CGS_UCODE_ID_GMCON_RENG,
  CGS_UCODE_ID_RLC_G,
  CGS_UCODE_ID_STORAGE,
};

struct cgs_firmware_info {
  u16 version;
  u16 fw_version;
  u16 feature_version;
  u32 image_size;
  u64 mc_addr;
  u32 ucode_start_address;   // SMC only
  void* kptr;
  bool is_kicker;            // SMC only
};

struct zeduve_cgs_device;

// Callable from any thread that may touch the device's registers; the
// firmware query may sleep (it reads a file on first use).
struct zeduve_cgs_ops {
  u32 (*read_register)(zeduve_cgs_device* cgs, u32 offset);
  void (*write_register)(zeduve_cgs_device* cgs, u32 offset, u32 value);
  u32 (*read_ind_register)(zeduve_cgs_device* cgs, u32 space, u32 index);
  void (*write_ind_register)(zeduve_cgs_device* cgs, u32 space, u32 index, u32 value);
  int (*get_firmware_info)(zeduve_cgs_device* cgs, u32 type, cgs_firmware_info* info);
};

struct zeduve_cgs_device {
  const zeduve_cgs_ops* ops;
  zeduve_device* adev;
};

zeduve_cgs_device* zeduve_cgs_create_device(zeduve_device* adev);
void zeduve_cgs_destroy_device(zeduve_cgs_device* cgs);

// The SMC image of a chip: its file name (nullptr for a chip without one)
// and whether it is a kicker variant.
const char* zeduve_cgs_smc_firmware_name(u32 asic_type, u16 device, u8 revision, u32 type, bool* kicker);

}  // namespace orv
