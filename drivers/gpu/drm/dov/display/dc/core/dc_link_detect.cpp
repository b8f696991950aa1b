// Link detection (see inc/link_detect.h).
#include "drivers/gpu/drm/dov/display/dc/inc/link_detect.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/gpio/hw_gpio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_dpcd.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_core.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_training.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_irq.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/inc/gpio_service_interface.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_caps.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// Connector and encoder object ids the signal choice reads.
constexpr u32 CONNECTOR_ID_SINGLE_LINK_DVII = 1;
constexpr u32 CONNECTOR_ID_DUAL_LINK_DVII = 2;
constexpr u32 CONNECTOR_ID_SINGLE_LINK_DVID = 3;
constexpr u32 CONNECTOR_ID_DUAL_LINK_DVID = 4;
constexpr u32 CONNECTOR_ID_VGA = 5;
constexpr u32 CONNECTOR_ID_HDMI_TYPE_A = 12;
constexpr u32 CONNECTOR_ID_DISPLAY_PORT = 19;
constexpr u32 ENCODER_ID_EXTERNAL_VEDRUZ = 17;
constexpr u32 ENCODER_ID_EXTERNAL_TAZURO = 18;

// 400 polls of 500 microseconds make a wait of about 200 ms before wait_for_alt_mode gives up.
constexpr u32 ALT_MODE_POLLS = 400;
constexpr u32 ALT_MODE_POLL_US = 500;
// With the 8 ms sleep after each failure, ten attempts add up to about 80 ms of waiting.
constexpr u32 LANE_COUNT_SET_ATTEMPTS = 10;
// The count sits in the low six bits, so a raw value of 0x41 means one sink.
constexpr u8 SINK_COUNT_MASK = 0x3F;

// Needed just for DVI-I connectors, which can carry analog or digital signals. An unknown encoder
// id of 0 is not in the set, so such a connector is then taken as digital.
bool is_dac_encoder(u32 id) { return id == 4 || id == 5 || id == 9 || id == 10; }

bool is_dvi_signal(signal_type s) { return s == SIGNAL_TYPE_DVI_SINGLE_LINK || s == SIGNAL_TYPE_DVI_DUAL_LINK; }

// The signal a connector carries, from its object id and its encoder's.
signal_type dp_get_basic_signal(graphics_object_id encoder, graphics_object_id downstream) {
  if (downstream.type == OBJECT_TYPE_CONNECTOR) {
    switch (downstream.id) {
      case CONNECTOR_ID_SINGLE_LINK_DVII:
        return is_dac_encoder(encoder.id) ? SIGNAL_TYPE_RGB : SIGNAL_TYPE_DVI_SINGLE_LINK;
      case CONNECTOR_ID_DUAL_LINK_DVII:
        return is_dac_encoder(encoder.id) ? SIGNAL_TYPE_RGB : SIGNAL_TYPE_DVI_DUAL_LINK;
      case CONNECTOR_ID_SINGLE_LINK_DVID: return SIGNAL_TYPE_DVI_SINGLE_LINK;
      case CONNECTOR_ID_DUAL_LINK_DVID: return SIGNAL_TYPE_DVI_DUAL_LINK;
      case CONNECTOR_ID_VGA: return SIGNAL_TYPE_RGB;
      case CONNECTOR_ID_HDMI_TYPE_A: return SIGNAL_TYPE_HDMI_TYPE_A;
      case CONNECTOR_ID_LVDS: return SIGNAL_TYPE_LVDS;
      case CONNECTOR_ID_DISPLAY_PORT: return SIGNAL_TYPE_DISPLAY_PORT;
      case CONNECTOR_ID_EDP: return SIGNAL_TYPE_EDP;
      default: return SIGNAL_TYPE_NONE;
    }
  }
  // These external encoders stand between the link and its connector and are themselves fed with
  // DisplayPort, so the link counts as DisplayPort. Any other encoder gives no signal.
  if (downstream.type == OBJECT_TYPE_ENCODER &&
      (downstream.id == ENCODER_ID_EXTERNAL_VEDRUZ || downstream.id == ENCODER_ID_EXTERNAL_TAZURO))
    return SIGNAL_TYPE_DISPLAY_PORT;
  return SIGNAL_TYPE_NONE;
}

