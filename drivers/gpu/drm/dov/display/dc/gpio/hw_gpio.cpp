// The part every hardware pin shares: its four GPIO register fields, the
// values saved at open and restored at close, and the pin modes.
#include "drivers/gpu/drm/dov/display/dc/gpio/hw_gpio.h"

namespace orv {

namespace {

u32 get_field(const dc_context* ctx, const gpio_reg_field& f) {
  u32 v = 0;
  generic_reg_get(ctx, f.reg, f.shift, f.mask, &v);
  return v;
}

void set_field(const dc_context* ctx, const gpio_reg_field& f, u32 value) {
  generic_reg_update_ex(ctx, f.reg, 1, f.shift, f.mask, value);
}

}  // namespace

void dal_hw_gpio_construct(hw_gpio* pin, gpio_id id, u32 en, dc_context* ctx) {
  pin->base.id = id;
  pin->base.en = en;
  pin->base.ctx = ctx;
  pin->base.mode = GPIO_MODE_UNKNOWN;
  pin->base.opened = false;
  pin->regs = nullptr;
  pin->store = {};
  pin->mux_supported = false;
}

gpio_result config_mode(hw_gpio* gpio, gpio_mode mode) {
  const dc_context* ctx = gpio->base.ctx;
  const gpio_registers& r = *gpio->regs;
  gpio->base.mode = mode;
  switch (mode) {
    case GPIO_MODE_INPUT:
      // Output off first, then take the pin from its hardware function.
      set_field(ctx, r.en, 0);
      set_field(ctx, r.mask, 1);
      return GPIO_RESULT_OK;
    case GPIO_MODE_OUTPUT:
    case GPIO_MODE_FAST_OUTPUT:
      set_field(ctx, r.a, 0);
      set_field(ctx, r.mask, 1);
      return GPIO_RESULT_OK;
    case GPIO_MODE_HARDWARE:
    case GPIO_MODE_INTERRUPT:
      set_field(ctx, r.mask, 0);
      return GPIO_RESULT_OK;
    default:
      return GPIO_RESULT_NON_SPECIFIC_ERROR;
  }
}

bool dal_hw_gpio_open(hw_gpio_pin* ptr, gpio_mode mode) {
  hw_gpio* pin = FROM_HW_GPIO_PIN(ptr);
  // A pin the factory gave no registers cannot be driven.
  if (!pin->regs) return false;
  const dc_context* ctx = ptr->ctx;
  pin->store.mask = get_field(ctx, pin->regs->mask);
  pin->store.a = get_field(ctx, pin->regs->a);
  pin->store.en = get_field(ctx, pin->regs->en);
  ptr->opened = config_mode(pin, mode) == GPIO_RESULT_OK;
  return ptr->opened;
}

gpio_result dal_hw_gpio_get_value(const hw_gpio_pin* ptr, u32* value) {
  const hw_gpio* pin = FROM_HW_GPIO_PIN(ptr);
  // Interrupt mode and unknown modes have no input value to read.
  if (static_cast<u32>(ptr->mode) > static_cast<u32>(GPIO_MODE_HARDWARE)) return GPIO_RESULT_NON_SPECIFIC_ERROR;
  *value = get_field(ptr->ctx, pin->regs->y);
  return GPIO_RESULT_OK;
}

gpio_result dal_hw_gpio_set_value(const hw_gpio_pin* ptr, u32 value) {
  const hw_gpio* pin = FROM_HW_GPIO_PIN(ptr);
  switch (ptr->mode) {
    case GPIO_MODE_OUTPUT:
      set_field(ptr->ctx, pin->regs->a, value);
      return GPIO_RESULT_OK;
    case GPIO_MODE_FAST_OUTPUT:
      // A is grounded: the line is pulled low by enabling the output.
      set_field(ptr->ctx, pin->regs->en, ~value);
      return GPIO_RESULT_OK;
    default:
      return GPIO_RESULT_NON_SPECIFIC_ERROR;
  }
}

gpio_result dal_hw_gpio_change_mode(hw_gpio_pin* ptr, gpio_mode mode) {
  return config_mode(FROM_HW_GPIO_PIN(ptr), mode);
}

void dal_hw_gpio_close(hw_gpio_pin* ptr) {
  hw_gpio* pin = FROM_HW_GPIO_PIN(ptr);
  const dc_context* ctx = ptr->ctx;
  // A pin without registers never opened: there is nothing to restore.
  if (pin->regs) {
    set_field(ctx, pin->regs->mask, pin->store.mask);
    set_field(ctx, pin->regs->a, pin->store.a);
    set_field(ctx, pin->regs->en, pin->store.en);
  }
  ptr->mode = GPIO_MODE_UNKNOWN;
  ptr->opened = false;
}

}  // namespace orv
