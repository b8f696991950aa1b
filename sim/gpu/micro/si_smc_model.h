// The SMC of the SI chips as its driver meets it: 128 KB of big-endian SRAM
// behind the SMC index/data pair (0x80/0x81) with auto-increment (0x8A bit
// 0), a message register (0x8B) with its response (0x8C) and the parameter
// scratch (0x221), and the SMC's own reset (SMC space 0x80000000 bit 0) and
// clock control (0x80000004: bit 0 clock off, bit 24 busy).
//
// The SMC runs when neither reset nor clock-off is set.  It answers only
// when the image the driver uploaded carries the fixture tag at its start
// and the jump-on-start word points there; otherwise messages stay
// unanswered.  Messages 0x10 to 0x88 answer 1 and change the state tests
// read: halted or running, the software state switched to, CAC, DTE,
// long-term average, containment and fan control on or off, the display
// flag, the enabled and forced levels (the current level the profile-index
// register reports in bits 4-7).  The fan's full duty (0x1D6) is 255 out of
// power-on.  Per message a fault switch makes it never
// answer or answer another value.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <vector>

namespace sim {

class Gpu;
struct ChipProfile;

// Names the SI power-management registers in an SI chip's profile.
void add_si_smc_regs(ChipProfile& p);

class SiSmcModel {
 public:
  static constexpr uint32_t kSramBytes = 0x20000;

  explicit SiSmcModel(Gpu& gpu);

  enum class Answer { Ok, Never, Other };
  // How message `id` is answered from now on (Other: `value`).
  void set_answer(uint8_t id, Answer a, uint32_t value = 0xFF) { answers_[id] = {a, value}; }
  void clear_answers() { answers_.clear(); }

  struct Message {
    uint8_t id;
    uint32_t arg;   // scratch 0 when the message was written
  };
  struct SramWrite {
    uint32_t address;
    uint32_t value;
    bool auto_increment;
    size_t messages_before;   // messages sent before this write
    bool irqs_masked;         // upload words: the CPU's interrupts were masked
  };
  const std::vector<Message>& messages() const { return messages_; }
  const std::vector<SramWrite>& sram_writes() const { return sram_writes_; }
  void clear_traces() {
    messages_.clear();
    sram_writes_.clear();
  }
  size_t count(uint8_t id) const;
  std::vector<uint8_t> message_ids() const;

  const uint8_t* sram() const { return sram_.data(); }
  uint32_t sram_word(uint32_t address) const;
  void set_sram_word(uint32_t address, uint32_t value);

  bool running() const;
  bool firmware_ok() const { return fw_ok_; }
  bool halted() const { return halted_; }
  bool cac() const { return cac_; }
  bool dte() const { return dte_; }
  bool long_term_average() const { return lta_; }
  bool containment() const { return containment_; }
  bool fan_control() const { return fan_; }
  bool has_display() const { return display_; }
  bool thermal_interrupt() const { return thermal_irq_; }
  uint32_t switches() const { return switches_; }           // message 0x20 answered
  uint32_t enabled_levels() const { return enabled_levels_; }
  bool forced() const { return forced_; }
  // Words the last upload wrote through auto-increment.
  uint32_t upload_words() const { return upload_words_; }
  // The temperature the thermal status reports, degrees (from then on in
  // place of the one that follows the engines' load).  Crossing a limit of
  // the thermal interrupt register raises its vector.
  void set_temperature(uint32_t degrees);
  uint32_t thermal_vectors() const { return thermal_vectors_; }

 private:
  void message(uint32_t id);
  void update_level();

  Gpu& gpu_;
  std::vector<uint8_t> sram_;
  std::map<uint8_t, std::pair<Answer, uint32_t>> answers_;
  std::vector<Message> messages_;
  std::vector<SramWrite> sram_writes_;
  uint32_t upload_start_ = ~0u, upload_words_ = 0;
  bool fw_ok_ = false, halted_ = false, cac_ = false, dte_ = false, lta_ = false, containment_ = false,
       fan_ = false, display_ = false, thermal_irq_ = false, forced_ = false, temperature_set_ = false;
  uint32_t switches_ = 0, enabled_levels_ = 0, thermal_vectors_ = 0;
};

}  // namespace sim
