// Rig of the DCN 3.1 mode-support tests: an instance with the Ziza 10
// records under the DCN 3.1 project, validated for a list of pipes through
// the library's entry point so that every stage has left its results in the
// calculation record.  A test then changes a few inputs and runs a stage or
// the whole calculation again.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_ms.h"
#include "tests/dml/dml_fixture.h"

namespace ms31 {

constexpr uint32_t kStates = 5;  // the Ziza 10 bounding box

inline std::unique_ptr<orv::display_mode_lib> validated(
    const std::vector<orv::dml_pipe_params>& pipes, uint32_t* level = nullptr) {
  auto lib = std::make_unique<orv::display_mode_lib>();
  std::memset(lib.get(), 0, sizeof *lib);
  orv::dml_ip_params ip = dmlfix::ziza10_ip();
  ip.maximum_dsc_bits_per_component = 12;
  const orv::dml_soc_bounding_box soc = dmlfix::ziza10_soc();
  orv::dml_init_instance(lib.get(), &soc, &ip, orv::DML_PROJECT_DCN31);
  const uint32_t l =
      orv::dml_get_voltage_level(lib.get(), pipes.data(), static_cast<uint32_t>(pipes.size()));
  if (level) *level = l;
  return lib;
}

inline std::unique_ptr<orv::display_mode_lib> baseline(uint32_t* level = nullptr) {
  return validated({dmlfix::pipe_1080p60()}, level);
}

}  // namespace ms31
