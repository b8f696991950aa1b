// The link object (see inc/dc_link_core.h): a `dc_link` built from one
// connector of the video BIOS, its hot-plug pin and debounce filter, the
// link queries and preferred settings, and the external HDMI chips.
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_core.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/gpio_service_interface.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/irq_types.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Connector object ids of the BIOS connector table.
constexpr u32 CONNECTOR_ID_SINGLE_LINK_DVII = 1;
constexpr u32 CONNECTOR_ID_DUAL_LINK_DVII = 2;
constexpr u32 CONNECTOR_ID_SINGLE_LINK_DVID = 3;
constexpr u32 CONNECTOR_ID_DUAL_LINK_DVID = 4;
constexpr u32 CONNECTOR_ID_HDMI_TYPE_A = 12;
constexpr u32 CONNECTOR_ID_DISPLAY_PORT = 19;

// Encoder object ids that drive a transmitter.
constexpr u32 ENCODER_ID_INTERNAL_UNIPHY = 13;
constexpr u32 ENCODER_ID_INTERNAL_UNIPHY1 = 15;
constexpr u32 ENCODER_ID_INTERNAL_UNIPHY2 = 16;
constexpr u32 ENCODER_ID_EXTERNAL_VEDRUZ = 17;
constexpr u32 ENCODER_ID_EXTERNAL_TAZURO = 18;
constexpr u32 ENCODER_ID_INTERNAL_UNIPHY3 = 20;

// A connector lists at most this many device tags.
constexpr u32 MAX_DEVICE_TAGS = 4;

// Registers and values of the external HDMI chips.
constexpr u8 RETIMER_APPLY_REG = 0x0A;
// Bit that write_retimer_pairs ORs into the apply register after a change to 0x0A, 0x0B or 0x0C.
// It is combined with the register's current value so that the other bits survive.
constexpr u8 RETIMER_APPLY_RX_TX_CHANGE = 0x04;
// Already in the shifted-down form that i2c_write puts in its payload, unlike the slave address
// from the BIOS settings, which write_i2c_retimer_setting has to halve first.
constexpr u8 DEFAULT_RETIMER_ADDRESS = 0x5D;
constexpr u8 REDRIVER_ADDRESS = 0x78;
constexpr u32 REDRIVER_MESSAGE_SIZE = 16;

const char kConstruct[] = "dc_link_construct";

// --- Construction helpers ---

channel_id get_ddc_line(const dc_link* link) {
  ddc* ddc_pin = dal_ddc_service_get_ddc_pin(link->ddc);
  if (!ddc_pin) return static_cast<channel_id>(0);
  const u32 line = dal_ddc_get_line(ddc_pin);
  if (line <= 7) return static_cast<channel_id>(line + 1);
  DRM_DEBUG_DRIVER("%s():%d\n", "get_ddc_line", __LINE__);
  return static_cast<channel_id>(0);
}

// Finds the zero-based hot-plug line through a temporary handle of its own, so it does not depend
// on link->hpd_gpio. The value 7 means no line: it is returned when the BIOS names no pin and also
// when the pin's interrupt source lies outside HPD1 to HPD6. HPD1 itself gives 0.
hpd_source_id get_hpd_line(const dc_link* link) {
  gpio* hpd = get_hpd_gpio(link->ctx->dc_bios, link->link_id, link->ctx->gpio_service);
  if (!hpd) return static_cast<hpd_source_id>(7);
  const u32 source = dal_irq_get_source(hpd);
  u32 line = 7;
  if (source >= DC_IRQ_SOURCE_HPD1 && source <= DC_IRQ_SOURCE_HPD6)
    line = source - DC_IRQ_SOURCE_HPD1;
  else
    DRM_DEBUG_DRIVER("%s():%d\n", "get_hpd_line", __LINE__);
  // This handle was created but never opened, so it is destroyed without the dal_gpio_close that
  // destroy_hpd_gpio performs first.
  dal_gpio_destroy_irq(&hpd);
  return static_cast<hpd_source_id>(line);
}

// The object id selects a pair of transmitters and enum_id, counted from one, picks within the
// pair. ENCODER_ID_INTERNAL_UNIPHY1 with enum_id 2 gives TRANSMITTER_UNIPHY_D, for example. An
// all-zero encoder object, as left when the BIOS parser has no get_src_obj, falls through to
// TRANSMITTER_UNKNOWN.
transmitter translate_encoder_to_transmitter(graphics_object_id encoder) {
  const bool first = encoder.enum_id == 1, second = encoder.enum_id == 2;
  switch (encoder.id) {
    case ENCODER_ID_INTERNAL_UNIPHY:
      return first ? TRANSMITTER_UNIPHY_A : second ? TRANSMITTER_UNIPHY_B : TRANSMITTER_UNKNOWN;
    case ENCODER_ID_INTERNAL_UNIPHY1:
      return first ? TRANSMITTER_UNIPHY_C : second ? TRANSMITTER_UNIPHY_D : TRANSMITTER_UNKNOWN;
    case ENCODER_ID_INTERNAL_UNIPHY2:
      return first ? TRANSMITTER_UNIPHY_E : second ? TRANSMITTER_UNIPHY_F : TRANSMITTER_UNKNOWN;
    case ENCODER_ID_EXTERNAL_VEDRUZ:
      return first ? TRANSMITTER_VEDRUZ_CRT : TRANSMITTER_UNKNOWN;
    case ENCODER_ID_EXTERNAL_TAZURO:
      return first ? TRANSMITTER_TAZURO_CRT : second ? TRANSMITTER_TAZURO_LCD : TRANSMITTER_UNKNOWN;
    case ENCODER_ID_INTERNAL_UNIPHY3:
      return first ? TRANSMITTER_UNIPHY_G : TRANSMITTER_UNKNOWN;
    default:
      return TRANSMITTER_UNKNOWN;
  }
}

