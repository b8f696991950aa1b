// The outer check of a fetched video BIOS: its size, the signature, the
// ROM-header offset and the four magic bytes behind it, with the header
// placed right at the image's end.  Each image is a buffer of exactly its
// size, so a read past it is seen.
#include "tests/vbios/atom_harness.h"

#include <string.h>

#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"

namespace {

// `size` bytes with the signature, the ROM-header offset at 0x48 (as far as
// it fits) and `magic` at header + 4 (when it fits).
std::vector<uint8_t> outer_image(size_t size, uint16_t header, const char* magic, uint8_t sig1 = 0xAA) {
  std::vector<uint8_t> v(size, 0);
  v[0] = 0x55;
  v[1] = sig1;
  if (size > 0x48) v[0x48] = uint8_t(header);
  if (size > 0x49) v[0x49] = uint8_t(header >> 8);
  if (header + 8u <= size) memcpy(&v[header + 4u], magic, 4);
  return v;
}

}  // namespace

TEST(AtomBiosCheck, size_signature_and_header_bounds) {
  struct Case {
    const char* name;
    std::vector<uint8_t> image;   // empty: no image at all
    bool ok;
    const char* logged;           // "" when nothing is logged
  };
  const Case cases[] = {
      {"no_image", {}, false, "[drm] vbios mem is null or mem size is wrong"},
      {"one_byte_below_the_smallest", outer_image(0x49, 1, "ATOM"), false, "[drm] vbios mem is null or mem size is wrong"},
      {"smallest", outer_image(0x4A, 2, "ATOM"), true, ""},
      {"bad_signature", outer_image(0x100, 0x80, "ATOM", 0xAB), false, "[drm] BIOS signature incorrect 55 ab"},
      {"no_header_offset", outer_image(0x100, 0, "ATOM"), false, "[drm] Can't locate bios header"},
      {"magic_ends_at_the_image_end", outer_image(0x100, 0xF8, "ATOM"), true, ""},
      {"magic_one_byte_past_the_end", outer_image(0x100, 0xF9, "ATOM"), false, "[drm] BIOS header is broken"},
      {"header_offset_past_the_end", outer_image(0x100, 0xFFFF, "ATOM"), false, "[drm] BIOS header is broken"},
      {"mota_passes", outer_image(0x100, 0x80, "MOTA"), true, ""},
      {"other_magic_fails_silently", outer_image(0x100, 0x80, "ATOX"), false, ""},
  };
  at::on_machine([&] {
    for (const Case& c : cases) {
      const size_t from = at::line_count();
      const uint8_t* p = c.image.empty() ? nullptr : c.image.data();
      EXPECT_EQ(orv::check_atom_bios(p, c.image.size()), c.ok) << c.name;
      const auto lines = at::lines_since(from);
      if (*c.logged) EXPECT_TRUE(at::has_line(lines, c.logged)) << c.name;
      else
        for (const char* m : {"vbios mem", "BIOS signature", "bios header", "BIOS header"})
          EXPECT_FALSE(at::has_line(lines, m)) << c.name << ": " << m;
    }
  });
}
