// The interrupt path on a Zeda 10 board: the IH model writes vectors into
// the rings the driver's zeda10_ih block programmed, the driver's line (or
// its poll thread) empties them through the registry to the sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_osssys.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_probe_helper.h"
#include "include/kernel/interrupt.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/workqueue.h"
#include "orvgfx/cursor.h"
#include "sim/gpu/ih_writer.h"
#include "sim/gpu/memory/soc15_hub_model.h"
#include "sim/gpu/memory/vm_walker.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace ih_test {

using orv::zeduve_device;
using orv::zeduve_irq_src;
using orv::zeduve_iv_entry;

// What the test source saw.
struct Seen {
  std::vector<uint32_t> src_data0;
  std::vector<orv::zeduve_ih_ring*> rings;
  std::vector<uint32_t> clients;
  int result = 1;
};
Seen seen;
int process(zeduve_device*, zeduve_irq_src*, zeduve_iv_entry* e) {
  seen.src_data0.push_back(e->src_data[0]);
  seen.rings.push_back(e->ih);
  seen.clients.push_back(e->client_id);
  return seen.result;
}
std::vector<std::pair<uint32_t, uint32_t>> sets;   // (type, state)
int set(zeduve_device*, zeduve_irq_src*, uint32_t type, uint32_t state) {
  sets.push_back({type, state});
  return 0;
}
constexpr orv::zeduve_irq_src_funcs kFuncs = {set, process};
zeduve_irq_src test_src = {2, nullptr, &kFuncs};
zeduve_irq_src other_src = {0, nullptr, &kFuncs};

struct IhBoard {
  explicit IhBoard(uint16_t device = 0x687F, bool refuse_line = false) : board(config(device)) {
    writer = std::make_unique<sim::IhWriter>(*board.gpu);
    if (refuse_line) board.machine->faults().refused_irq_lines.push_back(board.gpu->irq_line());
    seen = Seen{};
    sets.clear();
    test_src.enabled_types = nullptr;
    // The pre-filter start-up installs before the driver comes up.
    orv::irq_prefilter = orv::ih_irq_prefilter;
    orv::drm_debug_mask = orv::DRM_UT_CORE;
    orv::console_set_level(8);
    board.run([] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr);
      ASSERT_EQ(orv::zeduve_irq_add(adev, 18, 0, &test_src), 0);
    });
  }
  ~IhBoard() {
    orv::drm_debug_mask = 0;
    orv::irq_prefilter = nullptr;
  }
  static zt::BoardConfig config(uint16_t device) {
    zt::BoardConfig c;
    c.device = device;
    c.live_mc = false;   // the test source takes client 18 source 0, the VM-fault source's
    return c;
  }
  static sim::IhWriter::Vector vec(uint32_t client, uint32_t source, uint32_t data0) {
    sim::IhWriter::Vector v;
    v.client = client;
    v.source = source;
    v.data[0] = data0;
    return v;
  }
  zt::Board board;
  std::unique_ptr<sim::IhWriter> writer;
};

}  // namespace ih_test

using namespace ih_test;

TEST(IhPath, forty_vectors_are_dispatched_in_passes_of_31_and_9_with_the_rptr_on_the_doorbell) {
  IhBoard b;
  zeduve_device* adev = zt::Board::adev();
  ASSERT_TRUE(adev->irq.installed);
  ASSERT_TRUE(adev->irq.ih.enabled);
  const size_t reports_before = b.writer->doorbell_rptrs(0).size();
  for (uint32_t i = 0; i < 40; ++i) ASSERT_TRUE(b.writer->raise(IhBoard::vec(18, 0, i)));
  b.board.machine->run_for_ms(1);
  ASSERT_EQ(seen.src_data0.size(), 40u);
  for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(seen.src_data0[i], i);
  const std::vector<uint32_t> reports(b.writer->doorbell_rptrs(0).begin() + reports_before,
                                      b.writer->doorbell_rptrs(0).end());
  EXPECT_EQ(reports, (std::vector<uint32_t>{31 * 32, 40 * 32}));
  EXPECT_EQ(b.writer->rptr(0), 40u * 32);
  EXPECT_EQ(adev->irq.ih.rptr, 40u * 32);
}

