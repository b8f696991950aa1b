// DCN 3.0 hub arbiter operations and its function table.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hubbub.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"

namespace orv {

// Drives the DCN 3.0 hub arbiter through register addresses, shifts and masks that the caller
// owns, reached from the hubbub object by the macros below. hubbub3_construct stores those
// pointers and installs hubbub3_funcs, so it has to run before an operation that touches a
// register. Many operations reuse DCN 1.0, 2.0 and 2.1 helpers and add the steps that differ here.
// At start-up, context 0 is set up and watermark set A is copied to the other sets;
// hubbub3_program_watermarks reprograms them later.
#define CTX hubbub1->base.ctx
#define REG(reg) hubbub1->regs->reg
#define FN(reg, field) hubbub1->shifts->field, hubbub1->masks->field
// REG, FN and CTX expand to the local name hubbub1, so this line has to open each function that
// uses them; it expects a parameter called hubbub.
#define DECLARE_HUBBUB dcn10_hubbub* hubbub1 = TO_DCN10_HUBBUB(hubbub)

namespace {

// Limit handed to the watermark conversion: 21 one bits, or 2097151.
constexpr u32 kWmClamp = 0x1FFFFF;
constexpr u32 kPstateTestIndex = 0xB;
constexpr u32 kVmidCount = 16;

}  // namespace

void dcn30_hubbub_regs_init(dcn_hubbub_registers* regs, u32 seg2) { dcn21_hubbub_regs_init(regs, seg2); }

void dcn30_hubbub_shift_mask_init(dcn_hubbub_shift* shift, dcn_hubbub_mask* mask) {
  dcn21_hubbub_shift_mask_init(shift, mask);
}

// Returns the number of VM contexts, 16, whether or not context 0 was set up. The object behind
// vmid[0] has to be filled in before this runs with a GART range.
int hubbub3_init_dchub_sys_ctx(hubbub* hubbub, const hubbub_phys_addr_config* pa) {
  dcn30_hubbub* hubbub3 = TO_DCN20_HUBBUB(hubbub);
  hubbub21_set_system_apertures(hubbub, pa);
  // Equal start and end addresses mean that there is no GART range; context 0 then stays as it
  // was.
  if (pa->gart_config.page_table_start_addr != pa->gart_config.page_table_end_addr) {
    vmid_page_table_config cfg = {};
    // Start and end go in as 4 KiB page numbers, 0x12345000 becoming 0x12345, while the table's
    // base address below is passed unshifted.
    cfg.page_table_start_addr = pa->gart_config.page_table_start_addr >> 12;
    cfg.page_table_end_addr = pa->gart_config.page_table_end_addr >> 12;
    cfg.depth = 0;
    cfg.block_size = 0;
    cfg.page_table_base_addr = pa->gart_config.page_table_base_addr;
    dcn20_vmid_setup(&hubbub3->vmid[0], &cfg);
  }
  return kVmidCount;
}

// False means that this swizzle mode and element size have no DCC support, and both outputs are
// then left unwritten. Mode 26 at 8 bytes takes row 0, column 3: contiguous horizontally,
// non-contiguous vertically. The same mode at 4 bytes meets a "no" entry and is refused.
bool hubbub3_dcc_support_swizzle(u32 swizzle, unsigned int bytes_per_element, segment_order* segment_order_horz,
                                 segment_order* segment_order_vert) {
  // Swizzle modes by their class: the D modes (6, 10, ... 30), the R modes
  // (7, 11, ... 31) and the S modes (5, 9, ... 29); each gives the
  // horizontal and vertical segment orders by bytes per element.
  struct Orders {
    bool ok;
    segment_order horz, vert;
  };
  constexpr Orders no = {false, segment_order__na, segment_order__na};
  constexpr Orders c_na = {true, segment_order__contiguous, segment_order__na};
  constexpr Orders nc_c = {true, segment_order__non_contiguous, segment_order__contiguous};
  constexpr Orders c_nc = {true, segment_order__contiguous, segment_order__non_contiguous};
  constexpr Orders na_c = {true, segment_order__na, segment_order__contiguous};
  // Rows: D, R, S; columns: 1, 2, 4, 8 bytes.
  constexpr Orders table[3][4] = {{no, no, no, c_nc}, {c_na, nc_c, c_nc, c_nc}, {c_na, nc_c, nc_c, na_c}};
  int row;
  switch (swizzle) {
    case 6: case 10: case 14: case 22: case 26: case 30: row = 0; break;
    case 7: case 11: case 15: case 23: case 27: case 31: row = 1; break;
    case 5: case 9: case 13: case 21: case 25: case 29: row = 2; break;
    // Modes outside the three lists, 17 to 19 among them, stop here, so row has a value whenever
    // the table is indexed.
    default: return false;
  }
  int col;
  switch (bytes_per_element) {
    case 1: col = 0; break;
    case 2: col = 1; break;
    case 4: col = 2; break;
    case 8: col = 3; break;
    default: return false;
  }
  const Orders& o = table[row][col];
  if (!o.ok) return false;
  *segment_order_horz = o.horz;
  *segment_order_vert = o.vert;
  return true;
}

bool hubbub3_get_dcc_compression_cap(hubbub* hubbub, const dc_dcc_surface_param* input, dc_surface_dcc_cap* output) {
  // The DCN 2.0 decision, on this arbiter's swizzle table and DET size;
  // DCN 3.0 adds the request modes as control bits.
  if (!hubbub2_get_dcc_compression_cap(hubbub, input, output)) return false;
  // The block sizes that the DCN 2.0 call has just filled in pick the bits: 256/256 gives 12, an
  // uncompressed size of 128 gives 6, and the rest, such as 256/64, gives 1.
  dc_dcc_setting& g = output->grph;
  if (g.max_uncompressed_blk_size == 256 && g.max_compressed_blk_size == 256)
    g.dcc_controls = 1u << 2 | 1u << 3;
  else if (g.max_uncompressed_blk_size == 128)
    g.dcc_controls = 1u << 1 | 1u << 2;
  else
    g.dcc_controls = 1u << 0;
  return true;
}

bool hubbub3_program_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks, unsigned int refclk_mhz,
                                bool safe_to_lower) {
  DECLARE_HUBBUB;
  bool pending = false;
  // Each group has its own statement so that all three are programmed; joining the calls with ||
  // would skip the later ones once one reports pending.
  if (hubbub21_program_urgent_watermarks(hubbub, watermarks, refclk_mhz, safe_to_lower)) pending = true;
  if (hubbub21_program_stutter_watermarks(hubbub, watermarks, refclk_mhz, safe_to_lower)) pending = true;
  if (hubbub21_program_pstate_watermarks(hubbub, watermarks, refclk_mhz, safe_to_lower)) pending = true;
  // The level scales with the reference clock: 100 MHz gives 6000.
  REG_SET(DCHUBBUB_ARB_SAT_LEVEL, 0, DCHUBBUB_ARB_SAT_LEVEL, 60 * refclk_mhz);
  REG_UPDATE(DCHUBBUB_ARB_DF_REQ_OUTSTAND, DCHUBBUB_ARB_MIN_REQ_OUTSTAND, 0x1FF);
  // Self refresh is set after the stutter watermarks are written, and stays disallowed while the
  // debug option disable_stutter is on.
  hubbub1_set_self_refresh_allowed(hubbub, !CTX->dc->debug.disable_stutter);
  return pending;
}

