// Resource pools and resource mapping: the display generation of an ASIC,
// the pool constructor of each generation, the construct step every pool
// shares, and the mapping of pool blocks to a stream and the global
// validation of a state.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn302/dcn302_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn303/dcn303_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

// --- Display generation ----------------------------------------------------

namespace {

// Turns an ASIC id into a display generation, builds that generation's resource pool, and hands
// out the pool's blocks to streams in a dc_state. The generation indexes a constructor table; a
// constructor can fill its pool through resource_construct. For a new stream,
// resource_map_pool_resources claims a pipe, stream encoder, audio endpoint and backlight block,
// and resource_map_clock_resources then needs that head pipe to attach a clock source. Claims live
// in the state's resource_context, as pipe streams, acquired flags and clock reference counts,
// while the blocks belong to the shared pool. dc_validate_global_state finally checks the whole
// state and may move DP pipes to the DP clock source.
constexpr u32 FAMILY_SI = 110;
constexpr u32 FAMILY_CI = 120;
constexpr u32 FAMILY_KV = 125;
constexpr u32 FAMILY_VI = 130;
constexpr u32 FAMILY_CZ = 135;
constexpr u32 FAMILY_AI = 141;
constexpr u32 FAMILY_RV = 142;
constexpr u32 FAMILY_NV = 143;
constexpr u32 FAMILY_VGH = 144;
constexpr u32 FAMILY_VEZUDO_DURO = 146;

// Both ends are included, so neighbouring revision ranges below meet without overlapping, such as
// 1 to 59 and 60 to 69.
constexpr bool in(u32 r, u32 lo, u32 hi) { return r >= lo && r <= hi; }

}  // namespace

// Picks the generation by chip family first and then by internal revision. In families with
// several ranges the tests run in order and the last return catches the remaining revisions, so a
// new range must go before it. For example family 143 with revision 45 misses 70 to 254 and 60 to
// 69, matches 40 to 59 and gives DCN 3.0, while revision 10 falls through to DCN 2.0.
dce_version resource_parse_asic_id(hw_asic_id asic_id) {
  const u32 r = asic_id.hw_internal_rev;
  switch (asic_id.chip_family) {
    case FAMILY_SI:
      if (in(r, 1, 59)) return DCE_VERSION_6_0;
      if (in(r, 60, 69)) return DCE_VERSION_6_4;
      return DCE_VERSION_6_1;
    case FAMILY_CI: return DCE_VERSION_8_0;
    case FAMILY_KV: return in(r, 129, 254) ? DCE_VERSION_8_3 : DCE_VERSION_8_1;
    case FAMILY_VI:
      if (in(r, 20, 39) || in(r, 60, 79)) return DCE_VERSION_10_0;
      if (in(r, 80, 109)) return DCE_VERSION_11_2;
      // Reached only by revisions outside the ranges above, so this rejects 0 to 19 and 40 to 59;
      // from 110 up the result is DCE 11.22.
      if (r < 110) return DCE_VERSION_UNKNOWN;
      return DCE_VERSION_11_22;
    case FAMILY_CZ: return DCE_VERSION_11_0;
    case FAMILY_AI: return in(r, 40, 254) ? DCE_VERSION_12_1 : DCE_VERSION_12_0;
    case FAMILY_RV:
      if (in(r, 145, 254)) return DCN_VERSION_2_1;
      if (in(r, 129, 144)) return DCN_VERSION_1_01;
      return DCN_VERSION_1_0;
    case FAMILY_NV:
      if (in(r, 70, 254)) return DCN_VERSION_3_03;
      if (in(r, 60, 69)) return DCN_VERSION_3_02;
      if (in(r, 40, 59)) return DCN_VERSION_3_0;
      return DCN_VERSION_2_0;
    case FAMILY_VGH: return DCN_VERSION_3_01;
    case FAMILY_VEZUDO_DURO: return in(r, 1, 254) ? DCN_VERSION_3_1 : DCE_VERSION_UNKNOWN;
    default: return DCE_VERSION_UNKNOWN;
  }
}

// --- Pool creation -----------------------------------------------------------

