// The memory managers, the GART table, the memory manager's start-up and
// teardown, and the hooks: the VRAM and GTT managers against reference
// allocators over random sequences, GART entries read back from the model's
// VRAM, the start-up lines and its failures, and the CPU move fallback with
// every byte checked through the model's translator.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_res_cursor.h"
#include "include/kernel/io.h"
#include "tests/gmc/gmc_fixture.h"
#include "tests/mem/mem_fixture.h"

namespace gt {
namespace mman_test {

// Drives the memory managers through their own function tables with bare buffer records, and
// checks the answers against state the tests keep themselves. The board tests run their body
// inside board.run and call start first, because man() looks the manager up on the device that
// start brings up. alloc and release then go straight to that manager, while the later tests use
// the full buffer calls and read the result back through the model GPU. Counters are compared with
// a baseline taken after start-up, since start-up already holds some memory. What a test allocates
// has to be released before finish, with the type it was allocated from.
constexpr u64 kPg = 4096;
using Mman = GmcBoard;

// A bare buffer record as the managers see it.
struct FakeBo {
  // Zeroed as a whole, so a manager that reads a field the constructor does not set finds zero
  // there.
  ttm_buffer_object tbo{};
  // The size is in bytes but the alignment in pages: 1024 means 4 MB.
  FakeBo(u64 bytes, u32 align_pages, ttm_bo_type type) {
    tbo.base.size = static_cast<size_t>(bytes);
    tbo.page_alignment = align_pages;
    tbo.type = type;
  }
};

ttm_resource_manager* man(u32 type) { return ttm_manager_type(&zt::Board::adev()->mman.bdev, type); }

// Calls the manager directly instead of going through TTM's validation, so a full manager evicts
// nothing and is not retried: its own error code comes back to the test.
int alloc(u32 type, FakeBo& fb, const ttm_place& place, ttm_resource** res) {
  return man(type)->func->alloc(man(type), &fb.tbo, &place, res);
}
void release(u32 type, ttm_resource* res) { man(type)->func->free(man(type), res); }

// The nodes of a VRAM resource as [start, size) page runs.
std::vector<std::pair<u64, u64>> runs(ttm_resource* res) {
  std::vector<std::pair<u64, u64>> out;
  u64 pages = res->num_pages;
  // The node array carries no length or end mark. The walk stops when the nodes seen cover
  // num_pages, so that count has to be right before this is called.
  for (drm_mm_node* n = zeduve_vram_nodes(res); pages; ++n) {
    out.push_back({n->start, n->size});
    // The minimum keeps the unsigned count from wrapping if the last node is larger than what is
    // left: 3 pages left and a node of 4 gives 0, not a huge number.
    pages -= std::min<u64>(n->size, pages);
  }
  return out;
}

// Takes pages and returns the bytes of the run that lie below vis, which is in bytes. A run of 512
// pages starting 256 pages below the limit gives 1 MB; a run starting at or past the limit gives
// 0.
u64 vis_part(u64 start, u64 size, u64 vis) {
  const u64 s = start * kPg, e = (start + size) * kPg;
  return s >= vis ? 0 : std::min(e, vis) - s;
}

// Keeps one owner per page beside the manager, so a page handed out twice is caught at the step
// where it happens and not later through a wrong total.
TEST_F(Mman, vram_manager_matches_a_bitmap_reference_over_random_sequences) {
  board.run([&] {
    // With the copy engine on, the manager also hands out pages past the visible limit. Without
    // that the total and visible counters would move together and the visible arithmetic would go
    // untested.
    start({.vram = 256ull << 20, .copy_engine = true});
    zeduve_device* a = adev();
    zeduve_vram_mgr* mgr = &a->mman.vram_mgr;
    const u64 pages = a->gmc.reported_vram_size / kPg, vis = a->gmc.visible_vram_size;
    // -1 is a free page, -2 a page held before the test began, and any other value the step that
    // allocated it.
    std::vector<int> owner(pages, -1);
    // What start-up and the GART table hold already.
    const u64 base_usage = zeduve_vram_mgr_usage(mgr), base_vis = zeduve_vram_mgr_vis_usage(mgr);
    drm_mm_node* n;
    drm_mm_for_each_node(n, &mgr->mm) for (u64 p = n->start; p < n->start + n->size; ++p) owner[p] = -2;
    struct Live {
      std::unique_ptr<FakeBo> bo;
      ttm_resource* res;
    };
    // Ordered by step, so picking a victim by position gives the same buffer on each run. Together
    // with the fixed seed this makes a failing step number reproducible.
    std::map<int, Live> live;
    std::mt19937 rng(1234);
    const u64 sizes[] = {4096, 65536, 2ull << 20, 3ull << 20, 7ull << 20, 17ull << 20, 40ull << 20};
    u64 usage = base_usage, vusage = base_vis;
    for (int step = 0; step < 600; ++step) {
      // Two steps in three allocate, so the live set tends to grow until requests are refused and
      // the no-space path gets exercised too.
      if (live.empty() || rng() % 3) {
        const u64 size = sizes[rng() % 7];
        auto fb = std::make_unique<FakeBo>(size, rng() % 4 == 0 ? 1024 : 1, ttm_bo_type_device);
        ttm_place place = {0, 0, TTM_PL_VRAM, 0};
        if (rng() % 4 == 0) place.flags |= TTM_PL_FLAG_CONTIGUOUS;
        if (rng() % 3 == 0) place.flags |= TTM_PL_FLAG_TOPDOWN;
        ttm_resource* res = nullptr;
        const int r = alloc(TTM_PL_VRAM, *fb, place, &res);
        if (r) {
          // -28 is -ENOSPC. A refusal is acceptable at any step because fragmentation is not
          // modelled here, but the counter checks at the end of the step still demand that it
          // changed nothing.
          ASSERT_EQ(r, -28) << step;
        } else {
          u64 covered = 0, max_end = 0;
          for (auto [s, sz] : runs(res)) {
            ASSERT_LE(s + sz, pages);
            for (u64 p = s; p < s + sz; ++p) {
              ASSERT_EQ(owner[p], -1) << "page " << p << " handed out twice at step " << step;
              owner[p] = step;
            }
            covered += sz;
            usage += sz * kPg;
            vusage += vis_part(s, sz, vis);
            max_end = std::max(max_end, s + sz);
            // Nodes below 512 pages are exempt, since the tail of a split buffer may land
            // anywhere. The check has force only for the 1024-page requests; with an alignment of
            // 1 it holds trivially.
            if (!(place.flags & TTM_PL_FLAG_CONTIGUOUS) && sz >= 512) EXPECT_EQ(s % fb->tbo.page_alignment, 0u);
          }
          EXPECT_EQ(covered, res->num_pages);
          // For a split buffer start is not the first node's start but the highest node end minus
          // the length, or 0 if that would be negative. Nodes at 100 with 512 pages and at 1000
          // with 256 give 1256 - 768 = 488, so start + num_pages still reaches the highest page in
          // use. For a single node it is simply that node's start.
          EXPECT_EQ(u64{res->start}, max_end > res->num_pages ? max_end - res->num_pages : 0) << step;
          // The flag reports the outcome, not the request: a buffer that did not ask to be
          // contiguous still carries it when one node was enough.
          EXPECT_EQ(bool(res->placement & TTM_PL_FLAG_CONTIGUOUS), runs(res).size() == 1);
          live[step] = Live{std::move(fb), res};
        }
      } else {
        auto it = live.begin();
        std::advance(it, rng() % live.size());
        // The reference is updated before the release, because the runs are read from the resource
        // that the release frees.
        for (auto [s, sz] : runs(it->second.res)) {
          for (u64 p = s; p < s + sz; ++p) owner[p] = -1;
          usage -= sz * kPg;
          vusage -= vis_part(s, sz, vis);
        }
        release(TTM_PL_VRAM, it->second.res);
        live.erase(it);
      }
      // Reached after refused requests as well, so a counter left raised by a failed allocation
      // shows at once.
      ASSERT_EQ(zeduve_vram_mgr_usage(mgr), usage) << step;
      ASSERT_EQ(zeduve_vram_mgr_vis_usage(mgr), vusage) << step;
    }
    for (auto& [k, l] : live) release(TTM_PL_VRAM, l.res);
    EXPECT_EQ(zeduve_vram_mgr_usage(mgr), base_usage);
    EXPECT_EQ(zeduve_vram_mgr_vis_usage(mgr), base_vis);
    finish();
  });
}

TEST_F(Mman, vram_manager_splits_refuses_and_counts_the_visible_part) {
  board.run([&] {
    start({.vram = 256ull << 20, .copy_engine = true});
    zeduve_device* a = adev();
    zeduve_vram_mgr* mgr = &a->mman.vram_mgr;
    // 7 MB in an empty region: one node of 1792 pages at 512-page alignment.
    FakeBo seven(7ull << 20, 1, ttm_bo_type_device);
    // The fields are first page, end page, memory type and flags; an end page of 0 sets no upper
    // limit.
    ttm_place any = {0, 0, TTM_PL_VRAM, 0};
    ttm_resource* res = nullptr;
    ASSERT_EQ(alloc(TTM_PL_VRAM, seven, any, &res), 0);
    auto r1 = runs(res);
    ASSERT_EQ(r1.size(), 1u);
    EXPECT_EQ(r1[0].second, 1792u);
    EXPECT_EQ(r1[0].first % 512, 0u);
    EXPECT_TRUE(res->placement & TTM_PL_FLAG_CONTIGUOUS);
    release(TTM_PL_VRAM, res);

    // Fill a 32 MB window with 2 MB pieces, then open two 4 MB holes.
    const u32 lo = 64 * 512, hi = lo + 16 * 512;
    ttm_place win = {lo, hi, TTM_PL_VRAM, TTM_PL_FLAG_CONTIGUOUS};
    std::vector<std::unique_ptr<FakeBo>> bos;
    std::vector<ttm_resource*> pieces;
    for (int i = 0; i < 16; ++i) {
      bos.push_back(std::make_unique<FakeBo>(2ull << 20, 512, ttm_bo_type_device));
      ttm_resource* p = nullptr;
      ASSERT_EQ(alloc(TTM_PL_VRAM, *bos.back(), win, &p), 0);
      pieces.push_back(p);
    }
    // The allocator may hand the pieces out in any order. Once sorted, index i is the i-th 2 MB
    // slot, so 2 and 3 are neighbours and so are 8 and 9, which yields two separate holes of 1024
    // pages.
    std::sort(pieces.begin(), pieces.end(), [](ttm_resource* x, ttm_resource* y) { return x->start < y->start; });
    for (int i : {2, 3, 8, 9}) {
      release(TTM_PL_VRAM, pieces[i]);
      pieces[i] = nullptr;
    }
    const u64 before = zeduve_vram_mgr_usage(mgr);
    // Contiguous: no 7 MB hole, fails at once with the counter restored.
    ttm_place cwin = {lo, hi, TTM_PL_VRAM, TTM_PL_FLAG_CONTIGUOUS};
    EXPECT_EQ(alloc(TTM_PL_VRAM, seven, cwin, &res), -28);
    EXPECT_EQ(zeduve_vram_mgr_usage(mgr), before);
    // Split: 1024 pages, then the remaining 768.
    ttm_place swin = {lo, hi, TTM_PL_VRAM, 0};
    ASSERT_EQ(alloc(TTM_PL_VRAM, seven, swin, &res), 0);
    auto r2 = runs(res);
    ASSERT_EQ(r2.size(), 2u);
    EXPECT_EQ(r2[0].second, 1024u);
    EXPECT_EQ(r2[1].second, 768u);
    EXPECT_FALSE(res->placement & TTM_PL_FLAG_CONTIGUOUS);
    EXPECT_EQ(zeduve_vram_mgr_usage(mgr), before + (7ull << 20));
    release(TTM_PL_VRAM, res);
    for (ttm_resource* p : pieces)
      if (p) release(TTM_PL_VRAM, p);

    // A node ending 1 MB past the visible limit counts only its visible part.
    const u64 vis = a->gmc.visible_vram_size;
    FakeBo two(2ull << 20, 1, ttm_bo_type_device);
    // The window is exactly as long as the buffer, 512 pages, so the node can land in one place:
    // 256 pages below the limit and 256 above it.
    ttm_place edge = {static_cast<u32>(vis / kPg - 256), static_cast<u32>(vis / kPg + 256), TTM_PL_VRAM,
                      TTM_PL_FLAG_CONTIGUOUS};
    const u64 vbefore = zeduve_vram_mgr_vis_usage(mgr);
    ASSERT_EQ(alloc(TTM_PL_VRAM, two, edge, &res), 0);
    EXPECT_EQ(zeduve_vram_mgr_vis_usage(mgr), vbefore + (1ull << 20));
    // The start alone would make the buffer look visible; the 1 MB counted above shows that the
    // node's end was taken into account.
    EXPECT_LT(u64{res->start}, vis / kPg);

    // A reservation over it is pending (-16) until the buffer goes, then 0;
    // a page outside every reservation is -2.
    const u64 page = vis / kPg;
    // The call succeeds although the buffer still occupies the pages. The reservation waits and
    // takes them over when the buffer is released.
    EXPECT_EQ(zeduve_vram_mgr_reserve_range(mgr, page * kPg, 4 * kPg), 0);
    EXPECT_EQ(zeduve_vram_mgr_query_page_status(mgr, page), -16);
    EXPECT_EQ(zeduve_vram_mgr_query_page_status(mgr, page + 3), -16);
    EXPECT_EQ(zeduve_vram_mgr_query_page_status(mgr, page + 4), -2);
    // Read while the buffer still holds the pages and the reservation is pending, so the later
    // difference is exactly 2 MB given back and 4 pages taken.
    const u64 usage = zeduve_vram_mgr_usage(mgr);
    release(TTM_PL_VRAM, res);
    struct Status {
      u64 page;
      int status;
    } const statuses[] = {{page - 1, -2}, {page, 0}, {page + 3, 0}, {page + 4, -2}};
    for (const Status& st : statuses) EXPECT_EQ(zeduve_vram_mgr_query_page_status(mgr, st.page), st.status) << st.page;
    EXPECT_EQ(zeduve_vram_mgr_usage(mgr), usage - (2ull << 20) + 4 * kPg) << "the reserved pages count as used";

    // A CPU mapping of VRAM goes through the aperture: a range ending exactly
    // at the visible limit maps, one page more is refused.
    struct MapRow {
      u32 pages;
      int ret;
    } const maps[] = {{2, 0}, {3, -EINVAL}};
    for (const MapRow& m : maps) {
      // No allocation stands behind this resource. The callback gets just a type, a start and a
      // length, which allows a range that crosses the limit by a single page.
      ttm_resource vr{};
      vr.mem_type = TTM_PL_VRAM;
      vr.start = static_cast<u32>(vis / kPg - 2);
      vr.num_pages = m.pages;
      EXPECT_EQ(a->mman.bdev.funcs->io_mem_reserve(&a->mman.bdev, &vr), m.ret) << m.pages;
      if (!m.ret) {
        EXPECT_TRUE(vr.bus.is_iomem);
        EXPECT_EQ(u64{vr.bus.offset}, a->gmc.aper_base + vis - 2 * kPg);
      }
    }
    finish();
  });
}

TEST_F(Mman, vram_user_limit_keeps_8_mb_back_from_program_buffers_only) {
  board.run([&] {
    start({.vram = 4ull << 30, .copy_engine = true});
    zeduve_vram_mgr* mgr = &adev()->mman.vram_mgr;
    const u64 used = zeduve_vram_mgr_usage(mgr);
    // One page more than the limit leaves for a program buffer: used + size comes to 4 GB - 8 MB +
    // 4 KB. Taking kPg off again gives the largest size that must still succeed.
    const u64 size = (4ull << 30) - (8ull << 20) - used + kPg;
    FakeBo user(size, 1, ttm_bo_type_device), kern(size, 1, ttm_bo_type_kernel);
    ttm_place any = {0, 0, TTM_PL_VRAM, 0};
    ttm_resource* res = nullptr;
    EXPECT_EQ(alloc(TTM_PL_VRAM, user, any, &res), -28);
    EXPECT_EQ(zeduve_vram_mgr_usage(mgr), used);
    FakeBo exact(size - kPg, 1, ttm_bo_type_device);
    ASSERT_EQ(alloc(TTM_PL_VRAM, exact, any, &res), 0) << "up to the limit itself";
    release(TTM_PL_VRAM, res);
    // The same size that was refused for the device type passes for the kernel type, so the buffer
    // type decides whether the 8 MB are kept back.
    ASSERT_EQ(alloc(TTM_PL_VRAM, kern, any, &res), 0);
    EXPECT_EQ(runs(res).size(), 2u) << "2 GB per allocator call";
    release(TTM_PL_VRAM, res);
    // A contiguous buffer above 2 GB is one node, never split past its record.
    FakeBo big(3ull << 30, 1, ttm_bo_type_kernel);
    ttm_place contig = {0, 0, TTM_PL_VRAM, TTM_PL_FLAG_CONTIGUOUS};
    ASSERT_EQ(alloc(TTM_PL_VRAM, big, contig, &res), 0);
    ASSERT_EQ(runs(res).size(), 1u);
    EXPECT_EQ(runs(res)[0].second, (3ull << 30) / kPg);
    release(TTM_PL_VRAM, res);
    finish();
  });
}

// The managers' debug printers, as the memory manager's no-space report
// calls them through its print of each manager: the range allocator's
// nodes (VRAM and GTT), then each manager's own closing line with its size
// and what is in use.
void append_line(drm_printer* p, va_format* vaf) {
  char line[256];
  va_list va;
  // Formatting consumes a va_list, so it works on a copy and the caller's list stays usable. Text
  // beyond 255 characters in one call is cut off.
  va_copy(va, *vaf->va);
  ::vsnprintf(line, sizeof(line), vaf->fmt, va);
  va_end(va);
  *static_cast<std::string*>(p->arg) += line;
}
// The printer's arg points at the local string, and append_line adds to it on each call, so one
// print may arrive in several pieces and still come back whole.
std::string printed(u32 type) {
  std::string out;
  drm_printer p = {.printfn = append_line, .puts = nullptr, .arg = &out, .prefix = nullptr};
  ttm_resource_manager_debug(man(type), &p);
  return out;
}
// Expects text that ends in a newline. The search starts before that final newline, so "a\nb\n"
// gives "b\n", with the newline kept for comparison against a full format.
std::string last_line(const std::string& s) {
  const size_t end = s.size() - 1, at = s.rfind('\n', end - 1);
  return at == std::string::npos ? s : s.substr(at + 1);
}
// Formats that use two values ignore the third argument, as printf allows, so one helper serves
// both the node lines and the closing lines.
std::string fmt(const char* f, unsigned long long a, unsigned long long b, unsigned long long c = 0) {
  char line[160];
  ::snprintf(line, sizeof(line), f, a, b, c);
  return line;
}

TEST_F(Mman, debug_printers_show_the_nodes_and_each_managers_use) {
  board.run([&] {
    start({.gart = 8ull << 20});
    zeduve_device* a = adev();
    FakeBo g(16 * kPg, 1, ttm_bo_type_device), v(3ull << 20, 1, ttm_bo_type_device), q(5 * kPg, 1, ttm_bo_type_device);
    ttm_resource *gr = nullptr, *vr = nullptr, *qr = nullptr;
    // The non-zero end page is what asks for a GART range. With 0 the manager would count the
    // pages but give the buffer no address, and there would be no node to find in the print.
    ASSERT_EQ(alloc(TTM_PL_TT, g, {0, static_cast<u32>(a->gmc.gart_size / kPg), TTM_PL_TT, 0}, &gr), 0);
    ASSERT_EQ(alloc(TTM_PL_VRAM, v, {0, 0, TTM_PL_VRAM, 0}, &vr), 0);
    ASSERT_EQ(alloc(ZEDUVE_PL_PREEMPT, q, {0, 0, ZEDUVE_PL_PREEMPT, 0}, &qr), 0);

    const std::string gtt = printed(TTM_PL_TT);
    // Searching backwards from position 0 can match only at the very start, so this demands that
    // the text begins with these two lines.
    EXPECT_EQ(gtt.rfind("  use_type: 1\n  use_tt: 1\n", 0), 0u) << gtt;
    EXPECT_NE(gtt.find(fmt("%#018llx-%#018llx: %llu: used\n", gr->start, gr->start + 16ull, 16)), std::string::npos) << gtt;
    EXPECT_EQ(last_line(gtt), fmt("man size:%llu pages,  gtt used:%llu pages\n", man(TTM_PL_TT)->size,
                                  static_cast<unsigned long long>(a->mman.gtt_mgr.used)));

    const drm_mm_node* n = zeduve_vram_nodes(vr);
    const std::string vram = printed(TTM_PL_VRAM);
    EXPECT_NE(vram.find(fmt("%#018llx-%#018llx: %llu: used\n", n->start, n->start + n->size, n->size)), std::string::npos)
        << vram;
    zeduve_vram_mgr* vm = &a->mman.vram_mgr;
    EXPECT_GE(zeduve_vram_mgr_usage(vm), 3ull << 20);
    EXPECT_EQ(last_line(vram), fmt("man size:%llu pages, ram usage:%lluMB, vis usage:%lluMB\n", man(TTM_PL_VRAM)->size,
                                   zeduve_vram_mgr_usage(vm) >> 20, zeduve_vram_mgr_vis_usage(vm) >> 20));

    const std::string pre = printed(ZEDUVE_PL_PREEMPT);
    EXPECT_EQ(last_line(pre), fmt("man size:%llu pages, preempt used:%lld pages\n", man(ZEDUVE_PL_PREEMPT)->size,
                                  static_cast<unsigned long long>(a->mman.preempt_mgr.used)));
    EXPECT_GE(a->mman.preempt_mgr.used, 5);

    // Built before the release, since it reads the start from a resource that the release frees.
    const std::string gtt_node = fmt("%#018llx-%#018llx: %llu: used\n", gr->start, gr->start + 16ull, 16);
    release(TTM_PL_TT, gr);
    release(TTM_PL_VRAM, vr);
    release(ZEDUVE_PL_PREEMPT, qr);
    // Freed again: the GTT node is gone from the print.
    EXPECT_EQ(printed(TTM_PL_TT).find(gtt_node), std::string::npos);
    finish();
  });
}

// Two limits are at work: a page count over the whole manager, and address space for buffers that
// ask for a GART range. The test models the first exactly and tolerates refusals from the second.
TEST_F(Mman, gtt_manager_matches_a_reference_range_list) {
  board.run([&] {
    start({.gart = 8ull << 20});
    zeduve_device* a = adev();
    zeduve_gtt_mgr* mgr = &a->mman.gtt_mgr;
    const u64 size_pages = man(TTM_PL_TT)->size, gart_pages = a->gmc.gart_size / kPg;
    const s64 base = mgr->used;
    std::mt19937 rng(99);
    struct Live {
      std::unique_ptr<FakeBo> bo;
      ttm_resource* res;
      bool temp;
    };
    std::vector<Live> live;
    s64 used = base;
    for (int step = 0; step < 500; ++step) {
      if (live.empty() || rng() % 3) {
        const u64 pages = 1 + rng() % 300;
        auto fb = std::make_unique<FakeBo>(pages * kPg, 1, ttm_bo_type_device);
        // Both properties are drawn independently, so temporary buffers occur with and without a
        // range. A temporary buffer is not counted in used, neither when allocated nor when freed.
        const bool ranged = rng() % 2, temp = rng() % 5 == 0;
        ttm_place place = {0, ranged ? static_cast<u32>(gart_pages) : 0u, TTM_PL_TT, temp ? TTM_PL_FLAG_TEMPORARY : 0u};
        ttm_resource* res = nullptr;
        const int r = alloc(TTM_PL_TT, *fb, place, &res);
        // Uses the reference count from before this request, so it predicts the refusal
        // independently of the manager. Temporary buffers are exempt from the limit.
        const bool over = !temp && used + s64(pages) > s64(size_pages);
        if (over) {
          EXPECT_EQ(r, -28) << step;
          EXPECT_EQ(mgr->used, used) << "counter restored";
          continue;
        }
        // Within the page limit a ranged request can still fail: 8 MB of GART is 2048 pages, of
        // which the lowest 1024 are not handed out, so four buffers of 300 pages already do not
        // fit.
        if (r) {
          EXPECT_EQ(r, -28);
          EXPECT_TRUE(ranged) << "only the range allocator may still refuse";
          EXPECT_EQ(mgr->used, used);
          continue;
        }
        if (!temp) used += s64(pages);
        if (ranged) {
          EXPECT_TRUE(zeduve_gtt_mgr_has_gart_addr(res));
          EXPECT_GE(res->start, 1024u) << "above the transfer windows";
          EXPECT_LE(u64{res->start} + pages, gart_pages);
          // Buffers without a range are skipped because they share the same placeholder start and
          // would look as if they overlapped.
          for (const Live& l : live)
            if (zeduve_gtt_mgr_has_gart_addr(l.res))
              EXPECT_TRUE(res->start + pages <= l.res->start || l.res->start + l.res->num_pages <= res->start)
                  << "overlap at step " << step;
        } else {
          EXPECT_FALSE(zeduve_gtt_mgr_has_gart_addr(res));
          EXPECT_EQ(res->start, 0x7fffffffu);
        }
        live.push_back({std::move(fb), res, temp});
      } else {
        const size_t i = rng() % live.size();
        if (!live[i].temp) used -= s64(live[i].res->num_pages);
        release(TTM_PL_TT, live[i].res);
        live.erase(live.begin() + static_cast<long>(i));
      }
      ASSERT_EQ(mgr->used, used);
      ASSERT_EQ(zeduve_gtt_mgr_usage(mgr), u64(used) * kPg);
    }
    for (Live& l : live) release(TTM_PL_TT, l.res);
    EXPECT_EQ(mgr->used, base);
    finish();
  });
}

// The GART table's entry i, as the model's VRAM holds it.
u64 entry(sim::Gpu& gpu, zeduve_device* a, u64 i) {
  // The table's GPU address minus the start of VRAM is its offset in the model's memory, and an
  // entry takes 8 bytes: entry 1024 lies 8192 bytes in. Reading there instead of through gart.ptr
  // shows what the GPU side would see, and works while the table is not mapped.
  const u64 off = zeduve_bo_gpu_offset(a->gart.bo) - a->gmc.vram_start + 8 * i;
  u64 e = 0;
  gpu.vram_file().read(off, &e, 8);
  return e;
}

TEST_F(Mman, gart_entries_in_model_vram_follow_bind_unbind_and_recovery) {
  board.run([&] {
    start({});
    zeduve_device* a = adev();
    sim::Gpu& gpu = *board.gpu;
    zeduve_bo* bo = nullptr;
    u64 gaddr = 0;
    void* cpu = nullptr;
    ASSERT_EQ(zeduve_bo_create_kernel(a, 3 * kPg, 4096, ZEDUVE_GEM_DOMAIN_GTT, &bo, &gaddr, &cpu), 0);
    const u64 first = (gaddr - a->gmc.gart_start) / kPg;
    EXPECT_GE(first, 1024u);
    // Each dword carries its own index, so swapped or repeated pages show up: the second page
    // starts with 0xA0000400.
    for (u32 i = 0; i < 3 * 1024; ++i) static_cast<u32*>(cpu)[i] = 0xA0000000u | i;
    const dma_addr_t* dma = bo->tbo.ttm->dma_address;
    const u64 flags = ZEDUVE_PTE_VALID | ZEDUVE_PTE_SYSTEM | ZEDUVE_PTE_SNOOPED | ZEDUVE_PTE_READABLE |
                      ZEDUVE_PTE_WRITEABLE;
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(entry(gpu, a, first + i), (u64{dma[i]} & ZEDUVE_PTE_ADDR_MASK) | flags);
    std::vector<u32> seen(3 * 1024);
    EXPECT_TRUE(gpu.gpu_read(gaddr, seen.data(), 3 * kPg));
    for (u32 i = 0; i < 3 * 1024; ++i) ASSERT_EQ(seen[i], 0xA0000000u | i) << i;

    // Recovery writes every range again, and flushes every hub.
    for (u32 i = 0; i < 3; ++i) (void)zeduve_gmc_write_pte(a, a->gart.ptr, static_cast<u32>(first + i), 0, 0);
    // Baselines for the rest of the test. Recovery adds one flush per hub, the unbind a second,
    // and the unbind with the table unpinned a third; the bind made while it is unpinned adds
    // none, or the later counts would be off.
    const u64 f0 = gpu.mc_tlb_flushes(0), f1 = gpu.mc_tlb_flushes(1);
    EXPECT_EQ(zeduve_gtt_mgr_recover(&a->mman.gtt_mgr), 0);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(entry(gpu, a, first + i), (u64{dma[i]} & ZEDUVE_PTE_ADDR_MASK) | flags);
    EXPECT_EQ(gpu.mc_tlb_flushes(0), f0 + 1);
    EXPECT_EQ(gpu.mc_tlb_flushes(1), f1 + 1);

    // Unbind: the dummy page with every flag clear, and a flush.
    (void)zeduve_gmc_write_pte(a, a->gart.ptr, static_cast<u32>(first + 3), 0x5000, ZEDUVE_PTE_VALID);
    // Takes a byte offset into the GART but a count in pages. The marker written just past the
    // range catches a loop that runs one entry too far.
    EXPECT_EQ(zeduve_gart_unbind(a, first * kPg, 3), 0);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(entry(gpu, a, first + i), a->dummy_page_addr & ZEDUVE_PTE_ADDR_MASK);
    EXPECT_EQ(entry(gpu, a, first + 3), 0x5000u | ZEDUVE_PTE_VALID) << "the entry after the range is untouched";
    (void)zeduve_gmc_write_pte(a, a->gart.ptr, static_cast<u32>(first + 3), 0, 0);
    EXPECT_EQ(gpu.mc_tlb_flushes(0), f0 + 2);
    EXPECT_EQ(gpu.mc_tlb_flushes(2), 0u) << "only the device's two hubs";
    u32 v = 0;
    EXPECT_FALSE(gpu.read_back32(gaddr, &v)) << "an invalid entry faults";
    EXPECT_EQ(gpu.mc_last_fault().kind, sim::Gpu::McFaultKind::InvalidEntry);

    // While the table is unpinned a bind writes nothing and an unbind still flushes.
    zeduve_gart_table_vram_unpin(a);
    EXPECT_EQ(a->gart.ptr, nullptr);
    EXPECT_EQ(zeduve_gart_bind(a, first * kPg, 3, dma, flags), 0);
    ASSERT_EQ(zeduve_gart_table_vram_pin(a), 0);
    // Still the dummy page from the earlier unbind, which proves that the bind made without a
    // mapped table left the entry alone.
    EXPECT_EQ(entry(gpu, a, first), a->dummy_page_addr & ZEDUVE_PTE_ADDR_MASK);
    zeduve_gart_table_vram_unpin(a);
    EXPECT_EQ(zeduve_gart_unbind(a, first * kPg, 3), 0);
    EXPECT_EQ(gpu.mc_tlb_flushes(0), f0 + 3);
    EXPECT_EQ(gpu.mc_tlb_flushes(1), f1 + 3);
    ASSERT_EQ(zeduve_gart_table_vram_pin(a), 0);

    // A second start logs nothing; before ready: a warning and -22.
    const size_t lines = count_lines("GART: num cpu pages");
    EXPECT_EQ(zeduve_gart_init(a), 0);
    EXPECT_EQ(count_lines("GART: num cpu pages"), lines);
    a->gart.ready = false;
    EXPECT_EQ(zeduve_gart_bind(a, first * kPg, 3, dma, flags), -22);
    EXPECT_EQ(zeduve_gart_unbind(a, first * kPg, 3), -22);
    EXPECT_EQ(count_lines("trying to bind memory to uninitialized GART !"), 1u);
    EXPECT_EQ(count_lines("trying to unbind memory from uninitialized GART !"), 1u);
    // Put back before the free and the recovery below, because bind and unbind refuse with -22
    // while it is false.
    a->gart.ready = true;
    zeduve_bo_free_kernel(&bo, &gaddr, &cpu);
    // Recovery with no ranges only flushes.
    const u64 f2 = gpu.mc_tlb_flushes(0);
    EXPECT_EQ(zeduve_gtt_mgr_recover(&a->mman.gtt_mgr), 0);
    EXPECT_EQ(gpu.mc_tlb_flushes(0), f2 + 1);
    finish();
  });
}

// Without a setting the expected size is the smaller of three quarters of RAM and the larger of 3
// GB and VRAM. For 8 GB of each: the larger is 8 GB, three quarters of RAM is 6 GB, so 6144 MB.
TEST(MmanRules, gtt_size_rule) {
  struct Case {
    u64 ram, vram;
    // -1 leaves the choice to the rule; 200 replaces it outright.
    int setting;
    u64 mb;
  } cases[] = {
      {16ull << 30, 4ull << 30, -1, 4096},   // the VRAM size beats 3 GB
      {2ull << 30, 512ull << 20, -1, 1536},  // three quarters of RAM
      {64ull << 30, 1ull << 30, -1, 3072},   // 3 GB floor
      {8ull << 30, 8ull << 30, -1, 6144},    // never more than three quarters of RAM
      {2ull << 30, 512ull << 20, 200, 200},  // the setting in MB
  };
  for (const Case& c : cases) EXPECT_EQ(zeduve_ttm_gtt_size(c.ram, c.vram, c.setting) >> 20, c.mb) << c.ram;
}

TEST_F(Mman, start_up_lines_reservations_and_teardown) {
  board.run([&] {
    zeduve_device* a = adev();
    const u64 pages_before = board.pages();
    start({.vram = 256ull << 20, .gtt_rule = true, .gart_live = false});
    EXPECT_EQ(board.lines_equal("[drm] zeduve: 256M of VRAM memory ready"), 1u);
    sysinfo si;
    si_meminfo(&si);
    const u64 ram = u64{si.totalram} * si.mem_unit;
    // VRAM is 256 MB here, so the 3 GB floor applies and only the machine's RAM can lower it: 2 GB
    // of RAM would print 1536M.
    const std::string gtt = "[drm] zeduve: " + std::to_string(std::min<u64>(3ull << 30, ram * 3 / 4) >> 20) +
                            "M of GTT memory ready.";
    EXPECT_EQ(board.lines_equal(gtt), 1u) << gtt;
    EXPECT_EQ(count_lines("Capping GTT"), 0u);
    EXPECT_EQ(a->mman.stolen_vga_memory, nullptr) << "zero stolen sizes create nothing";
    EXPECT_EQ(a->mman.discovery_memory, nullptr) << "no discovery table, no reservation";
    EXPECT_EQ(man(TTM_PL_VRAM)->size, a->gmc.visible_vram_size / kPg) << "visible VRAM only while the copy engine is off";
    zeduve_bo_fini(a);
    EXPECT_EQ(board.lines_equal("[drm] zeduve: ttm finalized"), 1u);
    EXPECT_FALSE(a->mman.vram_mgr.manager.use_type);
    EXPECT_FALSE(a->mman.gtt_mgr.manager.use_type);
    EXPECT_FALSE(a->mman.preempt_mgr.manager.use_type);
    zeduve_bo_fini(a);
    EXPECT_EQ(board.lines_equal("[drm] zeduve: ttm finalized"), 1u) << "a second teardown does nothing";
    EXPECT_EQ(board.pages(), pages_before) << "no page leaked";

    // With a discovery table: 64 KB at the very top of VRAM when the firmware
    // reports no size.
    u8 table[16] = {};
    a->discovery_bin = table;
    a->mman.fw_vram_usage_size = 0;
    ASSERT_EQ(zeduve_bo_init(a), 0);
    ASSERT_NE(a->mman.discovery_memory, nullptr);
    EXPECT_EQ(a->mman.discovery_tmr_size, 0x10000u);
    // The resource start is in pages, hence the multiplication. With 256 MB of VRAM, 64 KB below
    // the top is page 65520.
    EXPECT_EQ(u64{a->mman.discovery_memory->tbo.resource->start} * kPg, a->gmc.reported_vram_size - 0x10000);
    zeduve_bo_fini(a);
    // The table is a local array, so the device must not keep the pointer beyond this test.
    a->discovery_bin = nullptr;
    EXPECT_EQ(board.pages(), pages_before);
  });
}

TEST_F(Mman, start_up_failing_at_each_step_leaves_nothing_after_teardown) {
  board.run([&] {
    zeduve_device* a = adev();
    start({.gart_live = false});
    zeduve_bo_fini(a);
    a->gds_size = 64;
    a->gws_size = 16;
    a->oa_size = 16;
    // A size of zero creates no reservation, so a non-zero one adds that step to the start-up
    // being failed.
    a->mman.stolen_vga_size = 1ull << 20;
    const u64 pages_before = board.pages();
    int failures = 0;
    // The failure point moves one allocation further each round, so start-up breaks off at
    // successive steps. The first round that succeeds ends the loop.
    for (int n = 0; n < 200; ++n) {
      const size_t errors = count_lines("ERROR");
      memtest::fail_allocations(*board.machine, n, 1);
      const int r = zeduve_bo_init(a);
      // Disarmed before the teardown, so that a leftover failure cannot strike there and blur
      // which call went wrong.
      board.machine->faults().fail_alloc_at = -1;
      // Called after failed and successful starts alike: teardown has to cope with whatever part
      // of start-up was reached.
      zeduve_bo_fini(a);
      EXPECT_EQ(board.pages(), pages_before) << "allocation " << n;
      EXPECT_FALSE(a->mman.initialized);
      if (!r) break;
      ++failures;
      EXPECT_NE(r, 0);
      (void)errors;
    }
    // Guards against an injection that never took effect, in which case the loop would pass
    // without testing anything.
    EXPECT_GT(failures, 0);
    // A stolen range the firmware reservation already holds fails start-up
    // and is torn down the same way.
    a->mman.stolen_vga_size = 0;
    a->mman.stolen_reserved_offset = 0;
    a->mman.stolen_reserved_size = 2ull << 20;
    a->mman.stolen_extended_size = 0;
    a->mman.stolen_vga_size = 1ull << 20;
    a->mman.stolen_extended_size = 0;
    EXPECT_NE(zeduve_bo_init(a), 0);
    zeduve_bo_fini(a);
    EXPECT_EQ(board.pages(), pages_before);
    a->mman.stolen_vga_size = a->mman.stolen_reserved_size = 0;
  });
}

TEST_F(Mman, cpu_move_fallback_between_gtt_and_visible_vram_keeps_every_byte) {
  board.run([&] {
    start({});
    zeduve_device* a = adev();
    sim::Gpu& gpu = *board.gpu;
    zeduve_bo_param bp = {};
    bp.size = 3 * kPg;
    bp.byte_align = 4096;
    bp.domain = ZEDUVE_GEM_DOMAIN_GTT;
    bp.flags = ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED;
    bp.type = ttm_bo_type_kernel;
    bp.bo_ptr_size = sizeof(zeduve_bo);
    zeduve_bo* bo = nullptr;
    ASSERT_EQ(zeduve_bo_create(a, &bp, &bo), 0);
    // Held until just before the last reference is dropped, because TTM expects the reservation
    // for validating, moving and pinning a buffer.
    ASSERT_EQ(zeduve_bo_reserve(bo, false), 0);
    EXPECT_EQ(bo->tbo.resource->start, 0x7fffffffu) << "no GART range yet";
    ASSERT_EQ(zeduve_ttm_alloc_gart(&bo->tbo), 0);
    EXPECT_GE(zeduve_bo_gpu_offset(bo), a->gmc.gart_start + 1024 * kPg);
    void* p = nullptr;
    ASSERT_EQ(zeduve_bo_kmap(bo, &p), 0);
    std::vector<u8> pattern(3 * kPg);
    // i * 7 alone repeats every 256 bytes, which would make all three pages identical. Adding the
    // page number makes them start with 0, 1 and 2, so a copy that mixes up pages is noticed.
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<u8>(i * 7 + (i >> 12));
    std::memcpy(p, pattern.data(), pattern.size());
    // Asks for the GPU address on each call, so it follows the buffer to wherever the last move
    // put it.
    auto through_gpu = [&] {
      std::vector<u8> got(3 * kPg);
      EXPECT_TRUE(gpu.gpu_read(zeduve_bo_gpu_offset(bo), got.data(), got.size()));
      return got;
    };
    EXPECT_EQ(through_gpu(), pattern);
    // GTT -> visible VRAM, VRAM -> VRAM, VRAM -> GTT: the CPU copies.
    ttm_operation_ctx ctx = {};
    // Set before the placement is built. through_gpu reads all three pages from one base address,
    // which works in VRAM only if they lie in a single run.
    bo->flags |= ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS;
    zeduve_bo_placement_from_domain(bo, ZEDUVE_GEM_DOMAIN_VRAM);
    ASSERT_EQ(ttm_bo_validate(&bo->tbo, &bo->placement, &ctx), 0);
    ASSERT_EQ(bo->tbo.resource->mem_type, TTM_PL_VRAM);
    EXPECT_EQ(through_gpu(), pattern) << "GTT to VRAM";
    const u32 first = bo->tbo.resource->start;
    // Makes the current location invalid, since validation would otherwise leave the buffer where
    // it is. Sixteen pages on is also clear of the three it occupies now.
    for (u32 i = 0; i < bo->placement.num_placement; ++i) bo->placements[i].fpfn = first + 16;
    ASSERT_EQ(ttm_bo_validate(&bo->tbo, &bo->placement, &ctx), 0);
    EXPECT_NE(bo->tbo.resource->start, first);
    EXPECT_EQ(through_gpu(), pattern) << "VRAM to VRAM";
    zeduve_bo_placement_from_domain(bo, ZEDUVE_GEM_DOMAIN_GTT);
    ASSERT_EQ(ttm_bo_validate(&bo->tbo, &bo->placement, &ctx), 0);
    // The move back to GTT does not by itself promise a GART range, and the GPU can read the
    // buffer only once it has one.
    ASSERT_EQ(zeduve_ttm_alloc_gart(&bo->tbo), 0);
    EXPECT_EQ(through_gpu(), pattern) << "VRAM to GTT";

    // A pinned buffer does not move: -22 after one warning.
    ttm_bo_pin(&bo->tbo);
    zeduve_bo_placement_from_domain(bo, ZEDUVE_GEM_DOMAIN_VRAM);
    ttm_place hop = {};
    ttm_resource* vr = nullptr;
    ASSERT_EQ(ttm_bo_find_space(&bo->tbo, &bo->placement, &vr, &ctx), 0);
    // Called directly so that the callback's own refusal of a pinned buffer is what gets tested.
    // As the move fails, the new resource stays with the test, which frees it next.
    EXPECT_EQ(zeduve_ttm_funcs()->move(&bo->tbo, false, &ctx, vr, &hop), -22);
    ttm_resource_free(&bo->tbo, &vr);
    ttm_bo_unpin(&bo->tbo);
    EXPECT_EQ(zeduve_ttm_evict_resources(a, 0), -22);
    EXPECT_EQ(zeduve_ttm_evict_resources(a, 6), -22);
    EXPECT_EQ(count_lines("Trying to evict invalid memory type"), 2u);
    zeduve_bo_unreserve(bo);
    zeduve_bo_unref(&bo);
    finish();
  });
}

TEST_F(Mman, debug_access_merges_partial_dwords_and_mqd_entries_keep_the_memory_type_in_the_first) {
  board.run([&] {
    start({});
    zeduve_device* a = adev();
    zeduve_bo* bo = nullptr;
    u64 gpu = 0;
    void* cpu = nullptr;
    ASSERT_EQ(zeduve_bo_create_kernel(a, kPg, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &bo, &gpu, &cpu), 0);
    writel(0x44332211u, static_cast<u32*>(cpu));
    u8 three[3] = {};
    // The dword is stored low byte first as 11 22 33 44, so three bytes from offset 1 are 22 33
    // 44. The last argument selects the direction, 0 for a read and 1 for a write, and the return
    // value is the number of bytes handled.
    EXPECT_EQ(zeduve_ttm_funcs()->access_memory(&bo->tbo, 1, three, 3, 0), 3);
    EXPECT_EQ(three[0], 0x22);
    EXPECT_EQ(three[2], 0x44);
    const u8 w[3] = {0xAA, 0xBB, 0xCC};
    EXPECT_EQ(zeduve_ttm_funcs()->access_memory(&bo->tbo, 1, const_cast<u8*>(w), 3, 1), 3);
    EXPECT_EQ(readl(static_cast<u32*>(cpu)), 0xCCBBAA11u) << "byte 0 unchanged";
    zeduve_bo_free_kernel(&bo, &gpu, &cpu);

    // CP_MQD_GFX9: memory-type bits only in the first entry.
    a->gart.gart_pte_flags = ZEDUVE_PTE_MTYPE_VG10(ZEDUVE_MTYPE_UC);
    zeduve_bo_param bp = {};
    bp.size = 2 * kPg;
    bp.byte_align = 4096;
    bp.domain = ZEDUVE_GEM_DOMAIN_GTT;
    bp.flags = ZEDUVE_GEM_CREATE_CP_MQD_GFX9;
    bp.type = ttm_bo_type_kernel;
    bp.bo_ptr_size = sizeof(zeduve_bo);
    ASSERT_EQ(zeduve_bo_create(a, &bp, &bo), 0);
    ASSERT_EQ(zeduve_bo_reserve(bo, false), 0);
    ASSERT_EQ(zeduve_ttm_alloc_gart(&bo->tbo), 0);
    const u64 first = bo->tbo.resource->start;
    // The mask picks out the two-bit memory type field at bits 57 and 58. The first entry must
    // carry the type and the second must have both bits clear.
    EXPECT_EQ(entry(*board.gpu, a, first) & (3ull << 57), ZEDUVE_PTE_MTYPE_VG10(ZEDUVE_MTYPE_UC));
    EXPECT_EQ(entry(*board.gpu, a, first + 1) & (3ull << 57), 0u);
    zeduve_bo_unreserve(bo);
    zeduve_bo_unref(&bo);
    a->gart.gart_pte_flags = 0;
    finish();
  });
}

TEST_F(Mman, a_manager_without_memory_for_its_record_fails_with_enomem_and_restores_its_counters) {
  board.run([&] {
    start({.vram = 256ull << 20});
    zeduve_device* a = adev();
    struct Row {
      const char* name;
      u32 type;
      ttm_place place;
      ttm_bo_type bo_type;
      // Read through a function so that it gives the current value each time. The VRAM row adds
      // the visible count to the total, so one comparison covers both counters.
      std::function<u64()> counter;
    };
    const Row rows[] = {
        {"gtt with a range", TTM_PL_TT, {0, static_cast<u32>(a->gmc.gart_size / kPg), TTM_PL_TT, 0},
         ttm_bo_type_device, [&] { return zeduve_gtt_mgr_usage(&a->mman.gtt_mgr); }},
        {"gtt without a range", TTM_PL_TT, {0, 0, TTM_PL_TT, 0}, ttm_bo_type_device,
         [&] { return zeduve_gtt_mgr_usage(&a->mman.gtt_mgr); }},
        {"preemptible", ZEDUVE_PL_PREEMPT, {0, 0, ZEDUVE_PL_PREEMPT, 0}, ttm_bo_type_device,
         [&] { return zeduve_preempt_mgr_usage(&a->mman.preempt_mgr); }},
        {"vram", TTM_PL_VRAM, {0, 0, TTM_PL_VRAM, 0}, ttm_bo_type_device,
         [&] { return zeduve_vram_mgr_usage(&a->mman.vram_mgr) + zeduve_vram_mgr_vis_usage(&a->mman.vram_mgr); }},
    };
    // Counts the nodes in the range allocator itself. A node left behind by a failed allocation
    // would show here even if the usage counters had been restored.
    auto vram_nodes = [&] {
      u64 n = 0;
      drm_mm_node* node;
      drm_mm_for_each_node(node, &a->mman.vram_mgr.mm) n++;
      return n;
    };
    for (const Row& r : rows) {
      FakeBo fb(3 * kPg, 1, r.bo_type);
      const u64 before = r.counter();
      const u64 nodes = vram_nodes();
      ttm_resource* res = nullptr;
      // Arms the very next slab allocation to fail, so nothing that allocates may come between
      // this line and the request. It is cleared right after, before the checks and the retry.
      slab_fail_at = slab_allocations + 1;
      EXPECT_EQ(alloc(r.type, fb, r.place, &res), -ENOMEM) << r.name;
      slab_fail_at = 0;
      EXPECT_EQ(r.counter(), before) << r.name;
      EXPECT_EQ(vram_nodes(), nodes) << r.name;
      // With memory the same request succeeds and is counted.
      ASSERT_EQ(alloc(r.type, fb, r.place, &res), 0) << r.name;
      EXPECT_GT(r.counter(), before) << r.name;
      release(r.type, res);
      EXPECT_EQ(r.counter(), before) << r.name;
    }
    finish();
  });
}

}  // namespace mman_test
}  // namespace gt
