// The GPIO service: the busy flag of every pin, pin handles opened in a
// mode, hot-plug and generic mux handles, and DDC pairs.
#include "drivers/gpu/drm/dov/display/dc/gpio/hw_gpio.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

#define GPIO_BREAK(name) DRM_DEBUG_DRIVER("%s():%d\n", (name), __LINE__)

bool valid_id(gpio_id id) { return id >= 0 && id < GPIO_ID_COUNT; }

// The busy byte of a pin; null when the kind has no table or the number
// lies past it (numbers come from the translation, whose lists can be
// longer than the generation's pin count).
u8* busy_byte(const gpio_service* service, gpio_id id, u32 en) {
  if (!valid_id(id) || !service->busyness[id] || en >= service->factory.number_of_pins[id]) return nullptr;
  return &service->busyness[id][en];
}

gpio_result set_busy(gpio_service* service, gpio_id id, u32 en, bool busy) {
  if (id == GPIO_ID_UNKNOWN) return GPIO_RESULT_OK;
  u8* b = busy_byte(service, id, en);
  if (WARN_ON_ONCE(!b)) return GPIO_RESULT_OPEN_FAILED;
  *b = busy ? 1 : 0;
  return GPIO_RESULT_OK;
}

bool translate_offset(const gpio_service* service, u32 offset, u32 mask, gpio_id* id, u32* en) {
  const hw_translate_funcs* t = service->translate.funcs;
  return t && t->offset_to_id && t->offset_to_id(offset, mask, id, en);
}

}  // namespace

// Service.

gpio_service* dal_gpio_service_create(enum dce_version dce_version, u32 dce_environment, dc_context* ctx) {
  gpio_service* service = static_cast<gpio_service*>(kzalloc(sizeof(gpio_service), GFP_KERNEL));
  if (!service) {
    GPIO_BREAK("dal_gpio_service_create");
    return nullptr;
  }
  if (!dal_hw_translate_init(&service->translate, dce_version, dce_environment) ||
      !dal_hw_factory_init(&service->factory, dce_version, dce_environment)) {
    GPIO_BREAK("dal_gpio_service_create");
    kfree(service);
    return nullptr;
  }
  service->ctx = ctx;
  for (u32 i = 0; i < GPIO_ID_COUNT; ++i) {
    const u32 n = service->factory.number_of_pins[i];
    if (!n) continue;
    service->busyness[i] = static_cast<u8*>(kzalloc(n, GFP_KERNEL));
    if (!service->busyness[i]) {
      GPIO_BREAK("dal_gpio_service_create");
      for (u32 j = 0; j < i; ++j) kfree(service->busyness[j]);
      kfree(service);
      return nullptr;
    }
  }
  return service;
}

void dal_gpio_service_destroy(gpio_service** ptr) {
  if (!ptr || !*ptr) {
    GPIO_BREAK("dal_gpio_service_destroy");
    return;
  }
  for (u32 i = 0; i < GPIO_ID_COUNT; ++i) kfree((*ptr)->busyness[i]);
  kfree(*ptr);
  *ptr = nullptr;
}

gpio_result dal_gpio_service_lock(gpio_service* service, gpio_id id, u32 en) { return set_busy(service, id, en, true); }

gpio_result dal_gpio_service_unlock(gpio_service* service, gpio_id id, u32 en) {
  return set_busy(service, id, en, false);
}

void dal_gpio_service_close(gpio_service* service, hw_gpio_pin** ptr) {
  if (WARN_ON_ONCE(!ptr)) return;
  hw_gpio_pin* pin = *ptr;
  if (!pin) return;
  if (pin->id != GPIO_ID_UNKNOWN) set_busy(service, pin->id, pin->en, false);
  pin->funcs->close(pin);
  *ptr = nullptr;
}

