// DCN 1.0 pipe combiner: the MPCC blending trees of the OPPs.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_mpc.h"

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_reg.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

// Keeps one tree of blending stages (MPCCs) per output (OPP), both as linked records in memory and
// as matching select registers. A stage takes a DPP as its top input and the stage below it as its
// bottom input, and the OPP's output mux picks the topmost stage. Inserting and removing planes
// changes records and registers together and tracks used stages in a bit mask. Construction
// prepares only the records, so resetting the hardware or reading its state back into a tree is
// what brings the two into agreement.
#define CTX mpc10->base.ctx
// REG and FN resolve through a local named mpc10, so a function using the register macros needs
// that local under exactly this name. REG yields a register number, 0 where the register is
// absent, hence the tests before some mux accesses.
#define REG(r) mpc10->mpc_regs->r
#define FN(f) mpc10->mpc_fields->f

// Touches the record only, no register. The stored id lets later code get from a record pointer
// back to its register index.
void mpc1_reset_mpcc(mpcc* mpcc, int mpcc_id) {
  mpcc->mpcc_id = mpcc_id;
  mpcc->dpp_id = MPC_NONE_ID;
  mpcc->mpcc_bot = nullptr;
  mpcc->blnd_cfg.overlap_only = false;
  mpcc->blnd_cfg.global_alpha = 0xff;
  mpcc->blnd_cfg.global_gain = 0xff;
  mpcc->sm_cfg.enable = false;
}

// An id out of range only warns and is still used as the index, so callers must pass one below
// num_mpcc.
mpcc* mpc1_get_mpcc(mpc* mpc, int mpcc_id) {
  dcn10_mpc* mpc10 = TO_DCN10_MPC(mpc);
  WARN_ON_ONCE(mpcc_id >= mpc10->num_mpcc);
  return &mpc->mpcc_array[mpcc_id];
}

// Reads the live registers rather than the records, so the result can differ from what the driver
// last stored.
void mpc1_read_mpcc_state(mpc* mpc, int mpcc_inst, mpcc_state* s) {
  dcn10_mpc* mpc10 = TO_DCN10_MPC(mpc);
  REG_GET(MPCC_OPP_ID[mpcc_inst], MPCC_OPP_ID, &s->opp_id);
  REG_GET(MPCC_TOP_SEL[mpcc_inst], MPCC_TOP_SEL, &s->dpp_id);
  REG_GET(MPCC_BOT_SEL[mpcc_inst], MPCC_BOT_SEL, &s->bot_mpcc_id);
  REG_GET_4(MPCC_CONTROL[mpcc_inst], MPCC_MODE, &s->mode, MPCC_ALPHA_BLND_MODE, &s->alpha_mode,
            MPCC_ALPHA_MULTIPLIED_MODE, &s->pre_multiplied_alpha, MPCC_BLND_ACTIVE_OVERLAP_ONLY, &s->overlap_only);
  REG_GET_2(MPCC_STATUS[mpcc_inst], MPCC_IDLE, &s->idle, MPCC_BUSY, &s->busy);
}

// MPCC_MODE shares MPCC_CONTROL with these fields, so the register is updated, not set, to keep
// the mode chosen at insertion. The whole config is then stored, black_color included, though no
// background register is written here.
void mpc1_update_blending(mpc* mpc, mpcc_blnd_cfg* blnd_cfg, int mpcc_id) {
  dcn10_mpc* mpc10 = TO_DCN10_MPC(mpc);
  REG_UPDATE_5(MPCC_CONTROL[mpcc_id], MPCC_ALPHA_BLND_MODE, blnd_cfg->alpha_mode, MPCC_ALPHA_MULTIPLIED_MODE,
               blnd_cfg->pre_multiplied_alpha, MPCC_BLND_ACTIVE_OVERLAP_ONLY, blnd_cfg->overlap_only,
               MPCC_GLOBAL_ALPHA, blnd_cfg->global_alpha, MPCC_GLOBAL_GAIN, blnd_cfg->global_gain);
  mpc1_get_mpcc(mpc, mpcc_id)->blnd_cfg = *blnd_cfg;
}

