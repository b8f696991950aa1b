// The display microcontroller (DMCUB) as the DMUB service drives it: held
// in reset until the driver releases it, it boots when its instruction
// window holds a firmware with the model tag (or the security processor
// loaded one), then shows its boot status in scratch 0, consumes the inbox1
// ring when the write pointer moves (answering panel-control queries in the
// command's own slot and DP AUX accesses with an outbox1 reply, keeping
// the PSR and ABM state of the panel commands), writes one
// trace entry per command into the outbox0 ring, and acknowledges GPINT
// commands (stop: 0xDEADDEAD in scratch 7).
//
// Its registers are those of the shared register header, at DCE segment 2;
// memory is reached through the windows the driver programmed: cache
// windows 0 to 7, region 4 (0x80000000) and region 5 (0xA0000000), each
// translated to the hub's physical view the memory callback resolves.
// From DCN 3.0 on the windows above 1 carry GPU addresses, which the model
// translates with its framebuffer location registers.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/gpu/register_file.h"

namespace sim {

class DmubModel {
 public:
  // Host bytes of [phys, phys + len) in the hub's physical view, or null.
  using Memory = std::function<uint8_t*(uint64_t phys, uint64_t len)>;

  struct Config {
    int asic = 1;                 // the service's generation code (1 DCN 2.0 ... 7 DCN 3.1)
    bool present = true;          // the pipe fuse register shows a DMCUB
    uint64_t fb_location_base = 0;   // what the hub's framebuffer location registers hold (bytes)
    uint64_t fb_offset = 0;
    // When set, what the framebuffer location registers read (bytes), live:
    // a board whose memory controller the driver programs after the model
    // was made.
    std::function<void(uint64_t* base, uint64_t* offset)> fb_location;
  };
  struct Faults {
    bool never_boots = false;     // a valid image, but the boot status never shows
    int boot_polls = 0;           // reads of scratch 0 that still show 0 after boot
    bool inbox_stalled = false;   // commands are never consumed
    bool gpint_silent = false;    // GPINT commands are never acknowledged
    bool phy_init_pending = false;   // scratch 10 stays non-zero (DCN 2.1)
    uint8_t aux_result = 0;       // result of every AUX reply
  };

  DmubModel(RegisterFile& regs, Memory memory, Config config);

  Faults& faults() { return faults_; }
  // The security processor loaded the instruction window (the driver does
  // not use the back door then).
  void set_psp_loaded(bool tag_ok) { psp_loaded_ = true; psp_tag_ok_ = tag_ok; }
  // The chip lost power: the firmware stopped, the security processor's
  // copy and what the firmware held (streams, panel features) are gone.
  void power_lost();
  // Data an AUX read returns (cut to the requested length).
  void set_aux_read_data(std::vector<uint8_t> d) { aux_data_ = std::move(d); }
  void set_backlight(uint32_t level) { backlight_ = level; }
  // What panel-control replies report: the status flags (bit 0 backlight
  // on, bit 1 panel powered) and the PWM control, period and reference
  // divider the firmware holds (a hardware init replaces them with what it sent).
  void set_panel_status(uint8_t flags) { panel_status_ = flags; }
  void set_panel_pwm(uint32_t cntl, uint32_t period, uint32_t ref_div) {
    pwm_[0] = cntl;
    pwm_[1] = period;
    pwm_[2] = ref_div;
  }
  // The board firmware behind the VBIOS command (type 0x80): sub-type and
  // the payload (command byte 4 on), which the firmware may answer in place.
  // Without it the command is only traced.
  void on_vbios(std::function<void(uint8_t sub_type, uint8_t* payload, uint32_t bytes)> f) { vbios_ = std::move(f); }
  // Writes a trace entry as the firmware would.
  bool push_trace(uint32_t code, uint32_t tick, uint32_t p0, uint32_t p1);
  // Writes an outbox1 entry as the firmware would.
  bool push_outbox1(const uint8_t entry[64]);

  // The panel features the firmware runs for the Display Core: panel self
  // refresh (PSR commands, type 0x40: version, settings, enable, disable,
  // level; its state answered to GPINT 7) and the adaptive backlight (ABM
  // commands, type 0x42: configuration, pipe, backlight, level, fractional
  // PWM).  PSR becomes active only with a supported version and its
  // settings copied.
  struct PanelFeatures {
    bool psr_version_set = false;
    uint32_t psr_version = 0xFFFFFFFF;   // 0: version 1
    bool psr_settings = false;            // copy settings taken
    uint8_t psr_otg = 0xFF, psr_digbe = 0xFF, psr_aux = 0xFF;
    uint16_t psr_level = 0;
    bool psr_active = false;
    uint32_t psr_enables = 0;             // enable commands that made PSR active
    bool abm_config = false;              // a configuration table was handed over
    int abm_otg = -1;                     // the pipe the ABM drives (-1: none)
    uint32_t abm_level = 0;
    uint32_t backlight_pwm = 0;           // the last level set (16.16)
    uint32_t backlight_ramp = 0;
    uint32_t backlight_sets = 0;
    uint32_t pwm_frac = 0;
  };
  const PanelFeatures& panel_features() const { return panel_features_; }

  // --- What the driver did ---------------------------------------------------------
  bool running() const { return running_; }
  int boots() const { return boots_; }
  const std::vector<std::vector<uint8_t>>& commands() const { return commands_; }
  uint32_t stream_mask() const { return stream_mask_; }
  int stops() const { return stops_; }
  uint32_t boot_options() const { return boot_options_; }   // scratch 14 at the last boot
  uint32_t dataout_acks() const { return dataout_acks_; }
  const std::vector<std::string>& trace() const { return trace_; }
  uint32_t dropped_outbox1() const { return dropped_outbox1_; }
  uint32_t reg(uint32_t rel) const;   // a register by its relative offset
  void set_reg(uint32_t rel, uint32_t v);

 private:
  uint32_t byte(uint32_t rel) const;
  void control_changed();
  void boot();
  void gpint(uint32_t value);
  void consume(uint32_t wptr);
  void handle(uint8_t* slot);
  void handle_psr(uint8_t sub, const uint8_t* slot);
  void handle_abm(uint8_t sub, const uint8_t* slot);
  uint8_t* fw_to_host(uint32_t addr, uint32_t len);
  uint64_t window_phys(uint64_t programmed, bool gpu_address) const;

  RegisterFile& regs_;
  Memory memory_;
  Config config_;
  Faults faults_;
  bool running_ = false;
  bool halted_ = false;     // stopped by GPINT
  bool psp_loaded_ = false, psp_tag_ok_ = false;
  int boot_polls_left_ = 0;
  bool boot_pending_ = false;
  int boots_ = 0;
  int stops_ = 0;
  uint32_t stream_mask_ = 0;
  uint32_t boot_options_ = 0;
  uint32_t timer_ = 0;
  uint32_t dataout_acks_ = 0;
  uint32_t dropped_outbox1_ = 0;
  uint32_t backlight_ = 0x8000;
  uint32_t pwm_[3] = {};
  uint8_t panel_status_ = 0x3;
  PanelFeatures panel_features_;
  std::vector<uint8_t> aux_data_;
  std::vector<std::vector<uint8_t>> commands_;
  std::vector<std::string> trace_;
  std::function<void(uint8_t, uint8_t*, uint32_t)> vbios_;
};

}  // namespace sim
