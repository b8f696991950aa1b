// DCN 2.0 pipe combiner: blending gains, output CSC, output gamma and
// denormalisation on top of the DCN 1.0 trees.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_mpc.h"

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_reg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_options.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_pixel_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_dpp.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

// Programs blending, output colour conversion, output gamma and denormalisation in the pipe
// combiner. dcn20_mpc_construct binds a dcn10_mpc to its context, register table and field table
// and installs dcn20_mpc_funcs, which joins the mpc2_ functions here with mpc1_ functions for
// building the trees. Blending and gamma are indexed by MPCC, denormalisation and output CSC by
// OPP. CSC coefficients and gamma curves each have two banks: the code reads which one is live,
// fills one that is not, then switches the mode. The gamma LUT writes stay gathered until
// mpc2_assert_mpcc_idle_before_connect executes them.
#define CTX mpc20->base.ctx
// REG and FN expand to a local named mpc20, so a function using the register macros must have that
// variable in scope, from TO_DCN10_MPC or as a parameter.
#define REG(r) mpc20->mpc_regs->r
#define FN(f) mpc20->mpc_fields->f

// The mode bits share one control register and are updated together, so fields not named here keep
// their value. Each gain has a register of its own, which is written whole.
void mpc2_update_blending(mpc* mpc, mpcc_blnd_cfg* blnd_cfg, int mpcc_id) {
  dcn10_mpc* mpc20 = TO_DCN10_MPC(mpc);
  REG_UPDATE_7(MPCC_CONTROL[mpcc_id], MPCC_ALPHA_BLND_MODE, blnd_cfg->alpha_mode, MPCC_ALPHA_MULTIPLIED_MODE,
               blnd_cfg->pre_multiplied_alpha, MPCC_BLND_ACTIVE_OVERLAP_ONLY, blnd_cfg->overlap_only,
               MPCC_GLOBAL_ALPHA, blnd_cfg->global_alpha, MPCC_GLOBAL_GAIN, blnd_cfg->global_gain, MPCC_BG_BPC,
               blnd_cfg->background_color_bpc, MPCC_BOT_GAIN_MODE, blnd_cfg->bottom_gain_mode);
  REG_SET(MPCC_TOP_GAIN[mpcc_id], 0, MPCC_TOP_GAIN, blnd_cfg->top_gain);
  REG_SET(MPCC_BOT_GAIN_INSIDE[mpcc_id], 0, MPCC_BOT_GAIN_INSIDE, blnd_cfg->bottom_inside_gain);
  REG_SET(MPCC_BOT_GAIN_OUTSIDE[mpcc_id], 0, MPCC_BOT_GAIN_OUTSIDE, blnd_cfg->bottom_outside_gain);
  // The software record is a copy of what was just programmed, so it must be refreshed with each
  // register update or the two drift apart.
  mpc1_get_mpcc(mpc, mpcc_id)->blnd_cfg = *blnd_cfg;
}

// Follows the mpcc_bot links from the head of the tree and returns the first match, or null for an
// empty tree or when the end is reached.
mpcc* mpc2_get_mpcc_for_dpp(mpc_tree* tree, int dpp_id) {
  mpcc* m = tree->opp_list;
  while (m) {
    // A record whose dpp_id is MPC_NONE_ID matches any requested DPP, so the result may be an MPCC
    // with no DPP assigned, and it hides matches further down.
    if (m->dpp_id == dpp_id || m->dpp_id == static_cast<int>(MPC_NONE_ID)) return m;
    // A node that is its own bottom would keep this loop running forever, so the search gives up
    // on it.
    if (WARN_ON_ONCE(m == m->mpcc_bot)) return nullptr;
    m = m->mpcc_bot;
  }
  return nullptr;
}

void mpc2_assert_idle_mpcc(mpc* mpc, int id) {
  dcn10_mpc* mpc20 = TO_DCN10_MPC(mpc);
  u32 disabled = 0;
  // The caller should have released this MPCC already. A set in-use bit only warns, and the wait
  // below still takes place.
  WARN_ON_ONCE(mpc20->mpcc_in_use_mask & (1 << id));
  REG_GET(MPCC_STATUS[id], MPCC_DISABLED, &disabled);
  if (disabled) return;
  // Polls until MPCC_IDLE reads 1, with a delay of 1 between polls and at most 100000 tries. A
  // disabled MPCC has returned above and is not waited for.
  REG_WAIT(MPCC_STATUS[id], MPCC_IDLE, 1, 1, 100000);
}

