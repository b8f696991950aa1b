// eDP panel power and backlight sequencing through the video BIOS's
// transmitter command (and, where the command tables run through the DMUB,
// its LVTMA command first), with the panel's state read from its panel
// control object and the panel timing intervals kept between the steps.
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_edp.h"

#include "drivers/gpu/drm/dov/display/dc/bios/command_table.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_core.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_irq.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/gpio_service_interface.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_dpcd.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"
#include "include/drm/drm_print.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// Transmitter-command actions of the panel sequence.
constexpr u32 kTxBacklightOff = 2;
constexpr u32 kTxBacklightOn = 3;
constexpr u32 kTxPanelPowerOn = 12;
constexpr u32 kTxPanelPowerOff = 13;

// Sink extended capabilities: backlight through AUX (SDR, HDR) and the
// panel type that needs the extra backlight waits.
constexpr u8 kExtCapSdrAuxBacklight = 1u << 0;
constexpr u8 kExtCapHdrAuxBacklight = 1u << 1;
constexpr u8 kExtCapExtraBacklightWaits = 1u << 4;
// The extra-waits bit is part of the mask, so a sink that reports nothing but that bit (0x10) also
// takes the AUX path: its backlight is switched on every call and the AUX enable follows.
constexpr u8 kExtCapAuxBacklightMask = kExtCapSdrAuxBacklight | kExtCapHdrAuxBacklight | kExtCapExtraBacklightWaits;

constexpr unsigned int kBacklightOnSettleMs = 100;
constexpr unsigned int kBacklightOffSettleMs = 150;

constexpr u64 kNsPerMs = 1000000;

// DPCD registers of the receiver-ready waits.
constexpr u32 kDpcdSinkStatus = 0x205;
constexpr u8 kSinkStatusPort0InSync = 1u << 0;
constexpr u32 kDpcdEdpRevision = 0x700;
// Polls of the T7 wait when the clock would not end it.
constexpr unsigned int kT7MaxPolls = EDP_T7_READY_TIMEOUT_MS * 1000 / EDP_SINK_STATUS_POLL_US;

// Null links and links without an encoder count as not eDP. The public sequence functions that
// test this first may therefore use link->link_enc afterwards, as transmitter_control does
// unchecked.
bool is_edp_connector(const dc_link* link) {
  return link && link->link_enc && link->link_enc->connector.type == OBJECT_TYPE_CONNECTOR &&
         link->link_enc->connector.id == CONNECTOR_ID_EDP;
}

const char* on_off(bool on) { return on ? "On" : "Off"; }

// Null without a local sink, which callers read as no extra delays for this panel.
const dc_panel_patch* panel_patch(const dc_link* link) {
  return link->local_sink ? &link->local_sink->edid_caps.panel_patch : nullptr;
}

// The division drops the fraction: 1,999,999 ns counts as 1 ms. Elapsed time is thus never
// overstated, and a wait computed from it errs on the long side.
u64 ms_since(const dc_link* link, u64 now, u64 then) {
  return dm_get_elapse_time_in_ns(link->ctx, now, then) / kNsPerMs;
}

u64 t12_ms(const dc_link* link) {
  const dc_panel_patch* patch = panel_patch(link);
  return EDP_T12_MIN_OFF_MS + (patch ? patch->extra_t12_ms : 0);
}

// Needs a non-null panel_cntl, which the callers check. A panel control without the query reads as
// off, so dce110_edp_power_control then carries out a power-up but skips a power-down.
bool panel_powered_on(dc_link* link) {
  panel_cntl* pc = link->panel_cntl;
  return pc->funcs && pc->funcs->is_panel_powered_on && pc->funcs->is_panel_powered_on(pc);
}

bool no_power_sequencing(const dc_link* link) { return link->dc && link->dc->config.edp_no_power_sequencing; }

// The panel's LVTMA command through the DMUB's command tables, when the
// Display Core routes them there.
void lvtma_control(dc_link* link, u8 action) {
  dc_bios* bios = link->ctx->dc_bios;
  // Without this routing the function does nothing, and the transmitter command that the callers
  // issue next does the switching alone.
  if (!link->ctx->dmub_srv || !link->dc || !link->dc->debug.dmub_command_table) return;
  if (!bios || !bios->funcs->enable_lvtma_control) return;
  // A link without panel control drives the first panel.
  const u8 inst = link->panel_cntl ? static_cast<u8>(link->panel_cntl->inst) : 0;
  bios->funcs->enable_lvtma_control(bios, action, inst);
}

