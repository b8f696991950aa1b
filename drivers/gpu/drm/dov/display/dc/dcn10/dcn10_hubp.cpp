// DCN 1.0 display hub pipe: requestor, deadline and QoS programming,
// surface configuration and flips, blanking, cursor, virtual-memory
// apertures and read-back.  The DCN 2.0 pipe reuses most of it.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hubp.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

// Programs one display hub pipe through register macros and exposes the operations as a function
// table. dcn10_hubp_construct ties a pipe to its register, shift and mask tables and to
// dcn10_hubp_funcs, and callers then reach the functions through that table. Setup writes values
// the mode library has already computed, while surface configuration and flips turn plane
// descriptions into register fields. The hubp keeps software copies the hardware is later checked
// against or reloaded from: request_address is saved by a flip and compared by the flip-pending
// test, and curs_attr is saved by the cursor attributes and needed before a cursor position takes
// effect.
#define CTX hubp1->base.ctx
// Yields the register's entry from this pipe's table. An entry of 0 stands for a register the
// generation does not have, which is why several accesses below test REG(...) before using it.
#define REG(reg) hubp1->hubp_regs->reg
// Expands to two arguments, shift then mask. The reg parameter is ignored and the lookup goes by
// field name alone, so a field name has one position for every register it is used with. That is
// how the SURF0, SURF1 and CUR0 TTU registers can share names such as QoS_LEVEL_FIXED.
#define FN(reg, field) hubp1->hubp_shift->field, hubp1->hubp_mask->field
// The macros above refer to a local named hubp1, and this line creates it from the generic
// pointer. A function must have a parameter called h to use it, or supply hubp1 itself as
// hubp1_program_tiling does.
#define DECLARE_HUBP dcn10_hubp* hubp1 = TO_DCN10_HUBP(h)

namespace {

// Index of the highest set bit; 0 gives all ones (cut by the field mask).
u32 log_2(u32 v) {
  if (v == 0) return 0xFFFFFFFFu;
  // Counts the shifts needed to empty the value, so the result rounds down: 8 goes 4, 2, 1 and
  // gives 3, and 6 goes 3, 1 and gives 2.
  u32 n = 0;
  while (v >>= 1) ++n;
  return n;
}

}  // namespace

// Writes the request sizes for the luma and chroma planes exactly as the mode library computed
// them, with no range check here. hubp1_read_state_common reads the same fields back into
// state.rq_regs.
void hubp1_program_requestor(hubp* h, const dml_rq_regs* rq_regs) {
  DECLARE_HUBP;
  // This has to be an update rather than a set: HUBPRET_CONTROL also holds the crossbar selection
  // that hubp1_program_pixel_format writes, and a set starting from 0 would clear it.
  REG_UPDATE(HUBPRET_CONTROL, DET_BUF_PLANE1_BASE_ADDRESS, rq_regs->plane1_base_address);
  // REG_SET_n builds the register from the given start value, here 0, so any field not listed ends
  // up 0. It suits registers this function fills completely and saves reading the old value.
  REG_SET_4(DCN_EXPANSION_MODE, 0, DRQ_EXPANSION_MODE, rq_regs->drq_expansion_mode, PRQ_EXPANSION_MODE,
            rq_regs->prq_expansion_mode, MRQ_EXPANSION_MODE, rq_regs->mrq_expansion_mode, CRQ_EXPANSION_MODE,
            rq_regs->crq_expansion_mode);
  const dml_rq_regs_plane& l = rq_regs->rq_regs_l;
  REG_SET_8(DCHUBP_REQ_SIZE_CONFIG, 0, CHUNK_SIZE, l.chunk_size, MIN_CHUNK_SIZE, l.min_chunk_size, META_CHUNK_SIZE,
            l.meta_chunk_size, MIN_META_CHUNK_SIZE, l.min_meta_chunk_size, DPTE_GROUP_SIZE, l.dpte_group_size,
            MPTE_GROUP_SIZE, l.mpte_group_size, SWATH_HEIGHT, l.swath_height, PTE_ROW_HEIGHT_LINEAR,
            l.pte_row_height_linear);
  const dml_rq_regs_plane& c = rq_regs->rq_regs_c;
  // The chroma register has its own field names with a _C suffix, so its layout comes from
  // separate table entries. It is written for formats without a chroma plane too, so rq_regs_c
  // must hold usable values in every case.
  REG_SET_8(DCHUBP_REQ_SIZE_CONFIG_C, 0, CHUNK_SIZE_C, c.chunk_size, MIN_CHUNK_SIZE_C, c.min_chunk_size,
            META_CHUNK_SIZE_C, c.meta_chunk_size, MIN_META_CHUNK_SIZE_C, c.min_meta_chunk_size, DPTE_GROUP_SIZE_C,
            c.dpte_group_size, MPTE_GROUP_SIZE_C, c.mpte_group_size, SWATH_HEIGHT_C, c.swath_height,
            PTE_ROW_HEIGHT_LINEAR_C, c.pte_row_height_linear);
}

// Writes the deadline (DLG) and time-to-underflow (TTU) values that hubp1_setup is responsible
// for. The prefetch, per-line _PRE and global TTU values are not written here but in
// hubp1_setup_interdependent, so a pipe needs both calls to have the full set.
void hubp1_program_deadline(hubp* h, const dml_dlg_regs* d, const dml_ttu_regs* t) {
  DECLARE_HUBP;
  REG_SET_2(BLANK_OFFSET_0, 0, REFCYC_H_BLANK_END, d->refcyc_h_blank_end, DLG_V_BLANK_END, d->dlg_vblank_end);
  REG_SET(BLANK_OFFSET_1, 0, MIN_DST_Y_NEXT_START, d->min_dst_y_next_start);
  REG_SET(DST_DIMENSIONS, 0, REFCYC_PER_HTOTAL, d->refcyc_per_htotal);
  REG_SET_2(DST_AFTER_SCALER, 0, REFCYC_X_AFTER_SCALER, d->refcyc_x_after_scaler, DST_Y_AFTER_SCALER,
            d->dst_y_after_scaler);
  REG_SET(REF_FREQ_TO_PIX_FREQ, 0, REF_FREQ_TO_PIX_FREQ, d->ref_freq_to_pix_freq);
  REG_SET(VBLANK_PARAMETERS_1, 0, REFCYC_PER_PTE_GROUP_VBLANK_L, d->refcyc_per_pte_group_vblank_l);
  // The NOM_PARAMETERS_0 to 3 registers for page-table rows and groups are skipped when the
  // register table has 0 for them. Without the test the write would go to register offset 0. The
  // meta-row registers 4 to 7 are written without a test.
  if (REG(NOM_PARAMETERS_0)) REG_SET(NOM_PARAMETERS_0, 0, DST_Y_PER_PTE_ROW_NOM_L, d->dst_y_per_pte_row_nom_l);
  if (REG(NOM_PARAMETERS_1)) REG_SET(NOM_PARAMETERS_1, 0, REFCYC_PER_PTE_GROUP_NOM_L, d->refcyc_per_pte_group_nom_l);
  REG_SET(NOM_PARAMETERS_4, 0, DST_Y_PER_META_ROW_NOM_L, d->dst_y_per_meta_row_nom_l);
  REG_SET(NOM_PARAMETERS_5, 0, REFCYC_PER_META_CHUNK_NOM_L, d->refcyc_per_meta_chunk_nom_l);
  REG_SET_2(PER_LINE_DELIVERY, 0, REFCYC_PER_LINE_DELIVERY_L, d->refcyc_per_line_delivery_l,
            REFCYC_PER_LINE_DELIVERY_C, d->refcyc_per_line_delivery_c);
  REG_SET(VBLANK_PARAMETERS_2, 0, REFCYC_PER_PTE_GROUP_VBLANK_C, d->refcyc_per_pte_group_vblank_c);
  if (REG(NOM_PARAMETERS_2)) REG_SET(NOM_PARAMETERS_2, 0, DST_Y_PER_PTE_ROW_NOM_C, d->dst_y_per_pte_row_nom_c);
  if (REG(NOM_PARAMETERS_3)) REG_SET(NOM_PARAMETERS_3, 0, REFCYC_PER_PTE_GROUP_NOM_C, d->refcyc_per_pte_group_nom_c);
  REG_SET(NOM_PARAMETERS_6, 0, DST_Y_PER_META_ROW_NOM_C, d->dst_y_per_meta_row_nom_c);
  REG_SET(NOM_PARAMETERS_7, 0, REFCYC_PER_META_CHUNK_NOM_C, d->refcyc_per_meta_chunk_nom_c);
  // The low and high QoS watermarks apply to the whole pipe, while the three registers after it
  // carry the delivery time, fixed level and ramp switch for luma, chroma and cursor 0 in turn.
  REG_SET_2(DCN_TTU_QOS_WM, 0, QoS_LEVEL_LOW_WM, t->qos_level_low_wm, QoS_LEVEL_HIGH_WM, t->qos_level_high_wm);
  REG_SET_3(DCN_SURF0_TTU_CNTL0, 0, REFCYC_PER_REQ_DELIVERY, t->refcyc_per_req_delivery_l, QoS_LEVEL_FIXED,
            t->qos_level_fixed_l, QoS_RAMP_DISABLE, t->qos_ramp_disable_l);
  REG_SET_3(DCN_SURF1_TTU_CNTL0, 0, REFCYC_PER_REQ_DELIVERY, t->refcyc_per_req_delivery_c, QoS_LEVEL_FIXED,
            t->qos_level_fixed_c, QoS_RAMP_DISABLE, t->qos_ramp_disable_c);
  REG_SET_3(DCN_CUR0_TTU_CNTL0, 0, REFCYC_PER_REQ_DELIVERY, t->refcyc_per_req_delivery_cur0, QoS_LEVEL_FIXED,
            t->qos_level_fixed_cur0, QoS_RAMP_DISABLE, t->qos_ramp_disable_cur0);
}

