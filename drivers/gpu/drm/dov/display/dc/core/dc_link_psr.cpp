// Panel self-refresh and backlight of an embedded panel's link (see
// dc/inc/link_psr.h).
#include "drivers/gpu/drm/dov/display/dc/inc/link_psr.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_psr.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/gpio/hw_gpio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

// Chip families whose PSR level decisions differ.
constexpr u32 FAMILY_AI = 141;
// This family is above FAMILY_AI as well, so psr_level_of first sets the skip bit for it and may
// then clear it again, depending on the z10 debug switch.
constexpr u32 FAMILY_VEZUDO_DURO = 146;
// Transmitters the SMU knows by number.
constexpr int SMU_PHY_ID_MAX = 10;

// A null link is accepted and gives null, which pool_of and first_pipe_on_link pass on, so their
// callers may hand over an unchecked link.
dc* dc_of(const dc_link* link) { return link ? link->dc : nullptr; }

resource_pool* pool_of(const dc_link* link) {
  dc* core = dc_of(link);
  return core ? core->res_pool : nullptr;
}

// The first pipe of the current state whose stream is on `link`.
pipe_ctx* first_pipe_on_link(const dc_link* link) {
  // Matching is by link pointer over all pipe slots. A link that carries no stream in the current
  // state gives null, and when several pipes carry it the lowest index wins.
  dc* core = dc_of(link);
  if (!core || !core->current_state) return nullptr;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    pipe_ctx* pipe = &core->current_state->res_ctx.pipe_ctx[i];
    if (pipe->stream && pipe->stream->link == link) return pipe;
  }
  return nullptr;
}

// The ABM hangs off the pipe, not the link, so it can be found only while a stream of the current
// state is on this link.
abm* abm_of_link(const dc_link* link) {
  pipe_ctx* pipe = first_pipe_on_link(link);
  return pipe ? pipe->stream_res.abm : nullptr;
}

dmub_psr* dmub_psr_of(const dc_link* link) {
  resource_pool* pool = pool_of(link);
  return pool ? pool->psr : nullptr;
}

dmcu* dmcu_of(const dc_link* link) {
  resource_pool* pool = pool_of(link);
  return pool ? pool->dmcu : nullptr;
}

// A DMCU without an is_dmcu_initialized hook counts as not initialized here.
// dc_link_get_backlight_level makes its own test, because there a missing hook leads to the ABM
// instead.
bool dmcu_initialized(dmcu* d) {
  return d && d->funcs && d->funcs->is_dmcu_initialized && d->funcs->is_dmcu_initialized(d);
}

u32 ddc_channel_of(const dc_link* link) {
  return link->ddc && link->ddc->ddc_pin ? link->ddc->ddc_pin->hw_info.ddc_channel : 0;
}

// Enable and CRC verification are set whatever the config says; the remaining bits follow it.
// dc_link_setup_psr writes the result to the panel.
u8 psr_configuration_byte(const psr_config* config) {
  u8 value = DP_PSR_ENABLE | DP_PSR_CRC_VERIFICATION;
  if (config->psr_frame_capture_indication_req) value |= DP_PSR_FRAME_CAPTURE;
  // PSR 2 reports CRC errors with IRQ_HPD and captures whole frames.
  if (config->psr_version == 2) value |= DP_PSR_IRQ_HPD_WITH_CRC_ERRORS;
  return value;
}

// Entry abort is disabled for every family. Family 150 also gets the CRTC-disable skip, while
// family 146 gets it only when debug.disable_z10 is set. A core without a context counts as family
// 0 and gets no skip.
u32 psr_level_of(const dc* core) {
  const u32 family = core->ctx ? core->ctx->asic_id.chip_family : 0;
  u32 level = 0;
  if (family > FAMILY_AI) level |= PSR_LEVEL_SKIP_CRTC_DISABLE;
  if (family == FAMILY_VEZUDO_DURO && !core->debug.disable_z10) level &= ~PSR_LEVEL_SKIP_CRTC_DISABLE;
  return level | PSR_LEVEL_DISABLE_PSR_ENTRY_ABORT;
}

}  // namespace

