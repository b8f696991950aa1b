// The DCN 3.03 display engine as the mode library sees it: the DCN 3.02
// records with two pipes and DSC encoders, no four-to-one ODM combine, a
// faster built-in display clock and longer self-refresh latencies; the
// construct's patches for DCN 3.03 revisions; and the DCN 3.02 clock states
// with the DCFCLK cap of boards with few memory channels.  Floating-point
// file: everything here runs inside an FPU section.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn303/dcn303_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn302/dcn302_soc_records.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

constexpr dml_ip_params ip_dcn303() {
  dml_ip_params ip = dcn302_builtin_ip();
  ip.num_dsc = 2;
  ip.max_num_otg = 2;
  ip.max_num_dpp = 2;
  ip.odm_combine_4to1_supported = false;
  return ip;
}

constexpr dml_soc_bounding_box soc_dcn303() {
  dml_soc_bounding_box bb = dcn302_builtin_soc();
  bb.clock_limits[0].dispclk_mhz = 1217.0;
  bb.clock_limits[0].phyclk_mhz = 810.0;
  bb.clock_limits[0].dppclk_mhz = 1217.0;
  bb.sr_exit_time_us = 35.5;
  bb.sr_enter_plus_exit_time_us = 40.0;
  return bb;
}

constexpr dml_ip_params kBuiltinIp = ip_dcn303();
constexpr dml_soc_bounding_box kBuiltinSoc = soc_dcn303();

// The ASIC revisions this box describes.
constexpr u32 kRevFirst = 0x46;
constexpr u32 kRevLast = 0xFE;

}  // namespace

constinit dml_ip_params dcn3_03_ip = kBuiltinIp;
constinit dml_soc_bounding_box dcn3_03_soc = kBuiltinSoc;

void dcn303_reset_bw_records() {
  dcn3_03_ip = kBuiltinIp;
  dcn3_03_soc = kBuiltinSoc;
}

void dcn303_init_soc_bounding_box(dc* dc, resource_pool* pool) {
  const u32 rev = dc->ctx->asic_id.hw_internal_rev;
  if (rev >= kRevFirst && rev <= kRevLast)
    dcn302_patch_soc_bounding_box(dc, pool, &dcn3_03_ip, &dcn3_03_soc);
  else
    pr_err("%s: not valid soc bounding box/n", "init_soc_bounding_box");
}

void dcn303_update_bw_bounding_box(dc* dc, clk_bw_params* bw_params) {
  dml_soc_bounding_box* bb = &dcn3_03_soc;
  if (!dcn302_build_clock_states(dc, bw_params, bb)) return;

  // With four channels or fewer the fast memory states cannot feed a fast
  // DCFCLK: the states from 1500 MT/s up to 1700 MT/s run it at 100 MHz.
  if (bb->num_chans <= 4) {
    for (u32 s = 0; s < bb->num_states; ++s) {
      dml_voltage_state& st = bb->clock_limits[s];
      if (st.dram_speed_mts > 1700) break;
      if (st.dram_speed_mts >= 1500) {
        st.dcfclk_mhz = 100;
        st.fabricclk_mhz = 100;
      }
    }
  }

  dml_init_instance(&dc->dml, bb, &dcn3_03_ip, DML_PROJECT_DCN30);
  if (dc->current_state) dml_init_instance(&dc->current_state->bw_ctx.dml, bb, &dcn3_03_ip, DML_PROJECT_DCN30);
}

}  // namespace orv
