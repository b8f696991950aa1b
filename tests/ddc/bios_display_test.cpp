// The legacy display's BIOS layer on a Razozo board with the synthetic
// video BIOS: mode sets latch CRTC timing and the pixel PLL into the
// display registers, encoders power up and down in their order, load
// detection, eDP panel power, the backlight, the BIOS panel EDID, AUX
// transactions and link training against the DP sink model.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_bios.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_bios.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_crtc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_dp.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_i2c.h"
#include "include/drm/drm_print.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "sim/fixtures/atom/synthetic_bios.h"
#include "sim/fixtures/edid.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_connectors.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace bios_display_test {

namespace r = orv::regs;
using Bytes = std::vector<uint8_t>;

// The register callbacks are plain function pointers, so they reach the simulated GPU through this
// pointer. boot() sets it before the driver's first register access and TearDown clears it after
// the last release.
sim::Gpu* the_gpu = nullptr;
// Addresses here are byte addresses and each access is four bytes wide. The fixture's reg() takes
// a dword index instead and multiplies by four itself, so the two must not be mixed.
uint32_t rd(orv::zeduve_device*, uint32_t byte) { return uint32_t(the_gpu->mmio()->mmio_read(byte, 4)); }
void wr(orv::zeduve_device*, uint32_t byte, uint32_t v) { the_gpu->mmio()->mmio_write(byte, 4, v); }
// Counts calls of hpd_sense. It is never reset by the fixture, so a case that checks it must set
// it to zero right before the step it measures.
int hpd_polls = 0;
bool hpd_sense(orv::zeduve_device*, int hpd) {
  ++hpd_polls;
  return the_gpu->bios_display()->hpd_high(hpd);
}

// Value initialisation leaves the other callbacks null, so hot-plug sensing is the one display
// function that the driver can call through this table.
orv::zeduve_display_funcs make_funcs() {
  orv::zeduve_display_funcs f = {};
  f.hpd_sense = hpd_sense;
  return f;
}
// mode_info.funcs keeps a pointer to this table rather than a copy, so the table has static
// lifetime and outlives the device of each test.
const orv::zeduve_display_funcs display_funcs = make_funcs();

// A DP sink of DPCD 1.2: 2.7 GHz, four lanes with enhanced framing, 0.5 %
// down-spread, training answered by the model.
void load_sink(sim::DpSink& s, uint8_t rev = 0x12, uint8_t rate = 0x0A, uint8_t lanes = 0x84) {
  // The bytes start at DPCD address 0: revision, maximum link rate in units of 270 MHz, lane count
  // with feature flags, then down-spread. With the defaults, 0x0A is 10 x 270 MHz = 2.7 GHz, and
  // 0x84 is four lanes plus the 0x80 enhanced-framing flag.
  s.load(0, {rev, rate, lanes, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  // The sixteen downstream-port bytes at 0x80 are filled with a non-zero value, so a case can tell
  // a block that was read from one that stayed zeroed.
  s.load(0x80, Bytes(16, 0x5A));
  s.training.enabled = true;
}

// Fixture that joins a simulated machine, a simulated GPU and a driver device. A case calls boot()
// first, then builds its display path with connector(), encoder() and crtc(), runs driver code
// through run() or on_board(), and finally compares registers, the model's call log and the sink's
// DPCD. The builders need the buses and list heads that boot() makes, so calling them earlier
// would use unset pointers.
class BiosDisplay : public ::testing::Test {
 protected:
  orvtest::Machine machine;
  std::unique_ptr<sim::Gpu> gpu;
  std::unique_ptr<orv::zeduve_device> adev{new orv::zeduve_device()};
  // Holds the video BIOS that adev->bios points into. Replacing or resizing this string while the
  // device is in use would leave the driver reading freed memory; writing through adev->bios
  // changes these bytes in place.
  std::string image;
  // The objects are held by pointer because the driver's lists link nodes embedded in them and the
  // cases keep raw pointers. Growing a vector moves the owning pointers but never the objects.
  std::vector<std::unique_ptr<orv::zeduve_crtc>> crtcs;
  std::vector<std::unique_ptr<orv::zeduve_encoder>> encoders;
  std::vector<std::unique_ptr<orv::zeduve_connector>> connectors;
  // Owns what con_priv of the DisplayPort and eDP connectors points to. Clearing `connectors` does
  // not clear this vector, so the private records live until the fixture ends.
  std::vector<std::unique_ptr<orv::zeduve_connector_atom_dig>> con_privs;

  void SetUp() override {
    // Driver and kernel calls go through the simulated machine, hence the lambda. An ASSERT inside
    // it returns from the lambda only, so the failure is recorded but the code after run() still
    // executes.
    run([] {
      ASSERT_EQ(orv::runtime_init(nullptr), 0);
      ASSERT_EQ(orv::i2c_init(), 0);
    });
  }
  void TearDown() override {
    // The release comes before the GPU pointer is cleared, so a register access made while the
    // driver shuts down still has a GPU behind it. The debug mask is a global of the driver and
    // would otherwise carry over to the next test.
    release_boot();
    orv::drm_debug_mask = 0;
    the_gpu = nullptr;
  }
  // Gives back what a boot made (the encoders' records, the panel EDID, the
  // video-BIOS helpers), so that a case can boot again.
  void release_boot() {
    // Each pointer is set to null after it is freed because this runs more than once in some
    // tests: the panel cases call it at the end of every round, and TearDown calls it again for
    // whatever is left.
    run([this] {
      for (auto& e : encoders) {
        orv::kfree(e->enc_priv);
        e->enc_priv = nullptr;
      }
      orv::kfree(adev->mode_info.bios_hardcoded_edid);
      adev->mode_info.bios_hardcoded_edid = nullptr;
      // Shutdown mirrors boot(): the I2C buses were registered after the BIOS interpreter was set
      // up, so they go first.
      orv::zeduve_atomrom_i2c_fini(adev.get());
      orv::zeduve_atomrom_fini(adev.get());
    });
  }
  // Builds a new GPU and points the device at it. The order matters: the global pointer, the BIOS
  // bytes and the register callbacks are all in place before zeduve_atomrom_init runs, since that
  // is the first driver code to use them. A test that boots repeatedly calls release_boot() in
  // between and supplies a new device.
  void boot(const std::string& vbios = "") {
    sim::GpuConfig c;
    c.device_id = 0x1309;
    c.board_panels = false;   // the tests use every DDC line by itself
    c.chip = orv::CHIP_RAZOZO;
    c.vbios = vbios;
    gpu = std::make_unique<sim::Gpu>(c);
    the_gpu = gpu.get();
    image = gpu->vbios();
    adev->asic_type = orv::CHIP_RAZOZO;
    adev->flags = orv::CHIP_RAZOZO;
    // The driver gets the bytes of `image`, the fixture's own copy, so a test can patch a BIOS
    // table after booting and the driver parses the patched bytes.
    adev->bios = reinterpret_cast<uint8_t*>(image.data());
    adev->bios_size = uint32_t(image.size());
    adev->pcie_rreg = rd;
    adev->pcie_wreg = wr;
    orv::drm_device* dev = orv::adev_to_drm(adev.get());
    run([this, dev] {
      // The interpreter context must exist before the clock information and the I2C buses can be
      // read from BIOS tables. connector() later takes its bus from the i2c_bus array that the
      // third call fills.
      ASSERT_EQ(orv::zeduve_atomrom_init(adev.get()), 0);
      (void)orv::zeduve_atomrom_get_clock_info(adev.get());
      orv::zeduve_atomrom_i2c_init(adev.get());
      // list_add_tail needs an initialised head, and the builders add to these lists. Initialising
      // them on every boot also drops links to objects of an earlier one.
      orv::INIT_LIST_HEAD(&dev->mode_config.crtc_list);
      orv::INIT_LIST_HEAD(&dev->mode_config.encoder_list);
      orv::INIT_LIST_HEAD(&dev->mode_config.connector_list);
    });
    adev->mode_info.funcs = &display_funcs;
    // Kernel messages are printed when their level is below the console level. Debug messages have
    // level 7, so 8 lets them through, and the KMS bit in the mask makes the driver emit the debug
    // lines that on_board() callers search for.
    orv::console_set_level(8);
    orv::drm_debug_mask = orv::DRM_UT_KMS;
  }
  // Returns only after fn has finished: the cases capture locals by reference and read their
  // results on the next line.
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
  sim::BiosDisplay& bd() { return *gpu->bios_display(); }
  // Takes a dword index as the register headers define it and converts it to the byte address that
  // the register file uses, for example 0x10 to 0x40. It peeks at the model directly and makes no
  // call into the driver.
  uint32_t reg(uint32_t dword) { return gpu->regs().peek(4 * dword); }
  // Returns just the console text that fn produced. The board's log keeps growing over the whole
  // test, so the length before the call marks where the new part starts.
  std::string on_board(orvtest::CallRef<void()> fn) {
    const size_t before = machine.board().size();
    run(fn);
    return machine.board().substr(before);
  }

  // A connector on DDC line `line` (its AUX channel), hot-plug pin `hpd`.
  orv::zeduve_connector* connector(int type, uint32_t devices, uint32_t line = 0, int hpd = 0) {
    // Builds a connector the way the driver's object parsing would leave it and appends it to the
    // device's list. List order is creation order, which matters to cases where the driver walks
    // the list.
    connectors.emplace_back(new orv::zeduve_connector());
    orv::zeduve_connector* c = connectors.back().get();
    orv::drm_device* dev = orv::adev_to_drm(adev.get());
    c->base.dev = dev;
    c->base.connector_type = type;
    c->devices = devices;
    c->use_digital = true;
    c->hpd.hpd = hpd;
    // This object id takes two values: 20 for eDP and 19 for every other type, HDMI and VGA
    // included. The sink type a DisplayPort case works with is read separately through
    // zeduve_atomrom_dp_get_sinktype or set by hand.
    c->connector_object_id = type == orv::DRM_MODE_CONNECTOR_eDP ? 20 : 19;
    orv::kref_init(&c->base.base.refcount);
    orv::list_add_tail(&c->base.head, &dev->mode_config.connector_list);
    c->ddc_bus = adev->i2c_bus[line];
    // Only DisplayPort and eDP connectors get a private record; con_priv stays null on the others,
    // so a case must not touch it there. The AUX setup comes after ddc_bus is assigned because the
    // channel used by the cases is the one inside that bus.
    if (type == orv::DRM_MODE_CONNECTOR_DisplayPort || type == orv::DRM_MODE_CONNECTOR_eDP) {
      con_privs.emplace_back(new orv::zeduve_connector_atom_dig());
      c->con_priv = con_privs.back().get();
      run([c] { orv::zeduve_atomrom_dp_aux_init(c); });
    }
    return c;
  }
  // Builds an encoder and lets the driver allocate its DIG record, which is why release_boot()
  // returns it with kfree. A dig_encoder of -1 stands for an encoder to which no DIG block is
  // assigned.
  orv::zeduve_encoder* encoder(uint32_t id, uint32_t devices, int dig_encoder = 0) {
    encoders.emplace_back(new orv::zeduve_encoder());
    orv::zeduve_encoder* e = encoders.back().get();
    orv::drm_device* dev = orv::adev_to_drm(adev.get());
    e->base.dev = dev;
    e->encoder_id = id;
    // The enum id sits above the object id: 0x2100 gives enum id 1, link A. A case that wants link
    // B overwrites this field with 0x2200 and the id before asking the driver for the panel
    // record.
    e->encoder_enum = 0x2100 | id;
    e->devices = e->active_device = devices;
    run([e] { e->enc_priv = orv::zeduve_atomrom_encoder_get_dig_info(e); });
    // Overwrites the block number that the driver put into the fresh record, so each case decides
    // which entry of the model's dig array its encoder drives.
    static_cast<orv::zeduve_encoder_atom_dig*>(e->enc_priv)->dig_encoder = dig_encoder;
    orv::list_add_tail(&e->base.head, &dev->mode_config.encoder_list);
    return e;
  }
  // Links CRTC, encoder and connector in both directions. Driver code starts from any of the
  // three: a mode set from the CRTC, DPMS from the encoder and link training from the encoder and
  // connector pair, so leaving out one link breaks some of these paths.
  orv::zeduve_crtc* crtc(int id, uint32_t pll, orv::zeduve_encoder* e, orv::zeduve_connector* c) {
    crtcs.emplace_back(new orv::zeduve_crtc());
    orv::zeduve_crtc* z = crtcs.back().get();
    orv::drm_device* dev = orv::adev_to_drm(adev.get());
    z->base.dev = dev;
    z->crtc_id = id;
    z->pll_id = pll;
    z->encoder = &e->base;
    z->connector = &c->base;
    e->base.crtc = &z->base;
    c->base.encoder = &e->base;
    orv::list_add_tail(&z->base.head, &dev->mode_config.crtc_list);
    return z;
  }
  // The (table, action byte) pairs of the encoder tables run since `from`.
  std::vector<std::pair<uint32_t, uint8_t>> encoder_calls(size_t from = 0) {
    std::vector<std::pair<uint32_t, uint8_t>> out;
    // The model's call log covers everything since boot. Callers take calls.size() before a step
    // and pass it as `from`, which limits the result to that step. Other tables, such as the PLL
    // adjustment 17 or the AUX table 78, are left out.
    for (size_t i = from; i < bd().calls.size(); ++i) {
      const auto& c = bd().calls[i];
      if (c.table == 4 || c.table == 76 || c.table == 50) out.push_back({c.table, c.ps[3]});
    }
    return out;
  }
};

// Standard 1080p geometry: 2200 x 1125 total pixels at 148500 kHz give exactly 60 frames per
// second. Passing another clock keeps the geometry and changes only the bandwidth the mode needs.
orv::drm_display_mode mode_1080p(int clock = 148500) {
  orv::drm_display_mode m{};
  m.clock = clock;
  m.h_display = 1920, m.h_sync_start = 2008, m.h_sync_end = 2052, m.h_total = 2200;
  m.v_display = 1080, m.v_sync_start = 1084, m.v_sync_end = 1089, m.v_total = 1125;
  // Fills the crtc_ copies of the timings, which start as zero. Driver code that programs or
  // adjusts hardware timing reads those copies, so a mode without this step would describe an
  // empty raster.
  orv::drm_mode_set_crtc_timings(&m, 0);
  return m;
}

int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

}  // namespace bios_display_test

using bios_display_test::BiosDisplay;
using bios_display_test::Bytes;
namespace bdt = bios_display_test;

// Runs a mode set on CRTC 1 with PLL 1 and reads the latched registers back. Using index 1 for
// both, and checking that index 0 is untouched, catches code that ignores the ids it is given.
TEST_F(BiosDisplay, mode_set_latches_crtc_timing_and_pll_dividers_into_the_registers) {
  boot();
  namespace r = orv::regs;
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_HDMIA, orv::ATOM_DEVICE_DFP1_SUPPORT, 1);
  con->audio = 0;   // DVI
  orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, orv::ATOM_DEVICE_DFP1_SUPPORT);
  orv::zeduve_crtc* c = crtc(1, 1, enc, con);
  const orv::drm_display_mode m = bdt::mode_1080p();
  run([&] {
    // The preparation comes first because it works out the adjusted clock and depth that set_pll
    // then turns into dividers.
    orv::zeduve_atomrom_crtc_prepare_pll(c, &m);
    orv::zeduve_atomrom_crtc_set_pll(c, &m);
    orv::zeduve_atomrom_crtc_set_dtd_timing(c, &m);
    orv::zeduve_atomrom_crtc_enable(c, 1);
  });
  // Each register holds two 16-bit fields, and blanking and sync are stored as differences, not
  // positions. Horizontally 2200 - 1920 = 280 blank, 2008 - 1920 = 88 sync offset and 2052 - 2008
  // = 44 sync width; vertically 1125 - 1080 = 45, 1084 - 1080 = 4 and 1089 - 1084 = 5.
  EXPECT_EQ(reg(r::bios_crtc_reg(1, r::BIOS_CRTC_H_ACTIVE)), 1920u | 280u << 16);
  EXPECT_EQ(reg(r::bios_crtc_reg(1, r::BIOS_CRTC_V_ACTIVE)), 1080u | 45u << 16);
  EXPECT_EQ(reg(r::bios_crtc_reg(1, r::BIOS_CRTC_H_SYNC)), 88u | 44u << 16);
  EXPECT_EQ(reg(r::bios_crtc_reg(1, r::BIOS_CRTC_V_SYNC)), 4u | 5u << 16);
  EXPECT_TRUE(reg(r::bios_crtc_reg(1, r::BIOS_CRTC_CONTROL)) & r::BIOS_CRTC_CONTROL_ENABLE);
  EXPECT_FALSE(reg(r::bios_crtc_reg(0, r::BIOS_CRTC_CONTROL)) & r::BIOS_CRTC_CONTROL_ENABLE);
  // The PLL's output from the latched dividers is the mode's clock.
  const uint32_t fb = reg(r::bios_ppll_reg(1, r::BIOS_PPLL_FB_DIV));
  // The register holds the fractional feedback divider in millionths. Dividing by 100000 leaves
  // tenths, so 500000 becomes 5 and counts as 0.5 in the formula below.
  const uint32_t frac = reg(r::bios_ppll_reg(1, r::BIOS_PPLL_FRAC)) / 100000;
  const uint32_t ref = reg(r::bios_ppll_reg(1, r::BIOS_PPLL_REF_POST)) & 0xFFFF;
  const uint32_t post = reg(r::bios_ppll_reg(1, r::BIOS_PPLL_REF_POST)) >> 16;
  // Both dividers must be non-zero before the division below; a PLL that was never programmed
  // fails here rather than producing an infinite clock.
  ASSERT_TRUE(ref && post);
  // The reference is 27 MHz, written as 2700 in units of 10 kHz. A feedback divider of 55.0 with
  // ref x post = 10, for instance, gives 2700 x 55 / 10 = 14850, or 148.5 MHz. The check allows
  // half a percent because the dividers are found by search and need not hit the clock exactly.
  const double out = 2700.0 * (fb + frac / 10.0) / (ref * post);   // 10 kHz
  EXPECT_NEAR(out, 14850.0, 14850.0 * 0.005);
  EXPECT_EQ(reg(r::bios_ppll_reg(1, r::BIOS_PPLL_CLOCK)), 14850u);
  // The control word packs four bytes: the enable, the CRTC that owns the PLL, the encoder mode,
  // and at the top the depth code that the 12-bit HDMI case checks.
  const uint32_t cntl = reg(r::bios_ppll_reg(1, r::BIOS_PPLL_CNTL));
  EXPECT_EQ(cntl & 0xFF, r::BIOS_PPLL_CNTL_ENABLE);
  EXPECT_EQ((cntl >> 8) & 0xFF, 1u);                                  // CRTC 1
  EXPECT_EQ((cntl >> 16) & 0xFF, uint32_t(orv::ATOM_ENCODER_MODE_DVI));
  EXPECT_EQ(reg(r::bios_ppll_reg(0, r::BIOS_PPLL_CNTL)), 0u);
}

