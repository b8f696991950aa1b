// The DCN 2.0 resource pool: the chip variants, the register records the
// pool hands to its blocks, the block creators, the construct that builds
// the whole engine (and unwinds a half-built one) and the destruct.
// Integer code: the bounding-box steps that need floating point run in
// dc/dml/dcn20/ inside the FPU sections opened here.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource.h"

#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_abm.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_audio.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_aux.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c_hw.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c_sw.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dccg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dpp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dsc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dwb.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hubp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_mmhubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_mpc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_opp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_optc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/ipp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/inc/irq_service.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/vm_helper.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_gpio.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_clk_src.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hwseq.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

namespace r20 = regs::dcn20;
namespace rh = regs::dcn20_hwseq;
namespace rc = regs::dce11_clk_src;

constexpr u32 kSeg2 = r20::DCN20_SEG2_BASE;
// Sizes the VMID register array in pool_hubbub and bounds the loop that fills the vmid array
// inside dcn20_hubbub, so it must not exceed the length of that array.
constexpr int kNumVmid = 16;
// The MPC is built with this count on each chip variant, also where the capability table lists
// five pipes.
constexpr int kNumMpcc = 6;
constexpr u32 kAuxTimeoutPeriod = 2400;

// Hands out zero-filled memory without running a constructor, so T must be valid as all zero
// bytes, and a member that a creator does not set reads as zero or null. The result is released
// with kfree. The default GFP_KERNEL may sleep, so a caller in atomic context has to pass other
// flags.
template <typename T>
T* zalloc(gfp_t flags = GFP_KERNEL) {
  return static_cast<T*>(kzalloc(sizeof(T), flags));
}

// --- The sequencer's records ------------------------------------------------------

constexpr dcn_hwseq_reg_record make_hwseq_regs() {
  // Starts from all zeros, so a register that is not assigned below keeps address 0.
  dcn_hwseq_reg_record r{};
  r.DC_IP_REQUEST_CNTL = kSeg2 + rh::DC_IP_REQUEST_CNTL;
  for (u32 d = 0; d < static_cast<u32>(DCN_HWSEQ_PG_DOMAINS); ++d) {
    // The power-gating domains have holes, and config and status are tested separately because one
    // may exist without the other. An entry left at 0 means the register does not exist for that
    // domain.
    if (rh::pg_config_exists(d)) r.DOMAIN_PG_CONFIG[d] = kSeg2 + rh::domain_pg_config(d);
    if (rh::pg_domain_exists(d)) r.DOMAIN_PG_STATUS[d] = kSeg2 + rh::domain_pg_status(d);
  }
  // The VGA control registers are consecutive: display 2 is found at D1VGA_CONTROL + 2.
  for (u32 n = 0; n < static_cast<u32>(DCN_HWSEQ_VGA_DISPLAYS); ++n) r.DVGA_CONTROL[n] = kSeg2 + rh::D1VGA_CONTROL + n;
  r.VGA_TEST_CONTROL = kSeg2 + rh::VGA_TEST_CONTROL;
  // Registers of the clock generator block get their address from dccg_reg instead of a plain sum;
  // DISPCLK_FREQ_CHANGE_CNTL below does the same.
  r.REFCLK_CNTL = r20::dccg_reg(kSeg2, r20::DCCG_REFCLK_CNTL);
  r.DCHUBBUB_GLOBAL_TIMER_CNTL = kSeg2 + rh::DCHUBBUB_GLOBAL_TIMER_CNTL;
  r.DIO_MEM_PWR_CTRL = kSeg2 + rh::DIO_MEM_PWR_CTRL;
  r.DCCG_GATE_DISABLE_CNTL = kSeg2 + rh::DCCG_GATE_DISABLE_CNTL;
  r.DCCG_GATE_DISABLE_CNTL2 = kSeg2 + rh::DCCG_GATE_DISABLE_CNTL2;
  r.DCFCLK_CNTL = kSeg2 + rh::DCFCLK_CNTL;
  r.MICROSECOND_TIME_BASE_DIV = kSeg2 + rh::MICROSECOND_TIME_BASE_DIV;
  r.MILLISECOND_TIME_BASE_DIV = kSeg2 + rh::MILLISECOND_TIME_BASE_DIV;
  r.DISPCLK_FREQ_CHANGE_CNTL = r20::dccg_reg(kSeg2, r20::DCCG_DISPCLK_FREQ_CHANGE_CNTL);
  r.RBBMIF_TIMEOUT_DIS = kSeg2 + rh::RBBMIF_TIMEOUT_DIS;
  r.RBBMIF_TIMEOUT_DIS_2 = kSeg2 + rh::RBBMIF_TIMEOUT_DIS_2;
  return r;
}

