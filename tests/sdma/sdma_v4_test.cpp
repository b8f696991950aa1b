// The SDMA 4.0 block on booted SOC15 boards: page queues by chip and
// firmware version and the copies and page-table updates they carry, the
// golden settings, Vovudaru's shared image and second MM hub, the traps by
// client and ring id, the fault reports, gating, and stopping and restarting.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_sdma.h"
#include "drivers/gpu/drm/dov/zeduve/sdma_v4_0.h"
#include "drivers/gpu/drm/dov/zeduve/sdma_v5.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_sdma.h"
#include "include/kernel/dma-fence.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/gpu/engines/sdma_model.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace sdma_v4_test {

using namespace orv;
using zt::Board;

constexpr char kFw[] = "/orvaleos/drivers/gpu/firmware/zeduve/";
// A SOC15 test board whose copy engines run their own hooks.
zt::BoardConfig live(uint16_t device = 0x687F) { return zt::BoardConfig{.device = device, .live_sdma = true}; }
const zeduve_ip_funcs* funcs(zeduve_device* a) { return zeduve_device_find_ip_block(a, DOV_IP_BLOCK_TYPE_SDMA)->version->funcs; }
u32 rd(zeduve_device* a, u32 reg) { return zeduve_device_rreg(a, reg, 0); }
u32 r4(zeduve_device* a, u32 inst, u32 off) { return sdma_v4_0_reg(a, inst, off); }

}  // namespace sdma_v4_test

namespace s4 = sdma_v4_test;
using namespace orv;
using zt::Board;

// Zeda 10 with the board's firmware (version above 430): both instances get
// a page queue; instance 0's page ring carries the buffer moves and the page
// rings the page-table updates; the golden rows and the engine start show.
TEST(SdmaV4, zeda10_page_queues_carry_the_copies_and_the_page_tables) {
  Board b(s4::live());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_sdma* s = zeduve_sdma_of(a);
    ASSERT_TRUE(s->has_page_queue);
    EXPECT_EQ(a->sdma.num_instances, 2u);
    EXPECT_EQ(a->mman.buffer_funcs_ring, &s->instance[0].page);
    EXPECT_TRUE(a->mman.buffer_funcs_enabled);
    ASSERT_EQ(a->vm_manager.vm_pte_num_scheds, 2u);
    for (u32 i = 0; i < 2; i++) {
      EXPECT_EQ(a->vm_manager.vm_pte_scheds[i], &s->instance[i].page.sched) << i;
      EXPECT_STREQ(s->instance[i].page.name, i ? "page1" : "page0");
      EXPECT_EQ(s->instance[i].page.doorbell_index, a->doorbell_index.sdma_engine[i] * 2 + 0x400) << i;
      EXPECT_EQ(s->instance[i].page.funcs, &sdma_v4_0_page_ring_funcs) << i;
      EXPECT_EQ(s->instance[i].ring.funcs->vmhub, ZEDUVE_MMHUB_0) << i;
      EXPECT_TRUE(s->instance[i].page.sched.ready) << i;
      EXPECT_TRUE(s4::rd(a, s4::r4(a, i, regs::sdma_mmPAGE_IB_CNTL)) & regs::SDMA_IB_CNTL_IB_ENABLE) << i;
      EXPECT_EQ(s4::rd(a, s4::r4(a, i, regs::sdma_mmUTCL1_PAGE)) & 0x3ffu, 0x3c0u) << i;
      EXPECT_EQ(s4::rd(a, s4::r4(a, i, regs::sdma_mmPHASE2_QUANTUM)), 0x2000u) << i;
      // The context switch's time-out comes after the golden value.
      EXPECT_EQ(s4::rd(a, s4::r4(a, i, regs::sdma_mmUTCL1_TIMEOUT)), 0x00800080u) << i;
      EXPECT_TRUE(s4::rd(a, s4::r4(a, i, regs::sdma_mmCNTL)) & regs::SDMA_CNTL_UTC_L1_ENABLE) << i;
      EXPECT_FALSE(s4::rd(a, s4::r4(a, i, regs::sdma_mmF32_CNTL)) & regs::SDMA_F32_CNTL_HALT) << i;
    }
    EXPECT_EQ(s4::rd(a, s4::r4(a, 0, regs::sdma_mmCHICKEN_BITS)), 0x02831d07u);
    // A buffer move runs on instance 0's page queue engine.
    sim::SdmaEngine& page0 = b.gpu->sdma()->engine(2);
    const uint64_t ibs = page0.ibs();
    EXPECT_EQ(s->instance[0].page.funcs->test_ib(&s->instance[0].page, 100), 0);
    EXPECT_GT(page0.ibs(), ibs);
    EXPECT_EQ(sdma_v4_0_ip_block.major * 10 + sdma_v4_0_ip_block.minor, 40u);
  });
}

