/*
 * Runs the display microcontroller's mailbox and internal RAM through hooks on register accesses,
 * with no firmware code executed. A write that sets the master interrupt bit takes the command at
 * once, within that write, so the command and data registers must be filled first. RAM data
 * accesses work through separate write and read addresses, and only while host access is enabled.
 * Messages to the driver go the other way, through the slave registers.
 */
#include "sim/gpu/display/dce_dmcu_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_dmcu.h"

namespace sim {

namespace r = orv::regs::dce11_dmcu;

DceDmcuModel::DceDmcuModel(RegisterFile& regs, uint32_t base) : regs_(regs), base_(base) {
  regs_.on_write(at(r::mmMASTER_COMM_CNTL_REG), [this](uint32_t, uint32_t v, uint32_t) {
    if (v & r::MASTER_COMM_INTERRUPT.mask) take_command();
  });
  regs_.on_write(at(r::mmDMCU_IRAM_WR_CTRL), [this](uint32_t, uint32_t v, uint32_t) { wr_addr_ = v; });
  regs_.on_write(at(r::mmDMCU_IRAM_RD_CTRL), [this](uint32_t, uint32_t v, uint32_t) { rd_addr_ = v; });
  regs_.on_write(at(r::mmDMCU_IRAM_WR_DATA), [this](uint32_t, uint32_t v, uint32_t) {
    if (!host_access()) return;
    // Keeps only the low byte of the value, and the modulo wraps an address past the end back into
    // the RAM.
    iram_[wr_addr_ % iram_.size()] = static_cast<uint8_t>(v);
    ++iram_writes_;
    if (regs_.peek(at(r::mmDMCU_RAM_ACCESS_CTRL)) & r::IRAM_WR_ADDR_AUTO_INC.mask) ++wr_addr_;
  });
  regs_.on_read(at(r::mmDMCU_IRAM_RD_DATA), [this](uint32_t, uint32_t) -> uint32_t {
    if (!host_access()) return 0;
    const uint32_t v = iram_[rd_addr_ % iram_.size()];
    if (regs_.peek(at(r::mmDMCU_RAM_ACCESS_CTRL)) & r::IRAM_RD_ADDR_AUTO_INC.mask) ++rd_addr_;
    return v;
  });
}

bool DceDmcuModel::host_access() const {
  return regs_.peek(at(r::mmDMCU_RAM_ACCESS_CTRL)) & r::IRAM_HOST_ACCESS_EN.mask;
}

void DceDmcuModel::set_state(uint32_t state) { regs_.poke(at(r::mmDC_DMCU_SCRATCH), state); }

// Writes the RAM directly, so neither host access nor the write address matters; the build goes
// high byte first, 0x1234 as 0x12 then 0x34.
void DceDmcuModel::set_version(uint8_t iface, uint8_t abm, uint8_t psr, uint16_t build) {
  iram_[r::IRAM_FW_VERSION] = iface;
  iram_[r::IRAM_FW_VERSION + 1] = abm;
  iram_[r::IRAM_FW_VERSION + 2] = psr;
  iram_[r::IRAM_FW_VERSION + 3] = static_cast<uint8_t>(build >> 8);
  iram_[r::IRAM_FW_VERSION + 4] = static_cast<uint8_t>(build);
}

void DceDmcuModel::post_reverse(uint32_t cmd, uint32_t d1, uint32_t d2, uint32_t d3) {
  regs_.poke(at(r::mmSLAVE_COMM_CMD_REG), cmd);
  regs_.poke(at(r::mmSLAVE_COMM_DATA_REG1), d1);
  regs_.poke(at(r::mmSLAVE_COMM_DATA_REG2), d2);
  regs_.poke(at(r::mmSLAVE_COMM_DATA_REG3), d3);
  // Raised last, so the command and data are in place once the bit shows.
  regs_.poke(at(r::mmSLAVE_COMM_CNTL_REG), regs_.peek(at(r::mmSLAVE_COMM_CNTL_REG)) | r::SLAVE_COMM_INTERRUPT.mask);
}

void DceDmcuModel::take_command() {
  // Leaves the interrupt bit set and records nothing, so a driver polling the bit sees the command
  // still pending.
  if (!firmware_ || stall_) return;
  Message m{regs_.peek(at(r::mmMASTER_COMM_CMD_REG)) & 0xFFFFFF, regs_.peek(at(r::mmMASTER_COMM_DATA_REG1)),
            regs_.peek(at(r::mmMASTER_COMM_DATA_REG2)), regs_.peek(at(r::mmMASTER_COMM_DATA_REG3))};
  messages_.push_back(m);
  switch (m.code()) {
    case r::MCP_INIT_DMCU:
      // A repeated init finds another state and changes nothing.
      if (regs_.peek(at(r::mmDC_DMCU_SCRATCH)) == r::DMCU_LOADED_UNINITIALIZED) set_state(r::DMCU_RUNNING);
      break;
    case r::PSR_ENABLE:
      if (psr_follow_) iram_[r::IRAM_PSR_STATE] = 1;
      break;
    case r::PSR_EXIT:
      if (psr_follow_) iram_[r::IRAM_PSR_STATE] = 0;
      break;
    default: break;
  }
  // Acknowledges unknown commands too, after any state change, and keeps the register's other
  // bits.
  regs_.poke(at(r::mmMASTER_COMM_CNTL_REG),
             regs_.peek(at(r::mmMASTER_COMM_CNTL_REG)) & ~r::MASTER_COMM_INTERRUPT.mask);
}

}  // namespace sim
