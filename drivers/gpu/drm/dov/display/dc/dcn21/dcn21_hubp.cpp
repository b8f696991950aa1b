// DCN 2.1 display hub pipe operations, its function table and register
// records.
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hubp.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

// Drives one display pipe's fetch unit: request sizes and deadlines, the viewport, the system
// aperture and surface flips. Register addresses and field positions are built at compile time
// into constant tables, and each pipe object points into them. A mode set goes through
// hubp21_setup, which writes the computed request and deadline values; the validation function can
// later read them back and log differences. A flip first collects all its values in a local record
// and then sends them either by direct register writes or as a command to the display firmware.
// The function table combines these operations with ones of the two earlier generations.
#define CTX hubp1->base.ctx
#define REG(reg) hubp1->hubp_regs->reg
// Fields are keyed by name alone and the register argument is ignored. Registers that share a
// field name, such as REFCYC_PER_REQ_DELIVERY in the surface and cursor registers, therefore share
// one shift and mask and must have that field in the same place.
#define FN(reg, field) hubp1->hubp_shift->field, hubp1->hubp_mask->field
#define DECLARE_HUBP dcn10_hubp* hubp1 = TO_DCN10_HUBP(h)

namespace r20 = regs::dcn20;
namespace r21 = regs::dcn21;

// --- register records ------------------------------------------------------------------------

namespace {

// Being constexpr, this serves both the static table below and the run-time init function, so the
// two cannot give different addresses for the same segment and instance.
constexpr dcn_hubp_registers make_regs(u32 seg2, u32 inst) {
  // Zero-initialised, so a register in neither list has address 0, which the validation below
  // treats as absent.
  dcn_hubp_registers r{};
// Each list entry gives an offset that is resolved for this pipe instance. The flip interrupt
// register is set separately after the lists, through its own address helper.
#define ORV_FILL_REG(reg, off) r.reg = r20::hubp_reg(seg2, inst, off);
  ORV_DCN20_HUBP_REGS(ORV_FILL_REG)
  ORV_DCN21_HUBP_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
  r.DCSURF_SURFACE_FLIP_INTERRUPT = r20::hubp_flip_interrupt_reg(seg2, inst);
  return r;
}

// Shifts are stored in one byte, hence the cast. The tiling list has entries without a register
// name, so it needs a second macro with one parameter fewer.
constexpr dcn_hubp_shift make_shift() {
  dcn_hubp_shift s{};
#define ORV_FILL_SHIFT(reg, field, sh, m) s.field = static_cast<u8>(sh);
  ORV_DCN20_HUBP_FIELDS(ORV_FILL_SHIFT)
  ORV_DCN21_HUBP_FIELDS(ORV_FILL_SHIFT)
#define ORV_FILL_TILING_SHIFT(field, sh, m) s.field = static_cast<u8>(sh);
  ORV_DCN21_HUBP_TILING_FIELDS(ORV_FILL_TILING_SHIFT)
#undef ORV_FILL_TILING_SHIFT
#undef ORV_FILL_SHIFT
  return s;
}

// Walks the same three lists as make_shift. A field list added to one of the two functions must be
// added to the other, or the field is left with a shift but no mask, or the reverse.
constexpr dcn_hubp_mask make_mask() {
  dcn_hubp_mask m{};
#define ORV_FILL_MASK(reg, field, sh, mk) m.field = mk;
  ORV_DCN20_HUBP_FIELDS(ORV_FILL_MASK)
  ORV_DCN21_HUBP_FIELDS(ORV_FILL_MASK)
#define ORV_FILL_TILING_MASK(field, sh, mk) m.field = mk;
  ORV_DCN21_HUBP_TILING_FIELDS(ORV_FILL_TILING_MASK)
#undef ORV_FILL_TILING_MASK
#undef ORV_FILL_MASK
  return m;
}

// One record per pipe, in instance order, because dcn21_hubp_create uses the instance number as
// the index. Adding a pipe means raising the count and adding an entry here; an entry left out
// would be all zero.
constexpr dcn_hubp_registers kRegs[r21::DCN21_HUBP_COUNT] = {
    make_regs(r21::DCN21_SEG2_BASE, 0), make_regs(r21::DCN21_SEG2_BASE, 1),
    make_regs(r21::DCN21_SEG2_BASE, 2), make_regs(r21::DCN21_SEG2_BASE, 3)};
// Field positions do not depend on the instance, so one shift record and one mask record serve all
// the pipes.
constexpr dcn_hubp_shift kShift = make_shift();
constexpr dcn_hubp_mask kMask = make_mask();

}  // namespace

// For a caller that keeps its own record or uses another segment base; pipes made by
// dcn21_hubp_create use the static table instead.
void dcn21_hubp_regs_init(dcn_hubp_registers* regs, u32 seg2, u32 inst) { *regs = make_regs(seg2, inst); }

void dcn21_hubp_shift_mask_init(dcn_hubp_shift* shift, dcn_hubp_mask* mask) {
  *shift = kShift;
  *mask = kMask;
}

// --- operations ------------------------------------------------------------------------------

