// The display manager's EDID read for detection (through the connector's
// DRM EDID reader on its I2C adapter) and its synchronous AUX transfers
// through the DMUB, on a board with the display manager started.
#include <cstring>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/aux_engine.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_helpers.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst_glue.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_edid.h"
#include "include/kernel/i2c.h"
#include "include/kernel/workqueue.h"
#include "sim/fixtures/edid.h"
#include "tests/dc/dm_start_rig.h"
#include "tests/support/call_ref.h"

namespace dmhelpers_edid {
namespace {

using namespace orv;

// The display's EEPROM behind the connector's I2C adapter: the EDID bytes
// at 0x50 (segment 0 only), with the reads of each block counted.
struct Eeprom {
  std::vector<u8> bytes;
  bool absent = false;
  // Counts are indexed by EDID block number: 0 is the base block, 1 the CTA extension.
  int block_reads[4] = {};
  // Holds the start address set by the last write message. Reads do not advance it, so a reader
  // has to write the offset again before fetching another block.
  u8 offset = 0;
};
Eeprom eeprom;
int fake_xfer(i2c_adapter*, i2c_msg* msgs, int num) {
  if (eeprom.absent) return -5;
  for (int i = 0; i < num; ++i) {
    i2c_msg& m = msgs[i];
    // Messages to other addresses are skipped but still covered by the returned `num`, so the
    // caller sees the whole transfer as done.
    if (m.addr != 0x50) continue;
    if (!(m.flags & I2C_M_RD)) {
      eeprom.offset = m.buf[0];
      continue;
    }
    // Only a full 128-byte read starting on a block boundary is counted, so a short probe of a few
    // bytes leaves the counters alone. With a u8 offset the boundary is 0 or 128: offset 128 gives
    // 128 / 128 = 1, the extension.
    if (m.len == EDID_LENGTH && eeprom.offset % EDID_LENGTH == 0) ++eeprom.block_reads[(eeprom.offset / EDID_LENGTH) % 4];
    for (u16 j = 0; j < m.len; ++j) {
      // The sum is widened to size_t so that it cannot wrap like the u8 offset. Positions past the
      // stored bytes read as 0xFF.
      const size_t at = static_cast<size_t>(eeprom.offset) + j;
      m.buf[j] = at < eeprom.bytes.size() ? eeprom.bytes[at] : 0xFF;
    }
  }
  return num;
}
u32 fake_functionality(i2c_adapter*) { return I2C_FUNC_I2C; }
const i2c_algorithm kFakeAlgo = {.master_xfer = fake_xfer, .functionality = fake_functionality};

class DmHelpersBoard : public dmstart::DmStartBoard {
 protected:
  // Starts the display manager, hands `fn` the device and its first connector, then tears
  // everything down again. A failed ASSERT inside `fn` returns from `fn` only, so the teardown
  // below it still runs. Objects that `fn` creates on its stack are gone by then, so device
  // pointers to them must be reset before it returns.
  void with_dm(orvtest::CallRef<void(zeduve_device*, zeduve_dm_connector*)> fn) {
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr);
      ASSERT_EQ(dm_init(adev), 0);
      zeduve_dm_connector* ac = first_connector(adev);
      ASSERT_NE(ac, nullptr);
      fn(adev, ac);
      for (zeduve_dm_connector* c : connectors(adev)) c->dc_link->ddc = nullptr;
      zeduve_dm_irq_fini(adev);
      zeduve_dm_fini(adev);
      destroy_objects(adev);
      adev->mode_info.num_crtc = 6;
    });
  }
  // Returns null when the device has no connectors, which with_dm turns into a test failure.
  static zeduve_dm_connector* first_connector(zeduve_device* adev) {
    const std::vector<zeduve_dm_connector*> all = connectors(adev);
    return all.empty() ? nullptr : all[0];
  }
};

