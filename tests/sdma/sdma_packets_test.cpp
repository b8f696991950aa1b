// The SDMA packet emitters and IB builders of SDMA 4.0 to 5.2 and the
// shared services behind them, on a device record of their own: the words
// each one writes, where they pad, and the edges of their counts.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_sdma_pkt.h"
#include "drivers/gpu/drm/dov/zeduve/sdma_v5.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_csa.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_nbio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_sdma.h"

namespace sdma_packets_test {

using namespace orv;
namespace pk = orv::sdma_pkt;
using W = std::vector<uint32_t>;

// A device with two instances whose gfx rings write into small buffers.
struct Rig {
  std::unique_ptr<zeduve_device> adev{new zeduve_device{}};
  std::vector<uint32_t> buf[2] = {std::vector<uint32_t>(kDwords), std::vector<uint32_t>(kDwords)};
  static constexpr uint32_t kDwords = 32768;
  uint32_t ibw[64] = {};
  zeduve_ib ib{};
  explicit Rig(bool burst = true, uint32_t count = 2) {
    adev->sdma.num_instances = count;
    for (uint32_t i = 0; i < 2; ++i) {
      zeduve_ring* r = ring(i);
      r->adev = adev.get();
      r->funcs = &sdma_v5_0_ring_funcs;
      r->me = i;
      r->ring = buf[i].data();
      r->buf_mask = kDwords - 1;
      r->ptr_mask = ~0ull;
      r->count_dw = 1 << 20;
      sdma()->instance[i].burst_nop = burst;
    }
    ib.ptr = ibw;
  }
  zeduve_sdma* sdma() { return zeduve_sdma_of(adev.get()); }
  zeduve_ring* ring(uint32_t i = 0) { return &sdma()->instance[i].ring; }
  // What ring i holds from dword `from` to its write pointer.
  W written(uint32_t i = 0, uint64_t from = 0) {
    W out;
    for (uint64_t p = from; p < ring(i)->wptr; ++p) out.push_back(buf[i][p & (kDwords - 1)]);
    return out;
  }
  W ib_words() const { return W(ibw, ibw + ib.length_dw); }
};

}  // namespace sdma_packets_test

namespace sp = sdma_packets_test;
using sp::W;
namespace pk = orv::sdma_pkt;

// insert_nop: nothing for 0; with burst NOP one header whose skip count
// covers the rest, 14 bits of it; without, plain NOPs.
TEST(SdmaPackets, insert_nop_burst_header_counts_the_rest_in_14_bits) {
  struct Case {
    bool burst;
    uint32_t count;
    uint32_t first;
  } cases[] = {{true, 0, 0}, {true, 1, 0}, {true, 5, 4u << 16}, {false, 5, 0}, {true, 16385, 0}, {true, 16386, 1u << 16}};
  for (const Case& c : cases) {
    sp::Rig rig(c.burst);
    orv::zeduve_sdma_ring_insert_nop(rig.ring(), c.count);
    EXPECT_EQ(rig.ring()->wptr, c.count);
    if (c.count) EXPECT_EQ(rig.buf[0][0], c.first) << c.count;
    for (uint32_t k = 1; k < c.count; ++k) ASSERT_EQ(rig.buf[0][k], 0u) << c.count;
  }
}

// pad_ib: to a multiple of 8 dwords; with burst one header for the rest.
TEST(SdmaPackets, pad_ib_pads_to_eight_dwords) {
  struct Case {
    bool burst;
    uint32_t length, added, first;
  } cases[] = {{true, 8, 0, 0}, {true, 9, 7, 6u << 16}, {false, 9, 7, 0}, {true, 15, 1, 0}, {true, 0, 0, 0}};
  for (const Case& c : cases) {
    sp::Rig rig(c.burst);
    for (uint32_t k = 0; k < c.length; ++k) rig.ibw[k] = 0xAA;
    rig.ib.length_dw = c.length;
    orv::zeduve_sdma_ring_pad_ib(rig.ring(), &rig.ib);
    EXPECT_EQ(rig.ib.length_dw, c.length + c.added) << c.length;
    if (c.added) EXPECT_EQ(rig.ibw[c.length], c.first) << c.length;
    for (uint32_t k = c.length + 1; k < c.length + c.added; ++k) EXPECT_EQ(rig.ibw[k], 0u);
  }
}

