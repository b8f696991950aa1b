/*
 * Models SoC registers by hooking reads and writes of the GPU's SMC space. A write hook records
 * the ROM index and the clock control writes, and a read hook computes ROM data, the APU revision
 * and clock status from that state. Clock status is worked out from device time at each read, so
 * nothing has to be scheduled when a divider is written.
 */
#include "sim/gpu/vi_soc_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vi.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/gpu.h"
#include "sim/os/kernel.h"

namespace sim {

using namespace orv::regs;

namespace {

// Which clock a control or status address belongs to (0 V, 1 D, 2 E), or -1.
int clock_of(uint32_t a, bool status) {
  const uint32_t discrete[3][2] = {{vi_smnCG_VCLK_CNTL, vi_smnCG_VCLK_STATUS},
                                   {vi_smnCG_DCLK_CNTL, vi_smnCG_DCLK_STATUS},
                                   {vi_smnCG_ECLK_CNTL, vi_smnCG_ECLK_STATUS}};
  const uint32_t apu[3][2] = {{vi_smnCG_VCLK_CNTL_APU, vi_smnCG_VCLK_STATUS_APU},
                              {vi_smnCG_DCLK_CNTL_APU, vi_smnCG_DCLK_STATUS_APU},
                              {vi_smnCG_ECLK_CNTL_APU, vi_smnCG_ECLK_STATUS_APU}};
  for (int i = 0; i < 3; ++i)
    if (a == discrete[i][status ? 1 : 0] || a == apu[i][status ? 1 : 0]) return i;
  return -1;
}

bool apu_address(uint32_t a) { return (a & 0xFF000000u) == 0xD8000000u; }

}  // namespace

// The hooks capture `this`, so the model must stay at its address for as long as they can run.
ViSocModel::ViSocModel(Gpu& gpu) : gpu_(gpu) {
  IndirectSpace* smc = &gpu_.smc();
  smc->on_write([this](uint32_t a, uint32_t v) {
    if (a == vi_smnROM_INDEX) rom_index_ = v;
    const int c = clock_of(a, false);
    if (c >= 0) {
      clock_writes_.push_back({a, v});
      settled_at_[c] = now() + settle_ns;
    }
  });
  smc->on_read([this, smc](uint32_t a, uint32_t* v) {
    if (a == vi_smnROM_DATA) {
      *v = gpu_.rom_dword(rom_index_);
      // The index moves on by itself: after writing 0x100, successive data reads return the dwords
      // at 0x100, 0x104 and so on.
      rom_index_ += 4;
      return true;
    }
    if (a == vi_smnREVISION_APU) {
      *v = (smc->peek(a) & ~(0xFu << 9)) | apu_revision_ << 9;
      return true;
    }
    return clock_status(a, v);
  });
  perf.attach(gpu_, gpu_.pcie(),
              {vi_pciePERF_CNTL, VI_PCIE_PERF_START, VI_PCIE_PERF_LATCH, vi_pciePERF_EVENT, vi_pciePERF_COUNT0,
               vi_pciePERF_COUNT1});
}

// Time stands at 0 without a kernel, so a written clock with a nonzero delay then stays unsettled.
uint64_t ViSocModel::now() const {
  Kernel* k = gpu_.kernel();
  return k ? k->now : 0;
}

bool ViSocModel::clock_status(uint32_t a, uint32_t* value) const {
  const int c = clock_of(a, true);
  if (c < 0) return false;
  // A clock never written has a settle time of 0 and reads as settled at once; each new write
  // restarts the wait.
  const bool settled = !never_settles && now() >= settled_at_[c];
  const uint32_t bit = apu_address(a) ? VI_CLK_STATUS_APU : VI_CLK_STATUS_DISCRETE;
  *value = (gpu_.smc().peek(a) & ~bit) | (settled ? bit : 0u);
  return true;
}

}  // namespace sim
