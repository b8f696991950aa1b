// Input colour on the DCE boards: a gamma ramp (red inverted, green as it
// is, blue halved) loaded into the gamma table of the CRTC that shows the
// desktop colours every pixel by the table, and taking it back gives the
// kernel's framebuffer again.
//
// On a Display Core board (DCE 6, 8, 10, 11 and 12) the booted desktop runs
// through the graphics prescale with the table bypassed and shows the
// framebuffer exactly; the ramp goes in through the pipe's input pixel
// processor (sequential 16-bit colour writes), and the prescale set again
// bypasses the table.  On a legacy board the ramp goes in through the
// CRTC's gamma_set (30-bit colour writes), and the linear ramp set again
// gives the framebuffer back.
//
// The reference colour of each pixel is the ramp's 16-bit entry at the
// framebuffer component, cut to 8 bits: a table entry written wrong, to a
// wrong index or to a wrong channel shows as a wrong pixel.
#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/ipp.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "sim/gpu/display/dce_layout.h"
#include "tests/desktop/dcn_desktop.h"
#include "tests/desktop/legacy_picture.h"

namespace dce_colour_test {
namespace {

namespace d12 = orv::regs::dce12;
namespace d8 = orv::regs::dce8;

struct Row {
  const char* name;
  uint16_t device;
  bool bridge;   // a discrete SI/CIK part behind its PCIe bridge
  bool soc15;    // a DCE 12 board (a SOC15 chip)
  int dc;        // the "zeduve.dc" value: 1 the Display Core, 0 the legacy display
};

const Row kRows[] = {
    {"zeda10_dce12", 0x6860, false, true, 1},
    {"zeda12_dce12", 0x69A0, false, true, 1},
    {"zeda20_dce12", 0x66A0, false, true, 1},
    {"vezizu_dce6_dc", 0x6780, true, false, 1},
    {"zuvadiv_dce8_dc", 0x6649, true, false, 1},
    {"duva_dce10_dc", 0x7300, false, false, 1},
    {"deduzuv10_dce11_dc", 0x67C0, false, false, 1},
    {"vezizu_dce6_legacy", 0x6780, true, false, 0},
    {"zuvadiv_dce8_legacy", 0x6649, true, false, 0},
    {"duva_dce10_legacy", 0x7300, false, false, 0},
    {"deduzuv10_dce11_legacy", 0x67C0, false, false, 0},
};

// The ramp's entries of component c (0-255): red inverted, green as it is,
// blue halved, each a 16-bit value.
uint32_t ramp(int channel, uint32_t c) {
  switch (channel) {
    case 0: return (255 - c) * 257;
    case 1: return c * 257;
    default: return c * 257 / 2;
  }
}

// The framebuffer pixel as the ramp colours it.
uint32_t through_ramp(uint32_t px) {
  uint32_t out = 0;
  for (int ch = 0; ch < 3; ++ch) {
    const uint32_t c = px >> (16 - 8 * ch) & 0xFF;
    out |= (ramp(ch, c) >> 8) << (16 - 8 * ch);
  }
  return out;
}

// The pixels of the picture that differ from the reference (at most a few
// named, and the count).
std::string differences(const sim::ScanoutPicture& pic, const std::vector<uint32_t>& want) {
  if (pic.pixels.size() != want.size()) return "picture of " + std::to_string(pic.pixels.size()) + " pixels";
  size_t n = 0;
  std::string named;
  for (size_t i = 0; i < want.size(); ++i) {
    if (pic.pixels[i] == want[i]) continue;
    if (++n <= 3) {
      char b[80];
      std::snprintf(b, sizeof(b), " (%zu,%zu) %06x want %06x", i % pic.width, i / pic.width, pic.pixels[i], want[i]);
      named += b;
    }
  }
  return n ? std::to_string(n) + " pixels differ:" + named : "";
}

class DceColour : public legacy_picture::LegacyDesktopOf<Row> {
 protected:
  void SetUp() override { saved_dc_ = orv::zeduve_dc; }
  void TearDown() override { orv::zeduve_dc = saved_dc_; }

