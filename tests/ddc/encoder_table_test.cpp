// Encoder command tables: every parameter block, byte for byte and by
// revision, as the board's tables receive it (each test table copies its
// parameter space into the scratch buffer), and the display-PLL adjustment.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_crtc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_pll.h"
#include "include/drm/drm_print.h"
#include "include/kernel/init.h"
#include "include/kernel/printk.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "sim/fixtures/edid.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace encoder_table_test {

using Bytes = std::vector<uint8_t>;

// Shared by rd() and wr(), which take no fixture argument and so cannot reach the fixture's GPU
// themselves. boot() sets it before the driver is initialised and TearDown() clears it only after
// zeduve_atomrom_fini(), so register accesses made by either call find a GPU.
sim::Gpu* the_gpu = nullptr;
uint32_t rd(orv::zeduve_device*, uint32_t byte) { return uint32_t(the_gpu->mmio()->mmio_read(byte, 4)); }
void wr(orv::zeduve_device*, uint32_t byte, uint32_t v) { the_gpu->mmio()->mmio_write(byte, 4, v); }

// A table of `bytes` parameter bytes that copies them to the scratch
// buffer, then answers `answers` into its first parameter dwords.
std::vector<uint8_t> capture(uint8_t bytes, uint8_t frev, uint8_t crev, const std::vector<uint32_t>& answers = {}) {
  // The input is copied first and the answers are written afterwards, so the scratch buffer keeps
  // what the driver passed in even when an answer overwrites the same dword. The byte count is
  // rounded up to whole dwords: 12 bytes give three moves. Answers are whole dwords too, so
  // {14850, 0} replaces parameter bytes 0 to 7 and leaves bytes 8 to 11 as they came.
  sim::atom::Code c;
  for (uint8_t i = 0; i < (bytes + 3) / 4; ++i) c.move(sim::atom::fb(i), sim::atom::ps(i));
  for (size_t i = 0; i < answers.size(); ++i) c.move(sim::atom::ps(uint8_t(i)), sim::atom::imm(answers[i]));
  c.eot();
  return c.table(0, bytes, frev, crev);
}

// Each test calls boot() first, then encoder() for the encoders it needs, then check() with its
// cases. The device, CRTC and connector are shared by the cases of a test, so a field changed
// between two checks stays changed until the test sets it back.
class EncoderTables : public ::testing::Test {
 protected:
  // Declared first and therefore destroyed last: the machine outlives the GPU, the device and the
  // DRM objects below.
  orvtest::Machine machine;
  std::unique_ptr<sim::Gpu> gpu;
  std::unique_ptr<orv::zeduve_device> adev{new orv::zeduve_device()};
  // Backing store of adev->bios. The device holds a raw pointer into this string, so after an
  // assignment to it both the pointer and the size have to be set again. set_rev() writes into
  // these bytes.
  std::string image;
  std::unique_ptr<orv::zeduve_crtc> crtc{new orv::zeduve_crtc()};
  std::unique_ptr<orv::zeduve_connector> con{new orv::zeduve_connector()};
  std::unique_ptr<orv::zeduve_connector_atom_dig> con_priv{new orv::zeduve_connector_atom_dig()};
  // Owns the encoders through pointers, so the addresses that tests and DRM lists hold stay valid
  // when the vector grows. Entries follow creation order and match digs index for index; some
  // tests rely on that through encs[1], digs[0] and digs.back().
  std::vector<std::unique_ptr<orv::zeduve_encoder>> encs;
  std::vector<std::unique_ptr<orv::zeduve_encoder_atom_dig>> digs;

