// EDID over DDC through the I2C core: the segment pointer for blocks 2 and
// up, the tries per read, an absent adapter, and forcing.
#include <gtest/gtest.h>

#include "tests/edid/ddc_fixture.h"

using namespace orv;
using sim::fixtures::Bytes;

namespace {

using Ddc = edidtest::DdcDisplay;

// Four blocks: a base block and three CTA extensions.
Bytes four_blocks() {
  Bytes cta = sim::fixtures::cta_block({sim::fixtures::cta_video_block({16})});
  return sim::fixtures::join(sim::fixtures::base_block({}), {cta, cta, cta});
}

TEST_F(Ddc, blocks_two_and_up_send_the_segment_pointer) {
  Bytes e = four_blocks();
  e[3 * 128 + 50] = 0x5a;  // block 3 differs from block 1
  sim::fixtures::fix_checksums(e);
  probe(e);
  EXPECT_EQ(got, e);
  // Segment writes (0x30, write) and their bytes, in order.
  std::vector<int> segments;
  int addresses_30 = 0;
  for (size_t i = 0; i < bus.trace.size(); i++) {
    const auto& r = bus.trace[i];
    if (r.event == sim::I2cBus::Event::kAddress && r.byte == (0x30 << 1)) {
      addresses_30++;
      if (i + 1 < bus.trace.size()) segments.push_back(bus.trace[i + 1].byte);
    }
  }
  EXPECT_EQ(segments, (std::vector<int>{1, 1}));  // blocks 2 and 3 only
  EXPECT_EQ(addresses_30, 2);
}

// An adapter answering every transfer with one result, counting calls.
struct Fixed {
  static int result;
  static int calls;
  static int xfer(i2c_adapter*, i2c_msg*, int) {
    calls++;
    return result;
  }
  static u32 func(i2c_adapter*) { return I2C_FUNC_I2C; }
};
int Fixed::result = 0;
int Fixed::calls = 0;
constexpr i2c_algorithm kFixedAlgo = {.master_xfer = Fixed::xfer, .functionality = Fixed::func};

TEST_F(Ddc, reads_try_five_times_but_an_absent_adapter_once) {
  i2c_adapter fixed = {};
  strscpy(fixed.name, "fixed", sizeof(fixed.name));
  fixed.algo = &kFixedAlgo;
  run([&] { ASSERT_EQ(i2c_add_adapter(&fixed), 0); });
  show();
  u8 buf[128];
  Fixed::result = -5;
  Fixed::calls = 0;
  run([&] { EXPECT_EQ(drm_edid_probe_ddc_block(&fixed, buf, 0, 128), -1); });
  EXPECT_EQ(Fixed::calls, 5);
  Fixed::result = -6;
  Fixed::calls = 0;
  std::string board = run([&] { EXPECT_FALSE(drm_edid_probe_ddc(&fixed)); });
  EXPECT_EQ(Fixed::calls, 1);
  EXPECT_NE(board.find("drm: skipping non-existent adapter fixed\n"), std::string::npos) << board;
  // Blocks 0 and 1 are two messages, block 2 three.
  Fixed::result = 2;
  run([&] { EXPECT_EQ(drm_edid_probe_ddc_block(&fixed, buf, 1, 128), 0); });
  Fixed::result = 3;
  run([&] { EXPECT_EQ(drm_edid_probe_ddc_block(&fixed, buf, 2, 128), 0); });
  Fixed::result = 2;
  run([&] { EXPECT_EQ(drm_edid_probe_ddc_block(&fixed, buf, 2, 128), -1); });
  run([&] { i2c_del_adapter(&fixed); });
}

TEST_F(Ddc, forcing) {
  Bytes e = sim::fixtures::edid_laptop_panel();
  conn.force = DRM_FORCE_OFF;
  probe(e);
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(bus.trace.empty());  // the bus was not touched
  // No display: the probe's one-byte read fails, nothing more is read.
  conn.force = DRM_FORCE_UNSPECIFIED;
  bus.detach(0x50);
  probe(e);
  EXPECT_TRUE(got.empty());
  bus.attach(0x50, &eeprom.data_slave);
  conn.force = DRM_FORCE_ON;
  bus.trace.clear();
  probe(e);
  EXPECT_EQ(got, e);
}

}  // namespace
