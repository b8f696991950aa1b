// DCN 2.0 hub arbiter operations and its register tables.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hubbub.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

#define CTX hubbub1->base.ctx
#define REG(reg) hubbub1->regs->reg
#define FN(reg, field) hubbub1->shifts->field, hubbub1->masks->field
#define DECLARE_HUBBUB dcn10_hubbub* hubbub1 = TO_DCN10_HUBBUB(hubbub)

namespace {
// 167936 bytes; hubbub2_construct copies it into the object, and the compression query reads it
// from there to choose a request size.
constexpr u32 kDcn20DetileBufSize = 164 * 1024;
constexpr u32 kSwizzle64kbRX = 27;
}  // namespace

// Clearing first matters: a register that the DCN 2.0 list does not name keeps number 0, which is
// what the presence tests in hubbub2_update_dchub and the read-back functions look for.
void dcn20_hubbub_regs_init(dcn_hubbub_registers* regs, u32 seg2) {
  *regs = {};
#define ORV_FILL_REG(reg, off) regs->reg = regs::dcn20::hubbub_reg(seg2, off);
  ORV_DCN20_HUBBUB_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
}

// The records are keyed by field name alone, so a field name shared by several registers has one
// shift and one mask for all of them.
void dcn20_hubbub_shift_mask_init(dcn_hubbub_shift* shift, dcn_hubbub_mask* mask) {
  *shift = {};
  *mask = {};
#define ORV_FILL_FIELD(reg, field, s, m) \
  shift->field = s;                      \
  mask->field = m;
  ORV_DCN20_HUBBUB_FIELDS(ORV_FILL_FIELD)
#undef ORV_FILL_FIELD
}

// Programs the physical address ranges, then VMID 0 for the GART. The vmid objects must already
// carry their registers, as dcn20_vmid_setup writes through them. The return value is the number
// of contexts, 16, not a status.
int hubbub2_init_dchub_sys_ctx(hubbub* hubbub, const hubbub_phys_addr_config* pa) {
  DECLARE_HUBBUB;
  dcn20_hubbub* hubbub2 = TO_DCN20_HUBBUB(hubbub);
  // The range registers count in 16 MB units, so an address of 0x8000000000 is written as 0x8000
  // and the low 24 bits are dropped.
  REG_SET(DCN_VM_FB_LOCATION_BASE, 0, FB_BASE, pa->system_aperture.fb_base >> 24);
  REG_SET(DCN_VM_FB_LOCATION_TOP, 0, FB_TOP, pa->system_aperture.fb_top >> 24);
  REG_SET(DCN_VM_FB_OFFSET, 0, FB_OFFSET, pa->system_aperture.fb_offset >> 24);
  REG_SET(DCN_VM_AGP_BOT, 0, AGP_BOT, pa->system_aperture.agp_bot >> 24);
  REG_SET(DCN_VM_AGP_TOP, 0, AGP_TOP, pa->system_aperture.agp_top >> 24);
  REG_SET(DCN_VM_AGP_BASE, 0, AGP_BASE, pa->system_aperture.agp_base >> 24);
  // The default page is stored as a 4 KB page number split over two registers: 0x123456789000
  // gives MSB 1 (bits 44 to 47) and LSB 0x23456789 (bits 12 to 43).
  REG_SET(DCN_VM_DEFAULT_ADDR_MSB, 0, DCN_VM_DEFAULT_ADDR_MSB, (pa->page_table_default_page_addr >> 44) & 0xF);
  REG_SET(DCN_VM_DEFAULT_ADDR_LSB, 0, DCN_VM_DEFAULT_ADDR_LSB, (pa->page_table_default_page_addr >> 12) & 0xFFFFFFFFu);
  // Equal start and end mean that there is no GART range, and VMID 0 is left untouched.
  if (pa->gart_config.page_table_start_addr != pa->gart_config.page_table_end_addr) {
    vmid_page_table_config cfg = {};
    cfg.page_table_start_addr = pa->gart_config.page_table_start_addr >> 12;
    cfg.page_table_end_addr = pa->gart_config.page_table_end_addr >> 12;
    // Depth code 0 is a single-level table and block size code 0 is 4 KB, the same coding that
    // hubbub2_init_vm_ctx uses.
    cfg.depth = 0;
    cfg.block_size = 0;
    cfg.page_table_base_addr = pa->gart_config.page_table_base_addr;
    dcn20_vmid_setup(&hubbub2->vmid[0], &cfg);
  }
  return DCN20_VMID_COUNT;
}