void hubp21_program_requestor(hubp* h, const dml_rq_regs* rq) {
  DECLARE_HUBP;
  // An update, since the other fields of this register belong to other settings and must survive.
  // The registers below are written whole, starting from zero.
  REG_UPDATE(HUBPRET_CONTROL, DET_BUF_PLANE1_BASE_ADDRESS, rq->plane1_base_address);
  REG_SET_4(DCN_EXPANSION_MODE, 0, DRQ_EXPANSION_MODE, rq->drq_expansion_mode, MRQ_EXPANSION_MODE,
            rq->mrq_expansion_mode, PRQ_EXPANSION_MODE, rq->prq_expansion_mode, CRQ_EXPANSION_MODE,
            rq->crq_expansion_mode);
  const dml_rq_regs_plane& l = rq->rq_regs_l;
  // All eight fields go out in one write, so the hardware never sees a mix of old and new luma
  // sizes.
  REG_SET_8(DCHUBP_REQ_SIZE_CONFIG, 0, CHUNK_SIZE, l.chunk_size, MIN_CHUNK_SIZE, l.min_chunk_size, META_CHUNK_SIZE,
            l.meta_chunk_size, MIN_META_CHUNK_SIZE, l.min_meta_chunk_size, DPTE_GROUP_SIZE, l.dpte_group_size,
            MPTE_GROUP_SIZE, l.mpte_group_size, SWATH_HEIGHT, l.swath_height, PTE_ROW_HEIGHT_LINEAR,
            l.pte_row_height_linear);
  const dml_rq_regs_plane& c = rq->rq_regs_c;
  // Called directly because the count is seven: the chroma side has no MPTE group size. The number
  // must match the field groups that follow, as the variable arguments are read by it.
  generic_reg_set_ex(CTX, REG(DCHUBP_REQ_SIZE_CONFIG_C), 0, 7, FN(, CHUNK_SIZE_C), c.chunk_size,
                     FN(, MIN_CHUNK_SIZE_C), c.min_chunk_size, FN(, META_CHUNK_SIZE_C), c.meta_chunk_size,
                     FN(, MIN_META_CHUNK_SIZE_C), c.min_meta_chunk_size, FN(, DPTE_GROUP_SIZE_C), c.dpte_group_size,
                     FN(, SWATH_HEIGHT_C), c.swath_height, FN(, PTE_ROW_HEIGHT_LINEAR_C), c.pte_row_height_linear);
}

// Writes the VM deadlines, four of them under the rule below and the last two without it.
void hubp21_program_vm_dlg_regs(hubp* h, const dml_dlg_regs* d) {
  DECLARE_HUBP;
  // A VM deadline only moves down: a register that holds a smaller,
  // non-zero value keeps it.
  auto lower = [&](u32 reg, u8 shift, u32 mask, u32 value) {
    // Stays 0 unless the read fills it, and 0 counts as not programmed yet.
    u32 current = 0;
    generic_reg_get(CTX, reg, shift, mask, &current);
    // With 500 in the register a value of 300 is written; with 300 in it a value of 500 is
    // dropped. A value of 0 replaces any non-zero one, after which the next value is accepted
    // whatever its size.
    if (current == 0 || current > value) generic_reg_set_ex(CTX, reg, 0, 1, shift, mask, value);
  };
  lower(REG(VBLANK_PARAMETERS_5), FN(, REFCYC_PER_VM_GROUP_VBLANK), d->refcyc_per_vm_group_vblank);
  lower(REG(VBLANK_PARAMETERS_6), FN(, REFCYC_PER_VM_REQ_VBLANK), d->refcyc_per_vm_req_vblank);
  lower(REG(FLIP_PARAMETERS_3), FN(, REFCYC_PER_VM_GROUP_FLIP), d->refcyc_per_vm_group_flip);
  lower(REG(FLIP_PARAMETERS_4), FN(, REFCYC_PER_VM_REQ_FLIP), d->refcyc_per_vm_req_flip);
  // These two chroma flip deadlines are replaced on each call, even by larger values.
  REG_SET(FLIP_PARAMETERS_5, 0, REFCYC_PER_PTE_GROUP_FLIP_C, d->refcyc_per_pte_group_flip_c);
  REG_SET(FLIP_PARAMETERS_6, 0, REFCYC_PER_META_CHUNK_FLIP_C, d->refcyc_per_meta_chunk_flip_c);
}

// The mode-set entry for the pipe. The same dlg record feeds both deadline steps: the shared DCN
// 2.0 function takes it together with ttu, and the VM part follows with the keep-the-smaller rule.
void hubp21_setup(hubp* h, const dml_dlg_regs* dlg, const dml_ttu_regs* ttu, const dml_rq_regs* rq,
                  const dml_pipe_dest_params* pipe_dest) {
  hubp2_vready_at_or_after_vsync(h, pipe_dest);
  hubp21_program_requestor(h, rq);
  hubp2_program_deadline_regs(h, dlg, ttu);
  hubp21_program_vm_dlg_regs(h, dlg);
}

