// Register access of the device record on a brought-up board: the aperture,
// the PCIe accessor past it, blocked hardware access, the index/data pairs,
// golden-register tables, write-back slots, the VRAM window, doorbells and
// the configuration reset.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"

using namespace zt;
using orv::zeduve_device;

namespace {

// A ZEDA10 board (512 KB aperture, 4 GB VRAM) brought up; fn runs on the
// driver's side with the bound device.
void on_zeda10(orvtest::CallRef<void(Board&, zeduve_device*)> fn, uint16_t device = 0x687F) {
  BoardConfig bc;
  bc.device = device;
  Board b(bc);
  b.run([&] {
    zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr) << b.machine->board();
    fn(b, adev);
  });
}

}  // namespace

TEST(Regs, aperture_pcie_accessor_and_blocked_access) {
  on_zeda10([](Board& b, zeduve_device* adev) {
    sim::Gpu& g = *b.gpu;
    ASSERT_EQ(adev->rmmio_size, 512u << 10);
    struct Case {
      const char* what;
      uint32_t reg;
      bool blocked;
    } cases[] = {
        {"first dword", 0x10, false},
        {"last dword of the aperture", 0x1FFFF, false},
        {"first dword past it: PCIe byte 0x80000", 0x20000, false},
        {"0x40000: PCIe byte 0x100000", 0x40000, false},
        {"blocked inside", 0x1234, true},
        {"blocked past", 0x40000, true},
    };
    uint32_t v = 0x5A000000;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const bool inside = c.reg * 4 < adev->rmmio_size;
      ++v;
      if (inside) g.regs().poke(c.reg * 4, v);
      else g.pcie().write(c.reg * 4, v);
      adev->no_hw_access = c.blocked;
      const uint64_t before = g.register_accesses();
      EXPECT_EQ(RREG32(c.reg), c.blocked ? 0u : v);
      WREG32(c.reg, v + 0x100);
      adev->no_hw_access = false;
      const uint32_t now = inside ? g.regs().peek(c.reg * 4) : g.pcie().read(c.reg * 4);
      EXPECT_EQ(now, c.blocked ? v : v + 0x100);
      if (c.blocked) EXPECT_EQ(g.register_accesses(), before);   // nothing reached the device
    }
    // 8-bit accesses and the 64-bit indirect pair (low word first).
    g.regs().poke(0x400, 0x44332211);
    EXPECT_EQ(orv::zeduve_device_read_reg8(adev, 0x402), 0x33);
    orv::zeduve_device_write_reg8(adev, 0x401, 0xAB);
    EXPECT_EQ(g.regs().peek(0x400), 0x4433AB11u);
    adev->pcie_wreg64(adev, 0x200000, 0x1122334455667788ull);
    EXPECT_EQ(g.pcie().read(0x200000), 0x55667788u);
    EXPECT_EQ(g.pcie().read(0x200004), 0x11223344u);
    EXPECT_EQ(adev->pcie_rreg64(adev, 0x200000), 0x1122334455667788ull);
  });
}

TEST(Regs, golden_register_tables) {
  on_zeda10([](Board& b, zeduve_device* adev) {
    sim::Gpu& g = *b.gpu;
    constexpr uint32_t r = 0x3000;
    int reads = 0;
    g.regs().on_read(r * 4, [&](uint32_t, uint32_t stored) {
      ++reads;
      return stored;
    });
    struct Case {
      const char* what;
      uint32_t family;
      std::vector<uint32_t> table;
      uint32_t before, after;
      int reads;
    } cases[] = {
        {"7 words program nothing", 141, {r, 0xf0, 0x35, r, 0xffffffff, 1, r}, 0xABCDEFC3, 0xABCDEFC3, 0},
        {"0 words program nothing", 141, {}, 0xABCDEFC3, 0xABCDEFC3, 0},
        {"full mask writes without reading", 141, {r, 0xffffffff, 0x12345678}, 0xABCDEFC3, 0x12345678, 0},
        {"SOC15 masks the value", 141, {r, 0xf0, 0x35}, 0xABCDEFC3, 0xABCDEF33, 1},
        {"VI sets the whole value", 130, {r, 0xf0, 0x35}, 0xABCDEFC3, 0xABCDEF37, 1},
        {"NV masks the value", 143, {r, 0xf0, 0x35}, 0x000000FF, 0x0000003F, 1},
    };
    const uint32_t family = adev->family;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      adev->family = c.family;
      g.regs().poke(r * 4, c.before);
      reads = 0;
      orv::zeduve_device_program_register_sequence(adev, c.table.data(), uint32_t(c.table.size()));
      EXPECT_EQ(g.regs().peek(r * 4), c.after);
      EXPECT_EQ(reads, c.reads);
    }
    adev->family = family;
  });
}

