// DMUB AUX transfers of the Display Core object on the DMCUB model: the
// command the firmware receives for I2C-over-AUX and native requests.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "tests/dc/dmub_rig.h"

namespace dc_object_dmub_aux {

using dmubrig::Rig;

// Fixture that joins a Display Core object with one link to the simulated firmware service. A test
// builds a Rig, hands it to wrap(), and can then issue transfers through dc, since wrap() sets the
// handle that TearDown destroys.
class DcObjectDmubAux : public dmubrig::DmubMachineTest {
 protected:
  orv::dc_context ctx{};
  orv::dc dc{};
  orv::dc_link link{};
  orv::dc_dmub_srv* handle = nullptr;

  // Link index 0 resolves to a link whose DDC line is 3, so the two numbers cannot be confused in
  // the command. The service must have finished its auto load before the handle is created on it.
  void wrap(Rig& rig) {
    dc.ctx = &ctx;
    ctx.dc = &dc;
    link.ddc_hw_inst = 3;
    dc.links[0] = &link;
    dc.link_count = 1;
    machine.run_program([&] {
      ASSERT_EQ(rig.start(sim::fixtures::DmubFw{}, 0x010B0000), orv::DMUB_STATUS_OK);
      ASSERT_EQ(orv::dmub_srv_wait_for_auto_load(&rig.srv, 1000), orv::DMUB_STATUS_OK);
      handle = orv::dc_dmub_srv_create(&dc, &rig.srv);
      ASSERT_NE(handle, nullptr);
      ctx.dmub_srv = handle;
    });
  }
  void TearDown() override {
    machine.run_program([&] { orv::dc_dmub_srv_destroy(&handle); });
  }
};

TEST_F(DcObjectDmubAux, requests_reach_the_firmware_as_aux_access_commands) {
  Rig rig(1);
  wrap(rig);
  struct Case {
    bool i2c, write, mot;
    orv::u8 action;
  };
  // For I2C a read gives 0x10 and a write 0x00, and mot adds 0x40, so a read with mot is 0x50.
  // Native requests give 0x80 or 0x90, and the last case shows that mot leaves them unchanged.
  const Case cases[] = {{true, false, true, 0x50},  {true, false, false, 0x10}, {true, true, true, 0x40},
                        {true, true, false, 0x00},  {false, true, false, 0x80}, {false, false, false, 0x90},
                        {false, true, true, 0x80}};
  orv::u8 data[16];
  for (int i = 0; i < 16; ++i) data[i] = static_cast<orv::u8>(0xA0 + i);
  for (const Case& c : cases) {
    const size_t before = rig.model->commands().size();
    const orv::dc_dmub_aux_payload payload = {
        .i2c_over_aux = c.i2c, .write = c.write, .mot = c.mot, .address = 0x50, .length = 16, .data = data};
    bool ok = false;
    machine.run_program([&] { ok = orv::dc_process_dmub_aux_transfer_async(&dc, 0, &payload); });
    ASSERT_TRUE(ok);
    ASSERT_EQ(rig.model->commands().size(), before + 1);
    const std::vector<uint8_t>& cmd = rig.model->commands().back();
    ASSERT_GE(cmd.size(), 28u);
    EXPECT_EQ(cmd[0], 0x46);
    EXPECT_EQ(cmd[3] & 0x3F, 0);  // no payload size
    EXPECT_EQ(cmd[4], 3);         // the link's DDC line
    EXPECT_EQ(cmd[5], c.action) << c.i2c << c.write << c.mot;
    EXPECT_EQ(cmd[6], 16);
    EXPECT_EQ(dmubrig::le32(&cmd[8]), 0x50u);
    // Data bytes travel only with writes.
    EXPECT_EQ(cmd[12], c.write ? 0xA0 : 0) << c.write;
    // The 16 data bytes fill cmd[12] to cmd[27], so the last one is 0xA0 + 15 = 0xAF.
    EXPECT_EQ(cmd[27], c.write ? 0xAF : 0) << c.write;
  }
}

}  // namespace dc_object_dmub_aux
