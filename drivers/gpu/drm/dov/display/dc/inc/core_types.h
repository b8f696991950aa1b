// The Display Core's validation state and the records it is made of: the
// hardware pipes (`pipe_ctx`), the resource context, the resource pool of a
// display generation with its operations table, and the table through which
// the common pool construct creates the shared objects.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/calcs/dcn_calcs.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dce_calcs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clk_src_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/scaler_data.h"
#include "include/kernel/refcount.h"

namespace orv {

struct dc;
struct dc_bios;
struct dc_context;
struct dc_init_data;
struct clk_mgr;
struct clk_bw_params;
struct display_mode_lib;
struct dce_hwseq;

// Hardware blocks; each block's own header defines it.
struct mem_input;
struct hubp;
struct input_pixel_processor;
struct transform;
struct dpp;
struct output_pixel_processor;
struct timing_generator;
struct stream_encoder;
struct hubbub;
struct mpc;
struct pp_smu_funcs;
struct dce_aux;
struct dce_i2c_hw;
struct dce_i2c_sw;
struct dwbc;
struct mcif_wb;
struct display_stream_compressor;
struct audio;
struct clock_source;
struct dccg;
struct irq_service;
struct abm;
struct dmcu;
struct dmub_psr;
struct ddc_service;
struct dc_3dlut;
struct resource_context;
struct resource_pool;
struct pipe_ctx;
struct dc_state;

inline constexpr u32 MAX_PIPES = 6;
inline constexpr u32 MAX_STREAMS = 6;
inline constexpr u32 MAX_PLANES_PER_STREAM = MAX_SURFACE_NUM;
inline constexpr u32 MAX_STREAM_ENCODERS = 12;
inline constexpr u32 MAX_AUDIOS = 6;
inline constexpr u32 MAX_CLOCK_SOURCES = 7;
inline constexpr u32 MAX_DIG_LINK_ENCODERS = 7;
inline constexpr u32 MAX_DDC = 6;
inline constexpr u32 MAX_MPC_3DLUTS = 3;
inline constexpr u32 NO_UNDERLAY_PIPE = 0xFFFFFFFF;

// Block counts of one display generation.
struct resource_caps {
  int num_timing_generator;
  int num_opp;
  int num_video_plane;
  int num_audio;
  int num_stream_encoder;
  int num_pll;
  int num_dwb;
  int num_ddc;
  int num_vmid;
  int num_dsc;
  unsigned int num_dig_link_enc;
  int num_mpc_3dlut;
};

// The pin straps the common construct reads.
struct resource_straps {
  u32 hdmi_disable;
  u32 dc_pinstraps_audio;
  u32 audio_stream_number;
};

struct audio_support {
  bool dp_audio;
  bool hdmi_audio_on_dongle;
  bool hdmi_audio_native;
};

// The generation's answers to the Display Core's resource questions.
struct link_init_data;
struct encoder_init_data;
struct panel_cntl_init_data;
struct link_encoder;
struct panel_cntl;

struct resource_funcs {
  void (*destroy)(resource_pool** pool);                                            // 0
  void (*link_init)(dc_link* link);                                                 // 1
  panel_cntl* (*panel_cntl_create)(const panel_cntl_init_data* panel_cntl_init);   // 2
  link_encoder* (*link_enc_create)(const encoder_init_data* init);                  // 3
  link_encoder* (*link_enc_create_minimal)(dc_context* ctx, engine_id eng_id);      // 4
  bool (*validate_bandwidth)(dc* dc, dc_state* context, bool fast_validate);        // 5
  void (*calculate_wm_and_dlg)(dc* dc, dc_state* context, void* pipes, int pipe_cnt,
                               int vlevel);                                         // 6
  void (*update_soc_for_wm_a)(dc* dc, dc_state* context);                           // 7
  int (*populate_dml_pipes)(dc* dc, dc_state* context, void* pipes,
                            bool fast_validate);                                    // 8
  void (*link_encs_assign)(dc* dc, dc_state* state, dc_stream_state* streams[],
                           u8 stream_count);                                        // 9
  void (*link_enc_unassign)(dc_state* state, dc_stream_state* stream);              // 10
  dc_status (*validate_global)(dc* dc, dc_state* context);                          // 11
  pipe_ctx* (*acquire_idle_pipe_for_layer)(dc_state* context, const resource_pool* pool,
                                           dc_stream_state* stream);                // 12
  dc_status (*validate_plane)(const dc_plane_state* plane_state, struct dc_caps* caps);  // 13
  dc_status (*add_stream_to_ctx)(dc* dc, dc_state* new_ctx, dc_stream_state* dc_stream);  // 14
  dc_status (*remove_stream_from_ctx)(dc* dc, dc_state* new_ctx,
                                      dc_stream_state* stream);                     // 15
  dc_status (*patch_unknown_plane_state)(dc_plane_state* plane_state);              // 16
  stream_encoder* (*find_first_free_match_stream_enc_for_link)(
      resource_context* res_ctx, const resource_pool* pool, dc_stream_state* stream);  // 17
  void (*populate_dml_writeback_from_context)(dc* dc, resource_context* res_ctx,
                                              void* pipes);                         // 18
  void (*set_mcif_arb_params)(dc* dc, dc_state* context, void* pipes, int pipe_cnt);  // 19
  void (*update_bw_bounding_box)(dc* dc, clk_bw_params* bw_params);                // 20
  bool (*acquire_post_bldn_3dlut)(resource_context* res_ctx, const resource_pool* pool,
                                  int mpcc_id, dc_3dlut** lut,
                                  dc_transfer_func** shaper);                       // 21
  bool (*release_post_bldn_3dlut)(resource_context* res_ctx, const resource_pool* pool,
                                  dc_3dlut** lut, dc_transfer_func** shaper);       // 22
  dc_status (*add_dsc_to_stream_resource)(dc* dc, dc_state* state,
                                          dc_stream_state* stream);                 // 23
};

// What the common pool construct creates through the generation.
struct resource_create_funcs {
  void (*read_dce_straps)(dc_context* ctx, resource_straps* straps);
  audio* (*create_audio)(dc_context* ctx, unsigned int inst);
  stream_encoder* (*create_stream_encoder)(engine_id eng_id, dc_context* ctx);
  dce_hwseq* (*create_hwseq)(dc_context* ctx);
};

struct resource_pool {
  mem_input* mis[MAX_PIPES];
  hubp* hubps[MAX_PIPES];
  input_pixel_processor* ipps[MAX_PIPES];
  transform* transforms[MAX_PIPES];
  dpp* dpps[MAX_PIPES];
  output_pixel_processor* opps[MAX_PIPES];
  timing_generator* timing_generators[MAX_PIPES];
  stream_encoder* stream_enc[MAX_STREAM_ENCODERS];
  struct hubbub* hubbub;
  struct mpc* mpc;
  pp_smu_funcs* pp_smu;
  dce_aux* engines[MAX_DDC];
  dce_i2c_hw* hw_i2cs[MAX_DDC];
  dce_i2c_sw* sw_i2cs[MAX_DDC];
  bool i2c_hw_buffer_in_use;

