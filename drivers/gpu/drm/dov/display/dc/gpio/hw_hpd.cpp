// Hot-plug-detect pins: the delayed sense in interrupt mode and the
// hot-plug toggle filter.
#include "drivers/gpu/drm/dov/display/dc/gpio/hw_gpio.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

// Frees the whole hw_hpd through its embedded pin. The cast back works because the pin sits at
// offset 0, so base must stay the first member at both levels.
void dal_hw_hpd_destroy(hw_gpio_pin** ptr) {
  hw_hpd* hpd = HW_HPD_FROM_BASE(*ptr);
  // Freeing an open pin would lose the register values close restores.
  WARN_ON_ONCE((*ptr)->opened);
  kfree(hpd);
  *ptr = nullptr;
}

gpio_result get_value(const hw_gpio_pin* ptr, u32* value) {
  const hw_hpd* hpd = HW_HPD_FROM_BASE(ptr);
  // Only interrupt mode reads the delayed sense from the hot-plug status register; other modes
  // read the plain GPIO input.
  if (ptr->mode == GPIO_MODE_INTERRUPT) {
    generic_reg_get(ptr->ctx, hpd->regs->dc_hpd_int_status, DC_FIELD(hpd->shifts_masks->dc_hpd_sense_delayed), value);
    return GPIO_RESULT_OK;
  }
  return dal_hw_gpio_get_value(ptr, value);
}

gpio_result set_config(hw_gpio_pin* ptr, const gpio_config_data* config_data) {
  if (!config_data) return GPIO_RESULT_INVALID_DATA;
  const hw_hpd* hpd = HW_HPD_FROM_BASE(ptr);
  // Both delays go out in one register update, in units of ten. Integer division drops the
  // remainder: 25 programs 2, and anything below 10 programs 0.
  generic_reg_update_ex(
      ptr->ctx, hpd->regs->dc_hpd_toggle_filt_cntl, 2, DC_FIELD(hpd->shifts_masks->dc_hpd_connect_int_delay),
      config_data->config.hpd.delay_on_connect / 10, DC_FIELD(hpd->shifts_masks->dc_hpd_disconnect_int_delay),
      config_data->config.hpd.delay_on_disconnect / 10);
  return GPIO_RESULT_OK;
}

constexpr hw_gpio_pin_funcs hpd_funcs = {
    .destroy = dal_hw_hpd_destroy,
    .open = dal_hw_gpio_open,
    .get_value = get_value,
    .set_value = dal_hw_gpio_set_value,
    .set_config = set_config,
    .change_mode = dal_hw_gpio_change_mode,
    .close = dal_hw_gpio_close,
};

}  // namespace

void dal_hw_hpd_init(hw_hpd** hw_hpd_out, dc_context* ctx, gpio_id id, u32 en) {
  *hw_hpd_out = nullptr;
  if (WARN_ON_ONCE(en > GPIO_DDC_LINE_I2C_PAD)) return;
  // Zeroed memory leaves regs and shifts_masks null. set_config and the interrupt-mode read
  // dereference them untested, so the registers must be defined before either runs.
  hw_hpd* hpd = static_cast<hw_hpd*>(kzalloc(sizeof(hw_hpd), GFP_KERNEL));
  if (WARN_ON_ONCE(!hpd)) return;
  dal_hw_gpio_construct(&hpd->base, id, en, ctx);
  hpd->base.base.funcs = &hpd_funcs;
  *hw_hpd_out = hpd;
}

hw_gpio_pin* dal_hw_hpd_get_pin(gpio* gpio) {
  hw_hpd* hpd = gpio->hw_container.hpd;
  // Null here means dal_hw_hpd_init refused the number or ran out of memory.
  return hpd ? &hpd->base.base : nullptr;
}

}  // namespace orv