// Sets the page table of one context. VMID 0 is accepted too, and would replace the GART setup
// made by hubbub2_init_dchub_sys_ctx.
void hubbub2_init_vm_ctx(hubbub* hubbub, const hubbub_virt_addr_config* va, int vmid) {
  dcn20_hubbub* hubbub2 = TO_DCN20_HUBBUB(hubbub);
  // The VMID comes from the display manager; one outside the contexts
  // would reach past the arbiter's record.
  if (WARN_ON_ONCE(vmid < 0 || vmid >= DCN20_VMID_COUNT)) return;
  vmid_page_table_config cfg = {};
  cfg.page_table_start_addr = va->page_table_start_addr >> 12;
  cfg.page_table_end_addr = va->page_table_end_addr >> 12;
  // The hardware code is the level count minus one: 4 levels give 3. Any other count warns and
  // falls back to a single level.
  if (va->page_table_depth >= 1 && va->page_table_depth <= 4) {
    cfg.depth = va->page_table_depth - 1;
  } else {
    WARN_ON_ONCE(true);
    cfg.depth = 0;
  }
  // The code is log2(size / 4096): 32768 / 4096 = 8 gives 3, and 65536 / 4096 = 16 gives 4.
  switch (va->page_table_block_size_in_bytes) {
    case 4096: cfg.block_size = 0; break;
    case 32768: cfg.block_size = 3; break;
    case 65536: cfg.block_size = 4; break;
    default:
      // An unknown size keeps the 4 KB code.
      WARN_ON_ONCE(true);
      cfg.block_size = 0;
      break;
  }
  cfg.page_table_base_addr = va->page_table_base_addr;
  dcn20_vmid_setup(&hubbub2->vmid[vmid], &cfg);
}

void hubbub2_update_dchub(hubbub* hubbub, dchub_init_data* dh_data) {
  DECLARE_HUBBUB;
  // Without the SDPIF registers nothing is done, and the flags in dh_data stay as the caller set
  // them.
  if (REG(DCHUBBUB_SDPIF_FB_TOP) == 0) return;
  switch (dh_data->fb_mode) {
    // A top of 0 under a base of 0xFFFFFF makes the local frame buffer range empty; the
    // fall-through then opens the AGP window that the mixed mode also uses.
    case FRAME_BUFFER_MODE_ZFB_ONLY:
      REG_UPDATE(DCHUBBUB_SDPIF_FB_TOP, SDPIF_FB_TOP, 0);
      REG_UPDATE(DCHUBBUB_SDPIF_FB_BASE, SDPIF_FB_BASE, 0xFFFFFF);
      [[fallthrough]];
    case FRAME_BUFFER_MODE_MIXED_ZFB_AND_LOCAL:
      REG_UPDATE(DCHUBBUB_SDPIF_AGP_BASE, SDPIF_AGP_BASE, dh_data->zfb_phys_addr_base >> 24);
      REG_UPDATE(DCHUBBUB_SDPIF_AGP_BOT, SDPIF_AGP_BOT, dh_data->zfb_mc_base_addr >> 24);
      // The top is inclusive, hence the -1: base 0x10000000 with size 0x10000000 gives bottom 0x10
      // and top 0x1F, not 0x20.
      REG_UPDATE(DCHUBBUB_SDPIF_AGP_TOP, SDPIF_AGP_TOP,
                 (dh_data->zfb_mc_base_addr + dh_data->zfb_size_in_byte - 1) >> 24);
      break;
    // The reverse case: the AGP window is made empty by a bottom above its top.
    case FRAME_BUFFER_MODE_LOCAL_ONLY:
      REG_UPDATE(DCHUBBUB_SDPIF_AGP_BASE, SDPIF_AGP_BASE, 0);
      REG_UPDATE(DCHUBBUB_SDPIF_AGP_BOT, SDPIF_AGP_BOT, 0xFFFFFF);
      REG_UPDATE(DCHUBBUB_SDPIF_AGP_TOP, SDPIF_AGP_TOP, 0);
      break;
    default: break;
  }
  dh_data->dchub_initialized = true;
  dh_data->dchub_info_valid = false;
}

// Sorts format codes by element size. On false *bytes_per_element is not written, so callers must
// not use it.
bool hubbub2_dcc_support_pixel_format(u32 format, unsigned int* bytes_per_element) {
  switch (format) {
    case 1: case 2: *bytes_per_element = 2; return true;
    case 3: case 4: case 5: case 6: case 12: case 13: case 14: case 15: case 16: case 17:
      *bytes_per_element = 4;
      return true;
    case 8: case 9: case 10: case 11: *bytes_per_element = 8; return true;
    default: return false;
  }
}

