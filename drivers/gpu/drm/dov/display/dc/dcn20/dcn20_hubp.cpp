// DCN 2.0 display hub pipe operations and its register tables.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hubp.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

// Drives one hub pipe, which fetches a plane's surface, cursor and dynamic metadata for display.
// hubp2_setup and hubp2_setup_interdependent write the precomputed request, deadline and urgency
// records to the registers, and hubp2_validate_dml_output reads many of those fields back for
// comparison. Surface, flip and cursor operations are mostly thin layers over shared hubp1 and
// hubp2 helpers, with the differences of this generation added. hubp2_construct installs the
// dcn20_hubp_funcs table, through which callers reach all this. The register macros need a local
// hubp1, which DECLARE_HUBP makes from a parameter that must be named `h`.
#define CTX hubp1->base.ctx
#define REG(reg) hubp1->hubp_regs->reg
// The register name is dropped here: shift and mask are looked up by field name only. A field used
// with several registers must therefore sit at the same bits in each.
#define FN(reg, field) hubp1->hubp_shift->field, hubp1->hubp_mask->field
#define DECLARE_HUBP dcn10_hubp* hubp1 = TO_DCN10_HUBP(h)

// Turns the register list into absolute numbers for pipe `inst`. The flip interrupt register has
// its own address function, so it is filled apart from the list, and after the clear that would
// otherwise wipe it.
void dcn20_hubp_regs_init(dcn_hubp_registers* regs, u32 seg2, u32 inst) {
  *regs = {};
#define ORV_FILL_REG(reg, off) regs->reg = regs::dcn20::hubp_reg(seg2, inst, off);
  ORV_DCN20_HUBP_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
  regs->DCSURF_SURFACE_FLIP_INTERRUPT = regs::dcn20::hubp_flip_interrupt_reg(seg2, inst);
}

// Fields missing from the DCN 2.0 list stay with shift 0 and mask 0.
void dcn20_hubp_shift_mask_init(dcn_hubp_shift* shift, dcn_hubp_mask* mask) {
  *shift = {};
  *mask = {};
#define ORV_FILL_FIELD(reg, field, s, m) \
  shift->field = s;                      \
  mask->field = m;
  ORV_DCN20_HUBP_FIELDS(ORV_FILL_FIELD)
#undef ORV_FILL_FIELD
}

// Tells the pipe whether the ready point falls at or after vsync. The three pixel offsets are
// turned into whole lines and taken off the startup line. With htotal 2200 and offsets adding up
// to 4400, that is 2 lines; a startup line of 44 then gives 42, and a vblank_end of 42 sets the
// bit.
void hubp2_vready_at_or_after_vsync(hubp* h, const dml_pipe_dest_params* pipe_dest) {
  DECLARE_HUBP;
  REG_WRITE(HUBPREQ_DEBUG_DB, 1 << 8);
  u32 value = 0;
  // The zero test must stay first: it guards the division below, and an htotal of 0 leaves the bit
  // clear.
  if (pipe_dest->htotal != 0 &&
      pipe_dest->vstartup_start -
              (pipe_dest->vready_offset + pipe_dest->vupdate_width + pipe_dest->vupdate_offset) / pipe_dest->htotal <=
          pipe_dest->vblank_end)
    value = 1;
  REG_UPDATE(DCHUBP_CNTL, HUBP_VREADY_AT_OR_AFTER_VSYNC, value);
}

namespace {

// Rounded-down base-2 logarithm: 1 gives 0, 8 gives 3 and 6 gives 2. Zero has no logarithm and
// returns all ones.
u32 log_2(u32 v) {
  if (v == 0) return 0xFFFFFFFFu;
  u32 n = 0;
  while (v >>= 1) ++n;
  return n;
}

}  // namespace

// Writes the values that belong to this pipe alone; those that depend on the other pipes go
// through hubp2_setup_interdependent. Both are needed before the registers match a complete set of
// records.
void hubp2_setup(hubp* h, const dml_dlg_regs* dlg, const dml_ttu_regs* ttu, const dml_rq_regs* rq,
                 const dml_pipe_dest_params* pipe_dest) {
  hubp2_vready_at_or_after_vsync(h, pipe_dest);
  hubp1_program_requestor(h, rq);
  hubp2_program_deadline_regs(h, dlg, ttu);
}

// The DCN 1.0 function writes the shared deadline registers; the flip-time page table group value
// is added here.
void hubp2_program_deadline_regs(hubp* h, const dml_dlg_regs* dlg, const dml_ttu_regs* ttu) {
  DECLARE_HUBP;
  hubp1_program_deadline(h, dlg, ttu);
  REG_SET(FLIP_PARAMETERS_1, 0, REFCYC_PER_PTE_GROUP_FLIP_L, dlg->refcyc_per_pte_group_flip_l);
}

