// The pipe combiner (MPC): every output pixel processor has a blending tree
// of MPCCs, one per plane; each MPCC takes one DPP's pixels as its top
// layer and the MPCC below it as its bottom layer, and the topmost MPCC
// drives the OPP.  The shared block object, its MPCC records and tree, and
// the operations table that every DCN generation fills.
//
// Every operation is called with the display manager's Display Core lock
// held, never from interrupt context; only the idle waits poll (busy).
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_color_space.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hw_shared.h"

namespace orv {

struct dc_context;

inline constexpr int MAX_MPCC = 6;
inline constexpr int MAX_OPP = 6;
// The id meaning "no DPP", "no MPCC" or "no OPP" in the select registers.
inline constexpr u32 MPC_NONE_ID = 0xf;

// MPCC modes of the control register.
enum mpcc_mode : u32 {
  MPCC_MODE_TOP_LAYER_PASSTHROUGH = 1,
  MPCC_MODE_TOP_LAYER_ONLY = 2,
  MPCC_MODE_TOP_BOT_BLENDING = 3,
};

enum mpcc_alpha_blend_mode : u32 {
  MPCC_ALPHA_BLEND_MODE_PER_PIXEL_ALPHA = 0,
  MPCC_ALPHA_BLEND_MODE_PER_PIXEL_ALPHA_COMBINED_GLOBAL_GAIN = 1,
  MPCC_ALPHA_BLEND_MODE_GLOBAL_ALPHA = 2,
};

// The blending configuration last programmed into an MPCC.
struct mpcc_blnd_cfg {
  tg_color black_color;
  u32 alpha_mode;  // mpcc_alpha_blend_mode, 2 bits
  bool pre_multiplied_alpha;
  int global_gain;   // 0 .. 255
  int global_alpha;  // 0 .. 255
  bool overlap_only;
  // From DCN 2.0 on.
  int bottom_gain_mode;
  int background_color_bpc;
  int top_gain;
  int bottom_inside_gain;
  int bottom_outside_gain;
};

// Stereo mixing of an MPCC.
struct mpcc_sm_cfg {
  bool enable;
  int sm_mode;
  bool frame_alt;
  bool field_alt;
  int force_next_frame_porlarity;
  int force_next_field_polarity;
};

// One hardware MPCC.
struct mpcc {
  int mpcc_id;
  int dpp_id;         // MPC_NONE_ID without a DPP
  mpcc* mpcc_bot;     // next MPCC down the tree
  mpcc_blnd_cfg blnd_cfg;
  mpcc_sm_cfg sm_cfg;
  bool shared_bottom;  // later generations
};

// One OPP's blending tree: the list from opp_list through mpcc_bot, top
// of the stack first.
struct mpc_tree {
  int opp_id;
  mpcc* opp_list;
};

// Read back for the hardware-state log.
struct mpcc_state {
  u32 opp_id;
  u32 dpp_id;
  u32 bot_mpcc_id;
  u32 mode;
  u32 alpha_mode;
  u32 pre_multiplied_alpha;
  u32 overlap_only;
  u32 idle;
  u32 busy;
};

// Clamp limits of the output denormalisation.
struct mpc_denorm_clamp {
  int clamp_max_r_cr;
  int clamp_min_r_cr;
  int clamp_max_g_y;
  int clamp_min_g_y;
  int clamp_max_b_cb;
  int clamp_min_b_cb;
};

enum mpc_output_csc_mode : u32 {
  MPC_OUTPUT_CSC_DISABLE = 0,
  MPC_OUTPUT_CSC_COEF_A,
  MPC_OUTPUT_CSC_COEF_B,
};

// The output flow control of an OPP's MPC output (DCN 3.0 on): mode, and
// the count in the third word.
struct mpc_dwb_flow_control {
  int flow_ctrl_mode;
  int flow_ctrl_cnt0;
  int flow_ctrl_cnt1;
};

// A post-blend gamut remap (DCN 3.0 on): twelve 31.32 coefficients and the
// adjustment type (2: software matrix, else bypass).
struct mpc_grph_gamut_adjustment {
  fixed31_32 temperature_matrix[12];
  u32 gamut_adjust_type;
};

inline constexpr int MAX_DWB = 1;
inline constexpr int MAX_RMU = 3;

struct mpc_funcs;

// The block object every DCN generation shares.
struct mpc {
  const mpc_funcs* funcs;
  dc_context* ctx;
  mpcc mpcc_array[MAX_MPCC];
  // Colour state of later generations.
  pwl_params blender_params;
  bool cm_bypass_mode;
};

// Slot order is fixed; empty slots belong to later generations.
struct mpc_funcs {
  // Reads one MPCC's routing, mode and status.
  void (*read_mpcc_state)(mpc* mpc, int mpcc_inst, mpcc_state* s);
  // Inserts an MPCC above insert_above_mpcc (none: at the bottom); returns
  // the MPCC, or none when insert_above_mpcc is not in the tree.
  mpcc* (*insert_plane)(mpc* mpc, mpc_tree* tree, mpcc_blnd_cfg* blnd_cfg, mpcc_sm_cfg* sm_cfg,
                        mpcc* insert_above_mpcc, int dpp_id, int mpcc_id);
  void (*remove_mpcc)(mpc* mpc, mpc_tree* tree, mpcc* mpcc);
  void (*mpc_init)(mpc* mpc);
  void (*mpc_init_single_inst)(mpc* mpc, unsigned int mpcc_id);
  void (*update_blending)(mpc* mpc, mpcc_blnd_cfg* blnd_cfg, int mpcc_id);
  void (*cursor_lock)(mpc* mpc, int opp_id, bool lock);
  void (*insert_plane_to_secondary)(void);   // 7: later generations
  void (*remove_mpcc_from_secondary)(void);  // 8: later generations
  void (*slot9)(void);                       // 9: later generations
  mpcc* (*get_mpcc_for_dpp)(mpc_tree* tree, int dpp_id);
  // Asserts the MPCC is free, then polls its status for idle (busy, 1 us apart, up to 100000 times).
  void (*assert_idle_mpcc)(mpc* mpc, int id);
  void (*assert_mpcc_idle_before_connect)(mpc* mpc, int mpcc_id);
  void (*init_mpcc_list_from_hw)(mpc* mpc, mpc_tree* tree);
  void (*set_denorm)(mpc* mpc, int opp_id, u32 output_depth);  // dc_color_depth code
  void (*set_denorm_clamp)(mpc* mpc, int opp_id, mpc_denorm_clamp denorm_clamp);
  void (*set_output_csc)(mpc* mpc, int opp_id, const u16* regval, mpc_output_csc_mode ocsc_mode);
  void (*set_ocsc_default)(mpc* mpc, int opp_id, dc_color_space color_space, mpc_output_csc_mode ocsc_mode);
  void (*set_output_gamma)(mpc* mpc, int mpcc_id, const pwl_params* params);
  void (*power_on_ogam_lut)(mpc* mpc, int mpcc_id, bool power_on);
  // DCN 3.0 on.  Routes an MPCC's output to writeback unit dwb_id.
  void (*set_dwb_mux)(mpc* mpc, int dwb_id, int mpcc_id);
  void (*disable_dwb_mux)(mpc* mpc, int dwb_id);
  bool (*is_dwb_idle)(mpc* mpc, int dwb_id);
  // flow_control may be null.
  void (*set_output_rate_control)(mpc* mpc, int opp_id, bool enable, bool rate_2x_mode,
                                  mpc_dwb_flow_control* flow_control);
  void (*set_gamut_remap)(mpc* mpc, int mpcc_id, const mpc_grph_gamut_adjustment* adjust);
  // Null bypasses; true after a load.
  bool (*program_shaper)(mpc* mpc, const pwl_params* params, u32 rmu_idx);
  // The RMU bound to the MPCC, or -1 when it serves another MPCC.
  int (*acquire_rmu)(mpc* mpc, int mpcc_id, int rmu_idx);
  bool (*program_3dlut)(mpc* mpc, const tetrahedral_params* params, int rmu_idx);
  // The RMU released, or -1.
  int (*release_rmu)(mpc* mpc, int mpcc_id);
  int (*get_mpc_out_mux)(mpc* mpc, int opp_id);
  void (*set_bg_color)(mpc* mpc, tg_color* bg_color, int mpcc_id);
};

}  // namespace orv
