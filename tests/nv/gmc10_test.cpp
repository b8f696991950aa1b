// The GMC 10 block and the NV hubs on a Ziza 10 board: software init, the
// hub registers after hardware init against literal values, the flush
// order and paths, the entry adjustments, the pre-OS framebuffer size, and
// the hubs' fault decoding, harvest and XGMI duties.
#include <gtest/gtest.h>

#include <cstdio>

#include "drivers/gpu/drm/dov/zeduve/gmc_v10_0.h"
#include "drivers/gpu/drm/dov/zeduve/nv.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc10.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc9.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/vmhub_v2.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gart.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "sim/gpu/memory/soc15_hub_model.h"
#include "tests/soc15/soc15_fixture.h"

using namespace orv;
using zt::Board;

namespace gmc10_test {
// Board configuration with only the PCI device ID changed. The default 0x731F brings up Ziza 10;
// the MM hub 2.3 test passes 0x164D instead.
zt::BoardConfig board(uint16_t device = 0x731F) {
  zt::BoardConfig c;
  c.device = device;
  return c;
}
sim::Soc15HubModel& hubs(Board& b) { return *b.gpu->hubs(); }
}  // namespace gmc10_test

namespace g10 = gmc10_test;

// Device pointers are checked with ASSERT inside the run body, where a failure returns from the
// lambda only. Code after b.run still executes, so checks and restores placed there are reached
// either way.
TEST(Gmc10, software_init_on_ziza10_lays_out_a_256_tb_space_and_a_512_mb_gart) {
  Board b(g10::board());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    EXPECT_EQ(a->gmc.funcs, &gmc_v10_0_gmc_funcs);
    EXPECT_EQ(a->gfxhub.funcs, &gfxhub_v2_0_funcs);
    EXPECT_EQ(a->mmhub.funcs, &mmhub_v2_0_funcs);
    EXPECT_EQ(a->vmhub_count, 2u);
    // 262144 GB is 2^18 * 2^30 = 2^48 bytes, the same 48 bits that max_bits and mc_addr_max give.
    // The DMA mask below is narrower, at 44 bits.
    EXPECT_EQ(a->vm_manager.min_vm_size_gb, 262144u);
    EXPECT_EQ(a->vm_manager.fragment_size, 9u);
    EXPECT_EQ(a->vm_manager.max_level, 3u);
    EXPECT_EQ(a->vm_manager.max_bits, 48u);
    EXPECT_EQ(a->gmc.gart_size, 512ull << 20);
    EXPECT_EQ(a->gmc.mc_addr_max, 0xFFFFFFFFFFFFull);
    EXPECT_EQ(a->dev->coherent_dma_mask, (1ull << 44) - 1);
    EXPECT_EQ(a->vm_manager.first_kcd_vmid, 8u);
    // The 3 in bits 48 and up is the memory type that gmc_v10_0_map_mtype gives for UC, so GART
    // entries are uncached as well as executable.
    EXPECT_EQ(a->gart.gart_pte_flags, (3ull << 48) | ZEDUVE_PTE_EXECUTABLE);
    EXPECT_EQ(a->gart.table_size, a->gart.num_gpu_pages * 8);
    EXPECT_TRUE(a->gart.ready);
    // The framebuffer location the board firmware left in the GFX hub.
    EXPECT_EQ(a->gmc.vram_start, sim::Soc15HubModel::kFbBase);
    for (u32 h = 0; h < 2; ++h) {
      // Bits 9, 11, 13 and so on up to 21. The control values in the register test below hold
      // these bits beside 0x555400, which fills the even bits 10 to 22 between them.
      EXPECT_EQ(a->vmhub[h].ctx_cntl_fault_bits, 0x2AAA00u);
      ASSERT_NE(a->vmhub[h].hub_funcs, nullptr);
      // Arguments are the VMID and the flush type. VMID 3 sets bit 3, type 2 lands in the field at
      // bit 16 as 2 << 16 = 1 << 17, and 0x1F << 19 is the part that does not depend on either.
      EXPECT_EQ(a->vmhub[h].hub_funcs->get_invalidate_req(3, 2), (1u << 3) | (1u << 17) | (0x1Fu << 19));
    }
    char want[96];
    // The table address is known only at run time, so the expected line is built from the GART
    // buffer object. It must appear exactly once in the log.
    std::snprintf(want, sizeof(want), "zeduve: PCIE GART of 512M enabled (table at 0x%016llX).",
             static_cast<unsigned long long>(zeduve_bo_gpu_offset(a->gart.bo)));
    EXPECT_EQ(b.lines_equal(want), 1u) << b.machine->board();
  });
}

