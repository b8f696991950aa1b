// The DCN 2.1 resource pool: the register records the pool hands to its
// blocks, the block creators, the creators of the pool tables and the
// destruct.  Integer code; the floating-point steps are in dc/dml/dcn21/.
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_resource.h"

#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_abm.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_audio.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_aux.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c_hw.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c_sw.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_abm.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_psr.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dpp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dsc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_mpc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_opp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_optc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/inc/irq_service.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_gpio.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_clk_src.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hwseq.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn21_hwseq.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn21_resource.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

namespace r20 = regs::dcn20;
namespace r21 = regs::dcn21;
namespace rh = regs::dcn20_hwseq;
namespace rh21 = regs::dcn21_hwseq;
namespace rc = regs::dce11_clk_src;

// Segment base added to the register offsets below and handed to the DCN 2.x register
// initialisers, so the records end up holding complete register addresses.
constexpr u32 kSeg2 = r21::SEG2_BASE;
// Sizes the VMID records in pool_hubbub and bounds the loop that fills them. It has to agree with
// num_vmid in dcn21_res_cap, also 16.
constexpr int kNumVmid = 16;
constexpr int kNumMpcc = 6;
constexpr u32 kMetaPitchAlign = 1024;

// Returns zeroed memory, or null on failure, and does not sleep because of GFP_ATOMIC. No
// constructor runs, so a type used here must be valid when all its bytes are zero, and kfree is
// enough to release it.
template <typename T>
T* zalloc() {
  return static_cast<T*>(kzalloc(sizeof(T), GFP_ATOMIC));
}

// --- The sequencer's records ------------------------------------------------------

constexpr dcn_hwseq_reg_record make_hwseq_regs() {
  // Starts from zero, so a register that is not assigned below reads as address 0 in the record.
  dcn_hwseq_reg_record r{};
  r.DC_IP_REQUEST_CNTL = kSeg2 + rh::DC_IP_REQUEST_CNTL;
  for (u32 d = 0; d < static_cast<u32>(DCN_HWSEQ_PG_DOMAINS); ++d) {
    // Configuration and status are tested separately, so a domain that lacks one of the two
    // registers keeps 0 in that slot and still gets the other.
    if (rh::pg_config_exists(d)) r.DOMAIN_PG_CONFIG[d] = kSeg2 + rh::domain_pg_config(d);
    if (rh::pg_domain_exists(d)) r.DOMAIN_PG_STATUS[d] = kSeg2 + rh::domain_pg_status(d);
  }
  // The VGA control registers are taken as consecutive: display 0 uses D1VGA_CONTROL itself and
  // display 2 uses D1VGA_CONTROL + 2.
  for (u32 n = 0; n < static_cast<u32>(DCN_HWSEQ_VGA_DISPLAYS); ++n) r.DVGA_CONTROL[n] = kSeg2 + rh::D1VGA_CONTROL + n;
  r.VGA_TEST_CONTROL = kSeg2 + rh::VGA_TEST_CONTROL;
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
  // The page-table base pair comes from the DCN 2.1 register set, unlike the other sequencer
  // registers above, which use the DCN 2.0 definitions.
  r.VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_HI32 = kSeg2 + rh21::VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_HI32;
  r.VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_LO32 = kSeg2 + rh21::VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_LO32;
  return r;
}


// Built at compile time and kept in static storage, so the pointer that dcn21_hwseq_create stores
// stays valid and is not freed with the sequencer object.
constexpr dcn_hwseq_reg_record kHwseqRegs = make_hwseq_regs();
// The field records are the DCN 2.0 sequencer's.
constexpr const dcn_hwseq_field_shift& kHwseqShift = dcn20_hwseq_shift;
constexpr const dcn_hwseq_field_mask& kHwseqMask = dcn20_hwseq_mask;

// --- Clock sources ----------------------------------------------------------------
// The PHY PLLs are the video BIOS's business; a clock source programs the
// DP DTO of each timing generator.  All sources share one record.

// The DP DTOs' records are the DCN 2.0 pool's.
constexpr const dce110_clk_src_regs& kClkSrcRegs = dcn20_clk_src_regs;
constexpr const dce110_clk_src_shift& kClkSrcShift = dcn20_clk_src_shift;
constexpr const dce110_clk_src_mask& kClkSrcMask = dcn20_clk_src_mask;

// --- Block objects with their records ---------------------------------------------------
// The object comes first, so freeing the object frees its records.