// The pool's slot of a link's encoder: only DIG engines have one.
bool dig_slot_of(const dc_link* link, u32* slot) {
  // The engine id is used directly as an index into the pool's link_encoders, so both bounds
  // matter. When this returns false, *slot is left untouched and must not be used.
  if (link->eng_id < ENGINE_ID_DIGA || static_cast<u32>(link->eng_id) >= MAX_DIG_LINK_ENCODERS) return false;
  *slot = static_cast<u32>(link->eng_id);
  return true;
}

// Takes the link's encoder out of the pool's table (where it was put and
// counted).  A slot that another link's encoder took over since keeps that
// encoder: only the count goes down.
void unregister_link_encoder(dc_link* link) {
  // Relies on link->eng_id still holding the value it had at registration, because the slot is
  // worked out again from it. It must also run before the encoder is destroyed, since the pointer
  // comparison decides whether the slot is cleared.
  resource_pool* pool = link->dc ? link->dc->res_pool : nullptr;
  u32 slot = 0;
  if (!pool || !dig_slot_of(link, &slot)) return;
  if (pool->link_encoders[slot] == link->link_enc) pool->link_encoders[slot] = nullptr;
  // The count is unsigned, so the test keeps it from wrapping round below zero.
  if (pool->dig_link_enc_count) pool->dig_link_enc_count--;
}

// Expects a non-null encoder; callers test the link's pointer first. The pointer is cleared here
// whatever the destroy operation does with it, so a later teardown step sees no encoder.
void destroy_link_encoder(link_encoder** enc) {
  if ((*enc)->funcs && (*enc)->funcs->destroy)
    (*enc)->funcs->destroy(enc);
  *enc = nullptr;
}

void destroy_panel_cntl(panel_cntl** p) {
  if ((*p)->funcs && (*p)->funcs->destroy)
    (*p)->funcs->destroy(p);
  *p = nullptr;
}

// For handles that have been opened, such as the one kept in link->hpd_gpio: close comes first,
// then destruction, which receives the address of the caller's pointer.
void destroy_hpd_gpio(gpio** hpd) {
  dal_gpio_close(*hpd);
  dal_gpio_destroy_irq(hpd);
}

// Derives the signal from the connector id and, for DisplayPort and eDP, also picks up the
// short-pulse interrupt source. The hot-plug pin must therefore be looked up before this is
// called. An id without a case, CONNECTOR_ID_VIRTUAL included, returns false and ends the
// construction.
bool signal_from_connector(dc_link* link) {
  switch (link->link_id.id) {
    case CONNECTOR_ID_SINGLE_LINK_DVII:
    case CONNECTOR_ID_SINGLE_LINK_DVID:
      link->connector_signal = SIGNAL_TYPE_DVI_SINGLE_LINK;
      return true;
    case CONNECTOR_ID_DUAL_LINK_DVII:
    case CONNECTOR_ID_DUAL_LINK_DVID:
      link->connector_signal = SIGNAL_TYPE_DVI_DUAL_LINK;
      return true;
    case CONNECTOR_ID_HDMI_TYPE_A:
      link->connector_signal = SIGNAL_TYPE_HDMI_TYPE_A;
      return true;
    case CONNECTOR_ID_LVDS:
      link->connector_signal = SIGNAL_TYPE_LVDS;
      return true;
    case CONNECTOR_ID_DISPLAY_PORT:
      link->connector_signal = SIGNAL_TYPE_DISPLAY_PORT;
      if (link->hpd_gpio) link->irq_source_hpd_rx = static_cast<dc_irq_source>(dal_irq_get_rx_source(link->hpd_gpio));
      return true;
    case CONNECTOR_ID_EDP:
      link->connector_signal = SIGNAL_TYPE_EDP;
      if (link->hpd_gpio) {
        // An eDP panel normally gives up the plug interrupt that dc_link_construct has just
        // stored, unless the configuration asks for it. The RX interrupt source is set in either
        // case.
        if (!link->dc->config.allow_edp_hotplug_detection) link->irq_source_hpd = static_cast<dc_irq_source>(0);
        link->irq_source_hpd_rx = static_cast<dc_irq_source>(dal_irq_get_rx_source(link->hpd_gpio));
      }
      return true;
    default:
      printk("\0014[drm] Unsupported Connector type:%d!\n", static_cast<int>(link->link_id.id));
      return false;
  }
}