// The basic signal, refined on a physical connector by what hangs on it.
signal_type link_detect_sink_signal(dc_link* link, dc_detect_reason reason) {
  graphics_object_id enc_id = {};  // unknown
  // With a flexible mapping the encoder is not fixed to this link, so its id says nothing about
  // the connector and stays unknown.
  if (!link->is_dig_mapping_flexible && link->link_enc) enc_id = link->link_enc->id;
  signal_type result = dp_get_basic_signal(enc_id, link->link_id);

  // Other endpoints have no local pins to examine, so the connector's basic signal is final for
  // them.
  if (link->ep_type != DISPLAY_ENDPOINT_PHY) return result;
  const audio_support* audio = &link->dc->res_pool->audio_support;
  if (result == SIGNAL_TYPE_HDMI_TYPE_A) {
    // Without native HDMI audio support the sink is driven as single-link DVI.
    if (!audio->hdmi_audio_native) result = SIGNAL_TYPE_DVI_SINGLE_LINK;
  } else if (result == SIGNAL_TYPE_DISPLAY_PORT) {
    // A passive dongle leaves the DDC clock line high.
    if (reason != DETECT_REASON_HPDRX && !dm_helpers_is_dp_sink_present(link)) result = SIGNAL_TYPE_DVI_SINGLE_LINK;
  }
  return result;
}

// Maps a signal to the way its DDC is reached. The DisplayPort case of detection uses the answer
// to tell a native receiver (I2C over AUX) from a passive adaptor (plain I2C).
ddc_transaction_type get_ddc_transaction_type(signal_type sink_signal) {
  switch (sink_signal) {
    case SIGNAL_TYPE_DVI_SINGLE_LINK:
    case SIGNAL_TYPE_DVI_DUAL_LINK:
    case SIGNAL_TYPE_HDMI_TYPE_A:
    case SIGNAL_TYPE_LVDS:
    case SIGNAL_TYPE_RGB: return DDC_TRANSACTION_TYPE_I2C;
    case SIGNAL_TYPE_DISPLAY_PORT:
    case SIGNAL_TYPE_EDP:
    case SIGNAL_TYPE_DISPLAY_PORT_MST: return DDC_TRANSACTION_TYPE_I2C_OVER_AUX;
    default: return DDC_TRANSACTION_TYPE_NONE;
  }
}

// The signal behind a passive DP++ adaptor.
signal_type decide_signal_from_strap_and_dongle_type(dc_link* link, display_sink_capability* sink_cap) {
  // The query also stores the adaptor's clock limit in sink_cap, which detection later passes on
  // to the new sink.
  dal_ddc_service_i2c_query_dp_dual_mode_adaptor(link->ddc, sink_cap);
  const audio_support* audio = &link->dc->res_pool->audio_support;
  // An adaptor with a good signature depends on the audio-on-dongle support and a mismatched one
  // on native HDMI audio. Where that support is missing, the result is DVI.
  switch (sink_cap->dongle_type) {
    case DISPLAY_DONGLE_DP_HDMI_DONGLE:
      return audio->hdmi_audio_on_dongle ? SIGNAL_TYPE_HDMI_TYPE_A : SIGNAL_TYPE_DVI_SINGLE_LINK;
    case DISPLAY_DONGLE_DP_HDMI_MISMATCHED_DONGLE:
      return audio->hdmi_audio_native ? SIGNAL_TYPE_HDMI_TYPE_A : SIGNAL_TYPE_DVI_SINGLE_LINK;
    case DISPLAY_DONGLE_DP_DVI_DONGLE: return SIGNAL_TYPE_DVI_SINGLE_LINK;
    default: return SIGNAL_TYPE_NONE;
  }
}

