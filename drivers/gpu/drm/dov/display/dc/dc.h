// The Display Core object (`dc`): the root of the display state, with its
// capabilities, configuration, debug options, the data the display manager
// creates it from, and the hardware-sequencer table through which every
// hardware step is taken.  Also the validation-state and resource entry
// points that take the `dc`.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_color_space.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "include/kernel/types.h"

namespace orv {

// Gathers the display driver's root record, the options that shape it and the entry points that
// work on it. Creation data goes in through `dc_init_data`, and `dc_create` answers with a `dc`
// that holds its options, limits and hardware-step table by value, and its links, current state
// and resource pool by pointer. A mode change is built in a separate `dc_state`: streams are added
// first, then their planes, and the whole is validated before it is committed. Hardware steps go
// through the function pointers in `hwss`, which are handed the objects they act on. The update
// header is included last, after the namespace closes, so it sees the types above.
struct dc_bios;
struct clk_mgr;
struct dce_hwseq;
struct resource_pool;
struct pipe_ctx;
struct dc_state;
struct crtc_position;
struct tg_color;
struct dchub_init_data;
struct dc_log_buffer_ctx;
struct dmub_offload_funcs;
struct compressor;
struct bw_calcs_dceip;
struct bw_calcs_vbios;
struct dcn_soc_bounding_box;
struct dcn_ip_params;
struct vm_helper;
struct zeduve_cgs_device;
struct zeduve_device;

inline constexpr char DC_VER[] = "3.2.149";
inline constexpr char DC_BUILD_ID[] = "production-build";
inline constexpr u32 MAX_SURFACES = 3;
// Sizes `dc_caps::planes`, so an index into that array must stay below 6. `dc_caps::max_planes` is
// a separate run-time number and does not resize the array.
inline constexpr u32 MAX_PLANES = 6;
inline constexpr u32 MAX_CONNECTORS_FROM_BIOS = 8;
inline constexpr u32 DC_DEFAULT_MAX_OPTIMIZABLE_VIDEO_WIDTH = 5120;

struct dc_versions {
  // Only the pointer is stored, so the string must outlive the record; a constant with static
  // storage such as `DC_VER` meets that.
  const char* dc_ver;
  struct {
    u32 fw_version_major, fw_version_minor, fw_version_revision, fw_version_build;
  } dmcu_version;
};

// Zero is the invalid type, so an entry of a zero-filled `planes` array reads as no plane rather
// than as a real one.
enum dc_plane_type : u32 {
  DC_PLANE_TYPE_INVALID = 0,
  DC_PLANE_TYPE_DCE_RGB = 1,
  DC_PLANE_TYPE_DCE_UNDERLAY = 2,
  DC_PLANE_TYPE_DCN_UNIVERSAL = 3,
};

// What one kind of plane can do; scale factors are per 1000 (1000 = 1:1).
struct dc_plane_cap {
  dc_plane_type type;
  // One-bit fields keep only the lowest bit of what is assigned: storing 2 leaves 0. Reduce a mask
  // test to 0 or 1 before assigning it.
  u32 blends_with_above : 1;
  u32 blends_with_below : 1;
  u32 per_pixel_alpha : 1;
  // Five formats can be flagged here, but the two scale-factor records below have entries for only
  // three, so `p010` and `ayuv` have no limit of their own.
  struct {
    u32 argb8888 : 1;
    u32 nv12 : 1;
    u32 fp16 : 1;
    u32 p010 : 1;
    u32 ayuv : 1;
  } pixel_format_support;
  // On the per-1000 scale an upscale limit lies at 1000 or above: 16000 lets a 240-pixel width
  // grow to 3840.
  struct {
    u32 argb8888;
    u32 nv12;
    u32 fp16;
  } max_upscale_factor;
  // Downscale limits use the same output-over-input scale and so lie at 1000 or below: 250 lets a
  // 1920-pixel width shrink to 480. The smaller number is the stronger capability, the reverse of
  // the upscale limits.
  struct {
    u32 argb8888;
    u32 nv12;
    u32 fp16;
  } max_downscale_factor;
  u32 min_width;
  u32 min_height;
};

struct dc_caps {
  u32 max_streams;
  u32 max_links;
  u32 max_audios;
  u32 max_slave_planes;
  u32 max_slave_yuv_planes;
  u32 max_slave_rgb_planes;
  u32 max_planes;
  u32 max_downscale_ratio;
  u32 i2c_speed_in_khz;
  u32 i2c_speed_in_khz_hdcp;
  u32 dmdata_alloc_size;
  unsigned int max_cursor_size;
  unsigned int max_video_width;
  unsigned int max_optimizable_video_width;
  unsigned int min_horizontal_blanking_period;
  int linear_pitch_alignment;
  bool dcc_const_color;
  bool dynamic_audio;  // more stream encoders than audio endpoints
  bool is_apu;
  bool dual_link_dvi;
  bool post_blend_color_processing;
  bool force_dp_tps4_for_cp2520;
  bool disable_dp_clk_share;
  bool psp_setup_panel_mode;
  bool extended_aux_timeout_support;
  bool dmcub_support;
  bool vbios_lttpr_aware;
  bool vbios_lttpr_enable;
  u32 num_of_internal_disp;
  u32 internal_disp_caps_word;  // reset to 0 at creation
  dc_color_caps color;
  dc_plane_cap planes[MAX_PLANES];
  u32 max_downscale_src_width;
  // DCN 3.0 on: the MALL cache (MiB per memory channel, total bytes) and
  // the cursor cache (bytes).
  u32 mall_size_per_mem_channel;
  // The units differ from the per-channel field: with 4 MiB per channel and 8 channels, the same
  // cache is 32 MiB, which is 33554432 in bytes. Convert before comparing the two.
  u32 mall_size_total;
  u32 cursor_cache_size;
};

struct dc_bug_wa {
  bool no_connect_phy_config;
  bool dedcn20_305_wa;
  bool skip_clock_update;
  bool lt_early_cr_pattern;
};

struct dc_dcc_surface_param;
struct dc_surface_dcc_cap;

struct dc_cap_funcs {
  // The surface description is read-only input and the answer is written through `output`, so the
  // caller supplies storage for both. Their types are only declared here, which is enough for
  // pointers; a caller needs the full definitions.
  bool (*get_dcc_compression_cap)(const dc* dc, const dc_dcc_surface_param* input,
                                  dc_surface_dcc_cap* output);
};

// `dc_init_data::flags` has this same type, so a creator can fill one record and have it assigned
// whole to `dc::config`. Zero-filled, every switch is off, including those named `disable_...`,
// whose features therefore stay on.
struct dc_config {
  bool gpu_vm_support;
  bool disable_disp_pll_sharing;
  bool fbc_support;
  bool disable_fractional_pwm;
  bool allow_seamless_boot_optimization;
  bool power_down_display_on_boot;
  bool edp_not_connected;
  bool force_enum_edp;
  bool forced_clocks;
  bool allow_lttpr_non_transparent_mode;
  bool multi_mon_pp_mclk_switch;
  bool disable_dmcu;
  bool enable_4to1MPC;
  bool allow_edp_hotplug_detection;
  bool clamp_min_dcfclk;
  u64 vblank_alignment_dto_params;
  u8 vblank_alignment_max_frame_time_diff;
  bool is_asymmetric_memory;
  bool is_single_rank_dimm;
  // The eDP panel has no power sequencing of its own: the receiver-ready
  // and backlight-off waits of the panel power sequence are skipped.
  bool edp_no_power_sequencing;
};

// The values are modes to compare for equality, not flags to combine. A bit test would mix them
// up: 5 (PSR) contains the bits of 4 (MPC tree) and 1 (surface), and 9 (swizzle) also contains 1.
enum visual_confirm : u32 {
  VISUAL_CONFIRM_DISABLE = 0,
  VISUAL_CONFIRM_SURFACE = 1,
  VISUAL_CONFIRM_HDR = 2,
  VISUAL_CONFIRM_MPCTREE = 4,
  VISUAL_CONFIRM_PSR = 5,
  VISUAL_CONFIRM_SWIZZLE = 9,
};

// Dynamic splitting is 0, so a zero-filled debug record selects it without being told to.
enum pipe_split_policy : u32 {
  MPC_SPLIT_DYNAMIC = 0,
  MPC_SPLIT_AVOID = 1,
  MPC_SPLIT_AVOID_MULT_DISP = 2,
};

enum wm_report_mode : u32 {
  WM_REPORT_DEFAULT = 0,
  WM_REPORT_OVERRIDE = 1,
};

// Zero means enabled, although the field that holds this choice is called `disable_dcc`. Compare
// with the enumerators: used as a plain truth value, `DCC_HALF_REQ_DISALBE` (2) would be taken for
// `DCC_DISABLE` (1).
enum dcc_option : u32 {
  DCC_ENABLE = 0,
  DCC_DISABLE = 1,
  DCC_HALF_REQ_DISALBE = 2,
};

enum dtm_pstate : u32 {
  dtm_level_p0 = 0,
};

// Ticks and counts are 64 bits wide because they are running totals: a 32-bit sum of 100 MHz ticks
// would wrap after about 43 seconds. A mean such as `total_ticks / total_count` must first check
// that the count is not 0.
struct dc_bw_validation_profile {
  bool enable;
  u64 total_ticks;
  u64 voltage_level_ticks;
  u64 watermark_ticks;
  u64 rq_dlg_ticks;
  u64 total_count;
  u64 skip_fast_count;
  u64 skip_pass_count;
  u64 skip_fail_count;
};

struct dc_debug_options {
  // The keyword `enum` is needed because the member has the same name as its type; without it the
  // name would change meaning inside the class, which the language forbids. `pipe_split_policy`
  // below follows the same rule.
  enum visual_confirm visual_confirm;
  bool sanity_checks;
  bool max_disp_clk;
  bool surface_trace;
  bool timing_trace;
  bool clock_trace;
  bool validation_trace;
  bool bandwidth_calcs_trace;
  // Signed here, while the capability of the same name is unsigned. In a direct comparison a
  // negative value would convert to a huge one, -1 becoming 4294967295, so test the sign first.
  int max_downscale_src_width;

