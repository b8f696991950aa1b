// Buffers that move on a live board of each generation.  The board has a
// small VRAM, so a program that keeps making and writing VRAM buffers fills
// it past its size: the driver evicts buffers to GTT and brings them back
// when the program's GPU work names them, each move on the board's own copy
// engine, and every byte the program wrote reads back, with the usage the
// memory queries report following along and coming back to where it was.
// A VM mapping that spans a 1 GB boundary (two page tables under the one
// directory of the two-level VMs of SI to VI, two directories under the
// root of the four-level ones from SOC15 on) reaches exactly its pages while
// mapped and none once unmapped, and a read-only mapping of the same buffer
// takes no GPU write.
#include <cstring>

#include "drivers/gpu/drm/dov/zeduve/zeduve_gem.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_legacy_sdma.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_sdma_pkt.h"
#include "sim/gpu/engines/legacy_sdma_model.h"
#include "sim/gpu/engines/sdma_model.h"
#include "sim/gpu/engines/sdma_vi_model.h"
#include "tests/programs/program_board.h"

namespace programs {
namespace buffer_moves {

using sim::fixtures::ProgramBuffer;
using sim::fixtures::ProgramGpu;
using sim::fixtures::write_value_ib;

constexpr uint32_t kPage = 4096;
constexpr uint32_t kBuf = 1u << 20;
constexpr uint64_t kIbVa = 0x400000, kDataVa = 0x10000000;
// VRAM small enough that a few dozen buffers fill it; the CPU sees all of it.
constexpr uint64_t kVram = 64ull << 20;

// One board of each generation.
const Board kGenerations[] = {{"si", 0x6798},      {"cik", 0x6649}, {"vi", 0x7300},  {"soc15", 0x687F},
                              {"soc15_apu", 0x15DD}, {"nv", 0x7310},  {"dcn30", 0x73BF}};

// What the program writes into word `k` of buffer `i` in pass `pass`.
uint32_t word(uint32_t i, uint32_t k, uint32_t pass) {
  uint32_t x = (i + 1) * 0x9E3779B1u ^ (k + 1) * 0x85EBCA77u ^ (pass + 1) * 0xC2B2AE3Du;
  return x ^ (x >> 15);
}

// The first of the n words at p that is not want(k), or n.  The loops
// below assert on that word alone, with the message a per-word assertion
// gives: an assertion per word of every buffer was most of their time.
template <typename Want>
uint32_t first_other(const uint32_t* p, uint32_t n, Want want) {
  for (uint32_t k = 0; k < n; ++k)
    if (p[k] != want(k)) return k;
  return n;
}

struct Usage {
  uint64_t vram = 0, gtt = 0;
};
Usage usage(ProgramGpu& g) {
  Usage u;
  EXPECT_EQ(g.info_u64(orv::ZEDUVE_INFO_VRAM_USAGE, &u.vram), 0);
  EXPECT_EQ(g.info_u64(orv::ZEDUVE_INFO_GTT_USAGE, &u.gtt), 0);
  return u;
}

// The bytes the board's copy engines moved (all instances).
uint64_t copied_bytes(sim::Gpu& gpu) {
  uint64_t n = 0;
  for (size_t i = 0; i < 8; ++i) {
    if (gpu.sdma() && i < gpu.sdma()->count()) n += gpu.sdma()->engine(i).copy_bytes();
    if (gpu.sdma_vi() && i < gpu.sdma_vi()->count()) n += gpu.sdma_vi()->engine(i).copy_bytes();
    if (gpu.legacy_sdma() && i < gpu.legacy_sdma()->count()) n += gpu.legacy_sdma()->engine(i).copy_bytes();
  }
  return n;
}

class Moves : public ::testing::TestWithParam<Board> {
 protected:
  void SetUp() override {
    b.vram_total = b.vram_window = kVram;
    b.boot(GetParam().device);
    ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
    chip = b.gpu->profile().chip;
  }
  // What the memory queries answer once the driver's delayed frees ran.
  Usage usage_now() {
    b.machine->run_for_ms(500);
    Usage u;
    b.machine->run_program([&] {
      ProgramGpu g(*b.machine);
      u = usage(g);
      EXPECT_EQ(g.release(), 0);
    });
    return u;
  }
  // Submits an IB that writes `value` at `va` on GFX ring 0 with `handles`
  // as its buffer list and waits for it; true when it completed.
  bool gpu_write(ProgramGpu& g, uint32_t ctx, ProgramBuffer& ib, uint64_t va, uint32_t value,
                 const std::vector<uint32_t>& handles) {
    const std::vector<uint32_t> w = write_value_ib(chip, sim::fixtures::kIpGfx, va, value);
    if (g.map_cpu(&ib)) return false;
    std::memcpy(ib.cpu, w.data(), w.size() * 4);
    if (g.unmap_cpu(&ib)) return false;
    uint64_t seq = 0;
    bool done = false;
    if (g.submit(ctx, sim::fixtures::kIpGfx, 0, kIbVa, uint32_t(w.size() * 4), &seq, handles)) return false;
    return g.wait(ctx, sim::fixtures::kIpGfx, 0, seq, 3000, &done) == 0 && done;
  }
  // The GFX hub's contexts (made when the driver first loads one on the
  // older chips).
  std::vector<sim::VmContexts::Fault> faults() const {
    return b.gpu->vm_contexts() ? b.gpu->vm_contexts()->faults() : std::vector<sim::VmContexts::Fault>{};
  }
  void clear_faults() const {
    if (b.gpu->vm_contexts()) b.gpu->vm_contexts()->clear_faults();
  }
  bool faulted_at(uint64_t va) const {
    for (const sim::VmContexts::Fault& f : faults())
      if ((f.addr & ~0xFFFull) == (va & ~0xFFFull)) return true;
    return false;
  }
  ProgramBoard b;
  uint32_t chip = 0;
};

TEST_P(Moves, vram_filled_past_its_size_evicts_and_brings_back_every_byte) {
  const Usage before = usage_now();
  const uint64_t copied0 = copied_bytes(*b.gpu);
  b.machine->run_program([&] {
    ProgramGpu g(*b.machine);
    orv::drm_zeduve_memory_info mi{};
    ASSERT_EQ(g.info(orv::ZEDUVE_INFO_MEMORY, &mi, sizeof mi), 0);
    ASSERT_GT(mi.vram.usable_heap_size, 8u * kBuf);
    ASSERT_LE(mi.vram.total_heap_size, kVram);
    // Half as much again as VRAM holds.
    const uint32_t n = uint32_t(mi.vram.usable_heap_size / kBuf * 3 / 2);
    std::vector<ProgramBuffer> bufs(n);
    Usage peak{};
    for (uint32_t i = 0; i < n; ++i) {
      ASSERT_EQ(g.create(kBuf, orv::ZEDUVE_GEM_DOMAIN_VRAM, &bufs[i]), 0) << "buffer " << i;
      for (uint32_t k = 0; k < kBuf / 4; ++k) bufs[i].cpu[k] = word(i, k, 0);
      ASSERT_EQ(g.unmap_cpu(&bufs[i]), 0);
      const Usage u = usage(g);
      ASSERT_LE(u.vram, mi.vram.total_heap_size) << "buffer " << i;
      peak.gtt = std::max(peak.gtt, u.gtt);
    }
    // What did not fit went to GTT, through the copy engine.
    uint64_t evictions = 0, moved = 0;
    ASSERT_EQ(g.info_u64(orv::ZEDUVE_INFO_NUM_EVICTIONS, &evictions), 0);
    ASSERT_EQ(g.info_u64(orv::ZEDUVE_INFO_NUM_BYTES_MOVED, &moved), 0);
    EXPECT_GT(evictions, 0u);
    EXPECT_GE(moved, uint64_t(n) * kBuf - mi.vram.usable_heap_size);
    EXPECT_GE(peak.gtt, uint64_t(n) * kBuf - mi.vram.usable_heap_size);
    // The memory-info answer tells the same usage.
    orv::drm_zeduve_memory_info full{};
    ASSERT_EQ(g.info(orv::ZEDUVE_INFO_MEMORY, &full, sizeof full), 0);
    const Usage now = usage(g);
    EXPECT_EQ(full.vram.heap_usage, now.vram);
    EXPECT_EQ(full.gtt.heap_usage, now.gtt);
    // The program goes on writing each buffer where it is now.
    for (uint32_t i = 0; i < n; ++i) {
      ASSERT_EQ(g.map_cpu(&bufs[i]), 0);
      const auto want = [i](uint32_t k) { return word(i, k, 0); };
      if (const uint32_t k = first_other(bufs[i].cpu, kBuf / 4, want); k < kBuf / 4)
        ASSERT_EQ(bufs[i].cpu[k], want(k)) << "buffer " << i << " word " << k;
      for (uint32_t k = 0; k < kBuf / 4; ++k) bufs[i].cpu[k] = word(i, k, 1);
      ASSERT_EQ(g.unmap_cpu(&bufs[i]), 0);
    }
    // Its GPU work names each buffer in turn: the driver brings it back to
    // VRAM (evicting others) as its move budget allows, and the GPU's write
    // lands in the buffer wherever it is.
    ProgramBuffer ib;
    uint32_t ctx = 0;
    ASSERT_EQ(g.create(kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &ib), 0);
    ASSERT_EQ(g.unmap_cpu(&ib), 0);
    ASSERT_EQ(g.map_va(ib.handle, kIbVa, kPage), 0);
    ASSERT_EQ(g.ctx_alloc(&ctx), 0);
    for (uint32_t i = 0; i < n; ++i) {
      ASSERT_EQ(g.map_va(bufs[i].handle, kDataVa + uint64_t(i) * kBuf, kBuf), 0);
      ASSERT_TRUE(gpu_write(g, ctx, ib, kDataVa + uint64_t(i) * kBuf + 4 * (i % (kBuf / 4)), 0xC0DE0000 | i,
                            {ib.handle, bufs[i].handle}))
          << "buffer " << i << ": " << b.gfx_state();
    }
    for (uint32_t i = 0; i < n; ++i) {
      ASSERT_EQ(g.map_cpu(&bufs[i]), 0);
      const auto want = [i](uint32_t k) { return k == i % (kBuf / 4) ? 0xC0DE0000 | i : word(i, k, 1); };
      if (const uint32_t k = first_other(bufs[i].cpu, kBuf / 4, want); k < kBuf / 4)
        ASSERT_EQ(bufs[i].cpu[k], want(k)) << "buffer " << i << " word " << k;
      ASSERT_EQ(g.unmap_cpu(&bufs[i]), 0);
    }
    const Usage u = usage(g);
    EXPECT_LE(u.vram, mi.vram.total_heap_size);
    EXPECT_GE(u.vram + u.gtt, before.vram + before.gtt + uint64_t(n) * kBuf);
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(g.close(bufs[i].handle), 0);
    ASSERT_EQ(g.ctx_free(ctx), 0);
    EXPECT_EQ(g.release(), 0);
  });
  EXPECT_TRUE(faults().empty());
  // The board's copy engine did the moves.
  EXPECT_GE(copied_bytes(*b.gpu) - copied0, 8ull * kBuf);
  // Memory back once the program is gone.
  const Usage after = usage_now();
  EXPECT_EQ(after.vram, before.vram);
  EXPECT_EQ(after.gtt, before.gtt);
}

TEST_P(Moves, a_mapping_across_page_directories_reaches_exactly_its_pages) {
  constexpr uint64_t kSpan = 2ull << 20;
  constexpr uint64_t kVa = (1ull << 30) - (1ull << 20);   // across the 1 GB boundary
  const Usage before = usage_now();
  clear_faults();
  b.machine->run_program([&] {
    ProgramGpu g(*b.machine);
    ProgramBuffer ib, data;
    uint32_t ctx = 0;
    ASSERT_EQ(g.create(kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &ib), 0);
    ASSERT_EQ(g.unmap_cpu(&ib), 0);
    ASSERT_EQ(g.create(uint32_t(kSpan), orv::ZEDUVE_GEM_DOMAIN_VRAM, &data), 0);
    for (uint32_t k = 0; k < kSpan / 4; ++k) data.cpu[k] = word(7, k, 0);
    ASSERT_EQ(g.unmap_cpu(&data), 0);
    ASSERT_EQ(g.map_va(ib.handle, kIbVa, kPage), 0);
    ASSERT_EQ(g.map_va(data.handle, kVa, kSpan), 0);
    ASSERT_EQ(g.ctx_alloc(&ctx), 0);
    // Its first and last page, and the pages on either side of the boundary.
    const uint64_t pages[] = {0, kSpan / 2 - kPage, kSpan / 2, kSpan - kPage};
    for (const uint64_t at : pages)
      ASSERT_TRUE(gpu_write(g, ctx, ib, kVa + at + 8, 0xABC00000 | uint32_t(at >> 12), {ib.handle, data.handle}))
          << b.gfx_state();
    EXPECT_TRUE(faults().empty());
    // The pages just outside it are not the buffer's.
    for (const uint64_t va : {kVa - kPage, kVa + kSpan}) {
      EXPECT_TRUE(gpu_write(g, ctx, ib, va + 8, 0xBAD0BAD0, {ib.handle, data.handle}));
      EXPECT_TRUE(faulted_at(va)) << std::hex << va;
    }
    // Mapped again read-only as well, elsewhere: the GPU's write there is
    // refused and changes nothing.
    constexpr uint64_t kReadOnlyVa = 4ull << 30;
    ASSERT_EQ(g.map_va(data.handle, kReadOnlyVa, kSpan, orv::ZEDUVE_VM_PAGE_READABLE), 0);
    clear_faults();
    EXPECT_TRUE(gpu_write(g, ctx, ib, kReadOnlyVa + 16, 0xBAD2BAD2, {ib.handle, data.handle}));
    EXPECT_TRUE(faulted_at(kReadOnlyVa));
    ASSERT_EQ(g.unmap_va(data.handle, kReadOnlyVa, kSpan), 0);
    // Unmapped: none of its pages is reachable.
    ASSERT_EQ(g.unmap_va(data.handle, kVa, kSpan), 0);
    clear_faults();
    for (const uint64_t at : pages) {
      EXPECT_TRUE(gpu_write(g, ctx, ib, kVa + at + 8, 0xBAD1BAD1, {ib.handle, data.handle}));
      EXPECT_TRUE(faulted_at(kVa + at)) << std::hex << at;
    }
    ASSERT_EQ(g.map_cpu(&data), 0);
    const auto want = [&pages](uint32_t k) {
      uint32_t w = word(7, k, 0);
      for (const uint64_t at : pages)
        if (k == (at + 8) / 4) w = 0xABC00000 | uint32_t(at >> 12);
      return w;
    };
    if (const uint32_t k = first_other(data.cpu, uint32_t(kSpan / 4), want); k < kSpan / 4)
      ASSERT_EQ(data.cpu[k], want(k)) << "word " << k;
    ASSERT_EQ(g.unmap_cpu(&data), 0);
    ASSERT_EQ(g.ctx_free(ctx), 0);
    EXPECT_EQ(g.release(), 0);
  });
  const Usage after = usage_now();
  EXPECT_EQ(after.vram, before.vram);
  EXPECT_EQ(after.gtt, before.gtt);
}

// A program's own copy packets on the board's copy engine do what their
// fields say: the SI DMA copy counts bytes in byte mode and dwords without
// it; an SDMA copy whose sub-operation is not the linear one is no linear
// copy, and the engine stops at it without touching the destination.
struct CopyCase {
  const char* name;
  uint16_t device;
  uint32_t variant;       // 0: the driver's own form; 1: the other field value
  uint32_t want_bytes;    // bytes copied; 0: the engine refuses the packet
};
class CopyPackets : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyPackets, the_copy_does_what_its_fields_say) {
  const CopyCase& c = GetParam();
  ProgramBoard b;
  b.boot(c.device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  const uint32_t chip = b.gpu->profile().chip;
  constexpr uint64_t kVa = 0x400000, kSrc = kVa + 0x1000, kDst = kVa + 0x2000;
  std::vector<uint32_t> ib;
  if (chip < orv::CHIP_ZUVADIV) {
    namespace sp = orv::si_dma_pkt;
    // 16 bytes: 16 in byte mode, 4 dwords without it.
    ib = {sp::packet(sp::CMD_COPY, c.variant ? 0 : 1, 0, 0, c.variant ? 4 : 16), uint32_t(kDst), uint32_t(kSrc), 0, 0};
    while (ib.size() % 8) ib.push_back(sp::NOP);
  } else {
    namespace pk = orv::sdma_pkt;
    // 16 bytes (the count less one from SOC15 on), linear or not.
    ib = {pk::header(pk::SDMA_OP_COPY, c.variant ? 1 : pk::SUBOP_LINEAR), chip < orv::CHIP_ZEDA10 ? 16u : 15u, 0,
          uint32_t(kSrc), 0, uint32_t(kDst), 0};
    while (ib.size() % 8) ib.push_back(pk::header(pk::SDMA_OP_NOP));
  }
  bool done = false;
  b.machine->run_program([&] {
    ProgramGpu g(*b.machine);
    ProgramBuffer buf;
    uint32_t ctx = 0;
    uint64_t seq = 0;
    ASSERT_EQ(g.create(3 * kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &buf), 0);
    std::memcpy(buf.cpu, ib.data(), ib.size() * 4);
    for (uint32_t k = 0; k < kPage / 4; ++k) buf.cpu[(kSrc - kVa) / 4 + k] = 0xA0000000 | k;
    ASSERT_EQ(g.map_va(buf.handle, kVa, 3 * kPage), 0);
    ASSERT_EQ(g.ctx_alloc(&ctx), 0);
    ASSERT_EQ(g.submit(ctx, sim::fixtures::kIpDma, 0, kVa, uint32_t(ib.size() * 4), &seq, {buf.handle}), 0);
    ASSERT_EQ(g.wait(ctx, sim::fixtures::kIpDma, 0, seq, 1000, &done), 0);
    uint32_t copied = 0;
    while (copied < kPage && buf.cpu[(kDst - kVa + copied) / 4] == (0xA0000000 | copied / 4)) copied += 4;
    EXPECT_EQ(copied, c.want_bytes);
  });
  EXPECT_EQ(done, c.want_bytes != 0);
}

INSTANTIATE_TEST_SUITE_P(engines, CopyPackets,
                         ::testing::Values(CopyCase{"si_byte_mode", 0x6798, 0, 16}, CopyCase{"si_dword_mode", 0x6798, 1, 16},
                                           CopyCase{"cik_linear", 0x6649, 0, 16}, CopyCase{"cik_not_linear", 0x6649, 1, 0},
                                           CopyCase{"vi_linear", 0x7300, 0, 16}, CopyCase{"vi_not_linear", 0x7300, 1, 0},
                                           CopyCase{"nv_linear", 0x7310, 0, 16}, CopyCase{"nv_not_linear", 0x7310, 1, 0}),
                         [](const ::testing::TestParamInfo<CopyCase>& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(generations, Moves, ::testing::ValuesIn(kGenerations), board_name);

}  // namespace buffer_moves
}  // namespace programs
