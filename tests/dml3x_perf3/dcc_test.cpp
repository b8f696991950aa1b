// DCN 3.x performance calculation, DCC configuration: the request kind of
// luma and chroma by the bytes of two full swaths against the detile
// buffer, and by pixel size, tiling and scan; the DCN 3.1 limit of RGBE
// planes with alpha.  Each case fixes the bytes per pixel and block heights
// by hand, so the limits and swath bytes are worked out in the table.
#include "tests/dml3x_perf/perf_rig.h"

namespace perfdcc {

struct blocks {
  uint32_t uncompressed, compressed, independent;
  bool operator==(const blocks&) const = default;
};
constexpr blocks k256 = {256, 256, 0};
constexpr blocks kContig = {256, 128, 128};
constexpr blocks kNonContig = {256, 64, 64};
constexpr blocks kNone = {0, 0, 0};

std::ostream& operator<<(std::ostream& os, const blocks& b) {
  return os << "{" << b.uncompressed << "," << b.compressed << "," << b.independent << "}";
}

struct plane {
  int32_t format;
  uint32_t by, bc, hy, hc;
  int32_t tiling, scan;
  uint32_t width, height;
  uint32_t det_kbytes;
  bool dcc;
};

std::unique_ptr<orv::display_mode_lib> lib_with(const plane& p, orv::dml_project project) {
  auto lib = perfrig::lib_with_planes(1, 148.5);
  lib->project = project;
  orv::dml_vba_vars& v = lib->vba;
  v.SourcePixelFormat[0] = p.format;
  v.BytePerPixelY[0] = p.by;
  v.BytePerPixelC[0] = p.bc;
  v.BlockHeight256BytesY[0] = p.hy;
  v.BlockHeight256BytesC[0] = p.hc;
  v.SurfaceTiling[0] = p.tiling;
  v.SourceScan[0] = p.scan;
  v.SurfaceWidthY[0] = p.width;
  v.SurfaceHeightY[0] = p.height;
  v.DETBufferSizeInKByte = p.det_kbytes;
  v.DCCEnable[0] = p.dcc;
  // Stale values a plane without DCC or chroma must not keep.
  v.DCCYMaxCompressedBlock[0] = v.DCCCMaxCompressedBlock[0] = 7;
  return lib;
}

TEST(Dml3xPerfDcc, request_kind_by_swath_bytes_pixel_size_tiling_and_scan) {
  // DET 32 KB.  One-plane surfaces: swath buffer 15872 bytes; with chroma
  // 15360 bytes.
  const struct {
    const char* what;
    plane p;
    blocks y, c;
  } cases[] = {
      // 4 bpp, block height 8: width limit 15872 / 16 = 992 -> 976; a full
      // swath of 4 x 8 x 976 bytes does not fit twice: 128-byte requests,
      // contiguous horizontally only in tiling 27.
      {"4bpp tiling 9", {1, 4, 0, 8, 0, 9, 0, 3840, 2160, 32, true}, kNonContig, kNone},
      {"4bpp tiling 27", {1, 4, 0, 8, 0, 27, 0, 3840, 2160, 32, true}, kContig, kNone},
      // Vertical scan: height limit 976 lines of 256 / 8 bytes; contiguous
      // in any tiling but 27.
      {"4bpp vertical", {1, 4, 0, 8, 0, 9, 1, 3840, 2160, 32, true}, kContig, kNone},
      {"4bpp vertical tiling 27", {1, 4, 0, 8, 0, 27, 1, 3840, 2160, 32, true}, kNonContig, kNone},
      // A narrow surface: 4 x 8 x 256 bytes fit twice.
      {"4bpp narrow", {1, 4, 0, 8, 0, 9, 0, 256, 2160, 32, true}, k256, kNone},
      // 2 bpp: never contiguous horizontally, always vertically.
      {"2bpp horizontal", {0, 2, 0, 8, 0, 9, 0, 3840, 2160, 32, true}, kNonContig, kNone},
      {"2bpp vertical", {0, 2, 0, 8, 0, 9, 1, 3840, 2160, 32, true}, kContig, kNone},
      // 8 bpp, block height 4: tiling 9 divides horizontally by 1, so the
      // limit is 15872 / 32 = 496 -> 480 and 8 x 4 x 480 bytes fit twice;
      // tiling 1 gives 976 and needs contiguous 128-byte requests.
      {"8bpp tiling 9", {2, 8, 0, 4, 0, 9, 0, 3840, 2160, 32, true}, k256, kNone},
      {"8bpp tiling 1", {2, 8, 0, 4, 0, 1, 0, 3840, 2160, 32, true}, kContig, kNone},
      {"8bpp vertical tiling 10", {2, 8, 0, 4, 0, 10, 1, 3840, 5760, 32, true}, kNonContig, kNone},
      {"8bpp vertical tiling 1", {2, 8, 0, 4, 0, 1, 1, 3840, 5760, 32, true}, kContig, kNone},
      // 1 bpp: contiguous both ways.
      {"1bpp", {8, 1, 0, 16, 0, 9, 0, 7680, 2160, 32, true}, kContig, kNone},
      // 4:2:0 8-bit: width 15360 / (8 + 4) = 1280 -> 1264; luma 20224 and
      // chroma 10112 bytes: luma needs, and chroma since 20224 + 2 x 10112
      // exceeds the DET.
      {"420 both", {3, 1, 2, 16, 8, 9, 0, 3840, 2160, 32, true}, kContig, kNonContig},
      // Luma 1 bpp and chroma 2 bpp on an 800-pixel surface: luma 6400 and
      // chroma 12800 bytes; chroma outweighs luma and 2 x 6400 + 12800 fit.
      {"chroma only", {10, 1, 2, 8, 8, 9, 0, 800, 2160, 32, true}, k256, kNonContig},
      // 4:2:0 10-bit, 1000 pixels: both swaths 16000 bytes, two thirds of it
      // 10666 -> 10752; then chroma alone needs 128-byte requests.
      {"420 10-bit two thirds", {4, 2, 4, 8, 8, 9, 0, 1000, 2160, 32, true}, k256, kNonContig},
      // Two full swaths of exactly the DET still fit: 4 x 8 x 512 = 16384.
      {"exactly fits", {1, 4, 0, 8, 0, 9, 0, 512, 2160, 32, true}, k256, kNone},
      // The other 64 KB standard swizzles divide like tiling 9, and the
      // other 64 KB display swizzles break the vertical order like 10.
      {"8bpp tiling 17", {2, 8, 0, 4, 0, 17, 0, 3840, 2160, 32, true}, k256, kNone},
      {"8bpp tiling 25", {2, 8, 0, 4, 0, 25, 0, 3840, 2160, 32, true}, k256, kNone},
      {"8bpp vertical tiling 18", {2, 8, 0, 4, 0, 18, 1, 3840, 5760, 32, true}, kNonContig, kNone},
      {"8bpp vertical tiling 26", {2, 8, 0, 4, 0, 26, 1, 3840, 5760, 32, true}, kNonContig, kNone},
      // Chroma outweighs luma but 2 x 10112 + 20224 bytes do not fit: both.
      {"chroma heavier, both", {10, 1, 2, 8, 8, 9, 0, 3840, 2160, 32, true}, kContig, kNonContig},
      // Chroma exactly two thirds of luma (12000 and 8000 bytes) is not
      // heavier: luma only.
      {"chroma two thirds", {10, 1, 2, 24, 8, 9, 0, 500, 2160, 32, true}, kContig, k256},
      // Luma 24576 and chroma 4096 bytes: luma plus two chroma swaths fill
      // the DET exactly, so chroma keeps 256-byte requests.
      {"luma plus two chroma fit", {10, 4, 1, 12, 8, 9, 0, 512, 2160, 32, true}, kNonContig, k256},
      // At the width limit: 15360 / (1 + 16) -> 896 pixels, luma 1792 and
      // chroma 28672 bytes, so luma plus two chroma swaths still fit.
      {"chroma only at the limit", {10, 1, 8, 2, 4, 1, 0, 3840, 2160, 32, true}, k256, kContig},
      // 4:2:0 scanned vertically: height limit 15360 / (256 / 8 / 2 / 2 +
      // 256 / 16) = 640 -> 624 lines, luma and chroma 9984 bytes each;
      // chroma alone needs 128-byte requests, contiguous for 2 bytes.
      {"420 vertical", {3, 1, 2, 16, 8, 9, 1, 3840, 2160, 32, true}, k256, kContig},
      // A one-plane surface ignores a stale chroma block height: 500 lines
      // of 4 x 8 bytes fit twice.
      {"stale chroma height", {1, 4, 0, 8, 8, 9, 1, 3840, 500, 32, true}, k256, kNone},
      // Without DCC nothing is set, whatever the geometry.
      {"no dcc", {3, 1, 2, 16, 8, 9, 0, 3840, 2160, 32, false}, kNone, kNone},
  };
  for (const auto& c : cases) {
    auto lib = lib_with(c.p, orv::DML_PROJECT_DCN30);
    const orv::dml_vba_vars& v = lib->vba;
    orv::dml30_perf_dcc(lib.get());
    EXPECT_EQ((blocks{v.DCCYMaxUncompressedBlock[0], v.DCCYMaxCompressedBlock[0],
                      v.DCCYIndependentBlock[0]}),
              c.y)
        << c.what;
    EXPECT_EQ((blocks{v.DCCCMaxUncompressedBlock[0], v.DCCCMaxCompressedBlock[0],
                      v.DCCCIndependentBlock[0]}),
              c.c)
        << c.what;
  }
}

TEST(Dml3xPerfDcc, dcn31_caps_rgbe_with_alpha_at_3840_pixels) {
  // DET 384 KB: width limit 195584 / 24 -> 8144, so the cap decides.  At
  // 5760 pixels luma takes 4 x 8 x 5000 bytes and needs 128-byte requests;
  // at 3840 both swaths fit twice.
  const plane p = {10, 4, 1, 8, 16, 9, 0, 5000, 2160, 384, true};
  const struct {
    orv::dml_project project;
    blocks y, c;
  } cases[] = {{orv::DML_PROJECT_DCN30, kNonContig, k256},
               {orv::DML_PROJECT_DCN31, k256, k256},
               {orv::DML_PROJECT_DCN31_FPGA, k256, k256}};
  for (const auto& c : cases) {
    auto lib = lib_with(p, c.project);
    const orv::dml_vba_vars& v = lib->vba;
    orv::dml30_perf_dcc(lib.get());
    EXPECT_EQ((blocks{v.DCCYMaxUncompressedBlock[0], v.DCCYMaxCompressedBlock[0],
                      v.DCCYIndependentBlock[0]}),
              c.y)
        << c.project;
    EXPECT_EQ((blocks{v.DCCCMaxUncompressedBlock[0], v.DCCCMaxCompressedBlock[0],
                      v.DCCCIndependentBlock[0]}),
              c.c)
        << c.project;
  }
}

TEST(Dml3xPerfDcc, planes_past_the_active_count_are_left_alone) {
  auto lib = lib_with({1, 4, 0, 8, 0, 9, 0, 3840, 2160, 32, true}, orv::DML_PROJECT_DCN30);
  orv::dml_vba_vars& v = lib->vba;
  v.DCCYMaxUncompressedBlock[1] = 7;
  v.DCCCIndependentBlock[1] = 7;
  orv::dml30_perf_dcc(lib.get());
  EXPECT_EQ(v.DCCYMaxCompressedBlock[0], 64u);
  EXPECT_EQ(v.DCCYMaxUncompressedBlock[1], 7u);
  EXPECT_EQ(v.DCCCIndependentBlock[1], 7u);
}

}  // namespace perfdcc
