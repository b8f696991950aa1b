// CRTC command tables: every parameter block, byte for byte, as the board
// BIOS's tables receive it.  Each table of the test image copies its
// parameter space into the scratch buffer, where the test reads it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_crtc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_pll.h"
#include "include/kernel/init.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace crtc_table_test {

// Each test boots a simulated board whose command tables are built by capture(), calls one driver
// function through run(), and compares the scratch bytes with the expected parameter block. The
// fixture links the two sides: boot() builds the GPU and the BIOS image, points the driver's
// device at both, and header() later patches revisions in that same image. mark() has to come
// before a call whose absence must be noticed, because scratch contents survive from one call to
// the next. the_gpu is shared through a global since the register callbacks are plain functions
// and can't capture the fixture.
sim::Gpu* the_gpu = nullptr;
// The device argument is ignored: accesses go to the_gpu, so boot() must set that pointer before
// any driver code touches a register.
uint32_t rd(orv::zeduve_device*, uint32_t byte) { return uint32_t(the_gpu->mmio()->mmio_read(byte, 4)); }
void wr(orv::zeduve_device*, uint32_t byte, uint32_t v) { the_gpu->mmio()->mmio_write(byte, 4, v); }

// A table of `bytes` parameter bytes that copies them to scratch dwords
// from `first_fb`; `answer` (when set) is then written to PS dword 0.
std::vector<uint8_t> capture(uint8_t bytes, uint8_t frev, uint8_t crev, uint32_t answer = 0, uint8_t first_fb = 0) {
  sim::atom::Code c;
  // The dword count is rounded up, so a size that is not a multiple of 4 still has its last bytes
  // copied. Destination i is a dword index, not a byte offset: first_fb = 8 puts the block at
  // scratch byte 32.
  for (uint8_t i = 0; i < (bytes + 3) / 4; ++i) c.move(sim::atom::fb(uint8_t(first_fb + i)), sim::atom::ps(i));
  // The answer overwrites parameter dword 0, so this move must follow the copy; otherwise scratch
  // would show the answer instead of what the driver passed. An answer of 0 means none is written.
  if (answer) c.move(sim::atom::ps(0), sim::atom::imm(answer));
  c.eot();
  return c.table(0, bytes, frev, crev);
}

class CrtcTables : public ::testing::Test {
 protected:
  orvtest::Machine machine;
  std::unique_ptr<sim::Gpu> gpu;
  std::unique_ptr<orv::zeduve_device> adev{new orv::zeduve_device()};
  std::unique_ptr<orv::zeduve_crtc> crtc{new orv::zeduve_crtc()};
  // Backing store for adev->bios. The driver holds a raw pointer into this string, so it must not
  // be reassigned or resized while the device is in use.
  std::string image;

  void TearDown() override {
    // Runs while the GPU still exists and the_gpu still points to it, so any register access
    // during the shutdown has a target.
    run([this] { orv::zeduve_atomrom_fini(adev.get()); });
    the_gpu = nullptr;
  }
  // A board whose command tables are `tables` (index → bytes).
  void boot(const std::map<int, std::vector<uint8_t>>& tables, uint32_t chip = orv::CHIP_RAZOZO) {
    sim::atom::Image img;
    img.device = 0x1309;
    img.command_tables = tables;
    sim::GpuConfig c;
    c.device_id = 0x1309;
    c.chip = orv::CHIP_RAZOZO;
    c.vbios = img.build();
    gpu = std::make_unique<sim::Gpu>(c);
    the_gpu = gpu.get();
    image = gpu->vbios();
    // The chip argument reaches only the driver's view of the device; the simulated GPU is
    // configured as CHIP_RAZOZO whatever is passed.
    adev->asic_type = chip;
    adev->flags = chip;
    // From here on the driver reads this copy, which is what lets set_crev() and set_frev() change
    // a table after boot without building another image.
    adev->bios = reinterpret_cast<uint8_t*>(image.data());
    adev->bios_size = uint32_t(image.size());
    adev->pcie_rreg = rd;
    adev->pcie_wreg = wr;
    // The BIOS pointer and both register callbacks are filled in before this point because the
    // init call works from the device. The list head is initialised here too, as list_add_tail()
    // below needs a valid head.
    run([this] {
      ASSERT_EQ(orv::runtime_init(nullptr), 0);
      ASSERT_EQ(orv::zeduve_atomrom_init(adev.get()), 0);
      orv::INIT_LIST_HEAD(&orv::adev_to_drm(adev.get())->mode_config.crtc_list);
    });
    crtc->base.dev = orv::adev_to_drm(adev.get());
    orv::list_add_tail(&crtc->base.head, &orv::adev_to_drm(adev.get())->mode_config.crtc_list);
  }
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
  orv::atom_context* ctx() { return adev->mode_info.atom_context; }
  // Scratch bytes 0..n-1 (filled with 0xAB before each call: untouched
  // bytes show that no table ran).
  std::vector<uint8_t> scratch(size_t n) {
    // The scratch dwords are viewed as raw bytes, so 16- and 32-bit fields show up low byte first
    // in the expected vectors.
    const uint8_t* s = reinterpret_cast<const uint8_t*>(ctx()->scratch);
    return std::vector<uint8_t>(s, s + n);
  }
  // 64 bytes cover the largest read in these tests, which is 40. 0xAB is used rather than 0
  // because the expected blocks contain many zero bytes, which a cleared buffer would match by
  // accident.
  void mark() { memset(ctx()->scratch, 0xAB, 64); }
  // The content (or format) revision of a command table, patched in place.
  uint8_t* header(int index) {
    const uint8_t* b = adev->bios;
    // The master table has a 4-byte header followed by one 16-bit offset per command table, so
    // index 12 is found at cmd_table + 28. The offset is little-endian and counts from the start
    // of the BIOS. The index must name a table that boot() was given.
    const uint32_t at = ctx()->cmd_table + 4 + 2 * uint32_t(index);
    return adev->bios + (b[at] | b[at + 1] << 8);
  }
  // The patch stays in the image until it is overwritten, so a later step in the same test
  // inherits the revision the previous one left.
  void set_crev(int index, uint8_t crev) { header(index)[3] = crev; }
  void set_frev(int index, uint8_t frev) { header(index)[2] = frev; }
};

