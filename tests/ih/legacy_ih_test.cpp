// The IH blocks of the SI, CIK and VI families on their boards: ring
// programming per block, 16-byte vectors from the model through the
// registry, overflow recovery, the read pointer's way back, soft reset and
// the inert interrupt domain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_ih_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/legacy_ih.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ih.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/kernel/interrupt.h"
#include "orvgfx/cursor.h"
#include "sim/gpu/ih_writer.h"
#include "sim/gpu/memory/vm_walker.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace legacy_ih_test {

using orv::zeduve_device;
using orv::zeduve_iv_entry;
namespace regs = orv::regs;

struct LegacySeen {
  std::vector<zeduve_iv_entry> entries;
};
LegacySeen legacy_seen;
int legacy_process(zeduve_device*, orv::zeduve_irq_src*, zeduve_iv_entry* e) {
  legacy_seen.entries.push_back(*e);
  return 1;
}
constexpr orv::zeduve_irq_src_funcs kLegacyFuncs = {nullptr, legacy_process};
orv::zeduve_irq_src legacy_src = {0, nullptr, &kLegacyFuncs};
constexpr uint32_t kSrc = 0x60;   // a source no block of these chips takes

struct Variant {
  const char* block;
  uint16_t device;
  uint32_t base;        // first ring register
  uint32_t rb_cntl;     // after hardware init
  uint32_t ih_cntl;     // after hardware init (vivur_ih: not used)
  bool domain;
  bool pasid;
};
constexpr Variant kVariants[] = {
    {"si_ih", 0x6780, regs::cik_IH_BASE, 0x8001011D, 0x01080001, false, false},
    {"cik_ih", 0x6649, regs::cik_IH_BASE, 0x8001011D, 0x01080001, true, true},
    {"vuzera_ih", 0x6900, regs::vi_IH_BASE, 0x8001011D, 0x00000001, true, true},
    {"vivur_ih", 0x6920, regs::vi_IH_BASE, 0x8002011D, 0, true, true},
    {"zz_ih", 0x9870, regs::vi_IH_BASE, 0x8001011D, 0x00000001, true, true},
};

struct LegacyBoard {
  explicit LegacyBoard(uint16_t device) : board(config(device)) {
    writer = std::make_unique<sim::IhWriter>(*board.gpu);
    legacy_seen = LegacySeen{};
    orv::irq_prefilter = orv::ih_irq_prefilter;
    board.run([] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr);
      ASSERT_EQ(orv::zeduve_irq_add(adev, 0, kSrc, &legacy_src), 0);
    });
  }
  ~LegacyBoard() { orv::irq_prefilter = nullptr; }
  static zt::BoardConfig config(uint16_t device) {
    zt::BoardConfig c;
    c.device = device;
    return c;
  }
  uint32_t reg(uint32_t dword) const { return board.gpu->regs().peek(4 * dword); }
  static sim::IhWriter::Vector vec(uint32_t data0, uint32_t ring_id = 0, uint32_t vmid = 0, uint32_t pasid = 0) {
    sim::IhWriter::Vector v;
    v.source = kSrc;
    v.data[0] = data0;
    v.ring_id = ring_id;
    v.vmid = vmid;
    v.pasid = pasid;
    return v;
  }
  zt::Board board;
  std::unique_ptr<sim::IhWriter> writer;
};

}  // namespace legacy_ih_test

using namespace legacy_ih_test;

// One board per test: a process runs one simulated machine.
class IhLegacyBlock : public ::testing::TestWithParam<Variant> {};

