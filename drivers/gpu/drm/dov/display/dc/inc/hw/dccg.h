// The display clock generator (DCCG) block object and its operations
// table: per-pipe DPP clock DTOs from the global DPP clock, the display
// engine's reference clock, and single-pixel rate adjustments of an OTG.
//
// Every slot runs on the caller's thread (the clock manager or the hardware
// sequencer, with the Display Core lock held), never sleeps and touches
// only its own registers.  An empty slot is an operation the generation
// lacks.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct dc_context;

inline constexpr int DCCG_MAX_PIPES = 6;

struct dccg_funcs;

struct dccg {
  dc_context* ctx;
  const dccg_funcs* funcs;
  int pipe_dppclk_khz[DCCG_MAX_PIPES];   // the last request per pipe
  int ref_dppclk;                        // the global DPP clock in kHz; 0 until the clock manager sets it
};

struct dccg_funcs {
  // 0: the pipe's DTO for the requested DPP clock (kHz); 0 turns it off.
  void (*update_dpp_dto)(dccg* dccg, int dpp_inst, int req_dppclk);
  // 1: the reference clock (kHz) from the crystal frequency.
  void (*get_dccg_ref_freq)(dccg* dccg, unsigned int xtalin_freq_inKhz, unsigned int* dccg_ref_freq_inKhz);
  // 2-5
  void (*set_fifo_errdet_ovr_en)(dccg* dccg, bool en);
  void (*otg_add_pixel)(dccg* dccg, u32 otg_inst);
  void (*otg_drop_pixel)(dccg* dccg, u32 otg_inst);
  void (*dccg_init)(dccg* dccg);
  // 6-9: later generations.
  void (*set_physymclk)(dccg* dccg, int phy_inst, int clk_src, bool force_enable);
  void (*set_dtbclk_dto)(dccg* dccg, int otg_inst, int pixclk_khz, int req_dtbclk_khz);
  void (*set_audio_dtbclk_dto)(dccg* dccg, u32 req_audio_dtbclk_khz);
  void (*slot9)(dccg* dccg);
};

}  // namespace orv
