// The clock manager core: the choice of manager by ASIC family and
// revision, the DENTIST divider encoding, the DP reference clock's spread
// and the helpers that every generation uses.
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"

#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dce/dce_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn10/dcn10_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn20/dcn20_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn21/dcn21_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn30/dcn30_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn301/dcn301_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn31/dcn31_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clk_mgr_internal.h"
#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

// --- DENTIST divider encoding ----------------------------------------------------

int dentist_get_divider_from_did(int did) {
  // Codes outside 8 to 127 are clamped, not rejected, so the result lies between 8 and 512 and a
  // caller can divide by it without a zero check.
  if (did < 8) did = 8;
  if (did > 127) did = 127;
  if (did < 64) return did;                       // steps of 1
  if (did < 96) return 64 + 2 * (did - 64);       // steps of 2
  // The ranges join without a gap: code 96 gives 128, code 100 gives 128 + 4 * 4 = 144, and code
  // 125 gives 244, one step short of the 248 of code 126.
  if (did < 126) return 128 + 4 * (did - 96);     // steps of 4
  return 248 + 264 * (did - 126);                 // 126: 248, 127: 512
}

// Inverse of dentist_get_divider_from_did. From 8 upwards a divider between two codes is rounded
// down to the nearest one that can be encoded, so the clock is never slower than the one asked
// for: 67 gives code 65, which decodes to 66.
u32 dentist_get_did_from_divider(int divider) {
  if (divider < 8) return 8;
  if (divider < 64) return static_cast<u32>(divider);
  if (divider < 128) return static_cast<u32>(64 + (divider - 64) / 2);
  if (divider < 248) return static_cast<u32>(96 + (divider - 128) / 4);
  // Dividers 248 to 511 share code 126, and 512 gives 127. From 776 on the quotient would carry
  // the code past 127, so it is capped at the last code that decodes.
  const int did = 126 + (divider - 248) / 264;
  return static_cast<u32>(did > 127 ? 127 : did);
}

// --- DP reference clock ----------------------------------------------------------

int dce_adjust_dp_ref_freq_for_ss(clk_mgr_internal* clk_mgr_dce, int dp_ref_clk_khz) {
  // With no spread, or with a zero divider that would break the fraction below, the input
  // frequency is returned unchanged.
  if (clk_mgr_dce->ss_on_dprefclk && clk_mgr_dce->dprefclk_ss_divider != 0) {
    // Dividing by 200 rather than 100 turns percent into a fraction and halves it, because a
    // down-spread clock sweeps from nominal to the full spread below and so averages half of it. A
    // percentage of 375 with a divider of 1000 gives 0.375 / 200 = 0.001875.
    fixed31_32 ss_percentage =
        dc_fixpt_div_int(dc_fixpt_from_fraction(clk_mgr_dce->dprefclk_ss_percentage, clk_mgr_dce->dprefclk_ss_divider),
                         200);
    fixed31_32 adj = dc_fixpt_sub(dc_fixpt_one, ss_percentage);
    adj = dc_fixpt_mul_int(adj, dp_ref_clk_khz);
    // In the same example 600000 kHz times 0.998125 comes to about 598875 kHz; any fraction of a
    // kHz is dropped.
    dp_ref_clk_khz = dc_fixpt_floor(adj);
  }
  return dp_ref_clk_khz;
}

// Starts from the dprefclk_khz stored in the manager instead of reading the divider registers, so
// the constructor must have set that field.
int dce12_get_dp_ref_freq_khz(clk_mgr* clk_mgr_base) {
  clk_mgr_internal* clk_mgr = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  return dce_adjust_dp_ref_freq_for_ss(clk_mgr, clk_mgr_base->dprefclk_khz);
}