// The one list feeds both the shift and the mask record, so a field cannot end up in one and be
// absent from the other. A name added here must exist in the register header and as a member of
// both record types, or the build fails.
#define DCN20_HWSEQ_FIELD_LIST(X)                                                                   \
  X(IP_REQUEST_EN) X(DOMAIN_POWER_FORCEON) X(DOMAIN_POWER_GATE) X(DOMAIN_PGFSM_PWR_STATUS)          \
  X(VGA_MODE_ENABLE) X(VGA_TEST_ENABLE) X(VGA_TEST_RENDER_START) X(DCHUBBUB_GLOBAL_TIMER_ENABLE)    \
  X(DCHUBBUB_GLOBAL_TIMER_REFDIV) X(DCFCLK_GATE_DIS)

constexpr dcn_hwseq_field_shift make_hwseq_shift() {
  dcn_hwseq_field_shift s{};
// X(IP_REQUEST_EN) becomes s.IP_REQUEST_EN = static_cast<u8>(rh::IP_REQUEST_EN.shift); the mask
// version below works the same way without the cast.
#define X(f) s.f = static_cast<u8>(rh::f.shift);
  DCN20_HWSEQ_FIELD_LIST(X)
#undef X
  return s;
}
constexpr dcn_hwseq_field_mask make_hwseq_mask() {
  dcn_hwseq_field_mask m{};
#define X(f) m.f = rh::f.mask;
  DCN20_HWSEQ_FIELD_LIST(X)
#undef X
  return m;
}
#undef DCN20_HWSEQ_FIELD_LIST

// Evaluated at compile time and kept in static storage, so the pointers dcn20_hwseq_create stores
// stay valid after it returns.
constexpr dcn_hwseq_reg_record kHwseqRegs = make_hwseq_regs();
constexpr dcn_hwseq_field_shift kHwseqShift = make_hwseq_shift();
constexpr dcn_hwseq_field_mask kHwseqMask = make_hwseq_mask();

// --- Clock sources ------------------------------------------------------------------
//
// The PHY PLLs of DCN 2.0 are the video BIOS's business; the clock source
// programs only the DP DTO of each timing generator (phase and modulo in
// the pool's range, the enable in the DCCG's pixel-rate control).  All six
// PLL sources and the DP source share one record.

constexpr dce110_clk_src_regs make_clk_src_regs() {
  dce110_clk_src_regs r{};
  // Fills the slot of each timing generator up to CLK_SRC_MAX_TG, independent of how many the chip
  // has.
  for (u32 tg = 0; tg < CLK_SRC_MAX_TG; ++tg) {
    r.PHASE[tg] = kSeg2 + rh::dp_dto_phase(tg);
    r.MODULO[tg] = kSeg2 + rh::dp_dto_modulo(tg);
    // One pixel-rate control register per timing generator, in sequence: generator 3 uses
    // DCCG_OTG0_PIXEL_RATE_CNTL + 3.
    r.PIXEL_RATE_CNTL[tg] = r20::dccg_reg(kSeg2, r20::DCCG_OTG0_PIXEL_RATE_CNTL + tg);
  }
  return r;
}

constexpr dce110_clk_src_shift make_clk_src_shift() {
  dce110_clk_src_shift s{};
  s.PLL_REF_DIV_SRC = static_cast<u8>(rc::PLL_REF_DIV_SRC.shift);
  s.DCCG_DEEP_COLOR_CNTL1 = static_cast<u8>(rc::DCCG_DEEP_COLOR_CNTL1.shift);
  s.PHYPLLA_DCCG_DEEP_COLOR_CNTL = static_cast<u8>(rc::PHYPLLA_DCCG_DEEP_COLOR_CNTL.shift);
  s.PHYPLLA_PIXCLK_DOUBLE_RATE_ENABLE = static_cast<u8>(rc::PHYPLLA_PIXCLK_DOUBLE_RATE_ENABLE.shift);
  s.PLL_POST_DIV_PIXCLK = static_cast<u8>(rc::PLL_POST_DIV_PIXCLK.shift);
  s.PLL_REF_DIV = static_cast<u8>(rc::PLL_REF_DIV.shift);
  s.DP_DTO0_PHASE = static_cast<u8>(rc::DP_DTO0_PHASE.shift);
  s.DP_DTO0_MODULO = static_cast<u8>(rc::DP_DTO0_MODULO.shift);
  // The enable bit is described by the DCN 2.0 sequencer header, while the other fields come from
  // the DCE 11 clock source header. The mask builder takes the same split; a shift and a mask from
  // different headers could describe different bits.
  s.DP_DTO0_ENABLE = static_cast<u8>(rh::DP_DTO_ENABLE.shift);
  return s;
}
constexpr dce110_clk_src_mask make_clk_src_mask() {
  dce110_clk_src_mask m{};
  m.PLL_REF_DIV_SRC = rc::PLL_REF_DIV_SRC.mask;
  m.DCCG_DEEP_COLOR_CNTL1 = rc::DCCG_DEEP_COLOR_CNTL1.mask;
  m.PHYPLLA_DCCG_DEEP_COLOR_CNTL = rc::PHYPLLA_DCCG_DEEP_COLOR_CNTL.mask;
  m.PHYPLLA_PIXCLK_DOUBLE_RATE_ENABLE = rc::PHYPLLA_PIXCLK_DOUBLE_RATE_ENABLE.mask;
  m.PLL_POST_DIV_PIXCLK = rc::PLL_POST_DIV_PIXCLK.mask;
  m.PLL_REF_DIV = rc::PLL_REF_DIV.mask;
  m.DP_DTO0_PHASE = rc::DP_DTO0_PHASE.mask;
  m.DP_DTO0_MODULO = rc::DP_DTO0_MODULO.mask;
  m.DP_DTO0_ENABLE = rh::DP_DTO_ENABLE.mask;
  return m;
}
constexpr dce110_clk_src_regs kClkSrcRegs = make_clk_src_regs();
constexpr dce110_clk_src_shift kClkSrcShift = make_clk_src_shift();
constexpr dce110_clk_src_mask kClkSrcMask = make_clk_src_mask();
// Number of PLL sources that may be requested. It only limits the index in
// dcn20_clock_source_create, since there is a single record and nothing is indexed with it.
constexpr u32 kClkSrcRecords = 6;