  // Stutter efficiency related.
  bool disable_stutter;
  bool use_max_lb;
  dcc_option disable_dcc;
  enum pipe_split_policy pipe_split_policy;
  bool force_single_disp_pipe_split;
  bool voltage_align_fclk;
  bool disable_min_fclk;

  bool disable_dfs_bypass;
  bool disable_dpp_power_gate;
  bool disable_hubp_power_gate;
  bool disable_dsc_power_gate;
  int dsc_min_slice_height_override;
  int dsc_bpp_increment_div;
  bool native422_support;
  bool disable_pplib_wm_range;
  wm_report_mode pplib_wm_report_mode;
  // Distinct from `min_dispclk_khz` further down, which differs by one underscore. Setting one
  // leaves the other untouched, so check which of them the code being changed reads.
  unsigned int min_disp_clk_khz;
  unsigned int min_dpp_clk_khz;
  int sr_exit_time_dpm0_ns;
  int sr_enter_plus_exit_time_dpm0_ns;
  int sr_exit_time_ns;
  // Covers entry and exit together, so it should not be smaller than `sr_exit_time_ns`: an entry
  // of 4000 ns and an exit of 12000 ns give 16000 here.
  int sr_enter_plus_exit_time_ns;
  int urgent_latency_ns;
  u32 underflow_assert_delay_us;
  int percent_of_ideal_drambw;
  int dram_clock_change_latency_ns;
  bool optimized_watermark;
  int always_scale;
  bool disable_pplib_clock_request;
  bool disable_clock_gate;
  bool disable_mem_low_power;
  // `dc_config` has a switch of the same name. They are independent fields, so a test of one says
  // nothing about the other.
  bool disable_dmcu;
  bool disable_psr;
  bool force_abm_enable;
  bool disable_stereo_support;
  bool vsr_support;
  bool performance_trace;
  bool az_endpoint_mute_only;
  bool always_use_regamma;
  bool recovery_enabled;
  bool avoid_vbios_exec_table;
  bool scl_reset_length10;
  bool hdmi20_disable;
  bool skip_detection_link_training;
  u32 edid_read_retry_times;
  bool remove_disconnect_edp;
  // Bit n stands for pipe n: 0x5 selects pipes 0 and 2, and 0 selects none. Test it with `1 <<
  // pipe index`, not by comparing it with an index.
  unsigned int force_odm_combine;     // bit vector of pipe indices
  unsigned int force_odm_combine_4to1;
  bool disable_z9_mpc;
  unsigned int force_fclk_khz;
  bool enable_tri_buf;
  bool dmub_offload_enabled;
  bool dmcub_emulation;
  bool disable_idle_power_optimizations;
  unsigned int mall_size_override;
  unsigned int mall_additional_timer_percent;
  bool mall_error_as_fatal;
  bool dmub_command_table;  // the BIOS command tables run through the DMUB
  bool skip_vbios_dp_enable;  // the stream encoder does not call the video BIOS
  bool disable_dsc;
  bool disable_timing_sync;
  bool validate_dml_output;
  bool enable_dmub_aux_for_legacy_ddc;
  bool optimize_edp_link_rate;
  bool disable_fec;
  bool disable_48mhz_pwrdwn;
  // A value of 10 means 10 x 100 us = 1 ms; passing it unscaled to a microsecond delay would wait
  // only 10 us.
  unsigned int fec_enable_delay_in100us;  // units of 100 us
  // Bit 4 is 0x10 and bit 5 is 0x20, so 0x30 selects both groups of memories and 0 selects
  // neither.
  u8 mem_low_power_bits;                  // bit 4 DPP colour memories, bit 5 MPC memories
  bool cm_in_bypass;
  int force_clock_mode;
  // In MHz, unlike the kHz clock fields around it: 1200 here corresponds to 1200000 kHz. Because
  // it only raises the clock, 0 has no effect.
  unsigned int force_min_dcfclk_mhz;   // DCN 2.0: the DCF clock is raised to at least this
  // This field and the next express one choice with opposite sense, and nothing in the record ties
  // them together. A change to one needs the matching change to the other.
  bool disable_dp_phy_cfg;  // dp_phy_cfg_enable inverted
  bool dp_phy_cfg_enable;
  bool enable_dmcub_surface_flip;
  bool skip_single_pipe_tuning;
  unsigned int hw_init_option_bits;
  unsigned int mall_debug_bits;
  // Separate from `dcn10_profile` below: each has its own counters, so totals from the two must
  // not be read as one series.
  dc_bw_validation_profile bw_val_profile;
  bool disable_hdmi_high_rates;  // the link encoders do not offer HDMI 6 Gbit/s