// Passes both rectangles on unchanged; the luma and chroma viewports are always given together.
void hubp21_set_viewport(hubp* h, const rect* viewport, const rect* viewport_c) {
  hubp1_mem_program_viewport(h, viewport, viewport_c);
}

// The shift by 18 turns byte addresses into 256 KB units: 0x40000000 becomes 0x1000. Lower address
// bits are dropped for both bounds.
void hubp21_set_vm_system_aperture_settings(hubp* h, const vm_system_aperture_param* apt) {
  DECLARE_HUBP;
  // The default address has no register on DCN 2.1.
  REG_SET(DCN_VM_SYSTEM_APERTURE_LOW_ADDR, 0, MC_VM_SYSTEM_APERTURE_LOW_ADDR,
          static_cast<u32>(apt->sys_low.quad_part >> 18));
  REG_SET(DCN_VM_SYSTEM_APERTURE_HIGH_ADDR, 0, MC_VM_SYSTEM_APERTURE_HIGH_ADDR,
          static_cast<u32>(apt->sys_high.quad_part >> 18));
  // Translation is switched on only after both bounds are written, so the TLB does not start with
  // an old aperture.
  REG_SET_2(DCN_VM_MX_L1_TLB_CNTL, 0, ENABLE_L1_TLB, 1, SYSTEM_ACCESS_MODE, 3);
}

// Hands a flip to the display firmware instead of writing the registers here. Only the four
// primary surface address words and the packed flags are sent; the meta and secondary addresses in
// the record are not part of the command.
void dmcub_PLAT_54186_wa(hubp* h, const surface_flip_registers* f) {
  dc_dmub_srv* srv = h->ctx->dmub_srv;
  // Cleared first, so fields not set below reach the firmware as zero.
  dmub_rb_cmd_PLAT_54186_wa cmd = {};
  cmd.header.type = DMUB_CMD__PLAT_54186_WA;
  cmd.header.sub_type = 0;
  // The length counts the bytes after the header only, cut to the width of the header field.
  cmd.header.payload_bytes = static_cast<u8>((sizeof(cmd) - sizeof(cmd.header)) & DMUB_PAYLOAD_BYTES_MASK);
  cmd.DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH = f->DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH;
  cmd.DCSURF_PRIMARY_SURFACE_ADDRESS = f->DCSURF_PRIMARY_SURFACE_ADDRESS;
  cmd.DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH_C = f->DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH_C;
  cmd.DCSURF_PRIMARY_SURFACE_ADDRESS_C = f->DCSURF_PRIMARY_SURFACE_ADDRESS_C;
  // Packs the pipe number into bits 0 to 3, protected surface into bit 4, immediate into bit 5,
  // VMID into bits 6 to 9 and stereo into bit 10. Pipe 2 with an immediate flip and VMID 3 gives
  // 0x02 | 0x20 | 0xC0 = 0xE2. The masks keep an oversized value from running into its neighbour.
  cmd.flip_bits = static_cast<u16>((static_cast<u32>(h->inst) & 0xF) | (f->tmz_surface & 1u) << 4 |
                                   (f->immediate & 1u) << 5 | (f->vmid & 0xFu) << 6 | (f->grph_stereo & 1u) << 10);
  dmub_rb_cmd raw = {};
  // The queue takes the general command type, so the specific one is copied into its raw bytes;
  // the remaining bytes stay zero. The specific command must not be larger than that buffer.
  memcpy(raw.raw, &cmd, sizeof(cmd));
  dm_perf_trace_timestamp(__func__, __LINE__, h->ctx);
  // Queueing alone does not start the work: the command is queued, then executed, and then the
  // call waits for the firmware to go idle. The flip is thus synchronous for the caller. The
  // timestamps around the steps let a trace show where the time went.
  dc_dmub_srv_cmd_queue(srv, &raw);
  dm_perf_trace_timestamp(__func__, __LINE__, h->ctx);
  dc_dmub_srv_cmd_execute(srv);
  dm_perf_trace_timestamp(__func__, __LINE__, h->ctx);
  dc_dmub_srv_wait_idle(srv);
  dm_perf_trace_timestamp(__func__, __LINE__, h->ctx);
}

