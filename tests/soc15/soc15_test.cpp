// The SOC15 family code on a simulated board: the block lists, the register
// base tables and doorbell layouts, the common block's early init and
// gating, the SoC operations and the NBIO versions.
#include <sstream>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/hdp.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_nbio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "tests/soc15/soc15_fixture.h"

using namespace orv;
using zt::Board;
using zt::BoardConfig;

namespace {

constexpr uint16_t kZeda20 = 0x66A0;

// --- Block lists ------------------------------------------------------------------

enum Disp { VIRTUAL, DC, NONE };
// One combination for expected_list(). disp is the display asked for; on a virtual function it has
// no influence, since vf alone already selects the virtual display.
struct ListCase {
  uint32_t chip;
  bool vf, psp;
  Disp disp;
};

// The lists written out per chip: "?" marks a block present only with PSP
// loading, "vf:" and "bm:" a block only on a virtual function or on bare
// metal, DISP the display choice (virtual display or VF: "zeduve_vkms",
// else "dm" when the display core drives it, else none).
const char* list_of(uint32_t chip) {
  // Order is part of the expectation, because the test compares whole vectors. That is why psp
  // stands twice in several lists: a virtual function needs it ahead of the interrupt handler
  // block, bare metal behind it. The two prefixes exclude each other, so at most one of the pair
  // survives.
  switch (chip) {
    case CHIP_ZEDA10: case CHIP_ZEDA12:
      return "soc15_common 2.0,gmc_v9_0 9.0,vf:?psp 3.1,zeda10_ih 4.0,bm:?psp 3.1,gfx_v9_0 9.0,sdma_v4_0 4.0,"
             "powerkit 1.0,DISP,uvd_v7_0 7.0,vce_v4_0 4.0";
    case CHIP_ZEDA20:
      return "soc15_common 2.0,gmc_v9_0 9.0,vf:?psp 11.0,zeda20_ih 4.2,bm:?psp 11.0,gfx_v9_0 9.0,sdma_v4_0 4.0,"
             "powerkit 1.0,DISP,bm:uvd_v7_0 7.0,bm:vce_v4_0 4.0";
    case CHIP_DADED:
      return "soc15_common 2.0,gmc_v9_0 9.0,zeda10_ih 4.0,?psp 10.0,gfx_v9_0 9.0,sdma_v4_0 4.0,powerkit 1.0,DISP,"
             "vcn_v1_0 1.0";
    // VKMS differs from DISP in never producing "dm": with the DC choice on bare metal this chip
    // gets no display block. VCN25 drops out in just one combination, a virtual function without
    // PSP loading.
    case CHIP_VOVUDARU:
      return "soc15_common 2.0,gmc_v9_0 9.0,vf:?psp 11.0,zeda20_ih 4.2,bm:?psp 11.0,VKMS,gfx_v9_0 9.0,"
             "sdma_v4_0 4.0,smu 11.0,VCN25,bm:jpeg_v2_5 2.5";
    // Here smu comes before gfx and sdma, unlike the other lists that have one, and powerkit is
    // absent. Neither entry carries a marker, so both hold for every combination.
    case CHIP_VAZEZI:
      return "soc15_common 2.0,gmc_v9_0 9.0,zeda10_ih 4.0,?psp 12.0,smu 12.0,gfx_v9_0 9.0,sdma_v4_0 4.0,DISP,"
             "vcn_v2_0 2.0,jpeg_v2_0 2.0";
    // Any chip without a case of its own gets this list, so a type added to the family needs a
    // case here unless it shares these blocks. There is no display entry, and the three display
    // choices must give the same result.
    default:
      return "soc15_common 2.0,gmc_v9_0 9.0,vf:?psp 13.0,zeda20_ih 4.2,bm:?psp 13.0,gfx_v9_0 9.0,sdma_v4_0 4.0,"
             "smu 13.0,vcn_v2_6 2.6,jpeg_v2_6 2.6";
  }
}

// Filters and expands list_of() for one combination. With a virtual function and PSP, "vf:?psp
// 3.1" loses "vf:", then "?", and is stored as "psp 3.1", while "bm:?psp 3.1" is skipped. Without
// PSP both are dropped, the first at the "?" test.
std::vector<std::string> expected_list(const ListCase& c) {
  std::vector<std::string> out;
  std::stringstream ss(list_of(c.chip));
  std::string t;
  while (std::getline(ss, t, ',')) {
    // rfind with position 0 can match only at the start of the string, so this is a prefix test.
    if (t.rfind("vf:", 0) == 0) {
      if (!c.vf) continue;
      t = t.substr(3);
    } else if (t.rfind("bm:", 0) == 0) {
      if (c.vf) continue;
      t = t.substr(3);
    }
    // Tested after the prefix is stripped, so a list must write "vf:?name", not "?vf:name"; the
    // latter would leave "vf:name" in the result.
    if (t[0] == '?') {
      if (!c.psp) continue;
      t = t.substr(1);
    }
    // The three placeholders each end in continue, which keeps the marker word itself out of the
    // result even when nothing is pushed for it.
    if (t == "DISP") {
      if (c.disp == VIRTUAL || c.vf) out.push_back("zeduve_vkms 1.0");
      else if (c.disp == DC) out.push_back("dm 1.0");
      continue;
    }
    if (t == "VKMS") {
      if (c.disp == VIRTUAL || c.vf) out.push_back("zeduve_vkms 1.0");
      continue;
    }
    // Kept on bare metal with either loading type, and on a virtual function with PSP.
    if (t == "VCN25") {
      if (!c.vf || c.psp) out.push_back("vcn_v2_5 2.5");
      continue;
    }
    out.push_back(t);
  }
  return out;
}

}  // namespace

// Runs twelve combinations per chip, two of VF by two of loading by three of display, each on a
// fresh copy so that blocks from one case can't show up in the next.
TEST(Soc15Lists, every_chip_vf_loading_and_display_choice_gets_its_list) {
  Board b;
  b.run([&] {
    zeduve_device* booted = Board::adev();
    ASSERT_NE(booted, nullptr);
    // zeduve_dc is a global the block setup reads, so it is put back once the loops are done;
    // otherwise the last choice would leak into later tests.
    const int saved_dc = zeduve_dc;
    // Walks the chip numbers as a contiguous range. A type numbered between the two ends is tested
    // without further changes here and falls to the default list if it has no case.
    for (uint32_t chip = CHIP_ZEDA10; chip <= CHIP_DERARERIZ; ++chip)
      for (bool vf : {false, true})
        for (bool psp : {true, false})
          for (Disp d : {VIRTUAL, DC, NONE}) {
            // These two chips also need the APU bit in flags, which scratch() sets from this
            // argument.
            const bool apu = chip == CHIP_DADED || chip == CHIP_VAZEZI;
            zeduve_device* a = st::scratch(booted, chip, apu);
            a->virt.caps = vf ? ZEDUVE_SRIOV_CAPS_IS_VF : 0;
            // One table serves whichever chip is being tried, since this test compares block names
            // and versions and not register addresses.
            if (vf) zeda10_reg_base_init(a);   // set by the virtual-function path beforehand
            a->firmware.load_type = psp ? ZEDUVE_FW_LOAD_PSP : ZEDUVE_FW_LOAD_DIRECT;
            a->enable_virtual_display = d == VIRTUAL;
            zeduve_dc = d == NONE ? 0 : -1;
            // Discovery is off just for the call, so the setup has to choose by chip type, which
            // is what the written lists describe.
            const int saved_disc = zeduve_discovery;
            zeduve_discovery = 0;
            ASSERT_EQ(soc15_set_ip_blocks(a), 0);
            zeduve_discovery = saved_disc;
            std::vector<std::string> got;
            for (int i = 0; i < a->num_ip_blocks; ++i) {
              const zeduve_ip_block_version* v = a->ip_blocks[i].version;
              // Builds the same "name major.minor" text as the lists, for instance "gmc_v9_0 9.0".
              got.push_back(std::string(v->funcs->name) + " " + std::to_string(v->major) + "." +
                            std::to_string(v->minor));
            }
            EXPECT_EQ(got, expected_list({chip, vf, psp, d}))
                << zeduve_chip_names[chip] << (vf ? " VF" : " bare metal") << (psp ? " PSP" : " direct")
                << " display " << int(d);
            st::drop(a);
          }
    zeduve_dc = saved_dc;
  });
}