TEST_P(IhLegacyBlock, programs_its_64k_ring_and_delivers_16_byte_vectors) {
  {
    const Variant& v = GetParam();
    LegacyBoard b(v.device);
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    ASSERT_TRUE(b.writer->legacy());
    EXPECT_EQ(adev->irq.ih.ring_size, 65536u);
    EXPECT_TRUE(adev->irq.ih.enabled);
    EXPECT_EQ(adev->irq.ih1.ring_size + adev->irq.ih2.ring_size + adev->irq.ih_soft.ring_size, 0u);
    EXPECT_EQ(adev->irq.domain != nullptr, v.domain);
    EXPECT_EQ(b.reg(v.base + regs::ihl_RB_CNTL), v.rb_cntl);
    EXPECT_EQ(b.reg(v.base + regs::ihl_RB_BASE), uint32_t(adev->irq.ih.gpu_addr >> 8));
    EXPECT_EQ(b.reg(v.base + regs::ihl_RB_WPTR_ADDR_LO), uint32_t(adev->irq.ih.wptr_addr));
    if (v.ih_cntl) EXPECT_EQ(b.reg(v.base + regs::ihl_CNTL), v.ih_cntl);
    EXPECT_EQ(b.reg(regs::mmINTERRUPT_CNTL2), uint32_t(adev->dummy_page_addr >> 8));

    // The ring position after device init (which may have taken vectors of
    // its own, e.g. a graphics block's fences).
    const uint32_t rptr0 = adev->irq.ih.rptr;
    ASSERT_TRUE(b.writer->raise(LegacyBoard::vec(0xFFFFFFFF, 0x12, 0x34, 0xBEEF)));
    ASSERT_TRUE(b.writer->raise(LegacyBoard::vec(7)));
    b.board.machine->run_for_ms(1);
    ASSERT_EQ(legacy_seen.entries.size(), 2u);
    const zeduve_iv_entry& e = legacy_seen.entries[0];
    EXPECT_EQ(e.client_id, 0u);
    EXPECT_EQ(e.src_id, kSrc);
    EXPECT_EQ(e.src_data[0], 0x0FFFFFFFu);
    EXPECT_EQ(e.ring_id, 0x12u);
    EXPECT_EQ(e.vmid, 0x34u);
    EXPECT_EQ(e.pasid, v.pasid ? 0xBEEFu : 0u);   // si_ih keeps the dispatcher's PASID
    EXPECT_EQ(legacy_seen.entries[1].src_data[0], 7u);
    EXPECT_EQ(adev->irq.ih.rptr, rptr0 + 32u);
    EXPECT_EQ(b.writer->rptr(0), rptr0 + 32u);
  }
}
// The write pointer's copy in memory follows a write of the pointer (a ring
// programmed anew after a reset shows none of the old ring's vectors), and
// only while the ring's write-back is on.
TEST_P(IhLegacyBlock, the_write_pointer_copy_follows_a_pointer_write_only_with_write_back_on) {
  const Variant& v = GetParam();
  LegacyBoard b(v.device);
  zeduve_device* adev = zt::Board::adev();
  ASSERT_NE(adev, nullptr);
  volatile uint32_t* copy = adev->irq.ih.wptr_cpu;
  ASSERT_NE(copy, nullptr);
  const uint32_t cntl = v.base + regs::ihl_RB_CNTL, wptr = v.base + regs::ihl_RB_WPTR;
  const uint32_t w = b.writer->wptr(0), on = b.reg(cntl);
  ASSERT_TRUE(on & regs::IHL_RB_CNTL_WPTR_WRITEBACK_ENABLE);
  *copy = 0x5550;
  b.board.gpu->mmio()->mmio_write(4 * wptr, 4, w);
  EXPECT_EQ(*copy, w);
  b.board.gpu->regs().poke(4 * cntl, on & ~regs::IHL_RB_CNTL_WPTR_WRITEBACK_ENABLE);
  *copy = 0x5550;
  b.board.gpu->mmio()->mmio_write(4 * wptr, 4, w);
  EXPECT_EQ(*copy, 0x5550u) << "written back with write-back off";
  b.board.gpu->regs().poke(4 * cntl, on);
  *copy = w;
}
INSTANTIATE_TEST_SUITE_P(blocks, IhLegacyBlock, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& i) { return std::string(i.param.block); });

