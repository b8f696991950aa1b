// The audio endpoints (codec pins) of a display engine: the endpoint
// registers behind each pin's index/data pair, as the engine keeps them.
// An index write selects a register (the bits above the index field are
// write strobes, not part of the number); a data write stores into the
// selected register and a data read returns it.  The legacy DCE 6 to 11
// engines keep theirs in their event model (DceIrqModel); this one serves
// the DCE 12 and DCN engines.
#pragma once

#include <stdint.h>

#include <map>

namespace sim {

class RegisterFile;

class AudioEndpoints {
 public:
  // Dword offsets of pin 0's pair; pin k adds pin_offsets[k].
  AudioEndpoints(RegisterFile& regs, uint32_t index_dword, uint32_t data_dword, const uint32_t* pin_offsets,
                 int pins, uint32_t index_mask);
  AudioEndpoints(const AudioEndpoints&) = delete;
  AudioEndpoints& operator=(const AudioEndpoints&) = delete;

  int pins() const { return pins_; }
  uint32_t endpoint(int pin, uint32_t reg) const;
  void set_endpoint(int pin, uint32_t reg, uint32_t value);

 private:
  static constexpr int kMaxPins = 8;
  int pins_;
  uint32_t index_[kMaxPins] = {};
  std::map<uint32_t, uint32_t> regs_[kMaxPins];
};

}  // namespace sim