gpio* dal_gpio_service_create_irq(gpio_service* service, u32 offset, u32 mask) {
  gpio_id id = GPIO_ID_UNKNOWN;
  u32 en = 0;
  if (WARN_ON_ONCE(!translate_offset(service, offset, mask, &id, &en))) return nullptr;
  if (WARN_ON_ONCE(id != GPIO_ID_HPD && id != GPIO_ID_GPIO_PAD)) return nullptr;
  return dal_gpio_create(service, id, en, 0);
}

gpio* dal_gpio_service_create_generic_mux(gpio_service* service, u32 offset, u32 mask) {
  gpio_id id = GPIO_ID_UNKNOWN;
  u32 en = 0;
  if (WARN_ON_ONCE(!translate_offset(service, offset, mask, &id, &en))) return nullptr;
  return dal_gpio_create(service, id, en, 0);
}

gpio_pin_info dal_gpio_get_generic_pin_info(gpio_service* service, gpio_id id, u32 en) {
  gpio_pin_info info = {};
  const hw_translate_funcs* t = service->translate.funcs;
  if (!t || !t->id_to_offset || !t->id_to_offset(id, en, &info)) {
    info = {};
    info.offset = 0xFFFFFFFF;
    info.mask = 0xFFFFFFFF;
  }
  return info;
}

// Handles.

gpio* dal_gpio_create(gpio_service* service, gpio_id id, u32 en, u32 output_state) {
  gpio* g = static_cast<gpio*>(kzalloc(sizeof(gpio), GFP_KERNEL));
  if (WARN_ON_ONCE(!g)) return nullptr;
  g->service = service;
  g->pin = nullptr;
  g->id = id;
  g->en = en;
  g->mode = GPIO_MODE_UNKNOWN;
  g->output_state = output_state;
  const hw_factory_funcs* f = service->factory.funcs;
  switch (id) {
    case GPIO_ID_DDC_DATA:
    case GPIO_ID_DDC_CLOCK:
      if (!WARN_ON_ONCE(!f->init_ddc_data)) f->init_ddc_data(&g->hw_container.ddc, service->ctx, id, en);
      break;
    case GPIO_ID_GENERIC:
      if (!WARN_ON_ONCE(!f->init_generic)) f->init_generic(&g->hw_container.generic, service->ctx, id, en);
      break;
    case GPIO_ID_HPD:
      if (!WARN_ON_ONCE(!f->init_hpd)) f->init_hpd(&g->hw_container.hpd, service->ctx, id, en);
      break;
    case GPIO_ID_SYNC:
    case GPIO_ID_GSL:
      break;
    default:
      WARN_ON_ONCE(true);
      break;
  }
  return g;
}

void dal_gpio_destroy(gpio** ptr) {
  if (WARN_ON_ONCE(!ptr || !*ptr)) return;
  gpio* g = *ptr;
  hw_gpio_pin* pin = nullptr;
  switch (g->id) {
    case GPIO_ID_DDC_DATA:
    case GPIO_ID_DDC_CLOCK:
      if (g->hw_container.ddc) pin = &g->hw_container.ddc->base.base;
      break;
    case GPIO_ID_GENERIC:
      if (g->hw_container.generic) pin = &g->hw_container.generic->base.base;
      break;
    case GPIO_ID_HPD:
      if (g->hw_container.hpd) pin = &g->hw_container.hpd->base.base;
      break;
    default:
      break;
  }
  if (pin) {
    pin->funcs->destroy(&pin);
    g->hw_container = {};
  }
  kfree(g);
  *ptr = nullptr;
}

gpio_result dal_gpio_open(gpio* gpio, gpio_mode mode) { return dal_gpio_open_ex(gpio, mode); }