// Compares the status bits with the selected top input and warns on a mismatch without correcting
// it, then runs the gathered register writes in either case.
void mpc2_assert_mpcc_idle_before_connect(mpc* mpc, int mpcc_id) {
  dcn10_mpc* mpc20 = TO_DCN10_MPC(mpc);
  u32 top_sel = 0, busy = 0, idle = 0, disabled = 0;
  REG_GET(MPCC_TOP_SEL[mpcc_id], MPCC_TOP_SEL, &top_sel);
  REG_GET_3(MPCC_STATUS[mpcc_id], MPCC_BUSY, &busy, MPCC_IDLE, &idle, MPCC_DISABLED, &disabled);
  // With no input selected the MPCC must be not busy, idle and disabled. With an input selected it
  // must be neither disabled nor idle.
  if (top_sel == MPC_NONE_ID) {
    WARN_ON_ONCE(busy != 0);
    WARN_ON_ONCE(idle != 1);
    WARN_ON_ONCE(disabled != 1);
  } else {
    WARN_ON_ONCE(disabled != 0);
    WARN_ON_ONCE(idle != 0);
  }
  // Flushes the output-gamma writes gathered by set_output_gamma.
  reg_sequence_start_execute(CTX);
  // Waiting here means the queued LUT data and mode switch have finished before the caller goes on
  // to connect the MPCC.
  reg_sequence_wait_done(CTX);
}

void mpc2_set_denorm(mpc* mpc, int opp_id, u32 output_depth) {
  dcn10_mpc* mpc20 = TO_DCN10_MPC(mpc);
  // dc_color_depth code -> denormalisation mode.
  static constexpr u8 kMode[] = {0, 1, 2, 4, 6, 0, 0, 3, 5};
  // The depth codes are not in order of bit depth, hence the table: code 3 gives mode 4, but code
  // 7 gives mode 3. Codes of 9 and above fall back to mode 0. sizeof equals the number of entries
  // only because each is one byte.
  const u32 mode = output_depth < sizeof(kMode) ? kMode[output_depth] : 0;
  REG_UPDATE(DENORM_CONTROL[opp_id], MPC_OUT_DENORM_MODE, mode);
}

// The R/Cr limits live in DENORM_CONTROL beside the mode set by mpc2_set_denorm. Both functions
// therefore update fields instead of writing the whole register, and can be called in either
// order.
void mpc2_set_denorm_clamp(mpc* mpc, int opp_id, mpc_denorm_clamp denorm_clamp) {
  dcn10_mpc* mpc20 = TO_DCN10_MPC(mpc);
  REG_UPDATE_2(DENORM_CONTROL[opp_id], MPC_OUT_DENORM_CLAMP_MAX_R_CR, denorm_clamp.clamp_max_r_cr,
               MPC_OUT_DENORM_CLAMP_MIN_R_CR, denorm_clamp.clamp_min_r_cr);
  REG_UPDATE_2(DENORM_CLAMP_G_Y[opp_id], MPC_OUT_DENORM_CLAMP_MAX_G_Y, denorm_clamp.clamp_max_g_y,
               MPC_OUT_DENORM_CLAMP_MIN_G_Y, denorm_clamp.clamp_min_g_y);
  REG_UPDATE_2(DENORM_CLAMP_B_CB[opp_id], MPC_OUT_DENORM_CLAMP_MAX_B_CB, denorm_clamp.clamp_max_b_cb,
               MPC_OUT_DENORM_CLAMP_MIN_B_CB, denorm_clamp.clamp_min_b_cb);
}

