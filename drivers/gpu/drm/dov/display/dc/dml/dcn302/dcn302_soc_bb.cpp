// The DCN 3.02 display engine as the mode library sees it: its IP
// parameters and SoC bounding box (the DCN 3.0 ones with five pipes and
// DSC encoders and longer self-refresh latencies), the construct's patches
// to them, and the clock states rebuilt from the SMU's clock table, which
// DCN 3.03 shares.  Floating-point file: everything here runs inside an
// FPU section.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dcn302/dcn302_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn302/dcn302_soc_records.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

constexpr dml_ip_params kBuiltinIp = dcn302_builtin_ip();
constexpr dml_soc_bounding_box kBuiltinSoc = dcn302_builtin_soc();

// The ASIC revisions this box describes.
constexpr u32 kRevFirst = 0x3C;
constexpr u32 kRevLast = 0x45;

// The rows of the SMU's clock table.
constexpr u32 kClockEntries = MAX_NUM_DPM_LVL < 8 ? MAX_NUM_DPM_LVL : 8;
constexpr u32 kMaxStates = static_cast<u32>(DML_MAX_STATES);

u32 max_u32(u32 a, u32 b) { return a > b ? a : b; }

}  // namespace

constinit dml_ip_params dcn3_02_ip = kBuiltinIp;
constinit dml_soc_bounding_box dcn3_02_soc = kBuiltinSoc;

void dcn302_reset_bw_records() {
  dcn3_02_ip = kBuiltinIp;
  dcn3_02_soc = kBuiltinSoc;
}

void dcn302_patch_soc_bounding_box(dc* dc, resource_pool* pool, dml_ip_params* ip, dml_soc_bounding_box* bb) {
  ip->max_num_otg = pool->pipe_count;
  ip->max_num_dpp = pool->pipe_count;
  ip->clamp_min_dcfclk = dc->config.clamp_min_dcfclk;

  dcn20_update_bounding_box_overrides(dc, bb);

  dc_bios* bios = dc->ctx->dc_bios;
  if (!bios || !bios->funcs || !bios->funcs->get_soc_bb_info) return;
  bios_soc_bb_info info = {};
  if (bios->funcs->get_soc_bb_info(bios, &info) != BP_RESULT_OK) return;
  // The BIOS gives 0.1 us units; 0 keeps the built-in latency.
  if (info.dram_clock_change_latency_100ns > 0)
    bb->dram_clock_change_latency_us = 10 * static_cast<double>(info.dram_clock_change_latency_100ns);
  if (info.dram_sr_exit_latency_100ns > 0)
    bb->sr_exit_time_us = 10 * static_cast<double>(info.dram_sr_exit_latency_100ns);
  if (info.dram_sr_enter_exit_latency_100ns > 0)
    bb->sr_enter_plus_exit_time_us = 10 * static_cast<double>(info.dram_sr_enter_exit_latency_100ns);
}

void dcn302_init_soc_bounding_box(dc* dc, resource_pool* pool) {
  const u32 rev = dc->ctx->asic_id.hw_internal_rev;
  if (rev >= kRevFirst && rev <= kRevLast)
    dcn302_patch_soc_bounding_box(dc, pool, &dcn3_02_ip, &dcn3_02_soc);
  else
    pr_err("%s: not valid soc bounding box\n", "init_soc_bounding_box");
}

