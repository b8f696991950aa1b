/*
 * Hooks each pin's index/data pair so that register traffic lands in that pin's sparse map, which
 * endpoint() and set_endpoint() reach directly without moving the selected index.
 */
#include "sim/gpu/display/audio_endpoints.h"

#include "sim/gpu/register_file.h"

namespace sim {

AudioEndpoints::AudioEndpoints(RegisterFile& r, uint32_t index_dword, uint32_t data_dword,
                               const uint32_t* pin_offsets, int pins, uint32_t index_mask)
    : pins_(pins < kMaxPins ? pins : kMaxPins) {
  for (int p = 0; p < pins_; ++p) {
    // Offsets are dwords, handlers take byte addresses. With mask 0xFF, writing 0x80000025 selects
    // 0x25.
    r.on_write(4 * (index_dword + pin_offsets[p]),
               [this, p, index_mask](uint32_t, uint32_t v, uint32_t) { index_[p] = v & index_mask; });
    r.on_write(4 * (data_dword + pin_offsets[p]),
               [this, p](uint32_t, uint32_t v, uint32_t) { regs_[p][index_[p]] = v; });
    r.on_read(4 * (data_dword + pin_offsets[p]), [this, p](uint32_t, uint32_t) { return endpoint(p, index_[p]); });
  }
}

uint32_t AudioEndpoints::endpoint(int pin, uint32_t reg) const {
  if (pin < 0 || pin >= pins_) return 0;
  // find() keeps this const: a register never written reads 0 and gains no entry.
  const auto it = regs_[pin].find(reg);
  return it == regs_[pin].end() ? 0 : it->second;
}

void AudioEndpoints::set_endpoint(int pin, uint32_t reg, uint32_t value) {
  if (pin >= 0 && pin < pins_) regs_[pin][reg] = value;
}

}  // namespace sim