  struct dwbc* dwbc[MAX_DWB_PIPES];
  struct mcif_wb* mcif_wb[MAX_DWB_PIPES];
  struct {
    u8 gsl_0 : 1;
    u8 gsl_1 : 1;
    u8 gsl_2 : 1;
  } gsl_groups;

  display_stream_compressor* dscs[MAX_PIPES];

  unsigned int pipe_count;
  unsigned int underlay_pipe_index;  // NO_UNDERLAY_PIPE when none
  unsigned int stream_enc_count;

  link_encoder* link_encoders[MAX_DIG_LINK_ENCODERS];  // indexed by engine, DIG A first
  unsigned int dig_link_enc_count;

  struct {
    unsigned int xtalin_clock_inKhz;
    unsigned int dccg_ref_clock_inKhz;
    unsigned int dchub_ref_clock_inKhz;
  } ref_clocks;
  unsigned int timing_generator_count;
  unsigned int mpcc_count;

  unsigned int writeback_pipe_count;
  clock_source* dp_clock_source;

  clock_source* clock_sources[MAX_CLOCK_SOURCES];
  unsigned int clk_src_count;

  audio* audios[MAX_AUDIOS];
  unsigned int audio_count;
  struct audio_support audio_support;

  struct dccg* dccg;
  irq_service* irqs;

  struct abm* abm;
  struct dmcu* dmcu;
  dmub_psr* psr;

  struct abm* multiple_abms[MAX_PIPES];

  const resource_funcs* funcs;
  const resource_caps* res_cap;

  ddc_service* oem_device;

  dc_3dlut* mpc_lut[MAX_MPC_3DLUTS];
  dc_transfer_func* mpc_shaper[MAX_MPC_3DLUTS];
};

// Front-end bandwidth figures of a pipe.
struct dcn_fe_bandwidth {
  int dppclk_khz;
};

struct plane_resource {
  scaler_data scl_data;
  struct hubp* hubp;
  mem_input* mi;
  input_pixel_processor* ipp;
  transform* xfm;
  struct dpp* dpp;
  u8 mpcc_inst;
  dcn_fe_bandwidth bw;
};

struct stream_resource {
  output_pixel_processor* opp;
  display_stream_compressor* dsc;
  timing_generator* tg;
  stream_encoder* stream_enc;
  struct audio* audio;

  pixel_clk_params pix_clk_params;
  struct encoder_info_frame encoder_info_frame;

  struct abm* abm;
  // 0 = no global swap lock group; 1 to 3 the group.
  u8 gsl_group;
};

// What changed on a pipe since its last programming.
union pipe_update_flags {
  struct {
    u32 enable : 1;
    u32 disable : 1;
    u32 odm : 1;
    u32 global_sync : 1;
    u32 opp_changed : 1;
    u32 tg_changed : 1;
    u32 mpcc : 1;
    u32 dppclk : 1;
    u32 hubp_interdependent : 1;
    u32 hubp_rq_dlg_ttu : 1;
    u32 gamut_remap : 1;
    u32 scaler : 1;
    u32 viewport : 1;
    u32 plane_changed : 1;
    u32 det_size : 1;
    u32 reserved : 17;
  } bits;
  u32 raw;
};

// One hardware pipe of a validation state.
struct pipe_ctx {
  dc_plane_state* plane_state;
  dc_stream_state* stream;

