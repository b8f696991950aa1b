// The DCN 1.0 pipe combiner, also the record and tree logic of DCN 2.0:
// its register and field records (filled by the pool) and operations.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_cm_common.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"

namespace orv {

// Register numbers; 0 where the generation (or this instance count) has
// no such register.
struct dcn_mpc_registers {
  // Arrays up to the OPP group are indexed by MPCC id. This one selects the DPP that feeds the top
  // input, or MPC_NONE_ID for a detached MPCC.
  u32 MPCC_TOP_SEL[MAX_MPCC];
  // Holds the id of the MPCC below, mirroring mpcc_bot in the record; the two must change
  // together.
  u32 MPCC_BOT_SEL[MAX_MPCC];
  // Names the OPP whose tree the MPCC belongs to; reading the state back relies on it to sort
  // MPCCs into trees.
  u32 MPCC_OPP_ID[MAX_MPCC];
  // Given the same OPP id as MPCC_OPP_ID on insertion and cleared together with it.
  u32 MPCC_UPDATE_LOCK_SEL[MAX_MPCC];
  // Carries both the mode and the blending fields, which are written at different times, so
  // writers must preserve the other bits.
  u32 MPCC_CONTROL[MAX_MPCC];
  u32 MPCC_STATUS[MAX_MPCC];
  // The three background registers matter only for the bottommost MPCC of a chain, the one whose
  // colour shows.
  u32 MPCC_BG_G_Y[MAX_MPCC];
  u32 MPCC_BG_R_CR[MAX_MPCC];
  u32 MPCC_BG_B_CB[MAX_MPCC];
  u32 MPCC_SM_CONTROL[MAX_MPCC];
  // DCN 2.0.
  u32 MPCC_TOP_GAIN[MAX_MPCC];
  u32 MPCC_BOT_GAIN_INSIDE[MAX_MPCC];
  u32 MPCC_BOT_GAIN_OUTSIDE[MAX_MPCC];
  u32 MPCC_MEM_PWR_CTRL[MAX_MPCC];
  u32 MPCC_OGAM_MODE[MAX_MPCC];
  u32 MPCC_OGAM_LUT_RAM_CONTROL[MAX_MPCC];
  u32 MPCC_OGAM_LUT_INDEX[MAX_MPCC];
  u32 MPCC_OGAM_LUT_DATA[MAX_MPCC];
  // Two register sets per MPCC, one for each curve RAM; the field layout, MPCC_OGAM_REGION, is
  // held once.
  cm_curve_regs MPCC_OGAM_RAMA[MAX_MPCC];
  cm_curve_regs MPCC_OGAM_RAMB[MAX_MPCC];
  // Per OPP.
  u32 MUX[MAX_OPP];
  u32 CUR[MAX_OPP];  // cursor update lock
  // Indexed by OPP id like MUX and CUR, as are the arrays from here to CSC_C33_C34_B.
  u32 DENORM_CONTROL[MAX_OPP];
  u32 DENORM_CLAMP_G_Y[MAX_OPP];
  u32 DENORM_CLAMP_B_CB[MAX_OPP];
  u32 CSC_MODE[MAX_OPP];
  u32 CSC_C11_C12_A[MAX_OPP];
  u32 CSC_C33_C34_A[MAX_OPP];
  u32 CSC_C11_C12_B[MAX_OPP];
  u32 CSC_C33_C34_B[MAX_OPP];
  // A single index and data pair for the whole block, not one per OPP.
  u32 MPC_OCSC_TEST_DEBUG_INDEX;
  u32 MPC_OCSC_TEST_DEBUG_DATA;
  // DCN 3.0.
  u32 MPCC_GAMUT_REMAP_MODE[MAX_MPCC];
  u32 MPC_GAMUT_REMAP_C11_C12_A[MAX_MPCC];
  u32 MPC_GAMUT_REMAP_C33_C34_A[MAX_MPCC];
  u32 MPC_GAMUT_REMAP_C11_C12_B[MAX_MPCC];
  u32 MPC_GAMUT_REMAP_C33_C34_B[MAX_MPCC];
  // Indexed by DWB, with its own bound MAX_DWB.
  u32 DWB_MUX[MAX_DWB];
  u32 MPC_OUT_CSC_COEF_FORMAT;
  // One register for all RMUs; they are told apart by field, as in MPC_RMU0_MUX and MPC_RMU1_MUX.
  u32 MPC_RMU_CONTROL;
  u32 MPC_RMU_MEM_PWR_CTRL;
  // From here on the index is the RMU, bounded by MAX_RMU, and not an MPCC or OPP id.
  u32 SHAPER_CONTROL[MAX_RMU];
  u32 SHAPER_LUT_WRITE_EN_MASK[MAX_RMU];
  u32 SHAPER_LUT_INDEX[MAX_RMU];
  u32 SHAPER_LUT_DATA[MAX_RMU];
  u32 SHAPER_RAMA_START_CNTL_B[MAX_RMU];  // start B, G, R, end B, G, R, consecutive
  u32 SHAPER_RAMA_REGION_0_1[MAX_RMU];
  u32 SHAPER_RAMA_REGION_32_33[MAX_RMU];
  u32 SHAPER_RAMB_START_CNTL_B[MAX_RMU];
  u32 SHAPER_RAMB_REGION_0_1[MAX_RMU];
  u32 SHAPER_RAMB_REGION_32_33[MAX_RMU];
  u32 RMU_3DLUT_MODE[MAX_RMU];
  u32 RMU_3DLUT_INDEX[MAX_RMU];
  u32 RMU_3DLUT_DATA[MAX_RMU];
  u32 RMU_3DLUT_DATA_30BIT[MAX_RMU];
  u32 RMU_3DLUT_READ_WRITE_CONTROL[MAX_RMU];
};

// Fields (shift and mask); mask 0 where the generation lacks the field.
struct dcn_mpc_fields {
  // A field is described once and serves every instance: this entry fits MPCC_TOP_SEL[0] as well
  // as MPCC_TOP_SEL[3]. Names match the register record in places, but these are shifts and masks,
  // not register numbers.
  dc_reg_field MPCC_TOP_SEL;
  dc_reg_field MPCC_BOT_SEL;
  dc_reg_field MPCC_OPP_ID;
  dc_reg_field MPCC_UPDATE_LOCK_SEL;
  // Must agree with the links: top-and-bottom blending while an MPCC lies below, a top-layer mode
  // when none does.
  dc_reg_field MPCC_MODE;
  dc_reg_field MPCC_ALPHA_BLND_MODE;
  dc_reg_field MPCC_ALPHA_MULTIPLIED_MODE;
  dc_reg_field MPCC_BLND_ACTIVE_OVERLAP_ONLY;
  dc_reg_field MPCC_GLOBAL_ALPHA;
  dc_reg_field MPCC_GLOBAL_GAIN;
  dc_reg_field MPCC_BG_BPC;
  dc_reg_field MPCC_BOT_GAIN_MODE;
  // Idle and busy are separate bits, and the check before connecting expects idle 1 and busy 0.
  dc_reg_field MPCC_IDLE;
  dc_reg_field MPCC_BUSY;
  dc_reg_field MPCC_DISABLED;
  // Background components are 12 bits wide, so 10-bit colours are shifted left by 2 before they go
  // in.
  dc_reg_field MPCC_BG_G_Y;
  dc_reg_field MPCC_BG_R_CR;
  dc_reg_field MPCC_BG_B_CB;
  // The stereo mix fields share MPCC_SM_CONTROL and are written together, only when an insertion
  // passes a stereo config.
  dc_reg_field MPCC_SM_EN;
  dc_reg_field MPCC_SM_MODE;
  dc_reg_field MPCC_SM_FRAME_ALT;
  dc_reg_field MPCC_SM_FIELD_ALT;
  dc_reg_field MPCC_SM_FORCE_NEXT_FRAME_POL;
  dc_reg_field MPCC_SM_FORCE_NEXT_TOP_POL;
  dc_reg_field MPCC_TOP_GAIN;
  dc_reg_field MPCC_BOT_GAIN_INSIDE;
  dc_reg_field MPCC_BOT_GAIN_OUTSIDE;
  dc_reg_field MPCC_OGAM_MEM_PWR_FORCE;
  dc_reg_field MPCC_OGAM_MODE;
  dc_reg_field MPCC_OGAM_LUT_WRITE_EN_MASK;
  dc_reg_field MPCC_OGAM_LUT_RAM_SEL;
  dc_reg_field MPCC_OGAM_CONFIG_STATUS;
  dc_reg_field MPCC_OGAM_LUT_INDEX;
  dc_reg_field MPCC_OGAM_LUT_DATA;
  cm_curve_fields MPCC_OGAM_REGION;
  // Takes the id of the topmost MPCC of the OPP's tree, or MPC_NONE_ID when the tree is empty.
  dc_reg_field MPC_OUT_MUX;
  // Written as 1 to lock and 0 to unlock, in the CUR register of the OPP.
  dc_reg_field CUR_VUPDATE_LOCK_SET;
  dc_reg_field MPC_OUT_DENORM_MODE;
  dc_reg_field MPC_OUT_DENORM_CLAMP_MAX_R_CR;
  dc_reg_field MPC_OUT_DENORM_CLAMP_MIN_R_CR;
  dc_reg_field MPC_OUT_DENORM_CLAMP_MAX_G_Y;
  dc_reg_field MPC_OUT_DENORM_CLAMP_MIN_G_Y;
  dc_reg_field MPC_OUT_DENORM_CLAMP_MAX_B_CB;
  dc_reg_field MPC_OUT_DENORM_CLAMP_MIN_B_CB;
  dc_reg_field MPC_OCSC_MODE;
  dc_reg_field MPC_OCSC_C11_A;
  dc_reg_field MPC_OCSC_C12_A;
  dc_reg_field MPC_OCSC_TEST_DEBUG_DATA_STATUS;
  // DCN 3.0.
  dc_reg_field MPCC_OGAM_MEM_PWR_EN;
  dc_reg_field MPCC_OGAM_MEM_PWR_STATE;
  dc_reg_field MPCC_GAMUT_REMAP_MODE;
  dc_reg_field MPCC_GAMUT_REMAP_MODE_CURRENT;
  dc_reg_field MPCC_OGAM_SELECT;
  dc_reg_field MPCC_OGAM_MODE_CURRENT;
  dc_reg_field MPCC_OGAM_SELECT_CURRENT;
  // A second curve layout beside MPCC_OGAM_REGION, so code must take the one that belongs to its
  // generation.
  cm_curve_fields MPCC_OGAM3_REGION;
  dc_reg_field MPC_OUT_RATE_CONTROL_DISABLE;
  dc_reg_field MPC_OUT_RATE_CONTROL;
  dc_reg_field MPC_OUT_FLOW_CONTROL_MODE;
  dc_reg_field MPC_OUT_FLOW_CONTROL_COUNT;
  dc_reg_field MPC_DWB_MUX;
  dc_reg_field MPC_DWB_MUX_STATUS;
  // The RMU number is part of the field name here because both RMUs share a register; the shaper
  // and 3D LUT fields further down need none, as their registers are arrays.
  dc_reg_field MPC_RMU0_MUX;
  dc_reg_field MPC_RMU0_MUX_STATUS;
  dc_reg_field MPC_RMU1_MUX;
  dc_reg_field MPC_RMU1_MUX_STATUS;
  dc_reg_field MPC_RMU0_MEM_PWR_EN;
  dc_reg_field MPC_RMU0_MEM_PWR_FORCE;
  dc_reg_field MPC_RMU0_SHAPER_MEM_PWR_STATE;
  dc_reg_field MPC_RMU0_3DLUT_MEM_PWR_STATE;
  dc_reg_field MPC_RMU1_MEM_PWR_EN;
  dc_reg_field MPC_RMU1_MEM_PWR_FORCE;
  dc_reg_field MPC_RMU1_SHAPER_MEM_PWR_STATE;
  dc_reg_field MPC_RMU1_3DLUT_MEM_PWR_STATE;
  dc_reg_field MPC_RMU_SHAPER_LUT_MODE;
  dc_reg_field MPC_RMU_SHAPER_MODE_CURRENT;
  dc_reg_field MPC_RMU_SHAPER_LUT_WRITE_EN_MASK;
  dc_reg_field MPC_RMU_SHAPER_LUT_WRITE_SEL;
  dc_reg_field MPC_RMU_SHAPER_LUT_INDEX;
  dc_reg_field MPC_RMU_SHAPER_LUT_DATA;
  cm_curve_fields MPC_RMU_SHAPER_REGION;
  dc_reg_field MPC_RMU_3DLUT_MODE;
  dc_reg_field MPC_RMU_3DLUT_SIZE;
  dc_reg_field MPC_RMU_3DLUT_MODE_CURRENT;
  dc_reg_field MPC_RMU_3DLUT_INDEX;
  dc_reg_field MPC_RMU_3DLUT_DATA0;
  dc_reg_field MPC_RMU_3DLUT_DATA1;
  dc_reg_field MPC_RMU_3DLUT_DATA_30BIT;
  dc_reg_field MPC_RMU_3DLUT_RAM_SEL;
  dc_reg_field MPC_RMU_3DLUT_30BIT_EN;
  dc_reg_field MPC_RMU_3DLUT_WRITE_EN_MASK;
};

// DCN 1.0 and 2.0 pipe combiner; the mpc comes first.
struct dcn10_mpc {
  // Has to stay the first member, since TO_DCN10_MPC converts the pointer without adjusting it.
  struct mpc base;
  // Bit i stands for MPCC i, so MPCCs 0 and 2 in use give 5. Insertion and read-back set bits,
  // removal clears them, and mpc1_init clears the whole mask.
  int mpcc_in_use_mask;
  // Number of MPCCs the hardware block has; must not exceed MAX_MPCC, the size of the arrays it
  // bounds.
  int num_mpcc;
  // Borrowed and read-only, like mpc_fields; the object does not free either of them.
  const dcn_mpc_registers* mpc_regs;
  const dcn_mpc_fields* mpc_fields;  // shift and mask of each field
};

// Valid only for an mpc that is the base of a dcn10_mpc; nothing checks this at run time.
inline dcn10_mpc* TO_DCN10_MPC(mpc* m) { return reinterpret_cast<dcn10_mpc*>(m); }

// Installs the DCN 1.0 table, the context, the records and the count;
// clears the in-use mask and resets the six MPCC records.
void dcn10_mpc_construct(dcn10_mpc* mpc10, dc_context* ctx, const dcn_mpc_registers* mpc_regs,
                         const dcn_mpc_fields* mpc_fields, int num_mpcc);

// The operations DCN 2.0 reuses.
void mpc1_read_mpcc_state(mpc* mpc, int mpcc_inst, mpcc_state* s);
// Returns the record of the new MPCC, which stays part of the mpc, or null if insert_above_mpcc is
// not in the tree. sm_cfg may be null; blnd_cfg is needed.
mpcc* mpc1_insert_plane(mpc* mpc, mpc_tree* tree, mpcc_blnd_cfg* blnd_cfg, mpcc_sm_cfg* sm_cfg,
                        mpcc* insert_above_mpcc, int dpp_id, int mpcc_id);
// The record is not freed; once removed from its tree, it can be inserted again under the same id.
void mpc1_remove_mpcc(mpc* mpc, mpc_tree* tree, mpcc* mpcc);
void mpc1_init(mpc* mpc);
// Resets one MPCC and also clears the mux of the OPP it was attached to.
void mpc1_mpc_init_single_inst(mpc* mpc, unsigned int mpcc_id);
void mpc1_update_blending(mpc* mpc, mpcc_blnd_cfg* blnd_cfg, int mpcc_id);
void mpc1_cursor_lock(mpc* mpc, int opp_id, bool lock);
mpcc* mpc1_get_mpcc_for_dpp(mpc_tree* tree, int dpp_id);
// Can block while it waits, unlike the check before connecting, which reads the status once.
void mpc1_assert_idle_mpcc(mpc* mpc, int id);
void mpc1_assert_mpcc_idle_before_connect(mpc* mpc, int mpcc_id);
// Sets tree->opp_list only when the MPCC selected by the mux also reports this OPP and a top
// input.
void mpc1_init_mpcc_list_from_hw(mpc* mpc, mpc_tree* tree);
int mpc1_get_mpc_out_mux(mpc* mpc, int opp_id);
// Any MPCC of the chain may be passed; the walk downwards finds the one to program.
void mpc1_set_background_color(mpc* mpc, tg_color* bg_color, int mpcc_id);
mpcc* mpc1_get_mpcc(mpc* mpc, int mpcc_id);
void mpc1_reset_mpcc(mpcc* mpcc, int mpcc_id);

}  // namespace orv
