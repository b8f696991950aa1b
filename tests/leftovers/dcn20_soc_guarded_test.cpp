// The guarded entry of the DCN 2.0 bounding-box update: with memory states
// it rewrites the box exactly as the plain update does, with none it leaves
// the box untouched.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/dc/dcn20_pool_rig.h"

namespace leftovers_dcn20_soc {

class Dcn20SocGuarded : public dcn20pool::Dcn20PoolRig {};

TEST_F(Dcn20SocGuarded, rewrites_like_the_plain_update_and_ignores_an_empty_state_list) {
  orv::pp_smu_nv_clock_table t{};
  t.displayClockInKhz = 1200000;
  t.dppClockInKhz = 1200000;
  t.phyClockInKhz = 810000;
  t.socClockInKhz = 1100000;
  t.dcfClockInKhz = 1050000;
  t.fabricClockInKhz = 1100000;
  t.dscClockInKhz = 400000;
  t.uClockInKhz = 875000;
  unsigned int uclk[8] = {800000, 875000};
  ctx.asic_id.hw_internal_rev = 1;
  orv::dml_soc_bounding_box plain = orv::dcn20_soc_ziza10;
  orv::dml_soc_bounding_box guarded = orv::dcn20_soc_ziza10;
  orv::dml_soc_bounding_box empty = orv::dcn20_soc_ziza10;
  machine.run_program([&] {
    orv::dcn20_update_bounding_box(&dc, &plain, &t, uclk, 2);
    orv::dcn20_update_bounding_box_guarded(&dc, &guarded, &t, uclk, 2);
    orv::dcn20_update_bounding_box_guarded(&dc, &empty, &t, uclk, 0);
  });
  // Two states from the SMU: state 1 at 875 MHz memory is 14000 MT/s.
  ASSERT_EQ(guarded.num_states, 2u);
  EXPECT_DOUBLE_EQ(guarded.clock_limits[1].dram_speed_mts, 14000.0);
  EXPECT_EQ(0, std::memcmp(&plain, &guarded, sizeof plain));
  EXPECT_EQ(0, std::memcmp(&empty, &orv::dcn20_soc_ziza10, sizeof empty));
}

}  // namespace leftovers_dcn20_soc