// --- Block objects with their records ---------------------------------------------------
// The object comes first, so freeing the object frees its records.

struct pool_hubp {
  dcn20_hubp hubp;
  dcn_hubp_registers regs;
  dcn_hubp_shift shift;
  dcn_hubp_mask mask;
};
// Carries only addresses, which differ per instance. Shifts and masks are the same for all
// instances and come from the shared dcn20_dpp_fields; pool_opp and pool_mpc follow the same
// pattern.
struct pool_dpp {
  dcn10_dpp dpp;
  dcn_dpp_registers regs;
};
struct pool_opp {
  dcn10_opp opp;
  dcn_opp_registers regs;
};
// The generator points at the three records beside it, so a pool_optc must not be copied or moved
// as raw bytes: the copy would still refer to the records of the old allocation.
struct pool_optc {
  optc tg;
  dcn_optc_registers regs;
  dcn_optc_shift shift;
  dcn_optc_mask mask;
};
struct pool_mpc {
  dcn10_mpc mpc;
  dcn_mpc_registers regs;
};
// Each VMID has its own addresses but the bit layout is common, hence an array of register records
// with a single shift and mask.
struct pool_hubbub {
  dcn20_hubbub hubbub;
  dcn_hubbub_registers regs;
  dcn_hubbub_shift shift;
  dcn_hubbub_mask mask;
  dcn_vmid_registers vmid_regs[kNumVmid];
  dcn_vmid_shift vmid_shift;
  dcn_vmid_mask vmid_mask;
};
// Field shifts and masks are the shared DCE 11 tables, so only the addresses are kept per engine;
// pool_i2c_hw does likewise.
struct pool_aux {
  dce_aux aux;
  dce110_aux_registers regs;
};
struct pool_i2c_hw {
  dce_i2c_hw hw;
  dce_i2c_registers regs;
};
struct pool_stream_enc {
  dcn10_stream_encoder enc;
  dcn10_stream_enc_registers regs;
  dcn10_enc_shift shift;
  dcn10_enc_mask mask;
};
// PHY, AUX channel and hot-plug registers are separate records because the three are selected
// independently: a link may use PHY 2 with AUX channel 0.
struct pool_link_enc {
  dcn20_link_encoder enc;
  dcn10_link_enc_registers link_regs;
  dcn10_link_enc_aux_registers aux_regs;
  dcn10_link_enc_hpd_registers hpd_regs;
  dcn10_enc_shift shift;
  dcn10_enc_mask mask;
};
// The destruct passes kfree the pointer kept in the pool, for example hubps[i], which is
// &p->hubp.base. That only releases the whole allocation if each step down to the base member lies
// at offset 0. These checks pin the outermost step, so a record moved ahead of its object stops
// the build instead of corrupting the heap.
static_assert(__builtin_offsetof(pool_hubp, hubp) == 0 && __builtin_offsetof(pool_dpp, dpp) == 0 &&
              __builtin_offsetof(pool_opp, opp) == 0 && __builtin_offsetof(pool_optc, tg) == 0 &&
              __builtin_offsetof(pool_mpc, mpc) == 0 && __builtin_offsetof(pool_hubbub, hubbub) == 0 &&
              __builtin_offsetof(pool_aux, aux) == 0 && __builtin_offsetof(pool_i2c_hw, hw) == 0 &&
              __builtin_offsetof(pool_stream_enc, enc) == 0 && __builtin_offsetof(pool_link_enc, enc) == 0);

// One feature set for all link encoders, whichever PHY they drive.
constexpr encoder_feature_support kLinkEncFeatures = {
    .flags = ENCODER_FEATURE_HBR2 | ENCODER_FEATURE_HBR3 | ENCODER_FEATURE_TPS3_CAPABLE | ENCODER_FEATURE_TPS4_CAPABLE,
    .max_hdmi_deep_color = COLOR_DEPTH_121212,
    .max_hdmi_pixel_clock = 600000,
    .hdmi_ycbcr420_supported = true,
    .dp_ycbcr420_supported = true,
    .fec_supported = true,
    .reserved = false,
};

}  // namespace