// The first device tag that fits the connector's signal; false when the
// parser cannot answer.  When every tag is skipped the last one read stays.
bool read_device_tag(dc_link* link, dc_bios* bp) {
  // Failure to read a tag is an error even after earlier tags were skipped: if tag 0 does not fit
  // and tag 1 cannot be read, the result is false and the link is not built. Only a fitting tag or
  // four skipped ones lead to true.
  for (u32 i = 0; i < MAX_DEVICE_TAGS; ++i) {
    if (!bp->funcs->get_device_tag || bp->funcs->get_device_tag(bp, link->link_id, i, &link->device_tag) != BP_RESULT_OK) {
      DRM_ERROR("Failed to find device tag!\n");
      return false;
    }
    // A parser without this operation cannot rule a device out, so the tag goes on to the signal
    // checks.
    if (bp->funcs->is_device_id_supported && !bp->funcs->is_device_id_supported(bp, link->device_tag.dev_id))
      continue;
    const u16 type = link->device_tag.dev_id.device_type;
    // A CRT tag needs an RGB signal and an LCD tag needs anything but RGB. On an HDMI connector, a
    // CRT tag is passed over and the next index is tried.
    if (type == DEVICE_TYPE_CRT && link->connector_signal != SIGNAL_TYPE_RGB) continue;
    if (type == DEVICE_TYPE_LCD && link->connector_signal == SIGNAL_TYPE_RGB) continue;
    DRM_DEBUG_KMS("BIOS object table - device_tag.acpi_device: %d", static_cast<int>(link->device_tag.acpi_device));
    DRM_DEBUG_KMS("BIOS object table - device_tag.dev_id.device_type: %d", static_cast<int>(type));
    DRM_DEBUG_KMS("BIOS object table - device_tag.dev_id.enum_id: %d",
                  static_cast<int>(link->device_tag.dev_id.enum_id));
    break;
  }
  return true;
}

// Lane swizzle and external-chip caps from the integrated information's
// display path of this connector.
void read_ext_display_path(dc_link* link, const bios_integrated_info* info) {
  // Object ids are compared in their packed integer form, so every part that the packing includes
  // has to agree. The device tag must have been read before this, as it decides whether the path
  // found is accepted.
  const u32 link_id = dal_graphics_object_id_to_uint(link->link_id);
  for (u32 i = 0; i < BIOS_EXT_DISPLAY_PATHS; ++i) {
    const bios_ext_display_path& path = info->ext_disp_conn_info.path[i];
    if (dal_graphics_object_id_to_uint(path.device_connector_id) != link_id) continue;
    // Zero means that no ACPI device is known, so two zeros do not count as a match. In that case
    // the raw device tag has to decide.
    const bool same_acpi = link->device_tag.acpi_device != 0 && link->device_tag.acpi_device == path.device_acpi_enum;
    if (same_acpi || path.device_tag == link->device_tag.raw_device_tag) {
      link->ddi_channel_mapping = path.channel_mapping;
      link->chip_caps = path.caps;
      DRM_DEBUG_KMS("BIOS object table - ddi_channel_mapping: 0x%04X", static_cast<unsigned>(link->ddi_channel_mapping));
      DRM_DEBUG_KMS("BIOS object table - chip_caps: %d", static_cast<int>(link->chip_caps));
    }
    // The search ends at the first path with this connector id, even if its device tag did not
    // fit. The channel mapping and chip caps then keep the values they had.
    break;
  }
}