// Works in two stages: the switch turns the address union into register values, then one of two
// paths sends them. The result is true on every path, including those where an address was
// missing.
bool hubp21_program_surface_flip_and_addr(hubp* h, const dc_plane_address* address, bool flip_immediate) {
  DECLARE_HUBP;
  // Starts as zero, and the register path writes all the address registers from it. A plane type
  // without chroma or a right eye therefore clears those registers instead of leaving addresses
  // from an earlier flip.
  surface_flip_registers f = {};
  f.vmid = address->vmid;
  f.immediate = flip_immediate ? 1 : 0;
  // The type tells which member of the address union is valid; reading another one would give
  // meaningless addresses.
  switch (address->type) {
    case PLN_ADDR_TYPE_GRAPHICS: {
      const dc_plane_address_grph& g = address->grph;
      // The break leaves only the switch. The addresses stay zero, and the programming below still
      // runs with them.
      if (g.addr.quad_part == 0) {
        DRM_DEBUG_DRIVER("%s():%d\n", "hubp21_program_surface_flip_and_addr", __LINE__);
        break;
      }
      // Without metadata the record keeps zero for the meta address, which clears the old one in
      // the hardware.
      if (g.meta_addr.quad_part != 0) {
        f.DCSURF_PRIMARY_META_SURFACE_ADDRESS = g.meta_addr.low_part;
        f.DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH = g.meta_addr.high_part;
      }
      f.DCSURF_PRIMARY_SURFACE_ADDRESS = g.addr.low_part;
      f.DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH = g.addr.high_part;
      break;
    }
    case PLN_ADDR_TYPE_GRPH_STEREO: {
      const dc_plane_address_stereo& s = address->grph_stereo;
      // Both eyes are needed. If one is missing, the stereo flag stays 0 as well, so the flip
      // control below is set for a non-stereo flip.
      if (s.left_addr.quad_part == 0 || s.right_addr.quad_part == 0) break;
      f.grph_stereo = 1;
      // The left eye uses the primary registers and the right eye the secondary ones. Each eye's
      // metadata is tested alone, so one may have it without the other.
      if (s.right_meta_addr.quad_part != 0) {
        f.DCSURF_SECONDARY_META_SURFACE_ADDRESS = s.right_meta_addr.low_part;
        f.DCSURF_SECONDARY_META_SURFACE_ADDRESS_HIGH = s.right_meta_addr.high_part;
      }
      if (s.left_meta_addr.quad_part != 0) {
        f.DCSURF_PRIMARY_META_SURFACE_ADDRESS = s.left_meta_addr.low_part;
        f.DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH = s.left_meta_addr.high_part;
      }
      f.DCSURF_PRIMARY_SURFACE_ADDRESS = s.left_addr.low_part;
      f.DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH = s.left_addr.high_part;
      f.DCSURF_SECONDARY_SURFACE_ADDRESS = s.right_addr.low_part;
      f.DCSURF_SECONDARY_SURFACE_ADDRESS_HIGH = s.right_addr.high_part;
      break;
    }
    case PLN_ADDR_TYPE_VIDEO_PROGRESSIVE: {
      const dc_plane_address_video& v = address->video_progressive;
      // Luma and chroma are one surface pair; if either is missing, neither address is taken.
      if (v.luma_addr.quad_part == 0 || v.chroma_addr.quad_part == 0) break;
      // The chroma meta goes with a luma meta only.
      if (v.luma_meta_addr.quad_part != 0) {
        f.DCSURF_PRIMARY_META_SURFACE_ADDRESS = v.luma_meta_addr.low_part;
        f.DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH = v.luma_meta_addr.high_part;
        f.DCSURF_PRIMARY_META_SURFACE_ADDRESS_C = v.chroma_meta_addr.low_part;
        f.DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH_C = v.chroma_meta_addr.high_part;
      }
      f.DCSURF_PRIMARY_SURFACE_ADDRESS = v.luma_addr.low_part;
      f.DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH = v.luma_addr.high_part;
      f.DCSURF_PRIMARY_SURFACE_ADDRESS_C = v.chroma_addr.low_part;
      f.DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH_C = v.chroma_addr.high_part;
      break;
    }
    default:
      // An unknown type leaves a trace and goes on with zero addresses, like a missing graphics
      // address.
      DRM_DEBUG_DRIVER("%s():%d\n", "hubp21_program_surface_flip_and_addr", __LINE__);
      break;
  }
  // Set after the switch because it applies to all address types.
  f.tmz_surface = address->tmz_surface ? 1 : 0;

  const dc* core = CTX->dc;
  // The firmware path needs the debug option and a video surface; graphics and stereo flips use
  // the registers even with the option on. The pointer test makes a context without a dc take the
  // register path.
  if (core && core->debug.enable_dmcub_surface_flip && address->type == PLN_ADDR_TYPE_VIDEO_PROGRESSIVE) {
    dmcub_PLAT_54186_wa(h, &f);
  } else {
    // Flip type, VMID and protection bits are written before the addresses, because the last
    // address write starts the flip and these settings must be in place by then. The stereo flag
    // drives both stereo fields.
    REG_UPDATE_3(DCSURF_FLIP_CONTROL, SURFACE_FLIP_TYPE, f.immediate, SURFACE_FLIP_MODE_FOR_STEREOSYNC,
                 f.grph_stereo, SURFACE_FLIP_IN_STEREOSYNC, f.grph_stereo);
    REG_UPDATE(VMID_SETTINGS_0, VMID, f.vmid);
    const u32 tmz = f.tmz_surface;
    // One flag goes to all eight protection fields, so surface and metadata, luma and chroma,
    // primary and secondary always agree. An update keeps the other fields of the control
    // register, and the count of 8 must match the groups listed.
    generic_reg_update_ex(CTX, REG(DCSURF_SURFACE_CONTROL), 8, FN(, PRIMARY_SURFACE_TMZ), tmz,
                          FN(, PRIMARY_SURFACE_TMZ_C), tmz, FN(, PRIMARY_META_SURFACE_TMZ), tmz,
                          FN(, PRIMARY_META_SURFACE_TMZ_C), tmz, FN(, SECONDARY_SURFACE_TMZ), tmz,
                          FN(, SECONDARY_SURFACE_TMZ_C), tmz, FN(, SECONDARY_META_SURFACE_TMZ), tmz,
                          FN(, SECONDARY_META_SURFACE_TMZ_C), tmz);
// One name gives three things by token pasting: the register and the record member, both with the
// DCSURF_ prefix, and the field, without it.
#define ORV_FLIP_SET(reg) generic_reg_set_ex(CTX, REG(DCSURF_##reg), 0, 1, FN(, reg), f.DCSURF_##reg)
    // In each pair the high half goes before the low half. The primary surface pair comes after
    // the meta, secondary and chroma addresses, so all of them are already present when the flip
    // is latched.
    ORV_FLIP_SET(PRIMARY_META_SURFACE_ADDRESS_HIGH_C);
    ORV_FLIP_SET(PRIMARY_META_SURFACE_ADDRESS_C);
    ORV_FLIP_SET(PRIMARY_META_SURFACE_ADDRESS_HIGH);
    ORV_FLIP_SET(PRIMARY_META_SURFACE_ADDRESS);
    ORV_FLIP_SET(SECONDARY_META_SURFACE_ADDRESS_HIGH);
    ORV_FLIP_SET(SECONDARY_META_SURFACE_ADDRESS);
    ORV_FLIP_SET(SECONDARY_SURFACE_ADDRESS_HIGH);
    ORV_FLIP_SET(SECONDARY_SURFACE_ADDRESS);
    ORV_FLIP_SET(PRIMARY_SURFACE_ADDRESS_HIGH_C);
    ORV_FLIP_SET(PRIMARY_SURFACE_ADDRESS_C);
    ORV_FLIP_SET(PRIMARY_SURFACE_ADDRESS_HIGH);
    // Last: the low primary address latches the flip.
    ORV_FLIP_SET(PRIMARY_SURFACE_ADDRESS);
#undef ORV_FLIP_SET
  }
  // Both paths keep the requested address in the object, so software can tell what was last asked
  // for.
  h->request_address = *address;
  return true;
}