TEST(Regs, write_back_slots_and_the_model_writing_into_them) {
  on_zeda10([](Board& b, zeduve_device* adev) {
    ASSERT_NE(adev->wb.wb_obj, nullptr);
    std::vector<uint32_t> got;
    for (int i = 0; i < 256; ++i) {
      uint32_t wb = ~0u;
      ASSERT_EQ(orv::zeduve_device_wb_alloc(adev, &wb), 0);
      got.push_back(wb);
    }
    EXPECT_EQ(got.front(), 0u);
    EXPECT_EQ(got[1], 8u);
    EXPECT_EQ(got.back(), 255u * 8);
    uint32_t wb = 12345;
    EXPECT_EQ(orv::zeduve_device_wb_alloc(adev, &wb), -22);   // the 257th
    EXPECT_EQ(wb, 12345u);
    orv::zeduve_device_wb_free(adev, 24);                        // slot 3
    orv::zeduve_device_wb_free(adev, 256 * 8);                   // past the slots: ignored
    ASSERT_EQ(orv::zeduve_device_wb_alloc(adev, &wb), 0);
    EXPECT_EQ(wb, 24u);
    // The engines write their copies through the write-back area; the driver
    // reads them in its buffer.
    b.gpu->set_write_back_base(adev->wb.gpu_addr);
    ASSERT_TRUE(b.gpu->write_back_slot(24 + 1, 0xFEED0001));
    EXPECT_EQ(adev->wb.wb[25], 0xFEED0001u);
    EXPECT_EQ(adev->wb.wb[24], 0u);   // cleared at creation
    uint32_t back = 0;
    adev->wb.wb[40] = 0x77;
    ASSERT_TRUE(b.gpu->read_back32(adev->wb.gpu_addr + 160, &back));
    EXPECT_EQ(back, 0x77u);
  });
}