// Fills a zeroed link step by step and returns false at the first step that fails, without
// releasing anything itself. link_create then calls dc_link_unwind, which needs each owned pointer
// to be either null or valid. `info` is only a scratch copy of the BIOS data; no pointer to it is
// kept in the link.
bool dc_link_construct(dc_link* link, const link_init_data* init_params, bios_integrated_info* info) {
  dc_context* ctx = init_params->ctx;
  struct dc* dc = init_params->dc;
  dc_bios* bp = ctx->dc_bios;
  resource_pool* pool = dc->res_pool;
  const resource_funcs* pool_funcs = pool ? pool->funcs : nullptr;

  // This points into the link itself, so a dc_link cannot be copied or moved to another address by
  // plain assignment without repairing the pointer.
  link->link_status.dpcd_caps = &link->dpcd_caps;
  link->irq_source_hpd = static_cast<dc_irq_source>(0);
  link->irq_source_hpd_rx = static_cast<dc_irq_source>(0);
  link->ctx = ctx;
  link->dc = dc;
  link->link_index = init_params->link_index;
  memset(&link->preferred_training_settings, 0, sizeof(link->preferred_training_settings));
  memset(&link->preferred_link_setting, 0, sizeof(link->preferred_link_setting));

  link->link_id = bp->funcs->get_connector_id(bp, static_cast<u8>(init_params->connector_index));
  link->ep_type = DISPLAY_ENDPOINT_PHY;
  DRM_DEBUG_KMS("BIOS object table - link_id: %d", static_cast<int>(link->link_id.id));

  if (bp->funcs->get_disp_connector_caps_info) {
    bios_connector_caps caps = {};
    bp->funcs->get_disp_connector_caps_info(bp, link->link_id, &caps);
    link->is_internal_display = (caps.bits & BIOS_CONNECTOR_CAP_INTERNAL_DISPLAY) != 0;
    DRM_DEBUG_KMS("BIOS object table - is_internal_display: %d", link->is_internal_display ? 1 : 0);
  }

  // A connector index that the BIOS does not know shows up here as an object of another type. The
  // check comes before any pin, DDC service or encoder is acquired.
  if (link->link_id.type != OBJECT_TYPE_CONNECTOR) {
    DRM_ERROR("%s: Invalid Connector ObjectID from Adapter Service for connector index:%d! type %d expected %d\n",
              kConstruct, static_cast<int>(init_params->connector_index), static_cast<int>(link->link_id.type),
              static_cast<int>(OBJECT_TYPE_CONNECTOR));
    return false;
  }

  if (pool_funcs && pool_funcs->link_init) pool_funcs->link_init(link);

  // This handle stays open for the life of the link: the interrupt sources are read from it and
  // dc_link_get_hpd_state samples it. No pin is not an error; the interrupt sources then stay
  // zero.
  link->hpd_gpio = get_hpd_gpio(bp, link->link_id, ctx->gpio_service);
  if (link->hpd_gpio) {
    dal_gpio_open(link->hpd_gpio, GPIO_MODE_INTERRUPT);
    // The pin is left unlocked between uses; dc_link_get_hpd_state locks it just around each read.
    dal_gpio_unlock_pin(link->hpd_gpio);
    link->irq_source_hpd = static_cast<dc_irq_source>(dal_irq_get_source(link->hpd_gpio));
    DRM_DEBUG_KMS("BIOS object table - hpd_gpio id: %d", static_cast<int>(dal_gpio_get_id(link->hpd_gpio)));
    DRM_DEBUG_KMS("BIOS object table - hpd_gpio en: %d", static_cast<int>(dal_gpio_get_enum(link->hpd_gpio)));
  }

  // Has to follow the pin lookup, because it reads the RX source from hpd_gpio and may clear the
  // irq_source_hpd set just above.
  if (!signal_from_connector(link)) return false;
  DRM_DEBUG_KMS("Connector[%d] description:signal %d\n", static_cast<int>(init_params->connector_index),
                static_cast<int>(link->connector_signal));

  const ddc_service_init_data ddc_init = {.id = link->link_id, .ctx = ctx, .link = link};
  link->ddc = dal_ddc_service_create(&ddc_init);
  if (!link->ddc) {
    DRM_ERROR("Failed to create ddc_service!\n");
    return false;
  }
  ddc* ddc_pin = dal_ddc_service_get_ddc_pin(link->ddc);
  if (!ddc_pin) {
    DRM_ERROR("Failed to get I2C info for connector!\n");
    return false;
  }
  link->ddc_hw_inst = static_cast<u8>(dal_ddc_get_line(ddc_pin));

  if ((link->link_id.id == CONNECTOR_ID_EDP || link->link_id.id == CONNECTOR_ID_LVDS) && pool_funcs &&
      pool_funcs->panel_cntl_create) {
    const panel_cntl_init_data panel_init = {.ctx = ctx, .inst = ctx->dc_edp_id_count};
    link->panel_cntl = pool_funcs->panel_cntl_create(&panel_init);
    // The number is used up before the result is checked, so a panel whose creation failed still
    // takes an instance and the next panel gets the following one.
    ctx->dc_edp_id_count++;
    if (!link->panel_cntl) {
      DRM_ERROR("Failed to create link panel_cntl!\n");
      return false;
    }
  }

  // Starts zeroed so that a BIOS parser without get_src_obj leaves a defined encoder object, which
  // translates to TRANSMITTER_UNKNOWN. The channel comes from the DDC service, so that service
  // must already exist here.
  encoder_init_data enc_init = {};
  if (bp->funcs->get_src_obj) bp->funcs->get_src_obj(bp, link->link_id, 0, &enc_init.encoder);
  enc_init.ctx = ctx;
  enc_init.connector = link->link_id;
  enc_init.channel = get_ddc_line(link);
  enc_init.hpd_source = get_hpd_line(link);
  link->hpd_src = static_cast<u8>(enc_init.hpd_source);
  enc_init.transmitter = translate_encoder_to_transmitter(enc_init.encoder);

  // A missing pool or a missing create operation ends in the same null as a failed creation. Past
  // the check below, the pool is therefore known to exist, and the registration can use it without
  // another test.
  link->link_enc = pool_funcs && pool_funcs->link_enc_create ? pool_funcs->link_enc_create(&enc_init) : nullptr;
  if (!link->link_enc) {
    DRM_ERROR("Failed to create link encoder!\n");
    return false;
  }
  link->link_enc_hw_inst = static_cast<u8>(link->link_enc->transmitter);
  // Must be set before the slot is worked out, and kept afterwards: unregister_link_encoder finds
  // the same slot through it.
  link->eng_id = link->link_enc->preferred_engine;

  // Only a DIG engine names a slot of the pool's table; an encoder that
  // prefers none (or an engine the table does not hold) stays out of it.
  u32 slot = 0;
  if (dig_slot_of(link, &slot)) {
    pool->link_encoders[slot] = link->link_enc;
    pool->dig_link_enc_count++;
  }
  DRM_DEBUG_KMS("BIOS object table - DP_IS_USB_C: %d",
                (link->link_enc->features.flags & ENCODER_FEATURE_DP_IS_USB_C) ? 1 : 0);

  // From here on a failure leaves a registered encoder behind, which is why dc_link_unwind takes
  // it out of the pool before destroying it.
  if (!read_device_tag(link, bp)) return false;

  if (bp->integrated_info) {
    memcpy(info, bp->integrated_info, sizeof(*info));
    read_ext_display_path(link, info);
  }

  if (bp->funcs->get_atom_dc_golden_table) bp->funcs->get_atom_dc_golden_table(bp);
  // Needs the connector signal, which selects the delays. The result is ignored: a link without a
  // pin, or with a signal that has no debounce, is still a valid link.
  if (!link->is_hpd_filter_disabled) program_hpd_filter(link);
  link->psr_settings.psr_version = DC_PSR_VERSION_UNSUPPORTED;
  DRM_DEBUG_KMS("BIOS object table - %s finished successfully.\n", kConstruct);
  return true;
}