// Takes the spread of one table entry when it reads with a non-zero
// percentage.
static bool take_ss_entry(clk_mgr_internal* clk_mgr, dc_bios* bp, as_signal_type signal) {
  // Index 0 asks for the first entry of the signal. A failed read or a zero percentage leaves the
  // manager untouched, which lets the caller try another signal.
  bios_ss_info info{};
  if (bp->funcs->get_spread_spectrum_info(bp, signal, 0, &info) != BP_RESULT_OK) return false;
  if (info.spread_spectrum_percentage == 0) return false;
  clk_mgr->ss_on_dprefclk = true;
  clk_mgr->dprefclk_ss_divider = static_cast<int>(info.spread_percentage_divider);
  if (!(info.flags & BIOS_SS_CENTRE_SPREAD)) {
    // Only down-spread lowers the average clock.
    clk_mgr->dprefclk_ss_percentage = static_cast<int>(info.spread_spectrum_percentage);
  }
  return true;
}

// Fills the fields that dce_adjust_dp_ref_freq_for_ss works from. It writes nothing when no entry
// is found, so the constructor has to set the defaults before calling it.
void dce_clock_read_ss_info(clk_mgr_internal* clk_mgr) {
  dc_bios* bp = clk_mgr->base.ctx->dc_bios;
  if (!bp || !bp->funcs || !bp->funcs->get_ss_entry_number || !bp->funcs->get_spread_spectrum_info) return;
  if (bp->funcs->get_ss_entry_number(bp, AS_SIGNAL_TYPE_GPU_PLL) == 0) return;
  // The DisplayPort entry is a fallback, read only when the GPU PLL entry cannot be read or has no
  // spread.
  if (!take_ss_entry(clk_mgr, bp, AS_SIGNAL_TYPE_GPU_PLL)) take_ss_entry(clk_mgr, bp, AS_SIGNAL_TYPE_DISPLAY_PORT);
}

// Stores the xGMI spread in the same fields as dce_clock_read_ss_info, so it has to run after that
// call to take precedence. xgmi_enabled tells whether such an entry was taken.
void dce_clock_read_xgmi_ss_info(clk_mgr_internal* clk_mgr) {
  dc_bios* bp = clk_mgr->base.ctx->dc_bios;
  if (!bp || !bp->funcs || !bp->funcs->get_spread_spectrum_info) return;
  clk_mgr->xgmi_enabled = false;
  if (take_ss_entry(clk_mgr, bp, AS_SIGNAL_TYPE_XGMI)) clk_mgr->xgmi_enabled = true;
}

// --- Helpers ---------------------------------------------------------------------

int clk_mgr_helper_get_active_display_cnt(dc* dc, dc_state* context) {
  int display_count = 0;
  for (int i = 0; i < context->stream_count; i++) {
    const dc_stream_state* stream = context->streams[i];
    // A virtual stream counts even when it is off: it keeps the clocks of
    // the display engine up.
    if (!stream->dpms_off || stream->signal == SIGNAL_TYPE_VIRTUAL) display_count++;
  }
  return display_count;
}

// stream_status runs parallel to streams. Planes of a stream that is off are counted too, unlike
// in the display count above.
int clk_mgr_helper_get_active_plane_cnt(dc* dc, dc_state* context) {
  int total_plane_count = 0;
  for (int i = 0; i < context->stream_count; i++) total_plane_count += context->stream_status[i].plane_count;
  return total_plane_count;
}

// --- Creation --------------------------------------------------------------------

