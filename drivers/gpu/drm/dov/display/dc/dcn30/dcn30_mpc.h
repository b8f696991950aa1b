// The DCN 3.0 pipe combiner: the DCN 1.0 and 2.0 trees and blending, with
// per-MPCC output gamma and gamut remap, per-OPP output CSC and rate
// control, writeback routing and the RMUs (a shaper and a 3D table each,
// attached to one MPCC at a time).  Every operation runs under the Display
// Core lock; the memory power waits are short register polls.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_mpc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_cm_common.h"

namespace orv {

// The DCN 1.0 record (its register and field records hold the DCN 3.0
// registers too) and the RMU count; the MPC's output-gamma curve is the
// base's blender_params.
struct dcn30_mpc {
  dcn10_mpc mpc10;
  int num_rmu;
};

inline dcn30_mpc* TO_DCN30_MPC(mpc* m) { return reinterpret_cast<dcn30_mpc*>(m); }

// Installs the DCN 3.0 table, the context, the records and the counts, and
// resets the six MPCC records.  The object comes zero-filled.
void mpc3_construct(dcn30_mpc* mpc30, dc_context* ctx, const dcn_mpc_registers* mpc_regs,
                    const dcn_mpc_fields* mpc_fields, int num_mpcc, int num_rmu);

// The register numbers of the DCN 3.0 MPC in a display segment at
// `segment_base`, and its field record (filled once by the pool).
void dcn30_mpc_regs_init(dcn_mpc_registers* regs, u32 segment_base, int num_mpcc, int num_opp, int num_rmu);
void dcn30_mpc_fields_init(dcn_mpc_fields* fields);

void mpc3_init(mpc* mpc);
void mpc3_set_output_csc(mpc* mpc, int opp_id, const u16* regval, mpc_output_csc_mode ocsc_mode);
void mpc3_set_ocsc_default(mpc* mpc, int opp_id, dc_color_space color_space, mpc_output_csc_mode ocsc_mode);
void mpc3_set_gamut_remap(mpc* mpc, int mpcc_id, const mpc_grph_gamut_adjustment* adjust);
void mpc3_set_dwb_mux(mpc* mpc, int dwb_id, int mpcc_id);
void mpc3_disable_dwb_mux(mpc* mpc, int dwb_id);
bool mpc3_is_dwb_idle(mpc* mpc, int dwb_id);
void mpc3_set_output_rate_control(mpc* mpc, int opp_id, bool enable, bool rate_2x_mode,
                                  mpc_dwb_flow_control* flow_control);
int mpc3_acquire_rmu(mpc* mpc, int mpcc_id, int rmu_idx);
int mpc3_release_rmu(mpc* mpc, int mpcc_id);

// Colour stages (dcn30_mpc_cm).
void mpc3_set_output_gamma(mpc* mpc, int mpcc_id, const pwl_params* params);
void mpc3_power_on_ogam_lut(mpc* mpc, int mpcc_id, bool power_on);
bool mpc3_program_shaper(mpc* mpc, const pwl_params* params, u32 rmu_idx);
bool mpc3_program_3dlut(mpc* mpc, const tetrahedral_params* params, int rmu_idx);
void mpc3_power_on_shaper_3dlut(mpc* mpc, u32 rmu_idx, bool power_on);

// Bit 5 of the memory low-power debug byte: the MPC memories.
bool mpc3_low_power(const dc_context* ctx);

}  // namespace orv