// A base block and a CTA extension; `bad_base` spoils the base block's
// checksum, `bad_cta` the extension's (which the DRM reader forgives).
std::vector<u8> monitor_edid(bool bad_base, bool bad_cta) {
  sim::fixtures::BaseBlock b;
  b.name = "ORV MONITOR";
  std::vector<u8> e =
      sim::fixtures::join(sim::fixtures::base_block(b), {sim::fixtures::cta_block({sim::fixtures::cta_hdmi_vsdb(0x1000, 60)})});
  // The last byte of each 128-byte block makes the block sum to 0 modulo 256. Flipping its lowest
  // bit shifts the sum by one, so the checksum fails while the content stays intact.
  if (bad_base) e[127] ^= 0x01;
  // Byte 255 is 128 + 127, the extension's own checksum, so the base block remains valid.
  if (bad_cta) e[255] ^= 0x01;
  return e;
}

TEST_F(DmHelpersBoard, local_edid_is_read_through_the_connectors_adapter_and_retried_on_a_bad_checksum) {
  struct Case {
    const char* name;
    bool absent, bad_base, bad_cta;
    dc_edid_status status;
    int attempts;      // base blocks that reached the sink's EDID
    bool error_line;   // "EDID err: ..."
    u32 length;
  };
  // A bad extension still delivers all 256 bytes, so the helper sees the EDID, rejects it and
  // tries again, three times in total, before logging the error. A bad base block or a missing
  // display yields no EDID at all: length 0 and no error line.
  const Case cases[] = {
      {"good", false, false, false, EDID_OK, 1, false, 256},
      {"extension_checksum_keeps_failing", false, false, true, EDID_BAD_CHECKSUM, 3, true, 256},
      {"base_checksum_is_corrupt", false, true, false, EDID_BAD_CHECKSUM, 0, false, 0},
      {"no_display", true, false, false, EDID_NO_RESPONSE, 0, false, 0},
  };
  with_dm([&](zeduve_device*, zeduve_dm_connector* ac) {
    ASSERT_NE(ac->i2c, nullptr);
    dc_link* link = ac->dc_link;
    const i2c_algorithm* saved = ac->i2c->base.algo;
    ac->i2c->base.algo = &kFakeAlgo;
    // With AUX mode off the helper reads through the connector's own I2C adapter, the one given
    // the fake algorithm above.
    link->aux_mode = false;
    for (const Case& c : cases) {
      // A fresh EEPROM clears the read counters and the offset, so one case's retries do not add
      // to the next one's count.
      eeprom = Eeprom{};
      eeprom.bytes = monitor_edid(c.bad_base, c.bad_cta);
      eeprom.absent = c.absent;
      dc_sink_init_data init{SIGNAL_TYPE_HDMI_TYPE_A, link, 0, false};
      dc_sink* sink = dc_sink_create(&init);
      ASSERT_NE(sink, nullptr);
      dc_edid_status status = EDID_OK;
      const size_t from = mark();
      status = dm_helpers_read_local_edid(link->ctx, link, sink);
      const std::vector<std::string> lines = lines_since(from);
      EXPECT_EQ(status, c.status) << c.name;
      EXPECT_EQ(sink->dc_edid.length, c.length) << c.name;
      // The extension block is used to count attempts: one read for the good EDID, three when its
      // checksum keeps failing. The cases that yield no EDID are left out.
      if (!c.bad_base && !c.absent) EXPECT_EQ(eeprom.block_reads[1], c.attempts) << c.name;
      const std::string err = std::string("EDID err: ") + std::to_string(c.status) + ", on connector: " + ac->base.name;
      EXPECT_EQ(has_line(lines, err), c.error_line) << c.name;
      // The comparison covers the spoiled extension too, so the sink must hold the bytes as read,
      // including the flipped checksum bit at 255.
      if (c.length) {
        EXPECT_EQ(std::memcmp(sink->dc_edid.raw_edid, eeprom.bytes.data(), c.length), 0) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(sink->edid_caps.display_name)), "ORV MONITOR") << c.name;
      }
      // The corruption flag is the read's: it does not stay on the connector.
      EXPECT_FALSE(ac->base.edid_corrupt) << c.name;
      dc_sink_release(sink);
    }
    ac->i2c->base.algo = saved;
  });
}

