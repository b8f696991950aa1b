// The scanout's PNG files: each chunk's CRC checked against a plain
// bit-by-bit sum; the zlib stream (where the build has zlib, a compressed
// one, inflated here and smaller than the raw image for a picture of flat
// colour; else stored blocks and their Adler-32 checked against a plain
// byte-by-byte sum), on pictures whose raw image is one byte, fills several
// blocks and ends a byte into the last, and whose bytes are all 0xFF (the
// sums' largest values); reading the file back gives the picture, and a
// file with a changed byte or a line filter other than none is refused.
#include <gtest/gtest.h>
#include <unistd.h>
#if ORV_HAVE_ZLIB
#include <zlib.h>
#endif

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/gpu/display/dce_scanout.h"

namespace {

uint32_t png_test_crc(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  return ~c;
}

#if !ORV_HAVE_ZLIB
uint32_t png_test_adler(const std::vector<uint8_t>& d) {
  uint32_t a = 1, b = 0;
  for (uint8_t x : d) {
    a = (a + x) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}
#endif

uint32_t png_test_be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

std::string png_test_path() { return ::testing::TempDir() + "png_test_" + std::to_string(getpid()) + ".png"; }

std::vector<uint8_t> png_test_read(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back(uint8_t(c));
  std::fclose(f);
  return out;
}

struct PngCase {
  const char* name;
  uint32_t width, height;
  bool white;   // every byte 0xFF, else a mixed pattern with the top byte set
};

class PngFile : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngFile, chunks_stream_and_sums_are_well_formed_and_read_back) {
  const PngCase& t = GetParam();
  sim::ScanoutPicture pic;
  pic.width = t.width;
  pic.height = t.height;
  pic.pixels.resize(size_t(t.width) * t.height);
  uint32_t seed = 12345;
  for (uint32_t& v : pic.pixels) {
    seed = seed * 1103515245u + 12345u;
    v = t.white ? 0xFFFFFFFFu : (seed ^ (seed >> 13)) | 0xFF000000u;
  }
  const std::string path = png_test_path();
  ASSERT_TRUE(sim::write_png(pic, path));
  const std::vector<uint8_t> f = png_test_read(path);
  ASSERT_GE(f.size(), 8u + 25 + 12 + 12);
  const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_TRUE(std::equal(sig, sig + 8, f.begin()));

  // Chunks: IHDR, IDAT, IEND, each with its length and CRC.
  std::vector<std::string> types;
  std::vector<uint8_t> z;
  size_t at = 8;
  while (at + 12 <= f.size()) {
    const uint32_t len = png_test_be32(&f[at]);
    ASSERT_LE(at + 12 + len, f.size());
    types.emplace_back(reinterpret_cast<const char*>(&f[at + 4]), 4);
    EXPECT_EQ(png_test_be32(&f[at + 8 + len]), png_test_crc(&f[at + 4], len + 4)) << types.back();
    if (types.back() == "IHDR") {
      ASSERT_EQ(len, 13u);
      EXPECT_EQ(png_test_be32(&f[at + 8]), t.width);
      EXPECT_EQ(png_test_be32(&f[at + 12]), t.height);
      const uint8_t tail[5] = {8, 2, 0, 0, 0};
      EXPECT_TRUE(std::equal(tail, tail + 5, &f[at + 16]));
    }
    if (types.back() == "IDAT") z.insert(z.end(), &f[at + 8], &f[at + 8 + len]);
    if (types.back() == "IEND") EXPECT_EQ(png_test_be32(&f[at + 8]), 0xAE426082u);
    at += 12 + len;
  }
  EXPECT_EQ(at, f.size());
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

  std::vector<uint8_t> raw;
  for (uint32_t y = 0; y < t.height; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < t.width; ++x) {
      const uint32_t v = pic.pixels[size_t(y) * t.width + x];
      raw.push_back(uint8_t(v >> 16));
      raw.push_back(uint8_t(v >> 8));
      raw.push_back(uint8_t(v));
    }
  }
#if ORV_HAVE_ZLIB
  // The stream: any zlib stream that inflates to the raw image (its own
  // Adler-32 checked by the inflate); flat colour compresses.
  {
    std::vector<uint8_t> data(raw.size() + 1);
    uLongf got = uLongf(data.size());
    ASSERT_EQ(uncompress(data.data(), &got, z.data(), uLong(z.size())), Z_OK);
    data.resize(got);
    EXPECT_TRUE(data == raw);
    if (t.white && raw.size() > 1000) EXPECT_LT(z.size() * 10, raw.size());
  }
#else
  // The stream: a zlib header, stored blocks of at most 65,535 bytes (the
  // last one marked), the Adler-32 of the raw image.
  ASSERT_GE(z.size(), 2u + 5 + 4);
  EXPECT_EQ(z[0], 0x78);
  EXPECT_EQ(z[1], 0x01);
  std::vector<uint8_t> data;
  size_t zi = 2, blocks = 0;
  bool last = false;
  while (!last && zi + 5 <= z.size()) {
    last = z[zi] == 1;
    EXPECT_TRUE(z[zi] == 0 || z[zi] == 1) << "block " << blocks;
    const uint32_t len = z[zi + 1] | uint32_t(z[zi + 2]) << 8;
    const uint32_t nlen = z[zi + 3] | uint32_t(z[zi + 4]) << 8;
    EXPECT_EQ(len ^ 0xFFFFu, nlen) << "block " << blocks;
    zi += 5;
    ASSERT_LE(zi + len, z.size());
    if (!last) EXPECT_EQ(len, 65535u) << "block " << blocks;
    data.insert(data.end(), &z[zi], &z[zi + len]);
    zi += len;
    ++blocks;
  }
  EXPECT_TRUE(last);
  EXPECT_EQ(blocks, (raw.size() + 65534) / 65535);
  EXPECT_TRUE(data == raw);
  ASSERT_EQ(zi + 4, z.size());
  EXPECT_EQ(png_test_be32(&z[zi]), png_test_adler(raw));
#endif

