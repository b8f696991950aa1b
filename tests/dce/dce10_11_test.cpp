// The DCE 10 and DCE 11 engines on their boards (Vivur, Zozedez, Deduzuv
// 11) booted with the display core refused, so the legacy block runs: the
// literal offsets of the register header, the field-wise writes of each
// generation against their registers, the DCE 11 PLL ids, hot-plug set-up
// of panels, golden settings, possible-CRTC masks, switching the engine
// off, and early init on chips outside the blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/dce_v10_0.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v10_0_family.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v11_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_bios.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_connectors.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_encoder.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/edid.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace dce1011_test {
namespace {

namespace r = orv::regs::dce10;
using orv::zeduve_device;

// Only two chips are named here and the default covers the rest, so a Board built for a chip
// without its own case boots as Deduzuv 11. A test for a new chip needs its device id added first,
// or its checks run against the wrong model.
uint16_t device_of(uint32_t chip) {
  switch (chip) {
    case orv::CHIP_VIVUR: return 0x6920;
    case orv::CHIP_ZOZEDEZ: return 0x9870;
    default: return 0x67E0;   // Deduzuv 11
  }
}

// A VI board whose device core refuses the display core, so the list
// carries the legacy block.  `before` runs on the model before boot.
class Board {
 public:
  // Builds the model, lets `before` preset its registers, and only then wraps it in a machine. The
  // kernel is not started here; that waits for the first run(), so whatever `before` wrote is what
  // the driver finds when it boots.
  explicit Board(uint32_t chip, orvtest::CallRef<void(sim::Gpu&)> before = {}) {
    sim::GpuConfig g;
    g.device_id = device_of(chip);
    g.vram_bytes = 64u << 20;
    gpu = std::make_shared<sim::Gpu>(g);
    if (before) before(*gpu);
    sim::MachineConfig c;
    c.pci.push_back(gpu);
    machine = std::make_unique<orvtest::Machine>(c);
    // The chip comes from the model's own profile, not from the constructor argument, so the files
    // match the device id that was actually chosen. They must be written before the first run(),
    // which is when the driver starts.
    for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) machine->write_file(f.first, f.second);
  }
  // The first call boots and then runs `fn`; later calls on the same board skip the boot and only
  // run `fn`. An ASSERT that fails during the boot returns from the lambda, so `up` stays false
  // and `fn` is not reached. Calling it without `fn` just boots, for tests that read registers
  // from outside.
  void run(orvtest::CallRef<void()> fn = {}) {
    machine->run_kernel([&] {
      if (!up) {
        // This is a global, and it has to hold its value before zeduve_init brings the device up;
        // setting it afterwards would be too late to influence which display code the device gets.
        orv::zeduve_dc = 0;   // the display core refused
        ASSERT_EQ(orv::runtime_init(""), 0);
        ASSERT_EQ(orv::i2c_init(), 0);
        ASSERT_EQ(orv::drm_core_init(), 0);
        ASSERT_EQ(orv::zeduve_init(), 0);
        up = true;
      }
      if (fn) fn();
    });
  }
  // Looks the device up afresh by PCI vendor and gives null when there is no device or no driver
  // data on it. Tests assert on the result first, because a boot that failed shows up here as a
  // null pointer.
  static zeduve_device* adev() {
    orv::pci_dev* p = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
    void* d = p ? orv::pci_get_drvdata(p) : nullptr;
    return d ? orv::drm_to_adev(static_cast<orv::drm_device*>(d)) : nullptr;
  }
  // Collects the encoders in list order. It uses adev() without a null check, so it may only be
  // called once the board is known to be up.
  static std::vector<orv::drm_encoder*> encoders() {
    std::vector<orv::drm_encoder*> out;
    orv::drm_encoder* e;
    drm_for_each_encoder(e, orv::adev_to_drm(adev())) out.push_back(e);
    return out;
  }
  static std::vector<orv::drm_connector*> connectors() {
    std::vector<orv::drm_connector*> out;
    orv::drm_connector* c;
    list_for_each_entry(c, &orv::adev_to_drm(adev())->mode_config.connector_list, head) out.push_back(c);
    return out;
  }
  // The register header counts in dwords while the model addresses bytes, hence the factor of 4:
  // dword 0x319 is read at byte 0xC64. Pass header offsets as they are, never already multiplied.
  uint32_t reg(uint32_t dword) const { return gpu->regs().peek(4 * dword); }
  void poke(uint32_t dword, uint32_t v) { gpu->regs().poke(4 * dword, v); }
  // Counts the log lines that contain `part`, a line counting once however often it matches. The
  // log runs from the start of the board, so a test that repeats a step must compare counts from
  // before and after it.
  size_t lines_with(const std::string& part) const {
    size_t n = 0;
    for (const std::string& l : machine->board_lines()) n += l.find(part) != std::string::npos;
    return n;
  }

  // Shared with the machine's configuration, so tests can still poke and peek the model between
  // and after kernel runs. As it is declared before `machine`, the machine is destroyed first.
  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<orvtest::Machine> machine;
  bool up = false;
};

// --- The register header ---------------------------------------------------------

