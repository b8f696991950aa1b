// A program's encode work on a VCE ring: its IB passes the command checks
// (physical mode: the buffers it names are found in its VM, bounded and
// relocated; VM mode: only the sessions are kept), runs on the encoder
// model, and the sessions it opened end when it lets go of its DRM file.
#include <cstring>
#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_vce.h"
#include "sim/fixtures/vce_firmware.h"
#include "sim/gpu/engines/vce_model.h"
#include "tests/codec/vce_fixture.h"
#include "tests/programs/program_board.h"

namespace vce_submit_test {

using namespace orv;
using vcet::Gen;

constexpr uint64_t kIbVa = 0x400000, kBufVa = 0x800000;
constexpr uint32_t kIpVce = 4, kHandle = 0x11;

// A board booted as the OS starts the driver, with its VCE block then
// switched on behind the encoder model.
struct VceProgramBoard {
  programs::ProgramBoard b;
  std::unique_ptr<sim::VceModel> model;

  void up(uint16_t device, Gen gen) {
    b.boot(device);
    ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
    const char* name = zeduve_vce_fw_name(b.gpu->profile().chip);
    b.machine->write_file(std::string("/orvaleos/drivers/gpu/firmware/") + name, sim::fixtures::vce_firmware_file());
    int r = -1;
    b.machine->run_kernel([&] {
      zeduve_device* adev = b.adev();
      flush_delayed_work(&adev->delayed_init_work);
      adev->firmware.load_type = ZEDUVE_FW_LOAD_DIRECT;
      for (int i = 0; i < adev->num_ip_blocks; ++i) {
        zeduve_ip_block& blk = adev->ip_blocks[i];
        if (blk.version->type != DOV_IP_BLOCK_TYPE_VCE) continue;
        blk.version = vcet::block_of(gen);
        blk.status.valid = true;
      }
      model = std::make_unique<sim::VceModel>(*b.gpu, gen);
      const zeduve_ip_funcs* f = vcet::block_of(gen)->funcs;
      r = f->early_init(adev);
      if (!r) r = f->sw_init(adev);
      if (!r) r = f->hw_init(adev);
    });
    ASSERT_EQ(r, 0) << b.machine->board();
  }
};

// The program's records: a session, its create (the long form of
// firmware 52 and later; dwords 8 and 10 give the image size
// d8 x d10 x 12 bytes), then what the case adds.
std::vector<u32> opening(u32 d8, u32 d10, u32 handle = kHandle) {
  std::vector<u32> w = {12, 1, handle, 0x40, 0x01000001, 0, 0x42, 0x0a, 1, 0x80, 0x60, d8, 0x100, d10, 0};
  w.insert(w.end(), 4, 0);
  return w;
}

struct Outcome {
  int submit = 1;
  bool done = false;
  uint64_t reloc = 0;   // the buffer address the engine saw
};

// The program's data buffer: where it maps it, its creation flags, and
// whether it ends its CPU mapping before the submission (a mapped buffer
// stays where it is, so only then may the check move it).
struct DataBuffer {
  uint64_t va = kBufVa;
  uint64_t flags = 0;
  bool movable = false;
};

// Runs the program: an IB buffer and an 8 KB data buffer in its VM, the IB
// submitted on VCE ring 0 and waited for; the data buffer's first word is
// a pattern the engine can be checked against.
Outcome submit(VceProgramBoard& vb, const std::vector<u32>& ib, bool release_after = false,
               const DataBuffer& d = {}) {
  Outcome out;
  vb.b.machine->run_program([&] {
    sim::fixtures::ProgramGpu g(*vb.b.machine);
    sim::fixtures::ProgramBuffer ibuf, data;
    ASSERT_EQ(g.create(4096, ZEDUVE_GEM_DOMAIN_GTT, &ibuf), 0);
    ASSERT_EQ(g.create(8192, ZEDUVE_GEM_DOMAIN_VRAM, &data, d.flags), 0);
    data.cpu[0] = 0x5EEDF00D;
    if (d.movable) ASSERT_EQ(g.unmap_cpu(&data), 0);
    std::memcpy(ibuf.cpu, ib.data(), ib.size() * 4);
    ASSERT_EQ(g.map_va(ibuf.handle, kIbVa, 4096), 0);
    ASSERT_EQ(g.map_va(data.handle, d.va, 8192), 0);
    uint32_t ctx = 0;
    ASSERT_EQ(g.ctx_alloc(&ctx), 0);
    uint64_t seq = 0;
    out.submit = g.submit(ctx, kIpVce, 0, kIbVa, uint32_t(ib.size() * 4), &seq, {ibuf.handle, data.handle});
    if (!out.submit) EXPECT_EQ(g.wait(ctx, kIpVce, 0, seq, 1000, &out.done), 0);
    if (release_after) EXPECT_EQ(g.release(), 0);
  });
  return out;
}

TEST(VceSubmit, physical_mode_relocates_the_programs_buffers_and_refuses_what_it_cannot_place) {
  struct Case {
    const char* what;
    std::vector<u32> tail;
    u32 d8, d10;
    int err;
    const char* line;
  } cases[] = {
      // 2 x image size = 6144 bytes of the 8 KB buffer.
      {"placed", {0x10, 0x05000001, 0, u32(kBufVa)}, 0x10, 0x10, 0, nullptr},
      {"no buffer there", {0x10, 0x05000001, 0, u32(kBufVa + 0x100000)}, 0x10, 0x10, -EINVAL,
       "Can't find BO for addr 0x0000900000"},
      {"buffer too small", {0x10, 0x05000001, 0, u32(kBufVa)}, 0x40, 0x40, -EINVAL,
       "BO too small for addr 0x0000800000"},
      {"unknown command", {0x08, 0x0abc}, 0x10, 0x10, -EINVAL, "invalid VCE command (0xabc)!"},
  };
  for (const Case& c : cases) {
    VceProgramBoard vb;
    vb.up(0x6640, Gen::V2);
    std::vector<u32> ib = opening(c.d8, c.d10);
    ib.insert(ib.end(), c.tail.begin(), c.tail.end());
    const size_t before = vb.model->ibs().size();
    const Outcome o = submit(vb, ib, true);
    EXPECT_EQ(o.submit, c.err) << c.what << vb.b.machine->board();
    if (c.line) EXPECT_EQ(vb.b.lines_with(c.line).size(), 1u) << c.what << vb.b.machine->board();
    if (c.err) {
      EXPECT_EQ(vb.model->ibs().size(), before) << c.what;   // nothing reached the engine
      EXPECT_TRUE(vb.model->sessions().empty()) << c.what;
      continue;
    }
    EXPECT_TRUE(o.done);
    ASSERT_GE(vb.model->ibs().size(), before + 1);
    const sim::VceModel::Ib& ran = vb.model->ibs()[before];
    // The engine ran the kernel's checked copy, with the buffer address
    // rewritten to where the buffer is: it reads the program's pattern there.
    EXPECT_NE(ran.addr, kIbVa);
    EXPECT_EQ(ran.vmid, 0u);
    ASSERT_GE(ran.words.size(), ib.size());
    const uint64_t reloc = uint64_t(ran.words[ib.size() - 2]) << 32 | ran.words[ib.size() - 1];
    EXPECT_NE(reloc, kBufVa);
    uint32_t seen = 0;
    EXPECT_TRUE(vb.b.gpu->gpu_read(reloc, &seen, 4));
    EXPECT_EQ(seen, 0x5EEDF00Du);
    EXPECT_EQ(vb.model->malformed_ibs(), 0u);
    // Letting go of the file destroyed the session it opened.
    for (int i = 0; i < 100 && vb.model->ibs().size() < before + 2; ++i) vb.b.machine->run_for_ms(1);
    ASSERT_EQ(vb.model->ibs().size(), before + 2) << vb.b.machine->board();
    EXPECT_EQ(vb.model->ibs().back().words[2], kHandle);
    EXPECT_EQ(vb.model->ibs().back().words[12], 0x02000001u);
    EXPECT_TRUE(vb.model->sessions().empty());
  }
}

constexpr uint64_t kDataVa = 0x40000000;   // 1 GB: room below for a base minus the index
constexpr u32 kPattern = 0x5EEDF00D;

// A program whose VRAM data buffer (8 KB unless asked), written with
// kPattern, mapped at kDataVa in its VM and no longer mapped for the CPU,
// may move: a closed spacer leaves a hole below it.  Made and used on the
// program's thread; each IB it submits gets an IB buffer and a session of
// its own.
struct MovableData {
  VceProgramBoard& vb;
  sim::fixtures::ProgramGpu g;
  sim::fixtures::ProgramBuffer data;
  uint32_t ctx = 0;
  int ibs = 0;
  u32 handle = kHandle;

