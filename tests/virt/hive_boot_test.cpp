// Two Zeda 20 GPUs of one XGMI hive in one machine, both brought up by the
// driver from power-on: each device finds its node in its GFX hub, joins
// the hive through its XGMI application at the end of device init, and the
// hive's topology, hops and links come from the applications' answers.
// Unloading the driver takes both devices out and drops the hive record.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/mmhub_ras.h"
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp_ta.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_xgmi.h"
#include "include/drm/drm_device.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/smc_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/micro/mp1_model.h"
#include "sim/gpu/micro/mp1_smu9.h"
#include "sim/gpu/micro/psp_model.h"
#include "sim/gpu/xgmi_hive.h"
#include "sim/machine.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "include/kernel/timer.h"
#include "include/kernel/workqueue.h"
#include "tests/allowed_error_lines.h"
#include "tests/support/test_machine.h"

namespace hive_boot_test {

using namespace orv;

constexpr u64 kHiveId = 0x48495645;
constexpr u64 kNode[2] = {0x1000, 0x2000};
constexpr u64 kSegment = 1ull << 30;

// The machine: two Zeda 20 boards of 1 GB VRAM each, the boot framebuffer
// in RAM so that the driver takes both.
struct HiveMachine {
  std::shared_ptr<sim::Gpu> gpu[2];
  std::unique_ptr<orvtest::Machine> machine;
  sim::XgmiHive hive;

  // `passed_through`: the machine is a guest that was given both GPUs, and
  // their security processors still run from the guest's previous driver,
  // so the chips need a reset before they can start.
  // `fb_in_ram` false: the boot framebuffer lies in the first GPU's aperture.
  explicit HiveMachine(bool passed_through = false, bool fb_in_ram = true) {
    sim::MachineConfig c;
    c.boot_framebuffer_in_ram = fb_in_ram;
    c.cpu_hypervisor = passed_through;
    for (int i = 0; i < 2; ++i) {
      sim::GpuConfig g;
      g.device_id = 0x66A0;
      g.vram_total = kSegment;
      g.vram_bytes = 64ull << 20;   // the CPU's window, small enough for the i386 build
      gpu[i] = std::make_shared<sim::Gpu>(g);
      gpu[i]->set_address(uint8_t(1 + i), 0, 0);
      c.pci.push_back(gpu[i]);
    }
    machine = std::make_unique<orvtest::Machine>(c);
    const u32 chip = gpu[0]->profile().chip;
    for (const auto& f : sim::fixtures::psp_chip_files(chip)) machine->write_file(f.first, f.second);
    for (const auto& f : sim::fixtures::mc_chip_files(chip)) machine->write_file(f.first, f.second);
    for (const auto& f : sim::fixtures::smc_chip_files(chip)) machine->write_file(f.first, f.second);
    for (const auto& f : sim::fixtures::sdma_chip_files(chip)) machine->write_file(f.first, f.second);
    hive.hive_id = kHiveId;
    hive.segment_mb = u32(kSegment >> 20);
    hive.members = {{gpu[0].get(), kNode[0]}, {gpu[1].get(), kNode[1]}};
    hive.hops = {{0, 3}, {2, 0}};
    sim::join_xgmi_hive(hive);
    if (passed_through)
      for (auto& g : gpu) {
        g->psp()->set_sos_running(true);
        g->mp1()->start();
      }
  }

  // The driver's start-up calls, one by one, on the machine's kernel
  // thread (the driver entry would also hand over a desktop).
  static void start_driver() {
    ASSERT_EQ(runtime_init(""), 0);
    ASSERT_EQ(drm_core_init(), 0);
    ASSERT_EQ(i2c_init(), 0);
    ASSERT_EQ(zeduve_init(), 0);
  }

