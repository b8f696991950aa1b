// The DDC service of a link (see inc/dc_link_ddc.h).
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"

#include "drivers/gpu/drm/dov/display/dc/basics/vector.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_aux.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/gpio/hw_gpio.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// The DP++ adaptor's ID block.
constexpr u32 DP_ADAPTOR_ID_SIZE = 32;
constexpr u8 DP_ADAPTOR_TYPE2_ID = 0xA0;
constexpr u32 DP_ADAPTOR_TYPE_OFFSET = 0x10;
// The byte at this offset counts in steps of 2.5 MHz;
// dal_ddc_service_i2c_query_dp_dual_mode_adaptor turns it into whole MHz and checks it against the
// two bounds below.
constexpr u32 DP_ADAPTOR_TYPE2_MAX_TMDS_CLK_OFFSET = 0x1D;
// This limit is in kHz while the type 2 bounds are in MHz, so a type 2 clock is multiplied by 1000
// before it is stored in the same field.
constexpr u32 DP_ADAPTOR_DVI_MAX_TMDS_CLK = 165000;   // kHz
constexpr u32 DP_ADAPTOR_TYPE2_MIN_TMDS_CLK = 25;     // MHz
constexpr u32 DP_ADAPTOR_TYPE2_MAX_TMDS_CLK = 600;    // MHz
// The array also holds a terminating zero, so code that compares the text uses sizeof minus one,
// which gives 15.
constexpr char DP_HDMI_DONGLE_SIGNATURE[] = "DP-HDMI ADAPTOR";  // bytes 0 to 14
constexpr u8 DP_HDMI_DONGLE_SIGNATURE_END = 0x04;                // byte 15

constexpr u32 AUX_DEFER_DELAY_MS = 5;

u32 i2c_speed_of(const ddc_service* ddc) {
  // Yields 0 when the service has no context or the context has no dc, so the command is still
  // built without a configured speed.
  return ddc->ctx && ddc->ctx->dc ? ddc->ctx->dc->caps.i2c_speed_in_khz : 0;
}

// Rounds up: with a maximum of 256, a size of 256 gives 511 / 256 = 1 and 257 gives 512 / 256 = 2.
// An empty direction needs no payload, and max must not be zero.
u32 payloads_for(u32 size, u32 max) { return size ? (size + max - 1) / max : 0; }

// Reads len bytes from the start of the device by writing a zero offset and reading back within
// one command. It goes straight to the I2C helper and ignores the transaction type of the service,
// so it works before that type has been chosen.
bool i2c_read(ddc_service* ddc, u32 address, u8* buffer, u32 len) {
  u8 offset = 0;
  i2c_payload payloads[2] = {
      {.write = true, .address = static_cast<u8>(address), .length = 1, .data = &offset},
      {.write = false, .address = static_cast<u8>(address), .length = len, .data = buffer},
  };
  i2c_command command = {.payloads = payloads, .number_of_payloads = 2, .engine = DDC_I2C_COMMAND_ENGINE,
                         .speed = i2c_speed_of(ddc)};
  return dm_helpers_submit_i2c(ddc->ctx, ddc->link, &command);
}

// Appends the pieces of one direction of a query, at most 256 bytes each.
bool append_payloads(dal_vector* payloads, u32 address, bool write, u8* buf, u32 size) {
  // A size of zero appends nothing and succeeds, which lets the caller pass an unused direction
  // with a null buffer.
  for (u32 done = 0; done < size; done += EDID_SEGMENT_SIZE) {
    const u32 len = size - done < EDID_SEGMENT_SIZE ? size - done : EDID_SEGMENT_SIZE;
    const i2c_payload p = {.write = write, .address = static_cast<u8>(address), .length = len, .data = buf + done};
    if (!dal_vector_append(payloads, &p)) return false;
  }
  return true;
}

}  // namespace