// The hub registers after hardware init, against the values the GART
// sequence writes, on both hubs of Ziza 10 (GFX hub 2.0, MM hub 2.0).
TEST(Gmc10, hub_registers_after_hardware_init_match_the_literal_values) {
  Board b(g10::board());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr);
    // The page-table end registers hold the last page number, not a count. For a 256 TB space in 4
    // KB pages that is 2^36 - 1, split into 0xFFFFFFFF and 0xF.
    const u64 last = a->vm_manager.max_pfn - 1;
    // The retry bit follows the device's noretry setting and is expected in contexts 1 and 15, not
    // in context 0. With retry on, their control value is 0x7FFE87, otherwise 0x7FFE07.
    const u32 retry = a->gmc.noretry == 0 ? 1u << 7 : 0u;
    // Names carry no hub prefix, so one table serves both hubs. Addresses that depend on the
    // memory layout are given in each register's own unit: a shift of 24 for AGP, 18 for the
    // system aperture and 12 for the context 0 range.
    struct Row {
      const char* name;
      uint32_t value;
    };
    // The fault-interrupt enables (0x2AAA00) of every context are the
    // VM-fault source's, switched on at late init.
    const Row rows[] = {
        {"L1_TLB_CNTL", 0x1859},
        {"L2_CNTL", 0x80801},
        {"L2_CNTL2", 0x3},
        {"L2_CNTL3", 0x80130009},
        {"L2_CNTL4", 0x1},
        {"L2_CNTL5", 0x3FE0},
        {"CONTEXT0_CNTL", 0x1 | 0x2AAA00},
        {"CONTEXT1_CNTL", 0x1 | 3u << 1 | 0x555400 | retry | 0x2AAA00},
        {"CONTEXT15_CNTL", 0x1 | 3u << 1 | 0x555400 | retry | 0x2AAA00},
        {"CONTEXT1_PT_START_LO", 0},
        {"CONTEXT15_PT_END_LO", uint32_t(last)},
        {"CONTEXT15_PT_END_HI", uint32_t(last >> 32)},
        {"IDENTITY_LOW_LO", 0xFFFFFFFF},
        {"IDENTITY_LOW_HI", 0xF},
        {"IDENTITY_HIGH_LO", 0},
        {"IDENTITY_OFFSET_HI", 0},
        {"INVALIDATE_ENG0_ADDR_RANGE_LO", 0xFFFFFFFF},
        {"INVALIDATE_ENG17_ADDR_RANGE_HI", 0x1F},
        {"L2_PROTECTION_FAULT_CNTL", 0x1FFC},
        {"L2_PROTECTION_FAULT_CNTL2", 1u << 18},
        {"L2_PROTECTION_FAULT_DEFAULT_ADDR_HI", 0},
        {"AGP_BASE", 0},
        {"AGP_BOT", uint32_t(a->gmc.agp_start >> 24)},
        {"AGP_TOP", uint32_t(a->gmc.agp_end >> 24)},
        {"SYSTEM_APERTURE_LOW", uint32_t(a->gmc.fb_start >> 18)},
        {"SYSTEM_APERTURE_HIGH", uint32_t(a->gmc.agp_end >> 18)},
        {"CONTEXT0_PT_START_LO", uint32_t(a->gmc.gart_start >> 12)},
        {"CONTEXT0_PT_END_LO", uint32_t(a->gmc.gart_end >> 12)},
    };
    // Both hubs must point context 0 at the same GART table, so a single address is compared with
    // the two register halves on each.
    const u64 pd = zeduve_gmc_pd_addr(a->gart.bo);
    for (const char* hub : {"GCVM_", "MMVM_"}) {
      for (const Row& r : rows) {
        const std::string n = std::string(hub) + r.name;
        // The name has to resolve to a register before its value means anything. ASSERT ends the
        // body at the first name that does not, rather than comparing a meaningless read.
        ASSERT_NE(b.gpu->named_dword(n.c_str()), ~0u) << n;
            EXPECT_EQ(b.gpu->named(n.c_str()), r.value) << n;
      }
      EXPECT_EQ(b.gpu->named((std::string(hub) + "CONTEXT0_PT_BASE_LO").c_str()), uint32_t(pd)) << hub;
      EXPECT_EQ(b.gpu->named((std::string(hub) + "CONTEXT0_PT_BASE_HI").c_str()), uint32_t(pd >> 32)) << hub;
    }
  });
}

