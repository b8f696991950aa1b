// The DCE 12 engine's raster as the driver reads it, on a booted Zeda 10
// desktop: the position word (vertical count in the low half, horizontal
// count in the high half) and the V-blank status bit, read one pixel
// before and at the start of the vertical blank (the first line past the
// active lines); and a flip (a write of the primary surface address) taken
// at the next V-blank only: counted once, its vector raised once; a new
// horizontal total retiming the word, and a pulled monitor going dark.
#include <algorithm>

#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_irq.h"
#include "sim/gpu/display/dce12_irq_model.h"
#include "sim/os/kernel.h"
#include "tests/desktop/legacy_picture.h"

namespace dce12_raster_test {
namespace {

namespace d12 = orv::regs::dce12;

struct Rig : legacy_picture::LegacyDesktop {
  void TestBody() override {}
  using LegacyDesktop::boot;
  using LegacyDesktop::gpu;
  using LegacyDesktop::lines_with;
  using LegacyDesktop::machine;
  // Boots the Zeda 10 board with its desktop on HDMI through the DCE 12
  // engine.
  void boot_zeda10() {
    legacy_picture::BoardSpec spec{0x6860, false, "HDMI-A-1"};
    spec.soc15 = true;
    boot(spec, nullptr);
  }
};

struct Read {
  uint32_t position = 0, status = 0;
};

TEST(Dce12Raster, the_position_word_and_vblank_bit_at_the_start_of_the_vertical_blank) {
  Rig rig;
  rig.boot_zeda10();
  ASSERT_EQ(rig.lines_with("[drm] orv: desktop 1920x1080@60 on HDMI-A-1, pitch 7680").size(), 1u)
      << rig.machine->board();
  sim::Dce12Model* model = rig.gpu->dce12();
  ASSERT_NE(model, nullptr);
  const int crtc = model->first_active().crtc;
  ASSERT_GE(crtc, 0);
  sim::Dce12Model::Timing t;
  ASSERT_TRUE(model->timing(crtc, &t));
  ASSERT_EQ(t.v_active, 1080u);
  ASSERT_GT(t.clock_khz, 1000000u / 8) << "a pixel lasts less than 8 ns";
  const uint32_t off = d12::CRTC_OFFSETS[crtc];
  Read before, at;
  auto read = [&](Read* r) {
    r->position = uint32_t(rig.gpu->regs().mmio_read(4 * (d12::mmCRTC0_CRTC_STATUS_POSITION + off), 4));
    r->status = uint32_t(rig.gpu->regs().mmio_read(4 * (d12::mmCRTC0_CRTC_STATUS + off), 4));
  };
  // The blank starts within a nanosecond of `ahead` from now; one pixel
  // earlier (8 ns) the last active line is still on.
  const uint64_t ahead = model->ns_to_vblank(crtc);
  ASSERT_GT(ahead, 8u);
  sim::Kernel* k = sim::g_kernel;
  ASSERT_NE(k, nullptr);
  k->add_timer(k->now + ahead - 8, [&] { read(&before); });
  k->add_timer(k->now + ahead, [&] { read(&at); });
  rig.machine->run_for_ms(ahead / 1000000 + 2);
  EXPECT_EQ(before.position & 0x1FFF, t.v_active - 1) << std::hex << before.position;
  EXPECT_GE((before.position >> 16) & 0x1FFF, t.h_total - 2) << std::hex << before.position;
  EXPECT_EQ(before.status & orv::regs::dce8::CRTC_V_BLANK, 0u) << "still in active video";
  EXPECT_EQ(at.position & 0x1FFF, t.v_active) << std::hex << at.position;
  EXPECT_EQ((at.position >> 16) & 0x1FFF, 0u) << std::hex << at.position;
  EXPECT_NE(at.status & orv::regs::dce8::CRTC_V_BLANK, 0u) << "the vertical blank has begun";
}

TEST(Dce12Raster, a_flip_is_taken_once_at_the_next_vblank) {
  Rig rig;
  rig.boot_zeda10();
  sim::Dce12Model* model = rig.gpu->dce12();
  sim::Dce12IrqModel* events = rig.gpu->dce12_events();
  ASSERT_NE(model, nullptr);
  ASSERT_NE(events, nullptr);
  const int crtc = model->first_active().crtc;
  ASSERT_GE(crtc, 0);
  namespace irq = orv::regs::dce120_irq;
  const uint32_t pflip = 4 * (irq::mmGRPH_INTERRUPT_CONTROL + irq::PIPE_STRIDE * uint32_t(crtc));
  rig.gpu->regs().mmio_write(pflip, 4, rig.gpu->regs().peek(pflip) | orv::regs::dc_irq::PFLIP_INT_EN);
  rig.machine->run_for_ms(50);   // whatever the boot left pending is taken

  // A window with no flip: what each V-blank raises on its own.
  const uint32_t flips0 = events->flips(crtc), frames0 = events->frames(crtc);
  const uint64_t vectors0 = events->vectors();
  rig.machine->run_for_ms(100);
  const uint32_t quiet_frames = events->frames(crtc) - frames0;
  const uint64_t quiet_vectors = events->vectors() - vectors0;
  EXPECT_EQ(events->flips(crtc), flips0) << "no flip without a new address";

  // One flip (the same address written again), then six frames.
  const uint32_t address = 4 * (d12::mmDCP0_GRPH_PRIMARY_SURFACE_ADDRESS + d12::CRTC_OFFSETS[crtc]);
  const uint32_t frames1 = events->frames(crtc);
  const uint64_t vectors1 = events->vectors();
  rig.gpu->regs().mmio_write(address, 4, rig.gpu->regs().peek(address));
  rig.machine->run_for_ms(100);
  const uint32_t frames = events->frames(crtc) - frames1;
  const uint64_t vectors = events->vectors() - vectors1;
  EXPECT_EQ(events->flips(crtc), flips0 + 1) << "one flip, at one V-blank";
  ASSERT_GE(frames, 1u);
  // Each frame raises what it raised without the flip, and the flip adds
  // its one vector.
  if (quiet_frames) {
    EXPECT_EQ(quiet_vectors % quiet_frames, 0u);
    EXPECT_EQ(vectors, quiet_vectors / quiet_frames * frames + 1) << frames << " frames";
  } else {
    EXPECT_EQ(frames, 1u) << "only the flip asked for a V-blank";
    EXPECT_EQ(vectors, 1u);
  }
}

// A new horizontal total with the same active lines and pixel clock (the
// driver's change between two rates of one resolution) retimes the
// generator: the horizontal count runs up to the new total.
TEST(Dce12Raster, a_new_horizontal_total_retimes_the_position_word) {
  Rig rig;
  rig.boot_zeda10();
  sim::Dce12Model* model = rig.gpu->dce12();
  ASSERT_NE(model, nullptr);
  const int crtc = model->first_active().crtc;
  ASSERT_GE(crtc, 0);
  sim::Dce12Model::Timing before;
  ASSERT_TRUE(model->timing(crtc, &before));
  const uint32_t off = d12::CRTC_OFFSETS[crtc];
  const uint32_t h_total = 4 * (d12::mmCRTC0_CRTC_H_TOTAL + off);
  const uint32_t wider = before.h_total + 200;
  rig.gpu->regs().mmio_write(h_total, 4, wider - 1);
  sim::Dce12Model::Timing after;
  ASSERT_TRUE(model->timing(crtc, &after));
  ASSERT_EQ(after.h_total, wider);
  ASSERT_EQ(after.v_active, before.v_active);
  ASSERT_EQ(after.clock_khz, before.clock_khz);
  // Sample the word every 20 ns over two lines of the new timing.
  sim::Kernel* k = sim::g_kernel;
  ASSERT_NE(k, nullptr);
  const uint64_t line_ns = uint64_t(wider) * 1000000u / after.clock_khz + 1;
  uint32_t widest = 0;
  for (uint64_t at = 20; at < 2 * line_ns; at += 20)
    k->add_timer(k->now + at, [&] {
      const uint32_t pos = uint32_t(rig.gpu->regs().mmio_read(4 * (d12::mmCRTC0_CRTC_STATUS_POSITION + off), 4));
      widest = std::max(widest, (pos >> 16) & 0x1FFF);
    });
  rig.machine->run_for_ms(1);
  EXPECT_GE(widest, wider - 2) << "the count runs to the new total";
  EXPECT_LT(widest, wider);
}

// A monitor pulled from the transmitter's hot-plug pin shows nothing, even
// before the driver hears of it.
TEST(Dce12Raster, a_monitor_pulled_from_its_hot_plug_pin_goes_dark) {
  Rig rig;
  rig.boot_zeda10();
  sim::Dce12Model* model = rig.gpu->dce12();
  ASSERT_NE(model, nullptr);
  const sim::ScanoutPicture lit = model->first_active();
  ASSERT_TRUE(lit.lit()) << lit.dark;
  ASSERT_GE(lit.pin, 0);
  rig.gpu->set_hpd(lit.pin, false);
  const sim::ScanoutPicture pulled = model->render(lit.crtc);
  EXPECT_FALSE(pulled.lit());
  EXPECT_EQ(pulled.dark, "no sink on the transmitter's hot-plug pin");
}

}  // namespace
}  // namespace dce12_raster_test