namespace {

void update_stereo_mix(dcn10_mpc* mpc10, mpcc_sm_cfg* sm_cfg, int mpcc_id) {
  mpc1_get_mpcc(&mpc10->base, mpcc_id)->sm_cfg = *sm_cfg;
  REG_UPDATE_6(MPCC_SM_CONTROL[mpcc_id], MPCC_SM_EN, sm_cfg->enable, MPCC_SM_MODE, sm_cfg->sm_mode,
               MPCC_SM_FRAME_ALT, sm_cfg->frame_alt, MPCC_SM_FIELD_ALT, sm_cfg->field_alt,
               MPCC_SM_FORCE_NEXT_FRAME_POL, sm_cfg->force_next_frame_porlarity, MPCC_SM_FORCE_NEXT_TOP_POL,
               sm_cfg->force_next_field_polarity);
}

// Detaches an MPCC in the hardware: nothing on top, below, no OPP.
void disconnect_mpcc(dcn10_mpc* mpc10, int mpcc_id) {
  // Only registers change here; the record, the mask and whatever pointed at this MPCC are left to
  // the caller.
  REG_SET(MPCC_TOP_SEL[mpcc_id], 0, MPCC_TOP_SEL, MPC_NONE_ID);
  REG_SET(MPCC_BOT_SEL[mpcc_id], 0, MPCC_BOT_SEL, MPC_NONE_ID);
  REG_SET(MPCC_OPP_ID[mpcc_id], 0, MPCC_OPP_ID, MPC_NONE_ID);
  REG_SET(MPCC_UPDATE_LOCK_SEL[mpcc_id], 0, MPCC_UPDATE_LOCK_SEL, MPC_NONE_ID);
}

}  // namespace

// Links the new MPCC directly above insert_above_mpcc, or at the bottom of the tree when that is
// null. With a tree A over B, inserting X above B gives X the bottom B, then A the bottom X, so
// the order becomes A, X, B. The MPCC must not be in use already, which is only warned about.
mpcc* mpc1_insert_plane(mpc* mpc, mpc_tree* tree, mpcc_blnd_cfg* blnd_cfg, mpcc_sm_cfg* sm_cfg,
                        mpcc* insert_above_mpcc, int dpp_id, int mpcc_id) {
  dcn10_mpc* mpc10 = TO_DCN10_MPC(mpc);
  WARN_ON_ONCE(mpcc_id >= mpc10->num_mpcc);
  WARN_ON_ONCE(mpc10->mpcc_in_use_mask & (1 << mpcc_id));

  if (insert_above_mpcc) {
    // It must be one of the tree's MPCCs.
    mpcc* m = tree->opp_list;
    while (m && m != insert_above_mpcc) m = m->mpcc_bot;
    // Leaves before any record or register has changed, so a failed insert needs no undoing.
    if (!m) return nullptr;
  }

  mpcc* new_mpcc = mpc1_get_mpcc(mpc, mpcc_id);
  // The new MPCC gets its own inputs, mode and OPP first; only afterwards does the mux or the MPCC
  // above start to select it.
  new_mpcc->mpcc_bot = insert_above_mpcc;
  new_mpcc->dpp_id = dpp_id;
  if (insert_above_mpcc) {
    REG_SET(MPCC_BOT_SEL[mpcc_id], 0, MPCC_BOT_SEL, insert_above_mpcc->mpcc_id);
    REG_UPDATE(MPCC_CONTROL[mpcc_id], MPCC_MODE, MPCC_MODE_TOP_BOT_BLENDING);
  } else {
    REG_SET(MPCC_BOT_SEL[mpcc_id], 0, MPCC_BOT_SEL, MPC_NONE_ID);
    REG_UPDATE(MPCC_CONTROL[mpcc_id], MPCC_MODE, MPCC_MODE_TOP_LAYER_ONLY);
  }
  REG_SET(MPCC_TOP_SEL[mpcc_id], 0, MPCC_TOP_SEL, dpp_id);
  REG_SET(MPCC_OPP_ID[mpcc_id], 0, MPCC_OPP_ID, tree->opp_id);
  REG_SET(MPCC_UPDATE_LOCK_SEL[mpcc_id], 0, MPCC_UPDATE_LOCK_SEL, tree->opp_id);

  // For a null insert_above_mpcc this holds only if the tree is empty; otherwise the new MPCC goes
  // below the last one.
  if (tree->opp_list == insert_above_mpcc) {
    // New top of the tree (or the first MPCC of an empty one).
    tree->opp_list = new_mpcc;
    REG_UPDATE(MUX[tree->opp_id], MPC_OUT_MUX, mpcc_id);
  } else {
    // The list is singly linked, so the predecessor is found by walking from the top.
    mpcc* above = tree->opp_list;
    while (above && above->mpcc_bot != insert_above_mpcc) above = above->mpcc_bot;
    if (above) {
      REG_SET(MPCC_BOT_SEL[above->mpcc_id], 0, MPCC_BOT_SEL, mpcc_id);
      above->mpcc_bot = new_mpcc;
      // The former bottom MPCC had no lower input; now that it has one, it must blend.
      if (!insert_above_mpcc)
        REG_UPDATE(MPCC_CONTROL[above->mpcc_id], MPCC_MODE, MPCC_MODE_TOP_BOT_BLENDING);
    }
  }

  // Called through the table, so a generation that reuses this function can supply its own
  // blending step.
  mpc->funcs->update_blending(mpc, blnd_cfg, mpcc_id);
  if (sm_cfg) update_stereo_mix(mpc10, sm_cfg, mpcc_id);

  mpc10->mpcc_in_use_mask |= 1 << mpcc_id;
  return new_mpcc;
}