// Undoes a construction that stopped part-way, in reverse order.
void dc_link_unwind(dc_link* link) {
  // Works for a stop at any step, because link_create zeroes the link and an owned pointer is
  // non-null only once its step succeeded. The encoder leaves the pool's table before it is
  // destroyed, so the table never holds a pointer to a destroyed encoder.
  if (link->link_enc) {
    unregister_link_encoder(link);
    destroy_link_encoder(&link->link_enc);
  }
  if (link->panel_cntl) destroy_panel_cntl(&link->panel_cntl);
  if (link->ddc) dal_ddc_service_destroy(&link->ddc);
  if (link->hpd_gpio) destroy_hpd_gpio(&link->hpd_gpio);
}

// Sets the debounce delays on a fresh handle of the link's hot-plug pin.
bool setup_hpd_filter(const dc_link* link, u32 delay_on_connect, u32 delay_on_disconnect) {
  // The handle is separate from link->hpd_gpio and is released on each path out, so the link can
  // stay const. Zero for both delays is how dc_link_enable_hpd_filter turns the debounce off.
  gpio* hpd = get_hpd_gpio(link->ctx->dc_bios, link->link_id, link->ctx->gpio_service);
  if (!hpd) return false;
  if (dal_gpio_open(hpd, GPIO_MODE_INTERRUPT) != GPIO_RESULT_OK) {
    WARN_ON_ONCE(true);
    // The open failed, so there is nothing to close and the handle is only destroyed.
    dal_gpio_destroy_irq(&hpd);
    return false;
  }
  const gpio_hpd_config config = {.delay_on_connect = delay_on_connect, .delay_on_disconnect = delay_on_disconnect};
  const bool ok = dal_irq_setup_hpd_filter(hpd, &config) == GPIO_RESULT_OK;
  dal_gpio_close(hpd);
  dal_gpio_destroy_irq(&hpd);
  return ok;
}

// --- External HDMI chips ---

bool write_pair(pipe_ctx* pipe_ctx, u8 address, u8 reg, u8 value, const char* fn) {
  // Register index and value travel as one two-byte write, index first.
  u8 buffer[2] = {reg, value};
  DRM_DEBUG_KMS("%s: I2C 0x%02X register 0x%02X <- 0x%02X\n", fn, static_cast<unsigned>(address),
                static_cast<unsigned>(reg), static_cast<unsigned>(value));
  return i2c_write(pipe_ctx, address, buffer, sizeof(buffer));
}

// Writes the register pairs of one list; a write of the RX/TX registers is
// followed by the apply bit on the current value of the apply register.
bool write_retimer_pairs(pipe_ctx* pipe_ctx, u8 address, const ext_hdmi_reg_setting* pairs, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    const u8 reg = pairs[i].i2c_reg_index, value = pairs[i].i2c_reg_val;
    // An index above the limit is skipped and does not fail the list, so the remaining pairs are
    // still written.
    if (reg > EXT_HDMI_MAX_REG_INDEX) continue;
    if (!write_pair(pipe_ctx, address, reg, value, "write_i2c_retimer_setting")) return false;
    if (reg != 0x0A && reg != 0x0B && reg != 0x0C) continue;
    // For a write to 0x0A the value just sent is the current value, so no read is needed: 0x13 is
    // followed by 0x13 | 0x04 = 0x17. After a write to 0x0B or 0x0C, register 0x0A is read back
    // first, so that setting the apply bit does not disturb its other bits.
    u8 apply = value;
    if (reg != RETIMER_APPLY_REG) {
      u8 offset = RETIMER_APPLY_REG;
      if (!dal_ddc_service_query_ddc_data(pipe_ctx->stream->link->ddc, address, &offset, 1, &apply, 1)) return false;
    }
    if (!write_pair(pipe_ctx, address, RETIMER_APPLY_REG, apply | RETIMER_APPLY_RX_TX_CHANGE,
                    "write_i2c_retimer_setting"))
      return false;
  }
  return true;
}

// The extra writes of a 640x480 mode.
bool write_vga_mode_pairs(pipe_ctx* pipe_ctx, u8 address, const char* fn) {
  // The three writes depend on their order: 0xFF is set to 0x01 before register 0x00 is written
  // and put back to 0x00 afterwards. The chain stops at the first write that fails.
  return write_pair(pipe_ctx, address, 0xFF, 0x01, fn) && write_pair(pipe_ctx, address, 0x00, 0x23, fn) &&
         write_pair(pipe_ctx, address, 0xFF, 0x00, fn);
}

}  // namespace

// --- Creation and destruction ---

dc_link* link_create(const link_init_data* init_params) {
  if (!init_params || !init_params->dc || !init_params->ctx || !init_params->ctx->dc_bios) return nullptr;
  // Zeroed memory is a precondition of dc_link_construct and dc_link_unwind, which take a null
  // pointer to mean "not acquired".
  auto* link = static_cast<dc_link*>(kzalloc(sizeof(dc_link), GFP_KERNEL));
  auto* info = static_cast<bios_integrated_info*>(kzalloc(sizeof(bios_integrated_info), GFP_KERNEL));
  if (!link || !info) {
    DRM_ERROR("BIOS object table - %s failed.\n", kConstruct);
    // Either allocation may have failed alone. kfree accepts null, so both are passed without a
    // test.
    kfree(info);
    kfree(link);
    return nullptr;
  }
  if (!dc_link_construct(link, init_params, info)) {
    dc_link_unwind(link);
    DRM_ERROR("BIOS object table - %s failed.\n", kConstruct);
    kfree(info);
    kfree(link);
    return nullptr;
  }
  // The construction copied the values it needed out of this buffer, so it can go while the link
  // lives on.
  kfree(info);
  return link;
}