// The writer fills the 256 KB ring and overtakes the read pointer by 8
// vectors: the driver logs the overflow, restarts after the write pointer
// and reads the 8191 vectors that survived; 9 were overwritten.
// The write pointer's copy in memory follows a write of the pointer and
// each vector, and only while the ring's write-back is on.  (The ring's
// registers in the driver's order: base, base high, control, write pointer.)
TEST(IhPath, the_write_pointer_copy_follows_only_with_write_back_on) {
  IhBoard b;
  zeduve_device* adev = zt::Board::adev();
  volatile uint32_t* copy = adev->irq.ih.wptr_cpu;
  ASSERT_NE(copy, nullptr);
  const uint32_t cntl = adev->irq.ih.ih_regs[2], wptr = adev->irq.ih.ih_regs[3];
  const uint32_t w = b.writer->wptr(0), on = b.board.gpu->regs().peek(4 * cntl);
  ASSERT_TRUE(on & orv::regs::IH_RB_CNTL_WPTR_WRITEBACK_ENABLE);
  *copy = 0x5550;
  b.board.gpu->mmio()->mmio_write(4 * wptr, 4, w);
  EXPECT_EQ(*copy, w);
  b.board.gpu->regs().poke(4 * cntl, on & ~orv::regs::IH_RB_CNTL_WPTR_WRITEBACK_ENABLE);
  *copy = 0x5550;
  b.board.gpu->mmio()->mmio_write(4 * wptr, 4, w);
  EXPECT_EQ(*copy, 0x5550u) << "written back with write-back off";
  ASSERT_TRUE(b.writer->raise(IhBoard::vec(18, 0, 1)));
  EXPECT_EQ(*copy, 0x5550u) << "written back with write-back off";
  EXPECT_EQ(b.writer->wptr(0), w + 32);
  b.board.gpu->regs().poke(4 * cntl, on);
  *copy = w;
  b.board.gpu->mmio()->mmio_write(4 * wptr, 4, w + 32);
  EXPECT_EQ(*copy, w + 32);
  b.board.machine->run_for_ms(1);
  EXPECT_EQ(seen.src_data0, (std::vector<uint32_t>{1}));
}

// A client VMID's fault on a SOC15 hub latches its hub's fault status
// (mapping error, bit 18 for a write) once: a later fault leaves it until the
// driver clears it.
TEST(IhPath, a_hub_fault_status_latches_the_first_fault_until_cleared) {
  IhBoard b;
  sim::Gpu& gpu = *b.board.gpu;
  ASSERT_NE(gpu.hubs(), nullptr);
  const uint32_t st = gpu.hubs()->fault_status_reg(0);
  ASSERT_NE(st, ~0u);
  sim::VmContexts vm(gpu, sim::VmGeometry{});   // no page is mapped
  vm.load(3, 0x100000);
  uint32_t word = 0;
  gpu.regs().poke(4 * st, 0);
  EXPECT_FALSE(vm.read(3, 0x1000, &word, 4));
  EXPECT_EQ(gpu.regs().peek(4 * st), 1u << 8);
  EXPECT_FALSE(vm.write(3, 0x2000, &word, 4));
  EXPECT_EQ(gpu.regs().peek(4 * st), 1u << 8) << "the first fault stays latched";
  gpu.regs().poke(4 * st, 0);
  EXPECT_FALSE(vm.write(3, 0x2000, &word, 4));
  EXPECT_EQ(gpu.regs().peek(4 * st), 1u << 8 | 1u << 18);
  gpu.regs().poke(4 * st, 0);
  EXPECT_EQ(vm.faults().size(), 3u);
}

TEST(IhPath, overflow_recovery_restarts_after_the_write_pointer) {
  IhBoard b;
  zeduve_device* adev = zt::Board::adev();
  for (uint32_t i = 0; i < 8192 + 8; ++i) b.writer->raise(IhBoard::vec(18, 0, i));
  EXPECT_TRUE(b.writer->overflowed(0));
  EXPECT_EQ(b.writer->wptr(0), 0x100u);
  b.board.machine->run_for_ms(1);
  EXPECT_EQ(b.board.lines_equal("zeduve 0000:01:00.0: zeduve: IH ring buffer overflow (0x00000100, 0x00000000, 0x00000120)"),
            1u)
      << b.board.machine->board();
  ASSERT_EQ(seen.src_data0.size(), 8191u);
  EXPECT_EQ(seen.src_data0.front(), 9u);   // the oldest vector not overwritten
  EXPECT_EQ(seen.src_data0.back(), 8199u);
  EXPECT_EQ(adev->irq.ih.overwritten, 9u);
  EXPECT_EQ(b.writer->overwritten(), 9u);
  EXPECT_FALSE(b.writer->overflowed(0));   // the driver pulsed the overflow clear
  EXPECT_GE(b.writer->overflow_clears(), 1u);
}