// Separate objects with the same values as the constants above, under names without internal
// linkage's k prefix. The creators in this file point at the k constants, so compare contents, not
// addresses. constinit guarantees that no code has to run at start-up to fill them.
constinit const dcn_hwseq_reg_record dcn20_hwseq_regs = kHwseqRegs;
constinit const dcn_hwseq_field_shift dcn20_hwseq_shift = kHwseqShift;
constinit const dcn_hwseq_field_mask dcn20_hwseq_mask = kHwseqMask;
constinit const dce110_clk_src_regs dcn20_clk_src_regs = kClkSrcRegs;
constinit const dce110_clk_src_shift dcn20_clk_src_shift = kClkSrcShift;
constinit const dce110_clk_src_mask dcn20_clk_src_mask = kClkSrcMask;

// --- Chips ----------------------------------------------------------------------------------

constexpr resource_caps dcn20_res_cap_ziza10 = {
    .num_timing_generator = 6,
    .num_opp = 6,
    .num_video_plane = 6,
    .num_audio = 7,
    .num_stream_encoder = 6,
    .num_pll = 6,
    .num_dwb = 1,
    .num_ddc = 6,
    .num_vmid = 16,
    .num_dsc = 6,
};
// One fewer of each pipe resource than Ziza 10, with the same 16 VMIDs and single writeback unit.
// The five stream encoders are not numbered consecutively in hardware; dcn20_stream_encoder_create
// does the mapping.
constexpr resource_caps dcn20_res_cap_ziza14 = {
    .num_timing_generator = 5,
    .num_opp = 5,
    .num_video_plane = 5,
    .num_audio = 6,
    .num_stream_encoder = 5,
    .num_pll = 5,
    .num_dwb = 1,
    .num_ddc = 5,
    .num_vmid = 16,
    .num_dsc = 5,
};

// Splits the internal revision into ranges: 19 gives Ziza 12, 20 and 254 give Ziza 14. Values
// outside both ranges, such as 5 or 255, fall back to Ziza 10, so an unknown revision still gets
// an answer and there is no error value to test for.
dcn20_chip dcn20_chip_of(u32 rev) {
  if (rev >= 20 && rev <= 254) return DCN20_ZIZA14;
  if (rev >= 10 && rev <= 19) return DCN20_ZIZA12;
  return DCN20_ZIZA10;
}

// --- Block creators -------------------------------------------------------------------------

clock_source* dcn20_clock_source_create(dc_context* ctx, dc_bios* bios, clock_source_id id, u32 regs_index,
                                        bool dp_clk_src) {
  // Checked before the allocation, so an index of 6 or more returns null with nothing to undo.
  if (regs_index >= kClkSrcRecords) return nullptr;
  auto* cs = zalloc<clock_source>();
  if (!cs) return nullptr;
  if (dcn20_clk_src_construct(cs, ctx, bios, id, &kClkSrcRegs, &kClkSrcShift, &kClkSrcMask)) {
    cs->dp_clk_src = dp_clk_src;
    return cs;
  }
  // A construct that fails part way may already have attached spread-spectrum tables, and they are
  // reachable only through cs, so they go before the object itself.
  dce110_clk_src_release_ss_tables(cs);
  kfree(cs);
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn20_clock_source_create", __LINE__);
  return nullptr;
}

// Accepts a null slot and clears the slot afterwards, which makes a second call harmless and lets
// the destruct walk its whole array without checking entries. The tables must be released first
// because the object holds the way to them.
void dcn20_clock_source_destroy(clock_source** clk_src) {
  if (!clk_src || !*clk_src) return;
  dce110_clk_src_release_ss_tables(*clk_src);
  kfree(*clk_src);
  *clk_src = nullptr;
}

hubp* dcn20_hubp_create(dc_context* ctx, u32 inst) {
  if (inst >= r20::HUBP_COUNT) return nullptr;
  auto* p = zalloc<pool_hubp>();
  if (!p) return nullptr;
  dcn20_hubp_regs_init(&p->regs, kSeg2, inst);
  dcn20_hubp_shift_mask_init(&p->shift, &p->mask);
  // This construct can report failure, and then p is freed here together with its records. On
  // success the caller owns the result through the inner base pointer.
  if (hubp2_construct(&p->hubp, ctx, inst, &p->regs, &p->shift, &p->mask)) return &p->hubp.base;
  kfree(p);
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn20_hubp_create", __LINE__);
  return nullptr;
}

// The DCN 2.0 input pixel processor keeps only its destroy operation; its
// cursor registers are the HUBP's, so its records stay empty.
input_pixel_processor* dcn20_ipp_create(dc_context* ctx, u32 inst) {
  // Static storage matters: the pointers are handed to the construct, and plain locals would be
  // gone once this function returns. Being shared and constant, the records also need no pool
  // struct around the object.
  static constexpr dcn10_ipp_registers kNoRegs = {};
  static constexpr dcn10_ipp_shift kNoShift = {};
  static constexpr dcn10_ipp_mask kNoMask = {};
  auto* ipp = zalloc<dcn10_ipp>();
  if (!ipp) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn20_ipp_create", __LINE__);
    return nullptr;
  }
  dcn20_ipp_construct(ipp, ctx, static_cast<int>(inst), &kNoRegs, &kNoShift, &kNoMask);
  return &ipp->base;
}

