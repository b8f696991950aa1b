// The DCE 11 frame-buffer compressor: power-up, invalidation triggers, the
// compressed surface of a pipe, enable and disable with bounded waits for
// the hardware, and the line-buffer reset a disable needs on a running
// CRTC.  Plain register reads and writes on fixed addresses.
#include "drivers/gpu/drm/dov/display/dc/dce/dce_compressor.h"

#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

namespace d8 = regs::dce8;
namespace d10 = regs::dce10;

// DCE 11 has three pipes with a compressor path.
constexpr u32 FBC_PIPES = 3;

// Status polls: 1000 reads, 100 us apart (100 ms).
constexpr int FBC_STATUS_POLL_TRIES = 1000;
constexpr u32 FBC_STATUS_POLL_US = 100;
// The frame count of a running CRTC: every 10 us, up to 10000 times.
constexpr int FRAME_COUNT_POLL_TRIES = 10000;
constexpr u32 FRAME_COUNT_POLL_US = 10;

constexpr u32 FBC_COHERENCY_MODE_VALUE = 2;
constexpr u32 FBC_MIN_COMPRESSION_VALUE = 0xF;
constexpr u32 FBC_MISC_BITS_24_28_VALUE = 0x14;
constexpr u32 FBC_IND_LUT1_VALUE = 0xFFFFFF;

// Replaces one field and keeps the other bits of value. Field bits that fall outside the mask are
// dropped silently: value 0xFF, shift 4, mask 0x30 and field 2 give 0xCF | 0x20 = 0xEF.
u32 set_field(u32 value, u32 shift, u32 mask, u32 field) { return (value & ~mask) | ((field << shift) & mask); }

u32 rd(compressor* cp, u32 addr) { return dm_read_reg(cp->ctx, addr, "dce110_compressor"); }
void wr(compressor* cp, u32 addr, u32 value) { dm_write_reg(cp->ctx, addr, value, "dce110_compressor"); }

// The controller offset of a pipe with a compressor path.
bool pipe_offset(u32 pipe, u32* offset) {
  // A rejected pipe leaves *offset unwritten, so callers must return on false before they use it.
  if (pipe >= FBC_PIPES) return false;
  *offset = d10::CRTC_OFFSETS[pipe];
  return true;
}

// Busy-waits until the status bit equals the wanted state. A timeout is only logged and nothing is
// returned, so callers carry on and keep the software state they have already set.
void wait_for_fbc_state_changed(compressor* cp, bool enabled) {
  for (int counter = 0; counter < FBC_STATUS_POLL_TRIES; ++counter) {
    const bool state = (rd(cp, d10::mmFBC_STATUS) & d10::FBC_ENABLE_STATUS) != 0;
    if (state == enabled) {
      DRM_DEBUG_KMS("FBC status changed to %d", enabled ? 1 : 0);
      return;
    }
    udelay(FBC_STATUS_POLL_US);
  }
  DRM_WARN("%s: wait counter exceeded, changes to HW not applied", __func__);
}

// Resets the line buffer of a running CRTC at its next frame.
void reset_lb_on_vblank(compressor* cp, u32 pipe) {
  u32 o;
  if (!pipe_offset(pipe, &o)) return;
  const u32 position1 = rd(cp, d8::mmCRTC_STATUS_POSITION + o);
  const u32 position2 = rd(cp, d8::mmCRTC_STATUS_POSITION + o);
  // This check has to come before the frame poll: on a stopped CRTC the frame count would not move
  // and the poll would spin through all its tries.
  if (position1 == position2) return;  // the CRTC is stopped

  u32 value = rd(cp, d10::mmLB_SYNC_RESET_SEL + o);
  value = set_field(value, d10::LB_SYNC_RESET_SEL__SHIFT, d10::LB_SYNC_RESET_SEL_MASK, 3);
  value |= d10::LB_SYNC_RESET_SEL2;
  wr(cp, d10::mmLB_SYNC_RESET_SEL + o, value);

  // Sampled after the reset selection is written, so a change means a frame boundary has passed
  // with that selection in place. The test is for inequality, so a counter that wraps to zero also
  // ends the wait.
  const u32 frame_count = rd(cp, d8::mmCRTC_STATUS_FRAME_COUNT + o);
  int retry = 0;
  for (; retry < FRAME_COUNT_POLL_TRIES; ++retry) {
    if (rd(cp, d8::mmCRTC_STATUS_FRAME_COUNT + o) != frame_count) break;
    udelay(FRAME_COUNT_POLL_US);
  }
  if (retry == FRAME_COUNT_POLL_TRIES) DRM_ERROR("Frame count did not increase for 100ms.\n");

  // Runs after a timeout too, so the selection never stays at 3 with SEL2 set.
  value = rd(cp, d10::mmLB_SYNC_RESET_SEL + o);
  value = set_field(value, d10::LB_SYNC_RESET_SEL__SHIFT, d10::LB_SYNC_RESET_SEL_MASK, 2);
  value &= ~d10::LB_SYNC_RESET_SEL2;
  wr(cp, d10::mmLB_SYNC_RESET_SEL + o, value);
}

