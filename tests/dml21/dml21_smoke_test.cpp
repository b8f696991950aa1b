/*
 * Runs the DCN 2.1 voltage-level search on one 1080p60 pipe and expects level 0, printing state
 * 0's validation status otherwise.
 */
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/display_mode_vba_21.h"
#include "tests/dml/dml_fixture.h"

TEST(Dml21Smoke, runs) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN21);
  const orv::dml_pipe_params p = dmlfix::pipe_1080p60();
  const uint32_t level = orv::dml_get_voltage_level(lib.get(), &p, 1);
  EXPECT_EQ(level, 0u) << lib->vba.ValidationStatus[0];
}