dpp* dcn20_dpp_create(dc_context* ctx, u32 inst) {
  // Limits inst to the slots of the pool's pipe arrays; it does not test how many pipes the chip
  // variant really has.
  if (inst >= MAX_PIPES) return nullptr;
  auto* p = zalloc<pool_dpp>();
  if (!p) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn20_dpp_create", __LINE__);
    return nullptr;
  }
  dcn20_dpp_regs_init(&p->regs, kSeg2, inst);
  dpp2_construct(&p->dpp, ctx, inst, &p->regs, &dcn20_dpp_fields);
  return &p->dpp.base;
}

output_pixel_processor* dcn20_opp_create(dc_context* ctx, u32 inst) {
  if (inst >= MAX_PIPES) return nullptr;
  auto* p = zalloc<pool_opp>();
  if (!p) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn20_opp_create", __LINE__);
    return nullptr;
  }
  dcn20_opp_regs_init(&p->regs, kSeg2, inst);
  dcn20_opp_construct(&p->opp, ctx, inst, &p->regs, &dcn20_opp_fields);
  return &p->opp.base;
}

timing_generator* dcn20_timing_generator_create(dc_context* ctx, u32 inst) {
  if (inst >= r20::OTG_COUNT) return nullptr;
  auto* p = zalloc<pool_optc>();
  if (!p) return nullptr;
  dcn20_optc_regs_init(&p->regs, kSeg2, inst);
  dcn20_optc_shift_mask_init(&p->shift, &p->mask);
  // optc2_construct takes no context, instance or record arguments, so these five fields have to
  // be in place before it is called.
  p->tg.base.inst = static_cast<int>(inst);
  p->tg.base.ctx = ctx;
  p->tg.tg_regs = &p->regs;
  p->tg.tg_shift = &p->shift;
  p->tg.tg_mask = &p->mask;
  optc2_construct(&p->tg);
  return &p->tg.base;
}

dce_aux* dcn20_aux_engine_create(dc_context* ctx, u32 inst) {
  if (inst >= MAX_DDC) return nullptr;
  auto* p = zalloc<pool_aux>();
  if (!p) return nullptr;
  p->regs = dce110_aux_regs(inst);
  // Read once and passed by value, so the capability must be settled before the AUX engines are
  // created; a later change does not reach this engine through here. Without a context or dc the
  // extended timeout is off.
  const bool ext_timeout = ctx && ctx->dc ? ctx->dc->caps.extended_aux_timeout_support : false;
  dce110_aux_engine_construct(&p->aux, ctx, inst, kAuxTimeoutPeriod, &p->regs, &dce110_aux_mask, &dce110_aux_shift,
                              ext_timeout);
  return &p->aux;
}

dce_i2c_hw* dcn20_i2c_hw_create(dc_context* ctx, u32 inst) {
  if (inst >= MAX_DDC) return nullptr;
  auto* p = zalloc<pool_i2c_hw>();
  if (!p) return nullptr;
  p->regs = dce110_i2c_hw_regs(inst);
  // The line's DDC setup and speed sit with the DCN 2.0 GPIO block; the
  // time base is the sequencer's.
  p->regs.SETUP = regs::dcn20_gpio::mmDC_I2C_DDC1_SETUP + 2 * inst;
  p->regs.SPEED = regs::dcn20_gpio::mmDC_I2C_DDC1_SETUP + 2 * inst + 1;
  p->regs.MICROSECOND_TIME_BASE_DIV = kSeg2 + rh::MICROSECOND_TIME_BASE_DIV;
  dce_i2c_hw_construct(&p->hw, ctx, inst, &p->regs, &dce110_i2c_shift, &dce110_i2c_mask);
  return &p->hw;
}

mpc* dcn20_mpc_create(dc_context* ctx) {
  auto* p = zalloc<pool_mpc>();
  if (!p) return nullptr;
  dcn20_mpc_regs_init(&p->regs, kSeg2, kNumMpcc, kNumMpcc);
  dcn20_mpc_construct(&p->mpc, ctx, &p->regs, &dcn20_mpc_fields, kNumMpcc);
  return &p->mpc.base;
}

hubbub* dcn20_hubbub_create(dc_context* ctx) {
  auto* p = zalloc<pool_hubbub>();
  if (!p) return nullptr;
  dcn20_hubbub_regs_init(&p->regs, kSeg2);
  dcn20_hubbub_shift_mask_init(&p->shift, &p->mask);
  hubbub2_construct(&p->hubbub, ctx, &p->regs, &p->shift, &p->mask);
  dcn20_vmid_shift_mask_init(&p->vmid_shift, &p->vmid_mask);
  // Gives each VMID object embedded in the hubbub its own addresses and the common shift and mask.
  // All the pointers lead into this same allocation, so the VMIDs need no release of their own.
  for (int i = 0; i < kNumVmid; ++i) {
    dcn20_vmid_regs_init(&p->vmid_regs[i], kSeg2, static_cast<u32>(i));
    dcn20_vmid& vmid = p->hubbub.vmid[i];
    vmid.ctx = ctx;
    vmid.regs = &p->vmid_regs[i];
    vmid.shifts = &p->vmid_shift;
    vmid.masks = &p->vmid_mask;
  }
  return &p->hubbub.hb.base;
}

