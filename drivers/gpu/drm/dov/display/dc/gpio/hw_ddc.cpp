// DDC pins: the pad configuration of a DDC line (AUX or I2C, pull-downs,
// the EDID-detect polling of the DDC setup register).
#include "drivers/gpu/drm/dov/display/dc/gpio/hw_gpio.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

void dal_hw_ddc_destroy(hw_gpio_pin** ptr) {
  hw_ddc* ddc = HW_DDC_FROM_BASE(*ptr);
  WARN_ON_ONCE((*ptr)->opened);
  kfree(ddc);
  *ptr = nullptr;
}

gpio_result set_config(hw_gpio_pin* ptr, const gpio_config_data* config_data) {
  if (!config_data) return GPIO_RESULT_INVALID_DATA;
  hw_ddc* ddc = HW_DDC_FROM_BASE(ptr);
  const dc_context* ctx = ptr->ctx;
  const ddc_registers& r = *ddc->regs;
  const ddc_sh_mask& f = *ddc->shifts_masks;
  const u32 mask_reg = r.gpio.mask.reg;
  const bool dual_mode = config_data->type == GPIO_CONFIG_TYPE_I2C_AUX_DUAL_MODE;
  const gpio_ddc_config& cfg = config_data->config.ddc;

  u32 data_pd_en = 0, clk_pd_en = 0, aux_pad_mode = 0;
  const u32 mask_val = generic_reg_get3(ctx, mask_reg, DC_FIELD(f.data_pd_en), &data_pd_en, DC_FIELD(f.clk_pd_en),
                                        &clk_pd_en, DC_FIELD(f.aux_pad_mode), &aux_pad_mode);

  switch (cfg.type) {
    case GPIO_DDC_CONFIG_TYPE_MODE_AUX:
      if (aux_pad_mode == 0) generic_reg_set_ex(ctx, mask_reg, mask_val, 1, DC_FIELD(f.aux_pad_mode), 1);
      if (r.dc_gpio_aux_ctrl_5) generic_reg_update_ex(ctx, r.dc_gpio_aux_ctrl_5, 1, DC_FIELD(f.ddc_pad_i2cmode), 0);
      return GPIO_RESULT_OK;
    case GPIO_DDC_CONFIG_TYPE_MODE_I2C:
      if (ptr->en == GPIO_DDC_LINE_I2C_PAD) {
        u32 sda_pd_dis = 0, scl_pd_dis = 0;
        if (f.sda_pd_dis.mask && f.scl_pd_dis.mask)
          generic_reg_get2(ctx, mask_reg, DC_FIELD(f.sda_pd_dis), &sda_pd_dis, DC_FIELD(f.scl_pd_dis), &scl_pd_dis);
        if (sda_pd_dis) {
          generic_reg_update_ex(ctx, mask_reg, 1, DC_FIELD(f.sda_pd_dis), 0);
          if (dual_mode) msleep(3);
        }
        if (f.scl_pd_dis.mask && !scl_pd_dis) {
          generic_reg_update_ex(ctx, mask_reg, 1, DC_FIELD(f.scl_pd_dis), 1);
          if (dual_mode) msleep(3);
        }
      } else if (!data_pd_en || !clk_pd_en) {
        generic_reg_set_ex(ctx, mask_reg, mask_val, 2, DC_FIELD(f.data_pd_en), 1, DC_FIELD(f.clk_pd_en), 1);
        // A plugged display leaves a charge on the line that the
        // pull-downs must take away before AUX detection.
        if (dual_mode) msleep(3);
      }
      if (aux_pad_mode) {
        if (cfg.data_en_bit_present || cfg.clock_en_bit_present) msleep(2);
        generic_reg_update_ex(ctx, mask_reg, 1, DC_FIELD(f.aux_pad_mode), 0);
      }
      if (r.dc_gpio_aux_ctrl_5) generic_reg_update_ex(ctx, r.dc_gpio_aux_ctrl_5, 1, DC_FIELD(f.ddc_pad_i2cmode), 1);
      if (r.phy_aux_cntl) generic_reg_update_ex(ctx, r.phy_aux_cntl, 1, DC_FIELD(f.aux_pad_rxsel), 1);
      return GPIO_RESULT_OK;
    case GPIO_DDC_CONFIG_TYPE_POLL_FOR_CONNECT:
    case GPIO_DDC_CONFIG_TYPE_POLL_FOR_DISCONNECT:
      // Lines without a DDC setup register (the I2C pad) cannot poll.
      if (ptr->en <= GPIO_DDC_LINE_DDC_VGA && r.ddc_setup) {
        generic_reg_update_ex(ctx, r.ddc_setup, 3, DC_FIELD(f.dc_i2c_ddc_enable), 1,
                              DC_FIELD(f.dc_i2c_ddc_edid_detect_enable), 1, DC_FIELD(f.dc_i2c_ddc_edid_detect_mode),
                              cfg.type == GPIO_DDC_CONFIG_TYPE_POLL_FOR_CONNECT ? 0u : 1u);
        return GPIO_RESULT_OK;
      }
      break;
    case GPIO_DDC_CONFIG_TYPE_DISABLE_POLLING:
      if (ptr->en <= GPIO_DDC_LINE_DDC_VGA && r.ddc_setup) {
        generic_reg_update_ex(ctx, r.ddc_setup, 2, DC_FIELD(f.dc_i2c_ddc_enable), 0,
                              DC_FIELD(f.dc_i2c_ddc_edid_detect_enable), 0);
        return GPIO_RESULT_OK;
      }
      break;
    default:
      break;
  }
  DRM_DEBUG_DRIVER("%s():%d\n", "set_config", __LINE__);
  return GPIO_RESULT_NON_SPECIFIC_ERROR;
}

constexpr hw_gpio_pin_funcs ddc_funcs = {
    .destroy = dal_hw_ddc_destroy,
    .open = dal_hw_gpio_open,
    .get_value = dal_hw_gpio_get_value,
    .set_value = dal_hw_gpio_set_value,
    .set_config = set_config,
    .change_mode = dal_hw_gpio_change_mode,
    .close = dal_hw_gpio_close,
};

}  // namespace

void dal_hw_ddc_init(hw_ddc** hw_ddc_out, dc_context* ctx, gpio_id id, u32 en) {
  *hw_ddc_out = nullptr;
  if (WARN_ON_ONCE(en > GPIO_DDC_LINE_I2C_PAD)) return;
  hw_ddc* ddc = static_cast<hw_ddc*>(kzalloc(sizeof(hw_ddc), GFP_KERNEL));
  if (WARN_ON_ONCE(!ddc)) return;
  dal_hw_gpio_construct(&ddc->base, id, en, ctx);
  ddc->base.base.funcs = &ddc_funcs;
  *hw_ddc_out = ddc;
}

hw_gpio_pin* dal_hw_ddc_get_pin(gpio* gpio) {
  hw_ddc* ddc = gpio->hw_container.ddc;
  return ddc ? &ddc->base.base : nullptr;
}

}  // namespace orv
