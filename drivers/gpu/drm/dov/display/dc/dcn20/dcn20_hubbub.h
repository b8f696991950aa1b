// DCN 2.0 hub arbiter: the DCN 1.0 watermark machinery plus the display
// hub's own virtual memory (system context, 16 VMID contexts), the DCHUB
// reference clock and the VM status read-back.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_vmid.h"

namespace orv {

inline constexpr int DCN20_VMID_COUNT = 16;

struct dcn20_hubbub {
  dcn10_hubbub hb;                  // first: the DCN 1.0 operations see their record
  dcn20_vmid vmid[DCN20_VMID_COUNT];
  u32 detile_buf_size;              // bytes
  int num_vmid;                     // VMID objects the pool gave (DCN 2.1 on)
  u8 iommu_active;                  // the host-VM path is up (DCN 2.1 on)
};

inline dcn20_hubbub* TO_DCN20_HUBBUB(hubbub* h) { return reinterpret_cast<dcn20_hubbub*>(h); }
static_assert(__builtin_offsetof(dcn20_hubbub, hb) == 0);

void dcn20_hubbub_regs_init(dcn_hubbub_registers* regs, u32 seg2);
void dcn20_hubbub_shift_mask_init(dcn_hubbub_shift* shift, dcn_hubbub_mask* mask);

// Stores the table, ctx and records, the p-state debug index 11 and the
// detile buffer size; the pool fills the VMID objects after.
void hubbub2_construct(dcn20_hubbub* hubbub, dc_context* ctx, const dcn_hubbub_registers* regs,
                       const dcn_hubbub_shift* hubbub_shift, const dcn_hubbub_mask* hubbub_mask);

int hubbub2_init_dchub_sys_ctx(hubbub* hubbub, const hubbub_phys_addr_config* pa_config);
void hubbub2_init_vm_ctx(hubbub* hubbub, const hubbub_virt_addr_config* va_config, int vmid);
void hubbub2_update_dchub(hubbub* hubbub, dchub_init_data* dh_data);
bool hubbub2_get_dcc_compression_cap(hubbub* hubbub, const dc_dcc_surface_param* input, dc_surface_dcc_cap* output);
bool hubbub2_dcc_support_swizzle(u32 swizzle, unsigned int bytes_per_element, segment_order* segment_order_horz,
                                 segment_order* segment_order_vert);
bool hubbub2_dcc_support_pixel_format(u32 format, unsigned int* bytes_per_element);
void hubbub2_get_dchub_ref_freq(hubbub* hubbub, unsigned int dccg_ref_freq_inKhz, unsigned int* dchub_ref_freq_inKhz);
bool hubbub2_program_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks, unsigned int refclk_mhz,
                                bool safe_to_lower);
void hubbub2_wm_read_state(hubbub* hubbub, dcn_hubbub_wm* wm);
void hubbub2_read_state(hubbub* hubbub, dcn_hubbub_state* hubbub_state);

}  // namespace orv
