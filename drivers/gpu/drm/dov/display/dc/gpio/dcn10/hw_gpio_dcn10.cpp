// The DCN 1.0 GPIO translation and factory.
#include "drivers/gpu/drm/dov/display/dc/gpio/gpio_layout.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_gpio.h"

namespace orv {

namespace {

namespace r = regs::dcn10_gpio;

// Hot-plug status and filter registers both step by 8 here, so each line's pair shares one stride.
// With gsl_mask at 0 and gsl_a_kind_only set, a GENLK A offset translates to a GSL pin, but the
// way back from id to offset warns and fails. The pad block is absent, and both generic pins have
// a record and a mux register. Unknown offsets raise a kernel warning, as dce_messages is false.
constexpr gpio_layout dcn10_layout = {
    .name = "dcn10",
    .dce_messages = false,
    .ddc_mask = {r::mmDC_GPIO_DDC1_MASK, r::mmDC_GPIO_DDC1_MASK + 4, r::mmDC_GPIO_DDC1_MASK + 8,
                 r::mmDC_GPIO_DDC1_MASK + 12, r::mmDC_GPIO_DDC1_MASK + 16, r::mmDC_GPIO_DDC1_MASK + 20,
                 r::mmDC_GPIO_DDCVGA_MASK, r::mmDC_GPIO_I2CPAD_MASK},
    .generic_mask = r::mmDC_GPIO_GENERIC_MASK,
    .hpd_mask = r::mmDC_GPIO_HPD_MASK,
    .gpio_pad_mask = 0,
    .sync_mask = r::mmDC_GPIO_SYNCA_MASK,
    .gsl_mask = 0,
    .gsl_a_kind_only = r::mmDC_GPIO_GENLK_A,
    .refused_a = {r::REFUSED_A[0], r::REFUSED_A[1], r::REFUSED_A[2], r::REFUSED_A[3]},
    .has_generic_pins = true,
    .ddc_record_lines = 0xFF,
    .ddc_setup = {r::mmDC_I2C_DDC1_SETUP, r::mmDC_I2C_DDC1_SETUP + 2, r::mmDC_I2C_DDC1_SETUP + 4,
                  r::mmDC_I2C_DDC1_SETUP + 6, r::mmDC_I2C_DDC1_SETUP + 8, r::mmDC_I2C_DDC1_SETUP + 10,
                  r::mmDC_I2C_DDCVGA_SETUP, 0},
    .phy_aux_cntl = 0,
    .aux_ctrl5 = 0,
    .per_line_ddc_fields = false,
    .hpd_records = 6,
    .hpd_status = {r::mmDC_HPD1_INT_STATUS, r::mmDC_HPD1_INT_STATUS + 8, r::mmDC_HPD1_INT_STATUS + 16,
                   r::mmDC_HPD1_INT_STATUS + 24, r::mmDC_HPD1_INT_STATUS + 32, r::mmDC_HPD1_INT_STATUS + 40},
    .hpd_filter = {r::mmDC_HPD1_TOGGLE_FILT_CNTL, r::mmDC_HPD1_TOGGLE_FILT_CNTL + 8, r::mmDC_HPD1_TOGGLE_FILT_CNTL + 16,
                   r::mmDC_HPD1_TOGGLE_FILT_CNTL + 24, r::mmDC_HPD1_TOGGLE_FILT_CNTL + 32,
                   r::mmDC_HPD1_TOGGLE_FILT_CNTL + 40},
    .generic_mux = {r::mmDC_GENERIC_MUX_A, r::mmDC_GENERIC_MUX_B},
    .generic_records = 2,
};

}  // namespace

// The generation below points at the dcn10 translate and factory tables that these two macro lines
// supply, so their name argument must match the prefix used there.
GPIO_GENERATION_OPS(dcn10, dcn10_layout)
GPIO_DCN_FACTORY_FUNCS(dcn10)

const gpio_generation gpio_generation_dcn10 = {
    .translate = &dcn10_translate_funcs, .factory = &dcn10_factory_funcs, .pin_counts = GPIO_DCE_PIN_COUNTS};

}  // namespace orv