  void boot_row(const Row& r) {
    legacy_picture::BoardSpec b{r.device, r.bridge};
    b.soc15 = r.soc15;
    b.panel_fitted = false;   // the monitor is the board's only screen
    const int dc = r.dc;
    b.before_boot = [dc](sim::Gpu&) { orv::zeduve_dc = dc; };
    boot(b, "-m1024x768@60");
  }
  sim::ScanoutPicture picture() const {
    return gpu->dce12() ? gpu->dce12()->first_active() : gpu->dce_scanout()->first_active();
  }
  uint32_t lut(int crtc, int i) const {
    return gpu->dce12() ? gpu->dce12()->lut(crtc, i) : gpu->dce_scanout()->lut(crtc, i);
  }
  // A display-plane register of the CRTC (DCE 12 address, or the DCE 6 to
  // 11 one), as the register file holds it.
  uint32_t plane_reg(int crtc, uint32_t dce12_reg, uint32_t dce8_reg) const {
    const uint32_t at = gpu->dce12() ? dce12_reg + d12::CRTC_OFFSETS[crtc]
                                     : dce8_reg + sim::dce_layout_of(gpu->profile().chip)->crtc_offsets[crtc];
    return gpu->regs().peek(4 * at);
  }

  // The Display Core loads the gamma through the CRTC's input pixel
  // processor, or programs the prescale again (which bypasses the table).
  bool dc_load(int crtc, const orv::dc_gamma* gamma) {
    bool done = false;
    machine->run_kernel([&] {
      orv::zeduve_device* adev = dcn_desktop::booted_adev();
      orv::input_pixel_processor* ipp = adev && adev->dm.dc ? adev->dm.dc->res_pool->ipps[crtc] : nullptr;
      if (!ipp) return;
      if (gamma) {
        ipp->funcs->ipp_program_input_lut(ipp, gamma);
      } else {
        const orv::ipp_prescale_params p = {orv::IPP_PRESCALE_MODE_FIXED_UNSIGNED, 0, 0x2020};
        ipp->funcs->ipp_program_prescale(ipp, &p);
      }
      done = true;
    });
    return done;
  }
  // The legacy display sets the CRTC's 16-bit gamma table (red, green,
  // blue arrays of 256) through its gamma_set.
  bool legacy_load(int crtc, uint32_t (*entry)(int channel, uint32_t i)) {
    bool done = false;
    machine->run_kernel([&] {
      orv::zeduve_device* adev = dcn_desktop::booted_adev();
      orv::zeduve_crtc* zc = nullptr;
      for (int i = 0; adev && i < orv::ZEDUVE_MAX_CRTCS; ++i)
        if (adev->mode_info.crtcs[i] && adev->mode_info.crtcs[i]->crtc_id == crtc) zc = adev->mode_info.crtcs[i];
      if (!zc || !zc->base.gamma_store || zc->base.gamma_size != 256 || !zc->base.funcs->gamma_set) return;
      orv::u16* r = zc->base.gamma_store;
      for (uint32_t i = 0; i < 256; ++i)
        for (int ch = 0; ch < 3; ++ch) r[ch * 256 + i] = static_cast<orv::u16>(entry(ch, i));
      done = zc->base.funcs->gamma_set(&zc->base, r, r + 256, r + 512, 256, nullptr) == 0;
    });
    return done;
  }