namespace {

// Sets bit 12 of the debug register when the ready point, counted in lines back from vertical
// startup, falls at or before the end of vertical blank. The division truncates to whole lines.
// With offsets and width adding up to 550 and htotal 1000, 2 * 550 / 1000 is 1 line, so
// vstartup_start 45 gives 44, and a vblank_end of 44 sets the bit while 43 leaves it clear.
void hubp1_vready_workaround(hubp* h, const dml_pipe_dest_params* pipe_dest) {
  DECLARE_HUBP;
  // The register is read, changed and written back so that its other bits survive. Bit 8 is set on
  // every call. Bit 12 is cleared first, so a result from an earlier timing cannot linger when the
  // new one fails the comparison.
  u32 value = REG_READ(HUBPREQ_DEBUG_DB);
  value |= 0x100;
  value &= ~0x1000u;
  // A destination without a line length (never the case for a timing the
  // mode library accepted) cannot be compared; bit 12 then stays clear.
  if (pipe_dest->htotal != 0 &&
      pipe_dest->vstartup_start -
              2 * (pipe_dest->vready_offset + pipe_dest->vupdate_width + pipe_dest->vupdate_offset) /
                  pipe_dest->htotal <=
          pipe_dest->vblank_end)
    value |= 0x1000;
  REG_WRITE(HUBPREQ_DEBUG_DB, value);
}

// Runs the three parts that depend on this pipe's own parameters. The rq, dlg and ttu blocks are
// expected to come from the same mode calculation, since nothing here checks them against each
// other.
void hubp1_setup(hubp* h, const dml_dlg_regs* dlg, const dml_ttu_regs* ttu, const dml_rq_regs* rq,
                 const dml_pipe_dest_params* pipe_dest) {
  hubp1_program_requestor(h, rq);
  hubp1_program_deadline(h, dlg, ttu);
  hubp1_vready_workaround(h, pipe_dest);
}

// Writes the second half of the deadline values: prefetch, vertical-blank and pre-delivery timing,
// plus the global TTU minimum and flip level. It is a separate table entry, so these can be
// reprogrammed without repeating hubp1_setup.
void hubp1_setup_interdependent(hubp* h, const dml_dlg_regs* d, const dml_ttu_regs* t) {
  DECLARE_HUBP;
  REG_SET_2(PREFETCH_SETTINGS, 0, DST_Y_PREFETCH, d->dst_y_prefetch, VRATIO_PREFETCH, d->vratio_prefetch);
  REG_SET(PREFETCH_SETTINGS_C, 0, VRATIO_PREFETCH_C, d->vratio_prefetch_c);
  REG_SET_2(VBLANK_PARAMETERS_0, 0, DST_Y_PER_VM_VBLANK, d->dst_y_per_vm_vblank, DST_Y_PER_ROW_VBLANK,
            d->dst_y_per_row_vblank);
  REG_SET(VBLANK_PARAMETERS_3, 0, REFCYC_PER_META_CHUNK_VBLANK_L, d->refcyc_per_meta_chunk_vblank_l);
  REG_SET(VBLANK_PARAMETERS_4, 0, REFCYC_PER_META_CHUNK_VBLANK_C, d->refcyc_per_meta_chunk_vblank_c);
  REG_SET_2(PER_LINE_DELIVERY_PRE, 0, REFCYC_PER_LINE_DELIVERY_PRE_L, d->refcyc_per_line_delivery_pre_l,
            REFCYC_PER_LINE_DELIVERY_PRE_C, d->refcyc_per_line_delivery_pre_c);
  REG_SET(DCN_SURF0_TTU_CNTL1, 0, REFCYC_PER_REQ_DELIVERY_PRE, t->refcyc_per_req_delivery_pre_l);
  REG_SET(DCN_SURF1_TTU_CNTL1, 0, REFCYC_PER_REQ_DELIVERY_PRE, t->refcyc_per_req_delivery_pre_c);
  REG_SET(DCN_CUR0_TTU_CNTL1, 0, REFCYC_PER_REQ_DELIVERY_PRE, t->refcyc_per_req_delivery_pre_cur0);
  REG_SET_2(DCN_GLOBAL_TTU_CNTL, 0, MIN_TTU_VBLANK, t->min_ttu_vblank, QoS_LEVEL_FLIP, t->qos_level_flip);
}

}  // namespace

// Gives the primary and secondary surfaces the same compression settings, so both eyes of a stereo
// plane match. Any nonzero independent_64b_blks becomes 1, because the value goes into an on/off
// field. The update leaves the TMZ flags in the same register as the last flip set them.
void hubp1_dcc_control(hubp* h, bool enable, u32 independent_64b_blks) {
  DECLARE_HUBP;
  const u32 dcc_en = enable ? 1 : 0;
  const u32 ind = independent_64b_blks ? 1 : 0;
  REG_UPDATE_4(DCSURF_SURFACE_CONTROL, PRIMARY_SURFACE_DCC_EN, dcc_en, PRIMARY_SURFACE_DCC_IND_64B_BLK, ind,
               SECONDARY_SURFACE_DCC_EN, dcc_en, SECONDARY_SURFACE_DCC_IND_64B_BLK, ind);
}

// Loads the luma rectangle into both the primary and the secondary viewport, and the chroma
// rectangle into both _C viewports. Both pointers are dereferenced for every format, so viewport_c
// must be valid even for a plane without chroma.
void hubp1_mem_program_viewport(hubp* h, const rect* viewport, const rect* viewport_c) {
  DECLARE_HUBP;
  REG_SET_2(DCSURF_PRI_VIEWPORT_DIMENSION, 0, PRI_VIEWPORT_WIDTH, viewport->width, PRI_VIEWPORT_HEIGHT,
            viewport->height);
  REG_SET_2(DCSURF_PRI_VIEWPORT_START, 0, PRI_VIEWPORT_X_START, viewport->x, PRI_VIEWPORT_Y_START, viewport->y);
  REG_SET_2(DCSURF_SEC_VIEWPORT_DIMENSION, 0, SEC_VIEWPORT_WIDTH, viewport->width, SEC_VIEWPORT_HEIGHT,
            viewport->height);
  REG_SET_2(DCSURF_SEC_VIEWPORT_START, 0, SEC_VIEWPORT_X_START, viewport->x, SEC_VIEWPORT_Y_START, viewport->y);
  REG_SET_2(DCSURF_PRI_VIEWPORT_DIMENSION_C, 0, PRI_VIEWPORT_WIDTH_C, viewport_c->width, PRI_VIEWPORT_HEIGHT_C,
            viewport_c->height);
  REG_SET_2(DCSURF_PRI_VIEWPORT_START_C, 0, PRI_VIEWPORT_X_START_C, viewport_c->x, PRI_VIEWPORT_Y_START_C,
            viewport_c->y);
  REG_SET_2(DCSURF_SEC_VIEWPORT_DIMENSION_C, 0, SEC_VIEWPORT_WIDTH_C, viewport_c->width, SEC_VIEWPORT_HEIGHT_C,
            viewport_c->height);
  REG_SET_2(DCSURF_SEC_VIEWPORT_START_C, 0, SEC_VIEWPORT_X_START_C, viewport_c->x, SEC_VIEWPORT_Y_START_C,
            viewport_c->y);
}