// A DSC encoder with its register records in one allocation (the block
// first, so the pool's kfree of the block frees them too).
struct pool_dsc {
  dcn20_dsc dsc;
  dcn20_dsc_registers regs;
  dcn20_dsc_shift shift;
  dcn20_dsc_mask mask;
};

// Takes inst as given, so keeping it within the chip's encoders is up to the caller. Null means
// only that memory ran out.
display_stream_compressor* dcn20_dsc_create(dc_context* ctx, u32 inst) {
  auto* p = zalloc<pool_dsc>();
  if (!p) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn20_dsc_create", __LINE__);
    return nullptr;
  }
  dcn20_dsc_regs_init(&p->regs, kSeg2, inst);
  dcn20_dsc_shift_mask_init(&p->shift, &p->mask);
  dsc2_construct(&p->dsc, ctx, static_cast<int>(inst), &p->regs, &p->shift, &p->mask);
  return &p->dsc.base;
}

// Safe on an empty slot, so the destruct can call it for all MAX_PIPES entries even if the chip
// has fewer encoders.
void dcn20_dsc_destroy(display_stream_compressor** dsc) {
  if (!dsc || !*dsc) return;
  kfree(*dsc);
  *dsc = nullptr;
}

// A writeback unit with its register records in one allocation (the
// block first, so the pool's kfree of the block frees them too).
struct pool_dwbc {
  dcn20_dwbc dwbc;
  dcn20_dwbc_registers regs;
  dcn20_dwbc_shift shift;
  dcn20_dwbc_mask mask;
};
// Arranged like pool_dwbc, for the memory interface side of writeback; the pool frees it through
// its mcif_wb pointer.
struct pool_mcif_wb {
  dcn20_mmhubbub mcif;
  dcn20_mmhubbub_registers regs;
  dcn20_mmhubbub_shift shift;
  dcn20_mmhubbub_mask mask;
};
static_assert(__builtin_offsetof(pool_dwbc, dwbc) == 0 && __builtin_offsetof(pool_mcif_wb, mcif) == 0);

dwbc* dcn20_dwbc_unit_create(dc_context* ctx, u32 inst) {
  auto* p = zalloc<pool_dwbc>();
  if (!p) return nullptr;
  dcn20_dwbc_regs_init(&p->regs, kSeg2, inst);
  dcn20_dwbc_shift_mask_init(&p->shift, &p->mask);
  dwb2_construct(&p->dwbc, ctx, &p->regs, &p->shift, &p->mask, static_cast<int>(inst));
  return &p->dwbc.base;
}

mcif_wb* dcn20_mcif_wb_unit_create(dc_context* ctx, u32 inst) {
  auto* p = zalloc<pool_mcif_wb>();
  if (!p) return nullptr;
  dcn20_mmhubbub_regs_init(&p->regs, kSeg2, inst);
  dcn20_mmhubbub_shift_mask_init(&p->shift, &p->mask);
  mmhubbub2_construct(&p->mcif, ctx, &p->regs, &p->shift, &p->mask, static_cast<int>(inst));
  return &p->mcif.base;
}

// Reads the count from res_cap, so that must be set before the call; without it the count is 0 and
// the function succeeds having created nothing. On failure the units already made stay in the
// pool, where dcn20_resource_destruct finds and frees them.
bool dcn20_dwbc_create(dc_context* ctx, resource_pool* pool) {
  const int count = pool->res_cap ? pool->res_cap->num_dwb : 0;
  for (int i = 0; i < count && i < static_cast<int>(MAX_DWB_PIPES); ++i) {
    pool->dwbc[i] = dcn20_dwbc_unit_create(ctx, static_cast<u32>(i));
    if (!pool->dwbc[i]) {
      DRM_ERROR("DC: failed to create dwbc20!\n");
      return false;
    }
  }
  return true;
}

bool dcn20_mmhubbub_create(dc_context* ctx, resource_pool* pool) {
  const int count = pool->res_cap ? pool->res_cap->num_dwb : 0;
  // A pool without writeback units draws a warning once but is still a success, so construction
  // goes on. dcn20_dwbc_create accepts the same case silently.
  if (count <= 0) {
    WARN_ON_ONCE(true);
    return true;
  }
  for (int i = 0; i < count && i < static_cast<int>(MAX_DWB_PIPES); ++i) {
    pool->mcif_wb[i] = dcn20_mcif_wb_unit_create(ctx, static_cast<u32>(i));
    if (!pool->mcif_wb[i]) {
      DRM_ERROR("DC: failed to create mcif_wb20!\n");
      return false;
    }
  }
  return true;
}

// --- The create table's entries -------------------------------------------------------------