// Deep colour on HDMI sends more bits per pixel over the same three channels, so the link clock
// rises by bpc / 8. The case follows that factor from the connector's depth through the adjustment
// table to the PLL registers.
TEST_F(BiosDisplay, hdmi_at_12_bpc_asks_the_adjustment_for_one_and_a_half_times_the_clock) {
  boot();
  namespace r = orv::regs;
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_HDMIA, orv::ATOM_DEVICE_DFP1_SUPPORT, 1);
  con->audio = 1;   // HDMI
  con->base.display_info.bpc = 12;
  // The sink's limit has to lie above the deep-colour clock of 222750 kHz; with a lower limit 12
  // bits could not be sent at this mode and the expected depth would not hold.
  con->base.display_info.max_tmds_clock = 340000;
  // Static, because the connector holds a raw pointer into these bytes and not a copy.
  static const Bytes hdmi_edid = sim::fixtures::edid_hdmi_tv();
  con->edid = reinterpret_cast<orv::edid*>(const_cast<orv::u8*>(hdmi_edid.data()));
  // A module-wide setting, not a field of the device. It is put back at the end of the test, since
  // later tests expect deep colour to be off.
  orv::zeduve_deep_color = 1;
  orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, orv::ATOM_DEVICE_DFP1_SUPPORT);
  orv::zeduve_crtc* c = crtc(0, 0, enc, con);
  const orv::drm_display_mode m = bdt::mode_1080p();
  run([&] {
    EXPECT_EQ(orv::zeduve_atomrom_crtc_prepare_pll(c, &m), 0);
    orv::zeduve_atomrom_crtc_set_pll(c, &m);
  });
  EXPECT_EQ(c->bpc, 12);
  // There is no break in the loop, so the last adjustment call is the one examined. Its address
  // stays valid because nothing runs between the loop and the checks that could grow the call log.
  const sim::BiosDisplay::Call* adjust = nullptr;
  for (const auto& k : bd().calls)
    if (k.table == 17) adjust = &k;
  ASSERT_NE(adjust, nullptr);
  EXPECT_EQ(adjust->ps[0] | adjust->ps[1] << 8, 22275);   // 148500 x 3 / 2, in 10 kHz
  EXPECT_EQ(adjust->ps[2], orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY);
  EXPECT_EQ(adjust->ps[3], orv::ATOM_ENCODER_MODE_HDMI);
  EXPECT_EQ(adjust->ps[4] & 0x20, 0x20);   // coherent DFP
  EXPECT_EQ(c->adjusted_clock, 222750u);
  // The PLL programmed at the deep-colour clock with the 12-bit code.
  EXPECT_EQ(reg(r::bios_ppll_reg(0, r::BIOS_PPLL_CLOCK)), 22275u);
  EXPECT_EQ(reg(r::bios_ppll_reg(0, r::BIOS_PPLL_CNTL)) >> 24, 0x8u);
  con->edid = nullptr;
  orv::zeduve_deep_color = 0;
}

// Takes a DisplayPort path through fixup, enable, loss of link and disable. The action sequence is
// checked at both ends only, because the number of training steps in between depends on the sink.
TEST_F(BiosDisplay, displayport_enable_and_disable_run_their_tables_in_order) {
  boot();
  bdt::load_sink(bd().sink(0));
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP2_SUPPORT, 0);
  orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY1, orv::ATOM_DEVICE_DFP2_SUPPORT, 2);
  crtc(0, 0, enc, con);
  orv::drm_display_mode m = bdt::mode_1080p();
  orv::drm_display_mode adjusted = m;
  enc->pixel_clock = 148500;
  run([&] {
    // The sink type comes first, since the link configuration leaves rate and lanes alone for a
    // sink that is neither DisplayPort nor eDP. The DPCD must be read before the fixup, which
    // chooses the link from the cached capabilities.
    con->con_priv->dp_sink_type = orv::zeduve_atomrom_dp_get_sinktype(con);
    ASSERT_EQ(orv::zeduve_atomrom_dp_get_dpcd(con), 0);
    EXPECT_TRUE(orv::zeduve_atomrom_encoder_mode_fixup(&enc->base, &m, &adjusted));
  });
  EXPECT_EQ(con->con_priv->dp_sink_type, orv::CONNECTOR_OBJECT_ID_DISPLAYPORT);
  // Four lanes at 162000 carry 4 x 162000 x 8 / 24 = 216000 kHz of 24-bit pixels, enough for
  // 148500. Two lanes at 270000 would carry 180000 and also fit, but the lower rate is preferred
  // over fewer lanes.
  EXPECT_EQ(con->con_priv->dp_lane_count, 4);
  EXPECT_EQ(con->con_priv->dp_clock, 162000);
  const size_t before = bd().calls.size();
  run([&] { orv::zeduve_atomrom_encoder_dpms(&enc->base, orv::DRM_MODE_DPMS_ON); });
  auto on = encoder_calls(before);
  // Guards the indexing below: the first four and the last two entries are read, and a shorter
  // list would be read out of bounds.
  ASSERT_GE(on.size(), 6u);
  using P = std::pair<uint32_t, uint8_t>;
  EXPECT_EQ(on[0], P(4, 0x0F));
  EXPECT_EQ(on[1], P(4, 0x10));
  EXPECT_EQ(on[2], P(76, 1));
  EXPECT_EQ(on[3], P(4, 0x08));   // training starts
  EXPECT_EQ(on[on.size() - 2], P(4, 0x0B));
  EXPECT_EQ(on.back(), P(4, 0x0D));
  const sim::BiosDisplay::Dig& d = bd().dig[2];
  EXPECT_TRUE(d.set_up && d.video_on);
  EXPECT_EQ(d.lanes, 4u);
  EXPECT_EQ(d.link_rate, 162000u);
  EXPECT_EQ(d.mode, uint32_t(orv::ATOM_ENCODER_MODE_DP));
  EXPECT_TRUE(bd().uniphy[2].enabled);   // UNIPHY1 link A
  EXPECT_EQ(bd().uniphy[2].dig_mask, 1u << 2);
  sim::DpSink& s = bd().sink(0);
  // The sink must have been told the same link the source drives: rate code 0x06 is 6 x 270 MHz =
  // 1.62 GHz, and 0x84 is four lanes with enhanced framing. Training pattern 0 shows that training
  // ended, and power state 1 means D0.
  EXPECT_EQ(s.dpcd[0x100], 0x06);
  EXPECT_EQ(s.dpcd[0x101], 0x84);
  EXPECT_EQ(s.dpcd[0x107], 0x10);
  EXPECT_EQ(s.dpcd[0x102], 0x00);
  EXPECT_EQ(s.dpcd[0x600], 1);
  EXPECT_FALSE(con->con_priv->edp_on);   // no panel power on a DisplayPort connector
  EXPECT_FALSE(bd().panel_power);
  EXPECT_FALSE(orv::zeduve_atomrom_dp_needs_link_train(con));
  // Clears the status byte of lanes 0 and 1 in the sink. The next check must fetch the status over
  // AUX to notice, so a cached copy would make it fail.
  s.dpcd[0x202] = 0;   // the sink lost its lanes
  run([&] { EXPECT_TRUE(orv::zeduve_atomrom_dp_needs_link_train(con)); });

  const size_t mid = bd().calls.size();
  run([&] { orv::zeduve_atomrom_encoder_dpms(&enc->base, orv::DRM_MODE_DPMS_OFF); });
  // The order is part of the rule: the video stream stops first and the transmitter is switched
  // off after it. The whole list is compared, so an extra table run would fail as well.
  EXPECT_EQ(encoder_calls(mid), (std::vector<P>{P(4, 0x0C), P(76, 0)}));
  EXPECT_FALSE(bd().dig[2].video_on);
  EXPECT_FALSE(bd().uniphy[2].enabled);
  EXPECT_EQ(s.dpcd[0x600], 2);   // the sink went to D3
}

// With dig_encoder at -1 the enable, the disable and the drive-level setup must all return before
// running a table. Initialisation is the exception, because it addresses the transmitter and needs
// no DIG block.
TEST_F(BiosDisplay, an_encoder_without_a_dig_block_gets_only_transmitter_init) {
  boot();
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_HDMIA, orv::ATOM_DEVICE_DFP1_SUPPORT, 1);
  orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, orv::ATOM_DEVICE_DFP1_SUPPORT, -1);
  crtc(0, 0, enc, con);
  run([&] {
    orv::zeduve_atomrom_encoder_dpms(&enc->base, orv::DRM_MODE_DPMS_ON);
    orv::zeduve_atomrom_encoder_dpms(&enc->base, orv::DRM_MODE_DPMS_OFF);
    orv::zeduve_atomrom_encoder_setup_dig_transmitter(&enc->base, orv::ATOM_TRANSMITTER_ACTION_SETUP_VSEMPH, 0, 1);
  });
  EXPECT_TRUE(encoder_calls().empty());
  run([&] { orv::zeduve_atomrom_encoder_init_dig(adev.get()); });
  using P = std::pair<uint32_t, uint8_t>;
  // The log is read from its start. That is possible because the check before it proved that no
  // encoder table had run up to this point.
  EXPECT_EQ(encoder_calls(), (std::vector<P>{P(76, 7)}));
  EXPECT_TRUE(bd().uniphy[0].initialised);
}