// The page queue by chip and instance 0's firmware version: Zeda 10 from
// 430 on, Zeda 20 from 123 on, Zeda 12 never.  Without one, the buffer moves
// and page tables go to the gfx rings.
struct PageCase {
  const char* name;
  uint16_t device;
  const char* stem;
  uint32_t version;
  bool page;
};
class SdmaV4PageQueue : public ::testing::TestWithParam<PageCase> {};
TEST_P(SdmaV4PageQueue, the_first_firmware_version_with_a_page_queue) {
  const PageCase c = GetParam();
  Board b(s4::live(c.device));
  for (const char* f : {"_sdma.bin", "_sdma1.bin"})
    b.machine->write_file(std::string(s4::kFw) + c.stem + f, sim::fixtures::sdma_firmware_file(c.version));
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_sdma* s = zeduve_sdma_of(a);
    EXPECT_EQ(s->has_page_queue, c.page);
    EXPECT_EQ(s->instance[0].fw_version, c.version);
    EXPECT_EQ(a->mman.buffer_funcs_ring, c.page ? &s->instance[0].page : &s->instance[0].ring);
    EXPECT_EQ(a->vm_manager.vm_pte_scheds[1], c.page ? &s->instance[1].page.sched : &s->instance[1].ring.sched);
    EXPECT_TRUE(a->mman.buffer_funcs_enabled);
    EXPECT_EQ(s->instance[1].page.funcs, c.page ? &sdma_v4_0_page_ring_funcs : nullptr);
  });
  EXPECT_EQ(b.lines_with("test failed").size(), 0u) << b.machine->board();
}
INSTANTIATE_TEST_SUITE_P(versions, SdmaV4PageQueue,
                         ::testing::Values(PageCase{"zeda10_429", 0x687F, "zeda10", 429, false},
                                           PageCase{"zeda10_430", 0x687F, "zeda10", 430, true},
                                           PageCase{"zeda20_122", 0x66A0, "zeda20", 122, false},
                                           PageCase{"zeda20_123", 0x66A0, "zeda20", 123, true},
                                           PageCase{"zeda12_new", 0x69A0, "zeda12", 100000, false}),
                         [](const auto& i) { return std::string(i.param.name); });

// Vovudaru: one file for its 8 instances, the same versions on every one,
// instances 2 to 7 in segment 1 of their rows, 5 to 7 on the second MM hub;
// the fault sources get a type per instance.
TEST(SdmaV4, vovudaru_shares_one_image_over_eight_instances) {
  Board b(s4::live(0x738C));
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_sdma* s = zeduve_sdma_of(a);
    ASSERT_EQ(a->sdma.num_instances, 8u);
    EXPECT_FALSE(s->has_page_queue);
    for (u32 i = 0; i < 8; i++) {
      EXPECT_EQ(s->instance[i].fw, s->instance[0].fw) << i;
      EXPECT_EQ(s->instance[i].feature_version, s->instance[0].feature_version) << i;
      EXPECT_EQ(s->instance[i].ring.funcs->vmhub, i >= 5 ? ZEDUVE_MMHUB_1 : ZEDUVE_MMHUB_0) << i;
      EXPECT_TRUE(s->instance[i].ring.sched.ready) << i;
      // The image's version is 14 or more: the utilisation switch is on.
      EXPECT_EQ(s4::rd(a, s4::r4(a, i, regs::sdma_mmPUB_DUMMY_REG2)), 1u) << i;
    }
    EXPECT_EQ(s4::r4(a, 3, 0), a->reg_offset[SDMA3_HWIP][0][1]);
    EXPECT_EQ(s4::r4(a, 8, 0), 0u);
    EXPECT_EQ(s->vm_hole_irq.num_types, 8u);
    EXPECT_EQ(s->srbm_write_irq.num_types, 8u);
  });
}