struct pool_dpp {
  dcn10_dpp dpp;
  dcn_dpp_registers regs;
};
// Carries no shift or mask record, because the creator passes the shared dcn20_opp_fields; the DPP
// and MPC wrappers work the same way.
struct pool_opp {
  dcn10_opp opp;
  dcn_opp_registers regs;
};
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
struct pool_hubbub {
  dcn21_hubbub hubbub;
  dcn_hubbub_registers regs;
  dcn_hubbub_shift shift;
  dcn_hubbub_mask mask;
  // One register record per VMID, with a single shift and mask record for all of them. The vmid
  // entries inside the hubbub object point into this array, so both have to share one allocation.
  dcn_vmid_registers vmid_regs[kNumVmid];
  dcn_vmid_shift vmid_shift;
  dcn_vmid_mask vmid_mask;
};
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
// The encoder keeps pointers to the five records that follow it, so the block must not be copied
// or moved after the construct.
struct pool_link_enc {
  dcn21_link_encoder enc;
  dcn21_link_enc_registers link_regs;
  dcn10_link_enc_aux_registers aux_regs;
  dcn10_link_enc_hpd_registers hpd_regs;
  dcn21_enc_shift shift;
  dcn21_enc_mask mask;
};
struct pool_dsc {
  dcn20_dsc dsc;
  dcn20_dsc_registers regs;
  dcn20_dsc_shift shift;
  dcn20_dsc_mask mask;
};
// The creators hand out a pointer to the object and the destruct passes that pointer to kfree,
// which needs the address the allocation started at. A record placed before the object would break
// this. The check covers the wrappers' first members, not the bases nested deeper inside the
// objects.
static_assert(__builtin_offsetof(pool_dpp, dpp) == 0 && __builtin_offsetof(pool_opp, opp) == 0 &&
              __builtin_offsetof(pool_optc, tg) == 0 && __builtin_offsetof(pool_mpc, mpc) == 0 &&
              __builtin_offsetof(pool_hubbub, hubbub) == 0 && __builtin_offsetof(pool_aux, aux) == 0 &&
              __builtin_offsetof(pool_i2c_hw, hw) == 0 && __builtin_offsetof(pool_stream_enc, enc) == 0 &&
              __builtin_offsetof(pool_link_enc, enc) == 0 && __builtin_offsetof(pool_dsc, dsc) == 0);

// Flags 0x0F (HBR2, HBR3 and the two training-pattern capabilities), HDMI
// deep colour 4 (12 bits), 600 MHz HDMI, the three flag bytes set and the
// fourth clear.
constexpr encoder_feature_support kLinkEncFeatures = {
    .flags = ENCODER_FEATURE_HBR2 | ENCODER_FEATURE_HBR3 | ENCODER_FEATURE_TPS3_CAPABLE | ENCODER_FEATURE_TPS4_CAPABLE,
    .max_hdmi_deep_color = COLOR_DEPTH_121212,
    .max_hdmi_pixel_clock = 600000,
    .hdmi_ycbcr420_supported = true,
    .dp_ycbcr420_supported = true,
    .fec_supported = true,
    .reserved = false,
};
static_assert(kLinkEncFeatures.flags == 0x0F && kLinkEncFeatures.max_hdmi_deep_color == 4);

}  // namespace

// The counts differ per block: there are five stream encoders but four timing generators, and only
// three DSC engines, so four active streams cannot each have a DSC of their own.
constexpr resource_caps dcn21_res_cap = {
    .num_timing_generator = 4,
    .num_opp = 4,
    .num_video_plane = 4,
    .num_audio = 4,
    .num_stream_encoder = 5,
    .num_pll = 5,
    .num_dwb = 1,
    .num_ddc = 5,
    .num_vmid = 16,
    .num_dsc = 3,
};

// Returns the masked bits in their register position, without a shift.
u32 dcn21_read_pipe_fuses(dc_context* ctx) {
  return dm_read_reg(ctx, r21::mmCC_DC_PIPE_DIS, "read_pipe_fuses") & r21::DC_PIPE_DIS_MASK;
}

// --- Block creators -------------------------------------------------------------------------

