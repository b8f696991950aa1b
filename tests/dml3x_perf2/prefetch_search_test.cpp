// DCN 3.x performance calculation, prefetch and immediate-flip iteration:
// the search passes over the VStartup values at which a plane gets too few
// prefetch lines, and leaves the same calculation record, byte for byte, as
// when it schedules every VStartup in full: long waits before prefetch, a
// timing master without its own limit, a plane held at a low limit, no DPP
// clock, no time at the largest VStartup, flips, dynamic metadata and too
// little return bandwidth, on DCN 3.0 and 3.1.
#include <cstring>
#include <memory>
#include <string>

#include "tests/dml3x_perf2/prefetch_rig.h"

namespace pfsearch {

using orv::DML_PROJECT_DCN30;
using orv::DML_PROJECT_DCN31;

struct SearchCase {
  const char* name;
  uint32_t planes;
  bool dcc;
  void (*setup)(orv::dml_vba_vars& v);
  uint32_t min_end;  // the search tries at least up to this VStartup
};

// A wait before prefetch of about twenty lines (14.8 us each).
void long_wait(orv::dml_vba_vars& v) { v.TCalc = 300; }

const SearchCase kCases[] = {
    {"long wait", 1, false, long_wait, 25},
    {"long wait, DCC", 1, true, long_wait, 25},
    {"long wait, two planes", 2, false, long_wait, 25},
    {"master without its own limit", 2, false,
     [](orv::dml_vba_vars& v) {
       long_wait(v);
       v.BlendingAndTiming[1] = 0;
       v.MaxVStartupLines[0] = 0;
       v.MaxVStartupLines[1] = 30;
       v.MaximumMaxVStartupLines = 30;
     },
     25},
    {"plane held below enough lines", 2, false,
     [](orv::dml_vba_vars& v) {
       long_wait(v);
       v.MaxVStartupLines[1] = 16;
     },
     44},
    // A plane of few source lines fits at the first VStartup that gives it
    // two prefetch lines.
    {"few source lines", 1, false,
     [](orv::dml_vba_vars& v) {
       long_wait(v);
       v.PrefetchSourceLinesY[0] = 1;
       v.VInitPreFillY[0] = 1;
       v.MaxNumSwathY[0] = 1;
       v.SwathHeightY[0] = 1;
     },
     20},
    {"never enough lines", 1, false, [](orv::dml_vba_vars& v) { v.TCalc = 1000; }, 44},
    {"no DPP clock", 2, false, [](orv::dml_vba_vars& v) { v.DPPCLK[1] = 0; }, 44},
    {"flip asked", 1, true,
     [](orv::dml_vba_vars& v) {
       long_wait(v);
       v.ImmediateFlipSupport = true;
     },
     25},
    {"flip asked, too big", 1, true,
     [](orv::dml_vba_vars& v) {
       long_wait(v);
       v.ImmediateFlipSupport = true;
       v.ReadBandwidthLuma[0] = 1e9;
     },
     44},
    {"dynamic metadata", 1, false,
     [](orv::dml_vba_vars& v) {
       long_wait(v);
       v.DynamicMetadataEnable[0] = true;
       v.DynamicMetadataTransmittedBytes[0] = 4000;
     },
     25},
    {"no return bandwidth", 1, false,
     [](orv::dml_vba_vars& v) {
       long_wait(v);
       v.ReturnBW = 1;
     },
     44},
};

class Dml3xPrefetchSearch : public ::testing::Test {
 protected:
  void TearDown() override { orv::dml30_search_every_vstartup = false; }
};

TEST_F(Dml3xPrefetchSearch, passing_over_too_few_prefetch_lines_leaves_the_same_record) {
  for (orv::dml_project project : {DML_PROJECT_DCN30, DML_PROJECT_DCN31}) {
    for (const SearchCase& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (project == DML_PROJECT_DCN31 ? " (DCN 3.1)" : " (DCN 3.0)"));
      auto want = pfrig::lib_with(c.planes, project, c.dcc);
      auto got = pfrig::lib_with(c.planes, project, c.dcc);
      c.setup(want->vba);
      c.setup(got->vba);
      orv::dml30_search_every_vstartup = true;
      pfrig::run(orv::dml30_perf_prefetch, want.get());
      orv::dml30_search_every_vstartup = false;
      pfrig::run(orv::dml30_perf_prefetch, got.get());
      EXPECT_GE(want->vba.VStartupLines, c.min_end);
      EXPECT_EQ(got->vba.VStartupLines, want->vba.VStartupLines);
      EXPECT_EQ(got->vba.PrefetchModeSupported, want->vba.PrefetchModeSupported);
      EXPECT_EQ(0, std::memcmp(&got->vba, &want->vba, sizeof got->vba));
      if (std::string(c.name) == "few source lines") {
        EXPECT_TRUE(want->vba.PrefetchModeSupported);
        EXPECT_LT(want->vba.DestinationLinesForPrefetch[0], 3);
      }
    }
  }
}

// The position after the scaler counts in the lines before prefetch: a
// 4:2:0 output starts a line later, so the search fits one VStartup later.
TEST_F(Dml3xPrefetchSearch, a_420_output_fits_one_vstartup_later) {
  for (orv::dml_project project : {DML_PROJECT_DCN30, DML_PROJECT_DCN31}) {
    SCOPED_TRACE(static_cast<int>(project));
    auto rgb = pfrig::lib_with(1, project);
    auto yuv = pfrig::lib_with(1, project);
    long_wait(rgb->vba);
    long_wait(yuv->vba);
    yuv->vba.OutputFormat[0] = orv::DML_OUTPUT_420;
    pfrig::run(orv::dml30_perf_prefetch, rgb.get());
    pfrig::run(orv::dml30_perf_prefetch, yuv.get());
    ASSERT_TRUE(rgb->vba.PrefetchModeSupported);
    ASSERT_TRUE(yuv->vba.PrefetchModeSupported);
    EXPECT_EQ(yuv->vba.DSTYAfterScaler[0], rgb->vba.DSTYAfterScaler[0] + 1);
    EXPECT_EQ(yuv->vba.VStartupLines, rgb->vba.VStartupLines + 1);
  }
}

}  // namespace pfsearch