// Panel power-on is followed by a wait for the hot-plug pin. The wait is bounded, and its failure
// is reported to the caller but must not stop the rest of an enable.
TEST_F(BiosDisplay, edp_power_on_waits_for_the_panel_pin_and_the_enable_goes_on_without_it) {
  boot();
  bdt::load_sink(bd().sink(2));
  bd().sink_type[2] = 20;
  // The pin the model raises must be the pin given to the connector below; with two different
  // numbers the driver would watch a pin that never moves.
  bd().panel_hpd = 3;
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_eDP, orv::ATOM_DEVICE_LCD1_SUPPORT, 2, 3);
  orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, orv::ATOM_DEVICE_LCD1_SUPPORT);
  crtc(0, 0, enc, con);
  struct Case {
    const char* name;
    bool never;
    bool want;
    uint64_t min_ms, max_ms;
  };
  const Case cases[] = {{"pin rises after 20 ms", false, true, 20, 25}, {"pin never rises", true, false, 300, 320}};
  for (const Case& k : cases) {
    bd().hpd_never_rises = k.never;
    bd().panel_power = false;
    // Starts as the opposite of the expected answer, so a call that never ran cannot pass.
    bool ok = !k.want;
    bdt::hpd_polls = 0;
    // Time is the simulated machine's clock, so the bounds are exact enough to tell one wait from
    // another. A dead pin is polled 300 times in about 300 ms, which is one poll per millisecond,
    // and a pin that rises ends the wait after some 20 ms.
    const uint64_t t0 = machine.now_ns();
    run([&] { ok = orv::zeduve_atomrom_encoder_set_edp_panel_power(&con->base, orv::ATOM_TRANSMITTER_ACTION_POWER_ON); });
    const uint64_t ms = (machine.now_ns() - t0) / 1000000;
    EXPECT_EQ(ok, k.want) << k.name;
    EXPECT_GE(ms, k.min_ms) << k.name;
    EXPECT_LE(ms, k.max_ms) << k.name;
    // Holds in both cases: a time-out concerns the missing confirmation and does not take back the
    // power that the table switched on.
    EXPECT_TRUE(bd().panel_power) << k.name;
    if (k.never) EXPECT_EQ(bdt::hpd_polls, 300);
  }
  // A whole enable with a dead pin still turns the transmitter on.
  bd().panel_power = false;
  run([&] {
    con->con_priv->dp_sink_type = orv::zeduve_atomrom_dp_get_sinktype(con);
    ASSERT_EQ(orv::zeduve_atomrom_dp_get_dpcd(con), 0);
    // The link is set by hand, as no mode fixup runs here. One lane at 270000 is a valid link for
    // the sink loaded above, and the pin is still dead from the last case.
    con->con_priv->dp_lane_count = 1;
    con->con_priv->dp_clock = 270000;
    orv::zeduve_atomrom_encoder_dpms(&enc->base, orv::DRM_MODE_DPMS_ON);
  });
  EXPECT_TRUE(con->con_priv->edp_on);
  EXPECT_TRUE(bd().uniphy[0].enabled);
  EXPECT_TRUE(bd().dig[0].video_on);
  run([&] {
    EXPECT_TRUE(orv::zeduve_atomrom_encoder_set_edp_panel_power(&con->base, orv::ATOM_TRANSMITTER_ACTION_POWER_OFF));
  });
  EXPECT_FALSE(bd().panel_power);
  // Without a way to sense the pin, power-on cannot be confirmed.
  bd().hpd_never_rises = false;
  // With no callback table there is nothing to poll. The answer must be false at once, and the
  // bound of 5 ms proves that the 300 ms wait was skipped.
  adev->mode_info.funcs = nullptr;
  const uint64_t t0 = machine.now_ns();
  run([&] {
    EXPECT_FALSE(orv::zeduve_atomrom_encoder_set_edp_panel_power(&con->base, orv::ATOM_TRANSMITTER_ACTION_POWER_ON));
  });
  EXPECT_LT(machine.now_ns() - t0, 5000000u);
  // Other connectors and actions are not the panel's: true at once.
  orv::zeduve_connector* dp = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP1_SUPPORT, 1);
  const size_t before = bd().calls.size();
  run([&] {
    EXPECT_TRUE(orv::zeduve_atomrom_encoder_set_edp_panel_power(&dp->base, orv::ATOM_TRANSMITTER_ACTION_POWER_ON));
    EXPECT_TRUE(orv::zeduve_atomrom_encoder_set_edp_panel_power(&con->base, orv::ATOM_TRANSMITTER_ACTION_ENABLE));
  });
  // An unchanged call count shows that both calls returned early. The first fails the test for an
  // eDP connector, the second the test for a power action.
  EXPECT_EQ(bd().calls.size(), before);
}

// Analogue and external digital encoders have tables of their own and are not driven through the
// DIG block. The same encoders then serve for three lookups: which transmitter table runs, which
// ids count as digital, and the depth code.
TEST_F(BiosDisplay, dpms_of_dac_and_dvo_encoders_and_which_are_digital) {
  boot();
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_VGA, orv::ATOM_DEVICE_CRT1_SUPPORT, 1);
  orv::zeduve_encoder* dac = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC1, orv::ATOM_DEVICE_CRT1_SUPPORT, -1);
  orv::zeduve_encoder* dvo = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DVO1, orv::ATOM_DEVICE_DFP1_SUPPORT, -1);
  orv::zeduve_encoder* lvtma = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_LVTMA, orv::ATOM_DEVICE_DFP2_SUPPORT);
  crtc(0, 0, dac, con);
  run([&] { orv::zeduve_atomrom_encoder_dpms(&dac->base, orv::DRM_MODE_DPMS_ON); });
  EXPECT_TRUE(bd().dac_enabled[0]);
  EXPECT_FALSE(bd().dvo_enabled);
  run([&] { orv::zeduve_atomrom_encoder_dpms(&dvo->base, orv::DRM_MODE_DPMS_ON); });
  EXPECT_TRUE(bd().dvo_enabled);
  EXPECT_EQ(bd().calls.back().table, 8u);
  run([&] {
    // Standby must switch the DAC off just as a full off does; there is no in-between state for
    // this encoder.
    orv::zeduve_atomrom_encoder_dpms(&dac->base, orv::DRM_MODE_DPMS_STANDBY);
    orv::zeduve_atomrom_encoder_dpms(&dvo->base, orv::DRM_MODE_DPMS_OFF);
  });
  EXPECT_FALSE(bd().dac_enabled[0]);
  EXPECT_FALSE(bd().dvo_enabled);
  // The DVO and LVTMA transmitters have their own tables.
  size_t before = bd().calls.size();
  run([&] { orv::zeduve_atomrom_encoder_setup_dig_transmitter(&dvo->base, orv::ATOM_TRANSMITTER_ACTION_ENABLE, 0, 0); });
  EXPECT_EQ(bd().calls.size(), before);   // no DIG block
  // The DVO encoder was created without a DIG block, and the call before this one ran nothing for
  // that reason. Assigning block 0 shows that the block was the condition, not the encoder's type.
  static_cast<orv::zeduve_encoder_atom_dig*>(dvo->enc_priv)->dig_encoder = 0;
  run([&] {
    orv::zeduve_atomrom_encoder_setup_dig_transmitter(&dvo->base, orv::ATOM_TRANSMITTER_ACTION_ENABLE, 0, 0);
    orv::zeduve_atomrom_encoder_setup_dig_transmitter(&lvtma->base, orv::ATOM_TRANSMITTER_ACTION_ENABLE, 0, 0);
    orv::zeduve_atomrom_encoder_setup_dig_transmitter(&dac->base, orv::ATOM_TRANSMITTER_ACTION_ENABLE, 0, 0);
  });
  // Three calls but two table runs: the DAC has no transmitter, so its call is ignored. The
  // assertion also guards the two indexed reads below.
  ASSERT_EQ(bd().calls.size(), before + 2);
  EXPECT_EQ(bd().calls[before].table, 26u);
  EXPECT_EQ(bd().calls[before + 1].table, 77u);
  EXPECT_TRUE(bd().lvtma.enabled);
  // Digital encoders: the DVO and the UNIPHY group.
  struct Case {
    uint32_t id;
    bool digital;
  };
  for (const Case& k : {Case{20, true}, Case{30, true}, Case{32, true}, Case{33, true}, Case{37, true},
                        Case{21, false}, Case{31, false}, Case{2, false}}) {
    dac->encoder_id = k.id;
    EXPECT_EQ(orv::zeduve_atomrom_encoder_is_digital(&dac->base), k.digital) << k.id;
  }
  // The bits-per-colour code of the CRTC's depth.
  orv::zeduve_crtc* c = crtcs.back().get();
  // Pairs of depth and code. The listed depths 0, 6, 8, 10, 12 and 16 map to 0 through 5, and any
  // other value, such as 7, 17 or -1, falls back to 2, the code of 8 bits. An encoder with no CRTC
  // gets the same fallback.
  const int codes[][2] = {{0, 0}, {6, 1}, {8, 2}, {10, 3}, {12, 4}, {16, 5}, {7, 2}, {17, 2}, {-1, 2}};
  for (const auto& k : codes) {
    c->bpc = k[0];
    EXPECT_EQ(orv::zeduve_atomrom_encoder_get_bpc(&dac->base), k[1]) << k[0];
  }
  dac->base.crtc = nullptr;
  EXPECT_EQ(orv::zeduve_atomrom_encoder_get_bpc(&dac->base), 2);
}

// The table reports its finding in per-device bits of scratch register 0. Each case therefore
// seeds the register with bits of other devices, and a detection that looks at the wrong ones
// gives the wrong answer.
TEST_F(BiosDisplay, dac_load_detection_reads_what_the_table_left_in_scratch_0) {
  boot();
  struct Case {
    const char* name;
    // The encoder and the connector each carry a device mask, and detection needs an analogue
    // device on both sides. `loads` is what the model pretends to find plugged in, and the last
    // two fields are the bytes expected in the parameter block.
    uint32_t encoder_id, encoder_devices, connector_devices, loads;
    int want;
    uint8_t dac, tv_byte;
  };
  const uint32_t CRT1 = orv::ATOM_DEVICE_CRT1_SUPPORT, CRT2 = orv::ATOM_DEVICE_CRT2_SUPPORT,
                 TV1 = orv::ATOM_DEVICE_TV1_SUPPORT, CV = orv::ATOM_DEVICE_CV_SUPPORT;
  const Case cases[] = {
      {"CRT1 with a load", 21, CRT1, CRT1, CRT1, orv::connector_status_connected, 0, 0},
      {"CRT1 without", 21, CRT1, CRT1, 0, orv::connector_status_disconnected, 0, 0},
      {"CRT2 on DAC B", 22, CRT2, CRT2, CRT2, orv::connector_status_connected, 1, 0},
      {"TV1 on DAC B", 22, TV1, TV1, TV1, orv::connector_status_connected, 1, 1},
      {"CV without", 22, CV, CV, 0, orv::connector_status_disconnected, 1, 1},
  };
  for (const Case& k : cases) {
    // Every round needs a device with one connector and one encoder. Clearing the vectors destroys
    // nodes that are still linked, so the list heads must be reinitialised before anything is
    // added again.
    connectors.clear();
    encoders.clear();
    orv::INIT_LIST_HEAD(&orv::adev_to_drm(adev.get())->mode_config.connector_list);
    orv::INIT_LIST_HEAD(&orv::adev_to_drm(adev.get())->mode_config.encoder_list);
    orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_VGA, k.connector_devices, 1);
    orv::zeduve_encoder* enc = encoder(k.encoder_id, k.encoder_devices);
    bd().loads = k.loads;
    // What detection of the other devices left stays in scratch 0.
    gpu->regs().poke(4 * orv::regs::mmBIOS_SCRATCH_0, 0x3333 & ~(k.connector_devices == CRT1 ? 0x3u : 0x0u) &
                                                          ~(k.connector_devices == CRT2 ? 0x300u : 0x0u));
    // TV and component video replace the seed with 0x303, which marks both CRTs as present and
    // leaves the fields of the tested devices clear.
    if (k.connector_devices == CV || k.connector_devices == TV1)
      gpu->regs().poke(4 * orv::regs::mmBIOS_SCRATCH_0, 0x303);
    int got = 0;
    const size_t before = bd().calls.size();
    run([&] { got = orv::zeduve_atomrom_encoder_dac_detect(&enc->base, &con->base); });
    EXPECT_EQ(got, k.want) << k.name;
    ASSERT_EQ(bd().calls.size(), before + 1) << k.name;
    const Bytes& ps = bd().calls.back().ps;
    // The device mask is a 16-bit little-endian word at the start of the block. Byte 2 picks DAC A
    // or B from the encoder's id, and byte 3 is set for the TV and component devices only.
    EXPECT_EQ(ps[0] | ps[1] << 8, int(k.connector_devices)) << k.name;
    EXPECT_EQ(ps[2], k.dac) << k.name;
    EXPECT_EQ(ps[3], k.tv_byte) << k.name;
  }
  // An encoder that serves no analogue device runs nothing and cannot tell.
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_VGA, CRT1, 1);
  // A digital encoder paired with a VGA connector: no device qualifies for load detection, so the
  // result is unknown rather than disconnected, and no table may run.
  orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, orv::ATOM_DEVICE_DFP1_SUPPORT);
  const size_t before = bd().calls.size();
  int got = 0;
  const std::string log = on_board([&] { got = orv::zeduve_atomrom_encoder_dac_detect(&enc->base, &con->base); });
  EXPECT_EQ(got, orv::connector_status_unknown);
  EXPECT_EQ(bd().calls.size(), before);
  EXPECT_NE(log.find("detect returned false \n"), std::string::npos) << log;
}

// Load detection behind an external bridge: a digital encoder with a bridge
// in front of a connector that serves CRT1 runs the bridge's table with the
// load-detection action and reads scratch 0 as the DAC detection does;
// without a bridge, or on a connector with no analogue device, it runs
// nothing and cannot tell.
TEST_F(BiosDisplay, load_detection_behind_a_bridge_runs_its_table_and_reads_scratch_0) {
  boot();
  const uint32_t CRT1 = orv::ATOM_DEVICE_CRT1_SUPPORT, DFP1 = orv::ATOM_DEVICE_DFP1_SUPPORT;
  struct Case {
    const char* name;
    uint32_t connector_devices;
    bool bridge;
    uint32_t loads;
    int want;
    bool runs;
  } cases[] = {
      {"bridge, a load", CRT1, true, CRT1, orv::connector_status_connected, true},
      {"bridge, no load", CRT1, true, 0, orv::connector_status_disconnected, true},
      {"no bridge", CRT1, false, CRT1, orv::connector_status_unknown, false},
      {"no analogue device", DFP1, true, CRT1, orv::connector_status_unknown, false},
  };
  for (const Case& k : cases) {
    connectors.clear();
    encoders.clear();
    orv::INIT_LIST_HEAD(&orv::adev_to_drm(adev.get())->mode_config.connector_list);
    orv::INIT_LIST_HEAD(&orv::adev_to_drm(adev.get())->mode_config.encoder_list);
    orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_VGA, k.connector_devices, 1);
    orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, CRT1 | DFP1);
    // The driver finds the bridge by walking the encoder list for an external encoder that shares
    // a device with the internal one. Both serve CRT1 here, and is_ext_encoder marks which of them
    // is the bridge.
    if (k.bridge) encoder(orv::ENCODER_OBJECT_ID_TAZURO, CRT1)->is_ext_encoder = true;
    bd().loads = k.loads;
    gpu->regs().poke(4 * orv::regs::mmBIOS_SCRATCH_0, 0x3330);   // the other devices' bits stay
    bd().external_actions.clear();
    int got = 0;
    run([&] { got = orv::zeduve_atomrom_encoder_dig_detect(&enc->base, &con->base); });
    EXPECT_EQ(got, k.want) << k.name;
    // Exactly one run with the load-detection action is expected, or none at all. A missing bridge
    // and a connector without CRT1 must both stop before the table, even though the model has a
    // load ready to report.
    EXPECT_EQ(bd().external_actions, k.runs ? std::vector<uint8_t>{0x12} : std::vector<uint8_t>{}) << k.name;
    EXPECT_EQ(reg(orv::regs::mmBIOS_SCRATCH_0) & ~0x3u, 0x3330u) << k.name;
  }
}

