// The DCE 8 GPIO translation and factory.
#include "drivers/gpu/drm/dov/display/dc/gpio/gpio_layout.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_gpio.h"

namespace orv {

namespace {

namespace r = regs::dce80_gpio;

// The shared layout code reads this table, and a zero register there means the block is absent.
// DDC pin blocks are 4 apart, DDC setup registers 2 and hot-plug status registers 3, while the
// filter registers are listed one by one. Generic pins have a mask register, so they can be
// translated, but generic_records is 0, so gpio_layout_define_generic_registers refuses them. The
// last DDC line has a record but no setup register.
constexpr gpio_layout dce80_layout = {
    .name = "dce80",
    .dce_messages = true,
    .ddc_mask = {r::mmDC_GPIO_DDC1_MASK, r::mmDC_GPIO_DDC1_MASK + 4, r::mmDC_GPIO_DDC1_MASK + 8,
                 r::mmDC_GPIO_DDC1_MASK + 12, r::mmDC_GPIO_DDC1_MASK + 16, r::mmDC_GPIO_DDC1_MASK + 20,
                 r::mmDC_GPIO_DDCVGA_MASK, r::mmDC_GPIO_I2CPAD_MASK},
    .generic_mask = r::mmDC_GPIO_GENERIC_MASK,
    .hpd_mask = r::mmDC_GPIO_HPD_MASK,
    .gpio_pad_mask = r::mmDC_GPIO_PAD_MASK,
    .sync_mask = r::mmDC_GPIO_SYNCA_MASK,
    .gsl_mask = r::mmDC_GPIO_GENLK_MASK,
    .gsl_a_kind_only = 0,
    .refused_a = {r::REFUSED_A[0], r::REFUSED_A[1], r::REFUSED_A[2], r::REFUSED_A[3]},
    .has_generic_pins = false,
    .ddc_record_lines = 0xFF,
    .ddc_setup = {r::mmDC_I2C_DDC1_SETUP, r::mmDC_I2C_DDC1_SETUP + 2, r::mmDC_I2C_DDC1_SETUP + 4,
                  r::mmDC_I2C_DDC1_SETUP + 6, r::mmDC_I2C_DDC1_SETUP + 8, r::mmDC_I2C_DDC1_SETUP + 10,
                  r::mmDC_I2C_DDCVGA_SETUP, 0},
    .phy_aux_cntl = 0,
    .aux_ctrl5 = 0,
    .per_line_ddc_fields = false,
    .hpd_records = 6,
    .hpd_status = {r::mmDC_HPD1_INT_STATUS, r::mmDC_HPD1_INT_STATUS + 3, r::mmDC_HPD1_INT_STATUS + 6,
                   r::mmDC_HPD1_INT_STATUS + 9, r::mmDC_HPD1_INT_STATUS + 12, r::mmDC_HPD1_INT_STATUS + 15},
    .hpd_filter = {r::mmDC_HPD_TOGGLE_FILT_CNTL[0], r::mmDC_HPD_TOGGLE_FILT_CNTL[1], r::mmDC_HPD_TOGGLE_FILT_CNTL[2],
                   r::mmDC_HPD_TOGGLE_FILT_CNTL[3], r::mmDC_HPD_TOGGLE_FILT_CNTL[4], r::mmDC_HPD_TOGGLE_FILT_CNTL[5]},
    .generic_mux = {0, 0},
    .generic_records = 0,
};

}  // namespace

// The two macro lines supply the dce80 translate and factory tables whose addresses the generation
// below takes, so they must stay above it. Only the first one is handed the layout.
GPIO_GENERATION_OPS(dce80, dce80_layout)
GPIO_DCE_FACTORY_FUNCS(dce80)

const gpio_generation gpio_generation_dce80 = {
    .translate = &dce80_translate_funcs, .factory = &dce80_factory_funcs, .pin_counts = GPIO_DCE_PIN_COUNTS};

}  // namespace orv