clock_source* dcn21_clock_source_create(dc_context* ctx, dc_bios* bios, clock_source_id id, u32 regs_index,
                                        bool dp_clk_src) {
  (void)regs_index;   // every source programs through the one shared record
  auto* cs = zalloc<clock_source>();
  if (!cs) return nullptr;
  // On success the source goes straight to the caller, which owns it from then on; the lines after
  // this block are the failure path.
  if (dcn20_clk_src_construct(cs, ctx, bios, id, &kClkSrcRegs, &kClkSrcShift, &kClkSrcMask)) {
    cs->dp_clk_src = dp_clk_src;
    return cs;
  }
  // Tables that the construct may already have attached are released before the source, since
  // their pointers are lost once the object is freed.
  dce110_clk_src_release_ss_tables(cs);
  kfree(cs);
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn21_clock_source_create", __LINE__);
  return nullptr;
}

output_pixel_processor* dcn21_opp_create(dc_context* ctx, u32 inst) {
  auto* p = zalloc<pool_opp>();
  if (!p) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn21_opp_create", __LINE__);
    return nullptr;
  }
  dcn20_opp_regs_init(&p->regs, kSeg2, inst);
  dcn20_opp_construct(&p->opp, ctx, inst, &p->regs, &dcn20_opp_fields);
  // The caller gets the embedded base, not the wrapper. The destruct later frees the registers
  // along with it through the same address.
  return &p->opp.base;
}

timing_generator* dcn21_timing_generator_create(dc_context* ctx, u32 inst) {
  auto* p = zalloc<pool_optc>();
  if (!p) return nullptr;
  dcn20_optc_regs_init(&p->regs, kSeg2, inst);
  dcn20_optc_shift_mask_init(&p->shift, &p->mask);
  // optc2_construct receives nothing but the object, so the instance, the context and the three
  // records have to be in place before the call.
  p->tg.base.inst = static_cast<int>(inst);
  p->tg.base.ctx = ctx;
  p->tg.tg_regs = &p->regs;
  p->tg.tg_shift = &p->shift;
  p->tg.tg_mask = &p->mask;
  optc2_construct(&p->tg);
  return &p->tg.base;
}

mpc* dcn21_mpc_create(dc_context* ctx) {
  auto* p = zalloc<pool_mpc>();
  if (!p) return nullptr;
  // The record is initialised for the same number of MPCCs that the construct is told about below;
  // the two must not drift apart.
  dcn20_mpc_regs_init(&p->regs, kSeg2, kNumMpcc, kNumMpcc);
  dcn20_mpc_construct(&p->mpc, ctx, &p->regs, &dcn20_mpc_fields, kNumMpcc);
  return &p->mpc.base;
}

display_stream_compressor* dcn21_dsc_create(dc_context* ctx, u32 inst) {
  auto* p = zalloc<pool_dsc>();
  if (!p) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn21_dsc_create", __LINE__);
    return nullptr;
  }
  dcn20_dsc_regs_init(&p->regs, kSeg2, inst);
  dcn20_dsc_shift_mask_init(&p->shift, &p->mask);
  dsc2_construct(&p->dsc, ctx, static_cast<int>(inst), &p->regs, &p->shift, &p->mask);
  return &p->dsc.base;
}

dce_i2c_hw* dcn21_i2c_hw_create(dc_context* ctx, u32 inst) {
  auto* p = zalloc<pool_i2c_hw>();
  if (!p) return nullptr;
  // Starts from the DCE 11 record for this line, then replaces three registers that sit elsewhere
  // on this engine. The replacements must stay after this assignment, which overwrites the whole
  // record.
  p->regs = dce110_i2c_hw_regs(inst);
  // The line's DDC setup and speed sit with the GPIO block; the time base
  // is the sequencer's.
  p->regs.SETUP = regs::dcn20_gpio::mmDC_I2C_DDC1_SETUP + 2 * inst;
  p->regs.SPEED = regs::dcn20_gpio::mmDC_I2C_DDC1_SETUP + 2 * inst + 1;
  p->regs.MICROSECOND_TIME_BASE_DIV = kSeg2 + rh::MICROSECOND_TIME_BASE_DIV;
  dce_i2c_hw_construct(&p->hw, ctx, inst, &p->regs, &dce110_i2c_shift, &dce110_i2c_mask);
  return &p->hw;
}

// The input pixel processor keeps only its destroy operation; its cursor
// registers are the HUBP's.
input_pixel_processor* dcn21_ipp_create(dc_context* ctx, u32 inst) {
  // Static, so that the addresses passed to the construct remain valid after the return; every
  // instance shares these empty records.
  static constexpr dcn10_ipp_registers kNoRegs = {};
  static constexpr dcn10_ipp_shift kNoShift = {};
  static constexpr dcn10_ipp_mask kNoMask = {};
  auto* ipp = zalloc<dcn10_ipp>();
  if (!ipp) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn21_ipp_create", __LINE__);
    return nullptr;
  }
  dcn20_ipp_construct(ipp, ctx, static_cast<int>(inst), &kNoRegs, &kNoShift, &kNoMask);
  return &ipp->base;
}