bool dcn302_build_clock_states(dc* dc, clk_bw_params* bw_params, dml_soc_bounding_box* bb) {
  const dc_bios* bios = dc->ctx ? dc->ctx->dc_bios : nullptr;
  if (bios && bios->vram_channels) bb->num_chans = bios->vram_channels;
  if (bios && bios->vram_channel_width_bytes) bb->dram_channel_width_bytes = bios->vram_channel_width_bytes;

  if (dc->clk_mgr) {
    bb->dispclk_dppclk_vco_speed_mhz = dc->clk_mgr->dentist_vco_freq_khz / 1000.0;
    dc->dml.soc.dispclk_dppclk_vco_speed_mhz = bb->dispclk_dppclk_vco_speed_mhz;
  }

  // No bandwidth parameters (their allocation failed): no clock table.
  if (!bw_params) return false;
  const clk_limit_table_entry* e = bw_params->clk_table.entries;
  if (e[0].memclk_mhz == 0) return false;

  u32 max_dcfclk = 0, max_dispclk = 0, max_dppclk = 0, max_phyclk = 0;
  for (u32 i = 0; i < kClockEntries; ++i) {
    max_dcfclk = max_u32(max_dcfclk, e[i].dcfclk_mhz);
    max_dispclk = max_u32(max_dispclk, e[i].dispclk_mhz);
    max_dppclk = max_u32(max_dppclk, e[i].dppclk_mhz);
    max_phyclk = max_u32(max_phyclk, e[i].phyclk_mhz);
  }
  const dml_voltage_state base = bb->clock_limits[0];
  if (!max_dcfclk) max_dcfclk = static_cast<u32>(base.dcfclk_mhz);
  if (!max_dispclk) max_dispclk = static_cast<u32>(base.dispclk_mhz);
  if (!max_dppclk) max_dppclk = static_cast<u32>(base.dppclk_mhz);
  if (!max_phyclk) max_phyclk = static_cast<u32>(base.phyclk_mhz);

  // DCFCLK steps the states offer; the maximum joins them or caps them at
  // the first step above it.
  u32 targets[kMaxStates] = {694, 875, 1000, 1200};
  u32 num_targets = 4;
  if (max_dcfclk > 1200) {
    targets[num_targets++] = max_dcfclk;
  } else if (max_dcfclk < 1200) {
    for (u32 i = 0; i < 4; ++i) {
      if (targets[i] > max_dcfclk) {
        targets[i] = max_dcfclk;
        num_targets = i + 1;
        break;
      }
    }
  }

  // The SMU's entry count is outside input: never past the table's rows.
  const u32 num_entries =
      bw_params->clk_table.num_entries < kClockEntries ? bw_params->clk_table.num_entries : kClockEntries;
  u32 optimal_dcfclk[kMaxStates] = {};
  for (u32 j = 0; j < num_entries; ++j) {
    const double bw_from_dram =
        static_cast<double>(e[j].memclk_mhz) * 16 * bb->num_chans * bb->dram_channel_width_bytes;
    const double bw_dram = bw_from_dram * bb->max_avg_dram_bw_use_normal_percent / 100;
    const double bw_sdp = bw_from_dram * bb->max_avg_sdp_bw_use_normal_percent / 100;
    const double usable = bw_dram < bw_sdp ? bw_dram : bw_sdp;
    const double per_clk = bb->return_bus_width_bytes * bb->max_avg_sdp_bw_use_normal_percent / 100;
    // A box without a return bus carries nothing.
    const double dcf = per_clk > 0 ? usable / per_clk : 0;
    optimal_dcfclk[j] = dcf > 0 && dcf < 4294967295.0 ? static_cast<u32>(dcf) : 0;
    if (optimal_dcfclk[j] < e[0].dcfclk_mhz) optimal_dcfclk[j] = e[0].dcfclk_mhz;
  }

  u32 optimal_uclk[kMaxStates] = {};
  for (u32 i = 0; i < num_targets; ++i) {
    for (u32 j = 0; j < num_entries; ++j) {
      if (optimal_dcfclk[j] > targets[i]) {
        optimal_uclk[i] = e[j].memclk_mhz * 16;
        break;
      }
    }
  }

  u32 dcfclk[kMaxStates] = {};
  u32 dram_speed[kMaxStates] = {};
  u32 n = 0, i = 0, j = 0;
  while (i < num_targets && j < num_entries && n < kMaxStates) {
    if (targets[i] < optimal_dcfclk[j]) {
      dcfclk[n] = targets[i];
      dram_speed[n++] = optimal_uclk[i++];
    } else if (optimal_dcfclk[j] <= max_dcfclk) {
      dcfclk[n] = optimal_dcfclk[j];
      dram_speed[n++] = e[j++].memclk_mhz * 16;
    } else {
      j = num_entries;   // the entries above the maximum are finished
    }
  }
  for (; i < num_targets && n < kMaxStates; ++i) {
    dcfclk[n] = targets[i];
    dram_speed[n++] = optimal_uclk[i];
  }
  for (; j < num_entries && n < kMaxStates && optimal_dcfclk[j] <= max_dcfclk; ++j) {
    dcfclk[n] = optimal_dcfclk[j];
    dram_speed[n++] = e[j].memclk_mhz * 16;
  }

  bb->num_states = n;
  for (u32 s = 0; s < n; ++s) {
    dml_voltage_state& st = bb->clock_limits[s];
    st.state = static_cast<int32_t>(s);
    st.dcfclk_mhz = dcfclk[s];
    st.fabricclk_mhz = dcfclk[s];
    st.dram_speed_mts = dram_speed[s];
    st.dispclk_mhz = max_dispclk;
    st.dppclk_mhz = max_dppclk;
    st.phyclk_mhz = max_phyclk;
    // The DTB and SOC clocks come from the table row of the same index; a
    // state past the table's rows has none and repeats the one before.
    const u32 dtb = s < kClockEntries ? e[s].dtbclk_mhz : 0;
    const u32 soc = s < kClockEntries ? e[s].socclk_mhz : 0;
    st.dtbclk_mhz = dtb || s == 0 ? dtb : bb->clock_limits[s - 1].dtbclk_mhz;
    st.socclk_mhz = soc || s == 0 ? soc : bb->clock_limits[s - 1].socclk_mhz;
    st.dscclk_mhz = base.dscclk_mhz;
    st.phyclk_d18_mhz = base.phyclk_d18_mhz;
  }
  return true;
}

void dcn302_update_bw_bounding_box(dc* dc, clk_bw_params* bw_params) {
  if (!dcn302_build_clock_states(dc, bw_params, &dcn3_02_soc)) return;
  dml_init_instance(&dc->dml, &dcn3_02_soc, &dcn3_02_ip, DML_PROJECT_DCN30);
  if (dc->current_state)
    dml_init_instance(&dc->current_state->bw_ctx.dml, &dcn3_02_soc, &dcn3_02_ip, DML_PROJECT_DCN30);
}

}  // namespace orv
