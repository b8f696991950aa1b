// DCN 3.0 display hub pipe operations, its function table and register
// records.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hubp.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

// Programs the DCN 3.0 display hub pipes, which fetch surfaces from memory. Register addresses,
// shifts and masks are computed at compile time into constant tables; dcn30_hubp_create allocates
// a pipe, points it at its entries and installs dcn30_hubp_funcs, through which the operations are
// called. Setup writes request and deadline registers, surface configuration writes DCC, tiling,
// size, rotation and format, and a flip writes the addresses. A flip also records its address in
// request_address, and surface configuration may change the caller's DCC record.
#define CTX hubp1->base.ctx
#define REG(reg) hubp1->hubp_regs->reg
#define FN(reg, field) hubp1->hubp_shift->field, hubp1->hubp_mask->field
// Declares the local name hubp1 that CTX, REG and FN expand to; it expects the pipe parameter to
// be called h.
#define DECLARE_HUBP dcn10_hubp* hubp1 = TO_DCN10_HUBP(h)

namespace r20 = regs::dcn20;
namespace r21 = regs::dcn21;
namespace r30 = regs::dcn30;

namespace {

// Computes the addresses of one pipe. The register lists expand the fill macro once per register,
// so a register added to a list needs a record member of the same name and no further code here.
// Members that no list names stay 0. The flip interrupt register has its own address function and
// is filled after the lists.
constexpr dcn_hubp_registers make_regs(u32 seg2, u32 inst) {
  dcn_hubp_registers r{};
#define ORV_FILL_REG(reg, off) r.reg = r20::hubp_reg(seg2, inst, off);
  ORV_DCN20_HUBP_REGS(ORV_FILL_REG)
  ORV_DCN21_HUBP_REGS(ORV_FILL_REG)
  ORV_DCN30_HUBP_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
  r.DCSURF_SURFACE_FLIP_INTERRUPT = r20::hubp_flip_interrupt_reg(seg2, inst);
  return r;
}

// One shift record serves all pipes, because the instances differ in register address and not in
// field position.
constexpr dcn_hubp_shift make_shift() {
  dcn_hubp_shift s{};
#define ORV_FILL_SHIFT(reg, field, sh, m) s.field = static_cast<u8>(sh);
  ORV_DCN20_HUBP_FIELDS(ORV_FILL_SHIFT)
  ORV_DCN21_HUBP_FIELDS(ORV_FILL_SHIFT)
  ORV_DCN30_HUBP_FIELDS(ORV_FILL_SHIFT)
#undef ORV_FILL_SHIFT
  return s;
}

// Walks the same field lists as make_shift, so the shift and the mask of a field come from the
// same list entry.
constexpr dcn_hubp_mask make_mask() {
  dcn_hubp_mask m{};
#define ORV_FILL_MASK(reg, field, sh, mk) m.field = mk;
  ORV_DCN20_HUBP_FIELDS(ORV_FILL_MASK)
  ORV_DCN21_HUBP_FIELDS(ORV_FILL_MASK)
  ORV_DCN30_HUBP_FIELDS(ORV_FILL_MASK)
#undef ORV_FILL_MASK
  return m;
}

constexpr u32 kSeg2 = r21::DCN21_SEG2_BASE;
// Indexed by pipe instance. The initialiser has six entries: a larger DCN30_HUBP_COUNT would leave
// zeroed records at the end, and a smaller one would not compile.
constexpr dcn_hubp_registers kRegs[r30::DCN30_HUBP_COUNT] = {make_regs(kSeg2, 0), make_regs(kSeg2, 1),
                                                              make_regs(kSeg2, 2), make_regs(kSeg2, 3),
                                                              make_regs(kSeg2, 4), make_regs(kSeg2, 5)};
// Like kRegs, these have static storage, so a pipe can hold pointers to them for as long as it
// exists.
constexpr dcn_hubp_shift kShift = make_shift();
constexpr dcn_hubp_mask kMask = make_mask();

// Index of the highest set bit; 0 gives all ones (cut by the field mask).
u32 log_2(u32 v) {
  // Without this case 0 would give 0, the same result as 1.
  if (v == 0) return 0xFFFFFFFFu;
  u32 n = 0;
  while (v >>= 1) ++n;
  // Rounds down: 8 gives 3, and 6 gives 2.
  return n;
}

}  // namespace

