// What the SMU-driven clock managers of DCN 2.1, 3.0, 3.01 and 3.1 share:
// the display mailbox's post-and-wait steps, the CLK1 boot snapshot, the
// VCO from a CLK1 PLL request, the display count that decides the
// display-off state, the watermark rows handed to the SMU and the GPU
// memory of the SMU's tables.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/clk_mgr_internal.h"

namespace orv {

// --- Display mailbox ----------------------------------------------------------------
// The register table's response, parameter and message slots name the
// mailbox of the generation.

// Reads of the response register before a transaction counts as timed out,
// 10 us apart while it reads busy (0): two seconds.
inline constexpr int CLK_MGR_SMU_WAIT_READS = 200001;
inline constexpr unsigned int CLK_MGR_SMU_WAIT_DELAY_US = 10;

// Waits while the response reads busy; returns the last response read
// (0 when the SMU never answered).
u32 clk_mgr_smu_wait_for_response(clk_mgr_internal* clk_mgr, const char* caller);
// Clears the response, writes the parameter and then the message id, which
// starts the transaction.
void clk_mgr_smu_post(clk_mgr_internal* clk_mgr, u32 msg_id, u32 param, const char* caller);
// The parameter register: the SMU's reply.
u32 clk_mgr_smu_read_param(clk_mgr_internal* clk_mgr, const char* caller);

// --- CLK1 block ----------------------------------------------------------------------

// VCO = floor((integer part + fraction / 65536) x 48,000 kHz) from a CLK1
// PLL request register; `default_khz` replaces 0 when it is non-zero.
int clk_mgr_apu_vco_from_pll_req(clk_mgr_internal* clk_mgr, u32 pll_req_reg, int default_khz);

// The boot snapshot from the CLK1 registers of the register table: clocks
// are their current counts / 10 (MHz), the bypass selections the low 3 bits
// of the bypass registers with values above 4 counting as 0.
void clk_mgr_apu_dump_clk_registers(clk_state_registers_and_bypass* regs_and_bypass, clk_mgr_internal* clk_mgr);
// Name of a bypass selection ("0x0 DFS" ... "0x4 600 FCH"); values above 4
// name selection 0.
const char* clk_mgr_apu_bypass_name(u32 bypass_sel);

// --- Display-off decision ---------------------------------------------------------

struct clk_mgr_wa_display_rules {
  bool dp_sst_keeps_mission_mode;   // DCN 2.1: a DisplayPort SST stream counts like TMDS
  bool count_active_dp_streams;     // DCN 3.1: each DisplayPort stream that is not off counts one
};
// Links whose encoder drives its DIG (and, with the DCN 3.1 rule, the
// DisplayPort streams that are on); 1 instead of 0 when a TMDS stream (or
// one counted like it) waits for its link to come up.
int clk_mgr_apu_get_active_display_cnt_wa(clk_mgr_internal* clk_mgr, dc* dc, dc_state* context,
                                          const clk_mgr_wa_display_rules& rules);

// --- Bandwidth parameters and watermarks -------------------------------------------

// After the clock rows came from the SMU: watermark rows below the row
// count valid for p-state changes, the others invalid; with
// `lpddr4_retraining` row D becomes the memory-retraining row (4.977 us).
void clk_mgr_apu_set_wm_rows(clk_bw_params* bw_params, u32 row_count, bool lpddr4_retraining);

// The latencies of one watermark row (us).
struct clk_mgr_wm_times {
  double pstate_latency_us, sr_exit_time_us, sr_enter_plus_exit_time_us;
};
// Copies a built-in watermark table: every row valid for p-state changes,
// set index = row.
void clk_mgr_apu_copy_wm_table(clk_bw_params* bw_params, const clk_mgr_wm_times (&rows)[WM_SET_COUNT]);

// One watermark clock range as the SMU takes it (MHz).
struct clk_mgr_wm_row {
  u8 wm_inst;
  u8 wm_type;
  u16 min_clk, max_clk;   // fill (reader) clock
  u16 min_mem, max_mem;   // drain clock: the DCF clock band of the row
};
// Builds the ranges of the valid watermark rows into `rows` (whose entries
// a retraining row keeps); returns how many were built, after a warning
// when none was.  Set 0's minima and the last set's maxima span the range.
int clk_mgr_apu_build_wm_rows(const clk_bw_params* bw_params, clk_mgr_wm_row rows[WM_SET_COUNT]);

// --- GPU memory ------------------------------------------------------------------
void* clk_mgr_gpu_mem_alloc(clk_mgr_internal* clk_mgr, int type, size_t size, u64* gpu_addr);
void clk_mgr_gpu_mem_free(clk_mgr_internal* clk_mgr, int type, void* cpu_addr);

// Diagnostics environments (FPGA emulation and the other test benches).
inline bool clk_mgr_is_diag_env(const dc_context* ctx) { return ctx->dce_environment == 1 || ctx->dce_environment == 2; }
inline bool clk_mgr_is_fpga_env(const dc_context* ctx) { return ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS; }

// FPGA emulation of DCN 3.0 and 3.1: the emulator's update, the DP
// reference clock and the DCN 2.0 clock reset.
extern const clk_mgr_funcs clk_mgr_dcn3x_fpga_funcs;

// The DMCU's PSR wait loop follows a new display clock (MHz / 7).
void clk_mgr_set_psr_wait_loop(dc* dc, int dispclk_mhz);

}  // namespace orv