TEST(IhLegacy, the_decoders_read_the_16_byte_vector_inside_the_ring) {
  zt::Board b;
  b.run([] {
    zeduve_device* adev = zt::Board::adev();
    orv::zeduve_ih_ring ih = {};
    ASSERT_EQ(orv::zeduve_ih_ring_init(adev, &ih, 64, true), 0);
    // The vector straddles the end of a 64-byte ring.
    const uint32_t v[4] = {0xFFFFFF81u, 0xF2345678u, 0xCAFE0A05u, 0xFFFFFFFFu};
    ih.ring[14] = v[0];
    ih.ring[15] = v[1];
    ih.ring[0] = v[2];
    ih.ring[1] = v[3];
    const struct {
      void (*decode)(zeduve_device*, orv::zeduve_ih_ring*, zeduve_iv_entry*);
      uint32_t pasid;
    } cases[] = {{orv::zeduve_ih_legacy_decode_iv, 0xCAFE}, {orv::zeduve_ih_legacy_decode_iv_no_pasid, 0x77}};
    for (const auto& c : cases) {
      zeduve_iv_entry e = {};
      e.client_id = 9;
      e.pasid = 0x77;
      e.timestamp = 5;
      ih.rptr = 56;
      c.decode(adev, &ih, &e);
      EXPECT_EQ(e.client_id, 0u);
      EXPECT_EQ(e.src_id, 0x81u);
      EXPECT_EQ(e.src_data[0], 0x02345678u);
      EXPECT_EQ(e.ring_id, 0x05u);
      EXPECT_EQ(e.vmid, 0x0Au);
      EXPECT_EQ(e.pasid, c.pasid);
      EXPECT_EQ(e.timestamp, 5u);   // not written
      EXPECT_EQ(ih.rptr, 72u);
    }
    orv::zeduve_ih_ring_fini(adev, &ih);
  });
}

// The writer fills the ring and overtakes the read pointer by 8 vectors:
// the driver restarts after the write pointer and reads the 4095 vectors
// that survived.  On the VI blocks the register confirms the copy's flag.
class IhLegacyOverflow : public ::testing::TestWithParam<uint16_t> {};

TEST_P(IhLegacyOverflow, recovery_restarts_after_the_write_pointer) {
  {
    LegacyBoard b(GetParam());
    for (uint32_t i = 0; i < 4096 + 8; ++i) b.writer->raise(LegacyBoard::vec(i));
    EXPECT_TRUE(b.writer->overflowed(0));
    b.board.machine->run_for_ms(1);
    EXPECT_EQ(b.board.lines_equal(
                  "zeduve 0000:01:00.0: zeduve: IH ring buffer overflow (0x00000080, 0x00000000, 0x00000090)"),
              1u)
        << b.board.machine->board();
    ASSERT_EQ(legacy_seen.entries.size(), 4095u);
    EXPECT_EQ(legacy_seen.entries.front().src_data[0], 9u);
    EXPECT_EQ(legacy_seen.entries.back().src_data[0], 4096u + 7);
    EXPECT_FALSE(b.writer->overflowed(0));
    EXPECT_GE(b.writer->overflow_clears(), 1u);
  }
}
INSTANTIATE_TEST_SUITE_P(cik_and_vuzera, IhLegacyOverflow, ::testing::Values(0x6649, 0x6900));

TEST(IhLegacy, a_stale_overflow_flag_in_memory_is_checked_against_the_register) {
  LegacyBoard b(0x6900);
  b.writer->set_pointer(0, 0x1000, false);
  b.board.run([] {
    zeduve_device* adev = zt::Board::adev();
    orv::zeduve_ih_ring* ih = &adev->irq.ih;
    *ih->wptr_cpu = 0x1001;
    ih->rptr = 0x20;
    EXPECT_EQ(adev->irq.ih_funcs->get_wptr(adev, ih), 0x1000u);
    EXPECT_EQ(ih->rptr, 0x20u);
    ih->rptr = 0;
    *ih->wptr_cpu = 0;
  });
  EXPECT_TRUE(b.board.lines_with("IH ring buffer overflow").empty());
}

TEST(IhLegacy, vivur_ih_reports_the_read_pointer_through_the_doorbell_and_the_copy) {
  LegacyBoard b(0x6920);
  zeduve_device* adev = zt::Board::adev();
  EXPECT_EQ(b.reg(regs::vi_mmIH_DOORBELL_RPTR), (488u & regs::IHL_DOORBELL_OFFSET_MASK) | regs::IHL_DOORBELL_ENABLE);
  for (uint32_t i = 0; i < 4; ++i) ASSERT_TRUE(b.writer->raise(LegacyBoard::vec(i)));
  b.board.machine->run_for_ms(1);
  ASSERT_EQ(legacy_seen.entries.size(), 4u);
  ASSERT_FALSE(b.writer->doorbell_rptrs(0).empty());
  EXPECT_EQ(b.writer->doorbell_rptrs(0).back(), 0x40u);
  EXPECT_EQ(*adev->irq.ih.rptr_cpu, 0x40u);
  EXPECT_EQ(b.reg(regs::vi_IH_BASE + regs::ihl_RB_RPTR), 0u);
}

