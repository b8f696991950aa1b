// DSC policy: a sink's DSC capabilities parsed from its DPCD bytes (0x60 on)
// and the branch decoder bytes (0xA0 on), the codes that mean nothing, and
// the debug override of the bits-per-pixel increment.  Values are worked
// out by hand from the DPCD field layout.
#include <cstring>
#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dsc.h"
#include "tests/dc/dc_machine.h"

namespace dscparse {

using namespace orv;

// A 4K DisplayPort monitor: DSC 1.2, 64 KiB buffer, 1/2/4 slices, 12-bit
// line buffer, block prediction, RGB/4:4:4/simple and native 4:2:2, 8-12
// bpc, 850 MP/s (mode 0) and 400 MP/s (mode 1) per slice, 2560-pixel
// slices, 1/16 bpp steps.
struct Dpcd {
  // Index i holds DPCD address 0x60 + i, so a test patches one entry of its own copy and leaves
  // the other bytes valid. For example, 0x2B at index 0xB splits into low nibble 11 (mode 0, 400 +
  // 9 x 50 = 850 MP/s) and high nibble 2 (mode 1, 400 MP/s), and 0x08 at index 0xC is 8 x 320 =
  // 2560 pixels.
  u8 b[16] = {0x01, 0x21, 0x03, 0x00, 0x0B, 0x03, 0x01, 0x00, 0x00, 0x0F, 0x0E, 0x2B, 0x08, 0x00, 0x00, 0x00};
};

// googletest builds a new fixture object for each test, so a debug option set on core in one test
// does not reach the next.
class DscParseTest : public dctest::DcMachineTest {
 protected:
  std::unique_ptr<dc> core = std::make_unique<dc>();

  // Parses on the machine; returns the result and the board output.
  bool parse(const u8* basic, const u8* branch, dsc_dec_dpcd_caps* caps, std::string* board = nullptr,
             const dc* with = nullptr) {
    bool ok = false;
    const std::string out = on_board([&] { ok = dc_dsc_parse_dsc_dpcd(with ? with : core.get(), basic, branch, caps); });
    // The text is replaced, not appended, so a string reused over several calls holds the output
    // of the last one only.
    if (board) *board = out;
    return ok;
  }
};

}  // namespace dscparse

using dscparse::Dpcd;
using dscparse::DscParseTest;
using namespace orv;

TEST_F(DscParseTest, monitor_capabilities_in_field_order) {
  Dpcd d;
  // Bytes 0x67 and 0x68 form one little-endian value: 0x80 + (0x01 << 8) = 0x180. They and byte
  // 0x6D are zero in the default sink, so they are set here to show that each reaches its field.
  d.b[0x7] = 0x80;
  d.b[0x8] = 0x01;
  d.b[0xD] = 0x5A;
  dsc_dec_dpcd_caps caps;
  std::memset(&caps, 0, sizeof(caps));
  ASSERT_TRUE(parse(d.b, nullptr, &caps));
  EXPECT_TRUE(caps.is_dsc_supported);
  EXPECT_EQ(0x21, caps.dsc_version);
  EXPECT_EQ(65536u, caps.rc_buffer_size);
  EXPECT_EQ(0x0B, caps.slice_caps1);
  EXPECT_EQ(0x5A, caps.slice_caps2);
  EXPECT_EQ(12u, caps.lb_bit_depth);
  EXPECT_TRUE(caps.is_block_pred_supported);
  EXPECT_EQ(0x180, caps.edp_max_bits_per_pixel);
  EXPECT_EQ(0x0F, caps.color_formats);
  EXPECT_EQ(0x0E, caps.color_depth);
  EXPECT_EQ(850u, caps.throughput_mode_0_mps);
  EXPECT_EQ(400u, caps.throughput_mode_1_mps);
  EXPECT_EQ(2560u, caps.max_slice_width);
  EXPECT_EQ(16u, caps.bpp_increment_div);
  EXPECT_EQ(0u, caps.branch_overall_throughput_0_mps);
  EXPECT_EQ(0u, caps.branch_max_line_width);
  // With no branch bytes the parser does not write is_dp, so this is still the zero from the
  // memset.
  EXPECT_FALSE(caps.is_dp);
}