namespace {

// One entry per display generation: the constructor's name and an adapter
// that passes it what it takes (DCE: virtual links and dc, DCE 11.0 also the
// ASIC id; DCN: init data and dc).  A generation whose pool is not in the
// tree has no adapter.
using pool_ctor_fn = resource_pool* (*)(dc* dc, const dc_init_data* init_data);

// A null name marks an index that is no generation at all; a name with a null create marks a known
// generation without a pool. create_pool_of_generation reports the two cases with different
// messages.
struct pool_ctor {
  const char* name;
  pool_ctor_fn create;
};

// Clamps to 0 to 255 because the DCE constructors take the count as a u8. A plain cast would wrap:
// 300 would become 44 and -1 would become 255. A missing init record counts as no virtual links.
u8 virtual_links(const dc_init_data* init_data) {
  const int n = init_data ? init_data->num_virtual_links : 0;
  return static_cast<u8>(n < 0 ? 0 : (n > 255 ? 255 : n));
}

// The constructor is a template argument, so each instance is an ordinary function with the
// pool_ctor_fn signature and can sit in the constant table. The DCN 2.0 row uses this adapter too,
// since its constructor takes the same two arguments.
template <resource_pool* (*F)(u8, dc*)>
resource_pool* dce_ctor(dc* dc, const dc_init_data* init_data) {
  return F(virtual_links(init_data), dc);
}

// Without an init record the ASIC id comes from the context, so dc->ctx must be set in that case.
resource_pool* dce110_ctor(dc* dc, const dc_init_data* init_data) {
  return dce110_create_resource_pool(virtual_links(init_data), dc,
                                     init_data ? init_data->asic_id : dc->ctx->asic_id);
}

resource_pool* dcn10_ctor(dc* dc, const dc_init_data* init_data) {
  return dcn10_create_resource_pool(init_data, dc);
}

// The DCN 2.1 and later pools take the whole start-up record.
template <resource_pool* (*F)(const dc_init_data*, dc*)>
resource_pool* dcn_ctor(dc* dc, const dc_init_data* init_data) {
  return F(init_data, dc);
}

// Indexed directly by the dce_version value, so the rows must keep the order of that enum. Two
// generations may share a constructor, as DCE 11.2 and 11.22 do. The null row keeps the DCN rows
// at their enum values.
constexpr pool_ctor kPoolCtors[] = {
    {"dce60_create_resource_pool", dce_ctor<dce60_create_resource_pool>},    // DCE 6.0
    {"dce61_create_resource_pool", dce_ctor<dce61_create_resource_pool>},    // DCE 6.1
    {"dce64_create_resource_pool", dce_ctor<dce64_create_resource_pool>},    // DCE 6.4
    {"dce80_create_resource_pool", dce_ctor<dce80_create_resource_pool>},    // DCE 8.0
    {"dce81_create_resource_pool", dce_ctor<dce81_create_resource_pool>},    // DCE 8.1
    {"dce83_create_resource_pool", dce_ctor<dce83_create_resource_pool>},    // DCE 8.3
    {"dce100_create_resource_pool", dce_ctor<dce100_create_resource_pool>},  // DCE 10.0
    {"dce110_create_resource_pool", dce110_ctor},                             // DCE 11.0
    {"dce112_create_resource_pool", dce_ctor<dce112_create_resource_pool>},  // DCE 11.2
    {"dce112_create_resource_pool", dce_ctor<dce112_create_resource_pool>},  // DCE 11.22
    {"dce120_create_resource_pool", dce_ctor<dce120_create_resource_pool>},  // DCE 12.0
    {"dce120_create_resource_pool", dce_ctor<dce120_create_resource_pool>},  // DCE 12.1
    {nullptr, nullptr},                        // end of the DCE range
    {"dcn10_create_resource_pool", dcn10_ctor},  // DCN 1.0
    {"dcn10_create_resource_pool", dcn10_ctor},  // DCN 1.01
    {"dcn20_create_resource_pool", dce_ctor<dcn20_create_resource_pool>},  // DCN 2.0
    {"dcn21_create_resource_pool", dcn_ctor<dcn21_create_resource_pool>},  // DCN 2.1
    {"dcn30_create_resource_pool", dcn_ctor<dcn30_create_resource_pool>},  // DCN 3.0
    {"dcn301_create_resource_pool", dcn_ctor<dcn301_create_resource_pool>},  // DCN 3.01
    {"dcn302_create_resource_pool", dcn_ctor<dcn302_create_resource_pool>},  // DCN 3.02
    {"dcn303_create_resource_pool", dcn_ctor<dcn303_create_resource_pool>},  // DCN 3.03
    {"dcn31_create_resource_pool", dcn_ctor<dcn31_create_resource_pool>},  // DCN 3.1
};
// Catches a row that was added or dropped without the enum following, but not two rows that were
// swapped. DCN 3.1 must remain the last row, or this bound has to move with the new last
// generation.
static_assert(sizeof(kPoolCtors) / sizeof(kPoolCtors[0]) == DCN_VERSION_3_1 + 1);

// The range test comes before the table access, so a negative or too large version ends in an
// error message and a null pool instead of a read outside the table.
resource_pool* create_pool_of_generation(dc* dc, const dc_init_data* init_data, dce_version version) {
  const int v = static_cast<int>(version);
  if (v < 0 || v >= static_cast<int>(sizeof(kPoolCtors) / sizeof(kPoolCtors[0])) || !kPoolCtors[v].name) {
    DRM_ERROR("DC: no resource pool for display generation %d\n", v);
    return nullptr;
  }
  if (!kPoolCtors[v].create) {
    DRM_ERROR("DC: %s is not built; display generation %d has no resource pool\n", kPoolCtors[v].name, v);
    return nullptr;
  }
  return kPoolCtors[v].create(dc, init_data);
}

}  // namespace

resource_pool* dc_create_resource_pool(dc* dc, const dc_init_data* init_data, dce_version dc_version) {
  // A create_resource_pool hook in the layer table takes precedence over the built-in constructor
  // table; the reference clocks below are filled in the same way for both.
  const dc_layer_funcs* layers = dc_layers();
  resource_pool* pool = layers->create_resource_pool ? layers->create_resource_pool(dc, init_data, dc_version)
                                                     : create_pool_of_generation(dc, init_data, dc_version);
  if (!pool) return nullptr;

  dc_bios* bios = dc->ctx ? dc->ctx->dc_bios : nullptr;
  // The three reference clocks start out equal to the crystal frequency from the video BIOS.
  // Without valid firmware info they keep whatever the constructor left in them, and the kernel
  // warns once; the pool is still returned.
  if (bios && bios->fw_info_valid) {
    pool->ref_clocks.xtalin_clock_inKhz = bios->fw_info.crystal_frequency;
    pool->ref_clocks.dccg_ref_clock_inKhz = bios->fw_info.crystal_frequency;
    pool->ref_clocks.dchub_ref_clock_inKhz = bios->fw_info.crystal_frequency;
  } else {
    WARN_ON_ONCE(true);
  }
  return pool;
}

// Can be called with a null dc or repeatedly, since both pointers are cleared once handled. The
// pool's own destroy operation gets the address of the pointer.
void dc_destroy_resource_pool(dc* dc) {
  if (!dc) return;
  if (dc->res_pool) {
    if (dc->res_pool->funcs && dc->res_pool->funcs->destroy)
      dc->res_pool->funcs->destroy(&dc->res_pool);
    else
      DRM_ERROR("DC: the resource pool has no destroy operation\n");
    dc->res_pool = nullptr;
  }
  // The sequencer object hangs off dc and not off the pool, because resource_construct stores it
  // there, so it is freed separately. kfree accepts null.
  kfree(dc->hwseq);
  dc->hwseq = nullptr;
}

namespace {

// Turns the board straps into the supported audio kinds and may lower the endpoint count. DP audio
// is reported regardless of the straps. HDMI audio needs hdmi_disable at 0 and bit 1 of the audio
// pin straps: a strap value of 2 or 3 allows it, 1 does not.
void update_num_audio(const resource_straps* straps, unsigned int* num_audio, audio_support* aud_support) {
  aud_support->dp_audio = true;
  aud_support->hdmi_audio_native = false;
  aud_support->hdmi_audio_on_dongle = false;

  if (straps->hdmi_disable == 0 && (straps->dc_pinstraps_audio & 0x2)) {
    aud_support->hdmi_audio_on_dongle = true;
    aud_support->hdmi_audio_native = true;
  }

  // Only the value 1 changes the count, to a single endpoint. Any value other than 0 and 1 is
  // logged and leaves the count from the pool's capabilities in place.
  switch (straps->audio_stream_number) {
    case 0: break;  // the full number of endpoints
    case 1: *num_audio = 1; break;
    default:
      DRM_ERROR("DC: unexpected audio fuse!\n");
      DRM_DEBUG_DRIVER("%s():%d\n", "update_num_audio", __LINE__);
      break;
  }
}

}  // namespace