std::vector<uint8_t> untouched(size_t n) { return std::vector<uint8_t>(n, 0xAB); }

// Arguments go display, blank end, sync start, sync end, first horizontal and then vertical. Just
// the crtc_ fields and the flags are set; everything else, the pixel clock included, stays 0.
orv::drm_display_mode mode_of(int hd, int hbe, int hss, int hse, int vd, int vbe, int vss, int vse, uint32_t flags) {
  orv::drm_display_mode m{};
  m.crtc_h_display = uint16_t(hd);
  m.crtc_h_blank_end = uint16_t(hbe);
  m.crtc_h_sync_start = uint16_t(hss);
  m.crtc_h_sync_end = uint16_t(hse);
  m.crtc_v_display = uint16_t(vd);
  m.crtc_v_blank_end = uint16_t(vbe);
  m.crtc_v_sync_start = uint16_t(vss);
  m.crtc_v_sync_end = uint16_t(vse);
  m.flags = flags;
  return m;
}

}  // namespace crtc_table_test

using crtc_table_test::CrtcTables;

TEST_F(CrtcTables, simple_tables_carry_the_crtc_id_and_their_byte) {
  boot({{13, crtc_table_test::capture(4, 1, 1)},
        {33, crtc_table_test::capture(4, 1, 1)},
        {34, crtc_table_test::capture(8, 1, 1)},
        {35, crtc_table_test::capture(4, 1, 1)},
        {44, crtc_table_test::capture(4, 1, 1)}});
  // A non-zero id makes byte 0 of each expected block differ from a field that was simply left
  // clear.
  crtc->crtc_id = 3;
  struct Case {
    const char* name;
    std::function<void()> call;
    std::vector<uint8_t> want;
  };
  // The lambdas capture this raw pointer by value, and the fixture keeps the object alive for as
  // long as the cases run.
  orv::zeduve_crtc* c = crtc.get();
  const Case cases[] = {
      {"scaler full", [c] { c->rmx_type = orv::RMX_FULL; orv::zeduve_atomrom_crtc_scaler_setup(c); }, {3, 2, 0, 0}},
      {"scaler aspect", [c] { c->rmx_type = orv::RMX_ASPECT; orv::zeduve_atomrom_crtc_scaler_setup(c); }, {3, 2, 0, 0}},
      {"scaler centre", [c] { c->rmx_type = orv::RMX_CENTER; orv::zeduve_atomrom_crtc_scaler_setup(c); }, {3, 1, 0, 0}},
      {"scaler off", [c] { c->rmx_type = orv::RMX_OFF; orv::zeduve_atomrom_crtc_scaler_setup(c); }, {3, 0, 0, 0}},
      {"lock", [c] { orv::zeduve_atomrom_crtc_lock(c, 1); }, {3, 1, 0, 0}},
      {"enable", [c] { orv::zeduve_atomrom_crtc_enable(c, 1); }, {3, 1, 0, 0}},
      {"blank", [c] { orv::zeduve_atomrom_crtc_blank(c, 1); }, {3, 1, 0, 0, 0, 0, 0, 0}},
      {"power gate", [c] { orv::zeduve_atomrom_crtc_powergate(c, 1); }, {3, 1, 0, 0}},
  };
  for (const Case& k : cases) {
    // Lock, enable and power gate expect the same four bytes, so without a fresh mark a case that
    // ran nothing would pass on the previous case's result.
    mark();
    run(k.call);
    EXPECT_EQ(scratch(k.want.size()), k.want) << k.name;
  }
  mark();
  // This call takes the device instead of a CRTC, so byte 0 is 0 although crtc_id is still 3, and
  // byte 1 is 7.
  run([this] { orv::zeduve_atomrom_crtc_powergate_init(adev.get()); });
  EXPECT_EQ(scratch(4), (std::vector<uint8_t>{0, 7, 0, 0}));
}