  // Read back: the picture without its top byte.
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> back;
  ASSERT_TRUE(sim::read_png(path, &w, &h, &back));
  EXPECT_EQ(w, t.width);
  EXPECT_EQ(h, t.height);
  ASSERT_EQ(back.size(), pic.pixels.size());
  size_t differ = 0;
  for (size_t i = 0; i < back.size(); ++i) differ += back[i] != (pic.pixels[i] & 0xFFFFFF);
  EXPECT_EQ(differ, 0u);

  // A changed byte in the image data fails its chunk's CRC.
  std::vector<uint8_t> bad = f;
  bad[8 + 25 + 8 + 9] ^= 0x10;
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(std::fwrite(bad.data(), 1, bad.size(), out), bad.size());
  std::fclose(out);
  EXPECT_FALSE(sim::read_png(path, &w, &h, &back));
  // So does a line with another filter than none, its CRC made good.
  bad = f;
#if ORV_HAVE_ZLIB
  {
    // The same picture with the first line's filter 1, compressed anew.
    std::vector<uint8_t> filtered = raw;
    filtered[0] = 1;
    std::vector<uint8_t> packed(compressBound(uLong(filtered.size())));
    uLongf n = uLongf(packed.size());
    ASSERT_EQ(compress2(packed.data(), &n, filtered.data(), uLong(filtered.size()), 6), Z_OK);
    packed.resize(n);
    bad.resize(8 + 25);
    for (int i = 0; i < 4; ++i) bad.push_back(uint8_t(n >> (24 - 8 * i)));
    bad.insert(bad.end(), {'I', 'D', 'A', 'T'});
    bad.insert(bad.end(), packed.begin(), packed.end());
    bad.insert(bad.end(), 4, 0);
    bad.insert(bad.end(), f.end() - 12, f.end());
  }
#else
  bad[8 + 25 + 8 + 7] = 1;
#endif
  const uint32_t idat = png_test_be32(&bad[8 + 25]);
  const uint32_t crc = png_test_crc(&bad[8 + 25 + 4], idat + 4);
  for (int i = 0; i < 4; ++i) bad[8 + 25 + 8 + idat + i] = uint8_t(crc >> (24 - 8 * i));
  out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(std::fwrite(bad.data(), 1, bad.size(), out), bad.size());
  std::fclose(out);
  EXPECT_FALSE(sim::read_png(path, &w, &h, &back));
  std::remove(path.c_str());
}

const PngCase kPngCases[] = {
    {"one_pixel", 1, 1, false},
    {"a_few_lines", 7, 5, false},
    // 65,536 raw bytes: a full block and one of a single byte.
    {"line_one_past_a_block", 21845, 1, false},
    {"several_blocks", 333, 700, false},
    {"white_several_blocks", 300, 300, true},
};
INSTANTIATE_TEST_SUITE_P(Pictures, PngFile, ::testing::ValuesIn(kPngCases),
                         [](const ::testing::TestParamInfo<PngCase>& i) { return std::string(i.param.name); });

// A header that claims more pixels than the file's data could hold, every
// CRC good, is refused without making the picture.
TEST(PngFileRefused, when_the_header_claims_more_than_the_data_holds) {
  sim::ScanoutPicture pic;
  pic.width = 4;
  pic.height = 3;
  pic.pixels.assign(12, 0x123456);
  const std::string path = png_test_path();
  ASSERT_TRUE(sim::write_png(pic, path));
  const std::vector<uint8_t> good = png_test_read(path);
  const uint32_t sizes[][2] = {{5, 3}, {4, 4}, {0x7FFFFFFFu, 1}, {1, 0x7FFFFFFFu}, {0xFFFFFFFFu, 0xFFFFFFFFu},
                               {0x55555556u, 3}};
  for (const auto& wh : sizes) {
    std::vector<uint8_t> f = good;
    for (int i = 0; i < 4; ++i) {
      f[16 + i] = uint8_t(wh[0] >> (24 - 8 * i));
      f[20 + i] = uint8_t(wh[1] >> (24 - 8 * i));
    }
    const uint32_t crc = png_test_crc(&f[12], 17);
    for (int i = 0; i < 4; ++i) f[29 + i] = uint8_t(crc >> (24 - 8 * i));
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(f.data(), 1, f.size(), out), f.size());
    std::fclose(out);
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> back;
    EXPECT_FALSE(sim::read_png(path, &w, &h, &back)) << wh[0] << "x" << wh[1];
    EXPECT_TRUE(back.empty()) << wh[0] << "x" << wh[1];
  }
  std::remove(path.c_str());
}

TEST(PngFileRefused, for_a_dark_picture_or_too_few_pixels) {
  const std::string path = png_test_path();
  sim::ScanoutPicture dark;
  dark.width = dark.height = 2;
  dark.pixels.assign(4, 0);
  dark.dark = "CRTC off";
  EXPECT_FALSE(sim::write_png(dark, path));
  sim::ScanoutPicture short_one;
  short_one.width = short_one.height = 2;
  short_one.pixels.assign(3, 0);
  EXPECT_FALSE(sim::write_png(short_one, path));
  std::remove(path.c_str());
}

}  // namespace
