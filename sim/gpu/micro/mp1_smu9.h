// The SMU 9 firmwares of the Zeda boards as the MP1 model runs them: the
// Zeda10 firmware's level-index messages and the Zeda12 and Zeda20
// firmwares' frequency messages (clock id in bits 16-31), the level tables
// they answer, the limits and display requests the driver sets, and the
// sensors they report.  The shared operations (feature masks, table
// addresses and transfers) stay with the MP1 model's generic answers.
#pragma once

#include <stdint.h>

#include <map>
#include <vector>

#include "sim/gpu/micro/mp1_model.h"

namespace sim {

class Smu9Firmware : public Mp1Firmware {
 public:
  enum class Chip { Zeda10, Zeda12, Zeda20 };
  explicit Smu9Firmware(Chip chip);

  bool answer(Mp1Model& mp1, uint32_t chip_msg, uint32_t generic, uint32_t arg, uint32_t* reply,
              uint32_t* response) override;
  const char* name(uint32_t chip_msg) const override;

  Chip chip() const { return chip_; }

  // The limits the driver set, by firmware clock: Zeda12 and Zeda20 by
  // clock id (the frequencies in MHz); Zeda10 by its index messages' clock
  // (kZeda10Gfxclk, kZeda10Uclk, kZeda10Socclk: level indexes).
  static constexpr uint32_t kZeda10Gfxclk = 0, kZeda10Uclk = 1, kZeda10Socclk = 2;
  static constexpr uint32_t kUnset = ~0u;
  struct Limits {
    uint32_t soft_min = kUnset, soft_max = kUnset, hard_min = kUnset;
  };
  std::map<uint32_t, Limits> limits;
  // The level tables of the Zeda12 and Zeda20 firmwares (MHz), by clock id,
  // with their DC-mode maximum.
  struct Levels {
    std::vector<uint32_t> mhz;
    uint32_t dc_max = 0;
  };
  std::map<uint32_t, Levels> levels;
  // Where a clock runs now under the graphics engine's load (%): idle, the
  // lowest level that meets its soft (or hard) minimum; working, the
  // highest its soft maximum allows (Zeda12 and Zeda20 in MHz, Zeda10 as a
  // level index of `zeda10_levels`).
  uint32_t current(uint32_t clock, uint32_t load = 0) const;
  // Zeda10's level counts by index clock (the driver's table holds the
  // frequencies; the firmware only counts them).
  std::map<uint32_t, uint32_t> zeda10_levels = {{kZeda10Gfxclk, 8}, {kZeda10Uclk, 4}, {kZeda10Socclk, 8}};

  // A display's clock need: {clock, MHz} in arrival order (Zeda10: its
  // display-clock index 0 DCEFCLK .. 3 PHYCLK; Zeda12/20: the hard minimum
  // of a display clock id, 6 DCEFCLK .. 9 PHYCLK).
  struct DisplayRequest {
    uint32_t clock, mhz;
  };
  std::vector<DisplayRequest> display_requests;
  uint32_t displays = kUnset;            // NumOfDisplays
  uint32_t workload_mask = 0;            // SetWorkloadMask
  uint32_t deep_sleep_dcefclk = 0;       // SetMinDeepSleepDcefclk (MHz)
  uint32_t uclk_fast_switch = kUnset;    // SetUclkFastSwitch
  uint32_t fan_target = 0;               // SetFanTemperatureTarget
  uint32_t unloads = 0;                  // PrepareMp1ForUnload / ForShutdown / ForReset
  uint32_t gfxoff_allowed = 0;           // AllowGfxOff minus DisallowGfxOff
  // BACO (Zeda20): EnterBaco puts the chip in BACO and sets the status bit
  // of the NBIF BACO control register (segment 2, 0x10B, bit 8); ExitBaco
  // clears it.  The argument of each entry, and the count of data-fabric
  // flushes asked before BACO.
  static constexpr uint32_t kMsgEnterBaco = 0x25, kMsgExitBaco = 0x58, kMsgBacoFlushDf = 0x60;
  static constexpr uint32_t kBacoCntl = 0x10B, kBacoCntlSegment = 2, kBacoStatusBit = 1u << 8;
  std::vector<uint32_t> baco_entries;    // EnterBaco arguments, in order
  uint32_t baco_exits = 0, baco_df_flushes = 0;
  // The sensors: temperatures (degrees), package power (W), activity (%),
  // fan (RPM) and the GFX clock (MHz).
  uint32_t hotspot = 62, hbm = 58, package_power = 95, gfx_activity = 15, fan_rpm = 1650, gfxclk = 1200;
  // Those values are the idle ones: while the graphics engine works (Zeda
  // 10), the activity, package power (up to the power limit) and hotspot
  // temperature rise with its load, and the thermal block's status register
  // reads the die temperature that follows it (installed at the first
  // message the running firmware answers).
  // Zeda 12 and 20 send their sensors in the metrics table: the clocks'
  // current levels (`current`), the average GFX clock, the activity, the
  // power (up to the power limit) and the temperatures (up to 25 degrees
  // more) follow the load from the board's idle fields.
  bool thermal_hooked = false;
  void fill_metrics(Mp1Model& mp1, std::vector<uint8_t>* metrics) const override;
  uint32_t serial_top = 0x11223344, serial_bottom = 0x55667788;

 private:
  Chip chip_;
};

// The firmware of a Zeda board, installed on its MP1 model with the
// board's versions, table sizes and level tables; it runs once the
// security processor loaded the SMC image.
void load_smu9_board(Mp1Model& mp1, Smu9Firmware::Chip chip);
// The same for Daded's SMU10 firmware, which the platform started: its
// versions, the DPM clock table (table 4) and the clock answers.
void load_smu10_board(Mp1Model& mp1);

}  // namespace sim