// Vezudo Duro's MM hub 2.3: contexts and engines eight dwords apart in MM hub
// segment 1, reached through the hub record's strides.
TEST(Gmc10, mm_hub_2_3_contexts_and_engines_are_eight_dwords_apart) {
  // The load type is a global that outlives this board. It is saved here, changed before the board
  // is built, and put back at the end so that later tests see the old value.
  const int load = orv::zeduve_fw_load_type;
  orv::zeduve_fw_load_type = 0;   // no security-processor files for this chip on the board
  Board b(g10::board(0x164D));
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    EXPECT_EQ(a->mmhub.funcs, &mmhub_v2_3_funcs);
    EXPECT_EQ(a->gfxhub.funcs, &gfxhub_v2_1_funcs);
    const zeduve_vmhub& h = a->vmhub[ZEDUVE_MMHUB_0];
    // The context stride of 1 stands apart from the other three, which are 8. Code that steps
    // through contexts has to pick the stride that belongs to the register it is addressing.
    EXPECT_EQ(h.ctx_stride, 1u);
    EXPECT_EQ(h.ctx_addr_stride, 8u);
    EXPECT_EQ(h.eng_stride, 8u);
    EXPECT_EQ(h.eng_addr_stride, 8u);
    // Register offset 0 in segment 1 of instance 0, which yields the segment's base dword. The
    // literal offsets below are added to it.
    const u32 seg1 = soc15_reg(a, MMHUB_HWIP, 0, 1, 0);
    // Context n lies n * 8 dwords after context 0, so context 1 adds 8 and context 2 adds 16.
    // Engine 1 likewise adds 8 to the request register of engine 0.
    EXPECT_EQ(b.gpu->named_dword("MMVM_CONTEXT1_PT_START_LO"), seg1 + 0x942 + 8);
    EXPECT_EQ(b.gpu->named_dword("MMVM_CONTEXT2_PT_END_LO"), seg1 + 0x944 + 16);
    EXPECT_EQ(b.gpu->named_dword("MMVM_INVALIDATE_ENG1_REQ"), seg1 + 0xA01 + 8);
    // Computes the request register of engine 17 from the hub record, 17 * 8 = 136 dwords past
    // engine 0, and requires it to match the register the model knows by name.
    EXPECT_EQ(h.inv_eng0_req + 17 * h.eng_stride, b.gpu->named_dword("MMVM_INVALIDATE_ENG17_REQ"));
    const u64 last = a->vm_manager.max_pfn - 1;
    EXPECT_EQ(b.gpu->named("MMVM_CONTEXT15_PT_END_LO"), uint32_t(last));
    EXPECT_EQ(b.gpu->named("MMVM_INVALIDATE_ENG17_ADDR_RANGE_HI"), 0x1Fu);
    // The flush of hardware init reached engine 17 of MM hub 2.3.
    ASSERT_FALSE(g10::hubs(b).requests(1).empty());
    EXPECT_EQ(g10::hubs(b).requests(1).front().engine, 17u);
  });
  // Placed after the run body so that it also executes when an ASSERT inside has returned early.
  orv::zeduve_fw_load_type = load;
}

