// The DCN 2.0 pipe combiner: the DCN 1.0 trees with wider blending and the
// per-OPP output stage (output CSC, output gamma per MPCC, denormalise).
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_mpc.h"

namespace orv {

// The DCN 2.0 table; MPCC records reset with the DCN 2.0 gains.
void dcn20_mpc_construct(dcn10_mpc* mpc20, dc_context* ctx, const dcn_mpc_registers* mpc_regs,
                         const dcn_mpc_fields* mpc_fields, int num_mpcc);

// The register numbers of the DCN 2.0 MPC in a display segment at
// `segment_base` (dword offset), for `num_mpcc` MPCCs and `num_opp` OPPs,
// and the field record.
void dcn20_mpc_regs_init(dcn_mpc_registers* regs, u32 segment_base, int num_mpcc, int num_opp);
extern const dcn_mpc_fields dcn20_mpc_fields;

void mpc2_update_blending(mpc* mpc, mpcc_blnd_cfg* blnd_cfg, int mpcc_id);
mpcc* mpc2_get_mpcc_for_dpp(mpc_tree* tree, int dpp_id);
void mpc2_assert_idle_mpcc(mpc* mpc, int id);
void mpc2_assert_mpcc_idle_before_connect(mpc* mpc, int mpcc_id);
void mpc2_set_denorm(mpc* mpc, int opp_id, u32 output_depth);
void mpc2_set_denorm_clamp(mpc* mpc, int opp_id, mpc_denorm_clamp denorm_clamp);
void mpc2_set_output_csc(mpc* mpc, int opp_id, const u16* regval, mpc_output_csc_mode ocsc_mode);
void mpc2_set_ocsc_default(mpc* mpc, int opp_id, dc_color_space color_space, mpc_output_csc_mode ocsc_mode);
void mpc2_set_output_gamma(mpc* mpc, int mpcc_id, const pwl_params* params);
void mpc2_power_on_ogam_lut(mpc* mpc, int mpcc_id, bool power_on);

}  // namespace orv