// Vectors on rings 1 and 2 arrive as self interrupts on ring 0, whose
// handler queues the ring's work item; the work item reads that ring.
TEST(IhPath, self_interrupts_hand_rings_1_and_2_to_their_work_items) {
  IhBoard b;
  zeduve_device* adev = zt::Board::adev();
  ASSERT_TRUE(adev->irq.ih1.enabled && adev->irq.ih2.enabled);
  ASSERT_TRUE(b.writer->raise_to(1, IhBoard::vec(18, 0, 11)));
  ASSERT_TRUE(b.writer->raise_to(2, IhBoard::vec(18, 0, 22)));
  ASSERT_TRUE(b.writer->raise_to(1, IhBoard::vec(18, 0, 12)));
  // Work queued from the interrupt starts its worker within a tick.
  b.board.machine->run_for_ms(30);
  ASSERT_EQ(seen.src_data0.size(), 3u) << b.board.machine->board();
  std::vector<std::pair<uint32_t, orv::zeduve_ih_ring*>> got;
  for (size_t i = 0; i < 3; ++i) got.push_back({seen.src_data0[i], seen.rings[i]});
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got[0], std::make_pair(11u, &adev->irq.ih1));
  EXPECT_EQ(got[1], std::make_pair(12u, &adev->irq.ih1));
  EXPECT_EQ(got[2], std::make_pair(22u, &adev->irq.ih2));
  EXPECT_EQ(b.writer->doorbell_rptrs(1).back(), 64u);
  EXPECT_EQ(b.writer->doorbell_rptrs(2).back(), 32u);
}

TEST(IhPath, a_lost_line_is_served_by_the_poll_thread_within_one_tick) {
  IhBoard b;
  b.writer->fault().lose_line = true;
  for (uint32_t i = 0; i < 3; ++i) b.writer->raise(IhBoard::vec(18, 0, i));
  EXPECT_EQ(b.writer->lines_raised(), 0u);
  b.board.machine->run_for_ms(10);
  EXPECT_EQ(seen.src_data0.size(), 3u);
}

TEST(IhPath, a_refused_line_leaves_polling_only_and_vectors_still_arrive) {
  IhBoard b(0x687F, true);
  zeduve_device* adev = zt::Board::adev();
  EXPECT_TRUE(adev->irq.installed);
  EXPECT_EQ(b.board.lines_with("not usable, polling only").size(), 1u) << b.board.machine->board();
  b.writer->raise(IhBoard::vec(18, 0, 5));
  b.board.machine->run_for_ms(10);
  EXPECT_EQ(seen.src_data0, std::vector<uint32_t>{5});
}

TEST(IhPath, the_line_is_installed_with_its_poll_thread_and_message) {
  IhBoard b;
  EXPECT_EQ(b.board.lines_with("zeduve: irq initialized.").size(), 1u) << b.board.machine->board();
  bool poll = false;
  for (const sim::ThreadInfo& t : b.board.machine->threads()) poll |= t.name.find("poll") != std::string::npos;
  EXPECT_TRUE(poll);
}

// Bad and unregistered ids are logged and skipped; the ring goes on, and
// only what a source consumed stays away from the compute hook.
TEST(IhPath, bad_and_unregistered_ids_are_skipped_and_processing_goes_on) {
  IhBoard b;
  const uint32_t bad_client[8] = {40, 0, 0, 0, 1, 0, 0, 0};
  const uint32_t unregistered[8] = {5 | 9 << 8, 0, 0, 0, 2, 0, 0, 0};
  const uint32_t unhandled[8] = {18 | 3 << 8, 0, 0, 0, 3, 0, 0, 0};
  b.writer->raise_raw(bad_client);
  b.writer->raise_raw(unregistered);
  b.writer->raise_raw(unhandled);
  b.writer->raise(IhBoard::vec(18, 0, 4));
  b.board.machine->run_for_ms(1);
  EXPECT_EQ(seen.src_data0, std::vector<uint32_t>{4});
  EXPECT_EQ(b.board.lines_with("Invalid client_id in IV: 40").size(), 1u) << b.board.machine->board();
  EXPECT_EQ(b.board.lines_with("Unregistered interrupt client_id: 5 src_id: 9").size(), 1u);
  EXPECT_EQ(b.board.lines_with("Unhandled interrupt src_id: 3").size(), 1u);
}