namespace {

// Writes the coefficients into the set the OPP does not use and switches.
void program_ocsc(dcn10_mpc* mpc20, int opp_id, const u16* regval) {
  // The status of each OPP sits two bits above that of the previous one. For opp_id 2 both the
  // shift and the mask move up by 4; moving only one of them would extract the wrong bits.
  const dc_reg_field status = {
      static_cast<u8>(mpc20->mpc_fields->MPC_OCSC_TEST_DEBUG_DATA_STATUS.shift + 2 * opp_id),
      mpc20->mpc_fields->MPC_OCSC_TEST_DEBUG_DATA_STATUS.mask << (2 * opp_id)};
  u32 in_use = 0;
  generic_indirect_reg_get(CTX, REG(MPC_OCSC_TEST_DEBUG_INDEX), REG(MPC_OCSC_TEST_DEBUG_DATA),
                           regs::dcn20::MPC_OCSC_TEST_DEBUG_INDEX_STATUS, 1, DC_FIELD(status), &in_use);
  // Set B is chosen only while A is live. Any other status, including disabled, selects A, so the
  // live set is never overwritten.
  const bool write_b = in_use == MPC_OUTPUT_CSC_COEF_A;
  color_matrices_reg m = {};
  // The field layouts of set A serve both sets, because only the register addresses differ between
  // them.
  m.csc_c11 = FN(MPC_OCSC_C11_A);
  m.csc_c12 = FN(MPC_OCSC_C12_A);
  // The helper is given the set as its first and last register, so both must come from the same
  // bank.
  m.csc_c11_c12 = write_b ? REG(CSC_C11_C12_B[opp_id]) : REG(CSC_C11_C12_A[opp_id]);
  m.csc_c33_c34 = write_b ? REG(CSC_C33_C34_B[opp_id]) : REG(CSC_C33_C34_A[opp_id]);
  cm_helper_program_csc_coefficients(CTX, regval, &m);
  // The switch comes last. Until this write the hardware keeps using the old, complete matrix, and
  // a mix of old and new coefficients is never selected.
  REG_SET(CSC_MODE[opp_id], 0, MPC_OCSC_MODE, write_b ? MPC_OUTPUT_CSC_COEF_B : MPC_OUTPUT_CSC_COEF_A);
}

}  // namespace

// ocsc_mode counts only as disabled or not. For either coefficient mode program_ocsc picks the set
// itself, so asking for A may well end up in B.
void mpc2_set_output_csc(mpc* mpc, int opp_id, const u16* regval, mpc_output_csc_mode ocsc_mode) {
  dcn10_mpc* mpc20 = TO_DCN10_MPC(mpc);
  if (ocsc_mode == MPC_OUTPUT_CSC_DISABLE) {
    REG_SET(CSC_MODE[opp_id], 0, MPC_OCSC_MODE, ocsc_mode);
    return;
  }
  // An enabled mode without a matrix stops at PIX_BREAK and leaves the conversion in force
  // unchanged.
  if (!regval) {
    PIX_BREAK();
    return;
  }
  program_ocsc(mpc20, opp_id, regval);
}

// Takes the same path as mpc2_set_output_csc, but looks the matrix up by colour space. A colour
// space without a matrix leaves the registers as they were.
void mpc2_set_ocsc_default(mpc* mpc, int opp_id, dc_color_space color_space, mpc_output_csc_mode ocsc_mode) {
  dcn10_mpc* mpc20 = TO_DCN10_MPC(mpc);
  if (ocsc_mode == MPC_OUTPUT_CSC_DISABLE) {
    REG_SET(CSC_MODE[opp_id], 0, MPC_OCSC_MODE, ocsc_mode);
    return;
  }
  int arr_size = 0;
  const u16* regval = find_color_matrix(color_space, &arr_size);
  if (!regval) {
    PIX_BREAK();
    return;
  }
  program_ocsc(mpc20, opp_id, regval);
}

void mpc2_power_on_ogam_lut(mpc* mpc, int mpcc_id, bool power_on) {
  dcn10_mpc* mpc20 = TO_DCN10_MPC(mpc);
  REG_UPDATE(MPCC_MEM_PWR_CTRL[mpcc_id], MPCC_OGAM_MEM_PWR_FORCE, power_on ? 1 : 0);
}