bool hubbub2_dcc_support_swizzle(u32 swizzle, unsigned int bytes_per_element, segment_order* segment_order_horz,
                                 segment_order* segment_order_vert) {
  // Only this swizzle is decided here; the others go to the DCN 1.0 rule. With 4-byte elements the
  // segments break up horizontally, with 8-byte elements vertically, and with 2-byte elements not
  // at all.
  if (swizzle == kSwizzle64kbRX) {
    switch (bytes_per_element) {
      case 2:
        *segment_order_horz = segment_order__contiguous;
        *segment_order_vert = segment_order__contiguous;
        return true;
      case 4:
        *segment_order_horz = segment_order__non_contiguous;
        *segment_order_vert = segment_order__contiguous;
        return true;
      case 8:
        *segment_order_horz = segment_order__contiguous;
        *segment_order_vert = segment_order__non_contiguous;
        return true;
      default: return false;
    }
  }
  return hubbub1_dcc_support_swizzle(swizzle, bytes_per_element, segment_order_horz, segment_order_vert);
}

// Answers whether a surface can be compressed and with which request size. The output is cleared
// first, so each false return leaves an all-zero capability.
bool hubbub2_get_dcc_compression_cap(hubbub* hubbub, const dc_dcc_surface_param* input, dc_surface_dcc_cap* output) {
  DECLARE_HUBBUB;
  const dcn20_hubbub* hubbub2 = TO_DCN20_HUBBUB(hubbub);
  const dc* dc = CTX->dc;
  *output = {};
  if (dc->debug.disable_dcc == DCC_DISABLE) return false;
  unsigned int bpe = 0;
  // Both checks go through the function table, not to the hubbub2 functions directly. The format
  // check must run first, since it supplies the element size for the swizzle check.
  if (!hubbub->funcs->dcc_support_pixel_format(input->format, &bpe)) return false;
  segment_order horz = segment_order__na, vert = segment_order__na;
  if (!hubbub->funcs->dcc_support_swizzle(input->swizzle_mode, bpe, &horz, &vert)) return false;
  dcc_request_mode mode = hubbub1_dcc_request_mode(input, bpe, horz, vert, hubbub2->detile_buf_size);
  // 16-bit elements on the R_X swizzle always take half requests.
  if (bpe == 2 && input->swizzle_mode == kSwizzle64kbRX) mode = dcc_req_128_128;
  // Must follow the 16-bit override above, or a surface just forced to half requests would pass
  // although half requests are disabled.
  if (dc->debug.disable_dcc == DCC_HALF_REQ_DISALBE && mode != dcc_req_256_256) return false;
  hubbub1_dcc_fill_cap(mode, output);
  output->capable = true;
  output->const_color_support = true;
  return true;
}

// Derives the hub clock from the DCCG clock: 100000 kHz with a divider field of 2 gives 50000,
// inside the accepted range. Other field values pass the input through, as does a disabled timer,
// which also warns.
void hubbub2_get_dchub_ref_freq(hubbub* hubbub, unsigned int dccg_ref_freq_inKhz, unsigned int* dchub_ref_freq_inKhz) {
  DECLARE_HUBBUB;
  u32 ref_div = 0, ref_en = 0;
  REG_GET_2(DCHUBBUB_GLOBAL_TIMER_CNTL, DCHUBBUB_GLOBAL_TIMER_REFDIV, &ref_div, DCHUBBUB_GLOBAL_TIMER_ENABLE, &ref_en);
  if (ref_en) {
    *dchub_ref_freq_inKhz = ref_div == 2 ? dccg_ref_freq_inKhz / 2 : dccg_ref_freq_inKhz;
    // The hub runs its timers from 40 to 60 MHz.
    WARN_ON(*dchub_ref_freq_inKhz < 40000 || *dchub_ref_freq_inKhz > 60000);
  } else {
    *dchub_ref_freq_inKhz = dccg_ref_freq_inKhz;
    WARN_ON(true);
  }
}

// Returns true while an urgent or stutter watermark change is still pending; the p-state result
// does not enter the return value.
bool hubbub2_program_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks, unsigned int refclk_mhz,
                                bool safe_to_lower) {
  DECLARE_HUBBUB;
  bool pending = false;
  if (hubbub1_program_urgent_watermarks(hubbub, watermarks, refclk_mhz, safe_to_lower)) pending = true;
  if (hubbub1_program_stutter_watermarks(hubbub, watermarks, refclk_mhz, safe_to_lower)) pending = true;
  // Losing p-state support needs the lower p-state marks at once.
  const clk_mgr* clk = CTX->dc ? CTX->dc->clk_mgr : nullptr;
  // Placed after the urgent and stutter calls on purpose: it changes the local safe_to_lower, and
  // any earlier it would let those marks drop too.
  if (clk && clk->clks.prev_p_state_change_support && !clk->clks.p_state_change_support) safe_to_lower = true;
  hubbub1_program_pstate_watermarks(hubbub, watermarks, refclk_mhz, safe_to_lower);
  // Scales with the reference clock: 50 MHz gives 3000.
  REG_SET(DCHUBBUB_ARB_SAT_LEVEL, 0, DCHUBBUB_ARB_SAT_LEVEL, 60 * refclk_mhz);
  REG_UPDATE(DCHUBBUB_ARB_DF_REQ_OUTSTAND, DCHUBBUB_ARB_MIN_REQ_OUTSTAND, 180);
  hubbub->funcs->set_self_refresh_allowed(hubbub, !CTX->dc->debug.disable_stutter);
  return pending;
}

