#include "sim/gpu/display/dcn21_hub_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn21_hub.h"
#include "sim/gpu/register_file.h"

namespace sim {

namespace r21 = orv::regs::dcn21;

Dcn21HubModel::Dcn21HubModel(RegisterFile& regs, uint32_t seg2)
    : regs_(regs), stat_(4 * r21::hubbub_reg(seg2, r21::HUBBUB_DCHVM_RIOMMU_STAT0)) {
  regs_.on_write(4 * r21::hubbub_reg(seg2, r21::HUBBUB_DCHVM_CTRL0), [this](uint32_t, uint32_t v, uint32_t) {
    if ((v & r21::DCHVM_CTRL0__HOSTVM_INIT_REQ_MASK) && !hold_init_done_)
      regs_.poke(stat_, regs_.peek(stat_) | r21::DCHVM_RIOMMU_STAT0__HOSTVM_INIT_DONE_MASK);
  });
  regs_.on_write(4 * r21::hubbub_reg(seg2, r21::HUBBUB_DCHVM_RIOMMU_CTRL0), [this](uint32_t, uint32_t v, uint32_t) {
    constexpr uint32_t both =
        r21::DCHVM_RIOMMU_CTRL0__HOSTVM_PREFETCH_REQ_MASK | r21::DCHVM_RIOMMU_CTRL0__HOSTVM_POWERSTATUS_MASK;
    if ((v & both) == both && !hold_ready_) set_ready(true);
  });
}

void Dcn21HubModel::set_ready(bool ready) {
  const uint32_t v = regs_.peek(stat_);
  regs_.poke(stat_, ready ? v | r21::DCHVM_RIOMMU_STAT0__RIOMMU_ACTIVE_MASK
                          : v & ~r21::DCHVM_RIOMMU_STAT0__RIOMMU_ACTIVE_MASK);
}

}  // namespace sim