// Numbers the embedded panels for the firmware calls below. The instance is 1 only when two eDP
// links exist and this one has a higher link_index than the first: with eDP links at 0 and 2, link
// 2 gives 1. A null link or a non-eDP connector returns false with the instance at 0, so callers
// may use the link freely after a true result.
bool dc_get_edp_link_panel_inst(const dc_link* link, unsigned int* inst) {
  *inst = 0;
  dc* core = dc_of(link);
  if (!core || link->connector_signal != SIGNAL_TYPE_EDP) return false;
  const dc_link* edp[2] = {};
  u32 edp_num = 0;
  const u32 count = core->link_count < MAX_LINKS ? core->link_count : MAX_LINKS;
  for (u32 i = 0; i < count && edp_num < 2; ++i)
    if (core->links[i] && core->links[i]->connector_signal == SIGNAL_TYPE_EDP) edp[edp_num++] = core->links[i];
  if (edp_num == 2 && link->link_index > edp[0]->link_index) *inst = 1;
  return true;
}

// --- Backlight -----------------------------------------------------------------

bool dc_link_set_backlight_level(const dc_link* link, u32 backlight_pwm_u16_16, u32 frame_ramp) {
  DRM_DEBUG_KMS("New Backlight level: %d (0x%X)\n", static_cast<int>(backlight_pwm_u16_16), backlight_pwm_u16_16);
  if (!link) return false;
  // A link that is not an embedded panel has no backlight to set here, which counts as success
  // rather than failure.
  if (!dc_is_embedded_signal(link->connector_signal)) return true;
  pipe_ctx* pipe = first_pipe_on_link(link);
  if (!pipe) return false;
  // Without a plane there is nothing to ramp over.
  if (!pipe->plane_state) frame_ramp = 0;
  // The core needs no null check: first_pipe_on_link could not have returned a pipe without one.
  dc* core = dc_of(link);
  if (!core->hwss.set_backlight_level) return false;
  return core->hwss.set_backlight_level(pipe, backlight_pwm_u16_16, frame_ramp);
}

// Returns -1 when no source can answer. The choice between panel PWM and ABM is exclusive: once
// the DMCU reports that it is not initialized, a panel without the hook gives -1 and the ABM is
// not asked. With no DMCU at all, the ABM is read.
int dc_link_get_backlight_level(const dc_link* link) {
  if (!link) return -1;
  abm* a = abm_of_link(link);
  dmcu* d = dmcu_of(link);
  if (d && d->funcs && d->funcs->is_dmcu_initialized && !d->funcs->is_dmcu_initialized(d)) {
    // The DMCU is not running the ABM: the panel's PWM says what it shows.
    panel_cntl* pc = link->panel_cntl;
    if (pc && pc->funcs && pc->funcs->get_current_backlight) return static_cast<int>(pc->funcs->get_current_backlight(pc));
  } else if (a && a->funcs && a->funcs->get_current_backlight) {
    return static_cast<int>(a->funcs->get_current_backlight(a));
  }
  return -1;
}

int dc_link_get_target_backlight_pwm(const dc_link* link) {
  abm* a = abm_of_link(link);
  if (!a || !a->funcs || !a->funcs->get_target_backlight) return -1;
  return static_cast<int>(a->funcs->get_target_backlight(a));
}

// --- PSR -------------------------------------------------------------------------