dpp* dcn21_dpp_create(dc_context* ctx, u32 inst) {
  auto* p = zalloc<pool_dpp>();
  if (!p) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn21_dpp_create", __LINE__);
    return nullptr;
  }
  dcn20_dpp_regs_init(&p->regs, kSeg2, inst);
  dpp2_construct(&p->dpp, ctx, inst, &p->regs, &dcn20_dpp_fields);
  return &p->dpp.base;
}

dce_aux* dcn21_aux_engine_create(dc_context* ctx, u32 inst) {
  auto* p = zalloc<pool_aux>();
  if (!p) return nullptr;
  p->regs = dce110_aux_regs(inst);
  // The capability is read once, here, so it must be set in the Display Core before the AUX
  // engines are created. A missing context or Display Core counts as no support.
  const bool ext_timeout = ctx && ctx->dc ? ctx->dc->caps.extended_aux_timeout_support : false;
  dce110_aux_engine_construct(&p->aux, ctx, inst, 2400, &p->regs, &dce110_aux_mask, &dce110_aux_shift, ext_timeout);
  return &p->aux;
}

hubbub* dcn21_hubbub_create(dc_context* ctx) {
  auto* p = zalloc<pool_hubbub>();
  if (!p) return nullptr;
  dcn21_hubbub_regs_init(&p->regs, kSeg2);
  dcn21_hubbub_shift_mask_init(&p->shift, &p->mask);
  // The hubbub itself is constructed first; its VMID entries are then filled by hand below.
  hubbub21_construct(&p->hubbub, ctx, &p->regs, &p->shift, &p->mask);
  dcn20_vmid_shift_mask_init(&p->vmid_shift, &p->vmid_mask);
  // Each entry gets its own register record but the common shift and mask. For example, VMID 3
  // points to vmid_regs[3] and to the same vmid_shift as VMID 0.
  for (int i = 0; i < kNumVmid; ++i) {
    dcn20_vmid_regs_init(&p->vmid_regs[i], kSeg2, static_cast<u32>(i));
    dcn20_vmid& vmid = p->hubbub.vmid[i];
    vmid.ctx = ctx;
    vmid.regs = &p->vmid_regs[i];
    vmid.shifts = &p->vmid_shift;
    vmid.masks = &p->vmid_mask;
  }
  p->hubbub.num_vmid = kNumVmid;
  return &p->hubbub.hb.base;
}

// --- The pool table's creators -----------------------------------------------------------------

link_encoder* dcn21_link_encoder_create(const encoder_init_data* enc_init_data) {
  if (!enc_init_data) return nullptr;
  const u32 hpd = static_cast<u32>(enc_init_data->hpd_source);
  // The cast to unsigned turns a negative source into a large number, so this one test rejects
  // both ends of the range. Unlike the transmitter and the AUX channel below, a bad hot-plug
  // source has no fallback.
  if (hpd >= r21::LINK_COUNT) return nullptr;
  u32 phy = static_cast<u32>(enc_init_data->transmitter);
  // The fallback only selects which link registers are used. The construct still receives the
  // caller's enc_init_data with the transmitter value unchanged.
  if (phy >= r21::LINK_COUNT) {
    WARN_ON_ONCE(true);
    phy = 0;
  }
  // The AUX channel is a value of the board's object table: one outside
  // the engine's five takes the first.
  u32 aux = static_cast<u32>(enc_init_data->channel);
  aux = aux < r21::LINK_COUNT ? aux : 0;
  auto* p = zalloc<pool_link_enc>();
  if (!p) return nullptr;
  // All five records are filled before the construct, which stores their addresses and ends by
  // querying capabilities.
  dcn21_link_enc_regs_init(&p->link_regs, kSeg2, phy);
  dcn20_link_enc_aux_regs_init(&p->aux_regs, kSeg2, aux);
  dcn10_link_enc_hpd_regs_init(&p->hpd_regs, kSeg2, hpd);
  dcn21_enc_shift_mask_init(&p->shift, &p->mask);
  dcn21_link_encoder_construct(&p->enc, enc_init_data, &kLinkEncFeatures, &p->link_regs, &p->aux_regs, &p->hpd_regs,
                               &p->shift, &p->mask);
  return &p->enc.enc20.enc10.base;
}