void link_destroy(dc_link** plink) {
  if (!plink || !*plink) return;
  dc_link* link = *plink;
  if (link->hpd_gpio) destroy_hpd_gpio(&link->hpd_gpio);
  if (link->ddc) dal_ddc_service_destroy(&link->ddc);
  if (link->panel_cntl) destroy_panel_cntl(&link->panel_cntl);
  // With flexible DIG mapping the encoder is not treated as the link's own, so it is neither
  // unregistered nor destroyed here.
  if (link->link_enc && !link->is_dig_mapping_flexible) {
    // A virtual connector's encoder is kept out of the pool accounting; unregistering it would
    // lower the count for an encoder that was never added.
    if (link->link_id.id != CONNECTOR_ID_VIRTUAL) unregister_link_encoder(link);
    destroy_link_encoder(&link->link_enc);
  }
  dc_sink_release(link->local_sink);
  // The count is capped at the array size so that the loop stays inside remote_sinks whatever
  // sink_count holds.
  const u32 remote = link->sink_count < MAX_SINKS_PER_LINK ? link->sink_count : MAX_SINKS_PER_LINK;
  for (u32 i = 0; i < remote; ++i) dc_sink_release(link->remote_sinks[i]);
  kfree(link);
  *plink = nullptr;
}

// --- Hot-plug pin and filter ---

gpio* get_hpd_gpio(dc_bios* dcb, graphics_object_id link_id, gpio_service* gpio_service) {
  // Goes from connector to hot-plug record, from the record's pin uid to a register offset and
  // mask, and from those to a new handle. Each successful call creates a handle that the caller
  // must destroy; null means there is no usable pin.
  if (!dcb || !gpio_service || !dcb->funcs->get_hpd_info || !dcb->funcs->get_gpio_pin_info) return nullptr;
  bios_hpd_info hpd_info = {};
  if (dcb->funcs->get_hpd_info(dcb, link_id, &hpd_info) != BP_RESULT_OK) return nullptr;
  bios_gpio_pin_info pin_info = {};
  const bios_parser_result r = dcb->funcs->get_gpio_pin_info(dcb, hpd_info.hpd_int_gpio_uid, &pin_info);
  if (r != BP_RESULT_OK) {
    // A missing record simply means that the board describes no such pin. Any other parser error
    // is unexpected and warns once.
    WARN_ON_ONCE(r != BP_RESULT_NORECORD);
    return nullptr;
  }
  return dal_gpio_create_irq(gpio_service, pin_info.offset, pin_info.mask);
}

bool program_hpd_filter(const dc_link* link) {
  u32 delay_on_connect, delay_on_disconnect;
  switch (link->connector_signal) {
    case SIGNAL_TYPE_DVI_SINGLE_LINK:
    case SIGNAL_TYPE_DVI_DUAL_LINK:
    case SIGNAL_TYPE_HDMI_TYPE_A:
      delay_on_connect = HPD_FILTER_DVI_HDMI_CONNECT_MS;
      delay_on_disconnect = HPD_FILTER_DVI_HDMI_DISCONNECT_MS;
      break;
    case SIGNAL_TYPE_DISPLAY_PORT:
    case SIGNAL_TYPE_DISPLAY_PORT_MST:
      delay_on_connect = HPD_FILTER_DP_CONNECT_MS;
      delay_on_disconnect = HPD_FILTER_DP_DISCONNECT_MS;
      break;
    default:
      // eDP, LVDS and virtual links have no debounced hot-plug.
      return false;
  }
  return setup_hpd_filter(link, delay_on_connect, delay_on_disconnect);
}

void dc_link_enable_hpd_filter(dc_link* link, bool enable) {
  if (!link) return;
  if (enable) {
    link->is_hpd_filter_disabled = false;
    program_hpd_filter(link);
  } else {
    // The flag is what keeps the filter off later: core_link_resume checks it and would otherwise
    // program the normal delays again.
    link->is_hpd_filter_disabled = true;
    setup_hpd_filter(link, 0, 0);
  }
}

bool dc_link_get_hpd_state(dc_link* link) {
  // A link without a hot-plug pin keeps its state in `hpd_status`.
  if (!link->hpd_gpio) return link->hpd_status;
  u32 state = 0;
  // The pin is locked only for the read. If the read does not store a value, `state` keeps its
  // initial zero and the link counts as unplugged.
  dal_gpio_lock_pin(link->hpd_gpio);
  dal_gpio_get_value(link->hpd_gpio, &state);
  dal_gpio_unlock_pin(link->hpd_gpio);
  return state != 0;
}

void dc_link_enable_hpd(const dc_link* link) { dc_link_dp_enable_hpd(link); }

void dc_link_disable_hpd(const dc_link* link) { dc_link_dp_disable_hpd(link); }

void core_link_resume(dc_link* link) {
  if (link->connector_signal != SIGNAL_TYPE_VIRTUAL && !link->is_hpd_filter_disabled) program_hpd_filter(link);
}

// --- Queries and settings ---

const dc_link_status* dc_link_get_status(const dc_link* link) { return &link->link_status; }

const dc_link_settings* dc_link_get_link_cap(const dc_link* link) {
  // Both lane count and rate must be known for the preference to win. With four lanes but an
  // unknown rate, for example, the verified capability is returned instead.
  if (link->preferred_link_setting.lane_count != LANE_COUNT_UNKNOWN &&
      link->preferred_link_setting.link_rate != LINK_RATE_UNKNOWN)
    return &link->preferred_link_setting;
  return &link->verified_link_cap;
}

