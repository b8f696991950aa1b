// The model's GPU-address translator for VMID 0: bus addresses while no
// aperture is programmed; then the framebuffer and AGP apertures and the
// GART table the driver wrote, with faults for everything else.
#include <cstring>
#include <vector>

#include "include/kernel/dma-mapping.h"
#include "include/kernel/io.h"
#include "tests/gmc/gmc_fixture.h"

namespace gt {
namespace translator_test {

using Translator = GmcBoard;
using Fault = sim::Gpu::McFaultKind;

// A coherent system buffer: its CPU pointer and bus address.
struct SysPages {
  void* cpu = nullptr;
  dma_addr_t bus = 0;
  size_t size = 0;
  SysPages(zeduve_device* a, size_t n) : size(n) { cpu = dma_alloc_coherent(a->dev, n, &bus, GFP_KERNEL); }
  ~SysPages() { dma_free_coherent(nullptr, size, cpu, bus); }
  u32* words() { return static_cast<u32*>(cpu); }
};

TEST_F(Translator, without_apertures_a_gpu_address_is_a_bus_address) {
  board.run([&] {
    zeduve_device* a = adev();
    ASSERT_FALSE(board.gpu->mc_apertures().programmed);
    SysPages sys(a, 4096);
    sys.words()[5] = 0xCAFE0005u;
    u32 v = 0;
    EXPECT_TRUE(board.gpu->read_back32(sys.bus + 20, &v));
    EXPECT_EQ(v, 0xCAFE0005u);
    EXPECT_TRUE(board.gpu->write_back32(sys.bus + 24, 0x77u));
    EXPECT_EQ(sys.words()[6], 0x77u);
    // The VRAM BAR reaches the VRAM file.
    const u64 bar = board.gpu->vram_base();
    EXPECT_TRUE(board.gpu->write_back32(bar + 0x2000, 0xABCDu));
    EXPECT_EQ(board.gpu->vram_file().read32(0x2000), 0xABCDu);
    EXPECT_EQ(board.gpu->mc_faults(), 0u);
  });
}

TEST_F(Translator, framebuffer_aperture_reaches_the_bytes_the_cpu_wrote) {
  board.run([&] {
    start({});
    program_mc();
    zeduve_device* a = adev();
    zeduve_bo* bo = nullptr;
    u64 gpu = 0;
    void* cpu = nullptr;
    ASSERT_EQ(zeduve_bo_create_kernel(a, 8192, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &bo, &gpu, &cpu), 0);
    for (u32 i = 0; i < 2048; ++i) writel(0x5A000000u | i, static_cast<u32*>(cpu) + i);
    u32 v = 0;
    EXPECT_TRUE(board.gpu->read_back32(gpu + 4 * 1000, &v));
    EXPECT_EQ(v, 0x5A000000u | 1000);
    // Bulk read across the page boundary.
    std::vector<u32> got(16);
    EXPECT_TRUE(board.gpu->gpu_read(gpu + 4096 - 32, got.data(), 64));
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(got[i], 0x5A000000u | (1016 + i));
    // A write by the engine is seen by the CPU.
    EXPECT_TRUE(board.gpu->write_back32(gpu + 8, 0x11223344u));
    EXPECT_EQ(readl(static_cast<u32*>(cpu) + 2), 0x11223344u);

    // The bus address is no GPU address once the apertures are live: it
    // lies outside every aperture.
    EXPECT_FALSE(board.gpu->read_back32(board.gpu->vram_base() + (gpu - a->gmc.vram_start), &v));
    EXPECT_EQ(board.gpu->mc_last_fault().kind, Fault::OutsideApertures);

    // A framebuffer aperture programmed one MB off gives other bytes.
    sim::Gpu::McApertures m = board.gpu->mc_apertures();
    m.fb_start += 1 << 20;
    m.fb_end += 1 << 20;
    m.sys_low = m.fb_start < m.sys_low ? m.fb_start : m.sys_low;
    board.gpu->set_mc_apertures(m);
    const u64 before = board.gpu->mc_faults();
    const bool ok = board.gpu->read_back32(gpu + 4 * 1000, &v);
    EXPECT_TRUE(!ok || v != (0x5A000000u | 1000)) << "a wrong aperture never gives the right bytes";
    EXPECT_EQ(board.gpu->mc_faults(), before + (ok ? 0 : 1));
    zeduve_bo_free_kernel(&bo, &gpu, &cpu);
    finish();
  });
}

TEST_F(Translator, agp_aperture_and_addresses_outside_every_aperture) {
  board.run([&] {
    start({});
    program_mc();
    zeduve_device* a = adev();
    ASSERT_GT(a->gmc.agp_size, 0u);
    SysPages sys(a, 4096);
    sys.words()[1] = 0x0A9A9A01u;
    u32 v = 0;
    EXPECT_TRUE(board.gpu->read_back32(a->gmc.agp_start + sys.bus + 4, &v));
    EXPECT_EQ(v, 0x0A9A9A01u);
    EXPECT_TRUE(board.gpu->write_back32(a->gmc.agp_start + sys.bus + 8, 0x88u));
    EXPECT_EQ(sys.words()[2], 0x88u);

    // Faults: the GART range with the GART off; an AGP address whose system
    // address nothing backs.
    board.gpu->clear_mc_faults();
    struct Case {
      u64 addr;
      Fault kind;
    };
    const Case cases[] = {
        {a->gmc.gart_start + 4096, Fault::OutsideApertures},
        {a->gmc.agp_start + (8ull << 30), Fault::BadTarget},
    };
    for (const Case& c : cases) {
      v = 0xFFFFFFFFu;
      EXPECT_FALSE(board.gpu->read_back32(c.addr, &v)) << std::hex << c.addr;
      EXPECT_EQ(v, 0u) << "a faulting read gives zeros";
      EXPECT_EQ(board.gpu->mc_last_fault().kind, c.kind);
      EXPECT_EQ(board.gpu->mc_last_fault().addr, c.addr);
    }
    EXPECT_FALSE(board.gpu->write_back32(a->gmc.gart_start, 1u));
    EXPECT_TRUE(board.gpu->mc_last_fault().write);
    EXPECT_EQ(board.gpu->mc_faults(), 3u);
    finish();
  });
}

TEST_F(Translator, gart_entries_resolve_system_and_vram_pages_and_invalid_ones_fault) {
  board.run([&] {
    start({});
    zeduve_device* a = adev();
    // A table of 16 entries in VRAM, written by the CPU through a kernel map.
    zeduve_bo* table = nullptr;
    u64 table_gpu = 0;
    void* table_cpu = nullptr;
    ASSERT_EQ(zeduve_bo_create_kernel(a, 4096, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &table, &table_gpu, &table_cpu), 0);
    program_mc(true, zeduve_gmc_vram_mc2pa(a, table_gpu));
    SysPages p0(a, 4096), p1(a, 4096);
    p0.words()[1023] = 0x00000AAAu;
    p1.words()[0] = 0x00000BBBu;
    zeduve_bo* vbo = nullptr;
    u64 vgpu = 0;
    void* vcpu = nullptr;
    ASSERT_EQ(zeduve_bo_create_kernel(a, 4096, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &vbo, &vgpu, &vcpu), 0);
    writel(0x00000CCCu, static_cast<u32*>(vcpu) + 7);
    const u64 flags = ZEDUVE_PTE_VALID | ZEDUVE_PTE_READABLE | ZEDUVE_PTE_WRITEABLE;
    // Entries 0 and 1: two system pages that are not neighbours; entry 2 a
    // VRAM page; entry 3 invalid; entry 4 the system bit on a page's bus
    // address that is one page off.
    EXPECT_EQ(zeduve_gmc_write_pte(a, table_cpu, 0, p0.bus, flags | ZEDUVE_PTE_SYSTEM), 0);
    EXPECT_EQ(zeduve_gmc_write_pte(a, table_cpu, 1, p1.bus, flags | ZEDUVE_PTE_SYSTEM), 0);
    EXPECT_EQ(zeduve_gmc_write_pte(a, table_cpu, 2, zeduve_gmc_vram_mc2pa(a, vgpu), flags), 0);
    EXPECT_EQ(zeduve_gmc_write_pte(a, table_cpu, 3, p0.bus, ZEDUVE_PTE_SYSTEM), 0);
    EXPECT_EQ(zeduve_gmc_write_pte(a, table_cpu, 4, p1.bus + 4096, flags | ZEDUVE_PTE_SYSTEM), 0);
    const u64 g = a->gmc.gart_start;
    u32 two[2] = {};
    EXPECT_TRUE(board.gpu->gpu_read(g + 4092, two, 8)) << "a bulk read follows each page's entry";
    EXPECT_EQ(two[0], 0xAAAu);
    EXPECT_EQ(two[1], 0xBBBu);
    u32 v = 0;
    EXPECT_TRUE(board.gpu->read_back32(g + 2 * 4096 + 28, &v));
    EXPECT_EQ(v, 0xCCCu);
    EXPECT_TRUE(board.gpu->write_back32(g + 4096 + 4, 0xDDDu));
    EXPECT_EQ(p1.words()[1], 0xDDDu);

    board.gpu->clear_mc_faults();
    EXPECT_FALSE(board.gpu->read_back32(g + 3 * 4096, &v));
    EXPECT_EQ(board.gpu->mc_last_fault().kind, Fault::InvalidEntry);
    EXPECT_EQ(v, 0u);
    const bool ok = board.gpu->read_back32(g + 4 * 4096, &v);
    EXPECT_TRUE(!ok || v != 0xBBBu) << "an entry one page off gives other bytes";
    // Past the GART's end.
    EXPECT_FALSE(board.gpu->read_back32(a->gmc.gart_end + 1, &v));

    // Bulk writes land page by page too.
    const u32 pattern[2] = {0x12121212u, 0x34343434u};
    EXPECT_TRUE(board.gpu->gpu_write(g + 4092, pattern, 8));
    EXPECT_EQ(p0.words()[1023], pattern[0]);
    EXPECT_EQ(p1.words()[0], pattern[1]);

    // Entries to VRAM pages: a bulk access joins pages only where they
    // follow one another in VRAM, and a page that does not resolve faults
    // once, in its turn.
    zeduve_bo* two_pages = nullptr;
    u64 tgpu = 0;
    void* tcpu = nullptr;
    ASSERT_EQ(zeduve_bo_create_kernel(a, 8192, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &two_pages, &tgpu, &tcpu), 0);
    u32* tw = static_cast<u32*>(tcpu);
    writel(0x0000A000u, tw + 0);
    writel(0x0000A3FFu, tw + 1023);
    writel(0x0000B000u, tw + 1024);
    writel(0x0000B3FFu, tw + 2047);
    const u64 pa0 = zeduve_gmc_vram_mc2pa(a, tgpu), pa1 = pa0 + 4096;
    EXPECT_EQ(zeduve_gmc_write_pte(a, table_cpu, 5, pa1, flags), 0);   // reversed: 5 -> page 1, 6 -> page 0
    EXPECT_EQ(zeduve_gmc_write_pte(a, table_cpu, 6, pa0, flags), 0);
    EXPECT_EQ(zeduve_gmc_write_pte(a, table_cpu, 7, pa0, flags), 0);   // in order, then an invalid entry
    EXPECT_EQ(zeduve_gmc_write_pte(a, table_cpu, 8, pa1, flags), 0);
    EXPECT_EQ(zeduve_gmc_write_pte(a, table_cpu, 9, pa0, 0), 0);
    EXPECT_TRUE(board.gpu->gpu_read(g + 5 * 4096 + 4092, two, 8));
    EXPECT_EQ(two[0], 0xB3FFu);
    EXPECT_EQ(two[1], 0xA000u);
    std::vector<u32> run(3 * 1024, 0xFFFFFFFFu);
    board.gpu->clear_mc_faults();
    EXPECT_FALSE(board.gpu->gpu_read(g + 7 * 4096, run.data(), 3 * 4096));
    EXPECT_EQ(board.gpu->mc_faults(), 1u);
    EXPECT_EQ(board.gpu->mc_last_fault().kind, Fault::InvalidEntry);
    EXPECT_EQ(run[0], 0xA000u);
    EXPECT_EQ(run[2047], 0xB3FFu);
    EXPECT_EQ(run[2048], 0u) << "the faulting page reads as zeros";
    const u32 across[2] = {0x5151u, 0x6262u};
    EXPECT_TRUE(board.gpu->gpu_write(g + 5 * 4096 + 4092, across, 8));
    EXPECT_EQ(readl(tw + 2047), 0x5151u);
    EXPECT_EQ(readl(tw + 0), 0x6262u);
    zeduve_bo_free_kernel(&two_pages, &tgpu, &tcpu);

    // Hub flushes are counted per hub.
    board.gpu->mc_flush_tlb(0, 0);
    board.gpu->mc_flush_tlb(1, 0);
    board.gpu->mc_flush_tlb(1, 3);
    EXPECT_EQ(board.gpu->mc_tlb_flushes(0), 1u);
    EXPECT_EQ(board.gpu->mc_tlb_flushes(1), 2u);
    EXPECT_EQ(board.gpu->mc_tlb_flushes(2), 0u);
    zeduve_bo_free_kernel(&vbo, &vgpu, &vcpu);
    zeduve_bo_free_kernel(&table, &table_gpu, &table_cpu);
    finish();
  });
}

}  // namespace translator_test
}  // namespace gt
