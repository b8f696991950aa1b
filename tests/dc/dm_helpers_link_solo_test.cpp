// The display manager's link services for the Display Core on the DCE 11.0
// AUX model: the ignore-MSA and DSC-enable writes, the MST payload table,
// the allocation change trigger and the topology manager's start and stop.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_stream.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst_glue.h"
#include "tests/dc/ddc_aux_rig.h"

namespace dmhelpers_link {
namespace {

using namespace orv;

// A DRM AUX channel whose DPCD lives in a map of bytes; reads of 0x2C0
// answer `act_status`, and a failing channel answers -5.
struct FakeAux {
  u8 dpcd[0x400] = {};
  std::vector<u32> writes;
  bool fail = false;
  u32 refused_write = ~0u;   // a write to this address fails (-5)
};
FakeAux fake;
ssize_t fake_transfer(drm_dp_aux*, drm_dp_aux_msg* msg) {
  if (fake.fail) return -5;
  auto* b = static_cast<u8*>(msg->buffer);
  msg->reply = 0;  // native ACK
  if ((msg->request & 0xF) == 0x8 && msg->address == fake.refused_write) return -5;
  if ((msg->request & 0xF) == 0x8) {
    fake.writes.push_back(msg->address);
    for (size_t i = 0; i < msg->size; ++i) fake.dpcd[(msg->address + i) % sizeof(fake.dpcd)] = b[i];
  } else {
    for (size_t i = 0; i < msg->size; ++i) b[i] = fake.dpcd[(msg->address + i) % sizeof(fake.dpcd)];
  }
  return static_cast<ssize_t>(msg->size);
}

class DmHelpersLink : public ddcaux::DdcAuxTest {
 protected:
  // The MST parent connector with its glue, one child on a port outside the
  // manager's tree (so table updates leave the payloads as the test set
  // them), and its stream.
  zeduve_dm_dp_glue glue{};
  zeduve_dm_connector parent{};
  zeduve_dm_connector child{};
  drm_dp_mst_port port{};
  // On the heap, so a walk past the manager's payloads is caught.
  std::vector<drm_dp_payload> payloads = std::vector<drm_dp_payload>(4);
  drm_dp_mst_port others[4] = {};  // the ports of the other payloads
  drm_dp_vcpi* proposed[4] = {};
  dm_connector_state child_state{};
  dc_stream_state stream{};

  void SetUp() override {
    DdcAuxTest::SetUp();
    fake = FakeAux{};
    glue.owner = &parent;
    glue.dm_dp_aux.aux.transfer = fake_transfer;
    glue.dm_dp_aux.aux.name = "fake aux";
    drm_dp_mst_topology_mgr& mgr = glue.mst_mgr;
    mgr.aux = &glue.dm_dp_aux.aux;
    mgr.max_payloads = 4;
    mgr.payloads = payloads.data();
    mgr.proposed_vcpis = proposed;
    mgr.mst_state = true;
    run([&] {
      mutex_init(&glue.dm_dp_aux.aux.hw_mutex);
      mutex_init(&mgr.lock);
      mutex_init(&mgr.payload_lock);
    });
    parent.dp = &glue;
    parent.mst_mgr_initialized = true;
    parent.dc_link = &link;
    child.mst_port = &parent;
    child.port = &port;
    child.base.state = &child_state.base;
    port.mgr = &mgr;
    stream.dm_stream_context = &child;
    stream.signal = SIGNAL_TYPE_DISPLAY_PORT_MST;
    stream.link = &link;
    stream.ctx = &ctx;
    link.ctx = &ctx;
  }

