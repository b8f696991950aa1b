// The GPU model's foundation: profiles, router, indirect spaces, VRAM window,
// doorbells, layout and device time.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <set>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "runtime/os/cpu.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_irq.h"
#include "sim/gpu/display/dce12_irq_model.h"
#include "sim/gpu/display/dce12_model.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "sim/os/kernel.h"
#include "tests/support/test_machine.h"

namespace {

std::shared_ptr<sim::Gpu> gpu_of_chip(uint32_t chip) {
  sim::GpuConfig c;
  c.chip = int(chip);
  c.vram_bytes = 16u << 20;
  c.synthetic_vbios = false;   // no video BIOS: VRAM and the ROM window start empty
  return std::make_shared<sim::Gpu>(c);
}

uint32_t rd(sim::Gpu& g, uint32_t dword) { return uint32_t(g.mmio()->mmio_read(dword * 4, 4)); }
void wr(sim::Gpu& g, uint32_t dword, uint32_t v) { g.mmio()->mmio_write(dword * 4, 4, v); }

}  // namespace

// Every literal offset and value the driver's description gives, copied from
// that text (not from the header), against the header's constants.
TEST(GpuModel, pins_every_literal_register_offset) {
  using namespace orv::regs;
  struct Pin { uint32_t header, text; const char* what; } pins[] = {
      {mmMM_INDEX, 0, "memory index register 0"},
      {mmMM_DATA, 1, "data register 1"},
      {mmMM_INDEX_HI, 6, "high index register 6"},
      {MM_INDEX_VRAM, 0x80000000u, "bit 31 set"},
      {si_mmPCIE_INDEX, 0x0C, "SI PCIE index"}, {si_mmPCIE_DATA, 0x0D, "SI PCIE data"},
      {si_mmPCIE_PORT_INDEX, 0x0E, "SI PCIE port index"}, {si_mmPCIE_PORT_DATA, 0x0F, "SI PCIE port data"},
      {si_mmSMC_IND_INDEX, 0x80, "SI SMC index"}, {si_mmSMC_IND_DATA, 0x81, "SI SMC data"},
      {cik_mmSMC_IND_INDEX, 0x80, "CIK SMC index"}, {cik_mmSMC_IND_DATA, 0x81, "CIK SMC data"},
      {vi_mmPCIE_INDEX, 0x0E, "VI PCIE index"}, {vi_mmPCIE_DATA, 0x0F, "VI PCIE data"},
      {vi_mmSMC_IND_INDEX, 0x1AC, "VI SMC index"}, {vi_mmSMC_IND_DATA, 0x1AD, "VI SMC data"},
      {vi_mmSMC_IND_INDEX_APU, 0x180, "VI APU SMC index"}, {vi_mmSMC_IND_DATA_APU, 0x181, "VI APU SMC data"},
      {vi_mmUVD_CTX_INDEX, 0x3D28, "UVD context index"}, {vi_mmUVD_CTX_DATA, 0x3D29, "UVD context data"},
      {vi_mmDIDT_IND_INDEX, 0x3280, "DIDT index"}, {vi_mmDIDT_IND_DATA, 0x3281, "DIDT data"},
      {vi_mmGC_CAC_IND_INDEX, 0x129A, "GC-CAC index"}, {vi_mmGC_CAC_IND_DATA, 0x129B, "GC-CAC data"},
      {vi_mmSRBM_GFX_CNTL, 0x391, "SRBM GFX control"},
      {vi_mmBIF_IOV_FUNC_IDENTIFIER, 0x1503, "IOV identifier on VIVUR and DUVA"},
      {mmCONFIG_MEMSIZE, 0x150A, "memory-size register"},
      {mmHDP_MEM_COHERENCY_FLUSH_CNTL, 0x1520, "flush_hdp register"},
      {mmHDP_DEBUG0, 0xBCC, "invalidate_hdp register"},
      {nbio_mmPCIE_INDEX2, 0xE, "NBIO PCIe index S0 + 0xE"}, {nbio_mmPCIE_DATA2, 0xF, "NBIO PCIe data S0 + 0xF"},
      {nbio_mmRCC_CONFIG_MEMSIZE, 0xC3, "NBIO memory size S2 + 0xC3"},
      {soc15_mmRCC_IOV_FUNC_IDENTIFIER, 0xDE5, "IOV identifier 0xDE5"},
      {PCI_CONFIG_RESET_OFFSET, 0x7c, "configuration reset offset"},
      {PCI_CONFIG_RESET_VALUE, 0x39d5e86bu, "configuration reset value"},
  };
  // SMUIO segment 0 of the per-chip register-base tables.
  for (uint32_t chip : {orv::CHIP_ZEDA10, orv::CHIP_DERARERIZ, orv::CHIP_ZIZA10, orv::CHIP_VEZUDO_DURO}) {
    const sim::ChipProfile p = sim::make_chip_profile(chip);
    bool found = false;
    for (const sim::RegBaseRow& r : p.reg_base)
      if (r.ip == 21) {
        found = true;
        EXPECT_EQ(r.segments.at(0), 0x16800u);
      }
    EXPECT_TRUE(found) << orv::zeduve_chip_names[chip];
  }
  for (const Pin& p : pins) EXPECT_EQ(p.header, p.text) << p.what;
  // The NBIO segment 2 base of the SOC15 and NV tables puts the memory-size
  // register at an absolute dword; the IOV identifier sits beside it.
  auto g = gpu_of_chip(orv::CHIP_ZEDA10);
  EXPECT_EQ(g->profile().reg_base[0].segments[2] + nbio_mmRCC_CONFIG_MEMSIZE, 0xD20u + 0xC3u);
}

