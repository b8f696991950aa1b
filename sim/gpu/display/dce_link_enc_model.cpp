// The link side of a DCE DIG block: the MST allocation update and the DIG
// back-end enable.
#include "sim/gpu/display/dce_link_enc_model.h"

namespace sim {

namespace rl = orv::regs::dce_link_enc;

DceLinkEncModel::DceLinkEncModel(RegisterFile& regs, rl::layout layout, uint32_t set)
    : regs_(regs), layout_(layout), set_(set) {
  regs_.on_write(at(rl::DP_MSE_SAT_UPDATE), [this](uint32_t off, uint32_t v, uint32_t) {
    // The keep-out bit is read only: what the driver writes there is lost.
    regs_.poke(off, v & ~rl::DP_MSE_16_MTP_KEEPOUT.mask);
    if (!(v & rl::DP_MSE_SAT_UPDATE_REQ.mask)) return;
    ++requested_;
    pending_ = true;
    left_ = latency_;
    keepout_left_ = keepout_;
  });
  regs_.on_read(at(rl::DP_MSE_SAT_UPDATE), [this](uint32_t off, uint32_t stored) {
    ++reads_;
    if (!pending_) return stored;
    if (!stuck_ && left_ == 0) {
      const uint32_t done = stored & ~rl::DP_MSE_SAT_UPDATE_REQ.mask;
      regs_.poke(off, done);
      if (keepout_left_ > 0) {
        --keepout_left_;
        return done | rl::DP_MSE_16_MTP_KEEPOUT.mask;
      }
      pending_ = false;
      return done;
    }
    if (left_ > 0) --left_;
    return stored | rl::DP_MSE_16_MTP_KEEPOUT.mask;
  });
}

uint32_t DceLinkEncModel::at(uint32_t reg) const { return rl::dig_reg(layout_, set_, reg) * 4; }

void DceLinkEncModel::set_dig_enabled(bool on) {
  const uint32_t off = at(rl::DIG_BE_EN_CNTL);
  const uint32_t v = regs_.peek(off);
  regs_.poke(off, on ? v | rl::DIG_ENABLE.mask : v & ~rl::DIG_ENABLE.mask);
}

}  // namespace sim
