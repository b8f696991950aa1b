// The DCN 3.03 resource pool (two pipes of the DCN 3.0 family) and its
// mode-library records.  The construct is the DCN 3.02 one with the DCN
// 3.03 counts, records and capabilities.
//
// The floating-point parts live in dc/dml/dcn303/ and run inside FPU
// sections.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn302/dcn302_resource.h"

namespace orv {

// --- Mode-library records (dc/dml/dcn303/dcn303_soc_bb.cpp) ------------------------
extern dml_ip_params dcn3_03_ip;
extern dml_soc_bounding_box dcn3_03_soc;
void dcn303_reset_bw_records();

// The construct's part for a DCN 3.03 ASIC revision.  Inside an FPU section.
void dcn303_init_soc_bounding_box(dc* dc, resource_pool* pool);

// The update_bw_bounding_box slot: the DCN 3.02 clock states on the DCN
// 3.03 box, the low-channel-count DCFCLK cap, then the mode libraries.
// Inside the caller's FPU section.
void dcn303_update_bw_bounding_box(dc* dc, clk_bw_params* bw_params);

// --- Pool (dc/dcn303/dcn303_resource.cpp) ------------------------------------------

extern const resource_caps dcn303_res_cap;

resource_pool* dcn303_create_resource_pool(const dc_init_data* init_data, dc* dc);
void dcn303_resource_destruct(resource_pool* pool);
void dcn303_destroy_resource_pool(resource_pool** pool);

clock_source* dcn303_clock_source_create(dc_context* ctx, dc_bios* bios, clock_source_id id, u32 regs_index,
                                         bool dp_clk_src);
link_encoder* dcn303_link_encoder_create(const encoder_init_data* enc_init_data);
panel_cntl* dcn303_panel_cntl_create(const panel_cntl_init_data* init_data);
void dcn303_read_dce_straps(dc_context* ctx, resource_straps* straps);
audio* dcn303_create_audio(dc_context* ctx, unsigned int inst);
// Engine ids 0 and 1; any other yields null.
stream_encoder* dcn303_stream_encoder_create(engine_id eng_id, dc_context* ctx);
dce_hwseq* dcn303_hwseq_create(dc_context* ctx);

}  // namespace orv