  // The ATOM context is released on the machine while the device, the image and the GPU still
  // exist, since the members are destroyed only after this function returns.
  void TearDown() override {
    run([this] { orv::zeduve_atomrom_fini(adev.get()); });
    orv::drm_debug_mask = 0;
    the_gpu = nullptr;
  }
  // Builds a video BIOS from the given tables, hands it to the simulated GPU and points the device
  // at a string holding the same bytes. The image, its size and the register accessors must be in
  // place before zeduve_atomrom_init() runs. The map keys are table indices, the same numbers that
  // the cases pass to set_rev().
  void boot(const std::map<int, Bytes>& tables, const std::map<int, Bytes>& data_tables = {}) {
    sim::atom::Image img;
    img.device = 0x1309;
    img.command_tables = tables;
    img.data_tables = data_tables;
    sim::GpuConfig c;
    c.device_id = 0x1309;
    c.chip = orv::CHIP_RAZOZO;
    c.vbios = img.build();
    gpu = std::make_unique<sim::Gpu>(c);
    the_gpu = gpu.get();
    image = gpu->vbios();
    adev->asic_type = orv::CHIP_RAZOZO;
    adev->flags = orv::CHIP_RAZOZO;
    adev->bios = reinterpret_cast<uint8_t*>(image.data());
    adev->bios_size = uint32_t(image.size());
    adev->pcie_rreg = rd;
    adev->pcie_wreg = wr;
    orv::drm_device* dev = orv::adev_to_drm(adev.get());
    run([this, dev] {
      ASSERT_EQ(orv::runtime_init(nullptr), 0);
      ASSERT_EQ(orv::zeduve_atomrom_init(adev.get()), 0);
      // The three lists need valid heads before anything is added: the connector and the CRTC
      // below, and the encoders that encoder() appends later.
      orv::INIT_LIST_HEAD(&dev->mode_config.crtc_list);
      orv::INIT_LIST_HEAD(&dev->mode_config.encoder_list);
      orv::INIT_LIST_HEAD(&dev->mode_config.connector_list);
    });
    // A DisplayPort connector at 2.7 GHz on two lanes, pin 2, and a CRTC
    // on PLL 1 at 8 bits per colour.
    con->base.dev = dev;
    con->base.connector_type = orv::DRM_MODE_CONNECTOR_DisplayPort;
    con->devices = orv::ATOM_DEVICE_DFP1_SUPPORT;
    con->use_digital = true;
    // Several expected blocks carry this id in place of a clock: the transmitter's init shows
    // 0x13, 0x00, which is the low byte alone, while the external encoder's init shows 0x13, 0x31,
    // the whole id in little-endian order.
    con->connector_object_id = 0x3113;
    con->hpd.hpd = 2;
    con->con_priv = con_priv.get();
    con_priv->dp_sink_type = orv::CONNECTOR_OBJECT_ID_DISPLAYPORT;
    // In kHz. Blocks that carry the link clock hold a tenth of it: 270000 / 10 = 27000 = 0x6978,
    // seen in the expected bytes as 0x78, 0x69.
    con_priv->dp_clock = 270000;
    con_priv->dp_lane_count = 2;
    orv::kref_init(&con->base.base.refcount);
    orv::list_add_tail(&con->base.head, &dev->mode_config.connector_list);
    crtc->base.dev = dev;
    crtc->crtc_id = 1;
    crtc->pll_id = 1;
    crtc->bpc = 8;
    orv::list_add_tail(&crtc->base.head, &dev->mode_config.crtc_list);
    // The log checks search the text that on_board() cuts out of the board's output, so the
    // driver's messages have to get through to the console.
    orv::console_set_level(8);
  }
  // Needs boot() to have run, because it appends to the encoder list that boot() initialises. The
  // encoder and its DIG data remain owned by the fixture; the returned pointer is for use within
  // the test. Passing -1 as dig_encoder makes an encoder without a DIG block.
  orv::zeduve_encoder* encoder(uint32_t id, int dig_encoder, bool linkb) {
    encs.emplace_back(new orv::zeduve_encoder());
    orv::zeduve_encoder* e = encs.back().get();
    e->base.dev = orv::adev_to_drm(adev.get());
    e->base.crtc = &crtc->base;
    e->encoder_id = id;
    e->encoder_enum = id | (linkb ? 0x200 : 0x100);
    // The same device bit as the connector from boot(), which is what ties the two together. A
    // test that wants an encoder with no connector gives it another bit.
    e->devices = e->active_device = orv::ATOM_DEVICE_DFP1_SUPPORT;
    // In kHz. A tenth of it is 14850 = 0x3A02, the pair 0x02, 0x3A that opens many of the expected
    // blocks.
    e->pixel_clock = 148500;
    digs.emplace_back(new orv::zeduve_encoder_atom_dig());
    orv::zeduve_encoder_atom_dig* d = digs.back().get();
    d->coherent_mode = true;
    d->dig_encoder = dig_encoder;
    d->linkb = linkb;
    e->enc_priv = d;
    orv::list_add_tail(&e->base.head, &e->base.dev->mode_config.encoder_list);
    return e;
  }
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
  orv::atom_context* ctx() { return adev->mode_info.atom_context; }
  // Fills the scratch buffer with a pattern that a captured block does not produce here, so a
  // table that never ran can be told from one that ran with a block of zeros. 64 bytes cover the
  // largest capture in these tests, which is 16.
  void mark() { memset(ctx()->scratch, 0xAB, 64); }
  Bytes scratch(size_t n) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(ctx()->scratch);
    return Bytes(s, s + n);
  }
  // Finds a command table through the master list: a 4-byte header followed by one 16-bit
  // little-endian offset per index. For index 17 the offset is read at cmd_table + 4 + 34, and it
  // counts from the start of the BIOS image. There is no check for an absent table, so the index
  // must be one that was given to boot().
  uint8_t* header(int index) {
    const uint8_t* b = adev->bios;
    const uint32_t at = ctx()->cmd_table + 4 + 2 * uint32_t(index);
    return adev->bios + (b[at] | b[at + 1] << 8);
  }
  // Patches the format and content revision, bytes 2 and 3 of the table header, in the image
  // itself. The table's code is untouched, so one capture table serves every revision a test wants
  // to present to the driver. The change lasts until the next set_rev() on that index or until the
  // image is replaced.
  void set_rev(int index, uint8_t frev, uint8_t crev) {
    header(index)[2] = frev;
    header(index)[3] = crev;
  }
  // Returns only the text that this call added, by remembering the length of the board's output
  // beforehand. Messages from earlier cases therefore cannot satisfy a later case's log check.
  std::string on_board(orvtest::CallRef<void()> fn) {
    const size_t before = machine.board().size();
    run(fn);
    return machine.board().substr(before);
  }

  // One driver call made under one table revision. The length of `want` also sets how many scratch
  // bytes are compared, so a short list leaves the rest of the block unchecked. With a null `log`
  // the output is not looked at; otherwise it has to contain that text.
  struct Case {
    const char* name;
    int table;
    uint8_t frev, crev;
    std::function<void()> call;
    Bytes want;             // the scratch bytes; 0xAB: the table did not run
    const char* log = nullptr;
  };
  // Runs the cases in order on the same device. The revision is patched and the scratch buffer
  // refilled before each call, so no bytes from the previous case can pass for a result. A failing
  // case is reported by name and the loop goes on to the next.
  void check(const std::vector<Case>& cases) {
    for (const Case& k : cases) {
      set_rev(k.table, k.frev, k.crev);
      mark();
      const std::string log = on_board(k.call);
      EXPECT_EQ(scratch(k.want.size()), k.want) << k.name;
      if (k.log) EXPECT_NE(log.find(k.log), std::string::npos) << k.name << "\n" << log;
    }
  }
};

Bytes untouched(size_t n) { return Bytes(n, 0xAB); }

}  // namespace encoder_table_test