// Hardware init flushes MM hub 0 first, then the GFX hub (through the
// registers, the copy engine being off), each on engine 17 with VMID 0.
TEST(Gmc10, hardware_init_flushes_the_mm_hub_then_the_gfx_hub) {
  Board b(g10::board());
  b.run([&] {
    ASSERT_NE(Board::adev(), nullptr);
    const auto& mm = g10::hubs(b).requests(1);
    const auto& gfx = g10::hubs(b).requests(0);
    // Later GART updates flush again; the first two are hardware init's.
    ASSERT_FALSE(mm.empty());
    // Both lists are indexed at 0 below, so an empty one must stop the body here.
    ASSERT_FALSE(gfx.empty());
    // The sequence numbers run across both hubs. Consecutive values show that the MM hub came
    // first and that no other request fell between the two.
    EXPECT_EQ(mm[0].seq + 1, gfx[0].seq);
    // 0xF80001 is 0x1F << 19 plus bit 0 for VMID 0. Flush type 0 adds nothing at bit 16.
    EXPECT_EQ(mm[0].word, 0xF80001u);
    EXPECT_EQ(gfx[0].word, 0xF80001u);
    EXPECT_EQ(mm[0].engine, 17u);
    // The MM hub takes and releases its semaphore once per request, including the later GART
    // updates, so the counts are compared with the list size. The GFX hub's register flush takes
    // none.
    EXPECT_EQ(g10::hubs(b).semaphore_acquires(1), mm.size());
    EXPECT_EQ(g10::hubs(b).semaphore_releases(1), mm.size());
    EXPECT_EQ(g10::hubs(b).semaphore_acquires(0), 0u);
  });
  EXPECT_TRUE(b.lines_with("Timeout waiting").empty());
}

// With the buffer-move switch off, or on without a ring or IB pool, the GFX
// hub flush goes through the registers (the reset case runs with a copy
// ring, in the copy-flush test).
TEST(Gmc10, gfx_hub_flush_uses_registers_during_a_reset_or_without_the_copy_engine) {
  Board b(g10::board());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr);
    struct Case {
      bool funcs, pool;
      int reset;
    };
    // Each row spoils one of the three flags: the buffer-move switch is off, a reset is running,
    // or the IB pool is not ready.
    const Case cases[] = {{false, true, 0}, {true, true, 1}, {true, false, 0}};
    for (const Case& c : cases) {
      // The flags belong to the board's live device, so each case restores them. Otherwise one row
      // would leak into the next and into the board's teardown.
      const bool saved_f = a->mman.buffer_funcs_enabled, saved_p = a->ib_pool_ready;
      const int saved_r = a->in_gpu_reset;
      a->mman.buffer_funcs_enabled = c.funcs;
      a->ib_pool_ready = c.pool;
      a->in_gpu_reset = c.reset;
      const size_t before = g10::hubs(b).requests(0).size();
      gmc_v10_0_flush_gpu_tlb(a, 0, ZEDUVE_GFXHUB_0, 0);
      // Exactly one new request shows that the flush took the registers once, neither skipping the
      // hub nor repeating itself.
      EXPECT_EQ(g10::hubs(b).requests(0).size(), before + 1) << c.funcs << c.pool << c.reset;
      a->mman.buffer_funcs_enabled = saved_f;
      a->ib_pool_ready = saved_p;
      a->in_gpu_reset = saved_r;
    }
  });
}