// Each REG_SET starts from 0 and not from the current register value, so a field not named in the
// call is cleared. Fields sharing a register, such as the two in PREFETCH_SETTINGS, must therefore
// be written in one call.
void hubp2_setup_interdependent(hubp* h, const dml_dlg_regs* d, const dml_ttu_regs* t) {
  DECLARE_HUBP;
  REG_SET_2(PREFETCH_SETTINGS, 0, DST_Y_PREFETCH, d->dst_y_prefetch, VRATIO_PREFETCH, d->vratio_prefetch);
  REG_SET(PREFETCH_SETTINGS_C, 0, VRATIO_PREFETCH_C, d->vratio_prefetch_c);
  REG_SET_2(VBLANK_PARAMETERS_0, 0, DST_Y_PER_VM_VBLANK, d->dst_y_per_vm_vblank, DST_Y_PER_ROW_VBLANK,
            d->dst_y_per_row_vblank);
  REG_SET_2(FLIP_PARAMETERS_0, 0, DST_Y_PER_VM_FLIP, d->dst_y_per_vm_flip, DST_Y_PER_ROW_FLIP, d->dst_y_per_row_flip);
  REG_SET(VBLANK_PARAMETERS_3, 0, REFCYC_PER_META_CHUNK_VBLANK_L, d->refcyc_per_meta_chunk_vblank_l);
  REG_SET(VBLANK_PARAMETERS_4, 0, REFCYC_PER_META_CHUNK_VBLANK_C, d->refcyc_per_meta_chunk_vblank_c);
  REG_SET(FLIP_PARAMETERS_2, 0, REFCYC_PER_META_CHUNK_FLIP_L, d->refcyc_per_meta_chunk_flip_l);
  REG_SET_2(PER_LINE_DELIVERY_PRE, 0, REFCYC_PER_LINE_DELIVERY_PRE_L, d->refcyc_per_line_delivery_pre_l,
            REFCYC_PER_LINE_DELIVERY_PRE_C, d->refcyc_per_line_delivery_pre_c);
  // The same field is written to four registers, two for the surfaces and two for the cursors, all
  // with the one shift and mask stored under that name.
  REG_SET(DCN_SURF0_TTU_CNTL1, 0, REFCYC_PER_REQ_DELIVERY_PRE, t->refcyc_per_req_delivery_pre_l);
  REG_SET(DCN_SURF1_TTU_CNTL1, 0, REFCYC_PER_REQ_DELIVERY_PRE, t->refcyc_per_req_delivery_pre_c);
  REG_SET(DCN_CUR0_TTU_CNTL1, 0, REFCYC_PER_REQ_DELIVERY_PRE, t->refcyc_per_req_delivery_pre_cur0);
  REG_SET(DCN_CUR1_TTU_CNTL1, 0, REFCYC_PER_REQ_DELIVERY_PRE, t->refcyc_per_req_delivery_pre_cur1);
  REG_SET_2(DCN_GLOBAL_TTU_CNTL, 0, MIN_TTU_VBLANK, t->min_ttu_vblank, QoS_LEVEL_FLIP, t->qos_level_flip);
}

bool hubp2_program_surface_flip_and_addr(hubp* h, const dc_plane_address* address, bool flip_immediate) {
  return hubp1_flip_addresses(h, address, flip_immediate, true, "hubp2_program_surface_flip_and_addr");
}

// Applies compression, tiling, size, rotation and pixel format in turn. The tiling registers are
// updated in place, so their other fields survive. The last, unnamed parameter is ignored.
void hubp2_program_surface_config(hubp* h, surface_pixel_format format, const dc_tiling_info* tiling_info,
                                  const plane_size* plane_size, dc_rotation_angle rotation,
                                  const dc_plane_dcc_param* dcc, bool horizontal_mirror, unsigned int) {
  DECLARE_HUBP;
  hubp2_dcc_control(h, dcc->enable, dcc->independent_64b_blks);
  // Pipe and fragment counts are given as plain counts and stored as logarithms, so 8 pipes write
  // 3. The interleave value is written as it comes and must already be in register coding.
  REG_UPDATE_3(DCSURF_ADDR_CONFIG, NUM_PIPES, log_2(tiling_info->gfx9.num_pipes), PIPE_INTERLEAVE,
               tiling_info->gfx9.pipe_interleave, MAX_COMPRESSED_FRAGS, log_2(tiling_info->gfx9.max_compressed_frags));
  // Only the swizzle mode comes from the caller; the three metadata layout bits are forced to 0.
  REG_UPDATE_4(DCSURF_TILING_CONFIG, SW_MODE, tiling_info->gfx9.swizzle, META_LINEAR, 0, RB_ALIGNED, 0, PIPE_ALIGNED,
               0);
  // Code 17 (with an alpha plane) keeps the alpha in the chroma plane.
  hubp2_program_surface_size(h, format, plane_size, dcc);
  hubp2_program_rotation(h, rotation, horizontal_mirror);
  hubp2_program_pixel_format(h, format);
}