// Fills a record that the caller owns, for a segment base of its choice; the instance is not
// checked here.
void dcn30_hubp_regs_init(dcn_hubp_registers* regs, u32 seg2, u32 inst) { *regs = make_regs(seg2, inst); }

void dcn30_hubp_shift_mask_init(dcn_hubp_shift* shift, dcn_hubp_mask* mask) {
  *shift = kShift;
  *mask = kMask;
}

// --- operations ------------------------------------------------------------------------------

void hubp3_setup(hubp* h, const dml_dlg_regs* dlg, const dml_ttu_regs* ttu, const dml_rq_regs* rq,
                 const dml_pipe_dest_params* pipe_dest) {
  DECLARE_HUBP;
  // The shared helpers take the vready placement from pipe_dest, the request sizes from rq and the
  // deadlines from dlg and ttu. The one deadline they leave to this function is the
  // dynamic-metadata one below.
  hubp2_vready_at_or_after_vsync(h, pipe_dest);
  hubp21_program_requestor(h, rq);
  hubp2_program_deadline_regs(h, dlg, ttu);
  // An update changes this field alone and keeps the rest of the register.
  REG_UPDATE(DCN_DMDATA_VM_CNTL, REFCYC_PER_VM_DMDATA, dlg->refcyc_per_vm_dmdata);
}

void hubp3_dcc_control(hubp* h, bool enable, u32 independent_64b_blks) {
  DECLARE_HUBP;
  const u32 dcc_en = enable ? 1 : 0;
  // Primary and secondary surfaces get the same values, so both eyes of a stereo plane share one
  // DCC state. The chroma block settings are not touched here;
  // hubp3_program_dcc_independent_blocks writes those as well.
  REG_UPDATE_4(DCSURF_SURFACE_CONTROL, PRIMARY_SURFACE_DCC_EN, dcc_en, PRIMARY_SURFACE_DCC_IND_BLK,
               independent_64b_blks, SECONDARY_SURFACE_DCC_EN, dcc_en, SECONDARY_SURFACE_DCC_IND_BLK,
               independent_64b_blks);
}

