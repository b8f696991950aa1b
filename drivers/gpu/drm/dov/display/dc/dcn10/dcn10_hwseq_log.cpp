// The hardware-state log, the comma-separated hardware-state dump and the
// clearing of sticky underflow bits of the DCN sequencers.  Every block is
// read through its own read-back operation into a record zeroed first, so
// a field a block does not read shows 0.  Nothing here waits or locks; a
// row shows its block at the moment it was read.
#include <stdarg.h>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_optc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

// Builds two renderings of the same block state: aligned text tables appended to a log context,
// and comma-separated sections cut to fit a caller's buffer. Both use the read helpers, which
// fetch one block and say whether it deserves a row, and the value helpers, which fix the column
// order of the request, DLG and TTU tables. Those three tables reuse the record kept in each HUBP,
// so the HUBP pass has to run first for them to be current. The log also clears the underflow of
// each OTG it prints, while the dump clears nothing. Clearing underflow on its own goes through
// the same read helpers, so idle blocks are skipped there too.
#define DTN_INFO(...) dm_dtn_log_append_v(dc_ctx, log_ctx, __VA_ARGS__)

namespace orv {

namespace {

// The section bits of the dump.
constexpr unsigned int HW_STATE_HUBBUB = 0x1;
constexpr unsigned int HW_STATE_HUBP = 0x2;
constexpr unsigned int HW_STATE_RQ = 0x4;
constexpr unsigned int HW_STATE_DLG = 0x8;
constexpr unsigned int HW_STATE_TTU = 0x10;
constexpr unsigned int HW_STATE_CM = 0x20;
constexpr unsigned int HW_STATE_MPCC = 0x40;
constexpr unsigned int HW_STATE_OTG = 0x80;
constexpr unsigned int HW_STATE_CLOCKS = 0x100;
// Not a section of its own: it makes the HUBP section leave out the addr_lo column. Set alone it
// selects no output.
constexpr unsigned int HW_STATE_NO_ADDR_LO = 0x8000;
// Includes HW_STATE_NO_ADDR_LO, so a dump of everything has no addr_lo column. To get that column
// a caller must pass explicit section bits without 0x8000.
constexpr unsigned int HW_STATE_ALL = 0xFFFF;

// The status bits of clear_status_bits.
constexpr unsigned int STATUS_HUBP = 0x1;
constexpr unsigned int STATUS_OTG = 0x2;

// An MPCC that feeds no OPP.
constexpr u32 MPCC_OPP_NONE = 0xF;

// A time value in DCHUB reference-clock cycles as thousandths of a
// microsecond.  Below 1 MHz the clock is not set up and the value is 0.
struct microsec {
  // Whole microseconds.
  u32 whole;
  // Thousandths, 0 to 999. It has to be printed with %03d: 83 stands for .083, and without the
  // padding it would read as .83.
  u32 frac;
};
// Works in integers only. With a 48000 kHz reference clock, 100 cycles give 100 * 1000 / 48 =
// 2083, which splits into whole 2 and frac 83, or 2.083 us. The kHz to MHz division drops any
// fraction of a MHz, and the result is rounded down.
microsec to_microsec(const dc* dc, u32 cycles) {
  const u32 ref_mhz = dc->res_pool->ref_clocks.dchub_ref_clock_inKhz / 1000;
  const u32 q = ref_mhz ? cycles * 1000 / ref_mhz : 0;
  return {q / 1000, q % 1000};
}

// Upper bound for each loop over HUBPs, DPPs and MPCCs. The clamp keeps the index below MAX_PIPES
// even if the pool reports more; slots below the bound can still be null, so callers test each
// HUBP and DPP pointer.
unsigned int pipe_count(const dc* dc) {
  const unsigned int n = dc->res_pool->pipe_count;
  return n < MAX_PIPES ? n : MAX_PIPES;
}

// Same clamp for the OTG loops. Their index is also used for the pool's OPPs and for the pipe
// contexts of the current state, so it must stay within those as well.
unsigned int tg_count(const dc* dc) {
  const unsigned int n = dc->res_pool->timing_generator_count;
  return n < MAX_PIPES ? n : MAX_PIPES;
}

// The log prints this in an 11-character column, which "BypassFixed" and "BypassFloat" fill
// exactly; a longer text would push the rest of the row out of line. The dump prints it between
// commas, so it must not contain one. Modes 2 and 3 are not told apart in either output.
const char* igam_text(u32 mode) {
  switch (mode) {
    case 0: return "BypassFixed";
    case 1: return "BypassFloat";
    case 2:
    case 3: return "RAM";
    default: return "Unknown";
  }
}

// Serves both the DGAM and the RGAM column. The numbering differs from the IGAM one: here 2 is
// "Ycc" and the RAM modes are 3 and 4, so the two functions can't be merged.
const char* gam_text(u32 mode) {
  switch (mode) {
    case 0: return "Bypass";
    case 1: return "sRGB";
    case 2: return "Ycc";
    case 3:
    case 4: return "RAM";
    default: return "Unknown";
  }
}

// With no hubbub or no read operation the record stays zeroed, and callers still print one row per
// set, with index 0 and zero times.
void read_wm(hubbub* hub, dcn_hubbub_wm* wm) {
  memset(wm, 0, sizeof(*wm));
  if (hub && hub->funcs->wm_read_state) hub->funcs->wm_read_state(hub, wm);
}

// Reads a HUBP's state into its read-back record; true when it is blanked.
bool read_hubp(hubp* hp) {
  // The record lives in the HUBP and outlasts this call, which is what lets the RQ, DLG and TTU
  // tables use it later. Clearing it first keeps values of an earlier read from showing through.
  // Without a read operation blank_en stays 0, so the HUBP counts as not blanked and gets a row of
  // zeros.
  memset(&hp->state, 0, sizeof(hp->state));
  if (hp->funcs->hubp_read_state) hp->funcs->hubp_read_state(hp);
  return hp->state.blank_en != 0;
}

// True when the DPP is enabled, the opposite sense to read_hubp. Without a read operation the
// zeroed record reads as disabled, so that DPP gets no row.
bool read_dpp(dpp* dp, dcn_dpp_state* s) {
  memset(s, 0, sizeof(*s));
  if (dp->funcs->dpp_read_state) dp->funcs->dpp_read_state(dp, s);
  return s->is_enabled != 0;
}

// True when the MPCC feeds an OPP. The test is against 0xF because 0 is a valid OPP number; a
// record left zeroed for want of a read operation therefore counts as connected to OPP 0 and is
// printed.
bool read_mpcc(mpc* m, int inst, mpcc_state* s) {
  memset(s, 0, sizeof(*s));
  if (m && m->funcs->read_mpcc_state) m->funcs->read_mpcc_state(m, inst, s);
  return s->opp_id != MPCC_OPP_NONE;
}

// True when the OTG is enabled. The read is a direct call rather than one through tg->funcs, and
// the conversion is not checked, so each timing generator in the pool has to be of the DCN10 kind.
bool read_otg(timing_generator* tg, dcn_otg_state* s) {
  memset(s, 0, sizeof(*s));
  optc1_read_otg_state(DCN10TG_FROM_TG(tg), s);
  return s->otg_enabled != 0;
}

// The RQ, DLG and TTU values of a HUBP's read-back, in the order both
// outputs print them (after the instance).
constexpr int RQ_VALUES = 21;
// 34 values from the head table in dlg_values plus 8 assigned one by one.
constexpr int DLG_VALUES = 42;
// Four watermark and level values, eight request-delivery values and eight fixed-level and ramp
// values.
constexpr int TTU_VALUES = 20;

// Fills v with 5 common values and then 8 for each plane: luma takes v[5] to v[12], chroma v[13]
// to v[20]. The order is also that of the header texts and of the log's format string, so a value
// added or moved here needs the same change in both outputs and in RQ_VALUES.
void rq_values(const hubp_readback_state& s, u32 v[RQ_VALUES]) {
  const dml_rq_regs& rq = s.rq_regs;
  const dml_rq_regs_plane* planes[2] = {&rq.rq_regs_l, &rq.rq_regs_c};
  int n = 0;
  v[n++] = rq.drq_expansion_mode;
  v[n++] = rq.prq_expansion_mode;
  v[n++] = rq.mrq_expansion_mode;
  v[n++] = rq.crq_expansion_mode;
  v[n++] = rq.plane1_base_address;
  for (const dml_rq_regs_plane* p : planes) {
    v[n++] = p->chunk_size;
    v[n++] = p->min_chunk_size;
    v[n++] = p->meta_chunk_size;
    v[n++] = p->min_meta_chunk_size;
    v[n++] = p->dpte_group_size;
    v[n++] = p->mpte_group_size;
    v[n++] = p->swath_height;
    v[n++] = p->pte_row_height_linear;
  }
}

// Positions are the contract here: v[n] lands under the n-th heading after the instance in both
// outputs, with nothing checking that they agree.
void dlg_values(const hubp_readback_state& s, u32 v[DLG_VALUES]) {
  const dml_dlg_regs& d = s.dlg_attr;
  // The size is spelled out, so one initializer too many fails to compile, but one too few
  // compiles: the later values move up a column and the last entry becomes 0.
  const u32 head[34] = {
      d.refcyc_h_blank_end, d.dlg_vblank_end, d.min_dst_y_next_start, d.refcyc_per_htotal,
      d.refcyc_x_after_scaler, d.dst_y_after_scaler, d.dst_y_prefetch, d.dst_y_per_vm_vblank,
      d.dst_y_per_row_vblank, d.dst_y_per_vm_flip, d.dst_y_per_row_flip, d.ref_freq_to_pix_freq,
      d.vratio_prefetch, d.vratio_prefetch_c, d.refcyc_per_pte_group_vblank_l, d.refcyc_per_pte_group_vblank_c,
      d.refcyc_per_meta_chunk_vblank_l, d.refcyc_per_meta_chunk_vblank_c, d.refcyc_per_pte_group_flip_l,
      d.refcyc_per_pte_group_flip_c, d.refcyc_per_meta_chunk_flip_l, d.refcyc_per_meta_chunk_flip_c,
      d.dst_y_per_pte_row_nom_l, d.dst_y_per_pte_row_nom_c, d.refcyc_per_pte_group_nom_l,
      d.refcyc_per_pte_group_nom_c, d.dst_y_per_meta_row_nom_l, d.dst_y_per_meta_row_nom_c,
      d.refcyc_per_meta_chunk_nom_l, d.refcyc_per_meta_chunk_nom_c, d.refcyc_per_line_delivery_pre_l,
      d.refcyc_per_line_delivery_pre_c, d.refcyc_per_line_delivery_l, d.refcyc_per_line_delivery_c,
  };
  for (int i = 0; i < 34; ++i) v[i] = head[i];
  // These continue at 34, right behind the table. If the table grows, each index below has to move
  // along with DLG_VALUES.
  v[34] = d.chunk_hdl_adjust_cur0;
  v[35] = d.dst_y_offset_cur1;
  v[36] = d.chunk_hdl_adjust_cur1;
  v[37] = d.vready_after_vcount0;
  v[38] = d.dst_y_delta_drq_limit;
  v[39] = d.xfc_reg_transfer_delay;
  v[40] = d.xfc_reg_precharge_delay;
  v[41] = d.xfc_reg_remote_surface_flip_latency;
}

// The pairs do not all run the same way: for luma and chroma the "pre" delivery value comes first,
// for the two cursors it comes second. The headings follow that order (rc_rd_p_l before rc_rd_l,
// but rc_rd_c0 before rc_rd_pc0), so sorting the list would mislabel columns.
void ttu_values(const hubp_readback_state& s, u32 v[TTU_VALUES]) {
  const dml_ttu_regs& t = s.ttu_attr;
  const u32 all[TTU_VALUES] = {
      t.qos_level_low_wm,
      t.qos_level_high_wm,
      t.min_ttu_vblank,
      t.qos_level_flip,
      t.refcyc_per_req_delivery_pre_l,
      t.refcyc_per_req_delivery_l,
      t.refcyc_per_req_delivery_pre_c,
      t.refcyc_per_req_delivery_c,
      t.refcyc_per_req_delivery_cur0,
      t.refcyc_per_req_delivery_pre_cur0,
      t.refcyc_per_req_delivery_cur1,
      t.refcyc_per_req_delivery_pre_cur1,
      t.qos_level_fixed_l,
      t.qos_ramp_disable_l,
      t.qos_level_fixed_c,
      t.qos_ramp_disable_c,
      t.qos_level_fixed_cur0,
      t.qos_ramp_disable_cur0,
      t.qos_level_fixed_cur1,
      t.qos_ramp_disable_cur1,
  };
  for (int i = 0; i < TTU_VALUES; ++i) v[i] = all[i];
}

// Prints four tables from a single read of each HUBP. Only the first loop touches the hardware;
// the other three print from hp->state, so all four rows of a HUBP describe the same moment.
void log_hubp_states(dc* dc, dc_log_buffer_ctx* log_ctx) {
  // DTN_INFO uses the names dc_ctx and log_ctx directly, so a function that logs needs both in
  // scope under exactly these names, even where dc_ctx appears unused otherwise.
  dc_context* dc_ctx = dc->ctx;
  resource_pool* pool = dc->res_pool;

  DTN_INFO(
      "HUBP:  format  addr_hi  width  height  rot  mir  sw_mode  dcc_en  blank_en  clock_en  ttu_dis  underflow   "
      "min_ttu_vblank       qos_low_wm      qos_high_wm\n");
  for (unsigned int i = 0; i < pipe_count(dc); ++i) {
    hubp* hp = pool->hubps[i];
    // Refreshes the record and filters in one step. The null test has to come first, as read_hubp
    // writes through the pointer at once.
    if (!hp || read_hubp(hp)) continue;
    const hubp_readback_state& s = hp->state;
    // The blank_en column is a literal 0, since blanked HUBPs were skipped above. The row is left
    // open here; the three times and the newline follow in separate appends.
    DTN_INFO("[%2d]:  %5xh  %6xh  %5d  %6d  %2xh  %2xh  %6xh  %6d  %8d  %8d  %7d  %8xh", hp->inst, s.pixel_format,
             s.inuse_addr_hi, s.viewport_width, s.viewport_height, s.rotation_angle, s.h_mirror_en, s.sw_mode,
             s.dcc_en, 0, s.clock_en, s.ttu_disable, s.underflow_status);
    dcn10_print_microsec(dc_ctx, log_ctx, s.min_ttu_vblank);
    dcn10_print_microsec(dc_ctx, log_ctx, s.qos_level_low_wm);
    dcn10_print_microsec(dc_ctx, log_ctx, s.qos_level_high_wm);
    DTN_INFO("\n");
  }

  DTN_INFO("\n=========RQ========\n");
  DTN_INFO(
      "HUBP:  drq_exp_m  prq_exp_m  mrq_exp_m  crq_exp_m  plane1_ba  L:chunk_s  min_chu_s  meta_ch_s  min_m_c_s  "
      "dpte_gr_s  mpte_gr_s  swath_hei  pte_row_h  C:chunk_s  min_chu_s  meta_ch_s  min_m_c_s  dpte_gr_s  mpte_gr_s  "
      "swath_hei  pte_row_h\n");
  for (unsigned int i = 0; i < pipe_count(dc); ++i) {
    hubp* hp = pool->hubps[i];
    // Tests the record the first loop filled, so the same HUBPs appear in each of the tables.
    if (!hp || hp->state.blank_en) continue;
    u32 v[RQ_VALUES];
    rq_values(hp->state, v);
    DTN_INFO(
        "[%2d]:  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  "
        "%8xh  %8xh  %8xh  %8xh  %8xh\n",
        hp->inst, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14],
        v[15], v[16], v[17], v[18], v[19], v[20]);
  }