// emit_ib: the 6-dword packet ends on an 8-dword boundary; VMID in the
// header, the IB address 32-byte aligned, the save address 0 for VMID 0.
TEST(SdmaPackets, emit_ib_ends_on_an_eight_dword_boundary) {
  for (uint32_t start : {2u, 3u, 10u, 0u}) {
    sp::Rig rig;
    rig.ring()->wptr = start;
    orv::zeduve_ib ib{};
    ib.gpu_addr = 0x1234567891Full;
    ib.length_dw = 16;
    orv::zeduve_sdma_emit_ib(orv::sdma_gen::v5, rig.ring(), nullptr, &ib, 0);
    const W w = rig.written(0, start);
    const uint32_t nops = (2 - start) & 7;
    ASSERT_EQ(w.size(), nops + 6) << start;
    EXPECT_EQ(rig.ring()->wptr % 8, 0u) << start;
    EXPECT_EQ(W(w.begin() + nops, w.end()), (W{pk::SDMA_OP_INDIRECT, 0x45678900u, 0x123u, 16, 0, 0})) << start;
  }
}

TEST(SdmaPackets, emit_ib_carries_the_jobs_vmid_and_the_save_area_only_with_preemption) {
  sp::Rig rig;
  orv::zeduve_job job{};
  job.vmid = 0x15;   // only the low four bits go in
  orv::zeduve_ib ib{};
  ib.gpu_addr = 0x1000;
  ib.length_dw = 8;
  rig.ring(1)->wptr = 2;
  rig.adev->vm_manager.max_pfn = 1ull << 36;
  const int mcbp = orv::zeduve_mcbp;
  orv::zeduve_mcbp = 1;
  orv::zeduve_sdma_emit_ib(orv::sdma_gen::v5, rig.ring(1), &job, &ib, 0);
  const uint64_t base = orv::zeduve_sdma_get_csa_mc_addr(rig.ring(1), 5);
  orv::zeduve_mcbp = mcbp;
  W w = rig.written(1, 2);
  ASSERT_EQ(w.size(), 6u);
  EXPECT_EQ(w[0], pk::SDMA_OP_INDIRECT | 5u << 16);
  EXPECT_EQ(uint64_t(w[5]) << 32 | w[4], base);
  EXPECT_NE(base, 0u);
  // SDMA 4.0 writes no save address.
  rig.ring(0)->wptr = 2;
  orv::zeduve_mcbp = 1;
  orv::zeduve_sdma_emit_ib(orv::sdma_gen::v4, rig.ring(0), &job, &ib, 0);
  orv::zeduve_mcbp = mcbp;
  w = rig.written(0, 2);
  EXPECT_EQ(w[4], 0u);
  EXPECT_EQ(w[5], 0u);
}

// The context-save address: 0 for VMID 0, without preemption, on a virtual
// function or for a foreign ring; base + 0x2000 + 64 x index otherwise.
TEST(SdmaPackets, save_area_address_rules) {
  sp::Rig rig;
  rig.adev->vm_manager.max_pfn = 1ull << 36;
  const int mcbp = orv::zeduve_mcbp;
  orv::zeduve_mcbp = 1;
  const uint64_t b = orv::zeduve_csa_vaddr(rig.adev.get());
  EXPECT_EQ(orv::zeduve_sdma_get_csa_mc_addr(rig.ring(1), 5), b + 0x2040);
  EXPECT_EQ(orv::zeduve_sdma_get_csa_mc_addr(rig.ring(0), 5), b + 0x2000);
  EXPECT_EQ(orv::zeduve_sdma_get_csa_mc_addr(rig.ring(1), 0), 0u);
  orv::zeduve_ring foreign{};
  foreign.adev = rig.adev.get();
  EXPECT_EQ(orv::zeduve_sdma_get_csa_mc_addr(&foreign, 5), 0u);
  rig.adev->virt.caps |= orv::ZEDUVE_SRIOV_CAPS_IS_VF;
  EXPECT_EQ(orv::zeduve_sdma_get_csa_mc_addr(rig.ring(1), 5), 0u);
  rig.adev->virt.caps = 0;
  orv::zeduve_mcbp = 0;
  EXPECT_EQ(orv::zeduve_sdma_get_csa_mc_addr(rig.ring(1), 5), 0u);
  orv::zeduve_mcbp = mcbp;
}