// A parameter block shorter than its table's layout: the table reads zeros
// past its end and writes nothing there.  The transmitter enable of PHY 2
// on 4 lanes is cut before its DIG byte (8), the storage just past the
// block holding 0xFF for a read beyond its end to take; the PLL adjustment
// gets an empty block.
TEST_F(BiosDisplay, a_block_shorter_than_its_table_is_read_and_written_within_its_end) {
  boot();
  // The vector is filled at nine bytes and then shrunk. Shrinking does not reallocate, so the byte
  // behind the new end still holds 0xFF, and a read past the end would show up as a DIG mask that
  // is not zero.
  Bytes ps(9, 0xFF);
  ps.resize(8);
  ps[2] = 2, ps[3] = 1, ps[4] = 4, ps[5] = ps[6] = ps[7] = 0;
  ASSERT_TRUE(bd().run(76, ps, {}, nullptr));
  const sim::BiosDisplay::Transmitter& t = bd().uniphy[2];
  EXPECT_TRUE(t.enabled);
  EXPECT_EQ(t.lanes, 4u);
  EXPECT_EQ(t.dig_mask, 0u);
  Bytes none;
  // An empty block is the extreme case: every parameter reads as zero, the run still succeeds, and
  // the block must not grow.
  EXPECT_TRUE(bd().run(17, none, {}, nullptr));
  EXPECT_TRUE(none.empty());
}

// Connection state is mirrored into three scratch registers, with bits for each device that is
// active on the encoder and served by the connector. DFP1 is in the encoder's mask alone, so its
// bits must not appear.
TEST_F(BiosDisplay, bios_scratch_registers_follow_connection_per_device) {
  boot();
  namespace r = orv::regs;
  const uint32_t dev = orv::ATOM_DEVICE_CRT1_SUPPORT | orv::ATOM_DEVICE_DFP3_SUPPORT;
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_DVII, dev, 1);
  orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, dev | orv::ATOM_DEVICE_DFP1_SUPPORT);
  enc->active_device = dev;
  gpu->regs().poke(4 * r::mmBIOS_SCRATCH_0, 0x1);   // CRT1 mono from before
  gpu->regs().poke(4 * (r::mmBIOS_SCRATCH_0 + 3), 0);
  gpu->regs().poke(4 * (r::mmBIOS_SCRATCH_0 + 6), 0x40000000);   // a bit of no device here stays
  run([&] { orv::zeduve_atomrom_encoder_set_bios_scratch_regs(&con->base, &enc->base, true); });
  // CRT1 contributes 0x2 beside the 0x1 that was there before, and DFP3 contributes 0x200000. Bits
  // are merged into the register, not written over it, which the foreign bit kept in register 6
  // shows as well.
  EXPECT_EQ(reg(r::mmBIOS_SCRATCH_0), 0x1u | 0x2u | 0x200000u);
  EXPECT_EQ(reg(r::mmBIOS_SCRATCH_0 + 3), 0x1u | 0x200u);
  EXPECT_EQ(reg(r::mmBIOS_SCRATCH_0 + 6), 0x40000000u | 0x10000u | 0x2000000u);
  const std::string log =
      on_board([&] { orv::zeduve_atomrom_encoder_set_bios_scratch_regs(&con->base, &enc->base, false); });
  EXPECT_EQ(reg(r::mmBIOS_SCRATCH_0), 0u);   // CRT1 clears both of its bits
  EXPECT_EQ(reg(r::mmBIOS_SCRATCH_0 + 3), 0u);
  EXPECT_EQ(reg(r::mmBIOS_SCRATCH_0 + 6), 0x40000000u);
  EXPECT_LT(log.find("CRT1 disconnected\n"), log.find("DFP3 disconnected\n")) << log;
}

// Checks the four header bytes that precede each AUX payload. Bytes 0 and 1 are the low 16 address
// bits; byte 2 has the request in its high nibble and address bits 16 to 19 in its low one. A
// native write to 0x10103 becomes 03 01 81.
TEST_F(BiosDisplay, aux_requests_carry_their_header_and_payload) {
  boot();
  bdt::load_sink(bd().sink(0));
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP2_SUPPORT, 0);
  orv::drm_dp_aux* aux = &con->ddc_bus->aux;
  bd().sink(0).attach_i2c(0x50, &gpu->ddc(0).eeprom.data_slave);
  struct Case {
    const char* name;
    uint8_t request;
    uint32_t address;
    Bytes payload;   // written bytes; for a read its size in zeros
    Bytes header;
    long want;
    orv::u8 reply = 0;
  };
  // Byte 3 is the transmit length shifted by four, combined with the payload size minus one. A
  // 16-byte read sends just the header: 4 << 4 | 15 = 0x4F. A 3-byte write sends 7 bytes: 0x72. A
  // 16-byte write sends 20, and 20 << 4 cut to a byte is 0x40, so it also gives 0x4F. An
  // address-only request counts three bytes and has no size: 0x30.
  const Case cases[] = {
      {"16-byte native read", orv::DP_AUX_NATIVE_READ, 0x000, Bytes(16, 0), {0x00, 0x00, 0x90, 0x4F}, 16},
      {"1-byte native write of 0x600", orv::DP_AUX_NATIVE_WRITE, 0x600, {0x01}, {0x00, 0x06, 0x80, 0x50}, 1},
      // No device answers at 0x50 on this line: the sink NACKs.
      {"address-only I2C write", orv::DP_AUX_I2C_WRITE | orv::DP_AUX_I2C_MOT, 0x50, {}, {0x50, 0x00, 0x40, 0x30}, 0,
       orv::DP_AUX_I2C_REPLY_NACK},
      {"3-byte native write at 0x10103", orv::DP_AUX_NATIVE_WRITE, 0x10103, {1, 2, 3}, {0x03, 0x01, 0x81, 0x72}, 3},
      {"16-byte native write", orv::DP_AUX_NATIVE_WRITE, 0x300,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {0x00, 0x03, 0x80, 0x4F}, 16},
  };
  for (const Case& k : cases) {
    // A copy, because a read stores the reply through msg.buffer and the case table is const.
    Bytes buf = k.payload;
    orv::drm_dp_aux_msg msg = {};
    msg.address = k.address;
    msg.request = k.request;
    msg.buffer = buf.data();
    msg.size = buf.size();
    long got = 0;
    run([&] { got = orv::zeduve_atomrom_dp_aux_transfer(aux, &msg); });
    EXPECT_EQ(got, k.want) << k.name;
    EXPECT_EQ(msg.reply, k.reply) << k.name;
    const Bytes& fb = bd().calls.back().fb;
    ASSERT_EQ(bd().calls.back().table, 78u);
    EXPECT_EQ(Bytes(fb.begin(), fb.begin() + 4), k.header) << k.name;
    // Bit 0 of the request marks a read. Only writes have payload bytes behind the header, so only
    // they are compared.
    if (!(k.request & 1))
      EXPECT_EQ(Bytes(fb.begin() + 4, fb.begin() + 4 + long(k.payload.size())), k.payload) << k.name;
    const Bytes& ps = bd().calls.back().ps;
    // The first two words of the parameter block are fixed offsets for request and reply, and 20
    // is the scratch byte from which replies are taken. It lies beyond the header and sixteen
    // payload bytes, so a request never overlaps its reply.
    EXPECT_EQ(ps[0] | ps[1] << 8, 4) << k.name;
    EXPECT_EQ(ps[2] | ps[3] << 8, 20) << k.name;
    EXPECT_EQ(ps[4], 0x90) << k.name;   // the bus's line
  }
  // The read brought the sink's DPCD back.
  uint8_t dpcd[3] = {};
  run([&] { EXPECT_EQ(orv::drm_dp_dpcd_read(aux, 0, dpcd, 3), 3); });
  EXPECT_EQ(Bytes(dpcd, dpcd + 3), (Bytes{0x12, 0x0A, 0x84}));
  // 17 bytes are refused before anything runs.
  uint8_t big[17] = {};
  // Sixteen bytes is the most one AUX transaction can carry. A longer message is an error, -E2BIG,
  // and is not split here; callers such as drm_dp_dpcd_read do the splitting.
  orv::drm_dp_aux_msg msg = {0, orv::DP_AUX_NATIVE_READ, 0, big, 17};
  const size_t before = bd().calls.size();
  long got = 0;
  run([&] { got = orv::zeduve_atomrom_dp_aux_transfer(aux, &msg); });
  EXPECT_EQ(got, -7);
  EXPECT_EQ(bd().calls.size(), before);
}

// Separates two kinds of failure. When the channel itself fails, the call returns a negative
// error. When the sink answers with a defer or a nack, the call succeeds with zero bytes and the
// answer goes into msg.reply, where the DP helper decides about a retry.
TEST_F(BiosDisplay, aux_statuses_become_errors_and_reply_codes) {
  boot();
  bdt::load_sink(bd().sink(0));
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP2_SUPPORT, 0);
  orv::zeduve_connector* nothing = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP3_SUPPORT, 4);
  using F = sim::BiosDisplay::AuxFault;
  struct Case {
    const char* name;
    F fault;
    sim::DpSink::Fault sink_fault;
    orv::zeduve_connector* c;
    long want;
    uint8_t reply;
    const char* log;
  };
  const Case cases[] = {
      {"time-out", F::Timeout, sim::DpSink::Fault::kNone, con, -110, 0, nullptr},
      {"flags not zero", F::FlagsNotZero, sim::DpSink::Fault::kNone, con, -5, 0, "dp_aux_ch flags not zero\n"},
      {"error", F::Error, sim::DpSink::Fault::kNone, con, -5, 0, "dp_aux_ch error\n"},
      {"no sink on the channel", F::None, sim::DpSink::Fault::kNone, nothing, -110, 0, nullptr},
      {"native defer", F::None, sim::DpSink::Fault::kNativeDefer, con, 0, 2, nullptr},
      {"native nack", F::None, sim::DpSink::Fault::kNativeNack, con, 0, 1, nullptr},
  };
  for (const Case& k : cases) {
    // Both fault sources are set afresh in each round. A script entry left from the round before
    // would otherwise answer the next request.
    bd().aux_fault = k.fault;
    bd().sink(0).script.clear();
    if (k.sink_fault != sim::DpSink::Fault::kNone) bd().sink(0).add(k.sink_fault);
    uint8_t buf[4] = {};
    // The reply field starts at 0xFF, which is none of the expected codes, so the driver must have
    // stored a reply for the check to pass.
    orv::drm_dp_aux_msg msg = {0, orv::DP_AUX_NATIVE_READ, 0xFF, buf, 4};
    long got = 0;
    const std::string log = on_board([&] { got = orv::zeduve_atomrom_dp_aux_transfer(&k.c->ddc_bus->aux, &msg); });
    EXPECT_EQ(got, k.want) << k.name;
    if (k.want >= 0) EXPECT_EQ(msg.reply, k.reply) << k.name;
    if (k.log) EXPECT_NE(log.find(k.log), std::string::npos) << k.name << "\n" << log;
  }
}

TEST_F(BiosDisplay, aux_without_its_table_fails_instead_of_an_empty_success) {
  // A board whose BIOS lacks table 78: the untouched status byte must not
  // read as an acknowledged, empty reply.
  sim::atom::Image img;
  // The image holds only the GPIO table that the I2C buses are built from. The bus and its AUX
  // channel therefore exist, and what is absent is the command table behind them.
  img.device = 0x1309;
  img.data_tables[10] = sim::fixtures::gpio_i2c_table();
  boot(img.build());
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP2_SUPPORT, 0);
  uint8_t buf[4] = {};
  orv::drm_dp_aux_msg msg = {0, orv::DP_AUX_NATIVE_READ, 0, buf, 4};
  long got = 0;
  run([&] { got = orv::zeduve_atomrom_dp_aux_transfer(&con->ddc_bus->aux, &msg); });
  // The required result is -EIO. A return of 0 would look to the caller like a sink that accepted
  // the request and sent no bytes.
  EXPECT_EQ(got, -5);
}

TEST_F(BiosDisplay, aux_reply_length_of_the_bios_is_cut_to_the_receive_buffer) {
  // A board whose table 78 acknowledges every request with a reply length
  // of 200 bytes and leaves 16 reply bytes at scratch byte 20.
  sim::atom::Code c;
  // Dword 1 of the parameters covers bytes 4 to 7, so 200 << 16 lands in byte 6, where the driver
  // looks for the reply length.
  c.move(sim::atom::ps(1), sim::atom::imm(200u << 16));   // status 0 (ack), length 200
  // Scratch dword 5 starts at byte 20. The values are stored in little-endian order, so the reply
  // begins 11 22 33 44, and the next dword, 0x48372615, continues with 15 26 37 48.
  for (uint8_t i = 0; i < 4; ++i) c.move(sim::atom::fb(uint8_t(5 + i)), sim::atom::imm(0x44332211u + 0x04040404u * i));
  c.eot();
  sim::atom::Image img;
  img.device = 0x1309;
  img.data_tables[10] = sim::fixtures::gpio_i2c_table();
  img.command_tables[78] = c.table(0, 8);
  boot(img.build());
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP2_SUPPORT, 0);
  // The buffer is twice as long as the size given in the message. The four bytes after it are
  // guards: they must keep 0xEE even though the table claims 200 bytes and the scratch buffer has
  // more to copy.
  uint8_t buf[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  orv::drm_dp_aux_msg msg = {0, orv::DP_AUX_NATIVE_READ, 0, buf, 4};
  long got = 0;
  run([&] { got = orv::zeduve_atomrom_dp_aux_transfer(&con->ddc_bus->aux, &msg); });
  EXPECT_EQ(got, 4);
  EXPECT_EQ(Bytes(buf, buf + 8), (Bytes{0x11, 0x22, 0x33, 0x44, 0xEE, 0xEE, 0xEE, 0xEE}));
  // A write has no receive buffer: nothing is copied, the payload size is the answer.
  uint8_t one = 1;
  orv::drm_dp_aux_msg w = {0x600, orv::DP_AUX_NATIVE_WRITE, 0, &one, 1};
  run([&] { got = orv::zeduve_atomrom_dp_aux_transfer(&con->ddc_bus->aux, &w); });
  EXPECT_EQ(got, 1);
  EXPECT_EQ(one, 1);
}