// Interrupt clients: the eight instances' ids, -22 for the rest.
TEST(SdmaV4, interrupt_clients_map_to_instances) {
  const u32 clients[] = {8, 9, 1, 4, 5, 17, 19, 24};
  for (int i = 0; i < 8; i++) EXPECT_EQ(sdma_v4_0_irq_id_to_seq(clients[i]), i);
  for (u32 c : {0u, 2u, 3u, 10u, 18u, 25u}) EXPECT_EQ(sdma_v4_0_irq_id_to_seq(c), -EINVAL) << c;
}

// Traps on Zeda 10: ring id 0 processes the client's gfx ring, 3 its page
// ring, 1 nothing; an unknown client -22.  Fault sources report an unknown
// client (and an instance the chip does not have) and still return 0.
TEST(SdmaV4, traps_by_ring_id_and_fault_reports) {
  Board b(s4::live());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_sdma* s = zeduve_sdma_of(a);
    b.gpu->sdma()->engine(3).fault().stall = true;   // instance 1's page queue
    zeduve_ring* ring = &s->instance[1].page;
    ASSERT_EQ(zeduve_ring_alloc(ring, 16), 0);
    dma_fence* f = nullptr;
    ASSERT_EQ(zeduve_fence_emit(ring, &f, nullptr, 0), 0);
    zeduve_ring_commit(ring);
    *ring->fence_drv.cpu_addr = ring->fence_drv.sync_seq;
    struct Case {
      u32 client, ring_id;
      int result;
      bool signals;
    } cases[] = {{8, 3, 0, false}, {9, 1, 0, false}, {9, 0, 0, false}, {2, 3, -EINVAL, false}, {9, 3, 0, true}};
    for (const Case& c : cases) {
      zeduve_iv_entry e{};
      e.client_id = c.client;
      e.src_id = ZEDUVE_SDMA_SRCID_TRAP;
      e.ring_id = c.ring_id;
      EXPECT_EQ(s->trap_irq.funcs->process(a, &s->trap_irq, &e), c.result);
      EXPECT_EQ(dma_fence_is_signaled(f), c.signals) << c.client << " " << c.ring_id;
    }
    dma_fence_put(f);
    b.gpu->sdma()->engine(3).kick();
    for (u32 client : {8u, 2u, 1u, 5u}) {   // 1: instance 2, just past the chip's two
      zeduve_iv_entry e{};
      e.client_id = client;
      EXPECT_EQ(s->pool_timeout_irq.funcs->process(a, &s->pool_timeout_irq, &e), 0);
    }
    EXPECT_EQ(s->vm_hole_irq.num_types, 0u);
  });
  EXPECT_EQ(b.lines_with("zeduve: sdma instance invalid -22").size(), 1u) << b.machine->board();
  EXPECT_EQ(b.lines_with("zeduve: sdma instance invalid 2").size(), 1u);
  EXPECT_EQ(b.lines_with("zeduve: sdma instance invalid 4").size(), 1u);
  EXPECT_EQ(b.lines_with("sdma instance invalid").size(), 3u);
}