TEST(Dce1011Regs, pins_every_literal_register_offset) {
  // `header` is the constant under test and `text` the literal it must equal. The two are written
  // independently on purpose: deriving `text` from the header would make the comparison empty.
  struct Pin {
    uint32_t header, text;
    const char* what;
  };
  // Block offsets are added to the register of instance 0, so CRTC 1's control register is 0x1B9C
  // + 0x200 = 0x1D9C. The steps are not regular, which is why each entry is spelled out: CRTC 3
  // jumps to 0x2600 instead of 0x600, and DIG 6 to 0xA00 instead of 0x600.
  const Pin pins[] = {
      {r::CRTC_OFFSETS[0], 0x0, "CRTC 0"}, {r::CRTC_OFFSETS[1], 0x200, "CRTC 1"}, {r::CRTC_OFFSETS[2], 0x400, "CRTC 2"},
      {r::CRTC_OFFSETS[3], 0x2600, "CRTC 3"}, {r::CRTC_OFFSETS[4], 0x2800, "CRTC 4"}, {r::CRTC_OFFSETS[5], 0x2A00, "CRTC 5"},
      {r::HPD_OFFSETS[0], 0x0, "pin 0"}, {r::HPD_OFFSETS[1], 0x8, "pin 1"}, {r::HPD_OFFSETS[2], 0x10, "pin 2"},
      {r::HPD_OFFSETS[3], 0x18, "pin 3"}, {r::HPD_OFFSETS[4], 0x20, "pin 4"}, {r::HPD_OFFSETS[5], 0x28, "pin 5"},
      {r::DIG_OFFSETS[0], 0x0, "DIG 0"}, {r::DIG_OFFSETS[1], 0x100, "DIG 1"}, {r::DIG_OFFSETS[2], 0x200, "DIG 2"},
      {r::DIG_OFFSETS[3], 0x300, "DIG 3"}, {r::DIG_OFFSETS[4], 0x400, "DIG 4"}, {r::DIG_OFFSETS[5], 0x500, "DIG 5"},
      {r::DIG_OFFSETS[6], 0xA00, "DIG 6"}, {r::DIG_OFFSETS[7], 0xC00, "DIG 7"}, {r::DIG_OFFSETS[8], 0xD00, "DIG 8"},
      {r::AUDIO_PIN_OFFSETS[0], 0x0, "audio 0"}, {r::AUDIO_PIN_OFFSETS[1], 0x4, "audio 1"},
      {r::AUDIO_PIN_OFFSETS[2], 0x8, "audio 2"}, {r::AUDIO_PIN_OFFSETS[3], 0xC, "audio 3"},
      {r::AUDIO_PIN_OFFSETS[4], 0x10, "audio 4"}, {r::AUDIO_PIN_OFFSETS[5], 0x14, "audio 5"},
      {r::AUDIO_PIN_OFFSETS[6], 0x18, "audio 6"}, {r::AUDIO_PIN_OFFSETS[7], 0x1C, "audio 7"},
      {r::VGA_CONTROL[0], 0xCC, "VGA 0"}, {r::VGA_CONTROL[1], 0xCE, "VGA 1"}, {r::VGA_CONTROL[2], 0xF8, "VGA 2"},
      {r::VGA_CONTROL[3], 0xF9, "VGA 3"}, {r::VGA_CONTROL[4], 0xFA, "VGA 4"}, {r::VGA_CONTROL[5], 0xFB, "VGA 5"},
      {r::DISP_INTERRUPT_STATUS[0], 0x1857, "status 0"}, {r::DISP_INTERRUPT_STATUS[1], 0x1858, "status 1"},
      {r::DISP_INTERRUPT_STATUS[2], 0x1859, "status 2"}, {r::DISP_INTERRUPT_STATUS[3], 0x185A, "status 3"},
      {r::DISP_INTERRUPT_STATUS[4], 0x185B, "status 4"}, {r::DISP_INTERRUPT_STATUS[5], 0x185C, "status 5"},
      {r::DISP_INT_VBLANK, 0x8, "vblank bit"}, {r::DISP_INT_VLINE, 0x4, "vline bit"}, {r::DISP_INT_HPD, 0x20000, "hpd bit"},
      {r::mmDC_HPD1_INT_STATUS, 0x1898, "pin status"}, {r::DC_HPD_SENSE, 0x2, "sense"},
      {r::mmDC_HPD1_INT_CONTROL, 0x1899, "pin interrupt control"}, {r::DC_HPD_INT_ACK, 0x1, "ack"},
      {r::DC_HPD_INT_POLARITY, 0x100, "polarity"}, {r::DC_HPD_INT_EN, 0x10000, "interrupt enable"},
      {r::mmDC_HPD1_CONTROL, 0x189A, "pin control"}, {r::DC_HPD_EN, 0x10000000, "pin enable"},
      {r::mmDC_HPD1_TOGGLE_FILT_CNTL, 0x189C, "toggle filter"}, {r::DC_HPD_TOGGLE_FILT_KEEP, 0xF00FFF00, "filter kept"},
      {r::DC_HPD_CONNECT_INT_DELAY, 50, "connect delay"}, {r::DC_HPD_DISCONNECT_INT_DELAY, 10, "disconnect delay"},
      {r::DC_HPD_DISCONNECT_INT_DELAY_SHIFT, 20, "disconnect delay field"},
      {r::mmDC_GPIO_HPD_A, 0x488D, "hot-plug GPIO"},
      {r::mmAUDIO_F0_CODEC_ENDPOINT_INDEX, 0x17A8, "endpoint index"}, {r::mmAUDIO_F0_CODEC_ENDPOINT_DATA, 0x17A9, "endpoint data"},
      {r::mmPIPE0_DMIF_BUFFER_CONTROL, 0x321, "DMIF 0"}, {r::DMIF_BUFFERS_ALLOCATED_MASK, 0x7, "DMIF allocation"},
      {r::LB_MEMORY_CONFIG_MASK, 0x300000, "LB configuration"}, {r::LB_MEMORY_CONFIG_SHIFT, 20, "LB shift"},
      {r::mmCRTC_CONTROL, 0x1B9C, "CRTC control"}, {r::mmCRTC_UPDATE_LOCK, 0x1BB5, "update lock"},
      {r::mmGRPH_FLIP_CONTROL, 0x1A12, "flip control"}, {r::GRPH_SURFACE_UPDATE_H_RETRACE_EN, 0x1, "DCE 10 flip bit"},
      {r::DCE11_GRPH_SURFACE_UPDATE_IMMEDIATE_EN, 0x10, "DCE 11 flip bit"},
      {r::mmCUR_CONTROL, 0x1A66, "cursor control"}, {r::CUR_ENABLE, 0x1, "cursor enable"},
      {r::CUR_MODE_MASK, 0x300, "cursor mode field"}, {r::CUR_MODE_ARGB, 0x200, "cursor mode 2"},
      {r::mmINPUT_CSC_CONTROL, 0x1A35, "input CSC"}, {r::mmPRESCALE_GRPH_CONTROL, 0x1A2D, "graphics prescale"},
      {r::mmPRESCALE_OVL_CONTROL, 0x1A31, "overlay prescale"}, {r::mmINPUT_GAMMA_CONTROL, 0x1A10, "input gamma"},
      {r::mmDEGAMMA_CONTROL, 0x1A58, "degamma"}, {r::mmGAMUT_REMAP_CONTROL, 0x1A59, "gamut remap"},
      {r::mmREGAMMA_CONTROL, 0x1AA0, "regamma"}, {r::mmOUTPUT_CSC_CONTROL, 0x1A3C, "output CSC"},
      {r::mmDENORM_CONTROL, 0x1A50, "denorm"}, {r::mmALPHA_CONTROL, 0x1ABC, "alpha"},
      {r::mmHDMI_CONTROL, 0x4A09, "HDMI control"}, {r::mmHDMI_AUDIO_PACKET_CONTROL, 0x4A0B, "audio packet"},
      {r::mmHDMI_ACR_PACKET_CONTROL, 0x4A0C, "ACR packet"}, {r::mmHDMI_VBI_PACKET_CONTROL, 0x4A0D, "VBI packet"},
      {r::mmHDMI_INFOFRAME_CONTROL0, 0x4A0E, "infoframe 0"}, {r::mmHDMI_INFOFRAME_CONTROL1, 0x4A0F, "infoframe 1"},
      {r::mmHDMI_GC, 0x4A13, "general control"}, {r::mmAFMT_AUDIO_PACKET_CONTROL2, 0x4A14, "packet control 2"},
      {r::mmAFMT_AVI_INFO0, 0x4A1E, "AVI 0"}, {r::mmHDMI_ACR_32_0, 0x4A2E, "ACR 32 CTS"}, {r::mmHDMI_ACR_32_1, 0x4A2F, "ACR 32 N"},
      {r::mmHDMI_ACR_44_0, 0x4A30, "ACR 44 CTS"}, {r::mmHDMI_ACR_44_1, 0x4A31, "ACR 44 N"},
      {r::mmHDMI_ACR_48_0, 0x4A32, "ACR 48 CTS"}, {r::mmHDMI_ACR_48_1, 0x4A33, "ACR 48 N"},
      {r::mmAFMT_60958_0, 0x4A38, "60958 0"}, {r::mmAFMT_60958_1, 0x4A39, "60958 1"},
      {r::mmAFMT_AUDIO_CRC_CONTROL, 0x4A3A, "CRC"}, {r::mmAFMT_RAMP_CONTROL0, 0x4A3B, "ramp 0"},
      {r::mmAFMT_60958_2, 0x4A3F, "60958 2"}, {r::mmAFMT_AUDIO_PACKET_CONTROL, 0x4A42, "AFMT packet"},
      {r::mmAFMT_INFOFRAME_CONTROL0, 0x4A44, "AFMT infoframe"}, {r::mmAFMT_AUDIO_SRC_CONTROL, 0x4A45, "audio source"},
      {r::mmDCCG_AUDIO_DTO_SOURCE, 0x16B, "DTO source"}, {r::mmDCCG_AUDIO_DTO0_PHASE, 0x16C, "DTO phase"},
      {r::mmDCCG_AUDIO_DTO0_MODULE, 0x16D, "DTO module"},
  };
  for (const Pin& p : pins) EXPECT_EQ(p.header, p.text) << p.what;

  // The golden settings, triple by triple.
  const std::vector<uint32_t> mgcg = {0x3E4, 0xFFFFFFFF, 0x100, 0x3E6, 0x101, 0x0};
  // A triple is register, mask, value: the bits in the mask are cleared and the value is ORed in.
  // The triple for 0x29C clears 0xF0 and sets 0x70, leaving the rest of that register alone.
  const std::vector<uint32_t> vivur = {0x319, 0x80, 0x0, 0x29C, 0xF0, 0x70, 0x2A2, 0x1F311FFF, 0x12300000,
                                       0x4A09, 0x31000111, 0x11};
  // Five triples. They are the Deduzuv 10 list below with one more triple, for 0x287, put in the
  // middle; its mask covers the whole register, so 0x8 replaces whatever was there.
  const std::vector<uint32_t> dz11 = {0x319, 0x80, 0x0, 0x29C, 0xF0, 0x70, 0x287, 0xFFFFFFFF, 0x8,
                                      0x2A2, 0x9F313FFF, 0x14302008, 0x4A09, 0x313F031F, 0x11};
  // Copies the first `n` dwords so that two lists can be compared and printed as vectors. The
  // array's length is lost in the pointer, so `n` must not exceed it, and entries after `n` would
  // go unnoticed.
  auto v = [](const uint32_t* a, size_t n) { return std::vector<uint32_t>(a, a + n); };
  EXPECT_EQ(v(r::GOLDEN_VIVUR_MGCG, 6), mgcg);
  EXPECT_EQ(v(r::GOLDEN_DUVA_MGCG, 6), mgcg);
  EXPECT_EQ(v(r::GOLDEN_ZOZEDEZ_MGCG, 6), mgcg);
  EXPECT_EQ(v(r::GOLDEN_VIVUR, 12), vivur);
  EXPECT_EQ(v(r::GOLDEN_DUVA, 12), vivur);
  // The Zozedez and Rerado lists differ in a single value, the one for 0x2A2: 0x14300000 against
  // 0x14302000. They are written out separately so that mixing up the two tables is caught.
  EXPECT_EQ(v(r::GOLDEN_ZOZEDEZ, 6), (std::vector<uint32_t>{0x1BB6, 0x10101, 0x10000, 0x2A2, 0x1F311FFF, 0x14300000}));
  EXPECT_EQ(v(r::GOLDEN_RERADO, 6), (std::vector<uint32_t>{0x1BB6, 0x10101, 0x10000, 0x2A2, 0x1F311FFF, 0x14302000}));
  EXPECT_EQ(v(r::GOLDEN_DEDUZUV10, 12), (std::vector<uint32_t>{0x319, 0x80, 0x0, 0x29C, 0xF0, 0x70, 0x2A2, 0x9F313FFF,
                                                               0x14302008, 0x4A09, 0x313F031F, 0x11}));
  EXPECT_EQ(v(r::GOLDEN_DEDUZUV11, 15), dz11);
}

