// The DCN 3.02 resource pool (five pipes of the DCN 3.0 family) and the
// DCN 3.02 and 3.03 mode-library records with their clock states rebuilt
// from the SMU's clock table.  Validation, watermarks and DLG are the DCN
// 3.0 functions; only the records and the clock-state update differ.
//
// The floating-point parts (records, bounding-box patches, clock states)
// live in dc/dml/dcn302/ and dc/dml/dcn303/ and run inside FPU sections.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/irq_service.h"

namespace orv {

// --- Mode-library records (dc/dml/dcn302/dcn302_soc_bb.cpp) ------------------------
// Module-wide and writable: the construct and the clock-state update patch
// them in place (one GPU is driven).
extern dml_ip_params dcn3_02_ip;
extern dml_soc_bounding_box dcn3_02_soc;
// Puts both records back to their built-in values (tests, a second construct).
void dcn302_reset_bw_records();

// The construct's part: pipe counts, the clamp flag, latency overrides and
// the video BIOS's latencies for a DCN 3.02 ASIC revision.  Inside an FPU
// section (the caller's).
void dcn302_init_soc_bounding_box(dc* dc, resource_pool* pool);
// The patches themselves on the given records, for a revision already
// accepted (DCN 3.03 checks its own range).
void dcn302_patch_soc_bounding_box(dc* dc, resource_pool* pool, dml_ip_params* ip, dml_soc_bounding_box* bb);

// The clock states of `bb` from the SMU's clock table (channels, VCO,
// DCFCLK targets merged with the memory states); shared by DCN 3.02 and
// DCN 3.03.  Re-initialises no mode library.  False when the table has no
// memory clock (only the channels and the VCO were taken).  Inside an FPU
// section.
bool dcn302_build_clock_states(dc* dc, clk_bw_params* bw_params, dml_soc_bounding_box* bb);

// The update_bw_bounding_box slot: the clock states, then the mode
// libraries of `dc` and of its current state.  Inside the caller's FPU
// section.
void dcn302_update_bw_bounding_box(dc* dc, clk_bw_params* bw_params);

// --- Pool (dc/dcn302/dcn302_resource.cpp) ------------------------------------------

// The DCN 3.0 debug defaults (production for environment 0, else the
// diagnostic set); defined with the DCN 3.0 construct.
void dcn30_set_debug_defaults(dc_debug_options* d, u32 environment);

extern const resource_caps dcn302_res_cap;

// The pool is a DCN 3.0 pool storage record (the DCCG records ride in it).
resource_pool* dcn302_create_resource_pool(const dc_init_data* init_data, dc* dc);
void dcn302_resource_destruct(resource_pool* pool);
void dcn302_destroy_resource_pool(resource_pool** pool);

clock_source* dcn302_clock_source_create(dc_context* ctx, dc_bios* bios, clock_source_id id, u32 regs_index,
                                         bool dp_clk_src);
link_encoder* dcn302_link_encoder_create(const encoder_init_data* enc_init_data);
panel_cntl* dcn302_panel_cntl_create(const panel_cntl_init_data* init_data);
void dcn302_read_dce_straps(dc_context* ctx, resource_straps* straps);
audio* dcn302_create_audio(dc_context* ctx, unsigned int inst);
// Engine ids 0 to 4; any other yields null.
stream_encoder* dcn302_stream_encoder_create(engine_id eng_id, dc_context* ctx);
dce_hwseq* dcn302_hwseq_create(dc_context* ctx);

// What sets the DCN 3.02 and DCN 3.03 pools apart: the construct is one
// sequence over this description.
struct dcn302_family_desc {
  const resource_caps* caps;
  const resource_funcs* funcs;
  const resource_create_funcs* create;           // environments other than 1
  const resource_create_funcs* create_maximus;   // environment 1: the sequencer object only
  u32 num_pipes;                                 // also the MPCC count and the plane count
  u32 num_plls;                                  // PHY PLL clock sources from PLL 0 up
  bool all_slave_planes;                         // YUV and RGB slave-plane counts 1 (else 0)
  u32 max_downscale;                             // per plane format, 1000 = 1:1
  bool extra_ddc;                                // creates the firmware's extra DDC line
  dml_soc_bounding_box* soc;
  dml_ip_params* ip;
  // Changes to the DCN 3.0 debug defaults; may be null.
  void (*adjust_debug)(dc_debug_options* d, u32 environment);
  clock_source* (*clock_source_create)(dc_context* ctx, dc_bios* bios, clock_source_id id, u32 regs_index,
                                       bool dp_clk_src);
  void (*init_soc_bounding_box)(dc* dc, resource_pool* pool);
  irq_service* (*irq_create)(irq_service_init_data* init_data);
  void (*hw_sequencer_construct)(dc* dc);
  const char* construct_name;   // names in the failure traces
  const char* hubp_name;
  const char* dpp_name;
  const char* opp_name;
  const char* dsc_name;
};

// Builds every block of a pool by the description; false leaves a partly
// built pool for the caller's destruct.
bool dcn302_family_construct(const dcn302_family_desc& d, u8 num_virtual_links, dc* dc, resource_pool* pool);

}  // namespace orv