void hubp21_init(hubp* h) {
  DECLARE_HUBP;
  // Writes the whole register with a fixed value, without reading it first, so whatever it held is
  // lost.
  dm_write_reg(CTX, REG(HUBP_INIT_CNTL), r21::HUBP_INIT_CNTL_VALUE, "hubp21_init");
}

// Compares what the pipe's registers hold with the computed values and logs each difference. It
// only reads registers and returns nothing, so a mismatch shows up in the debug log alone. The
// second parameter is unused.
void hubp21_validate_dml_output(hubp* h, const void*, const dml_rq_regs* rq, const dml_dlg_regs* dlg,
                                const dml_ttu_regs* ttu) {
  DECLARE_HUBP;
  DRM_DEBUG_KMS("DML Validation | Running Validation\n");
  // One row: the register's field read back against the record's value; a
  // register the record lacks reads as 0.
  auto check = [&](const char* label, u32 reg, u8 shift, u32 mask, u32 expected) {
    // Reset for each row, so a skipped read cannot show the previous row's value. An absent
    // register therefore mismatches unless 0 is expected.
    u32 actual = 0;
    if (reg) generic_reg_get(CTX, reg, shift, mask, &actual);
    if (actual != expected)
      DRM_DEBUG_KMS("DML Validation | %s - Expected: %u  Actual: %u\n", label, expected, actual);
  };
// Builds the label from the argument names, so a row for BLANK_OFFSET_0 and DLG_V_BLANK_END is
// logged as "BLANK_OFFSET_0:DLG_V_BLANK_END".
#define ROW(reg, field, expected) check(#reg ":" #field, REG(reg), FN(reg, field), expected)
// For rows whose printed label differs from the register or field that is read; the label has no
// effect on the comparison.
#define ROW_AS(label, reg, field, expected) check(label, REG(reg), FN(reg, field), expected)
  ROW(HUBPRET_CONTROL, DET_BUF_PLANE1_BASE_ADDRESS, rq->plane1_base_address);
  ROW(DCN_EXPANSION_MODE, DRQ_EXPANSION_MODE, rq->drq_expansion_mode);
  ROW(DCN_EXPANSION_MODE, MRQ_EXPANSION_MODE, rq->mrq_expansion_mode);
  ROW(DCN_EXPANSION_MODE, PRQ_EXPANSION_MODE, rq->prq_expansion_mode);
  ROW(DCN_EXPANSION_MODE, CRQ_EXPANSION_MODE, rq->crq_expansion_mode);
  // The request-size rows carry the labels the check has always printed:
  // the luma register's fields under the chroma register's name and back.
  const dml_rq_regs_plane& l = rq->rq_regs_l;
  ROW_AS("DCHUBP_REQ_SIZE_CONFIG_C:CHUNK_SIZE", DCHUBP_REQ_SIZE_CONFIG, CHUNK_SIZE, l.chunk_size);
  ROW_AS("DCHUBP_REQ_SIZE_CONFIG_C:MIN_CHUNK_SIZE", DCHUBP_REQ_SIZE_CONFIG, MIN_CHUNK_SIZE, l.min_chunk_size);
  ROW_AS("DCHUBP_REQ_SIZE_CONFIG_C:META_CHUNK_SIZE", DCHUBP_REQ_SIZE_CONFIG, META_CHUNK_SIZE, l.meta_chunk_size);
  ROW_AS("DCHUBP_REQ_SIZE_CONFIG_C:MIN_META_CHUNK_SIZE", DCHUBP_REQ_SIZE_CONFIG, MIN_META_CHUNK_SIZE,
         l.min_meta_chunk_size);
  ROW_AS("DCHUBP_REQ_SIZE_CONFIG_C:DPTE_GROUP_SIZE", DCHUBP_REQ_SIZE_CONFIG, DPTE_GROUP_SIZE, l.dpte_group_size);
  // The label says VM_GROUP_SIZE, while the field read is MPTE_GROUP_SIZE.
  ROW_AS("DCHUBP_REQ_SIZE_CONFIG_C:VM_GROUP_SIZE", DCHUBP_REQ_SIZE_CONFIG, MPTE_GROUP_SIZE, l.mpte_group_size);
  ROW_AS("DCHUBP_REQ_SIZE_CONFIG_C:SWATH_HEIGHT", DCHUBP_REQ_SIZE_CONFIG, SWATH_HEIGHT, l.swath_height);
  ROW_AS("DCHUBP_REQ_SIZE_CONFIG_C:PTE_ROW_HEIGHT_LINEAR", DCHUBP_REQ_SIZE_CONFIG, PTE_ROW_HEIGHT_LINEAR,
         l.pte_row_height_linear);
  const dml_rq_regs_plane& c = rq->rq_regs_c;
  // Seven rows here against eight for luma, as in hubp21_program_requestor: there is no chroma
  // MPTE group size to compare.
  ROW_AS("DCHUBP_REQ_SIZE_CONFIG:CHUNK_SIZE_C", DCHUBP_REQ_SIZE_CONFIG_C, CHUNK_SIZE_C, c.chunk_size);
  ROW_AS("DCHUBP_REQ_SIZE_CONFIG:MIN_CHUNK_SIZE_C", DCHUBP_REQ_SIZE_CONFIG_C, MIN_CHUNK_SIZE_C, c.min_chunk_size);
  ROW_AS("DCHUBP_REQ_SIZE_CONFIG:META_CHUNK_SIZE_C", DCHUBP_REQ_SIZE_CONFIG_C, META_CHUNK_SIZE_C, c.meta_chunk_size);
  ROW_AS("DCHUBP_REQ_SIZE_CONFIG:MIN_META_CHUNK_SIZE_C", DCHUBP_REQ_SIZE_CONFIG_C, MIN_META_CHUNK_SIZE_C,
         c.min_meta_chunk_size);
  ROW_AS("DCHUBP_REQ_SIZE_CONFIG:DPTE_GROUP_SIZE_C", DCHUBP_REQ_SIZE_CONFIG_C, DPTE_GROUP_SIZE_C, c.dpte_group_size);
  ROW_AS("DCHUBP_REQ_SIZE_CONFIG:SWATH_HEIGHT_C", DCHUBP_REQ_SIZE_CONFIG_C, SWATH_HEIGHT_C, c.swath_height);
  ROW_AS("DCHUBP_REQ_SIZE_CONFIG:PTE_ROW_HEIGHT_LINEAR_C", DCHUBP_REQ_SIZE_CONFIG_C, PTE_ROW_HEIGHT_LINEAR_C,
         c.pte_row_height_linear);
  // From here the expected values come from the deadline record, luma and chroma mixed, as some
  // registers hold a field for each.
  ROW(BLANK_OFFSET_0, REFCYC_H_BLANK_END, dlg->refcyc_h_blank_end);
  ROW(BLANK_OFFSET_0, DLG_V_BLANK_END, dlg->dlg_vblank_end);
  ROW(BLANK_OFFSET_1, MIN_DST_Y_NEXT_START, dlg->min_dst_y_next_start);
  ROW(DST_DIMENSIONS, REFCYC_PER_HTOTAL, dlg->refcyc_per_htotal);
  ROW(DST_AFTER_SCALER, REFCYC_X_AFTER_SCALER, dlg->refcyc_x_after_scaler);
  ROW(DST_AFTER_SCALER, DST_Y_AFTER_SCALER, dlg->dst_y_after_scaler);
  ROW(REF_FREQ_TO_PIX_FREQ, REF_FREQ_TO_PIX_FREQ, dlg->ref_freq_to_pix_freq);
  ROW(VBLANK_PARAMETERS_1, REFCYC_PER_PTE_GROUP_VBLANK_L, dlg->refcyc_per_pte_group_vblank_l);
  ROW(NOM_PARAMETERS_0, DST_Y_PER_PTE_ROW_NOM_L, dlg->dst_y_per_pte_row_nom_l);
  ROW(NOM_PARAMETERS_1, REFCYC_PER_PTE_GROUP_NOM_L, dlg->refcyc_per_pte_group_nom_l);
  ROW(NOM_PARAMETERS_4, DST_Y_PER_META_ROW_NOM_L, dlg->dst_y_per_meta_row_nom_l);
  ROW(NOM_PARAMETERS_5, REFCYC_PER_META_CHUNK_NOM_L, dlg->refcyc_per_meta_chunk_nom_l);
  ROW(PER_LINE_DELIVERY, REFCYC_PER_LINE_DELIVERY_L, dlg->refcyc_per_line_delivery_l);
  ROW(PER_LINE_DELIVERY, REFCYC_PER_LINE_DELIVERY_C, dlg->refcyc_per_line_delivery_c);
  ROW(VBLANK_PARAMETERS_2, REFCYC_PER_PTE_GROUP_VBLANK_C, dlg->refcyc_per_pte_group_vblank_c);
  ROW(NOM_PARAMETERS_2, DST_Y_PER_PTE_ROW_NOM_C, dlg->dst_y_per_pte_row_nom_c);
  ROW(NOM_PARAMETERS_3, REFCYC_PER_PTE_GROUP_NOM_C, dlg->refcyc_per_pte_group_nom_c);
  ROW(NOM_PARAMETERS_6, DST_Y_PER_META_ROW_NOM_C, dlg->dst_y_per_meta_row_nom_c);
  ROW(NOM_PARAMETERS_7, REFCYC_PER_META_CHUNK_NOM_C, dlg->refcyc_per_meta_chunk_nom_c);
  ROW(PER_LINE_DELIVERY_PRE, REFCYC_PER_LINE_DELIVERY_PRE_L, dlg->refcyc_per_line_delivery_pre_l);
  ROW(PER_LINE_DELIVERY_PRE, REFCYC_PER_LINE_DELIVERY_PRE_C, dlg->refcyc_per_line_delivery_pre_c);
  ROW(VBLANK_PARAMETERS_3, REFCYC_PER_META_CHUNK_VBLANK_L, dlg->refcyc_per_meta_chunk_vblank_l);
  ROW(VBLANK_PARAMETERS_4, REFCYC_PER_META_CHUNK_VBLANK_C, dlg->refcyc_per_meta_chunk_vblank_c);
  // These rows check the ttu record. SURF0 is compared with the luma values, SURF1 with the chroma
  // values and CUR0 with cursor 0; the shared field names make FN return the same position for all
  // three.
  ROW(DCN_TTU_QOS_WM, QoS_LEVEL_LOW_WM, ttu->qos_level_low_wm);
  ROW(DCN_TTU_QOS_WM, QoS_LEVEL_HIGH_WM, ttu->qos_level_high_wm);
  ROW(DCN_SURF0_TTU_CNTL0, REFCYC_PER_REQ_DELIVERY, ttu->refcyc_per_req_delivery_l);
  ROW(DCN_SURF0_TTU_CNTL0, QoS_LEVEL_FIXED, ttu->qos_level_fixed_l);
  ROW(DCN_SURF0_TTU_CNTL0, QoS_RAMP_DISABLE, ttu->qos_ramp_disable_l);
  ROW(DCN_SURF1_TTU_CNTL0, REFCYC_PER_REQ_DELIVERY, ttu->refcyc_per_req_delivery_c);
  ROW(DCN_SURF1_TTU_CNTL0, QoS_LEVEL_FIXED, ttu->qos_level_fixed_c);
  ROW(DCN_SURF1_TTU_CNTL0, QoS_RAMP_DISABLE, ttu->qos_ramp_disable_c);
  ROW(DCN_CUR0_TTU_CNTL0, REFCYC_PER_REQ_DELIVERY, ttu->refcyc_per_req_delivery_cur0);
  ROW(DCN_CUR0_TTU_CNTL0, QoS_LEVEL_FIXED, ttu->qos_level_fixed_cur0);
  ROW(DCN_CUR0_TTU_CNTL0, QoS_RAMP_DISABLE, ttu->qos_ramp_disable_cur0);
  ROW(FLIP_PARAMETERS_1, REFCYC_PER_PTE_GROUP_FLIP_L, dlg->refcyc_per_pte_group_flip_l);
  ROW(DCN_CUR0_TTU_CNTL1, REFCYC_PER_REQ_DELIVERY_PRE, ttu->refcyc_per_req_delivery_pre_cur0);
  // Cursor 1 is checked for this pre-delivery value only; its CNTL0 register has no row.
  ROW(DCN_CUR1_TTU_CNTL1, REFCYC_PER_REQ_DELIVERY_PRE, ttu->refcyc_per_req_delivery_pre_cur1);
  ROW(DCN_SURF0_TTU_CNTL1, REFCYC_PER_REQ_DELIVERY_PRE, ttu->refcyc_per_req_delivery_pre_l);
  ROW(DCN_SURF1_TTU_CNTL1, REFCYC_PER_REQ_DELIVERY_PRE, ttu->refcyc_per_req_delivery_pre_c);
  // The four VM rows may differ without a failed write: hubp21_program_vm_dlg_regs keeps a smaller
  // value already in the register. With 300 kept and 500 computed, the log shows expected 500 and
  // actual 300.
  ROW(VBLANK_PARAMETERS_5, REFCYC_PER_VM_GROUP_VBLANK, dlg->refcyc_per_vm_group_vblank);
  ROW(VBLANK_PARAMETERS_6, REFCYC_PER_VM_REQ_VBLANK, dlg->refcyc_per_vm_req_vblank);
  ROW(FLIP_PARAMETERS_3, REFCYC_PER_VM_GROUP_FLIP, dlg->refcyc_per_vm_group_flip);
  ROW(FLIP_PARAMETERS_4, REFCYC_PER_VM_REQ_FLIP, dlg->refcyc_per_vm_req_flip);
  // Written without the keep-the-smaller rule, so these should match the record of the last setup.
  ROW(FLIP_PARAMETERS_5, REFCYC_PER_PTE_GROUP_FLIP_C, dlg->refcyc_per_pte_group_flip_c);
  ROW(FLIP_PARAMETERS_6, REFCYC_PER_META_CHUNK_FLIP_C, dlg->refcyc_per_meta_chunk_flip_c);
  ROW(FLIP_PARAMETERS_2, REFCYC_PER_META_CHUNK_FLIP_L, dlg->refcyc_per_meta_chunk_flip_l);
#undef ROW_AS
#undef ROW
}

