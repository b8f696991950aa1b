// Rig of the DCN 3.x prefetch-iteration and watermark-stage tests: one or
// two 1080p60 planes recalculated on the Ziza 10 records at state 1 with
// DCFCLK 600 MHz, SOCCLK 700 MHz and DPPCLK 400 MHz (a machine catches the
// warnings), then prefetch mode 2 (the wait before prefetch is the urgent
// latency alone) and a few clocks fixed to round values, so that a case can
// re-run one stage on exactly the inputs it names.  A DCN 3.1 case switches
// the project of the recalculated record.
#pragma once

#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_perf.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_vba.h"
#include "tests/dml3x_perf/perf_rig.h"

namespace pfrig {

inline orv::dml_pipe_params clocked_pipe(uint8_t otg) {
  orv::dml_pipe_params p = dmlfix::plane_pipe(1920, 1080, 2200, 1125, 148.5, otg);
  p.clks_cfg.voltage = 1;
  p.clks_cfg.dcfclk_mhz = 600;
  p.clks_cfg.socclk_mhz = 700;
  p.clks_cfg.dppclk_mhz = 400;
  return p;
}

inline std::unique_ptr<orv::display_mode_lib> lib_with(uint32_t planes,
                                                       orv::dml_project project,
                                                       bool dcc = false) {
  std::vector<orv::dml_pipe_params> pipes;
  for (uint32_t i = 0; i < planes; ++i) {
    pipes.push_back(clocked_pipe(static_cast<uint8_t>(i)));
    pipes.back().pipe.src.dcc = dcc;
  }
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN30);
  dmlfix::on_machine(
      [&] { orv::dml_recalculate_params(lib.get(), pipes.data(), planes); });
  lib->project = project;
  orv::dml_vba_vars& v = lib->vba;
  v.PrefetchMode[v.VoltageLevel][v.maxMpcComb] = 2;
  v.DCFCLKDeepSleep = 100;
  v.DISPCLK = 600;
  v.MaxInterDCNTileRepeaters = 8;
  for (uint32_t k = 0; k < planes; ++k) v.DPPCLK[k] = 400;
  return lib;
}

// Runs a stage on a machine and returns what the machine printed.
inline std::vector<std::string> run(void (*stage)(orv::display_mode_lib*),
                                    orv::display_mode_lib* lib) {
  return dmlfix::on_machine([&] { stage(lib); });
}

inline bool warned_at(const std::vector<std::string>& lines, const char* place) {
  for (const std::string& l : lines)
    if (l.find("WARNING: at ") != std::string::npos && l.find(place) != std::string::npos)
      return true;
  return false;
}

}  // namespace pfrig