  // DCN 1.0 calculation overrides (ns or percent).
  int sr_exit_override_ns;
  int sr_enter_exit_override_ns;
  int urgent_latency_override_ns;
  int bandwidth_percent_override;
  int dram_change_latency_override_ns;
  int level0_sr_exit_override_ns;
  int level0_sr_enter_exit_override_ns;
  int level0_dispclk_policy;
  // From here to `skip_pplib_wm_ranges` the options are bytes, not `bool`. Storing a wider number
  // keeps only its low eight bits, so 256 becomes 0 and would read as off.
  u8 single_stream_dppclk_limit;
  u8 use_level_bandwidth;
  u8 force_max_dispclk;
  u8 dcc_from_plane;
  u8 log_validation_duration;
  u8 bw_validation_profiling;
  u8 skip_pplib_clock_levels;
  u8 skip_pplib_wm_ranges;
  int fixed_wm_ranges_mode;
  u32 min_dispclk_khz;
  struct {
    u64 validations;
    u64 quick_validations;
    u64 full_validations;
    u64 failed_validations;
    u64 total_ticks;
    u64 voltage_ticks;
    u64 clock_wm_ticks;
    u64 pipe_ticks;
  } dcn10_profile;

  // DCN 2.0 memory-clock switching in the active region.
  bool disable_dram_clock_change_vactive_support;
  // The sense is the opposite of the field above: when both are zero, switching in the active
  // region is not disabled in general, and the one-display case is not specially enabled.
  bool enable_dram_clock_change_one_display_vactive;
  // DCN 3.1: the clock manager reads the SMU's DPM table and sends the
  // minimum DCF clock and display idle-optimisation messages.
  bool clk_mgr_power_features;
  // The display engine's Z10 idle state is not used (PSR may then skip the
  // CRTC disable on every APU).
  bool disable_z10;
  // FEC is used on eDP links too (it is left off there by default).
  bool force_enable_edp_fec;
  // Link capability verification enables and disables a USB-C combo PHY
  // once before training, to reset it.
  bool usbc_combo_phy_reset_wa;
};

// Seven latency overrides (ns) and a minimum DCF clock (MHz); 0 = none.
struct dc_bounding_box_overrides {
  // As 0 stands for no override, a real value of 0 cannot be requested through this record. The
  // fields are signed, so a check for "greater than 0" and one for "not 0" differ for negative
  // input.
  int sr_exit_time_ns;
  int sr_enter_plus_exit_time_ns;
  int urgent_latency_ns;
  // A percentage, not a time like its neighbours, so nanosecond conversions must leave it alone.
  int percent_of_ideal_drambw;
  int dram_clock_change_latency_ns;
  int dummy_clock_change_latency_ns;
  int min_dcfclk_mhz;
};

// The physical address-space (system VM) configuration.
struct dc_phy_addr_space_config {
  struct {
    u64 start_addr;
    u64 end_addr;
    u64 fb_top;
    u64 fb_offset;
    u64 fb_base;
    u64 agp_top;
    u64 agp_bot;
    u64 agp_base;
  } system_aperture;
  struct {
    u64 page_table_start_addr;
    u64 page_table_end_addr;
    u64 page_table_base_addr;
    // Tells which kind of address `page_table_base_addr` holds. The two fields must be set and
    // passed on together, since the number alone does not reveal its kind.
    bool base_addr_is_mc_addr;
  } gart_config;
  // False in a zero-filled record, which lets a reader tell an address space that was never
  // configured from one whose addresses happen to be 0.
  bool valid;
  bool is_hvm_enabled;
  u64 page_table_default_page_addr;
};

struct dc_virtual_addr_space_config {
  u64 page_table_base_addr;
  u64 page_table_start_addr;
  u64 page_table_end_addr;
  // A size in bytes, not a power-of-two exponent: a 4 KiB block is 4096, not 12.
  u32 page_table_block_size_in_bytes;
  u8 page_table_depth;
};

enum dc_clock_type : u32 {
  DC_CLOCK_TYPE_DISPCLK = 0,
  DC_CLOCK_TYPE_DPPCLK = 1,
};

struct dc_clock_config {
  u32 max_clock_khz;
  u32 min_clock_khz;
  u32 bw_requirequired_clock_khz;
  u32 current_clock_khz;
};

// The hardware sequencer: 79 slots; a generation may leave one empty and
// the core tests every slot it treats as optional before calling it.
struct hw_sequencer_funcs {
  // The slots are plain function pointers with no implicit object, so a caller writes
  // `dc->hwss.hardware_release(dc)` and passes the object itself. Calling an empty slot is
  // undefined behaviour. Any table filled by position depends on the order of these members, so a
  // slot inserted in the middle shifts those after it.
  void (*hardware_release)(dc* dc);                                                   // 0
  void (*edp_power_control)(dc_link* link, bool enable);                              // 1
  void (*edp_wait_for_hpd_ready)(dc_link* link, bool power_up);                       // 2
  // T12 is the eDP interval for which panel power must stay off before it is switched on again, so
  // this wait belongs between a power-off and the next power-on.
  void (*edp_wait_for_T12)(dc_link* link);                                            // 3
  void (*init_hw)(dc* dc);                                                            // 4
  void (*power_down_on_boot)(dc* dc);                                                 // 5
  void (*enable_accelerated_mode)(dc* dc, dc_state* context);                         // 6
  // Returns a status where most neighbouring slots return nothing, so a failure to apply the state
  // is reported only here and must be checked by the caller.
  dc_status (*apply_ctx_to_hw)(dc* dc, dc_state* context);                            // 7
  void (*disable_plane)(dc* dc, pipe_ctx* pipe_ctx);                                  // 8
  // Works for one stream with its plane count, whereas `program_front_end_for_ctx` below receives
  // only the whole state.
  void (*apply_ctx_for_surface)(dc* dc, const dc_stream_state* stream, int num_planes,
                                dc_state* context);                                   // 9
  void (*program_front_end_for_ctx)(dc* dc, dc_state* context);                       // 10
  void (*wait_for_pending_cleared)(dc* dc, dc_state* context);                        // 11
  void (*post_unlock_program_front_end)(dc* dc, dc_state* context);                   // 12
  void (*update_plane_addr)(const dc* dc, pipe_ctx* pipe_ctx);                        // 13
  // Takes the sequencer's private data instead of the `dc`, as do `init_sys_ctx` and
  // `init_vm_ctx`; a caller holding a `dc` passes `dc->hwseq`.
  void (*update_dchub)(dce_hwseq* hws, dchub_init_data* dh_data);                     // 14
  void (*wait_for_mpcc_disconnect)(dc* dc, resource_pool* res_pool, pipe_ctx* pipe_ctx);  // 15
  void (*edp_backlight_control)(dc_link* link, bool enable);                          // 16
  void (*program_triplebuffer)(const dc* dc, pipe_ctx* pipe_ctx, bool enable_triple_buffer);  // 17
  void (*update_pending_status)(pipe_ctx* pipe_ctx);                                  // 18
  void (*power_down)(dc* dc);                                                         // 19
  // One slot both takes and releases the lock, so a call with `lock` true needs a later call with
  // false on each path out, error paths included. `interdependent_update_lock` has the same
  // pairing but covers a whole state.
  void (*pipe_control_lock)(dc* dc, pipe_ctx* pipe, bool lock);                       // 20
  void (*interdependent_update_lock)(dc* dc, dc_state* context, bool lock);           // 21
  void (*set_flip_control_gsl)(pipe_ctx* pipe_ctx, bool flip_immediate);              // 22
  void (*cursor_lock)(dc* dc, pipe_ctx* pipe, bool lock);                             // 23
  void (*get_position)(pipe_ctx** pipe_ctx, int num_pipes, crtc_position* position);  // 24
  int (*get_vupdate_offset_from_vsync)(pipe_ctx* pipe_ctx);                           // 25
  void (*calc_vupdate_position)(dc* dc, pipe_ctx* pipe_ctx, u32* start_line,
                                u32* end_line);                                       // 26
  // The array parameter is really a pointer and carries no length, so `group_size` is the only
  // bound on `grouped_pipes`.
  void (*enable_per_frame_crtc_position_reset)(dc* dc, int group_size,
                                               pipe_ctx* grouped_pipes[]);            // 27
  void (*enable_timing_synchronization)(dc* dc, int group_index, int group_size,
                                        pipe_ctx* grouped_pipes[]);                   // 28
  void (*enable_vblanks_synchronization)(dc* dc, int group_index, int group_size,
                                         pipe_ctx* grouped_pipes[]);                  // 29
  void (*setup_periodic_interrupt)(dc* dc, pipe_ctx* pipe_ctx);                       // 30
  // `adjust` is passed by value: the callee works on its own copy, and the caller's timing record
  // does not change unless the caller updates it.
  void (*set_drr)(pipe_ctx** pipe_ctx, int num_pipes, dc_crtc_timing_adjust adjust);  // 31
  void (*set_static_screen_control)(pipe_ctx** pipe_ctx, int num_pipes,
                                    const dc_static_screen_params* events);           // 32
  // The timing is not const, so it can be altered in place. Pass a copy if the original values are
  // still needed.
  void (*optimize_timing_for_fast_transport)(dc_crtc_timing* timing,
                                             int max_input_rate_in_khz);              // 33
  void (*enable_stream)(pipe_ctx* pipe_ctx);                                          // 34
  void (*disable_stream)(pipe_ctx* pipe_ctx);                                         // 35
  void (*blank_stream)(pipe_ctx* pipe_ctx);                                           // 36
  void (*unblank_stream)(pipe_ctx* pipe_ctx, dc_link_settings* link_settings);        // 37
  // Bandwidth is handled on both sides of a change: this slot comes before the new state is
  // programmed, so the hardware can carry it, and `optimize_bandwidth` comes afterwards, when the
  // old state no longer needs its share. Swapping them could starve a pipe that is still scanning
  // out.
  void (*prepare_bandwidth)(dc* dc, dc_state* context);                               // 38
  bool (*update_bandwidth)(dc* dc, dc_state* context);                                // 39
  void (*optimize_bandwidth)(dc* dc, dc_state* context);                              // 40
  void (*set_avmute)(pipe_ctx* pipe_ctx, bool enable);                                // 41
  void (*send_immediate_sdp_message)(pipe_ctx* pipe_ctx, const u8* custom_sdp_message,
                                     unsigned int sdp_message_size);                  // 42
  void (*update_info_frame)(pipe_ctx* pipe_ctx);                                      // 43
  void (*set_dmdata_attributes)(pipe_ctx* pipe);                                      // 44
  void (*program_dmdata_engine)(pipe_ctx* pipe_ctx);                                  // 45
  bool (*dmdata_status_done)(pipe_ctx* pipe_ctx);                                     // 46
  void (*set_cursor_position)(pipe_ctx* pipe);                                        // 47
  void (*set_cursor_attribute)(pipe_ctx* pipe);                                       // 48
  void (*set_cursor_sdr_white_level)(pipe_ctx* pipe);                                 // 49
  void (*program_gamut_remap)(pipe_ctx* pipe_ctx);                                    // 50
  // `matrix` comes without a length, so caller and callee must agree on the number of
  // coefficients.
  void (*program_output_csc)(dc* dc, pipe_ctx* pipe_ctx, dc_color_space colorspace,
                             u16* matrix, int opp_id);                                // 51
  void (*init_sys_ctx)(dce_hwseq* hws, dc* dc, dc_phy_addr_space_config* pa_config);  // 52
  void (*init_vm_ctx)(dce_hwseq* hws, dc* dc, dc_virtual_addr_space_config* va_config,
                      int vmid);                                                      // 53
  void (*update_writeback)(dc* dc, dc_writeback_info* wb_info, dc_state* context);    // 54
  void (*enable_writeback)(dc* dc, dc_writeback_info* wb_info, dc_state* context);    // 55
  void (*disable_writeback)(dc* dc, unsigned int dwb_pipe_inst);                      // 56
  bool (*mmhubbub_warmup)(dc* dc, unsigned int num_dwb, dc_writeback_info* wb_info);  // 57
  dc_status (*set_clock)(dc* dc, dc_clock_type clock_type, u32 clk_khz, u32 stepping);  // 58
  void (*get_clock)(dc* dc, dc_clock_type clock_type, dc_clock_config* clock_cfg);   // 59
  void (*optimize_pwr_state)(const dc* dc, dc_state* context);                        // 60
  void (*exit_optimized_pwr_state)(const dc* dc, dc_state* context);                  // 61
  void (*enable_audio_stream)(pipe_ctx* pipe_ctx);                                    // 62
  void (*disable_audio_stream)(pipe_ctx* pipe_ctx);                                   // 63
  void (*setup_stereo)(pipe_ctx* pipe_ctx, dc* dc);                                   // 64
  void (*log_hw_state)(dc* dc, dc_log_buffer_ctx* log_ctx);                           // 65
  // `buf_size` is the only limit the callee has on what it may write, so it must be the true size
  // of `buf`.
  void (*get_hw_state)(dc* dc, char* buf, unsigned int buf_size, unsigned int mask);  // 66
  void (*clear_status_bits)(dc* dc, unsigned int mask);                               // 67
  // The level is unsigned 16.16 fixed point: 0x10000 is 1.0 and 0x8000 is one half. A plain
  // percentage or an 8-bit level must be converted first.
  bool (*set_backlight_level)(pipe_ctx* pipe_ctx, u32 backlight_pwm_u16_16,
                              u32 frame_ramp);                                        // 68
  void (*set_abm_immediate_disable)(pipe_ctx* pipe_ctx);                              // 69
  void (*set_pipe)(pipe_ctx* pipe_ctx);                                               // 70
  void (*get_dcc_en_bits)(dc* dc, int* dcc_en_bits);                                  // 71
  bool (*apply_idle_power_optimizations)(dc* dc, bool enable);                        // 72
  bool (*does_plane_fit_in_mall)(dc* dc, dc_plane_state* plane,
                                 dc_cursor_attributes* cursor_attr);                  // 73
  bool (*is_abm_supported)(dc* dc, dc_state* context, dc_stream_state* stream);       // 74
  // Pattern and colour space are plain `u32` here, so swapping the two arguments compiles without
  // complaint.
  void (*set_disp_pattern_generator)(const dc* dc, pipe_ctx* pipe_ctx, u32 test_pattern,
                                     u32 color_space, dc_color_depth color_depth,
                                     const tg_color* solid_color, int width, int height,
                                     int offset);                                     // 75
  void (*idle_state_restore)(dc* dc);                                                 // 76
  void (*idle_state_save_init)(dc* dc);                                               // 77
  void (*update_visual_confirm_color)(dc* dc, pipe_ctx* pipe_ctx, tg_color* color,
                                      int mpcc_id);                                   // 78
};

// Display-engine clock levels (kHz).
struct dc_sclk_levels {
  // Must not exceed 16, the length of the array below; entries from this index on hold no level.
  u32 num_levels;
  u32 clocks_in_khz[16];
};

struct dc_debug_data {
  u32 ltFailCount;
  u32 i2cErrorCount;
  u32 auxErrorCount;
};

// Unlike a `dc_state`, this record has no reference count: it lives from `dc_create` to
// `dc_destroy`, and pointers to it are dead after that.
struct dc {
  dc_debug_options debug;
  dc_versions versions;
  dc_caps caps;
  dc_cap_funcs cap_funcs;
  dc_config config;
  dc_bounding_box_overrides bb_overrides;
  dc_bug_wa work_arounds;
  dc_context* ctx;
  dc_phy_addr_space_config vm_pa_config;

