// The DCN 3.0 resource pool: the register records the pool hands to its
// blocks, the block creators, the creators of the pool tables and the
// destruct.  Integer code; the floating-point steps are in dc/dml/dcn30/.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_resource.h"

#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_abm.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_aux.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c_hw.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c_sw.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_abm.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_psr.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dsc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_opp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_afmt.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dio_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dio_stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dpp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dwb.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_mmhubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_mpc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_optc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_vpg.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/ipp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/inc/irq_service.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_clk_src.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hwseq.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_resource.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

namespace r20 = regs::dcn20;
namespace r30 = regs::dcn30;
namespace rh = regs::dcn20_hwseq;
namespace rc = regs::dce11_clk_src;

// Builds the hardware block objects of a DCN 3.0 display pool and tears them down again. A typical
// creator allocates one zeroed block holding the object and its register records, fills the
// records for the instance, runs the block's constructor and returns the base object embedded at
// the block's start. The destruct can therefore release such a block through the base pointer
// alone. DPPs and the MPC share field records that are filled on first use, and several blocks are
// handed on to the DCN 2.0 or DCE creators. The destruct goes by counts and empty slots and clears
// most slots as it goes.
constexpr u32 kSeg2 = r30::SEG2_BASE;
// Sizes the VMID register array in pool_hubbub and bounds the loop that wires it, so it must not
// exceed the vmid array inside the hubbub object. dcn30_res_cap states the same number as
// num_vmid.
constexpr int kNumVmid = 16;

// Returns zeroed memory or null, and GFP_ATOMIC means the call does not sleep. No C++ constructor
// runs, so T has to be valid as all-zero bytes until its construct function fills it.
template <typename T>
T* zalloc() {
  return static_cast<T*>(kzalloc(sizeof(T), GFP_ATOMIC));
}

// --- The sequencer's records ------------------------------------------------------
// DCN 3.0 keeps the DCN 2.0 sequencer registers.
constexpr const dcn_hwseq_reg_record& kHwseqRegs = dcn20_hwseq_regs;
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
  dcn3_dpp dpp;
  // Only the register numbers differ from one DPP to the next; shifts and masks come from the
  // shared g_dpp_fields.
  dcn_dpp_registers regs;
};
struct pool_optc {
  optc tg;
  // The object keeps pointers to the three records behind it, so they must live as long as it
  // does, and the block must not be copied or moved once it is wired.
  dcn_optc_registers regs;
  dcn_optc_shift shift;
  dcn_optc_mask mask;
};
struct pool_mpc {
  dcn30_mpc mpc;
  dcn_mpc_registers regs;
};
struct pool_hubbub {
  dcn30_hubbub hubbub;
  dcn_hubbub_registers regs;
  dcn_hubbub_shift shift;
  dcn_hubbub_mask mask;
  // One register record for each VMID, while the shift and mask records that follow serve all
  // sixteen.
  dcn_vmid_registers vmid_regs[kNumVmid];
  dcn_vmid_shift vmid_shift;
  dcn_vmid_mask vmid_mask;
};
struct pool_dwb {
  dcn30_dwbc dwb;
  dcn30_dwbc_registers regs;
  dcn30_dwbc_shift shift;
  dcn30_dwbc_mask mask;
};
struct pool_mcif {
  dcn30_mmhubbub mcif;
  dcn30_mmhubbub_registers regs;
  dcn30_mmhubbub_shift shift;
  dcn30_mmhubbub_mask mask;
};
struct pool_stream_enc {
  dcn30_stream_encoder enc;
  dcn30_stream_enc_registers regs;
  dcn30_enc_shift shift;
  dcn30_enc_mask mask;
};
struct pool_vpg {
  dcn30_vpg vpg;
  dcn30_vpg_registers regs;
  dcn30_vpg_shift shift;
  dcn30_vpg_mask mask;
};
struct pool_afmt {
  dcn30_afmt afmt;
  dcn30_afmt_registers regs;
  dcn30_afmt_shift shift;
  dcn30_afmt_mask mask;
};
struct pool_link_enc {
  dcn20_link_encoder enc;
  // PHY, AUX and hot-plug registers have a record each, because the board may give one connector a
  // different index for each of them.
  dcn10_link_enc_registers link_regs;
  dcn10_link_enc_aux_registers aux_regs;
  dcn10_link_enc_hpd_registers hpd_regs;
  dcn10_enc_shift shift;
  dcn10_enc_mask mask;
};
// The destruct passes base pointers to kfree, which needs the very address that kzalloc returned.
// This checks the outer object only: the bases nested deeper, such as hubbub.hb.base or
// mpc.mpc10.base, must stay at the start of their own types for the same reason.
static_assert(__builtin_offsetof(pool_dpp, dpp) == 0 && __builtin_offsetof(pool_optc, tg) == 0 &&
              __builtin_offsetof(pool_mpc, mpc) == 0 && __builtin_offsetof(pool_hubbub, hubbub) == 0 &&
              __builtin_offsetof(pool_dwb, dwb) == 0 && __builtin_offsetof(pool_mcif, mcif) == 0 &&
              __builtin_offsetof(pool_stream_enc, enc) == 0 && __builtin_offsetof(pool_vpg, vpg) == 0 &&
              __builtin_offsetof(pool_afmt, afmt) == 0 && __builtin_offsetof(pool_link_enc, enc) == 0);