// Sets the system aperture of this pipe: a default page, the low and high bounds, and then the
// translation cache.
void hubp2_set_vm_system_aperture_settings(hubp* h, const vm_system_aperture_param* apt) {
  DECLARE_HUBP;
  // The address becomes a 4 KB page number, of which the part above 32 bits goes to the MSB
  // register: 0x500001234000 gives 0x500001234, so MSB 5 and LSB 0x1234.
  const u64 def = apt->sys_default.quad_part >> 12;
  REG_UPDATE_2(DCN_VM_SYSTEM_APERTURE_DEFAULT_ADDR_MSB, DCN_VM_SYSTEM_APERTURE_DEFAULT_SYSTEM, 1,
               DCN_VM_SYSTEM_APERTURE_DEFAULT_ADDR_MSB, def >> 32);
  REG_SET(DCN_VM_SYSTEM_APERTURE_DEFAULT_ADDR_LSB, 0, DCN_VM_SYSTEM_APERTURE_DEFAULT_ADDR_LSB, def);
  // The bounds count in 256 KB units: 0x40000000 >> 18 writes 0x1000. The hub's own range
  // registers use a shift of 24 instead, so the values are not interchangeable.
  REG_SET(DCN_VM_SYSTEM_APERTURE_LOW_ADDR, 0, MC_VM_SYSTEM_APERTURE_LOW_ADDR, apt->sys_low.quad_part >> 18);
  REG_SET(DCN_VM_SYSTEM_APERTURE_HIGH_ADDR, 0, MC_VM_SYSTEM_APERTURE_HIGH_ADDR, apt->sys_high.quad_part >> 18);
  // Comes last, once the default page and both bounds are in place.
  REG_SET_2(DCN_VM_MX_L1_TLB_CNTL, 0, ENABLE_L1_TLB, 1, SYSTEM_ACCESS_MODE, 3);
}

// Returns a register code, not a line count. For formats 1 to 3 it is the largest code up to 4 for
// which width << code stays within 512: a width of 64 gives 3, and 65 gives 2. Formats 4 and 5 use
// a limit of 256, so a width of 64 gives 2.
u32 hubp2_cursor_lines_per_chunk(u32 color_format, u32 width) {
  // An empty or too wide cursor gets the same code as an unknown format, so the width tables below
  // see only 1 to 256.
  if (width == 0 || width > 256) return 4;
  if (color_format >= 1 && color_format <= 3) {
    if (width <= 32) return 4;
    if (width <= 64) return 3;
    if (width <= 128) return 2;
    return 1;
  }
  if (color_format == 4 || color_format == 5) {
    if (width <= 16) return 4;
    if (width <= 32) return 3;
    if (width <= 64) return 2;
    if (width <= 128) return 1;
    return 0;
  }
  return 4;
}

// Only the chunk code is worked out for this generation; the shared cursor function does the
// programming.
void hubp2_cursor_set_attributes(hubp* h, const dc_cursor_attributes* attr) {
  hubp1_cursor_program(h, attr, hubp2_cursor_lines_per_chunk(attr->color_format, attr->width), true);
}

void hubp2_cursor_set_position(hubp* h, const dc_cursor_position* pos, const dc_cursor_mi_param* param) {
  hubp1_cursor_position_named(h, pos, param, "hubp2_cursor_set_position");
}
void hubp2_set_blank(hubp* h, bool blank) { hubp1_set_blank_named(h, blank, "hubp2_set_blank"); }

// Feeds the metadata word by word into a single data register, so the order of the writes is the
// order of the payload. The size is in bytes: 36 bytes make 9 writes. A null pointer writes
// nothing.
void hubp2_dmdata_load(hubp* h, u32 dmdata_sw_size, const u32* dmdata_sw_data) {
  DECLARE_HUBP;
  if (!dmdata_sw_data) return;
  for (u32 i = 0; i < dmdata_sw_size / 4; ++i) REG_WRITE(DMDATA_SW_DATA, dmdata_sw_data[i]);
}