bool dc_link_setup_psr(dc_link* link, const dc_stream_state* stream, const psr_config* psr_config,
                       psr_setup* psr_context) {
  // Zero means that no controller was found, since the ids stored further down start at 1. It is
  // set before the argument checks so that a failed call leaves it defined too.
  if (psr_context) psr_context->controller_id = 0;
  if (!link || !stream || !psr_config || !psr_context) return false;
  dc* core = dc_of(link);
  if (!core || !core->res_pool) return false;
  dmcu* d = core->res_pool->dmcu;
  dmub_psr* psr = core->res_pool->psr;
  // At least one of the two PSR implementations must exist. The call at the end relies on this
  // when it uses the DMCU without a check because there is no DMUB one.
  if (!d && !psr) return false;
  unsigned int panel_inst = 0;
  if (!dc_get_edp_link_panel_inst(link, &panel_inst)) return false;

  // The panel's own PSR configuration is written before the firmware gets its settings. The result
  // of the write is ignored, so setup goes on if it fails.
  const u8 cfg = psr_configuration_byte(psr_config);
  (void)dm_helpers_dp_write_dpcd(link->ctx, link, DP_PSR_EN_CFG, &cfg, 1);

  psr_context->channel = ddc_channel_of(link);
  const int transmitter = link->link_enc ? static_cast<int>(link->link_enc->transmitter) : TRANSMITTER_UNKNOWN;
  psr_context->transmitter_id = static_cast<u32>(transmitter);
  psr_context->engine_id = static_cast<u32>(link->link_enc ? link->link_enc->preferred_engine : ENGINE_ID_UNKNOWN);
  if (core->current_state) {
    for (u32 i = 0; i < MAX_PIPES; ++i) {
      const pipe_ctx* pipe = &core->current_state->res_ctx.pipe_ctx[i];
      if (pipe->stream != stream) continue;
      // The id is the timing generator's instance plus one: instance 0 becomes controller 1. The
      // search ends at the first pipe with this stream, even if that pipe has no timing generator.
      if (pipe->stream_res.tg) psr_context->controller_id = static_cast<u32>(pipe->stream_res.tg->inst) + 1;
      break;
    }
  }
  psr_context->phy_type = PSR_PHY_TYPE_UNIPHY;
  // Both ends are included, so 0 to 10 pass through unchanged. Any other value is replaced by all
  // ones and warned about once, but setup still continues.
  if (transmitter >= 0 && transmitter <= SMU_PHY_ID_MAX) {
    psr_context->smu_phy_id = static_cast<u32>(transmitter);
  } else {
    psr_context->smu_phy_id = 0xFFFFFFFF;
    WARN_ONCE(true, "Unknown transmitter value %d\n", transmitter);
  }

  const dc_crtc_timing& timing = stream->timing;
  psr_context->crtc_timing_vertical_total = timing.v_total;
  psr_context->psr_supported_display_config = true;
  psr_context->psr_exit_link_training_required = psr_config->psr_exit_link_training_required;
  psr_context->sdp_transmit_line_num_deadline = psr_config->psr_sdp_transmit_line_num_deadline;
  psr_context->psr_frame_capture_indication_req = psr_config->psr_frame_capture_indication_req;
  // A timing without totals has no frame rate (rather than a division by
  // zero).
  u64 vsync = 0;
  // The pixel clock is in units of 100 Hz, and 64-bit arithmetic keeps the product from
  // overflowing. With 1485000, a v_total of 1125 and an h_total of 2200 this is 148500000 / 1125 /
  // 2200 = 60 Hz.
  if (timing.v_total && timing.h_total) vsync = u64(timing.pix_clk_100hz) * 100 / timing.v_total / timing.h_total;
  psr_context->vsync_rate_hz = static_cast<u32>(vsync);
  psr_context->skip_psr_wait_for_pll_lock = false;
  psr_context->number_of_controllers = core->res_pool->timing_generator_count;
  psr_context->rfb_update_auto_en = true;
  psr_context->timehyst_frames = PSR_TIMEHYST_FRAMES;
  // One percent of half the total lines, rounded down: 1125 gives 562 and then 5.
  psr_context->hyst_lines = timing.v_total / 2 / 100;
  psr_context->aux_repeats = PSR_AUX_REPEATS;
  psr_context->psr_level = psr_level_of(core);
  psr_context->allow_smu_optimizations = psr_config->allow_smu_optimizations;
  psr_context->allow_multi_disp_optimizations = psr_config->allow_multi_disp_optimizations;
  psr_context->frame_delay = 0;

  bool taken = false;
  if (psr)
    taken = psr->funcs && psr->funcs->psr_copy_settings &&
            psr->funcs->psr_copy_settings(psr, link, psr_context, static_cast<u8>(panel_inst));
  else
    taken = d->funcs && d->funcs->setup_psr && d->funcs->setup_psr(d, link, psr_context);
  // This flag carries the firmware's answer; the return value does not, as it is true even when
  // the settings were refused. The functions below act on PSR only while the flag is set.
  link->psr_settings.psr_feature_enabled = taken;
  WARN_ONCE(!taken, "DC: the PSR firmware did not take the link's settings\n");
  return true;
}

