// EA counters and statuses in the register file.
#include "sim/gpu/memory/ea_model.h"

#include <memory>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mmea.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/gpu/gpu.h"

namespace sim {

using namespace orv::regs;

// Any chip type other than the two tested here gets the v1.0 layout: two EAs, two counters each,
// cleared by reading. The table entries are relative to the hub segment, so adding the base makes
// first_ absolute.
EaModel::EaModel(Gpu& gpu, uint32_t chip, uint32_t base) : gpu_(gpu) {
  const uint32_t* f = mmea_v1_0_first;
  size_t n = 2;
  per_ea_ = 2;
  clear_on_read_ = true;
  if (chip == orv::CHIP_VOVUDARU) {
    f = mmea_v9_4_first;
    n = 8;
    per_ea_ = 3;
  } else if (chip == orv::CHIP_DERARERIZ) {
    f = mmea_v1_7_first;
    n = 6;
    per_ea_ = 3;
    clear_on_read_ = false;
  }
  for (size_t i = 0; i < n; ++i) first_.push_back(base + f[i]);
}

// Each hook captures the shared pointer by value, and those copies keep the model alive once the
// local one goes, so the returned reference is good only while the hooks exist.
EaModel& EaModel::attach(Gpu& gpu, uint32_t chip, uint32_t base) {
  auto m = std::make_shared<EaModel>(gpu, chip, base);
  RegisterFile& r = gpu.regs();
  for (uint32_t ea = 0; ea < m->eas(); ++ea) {
    for (uint32_t k = 0; k < m->per_ea_; ++k)
      r.on_read(4 * m->counter_dword(ea, k), [m](uint32_t off, uint32_t stored) {
        // The reader still gets the old count, because the stored value was passed in before the
        // register is zeroed; a second read gives 0.
        if (m->clear_on_read_) m->gpu_.regs().poke(off, 0);
        return stored;
      });
    if (m->per_ea_ == 3)
      r.on_write(4 * (m->first_[ea] + MMEA_ERR_STATUS), [m](uint32_t off, uint32_t v, uint32_t) {
        if (v & MMEA_ERR_STATUS_CLEAR_BIT) m->gpu_.regs().poke(off, 0);
      });
  }
  return *m;
}

// An EA index past the end throws from at(), while k is not checked and must be below
// counters_per_ea().
uint32_t EaModel::counter_dword(uint32_t ea, uint32_t k) const { return first_.at(ea) + MMEA_CNT_OFFSETS[k]; }
void EaModel::set_counter(uint32_t ea, uint32_t k, uint32_t v) { gpu_.regs().poke(4 * counter_dword(ea, k), v); }
uint32_t EaModel::counter(uint32_t ea, uint32_t k) const { return gpu_.regs().peek(4 * counter_dword(ea, k)); }
void EaModel::set_status(uint32_t ea, uint32_t v) { gpu_.regs().poke(4 * (first_.at(ea) + MMEA_ERR_STATUS), v); }
uint32_t EaModel::status(uint32_t ea) const { return gpu_.regs().peek(4 * (first_.at(ea) + MMEA_ERR_STATUS)); }

}  // namespace sim
