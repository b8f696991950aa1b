// Rig of the DCN 3.0 mode-support tests: an instance with the Ziza 10
// records, validated for a list of pipes through the library's entry point,
// so that every stage has left its results in the calculation record.  A
// stage test then changes a few inputs and runs the stage again on its own.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_ms.h"
#include "tests/dml/dml_fixture.h"

namespace msrig {

constexpr uint32_t kStates = 5;  // the Ziza 10 bounding box

// Pipes on their own timing generators, numbered in order.
inline std::vector<orv::dml_pipe_params> own_timings(std::vector<orv::dml_pipe_params> pipes) {
  for (size_t i = 0; i < pipes.size(); ++i) pipes[i].pipe.dest.otg_inst = static_cast<uint8_t>(i);
  return pipes;
}

inline std::unique_ptr<orv::display_mode_lib> validated(
    const std::vector<orv::dml_pipe_params>& pipes, uint32_t* level = nullptr) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN30);
  const uint32_t l =
      orv::dml_get_voltage_level(lib.get(), pipes.data(), static_cast<uint32_t>(pipes.size()));
  if (level) *level = l;
  return lib;
}

// One 1080p60 plane: supported in every state, with both variants.
inline std::unique_ptr<orv::display_mode_lib> baseline() {
  return validated({dmlfix::pipe_1080p60()});
}

}  // namespace msrig