// Takes the MPCC out of the chain by joining its neighbours: removing B from A, B, C makes C the
// bottom of A. If C is then removed, A has nothing below and goes to passthrough.
void mpc1_remove_mpcc(mpc* mpc, mpc_tree* tree, mpcc* mpcc_to_remove) {
  dcn10_mpc* mpc10 = TO_DCN10_MPC(mpc);
  const int mpcc_id = mpcc_to_remove->mpcc_id;
  bool found = false;

  if (tree->opp_list == mpcc_to_remove) {
    found = true;
    tree->opp_list = mpcc_to_remove->mpcc_bot;
    if (tree->opp_list)
      REG_UPDATE(MUX[tree->opp_id], MPC_OUT_MUX, tree->opp_list->mpcc_id);
    else
      REG_UPDATE(MUX[tree->opp_id], MPC_OUT_MUX, MPC_NONE_ID);
  } else {
    mpcc* above = tree->opp_list;
    while (above && above->mpcc_bot != mpcc_to_remove) above = above->mpcc_bot;
    // The lower neighbour is taken from the record being removed, so its mpcc_bot may be cleared
    // only after this.
    if (above) {
      found = true;
      above->mpcc_bot = mpcc_to_remove->mpcc_bot;
      if (above->mpcc_bot) {
        REG_SET(MPCC_BOT_SEL[above->mpcc_id], 0, MPCC_BOT_SEL, above->mpcc_bot->mpcc_id);
      } else {
        REG_SET(MPCC_BOT_SEL[above->mpcc_id], 0, MPCC_BOT_SEL, MPC_NONE_ID);
        REG_UPDATE(MPCC_CONTROL[above->mpcc_id], MPCC_MODE, MPCC_MODE_TOP_LAYER_PASSTHROUGH);
      }
    }
  }

  // Comes after relinking, when neither the mux nor the MPCC above selects this one in a tree that
  // held it. The detach is done even if the MPCC was not found, but then its record and in-use bit
  // stay.
  disconnect_mpcc(mpc10, mpcc_id);
  if (found) {
    mpc10->mpcc_in_use_mask &= ~(1 << mpcc_id);
    mpcc_to_remove->dpp_id = MPC_NONE_ID;
    mpcc_to_remove->mpcc_bot = nullptr;
  }
}

// Resets hardware and records for the num_mpcc stages present. The trees belong to the caller, and
// their opp_list pointers are not cleared here.
void mpc1_init(mpc* mpc) {
  dcn10_mpc* mpc10 = TO_DCN10_MPC(mpc);
  mpc10->mpcc_in_use_mask = 0;
  for (int id = 0; id < mpc10->num_mpcc; ++id) {
    disconnect_mpcc(mpc10, id);
    mpc1_reset_mpcc(&mpc->mpcc_array[id], id);
  }
  // Muxes are indexed by OPP, not MPCC, and those without a register are skipped.
  for (int opp = 0; opp < MAX_OPP; ++opp)
    if (REG(MUX[opp])) REG_UPDATE(MUX[opp], MPC_OUT_MUX, MPC_NONE_ID);
}

void mpc1_mpc_init_single_inst(mpc* mpc, unsigned int mpcc_id) {
  dcn10_mpc* mpc10 = TO_DCN10_MPC(mpc);
  u32 opp_id = MPC_NONE_ID;
  // The OPP must be read before the detach, which overwrites this very register.
  REG_GET(MPCC_OPP_ID[mpcc_id], MPCC_OPP_ID, &opp_id);
  disconnect_mpcc(mpc10, static_cast<int>(mpcc_id));
  mpc1_reset_mpcc(&mpc->mpcc_array[mpcc_id], static_cast<int>(mpcc_id));
  // The id came from the hardware, so it is range-checked before it indexes the mux array.
  if (opp_id < MAX_OPP && REG(MUX[opp_id])) REG_UPDATE(MUX[opp_id], MPC_OUT_MUX, MPC_NONE_ID);
}