// Sets the flip type and the VMID, then writes the addresses that the address type uses. What
// belongs to the flip has to be in the registers before the last low-half write, which makes the
// hardware take the set. The result is true on each path, also when a zero address or an unknown
// type skipped the address writes.
bool hubp3_program_surface_flip_and_addr(hubp* h, const dc_plane_address* address, bool flip_immediate) {
  DECLARE_HUBP;
  REG_UPDATE(DCSURF_FLIP_CONTROL, SURFACE_FLIP_TYPE, flip_immediate ? 1 : 0);
  // An immediate flip keeps the VMID the pipe runs with.
  if (!flip_immediate) REG_UPDATE(VMID_SETTINGS_0, VMID, address->vmid);
  REG_UPDATE(DCSURF_FLIP_CONTROL, SURFACE_FLIP_MODE_FOR_STEREOSYNC, 0);
  REG_UPDATE(DCSURF_FLIP_CONTROL, SURFACE_FLIP_IN_STEREOSYNC, address->type == PLN_ADDR_TYPE_GRPH_STEREO ? 1 : 0);
  // One flag covers the whole address: each surface and meta surface that the type uses gets the
  // same TMZ bit.
  const u32 tmz = address->tmz_surface ? 1 : 0;
  // Each 64-bit address is two whole writes, the high half first; the
  // primary surface pair comes last, its low half latching the flip.
  switch (address->type) {
    case PLN_ADDR_TYPE_GRAPHICS: {
      const dc_plane_address_grph& g = address->grph;
      // A zero surface address leaves the switch before a surface register is touched, so the pipe
      // keeps the addresses it has.
      if (g.addr.quad_part == 0) break;
      REG_UPDATE_2(DCSURF_SURFACE_CONTROL, PRIMARY_SURFACE_TMZ, tmz, PRIMARY_META_SURFACE_TMZ, tmz);
      // A plane without metadata passes 0 here, and the meta registers then keep their old
      // contents.
      if (g.meta_addr.quad_part != 0) {
        REG_SET(DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH, 0, PRIMARY_META_SURFACE_ADDRESS_HIGH, g.meta_addr.high_part);
        REG_SET(DCSURF_PRIMARY_META_SURFACE_ADDRESS, 0, PRIMARY_META_SURFACE_ADDRESS, g.meta_addr.low_part);
      }
      // An address of 0x123456000 goes out as high half 0x1 and low half 0x23456000. With the
      // order reversed, the flip would latch the new low half together with the old high half.
      REG_SET(DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH, 0, PRIMARY_SURFACE_ADDRESS_HIGH, g.addr.high_part);
      REG_SET(DCSURF_PRIMARY_SURFACE_ADDRESS, 0, PRIMARY_SURFACE_ADDRESS, g.addr.low_part);
      break;
    }
    case PLN_ADDR_TYPE_GRPH_STEREO: {
      const dc_plane_address_stereo& s = address->grph_stereo;
      // Both eyes have to be present; with one missing, no address of either eye is written.
      if (s.left_addr.quad_part == 0 || s.right_addr.quad_part == 0) break;
      // All eight TMZ bits change in one register update. The first argument of FN is left empty
      // because the macro does not use it.
      generic_reg_update_ex(CTX, REG(DCSURF_SURFACE_CONTROL), 8, FN(, PRIMARY_SURFACE_TMZ), tmz,
                            FN(, PRIMARY_SURFACE_TMZ_C), tmz, FN(, PRIMARY_META_SURFACE_TMZ), tmz,
                            FN(, PRIMARY_META_SURFACE_TMZ_C), tmz, FN(, SECONDARY_SURFACE_TMZ), tmz,
                            FN(, SECONDARY_SURFACE_TMZ_C), tmz, FN(, SECONDARY_META_SURFACE_TMZ), tmz,
                            FN(, SECONDARY_META_SURFACE_TMZ_C), tmz);
      // The right eye's meta address also decides for its alpha meta address, which is written
      // along with it even when it is 0.
      if (s.right_meta_addr.quad_part != 0) {
        REG_SET(DCSURF_SECONDARY_META_SURFACE_ADDRESS_HIGH_C, 0, SECONDARY_META_SURFACE_ADDRESS_HIGH_C,
                s.right_alpha_meta_addr.high_part);
        REG_SET(DCSURF_SECONDARY_META_SURFACE_ADDRESS_C, 0, SECONDARY_META_SURFACE_ADDRESS_C,
                s.right_alpha_meta_addr.low_part);
        REG_SET(DCSURF_SECONDARY_META_SURFACE_ADDRESS_HIGH, 0, SECONDARY_META_SURFACE_ADDRESS_HIGH,
                s.right_meta_addr.high_part);
        REG_SET(DCSURF_SECONDARY_META_SURFACE_ADDRESS, 0, SECONDARY_META_SURFACE_ADDRESS, s.right_meta_addr.low_part);
      }
      // The left eye is tested by itself, so one eye can have metadata while the other has none.
      if (s.left_meta_addr.quad_part != 0) {
        REG_SET(DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH_C, 0, PRIMARY_META_SURFACE_ADDRESS_HIGH_C,
                s.left_alpha_meta_addr.high_part);
        REG_SET(DCSURF_PRIMARY_META_SURFACE_ADDRESS_C, 0, PRIMARY_META_SURFACE_ADDRESS_C,
                s.left_alpha_meta_addr.low_part);
        REG_SET(DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH, 0, PRIMARY_META_SURFACE_ADDRESS_HIGH,
                s.left_meta_addr.high_part);
        REG_SET(DCSURF_PRIMARY_META_SURFACE_ADDRESS, 0, PRIMARY_META_SURFACE_ADDRESS, s.left_meta_addr.low_part);
      }
      // The right eye and both alpha surfaces go first, because the left eye's low half at the end
      // latches the whole set; writing it earlier could show a new left image beside an old right
      // one.
      REG_SET(DCSURF_SECONDARY_SURFACE_ADDRESS_HIGH_C, 0, SECONDARY_SURFACE_ADDRESS_HIGH_C,
              s.right_alpha_addr.high_part);
      REG_SET(DCSURF_SECONDARY_SURFACE_ADDRESS_C, 0, SECONDARY_SURFACE_ADDRESS_C, s.right_alpha_addr.low_part);
      REG_SET(DCSURF_SECONDARY_SURFACE_ADDRESS_HIGH, 0, SECONDARY_SURFACE_ADDRESS_HIGH, s.right_addr.high_part);
      REG_SET(DCSURF_SECONDARY_SURFACE_ADDRESS, 0, SECONDARY_SURFACE_ADDRESS, s.right_addr.low_part);
      REG_SET(DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH_C, 0, PRIMARY_SURFACE_ADDRESS_HIGH_C, s.left_alpha_addr.high_part);
      REG_SET(DCSURF_PRIMARY_SURFACE_ADDRESS_C, 0, PRIMARY_SURFACE_ADDRESS_C, s.left_alpha_addr.low_part);
      REG_SET(DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH, 0, PRIMARY_SURFACE_ADDRESS_HIGH, s.left_addr.high_part);
      REG_SET(DCSURF_PRIMARY_SURFACE_ADDRESS, 0, PRIMARY_SURFACE_ADDRESS, s.left_addr.low_part);
      break;
    }
    case PLN_ADDR_TYPE_VIDEO_PROGRESSIVE:
    case PLN_ADDR_TYPE_RGBEA: {
      // Both two-plane kinds share the layout: first plane, its meta,
      // second plane, its meta.
      const bool video = address->type == PLN_ADDR_TYPE_VIDEO_PROGRESSIVE;
      // These copies let one code path serve both kinds: the first plane goes to the plain
      // registers and the second, chroma or alpha, to the _C registers.
      const PHYSICAL_ADDRESS_LOC first = video ? address->video_progressive.luma_addr : address->rgbea.addr;
      const PHYSICAL_ADDRESS_LOC first_meta =
          video ? address->video_progressive.luma_meta_addr : address->rgbea.meta_addr;
      const PHYSICAL_ADDRESS_LOC second = video ? address->video_progressive.chroma_addr : address->rgbea.alpha_addr;
      const PHYSICAL_ADDRESS_LOC second_meta =
          video ? address->video_progressive.chroma_meta_addr : address->rgbea.alpha_meta_addr;
      // Both planes are needed; a zero in either skips the TMZ bits and all address writes.
      if (first.quad_part == 0 || second.quad_part == 0) break;
      REG_UPDATE_4(DCSURF_SURFACE_CONTROL, PRIMARY_SURFACE_TMZ, tmz, PRIMARY_SURFACE_TMZ_C, tmz,
                   PRIMARY_META_SURFACE_TMZ, tmz, PRIMARY_META_SURFACE_TMZ_C, tmz);
      // Only the first plane's meta address is tested. The second plane's is written with it, 0
      // included.
      if (first_meta.quad_part != 0) {
        REG_SET(DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH_C, 0, PRIMARY_META_SURFACE_ADDRESS_HIGH_C,
                second_meta.high_part);
        REG_SET(DCSURF_PRIMARY_META_SURFACE_ADDRESS_C, 0, PRIMARY_META_SURFACE_ADDRESS_C, second_meta.low_part);
        REG_SET(DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH, 0, PRIMARY_META_SURFACE_ADDRESS_HIGH, first_meta.high_part);
        REG_SET(DCSURF_PRIMARY_META_SURFACE_ADDRESS, 0, PRIMARY_META_SURFACE_ADDRESS, first_meta.low_part);
      }
      // The second plane precedes the first for the same latching reason: the first plane's low
      // half ends the sequence.
      REG_SET(DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH_C, 0, PRIMARY_SURFACE_ADDRESS_HIGH_C, second.high_part);
      REG_SET(DCSURF_PRIMARY_SURFACE_ADDRESS_C, 0, PRIMARY_SURFACE_ADDRESS_C, second.low_part);
      REG_SET(DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH, 0, PRIMARY_SURFACE_ADDRESS_HIGH, first.high_part);
      REG_SET(DCSURF_PRIMARY_SURFACE_ADDRESS, 0, PRIMARY_SURFACE_ADDRESS, first.low_part);
      break;
    }
    // An unknown type is traced but is no error to the caller: no address is written, and the code
    // after the switch still runs.
    default:
      // The trace names the line the operation has always reported.
      DRM_DEBUG_DRIVER("%s():%d\n", "hubp3_program_surface_flip_and_addr", 314);
      break;
  }
  // Stored as a copy on each path, skipped writes included, so this field tells what was asked for
  // and not what the registers hold.
  h->request_address = *address;
  return true;
}

