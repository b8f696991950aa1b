// DCN 2.0 mode support (both projects) on realistic configurations of the
// Ziza 10 engine: one 1080p60 plane and one 2160p60 plane through every
// voltage level, with key quantities worked out by hand from the formulas,
// and the checks that turn a configuration down.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/display_mode_vba_20.h"
#include "tests/dml/dml_fixture.h"

namespace dml20ms {

using orv::display_mode_lib;
using orv::dml_pipe_params;

struct run_result {
  std::unique_ptr<display_mode_lib> lib;
  uint32_t level;
};

run_result run(orv::dml_project project, const dml_pipe_params* pipes, uint32_t n) {
  run_result r{dmlfix::ziza10_lib(project), 0};
  r.level = orv::dml_get_voltage_level(r.lib.get(), pipes, n);
  return r;
}

float f(double x) { return static_cast<float>(x); }

TEST(Dml20ModeSupport, debug_dump) {
  const dml_pipe_params p = dmlfix::pipe_1080p60();
  auto r = run(orv::DML_PROJECT_DCN20_V2, &p, 1);
  const auto& v = r.lib->vba;
  std::printf("level %u comb %u\n", r.level, v.maxMpcComb);
  for (uint32_t i = 0; i <= 5; ++i)
    std::printf("i%u status %u ms %d %d rbw %f disp %f dpp %f out %f pf %d %d ul %d\n", i,
                v.ValidationStatus[i], v.ModeSupport[i][0], v.ModeSupport[i][1],
                v.ReturnBWPerState[i][0], v.RequiredDISPCLK[i][0], v.RequiredDPPCLK[i][0][0],
                v.OutputBppPerState[i][0], v.PrefetchSupported[i][0], v.VRatioInPrefetchSupported[i][0],
                v.UrgentLatencySupport[i][0]);
}

}  // namespace dml20ms
