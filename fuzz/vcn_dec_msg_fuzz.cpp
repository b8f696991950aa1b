// The VCN 3.0 decode-message check on program input: the input is an IB of
// (register, value) pairs followed by the bytes of a message buffer mapped
// at a fixed address.  Each message address the IB names is checked against
// the buffer as the driver does (alignment, the 4-dword minimum), then the
// message itself; nothing may read outside the input.
//
// Input: byte 0 the IB length in dwords (0-63), byte 1 bit 0 whether the
// first-instance pinning refuses, then the IB dwords, then the buffer.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "drivers/gpu/drm/dov/zeduve/vcn_v3_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "fuzz/input_worker.h"
#include "fuzz/model_board.h"
#include "fuzz/model_device.h"
#include "sim/machine.h"

using namespace orv;

namespace {

std::shared_ptr<sim::Gpu> gpu;
sim::Machine* machine;

constexpr u64 kBufAddr = 0x0001'0000'0000ull;

struct Buf {
  const u8* bytes;
  u64 size;
  int limit_answer;
};

int limit(void* c) { return static_cast<Buf*>(c)->limit_answer; }

int check(void* c, u64 addr) {
  auto* b = static_cast<Buf*>(c);
  // The mapping covers the buffer's whole pages.
  const u64 end = kBufAddr + ((b->size + 4095) & ~u64(4095));
  if (addr < kBufAddr || addr >= end) return -EINVAL;
  if (addr & 7) return -EINVAL;
  if (end - addr < 16) return -EINVAL;
  // Only the buffer's own bytes are readable.
  const u64 pos = addr - kBufAddr;
  if (pos >= b->size) return -EINVAL;
  return vcn_v3_0_dec_msg_check(b->bytes + pos, b->size - pos, limit, b);
}

void run_input(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const u32 ib_dw = data[0] & 63;
  const size_t ib_bytes = size_t(ib_dw) * 4;
  if (size - 2 < ib_bytes) return;
  // Exact-size copies, so a read past either is caught.
  u32* ib = static_cast<u32*>(malloc(ib_bytes ? ib_bytes : 4));
  memcpy(ib, data + 2, ib_bytes);
  const size_t n = size - 2 - ib_bytes;
  u8* buf = static_cast<u8*>(malloc(n ? n : 1));
  memcpy(buf, data + 2 + ib_bytes, n);
  Buf b{buf, n, (data[1] & 1) ? -EINVAL : 0};
  const int r = vcn_v3_0_dec_walk_ib(ib, ib_dw, 0x504, 0x505, 0x503, check, &b);
  if (r != 0 && r != -EINVAL) abort();
  free(buf);
  free(ib);
}

void set_up() { (void)fuzzwork::start_driver(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  machine = &fuzzwork::model_board(0x687F, "zeda10", &gpu, true);
  machine->run_kernel(set_up);
  fuzzwork::start(*machine, run_input);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzwork::hand_over(*machine, data, size);
  return 0;
}