void mpc1_cursor_lock(mpc* mpc, int opp_id, bool lock) {
  dcn10_mpc* mpc10 = TO_DCN10_MPC(mpc);
  REG_SET(CUR[opp_id], 0, CUR_VUPDATE_LOCK_SET, lock ? 1 : 0);
}

// Searches from the top down and returns the first match, or null if no MPCC in the tree has this
// DPP.
mpcc* mpc1_get_mpcc_for_dpp(mpc_tree* tree, int dpp_id) {
  mpcc* m = tree->opp_list;
  while (m) {
    if (m->dpp_id == dpp_id) return m;
    // A self-loop would never end the walk.
    if (WARN_ON_ONCE(m == m->mpcc_bot)) return nullptr;
    m = m->mpcc_bot;
  }
  return nullptr;
}

// Warns if the mask still marks the MPCC as used, then waits for the hardware to report idle.
void mpc1_assert_idle_mpcc(mpc* mpc, int id) {
  dcn10_mpc* mpc10 = TO_DCN10_MPC(mpc);
  WARN_ON_ONCE(mpc10->mpcc_in_use_mask & (1 << id));
  REG_WAIT(MPCC_STATUS[id], MPCC_IDLE, 1, 1, 100000);
}

void mpc1_assert_mpcc_idle_before_connect(mpc* mpc, int mpcc_id) {
  dcn10_mpc* mpc10 = TO_DCN10_MPC(mpc);
  u32 top_sel = 0, mpc_busy = 0, mpc_idle = 0;
  REG_GET(MPCC_TOP_SEL[mpcc_id], MPCC_TOP_SEL, &top_sel);
  // An MPCC with a top input may rightly be busy, so the status is checked only when none is
  // selected.
  if (top_sel == MPC_NONE_ID) {
    REG_GET_2(MPCC_STATUS[mpcc_id], MPCC_BUSY, &mpc_busy, MPCC_IDLE, &mpc_idle);
    WARN_ON_ONCE(mpc_busy != 0);
    WARN_ON_ONCE(mpc_idle != 1);
  }
}

// Rebuilds a tree from registers already programmed. If the mux reads 2 and MPCC 2 has bottom 1 on
// the same OPP, opp_list becomes record 2 and its mpcc_bot record 1. Links are only added, never
// cleared, so the records should be in their reset state beforehand.
void mpc1_init_mpcc_list_from_hw(mpc* mpc, mpc_tree* tree) {
  dcn10_mpc* mpc10 = TO_DCN10_MPC(mpc);
  u32 out_mux = MPC_NONE_ID;
  REG_GET(MUX[tree->opp_id], MPC_OUT_MUX, &out_mux);
  // No MPCC feeds this OPP; the tree is left as it was.
  if (out_mux == MPC_NONE_ID) return;

  for (int i = 0; i < mpc10->num_mpcc; ++i) {
    u32 opp_id = MPC_NONE_ID, top_sel = MPC_NONE_ID, bot_sel = MPC_NONE_ID;
    REG_GET(MPCC_OPP_ID[i], MPCC_OPP_ID, &opp_id);
    REG_GET(MPCC_TOP_SEL[i], MPCC_TOP_SEL, &top_sel);
    REG_GET(MPCC_BOT_SEL[i], MPCC_BOT_SEL, &bot_sel);
    // An MPCC naming itself as bottom would make a self-loop in the list, so it counts as having
    // none.
    if (bot_sel == static_cast<u32>(i)) bot_sel = MPC_NONE_ID;

    if (opp_id != static_cast<u32>(tree->opp_id) || top_sel == MPC_NONE_ID) continue;
    mpc->mpcc_array[i].dpp_id = static_cast<int>(top_sel);
    mpc10->mpcc_in_use_mask |= 1 << i;
    if (static_cast<u32>(i) == out_mux) tree->opp_list = &mpc->mpcc_array[i];
    // Bottom ids come from the hardware: only MPCCs of this block count.
    if (bot_sel != MPC_NONE_ID && bot_sel < static_cast<u32>(mpc10->num_mpcc)) {
      // The lower MPCC is linked only if it feeds the same OPP and has a top input, which keeps
      // stages of other trees out of this one.
      u32 bot_opp = MPC_NONE_ID, bot_top = MPC_NONE_ID;
      REG_GET(MPCC_OPP_ID[bot_sel], MPCC_OPP_ID, &bot_opp);
      REG_GET(MPCC_TOP_SEL[bot_sel], MPCC_TOP_SEL, &bot_top);
      if (bot_opp == static_cast<u32>(tree->opp_id) && bot_top != MPC_NONE_ID)
        mpc->mpcc_array[i].mpcc_bot = &mpc->mpcc_array[bot_sel];
    }
  }
}