// An unknown type must fail with -22 (-EINVAL) before any block has been added; a half-filled list
// would be left behind otherwise. The log names the type by its number, 18 here.
TEST(Soc15Lists, a_type_outside_the_family_is_refused_by_the_base_setup) {
  Board b;
  b.run([&] {
    zeduve_device* a = st::scratch(Board::adev(), CHIP_ZOROV);
    EXPECT_EQ(soc15_set_ip_blocks(a), -22);
    EXPECT_EQ(a->num_ip_blocks, 0);
    st::drop(a);
  });
  EXPECT_EQ(b.lines_with("*ERROR* Unsupported asic type: 18!").size(), 1u);
}

// --- Base tables, pinned against the literal tables ---------------------------------

namespace {
// One expected row: ip and inst index reg_offset, and segs holds the segment bases, counted in
// 32-bit registers, not bytes.
struct Row {
  uint32_t ip, inst;
  std::vector<uint32_t> segs;
};
// Copies n bases out of a row. A missing row gives an empty vector, so the comparison fails with a
// message and no null pointer is read. n must not exceed the length of the table's rows, as
// nothing here checks it.
std::vector<uint32_t> seg_of(zeduve_device* a, uint32_t ip, uint32_t inst, size_t n) {
  const u32* p = a->reg_offset[ip][inst];
  return p ? std::vector<uint32_t>(p, p + n) : std::vector<uint32_t>{};
}
}  // namespace

TEST(Soc15Bases, tables_match_the_literal_rows) {
  Board b;
  b.run([&] {
    struct Chip {
      void (*init)(zeduve_device*);
      // Bases per row in this table: 5 for Zeda 10, 6 for the others. It bounds what seg_of()
      // reads, so it has to match the table.
      size_t segs;
      std::vector<Row> rows;
    };
    // The tables spell the same kind of data differently: ip 25 has five instances with one base
    // each in the Zeda 10 table, but a single instance with several bases in the Zeda 20 and Ziza
    // 10 ones. The last Zeda 10 row, all zeros, pins that an unused instance still has a row,
    // since a null one would compare as empty.
    const std::vector<Chip> chips = {
        {zeda10_reg_base_init, 5,
         {{1, 0, {0x2000, 0xA000, 0, 0, 0}}, {2, 0, {0xF20, 0, 0, 0, 0}}, {3, 0, {0x1260, 0, 0, 0, 0}},
          {4, 0, {0x1460, 0, 0, 0, 0}}, {11, 0, {0x1A000, 0, 0, 0, 0}}, {12, 0, {0xC20, 0, 0, 0, 0}},
          {13, 0, {0x0, 0x14, 0xD20, 0x10400, 0}}, {14, 0, {0x16000, 0, 0, 0, 0}}, {15, 0, {0x16000, 0, 0, 0, 0}},
          {16, 0, {0x7800, 0x7E00, 0, 0, 0}}, {17, 0, {0x7E00, 0x48800, 0, 0, 0}}, {18, 0, {0x7000, 0, 0, 0, 0}},
          {19, 0, {0x12, 0xC0, 0x34C0, 0, 0}}, {20, 0, {0x10A0, 0, 0, 0, 0}}, {21, 0, {0x16800, 0, 0, 0, 0}},
          {22, 0, {0x16A00, 0, 0, 0, 0}}, {23, 0, {0x0, 0x14, 0xD20, 0x10400, 0}}, {24, 0, {0x16600, 0, 0, 0, 0}},
          {25, 0, {0x16C00, 0, 0, 0, 0}}, {25, 1, {0x16E00, 0, 0, 0, 0}}, {25, 2, {0x17000, 0, 0, 0, 0}},
          {25, 3, {0x17200, 0, 0, 0, 0}}, {25, 4, {0x17E00, 0, 0, 0, 0}}, {1, 1, {0, 0, 0, 0, 0}}}},
        {zeda20_reg_base_init, 6,
         {{4, 0, {0x1860, 0, 0, 0, 0, 0}}, {16, 1, {0x0, 0x9000, 0, 0, 0, 0}}, {17, 0, {0x7E00, 0, 0, 0, 0, 0}},
          {21, 0, {0x16800, 0x16A00, 0, 0, 0, 0}},
          {25, 0, {0x16C00, 0x16E00, 0x17000, 0x17200, 0x1B000, 0x1B200}}, {26, 0, {0x14000, 0, 0, 0, 0, 0}},
          {27, 0, {0x12000, 0, 0, 0, 0, 0}}}},
        {vovudaru_reg_base_init, 6,
         {{1, 0, {0x2000, 0xA000, 0x12160, 0x402C00, 0, 0}}, {10, 0, {0x13800, 0x1F400, 0x430000, 0, 0, 0}},
          {13, 0, {0x0, 0x14, 0xD20, 0x10400, 0x12D80, 0x41B000}},
          {16, 1, {0x7A00, 0x9000, 0x136E0, 0x42DC00, 0, 0}}, {26, 7, {0x133A0, 0x1D4000, 0x427400, 0, 0, 0}},
          {26, 3, {0x13320, 0xD4000, 0x426400, 0, 0, 0}}}},
        {derareriz_reg_base_init, 6,
         {{1, 0, {0x2000, 0xA000, 0x2402C00, 0, 0, 0}}, {7, 0, {0x137A0, 0x1E800, 0x42F400, 0, 0, 0}},
          {13, 0, {0x0, 0x14, 0xD20, 0x10400, 0x241B000, 0x4040000}},
          {14, 0, {0x16000, 0xDC0000, 0xE00000, 0xE40000, 0x243FC00, 0}},
          {18, 0, {0x7000, 0x240B800, 0x7C00000, 0, 0, 0}}, {21, 0, {0x16800, 0x16A00, 0x2401000, 0x3440000, 0, 0}},
          {26, 3, {0x194000, 0x1D4000, 0x2426400, 0, 0, 0}}}},
        {ziza10_reg_base_init, 6,
         {{1, 0, {0x1260, 0xA000, 0, 0, 0, 0}}, {12, 0, {0xC00, 0, 0, 0, 0, 0}},
          {19, 0, {0x12, 0xC0, 0x34C0, 0x9000, 0, 0}},
          {25, 0, {0x16C00, 0x16E00, 0x17000, 0x17200, 0x17E00, 0x1B000}}}},
    };
    for (size_t k = 0; k < chips.size(); ++k) {
      // The chip type stays ZEDA10 for all the tables because the init function is called
      // directly. A new copy per table keeps pointers set by the previous one from satisfying a
      // check.
      zeduve_device* a = st::scratch(Board::adev(), CHIP_ZEDA10);
      chips[k].init(a);
      for (const Row& r : chips[k].rows)
        EXPECT_EQ(seg_of(a, r.ip, r.inst, chips[k].segs), r.segs) << "table " << k << " ip " << r.ip << " inst " << r.inst;
      st::drop(a);
    }
  });
}