// Shared flip routine: program_vmid lets a caller also write the address's VMID, and func is only
// the name printed in the debug message. It returns true on every path, including when an address
// was 0 and no surface address was written, so the result does not tell whether a flip was
// started.
bool hubp1_flip_addresses(hubp* h, const dc_plane_address* address, bool flip_immediate, bool program_vmid,
                          const char* func) {
  DECLARE_HUBP;
  // The flip type is written before any address, so that the flip started by the address writes
  // below already uses the requested immediate or synchronized mode.
  REG_UPDATE(DCSURF_FLIP_CONTROL, SURFACE_FLIP_TYPE, flip_immediate ? 1 : 0);
  if (program_vmid) REG_UPDATE(VMID_SETTINGS_0, VMID, address->vmid);
  const u32 stereo = address->type == PLN_ADDR_TYPE_GRPH_STEREO ? 1 : 0;
  REG_UPDATE(DCSURF_FLIP_CONTROL, SURFACE_FLIP_MODE_FOR_STEREOSYNC, stereo);
  REG_UPDATE(DCSURF_FLIP_CONTROL, SURFACE_FLIP_IN_STEREOSYNC, stereo);
  // One flag covers the whole plane: the data and meta surfaces of each eye and plane get the same
  // TMZ setting, and each case updates just the flags of the surfaces it uses.
  const u32 tmz = address->tmz_surface ? 1 : 0;
  switch (address->type) {
    case PLN_ADDR_TYPE_GRAPHICS: {
      const dc_plane_address_grph& g = address->grph;
      // A zero address leaves the TMZ flags and the address registers as they were. The flip
      // control fields above have been changed by then, and the request is still recorded at the
      // end.
      if (g.addr.quad_part == 0) break;
      REG_UPDATE_2(DCSURF_SURFACE_CONTROL, PRIMARY_SURFACE_TMZ, tmz, PRIMARY_META_SURFACE_TMZ, tmz);
      // A meta address of 0 means the surface has none, and the old register contents stay. When
      // there is one it must go in before the surface address, so that it belongs to the same
      // flip.
      if (g.meta_addr.quad_part != 0) {
        REG_SET(DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH, 0, PRIMARY_META_SURFACE_ADDRESS_HIGH, g.meta_addr.high_part);
        REG_SET(DCSURF_PRIMARY_META_SURFACE_ADDRESS, 0, PRIMARY_META_SURFACE_ADDRESS, g.meta_addr.low_part);
      }
      // High half first, low half last. The hardware latches the address set on the write to
      // PRIMARY_SURFACE_ADDRESS, so anything written after that line would miss this flip. The
      // video and stereo cases end on the same register for this reason.
      REG_SET(DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH, 0, PRIMARY_SURFACE_ADDRESS_HIGH, g.addr.high_part);
      REG_SET(DCSURF_PRIMARY_SURFACE_ADDRESS, 0, PRIMARY_SURFACE_ADDRESS, g.addr.low_part);
      break;
    }
    case PLN_ADDR_TYPE_VIDEO_PROGRESSIVE: {
      const dc_plane_address_video& v = address->video_progressive;
      // Both planes are required: with only one address present nothing is written, which avoids
      // pairing a new luma plane with the chroma of the previous frame.
      if (v.luma_addr.quad_part == 0 || v.chroma_addr.quad_part == 0) break;
      REG_UPDATE_4(DCSURF_SURFACE_CONTROL, PRIMARY_SURFACE_TMZ, tmz, PRIMARY_SURFACE_TMZ_C, tmz,
                   PRIMARY_META_SURFACE_TMZ, tmz, PRIMARY_META_SURFACE_TMZ_C, tmz);
      if (v.chroma_meta_addr.quad_part != 0) {
        REG_SET(DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH_C, 0, PRIMARY_META_SURFACE_ADDRESS_HIGH_C,
                v.chroma_meta_addr.high_part);
        REG_SET(DCSURF_PRIMARY_META_SURFACE_ADDRESS_C, 0, PRIMARY_META_SURFACE_ADDRESS_C, v.chroma_meta_addr.low_part);
      }
      if (v.luma_meta_addr.quad_part != 0) {
        REG_SET(DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH, 0, PRIMARY_META_SURFACE_ADDRESS_HIGH,
                v.luma_meta_addr.high_part);
        REG_SET(DCSURF_PRIMARY_META_SURFACE_ADDRESS, 0, PRIMARY_META_SURFACE_ADDRESS, v.luma_meta_addr.low_part);
      }
      // Chroma goes before luma because the luma low word, the last write of the case, is the one
      // that completes the flip.
      REG_SET(DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH_C, 0, PRIMARY_SURFACE_ADDRESS_HIGH_C, v.chroma_addr.high_part);
      REG_SET(DCSURF_PRIMARY_SURFACE_ADDRESS_C, 0, PRIMARY_SURFACE_ADDRESS_C, v.chroma_addr.low_part);
      REG_SET(DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH, 0, PRIMARY_SURFACE_ADDRESS_HIGH, v.luma_addr.high_part);
      REG_SET(DCSURF_PRIMARY_SURFACE_ADDRESS, 0, PRIMARY_SURFACE_ADDRESS, v.luma_addr.low_part);
      break;
    }
    case PLN_ADDR_TYPE_GRPH_STEREO: {
      const dc_plane_address_stereo& s = address->grph_stereo;
      // The left eye uses the primary registers and the right eye the secondary ones. If either is
      // 0 neither is programmed, so the two eyes cannot come from different requests.
      if (s.left_addr.quad_part == 0 || s.right_addr.quad_part == 0) break;
      REG_UPDATE_6(DCSURF_SURFACE_CONTROL, PRIMARY_SURFACE_TMZ, tmz, PRIMARY_SURFACE_TMZ_C, tmz,
                   PRIMARY_META_SURFACE_TMZ, tmz, PRIMARY_META_SURFACE_TMZ_C, tmz, SECONDARY_SURFACE_TMZ, tmz,
                   SECONDARY_SURFACE_TMZ_C, tmz);
      // These two flags sit in the register just updated with six others. Being a
      // read-modify-write, this second step keeps the first six.
      REG_UPDATE_2(DCSURF_SURFACE_CONTROL, SECONDARY_META_SURFACE_TMZ, tmz, SECONDARY_META_SURFACE_TMZ_C, tmz);
      if (s.right_meta_addr.quad_part != 0) {
        REG_SET(DCSURF_SECONDARY_META_SURFACE_ADDRESS_HIGH, 0, SECONDARY_META_SURFACE_ADDRESS_HIGH,
                s.right_meta_addr.high_part);
        REG_SET(DCSURF_SECONDARY_META_SURFACE_ADDRESS, 0, SECONDARY_META_SURFACE_ADDRESS, s.right_meta_addr.low_part);
      }
      if (s.left_meta_addr.quad_part != 0) {
        REG_SET(DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH, 0, PRIMARY_META_SURFACE_ADDRESS_HIGH,
                s.left_meta_addr.high_part);
        REG_SET(DCSURF_PRIMARY_META_SURFACE_ADDRESS, 0, PRIMARY_META_SURFACE_ADDRESS, s.left_meta_addr.low_part);
      }
      // The right eye is complete before the left eye's address is written, again so that the
      // primary low word comes last.
      REG_SET(DCSURF_SECONDARY_SURFACE_ADDRESS_HIGH, 0, SECONDARY_SURFACE_ADDRESS_HIGH, s.right_addr.high_part);
      REG_SET(DCSURF_SECONDARY_SURFACE_ADDRESS, 0, SECONDARY_SURFACE_ADDRESS, s.right_addr.low_part);
      REG_SET(DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH, 0, PRIMARY_SURFACE_ADDRESS_HIGH, s.left_addr.high_part);
      REG_SET(DCSURF_PRIMARY_SURFACE_ADDRESS, 0, PRIMARY_SURFACE_ADDRESS, s.left_addr.low_part);
      break;
    }
    default:
      DRM_DEBUG_DRIVER("%s():%d\n", func, __LINE__);
      break;
  }
  // Remembered for hubp1_is_flip_pending, which compares it with the address the hardware reports
  // in use. The copy is made for every address type, including those that ended in the default
  // case.
  h->request_address = *address;
  return true;
}