// Metadata reaches the pipe in one of two ways: in hardware mode it is fetched from a memory
// address, in the other mode the words are pushed through hubp2_dmdata_load. The
// quality-of-service settings at the end apply to both.
void hubp2_dmdata_set_attributes(hubp* h, const dc_dmdata_attributes* attr) {
  DECLARE_HUBP;
  if (attr->dmdata_mode == DMDATA_HW_MODE) {
    REG_UPDATE(DMDATA_CNTL, DMDATA_MODE, 1);
    // Hold the flip while the attributes change.
    REG_UPDATE(DCSURF_FLIP_CONTROL, SURFACE_UPDATE_LOCK, 1);
    // The flag is dropped and then raised with the new size and repeat, so that it goes from 0 to
    // 1 even if the last update left it set.
    REG_UPDATE(DMDATA_CNTL, DMDATA_UPDATED, 0);
    REG_UPDATE_3(DMDATA_CNTL, DMDATA_UPDATED, 1, DMDATA_REPEAT, attr->dmdata_repeat, DMDATA_SIZE, attr->dmdata_size);
    // The 64-bit address is split over two registers. Both halves are written while the update
    // lock is held, so a flip cannot pick up one new and one old half.
    REG_WRITE(DMDATA_ADDRESS_LOW, attr->address & 0xFFFFFFFFu);
    REG_UPDATE(DMDATA_ADDRESS_HIGH, DMDATA_ADDRESS_HIGH, attr->address >> 32);
    // Must be reached on this path, as the lock taken above stays set until this write.
    REG_UPDATE(DCSURF_FLIP_CONTROL, SURFACE_UPDATE_LOCK, 0);
  } else {
    // REG_SET from 0 clears the rest of DMDATA_CNTL along with the mode, so settings left over
    // from hardware mode do not linger.
    REG_SET(DMDATA_CNTL, 0, DMDATA_MODE, 0);
    REG_UPDATE(DMDATA_SW_CNTL, DMDATA_SW_UPDATED, 0);
    // The size is announced before the payload is loaded, and the same byte count then limits the
    // load.
    REG_UPDATE_3(DMDATA_SW_CNTL, DMDATA_SW_UPDATED, 1, DMDATA_SW_REPEAT, attr->dmdata_repeat, DMDATA_SW_SIZE,
                 attr->dmdata_size);
    hubp2_dmdata_load(h, attr->dmdata_size, attr->dmdata_sw_data);
  }
  // This register is built from 0 on each call, so all three fields come from `attr`. The mode is
  // reduced to 0 or 1 before it is written.
  REG_SET_3(DMDATA_QOS_CNTL, 0, DMDATA_QOS_MODE, attr->dmdata_qos_mode ? 1 : 0, DMDATA_QOS_LEVEL,
            attr->dmdata_qos_level, DMDATA_DL_DELTA, attr->dmdata_dl_delta);
}

// Single poll without waiting; a caller that needs completion has to repeat it.
bool hubp2_dmdata_status_done(hubp* h) {
  DECLARE_HUBP;
  u32 done = 0;
  REG_GET(DMDATA_STATUS, DMDATA_DONE, &done);
  return done == 1;
}

// Reads the current state first and writes only on a change, so repeating a request costs a read
// but no register write.
void hubp2_enable_triple_buffer(hubp* h, bool enable) {
  DECLARE_HUBP;
  u32 enabled = 0;
  REG_GET(DCSURF_FLIP_CONTROL2, SURFACE_TRIPLE_BUFFER_ENABLE, &enabled);
  const u32 want = enable ? 1 : 0;
  if (enabled != want) REG_UPDATE(DCSURF_FLIP_CONTROL2, SURFACE_TRIPLE_BUFFER_ENABLE, want);
}

bool hubp2_is_triplebuffer_enabled(hubp* h) {
  DECLARE_HUBP;
  u32 enabled = 0;
  REG_GET(DCSURF_FLIP_CONTROL2, SURFACE_TRIPLE_BUFFER_ENABLE, &enabled);
  return enabled != 0;
}

// Writes in any case, unlike the triple buffer switch, which shares this register; the update
// leaves the other fields alone.
void hubp2_set_flip_control_surface_gsl(hubp* h, bool enable) {
  DECLARE_HUBP;
  REG_UPDATE(DCSURF_FLIP_CONTROL2, SURFACE_GSL_ENABLE, enable ? 1 : 0);
}

// Adds the aperture bounds to the common state. They are stored as raw field values in the 256 KB
// units that hubp2_set_vm_system_aperture_settings writes, not as byte addresses.
void hubp2_read_state(hubp* h) {
  DECLARE_HUBP;
  hubp2_read_state_common(h);
  REG_GET(DCN_VM_SYSTEM_APERTURE_LOW_ADDR, MC_VM_SYSTEM_APERTURE_LOW_ADDR, &h->state.rq_regs.aperture_low_addr);
  REG_GET(DCN_VM_SYSTEM_APERTURE_HIGH_ADDR, MC_VM_SYSTEM_APERTURE_HIGH_ADDR, &h->state.rq_regs.aperture_high_addr);
}