// No two registers of a chip resolve to one address unless declared aliases.
TEST(GpuModel, no_two_registers_of_a_chip_share_an_address) {
  for (uint32_t chip = 0; chip < orv::CHIP_LAST; ++chip) {
    sim::ChipProfile p = sim::make_chip_profile(chip);
    std::set<uint32_t> seen;
    for (const sim::NamedReg& r : p.regs)
      if (!r.alias) EXPECT_TRUE(seen.insert(r.dword).second) << orv::zeduve_chip_names[chip] << " " << r.name;
  }
}

TEST(GpuModel, every_family_profile_builds_with_its_bar_layout) {
  for (uint32_t chip = 0; chip < orv::CHIP_LAST; ++chip) {
    SCOPED_TRACE(orv::zeduve_chip_names[chip]);
    auto g = gpu_of_chip(chip);
    const sim::ChipProfile& p = g->profile();
    bool si = chip <= 4;
    EXPECT_EQ(g->mmio_bar(), si ? 2 : 5);
    EXPECT_EQ(g->bar(2).regs != nullptr, true);
    EXPECT_EQ(p.doorbell_bar, si ? -1 : 2);
    EXPECT_EQ(g->bar(0).kind, sim::PciFunction::Bar::Mem64);
    EXPECT_GE(g->vram_size(), g->vram_bar_size());
    ASSERT_FALSE(p.blocks.empty());
    EXPECT_EQ(p.blocks[0].type, uint32_t(sim::IP_COMMON));
    EXPECT_EQ(g->ip_blocks().size(), p.blocks.size());
    for (const sim::StubIpBlock& b : g->ip_blocks()) EXPECT_TRUE(b.idle() && b.ready()) << b.desc.name;
    // The memory-size register reads the VRAM size in MB on a board posted
    // at power-on, 0 on one whose memory nothing has trained yet.
    uint32_t memsize = si || chip <= 18 ? orv::regs::mmCONFIG_MEMSIZE : 0xD20 + orv::regs::nbio_mmRCC_CONFIG_MEMSIZE;
    EXPECT_EQ(rd(*g, memsize), g->posted_at_power_on() ? uint32_t(g->vram_size() >> 20) : 0u);
  }
  // The id table picks the profile.
  EXPECT_EQ(sim::make_gpu(0x6780)->profile().chip, uint32_t(orv::CHIP_VEZIZU));
  EXPECT_EQ(sim::make_gpu(0x686C)->profile().family_id, 141u);
  EXPECT_EQ(sim::make_gpu(0x15DD)->profile().family_id, 142u);
  EXPECT_EQ(sim::make_gpu(0x163F)->profile().family_id, 144u);
}

