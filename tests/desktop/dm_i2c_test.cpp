// A program's I2C transfer over a connector's DDC line through the display
// manager's adapter, on a booted DCN board with the monitor on HDMI: two
// messages (the offset written, eight bytes read) read the monitor's EDID
// header; 256 messages, more than the Display
// Core's command counts, are refused before anything reaches the line.
#include <vector>

#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "include/drm/drm_connector.h"
#include "include/kernel/i2c.h"
#include "tests/desktop/dcn_desktop.h"

namespace dm_i2c_test {
namespace {

using dcn_desktop::Row;

class DmI2c : public dcn_desktop::DcnDesktop {};

TEST_F(DmI2c, a_transfer_reads_the_monitor_and_more_than_255_messages_are_refused) {
  boot_row(Row{"ziza10_hdmi", 0x731F, "HDMI-A-1"});
  int header = -1, too_many = -1, none = -1;
  uint8_t edid[8] = {};
  machine->run_kernel([&] {
    orv::zeduve_device* adev = dcn_desktop::booted_adev();
    ASSERT_NE(adev, nullptr);
    orv::zeduve_dm_connector* hdmi = nullptr;
    orv::drm_connector_list_iter iter;
    orv::drm_connector* conn;
    orv::drm_connector_list_iter_begin(orv::adev_to_drm(adev), &iter);
    drm_for_each_connector_iter(conn, &iter) {
      if (conn->connector_type == orv::DRM_MODE_CONNECTOR_HDMIA) hdmi = orv::to_zeduve_dm_connector(conn);
    }
    orv::drm_connector_list_iter_end(&iter);
    ASSERT_NE(hdmi, nullptr);
    ASSERT_NE(hdmi->i2c, nullptr);
    orv::i2c_adapter* adap = &hdmi->i2c->base;
    uint8_t offset = 0;
    orv::i2c_msg pair[2] = {{0x50, 0, 1, &offset}, {0x50, orv::I2C_M_RD, 8, edid}};
    header = orv::zeduve_dm_i2c_xfer(adap, pair, 2);
    uint8_t byte = 0;
    std::vector<orv::i2c_msg> reads(256, orv::i2c_msg{0x50, orv::I2C_M_RD, 1, &byte});
    too_many = orv::zeduve_dm_i2c_xfer(adap, reads.data(), 256);
    none = orv::zeduve_dm_i2c_xfer(adap, reads.data(), 0);
  });
  EXPECT_EQ(header, 2);
  const uint8_t want[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  EXPECT_EQ(0, memcmp(edid, want, sizeof want));
  EXPECT_EQ(too_many, -5);
  EXPECT_EQ(none, -5);
}

}  // namespace
}  // namespace dm_i2c_test