// Creates the blocks that the pool's res_cap asks for, through the callbacks of the generation; a
// null callback skips its kind. A false return does not release what was made before it: those
// objects stay in the pool's arrays and counts, so the caller still has a partly filled pool to
// deal with.
bool resource_construct(unsigned int num_virtual_links, dc* dc, resource_pool* pool,
                        const resource_create_funcs* create_funcs) {
  if (!dc || !pool || !pool->res_cap || !create_funcs) return false;
  dc_context* ctx = dc->ctx;
  const resource_caps* caps = pool->res_cap;
  const dc_layer_funcs* layers = dc_layers();
  resource_straps straps = {};

  // The straps were zeroed above, so a generation without this callback is treated as having the
  // full number of audio endpoints and no HDMI audio.
  if (create_funcs->read_dce_straps) create_funcs->read_dce_straps(ctx, &straps);

  if (create_funcs->create_audio) {
    pool->audio_count = 0;
    // Negative capabilities count as zero; converting them straight to unsigned would give a huge
    // loop bound. The limit to MAX_AUDIOS comes after the straps are applied and keeps the index
    // inside pool->audios.
    unsigned int num_audio = caps->num_audio < 0 ? 0u : static_cast<unsigned int>(caps->num_audio);
    update_num_audio(&straps, &num_audio, &pool->audio_support);
    if (num_audio > MAX_AUDIOS) num_audio = MAX_AUDIOS;
    for (unsigned int i = 0; i < num_audio; ++i) {
      audio* aud = create_funcs->create_audio(ctx, i);
      if (!aud) {
        DRM_ERROR("DC: failed to create audio!\n");
        DRM_DEBUG_DRIVER("%s():%d\n", "resource_construct", __LINE__);
        return false;
      }
      // An endpoint that turns out not to be valid ends the search without failing the pool. Only
      // the endpoints before it are kept, so with 7 requested and index 4 invalid the pool ends up
      // with 4, at indices 0 to 3. A creation failure, by contrast, fails the whole construction.
      if (layers->audio_endpoint_valid && !layers->audio_endpoint_valid(aud)) {
        if (layers->audio_destroy) layers->audio_destroy(&aud);
        break;
      }
      pool->audios[i] = aud;
      pool->audio_count++;
    }
  }

  if (create_funcs->create_stream_encoder) {
    pool->stream_enc_count = 0;
    const unsigned int num = caps->num_stream_encoder < 0 ? 0u : static_cast<unsigned int>(caps->num_stream_encoder);
    for (unsigned int i = 0; i < num && i < MAX_STREAM_ENCODERS; ++i) {
      // The index doubles as the engine id. A failed creation is logged but still counted, which
      // keeps the later encoders at the index of their engine id; code that walks stream_enc must
      // therefore test each entry for null.
      pool->stream_enc[i] = create_funcs->create_stream_encoder(static_cast<engine_id>(i), ctx);
      if (!pool->stream_enc[i]) {
        DRM_ERROR("DC: failed to create stream_encoder!\n");
        DRM_DEBUG_DRIVER("%s():%d\n", "resource_construct", __LINE__);
      }
      pool->stream_enc_count++;
    }
  }

  // Each 3D LUT is paired with a shaper at the same index. A failure here is only logged and
  // leaves a null entry, so construction goes on without that LUT or shaper.
  const unsigned int num_luts = caps->num_mpc_3dlut < 0 ? 0u : static_cast<unsigned int>(caps->num_mpc_3dlut);
  for (unsigned int i = 0; i < num_luts && i < MAX_MPC_3DLUTS; ++i) {
    pool->mpc_lut[i] = dc_create_3dlut_func();
    if (!pool->mpc_lut[i]) {
      DRM_ERROR("DC: failed to create MPC 3dlut!\n");
      DRM_DEBUG_DRIVER("%s():%d\n", "resource_construct", __LINE__);
    }
    pool->mpc_shaper[i] = dc_create_transfer_func();
    if (!pool->mpc_shaper[i]) {
      DRM_ERROR("DC: failed to create MPC shaper!\n");
      DRM_DEBUG_DRIVER("%s():%d\n", "resource_construct", __LINE__);
    }
  }

  // Must be computed before the virtual encoders are added, as they raise stream_enc_count. With 6
  // endpoints and 6 physical encoders the result is false; one virtual encoder counted in would
  // make it 6 against 7 and turn it true.
  dc->caps.dynamic_audio = pool->audio_count < pool->stream_enc_count;

  for (unsigned int i = 0; i < num_virtual_links; ++i) {
    // The encoder table has room for the virtual encoders or the pool fails.
    stream_encoder* enc = nullptr;
    if (pool->stream_enc_count < MAX_STREAM_ENCODERS && layers->virtual_stream_encoder_create)
      enc = layers->virtual_stream_encoder_create(ctx, ctx ? ctx->dc_bios : nullptr);
    if (!enc) {
      DRM_ERROR("DC: failed to create stream_encoder!\n");
      DRM_DEBUG_DRIVER("%s():%d\n", "resource_construct", __LINE__);
      return false;
    }
    // Virtual encoders are appended after the physical ones, so with 6 physical encoders the first
    // virtual one gets index 6.
    pool->stream_enc[pool->stream_enc_count] = enc;
    pool->stream_enc_count++;
  }

  if (create_funcs->create_hwseq) dc->hwseq = create_funcs->create_hwseq(ctx);
  return true;
}

// --- Physical pixel clock ------------------------------------------------------