// The parameter block must name the channel by the id in the bus record, which is not the line
// number, and pass the hot-plug pin of the connector. Each round uses another line and pin, so a
// constant in either place fails.
TEST_F(BiosDisplay, aux_requests_name_the_bus_line_and_the_connectors_hot_plug_pin) {
  boot();
  struct Case {
    uint32_t line;
    int hpd;
  };
  for (const Case& k : {Case{0, 4}, Case{1, 2}, Case{3, 0}}) {
    bdt::load_sink(bd().sink(k.line));
    orv::zeduve_connector* con =
        connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP2_SUPPORT, k.line, k.hpd);
    uint8_t rev = 0;
    run([&] { EXPECT_EQ(orv::drm_dp_dpcd_read(&con->ddc_bus->aux, 0, &rev, 1), 1); });
    EXPECT_EQ(rev, 0x12) << k.line;
    ASSERT_EQ(bd().calls.back().table, 78u);
    const Bytes& ps = bd().calls.back().ps;
    EXPECT_EQ(ps[4], con->ddc_bus->rec.i2c_id) << k.line;
    EXPECT_EQ(ps[7], k.hpd) << k.line;
  }
}

// Power control and downstream-port information exist from DPCD 1.1 on. The trace of the sink
// shows whether the driver made the accesses, which the register contents alone could not prove.
TEST_F(BiosDisplay, dpcd_revision_decides_the_power_write_and_downstream_ports) {
  boot();
  struct Case {
    uint8_t rev;
    bool power_write, downstream;
  };
  for (const Case& k : {Case{0x10, false, false}, Case{0x11, true, true}}) {
    // A new sink model gives an empty trace, so the counts below belong to this round only.
    bd().sink(0) = sim::DpSink();
    bdt::load_sink(bd().sink(0), k.rev);
    connectors.clear();
    orv::INIT_LIST_HEAD(&orv::adev_to_drm(adev.get())->mode_config.connector_list);
    orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP2_SUPPORT, 0);
    run([&] {
      EXPECT_EQ(orv::zeduve_atomrom_dp_get_dpcd(con), 0);
      orv::zeduve_atomrom_dp_set_rx_power_state(&con->base, orv::DP_SET_POWER_D0);
    });
    int power = 0, ports = 0;
    for (const auto& t : bd().sink(0).trace) {
      power += t.address == 0x600 && t.request == orv::DP_AUX_NATIVE_WRITE;
      ports += t.address == 0x080 && t.request == orv::DP_AUX_NATIVE_READ;
    }
    EXPECT_EQ(power != 0, k.power_write) << int(k.rev);
    EXPECT_EQ(ports != 0, k.downstream) << int(k.rev);
    EXPECT_EQ(con->con_priv->dpcd[0], k.rev);
    EXPECT_EQ(con->con_priv->downstream_ports[0], k.downstream ? 0x5A : 0) << int(k.rev);
  }
  // A DPCD that does not come back whole leaves revision 0.
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP2_SUPPORT, 5);
  con->con_priv->dpcd[0] = 0x12;
  run([&] { EXPECT_EQ(orv::zeduve_atomrom_dp_get_dpcd(con), -22); });
  EXPECT_EQ(con->con_priv->dpcd[0], 0);
}

// The link search tries rates from low to high and, within each, lane counts from low to high. A
// link fits when lanes x rate x 8 / bits per pixel reaches the mode's clock.
TEST_F(BiosDisplay, link_configuration_takes_the_lowest_rate_that_fits) {
  boot();
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP2_SUPPORT, 0);
  struct Case {
    uint32_t clock;
    uint8_t max_rate, max_lanes;
    int bpc;
    int ret;
    unsigned lanes, rate;
  };
  // Two lanes at 162000 carry 108000 at 24 bpp, too little for 148500, hence the error in the
  // third row. At 533250 kHz, four lanes at 540000 carry 720000 for 24 bpp, 576000 for 30 bpp and
  // 480000 for 36 bpp, so only the last fails. In the final row 162000 gives 144000, just short,
  // which forces 270000.
  const Case cases[] = {
      {148500, 0x0A, 4, 8, 0, 4, 162000},    // 4 x 162000 x 8 / 24 = 216000
      {148500, 0x0A, 2, 8, 0, 2, 270000},
      {148500, 0x06, 2, 8, -22, 0, 0},
      {25175, 0x06, 4, 8, 0, 1, 162000},
      {297000, 0x14, 4, 8, 0, 4, 270000},
      {533250, 0x14, 4, 8, 0, 4, 540000},
      {533250, 0x14, 4, 10, 0, 4, 540000},   // 30 bpp still fits
      {533250, 0x14, 4, 12, -22, 0, 0},
      {148500, 0x14, 0x84, 12, 0, 4, 270000},   // 36 bpp; the enhanced-framing bit is no lane
  };
  // A DisplayPort sink with deep colour on keeps the display's depth.
  con->con_priv->dp_sink_type = orv::CONNECTOR_OBJECT_ID_DISPLAYPORT;
  orv::zeduve_deep_color = 1;
  for (const Case& k : cases) {
    con->base.display_info.bpc = unsigned(k.bpc);
    const uint8_t dpcd[15] = {0x12, k.max_rate, k.max_lanes};
    unsigned lanes = 0, rate = 0;
    // Starts at a value that is neither success nor the expected error, so a call that did not run
    // is noticed.
    int ret = 1;
    run([&] { ret = orv::zeduve_atomrom_dp_get_dp_link_config(&con->base, dpcd, k.clock, &lanes, &rate); });
    EXPECT_EQ(ret, k.ret) << k.clock << " " << int(k.max_rate) << " " << int(k.max_lanes);
    if (!k.ret) {
      EXPECT_EQ(lanes, k.lanes) << k.clock;
      EXPECT_EQ(rate, k.rate) << k.clock;
    }
  }
  orv::zeduve_deep_color = 0;  // the setting is the module's: later tests expect its default
}

// With this bridge the rate is fixed at 270000 and only the lane count is searched, up to what the
// sink allows. The sink's own maximum rate is ignored in both directions.
TEST_F(BiosDisplay, link_configuration_behind_a_vedruz_bridge_stays_at_270000) {
  boot();
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP2_SUPPORT, 0);
  // An external chip that is no DP bridge (SI178) comes first on the list.
  encoder(23u, orv::ATOM_DEVICE_DFP2_SUPPORT)->is_ext_encoder = true;
  orv::zeduve_encoder* bridge = encoder(orv::ENCODER_OBJECT_ID_VEDRUZ, orv::ATOM_DEVICE_DFP2_SUPPORT);
  bridge->is_ext_encoder = true;
  con->con_priv->dp_sink_type = orv::CONNECTOR_OBJECT_ID_DISPLAYPORT;
  struct Case {
    uint32_t clock;
    uint8_t max_rate, max_lanes;
    int ret;
    unsigned lanes;
  };
  // 24 bpp: each lane at 270000 carries 90000 kHz of pixels.
  const Case cases[] = {
      {148500, 0x14, 4, 0, 2},    // without the bridge: 4 lanes at 162000
      {25175, 0x06, 4, 0, 1},     // the sink's lower rate does not lower the bridge's
      {297000, 0x14, 4, 0, 4},
      {533250, 0x14, 4, -22, 0},  // without the bridge: 4 lanes at 540000
      {148500, 0x14, 1, -22, 0},
  };
  for (const Case& k : cases) {
    const uint8_t dpcd[15] = {0x12, k.max_rate, k.max_lanes};
    unsigned lanes = 0, rate = 0;
    int ret = 1;
    run([&] { ret = orv::zeduve_atomrom_dp_get_dp_link_config(&con->base, dpcd, k.clock, &lanes, &rate); });
    EXPECT_EQ(ret, k.ret) << k.clock << " " << int(k.max_lanes);
    if (!k.ret) {
      EXPECT_EQ(lanes, k.lanes) << k.clock;
      EXPECT_EQ(rate, 270000u) << k.clock;
    }
  }
  // A mode no link carries leaves no lanes and no rate behind.
  con->con_priv->dpcd[1] = 0x14;
  // zeduve_atomrom_dp_set_link_config reads the capabilities cached in the connector and takes no
  // DPCD argument, so the test fills that cache. The old lane count and rate are planted to show
  // that a failed search clears them.
  con->con_priv->dpcd[2] = 4;
  con->con_priv->dp_lane_count = 4;
  con->con_priv->dp_clock = 270000;
  orv::drm_display_mode m = bdt::mode_1080p(533250);
  run([&] { orv::zeduve_atomrom_dp_set_link_config(&con->base, &m); });
  EXPECT_EQ(con->con_priv->dp_lane_count, 0);
  EXPECT_EQ(con->con_priv->dp_clock, 0);
  m = bdt::mode_1080p(297000);
  run([&] { orv::zeduve_atomrom_dp_set_link_config(&con->base, &m); });
  EXPECT_EQ(con->con_priv->dp_lane_count, 4);
  EXPECT_EQ(con->con_priv->dp_clock, 270000);
  // A sink that is neither DisplayPort nor eDP keeps what it had.
  con->con_priv->dp_sink_type = 0;
  // The mode is one that would clear the link for a DisplayPort sink. The four lanes that survive
  // come from the 297000 case before it, which proves that the function returned early.
  m = bdt::mode_1080p(533250);
  run([&] { orv::zeduve_atomrom_dp_set_link_config(&con->base, &m); });
  EXPECT_EQ(con->con_priv->dp_lane_count, 4);
}

// Three ways of having no answer, each with a harmless default: no retraining, no special panel
// mode, and no AUX traffic.
TEST_F(BiosDisplay, a_sink_that_does_not_answer_reads_as_no_link_and_no_panel_mode) {
  boot();
  // Line 4 has no sink: every AUX read times out.
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP3_SUPPORT, 4);
  orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, orv::ATOM_DEVICE_DFP3_SUPPORT);
  con->con_priv->dp_lane_count = 2;
  // Starts true so that the expected false has to come from the driver.
  bool needs = true;
  run([&] { needs = orv::zeduve_atomrom_dp_needs_link_train(con); });
  EXPECT_FALSE(needs) << "an unreadable link status asks for no retrain";
  // The bridge matters here. Behind one, a capability byte that was read as zero gives panel mode
  // 0x11, so a failed read must be told apart from a zero, and only the failed read gives 0.
  orv::zeduve_encoder* bridge = encoder(orv::ENCODER_OBJECT_ID_TAZURO, orv::ATOM_DEVICE_DFP3_SUPPORT);
  bridge->is_ext_encoder = true;
  int mode = -1;
  run([&] { mode = orv::zeduve_atomrom_dp_get_panel_mode(&enc->base, &con->base); });
  EXPECT_EQ(mode, 0) << "behind a bridge, an unread capability is no internal panel";
  // A connector without a DDC bus has no AUX channel: the power state is
  // left alone.
  orv::zeduve_connector* bare = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP4_SUPPORT, 4);
  bare->ddc_bus = nullptr;
  // Revision 1.2 would normally allow the power write, so the missing bus is the one reason left
  // for doing nothing. The function must check it before it uses the AUX channel.
  bare->con_priv->dpcd[0] = 0x12;
  const size_t before = bd().calls.size();
  run([&] { orv::zeduve_atomrom_dp_set_rx_power_state(&bare->base, orv::DP_SET_POWER_D0); });
  EXPECT_EQ(bd().calls.size(), before);
}

TEST_F(BiosDisplay, dpcd_logs_the_sink_and_branch_ouis_that_come_back_whole) {
  boot();
  bdt::load_sink(bd().sink(0));
  // Bit 7 of this byte announces OUI support, and the driver reads 0x400 and 0x500 only when it is
  // set. Clearing it later, with the OUI bytes still in place, must silence both log lines.
  bd().sink(0).dpcd[0x007] = 0x80;   // OUI supported
  bd().sink(0).load(0x400, {0x00, 0x1A, 0x2B});
  bd().sink(0).load(0x500, {0x90, 0xCC, 0x24});
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP2_SUPPORT, 0);
  std::string log = on_board([&] { EXPECT_EQ(orv::zeduve_atomrom_dp_get_dpcd(con), 0); });
  EXPECT_NE(log.find("Sink OUI: 001a2b\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Branch OUI: 90cc24\n"), std::string::npos) << log;
  // Without the capability bit neither is read.
  bd().sink(0).dpcd[0x007] = 0;
  log = on_board([&] { EXPECT_EQ(orv::zeduve_atomrom_dp_get_dpcd(con), 0); });
  EXPECT_EQ(log.find("OUI"), std::string::npos) << log;
}

TEST_F(BiosDisplay, downstream_ports_that_do_not_come_back_whole_read_as_none) {
  boot();
  bdt::load_sink(bd().sink(0));
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP2_SUPPORT, 0);
  // A stale value from an imagined earlier sink. It must be gone after the read, as must the bytes
  // that did arrive.
  con->con_priv->downstream_ports[0] = 0x77;
  // The capability read goes whole (a wake-up byte, then 15) and so does
  // the port read's wake-up byte; the port read then answers 4 of its 16.
  bd().sink(0).add(sim::DpSink::Fault::kNone, 3);
  // The first three transactions pass, then every one is cut to four bytes. The fault repeats 64
  // times to outlast the retries of the DP helper, so the port read fails for good.
  bd().sink(0).add(sim::DpSink::Fault::kShort, 64, 4);
  int ret = 1;
  run([&] { ret = orv::zeduve_atomrom_dp_get_dpcd(con); });
  // Downstream-port information is optional: losing it does not fail the capability read, and all
  // sixteen bytes are zeroed so that a partial block is never used.
  EXPECT_EQ(ret, 0);
  EXPECT_EQ(con->con_priv->dpcd[0], 0x12);
  EXPECT_EQ(Bytes(con->con_priv->downstream_ports, con->con_priv->downstream_ports + 16), Bytes(16, 0));
}