TEST(Gmc10, entries_prt_and_memory_types) {
  Board b(g10::board());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr);
    zeduve_bo_va_mapping m = {};
    // The mapping supplies the executable bit and the memory type, here 2 at bit 48. The PRT flag
    // is what changes the rest of the entry.
    m.flags = ZEDUVE_PTE_PRT | ZEDUVE_PTE_EXECUTABLE | (2ull << 48);
    u64 f = ZEDUVE_PTE_VALID | ZEDUVE_PTE_READABLE | (1ull << 49);
    gmc_v10_0_get_vm_pte(a, &m, &f);
    // PRT drops VALID and adds PRT, LOG, SYSTEM and SNOOPED. READABLE was already in the entry and
    // survives, while EXECUTABLE comes from the mapping.
    EXPECT_EQ(f, ZEDUVE_PTE_READABLE | ZEDUVE_PTE_EXECUTABLE | (2ull << 48) | ZEDUVE_PTE_PRT | ZEDUVE_PTE_LOG |
                     ZEDUVE_PTE_SYSTEM | ZEDUVE_PTE_SNOOPED);
    // With no mapping flags, the executable bit and the whole three-bit memory type already in the
    // entry must be cleared, not merged. Only VALID is left.
    m.flags = 0;
    f = ZEDUVE_PTE_VALID | ZEDUVE_PTE_EXECUTABLE | (7ull << 48);
    gmc_v10_0_get_vm_pte(a, &m, &f);
    EXPECT_EQ(f, ZEDUVE_PTE_VALID);
    // Mapping memory types (flags bits 5-8): default 0, NC 1, WC 2, CC 3, UC 4, RW 5.
    const u64 want[] = {0, 0, 1ull << 48, 2ull << 48, 3ull << 48, 0, 0};
    // Type t sits at bit 5, so UC is 4 << 5 = 0x80 and maps to 3 << 48. Default, NC, RW and the
    // unnamed value 6 all give 0.
    for (u32 t = 0; t < 7; ++t) EXPECT_EQ(gmc_v10_0_map_mtype(a, t << 5), want[t]) << t;
  });
}

TEST(Gmc10, pre_os_framebuffer_size_from_vga_mode_or_the_primary_surface) {
  Board b(g10::board());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr);
    const u32 vga = soc15_reg(a, DCE_HWIP, 0, 1, regs::dce_mmVGA_CONTROL);
    const u32 vp = soc15_reg(a, DCE_HWIP, 0, 2, regs::dce_mmHUBP0_DCSURF_PRI_VIEWPORT_DIMENSION);
    const u32 pitch = soc15_reg(a, DCE_HWIP, 0, 2, regs::dce_mmHUBPREQ0_DCSURF_SURFACE_PITCH);
    // The WREG32 macro refers to a variable called adev, so this alias has to be in scope.
    zeduve_device* adev = a;
    WREG32(vga, 1);
    // In VGA mode the answer is a fixed 9 MB, whatever the surface registers hold.
    EXPECT_EQ(gmc_v10_0_get_vbios_fb_size(a), 9u << 20);
    WREG32(vga, 0);
    // The viewport height is in the upper half and the width in the lower half.
    WREG32(vp, (1080u << 16) | 1920u);
    // The 0xC000 bits lie above the pitch and must be masked off; the size below uses 2048 alone.
    WREG32(pitch, 0xC000u | 2048u);
    // Height times pitch times 4 bytes per pixel, 8847360 bytes. The pitch counts and not the
    // visible width of 1920.
    EXPECT_EQ(gmc_v10_0_get_vbios_fb_size(a), 1080u * 2048u * 4u);
  });
}

