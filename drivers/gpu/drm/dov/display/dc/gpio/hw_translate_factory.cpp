// Selection of the translation and the factory of a display generation.
#include "drivers/gpu/drm/dov/display/dc/gpio/gpio_layout.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

// Picks the one record that supplies both translation and factory, so equal arguments to the two
// init functions give matching halves. A version not listed gives null, which both callers turn
// into false.
const gpio_generation* generation_of(enum dce_version dce_version, u32 dce_environment) {
  // Tested before the version, so this environment gets the diagnostic record even when the
  // version has its own case.
  if (dce_environment == DCE_ENV_FPGA_MAXIMUS) return &gpio_generation_diag;
  switch (dce_version) {
    case DCE_VERSION_6_0:
    case DCE_VERSION_6_1:
    case DCE_VERSION_6_4:
      return &gpio_generation_dce60;
    case DCE_VERSION_8_0:
    case DCE_VERSION_8_1:
    case DCE_VERSION_8_3:
      return &gpio_generation_dce80;
    case DCE_VERSION_10_0:
    case DCE_VERSION_11_0:
    case DCE_VERSION_11_2:
    case DCE_VERSION_11_22:
      return &gpio_generation_dce110;
    case DCE_VERSION_12_0:
    case DCE_VERSION_12_1:
      return &gpio_generation_dce120;
    case DCN_VERSION_1_0:
    case DCN_VERSION_1_01:
      return &gpio_generation_dcn10;
    case DCN_VERSION_2_0:
      return &gpio_generation_dcn20;
    case DCN_VERSION_2_1:
      return &gpio_generation_dcn21;
    case DCN_VERSION_3_0:
    case DCN_VERSION_3_01:
    case DCN_VERSION_3_02:
    case DCN_VERSION_3_03:
    case DCN_VERSION_3_1:
      return &gpio_generation_dcn30;
    default:
      return nullptr;
  }
}

}  // namespace

bool dal_hw_translate_init(hw_translate* translate, enum dce_version dce_version, u32 dce_environment) {
  const gpio_generation* g = generation_of(dce_version, dce_environment);
  // On failure translate is left untouched, so its funcs may be used only after a true result.
  if (!g) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dal_hw_translate_init", __LINE__);
    return false;
  }
  translate->funcs = g->translate;
  return true;
}

bool dal_hw_factory_init(hw_factory* factory, enum dce_version dce_version, u32 dce_environment) {
  const gpio_generation* g = generation_of(dce_version, dce_environment);
  // Unlike the translation, which only logs a debug line, an unknown version warns here, once.
  if (WARN_ON_ONCE(!g)) return false;
  // The counts are copied into the factory, while funcs below points at the generation's shared
  // table.
  for (u32 i = 0; i < GPIO_ID_COUNT; ++i) factory->number_of_pins[i] = g->pin_counts[i];
  factory->funcs = g->factory;
  return true;
}

}  // namespace orv