using encoder_table_test::EncoderTables;
namespace ett = encoder_table_test;

// Table 4 takes every case. Through revision 4 the blocks open with the clock, a configuration
// byte, the action, the mode and the lane count; revision 5 opens with the DIG number and the
// action and moves the clock to bytes 4 and 5.
TEST_F(EncoderTables, dig_encoder_blocks_by_revision) {
  boot({{4, ett::capture(16, 1, 1)}});
  orv::zeduve_encoder* e = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY1, 1, true);
  // The three encoders share DIG 1, the connector and the clock. What differs in their revision 1
  // configuration byte (0x0C, 0x00, 0x01) comes from the encoder id and the link.
  orv::zeduve_encoder* u0 = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, 1, false);
  orv::zeduve_encoder* u3 = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY3, 1, false);
  orv::drm_encoder* de = &e->base;
  const int SETUP = orv::ATOM_ENCODER_CMD_SETUP, PANEL = orv::ATOM_ENCODER_CMD_SETUP_PANEL_MODE;
  // Returns a closure that holds the encoder pointer and the arguments by value, but the driver
  // reads the encoder and the connector when the closure runs. That is why clocks and connector
  // types can be changed between two checks.
  auto dig = [](orv::drm_encoder* x, int action, int panel) {
    return [=] { orv::zeduve_atomrom_encoder_setup_dig_encoder(x, action, panel); };
  };
  // A cleared block, not an absent call: the table did run, since the 0xAB fill is gone. The
  // unsupported action and the unknown revision both end this way, each with its message.
  const Bytes z12(12, 0);
  check({
      {"rev 1, UNIPHY1 link B at 2.7 GHz", 4, 1, 1, dig(de, SETUP, 0), {0x02, 0x3A, 0x0C, 0x0F, 0x00, 0x02, 0, 0}},
      {"rev 1, UNIPHY drops the rate bit", 4, 1, 1, dig(&u0->base, SETUP, 0), {0x02, 0x3A, 0x00, 0x0F, 0x00, 0x02, 0, 0}},
      {"rev 1, UNIPHY3 keeps the rate bit", 4, 1, 1, dig(&u3->base, SETUP, 0), {0x02, 0x3A, 0x01, 0x0F, 0x00, 0x02, 0, 0}},
      {"rev 2", 4, 1, 2, dig(de, SETUP, 0), {0x02, 0x3A, 0x11, 0x0F, 0x00, 0x02, 0x02, 0}},
      {"rev 3, panel mode in the mode byte", 4, 1, 3, dig(de, PANEL, 0x11), {0x02, 0x3A, 0x10, 0x10, 0x11, 0x04, 0x02, 0}},
      {"rev 4 with the pin", 4, 1, 4, dig(de, SETUP, 0), {0x02, 0x3A, 0x11, 0x0F, 0x00, 0x02, 0x02, 0x03}},
      {"rev 5 setup", 4, 1, 5, dig(de, SETUP, 0), {0x01, 0x0F, 0x00, 0x02, 0x02, 0x3A, 0, 0, 0x02, 0x0A, 0, 0}},
      {"rev 5 panel mode", 4, 1, 5, dig(de, PANEL, 0x01), {0x01, 0x10, 0x01, 0, 0, 0, 0, 0}},
      {"rev 5 video off", 4, 1, 5, dig(de, orv::ATOM_ENCODER_CMD_DP_VIDEO_OFF, 0), {0x01, 0x0C, 0, 0, 0, 0, 0, 0}},
      {"rev 5 unsupported action", 4, 1, 5, dig(de, 0x05, 0), z12, "Unsupported action 0x5\n"},
      {"rev 6 unknown", 4, 1, 6, dig(de, SETUP, 0), z12, "Unknown table version 1, 6\n"},
  });
  // 5.4 GHz and 3.24 GHz codes of revision 4.
  con_priv->dp_clock = 540000;
  // Only the configuration byte moves with the link clock: 0x11 at 270000, 0x12 here and 0x13 at
  // 324000. The first two bytes stay 0x02, 0x3A because this block carries the pixel clock.
  check({{"rev 4 at 5.4 GHz", 4, 1, 4, dig(de, SETUP, 0), {0x02, 0x3A, 0x12, 0x0F, 0x00, 0x02, 0x02, 0x03}}});
  con_priv->dp_clock = 324000;
  check({{"rev 4 at 3.24 GHz", 4, 1, 4, dig(de, SETUP, 0), {0x02, 0x3A, 0x13, 0x0F, 0x00, 0x02, 0x02, 0x03}}});
  // DVI at 225 MHz is dual link: eight lanes, and the mode is DVI.
  con->base.connector_type = orv::DRM_MODE_CONNECTOR_DVID;
  con_priv->dp_sink_type = 0;
  // 225000 / 10 = 22500 = 0x57E4, hence 0xE4, 0x57. Only this encoder is raised; the UNIPHY3 one
  // stays at 148500 and so shows four lanes in the same check.
  e->pixel_clock = 225000;
  check({{"rev 2, dual-link DVI", 4, 1, 2, dig(de, SETUP, 0), {0xE4, 0x57, 0x10, 0x0F, 0x02, 0x08, 0x02, 0}},
         {"rev 1, UNIPHY3 DVI: no rate bit", 4, 1, 1, dig(&u3->base, SETUP, 0), {0x02, 0x3A, 0x00, 0x0F, 0x02, 0x04, 0, 0}}});
  // A DVI-I connector in its analogue mode is never dual link.
  con->base.connector_type = orv::DRM_MODE_CONNECTOR_DVII;
  // The flag alone makes the difference between this check and the next one, at the same 225 MHz:
  // the mode byte is 0x0F instead of 0x02 and the lane count 4 instead of 8.
  con->use_digital = false;
  check({{"rev 2, analogue DVI-I", 4, 1, 2, dig(de, SETUP, 0), {0xE4, 0x57, 0x10, 0x0F, 0x0F, 0x04, 0x02, 0}}});
  con->use_digital = true;
  check({{"rev 2, digital DVI-I", 4, 1, 2, dig(de, SETUP, 0), {0xE4, 0x57, 0x10, 0x0F, 0x02, 0x08, 0x02, 0}}});
  con->base.connector_type = orv::DRM_MODE_CONNECTOR_DVID;
  // No DIG block: nothing runs.
  static_cast<orv::zeduve_encoder_atom_dig*>(u0->enc_priv)->dig_encoder = -1;
  // The other fields would still give a valid block, so the unchanged 0xAB bytes show that a
  // dig_encoder of -1 stops the call before the table runs.
  check({{"no DIG block", 4, 1, 4, dig(&u0->base, SETUP, 0), ett::untouched(8)}});
}

