// The multimedia scheduler's init table, version 1.0: the header at the
// start of the shared 4 KB table buffer, the register command records the
// UVD 7.0 and VCE 4.0 blocks write into it on a virtual function, and the
// mailbox handshake that hands the table to the host's scheduler.
#pragma once

#include <stddef.h>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

struct mmsch_v1_0_init_header {
  u32 version;
  u32 header_size;
  u32 vce_init_status;
  u32 uvd_init_status;
  u32 vce_table_offset;
  u32 vce_table_size;
  u32 uvd_table_offset;
  u32 uvd_table_size;
};
static_assert(sizeof(mmsch_v1_0_init_header) == 32);
static_assert(offsetof(mmsch_v1_0_init_header, vce_table_offset) == 16);
static_assert(offsetof(mmsch_v1_0_init_header, uvd_table_size) == 28);

enum mmsch_v1_0_command_type : u32 {
  MMSCH_DIRECT_WRITE = 0,
  MMSCH_DIRECT_RMW = 3,
  MMSCH_DIRECT_POLL = 2,
  MMSCH_END = 0xF,
};

inline constexpr u32 MMSCH_TABLE_DWORDS = 4096 / 4;
inline constexpr u32 MMSCH_HEADER_DWORDS = 8;

// The mailbox registers, offsets in segment 0 of VCE instance 0.
inline constexpr u32 mmVCE_MMSCH_VF_VMID = 0x10CB;
inline constexpr u32 mmVCE_MMSCH_VF_CTX_ADDR_LO = 0x10CC;
inline constexpr u32 mmVCE_MMSCH_VF_CTX_ADDR_HI = 0x10CD;
inline constexpr u32 mmVCE_MMSCH_VF_CTX_SIZE = 0x10CE;
inline constexpr u32 mmVCE_MMSCH_VF_MAILBOX_HOST = 0x10D2;
inline constexpr u32 mmVCE_MMSCH_VF_MAILBOX_RESP = 0x10D3;

inline constexpr u32 mmsch_header_word(u32 type, u32 reg) { return type << 28 | (reg & 0x0FFFFFFF); }

// Writes the records of one block's list into the table, dword by dword.
// A record that would not fit the 4 KB buffer is dropped and the writer
// remembers it (the caller then does not hand the table over).
struct mmsch_v1_0_writer {
  u32* table;    // the whole buffer
  u32 pos;       // next dword
  u32 start;     // the list's first dword
  bool overflow;
  void put(u32 v) {
    if (pos >= MMSCH_TABLE_DWORDS) {
      overflow = true;
      return;
    }
    table[pos++] = v;
  }
  void write(u32 reg, u32 value) {
    put(mmsch_header_word(MMSCH_DIRECT_WRITE, reg));
    put(value);
  }
  void rmw(u32 reg, u32 data, u32 mask) {
    put(mmsch_header_word(MMSCH_DIRECT_RMW, reg));
    put(data);
    put(mask);
  }
  void poll(u32 reg, u32 mask, u32 value) {
    put(mmsch_header_word(MMSCH_DIRECT_POLL, reg));
    put(mask);
    put(value);
  }
  void end() { put(0xF0000000); }
  u32 size() const { return pos - start; }
};

// Opens a list behind the other block's: writes version and header size and
// returns a writer at the list's first dword.
inline mmsch_v1_0_writer mmsch_v1_0_open(u32* table, u32 other_offset, u32 other_size) {
  auto* h = reinterpret_cast<mmsch_v1_0_init_header*>(table);
  h->version = 1;
  h->header_size = MMSCH_HEADER_DWORDS;
  u32 start = other_offset || other_size ? other_offset + other_size : MMSCH_HEADER_DWORDS;
  return {table, start, start, start > MMSCH_TABLE_DWORDS};
}

// The ring reset of the handshake (step 6), done by the caller's block.
using mmsch_ring_reset_fn = void (*)(zeduve_device* adev);
// The mailbox handshake: table address and size to the scheduler, the
// caller's ring reset, the request, and up to 1000 checks of the answer
// 10 us apart.  0 or -16.
[[nodiscard]] int mmsch_v1_0_start(zeduve_device* adev, mmsch_ring_reset_fn reset_rings);

}  // namespace orv