  // The bound device of the GPU at bus `bus`.
  static zeduve_device* adev(u32 bus) {
    for (pci_dev* p = pci_get_device(0x1002, PCI_ANY_ID, nullptr); p; p = pci_get_device(0x1002, PCI_ANY_ID, p))
      if (p->bus && p->bus->number == bus && pci_get_drvdata(p))
        return drm_to_adev(static_cast<drm_device*>(pci_get_drvdata(p)));
    return nullptr;
  }

  std::vector<std::string> lines_with(const std::string& part) const {
    std::vector<std::string> out;
    for (const std::string& l : machine->board_lines())
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  }

  std::vector<std::string> xgmi_commands(int i) const {
    std::vector<std::string> out;
    for (const std::string& t : gpu[i]->psp()->trace())
      if (t.rfind("cmd 3 TA-XGMI", 0) == 0) out.push_back(t.substr(14));
    return out;
  }
};

}  // namespace hive_boot_test

using namespace hive_boot_test;

TEST(HiveBoot, two_gpus_join_one_hive_at_device_init_and_leave_it_at_unload) {
  HiveMachine m;
  m.machine->run_kernel([&] {
    ASSERT_NO_FATAL_FAILURE(HiveMachine::start_driver());

    // What the board shows: both devices up, each node in its place of
    // the hive's address space, both joined, nothing wrong.
    EXPECT_EQ(m.lines_with("[drm] Initialized zeduve").size(), 2u) << m.machine->board();
    EXPECT_EQ(m.lines_with("zeduve: XGMI: "),
              (std::vector<std::string>{"zeduve: XGMI: Add node 0, hive 0x48495645.",
                                        "zeduve: XGMI: Add node 1, hive 0x48495645."}));
    EXPECT_EQ(m.lines_with("zeduve: VRAM: "),
              (std::vector<std::string>{"zeduve: VRAM: 1024M 0x0000008000000000 - 0x000000803FFFFFFF (1024M used)",
                                        "zeduve: VRAM: 1024M 0x0000008040000000 - 0x000000807FFFFFFF (1024M used)"}));
    for (const std::string& l : m.lines_with("*ERROR*")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
    EXPECT_TRUE(m.lines_with("Fatal error").empty());

    zeduve_device* a = HiveMachine::adev(1);
    zeduve_device* b = HiveMachine::adev(2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->xgmi_num_physical_nodes, 2u);
    EXPECT_EQ(b->gmc.xgmi.node_index, 1u);
    EXPECT_EQ(a->gmc.xgmi.node_id, kNode[0]);
    EXPECT_EQ(b->gmc.xgmi.node_id, kNode[1]);
    zeduve_hive_info* hive = a->gmc.xgmi.hive;
    ASSERT_NE(hive, nullptr);
    EXPECT_EQ(b->gmc.xgmi.hive, hive) << "the second device found the first one's record";
    EXPECT_EQ(hive->hive_id, kHiveId);
    EXPECT_EQ(hive->number_devices, 2);
    std::vector<zeduve_device*> order;
    for_each_hive_device(hive, [&](zeduve_device* d) { order.push_back(d); });
    EXPECT_EQ(order, (std::vector<zeduve_device*>{a, b}));

    // The first device learned the second when it joined, sent its new
    // topology and fetched it again: open, hive id, node id, set, get; then
    // set and get once more.  The second did its own five.
    EXPECT_EQ(m.xgmi_commands(0), (std::vector<std::string>{"0", "2", "1", "4", "3", "4", "3"}));
    EXPECT_EQ(m.xgmi_commands(1), (std::vector<std::string>{"0", "2", "1", "4", "3"}));
    for (zeduve_device* d : {a, b}) {
      const psp_xgmi_topology_info& top = psp_ta_state_of(&d->psp)->top_info;
      ASSERT_EQ(top.num_nodes, 2u);
      EXPECT_EQ(top.nodes[0].node_id, kNode[0]);
      EXPECT_EQ(top.nodes[1].node_id, kNode[1]);
    }
    // Two discrete GPUs: late init gave each the multi-GPU fan boost once.
    ASSERT_EQ(mgpu_info.num_dgpu, 2u);
    for (u32 i = 0; i < mgpu_info.num_gpu; i++) EXPECT_TRUE(mgpu_info.gpu_ins[i].mgpu_fan_enabled) << i;
    // Hops as each application answers them; links are counted on
    // Derareriz only, so a Zeda 20 hive has none.
    EXPECT_EQ(zeduve_xgmi_get_hops_count(a, b), 3);
    EXPECT_EQ(zeduve_xgmi_get_hops_count(b, a), 2);
    EXPECT_EQ(zeduve_xgmi_get_num_links(a, b), 0);
    EXPECT_EQ(zeduve_xgmi_get_relative_phy_addr(b, 0x1000), kSegment + 0x1000);
    EXPECT_EQ(zeduve_xgmi_get_relative_phy_addr(a, 0x1000), 0x1000u);

    // Unloading the driver takes both devices out of the hive, and the
    // hive out of the driver's list; the reference held here keeps the
    // record readable until it is dropped.
    zeduve_hive_info* held = zeduve_get_xgmi_hive(a);
    ASSERT_EQ(held, hive);
    EXPECT_EQ(kref_read(&hive->kobj.kref), 4u) << "the list, both devices and this test";
    zeduve_exit();
    EXPECT_EQ(HiveMachine::adev(1), nullptr);
    EXPECT_EQ(hive->number_devices, 0);
    EXPECT_TRUE(list_empty(&hive->device_list));
    EXPECT_TRUE(list_empty(&hive->node)) << "off the driver's hive list";
    EXPECT_EQ(kref_read(&hive->kobj.kref), 1u);
    zeduve_put_xgmi_hive(held);
  });
}

// Passed through to a guest whose previous driver left both chips running:
// device init only brings up what the hive reset needs, leaves the reset
// pending, and the multi-GPU reset work resets the hive 2 s later and brings
// both devices up the whole way, joined to their hive through the security
// processor this time.
TEST(HiveBoot, a_hive_that_needs_a_reset_at_init_is_reset_once_both_devices_are_up) {
  HiveMachine m(true);
  m.machine->run_kernel([&] {
    ASSERT_NO_FATAL_FAILURE(HiveMachine::start_driver());

    zeduve_device* a = HiveMachine::adev(1);
    zeduve_device* b = HiveMachine::adev(2);
    ASSERT_NE(a, nullptr) << m.machine->board();
    ASSERT_NE(b, nullptr) << m.machine->board();
    EXPECT_EQ(m.lines_with("zeduve: Pending hive reset."), (std::vector<std::string>(2, "zeduve: Pending hive reset.")));
    for (zeduve_device* d : {a, b}) {
      EXPECT_TRUE(d->gmc.xgmi.pending_reset);
      EXPECT_FALSE(d->gmc.xgmi.hive == nullptr) << "joined with the stand-in hive id";
    }
    EXPECT_EQ(a->gmc.xgmi.hive_id, 16u) << "no security processor asked yet";
    EXPECT_TRUE(m.lines_with("GPU reset succeeded").empty()) << "the reset waits for its delay";
    EXPECT_TRUE(m.xgmi_commands(0).empty());

    msleep(2500);
    flush_delayed_work(&mgpu_info.delayed_reset_work);

    for (zeduve_device* d : {a, b}) {
      EXPECT_FALSE(d->gmc.xgmi.pending_reset);
      EXPECT_EQ(d->asic_reset_res, 0);
    }
    EXPECT_EQ(m.lines_with("zeduve: GPU reset succeeded, trying to resume").size(), 2u) << m.machine->board();
    EXPECT_TRUE(m.lines_with("reinit gpus failure").empty());
    EXPECT_TRUE(m.lines_with("ASIC reset failed").empty());
    // Each device reset its chip from its own reset work (a mode-1 reset
    // through the security processor, which the guest's previous SOS lost).
    EXPECT_EQ(m.lines_with("zeduve: GPU psp mode1 reset").size(), 2u);
    EXPECT_EQ(m.lines_with("psp mode1 reset succeed").size(), 2u);
    EXPECT_TRUE(m.lines_with("ib ring test failed").empty());
    for (const std::string& l : m.lines_with("*ERROR*")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
    // Both joined the real hive through their applications, in order.
    EXPECT_EQ(m.lines_with("zeduve: XGMI: Add node"),
              (std::vector<std::string>{"zeduve: XGMI: Add node 0, hive 0x10.", "zeduve: XGMI: Add node 1, hive 0x10.",
                                        "zeduve: XGMI: Add node 0, hive 0x48495645.",
                                        "zeduve: XGMI: Add node 1, hive 0x48495645."}));
    zeduve_hive_info* hive = a->gmc.xgmi.hive;
    ASSERT_NE(hive, nullptr);
    EXPECT_EQ(b->gmc.xgmi.hive, hive);
    EXPECT_EQ(hive->hive_id, kHiveId);
    EXPECT_EQ(hive->number_devices, 2);
    EXPECT_EQ(hive->tb.n, 2u);
    // Back in the instance table and brought up to the end: late init gave
    // both the fan boost.
    ASSERT_EQ(mgpu_info.num_dgpu, 2u);
    for (u32 i = 0; i < mgpu_info.num_gpu; i++) EXPECT_TRUE(mgpu_info.gpu_ins[i].mgpu_fan_enabled) << i;
    EXPECT_FALSE(mgpu_info.pending_reset);
    zeduve_exit();
  });
}

// The pair as the OS starts the driver (its entry, not the init calls one
// by one): with the boot framebuffer in RAM both GPUs are probed, and both
// join the hive.  These boards have no display outputs, so the desktop
// hand-over finds no connected output and the driver then stays idle, the
// devices still up.
TEST(HiveBoot, the_driver_entry_brings_both_gpus_into_the_hive) {
  HiveMachine m;
  (void)m.machine->boot(nullptr, 1);
  m.machine->run_for_ms(300);
  EXPECT_EQ(m.lines_with("orvgfx: init failed"),
            std::vector<std::string>{"orvgfx: init failed (-19), driver stays idle"}) << m.machine->board();
  EXPECT_TRUE(m.lines_with("is not the boot display").empty()) << m.machine->board();
  EXPECT_EQ(m.lines_with("[drm] Initialized zeduve").size(), 2u) << m.machine->board();
  EXPECT_EQ(m.lines_with("zeduve: XGMI: "),
            (std::vector<std::string>{"zeduve: XGMI: Add node 0, hive 0x48495645.",
                                      "zeduve: XGMI: Add node 1, hive 0x48495645."}))
      << m.machine->board();
  for (const std::string& l : m.lines_with("*ERROR*"))
    EXPECT_TRUE(orv_test::is_allowed_error_line(l) || l.find("*ERROR* orv: no connected output") != l.npos) << l;
  m.machine->run_kernel([&] {
    zeduve_device* a = HiveMachine::adev(1);
    zeduve_device* b = HiveMachine::adev(2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->xgmi_num_physical_nodes, 2u);
    EXPECT_EQ(b->gmc.xgmi.node_index, 1u);
  });
}

// With the boot framebuffer in the first GPU's aperture the probe keeps to
// the boot display: the second GPU is skipped, so it never joins, and the
// first one is the hive's only member.
TEST(HiveBoot, with_a_boot_display_the_other_gpu_is_skipped_and_never_joins) {
  HiveMachine m(false, false);
  (void)m.machine->boot(nullptr, 1);
  m.machine->run_for_ms(300);
  EXPECT_EQ(m.lines_with("is not the boot display"),
            std::vector<std::string>{"orvdrm: zeduve: 0000:02:00.0 is not the boot display, skipped"})
      << m.machine->board();
  EXPECT_EQ(m.lines_with("[drm] Initialized zeduve").size(), 1u) << m.machine->board();
  EXPECT_EQ(m.lines_with("Add node 1"), std::vector<std::string>{}) << m.machine->board();
  m.machine->run_kernel([&] { EXPECT_EQ(HiveMachine::adev(2), nullptr); });
}

namespace hive_boot_test {

// What the devices of a hive reset asked, in order: "N enter", "N leave"
// (BACO), "N counts" (the MMHUB error counts reset), N the device's node.
std::vector<std::string> hive_events;
zeduve_device* event_devs[2] = {};
const zeduve_pm_funcs* saved_pm[2] = {};
const zeduve_mmhub_ras_funcs* saved_mmhub[2] = {};

int node_of(zeduve_device* adev) { return adev == event_devs[0] ? 0 : 1; }

int record_baco(void* handle, int state) {
  for (int i = 0; i < 2; ++i)
    if (event_devs[i] && event_devs[i]->pp_handle == handle) {
      hive_events.push_back(std::to_string(i) + (state == BACO_STATE_IN ? " enter" : " leave"));
      return saved_pm[i]->set_asic_baco_state(handle, state);
    }
  return -EINVAL;
}

void record_count_reset(zeduve_device* adev) {
  const int i = node_of(adev);
  hive_events.push_back(std::to_string(i) + " counts");
  if (saved_mmhub[i] && saved_mmhub[i]->reset_ras_error_count) saved_mmhub[i]->reset_ras_error_count(adev);
}

}  // namespace hive_boot_test

// A hive reset by BACO: both devices enter BACO, meet at the hive's
// barrier, leave BACO, and only then reset their MMHUB error counts; each
// ends with no error.
TEST(HiveBoot, a_baco_hive_reset_enters_and_leaves_baco_then_resets_the_mmhub_error_counts) {
  HiveMachine m;
  m.machine->run_kernel([&] {
    ASSERT_NO_FATAL_FAILURE(HiveMachine::start_driver());
    zeduve_device* devs[2] = {HiveMachine::adev(1), HiveMachine::adev(2)};
    ASSERT_NE(devs[0], nullptr);
    ASSERT_NE(devs[1], nullptr);
    const int saved_method = zeduve_reset_method;
    zeduve_reset_method = ZEDUVE_RESET_METHOD_BACO;
    static zeduve_mmhub_ras_funcs counting[2];
    static zeduve_pm_funcs recording[2];
    static zeduve_asic_funcs with_baco[2];
    const zeduve_asic_funcs* saved_asic[2] = {};
    hive_events.clear();
    for (int i = 0; i < 2; ++i) {
      event_devs[i] = devs[i];
      // The board's straps offer no BACO: the chip is taken to have it
      // (the choice of the method has its own tests).
      saved_asic[i] = devs[i]->asic_funcs;
      with_baco[i] = *saved_asic[i];
      with_baco[i].supports_baco = +[](zeduve_device*) { return true; };
      devs[i]->asic_funcs = &with_baco[i];
      ASSERT_NE(devs[i]->pp_funcs, nullptr);
      saved_pm[i] = devs[i]->pp_funcs;
      recording[i] = *saved_pm[i];
      recording[i].set_asic_baco_state = record_baco;
      devs[i]->pp_funcs = &recording[i];
      saved_mmhub[i] = devs[i]->mmhub.ras_funcs;
      counting[i] = saved_mmhub[i] ? *saved_mmhub[i] : zeduve_mmhub_ras_funcs{};
      counting[i].reset_ras_error_count = record_count_reset;
      devs[i]->mmhub.ras_funcs = &counting[i];
      devs[i]->asic_reset_res = -1;
    }
    size_t traced[2];
    for (int i = 0; i < 2; ++i) traced[i] = m.gpu[i]->mp1()->trace().size();
    for (zeduve_device* d : devs) (void)queue_work(system_unbound_wq, &d->xgmi_reset_work);
    for (zeduve_device* d : devs) flush_work(&d->xgmi_reset_work);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(devs[i]->asic_reset_res, 0) << i;
      // The power manager's own BACO path ran on each chip's firmware: RAS
      // is off on these boards, so the thermal block's BACO bit was set and
      // BACO entered with argument 0; the status then read "in", so BACO
      // was left again, and it reads "out" at the end.
      auto* fw = dynamic_cast<sim::Smu9Firmware*>(m.gpu[i]->mp1()->firmware());
      ASSERT_NE(fw, nullptr);
      EXPECT_EQ(fw->baco_entries, std::vector<u32>{0}) << i;
      EXPECT_NE(m.gpu[i]->regs().peek(4 * (m.gpu[i]->profile().base(THM_HWIP, 0, 0) + 0x81)) & (1u << 31), 0u) << i;
      EXPECT_EQ(fw->baco_exits, 1u) << i;
      const u32 cntl = 4 * (m.gpu[i]->profile().base(NBIF_HWIP, 0, sim::Smu9Firmware::kBacoCntlSegment) +
                            sim::Smu9Firmware::kBacoCntl);
      EXPECT_EQ(m.gpu[i]->regs().peek(cntl) & sim::Smu9Firmware::kBacoStatusBit, 0u) << i;
      std::vector<std::string> baco_msgs;
      const auto& trace = m.gpu[i]->mp1()->trace();
      for (size_t k = traced[i]; k < trace.size(); ++k)
        if (trace[k].name.find("Baco") != std::string::npos) baco_msgs.push_back(trace[k].name);
      EXPECT_EQ(baco_msgs, (std::vector<std::string>{"EnterBaco", "ExitBaco"})) << i;
      devs[i]->mmhub.ras_funcs = saved_mmhub[i];
      devs[i]->pp_funcs = saved_pm[i];
      devs[i]->asic_funcs = saved_asic[i];
      event_devs[i] = nullptr;
    }
    // Both entered before either left (they met at the barrier between);
    // each left BACO and then reset its counts.
    ASSERT_EQ(hive_events.size(), 6u) << ::testing::PrintToString(hive_events);
    std::vector<std::string> first_two(hive_events.begin(), hive_events.begin() + 2);
    std::sort(first_two.begin(), first_two.end());
    EXPECT_EQ(first_two, (std::vector<std::string>{"0 enter", "1 enter"}));
    for (const char* node : {"0", "1"}) {
      std::vector<std::string> own;
      for (const std::string& e : hive_events)
        if (e.rfind(node, 0) == 0) own.push_back(e.substr(2));
      EXPECT_EQ(own, (std::vector<std::string>{"enter", "leave", "counts"})) << node;
    }
    EXPECT_TRUE(m.lines_with("ASIC reset failed").empty());
    zeduve_reset_method = saved_method;
    zeduve_exit();
  });
}

// Unloading the driver while the hive reset that device init left is
// still waiting for its delay cancels it: nothing pending is left behind,
// and the reset never runs on the devices that went away.
TEST(HiveBoot, unloading_while_a_hive_reset_is_pending_cancels_it) {
  HiveMachine m(true);
  m.machine->run_kernel([&] {
    ASSERT_NO_FATAL_FAILURE(HiveMachine::start_driver());
    ASSERT_NE(HiveMachine::adev(1), nullptr) << m.machine->board();
    ASSERT_TRUE(HiveMachine::adev(1)->gmc.xgmi.pending_reset);
    ASSERT_TRUE(mgpu_info.pending_reset);
    ASSERT_TRUE(work_pending(&mgpu_info.delayed_reset_work.work));
    zeduve_exit();
    EXPECT_EQ(HiveMachine::adev(1), nullptr);
    EXPECT_FALSE(mgpu_info.pending_reset) << "the pending reset is dropped";
    ASSERT_FALSE(work_pending(&mgpu_info.delayed_reset_work.work)) << "the reset work is no longer queued";
    msleep(2500);
    EXPECT_TRUE(m.lines_with("GPU reset succeeded").empty()) << m.machine->board();
    EXPECT_TRUE(m.lines_with("psp mode1 reset").empty());
  });
}