// Fault-status decoding of the four members.
TEST(Gmc10Faults, fault_status_decoding_prints_the_client_and_fields) {
  // Lines holds the log lines a case checks, not the full output. Most rows test just the client
  // name.
  struct Case {
    uint32_t chip;
    uint32_t hub;
    uint32_t status;
    const char* head;
    std::vector<std::string> lines;
  };
  // Reads as 0x41A31: bit 0 is MORE_FAULTS, bits 1 to 3 the walker error, bits 4 to 7 the
  // permission faults (here 3), bit 8 the mapping error, the client ID starts at bit 9 (here 13)
  // and bit 18 is RW.
  const uint32_t sdma0 = (1u << 0) | (1u << 4) | (1u << 5) | (1u << 18) | (13u << 9);
  // Client names depend on both chip and hub. ID 43 is VCN0 on Roroze Zaruzor's MM hub but unknown
  // on Ziza 10's, and ID 18 is VCN on Ziza 10's MM hub but unknown on Roroze Zaruzor's GFX hub.
  const Case cases[] = {
      {CHIP_ZIZA10, ZEDUVE_GFXHUB_0, sdma0, "GCVM",
       {"\t Faulty UTCL2 client ID: SDMA0 (0xd)", "\t MORE_FAULTS: 0x1", "\t WALKER_ERROR: 0x0",
        "\t PERMISSION_FAULTS: 0x3", "\t MAPPING_ERROR: 0x0", "\t RW: 0x1"}},
      {CHIP_ROROZE_ZARUZOR, ZEDUVE_GFXHUB_0, (18u << 9) | (7u << 1) | (1u << 8), "GCVM",
       {"\t Faulty UTCL2 client ID: unknown (0x12)", "\t MORE_FAULTS: 0x0", "\t WALKER_ERROR: 0x7",
        "\t PERMISSION_FAULTS: 0x0", "\t MAPPING_ERROR: 0x1", "\t RW: 0x0"}},
      {CHIP_ROROZE_ZARUZOR, ZEDUVE_MMHUB_0, 43u << 9, "MMVM", {"\t Faulty UTCL2 client ID: VCN0 (0x2b)"}},
      {CHIP_ZIZA10, ZEDUVE_MMHUB_0, 43u << 9, "MMVM", {"\t Faulty UTCL2 client ID: unknown (0x2b)"}},
      {CHIP_ZIZA10, ZEDUVE_MMHUB_0, 20u << 9, "MMVM", {"\t Faulty UTCL2 client ID: unknown (0x14)"}},
      {CHIP_ZIZA10, ZEDUVE_MMHUB_0, 18u << 9, "MMVM", {"\t Faulty UTCL2 client ID: VCN (0x12)"}},
      {CHIP_ZIZA10, ZEDUVE_MMHUB_0, (4u << 9) | (1u << 18), "MMVM",
       {"\t Faulty UTCL2 client ID: DCEXFC (0x4)", "\t RW: 0x1"}},
      {CHIP_ZIZA10, ZEDUVE_MMHUB_0, 7u << 9, "MMVM", {"\t Faulty UTCL2 client ID: unknown (0x7)"}},
      {CHIP_VUDAZI_ROZEV, ZEDUVE_MMHUB_0, 3u << 9, "MMVM", {"\t Faulty UTCL2 client ID: unknown (0x3)"}},
      {CHIP_DORIV_UROV, ZEDUVE_MMHUB_0, 11u << 9, "MMVM", {"\t Faulty UTCL2 client ID: VCN0 (0xb)"}},
      {CHIP_VEZUDO_DURO, ZEDUVE_MMHUB_0, 30u << 9, "MMVM", {"\t Faulty UTCL2 client ID: JPEG (0x1e)"}},
  };
  Board b(g10::board());
  b.run([&] {
    for (const Case& c : cases) {
      // Each case decodes on a scratch device of its own chip type, so the board's device keeps
      // its hub records. The scratch device is dropped at the end of the pass.
      zeduve_device* a = st::scratch(Board::adev(), c.chip);
      // Relies on the order of the chip enumeration: Roroze Zaruzor and later values use GFX hub
      // 2.1, earlier ones 2.0.
      const zeduve_gfxhub_funcs* gfx = c.chip >= CHIP_ROROZE_ZARUZOR ? &gfxhub_v2_1_funcs : &gfxhub_v2_0_funcs;
      const zeduve_mmhub_funcs* mm = c.chip == CHIP_VEZUDO_DURO ? &mmhub_v2_3_funcs : &mmhub_v2_0_funcs;
      // Register bases come before the hub init calls, which fill the hub records. For Vezudo Duro
      // its own bases are applied second and so win over the Ziza 10 ones.
      ziza10_reg_base_init(a);
      if (c.chip == CHIP_VEZUDO_DURO) vezudo_duro_reg_base_init(a);
      gfx->init(a);
      mm->init(a);
      char head[80];
      std::snprintf(head, sizeof(head), "zeduve: %s_L2_PROTECTION_FAULT_STATUS:0x%08X", c.head, c.status);
      std::vector<size_t> before;
      // The log keeps growing across cases and lines repeat: status 43 << 9 prints the same MMVM
      // heading for two chips. Counting before the call lets the checks look at the increase
      // alone.
      for (const std::string& l : c.lines) before.push_back(b.lines_equal("zeduve: " + l));
      const size_t head_before = b.lines_equal(head);
      a->vmhub[c.hub].hub_funcs->print_l2_protection_fault_status(a, c.status);
      EXPECT_EQ(b.lines_equal(head) - head_before, 1u) << b.machine->board();
      for (size_t k = 0; k < c.lines.size(); ++k)
        EXPECT_EQ(b.lines_equal("zeduve: " + c.lines[k]) - before[k], 1u)
            << zeduve_chip_names[c.chip] << ": " << c.lines[k] << "\n" << b.machine->board();
      st::drop(a);
    }
  });
}

