// Link-encoder test helpers both encoder generations' rigs use: link
// settings, the PHY-pattern request and the unpacking of the three 30-bit
// custom-symbol registers into their eight 10-bit symbols.
#pragma once

#include <vector>

#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"

namespace enctest {

inline orv::dc_link_settings link(orv::dc_lane_count lanes, orv::dc_link_rate rate) {
  orv::dc_link_settings s{};
  s.lane_count = lanes;
  s.link_rate = rate;
  return s;
}

inline orv::encoder_set_dp_phy_pattern_param pattern_param(orv::dp_test_pattern p, const orv::u8* bytes,
                                                            orv::u32 size, orv::dp_panel_mode mode) {
  orv::encoder_set_dp_phy_pattern_param param{};
  param.dp_phy_pattern = p;
  param.custom_pattern = bytes;
  param.custom_pattern_size = size;
  param.dp_panel_mode = mode;
  return param;
}

inline std::vector<orv::u32> unpack_symbols(orv::u32 s0, orv::u32 s1, orv::u32 s2) {
  return {s0 & 0x3FF, s0 >> 10 & 0x3FF, s0 >> 20 & 0x3FF, s1 & 0x3FF,
          s1 >> 10 & 0x3FF, s1 >> 20 & 0x3FF, s2 & 0x3FF, s2 >> 10 & 0x3FF};
}

}  // namespace enctest