TEST_F(CrtcTables, overscan_by_scaling_type) {
  boot({{40, crtc_table_test::capture(12, 1, 1)}});
  crtc->crtc_id = 1;
  // The two borders differ from each other and from every computed margin below, so a border used
  // in the centre or aspect cases would show up as a wrong value.
  crtc->h_border = 5;
  crtc->v_border = 6;
  using crtc_table_test::mode_of;
  struct Case {
    const char* name;
    int rmx;
    orv::drm_display_mode mode, adjusted;
    // Centring splits the difference: (2560 - 1920) / 2 = 320 and (1440 - 1080) / 2 = 180. Aspect
    // scaling first fits the picture to the panel: 1024x768 on 1080 lines is 1440 wide, leaving
    // (1920 - 1440) / 2 = 240 each side, and 1280x720 on 1280x1024 leaves (1024 - 720) / 2 = 152
    // above and below. Equal ratios leave no margin.
    uint16_t right, left, bottom, top;
  };
  const Case cases[] = {
      {"1920 centred in 2560", orv::RMX_CENTER, mode_of(1920, 0, 0, 0, 1080, 0, 0, 0, 0),
       mode_of(2560, 0, 0, 0, 1440, 0, 0, 0, 0), 320, 320, 180, 180},
      {"aspect, wider panel", orv::RMX_ASPECT, mode_of(1024, 0, 0, 0, 768, 0, 0, 0, 0),
       mode_of(1920, 0, 0, 0, 1080, 0, 0, 0, 0), 240, 240, 0, 0},
      {"aspect, taller panel", orv::RMX_ASPECT, mode_of(1280, 0, 0, 0, 720, 0, 0, 0, 0),
       mode_of(1280, 0, 0, 0, 1024, 0, 0, 0, 0), 0, 0, 152, 152},
      {"aspect, same ratio", orv::RMX_ASPECT, mode_of(1280, 0, 0, 0, 720, 0, 0, 0, 0),
       mode_of(1920, 0, 0, 0, 1080, 0, 0, 0, 0), 0, 0, 0, 0},
      {"full: the borders", orv::RMX_FULL, mode_of(1280, 0, 0, 0, 720, 0, 0, 0, 0),
       mode_of(1920, 0, 0, 0, 1080, 0, 0, 0, 0), 5, 5, 6, 6},
  };
  for (const Case& k : cases) {
    crtc->rmx_type = k.rmx;
    mark();
    run([&] { orv::zeduve_atomrom_crtc_overscan_setup(crtc.get(), &k.mode, &k.adjusted); });
    // Four little-endian words in the order right, left, bottom, top, then the CRTC id and three
    // zero bytes. A margin of 320 (0x140) becomes 0x40, 0x01.
    const std::vector<uint8_t> want = {uint8_t(k.right), uint8_t(k.right >> 8), uint8_t(k.left), uint8_t(k.left >> 8),
                                       uint8_t(k.bottom), uint8_t(k.bottom >> 8), uint8_t(k.top), uint8_t(k.top >> 8),
                                       1, 0, 0, 0};
    EXPECT_EQ(scratch(12), want) << k.name;
  }
}