panel_cntl* dcn21_panel_cntl_create(const panel_cntl_init_data* init_data) {
  // One panel sequencer on the DCE 11 layout serves the panel.
  return dce_panel_cntl_create(init_data);
}

void dcn21_read_dce_straps(dc_context* ctx, resource_straps* straps) {
  const u32 v = dm_read_reg(ctx, r21::mmDC_PINSTRAPS, "dcn21_read_dce_straps");
  // Only the audio strap is written; whatever else the caller's structure holds is left as it was.
  straps->dc_pinstraps_audio = (v & r21::DC_PINSTRAPS_AUDIO_MASK) >> r21::DC_PINSTRAPS_AUDIO_SHIFT;
}

audio* dcn21_create_audio(dc_context* ctx, unsigned int inst) {
  // The audio endpoints keep the DCE 11 layout.
  dce_pool_desc desc{};
  desc.dce6_pixel_blocks = false;
  return dce_pool_audio_create(ctx, &desc, inst);
}

stream_encoder* dcn21_stream_encoder_create(engine_id eng_id, dc_context* ctx) {
  const int id = static_cast<int>(eng_id);
  // The id indexes the register sets directly, so it must lie in 0 to LINK_COUNT - 1. The signed
  // comparison also rejects a negative id such as an unknown engine.
  if (id < 0 || id >= static_cast<int>(r21::LINK_COUNT)) return nullptr;
  auto* p = zalloc<pool_stream_enc>();
  if (!p) return nullptr;
  dcn20_stream_enc_regs_init(&p->regs, kSeg2, static_cast<u32>(id));
  dcn10_enc_shift_mask_init(&p->shift, &p->mask);
  // A null context is passed on with a null BIOS pointer instead of being dereferenced here.
  dcn20_stream_encoder_construct(&p->enc, ctx, ctx ? ctx->dc_bios : nullptr, eng_id, &p->regs, &p->shift, &p->mask);
  return &p->enc.base;
}

dce_hwseq* dcn21_hwseq_create(dc_context* ctx) {
  auto* hws = zalloc<dce_hwseq>();
  if (!hws) return nullptr;
  hws->ctx = ctx;
  // The sequencer's fields are declared with the DCE types, so the DCN records are stored through
  // a cast. Code that reads them has to cast back to the DCN layout, or it picks up the wrong
  // registers.
  hws->regs = reinterpret_cast<const dce_hwseq_registers*>(&kHwseqRegs);
  hws->shifts = reinterpret_cast<const dce_hwseq_shift*>(&kHwseqShift);
  hws->masks = reinterpret_cast<const dce_hwseq_mask*>(&kHwseqMask);
  // These two work-arounds are switched on for this engine; the other flags stay off because the
  // allocation is zeroed.
  hws->wa.wa_dedcn21_147 = true;
  hws->wa.wa_no_self_refresh_mpo_transition = true;
  return hws;
}

dc_status dcn21_patch_unknown_plane_state(dc_plane_state* plane_state) {
  const dc* core = plane_state->ctx ? plane_state->ctx->dc : nullptr;
  // DCC is turned on unless the debug option forbids it. A plane without a context or Display Core
  // has no such option to consult and gets DCC as well.
  if (!core || !core->debug.disable_dcc) {
    plane_state->dcc.enable = true;
    const u32 pitch = static_cast<u32>(plane_state->plane_size.surface_pitch);
    // Rounds the surface pitch up to a multiple of 1024: 1920 gives (1920 + 1023) / 1024 = 2, so
    // 2048, while 1024 stays 1024 and 0 stays 0.
    plane_state->dcc.meta_pitch = static_cast<int>((pitch + kMetaPitchAlign - 1) / kMetaPitchAlign * kMetaPitchAlign);
  }
  // The remaining fields are chosen by the DCN 2.0 routine, whose status is returned unchanged.
  return dcn20_patch_unknown_plane_state(plane_state);
}

// --- Destruct ------------------------------------------------------------------------------------