// Field records shared by every DPP and by the MPC; filled once at run time.
constinit dcn_dpp_fields g_dpp_fields = {};
constinit dcn_mpc_fields g_mpc_fields = {};
constinit bool g_fields_ready = false;

// Both the DPP and the MPC creator call this, and whichever comes first fills both records; later
// calls return at once. The flag is set only after both fills are done.
void fields_init() {
  if (g_fields_ready) return;
  dcn30_dpp_fields_init(&g_dpp_fields);
  dcn30_mpc_fields_init(&g_mpc_fields);
  g_fields_ready = true;
}

// A large zeroed block: kzalloc hands sizes past its classes to the
// large-block allocator itself (and counts them like any allocation).
void* zalloc_large(size_t size) { return kzalloc(size, GFP_ATOMIC); }

// Flags 0xF, HDMI deep colour 4 (12 bits), 600 MHz HDMI, then three flag
// bytes set.
constexpr encoder_feature_support kLinkEncFeatures = {
    .flags = ENCODER_FEATURE_HBR2 | ENCODER_FEATURE_HBR3 | ENCODER_FEATURE_TPS3_CAPABLE | ENCODER_FEATURE_TPS4_CAPABLE,
    .max_hdmi_deep_color = COLOR_DEPTH_121212,
    .max_hdmi_pixel_clock = 600000,
    .hdmi_ycbcr420_supported = true,
    .dp_ycbcr420_supported = true,
    .fec_supported = true,
    .reserved = false,
};
// Stops the build if a shared header changes the four flag bits or the colour depth value, which
// would silently alter the advertised features.
static_assert(kLinkEncFeatures.flags == 0xF && kLinkEncFeatures.max_hdmi_deep_color == 4);

}  // namespace

// Besides describing the chip, this table drives the destruct, which walks num_dsc compressor
// slots.
constexpr resource_caps dcn30_res_cap = {
    .num_timing_generator = 6,
    .num_opp = 6,
    .num_video_plane = 6,
    .num_audio = 6,
    .num_stream_encoder = 6,
    .num_pll = 6,
    .num_dwb = 1,
    .num_ddc = 6,
    .num_vmid = 16,
    .num_dsc = 6,
    .num_dig_link_enc = 0,
    .num_mpc_3dlut = 3,
};

u32 dcn30_read_pipe_fuses(dc_context* ctx) {
  // A set bit marks a pipe that is fused off. 0x3e is binary 111110, so pipes 1 to 5 are off and
  // pipe 0 stays. A reading of 0x20, with one pipe off, is logged and turned into 0x3e, so the
  // caller sees either 0 or 0x3e.
  u32 value = dm_read_reg(ctx, r30::mmCC_DC_PIPE_DIS, "read_pipe_fuses") & r30::DC_PIPE_DIS_MASK;
  // Either every pipe or only pipe 0 is known; anything else runs on one.
  if (value != 0 && value != 0x3e) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn30_resource_construct", __LINE__);
    DRM_ERROR("DC: Unexpected fuse recipe for ziza2x !\n");
    value = 0x3e;
  }
  return value;
}

// --- Block creators -------------------------------------------------------------------------