// Loads a new curve into the idle RAM and queues the switch to it. The order is bank selection,
// region setup, LUT data, then mode, so the RAM in use is not disturbed while the other is filled.
void mpc2_set_output_gamma(mpc* mpc, int mpcc_id, const pwl_params* params) {
  dcn10_mpc* mpc20 = TO_DCN10_MPC(mpc);
  // Bypass, or a null curve, writes mode 0 at once and leaves the contents of both RAMs alone.
  if (dcn_pixel_cm_in_bypass(CTX) || !params) {
    REG_SET(MPCC_OGAM_MODE[mpcc_id], 0, MPCC_OGAM_MODE, 0);
    return;
  }
  u32 status = 0;
  REG_GET(MPCC_OGAM_LUT_RAM_CONTROL[mpcc_id], MPCC_OGAM_CONFIG_STATUS, &status);
  // Status 0 and status 1 both lead to RAM B, so the first curve loaded after a bypass goes into
  // B.
  const bool ram_a = status == 2;  // RAM B in use: write RAM A

  mpc2_power_on_ogam_lut(mpc, mpcc_id, true);
  // The RAM must be selected before the index reset and the data writes, since those registers are
  // shared by both RAMs.
  REG_UPDATE_2(MPCC_OGAM_LUT_RAM_CONTROL[mpcc_id], MPCC_OGAM_LUT_WRITE_EN_MASK, 7, MPCC_OGAM_LUT_RAM_SEL,
               ram_a ? 0 : 1);
  // The index is set only once. The loop below keeps writing the same data register and so relies
  // on the hardware to advance the index.
  REG_SET(MPCC_OGAM_LUT_INDEX[mpcc_id], 0, MPCC_OGAM_LUT_INDEX, 0);

  xfer_func_reg gam_regs = {};
  gam_regs.masks = FN(MPCC_OGAM_REGION);
  gam_regs.regs = ram_a ? REG(MPCC_OGAM_RAMA[mpcc_id]) : REG(MPCC_OGAM_RAMB[mpcc_id]);
  cm_helper_program_xfer_func(CTX, params, &gam_regs);

  // Where the workaround applies and no RAM was live, the mode is switched before the LUT data is
  // written. This has to stay ahead of the gather below, or the write would be queued with the
  // data.
  if (dcn_pixel_ogam_workaround(CTX) && status == 0)
    REG_SET(MPCC_OGAM_MODE[mpcc_id], 0, MPCC_OGAM_MODE, ram_a ? 1 : 2);

  // From here on writes are queued, the final mode switch included, which keeps the switch behind
  // the data. The function returns without executing the queue.
  reg_sequence_start_gather(CTX);
  // Caps the count at MAX_NUM_HW_POINTS, so an oversized hw_points_num is cut short. A count of 0
  // writes no data but still switches the mode.
  const u32 num = params->hw_points_num < MAX_NUM_HW_POINTS ? params->hw_points_num : MAX_NUM_HW_POINTS;
  for (u32 i = 0; i < num; ++i) {
    const pwl_result_data& p = params->rgb_resulted[i];
    // Each point takes six writes to one register: three values, then three deltas. Only their
    // order tells them apart, so 256 points make 1536 writes in exactly this sequence.
    REG_SET(MPCC_OGAM_LUT_DATA[mpcc_id], 0, MPCC_OGAM_LUT_DATA, p.red_reg);
    REG_SET(MPCC_OGAM_LUT_DATA[mpcc_id], 0, MPCC_OGAM_LUT_DATA, p.green_reg);
    REG_SET(MPCC_OGAM_LUT_DATA[mpcc_id], 0, MPCC_OGAM_LUT_DATA, p.blue_reg);
    REG_SET(MPCC_OGAM_LUT_DATA[mpcc_id], 0, MPCC_OGAM_LUT_DATA, p.delta_red_reg);
    REG_SET(MPCC_OGAM_LUT_DATA[mpcc_id], 0, MPCC_OGAM_LUT_DATA, p.delta_green_reg);
    REG_SET(MPCC_OGAM_LUT_DATA[mpcc_id], 0, MPCC_OGAM_LUT_DATA, p.delta_blue_reg);
  }
  REG_SET(MPCC_OGAM_MODE[mpcc_id], 0, MPCC_OGAM_MODE, ram_a ? 1 : 2);
}

