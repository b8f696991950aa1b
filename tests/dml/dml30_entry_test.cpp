// DCN 3.x entry points: the project codes that install the DCN 3.0 and 3.1
// operations, and a recalculation through the getters' change test, which
// runs the system configuration, the pixel-clock adjustment and the pipe
// configuration of the generation.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "tests/dml/dml_fixture.h"

namespace dml30entry {

TEST(Dml30Entry, project_codes_select_their_operations) {
  const struct {
    orv::dml_project project;
    bool dcn31;
  } cases[] = {
      {orv::DML_PROJECT_DCN30, false},
      {orv::DML_PROJECT_DCN31, true},
      {orv::DML_PROJECT_DCN31_FPGA, true},
  };
  for (const auto& c : cases) {
    auto lib = dmlfix::ziza10_lib(c.project);
    SCOPED_TRACE(static_cast<int>(c.project));
    EXPECT_EQ(lib->funcs.recalculate, c.dcn31 ? orv::dml31_recalculate : orv::dml30_recalculate);
    EXPECT_EQ(lib->funcs.validate, c.dcn31 ? orv::dml31_mode_support : orv::dml30_mode_support);
    EXPECT_EQ(lib->funcs.rq_dlg_get_dlg_reg,
              c.dcn31 ? orv::dml31_rq_dlg_get_dlg_reg : orv::dml30_rq_dlg_get_dlg_reg);
    EXPECT_EQ(lib->funcs.rq_dlg_get_rq_reg,
              c.dcn31 ? orv::dml31_rq_dlg_get_rq_reg : orv::dml30_rq_dlg_get_rq_reg);
  }
}

// A 1080p pipe with its clocks chosen (voltage level 1); 1920 x 4 x 8 fits
// half of the 164 KB DET, 3840 x 4 x 8 does not.
orv::dml_pipe_params clocked_pipe(uint32_t width, bool interlaced = false) {
  orv::dml_pipe_params p = dmlfix::plane_pipe(width, 1080, width + 280, 1125, 148.5);
  p.pipe.dest.interlaced = interlaced;
  p.clks_cfg.voltage = 1;
  p.clks_cfg.dcfclk_mhz = 600;
  p.clks_cfg.socclk_mhz = 700;
  p.clks_cfg.dppclk_mhz = 400;
  return p;
}

TEST(Dml30Entry, recalculation_configures_the_pipes_of_each_generation) {
  const struct {
    orv::dml_project project;
    uint32_t width, swath_height, det_luma;
  } cases[] = {
      {orv::DML_PROJECT_DCN30, 1920, 8, 167936},
      {orv::DML_PROJECT_DCN30, 3840, 4, 167936},
      // DCN 3.1 splits 164 KB rounded up to 192 KB
      {orv::DML_PROJECT_DCN31, 1920, 8, 196608},
      {orv::DML_PROJECT_DCN31_FPGA, 3840, 4, 196608},
  };
  for (const auto& c : cases) {
    auto lib = dmlfix::ziza10_lib(c.project);
    const orv::dml_pipe_params p = clocked_pipe(c.width);
    // On a machine: the prefetch search may warn (without mode support the
    // DCN 3.1 calculation has no DCFCLK of the state to work with).
    dmlfix::on_machine([&] { orv::dml_recalculate_params(lib.get(), &p, 1); });
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.project) << " " << c.width);
    const orv::dml_vba_vars& v = lib->vba;
    // the system configuration ran first
    EXPECT_EQ(v.VoltageLevel, 1u);
    EXPECT_EQ(v.DCFCLK, 600.0);
    EXPECT_EQ(v.SOCCLK, 700.0);
    // No DISPCLK given: the level's largest (642 MHz), which the DCN 3.0 and
    // 3.1 performance calculations then replace with the DISPCLK they chose.
    EXPECT_EQ(v.DISPCLK, v.DISPCLK_calculated);
    EXPECT_NE(v.DISPCLK, 642.0);
    EXPECT_EQ(v.NumberOfActivePlanes, 1u);
    EXPECT_EQ(v.SwathHeightY[0], c.swath_height);
    EXPECT_EQ(v.SwathHeightC[0], 0u);
    EXPECT_EQ(v.DETBufferSizeY[0], c.det_luma);
    EXPECT_EQ(v.DETBufferSizeC[0], 0u);
  }
}

TEST(Dml30Entry, recalculation_adjusts_the_interlaced_pixel_clock) {
  for (bool ptoi : {false, true}) {
    auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN30);
    lib->ip.ptoi_supported = ptoi;
    const orv::dml_pipe_params p = clocked_pipe(1920, true);
    // On a machine: the prefetch search may warn about the doubled clock.
    dmlfix::on_machine([&] { orv::dml_recalculate_params(lib.get(), &p, 1); });
    EXPECT_EQ(lib->vba.PixelClockBackEnd[0], 148.5) << ptoi;
    EXPECT_EQ(lib->vba.PixelClock[0], ptoi ? 297.0 : 148.5) << ptoi;
  }
}

TEST(Dml30Entry, getters_recalculate_only_when_the_inputs_changed) {
  for (orv::dml_project project : {orv::DML_PROJECT_DCN30, orv::DML_PROJECT_DCN31}) {
    auto lib = dmlfix::ziza10_lib(project);
    // On a machine: the DCN 3.1 prefetch search may warn (no mode support
    // ran, so it has no DCFCLK of the state).
    auto get = [&](const orv::dml_pipe_params* pipes, uint32_t n) {
      dmlfix::on_machine([&] { orv::dml_get_wm_urgent(lib.get(), pipes, n); });
    };
    const orv::dml_pipe_params one[2] = {clocked_pipe(1920), clocked_pipe(1920)};
    get(one, 1);
    ASSERT_EQ(lib->vba.SwathHeightY[0], 8u);

    // The same inputs: the cached results stay.
    lib->vba.SwathHeightY[0] = 99;
    get(one, 1);
    EXPECT_EQ(lib->vba.SwathHeightY[0], 99u);

    // A changed pipe record recalculates.
    const orv::dml_pipe_params wide = clocked_pipe(3840);
    get(&wide, 1);
    EXPECT_EQ(lib->vba.SwathHeightY[0], 4u);

    // More pipes than cached recalculate too.
    lib->vba.SwathHeightY[0] = 99;
    get(one, 1);
    EXPECT_EQ(lib->vba.SwathHeightY[0], 8u);
    lib->vba.SwathHeightY[0] = 99;
    get(one, 2);
    EXPECT_NE(lib->vba.SwathHeightY[0], 99u);
  }
}

}  // namespace dml30entry