// Vezudo Duro's shader-array harvest: arrays 0 and 2 off give 0x33; none
// off writes 0; other chips write nothing.
TEST(Gmc10Hubs, shader_array_harvest_writes_the_bypass_groups) {
  Board b(g10::board());
  b.run([&] {
    struct Case {
      uint32_t chip, fused, user, want;
    };
    // The disable fields start at bit 8, and fused and user bits are combined: 0x1 | 0x4 is arrays
    // 0 and 2. Each array covers two bypass bits, so array 0 gives 0x03 and array 2 gives 0x30,
    // together 0x33.
    const Case cases[] = {{CHIP_VEZUDO_DURO, 0x1u << 8, 0x4u << 8, 0x33},
                          {CHIP_VEZUDO_DURO, 0, 0, 0},
                          {CHIP_VEZUDO_DURO, 0xF0u << 8, 0, 0},   // beyond the chip's 4 arrays
                          {CHIP_ROROZE_ZARUZOR, 0x1u << 8, 0, 0xDEAD}};
    for (const Case& c : cases) {
      zeduve_device* a = st::scratch(Board::adev(), c.chip, c.chip == CHIP_VEZUDO_DURO);
      ziza10_reg_base_init(a);
      // Two arrays in each of two engines make the 4 arrays that bound the mask; disable bits
      // above them are ignored.
      a->gfx.config.max_sh_per_se = 2;
      a->gfx.config.max_shader_engines = 2;
      const u32 gc = soc15_reg(a, GC_HWIP, 0, 0, 0);
      // The register numbers count dwords while poke and peek take byte addresses, hence the
      // factor 4.
      b.gpu->regs().poke(4 * (gc + regs::gc_mmCC_GC_SA_UNIT_DISABLE), c.fused);
      b.gpu->regs().poke(4 * (gc + regs::gc_mmGC_USER_SA_UNIT_DISABLE), c.user);
      // A marker value tells a register written with 0 from one that was not written at all.
      b.gpu->regs().poke(4 * (gc + regs::gc_mmGCUTCL2_HARVEST_BYPASS_GROUPS), 0xDEAD);
      gfxhub_v2_1_funcs.utcl2_harvest(a);
      EXPECT_EQ(b.gpu->regs().peek(4 * (gc + regs::gc_mmGCUTCL2_HARVEST_BYPASS_GROUPS)), c.want) << c.chip;
      st::drop(a);
    }
  });
}

TEST(Gmc10Hubs, xgmi_layout_is_roroze_zaruzors_only_and_bounded) {
  Board b(g10::board());
  b.run([&] {
    struct Case {
      uint32_t chip, cntl, size;
      int r;
      u32 nodes, index;
      u64 segment;
    };
    // The upper nibble of the control value is the node count less one and the lower nibble the
    // node index: 0x31 is 4 nodes, index 1, with a segment of 2 << 24, or 32 MB. An upper nibble
    // of 0 means no XGMI, and the size is ignored. Five nodes or index 4 are refused with -22, yet
    // count and index are already stored; only the segment stays 0.
    const Case cases[] = {
        {CHIP_ROROZE_ZARUZOR, 0x00, 7, 0, 0, 0, 0},
        {CHIP_ROROZE_ZARUZOR, 0x31, 2, 0, 4, 1, 2u << 24},
        {CHIP_ROROZE_ZARUZOR, 0x40, 2, -22, 5, 0, 0},
        {CHIP_ROROZE_ZARUZOR, 0x14, 2, -22, 2, 4, 0},
        {CHIP_DARA_ZUDIVEVO, 0x31, 2, -22, 0, 0, 0},
    };
    for (const Case& c : cases) {
      zeduve_device* a = st::scratch(Board::adev(), c.chip);
      ziza10_reg_base_init(a);
      // Starts from zero, so the zeros expected for a chip that is refused outright show that
      // nothing was stored.
      a->gmc.xgmi = {};
      const u32 gc = soc15_reg(a, GC_HWIP, 0, 0, 0);
      b.gpu->regs().poke(4 * (gc + regs::gfxhub_v2_1_map.xgmi_region_cntl), c.cntl);
      b.gpu->regs().poke(4 * (gc + regs::gfxhub_v2_1_map.xgmi_region_size), c.size);
      EXPECT_EQ(gfxhub_v2_1_funcs.get_xgmi_info(a), c.r) << c.cntl;
      EXPECT_EQ(a->gmc.xgmi.node_count, c.nodes) << c.cntl;
      EXPECT_EQ(a->gmc.xgmi.node_index, c.index) << c.cntl;
      EXPECT_EQ(a->gmc.xgmi.segment_size, c.segment) << c.cntl;
      st::drop(a);
    }
  });
}

