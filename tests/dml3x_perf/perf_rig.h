// Rig of the DCN 3.0 performance tests: an instance with the Ziza 10
// records whose calculation record is filled by hand with a few planes, so
// that a stage can be run on exactly the inputs a case names.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_perf.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"
#include "tests/dml/dml_fixture.h"
#include "tests/support/call_ref.h"

namespace perfrig {

// Planes on their own timing, 1:1 scaling with 4 taps, 4:4:4 32 bpp, one
// DPP, no ODM, no DSC, no writeback; no down-spread or ramping margin; VCO
// 3650 MHz; one state whose largest DISPCLK is 1200 MHz.
inline std::unique_ptr<orv::display_mode_lib> lib_with_planes(uint32_t n, double pixel_clock) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN30);
  orv::dml_vba_vars& v = lib->vba;
  lib->soc.num_states = 1;
  v.NumberOfActivePlanes = n;
  v.VoltageLevel = 0;
  v.maxMpcComb = 0;
  v.MaxDCHUBToPSCLThroughput = 4;
  v.MaxPSCLToLBThroughput = 4;
  v.DISPCLKDPPCLKDSCCLKDownSpreading = 0;
  v.DISPCLKRampingMargin = 0;
  v.DISPCLKDPPCLKVCOSpeed = 3650;
  v.MaxDispclk[0] = 1200;
  for (uint32_t k = 0; k < n; ++k) {
    v.BlendingAndTiming[k] = k;
    v.PixelClock[k] = pixel_clock;
    v.PixelClockBackEnd[k] = pixel_clock;
    v.HRatio[k] = v.VRatio[k] = 1;
    v.HRatioChroma[k] = v.VRatioChroma[k] = 1;
    v.htaps[k] = v.vtaps[k] = 4;
    v.HTAPsChroma[k] = v.VTAPsChroma[k] = 4;
    v.SourcePixelFormat[k] = 1;
    v.DPPPerPlane[k] = 1;
    v.ODMCombineEnabled[k] = 0;
    v.DSCEnabled[k] = false;
    v.WritebackEnable[k] = false;
    v.HTotal[k] = 2200;
  }
  return lib;
}

// Runs fn on a machine in a fresh process (the one-time warnings are then
// still armed) and returns, as the exit code, how many warning lines named
// the given place.
[[noreturn]] inline void count_warnings_in_child(orvtest::CallRef<void()> fn, const char* place) {
  const auto lines = dmlfix::on_machine(fn);
  int n = 0;
  for (const std::string& l : lines)
    if (l.find("WARNING: at ") != std::string::npos && l.find(place) != std::string::npos) ++n;
  _exit(n);
}

}  // namespace perfrig