// Traps on Zeda 20: the page ring's fence comes with ring id 1; ring id 3
// processes nothing.
TEST(SdmaV4, zeda20_page_traps_come_with_ring_id_1) {
  Board b(s4::live(0x66A0));
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    ASSERT_EQ(a->asic_type, CHIP_ZEDA20);
    zeduve_sdma* s = zeduve_sdma_of(a);
    ASSERT_TRUE(s->has_page_queue);
    b.gpu->sdma()->engine(3).fault().stall = true;   // instance 1's page queue
    zeduve_ring* ring = &s->instance[1].page;
    ASSERT_EQ(zeduve_ring_alloc(ring, 16), 0);
    dma_fence* f = nullptr;
    ASSERT_EQ(zeduve_fence_emit(ring, &f, nullptr, 0), 0);
    zeduve_ring_commit(ring);
    *ring->fence_drv.cpu_addr = ring->fence_drv.sync_seq;
    struct Case {
      u32 ring_id;
      bool signals;
    } cases[] = {{3, false}, {0, false}, {1, true}};
    for (const Case& c : cases) {
      zeduve_iv_entry e{};
      e.client_id = 9;
      e.src_id = ZEDUVE_SDMA_SRCID_TRAP;
      e.ring_id = c.ring_id;
      EXPECT_EQ(s->trap_irq.funcs->process(a, &s->trap_irq, &e), 0);
      EXPECT_EQ(dma_fence_is_signaled(f), c.signals) << c.ring_id;
    }
    dma_fence_put(f);
    b.gpu->sdma()->engine(3).kick();
  });
}

// A missing second file on Zeda 10: both messages, every firmware record
// zeroed; early init's -2 tells the device core the block is absent, so the
// device comes up without it (and without an early-init failure line).
TEST(SdmaV4, a_missing_second_file_leaves_the_block_out) {
  Board b(s4::live());
  const std::string path = std::string(s4::kFw) + "zeda10_sdma1.bin";
  b.machine->write_file(path, "");
  b.machine->faults().missing_files.push_back(path);
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    EXPECT_FALSE(zeduve_device_find_ip_block(a, DOV_IP_BLOCK_TYPE_SDMA)->status.valid);
    zeduve_sdma* s = zeduve_sdma_of(a);
    for (u32 i = 0; i < ZEDUVE_MAX_SDMA_INSTANCES; i++) {
      EXPECT_EQ(s->instance[i].fw, nullptr) << i;
      EXPECT_EQ(s->instance[i].fw_version, 0u) << i;
    }
  });
  EXPECT_EQ(b.lines_with("sdma_v4_0: Failed to load firmware \"zeduve/zeda10_sdma1.bin\"").size(), 1u)
      << b.machine->board();
  EXPECT_EQ(b.lines_with("Failed to load sdma firmware!").size(), 1u);
  EXPECT_EQ(b.lines_with("early_init of IP block <sdma_v4_0>").size(), 0u);
}