clock_source* dcn30_clock_source_create(dc_context* ctx, dc_bios* bios, clock_source_id id, u32 regs_index,
                                        bool dp_clk_src) {
  (void)regs_index;   // every source programs through the one shared record
  auto* cs = zalloc<clock_source>();
  if (!cs) return nullptr;
  // The DP flag is set only on a source that was constructed. On failure the source is freed and
  // the caller gets null, the same result as for a failed allocation.
  if (dcn3_clk_src_construct(cs, ctx, bios, id, &kClkSrcRegs, &kClkSrcShift, &kClkSrcMask)) {
    cs->dp_clk_src = dp_clk_src;
    return cs;
  }
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn30_clock_source_create", __LINE__);
  // The spread-spectrum tables hang off the clock source, and kfree would release only the source
  // itself, so they have to go first.
  dce110_clk_src_release_ss_tables(cs);
  kfree(cs);
  return nullptr;
}

hubbub* dcn30_hubbub_create(dc_context* ctx) {
  auto* p = zalloc<pool_hubbub>();
  if (!p) return nullptr;
  dcn30_hubbub_regs_init(&p->regs, kSeg2);
  dcn30_hubbub_shift_mask_init(&p->shift, &p->mask);
  hubbub3_construct(&p->hubbub, ctx, &p->regs, &p->shift, &p->mask);
  dcn20_vmid_shift_mask_init(&p->vmid_shift, &p->vmid_mask);
  // Each VMID entry gets its own registers and the common shift and mask. The pointers lead into
  // this same allocation, so nothing extra has to be freed later.
  for (int i = 0; i < kNumVmid; ++i) {
    dcn20_vmid_regs_init(&p->vmid_regs[i], kSeg2, static_cast<u32>(i));
    dcn20_vmid& vmid = p->hubbub.vmid[i];
    vmid.ctx = ctx;
    vmid.regs = &p->vmid_regs[i];
    vmid.shifts = &p->vmid_shift;
    vmid.masks = &p->vmid_mask;
  }
  p->hubbub.num_vmid = kNumVmid;
  // This nested base has the same address as the whole block, which lets the destruct free it
  // through pool->hubbub.
  return &p->hubbub.hb.base;
}

dpp* dcn30_dpp_create(dc_context* ctx, u32 inst) {
  // Has to come before the construct call, which is handed the address of the shared field record.
  fields_init();
  auto* p = static_cast<pool_dpp*>(zalloc_large(sizeof(pool_dpp)));
  if (!p) return nullptr;
  dcn30_dpp_regs_init(&p->regs, kSeg2, inst);
  // This construct can fail; the block is then freed whole, together with its register record.
  if (dpp3_construct(&p->dpp, ctx, inst, &p->regs, &g_dpp_fields)) return &p->dpp.base;
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn30_dpp_create", __LINE__);
  kfree(p);
  return nullptr;
}

output_pixel_processor* dcn30_opp_create(dc_context* ctx, u32 inst) {
  // The DCN 3.0 output pixel processor is the DCN 2.0 one.
  output_pixel_processor* opp = dcn20_opp_create(ctx, inst);
  if (!opp) DRM_DEBUG_DRIVER("%s():%d\n", "dcn30_opp_create", __LINE__);
  return opp;
}

timing_generator* dcn30_timing_generator_create(dc_context* ctx, u32 inst) {
  auto* p = zalloc<pool_optc>();
  if (!p) return nullptr;
  dcn30_optc_regs_init(&p->regs, kSeg2, inst);
  dcn30_optc_shift_mask_init(&p->shift, &p->mask);
  p->tg.base.inst = static_cast<int>(inst);
  p->tg.base.ctx = ctx;
  p->tg.tg_regs = &p->regs;
  p->tg.tg_shift = &p->shift;
  p->tg.tg_mask = &p->mask;
  // Comes last because it derives the largest horizontal and vertical totals from tg_mask, which
  // must be both filled and stored by then.
  dcn30_timing_generator_init(&p->tg);
  return &p->tg.base;
}

mpc* dcn30_mpc_create(dc_context* ctx, int num_mpcc, int num_rmu) {
  fields_init();
  auto* p = static_cast<pool_mpc*>(zalloc_large(sizeof(pool_mpc)));
  if (!p) return nullptr;
  // The OPP count is the fixed PIPE_COUNT, while the MPCC and RMU counts come from the caller, so
  // a pool with fewer MPCCs still gets the registers of all OPPs.
  dcn30_mpc_regs_init(&p->regs, kSeg2, num_mpcc, static_cast<int>(r30::PIPE_COUNT), num_rmu);
  mpc3_construct(&p->mpc, ctx, &p->regs, &g_mpc_fields, num_mpcc, num_rmu);
  return &p->mpc.mpc10.base;
}

