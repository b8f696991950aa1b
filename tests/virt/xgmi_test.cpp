// XGMI hives: two devices joining and leaving one hive record, the booted
// Zeda 20 board's device joining through its XGMI application, hops and
// links from a topology, hive-relative addresses, and the PCS link errors
// planted in the board's PCIe registers.  Also the secure-display command
// helpers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_kcd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp_ta.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_securedisplay.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_xgmi.h"
#include "sim/gpu/micro/psp_model.h"
#include "tests/periph/periph_fixture.h"

namespace xgmi_test {

using namespace orv;

zeduve_device* member(u32 node_index) {
  zeduve_device* a = pt::chip(CHIP_ZEDA20);
  a->gmc.xgmi.supported = true;
  a->gmc.xgmi.node_index = node_index;
  a->gmc.xgmi.node_count = 2;
  INIT_LIST_HEAD(&a->gmc.xgmi.head);
  return a;
}

psp_xgmi_topology_info& top(zeduve_device* a) { return psp_ta_state_of(&a->psp)->top_info; }

int refs(zeduve_hive_info* h) { return static_cast<int>(kref_read(&h->kobj.kref)); }

std::vector<std::string> ta_cmds(sim::PspModel& m) {
  std::vector<std::string> out;
  for (const std::string& t : m.trace())
    if (t.rfind("cmd 3 TA-XGMI", 0) == 0) out.push_back(t);
  return out;
}

}  // namespace xgmi_test

using namespace xgmi_test;

// Two devices without a security processor: both land in hive 16 with node
// ids 16 and 17, each topology lists both in join order, and removing both
// unlinks and frees the record (the sanitizer sees a use after that).
TEST(Xgmi, two_devices_share_one_hive_and_removing_both_frees_it) {
  zt::Board b;
  b.run([&] {
    zeduve_device* d0 = member(0);
    zeduve_device* d1 = member(1);
    const size_t from = b.machine->board_lines().size();
    ASSERT_EQ(zeduve_xgmi_add_device(d0), 0);
    ASSERT_EQ(zeduve_xgmi_add_device(d1), 0);
    EXPECT_EQ(pt::lines_since(b, from, "XGMI"),
              (std::vector<std::string>{"zeduve: XGMI: Add node 0, hive 0x10.", "zeduve: XGMI: Add node 1, hive 0x10."}));
    zeduve_hive_info* hive = d0->gmc.xgmi.hive;
    ASSERT_NE(hive, nullptr);
    EXPECT_EQ(d1->gmc.xgmi.hive, hive) << "the second device finds the record";
    EXPECT_EQ(hive->hive_id, 16u);
    EXPECT_EQ(hive->number_devices, 2);
    EXPECT_EQ(hive->pstate, 2);
    EXPECT_EQ(hive->hi_req_count, 4);
    EXPECT_EQ(refs(hive), 3) << "the list and both devices";
    EXPECT_EQ(d0->gmc.xgmi.node_id, 16u);
    EXPECT_EQ(d1->gmc.xgmi.node_id, 17u);
    EXPECT_EQ(top(d1).num_nodes, 2u);
    EXPECT_EQ(top(d1).nodes[0].node_id, 16u);
    EXPECT_EQ(top(d1).nodes[1].node_id, 17u);
    EXPECT_EQ(top(d0).num_nodes, 1u) << "without the application the first device's topology stays";
    std::vector<zeduve_device*> order;
    for_each_hive_device(hive, [&](zeduve_device* d) { order.push_back(d); });
    EXPECT_EQ(order, (std::vector<zeduve_device*>{d0, d1}));
    // A lookup takes and gives back a reference.
    zeduve_hive_info* again = zeduve_get_xgmi_hive(d0);
    EXPECT_EQ(again, hive);
    EXPECT_EQ(refs(hive), 4);
    zeduve_put_xgmi_hive(again);
    zeduve_put_xgmi_hive(nullptr);
    EXPECT_EQ(zeduve_xgmi_set_pstate(d0, 1), 0);
    EXPECT_EQ(refs(hive), 3);

    hive->hi_req_gpu = d0;
    EXPECT_EQ(zeduve_xgmi_remove_device(d0), 0);
    EXPECT_EQ(d0->gmc.xgmi.hive, nullptr);
    EXPECT_EQ(hive->hi_req_gpu, nullptr);
    EXPECT_EQ(hive->number_devices, 1);
    EXPECT_EQ(refs(hive), 2);
    EXPECT_EQ(zeduve_xgmi_remove_device(d0), -22) << "no hive any more";
    EXPECT_EQ(zeduve_xgmi_remove_device(d1), 0);
    // The record is gone: the next device of that hive id gets a new one.
    zeduve_device* d2 = member(0);
    d2->gmc.xgmi.hive_id = 16;
    zeduve_hive_info* fresh = zeduve_get_xgmi_hive(d2);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->number_devices, 0);
    EXPECT_TRUE(list_empty(&fresh->device_list));
    EXPECT_EQ(refs(fresh), 2);
    zeduve_put_xgmi_hive(fresh);
    // Not supported: nothing to add or remove.
    d2->gmc.xgmi.supported = false;
    EXPECT_EQ(zeduve_xgmi_add_device(d2), 0);
    EXPECT_EQ(zeduve_xgmi_remove_device(d2), -22);
    for (zeduve_device* d : {d0, d1, d2}) {
      psp_ta_state_release(&d->psp);
      st::drop(d);
    }
  });
}