void dcn20_read_dce_straps(dc_context* ctx, resource_straps* straps) {
  // Only the audio strap is extracted: the mask isolates the field and the shift brings it down to
  // bit 0.
  const u32 v = dm_read_reg(ctx, rh::mmDC_PINSTRAPS, "dcn20_read_dce_straps");
  straps->dc_pinstraps_audio = (v & rh::DC_PINSTRAPS_AUDIO.mask) >> rh::DC_PINSTRAPS_AUDIO.shift;
}

audio* dcn20_create_audio(dc_context* ctx, unsigned int inst) {
  // The audio endpoints keep the DCE 11 layout on DCN 2.0.
  dce_pool_desc desc{};
  desc.dce6_pixel_blocks = false;
  return dce_pool_audio_create(ctx, &desc, inst);
}

stream_encoder* dcn20_stream_encoder_create(engine_id eng_id, dc_context* ctx) {
  // Ziza 14 has no fourth DIG: its engines from 3 on are the next ones.
  int id = static_cast<int>(eng_id);
  // With five encoders on Ziza 14, engines 0, 1 and 2 keep their number while 3 becomes 4 and 4
  // becomes 5. The range check comes after this step because it has to judge the shifted number,
  // which is also the one the encoder is constructed with.
  if (ctx && dcn20_chip_of(ctx->asic_id.hw_internal_rev) == DCN20_ZIZA14 && id > 2) ++id;
  if (id < 0 || id >= static_cast<int>(r20::DIG_COUNT)) return nullptr;
  auto* p = zalloc<pool_stream_enc>();
  if (!p) return nullptr;
  dcn20_stream_enc_regs_init(&p->regs, kSeg2, static_cast<u32>(id));
  dcn10_enc_shift_mask_init(&p->shift, &p->mask);
  dcn20_stream_encoder_construct(&p->enc, ctx, ctx ? ctx->dc_bios : nullptr, static_cast<engine_id>(id), &p->regs,
                                 &p->shift, &p->mask);
  return &p->enc.base;
}

dce_hwseq* dcn20_hwseq_create(dc_context* ctx) {
  auto* hws = zalloc<dce_hwseq>();
  if (!hws) return nullptr;
  hws->ctx = ctx;
  // The casts only satisfy the member types of dce_hwseq. What lies behind the pointers are the
  // DCN records, so code reading them must cast back to dcn_hwseq_reg_record and its companions
  // before touching a field.
  hws->regs = reinterpret_cast<const dce_hwseq_registers*>(&kHwseqRegs);
  hws->shifts = reinterpret_cast<const dce_hwseq_shift*>(&kHwseqShift);
  hws->masks = reinterpret_cast<const dce_hwseq_mask*>(&kHwseqMask);
  return hws;
}

// --- The pool table's creators -----------------------------------------------------------------

panel_cntl* dcn20_panel_cntl_create(const panel_cntl_init_data* init_data) {
  // One panel sequencer on the DCE 11 layout serves every instance.
  return dce_panel_cntl_create(init_data);
}

link_encoder* dcn20_link_encoder_create(const encoder_init_data* enc_init_data) {
  if (!enc_init_data) return nullptr;
  auto* p = zalloc<pool_link_enc>();
  if (!p) return nullptr;
  u32 phy = static_cast<u32>(enc_init_data->transmitter);
  // The cast to unsigned turns a negative transmitter into a huge number (-1 becomes 4294967295),
  // so one comparison catches both ends. An unknown transmitter is warned about and given the
  // registers of PHY 0 rather than refused.
  if (phy > 5) {
    WARN_ON_ONCE(true);
    phy = 0;
  }
  // The AUX channel and hot-plug line are values of the board's object
  // table: one outside the engine's six takes the first.
  u32 aux = static_cast<u32>(enc_init_data->channel);
  // The fallback changes only which registers are looked up. enc_init_data goes to the construct
  // unmodified, so the encoder still sees the channel and hot-plug source it was given.
  aux = aux < r20::AUX_COUNT ? aux : 0;
  u32 hpd = static_cast<u32>(enc_init_data->hpd_source);
  hpd = hpd < r20::HPD_COUNT ? hpd : 0;
  dcn20_link_enc_regs_init(&p->link_regs, kSeg2, phy);
  dcn20_link_enc_aux_regs_init(&p->aux_regs, kSeg2, aux);
  dcn10_link_enc_hpd_regs_init(&p->hpd_regs, kSeg2, hpd);
  dcn10_enc_shift_mask_init(&p->shift, &p->mask);
  dcn20_link_encoder_construct(&p->enc, enc_init_data, &kLinkEncFeatures, &p->link_regs, &p->aux_regs, &p->hpd_regs,
                               &p->shift, &p->mask);
  return &p->enc.enc10.base;
}

bool dcn20_get_dcc_compression_cap(const dc* dc, const dc_dcc_surface_param* input, dc_surface_dcc_cap* output) {
  // Each link is tested because the query may come for a pool without a hubbub or for a hubbub
  // without this operation. The answer is then false and output is left untouched, so callers must
  // look at the result first.
  if (!dc || !dc->res_pool || !dc->res_pool->hubbub || !dc->res_pool->hubbub->funcs ||
      !dc->res_pool->hubbub->funcs->get_dcc_compression_cap)
    return false;
  return dc->res_pool->hubbub->funcs->get_dcc_compression_cap(dc->res_pool->hubbub, input, output);
}

