// DCN 3.0 pipe combiner: construct, operations table, init with memory
// power, output CSC, gamut remap, writeback routing, rate control and the
// RMU routing.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_mpc.h"

#include "drivers/gpu/drm/dov/display/dc/basics/conversion.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_reg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_helpers.h"
#include "include/drm/drm_print.h"

namespace orv {

// Routes and converts colour in the DCN 3.0 pipe combiner by register writes. Construct installs
// the operations table and resets the software MPCC records, and init then prepares the hardware
// and may force idle memories into low power. Colour matrices are kept in two coefficient sets,
// and gamut remap loads the set not in use before switching to it. Writeback and RMU routing go
// through mux registers whose status fields, not software state, tell who is connected.
#define CTX mpc30->mpc10.base.ctx
#define REG(r) mpc30->mpc10.mpc_regs->r
#define FN(f) mpc30->mpc10.mpc_fields->f

// A null context or a context without a dc counts as low power off, so callers need no check of
// their own.
bool mpc3_low_power(const dc_context* ctx) {
  const dc* d = ctx ? ctx->dc : nullptr;
  return d && (d->debug.mem_low_power_bits & 0x20) != 0;
}

// The DCN 1.0 init runs in every case; the memory forcing after it depends on the low-power debug
// bit.
void mpc3_init(mpc* mpc) {
  dcn30_mpc* mpc30 = TO_DCN30_MPC(mpc);
  mpc1_init(mpc);
  if (!mpc3_low_power(CTX)) return;
  // A zero mask means the field record lacks the field, so the write is skipped. Both RMU fields
  // must exist, otherwise neither RMU is forced.
  if (FN(MPC_RMU0_MEM_PWR_FORCE).mask && FN(MPC_RMU1_MEM_PWR_FORCE).mask) {
    REG_UPDATE(MPC_RMU_MEM_PWR_CTRL, MPC_RMU0_MEM_PWR_FORCE, 3);
    REG_UPDATE(MPC_RMU_MEM_PWR_CTRL, MPC_RMU1_MEM_PWR_FORCE, 3);
  }
  // The second bound keeps the index inside the register array even if num_mpcc is larger.
  if (FN(MPCC_OGAM_MEM_PWR_FORCE).mask)
    for (int i = 0; i < mpc30->mpc10.num_mpcc && i < MAX_MPCC; ++i)
      REG_UPDATE(MPCC_MEM_PWR_CTRL[i], MPCC_OGAM_MEM_PWR_FORCE, 3);
}

namespace {

// Takes the field places from the output CSC's C11 and C12 for every matrix, gamut remap included,
// so all these coefficient registers must share one layout. The caller chooses the set by its
// first and last register.
void program_coefficients(dcn30_mpc* mpc30, const u16* regval, u32 first, u32 last) {
  const color_matrices_reg m = {.csc_c11 = FN(MPC_OCSC_C11_A), .csc_c12 = FN(MPC_OCSC_C12_A),
                                .csc_c11_c12 = first, .csc_c33_c34 = last};
  cm_helper_program_csc_coefficients(CTX, regval, &m);
}

// The common part of the two output-CSC operations; `func` names the caller
// in the trace of a missing matrix.
void program_output_csc(dcn30_mpc* mpc30, int opp_id, const u16* regval, mpc_output_csc_mode mode, const char* func,
                        int line) {
  // The format register has no OPP index, so this write applies to all outputs.
  REG_WRITE(MPC_OUT_CSC_COEF_FORMAT, 0);
  REG_SET(CSC_MODE[opp_id], 0, MPC_OCSC_MODE, mode);
  // A disabled stage needs no matrix, so a null regval is acceptable in this mode and leaves no
  // trace.
  if (mode == MPC_OUTPUT_CSC_DISABLE) return;
  if (!regval) {
    DRM_DEBUG_DRIVER("%s():%d\n", func, line);
    return;
  }
  // Disable has already returned, so every mode other than COEF_A loads set B.
  if (mode == MPC_OUTPUT_CSC_COEF_A)
    program_coefficients(mpc30, regval, REG(CSC_C11_C12_A[opp_id]), REG(CSC_C33_C34_A[opp_id]));
  else
    program_coefficients(mpc30, regval, REG(CSC_C11_C12_B[opp_id]), REG(CSC_C33_C34_B[opp_id]));
}

}  // namespace

void mpc3_set_output_csc(mpc* mpc, int opp_id, const u16* regval, mpc_output_csc_mode ocsc_mode) {
  dcn30_mpc* mpc30 = TO_DCN30_MPC(mpc);
  program_output_csc(mpc30, opp_id, regval, ocsc_mode, "mpc3_set_output_csc", __LINE__);
}

// Looks the matrix up by colour space instead of taking it from the caller; a failed lookup that
// yields null ends in the trace of program_output_csc.
void mpc3_set_ocsc_default(mpc* mpc, int opp_id, dc_color_space color_space, mpc_output_csc_mode ocsc_mode) {
  dcn30_mpc* mpc30 = TO_DCN30_MPC(mpc);
  // Filled by the lookup but not read here.
  int size = 0;
  const u16* regval = find_color_matrix(color_space, &size);
  // The trace names this operation and its fixed line number.
  program_output_csc(mpc30, opp_id, regval, ocsc_mode, "mpc3_set_ocsc_default", 1293);
}

// Reads which coefficient set the hardware is using, loads the other one, then switches. The
// adjustment must not be null, since its type is read at once.
void mpc3_set_gamut_remap(mpc* mpc, int mpcc_id, const mpc_grph_gamut_adjustment* adjust) {
  dcn30_mpc* mpc30 = TO_DCN30_MPC(mpc);
  if (adjust->gamut_adjust_type != GRAPHICS_GAMUT_ADJUST_TYPE_SW) {
    // Any type other than software adjustment turns the remap off and leaves both coefficient sets
    // untouched.
    REG_SET(MPCC_GAMUT_REMAP_MODE[mpcc_id], 0, MPCC_GAMUT_REMAP_MODE, 0);
    return;
  }
  // Twelve entries make a 3x4 matrix, converted from fixed-point values to the register format.
  u16 regval[12];
  convert_float_matrix(regval, adjust->temperature_matrix, 12);
  u32 current = 0;
  REG_GET(MPCC_GAMUT_REMAP_MODE[mpcc_id], MPCC_GAMUT_REMAP_MODE_CURRENT, &current);
  u32 mode;
  // Starting from bypass, current is 0, so set A is loaded with mode 1. The next call reads 1 and
  // loads B with mode 2, and the one after reads 2 and returns to A.
  if (current == 1) {  // set A in use
    program_coefficients(mpc30, regval, REG(MPC_GAMUT_REMAP_C11_C12_B[mpcc_id]), REG(MPC_GAMUT_REMAP_C33_C34_B[mpcc_id]));
    mode = 2;
  } else {
    program_coefficients(mpc30, regval, REG(MPC_GAMUT_REMAP_C11_C12_A[mpcc_id]), REG(MPC_GAMUT_REMAP_C33_C34_A[mpcc_id]));
    mode = 1;
  }
  // The mode goes last, so the hardware is not pointed at a set that is still being written.
  REG_SET(MPCC_GAMUT_REMAP_MODE[mpcc_id], 0, MPCC_GAMUT_REMAP_MODE, mode);
}

namespace {

// The sequencer only warns about a writeback instance it has not got and
// carries on; such an instance has no mux register here.
bool has_dwb(int dwb_id) { return dwb_id >= 0 && dwb_id < MAX_DWB; }

}  // namespace

void mpc3_set_dwb_mux(mpc* mpc, int dwb_id, int mpcc_id) {
  dcn30_mpc* mpc30 = TO_DCN30_MPC(mpc);
  if (!has_dwb(dwb_id)) return;
  REG_SET(DWB_MUX[dwb_id], 0, MPC_DWB_MUX, mpcc_id);
}

// Writes the "none" id to the mux; whether the hardware has let go is seen through
// mpc3_is_dwb_idle.
void mpc3_disable_dwb_mux(mpc* mpc, int dwb_id) {
  dcn30_mpc* mpc30 = TO_DCN30_MPC(mpc);
  if (!has_dwb(dwb_id)) return;
  REG_SET(DWB_MUX[dwb_id], 0, MPC_DWB_MUX, MPC_NONE_ID);
}

bool mpc3_is_dwb_idle(mpc* mpc, int dwb_id) {
  dcn30_mpc* mpc30 = TO_DCN30_MPC(mpc);
  if (!has_dwb(dwb_id)) return true;  // nothing can be routed to it
  u32 status = 0;
  // Reads the status field rather than the mux field, so the answer is the hardware's state and
  // not the last request.
  REG_GET(DWB_MUX[dwb_id], MPC_DWB_MUX_STATUS, &status);
  return status == MPC_NONE_ID;
}

void mpc3_set_output_rate_control(mpc* mpc, int opp_id, bool enable, bool rate_2x_mode,
                                  mpc_dwb_flow_control* flow_control) {
  dcn30_mpc* mpc30 = TO_DCN30_MPC(mpc);
  // The field is a disable bit, hence the inverted enable.
  REG_UPDATE_2(MUX[opp_id], MPC_OUT_RATE_CONTROL_DISABLE, !enable, MPC_OUT_RATE_CONTROL, rate_2x_mode);
  // Without a flow_control record the flow-control fields keep their earlier values.
  if (flow_control)
    REG_UPDATE_2(MUX[opp_id], MPC_OUT_FLOW_CONTROL_MODE, flow_control->flow_ctrl_mode, MPC_OUT_FLOW_CONTROL_COUNT,
                 flow_control->flow_ctrl_cnt1);
}

namespace {

// The RMU's mux status; 15 for an RMU without mux fields.
u32 rmu_mux_status(dcn30_mpc* mpc30, int rmu_idx) {
  u32 status = MPC_NONE_ID;
  if (rmu_idx == 0)
    REG_GET(MPC_RMU_CONTROL, MPC_RMU0_MUX_STATUS, &status);
  else if (rmu_idx == 1)
    REG_GET(MPC_RMU_CONTROL, MPC_RMU1_MUX_STATUS, &status);
  return status;
}

void set_rmu_mux(dcn30_mpc* mpc30, int rmu_idx, u32 value) {
  if (rmu_idx == 0)
    REG_UPDATE(MPC_RMU_CONTROL, MPC_RMU0_MUX, value);
  else if (rmu_idx == 1)
    REG_UPDATE(MPC_RMU_CONTROL, MPC_RMU1_MUX, value);
}

}  // namespace

// Returns the RMU number if the MPCC holds it already or if it was free, and -1 if another MPCC
// holds it. With status 15, MPCC 2 asking for RMU 0 gets 0 and the mux is set to 2; MPCC 3 then
// gets -1. Checking and setting are separate register accesses, so the Display Core lock has to
// cover both.
int mpc3_acquire_rmu(mpc* mpc, int mpcc_id, int rmu_idx) {
  dcn30_mpc* mpc30 = TO_DCN30_MPC(mpc);
  const u32 status = rmu_mux_status(mpc30, rmu_idx);
  if (status == static_cast<u32>(mpcc_id)) return rmu_idx;
  if (status != MPC_NONE_ID) return -1;
  set_rmu_mux(mpc30, rmu_idx, static_cast<u32>(mpcc_id));
  return rmu_idx;
}

// Searches by MPCC because the caller does not name the RMU. It frees the first match and returns
// its number, or -1 if the MPCC holds none.
int mpc3_release_rmu(mpc* mpc, int mpcc_id) {
  dcn30_mpc* mpc30 = TO_DCN30_MPC(mpc);
  for (int rmu = 0; rmu < mpc30->num_rmu; ++rmu) {
    if (rmu_mux_status(mpc30, rmu) == static_cast<u32>(mpcc_id)) {
      set_rmu_mux(mpc30, rmu, MPC_NONE_ID);
      return rmu;
    }
  }
  return -1;
}

namespace {

constexpr mpc_funcs dcn30_mpc_funcs = {
    .read_mpcc_state = mpc1_read_mpcc_state,
    .insert_plane = mpc1_insert_plane,
    .remove_mpcc = mpc1_remove_mpcc,
    .mpc_init = mpc3_init,
    .mpc_init_single_inst = mpc1_mpc_init_single_inst,
    .update_blending = mpc2_update_blending,
    .cursor_lock = mpc1_cursor_lock,
    .get_mpcc_for_dpp = mpc1_get_mpcc_for_dpp,
    .assert_idle_mpcc = mpc2_assert_idle_mpcc,
    .assert_mpcc_idle_before_connect = mpc2_assert_mpcc_idle_before_connect,
    .init_mpcc_list_from_hw = mpc1_init_mpcc_list_from_hw,
    .set_denorm = mpc2_set_denorm,
    .set_denorm_clamp = mpc2_set_denorm_clamp,
    .set_output_csc = mpc3_set_output_csc,
    .set_ocsc_default = mpc3_set_ocsc_default,
    .set_output_gamma = mpc3_set_output_gamma,
    .power_on_ogam_lut = mpc3_power_on_ogam_lut,
    .set_dwb_mux = mpc3_set_dwb_mux,
    .disable_dwb_mux = mpc3_disable_dwb_mux,
    .is_dwb_idle = mpc3_is_dwb_idle,
    .set_output_rate_control = mpc3_set_output_rate_control,
    .set_gamut_remap = mpc3_set_gamut_remap,
    .program_shaper = mpc3_program_shaper,
    .acquire_rmu = mpc3_acquire_rmu,
    .program_3dlut = mpc3_program_3dlut,
    .release_rmu = mpc3_release_rmu,
    .get_mpc_out_mux = mpc1_get_mpc_out_mux,
    .set_bg_color = mpc1_set_background_color,
};

}  // namespace

// Keeps pointers to the register and field records, so they must outlive the object. It touches
// software state only; mpc3_init does the hardware part.
void mpc3_construct(dcn30_mpc* mpc30, dc_context* ctx, const dcn_mpc_registers* mpc_regs,
                    const dcn_mpc_fields* mpc_fields, int num_mpcc, int num_rmu) {
  dcn10_mpc& m = mpc30->mpc10;
  m.base.ctx = ctx;
  m.base.funcs = &dcn30_mpc_funcs;
  m.mpc_regs = mpc_regs;
  m.mpc_fields = mpc_fields;
  m.num_mpcc = num_mpcc;
  m.mpcc_in_use_mask = 0;
  mpc30->num_rmu = num_rmu;
  // Runs over the whole array, not just num_mpcc, so unused records hold the same defaults.
  for (int i = 0; i < MAX_MPCC; ++i) {
    mpcc& c = m.base.mpcc_array[i];
    c = {};
    c.mpcc_id = i;
    // The "none" id marks the MPCC as having no pipe attached.
    c.dpp_id = static_cast<int>(MPC_NONE_ID);
    c.mpcc_bot = nullptr;
    c.blnd_cfg.global_alpha = 0xff;
    c.blnd_cfg.global_gain = 0xff;
    c.blnd_cfg.background_color_bpc = 4;
    c.blnd_cfg.top_gain = 0x1f000;
    c.blnd_cfg.bottom_inside_gain = 0x1f000;
    c.blnd_cfg.bottom_outside_gain = 0x1f000;
  }
}

}  // namespace orv