// The booted device joins through its XGMI application: session, hive and
// node id, the topology sent and fetched; an application hive id of 0
// finds no hive.
TEST(Xgmi, device_joins_through_its_application) {
  zt::Board b{zt::BoardConfig{.device = 0x66A0}};
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    sim::PspModel& m = *b.gpu->psp();
    m.ta_script().hops = 0x0D;   // three bits used: 5
    a->gmc.xgmi.supported = true;
    INIT_LIST_HEAD(&a->gmc.xgmi.head);
    m.clear_trace();
    const size_t from = b.machine->board_lines().size();
    ASSERT_EQ(zeduve_xgmi_add_device(a), 0);
    EXPECT_EQ(ta_cmds(m), (std::vector<std::string>{"cmd 3 TA-XGMI 0", "cmd 3 TA-XGMI 2", "cmd 3 TA-XGMI 1",
                                                    "cmd 3 TA-XGMI 4", "cmd 3 TA-XGMI 3"}));
    EXPECT_EQ(pt::lines_since(b, from, "XGMI"), std::vector<std::string>{"zeduve: XGMI: Add node 0, hive 0xabc0."});
    EXPECT_EQ(a->gmc.xgmi.hive_id, 0xABC0u);
    EXPECT_EQ(a->gmc.xgmi.node_id, 0x1000u);
    EXPECT_EQ(top(a).num_nodes, 1u);
    EXPECT_EQ(top(a).nodes[0].node_id, 0x1000u);
    EXPECT_EQ(zeduve_xgmi_get_hops_count(a, a), 5);
    EXPECT_EQ(zeduve_xgmi_remove_device(a), 0);

    m.ta_script().hive_id = 0;
    const size_t from2 = b.machine->board_lines().size();
    EXPECT_EQ(zeduve_xgmi_add_device(a), -22);
    EXPECT_EQ(pt::lines_since(b, from2, "XGMI"),
              std::vector<std::string>{"zeduve: XGMI: node 0x1000, can not match hive 0x0 in the hive list."});
    a->gmc.xgmi.supported = false;
  });
}

// Hops and links towards a peer, from the device's topology.
TEST(Xgmi, hops_and_links_come_from_the_topology) {
  zt::Board b;
  b.run([&] {
    zeduve_device* a = member(0);
    zeduve_device* peer = member(1);
    zeduve_device* stranger = member(2);
    peer->gmc.xgmi.node_id = 0x2001;
    stranger->gmc.xgmi.node_id = 0x3001;
    EXPECT_EQ(zeduve_xgmi_get_hops_count(a, peer), -22) << "no nodes";
    EXPECT_EQ(zeduve_xgmi_get_num_links(a, peer), -22);
    top(a).num_nodes = 2;
    top(a).nodes[0] = {0x1001, 1, 0, 0, 4};
    top(a).nodes[1] = {0x2001, 0xFA, 0, 0, 3};
    EXPECT_EQ(zeduve_xgmi_get_hops_count(a, peer), 2);
    EXPECT_EQ(zeduve_xgmi_get_num_links(a, peer), 3);
    EXPECT_EQ(zeduve_xgmi_get_hops_count(a, stranger), -22);
    EXPECT_EQ(zeduve_xgmi_get_num_links(a, stranger), -22);
    top(a).num_nodes = 1;
    EXPECT_EQ(zeduve_xgmi_get_hops_count(a, peer), -22) << "only listed nodes count";
    // Hive-relative addresses.
    a->gmc.xgmi.node_index = 3;
    a->gmc.xgmi.segment_size = 32ull << 30;
    EXPECT_EQ(zeduve_xgmi_get_relative_phy_addr(a, 0x1000), (96ull << 30) + 0x1000);
    for (zeduve_device* d : {a, peer, stranger}) {
      psp_ta_state_release(&d->psp);
      st::drop(d);
    }
  });
}