// The caller owns the result and gives it back through dal_ddc_service_destroy. A null return
// means missing init data, a missing context or no memory; a missing DDC pin does not make
// creation fail.
ddc_service* dal_ddc_service_create(const ddc_service_init_data* init_data) {
  if (!init_data || !init_data->ctx) return nullptr;
  // The zeroed allocation matters: ddc_pin stays null when the BIOS describes no I2C line, and
  // users of the pin test for that.
  auto* ddc_service = static_cast<struct ddc_service*>(kzalloc(sizeof(struct ddc_service), GFP_KERNEL));
  if (!ddc_service) return nullptr;
  ddc_service->link = init_data->link;
  ddc_service->ctx = init_data->ctx;

  dc_bios* bios = init_data->ctx->dc_bios;
  bios_i2c_info i2c_info = {};
  // Each test guards the next, and the BIOS call comes last, so i2c_info is used after a
  // successful lookup alone.
  if (bios && bios->funcs && bios->funcs->get_i2c_info &&
      bios->funcs->get_i2c_info(bios, init_data->id, &i2c_info) == BP_RESULT_OK) {
    DRM_DEBUG_KMS("BIOS object table - i2c_line: %d", i2c_info.line);
    DRM_DEBUG_KMS("BIOS object table - i2c_engine_id: %d", i2c_info.engine_id);
    gpio_ddc_hw_info hw_info = {
        .hw_supported = ddc_service->link ? i2c_info.hw_assist : false,
        .ddc_channel = i2c_info.line,
    };
    // A shift from the BIOS past the register width names no pin.
    if (i2c_info.clk_a_shift < 32 && init_data->ctx->gpio_service)
      ddc_service->ddc_pin = dal_gpio_create_ddc(init_data->ctx->gpio_service, i2c_info.clk_a_register_index,
                                                 1u << i2c_info.clk_a_shift, &hw_info);
  }

  ddc_service->flags = 0;
  if (init_data->id.id == CONNECTOR_ID_EDP || init_data->id.id == CONNECTOR_ID_LVDS)
    ddc_service->flags |= DDC_FLAG_IS_INTERNAL_DISPLAY;
  ddc_service->wa = 0;
  return ddc_service;
}

// Takes the address of the caller's pointer so that it can be cleared after the free. The pin goes
// first because it is reached through the service.
void dal_ddc_service_destroy(ddc_service** ddc) {
  if (!ddc || !*ddc) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dal_ddc_service_destroy", __LINE__);
    return;
  }
  if ((*ddc)->ddc_pin) dal_gpio_destroy_ddc(&(*ddc)->ddc_pin);
  kfree(*ddc);
  *ddc = nullptr;
}

ddc* dal_ddc_service_get_ddc_pin(ddc_service* ddc_service) { return ddc_service->ddc_pin; }
// The service destroys whatever pin it holds at the end of its life, so a pin handed over here
// must not be destroyed by the caller as well.
void dal_ddc_service_set_ddc_pin(ddc_service* ddc_service, ddc* ddc_pin) { ddc_service->ddc_pin = ddc_pin; }
ddc_service_type dal_ddc_service_get_type(ddc_service*) { return DDC_SERVICE_TYPE_CONNECTOR; }

// Decides which path dal_ddc_service_query_ddc_data takes, so it has to be set before the first
// query for a newly detected sink.
void dal_ddc_service_set_transaction_type(ddc_service* ddc, ddc_transaction_type type) {
  ddc->transaction_type = type;
}

bool dal_ddc_service_is_in_aux_transaction_mode(ddc_service* ddc) {
  switch (ddc->transaction_type) {
    case DDC_TRANSACTION_TYPE_I2C_OVER_AUX:
    case DDC_TRANSACTION_TYPE_I2C_OVER_AUX_WITH_DEFER:
    case DDC_TRANSACTION_TYPE_I2C_OVER_AUX_RETRY_DEFER:
      return true;
    default:
      return false;
  }
}

// This field is separate from the dongle type in the link's dpcd_caps. get_defer_delay needs this
// one to name an active converter before it looks at the link's copy.
void ddc_service_set_dongle_type(ddc_service* ddc, display_dongle_type dongle_type) { ddc->dongle_type = dongle_type; }

// Gives the wait in milliseconds that a query puts in its AUX payload for deferred replies. Zero
// means no extra wait, as for plain I2C over AUX without an active converter.
u32 get_defer_delay(ddc_service* ddc) {
  switch (ddc->transaction_type) {
    case DDC_TRANSACTION_TYPE_I2C_OVER_AUX_WITH_DEFER:
      return AUX_DEFER_DELAY_MS;
    case DDC_TRANSACTION_TYPE_I2C_OVER_AUX: {
      if (ddc->dongle_type != DISPLAY_DONGLE_DP_VGA_CONVERTER && ddc->dongle_type != DISPLAY_DONGLE_DP_DVI_CONVERTER &&
          ddc->dongle_type != DISPLAY_DONGLE_DP_HDMI_CONVERTER)
        return 0;
      // Converters start from 5 ms, and the branch device id together with its name then picks out
      // the models that need another value: 40, 70 or 1 ms. Without a link the 5 ms stand.
      u32 delay = AUX_DEFER_DELAY_MS;
      if (const dc_link* link = ddc->link) {
        const dpcd_caps& caps = link->dpcd_caps;
        // The length of 6 takes in the terminating zero of this five-letter name, so a longer name
        // with the same start does not match. The two names below fill all six bytes.
        if (caps.dongle_type == DISPLAY_DONGLE_DP_VGA_CONVERTER && caps.branch_dev_id == 0x0080E1 &&
            !memcmp(caps.branch_dev_name, "DpVga", 6))
          delay = 40;
        else if (caps.branch_dev_id == 0x0080E1 && !memcmp(caps.branch_dev_name, "m2DVIa", 6))
          delay = 70;
        else if (caps.branch_dev_id == 0x006037 && !memcmp(caps.branch_dev_name, "3393N2", 6))
          delay = 1;
      }
      return delay;
    }
    default:
      return 0;
  }
}