TEST_F(EncoderTables, transmitter_blocks_by_revision) {
  boot({{76, ett::capture(16, 1, 1)}});
  orv::zeduve_encoder* e = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY1, 1, true);
  orv::drm_encoder* de = &e->base;
  // `lane` and `set` matter for the drive-level action. Revision 1 puts them in the first two
  // bytes in place of the clock (0x00, 0x0A), while revision 5 keeps the clock there and carries
  // the 0x0A in byte 9.
  auto tx = [de](int action, uint8_t lane, uint8_t set) {
    return [=] { orv::zeduve_atomrom_encoder_setup_dig_transmitter(de, action, lane, set); };
  };
  const int ON = orv::ATOM_TRANSMITTER_ACTION_ENABLE;
  // On DisplayPort the block holds the link clock, 27000 as 0x78, 0x69, and not the pixel clock.
  // Revision 6 moves it to bytes 4 and 5. For an unknown revision the table is still run, on a
  // cleared block, unlike the external encoder and CRTC source calls, which skip an unknown
  // format.
  check({
      {"rev 1 enable", 76, 1, 1, tx(ON, 0, 0), {0x78, 0x69, 0x0E, 0x01}},
      {"rev 1 init: connector id, DIG 0", 76, 1, 1, tx(orv::ATOM_TRANSMITTER_ACTION_INIT, 0, 0), {0x13, 0x00, 0x06, 0x07}},
      {"rev 1 drive levels", 76, 1, 1, tx(orv::ATOM_TRANSMITTER_ACTION_SETUP_VSEMPH, 0, 0x0A), {0x00, 0x0A, 0x0E, 0x0B}},
      {"rev 2", 76, 1, 2, tx(ON, 0, 0), {0x78, 0x69, 0x5E, 0x01}},
      {"rev 3: PLL 1 as the source", 76, 1, 3, tx(ON, 0, 0), {0x78, 0x69, 0x5E, 0x01, 0x02}},
      {"rev 4: DP source 2", 76, 1, 4, tx(ON, 0, 0), {0x78, 0x69, 0x6E, 0x01, 0x02}},
      {"rev 5", 76, 1, 5, tx(ON, 0, 0), {0x78, 0x69, 0x03, 0x01, 0x02, 0x13, 0x00, 0x36, 0x02, 0x00, 0, 0}},
      {"rev 5 drive levels", 76, 1, 5, tx(orv::ATOM_TRANSMITTER_ACTION_SETUP_VSEMPH, 0, 0x0A),
       {0x78, 0x69, 0x03, 0x0B, 0x02, 0x13, 0x00, 0x36, 0x02, 0x0A, 0, 0}},
      {"rev 6", 76, 1, 6, tx(ON, 0, 0), {0x03, 0x01, 0x00, 0x02, 0x78, 0x69, 0, 0, 0x03, 0x02, 0x13, 0}},
      {"rev 7 unknown, run as zeros", 76, 1, 7, tx(ON, 0, 0), Bytes(12, 0), "Unknown table version 1, 7\n"},
  });
  // An external DP clock: revision 3 takes source 2, revision 4 source 3.
  adev->clock.dp_extclk = 50000;
  // The clock source sits in bits 4 and 5 of the third byte: 0x5E holds 1 and 0x6E holds 2 for
  // revision 3, 0x6E holds 2 and 0x7E holds 3 for revision 4. In revision 5 it is bits 2 and 3 of
  // byte 7, going from 1 in 0x36 to 3 in 0x3E.
  check({{"rev 3, external clock", 76, 1, 3, tx(ON, 0, 0), {0x78, 0x69, 0x6E, 0x01, 0x02}},
         {"rev 4, external clock", 76, 1, 4, tx(ON, 0, 0), {0x78, 0x69, 0x7E, 0x01, 0x02}},
         {"rev 5, external clock", 76, 1, 5, tx(ON, 0, 0), {0x78, 0x69, 0x03, 0x01, 0x02, 0x13, 0x00, 0x3E, 0x02}}});
  // Back to no external clock, so that the DVI blocks below show the ordinary source, 0x5E in
  // revision 3.
  adev->clock.dp_extclk = 0;
  // A single-link DVI flat panel: coherent, pixel clock / 10, four lanes.
  con->base.connector_type = orv::DRM_MODE_CONNECTOR_DVID;
  con_priv->dp_sink_type = 0;
  check({{"rev 1 DVI", 76, 1, 1, tx(ON, 0, 0), {0x02, 0x3A, 0x0E, 0x01}},
         {"rev 3 DVI", 76, 1, 3, tx(ON, 0, 0), {0x02, 0x3A, 0x5E, 0x01, 0x04}}});
  e->pixel_clock = 225000;
  // 225000 / 20 = 11250 = 0x2BF2, hence 0xF2, 0x2B. The configuration byte gains bit 0, from 0x0E
  // on a single link to 0x0F.
  check({{"rev 1 dual-link DVI: clock / 20", 76, 1, 1, tx(ON, 0, 0), {0xF2, 0x2B, 0x0F, 0x01}}});
  // No DIG block: only init runs.
  digs.back()->dig_encoder = -1;
  // The connector is still DVI at 225 MHz here, so the init block has bit 0 set as in the
  // dual-link case above: 0x07, against 0x06 in the DisplayPort init case.
  check({{"no DIG block", 76, 1, 1, tx(ON, 0, 0), ett::untouched(4)},
         {"no DIG block, init", 76, 1, 1, tx(orv::ATOM_TRANSMITTER_ACTION_INIT, 0, 0), {0x13, 0x00, 0x07, 0x07}}});
}