namespace {

bool is_audio_capable_signal(signal_type s) {
  return s == SIGNAL_TYPE_DISPLAY_PORT || s == SIGNAL_TYPE_DISPLAY_PORT_MST || s == SIGNAL_TYPE_HDMI_TYPE_A;
}

// The HDMI TMDS clock in 100 Hz units: 4:2:0 halves the pixel clock, 4:2:2
// carries it unscaled, other encodings scale it with the colour depth.
u64 hdmi_norm_pix_clk_100hz(const dc_crtc_timing& timing) {
  const u64 full = timing.pix_clk_100hz;
  const u64 pix_clk = timing.pixel_encoding == PIXEL_ENCODING_YCBCR420 ? full / 2 : full;
  // Leaves before the depth scaling, so a 4:2:2 stream at 10 or 12 bits has the same clock as at 8
  // bits.
  if (timing.pixel_encoding == PIXEL_ENCODING_YCBCR422) return full;
  // The factor is bits per pixel over the 24 bits of 8-bit colour, and the multiplication comes
  // first to limit rounding loss. For a 4:2:0 timing of 5940000 (594 MHz) at 10 bits, halving
  // gives 2970000 and 30/24 gives 3712500, or 371.25 MHz.
  switch (timing.display_color_depth) {
    case COLOR_DEPTH_666:
    case COLOR_DEPTH_888: return pix_clk;
    case COLOR_DEPTH_101010: return pix_clk * 30 / 24;
    case COLOR_DEPTH_121212: return pix_clk * 36 / 24;
    case COLOR_DEPTH_141414: return pix_clk * 42 / 24;
    case COLOR_DEPTH_161616: return pix_clk * 48 / 24;
    default: WARN_ON_ONCE(true); return full;
  }
}

}  // namespace

// Stores the clock in kHz, hence the division by 10: 1485000 becomes 148500. Only HDMI signals get
// the encoding and depth adjustment. Hardware frame packing sends two views per frame and doubles
// the result, here to 297000.
void resource_calculate_phy_pix_clk(dc_stream_state* stream) {
  if (!stream) return;
  u64 khz = dc_is_hdmi_signal(stream->signal) ? hdmi_norm_pix_clk_100hz(stream->timing) / 10
                                              : stream->timing.pix_clk_100hz / 10;
  if (stream->timing.timing_3d_format == TIMING_3D_FORMAT_HW_FRAME_PACKING) khz *= 2;
  stream->phy_pix_clk = static_cast<u32>(khz);
}

// --- Mapping ---------------------------------------------------------------------

namespace {

// Uses one index for every block, so pipe n consists of the n-th timing generator, HUBP, DPP and
// so on. Slots a generation lacks are copied as null. Setting pipe->stream is what marks the pipe
// as taken for the searches in this code.
void fill_pipe_from_pool(pipe_ctx* pipe, const resource_pool* pool, u32 idx, dc_stream_state* stream) {
  pipe->stream_res.tg = pool->timing_generators[idx];
  pipe->plane_res.mi = pool->mis[idx];
  pipe->plane_res.hubp = pool->hubps[idx];
  pipe->plane_res.ipp = pool->ipps[idx];
  pipe->plane_res.xfm = pool->transforms[idx];
  pipe->plane_res.dpp = pool->dpps[idx];
  pipe->stream_res.opp = pool->opps[idx];
  // The blending instance follows the DPP's own instance number and not the pool index. Pools
  // without DPPs leave mpcc_inst as it was.
  if (pool->dpps[idx]) pipe->plane_res.mpcc_inst = static_cast<u8>(pool->dpps[idx]->inst);
  pipe->pipe_idx = static_cast<u8>(idx);
  pipe->stream = stream;
}

// The lowest-index pipe without a stream, filled for `stream`; -1 when none.
int acquire_first_free_pipe(resource_context* res_ctx, const resource_pool* pool, dc_stream_state* stream) {
  for (u32 i = 0; i < pool->pipe_count && i < MAX_PIPES; ++i) {
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    if (pipe->stream) continue;
    fill_pipe_from_pool(pipe, pool, i, stream);
    return static_cast<int>(i);
  }
  return -1;
}

// The pool stream encoder whose engine id is the DIG front end the link's
// encoder reports as running; NULL when there is none.
stream_encoder* firmware_lit_stream_encoder(const resource_pool* pool, dc_link* link) {
  const dc_layer_funcs* layers = dc_layers();
  // If the layer table lacks one of these queries the firmware's choice cannot be determined,
  // which is reported like a link that is not running.
  if (!link || !link->link_enc || !layers->link_enc_is_dig_enabled || !layers->link_enc_get_dig_frontend ||
      !layers->stream_enc_id)
    return nullptr;
  if (!layers->link_enc_is_dig_enabled(link->link_enc)) return nullptr;
  const engine_id id = layers->link_enc_get_dig_frontend(link->link_enc);
  if (id == ENGINE_ID_UNKNOWN) return nullptr;
  for (u32 i = 0; i < pool->stream_enc_count && i < MAX_STREAM_ENCODERS; ++i)
    if (pool->stream_enc[i] && layers->stream_enc_id(pool->stream_enc[i]) == id) return pool->stream_enc[i];
  return nullptr;
}

// The timing generator the firmware drives the link with; -1 when unknown.
int firmware_lit_tg_inst(const resource_pool* pool, dc_link* link) {
  stream_encoder* enc = firmware_lit_stream_encoder(pool, link);
  if (!enc || !dc_layers()->stream_enc_dig_source_otg) return -1;
  const u32 inst = dc_layers()->stream_enc_dig_source_otg(enc);
  // The instance is read from hardware, so it is checked against both the pool and the array size
  // before callers use it as an index.
  if (inst >= pool->timing_generator_count || inst >= MAX_PIPES) return -1;
  return static_cast<int>(inst);
}

// Takes the pipe the firmware already drives the stream's link with, its
// blending state read back from the hardware; -1 when it cannot.
int acquire_resource_from_hw_enabled_state(resource_context* res_ctx, const resource_pool* pool,
                                           dc_stream_state* stream) {
  // The timing generator number is also the pipe index, which works because fill_pipe_from_pool
  // gives pipe n the n-th generator. Each failing check comes before the pipe is filled, so on -1
  // the state is unchanged and the caller can fall back to an ordinary free pipe.
  const int tg_inst = firmware_lit_tg_inst(pool, stream->link);
  if (tg_inst < 0) return -1;
  const u32 idx = static_cast<u32>(tg_inst);
  if (idx >= pool->pipe_count) return -1;
  pipe_ctx* pipe = &res_ctx->pipe_ctx[idx];
  if (pipe->stream) return -1;

  fill_pipe_from_pool(pipe, pool, idx, stream);
  mpc* mpc = pool->mpc;
  if (pipe->plane_res.dpp && mpc && mpc->funcs && mpc->funcs->read_mpcc_state) {
    const int inst = pipe->plane_res.mpcc_inst;
    // Copies the blending connections the firmware set up into the software tree, so that it
    // matches what is on screen. The writes go to the pool's shared mpc and opp objects and not to
    // the new state. Ids of MAX_PIPES or more mean no usable connection and leave the software
    // value untouched.
    mpcc_state s = {};
    mpc->funcs->read_mpcc_state(mpc, inst, &s);
    if (inst >= 0 && inst < static_cast<int>(MAX_MPCC)) {
      mpcc* node = &mpc->mpcc_array[inst];
      if (s.dpp_id < MAX_PIPES) node->dpp_id = static_cast<int>(s.dpp_id);
      if (s.bot_mpcc_id < MAX_PIPES) node->mpcc_bot = &mpc->mpcc_array[s.bot_mpcc_id];
      if (s.opp_id < MAX_PIPES && pipe->stream_res.opp) pipe->stream_res.opp->mpc_tree_params.opp_id = static_cast<int>(s.opp_id);
    }
  }
  return static_cast<int>(idx);
}

// The first free audio endpoint for a stream encoder with engine id `id`.
audio* find_first_free_audio(resource_context* res_ctx, const resource_pool* pool, engine_id id) {
  // Prefers the endpoint whose index equals the encoder's engine id, so an encoder tends to keep
  // the same endpoint: id 2 gets audios[2] if it is free. If that one is taken, or the id is
  // negative or beyond the count, the lowest free endpoint is used. Null means that all are in
  // use.
  const u32 count = pool->audio_count < MAX_AUDIOS ? pool->audio_count : MAX_AUDIOS;
  for (u32 i = 0; i < count; ++i)
    if (!res_ctx->is_audio_acquired[i] && res_ctx->is_stream_enc_acquired[i] && static_cast<int>(i) == id)
      return pool->audios[i];
  if (id >= 0 && static_cast<u32>(id) < count && !res_ctx->is_audio_acquired[id]) return pool->audios[id];
  for (u32 i = 0; i < count; ++i)
    if (!res_ctx->is_audio_acquired[i]) return pool->audios[i];
  return nullptr;
}

engine_id stream_enc_engine(const stream_encoder* enc) {
  return enc && dc_layers()->stream_enc_id ? dc_layers()->stream_enc_id(enc) : ENGINE_ID_UNKNOWN;
}

}  // namespace