  plane_resource plane_res;
  stream_resource stream_res;

  struct clock_source* clock_source;
  struct pll_settings pll_settings;

  u8 pipe_idx;

  pipe_ctx* top_pipe;
  pipe_ctx* bottom_pipe;
  pipe_ctx* next_odm_pipe;
  pipe_ctx* prev_odm_pipe;

  pipe_update_flags update_flags;
  struct dwbc* dwbc;
  struct mcif_wb* mcif_wb;
  bool vtp_locked;
  int det_buffer_size_kb;
  bool unbounded_req;

  // Register images and deadline parameters the DCN bandwidth validation
  // computes for the pipe (plain mode-library records).
  dml_rq_regs rq_regs;
  dml_dlg_regs dlg_regs;
  dml_ttu_regs ttu_regs;
  dml_pipe_dest_params pipe_dlg_param;
  // DCN 3.0: a pattern generator turned on while the timing generator was
  // locked; the pipe's HUBPs are to be blanked once it unlocks.
  bool dpg_blank_pending;
};

// Which DIG engine each stream slot uses (flexible links only).
struct display_endpoint_id {
  graphics_object_id link_id;
  display_endpoint_type ep_type;
};

struct link_enc_assignment {
  bool valid;
  display_endpoint_id ep_id;
  engine_id eng_id;
};

struct resource_context {
  struct pipe_ctx pipe_ctx[MAX_PIPES];
  bool is_stream_enc_acquired[MAX_STREAM_ENCODERS];
  bool is_audio_acquired[MAX_AUDIOS];
  u8 clock_source_ref_count[MAX_CLOCK_SOURCES];
  u8 dp_clock_source_ref_count;
  bool is_dsc_acquired[MAX_PIPES];
  link_enc_assignment link_enc_assignments[MAX_PIPES];
  engine_id link_enc_avail[MAX_DIG_LINK_ENCODERS];
  bool is_mpc_3dlut_acquired[MAX_PIPES];
};

// Bandwidth results of a state: the clock set with its watermarks, the DCE
// bandwidth results and the state's own copy of the mode library.  Their
// owners add them here as their records land.
// DCE bandwidth results: what the DCE clock managers program and report.
struct dce_bw_output {
  bool cpuc_state_change_enable;
  bool cpup_state_change_enable;
  bool stutter_mode_enable;
  bool nbp_state_change_enable;
  bool all_displays_in_sync;
  int sclk_khz;
  int sclk_deep_sleep_khz;
  int yclk_khz;
  int dispclk_khz;
  int blackout_recovery_time_us;
  // The marks of each pipe that the DCE bandwidth validation computed.
  dce_watermarks urgent_wm_ns[MAX_PIPES];
  dce_watermarks stutter_exit_wm_ns[MAX_PIPES];
  dce_watermarks stutter_entry_wm_ns[MAX_PIPES];
  dce_watermarks nbp_state_change_wm_ns[MAX_PIPES];
};
// Arbitration of the memory interface that writes a writeback's frames.
struct mcif_arb_params {
  u32 time_per_pixel;        // 1/16 ns
  u32 cli_watermark[4];      // urgent watermark (ns) of sets A to D
  u32 pstate_watermark[4];   // memory-clock switch watermark (ns) of sets A to D
  u32 arbitration_slice;
  u32 slice_lines;
  u32 max_scaled_time;       // units of time_per_pixel
  u32 dram_speed_change_duration;   // DCN 3.0 on
};

// DCN bandwidth results: the clocks the state needs.
struct dcn_bw_output {
  dc_clocks clk;
  dcn_watermark_set watermarks;
  mcif_arb_params mcif_wb_arb[MAX_DWB_PIPES];
  u32 compbuf_size_kb;
};
union bw_output {
  dcn_bw_output dcn;
  dce_bw_output dce;
};
struct bw_context {
  u32 reserved;
  bw_output bw;
  display_mode_lib dml;  // the state's own copy of the Display Core's instance
};

// Figures of a validated state that the commit's power decisions read.
struct dc_perf_params {
  int stutter_period_us;   // DCN 3.0 on
};

// One complete display configuration.
struct dc_state {
  dc_stream_state* streams[MAX_STREAMS];  // densely packed; one reference each
  u8 stream_count;
  u8 stream_mask;  // bit i: pipe i carries a stream (set at commit)
  dc_stream_status stream_status[MAX_STREAMS];  // parallel to streams

  resource_context res_ctx;

  bw_context bw_ctx;
  dm_pp_display_configuration pp_display_cfg;   // DCE: what the power management was last given

  struct clk_mgr* clk_mgr;

  refcount_t refcount;

  // The DCN 1.0 bandwidth calculation's working record for this state.
  dcn_calc_vars dcn_bw_vars;

  dc_perf_params perf_params;
};

}  // namespace orv