// The DCN 1.0 entry passes false for program_vmid, so address->vmid is not written to
// VMID_SETTINGS_0 on this path.
bool hubp1_program_surface_flip_and_addr(hubp* h, const dc_plane_address* address, bool flip_immediate) {
  return hubp1_flip_addresses(h, address, flip_immediate, false, "hubp1_program_surface_flip_and_addr");
}

// Programs the surface pitches. first_chroma_format is the lowest format value that has a chroma
// pitch register to fill, and the caller chooses it, which lets another generation with a
// different boundary share the code.
void hubp1_program_size(hubp* h, surface_pixel_format format, const plane_size* plane_size,
                        const dc_plane_dcc_param* dcc, u32 first_chroma_format) {
  DECLARE_HUBP;
  // The registers take the pitch minus one, so a pitch of 1920 is written as 1919.
  u32 pitch = static_cast<u32>(plane_size->surface_pitch) - 1;
  u32 meta_pitch = static_cast<u32>(dcc->meta_pitch) - 1;
  u32 pitch_c = 0, meta_pitch_c = 0;
  // Formats inside this range take their chroma pitch from plane_size. Those above its upper end
  // still reach the PITCH_C update below, but with both chroma values left at 0.
  if (format >= first_chroma_format && format <= SURFACE_PIXEL_FORMAT_VIDEO_420_10BPC_YCRCB) {
    WARN_ON_ONCE(plane_size->chroma_pitch == 0);
    pitch_c = static_cast<u32>(plane_size->chroma_pitch) - 1;
    meta_pitch_c = static_cast<u32>(dcc->meta_pitch_c) - 1;
  }
  // Without compression the meta pitch may be unset, and 0 minus one would have wrapped to
  // 0xFFFFFFFF. Both meta pitches are therefore forced to 0 here, after the subtraction.
  if (!dcc->enable) {
    meta_pitch = 0;
    meta_pitch_c = 0;
  }
  REG_UPDATE_2(DCSURF_SURFACE_PITCH, PITCH, pitch, META_PITCH, meta_pitch);
  if (format >= first_chroma_format) REG_UPDATE_2(DCSURF_SURFACE_PITCH_C, PITCH_C, pitch_c, META_PITCH_C, meta_pitch_c);
}

void hubp1_program_rotation(hubp* h, dc_rotation_angle rotation, bool horizontal_mirror) {
  DECLARE_HUBP;
  // The enum value itself is the register code, so the order of the rotation constants matters.
  // Values beyond 270 degrees return early and leave both rotation and mirroring unchanged.
  if (static_cast<u32>(rotation) > ROTATION_ANGLE_270) return;
  REG_UPDATE_2(DCSURF_SURFACE_CONFIG, ROTATION_ANGLE, rotation, H_MIRROR_EN, horizontal_mirror ? 1 : 0);
}

// Translates the format enum into the hardware's pixel format code and sets the color crossbar. It
// returns false for a format without a code. func is the name for the debug message, so that
// wrappers can report their own.
bool hubp1_program_pixel_format(hubp* h, surface_pixel_format format, const char* func) {
  DECLARE_HUBP;
  // Formats with blue in the high bits swap the red and blue sources.
  const bool blue_high = format == SURFACE_PIXEL_FORMAT_GRPH_ABGR8888 || format == SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010 ||
                         format == SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010_XR_BIAS ||
                         format == SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616 ||
                         format == SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616F;
  // The default routing is 2 for blue and 3 for red, and blue-high formats exchange the two. This
  // is written before the format is looked up, so an unsupported format changes the crossbar even
  // though SURFACE_PIXEL_FORMAT keeps its old value.
  REG_UPDATE_2(HUBPRET_CONTROL, CROSSBAR_SRC_CB_B, blue_high ? 3 : 2, CROSSBAR_SRC_CR_R, blue_high ? 2 : 3);
  u32 value;
  // The labels are raw enum values, so renumbering surface_pixel_format would silently change this
  // mapping. Values with no label, such as 0, 22 and 24, go to the default case.
  switch (static_cast<u32>(format)) {
    case 1: value = 1; break;
    case 2: value = 3; break;
    case 3: case 4: value = 8; break;
    case 5: case 6: case 7: value = 10; break;
    case 8: case 9: value = 26; break;
    case 10: case 11: value = 24; break;
    case 12: value = 112; break;
    case 13: value = 113; break;
    case 14: value = 118; break;
    case 15: value = 119; break;
    case 16: case 17:
      // The alpha-plane flag goes to a field these generations lack.
      if (hubp1->hubp_mask->ALPHA_PLANE_EN)
        REG_UPDATE_2(DCSURF_SURFACE_CONFIG, SURFACE_PIXEL_FORMAT, 116, ALPHA_PLANE_EN, format == 17 ? 1 : 0);
      else
        REG_UPDATE(DCSURF_SURFACE_CONFIG, SURFACE_PIXEL_FORMAT, 116);
      // The format field has already been written in either branch above, so this case leaves
      // without passing through the common update.
      return true;
    case 18: value = 65; break;
    case 19: value = 64; break;
    case 20: value = 67; break;
    case 21: value = 66; break;
    case 23: value = 114; break;
    case 25: value = 12; break;
    default:
      DRM_DEBUG_DRIVER("%s():%d\n", func, __LINE__);
      return false;
  }
  REG_UPDATE(DCSURF_SURFACE_CONFIG, SURFACE_PIXEL_FORMAT, value);
  return true;
}

namespace {

// Turns the GFX9 tiling description into register fields. Counts are stored as base-2 logarithms,
// so 16 pipes are written as 4, while pipe_interleave and the swizzle mode are passed on as they
// are. It takes the dcn10_hubp directly under the name the register macros expect.
void hubp1_program_tiling(dcn10_hubp* hubp1, const dc_tiling_info* info) {
  REG_UPDATE_6(DCSURF_ADDR_CONFIG, NUM_PIPES, log_2(info->gfx9.num_pipes), NUM_BANKS, log_2(info->gfx9.num_banks),
               PIPE_INTERLEAVE, info->gfx9.pipe_interleave, NUM_SE, log_2(info->gfx9.num_shader_engines),
               NUM_RB_PER_SE, log_2(info->gfx9.num_rb_per_se), MAX_COMPRESSED_FRAGS,
               log_2(info->gfx9.max_compressed_frags));
  REG_UPDATE_4(DCSURF_TILING_CONFIG, SW_MODE, info->gfx9.swizzle, META_LINEAR, info->gfx9.meta_linear ? 1 : 0,
               RB_ALIGNED, info->gfx9.rb_aligned ? 1 : 0, PIPE_ALIGNED, info->gfx9.pipe_aligned ? 1 : 0);
}

}  // namespace

// Applies every surface property except address and viewport. The chroma boundary passed for DCN
// 1.0 is the first video format. The result of the pixel format step is dropped, so an unsupported
// format is reported just by its debug message. The last, unnamed parameter is not used.
void hubp1_program_surface_config(hubp* h, surface_pixel_format format, const dc_tiling_info* tiling_info,
                                  const plane_size* plane_size, dc_rotation_angle rotation,
                                  const dc_plane_dcc_param* dcc, bool horizontal_mirror, unsigned int) {
  DECLARE_HUBP;
  hubp1_dcc_control(h, dcc->enable, dcc->independent_64b_blks);
  hubp1_program_tiling(hubp1, tiling_info);
  hubp1_program_size(h, format, plane_size, dcc, SURFACE_PIXEL_FORMAT_VIDEO_BEGIN);
  hubp1_program_rotation(h, rotation, horizontal_mirror);
  hubp1_program_pixel_format(h, format, "hubp1_program_pixel_format");
}