  explicit MovableData(VceProgramBoard& board, uint32_t bytes = 8192) : vb(board), g(*board.b.machine) {
    sim::fixtures::ProgramBuffer spacer;
    EXPECT_EQ(g.create(64 * 1024, ZEDUVE_GEM_DOMAIN_VRAM, &spacer), 0);
    EXPECT_EQ(g.create(bytes, ZEDUVE_GEM_DOMAIN_VRAM, &data), 0);
    data.cpu[0] = kPattern;
    EXPECT_EQ(g.unmap_cpu(&data), 0);
    EXPECT_EQ(g.close(spacer.handle), 0);
    EXPECT_EQ(g.map_va(data.handle, kDataVa, bytes), 0);
    EXPECT_EQ(g.ctx_alloc(&ctx), 0);
  }
  // A new session, an index record with `index` in dword 7 and an address
  // record (0x05000004) of entries of `size` bytes at `base`.
  std::vector<u32> indexed(u32 size, u32 index, uint64_t base) {
    std::vector<u32> ib = opening(0x10, 0x10, handle++);
    ib.insert(ib.end(), {0x20, 0x00000002, 0, 0, 0, 0, 0, index});
    ib.insert(ib.end(), {0x14, 0x05000004, u32(base >> 32), u32(base), size});
    return ib;
  }
  // Submits `ib` and, when it is taken, waits for it: the submission's answer.
  int run(const std::vector<u32>& ib) {
    sim::fixtures::ProgramBuffer ibuf;
    EXPECT_EQ(g.create(4096, ZEDUVE_GEM_DOMAIN_GTT, &ibuf), 0);
    std::memcpy(ibuf.cpu, ib.data(), ib.size() * 4);
    const uint64_t va = kIbVa + 0x10000ull * ibs++;
    EXPECT_EQ(g.map_va(ibuf.handle, va, 4096), 0);
    uint64_t seq = 0;
    bool done = false;
    const int r = g.submit(ctx, kIpVce, 0, va, uint32_t(ib.size() * 4), &seq, {ibuf.handle, data.handle});
    if (!r) {
      EXPECT_EQ(g.wait(ctx, kIpVce, 0, seq, 1000, &done), 0);
      EXPECT_TRUE(done);
    }
    return r;
  }
  // The relocated base pair of the record at `at` (high, then low) in the
  // IB the engine ran last.
  uint64_t engine_pair(size_t at) const {
    const std::vector<u32>& w = vb.model->ibs().back().words;
    return at + 1 < w.size() ? uint64_t(w[at]) << 32 | w[at + 1] : 0;
  }
  // Where the buffer lies now: the relocated address of a record without
  // an index.
  uint64_t where() {
    std::vector<u32> probe = opening(0x10, 0x10, handle++);
    probe.insert(probe.end(), {0x10, 0x05000001, 0, u32(kDataVa)});
    EXPECT_EQ(run(probe), 0) << vb.b.machine->board();
    return engine_pair(probe.size() - 2);
  }
};

// Where a program's command stream lets its buffer lie.  An address record
// with a buffer index names the buffer at base + index x size; the check
// keeps the buffer in the pages where the engine, handed the relocated
// base, reaches it inside its 32-bit window.  A positive reach of index x
// size bytes needs the buffer at the first whole page at or past it (below
// it the relocated base would start before the window); a negative one
// keeps the buffer that many bytes, in whole pages, below the window's
// end.  Each record here names a buffer that lies outside those pages
// until the check moves it.
TEST(VceSubmit, an_indexed_record_moves_the_buffer_into_the_pages_its_index_needs) {
  VceProgramBoard vb;
  vb.up(0x6640, Gen::V2);
  uint64_t vram_start = 0, vram_end = 0, max_va = 0;
  vb.b.machine->run_kernel([&] {
    zeduve_device* adev = vb.b.adev();
    vram_start = adev->gmc.vram_start;
    vram_end = adev->gmc.vram_end;
    max_va = adev->vm_manager.max_pfn * 4096;
  });
  const size_t before = vb.model->ibs().size();
  auto page_of = [&](uint64_t gpu) { return (gpu - vram_start) / 4096; };
  u32 k = 0, lim = 0;
  uint64_t reach = 0;
  uint64_t up = 0, down = 0;
  vb.b.machine->run_program([&] {
    MovableData p(vb);
    // Where the buffer lies: an address record without an index.
    const uint64_t placed = p.where();
    ASSERT_GE(placed, vram_start);
    // Two-byte entries, an index whose reach is 2 bytes past page m (64
    // pages past the buffer's): the base the record gives lies that far
    // below the buffer's address, and the buffer must go to page m + 1 or
    // above for the relocated base to start inside the window.
    const u32 m = u32(page_of(placed)) + 64;
    reach = 4096ull * m + 2;
    k = m + 1;
    const std::vector<u32> raise = p.indexed(2, u32(reach / 2), kDataVa - reach);
    ASSERT_EQ(p.run(raise), 0) << vb.b.machine->board();
    up = p.engine_pair(raise.size() - 3);
    // A negative index of two-byte entries whose reach ends the window at
    // the buffer's page now: the buffer must go below it.  The index
    // (taken unsigned) relocates through a second mapping of the buffer
    // at base + 2 x index.
    lim = k;
    const u32 neg = u32(0x80000000u + 2048u * lim);   // -(2^31 - 2048 x lim): 2 x that = 4 GB - lim pages
    const uint64_t second_va = kDataVa + 2ull * neg;
    ASSERT_LT(second_va + 8192, max_va);
    ASSERT_EQ(p.g.map_va(p.data.handle, second_va, 8192), 0);
    const std::vector<u32> lower = p.indexed(2, neg, kDataVa);
    ASSERT_EQ(p.run(lower), 0) << vb.b.machine->board();
    down = p.engine_pair(lower.size() - 3) + 2ull * neg;
    EXPECT_EQ(p.g.release(), 0);
  });
  EXPECT_EQ(vb.b.lines_with("Can't find BO").size(), 0u) << vb.b.machine->board();
  ASSERT_GE(vb.model->ibs().size(), before + 3) << vb.b.machine->board();
  EXPECT_EQ(vb.model->malformed_ibs(), 0u);
  uint32_t seen = 0;
  // The positive index: the buffer moved to page k or above, and the base
  // the engine got starts inside the window and reaches the buffer.
  const uint64_t up_at = up + reach;
  EXPECT_GE(up, vram_start) << std::hex << up;
  EXPECT_GE(page_of(up_at), k);
  EXPECT_LT(up_at + 8192, vram_end + 1);
  EXPECT_TRUE(vb.b.gpu->gpu_read(up_at, &seen, 4));
  EXPECT_EQ(seen, kPattern);
  // The negative index: the buffer ends at or below page lim.
  EXPECT_GE(down, vram_start);
  EXPECT_LE(page_of(down) + 2, lim) << std::hex << down;
  seen = 0;
  EXPECT_TRUE(vb.b.gpu->gpu_read(down, &seen, 4));
  EXPECT_EQ(seen, kPattern);
}

// A record whose index reaches 4 GB or more below its base, or whose
// reach's first whole page lies at or past 4 GB, leaves the buffer no page
// where the engine reaches it inside its window: the submission is refused
// as other refused records are, before the buffer moves.  A negative index
// relocates through a second mapping of the buffer at base + size x index
// (the index taken unsigned), so only the reach check stands between such
// a record and a relocated base outside the window.  Just inside those
// limits the check passes the record on, and the placement finds no room
// for the 8 KB buffer in the one page below the window's end or in VRAM
// 4 GB up.
TEST(VceSubmit, an_index_whose_reach_leaves_no_page_in_the_window_is_refused) {
  struct Case {
    const char* what;
    u32 size;
    s32 index;
    uint32_t bytes;   // the data buffer
    int err;
    bool refused;     // by the reach check
  } cases[] = {
      {"negative, 4 GB", 2, INT32_MIN, 8192, -EINVAL, true},
      {"negative, 6 GB", 3, INT32_MIN, 8192, -EINVAL, true},
      {"negative, 4 GB less 4094 bytes: 4 GB in whole pages", 2, -(0x7fffffff - 2046), 8192, -EINVAL, true},
      {"negative, 4 GB less one page", 2, -(0x7fffffff - 2047), 8192, -ENOMEM, false},
      {"positive, first page at 4 GB", 2, 0x7fffffff - 2046, 8192, -EINVAL, true},
      // 8193 x index = 2^44 + 32: the first page, 2^32 + 1, does not fit 32 bits.
      {"positive, first page at 2^32 + 1", 8193, 0x7ffc0020, 16384, -EINVAL, true},
      {"positive, first page one below 4 GB", 4096, 0xfffff, 8192, -ENOMEM, false},
  };
  for (const Case& c : cases) {
    VceProgramBoard vb;
    vb.up(0x6640, Gen::V2);
    const uint64_t reach = uint64_t(c.size) * uint64_t(c.index < 0 ? -int64_t(c.index) : c.index);
    const uint64_t base = c.index < 0 ? kDataVa : kDataVa - reach;
    int r = 1;
    uint64_t was = 0, now = 0;
    size_t ran = 0, after = 0;
    vb.b.machine->run_program([&] {
      MovableData p(vb, c.bytes);
      if (c.index < 0) {
        const uint64_t reloc = base + uint64_t(c.size) * u32(c.index);
        ASSERT_EQ(p.g.map_va(p.data.handle, reloc & ~4095ull, c.bytes), 0);
      }
      was = p.where();
      ran = vb.model->ibs().size();
      r = p.run(p.indexed(c.size, u32(c.index), base));
      after = vb.model->ibs().size();
      now = p.where();
    });
    EXPECT_EQ(r, c.err) << c.what << vb.b.machine->board();
    EXPECT_EQ(vb.b.lines_with("VCE index out of reach for addr 0x0040000000").size(), c.refused ? 1u : 0u)
        << c.what << vb.b.machine->board();
    EXPECT_EQ(after, ran) << c.what;   // nothing reached the engine
    EXPECT_EQ(now, was) << c.what << std::hex << " " << was << " " << now;
  }
}

// A buffer the program asked to keep within the CPU's reach keeps its own
// last page: a record whose index needs pages past the CPU-visible VRAM
// does not move it there.
TEST(VceSubmit, an_index_past_the_visible_vram_leaves_a_cpu_visible_buffer_in_reach) {
  VceProgramBoard vb;
  vb.up(0x6640, Gen::V2);
  uint64_t vram_start = 0, visible = 0, real = 0, gart_start = 0, gart_end = 0;
  vb.b.machine->run_kernel([&] {
    zeduve_device* adev = vb.b.adev();
    vram_start = adev->gmc.vram_start;
    gart_start = adev->gmc.gart_start;
    gart_end = adev->gmc.gart_end;
    visible = adev->gmc.visible_vram_size;
    real = adev->gmc.usable_vram_size;
  });
  ASSERT_LT(visible, real);
  const uint64_t reach = visible + 16 * 4096;   // 16 pages past the visible part, index x 4096
  const uint64_t base = kDataVa - reach;
  const size_t before = vb.model->ibs().size();
  std::vector<u32> ib = opening(0x10, 0x10);
  ib.insert(ib.end(), {0x20, 0x00000002, 0, 0, 0, 0, u32(reach / 4096), 0});
  ib.insert(ib.end(), {0x10, 0x05000005, u32(base >> 32), u32(base)});
  const Outcome o = submit(vb, ib, true, {.va = kDataVa, .flags = ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED, .movable = true});
  EXPECT_TRUE(o.done);
  ASSERT_EQ(o.submit, 0) << vb.b.machine->board();
  ASSERT_GT(vb.model->ibs().size(), before);
  // No page of the VRAM placement lies that high, so the buffer went to
  // its GTT placement, where the same bounds hold.
  const std::vector<u32>& w = vb.model->ibs()[before].words;
  const uint64_t engine_base = uint64_t(w[ib.size() - 2]) << 32 | w[ib.size() - 1];
  const uint64_t at = engine_base + reach;
  EXPECT_FALSE(at >= vram_start && at < vram_start + real) << std::hex << at;
  EXPECT_GE(engine_base, gart_start) << std::hex << engine_base;
  EXPECT_LE(at + 8192, gart_end + 1) << std::hex << at;
  uint32_t seen = 0;
  EXPECT_TRUE(vb.b.gpu->gpu_read(at, &seen, 4));
  EXPECT_EQ(seen, 0x5EEDF00Du);
}

TEST(VceSubmit, vm_mode_runs_the_programs_ib_where_it_mapped_it) {
  VceProgramBoard vb;
  vb.up(0x6860, Gen::V4);
  std::vector<u32> ib = opening(0x10, 0x10);
  ib.insert(ib.end(), {0x10, 0x05000001, 0, u32(kBufVa)});
  const size_t before = vb.model->ibs().size();
  const Outcome o = submit(vb, ib);
  ASSERT_EQ(o.submit, 0) << vb.b.machine->board();
  EXPECT_TRUE(o.done);
  ASSERT_EQ(vb.model->ibs().size(), before + 1);
  const sim::VceModel::Ib& ran = vb.model->ibs()[before];
  EXPECT_EQ(ran.addr, kIbVa);
  EXPECT_NE(ran.vmid, 0u);
  // Read through the program's page tables; no address was rewritten.
  EXPECT_EQ(std::vector<u32>(ran.words.begin(), ran.words.begin() + long(ib.size())), ib);
  EXPECT_EQ(vb.model->sessions().count(kHandle), 1u);
  EXPECT_EQ(vb.model->malformed_ibs(), 0u);
}

}  // namespace vce_submit_test