// The window transfer reads bytes the model planted anywhere in VRAM; the
// high index is written only when the position's bits from 31 up change.
TEST(Regs, vram_window_reads_planted_bytes_and_writes_the_high_index_once_per_change) {
  on_zeda10([](Board& b, zeduve_device* adev) {
    sim::Gpu& g = *b.gpu;
    ASSERT_GE(g.vram_size(), 4ull << 30);
    const uint8_t planted[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    g.vram_file().write(0x1000, planted, 16);
    g.vram_file().write(0x7FFFFFF8, planted, 16);   // crosses 2 GB
    uint32_t buf[4] = {};
    const uint64_t hi0 = g.mm_index_hi_writes();
    orv::zeduve_device_vram_access(adev, 0x1000, buf, 16, false);
    EXPECT_EQ(::memcmp(buf, planted, 16), 0);
    EXPECT_EQ(g.mm_index_hi_writes() - hi0, 1u);   // once, with 0
    orv::zeduve_device_vram_access(adev, 0x2000, buf, 16, false);
    EXPECT_EQ(g.mm_index_hi_writes() - hi0, 1u);   // unchanged high part: not again
    ::memset(buf, 0, sizeof(buf));
    orv::zeduve_device_vram_access(adev, 0x7FFFFFF8, buf, 16, false);
    EXPECT_EQ(::memcmp(buf, planted, 16), 0);
    EXPECT_EQ(g.mm_index_hi_writes() - hi0, 2u);   // 0 -> 1 at the boundary
    // A write lands in the VRAM file far outside the mapped BAR window.
    uint32_t w[2] = {0xCAFEF00D, 0x0BADBEEF};
    orv::zeduve_device_vram_access(adev, 0xF0000000ull, w, 8, true);
    EXPECT_EQ(g.vram_file().read32(0xF0000000ull), 0xCAFEF00Du);
    EXPECT_EQ(g.vram_file().read32(0xF0000004ull), 0x0BADBEEFu);
    EXPECT_EQ(g.mm_index_hi_writes() - hi0, 2u);
  });
}

TEST(Regs, doorbells_bounds_and_the_64bit_store) {
  on_zeda10([](Board& b, zeduve_device* adev) {
    sim::Gpu& g = *b.gpu;
    ASSERT_NE(adev->doorbell.ptr, nullptr);
    const uint32_t n = adev->doorbell.num_doorbells;
    // The smaller of the BAR's doorbells and the highest index + 1, plus 1024.
    EXPECT_EQ(n, std::min<uint32_t>(g.doorbells().size() / 4, adev->doorbell_index.max_assignment + 1) + 1024);
    std::vector<uint64_t> stores;
    g.doorbells().on_write64(8 * 4, [&](uint32_t, uint64_t v) { stores.push_back(v); });
    orv::zeduve_device_write_doorbell64(adev, 8, 0x0000000100000002ull);
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(stores[0], 0x0000000100000002ull);
    // The 64-bit read gives both slots back, the second one high.
    g.doorbells().poke(10 * 4, 0x89ABCDEFu);
    g.doorbells().poke(11 * 4, 0x01234567u);
    EXPECT_EQ(orv::zeduve_device_read_doorbell64(adev, 10), 0x0123456789ABCDEFull);
    adev->no_hw_access = true;
    EXPECT_EQ(orv::zeduve_device_read_doorbell64(adev, 10), 0u) << "no hardware access";
    adev->no_hw_access = false;
    orv::zeduve_device_write_doorbell(adev, 3, 7);
    EXPECT_EQ(g.doorbells().peek(12), 7u);
    EXPECT_EQ(orv::zeduve_device_read_doorbell(adev, 3), 7u);
    const uint64_t before = g.doorbells().accesses();
    orv::zeduve_device_write_doorbell(adev, n, 9);
    EXPECT_EQ(orv::zeduve_device_read_doorbell(adev, n), 0u);
    EXPECT_EQ(orv::zeduve_device_read_doorbell64(adev, n), 0u);
    EXPECT_EQ(g.doorbells().accesses(), before);
    EXPECT_EQ(b.lines_with("writing beyond doorbell aperture: 0x" + [&] {
                char t[16];
                ::snprintf(t, sizeof(t), "%08x!", n);
                return std::string(t);
              }()).size(), 1u);
    EXPECT_EQ(b.lines_with("reading beyond doorbell aperture: 0x").size(), 2u);
  });
}

// The doorbells device init allows: the BAR's doorbells or the highest
// index the chip assigns + 1, whichever is smaller, and 1024 more on these
// chips.  ZEDA10 assigns up to 510, so a BAR of 512 doorbells is one more
// than the assignment and is cut to 511; one of 256 is cut by its own size.
// A doorbell past the count is refused with the line, the BAR untouched.
TEST(Regs, doorbell_count_is_the_smaller_of_the_bar_and_the_assignment) {
  struct Row {
    uint32_t bar_bytes, doorbells;
  };
  for (const Row& r : {Row{1024, 256 + 1024}, Row{2048, 511 + 1024}, Row{4096, 511 + 1024}}) {
    BoardConfig bc;
    bc.doorbell_bytes = r.bar_bytes;
    Board b(bc);
    b.run([&] {
      zeduve_device* adev = Board::adev();
      ASSERT_NE(adev, nullptr) << b.machine->board();
      ASSERT_EQ(adev->doorbell_index.max_assignment, 510u);
      EXPECT_EQ(adev->doorbell.size, r.bar_bytes);
      EXPECT_EQ(adev->doorbell.num_doorbells, r.doorbells) << r.bar_bytes;
      const uint64_t before = b.gpu->doorbells().accesses();
      orv::zeduve_device_write_doorbell(adev, r.doorbells, 9);
      EXPECT_EQ(b.gpu->doorbells().accesses(), before);
      char want[64];
      ::snprintf(want, sizeof(want), "writing beyond doorbell aperture: 0x%08x!", r.doorbells);
      EXPECT_EQ(b.lines_with(want).size(), 1u) << b.machine->board();
    });
  }
}

TEST(Regs, pci_configuration_reset_reaches_the_chip) {
  on_zeda10([](Board& b, zeduve_device* adev) {
    b.gpu->regs().poke(0x100, 5);
    orv::zeduve_device_pci_config_reset(adev);
    EXPECT_EQ(b.gpu->config_resets(), 1u);
    EXPECT_EQ(b.gpu->regs().peek(0x100), 0u);
  });
}

// The oldest family: registers at BAR 2 (256 KB), no doorbells, its own PCIe pair.
TEST(Regs, si_board_uses_bar2_and_its_pcie_pair) {
  on_zeda10(
      [](Board& b, zeduve_device* adev) {
        EXPECT_EQ(adev->rmmio_size, 256u << 10);
        EXPECT_EQ(adev->rmmio_base, uint32_t(b.gpu->bar_address(2)));
        EXPECT_EQ(adev->doorbell.num_doorbells, 0u);
        EXPECT_EQ(adev->doorbell.ptr, nullptr);
        b.gpu->pcie().write(0x40000 * 4, 0x600D);
        EXPECT_EQ(RREG32(0x40000), 0x600Du);
        EXPECT_EQ(RREG32(orv::regs::si_mmPCIE_INDEX), 0x100000u);   // the index the accessor left
      },
      0x6780);
}