// --- Destruct ------------------------------------------------------------------------------------

void dcn20_resource_destruct(resource_pool* pool) {
  if (!pool) return;
  // The loops here run over the full arrays and not the stored counts, because a half-built pool
  // may hold objects its counts do not cover yet. Empty slots cost nothing, as kfree ignores null.
  for (u32 i = 0; i < MAX_STREAM_ENCODERS; ++i) {
    kfree(pool->stream_enc[i]);
    pool->stream_enc[i] = nullptr;
  }
  // Counts are zeroed along with the slots so that a later walk by count does not meet the emptied
  // entries.
  pool->stream_enc_count = 0;
  for (u32 i = 0; i < MAX_PIPES; ++i) dcn20_dsc_destroy(&pool->dscs[i]);
  kfree(pool->mpc);
  pool->mpc = nullptr;
  kfree(pool->hubbub);
  pool->hubbub = nullptr;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    kfree(pool->dpps[i]);
    pool->dpps[i] = nullptr;
    if (pool->ipps[i]) {
      // The operation receives the address of the slot, and the kfree after it uses whatever the
      // slot then holds. An ipp_destroy that frees the object must therefore also clear the slot,
      // or the memory would be freed twice. The same contract applies to opp_destroy below.
      if (pool->ipps[i]->funcs && pool->ipps[i]->funcs->ipp_destroy) pool->ipps[i]->funcs->ipp_destroy(&pool->ipps[i]);
      kfree(pool->ipps[i]);
      pool->ipps[i] = nullptr;
    }
    kfree(pool->hubps[i]);
    pool->hubps[i] = nullptr;
    // There is one interrupt service for the pool, not one per pipe. The first pass destroys it,
    // and the later passes skip it as long as the destroy call clears the pointer.
    if (pool->irqs) dal_irq_service_destroy(&pool->irqs);
  }
  for (u32 i = 0; i < MAX_DDC; ++i) {
    // AUX engines go through their own destroy function, whereas the hardware and software I2C
    // objects of the same line are plain allocations.
    if (pool->engines[i]) dce_aux_engine_destroy(&pool->engines[i]);
    kfree(pool->hw_i2cs[i]);
    pool->hw_i2cs[i] = nullptr;
    kfree(pool->sw_i2cs[i]);
    pool->sw_i2cs[i] = nullptr;
  }
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    if (pool->opps[i]) {
      if (pool->opps[i]->funcs && pool->opps[i]->funcs->opp_destroy) pool->opps[i]->funcs->opp_destroy(&pool->opps[i]);
      kfree(pool->opps[i]);
      pool->opps[i] = nullptr;
    }
    kfree(pool->timing_generators[i]);
    pool->timing_generators[i] = nullptr;
  }
  pool->timing_generator_count = 0;
  for (u32 i = 0; i < MAX_DWB_PIPES; ++i) {
    kfree(pool->dwbc[i]);
    pool->dwbc[i] = nullptr;
    kfree(pool->mcif_wb[i]);
    pool->mcif_wb[i] = nullptr;
  }
  for (u32 i = 0; i < MAX_AUDIOS; ++i) {
    audio* a = pool->audios[i];
    if (!a) continue;
    // An audio object with a destroy operation is released by that operation alone; kfree is only
    // for one without it. Doing both would risk a double free. The slot is cleared after either
    // path.
    if (a->funcs && a->funcs->destroy)
      a->funcs->destroy(&pool->audios[i]);
    else
      kfree(a);
    pool->audios[i] = nullptr;
  }
  pool->audio_count = 0;
  for (u32 i = 0; i < MAX_CLOCK_SOURCES; ++i) dcn20_clock_source_destroy(&pool->clock_sources[i]);
  pool->clk_src_count = 0;
  // The DP clock source is owned separately from the array above. It must not also be stored
  // there: the loop clears only its own slot, and this call would free the object again.
  dcn20_clock_source_destroy(&pool->dp_clock_source);
  if (pool->abm) dce_abm_destroy(&pool->abm);
  if (pool->dmcu) dce_dmcu_destroy(&pool->dmcu);
  if (pool->dccg) dccg2_destroy(&pool->dccg);
  // Released with a bare kfree, so this must be an allocation of its own or null.
  kfree(pool->pp_smu);
  pool->pp_smu = nullptr;
  if (pool->oem_device) dal_ddc_service_destroy(&pool->oem_device);
}

// Empties the pool before freeing it, since the pointers to the blocks live inside it. The
// caller's pointer ends up null and a repeated call does nothing.
void dcn20_destroy_resource_pool(resource_pool** pool) {
  if (!pool || !*pool) return;
  dcn20_resource_destruct(*pool);
  kfree(*pool);
  *pool = nullptr;
}

}  // namespace orv