TEST(Dce1011Regs, chip_counts_and_lists_per_chip) {
  struct Row {
    uint32_t chip;
    int major, crtc, hpd, dig, pins;
    // Lengths are in dwords, not triples, so 12 means four triples. A second length of 0 marks a
    // chip with a single list, such as Deduzuv 11 with its 15 dwords in the first.
    uint32_t first_n, second_n;   // dwords of the golden lists
  };
  // Vivur and Duva have a list of 6 followed by one of 12, Zozedez two of 6, and the others only
  // one. Deduzuv 12 has the same figures as Deduzuv 11, and Zorov the same as Deduzuv 10, so a
  // change to one of a pair should raise the question of the other.
  const Row rows[] = {
      {orv::CHIP_VIVUR, 10, 6, 6, 7, 7, 6, 12},     {orv::CHIP_DUVA, 10, 6, 6, 7, 7, 6, 12},
      {orv::CHIP_ZOZEDEZ, 11, 3, 6, 9, 7, 6, 6},    {orv::CHIP_RERADO, 11, 2, 6, 9, 7, 6, 0},
      {orv::CHIP_DEDUZUV10, 11, 6, 6, 6, 8, 12, 0}, {orv::CHIP_DEDUZUV11, 11, 5, 5, 5, 6, 15, 0},
      {orv::CHIP_DEDUZUV12, 11, 5, 5, 5, 6, 15, 0}, {orv::CHIP_ZOROV, 11, 6, 6, 6, 8, 12, 0},
  };
  for (const Row& w : rows) {
    SCOPED_TRACE(w.chip);
    const orv::dce_v1x_chip* c = orv::dce_v1x_chip_of(w.chip);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->major, w.major);
    EXPECT_EQ(c->num_crtc, w.crtc);
    EXPECT_EQ(c->num_hpd, w.hpd);
    EXPECT_EQ(c->num_dig, w.dig);
    EXPECT_EQ(c->audio_pins, w.pins);
    EXPECT_EQ(c->golden_first_n, w.first_n);
    EXPECT_EQ(c->golden_second_n, w.second_n);
  }
  // A chip that belongs to neither generation has no entry and gives null. Callers can therefore
  // use the lookup itself as the test of whether a chip is handled.
  for (uint32_t chip : {orv::CHIP_RUZOR, orv::CHIP_ZODUDEV, orv::CHIP_ZEDA10}) EXPECT_EQ(orv::dce_v1x_chip_of(chip), nullptr);
  // The DCE 11 possible-CRTC rule and the DCE 10 one (as DCE 8).
  const int counts[] = {1, 2, 3, 4, 5, 6};
  // The two rules agree for 1, 2, 4 and 6 CRTCs and part at 3 and 5, where DCE 10 offers only the
  // first two CRTCs (0x3). DCE 11 sets one bit per CRTC, (1 << n) - 1, so five CRTCs give 0x1F.
  const uint32_t dce10[] = {0x1, 0x3, 0x3, 0xF, 0x3, 0x3F};
  const uint32_t dce11[] = {0x1, 0x3, 0x7, 0xF, 0x1F, 0x3F};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(orv::dce_v10_0_gen.possible_crtcs(counts[i]), dce10[i]) << counts[i];
    EXPECT_EQ(orv::dce_v11_0_gen.possible_crtcs(counts[i]), dce11[i]) << counts[i];
  }
}

TEST(Dce1011Regs, model_registers_resolve_without_collisions_on_every_chip) {
  // Walks the chip ids by counting, which relies on the ids from Vivur to Zorov being consecutive.
  // A chip id added between them is picked up by this loop without a change here.
  for (uint32_t chip = orv::CHIP_VIVUR; chip <= orv::CHIP_ZOROV; ++chip) {
    SCOPED_TRACE(chip);
    const sim::ChipProfile p = sim::make_chip_profile(chip);
    bool hpd = false, golden = false;
    for (const sim::NamedReg& n : p.regs) {
      // The last pin is the one looked for, at 0x189C + 0x28 = 0x18C4: it is the easiest to lose
      // if a profile names fewer pins than the header has. The flags gather with |=, so the order
      // of the profile's registers does not matter.
      hpd |= n.dword == r::mmDC_HPD1_TOGGLE_FILT_CNTL + r::HPD_OFFSETS[5];
      golden |= n.dword == r::mmDC_GOLDEN_1BB6;
    }
    EXPECT_TRUE(hpd);
    EXPECT_TRUE(golden);
  }
}

// --- Booted boards -------------------------------------------------------------------

zeduve_device* adev() { return Board::adev(); }

TEST(Dce1011Board, zozedez_runs_dce11_with_three_crtcs_and_mask_7) {
  Board b(orv::CHIP_ZOZEDEZ);
  b.run([&] {
    zeduve_device* d = adev();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->asic_type, orv::CHIP_ZOZEDEZ);
    EXPECT_EQ(d->mode_info.funcs, &orv::dce_v1x_display_funcs);
    EXPECT_EQ(d->mode_info.num_crtc, 3);
    EXPECT_EQ(d->crtc_irq.num_types, 9u);
    EXPECT_EQ(d->pageflip_irq.num_types, 3u);
    size_t crtcs = 0;
    orv::drm_crtc* crtc;
    list_for_each_entry(crtc, &orv::adev_to_drm(d)->mode_config.crtc_list, head) ++crtcs;
    EXPECT_EQ(crtcs, 3u);
    // Without this the loop below would pass on an empty list and prove nothing about the mask.
    ASSERT_FALSE(Board::encoders().empty());
    // Three CRTCs is a count where the generations disagree: the DCE 11 rule gives 0x7, the DCE 10
    // rule 0x3. A board wired to the wrong generation's rule fails here.
    for (orv::drm_encoder* e : Board::encoders()) EXPECT_EQ(e->possible_crtcs, 0x7u);
    // The offsets the CRTC records carry.
    for (int i = 0; i < 3; i++) EXPECT_EQ(d->mode_info.crtcs[i]->crtc_offset, r::CRTC_OFFSETS[i]);
    // Index 8 is the last of this chip's nine DIG blocks. Its offset, 0xD00, is only 0x100 past
    // DIG 7 at 0xC00, so it cannot be worked out from the index and has to come from the offset
    // table.
    EXPECT_EQ(d->mode_info.afmt[8]->offset, 0xD00);
  });
}

TEST(Dce1011Board, deduzuv11_masks_are_1f_and_the_golden_list_is_read_modify_write) {
  // Every golden register starts with all bits set: each triple keeps the
  // bits outside its AND mask.
  Board b(orv::CHIP_DEDUZUV11, [](sim::Gpu& g) {
    // The presets go in through the constructor's hook because the golden list is applied during
    // boot; poking them inside run() would come after the writes being tested.
    for (uint32_t reg : {0x319u, 0x29Cu, 0x287u, 0x2A2u, 0x4A09u}) g.regs().poke(4 * reg, 0xFFFFFFFF);
  });
  b.run([&] {
    zeduve_device* d = adev();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mode_info.num_crtc, 5);
    for (orv::drm_encoder* e : Board::encoders()) EXPECT_EQ(e->possible_crtcs, 0x1Fu);
  });
  // The two equal results come about differently. For 0x319 the mask 0x80 is cleared and nothing
  // is set. For 0x29C the mask 0xF0 clears four bits and 0x70 sets three of them again, which also
  // leaves only bit 7 clear.
  EXPECT_EQ(b.reg(0x319), 0xFFFFFF7Fu);
  EXPECT_EQ(b.reg(0x29C), 0xFFFFFF7Fu);
  EXPECT_EQ(b.reg(0x287), 0x8u);
  // Worked through, the kept bits are 0x60CEC000 and the result is 0x74FEE008. Writing the value
  // alone would give 0x14302008, so this register tells a masked write from a plain one.
  EXPECT_EQ(b.reg(0x2A2), (0xFFFFFFFFu & ~0x9F313FFFu) | 0x14302008u);
  // HDMI control of DIG 0 after the golden setting (0x4A09 is the first
  // formatter's HDMI control, which no mode set touched yet).
  EXPECT_EQ(b.reg(0x4A09), (0xFFFFFFFFu & ~0x313F031Fu) | 0x11u);
}