// The PCS error fields: each set field counts one and names itself.
TEST(Xgmi, pcs_fields_count_and_name_each_set_bit) {
  zt::Board b;
  b.run([&] {
    struct Case {
      u32 value;
      bool wafl;
      u32 count;
      std::vector<std::string> lines;
    };
    const Case cases[] = {
        {0x1, false, 1, {"zeduve: XGMI PCS DataLossErr detected"}},
        {0x22, true, 2, {"zeduve: WAFL PCS TrainingErr detected", "zeduve: WAFL PCS CRCErr detected"}},
        {0x301C, false, 2, {"zeduve: XGMI PCS ElasticFifoOverflowErr detected", "zeduve: XGMI PCS DeskewErr detected"}},
        {1u << 21 | 1u << 15, false, 2,
         {"zeduve: XGMI PCS DataStartupLimitErr detected", "zeduve: XGMI PCS RecoveryRelockAttemptErr detected"}},
        {0x3FBFE3, false, 18, {}},   // every named field
        {0xFFC0001C, true, 0, {}},   // none of them
    };
    for (const Case& c : cases) {
      const size_t from = b.machine->board_lines().size();
      EXPECT_EQ(zeduve_xgmi_pcs_error_count(c.value, c.wafl), c.count) << std::hex << c.value;
      if (!c.lines.empty()) EXPECT_EQ(pt::lines_since(b, from, "PCS"), c.lines) << std::hex << c.value;
    }
  });
}

// The error query on the booted Zeda 20 board: planted status words in the
// PCIe space, the sum of their fields as uncorrectable errors, the
// registers cleared afterwards; refused while the block is off.
TEST(Xgmi, error_query_reads_and_clears_the_pcs_registers) {
  zt::Board b{zt::BoardConfig{.device = 0x66A0}};
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    unsigned long ue = 0, ce = 0;
    EXPECT_EQ(zeduve_xgmi_query_ras_error_count(a, &ue, &ce), -22) << "RAS block off";
    const bool ctx = a->ras_context;
    const u32 features = a->ras_features;
    a->ras_context = true;
    a->ras_features &= ~(1u << ZEDUVE_RAS_BLOCK_XGMI_WAFL);
    EXPECT_EQ(zeduve_xgmi_query_ras_error_count(a, &ue, &ce), -22) << "RAS on, block 7 off";
    a->ras_features |= 1u << ZEDUVE_RAS_BLOCK_XGMI_WAFL;
    b.gpu->pcie().poke(0x11AF0210, 0x21);
    b.gpu->pcie().poke(0x11BF0210, 0x0);
    b.gpu->pcie().poke(0x11DF0210, 0x2);
    ue = 5;
    EXPECT_EQ(zeduve_xgmi_query_ras_error_count(a, &ue, &ce), 0);
    EXPECT_EQ(ue, 8u) << "added to the caller's count";
    EXPECT_EQ(ce, 0u);
    for (u32 reg : {0x11AF0210u, 0x11BF0210u, 0x11CF0210u, 0x11DF0210u}) EXPECT_EQ(b.gpu->pcie().peek(reg), 0u);
    // A chip without the registers says so and counts nothing.
    const u32 chip = a->asic_type;
    a->asic_type = CHIP_ZIZA10;
    const size_t from = b.machine->board_lines().size();
    EXPECT_EQ(zeduve_xgmi_query_ras_error_count(a, &ue, &ce), 0);
    EXPECT_EQ(pt::lines_since(b, from, "XGMI RAS"), std::vector<std::string>{"zeduve: XGMI RAS error query not supported"});
    EXPECT_EQ(ue, 8u);
    a->asic_type = chip;
    a->ras_context = ctx;
    a->ras_features = features;
  });
}

