// DCN 3.1 display clock generator.
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_dccg.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/optc_timing_access.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

// Programs the DCN 3.1 clock generator: forced PHY symbol clocks, the per-OTG and audio DTOs that
// derive their clocks from the DTB reference, and the clock-change mode. dccg31_create ties a
// context and the caller's register, shift and mask tables to the function table, and the macros
// here reach them through a local that must be named dccg_dcn. dccg31_set_dtbclk_ref stores the
// reference both DTO setters work from, so it has to run before them; with a reference of 0 they
// take their off path.
#define CTX dccg_dcn->base.ctx
#define REG(reg) dccg_dcn->regs->reg
#define FN(reg, field) dccg_dcn->dccg_shift->field, dccg_dcn->dccg_mask->field

namespace {

constexpr u32 kPixelEncodingYcbcr422 = 2;
constexpr u32 kPixelEncodingYcbcr420 = 4;
constexpr u32 kPipeDtoSrcDtb = 1;          // the OTG's pixel clock from its DTB DTO
constexpr u32 kAudioDtoSelDtb = 4;         // audio DTO from the DTB clock
constexpr u32 kAudioDtoSelDefault = 3;     // audio DTO from its default source
constexpr u32 kClockChangeModeOne = 2;     // the field's code for clock-change mode 1

struct dtb_regs {
  u32 pixel_rate, modulo, phase;
};

// Returns one OTG's three addresses by value from a table built on each call. The index is not
// checked here; dccg31_set_dtbclk_dto rejects a bad one first.
dtb_regs otg_dtb_regs(const dccg_registers* r, int inst) {
  const dtb_regs regs[DCCG_DTB_OTGS] = {
      {r->OTG0_PIXEL_RATE_CNTL, r->DTBCLK_DTO0_MODULO, r->DTBCLK_DTO0_PHASE},
      {r->OTG1_PIXEL_RATE_CNTL, r->DTBCLK_DTO1_MODULO, r->DTBCLK_DTO1_PHASE},
      {r->OTG2_PIXEL_RATE_CNTL, r->DTBCLK_DTO2_MODULO, r->DTBCLK_DTO2_PHASE},
      {r->OTG3_PIXEL_RATE_CNTL, r->DTBCLK_DTO3_MODULO, r->DTBCLK_DTO3_PHASE}};
  return regs[inst];
}

// As above, the range check is the caller's, in dccg31_set_physymclk.
u32 phy_symclk_reg(const dccg_registers* r, int phy) {
  const u32 regs[regs::dcn31::DCCG_PHY_COUNT] = {r->PHYASYMCLK_CLOCK_CNTL, r->PHYBSYMCLK_CLOCK_CNTL,
                                                 r->PHYCSYMCLK_CLOCK_CNTL, r->PHYDSYMCLK_CLOCK_CNTL,
                                                 r->PHYESYMCLK_CLOCK_CNTL};
  return regs[phy];
}

// phase / modulo = requested / reference, the phase rounded up so the
// clock never runs below the request; modulo = reference in Hz.
struct dto_ratio {
  u32 modulo, phase;
};
// For a 600000 kHz reference and a 148500 kHz request, modulo is 600,000,000 and phase
// 148,500,000, the request in Hz. The reference must not be 0, which both callers check, and
// modulo fits 32 bits up to 4,294,967 kHz.
dto_ratio dtb_dto_ratio(u32 ref_khz, u32 req_khz) {
  const u32 modulo = ref_khz * 1000;
  // The product needs 64 bits: the example above already reaches about 8.9e13 before the division.
  const u64 phase = (static_cast<u64>(modulo) * req_khz + ref_khz - 1) / ref_khz;
  return {modulo, static_cast<u32>(phase)};
}

}  // namespace

void dcn31_dccg_regs_init(dccg_registers* regs, u32 seg2) {
  // The DCN 2.0 addresses go in first, so a register named in both lists ends up with its DCN 3.1
  // address.
  dcn20_dccg_regs_init(regs, seg2);
#define ORV_FILL_REG(reg, off) regs->reg = regs::dcn31::dccg_reg(seg2, off);
  ORV_DCN31_DCCG_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
}

void dcn31_dccg_shift_mask_init(dccg_shift* shift, dccg_mask* mask) {
  // Same order as for the registers. Fields are stored by name alone and the reg argument is
  // dropped, so one shift and mask pair serves every instance of a register.
  dcn20_dccg_shift_mask_init(shift, mask);
#define ORV_FILL_FIELD(reg, field, s, m) \
  shift->field = s;                      \
  mask->field = m;
  ORV_DCN31_DCCG_FIELDS(ORV_FILL_FIELD)
#undef ORV_FILL_FIELD
}

