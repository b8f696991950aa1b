/*
 * Provides a link encoder whose operations touch no hardware, for links that exist only in
 * software. The create function allocates a zeroed record and passes a filled init structure to
 * the construct function, which attaches the shared constant operations table. From then on
 * callers reach the code through that table: most operations do nothing, validation accepts, and
 * the capability query reports a fixed link. The destroy operation ends the record's life by
 * freeing it.
 */
#include "drivers/gpu/drm/dov/display/dc/virtual/virtual_link_encoder.h"

#include "include/kernel/slab.h"

namespace orv {

namespace {

// Accepts any stream, since no hardware limit applies here.
bool validate_output_with_stream(link_encoder*, const dc_stream_state*) { return true; }
void hw_init(link_encoder*) {}
void setup(link_encoder*, signal_type) {}
void enable_tmds_output(link_encoder*, u32, dc_color_depth, signal_type, u32) {}
void enable_dp_output(link_encoder*, const dc_link_settings*, u32) {}
void enable_dp_mst_output(link_encoder*, const dc_link_settings*, u32) {}
void disable_output(link_encoder*, signal_type) {}
void dp_set_lane_settings(link_encoder*, const link_training_settings*) {}
void dp_set_phy_pattern(link_encoder*, const encoder_set_dp_phy_pattern_param*) {}
void update_mst_stream_allocation_table(link_encoder*, const link_mst_stream_allocation_table*) {}
void connect_dig_be_to_fe(link_encoder*, engine_id, bool) {}

// Frees the record itself, so it suits only an encoder that has its own kzalloc allocation, as
// virtual_link_encoder_create makes, and not one embedded in a larger structure. Clearing the
// caller's pointer prevents later use through it.
void destroy(link_encoder** enc) {
  kfree(*enc);
  *enc = nullptr;
}

// What a virtual link can carry, whatever the stream: four lanes at HBR.
void get_max_link_cap(link_encoder*, dc_link_settings* link_settings) {
  // Starts from zero and replaces the caller's whole structure, so no field keeps an earlier
  // value.
  dc_link_settings s{};
  s.lane_count = LANE_COUNT_FOUR;
  s.link_rate = LINK_RATE_HIGH;
  s.link_spread = LINK_SPREAD_05_DOWNSPREAD_30KHZ;
  *link_settings = s;
}

// Slots left empty are those the callers test before use.
constexpr link_encoder_funcs kVirtualLinkEncoderFuncs = {
    .read_state = nullptr,
    .validate_output_with_stream = validate_output_with_stream,
    .hw_init = hw_init,
    .setup = setup,
    .enable_tmds_output = enable_tmds_output,
    .enable_dp_output = enable_dp_output,
    .enable_dp_mst_output = enable_dp_mst_output,
    .enable_lvds_output = nullptr,
    .disable_output = disable_output,
    .dp_set_lane_settings = dp_set_lane_settings,
    .dp_set_phy_pattern = dp_set_phy_pattern,
    .update_mst_stream_allocation_table = update_mst_stream_allocation_table,
    .psr_program_dp_dphy_fast_training = nullptr,
    .psr_program_secondary_packet = nullptr,
    .connect_dig_be_to_fe = connect_dig_be_to_fe,
    .enable_hpd = nullptr,
    .disable_hpd = nullptr,
    .is_dig_enabled = nullptr,
    .get_dig_frontend = nullptr,
    .destroy = destroy,
    .fec_set_enable = nullptr,
    .fec_set_ready = nullptr,
    .fec_is_active = nullptr,
    .is_in_alt_mode = nullptr,
    .get_max_link_cap = get_max_link_cap,
    .get_dig_mode = nullptr,
};

}  // namespace

// Both pointers must be valid, as neither is tested. Only the listed fields are written, which is
// why the record has to be zeroed beforehand.
bool virtual_link_encoder_construct(link_encoder* enc, const encoder_init_data* init_data) {
  enc->funcs = &kVirtualLinkEncoderFuncs;
  enc->ctx = init_data->ctx;
  enc->id = init_data->encoder;
  enc->connector = init_data->connector;
  enc->hpd_source = init_data->hpd_source;
  enc->transmitter = init_data->transmitter;
  // The virtual signal type is the only one offered.
  enc->output_signals = SIGNAL_TYPE_VIRTUAL;
  enc->preferred_engine = ENGINE_ID_VIRTUAL;
  return true;
}

link_encoder* virtual_link_encoder_create(dc_context* ctx, graphics_object_id connector) {
  link_encoder* enc = static_cast<link_encoder*>(kzalloc(sizeof(link_encoder), GFP_KERNEL));
  if (!enc) return nullptr;
  // Zeroed first, so the encoder id, which is not set below, reaches the record as zero.
  encoder_init_data init{};
  init.ctx = ctx;
  init.connector = connector;
  init.hpd_source = HPD_SOURCEID_UNKNOWN;
  init.channel = CHANNEL_ID_UNKNOWN;
  init.transmitter = TRANSMITTER_UNKNOWN;
  // The result needs no test, because construct returns true on every path.
  virtual_link_encoder_construct(enc, &init);
  return enc;
}

}  // namespace orv
