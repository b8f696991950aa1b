// The DCE scanout's scaler as its registers describe it: the viewport is
// resampled onto the output rectangle by the ratios, initial phases and
// taps it is given (one tap: the source pixel the sample falls in; more:
// the two around it blended linearly, edges repeating), and with the
// scaler off it shows 1:1.  A four-pixel source line scaled to eight
// output pixels, so that each case's every value is worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "sim/gpu/display/dce_scanout.h"
#include "sim/gpu/gpu.h"

namespace dce_scaler_test {
namespace {

constexpr uint32_t kOne = 1u << 24;

// Source grey levels 0, 64, 128, 255 (XRGB8888, one line).
std::vector<uint32_t> render(sim::Gpu& gpu, uint32_t taps, uint32_t ratio, uint32_t init, bool scaler) {
  const uint32_t src[4] = {0x000000, 0x404040, 0x808080, 0xFFFFFF};
  std::memcpy(gpu.vram(), src, sizeof src);
  sim::DceSurface s;
  s.control = 2;   // 32 bits per pixel, format 0, linear
  s.address = gpu.bar_address(0);
  s.pitch = 4;
  s.vw = 4, s.vh = 1;
  s.scaler = scaler;
  s.h_taps = s.v_taps = taps;
  s.h_ratio = ratio, s.v_ratio = kOne;
  s.h_init = init, s.v_init = (kOne + ((taps + 1) << 24)) / 2;
  sim::ScanoutPicture pic;
  pic.width = 8, pic.height = 1;
  sim::render_dce_surface(gpu, s, pic);
  std::vector<uint32_t> grey;
  for (uint32_t p : pic.pixels) grey.push_back(p & 0xFF);
  return grey;
}

TEST(DceScaler, the_viewport_is_resampled_by_the_ratio_phase_and_taps_given) {
  sim::GpuConfig g;
  g.device_id = 0x9870;
  sim::Gpu gpu(g);
  gpu.set_bar_address(0, 0xC0000000u);
  const uint32_t half = kOne / 2;
  auto centred = [](uint32_t ratio, uint32_t taps) { return uint32_t((uint64_t(ratio) + (uint64_t(taps + 1) << 24)) / 2); };
  struct Case {
    const char* what;
    uint32_t taps, ratio, init;
    bool scaler;
    std::vector<uint32_t> want;
  };
  const Case cases[] = {
      {"scaler off: 1:1, black beyond", 4, half, centred(half, 4), false, {0, 64, 128, 255, 0, 0, 0, 0}},
      {"one tap: the pixel each sample falls in", 1, half, centred(half, 1), true, {0, 0, 64, 64, 128, 128, 255, 255}},
      // Samples at 0.25, 0.75, ... source pixels less the half to the
      // centres: -0.25 (edge), 0.25, 0.75, ... 3.25 (edge).
      {"four taps: the two around each sample", 4, half, centred(half, 4), true, {0, 16, 48, 80, 112, 160, 223, 255}},
      {"a wrong ratio gives a wrong picture", 1, kOne, centred(kOne, 1), true, {0, 64, 128, 255, 255, 255, 255, 255}},
      {"a wrong phase gives a wrong picture", 1, half, centred(half, 1) + kOne, true, {64, 64, 128, 128, 255, 255, 255, 255}},
  };
  for (const Case& c : cases) EXPECT_EQ(render(gpu, c.taps, c.ratio, c.init, c.scaler), c.want) << c.what;
}

// DCE 6's horizontal phase register: 1.0 (what its transform writes) is the
// centred first sample, whatever the ratio and taps; above 1.0 shifts the
// samples right in the source by the difference.
TEST(DceScaler, dce6_horizontal_phase_of_one_is_the_centred_sample) {
  auto centred = [](uint32_t ratio, uint32_t taps) { return uint32_t((uint64_t(ratio) + (uint64_t(taps + 1) << 24)) / 2); };
  for (uint32_t taps : {1u, 2u, 4u})
    for (uint32_t ratio : {kOne / 2, kOne * 3 / 4, kOne, kOne * 3 / 2}) {
      EXPECT_EQ(sim::dce6_horizontal_init(kOne, ratio, taps), centred(ratio, taps)) << taps << " taps, ratio " << ratio;
      EXPECT_EQ(sim::dce6_horizontal_init(kOne + kOne / 4, ratio, taps), centred(ratio, taps) + kOne / 4);
    }
}

}  // namespace
}  // namespace dce_scaler_test
