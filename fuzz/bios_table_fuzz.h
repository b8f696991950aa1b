// What the fuzz targets of the video BIOS's power tables share: a failed
// expectation aborts, an image is cut right behind the data table a parse
// reads, the 4-byte edits of an input are applied to a table, and a parse
// runs on an exact-size copy of the cut image, so that a count or offset
// that leaves the table shows as a read past the buffer.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/atom.h"

namespace bios_fuzz {

inline void check(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "%s\n", what);
  abort();
}

// The image cut right behind data table `index`; empty when it is absent.
inline std::vector<uint8_t> cut_behind(orv::card_info* card, const std::string& image, int index) {
  std::vector<uint8_t> copy(image.begin(), image.end());
  orv::atom_context* ctx = orv::zeduve_atom_parse(card, copy.data(), uint32_t(copy.size()));
  if (!ctx) return {};
  orv::u16 size, start;
  orv::u8 frev, crev;
  const bool found = orv::zeduve_atom_parse_data_header(ctx, index, &size, &frev, &crev, &start);
  orv::zeduve_atom_destroy(ctx);
  if (!found) return {};
  copy.resize(size_t(start) + (size < 4 ? 4 : size));
  return copy;
}

// One 4-byte edit {select, offset low, offset high, value} of table `t`:
// select bit 1 sets the table's structure size to the offset (one the
// image still holds: the lookup refuses others), else the value is
// written at the offset.
inline void edit_table(std::vector<uint8_t>& t, const uint8_t* edit) {
  const uint32_t off = edit[1] | uint32_t(edit[2]) << 8;
  if (edit[0] & 2) {
    const uint32_t len = off % (t.size() + 1);
    t[0] = uint8_t(len);
    t[1] = uint8_t(len >> 8);
  } else {
    t[off % t.size()] = edit[3];
  }
}

// `parse(ctx)` on the parsed exact-size copy of `cut`; nothing when the cut
// is empty or does not parse.
template <typename Parse>
void with_bios(orv::card_info* card, const std::vector<uint8_t>& cut, Parse parse) {
  if (cut.empty()) return;
  uint8_t* bios = static_cast<uint8_t*>(malloc(cut.size()));
  memcpy(bios, cut.data(), cut.size());
  if (orv::atom_context* ctx = orv::zeduve_atom_parse(card, bios, uint32_t(cut.size()))) {
    parse(ctx);
    orv::zeduve_atom_destroy(ctx);
  }
  free(bios);
}

}  // namespace bios_fuzz