// A ring of no instance: -22 and the index untouched; the page ring of
// instance 3 is index 3; the instance count bounds the search.
TEST(SdmaPackets, ring_to_instance_lookups) {
  sp::Rig rig(true, 4);
  uint32_t index = 77;
  orv::zeduve_ring foreign{};
  foreign.adev = rig.adev.get();
  EXPECT_EQ(orv::zeduve_sdma_get_index_from_ring(&foreign, &index), -22);
  EXPECT_EQ(index, 77u);
  EXPECT_EQ(orv::zeduve_sdma_get_instance_from_ring(&foreign), nullptr);
  orv::zeduve_ring* page3 = &rig.sdma()->instance[3].page;
  page3->adev = rig.adev.get();
  EXPECT_EQ(orv::zeduve_sdma_get_index_from_ring(page3, &index), 0);
  EXPECT_EQ(index, 3u);
  EXPECT_EQ(orv::zeduve_sdma_get_instance_from_ring(page3), &rig.sdma()->instance[3]);
  rig.adev->sdma.num_instances = 3;
  index = 77;
  EXPECT_EQ(orv::zeduve_sdma_get_index_from_ring(page3, &index), -22);
  EXPECT_EQ(index, 77u);
}

// Fences: the 64-bit flag adds a second packet at address + 4 with the high
// word; SDMA 5.x traps only with the interrupt flag, 4.0 always.
TEST(SdmaPackets, emit_fence_words_by_generation_and_flags) {
  const uint64_t a = 0x0000001200345670ull, seq = 0x0000000A0000000Bull;
  const uint32_t f5 = pk::SDMA_OP_FENCE | 3u << 16;
  struct Case {
    orv::sdma_gen gen;
    uint32_t flags;
    W words;
  } cases[] = {
      {orv::sdma_gen::v5, 0, {f5, 0x00345670, 0x12, 0xB}},
      {orv::sdma_gen::v5, orv::ZEDUVE_FENCE_FLAG_INT, {f5, 0x00345670, 0x12, 0xB, pk::SDMA_OP_TRAP, 0}},
      {orv::sdma_gen::v5, orv::ZEDUVE_FENCE_FLAG_64BIT, {f5, 0x00345670, 0x12, 0xB, f5, 0x00345674, 0x12, 0xA}},
      {orv::sdma_gen::v4, 0, {pk::SDMA_OP_FENCE, 0x00345670, 0x12, 0xB, pk::SDMA_OP_TRAP, 0}},
  };
  for (const Case& c : cases) {
    sp::Rig rig;
    orv::zeduve_sdma_emit_fence(c.gen, rig.ring(), a, seq, c.flags);
    EXPECT_EQ(rig.written(), c.words) << c.flags;
  }
}

// Copies and fills: count minus one, TMZ in bit 18; PTE builders.
TEST(SdmaPackets, ib_builders_write_counts_minus_one) {
  sp::Rig rig;
  orv::zeduve_sdma_emit_copy_buffer(&rig.ib, 0x100000002ull, 0x300000004ull, 1, false);
  orv::zeduve_sdma_emit_copy_buffer(&rig.ib, 0, 0, 0x400000, true);
  EXPECT_EQ(rig.ib_words(), (W{pk::SDMA_OP_COPY, 0, 0, 2, 1, 4, 3, pk::SDMA_OP_COPY | 1u << 18, 0x3fffff, 0, 0, 0, 0, 0}));
  rig.ib.length_dw = 0;
  orv::zeduve_sdma_emit_fill_buffer(&rig.ib, 0xDEADBEEF, 0x500000006ull, 8);
  EXPECT_EQ(rig.ib_words(), (W{pk::SDMA_OP_CONST_FILL, 6, 5, 0xDEADBEEF, 7}));
  rig.ib.length_dw = 0;
  orv::zeduve_sdma_vm_copy_pte(&rig.ib, 0x10, 0x20, 3);
  EXPECT_EQ(rig.ib_words(), (W{pk::SDMA_OP_COPY, 23, 0, 0x20, 0, 0x10, 0}));
  rig.ib.length_dw = 0;
  orv::zeduve_sdma_vm_set_pte_pde(&rig.ib, 0x10, 0x700000000ull, 4, 0x1000, 0x8000000000000071ull);
  EXPECT_EQ(rig.ib_words(), (W{pk::SDMA_OP_PTEPDE, 0x10, 0, 0x71, 0x80000000, 0, 7, 0x1000, 0, 3}));
  EXPECT_EQ(orv::zeduve_sdma_buffer_funcs.copy_max_bytes, 0x400000u);
  EXPECT_EQ(orv::zeduve_sdma_buffer_funcs.copy_num_dw, 7u);
  EXPECT_EQ(orv::zeduve_sdma_buffer_funcs.fill_num_dw, 5u);
  EXPECT_EQ(orv::zeduve_sdma_vm_pte_funcs.copy_pte_num_dw, 7u);
}