// The secure-display command and status lines.
TEST(SecureDisplay, command_preparation_and_status_lines) {
  zt::Board b;
  b.run([&] {
    zeduve_device* a = pt::chip(CHIP_ZEDA20);
    psp_context* psp = &a->psp;
    securedisplay_cmd* cmd = reinterpret_cast<securedisplay_cmd*>(1);
    psp_prep_securedisplay_cmd_buf(psp, &cmd, 2);
    EXPECT_EQ(cmd, nullptr) << "no shared buffer";
    u8 buf[64];
    memset(buf, 0xAA, sizeof(buf));
    psp_ta_state_of(psp)->securedisplay.buf = buf;
    psp_prep_securedisplay_cmd_buf(psp, &cmd, 2);
    ASSERT_EQ(static_cast<void*>(cmd), static_cast<void*>(buf));
    EXPECT_EQ(cmd->cmd_id, 2u);
    EXPECT_EQ(cmd->status, 1u);
    for (int i = 8; i < 48; i++) EXPECT_EQ(buf[i], 0) << i;
    EXPECT_EQ(buf[48], 0xAA) << "only the command's 48 bytes";
    psp_ta_state_of(psp)->securedisplay.buf = nullptr;

    struct Case {
      u32 status;
      const char* line;
    };
    const Case cases[] = {
        {1, "zeduve: Secure display: Generic Failure."},
        {2, "zeduve: Secure display: Invalid Parameter."},
        {3, "zeduve: Secure display: Null Pointer."},
        {4, "zeduve: Secure display: Failed to write to I2C."},
        {5, "zeduve: Secure display: Failed to Read DIO Scratch Register."},
        {6, "zeduve: Secure display: Failed to Read CRC"},
        {7, "zeduve: Secure display: Failed to initialize I2C."},
        {8, "zeduve: Secure display: Failed to parse status: 8"},
        {0xFFFFFFFF, "zeduve: Secure display: Failed to parse status: -1"},
    };
    for (const Case& c : cases) {
      const size_t from = b.machine->board_lines().size();
      psp_securedisplay_parse_resp_status(psp, c.status);
      EXPECT_EQ(pt::lines_since(b, from, "Secure display"), std::vector<std::string>{c.line}) << c.status;
    }
    const size_t from = b.machine->board_lines().size();
    psp_securedisplay_parse_resp_status(psp, 0);
    EXPECT_TRUE(pt::lines_since(b, from, "Secure display").empty());
    psp_ta_state_release(psp);
    st::drop(a);
  });
}

// A device whose topology exchange fails does not stay on the hive's list.
TEST(Xgmi, failed_join_leaves_the_hive_list) {
  zt::Board b{zt::BoardConfig{.device = 0x66A0}};
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    sim::PspModel& m = *b.gpu->psp();
    m.ta_script().topology_nodes = 65;   // an answer the guest refuses
    a->gmc.xgmi.supported = true;
    INIT_LIST_HEAD(&a->gmc.xgmi.head);
    const size_t from = b.machine->board_lines().size();
    EXPECT_EQ(zeduve_xgmi_add_device(a), -22);
    EXPECT_EQ(pt::lines_since(b, from, "zeduve: XGMI: "),
              (std::vector<std::string>{"zeduve: XGMI: Get topology failure on device 1000, hive abc0, ret -22",
                                        "zeduve: XGMI: Failed to add node 0, hive 0xabc0 ret: -22"}));
    EXPECT_EQ(a->gmc.xgmi.hive, nullptr);
    zeduve_hive_info* hive = zeduve_get_xgmi_hive(a);
    ASSERT_NE(hive, nullptr);
    EXPECT_TRUE(list_empty(&hive->device_list));
    EXPECT_EQ(hive->number_devices, 0);
    EXPECT_EQ(hive->tb.n, 0u);
    zeduve_put_xgmi_hive(hive);
    a->gmc.xgmi.supported = false;
  });
}