// The sink model asks for a swing and pre-emphasis level and locks only when it gets them. The
// case checks that the same level reaches the sink's lane registers and the transmitter, and that
// training ends with the pattern switched off.
TEST_F(BiosDisplay, training_follows_the_sinks_requests_at_each_lane_count) {
  boot();
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP2_SUPPORT, 0);
  orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, orv::ATOM_DEVICE_DFP2_SUPPORT);
  crtc(0, 0, enc, con);
  struct Case {
    int lanes;
    uint8_t swing, pre;
  };
  for (const Case& k : {Case{1, 1, 0}, Case{2, 2, 1}, Case{4, 3, 2}}) {
    bd().sink(0) = sim::DpSink();
    bdt::load_sink(bd().sink(0));
    for (int l = 0; l < 4; ++l) {
      bd().sink(0).training.swing[l] = k.swing;
      bd().sink(0).training.pre_emphasis[l] = k.pre;
    }
    // The link is preset instead of computed from a mode, so each round trains exactly the number
    // of lanes it names.
    con->con_priv->dp_lane_count = k.lanes;
    con->con_priv->dp_clock = 270000;
    std::string log;
    const uint64_t t0 = machine.now_ns();
    log = on_board([&] {
      con->con_priv->dp_sink_type = orv::zeduve_atomrom_dp_get_sinktype(con);
      ASSERT_EQ(orv::zeduve_atomrom_dp_get_dpcd(con), 0);
      orv::zeduve_atomrom_dp_link_train(&enc->base, &con->base);
    });
    const sim::DpSink& s = bd().sink(0);
    EXPECT_EQ(log.find("failed"), std::string::npos) << k.lanes << "\n" << log;
    EXPECT_EQ(s.dpcd[0x101] & 0x1F, k.lanes);
    EXPECT_EQ(s.dpcd[0x100], 0x0A);
    // Swing occupies bits 0 and 1, pre-emphasis bits 3 and 4, and bit 2 says that the swing is at
    // its maximum of 3. The three cases give 0x01, 2 | 1 << 3 = 0x0A, and 3 | 4 | 2 << 3 = 0x17.
    const uint8_t want = uint8_t(k.swing | k.pre << 3 | (k.swing == 3 ? 0x04 : 0));
    for (int l = 0; l < k.lanes; ++l) EXPECT_EQ(s.dpcd[0x103 + l], want) << k.lanes << " lane " << l;
    EXPECT_EQ(bd().uniphy[0].lane_set, want) << k.lanes;
    EXPECT_EQ(s.dpcd[0x102], 0);
    EXPECT_EQ(bd().dig[0].actions.back(), 0x0B);
    char line[80];
    snprintf(line, sizeof line, "channel eq at voltage %d pre-emphasis %d\n", k.swing, k.pre);
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_TRUE(orv::drm_dp_channel_eq_done(&s.dpcd[0x202], k.lanes));
    EXPECT_LT(machine.now_ns() - t0, 20000000u);   // a training takes well under 20 ms
  }
}

// The transmitter takes one drive setting for all its lanes, so the driver combines the requests:
// the highest swing and the highest pre-emphasis, each picked on its own.
TEST_F(BiosDisplay, training_drives_every_lane_at_the_highest_level_any_lane_asks_for) {
  boot();
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP2_SUPPORT, 0);
  orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, orv::ATOM_DEVICE_DFP2_SUPPORT);
  crtc(0, 0, enc, con);
  struct Case {
    const char* name;
    uint8_t swing[4], pre[4];
    bool trains;
    uint8_t lane_set;
  };
  // The sink model locks a lane once its swing reaches the lane's request
  // and its pre-emphasis equals it: unequal pre-emphasis requests cannot
  // all be met by one setting, but the setting is still the highest asked.
  const Case cases[] = {
      {"swing asked highest by lane 1", {1, 3, 0, 2}, {1, 1, 1, 1}, true, 3 | 0x04 | 1 << 3},
      {"pre-emphasis asked highest by lane 2", {1, 1, 1, 1}, {0, 1, 2, 0}, false, 1 | 2 << 3},
  };
  for (const Case& k : cases) {
    bd().sink(0) = sim::DpSink();
    bdt::load_sink(bd().sink(0));
    // The maxima sit on lanes 1 and 2, not on the first or last lane, so code that looks at one
    // fixed lane gives a different setting. Expected are 3 | 4 | 1 << 3 = 0x0F and 1 | 2 << 3 =
    // 0x11.
    for (int l = 0; l < 4; ++l) {
      bd().sink(0).training.swing[l] = k.swing[l];
      bd().sink(0).training.pre_emphasis[l] = k.pre[l];
    }
    con->con_priv->dp_lane_count = 4;
    con->con_priv->dp_clock = 270000;
    const std::string log = on_board([&] {
      con->con_priv->dp_sink_type = orv::zeduve_atomrom_dp_get_sinktype(con);
      ASSERT_EQ(orv::zeduve_atomrom_dp_get_dpcd(con), 0);
      orv::zeduve_atomrom_dp_link_train(&enc->base, &con->base);
    });
    const sim::DpSink& s = bd().sink(0);
    EXPECT_EQ(log.find("failed") == std::string::npos, k.trains) << k.name << "\n" << log;
    for (int l = 0; l < 4; ++l) EXPECT_EQ(s.dpcd[0x103 + l], k.lane_set) << k.name << " lane " << l;
    EXPECT_EQ(bd().uniphy[0].lane_set, k.lane_set) << k.name;
  }
}

// Three sink registers are set up before the first pattern: down-spread from the capability byte
// at 3, the lane count with its framing flag, and the eDP configuration. The framing flag needs
// both a revision of at least 1.1 and the capability bit, as rows two and four show.
TEST_F(BiosDisplay, training_start_sets_spread_framing_and_the_edp_configuration) {
  boot();
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP2_SUPPORT, 0);
  orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, orv::ATOM_DEVICE_DFP2_SUPPORT);
  crtc(0, 0, enc, con);
  auto* dig = static_cast<orv::zeduve_encoder_atom_dig*>(enc->enc_priv);
  struct Case {
    const char* name;
    uint8_t rev, lanes_byte, max_downspread;
    int panel_mode;
    uint8_t downspread, lane_count_set;
    bool edp_config;
  };
  const Case cases[] = {
      {"1.1 with enhanced framing, 0.5 % spread, internal DP2 panel", 0x11, 0x82, 0x01, 0x01, 0x10, 0x82, true},
      {"1.0 gets no enhanced framing", 0x10, 0x82, 0x01, 0, 0x10, 0x02, false},
      {"no spread capability", 0x12, 0x82, 0x00, 0, 0x00, 0x82, false},
      {"no enhanced framing capability, internal DP1 panel", 0x12, 0x02, 0x01, 0x11, 0x10, 0x02, false},
  };
  for (const Case& k : cases) {
    bd().sink(0) = sim::DpSink();
    bdt::load_sink(bd().sink(0), k.rev, 0x0A, k.lanes_byte);
    bd().sink(0).dpcd[0x003] = k.max_downspread;
    // Planted so that a register the driver skips is seen. In the row without spread capability
    // the expected value is 0, which must come from a write and not from a fresh sink.
    bd().sink(0).dpcd[0x107] = 0xFF;   // what the sink held before
    // Set directly in the DIG record, as the enable path that would work it out does not run here.
    // Only mode 0x01 leads to the eDP write; 0x11 does not.
    dig->panel_mode = k.panel_mode;
    con->con_priv->dp_lane_count = 2;
    con->con_priv->dp_clock = 162000;
    run([&] {
      con->con_priv->dp_sink_type = orv::zeduve_atomrom_dp_get_sinktype(con);
      ASSERT_EQ(orv::zeduve_atomrom_dp_get_dpcd(con), 0);
      orv::zeduve_atomrom_dp_link_train(&enc->base, &con->base);
    });
    const sim::DpSink& s = bd().sink(0);
    EXPECT_EQ(s.dpcd[0x107], k.downspread) << k.name;
    EXPECT_EQ(s.dpcd[0x101], k.lane_count_set) << k.name;
    EXPECT_EQ(s.dpcd[0x100], 0x06) << k.name;
    int edp_writes = 0;
    // Counts writes in the trace, since the register alone cannot show that nothing was sent when
    // no write is expected.
    for (const auto& t : s.trace) edp_writes += t.address == 0x10A && t.request == orv::DP_AUX_NATIVE_WRITE;
    EXPECT_EQ(edp_writes, k.edp_config ? 1 : 0) << k.name;
    if (k.edp_config) EXPECT_EQ(s.dpcd[0x10A], 1) << k.name;
  }
}

// The actions of the DIG block show which patterns were used. Bit 6 of the sink's lane byte offers
// pattern 3, and then 0x13 takes the place of 0x0A in the equalisation step; the other steps are
// the same.
TEST_F(BiosDisplay, training_uses_pattern_3_where_the_sink_has_it_and_skips_other_sinks) {
  boot();
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP2_SUPPORT, 0);
  orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, orv::ATOM_DEVICE_DFP2_SUPPORT);
  crtc(0, 0, enc, con);
  struct Case {
    uint8_t lanes_byte;
    uint8_t sink_type;
    std::vector<uint8_t> actions;   // of the DIG encoder
  };
  const Case cases[] = {
      {0xC2, 19, {0x08, 0x09, 0x13, 0x0B}},
      {0x82, 19, {0x08, 0x09, 0x0A, 0x0B}},
      {0x82, 0, {}},   // neither a DisplayPort nor an eDP sink: no training
  };
  for (const Case& k : cases) {
    bd().sink(0) = sim::DpSink();
    bdt::load_sink(bd().sink(0), 0x12, 0x0A, k.lanes_byte);
    // The model hands this value out as the sink type, so a type of 0 reaches the driver through
    // its normal query. The DPCD still reads well, which leaves the type as the only reason to
    // skip training.
    bd().sink_type[0] = k.sink_type;
    bd().dig[0].actions.clear();
    con->con_priv->dp_lane_count = 2;
    con->con_priv->dp_clock = 270000;
    run([&] {
      con->con_priv->dp_sink_type = orv::zeduve_atomrom_dp_get_sinktype(con);
      ASSERT_EQ(orv::zeduve_atomrom_dp_get_dpcd(con), 0);
      orv::zeduve_atomrom_dp_link_train(&enc->base, &con->base);
    });
    EXPECT_EQ(bd().dig[0].actions, k.actions) << int(k.lanes_byte) << " " << int(k.sink_type);
    EXPECT_EQ(bd().sink(0).count_requests(orv::DP_AUX_NATIVE_WRITE) > 0, !k.actions.empty());
  }
}

// Each phase of training has its own retry limit, so a broken sink delays an enable but cannot
// hang it. The number of status reads pins down the limit exactly.
TEST_F(BiosDisplay, training_gives_up_on_a_sink_that_never_locks) {
  boot();
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP2_SUPPORT, 0);
  orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, orv::ATOM_DEVICE_DFP2_SUPPORT);
  crtc(0, 0, enc, con);
  using L = sim::DpSink::LockFault;
  struct Case {
    L fault;
    const char* first;
    const char* second;
    int status_reads;
  };
  // Clock recovery: the same swing at the first check and five repeats;
  // equalisation: one clock-recovery check, then seven.
  const Case cases[] = {{L::kClockRecovery, "clock recovery tried 5 times\n", "clock recovery failed\n", 6},
                        {L::kChannelEq, "channel eq failed: 5 tries\n", "channel eq failed\n", 1 + 7}};
  for (const Case& k : cases) {
    bd().sink(0) = sim::DpSink();
    bdt::load_sink(bd().sink(0));
    bd().sink(0).training.never_locks = k.fault;
    con->con_priv->dp_lane_count = 2;
    con->con_priv->dp_clock = 162000;
    const std::string log = on_board([&] {
      con->con_priv->dp_sink_type = orv::zeduve_atomrom_dp_get_sinktype(con);
      ASSERT_EQ(orv::zeduve_atomrom_dp_get_dpcd(con), 0);
      orv::zeduve_atomrom_dp_link_train(&enc->base, &con->base);
    });
    EXPECT_NE(log.find(k.first), std::string::npos) << log;
    // The specific reason must be logged before the general failure line.
    EXPECT_LT(log.find(k.first), log.find(k.second)) << log;
    int reads = 0;
    // The sink is new in each round and the link status block starts at 0x202, so these reads are
    // the checks made by this training.
    for (const auto& t : bd().sink(0).trace) reads += t.address == 0x202 && t.request == orv::DP_AUX_NATIVE_READ;
    EXPECT_EQ(reads, k.status_reads) << k.first;
    // The finish still turns the pattern off.
    EXPECT_EQ(bd().sink(0).dpcd[0x102], 0);
    EXPECT_EQ(bd().dig[0].actions.back(), 0x0B);
  }
}

// The capability bit at 0x00D picks the mode, but what a clear bit means depends on the path: 0
// for a directly attached panel, 0x11 behind a bridge. A set bit gives 0x01 in both.
TEST_F(BiosDisplay, panel_mode_by_bridge_and_edp_capability) {
  boot();
  bdt::load_sink(bd().sink(0));
  orv::zeduve_connector* edp = connector(orv::DRM_MODE_CONNECTOR_eDP, orv::ATOM_DEVICE_LCD1_SUPPORT, 0);
  orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, orv::ATOM_DEVICE_LCD1_SUPPORT);
  int mode = -1;
  for (uint8_t cap : {uint8_t(0), uint8_t(1)}) {
    bd().sink(0).dpcd[0x00D] = cap;
    run([&] { mode = orv::zeduve_atomrom_dp_get_panel_mode(&enc->base, &edp->base); });
    EXPECT_EQ(mode, cap ? 0x01 : 0) << int(cap);
  }
  // Behind a bridge: internal DP2 or DP1 by the same bit.
  orv::zeduve_encoder* bridge = encoder(orv::ENCODER_OBJECT_ID_TAZURO, orv::ATOM_DEVICE_LCD1_SUPPORT);
  bridge->is_ext_encoder = true;
  for (uint8_t cap : {uint8_t(0), uint8_t(1)}) {
    bd().sink(0).dpcd[0x00D] = cap;
    run([&] { mode = orv::zeduve_atomrom_dp_get_panel_mode(&enc->base, &edp->base); });
    EXPECT_EQ(mode, cap ? 0x01 : 0x11) << int(cap);
  }
}

