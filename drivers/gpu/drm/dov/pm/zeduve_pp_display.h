// The records the display code and the power managers exchange through
// the display slots of the power-management interface: the clock-voltage
// request, the sustainable clocks, the watermark clock ranges and the APU's
// DPM clock table.  Kept apart from the managers' own headers so that the
// Display Core can include them alone.
#pragma once

#include "include/kernel/types.h"

namespace orv {

// The display's clock request of display_clock_voltage_request.
struct pp_display_clock_request {
  u32 clock_type;          // zeduve_pp_clock_type, or 6 pixel, 7 PHY
  u32 clock_freq_in_khz;
};
inline constexpr u32 zeduve_pp_pixel_clock = 6, zeduve_pp_phy_clock = 7;

// The display's clock table of get_max_sustainable_clocks_by_dc (kHz).
struct pp_smu_nv_clock_table {
  u32 displayClockInKhz, dppClockInKhz, phyClockInKhz, pixelClockInKhz, dscClockInKhz, fabricClockInKhz,
      socClockInKhz, dcfClockInKhz, uClockInKhz;
};

// The display's watermark ranges (packed: 10-byte sets).
struct pp_smu_wm_set_range {
  u16 min_fill_clk_mhz, max_fill_clk_mhz;    // first pair
  u16 min_drain_clk_mhz, max_drain_clk_mhz;  // second pair
  u8 wm_inst, wm_type;
} __attribute__((packed));
static_assert(sizeof(pp_smu_wm_set_range) == 10);
struct pp_smu_wm_range_sets {
  u32 num_reader_wm_sets;
  pp_smu_wm_set_range reader_wm_sets[4];
  u32 num_writer_wm_sets;
  pp_smu_wm_set_range writer_wm_sets[4];
} __attribute__((packed));

// The clock record the display reads (get_dpm_clock_table): each entry
// {frequency MHz, voltage}.
struct smu_apu_dpm_clock {
  u32 freq, vol;
};
struct smu_apu_dpm_clocks {
  smu_apu_dpm_clock dcef_clocks[8];
  smu_apu_dpm_clock soc_clocks[8];
  smu_apu_dpm_clock fclocks[4];
  smu_apu_dpm_clock mem_clocks[4];
  smu_apu_dpm_clock vclocks[8];
  smu_apu_dpm_clock dclocks[8];
};

}  // namespace orv