// --- table and construct ---------------------------------------------------------------------

namespace {

// The table callers reach the pipe through. In C++ designated initialisers must follow the order
// of the members in the struct, so a new entry has to go in its declared place. Members not named
// here are null unless the struct gives them a default.
constexpr hubp_funcs dcn21_hubp_funcs = {
    .hubp_setup = hubp21_setup,
    .hubp_setup_interdependent = hubp2_setup_interdependent,
    .dcc_control = hubp1_dcc_control,
    .mem_program_viewport = hubp21_set_viewport,
    .hubp_program_surface_flip_and_addr = hubp21_program_surface_flip_and_addr,
    .hubp_set_vm_system_aperture_settings = hubp21_set_vm_system_aperture_settings,
    .hubp_program_surface_config = hubp1_program_surface_config,
    .hubp_is_flip_pending = hubp1_is_flip_pending,
    .set_blank = hubp1_set_blank,
    .set_cursor_attributes = hubp2_set_cursor_attributes,
    .set_cursor_position = hubp1_cursor_set_position,
    .hubp_clk_cntl = hubp1_clk_cntl,
    .hubp_vtg_sel = hubp1_vtg_sel,
    .hubp_read_state = hubp2_read_state,
    .hubp_clear_underflow = hubp1_clear_underflow,
    .hubp_init = hubp21_init,
    .dmdata_set_attributes = hubp2_dmdata_set_attributes,
    .dmdata_load = hubp2_dmdata_load,
    .dmdata_status_done = hubp2_dmdata_status_done,
    .hubp_enable_triple_buffer = hubp2_enable_triplebuffer,
    .hubp_is_triplebuffer_enabled = hubp2_is_triplebuffer_enabled,
    .hubp_set_flip_control_surface_gsl = hubp2_set_flip_control_surface_gsl,
    .validate_dml_output = hubp21_validate_dml_output,
    .hubp_set_interrupt_bit = hubp1_set_surface_control_bit,
};

}  // namespace