// The enable counts: the hardware set runs on 0->1 and 1->0 only; a put on
// a counter at 0 stays at 0, calls nothing and warns once.  After
// disable-all, the puts of the references it dropped are taken quietly.
TEST(IhRegistry, get_and_put_switch_the_hardware_only_on_transitions) {
  IhBoard b;
  b.board.run([] {
    zeduve_device* adev = zt::Board::adev();
    struct Step {
      bool get;
      uint32_t type;
      int result;
      int count;
      size_t sets;
      bool enabled;
    };
    const Step steps[] = {
        {true, 0, 0, 1, 1, true},  {true, 0, 0, 2, 1, true},   {false, 0, 0, 1, 1, true},
        {false, 0, 0, 0, 2, false}, {false, 0, 0, 0, 2, false}, {false, 0, 0, 0, 2, false},
        {true, 1, 0, 1, 3, true},  {true, 2, -22, 0, 3, false},
    };
    for (const Step& s : steps) {
      const int r = s.get ? orv::zeduve_irq_get(adev, &test_src, s.type) : orv::zeduve_irq_put(adev, &test_src, s.type);
      EXPECT_EQ(r, s.result);
      if (s.type < 2) EXPECT_EQ(test_src.enabled_types[s.type], s.count);
      EXPECT_EQ(sets.size(), s.sets);
      EXPECT_EQ(orv::zeduve_irq_enabled(adev, &test_src, s.type), s.enabled);
    }
    EXPECT_EQ(sets[0], std::make_pair(0u, 1u));
    EXPECT_EQ(sets[1], std::make_pair(0u, 0u));
    EXPECT_EQ(adev->irq.unbalanced_puts, 2u);
    // Reset-resume applies every type's counter again, and only its types.
    sets.clear();
    orv::zeduve_irq_reset_resume(adev);
    EXPECT_EQ(sets, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {1, 1}}));
    // Disable-all sets every counter to 0 and switches every type off.
    sets.clear();
    orv::zeduve_irq_disable_all(adev);
    EXPECT_EQ(test_src.enabled_types[0], 0);
    EXPECT_EQ(test_src.enabled_types[1], 0);
    EXPECT_FALSE(orv::zeduve_irq_enabled(adev, &test_src, 1));
    EXPECT_EQ(sets, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {1, 0}}));
    // The references it dropped (type 1's, and the board's own sources')
    // are still given back by their holders: each such put is taken
    // quietly, and only a put beyond them counts as unbalanced.
    const uint32_t dropped = adev->irq.dropped_refs;
    ASSERT_GE(dropped, 1u);
    for (uint32_t i = 0; i < dropped; ++i) EXPECT_EQ(orv::zeduve_irq_put(adev, &test_src, 1), 0);
    EXPECT_EQ(adev->irq.dropped_refs, 0u);
    EXPECT_EQ(adev->irq.unbalanced_puts, 2u);
    EXPECT_EQ(orv::zeduve_irq_put(adev, &test_src, 1), 0);
    EXPECT_EQ(adev->irq.unbalanced_puts, 3u);
    EXPECT_EQ(test_src.enabled_types[1], 0);
    // A source without set can be dispatched to but never switched.
    EXPECT_EQ(orv::zeduve_irq_get(adev, &adev->irq.self_irq, 0), -22);
  });
  EXPECT_EQ(b.board.lines_with("interrupt put without a get").size(), 1u);
}

