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
struct dc_crtc_timing;

inline constexpr int DCCG_MAX_PIPES = 6;
inline constexpr int DCCG_DTB_OTGS = 4;   // timing generators with a DTB clock DTO

struct dccg_funcs;

struct dccg {
  dc_context* ctx;
  const dccg_funcs* funcs;
  int pipe_dppclk_khz[DCCG_MAX_PIPES];   // the last request per pipe
  int ref_dppclk;                        // the global DPP clock in kHz; 0 until the clock manager sets it
  // DCN 3.1: the DTB clock last programmed for each timing generator and
  // for audio, and the DTB reference (kHz; 0 until the clock manager sets
  // it, and while it is 0 every DTB DTO request switches the DTO off).
  int dtbclk_khz[DCCG_DTB_OTGS];
  u32 audio_dtbclk_khz;
  int ref_dtbclk_khz;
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
  // 6: a PHY's symbol clock forced on from a source, or released.
  void (*set_physymclk)(dccg* dccg, int phy_inst, int clk_src, bool force_enable);
  // 7: the timing generator's DTB clock DTO for the requested clock (kHz),
  // divided among its ODM segments; 0 turns it off.  Waits up to 100 µs.
  void (*set_dtbclk_dto)(dccg* dccg, int dtb_inst, int req_dtbclk_khz, int num_odm_segments,
                         const dc_crtc_timing* timing);
  // 8: the audio DTO from the DTB clock (kHz); 0 turns it off.
  void (*set_audio_dtbclk_dto)(dccg* dccg, u32 req_audio_dtbclk_khz);
  // 9: the clock-change mode of the DCCG.
  void (*set_clock_change_mode)(dccg* dccg, u32 mode);
};

}  // namespace orv