display_stream_compressor* dcn30_dsc_create(dc_context* ctx, u32 inst) {
  // The DCN 3.0 DSC encoder is the DCN 2.0 one.
  display_stream_compressor* dsc = dcn20_dsc_create(ctx, inst);
  if (!dsc) DRM_DEBUG_DRIVER("%s():%d\n", "dcn30_dsc_create", __LINE__);
  return dsc;
}

dwbc* dcn30_dwbc_create(dc_context* ctx, u32 inst) {
  auto* p = zalloc<pool_dwb>();
  if (!p) return nullptr;
  dcn30_dwbc_regs_init(&p->regs, kSeg2, inst);
  dcn30_dwbc_shift_mask_init(&p->shift, &p->mask);
  // No result is checked here, so a failed allocation is the only way this creator returns null.
  // The writeback interface creator below works the same way.
  dcn30_dwbc_construct(&p->dwb, ctx, &p->regs, &p->shift, &p->mask, static_cast<int>(inst));
  return &p->dwb.base;
}

mcif_wb* dcn30_mmhubbub_create(dc_context* ctx, u32 inst) {
  auto* p = zalloc<pool_mcif>();
  if (!p) return nullptr;
  dcn30_mmhubbub_regs_init(&p->regs, kSeg2, inst);
  dcn30_mmhubbub_shift_mask_init(&p->shift, &p->mask);
  dcn30_mmhubbub_construct(&p->mcif, ctx, &p->regs, &p->shift, &p->mask, static_cast<int>(inst));
  return &p->mcif.base.base;
}

dce_aux* dcn30_aux_engine_create(dc_context* ctx, u32 inst) { return dcn20_aux_engine_create(ctx, inst); }
dce_i2c_hw* dcn30_i2c_hw_create(dc_context* ctx, u32 inst) { return dcn20_i2c_hw_create(ctx, inst); }

// --- The pool table's creators -----------------------------------------------------------------

link_encoder* dcn30_link_encoder_create(const encoder_init_data* enc_init_data) {
  if (!enc_init_data) return nullptr;
  // Transmitter, AUX channel and hot-plug line are values of the board's
  // object table: none past the engine's six is used.
  const u32 phy = static_cast<u32>(enc_init_data->transmitter);
  const u32 aux = static_cast<u32>(enc_init_data->channel);
  const u32 hpd = static_cast<u32>(enc_init_data->hpd_source);
  // The casts to unsigned let one comparison catch both ends: a value of -1 becomes 0xFFFFFFFF and
  // is refused like one that is too large. The test comes before the allocation, so there is
  // nothing to undo.
  if (phy >= r30::LINK_COUNT || aux >= r30::LINK_COUNT || hpd >= r30::LINK_COUNT) {
    WARN_ON_ONCE(true);
    return nullptr;
  }
  auto* p = zalloc<pool_link_enc>();
  if (!p) return nullptr;
  // Each record is filled with its own index. Using the PHY number for all three would address the
  // wrong AUX channel or hot-plug line on a board that crosses them.
  dcn20_link_enc_regs_init(&p->link_regs, kSeg2, phy);
  dcn20_link_enc_aux_regs_init(&p->aux_regs, kSeg2, aux);
  dcn10_link_enc_hpd_regs_init(&p->hpd_regs, kSeg2, hpd);
  dcn10_enc_shift_mask_init(&p->shift, &p->mask);
  dcn30_link_encoder_construct(&p->enc, enc_init_data, &kLinkEncFeatures, &p->link_regs, &p->aux_regs, &p->hpd_regs,
                               &p->shift, &p->mask);
  return &p->enc.enc10.base;
}

panel_cntl* dcn30_panel_cntl_create(const panel_cntl_init_data* init_data) {
  // One panel sequencer on the DCE 11 layout serves the panel.
  return dce_panel_cntl_create(init_data);
}

void dcn30_read_dce_straps(dc_context* ctx, resource_straps* straps) {
  const u32 v = dm_read_reg(ctx, r30::mmDC_PINSTRAPS, "dcn30_read_dce_straps");
  // Masking and then shifting down leaves the audio strap as a plain number counted from 0. No
  // other member of straps is written.
  straps->dc_pinstraps_audio = (v & r30::DC_PINSTRAPS_AUDIO_MASK) >> r30::DC_PINSTRAPS_AUDIO_SHIFT;
}