namespace {

constexpr mpc_funcs dcn20_mpc_funcs = {
    .read_mpcc_state = mpc1_read_mpcc_state,
    .insert_plane = mpc1_insert_plane,
    .remove_mpcc = mpc1_remove_mpcc,
    .mpc_init = mpc1_init,
    .mpc_init_single_inst = mpc1_mpc_init_single_inst,
    .update_blending = mpc2_update_blending,
    .cursor_lock = mpc1_cursor_lock,
    .get_mpcc_for_dpp = mpc2_get_mpcc_for_dpp,
    .assert_idle_mpcc = mpc2_assert_idle_mpcc,
    .assert_mpcc_idle_before_connect = mpc2_assert_mpcc_idle_before_connect,
    .init_mpcc_list_from_hw = mpc1_init_mpcc_list_from_hw,
    .set_denorm = mpc2_set_denorm,
    .set_denorm_clamp = mpc2_set_denorm_clamp,
    .set_output_csc = mpc2_set_output_csc,
    .set_ocsc_default = mpc2_set_ocsc_default,
    .set_output_gamma = mpc2_set_output_gamma,
    .power_on_ogam_lut = mpc2_power_on_ogam_lut,
    .get_mpc_out_mux = mpc1_get_mpc_out_mux,
    .set_bg_color = mpc1_set_background_color,
};

void reset_mpcc20(mpcc* m, int id) {
  // The common reset runs first so that the values set below are the ones that stand.
  mpc1_reset_mpcc(m, id);
  m->blnd_cfg.background_color_bpc = 4;
  m->blnd_cfg.bottom_gain_mode = 0;
  m->blnd_cfg.top_gain = 0x1f000;
  m->blnd_cfg.bottom_inside_gain = 0x1f000;
  m->blnd_cfg.bottom_outside_gain = 0x1f000;
}

#define RF(name) DCN20_RF(name)

}  // namespace

// Sets up software state only and writes no register. The register and field tables are kept by
// pointer and must outlive mpc20.
void dcn20_mpc_construct(dcn10_mpc* mpc20, dc_context* ctx, const dcn_mpc_registers* mpc_regs,
                         const dcn_mpc_fields* mpc_fields, int num_mpcc) {
  mpc20->base.ctx = ctx;
  mpc20->base.funcs = &dcn20_mpc_funcs;
  mpc20->mpc_regs = mpc_regs;
  mpc20->mpc_fields = mpc_fields;
  mpc20->num_mpcc = num_mpcc;
  mpc20->mpcc_in_use_mask = 0;
  // Resets all MAX_MPCC records and not just the first num_mpcc, so the entries beyond that count
  // hold defined values too.
  for (int i = 0; i < MAX_MPCC; ++i) reset_mpcc20(&mpc20->base.mpcc_array[i], i);
}

