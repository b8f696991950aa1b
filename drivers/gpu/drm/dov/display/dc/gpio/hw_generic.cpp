// Generic mux pins (DCN engines): the mux enable and select.
#include "drivers/gpu/drm/dov/display/dc/gpio/hw_gpio.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

void dal_hw_generic_destroy(hw_gpio_pin** ptr) {
  hw_generic* gen = HW_GENERIC_FROM_BASE(*ptr);
  WARN_ON_ONCE((*ptr)->opened);
  kfree(gen);
  *ptr = nullptr;
}

gpio_result set_config(hw_gpio_pin* ptr, const gpio_config_data* config_data) {
  if (!config_data) return GPIO_RESULT_INVALID_DATA;
  const hw_generic* gen = HW_GENERIC_FROM_BASE(ptr);
  generic_reg_update_ex(ptr->ctx, gen->regs->mux, 2, DC_FIELD(gen->shifts_masks->generic_en),
                        config_data->config.generic_mux.enable_output_from_mux ? 1u : 0u,
                        DC_FIELD(gen->shifts_masks->generic_sel), config_data->config.generic_mux.mux_select);
  return GPIO_RESULT_OK;
}

constexpr hw_gpio_pin_funcs generic_funcs = {
    .destroy = dal_hw_generic_destroy,
    .open = dal_hw_gpio_open,
    .get_value = dal_hw_gpio_get_value,
    .set_value = dal_hw_gpio_set_value,
    .set_config = set_config,
    .change_mode = dal_hw_gpio_change_mode,
    .close = dal_hw_gpio_close,
};

}  // namespace

void dal_hw_generic_init(hw_generic** hw_generic_out, dc_context* ctx, gpio_id id, u32 en) {
  *hw_generic_out = nullptr;
  if (WARN_ON_ONCE(en > GPIO_DDC_LINE_I2C_PAD)) return;
  hw_generic* gen = static_cast<hw_generic*>(kzalloc(sizeof(hw_generic), GFP_KERNEL));
  if (WARN_ON_ONCE(!gen)) return;
  dal_hw_gpio_construct(&gen->base, id, en, ctx);
  gen->base.base.funcs = &generic_funcs;
  *hw_generic_out = gen;
}

hw_gpio_pin* dal_hw_generic_get_pin(gpio* gpio) {
  hw_generic* gen = gpio->hw_container.generic;
  return gen ? &gen->base.base : nullptr;
}

}  // namespace orv