TEST(Soc15Bases, edge_cases_of_the_tables) {
  Board b;
  b.run([&] {
    zeduve_device* a = st::scratch(Board::adev(), CHIP_ZEDA10);
    zeda10_reg_base_init(a);
    EXPECT_EQ(a->reg_offset[GC_HWIP][0][1], 0xA000u);
    // A block the table does not know stays null, which differs from an unused instance, whose row
    // exists and holds zeros.
    EXPECT_EQ(a->reg_offset[UMC_HWIP][0], nullptr);
    EXPECT_EQ(a->reg_offset[GC_HWIP][5], nullptr);   // five instances only
    st::drop(a);

    a = st::scratch(Board::adev(), CHIP_VOVUDARU);
    vovudaru_reg_base_init(a);
    // The set holds row addresses, not base values, so eight entries mean eight separate rows. The
    // null check below is needed too: a single engine without a row would add a null entry and
    // still bring the size to 8.
    std::set<const u32*> sdma;
    for (uint32_t ip = SDMA0_HWIP; ip <= SDMA7_HWIP; ++ip) sdma.insert(a->reg_offset[ip][0]);
    EXPECT_EQ(sdma.size(), 8u);
    EXPECT_EQ(sdma.count(nullptr), 0u);
    st::drop(a);

    a = st::scratch(Board::adev(), CHIP_ZIZA10);
    ziza10_reg_base_init(a);
    // Compares addresses: on Ziza 10 both SDMA engines point at the very row of the graphics
    // block, so their registers are found from the graphics bases.
    EXPECT_EQ(a->reg_offset[SDMA0_HWIP][0], a->reg_offset[GC_HWIP][0]);
    EXPECT_EQ(a->reg_offset[SDMA1_HWIP][0], a->reg_offset[GC_HWIP][0]);
    st::drop(a);

    // ZEDA12 and DADED use the Zeda 10 table; VAZEZI with discovery off too.
    for (uint32_t chip : {CHIP_ZEDA12, CHIP_DADED, CHIP_VAZEZI}) {
      a = st::scratch(Board::adev(), chip);
      const int saved = zeduve_discovery;
      // Turned off for the one call so that VAZEZI takes its built-in table as well; the old value
      // returns before anything is checked.
      zeduve_discovery = 0;
      soc15_set_reg_base(a);
      zeduve_discovery = saved;
      // The first SDMA1 base tells the tables apart: 0x1460 in the Zeda 10 table, against 0x1860
      // in the Zeda 20 one.
      EXPECT_EQ(seg_of(a, SDMA1_HWIP, 0, 1), std::vector<uint32_t>{0x1460}) << zeduve_chip_names[chip];
      st::drop(a);
    }
  });
  // With discovery off, choosing the built-in table is the normal path and must not be logged as a
  // fallback.
  EXPECT_TRUE(b.lines_with("fallback to legacy init method").empty());
}