  DTN_INFO("========DLG========\n");
  DTN_INFO(
      "HUBP:  rc_hbe     dlg_vbe    min_d_y_n  rc_per_ht  rc_x_a_s   dst_y_a_s  dst_y_pf   dst_y_vvb  dst_y_rvb  "
      "dst_y_vfl  dst_y_rfl  rf_pix_fq  vratio_pf  vrat_pf_c  rc_pg_vbl  rc_pg_vbc  rc_mc_vbl  rc_mc_vbc  rc_pg_fll  "
      "rc_pg_flc  rc_mc_fll  rc_mc_flc  pr_nom_l   pr_nom_c   rc_pg_nl   rc_pg_nc   mr_nom_l   mr_nom_c   rc_mc_nl   "
      "rc_mc_nc   rc_ld_pl   rc_ld_pc   rc_ld_l    rc_ld_c    cha_cur0   ofst_cur1  cha_cur1   vr_af_vc0  ddrq_limt  "
      "x_rt_dlay  x_rp_dlay  x_rr_sfl\n");
  for (unsigned int i = 0; i < pipe_count(dc); ++i) {
    hubp* hp = pool->hubps[i];
    if (!hp || hp->state.blank_en) continue;
    u32 v[DLG_VALUES];
    dlg_values(hp->state, v);
    // The fourteenth column follows the thirteenth without a separator (a
    // space flag on an unsigned conversion pads the same as none).
    DTN_INFO(
        "[%2d]:  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh%8xh  %8xh  %8xh  "
        "%8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  "
        "%8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh\n",
        hp->inst, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14],
        v[15], v[16], v[17], v[18], v[19], v[20], v[21], v[22], v[23], v[24], v[25], v[26], v[27], v[28], v[29],
        v[30], v[31], v[32], v[33], v[34], v[35], v[36], v[37], v[38], v[39], v[40], v[41]);
  }

