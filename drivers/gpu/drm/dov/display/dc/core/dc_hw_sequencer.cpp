// Helpers of the hardware sequencers: colour matrices and blacks, the
// visual-confirm colours, the blank wait, the audio check and the traces.
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_helpers.h"

#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "include/drm/drm_print.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// The matrix family of each colour space (index = dc_color_space).
enum csc_type : u8 { CSC_RGB, CSC_RGB_LIMITED, CSC_601, CSC_709, CSC_2020, CSC_601_LIMITED, CSC_709_LIMITED,
                     CSC_709_BLACK };
constexpr u8 kCscType[] = {
    CSC_RGB,  CSC_RGB,         CSC_RGB,         CSC_RGB_LIMITED, CSC_RGB, CSC_601, CSC_709,
    CSC_709,  CSC_601,         CSC_601_LIMITED, CSC_709_LIMITED, CSC_RGB, CSC_RGB_LIMITED, CSC_2020,
    CSC_RGB,  CSC_RGB,         CSC_RGB,         CSC_RGB,         CSC_RGB, CSC_RGB, CSC_709_BLACK,
};
// The assertion ties the table length to the last enumerator, so an index of at most
// COLOR_SPACE_YCBCR709_BLACK stays inside it. A colour space added at the end needs an entry here
// and in kBlack, or the build stops.
static_assert(sizeof(kCscType) == COLOR_SPACE_YCBCR709_BLACK + 1);

// The twelve values read as three rows of four: in the CSC_RGB row 0x2000 stands at indices 0, 5
// and 10 and everything else is zero, which makes it the identity.
struct csc_row {
  csc_type type;
  u16 regval[12];
};
// Searched in this order; the first row of the colour space's type wins.
constexpr csc_row kOutputCsc[] = {
    {CSC_RGB, {0x2000, 0, 0, 0, 0, 0x2000, 0, 0, 0, 0, 0x2000, 0}},
    {CSC_RGB_LIMITED, {0x1B67, 0, 0, 0x0201, 0, 0x1B67, 0, 0x0201, 0, 0, 0x1B67, 0x0201}},
    {CSC_601, {0x0E04, 0xF444, 0xFDB9, 0x1004, 0x0831, 0x1016, 0x0320, 0x0201, 0xFB45, 0xF6B7, 0x0E04, 0x1004}},
    {CSC_709, {0x0E04, 0xF345, 0xFEB7, 0x1004, 0x05D3, 0x1399, 0x01FA, 0x0201, 0xFCCA, 0xF533, 0x0E04, 0x1004}},
    {CSC_601_LIMITED,
     {0x0E00, 0xF447, 0xFDB9, 0x1000, 0x0991, 0x12C9, 0x03A6, 0x0200, 0xFB47, 0xF6B9, 0x0E00, 0x1000}},
    {CSC_709_LIMITED,
     {0x0E00, 0xF349, 0xFEB7, 0x1000, 0x06CE, 0x16E3, 0x024F, 0x0200, 0xFCCB, 0xF535, 0x0E00, 0x1000}},
    {CSC_2020, {0x1000, 0xF149, 0xFEB7, 0x1004, 0x0868, 0x15B2, 0x01E6, 0x0201, 0xFB88, 0xF478, 0x1000, 0x1004}},
    {CSC_709_BLACK, {0, 0, 0, 0x1000, 0, 0, 0, 0x0200, 0, 0, 0, 0x1000}},
};

// The enumerators are used as indices into kBlacks, so both must keep the same order.
enum black_kind : u8 { BLACK_RGB_FULL, BLACK_RGB_LIMITED, BLACK_YCBCR };
constexpr u8 kBlack[] = {
    BLACK_RGB_FULL, BLACK_RGB_FULL,    BLACK_RGB_FULL, BLACK_RGB_LIMITED, BLACK_RGB_FULL, BLACK_YCBCR,
    BLACK_YCBCR,    BLACK_RGB_FULL,    BLACK_RGB_FULL, BLACK_YCBCR,       BLACK_YCBCR,    BLACK_RGB_FULL,
    BLACK_RGB_FULL, BLACK_YCBCR,       BLACK_RGB_FULL, BLACK_RGB_FULL,    BLACK_RGB_FULL, BLACK_RGB_FULL,
    BLACK_RGB_FULL, BLACK_RGB_FULL,    BLACK_YCBCR,
};
static_assert(sizeof(kBlack) == COLOR_SPACE_YCBCR709_BLACK + 1);
constexpr tg_color kBlacks[] = {{0, 0, 0}, {0x40, 0x40, 0x40}, {0x1F4, 0x40, 0x1F4}};