// The stream must already be listed in context->streams, or the call ends in DC_ERROR_UNEXPECTED
// after the blocks were claimed. Error returns do not undo claims already made in the context, so
// a state that failed here should not be used as if it were unchanged.
dc_status resource_map_pool_resources(const dc* dc, dc_state* context, dc_stream_state* stream) {
  if (!dc || !context || !stream || !dc->res_pool) return DC_ERROR_UNEXPECTED;
  const resource_pool* pool = dc->res_pool;
  resource_context* res_ctx = &context->res_ctx;
  const dc_layer_funcs* layers = dc_layers();

  resource_calculate_phy_pix_clk(stream);

  dc_bios* bios = dc->ctx ? dc->ctx->dc_bios : nullptr;
  // Seamless boot is tried only when the configuration allows it, the video BIOS reports that
  // accelerated mode is not active, and the requested timing equals the one already running.
  if (dc->config.allow_seamless_boot_optimization && bios && bios->funcs && bios->funcs->is_accelerated_mode &&
      !bios->funcs->is_accelerated_mode(bios) &&
      dc_validate_seamless_boot_timing(dc, stream->sink, &stream->timing))
    stream->apply_seamless_boot_optimization = true;

  int pipe_idx = -1;
  if (stream->apply_seamless_boot_optimization) {
    pipe_idx = acquire_resource_from_hw_enabled_state(res_ctx, pool, stream);
    // The flag must not outlive a failed takeover: the stream is about to get a pipe that the
    // firmware did not set up, and that pipe needs normal programming.
    if (pipe_idx < 0) stream->apply_seamless_boot_optimization = false;
  }
  // Tries the sources in order of preference: the firmware's pipe, a pipe without a stream, and
  // last a split pipe. The check after them also rejects a pipe that has no timing generator,
  // since the status below reads its instance.
  if (pipe_idx < 0) pipe_idx = acquire_first_free_pipe(res_ctx, pool, stream);
  if (pipe_idx < 0) pipe_idx = acquire_first_split_pipe(res_ctx, pool, stream);
  if (pipe_idx < 0 || !res_ctx->pipe_ctx[pipe_idx].stream_res.tg) return DC_NO_CONTROLLER_RESOURCE;
  pipe_ctx* pipe = &res_ctx->pipe_ctx[pipe_idx];

  pipe->stream_res.stream_enc = pool->funcs && pool->funcs->find_first_free_match_stream_enc_for_link
                                    ? pool->funcs->find_first_free_match_stream_enc_for_link(res_ctx, pool, stream)
                                    : nullptr;
  if (!pipe->stream_res.stream_enc) return DC_NO_STREAM_ENC_RESOURCE;
  // Marked before the audio search, because find_first_free_audio looks at the acquired flags of
  // the stream encoders.
  update_stream_engine_usage(res_ctx, pool, pipe->stream_res.stream_enc, true);

  // Audio is claimed only when the sink lists audio modes and speakers. Finding no free endpoint
  // is not an error; the stream is then mapped without audio.
  if (!stream->converter_disable_audio && is_audio_capable_signal(stream->signal) && stream->audio_info.mode_count &&
      stream->audio_info.speaker_flags) {
    pipe->stream_res.audio = find_first_free_audio(res_ctx, pool, stream_enc_engine(pipe->stream_res.stream_enc));
    if (pipe->stream_res.audio) update_audio_usage(res_ctx, pool, pipe->stream_res.audio, true);
  }

  // Embedded panels use the pool's single backlight block when there is one, otherwise the one
  // belonging to their timing generator, with the instance checked before it indexes
  // multiple_abms.
  if (dc_is_embedded_signal(stream->signal)) {
    if (pool->abm)
      pipe->stream_res.abm = pool->abm;
    else if (pipe->stream_res.tg->inst >= 0 && pipe->stream_res.tg->inst < static_cast<int>(MAX_PIPES))
      pipe->stream_res.abm = pool->multiple_abms[pipe->stream_res.tg->inst];
  }

  // Publishes the chosen instances in the status entry at the stream's own index. audio_inst is -1
  // when the stream has no endpoint.
  for (u8 i = 0; i < context->stream_count; ++i) {
    if (context->streams[i] != stream) continue;
    dc_stream_status& status = context->stream_status[i];
    status.primary_otg_inst = pipe->stream_res.tg->inst;
    status.stream_enc_inst = stream_enc_engine(pipe->stream_res.stream_enc);
    status.audio_inst = pipe->stream_res.audio && layers->audio_inst
                            ? static_cast<int>(layers->audio_inst(pipe->stream_res.audio))
                            : -1;
    return DC_OK;
  }
  DRM_ERROR("Stream %p not found in new ctx!\n", stream);
  return DC_ERROR_UNEXPECTED;
}