// The level lives in byte 1 of scratch register 2, where the BIOS and the driver share it. Every
// update must change that byte alone, remember the level in the DIG record and then switch the
// transmitter.
TEST_F(BiosDisplay, backlight_levels_are_clamped_and_switch_the_transmitter) {
  boot();
  namespace r = orv::regs;
  // This firmware flag says that the GPU controls the panel's backlight. Without it no backlight
  // device is registered, as the end of the test shows.
  adev->mode_info.firmware_flags = 0x20;
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_eDP, orv::ATOM_DEVICE_LCD1_SUPPORT, 2);
  orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, orv::ATOM_DEVICE_LCD1_SUPPORT);
  // Four different bytes: the level to pick up is 0x56, and a later change to any of the other
  // three would be visible.
  gpu->regs().poke(4 * (r::mmBIOS_SCRATCH_0 + 2), 0x12345678);
  const std::string log = on_board([&] { orv::zeduve_atomrom_encoder_init_backlight(enc, &con->base); });
  EXPECT_NE(log.find("[drm] zeduve atom DIG backlight initialized\n"), std::string::npos) << log;
  auto* dig = static_cast<orv::zeduve_encoder_atom_dig*>(enc->enc_priv);
  ASSERT_NE(dig->bl_dev, nullptr);
  EXPECT_STREQ(orv::dev_name(&dig->bl_dev->dev), "zeduve_bl0");
  EXPECT_EQ(dig->bl_dev->props.max_brightness, 255);
  EXPECT_EQ(dig->bl_dev->props.brightness, 0x56);   // from scratch 2
  struct Case {
    int brightness;
    uint32_t level;
    std::vector<uint8_t> actions;
  };
  // Out-of-range requests are clamped to 0 and 255 before use. A level above zero runs action 4
  // and then 3, while level zero runs action 2 alone.
  const Case cases[] = {{300, 255, {4, 3}}, {-4, 0, {2}}, {128, 128, {4, 3}}};
  for (const Case& k : cases) {
    bd().uniphy[0].actions.clear();
    dig->bl_dev->props.brightness = k.brightness;
    run([&] { orv::zeduve_atomrom_encoder_update_backlight_status(dig->bl_dev); });
    EXPECT_EQ((reg(r::mmBIOS_SCRATCH_0 + 2) >> 8) & 0xFF, k.level) << k.brightness;
    EXPECT_EQ(reg(r::mmBIOS_SCRATCH_0 + 2) & 0xFFFF00FF, 0x12340078u) << k.brightness;
    EXPECT_EQ(dig->backlight_level, k.level) << k.brightness;
    EXPECT_EQ(bd().uniphy[0].actions, k.actions) << k.brightness;
    int got = -1;
    run([&] { got = dig->bl_dev->ops->get_brightness(dig->bl_dev); });
    EXPECT_EQ(got, int(k.level));
  }
  const std::string fini = on_board([&] { orv::zeduve_atomrom_encoder_fini_backlight(enc); });
  EXPECT_EQ(dig->bl_dev, nullptr);
  EXPECT_NE(fini.find("[drm] zeduve atom LVDS backlight unloaded\n"), std::string::npos) << fini;
  // Without the firmware flag the GPU does not drive the panel's backlight.
  adev->mode_info.firmware_flags = 0;
  run([&] { orv::zeduve_atomrom_encoder_init_backlight(enc, &con->base); });
  EXPECT_EQ(dig->bl_dev, nullptr);
}

// Vendor and device must both match for the exception, so each of the two near misses differs in
// one of them and still gets its backlight.
TEST_F(BiosDisplay, backlight_of_the_one_board_whose_panel_light_is_not_the_gpus_is_left_alone) {
  boot();
  adev->mode_info.firmware_flags = 0x20;
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_eDP, orv::ATOM_DEVICE_LCD1_SUPPORT, 2);
  orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, orv::ATOM_DEVICE_LCD1_SUPPORT);
  auto* dig = static_cast<orv::zeduve_encoder_atom_dig*>(enc->enc_priv);
  struct Case {
    uint16_t subsystem_vendor, device;
    bool registered;
  };
  for (const Case& k : {Case{0x106b, 0x6741, false}, Case{0x106b, 0x6740, true}, Case{0x1002, 0x6741, true}}) {
    orv::pci_dev pdev{};
    pdev.subsystem_vendor = k.subsystem_vendor;
    pdev.device = k.device;
    // pdev lives on the stack of this round. The device's pointer to it is cleared at the end of
    // the round, after the last driver call that could read it.
    adev->pdev = &pdev;
    run([&] { orv::zeduve_atomrom_encoder_init_backlight(enc, &con->base); });
    EXPECT_EQ(dig->bl_dev != nullptr, k.registered) << std::hex << k.subsystem_vendor << " " << k.device;
    // Also runs for the board that registered nothing. Each round must start without a backlight
    // device, otherwise the check could see the one from the round before.
    run([&] { orv::zeduve_atomrom_encoder_fini_backlight(enc); });
    adev->pdev = nullptr;
  }
}

// The scratch register and the stored level are updated for every encoder that has an LCD device,
// but only UNIPHY and LVTMA go on to run a transmitter table. The DVO case shows the first part
// without the second.
TEST_F(BiosDisplay, backlight_level_switches_the_transmitters_of_uniphy_and_lvtma_only) {
  boot();
  namespace r = orv::regs;
  adev->mode_info.firmware_flags = 0x20;
  connector(orv::DRM_MODE_CONNECTOR_LVDS, orv::ATOM_DEVICE_LCD1_SUPPORT, 2);
  orv::zeduve_encoder* lvtma = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_LVTMA, orv::ATOM_DEVICE_LCD1_SUPPORT);
  orv::zeduve_encoder* dvo = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DVO1, orv::ATOM_DEVICE_LCD1_SUPPORT);
  struct Case {
    orv::zeduve_encoder* enc;
    uint8_t level;
    std::vector<uint8_t> lvtma_actions;
  };
  const Case cases[] = {{lvtma, 200, {4, 3}}, {lvtma, 0, {2}}, {dvo, 90, {}}};
  for (const Case& k : cases) {
    bd().lvtma.actions.clear();
    const size_t before = bd().calls.size();
    run([&] { orv::zeduve_atomrom_encoder_set_backlight_level(k.enc, k.level); });
    EXPECT_EQ(bd().lvtma.actions, k.lvtma_actions) << k.enc->encoder_id << " " << int(k.level);
    if (k.lvtma_actions.empty()) EXPECT_EQ(bd().calls.size(), before) << k.enc->encoder_id;
    EXPECT_EQ((reg(r::mmBIOS_SCRATCH_0 + 2) >> 8) & 0xFF, k.level);
    EXPECT_EQ(static_cast<orv::zeduve_encoder_atom_dig*>(k.enc->enc_priv)->backlight_level, k.level);
  }
}

namespace bios_display_test {

// A board image with the classic lines and a panel table (6) whose record
// list is `records`, at `record_offset` from the table (0: none).
std::string panel_image(const Bytes& records, uint16_t table_size = 0) {
  sim::atom::Image img;
  img.device = 0x1309;
  img.data_tables[10] = sim::fixtures::gpio_i2c_table();
  // By default the table ends right after its records. A smaller table_size cuts the records off
  // and a header still declares that size, which is how a case gets a record running past the
  // table; the size must be at least 48.
  const uint16_t size = table_size ? table_size : uint16_t(48 + records.size());
  sim::atom::DataTable t(1, 3, size);
  // Timing is stored as the active size plus blanking, with sync as an offset and a width, and the
  // clock in units of 10 kHz. The driver has to turn 1920 and 280 into a total of 2200, and 1080 +
  // 4 + 5 into a sync end of 1089.
  t.u16(4, 14850).u16(6, 1920).u16(8, 280).u16(10, 1080).u16(12, 45);
  t.u16(14, 88).u16(16, 44).u16(18, 4).u16(20, 5).u16(22, 344).u16(24, 194);
  t.u16(28, 0x6).u16(36, 200).u8(40, 0x20).u8(43, 3);
  if (!records.empty()) {
    // Records begin at byte 48, behind the fixed fields, and the word at 32 points to them. It
    // stays zero when there are no records.
    t.u16(32, 48);
    t.bytes(48, Bytes(records.begin(), records.begin() + long(std::min<size_t>(records.size(), size - 48))));
  }
  img.data_tables[6] = t.build();
  return img.build();
}

// The second block is a plain copy of the first, so it has a valid checksum of its own while the
// first block's extension count stays at zero.
Bytes two_edid_blocks() {
  sim::fixtures::BaseBlock b;
  b.name = "ORV PANEL";
  Bytes e = sim::fixtures::base_block(b);
  Bytes two = e;
  two.insert(two.end(), e.begin(), e.end());
  return two;
}

}  // namespace bios_display_test

// The panel table ends in a list of typed records that the driver walks until 255. An EDID is kept
// only if it lies wholly inside the table and is valid as a whole; otherwise the panel description
// is returned without one.
TEST_F(BiosDisplay, panel_description_and_its_edid_record) {
  const Bytes edids = bdt::two_edid_blocks();
  struct Case {
    const char* name;
    Bytes records;
    uint16_t table_size;
    uint32_t edid_size;
    uint16_t width_mm;
  };
  // Type 4 is an EDID record. Its length byte counts 128-byte blocks when small, so 2 means 256
  // bytes, while 128 means that many bytes. The size record behind it is found only if the walk
  // advances by 2 + 256 = 258.
  Bytes two = {4, 2};
  two.insert(two.end(), edids.begin(), edids.end());
  // The dimensions are little-endian words: 10 01 is 0x0110 = 272 and C8 00 is 200. They replace
  // the 344 x 194 mm of the fixed fields, so the width shows whether the walk got this far.
  two.insert(two.end(), {5, 0x10, 0x01, 0xC8, 0x00, 255});   // 272 x 200 mm after the 258 bytes
  Bytes one = {1, 0, 0, 0, 0, 4, 128};
  one.insert(one.end(), edids.begin(), edids.begin() + 128);
  one.push_back(255);
  Bytes bad = edids;
  bad[200] ^= 0xFF;   // the second block's checksum breaks
  Bytes two_bad = {4, 2};
  two_bad.insert(two_bad.end(), bad.begin(), bad.end());
  two_bad.push_back(255);
  // One block in the record whose extension count names a second block.
  Bytes named = {4, 1};
  named.insert(named.end(), edids.begin(), edids.begin() + 128);
  // Offsets count from the record's two header bytes. Byte 126 of an EDID block is the extension
  // count and byte 127 the checksum; raising one by 1 and lowering the other by 1 keeps the sum at
  // zero modulo 256, so the block itself stays valid.
  named[2 + 126] = 1;
  named[2 + 127] = uint8_t(named[2 + 127] - 1);  // the checksum still holds
  named.push_back(255);
  const Case cases[] = {
      {"length 2 copies 256 bytes and skips 258", two, 0, 256, 272},
      {"length 128 after a mode patch", one, 0, 128, 344},
      {"an invalid block keeps none", two_bad, 0, 0, 344},
      {"a block naming more blocks than the record holds keeps none", named, 0, 0, 344},
      {"a record past the table end keeps none", two, uint16_t(48 + 2 + 200), 0, 344},
      {"an unknown record ends the walk", {9, 5, 0x10, 0x01, 0xC8, 0x00, 255}, 0, 0, 344},
  };
  for (const Case& k : cases) {
    // A fresh device for every image, so neither an EDID nor an interpreter context from the round
    // before can satisfy the checks.
    adev.reset(new orv::zeduve_device());
    encoders.clear();
    boot(bdt::panel_image(k.records, k.table_size));
    orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, orv::ATOM_DEVICE_LCD1_SUPPORT);
    // The function returns a new record that belongs to the caller. It is separate from the
    // encoder's enc_priv, so it is freed here while release_boot() frees the other.
    orv::zeduve_encoder_atom_dig* lvds = nullptr;
    const std::string log = on_board([&] { lvds = orv::zeduve_atomrom_encoder_get_lcd_info(enc); });
    ASSERT_NE(lvds, nullptr) << k.name;
    EXPECT_EQ(adev->mode_info.bios_hardcoded_edid_size, k.edid_size) << k.name;
    if (k.edid_size) {
      ASSERT_NE(adev->mode_info.bios_hardcoded_edid, nullptr);
      const auto* got = static_cast<const orv::u8*>(adev->mode_info.bios_hardcoded_edid);
      EXPECT_EQ(Bytes(got, got + k.edid_size),
                Bytes(edids.begin(), edids.begin() + k.edid_size)) << k.name;
    } else {
      EXPECT_EQ(adev->mode_info.bios_hardcoded_edid, nullptr) << k.name;
    }
    EXPECT_EQ(enc->native_mode.width_mm, k.width_mm) << k.name;
    EXPECT_EQ(enc->native_mode.clock, 148500) << k.name;
    EXPECT_EQ(enc->native_mode.h_total, 2200) << k.name;
    EXPECT_EQ(enc->native_mode.v_sync_end, 1089) << k.name;
    EXPECT_EQ(enc->native_mode.flags, orv::DRM_MODE_FLAG_NHSYNC | orv::DRM_MODE_FLAG_NVSYNC) << k.name;
    EXPECT_EQ(lvds->lcd_misc, 0x20u) << k.name;
    EXPECT_EQ(lvds->lcd_ss_id, 3u) << k.name;
    EXPECT_EQ(lvds->panel_pwr_delay, 200) << k.name;
    if (k.records[0] == 9) EXPECT_NE(log.find("Bad LCD record 9\n"), std::string::npos) << log;
    run([&] { orv::kfree(lvds); });
    release_boot();
  }
  // A panel table too short for its fields gives no panel description.
  adev.reset(new orv::zeduve_device());
  encoders.clear();
  {
    sim::atom::Image img;
    img.device = 0x1309;
    img.data_tables[10] = sim::fixtures::gpio_i2c_table();
    // The table is 40 bytes long and so ends before the fields at 40 and 43. The driver must
    // refuse it as a whole; taking the clock and width that are present would leave a half-filled
    // native mode.
    img.data_tables[6] = sim::atom::DataTable(1, 3, 40).u16(4, 14850).u16(6, 1920).build();
    boot(img.build());
  }
  orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, orv::ATOM_DEVICE_LCD1_SUPPORT);
  // A non-null marker, so that the null seen below must have come from the driver.
  orv::zeduve_encoder_atom_dig* lvds = reinterpret_cast<orv::zeduve_encoder_atom_dig*>(1);
  run([&] { lvds = orv::zeduve_atomrom_encoder_get_lcd_info(enc); });
  EXPECT_EQ(lvds, nullptr);
  EXPECT_EQ(enc->native_mode.clock, 0);
}

