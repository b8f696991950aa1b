// The FPGA-emulation translation and factory: no operations, so no pin
// can be translated or made.
#include "drivers/gpu/drm/dov/display/dc/gpio/gpio_layout.h"

namespace orv {

namespace {
constexpr hw_translate_funcs diag_translate_funcs = {.offset_to_id = nullptr, .id_to_offset = nullptr};
constexpr hw_factory_funcs diag_factory_funcs = {};
}  // namespace

const gpio_generation gpio_generation_diag = {
    .translate = &diag_translate_funcs, .factory = &diag_factory_funcs, .pin_counts = GPIO_DCE_PIN_COUNTS};

}  // namespace orv