// A client context's fault on these families' memory controller: the first
// fault's kind (entry not valid: bit 2; a read or write the page does not
// allow: bit 3 or 4), direction (bit 24) and VMID (bits 25-28) and its page
// are latched until the driver clears them; the fault raises the
// invalid-page (146) or protection-fault (147) source only while context
// 1's control enables that fault's interrupt (bit 12, 15 or 18).
struct LegacyFault {
  const char* name;
  bool mapped, write;   // the page's entry is valid (readable, not writeable) / the access
  uint32_t status, enable, source;
};
class IhLegacyFault : public ::testing::TestWithParam<LegacyFault> {};

TEST_P(IhLegacyFault, latches_the_first_fault_and_raises_its_source_when_enabled) {
  const LegacyFault& c = GetParam();
  LegacyBoard b(0x6900);
  // The vectors come to this test in place of the memory controller's handler.
  zeduve_device* adev = zt::Board::adev();
  ASSERT_NE(adev->irq.client[0], nullptr);
  orv::zeduve_irq_src* const held[2] = {adev->irq.client[0][146], adev->irq.client[0][147]};
  orv::zeduve_irq_src seen_src[2] = {{0, nullptr, &kLegacyFuncs}, {0, nullptr, &kLegacyFuncs}};
  b.board.run([&] { adev->irq.client[0][146] = &seen_src[0], adev->irq.client[0][147] = &seen_src[1]; });
  sim::Gpu& gpu = *b.board.gpu;
  auto& r = gpu.regs();
  // VMID 5's root table holds one entry, a directory entry that maps the
  // start of VRAM itself, readable only; or nothing valid.
  sim::VmContexts vm(gpu, sim::VmGeometry{0, 9, 1u << 20, true});
  vm.set_ih_writer(b.writer.get());
  const uint64_t fb = gpu.mc_apertures().fb_offset + gpu.mc_apertures().node_base;
  const uint64_t root = gpu.vram_size() - 0x10000;
  const uint64_t entry = c.mapped ? fb | 1ull | 1ull << 54 | 1ull << 5 : 0;
  ASSERT_TRUE(gpu.vram_file().write(root, &entry, sizeof(entry)));
  vm.load(5, fb + root);
  const uint64_t va = c.mapped ? 0x3000 : 0;   // an invalid entry at page 0: its page latches as 0
  uint32_t word = 0;
  const auto fault = [&](uint64_t at, bool write) {
    return write ? vm.write(5, at, &word, 4) : vm.read(5, at, &word, 4);
  };
  const uint32_t all = 1u << 12 | 1u << 15 | 1u << 18;
  // The other faults' interrupts on: latched, nothing raised.
  r.poke(4 * regs::mmVM_CONTEXT1_CNTL, all & ~c.enable);
  EXPECT_FALSE(fault(va, c.write));
  EXPECT_EQ(r.peek(4 * regs::mmVM_CONTEXT1_PROTECTION_FAULT_STATUS), c.status | (c.write ? 1u << 24 : 0u) | 5u << 25);
  EXPECT_EQ(r.peek(4 * regs::mmVM_CONTEXT1_PROTECTION_FAULT_ADDR), uint32_t(va >> 12));
  EXPECT_EQ(vm.vectors(), 0u);
  // Its own on: the source, the page in source data 0; the latch keeps the
  // first fault.
  r.poke(4 * regs::mmVM_CONTEXT1_CNTL, c.enable);
  EXPECT_FALSE(fault(va + 0x1000, c.write));
  EXPECT_EQ(r.peek(4 * regs::mmVM_CONTEXT1_PROTECTION_FAULT_STATUS), c.status | (c.write ? 1u << 24 : 0u) | 5u << 25);
  EXPECT_EQ(r.peek(4 * regs::mmVM_CONTEXT1_PROTECTION_FAULT_ADDR), uint32_t(va >> 12));
  EXPECT_EQ(vm.vectors(), 1u);
  b.board.machine->run_for_ms(1);
  ASSERT_EQ(legacy_seen.entries.size(), 1u);
  EXPECT_EQ(legacy_seen.entries[0].src_id, c.source);
  EXPECT_EQ(legacy_seen.entries[0].src_data[0], uint32_t((va + 0x1000) >> 12));
  if (c.mapped) EXPECT_TRUE(fault(va, !c.write)) << "the access the page allows";
  b.board.run([&] { adev->irq.client[0][146] = held[0], adev->irq.client[0][147] = held[1]; });
}