TEST_F(DscParseTest, field_codes) {
  struct Case {
    int at;
    u8 value;
    // A pointer to member lets one loop check a different field in each row, and lets the same
    // byte appear twice, once for each throughput nibble.
    u32 dsc_dec_dpcd_caps::*field;
    u32 want;
  };
  // Byte 0x62 is the buffer block code (with 0x63 = 0 unless set below).
  const Case cases[] = {
      {0x2, 0x00, &dsc_dec_dpcd_caps::rc_buffer_size, 1024},
      {0x2, 0x01, &dsc_dec_dpcd_caps::rc_buffer_size, 4096},
      {0x2, 0x02, &dsc_dec_dpcd_caps::rc_buffer_size, 16384},
      {0x5, 0x00, &dsc_dec_dpcd_caps::lb_bit_depth, 9},
      {0x5, 0x07, &dsc_dec_dpcd_caps::lb_bit_depth, 16},
      {0x5, 0x08, &dsc_dec_dpcd_caps::lb_bit_depth, 8},
      {0xB, 0xF1, &dsc_dec_dpcd_caps::throughput_mode_0_mps, 340},
      {0xB, 0xF1, &dsc_dec_dpcd_caps::throughput_mode_1_mps, 170},
      {0xB, 0x0E, &dsc_dec_dpcd_caps::throughput_mode_0_mps, 1000},
      {0xB, 0x0E, &dsc_dec_dpcd_caps::throughput_mode_1_mps, 0},
      {0xB, 0x32, &dsc_dec_dpcd_caps::throughput_mode_0_mps, 400},
      {0xB, 0x32, &dsc_dec_dpcd_caps::throughput_mode_1_mps, 450},
      {0xC, 0x00, &dsc_dec_dpcd_caps::max_slice_width, 0},
      {0xC, 0x0C, &dsc_dec_dpcd_caps::max_slice_width, 3840},
      {0xC, 0xFF, &dsc_dec_dpcd_caps::max_slice_width, 81600},
      {0xF, 0x00, &dsc_dec_dpcd_caps::bpp_increment_div, 16},
      {0xF, 0x01, &dsc_dec_dpcd_caps::bpp_increment_div, 8},
      {0xF, 0x02, &dsc_dec_dpcd_caps::bpp_increment_div, 4},
      {0xF, 0x03, &dsc_dec_dpcd_caps::bpp_increment_div, 2},
      {0xF, 0x04, &dsc_dec_dpcd_caps::bpp_increment_div, 1},
      {0xF, 0xFA, &dsc_dec_dpcd_caps::bpp_increment_div, 4},  // bits 2..0 only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << (0x60 + c.at) << " = 0x" << int(c.value));
    Dpcd d;
    d.b[c.at] = c.value;
    dsc_dec_dpcd_caps caps{};
    std::string board;
    ASSERT_TRUE(parse(d.b, nullptr, &caps, &board));
    EXPECT_EQ(c.want, caps.*c.field);
    // Codes that yield 0, such as mode 1 nibble 0 or slice width 0, are accepted silently; zero is
    // a valid result here, not a parse error.
    EXPECT_EQ(std::string::npos, board.find("ERROR")) << board;
  }

  // The buffer size is the block times (0x63 + 1).
  Dpcd d;
  // 4096 x (3 + 1) = 16384.
  d.b[0x2] = 0x01;
  d.b[0x3] = 0x03;
  dsc_dec_dpcd_caps caps{};
  ASSERT_TRUE(parse(d.b, nullptr, &caps));
  EXPECT_EQ(16384u, caps.rc_buffer_size);
  // Largest block and largest multiplier: 65536 x 256 = 16777216, which still fits in 32 bits.
  d.b[0x2] = 0x03;
  d.b[0x3] = 0xFF;
  ASSERT_TRUE(parse(d.b, nullptr, &caps));
  EXPECT_EQ(65536u * 256, caps.rc_buffer_size);
}