// The reference is the crystal frequency itself; no register is read and no divider applied.
void dccg31_get_dccg_ref_freq(dccg*, unsigned int xtalin_freq_inKhz, unsigned int* dccg_ref_freq_inKhz) {
  *dccg_ref_freq_inKhz = xtalin_freq_inKhz;
}

void dccg31_init(dccg*) {}

void dccg31_set_physymclk(dccg* dccg, int phy_inst, int clk_src, bool force_enable) {
  dcn_dccg* dccg_dcn = TO_DCN_DCCG(dccg);
  if (phy_inst < 0 || phy_inst >= static_cast<int>(regs::dcn31::DCCG_PHY_COUNT)) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dccg31_set_physymclk", __LINE__);
    return;
  }
  const u32 r = phy_symclk_reg(dccg_dcn->regs, phy_inst);
  const u32 en = force_enable ? 1u : 0u;
  // Without forcing, the source goes back to 0 and clk_src is ignored.
  const u32 src = force_enable ? static_cast<u32>(clk_src) : 0u;
  // The PHY A names only select the shift and mask, which the other PHYs share; the address in r
  // picks the PHY. Enable and source change in one register update.
  generic_reg_update_ex(CTX, r, 2, FN(PHYASYMCLK_CLOCK_CNTL, PHY_SYMCLK_FORCE_EN), en,
                        FN(PHYASYMCLK_CLOCK_CNTL, PHY_SYMCLK_FORCE_SRC_SEL), src);
}

void dccg31_set_dtbclk_dto(dccg* dccg, int dtb_inst, int req_dtbclk_khz, int num_odm_segments,
                           const dc_crtc_timing* timing) {
  dcn_dccg* dccg_dcn = TO_DCN_DCCG(dccg);
  // The instance indexes the four OTGs' registers and clocks; another one
  // would reach past both.
  if (WARN_ON_ONCE(dtb_inst < 0 || dtb_inst >= DCCG_DTB_OTGS)) return;
  const dtb_regs r = otg_dtb_regs(dccg_dcn->regs, dtb_inst);

  // The divider and the request shrink together. A request of 594000 kHz stays whole with divider
  // 8, becomes 297000 with divider 4 for two ODM segments or 4:2:0, and 148500 with divider 2 for
  // four segments. DSC 4:2:2 counts as the middle case unless it is the simple kind.
  u32 divider = 8;
  int req = req_dtbclk_khz;
  const u32 enc = orv_timing_pixel_encoding(timing);
  if (num_odm_segments == 4) {
    divider = 2;
    req = req / 4;
  } else if (num_odm_segments == 2 || enc == kPixelEncodingYcbcr420 ||
             (orv_timing_dsc(timing) && enc == kPixelEncodingYcbcr422 && !orv_timing_dsc_422_simple(timing))) {
    divider = 4;
    req = req / 2;
  }

  const int ref = dccg->ref_dtbclk_khz;
  // The test uses the reduced request, so a value that the integer division brings to 0 also turns
  // the DTO off.
  if (ref != 0 && req != 0) {
    const dto_ratio d = dtb_dto_ratio(static_cast<u32>(ref), static_cast<u32>(req));
    // The divider and ratio are in place before the DTO is enabled, and the pipe moves to it only
    // after the wait for its enable status, so that it does not switch to a clock that is still
    // starting.
    generic_reg_update_ex(CTX, r.pixel_rate, 1, FN(OTG0_PIXEL_RATE_CNTL, DTBCLK_DTO_DIV), divider);
    dm_write_reg(CTX, r.modulo, d.modulo, "dccg31_set_dtbclk_dto");
    dm_write_reg(CTX, r.phase, d.phase, "dccg31_set_dtbclk_dto");
    generic_reg_update_ex(CTX, r.pixel_rate, 1, FN(OTG0_PIXEL_RATE_CNTL, DTBCLK_DTO_ENABLE), 1u);
    generic_reg_wait(CTX, r.pixel_rate, FN(OTG0_PIXEL_RATE_CNTL, DTBCLK_DTO_ENABLE_STATUS), 1, 1, 100,
                     "dccg31_set_dtbclk_dto", __LINE__);
    // Switched to the DTO even when the wait ran out (it reported that).
    generic_reg_update_ex(CTX, r.pixel_rate, 1, FN(OTG0_PIXEL_RATE_CNTL, PIPE_DTO_SRC_SEL), kPipeDtoSrcDtb);
    // Records the reduced rate, not the one the caller asked for.
    dccg->dtbclk_khz[dtb_inst] = req;
  } else {
    // Enable and pipe source are cleared in one update, before modulo and phase are zeroed, so the
    // pipe is off the DTO by the time its ratio disappears. The divider is still set for the
    // current format.
    generic_reg_update_ex(CTX, r.pixel_rate, 3, FN(OTG0_PIXEL_RATE_CNTL, DTBCLK_DTO_ENABLE), 0u,
                          FN(OTG0_PIXEL_RATE_CNTL, PIPE_DTO_SRC_SEL), 0u, FN(OTG0_PIXEL_RATE_CNTL, DTBCLK_DTO_DIV),
                          divider);
    dm_write_reg(CTX, r.modulo, 0, "dccg31_set_dtbclk_dto");
    dm_write_reg(CTX, r.phase, 0, "dccg31_set_dtbclk_dto");
    dccg->dtbclk_khz[dtb_inst] = 0;
  }
}