TEST(IhRegistry, registration_refuses_bad_ids_duplicates_and_missing_funcs) {
  IhBoard b;
  b.board.run([] {
    zeduve_device* adev = zt::Board::adev();
    zeduve_irq_src nofuncs = {0, nullptr, nullptr};
    EXPECT_EQ(orv::zeduve_irq_add(adev, 18, 0, &other_src), -22);    // taken: keeps the first
    EXPECT_EQ(adev->irq.client[18][0], &test_src);
    EXPECT_EQ(orv::zeduve_irq_add(adev, 32, 0, &other_src), -22);
    EXPECT_EQ(orv::zeduve_irq_add(adev, 0, 256, &other_src), -22);
    EXPECT_EQ(orv::zeduve_irq_add(adev, 3, 1, &nofuncs), -22);
    EXPECT_EQ(orv::zeduve_irq_add(adev, 3, 1, &other_src), 0);
    // An uninstalled registry refuses get and put and changes no counter.
    adev->irq.installed = false;
    EXPECT_EQ(orv::zeduve_irq_get(adev, &test_src, 0), -2);
    EXPECT_EQ(orv::zeduve_irq_put(adev, &test_src, 0), -2);
    EXPECT_EQ(test_src.enabled_types[0], 0);
    adev->irq.installed = true;
  });
}

// On Vovudaru the block routes the memory-fault clients 18 (VMC) and 27
// (UTCL2) to ring 1 through the client configuration; Zeda 20, with the same
// ring layout, leaves them on ring 0.  Other clients stay on ring 0.
struct RouteCase {
  uint16_t device;
  uint32_t client;
  bool ring1;
};
class IhRouting : public ::testing::TestWithParam<RouteCase> {};
TEST_P(IhRouting, fault_clients_go_to_ring_1_only_where_the_block_reroutes_them) {
  const RouteCase& r = GetParam();
  IhBoard b(r.device);
  zeduve_device* adev = zt::Board::adev();
  ASSERT_TRUE(adev->irq.ih1.enabled) << std::hex << r.device;
  if (r.client != 18) b.board.run([&] { ASSERT_EQ(orv::zeduve_irq_add(adev, r.client, 0, &test_src), 0); });
  const size_t ring1_reports = b.writer->doorbell_rptrs(1).size();
  ASSERT_TRUE(b.writer->raise(IhBoard::vec(r.client, 0, 7)));
  b.board.machine->run_for_ms(30);
  ASSERT_EQ(seen.src_data0, std::vector<uint32_t>{7}) << b.board.machine->board();
  EXPECT_EQ(seen.rings[0], r.ring1 ? &adev->irq.ih1 : &adev->irq.ih);
  EXPECT_EQ(seen.clients[0], r.client);
  EXPECT_EQ(b.writer->doorbell_rptrs(1).size() - ring1_reports, r.ring1 ? 1u : 0u);
  if (r.ring1) EXPECT_EQ(b.writer->doorbell_rptrs(1).back(), 32u);
}
INSTANTIATE_TEST_SUITE_P(boards, IhRouting,
                         ::testing::Values(RouteCase{0x738C, 18, true}, RouteCase{0x738C, 27, true},
                                           RouteCase{0x738C, 5, false}, RouteCase{0x66A0, 18, false},
                                           RouteCase{0x66A0, 27, false}),
                         [](const ::testing::TestParamInfo<RouteCase>& i) {
                           return std::string(i.param.device == 0x738C ? "vovudaru" : "zeda20") + "_client" +
                                  std::to_string(i.param.client);
                         });

namespace ih_test {
orv::irqreturn_t never_runs(int, void*) { return orv::IRQ_NONE; }
}  // namespace ih_test

// A line the port layer refuses with an error (no action record left: the
// pool taken and the heap failing) leaves the registry uninstalled with
// that error; once records are free again the next init installs it.
TEST(IhPath, a_line_refused_with_an_error_leaves_the_registry_uninstalled) {
  IhBoard b;
  b.board.run([&] {
    zeduve_device* adev = zt::Board::adev();
    orv::drm_device* dev = orv::adev_to_drm(adev);
    const uint32_t line = adev->irq.irq;
    ASSERT_NE(orv::free_irq(line, dev), nullptr);
    adev->irq.installed = false;
    // The freed record of the line is taken over first, then the pool; the
    // heap is held and fails.
    static int cookies[64];
    std::vector<std::pair<uint32_t, void*>> dummies;
    ASSERT_EQ(orv::request_irq(line, never_runs, orv::IRQF_SHARED | orv::IRQF_NO_AUTOEN, "held", &cookies[0]), 0);
    dummies.push_back({line, &cookies[0]});
    sim::Machine& m = *b.board.machine;
    std::vector<void*> held;
    m.faults().fail_alloc_at = 0;
    m.faults().fail_alloc_count = int64_t(1) << 40;
    while (void* p = orv::kmalloc(sizeof(orv::irqaction), orv::GFP_KERNEL)) held.push_back(p);
    int r = 0;
    for (int i = 1; i < 64; ++i) {
      r = orv::request_irq(0, never_runs, orv::IRQF_NO_AUTOEN, "held", &cookies[i]);
      if (r) break;
      dummies.push_back({0, &cookies[i]});
    }
    ASSERT_EQ(r, -ENOMEM);
    EXPECT_EQ(orv::zeduve_irq_init(adev), -ENOMEM);
    EXPECT_FALSE(adev->irq.installed);
    EXPECT_EQ(orv::zeduve_irq_get(adev, &test_src, 0), -2);
    m.faults().fail_alloc_at = -1;
    for (void* p : held) orv::kfree(p);
    for (auto it = dummies.rbegin(); it != dummies.rend(); ++it) (void)orv::free_irq(it->first, it->second);
    ASSERT_EQ(orv::zeduve_irq_init(adev), 0);
    EXPECT_TRUE(adev->irq.installed);
  });
  EXPECT_EQ(b.board.lines_with("zeduve: irq initialized.").size(), 2u) << b.board.machine->board();
  b.writer->raise(IhBoard::vec(18, 0, 9));
  b.board.machine->run_for_ms(10);
  EXPECT_EQ(seen.src_data0, std::vector<uint32_t>{9});
}