// Writes, reads, or writes and then reads in one exchange, over AUX or plain I2C according to the
// transaction type. Each direction is limited to EDID_SEGMENT_SIZE, at least one must be
// non-empty, and a non-empty one needs a buffer; otherwise it returns false without touching the
// bus.
bool dal_ddc_service_query_ddc_data(ddc_service* ddc, u32 address, u8* write_buf, u32 write_size, u8* read_buf,
                                    u32 read_size) {
  if (!ddc) return false;
  if (write_size > EDID_SEGMENT_SIZE || read_size > EDID_SEGMENT_SIZE) return false;
  if (!write_size && !read_size) return false;
  if ((write_size && !write_buf) || (read_size && !read_buf)) return false;

  if (dal_ddc_service_is_in_aux_transaction_mode(ddc)) {
    aux_payload payload = {};
    payload.i2c_over_aux = true;
    payload.address = address;
    payload.reply = nullptr;
    payload.defer_delay = get_defer_delay(ddc);
    payload.write_status_update = false;
    bool success = true;
    if (write_size) {
      payload.write = true;
      // The I2C transaction stays open after the write when a read follows, so that the offset
      // just written still applies to that read. A write on its own closes it.
      payload.mot = read_size != 0;
      payload.length = write_size;
      payload.data = write_buf;
      success = dal_ddc_submit_aux_command(ddc, &payload);
    }
    // A failed write skips the read, because the device would then answer from an unknown offset.
    if (read_size && success) {
      payload.write = false;
      payload.mot = false;
      payload.length = read_size;
      payload.data = read_buf;
      success = dal_ddc_submit_aux_command(ddc, &payload);
    }
    return success;
  }

  // With both sizes already limited to one segment, this comes to one or two payloads: a one-byte
  // offset write plus a 128-byte read gives 1 + 1 = 2.
  const u32 count = payloads_for(write_size, EDID_SEGMENT_SIZE) + payloads_for(read_size, EDID_SEGMENT_SIZE);
  dal_vector* payloads = dal_vector_create(ddc->ctx, count, sizeof(i2c_payload));
  if (!payloads) return false;
  // The write pieces must come before the read pieces, since the command carries the payloads in
  // vector order.
  bool success = append_payloads(payloads, address, true, write_buf, write_size) &&
                 append_payloads(payloads, address, false, read_buf, read_size);
  if (success) {
    i2c_command command = {
        .payloads = static_cast<i2c_payload*>(dal_vector_at_index(payloads, 0)),
        .number_of_payloads = static_cast<u8>(dal_vector_get_count(payloads)),
        .engine = DDC_I2C_COMMAND_ENGINE,
        .speed = i2c_speed_of(ddc),
    };
    success = dm_helpers_submit_i2c(ddc->ctx, ddc->link, &command);
  }
  // The command points into the vector's storage, so the vector may go away once the submit has
  // returned, and it does so on failure too.
  dal_vector_destroy(&payloads);
  return success;
}

// Splits a payload into pieces that fit one AUX transfer and stops at the first failure. With the
// 16-byte limit of DisplayPort AUX, 40 bytes go out as 16, 16 and 8. The caller's payload is left
// unchanged because each piece is a copy.
bool dal_ddc_submit_aux_command(ddc_service* ddc, aux_payload* payload) {
  if (!ddc || !payload) return false;
  u32 retrieved = 0;
  bool ret = false;
  // The body runs before the length is tested, so a payload of length zero still produces one
  // transfer.
  do {
    aux_payload current = *payload;
    const u32 left = payload->length - retrieved;
    current.length = left < DEFAULT_AUX_MAX_DATA_SIZE ? left : DEFAULT_AUX_MAX_DATA_SIZE;
    current.data = payload->data ? payload->data + retrieved : nullptr;
    // Every piece but the last keeps the I2C transaction open.
    current.mot = retrieved + current.length != payload->length ? true : payload->mot;
    ret = dc_link_aux_transfer_with_retries(ddc, &current);
    retrieved += current.length;
  } while (retrieved < payload->length && ret);
  return ret;
}