TEST(Dce1011Board, panel_pins_stay_disabled_with_their_interrupt_cleared) {
  // Deduzuv 11's LVDS panel sits on pin 2; every pin starts with its
  // interrupt enabled and other bits of the filter set.
  Board b(orv::CHIP_DEDUZUV11, [](sim::Gpu& g) {
    // Presets all six pin slots of the header although the chip has five pins. With the interrupt
    // enabled beforehand, a cleared enable bit after boot must have been written by the driver and
    // cannot be a leftover zero.
    for (uint32_t p = 0; p < 6; p++) {
      g.regs().poke(4 * (r::mmDC_HPD1_INT_CONTROL + r::HPD_OFFSETS[p]), r::DC_HPD_INT_EN);
      g.regs().poke(4 * (r::mmDC_HPD1_TOGGLE_FILT_CNTL + r::HPD_OFFSETS[p]), 0xFFFFFFFF);
    }
  });
  b.run();
  for (uint32_t p = 0; p < 3; p++) {
    SCOPED_TRACE(p);
    const uint32_t ctl = b.reg(r::mmDC_HPD1_CONTROL + r::HPD_OFFSETS[p]);
    const uint32_t ic = b.reg(r::mmDC_HPD1_INT_CONTROL + r::HPD_OFFSETS[p]);
    const uint32_t filt = b.reg(r::mmDC_HPD1_TOGGLE_FILT_CNTL + r::HPD_OFFSETS[p]);
    // A panel's pin is switched off and passed over before its filter is programmed, so the filter
    // still holds its preset. The pins on either side get the full set-up, which shows that
    // skipping one pin does not end the loop.
    if (p == 2) {
      EXPECT_EQ(ctl & r::DC_HPD_EN, 0u);
      EXPECT_EQ(ic & r::DC_HPD_INT_EN, 0u);
      EXPECT_EQ(filt, 0xFFFFFFFFu);   // untouched
    } else {
      EXPECT_NE(ctl & r::DC_HPD_EN, 0u);
      // The kept bits, the connect delay of 50 (0x32) in the low byte and the disconnect delay of
      // 10 at bit 20 add up to 0xF0AFFF32. A write that ORed in the delays without clearing their
      // fields would leave the register at all ones.
      EXPECT_EQ(filt, 0xF00FFF00u | 0x32u | 0x0Au << 20);
    }
  }
}

TEST(Dce1011Board, zozedez_edp_pin_stays_off_and_others_enable) {
  Board b(orv::CHIP_ZOZEDEZ);
  b.run();
  // The eDP panel is on pin 0, the DisplayPort on 1, the HDMI on 2.
  EXPECT_EQ(b.reg(r::mmDC_HPD1_CONTROL + r::HPD_OFFSETS[0]) & r::DC_HPD_EN, 0u);
  EXPECT_NE(b.reg(r::mmDC_HPD1_CONTROL + r::HPD_OFFSETS[1]) & r::DC_HPD_EN, 0u);
  EXPECT_NE(b.reg(r::mmDC_HPD1_CONTROL + r::HPD_OFFSETS[2]) & r::DC_HPD_EN, 0u);
  // Teardown clears only the enable bit of the pins.
  b.run([&] {
    // The preset is 0x10001234, and 0x1234 shares no bit with the enable bit. Reading back exactly
    // 0x1234 shows that teardown did a masked write and did not zero the register.
    b.poke(r::mmDC_HPD1_CONTROL + r::HPD_OFFSETS[1], 0x1234 | r::DC_HPD_EN);
    orv::dce_v1x_hpd_fini(adev());
  });
  EXPECT_EQ(b.reg(r::mmDC_HPD1_CONTROL + r::HPD_OFFSETS[1]), 0x1234u);
}

// One generation's field-wise writes: the register starts with `preset`,
// the step runs on CRTC 1, and the register must read `expect`.
struct Delta {
  // Chosen by string comparison in the test below, so the spelling must match one of its branches:
  // an unknown name runs no step and leaves the preset in place. Several rows share a step, which
  // then runs once per row with a different register preset.
  const char* step;
  uint32_t reg;   // CRTC-0 offset (+ CRTC 1's offset) or, with `absolute`, the register
  bool absolute;
  uint32_t preset;
  uint32_t expect10, expect11;
};

// A preset of all ones shows which bits a step clears; a sparse one shows what it sets and that an
// unrelated bit survives. An asynchronous flip turns 0x100 into 0x101 on DCE 10 but 0x110 on DCE
// 11, as the flip bit moved. Showing the cursor replaces mode 0x100 by 0x200 and adds the enable
// bit, giving 0x04000201. Without a mode, the line buffer field at bit 20 becomes 1 (0xFFDFFFFF)
// and the DMIF allocation 0.
const Delta kDeltas[] = {
    {"load_lut", r::mmINPUT_CSC_CONTROL, false, 0xFFFFFFFF, ~0x33u, ~0x3u},
    {"load_lut", r::mmPRESCALE_GRPH_CONTROL, false, 0x1, 0x11, 0x11},
    {"load_lut", r::mmPRESCALE_OVL_CONTROL, false, 0x1, 0x11, 0x1},
    {"load_lut", r::mmINPUT_GAMMA_CONTROL, false, 0xFFFFFFFF, ~0x33u, ~0x1u},
    {"load_lut", r::mmDEGAMMA_CONTROL, false, 0xFFFFFFFF, ~0x3033u, ~0x3303u},
    {"load_lut", r::mmGAMUT_REMAP_CONTROL, false, 0xFFFFFFFF, ~0x33u, ~0x3u},
    {"load_lut", r::mmREGAMMA_CONTROL, false, 0xFFFFFFFF, ~0x77u, ~0x7u},
    {"load_lut", r::mmOUTPUT_CSC_CONTROL, false, 0xFFFFFFFF, ~0x77u, ~0x7u},
    {"load_lut", r::mmDENORM_CONTROL, false, 0xFFFFFFFF, 0x0, 0x0},
    {"load_lut", r::mmALPHA_CONTROL, false, 0x100, 0x102, 0x102},
    {"flip_async", r::mmGRPH_FLIP_CONTROL, false, 0x100, 0x101, 0x110},
    {"flip_sync", r::mmGRPH_FLIP_CONTROL, false, 0xFFFFFFFF, ~0x1u, ~0x10u},
    {"show_cursor", r::mmCUR_CONTROL, false, 0x04000100, 0x04000201, 0x04000201},
    {"hide_cursor", r::mmCUR_CONTROL, false, 0x04000201, 0x04000200, 0x04000200},
    {"lb_off", r::mmLB_MEMORY_CTRL, false, 0xFFFFFFFF, 0xFFDFFFFF, 0xFFDFFFFF},
    {"lb_off", r::mmPIPE0_DMIF_BUFFER_CONTROL + 1, true, 0xFFFFFFFF, 0xFFFFFFF8, 0xFFFFFFF8},
    {"vblank_ack", r::mmLB_VBLANK_STATUS, false, 0x100, 0x110, 0x110},
    {"vline_ack", r::mmLB_VLINE_STATUS, false, 0x100, 0x110, 0x110},
    {"flip_enable", r::mmGRPH_INTERRUPT_CONTROL, false, 0x100, 0x101, 0x101},
    {"vblank_enable", r::mmLB_INTERRUPT_MASK, false, 0x100, 0x101, 0x101},
};

class Dce1011Deltas : public ::testing::TestWithParam<uint32_t> {};

