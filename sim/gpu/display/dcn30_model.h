// The DCN 3.x display side of the GPU model (Roroze Zaruzor, Dara
// Zudivevo, Verozud, Redizav Uzuvivez, Doriv Urov, Vezudo Duro).
//
// The DCN 3.x blocks keep the DCN 2.0 register layout for everything the
// scan-out reads (the HUBP, DPP, MPC, OPP, OTG, DCCG, HUBBUB and DIG
// offsets of zeduve_regs_dcn20_*.h; the DCN 3.x headers only add registers
// and fields in free slots), so the board runs the DCN 2.0 hub and timing
// model and its renderer, and this model adds what the later engines do on
// their own:
// - the DMCUB (DmubModel) on the display segment, booted by the display
//   manager from the chip's firmware file; its framebuffer-location
//   registers mirror the frame-buffer start and the VRAM offset the driver
//   hands the service (the VRAM aperture base on a discrete board, the
//   VRAM base offset on an APU), so the windows the driver programs in
//   either form reach the service's buffer in VRAM;
// - the DMCUB's replies to the Display Core's commands (see dmub_model.h);
// - on the discrete chips (DCN 3.0, 3.02, 3.03), the SMU's display mailbox
//   of the DCN 3.0 clock manager (Dcn30SmuMailbox).
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

namespace sim {

class Gpu;
class DmubModel;
class RegisterFile;

// The SMU's display mailbox of the DCN 3.0 clock manager
// (zeduve_regs_clk_mgr_smu.h): a message id written to the message
// register is answered at once, the reply in the argument register and
// "OK" in the response register.  The board's DPM levels answer the level
// queries (index 0xFF: the count); hard minimums and maximums are kept and
// answered with the frequency set; every other message is acknowledged.
class Dcn30SmuMailbox {
 public:
  struct Clock {
    uint32_t id;                   // the message's clock id
    std::vector<uint16_t> levels;  // MHz, lowest first
  };
  explicit Dcn30SmuMailbox(RegisterFile& regs);
  Dcn30SmuMailbox(const Dcn30SmuMailbox&) = delete;
  Dcn30SmuMailbox& operator=(const Dcn30SmuMailbox&) = delete;

  // What the driver asked, in order: "msg 9 0x80000258" ...
  const std::vector<std::string>& trace() const { return trace_; }
  // The hard minimum last set for a clock id (0: none).
  uint32_t hard_min(uint32_t clk) const { return clk < 16 ? hard_min_[clk] : 0; }
  uint32_t displays() const { return displays_; }
  // The DPM table the board's SMU holds by default.
  static const std::vector<Clock>& board_clocks();
  // A board whose SMU gives these levels for one clock id (before boot).
  void set_levels(uint32_t clk, std::vector<uint16_t> levels);

 private:
  uint32_t answer(uint32_t msg, uint32_t arg);

  RegisterFile& regs_;
  std::vector<Clock> clocks_ = board_clocks();
  uint32_t hard_min_[16] = {};
  uint32_t displays_ = 0;
  std::vector<std::string> trace_;
};

// True for the chips whose board has a DCN 3.x display.
bool dcn3x_display(uint32_t chip);
// The service generation code of the chip's DMCUB (0: none).
int dcn3x_dmub_asic(uint32_t chip);

// The SMU's display mailbox of the DCN 3.01 and 3.1 clock managers on the
// APU boards (zeduve_regs_clk_mgr.h, messages of zeduve_regs_clk_mgr_smu.h):
// idle ("OK") when the driver comes, a message is answered at once with
// "OK"; the clock requests answer the frequency asked (MHz), the version
// query the board's SMU version; the transfer of the DPM clock table writes
// the board's table (four fabric and memory levels, 400 to 1333 MHz, with
// their DCFCLK, SOCCLK and voltages; DCN 3.1 adds display and DPP clocks
// up to 1200 MHz) at the GPU address the two address messages gave; the
// others are acknowledged.
class Dcn3xApuSmuMailbox {
 public:
  using Write = std::function<bool(uint64_t gpu_addr, const void* in, uint64_t bytes)>;
  Dcn3xApuSmuMailbox(RegisterFile& regs, bool dcn31, Write write);
  Dcn3xApuSmuMailbox(const Dcn3xApuSmuMailbox&) = delete;
  Dcn3xApuSmuMailbox& operator=(const Dcn3xApuSmuMailbox&) = delete;

  // What the driver asked, in order: "msg 4 0x258" ...
  const std::vector<std::string>& trace() const { return trace_; }
  // The last display clock asked (MHz; 0: none).
  uint32_t dispclk_mhz() const { return dispclk_mhz_; }
  // A board whose DCN 3.1 table enables these display and DPP clock levels
  // (MHz, at most eight; before boot).
  void set_display_levels(std::vector<uint16_t> levels) {
    if (!levels.empty() && levels.size() <= 8) display_levels_ = std::move(levels);
  }

 private:
  void transfer_dpm_table();

  RegisterFile& regs_;
  bool dcn31_;
  Write write_;
  uint64_t table_addr_ = 0;
  std::vector<uint16_t> display_levels_ = {600, 1200};
  uint32_t dispclk_mhz_ = 0;
  std::vector<std::string> trace_;
};

}  // namespace sim
