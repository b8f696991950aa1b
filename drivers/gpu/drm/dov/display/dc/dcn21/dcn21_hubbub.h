// DCN 2.1 hub arbiter: the DCN 2.0 record with its own watermark
// programming (urgent bandwidth fractions and latencies, VM-row copies,
// a 0x1FFFFF cycle limit), the system context with GPU VM context 0 and
// the host-VM (IOMMU) bring-up, the watermark read-back and the urgent
// watermark refresh that works around a hardware fault.
//
// The record is `dcn20_hubbub`; DCN 2.1 uses its `iommu_active` (set once
// the host-VM path is up; the bandwidth validation copies it into every
// pipe) and `num_vmid` (16, set by the pool with the VMID objects).
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hubbub.h"

namespace orv {

using dcn21_hubbub = dcn20_hubbub;

inline constexpr u32 DCN21_DET_SIZE = 167936;   // 164 KB

// The register record of the DCN 2.1 arbiter in segment `seg2` and its
// field records (the DCN 2.0 fields and the DCN 2.1 ones).
void dcn21_hubbub_regs_init(dcn_hubbub_registers* regs, u32 seg2);
void dcn21_hubbub_shift_mask_init(dcn_hubbub_shift* shift, dcn_hubbub_mask* mask);

// Installs the DCN 2.1 table, ctx and records, p-state test index 11 and
// the DET size; the watermark cache stays as it is (zero in a zeroed
// object).  The pool gives the VMID objects and their count after.
hubbub* hubbub21_construct(dcn21_hubbub* hubbub, dc_context* ctx, const dcn_hubbub_registers* hubbub_regs,
                           const dcn_hubbub_shift* hubbub_shift, const dcn_hubbub_mask* hubbub_mask);

// Each group returns true when it left a lower value pending (not safe to
// lower yet).  The DCN 3.0 arbiter programs through them too.
bool hubbub21_program_urgent_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks,
                                        unsigned int refclk_mhz, bool safe_to_lower);
bool hubbub21_program_stutter_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks,
                                         unsigned int refclk_mhz, bool safe_to_lower);
bool hubbub21_program_pstate_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks,
                                        unsigned int refclk_mhz, bool safe_to_lower);
bool hubbub21_program_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks, unsigned int refclk_mhz,
                                 bool safe_to_lower);

// The six system-aperture registers (16 MB units) from the configuration.
void hubbub21_set_system_apertures(hubbub* hubbub, const hubbub_phys_addr_config* pa_config);
// Apertures, VM context 0 and the host-VM path; returns the VMID count.
int hubbub21_init_dchub_sys_ctx(hubbub* hubbub, const hubbub_phys_addr_config* pa_config);
// Brings up the host-VM path; busy-waits at most about 1 ms.
void dcn21_dchvm_init(hubbub* hubbub);
void hubbub21_wm_read_state(hubbub* hubbub, dcn_hubbub_wm* wm);
void hubbub21_apply_DEDCN21_147_wa(hubbub* hubbub);

}  // namespace orv