  drm_dp_mst_topology_mgr& mgr() { return glue.mst_mgr; }
  int native_writes(u32 address) const {
    int n = 0;
    for (const auto& t : sink.trace) n += t.request == sim::DpSink::kNativeWrite && t.address == address;
    return n;
  }
};

TEST_F(DmHelpersLink, ignore_msa_writes_the_down_spread_byte_only_when_it_changes) {
  struct Case {
    const char* name;
    u8 before;
    bool ignore;
    bool aux_disabled;
    u8 after;
    int writes;
  };
  const Case cases[] = {
      {"sets_bit_7", 0x10, true, false, 0x90, 1},
      {"already_set", 0x90, true, false, 0x90, 0},
      {"clears_bit_7", 0x90, false, false, 0x10, 1},
      {"already_clear", 0x10, false, false, 0x10, 0},
      {"aux_disabled_reads_nothing", 0x10, true, true, 0x10, 0},
  };
  for (const Case& c : cases) {
    sink.dpcd[0x107] = c.before;
    sink.trace.clear();
    stream.ignore_msa_timing_param = c.ignore;
    link.aux_access_disabled = c.aux_disabled;
    run([&] { dm_helpers_dp_set_ignore_msa_timing(&stream); });
    EXPECT_EQ(sink.dpcd[0x107], c.after) << c.name;
    EXPECT_EQ(native_writes(0x107), c.writes) << c.name;
    if (c.aux_disabled) EXPECT_TRUE(sink.trace.empty()) << c.name;
  }
  link.aux_access_disabled = false;
  // An unreadable byte is not guessed at.
  sink.dpcd[0x107] = 0x10;
  sink.trace.clear();
  sink.refuse = [](u8, u32 address) { return address == 0x107; };
  stream.ignore_msa_timing_param = true;
  run([&] { dm_helpers_dp_set_ignore_msa_timing(&stream); });
  EXPECT_EQ(native_writes(0x107), 0);
  EXPECT_EQ(sink.dpcd[0x107], 0x10);
  sink.refuse = nullptr;
  run([&] { dm_helpers_dp_set_ignore_msa_timing(nullptr); });
}

TEST_F(DmHelpersLink, dsc_enable_goes_over_the_sst_link_or_the_mst_ports_dsc_channel) {
  struct Case {
    const char* name;
    signal_type signal;
    bool dsc_aux;
    bool enable;
    bool result;
    bool on_link;  // written to the link's receiver, else to the DSC channel
  };
  const Case cases[] = {
      {"sst_enable", SIGNAL_TYPE_DISPLAY_PORT, false, true, true, true},
      {"sst_disable", SIGNAL_TYPE_DISPLAY_PORT, false, false, true, true},
      {"edp_enable", SIGNAL_TYPE_EDP, false, true, true, true},
      {"mst_enable", SIGNAL_TYPE_DISPLAY_PORT_MST, true, true, true, false},
      {"mst_disable", SIGNAL_TYPE_DISPLAY_PORT_MST, true, false, true, false},
      {"mst_without_dsc_channel", SIGNAL_TYPE_DISPLAY_PORT_MST, false, true, false, false},
      {"hdmi_has_no_dpcd", SIGNAL_TYPE_HDMI_TYPE_A, true, true, false, false},
  };
  for (const Case& c : cases) {
    sink.dpcd[0x160] = c.enable ? 0 : 1;
    sink.trace.clear();
    fake = FakeAux{};
    fake.dpcd[0x160] = c.enable ? 0 : 1;
    stream.signal = c.signal;
    child.dsc_aux = c.dsc_aux ? &glue.dm_dp_aux.aux : nullptr;
    bool r = !c.result;
    const std::string log = on_board([&] { r = dm_helpers_dp_write_dsc_enable(&ctx, &stream, c.enable); });
    EXPECT_EQ(r, c.result) << c.name;
    const u8 want = c.enable ? 1 : 0;
    const u8 unchanged = c.enable ? 0 : 1;
    EXPECT_EQ(sink.dpcd[0x160], c.on_link && c.result ? want : unchanged) << c.name;
    EXPECT_EQ(fake.dpcd[0x160], !c.on_link && c.result ? want : unchanged) << c.name;
    if (c.on_link)
      EXPECT_NE(log.find(c.enable ? "Send DSC enable to sst display" : "Send DSC disable to sst display"),
                std::string::npos)
          << c.name << log;
  }
  // A failing channel is reported.
  stream.signal = SIGNAL_TYPE_DISPLAY_PORT_MST;
  child.dsc_aux = &glue.dm_dp_aux.aux;
  fake.fail = true;
  bool r = true;
  run([&] { r = dm_helpers_dp_write_dsc_enable(&ctx, &stream, true); });
  EXPECT_FALSE(r);
  run([&] { r = dm_helpers_dp_write_dsc_enable(&ctx, nullptr, true); });
  EXPECT_FALSE(r);
}

TEST_F(DmHelpersLink, payload_table_lists_the_active_payloads_up_to_the_first_empty_one) {
  // Payload states: 1 local, 2 remote, 3 delete-local.
  struct Entry {
    int state, slots, vcpi_id;
  };
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    std::vector<std::pair<u8, u8>> table;  // {vcp id, slots}
  };
  const Case cases[] = {
      {"local_and_remote", {{1, 4, 3}, {2, 8, 1}}, {{3, 4}, {1, 8}}},
      {"delete_local_is_left_out", {{1, 4, 3}, {3, 2, 2}, {2, 8, 1}}, {{3, 4}, {1, 8}}},
      {"stops_at_the_first_empty_slot", {{2, 4, 2}, {1, 0, 4}, {1, 6, 1}}, {{2, 4}}},
      {"idle_payload_counts_nothing", {{0, 5, 2}, {1, 6, 1}}, {{1, 6}}},
      {"all_four", {{1, 1, 1}, {1, 2, 2}, {2, 3, 3}, {2, 4, 4}}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) {
      payloads[i] = {};
      others[i].vcpi = {};
      proposed[i] = nullptr;
    }
    for (size_t i = 0; i < c.entries.size(); ++i) {
      payloads[i] = {c.entries[i].state, 1, c.entries[i].slots, c.entries[i].vcpi_id};
      others[i].vcpi = {c.entries[i].vcpi_id, 0, 0, c.entries[i].slots};
      proposed[i] = &others[i].vcpi;
    }
    dp_mst_stream_allocation_table table{};
    table.stream_count = 99;
    bool r = false;
    port.vcpi.num_slots = 7;
    run([&] { r = dm_helpers_dp_mst_write_payload_allocation_table(&ctx, &stream, &table, false); });
    EXPECT_TRUE(r) << c.name;
    EXPECT_EQ(port.vcpi.num_slots, 0) << c.name;  // the disabled stream's slots are reset
    ASSERT_EQ(table.stream_count, c.table.size()) << c.name;
    for (size_t i = 0; i < c.table.size(); ++i) {
      EXPECT_EQ(table.stream_allocations[i].vcp_id, c.table[i].first) << c.name << i;
      EXPECT_EQ(table.stream_allocations[i].slot_count, c.table[i].second) << c.name << i;
    }
    EXPECT_FALSE(mutex_is_locked(&mgr().payload_lock)) << c.name;
  }
  // A port the manager does not hold gets no time slots.
  dp_mst_stream_allocation_table table{};
  bool r = true;
  child_state.pbn = 100;
  child_state.vcpi_slots = 4;
  run([&] { r = dm_helpers_dp_mst_write_payload_allocation_table(&ctx, &stream, &table, true); });
  EXPECT_FALSE(r);
}

// Enabling a stream on a port of the manager's tree while another port's
// payload is on the link: the stream's payload is written to the branch's
// table and both are reported; when the branch does not take the entry
// (its write fails) the allocation fails, though the other payload is still
// reported.
TEST_F(DmHelpersLink, an_allocation_whose_table_entry_the_branch_refuses_fails) {
  drm_dp_mst_branch primary{};
  INIT_LIST_HEAD(&primary.ports);
  primary.mgr = &mgr();
  mgr().mst_primary = &primary;
  port.parent = &primary;
  kref_init(&port.topology_kref);
  kref_init(&port.malloc_kref);
  list_add(&port.next, &primary.ports);
  child_state.pbn = 100;
  child_state.vcpi_slots = 4;
  struct Case {
    const char* name;
    bool refused;
    bool result;
    std::vector<std::pair<u8, u8>> table;  // {vcp id, slots}
  };
  const Case cases[] = {
      {"taken", false, true, {{1, 6}, {2, 4}}},
      {"refused", true, false, {{1, 6}}},
  };
  for (const Case& c : cases) {
    fake = FakeAux{};
    if (c.refused) fake.refused_write = 0x1C0;
    // Payload 1 (VCPI 1, 6 slots) belongs to another port, sent to the
    // branch before (remote).
    for (int i = 0; i < 4; ++i) payloads[i] = {}, proposed[i] = nullptr;
    others[0].vcpi = {1, 0, 0, 6};
    proposed[0] = &others[0].vcpi;
    payloads[0] = {2, 1, 6, 1};
    mgr().payload_mask = 1ul << 1;
    mgr().vcpi_mask = 1ul << 0;
    port.vcpi = {};
    dp_mst_stream_allocation_table table{};
    bool r = !c.result;
    run([&] { r = dm_helpers_dp_mst_write_payload_allocation_table(&ctx, &stream, &table, true); });
    EXPECT_EQ(r, c.result) << c.name;
    EXPECT_EQ(port.vcpi.vcpi, 2) << c.name;
    ASSERT_EQ(table.stream_count, c.table.size()) << c.name;
    for (size_t i = 0; i < c.table.size(); ++i) {
      EXPECT_EQ(table.stream_allocations[i].vcp_id, c.table[i].first) << c.name << i;
      EXPECT_EQ(table.stream_allocations[i].slot_count, c.table[i].second) << c.name << i;
    }
  }
}

TEST_F(DmHelpersLink, mst_helpers_need_a_child_of_a_manager_in_mst_mode) {
  struct Case {
    const char* name;
    bool stream, mst_port, port, mgr_initialized, mst_state;
  };
  const Case cases[] = {
      {"no_stream", false, true, true, true, true},
      {"not_a_child", true, false, true, true, true},
      {"no_port", true, true, false, true, true},
      {"manager_not_set_up", true, true, true, false, true},
      {"manager_not_in_mst_mode", true, true, true, true, false},
  };
  for (const Case& c : cases) {
    child.mst_port = c.mst_port ? &parent : nullptr;
    child.port = c.port ? &port : nullptr;
    parent.mst_mgr_initialized = c.mgr_initialized;
    mgr().mst_state = c.mst_state;
    const dc_stream_state* s = c.stream ? &stream : nullptr;
    dp_mst_stream_allocation_table table{};
    bool written = true, sent = true;
    int act = 0;
    run([&] {
      written = dm_helpers_dp_mst_write_payload_allocation_table(&ctx, s, &table, false);
      act = dm_helpers_dp_mst_poll_for_allocation_change_trigger(&ctx, s);
      sent = dm_helpers_dp_mst_send_payload_allocation(&ctx, s, false);
    });
    EXPECT_FALSE(written) << c.name;
    EXPECT_EQ(act, 2) << c.name;
    EXPECT_FALSE(sent) << c.name;
  }
}

TEST_F(DmHelpersLink, allocation_change_trigger_follows_the_act_status) {
  struct Case {
    const char* name;
    u8 status;
    bool fail;
    int result;
  };
  const Case cases[] = {
      {"act_handled", 0x02, false, 0},
      {"read_fails", 0x02, true, 2},
      {"act_never_handled", 0x01, false, 2},
  };
  for (const Case& c : cases) {
    fake = FakeAux{};
    fake.dpcd[0x2C0] = c.status;
    fake.fail = c.fail;
    int r = -1;
    run([&] { r = dm_helpers_dp_mst_poll_for_allocation_change_trigger(&ctx, &stream); });
    EXPECT_EQ(r, c.result) << c.name;
  }
  // Sending the allocation of a disabled stream releases its VCPI (one the
  // manager does not hold stays as it is).
  bool sent = false;
  run([&] { sent = dm_helpers_dp_mst_send_payload_allocation(&ctx, &stream, false); });
  EXPECT_TRUE(sent);
}


TEST_F(DmHelpersLink, stopping_the_manager_removes_every_mst_sink_of_the_link) {
  auto make = [&](signal_type signal) {
    dc_sink_init_data init{signal, &link, 0, false};
    dc_sink* sink = nullptr;
    run([&] { sink = dc_sink_create(&init); });
    return sink;
  };
  // Three MST sinks and a single-stream one; the connector shows a sink.
  dc_sink* mst[3] = {make(SIGNAL_TYPE_DISPLAY_PORT_MST), make(SIGNAL_TYPE_DISPLAY_PORT_MST),
                     make(SIGNAL_TYPE_DISPLAY_PORT_MST)};
  dc_sink* sst = make(SIGNAL_TYPE_DISPLAY_PORT);
  link.remote_sinks[0] = mst[0];
  link.remote_sinks[1] = mst[1];
  link.remote_sinks[2] = sst;
  link.remote_sinks[3] = mst[2];
  link.sink_count = 4;
  link.type = dc_connection_mst_branch;
  parent.dc_sink = make(SIGNAL_TYPE_DISPLAY_PORT_MST);
  link.priv = &parent;
  fake.dpcd[0x111] = 0x07;
  bool r = true;
  std::string log = on_board([&] { r = dm_helpers_dp_mst_stop_top_mgr(&ctx, &link); });
  EXPECT_FALSE(r);
  EXPECT_NE(log.find("DM_MST: stopping TM on aconnector:"), std::string::npos) << log;
  EXPECT_FALSE(mgr().mst_state);
  EXPECT_EQ(fake.dpcd[0x111], 0);
  EXPECT_EQ(link.sink_count, 1u);
  EXPECT_EQ(link.remote_sinks[0], sst);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(link.remote_sinks[i], nullptr) << i;
  EXPECT_EQ(parent.dc_sink, nullptr);
  EXPECT_EQ(link.type, dc_connection_none);

  // A manager that is not in MST mode is left alone.
  link.type = dc_connection_single;
  run([&] { r = dm_helpers_dp_mst_stop_top_mgr(&ctx, &link); });
  EXPECT_FALSE(r);
  EXPECT_EQ(link.remote_sinks[0], sst);
  EXPECT_EQ(link.type, dc_connection_single);
  run([&] { dc_link_remove_remote_sink(&link, sst); });

  // Without a connector nothing is stopped or started.
  link.priv = nullptr;
  log = on_board([&] {
    r = dm_helpers_dp_mst_stop_top_mgr(&ctx, &link);
    EXPECT_FALSE(dm_helpers_dp_mst_start_top_mgr(&ctx, &link, false));
  });
  EXPECT_FALSE(r);
  EXPECT_NE(log.find("Failed to find connector for link!"), std::string::npos) << log;
}

TEST_F(DmHelpersLink, starting_the_manager_waits_for_late_init_at_boot) {
  link.priv = &parent;
  mgr().mst_state = false;
  bool r = false;
  std::string log = on_board([&] { r = dm_helpers_dp_mst_start_top_mgr(&ctx, &link, true); });
  EXPECT_TRUE(r);
  EXPECT_NE(log.find("DM_MST: Differing MST start on aconnector:"), std::string::npos) << log;
  EXPECT_FALSE(mgr().mst_state);
  // Outside boot a connector without a manager cannot start one.
  parent.mst_mgr_initialized = false;
  log = on_board([&] { r = dm_helpers_dp_mst_start_top_mgr(&ctx, &link, false); });
  EXPECT_FALSE(r);
  EXPECT_NE(log.find("DM_MST: starting TM on aconnector:"), std::string::npos) << log;
  // A receiver whose capabilities give no bandwidth is not switched to MST.
  parent.mst_mgr_initialized = true;
  run([&] { r = dm_helpers_dp_mst_start_top_mgr(&ctx, &link, false); });
  EXPECT_FALSE(r);
  link.priv = nullptr;
}

}  // namespace
}  // namespace dmhelpers_link