// The compute interface's hive queries.
TEST(Xgmi, compute_interface_hops_and_bandwidth) {
  zt::Board b;
  b.run([&] {
    zeduve_device* a = member(0);
    zeduve_device* peer = member(1);
    peer->gmc.xgmi.node_id = 0x2001;
    a->gmc.xgmi.hive_id = 0x77;
    a->virt.uniq_id = 0xFEEDull << 32;
    EXPECT_EQ(zeduve_kcd_get_hive_id(a), 0x77u);
    EXPECT_EQ(zeduve_kcd_get_unique_id(a), 0xFEEDull << 32);
    const size_t from = b.machine->board_lines().size();
    EXPECT_EQ(zeduve_kcd_get_xgmi_hops_count(a, peer), 0);
    EXPECT_EQ(pt::lines_since(b, from, "xgmi hops"),
              std::vector<std::string>{"zeduve: failed to get  xgmi hops count between node 0 and 1. ret = -22"});
    a->asic_type = CHIP_DERARERIZ;
    EXPECT_EQ(zeduve_kcd_get_xgmi_bandwidth_mbytes(a, peer, false), 0);
    EXPECT_EQ(pt::lines_since(b, from, "num links").size(), 1u);
    top(a).num_nodes = 1;
    top(a).nodes[0] = {0x2001, 3, 0, 0, 4};
    EXPECT_EQ(zeduve_kcd_get_xgmi_hops_count(a, peer), 3);
    EXPECT_EQ(zeduve_kcd_get_xgmi_bandwidth_mbytes(a, peer, false), 200000);
    EXPECT_EQ(zeduve_kcd_get_xgmi_bandwidth_mbytes(a, peer, true), 50000);
    a->asic_type = CHIP_ZEDA20;
    EXPECT_EQ(zeduve_kcd_get_xgmi_bandwidth_mbytes(a, peer, false), 0) << "Derareriz only";
    for (zeduve_device* d : {a, peer}) {
      psp_ta_state_release(&d->psp);
      st::drop(d);
    }
  });
}

// The error-count reset clears each chip's status registers and nothing
// else: on Derareriz only the first list of eight XGMI registers (the
// second list keeps its value), and no register past a chip's list.
TEST(Xgmi, error_count_reset_clears_the_chips_status_registers_only) {
  struct Case {
    u32 chip;
    std::vector<u32> cleared;
    std::vector<u32> kept;
  };
  const std::vector<Case> cases = {
      {CHIP_ZEDA20, {0x11AF0210, 0x11BF0210, 0x11CF0210, 0x11DF0210}, {0x11FF0210, 0x11EF0210}},
      {CHIP_VOVUDARU,
       {0x11AF0210, 0x11BF0210, 0x11FF0210, 0x120F0210, 0x121F0210, 0x122F0210, 0x11CF0210, 0x11DF0210},
       {0x123F0210, 0x11EF0210}},
      {CHIP_DERARERIZ,
       {0x11A01210, 0x11B01210, 0x11C01210, 0x11D01210, 0x11E01210, 0x11F01210, 0x12001210, 0x12101210,
        0x12200210, 0x12300210},
       {0x11A0020C, 0x11B0020C, 0x11C0020C, 0x11D0020C, 0x11E0020C, 0x11F0020C, 0x1200020C, 0x1210020C,
        0x12201210}},
  };
  zt::Board b{zt::BoardConfig{.device = 0x66A0}};
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    const u32 chip = a->asic_type;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.chip);
      for (u32 reg : c.cleared) b.gpu->pcie().poke(reg, 0x21);
      for (u32 reg : c.kept) b.gpu->pcie().poke(reg, 0x21);
      a->asic_type = c.chip;
      zeduve_xgmi_reset_ras_error_count(a);
      for (u32 reg : c.cleared) EXPECT_EQ(b.gpu->pcie().peek(reg), 0u) << std::hex << reg;
      for (u32 reg : c.kept) EXPECT_EQ(b.gpu->pcie().peek(reg), 0x21u) << std::hex << reg;
      for (u32 reg : c.kept) b.gpu->pcie().poke(reg, 0);
    }
    a->asic_type = chip;
  });
}