// Waits for a USB-C connector to enter DP alternate mode; false on time-out.
bool wait_for_alt_mode(dc_link* link) {
  link_encoder* enc = link->link_enc;
  bool in_alt = enc->funcs->is_in_alt_mode(enc);
  printk("\0014[drm] DP Alt mode state on HPD: %d\n", in_alt);
  // The usual case of a connector already in the mode returns before any polling delay.
  if (in_alt) return true;
  const s64 start = ktime_get_raw_ns();
  for (u32 i = 0; i < ALT_MODE_POLLS; ++i) {
    udelay(ALT_MODE_POLL_US);
    if (enc->funcs->is_in_alt_mode(enc)) {
      printk("\0014[drm] Alt mode entered finished after %llu ms\n",
             static_cast<unsigned long long>((ktime_get_raw_ns() - start) / 1000000));
      return true;
    }
  }
  printk("\0014[drm] Alt mode has timed out after %llu ms\n",
         static_cast<unsigned long long>((ktime_get_raw_ns() - start) / 1000000));
  return false;
}

// Confirms that the encoder, its function table and the callback exist before the flag is read,
// which is what makes the calls in wait_for_alt_mode valid.
bool has_usb_c_alt_mode(const dc_link* link) {
  const link_encoder* enc = link->link_enc;
  return link->ep_type == DISPLAY_ENDPOINT_PHY && enc && enc->funcs && enc->funcs->is_in_alt_mode &&
         (enc->features.flags & ENCODER_FEATURE_DP_IS_USB_C);
}

void log_edid(const dc_sink* sink) {
  const dc_edid_caps& caps = sink->edid_caps;
  const char* name = reinterpret_cast<const char*>(caps.display_name);
  const u32 blocks = sink->dc_edid.length / DC_EDID_BLOCK_SIZE;
  // The second limit keeps the block count within the EDID buffer even if the sink reports a
  // greater length.
  for (u32 i = 0; i < blocks && i < DC_MAX_EDID_BUFFER_SIZE / DC_EDID_BLOCK_SIZE; ++i)
    DRM_DEBUG_KMS("%s: [Block %d] ", name, static_cast<int>(i));
  DRM_DEBUG_KMS(
      "%s: manufacturer_id = %X, product_id = %X, serial_number = %X, manufacture_week = %d, manufacture_year = %d, "
      "display_name = %s, speaker_flag = %d, audio_mode_count = %d\n",
      "dc_link_detect_helper", caps.manufacturer_id, caps.product_id, caps.serial_number, caps.manufacture_week,
      caps.manufacture_year, name, caps.speaker_flags, static_cast<int>(caps.audio_mode_count));
  for (u32 i = 0; i < caps.audio_mode_count && i < DC_MAX_AUDIO_DESC_COUNT; ++i)
    DRM_DEBUG_KMS("%s: mode number = %d, format_code = %d, channel_count = %d, sample_rate = %d, sample_size = %d\n",
                  "dc_link_detect_helper", static_cast<int>(i), caps.audio_modes[i].format_code,
                  caps.audio_modes[i].channel_count, caps.audio_modes[i].sample_rate,
                  caps.audio_modes[i].sample_size);
}

// Two empty EDIDs count as different, so a display without an EDID is not mistaken for the
// previous one. The length is checked against the buffer size before the bytes are compared.
bool is_same_edid(const dc_edid* old_edid, const dc_edid* new_edid) {
  if (old_edid->length != new_edid->length || old_edid->length == 0) return false;
  if (old_edid->length > DC_MAX_EDID_BUFFER_SIZE) return false;
  return memcmp(old_edid->raw_edid, new_edid->raw_edid, old_edid->length) == 0;
}

// Whether the MST branch on the link still has the MST mode the source
// switched on (DPCD 0x111 bit 0): a branch that lost its power, pulled and
// plugged back, comes up with it off.  A failed read says nothing: kept.
constexpr u8 kDetectBranchMstEnable = 0x01;
bool detect_branch_kept_mst_mode(dc_link* link) {
  u8 ctrl = 0;
  // A true result leaves the existing topology in place, so an AUX error does not tear down a
  // branch that may still be working.
  if (core_link_read_dpcd(link, dp_lt::DP_MSTM_CTRL, &ctrl, 1) != DC_OK) return true;
  return (ctrl & kDetectBranchMstEnable) != 0;
}