  DTN_INFO("========TTU========\n");
  DTN_INFO(
      "HUBP:  qos_ll_wm  qos_lh_wm  mn_ttu_vb  qos_l_flp  rc_rd_p_l  rc_rd_l    rc_rd_p_c  rc_rd_c    rc_rd_c0   "
      "rc_rd_pc0  rc_rd_c1   rc_rd_pc1  qos_lf_l   qos_rds_l  qos_lf_c   qos_rds_c  qos_lf_c0  qos_rds_c0 qos_lf_c1  "
      "qos_rds_c1\n");
  for (unsigned int i = 0; i < pipe_count(dc); ++i) {
    hubp* hp = pool->hubps[i];
    if (!hp || hp->state.blank_en) continue;
    u32 v[TTU_VALUES];
    ttu_values(hp->state, v);
    DTN_INFO(
        "[%2d]:  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  %8xh  "
        "%8xh  %8xh  %8xh  %8xh\n",
        hp->inst, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14],
        v[15], v[16], v[17], v[18], v[19]);
  }
}

// Prints the DPP table and then the MPCC table. Unlike the HUBP tables, these read into a local
// record that is gone after its row.
void log_color_state(dc* dc, dc_log_buffer_ctx* log_ctx) {
  dc_context* dc_ctx = dc->ctx;
  resource_pool* pool = dc->res_pool;

  DTN_INFO("\n");
  DTN_INFO(
      "DPP:    IGAM format  IGAM mode    DGAM mode    RGAM mode  GAMUT mode  C11 C12   C13 C14   C21 C22   C23 C24   "
      "C31 C32   C33 C34\n");
  for (unsigned int i = 0; i < pipe_count(dc); ++i) {
    dpp* dp = pool->dpps[i];
    dcn_dpp_state s;
    // Evaluation order matters: s is uninitialized until read_dpp clears it, and it is used only
    // when the DPP exists and is enabled.
    if (!dp || !read_dpp(dp, &s)) continue;
    DTN_INFO("[%2d]:  %11xh  %-11s  %-11s  %-11s%8x    %08xh %08xh %08xh %08xh %08xh %08xh", dp->inst,
             s.igam_input_format, igam_text(s.igam_lut_mode), gam_text(s.dgam_lut_mode), gam_text(s.rgam_lut_mode),
             s.gamut_remap_mode, s.gamut_remap_c11_c12, s.gamut_remap_c13_c14, s.gamut_remap_c21_c22,
             s.gamut_remap_c23_c24, s.gamut_remap_c31_c32, s.gamut_remap_c33_c34);
    DTN_INFO("\n");
  }

  DTN_INFO("\n");
  DTN_INFO("MPCC:  OPP  DPP  MPCCBOT  MODE  ALPHA_MODE  PREMULT  OVERLAP_ONLY  IDLE\n");
  for (unsigned int i = 0; i < pipe_count(dc); ++i) {
    mpcc_state s;
    if (!read_mpcc(pool->mpc, int(i), &s)) continue;
    // The row is labelled with the loop index, which is also the instance handed to read_mpcc;
    // there is no per-MPCC object to take a number from.
    DTN_INFO("[%2d]:  %2xh  %2xh  %6xh  %4d  %10d  %7d  %12d  %4d\n", i, s.opp_id, s.dpp_id, s.bot_mpcc_id, s.mode,
             s.alpha_mode, s.pre_multiplied_alpha, s.overlap_only, s.idle);
  }
}

}  // namespace