// The DMUB implementation is preferred and the DMCU is the fallback; both need
// psr_feature_enabled. Holding the panel static exists only with DMUB, so such a request fails at
// once without it, before any state changes.
bool dc_link_set_psr_allow_active(dc_link* link, bool allow_active, bool wait, bool force_static) {
  dmub_psr* psr = dmub_psr_of(link);
  if (!psr && force_static) return false;
  unsigned int panel_inst = 0;
  if (!dc_get_edp_link_panel_inst(link, &panel_inst)) return false;

  // The deepest idle state is left before PSR is taken away.
  if (!allow_active) dc_z10_restore(dc_of(link));
  // The wish is recorded even if neither implementation can act on it and the call ends up
  // returning false.
  link->psr_settings.psr_allow_active = allow_active;

  const u8 inst = static_cast<u8>(panel_inst);
  if (psr && link->psr_settings.psr_feature_enabled) {
    // The hold is requested before the enable call, so it is already in place when PSR changes
    // state.
    if (force_static && psr->funcs && psr->funcs->psr_hold_static) psr->funcs->psr_hold_static(psr, inst);
    if (psr->funcs && psr->funcs->psr_enable) psr->funcs->psr_enable(psr, allow_active, wait, inst);
    return true;
  }
  dmcu* d = dmcu_of(link);
  if (dmcu_initialized(d) && link->psr_settings.psr_feature_enabled) {
    if (d->funcs->set_psr_enable) d->funcs->set_psr_enable(d, allow_active, wait);
    return true;
  }
  return false;
}

// True says only that the link is an eDP panel. `state` is written by the firmware hook alone and
// stays as the caller left it when PSR is not enabled or the hook is missing, so callers should
// initialize it.
bool dc_link_get_psr_state(const dc_link* link, u32* state) {
  unsigned int panel_inst = 0;
  if (!dc_get_edp_link_panel_inst(link, &panel_inst)) return false;
  dmub_psr* psr = dmub_psr_of(link);
  dmcu* d = dmcu_of(link);
  const bool enabled = link->psr_settings.psr_feature_enabled;
  if (psr && enabled) {
    if (psr->funcs && psr->funcs->psr_get_state) psr->funcs->psr_get_state(psr, state, static_cast<u8>(panel_inst));
  } else if (d && enabled) {
    if (d->funcs && d->funcs->get_psr_state) d->funcs->get_psr_state(d, state);
  }
  return true;
}

// A residency of 0 also stands for "not available": not an eDP link, PSR not enabled, or no DMUB
// hook. The DMCU is not consulted.
void dc_link_get_psr_residency(const dc_link* link, u32* residency) {
  *residency = 0;
  unsigned int panel_inst = 0;
  if (!dc_get_edp_link_panel_inst(link, &panel_inst)) return;
  dmub_psr* psr = dmub_psr_of(link);
  if (psr && link->psr_settings.psr_feature_enabled && psr->funcs && psr->funcs->psr_read_residency)
    psr->funcs->psr_read_residency(psr, residency, static_cast<u8>(panel_inst));
}

}  // namespace orv