// Does the detection itself and replaces link->local_sink. The return value does not say whether a
// display is connected: an unplugged link returns true, and an MST branch that started well
// returns false because it has no local sink.
bool detect_link_and_local_sink(dc_link* link, dc_detect_reason reason) {
  dc* dc = link->dc;
  if (link->connector_signal == SIGNAL_TYPE_VIRTUAL) return false;

  // A built-in panel that already has a sink is not detected again unless the configuration allows
  // eDP hot-plug. For eDP the source data and the default brightness are written again, with a 30
  // ms pause between them.
  if ((link->connector_signal == SIGNAL_TYPE_LVDS || link->connector_signal == SIGNAL_TYPE_EDP) &&
      link->local_sink && !dc->config.allow_edp_hotplug_detection) {
    if (link->connector_signal == SIGNAL_TYPE_EDP) {
      dpcd_set_source_specific_data(link);
      msleep(30);
      (void)dc_link_set_default_brightness_aux(link);
    }
    return true;
  }

  dc_connection_type new_connection_type = dc_connection_none;
  // This runs before the link is changed, so a failed query leaves the current sink and connection
  // type as they were.
  if (!dc_link_detect_sink(link, &new_connection_type)) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dc_link_detect_helper", __LINE__);
    return false;
  }

  dc_sink* prev_sink = link->local_sink;
  // The extra reference keeps the old sink alive after the link drops its own, so that its EDID
  // can be compared later. From here on, every way out must release prev_sink or hand it to the
  // link.
  if (prev_sink) dc_sink_retain(prev_sink);
  dc_sink_release(link->local_sink);
  link->local_sink = nullptr;
  link->dpcd_sink_count = 0;

  display_sink_capability sink_caps = {};
  signal_type sink_signal = SIGNAL_TYPE_NONE;
  ddc_transaction_type transaction_type = DDC_TRANSACTION_TYPE_NONE;
  bool converter_disable_audio = false;
  bool same_edid = false;
  bool seamless_boot = false;
  dc_sink* sink = nullptr;

  // The unplugged case leaves local_sink null. An MST topology must be stopped while link->type
  // still says MST, since that type is the condition for stopping it.
  if (new_connection_type == dc_connection_none) {
    if (link->type == dc_connection_mst_branch) {
      DRM_DEBUG_KMS("link=%d, mst branch is now Disconnected\n", static_cast<int>(link->link_index));
      (void)dm_helpers_dp_mst_stop_top_mgr(link->ctx, link);
      link->mst_stream_alloc_table = {};
    }
    link->type = dc_connection_none;
    link->dongle_max_pix_clk = 0;
  } else {
    // The old type is saved before it is overwritten, because the DisplayPort case needs it to
    // notice an MST branch that was replaced or has gone.
    const dc_connection_type pre_connection_type = link->type;
    link->type = new_connection_type;
    link->link_state_valid = false;

    switch (link->connector_signal) {
      case SIGNAL_TYPE_DVI_SINGLE_LINK:
      case SIGNAL_TYPE_DVI_DUAL_LINK:
      case SIGNAL_TYPE_LVDS:
        transaction_type = DDC_TRANSACTION_TYPE_I2C;
        sink_signal = link->connector_signal;
        break;
      case SIGNAL_TYPE_HDMI_TYPE_A:
        transaction_type = DDC_TRANSACTION_TYPE_I2C;
        sink_signal = dc->res_pool->audio_support.hdmi_audio_native ? SIGNAL_TYPE_HDMI_TYPE_A
                                                                    : SIGNAL_TYPE_DVI_SINGLE_LINK;
        break;
      case SIGNAL_TYPE_EDP:
        read_current_link_settings_on_detect(link);
        detect_edp_sink_caps(link);
        // The settings are read a second time because an eDP link may give its rate as an index
        // into a table in dpcd_caps, which the capability step between the two reads may have
        // updated.
        read_current_link_settings_on_detect(link);
        transaction_type = DDC_TRANSACTION_TYPE_I2C_OVER_AUX;
        sink_signal = SIGNAL_TYPE_EDP;
        break;
      case SIGNAL_TYPE_DISPLAY_PORT: {
        // AUX traffic over USB-C needs the connector in DP alternate mode, so a time-out ends
        // detection before any DPCD read.
        if (has_usb_c_alt_mode(link) && !wait_for_alt_mode(link)) {
          dc_sink_release(prev_sink);
          return false;
        }
        sink_signal = link_detect_sink_signal(link, reason);
        transaction_type = get_ddc_transaction_type(sink_signal);
        // I2C over AUX means a native DisplayPort receiver, whose capabilities can be read from
        // DPCD. Otherwise a passive adaptor is assumed and examined over plain I2C.
        if (transaction_type == DDC_TRANSACTION_TYPE_I2C_OVER_AUX) {
          sink_signal = SIGNAL_TYPE_DISPLAY_PORT;
          if (!detect_dp_sink_caps(link)) {
            dc_sink_release(prev_sink);
            return false;
          }
          if (dp_is_mst_supported(link)) {
            // A branch that was already there and kept its MST mode skips the teardown and goes
            // straight on to the start below.
            if (pre_connection_type == dc_connection_mst_branch && !detect_branch_kept_mst_mode(link)) {
              // The branch was pulled and is back (or another is in its
              // place) before the pull was handled, as when the hot-plug
              // work waited for a commit: it came up with MST off, and the
              // tree the manager holds is the one that left, with the
              // monitors it had.  It is torn down as a pull tears it down,
              // so that the start below probes the branch there now.
              DRM_DEBUG_KMS("link=%d, mst branch was replaced\n", static_cast<int>(link->link_index));
              (void)dm_helpers_dp_mst_stop_top_mgr(link->ctx, link);
              link->mst_stream_alloc_table = {};
            }
            link->type = dc_connection_mst_branch;
            sink_signal = SIGNAL_TYPE_DISPLAY_PORT_MST;
            // Set here as well as in the common part below, because a successful MST start returns
            // before reaching that part.
            dal_ddc_service_set_transaction_type(link->ddc, transaction_type);
            DRM_DEBUG_KMS("link=%d, mst branch is now Connected\n", static_cast<int>(link->link_index));
            (void)dp_verify_mst_link_cap(link);
            dm_helpers_dp_update_branch_info(link->ctx, link);
            // Once the manager runs, the link has no local sink and returns at once. If it cannot
            // start, the branch is handled as a single-stream one by the code that follows.
            if (dm_helpers_dp_mst_start_top_mgr(link->ctx, link, reason == DETECT_REASON_BOOT)) {
              dc_sink_release(prev_sink);
              return false;
            }
            link->type = dc_connection_sst_branch;
            sink_signal = SIGNAL_TYPE_DISPLAY_PORT;
          } else if (dp_is_branch_device(link)) {
            link->type = dc_connection_sst_branch;
          }
          if (link->type == dc_connection_sst_branch) {
            // The branch itself is present, so detection succeeded, but there is no display to
            // create a sink for and local_sink stays null.
            if ((link->dpcd_caps.sink_count & SINK_COUNT_MASK) == 0) {
              // Nothing behind the branch.
              dc_sink_release(prev_sink);
              return true;
            }
            converter_disable_audio =
                dp_is_active_dongle(link) && link->dpcd_caps.dongle_type != DISPLAY_DONGLE_DP_HDMI_CONVERTER;
          }
        } else {
          // A passive adaptor has no DPCD, so the dongle type comes from its ID block and the
          // revision is cleared to drop what an earlier DisplayPort sink left behind.
          sink_signal = decide_signal_from_strap_and_dongle_type(link, &sink_caps);
          link->dpcd_caps.dongle_type = sink_caps.dongle_type;
          link->dpcd_caps.dpcd_rev = 0;
        }
        // Covers a link that was an MST branch and now carries something else, whose old topology
        // would otherwise stay with the manager.
        if (pre_connection_type == dc_connection_mst_branch && link->type != dc_connection_mst_branch)
          (void)dm_helpers_dp_mst_stop_top_mgr(link->ctx, link);
        // A link that is already lit at boot, and need not be powered down, is taken over as it
        // runs. Its current settings are read back and the reported capability is accepted as
        // verified, which lets the verification further down be skipped.
        if (reason == DETECT_REASON_BOOT && !dc->config.power_down_display_on_boot &&
            link->link_status.link_active) {
          seamless_boot = true;
          read_current_link_settings_on_detect(link);
          link->verified_link_cap = link->reported_link_cap;
        }
        break;
      }
      default:
        DRM_ERROR("Invalid connector type! signal:%d\n", static_cast<int>(link->connector_signal));
        dc_sink_release(prev_sink);
        return false;
    }

    const u32 sink_count = link->dpcd_caps.sink_count & SINK_COUNT_MASK;
    // A count of zero becomes one, since a display reached without a branch may report none.
    link->dpcd_sink_count = sink_count ? sink_count : 1;
    // This must come before the EDID read, because the transaction type selects the path on which
    // DDC queries travel.
    dal_ddc_service_set_transaction_type(link->ddc, transaction_type);
    link->aux_mode = dal_ddc_service_is_in_aux_transaction_mode(link->ddc);

    // The clock limit is zero unless a passive adaptor was queried, because sink_caps starts out
    // cleared.
    const dc_sink_init_data sink_init_data = {.sink_signal = sink_signal,
                                              .link = link,
                                              .dongle_max_pix_clk = sink_caps.max_hdmi_pixel_clock,
                                              .converter_disable_audio = converter_disable_audio};
    sink = dc_sink_create(&sink_init_data);
    if (!sink) {
      DRM_ERROR("Failed to create sink!\n");
      dc_sink_release(prev_sink);
      return false;
    }
    link->dongle_max_pix_clk = sink_caps.max_hdmi_pixel_clock;
    // The link now holds the reference from dc_sink_create, and the returns below leave the new
    // sink attached to it.
    link->local_sink = sink;

    const dc_edid_status edid_status = dm_helpers_read_local_edid(link->ctx, link, sink);
    switch (edid_status) {
      case EDID_BAD_CHECKSUM: DRM_DEBUG_KMS("EDID checksum invalid.\n"); break;
      case EDID_NO_RESPONSE:
        DRM_DEBUG_KMS("No EDID read.\n");
        // An HDMI or DVI monitor always has an EDID: treat this as a
        // failed detection and let the next hot-plug try again.
        if (link->connector_signal == SIGNAL_TYPE_HDMI_TYPE_A || is_dvi_signal(link->connector_signal)) {
          dc_sink_release(prev_sink);
          return false;
        }
        break;
      default: break;
    }
    // The comparison needs a good read on the new side; after a bad checksum the sinks count as
    // different.
    if (prev_sink && (edid_status == EDID_OK || edid_status == EDID_THE_SAME))
      same_edid = is_same_edid(&prev_sink->dc_edid, &sink->dc_edid);

    // The flag belongs to the dc and not to the link, so one such panel affects the other links
    // too.
    if (sink->edid_caps.panel_patch.skip_scdc_overwrite) dc->debug.hdmi20_disable = true;

    // Native DisplayPort keeps the new sink even when the EDID is the same, and verifies the link
    // capability unless the boot setup was taken over.
    if (link->connector_signal == SIGNAL_TYPE_DISPLAY_PORT && transaction_type == DDC_TRANSACTION_TYPE_I2C_OVER_AUX) {
      if (!seamless_boot) (void)dp_verify_link_cap_with_retries(link, &link->reported_link_cap, 2);
    } else if (same_edid && prev_sink) {
      // Keep the previous sink object: the display did not change.
      dc_sink_release(sink);
      // The link takes over the reference held in prev_sink. Clearing that variable keeps the
      // release at the end from dropping it a second time.
      link->local_sink = prev_sink;
      sink = prev_sink;
      prev_sink = nullptr;
    }

    // An HDMI connector can lead to a display whose EDID does not declare HDMI, and such a display
    // is driven as DVI. This follows the sink swap so that it applies to whichever sink was kept.
    if (sink->sink_signal == SIGNAL_TYPE_HDMI_TYPE_A && !sink->edid_caps.edid_hdmi)
      sink->sink_signal = SIGNAL_TYPE_DVI_SINGLE_LINK;

    log_edid(sink);
  }

  DRM_DEBUG_KMS("link=%d, dc_sink_in=%p is now %s prev_sink=%p edid same=%d\n", static_cast<int>(link->link_index),
                static_cast<void*>(sink), sink_signal != SIGNAL_TYPE_NONE ? "Connected" : "Disconnected",
                static_cast<void*>(prev_sink), same_edid);
  dc_sink_release(prev_sink);
  return true;
}

}  // namespace