void hubp3_set_vm_system_aperture_settings(hubp* h, const vm_system_aperture_param* apt) {
  hubp21_set_vm_system_aperture_settings(h, apt);
}

// The caller's record is changed in place, so the setting that was programmed can be read back
// from it afterwards.
void hubp3_program_dcc_independent_blocks(hubp* h, dc_plane_dcc_param* dcc) {
  DECLARE_HUBP;
  // Only a setting of 0 is replaced: the flag with setting 0 programs 1, while the flag with
  // setting 2 still programs 2. Luma and chroma are decided separately.
  if (dcc->independent_64b_blks && dcc->dcc_ind_blk == 0) dcc->dcc_ind_blk = 1;
  if (dcc->independent_64b_blks_c && dcc->dcc_ind_blk_c == 0) dcc->dcc_ind_blk_c = 1;
  const u32 dcc_en = dcc->enable ? 1 : 0;
  // One enable bit value covers luma and chroma, while their block settings may differ. The
  // secondary surface repeats the primary one's values.
  REG_UPDATE_6(DCSURF_SURFACE_CONTROL, PRIMARY_SURFACE_DCC_EN, dcc_en, PRIMARY_SURFACE_DCC_IND_BLK, dcc->dcc_ind_blk,
               PRIMARY_SURFACE_DCC_IND_BLK_C, dcc->dcc_ind_blk_c, SECONDARY_SURFACE_DCC_EN, dcc_en,
               SECONDARY_SURFACE_DCC_IND_BLK, dcc->dcc_ind_blk, SECONDARY_SURFACE_DCC_IND_BLK_C, dcc->dcc_ind_blk_c);
}

