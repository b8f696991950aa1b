// The SMC of the SMU 7 chips as their SMU managers meet it: a 16-bit
// message mailbox (message 0x94, response 0x95, argument 0xA4) and 256 KB
// of big-endian SMC RAM behind the SMC indirect space, reached through
// window 11 (0x1AC/0x1AD, auto-increment 0x92 bit 11) on the VI chips and
// window 0 (0x80/0x81, auto-increment 0x90 bit 0) on CI.  A test builds it
// on a booted board.
//
// The SMC's own registers: reset (bit 0 of 0x80000000), clock off (bit 0
// of 0x80000004), the boot-done event (bit 7 of 0xC0000004, set from power
// on) and the program counter (0x80000370).  The SMC runs once reset and
// clock-off are both clear and SMC address 0 holds the start jump
// 0xE0008040: the program counter then reads 0x20100 and bit 0 of the
// chip's firmware flags word is set.  Stopped, the counter reads what the
// test set (0 out of power on).
//
// The response register reads 1 from power on and again after a reset of
// the chip.  Messages answer 1 unless the test sets another answer (0: never).  The
// TOC and work-buffer address messages record their halves; the load
// message (0x254) reads the 344-byte table of contents from GPU memory and
// sets, in the load-status word the test names, the bit of every entry
// whose image has a size (entries of the test's refused ids excepted).
// Faults: boot never done, the running flag never raised, refused images,
// messages that never answer or answer a failure code.
//
// The discrete CIK chips' GPU carries one from power on (`Gpu::smu7_smc`),
// which runs only an image the driver uploaded that starts with the model
// tag ("ORVGFX-MODEL-FW:SMC"), and then lists it in the GPU's firmware
// catalogue; it answers messages only while it runs and reports the memory
// arbiter set in use in byte 1 of scratch 9.  The latest model built on a GPU is the one that answers: a
// test that builds its own silences the GPU's.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <vector>

namespace sim {

class Gpu;
struct ChipProfile;

// Names, in a chip profile, the registers the SMU 7 power manager of the
// CIK chips reaches through MMIO (mailbox, window 0, clock and memory
// controller registers it saves or programs).
void add_smu7_smc_regs(ChipProfile& p);

class Smu7SmcModel {
 public:
  static constexpr uint32_t kSramBytes = 0x40000;

  struct Config {
    bool ci = false;                     // window 0 and CI's access control
    bool vuzera = false;                 // window 0 auto-increments by bit 0 of the VI access control
    uint32_t firmware_flags = 0x3F800;   // SMC address of the firmware flags word
    uint32_t load_status = 0;            // SMC address of the ucode load status (0: none)
    bool tagged_image = false;           // run only an uploaded image that starts with the model tag
    // The VI firmware's own load status: the word at this offset in the
    // soft-register block whose address the running image's header holds
    // (0: none, `load_status` alone).
    uint32_t load_status_soft_reg = 0;
    // Mark an image of the table of contents loaded only when it is the
    // model's own image of that engine.
    bool checks_images = false;
    // SMC address of the feature status word whose bit 13 reports the
    // voltage controller running (0: none).
    uint32_t feature_status = 0;
    // Where the chip's DPM table (at the address the firmware header's DPM
    // table word holds) keeps its graphics and memory level counts (bytes)
    // and levels, and where in a level its clock (10 kHz) sits.  A zero
    // stride: the firmware answers the clocks the video BIOS set.
    struct Levels {
      uint32_t count = 0, base = 0, stride = 0, frequency = 0;
    };
    Levels sclk_levels, mclk_levels;
  };
  Smu7SmcModel(Gpu& gpu, const Config& c);
  ~Smu7SmcModel();
  Smu7SmcModel(const Smu7SmcModel&) = delete;
  Smu7SmcModel& operator=(const Smu7SmcModel&) = delete;

  // The answer message `id` gets from now on (0: it never answers).
  void set_answer(uint16_t id, uint32_t response) { answers_[id] = response; }