// The receiver's DPCD on an AUX-mode link: an EDID read test is requested,
// and the checksum the source reports is recorded.
struct Dpcd {
  std::vector<int> checksums;  // bytes written to TEST_EDID_CHECKSUM
};
Dpcd dpcd;
ssize_t fake_dpcd(drm_dp_aux*, drm_dp_aux_msg* msg) {
  auto* b = static_cast<u8*>(msg->buffer);
  msg->reply = 0;
  // The low four bits of the request carry the AUX command, and 0x8 is a native write. Everything
  // else is answered as a read.
  const bool write = (msg->request & 0xF) == 0x8;
  if (write && msg->address == 0x261) dpcd.checksums.push_back(b[0]);
  // The address is compared for each byte, so the test request shows up in longer reads as well:
  // two bytes from 0x200 come back as 0x00, 0x02.
  if (!write)
    for (size_t i = 0; i < msg->size; ++i)
      b[i] = msg->address + i == 0x201 ? 0x02 : msg->address + i == 0x218 ? 0x04 : 0;
  return static_cast<ssize_t>(msg->size);
}

TEST_F(DmHelpersBoard, aux_mode_edid_comes_over_the_aux_channel_and_reports_its_checksum) {
  with_dm([&](zeduve_device* adev, zeduve_dm_connector*) {
    zeduve_dm_connector* ac = nullptr;
    // The AUX test needs a connector with DisplayPort glue, which the first connector need not
    // have. If several have it, the last one is taken.
    for (zeduve_dm_connector* c : connectors(adev))
      if (c->dp) ac = c;
    ASSERT_NE(ac, nullptr);
    dc_link* link = ac->dc_link;
    drm_dp_aux* aux = &ac->dp->dm_dp_aux.aux;
    const i2c_algorithm* saved_algo = aux->ddc.algo;
    auto* saved_transfer = aux->transfer;
    // The AUX channel carries its own I2C adapter. The fake EEPROM goes behind that adapter, while
    // `transfer` handles the native DPCD accesses.
    aux->ddc.algo = &kFakeAlgo;
    aux->transfer = fake_dpcd;
    // The connector's own adapter has no display: only the AUX channel can
    // give the EDID.
    const i2c_algorithm* saved_i2c = ac->i2c ? ac->i2c->base.algo : nullptr;
    // Static storage keeps the table valid while the adapter points at it.
    static const i2c_algorithm kNobody = {.master_xfer = [](i2c_adapter*, i2c_msg*, int) { return -5; },
                                          .functionality = fake_functionality};
    if (ac->i2c) ac->i2c->base.algo = &kNobody;
    link->aux_mode = true;

    struct Case {
      const char* name;
      bool bad_base;
      dc_edid_status status;
      size_t checksums;
    };
    const Case cases[] = {
        {"good_reports_its_last_byte", false, EDID_OK, 1},
        {"corrupt_reports_the_real_checksum", true, EDID_BAD_CHECKSUM, 1},
    };
    for (const Case& c : cases) {
      eeprom = Eeprom{};
      eeprom.bytes = monitor_edid(c.bad_base, false);
      dpcd = Dpcd{};
      dc_sink_init_data init{SIGNAL_TYPE_DISPLAY_PORT, link, 0, false};
      dc_sink* sink = dc_sink_create(&init);
      ASSERT_NE(sink, nullptr);
      EXPECT_EQ(dm_helpers_read_local_edid(link->ctx, link, sink), c.status) << c.name;
      // This has to be an ASSERT, because the next check indexes the first element.
      ASSERT_EQ(dpcd.checksums.size(), c.checksums) << c.name;
      // The reported value is the checksum of the last block, at byte 255, and not that of the
      // base block at 127.
      if (!c.bad_base) EXPECT_EQ(dpcd.checksums[0], eeprom.bytes[255]) << c.name;
      dc_sink_release(sink);
    }
    // Off AUX mode the AUX channel is not asked, and no checksum is reported.
    link->aux_mode = false;
    eeprom = Eeprom{};
    eeprom.bytes = monitor_edid(false, false);
    dpcd = Dpcd{};
    dc_sink_init_data init{SIGNAL_TYPE_DISPLAY_PORT, link, 0, false};
    dc_sink* sink = dc_sink_create(&init);
    // A valid EDID is waiting behind the AUX channel, so getting no response, together with the
    // zero read count below, shows that the helper did not fall back to it.
    EXPECT_EQ(dm_helpers_read_local_edid(link->ctx, link, sink), EDID_NO_RESPONSE);
    EXPECT_TRUE(dpcd.checksums.empty());
    EXPECT_EQ(eeprom.block_reads[0], 0);
    // With the display on the connector's own adapter the EDID is read
    // there, and still no checksum goes to the receiver.
    if (ac->i2c) {
      ac->i2c->base.algo = &kFakeAlgo;
      EXPECT_EQ(dm_helpers_read_local_edid(link->ctx, link, sink), EDID_OK);
      EXPECT_EQ(sink->dc_edid.length, 256u);
      EXPECT_TRUE(dpcd.checksums.empty());
    }
    dc_sink_release(sink);

    if (ac->i2c) ac->i2c->base.algo = saved_i2c;
    aux->ddc.algo = saved_algo;
    aux->transfer = saved_transfer;
  });
}

