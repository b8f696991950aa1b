// DCN 3.1 hub arbiter operations, its function table and register records.
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_hubbub.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"

namespace orv {

// Manages the display hub's shared return buffer, its watermarks and its memory-clock checks.
// Construct installs the function table and the configured sizes; init then reads the buffer split
// that the hardware is using, and the two sizing functions keep that bookkeeping current while
// warning about overcommitment. Watermarks pass through one rule that raises values at once and
// holds back reductions until the caller allows them, with the last accepted values cached in the
// arbiter. The p-state check keeps module-wide state between calls, because a forced p-state is
// released by the following call.
#define CTX hubbub1->base.ctx
// The macros need a local named hubbub1, which DECLARE_HUBBUB creates from a parameter named
// hubbub. FN ignores its first argument, which is why some uses below leave it empty.
#define REG(reg) hubbub1->regs->reg
#define FN(reg, field) hubbub1->shifts->field, hubbub1->masks->field
#define DECLARE_HUBBUB dcn10_hubbub* hubbub1 = TO_DCN10_HUBBUB(hubbub)

namespace r20 = regs::dcn20;
namespace r31 = regs::dcn31;

namespace {

// Limits in reference clock cycles, not nanoseconds; they are applied after the conversion.
constexpr u32 kUrgentClamp = 0x3FFF;
constexpr u32 kStutterClamp = 0xFFFF;
constexpr u32 kVmidCount = 16;
constexpr u32 kSegmentKb = 64;
constexpr u32 kDetDepth = 0x17F;
// Reads are spaced by a 1 us delay, so these counts stand roughly for microseconds: up to 100
// reads, with a message if the wait passes 40.
constexpr unsigned int kPstateReads = 100;
constexpr unsigned int kPstateQuietWaits = 40;

// Whole 64 KB segments that hold `kb`.
constexpr u32 segments_of(u32 kb) { return (kb + kSegmentKb - 1) / kSegmentKb; }

// Module-wide state of the p-state check, shared by every DCN 3.1 arbiter.
bool forced_pstate_allow = false;
// High-water mark of the read index over failed reads. It is not reset here, and a check that
// succeeds on its first read leaves it alone.
unsigned int max_sampled_pstate_wait_us = 0;

// The rule of every watermark value: raise at once, lower only when safe,
// else report it pending; an equal value does nothing.
template <typename T, typename Program>
bool apply_rule(T new_value, T* cached, bool safe_to_lower, Program program) {
  // With safe_to_lower set, any value is written, even an unchanged one. Without it, a cached 500
  // accepts 600 at once, ignores 500, and keeps 500 while reporting 400 as pending.
  if (safe_to_lower || new_value > *cached) {
    *cached = new_value;
    program();
    return false;
  }
  // The cache still holds the old, higher value here, so the same request stays pending on later
  // calls until lowering is allowed.
  return new_value < *cached;
}

// Sums the recorded sizes, which are the last requested ones and may run ahead of what the
// hardware has reached.
u32 det_total(const dcn31_hubbub* hb) {
  return hb->det_size[0] + hb->det_size[1] + hb->det_size[2] + hb->det_size[3];
}

}  // namespace

// --- register records ------------------------------------------------------------------------

void dcn31_hubbub_regs_init(dcn_hubbub_registers* regs, u32 seg2) {
  *regs = {};
// All three lists go through the same offset helper, and a later list replaces an earlier entry
// for the same register.
#define ORV_FILL_REG(reg, off) regs->reg = r20::hubbub_reg(seg2, off);
  ORV_DCN20_HUBBUB_REGS(ORV_FILL_REG)
  ORV_DCN21_HUBBUB_REGS(ORV_FILL_REG)
  ORV_DCN31_HUBBUB_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
}

void dcn31_hubbub_shift_mask_init(dcn_hubbub_shift* shift, dcn_hubbub_mask* mask) {
  *shift = {};
  *mask = {};
#define ORV_FILL_FIELD(reg, field, s, m) \
  shift->field = s;                      \
  mask->field = m;
  // Order matters: the field changes come last so that they replace the positions and masks filled
  // from the earlier lists.
  ORV_DCN20_HUBBUB_FIELDS(ORV_FILL_FIELD)
  ORV_DCN21_HUBBUB_FIELDS(ORV_FILL_FIELD)
  ORV_DCN31_HUBBUB_FIELDS(ORV_FILL_FIELD)
  ORV_DCN31_HUBBUB_FIELD_CHANGES(ORV_FILL_FIELD)
#undef ORV_FILL_FIELD
}

u32 hubbub31_convert_and_clamp(u32 wm_ns, u32 refclk_mhz, u32 clamp_value) {
  // The division rounds down. At 24 MHz, 10000 ns gives 240 cycles, and 1000000 ns gives 24000,
  // which exceeds the urgent clamp of 16383 and is cut to it.
  const u32 cycles = wm_ns * refclk_mhz / 1000;
  if (WARN_ON_ONCE(cycles > clamp_value)) return clamp_value;
  return cycles;
}

// --- start-up and buffer sizes ---------------------------------------------------------------

void hubbub31_init(hubbub* hubbub) {
  DECLARE_HUBBUB;
  dcn31_hubbub* hb = TO_DCN31_HUBBUB(hubbub);
  // Takes over the split already in force, so the first sizing call compares against the real
  // sizes and not against zeroes. Init therefore has to run before any buffer is resized.
  REG_GET(DCHUBBUB_DET0_CTRL, DET0_SIZE_CURRENT, &hb->det_size[0]);
  REG_GET(DCHUBBUB_DET1_CTRL, DET1_SIZE_CURRENT, &hb->det_size[1]);
  REG_GET(DCHUBBUB_DET2_CTRL, DET2_SIZE_CURRENT, &hb->det_size[2]);
  REG_GET(DCHUBBUB_DET3_CTRL, DET3_SIZE_CURRENT, &hb->det_size[3]);
  REG_GET(DCHUBBUB_COMPBUF_CTRL, COMPBUF_SIZE_CURRENT, &hb->compbuf_size_segments);
  // The reserve is one pixel chunk expressed in two units. For an 8 KB chunk that is 8192 / 32 =
  // 256 and 8192 / 128 = 64. The chunk size must already have been set by the construct.
  REG_SET_2(DCHUBBUB_COMPBUF_RESERVE, 0, COMPBUF_RESERVE_32B, hb->pixel_chunk_size / 32, COMPBUF_RESERVE_128B,
            hb->pixel_chunk_size / 128);
  REG_UPDATE(DCHUBBUB_DEBUG_CTRL_0, DET_DEPTH, kDetDepth);
}

void hubbub31_program_det_size(hubbub* hubbub, int hubp_inst, unsigned det_buffer_size_in_kbyte) {
  DECLARE_HUBBUB;
  dcn31_hubbub* hb = TO_DCN31_HUBBUB(hubbub);
  // Rounds up, so a request of 100 KB takes 2 segments and 384 KB takes exactly 6.
  const u32 segs = segments_of(det_buffer_size_in_kbyte);
  switch (hubp_inst) {
    case 0: REG_UPDATE(DCHUBBUB_DET0_CTRL, DET0_SIZE, segs); break;
    case 1: REG_UPDATE(DCHUBBUB_DET1_CTRL, DET1_SIZE, segs); break;
    case 2: REG_UPDATE(DCHUBBUB_DET2_CTRL, DET2_SIZE, segs); break;
    case 3: REG_UPDATE(DCHUBBUB_DET3_CTRL, DET3_SIZE, segs); break;
    // An unknown pipe changes nothing, which also keeps the index into det_size below within its
    // four entries.
    default: return;
  }
  // Records the request without waiting for the hardware to apply it; the wait takes place when
  // the compressed buffer next grows.
  hb->det_size[hubp_inst] = segs;
  // Four DETs of 6 segments take 24 of the 28 in a 1792 KB return buffer, leaving 4 for the
  // compressed buffer. To enlarge a DET without this warning, shrink the compressed buffer first.
  // The size has been written by this point; the check just reports.
  WARN_ON_ONCE(det_total(hb) + hb->compbuf_size_segments > hb->crb_size_segs);
}

void dcn31_program_compbuf_size(hubbub* hubbub, unsigned compbuf_size_kb, bool safe_to_increase) {
  DECLARE_HUBBUB;
  dcn31_hubbub* hb = TO_DCN31_HUBBUB(hubbub);
  // A refused increase below leaves both register and record as they were, and the caller gets no
  // result, so it has to ask again once the DETs have shrunk.
  const u32 segs = segments_of(compbuf_size_kb);
  // The buffer grows only once the caller says the DETs have shrunk.
  if (segs > hb->compbuf_size_segments && !safe_to_increase) return;
  if (segs > hb->compbuf_size_segments) {
    // Segments given up by a DET can be reused only after the hardware has released them, so
    // growth polls each DET until its current size matches the recorded request. Shrinking takes
    // nothing from the DETs and skips the wait.
    REG_WAIT(DCHUBBUB_DET0_CTRL, DET0_SIZE_CURRENT, hb->det_size[0], 1, 100);
    REG_WAIT(DCHUBBUB_DET1_CTRL, DET1_SIZE_CURRENT, hb->det_size[1], 1, 100);
    REG_WAIT(DCHUBBUB_DET2_CTRL, DET2_SIZE_CURRENT, hb->det_size[2], 1, 100);
    REG_WAIT(DCHUBBUB_DET3_CTRL, DET3_SIZE_CURRENT, hb->det_size[3], 1, 100);
  }
  // Uses the new size, since the record still holds the old one here.
  WARN_ON_ONCE(det_total(hb) + segs > hb->crb_size_segs);
  REG_UPDATE(DCHUBBUB_COMPBUF_CTRL, COMPBUF_SIZE, segs);
  // Later growth tests and the DET check rely on this record, so it must follow each write of the
  // size.
  hb->compbuf_size_segments = segs;
  u32 error = 0;
  // REG_GET returns the whole register while extracting the error field, which lets one read serve
  // both tests below.
  const u32 value = REG_GET(DCHUBBUB_COMPBUF_CTRL, CONFIG_ERROR, &error);
  WARN_ON_ONCE(value == 0 || error != 0);
}

// --- watermarks ------------------------------------------------------------------------------

namespace {

// A time watermark, converted at `refclk_mhz` and clamped, into the one
// field of its register.
bool time_wm(dcn10_hubbub* hubbub1, u32 new_ns, u32* cached, u32 reg, u8 shift, u32 mask, u32 clamp,
             unsigned int refclk_mhz, bool safe_to_lower) {
  // The rule compares nanoseconds and the cache keeps nanoseconds; cycles exist only in the
  // register. A changed reference clock alone therefore rewrites nothing unless safe_to_lower is
  // set.
  return apply_rule(new_ns, cached, safe_to_lower, [&] {
    // Builds the register from zero with this one field, so no earlier contents are read or kept.
    generic_reg_set_ex(CTX, reg, 0, 1, shift, mask, hubbub31_convert_and_clamp(new_ns, refclk_mhz, clamp));
  });
}

// Takes pending, hubbub1, watermarks, refclk_mhz and safe_to_lower from the function around it.
// The field carries the same name as its register, hence the doubled name in FN.
#define TIME_WM(set, field_ns, REGNAME, clamp)                                                              \
  pending |= time_wm(hubbub1, watermarks->set.field_ns, &hubbub1->watermarks.set.field_ns, REG(REGNAME), \
                     FN(REGNAME, REGNAME), clamp, refclk_mhz, safe_to_lower)

bool program_urgent(hubbub* hubbub, const dcn_watermark_set* watermarks, unsigned int refclk_mhz,
                    bool safe_to_lower) {
  DECLARE_HUBBUB;
  bool pending = false;
  // Bandwidth fractions are not times, so they go to the register as given, without conversion or
  // clamp, but still under the raise and lower rule.
  auto raw = [&](u32 new_value, u32* cached, u32 reg, u8 shift, u32 mask) {
    pending |= apply_rule(new_value, cached, safe_to_lower,
                          [&] { generic_reg_set_ex(CTX, reg, 0, 1, shift, mask, new_value); });
  };
  // The latency compares signed: a negative value is below any positive one.
  auto latency = [&](s32 new_ns, s32* cached, u32 reg, u8 shift, u32 mask) {
    // With 100 cached, a new value of -5 counts as lower and is held back; compared unsigned it
    // would look like 4294967291 and be written at once.
    pending |= apply_rule(new_ns, cached, safe_to_lower, [&] {
      const u32 cycles = hubbub31_convert_and_clamp(static_cast<u32>(new_ns), refclk_mhz, kUrgentClamp);
      generic_reg_set_ex(CTX, reg, 0, 1, shift, mask, cycles);
    });
  };
// Programs the four urgent values of one watermark set. Each value follows the rule by itself, so
// one set can have some values raised and others pending.
#define URGENT(set, S)                                                                                    \
  TIME_WM(set, urgent_ns, DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_##S, kUrgentClamp);                         \
  raw(watermarks->set.frac_urg_bw_flip, &hubbub1->watermarks.set.frac_urg_bw_flip,                        \
      REG(DCHUBBUB_ARB_FRAC_URG_BW_FLIP_##S), FN(, DCHUBBUB_ARB_FRAC_URG_BW_FLIP_##S));                  \
  raw(watermarks->set.frac_urg_bw_nom, &hubbub1->watermarks.set.frac_urg_bw_nom,                          \
      REG(DCHUBBUB_ARB_FRAC_URG_BW_NOM_##S), FN(, DCHUBBUB_ARB_FRAC_URG_BW_NOM_##S));                    \
  latency(watermarks->set.urgent_latency_ns, &hubbub1->watermarks.set.urgent_latency_ns,                  \
          REG(DCHUBBUB_ARB_REFCYC_PER_TRIP_TO_MEMORY_##S), FN(, DCHUBBUB_ARB_REFCYC_PER_TRIP_TO_MEMORY_##S))
  URGENT(a, A);
  URGENT(b, B);
  URGENT(c, C);
  URGENT(d, D);
#undef URGENT
  return pending;
}

bool program_stutter(hubbub* hubbub, const dcn_watermark_set* watermarks, unsigned int refclk_mhz,
                     bool safe_to_lower) {
  DECLARE_HUBBUB;
  bool pending = false;
// Each set has an enter and an exit watermark for the normal stutter level and another pair for
// Z8, all under the wider clamp.
#define STUTTER(set, S)                                                                                  \
  TIME_WM(set, cstate_enter_plus_exit_ns, DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_##S, kStutterClamp);     \
  TIME_WM(set, cstate_exit_ns, DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_##S, kStutterClamp);                 \
  TIME_WM(set, cstate_enter_plus_exit_z8_ns, DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_Z8_##S, kStutterClamp); \
  TIME_WM(set, cstate_exit_z8_ns, DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_Z8_##S, kStutterClamp)
  STUTTER(a, A);
  STUTTER(b, B);
  STUTTER(c, C);
  STUTTER(d, D);
#undef STUTTER
  return pending;
}

bool program_pstate(hubbub* hubbub, const dcn_watermark_set* watermarks, unsigned int refclk_mhz,
                    bool safe_to_lower) {
  DECLARE_HUBBUB;
  bool pending = false;
  // The p-state group has a single time per set, so it needs no helper macro of its own.
  TIME_WM(a, pstate_change_ns, DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_A, kStutterClamp);
  TIME_WM(b, pstate_change_ns, DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_B, kStutterClamp);
  TIME_WM(c, pstate_change_ns, DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_C, kStutterClamp);
  TIME_WM(d, pstate_change_ns, DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_D, kStutterClamp);
  return pending;
}
#undef TIME_WM

}  // namespace

bool hubbub31_program_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks, unsigned int refclk_mhz,
                                 bool safe_to_lower) {
  DECLARE_HUBBUB;
  bool pending = false;
  // Three separate tests make sure every group is programmed; joining the calls with a
  // short-circuit or would skip the later groups once one reported pending.
  if (program_urgent(hubbub, watermarks, refclk_mhz, safe_to_lower)) pending = true;
  if (program_stutter(hubbub, watermarks, refclk_mhz, safe_to_lower)) pending = true;
  if (program_pstate(hubbub, watermarks, refclk_mhz, safe_to_lower)) pending = true;
  // Self refresh is settled after the watermarks that govern it have been handled, and it stays
  // off if the debug option disables stutter.
  hubbub1_set_self_refresh_allowed(hubbub, !CTX->dc->debug.disable_stutter);
  // True tells the caller that at least one reduction was held back and that another call with
  // safe_to_lower is needed to apply it.
  return pending;
}

// --- p-state, reference clock, DCC, system context -------------------------------------------

bool hubbub31_verify_allow_pstate_change_high(hubbub* hubbub) {
  DECLARE_HUBBUB;
  // Drops the override left by an earlier failure before sampling, so that the reads below are not
  // taken with the p-state still forced.
  if (forced_pstate_allow) {
    REG_UPDATE_2(DCHUBBUB_ARB_DRAM_STATE_CNTL, DCHUBBUB_ARB_ALLOW_PSTATE_CHANGE_FORCE_VALUE, 0,
                 DCHUBBUB_ARB_ALLOW_PSTATE_CHANGE_FORCE_ENABLE, 0);
    forced_pstate_allow = false;
  }
  // The debug data register shows the word chosen by this index, so the index must be written
  // before the first read.
  REG_WRITE(DCHUBBUB_TEST_DEBUG_INDEX, hubbub1->debug_test_index_pstate);
  u32 debug_data = 0;
  for (unsigned int i = 0; i < kPstateReads; ++i) {
    debug_data = REG_READ(DCHUBBUB_TEST_DEBUG_DATA);
    if (debug_data & r31::DCN31_PSTATE_ALLOW_BIT) {
      if (i > kPstateQuietWaits) printk("\0014[drm] pstate took longer than expected ~%dus\n", static_cast<int>(i));
      return true;
    }
    // Reached only when the bit was clear, so a timeout brings the mark to 99, the index of the
    // last read.
    if (max_sampled_pstate_wait_us < i) max_sampled_pstate_wait_us = i;
    udelay(1);
  }
  // Force the p-state so the display keeps running; released next call.
  REG_UPDATE_2(DCHUBBUB_ARB_DRAM_STATE_CNTL, DCHUBBUB_ARB_ALLOW_PSTATE_CHANGE_FORCE_VALUE, 1,
               DCHUBBUB_ARB_ALLOW_PSTATE_CHANGE_FORCE_ENABLE, 1);
  // Remembers the override for the next call. The state is shared by all arbiters, while the
  // registers used are those of the arbiter passed in.
  forced_pstate_allow = true;
  printk("\0014[drm] pstate TEST_DEBUG_DATA: 0x%X\n", debug_data);
  return false;
}

void hubbub31_get_dchub_ref_freq(hubbub* hubbub, unsigned int /*dccg_ref_freq_inKhz*/,
                                 unsigned int* dchub_ref_freq_inKhz) {
  // The incoming DCCG frequency is ignored; the answer depends on the hub timer alone. An enabled
  // timer with divider 2 gives 12000 kHz, and every other case gives 24000 kHz, so the output is
  // set on each path.
  DECLARE_HUBBUB;
  u32 ref_div = 0, ref_en = 0;
  REG_GET_2(DCHUBBUB_GLOBAL_TIMER_CNTL, DCHUBBUB_GLOBAL_TIMER_REFDIV, &ref_div, DCHUBBUB_GLOBAL_TIMER_ENABLE, &ref_en);
  if (ref_en) {
    if (ref_div == 2) {
      *dchub_ref_freq_inKhz = 12000;
      // Half rate is still returned as the result, but it is reported as unexpected.
      WARN_ON_ONCE(true);
    } else {
      *dchub_ref_freq_inKhz = 24000;
    }
  } else {
    *dchub_ref_freq_inKhz = 24000;
    // With the timer off there is no divider to judge by, so the full rate is assumed and a
    // warning is raised.
    WARN_ON_ONCE(true);
  }
}

bool hubbub31_get_dcc_compression_cap(hubbub* hubbub, const dc_dcc_surface_param* input, dc_surface_dcc_cap* output) {
  // The DCN 3.0 decision and control bits, on this arbiter's 384 KB DET.
  return hubbub3_get_dcc_compression_cap(hubbub, input, output);
}

int hubbub31_init_dchub_sys_ctx(hubbub* hubbub, const hubbub_phys_addr_config* pa) {
  dcn20_hubbub* hubbub2 = TO_DCN20_HUBBUB(hubbub);
  hubbub21_set_system_apertures(hubbub, pa);
  // Equal start and end addresses mean there is no GART table to describe, so the VMID setup is
  // skipped while the apertures and the final step still run.
  if (pa->gart_config.page_table_start_addr != pa->gart_config.page_table_end_addr) {
    vmid_page_table_config cfg = {};
    // Start and end become 4 KB page numbers, so 0x100000 turns into 0x100. The table base below
    // is passed on unshifted.
    cfg.page_table_start_addr = pa->gart_config.page_table_start_addr >> 12;
    cfg.page_table_end_addr = pa->gart_config.page_table_end_addr >> 12;
    cfg.depth = 0;
    cfg.block_size = 0;
    cfg.page_table_base_addr = pa->gart_config.page_table_base_addr;
    // VMIDs 0 and 15 receive the same table description.
    dcn20_vmid_setup(&hubbub2->vmid[0], &cfg);
    dcn20_vmid_setup(&hubbub2->vmid[15], &cfg);
  }
  dcn21_dchvm_init(hubbub);
  // The VMID count is returned whether or not a GART table was set up.
  return kVmidCount;
}

// --- table and construct ---------------------------------------------------------------------

namespace {

// Mixes operations of several generations. The older ones see the object through its first member,
// so they work on the same registers and cached watermarks as the functions here.
constexpr hubbub_funcs hubbub31_funcs = {
    .update_dchub = hubbub2_update_dchub,
    .init_dchub_sys_ctx = hubbub31_init_dchub_sys_ctx,
    .init_vm_ctx = hubbub2_init_vm_ctx,
    .get_dcc_compression_cap = hubbub31_get_dcc_compression_cap,
    .dcc_support_swizzle = hubbub3_dcc_support_swizzle,
    .dcc_support_pixel_format = hubbub2_dcc_support_pixel_format,
    .wm_read_state = hubbub21_wm_read_state,
    .get_dchub_ref_freq = hubbub31_get_dchub_ref_freq,
    .program_watermarks = hubbub31_program_watermarks,
    .is_allow_self_refresh_enabled = hubbub1_is_allow_self_refresh_enabled,
    .set_self_refresh_allowed = hubbub1_set_self_refresh_allowed,
    .verify_allow_pstate_change_high = hubbub31_verify_allow_pstate_change_high,
    .hubbub_read_state = hubbub2_read_state,
    .program_det_size = hubbub31_program_det_size,
    .program_compbuf_size = dcn31_program_compbuf_size,
    .slot19 = hubbub31_init,
};

}  // namespace

void hubbub31_construct(dcn31_hubbub* hubbub31, dc_context* ctx, const dcn_hubbub_registers* hubbub_regs,
                        const dcn_hubbub_shift* hubbub_shift, const dcn_hubbub_mask* hubbub_mask,
                        int det_size_kb, int pixel_chunk_size_kb, int config_return_buffer_size_kb) {
  // Runs first because the assignments below replace values of the shared record, including the
  // function table; in the other order the earlier construct could undo them.
  hubbub3_construct(&hubbub31->hb2, ctx, hubbub_regs, hubbub_shift, hubbub_mask);
  hubbub31->hb2.hb.base.funcs = &hubbub31_funcs;
  hubbub31->hb2.hb.debug_test_index_pstate = r31::DCN31_PSTATE_TEST_INDEX;
  // Kept in bytes, so 384 KB becomes 393216, while the DET bookkeeping counts segments.
  hubbub31->hb2.detile_buf_size = static_cast<u32>(det_size_kb) * 1024;
  hubbub31->pixel_chunk_size = static_cast<u32>(pixel_chunk_size_kb) * 1024;
  // Rounds down, so 1792 KB gives 28 segments and a partial segment is not counted. Requests round
  // up, which keeps the overcommitment checks on the strict side.
  hubbub31->crb_size_segs = static_cast<u32>(config_return_buffer_size_kb) / kSegmentKb;
}

}  // namespace orv
