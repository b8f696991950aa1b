// UMC channel model: the count register answers the counter of the chip
// select the select register names; status and address are plain 64-bit
// registers in the PCIe space that the planted-error switch fills.
#include "sim/gpu/memory/umc_model.h"

#include <map>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_umc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/gpu/gpu.h"

namespace sim {

using namespace orv::regs;

UmcConfig UmcConfig::of_chip(uint32_t chip) {
  UmcConfig c;
  switch (chip) {
    case orv::CHIP_ZEDA20: c = {0x14000, 8, 4, 0x800, umc_v6_1_mmEccErrCntSel, umc_v6_1_mmEccErrCnt, 0x12000 + 0xD91}; break;
    case orv::CHIP_VOVUDARU: c = {0x14000, 8, 4, 0x400, umc_v6_1_mmEccErrCntSel, umc_v6_1_mmEccErrCnt, 0x12000 + 0xD91}; break;
    case orv::CHIP_DERARERIZ: c = {0x14000, 4, 8, 0x400, umc_v6_7_mmEccErrCntSel, umc_v6_7_mmEccErrCnt, 0}; break;
    default: c = {0x14000, 8, 2, 0x400, umc_v6_7_mmEccErrCntSel, umc_v6_7_mmEccErrCnt, 0}; break;
  }
  return c;
}

// The GPU's hooks below share ownership of the model and the static map holds only a weak pointer,
// so the map never keeps a model alive by itself. When one is still attached, the hooks are not
// registered again: they read cfg_ through the shared pointer and so follow the new layout at
// once. Only the counters are cleared here; status, address and select words already poked into
// the PCIe space stay.
UmcModel& UmcModel::attach(Gpu& gpu, const UmcConfig& config) {
  // One model per GPU: attaching again gives it the new layout and clears
  // its counters, so a test can walk several chips on one board.
  static std::map<Gpu*, std::weak_ptr<UmcModel>> attached;
  if (auto old = attached[&gpu].lock()) {
    old->cfg_ = config;
    old->counts_.clear();
    return *old;
  }
  auto m = std::make_shared<UmcModel>(gpu, config);
  attached[&gpu] = m;
  IndirectSpace& p = gpu.pcie();
  // Returning false leaves any address that is not a count register to the PCIe space itself,
  // which is how the select, status and address registers keep their plain storage.
  p.on_read([m](uint32_t a, uint32_t* v) {
    uint32_t u, c;
    if (!m->decode_count(a, &u, &c)) return false;
    *v = m->count(u, c, m->select(u, c) & UMC_ECC_CNT_SEL_CS_MASK);
    return true;
  });
  p.on_write([m](uint32_t a, uint32_t v) {
    uint32_t u, c;
    if (m->decode_count(a, &u, &c)) m->set_count(u, c, m->select(u, c) & UMC_ECC_CNT_SEL_CS_MASK, v & UMC_ECC_CNT_MASK);
  });
  return *m;
}

// The configuration counts in dwords and the PCIe space in bytes, hence the factor 4. With a
// stride of 0x800, unit 0 channel 1 starts at 4 * 0x14800 = 0x52000.
uint32_t UmcModel::addr(uint32_t unit, uint32_t ch, uint32_t reg) const {
  return 4 * (cfg_.base + unit * UMC_V6_INSTANCE_DIST + ch * cfg_.stride + reg);
}

// Inverts addr() for the count register alone, and writes the outputs only on success. With a
// stride of 0x400, an offset of 0x800 + cnt inside a unit leaves the remainder cnt and gives
// channel 2.
bool UmcModel::decode_count(uint32_t a, uint32_t* unit, uint32_t* ch) const {
  if (a % 4) return false;
  const uint32_t dw = a / 4;
  // Tested before the subtraction, which is unsigned and would wrap to a huge offset.
  if (dw < cfg_.base) return false;
  const uint32_t rel = dw - cfg_.base;
  const uint32_t u = rel / UMC_V6_INSTANCE_DIST, in = rel % UMC_V6_INSTANCE_DIST;
  if (u >= cfg_.units || in % cfg_.stride != cfg_.cnt) return false;
  const uint32_t c = in / cfg_.stride;
  if (c >= cfg_.channels) return false;
  *unit = u;
  *ch = c;
  return true;
}

// Replaces the channel's whole status and address, so a second plant overwrites the first. The
// counters are not touched; set_count() sets those.
void UmcModel::plant(uint32_t unit, uint32_t ch, Kind kind, uint64_t address, uint32_t ext_code) {
  uint64_t st = MCA_STATUS_VAL | (uint64_t(ext_code & 0x3F) << MCA_STATUS_ERRCODEEXT_SHIFT);
  switch (kind) {
    case Kind::Correctable: st |= MCA_STATUS_CECC; break;
    case Kind::Uncorrectable: st |= MCA_STATUS_UECC | MCA_STATUS_UC | MCA_STATUS_PCC; break;
    case Kind::Deferred: st |= MCA_STATUS_DEFERRED; break;
  }
  set_status(unit, ch, st);
  set_address(unit, ch, address);
}

void UmcModel::set_status(uint32_t unit, uint32_t ch, uint64_t s) {
  const uint32_t a = addr(unit, ch, umc_mmMCUMC_STATUST0);
  gpu_.pcie().poke(a, uint32_t(s));
  gpu_.pcie().poke(a + 4, uint32_t(s >> 32));
}

void UmcModel::set_address(uint32_t unit, uint32_t ch, uint64_t v) {
  const uint32_t a = addr(unit, ch, umc_mmMCUMC_ADDRT0);
  gpu_.pcie().poke(a, uint32_t(v));
  gpu_.pcie().poke(a + 4, uint32_t(v >> 32));
}

uint64_t UmcModel::status(uint32_t unit, uint32_t ch) const {
  const uint32_t a = addr(unit, ch, umc_mmMCUMC_STATUST0);
  return gpu_.pcie().peek(a) | uint64_t(gpu_.pcie().peek(a + 4)) << 32;
}

// A counter that was never set reads as 0, and find() keeps the lookup from inserting an entry.
uint32_t UmcModel::count(uint32_t unit, uint32_t ch, uint32_t cs) const {
  auto it = counts_.find({unit, ch, cs});
  return it == counts_.end() ? 0 : it->second;
}

uint32_t UmcModel::select(uint32_t unit, uint32_t ch) const { return gpu_.pcie().peek(addr(unit, ch, cfg_.cnt_sel)); }

bool UmcModel::index_mode() const {
  return cfg_.rsmu_index && (gpu_.pcie().peek(4 * cfg_.rsmu_index) & RSMU_UMC_INDEX_MODE_EN);
}

void UmcModel::set_index_mode(bool on) {
  // Offset 0 means the chip has no such register, so the call does nothing and index_mode() stays
  // false.
  if (!cfg_.rsmu_index) return;
  const uint32_t v = gpu_.pcie().peek(4 * cfg_.rsmu_index);
  gpu_.pcie().poke(4 * cfg_.rsmu_index, on ? v | RSMU_UMC_INDEX_MODE_EN : v & ~RSMU_UMC_INDEX_MODE_EN);
}

}  // namespace sim
