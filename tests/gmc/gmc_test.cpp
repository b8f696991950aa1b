// The memory controller's common layer: address-space placement against the
// reference model's table, entry encodings, the retry-fault filter,
// invalidation engines, TMZ and no-retry, the pre-OS framebuffer reservation.
#include <cstdio>
#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "tests/gmc/gmc_fixture.h"

namespace gt {
namespace {

// The first four values go into the record and the rest are what placement must leave there;
// gart_size stands apart from gart because a GART that does not fit is shrunk. The rows of the
// included table fill the fields by position, so a field added or moved here has to be matched in
// each row.
struct PlacementCase {
  const char* name;
  u64 fb_base, vram, gart, mc_max;
  u64 vram_start, vram_end, gart_size, gart_start, gart_end, agp_start, agp_size, agp_end, warned;
};
constexpr PlacementCase kPlacement[] = {
#include "tests/gmc/placement_cases.inc"
};

using Gmc = GmcBoard;

// Each case places into its own zeroed record, so neither the device's live layout nor an earlier
// case can colour the result. The order is VRAM, GART, AGP, as in the fixture's start(): the later
// steps are handed the record that the earlier ones have filled.
TEST_F(Gmc, placement_matches_the_reference_model) {
  board.run([&] {
    zeduve_device* a = adev();
    for (const PlacementCase& c : kPlacement) {
      SCOPED_TRACE(c.name);
      zeduve_gmc mc = {};
      mc.reported_vram_size = c.vram;
      mc.usable_vram_size = c.vram;
      mc.gart_size = c.gart;
      mc.mc_addr_max = c.mc_max;
      // The log keeps growing across cases, so the warning is counted as a difference and not as a
      // total.
      const size_t warned_before = count_lines("zeduve: limiting GART");
      zeduve_gmc_place_vram(a, &mc, c.fb_base);
      zeduve_gmc_place_gart(a, &mc);
      zeduve_gmc_place_agp(a, &mc);
      EXPECT_EQ(mc.vram_start, c.vram_start);
      EXPECT_EQ(mc.vram_end, c.vram_end);
      // With no hive described in the record, the framebuffer range is just the VRAM range.
      EXPECT_EQ(mc.fb_start, c.vram_start);
      EXPECT_EQ(mc.fb_end, c.vram_end);
      EXPECT_EQ(mc.gart_size, c.gart_size);
      EXPECT_EQ(mc.gart_start, c.gart_start);
      EXPECT_EQ(mc.gart_end, c.gart_end);
      EXPECT_EQ(mc.agp_start, c.agp_start);
      EXPECT_EQ(mc.agp_size, c.agp_size);
      EXPECT_EQ(mc.agp_end, c.agp_end);
      EXPECT_EQ(count_lines("zeduve: limiting GART") - warned_before, c.warned);
    }
  });
}

// Log lines are compared with their printed numbers. 8 GB from 0x8000000000 ends at 0x81FFFFFFFF,
// and the printed range keeps that full size even under the 1024 MB limit; only the usable size
// drops to 1 GB.
TEST_F(Gmc, placement_log_lines_vram_limit_and_virtual_function) {
  board.run([&] {
    zeduve_device* a = adev();
    zeduve_gmc mc = {};
    mc.reported_vram_size = mc.usable_vram_size = 8ull << 30;
    mc.gart_size = 512ull << 20;
    mc.mc_addr_max = ZEDUVE_GMC_MC_ADDR_MAX_48;
    zeduve_vramlimit = 1024;
    zeduve_gmc_place_vram(a, &mc, 0x8000000000ull);
    // The limit is a driver-wide setting, so it goes back to 0 at once; otherwise the hive
    // placement further down would be limited too.
    zeduve_vramlimit = 0;
    EXPECT_EQ(mc.usable_vram_size, 1ull << 30);
    EXPECT_EQ(count_lines("zeduve: VRAM: 8192M 0x0000008000000000 - 0x00000081FFFFFFFF (1024M used)"), 1u);
    zeduve_gmc_place_gart(a, &mc);
    EXPECT_EQ(count_lines("zeduve: GART: 512M 0x0000000000000000 - 0x000000001FFFFFFF"), 1u);
    // A hive keeps its framebuffer range.
    zeduve_gmc hive = mc;
    // The hive record is a copy, which leaves mc as it was for the AGP step. Its range of 16 GB
    // holds two nodes of 8 GB, and this one is placed second, from 0x200000000 to 0x3FFFFFFFF.
    hive.xgmi.node_count = 2;
    hive.fb_start = 0;
    hive.fb_end = 0x3FFFFFFFFull;
    zeduve_gmc_place_vram(a, &hive, 0x200000000ull);
    EXPECT_EQ(hive.fb_end, 0x3FFFFFFFFull);
    // A virtual function has no AGP aperture and logs none.
    const size_t agp_lines = count_lines("zeduve: AGP:");
    // The capability bit sits on the shared device, so it is set around this one call and cleared
    // before the checks.
    a->virt.caps |= ZEDUVE_SRIOV_CAPS_IS_VF;
    zeduve_gmc_place_agp(a, &mc);
    a->virt.caps &= ~ZEDUVE_SRIOV_CAPS_IS_VF;
    // An absent aperture is written as a start above its end, so that no address can fall between
    // the two, together with a size of 0.
    EXPECT_EQ(mc.agp_start, 0xFFFFFFFFFFFFull);
    EXPECT_EQ(mc.agp_end, 0u);
    EXPECT_EQ(mc.agp_size, 0u);
    EXPECT_EQ(count_lines("zeduve: AGP:"), agp_lines);
  });
}

// Worked numbers: node 2 with 32 GB segments starts at 2 * 32 = 64 GB and ends one byte below 96
// GB. The framebuffer range spans all four nodes, 0 to 128 GB - 1, and the 512 MB GART begins
// right behind it at 128 GB.
TEST_F(Gmc, sysvm_places_the_hive_and_gart_after_it) {
  board.run([&] {
    zeduve_gmc mc = {};
    mc.xgmi.segment_size = 32ull << 30;
    mc.xgmi.node_count = 4;
    mc.xgmi.node_index = 2;
    mc.gart_size = 512ull << 20;
    zeduve_gmc_place_sysvm(adev(), &mc);
    EXPECT_EQ(mc.vram_start, 64ull << 30);
    EXPECT_EQ(mc.vram_end, (96ull << 30) - 1);
    EXPECT_EQ(mc.gart_start, 128ull << 30);
    EXPECT_EQ(mc.gart_end, (128ull << 30) + (512ull << 20) - 1);
    EXPECT_EQ(mc.fb_start, 0u);
    EXPECT_EQ(mc.fb_end, (128ull << 30) - 1);
  });
}

// Bit positions of the entry layout, pinned by literal values.
static_assert(ZEDUVE_PTE_VALID == 0x1 && ZEDUVE_PTE_SYSTEM == 0x2 && ZEDUVE_PTE_SNOOPED == 0x4 &&
              ZEDUVE_PTE_TMZ == 0x8 && ZEDUVE_PTE_EXECUTABLE == 0x10 && ZEDUVE_PTE_READABLE == 0x20 &&
              ZEDUVE_PTE_WRITEABLE == 0x40);
// The fragment is a five-bit field from bit 7: 1 gives 0x80 and 0x1f fills it as 0xF80. The value
// 0x20 needs a sixth bit and is masked to 0, so it can't spill into the address bits from 12 up.
static_assert(ZEDUVE_PTE_FRAG(1) == 0x80 && ZEDUVE_PTE_FRAG(0x1f) == 0xF80 && ZEDUVE_PTE_FRAG(0x20) == 0);
static_assert(ZEDUVE_PDE_PTE == 0x0040000000000000ull && ZEDUVE_PTE_TF == 0x0100000000000000ull);
static_assert(ZEDUVE_PTE_PRT == 0x0008000000000000ull && ZEDUVE_PTE_LOG == 0x0080000000000000ull);
// The memory type sits in different places on the two layouts: the value 3 sets bits 57 and 58 in
// the VG10 form but bits 48 and 49 in the NV10 form. Mixing the two macros would set unrelated
// bits.
static_assert(ZEDUVE_PTE_MTYPE_VG10(3) == 0x0600000000000000ull && ZEDUVE_PTE_MTYPE_NV10(3) == 0x0003000000000000ull);
static_assert(ZEDUVE_PDE_BFS(0x1f) == 0xF800000000000000ull);
// Only address bits 12 to 47 survive: the top 0xFFFF and the in-page offset 0xABC are dropped, and
// then the flags 0x61 fill the low bits.
static_assert(zeduve_gmc_pte_value(0xFFFF123456789ABCull, 0x61) == 0x0000123456789061ull);

// The first write traced: the address 0xABCD5678123457FF is cut to 0x567812345000. The flags add
// 0x67 for the low bits, 0x480 for fragment 9 and bit 54 for ZEDUVE_PDE_PTE, which makes
// 0x00405678123454E7. The index counts 64-bit entries, so the neighbours must stay zero.
TEST_F(Gmc, write_pte_keeps_address_bits_and_writes_nothing_after_unplug) {
  board.run([&] {
    zeduve_device* a = adev();
    u64 table[4] = {};
    const u64 flags = ZEDUVE_PTE_VALID | ZEDUVE_PTE_SYSTEM | ZEDUVE_PTE_SNOOPED | ZEDUVE_PTE_READABLE |
                      ZEDUVE_PTE_WRITEABLE | ZEDUVE_PTE_FRAG(9) | ZEDUVE_PDE_PTE;
    EXPECT_EQ(zeduve_gmc_write_pte(a, table, 2, 0xABCD5678123457FFull, flags), 0);
    EXPECT_EQ(table[2], 0x00405678123454E7ull);
    EXPECT_EQ(table[0] | table[1] | table[3], 0u);
    EXPECT_EQ(zeduve_gmc_write_pte(a, table, 1, 0x1000, ZEDUVE_PTE_TF | ZEDUVE_PTE_EXECUTABLE | ZEDUVE_PTE_TMZ), 0);
    EXPECT_EQ(table[1], 0x0100000000001018ull);
    // An unplugged device makes the write a silent no-op: the return value is still 0, so a caller
    // can't learn from it that the entry was skipped. The flag is lowered again before the board
    // is used further.
    adev_to_drm(a)->unplugged = true;
    EXPECT_EQ(zeduve_gmc_write_pte(a, table, 3, 0x5000, ZEDUVE_PTE_VALID), 0);
    adev_to_drm(a)->unplugged = false;
    EXPECT_EQ(table[3], 0u);
  });
}

// The filter answers true for a fault it has already seen within the last 5000 units and false for
// a new one, which it then records. The key is the address together with the PASID.
TEST_F(Gmc, fault_filter_window_reuse_and_full_ring) {
  board.run([&] {
    zeduve_device* a = adev();
    EXPECT_FALSE(zeduve_gmc_fault_seen(a, 0x1000, 3, 100));
    // A stamp of 5000 or less counts as 5001: the window starts at 1, not
    // below zero.
    EXPECT_TRUE(zeduve_gmc_fault_seen(a, 0x1000, 3, 3000));
    EXPECT_FALSE(zeduve_gmc_fault_seen(a, 0x1000, 4, 3000)) << "another PASID is another fault";
    EXPECT_FALSE(zeduve_gmc_fault_seen(a, 0x2000, 3, 3000)) << "another address is another fault";
    // The entry was recorded at 100. At 5100 the window starts at 100 and still includes it; at
    // 5101 it starts at 101 and the entry is out. The hits at 3000 and 5100 did not renew the
    // stamp, so a steadily repeating fault comes through again once per window.
    EXPECT_TRUE(zeduve_gmc_fault_seen(a, 0x1000, 3, 5100)) << "5000 units after it, still seen";
    EXPECT_FALSE(zeduve_gmc_fault_seen(a, 0x1000, 3, 5101)) << "one unit later it is new";
    EXPECT_TRUE(zeduve_gmc_fault_seen(a, 0x1000, 3, 5102));
    // Forgetting a key makes the same fault new at once.
    EXPECT_TRUE(zeduve_gmc_fault_seen(a, 0x2000, 3, 6000));
    // The entry from 3000 would have stayed in the window until 8000, so the false answer at 6001
    // can only come from forgetting the key.
    zeduve_gmc_fault_forget(a, 0x2000, 3);
    EXPECT_FALSE(zeduve_gmc_fault_seen(a, 0x2000, 3, 6001));
  });
}

// The ring holds 256 entries. While the oldest one is still inside the window there is no slot to
// reuse, so a further fault is reported as seen, even though its key is unknown, and is left out
// of the ring.
TEST_F(Gmc, fault_filter_drops_the_257th_fault_of_one_window_unrecorded) {
  board.run([&] {
    zeduve_device* a = adev();
    const u64 t = 100000;
    for (u32 i = 0; i < 256; ++i) ASSERT_FALSE(zeduve_gmc_fault_seen(a, 0x100000 + i * 0x1000ull, 1, t + i)) << i;
    // After 256 records the next index has wrapped round to slot 0, the oldest entry, stamped t.
    EXPECT_EQ(a->gmc.fault_ring_next, 0u);
    EXPECT_TRUE(zeduve_gmc_fault_seen(a, 0x9990000, 1, t + 300));
    EXPECT_EQ(a->gmc.fault_ring_next, 0u) << "nothing recorded";
    // Once the oldest entry ages out, the dropped fault is new and every
    // recorded one is still seen.
    EXPECT_FALSE(zeduve_gmc_fault_seen(a, 0x9990000, 1, t + 5001));
    EXPECT_TRUE(zeduve_gmc_fault_seen(a, 0x100000 + 255 * 0x1000ull, 1, t + 5001));
    // At t + 5002 the window starts at t + 2, so the second slot, stamped t + 1, has aged out as
    // well. The ring no longer counts as full, and the answer rests on the entry recorded one unit
    // earlier.
    EXPECT_TRUE(zeduve_gmc_fault_seen(a, 0x9990000, 1, t + 5002));
  });
}

// The first and third loops record 120 faults each, 240 in all, which stays below the 256 slots.
// The stamps run over just 360 units, far inside the window of 5000. Neither a full ring nor
// ageing can therefore affect an answer, only the key lookup.
TEST_F(Gmc, fault_filter_chains_of_one_hash_bucket) {
  board.run([&] {
    zeduve_device* a = adev();
    // Enough keys that buckets hold chains of several entries; all must be
    // told apart, newest first down each chain.
    std::vector<u64> addrs;
    for (u64 i = 0; i < 120; ++i) addrs.push_back(0x7000000 + i * 0x1000);
    u64 t = 50000;
    for (u64 ad : addrs) ASSERT_FALSE(zeduve_gmc_fault_seen(a, ad, 9, t++));
    for (u64 ad : addrs) EXPECT_TRUE(zeduve_gmc_fault_seen(a, ad, 9, t++)) << std::hex << ad;
    for (u64 ad : addrs) EXPECT_FALSE(zeduve_gmc_fault_seen(a, ad, 10, t++)) << std::hex << ad;
  });
}

// Engines are handed out per hub in ring order, from the same 15 free numbers on each hub: 0, 1
// and 4 to 16. The sixteenth GFX-hub ring finds none left and the call returns -22 (-EINVAL),
// while the rings served before it keep their engines.
TEST_F(Gmc, invalidation_engines_follow_ring_order_per_hub) {
  board.run([&] {
    zeduve_device* a = adev();
    zeduve_ring_funcs gfx = {}, mm = {}, mes = {};
    gfx.type = ZEDUVE_RING_TYPE_GFX;
    gfx.vmhub = ZEDUVE_GFXHUB_0;
    mm.type = ZEDUVE_RING_TYPE_SDMA;
    mm.vmhub = ZEDUVE_MMHUB_0;
    mes.type = ZEDUVE_RING_TYPE_MES;
    mes.vmhub = ZEDUVE_GFXHUB_0;
    static zeduve_ring rings[21];
    const u32 saved_num = a->num_rings;
    zeduve_ring* saved[ZEDUVE_MAX_RINGS];
    // The board's own ring table is swapped out for the call and put back right after it, before
    // any check, because the board still needs its real rings at teardown.
    std::memcpy(saved, a->rings, sizeof(saved));
    // Ring 0 is MES (skipped), then 4 MM-hub rings interleaved with 16 GFX-hub rings.
    a->num_rings = 21;
    for (u32 i = 0; i < 21; ++i) {
      // Indexes 1, 6, 11 and 16 become MM-hub rings and the other sixteen after ring 0 GFX-hub
      // rings, so each hub's numbering has to advance independently of the other's.
      rings[i].funcs = i == 0 ? &mes : (i % 5 == 1 ? &mm : &gfx);
      std::snprintf(rings[i].name, sizeof(rings[i].name), "r%u", i);
      // The value 99 is no engine number handed out here, so a ring that still holds it was never
      // assigned.
      rings[i].vm_inv_eng = 99;
      a->rings[i] = &rings[i];
    }
    const int r = zeduve_gmc_assign_inv_engines(a);
    a->num_rings = saved_num;
    std::memcpy(a->rings, saved, sizeof(saved));
    EXPECT_EQ(r, -22);
    EXPECT_EQ(rings[0].vm_inv_eng, 99u) << "MES ring gets none";
    const u32 expect_gfx[] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    u32 g = 0, m = 0;
    const u32 expect_mm[] = {0, 1, 4, 5};
    for (u32 i = 1; i < 21; ++i) {
      if (rings[i].funcs == &mm) {
        EXPECT_EQ(rings[i].vm_inv_eng, expect_mm[m++]) << i;
      } else if (g < 15) {
        EXPECT_EQ(rings[i].vm_inv_eng, expect_gfx[g]) << i;
        ++g;
      } else {
        EXPECT_EQ(rings[i].vm_inv_eng, 99u) << "the 16th GFX-hub ring got no engine";
        EXPECT_EQ(count_lines(std::string("zeduve: no VM inv eng for ring ") + rings[i].name), 1u);
        // Assignment ends at the ring that fails, which is r20, so there is nothing to compare
        // after it.
        break;
      }
    }
    EXPECT_EQ(g, 15u);
    EXPECT_EQ(count_lines("zeduve: ring r2 uses VM inv eng 0 on hub 0"), 1u);
    EXPECT_EQ(count_lines("zeduve: ring r6 uses VM inv eng 1 on hub 1"), 1u);
  });
}

// A setting of -1 leaves the choice to the chip, and other values are the user's. For TMZ the
// user's 1 still can't switch on a chip without support, as CHIP_ZEDA10 shows. For no-retry an
// explicit value is taken as it is, even 2, and retry faults are on only when the result is 0.
TEST_F(Gmc, tmz_and_noretry_by_chip_and_setting) {
  board.run([&] {
    zeduve_device* a = adev();
    const u32 saved = a->asic_type;
    struct Case {
      u32 chip;
      int setting;
      bool on;
      const char* line;
    } cases[] = {
        {CHIP_DADED, -1, true, "zeduve: Trusted Memory Zone (TMZ) feature enabled"},
        {CHIP_VAZEZI, 0, false, "zeduve: Trusted Memory Zone (TMZ) feature disabled (cmd line)"},
        {CHIP_ZIZA10, -1, false, "zeduve: Trusted Memory Zone (TMZ) feature disabled as experimental (default)"},
        {CHIP_VEZUDO_DURO, 1, true, "zeduve: Trusted Memory Zone (TMZ) feature enabled as experimental (cmd line)"},
        {CHIP_ZEDA10, 1, false, "zeduve: Trusted Memory Zone (TMZ) feature not supported"},
    };
    for (const Case& c : cases) {
      a->asic_type = c.chip;
      zeduve_tmz = c.setting;
      const size_t before = count_lines(c.line);
      zeduve_gmc_tmz_set(a);
      EXPECT_EQ(a->gmc.tmz_on, c.on) << c.line;
      EXPECT_EQ(count_lines(c.line), before + 1) << c.line;
    }
    // The setting and the chip type outlive the loop, so the default and the saved chip are put
    // back for the code that runs after it.
    zeduve_tmz = -1;
    struct Nr {
      u32 chip;
      int setting;
      int noretry;
    } nr[] = {{CHIP_ZEDA10, -1, 1}, {CHIP_ZEDA20, -1, 1}, {CHIP_VOVUDARU, -1, 1}, {CHIP_DERARERIZ, -1, 1},
              {CHIP_ZEDA12, -1, 0}, {CHIP_ZIZA10, -1, 0}, {CHIP_ZEDA10, 0, 0}, {CHIP_ZIZA10, 2, 2}};
    for (const Nr& c : nr) {
      a->asic_type = c.chip;
      zeduve_noretry = c.setting;
      zeduve_gmc_noretry_set(a);
      EXPECT_EQ(a->gmc.noretry, c.noretry) << c.chip << " " << c.setting;
      EXPECT_EQ(a->retry_faults, c.noretry == 0);
    }
    zeduve_noretry = -1;
    a->asic_type = saved;
  });
}

// These callbacks stand in for reading the pre-OS framebuffer size from the hardware. The tables
// below fill only this hook and leave the rest null.
u32 fb_size_6m(zeduve_device*) { return 6u << 20; }
u32 fb_size_12m(zeduve_device*) { return 12u << 20; }
const zeduve_gmc_funcs k6m = {.get_vbios_fb_size = fb_size_6m};
const zeduve_gmc_funcs k12m = {.get_vbios_fb_size = fb_size_12m};
const zeduve_ip_block_version kDce = {DOV_IP_BLOCK_TYPE_DCE, 11, 0, 0, nullptr};
const zeduve_ip_block_version kGfx = {DOV_IP_BLOCK_TYPE_GFX, 9, 0, 0, nullptr};

// The size from the callback is reserved only if a display block exists and at least 8 MB of VRAM
// remain beyond it: 6 MB needs 14 MB, and one page less reserves nothing. Boards that keep the
// region get at least 9 MB. Anything above 9 MB goes into the extended part, so 12 MB splits into
// 9 and 3.
TEST_F(Gmc, pre_os_framebuffer_reservation) {
  board.run([&] {
    zeduve_device* a = adev();
    // The cases overwrite the callbacks, the sizes and the VRAM start of the live record, so the
    // whole record is saved and restored together with the chip and the first block.
    const zeduve_gmc saved_gmc = a->gmc;
    const u32 saved_chip = a->asic_type;
    const int saved_n = a->num_ip_blocks;
    const zeduve_ip_block saved_block = a->ip_blocks[0];
    a->ip_blocks[0].version = &kDce;
    struct Case {
      u32 chip;
      const zeduve_ip_block_version* block;   // the one block, or none
      const zeduve_gmc_funcs* f;
      u64 usable, vram_start;
      u64 vga, ext;
    } cases[] = {
        {CHIP_ZEDA12, &kDce, &k6m, 1ull << 30, 0, 6u << 20, 0},
        {CHIP_ZEDA12, nullptr, &k6m, 1ull << 30, 0, 0, 0},               // no block at all
        {CHIP_ZEDA12, &kGfx, &k6m, 1ull << 30, 0, 0, 0},                 // blocks, none of them a display
        {CHIP_ZEDA10, &kDce, &k6m, 1ull << 30, 0, 9u << 20, 0},           // kept: raised to 9 MB
        {CHIP_ZEDA12, &kDce, &k12m, 1ull << 30, 0, 9u << 20, 3u << 20},   // split at 9 MB
        {CHIP_DEDUZUV10, &kDce, &k6m, 1ull << 30, 0, 9u << 20, 0},        // VRAM at 0: kept
        {CHIP_DEDUZUV10, &kDce, &k6m, 1ull << 30, 1ull << 32, 6u << 20, 0},
        {CHIP_ZEDA12, &kDce, &k6m, (6u << 20) + (8u << 20), 0, 6u << 20, 0},       // exactly 8 MB beyond
        {CHIP_ZEDA12, &kDce, &k6m, (6u << 20) + (8u << 20) - 4096, 0, 0, 0},       // less than 8 MB beyond
        {CHIP_ZEDA12, &kDce, &k12m, 4u << 20, 0, 0, 0},                             // more than all VRAM
    };
    for (const Case& c : cases) {
      a->asic_type = c.chip;
      // For the case without a block it is the count of 0 that hides the display block; the slot
      // itself still points to kDce, so a search must respect the count.
      a->num_ip_blocks = c.block ? 1 : 0;
      a->ip_blocks[0].version = c.block ? c.block : &kDce;
      a->gmc.funcs = c.f;
      a->gmc.usable_vram_size = c.usable;
      a->gmc.vram_start = c.vram_start;
      zeduve_gmc_reserve_vbios_fb(a);
      EXPECT_EQ(a->mman.stolen_vga_size, c.vga) << c.chip << " usable " << c.usable;
      EXPECT_EQ(a->mman.stolen_extended_size, c.ext) << c.chip << " usable " << c.usable;
    }
    // Chip and callback are still those of the last case, and with 1 GB usable a physical function
    // would get 9 MB plus 3 MB. For a virtual function the size stays 0.
    a->virt.caps |= ZEDUVE_SRIOV_CAPS_IS_VF;
    a->num_ip_blocks = 1;
    a->ip_blocks[0].version = &kDce;
    a->gmc.usable_vram_size = 1ull << 30;
    zeduve_gmc_reserve_vbios_fb(a);
    a->virt.caps &= ~ZEDUVE_SRIOV_CAPS_IS_VF;
    EXPECT_EQ(a->mman.stolen_vga_size, 0u);
    a->ip_blocks[0] = saved_block;
    a->num_ip_blocks = saved_n;
    a->asic_type = saved_chip;
    a->gmc = saved_gmc;
  });
}

}  // namespace
}  // namespace gt
