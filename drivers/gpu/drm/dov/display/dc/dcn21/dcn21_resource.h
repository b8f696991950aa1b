// The DCN 2.1 resource pool (the display engine of the Vazezi APU): its
// construction and destruction, the block creators, the resource_funcs
// answers (most of them the DCN 2.0 ones), the bandwidth validation with
// its watermark sets and the SoC clock states rebuilt from the SMU's clock
// table.  The pool is built once, when the Display Core object is created;
// every operation runs under the display manager's Display Core lock.
//
// The floating-point parts (validation, watermarks, clock states and the
// mode library's IP and SoC records) live in dc/dml/dcn21/ and run inside
// FPU sections; the rest is integer code.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dccg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource_bw.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"

namespace orv {

struct dcn_watermarks;
struct wm_range_table_entry;

// --- Mode-library records (dc/dml/dcn21/dcn21_soc_bb.cpp) ------------------------------
// Module-wide, written by the pool construct and the clock-state update;
// every DCN 2.1 instance shares them.
extern dml_ip_params dcn21_ip;
extern dml_soc_bounding_box dcn21_soc;

// --- Pool -------------------------------------------------------------------------

// The pool record: the shared pool, then the DCCG's records, which the DCCG
// object points to for the pool's lifetime.
struct dcn21_pool_storage {
  resource_pool base;
  dccg_registers dccg_regs;
  dccg_shift dccg_shifts;
  dccg_mask dccg_masks;
};
static_assert(__builtin_offsetof(dcn21_pool_storage, base) == 0);

extern const resource_caps dcn21_res_cap;

// The pool, or none when memory is short or a block cannot be made.  May
// sleep (allocates, asks the video BIOS).
resource_pool* dcn21_create_resource_pool(const dc_init_data* init_data, dc* dc);
// Releases every object of the pool, a partly built one too.
void dcn21_resource_destruct(resource_pool* pool);
void dcn21_destroy_resource_pool(resource_pool** pool);

// --- Block creators ---------------------------------------------------------------
// Each allocates its object zeroed with its register records beside it;
// none when memory is short.

clock_source* dcn21_clock_source_create(dc_context* ctx, dc_bios* bios, clock_source_id id, u32 regs_index,
                                        bool dp_clk_src);
output_pixel_processor* dcn21_opp_create(dc_context* ctx, u32 inst);
timing_generator* dcn21_timing_generator_create(dc_context* ctx, u32 inst);
mpc* dcn21_mpc_create(dc_context* ctx);
display_stream_compressor* dcn21_dsc_create(dc_context* ctx, u32 inst);
dce_i2c_hw* dcn21_i2c_hw_create(dc_context* ctx, u32 inst);
input_pixel_processor* dcn21_ipp_create(dc_context* ctx, u32 inst);
dpp* dcn21_dpp_create(dc_context* ctx, u32 inst);
dce_aux* dcn21_aux_engine_create(dc_context* ctx, u32 inst);
hubbub* dcn21_hubbub_create(dc_context* ctx);

link_encoder* dcn21_link_encoder_create(const encoder_init_data* enc_init_data);
panel_cntl* dcn21_panel_cntl_create(const panel_cntl_init_data* init_data);
void dcn21_read_dce_straps(dc_context* ctx, resource_straps* straps);
audio* dcn21_create_audio(dc_context* ctx, unsigned int inst);
stream_encoder* dcn21_stream_encoder_create(engine_id eng_id, dc_context* ctx);
dce_hwseq* dcn21_hwseq_create(dc_context* ctx);

// Without the DCC-disable option: DCC on, meta pitch = pitch rounded up to
// 1024; then the DCN 2.0 defaults.
dc_status dcn21_patch_unknown_plane_state(dc_plane_state* plane_state);

// The low four bits of the pipe-fuse register: bit i set, pipe i fused off.
u32 dcn21_read_pipe_fuses(dc_context* ctx);

// --- Bandwidth (dc/dcn21/dcn21_resource_bw.cpp and dc/dml/dcn21/) ----------------------

// The pool's validate_bandwidth slot: opens the FPU section named
// "dcn21_validate_bandwidth" around dcn21_validate_bandwidth_fp.
bool dcn21_validate_bandwidth(dc* dc, dc_state* context, bool fast_validate);
// Inside an FPU section.
bool dcn21_validate_bandwidth_fp(dc* dc, dc_state* context, bool fast_validate);
// The DCN 2.0 records with GPU VM on and host VM as the HUBBUB's IOMMU
// says.  The records must be zero-filled by the caller.
int dcn21_populate_dml_pipes_from_context(dc* dc, dc_state* context, dml_pipe_params* pipes, bool fast_validate);
int dcn21_populate_dml_pipes_slot(dc* dc, dc_state* context, void* pipes, bool fast_validate);
// Watermark sets A to D of a validated state.  Inside an FPU section.
void dcn21_calculate_wm(dc* dc, dc_state* context, dml_pipe_params* pipes, int* out_pipe_cnt,
                        const int* pipe_split_from, int vlevel, bool fast_validate);
void dcn21_calculate_wm_set_for_vlevel(int vlevel, const wm_range_table_entry* table_entry, dcn_watermarks* wm_set,
                                       display_mode_lib* dml, dml_pipe_params* pipes, int pipe_cnt);
// The SoC clock states from the SMU's clock table.  Inside an FPU section.
void dcn21_update_bw_bounding_box(dc* dc, clk_bw_params* bw_params);

}  // namespace orv