void hubbub3_init_watermarks(hubbub* hubbub) {
  DECLARE_HUBBUB;
  // Reads the live set-A register and writes its whole value to the other three sets, so set A has
  // to hold its intended values before this runs.
  auto copy = [&](u32 a, u32 b, u32 c, u32 d) {
    const u32 value = dm_read_reg(CTX, a, "hubbub3_init_watermarks");
    dm_write_reg(CTX, b, value, "hubbub3_init_watermarks");
    dm_write_reg(CTX, c, value, "hubbub3_init_watermarks");
    dm_write_reg(CTX, d, value, "hubbub3_init_watermarks");
  };
#define COPY(name) copy(REG(name##_A), REG(name##_B), REG(name##_C), REG(name##_D))
  COPY(DCHUBBUB_ARB_DATA_URGENCY_WATERMARK);
  COPY(DCHUBBUB_ARB_FRAC_URG_BW_FLIP);
  COPY(DCHUBBUB_ARB_FRAC_URG_BW_NOM);
  COPY(DCHUBBUB_ARB_REFCYC_PER_TRIP_TO_MEMORY);
  COPY(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK);
  COPY(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK);
  COPY(DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK);
#undef COPY
}

void hubbub3_refresh_urgent_watermark_a(hubbub* hubbub) {
  DECLARE_HUBBUB;
  // Integer division cuts the clock to whole MHz: 100000 kHz gives 100.
  const u32 refclk_mhz = CTX->dc->res_pool->ref_clocks.dchub_ref_clock_inKhz / 1000;
  const u32 value = hubbub1_convert_and_clamp(hubbub1->watermarks.a.urgent_ns, refclk_mhz, kWmClamp);
  // Both fields take the same count, and the write starts from 0, so nothing of the old register
  // value is kept.
  REG_SET_2(DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_A, 0, DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_A, value,
            DCHUBBUB_ARB_VM_ROW_URGENCY_WATERMARK_A, value);
}