// The DCC step runs first because it may correct the record that hubp2_program_surface_size is
// given afterwards. The last parameter is unnamed because this pipe does not use it.
void hubp3_program_surface_config(hubp* h, surface_pixel_format format, const dc_tiling_info* tiling_info,
                                  const plane_size* plane_size, dc_rotation_angle rotation,
                                  const dc_plane_dcc_param* dcc, bool horizontal_mirror, unsigned int) {
  DECLARE_HUBP;
  // The settings the hardware takes go back into the plane's record (the
  // sequencer passes the plane state's own, writable record).
  hubp3_program_dcc_independent_blocks(h, const_cast<dc_plane_dcc_param*>(dcc));
  // Counts are written as powers of two: 16 pipes go in as 4 and 8 packers as 3. The interleave
  // value is passed as it stands. A count of 0 becomes all ones, which fills its field.
  REG_UPDATE_4(DCSURF_ADDR_CONFIG, NUM_PIPES, log_2(tiling_info->gfx9.num_pipes), PIPE_INTERLEAVE,
               tiling_info->gfx9.pipe_interleave, MAX_COMPRESSED_FRAGS, log_2(tiling_info->gfx9.max_compressed_frags),
               NUM_PKRS, log_2(tiling_info->gfx9.num_pkrs));
  REG_UPDATE_3(DCSURF_TILING_CONFIG, SW_MODE, tiling_info->gfx9.swizzle, META_LINEAR,
               tiling_info->gfx9.meta_linear ? 1 : 0, RB_ALIGNED, tiling_info->gfx9.rb_aligned ? 1 : 0);
  // Code 17 (with an alpha plane) keeps the alpha in the chroma plane.
  hubp2_program_surface_size(h, format, plane_size, dcc);
  hubp2_program_rotation(h, rotation, horizontal_mirror);
  hubp2_program_pixel_format(h, format);
}