// Wraps the detection in the clock manager's power steps: the optimized state is left before the
// hardware is accessed and entered again afterwards, whatever the result.
bool dc_link_detect(dc_link* link, dc_detect_reason reason) {
  // Nothing can be read from a link without its DDC service (a virtual
  // link, or one whose construction left it out).
  if (!link->ddc || !link->dc) return false;
  dc* dc = link->dc;
  bool can_apply_seamless_boot = false;
  if (dc->current_state) {
    for (u32 i = 0; i < dc->current_state->stream_count && i < MAX_STREAMS; ++i) {
      const dc_stream_state* stream = dc->current_state->streams[i];
      // One stream that was taken over from boot is enough to leave the power state alone for the
      // whole device.
      if (stream && stream->apply_seamless_boot_optimization) {
        can_apply_seamless_boot = true;
        break;
      }
    }
  }
  // Evaluated once before detection and used for both steps, so that an exit is matched by its
  // optimize call even if the state changes in between.
  const bool power_steps = !can_apply_seamless_boot && reason != DETECT_REASON_BOOT;
  if (power_steps) clk_mgr_exit_optimized_pwr_state(dc, dc->clk_mgr);
  const bool ret = detect_link_and_local_sink(link, reason);
  if (power_steps) clk_mgr_optimize_pwr_state(dc, dc->clk_mgr);
  return ret;
}