  struct Message {
    uint16_t id;
    uint32_t arg;
  };
  struct SramWrite {
    uint32_t address;
    uint32_t value;
    bool auto_increment;
  };
  const std::vector<Message>& messages() const { return messages_; }
  const std::vector<SramWrite>& sram_writes() const { return sram_writes_; }
  std::vector<uint16_t> message_ids() const;
  size_t count_of(uint16_t id) const;
  void clear_traces() {
    messages_.clear();
    sram_writes_.clear();
  }

  uint32_t sram_word(uint32_t address) const;
  void set_sram_word(uint32_t address, uint32_t value);
  const uint8_t* sram() const { return sram_.data(); }

  bool running() const;
  // The host of a virtual function has started the SMC before the guest
  // runs: its image (the words as a driver writes them through the window,
  // each taken little-endian from `image`) at SMC address `at`, the start
  // jump at 0, the SMC out of reset with its clock on.
  void start_by_host(const std::vector<uint8_t>& image, uint32_t at);
  // Where the driver's last upload through an auto-incrementing window
  // began (~0u: none since the SMC was last put in reset).
  uint32_t upload_start() const { return upload_start_; }
  void set_stopped_pc(uint32_t pc) { stopped_pc_ = pc; }
  // The SMC never reports its boot sequence done.
  void set_boot_never_done();

  // The last table of contents the load message read, and the addresses.
  const std::vector<uint8_t>& toc() const { return toc_; }
  uint64_t toc_address() const { return uint64_t(toc_hi_) << 32 | toc_lo_; }
  uint64_t work_address() const { return uint64_t(work_hi_) << 32 | work_lo_; }
  // The ucode ids the last load message marked loaded.
  uint32_t loaded_ids() const { return loaded_ids_; }
  // Images the SMU refuses to load (bit n: ucode id n).
  uint32_t refused_ids = 0;
  // The firmware runs but never raises its flag.
  bool flag_never_set = false;

  // The graphics and memory levels the firmware runs (-1: DPM off or no
  // table, the clocks the video BIOS set).
  int sclk_level() const { return level_of(config_.sclk_levels, sclk_dpm_, sclk_mask_); }
  int mclk_level() const { return level_of(config_.mclk_levels, mclk_dpm_, mclk_mask_); }

  // The die temperature the thermal status reports, degrees (from then on
  // in place of the one that follows the engines' load).  Rising to the
  // high limit of the thermal interrupt register (bits 8-15) raises the
  // legacy source 230, falling below its low limit (bits 16-23) 231, each
  // unless its mask bit (24 high, 25 low) is set.
  void set_temperature(uint32_t degrees);
  uint32_t thermal_vectors() const { return thermal_vectors_; }

 private:
  bool temperature_set_ = false;
  uint32_t temperature_ = 0, thermal_vectors_ = 0;
  int level_of(const Config::Levels& l, bool dpm, uint32_t mask) const;
  uint32_t clock_of(const Config::Levels& l, int level, uint32_t bios) const;
  void message(uint16_t id);
  void load_firmware();
  bool auto_increment() const;
  bool active() const;
  bool image_tagged() const;
  bool image_is_engines(uint16_t ucode, uint64_t address, uint32_t size) const;
  void note_start(bool reset);

  Gpu& gpu_;
  Config config_;
  uint32_t window0_index_ = 0;   // Vuzera's window 0 (the board maps only window 11)
  std::vector<uint8_t> sram_;
  std::map<uint16_t, uint32_t> answers_;
  std::vector<Message> messages_;
  std::vector<SramWrite> sram_writes_;
  std::vector<uint8_t> toc_;
  uint32_t toc_hi_ = 0, toc_lo_ = 0, work_hi_ = 0, work_lo_ = 0;
  uint32_t stopped_pc_ = 0;
  uint32_t upload_start_ = ~0u, upload_end_ = 0;
  bool was_running_ = false;
  uint32_t loaded_ids_ = 0;
  bool sclk_dpm_ = false, mclk_dpm_ = false;
  uint32_t sclk_mask_ = 0, mclk_mask_ = 0;   // 0: never set, every level
};

}  // namespace sim