// Decides whether the picture lit by the firmware can be kept. It reads the running configuration
// back and demands an exact match, because a seamless start cannot change the mode. Whatever
// cannot be read counts as a mismatch, so the fallback is a normal mode set.
bool dc_validate_seamless_boot_timing(const dc* dc, const dc_sink* sink, dc_crtc_timing* crtc_timing) {
  if (!dc || !dc->res_pool || !sink || !crtc_timing || !sink->link) return false;
  const resource_pool* pool = dc->res_pool;
  dc_link* link = sink->link;
  const dc_layer_funcs* layers = dc_layers();

  if (sink->sink_signal != SIGNAL_TYPE_EDP) return false;

  stream_encoder* enc = firmware_lit_stream_encoder(pool, link);
  if (!enc) return false;
  const int tg_inst = firmware_lit_tg_inst(pool, link);
  if (tg_inst < 0) return false;
  timing_generator* tg = pool->timing_generators[tg_inst];
  if (!tg || !tg->funcs || !tg->funcs->get_hw_timing) return false;

  dc_crtc_timing hw = {};
  if (!tg->funcs->get_hw_timing(tg, &hw)) return false;

  const dc_crtc_timing& t = *crtc_timing;
  if (t.h_total != hw.h_total || t.h_border_left != hw.h_border_left || t.h_addressable != hw.h_addressable ||
      t.h_border_right != hw.h_border_right || t.h_front_porch != hw.h_front_porch ||
      t.h_sync_width != hw.h_sync_width)
    return false;
  if (t.v_total != hw.v_total || t.v_border_top != hw.v_border_top || t.v_addressable != hw.v_addressable ||
      t.v_border_bottom != hw.v_border_bottom || t.v_front_porch != hw.v_front_porch ||
      t.v_sync_width != hw.v_sync_width)
    return false;
  if (t.flags.DSC) return false;

  // Equal totals alone do not prove an equal mode: the same 2200 by 1125 raster runs at 60 Hz with
  // 148.5 MHz and at 30 Hz with 74.25 MHz. On DP connectors the clock, colour depth and pixel
  // encoding are therefore compared as well.
  if (dc_is_dp_signal(link->connector_signal)) {
    u32 pix_clk_100hz = 0;
    if (!pool->dp_clock_source || !layers->clock_source_get_pixel_clk_100hz ||
        !layers->clock_source_get_pixel_clk_100hz(pool->dp_clock_source, static_cast<u32>(tg_inst), &pix_clk_100hz))
      return false;
    if (pix_clk_100hz != t.pix_clk_100hz) return false;
    if (!layers->stream_enc_dp_get_pixel_format) return false;
    dc_pixel_encoding encoding = PIXEL_ENCODING_UNDEFINED;
    dc_color_depth depth = COLOR_DEPTH_UNDEFINED;
    if (!layers->stream_enc_dp_get_pixel_format(enc, &encoding, &depth)) return false;
    if (depth != t.display_color_depth || encoding != t.pixel_encoding) return false;
  }

  if (sink->is_vsc_sdp_colorimetry_supported) return false;

  if (layers->is_edp_ilr_optimization_required && layers->is_edp_ilr_optimization_required(link, crtc_timing)) {
    DRM_DEBUG_KMS("Seamless boot disabled to optimize eDP link rate\n");
    return false;
  }
  return true;
}

// Returns a pipe without claiming it: only pipe_idx is set, and until the caller gives it a stream
// the next search can return the same pipe.
pipe_ctx* find_idle_secondary_pipe(resource_context* res_ctx, const resource_pool* pool,
                                   const pipe_ctx* primary_pipe) {
  if (!res_ctx || !pool) return nullptr;
  const int count = static_cast<int>(pool->pipe_count < MAX_PIPES ? pool->pipe_count : MAX_PIPES);
  if (primary_pipe) {
    // Mirrors the primary's index, which gives a primary the same partner each time it is free.
    // With 4 pipes, primary 0 prefers 3 and primary 1 prefers 2.
    const int preferred = count - 1 - primary_pipe->pipe_idx;
    if (preferred >= 0 && preferred < count && !res_ctx->pipe_ctx[preferred].stream) {
      res_ctx->pipe_ctx[preferred].pipe_idx = static_cast<u8>(preferred);
      return &res_ctx->pipe_ctx[preferred];
    }
  }
  // Searches from the top down, while acquire_first_free_pipe goes from the bottom up, so
  // secondary pipes keep away from the low indices that new streams take first.
  for (int i = count - 1; i >= 0; --i) {
    if (res_ctx->pipe_ctx[i].stream) continue;
    res_ctx->pipe_ctx[i].pipe_idx = static_cast<u8>(i);
    return &res_ctx->pipe_ctx[i];
  }
  return nullptr;
}

// --- Clock sources ---------------------------------------------------------------

clock_source* dc_resource_find_first_free_pll(resource_context* res_ctx, const resource_pool* pool) {
  if (!res_ctx || !pool) return nullptr;
  for (u32 i = 0; i < pool->clk_src_count && i < MAX_CLOCK_SOURCES; ++i)
    if (res_ctx->clock_source_ref_count[i] == 0) return pool->clock_sources[i];
  return nullptr;
}