// Formats into buf and returns how many characters were really stored, not counting the
// terminator, so that callers can advance by the result. vsnprintf instead returns the length the
// full text would have had.
unsigned int dcn10_snprintf_count(char* buf, unsigned int size, const char* fmt, ...) {
  // Nothing fits in an empty buffer; without this the cut-text rule below
  // would report size - 1 as a huge count.
  if (size == 0) return 0;
  va_list args;
  va_start(args, fmt);
  const int count = vsnprintf(buf, size, fmt, args);
  va_end(args);
  // A formatting error and an empty text both count as nothing written, so the caller's position
  // stays where it is.
  if (count <= 0) return 0;
  // The text was cut. With size 8 and a 10-character text, vsnprintf stores 7 characters and the
  // terminator but returns 10; the result here is 7. Passing on the 10 would move the caller
  // beyond its buffer.
  if (unsigned(count) >= size) return size - 1;
  return unsigned(count);
}

// Appends one time column with no newline, so that several can follow each other in a row. The
// width of 11 plus the point and three digits matches the headings of the watermark and HUBP
// tables.
void dcn10_print_microsec(dc_context* dc_ctx, dc_log_buffer_ctx* log_ctx, u32 ref_cycle) {
  const microsec t = to_microsec(dc_ctx->dc, ref_cycle);
  DTN_INFO("  %11d.%03d", t.whole, t.frac);
}

// Doesn't open or close the log itself; dcn10_log_hw_state calls it between its begin and end.
void dcn10_log_hubbub_state(dc* dc, dc_log_buffer_ctx* log_ctx) {
  dc_context* dc_ctx = dc->ctx;
  dcn_hubbub_wm wm;
  read_wm(dc->res_pool->hubbub, &wm);

  DTN_INFO("HUBBUB WM:      data_urgent  pte_meta_urgent         sr_enter          sr_exit  dram_clk_change\n");
  for (const dcn_hubbub_wm_set& s : wm.sets) {
    // The label is the set number from the read-back, not the position in the array.
    DTN_INFO("WM_Set[%d]:", s.wm_set);
    dcn10_print_microsec(dc_ctx, log_ctx, s.data_urgent);
    dcn10_print_microsec(dc_ctx, log_ctx, s.pte_meta_urgent);
    dcn10_print_microsec(dc_ctx, log_ctx, s.sr_enter);
    dcn10_print_microsec(dc_ctx, log_ctx, s.sr_exit);
    dcn10_print_microsec(dc_ctx, log_ctx, s.dram_clk_chanage);
    DTN_INFO("\n");
  }
  DTN_INFO("\n");
}