TEST_F(EncoderTables, external_dvo_dac_and_crtc_source_blocks) {
  // Five tables at once: 50 for the external encoder, 8 for the DVO, 24 and 25 for the DACs and 42
  // for the CRTC source. The revisions given here are only a start, as each case patches its own.
  boot({{50, ett::capture(12, 2, 3)}, {8, ett::capture(8, 1, 1)}, {24, ett::capture(4, 1, 1)},
        {25, ett::capture(4, 1, 1)}, {42, ett::capture(4, 1, 1)}});
  orv::zeduve_encoder* e = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY2, 2, false);
  // Must be the second encoder created, because `ext` below reaches it as encs[1]. It has the same
  // device bit as the first one, which places it in front of that encoder once is_ext_encoder is
  // set.
  orv::zeduve_encoder* bridge = encoder(orv::ENCODER_OBJECT_ID_TAZURO, -1, false);
  bridge->is_ext_encoder = true;
  bridge->encoder_enum = 0x2200 | orv::ENCODER_OBJECT_ID_TAZURO;   // enum id 2
  orv::drm_encoder* de = &e->base;
  auto ext = [this, de](int action) {
    return [=, this] { orv::zeduve_atomrom_encoder_setup_external_encoder(de, &encs[1]->base, action); };
  };
  // Format 1 and format 3 end differently: format 1 runs the table on an empty block, format 3
  // logs a message and leaves the scratch buffer alone. Init replaces the clock in the first two
  // bytes with the connector id 0x3113.
  check({
      {"external 2.3 setup", 50, 2, 3, ext(0x0F), {0x02, 0x3A, 0x11, 0x0F, 0x00, 0x02, 0x02, 0}},
      {"external 2.3 init: the connector id", 50, 2, 3, ext(0x07), {0x13, 0x31, 0x11, 0x07, 0x00, 0x02, 0x02, 0}},
      {"external 2.1", 50, 2, 1, ext(0x01), {0x02, 0x3A, 0x01, 0x01, 0x00, 0x02, 0, 0}},
      {"external format 1: empty", 50, 1, 1, ext(0x01), Bytes(12, 0)},
      {"external 3.1 unknown: not run", 50, 3, 1, ext(0x01), ett::untouched(12), "Unknown table version: 3, 1\n"},
  });
  // CRTC source: through a bridge the DP mode, the DIG's code by its id.
  check({
      {"source rev 2", 42, 1, 2, [de] { orv::zeduve_atomrom_encoder_set_crtc_source(de); }, {0x01, 0x0A, 0x00, 0x00}},
      {"source rev 3", 42, 1, 3, [de] { orv::zeduve_atomrom_encoder_set_crtc_source(de); }, {0x01, 0x0A, 0x00, 0x02}},
      {"source rev 1: no device index", 42, 1, 1, [de] { orv::zeduve_atomrom_encoder_set_crtc_source(de); },
       {0x01, 0x00, 0x00, 0x00}},
      {"source format 2: not run", 42, 2, 1, [de] { orv::zeduve_atomrom_encoder_set_crtc_source(de); },
       ett::untouched(4), "Unknown table version: 2, 1\n"},
  });
  // DIG 0 has its own code.
  digs[0]->dig_encoder = 0;
  // The third-last expected code changes with the DIG number alone: 0x0A for DIG 2 in the cases
  // above, 0x03 for DIG 0.
  check({{"source rev 2, DIG 0", 42, 1, 2, [de] { orv::zeduve_atomrom_encoder_set_crtc_source(de); },
          {0x01, 0x03, 0x00, 0x00}}});
  // Init finds its connector by all the encoder's devices, the others by
  // the active ones.
  e->active_device = 0;
  // Without an active device, setup finds no connector, so the rate bit and the lanes vanish: 0x11
  // becomes 0x10 and the lane count 0x02 becomes 0x00. Init gives the same block as before.
  check({{"external init, no active device", 50, 2, 3, ext(0x07), {0x13, 0x31, 0x11, 0x07, 0x00, 0x02, 0x02, 0}},
         {"external setup, no active device", 50, 2, 3, ext(0x0F), {0x02, 0x3A, 0x10, 0x0F, 0x00, 0x00, 0x02, 0}}});
  e->active_device = e->devices;
  // The DAC and DVO encoders.
  orv::zeduve_encoder* dac = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC2, -1, false);
  // CRT2 is a bit that neither the connector nor the bridge has, both being on DFP1, so this
  // encoder stands alone.
  dac->active_device = dac->devices = orv::ATOM_DEVICE_CRT2_SUPPORT;
  orv::zeduve_encoder* dvo = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DVO1, -1, false);
  dvo->devices = dvo->active_device = orv::ATOM_DEVICE_DFP2_SUPPORT;   // no bridge in front of it
  orv::drm_encoder* dd = &dac->base;
  orv::drm_encoder* dv = &dvo->base;
  check({
      {"DAC2 on", 25, 1, 1, [dd] { orv::zeduve_atomrom_encoder_setup_dac(dd, 1); }, {0x02, 0x3A, 0x01, 0x01}},
      // No connector serves it: the plain digital mode.
      {"source rev 2, DAC2 alone", 42, 1, 2, [dd] { orv::zeduve_atomrom_encoder_set_crtc_source(dd); },
       {0x01, 0x04, 0x02, 0x00}},
      {"source rev 1, DAC2 alone", 42, 1, 1, [dd] { orv::zeduve_atomrom_encoder_set_crtc_source(dd); },
       {0x01, 0x04, 0x00, 0x00}},
      {"DVO rev 1", 8, 1, 1, [dv] { orv::zeduve_atomrom_encoder_setup_dvo(dv, 1); }, {0x01, 0x02, 0x00, 0x00}},
      {"DVO rev 2", 8, 1, 2, [dv] { orv::zeduve_atomrom_encoder_setup_dvo(dv, 1); },
       {0x02, 0x3A, 0, 0, 0x03, 0x01, 0x00, 0}},
      {"DVO rev 3", 8, 1, 3, [dv] { orv::zeduve_atomrom_encoder_setup_dvo(dv, 0); }, {0x02, 0x3A, 0, 0x00, 0}},
      {"DVO rev 4", 8, 1, 4, [dv] { orv::zeduve_atomrom_encoder_setup_dvo(dv, 1); }, {0x02, 0x3A, 0, 0x01, 0x02}},
      {"source rev 2, DVO", 42, 1, 2, [dv] { orv::zeduve_atomrom_encoder_set_crtc_source(dv); },
       {0x01, 0x07, 0x10, 0x00}},
  });
  // `devices` keeps CRT2, so the change of the second byte from 0x04 to 0x02 shows that the active
  // device selects the source.
  dac->active_device = orv::ATOM_DEVICE_TV1_SUPPORT;
  check({{"source rev 1, DAC2 with TV", 42, 1, 1, [dd] { orv::zeduve_atomrom_encoder_set_crtc_source(dd); },
          {0x01, 0x02, 0x00, 0x00}}});
}