void hubbub2_wm_read_state(hubbub* hubbub, dcn_hubbub_wm* wm) {
  DECLARE_HUBBUB;
  *wm = {};
// Expects a record named `s` in scope, which READ_SET declares. An absent register is skipped and
// its field keeps the 0 from the clear above.
#define RD(field, REGNAME) \
  if (REG(REGNAME)) s.field = REG_READ(REGNAME)
#define READ_SET(i, S)                                                    \
  {                                                                       \
    dcn_hubbub_wm_set& s = wm->sets[i];                                   \
    s.wm_set = i;                                                         \
    RD(data_urgent, DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_##S);             \
    RD(pte_meta_urgent, DCHUBBUB_ARB_PTE_META_URGENCY_WATERMARK_##S);     \
    RD(sr_enter, DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_##S);              \
    RD(sr_exit, DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_##S);                \
    RD(dram_clk_chanage, DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_##S); \
  }
  READ_SET(0, A)
  READ_SET(1, B)
  READ_SET(2, C)
  READ_SET(3, D)
#undef READ_SET
#undef RD
}

// Unlike hubbub2_wm_read_state this does not clear the record, so fields of absent registers keep
// what the caller had there.
void hubbub2_read_state(hubbub* hubbub, dcn_hubbub_state* st) {
  DECLARE_HUBBUB;
  if (REG(DCHUBBUB_VM_STATUS0)) st->vm_fault_addr_msb = REG_READ(DCHUBBUB_VM_STATUS0);
  if (REG(DCHUBBUB_VM_STATUS1)) st->vm_fault_addr_lsb = REG_READ(DCHUBBUB_VM_STATUS1);
  if (REG(DCN_VM_FAULT_STATUS)) {
    REG_GET(DCN_VM_FAULT_STATUS, DCN_VM_ERROR_STATUS, &st->vm_error_status);
    REG_GET(DCN_VM_FAULT_STATUS, DCN_VM_ERROR_VMID, &st->vm_error_vmid);
    REG_GET(DCN_VM_FAULT_STATUS, DCN_VM_ERROR_PIPE, &st->vm_error_pipe);
  }
  if (REG(DCN_VM_FAULT_CNTL)) REG_GET(DCN_VM_FAULT_CNTL, DCN_VM_ERROR_MODE, &st->vm_error_mode);
}

namespace {

// The self-refresh entries are the DCN 1.0 functions unchanged; hubbub2_program_watermarks reaches
// the setter through this table.
constexpr hubbub_funcs hubbub2_funcs = {
    .update_dchub = hubbub2_update_dchub,
    .init_dchub_sys_ctx = hubbub2_init_dchub_sys_ctx,
    .init_vm_ctx = hubbub2_init_vm_ctx,
    .get_dcc_compression_cap = hubbub2_get_dcc_compression_cap,
    .dcc_support_swizzle = hubbub2_dcc_support_swizzle,
    .dcc_support_pixel_format = hubbub2_dcc_support_pixel_format,
    .wm_read_state = hubbub2_wm_read_state,
    .get_dchub_ref_freq = hubbub2_get_dchub_ref_freq,
    .program_watermarks = hubbub2_program_watermarks,
    .is_allow_self_refresh_enabled = hubbub1_is_allow_self_refresh_enabled,
    .set_self_refresh_allowed = hubbub1_set_self_refresh_allowed,
    .hubbub_read_state = hubbub2_read_state,
};

}  // namespace

// Only the pointers are stored, so the three register records must outlive the object. The vmid
// array, num_vmid and iommu_active are not set here.
void hubbub2_construct(dcn20_hubbub* hubbub, dc_context* ctx, const dcn_hubbub_registers* regs,
                       const dcn_hubbub_shift* hubbub_shift, const dcn_hubbub_mask* hubbub_mask) {
  hubbub->hb.base.ctx = ctx;
  hubbub->hb.base.funcs = &hubbub2_funcs;
  hubbub->hb.regs = regs;
  hubbub->hb.shifts = hubbub_shift;
  hubbub->hb.masks = hubbub_mask;
  hubbub->hb.debug_test_index_pstate = 0xB;
  hubbub->detile_buf_size = kDcn20DetileBufSize;
}

}  // namespace orv