// The DCN 1.0 construct fills the common part first, and the table is installed after it so that
// the DCN 2.1 one is in force at the end. The object keeps the record pointers, so the records
// must outlive it.
bool hubp21_construct(dcn21_hubp* hubp21, dc_context* ctx, u32 inst, const dcn_hubp_registers* regs,
                      const dcn_hubp_shift* shift, const dcn_hubp_mask* mask) {
  dcn10_hubp_construct(hubp21, ctx, inst, regs, shift, mask);
  hubp21->base.funcs = &dcn21_hubp_funcs;
  return true;
}

// Returns a new pipe object, or null for an instance out of range or when memory is short. It is
// allocated from the kernel heap and passes to the caller as a pointer to its base member.
hubp* dcn21_hubp_create(dc_context* ctx, u32 inst) {
  // The pool asks for its own pipes only; a pipe past the four has no
  // register record.
  if (inst >= r21::DCN21_HUBP_COUNT) return nullptr;
  // GFP_ATOMIC means the allocation does not sleep but can fail more readily, so the null result
  // must be handled. The memory is zeroed, so fields the construct leaves alone start at 0.
  auto* hubp21 = static_cast<dcn21_hubp*>(kzalloc(sizeof(dcn21_hubp), GFP_ATOMIC));
  if (!hubp21) return nullptr;
  // Passes pointers into the static tables, which exist for the whole run, so nothing besides the
  // object itself has to be freed later.
  if (hubp21_construct(hubp21, ctx, inst, &kRegs[inst], &kShift, &kMask)) return &hubp21->base;
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn21_hubp_create", __LINE__);
  kfree(hubp21);
  return nullptr;
}

}  // namespace orv