TEST_F(EncoderTables, display_pll_adjustment_by_revision) {
  boot({{17, ett::capture(12, 1, 1, {14850, 0})}});
  orv::zeduve_encoder* e = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, 0, false);
  crtc->encoder = &e->base;
  crtc->connector = &con->base;
  con->base.connector_type = orv::DRM_MODE_CONNECTOR_HDMIA;
  con->audio = 0;   // DVI
  orv::drm_display_mode m{};
  m.clock = 148500;
  // Holds the mode by reference and reads the CRTC, encoder and connector on each run, so the same
  // closure serves the DVI, DisplayPort and DVO parts of this test.
  auto prep = [this, &m] { (void)orv::zeduve_atomrom_crtc_prepare_pll(crtc.get(), &m); };
  // The block is the clock, the encoder id (30), the mode (2 for DVI) and a flag byte that is 0x20
  // for coherent DVI in revision 3. The log texts are matched literally, and this function writes
  // the two numbers without a comma.
  check({
      {"rev 1 DVI", 17, 1, 1, prep, {0x02, 0x3A, 30, 2, 0x00, 0, 0, 0}},
      {"rev 2 DVI", 17, 1, 2, prep, {0x02, 0x3A, 30, 2, 0x00, 0, 0, 0}},
      {"rev 3 coherent DVI", 17, 1, 3, prep, {0x02, 0x3A, 30, 2, 0x20, 0, 0, 0}},
      {"rev 4 unknown: not run", 17, 1, 4, prep, ett::untouched(8), "Unknown table version 1 4\n"},
      {"format 2: not run", 17, 2, 1, prep, ett::untouched(8), "Unknown table version 2 1\n"},
  });
  // The table's answer of 14850, times 10, equals the mode's own clock. The value therefore holds
  // whether the answer was taken or, as in the last case, the table did not run.
  EXPECT_EQ(crtc->adjusted_clock, 148500u);
  EXPECT_EQ(crtc->pll_flags, orv::ZEDUVE_PLL_USE_FRAC_FB_DIV);
  // DP: the link clock goes instead; the answer's dividers are taken.
  con->base.connector_type = orv::DRM_MODE_CONNECTOR_DisplayPort;
  e->devices = e->active_device = orv::ATOM_DEVICE_DFP1_SUPPORT;
  // The last case left format 2 in the header, with which the table would not run.
  set_rev(17, 1, 3);
  // The table answers 16200 (10 kHz), reference divider 5, post divider 3.
  const Bytes t = ett::capture(12, 1, 3, {16200, 0x0305});
  mark();
  run(prep);
  EXPECT_EQ(scratch(6), (Bytes{0x78, 0x69, 30, 0, 0x20, 0}));   // 270000 / 10, DP mode, DP flag
  EXPECT_EQ(crtc->adjusted_clock, 148500u);                       // the capture answers 14850
  // Revision 3 answers with dividers: a reference of 5 and a post of 3.
  {
    sim::atom::Image img;
    img.device = 0x1309;
    img.command_tables[17] = t;
    // The old context goes before the image it was built on is replaced. The order after that
    // matters as well: new bytes, then pointer and size, then init.
    run([this] { orv::zeduve_atomrom_fini(adev.get()); });
    image = img.build();
    adev->bios = reinterpret_cast<uint8_t*>(image.data());
    adev->bios_size = uint32_t(image.size());
    run([this] { ASSERT_EQ(orv::zeduve_atomrom_init(adev.get()), 0); });
  }
  run(prep);
  // 16200 * 10 = 162000. Both dividers are non-zero this time, so each one is stored and adds its
  // flag to the fractional feedback one.
  EXPECT_EQ(crtc->adjusted_clock, 162000u);
  EXPECT_EQ(crtc->pll_reference_div, 5u);
  EXPECT_EQ(crtc->pll_post_div, 3u);
  EXPECT_EQ(crtc->pll_flags, orv::ZEDUVE_PLL_USE_FRAC_FB_DIV | orv::ZEDUVE_PLL_USE_REF_DIV |
                                 orv::ZEDUVE_PLL_USE_POST_DIV);
  // The DVO encoder doubles the clock when no table adjusts it.
  run([this] { orv::zeduve_atomrom_fini(adev.get()); });
  {
    // An image with no command tables at all, so the adjustment table cannot be run and the
    // driver's own clock remains.
    sim::atom::Image img;
    img.device = 0x1309;
    image = img.build();
    adev->bios = reinterpret_cast<uint8_t*>(image.data());
    adev->bios_size = uint32_t(image.size());
    run([this] { ASSERT_EQ(orv::zeduve_atomrom_init(adev.get()), 0); });
  }
  orv::zeduve_encoder* dvo = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DVO1, -1, false);
  crtc->encoder = &dvo->base;
  run(prep);
  // 148500 * 2 = 297000. The encoder id makes this a DVO although the connector is still
  // DisplayPort.
  EXPECT_EQ(crtc->adjusted_clock, 297000u);
}