constexpr u16 kMax = 1023;   // 10-bit full scale
constexpr tg_color kRed = {kMax, 0, 0}, kGreen = {0, kMax, 0}, kBlue = {0, 0, kMax}, kYellow = {kMax, kMax, 0},
                   kWhite = {kMax, kMax, kMax}, kGrey = {511, 511, 511};

// Out-of-range colour spaces (from a caller's record) count as unknown.
u32 space_index(dc_color_space s) {
  // The cast to unsigned turns a negative value into a huge one, so a single comparison catches
  // both ends of the range. Index 0 then selects CSC_RGB and the full-range RGB black.
  return static_cast<u32>(s) <= COLOR_SPACE_YCBCR709_BLACK ? static_cast<u32>(s) : 0;
}

// Climbs to the head of the pipe's blending chain; p must not be null, and a pipe without a
// top_pipe returns itself.
pipe_ctx* top_of(pipe_ctx* p) {
  while (p->top_pipe) p = p->top_pipe;
  return p;
}

}  // namespace

// The lookup takes two steps: colour space to family, then family to row. Colour space 5, for
// example, maps to CSC_601 and yields the third row. The result points into the constant table, so
// callers must neither free nor change it. array_size may be null.
const u16* find_color_matrix(dc_color_space color_space, int* array_size) {
  const u8 type = kCscType[space_index(color_space)];
  for (const csc_row& row : kOutputCsc)
    if (row.type == type) {
      if (array_size) *array_size = 12;
      return row.regval;
    }
  // Reached only if a family has no row in kOutputCsc; each current family has one, so this
  // matters when a csc_type is added.
  if (array_size) *array_size = 0;
  return nullptr;
}

// Colour space 3, for example, gives BLACK_RGB_LIMITED and so 0x40 in each component. A null
// black_color is ignored.
void color_space_to_black_color(const dc*, dc_color_space color_space, tg_color* black_color) {
  if (black_color) *black_color = kBlacks[kBlack[space_index(color_space)]];
}

// The colour follows the index of the top pipe, so every pipe of one blending chain gets the same
// colour. With an index of 6 or more *color keeps what the caller put there.
void get_mpctree_visual_confirm_color(pipe_ctx* pipe, tg_color* color) {
  static constexpr tg_color kByPipe[] = {kRed, {kMax, 255, 0}, kYellow, kGreen, kBlue, {511, 0, 511}};
  const u32 idx = top_of(pipe)->pipe_idx;
  if (idx < ARRAY_SIZE(kByPipe)) *color = kByPipe[idx];
}

// Here the pipe's own format decides, not the top pipe's. A pipe without a plane counts as the
// lowest layer, and the 4:2:0 formats ignore the layer. An unlisted format leaves *color
// unchanged, so callers should initialise it.
void get_surface_visual_confirm_color(const pipe_ctx* pipe, tg_color* color) {
  const bool above = pipe->plane_state && pipe->plane_state->layer_index > 0;
  switch (pipe->plane_res.scl_data.format) {
    case PIXEL_FORMAT_ARGB8888: *color = above ? tg_color{kMax, 511, kMax} : kRed; break;
    case PIXEL_FORMAT_ARGB2101010: *color = above ? tg_color{0, kMax, kMax} : kBlue; break;
    case PIXEL_FORMAT_420BPP8: *color = kGreen; break;
    case PIXEL_FORMAT_420BPP10: *color = kYellow; break;
    case PIXEL_FORMAT_FP16: *color = above ? tg_color{kMax, 225, 0} : kWhite; break;
    default: break;
  }
}

// Format and transfer function are both taken from the top pipe. Unlike the other confirm helpers
// this one always writes a colour: grey remains for other formats, other transfer functions or a
// missing stream.
void get_hdr_visual_confirm_color(pipe_ctx* pipe, tg_color* color) {
  const pipe_ctx* top = top_of(pipe);
  const dc_transfer_func* tf = top->stream ? top->stream->out_transfer_func : nullptr;
  const bool pq = tf && tf->tf == TRANSFER_FUNCTION_PQ;
  const bool g22 = tf && tf->tf == TRANSFER_FUNCTION_GAMMA22;
  *color = kGrey;
  switch (top->plane_res.scl_data.format) {
    case PIXEL_FORMAT_ARGB2101010:
      if (pq) *color = kRed;
      else if (g22) *color = {kMax, 0, kMax};
      break;
    case PIXEL_FORMAT_FP16:
      if (pq) *color = kBlue;
      else if (g22) *color = kGreen;
      break;
    default: break;
  }
}