// The return value tells whether the question could be answered, and *type holds the answer. When
// it returns false, *type has not been written.
bool dc_link_detect_sink(dc_link* link, dc_connection_type* type) {
  if (link->connector_signal == SIGNAL_TYPE_LVDS) {
    *type = dc_connection_single;
    return true;
  }
  if (link->connector_signal == SIGNAL_TYPE_EDP) {
    // The panel answers its hot-plug only once powered.
    if (link->dc->hwss.edp_power_control) link->dc->hwss.edp_power_control(link, true);
    if (link->dc->hwss.edp_wait_for_hpd_ready) link->dc->hwss.edp_wait_for_hpd_ready(link, true);
  }
  // Such an endpoint has no HPD pin of its own to sample, so the stored hot-plug status decides.
  if (link->ep_type != DISPLAY_ENDPOINT_PHY) {
    *type = link->hpd_status ? dc_connection_single : dc_connection_none;
    return true;
  }

  // The pin object belongs to this call and is destroyed on both the good and the failed path,
  // while it is closed only after a successful open.
  gpio* hpd_pin = get_hpd_gpio(link->ctx->dc_bios, link->link_id, link->ctx->gpio_service);
  if (!hpd_pin) return false;
  u32 is_hpd_high = 0;
  gpio_result r = dal_gpio_open(hpd_pin, GPIO_MODE_INTERRUPT);
  if (r == GPIO_RESULT_OK) {
    r = dal_gpio_get_value(hpd_pin, &is_hpd_high);
    dal_gpio_close(hpd_pin);
  }
  dal_gpio_destroy_irq(&hpd_pin);
  // A pin that cannot be read answers nothing about the display.
  if (r != GPIO_RESULT_OK) return false;
  *type = is_hpd_high ? dc_connection_single : dc_connection_none;
  return true;
}