// The DMUB's AUX reply, delivered by a work item while the transfer waits
// (or never).
struct Reply {
  dmub_notification notify{};
  delayed_work work;
  // The work function receives only its work item, so the device for the callback is kept here.
  zeduve_device* adev = nullptr;
};
Reply reply;
void deliver(work_struct*) { dmub_aux_setconfig_callback(reply.adev, &reply.notify); }

TEST_F(DmHelpersBoard, dmub_aux_transfer_waits_for_the_reply_and_copies_only_an_acked_read) {
  struct Case {
    const char* name;
    bool replies;
    bool write;
    u8 result, command, length;
    int ret;
    aux_return_code_type op;
    int copied;   // bytes of reply data in the payload's buffer
    bool reply_set;
  };
  // In the long reply, 40 bytes are announced and 16 returned, but only the 4 that fit the payload
  // are copied. A failed result still returns the reply length 2, with the error in `op` and both
  // data and reply code untouched. A deferred read counts as a success: its code 0x20 is stored,
  // but no data is copied.
  const Case cases[] = {
      {"read_acked", true, false, 0, AUX_TRANSACTION_REPLY_AUX_ACK, 2, 2, AUX_RET_SUCCESS, 2, true},
      {"read_deferred_copies_nothing", true, false, 0, 0x20, 2, 2, AUX_RET_SUCCESS, 0, true},
      {"write_copies_nothing", true, true, 0, AUX_TRANSACTION_REPLY_AUX_ACK, 0, 0, AUX_RET_SUCCESS, 0, true},
      {"failed_result_leaves_the_payload", true, false, 4, AUX_TRANSACTION_REPLY_AUX_ACK, 2, 2,
       AUX_RET_ERROR_HPD_DISCON, 0, false},
      {"reply_longer_than_the_request_is_cut", true, false, 0, AUX_TRANSACTION_REPLY_AUX_ACK, 40, 16,
       AUX_RET_SUCCESS, 4, true},
      {"timeout", false, false, 0, 0, 0, -1, AUX_RET_ERROR_TIMEOUT, 0, false},
  };
  with_dm([&](zeduve_device* adev, zeduve_dm_connector* ac) {
    dc_link* link = ac->dc_link;
    zeduve_display_manager* dm = &adev->dm;
    dmub_notification own{};
    // A notice record is lent only when the device has none. It lives on this stack frame, so it
    // is taken back after the loop.
    if (!dm->dmub_notify) dm->dmub_notify = &own;
    init_completion(&dm->dmub_aux_transfer_done);
    reply.adev = adev;
    INIT_DELAYED_WORK(&reply.work, deliver);
    for (const Case& c : cases) {
      reply.notify = {};
      reply.notify.type = DMUB_NOTIFICATION_AUX_REPLY;
      reply.notify.result = c.result;
      reply.notify.aux_reply.command = c.command;
      reply.notify.aux_reply.length = c.length;
      // Reply bytes count up from 0xA0 and the buffer starts as 0x11, so each byte shows whether
      // it was copied and from which position.
      for (u8 i = 0; i < DMUB_AUX_MAX_DATA; ++i) reply.notify.aux_reply.data[i] = static_cast<u8>(0xA0 + i);
      u8 data[4] = {0x11, 0x11, 0x11, 0x11};
      u8 reply_code = 0x77;
      aux_payload p = {.write = c.write, .address = 0x200, .length = 4, .data = data, .reply = &reply_code};
      // Short replies get a request of matching size, with at least 1 byte: 2 stays 2 and 0
      // becomes 1. For the reply of 40 the length stays 4, the size of `data`.
      if (c.length <= 2) p.length = c.length ? c.length : 1;
      aux_return_code_type op = AUX_RET_ERROR_UNKNOWN;
      // A reply left from an earlier transfer does not end this one.
      complete(&dm->dmub_aux_transfer_done);
      // The delay lets the transfer start waiting before the reply arrives. In the timeout case
      // nothing is scheduled, so the wait runs out.
      if (c.replies) (void)schedule_delayed_work(&reply.work, 5);
      const int ret = dm_helpers_dmub_aux_transfer_sync(link->ctx, link, &p, &op);
      // Waits until the work item is neither pending nor running, because the next case rewrites
      // the notice it reads.
      cancel_delayed_work_sync(&reply.work);
      EXPECT_EQ(ret, c.ret) << c.name;
      EXPECT_EQ(op, c.op) << c.name;
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(data[i], i < c.copied ? 0xA0 + i : 0x11) << c.name << i;
      EXPECT_EQ(reply_code, c.reply_set ? c.command : 0x77) << c.name;
    }
    if (dm->dmub_notify == &own) dm->dmub_notify = nullptr;
  });
}