void dc_link_set_preferred_link_settings(struct dc* dc, dc_link_settings* link_setting, dc_link* link) {
  if (!dc || !link || !link_setting) return;
  // The preference is stored before the checks below, so it is remembered even when nothing can be
  // retrained now: on a non-DP signal, behind a dongle with a pixel clock limit, or with no active
  // stream.
  link->preferred_link_setting = *link_setting;
  if (!dc_is_dp_signal(link->connector_signal) || link->dongle_max_pix_clk > 0) return;
  if (!dc->current_state) return;

  pipe_ctx* pipe = nullptr;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    pipe_ctx* p = &dc->current_state->res_ctx.pipe_ctx[i];
    if (p->stream && p->stream->link == link) {
      pipe = p;
      break;
    }
  }
  // The first pipe whose stream uses this link is enough, as only the stream is needed. A stream
  // with dpms_off is not retrained; the stored preference remains.
  if (!pipe || pipe->stream->dpms_off) return;

  // decide_link_settings gets a local copy, so its choice does not overwrite the caller's settings
  // or the stored preference. The link is retrained only if the outcome has both a lane count and
  // a rate.
  dc_link_settings store = *link_setting;
  decide_link_settings(pipe->stream, &store);
  if (store.lane_count != LANE_COUNT_UNKNOWN && store.link_rate != LINK_RATE_UNKNOWN)
    dp_retrain_link_dp_test(link, &store, false);
}

void dc_link_set_preferred_training_settings(struct dc* dc, dc_link_settings* link_setting,
                                             dc_link_training_overrides* lt_overrides, dc_link* link,
                                             bool skip_immediate_retrain) {
  if (!link) return;
  // The overrides are stored before the possible retrain at the end, so they are already in place
  // when it runs. A null pointer clears them rather than keeping the old ones.
  if (lt_overrides)
    link->preferred_training_settings = *lt_overrides;
  else
    memset(&link->preferred_training_settings, 0, sizeof(link->preferred_training_settings));
  if (link_setting) {
    link->preferred_link_setting = *link_setting;
  } else {
    // Unknown values withdraw the preference, and dc_link_get_link_cap goes back to the verified
    // capability.
    link->preferred_link_setting.lane_count = LANE_COUNT_UNKNOWN;
    link->preferred_link_setting.link_rate = LINK_RATE_UNKNOWN;
  }
  if (!skip_immediate_retrain) dc_link_set_preferred_link_settings(dc, &link->preferred_link_setting, link);
}

void dc_link_set_drive_settings(struct dc* dc, link_training_settings* lt_settings, const dc_link* link) {
  u32 i = 0;
  // Looks the link up in the dc's own table, which also yields the non-const pointer needed for
  // the call below. The count is capped so that the search cannot run past the array.
  const u32 count = dc->link_count < MAX_LINKS ? dc->link_count : MAX_LINKS;
  while (i < count && dc->links[i] != link) ++i;
  // Null is tested separately because it could match an empty slot in the table and end the loop
  // early.
  if (!link || i >= count) {
    WARN_ON_ONCE(true);
    return;
  }
  dc_link_dp_set_drive_settings(dc->links[i], lt_settings);
}

bool dc_link_set_test_pattern(dc_link* link, dp_test_pattern test_pattern,
                              dp_test_pattern_color_space test_pattern_color_space,
                              const link_training_settings* p_link_settings, const u8* p_custom_pattern,
                              u32 cust_pattern_size) {
  if (!link) return false;
  return dc_link_dp_set_test_pattern(link, test_pattern, test_pattern_color_space, p_link_settings, p_custom_pattern,
                                     cust_pattern_size);
}

bool dc_link_wait_for_t12(dc_link* link) {
  // False means that no wait took place, either because the link is not eDP or because the
  // sequencer has no such operation. It does not report a timeout.
  if (link->connector_signal != SIGNAL_TYPE_EDP || !link->dc || !link->dc->hwss.edp_wait_for_T12) return false;
  link->dc->hwss.edp_wait_for_T12(link);
  return true;
}

// --- External HDMI chips ---

bool i2c_write(pipe_ctx* pipe_ctx, u8 address, u8* buffer, u32 length) {
  // The pipe must have a stream with a link and a context, as none of them is tested. The bus
  // speed comes from the dc's caps, and the buffer must hold at least `length` bytes.
  dc_stream_state* stream = pipe_ctx->stream;
  i2c_payload payload = {.write = true, .address = address, .length = length, .data = buffer};
  i2c_command cmd = {.payloads = &payload,
                     .number_of_payloads = 1,
                     .engine = I2C_COMMAND_ENGINE_DEFAULT,
                     .speed = stream->ctx->dc->caps.i2c_speed_in_khz};
  return dm_helpers_submit_i2c(stream->ctx, stream->link, &cmd);
}