audio* dcn30_create_audio(dc_context* ctx, unsigned int inst) {
  // The audio endpoints keep the DCE 11 layout.
  dce_pool_desc desc{};
  // The braces above have already zeroed the descriptor; this line only spells out the choice.
  desc.dce6_pixel_blocks = false;
  return dce_pool_audio_create(ctx, &desc, inst);
}

stream_encoder* dcn30_stream_encoder_create(engine_id eng_id, dc_context* ctx) {
  const int id = static_cast<int>(eng_id);
  // The signed test also turns away negative engine ids. The accepted id then serves as the
  // instance of the encoder, its VPG and its AFMT, so the three always belong together.
  if (id < 0 || id >= static_cast<int>(r30::LINK_COUNT)) return nullptr;
  const u32 inst = static_cast<u32>(id);
  auto* enc = zalloc<pool_stream_enc>();
  auto* vp = zalloc<pool_vpg>();
  auto* af = zalloc<pool_afmt>();
  // All three blocks are needed, so they are allocated before anything is programmed into them.
  // kfree ignores null, and one branch can clean up whichever allocations succeeded.
  if (!enc || !vp || !af) {
    kfree(enc);
    kfree(vp);
    kfree(af);
    return nullptr;
  }
  dcn30_vpg_regs_init(&vp->regs, kSeg2, inst);
  dcn30_vpg_shift_mask_init(&vp->shift, &vp->mask);
  vpg3_construct(&vp->vpg, ctx, inst, &vp->regs, &vp->shift, &vp->mask);
  dcn30_afmt_regs_init(&af->regs, kSeg2, inst);
  dcn30_afmt_shift_mask_init(&af->shift, &af->mask);
  afmt3_construct(&af->afmt, ctx, inst, &af->regs, &af->shift, &af->mask);
  dcn30_stream_enc_regs_init(&enc->regs, kSeg2, inst);
  dcn30_enc_shift_mask_init(&enc->shift, &enc->mask);
  // The VPG and AFMT must be constructed by now, as the encoder is given their base pointers. They
  // remain separate allocations, reached later through enc->vpg and enc->afmt.
  dcn30_dio_stream_encoder_construct(&enc->enc, ctx, ctx ? ctx->dc_bios : nullptr, eng_id, &vp->vpg.base,
                                     &af->afmt.base, &enc->regs, &enc->shift, &enc->mask);
  return &enc->enc.enc10.base;
}

dce_hwseq* dcn30_hwseq_create(dc_context* ctx) {
  auto* hws = zalloc<dce_hwseq>();
  if (!hws) return nullptr;
  hws->ctx = ctx;
  // The DCN 2.0 records are passed under the generic sequencer types. The casts switch off type
  // checking, so both layouts have to agree member by member. The records are static constants and
  // are not freed with the sequencer.
  hws->regs = reinterpret_cast<const dce_hwseq_registers*>(&kHwseqRegs);
  hws->shifts = reinterpret_cast<const dce_hwseq_shift*>(&kHwseqShift);
  hws->masks = reinterpret_cast<const dce_hwseq_mask*>(&kHwseqMask);
  return hws;
}

dc_status dcn30_add_stream_to_ctx(dc* dc, dc_state* new_ctx, dc_stream_state* dc_stream) {
  return dcn20_add_stream_to_ctx(dc, new_ctx, dc_stream);
}

// --- Destruct ------------------------------------------------------------------------------------

