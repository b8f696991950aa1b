// The display mode library instance: one generation's IP parameters and
// SoC bounding box bound to that generation's calculations through a
// four-slot table, with the calculation record that caches inputs and
// results.  The instance is a value; copying it copies the cached results.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_structs.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_vba.h"

namespace orv {

enum dml_project : int32_t {
  DML_PROJECT_UNDEFINED = 0,
  DML_PROJECT_DCN10 = 1,
  DML_PROJECT_DCN20 = 2,
  DML_PROJECT_DCN20_V2 = 3,
  DML_PROJECT_DCN21 = 4,
  DML_PROJECT_DCN30 = 5,
  DML_PROJECT_DCN31 = 6,
  DML_PROJECT_DCN31_FPGA = 7,
};

// Mode-support status codes; dml_get_status_message gives their texts.
enum dml_validation_status : int32_t {
  DML_VALIDATION_OK = 0,
  DML_FAIL_SCALE_RATIO_TAP = 1,
  DML_FAIL_SOURCE_PIXEL_FORMAT = 2,
  DML_FAIL_VIEWPORT_SIZE = 3,
  DML_FAIL_TOTAL_V_ACTIVE_BW = 4,
  DML_FAIL_DIO_SUPPORT = 5,
  DML_FAIL_NOT_ENOUGH_DSC = 6,
  DML_FAIL_DSC_CLK_REQUIRED = 7,
  DML_FAIL_DSC_VALIDATION_FAILURE = 8,
  DML_FAIL_URGENT_LATENCY = 9,
  DML_FAIL_REORDERING_BUFFER = 10,
  DML_FAIL_DISPCLK_DPPCLK = 11,
  DML_FAIL_TOTAL_AVAILABLE_PIPES = 12,
  DML_FAIL_NUM_OTG = 13,
  DML_FAIL_WRITEBACK_MODE = 14,
  DML_FAIL_WRITEBACK_LATENCY = 15,
  DML_FAIL_WRITEBACK_SCALE_RATIO_TAP = 16,
  DML_FAIL_CURSOR_SUPPORT = 17,
  DML_FAIL_PITCH_SUPPORT = 18,
  DML_FAIL_PTE_BUFFER_SIZE = 19,
  DML_FAIL_UNNAMED_20 = 20,
  DML_FAIL_DSC_INPUT_BPC = 21,
  DML_FAIL_PREFETCH_SUPPORT = 22,
  DML_FAIL_V_RATIO_PREFETCH = 23,
};

struct dml_project_funcs {
  void (*rq_dlg_get_dlg_reg)(display_mode_lib* mode_lib, dml_dlg_regs* dlg_regs,
                             dml_ttu_regs* ttu_regs, const dml_pipe_params* pipes,
                             uint32_t num_pipes, uint32_t pipe_idx, bool cstate_en,
                             bool pstate_en, bool vm_en, bool ignore_viewport_pos,
                             bool immediate_flip_support);
  void (*rq_dlg_get_rq_reg)(display_mode_lib* mode_lib, dml_rq_regs* rq_regs,
                            const dml_pipe_params* pipe);
  void (*recalculate)(display_mode_lib* mode_lib);
  void (*validate)(display_mode_lib* mode_lib);
};

// A run of getters over records that stay as they are (see
// dml_getter_hold): the pipe records the run's first getter checked.
struct dml_getter_run {
  uint32_t depth;
  const dml_pipe_params* pipes;
  uint32_t num_pipes;
};

struct display_mode_lib {
  dml_ip_params ip;
  dml_soc_bounding_box soc;
  dml_project project;
  dml_vba_vars vba;
  dml_project_funcs funcs;
  dml_getter_run getter_run;
};

// Copies the records in, stores the project and installs its calculations;
// the calculation record is left as it is.  No floating point.
void dml_init_instance(display_mode_lib* lib, const dml_soc_bounding_box* soc_bb,
                       const dml_ip_params* ip_params, dml_project project);

const char* dml_get_status_message(int32_t status);

}  // namespace orv
