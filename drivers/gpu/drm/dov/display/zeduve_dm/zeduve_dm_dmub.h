// The display manager's DMUB and DMCU firmware bring-up: the firmware of
// each chip, loading and checking it in software init, the DMUB service
// and its window buffer, and the hardware start that copies firmware and
// video BIOS into the windows, starts the microcontroller and wraps the
// service for the Display Core.  All run on the start-up thread (or in
// resume) and may sleep.
#pragma once

#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_srv.h"

namespace orv {

struct zeduve_device;
struct firmware;

// The DMUB firmware of a chip: its file and generation, or null and
// DMUB_ASIC_NONE for a chip without one.
struct dm_dmub_fw_choice {
  const char* name;
  dmub_asic asic;
};
dm_dmub_fw_choice dm_dmub_fw_for_chip(u32 asic_type, u32 external_rev_id);
// The DMCU firmware file of a chip, or null.
const char* dm_dmcu_fw_for_chip(u32 asic_type, u32 external_rev_id);

// The DMUB file's layout, checked against the file: the payload, the
// instruction-constant part (with its PSP header and footer) and the BSS
// data behind it.  0, or -22 when a size or offset points outside the file.
struct dm_dmub_fw_layout {
  const u8* payload;
  u32 inst_const_bytes;   // with the 256-byte PSP header and footer
  u32 bss_data_bytes;
};
[[nodiscard]] int dm_dmub_parse_fw(const firmware* fw, dm_dmub_fw_layout* out);

// Software init, DMUB part: 0 also when the file is missing or invalid
// (the display then comes up without the microcontroller); a negative
// error when a step after the service's creation fails.
[[nodiscard]] int dm_dmub_sw_init(zeduve_device* adev);
// Software init, DMCU part (the firmware the security processor loads).
[[nodiscard]] int dm_dmcu_sw_init(zeduve_device* adev);
// The IP block's software init: DMUB part, then DMCU part.
[[nodiscard]] int dm_sw_init(zeduve_device* adev);
// Frees the window placement and the service and releases both files.
void dm_sw_fini(zeduve_device* adev);
// Frees the window buffer (the display manager's teardown).
void dm_dmub_bo_fini(zeduve_device* adev);

// Hardware init: 0 without a DMUB; needs the Display Core (`adev->dm.dc`).
[[nodiscard]] int dm_dmub_hw_init(zeduve_device* adev);
void dm_dmub_hw_resume(zeduve_device* adev);

// The register callbacks of the DMUB service (user context: the device).
u32 zeduve_dm_dmub_reg_read(void* ctx, u32 address);
void zeduve_dm_dmub_reg_write(void* ctx, u32 address, u32 value);

}  // namespace orv