// A bad OPP id or an absent mux gives the same answer as a mux that selects nothing.
int mpc1_get_mpc_out_mux(mpc* mpc, int opp_id) {
  dcn10_mpc* mpc10 = TO_DCN10_MPC(mpc);
  u32 val = MPC_NONE_ID;
  if (opp_id < 0 || opp_id >= MAX_OPP || !REG(MUX[opp_id])) return MPC_NONE_ID;
  REG_GET(MUX[opp_id], MPC_OUT_MUX, &val);
  return static_cast<int>(val);
}

void mpc1_set_background_color(mpc* mpc, tg_color* bg_color, int mpcc_id) {
  dcn10_mpc* mpc10 = TO_DCN10_MPC(mpc);
  mpcc* bottommost = mpc1_get_mpcc(mpc, mpcc_id);
  // The colour is remembered in the record of the MPCC passed in, while the registers written
  // below are those of the bottommost one.
  bottommost->blnd_cfg.black_color = *bg_color;
  // Only the bottommost MPCC of the chain shows its background; a loop
  // in the records ends the walk after every MPCC was seen once.
  for (int n = 0; bottommost->mpcc_bot && n < MAX_MPCC; ++n) bottommost = bottommost->mpcc_bot;
  const int id = bottommost->mpcc_id;
  // 10-bit components into the 12-bit registers.
  REG_SET(MPCC_BG_R_CR[id], 0, MPCC_BG_R_CR, u32{bg_color->color_r_cr} << 2);
  // The shift multiplies by 4, so 512 becomes 2048 and the largest value, 1023, becomes 4092.
  REG_SET(MPCC_BG_G_Y[id], 0, MPCC_BG_G_Y, u32{bg_color->color_g_y} << 2);
  REG_SET(MPCC_BG_B_CB[id], 0, MPCC_BG_B_CB, u32{bg_color->color_b_cb} << 2);
}

namespace {

constexpr mpc_funcs dcn10_mpc_funcs = {
    .read_mpcc_state = mpc1_read_mpcc_state,
    .insert_plane = mpc1_insert_plane,
    .remove_mpcc = mpc1_remove_mpcc,
    .mpc_init = mpc1_init,
    .mpc_init_single_inst = mpc1_mpc_init_single_inst,
    .update_blending = mpc1_update_blending,
    .cursor_lock = mpc1_cursor_lock,
    .get_mpcc_for_dpp = mpc1_get_mpcc_for_dpp,
    .assert_idle_mpcc = mpc1_assert_idle_mpcc,
    .assert_mpcc_idle_before_connect = mpc1_assert_mpcc_idle_before_connect,
    .init_mpcc_list_from_hw = mpc1_init_mpcc_list_from_hw,
    .get_mpc_out_mux = mpc1_get_mpc_out_mux,
    .set_bg_color = mpc1_set_background_color,
};

}  // namespace

// Writes no register. The register and field records are kept by pointer and must outlive the
// object.
void dcn10_mpc_construct(dcn10_mpc* mpc10, dc_context* ctx, const dcn_mpc_registers* mpc_regs,
                         const dcn_mpc_fields* mpc_fields, int num_mpcc) {
  mpc10->base.ctx = ctx;
  mpc10->base.funcs = &dcn10_mpc_funcs;
  mpc10->mpc_regs = mpc_regs;
  mpc10->mpc_fields = mpc_fields;
  mpc10->num_mpcc = num_mpcc;
  mpc10->mpcc_in_use_mask = 0;
  // Covers the whole array, even past num_mpcc, so each record has a valid id and no stale link.
  for (int i = 0; i < MAX_MPCC; ++i) mpc1_reset_mpcc(&mpc10->base.mpcc_array[i], i);
}

}  // namespace orv