void dccg31_set_audio_dtbclk_dto(dccg* dccg, u32 req_audio_dtbclk_khz) {
  dcn_dccg* dccg_dcn = TO_DCN_DCCG(dccg);
  const int ref = dccg->ref_dtbclk_khz;
  if (ref != 0 && req_audio_dtbclk_khz != 0) {
    const dto_ratio d = dtb_dto_ratio(static_cast<u32>(ref), req_audio_dtbclk_khz);
    // The ratio is written before the source select, so audio moves to the DTB clock with its new
    // rate already programmed.
    REG_WRITE(DCCG_AUDIO_DTBCLK_DTO_MODULO, d.modulo);
    REG_WRITE(DCCG_AUDIO_DTBCLK_DTO_PHASE, d.phase);
    REG_UPDATE(DCCG_AUDIO_DTO_SOURCE, DCCG_AUDIO_DTO_SEL, kAudioDtoSelDtb);
    dccg->audio_dtbclk_khz = req_audio_dtbclk_khz;
  } else {
    // Off: the phase goes first, so the DTO never runs above its reference.
    REG_WRITE(DCCG_AUDIO_DTBCLK_DTO_PHASE, 0);
    REG_WRITE(DCCG_AUDIO_DTBCLK_DTO_MODULO, 0);
    REG_UPDATE(DCCG_AUDIO_DTO_SOURCE, DCCG_AUDIO_DTO_SEL, kAudioDtoSelDefault);
    dccg->audio_dtbclk_khz = 0;
  }
}

void dccg31_set_clock_change_mode(dccg* dccg, u32 mode) {
  dcn_dccg* dccg_dcn = TO_DCN_DCCG(dccg);
  // Mode 1 is written as code 2; every other mode becomes 0.
  REG_UPDATE(DCCG_CLOCK_CHANGE_CNTL, DCCG_CLOCK_CHANGE_MODE, mode == 1 ? kClockChangeModeOne : 0);
}

// Only stores the value. DTOs already running keep their old ratio until their setter is called
// again.
void dccg31_set_dtbclk_ref(dccg* dccg, int dtbclk_ref_khz) { dccg->ref_dtbclk_khz = dtbclk_ref_khz; }

namespace {

constexpr dccg_funcs dccg31_funcs = {
    .update_dpp_dto = dccg2_update_dpp_dto,
    .get_dccg_ref_freq = dccg31_get_dccg_ref_freq,
    .dccg_init = dccg31_init,
    .set_physymclk = dccg31_set_physymclk,
    .set_dtbclk_dto = dccg31_set_dtbclk_dto,
    .set_audio_dtbclk_dto = dccg31_set_audio_dtbclk_dto,
    .set_clock_change_mode = dccg31_set_clock_change_mode,
};

}  // namespace

dccg* dccg31_create(dc_context* ctx, const dccg_registers* regs, const dccg_shift* dccg_shift,
                    const dccg_mask* dccg_mask) {
  // Zeroing leaves the DTB reference at 0, so the DTO setters switch off until
  // dccg31_set_dtbclk_ref has run. GFP_KERNEL may sleep, so this must not be called from atomic
  // context.
  auto* dccg_dcn = static_cast<dcn_dccg*>(kzalloc(sizeof(dcn_dccg), GFP_KERNEL));
  if (!dccg_dcn) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dccg31_create", __LINE__);
    return nullptr;
  }
  dccg_dcn->base.ctx = ctx;
  dccg_dcn->base.funcs = &dccg31_funcs;
  // The three tables are kept by pointer, not copied, so they must be filled and must outlive this
  // object.
  dccg_dcn->regs = regs;
  dccg_dcn->dccg_shift = dccg_shift;
  dccg_dcn->dccg_mask = dccg_mask;
  return &dccg_dcn->base;
}

}  // namespace orv
