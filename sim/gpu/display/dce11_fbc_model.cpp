/*
 * Answers the compressor's status from its control register on each read, and decodes the fields
 * the driver programmed.
 */
#include "sim/gpu/display/dce11_fbc_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"

namespace sim {

namespace d = orv::regs::dce10;

Dce11FbcModel::Dce11FbcModel(RegisterFile& regs) : regs_(regs) {
  regs_.on_read(4 * d::mmFBC_STATUS, [this](uint32_t, uint32_t stored) {
    // last_ is refreshed only by a status read, so a stuck compressor repeats the value last read:
    // enabling it after set_stuck, with no read in between, changes nothing.
    if (!stuck_) last_ = follows_control();
    return (stored & ~d::FBC_ENABLE_STATUS) | (last_ ? d::FBC_ENABLE_STATUS : 0u);
  });
}

bool Dce11FbcModel::follows_control() const {
  const uint32_t cntl = regs_.peek(4 * d::mmFBC_CNTL);
  return (cntl & d::FBC_EN) && (cntl & d::FBC_GRPH_COMP_EN);
}

bool Dce11FbcModel::enabled() const { return stuck_ ? last_ : follows_control(); }

uint32_t Dce11FbcModel::source_pipe() const {
  return (regs_.peek(4 * d::mmFBC_CNTL) & d::FBC_SRC_SEL_MASK) >> d::FBC_SRC_SEL__SHIFT;
}

// The pipe indexes CRTC_OFFSETS unchecked, so the caller keeps it in range; the high register
// supplies bits 32 to 63.
uint64_t Dce11FbcModel::compressed_address(unsigned pipe) const {
  const uint32_t o = d::CRTC_OFFSETS[pipe];
  return uint64_t(regs_.peek(4 * (d::mmGRPH_COMPRESS_SURFACE_ADDRESS_HIGH + o))) << 32 |
         regs_.peek(4 * (d::mmGRPH_COMPRESS_SURFACE_ADDRESS + o));
}

uint32_t Dce11FbcModel::compressed_pitch(unsigned pipe) const {
  return (regs_.peek(4 * (d::mmGRPH_COMPRESS_PITCH + d::CRTC_OFFSETS[pipe])) & d::GRPH_COMPRESS_PITCH_MASK) >>
         d::GRPH_COMPRESS_PITCH__SHIFT;
}

}  // namespace sim