int dc_link_aux_transfer_raw(ddc_service* ddc, aux_payload* payload, aux_return_code_type* operation_result) {
  const dc* d = ddc->ctx ? ddc->ctx->dc : nullptr;
  // DMUB notifications carry the AUX replies when the DMUB serves the
  // legacy DDC.
  if (d && d->debug.enable_dmub_aux_for_legacy_ddc) return dce_aux_transfer_through_dmub(ddc, payload, operation_result);
  return dce_aux_transfer_raw(ddc, payload, operation_result);
}

bool dc_link_aux_transfer_with_retries(ddc_service* ddc, aux_payload* payload) {
  return dce_aux_transfer_with_retries(ddc, payload);
}

// True means there is nothing left to do: an endpoint that is not a PHY reports success without
// setting anything. False means that no AUX engine could take the timeout.
bool dc_link_aux_try_to_configure_timeout(ddc_service* ddc, u32 timeout) {
  if (ddc->link && ddc->link->ep_type != DISPLAY_ENDPOINT_PHY) return true;
  dce_aux* engine = dce_aux_engine_of(ddc);
  if (engine && engine->funcs && engine->funcs->set_receive_timeout) {
    engine->funcs->set_receive_timeout(ddc, timeout);
    return true;
  }
  return false;
}

// Classifies a passive adaptor from its ID block and fills in the dongle type and the highest TMDS
// clock in kHz. It reports no error: an adaptor that cannot be read counts as a DVI one.
void dal_ddc_service_i2c_query_dp_dual_mode_adaptor(ddc_service* ddc, display_sink_capability* sink_cap) {
  u8 type2_dongle_buf[DP_ADAPTOR_ID_SIZE] = {};
  u32 retry_count = 2;
  sink_cap->dongle_type = DISPLAY_DONGLE_NONE;
  sink_cap->max_hdmi_pixel_clock = DP_ADAPTOR_DVI_MAX_TMDS_CLK;

  bool read_ok = false;
  do {
    read_ok = i2c_read(ddc, DP_HDMI_DONGLE_ADDRESS, type2_dongle_buf, sizeof(type2_dongle_buf));
  } while (!read_ok && retry_count-- > 0);
  if (!read_ok) {
    sink_cap->dongle_type = DISPLAY_DONGLE_DP_DVI_DONGLE;
    sink_cap->max_hdmi_pixel_clock = DP_ADAPTOR_DVI_MAX_TMDS_CLK;
    DRM_DEBUG_KMS("DP-DVI passive dongle %dMhz: ", DP_ADAPTOR_DVI_MAX_TMDS_CLK / 1000);
    return;
  }

  const bool is_type2 = type2_dongle_buf[DP_ADAPTOR_TYPE_OFFSET] == DP_ADAPTOR_TYPE2_ID;
  bool is_valid_hdmi_signature = true;
  // Byte 3 of the signature is not checked; a type 1 adaptor is only
  // judged by byte 15.
  if (is_type2) {
    for (u32 i = 0; i < sizeof(DP_HDMI_DONGLE_SIGNATURE) - 1; ++i) {
      if (i == 3) continue;
      if (type2_dongle_buf[i] != static_cast<u8>(DP_HDMI_DONGLE_SIGNATURE[i])) {
        is_valid_hdmi_signature = false;
        break;
      }
    }
  }
  if (type2_dongle_buf[15] != DP_HDMI_DONGLE_SIGNATURE_END) is_valid_hdmi_signature = false;

  if (is_type2) {
    const u32 b = type2_dongle_buf[DP_ADAPTOR_TYPE2_MAX_TMDS_CLK_OFFSET];
    // Integer form of b * 2.5: 120 gives 240 + 60 = 300 MHz. The accepted range runs from 10 (25
    // MHz) to 240 (600 MHz); 9 gives 22 and 241 gives 602, and both fall back to DVI with the 165
    // MHz set at the start.
    const u32 max_tmds_clk = b * 2 + b / 2;
    if (max_tmds_clk < DP_ADAPTOR_TYPE2_MIN_TMDS_CLK || max_tmds_clk > DP_ADAPTOR_TYPE2_MAX_TMDS_CLK) {
      sink_cap->dongle_type = DISPLAY_DONGLE_DP_DVI_DONGLE;
      DRM_DEBUG_KMS("DP-DVI passive dongle %dMhz: ", DP_ADAPTOR_DVI_MAX_TMDS_CLK / 1000);
      return;
    }
    if (is_valid_hdmi_signature) {
      sink_cap->dongle_type = DISPLAY_DONGLE_DP_HDMI_DONGLE;
      DRM_DEBUG_KMS("Type 2 DP-HDMI passive dongle %dMhz: ", max_tmds_clk);
    } else {
      sink_cap->dongle_type = DISPLAY_DONGLE_DP_HDMI_MISMATCHED_DONGLE;
      DRM_DEBUG_KMS("Type 2 DP-HDMI passive dongle (no signature) %dMhz: ", max_tmds_clk);
    }
    sink_cap->max_hdmi_pixel_clock = max_tmds_clk * 1000;
    return;
  }

  // A type 1 adaptor states no clock that is read here, so the 165 MHz default stays in force with
  // or without the signature byte.
  if (is_valid_hdmi_signature) {
    sink_cap->dongle_type = DISPLAY_DONGLE_DP_HDMI_DONGLE;
    DRM_DEBUG_KMS("Type 1 DP-HDMI passive dongle %dMhz: ", sink_cap->max_hdmi_pixel_clock / 1000);
  } else {
    sink_cap->dongle_type = DISPLAY_DONGLE_DP_HDMI_MISMATCHED_DONGLE;
    DRM_DEBUG_KMS("Type 1 DP-HDMI passive dongle (no signature) %dMhz: ", sink_cap->max_hdmi_pixel_clock / 1000);
  }
}