// A device whose list holds no security-processor block joins without the
// XGMI application (hive 16, node id 16 + its index), even when the board's
// processor would answer; a hive already at its device limit refuses one
// more and keeps its list.
TEST(Xgmi, join_without_a_psp_block_and_a_full_hive_refuses_more) {
  zt::Board b{zt::BoardConfig{.device = 0x66A0}};
  b.run([&] {
    zeduve_device* booted = zt::Board::adev();
    sim::PspModel& m = *b.gpu->psp();
    zeduve_device* d = member(1);
    bool psp_left_out = false;
    for (int i = 0; i < booted->num_ip_blocks; i++) {
      if (booted->ip_blocks[i].version->type == DOV_IP_BLOCK_TYPE_PSP) {
        psp_left_out = true;
        continue;
      }
      d->ip_blocks[d->num_ip_blocks++] = booted->ip_blocks[i];
    }
    ASSERT_TRUE(psp_left_out) << "the board lists a security processor";
    ASSERT_GT(d->num_ip_blocks, 0);
    m.clear_trace();
    ASSERT_EQ(zeduve_xgmi_add_device(d), 0);
    EXPECT_TRUE(ta_cmds(m).empty());
    EXPECT_EQ(d->gmc.xgmi.hive_id, 16u);
    EXPECT_EQ(d->gmc.xgmi.node_id, 17u);
    zeduve_hive_info* hive = d->gmc.xgmi.hive;
    ASSERT_NE(hive, nullptr);
    EXPECT_EQ(hive->number_devices, 1);

    // The hive is full: the next device is refused and not listed.
    hive->number_devices = ZEDUVE_MAX_HIVE_DEVICES;
    zeduve_device* more = member(0);
    const size_t from = b.machine->board_lines().size();
    EXPECT_EQ(zeduve_xgmi_add_device(more), -22);
    EXPECT_EQ(pt::lines_since(b, from, "zeduve: XGMI: "),
              std::vector<std::string>{"zeduve: XGMI: Failed to add node 0, hive 0x10 ret: -22"});
    EXPECT_EQ(more->gmc.xgmi.hive, nullptr);
    EXPECT_EQ(hive->number_devices, ZEDUVE_MAX_HIVE_DEVICES);
    std::vector<zeduve_device*> listed;
    for_each_hive_device(hive, [&](zeduve_device* x) { listed.push_back(x); });
    EXPECT_EQ(listed, std::vector<zeduve_device*>{d});
    hive->number_devices = 1;
    EXPECT_EQ(zeduve_xgmi_remove_device(d), 0);
    for (zeduve_device* x : {d, more}) {
      x->gmc.xgmi.supported = false;
      psp_ta_state_release(&x->psp);
      st::drop(x);
    }
  });
}

// With extended data (the security processor's firmware gives it), the join
// fetches the topology, reopens the session for the extended-data partition,
// fetches the extended topology and reopens the plain partition.  A refused
// extended topology fails the join with its line.
TEST(Xgmi, extended_data_reopens_the_session_for_each_partition) {
  zt::Board b{zt::BoardConfig{.device = 0x66A0}};
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    sim::PspModel& m = *b.gpu->psp();
    a->gmc.xgmi.supported = true;
    a->psp.xgmi_extended_data = true;
    INIT_LIST_HEAD(&a->gmc.xgmi.head);
    m.clear_trace();
    size_t from = b.machine->board_lines().size();
    ASSERT_EQ(zeduve_xgmi_add_device(a), 0);
    EXPECT_EQ(ta_cmds(m), (std::vector<std::string>{"cmd 3 TA-XGMI 0", "cmd 3 TA-XGMI 2", "cmd 3 TA-XGMI 1",
                                                    "cmd 3 TA-XGMI 4", "cmd 3 TA-XGMI 3", "cmd 3 TA-XGMI 0 extended",
                                                    "cmd 3 TA-XGMI 3 extended", "cmd 3 TA-XGMI 0"}));
    EXPECT_EQ(pt::lines_since(b, from, "XGMI"), std::vector<std::string>{"zeduve: XGMI: Add node 0, hive 0xabc0."});
    EXPECT_EQ(zeduve_xgmi_remove_device(a), 0);

    // An extended topology the guest refuses: the join stops there.
    m.ta_script().extended_topology_nodes = 65;
    m.clear_trace();
    from = b.machine->board_lines().size();
    EXPECT_EQ(zeduve_xgmi_add_device(a), -22);
    EXPECT_EQ(ta_cmds(m), (std::vector<std::string>{"cmd 3 TA-XGMI 0", "cmd 3 TA-XGMI 2", "cmd 3 TA-XGMI 1",
                                                    "cmd 3 TA-XGMI 4", "cmd 3 TA-XGMI 3", "cmd 3 TA-XGMI 0 extended",
                                                    "cmd 3 TA-XGMI 3 extended"}));
    EXPECT_EQ(pt::lines_since(b, from, "zeduve: XGMI: "),
              (std::vector<std::string>{
                  "zeduve: XGMI: Get topology for extended data failure on device 1000, hive abc0, ret -22",
                  "zeduve: XGMI: Failed to add node 0, hive 0xabc0 ret: -22"}));
    EXPECT_EQ(a->gmc.xgmi.hive, nullptr);
    a->psp.xgmi_extended_data = false;
    a->gmc.xgmi.supported = false;
  });
}