void dcn30_resource_destruct(resource_pool* pool) {
  if (!pool) return;
  for (u32 i = 0; i < pool->stream_enc_count && i < MAX_STREAM_ENCODERS; ++i) {
    stream_encoder* enc = pool->stream_enc[i];
    if (!enc) continue;
    // The VPG and AFMT go before the encoder, because the only pointers to them used here are
    // inside it.
    kfree(enc->vpg);
    enc->vpg = nullptr;
    kfree(enc->afmt);
    enc->afmt = nullptr;
    kfree(enc);
    pool->stream_enc[i] = nullptr;
  }
  for (u32 i = 0; i < static_cast<u32>(dcn30_res_cap.num_dsc); ++i) dcn20_dsc_destroy(&pool->dscs[i]);
  kfree(pool->mpc);
  pool->mpc = nullptr;
  kfree(pool->hubbub);
  pool->hubbub = nullptr;
  for (u32 i = 0; i < pool->pipe_count && i < MAX_PIPES; ++i) {
    kfree(pool->dpps[i]);
    pool->dpps[i] = nullptr;
    if (pool->ipps[i]) {
      // The callback receives the address of the slot. If it frees the object it must also clear
      // the slot, so that the kfree after it sees null and does nothing; without a callback that
      // kfree does the freeing. The OPP loop below relies on the same rule.
      if (pool->ipps[i]->funcs && pool->ipps[i]->funcs->ipp_destroy) pool->ipps[i]->funcs->ipp_destroy(&pool->ipps[i]);
      kfree(pool->ipps[i]);
      pool->ipps[i] = nullptr;
    }
    kfree(pool->hubps[i]);
    pool->hubps[i] = nullptr;
    // The interrupt service belongs to the whole pool, not to a pipe. The first pass destroys it
    // and clears the pointer, and the test keeps later passes away from it.
    if (pool->irqs) dal_irq_service_destroy(&pool->irqs);
  }
  // AUX engines and I2C objects are counted per link, so this loop does not depend on pipe_count.
  for (u32 i = 0; i < r30::LINK_COUNT; ++i) {
    if (pool->engines[i]) dce_aux_engine_destroy(&pool->engines[i]);
    kfree(pool->hw_i2cs[i]);
    pool->hw_i2cs[i] = nullptr;
    kfree(pool->sw_i2cs[i]);
    pool->sw_i2cs[i] = nullptr;
  }
  // OPPs and timing generators are walked over the full PIPE_COUNT, not pool->pipe_count, so
  // objects above a reduced pipe count are released too. Empty slots do no harm.
  for (u32 i = 0; i < r30::PIPE_COUNT; ++i) {
    if (pool->opps[i]) {
      if (pool->opps[i]->funcs && pool->opps[i]->funcs->opp_destroy) pool->opps[i]->funcs->opp_destroy(&pool->opps[i]);
      kfree(pool->opps[i]);
      pool->opps[i] = nullptr;
    }
  }
  for (u32 i = 0; i < r30::PIPE_COUNT; ++i) {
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
    // Either the object's own destroy or kfree runs, not both as in the loops above, and the slot
    // is cleared in both cases.
    if (a->funcs && a->funcs->destroy)
      a->funcs->destroy(&pool->audios[i]);
    else
      kfree(a);
    pool->audios[i] = nullptr;
  }
  for (u32 i = 0; i < pool->clk_src_count && i < MAX_CLOCK_SOURCES; ++i)
    dcn20_clock_source_destroy(&pool->clock_sources[i]);
  // The 3D LUTs and shaper curves are reference counted, so the pool gives up its reference
  // instead of freeing them outright.
  for (u32 i = 0; i < MAX_MPC_3DLUTS; ++i) {
    if (pool->mpc_lut[i]) {
      dc_3dlut_func_release(pool->mpc_lut[i]);
      pool->mpc_lut[i] = nullptr;
    }
    if (pool->mpc_shaper[i]) {
      dc_transfer_func_release(pool->mpc_shaper[i]);
      pool->mpc_shaper[i] = nullptr;
    }
  }
  // The DP clock source has a slot of its own outside clock_sources, so the loop over that array
  // does not reach it.
  dcn20_clock_source_destroy(&pool->dp_clock_source);
  // The ABMs are DMUB objects: their own release.
  for (u32 i = 0; i < MAX_PIPES; ++i)
    if (pool->multiple_abms[i]) dmub_abm_free(&pool->multiple_abms[i]);
  if (pool->psr) dmub_psr_destroy(&pool->psr);
  if (pool->dccg) dccg2_destroy(&pool->dccg);
  if (pool->oem_device) dal_ddc_service_destroy(&pool->oem_device);
}

void dcn30_destroy_resource_pool(resource_pool** pool) {
  // Accepts a null argument as well as an already cleared pool pointer, which makes a second call
  // harmless.
  if (!pool || !*pool) return;
  // The contents go before the pool itself, since the slots that lead to the blocks are stored in
  // it.
  dcn30_resource_destruct(*pool);
  kfree(*pool);
  *pool = nullptr;
}

}  // namespace orv