// A start-up that fails after the copy engines' early init loaded their two
// images and before their software init ran gives the images back with all
// else it took.  The block mask leaves on only what the failure needs
// beside the copy engines, so no other block is left with an early init
// and no software init: the common block's hardware init fails (the mask
// leaves the common block and the copy engines), or the copy engines' own
// software init fails with the power manager and display masked off.  A
// second such probe (the first warmed the allocator's caches) leaves the
// OS's pages and blocks as they were.
TEST(SdmaV4, a_start_up_failing_before_software_init_gives_the_early_images_back) {
  struct Case {
    const char* what;
    u32 mask;
    int fail_index;
    zeduve_stub_hook fail_hook;
  };
  const Case cases[] = {
      {"common hardware init", 1u << 0 | 1u << 5, 0, ZEDUVE_HOOK_HW_INIT},
      {"copy engines' software init", 0x3fu, 5, ZEDUVE_HOOK_SW_INIT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b(s4::live());
    zt::rec.fail_index = c.fail_index;
    zt::rec.fail_hook = c.fail_hook;
    zt::rec.fail_err = -5;
    struct Mask {
      explicit Mask(u32 m) { zeduve_ip_block_mask = m; }
      ~Mask() { zeduve_ip_block_mask = ~0u; }
    } mask(c.mask);
    // The OS's blocks and pages the programs hold, less what the runtime
    // keeps for good (its object classes' blocks and pages, its page records).
    auto lost = [&] {
      const auto h = b.machine->held_memory();
      return std::pair<long, long>(long(h.blocks) - long(slab_class_blocks()),
                                   long(h.pages) - long(slab_class_pages()) - long(page_record_pages()));
    };
    b.run();
    EXPECT_EQ(Board::adev(), nullptr);
    EXPECT_EQ(b.lines_with("orvdrm: zeduve probe of 0000:01:00.0 failed: -5").size(), 1u) << b.machine->board();
    EXPECT_EQ(b.lines_with("zeduve: Fatal error during GPU init").size(), 1u);
    EXPECT_EQ(b.lines_with("Failed to load sdma firmware!").size(), 0u);
    EXPECT_EQ(b.lines_with("disabled ip block: 5").size(), 0u);

    const auto lost_before = lost();
    b.run([&] {
      pci_dev* p = Board::pdev();
      EXPECT_EQ(zeduve_pci_probe(p, pci_match_id(zeduve_pci_ids, p)), -5);
      (void)devres_release_all(&p->dev);
    });
    EXPECT_EQ(lost(), lost_before) << "(OS blocks, RAM pages) held after the second probe, and before it";
  }
}

// Clock gating: medium-grain on every instance's overrides, light sleep on
// instance 0 only; get reports both; a gating request without the flags
// turns them off.
TEST(SdmaV4, clock_gating_by_flags) {
  Board b(s4::live());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const zeduve_ip_funcs* f = s4::funcs(a);
    const u32 flags = a->cg_flags;
    const u32 both = ZEDUVE_CG_SUPPORT_SDMA_MGCG | ZEDUVE_CG_SUPPORT_SDMA_LS;
    auto clk = [&](u32 i) { return s4::rd(a, s4::r4(a, i, regs::sdma_mmCLK_CTRL)) >> 24; };
    auto ls = [&](u32 i) { return (s4::rd(a, s4::r4(a, i, regs::sdma_mmPOWER_CNTL)) >> 8) & 1; };
    a->cg_flags |= both;
    ASSERT_EQ(f->set_clockgating_state(a, DOV_CG_STATE_GATE), 0);
    EXPECT_EQ(clk(0), 0u);
    EXPECT_EQ(clk(1), 0u);
    EXPECT_EQ(ls(0), 1u);
    u32 got = 0;
    f->get_clockgating_state(a, &got);
    EXPECT_EQ(got & both, both);
    ASSERT_EQ(f->set_clockgating_state(a, DOV_CG_STATE_UNGATE), 0);
    EXPECT_EQ(clk(1), 0xffu);
    EXPECT_EQ(ls(0), 0u);
    got = 0;
    f->get_clockgating_state(a, &got);
    EXPECT_EQ(got & both, 0u);
    a->cg_flags &= ~both;
    ASSERT_EQ(f->set_clockgating_state(a, DOV_CG_STATE_GATE), 0);
    EXPECT_EQ(clk(0), 0xffu);
    a->cg_flags = flags;
  });
}

// Hardware fini stops the gfx and page queues, halts the engines and turns
// the buffer moves off; resume restarts them and the rings pass again.
TEST(SdmaV4, hardware_fini_stops_both_queues_and_resume_restarts_them) {
  Board b(s4::live());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const zeduve_ip_funcs* f = s4::funcs(a);
    zeduve_sdma* s = zeduve_sdma_of(a);
    ASSERT_EQ(f->hw_fini(a), 0);
    EXPECT_FALSE(a->mman.buffer_funcs_enabled);
    for (u32 i = 0; i < 2; i++) {
      EXPECT_TRUE(s4::rd(a, s4::r4(a, i, regs::sdma_mmF32_CNTL)) & regs::SDMA_F32_CNTL_HALT) << i;
      EXPECT_FALSE(s4::rd(a, s4::r4(a, i, regs::sdma_mmCNTL)) & regs::SDMA_CNTL_AUTO_CTXSW_ENABLE) << i;
      for (u32 q : {0u, regs::SDMA_PAGE_QUEUE_DELTA}) {
        EXPECT_FALSE(s4::rd(a, s4::r4(a, i, regs::sdma_mmGFX_RB_CNTL + q)) & regs::SDMA_RB_CNTL_RB_ENABLE) << i << q;
        EXPECT_FALSE(s4::rd(a, s4::r4(a, i, regs::sdma_mmGFX_IB_CNTL + q)) & regs::SDMA_IB_CNTL_IB_ENABLE) << i << q;
      }
    }
    EXPECT_TRUE(f->is_idle(a));
    ASSERT_EQ(f->resume(a), 0);
    EXPECT_TRUE(a->mman.buffer_funcs_enabled);
    for (u32 i = 0; i < 2; i++) {
      EXPECT_EQ(s->instance[i].ring.funcs->test_ib(&s->instance[i].ring, 100), 0) << i;
      EXPECT_EQ(s->instance[i].page.funcs->test_ib(&s->instance[i].page, 100), 0) << i;
    }
  });
}

