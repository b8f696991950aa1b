// The link encoder (the DIG back end and PHY of one transmitter) as the
// Display Core sees it: the object every generation's encoder starts with,
// its feature record, its operations table and the records the operations
// take.
//
// Every slot runs on the caller's thread with the display manager's Display
// Core lock held; none runs in interrupt context.  Slots that run a
// video-BIOS command table (hw_init, the output enables and disable, the
// lane settings) may sleep; the others only touch registers, with bounded
// polls.  An empty slot must not be called.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "include/kernel/types.h"

namespace orv {

struct dc_context;
struct dc_stream_state;
struct link_encoder_funcs;

// PHYs (transmitter codes of the BIOS command tables).
enum transmitter : int {
  TRANSMITTER_UNIPHY_A = 0,
  TRANSMITTER_UNIPHY_B = 1,
  TRANSMITTER_UNIPHY_C = 2,
  TRANSMITTER_UNIPHY_D = 3,
  TRANSMITTER_UNIPHY_E = 4,
  TRANSMITTER_UNIPHY_F = 5,
  TRANSMITTER_UNIPHY_G = 9,
  TRANSMITTER_UNKNOWN = -1,
  // External encoders behind a connector.
  TRANSMITTER_VEDRUZ_CRT = 6,
  TRANSMITTER_TAZURO_CRT = 7,
  TRANSMITTER_TAZURO_LCD = 8,
};

// Hot-plug lines and DDC channels, counted from 0.
enum hpd_source_id : u32 {
  HPD_SOURCEID1 = 0,
  HPD_SOURCEID2 = 1,
  HPD_SOURCEID3 = 2,
  HPD_SOURCEID4 = 3,
  HPD_SOURCEID5 = 4,
  HPD_SOURCEID6 = 5,
  HPD_SOURCEID_UNKNOWN = 6,
};

enum channel_id : u32 {
  CHANNEL_ID_DDC1 = 0,
  CHANNEL_ID_DDC2 = 1,
  CHANNEL_ID_DDC3 = 2,
  CHANNEL_ID_DDC4 = 3,
  CHANNEL_ID_DDC5 = 4,
  CHANNEL_ID_DDC6 = 5,
  CHANNEL_ID_UNKNOWN = 6,
};

// Transmitter-control actions of the BIOS command table.
inline constexpr u32 TRANSMITTER_CONTROL_DISABLE = 0;
inline constexpr u32 TRANSMITTER_CONTROL_ENABLE = 1;
inline constexpr u32 TRANSMITTER_CONTROL_BACKLIGHT_BRIGHTNESS = 4;
inline constexpr u32 TRANSMITTER_CONTROL_INIT = 7;
inline constexpr u32 TRANSMITTER_CONTROL_SET_VOLTAGE_AND_PREEMPASIS = 11;

// What an encoder can do (a copy of the pool's record, which validation may
// lower).
inline constexpr u32 ENCODER_FEATURE_HBR2 = 1u << 0;
inline constexpr u32 ENCODER_FEATURE_HBR3 = 1u << 1;
inline constexpr u32 ENCODER_FEATURE_CAP2 = 1u << 2;   // copied from the pool, not read by the encoders
inline constexpr u32 ENCODER_FEATURE_CAP3 = 1u << 3;   // likewise
inline constexpr u32 ENCODER_FEATURE_HDMI_6GB = 1u << 4;   // TMDS clocks of 300 MHz and above
inline constexpr u32 ENCODER_FEATURE_DP_IS_USB_C = 1u << 5;
// The training patterns 3 and 4 the encoder can send (the pool's CAP2 and
// CAP3 bits).
inline constexpr u32 ENCODER_FEATURE_TPS3_CAPABLE = ENCODER_FEATURE_CAP2;
inline constexpr u32 ENCODER_FEATURE_TPS4_CAPABLE = ENCODER_FEATURE_CAP3;

struct encoder_feature_support {
  u32 flags;                              // ENCODER_FEATURE_*
  dc_color_depth max_hdmi_deep_color;
  u32 max_hdmi_pixel_clock;               // kHz
  bool hdmi_ycbcr420_supported;
  bool dp_ycbcr420_supported;
  bool fec_supported;
  bool reserved;
};
static_assert(sizeof(encoder_feature_support) == 16);

// What a link-encoder construct takes.
struct encoder_init_data {
  channel_id channel;                   // the DDC line
  graphics_object_id connector;
  hpd_source_id hpd_source;
  graphics_object_id encoder;
  dc_context* ctx;
  orv::transmitter transmitter;
};
using link_enc_init_data = encoder_init_data;

struct link_encoder {
  const link_encoder_funcs* funcs;
  dc_context* ctx;
  graphics_object_id id;
  graphics_object_id connector;
  u32 output_signals;                   // a set of signal_type bits
  engine_id preferred_engine;
  encoder_feature_support features;
  orv::transmitter transmitter;
  hpd_source_id hpd_source;
};

// The per-lane drive levels of a training step.
inline constexpr u32 LANE_COUNT_DP_MAX_LANES = 4;
// Training patterns of a training step, as the training code names them
// (the DPCD TRAINING_PATTERN_SET values differ).
enum dc_dp_training_pattern : u32 {
  DP_TRAINING_PATTERN_SEQUENCE_1 = 0,
  DP_TRAINING_PATTERN_SEQUENCE_2 = 1,
  DP_TRAINING_PATTERN_SEQUENCE_3 = 2,
  DP_TRAINING_PATTERN_SEQUENCE_4 = 3,
  DP_TRAINING_PATTERN_VIDEOIDLE = 4,
};

struct link_training_settings {
  dc_link_settings link_settings;
  dc_lane_settings lane_settings[LANE_COUNT_DP_MAX_LANES];
  // Everything else one training run uses.  The three drive pointers are
  // forced levels (NULL: the sink's requests are followed).
  dc_voltage_swing* voltage_swing;
  dc_pre_emphasis* pre_emphasis;
  dc_post_cursor2* post_cursor2;
  bool should_set_fec_ready;
  u16 cr_pattern_time;  // µs waited after a clock-recovery step
  u16 eq_pattern_time;  // µs waited after an equalisation step
  dc_dp_training_pattern pattern_for_cr;
  dc_dp_training_pattern pattern_for_eq;
  bool enhanced_framing;
  enum lttpr_mode lttpr_mode;
};

// PHY test and training patterns.
enum dp_test_pattern : u32 {
  DP_TEST_PATTERN_VIDEO_MODE = 0,
  DP_TEST_PATTERN_D102 = 1,
  DP_TEST_PATTERN_SYMBOL_ERROR = 2,
  DP_TEST_PATTERN_PRBS7 = 3,
  DP_TEST_PATTERN_80BIT_CUSTOM = 4,
  DP_TEST_PATTERN_CP2520_1 = 5,
  DP_TEST_PATTERN_CP2520_2 = 6,
  DP_TEST_PATTERN_CP2520_3 = 7,
  DP_TEST_PATTERN_TRAINING_PATTERN1 = 8,
  DP_TEST_PATTERN_TRAINING_PATTERN2 = 9,
  DP_TEST_PATTERN_TRAINING_PATTERN3 = 10,
  DP_TEST_PATTERN_TRAINING_PATTERN4 = 11,
  // Patterns the timing generator draws, and audio patterns.
  DP_TEST_PATTERN_COLOR_SQUARES = 12,
  DP_TEST_PATTERN_COLOR_SQUARES_CEA = 13,
  DP_TEST_PATTERN_VERTICAL_BARS = 14,
  DP_TEST_PATTERN_HORIZONTAL_BARS = 15,
  DP_TEST_PATTERN_COLOR_RAMP = 16,
  DP_TEST_PATTERN_AUDIO_OPERATOR_DEFINED = 17,
  DP_TEST_PATTERN_AUDIO_SAWTOOTH = 18,
  // A pattern the link cannot send.
  DP_TEST_PATTERN_UNSUPPORTED = 19,
};

enum dp_panel_mode : u32 {
  DP_PANEL_MODE_DEFAULT = 0,
  DP_PANEL_MODE_EDP = 1,
  DP_PANEL_MODE_SPECIAL = 2,
};

struct encoder_set_dp_phy_pattern_param {
  dp_test_pattern dp_phy_pattern;
  const u8* custom_pattern;       // ten bytes for the 80-bit pattern
  u32 custom_pattern_size;
  orv::dp_panel_mode dp_panel_mode;
};

// The link encoder's read-back for the hardware-state log; the reader
// zeroes it before each read.
struct link_enc_state {
  u32 dphy_fec_en;
  u32 dphy_fec_ready_shadow;
  u32 dphy_fec_active_status;
  u32 dp_link_training_complete;
};

struct link_encoder_funcs {
  void (*read_state)(link_encoder* enc, link_enc_state* s);                                    // 0
  bool (*validate_output_with_stream)(link_encoder* enc, const dc_stream_state* stream);        // 1
  void (*hw_init)(link_encoder* enc);                                                          // 2: may sleep
  void (*setup)(link_encoder* enc, signal_type signal);                                        // 3
  void (*enable_tmds_output)(link_encoder* enc, u32 clock_source, dc_color_depth color_depth,
                             signal_type signal, u32 pixel_clock);                             // 4: may sleep
  void (*enable_dp_output)(link_encoder* enc, const dc_link_settings* link_settings,
                           u32 clock_source);                                                  // 5: may sleep
  void (*enable_dp_mst_output)(link_encoder* enc, const dc_link_settings* link_settings,
                               u32 clock_source);                                              // 6: may sleep
  void (*enable_lvds_output)(link_encoder* enc, u32 clock_source, u32 pixel_clock);           // 7: may sleep
  void (*disable_output)(link_encoder* enc, signal_type signal);                               // 8: may sleep
  void (*dp_set_lane_settings)(link_encoder* enc, const link_training_settings* link_settings);  // 9: may sleep
  void (*dp_set_phy_pattern)(link_encoder* enc, const encoder_set_dp_phy_pattern_param* param);  // 10
  void (*update_mst_stream_allocation_table)(link_encoder* enc,
                                             const link_mst_stream_allocation_table* table);  // 11
  void (*psr_program_dp_dphy_fast_training)(link_encoder* enc, bool exit_link_training_required);  // 12
  void (*psr_program_secondary_packet)(link_encoder* enc, unsigned int sdp_transmit_line_num_deadline);  // 13
  void (*connect_dig_be_to_fe)(link_encoder* enc, engine_id engine, bool connect);             // 14
  void (*enable_hpd)(link_encoder* enc);                                                       // 15
  void (*disable_hpd)(link_encoder* enc);                                                      // 16
  bool (*is_dig_enabled)(link_encoder* enc);                                                   // 17
  engine_id (*get_dig_frontend)(link_encoder* enc);                                            // 18
  // Frees the encoder and clears the caller's pointer.
  void (*destroy)(link_encoder** enc);                                                         // 19
  void (*fec_set_enable)(link_encoder* enc, bool enable);                                      // 20
  void (*fec_set_ready)(link_encoder* enc, bool ready);                                        // 21
  bool (*fec_is_active)(link_encoder* enc);                                                    // 22
  bool (*is_in_alt_mode)(link_encoder* enc);                                                   // 23
  void (*get_max_link_cap)(link_encoder* enc, dc_link_settings* link_settings);               // 24
  signal_type (*get_dig_mode)(link_encoder* enc);                                              // 25
  // DCN 3.1: the encoder type driving the transmitter, and the instance of
  // that type (types 1 and 2).
  void (*set_encoder_type)(link_encoder* enc, u32 encoder_type, u32 inst);                     // 26
};

static_assert(sizeof(link_encoder_funcs) == 27 * sizeof(void*));

}  // namespace orv