TEST(GpuModel, router_names_registers_and_strict_mode_reports_an_unnamed_one) {
  auto g = gpu_of_chip(orv::CHIP_VIVUR);
  EXPECT_EQ(g->route(orv::regs::vi_mmPCIE_INDEX).kind, sim::RegKind::PcieIndex);
  EXPECT_EQ(g->route(orv::regs::mmCONFIG_MEMSIZE).kind, sim::RegKind::Memsize);
  EXPECT_EQ(g->route(0x1234).kind, sim::RegKind::Unnamed);
  std::vector<uint32_t> faults;
  g->set_strict(true, [&](uint32_t off, bool) { faults.push_back(off); });
  wr(*g, orv::regs::vi_mmSRBM_GFX_CNTL, 5);
  EXPECT_EQ(rd(*g, orv::regs::vi_mmSRBM_GFX_CNTL), 5u);
  EXPECT_TRUE(faults.empty());
  rd(*g, 0x1234);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0], 0x1234u * 4);
  g->set_strict(false);
  wr(*g, 0x1234, 7);   // off: an unnamed register keeps its value
  EXPECT_EQ(rd(*g, 0x1234), 7u);
  EXPECT_EQ(faults.size(), 1u);
}

TEST(GpuModel, pcie_index_data_reach_a_separate_space) {
  struct Case { uint32_t chip, index, data; } cases[] = {
      {orv::CHIP_VEZIZU, 0x0C, 0x0D}, {orv::CHIP_VIVUR, 0x0E, 0x0F}, {orv::CHIP_ZEDA10, 0xE, 0xF},
      {orv::CHIP_ROROZE_ZARUZOR, 0xE, 0xF}};
  for (const Case& c : cases) {
    auto g = gpu_of_chip(c.chip);
    wr(*g, c.index, 0x100000);   // past a 512 KB aperture
    EXPECT_EQ(rd(*g, c.index), 0x100000u);   // the index reads back
    wr(*g, c.data, 0xCAFE0001);
    EXPECT_EQ(g->pcie().read(0x100000), 0xCAFE0001u);
    EXPECT_EQ(g->regs().peek(0x100000 & (g->regs().size() - 1)), 0u);   // not the aperture
    wr(*g, c.index, 0x200);
    EXPECT_EQ(rd(*g, c.data), 0u);
    wr(*g, c.index, 0x100000);
    EXPECT_EQ(rd(*g, c.data), 0xCAFE0001u);
  }
}

// The driver's window transfer: low 31 bits with bit 31 set to index 0, the
// bits from 31 up to the high index 6 when they change, then data 1.
TEST(GpuModel, vram_window_reads_bytes_planted_above_2gb) {
  auto g = gpu_of_chip(orv::CHIP_ZEDA10);   // 4 GB VRAM, a 16 MB window
  struct Plant { uint64_t pos; uint32_t value; } plants[] = {
      {0x10, 0x11111111}, {0x7FFFFFFC, 0x22222222}, {0x80000000, 0x33333333}, {0xFFFFFF00, 0x44444444}};
  for (const Plant& p : plants) g->vram_file().write32(p.pos, p.value);
  for (const Plant& p : plants) {
    wr(*g, orv::regs::mmMM_INDEX, uint32_t(p.pos & 0x7fffffff) | 0x80000000u);
    wr(*g, orv::regs::mmMM_INDEX_HI, uint32_t(p.pos >> 31));
    EXPECT_EQ(rd(*g, orv::regs::mmMM_DATA), p.value) << std::hex << p.pos;
  }
  // A write through the window lands in the file, outside the mapped BAR.
  wr(*g, orv::regs::mmMM_INDEX, 0x80000000u | 0x100);
  wr(*g, orv::regs::mmMM_INDEX_HI, 1);
  wr(*g, orv::regs::mmMM_DATA, 0x55AA55AA);
  EXPECT_EQ(g->vram_file().read32(0x80000100), 0x55AA55AAu);
  EXPECT_EQ(g->vram_file().read32(0x100), 0u);
}