  // The number of entries in use, at most `MAX_LINKS`; loops over `links` should stop here, not at
  // the array's end.
  u8 link_count;
  dc_link* links[MAX_LINKS];

  // Code that keeps using a state after a commit may have replaced this pointer must hold its own
  // reference, taken with `dc_retain_state` and given back with `dc_release_state`.
  dc_state* current_state;  // one reference held by the dc
  resource_pool* res_pool;

  struct clk_mgr* clk_mgr;

  dc_sclk_levels sclk_lvls;

  // This type and the three below are only declared in this header, so code that reads their
  // fields or frees them must include the full definitions.
  bw_calcs_dceip* bw_dceip;
  bw_calcs_vbios* bw_vbios;
  dcn_soc_bounding_box* dcn_soc;
  dcn_ip_params* dcn_ip;

  // Held by value, so replacing a slot here affects this `dc` alone and no other instance.
  hw_sequencer_funcs hwss;
  dce_hwseq* hwseq;

  bool optimized_required;
  bool wm_optimized_required;
  bool idle_optimizations_allowed;

  compressor* fbc_compressor;

  dc_debug_data debug_data;

  // Has the same width as the field in `dc_init_data`, so the copy loses no bits.
  u32 vendor_signature;  // DPCD vendor signature, copied from the init data
  const char* build_id;
  struct vm_helper* vm_helper;