gpio_result dal_gpio_open_ex(gpio* gpio, gpio_mode mode) {
  if (gpio->pin) {
    GPIO_BREAK("dal_gpio_open_ex");
    return GPIO_RESULT_ALREADY_OPENED;
  }
  if (!gpio->hw_container.ddc) {
    GPIO_BREAK("dal_gpio_open_ex");
    return GPIO_RESULT_NON_SPECIFIC_ERROR;
  }
  gpio_service* service = gpio->service;
  gpio->mode = mode;
  const u8* busy = busy_byte(service, gpio->id, gpio->en);
  if (WARN_ON_ONCE(!busy)) return GPIO_RESULT_OPEN_FAILED;
  if (WARN_ON_ONCE(*busy)) return GPIO_RESULT_DEVICE_BUSY;

  const hw_factory_funcs* f = service->factory.funcs;
  switch (gpio->id) {
    case GPIO_ID_DDC_DATA:
    case GPIO_ID_DDC_CLOCK:
      gpio->pin = f->get_ddc_pin(gpio);
      if (gpio->pin) f->define_ddc_registers(gpio->pin, gpio->en);
      break;
    case GPIO_ID_GENERIC:
      gpio->pin = f->get_generic_pin(gpio);
      if (gpio->pin) f->define_generic_registers(gpio->pin, gpio->en);
      break;
    case GPIO_ID_HPD:
      gpio->pin = f->get_hpd_pin(gpio);
      if (gpio->pin) f->define_hpd_registers(gpio->pin, gpio->en);
      break;
    case GPIO_ID_SYNC:
    case GPIO_ID_GSL:
      break;
    default:
      WARN_ON_ONCE(true);
      return GPIO_RESULT_NON_SPECIFIC_ERROR;
  }
  if (WARN_ON_ONCE(!gpio->pin)) return GPIO_RESULT_NON_SPECIFIC_ERROR;
  if (!gpio->pin->funcs->open(gpio->pin, mode)) {
    WARN_ON_ONCE(true);
    dal_gpio_service_close(service, &gpio->pin);
    return GPIO_RESULT_OPEN_FAILED;
  }
  set_busy(service, gpio->id, gpio->en, true);
  return GPIO_RESULT_OK;
}

gpio_result dal_gpio_get_value(const gpio* gpio, u32* value) {
  if (!gpio->pin) {
    GPIO_BREAK("dal_gpio_get_value");
    return GPIO_RESULT_NULL_HANDLE;
  }
  return gpio->pin->funcs->get_value(gpio->pin, value);
}

gpio_result dal_gpio_set_value(const gpio* gpio, u32 value) {
  if (!gpio->pin) {
    GPIO_BREAK("dal_gpio_set_value");
    return GPIO_RESULT_NULL_HANDLE;
  }
  return gpio->pin->funcs->set_value(gpio->pin, value);
}

gpio_mode dal_gpio_get_mode(const gpio* gpio) { return gpio->mode; }

gpio_result dal_gpio_lock_pin(gpio* gpio) { return dal_gpio_service_lock(gpio->service, gpio->id, gpio->en); }

gpio_result dal_gpio_unlock_pin(gpio* gpio) { return dal_gpio_service_unlock(gpio->service, gpio->id, gpio->en); }

gpio_result dal_gpio_change_mode(gpio* gpio, gpio_mode mode) {
  if (!gpio->pin) {
    GPIO_BREAK("dal_gpio_change_mode");
    return GPIO_RESULT_NULL_HANDLE;
  }
  return gpio->pin->funcs->change_mode(gpio->pin, mode);
}

gpio_result dal_gpio_set_config(gpio* gpio, const gpio_config_data* config_data) {
  if (!gpio->pin) {
    GPIO_BREAK("dal_gpio_set_config");
    return GPIO_RESULT_NULL_HANDLE;
  }
  return gpio->pin->funcs->set_config(gpio->pin, config_data);
}

gpio_result dal_gpio_get_pin_info(const gpio* gpio, gpio_pin_info* pin_info) {
  const hw_translate_funcs* t = gpio->service->translate.funcs;
  return t && t->id_to_offset && t->id_to_offset(gpio->id, gpio->en, pin_info) ? GPIO_RESULT_OK
                                                                               : GPIO_RESULT_INVALID_DATA;
}