// Registers of the same shape share a layout: the three gains use MPCC_GAIN, the three background
// channels MPCC_BG_COLOR, and the three clamp pairs DENORM_CLAMP_MAX and DENORM_CLAMP_MIN.
constinit const dcn_mpc_fields dcn20_mpc_fields = {
    .MPCC_TOP_SEL = RF(MPCC_TOP_SEL),
    .MPCC_BOT_SEL = RF(MPCC_BOT_SEL),
    .MPCC_OPP_ID = RF(MPCC_OPP_ID),
    .MPCC_UPDATE_LOCK_SEL = RF(MPCC_UPDATE_LOCK_SEL),
    .MPCC_MODE = RF(MPCC_MODE),
    .MPCC_ALPHA_BLND_MODE = RF(MPCC_ALPHA_BLND_MODE),
    .MPCC_ALPHA_MULTIPLIED_MODE = RF(MPCC_ALPHA_MULTIPLIED_MODE),
    .MPCC_BLND_ACTIVE_OVERLAP_ONLY = RF(MPCC_BLND_ACTIVE_OVERLAP_ONLY),
    .MPCC_GLOBAL_ALPHA = RF(MPCC_GLOBAL_ALPHA),
    .MPCC_GLOBAL_GAIN = RF(MPCC_GLOBAL_GAIN),
    .MPCC_BG_BPC = RF(MPCC_BG_BPC),
    .MPCC_BOT_GAIN_MODE = RF(MPCC_BOT_GAIN_MODE),
    .MPCC_IDLE = RF(MPCC_IDLE),
    .MPCC_BUSY = RF(MPCC_BUSY),
    .MPCC_DISABLED = RF(MPCC_DISABLED),
    .MPCC_BG_G_Y = RF(MPCC_BG_COLOR),
    .MPCC_BG_R_CR = RF(MPCC_BG_COLOR),
    .MPCC_BG_B_CB = RF(MPCC_BG_COLOR),
    .MPCC_SM_EN = RF(MPCC_SM_EN),
    .MPCC_SM_MODE = RF(MPCC_SM_MODE),
    .MPCC_SM_FRAME_ALT = RF(MPCC_SM_FRAME_ALT),
    .MPCC_SM_FIELD_ALT = RF(MPCC_SM_FIELD_ALT),
    .MPCC_SM_FORCE_NEXT_FRAME_POL = RF(MPCC_SM_FORCE_NEXT_FRAME_POL),
    .MPCC_SM_FORCE_NEXT_TOP_POL = RF(MPCC_SM_FORCE_NEXT_TOP_POL),
    .MPCC_TOP_GAIN = RF(MPCC_GAIN),
    .MPCC_BOT_GAIN_INSIDE = RF(MPCC_GAIN),
    .MPCC_BOT_GAIN_OUTSIDE = RF(MPCC_GAIN),
    .MPCC_OGAM_MEM_PWR_FORCE = RF(MPCC_OGAM_MEM_PWR_FORCE),
    .MPCC_OGAM_MODE = RF(MPCC_OGAM_MODE),
    .MPCC_OGAM_LUT_WRITE_EN_MASK = RF(MPCC_OGAM_LUT_WRITE_EN_MASK),
    .MPCC_OGAM_LUT_RAM_SEL = RF(MPCC_OGAM_LUT_RAM_SEL),
    .MPCC_OGAM_CONFIG_STATUS = RF(MPCC_OGAM_CONFIG_STATUS),
    .MPCC_OGAM_LUT_INDEX = RF(MPCC_OGAM_LUT_INDEX),
    .MPCC_OGAM_LUT_DATA = RF(MPCC_OGAM_LUT_DATA),
    .MPCC_OGAM_REGION = dcn20_curve_fields,
    .MPC_OUT_MUX = RF(MPC_OUT_MUX),
    .CUR_VUPDATE_LOCK_SET = RF(CUR_UPDATE_LOCK_SET),
    .MPC_OUT_DENORM_MODE = RF(DENORM_MODE),
    .MPC_OUT_DENORM_CLAMP_MAX_R_CR = RF(DENORM_CLAMP_MAX),
    .MPC_OUT_DENORM_CLAMP_MIN_R_CR = RF(DENORM_CLAMP_MIN),
    .MPC_OUT_DENORM_CLAMP_MAX_G_Y = RF(DENORM_CLAMP_MAX),
    .MPC_OUT_DENORM_CLAMP_MIN_G_Y = RF(DENORM_CLAMP_MIN),
    .MPC_OUT_DENORM_CLAMP_MAX_B_CB = RF(DENORM_CLAMP_MAX),
    .MPC_OUT_DENORM_CLAMP_MIN_B_CB = RF(DENORM_CLAMP_MIN),
    .MPC_OCSC_MODE = RF(MPC_OCSC_MODE),
    .MPC_OCSC_C11_A = RF(CM_COEF_FIRST),
    .MPC_OCSC_C12_A = RF(CM_COEF_SECOND),
    .MPC_OCSC_TEST_DEBUG_DATA_STATUS = RF(MPC_OCSC_TEST_DEBUG_DATA_STATUS),
};