namespace {

void hubp1_set_vm_system_aperture_settings(hubp* h, const vm_system_aperture_param* apt) {
  DECLARE_HUBP;
  // The aperture registers take 4 KiB page numbers, hence the shift by 12. Address 0x123456789000
  // becomes page 0x123456789, whose MSB part is 0x1 and LSB part 0x23456789. The LSB writes pass
  // the whole page number and rely on the 32-bit register to keep the low part.
  const u64 def = apt->sys_default.quad_part >> 12, low = apt->sys_low.quad_part >> 12,
            high = apt->sys_high.quad_part >> 12;
  REG_SET_2(DCN_VM_SYSTEM_APERTURE_DEFAULT_ADDR_MSB, 0, DCN_VM_SYSTEM_APERTURE_DEFAULT_SYSTEM, 1,
            DCN_VM_SYSTEM_APERTURE_DEFAULT_ADDR_MSB, def >> 32);
  REG_SET(DCN_VM_SYSTEM_APERTURE_DEFAULT_ADDR_LSB, 0, DCN_VM_SYSTEM_APERTURE_DEFAULT_ADDR_LSB, def);
  REG_SET(DCN_VM_SYSTEM_APERTURE_LOW_ADDR_MSB, 0, MC_VM_SYSTEM_APERTURE_LOW_ADDR_MSB, low >> 32);
  REG_SET(DCN_VM_SYSTEM_APERTURE_LOW_ADDR_LSB, 0, MC_VM_SYSTEM_APERTURE_LOW_ADDR_LSB, low);
  REG_SET(DCN_VM_SYSTEM_APERTURE_HIGH_ADDR_MSB, 0, MC_VM_SYSTEM_APERTURE_HIGH_ADDR_MSB, high >> 32);
  REG_SET(DCN_VM_SYSTEM_APERTURE_HIGH_ADDR_LSB, 0, MC_VM_SYSTEM_APERTURE_HIGH_ADDR_LSB, high);
}

// Copies the context 0 page table location, range and fault address into the pipe. Unlike the
// aperture function it does no shifting, so the caller must supply the values in the form the
// registers expect.
void hubp1_set_vm_context0_settings(hubp* h, const vm_context0_param* vm0) {
  DECLARE_HUBP;
  REG_SET(DCN_VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_MSB, 0, VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_MSB, vm0->pte_base.high_part);
  REG_SET(DCN_VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_LSB, 0, VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_LSB, vm0->pte_base.low_part);
  REG_SET(DCN_VM_CONTEXT0_PAGE_TABLE_START_ADDR_MSB, 0, VM_CONTEXT0_PAGE_TABLE_START_ADDR_MSB, vm0->pte_start.high_part);
  REG_SET(DCN_VM_CONTEXT0_PAGE_TABLE_START_ADDR_LSB, 0, VM_CONTEXT0_PAGE_TABLE_START_ADDR_LSB, vm0->pte_start.low_part);
  REG_SET(DCN_VM_CONTEXT0_PAGE_TABLE_END_ADDR_MSB, 0, VM_CONTEXT0_PAGE_TABLE_END_ADDR_MSB, vm0->pte_end.high_part);
  REG_SET(DCN_VM_CONTEXT0_PAGE_TABLE_END_ADDR_LSB, 0, VM_CONTEXT0_PAGE_TABLE_END_ADDR_LSB, vm0->pte_end.low_part);
  REG_SET_2(DCN_VM_CONTEXT0_PROTECTION_FAULT_DEFAULT_ADDR_MSB, 0, VM_CONTEXT0_PROTECTION_FAULT_DEFAULT_ADDR_MSB,
            vm0->fault_default.high_part, VM_CONTEXT0_PROTECTION_FAULT_DEFAULT_SYSTEM, 0);
  REG_SET(DCN_VM_CONTEXT0_PROTECTION_FAULT_DEFAULT_ADDR_LSB, 0, VM_CONTEXT0_PROTECTION_FAULT_DEFAULT_ADDR_LSB,
          vm0->fault_default.low_part);
  // The translation buffer is switched on last, after the page table base, its range and the fault
  // address are in place, so that it does not begin translating with old values.
  REG_SET_2(DCN_VM_MX_L1_TLB_CNTL, 0, ENABLE_L1_TLB, 1, SYSTEM_ACCESS_MODE, 3);
}

// Stops the TTU logic and turns the cursor off without setting HUBP_BLANK_EN or waiting for
// requests to drain. Use hubp1_set_blank when the pipe has to be idle afterwards.
void hubp1_quiesce(hubp* h) {
  DECLARE_HUBP;
  REG_UPDATE(DCHUBP_CNTL, HUBP_TTU_DISABLE, 1);
  REG_UPDATE(CURSOR_CONTROL, CURSOR_ENABLE, 0);
}

void hubp1_read_state(hubp* h) { hubp1_read_state_common(h); }

void hubp1_set_pipe_disable(hubp* h, bool disable) { hubp1_set_pipe_disable_direct(h, disable); }

}  // namespace

// Reports a flip as pending until the hardware both clears its pending bit and shows the last
// requested address in use. It depends on request_address, which hubp1_flip_addresses stores.
bool hubp1_is_flip_pending(hubp* h) {
  DECLARE_HUBP;
  // A gated pipe has no registers to ask.
  if (h->power_gated) return false;
  u32 flip_pending = 0, lo = 0, hi = 0;
  REG_GET(DCSURF_FLIP_CONTROL, SURFACE_FLIP_PENDING, &flip_pending);
  REG_GET(DCSURF_SURFACE_INUSE, SURFACE_INUSE_ADDRESS, &lo);
  REG_GET(DCSURF_SURFACE_INUSE_HIGH, SURFACE_INUSE_ADDRESS_HIGH, &hi);
  if (flip_pending) return true;
  // The first address of every address kind sits at the union's start.
  const PHYSICAL_ADDRESS_LOC earliest = h->request_address.grph.addr;
  // The pending bit alone is not enough: it can read 0 while the pipe still scans the earlier
  // surface. A difference in either half of the address therefore also counts as pending.
  return lo != earliest.low_part || hi != earliest.high_part;
}

// Blanks or unblanks the pipe and switches the TTU logic together with it. Blanking also waits for
// outstanding requests to finish. func is passed to the wait, so that a timeout is reported under
// the calling wrapper's name.
void hubp1_set_blank_named(hubp* h, bool blank, const char* func) {
  DECLARE_HUBP;
  const u32 blank_en = blank ? 1 : 0;
  REG_UPDATE_2(DCHUBP_CNTL, HUBP_BLANK_EN, blank_en, HUBP_TTU_DISABLE, blank_en);
  // Unblanking needs no drain, and it must not touch mpcc_id and opp_id, which by then may name
  // the blocks the pipe has been connected to.
  if (!blank) return;
  // A power-gated pipe reads 0 and never drains: no wait then.
  const u32 reg_val = REG_READ(DCHUBP_CNTL);
  if (reg_val)
    generic_reg_wait(CTX, REG(DCHUBP_CNTL), FN(DCHUBP_CNTL, HUBP_NO_OUTSTANDING_REQ), 1, 1, 200, func, __LINE__);
  // A blanked pipe no longer counts as attached to a blender or output processor. Both ids are
  // reset even if the wait ran out, since its result is not examined.
  h->mpcc_id = static_cast<int>(MPCC_ID_INVALID);
  h->opp_id = static_cast<int>(OPP_ID_INVALID);
}

void hubp1_set_blank(hubp* h, bool blank) { hubp1_set_blank_named(h, blank, "hubp1_set_blank"); }

// Changes just the blank bit. Compared with hubp1_set_blank, the TTU setting is left alone, there
// is no wait for requests to drain, and the pipe keeps its mpcc_id and opp_id.
void hubp1_set_blank_bit(hubp* h, bool blank) {
  DECLARE_HUBP;
  REG_UPDATE(DCHUBP_CNTL, HUBP_BLANK_EN, blank ? 1 : 0);
}