namespace {

// Tells whether `pipe` may use the clock source that `with` already holds. The test is not
// symmetric: a DP or virtual stream in `with` rules sharing out, whereas a DP stream in `pipe` may
// share if both streams are clamped to 8 bits and the capability does not forbid it.
bool is_sharable_clk_src(const pipe_ctx* with, const pipe_ctx* pipe) {
  if (!with->clock_source || !with->stream || !pipe->stream) return false;
  const signal_type ws = with->stream->signal;
  const signal_type ps = pipe->stream->signal;
  if (dc_is_virtual_signal(ws) || dc_is_dp_signal(ws)) return false;
  if (dc_is_dp_signal(ps)) {
    const dc* dc = pipe->stream->ctx ? pipe->stream->ctx->dc : nullptr;
    const bool share_disabled = dc && dc->caps.disable_dp_clk_share;
    if (with->stream->clamping.c_depth != COLOR_DEPTH_888 || pipe->stream->clamping.c_depth != COLOR_DEPTH_888 ||
        share_disabled)
      return false;
  }
  if ((dc_is_hdmi_signal(ps) && ws == SIGNAL_TYPE_DVI_DUAL_LINK) ||
      (dc_is_hdmi_signal(ws) && ps == SIGNAL_TYPE_DVI_DUAL_LINK))
    return false;
  return resource_are_streams_timing_synchronizable(with->stream, pipe->stream);
}

}  // namespace

clock_source* resource_find_used_clk_src_for_sharing(resource_context* res_ctx, pipe_ctx* pipe_ctx) {
  if (!res_ctx || !pipe_ctx) return nullptr;
  for (u32 i = 0; i < MAX_PIPES; ++i)
    if (is_sharable_clk_src(&res_ctx->pipe_ctx[i], pipe_ctx)) return res_ctx->pipe_ctx[i].clock_source;
  return nullptr;
}

// Needs the head pipe that resource_map_pool_resources assigned, otherwise it fails with
// DC_ERROR_UNEXPECTED. DP and virtual signals use the pool's common DP source. Other signals first
// try to share a source in use, which saves a PLL, and then take a free one.
dc_status resource_map_clock_resources(const dc* dc, dc_state* context, dc_stream_state* stream) {
  if (!dc || !context || !stream || !dc->res_pool) return DC_ERROR_UNEXPECTED;
  const resource_pool* pool = dc->res_pool;
  pipe_ctx* pipe = resource_get_head_pipe_for_stream(&context->res_ctx, stream);
  if (!pipe) return DC_ERROR_UNEXPECTED;

  if (dc_is_dp_signal(pipe->stream->signal) || dc_is_virtual_signal(pipe->stream->signal)) {
    pipe->clock_source = pool->dp_clock_source;
  } else {
    // Cleared first because the sharing search walks all pipes, this one included; a leftover
    // source could make the pipe match itself.
    pipe->clock_source = nullptr;
    if (!dc->config.disable_disp_pll_sharing)
      pipe->clock_source = resource_find_used_clk_src_for_sharing(&context->res_ctx, pipe);
    if (!pipe->clock_source) pipe->clock_source = dc_resource_find_first_free_pll(&context->res_ctx, pool);
  }
  if (!pipe->clock_source) return DC_NO_CLOCK_SOURCE_RESOURCE;
  // The count raised here is what dc_resource_find_first_free_pll tests, so a shared source
  // becomes free only after each of its users has dropped its reference.
  resource_reference_clock_source(&context->res_ctx, pool, pipe->clock_source);
  return DC_OK;
}

// --- Stream relations ------------------------------------------------------------

bool resource_are_vblanks_synchronizable(const dc_stream_state* stream1, const dc_stream_state* stream2) {
  if (!stream1 || !stream2 || !stream1->ctx || !stream1->ctx->dc) return false;
  const dc_config& config = stream1->ctx->dc->config;
  if (config.vblank_alignment_dto_params == 0 || config.vblank_alignment_max_frame_time_diff == 0) return false;
  if (!dc_is_dp_signal(stream1->signal) || !dc_is_dp_signal(stream2->signal)) return false;
  if (stream1->has_non_synchronizable_pclk || stream2->has_non_synchronizable_pclk) return false;
  if (!stream1->timing.vblank_synchronizable || !stream2->timing.vblank_synchronizable) return false;

  const dc_crtc_timing& a = stream1->timing;
  const dc_crtc_timing& b = stream2->timing;
  // A zero total or clock would divide by zero; such a timing is not running.
  if (!a.h_total || !a.v_total || !a.pix_clk_100hz || !b.h_total || !b.v_total || !b.pix_clk_100hz) return false;
  const dc_crtc_timing* timings[] = {&a, &b};
  // Refresh rate in whole Hz, rounded down by the two divisions: 1485000 * 100 / 2200 / 1125 is 60
  // and passes. A rate of 60.5 Hz also counts as 60, and 61 Hz is the first to be refused.
  for (const dc_crtc_timing* t : timings)
    if (static_cast<u64>(t->pix_clk_100hz) * 100 / t->h_total / t->v_total > 60) return false;

  // Frame time of the first stream relative to the second, in ten-thousandths. It is computed in
  // 64 bits because the product far exceeds 32 bits, and multiplied before dividing to keep
  // precision. Equal timings give 10000; a 60 Hz stream against a 30 Hz one gives 5000.
  u64 diff = static_cast<u64>(10000) * a.h_total * a.v_total * b.pix_clk_100hz;
  diff /= a.pix_clk_100hz;
  diff /= b.h_total;
  diff /= b.v_total;
  // Scales by 1, 2 and 1/2. The 5000 of a 60 Hz and 30 Hz pair becomes 10000 with base rate 20, a
  // deviation of 0; with the streams swapped, 20000 becomes 10000 with base rate 5. The comparison
  // is strict, so a deviation equal to the limit is refused.
  constexpr u64 kBaseRates[] = {10, 20, 5};
  for (const u64 base_rate : kBaseRates) {
    const s64 d = static_cast<s64>(diff * base_rate / 10) - 10000;
    const u64 mag = static_cast<u64>(d < 0 ? -d : d);
    if (mag < config.vblank_alignment_max_frame_time_diff) return true;
  }
  return false;
}

