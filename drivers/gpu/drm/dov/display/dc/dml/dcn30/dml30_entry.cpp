// DCN 3.0 and 3.1 recalculation: the order in which the shared system
// configuration, the pixel-clock adjustment, the pipe configuration and the
// performance calculation run for the configuration that mode support chose.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_vba.h"

namespace orv {

void dml30_recalculate(display_mode_lib* mode_lib) {
  dml_mode_support_and_system_configuration(mode_lib);
  dml_pixel_clock_adjustment_for_ptoi(mode_lib);
  dml30_configure_pipes(mode_lib);
  dml30_calculate_performance(mode_lib);
}

void dml31_recalculate(display_mode_lib* mode_lib) {
  dml_mode_support_and_system_configuration(mode_lib);
  dml_pixel_clock_adjustment_for_ptoi(mode_lib);
  dml31_configure_pipes(mode_lib);
  dml31_calculate_performance(mode_lib);
}

}  // namespace orv