TEST_F(CrtcTables, detailed_timing_block) {
  boot({{49, crtc_table_test::capture(24, 1, 1)}});
  crtc->crtc_id = 2;
  // Borders are taken off the active size twice, once per edge, and added to the blanking twice.
  // The sync offset grows by one border and the sync width is unchanged.
  crtc->h_border = 8;
  crtc->v_border = 4;
  // 1920x1080 with borders, negative syncs, interlaced.
  const orv::drm_display_mode m = crtc_table_test::mode_of(
      1920, 2200, 2008, 2052, 1080, 1125, 1084, 1089,
      orv::DRM_MODE_FLAG_NHSYNC | orv::DRM_MODE_FLAG_NVSYNC | orv::DRM_MODE_FLAG_INTERLACE);
  mark();
  run([&] { orv::zeduve_atomrom_crtc_set_dtd_timing(crtc.get(), &m); });
  auto le = [](uint16_t v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)}; };
  std::vector<uint8_t> want;
  // Worked through: active 1904 x 1072, blanking 296 and 53, horizontal sync offset 96 and width
  // 44, vertical sync offset 8 and width 5. The last word is 0x86, from the two negative syncs and
  // interlace.
  for (uint16_t v : {uint16_t(1920 - 16), uint16_t(280 + 16), uint16_t(1080 - 8), uint16_t(45 + 8), uint16_t(88 + 8),
                     uint16_t(44), uint16_t(4 + 4), uint16_t(5), uint16_t(0x2 | 0x4 | 0x80)}) {
    const auto b = le(v);
    want.insert(want.end(), b.begin(), b.end());
  }
  // The nine words fill 18 bytes; the borders, the CRTC id and three zero bytes bring the block to
  // 24.
  want.insert(want.end(), {8, 4, 2, 0, 0, 0});
  EXPECT_EQ(scratch(24), want);
  // Composite sync and double scan bits.
  orv::drm_display_mode m2 = m;
  m2.flags = orv::DRM_MODE_FLAG_CSYNC | orv::DRM_MODE_FLAG_DBLSCAN;
  // No mark is needed: the flag word left by the first call is 0x0086, so the 0x40 and 0x01
  // expected at bytes 16 and 17 can come only from this one.
  run([&] { orv::zeduve_atomrom_crtc_set_dtd_timing(crtc.get(), &m2); });
  EXPECT_EQ(scratch(18)[16], 0x40);
  EXPECT_EQ(scratch(18)[17], 0x01);
}