sync_source dal_gpio_get_sync_source(const gpio* gpio) {
  switch (gpio->id) {
    case GPIO_ID_GENERIC:
      if (gpio->en <= GPIO_GENERIC_F) return static_cast<sync_source>(SYNC_SOURCE_IO_GENERIC_A + gpio->en);
      break;
    case GPIO_ID_HPD:
      if (gpio->en == GPIO_HPD_1) return SYNC_SOURCE_IO_HPD1;
      if (gpio->en == GPIO_HPD_2) return SYNC_SOURCE_IO_HPD2;
      break;
    case GPIO_ID_SYNC:
      if (gpio->en <= 3) return static_cast<sync_source>(SYNC_SOURCE_IO_HSYNC_A + gpio->en);
      break;
    case GPIO_ID_GSL:
      if (gpio->en <= 3) return static_cast<sync_source>(SYNC_SOURCE_GSL_IO_GENLOCK_CLOCK + gpio->en);
      break;
    default:
      break;
  }
  return SYNC_SOURCE_NONE;
}

gpio_id dal_gpio_get_id(const gpio* gpio) { return gpio->id; }

u32 dal_gpio_get_enum(const gpio* gpio) { return gpio->en; }

u32 dal_gpio_get_output_state(const gpio* gpio) { return gpio->output_state; }

hw_gpio_pin* dal_gpio_get_pin(const gpio* gpio) { return gpio->pin; }

void dal_gpio_close(gpio* gpio) {
  if (!gpio) return;
  dal_gpio_service_close(gpio->service, &gpio->pin);
  gpio->mode = GPIO_MODE_UNKNOWN;
}

// Interrupt (hot-plug) and generic mux handles.

gpio* dal_gpio_create_irq(gpio_service* service, u32 offset, u32 mask) {
  return dal_gpio_service_create_irq(service, offset, mask);
}

void dal_gpio_destroy_irq(gpio** ptr) {
  if (WARN_ON_ONCE(!ptr || !*ptr)) return;
  dal_gpio_destroy(ptr);
}

u32 dal_irq_get_source(const gpio* irq) {
  switch (irq->id) {
    case GPIO_ID_HPD:
      return irq->en + 1;  // HPD1 is source 1
    case GPIO_ID_GPIO_PAD:
      return irq->en + 33;
    default:
      return 0;
  }
}

u32 dal_irq_get_rx_source(const gpio* irq) {
  return irq->id == GPIO_ID_HPD ? irq->en + 7 : 0;  // HPD RX 1 is source 7
}

gpio_result dal_irq_setup_hpd_filter(gpio* irq, const gpio_hpd_config* config) {
  if (!config) return GPIO_RESULT_INVALID_DATA;
  gpio_config_data data = {};
  data.type = GPIO_CONFIG_TYPE_HPD;
  data.config.hpd = *config;
  return dal_gpio_set_config(irq, &data);
}

gpio* dal_gpio_create_generic_mux(gpio_service* service, u32 offset, u32 mask) {
  return dal_gpio_service_create_generic_mux(service, offset, mask);
}

void dal_gpio_destroy_generic_mux(gpio** ptr) {
  if (WARN_ON_ONCE(!ptr || !*ptr)) return;
  dal_gpio_destroy(ptr);
}

gpio_result dal_mux_setup_config(gpio* mux, const gpio_generic_mux_config* config) {
  if (!config) return GPIO_RESULT_INVALID_DATA;
  gpio_config_data data = {};
  data.type = GPIO_CONFIG_TYPE_GENERIC_MUX;
  data.config.generic_mux = *config;
  return dal_gpio_set_config(mux, &data);
}

// DDC pairs.

ddc* dal_gpio_create_ddc(gpio_service* service, u32 offset, u32 mask, const gpio_ddc_hw_info* info) {
  gpio_id id = GPIO_ID_UNKNOWN;
  u32 en = 0;
  if (!translate_offset(service, offset, mask, &id, &en)) return nullptr;
  ddc* d = static_cast<ddc*>(kzalloc(sizeof(ddc), GFP_KERNEL));
  if (!d) {
    GPIO_BREAK("dal_gpio_create_ddc");
    return nullptr;
  }
  d->pin_data = dal_gpio_create(service, GPIO_ID_DDC_DATA, en, 0);
  if (!d->pin_data) {
    GPIO_BREAK("dal_gpio_create_ddc");
    kfree(d);
    return nullptr;
  }
  d->pin_clock = dal_gpio_create(service, GPIO_ID_DDC_CLOCK, en, 0);
  if (!d->pin_clock) {
    GPIO_BREAK("dal_gpio_create_ddc");
    dal_gpio_destroy(&d->pin_data);
    kfree(d);
    return nullptr;
  }
  d->hw_info = *info;
  d->ctx = service->ctx;
  return d;
}