// Writes the full log in a fixed order: watermarks, HUBP tables, colour and blending, OTGs, DSCs,
// encoders, calculated clocks and CRCs. It is not purely a reader: underflow is cleared on each
// printed OTG that has the operation, so a second log shows only what happened since the first.
void dcn10_log_hw_state(dc* dc, dc_log_buffer_ctx* log_ctx) {
  dc_context* dc_ctx = dc->ctx;
  resource_pool* pool = dc->res_pool;

  // Paired with dm_dtn_log_end on the last line. No path between them returns early, and a new one
  // would leave the log open.
  dm_dtn_log_begin(dc_ctx, log_ctx);
  dcn10_log_hubbub_state(dc, log_ctx);
  log_hubp_states(dc, log_ctx);
  log_color_state(dc, log_ctx);

  DTN_INFO("\n");
  DTN_INFO(
      "OTG:  v_bs  v_be  v_ss  v_se  vpol  vmax  vmin  vmax_sel  vmin_sel  h_bs  h_be  h_ss  h_se  hpol  htot  vtot  "
      "underflow blank_en\n");
  for (unsigned int i = 0; i < tg_count(dc); ++i) {
    timing_generator* tg = pool->timing_generators[i];
    if (!tg) continue;
    dcn_otg_state s;
    const bool enabled = read_otg(tg, &s);
    output_pixel_processor* opp = pool->opps[i];
    // The OPP at the same index has the first say on blanking, and the OTG's own answer is used
    // only if that OPP can't tell. With neither operation, blank_enabled keeps what read_otg left
    // in it.
    if (opp && opp->funcs && opp->funcs->dpg_is_blanked)
      s.blank_enabled = opp->funcs->dpg_is_blanked(opp);
    else if (tg->funcs->is_blanked)
      s.blank_enabled = tg->funcs->is_blanked(tg);
    // A disabled OTG gets no row, and because the clear sits below this test, its underflow status
    // is left as it was.
    if (!enabled) continue;
    DTN_INFO("[%d]: %5d %5d %5d %5d %5d %5d %5d %9d %9d %5d %5d %5d %5d %5d %5d %5d  %9d %8d\n", tg->inst,
             s.v_blank_start, s.v_blank_end, s.v_sync_a_start, s.v_sync_a_end, s.v_sync_a_pol, s.v_total_max,
             s.v_total_min, s.v_total_max_sel, s.v_total_min_sel, s.h_blank_start, s.h_blank_end, s.h_sync_a_start,
             s.h_sync_a_end, s.h_sync_a_pol, s.h_total, s.v_total, s.underflow_occurred_status, s.blank_enabled);
    // Printing the OTG takes its underflow as seen.
    if (tg->funcs->clear_optc_underflow) tg->funcs->clear_optc_underflow(tg);
  }

  // The DSC, stream-encoder and link-encoder sections end with an empty
  // line each.
  DTN_INFO("\n");
  DTN_INFO("DSC: CLOCK_EN  SLICE_WIDTH  Bytes_pp\n");
  // A pool without capability data is treated as having no DSCs; the heading is printed all the
  // same.
  const int dscs = pool->res_cap ? pool->res_cap->num_dsc : 0;
  for (int i = 0; i < dscs && i < int(MAX_PIPES); ++i) {
    display_stream_compressor* dsc = pool->dscs[i];
    if (!dsc) continue;
    dcn_dsc_state s;
    memset(&s, 0, sizeof(s));
    // Without a read operation the DSC still gets its row, filled with zeros.
    if (dsc->funcs->dsc_read_state) dsc->funcs->dsc_read_state(dsc, &s);
    DTN_INFO("[%d]: %-9d %-12d %-10d\n", dsc->inst, s.dsc_clock_en, s.dsc_slice_width, s.dsc_bits_per_pixel);
  }
  DTN_INFO("\n");

  DTN_INFO("\n");
  DTN_INFO("S_ENC: DSC_MODE  SEC_GSP7_LINE_NUM  VBID6_LINE_REFERENCE  VBID6_LINE_NUM  SEC_GSP7_ENABLE  SEC_STREAM_ENABLE\n");
  // Clamped like the pipe counts, so the index into stream_enc stays below MAX_STREAM_ENCODERS.
  const unsigned int encs = pool->stream_enc_count < MAX_STREAM_ENCODERS ? pool->stream_enc_count : MAX_STREAM_ENCODERS;
  for (unsigned int i = 0; i < encs; ++i) {
    stream_encoder* enc = pool->stream_enc[i];
    if (!enc) continue;
    enc_state s;
    memset(&s, 0, sizeof(s));
    // In contrast to the DSCs, an encoder that can't be read is left out entirely instead of shown
    // as zeros. The link encoders below follow the same rule.
    if (!enc->funcs->enc_read_state) continue;
    enc->funcs->enc_read_state(enc, &s);
    DTN_INFO("[%-3d]: %-9d %-18d %-21d %-15d %-16d %-17d\n", enc->id, s.dsc_mode, s.sec_gsp_pps_line_num,
             s.vbid6_line_reference, s.vbid6_line_num, s.sec_gsp_pps_enable, s.sec_stream_enable);
  }
  DTN_INFO("\n");

  DTN_INFO("\n");
  DTN_INFO("L_ENC: DPHY_FEC_EN  DPHY_FEC_READY_SHADOW  DPHY_FEC_ACTIVE_STATUS  DP_LINK_TRAINING_COMPLETE\n");
  const unsigned int links = dc->link_count < MAX_LINKS ? dc->link_count : MAX_LINKS;
  for (unsigned int i = 0; i < links; ++i) {
    // Both the link slot and its encoder may be null, and either case skips the row.
    link_encoder* lenc = dc->links[i] ? dc->links[i]->link_enc : nullptr;
    if (!lenc) continue;
    link_enc_state s;
    memset(&s, 0, sizeof(s));
    if (!lenc->funcs->read_state) continue;
    lenc->funcs->read_state(lenc, &s);
    // The label is the link index, not a number taken from the encoder.
    DTN_INFO("[%-3d]: %-12d %-22d %-22d %-25d\n", i, s.dphy_fec_en, s.dphy_fec_ready_shadow,
             s.dphy_fec_active_status, s.dp_link_training_complete);
  }
  DTN_INFO("\n");

  // These come from the driver's current state and not from registers: they are the clocks that
  // were calculated, which need not be what the hardware runs at. current_state must be set, as it
  // is used without a test.
  const dc_clocks& clk = dc->current_state->bw_ctx.bw.dcn.clk;
  DTN_INFO("\n");
  DTN_INFO(
      "\nCALCULATED Clocks: dcfclk_khz:%d  dcfclk_deep_sleep_khz:%d  dispclk_khz:%d\n"
      "dppclk_khz:%d  max_supported_dppclk_khz:%d  fclk_khz:%d  socclk_khz:%d\n\n",
      clk.dcfclk_khz, clk.dcfclk_deep_sleep_khz, clk.dispclk_khz, clk.dppclk_khz, clk.max_supported_dppclk_khz,
      clk.fclk_khz, clk.socclk_khz);

  dce_hwseq* hws = dc->hwseq;
  if (hws && hws->regs) {
    const dcn_hwseq_reg_record* regs = dcn_hwseq_regs(hws);
    // An offset of 0 means the block has no such register. The GB offset is tested on behalf of
    // the whole group, so a table that sets it must also set AR and C.
    if (regs->MPC_CRC_RESULT_GB) {
      const u32 ar = dm_read_reg(dc_ctx, regs->MPC_CRC_RESULT_AR, "log_mpc_crc");
      const u32 c = dm_read_reg(dc_ctx, regs->MPC_CRC_RESULT_C, "log_mpc_crc");
      const u32 gb = dm_read_reg(dc_ctx, regs->MPC_CRC_RESULT_GB, "log_mpc_crc");
      DTN_INFO("MPC_CRC_RESULT_GB:%d MPC_CRC_RESULT_C:%d MPC_CRC_RESULT_AR:%d\n", gb, c, ar);
    }
    // Same rule for the DPP CRC pair, with the B_A offset standing for both registers.
    if (regs->DPP_TOP0_DPP_CRC_VAL_B_A) {
      const u32 rg = dm_read_reg(dc_ctx, regs->DPP_TOP0_DPP_CRC_VAL_R_G, "log_mpc_crc");
      const u32 ba = dm_read_reg(dc_ctx, regs->DPP_TOP0_DPP_CRC_VAL_B_A, "log_mpc_crc");
      DTN_INFO("DPP_TOP0_DPP_CRC_VAL_B_A:%d DPP_TOP0_DPP_CRC_VAL_R_G:%d\n", ba, rg);
    }
  }

  dm_dtn_log_end(dc_ctx, log_ctx);
}