bool get_ext_hdmi_settings(pipe_ctx* pipe_ctx, engine_id eng_id, ext_hdmi_settings* settings) {
  const dc_bios* bp = pipe_ctx->stream->ctx->dc_bios;
  const bios_integrated_info* info = bp ? bp->integrated_info : nullptr;
  if (!info || !(info->gpu_cap_info & INTEGRATED_INFO_CAP_EXT_HDMI_SETTINGS)) return false;
  // The engine id indexes dp_retimer_set below, so anything outside DIGA to DIGD is refused before
  // the access.
  if (eng_id < ENGINE_ID_DIGA || eng_id > ENGINE_ID_DIGD) return false;

  const bios_hdmi_retimer_set& set = info->dp_retimer_set[eng_id];
  settings->slv_addr = set.i2c_slave_addr;
  settings->reg_num = set.reg_num;
  // The whole array is copied first and the counts are checked afterwards. When the function
  // returns false past this point, `settings` has already been overwritten and must not be used.
  for (u32 i = 0; i < EXT_HDMI_REG_NUM; ++i)
    settings->reg_settings[i] = {set.reg_settings[i].index, set.reg_settings[i].value};
  settings->reg_num_6g = set.reg_num_6g;
  for (u32 i = 0; i < EXT_HDMI_6G_REG_NUM; ++i)
    settings->reg_settings_6g[i] = {set.reg_settings_6g[i].index, set.reg_settings_6g[i].value};

  // A zero slave address means that no retimer is described for this engine. Counts larger than
  // the lists reject the whole set rather than being cut down.
  if (settings->slv_addr == 0 || settings->reg_num > EXT_HDMI_REG_NUM || settings->reg_num_6g > EXT_HDMI_6G_REG_NUM)
    return false;
  for (u32 i = 0; i < settings->reg_num; ++i)
    if (settings->reg_settings[i].i2c_reg_index > EXT_HDMI_MAX_REG_INDEX) return false;
  for (u32 i = 0; i < settings->reg_num_6g; ++i)
    if (settings->reg_settings_6g[i].i2c_reg_index > EXT_HDMI_MAX_REG_INDEX) return false;
  return true;
}

void write_i2c_retimer_setting(pipe_ctx* pipe_ctx, bool is_vga_mode, bool is_over_340mhz,
                               const ext_hdmi_settings* settings) {
  // The BIOS address includes the read/write bit in its lowest position, which the shift removes:
  // 0xBA becomes 0x5D.
  const u8 address = settings->slv_addr >> 1;
  // The counts come from the video BIOS: never past the lists.
  const u32 count = settings->reg_num < EXT_HDMI_REG_NUM ? settings->reg_num : EXT_HDMI_REG_NUM;
  const u32 count_6g = settings->reg_num_6g < EXT_HDMI_6G_REG_NUM ? settings->reg_num_6g : EXT_HDMI_6G_REG_NUM;
  // The base list comes first, then the 6G list for clocks above 340 MHz, then the 640x480 writes.
  // Each stage runs only if the one before succeeded; a failure is logged but not returned to the
  // caller.
  bool ok = write_retimer_pairs(pipe_ctx, address, settings->reg_settings, count);
  if (ok && is_over_340mhz) ok = write_retimer_pairs(pipe_ctx, address, settings->reg_settings_6g, count_6g);
  if (ok && is_vga_mode) ok = write_vga_mode_pairs(pipe_ctx, address, "write_i2c_retimer_setting");
  if (!ok) DRM_DEBUG_KMS("Set retimer failed");
}

void write_i2c_default_retimer_setting(pipe_ctx* pipe_ctx, bool is_vga_mode, bool is_over_340mhz) {
  const char* fn = "write_i2c_default_retimer_setting";
  const u8 a = DEFAULT_RETIMER_ADDRESS;
  // The sequence follows the same pattern as write_retimer_pairs with fixed values: 0x0A gets
  // 0x13, then 0x17 with the apply bit, and 0x17 is sent again after 0x0B and after 0x0C. The
  // clock range changes only the values of 0x0B and 0x0C. The && chain stops at the first failed
  // write.
  const bool ok = write_pair(pipe_ctx, a, 0x0A, 0x13, fn) && write_pair(pipe_ctx, a, 0x0A, 0x17, fn) &&
                  write_pair(pipe_ctx, a, 0x0B, is_over_340mhz ? 0xDA : 0xD8, fn) &&
                  write_pair(pipe_ctx, a, 0x0A, 0x17, fn) &&
                  write_pair(pipe_ctx, a, 0x0C, is_over_340mhz ? 0x1D : 0x91, fn) &&
                  write_pair(pipe_ctx, a, 0x0A, 0x17, fn) && (!is_vga_mode || write_vga_mode_pairs(pipe_ctx, a, fn));
  if (!ok) DRM_DEBUG_KMS("Set default retimer failed");
}

void write_i2c_redriver_setting(pipe_ctx* pipe_ctx, bool is_over_340mhz) {
  // The redriver takes one 16-byte message without a register index, so the position in the buffer
  // matters and the bytes not set below are sent as zero. Only byte 6 depends on the clock: 0x4E
  // above 340 MHz, 0x4A otherwise.
  u8 buffer[REDRIVER_MESSAGE_SIZE] = {};
  buffer[3] = 0x4E;
  buffer[4] = 0x4E;
  buffer[5] = 0x4E;
  buffer[6] = is_over_340mhz ? 0x4E : 0x4A;
  DRM_DEBUG_KMS("%s: I2C 0x%02X, %d bytes\n", "write_i2c_redriver_setting", static_cast<unsigned>(REDRIVER_ADDRESS),
                static_cast<int>(REDRIVER_MESSAGE_SIZE));
  if (!i2c_write(pipe_ctx, REDRIVER_ADDRESS, buffer, sizeof(buffer))) DRM_DEBUG_KMS("Set redriver failed");
}

}  // namespace orv