// A pipe that had no stream gives false, since there is no old setup to replace; one that loses
// its stream gives true. With a stream on both sides, any difference in the checks below is
// enough.
bool pipe_need_reprogram(pipe_ctx* pipe_ctx_old, pipe_ctx* pipe_ctx) {
  if (!pipe_ctx_old || !pipe_ctx) return false;
  const dc_stream_state* o = pipe_ctx_old->stream;
  const dc_stream_state* n = pipe_ctx->stream;
  if (!o) return false;
  if (!n) return true;
  if (o->sink != n->sink) return true;
  if (o->signal != n->signal) return true;
  if (pipe_ctx_old->stream_res.audio != pipe_ctx->stream_res.audio) return true;
  // A changed clock source counts only if the stream object changed too; the same stream moving to
  // another source does not trigger reprogramming by itself.
  if (pipe_ctx_old->clock_source != pipe_ctx->clock_source && o != n) return true;
  if (pipe_ctx_old->stream_res.stream_enc != pipe_ctx->stream_res.stream_enc) return true;
  if (o->output_color_space != n->output_color_space) return true;
  // A bytewise comparison of the whole timing, padding included, so a difference in any field
  // counts even if it does not affect the raster.
  if (memcmp(&o->timing, &n->timing, sizeof(o->timing)) != 0) return true;
  if (o->dpms_off != n->dpms_off) return true;
  // An active stream whose link state is no longer valid has to be set up again although nothing
  // in the request changed.
  if (o->link && !o->link->link_state_valid && !o->dpms_off) return true;
  if (pipe_ctx_old->stream_res.dsc != pipe_ctx->stream_res.dsc) return true;
  if (o->link_enc != n->link_enc) return true;
  return false;
}

// --- Validation ------------------------------------------------------------------

namespace {

// True when another stream of the state is timing synchronizable with
// `stream`, not DP and not on a virtual link.
bool has_sync_partner_off_dp(const dc_state* context, const dc_stream_state* stream) {
  for (u8 k = 0; k < context->stream_count; ++k) {
    const dc_stream_state* other = context->streams[k];
    if (other == stream || !other) continue;
    if (dc_is_dp_signal(other->signal)) continue;
    if (other->link && dc_is_virtual_signal(other->link->connector_signal)) continue;
    if (resource_are_streams_timing_synchronizable(stream, other)) return true;
  }
  return false;
}

}  // namespace

// Runs the pool's global checks, adjusts the pipes, then checks scaling and bandwidth, and returns
// the first failure. It modifies new_ctx on the way, and a failure does not roll those changes
// back.
dc_status dc_validate_global_state(dc* dc, dc_state* new_ctx, bool fast_validate) {
  if (!new_ctx) return DC_ERROR_UNEXPECTED;
  if (!dc || !dc->res_pool || !dc->res_pool->funcs) return DC_ERROR_UNEXPECTED;
  const resource_pool* pool = dc->res_pool;
  const resource_funcs* funcs = pool->funcs;

  if (funcs->link_encs_assign) funcs->link_encs_assign(dc, new_ctx, new_ctx->streams, new_ctx->stream_count);

  if (funcs->validate_global) {
    const dc_status result = funcs->validate_global(dc, new_ctx);
    if (result != DC_OK) return result;
  }

  for (u8 i = 0; i < new_ctx->stream_count; ++i) {
    dc_stream_state* stream = new_ctx->streams[i];
    for (u32 j = 0; j < pool->pipe_count && j < MAX_PIPES; ++j) {
      pipe_ctx* pipe = &new_ctx->res_ctx.pipe_ctx[j];
      // There is no early exit after a match, because several pipes may carry the same stream and
      // each needs the steps below.
      if (pipe->stream != stream) continue;

      if (funcs->patch_unknown_plane_state && pipe->plane_state &&
          pipe->plane_state->tiling_info.gfx9.swizzle == DC_SW_UNKNOWN) {
        const dc_status result = funcs->patch_unknown_plane_state(pipe->plane_state);
        if (result != DC_OK) return result;
      }

      // A DP pipe may share another stream's PLL only while a non-DP stream in the state can be
      // synchronized with it; otherwise it moves to the DP source. The old reference is dropped
      // before the pointer changes, so the count goes down on the right source. A pipe already on
      // the DP source ends with its count unchanged.
      if (dc_is_dp_signal(pipe->stream->signal) && !has_sync_partner_off_dp(new_ctx, stream)) {
        resource_unreference_clock_source(&new_ctx->res_ctx, pool, pipe->clock_source);
        pipe->clock_source = pool->dp_clock_source;
        resource_reference_clock_source(&new_ctx->res_ctx, pool, pipe->clock_source);
      }
    }
  }

  // Comes after the loop above so that unknown plane layouts are patched first, and before the
  // bandwidth check, which receives the state with its scaling parameters built.
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    pipe_ctx* pipe = &new_ctx->res_ctx.pipe_ctx[i];
    if (pipe->plane_state && pipe->stream && !resource_build_scaling_params(pipe)) return DC_FAIL_SCALING;
  }

  // Bandwidth validation is mandatory: a pool without the hook fails here, unlike the optional
  // hooks earlier in this function.
  if (!funcs->validate_bandwidth || !funcs->validate_bandwidth(dc, new_ctx, fast_validate))
    return DC_FAIL_BANDWIDTH_VALIDATE;
  return DC_OK;
}

// Checks one stream on its own, without a state: first the timing generator, then the link
// encoder, then the link. The error code tells which stage refused. Generator 0 stands for all of
// them, as no pipe has been chosen at this point. The physical clock is refreshed first so that
// the later checks see the value for the current timing.
dc_status dc_validate_stream(dc* dc, dc_stream_state* stream) {
  if (!dc || !stream || !dc->res_pool) return DC_ERROR_UNEXPECTED;
  dc_link* link = stream->link;
  timing_generator* tg = dc->res_pool->timing_generators[0];
  const dc_layer_funcs* layers = dc_layers();

  resource_calculate_phy_pix_clk(stream);

  if (!tg || !tg->funcs || !tg->funcs->validate_timing || !tg->funcs->validate_timing(tg, &stream->timing))
    return DC_FAIL_CONTROLLER_VALIDATE;

  if (!link || !link->link_enc || !layers->link_enc_validate_output_with_stream ||
      !layers->link_enc_validate_output_with_stream(link->link_enc, stream))
    return DC_FAIL_ENC_VALIDATE;

  if (!layers->link_validate_mode_timing) {
    DRM_ERROR("DC: no link layer to validate the mode timing\n");
    return DC_ERROR_UNEXPECTED;
  }
  return layers->link_validate_mode_timing(stream, link, &stream->timing);
}

// A pool without a validate_plane hook places no limits on planes, so the result is DC_OK; the
// same goes for a missing dc or pool.
dc_status dc_validate_plane(dc* dc, const dc_plane_state* plane_state) {
  if (!dc || !dc->res_pool || !dc->res_pool->funcs || !dc->res_pool->funcs->validate_plane) return DC_OK;
  return dc->res_pool->funcs->validate_plane(plane_state, &dc->caps);
}

}  // namespace orv