// A debugging aid: it compares register fields with the records they were programmed from and logs
// each mismatch, but corrects nothing and returns no verdict. The rows cover values from both
// hubp2_setup and hubp2_setup_interdependent, so it has to run after the two with the same
// records, or old values show up as mismatches.
void hubp2_validate_dml_output(hubp* h, const void*, const dml_rq_regs* rq, const dml_dlg_regs* dlg,
                               const dml_ttu_regs* ttu) {
  DECLARE_HUBP;
  DRM_DEBUG_KMS("DML Validation | Running Validation\n");
  // One row: the register's field read back against the record's value.
  auto check = [&](const char* label, u32 reg, u8 shift, u32 mask, u32 expected) {
    u32 actual = 0;
    // A register number of 0 is not read; `actual` then stays 0, and a nonzero expected value is
    // logged as a mismatch.
    if (reg) generic_reg_get(CTX, reg, shift, mask, &actual);
    if (actual != expected)
      DRM_DEBUG_KMS("DML Validation | %s - Expected: %u  Actual: %u\n", label, expected, actual);
  };
// FN expands to two arguments, shift and mask, which is how four macro parameters fill the five of
// the lambda. The label is free text for the log and has no part in the lookup.
#define ROW(label, reg, field, expected) check(label, REG(reg), FN(reg, field), expected)
  ROW("HUBPRET_CONTROL:DET_BUF_PLANE1_BASE_ADDRESS", HUBPRET_CONTROL, DET_BUF_PLANE1_BASE_ADDRESS,
      rq->plane1_base_address);
  ROW("DCN_EXPANSION_MODE:DRQ_EXPANSION_MODE", DCN_EXPANSION_MODE, DRQ_EXPANSION_MODE, rq->drq_expansion_mode);
  ROW("DCN_EXPANSION_MODE:PRQ_EXPANSION_MODE", DCN_EXPANSION_MODE, PRQ_EXPANSION_MODE, rq->prq_expansion_mode);
  ROW("DCN_EXPANSION_MODE:MRQ_EXPANSION_MODE", DCN_EXPANSION_MODE, MRQ_EXPANSION_MODE, rq->mrq_expansion_mode);
  ROW("DCN_EXPANSION_MODE:CRQ_EXPANSION_MODE", DCN_EXPANSION_MODE, CRQ_EXPANSION_MODE, rq->crq_expansion_mode);
  const dml_rq_regs_plane& l = rq->rq_regs_l;
  ROW("DCHUBP_REQ_SIZE_CONFIG_C:CHUNK_SIZE", DCHUBP_REQ_SIZE_CONFIG, CHUNK_SIZE, l.chunk_size);
  ROW("DCHUBP_REQ_SIZE_CONFIG_C:MIN_CHUNK_SIZE", DCHUBP_REQ_SIZE_CONFIG, MIN_CHUNK_SIZE, l.min_chunk_size);
  ROW("DCHUBP_REQ_SIZE_CONFIG_C:META_CHUNK_SIZE", DCHUBP_REQ_SIZE_CONFIG, META_CHUNK_SIZE, l.meta_chunk_size);
  ROW("DCHUBP_REQ_SIZE_CONFIG_C:MIN_META_CHUNK_SIZE", DCHUBP_REQ_SIZE_CONFIG, MIN_META_CHUNK_SIZE,
      l.min_meta_chunk_size);
  ROW("DCHUBP_REQ_SIZE_CONFIG_C:DPTE_GROUP_SIZE", DCHUBP_REQ_SIZE_CONFIG, DPTE_GROUP_SIZE, l.dpte_group_size);
  ROW("DCHUBP_REQ_SIZE_CONFIG_C:MPTE_GROUP_SIZE", DCHUBP_REQ_SIZE_CONFIG, MPTE_GROUP_SIZE, l.mpte_group_size);
  ROW("DCHUBP_REQ_SIZE_CONFIG_C:SWATH_HEIGHT", DCHUBP_REQ_SIZE_CONFIG, SWATH_HEIGHT, l.swath_height);
  ROW("DCHUBP_REQ_SIZE_CONFIG_C:PTE_ROW_HEIGHT_LINEAR", DCHUBP_REQ_SIZE_CONFIG, PTE_ROW_HEIGHT_LINEAR,
      l.pte_row_height_linear);
  // The second plane has field names of its own with a _C ending, so its layout is looked up
  // separately from the first plane's.
  const dml_rq_regs_plane& c = rq->rq_regs_c;
  ROW("DCHUBP_REQ_SIZE_CONFIG:CHUNK_SIZE_C", DCHUBP_REQ_SIZE_CONFIG_C, CHUNK_SIZE_C, c.chunk_size);
  ROW("DCHUBP_REQ_SIZE_CONFIG:MIN_CHUNK_SIZE_C", DCHUBP_REQ_SIZE_CONFIG_C, MIN_CHUNK_SIZE_C, c.min_chunk_size);
  ROW("DCHUBP_REQ_SIZE_CONFIG:META_CHUNK_SIZE_C", DCHUBP_REQ_SIZE_CONFIG_C, META_CHUNK_SIZE_C, c.meta_chunk_size);
  ROW("DCHUBP_REQ_SIZE_CONFIG:MIN_META_CHUNK_SIZE_C", DCHUBP_REQ_SIZE_CONFIG_C, MIN_META_CHUNK_SIZE_C,
      c.min_meta_chunk_size);
  ROW("DCHUBP_REQ_SIZE_CONFIG:DPTE_GROUP_SIZE_C", DCHUBP_REQ_SIZE_CONFIG_C, DPTE_GROUP_SIZE_C, c.dpte_group_size);
  ROW("DCHUBP_REQ_SIZE_CONFIG:MPTE_GROUP_SIZE_C", DCHUBP_REQ_SIZE_CONFIG_C, MPTE_GROUP_SIZE_C, c.mpte_group_size);
  ROW("DCHUBP_REQ_SIZE_CONFIG:SWATH_HEIGHT_C", DCHUBP_REQ_SIZE_CONFIG_C, SWATH_HEIGHT_C, c.swath_height);
  ROW("DCHUBP_REQ_SIZE_CONFIG:PTE_ROW_HEIGHT_LINEAR_C", DCHUBP_REQ_SIZE_CONFIG_C, PTE_ROW_HEIGHT_LINEAR_C,
      c.pte_row_height_linear);
  // From here on the expected values come from the deadline record.
  ROW("BLANK_OFFSET_0:REFCYC_H_BLANK_END", BLANK_OFFSET_0, REFCYC_H_BLANK_END, dlg->refcyc_h_blank_end);
  ROW("BLANK_OFFSET_0:DLG_V_BLANK_END", BLANK_OFFSET_0, DLG_V_BLANK_END, dlg->dlg_vblank_end);
  ROW("BLANK_OFFSET_1:MIN_DST_Y_NEXT_START", BLANK_OFFSET_1, MIN_DST_Y_NEXT_START, dlg->min_dst_y_next_start);
  ROW("DST_DIMENSIONS:REFCYC_PER_HTOTAL", DST_DIMENSIONS, REFCYC_PER_HTOTAL, dlg->refcyc_per_htotal);
  ROW("DST_AFTER_SCALER:REFCYC_X_AFTER_SCALER", DST_AFTER_SCALER, REFCYC_X_AFTER_SCALER, dlg->refcyc_x_after_scaler);
  ROW("DST_AFTER_SCALER:DST_Y_AFTER_SCALER", DST_AFTER_SCALER, DST_Y_AFTER_SCALER, dlg->dst_y_after_scaler);
  ROW("REF_FREQ_TO_PIX_FREQ:REF_FREQ_TO_PIX_FREQ", REF_FREQ_TO_PIX_FREQ, REF_FREQ_TO_PIX_FREQ,
      dlg->ref_freq_to_pix_freq);
  ROW("VBLANK_PARAMETERS_1:REFCYC_PER_PTE_GROUP_VBLANK_L", VBLANK_PARAMETERS_1, REFCYC_PER_PTE_GROUP_VBLANK_L,
      dlg->refcyc_per_pte_group_vblank_l);
  ROW("NOM_PARAMETERS_0:DST_Y_PER_PTE_ROW_NOM_L", NOM_PARAMETERS_0, DST_Y_PER_PTE_ROW_NOM_L,
      dlg->dst_y_per_pte_row_nom_l);
  ROW("NOM_PARAMETERS_1:REFCYC_PER_PTE_GROUP_NOM_L", NOM_PARAMETERS_1, REFCYC_PER_PTE_GROUP_NOM_L,
      dlg->refcyc_per_pte_group_nom_l);
  ROW("NOM_PARAMETERS_4:DST_Y_PER_META_ROW_NOM_L", NOM_PARAMETERS_4, DST_Y_PER_META_ROW_NOM_L,
      dlg->dst_y_per_meta_row_nom_l);
  ROW("NOM_PARAMETERS_5:REFCYC_PER_META_CHUNK_NOM_L", NOM_PARAMETERS_5, REFCYC_PER_META_CHUNK_NOM_L,
      dlg->refcyc_per_meta_chunk_nom_l);
  ROW("PER_LINE_DELIVERY:REFCYC_PER_LINE_DELIVERY_L", PER_LINE_DELIVERY, REFCYC_PER_LINE_DELIVERY_L,
      dlg->refcyc_per_line_delivery_l);
  ROW("PER_LINE_DELIVERY:REFCYC_PER_LINE_DELIVERY_C", PER_LINE_DELIVERY, REFCYC_PER_LINE_DELIVERY_C,
      dlg->refcyc_per_line_delivery_c);
  ROW("VBLANK_PARAMETERS_2:REFCYC_PER_PTE_GROUP_VBLANK_C", VBLANK_PARAMETERS_2, REFCYC_PER_PTE_GROUP_VBLANK_C,
      dlg->refcyc_per_pte_group_vblank_c);
  ROW("NOM_PARAMETERS_2:DST_Y_PER_PTE_ROW_NOM_C", NOM_PARAMETERS_2, DST_Y_PER_PTE_ROW_NOM_C,
      dlg->dst_y_per_pte_row_nom_c);
  ROW("NOM_PARAMETERS_3:REFCYC_PER_PTE_GROUP_NOM_C", NOM_PARAMETERS_3, REFCYC_PER_PTE_GROUP_NOM_C,
      dlg->refcyc_per_pte_group_nom_c);
  ROW("NOM_PARAMETERS_6:DST_Y_PER_META_ROW_NOM_C", NOM_PARAMETERS_6, DST_Y_PER_META_ROW_NOM_C,
      dlg->dst_y_per_meta_row_nom_c);
  ROW("NOM_PARAMETERS_7:REFCYC_PER_META_CHUNK_NOM_C", NOM_PARAMETERS_7, REFCYC_PER_META_CHUNK_NOM_C,
      dlg->refcyc_per_meta_chunk_nom_c);
  ROW("PER_LINE_DELIVERY_PRE:REFCYC_PER_LINE_DELIVERY_PRE_L", PER_LINE_DELIVERY_PRE, REFCYC_PER_LINE_DELIVERY_PRE_L,
      dlg->refcyc_per_line_delivery_pre_l);
  ROW("PER_LINE_DELIVERY_PRE:REFCYC_PER_LINE_DELIVERY_PRE_C", PER_LINE_DELIVERY_PRE, REFCYC_PER_LINE_DELIVERY_PRE_C,
      dlg->refcyc_per_line_delivery_pre_c);
  ROW("VBLANK_PARAMETERS_3:REFCYC_PER_META_CHUNK_VBLANK_L", VBLANK_PARAMETERS_3, REFCYC_PER_META_CHUNK_VBLANK_L,
      dlg->refcyc_per_meta_chunk_vblank_l);
  ROW("VBLANK_PARAMETERS_4:REFCYC_PER_META_CHUNK_VBLANK_C", VBLANK_PARAMETERS_4, REFCYC_PER_META_CHUNK_VBLANK_C,
      dlg->refcyc_per_meta_chunk_vblank_c);
  // The urgency record follows. The two surfaces and the cursor share field names, so these rows
  // differ in the register and the expected value but use the same shift and mask.
  ROW("DCN_TTU_QOS_WM:QoS_LEVEL_LOW_WM", DCN_TTU_QOS_WM, QoS_LEVEL_LOW_WM, ttu->qos_level_low_wm);
  ROW("DCN_TTU_QOS_WM:QoS_LEVEL_HIGH_WM", DCN_TTU_QOS_WM, QoS_LEVEL_HIGH_WM, ttu->qos_level_high_wm);
  ROW("DCN_SURF0_TTU_CNTL0:REFCYC_PER_REQ_DELIVERY", DCN_SURF0_TTU_CNTL0, REFCYC_PER_REQ_DELIVERY,
      ttu->refcyc_per_req_delivery_l);
  ROW("DCN_SURF0_TTU_CNTL0:QoS_LEVEL_FIXED", DCN_SURF0_TTU_CNTL0, QoS_LEVEL_FIXED, ttu->qos_level_fixed_l);
  ROW("DCN_SURF0_TTU_CNTL0:QoS_RAMP_DISABLE", DCN_SURF0_TTU_CNTL0, QoS_RAMP_DISABLE, ttu->qos_ramp_disable_l);
  ROW("DCN_SURF1_TTU_CNTL0:REFCYC_PER_REQ_DELIVERY", DCN_SURF1_TTU_CNTL0, REFCYC_PER_REQ_DELIVERY,
      ttu->refcyc_per_req_delivery_c);
  ROW("DCN_SURF1_TTU_CNTL0:QoS_LEVEL_FIXED", DCN_SURF1_TTU_CNTL0, QoS_LEVEL_FIXED, ttu->qos_level_fixed_c);
  ROW("DCN_SURF1_TTU_CNTL0:QoS_RAMP_DISABLE", DCN_SURF1_TTU_CNTL0, QoS_RAMP_DISABLE, ttu->qos_ramp_disable_c);
  ROW("DCN_CUR0_TTU_CNTL0:REFCYC_PER_REQ_DELIVERY", DCN_CUR0_TTU_CNTL0, REFCYC_PER_REQ_DELIVERY,
      ttu->refcyc_per_req_delivery_cur0);
  ROW("DCN_CUR0_TTU_CNTL0:QoS_LEVEL_FIXED", DCN_CUR0_TTU_CNTL0, QoS_LEVEL_FIXED, ttu->qos_level_fixed_cur0);
  ROW("DCN_CUR0_TTU_CNTL0:QoS_RAMP_DISABLE", DCN_CUR0_TTU_CNTL0, QoS_RAMP_DISABLE, ttu->qos_ramp_disable_cur0);
  // This is the value that hubp2_program_deadline_regs adds to the DCN 1.0 set.
  ROW("FLIP_PARAMETERS_1:REFCYC_PER_PTE_GROUP_FLIP_L", FLIP_PARAMETERS_1, REFCYC_PER_PTE_GROUP_FLIP_L,
      dlg->refcyc_per_pte_group_flip_l);
  // These four rows mirror the writes at the end of hubp2_setup_interdependent. The prefetch
  // settings, VBLANK_PARAMETERS_0, FLIP_PARAMETERS_0 and _2 and the global urgency register have
  // no row, so a silent log says nothing about them.
  ROW("DCN_CUR0_TTU_CNTL1:REFCYC_PER_REQ_DELIVERY_PRE", DCN_CUR0_TTU_CNTL1, REFCYC_PER_REQ_DELIVERY_PRE,
      ttu->refcyc_per_req_delivery_pre_cur0);
  ROW("DCN_CUR1_TTU_CNTL1:REFCYC_PER_REQ_DELIVERY_PRE", DCN_CUR1_TTU_CNTL1, REFCYC_PER_REQ_DELIVERY_PRE,
      ttu->refcyc_per_req_delivery_pre_cur1);
  ROW("DCN_SURF0_TTU_CNTL1:REFCYC_PER_REQ_DELIVERY_PRE", DCN_SURF0_TTU_CNTL1, REFCYC_PER_REQ_DELIVERY_PRE,
      ttu->refcyc_per_req_delivery_pre_l);
  ROW("DCN_SURF1_TTU_CNTL1:REFCYC_PER_REQ_DELIVERY_PRE", DCN_SURF1_TTU_CNTL1, REFCYC_PER_REQ_DELIVERY_PRE,
      ttu->refcyc_per_req_delivery_pre_c);
#undef ROW
}