TEST_F(CrtcTables, pixel_pll_blocks_by_revision) {
  struct Case {
    const char* name;
    uint8_t crev;
    uint32_t crtc_id;
    int pll_id;
    uint32_t mode;
    // In kHz. Revisions 1 to 6 carry it in units of 10 kHz, so 148500 becomes 14850 = 0x3A02.
    // Revision 7 carries units of 100 Hz, so it becomes 1485000 = 0x16A8C8.
    uint32_t clock;
    int bpc;
    bool ss_on;
    // Bit 1 (value 2) marks an external spread. Only then, with ss_on set, does the block get its
    // 0x10 bit.
    uint8_t ss_type;
    std::vector<uint8_t> want;   // 20 bytes; empty: nothing runs
  };
  // In revisions 5 and 6 the HDMI depth codes are 0x08 for 10 bits, 0x04 for 12 and 0x0C for 16;
  // the spread adds 0x10, giving 0x14 at 12 bits. Those revisions store the fraction times 100000:
  // 4 becomes 400000 = 0x061A80. Revision 7 has no dividers, keeps its depth code in byte 9, and
  // sets 8 in byte 7 for DVI above 165000.
  const uint32_t HDMI = orv::ATOM_ENCODER_MODE_HDMI, DVI = orv::ATOM_ENCODER_MODE_DVI;
  // Dividers: reference 2, feedback 0x123, fraction 4, post 3; encoder 30.
  const Case cases[] = {
      {"1: clock 0 runs nothing", 1, 1, 1, DVI, 0, 8, false, 0, {}},
      {"1 as 2", 1, 1, 1, DVI, 148500, 8, false, 0,
       {0x02, 0x3A, 2, 0, 0x23, 0x01, 3, 4, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"3 on CRTC 1 with external spread", 3, 1, 2, HDMI, 148500, 8, true, 2,
       {0x02, 0x3A, 2, 0, 0x23, 0x01, 3, 4, 2, 30, 3, 0x14, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"3 on CRTC 0, spread without bit 1", 3, 0, 2, HDMI, 148500, 8, true, 1,
       {0x02, 0x3A, 2, 0, 0x23, 0x01, 3, 4, 2, 30, 3, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"5 HDMI 12 bpc", 5, 1, 0, HDMI, 148500, 12, true, 2,
       {1, 0, 0x02, 0x3A, 0x23, 0x01, 3, 2, 0, 30, 3, 0x14, 0x80, 0x1A, 0x06, 0, 0, 0, 0, 0}},
      {"5 HDMI 12 bpc, PLL 7 still gets the spread bit", 5, 1, 7, HDMI, 148500, 12, true, 2,
       {1, 0, 0x02, 0x3A, 0x23, 0x01, 3, 2, 7, 30, 3, 0x14, 0x80, 0x1A, 0x06, 0, 0, 0, 0, 0}},
      {"5 HDMI 10 bpc, PLL 8 gets no spread bit", 5, 1, 8, HDMI, 148500, 10, true, 2,
       {1, 0, 0x02, 0x3A, 0x23, 0x01, 3, 2, 8, 30, 3, 0x08, 0x80, 0x1A, 0x06, 0, 0, 0, 0, 0}},
      {"6 HDMI 16 bpc", 6, 2, 1, HDMI, 148500, 16, false, 0,
       {0x02, 0x3A, 0, 2, 0x23, 0x01, 3, 2, 1, 30, 3, 0x0C, 0x80, 0x1A, 0x06, 0, 0, 0, 0, 0}},
      {"6 DVI: no depth bits", 6, 2, 1, DVI, 148500, 16, false, 0,
       {0x02, 0x3A, 0, 2, 0x23, 0x01, 3, 2, 1, 30, 2, 0, 0x80, 0x1A, 0x06, 0, 0, 0, 0, 0}},
      {"7 DVI at 165000 single link", 7, 1, 1, DVI, 165000, 8, false, 0,
       {0x50, 0x2D, 0x19, 0, 1, 30, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"7 DVI at 165001 dual link", 7, 1, 1, DVI, 165001, 8, false, 0,
       {0x5A, 0x2D, 0x19, 0, 1, 30, 2, 8, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"7 HDMI 12 bpc", 7, 0, 0, HDMI, 148500, 12, false, 0,
       {0xC8, 0xA8, 0x16, 0, 0, 30, 3, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"7 HDMI 8 bpc: no depth code", 7, 0, 0, HDMI, 148500, 8, false, 0,
       {0xC8, 0xA8, 0x16, 0, 0, 30, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"4 is unknown", 4, 0, 0, DVI, 148500, 8, false, 0, {}},
  };
  boot({{12, crtc_table_test::capture(20, 1, 1)}});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // One boot serves all the cases: the revision byte is patched before each call, and the driver
    // picks the block layout from it.
    set_crev(12, k.crev);
    orv::zeduve_atom_ss ss{};
    ss.type = k.ss_type;
    mark();
    run([&] {
      orv::zeduve_atomrom_crtc_program_pll(crtc.get(), k.crtc_id, k.pll_id, k.mode, 30, k.clock, 2, 0x123, 4, 3,
                                           k.bpc, k.ss_on, &ss);
    });
    // An empty expectation means the marker must survive, which proves that no table ran rather
    // than that one ran with zeros.
    EXPECT_EQ(scratch(20), k.want.empty() ? crtc_table_test::untouched(20) : k.want);
  }
  // The message gives the format revision first and then the content revision; this one comes from
  // the last case.
  EXPECT_NE(machine.board().find("Unknown table version 1 4"), std::string::npos);
  // The content revision is still 4 from the last case, hence "2 4" in the message below.
  set_frev(12, 2);
  mark();
  orv::zeduve_atom_ss ss{};
  run([&] { orv::zeduve_atomrom_crtc_program_pll(crtc.get(), 0, 0, 2, 30, 148500, 2, 0x123, 4, 3, 8, false, &ss); });
  EXPECT_EQ(scratch(20), crtc_table_test::untouched(20));
  EXPECT_NE(machine.board().find("Unknown table version 2 4"), std::string::npos);
}

TEST_F(CrtcTables, display_engine_pll_and_clock_by_board_and_revision) {
  boot({{12, crtc_table_test::capture(20, 1, 5)}, {46, crtc_table_test::capture(8, 2, 1, 60000)}});
  mark();
  run([&] { orv::zeduve_atomrom_crtc_set_disp_eng_pll(adev.get(), 60000); });
  // Byte 0 is 255 where the pixel clock block has a CRTC id. The clock 60000 = 0xEA60 is passed on
  // unscaled, and byte 8 is the PLL.
  EXPECT_EQ(scratch(12), (std::vector<uint8_t>{255, 0, 0x60, 0xEA, 0, 0, 0, 0, 2, 0, 0, 0}));
  set_crev(12, 6);
  struct Board {
    uint32_t chip;
    uint8_t pll;
  };
  // At revision 6 the PLL in byte 8 depends on the chip: 2 for three of these boards and 8 for the
  // other two.
  for (const Board& b : {Board{orv::CHIP_ZUVADIV, 8}, Board{orv::CHIP_ROVAZAZI, 2}, Board{orv::CHIP_VEZIZU, 2},
                         Board{orv::CHIP_RIZOV, 2}, Board{orv::CHIP_RAZOZO, 8}}) {
    // Changing the driver's chip type is enough; the image and the simulated GPU stay as booted.
    adev->asic_type = b.chip;
    mark();
    run([&] { orv::zeduve_atomrom_crtc_set_disp_eng_pll(adev.get(), 60000); });
    EXPECT_EQ(scratch(12), (std::vector<uint8_t>{0x60, 0xEA, 0, 0, 0, 0, 0, 0, b.pll, 0, 0, 0})) << b.chip;
  }
  // Revision 7 is accepted for pixel clocks but not for the display engine clock, so nothing runs
  // here.
  set_crev(12, 7);
  mark();
  run([&] { orv::zeduve_atomrom_crtc_set_disp_eng_pll(adev.get(), 60000); });
  EXPECT_EQ(scratch(12), crtc_table_test::untouched(12));
  EXPECT_NE(machine.board().find("Unknown table version 1 7"), std::string::npos);

  // Table 46 answers 60000 (10 kHz): 600000 kHz.
  uint32_t got = 0;
  mark();
  run([&] { got = orv::zeduve_atomrom_crtc_set_dce_clock(adev.get(), 54000, 3, 5); });
  EXPECT_EQ(got, 600000u);
  // The input 54000 = 0xD2F0 is still visible because the table copies its parameters before
  // writing the answer over them.
  EXPECT_EQ(scratch(8), (std::vector<uint8_t>{0xF0, 0xD2, 0, 0, 3, 5, 0, 0}));
  set_crev(46, 2);
  mark();
  run([&] { got = orv::zeduve_atomrom_crtc_set_dce_clock(adev.get(), 54000, 3, 5); });
  // got held 600000 from the call above, so this 0 is really returned by the refused revision.
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(scratch(8), crtc_table_test::untouched(8));
  EXPECT_NE(machine.board().find("Unknown table version 2 2"), std::string::npos);
}

TEST_F(CrtcTables, spread_spectrum_on_a_pll) {
  boot({{65, crtc_table_test::capture(8, 1, 1)}});
  crtc->crtc_id = 0;
  // A second CRTC on PLL 1, so that disabling the spread there would affect another user. It lives
  // on the stack and must leave the device's list before the test returns.
  orv::zeduve_crtc other{};
  other.crtc_id = 1;
  other.pll_id = 1;
  other.enabled = true;
  orv::list_add_tail(&other.base.head, &orv::adev_to_drm(adev.get())->mode_config.crtc_list);
  orv::zeduve_atom_ss ss{};
  ss.percentage = 50;
  ss.type = 1;
  // Amount and step are preset because program_ss passes them on as they are. They appear in the
  // block as 0x01, 0x0D and 81, 0.
  ss.amount = 0x0D01;
  ss.step = 81;
  struct Case {
    const char* name;
    int enable, pll;
    uint16_t pct;
    uint8_t type;
    // Byte 2 is the centre bit plus the PLL number shifted left by two: centre on PLL 2 gives 1 |
    // 2 << 2 = 0x9. Byte 3 is the enable flag. The external bit isn't copied, so type 3 gives 0x1.
    // Bytes 0 and 1 stay 0 even with a percentage of 50.
    std::vector<uint8_t> want;
  };
  const Case cases[] = {
      {"enable on PLL 2, centre", 1, 2, 50, 1, {0, 0, 0x9, 1, 0x01, 0x0D, 81, 0}},
      {"enable on PLL 0, down", 1, 0, 50, 0, {0, 0, 0x0, 1, 0x01, 0x0D, 81, 0}},
      {"disable on PLL 0", 0, 0, 50, 0, {0, 0, 0x0, 0, 0x01, 0x0D, 81, 0}},
      {"disable on PLL 1 that another enabled CRTC uses", 0, 1, 50, 0, {}},
      {"enable without a percentage", 1, 1, 0, 0, {}},
      {"enable an external spread", 1, 1, 50, 2, {}},
      {"disable an external centre spread: only the centre bit", 0, 0, 50, 3, {0, 0, 0x1, 0, 0x01, 0x0D, 81, 0}},
      {"no PLL", 1, int(orv::ZEDUVE_PLL_INVALID), 50, 0, {}},
  };
  for (const Case& k : cases) {
    ss.percentage = k.pct;
    ss.type = k.type;
    mark();
    run([&] { orv::zeduve_atomrom_crtc_program_ss(adev.get(), k.enable, k.pll, 0, &ss); });
    EXPECT_EQ(scratch(8), k.want.empty() ? crtc_table_test::untouched(8) : k.want) << k.name;
  }
  // With PLL 1's other user disabled, PLL 1 is released.
  other.enabled = false;
  mark();
  // ss still holds the last case's type 0 and percentage 50, so byte 2 is just 1 << 2 = 0x4.
  run([&] { orv::zeduve_atomrom_crtc_program_ss(adev.get(), 0, 1, 0, &ss); });
  EXPECT_EQ(scratch(8), (std::vector<uint8_t>{0, 0, 0x4, 0, 0x01, 0x0D, 81, 0}));
  // other is a local, so leaving it linked would give the fixture's shutdown a list that points
  // into a dead stack frame.
  orv::list_del(&other.base.head);
}

TEST(CrtcSpread, amount_and_step_follow_the_formula_in_32_bits) {
  struct Case {
    uint32_t fb, frac, ref, refclk;
    uint16_t pct, pdiv, rate;
    uint8_t type;
    // Literal results for the first two rows, which are worked out by hand; the other rows are
    // held against the formula in the loop.
    uint16_t amount, step;
  };
  const Case cases[] = {
      // amount (2914 x 50) / 10000 = 14: 1 | (13 << 8); step 4 x 14 x 2 x 61440 / 84375 = 81.
      {0x123, 4, 2, 2700, 50, 100, 30, 1, 0x0D01, 81},
      // The same as a down spread halves the step.
      {0x123, 4, 2, 2700, 50, 100, 30, 0, 0x0D01, 40},
      // A product past 32 bits wraps as the hardware's formula does.
      {4000, 9, 100, 2700, 600, 100, 500, 1, 0x2418 & 0xFFFF, 0},
      // A zero divisor from the BIOS gives 0.
      {0x123, 4, 2, 0, 50, 0, 30, 1, 0, 0},
  };
  for (const Case& k : cases) {
    orv::zeduve_atom_ss ss{};
    ss.percentage = k.pct;
    ss.percentage_divider = k.pdiv;
    ss.rate = k.rate;
    ss.type = k.type;
    orv::zeduve_atomrom_crtc_ss_amount_step(k.fb, k.frac, k.ref, k.refclk, &ss);
    // The feedback divider is taken in tenths: 0x123 with fraction 4 is 2914. A zero percentage
    // divider has to be caught before the division.
    const uint32_t amount = k.pdiv ? (k.fb * 10 + k.frac) * k.pct / (k.pdiv * 100u) : 0;
    const uint32_t mult = (k.type & 1) ? 4 : 2;
    // Only the reference clock feeds this divisor, so a clock of 0 makes it 0 and the step is then
    // 0 as well.
    const uint32_t den = k.refclk * 3125u / 100u;
    // The product is formed in 32 bits before dividing. In the third row 4 x 2400 x 100 x 1024000
    // is far past 2^32, so the order and width of these operations decide the result.
    const uint32_t step = den ? uint32_t(mult * amount * k.ref * (k.rate * 2048u)) / den : 0;
    // The low byte takes a tenth of the amount and the four bits above it take the remainder: 14
    // gives 1 and 13, so 0x0D01. The masks cut off whatever doesn't fit.
    EXPECT_EQ(ss.amount, uint16_t(((amount / 10) & 0xFF) | (((amount - amount / 10) << 8) & 0xF00)));
    EXPECT_EQ(ss.step, uint16_t(step));
    if (&k == &cases[0] || &k == &cases[1]) {
      EXPECT_EQ(ss.amount, k.amount);
      EXPECT_EQ(ss.step, k.step);
    }
  }
}

TEST_F(CrtcTables, set_pll_programs_the_searched_dividers_then_enables_the_spread) {
  // The spread table copies to dword 8, which is byte 32, clear of the 20 bytes of the clock
  // table, so one call's two blocks can be read together.
  boot({{12, crtc_table_test::capture(20, 1, 5)}, {65, crtc_table_test::capture(8, 1, 1, 0, 8)}});
  orv::drm_device* dev = orv::adev_to_drm(adev.get());
  // boot() initialises only the CRTC list, so the encoder and connector heads must be set up
  // before anything is linked to them.
  orv::INIT_LIST_HEAD(&dev->mode_config.encoder_list);
  orv::INIT_LIST_HEAD(&dev->mode_config.connector_list);
  auto con = std::make_unique<orv::zeduve_connector>();
  con->base.dev = dev;
  con->base.connector_type = orv::DRM_MODE_CONNECTOR_HDMIA;
  con->devices = 0x8;
  con->audio = 1;
  // Starts the count at one, so a balanced get and put on the connector can't bring it to zero.
  orv::kref_init(&con->base.base.refcount);
  orv::list_add_tail(&con->base.head, &dev->mode_config.connector_list);
  auto enc = std::make_unique<orv::zeduve_encoder>();
  enc->base.dev = dev;
  enc->encoder_id = orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY1;
  // The same device bit as the connector's ties the two together; the HDMI mode expected in the
  // block follows from that connector.
  enc->devices = enc->active_device = 0x8;
  orv::list_add_tail(&enc->base.head, &dev->mode_config.encoder_list);

  // The limits go into entry 1 because the CRTC below uses PLL 1.
  orv::zeduve_pll& p = adev->clock.ppll[1];
  p.reference_freq = 2700;
  p.pll_in_min = 100;
  p.pll_in_max = 1350;
  p.pll_out_min = 60000;
  p.pll_out_max = 120000;
  p.min_ref_div = 2;
  p.max_ref_div = 1023;
  p.min_post_div = 2;
  p.max_post_div = 127;
  p.min_feedback_div = 4;
  p.max_feedback_div = 0xFFF;
  crtc->crtc_id = 1;
  crtc->pll_id = 1;
  crtc->encoder = &enc->base;
  crtc->bpc = 12;
  crtc->adjusted_clock = 222750;   // 1.5 x the mode's clock for 12 bits per colour
  crtc->pll_flags = orv::ZEDUVE_PLL_USE_FRAC_FB_DIV;
  crtc->ss_enabled = true;
  // Amount and step are left at 0 on purpose: set_pll has to compute them from the dividers it
  // finds.
  crtc->ss.percentage = 50;
  crtc->ss.percentage_divider = 100;
  crtc->ss.rate = 30;
  crtc->ss.type = 1;
  orv::drm_display_mode mode{};
  mode.clock = 148500;
  mark();
  run([&] { orv::zeduve_atomrom_crtc_set_pll(crtc.get(), &mode); });

  // The dividers the search finds for the adjusted clock.
  orv::zeduve_pll q = p;
  uint32_t dot, fb, frac, ref, post;
  run([&] { orv::zeduve_pll_compute(adev.get(), &q, 222750, &dot, &fb, &frac, &ref, &post); });
  const uint32_t f = frac * 100000;
  // The clock field is 222750 / 10 = 22275 = 0x5703, not the mode's 14850. Byte 11 is 0x04 for 12
  // bits alone: the spread is on, but type 1 lacks the external bit.
  EXPECT_EQ(scratch(20), (std::vector<uint8_t>{1, 0, 0x03, 0x57, uint8_t(fb), uint8_t(fb >> 8), uint8_t(post),
                                               uint8_t(ref), 1, 32, 3, 0x04, uint8_t(f), uint8_t(f >> 8),
                                               uint8_t(f >> 16), uint8_t(f >> 24), 0, 0, 0, 0}))
      << "HDMI above 8 bits per colour hands the adjusted clock on";
  // Copies the percentage, rate and type, then recomputes amount and step from the dividers found
  // above, so the comparison doesn't lean on the values set_pll stored.
  orv::zeduve_atom_ss want = crtc->ss;
  orv::zeduve_atomrom_crtc_ss_amount_step(fb, frac, ref, 2700, &want);
  const std::vector<uint8_t> all = scratch(40);
  const std::vector<uint8_t> ss(all.begin() + 32, all.end());
  EXPECT_EQ(ss, (std::vector<uint8_t>{0, 0, 0x5, 1, uint8_t(want.amount), uint8_t(want.amount >> 8),
                                      uint8_t(want.step), uint8_t(want.step >> 8)}));
  EXPECT_EQ(crtc->ss.amount, want.amount);
  EXPECT_EQ(crtc->ss.step, want.step);

  // 10 bits per colour also hands the adjusted clock on; a reference
  // divider the adjustment fixed is kept; without spread only its disable
  // runs.
  crtc->bpc = 10;
  // 1.25 times the mode's clock for 10 bits per colour. 185625 / 10 is cut down to the 18562
  // expected below.
  crtc->adjusted_clock = 185625;
  crtc->pll_flags = orv::ZEDUVE_PLL_USE_FRAC_FB_DIV | orv::ZEDUVE_PLL_USE_REF_DIV;
  crtc->pll_reference_div = 5;
  crtc->ss_enabled = false;
  mark();
  run([&] { orv::zeduve_atomrom_crtc_set_pll(crtc.get(), &mode); });
  const std::vector<uint8_t> pll10 = scratch(40);
  EXPECT_EQ(pll10[2] | pll10[3] << 8, 18562);
  EXPECT_EQ(pll10[7], 5) << "the fixed reference divider";
  EXPECT_EQ(pll10[11], 0x08) << "10-bit code, no spread";
  // Byte 35 is now 0 for disable. Amount and step still equal those of the first call, which shows
  // that they are not recomputed when the spread is off.
  EXPECT_EQ(std::vector<uint8_t>(pll10.begin() + 32, pll10.end()), (std::vector<uint8_t>{0, 0, 0x5, 0, uint8_t(want.amount),
                                                                                        uint8_t(want.amount >> 8),
                                                                                        uint8_t(want.step),
                                                                                        uint8_t(want.step >> 8)}))
      << "the spread is disabled";
  // Both objects are freed at the end of this test, before TearDown runs, so they must be off the
  // device's lists by then.
  orv::list_del(&con->base.head);
  orv::list_del(&enc->base.head);
}