TEST_P(Dce1011Deltas, each_step_changes_only_its_fields) {
  const uint32_t chip = GetParam();
  // Everything but Vivur is taken for DCE 11. Adding another DCE 10 chip, such as Duva, to the
  // parameter list needs this test widened, or the row's wrong column is used.
  const bool dce11 = chip != orv::CHIP_VIVUR;
  Board b(chip);
  b.run([&] {
    zeduve_device* d = adev();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->mode_info.funcs, &orv::dce_v1x_display_funcs);
    EXPECT_EQ(d->mode_info.funcs->hpd_get_gpio_reg(d), 0x488Du);
    // CRTC 1 is used because its offset is not zero. On CRTC 0 a step that forgot to add the
    // offset would still hit the right register.
    orv::zeduve_crtc* zc = d->mode_info.crtcs[1];
    ASSERT_NE(zc, nullptr);
    for (const Delta& t : kDeltas) {
      SCOPED_TRACE(std::string(t.step) + " reg " + std::to_string(t.reg));
      // The DMIF registers are marked absolute because they advance by one per pipe, 0x321 and
      // then 0x322, and not by the CRTC offsets. The others land 0x200 higher: cursor control is
      // 0x1A66 + 0x200 = 0x1C66.
      const uint32_t reg = t.absolute ? t.reg : t.reg + r::CRTC_OFFSETS[1];
      // Preset again for each row, right before its step, because a step writes more registers
      // than the one its row checks and earlier rows may have touched this one.
      b.poke(reg, t.preset);
      const std::string step = t.step;
      if (step == "load_lut") orv::dce_v1x_crtc_load_lut(&zc->base);
      else if (step == "flip_async") orv::dce_v1x_page_flip(d, 1, 0x1000, true);
      else if (step == "flip_sync") orv::dce_v1x_page_flip(d, 1, 0x1000, false);
      else if (step == "show_cursor") orv::dce_v1x_show_cursor(&zc->base);
      else if (step == "hide_cursor") orv::dce_v1x_hide_cursor(&zc->base);
      else if (step == "lb_off") (void)orv::dce_v1x_line_buffer_adjust(d, zc, nullptr);
      else if (step == "flip_enable") (void)orv::dce_v1x_set_pageflip_irq_state(d, &d->pageflip_irq, 1, 1);
      else if (step == "vblank_enable") (void)orv::dce_v1x_set_crtc_irq_state(d, &d->crtc_irq, 1, 1);
      else if (step == "vblank_ack" || step == "vline_ack") {
        const bool vline = step == "vline_ack";
        // The status bit is raised before the handler is called, so that it finds a pending
        // interrupt to acknowledge: 0x4 for vline, 0x8 for vblank, in CRTC 1's own status
        // register.
        b.poke(r::DISP_INTERRUPT_STATUS[1], vline ? r::DISP_INT_VLINE : r::DISP_INT_VBLANK);
        orv::zeduve_iv_entry e = {};
        e.src_id = 2;   // CRTC 1
        // Both interrupts arrive with the same source id; this data word tells them apart, 1 for
        // vline and 0 for vblank. It has to agree with the status bit raised above.
        e.src_data[0] = vline ? 1 : 0;
        (void)orv::dce_v1x_crtc_irq(d, &d->crtc_irq, &e);
      }
      EXPECT_EQ(b.reg(reg), dce11 ? t.expect11 : t.expect10);
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Generations, Dce1011Deltas, ::testing::Values(orv::CHIP_VIVUR, orv::CHIP_DEDUZUV11),
                         [](const ::testing::TestParamInfo<uint32_t>& i) {
                           // GoogleTest wants unique names made of letters, digits and
                           // underscores. Whatever is not Vivur gets the second name, so a third
                           // chip in the list needs a name of its own here.
                           return std::string(i.param == orv::CHIP_VIVUR ? "dce10_vivur" : "dce11_deduzuv11");
                         });

// Gives the first encoder, in list order, that a connector of this type can use. A matching
// connector without an encoder does not end the search; the next one of the type is tried. Null
// means the board has none, so tests assert on the result.
orv::drm_encoder* encoder_of_type(int connector_type) {
  for (orv::drm_connector* c : Board::connectors())
    if (c->connector_type == connector_type) {
      orv::drm_encoder* e;
      drm_for_each_encoder(e, orv::adev_to_drm(adev())) if (orv::drm_connector_has_possible_encoder(c, e)) return e;
    }
  return nullptr;
}

// The pixel-clock table runs that named PLL `pll`.
size_t pll_runs(sim::Gpu& g, uint8_t pll) {
  size_t n = 0;
  // Byte 8 of a call's parameters names the PLL, and the size is checked first because a call may
  // carry fewer bytes. The list of calls keeps growing, so tests compare a count taken before a
  // step with one taken after it.
  for (const sim::BiosDisplay::Call& c : g.bios_display()->calls) n += c.ps.size() > 8 && c.ps[8] == pll && c.table == 12;
  return n;
}

TEST(Dce1011Pll, deduzuv_plls_by_encoder_object_and_link_and_dp_gets_11) {
  Board b(orv::CHIP_DEDUZUV11);
  b.run([&] {
    zeduve_device* d = adev();
    ASSERT_NE(d, nullptr);
    orv::zeduve_crtc* zc = d->mode_info.crtcs[0];
    orv::drm_encoder* hdmi = encoder_of_type(orv::DRM_MODE_CONNECTOR_HDMIA);
    orv::drm_encoder* dp = encoder_of_type(orv::DRM_MODE_CONNECTOR_DisplayPort);
    ASSERT_NE(hdmi, nullptr);
    ASSERT_NE(dp, nullptr);
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(hdmi);
    auto* dig = static_cast<orv::zeduve_encoder_atom_dig*>(ze->enc_priv);
    ASSERT_NE(dig, nullptr);
    // The rows below overwrite the live encoder's object id and link, so both are kept here and
    // put back before the DisplayPort part of the test uses the same device.
    const uint32_t saved_id = ze->encoder_id;
    const bool saved_link = dig->linkb;
    struct Row {
      uint32_t object;
      bool linkb;
      uint32_t pll;
    };
    // The PLL follows from the encoder object and the link alone: 0x1E starts at 20, 0x20 at 22,
    // 0x21 at 24, and link B adds one. Object 0x14 has no such PLL and yields 255 together with
    // one error line, which is counted after the loop.
    const Row rows[] = {{0x1E, false, 20}, {0x1E, true, 21}, {0x20, false, 22},
                        {0x20, true, 23},  {0x21, false, 24}, {0x21, true, 25}, {0x14, false, 255}};
    zc->encoder = hdmi;
    for (const Row& w : rows) {
      SCOPED_TRACE(w.object);
      ze->encoder_id = w.object;
      dig->linkb = w.linkb;
      EXPECT_EQ(orv::dce_v11_0_pick_pll(&zc->base), w.pll);
    }
    ze->encoder_id = saved_id;
    dig->linkb = saved_link;
    EXPECT_EQ(b.lines_with("invalid encoder_id: 0x14"), 1u);
    // DisplayPort: 11 even with every PPLL taken and an external clock.
    for (int i = 1; i < 4; i++) d->mode_info.crtcs[i]->pll_id = uint32_t(i - 1);
    // The loop above gave CRTCs 1 to 3 the PLL ids 0, 1 and 2. An answer found by searching for a
    // free PPLL would therefore fail and print its error, which the test checks did not happen.
    d->clock.dp_extclk = 1;
    for (orv::drm_connector* c : Board::connectors())
      if (c->connector_type == orv::DRM_MODE_CONNECTOR_DisplayPort) {
        orv::zeduve_connector* zcon = orv::to_zeduve_connector(c);
        ASSERT_NE(zcon->con_priv, nullptr);
        zcon->con_priv->dp_sink_type = orv::CONNECTOR_OBJECT_ID_DISPLAYPORT;   // a DisplayPort monitor
      }
    zc->encoder = dp;
    EXPECT_EQ(orv::dce_v11_0_pick_pll(&zc->base), 11u);
    EXPECT_EQ(b.lines_with("unable to allocate a PPLL"), 0u);
    d->clock.dp_extclk = 0;
    // Hands the made-up PLL ids back before the switch-off checks, so that what happens to CRTC
    // 0's PLL does not depend on these other CRTCs.
    for (int i = 1; i < 4; i++) d->mode_info.crtcs[i]->pll_id = orv::ZEDUVE_PLL_INVALID;

    // Switching a CRTC off: PLL 11 is left alone, a PHY PLL goes off with
    // CRTC id 255.
    const size_t before11 = pll_runs(*b.gpu, 11);
    zc->pll_id = 11;
    orv::dce_v1x_crtc_disable(&zc->base);
    EXPECT_EQ(pll_runs(*b.gpu, 11), before11);
    const size_t before20 = pll_runs(*b.gpu, 20);
    // Set again and not carried over, since the test does not rely on what the first switch-off
    // left in the CRTC.
    zc->pll_id = 20;
    orv::dce_v1x_crtc_disable(&zc->base);
    // An ASSERT and not an EXPECT: the next line looks at the last recorded call, which is only
    // meaningful if this switch-off really added one.
    ASSERT_EQ(pll_runs(*b.gpu, 20), before20 + 1);
    EXPECT_EQ(b.gpu->bios_display()->calls.back().ps[3], 255u);   // CRTC id in the top byte of dword 0
  });
}

TEST(Dce1011Pll, zozedez_apu_third_crtc_finds_no_ppll_while_ppll2_is_free) {
  Board b(orv::CHIP_ZOZEDEZ);
  b.run([&] {
    zeduve_device* d = adev();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->flags & orv::ZEDUVE_IS_APU);
    orv::drm_encoder* hdmi = encoder_of_type(orv::DRM_MODE_CONNECTOR_HDMIA);
    ASSERT_NE(hdmi, nullptr);
    // With PPLL1 and PPLL0 taken, PPLL2 is the only one left. The third CRTC must still come away
    // with none, because on an APU the search does not offer PPLL2.
    d->mode_info.crtcs[0]->pll_id = orv::DCE_PPLL1;
    d->mode_info.crtcs[1]->pll_id = orv::DCE_PPLL0;
    orv::zeduve_crtc* third = d->mode_info.crtcs[2];
    third->encoder = hdmi;
    EXPECT_EQ(orv::dce_v11_0_pick_pll(&third->base), orv::ZEDUVE_PLL_INVALID);
    EXPECT_EQ(b.lines_with("unable to allocate a PPLL"), 1u);
    // With one of them free again it is taken; PPLL2 never is.
    d->mode_info.crtcs[1]->pll_id = orv::ZEDUVE_PLL_INVALID;
    EXPECT_EQ(orv::dce_v11_0_pick_pll(&third->base), orv::DCE_PPLL0);
    // A discrete chip of the same generation would take PPLL2 first.
    d->flags &= ~orv::ZEDUVE_IS_APU;
    // Clearing the APU flag changes only the choice of candidates: PPLL0 is still free, yet PPLL2
    // is now taken, so it is tried before the others. The flag and the PLL ids are put back
    // afterwards because the device is the live one.
    EXPECT_EQ(orv::dce_v11_0_pick_pll(&third->base), orv::DCE_PPLL2);
    d->flags |= orv::ZEDUVE_IS_APU;
    d->mode_info.crtcs[0]->pll_id = orv::ZEDUVE_PLL_INVALID;
  });
}

TEST(Dce1011Board, disable_dce_switches_off_the_chips_crtcs_only) {
  Board b(orv::CHIP_ZOZEDEZ);
  b.run([&] {
    zeduve_device* d = adev();
    ASSERT_NE(d, nullptr);
    // Bit 0 is the one that switching off must clear; 0x100 is a bystander that must survive. All
    // six offsets are filled, although the chip has three CRTCs, so that a write past the chip's
    // own would show.
    for (uint32_t off : r::CRTC_OFFSETS) b.poke(r::mmCRTC_CONTROL + off, 0x101);
    orv::dce_v10_0_disable_dce(d);   // not a DCE 10 chip: no CRTC
    for (uint32_t off : r::CRTC_OFFSETS) EXPECT_EQ(b.reg(r::mmCRTC_CONTROL + off), 0x101u);
    orv::dce_v11_0_disable_dce(d);
    for (int i = 0; i < 6; i++) EXPECT_EQ(b.reg(r::mmCRTC_CONTROL + r::CRTC_OFFSETS[i]), i < 3 ? 0x100u : 0x101u) << i;
    // Checked on the chip's last CRTC: the update lock must not stay held after the CRTC has been
    // switched off.
    EXPECT_EQ(b.reg(r::mmCRTC_UPDATE_LOCK + r::CRTC_OFFSETS[2]), 0u);
  });
}

TEST(Dce1011Board, early_init_outside_the_blocks_tables_fails_with_minus_22) {
  Board b(orv::CHIP_ZOZEDEZ);
  b.run([&] {
    zeduve_device* real = adev();
    ASSERT_NE(real, nullptr);
    auto* d = static_cast<zeduve_device*>(orv::kzalloc(sizeof(zeduve_device), orv::GFP_KERNEL));
    // Works on a copy because early init writes into the device and the rows change its chip id.
    // The copy is shallow: its pointers still lead to the live device's objects, so only the
    // structure itself is freed at the end.
    std::memcpy(static_cast<void*>(d), real, sizeof(zeduve_device));
    struct Row {
      uint32_t chip;
      int (*early)(zeduve_device*);
      int expect;
    };
    const Row rows[] = {{orv::CHIP_RUZOR, orv::dce_v10_0_early_init, -22},
                        {orv::CHIP_RUZOR, orv::dce_v11_0_early_init, -22},
                        {orv::CHIP_ZOZEDEZ, orv::dce_v10_0_early_init, -22},
                        {orv::CHIP_VIVUR, orv::dce_v11_0_early_init, -22},
                        {orv::CHIP_ZEDA10, orv::dce_v11_0_early_init, -22},
                        {orv::CHIP_DUVA, orv::dce_v10_0_early_init, 0},
                        {orv::CHIP_RERADO, orv::dce_v11_0_early_init, 0}};
    for (const Row& w : rows) {
      SCOPED_TRACE(w.chip);
      d->asic_type = w.chip;
      // 7 is no valid outcome for any row, so the count checked below must have been written by
      // the call. That holds for the refused chips too: they return -22 and also leave the count
      // at 0.
      d->mode_info.num_crtc = 7;
      EXPECT_EQ(w.early(d), w.expect);
      EXPECT_EQ(d->mode_info.num_crtc, w.expect ? 0 : w.chip == orv::CHIP_RERADO ? 2 : 6);
    }
    orv::kfree(d);
  });
}


// HDMI set-up on DCE 10: every formatter register starts all zeros, then
// all ones; the step's fields take their values and every other bit keeps
// the preset, except the registers written whole.
TEST(Dce1011Board, hdmi_setup_writes_fields_and_keeps_the_other_bits) {
  Board b(orv::CHIP_VIVUR);
  b.run([&] {
    zeduve_device* d = adev();
    ASSERT_NE(d, nullptr);
    orv::drm_encoder* hdmi = encoder_of_type(orv::DRM_MODE_CONNECTOR_HDMIA);
    ASSERT_NE(hdmi, nullptr);
    auto* dig = static_cast<orv::zeduve_encoder_atom_dig*>(orv::to_zeduve_encoder(hdmi)->enc_priv);
    ASSERT_NE(dig, nullptr);
    orv::zeduve_afmt* afmt = d->mode_info.afmt[3];
    ASSERT_NE(afmt, nullptr);
    ASSERT_EQ(afmt->offset, 0x300);
    // The formatter is attached by hand, as the test calls the set-up steps directly instead of
    // going through a mode set. Block 3 is chosen for its offset of 0x300, since a missing offset
    // would not show on block 0. It is detached again at the end.
    dig->afmt = afmt;
    orv::drm_display_mode mode = {};
    mode.clock = 148500;
    // The type and the function share a name, so `struct` is needed here to name the type. The
    // expected values come from the same function the driver offers, so the rows below check where
    // the numbers are placed in the registers, not the numbers themselves.
    const struct orv::zeduve_afmt_acr acr = orv::zeduve_afmt_acr(148500);
    const uint32_t whole = 0xFFFFFFFF;
    struct Row {
      uint32_t reg;   // + the block's offset
      uint32_t mask, value;
    };
    // The mask says which bits the set-up owns, the value what they become. For mask 0x3F00 and
    // value 0x200, a register of zeros ends at 0x200 and one of all ones at 0xFFFFC2FF. The CTS
    // values sit in the upper 20 bits, hence the shift by 12, and the N values in the lower 20. A
    // mask of `whole` marks a register written without regard to its old contents.
    const Row rows[] = {
        {r::mmHDMI_VBI_PACKET_CONTROL, 0x31, 0x31},
        {r::mmAFMT_AUDIO_CRC_CONTROL, whole, 0x1000},
        {r::mmHDMI_CONTROL, 0x31000000, 0x0},   // 8 bpc: no deep colour
        {r::mmHDMI_INFOFRAME_CONTROL0, 0x30, 0x30},
        {r::mmAFMT_INFOFRAME_CONTROL0, 0x80, 0x80},
        {r::mmHDMI_INFOFRAME_CONTROL1, 0x3F00, 0x200},
        {r::mmHDMI_GC, whole, 0x0},
        {r::mmHDMI_AUDIO_PACKET_CONTROL, 0x1F0030, 0x30010},
        {r::mmAFMT_AUDIO_PACKET_CONTROL, 0x4000000, 0x4000000},
        {r::mmHDMI_ACR_PACKET_CONTROL, 0x1100, 0x1100},
        {r::mmHDMI_ACR_32_0, 0xFFFFF000, uint32_t(acr.cts_32khz) << 12},
        {r::mmHDMI_ACR_32_1, 0xFFFFF, uint32_t(acr.n_32khz)},
        {r::mmHDMI_ACR_44_0, 0xFFFFF000, uint32_t(acr.cts_44_1khz) << 12},
        {r::mmHDMI_ACR_44_1, 0xFFFFF, uint32_t(acr.n_44_1khz)},
        {r::mmHDMI_ACR_48_0, 0xFFFFF000, uint32_t(acr.cts_48khz) << 12},
        {r::mmHDMI_ACR_48_1, 0xFFFFF, uint32_t(acr.n_48khz)},
        {r::mmAFMT_60958_0, 0xF00000, 0x100000},
        {r::mmAFMT_60958_1, 0xF00000, 0x200000},
        {r::mmAFMT_60958_2, 0xFFFFFF, 0x876543},
        {r::mmAFMT_AUDIO_PACKET_CONTROL2, whole, 0xFF00},
        {r::mmAFMT_AUDIO_SRC_CONTROL, 0x7, 0x0},   // pin 0
    };
    // Each preset catches what the other hides: from zeros a bit that should be set but is not,
    // from ones a field that is ORed in without being cleared first.
    for (uint32_t preset : {0u, 0xFFFFFFFFu}) {
      SCOPED_TRACE(preset);
      for (const Row& w : rows) b.poke(w.reg + 0x300, preset);
      b.poke(r::mmDCCG_AUDIO_DTO_SOURCE, preset);
      orv::dce_v1x_afmt_enable(hdmi, true);
      orv::dce_v1x_afmt_setmode(hdmi, &mode);
      for (const Row& w : rows)
        EXPECT_EQ(b.reg(w.reg + 0x300), (preset & ~w.mask) | (w.value & w.mask)) << std::hex << w.reg;
      EXPECT_EQ(b.reg(r::mmDCCG_AUDIO_DTO_SOURCE), preset & ~0x7u);   // CRTC 0 in the low three bits
      // Phase over module scales the pixel clock to the audio reference: 148500 kHz x 24000 /
      // 148500 = 24000 kHz. The module is therefore the mode's clock as it stands, and it changes
      // with the mode.
      EXPECT_EQ(b.reg(r::mmDCCG_AUDIO_DTO0_PHASE), 24000u);
      EXPECT_EQ(b.reg(r::mmDCCG_AUDIO_DTO0_MODULE), 148500u);
      orv::dce_v1x_afmt_enable(hdmi, false);
    }
    // The encoder mode set's audio step leaves the formatter of a
    // DisplayPort encoder off.
    orv::drm_encoder* dp = encoder_of_type(orv::DRM_MODE_CONNECTOR_DisplayPort);
    ASSERT_NE(dp, nullptr);
    auto* dp_dig = static_cast<orv::zeduve_encoder_atom_dig*>(orv::to_zeduve_encoder(dp)->enc_priv);
    ASSERT_NE(dp_dig, nullptr);
    // A formatter is attached so that there is one the call could have switched on; with none, the
    // check that it stays off would say nothing.
    dp_dig->afmt = d->mode_info.afmt[0];
    orv::dce_v1x_audio_encoder_mode_set(dp, &mode);
    EXPECT_FALSE(d->mode_info.afmt[0]->enabled);
    dp_dig->afmt = nullptr;
    // Without an HDMI monitor the HDMI connector runs DVI: no formatter.
    orv::dce_v1x_audio_encoder_mode_set(hdmi, &mode);
    EXPECT_FALSE(afmt->enabled);
    dig->afmt = nullptr;
  });
}


// HDMI audio on DCE 10 from the monitor's EDID: the speaker allocation (HDMI
// connection, DisplayPort bit cleared), per coding type the descriptor with
// the most channels (PCM gathers every descriptor's rates on top, other
// types take the first), and the lip-sync pair of the mode's scan type.
TEST(Dce1011Board, hdmi_audio_takes_speakers_descriptors_and_latency_from_the_monitor) {
  namespace fxt = sim::fixtures;
  Board b(orv::CHIP_VIVUR);
  b.run([&] {
    zeduve_device* d = adev();
    ASSERT_NE(d, nullptr);
    orv::drm_encoder* hdmi = encoder_of_type(orv::DRM_MODE_CONNECTOR_HDMIA);
    ASSERT_NE(hdmi, nullptr);
    orv::drm_connector* conn = nullptr;
    for (orv::drm_connector* c : Board::connectors())
      if (c->connector_type == orv::DRM_MODE_CONNECTOR_HDMIA && orv::drm_connector_has_possible_encoder(c, hdmi)) conn = c;
    ASSERT_NE(conn, nullptr);
    auto* dig = static_cast<orv::zeduve_encoder_atom_dig*>(orv::to_zeduve_encoder(hdmi)->enc_priv);
    ASSERT_NE(dig, nullptr);
    orv::zeduve_afmt* afmt = d->mode_info.afmt[3];
    dig->afmt = afmt;
    // PCM 2 and 8 channels, AC-3 2 then 6 channels; speakers 0x0B.
    const fxt::Bytes sads = {uint8_t(1 << 5 | 12), uint8_t(1 << 3 | 1), 0x07, 0x07, uint8_t(1 << 3 | 7), 0x78, 0x05,
                             uint8_t(2 << 3 | 1), 0x01, 40, uint8_t(2 << 3 | 5), 0x07, 80};
    fxt::BaseBlock base;
    base.name = "ORV AUDIO";
    base.detailed.push_back({148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 600, 340});
    // The extension carries four data blocks. In a block's first byte the tag is in the top three
    // bits and the length in the low five: 1 << 5 | 12 is audio with four descriptors of three
    // bytes, 4 << 5 | 3 the speaker block with three. A descriptor's first byte holds the coding
    // type at bit 3 and the channels minus one below it, so 1 << 3 | 7 is PCM with eight channels.
    const fxt::Bytes edid = fxt::join(
        fxt::base_block(base),
        {fxt::cta_block({fxt::cta_video_block({16}), sads, fxt::cta_hdmi_vsdb(0x1000, 60), fxt::Bytes{4 << 5 | 3, 0x0B, 0, 0}},
                        {}, 0xf0)});
    orv::zeduve_connector* zc = orv::to_zeduve_connector(conn);
    // The connector's EDID is a kernel allocation, so the old one is freed and the new one is
    // duplicated with kmemdup. Pointing at the local vector would leave a dangling pointer once
    // the test body ends.
    orv::kfree(zc->edid);
    zc->edid = static_cast<orv::edid*>(orv::kmemdup(edid.data(), edid.size(), orv::GFP_KERNEL));
    conn->encoder = hdmi;
    conn->latency_present[0] = conn->latency_present[1] = true;
    // Index 0 holds the latencies for progressive modes, index 1 those for interlaced ones. The
    // four numbers all differ, so a swapped index or a swap of video and audio changes the result.
    conn->video_latency[0] = 21, conn->audio_latency[0] = 11;
    conn->video_latency[1] = 40, conn->audio_latency[1] = 30;
    orv::drm_display_mode mode = {};
    mode.clock = 148500;
    mode.h_display = 1920, mode.h_sync_start = 2008, mode.h_sync_end = 2052, mode.h_total = 2200;
    mode.v_display = 1080, mode.v_sync_start = 1084, mode.v_sync_end = 1089, mode.v_total = 1125;
    struct Case {
      const char* what;
      uint32_t flags;
      bool latency;
      // The video latency goes in the low byte and the audio latency in the next: 21 and 11 give
      // 0x0B15, 40 and 30 give 0x1E28. Without latency data the expected 0 is paired with a preset
      // of all ones, so it has to be written.
      uint32_t lipsync;
      uint32_t preset;   // of the endpoint registers
    } cases[] = {{"progressive", 0, true, 21 | 11 << 8, 0xFFFFFFFF},
                 {"interlaced", orv::DRM_MODE_FLAG_INTERLACE, true, 40 | 30 << 8, 0},
                 {"no latency", 0, false, 0, 0xFFFFFFFF}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      conn->latency_present[0] = conn->latency_present[1] = c.latency;
      mode.flags = c.flags;
      // The pin is not known until the set-up has picked one, so the endpoint registers of all
      // eight are preset beforehand.
      for (int p = 0; p < 8; p++)
        for (uint32_t r : {0x25u, 0x28u, 0x29u, 0x2Au, 0x37u}) b.gpu->set_audio_endpoint(p, r, c.preset);
      orv::dce_v1x_afmt_enable(hdmi, true);
      orv::dce_v1x_afmt_setmode(hdmi, &mode);
      ASSERT_NE(afmt->pin, nullptr);
      const int pin = afmt->pin->id;
      // The allocation 0x0B replaces the low seven bits, bit 16 marks an HDMI connection and bit
      // 17 the DisplayPort one. From all ones this gives 0xFFFDFF8B, from zeros 0x0001000B.
      EXPECT_EQ(b.gpu->audio_endpoint(pin, 0x25), (c.preset & ~(0x7Fu | 1u << 17)) | 1u << 16 | 0x0B);
      // The eight-channel descriptor wins with 7 (channels minus one), rates 0x78 and third byte
      // 0x05. The top byte joins the rates of both PCM descriptors, 0x07 | 0x78 = 0x7F, so the
      // register reads 0x7F057807.
      EXPECT_EQ(b.gpu->audio_endpoint(pin, 0x28), 7u | 0x78u << 8 | 0x05u << 16 | 0x7Fu << 24);
      EXPECT_EQ(b.gpu->audio_endpoint(pin, 0x29), 1u | 0x01u << 8 | 40u << 16) << "the first AC-3 descriptor";
      EXPECT_EQ(b.gpu->audio_endpoint(pin, 0x2A), 0u) << "a coding type the monitor lacks";
      EXPECT_EQ(b.gpu->audio_endpoint(pin, 0x37), c.lipsync);
      orv::dce_v1x_afmt_enable(hdmi, false);
    }
    conn->encoder = nullptr;
    dig->afmt = nullptr;
  });
}

TEST(Dce1011Board, soft_reset_resets_only_when_a_crtc_of_the_chip_stands_still) {
  Board b(orv::CHIP_DEDUZUV11);   // five CRTCs
  b.run([&] {
    zeduve_device* d = adev();
    ASSERT_NE(d, nullptr);
    auto& regs = b.gpu->regs();
    const uint32_t srbm = 4 * r::mmSRBM_SOFT_RESET;
    uint32_t set_writes = 0;
    // Counts the writes that set the display bit, not those that clear it again, so one complete
    // reset adds exactly 1. Looking at the register afterwards could not show this, since the bit
    // is already back at 0.
    regs.on_write(srbm, [&](uint32_t, uint32_t v, uint32_t) { set_writes += (v & r::SRBM_SOFT_RESET_DC) != 0; });
    struct Case {
      const char* what;
      std::vector<int> enabled, stuck;
      bool hung;
    };
    // A CRTC counts as hung only if it is enabled, does not move and belongs to the chip. The last
    // three cases each vary one of these: CRTC 4 meets all three, CRTC 3 is off, and index 5 lies
    // past the five CRTCs of this chip.
    const Case cases[] = {
        {"no CRTC enabled", {}, {}, false},
        {"enabled and moving", {0, 2, 4}, {}, false},
        {"one enabled CRTC stuck", {1, 4}, {4}, true},
        {"a stuck CRTC that is off does not count", {0}, {3}, false},
        {"the sixth CRTC is not the chip's", {5}, {5}, false},
    };
    for (const Case& c : cases) {
      // Clears the enable bit and the stuck state of all six CRTCs first, so that a case sees only
      // the CRTCs it lists and nothing from the one before.
      for (int i = 0; i < 6; i++) {
        b.poke(r::mmCRTC_CONTROL + r::CRTC_OFFSETS[i], 0);
        b.gpu->set_crtc_stuck(i, false);
      }
      for (int i : c.enabled) b.poke(r::mmCRTC_CONTROL + r::CRTC_OFFSETS[i], r::CRTC_MASTER_EN);
      for (int i : c.stuck) b.gpu->set_crtc_stuck(i, true);
      EXPECT_EQ(orv::dce_v10_0_check_soft_reset(d), c.hung) << c.what;
      EXPECT_EQ(set_writes, 0u) << c.what;   // the test changes nothing
      const size_t before = b.lines_with("zeduve: SRBM_SOFT_RESET=0x00000020");
      EXPECT_EQ(orv::dce_v1x_soft_reset(d), 0) << c.what;
      EXPECT_EQ(set_writes, c.hung ? 1u : 0u) << c.what;
      EXPECT_EQ(b.lines_with("zeduve: SRBM_SOFT_RESET=0x00000020") - before, c.hung ? 1u : 0u) << c.what;
      // The reset bit must be released again; left set, it would hold the display block in reset.
      EXPECT_EQ(regs.peek(srbm) & r::SRBM_SOFT_RESET_DC, 0u) << c.what;
      set_writes = 0;
    }
    for (int i = 0; i < 6; i++) b.gpu->set_crtc_stuck(i, false);
  });
}

TEST(Dce1011Board, line_buffer_split_and_dmif_buffers_by_width) {
  Board b(orv::CHIP_VIVUR);   // discrete: four DMIF buffers for the widest modes
  b.run([&] {
    zeduve_device* d = adev();
    ASSERT_NE(d, nullptr);
    orv::zeduve_crtc* zc = d->mode_info.crtcs[2];
    struct Row {
      int width;
      uint32_t config, buffers, lb_size;
    };
    // The widths sit on both sides of each limit. Below 1920 the split is 1, from 1920 it is 2,
    // and from 2560 the whole buffer is used (0), with four DMIF buffers instead of two. The
    // returned size is twice the bracket's line width: 3840 is 2 x 1920, 5120 is 2 x 2560.
    const Row rows[] = {{1024, 1, 2, 3840}, {1919, 1, 2, 3840}, {1920, 2, 2, 5120},
                        {2559, 2, 2, 5120}, {2560, 0, 4, 8192}, {4096, 0, 4, 8192}};
    const bool was = zc->base.enabled;
    zc->base.enabled = true;
    for (const Row& w : rows) {
      SCOPED_TRACE(w.width);
      orv::drm_display_mode m = {};
      m.crtc_h_display = w.width;
      // A preset outside the split field, so that the result shows the field being merged in: a
      // width of 1920 gives 0x6B0 | 2 << 20 = 0x2006B0.
      b.poke(r::mmLB_MEMORY_CTRL + r::CRTC_OFFSETS[2], 0x6B0);
      b.poke(r::mmPIPE0_DMIF_BUFFER_CONTROL + 2, 0x100);
      EXPECT_EQ(orv::dce_v1x_line_buffer_adjust(d, zc, &m), w.lb_size);
      EXPECT_EQ(b.reg(r::mmLB_MEMORY_CTRL + r::CRTC_OFFSETS[2]), 0x6B0u | w.config << 20);
      // The completion bit is masked out because it reports the state of the allocation and is not
      // part of what the driver asks for. The preset 0x100 must still be there beside the buffer
      // count.
      EXPECT_EQ(b.reg(r::mmPIPE0_DMIF_BUFFER_CONTROL + 2) & ~r::DMIF_BUFFERS_ALLOCATION_COMPLETED, 0x100u | w.buffers);
    }
    zc->base.enabled = was;
  });
}

TEST(Dce1011Board, hot_plug_sense_counter_and_scanout_slots_per_crtc_and_pin) {
  Board b(orv::CHIP_DEDUZUV11);
  b.run([&] {
    zeduve_device* d = adev();
    ASSERT_NE(d, nullptr);
    const orv::zeduve_display_funcs* f = d->mode_info.funcs;
    b.gpu->set_hpd(0, true);
    EXPECT_TRUE(f->hpd_sense(d, 0));
    EXPECT_FALSE(f->hpd_sense(d, 1));
    b.gpu->set_hpd(0, false);
    EXPECT_FALSE(f->hpd_sense(d, 0));
    EXPECT_FALSE(f->hpd_sense(d, 5));   // past the chip's five pins
    for (int c = 0; c < 5; c++) {
      SCOPED_TRACE(c);
      // Each CRTC gets a different count, so reading another CRTC's register gives a wrong number
      // and not a lucky match.
      b.poke(r::mmCRTC_STATUS_FRAME_COUNT + r::CRTC_OFFSETS[c], 100u + uint32_t(c));
      EXPECT_EQ(f->vblank_get_counter(d, c), 100u + uint32_t(c));
      b.poke(r::mmCRTC_V_BLANK_START_END + r::CRTC_OFFSETS[c], 0x300 + uint32_t(c));
      uint32_t vbl = 0, pos = 0;
      ASSERT_EQ(f->page_flip_get_scanoutpos(d, c, &vbl, &pos), 0);
    }
    uint32_t vbl = 0, pos = 0;
    // Index 5 is the first past this chip's five CRTCs. The position query reports it as an error,
    // -22, while the counter can only return a number and gives 0.
    EXPECT_EQ(f->page_flip_get_scanoutpos(d, 5, &vbl, &pos), -22);
    EXPECT_EQ(f->vblank_get_counter(d, 5), 0u);
    // Interrupt enables of a pin: state 1 sets, state 0 clears, the rest stays.
    const uint32_t ic = r::mmDC_HPD1_INT_CONTROL + r::HPD_OFFSETS[3];
    // 0x100 is the polarity bit and the enable is 0x10000. Enabling must give 0x10100 and
    // disabling 0x100 again: the polarity says which plug change to wait for and must survive
    // both.
    b.poke(ic, 0x100);
    (void)orv::dce_v1x_set_hpd_irq_state(d, &d->hpd_irq, 3, 1);
    EXPECT_EQ(b.reg(ic), 0x10100u);
    (void)orv::dce_v1x_set_hpd_irq_state(d, &d->hpd_irq, 3, 0);
    EXPECT_EQ(b.reg(ic), 0x100u);
    // Audio pins: the chip's six, at their offsets, and no seventh.
    EXPECT_EQ(d->mode_info.audio.num_pins, 6);
    for (int p = 0; p < 6; p++) EXPECT_EQ(d->mode_info.audio.pin[p].offset, r::AUDIO_PIN_OFFSETS[p]);
    EXPECT_EQ(d->mode_info.audio.pin[6].channels, 0);
  });
}

TEST(Dce1011Regs, crtc_disable_switches_off_ppll_and_phy_plls_only) {
  struct Row {
    uint32_t pll;
    bool off10, off11;
    uint32_t crtc11;   // the CRTC id DCE 11 passes
  };
  // The rows take both edges of each range. PLLs 0 to 2 are switched off by both generations and 3
  // is not; 20 to 25 only by DCE 11, while 19 and 26 are left alone. For 20 to 25 the id passed on
  // is 255 and not the CRTC's own 3.
  const Row rows[] = {{0, true, true, 3},    {1, true, true, 3},     {2, true, true, 3},
                      {3, false, false, 0},  {11, false, false, 0},  {19, false, false, 0},
                      {20, false, true, 255}, {25, false, true, 255}, {26, false, false, 0},
                      {255, false, false, 0}};
  for (const Row& w : rows) {
    SCOPED_TRACE(w.pll);
    // The call fills this in along with its yes or no, and it is compared only after a yes. The 0
    // in the other rows is just a filler and says nothing about what the call writes.
    uint32_t pass = 0;
    EXPECT_EQ(orv::dce_v10_0_gen.pll_switched_off(w.pll, 3, &pass), w.off10);
    if (w.off10) EXPECT_EQ(pass, 3u);
    pass = 0;
    EXPECT_EQ(orv::dce_v11_0_gen.pll_switched_off(w.pll, 3, &pass), w.off11);
    if (w.off11) EXPECT_EQ(pass, w.crtc11);
  }
}

}  // namespace
}  // namespace dce1011_test
