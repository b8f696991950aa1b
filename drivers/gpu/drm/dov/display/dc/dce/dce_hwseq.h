// The DCE layout of the sequencer object's register, shift and mask
// records, the per-generation tables, the create functions the DCE pools'
// create_hwseq slot takes, and the blender, lock and clock helpers that the
// DCE sequencer programs directly.
//
// Every helper runs in the Display Core's commit or update path under the
// display manager's Display Core lock; none sleeps, none runs in interrupt
// context.  A register address of 0 or a mask of 0 means the generation
// lacks the register or field: the helper leaves it alone.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"

namespace orv {

struct clock_source;
struct dc_context;

inline constexpr int DCE_HWSEQ_MAX_PIPES = 6;
// The blender index that names the DCE 11.0 underlay blender.
inline constexpr u32 DCE_HWSEQ_UNDERLAY_BLENDER = 6;

// Registers of the sequencer, by role, in this order.
struct dce_hwseq_registers {
  u32 DCFE_CLOCK_CONTROL[DCE_HWSEQ_MAX_PIPES];
  u32 DC_MEM_GLOBAL_PWR_REQ_CNTL;
  u32 DCFEV_CLOCK_CONTROL;  // the underlay front end
  u32 BLND_V_UPDATE_LOCK[DCE_HWSEQ_MAX_PIPES];
  u32 BLND_CONTROL[DCE_HWSEQ_MAX_PIPES];
  u32 BLNDV_CONTROL;  // the underlay blender
  u32 CRTC_H_BLANK_START_END[DCE_HWSEQ_MAX_PIPES];
  u32 PIXEL_RATE_CNTL[DCE_HWSEQ_MAX_PIPES];
  u32 PHYPLL_PIXEL_RATE_CNTL[DCE_HWSEQ_MAX_PIPES];  // absent before DCE 11.2
};

// Fields of the sequencer, indices 0 to 15 (index 5 is unused on DCE).
#define DCE_HWSEQ_FIELDS(T)       \
  T DCFE_CLOCK_ENABLE;            \
  T DC_MEM_GLOBAL_PWR_REQ_DIS;    \
  T DCFEV_CLOCK_ENABLE;           \
  T BLND_DCP_GRPH_V_UPDATE_LOCK;  \
  T BLND_SCL_V_UPDATE_LOCK;       \
  T BLND_UNUSED_5;                \
  T BLND_BLND_V_UPDATE_LOCK;      \
  T BLND_V_UPDATE_LOCK_MODE;      \
  T BLND_FEEDTHROUGH_EN;          \
  T BLND_ALPHA_MODE;              \
  T BLND_MODE;                    \
  T BLND_MULTIPLIED_MODE;         \
  T DP_DTO0_ENABLE;               \
  T PIXEL_RATE_SOURCE;            \
  T PHYPLL_PIXEL_RATE_SOURCE;     \
  T PIXEL_RATE_PLL_SOURCE;

struct dce_hwseq_shift {
  DCE_HWSEQ_FIELDS(u8)
};
struct dce_hwseq_mask {
  DCE_HWSEQ_FIELDS(u32)
};

// Blender modes.
enum blnd_mode : u32 {
  BLND_MODE_CURRENT_PIPE = 0,  // this pipe only
  BLND_MODE_OTHER_PIPE = 1,    // the pipe below only
  BLND_MODE_BLENDING = 2,      // this pipe over the pipe below
};

// --- Per-generation tables ---------------------------------------------------
extern const dce_hwseq_registers kDce60HwseqRegs;
extern const dce_hwseq_registers kDce80HwseqRegs;
extern const dce_hwseq_registers kDce100HwseqRegs;
extern const dce_hwseq_registers kDce110HwseqRegs;
extern const dce_hwseq_registers kDce110HwseqRegs2Pipes;  // hardware revisions 0x61 to 0xFE
extern const dce_hwseq_registers kDce112HwseqRegs;
extern const dce_hwseq_registers kDce120HwseqRegs;
extern const dce_hwseq_shift kDce60HwseqShift;
extern const dce_hwseq_mask kDce60HwseqMask;
extern const dce_hwseq_shift kDce80HwseqShift;  // DCE 8.x
extern const dce_hwseq_mask kDce80HwseqMask;
extern const dce_hwseq_shift kDceHwseqShift;  // DCE 10 to 12
extern const dce_hwseq_mask kDceHwseqMask;
extern const dce_hwseq_mask kDce112HwseqMask;  // with the PHY-PLL pixel-rate fields

// A zero-filled sequencer object on the given tables; NULL when memory runs
// out.  The Display Core frees it with kfree.
dce_hwseq* dce_hwseq_create(dc_context* ctx, const dce_hwseq_registers* regs, const dce_hwseq_shift* shifts,
                            const dce_hwseq_mask* masks);
// The create_hwseq slots of the DCE pools.  DCE 11.0 picks its two-pipe
// table for hardware revisions 0x61 to 0xFE and sets the blender trigger
// work-around.
dce_hwseq* dce60_hwseq_create(dc_context* ctx);
dce_hwseq* dce80_hwseq_create(dc_context* ctx);
dce_hwseq* dce100_hwseq_create(dc_context* ctx);
dce_hwseq* dce110_hwseq_create(dc_context* ctx);
dce_hwseq* dce112_hwseq_create(dc_context* ctx);
dce_hwseq* dce120_hwseq_create(dc_context* ctx);

// --- Helpers -------------------------------------------------------------------
// Switches the front end's clock on or off.
void dce_enable_fe_clock(dce_hwseq* hws, unsigned int fe_inst, bool enable);
// Programs the blender of a pipe (DCE_HWSEQ_UNDERLAY_BLENDER: the
// underlay's) for one of the blnd_mode codes; others count as 0.
void dce_set_blender_mode(dce_hwseq* hws, unsigned int blnd_inst, u32 mode);
// Locks (or unlocks) the graphics, scaler and blender double buffers of the
// pipe's blender; a lock of a blanked pipe is skipped.
void dce_pipe_control_lock(dc* dc, pipe_ctx* pipe, bool lock);
// Selects the pixel-rate source of controller `tg_inst`.
void dce_crtc_switch_to_clk_src(dce_hwseq* hws, clock_source* clk_src, unsigned int tg_inst);
// Whether the surface format is fed through the legacy input LUT.
bool dce_format_uses_input_lut(surface_pixel_format format);

}  // namespace orv