void hubp3_read_state(hubp* h) {
  DECLARE_HUBP;
  // The shared read fills h->state first. The request sizes are read after it, so the values left
  // in rq_regs are the ones from the two reads below.
  hubp2_read_state_common(h);
  dml_rq_regs_plane* l = &h->state.rq_regs.rq_regs_l;
  // Unpacks seven fields of the luma request register into the luma half of the record.
  generic_reg_get7(CTX, REG(DCHUBP_REQ_SIZE_CONFIG), FN(, CHUNK_SIZE), &l->chunk_size, FN(, MIN_CHUNK_SIZE),
                   &l->min_chunk_size, FN(, META_CHUNK_SIZE), &l->meta_chunk_size, FN(, MIN_META_CHUNK_SIZE),
                   &l->min_meta_chunk_size, FN(, DPTE_GROUP_SIZE), &l->dpte_group_size, FN(, SWATH_HEIGHT),
                   &l->swath_height, FN(, PTE_ROW_HEIGHT_LINEAR), &l->pte_row_height_linear);
  dml_rq_regs_plane* c = &h->state.rq_regs.rq_regs_c;
  // The chroma register has field names of its own, so it needs the _C shifts and masks; the
  // results go to the same members of the chroma half.
  generic_reg_get7(CTX, REG(DCHUBP_REQ_SIZE_CONFIG_C), FN(, CHUNK_SIZE_C), &c->chunk_size, FN(, MIN_CHUNK_SIZE_C),
                   &c->min_chunk_size, FN(, META_CHUNK_SIZE_C), &c->meta_chunk_size, FN(, MIN_META_CHUNK_SIZE_C),
                   &c->min_meta_chunk_size, FN(, DPTE_GROUP_SIZE_C), &c->dpte_group_size, FN(, SWATH_HEIGHT_C),
                   &c->swath_height, FN(, PTE_ROW_HEIGHT_LINEAR_C), &c->pte_row_height_linear);
}

void hubp3_init(hubp* h) {
  DECLARE_HUBP;
  // Replaces the whole register, so nothing of its earlier contents is kept.
  REG_WRITE(HUBP_INIT_CNTL, r21::HUBP_INIT_CNTL_VALUE);
}

void hubp3_dmdata_set_attributes(hubp* h, const dc_dmdata_attributes* attr) {
  DECLARE_HUBP;
  // Always the hardware mode; the flip is held while the attributes change.
  REG_UPDATE(DMDATA_CNTL, DMDATA_UPDATED, 1);
  REG_UPDATE(DCSURF_FLIP_CONTROL, SURFACE_UPDATE_LOCK, 1);
  REG_UPDATE(DMDATA_CNTL, DMDATA_MODE, 0);
  REG_UPDATE_3(DMDATA_CNTL, DMDATA_MODE, 1, DMDATA_REPEAT, attr->dmdata_repeat, DMDATA_SIZE, attr->dmdata_size);
  // The 64-bit address is split by hand: 0x180000000 gives a low half of 0x80000000 and a high
  // half of 1. The low half fills its register, while the high half is a field and is therefore
  // updated.
  REG_WRITE(DMDATA_ADDRESS_LOW, static_cast<u32>(attr->address & 0xFFFFFFFFu));
  REG_UPDATE(DMDATA_ADDRESS_HIGH, DMDATA_ADDRESS_HIGH, static_cast<u32>(attr->address >> 32));
  // The lock is released last, after the size, the repeat setting and both address halves, so a
  // flip cannot pair a new size with an old address.
  REG_UPDATE(DCSURF_FLIP_CONTROL, SURFACE_UPDATE_LOCK, 0);
}