// Without a ready KIQ the PASID flush scans the ATC mappings of VMIDs 1 to
// 15: the first valid mapping of the PASID is flushed on every hub in use
// or on the GFX hub only; no match flushes nothing.  Both answer 0.
TEST(Gmc10, pasid_flush_scans_the_atc_mappings_for_the_first_valid_vmid) {
  Board b(g10::board());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr);
    sim::Soc15HubModel& m = g10::hubs(b);
    // The mapping registers of successive VMIDs are successive dwords. A value holds the PASID in
    // its low 16 bits and the valid flag in bit 31.
    auto map = [&](u32 vmid, u32 v) {
      b.gpu->regs().poke(4 * soc15_reg(a, ATHUB_HWIP, 0, 0, regs::athub_mmATC_VMID0_PASID_MAPPING + vmid), v);
    };
    // The register flush of the GFX hub, whatever the copy engine does.
    const bool saved_funcs = a->mman.buffer_funcs_enabled;
    a->mman.buffer_funcs_enabled = false;
    map(3, 0x42);                   // the PASID without the valid bit
    map(5, 0x80000000u | 0x1042);   // another PASID whose low byte matches
    map(6, 0x80000000u | 0x42);
    map(7, 0x80000000u | 0x42);     // only the first match is flushed
    struct Case {
      u16 pasid;
      bool all;
      size_t gfx, mm;
    };
    // 0x42 skips VMID 3 for its missing valid bit and VMID 5 because all 16 bits are compared,
    // then stops at VMID 6. 0x1042 finds VMID 5, and 0x43 matches nothing.
    const Case cases[] = {{0x42, true, 1, 1}, {0x42, false, 1, 0}, {0x43, true, 0, 0}, {0x1042, false, 1, 0}};
    for (const Case& c : cases) {
      const size_t g = m.requests(0).size(), mm = m.requests(1).size();
      EXPECT_EQ(gmc_v10_0_flush_gpu_tlb_pasid(a, c.pasid, 0, c.all), 0);
      ASSERT_EQ(m.requests(0).size(), g + c.gfx) << c.pasid << " all " << c.all;
      ASSERT_EQ(m.requests(1).size(), mm + c.mm) << c.pasid << " all " << c.all;
      // The request word carries one bit per VMID: 0xF80040 for VMID 6 and 0xF80020 for VMID 5.
      // For 0x43 the value goes unused, as both expected counts are 0.
      const u32 vmid = c.pasid == 0x42 ? 6 : 5;
      if (c.gfx) EXPECT_EQ(m.requests(0).back().word, 0xF80000u | (1u << vmid)) << c.pasid;
      if (c.mm) EXPECT_EQ(m.requests(1).back().word, 0xF80000u | (1u << vmid)) << c.pasid;
    }
    // The operations table names it.
    EXPECT_EQ(a->gmc.funcs->flush_gpu_tlb_pasid, &gmc_v10_0_flush_gpu_tlb_pasid);
    // Clears the mappings made above, so the board goes down without leftover PASIDs.
    for (u32 v : {3u, 5u, 6u, 7u}) map(v, 0);
    a->mman.buffer_funcs_enabled = saved_funcs;
  });
  EXPECT_TRUE(b.lines_with("Timeout waiting").empty());
}
