// The scaler filter tables the DCN scalers load.  Only the two-tap table
// is built: the multi-tap sets are not part of this driver yet, so their
// getters give none and the scaler leaves that direction's coefficient
// RAM as it is (two-tap scaling uses the hard-coded coefficients).
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_scl_filters.h"

namespace orv {

namespace {

// Row k: (c, 0x1000 - c).
constexpr u16 kFirst2Tap[SCL_FILTER_64P_ROWS] = {
    0x1000, 0x1000, 0xFFC, 0xFF8, 0xFF0, 0xFE4, 0xFD8, 0xFC4, 0xFB0, 0xF98, 0xF7C, 0xF58, 0xF34, 0xF08, 0xED8, 0xEA4, 0xE68,
    0xE28,  0xDE4,  0xD98, 0xD44, 0xCEC, 0xC90, 0xC2C, 0xBC4, 0xB58, 0xAE8, 0xA74, 0x9FC, 0x980, 0x900, 0x880, 0x800,
};

struct Table2Tap {
  u16 v[SCL_FILTER_64P_ROWS * 2];
};

constexpr Table2Tap make_2tap() {
  Table2Tap t{};
  for (int k = 0; k < SCL_FILTER_64P_ROWS; ++k) {
    t.v[2 * k] = kFirst2Tap[k];
    t.v[2 * k + 1] = static_cast<u16>(0x1000 - kFirst2Tap[k]);
  }
  return t;
}

constexpr Table2Tap kFilter2Tap64p = make_2tap();

}  // namespace

const u16* get_filter_2tap_64p() { return kFilter2Tap64p.v; }
const u16* get_filter_3tap_64p(fixed31_32) { return nullptr; }
const u16* get_filter_4tap_64p(fixed31_32) { return nullptr; }
const u16* get_filter_5tap_64p(fixed31_32) { return nullptr; }
const u16* get_filter_6tap_64p(fixed31_32) { return nullptr; }
const u16* get_filter_7tap_64p(fixed31_32) { return nullptr; }
const u16* get_filter_8tap_64p(fixed31_32) { return nullptr; }

}  // namespace orv