namespace {

// Mixes this generation's functions with DCN 1.0 ones that still fit, such as viewport
// programming, init and the blank query. A new operation takes effect for callers only once it is
// entered here.
constexpr hubp_funcs dcn20_hubp_funcs = {
    .hubp_setup = hubp2_setup,
    .hubp_setup_interdependent = hubp2_setup_interdependent,
    .dcc_control = hubp2_dcc_control,
    .mem_program_viewport = hubp1_mem_program_viewport,
    .hubp_program_surface_flip_and_addr = hubp2_program_surface_flip_and_addr,
    .hubp_set_vm_system_aperture_settings = hubp2_set_vm_system_aperture_settings,
    .hubp_program_surface_config = hubp2_program_surface_config,
    .hubp_is_flip_pending = hubp2_is_flip_pending,
    .set_blank = hubp2_set_blank,
    .set_cursor_attributes = hubp2_cursor_set_attributes,
    .set_cursor_position = hubp2_cursor_set_position,
    .hubp_clk_cntl = hubp2_clk_cntl,
    .hubp_vtg_sel = hubp2_vtg_sel,
    .hubp_read_state = hubp2_read_state,
    .hubp_clear_underflow = hubp2_clear_underflow,
    .hubp_init = hubp1_init,
    .dmdata_set_attributes = hubp2_dmdata_set_attributes,
    .dmdata_load = hubp2_dmdata_load,
    .dmdata_status_done = hubp2_dmdata_status_done,
    .hubp_enable_triple_buffer = hubp2_enable_triple_buffer,
    .hubp_is_triplebuffer_enabled = hubp2_is_triplebuffer_enabled,
    .hubp_set_flip_control_surface_gsl = hubp2_set_flip_control_surface_gsl,
    .validate_dml_output = hubp2_validate_dml_output,
    .hubp_in_blank = hubp1_in_blank,
    .hubp_set_pipe_disable_direct = hubp1_set_pipe_disable_direct,
    .hubp_set_interrupt_bit = hubp1_set_interrupt_bit,
};

}  // namespace

// The base constructor runs first and the table is set after it, so this generation's table stands
// whatever the base stored. The result is true in each case.
bool hubp2_construct(dcn20_hubp* hubp2, dc_context* ctx, u32 inst, const dcn_hubp_registers* regs,
                     const dcn_hubp_shift* shift, const dcn_hubp_mask* mask) {
  dcn10_hubp_construct(hubp2, ctx, inst, regs, shift, mask);
  hubp2->base.funcs = &dcn20_hubp_funcs;
  return true;
}

}  // namespace orv