// Gives the register code for a cursor pitch: 64, 128 and 256 become 0, 1 and 2. Any other pitch
// is logged as an error and gets code 0, the same as 64, so the caller cannot tell the two apart.
u32 hubp1_get_cursor_pitch(hubp* h, u32 pitch) {
  switch (pitch) {
    case 64: return 0;
    case 128: return 1;
    case 256: return 2;
    default:
      DRM_ERROR("Invalid cursor pitch of %d. Only 64/128/256 is supported on DCN.\n", static_cast<int>(pitch));
      DRM_DEBUG_DRIVER("%s():%d\n", "hubp1_get_cursor_pitch", __LINE__);
      (void)h;
      return 0;
  }
}

// Writes the cursor image description. lpc is the lines-per-chunk code the caller picked, and
// tmz_flag tells whether this generation's CURSOR_CONTROL has a TMZ field to write. Whether the
// cursor is shown is not decided here, as CURSOR_ENABLE is left to the position code.
void hubp1_cursor_program(hubp* h, const dc_cursor_attributes* attr, u32 lpc, bool tmz_flag) {
  DECLARE_HUBP;
  const u32 pitch_code = hubp1_get_cursor_pitch(h, attr->pitch);
  // The saved copy serves the position code, which takes the cursor size from it, skips its work
  // while the address is 0, and replays it when the hardware has lost the address.
  h->curs_attr = *attr;
  REG_UPDATE(CURSOR_SURFACE_ADDRESS_HIGH, CURSOR_SURFACE_ADDRESS_HIGH, attr->address >> 32);
  REG_UPDATE(CURSOR_SURFACE_ADDRESS, CURSOR_SURFACE_ADDRESS, attr->address & 0xFFFFFFFFu);
  REG_UPDATE_2(CURSOR_SIZE, CURSOR_WIDTH, attr->width, CURSOR_HEIGHT, attr->height);
  if (tmz_flag)
    REG_UPDATE_4(CURSOR_CONTROL, CURSOR_MODE, attr->color_format, CURSOR_TMZ, attr->attribute_flags & 1, CURSOR_PITCH,
                 pitch_code, CURSOR_LINES_PER_CHUNK, lpc);
  else
    REG_UPDATE_3(CURSOR_CONTROL, CURSOR_MODE, attr->color_format, CURSOR_PITCH, pitch_code, CURSOR_LINES_PER_CHUNK,
                 lpc);
  REG_SET_2(CURSOR_SETTINGS, 0, CURSOR0_DST_Y_OFFSET, 0, CURSOR0_CHUNK_HDL_ADJUST, 3);
}

// Picks the lines-per-chunk code from the cursor width: the narrower the cursor, the higher the
// code. A width of 64 gives 3 and a width of 65 gives 2, while monochrome cursors get 4 at any
// width. TMZ is passed as false, so DCN 1.0 does not write that field.
void hubp1_cursor_set_attributes(hubp* h, const dc_cursor_attributes* attr) {
  u32 lpc;
  if (attr->color_format == CURSOR_MODE_MONO || attr->width <= 32)
    lpc = 4;
  else if (attr->width <= 64)
    lpc = 3;
  else if (attr->width <= 128)
    lpc = 2;
  else
    lpc = 1;
  hubp1_cursor_program(h, attr, lpc, false);
}

// Places the cursor: works out where it falls in the viewport, turns it off when it lies wholly
// outside, and derives the horizontal offset in reference-clock cycles. The attributes must have
// been set before, otherwise it returns without touching a register.
void hubp1_cursor_position_named(hubp* h, const dc_cursor_position* pos, const dc_cursor_mi_param* param,
                                 const char* func) {
  DECLARE_HUBP;
  // Top-left corner of the cursor image relative to the viewport, with the hotspot taken off. It
  // is signed on purpose, because a cursor partly past the left or top edge has a negative corner.
  int src_x = static_cast<int>(pos->x) - static_cast<int>(pos->x_hotspot) - param->viewport.x;
  int src_y = static_cast<int>(pos->y) - static_cast<int>(pos->y_hotspot) - param->viewport.y;
  int x_hotspot = static_cast<int>(pos->x_hotspot);
  const int y_hotspot = static_cast<int>(pos->y_hotspot);
  int cursor_width = static_cast<int>(h->curs_attr.width);
  int cursor_height = static_cast<int>(h->curs_attr.height);
  // No attributes yet: nothing to place.
  if (h->curs_attr.address == 0) return;
  // Rotation changes just the values used for the offset and the visibility test. At 90 degrees
  // the size and the hotspot axes trade places, at 270 the size alone does, and at 180 the hotspot
  // is not subtracted. CURSOR_POSITION still receives pos as given.
  if (param->rotation == ROTATION_ANGLE_90) {
    const int t = cursor_width;
    cursor_width = cursor_height;
    cursor_height = t;
    src_x = static_cast<int>(pos->x) - y_hotspot - param->viewport.x;
    src_y = static_cast<int>(pos->y) - static_cast<int>(pos->x_hotspot) - param->viewport.y;
  } else if (param->rotation == ROTATION_ANGLE_270) {
    const int t = cursor_width;
    cursor_width = cursor_height;
    cursor_height = t;
  } else if (param->rotation == ROTATION_ANGLE_180) {
    src_x = static_cast<int>(pos->x) - param->viewport.x;
    src_y = static_cast<int>(pos->y) - param->viewport.y;
  }
  if (param->mirror) {
    x_hotspot = param->viewport.width - x_hotspot;
    src_x = param->viewport.x + param->viewport.width - src_x;
  }
  // A pixel clock of 0 has no reference-clock ratio; the offset is 0 then.
  u32 dst_x_offset = src_x >= 0 ? static_cast<u32>(src_x) : 0;
  dst_x_offset = param->pixel_clk_khz ? dst_x_offset * param->ref_clk_khz / param->pixel_clk_khz : 0;
  // The offset is divided by the horizontal scale ratio and rounded down. With src_x 90, a 100000
  // kHz reference clock and a 200000 kHz pixel clock the offset is 45, and a ratio of 2 makes it
  // 22. A ratio of 0 cannot be divided by, so it warns and keeps the unscaled offset.
  if (param->h_scale_ratio.value == 0) {
    WARN_ON_ONCE(true);
  } else {
    dst_x_offset = static_cast<u32>(
        dc_fixpt_floor(dc_fixpt_div(dc_fixpt_from_int(static_cast<int>(dst_x_offset)), param->h_scale_ratio)));
  }
  bool enable = pos->enable;
  // The cursor stays on as long as a part of it overlaps the viewport. With src_x -20, a 64 wide
  // cursor still shows 44 columns, while a 20 wide one ends exactly at the edge and is switched
  // off.
  if (src_x >= param->viewport.width || src_x + cursor_width <= 0 || src_y >= param->viewport.height ||
      src_y + cursor_height <= 0)
    enable = false;
  // A low address word of 0 means the pipe does not hold the cursor image any more, so the saved
  // attributes are written again before the cursor is enabled. The call goes through the function
  // table so that a generation with its own attribute function gets that one.
  if (enable && dm_read_reg(CTX, REG(CURSOR_SURFACE_ADDRESS), func) == 0)
    h->funcs->set_cursor_attributes(h, &h->curs_attr);
  REG_UPDATE(CURSOR_CONTROL, CURSOR_ENABLE, enable ? 1 : 0);
  REG_SET_2(CURSOR_POSITION, 0, CURSOR_X_POSITION, pos->x, CURSOR_Y_POSITION, pos->y);
  REG_SET_2(CURSOR_HOT_SPOT, 0, CURSOR_HOT_SPOT_X, x_hotspot, CURSOR_HOT_SPOT_Y, y_hotspot);
  REG_SET(CURSOR_DST_OFFSET, 0, CURSOR_DST_X_OFFSET, dst_x_offset);
}

void hubp1_cursor_set_position(hubp* h, const dc_cursor_position* pos, const dc_cursor_mi_param* param) {
  hubp1_cursor_position_named(h, pos, param, "hubp1_cursor_set_position");
}