namespace {

inline constexpr u32 FAMILY_SI = 110, FAMILY_CI = 120, FAMILY_RZ = 125, FAMILY_VI = 130, FAMILY_ZZ = 135,
                     FAMILY_AI = 141, FAMILY_DD = 142, FAMILY_NV = 143, FAMILY_VQH = 144, FAMILY_RU = 146;

bool in(u32 rev, u32 lo, u32 hi) { return rev >= lo && rev <= hi; }

// The generations this tree builds; the others answer no manager.
enum class clk_gen { none, dce60, dce80, dce110, dce112, dce120, dce121, dcn10, dcn10_bios, dcn20, dcn21, dcn30, dcn301, dcn31 };

// Used at creation and again at destruction. Both calls must get the same answer for a context,
// because it decides the size of the record and which destroy function fits.
clk_gen gen_of(const dc_context* ctx) {
  const u32 rev = ctx->asic_id.hw_internal_rev;
  switch (ctx->asic_id.chip_family) {
    case FAMILY_SI: return clk_gen::dce60;
    case FAMILY_CI:
    case FAMILY_RZ: return clk_gen::dce80;
    case FAMILY_VI:
      // Revisions 0 to 19 and 40 to 59 pass neither this test nor the next and get no manager.
      if (in(rev, 20, 39) || in(rev, 60, 79)) return clk_gen::dce80;
      if (rev >= 80) return clk_gen::dce112;
      return clk_gen::none;
    case FAMILY_ZZ: return clk_gen::dce110;
    // Revisions outside 40 to 254 fall back to dce120, so this family always has a manager.
    // FAMILY_NV below works the same way with dcn20.
    case FAMILY_AI: return in(rev, 40, 254) ? clk_gen::dce121 : clk_gen::dce120;
    case FAMILY_DD:
      // The three ranges do not overlap: 128 gives dcn10, 129 gives dcn10_bios and 145 gives
      // dcn21. Revision 0 and those above 254 give none.
      if (in(rev, 145, 254)) return clk_gen::dcn21;
      if (in(rev, 129, 144)) return clk_gen::dcn10_bios;
      if (in(rev, 1, 128)) return clk_gen::dcn10;
      return clk_gen::none;
    case FAMILY_NV: return in(rev, 40, 254) ? clk_gen::dcn30 : clk_gen::dcn20;
    case FAMILY_VQH: return in(rev, 1, 254) ? clk_gen::dcn301 : clk_gen::none;
    case FAMILY_RU: return in(rev, 1, 254) ? clk_gen::dcn31 : clk_gen::none;
    default: return clk_gen::none;
  }
}

// Must list the same families as gen_of: one that is missing here is refused before gen_of is
// asked, even if gen_of has a case for it.
bool family_known(u32 family) {
  switch (family) {
    case FAMILY_SI: case FAMILY_CI: case FAMILY_RZ: case FAMILY_VI: case FAMILY_ZZ: case FAMILY_AI:
    case FAMILY_DD: case FAMILY_NV: case FAMILY_VQH: case FAMILY_RU: return true;
    default: return false;
  }
}

}  // namespace

// Returns the base inside a newly allocated record, or null for an unknown family, an unsupported
// revision or a failed allocation. The caller owns the result and gives it back through
// dc_destroy_clk_mgr.
clk_mgr* dc_clk_mgr_create(dc_context* ctx, pp_smu_funcs* pp_smu, dccg* dccg) {
  if (WARN_ON_ONCE(!family_known(ctx->asic_id.chip_family))) return nullptr;
  const clk_gen gen = gen_of(ctx);
  // A revision the table names no manager for gives no manager before
  // anything is allocated.
  if (gen == clk_gen::none) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dc_clk_mgr_create", __LINE__);
    return nullptr;
  }
  // The DCN 3.01 and 3.1 records carry their watermark buffer behind the
  // private record.
  const size_t size = gen == clk_gen::dcn301 || gen == clk_gen::dcn31 ? sizeof(clk_mgr_vq) : sizeof(clk_mgr_internal);
  // The zeroed memory matters: the DCE constructors leave fields such as dfs_bypass_active unset
  // and count on them starting as false.
  auto* clk_mgr = static_cast<clk_mgr_internal*>(kzalloc(size, GFP_KERNEL));
  if (!clk_mgr) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dc_clk_mgr_create", __LINE__);
    return nullptr;
  }
  switch (gen) {
    case clk_gen::dce60: dce60_clk_mgr_construct(ctx, clk_mgr); break;
    case clk_gen::dce80: dce_clk_mgr_construct(ctx, clk_mgr); break;
    case clk_gen::dce110: dce110_clk_mgr_construct(ctx, clk_mgr); break;
    case clk_gen::dce112: dce112_clk_mgr_construct(ctx, clk_mgr); break;
    case clk_gen::dce120: dce120_clk_mgr_construct(ctx, clk_mgr); break;
    case clk_gen::dce121: dce121_clk_mgr_construct(ctx, clk_mgr); break;
    case clk_gen::dcn10: dd1_clk_mgr_construct(ctx, clk_mgr, pp_smu); break;
    case clk_gen::dcn10_bios: dd2_clk_mgr_construct(ctx, clk_mgr, pp_smu); break;
    case clk_gen::dcn20: dcn20_clk_mgr_construct(ctx, clk_mgr, pp_smu, dccg); break;
    case clk_gen::dcn21: vz_clk_mgr_construct(ctx, clk_mgr, pp_smu, dccg); break;
    case clk_gen::dcn30: dcn3_clk_mgr_construct(ctx, clk_mgr, pp_smu, dccg); break;
    // Viewing the record as a clk_mgr_vq is valid only because the larger size was allocated for
    // this generation and the next. Another generation that needs the larger record must be added
    // to the size choice as well.
    case clk_gen::dcn301: vq_clk_mgr_construct(ctx, TO_CLK_MGR_VQ(clk_mgr), pp_smu, dccg); break;
    case clk_gen::dcn31: dcn31_clk_mgr_construct(ctx, TO_CLK_MGR_VQ(clk_mgr), pp_smu, dccg); break;
    default: break;
  }
  return &clk_mgr->base;
}

