// The SMC of the RZ APUs (RAZOZO, VAVUZI, ZODUDEV) as its driver meets it:
// a 16-bit message mailbox (message 0x94, response 0x95, argument 0xA4)
// and 256 KB of big-endian SRAM behind the SMC index/data pair (0x80/0x81),
// shared with the SMC-space registers the power code reads.  The board
// firmware has started the SMC: its header at 0x20000 names the DPM table
// (word 0x20034) and the soft registers (word 0x20030).
//
// Every message answers 1 and is recorded with its argument.  The graphics
// level-enable mask and the forced level set the current level that the
// profile-index register reports (bits 16-20; without a forced level the
// highest enabled one while the graphics engine works), and the thermal
// status reads the GPU's temperature; the power messages of BAPM,
// UVD, VCE, ACP and SAMU set their state.  Faults make a message never
// answer (the response stays 0), or answer 0xFE or 0xFF.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <vector>

namespace sim {

class Gpu;
struct ChipProfile;

// Names the mailbox registers in an RZ chip's profile.
void add_rz_smc_regs(ChipProfile& p);

class RzSmcModel {
 public:
  static constexpr uint32_t kSramBytes = 0x40000;
  static constexpr uint32_t kHeader = 0x20000;
  static constexpr uint32_t kDpmTable = 0x3E000;   // where the firmware keeps its DPM table
  static constexpr uint32_t kSoftRegs = 0x3F000;

  explicit RzSmcModel(Gpu& gpu);

  enum class Answer { Ok, Never, Unrecognised, Failed };
  // How message `id` is answered from now on.
  void set_answer(uint16_t id, Answer a) { answers_[id] = a; }
  void clear_answers() { answers_.clear(); }

  struct Message {
    uint16_t id;
    uint32_t arg;
  };
  struct SramWrite {
    uint32_t address;
    uint32_t value;
  };
  const std::vector<Message>& messages() const { return messages_; }
  const std::vector<SramWrite>& sram_writes() const { return sram_writes_; }
  void clear_traces() {
    messages_.clear();
    sram_writes_.clear();
  }
  // How many times message `id` was sent.
  size_t count(uint16_t id) const;

  // SRAM as bytes (the big-endian image the firmware sees).
  const uint8_t* sram() const { return sram_.data(); }
  uint32_t sram_word(uint32_t address) const;
  void set_sram_word(uint32_t address, uint32_t value);

  uint32_t current_level() const { return current_level_; }
  uint32_t enabled_mask() const { return enabled_mask_; }
  bool dpm_enabled() const { return dpm_; }
  bool bapm() const { return bapm_; }
  bool uvd_powered() const { return uvd_on_; }
  bool vce_powered() const { return vce_on_; }
  bool acp_powered() const { return acp_on_; }
  bool samu_powered() const { return samu_on_; }
  // The raw temperature register (degrees = raw / 8 - 49); until a test
  // sets one it reads the GPU's temperature.
  void set_temperature_raw(uint32_t raw);

 private:
  void message(uint32_t id);
  uint32_t lowest_enabled() const;
  uint32_t highest_enabled() const;

  Gpu& gpu_;
  std::vector<uint8_t> sram_;
  std::map<uint16_t, Answer> answers_;
  std::vector<Message> messages_;
  std::vector<SramWrite> sram_writes_;
  uint32_t enabled_mask_ = 1, current_level_ = 0;
  bool forced_ = false;
  bool temperature_set_ = false;   // set_temperature_raw: the register holds the test's value
  bool dpm_ = false, bapm_ = false, uvd_on_ = true, vce_on_ = true, acp_on_ = true, samu_on_ = true;
};

}  // namespace sim