void hubp1_clk_cntl(hubp* h, bool enable) {
  DECLARE_HUBP;
  REG_UPDATE(HUBP_CLK_CNTL, HUBP_CLOCK_ENABLE, enable ? 1 : 0);
}

// Selects the timing source by its instance number. DCHUBP_CNTL also holds the blank, TTU, disable
// and underflow fields, so the functions that write it use updates; a set from 0 would unblank the
// pipe.
void hubp1_vtg_sel(hubp* h, u32 otg_inst) {
  DECLARE_HUBP;
  REG_UPDATE(DCHUBP_CNTL, HUBP_VTG_SEL, otg_inst);
}

void hubp1_clear_underflow(hubp* h) {
  DECLARE_HUBP;
  REG_UPDATE(DCHUBP_CNTL, HUBP_UNDERFLOW_CLEAR, 1);
}

u32 hubp1_get_underflow_status(hubp* h) {
  DECLARE_HUBP;
  u32 status = 0;
  REG_GET(DCHUBP_CNTL, HUBP_UNDERFLOW_STATUS, &status);
  return status;
}

// DCN 1.0 has no work to do here. The empty function fills the hubp_init slot so that it can be
// called like the others.
void hubp1_init(hubp*) {}

// Reads the HUBP_IN_BLANK status, which is a different field from the HUBP_BLANK_EN request
// written by hubp1_set_blank. The answer is thus the pipe's own report and not an echo of the last
// request.
bool hubp1_in_blank(hubp* h) {
  DECLARE_HUBP;
  u32 in_blank = 0;
  REG_GET(DCHUBP_CNTL, HUBP_IN_BLANK, &in_blank);
  return in_blank != 0;
}

// In this generation's table both hubp_set_pipe_disable and hubp_set_pipe_disable_direct end up
// here and do the same thing.
void hubp1_set_pipe_disable_direct(hubp* h, bool disable) {
  DECLARE_HUBP;
  REG_UPDATE(DCHUBP_CNTL, HUBP_DISABLE, disable ? 1 : 0);
}

void hubp1_set_interrupt_bit(hubp* h) {
  DECLARE_HUBP;
  REG_UPDATE(DCSURF_SURFACE_FLIP_INTERRUPT, SURFACE_FLIP_INT_MASK, 1);
}

// Copies the pipe's current registers into h->state, overwriting the previous snapshot. The cursor
// 0 TTU registers are not read, so those members of ttu_attr keep whatever they held. Fields are
// read one register after another, so a snapshot taken during an update can mix old and new
// values.
void hubp1_read_state_common(hubp* h) {
  DECLARE_HUBP;
  hubp_readback_state* s = &h->state;
  dml_dlg_regs* d = &s->dlg_attr;
  dml_ttu_regs* t = &s->ttu_attr;
  dml_rq_regs* rq = &s->rq_regs;

  REG_GET(HUBPRET_CONTROL, DET_BUF_PLANE1_BASE_ADDRESS, &rq->plane1_base_address);
  REG_GET_4(DCN_EXPANSION_MODE, DRQ_EXPANSION_MODE, &rq->drq_expansion_mode, PRQ_EXPANSION_MODE,
            &rq->prq_expansion_mode, MRQ_EXPANSION_MODE, &rq->mrq_expansion_mode, CRQ_EXPANSION_MODE,
            &rq->crq_expansion_mode);

  REG_GET_2(BLANK_OFFSET_0, REFCYC_H_BLANK_END, &d->refcyc_h_blank_end, DLG_V_BLANK_END, &d->dlg_vblank_end);
  REG_GET(BLANK_OFFSET_1, MIN_DST_Y_NEXT_START, &d->min_dst_y_next_start);
  REG_GET(DST_DIMENSIONS, REFCYC_PER_HTOTAL, &d->refcyc_per_htotal);
  REG_GET_2(DST_AFTER_SCALER, REFCYC_X_AFTER_SCALER, &d->refcyc_x_after_scaler, DST_Y_AFTER_SCALER,
            &d->dst_y_after_scaler);
  // Registers that can be absent from a generation's table are read only when their entry is
  // nonzero. For a skipped register the members in h->state are not cleared and still show their
  // earlier contents.
  if (REG(PREFETCH_SETTINGS))
    REG_GET_2(PREFETCH_SETTINGS, DST_Y_PREFETCH, &d->dst_y_prefetch, VRATIO_PREFETCH, &d->vratio_prefetch);
  REG_GET_2(VBLANK_PARAMETERS_0, DST_Y_PER_VM_VBLANK, &d->dst_y_per_vm_vblank, DST_Y_PER_ROW_VBLANK,
            &d->dst_y_per_row_vblank);
  REG_GET(REF_FREQ_TO_PIX_FREQ, REF_FREQ_TO_PIX_FREQ, &d->ref_freq_to_pix_freq);
  REG_GET(VBLANK_PARAMETERS_1, REFCYC_PER_PTE_GROUP_VBLANK_L, &d->refcyc_per_pte_group_vblank_l);
  REG_GET(VBLANK_PARAMETERS_3, REFCYC_PER_META_CHUNK_VBLANK_L, &d->refcyc_per_meta_chunk_vblank_l);
  if (REG(NOM_PARAMETERS_0)) REG_GET(NOM_PARAMETERS_0, DST_Y_PER_PTE_ROW_NOM_L, &d->dst_y_per_pte_row_nom_l);
  if (REG(NOM_PARAMETERS_1)) REG_GET(NOM_PARAMETERS_1, REFCYC_PER_PTE_GROUP_NOM_L, &d->refcyc_per_pte_group_nom_l);
  REG_GET(NOM_PARAMETERS_4, DST_Y_PER_META_ROW_NOM_L, &d->dst_y_per_meta_row_nom_l);
  REG_GET(NOM_PARAMETERS_5, REFCYC_PER_META_CHUNK_NOM_L, &d->refcyc_per_meta_chunk_nom_l);
  REG_GET_2(PER_LINE_DELIVERY_PRE, REFCYC_PER_LINE_DELIVERY_PRE_L, &d->refcyc_per_line_delivery_pre_l,
            REFCYC_PER_LINE_DELIVERY_PRE_C, &d->refcyc_per_line_delivery_pre_c);
  REG_GET_2(PER_LINE_DELIVERY, REFCYC_PER_LINE_DELIVERY_L, &d->refcyc_per_line_delivery_l,
            REFCYC_PER_LINE_DELIVERY_C, &d->refcyc_per_line_delivery_c);
  if (REG(PREFETCH_SETTINGS_C)) REG_GET(PREFETCH_SETTINGS_C, VRATIO_PREFETCH_C, &d->vratio_prefetch_c);
  REG_GET(VBLANK_PARAMETERS_2, REFCYC_PER_PTE_GROUP_VBLANK_C, &d->refcyc_per_pte_group_vblank_c);
  REG_GET(VBLANK_PARAMETERS_4, REFCYC_PER_META_CHUNK_VBLANK_C, &d->refcyc_per_meta_chunk_vblank_c);
  if (REG(NOM_PARAMETERS_2)) REG_GET(NOM_PARAMETERS_2, DST_Y_PER_PTE_ROW_NOM_C, &d->dst_y_per_pte_row_nom_c);
  if (REG(NOM_PARAMETERS_3)) REG_GET(NOM_PARAMETERS_3, REFCYC_PER_PTE_GROUP_NOM_C, &d->refcyc_per_pte_group_nom_c);
  REG_GET(NOM_PARAMETERS_6, DST_Y_PER_META_ROW_NOM_C, &d->dst_y_per_meta_row_nom_c);
  REG_GET(NOM_PARAMETERS_7, REFCYC_PER_META_CHUNK_NOM_C, &d->refcyc_per_meta_chunk_nom_c);

  REG_GET_2(DCN_TTU_QOS_WM, QoS_LEVEL_LOW_WM, &t->qos_level_low_wm, QoS_LEVEL_HIGH_WM, &t->qos_level_high_wm);
  REG_GET_2(DCN_GLOBAL_TTU_CNTL, MIN_TTU_VBLANK, &t->min_ttu_vblank, QoS_LEVEL_FLIP, &t->qos_level_flip);
  REG_GET_3(DCN_SURF0_TTU_CNTL0, REFCYC_PER_REQ_DELIVERY, &t->refcyc_per_req_delivery_l, QoS_LEVEL_FIXED,
            &t->qos_level_fixed_l, QoS_RAMP_DISABLE, &t->qos_ramp_disable_l);
  REG_GET(DCN_SURF0_TTU_CNTL1, REFCYC_PER_REQ_DELIVERY_PRE, &t->refcyc_per_req_delivery_pre_l);
  REG_GET_3(DCN_SURF1_TTU_CNTL0, REFCYC_PER_REQ_DELIVERY, &t->refcyc_per_req_delivery_c, QoS_LEVEL_FIXED,
            &t->qos_level_fixed_c, QoS_RAMP_DISABLE, &t->qos_ramp_disable_c);
  REG_GET(DCN_SURF1_TTU_CNTL1, REFCYC_PER_REQ_DELIVERY_PRE, &t->refcyc_per_req_delivery_pre_c);

  REG_GET(DCSURF_SURFACE_CONFIG, SURFACE_PIXEL_FORMAT, &s->pixel_format);
  REG_GET(DCSURF_SURFACE_INUSE_HIGH, SURFACE_INUSE_ADDRESS_HIGH, &s->inuse_addr_hi);
  REG_GET(DCSURF_SURFACE_INUSE, SURFACE_INUSE_ADDRESS, &s->inuse_addr_lo);
  REG_GET_2(DCSURF_PRI_VIEWPORT_DIMENSION, PRI_VIEWPORT_WIDTH, &s->viewport_width, PRI_VIEWPORT_HEIGHT,
            &s->viewport_height);
  REG_GET_2(DCSURF_SURFACE_CONFIG, ROTATION_ANGLE, &s->rotation_angle, H_MIRROR_EN, &s->h_mirror_en);
  REG_GET(DCSURF_TILING_CONFIG, SW_MODE, &s->sw_mode);
  REG_GET(DCSURF_SURFACE_CONTROL, PRIMARY_SURFACE_DCC_EN, &s->dcc_en);
  REG_GET_3(DCHUBP_CNTL, HUBP_BLANK_EN, &s->blank_en, HUBP_TTU_DISABLE, &s->ttu_disable, HUBP_UNDERFLOW_STATUS,
            &s->underflow_status);
  REG_GET(HUBP_CLK_CNTL, HUBP_CLOCK_ENABLE, &s->clock_en);
  // The TTU minimum and the two QoS watermarks are stored a second time, as direct members of the
  // state next to the copies in ttu_attr, so that either place can be used.
  REG_GET(DCN_GLOBAL_TTU_CNTL, MIN_TTU_VBLANK, &s->min_ttu_vblank);
  REG_GET_2(DCN_TTU_QOS_WM, QoS_LEVEL_LOW_WM, &s->qos_level_low_wm, QoS_LEVEL_HIGH_WM, &s->qos_level_high_wm);
  REG_GET(DCSURF_PRIMARY_SURFACE_ADDRESS, PRIMARY_SURFACE_ADDRESS, &s->primary_surface_addr_lo);
  REG_GET(DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH, PRIMARY_SURFACE_ADDRESS_HIGH, &s->primary_surface_addr_hi);
  REG_GET(DCSURF_PRIMARY_META_SURFACE_ADDRESS, PRIMARY_META_SURFACE_ADDRESS, &s->primary_meta_addr_lo);
  REG_GET(DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH, PRIMARY_META_SURFACE_ADDRESS_HIGH, &s->primary_meta_addr_hi);

  dml_rq_regs_plane* l = &rq->rq_regs_l;
  // The eight fields of this register are fetched in two groups of four, which means two reads of
  // the same register. The chroma register below is handled in the same way.
  REG_GET_4(DCHUBP_REQ_SIZE_CONFIG, CHUNK_SIZE, &l->chunk_size, MIN_CHUNK_SIZE, &l->min_chunk_size, META_CHUNK_SIZE,
            &l->meta_chunk_size, MIN_META_CHUNK_SIZE, &l->min_meta_chunk_size);
  REG_GET_4(DCHUBP_REQ_SIZE_CONFIG, DPTE_GROUP_SIZE, &l->dpte_group_size, MPTE_GROUP_SIZE, &l->mpte_group_size,
            SWATH_HEIGHT, &l->swath_height, PTE_ROW_HEIGHT_LINEAR, &l->pte_row_height_linear);
  dml_rq_regs_plane* c = &rq->rq_regs_c;
  REG_GET_4(DCHUBP_REQ_SIZE_CONFIG_C, CHUNK_SIZE_C, &c->chunk_size, MIN_CHUNK_SIZE_C, &c->min_chunk_size,
            META_CHUNK_SIZE_C, &c->meta_chunk_size, MIN_META_CHUNK_SIZE_C, &c->min_meta_chunk_size);
  REG_GET_4(DCHUBP_REQ_SIZE_CONFIG_C, DPTE_GROUP_SIZE_C, &c->dpte_group_size, MPTE_GROUP_SIZE_C, &c->mpte_group_size,
            SWATH_HEIGHT_C, &c->swath_height, PTE_ROW_HEIGHT_LINEAR_C, &c->pte_row_height_linear);
}