// A BAR as large as the whole VRAM shows all of the file, and a span may end
// at the file's last byte, not one past it.
TEST(GpuModel, a_bar_as_large_as_its_vram_and_a_span_to_its_end_show_the_file) {
  sim::GpuConfig c;
  c.chip = int(orv::CHIP_ZEDA10);
  c.vram_bytes = c.vram_total = 16u << 20;
  c.synthetic_vbios = false;
  sim::Gpu g(c);
  const uint64_t end = g.vram_file().size();
  ASSERT_EQ(end, 16u << 20);
  g.vram_file().write32(end - 4, 0x12345678);
  uint32_t v = 0;
  ::memcpy(&v, g.bar(0).host + end - 4, 4);
  EXPECT_EQ(v, 0x12345678u);
  const uint8_t* last = g.vram_file().span(end - 4096, 4096);
  ASSERT_NE(last, nullptr);
  ::memcpy(&v, last + 4092, 4);
  EXPECT_EQ(v, 0x12345678u);
  EXPECT_EQ(g.vram_file().span(end - 4096, 4097), nullptr);
}

// The SMUIO ROM window at SMUIO segment 0 (0x16800 in the per-chip tables)
// plus the generation's offsets, as the SMUIO table gives them.
TEST(GpuModel, rom_window_reads_the_board_rom_at_each_generations_offsets) {
  struct Case { uint32_t chip, index, data; } cases[] = {
      {orv::CHIP_ZEDA10, 40, 41},          {orv::CHIP_ZEDA12, 40, 41},  {orv::CHIP_DADED, 40, 41},
      {orv::CHIP_VAZEZI, 40, 41},          {orv::CHIP_ZEDA20, 228, 229}, {orv::CHIP_VOVUDARU, 228, 229},
      {orv::CHIP_ZIZA10, 228, 229},        {orv::CHIP_VUDAZI_ROZEV, 228, 229}, {orv::CHIP_ZIZA14, 228, 229},
      {orv::CHIP_ZIZA12, 228, 229},        {orv::CHIP_ROROZE_ZARUZOR, 229, 230}, {orv::CHIP_VEZUDO_DURO, 229, 230},
      {orv::CHIP_DERARERIZ, 229, 230},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(orv::zeduve_chip_names[c.chip]);
    sim::GpuConfig cfg;
    cfg.chip = int(c.chip);
    cfg.vram_bytes = 16u << 20;
    cfg.rom = std::string("\x55\xAA\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 12);
    sim::Gpu g(cfg);
    const uint32_t index = 0x16800 + c.index, data = 0x16800 + c.data;
    EXPECT_EQ(g.route(index).kind, sim::RegKind::RomIndex);
    EXPECT_EQ(g.route(data).kind, sim::RegKind::RomData);
    // Index 0, then each data read returns the next little-endian dword.
    wr(g, index, 0);
    EXPECT_EQ(rd(g, data), 0x0201AA55u);
    EXPECT_EQ(rd(g, data), 0x06050403u);
    EXPECT_EQ(rd(g, index), 8u);
    // The index is a byte address: 6 reads the dword holding byte 6.
    wr(g, index, 6);
    EXPECT_EQ(rd(g, data), 0x06050403u);
    EXPECT_EQ(rd(g, index), 10u);
    EXPECT_EQ(rd(g, data), 0x0A090807u);
    // Past the image: erased flash; the index keeps moving.
    EXPECT_EQ(rd(g, data), 0xFFFFFFFFu);
    EXPECT_EQ(rd(g, index), 18u);
  }
}

TEST(GpuModel, rom_window_edges) {
  sim::GpuConfig cfg;
  cfg.chip = orv::CHIP_ZEDA10;
  cfg.vram_bytes = 16u << 20;
  cfg.rom = std::string("\x11\x22\x33\x44\x55\x66", 6);
  auto g = std::make_shared<sim::Gpu>(cfg);
  const uint32_t index = 0x16800 + orv::regs::smuio_zeda_mmROM_INDEX, data = 0x16800 + orv::regs::smuio_zeda_mmROM_DATA;
  // A dword that straddles the image's end: its bytes, then 0xFF.
  wr(*g, index, 4);
  EXPECT_EQ(rd(*g, data), 0xFFFF6655u);
  // The data register is read only; a byte write neither lands nor moves the index.
  wr(*g, index, 0);
  g->mmio()->mmio_write(data * 4 + 1, 1, 0xAB);
  wr(*g, data, 0xDEADBEEF);
  EXPECT_EQ(rd(*g, index), 0u);
  EXPECT_EQ(rd(*g, data), 0x44332211u);
  // An index far past the image, near the top of the 32-bit range.
  wr(*g, index, 0xFFFFFFFEu);
  EXPECT_EQ(rd(*g, data), 0xFFFFFFFFu);
  // The configuration reset puts the index back to 0.
  wr(*g, index, 4);
  g->config_write(orv::regs::PCI_CONFIG_RESET_OFFSET, 4, orv::regs::PCI_CONFIG_RESET_VALUE);
  EXPECT_EQ(rd(*g, index), 0u);
  // A board without a ROM reads all ones.
  auto bare = gpu_of_chip(orv::CHIP_ZEDA10);
  wr(*bare, index, 0);
  EXPECT_EQ(rd(*bare, data), 0xFFFFFFFFu);
}

TEST(GpuModel, doorbell_64bit_store_is_one_event) {
  auto g = gpu_of_chip(orv::CHIP_ROROZE_ZARUZOR);
  std::vector<uint64_t> stores;
  int halves = 0;
  g->doorbells().on_write64(0x40, [&](uint32_t, uint64_t v) { stores.push_back(v); });
  g->doorbells().on_write(0x40, [&](uint32_t, uint32_t, uint32_t) { ++halves; });
  g->doorbells().on_write(0x44, [&](uint32_t, uint32_t, uint32_t) { ++halves; });
  g->doorbells().mmio_write(0x40, 8, 0x1122334455667788ull);
  ASSERT_EQ(stores.size(), 1u);
  EXPECT_EQ(stores[0], 0x1122334455667788ull);
  EXPECT_EQ(halves, 0);
  EXPECT_EQ(g->doorbells().peek(0x44), 0x11223344u);
  EXPECT_EQ(g->doorbells().peek(0x40), 0x55667788u);
}

TEST(GpuModel, layout_refuses_overlaps_and_places_the_defaults) {
  auto g = gpu_of_chip(orv::CHIP_ZEDA10);
  sim::VramLayout& l = g->layout();
  ASSERT_NE(l.find("vbios"), nullptr);
  ASSERT_NE(l.find("boot_fb"), nullptr);
  EXPECT_GE(l.find("boot_fb")->offset, l.find("vbios")->offset + l.find("vbios")->size);
  EXPECT_LE(l.find("boot_fb")->offset + l.find("boot_fb")->size, g->vram_bar_size());
  EXPECT_EQ(l.find("discovery")->offset + l.find("discovery")->size, g->vram_size());
  struct Case { uint64_t off, size; bool ok; } cases[] = {
      {0x80000, 0x1000, false},                 // inside the video-BIOS copy
      {0x100000 - 0x1000, 0x2000, false},       // straddles into the framebuffer
      {g->vram_size() - 0x1000, 0x1000, false}, // the discovery table
      {g->vram_size(), 1, false},               // past VRAM
      {0x10000000, 0, false},                   // empty
      {0x10000000, 0x100000, true},
      {0x10000000 + 0xFFFFF, 1, false},         // its last byte
  };
  for (const Case& c : cases) EXPECT_EQ(l.add("x", c.off, c.size), c.ok) << std::hex << c.off;
}

TEST(GpuModel, device_time_runs_with_interrupts_masked) {
  sim::MachineConfig c;
  auto g = sim::make_gpu(0x73BF);
  c.pci.push_back(g);
  orvtest::Machine m(c);
  bool fired = false;
  m.run_kernel([&] {
    sim::Kernel* k = g->kernel();
    ASSERT_NE(k, nullptr);
    orv::cpu::irq_disable();
    uint64_t t0 = k->now;
    k->add_timer(t0 + 10 * sim::kRegAccessNs, [&] { fired = true; });
    for (int i = 0; i < 9; ++i) rd(*g, orv::regs::mmMM_INDEX);
    EXPECT_FALSE(fired);
    rd(*g, orv::regs::mmMM_INDEX);
    EXPECT_TRUE(fired);   // due and run by the access, with IF = 0
    EXPECT_GE(k->now - t0, 10 * sim::kRegAccessNs);
    orv::cpu::irq_enable();
  });
}

// The write-back area: the engines' copies land in system memory at the bus
// address the driver's buffer has, or in VRAM through the BAR's address.
TEST(GpuModel, write_back_area_reaches_system_memory_and_vram) {
  sim::MachineConfig c;
  sim::GpuConfig gc;
  gc.device_id = 0x687F;
  gc.vram_bytes = 16u << 20;
  auto g = std::make_shared<sim::Gpu>(gc);
  c.pci.push_back(g);
  orvtest::Machine m(c);
  m.run_kernel([&] {
    constexpr uint32_t kRam = 0x00300000;   // a RAM page of the linear map
    uint8_t* host = m.phys(kRam, 64);
    ASSERT_NE(host, nullptr);
    memset(host, 0, 64);
    g->set_write_back_base(kRam);
    ASSERT_TRUE(g->write_back_slot(8 + 2, 0xABCD0001));   // slot 1, dword 2
    uint32_t v;
    memcpy(&v, host + 40, 4);
    EXPECT_EQ(v, 0xABCD0001u);
    ASSERT_TRUE(g->read_back32(kRam + 40, &v));
    EXPECT_EQ(v, 0xABCD0001u);
    ASSERT_TRUE(g->write_back32(g->vram_base() + 0x2000, 0x5555AAAA));
    EXPECT_EQ(g->vram_file().read32(0x2000), 0x5555AAAAu);
    EXPECT_FALSE(g->write_back32(g->vram_base() + g->vram_size(), 1));   // past VRAM: nothing backs it
  });
}

// A DCE 12 GPU outside a machine (no kernel to time its vertical blanks):
// a flip and the interrupt enables are kept, and no vertical blank is
// timed or counted.
TEST(GpuModel, a_dce12_gpu_without_a_kernel_times_no_vblank) {
  ASSERT_EQ(sim::g_kernel, nullptr);
  sim::GpuConfig c;
  c.device_id = 0x6860;
  sim::Gpu gpu(c);
  ASSERT_NE(gpu.dce12_events(), nullptr);
  // CRTC 0 runs 1920x1080 at 148.5 MHz; the others are stopped.
  gpu.dce12()->set_crtc_timing(0, 1920, 280, 88, 1080, 45, 4);
  gpu.dce12()->set_pixel_clock_khz(0, 148500);
  gpu.dce12()->set_crtc_enabled(0, true);
  ASSERT_TRUE(gpu.dce12()->timing(0, nullptr));
  namespace irq = orv::regs::dce120_irq;
  namespace d12 = orv::regs::dce12;
  for (int crtc = 0; crtc < 6; ++crtc) {
    gpu.regs().mmio_write(4 * (irq::mmGRPH_INTERRUPT_CONTROL + irq::PIPE_STRIDE * uint32_t(crtc)), 4,
                          orv::regs::dc_irq::PFLIP_INT_EN);
    gpu.regs().mmio_write(4 * (d12::mmDCP0_GRPH_PRIMARY_SURFACE_ADDRESS + d12::CRTC_OFFSETS[crtc]), 4, 0x1000);
    EXPECT_EQ(gpu.dce12_events()->frames(crtc), 0u) << crtc;
    EXPECT_EQ(gpu.dce12_events()->flips(crtc), 0u) << crtc;
  }
  EXPECT_EQ(gpu.dce12_events()->vectors(), 0u);
}

// The DCE 12 4:2:0 formatter's pixel-phase lock: it reads locked only on a
// running generator whose formatter encodes 4:2:0; the write-one clear
// reads back 0 and drops the lock until the next line (14.8 us at
// 1920x1080 and 148.5 MHz).
TEST(GpuModel, the_dce12_420_formatter_locks_its_phase_on_the_next_line_of_a_running_crtc) {
  sim::MachineConfig c;
  auto g = sim::make_gpu(0x6860);
  c.pci.push_back(g);
  orvtest::Machine m(c);
  sim::Dce12Model* model = g->dce12();
  ASSERT_NE(model, nullptr);
  namespace d12 = orv::regs::dce12;
  sim::RegisterFile& regs = g->regs();
  constexpr uint32_t kYcbcr420 = 2u << 16, kLocked = 1u << 30, kClear = 1u << 31;
  const uint32_t fmt = 4 * (d12::mmFMT_CONTROL + d12::CRTC_OFFSETS[1]);
  model->set_crtc_timing(1, 1920, 280, 88, 1080, 45, 4);
  model->set_pixel_clock_khz(1, 148500);
  regs.mmio_write(fmt, 4, kYcbcr420);
  EXPECT_EQ(regs.mmio_read(fmt, 4) & kLocked, 0u) << "stopped CRTC";
  model->set_crtc_enabled(1, true);
  m.run_for_ns(20000);
  EXPECT_EQ(regs.mmio_read(fmt, 4), kYcbcr420 | kLocked);
  regs.mmio_write(fmt, 4, kYcbcr420 | kClear);
  EXPECT_EQ(regs.mmio_read(fmt, 4), kYcbcr420) << "cleared, no new line yet";
  m.run_for_ns(20000);
  EXPECT_EQ(regs.mmio_read(fmt, 4), kYcbcr420 | kLocked) << "locked again on the next line";
  regs.mmio_write(fmt, 4, 0);
  m.run_for_ns(20000);
  EXPECT_EQ(regs.mmio_read(fmt, 4), 0u) << "RGB: no 4:2:0 phase to lock";
}

// The DCE 12 GSL reset trigger with three generators running 1920x1080
// out of step: CRTC 0 alone, CRTC 1 the group-0 master, CRTC 2 its
// follower.  The follower is reset in step with its group's master, not
// with the first generator that happens to run.
TEST(GpuModel, a_dce12_follower_is_reset_in_step_with_its_group_master) {
  sim::MachineConfig c;
  auto g = sim::make_gpu(0x6860);
  c.pci.push_back(g);
  orvtest::Machine m(c);
  sim::Dce12Model* model = g->dce12();
  ASSERT_NE(model, nullptr);
  namespace d12 = orv::regs::dce12;
  namespace d8 = orv::regs::dce8;
  auto at = [](uint32_t reg, int crtc) { return 4 * (reg + d12::CRTC_OFFSETS[crtc]); };
  for (int crtc = 0; crtc < 3; ++crtc) {
    model->set_crtc_timing(crtc, 1920, 280, 88, 1080, 45, 4);
    model->set_pixel_clock_khz(crtc, 148500);
    model->set_crtc_enabled(crtc, true);
    m.run_for_ms(crtc == 0 ? 5 : 4);   // CRTC 1 starts 5 ms after CRTC 0, CRTC 2 4 ms later
  }
  sim::RegisterFile& regs = g->regs();
  regs.poke(at(d12::mmDCP0_DCP_GSL_CONTROL, 1), d8::DCP_GSL0_EN | d12::DCP_GSL_MASTER_EN);
  regs.poke(at(d12::mmDCP0_DCP_GSL_CONTROL, 2), d8::DCP_GSL0_EN);
  regs.poke(at(d12::mmCRTC0_CRTC_TRIGB_CNTL, 2), d8::CRTC_TRIG_SOURCE_GSL0 | 1u << 12);
  const uint32_t force = at(d12::mmCRTC0_CRTC_FORCE_COUNT_NOW_CNTL, 2);
  regs.mmio_write(force, 4, 2 | d8::CRTC_FORCE_COUNT_NOW_CLEAR);
  m.run_for_ms(40);
  ASSERT_NE(regs.mmio_read(force, 4) & d8::CRTC_FORCE_COUNT_NOW_OCCURRED, 0u);
  const auto alone = model->raster(0), master = model->raster(1), follower = model->raster(2);
  // Raster positions in pixels from the frame's start, compared around the
  // frame (one pixel either way for the rounding of time).
  constexpr int64_t kFrame = 2200 * 1125;
  auto apart = [&](const sim::Dce12Model::Raster& a, const sim::Dce12Model::Raster& b) {
    const int64_t d = ((int64_t(a.line) * 2200 + a.pixel) - (int64_t(b.line) * 2200 + b.pixel) + kFrame) % kFrame;
    return std::min(d, kFrame - d);
  };
  EXPECT_LE(apart(follower, master), 2) << follower.line << ":" << follower.pixel << " " << master.line << ":" << master.pixel;
  EXPECT_GT(apart(follower, alone), 2200) << "CRTC 0 is in no group";
}

// With unequal timings of one frame rate (1920x1080 at 148.5 MHz and
// 1280x720 at 74.25 MHz, both 60 Hz), the follower is reset at its
// master's vertical sync and restarts at its own: from then on both are
// the same time past their syncs (the sync v_front lines after the
// active lines, which the raster counts from).
TEST(GpuModel, a_dce12_follower_with_another_timing_keeps_its_sync_on_the_masters) {
  sim::MachineConfig c;
  auto g = sim::make_gpu(0x6860);
  c.pci.push_back(g);
  orvtest::Machine m(c);
  sim::Dce12Model* model = g->dce12();
  ASSERT_NE(model, nullptr);
  namespace d12 = orv::regs::dce12;
  namespace d8 = orv::regs::dce8;
  auto at = [](uint32_t reg, int crtc) { return 4 * (reg + d12::CRTC_OFFSETS[crtc]); };
  struct Mode {
    uint32_t h_active, h_blank, h_front, v_active, v_blank, v_front, khz;
  };
  const Mode modes[2] = {{1920, 280, 88, 1080, 45, 4, 148500}, {1280, 370, 110, 720, 30, 5, 74250}};
  for (int crtc = 0; crtc < 2; ++crtc) {
    const Mode& o = modes[crtc];
    model->set_crtc_timing(crtc, o.h_active, o.h_blank, o.h_front, o.v_active, o.v_blank, o.v_front);
    model->set_pixel_clock_khz(crtc, o.khz);
    model->set_crtc_enabled(crtc, true);
    m.run_for_ms(crtc == 0 ? 27 : 3);   // the follower's sync then comes after the machine's first frame
  }
  sim::RegisterFile& regs = g->regs();
  regs.poke(at(d12::mmDCP0_DCP_GSL_CONTROL, 0), d8::DCP_GSL0_EN | d12::DCP_GSL_MASTER_EN);
  regs.poke(at(d12::mmDCP0_DCP_GSL_CONTROL, 1), d8::DCP_GSL0_EN);
  regs.poke(at(d12::mmCRTC0_CRTC_TRIGB_CNTL, 1), d8::CRTC_TRIG_SOURCE_GSL0 | 1u << 12);
  const uint32_t force = at(d12::mmCRTC0_CRTC_FORCE_COUNT_NOW_CNTL, 1);
  regs.mmio_write(force, 4, 2 | d8::CRTC_FORCE_COUNT_NOW_CLEAR);
  m.run_for_ms(40);
  ASSERT_NE(regs.mmio_read(force, 4) & d8::CRTC_FORCE_COUNT_NOW_OCCURRED, 0u);
  // Nanoseconds past the CRTC's last vertical sync.
  auto past_sync = [&](int crtc) {
    const Mode& o = modes[crtc];
    const uint64_t ht = o.h_active + o.h_blank, vt = o.v_active + o.v_blank;
    const sim::Dce12Model::Raster r = model->raster(crtc);
    const uint64_t pixels = (r.line + vt - (o.v_active + o.v_front)) % vt * ht + r.pixel;
    return int64_t(pixels * 1000000 / o.khz);
  };
  const int64_t master = past_sync(0), follower = past_sync(1);
  EXPECT_LE(std::abs(master - follower), 30) << master << " ns and " << follower << " ns past the syncs";
}
