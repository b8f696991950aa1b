// The CI power-tune defaults and the clock rules of the CI level builders.
#include "drivers/gpu/drm/dov/pm/powerkit/ci_smc_tables.h"

#include "include/kernel/printk.h"

namespace orv::pk {

namespace {

constexpr ci_power_tune_defaults kDefaults[4] = {
    // Set 1.
    {1, 15, 253, 25, 5, 55, {}, 0x70000,
     {140, 583, 585, 166, 128, 129, 139, 137, 134, 201, 202, 201, 77, 77, 77},
     {391, 391, 391, 455, 455, 455, 528, 528, 528, 614, 614, 614, 713, 713, 713}},
    // Set 2: every other board.
    {1, 15, 253, 25, 5, 45, {}, 0xB0000,
     {121, 595, 605, 174, 114, 128, 131, 134, 111, 200, 201, 201, 47, 77, 97},
     {380, 370, 384, 444, 435, 445, 518, 512, 515, 605, 602, 597, 707, 709, 692}},
    // Set 3.
    {1, 15, 253, 25, 5, 20, {}, 0x65062,
     {46, 0, 0, 136, 0, 0, 114, 96, 81, 167, 121, 107, 144, 189, 121},
     {535, 535, 535, 578, 578, 578, 617, 617, 617, 673, 673, 673, 713, 713, 713}},
    // Set 4.
    {1, 15, 253, 25, 5, 20, {}, 0xB0000,
     {46, 0, 0, 136, 0, 0, 114, 96, 81, 167, 121, 107, 144, 189, 121},
     {535, 535, 535, 578, 578, 578, 617, 617, 617, 673, 673, 673, 713, 713, 713}},
};

}  // namespace

const ci_power_tune_defaults* ci_power_tune_defaults_for(u16 pci_device) {
  switch (pci_device) {
    case 0x6640: case 0x6641: case 0x6646: case 0x6647: return &kDefaults[0];
    case 0x67B1: case 0x67BA: return &kDefaults[2];
    case 0x67B0: case 0x67B8: return &kDefaults[3];
    default: return &kDefaults[1];
  }
}

u8 ci_get_sleep_divider_id_from_clock(u32 sclk) {
  constexpr u32 kMinStutterClock = 800;
  if (sclk < kMinStutterClock) {
    pr_info("zeduve: [powerkit] Engine clock can't satisfy stutter requirement!\n");
    return 0;
  }
  if (sclk > 25599) return 5;
  u8 d = 4;
  while (d > 0 && (sclk >> d) < kMinStutterClock) d--;
  return d;
}

u8 ci_get_mclk_frequency_ratio(u32 mclk, bool gddr5) {
  if (gddr5 && mclk > 40000) {
    if (mclk < 65000) return 0;
    if (mclk > 135000) return 15;
    return u8((mclk - 60000) / 5000);
  }
  if (gddr5) return mclk < 12500 ? 0 : u8((mclk - 10000) / 2500);
  if (mclk < 10000) return 0;
  if (mclk > 79999) return 15;
  return u8((mclk - 10000) / 5000 + 1);
}

}  // namespace orv::pk