// write_pte: the value grows by the increment with a carry into the high word.
TEST(SdmaPackets, write_pte_carries_into_the_high_word) {
  sp::Rig rig;
  orv::zeduve_sdma_vm_write_pte(&rig.ib, 0x2000, 0x1fffff000ull, 2, 0x1000);
  EXPECT_EQ(rig.ib_words(), (W{pk::SDMA_OP_WRITE, 0x2000, 0, 3, 0xfffff000, 1, 0, 2}));
}

// Register writes and waits; SDMA 5.x's write-then-wait adds one wait cycle.
TEST(SdmaPackets, register_write_and_wait_packets) {
  sp::Rig rig;
  orv::zeduve_sdma_v5_emit_reg_write_reg_wait(rig.ring(), 0x100, 0x200, 0x55, 0x4);
  const uint32_t wait = pk::SDMA_OP_POLL_REGMEM | 3u << 28;
  EXPECT_EQ(rig.written(), (W{pk::SDMA_OP_SRBM_WRITE | 0xfu << 28, 0x100, 0x55, wait, 0x400, 0, 0, 0, 0x0fff000a, wait,
                              0x800, 0, 4, 4, 0x0fff000a}));
}

// The pipeline sync polls the ring's fence word for the last emitted
// sequence; SDMA 4.0 clears the address's low bits.
TEST(SdmaPackets, pipeline_sync_polls_the_fence_word) {
  for (orv::sdma_gen g : {orv::sdma_gen::v5, orv::sdma_gen::v4}) {
    sp::Rig rig;
    rig.ring()->fence_drv.gpu_addr = 0x100000013ull;
    rig.ring()->fence_drv.sync_seq = 42;
    orv::zeduve_sdma_emit_pipeline_sync(g, rig.ring());
    const uint32_t low = g == orv::sdma_gen::v4 ? 0x10 : 0x13;
    EXPECT_EQ(rig.written(), (W{pk::SDMA_OP_POLL_REGMEM | 3u << 28 | 1u << 31, low, 1, 42, 0xffffffff, 0x0fff0004}));
  }
}

// Conditional execution: the marker, then the count of dwords up to the
// write pointer, wrapped when the write pointer went round the ring.
TEST(SdmaPackets, cond_exec_patch_counts_to_the_write_pointer_and_wraps) {
  sp::Rig rig;
  rig.ring()->wptr = 10;
  const uint32_t pos = orv::zeduve_sdma_v5_init_cond_exec(rig.ring());
  EXPECT_EQ(pos, 14u);
  EXPECT_EQ(rig.buf[0][14], pk::COND_EXE_MARKER);
  rig.ring()->wptr = 30;
  orv::zeduve_sdma_v5_patch_cond_exec(rig.ring(), pos);
  EXPECT_EQ(rig.buf[0][14], 29u - 14u);
  // The count dword is the ring's last one and the write pointer wrapped.
  const uint32_t last = sp::Rig::kDwords - 1;
  rig.buf[0][last] = pk::COND_EXE_MARKER;
  rig.ring()->wptr = sp::Rig::kDwords + 5;
  orv::zeduve_sdma_v5_patch_cond_exec(rig.ring(), last);
  EXPECT_EQ(rig.buf[0][last], sp::Rig::kDwords - last + 4u);
}

// The memory sync: one cache request with the control word in dword 2.
TEST(SdmaPackets, mem_sync_is_one_cache_request) {
  sp::Rig rig;
  orv::zeduve_sdma_v5_emit_mem_sync(rig.ring());
  EXPECT_EQ(rig.written(), (W{pk::SDMA_OP_GCR_REQ, 0, 0xc3a10000u, 0, 0}));
}

// The phase quantum: halved until it fits 16 bits, the halvings as unit;
// clamped at unit 15.
TEST(SdmaPackets, phase_quantum_values) {
  struct Case {
    uint32_t setting, value;
    bool clamped;
  } cases[] = {{0, 0, false},          {32, 0x2000, false},       {0xffff, 0xffff00, false},
               {0x10000, 0x800001, false}, {0x10001, 0x800101, false}, {0xffffffff, 0xffff0f, true}};
  for (const Case& c : cases) {
    bool clamped = !c.clamped;
    EXPECT_EQ(orv::zeduve_sdma_phase_quantum(c.setting, &clamped), c.value) << c.setting;
    EXPECT_EQ(clamped, c.clamped) << c.setting;
  }
}