// Each entry is the segment base plus the offset of the register for that instance. The table is
// cleared first, so entries beyond the given counts stay 0.
void dcn20_mpc_regs_init(dcn_mpc_registers* r, u32 base, int num_mpcc, int num_opp) {
  using namespace regs::dcn20;
  *r = {};
  // The second bound keeps a count larger than the arrays from writing past their end.
  for (int i = 0; i < num_mpcc && i < MAX_MPCC; ++i) {
    const u32 u = static_cast<u32>(i);
    r->MPCC_TOP_SEL[i] = base + mpcc_reg(u, mmMPCC_TOP_SEL);
    r->MPCC_BOT_SEL[i] = base + mpcc_reg(u, mmMPCC_BOT_SEL);
    r->MPCC_OPP_ID[i] = base + mpcc_reg(u, mmMPCC_OPP_ID);
    r->MPCC_UPDATE_LOCK_SEL[i] = base + mpcc_reg(u, mmMPCC_UPDATE_LOCK_SEL);
    r->MPCC_CONTROL[i] = base + mpcc_reg(u, mmMPCC_CONTROL);
    r->MPCC_STATUS[i] = base + mpcc_reg(u, mmMPCC_STATUS);
    r->MPCC_BG_G_Y[i] = base + mpcc_reg(u, mmMPCC_BG_G_Y);
    r->MPCC_BG_R_CR[i] = base + mpcc_reg(u, mmMPCC_BG_R_CR);
    r->MPCC_BG_B_CB[i] = base + mpcc_reg(u, mmMPCC_BG_B_CB);
    r->MPCC_SM_CONTROL[i] = base + mpcc_reg(u, mmMPCC_SM_CONTROL);
    r->MPCC_TOP_GAIN[i] = base + mpcc_reg(u, mmMPCC_TOP_GAIN);
    r->MPCC_BOT_GAIN_INSIDE[i] = base + mpcc_reg(u, mmMPCC_BOT_GAIN_INSIDE);
    r->MPCC_BOT_GAIN_OUTSIDE[i] = base + mpcc_reg(u, mmMPCC_BOT_GAIN_OUTSIDE);
    r->MPCC_MEM_PWR_CTRL[i] = base + mpcc_reg(u, mmMPCC_MEM_PWR_CTRL);
    r->MPCC_OGAM_MODE[i] = base + mpcc_reg(u, mmMPCC_OGAM_MODE);
    r->MPCC_OGAM_LUT_RAM_CONTROL[i] = base + mpcc_reg(u, mmMPCC_OGAM_LUT_RAM_CONTROL);
    r->MPCC_OGAM_LUT_INDEX[i] = base + mpcc_reg(u, mmMPCC_OGAM_LUT_INDEX);
    r->MPCC_OGAM_LUT_DATA[i] = base + mpcc_reg(u, mmMPCC_OGAM_LUT_DATA);
    // Both RAMs are described by the same kind of record, so mpc2_set_output_gamma can change bank
    // simply by choosing one of them.
    r->MPCC_OGAM_RAMA[i] = dcn20_curve_regs(base + mpcc_reg(u, mmMPCC_OGAM_RAMA), CURVE_REGION_32_33);
    r->MPCC_OGAM_RAMB[i] = dcn20_curve_regs(base + mpcc_reg(u, mmMPCC_OGAM_RAMB), CURVE_REGION_32_33);
  }
  for (int k = 0; k < num_opp && k < MAX_OPP; ++k) {
    const u32 u = static_cast<u32>(k);
    r->MUX[k] = base + mpc_opp_reg(u, mmMUX);
    r->CUR[k] = base + mpc_opp_reg(u, mmCUR_UPDATE_LOCK);
    r->DENORM_CONTROL[k] = base + mpc_opp_reg(u, mmDENORM_CONTROL);
    r->DENORM_CLAMP_G_Y[k] = base + mpc_opp_reg(u, mmDENORM_CLAMP_G_Y);
    r->DENORM_CLAMP_B_CB[k] = base + mpc_opp_reg(u, mmDENORM_CLAMP_B_CB);
    r->CSC_MODE[k] = base + mpc_opp_reg(u, mmMPC_OUT_CSC_MODE);
    r->CSC_C11_C12_A[k] = base + mpc_opp_reg(u, mmMPC_OUT_CSC_C11_C12_A);
    // The twelve coefficients are packed two to a register, C11_C12 through C33_C34, which makes
    // six registers and puts the last one 5 after the first.
    r->CSC_C33_C34_A[k] = base + mpc_opp_reg(u, mmMPC_OUT_CSC_C11_C12_A + 5);
    r->CSC_C11_C12_B[k] = base + mpc_opp_reg(u, mmMPC_OUT_CSC_C11_C12_B);
    r->CSC_C33_C34_B[k] = base + mpc_opp_reg(u, mmMPC_OUT_CSC_C11_C12_B + 5);
  }
  // There is a single index and data pair for the whole block and not one per OPP, which is why
  // program_ocsc shifts the status field by OPP.
  r->MPC_OCSC_TEST_DEBUG_INDEX = base + mpc_global_reg(mmMPC_OCSC_TEST_DEBUG_INDEX);
  r->MPC_OCSC_TEST_DEBUG_DATA = base + mpc_global_reg(mmMPC_OCSC_TEST_DEBUG_DATA);
}

}  // namespace orv
