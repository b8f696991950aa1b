// The entry points of Display Core layers that the core object reaches
// through one table: the per-generation resource-pool constructors, the link
// layer, and the operations of the link encoders, stream encoders, clock
// sources, audio endpoints and I2C engines, whose records live with their
// own blocks.  The core calls them only through `dc_layers()`, so it builds
// without those blocks and fails cleanly where one is missing: an empty slot
// means the capability is absent, and every caller states what it does then
// (reports and fails, or takes the plain path).  A layer fills its slots in
// `kDcBuiltLayers` (dc/core/dc_layers.cpp) when it lands.
//
// Tests substitute a table of fakes with `dc_set_layers`; nothing else
// changes the table at run time.  Calls run under the display manager's DC
// lock, like the core paths that make them.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"

namespace orv {

struct dc;
struct dc_init_data;
struct dc_state;
struct dc_stream_state;
struct pipe_ctx;
struct resource_pool;
struct link_encoder;
struct stream_encoder;
struct clock_source;
struct audio;
struct ddc_service;
struct i2c_command;

struct dc_layer_funcs {
  // --- Resource pools ---
  // Replaces the constructor table of the display generations when set
  // (tests only); NULL uses the table.
  resource_pool* (*create_resource_pool)(dc* dc, const dc_init_data* init_data, dce_version version);

  // --- Links ---
  // A new link for BIOS connector `connector_index` at table position
  // `link_index`, or NULL when it cannot be made.
  dc_link* (*link_create)(dc* dc, dc_context* ctx, u32 connector_index, u32 link_index);
  // Releases everything the link owns (its encoder too) and clears *link.
  void (*link_destroy)(dc_link** link);
  // A link encoder with no-op operations for a virtual link; NULL on failure.
  link_encoder* (*virtual_link_encoder_create)(dc_context* ctx, graphics_object_id connector);
  void (*core_link_resume)(dc_link* link);
  // True when an eDP panel answers on the link.
  bool (*link_detect_sink)(dc_link* link);
  // Starts the link-encoder assignment tracking of a state.
  void (*link_enc_cfg_init)(dc* dc, dc_state* state);
  dc_status (*link_validate_mode_timing)(const dc_stream_state* stream, dc_link* link,
                                         const dc_crtc_timing* timing);
  bool (*link_set_psr_allow_active)(dc_link* link, bool allow, bool wait, bool force_static);
  void (*core_link_enable_stream)(dc_state* state, pipe_ctx* pipe);
  void (*core_link_disable_stream)(pipe_ctx* pipe);
  bool (*is_edp_ilr_optimization_required)(dc_link* link, const dc_crtc_timing* timing);

  // --- Link encoders ---
  bool (*link_enc_is_dig_enabled)(link_encoder* enc);
  engine_id (*link_enc_get_dig_frontend)(link_encoder* enc);
  bool (*link_enc_validate_output_with_stream)(link_encoder* enc, const dc_stream_state* stream);

  // --- Stream encoders ---
  engine_id (*stream_enc_id)(const stream_encoder* enc);
  // The timing generator feeding the encoder's DIG front end.
  u32 (*stream_enc_dig_source_otg)(stream_encoder* enc);
  // False when the encoder cannot read its DP pixel format back.
  bool (*stream_enc_dp_get_pixel_format)(stream_encoder* enc, dc_pixel_encoding* encoding,
                                         dc_color_depth* depth);
  stream_encoder* (*virtual_stream_encoder_create)(dc_context* ctx, dc_bios* bios);

  // --- Clock sources ---
  // The pixel clock the source currently gives timing generator `tg_inst`.
  bool (*clock_source_get_pixel_clk_100hz)(clock_source* src, u32 tg_inst, u32* pix_clk_100hz);

  // --- Audio endpoints ---
  bool (*audio_endpoint_valid)(audio* audio);
  void (*audio_destroy)(audio** audio);
  u32 (*audio_inst)(const audio* audio);

  // --- I2C engines ---
  // Runs the command on the DDC pin of `ddc` (hardware engine or bit-bang).
  bool (*submit_i2c_on_ddc_service)(resource_pool* pool, ddc_service* ddc, i2c_command* cmd);

  // --- Link encoders: what the DCE pools read of them ---
  // The encoder's object id (as the packed word the BIOS records take), its
  // preferred stream engine and its transmitter.
  u32 (*link_enc_object_id)(const link_encoder* enc);
  engine_id (*link_enc_preferred_engine)(const link_encoder* enc);
  u32 (*link_enc_transmitter)(const link_encoder* enc);

  // --- Links: what the sequencers call of the link layer ---
  // Powers the DP receiver up (DPCD SET_POWER D0) or down (D3).
  void (*dp_receiver_power_ctrl)(dc_link* link, bool on);
};

// The table in force: the built layers, or a test's substitute.
const dc_layer_funcs* dc_layers();
// Tests: substitutes `funcs` for the built layers; NULL restores them.
void dc_set_layers(const dc_layer_funcs* funcs);

}  // namespace orv