// --- table and construct ---------------------------------------------------------------------

namespace {

// One constant table serves each pipe built here. Operations that it does not name are null, so a
// caller has to test an optional one before using it.
constexpr hubp_funcs dcn30_hubp_funcs = {
    .hubp_setup = hubp3_setup,
    .hubp_setup_interdependent = hubp2_setup_interdependent,
    .dcc_control = hubp3_dcc_control,
    .mem_program_viewport = hubp1_mem_program_viewport,
    .hubp_program_surface_flip_and_addr = hubp3_program_surface_flip_and_addr,
    .hubp_set_vm_system_aperture_settings = hubp3_set_vm_system_aperture_settings,
    .hubp_program_surface_config = hubp3_program_surface_config,
    .hubp_is_flip_pending = hubp2_is_flip_pending,
    .set_blank = hubp2_set_blank,
    .set_cursor_attributes = hubp2_set_cursor_attributes,
    .set_cursor_position = hubp2_cursor_set_position,
    .hubp_clk_cntl = hubp2_clk_cntl,
    .hubp_vtg_sel = hubp2_vtg_sel,
    .hubp_read_state = hubp3_read_state,
    .hubp_clear_underflow = hubp2_clear_underflow,
    .hubp_init = hubp3_init,
    .dmdata_set_attributes = hubp3_dmdata_set_attributes,
    .dmdata_load = hubp2_dmdata_load,
    .dmdata_status_done = hubp2_dmdata_status_done,
    .hubp_enable_triple_buffer = hubp2_enable_triplebuffer,
    .hubp_is_triplebuffer_enabled = hubp2_is_triplebuffer_enabled,
    .hubp_set_flip_control_surface_gsl = hubp2_set_flip_control_surface_gsl,
    .hubp_in_blank = hubp1_in_blank,
    .hubp_set_pipe_disable_direct = hubp1_set_pipe_control_bit,
    .hubp_set_interrupt_bit = hubp1_set_surface_control_bit,
};

}  // namespace

bool hubp3_construct(dcn30_hubp* hubp3, dc_context* ctx, u32 inst, const dcn_hubp_registers* regs,
                     const dcn_hubp_shift* shift, const dcn_hubp_mask* mask) {
  // The base construct runs first and the table is set after it, so the DCN 3.0 operations are the
  // ones that stand.
  dcn10_hubp_construct(hubp3, ctx, inst, regs, shift, mask);
  hubp3->base.funcs = &dcn30_hubp_funcs;
  return true;
}

hubp* dcn30_hubp_create(dc_context* ctx, u32 inst) {
  // This check has to precede &kRegs[inst], which would otherwise point past the table.
  if (inst >= r30::DCN30_HUBP_COUNT) return nullptr;
  // GFP_ATOMIC lets the allocation run where sleeping is forbidden. The memory is zeroed, so
  // members that the construct does not set start as 0 or null.
  auto* hubp3 = static_cast<dcn30_hubp*>(kzalloc(sizeof(dcn30_hubp), GFP_ATOMIC));
  if (!hubp3) return nullptr;
  // The pipe gets pointers into the constant tables, so releasing a pipe must not release them.
  if (hubp3_construct(hubp3, ctx, inst, &kRegs[inst], &kShift, &kMask)) return &hubp3->base;
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn30_hubp_create", __LINE__);
  kfree(hubp3);
  return nullptr;
}

}  // namespace orv