void dal_gpio_destroy_ddc(ddc** ptr) {
  if (!ptr || !*ptr) {
    GPIO_BREAK("dal_gpio_destroy_ddc");
    return;
  }
  ddc* d = *ptr;
  dal_ddc_close(d);
  dal_gpio_destroy(&d->pin_data);
  dal_gpio_destroy(&d->pin_clock);
  kfree(d);
  *ptr = nullptr;
}

gpio_result dal_ddc_open(ddc* ddc, gpio_mode mode, gpio_ddc_config_type config_type) {
  gpio_result r = dal_gpio_open(ddc->pin_data, mode);
  if (r != GPIO_RESULT_OK) {
    GPIO_BREAK("dal_ddc_open");
    return r;
  }
  r = dal_gpio_open(ddc->pin_clock, mode);
  if (r != GPIO_RESULT_OK) {
    GPIO_BREAK("dal_ddc_open");
    dal_gpio_close(ddc->pin_data);
    return r;
  }
  gpio_config_data data = {};
  // Input mode is used while the sink type is detected: the dual-mode
  // configuration waits for the pull-downs to discharge the line.
  data.type = mode == GPIO_MODE_INPUT ? GPIO_CONFIG_TYPE_I2C_AUX_DUAL_MODE : GPIO_CONFIG_TYPE_DDC;
  data.config.ddc.type = config_type;
  data.config.ddc.data_en_bit_present = FROM_HW_GPIO_PIN(ddc->pin_data->pin)->store.en != 0;
  data.config.ddc.clock_en_bit_present = FROM_HW_GPIO_PIN(ddc->pin_clock->pin)->store.en != 0;
  r = dal_gpio_set_config(ddc->pin_data, &data);
  if (r == GPIO_RESULT_OK) return GPIO_RESULT_OK;
  GPIO_BREAK("dal_ddc_open");
  dal_gpio_close(ddc->pin_clock);
  dal_gpio_close(ddc->pin_data);
  return r;
}

gpio_result dal_ddc_change_mode(ddc* ddc, gpio_mode mode) {
  const gpio_mode original = dal_gpio_get_mode(ddc->pin_data);
  gpio_result r = dal_gpio_change_mode(ddc->pin_data, mode);
  if (r != GPIO_RESULT_OK) {
    dal_gpio_change_mode(ddc->pin_data, original);
    return r;
  }
  r = dal_gpio_change_mode(ddc->pin_clock, mode);
  if (r != GPIO_RESULT_OK) {
    dal_gpio_change_mode(ddc->pin_clock, original);
    dal_gpio_change_mode(ddc->pin_data, original);
    return r;
  }
  return GPIO_RESULT_OK;
}

gpio_result dal_ddc_set_config(ddc* ddc, gpio_ddc_config_type config_type) {
  gpio_config_data data = {};
  data.type = GPIO_CONFIG_TYPE_DDC;
  data.config.ddc.type = config_type;
  data.config.ddc.data_en_bit_present = false;
  data.config.ddc.clock_en_bit_present = false;
  return dal_gpio_set_config(ddc->pin_data, &data);
}

u32 dal_ddc_get_line(const ddc* ddc) { return dal_gpio_get_enum(ddc->pin_data); }

void dal_ddc_close(ddc* ddc) {
  if (!ddc) return;
  dal_gpio_close(ddc->pin_clock);
  dal_gpio_close(ddc->pin_data);
}

}  // namespace orv
