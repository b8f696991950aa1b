// DCE 12 input colour through the Display Core: on each DCE 12 board the
// booted desktop runs through the graphics prescale (the 8-bit surface at
// scale 0x2020, the input gamma table bypassed) and shows the kernel's
// framebuffer exactly; a gamma ramp the input pixel processor loads (red
// inverted, green as it is, blue halved) then colours every pixel by the
// table, and the prescale set again gives the framebuffer back.  The
// reference colour of each pixel is the ramp's 16-bit entry at the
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
#include "tests/desktop/dcn_desktop.h"
#include "tests/desktop/legacy_picture.h"

namespace dce12_colour_test {
namespace {

namespace d12 = orv::regs::dce12;
namespace d8 = orv::regs::dce8;

struct ColourRig : legacy_picture::LegacyDesktop {
  void TestBody() override {}
  using LegacyDesktop::boot;
  using LegacyDesktop::gpu;
  using LegacyDesktop::machine;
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

class Dce12Colour : public ::testing::TestWithParam<uint16_t> {};

TEST_P(Dce12Colour, input_gamma_ramp_colours_the_picture_and_the_prescale_gives_it_back) {
  legacy_picture::BoardSpec spec{GetParam(), false, ""};
  spec.soc15 = true;
  ColourRig rig;
  rig.boot(spec, "-m1024x768@60");
  sim::Dce12Model* m = rig.gpu->dce12();
  ASSERT_NE(m, nullptr);
  const sim::ScanoutPicture booted = m->first_active();
  ASSERT_TRUE(booted.lit()) << booted.dark;
  const int crtc = booted.crtc;
  const uint32_t off = d12::CRTC_OFFSETS[crtc];
  uint32_t kw = 0, kh = 0;
  const std::vector<uint32_t> kernel = rig.machine->screen_pixels(&kw, &kh);
  ASSERT_EQ(booted.width, kw);
  ASSERT_EQ(booted.height, kh);
  // The desktop went through the prescale, the table bypassed.
  const uint32_t pre = rig.gpu->regs().peek(4 * (d12::mmDCP0_PRESCALE_GRPH_CONTROL + off));
  EXPECT_EQ(pre & d8::GRPH_PRESCALE_BYPASS_MASK, 0u);
  EXPECT_EQ(rig.gpu->regs().peek(4 * (d12::mmDCP0_PRESCALE_VALUES_GRPH_G + off)) >> 16, 0x2020u);
  EXPECT_NE(rig.gpu->regs().peek(4 * (d12::mmDCP0_INPUT_GAMMA_CONTROL + off)) & d8::GRPH_INPUT_GAMMA_MODE_MASK, 0u);
  EXPECT_EQ(differences(booted, kernel), "");

  // The ramp, through the pipe's input pixel processor.
  auto gamma = std::make_unique<orv::dc_gamma>();
  gamma->num_entries = 256;
  for (uint32_t i = 0; i < 256; ++i) {
    gamma->entries.red[i] = orv::dc_fixpt_from_int(int(ramp(0, i)));
    gamma->entries.green[i] = orv::dc_fixpt_from_int(int(ramp(1, i)));
    gamma->entries.blue[i] = orv::dc_fixpt_from_int(int(ramp(2, i)));
  }
  bool loaded = false;
  rig.machine->run_kernel([&] {
    orv::zeduve_device* adev = dcn_desktop::booted_adev();
    orv::input_pixel_processor* ipp = adev && adev->dm.dc ? adev->dm.dc->res_pool->ipps[crtc] : nullptr;
    if (!ipp || !ipp->funcs->ipp_program_input_lut) return;
    ipp->funcs->ipp_program_input_lut(ipp, gamma.get());
    loaded = true;
  });
  ASSERT_TRUE(loaded);
  for (uint32_t i = 0; i < 256; ++i)
    ASSERT_EQ(m->lut(crtc, int(i)), (ramp(0, i) >> 6) << 20 | (ramp(1, i) >> 6) << 10 | ramp(2, i) >> 6) << i;
  std::vector<uint32_t> coloured(kernel.size());
  for (size_t i = 0; i < kernel.size(); ++i) coloured[i] = through_ramp(kernel[i] & 0xFFFFFF);
  EXPECT_EQ(differences(m->first_active(), coloured), "");

  // The prescale again: the table is bypassed, the framebuffer is back.
  bool prescaled = false;
  rig.machine->run_kernel([&] {
    orv::zeduve_device* adev = dcn_desktop::booted_adev();
    orv::input_pixel_processor* ipp = adev->dm.dc->res_pool->ipps[crtc];
    const orv::ipp_prescale_params p = {orv::IPP_PRESCALE_MODE_FIXED_UNSIGNED, 0, 0x2020};
    ipp->funcs->ipp_program_prescale(ipp, &p);
    prescaled = true;
  });
  ASSERT_TRUE(prescaled);
  EXPECT_EQ(differences(m->first_active(), kernel), "");
}

INSTANTIATE_TEST_SUITE_P(boards, Dce12Colour, ::testing::Values(uint16_t(0x6860), uint16_t(0x69A0), uint16_t(0x66A0)),
                         [](const ::testing::TestParamInfo<uint16_t>& i) {
                           return std::string(i.param == 0x6860 ? "zeda10" : i.param == 0x69A0 ? "zeda12" : "zeda20");
                         });

}  // namespace
}  // namespace dce12_colour_test