// Idle: a busy engine keeps is_idle false and wait_for_idle gives -110.
TEST(SdmaV4, wait_for_idle_times_out_on_a_busy_engine) {
  Board b(s4::live());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const zeduve_ip_funcs* f = s4::funcs(a);
    EXPECT_EQ(f->wait_for_idle(a), 0);
    sim::SdmaEngine& e1 = b.gpu->sdma()->engine(1);
    e1.fault().stall = true;
    zeduve_ring* ring = &zeduve_sdma_of(a)->instance[1].ring;
    ASSERT_EQ(zeduve_ring_alloc(ring, 16), 0);
    zeduve_ring_insert_nop(ring, 16);
    zeduve_ring_commit(ring);
    const u32 t = a->usec_timeout;
    a->usec_timeout = 20;
    EXPECT_FALSE(f->is_idle(a));
    EXPECT_EQ(f->wait_for_idle(a), -ETIMEDOUT);
    a->usec_timeout = t;
    e1.kick();
    EXPECT_EQ(f->wait_for_idle(a), 0);
  });
}

// The illegal-instruction source is in the device's record but under no
// client or source id: no vector reaches it.  Called through its table, it
// logs the error and, for ring id 0 of a known client, starts the time-out
// handling of that instance's ring at once; other ring ids and unknown
// clients only log.
TEST(SdmaV4, illegal_instruction_source_is_registered_nowhere_and_faults_ring_0) {
  Board b(s4::live());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_sdma* s = zeduve_sdma_of(a);
    for (u32 c = 0; c < ZEDUVE_IRQ_CLIENTID_MAX; c++)
      for (u32 id = 0; a->irq.client[c] && id < ZEDUVE_MAX_IRQ_SRC_ID; id++)
        EXPECT_NE(a->irq.client[c][id], &s->illegal_inst_irq) << c << " " << id;
    ASSERT_NE(s->illegal_inst_irq.funcs, nullptr);
    EXPECT_EQ(s->illegal_inst_irq.funcs->set, nullptr);
    // Each ring's time-out work notes that it ran (instead of handling a
    // time-out with no job).
    static drm_gpu_scheduler* ran;
    work_func_t saved[2];
    for (u32 i = 0; i < 2; i++) {
      delayed_work& w = s->instance[i].ring.sched.work_tdr;
      cancel_delayed_work_sync(&w);
      saved[i] = w.work.func;
      w.work.func = [](work_struct* wk) { ran = container_of(to_delayed_work(wk), drm_gpu_scheduler, work_tdr); };
    }
    struct Case {
      u32 client, ring_id;
      int faulted;   // the instance whose ring's time-out work ran; -1 none
    } cases[] = {{8, 0, 0}, {9, 1, -1}, {2, 0, -1}, {9, 0, 1}};
    for (const Case& c : cases) {
      ran = nullptr;
      zeduve_iv_entry e{};
      e.client_id = c.client;
      e.ring_id = c.ring_id;
      EXPECT_EQ(s->illegal_inst_irq.funcs->process(a, &s->illegal_inst_irq, &e), 0);
      for (u32 i = 0; i < 2; i++) flush_delayed_work(&s->instance[i].ring.sched.work_tdr);
      EXPECT_EQ(ran, c.faulted < 0 ? nullptr : &s->instance[c.faulted].ring.sched) << c.client << " " << c.ring_id;
    }
    for (u32 i = 0; i < 2; i++) s->instance[i].ring.sched.work_tdr.work.func = saved[i];
  });
  EXPECT_EQ(b.lines_with("*ERROR* Illegal instruction in SDMA command stream").size(), 4u) << b.machine->board();
}