namespace ih_test {
int detects = 0;
orv::drm_connector_status plugged = orv::connector_status_disconnected;
orv::drm_connector_status detect(orv::drm_connector*, bool) {
  ++detects;
  return plugged;
}
constexpr orv::drm_connector_funcs kConnectorFuncs = {.detect = detect};
}  // namespace ih_test

// The legacy hot-plug work (set up when the display core does not drive
// the display, here through a virtual display) re-detects the hot-plug
// connectors and sends the hot-plug event only when one changed.
TEST(IhPath, the_hot_plug_work_redetects_and_sends_the_event_only_on_a_change) {
  IhBoard b;
  b.board.run([&] {
    zeduve_device* adev = zt::Board::adev();
    orv::drm_device* dev = orv::adev_to_drm(adev);
    ASSERT_NE(orv::free_irq(adev->irq.irq, dev), nullptr);
    adev->irq.installed = false;
    const bool saved_vd = adev->enable_virtual_display;
    adev->enable_virtual_display = true;
    ASSERT_FALSE(orv::zeduve_device_has_dc_support(adev));
    ASSERT_EQ(orv::zeduve_irq_init(adev), 0);
    auto* zc = static_cast<orv::zeduve_connector*>(orv::kzalloc(sizeof(orv::zeduve_connector), orv::GFP_KERNEL));
    ASSERT_NE(zc, nullptr);
    zc->hpd.hpd = orv::ZEDUVE_HPD_NONE;
    ASSERT_EQ(orv::drm_connector_init(dev, &zc->base, &kConnectorFuncs, orv::DRM_MODE_CONNECTOR_DVID), 0);
    zc->base.polled = orv::DRM_CONNECTOR_POLL_HPD;
    zc->base.status = orv::connector_status_disconnected;
    const bool saved_poll = dev->mode_config.poll_enabled;
    dev->mode_config.poll_enabled = true;
    struct Step {
      orv::drm_connector_status status;
      size_t events;
    };
    const Step steps[] = {{orv::connector_status_disconnected, 0},
                          {orv::connector_status_connected, 1},
                          {orv::connector_status_connected, 1},
                          {orv::connector_status_disconnected, 2}};
    detects = 0;
    const size_t events0 = b.board.lines_with("generating hotplug event").size();
    int n = 0;
    for (const Step& s : steps) {
      plugged = s.status;
      ASSERT_TRUE(orv::schedule_work(&adev->hotplug_work));
      orv::flush_work(&adev->hotplug_work);
      EXPECT_EQ(detects, ++n);
      EXPECT_EQ(zc->base.status, s.status);
      EXPECT_EQ(b.board.lines_with("generating hotplug event").size() - events0, s.events) << n;
    }
    dev->mode_config.poll_enabled = saved_poll;
    orv::drm_connector_cleanup(&zc->base);
    orv::kfree(zc);
    ASSERT_NE(orv::free_irq(adev->irq.irq, dev), nullptr);
    adev->irq.installed = false;
    adev->enable_virtual_display = saved_vd;
    ASSERT_EQ(orv::zeduve_irq_init(adev), 0);
  });
}