// Writes the sections chosen by mask into buf as comma-separated text, each with a heading line,
// and cuts whatever doesn't fit. A mask of 0 means everything. If no section is selected, or
// buf_size is 0, buf is not written at all, not even with a terminator.
void dcn10_get_hw_state(dc* dc, char* buf, unsigned int buf_size, unsigned int mask) {
  if (mask == 0) {
    if (buf_size == 0) return;
    mask = HW_STATE_ALL;
  }
  resource_pool* pool = dc->res_pool;
  char* pos = buf;
  unsigned int remaining = buf_size;
  // Moves past the stored characters but not past the terminator, so the next piece overwrites it
  // and the text stays one string. A count is at most remaining - 1, so remaining never drops from
  // a positive value to 0. In a full buffer it stays at 1, and further writes add nothing.
  auto put = [&](unsigned int n) {
    pos += n;
    remaining -= n;
  };
#define HW_PUT(...) put(dcn10_snprintf_count(pos, remaining, __VA_ARGS__))
  // As remaining can't reach 0 by writing, the second test only catches a buffer that was empty
  // from the start. After a cut, later sections still read their blocks though their text is
  // dropped.
  auto section = [&](unsigned int bit) { return (mask & bit) && remaining != 0; };
  // Writes the values comma-separated, each as hexadecimal, then a newline.
  auto put_hex_row = [&](int inst, const u32* v, int n) {
    // The instance comes first and without a comma; each value then brings its own leading comma,
    // so the row has no trailing one.
    HW_PUT("%x", inst);
    for (int i = 0; i < n; ++i) HW_PUT(",%x", v[i]);
    HW_PUT("\n");
  };

  if (section(HW_STATE_HUBBUB)) {
    dcn_hubbub_wm wm;
    read_wm(pool->hubbub, &wm);
    HW_PUT("wm_set_index,data_urgent,pte_meta_urgent,sr_enter,sr_exit,dram_clk_chanage\n");
    for (const dcn_hubbub_wm_set& s : wm.sets) {
      // The same conversion as in the log, but done up front, since the dump prints a whole row in
      // one call.
      const microsec a = to_microsec(dc, s.data_urgent), b = to_microsec(dc, s.pte_meta_urgent),
                     c = to_microsec(dc, s.sr_enter), d = to_microsec(dc, s.sr_exit),
                     e = to_microsec(dc, s.dram_clk_chanage);
      HW_PUT("%x,%d.%03d,%d.%03d,%d.%03d,%d.%03d,%d.%03d\n", s.wm_set, a.whole, a.frac, b.whole, b.frac, c.whole,
             c.frac, d.whole, d.frac, e.whole, e.frac);
    }
  }

  if (section(HW_STATE_HUBP)) {
    // Picks the heading here and the row format further down. Each column therefore exists in two
    // headings and two formats, and a change to one needs the same change in the other three
    // places.
    const bool no_lo = mask & HW_STATE_NO_ADDR_LO;
    if (no_lo)
      HW_PUT(
          "instance,format,addr_hi,width,height,rotation,mirror,sw_mode,dcc_en,blank_en,ttu_dis,underflow,"
          "min_ttu_vblank,qos_low_wm,qos_high_wm\n");
    else
      HW_PUT(
          "instance,format,addr_hi,addr_lo,width,height,rotation,mirror,sw_mode,dcc_en,blank_en,ttu_dis,underflow,"
          "min_ttu_vblank,qos_low_wm,qos_high_wm\n");
    for (unsigned int i = 0; i < pipe_count(dc); ++i) {
      hubp* hp = pool->hubps[i];
      // This read also refreshes the records the RQ, DLG and TTU sections print from.
      if (!hp || read_hubp(hp)) continue;
      const hubp_readback_state& s = hp->state;
      const microsec a = to_microsec(dc, s.min_ttu_vblank), b = to_microsec(dc, s.qos_level_low_wm),
                     c = to_microsec(dc, s.qos_level_high_wm);
      if (no_lo)
        HW_PUT("%x,%x,%x,%d,%d,%x,%x,%x,%x,%x,%x,%x,%d.%03d,%d.%03d,%d.%03d\n", hp->inst, s.pixel_format,
               s.inuse_addr_hi, s.viewport_width, s.viewport_height, s.rotation_angle, s.h_mirror_en, s.sw_mode,
               s.dcc_en, 0, s.ttu_disable, s.underflow_status, a.whole, a.frac, b.whole, b.frac, c.whole, c.frac);
      else
        HW_PUT("%x,%x,%x,%x,%d,%d,%x,%x,%x,%x,%x,%x,%x,%d.%03d,%d.%03d,%d.%03d\n", hp->inst, s.pixel_format,
               s.inuse_addr_hi, s.inuse_addr_lo, s.viewport_width, s.viewport_height, s.rotation_angle,
               s.h_mirror_en, s.sw_mode, s.dcc_en, 0, s.ttu_disable, s.underflow_status, a.whole, a.frac, b.whole,
               b.frac, c.whole, c.frac);
    }
  }

  if (section(HW_STATE_RQ)) {
    HW_PUT(
        "instance,drq_exp_m,prq_exp_m,mrq_exp_m,crq_exp_m,plane1_ba,luma_chunk_s,luma_min_chu_s,luma_meta_ch_s,"
        "luma_min_m_c_s,luma_dpte_gr_s,luma_mpte_gr_s,luma_swath_hei,luma_pte_row_h,chroma_chunk_s,chroma_min_chu_s,"
        "chroma_meta_ch_s,chroma_min_m_c_s,chroma_dpte_gr_s,chroma_mpte_gr_s,chroma_swath_hei,chroma_pte_row_h\n");
    for (unsigned int i = 0; i < pipe_count(dc); ++i) {
      hubp* hp = pool->hubps[i];
      // Nothing is read here. With HW_STATE_HUBP in the mask the record is fresh from the section
      // above; without it, the rows and the blanked test show what the last read_hubp left, for
      // instance from an earlier log. The DLG and TTU sections work the same way.
      if (!hp || hp->state.blank_en) continue;
      u32 v[RQ_VALUES];
      rq_values(hp->state, v);
      put_hex_row(hp->inst, v, RQ_VALUES);
    }
  }

  if (section(HW_STATE_DLG)) {
    HW_PUT(
        "instance,rc_hbe,dlg_vbe,min_d_y_n,rc_per_ht,rc_x_a_s,dst_y_a_s,dst_y_pf,dst_y_vvb,dst_y_rvb,dst_y_vfl,"
        "dst_y_rfl,rf_pix_fq,vratio_pf,vrat_pf_c,rc_pg_vbl,rc_pg_vbc,rc_mc_vbl,rc_mc_vbc,rc_pg_fll,rc_pg_flc,"
        "rc_mc_fll,rc_mc_flc,pr_nom_l,pr_nom_c,rc_pg_nl,rc_pg_nc,mr_nom_l,mr_nom_c,rc_mc_nl,rc_mc_nc,rc_ld_pl,"
        "rc_ld_pc,rc_ld_l,rc_ld_c,cha_cur0,ofst_cur1,cha_cur1,vr_af_vc0,ddrq_limt,x_rt_dlay,x_rp_dlay,x_rr_sfl\n");
    for (unsigned int i = 0; i < pipe_count(dc); ++i) {
      hubp* hp = pool->hubps[i];
      if (!hp || hp->state.blank_en) continue;
      u32 v[DLG_VALUES];
      dlg_values(hp->state, v);
      // The count must be the constant the array was sized with, since put_hex_row reads exactly
      // that many entries.
      put_hex_row(hp->inst, v, DLG_VALUES);
    }
  }

  if (section(HW_STATE_TTU)) {
    HW_PUT(
        "instance,qos_ll_wm,qos_lh_wm,mn_ttu_vb,qos_l_flp,rc_rd_p_l,rc_rd_l,rc_rd_p_c,rc_rd_c,rc_rd_c0,rc_rd_pc0,"
        "rc_rd_c1,rc_rd_pc1,qos_lf_l,qos_rds_l,qos_lf_c,qos_rds_c,qos_lf_c0,qos_rds_c0,qos_lf_c1,qos_rds_c1\n");
    for (unsigned int i = 0; i < pipe_count(dc); ++i) {
      hubp* hp = pool->hubps[i];
      if (!hp || hp->state.blank_en) continue;
      u32 v[TTU_VALUES];
      ttu_values(hp->state, v);
      put_hex_row(hp->inst, v, TTU_VALUES);
    }
  }

  if (section(HW_STATE_CM)) {
    HW_PUT(
        "instance,igam_format,igam_mode,dgam_mode,rgam_mode,gamut_mode,c11_c12,c13_c14,c21_c22,c23_c24,c31_c32,"
        "c33_c34\n");
    for (unsigned int i = 0; i < pipe_count(dc); ++i) {
      dpp* dp = pool->dpps[i];
      dcn_dpp_state s;
      if (!dp || !read_dpp(dp, &s)) continue;
      // The three modes are written as text and the rest as hexadecimal. The matrix registers are
      // padded to eight digits because each one packs two coefficients, as the c11_c12 headings
      // show.
      HW_PUT("%x,%x,%s,%s,%s,%x,%08x,%08x,%08x,%08x,%08x,%08x\n", dp->inst, s.igam_input_format,
             igam_text(s.igam_lut_mode), gam_text(s.dgam_lut_mode), gam_text(s.rgam_lut_mode), s.gamut_remap_mode,
             s.gamut_remap_c11_c12, s.gamut_remap_c13_c14, s.gamut_remap_c21_c22, s.gamut_remap_c23_c24,
             s.gamut_remap_c31_c32, s.gamut_remap_c33_c34);
    }
  }

  if (section(HW_STATE_MPCC)) {
    HW_PUT("instance,opp,dpp,mpccbot,mode,alpha_mode,premult,overlap_only,idle\n");
    for (unsigned int i = 0; i < pipe_count(dc); ++i) {
      mpcc_state s;
      if (!read_mpcc(pool->mpc, int(i), &s)) continue;
      HW_PUT("%x,%x,%x,%x,%x,%x,%x,%x,%x\n", i, s.opp_id, s.dpp_id, s.bot_mpcc_id, s.mode, s.alpha_mode,
             s.pre_multiplied_alpha, s.overlap_only, s.idle);
    }
  }

  if (section(HW_STATE_OTG)) {
    HW_PUT(
        "instance,v_bs,v_be,v_ss,v_se,vpol,vmax,vmin,vmax_sel,vmin_sel,h_bs,h_be,h_ss,h_se,hpol,htot,vtot,underflow,"
        "pixelclk[khz]\n");
    for (unsigned int i = 0; i < tg_count(dc); ++i) {
      timing_generator* tg = pool->timing_generators[i];
      dcn_otg_state s;
      // Only enabled OTGs get a row. Unlike the log, this section has no blank_en column and
      // doesn't clear the underflow it reports.
      if (!tg || !read_otg(tg, &s)) continue;
      // The pixel clock is the requested one from the current state, found in the pipe context
      // with the OTG's index, and not a hardware reading. It is kept in units of 100 Hz, so
      // 1485000 becomes 148500 kHz.
      const u32 pix_khz = dc->current_state->res_ctx.pipe_ctx[i].stream_res.pix_clk_params.requested_pix_clk_100hz / 10;
      HW_PUT("%x,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\n", tg->inst, s.v_blank_start, s.v_blank_end,
             s.v_sync_a_start, s.v_sync_a_end, s.v_sync_a_pol, s.v_total_max, s.v_total_min, s.v_total_max_sel,
             s.v_total_min_sel, s.h_blank_start, s.h_blank_end, s.h_sync_a_start, s.h_sync_a_end, s.h_sync_a_pol,
             s.h_total, s.v_total, s.underflow_occurred_status, pix_khz);
    }
  }

  if (section(HW_STATE_CLOCKS)) {
    const dc_clocks& clk = dc->current_state->bw_ctx.bw.dcn.clk;
    // Heading and values go out in one call, as there is just one row. Unlike the log, it has no
    // max_supported_dppclk_khz.
    HW_PUT("dcfclk,dcfclk_deep_sleep,dispclk,dppclk,fclk,socclk\n%d,%d,%d,%d,%d,%d\n", clk.dcfclk_khz,
           clk.dcfclk_deep_sleep_khz, clk.dispclk_khz, clk.dppclk_khz, clk.fclk_khz, clk.socclk_khz);
  }
#undef HW_PUT
}