// Tells a DisplayPort receiver from a passive adaptor by the level of the DDC clock line. When the
// pin is missing or cannot be opened, the connector type gives the answer.
bool dc_link_is_dp_sink_present(dc_link* link) {
  const bool present_default =
      link->link_id.id == CONNECTOR_ID_DISPLAY_PORT || link->link_id.id == CONNECTOR_ID_EDP;
  ddc* ddc_pin = link->ddc ? dal_ddc_service_get_ddc_pin(link->ddc) : nullptr;
  if (!ddc_pin) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dc_link_is_dp_sink_present", __LINE__);
    return present_default;
  }
  // The close after a failed open undoes whatever part of the pin pair was already opened.
  if (dal_ddc_open(ddc_pin, GPIO_MODE_INPUT, GPIO_DDC_CONFIG_TYPE_MODE_I2C) != GPIO_RESULT_OK) {
    dal_ddc_close(ddc_pin);
    return present_default;
  }
  // A DP receiver pulls the clock line low; a passive dongle leaves it
  // high.
  u32 clock_pin = 0;
  gpio_result r = GPIO_RESULT_NULL_HANDLE;
  // Takes up to four samples and stops at the first low one. High, high, low gives present after
  // about 2 ms; four high samples give absent after about 4 ms. A failed read is tried again
  // without a delay.
  for (u32 retry = 0; retry < 4; ++retry) {
    r = dal_gpio_get_value(ddc_pin->pin_clock, &clock_pin);
    if (r == GPIO_RESULT_OK && !clock_pin) break;
    if (r == GPIO_RESULT_OK) udelay(1000);
  }
  // The read result is tested as well because clock_pin starts at zero, which after failed reads
  // would look like a receiver holding the line low.
  const bool present = r == GPIO_RESULT_OK && !clock_pin;
  dal_ddc_close(ddc_pin);
  return present;
}

