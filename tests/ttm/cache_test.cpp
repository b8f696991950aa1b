// CPU cache maintenance and the copy out of write-combined memory.
#include "include/drm/drm_cache.h"
#include "include/kernel/cpufeature.h"
#include "include/kernel/io.h"
#include "include/kernel/scatterlist.h"
#include "include/kernel/vmalloc.h"
#include "ttm_fixture.h"

namespace {

using namespace ttmtest;

class Cache : public TtmTest {};

TEST_F(Cache, virt_range_flushes_every_line_it_touches) {
  run([&] {
    // Offsets in the table count from the start of this mapping. vmalloc returns page-aligned
    // memory, so offset 0 begins a cache line and line starts fall on multiples of 64.
    auto* buf = static_cast<char*>(vmalloc(3 * kPg));
    struct Case {
      uint32_t offset, length;
      std::vector<uint32_t> lines;  // line offsets flushed, in order
    } cases[] = {
        {100, 8, {64, 64}},           // inside one line: that line, then its last byte again
        {60, 8, {0, 64, 64}},         // across a line boundary
        {128, 128, {128, 192, 192}},  // aligned: two lines
        {0, 0, {}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.offset);
      machine->log_line_flushes(true);
      drm_clflush_virt_range(buf + c.offset, c.length);
      machine->log_line_flushes(false);
      std::vector<uint32_t> got;
      // The log holds absolute addresses. Subtracting the buffer start makes them comparable with
      // the table wherever the mapping landed.
      for (uint64_t a : machine->flushed_lines()) got.push_back(static_cast<uint32_t>(a - reinterpret_cast<uintptr_t>(buf)));
      EXPECT_EQ(got, c.lines);
    }
    vfree(buf);
  });
}

TEST_F(Cache, page_and_table_flushes_cover_every_line_of_every_page) {
  run([&] {
    page* pages[3] = {alloc_page(GFP_KERNEL), nullptr, alloc_page(GFP_KERNEL | __GFP_HIGHMEM)};
    uint64_t before = machine->line_flushes();
    drm_clflush_pages(pages, 3);
    // A 4096-byte page holds 64 lines of 64 bytes, so the two present pages give 128 flushes.
    EXPECT_EQ(machine->line_flushes() - before, 2u * 64) << "an absent page is skipped";
    sg_table st;
    ASSERT_EQ(sg_alloc_table(&st, 2, GFP_KERNEL), 0);
    scatterlist* sg = st.sgl;
    sg_set_page(sg, pages[0], kPg, 0);
    sg_set_page(sg_next(sg), pages[2], kPg, 0);
    before = machine->line_flushes();
    drm_clflush_sg(&st);
    EXPECT_EQ(machine->line_flushes() - before, 2u * 64);
    // Freeing the table releases its entries but not the pages they point to, so the pages are
    // freed separately below.
    sg_free_table(&st);
    __free_page(pages[0]);
    __free_page(pages[2]);
  });
}

TEST_F(Cache, copy_from_wc_plain_streaming_and_bounced) {
  run([&] {
    drm_memcpy_init_early();
    EXPECT_TRUE(drm_memcpy_streaming()) << "the model's processor has SSE4.1 and no hypervisor bit";
    auto* src = static_cast<uint8_t*>(vmalloc(kPg));
    auto* dst = static_cast<uint8_t*>(vmalloc(kPg));
    // Because 7 is odd, the pattern runs through 256 different byte values before repeating, so a
    // copy taken from a slightly wrong offset fails the comparison.
    for (uint32_t i = 0; i < kPg; ++i) src[i] = static_cast<uint8_t>(i * 7);
    // 4096 and 208 are multiples of 16 and 20 is not, while source offset 3 breaks 16-byte
    // alignment.
    struct Case {
      uint32_t src_off, dst_off, len;
    } cases[] = {{0, 0, 20}, {0, 0, 4096}, {16, 32, 208}, {3, 0, 64}, {0, 0, 0}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.len);
      // Refilled on each pass, so bytes left by an earlier case can't satisfy the checks of a
      // later one.
      memset(dst, 0xCC, kPg);
      dma_buf_map d = {os::os_addr(dst + c.dst_off), 0}, s = {os::os_addr(src + c.src_off), 0};
      drm_memcpy_from_wc(&d, &s, c.len);
      EXPECT_EQ(memcmp(dst + c.dst_off, src + c.src_off, c.len), 0);
      // The full-page case has no byte after it inside the buffer, so the check is skipped there.
      // With length 0 it looks at the first byte, which must be untouched.
      if (c.dst_off + c.len < kPg) EXPECT_EQ(dst[c.dst_off + c.len], 0xCC) << "nothing past the length";
    }
    vfree(src);
    vfree(dst);
  });
}

// Both sides device memory: the bounce copy writes exactly the length.
TEST_F(Cache, bounce_copy_between_two_io_mappings_writes_exactly_the_length) {
  run([&] {
    void* a = ioremap_wc(drv->vram_phys, kPg);
    void* b = ioremap_wc(drv->vram_phys + kPg, kPg);
    auto* pa = static_cast<uint8_t*>(a);
    auto* pb = static_cast<uint8_t*>(b);
    // Filling 300 bytes leaves a known margin after the 200 that are copied. Source byte 200 holds
    // 200 and the destination holds 0x55, so an overrun by one byte shows.
    for (uint32_t i = 0; i < 300; ++i) {
      pa[i] = static_cast<uint8_t>(i);
      pb[i] = 0x55;
    }
    dma_buf_map d = {os::os_addr(b), 1}, s = {os::os_addr(a), 1};
    drm_memcpy_from_wc(&d, &s, 200);  // not a multiple of 16: not the streaming copy
    for (uint32_t i = 0; i < 200; ++i) ASSERT_EQ(pb[i], static_cast<uint8_t>(i));
    EXPECT_EQ(pb[200], 0x55);
    iounmap(a);
    iounmap(b);
  });
}

TEST_F(Cache, apertures_registry_is_empty_and_removal_answers_0) {
  run([&] {
    EXPECT_EQ(drm_aperture_remove_conflicting_framebuffers(0, 0x1000000, true, nullptr), 0);
    EXPECT_FALSE(drm_memory_exceeds_dma_bits(32));
  });
}

}  // namespace