// With extended data (Derareriz after the peer-links version), each node the
// device can reach is mirrored into that peer's own topology: the peer's
// record of this device gets the hop count, and the link count unless the
// answer has none.  Without a hive there is nothing to mirror into (a
// warning); without the extended-data flag nothing is mirrored.
TEST(Xgmi, extended_topology_gives_the_peer_this_devices_hops_and_links) {
  zt::Board b{zt::BoardConfig{.device = 0x66A0}};
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr);
    sim::PspModel& m = *b.gpu->psp();
    psp_context* psp = &a->psp;
    ASSERT_EQ(psp_xgmi_initialize(psp, false, true), 0);
    const u32 saved_chip = a->asic_type, saved_version = psp->ta_xgmi.feature_version;
    a->asic_type = CHIP_DERARERIZ;
    psp->ta_xgmi.feature_version = XGMI_PEER_LINKS_AFTER_VERSION + 1;
    psp->xgmi_extended_data = true;
    m.ta_script().hops = 0;   // only the nodes named below are reachable
    auto query = [&](u32 links) {
      psp_xgmi_topology_info q{};
      q.num_nodes = 2;
      q.nodes[0].node_id = 16;
      q.nodes[1].node_id = 17;
      q.nodes[0].num_links = q.nodes[1].num_links = u8(links);
      EXPECT_EQ(psp_xgmi_get_topology_info(psp, 2, &q, true), 0);
      return q;
    };

    // Not in a hive yet.
    m.ta_script().peers[16] = {2, 1};
    size_t from = b.machine->board_lines().size();
    (void)query(5);
    EXPECT_EQ(pt::lines_since(b, from, "no hive").size(), 1u);
    m.ta_script().peers.clear();

    // This device (node 16) and a peer (node 17) in one hive.
    a->gmc.xgmi.supported = true;
    a->gmc.xgmi.pending_reset = true;   // joins without asking its application
    a->gmc.xgmi.node_index = 0;
    INIT_LIST_HEAD(&a->gmc.xgmi.head);
    zeduve_device* peer = member(1);
    ASSERT_EQ(zeduve_xgmi_add_device(a), 0);
    ASSERT_EQ(zeduve_xgmi_add_device(peer), 0);
    a->gmc.xgmi.pending_reset = false;
    ASSERT_EQ(a->gmc.xgmi.node_id, 16u);
    ASSERT_EQ(top(peer).num_nodes, 2u);
    ASSERT_EQ(top(peer).nodes[0].node_id, 16u);
    // The peer lists itself first: the mirror must find this device's entry.
    std::swap(top(peer).nodes[0], top(peer).nodes[1]);
    top(peer).nodes[1].num_links = 9;
    struct Case {
      bool extended;
      u8 hops, links, asked_links;
      u8 peer_hops, peer_links;   // the peer's record of node 16 afterwards
    } cases[] = {
        {true, 4, 3, 5, 4, 8},    // links: 5 asked + 3 answered
        {true, 6, 0, 0, 6, 8},    // no links in the answer: the peer keeps its count
        {false, 7, 2, 5, 6, 8},   // no extended data: nothing mirrored
    };
    from = b.machine->board_lines().size();
    for (const Case& c : cases) {
      psp->xgmi_extended_data = c.extended;
      m.ta_script().peers[17] = {c.hops, c.links};
      const psp_xgmi_topology_info q = query(c.asked_links);
      EXPECT_EQ(q.nodes[1].num_hops, c.hops);
      EXPECT_EQ(top(peer).nodes[1].num_hops, c.peer_hops) << int(c.hops);
      EXPECT_EQ(top(peer).nodes[1].num_links, c.peer_links) << int(c.hops);
      EXPECT_EQ(top(peer).nodes[0].num_hops, 0) << "the peer's record of itself stays";
    }
    EXPECT_TRUE(pt::lines_since(b, from, "no hive").empty());
    m.ta_script().peers.clear();
    m.ta_script().hops = 1;
    EXPECT_EQ(zeduve_xgmi_remove_device(peer), 0);
    EXPECT_EQ(zeduve_xgmi_remove_device(a), 0);
    a->gmc.xgmi.supported = false;
    a->asic_type = saved_chip;
    psp->ta_xgmi.feature_version = saved_version;
    psp->xgmi_extended_data = false;
    psp_ta_state_release(&peer->psp);
    st::drop(peer);
  });
}