TEST_F(DscParseTest, unrecognised_codes_fail_with_their_error) {
  struct Case {
    int at;
    u8 value;
    const char* line;
  };
  // 0x80 in byte 0x65 shows that the high bits of the depth byte count: masked to its low nibble
  // it would read as code 0, a depth of 9. Byte 0x6F differs, since only its low three bits are
  // used, so there 5 and 7 are bad codes.
  const Case cases[] = {
      {0x2, 0x04, "dsc_buff_block_size_from_dpcd: DPCD DSC buffer size not recognized.\n"},
      {0x5, 0x09, "dsc_line_buff_depth_from_dpcd: DPCD DSC buffer depth not recognized.\n"},
      {0x5, 0x80, "dsc_line_buff_depth_from_dpcd: DPCD DSC buffer depth not recognized.\n"},
      {0xF, 0x05, "dsc_bpp_increment_div_from_dpcd: DPCD DSC bits-per-pixel increment not recognized.\n"},
      {0xF, 0x07, "dsc_bpp_increment_div_from_dpcd: DPCD DSC bits-per-pixel increment not recognized.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Dpcd d;
    d.b[c.at] = c.value;
    dsc_dec_dpcd_caps caps{};
    std::string board;
    // A single bad code fails the whole parse, although the other bytes are valid.
    EXPECT_FALSE(parse(d.b, nullptr, &caps, &board));
    EXPECT_NE(std::string::npos, board.find("*ERROR*")) << board;
    EXPECT_NE(std::string::npos, board.find(c.line)) << board;
  }
}

TEST_F(DscParseTest, throughput_codes) {
  // Codes 2 to 14 step by 50 from 400, so 9 gives 400 + 7 x 50 = 750. Codes 0, 1 and 15 lie off
  // that line.
  const struct {
    int code;
    u32 mps;
  } cases[] = {{0, 0}, {1, 340}, {2, 400}, {3, 450}, {9, 750}, {14, 1000}, {15, 170}};
  for (const auto& c : cases) {
    // The odd starting value tells a written 0 (code 0) from an output that was never touched.
    u32 got = 12345;
    bool ok = false;
    machine.run_program([&] { ok = dsc_throughput_from_dpcd(c.code, &got); });
    EXPECT_TRUE(ok) << c.code;
    EXPECT_EQ(c.mps, got) << c.code;
  }
  // A nibble cannot hold -1 or 16, so these bounds are reachable only by calling the decoder
  // directly. On failure the output keeps its old value.
  for (int code : {-1, 16}) {
    u32 got = 12345;
    bool ok = true;
    const std::string board = on_board([&] { ok = dsc_throughput_from_dpcd(code, &got); });
    EXPECT_FALSE(ok) << code;
    EXPECT_EQ(12345u, got);
    EXPECT_NE(std::string::npos, board.find("dsc_throughput_from_dpcd: DPCD DSC throughput mode not recognized.\n"))
        << board;
  }
}

TEST_F(DscParseTest, no_bytes_or_no_dsc) {
  dsc_dec_dpcd_caps caps{};
  EXPECT_FALSE(parse(nullptr, nullptr, &caps));
  Dpcd d;
  d.b[0] = 0xFE;  // bit 0 clear
  // Stale values are planted to show what a refused parse leaves behind: the support flag is
  // cleared, but the version keeps its old contents, so callers must check the result before using
  // the other fields.
  caps.is_dsc_supported = true;
  caps.dsc_version = 0x55;
  EXPECT_FALSE(parse(d.b, nullptr, &caps));
  EXPECT_FALSE(caps.is_dsc_supported);
  EXPECT_EQ(0x55, caps.dsc_version);  // nothing further is read
}

TEST_F(DscParseTest, debug_override_of_the_increment_divider) {
  // A positive option replaces the sink's divider, rounded down to a power of two and capped at
  // 16: 7 gives 4, 15 gives 8, 40 gives 16. Zero and negative values keep the sink's 8.
  const struct {
    int option;
    u32 want;
  } cases[] = {{0, 8}, {-3, 8}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 4}, {7, 4}, {8, 8}, {15, 8}, {16, 16}, {40, 16}};
  for (const auto& c : cases) {
    Dpcd d;
    d.b[0xF] = 0x01;  // the sink says 1/8
    core->debug.dsc_bpp_increment_div = c.option;
    dsc_dec_dpcd_caps caps{};
    ASSERT_TRUE(parse(d.b, nullptr, &caps));
    EXPECT_EQ(c.want, caps.bpp_increment_div) << c.option;
  }
  // Without a Display Core nothing overrides the sink.
  Dpcd d;
  dsc_dec_dpcd_caps caps{};
  bool ok = false;
  machine.run_program([&] { ok = dc_dsc_parse_dsc_dpcd(nullptr, d.b, nullptr, &caps); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(16u, caps.bpp_increment_div);
}

TEST_F(DscParseTest, branch_decoder_bytes) {
  struct Case {
    u8 b[3];
    u32 tp0, tp1, width;
  };
  // Throughput is 600 + 50 x code, except that 0 means 0 and 1 means 680: 14 gives 1300 and 255
  // gives 13350. Width is code x 320, so 15 gives 4800.
  const Case cases[] = {
      {{0, 0, 0}, 0, 0, 0},
      {{1, 2, 16}, 680, 700, 5120},
      {{14, 3, 15}, 1300, 750, 4800},
      {{255, 0, 1}, 13350, 0, 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.b[0]) << "/" << int(c.b[1]) << "/" << int(c.b[2]));
    Dpcd d;
    dsc_dec_dpcd_caps caps{};
    EXPECT_TRUE(parse(d.b, c.b, &caps));
    EXPECT_EQ(c.tp0, caps.branch_overall_throughput_0_mps);
    EXPECT_EQ(c.tp1, caps.branch_overall_throughput_1_mps);
    EXPECT_EQ(c.width, caps.branch_max_line_width);
    // This holds for the all-zero row too: passing branch bytes at all sets is_dp, whatever they
    // contain.
    EXPECT_TRUE(caps.is_dp);
  }

  // Without branch bytes the branch limits are cleared and is_dp is left.
  Dpcd d;
  dsc_dec_dpcd_caps caps{};
  // Nonzero leftovers prove that the limits are actively reset, so a reused caps struct does not
  // carry over those of an earlier branch.
  caps.branch_overall_throughput_0_mps = 7;
  caps.branch_overall_throughput_1_mps = 7;
  caps.branch_max_line_width = 7;
  caps.is_dp = true;
  ASSERT_TRUE(parse(d.b, nullptr, &caps));
  EXPECT_EQ(0u, caps.branch_overall_throughput_0_mps);
  EXPECT_EQ(0u, caps.branch_overall_throughput_1_mps);
  EXPECT_EQ(0u, caps.branch_max_line_width);
  EXPECT_TRUE(caps.is_dp);
}

TEST_F(DscParseTest, narrow_branch_line_buffer_warns_once) {
  Dpcd d;
  dsc_dec_dpcd_caps caps{};
  // The wide buffer must be parsed first; after the narrow one has used up the single warning,
  // silence would prove nothing. The test also needs that warning unused at its start, and
  // branch_decoder_bytes parses a 4800-pixel width as well.
  const u8 wide[3] = {0, 0, 16};  // 5120 pixels
  const u8 narrow[3] = {0, 0, 15};  // 4800 pixels
  std::string board;
  ASSERT_TRUE(parse(d.b, wide, &caps, &board));
  EXPECT_EQ(std::string::npos, board.find("WARNING")) << board;
  // The narrow buffer only warns: the parse still succeeds, both this time and on the silent
  // repeat.
  ASSERT_TRUE(parse(d.b, narrow, &caps, &board));
  EXPECT_NE(std::string::npos, board.find("WARNING: at ")) << board;
  EXPECT_NE(std::string::npos, board.find("dc_dsc.cpp")) << board;
  ASSERT_TRUE(parse(d.b, narrow, &caps, &board));
  EXPECT_EQ(std::string::npos, board.find("WARNING")) << board;
}