namespace {
// The override comes from the EDID of the local sink, so it has no effect until a sink has been
// attached to the link.
bool skip_scdc(const ddc_service* ddc) {
  const dc_link* link = ddc->link;
  return link && link->local_sink && link->local_sink->edid_caps.panel_patch.skip_scdc_overwrite;
}
}  // namespace

// Sets scrambling and the clock ratio in the sink for a pixel clock in kHz. Failed transfers are
// ignored, so the caller cannot tell whether the sink took the setting.
void dal_ddc_service_write_scdc_data(ddc_service* ddc_service, u32 pix_clk, bool lte_340_scramble) {
  if (skip_scdc(ddc_service)) return;
  u8 offset = HDMI_SCDC_SINK_VERSION;
  u8 sink_version = 0;
  u8 write_buffer[2] = {};

  if (dal_ddc_service_query_ddc_data(ddc_service, HDMI_SCDC_ADDRESS, &offset, 1, &sink_version, 1) &&
      sink_version == 1) {
    // Each write sends the register offset followed by its value, which is why the buffer has two
    // bytes.
    write_buffer[0] = HDMI_SCDC_SOURCE_VERSION;
    write_buffer[1] = 1;
    (void)dal_ddc_service_query_ddc_data(ddc_service, HDMI_SCDC_ADDRESS, write_buffer, sizeof(write_buffer),
                                         nullptr, 0);
  }
  write_buffer[0] = HDMI_SCDC_TMDS_CONFIG;
  // Bit 0 turns on scrambling and bit 1 selects the higher clock ratio. 594000 gives 0x3, while
  // exactly 340000 gives 0x1 or 0x0 depending on lte_340_scramble. The zero is written too, so
  // that a setting from an earlier, faster mode does not remain.
  if (pix_clk > 340000)
    write_buffer[1] = 0x3;
  else if (lte_340_scramble)
    write_buffer[1] = 0x1;
  else
    write_buffer[1] = 0x0;
  (void)dal_ddc_service_query_ddc_data(ddc_service, HDMI_SCDC_ADDRESS, write_buffer, sizeof(write_buffer), nullptr,
                                       0);
}

void dal_ddc_service_read_scdc_data(ddc_service* ddc_service) {
  if (skip_scdc(ddc_service)) return;
  u8 offset = HDMI_SCDC_TMDS_CONFIG;
  u8 tmds_config = 0;
  // A sink that does not answer ends the routine here, before the status registers are tried.
  if (!dal_ddc_service_query_ddc_data(ddc_service, HDMI_SCDC_ADDRESS, &offset, 1, &tmds_config, 1)) return;
  if (tmds_config & 0x1) {
    u8 scrambler_status = 0;
    u8 status_flags[2] = {};
    offset = HDMI_SCDC_SCRAMBLER_STATUS;
    (void)dal_ddc_service_query_ddc_data(ddc_service, HDMI_SCDC_ADDRESS, &offset, 1, &scrambler_status, 1);
    offset = HDMI_SCDC_STATUS_FLAGS;
    (void)dal_ddc_service_query_ddc_data(ddc_service, HDMI_SCDC_ADDRESS, &offset, 1, status_flags,
                                         sizeof(status_flags));
  }
}

}  // namespace orv