// Clears underflow for HUBPs, OTGs or both; a mask of 0 means both, in the manner of
// dcn10_get_hw_state. Blocks without a clear operation are passed over.
void dcn10_clear_status_bits(dc* dc, unsigned int mask) {
  if (mask == 0) mask = STATUS_HUBP | STATUS_OTG;
  resource_pool* pool = dc->res_pool;

  if (mask & STATUS_HUBP) {
    for (unsigned int i = 0; i < pipe_count(dc); ++i) {
      hubp* hp = pool->hubps[i];
      // The read is needed to learn whether the HUBP is blanked, and blanked ones keep their
      // status. As a side effect it replaces the record that the RQ, DLG and TTU tables print
      // from.
      if (!hp || read_hubp(hp)) continue;
      if (hp->funcs->hubp_clear_underflow) hp->funcs->hubp_clear_underflow(hp);
    }
  }

  if (mask & STATUS_OTG) {
    for (unsigned int i = 0; i < tg_count(dc); ++i) {
      timing_generator* tg = pool->timing_generators[i];
      dcn_otg_state s;
      // Disabled OTGs are skipped, the same choice the log makes before its own clear.
      if (!tg || !read_otg(tg, &s)) continue;
      if (tg->funcs->clear_optc_underflow) tg->funcs->clear_optc_underflow(tg);
    }
  }
}

}  // namespace orv
