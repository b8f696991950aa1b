// DCN 2.1 hub arbiter operations, its function table and register records.
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hubbub.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "include/kernel/timer.h"

namespace orv {

// Programs the hub arbiter's watermarks, its address apertures, VM context 0 and the host-VM path,
// and reads the watermarks back. Each watermark passes through one rule that compares it with a
// copy cached in the hubbub object, so a raise reaches the register at once while an unsafe
// decrease is only reported to the caller, who has to call again when lowering is safe. System
// set-up runs apertures first, then the page-table context, then the host-VM handshake. The
// function table at the end exposes these operations together with ones shared with DCN 1.0 and
// 2.0.
#define CTX hubbub1->base.ctx
#define REG(reg) hubbub1->regs->reg
// The first argument is not used in the expansion, which is why some calls below leave it empty.
// Shift and mask are looked up by field name alone.
#define FN(reg, field) hubbub1->shifts->field, hubbub1->masks->field
#define DECLARE_HUBBUB dcn10_hubbub* hubbub1 = TO_DCN10_HUBBUB(hubbub)

namespace r20 = regs::dcn20;

namespace {

// The largest cycle count the time watermarks may hold, 2097151, or 21 bits set. At a 48 MHz
// reference clock that is about 43.7 ms.
constexpr u32 kWmClamp = 0x1FFFFF;
constexpr u32 kPstateTestIndex = 0xB;

// The rule of every watermark value: raise at once, lower only when safe,
// else report it pending; an equal value does nothing.  `program` writes
// the value that passed.
template <typename T, typename Program>
bool apply_rule(T new_value, T* cached, bool safe_to_lower, Program program) {
  // With safe_to_lower set, the value is written even when it equals the cached one. Without it
  // only a raise gets through: cached 3000 and new 4000 stores 4000 and writes the register.
  if (safe_to_lower || new_value > *cached) {
    *cached = new_value;
    // The cache is updated first, but the callbacks used here take the new value by themselves and
    // do not read the cache.
    program();
    return false;
  }
  // Reached only when lowering is unsafe and the value is no raise. Cached 4000 and new 3000
  // returns true and leaves cache and register at 4000; 4000 against 4000 returns false.
  return new_value < *cached;
}

// A time watermark in reference cycles into both fields of its register.
bool time_wm(dcn10_hubbub* hubbub1, u32 new_ns, u32* cached, u32 reg, u8 s1, u32 m1, u8 s2, u32 m2,
             unsigned int refclk_mhz, bool safe_to_lower) {
  // The cache holds nanoseconds, not cycles, so the comparison does not depend on the reference
  // clock.
  return apply_rule(new_ns, cached, safe_to_lower, [&] {
    // Nanoseconds times MHz over 1000 gives cycles: 4000 ns at 48 MHz is 192. Longer times are
    // limited to kWmClamp so that they cannot spill out of the field.
    const u32 cycles = hubbub1_convert_and_clamp(new_ns, refclk_mhz, kWmClamp);
    // One write from zero sets the data field and its VM-row copy together, so the two never
    // differ in the register.
    generic_reg_set_ex(CTX, reg, 0, 2, s1, m1, cycles, s2, m2, cycles);
  });
}

}  // namespace

// --- register records ------------------------------------------------------------------------

void dcn21_hubbub_regs_init(dcn_hubbub_registers* regs, u32 seg2) {
  *regs = {};
// The register lists are expanded once per entry, so a register added to a list gets its address
// here without further code. Registers outside both lists keep the zero from the reset above.
#define ORV_FILL_REG(reg, off) regs->reg = r20::hubbub_reg(seg2, off);
  ORV_DCN20_HUBBUB_REGS(ORV_FILL_REG)
  ORV_DCN21_HUBBUB_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
}

// Must use the same field lists as the record declarations, since each entry assigns the member of
// that name. The shift and the mask of a field come from one list entry and so stay in step.
void dcn21_hubbub_shift_mask_init(dcn_hubbub_shift* shift, dcn_hubbub_mask* mask) {
  *shift = {};
  *mask = {};
#define ORV_FILL_FIELD(reg, field, s, m) \
  shift->field = s;                      \
  mask->field = m;
  ORV_DCN20_HUBBUB_FIELDS(ORV_FILL_FIELD)
  ORV_DCN21_HUBBUB_FIELDS(ORV_FILL_FIELD)
#undef ORV_FILL_FIELD
}

// --- watermarks ------------------------------------------------------------------------------

#define TIME_WM(set, field_ns, REGNAME, VMROW)                                                               \
  pending |= time_wm(hubbub1, watermarks->set.field_ns, &hubbub1->watermarks.set.field_ns, REG(REGNAME),  \
                     FN(REGNAME, REGNAME), FN(REGNAME, VMROW), refclk_mhz, safe_to_lower)

// Handles four values for each of the sets A to D: the urgent time, two bandwidth fractions and
// the memory trip latency. Each value is judged alone, so one call can raise some and leave others
// pending.
bool hubbub21_program_urgent_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks,
                                        unsigned int refclk_mhz, bool safe_to_lower) {
  DECLARE_HUBBUB;
  bool pending = false;
  // The bandwidth fractions are register values already, so they are written without the
  // conversion to cycles.
  auto raw = [&](u32 new_value, u32* cached, u32 reg, u8 shift, u32 mask) {
    // The bitwise OR assignment does not short-circuit: a value that is already pending never
    // stops the later ones from being programmed.
    pending |= apply_rule(new_value, cached, safe_to_lower,
                          [&] { generic_reg_set_ex(CTX, reg, 0, 1, shift, mask, new_value); });
  };
  // The latency compares signed: a negative value is below any positive one.
  auto latency = [&](s32 new_ns, s32* cached, u32 reg, u8 shift, u32 mask) {
    // The signed type of the arguments selects a signed instance of apply_rule; the cast to
    // unsigned comes only after the comparison.
    pending |= apply_rule(new_ns, cached, safe_to_lower, [&] {
      const u32 cycles = hubbub1_convert_and_clamp(static_cast<u32>(new_ns), refclk_mhz, kWmClamp);
      generic_reg_set_ex(CTX, reg, 0, 1, shift, mask, cycles);
    });
  };
// The lower-case name selects the member in the watermark records and the upper-case one is pasted
// onto the register and field names, so both must denote the same set.
#define URGENT(set, S)                                                                                      \
  TIME_WM(set, urgent_ns, DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_##S, DCHUBBUB_ARB_VM_ROW_URGENCY_WATERMARK_##S); \
  raw(watermarks->set.frac_urg_bw_flip, &hubbub1->watermarks.set.frac_urg_bw_flip,                          \
      REG(DCHUBBUB_ARB_FRAC_URG_BW_FLIP_##S), FN(, DCHUBBUB_ARB_FRAC_URG_BW_FLIP_##S));                    \
  raw(watermarks->set.frac_urg_bw_nom, &hubbub1->watermarks.set.frac_urg_bw_nom,                            \
      REG(DCHUBBUB_ARB_FRAC_URG_BW_NOM_##S), FN(, DCHUBBUB_ARB_FRAC_URG_BW_NOM_##S));                      \
  latency(watermarks->set.urgent_latency_ns, &hubbub1->watermarks.set.urgent_latency_ns,                    \
          REG(DCHUBBUB_ARB_REFCYC_PER_TRIP_TO_MEMORY_##S), FN(, DCHUBBUB_ARB_REFCYC_PER_TRIP_TO_MEMORY_##S))
  URGENT(a, A);
  URGENT(b, B);
  URGENT(c, C);
  URGENT(d, D);
#undef URGENT
  return pending;
}

// The same rule as for the urgent group, applied to self-refresh: the enter mark is fed from the
// enter-plus-exit time and the exit mark from the exit time alone.
bool hubbub21_program_stutter_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks,
                                         unsigned int refclk_mhz, bool safe_to_lower) {
  DECLARE_HUBBUB;
  bool pending = false;
#define STUTTER(set, S)                                                                 \
  TIME_WM(set, cstate_enter_plus_exit_ns, DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_##S,    \
          DCHUBBUB_ARB_VM_ROW_ALLOW_SR_ENTER_WATERMARK_##S);                            \
  TIME_WM(set, cstate_exit_ns, DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_##S,                \
          DCHUBBUB_ARB_VM_ROW_ALLOW_SR_EXIT_WATERMARK_##S)
  STUTTER(a, A);
  STUTTER(b, B);
  STUTTER(c, C);
  STUTTER(d, D);
#undef STUTTER
  return pending;
}

// One time for each set, the one for a memory clock change. The result is true if at least one of
// the four sets still waits to be lowered.
bool hubbub21_program_pstate_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks,
                                        unsigned int refclk_mhz, bool safe_to_lower) {
  DECLARE_HUBBUB;
  bool pending = false;
#define PSTATE(set, S)                                                                      \
  TIME_WM(set, pstate_change_ns, DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_##S,          \
          DCHUBBUB_ARB_VM_ROW_ALLOW_DRAM_CLK_CHANGE_WATERMARK_##S)
  PSTATE(a, A);
  PSTATE(b, B);
  PSTATE(c, C);
  PSTATE(d, D);
#undef PSTATE
  return pending;
}
#undef TIME_WM

// The entry the function table uses. A true result tells the caller that some register still holds
// a higher value than asked for and that a later call with safe_to_lower set is needed.
bool hubbub21_program_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks, unsigned int refclk_mhz,
                                 bool safe_to_lower) {
  DECLARE_HUBBUB;
  bool pending = false;
  // Each group is called in its own statement, so a pending result from one does not skip the
  // next.
  if (hubbub21_program_urgent_watermarks(hubbub, watermarks, refclk_mhz, safe_to_lower)) pending = true;
  if (hubbub21_program_stutter_watermarks(hubbub, watermarks, refclk_mhz, safe_to_lower)) pending = true;
  if (hubbub21_program_pstate_watermarks(hubbub, watermarks, refclk_mhz, safe_to_lower)) pending = true;
  // Megahertz equal cycles per microsecond, so this is 60 us in reference cycles: 2880 at 48 MHz.
  // This and the settings below are written on every call, whether or not a watermark is pending.
  REG_SET(DCHUBBUB_ARB_SAT_LEVEL, 0, DCHUBBUB_ARB_SAT_LEVEL, 60 * refclk_mhz);
  // An update changes the two named fields and keeps the rest of the register, unlike the set
  // above, which starts from zero.
  REG_UPDATE_2(DCHUBBUB_ARB_DF_REQ_OUTSTAND, DCHUBBUB_ARB_MIN_REQ_OUTSTAND, 0x1FF,
               DCHUBBUB_ARB_MIN_REQ_OUTSTAND_COMMIT_THRESHOLD, 0xA);
  REG_UPDATE(DCHUBBUB_ARB_HOSTVM_CNTL, DCHUBBUB_ARB_MAX_QOS_COMMIT_THRESHOLD, 0xF);
  // Self-refresh is allowed again only after the watermarks are in place; the debug option keeps
  // it off. The context's dc pointer is read here and must be set.
  hubbub1_set_self_refresh_allowed(hubbub, !CTX->dc->debug.disable_stutter);
  return pending;
}

// --- system context and host VM ----------------------------------------------------------------

void dcn21_dchvm_init(hubbub* hubbub) {
  DECLARE_HUBBUB;
  dcn21_hubbub* hubbub21 = TO_DCN20_HUBBUB(hubbub);
  u32 riommu_active = 0;
  // If the path is already up, the handshake is skipped and only the software flag is set, which
  // makes a repeated call harmless to a running path.
  REG_GET(DCHVM_RIOMMU_STAT0, RIOMMU_ACTIVE, &riommu_active);
  if (riommu_active) {
    hubbub21->iommu_active = 1;
    return;
  }
  REG_UPDATE(DCHVM_CTRL0, HOSTVM_INIT_REQ, 1);
  // Up to 100 reads 5 us apart; without the initialisation the display
  // runs without host VM.
  u32 init_done = 0;
  // The limit is 100 * 5 us = 500 us; init_done keeps the last value read and decides below
  // whether to go on.
  for (int i = 0; i < 100; ++i) {
    REG_GET(DCHVM_RIOMMU_STAT0, HOSTVM_INIT_DONE, &init_done);
    if (init_done) break;
    udelay(5);
  }
  // Leaves iommu_active as it was, so a zeroed object continues to report the path as down.
  if (!init_done) return;
  // Follows the completed initialisation: power status is reported first, then the prefetch is
  // requested.
  REG_UPDATE(DCHVM_RIOMMU_CTRL0, HOSTVM_POWERSTATUS, 1);
  REG_UPDATE(DCHVM_RIOMMU_CTRL0, HOSTVM_PREFETCH_REQ, 1);
  // Zero in a gate-disable field lets the hardware gate that clock again.
  REG_UPDATE_4(DCHVM_CLK_CTRL, HVM_DISPCLK_R_GATE_DIS, 0, HVM_DISPCLK_G_GATE_DIS, 0, HVM_DCFCLK_R_GATE_DIS, 0,
               HVM_DCFCLK_G_GATE_DIS, 0);
  // A ready bit that never comes is reported by the wait; the path counts
  // as up all the same.
  REG_WAIT(DCHVM_RIOMMU_STAT0, RIOMMU_ACTIVE, 1, 5, 100);
  hubbub21->iommu_active = 1;
}

// The shift by 24 drops the low bits, so addresses count in 16 MB steps: 0x8000000000 becomes
// 0x8000.
void hubbub21_set_system_apertures(hubbub* hubbub, const hubbub_phys_addr_config* pa) {
  DECLARE_HUBBUB;
  REG_SET(DCN_VM_FB_LOCATION_BASE, 0, FB_BASE, static_cast<u32>(pa->system_aperture.fb_base >> 24));
  REG_SET(DCN_VM_FB_LOCATION_TOP, 0, FB_TOP, static_cast<u32>(pa->system_aperture.fb_top >> 24));
  REG_SET(DCN_VM_FB_OFFSET, 0, FB_OFFSET, static_cast<u32>(pa->system_aperture.fb_offset >> 24));
  REG_SET(DCN_VM_AGP_BOT, 0, AGP_BOT, static_cast<u32>(pa->system_aperture.agp_bot >> 24));
  REG_SET(DCN_VM_AGP_TOP, 0, AGP_TOP, static_cast<u32>(pa->system_aperture.agp_top >> 24));
  REG_SET(DCN_VM_AGP_BASE, 0, AGP_BASE, static_cast<u32>(pa->system_aperture.agp_base >> 24));
}

int hubbub21_init_dchub_sys_ctx(hubbub* hubbub, const hubbub_phys_addr_config* pa) {
  dcn21_hubbub* hubbub21 = TO_DCN20_HUBBUB(hubbub);
  hubbub21_set_system_apertures(hubbub, pa);
  // An equal start and end means an empty range; context 0 is then left untouched, but the host-VM
  // path is still brought up.
  if (pa->gart_config.page_table_start_addr != pa->gart_config.page_table_end_addr) {
    vmid_page_table_config cfg = {};
    // The context takes 4 KB page numbers, not byte addresses: 0x100000 becomes page 0x100. The
    // base below stays a byte address.
    cfg.page_table_start_addr = pa->gart_config.page_table_start_addr >> 12;
    cfg.page_table_end_addr = pa->gart_config.page_table_end_addr >> 12;
    cfg.depth = 0;
    cfg.block_size = 0;
    // Bit 0 is set in the base, and it is the same bit that dcn20_vmid_setup polls for after
    // writing it.
    cfg.page_table_base_addr = pa->gart_config.page_table_base_addr | 1;
    // The VMID objects must have been attached to the hubbub before this call; only entry 0 is
    // used here.
    dcn20_vmid_setup(&hubbub21->vmid[0], &cfg);
  }
  dcn21_dchvm_init(hubbub);
  return hubbub21->num_vmid;
}

// --- read-back and work-around ---------------------------------------------------------------

void hubbub21_wm_read_state(hubbub* hubbub, dcn_hubbub_wm* wm) {
  DECLARE_HUBBUB;
  *wm = {};
// The values are the raw cycle counts of the registers, not the nanoseconds in the cache, and only
// the first field of each pair is read, not the VM-row copy.
#define READ_SET(i, S)                                                                                           \
  {                                                                                                              \
    dcn_hubbub_wm_set& s = wm->sets[i];                                                                          \
    s.wm_set = i;                                                                                                \
    REG_GET(DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_##S, DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_##S, &s.data_urgent); \
    REG_GET(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_##S, DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_##S, &s.sr_enter); \
    REG_GET(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_##S, DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_##S, &s.sr_exit);    \
    REG_GET(DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_##S, DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_##S,  \
            &s.dram_clk_chanage);                                                                                \
  }
  READ_SET(0, A)
  READ_SET(1, B)
  READ_SET(2, C)
  READ_SET(3, D)
#undef READ_SET
}

// The cached watermarks are not touched, because the register ends up with the value it already
// had.
void hubbub21_apply_DEDCN21_147_wa(hubbub* hubbub) {
  DECLARE_HUBBUB;
  // Writing the set-A urgent watermark back makes the arbiter take it again.
  const u32 value = dm_read_reg(CTX, REG(DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_A), "hubbub21_apply_DEDCN21_147_wa");
  dm_write_reg(CTX, REG(DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_A), value, "hubbub21_apply_DEDCN21_147_wa");
}

// --- table and construct ---------------------------------------------------------------------

namespace {

// Entries named hubbub1 or hubbub2 are reused unchanged and work on the same base object, so the
// record layout must stay compatible with them.
constexpr hubbub_funcs hubbub21_funcs = {
    .update_dchub = hubbub2_update_dchub,
    .init_dchub_sys_ctx = hubbub21_init_dchub_sys_ctx,
    .init_vm_ctx = hubbub2_init_vm_ctx,
    .get_dcc_compression_cap = hubbub2_get_dcc_compression_cap,
    .dcc_support_swizzle = hubbub2_dcc_support_swizzle,
    .dcc_support_pixel_format = hubbub2_dcc_support_pixel_format,
    .wm_read_state = hubbub21_wm_read_state,
    .get_dchub_ref_freq = hubbub2_get_dchub_ref_freq,
    .program_watermarks = hubbub21_program_watermarks,
    .set_self_refresh_allowed = hubbub1_set_self_refresh_allowed,
    .apply_DEDCN21_147_wa = hubbub21_apply_DEDCN21_147_wa,
    .hubbub_read_state = hubbub2_read_state,
};

}  // namespace

// Only stores pointers and constants and touches no register. The records are not copied, so they
// must outlive the object.
hubbub* hubbub21_construct(dcn21_hubbub* hubbub, dc_context* ctx, const dcn_hubbub_registers* hubbub_regs,
                           const dcn_hubbub_shift* hubbub_shift, const dcn_hubbub_mask* hubbub_mask) {
  hubbub->hb.base.ctx = ctx;
  hubbub->hb.base.funcs = &hubbub21_funcs;
  hubbub->hb.regs = hubbub_regs;
  hubbub->hb.shifts = hubbub_shift;
  hubbub->hb.masks = hubbub_mask;
  hubbub->hb.debug_test_index_pstate = kPstateTestIndex;
  hubbub->detile_buf_size = DCN21_DET_SIZE;
  return &hubbub->hb.base;
}

}  // namespace orv