void dcn21_resource_destruct(resource_pool* pool) {
  // Copes with a pool that was only partly built: empty slots are skipped or passed to kfree,
  // which ignores null. Slots freed directly here are cleared, so no stale pointer is left behind.
  if (!pool) return;
  // Bounded by both the pool's count and the array size, so a count larger than the array cannot
  // run past its end.
  for (u32 i = 0; i < pool->stream_enc_count && i < MAX_STREAM_ENCODERS; ++i) {
    kfree(pool->stream_enc[i]);
    pool->stream_enc[i] = nullptr;
  }
  for (u32 i = 0; i < r21::DSC_COUNT; ++i) dcn20_dsc_destroy(&pool->dscs[i]);
  kfree(pool->mpc);
  pool->mpc = nullptr;
  kfree(pool->hubbub);
  pool->hubbub = nullptr;
  for (u32 i = 0; i < pool->pipe_count && i < MAX_PIPES; ++i) {
    kfree(pool->dpps[i]);
    pool->dpps[i] = nullptr;
    if (pool->ipps[i]) {
      // The operation gets the slot's address and the kfree below reads the slot again. An
      // operation that frees the object itself must therefore also clear the slot, or the object
      // would be freed twice.
      if (pool->ipps[i]->funcs && pool->ipps[i]->funcs->ipp_destroy) pool->ipps[i]->funcs->ipp_destroy(&pool->ipps[i]);
      kfree(pool->ipps[i]);
      pool->ipps[i] = nullptr;
    }
    kfree(pool->hubps[i]);
    pool->hubps[i] = nullptr;
  }
  if (pool->irqs) dal_irq_service_destroy(&pool->irqs);
  // AUX engines and both kinds of I2C objects exist per link, so this loop runs over LINK_COUNT
  // and not over the pipes.
  for (u32 i = 0; i < r21::LINK_COUNT; ++i) {
    if (pool->engines[i]) dce_aux_engine_destroy(&pool->engines[i]);
    kfree(pool->hw_i2cs[i]);
    pool->hw_i2cs[i] = nullptr;
    kfree(pool->sw_i2cs[i]);
    pool->sw_i2cs[i] = nullptr;
  }
  // Uses the fixed PIPE_COUNT instead of pool->pipe_count, so output processors and timing
  // generators in slots above a smaller pipe count are released too.
  for (u32 i = 0; i < r21::PIPE_COUNT; ++i) {
    if (pool->opps[i]) {
      if (pool->opps[i]->funcs && pool->opps[i]->funcs->opp_destroy) pool->opps[i]->funcs->opp_destroy(&pool->opps[i]);
      kfree(pool->opps[i]);
      pool->opps[i] = nullptr;
    }
    kfree(pool->timing_generators[i]);
    pool->timing_generators[i] = nullptr;
  }
  for (u32 i = 0; i < MAX_DWB_PIPES; ++i) {
    kfree(pool->dwbc[i]);
    pool->dwbc[i] = nullptr;
    kfree(pool->mcif_wb[i]);
    pool->mcif_wb[i] = nullptr;
  }
  for (u32 i = 0; i < pool->audio_count && i < MAX_AUDIOS; ++i) {
    audio* a = pool->audios[i];
    if (!a) continue;
    // Exactly one of the two ways is taken: the object's own destroy operation where it has one,
    // otherwise a plain kfree.
    if (a->funcs && a->funcs->destroy)
      a->funcs->destroy(&pool->audios[i]);
    else
      kfree(a);
    pool->audios[i] = nullptr;
  }
  for (u32 i = 0; i < pool->clk_src_count && i < MAX_CLOCK_SOURCES; ++i)
    dcn20_clock_source_destroy(&pool->clock_sources[i]);
  // The DisplayPort clock source is held outside the array, so the loop above does not reach it.
  dcn20_clock_source_destroy(&pool->dp_clock_source);
  // Whether a DMCU exists tells which kind of ABM object this is, and each kind has its own
  // release function. This has to run before the DMCU is destroyed below, because clearing that
  // pointer first would send a DMCU-type ABM to the DMUB release.
  if (pool->abm) {
    if (pool->dmcu)
      dce_abm_destroy(&pool->abm);
    else
      dmub_abm_free(&pool->abm);
  }
  if (pool->dmcu) dce_dmcu_destroy(&pool->dmcu);
  if (pool->psr) dmub_psr_destroy(&pool->psr);
  if (pool->dccg) dccg2_destroy(&pool->dccg);
  kfree(pool->pp_smu);
  pool->pp_smu = nullptr;
}

void dcn21_destroy_resource_pool(resource_pool** pool) {
  // Accepts a null argument as well as an already cleared pool pointer, so a repeated call does
  // nothing.
  if (!pool || !*pool) return;
  // The contents go first, since the destruct reads the counts and slots from the pool that is
  // freed next.
  dcn21_resource_destruct(*pool);
  kfree(*pool);
  *pool = nullptr;
}

}  // namespace orv
