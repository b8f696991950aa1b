// What the BIOS parser tests share: a parser over an image built from data
// tables, run on a simulated machine's thread (the parser allocates), with
// the board lines it logged.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "sim/fixtures/dc_bios_tables.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace dcbios {

using namespace sim::fixtures;
using Tables = std::map<int, std::vector<uint8_t>>;

inline uint32_t gid(orv::graphics_object_id g) { return orv::dal_graphics_object_id_to_uint(g); }
inline orv::graphics_object_id make_id(uint32_t packed) {
  return orv::dal_graphics_object_id_init(packed & 0xFF, (packed >> 8) & 0xF, (packed >> 12) & 0xF);
}

// Runs fn on a fresh machine's thread with the driver and KMS debug lines on;
// returns the board lines.
inline std::vector<std::string> on_machine(orvtest::CallRef<void()> fn) {
  orvtest::Machine m;
  m.run_program([&] {
    const uint32_t mask = orv::drm_debug_mask;
    orv::drm_debug_mask = orv::DRM_UT_DRIVER | orv::DRM_UT_KMS;
    orv::console_set_level(8);
    fn();
    orv::drm_debug_mask = mask;
  });
  return m.board_lines();
}

inline bool has_line(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// A parser over an image (the image outlives it).
struct Parser {
  std::string image;
  orv::dc_context ctx{};
  orv::dc_bios* bios = nullptr;
  orv::dc_bios* create(const std::string& img, orv::dce_version v = orv::DCE_VERSION_11_0) {
    image = img;
    orv::bp_init_data init{&ctx, reinterpret_cast<const uint8_t*>(image.data())};
    bios = orv::dal_bios_parser_create(&init, v);
    return bios;
  }
  void destroy() { orv::dal_bios_parser_destroy(&bios); }
  const orv::dc_vbios_funcs* f() const { return bios->funcs; }
};

// A data table written field by field: header, then bytes at offsets.
inline std::vector<uint8_t> table(uint8_t frev, uint8_t crev, uint16_t size,
                                  orvtest::CallRef<void(sim::atom::DataTable&)> fill = {}) {
  sim::atom::DataTable t(frev, crev, size);
  if (fill) fill(t);
  return t.build();
}

}  // namespace dcbios