// Fills cur_link_settings from what the receiver is set to now, which is how a link that is
// already running can be taken over without training.
void read_current_link_settings_on_detect(dc_link* link) {
  u8 lane_count_set = 0;
  for (u32 i = 0; i < LANE_COUNT_SET_ATTEMPTS; ++i) {
    if (core_link_read_dpcd(link, DP_CAPS_LANE_COUNT_SET, &lane_count_set, 1) == DC_OK) {
      // If all attempts fail, the lane count keeps its earlier value.
      link->cur_link_settings.lane_count = dp_bounded_lane_count(lane_count_set);
      break;
    }
    msleep(8);
  }

  u8 link_bw_set = 0;
  (void)core_link_read_dpcd(link, DP_CAPS_LINK_BW_SET, &link_bw_set, 1);
  // A non-zero value is the link rate itself. Zero on an eDP panel means that the rate was chosen
  // by index from the panel's own table, so the index is read instead.
  if (link_bw_set) {
    link->cur_link_settings.link_rate = static_cast<dc_link_rate>(link_bw_set);
    link->cur_link_settings.use_link_rate_set = false;
  } else if (link->connector_signal == SIGNAL_TYPE_EDP) {
    u8 link_rate_set = 0;
    (void)core_link_read_dpcd(link, DP_CAPS_LINK_RATE_SET, &link_rate_set, 1);
    const dpcd_caps& caps = link->dpcd_caps;
    // The index comes from the panel, so it is checked against both the number of rates it
    // reported and the size of the array. An index out of range leaves the previous rate in place.
    if (link_rate_set < caps.edp_supported_link_rates_count && link_rate_set < DC_MAX_SUPPORTED_EDP_LINK_RATES) {
      link->cur_link_settings.link_rate = caps.edp_supported_link_rates[link_rate_set];
      link->cur_link_settings.link_rate_set = link_rate_set;
      link->cur_link_settings.use_link_rate_set = true;
    }
  } else {
    // Zero is not expected on another connector. It also results from a failed read, and the link
    // rate is then left unchanged.
    WARN_ON_ONCE(true);
  }

  u8 max_down_spread = 0;
  (void)core_link_read_dpcd(link, DP_CAPS_MAX_DOWNSPREAD, &max_down_spread, 1);
  // Bit 0 stands for the 0.5 percent down-spread. A failed read leaves the byte at zero, which
  // selects no spread.
  link->cur_link_settings.link_spread =
      max_down_spread & 0x01 ? LINK_SPREAD_05_DOWNSPREAD_30KHZ : LINK_SPREAD_DISABLED;
}

bool dc_link_overwrite_extended_receiver_cap(dc_link* link) { return dp_overwrite_extended_receiver_cap(link); }

}  // namespace orv
