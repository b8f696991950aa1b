// The parameter block of one command-table run, as the encoder and
// DisplayPort code fill it: zeroed, little-endian fields, run as whole
// dwords under the ATOM context's mutex.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"

namespace orv {

template <u32 Bytes>
struct atom_args {
  static constexpr u32 dwords = (Bytes + 3) / 4;
  union {
    u32 dw[dwords];
    u8 b[dwords * 4];
  };
  atom_args() : dw{} {}
  void put16(u32 at, u32 v) {
    b[at] = static_cast<u8>(v);
    b[at + 1] = static_cast<u8>(v >> 8);
  }
  void put32(u32 at, u32 v) {
    put16(at, v);
    put16(at + 2, v >> 16);
  }
  u32 get16(u32 at) const { return b[at] | static_cast<u32>(b[at + 1]) << 8; }
  u32 get32(u32 at) const { return get16(at) | get16(at + 2) << 16; }
};

// The table's revisions; false when the device has no context or the table
// is absent.
inline bool atom_cmd_rev(zeduve_device* adev, int index, u8* frev, u8* crev) {
  atom_context* ctx = adev->mode_info.atom_context;
  return ctx && zeduve_atom_parse_cmd_header(ctx, index, frev, crev);
}

template <u32 Bytes>
int atom_run(zeduve_device* adev, int index, atom_args<Bytes>* args) {
  atom_context* ctx = adev->mode_info.atom_context;
  if (!ctx) return -EINVAL;
  return zeduve_atom_execute_table_sized(ctx, index, args->dw, atom_args<Bytes>::dwords);
}

}  // namespace orv