TEST_F(EncoderTables, pll_preparation_takes_the_spread_of_the_encoder_mode_and_flags_the_adjustment) {
  // Spread-spectrum entries (up to a clock in 10 kHz, percentage, kind):
  // the first entry of the kind whose clock reaches the one asked for wins.
  struct Entry {
    uint32_t max_clock;
    uint16_t percentage;
    uint8_t kind;
  };
  // Each percentage is unique, so it names the entry that was picked. The first two test the
  // limit: a link clock of 27000 is above 26999, so that entry is passed over and 12 wins, not 11.
  const Entry entries[] = {{26999, 11, 7}, {27000, 12, 7}, {20000, 21, 4}, {20000, 31, 5}, {20000, 41, 3}};
  // A 4-byte header and 12 bytes per entry, 64 bytes for the five. Within an entry the clock is at
  // offset 0, the percentage at 4 and the kind at 8.
  sim::atom::DataTable ss(2, 1, uint16_t(4 + 12 * std::size(entries)));
  for (size_t i = 0; i < std::size(entries); ++i) {
    const uint32_t at = uint32_t(4 + 12 * i);
    ss.u32(at, entries[i].max_clock).u16(at + 4, entries[i].percentage).u8(at + 8, entries[i].kind);
  }
  // Table 17 keeps what it was given and answers 14850 (10 kHz), no dividers.
  boot({{17, ett::capture(12, 1, 3, {14850, 0})}}, {{26, ss.build()}});
  orv::zeduve_encoder* e = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, 0, false);
  auto* dig = static_cast<orv::zeduve_encoder_atom_dig*>(e->enc_priv);
  // Matches the kind of the last entry, so the LVDS case is expected to find 41 percent units
  // through this id.
  dig->lcd_ss_id = 3;
  crtc->encoder = &e->base;
  crtc->connector = &con->base;
  static const Bytes hdmi_edid = sim::fixtures::edid_hdmi_tv();
  // A driver-wide setting that outlives the fixture, which is why the test puts it back to 0 after
  // the loop.
  orv::zeduve_deep_color = 1;
  const uint32_t DFP1 = orv::ATOM_DEVICE_DFP1_SUPPORT, LCD1 = orv::ATOM_DEVICE_LCD1_SUPPORT,
                 TV1 = orv::ATOM_DEVICE_TV1_SUPPORT;
  const uint32_t FRAC = orv::ZEDUVE_PLL_USE_FRAC_FB_DIV;
  struct Case {
    const char* name;
    int connector_type;
    int audio;
    uint32_t devices;
    uint32_t encoder_id;
    bool coherent;
    bool hdmi_monitor;
    int clock;
    uint8_t crev;
    bool ss_on;
    uint16_t percentage;
    int bpc;
    uint32_t pll_flags;
    Bytes block;   // table 17's first six bytes
  };
  // The first two bytes follow the clock sent: the HDMI case at 10 bits sends 148500 * 10 / 8 =
  // 185625, a tenth of which is 18562 = 0x4882, and the dual-link case 17000 = 0x4268. In the
  // revision 3 flag byte, spread shows as 0x10, so coherent DVI goes from 0x20 without it to 0x30
  // with it. The TV case comes after cases with spread to show that ss_enabled is cleared again.
  const Case cases[] = {
      {"DP: the link's spread at the link clock", orv::DRM_MODE_CONNECTOR_DisplayPort, 0, DFP1, 30, true, false, 148500,
       3, true, 12, 12, FRAC, {0x78, 0x69, 30, 0, 0x30, 0}},
      {"DVI: the TMDS spread, coherent", orv::DRM_MODE_CONNECTOR_HDMIA, 0, DFP1, 30, true, false, 148500, 3, true, 21, 8,
       FRAC, {0x02, 0x3A, 30, 2, 0x30, 0}},
      {"TV after a spread: none, and the closest lower clock", orv::DRM_MODE_CONNECTOR_SVIDEO, 0, TV1, 21, true, false,
       148500, 3, false, 0, 8, FRAC | orv::ZEDUVE_PLL_PREFER_CLOSEST_LOWER, {0x02, 0x3A, 21, 13, 0x00, 0}},
      {"DVI dual link, not coherent", orv::DRM_MODE_CONNECTOR_HDMIA, 0, DFP1, 30, false, false, 170000, 3, true, 21, 8,
       FRAC, {0x68, 0x42, 30, 2, 0x50, 0}},
      {"HDMI that fits 10 bits per colour: the HDMI spread at 5/4 of the clock", orv::DRM_MODE_CONNECTOR_HDMIA, 1, DFP1,
       30, true, true, 148500, 3, true, 31, 10, FRAC, {0x82, 0x48, 30, 3, 0x30, 0}},
      {"LVDS: the panel's spread id and the LCD limits", orv::DRM_MODE_CONNECTOR_LVDS, 0, LCD1, 30, true, false, 148500,
       3, true, 41, 8, FRAC | orv::ZEDUVE_PLL_IS_LCD, {0x02, 0x3A, 30, 1, 0x10, 0}},
      {"revision 1 marks the spread too", orv::DRM_MODE_CONNECTOR_HDMIA, 0, DFP1, 30, true, false, 148500, 1, true, 21,
       8, FRAC, {0x02, 0x3A, 30, 2, 0x10, 0}},
  };
  // The same CRTC, connector and encoder serve every case, so each round sets all the fields that
  // the cases vary, including those that go back to a default.
  for (const Case& k : cases) {
    con->base.connector_type = k.connector_type;
    con->audio = k.audio;
    con->devices = k.devices;
    con->edid = k.hdmi_monitor ? reinterpret_cast<orv::edid*>(const_cast<orv::u8*>(hdmi_edid.data())) : nullptr;
    // A DisplayPort sink keeps 12 bits per colour; HDMI at 12 would need
    // 222750 kHz, the sink takes 200000 and 10 bits; a panel says nothing.
    con_priv->dp_sink_type = k.connector_type == orv::DRM_MODE_CONNECTOR_DisplayPort ? 19 : 0;
    con->base.display_info.bpc = k.connector_type == orv::DRM_MODE_CONNECTOR_LVDS ? 0 : 12;
    con->base.display_info.max_tmds_clock = 200000;
    con->base.display_info.hdmi_rgb444_dc_modes = 0x10;
    e->encoder_id = k.encoder_id;
    e->devices = e->active_device = k.devices;
    dig->coherent_mode = k.coherent;
    set_rev(17, 1, k.crev);
    orv::drm_display_mode m{};
    m.clock = k.clock;
    mark();
    run([&] { EXPECT_EQ(orv::zeduve_atomrom_crtc_prepare_pll(crtc.get(), &m), 0); });
    EXPECT_EQ(crtc->ss_enabled, k.ss_on) << k.name;
    if (k.ss_on) EXPECT_EQ(crtc->ss.percentage, k.percentage) << k.name;
    EXPECT_EQ(crtc->bpc, k.bpc) << k.name;
    // For TV the field is compared with itself, so the check has effect only for the other cases,
    // where it must equal the mode's clock.
    EXPECT_EQ(con->pixelclock_for_modeset, k.devices == TV1 ? con->pixelclock_for_modeset : uint32_t(k.clock))
        << k.name;
    EXPECT_EQ(crtc->pll_flags, k.pll_flags) << k.name;
    // The same for all cases because the table answers 14850 whatever it was sent, 17000 and 18562
    // included.
    EXPECT_EQ(crtc->adjusted_clock, 148500u) << k.name;
    EXPECT_EQ(scratch(6), k.block) << k.name;
  }
  con->edid = nullptr;
  orv::zeduve_deep_color = 0;

  // A DP bridge in front of the encoder makes it DisplayPort and is named.
  orv::zeduve_encoder* bridge = encoder(orv::ENCODER_OBJECT_ID_TAZURO, 0, false);
  bridge->is_ext_encoder = true;
  con->base.connector_type = orv::DRM_MODE_CONNECTOR_HDMIA;
  // The loop ended with the LCD device bit. The connector, the encoder and the bridge must share a
  // bit again for the bridge to be found.
  con->devices = e->devices = e->active_device = bridge->devices = DFP1;
  set_rev(17, 1, 3);
  orv::drm_display_mode m{};
  m.clock = 148500;
  mark();
  run([&] { (void)orv::zeduve_atomrom_crtc_prepare_pll(crtc.get(), &m); });
  EXPECT_TRUE(crtc->ss_enabled);
  EXPECT_EQ(crtc->ss.percentage, 12);
  // The connector is HDMI, yet the block has the link clock 27000, mode 0 and the DisplayPort
  // spread. The sixth byte, 0 in the cases of the loop, now holds the bridge's id.
  EXPECT_EQ(scratch(6), (Bytes{0x78, 0x69, 30, 0, 0x30, orv::ENCODER_OBJECT_ID_TAZURO}));
}

