// The DCN 2.1 GPIO translation and factory.
// DCN 2.1: the DCN 1.0 offsets with five DDC lines, five hot-plug lines
// and generic A; the translation also names the VGA line, which has no
// record in the factory.
#include "drivers/gpu/drm/dov/display/dc/gpio/gpio_layout.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_gpio.h"

namespace orv {

namespace {

namespace r = regs::dcn10_gpio;
// The hot-plug pins sit where the DCN 2.0 ones do.
namespace h = regs::dcn20_gpio;

constexpr gpio_layout dcn21_layout = {
    .name = "dcn21",
    .dce_messages = false,
    .ddc_mask = {r::mmDC_GPIO_DDC1_MASK, r::mmDC_GPIO_DDC1_MASK + 4, r::mmDC_GPIO_DDC1_MASK + 8,
                 r::mmDC_GPIO_DDC1_MASK + 12, r::mmDC_GPIO_DDC1_MASK + 16, 0, r::mmDC_GPIO_DDCVGA_MASK, 0},
    .generic_mask = r::mmDC_GPIO_GENERIC_MASK,
    .hpd_mask = r::mmDC_GPIO_HPD_MASK,
    .gpio_pad_mask = 0,
    .sync_mask = 0,
    .gsl_mask = 0,
    .gsl_a_kind_only = r::mmDC_GPIO_GENLK_A,
    .refused_a = {},
    .has_generic_pins = true,
    .ddc_record_lines = 0x1F,
    .ddc_setup = {r::mmDC_I2C_DDC1_SETUP, r::mmDC_I2C_DDC1_SETUP + 2, r::mmDC_I2C_DDC1_SETUP + 4,
                  r::mmDC_I2C_DDC1_SETUP + 6, r::mmDC_I2C_DDC1_SETUP + 8, 0, 0, 0},
    .phy_aux_cntl = r::mmDC_PHY_AUX_CNTL,
    .aux_ctrl5 = r::mmDC_AUX_CONTROL5,
    .per_line_ddc_fields = true,
    .hpd_records = 5,
    .hpd_status = {h::mmDC_HPD1_INT_STATUS, h::mmDC_HPD1_INT_STATUS + 8, h::mmDC_HPD1_INT_STATUS + 16,
                   h::mmDC_HPD1_INT_STATUS + 24, h::mmDC_HPD1_INT_STATUS + 32},
    .hpd_filter = {h::mmDC_HPD1_TOGGLE_FILT_CNTL, h::mmDC_HPD1_TOGGLE_FILT_CNTL + 8, h::mmDC_HPD1_TOGGLE_FILT_CNTL + 16,
                   h::mmDC_HPD1_TOGGLE_FILT_CNTL + 24, h::mmDC_HPD1_TOGGLE_FILT_CNTL + 32},
    .generic_mux = {r::mmDC_GENERIC_MUX_A, 0},
    .generic_records = 1,
};

}  // namespace

GPIO_GENERATION_OPS(dcn21, dcn21_layout)
GPIO_DCN_FACTORY_FUNCS(dcn21)

const gpio_generation gpio_generation_dcn21 = {
    .translate = &dcn21_translate_funcs, .factory = &dcn21_factory_funcs, .pin_counts = GPIO_DCN2_PIN_COUNTS};

}  // namespace orv