// Patches the loaded image rather than building each variant, which allows tables whose header
// disagrees with the bytes that follow it.
TEST_F(BiosDisplay, panel_flags_record_sizes_declared_end_and_the_absolute_offsets_of_old_tables) {
  const Bytes edids = bdt::two_edid_blocks();
  Bytes edid_record = {4, 2};
  edid_record.insert(edid_record.end(), edids.begin(), edids.end());
  edid_record.push_back(255);
  struct Case {
    const char* name;
    uint8_t crev;
    Bytes records;
    uint16_t misc;
    uint16_t declared_size;   // patched into the table header (0: as built)
    uint16_t width_mm, height_mm;
    uint32_t edid_size;
  };
  // In the first row the walk must step over a 2-byte and a 3-byte record to reach the size
  // record. In the second, 0x0120 = 288 and 0x00D0 = 208, and the misc word 0x1C6 adds the bits
  // 0x40, 0x80 and 0x100 to the sync polarity bits.
  const Case cases[] = {
      {"RTS and CAP records are skipped by their sizes", 3, {2, 0, 3, 0, 0, 5, 0x10, 0x01, 0xC8, 0x00, 255}, 0x6, 0,
       272, 200, 0},
      {"content revision 1 holds an absolute record offset", 1, {5, 0x20, 0x01, 0xD0, 0x00, 255}, 0x1C6, 0, 288, 208,
       0},
      {"a resolution record cut by the table's end is not read", 3, {5, 0x10, 0x01, 0xC8, 0x00, 255}, 0x6, 48 + 3, 344,
       194, 0},
      {"an EDID record cut by the table's end is not taken", 3, edid_record, 0x6, 48 + 2 + 200, 344, 194, 0},
      {"the same EDID record within the table is", 3, edid_record, 0x6, 0, 344, 194, 256},
  };
  for (const Case& k : cases) {
    adev.reset(new orv::zeduve_device());
    encoders.clear();
    std::string img = bdt::panel_image(k.records);
    boot(img);
    // Set the revision, the misc word, the declared size and (for content
    // revision 1) the absolute record offset in the loaded image.
    orv::u16 size = 0, off = 0;
    orv::u8 frev = 0, crev = 0;
    // Gives the table's offset in the image. It must run before the patches, since they are
    // addressed from it.
    ASSERT_TRUE(orv::zeduve_atom_parse_data_header(adev->mode_info.atom_context, 6, &size, &frev, &crev, &off));
    orv::u8* t = adev->bios + off;
    t[3] = k.crev;
    t[28] = uint8_t(k.misc), t[29] = uint8_t(k.misc >> 8);
    // Only the declared size shrinks; the record's bytes are still in the image behind it. A
    // driver that checks against the image and not the table would read them and fail the case.
    if (k.declared_size) t[0] = uint8_t(k.declared_size), t[1] = uint8_t(k.declared_size >> 8);
    if (k.crev == 1) {
      // In content revision 1 the word counts from the start of the BIOS, in later ones from the
      // start of the table. The same 48 therefore has to be raised by the table's own offset.
      const uint32_t abs = uint32_t(off) + 48;
      t[32] = uint8_t(abs), t[33] = uint8_t(abs >> 8);
    }
    orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, orv::ATOM_DEVICE_LCD1_SUPPORT);
    // Set after encoder() has run, so it affects the panel record requested below and not the
    // encoder's own DIG record.
    enc->encoder_enum = 0x2200 | orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY;   // enum id 2: link B
    orv::zeduve_encoder_atom_dig* lvds = nullptr;
    run([&] { lvds = orv::zeduve_atomrom_encoder_get_lcd_info(enc); });
    ASSERT_NE(lvds, nullptr) << k.name;
    EXPECT_EQ(enc->native_mode.width_mm, k.width_mm) << k.name;
    EXPECT_EQ(enc->native_mode.height_mm, k.height_mm) << k.name;
    EXPECT_EQ(adev->mode_info.bios_hardcoded_edid_size, k.edid_size) << k.name;
    uint32_t flags = orv::DRM_MODE_FLAG_NHSYNC | orv::DRM_MODE_FLAG_NVSYNC;
    if (k.misc & 0x40) flags |= orv::DRM_MODE_FLAG_CSYNC;
    if (k.misc & 0x80) flags |= orv::DRM_MODE_FLAG_INTERLACE;
    if (k.misc & 0x100) flags |= orv::DRM_MODE_FLAG_DBLSCAN;
    EXPECT_EQ(enc->native_mode.flags, flags) << k.name;
    EXPECT_TRUE(lvds->linkb) << k.name;
    run([&] { orv::kfree(lvds); });
    release_boot();
  }
}

// Two independent adjustments: vertical sync may not begin right at the end of the active lines,
// and a panel or a scaled output runs its native timing whatever mode was asked for.
TEST_F(BiosDisplay, mode_fixup_moves_vsync_off_the_active_end_and_stretches_panels_to_the_native_mode) {
  boot();
  orv::zeduve_connector* con = connector(orv::DRM_MODE_CONNECTOR_HDMIA, 0, 1);
  con->audio = 0;
  orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, 0);
  crtc(0, 0, enc, con);
  enc->native_mode = bdt::mode_1080p();
  // The polarities differ from those of the requested modes, so the flags check proves that they
  // were taken over from the native mode along with the timing.
  enc->native_mode.flags = orv::DRM_MODE_FLAG_PHSYNC | orv::DRM_MODE_FLAG_NVSYNC;
  const uint32_t DFP1 = orv::ATOM_DEVICE_DFP1_SUPPORT, LCD1 = orv::ATOM_DEVICE_LCD1_SUPPORT;
  struct Case {
    const char* name;
    uint32_t devices;
    int rmx;
    uint32_t flags;
    int vsync_start;
    int want_vsync_start;
    bool native;
  };
  // The mode has 720 active lines. A sync start of 720 moves to 721; interlaced modes need two
  // lines, so 721 moves to 722. Starts of 725, or 722 when interlaced, already have room and must
  // not change.
  const Case cases[] = {
      {"sync right at the active end moves one line", DFP1, 0, 0, 720, 721, false},
      {"sync with room stays", DFP1, 0, 0, 725, 725, false},
      {"interlaced sync one line after the active end moves to two", DFP1, 0, orv::DRM_MODE_FLAG_INTERLACE, 721, 722,
       false},
      {"interlaced sync two lines after stays", DFP1, 0, orv::DRM_MODE_FLAG_INTERLACE, 722, 722, false},
      {"a panel runs its native timing", LCD1, 0, 0, 725, 1084, true},
      {"scaling on a DFP runs the native timing too", DFP1, orv::RMX_FULL, 0, 725, 1084, true},
  };
  for (const Case& k : cases) {
    enc->devices = k.devices;
    con->devices = k.devices;
    // Cleared so that the check after the fixup shows the fixup itself deriving the active device
    // from the connector routed to the encoder.
    enc->active_device = 0;
    enc->rmx_type = k.rmx;
    orv::drm_display_mode m{};
    m.clock = 74250;
    m.flags = k.flags;
    m.h_display = 1280, m.h_sync_start = 1390, m.h_sync_end = 1430, m.h_total = 1650;
    m.v_display = 720, m.v_sync_start = uint16_t(k.vsync_start), m.v_sync_end = 730, m.v_total = 750;
    orv::drm_mode_set_crtc_timings(&m, 0);
    orv::drm_display_mode adjusted = m;
    run([&] { EXPECT_TRUE(orv::zeduve_atomrom_encoder_mode_fixup(&enc->base, &m, &adjusted)); });
    EXPECT_EQ(enc->active_device, k.devices) << k.name;
    EXPECT_EQ(adjusted.crtc_v_sync_start, k.want_vsync_start) << k.name;
    if (k.native) {
      const orv::drm_display_mode& n = enc->native_mode;
      EXPECT_EQ(adjusted.clock, n.clock) << k.name;
      EXPECT_EQ(adjusted.flags, n.flags) << k.name;
      EXPECT_EQ(std::vector<int>({adjusted.h_display, adjusted.h_sync_start, adjusted.h_sync_end, adjusted.h_total,
                                  adjusted.v_display, adjusted.v_sync_start, adjusted.v_sync_end, adjusted.v_total}),
                std::vector<int>({1920, 2008, 2052, 2200, 1080, 1084, 1089, 1125}))
          << k.name;
      // The crtc_ copies must follow as well, since they are what the timing tables are programmed
      // from. The vertical sync start is missing in this list because it was compared above for
      // every case.
      EXPECT_EQ(std::vector<int>({adjusted.crtc_h_display, adjusted.crtc_h_sync_start, adjusted.crtc_h_sync_end,
                                  adjusted.crtc_h_total, adjusted.crtc_v_display, adjusted.crtc_v_sync_end,
                                  adjusted.crtc_v_total}),
                std::vector<int>({1920, 2008, 2052, 2200, 1080, 1089, 1125}))
          << k.name;
    } else {
      EXPECT_EQ(adjusted.crtc_h_display, 1280) << k.name;
      EXPECT_EQ(adjusted.clock, 74250) << k.name;
    }
  }
}

// Encoders and connectors belong together when their device masks overlap. The result is a bit
// mask by encoder index, so the indices must be set before linking; the DVI-I connector gets two
// encoders, one digital and one analogue.
TEST_F(BiosDisplay, encoders_attach_to_the_connectors_they_share_devices_with) {
  boot();
  adev->mode_info.firmware_flags = 0;   // no backlight device: only the links
  orv::zeduve_connector* panel = connector(orv::DRM_MODE_CONNECTOR_LVDS, orv::ATOM_DEVICE_LCD1_SUPPORT, 2);
  orv::zeduve_connector* dvi =
      connector(orv::DRM_MODE_CONNECTOR_DVII, orv::ATOM_DEVICE_DFP1_SUPPORT | orv::ATOM_DEVICE_CRT1_SUPPORT, 1);
  orv::zeduve_encoder* lvtma = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_LVTMA, orv::ATOM_DEVICE_LCD1_SUPPORT);
  orv::zeduve_encoder* tmds = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, orv::ATOM_DEVICE_DFP1_SUPPORT);
  orv::zeduve_encoder* dac = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC1, orv::ATOM_DEVICE_CRT1_SUPPORT);
  lvtma->base.index = 0, tmds->base.index = 1, dac->base.index = 2;
  run([&] { orv::zeduve_link_encoder_connector(adev.get()); });
  EXPECT_EQ(panel->base.possible_encoders, 1u << 0);
  EXPECT_EQ(dvi->base.possible_encoders, 1u << 1 | 1u << 2);
  // The encoder serving the LCD device is remembered for backlight control, even when the firmware
  // flag keeps a backlight device from being registered.
  EXPECT_EQ(adev->mode_info.bl_encoder, lvtma);
  // The active devices come from the connector now routed to the encoder.
  dvi->base.encoder = &tmds->base;
  // The result is the overlap of the two masks. The encoder has DFP1 and DFP2, the connector DFP1
  // and CRT1, and that leaves DFP1.
  tmds->devices = orv::ATOM_DEVICE_DFP1_SUPPORT | orv::ATOM_DEVICE_DFP2_SUPPORT;
  tmds->active_device = 0;
  lvtma->active_device = 0x77;
  run([&] {
    orv::zeduve_encoder_set_active_device(&tmds->base);
    orv::zeduve_encoder_set_active_device(&lvtma->base);
  });
  EXPECT_EQ(tmds->active_device, orv::ATOM_DEVICE_DFP1_SUPPORT);
  EXPECT_EQ(lvtma->active_device, 0x77u) << "no connector routed to it: unchanged";
}

namespace bios_display_test {

// Shared between a reader thread and the test. The test fills in the channel, the number of rounds
// and the expected bytes; the thread fills in the counters and sets `done` when it has finished.
struct AuxReader {
  orv::drm_dp_aux* aux;
  int rounds;
  int mismatches = 0;
  int errors = 0;
  bool done = false;
  Bytes want;
};

// Short reads and wrong bytes are counted apart, because they point to different trouble: a failed
// transaction, or a reply overwritten by another user of the scratch buffer.
int aux_reader(void* p) {
  auto* a = static_cast<AuxReader*>(p);
  for (int i = 0; i < a->rounds; ++i) {
    uint8_t buf[16] = {};
    if (orv::drm_dp_dpcd_read(a->aux, 0x080, buf, 16) != 16) ++a->errors;
    else if (Bytes(buf, buf + 16) != a->want) ++a->mismatches;
  }
  // Set last. The test stops waiting once it sees the flag, and the record lives on the test's
  // stack, so the thread must not touch it afterwards.
  a->done = true;
  return 0;
}

}  // namespace bios_display_test

// AUX replies pass through a scratch buffer that the interpreter shares among all tables. Two
// readers on different channels run beside CRTC tables and I2C reads, and each must still get its
// own sink's bytes, which holds only if a request and the copying of its reply are not interrupted
// by another user.
TEST_F(BiosDisplay, aux_reads_beside_other_table_runs_always_see_the_sinks_bytes) {
  boot();
  sim::DpSink& s0 = bd().sink(0);
  sim::DpSink& s1 = bd().sink(1);
  bdt::load_sink(s0);
  bdt::load_sink(s1);
  Bytes want0(16), want1(16);
  // The two patterns, 0x10 to 0x1F and 0xA0 to 0xAF, have no byte in common, so even one byte from
  // the other channel is a mismatch.
  for (int i = 0; i < 16; ++i) want0[i] = uint8_t(0x10 + i), want1[i] = uint8_t(0xA0 + i);
  s0.load(0x80, want0);
  s1.load(0x80, want1);
  gpu->ddc(2).eeprom.data = sim::fixtures::base_block({});
  orv::zeduve_connector* c0 = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP1_SUPPORT, 0);
  orv::zeduve_connector* c1 = connector(orv::DRM_MODE_CONNECTOR_DisplayPort, orv::ATOM_DEVICE_DFP2_SUPPORT, 1);
  orv::zeduve_connector* c2 = connector(orv::DRM_MODE_CONNECTOR_HDMIA, orv::ATOM_DEVICE_DFP3_SUPPORT, 2);
  orv::zeduve_encoder* enc = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, orv::ATOM_DEVICE_DFP3_SUPPORT);
  orv::zeduve_crtc* c = crtc(0, 0, enc, c2);
  bdt::AuxReader a0{&c0->ddc_bus->aux, 40, 0, 0, false, want0};
  bdt::AuxReader a1{&c1->ddc_bus->aux, 40, 0, 0, false, want1};
  int hw_failures = 0;
  run([&] {
    // kthread_create makes a thread that does not run yet; waking it starts it.
    orv::wake_up_process(orv::kthread_create(bdt::aux_reader, &a0, -1, "aux0"));
    orv::wake_up_process(orv::kthread_create(bdt::aux_reader, &a1, -1, "aux1"));
    // Meanwhile: CRTC tables, and hardware-I2C reads whose bytes also land
    // in the scratch buffer.
    const orv::drm_display_mode m = bdt::mode_1080p();
    // Keeps the other tables running for as long as either reader is active, and also keeps both
    // records on the stack until the threads are finished with them.
    while (!a0.done || !a1.done) {
      orv::zeduve_atomrom_crtc_set_dtd_timing(c, &m);
      orv::zeduve_atomrom_crtc_blank(c, 1);
      uint8_t edid[64];
      if (orv::zeduve_atomrom_i2c_process_i2c_ch(c2->ddc_bus, 0x50, 0, edid, 64)) ++hw_failures;
      // Sleeping gives the reader threads time to run between the rounds.
      orv::msleep(1);
    }
  });
  EXPECT_EQ(a0.errors + a1.errors, 0);
  EXPECT_EQ(a0.mismatches, 0);
  EXPECT_EQ(a1.mismatches, 0);
  EXPECT_EQ(hw_failures, 0);
}