TEST_F(EncoderTables, pll_adjustment_answers_are_read_at_their_widths) {
  // The answer 0x12345 (10 kHz): revisions 1 and 2 read its low 16 bits,
  // revision 3 all 32.
  boot({{17, ett::capture(12, 1, 3, {0x12345, 0})}});
  orv::zeduve_encoder* e = encoder(orv::ENCODER_OBJECT_ID_INTERNAL_UNIPHY, 0, false);
  crtc->encoder = &e->base;
  con->base.connector_type = orv::DRM_MODE_CONNECTOR_HDMIA;
  orv::drm_display_mode m{};
  m.clock = 148500;
  struct Case {
    uint8_t crev;
    uint32_t adjusted;
  };
  // 0x12345 is 74565, so revision 3 gives 745650 kHz. Cut to 16 bits it is 0x2345 = 9029, which
  // gives 90290 for revisions 1 and 2.
  for (const Case& k : {Case{1, 0x2345 * 10}, Case{2, 0x2345 * 10}, Case{3, 0x12345 * 10}}) {
    set_rev(17, 1, k.crev);
    run([&] { (void)orv::zeduve_atomrom_crtc_prepare_pll(crtc.get(), &m); });
    EXPECT_EQ(crtc->adjusted_clock, k.adjusted) << int(k.crev);
  }
}