bios_parser_result transmitter_control(dc_link* link, u32 action, u32 signal) {
  // Zero-initialised, so the fields not set below reach the BIOS as 0.
  bios_transmitter_control cntl{};
  cntl.action = action;
  cntl.transmitter = static_cast<u32>(link->link_enc->transmitter);
  cntl.lanes_number = LANE_COUNT_FOUR;
  cntl.signal = signal;
  cntl.hpd_sel = link->link_enc->hpd_source;
  cntl.connector_obj_id = link->link_enc->connector;
  cntl.coherent = 0;
  dc_bios* bios = link->ctx->dc_bios;
  // Reported like a failed command, so the power path logs it; the backlight path discards the
  // result.
  if (!bios || !bios->funcs->transmitter_control) return BP_RESULT_FAILURE;
  return bios->funcs->transmitter_control(bios, &cntl);
}

// True for an eDP 1.2 or later sink (the eDP revision reads non-zero).
bool edp_12_or_later(dc_link* link) {
  u8 rev = 0;
  // A failed read counts as an older sink, so the receiver-ready polls are skipped rather than run
  // against a sink that does not answer.
  return core_link_read_dpcd(link, kDpcdEdpRevision, &rev, 1) == DC_OK && rev != 0;
}

bool read_sink_status(dc_link* link, u8* status) {
  return core_link_read_dpcd(link, kDpcdSinkStatus, status, 1) == DC_OK;
}

}  // namespace

// Waits until the sink reports that port 0 is in sync with the incoming video, then adds the
// panel's own extra delay. The extra delay applies to older sinks too, since it stands outside the
// revision check.
void edp_receiver_ready_T7(dc_link* link) {
  if (edp_12_or_later(link)) {
    const u64 start = static_cast<u64>(ktime_get_raw_ns());
    // Two limits end the loop: the poll count and the elapsed time tested below. The AUX reads
    // take time on top of the delays, so the clock usually ends it first; the count still bounds
    // it if the clock does not advance.
    for (unsigned int poll = 0; poll < kT7MaxPolls; ++poll) {
      u8 status = 0;
      // A failed read ends the wait instead of using up the time-out.
      if (!read_sink_status(link, &status) || (status & kSinkStatusPort0InSync)) break;
      udelay(EDP_SINK_STATUS_POLL_US);
      if (ms_since(link, static_cast<u64>(ktime_get_raw_ns()), start) >= EDP_T7_READY_TIMEOUT_MS) break;
    }
  }
  const dc_panel_patch* patch = panel_patch(link);
  if (patch && patch->extra_t7_ms) msleep(static_cast<int>(patch->extra_t7_ms));
}

// The reverse of the T7 wait: it polls until the whole status byte reads 0, meaning no port is in
// sync any more. The poll count is the sole time limit, and running out of polls is not reported
// to the caller.
void edp_receiver_ready_T9(dc_link* link) {
  if (!edp_12_or_later(link)) return;
  for (unsigned int poll = 0; poll < EDP_T9_SINK_STATUS_POLLS; ++poll) {
    u8 status = 0;
    if (!read_sink_status(link, &status) || status == 0) break;
    udelay(EDP_SINK_STATUS_POLL_US);
  }
}

void edp_add_delay_for_T9(dc_link* link) {
  const dc_panel_patch* patch = panel_patch(link);
  if (patch && patch->extra_delay_backlight_off) msleep(static_cast<int>(patch->extra_delay_backlight_off));
}

