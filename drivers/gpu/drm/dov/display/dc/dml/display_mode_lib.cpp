// The display mode library instance: copying in a generation's records,
// installing that generation's calculations, and the texts of the
// mode-support status codes.
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/display_mode_vba_20.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/display_rq_dlg_calc_20.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/display_mode_vba_21.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// The generations whose calculations this library carries: the DCN 2.0,
// DCN 2.1 and DCN 3.x projects have all four (the DCN 3.1 FPGA project runs the
// DCN 3.1 ones).  The other generations' copies are not built
// yet; their slots stay as they are, which the shared layer checks before
// a call.
void set_project_funcs(display_mode_lib* lib) {
  // Reads lib->project, so the project has to be stored before this runs. Each project handled
  // here sets all four slots, so switching an instance between them leaves no pointer of the
  // earlier generation behind.
  switch (lib->project) {
    case DML_PROJECT_DCN30:
      lib->funcs.rq_dlg_get_dlg_reg = dml30_rq_dlg_get_dlg_reg;
      lib->funcs.rq_dlg_get_rq_reg = dml30_rq_dlg_get_rq_reg;
      lib->funcs.recalculate = dml30_recalculate;
      lib->funcs.validate = dml30_mode_support;
      break;
    case DML_PROJECT_DCN31:
    // Both projects share one set of functions; only the stored project value still tells them
    // apart.
    case DML_PROJECT_DCN31_FPGA:
      lib->funcs.rq_dlg_get_dlg_reg = dml31_rq_dlg_get_dlg_reg;
      lib->funcs.rq_dlg_get_rq_reg = dml31_rq_dlg_get_rq_reg;
      lib->funcs.recalculate = dml31_recalculate;
      lib->funcs.validate = dml31_mode_support;
      break;
    case DML_PROJECT_DCN20:
      lib->funcs.rq_dlg_get_dlg_reg = dml20_rq_dlg_get_dlg_reg;
      lib->funcs.rq_dlg_get_rq_reg = dml20_rq_dlg_get_rq_reg;
      lib->funcs.recalculate = dml20_recalculate;
      lib->funcs.validate = dml20_mode_support;
      break;
    // The V2 project has its own four functions, so it cannot share the DCN 2.0 case above.
    case DML_PROJECT_DCN20_V2:
      lib->funcs.rq_dlg_get_dlg_reg = dml20v2_rq_dlg_get_dlg_reg;
      lib->funcs.rq_dlg_get_rq_reg = dml20v2_rq_dlg_get_rq_reg;
      lib->funcs.recalculate = dml20v2_recalculate;
      lib->funcs.validate = dml20v2_mode_support;
      break;
    case DML_PROJECT_DCN21:
      lib->funcs.rq_dlg_get_dlg_reg = dml21_rq_dlg_get_dlg_reg;
      lib->funcs.rq_dlg_get_rq_reg = dml21_rq_dlg_get_rq_reg;
      lib->funcs.recalculate = dml21_recalculate;
      lib->funcs.validate = dml21_mode_support;
      break;
    // No slot is written here, so an instance that began zero-filled keeps null pointers; callers
    // have to test a slot before using it.
    case DML_PROJECT_UNDEFINED:
    case DML_PROJECT_DCN10:
    default:
      break;
  }
}

}  // namespace

// Needs to run again whenever the source records change, since the instance works on its own
// copies. The caller keeps ownership of both records and may alter them afterwards without
// affecting this instance.
void dml_init_instance(display_mode_lib* lib, const dml_soc_bounding_box* soc_bb,
                       const dml_ip_params* ip_params, dml_project project) {
  // memcpy rather than assignment, because assignment need not carry over the padding bytes, and
  // the cache check compares those too. The source must not overlap the instance's own record.
  memcpy(&lib->soc, soc_bb, sizeof(lib->soc));
  memcpy(&lib->ip, ip_params, sizeof(lib->ip));
  lib->project = project;
  set_project_funcs(lib);
}

// Returns string literals, so the result is never null, needs no freeing and stays valid for good.
const char* dml_get_status_message(int32_t status) {
  switch (status) {
    case DML_VALIDATION_OK: return "Validation OK";
    case DML_FAIL_SCALE_RATIO_TAP: return "Scale ratio/tap";
    case DML_FAIL_SOURCE_PIXEL_FORMAT: return "Source pixel format";
    case DML_FAIL_VIEWPORT_SIZE: return "Viewport size";
    case DML_FAIL_TOTAL_V_ACTIVE_BW: return "Total vertical active bandwidth";
    case DML_FAIL_DIO_SUPPORT: return "DIO support";
    case DML_FAIL_NOT_ENOUGH_DSC: return "Not enough DSC Units";
    case DML_FAIL_DSC_CLK_REQUIRED: return "DSC clock required";
    case DML_FAIL_URGENT_LATENCY: return "Urgent latency";
    case DML_FAIL_REORDERING_BUFFER: return "Re-ordering buffer";
    case DML_FAIL_DISPCLK_DPPCLK: return "Dispclk and Dppclk";
    case DML_FAIL_TOTAL_AVAILABLE_PIPES: return "Total available pipes";
    case DML_FAIL_NUM_OTG: return "Number of OTG";
    case DML_FAIL_WRITEBACK_MODE: return "Writeback mode";
    case DML_FAIL_WRITEBACK_LATENCY: return "Writeback latency";
    case DML_FAIL_WRITEBACK_SCALE_RATIO_TAP: return "Writeback scale ratio/tap";
    case DML_FAIL_CURSOR_SUPPORT: return "Cursor support";
    case DML_FAIL_PITCH_SUPPORT: return "Pitch support";
    case DML_FAIL_PTE_BUFFER_SIZE: return "PTE buffer size";
    case DML_FAIL_DSC_INPUT_BPC: return "DSC input bpc";
    case DML_FAIL_PREFETCH_SUPPORT: return "Prefetch support";
    case DML_FAIL_V_RATIO_PREFETCH: return "Vertical ratio prefetch";
    // Catches values outside the enum and also two inside it, DML_FAIL_DSC_VALIDATION_FAILURE and
    // DML_FAIL_UNNAMED_20, which have no text of their own.
    default: return "Unknown Status";
  }
}

}  // namespace orv