  int saved_dc_ = -1;
};

TEST_P(DceColour, gamma_ramp_colours_every_pixel_and_taking_it_back_gives_the_framebuffer) {
  const Row& r = GetParam();
  boot_row(r);
  ASSERT_EQ(gpu->dce12() != nullptr, r.soc15);
  const sim::ScanoutPicture booted = picture();
  ASSERT_TRUE(booted.lit()) << booted.dark;
  const int crtc = booted.crtc;
  uint32_t kw = 0, kh = 0;
  const std::vector<uint32_t> kernel = machine->screen_pixels(&kw, &kh);
  ASSERT_EQ(booted.width, kw);
  ASSERT_EQ(booted.height, kh);
  if (r.dc) {
    // The desktop went through the prescale, the table bypassed.
    EXPECT_EQ(plane_reg(crtc, d12::mmDCP0_PRESCALE_GRPH_CONTROL, d8::mmPRESCALE_GRPH_CONTROL) &
                  d8::GRPH_PRESCALE_BYPASS_MASK,
              0u);
    EXPECT_EQ(plane_reg(crtc, d12::mmDCP0_PRESCALE_VALUES_GRPH_G, d8::mmPRESCALE_VALUES_GRPH_G) >> 16, 0x2020u);
    EXPECT_NE(plane_reg(crtc, d12::mmDCP0_INPUT_GAMMA_CONTROL, d8::mmINPUT_GAMMA_CONTROL) &
                  d8::GRPH_INPUT_GAMMA_MODE_MASK,
              0u);
  }
  EXPECT_EQ(differences(booted, kernel), "");

  // The ramp.
  if (r.dc) {
    auto gamma = std::make_unique<orv::dc_gamma>();
    gamma->num_entries = 256;
    for (uint32_t i = 0; i < 256; ++i) {
      gamma->entries.red[i] = orv::dc_fixpt_from_int(int(ramp(0, i)));
      gamma->entries.green[i] = orv::dc_fixpt_from_int(int(ramp(1, i)));
      gamma->entries.blue[i] = orv::dc_fixpt_from_int(int(ramp(2, i)));
    }
    ASSERT_TRUE(dc_load(crtc, gamma.get()));
  } else {
    ASSERT_TRUE(legacy_load(crtc, ramp));
  }
  for (uint32_t i = 0; i < 256; ++i)
    ASSERT_EQ(lut(crtc, int(i)), (ramp(0, i) >> 6) << 20 | (ramp(1, i) >> 6) << 10 | ramp(2, i) >> 6) << i;
  std::vector<uint32_t> coloured(kernel.size());
  for (size_t i = 0; i < kernel.size(); ++i) coloured[i] = through_ramp(kernel[i] & 0xFFFFFF);
  EXPECT_EQ(differences(picture(), coloured), "");

  // Taken back: the prescale again (the table bypassed), or the linear
  // ramp.
  if (r.dc)
    ASSERT_TRUE(dc_load(crtc, nullptr));
  else
    ASSERT_TRUE(legacy_load(crtc, [](int, uint32_t i) { return i * 257; }));
  EXPECT_EQ(differences(picture(), kernel), "");
  // The DCE 6 to 11 scan-out does not apply the prescale (the booted
  // desktop's is the identity).
  if (!r.soc15) return;

  // A prescale of its own for each channel (scale bits 16-31, 0x2000 = 1;
  // no bias): each 8-bit component c shows as round(c / 256 x scale /
  // 0x2000 x 1023), the 10-bit value cut to 8 bits.
  const uint32_t scales[3] = {0x1000, 0x2020, 0x0C00};
  const uint32_t regs12[3] = {d12::mmDCP0_PRESCALE_VALUES_GRPH_R, d12::mmDCP0_PRESCALE_VALUES_GRPH_G,
                              d12::mmDCP0_PRESCALE_VALUES_GRPH_B};
  for (int ch = 0; ch < 3; ++ch) gpu->regs().poke(4 * (regs12[ch] + d12::CRTC_OFFSETS[crtc]), scales[ch] << 16);
  std::vector<uint32_t> scaled(kernel.size());
  for (size_t i = 0; i < kernel.size(); ++i)
    for (int ch = 0; ch < 3; ++ch) {
      const uint64_t c = kernel[i] >> (16 - 8 * ch) & 0xFF;
      const uint64_t v = (c * scales[ch] * 1023 + (1u << 20)) >> 21;
      scaled[i] |= uint32_t(v >> 2) << (16 - 8 * ch);
    }
  EXPECT_EQ(differences(picture(), scaled), "");
}

INSTANTIATE_TEST_SUITE_P(boards, DceColour, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace dce_colour_test