constexpr compressor_funcs dce110_compressor_funcs = {
    .power_up_fbc = dce110_compressor_power_up_fbc,
    .enable_fbc = dce110_compressor_enable_fbc,
    .disable_fbc = dce110_compressor_disable_fbc,
    .set_fbc_invalidation_triggers = dce110_compressor_set_fbc_invalidation_triggers,
    .program_compressed_surface_address_and_pitch = dce110_compressor_program_compressed_surface_address_and_pitch,
    .is_fbc_enabled_in_hw = dce110_compressor_is_fbc_enabled_in_hw,
};

}  // namespace

// Enables the block but leaves compression itself off; dce110_compressor_enable_fbc sets
// FBC_GRPH_COMP_EN later.
void dce110_compressor_power_up_fbc(compressor* cp) {
  u32 value = rd(cp, d10::mmFBC_CNTL);
  value &= ~d10::FBC_GRPH_COMP_EN;
  value |= d10::FBC_EN;
  value = set_field(value, d10::FBC_COHERENCY_MODE__SHIFT, d10::FBC_COHERENCY_MODE_MASK, FBC_COHERENCY_MODE_VALUE);
  if (cp->options.bits.CLK_GATING_DISABLED) value &= ~d10::FBC_CNTL_BIT8;
  wr(cp, d10::mmFBC_CNTL, value);

  value = rd(cp, d10::mmFBC_COMP_MODE);
  value |= d10::FBC_COMP_MODE_BITS;
  wr(cp, d10::mmFBC_COMP_MODE, value);

  value = rd(cp, d10::mmFBC_COMP_CNTL);
  value |= d10::FBC_COMP_CNTL_BIT19;
  wr(cp, d10::mmFBC_COMP_CNTL, value);
  // Builds on the value just written, so bit 19 stays set in this second write.
  value = set_field(value, d10::FBC_MIN_COMPRESSION__SHIFT, d10::FBC_MIN_COMPRESSION_MASK, FBC_MIN_COMPRESSION_VALUE);
  wr(cp, d10::mmFBC_COMP_CNTL, value);

  // The pitch calculation tests this field. It is zero after creation, so programming a surface
  // before power-up takes the warning branch and skips the division by 8.
  cp->min_compress_ratio = 1;  // 1:1

  wr(cp, d10::mmFBC_IND_LUT0, 0);
  wr(cp, d10::mmFBC_IND_LUT1, FBC_IND_LUT1_VALUE);
}

// The status bit alone is not enough: with FBC_STOP_ON_HFLIP_EVENT set it may read clear while
// compression is still requested, so the enable bit in FBC_CNTL then decides. *inst is written
// only on true and comes from the software record, counted from 1; it is 0 if no enable has
// recorded a pipe.
bool dce110_compressor_is_fbc_enabled_in_hw(compressor* cp, u32* inst) {
  bool enabled = (rd(cp, d10::mmFBC_STATUS) & d10::FBC_ENABLE_STATUS) != 0;
  if (!enabled && (rd(cp, d10::mmFBC_MISC) & d10::FBC_STOP_ON_HFLIP_EVENT))
    enabled = (rd(cp, d10::mmFBC_CNTL) & d10::FBC_GRPH_COMP_EN) != 0;
  if (!enabled) return false;
  if (inst) *inst = cp->attached_inst;
  return true;
}

void dce110_compressor_enable_fbc(compressor* cp, const compressor_params* params) {
  // Compression that is already on is left as it is, even when params names another pipe; moving
  // it takes a disable first.
  if (!cp->options.bits.FBC_SUPPORT || dce110_compressor_is_fbc_enabled_in_hw(cp, nullptr)) return;
  if (params->inst >= FBC_PIPES) {
    DRM_ERROR("%s: pipe %u has no compressor path\n", __func__, params->inst);
    return;
  }
  u32 value = rd(cp, d10::mmFBC_CNTL);
  value |= d10::FBC_GRPH_COMP_EN;
  value = set_field(value, d10::FBC_SRC_SEL__SHIFT, d10::FBC_SRC_SEL_MASK, params->inst);
  wr(cp, d10::mmFBC_CNTL, value);

  cp->is_enabled = true;
  // Stored one higher than the pipe index so that 0 can mean no pipe: pipe 0 is kept as 1.
  cp->attached_inst = params->inst + 1;

  // Toggle the compression enable around the miscellaneous set-up.
  value &= ~d10::FBC_GRPH_COMP_EN;
  wr(cp, d10::mmFBC_CNTL, value);
  u32 misc = rd(cp, d10::mmFBC_MISC);
  misc |= d10::FBC_MISC_BIT3 | d10::FBC_MISC_BIT16;
  misc = set_field(misc, d10::FBC_MISC_BITS_24_28__SHIFT, d10::FBC_MISC_BITS_24_28_MASK, FBC_MISC_BITS_24_28_VALUE);
  wr(cp, d10::mmFBC_MISC, misc);
  // Reuses the earlier value, so the source selection for this pipe is written again along with
  // the enable bit.
  value |= d10::FBC_GRPH_COMP_EN;
  wr(cp, d10::mmFBC_CNTL, value);

  wait_for_fbc_state_changed(cp, true);
}