// Descends to the lowest pipe and writes red only when its plane is linear; otherwise *color is
// left alone, so a colour chosen earlier survives.
void get_bottom_plane_visual_confirm_color(pipe_ctx* pipe, tg_color* color) {
  pipe_ctx* p = pipe;
  while (p->bottom_pipe) p = p->bottom_pipe;
  if (p->plane_state && p->plane_state->tiling_info.gfx9.swizzle == DC_SW_LINEAR) *color = kRed;
}

// Polls up to 100 times with a sleep of at least 1 ms after each miss, so it must be called where
// sleeping is allowed. A generator that cannot report blanking returns true at once, since there
// is nothing to poll.
bool hwss_wait_for_blank_complete(timing_generator* tg) {
  if (!tg || !tg->funcs || !tg->funcs->is_blanked) return true;
  for (int i = 0; i < 100; i++) {
    if (tg->funcs->is_blanked(tg)) return true;
    msleep(1);
  }
  DRM_ERROR("DC: failed to blank crtc!\n");
  return false;
}

// Keeps the highest sample rate over all modes. With no modes the rate stays 0 and the packet type
// stays 2.
void get_audio_check(const audio_info* aud_modes, audio_check* aud_chk) {
  if (!aud_modes || !aud_chk) return;
  static constexpr u32 kRateOfBit[] = {32000, 44100, 48000, 88200, 96000, 176400, 192000};
  aud_chk->audio_packet_type = 2;
  aud_chk->max_audiosample_rate = 0;
  // The mode count comes with the sink's audio description: bound it.
  const u32 count = aud_modes->mode_count < DC_MAX_AUDIO_DESC_COUNT ? aud_modes->mode_count : DC_MAX_AUDIO_DESC_COUNT;
  for (u32 i = 0; i < count; i++) {
    const u8 bits = aud_modes->modes[i].sample_rates & 0x7F;
    u32 rate = 441000;   // a mode without a rate bit
    // Scanning from the top bit down makes the first hit the mode's highest rate: sample_rates
    // 0x07 stops at bit 2 and gives 48000.
    for (int b = 6; b >= 0; b--)
      if (bits & (1u << b)) {
        rate = kRateOfBit[b];
        break;
      }
    if (rate > aud_chk->max_audiosample_rate) aud_chk->max_audiosample_rate = rate;
  }
  if (aud_chk->max_audiosample_rate > 192000) aud_chk->audio_packet_type = 9;
  aud_chk->acat = 0;
}

void context_timing_trace(dc* dc, resource_context* res_ctx) {
  const resource_pool* pool = dc->res_pool;
  if (!pool || !res_ctx) return;
  crtc_position pos[MAX_PIPES] = {};
  const u32 count = pool->pipe_count < MAX_PIPES ? pool->pipe_count : MAX_PIPES;
  // Both loops share this filter, so a position is printed only for a pipe that was sampled, and
  // the pointers they follow have been checked.
  auto traced = [&](u32 i) {
    const pipe_ctx& p = res_ctx->pipe_ctx[i];
    return p.stream && i != pool->underlay_pipe_index && p.stream_res.tg && p.stream_res.tg->funcs &&
           p.stream_res.tg->funcs->get_position;
  };
  // All positions are sampled before anything is printed, so the slow logging does not spread the
  // readings apart in time. The sampling runs even when timing_trace is off.
  for (u32 i = 0; i < count; i++)
    if (traced(i)) res_ctx->pipe_ctx[i].stream_res.tg->funcs->get_position(res_ctx->pipe_ctx[i].stream_res.tg, &pos[i]);
  if (!dc->debug.timing_trace) return;
  for (u32 i = 0; i < count; i++) {
    if (!traced(i)) continue;
    const pipe_ctx& p = res_ctx->pipe_ctx[i];
    DRM_INFO("OTG_%d   H_tot:%d  V_tot:%d   H_pos:%d  V_pos:%d\n", static_cast<int>(p.stream_res.tg->inst),
             static_cast<int>(p.stream->timing.h_total), static_cast<int>(p.stream->timing.v_total),
             pos[i].horizontal_count, pos[i].vertical_count);
  }
}

void pre_surface_trace(dc*, const dc_plane_state* const*, int) {}
void update_surface_trace(dc*, const dc_surface_update*, int) {}
void post_surface_trace(dc*) {}
void context_clock_trace(dc*, dc_state*) {}

// Returns 1 for link rate codes from 6 to 30 inclusive and 0 for anything else, null settings
// included.
u32 dp_get_link_encoding_format(const dc_link_settings* link_settings) {
  if (!link_settings) return 0;
  const u32 rate = static_cast<u32>(link_settings->link_rate);
  return rate >= 6 && rate <= 30 ? 1 : 0;
}

}  // namespace orv
