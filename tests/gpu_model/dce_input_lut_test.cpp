// The DCE input gamma table as its registers load it: after an index, three
// sequential colour writes make one entry, each channel taking a 16-bit
// value's top 10 bits where its LUT-control format field says 16 bits (3)
// and a 10-bit value otherwise; a 30-bit colour write makes one entry; the
// index moves on after each entry and wraps at 256, and an index write
// starts a new entry at red.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "sim/gpu/display/dce_scanout.h"
#include "sim/gpu/register_file.h"

namespace dce_input_lut_test {
namespace {

namespace d8 = orv::regs::dce8;

constexpr uint32_t kIndex = 4 * d8::mmDC_LUT_RW_INDEX, kSeq = 4 * d8::mmDC_LUT_SEQ_COLOR,
                   kColour30 = 4 * d8::mmDC_LUT_30_COLOR, kControl = 4 * d8::mmDC_LUT_CONTROL;
// The LUT control with red, green and blue formats.
constexpr uint32_t formats(uint32_t r, uint32_t g, uint32_t b) {
  return r << d8::DC_LUT_DATA_R_FORMAT__SHIFT | g << d8::DC_LUT_DATA_G_FORMAT__SHIFT |
         b << d8::DC_LUT_DATA_B_FORMAT__SHIFT;
}
constexpr uint32_t entry(uint32_t r, uint32_t g, uint32_t b) { return r << 20 | g << 10 | b; }

TEST(DceInputLut, sequential_and_30_bit_writes_load_the_entries_the_formats_give) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> writes;   // offset, value
    std::vector<std::pair<int, uint32_t>> want;          // index, entry
  };
  const Case cases[] = {
      {"16-bit channels keep the top 10 bits",
       {{kControl, formats(3, 3, 3)}, {kIndex, 7}, {kSeq, 0xFFFF}, {kSeq, 0x8000}, {kSeq, 0x007F}},
       {{7, entry(0x3FF, 0x200, 0x001)}, {8, 0}}},
      {"10-bit channels keep the low 10 bits",
       {{kControl, formats(0, 0, 0)}, {kIndex, 7}, {kSeq, 0x3FF}, {kSeq, 0xFD55}, {kSeq, 0x0AA}},
       {{7, entry(0x3FF, 0x155, 0x0AA)}}},
      {"each channel by its own format",
       {{kControl, formats(3, 1, 3)}, {kIndex, 0}, {kSeq, 0x4000}, {kSeq, 0x4000}, {kSeq, 0xC000}},
       {{0, entry(0x100, 0, 0x300)}}},
      {"the index moves on after each entry and wraps",
       {{kControl, formats(3, 3, 3)}, {kIndex, 255}, {kSeq, 0x0040}, {kSeq, 0x0080}, {kSeq, 0x00C0},
        {kSeq, 0x0100}, {kSeq, 0x0140}, {kSeq, 0x0180}},
       {{255, entry(1, 2, 3)}, {0, entry(4, 5, 6)}}},
      {"an index write starts a new entry at red",
       {{kControl, formats(3, 3, 3)}, {kIndex, 3}, {kSeq, 0xFFFF}, {kIndex, 3}, {kSeq, 0x0040}, {kSeq, 0x0080},
        {kSeq, 0x00C0}},
       {{3, entry(1, 2, 3)}, {4, 0}}},
      {"30-bit colours, the index moving on",
       {{kIndex, 9}, {kColour30, 0xFFFFFFFF}, {kColour30, entry(1, 2, 3)}},
       {{9, 0x3FFFFFFF}, {10, entry(1, 2, 3)}}},
  };
  for (const Case& c : cases) {
    sim::RegisterFile regs(0x10000);
    sim::DceInputLut lut;
    lut.attach(regs, {kIndex, kSeq, kColour30, kControl});
    for (const auto& w : c.writes) regs.mmio_write(w.first, 4, w.second);
    for (const auto& w : c.want) EXPECT_EQ(lut.entry(w.first), w.second) << c.what << ", entry " << w.first;
  }
}

}  // namespace
}  // namespace dce_input_lut_test
