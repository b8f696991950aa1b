// The display manager's DRM AUX channel over the DCE AUX engine and a DP
// sink model: what each sink answer becomes for the DRM helpers, and the
// ZuveDaza capability of DisplayPort sinks, which reads the sink's DPCD.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_caps.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "tests/dc/ddc_aux_rig.h"

namespace dmmst {
namespace {

using Fault = sim::DpSink::Fault;
constexpr u8 kNativeWrite = sim::DpSink::kNativeWrite, kNativeRead = sim::DpSink::kNativeRead,
             kI2cRead = sim::DpSink::kI2cRead, kI2cWrite = sim::DpSink::kI2cWrite;
using namespace orv;

class DmMstAux : public ddcaux::DdcAuxTest {
 protected:
  // One message through the channel: the result and what the board got.
  int transfer(u8 request, u32 address, u8* buf, u32 size, u8* reply, std::string* board) {
    int r = 0;
    *reply = 0xEE;
    *board = on_board([&] { r = dm_dp_aux_transfer_payload(ddc, request, address, buf, size, reply); });
    return r;
  }
};

TEST_F(DmMstAux, sink_answers_map_to_helper_results) {
  struct Case {
    const char* name;
    u8 request;
    Fault fault;
    int short_len;
    int result;
    u8 reply;
    const char* line;   // expected on the board, or null for a quiet transfer
  } cases[] = {
      {"native write acked", kNativeWrite, Fault::kNone, 0, 4, 0, nullptr},
      {"native read acked", kNativeRead, Fault::kNone, 0, 4, 0, nullptr},
      {"i2c read acked", kI2cRead, Fault::kNone, 0, 4, 0, nullptr},
      {"timeout", kNativeRead, Fault::kTimeout, 0, -110, 0xEE, "zeduve: [drm] zeduve: DP AUX transfer fail:3\n"},
      {"native nack", kNativeRead, Fault::kNativeNack, 0, 0, 1, "AUX reply command not ACK: 0x01."},
      {"native defer", kNativeWrite, Fault::kNativeDefer, 0, 0, 2, "AUX reply command not ACK: 0x02."},
      // The engine hands an unknown reply code on as the reply.
      {"invalid reply", kNativeRead, Fault::kInvalidNative, 0, 0, 3, "AUX reply command not ACK: 0x03."},
      {"i2c write acked", kI2cWrite, Fault::kNone, 4, 4, 0, nullptr},
  };
  sink.load(0x100, {1, 2, 3, 4});
  lines[0].eeprom.data = edid(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.script.clear();
    if (c.fault != Fault::kNone) sink.add(c.fault, 1, c.short_len);
    sink.i2c_write_limit = c.short_len ? static_cast<size_t>(c.short_len) : 16;
    u8 buf[4] = {9, 8, 7, 6};
    u8 reply = 0;
    std::string board;
    const u32 address = (c.request & kNativeWrite) ? 0x100 : 0x50;
    const int r = transfer(c.request, address, buf, sizeof(buf), &reply, &board);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(reply, c.reply);
    if (c.line) EXPECT_NE(board.find(c.line), std::string::npos) << board;
    else EXPECT_EQ(board.find("zeduve: [drm] zeduve:"), std::string::npos) << board;
    // What moved: a native write lands in the DPCD, reads fill the buffer.
    if (c.result > 0 && c.request == kNativeWrite) EXPECT_EQ(sink.dpcd[0x100], 9);
    if (c.result > 0 && c.request == kNativeRead) EXPECT_EQ(buf[0], 1);
    sink.load(0x100, {1, 2, 3, 4});
  }
}

TEST_F(DmMstAux, oversized_or_unrouted_messages_never_reach_the_engine) {
  u8 big[20] = {};
  u8 reply = 0;
  std::string board;
  EXPECT_EQ(transfer(kNativeRead, 0x100, big, sizeof(big), &reply, &board), -7);
  EXPECT_TRUE(sink.trace.empty());
  // A channel without a DDC service reports a busy engine.
  int r = 0;
  board = on_board([&] { r = dm_dp_aux_transfer_payload(nullptr, kNativeRead, 0x100, big, 4, &reply); });
  EXPECT_EQ(r, -16);
  EXPECT_NE(board.find("DP AUX transfer fail:5\n"), std::string::npos) << board;
}

}  // namespace
}  // namespace dmmst