// The allow value counts only while force is set: (true, true) holds p-state changes allowed,
// (true, false) holds them off, and (false, false) ends the override.
void hubbub3_force_pstate_change_control(hubbub* hubbub, bool force, bool allow) {
  DECLARE_HUBBUB;
  REG_UPDATE_2(DCHUBBUB_ARB_DRAM_STATE_CNTL, DCHUBBUB_ARB_ALLOW_PSTATE_CHANGE_FORCE_VALUE, allow ? 1 : 0,
               DCHUBBUB_ARB_ALLOW_PSTATE_CHANGE_FORCE_ENABLE, force ? 1 : 0);
}

namespace {

constexpr hubbub_funcs hubbub3_funcs = {
    .update_dchub = hubbub2_update_dchub,
    .init_dchub_sys_ctx = hubbub3_init_dchub_sys_ctx,
    .init_vm_ctx = hubbub2_init_vm_ctx,
    .get_dcc_compression_cap = hubbub3_get_dcc_compression_cap,
    .dcc_support_swizzle = hubbub3_dcc_support_swizzle,
    .dcc_support_pixel_format = hubbub2_dcc_support_pixel_format,
    .wm_read_state = hubbub21_wm_read_state,
    .get_dchub_ref_freq = hubbub2_get_dchub_ref_freq,
    .program_watermarks = hubbub3_program_watermarks,
    .is_allow_self_refresh_enabled = hubbub1_is_allow_self_refresh_enabled,
    .set_self_refresh_allowed = hubbub1_set_self_refresh_allowed,
    .verify_allow_pstate_change_high = hubbub1_verify_allow_pstate_change_high,
    .slot13 = hubbub3_refresh_urgent_watermark_a,
    .hubbub_read_state = hubbub2_read_state,
    .force_pstate_change_control = hubbub3_force_pstate_change_control,
    .init_watermarks = hubbub3_init_watermarks,
};

}  // namespace

void hubbub3_construct(dcn30_hubbub* hubbub3, dc_context* ctx, const dcn_hubbub_registers* hubbub_regs,
                       const dcn_hubbub_shift* hubbub_shift, const dcn_hubbub_mask* hubbub_mask) {
  // Only pointers are kept, so the three register records have to outlive the arbiter.
  hubbub3->hb.base.ctx = ctx;
  hubbub3->hb.base.funcs = &hubbub3_funcs;
  hubbub3->hb.regs = hubbub_regs;
  hubbub3->hb.shifts = hubbub_shift;
  hubbub3->hb.masks = hubbub_mask;
  hubbub3->hb.debug_test_index_pstate = kPstateTestIndex;
  hubbub3->detile_buf_size = DCN30_DET_SIZE;
}

}  // namespace orv