void dce110_compressor_disable_fbc(compressor* cp) {
  if (!cp->options.bits.FBC_SUPPORT) return;
  u32 crtc = 0;
  // Copies the attached controller into crtc before the record is cleared below. For pipe 2 crtc
  // becomes 3, and the line buffer of pipe 2 is reset. If the hardware is already off, crtc stays
  // 0, the reset is skipped and the software state is not touched.
  if (dce110_compressor_is_fbc_enabled_in_hw(cp, &crtc)) {
    u32 value = rd(cp, d10::mmFBC_CNTL);
    value &= ~d10::FBC_GRPH_COMP_EN;
    wr(cp, d10::mmFBC_CNTL, value);
    cp->attached_inst = 0;
    cp->is_enabled = false;
    wait_for_fbc_state_changed(cp, false);
  }
  // Controllers count from 1.
  if (crtc >= 1 && crtc <= FBC_PIPES) reset_lb_on_vblank(cp, crtc - 1);
}

void dce110_compressor_set_fbc_invalidation_triggers(compressor* cp, u32 fbc_trigger) {
  u32 value = rd(cp, d10::mmFBC_CLIENT_REGION_MASK);
  value = set_field(value, d10::FBC_MEMORY_REGION_MASK__SHIFT, d10::FBC_MEMORY_REGION_MASK_MASK, 0);
  wr(cp, d10::mmFBC_CLIENT_REGION_MASK, value);
  // The trigger mask replaces the whole register, so each call must pass the full set of triggers.
  wr(cp, d10::mmFBC_IDLE_FORCE_CLEAR_MASK, fbc_trigger);
}

void dce110_compressor_program_compressed_surface_address_and_pitch(compressor* cp, const compressor_params* params) {
  u32 o;
  if (!pipe_offset(params->inst, &o)) {
    DRM_ERROR("%s: pipe %u has no compressor path\n", __func__, params->inst);
    return;
  }
  // Recorded only once the pipe is accepted; a rejected pipe keeps the previous offsets.
  cp->dcp_offset = o;
  cp->crtc_offset = o;

  wr(cp, d10::mmGRPH_COMPRESS_SURFACE_ADDRESS_HIGH + o, 0);
  wr(cp, d10::mmGRPH_COMPRESS_SURFACE_ADDRESS + o, 0);
  wr(cp, d10::mmGRPH_COMPRESS_SURFACE_ADDRESS_HIGH + o, cp->compr_surface_address.high_part);
  wr(cp, d10::mmGRPH_COMPRESS_SURFACE_ADDRESS + o, cp->compr_surface_address.low_part);

  // Rounds the width up to a multiple of 256: 1920 becomes 2048, and 2048 stays 2048. The division
  // by 8 is therefore exact and gives 256 here.
  u32 pitch = (params->source_view_width + 255u) & ~255u;
  if (cp->min_compress_ratio == 1)
    pitch /= 8;
  else
    DRM_WARN("%s: Unexpected DCE11 compression ratio", __func__);

  wr(cp, d10::mmGRPH_COMPRESS_PITCH + o, 0);
  wr(cp, d10::mmGRPH_COMPRESS_PITCH + o, (pitch << d10::GRPH_COMPRESS_PITCH__SHIFT) & d10::GRPH_COMPRESS_PITCH_MASK);
}

// Returns null when the allocation fails. No register is touched here, and the zeroed record has
// no surface address, no attached pipe and no compression ratio until those are set. Among the
// options only FBC_SUPPORT is on; without it enable and disable return at once.
compressor* dce110_compressor_create(dc_context* ctx) {
  compressor* cp = static_cast<compressor*>(kzalloc(sizeof(compressor), GFP_KERNEL));
  if (!cp) return nullptr;
  cp->ctx = ctx;
  cp->options.raw = 0;
  cp->options.bits.FBC_SUPPORT = 1;
  cp->dce_version = ctx->dce_version;
  cp->funcs = &dce110_compressor_funcs;
  return cp;
}

}  // namespace orv