namespace {

// The DCN 1.0 operations. The table is constant and shared by all pipes built by
// dcn10_hubp_construct, so nothing specific to one pipe belongs in it. A slot not named in the
// list is zero-initialized, so a new operation has to be added here before it can be called.
constexpr hubp_funcs dcn10_hubp_funcs = {
    .hubp_setup = hubp1_setup,
    .hubp_setup_interdependent = hubp1_setup_interdependent,
    .dcc_control = hubp1_dcc_control,
    .mem_program_viewport = hubp1_mem_program_viewport,
    .hubp_program_surface_flip_and_addr = hubp1_program_surface_flip_and_addr,
    .hubp_set_vm_system_aperture_settings = hubp1_set_vm_system_aperture_settings,
    .hubp_set_vm_context0_settings = hubp1_set_vm_context0_settings,
    .hubp_program_surface_config = hubp1_program_surface_config,
    .hubp_is_flip_pending = hubp1_is_flip_pending,
    .set_blank = hubp1_set_blank,
    .hubp_set_blank_bit = hubp1_set_blank_bit,
    .set_cursor_attributes = hubp1_cursor_set_attributes,
    .set_cursor_position = hubp1_cursor_set_position,
    .hubp_quiesce = hubp1_quiesce,
    .hubp_clk_cntl = hubp1_clk_cntl,
    .hubp_vtg_sel = hubp1_vtg_sel,
    .hubp_read_state = hubp1_read_state,
    .hubp_clear_underflow = hubp1_clear_underflow,
    .hubp_set_pipe_disable = hubp1_set_pipe_disable,
    .hubp_get_underflow_status = hubp1_get_underflow_status,
    .hubp_init = hubp1_init,
    .hubp_in_blank = hubp1_in_blank,
    .hubp_set_pipe_disable_direct = hubp1_set_pipe_disable_direct,
    .hubp_set_interrupt_bit = hubp1_set_interrupt_bit,
};

}  // namespace

// Binds a pipe to its tables without touching the hardware. The regs, shift and mask pointers are
// stored and not copied, so the tables must outlive the pipe. Members such as curs_attr,
// request_address and power_gated are not set here, so the caller must provide zeroed storage: the
// cursor code takes a zero curs_attr.address to mean that no attributes were given.
void dcn10_hubp_construct(dcn10_hubp* hubp1, dc_context* ctx, u32 inst, const dcn_hubp_registers* regs,
                          const dcn_hubp_shift* shift, const dcn_hubp_mask* mask) {
  hubp1->base.funcs = &dcn10_hubp_funcs;
  hubp1->base.ctx = ctx;
  hubp1->base.inst = static_cast<int>(inst);
  hubp1->hubp_regs = regs;
  hubp1->hubp_shift = shift;
  hubp1->hubp_mask = mask;
  // A new pipe starts out unattached, with the same invalid ids that hubp1_set_blank restores.
  hubp1->base.opp_id = static_cast<int>(OPP_ID_INVALID);
  hubp1->base.mpcc_id = static_cast<int>(MPCC_ID_INVALID);
}

}  // namespace orv