void dce110_edp_power_control(dc_link* link, bool power_up) {
  if (!is_edp_connector(link)) {
    DRM_DEBUG_DRIVER("%s():%d\n", __func__, __LINE__);
    return;
  }
  if (!link->panel_cntl) return;
  // Repeated requests end here, before the time stamps are touched. Restamping a panel that is
  // already off would restart its T12 interval.
  if (panel_powered_on(link) == power_up) {
    DRM_DEBUG_KMS("%s: Skipping Panel Power action: %s\n", __func__, on_off(power_up));
    return;
  }

  u64 now = static_cast<u64>(ktime_get_raw_ns());
  const u64 poweroff = link->edp_power_timestamps.edp_poweroff;
  const u64 poweron = link->edp_power_timestamps.edp_poweron;
  const u64 since_poweroff_ms = ms_since(link, now, poweroff);
  const u64 since_poweron_ms = ms_since(link, now, poweron);
  DRM_DEBUG_KMS(
      "%s: transition: power_up=%d current_ts=%llu edp_poweroff=%llu edp_poweron=%llu "
      "time_since_edp_poweroff_ms=%llu time_since_edp_poweron_ms=%llu",
      __func__, power_up, static_cast<unsigned long long>(now), static_cast<unsigned long long>(poweroff),
      static_cast<unsigned long long>(poweron), static_cast<unsigned long long>(since_poweroff_ms),
      static_cast<unsigned long long>(since_poweron_ms));

  if (power_up) {
    // T12: the panel stays off at least this long before it powers on.
    const u64 remaining = t12_ms(link);
    u64 wait_ms = 0;
    // A zero stamp means no power-off was recorded, so the real off time is unknown and the whole
    // interval is waited.
    if (poweroff == 0)
      wait_ms = remaining;
    else if (since_poweroff_ms < remaining)
      wait_ms = remaining - since_poweroff_ms;
    if (wait_ms) {
      DRM_DEBUG_KMS("%s: remaining_min_edp_poweroff_time_ms=%llu: begin wait.\n", __func__,
                    static_cast<unsigned long long>(wait_ms));
      msleep(static_cast<int>(wait_ms));
      DRM_DEBUG_KMS("%s: remaining_min_edp_poweroff_time_ms=%llu: end wait.\n", __func__,
                    static_cast<unsigned long long>(wait_ms));
      DRM_DEBUG_KMS("%s: wait %lld ms to power on eDP.\n", __func__, static_cast<long long>(wait_ms));
    } else {
      DRM_DEBUG_KMS("%s: remaining_min_edp_poweroff_time_ms=%llu: no wait required.\n", __func__, 0ull);
    }
  }
  DRM_DEBUG_KMS("%s: BEGIN: Panel Power action: %s\n", __func__, on_off(power_up));

  const u32 action = power_up ? kTxPanelPowerOn : kTxPanelPowerOff;
  // Where the DMUB route is active both commands are sent, this one first. The cast is lossless,
  // as the actions are 12 and 13.
  lvtma_control(link, static_cast<u8>(action));
  const bios_parser_result bp_result = transmitter_control(link, action, SIGNAL_TYPE_NONE);

  DRM_DEBUG_KMS("%s: END: Panel Power action: %s bp_result=%u\n", __func__, on_off(power_up),
                static_cast<unsigned int>(bp_result));
  // The time stamp counts even when the BIOS failed: the panel may have
  // switched anyway, and a later power-on then keeps T12.
  now = static_cast<u64>(ktime_get_raw_ns());
  // The clock was read again after the command, so neither the T12 sleep nor the command's own run
  // time is counted as time spent in the new state.
  if (power_up)
    link->edp_power_timestamps.edp_poweron = now;
  else
    link->edp_power_timestamps.edp_poweroff = now;
  DRM_DEBUG_KMS("%s: updated values: edp_poweroff=%llu edp_poweron=%llu\n", __func__,
                static_cast<unsigned long long>(link->edp_power_timestamps.edp_poweroff),
                static_cast<unsigned long long>(link->edp_power_timestamps.edp_poweron));
  // The failure goes no further than the log; callers get no result and have to query the panel
  // state themselves.
  if (bp_result != BP_RESULT_OK) DRM_ERROR("%s: Panel Power bp_result: %d\n", __func__, static_cast<int>(bp_result));
}

void dce110_edp_wait_for_hpd_ready(dc_link* link, bool power_up) {
  if (!is_edp_connector(link)) {
    DRM_DEBUG_DRIVER("%s():%d\n", __func__, __LINE__);
    return;
  }
  // Hot-plug detect is awaited only after a power-up; a power-down returns at once.
  if (!power_up) return;

  // The pin obtained here belongs to this function, and every path past the null check must reach
  // the close and destroy below.
  gpio* hpd = get_hpd_gpio(link->ctx->dc_bios, link->link_id, link->ctx->gpio_service);
  if (!hpd) {
    DRM_DEBUG_DRIVER("%s():%d\n", __func__, __LINE__);
    return;
  }

  const dc_panel_patch* patch = panel_patch(link);
  // This delay runs before the time-out clock starts, so it adds to the longest possible wait.
  if (patch && patch->extra_t3_ms) msleep(static_cast<int>(patch->extra_t3_ms));

  (void)dal_gpio_open(hpd, GPIO_MODE_INTERRUPT);
  // The time-out counts on the clock: a sleep lasts whole ticks, so
  // counting nominal sleeps would stretch it.
  const u64 start = static_cast<u64>(ktime_get_raw_ns());
  bool ready = false;
  // The pin is sampled before the time is tested, so there is at least one read. A failed read
  // counts as not ready and is retried.
  do {
    u32 value = 0;
    if (dal_gpio_get_value(hpd, &value) == GPIO_RESULT_OK && value) {
      ready = true;
      break;
    }
    msleep(EDP_HPD_READY_POLL_MS);
  } while (ms_since(link, static_cast<u64>(ktime_get_raw_ns()), start) < EDP_HPD_READY_TIMEOUT_MS);
  dal_gpio_close(hpd);
  dal_gpio_destroy_irq(&hpd);

  // A time-out does not stop the sequence: the function returns as it does on success.
  if (!ready) DRM_ERROR("%s: wait timed out!\n", __func__);
}