  // Stored by value, which is why the mode library's header is included above instead of a forward
  // declaration.
  display_mode_lib dml;  // the mode library the DCN pools initialise
};

struct dc_init_data {
  hw_asic_id asic_id;
  zeduve_device* driver;
  zeduve_cgs_device* cgs_device;
  dc_bounding_box_overrides bb_overrides;

  int num_virtual_links;
  dc_bios* vbios_override;  // a ready parser instead of parsing the image
  u32 dce_environment;

  dmub_offload_funcs* dmub_if;

  dc_config flags;
  u64 log_mask;

  u32 vendor_signature;
  bool force_smu_not_present;
};

// Display Core object.
dc* dc_create(const dc_init_data* init_params);
// Takes the address of the caller's pointer, so the call can clear it; other copies of that
// pointer are not reached.
void dc_destroy(dc** dc);
void dc_hardware_init(dc* dc);
void dc_power_down_on_boot(dc* dc);
void dc_hardware_release(dc* dc);
void dc_set_power_state(dc* dc, dc_acpi_cm_power_state power_state);
void dc_resume(dc* dc);
bool dc_enable_dmub_notifications(dc* dc);
void dc_disable_accelerated_mode(dc* dc);

// Idle power optimisations: leave the deepest idle state (when the
// sequencer has one), prepare it, and allow or disallow the optimisations.
void dc_z10_restore(const dc* dc);
void dc_z10_save_init(dc* dc);
void dc_allow_idle_optimizations(dc* dc, bool allow);

// Validation state.
dc_state* dc_create_state(dc* dc);
// The result is a state of its own that the caller gives back with `dc_release_state`; the source
// keeps its own references.
dc_state* dc_copy_state(dc_state* src_ctx);
void dc_retain_state(dc_state* context);
void dc_release_state(dc_state* context);
void dc_resource_state_construct(const dc* dc, dc_state* dst_ctx);
// The construct calls fill a state the caller already has, unlike `dc_create_state` and
// `dc_copy_state`, which return one.
void dc_resource_state_copy_construct(const dc_state* src_ctx, dc_state* dst_ctx);
void dc_resource_state_copy_construct_current(const dc* dc, dc_state* dst_ctx);
void dc_resource_state_destruct(dc_state* context);
void dc_reset_state(dc* dc, dc_state* context);
u8 dc_get_current_stream_count(dc* dc);
// `i` should be below `dc_get_current_stream_count`; with a count of 2 the usable indices are 0
// and 1. A commit in between can change the count.
dc_stream_state* dc_get_stream_at_index(dc* dc, u8 i);

// Returns a `dc_status`, while the plane calls below return `bool`. Compare it with the status for
// success instead of testing it as a truth value. A stream goes in before its planes, because
// those calls name the stream they attach to.
dc_status dc_add_stream_to_ctx(dc* dc, dc_state* new_ctx, dc_stream_state* stream);
dc_status dc_remove_stream_from_ctx(dc* dc, dc_state* new_ctx, dc_stream_state* stream);
bool dc_add_plane_to_context(const dc* dc, dc_stream_state* stream, dc_plane_state* plane_state,
                             dc_state* context);
bool dc_remove_plane_from_context(const dc* dc, dc_stream_state* stream, dc_plane_state* plane_state,
                                  dc_state* context);
bool dc_rem_all_planes_for_stream(const dc* dc, dc_stream_state* stream, dc_state* context);
// `plane_count` is the only bound on `plane_states`. The const lies on the array entries, so the
// call cannot swap the pointers but can still change the planes they point to.
bool dc_add_all_planes_for_stream(const dc* dc, dc_stream_state* stream, dc_plane_state* const* plane_states,
                                  int plane_count, dc_state* context);
bool dc_is_stream_unchanged(const dc_stream_state* old_stream, const dc_stream_state* stream);
bool dc_is_stream_scaling_unchanged(const dc_stream_state* old_stream, const dc_stream_state* stream);
bool dc_resource_is_dsc_encoding_supported(const dc* dc);
dc_status dc_add_dsc_to_stream_resource(dc* dc, dc_state* state, dc_stream_state* stream);


// Validation.
dc_status dc_validate_global_state(dc* dc, dc_state* new_ctx, bool fast_validate);
// Receives no `dc_state`, so it can judge the stream only by itself; whether several streams fit
// together is a matter for `dc_validate_global_state`.
dc_status dc_validate_stream(dc* dc, dc_stream_state* stream);
dc_status dc_validate_plane(dc* dc, const dc_plane_state* plane_state);
// Whether the timing the firmware lit an eDP panel with equals `crtc_timing`,
// so the driver can take the display over without a mode set.
bool dc_validate_seamless_boot_timing(const dc* dc, const dc_sink* sink, dc_crtc_timing* crtc_timing);

// Core services.
struct crc_params;
struct dc_dmub_aux_payload;
struct dmub_notification;
struct i2c_command;
struct gpio_service;
struct dc_asic_state_clocks;

// Turns the raw interrupt identifiers into the source value that `dc_interrupt_set` and
// `dc_interrupt_ack` expect, so it comes first when an interrupt is handled.
dc_irq_source dc_interrupt_to_irq_source(dc* dc, u32 src_id, u32 ext_id);
bool dc_interrupt_set(dc* dc, dc_irq_source src, bool enable);
void dc_interrupt_ack(dc* dc, dc_irq_source src);

dc_stream_state* dc_link_find_stream(const dc* dc, const dc_link* link);
bool dc_stream_get_crtc_position(dc* dc, dc_stream_state** streams, int num_streams, unsigned int* v_pos,
                                 unsigned int* nom_v_pos);
bool dc_stream_get_last_used_drr_vtotal(dc* dc, dc_stream_state* stream, u32* refresh_rate);
bool dc_stream_configure_crc(dc* dc, dc_stream_state* stream, const crc_params* crc_window, bool enable,
                             bool continuous);
// Gives one value per colour component through the three pointers. CRC capture has to be enabled
// with `dc_stream_configure_crc` beforehand.
bool dc_stream_get_crc(dc* dc, dc_stream_state* stream, u32* r_cr, u32* g_y, u32* b_cb);
void dc_stream_set_dyn_expansion(dc* dc, dc_stream_state* stream, u32 option);
void dc_stream_set_dither_option(dc_stream_state* stream, dc_dither_option option);
bool dc_stream_set_gamut_remap(dc* dc, const dc_stream_state* stream);
bool dc_stream_program_csc_matrix(dc* dc, dc_stream_state* stream);

bool dc_submit_i2c(dc* dc, u32 link_index, i2c_command* cmd);
bool dc_submit_i2c_oem(dc* dc, i2c_command* cmd);

// `len` counts bytes, and EDID blocks are 128 bytes each, so a base block with one extension is
// 256. `dc_link_remove_remote_sink` is the counterpart.
dc_sink* dc_link_add_remote_sink(dc_link* link, const u8* edid, int len, const dc_sink_init_data* init_data);
void dc_link_remove_remote_sink(dc_link* link, dc_sink* sink);

bool dc_set_psr_allow_active(dc* dc, bool enable);
bool dc_is_plane_eligible_for_idle_optimizations(dc* dc, dc_plane_state* plane, dc_cursor_attributes* cursor_attr);
bool dc_is_dmcu_initialized(dc* dc);
dc_status dc_set_clock(dc* dc, dc_clock_type clock_type, u32 clk_khz, u32 stepping);
void dc_get_clock(dc* dc, dc_clock_type clock_type, dc_clock_config* clock_cfg);

// The clocks a state needs (kHz), in the order the state holds them.
struct dc_asic_state_clocks {
  // All fields are in kHz, so 600 MHz is 600000; scale when passing them to an interface that
  // takes MHz.
  u32 display_clk_khz;
  u32 dcf_clk_khz;
  u32 dram_clk_khz;
  u32 max_supported_dpp_clk_khz;
  u32 dpp_clk_khz;
  u32 soc_clk_khz;
  u32 dcf_deep_sleep_clk_khz;
  u32 fabric_clk_khz;
  u32 phy_clk_khz;
};
bool get_clock_requirements_for_state(dc_state* state, dc_asic_state_clocks* info);

void dc_lock_memory_clock_frequency(dc* dc);
void dc_unlock_memory_clock_frequency(dc* dc);
// One call serves both directions, chosen by `acquire`. The LUT and shaper are passed as pointers
// to pointers so the call can change the caller's own pointers, and a successful acquire needs a
// matching release.
bool dc_acquire_release_mpc_3dlut(dc* dc, bool acquire, dc_stream_state* stream, dc_3dlut** lut,
                                  dc_transfer_func** shaper);
bool dc_set_generic_gpio_for_stereo(bool enable, gpio_service* gpio_service);

// An AUX transaction the display manager hands the DMUB.
struct dc_dmub_aux_payload {
  bool i2c_over_aux;
  bool write;
  // The DisplayPort middle-of-transaction flag: for I2C over AUX it keeps the I2C transaction open
  // for the next request, so the last request of a sequence must clear it.
  bool mot;
  // Its meaning follows `i2c_over_aux`: an I2C device address when that is set, otherwise a 20-bit
  // DPCD address, at most 0xFFFFF.
  u32 address;
  // Bytes in `data`. A DisplayPort AUX transaction carries at most 16, so a 40-byte read takes
  // three requests of 16, 16 and 8.
  u32 length;
  u8* data;
};
bool dc_process_dmub_aux_transfer_async(dc* dc, u32 link_index, const dc_dmub_aux_payload* payload);
void dc_stat_get_dmub_notification(const dc* dc, dmub_notification* notify);
void dc_stat_get_dmub_dataout(const dc* dc, u32* dataout);

}  // namespace orv

// State commit and the plane and stream updates.
#include "drivers/gpu/drm/dov/display/dc/dc_update.h"