TEST_F(DmHelpersBoard, aux_reply_handler_keeps_the_notice_and_wakes_only_for_an_aux_reply) {
  with_dm([&](zeduve_device* adev, zeduve_dm_connector*) {
    zeduve_display_manager* dm = &adev->dm;
    dmub_notification own{};
    dmub_notification* saved = dm->dmub_notify;
    dm->dmub_notify = &own;
    init_completion(&dm->dmub_aux_transfer_done);
    dmub_notification n{};
    n.type = DMUB_NOTIFICATION_NO_DATA;
    // The index serves as a marker: seeing 3 in `own` proves the notice was copied even though its
    // type wakes nobody.
    n.link_index = 3;
    dmub_aux_setconfig_callback(adev, &n);
    EXPECT_EQ(own.link_index, 3);
    EXPECT_FALSE(completion_done(&dm->dmub_aux_transfer_done));
    n.type = DMUB_NOTIFICATION_AUX_REPLY;
    n.link_index = 1;
    dmub_aux_setconfig_callback(adev, &n);
    EXPECT_EQ(own.link_index, 1);
    EXPECT_TRUE(completion_done(&dm->dmub_aux_transfer_done));
    // Without a notice record the reply still wakes the transfer.
    dm->dmub_notify = nullptr;
    // Checking a completion does not consume it, so it is reset here. Otherwise the last check
    // would pass on the earlier wake-up.
    reinit_completion(&dm->dmub_aux_transfer_done);
    dmub_aux_setconfig_callback(adev, &n);
    EXPECT_TRUE(completion_done(&dm->dmub_aux_transfer_done));
    // The record must not keep pointing at `own`, which ends with this lambda, before the
    // teardown.
    dm->dmub_notify = saved;
  });
}

}  // namespace
}  // namespace dmhelpers_edid
