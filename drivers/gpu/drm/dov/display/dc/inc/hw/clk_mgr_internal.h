// The private record of every clock manager: the public `clk_mgr` first,
// then the register tables, the clock-state table, the DFS, spread and SMU
// data of the generation.  Also the DENTIST divider encoding and the
// helpers every generation shares.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"

namespace orv {

// Register dword offsets of a generation; 0: the register does not exist.
struct clk_mgr_registers {
  u32 DPREFCLK_CNTL;
  u32 DENTIST_DISPCLK_CNTL;
  u32 CLK3_CLK2_DFS_CNTL;              // DCN 2.0: the DP reference divider
  u32 CLK3_CLK_PLL_REQ;                // DCN 2.0: the DENTIST VCO multiplier
  u32 CLK1_CLK_PLL_REQ;                // DCN 2.1
  u32 CLK1_CLK0_CURRENT_CNT, CLK1_CLK1_CURRENT_CNT, CLK1_CLK2_CURRENT_CNT, CLK1_CLK3_CURRENT_CNT;
  u32 CLK1_CLK0_BYPASS_CNTL, CLK1_CLK1_BYPASS_CNTL, CLK1_CLK2_BYPASS_CNTL, CLK1_CLK3_BYPASS_CNTL;
  u32 CLK1_CLK3_DS_CNTL, CLK1_CLK3_ALLOW_DS;
  u32 MP1_SMN_C2PMSG_91;               // SMU display mailbox: response
  u32 MP1_SMN_C2PMSG_83;               // parameter
  u32 MP1_SMN_C2PMSG_67;               // message
};

// Field shifts and masks of a generation.
struct clk_mgr_shift {
  u8 DPREFCLK_SRC_SEL;
  u8 DENTIST_DPREFCLK_WDIVIDER;
  u8 DENTIST_DISPCLK_WDIVIDER;
  u8 DENTIST_DISPCLK_CHG_DONE;
  u8 DENTIST_DPPCLK_WDIVIDER;
  u8 DENTIST_DPPCLK_CHG_DONE;
  u8 FbMult_int;
  u8 FbMult_frac;
};
struct clk_mgr_mask {
  u32 DPREFCLK_SRC_SEL;
  u32 DENTIST_DPREFCLK_WDIVIDER;
  u32 DENTIST_DISPCLK_WDIVIDER;
  u32 DENTIST_DISPCLK_CHG_DONE;
  u32 DENTIST_DPPCLK_WDIVIDER;
  u32 DENTIST_DPPCLK_CHG_DONE;
  u32 FbMult_int;
  u32 FbMult_frac;
};

struct state_dependent_clocks {
  int display_clk_khz;
  int pixel_clk_khz;
};

struct clk_mgr_internal;
struct pipe_ctx;
struct dml_soc_bounding_box;

// How the DCN managers reach the display clock generator (DCCG) and the
// pipe blocks around it: its reference DPP clock, each pipe's last DPP
// clock, its DTO and pixel add/drop controls, and the two pipe facts the
// DID-127 steps read.  The DCCG block provides the table; without one the
// managers program the DENTIST alone.
struct clk_mgr_dccg_ops {
  void (*set_ref_dppclk)(dccg* dccg, int ref_dppclk_khz);
  int (*get_pipe_dppclk_khz)(dccg* dccg, int pipe);
  void (*update_dpp_dto)(dccg* dccg, int dpp_inst, int req_dppclk_khz);
  void (*set_fifo_errdet_ovr_en)(dccg* dccg, bool enable);
  void (*otg_add_pixel)(dccg* dccg, u32 otg_inst);
  void (*otg_drop_pixel)(dccg* dccg, u32 otg_inst);
  // The pipe's stream encoder's FIFO calibration average level, or -1 when
  // the encoder does not offer it.
  int (*get_fifo_cal_average_level)(pipe_ctx* pipe);
  u32 (*otg_inst)(pipe_ctx* pipe);
  // DCN 2.1 and later: whether the link's encoder drives its DIG: 1 on,
  // 0 off, -1 when the link has no encoder or the encoder cannot tell.
  int (*link_dig_enabled)(dc_link* link);
  // DCN 3.1: the DTB reference clock of the DCCG (kHz).
  void (*set_dtbclk_ref)(dccg* dccg, int dtbclk_ref_khz);
};

// GPU memory for the tables the DCN 3.x managers share with the SMU; the
// display manager's helpers when the record names none.
struct clk_mgr_gpu_mem_ops {
  void* (*alloc)(dc_context* ctx, int type, size_t size, u64* gpu_addr);
  void (*free)(dc_context* ctx, int type, void* cpu_addr);
};

// Private operations (DCN 1.0): each returns the clock actually set.
struct clk_mgr_internal_funcs {
  int (*set_dispclk)(clk_mgr_internal* clk_mgr, int requested_dispclk_khz);
  int (*set_dprefclk)(clk_mgr_internal* clk_mgr);
};

inline constexpr int MAX_PIPES_CLK = 6;
inline constexpr int MAX_LINKS_CLK = 12;

struct clk_mgr_internal {
  clk_mgr base;
  int smu_ver;
  pp_smu_funcs* pp_smu;
  const clk_mgr_internal_funcs* funcs;
  struct dccg* dccg;
  const clk_mgr_dccg_ops* dccg_ops;
  const clk_mgr_registers* regs;
  const struct clk_mgr_shift* clk_mgr_shift;
  const struct clk_mgr_mask* clk_mgr_mask;
  state_dependent_clocks max_clks_by_state[DM_PP_CLOCKS_MAX_STATES];
  bool dfs_bypass_enabled;
  bool dfs_bypass_active;
  u32 dfs_ref_freq_khz;
  int dfs_bypass_disp_clk;
  bool ss_on_dprefclk;
  bool xgmi_enabled;
  int dprefclk_ss_percentage;
  int dprefclk_ss_divider;
  dm_pp_clocks_state max_clks_state;
  dm_pp_clocks_state cur_min_clks_state;
  bool periodic_retraining_disabled;
  unsigned int cur_phyclk_req_table[MAX_LINKS_CLK];
  bool smu_present;
  void* wm_range_table;
  u64 wm_range_table_addr;
  const clk_mgr_gpu_mem_ops* gpu_mem;   // null: the display manager's
  // DCN 3.0: the mode library's SoC parameters whose latencies the
  // watermark table carries; set by the owner of the DC's mode-library
  // instance, null: latencies 0.
  const struct dml_soc_bounding_box* dml_soc;
};

inline clk_mgr_internal* TO_CLK_MGR_INTERNAL(clk_mgr* base) { return reinterpret_cast<clk_mgr_internal*>(base); }

// --- DENTIST divider encoding ----------------------------------------------------
// A divider id (7 bits) encodes a divider counted in quarters; a clock is
// 4 x VCO / divider.
inline constexpr int DENTIST_DIVIDER_RANGE_SCALE_FACTOR = 4;
int dentist_get_divider_from_did(int did);
u32 dentist_get_did_from_divider(int divider);

// --- Shared helpers --------------------------------------------------------------

// kHz to MHz for SMU and power-bridge requests, rounded up.
inline int khz_to_mhz_ceil(int khz) { return (khz + 999) / 1000; }

// Should-set rule: a higher clock is always programmed, a lower one only
// when lowering is safe.
inline bool should_set_clock(bool safe_to_lower, int calc_clk, int cur_clk) {
  return (safe_to_lower && calc_clk < cur_clk) || calc_clk > cur_clk;
}

// DP reference clock after the down-spread of the manager.
int dce_adjust_dp_ref_freq_for_ss(clk_mgr_internal* clk_mgr_dce, int dp_ref_clk_khz);
// `dprefclk_khz` after the spread (DCE 12 and every DCN manager).
int dce12_get_dp_ref_freq_khz(clk_mgr* clk_mgr);
// Reads the DP reference spread from the video BIOS.
void dce_clock_read_ss_info(clk_mgr_internal* clk_mgr_dce);

}  // namespace orv