TEST(Soc15Doorbells, layouts_set_their_entries_and_leave_the_rest) {
  Board b;
  b.run([&] {
    zeduve_device* a = st::scratch(Board::adev(), CHIP_ZEDA10);
    // Cleared before each layout, so an entry the layout does not set reads 0 and can be told from
    // one it does. Without this the values copied from the booted board, or from the layout
    // before, would remain.
    a->doorbell_index = {};
    zeda10_doorbell_index_init(a);
    // A reference into the record, so d shows the new values after each later init without being
    // taken again.
    const zeduve_doorbell_index& d = a->doorbell_index;
    EXPECT_EQ(d.mec_ring7, 10u);
    EXPECT_EQ(d.userqueue_end, 138u);
    EXPECT_EQ(d.gfx_ring0, 139u);
    EXPECT_EQ(d.gfx_ring1, 0u);
    EXPECT_EQ(d.mes_ring, 0u);
    EXPECT_EQ((std::vector<u32>(d.sdma_engine, d.sdma_engine + 8)), (std::vector<u32>{240, 242, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(d.ih, 244u);
    EXPECT_EQ(d.multimedia[7], 255u);
    // Twice the last index: entries count 64-bit doorbells and this limit counts 32-bit ones, so
    // 255 becomes 510. The Zeda 20 layout follows the same rule, 399 giving 798.
    EXPECT_EQ(d.max_assignment, 510u);
    // Also in 32-bit units: 4 equals the two 64-bit doorbells between engines at 240 and 242. In
    // the Zeda 20 layout the engines lie 10 apart, hence 20.
    EXPECT_EQ(d.sdma_doorbell_range, 4u);

    a->doorbell_index = {};
    zeda20_doorbell_index_init(a);
    EXPECT_EQ((std::vector<u32>(d.sdma_engine, d.sdma_engine + 8)),
              (std::vector<u32>{256, 266, 276, 286, 296, 306, 316, 326}));
    EXPECT_EQ(d.ih, 376u);
    EXPECT_EQ(d.multimedia[0], 392u);
    EXPECT_EQ(d.last_non_cp, 399u);
    EXPECT_EQ(d.max_assignment, 798u);
    EXPECT_EQ(d.sdma_doorbell_range, 20u);

    a->doorbell_index = {};
    nv_init_doorbell_index(a);
    EXPECT_EQ(d.gfx_ring1, 140u);
    EXPECT_EQ(d.mes_ring, 144u);
    // The entries with index 4 stay 0 for both the SDMA engines and the multimedia rings, which
    // shows that this layout does not reach as far as the Zeda 20 one.
    EXPECT_EQ(d.sdma_engine[4], 0u);
    EXPECT_EQ(d.multimedia[3], 395u);
    EXPECT_EQ(d.multimedia[4], 0u);
    st::drop(a);
  });
}

// --- Early init ---------------------------------------------------------------------

TEST(Soc15Common, early_init_sets_revisions_gating_flags_and_the_table) {
  // Inputs and results of one early init: rev and apu_in are placed in the record first, table_a
  // tells whether the Zeda 20 operations table is expected instead of the common one.
  struct Case {
    uint32_t chip, rev, apu_in;
    bool table_a;
    uint32_t ext, cg, pg, apu_out;
  };
  // For DADED the distance from rev to ext depends on the variant: 1 gives 0x21 (plus 0x20), 3
  // gives 0x04 (plus 1), 8 gives 0x81 (plus 0x79), and the ZUVEVUZ flag turns 2 into 0x43 (plus
  // 0x41). With both flags set the DADED2 rule wins, 2 giving 0x7B, and the gating flags are those
  // of DADED2 too. From revision 8 the flag is derived, not given.
  const Case cases[] = {
      {CHIP_ZEDA10, 3, 0, false, 0x01, 0x00FE9FCF, 0, 0},
      {CHIP_ZEDA12, 2, 0, false, 0x16, 0x003BFF4F, 0, 0},
      {CHIP_ZEDA20, 1, 0, true, 0x29, 0x003BFF4F, 0, 0},
      {CHIP_DADED, 1, 0, false, 0x21, 0x016D9FCF, 0x4100, 0},
      {CHIP_DADED, 3, 0, false, 0x04, 0x016D9FCF, 0x4100, 0},
      {CHIP_DADED, 8, 0, false, 0x81, 0x01309F4F, 0x4100, ZEDUVE_APU_IS_DADED2},
      {CHIP_DADED, 2, ZEDUVE_APU_IS_ZUVEVUZ, false, 0x43, 0x01209F4F, 0x4100, ZEDUVE_APU_IS_ZUVEVUZ},
      {CHIP_DADED, 2, ZEDUVE_APU_IS_ZUVEVUZ | ZEDUVE_APU_IS_DADED2, false, 0x7B, 0x01309F4F, 0x4100,
       ZEDUVE_APU_IS_ZUVEVUZ | ZEDUVE_APU_IS_DADED2},
      {CHIP_VOVUDARU, 1, 0, true, 0x33, 0x49018F4F, 0xC000, 0},
      {CHIP_VAZEZI, 1, ZEDUVE_APU_IS_VAZEZI, false, 0x92, 0x79B09F4F, 0x2C100, ZEDUVE_APU_IS_VAZEZI},
      {CHIP_VAZEZI, 1, 0, false, 0xA2, 0x79B09F4F, 0x2C100, 0},
      {CHIP_DERARERIZ, 0, 0, true, 0x3C, 0x49008C43, 0x8000, 0},
  };
  Board b;
  b.run([&] {
    for (const Case& c : cases) {
      zeduve_device* a = st::scratch(Board::adev(), c.chip);
      a->rev_id = c.rev;
      a->apu_flags = c.apu_in;
      // Called through the block's own function table on a copy without blocks, so nothing but the
      // record's type, revision and APU flags varies between the cases.
      ASSERT_EQ(soc15_common_ip_block.funcs->early_init(a), 0);
      EXPECT_EQ(a->external_rev_id, c.ext) << zeduve_chip_names[c.chip] << " rev " << c.rev;
      EXPECT_EQ(a->cg_flags, c.cg) << zeduve_chip_names[c.chip];
      EXPECT_EQ(a->pg_flags, c.pg) << zeduve_chip_names[c.chip];
      EXPECT_EQ(a->apu_flags, c.apu_out) << zeduve_chip_names[c.chip];
      EXPECT_EQ(a->asic_funcs, c.table_a ? &zeda20_asic_funcs : &soc15_asic_funcs);
      // The remap offset set here is the address that hardware init later writes to the HDP flush
      // remap registers.
      EXPECT_EQ(a->rmmio_remap.reg_offset, 0x7F000u);
      EXPECT_EQ(a->smc_rreg, nullptr);
      EXPECT_NE(a->didt_rreg, nullptr);
      st::drop(a);
    }
    // A type the family does not know ends in -22 here as well, not just in the block setup.
    zeduve_device* a = st::scratch(Board::adev(), CHIP_ZOROV);
    EXPECT_EQ(soc15_common_ip_block.funcs->early_init(a), -22);
    st::drop(a);
  });
}

// --- Hardware init and gating on the booted board ------------------------------------------

TEST(Soc15Common, hardware_init_programs_nbio_and_the_sdma_doorbell_ranges) {
  Board b;
  b.run([&] {
    // Booting the board has already run hardware init, so this test makes no calls of its own and
    // reads what the boot left in the registers.
    ASSERT_NE(Board::adev(), nullptr);
    auto& g = *b.gpu;
    EXPECT_EQ(g.named("RCC_DOORBELL_APER_EN") & 1u, 1u);
    EXPECT_EQ(g.named("SELFRING_CNTL"), 3u);
    // The register takes the low half of the doorbell BAR's address, hence the cut to 32 bits.
    EXPECT_EQ(g.named("SELFRING_BASE_LOW"), uint32_t(g.bar_address(2)));
    EXPECT_EQ(g.named("REMAP_HDP_MEM_FLUSH_CNTL"), 0x7F000u);
    EXPECT_EQ(g.named("REMAP_HDP_REG_FLUSH_CNTL"), 0x7F004u);
    // Engine 0 at 64-bit doorbell 240 (32-bit 480), engine 1 at 242, size 4.
    EXPECT_EQ(g.named("BIF_SDMA0_DOORBELL_RANGE"), (480u << 2) | (4u << 16));
    // The offset field starts at bit 2 and the size at bit 16. Engine 1 at 64-bit doorbell 242 is
    // 32-bit doorbell 484, so the value is 0x790 | 0x40000 = 0x40790.
    EXPECT_EQ(g.named("BIF_SDMA1_DOORBELL_RANGE"), (484u << 2) | (4u << 16));
  });
}

// Gating steps have to compare before they write. The first request in each round may change
// registers, whatever state came before; the second finds them as wanted and must leave them
// alone.
TEST(Soc15Common, a_second_identical_gating_request_writes_nothing) {
  Board b;
  b.run([&] {
    zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    auto set_cg = soc15_common_ip_block.funcs->set_clockgating_state;
    for (dov_clockgating_state s : {DOV_CG_STATE_UNGATE, DOV_CG_STATE_GATE}) {
      (void)set_cg(adev, s);
      // Two counters are needed because some gating registers are written by MMIO and others
      // through the PCIe index and data pair.
      const uint64_t w = b.gpu->register_writes(), pw = b.gpu->pcie().writes();
      EXPECT_EQ(set_cg(adev, s), 0);
      EXPECT_EQ(b.gpu->register_writes() - w, 0u) << "state " << s;
      EXPECT_EQ(b.gpu->pcie().writes() - pw, 0u) << "state " << s;
    }
    // DRM gating follows the request on Zeda 10 (bits 18 and 22 allowed).
    (void)set_cg(adev, DOV_CG_STATE_GATE);
    // The top byte is inverted: its bits hold clocks on, so gating clears them to 0x00 and
    // ungating sets them to 0xFF.
    EXPECT_EQ(b.gpu->named("MP0_MISC_CGTT_CTRL0") >> 24, 0x00u);
    EXPECT_EQ(b.gpu->named("MP0_MISC_LIGHT_SLEEP_CTRL") & 1u, 1u);
    // The mask 0xD0000 covers bits 16, 18 and 19, and all three must follow the request.
    EXPECT_EQ(b.gpu->pcie().read(0x11180070) & 0xD0000u, 0xD0000u) << "bus-interface light sleep";
    (void)set_cg(adev, DOV_CG_STATE_UNGATE);
    EXPECT_EQ(b.gpu->pcie().read(0x11180070) & 0xD0000u, 0u);
    EXPECT_EQ(b.gpu->named("MP0_MISC_CGTT_CTRL0") >> 24, 0xFFu);
    EXPECT_EQ(b.gpu->named("MP0_MISC_LIGHT_SLEEP_CTRL") & 1u, 0u);

    // Vovudaru gates only its HDP block (memory light sleep, bits 0, 1, 16
    // and 17 of the memory power control); a virtual function touches nothing.
    for (bool vf : {false, true}) {
      // The virtual function case uses ZEDA10, a type that does gate on bare metal as shown above,
      // so the silence can come only from the VF capability.
      zeduve_device* a = st::scratch(adev, vf ? CHIP_ZEDA10 : CHIP_VOVUDARU);
      // The copy starts without bases, and the board underneath is a Zeda 10 one, so its table is
      // needed for register accesses to land, whichever type the copy claims.
      zeda10_reg_base_init(a);
      a->nbio.funcs = &nbio_v7_4_funcs;
      a->hdp_funcs = &hdp_v4_0_funcs;
      a->virt.caps = vf ? ZEDUVE_SRIOV_CAPS_IS_VF : 0;
      // All features allowed, so whatever is left out is left out because of the chip type or the
      // virtual function and not for want of a flag.
      a->cg_flags = 0xFFFFFFFF;
      const uint64_t acc = b.gpu->register_accesses(), w = b.gpu->register_writes();
      EXPECT_EQ(set_cg(a, DOV_CG_STATE_GATE), 0);
      if (vf) {
        // Counts reads too: a virtual function must not even look at these registers.
        EXPECT_EQ(b.gpu->register_accesses(), acc) << "VF";
      } else {
        // One write for the whole request: the HDP step changes its four bits together, and no
        // other step adds a write for this type.
        EXPECT_EQ(b.gpu->register_writes() - w, 1u) << "VOVUDARU";
        EXPECT_EQ(b.gpu->named("HDP_MEM_POWER_CTRL") & 0x30003u, 0x30003u);
        EXPECT_EQ(set_cg(a, DOV_CG_STATE_UNGATE), 0);
        EXPECT_EQ(b.gpu->named("HDP_MEM_POWER_CTRL") & 0x30003u, 0u);
      }
      st::drop(a);
    }
  });
}

// --- SoC operations ----------------------------------------------------------------------

TEST(Soc15Asic, read_register_answers_only_listed_registers) {
  Board b;
  b.run([&] {
    zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    const uint32_t gc = 0x2000;
    // The model takes byte addresses while the driver counts 32-bit registers, hence the factor 4.
    b.gpu->regs().mmio_write((gc + 0x4) * 4, 4, 0xCAFE);
    b.gpu->regs().mmio_write((0x1460 + 0x25) * 4, 4, 0x5D);
    u32 v = 1;
    EXPECT_EQ(adev->asic_funcs->read_register(adev, 0, 0, gc + 0x4, &v), 0);
    EXPECT_EQ(v, 0xCAFEu);
    EXPECT_EQ(adev->asic_funcs->read_register(adev, 0, 0, 0x1460 + 0x25, &v), 0);
    EXPECT_EQ(v, 0x5Du);
    // Set to nonzero so the 0 expected below proves that a refused read clears the result and does
    // not leave the old value standing.
    v = 1;
    EXPECT_EQ(adev->asic_funcs->read_register(adev, 0, 0, gc + 0x3, &v), -22);
    EXPECT_EQ(v, 0u);
    // The address configuration comes from the cache, without an access.
    adev->gfx.config.gb_addr_config = 0x26010011;
    adev->gfx.config.db_debug2 = 0x77;
    // Taken after the cached fields are filled; an unchanged count afterwards shows both values
    // came from the record and not from the registers.
    const uint64_t acc = b.gpu->register_accesses();
    EXPECT_EQ(adev->asic_funcs->read_register(adev, 0, 0, gc + 0x63E, &v), 0);
    EXPECT_EQ(v, 0x26010011u);
    EXPECT_EQ(adev->asic_funcs->read_register(adev, 0, 0, gc + 0x60D, &v), 0);
    EXPECT_EQ(v, 0x77u);
    EXPECT_EQ(b.gpu->register_accesses(), acc);
    // Without a graphics base nothing matches.
    zeduve_device* a = st::scratch(adev, CHIP_ZEDA10);
    // scratch() empties the base table, so an address that was accepted on the booted record has
    // nothing to be compared with and is refused.
    EXPECT_EQ(soc15_read_register(a, 0, 0, gc + 0x4, &v), -22);
    st::drop(a);
  });
}

TEST(Soc15Asic, golden_records_uvd_context_and_bank_select) {
  Board b;
  b.run([&] {
    zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    auto& g = *b.gpu;
    const uint32_t sq = 0x2000 + 0x2CF, ta = 0x2000 + 0x2FC;
    g.regs().mmio_write(ta * 4, 4, 0xF0);
    // A mask of all ones replaces the whole register, so the old value is not needed and one
    // access is enough.
    const soc15_reg_golden full[] = {{GC_HWIP, 0, 0, 0x2CF, 0xFFFFFFFF, 0x55}};
    const uint64_t acc = g.register_accesses();
    soc15_program_register_sequence(adev, full, 1);
    EXPECT_EQ(g.register_accesses() - acc, 1u) << "written without reading";
    EXPECT_EQ(g.regs().peek(sq * 4), 0x55u);
    // With a partial mask the other bits are kept: 0xF0 without the low four bits is 0xF0, 0x13
    // cut to the mask is 0x03, together 0xF3.
    const soc15_reg_golden part[] = {{GC_HWIP, 0, 0, 0x2FC, 0x0F, 0x13}};
    soc15_program_register_sequence(adev, part, 1);
    EXPECT_EQ(g.regs().peek(ta * 4), 0xF3u);
    soc15_program_register_sequence(adev, part, 0);

    // The index is cut to nine bits, so 0x3FF goes out as 0x1FF while the data passes unchanged.
    adev->uvd_ctx_wreg(adev, 0x3FF, 7);
    EXPECT_EQ(g.named("UVD_CTX_INDEX"), 0x1FFu);
    EXPECT_EQ(g.named("UVD_CTX_DATA"), 7u);
    adev->didt_wreg(adev, 0x12, 9);
    EXPECT_EQ(g.named("DIDT_IND_INDEX"), 0x12u);
    EXPECT_EQ(adev->didt_rreg(adev, 0x12), 9u);

    // Arguments too wide for their fields are cut and must not spill into the neighbours: 7
    // becomes 3 and 6 becomes 2 in the two-bit fields, and the other two keep four and three bits.
    // The register ends up as 0x7FE.
    soc15_grbm_select(adev, 0x7, 0x6, 0xF, 0x1F);
    EXPECT_EQ(g.named("GRBM_GFX_CNTL"), (0x2u) | (0x3u << 2) | (0xFu << 4) | (0x7u << 8));
  });
}

TEST(Soc15Asic, bios_from_rom_stores_only_the_bytes_asked_for) {
  Board b;
  b.run([&] {
    zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    // The SMUIO window serves the board's ROM image: the one configured,
    // else the board's video BIOS.
    const std::string rom = b.gpu->config().rom.empty() ? b.gpu->vbios() : b.gpu->config().rom;
    // The ROM is read in 32-bit words, so the lengths cover a lone byte, a rest of two, an exact
    // multiple and a long read with a rest of one.
    for (uint32_t len : {1u, 10u, 12u, 4093u}) {
      // Four guard bytes follow the requested length. Storing the last word whole would overrun by
      // up to three bytes and change them.
      std::vector<uint8_t> buf(len + 4, 0xA5);
      ASSERT_TRUE(adev->asic_funcs->read_bios_from_rom(adev, buf.data(), len)) << len;
      EXPECT_EQ(std::string(buf.begin(), buf.begin() + len), rom.substr(0, len)) << len;
      for (uint32_t i = len; i < len + 4; ++i) EXPECT_EQ(buf[i], 0xA5) << "byte " << i << " of " << len;
      // The index ends after the last word read: 4 for 1 byte, 12 for 10 and for 12, and 4096 for
      // 4093. It does not add up over the rounds, so each read must start again at the beginning
      // of the ROM.
      EXPECT_EQ(b.gpu->rom_index(), (len + 3) / 4 * 4) << "(len + 3) / 4 dwords";
    }
    uint8_t one = 0;
    // A null buffer, a length of 0 and an APU are each refused with false.
    EXPECT_FALSE(adev->asic_funcs->read_bios_from_rom(adev, nullptr, 4));
    EXPECT_FALSE(adev->asic_funcs->read_bios_from_rom(adev, &one, 0));
    zeduve_device* apu = st::scratch(adev, CHIP_DADED, true);
    EXPECT_FALSE(soc15_read_bios_from_rom(apu, &one, 1));
    st::drop(apu);
  });
}

TEST(Soc15Asic, reset_method_choices) {
  struct Case {
    uint32_t chip;
    int setting;
    bool connected;
    uint32_t sos;
    bool ras;
    int want;
  };
  // A setting of -1 leaves the choice to the driver. On ZEDA10 the settings 4 and 5 are taken as
  // given, while 7 is not supported and falls back to 2, the automatic choice. DERARERIZ connected
  // to the CPU returns 3 even when 4 is set, so there the connection outweighs the setting.
  const Case cases[] = {
      {CHIP_DADED, -1, false, 0, false, 3},      {CHIP_VAZEZI, -1, false, 0, false, 3},
      {CHIP_ZEDA10, -1, false, 0, false, 2},     {CHIP_VOVUDARU, -1, false, 0, false, 2},
      {CHIP_ZEDA20, -1, false, 0x80066, false, 2}, {CHIP_ZEDA20, -1, false, 0x90000, true, 2},
      {CHIP_DERARERIZ, -1, true, 0, false, 3},   {CHIP_DERARERIZ, -1, false, 0, false, 2},
      {CHIP_DERARERIZ, 4, true, 0, false, 3},    {CHIP_ZEDA10, 4, false, 0, false, 4},
      {CHIP_ZEDA10, 5, false, 0, false, 5},      {CHIP_ZEDA10, 7, false, 0, false, 2},
  };
  Board b;
  b.run([&] {
    const int saved = zeduve_reset_method;
    for (const Case& c : cases) {
      zeduve_device* a = st::scratch(Board::adev(), c.chip);
      zeduve_reset_method = c.setting;
      a->xgmi_connected_to_cpu = c.connected;
      // A connected case also gets one physical node, because the override of the setting needs
      // the board to be in a hive as well as connected.
      a->xgmi_num_physical_nodes = c.connected ? 1 : 0;
      a->fw.sos.version = c.sos;
      a->ras_context = c.ras;
      a->ras_enabled = c.ras ? 1 : 0;
      a->pm.fw_version = 0x283400;
      EXPECT_EQ(soc15_asic_reset_method(a), c.want) << zeduve_chip_names[c.chip] << " setting " << c.setting;
      st::drop(a);
    }
    zeduve_reset_method = saved;
    // A Daded outside the S3-abort case is not reset.
    zeduve_device* a = st::scratch(Board::adev(), CHIP_DADED, true);
    // The call must report success without doing a reset; the check after the run that no "MODE2
    // reset" line was logged covers the second half.
    a->apu_flags = ZEDUVE_APU_IS_DADED;
    EXPECT_EQ(soc15_asic_reset(a), 0);
    st::drop(a);
  });
  // One of the cases asks for method 7, so the warning appears once; a larger count would mean
  // that a supported or automatic choice was taken for an unsupported one.
  EXPECT_EQ(b.lines_with("Specified reset method:7 isn't supported, using AUTO instead.").size(), 1u);
  EXPECT_TRUE(b.lines_with("MODE2 reset").empty());
}

// The BACO reset: the power manager enters and leaves BACO; with RAS on,
// the doorbell interrupt is off around it and on again after a success; a
// failure is returned at once, the exit skipped after a failed entry.
namespace baco_reset_test {
std::vector<std::string> trace;
// State 1 enters BACO and 0 leaves it; -1 equals neither, so no request fails.
int fail_state = -1;   // the BACO state whose request fails
int baco(void*, int state) {
  // Recorded before the result is decided, so a failing request still shows in the trace.
  trace.push_back("baco " + std::to_string(state));
  return state == fail_state ? -5 : 0;
}
void doorbell(zeduve_device*, bool on) { trace.push_back(on ? "doorbell on" : "doorbell off"); }
// Designated initialisers leave all other callbacks null, so the reset path can use no power
// manager or NBIO function except these two.
constexpr zeduve_pm_funcs kPm = {.set_asic_baco_state = baco};
constexpr zeduve_nbio_funcs kNbio = {.enable_doorbell_interrupt = doorbell};
}  // namespace baco_reset_test

TEST(Soc15Asic, baco_reset_enters_and_leaves_baco_with_the_doorbell_interrupt_off) {
  namespace bt = baco_reset_test;
  // "ras_off" shows that a RAS context alone is not enough: the doorbell interrupt is touched only
  // when RAS is enabled too. In "entry_fails" the trace stops after "baco 1", with neither "baco
  // 0" nor "doorbell on".
  struct Case {
    const char* name;
    bool ras_context, ras_enabled;
    int fail_state;
    int result;
    std::vector<std::string> trace;
  } cases[] = {
      {"plain", false, false, -1, 0, {"baco 1", "baco 0"}},
      {"ras", true, true, -1, 0, {"doorbell off", "baco 1", "baco 0", "doorbell on"}},
      {"ras_off", true, false, -1, 0, {"baco 1", "baco 0"}},
      {"entry_fails", true, true, 1, -5, {"doorbell off", "baco 1"}},
      {"exit_fails", false, false, 0, -5, {"baco 1", "baco 0"}},
  };
  Board b;
  b.run([&] {
    const int saved = zeduve_reset_method;
    // Forces the method, as the automatic choice for ZEDA10 is a different one and would never
    // reach the callbacks.
    zeduve_reset_method = ZEDUVE_RESET_METHOD_BACO;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      zeduve_device* a = st::scratch(Board::adev(), CHIP_ZEDA10);
      a->pp_funcs = &bt::kPm;
      a->pp_handle = a;
      a->nbio.funcs = &bt::kNbio;
      a->ras_context = c.ras_context;
      a->ras_enabled = c.ras_enabled ? 1 : 0;
      bt::trace.clear();
      bt::fail_state = c.fail_state;
      EXPECT_EQ(soc15_asic_reset(a), c.result);
      EXPECT_EQ(bt::trace, c.trace);
      st::drop(a);
    }
    zeduve_reset_method = saved;
  });
  // One line per case, the two failing ones included, so the message does not depend on the
  // outcome.
  EXPECT_EQ(b.lines_with("zeduve: BACO reset").size(), 5u);
}

TEST(Soc15Asic, pcie_counters_replay_count_xclk_and_codecs) {
  Board b;
  b.run([&] {
    zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    auto& pcie = b.gpu->pcie();
    // The replay count is the sum of two registers, 3 + 4 = 7.
    pcie.write(0x11180038, 3);
    pcie.write(0x1118003C, 4);
    EXPECT_EQ(adev->asic_funcs->get_pcie_replay_count(adev), 7u);
    pcie.write(0x11180208, 0x100);
    pcie.write(0x1118020C, 0x200);
    u64 c0 = 0, c1 = 0;
    adev->asic_funcs->get_pcie_usage(adev, &c0, &c1);
    // The two event numbers share one register, a byte each: 40 in the lowest and 104 in the next,
    // 0x6828 together.
    EXPECT_EQ(pcie.read(0x11180204), 40u | 104u << 8);
    EXPECT_EQ(pcie.read(0x11180200), 2u);
    EXPECT_EQ(c1, 0x200u);
    adev->clock.spll.reference_freq = 10000;
    EXPECT_EQ(adev->asic_funcs->get_xclk(adev), 10000u);
    zeduve_device* a = st::scratch(adev, CHIP_DADED, true);
    a->clock.spll.reference_freq = 10000;
    // This APU runs the clock at a quarter of the reference, 10000 / 4 = 2500, where the Zeda 10
    // board above returns the reference itself.
    EXPECT_EQ(soc15_get_xclk(a), 2500u);
    const void* p = nullptr;
    EXPECT_EQ(soc15_query_video_codecs(a, false, &p), 0);
    const auto* dec = static_cast<const zeduve_video_codecs*>(p);
    ASSERT_EQ(dec->codec_count, 7u);
    EXPECT_EQ(dec->codec_array[0].max_height, 4906u);
    EXPECT_EQ(dec->codec_array[5].max_width, 8192u);
    EXPECT_EQ(soc15_query_video_codecs(a, true, &p), 0);
    EXPECT_EQ(static_cast<const zeduve_video_codecs*>(p)->codec_array[1].max_pixels_per_frame, 9437184u);
    // Only the type changes on the same copy, so the refusal comes from the codec lookup having no
    // list for it.
    a->asic_type = CHIP_ZIZA10;
    EXPECT_EQ(soc15_query_video_codecs(a, false, &p), -22);
    st::drop(a);
  });
}

// --- NBIO versions ---------------------------------------------------------------------------

TEST(Nbio, doorbell_range_encoding) {
  struct Case {
    uint32_t old;
    bool use;
    uint32_t index, size, want;
  };
  // The offset field covers bits 2 to 11 and the size bits 16 to 20. In the first case both are
  // cleared from all ones, leaving 0xFFE0F003, and then 0x780 and 0x40000 are set, giving
  // 0xFFE4F783. In the third case 0x400 and 0x20 are one past the largest values and come out as
  // 0.
  const Case cases[] = {
      {0xFFFFFFFF, true, 0x1E0, 4, 0xFFE0F003 | (0x1E0 << 2) | (4 << 16)},
      {0x0, true, 0x3FF, 0x1F, 0x001F0FFC},
      {0x0, true, 0x400, 0x20, 0x0},          // fields are 10 and 5 bits wide
      {0x001F0FFC, false, 0x12, 3, 0x00000FFC}, // without use: only the size cleared
      {0xFFFFFFFF, false, 0, 0, 0xFFE0FFFF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nbio_doorbell_range_value(c.old, c.use, c.index, c.size), c.want) << std::hex << c.old;
}

TEST(Nbio, version_registers_and_edge_cases) {
  Board b;
  b.run([&] {
    zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    auto& g = *b.gpu;
    // Takes a register number and turns it into the model's byte address.
    auto peek = [&](uint32_t dword) { return uint32_t(g.regs().peek(dword * 4)); };
    // Derareriz's alternative registers.
    zeduve_device* a = st::scratch(adev, CHIP_DERARERIZ);
    // The base 0xD20 in the addresses below is a segment of ip 13 in this table and in the Zeda 10
    // one alike, so the functions of the other NBIO versions can be tried on the same copy.
    derareriz_reg_base_init(a);
    a->nbio.funcs = &nbio_v7_4_funcs;   // the PCIe accessors find their pair through it
    // The revision sits in the top byte, so 0x05000000 reads as 5.
    g.regs().mmio_write((0xD20 + 0x15) * 4, 4, 0x05000000);
    EXPECT_EQ(nbio_v7_4_funcs.get_rev_id(a), 5u);
    nbio_v7_4_funcs.enable_doorbell_interrupt(a, false);
    // The bit disables the interrupt: it is 1 after switching off and 0 after switching on.
    EXPECT_EQ(peek(0xD20 + 0xFE) & (1u << 24), 1u << 24);
    nbio_v7_4_funcs.enable_doorbell_interrupt(a, true);
    EXPECT_EQ(peek(0xD20 + 0xFE) & (1u << 24), 0u);
    // Engine 4 is at 0x1D9 and engine 3 at 0x1D7, because 0x1D8 between them belongs to VCN.
    // Simply counting up from engine 3 would make engine 4 overwrite the VCN range.
    nbio_v7_4_funcs.sdma_doorbell_range(a, 4, true, 0x100, 20);
    EXPECT_EQ(peek(0xD20 + 0x1D9), (0x100u << 2) | (20u << 16));
    nbio_v7_4_funcs.sdma_doorbell_range(a, 3, true, 0x104, 20);
    EXPECT_EQ(peek(0xD20 + 0x1D7), (0x104u << 2) | (20u << 16));
    nbio_v7_4_funcs.vcn_doorbell_range(a, true, 0x20, 1);
    EXPECT_EQ(peek(0xD20 + 0x1D8), (0x20u << 2) | (8u << 16));

    // An IH range switched off keeps its offset bits.
    nbio_v6_1_funcs.ih_doorbell_range(a, true, 0x1E8);
    EXPECT_EQ(peek(0xD20 + 0x1D2), (0x1E8u << 2) | (6u << 16));
    nbio_v6_1_funcs.ih_doorbell_range(a, false, 0);
    // Switching off clears the size alone, the same rule as nbio_doorbell_range_value() without
    // use; a range of size 0 is inactive whatever its offset.
    EXPECT_EQ(peek(0xD20 + 0x1D2), 0x1E8u << 2);

    // 7.0's self-ring slot does nothing at all.
    uint64_t acc = g.register_accesses();
    nbio_v7_0_funcs.enable_doorbell_selfring_aperture(a, true);
    EXPECT_EQ(g.register_accesses(), acc);

    // 2.3 without gating bit 19 leaves the CPM control alone, even to ungate.
    a->cg_flags = 0;
    const uint64_t pw = g.pcie().writes();
    acc = g.register_accesses();
    nbio_v2_3_funcs.update_medium_grain_clock_gating(a, false);
    EXPECT_EQ(g.pcie().writes(), pw);
    EXPECT_EQ(g.register_accesses(), acc);
    // 6.1 with the bit set gates and ungates the CPM bits.
    a->cg_flags = 1u << 19;
    nbio_v6_1_funcs.update_medium_grain_clock_gating(a, true);
    // The mask 0x1E7 stands for bits 0 to 2 and 5 to 8, which are set and cleared as a group.
    EXPECT_EQ(g.pcie().read(0x11180460) & 0x1E7u, 0x1E7u);
    nbio_v6_1_funcs.update_medium_grain_clock_gating(a, false);
    EXPECT_EQ(g.pcie().read(0x11180460) & 0x1E7u, 0u);

    // IH control: the dummy page address and the cleared bits 0 and 3.
    a->dummy_page_addr = 0x12345600;
    g.regs().mmio_write((0xD20 + 0xF1) * 4, 4, 0xFF);
    nbio_v6_1_funcs.ih_control(a);
    // The register takes the address in units of 256 bytes, so 0x12345600 is stored as 0x123456.
    EXPECT_EQ(peek(0xD20 + 0xF2), 0x123456u);
    EXPECT_EQ(peek(0xD20 + 0xF1), 0xF6u);
    st::drop(a);

    // The memory size reads all ones while the chip is in reset.
    EXPECT_EQ(adev->asic_funcs->get_config_memsize(adev), uint32_t(b.gpu->vram_size() >> 20));
    g.set_in_reset(true);
    EXPECT_EQ(adev->asic_funcs->get_config_memsize(adev), 0xFFFFFFFFu);
    g.set_in_reset(false);
  });
}

TEST(Nbio, ras_poll_logs_counts_and_queues_one_recovery) {
  BoardConfig bc;
  // The poll belongs to NBIO 7.4, so the board boots as a Zeda 20 type; the assertion on
  // nbio.funcs below makes sure that this device number led there.
  bc.device = kZeda20;
  Board b(bc);
  b.run([&] {
    zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    ASSERT_EQ(adev->nbio.funcs, &nbio_v7_4_funcs);
    adev->ras_context = true;
    adev->nbio.ras_obj_present = true;
    const zeduve_nbio_ras_funcs& ras = nbio_v7_4_ras_funcs;
    // A poll with no event pending must count nothing and start nothing, which gives the later
    // checks a clean starting point.
    ras.handle_ras_controller_intr_no_bifring(adev);   // nothing raised
    EXPECT_EQ(adev->ras_in_recovery, 0);
    b.gpu->raise_nbio_ras_event(true, true);
    ras.handle_ras_controller_intr_no_bifring(adev);
    EXPECT_EQ(adev->ras_in_recovery, 1);
    EXPECT_EQ(adev->nbio.ras_obj.ce_count, 1u);
    EXPECT_EQ(adev->nbio.ras_obj.ue_count, 1u);
    EXPECT_EQ(b.gpu->pcie().read(0x13A20020), 5u) << "written back to clear";
    b.gpu->raise_nbio_ras_event(false, true);
    ras.handle_ras_controller_intr_no_bifring(adev);
    // The second event arrives while ras_in_recovery is still 1 from the first. It is counted and
    // logged, but no further recovery is requested.
    EXPECT_EQ(adev->ras_recovery_requests, 1u);
  });
  EXPECT_EQ(b.lines_with("zeduve: 1 correctable hardware errors detected in pcie_bif block, no user action is needed.")
                .size(),
            1u);
  EXPECT_EQ(b.lines_with("zeduve: 1 uncorrectable hardware errors detected in pcie_bif block").size(), 1u);
  // The message gives the running total and not the new errors, so the second event is reported as
  // 2.
  EXPECT_EQ(b.lines_with("zeduve: 2 uncorrectable hardware errors detected in pcie_bif block").size(), 1u);
  // Two polls found an event; the quiet one before them must not log this line.
  EXPECT_EQ(b.lines_with("RAS controller interrupt triggered by NBIF error").size(), 2u);
}

// The NBIO, DF and SMUIO tables each chip gets, and the gating steps that
// follow from them: the APUs skip the ROM and fabric steps.
TEST(Soc15Lists, set_ip_blocks_picks_the_chips_tables) {
  // Expected function tables for one chip, compared by address, so two tables with equal contents
  // would still be told apart.
  struct Case {
    uint32_t chip;
    bool apu;
    const zeduve_nbio_funcs* nbio;
    const zeduve_df_funcs* df;
    const zeduve_smuio_funcs* smuio;
  };
  const Case cases[] = {
      {CHIP_ZEDA10, false, &nbio_v6_1_funcs, &df_v1_7_funcs, &smuio_zeda_funcs},
      {CHIP_ZEDA12, false, &nbio_v6_1_funcs, &df_v1_7_funcs, &smuio_zeda_funcs},
      {CHIP_ZEDA20, false, &nbio_v7_4_funcs, &df_v3_6_funcs, &smuio_z20_funcs},
      {CHIP_DADED, true, &nbio_v7_0_funcs, &df_v1_7_funcs, &smuio_zeda_funcs},
      {CHIP_VOVUDARU, false, &nbio_v7_4_funcs, &df_v3_6_funcs, &smuio_z20_funcs},
      {CHIP_VAZEZI, true, &nbio_v7_0_funcs, &df_v1_7_funcs, &smuio_zeda_funcs},
      {CHIP_DERARERIZ, false, &nbio_v7_4_funcs, &df_v3_6_funcs, &smuio_deraz_funcs},
  };
  Board b;
  b.run([&] {
    const int saved = zeduve_discovery;
    // Off for the whole loop, so the tables follow from the chip type in every case.
    zeduve_discovery = 0;
    for (const Case& c : cases) {
      zeduve_device* a = st::scratch(Board::adev(), c.chip, c.apu);
      ASSERT_EQ(soc15_set_ip_blocks(a), 0);
      EXPECT_EQ(a->nbio.funcs, c.nbio) << zeduve_chip_names[c.chip];
      EXPECT_NE(a->nbio.hdp_flush_reg, nullptr);
      EXPECT_EQ(a->df_funcs, c.df) << zeduve_chip_names[c.chip];
      EXPECT_EQ(a->smuio_funcs, c.smuio) << zeduve_chip_names[c.chip];
      EXPECT_EQ(a->hdp_funcs, &hdp_v4_0_funcs);
      st::drop(a);
    }
    zeduve_discovery = saved;

    // Gating on Daded stops after DRM light sleep: the ROM control stays.
    zeduve_device* a = st::scratch(Board::adev(), CHIP_DADED, true);
    zeda10_reg_base_init(a);
    a->nbio.funcs = &nbio_v7_0_funcs;
    a->hdp_funcs = &hdp_v4_0_funcs;
    a->df_funcs = &df_v1_7_funcs;
    a->smuio_funcs = &smuio_zeda_funcs;
    a->cg_flags = 0xFFFFFFFF;
    a->flags &= ~ZEDUVE_IS_APU;   // so the ROM step would write if it ran
    const uint32_t rom = b.gpu->named("ROM_CNTL");
    // Bit 31 is set by hand because gating the ROM clears it, so a step that runs leaves a visible
    // trace even if the bit was already 0 after boot.
    b.gpu->regs().mmio_write(b.gpu->named_dword("ROM_CNTL") * 4, 4, rom | (1u << 31));
    (void)soc15_common_ip_block.funcs->set_clockgating_state(a, DOV_CG_STATE_GATE);
    EXPECT_EQ(b.gpu->named("ROM_CNTL") >> 31, 1u) << "DADED does not gate the ROM";
    // Changing nothing but the type and repeating the request shows that the type decides: the
    // same flags and tables now clear the bit.
    a->asic_type = CHIP_ZEDA10;
    (void)soc15_common_ip_block.funcs->set_clockgating_state(a, DOV_CG_STATE_GATE);
    EXPECT_EQ(b.gpu->named("ROM_CNTL") >> 31, 0u) << "ZEDA10 does";
    st::drop(a);
  });
}

// Connected to the CPU without being in a hive: a setting stays as it is.
TEST(Soc15Asic, reset_setting_kept_without_a_hive) {
  Board b;
  b.run([&] {
    const int saved = zeduve_reset_method;
    zeduve_device* a = st::scratch(Board::adev(), CHIP_ZEDA10);
    zeduve_reset_method = 4;
    a->xgmi_connected_to_cpu = true;
    // No node means no hive, so the connection alone does not override the setting and 4 is
    // returned, unlike the connected DERARERIZ case with one node, where 4 turned into 3.
    a->xgmi_num_physical_nodes = 0;
    EXPECT_EQ(soc15_asic_reset_method(a), 4);
    zeduve_reset_method = saved;
    st::drop(a);
  });
}