INSTANTIATE_TEST_SUITE_P(kinds, IhLegacyFault,
                         ::testing::Values(LegacyFault{"invalid_page", false, false, 1u << 2, 1u << 12, 146},
                                           LegacyFault{"write_to_a_read_only_page", true, true, 1u << 4, 1u << 18, 147}),
                         [](const ::testing::TestParamInfo<LegacyFault>& i) { return std::string(i.param.name); });

class IhLegacyReset : public ::testing::TestWithParam<uint16_t> {};

TEST_P(IhLegacyReset, soft_reset_and_idle_follow_the_ih_busy_bit) {
  {
    const uint16_t device = GetParam();
    LegacyBoard b(device);
    const bool vivur = device == 0x6920;
    auto reset = [vivur] {
      zeduve_device* adev = zt::Board::adev();
      const orv::zeduve_ip_funcs* f = vivur ? orv::vivur_ih_ip_block.funcs : orv::cik_ih_ip_block.funcs;
      if (!vivur) return f->soft_reset(adev);
      if (!f->check_soft_reset(adev)) return 0;
      EXPECT_EQ(f->pre_soft_reset(adev), 0);
      EXPECT_FALSE(adev->irq.ih.enabled);
      EXPECT_EQ(f->soft_reset(adev), 0);
      return f->post_soft_reset(adev);
    };
    b.board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      const orv::zeduve_ip_funcs* f = vivur ? orv::vivur_ih_ip_block.funcs : orv::cik_ih_ip_block.funcs;
      EXPECT_TRUE(f->is_idle(adev));
      EXPECT_EQ(f->wait_for_idle(adev), 0);
      EXPECT_EQ(reset(), 0);   // idle: nothing written
    });
    EXPECT_EQ(b.writer->soft_resets(), 0u);
    EXPECT_EQ(b.reg(regs::mmSRBM_SOFT_RESET), 0u);
    EXPECT_TRUE(b.board.lines_with("SRBM_SOFT_RESET").empty());

    b.writer->set_busy(true);
    b.board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      const orv::zeduve_ip_funcs* f = vivur ? orv::vivur_ih_ip_block.funcs : orv::cik_ih_ip_block.funcs;
      EXPECT_FALSE(f->is_idle(adev));
      EXPECT_EQ(f->wait_for_idle(adev), -ETIMEDOUT);
      EXPECT_EQ(reset(), 0);
      EXPECT_TRUE(adev->irq.ih.enabled);
    });
    EXPECT_EQ(b.writer->soft_resets(), 1u);
    EXPECT_EQ(b.reg(regs::mmSRBM_SOFT_RESET), 0u);   // set, then cleared
    EXPECT_EQ(b.board.lines_equal("zeduve 0000:01:00.0: zeduve: SRBM_SOFT_RESET=0x00000400"), 1u)
        << b.board.machine->board();
    // Vectors still arrive after the reset.
    ASSERT_TRUE(b.writer->raise(LegacyBoard::vec(3)));
    b.board.machine->run_for_ms(1);
    EXPECT_EQ(legacy_seen.entries.size(), 1u);
  }
}
INSTANTIATE_TEST_SUITE_P(cik_and_vivur, IhLegacyReset, ::testing::Values(0x6649, 0x6920));

// The port layer's domain is inert: early init succeeds, nothing maps, and
// software teardown removes it.
TEST(IhLegacy, the_inert_domain_lets_early_init_succeed_and_maps_nothing) {
  LegacyBoard b(0x6920);
  b.board.run([] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev->irq.domain, nullptr);
    EXPECT_EQ(orv::zeduve_irq_create_mapping(adev, kSrc), 0u);
    EXPECT_EQ(adev->irq.virq[kSrc], 0u);
    EXPECT_EQ(orv::zeduve_irqdomain_map(nullptr, 1, 256), -1);
    orv::zeduve_irq_remove_domain(adev);
    EXPECT_EQ(adev->irq.domain, nullptr);
    orv::zeduve_irq_remove_domain(adev);   // nothing left to remove
    EXPECT_EQ(orv::zeduve_irq_add_domain(adev), 0);
  });
  EXPECT_TRUE(b.board.lines_with("GPU irq add domain failed").empty());
  ASSERT_TRUE(b.writer->raise(LegacyBoard::vec(1)));
  b.board.machine->run_for_ms(1);
  EXPECT_EQ(legacy_seen.entries.size(), 1u);
}
