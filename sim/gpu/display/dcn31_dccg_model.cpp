#include "sim/gpu/display/dcn31_dccg_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn31_dccg.h"
#include "sim/gpu/register_file.h"

namespace sim {

namespace r20 = orv::regs::dcn20;
namespace r31 = orv::regs::dcn31;

Dcn31DccgModel::Dcn31DccgModel(RegisterFile& regs, uint32_t seg2) : regs_(regs) {
  for (int k = 0; k < int(r31::DCCG_OTG_COUNT); ++k) {
    const uint32_t byte = 4 * r31::dccg_reg(seg2, r20::DCCG_OTG0_PIXEL_RATE_CNTL + uint32_t(k));
    regs_.on_read(byte, [this, k](uint32_t, uint32_t v) {
      constexpr uint32_t en = r31::OTG0_PIXEL_RATE_CNTL__DTBCLK_DTO_ENABLE_MASK;
      constexpr uint32_t status = r31::OTG0_PIXEL_RATE_CNTL__DTBCLK_DTO_ENABLE_STATUS_MASK;
      v &= ~status;
      if ((v & en) && !held_[k]) v |= status;
      return v;
    });
  }
}

}  // namespace sim