void dce110_edp_backlight_control(dc_link* link, bool enable) {
  if (!is_edp_connector(link)) {
    DRM_DEBUG_DRIVER("%s():%d\n", __func__, __LINE__);
    return;
  }
  const u8 ext_caps = link->dpcd_sink_ext_caps;
  const bool aux_backlight = (ext_caps & kExtCapAuxBacklightMask) != 0;
  const bool extra_waits = (ext_caps & kExtCapExtraBacklightWaits) != 0;

  // A PWM backlight that is already as asked needs nothing; an AUX
  // backlight is switched every time, since the PWM state does not show it.
  if (link->panel_cntl && !aux_backlight) {
    panel_cntl* pc = link->panel_cntl;
    const bool on = pc->funcs && pc->funcs->is_panel_backlight_on && pc->funcs->is_panel_backlight_on(pc);
    // A missing query reads as off, so a request to switch off returns here while a request to
    // switch on goes ahead.
    if (on == enable) {
      DRM_DEBUG_KMS("%s: panel already powered up/off. Do nothing.\n", __func__);
      return;
    }
  }

  DRM_DEBUG_KMS("%s: backlight action: %s\n", __func__, on_off(enable));
  if (enable) {
    // The wait comes before the backlight command so that the panel is not lit before its receiver
    // has locked to the video.
    if (!no_power_sequencing(link))
      edp_receiver_ready_T7(link);
    else
      DRM_DEBUG_KMS("edp_receiver_ready_T7 skipped\n");
    lvtma_control(link, kTxBacklightOn);
    (void)transmitter_control(link, kTxBacklightOn, SIGNAL_TYPE_EDP);
    // The settle time falls between the transmitter command and the AUX enable, so a panel that
    // needs it gets the AUX write after the pause.
    if (extra_waits) msleep(kBacklightOnSettleMs);
    if (aux_backlight) (void)dc_link_backlight_enable_aux(link, true);
  } else {
    lvtma_control(link, kTxBacklightOff);
    (void)transmitter_control(link, kTxBacklightOff, SIGNAL_TYPE_EDP);
    if (aux_backlight) (void)dc_link_backlight_enable_aux(link, false);
    // What runs here is the fixed per-panel sleep, not the polling edp_receiver_ready_T9, even
    // though the message below names the latter.
    if (!no_power_sequencing(link))
      edp_add_delay_for_T9(link);
    else
      DRM_DEBUG_KMS("edp_receiver_ready_T9 skipped\n");
    // Added after the panel patch delay, so a panel with both waits for their sum before the
    // caller can go on.
    if (extra_waits) msleep(kBacklightOffSettleMs);
  }
}

// Sleeps out the rest of T12 without changing the power state or the stamps. A power-up that
// follows then finds the interval already over and does not wait again.
void dce110_edp_wait_for_T12(dc_link* link) {
  if (!is_edp_connector(link)) {
    DRM_DEBUG_DRIVER("%s():%d\n", __func__, __LINE__);
    return;
  }
  if (!link->panel_cntl || panel_powered_on(link)) return;
  const u64 poweroff = link->edp_power_timestamps.edp_poweroff;
  // With no recorded power-off there is nothing to measure from, and this function returns;
  // dce110_edp_power_control waits the full interval in the same case.
  if (poweroff == 0) return;
  const u64 t12 = t12_ms(link);
  const u64 since_ms = ms_since(link, static_cast<u64>(ktime_get_raw_ns()), poweroff);
  // The comparison also protects the unsigned subtraction, which would wrap to a huge value once
  // more than T12 has passed.
  if (since_ms < t12) msleep(static_cast<int>(t12 - since_ms));
}

}  // namespace orv