// Accepts null. The generation is worked out again from the context stored in the base, so that
// context must still exist and its ASIC id must be unchanged.
void dc_destroy_clk_mgr(clk_mgr* clk_mgr_base) {
  if (!clk_mgr_base) return;
  clk_mgr_internal* clk_mgr = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  // The generations with memory of their own free it first.
  switch (gen_of(clk_mgr_base->ctx)) {
    case clk_gen::dcn30: dcn3_clk_mgr_destroy(clk_mgr); break;
    case clk_gen::dcn301: vq_clk_mgr_destroy(clk_mgr); break;
    case clk_gen::dcn31: dcn31_clk_mgr_destroy(clk_mgr); break;
    default: break;
  }
  // Comes last because the functions above still work on the record.
  kfree(clk_mgr);
}

namespace {

// The eDP links of the Display Core, at most two, in link order.
int collect_edp_links(const dc* dc, dc_link* out[2]) {
  int n = 0;
  // The limit of two matches the arrays of the callers; the count returned tells how many entries
  // are filled.
  for (u32 i = 0; i < dc->link_count && i < MAX_LINKS && n < 2; ++i)
    if (dc->links[i] && dc->links[i]->connector_signal == SIGNAL_TYPE_EDP) out[n++] = dc->links[i];
  return n;
}

}  // namespace

// Counterpart of clk_mgr_optimize_pwr_state, which gives PSR its flag back later. With a null
// clk_mgr PSR is still switched off, but nothing is remembered.
void clk_mgr_exit_optimized_pwr_state(const dc* dc, clk_mgr* clk_mgr) {
  dc_link* edp[2] = {};
  const int n = collect_edp_links(dc, edp);
  if (dc->hwss.exit_optimized_pwr_state) dc->hwss.exit_optimized_pwr_state(dc, dc->current_state);
  // PSR stays off while the clocks leave their optimised state; the flag
  // of the last PSR panel is kept to restore it.
  for (int i = 0; i < n; ++i) {
    if (!edp[i]->psr_settings.psr_feature_enabled) continue;
    if (clk_mgr) clk_mgr->psr_allow_active_cache = edp[i]->psr_settings.psr_allow_active;
    if (dc_layers()->link_set_psr_allow_active) dc_layers()->link_set_psr_allow_active(edp[i], false, false, false);
  }
}

// Runs the steps of clk_mgr_exit_optimized_pwr_state in reverse: PSR gets its cached flag back
// first, then the hardware hook runs.
void clk_mgr_optimize_pwr_state(const dc* dc, clk_mgr* clk_mgr) {
  dc_link* edp[2] = {};
  const int n = collect_edp_links(dc, edp);
  for (int i = 0; i < n; ++i) {
    // Without a manager there is no cached flag, so PSR is left as it is and only the hook below
    // runs.
    if (!edp[i]->psr_settings.psr_feature_enabled || !clk_mgr) continue;
    if (dc_layers()->link_set_psr_allow_active)
      dc_layers()->link_set_psr_allow_active(edp[i], clk_mgr->psr_allow_active_cache, false, false);
  }
  if (dc->hwss.optimize_pwr_state) dc->hwss.optimize_pwr_state(dc, dc->current_state);
}

}  // namespace orv
