// Arbitrary format strings and argument words through vsnprintf: no crash and
// nothing stored past the given size.
//
// Input: one byte of buffer size, one byte of switches, sixteen 32-bit
// argument words, then the format.  The format is cut before its 17th "%", so
// that it never asks for more than the 48 words passed (a conversion takes at
// most three: a width, a precision and its value).  Every argument word becomes a value that
// is safe wherever the format may use it as a pointer: an address inside a
// large arena (strings, byte arrays and records are read from it), a value
// below 4096 or an error pointer (both printed without being read).  The two
// extensions that follow pointers stored in their records ("%pV", "%pd") are
// left out: their records must come from the driver itself.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "include/kernel/inet.h"
#include "include/kernel/printk.h"
#include "include/kernel/siphash.h"

namespace {

constexpr size_t kArenaSize = 17u << 20;  // the widest read is 2^23 bytes
constexpr size_t kPointerRange = 1u << 16;
constexpr size_t kRecordIn4 = 0x100, kRecordIn6 = 0x140, kRecordMapped = 0x180;

unsigned char* arena() {
  static unsigned char* a = [] {
    auto* p = static_cast<unsigned char*>(malloc(kArenaSize));
    for (size_t i = 0; i < kArenaSize; ++i) p[i] = static_cast<unsigned char>(i % 37 ? 'A' + i % 53 : 0);
    p[kArenaSize - 1] = 0;
    // A few records the pattern never forms, for the seeds to point at:
    // socket addresses of both families and an IPv4-mapped IPv6 address.
    orv::sockaddr_in in4 = {orv::AF_INET, orv::htons(80), {192, 168, 0, 1}, {}};
    memcpy(p + kRecordIn4, &in4, sizeof(in4));
    orv::sockaddr_in6 in6 = {orv::AF_INET6, orv::htons(443), orv::htonl(0x12345), {0x20, 0x01, 0x0d, 0xb8}, 3};
    in6.sin6_addr[15] = 1;
    memcpy(p + kRecordIn6, &in6, sizeof(in6));
    const unsigned char mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 1, 2, 3, 4};
    memcpy(p + kRecordMapped, mapped, sizeof(mapped));
    return p;
  }();
  return a;
}

uintptr_t arg_word(uint32_t w) {
  switch (w & 3) {
    case 0:
    case 1: return reinterpret_cast<uintptr_t>(arena() + (w >> 2) % kPointerRange);
    case 2: return (w >> 2) % 4096;
    default: return static_cast<uintptr_t>(-static_cast<intptr_t>((w >> 2) % 4095 + 1));
  }
}

}  // namespace

#define ARGS8(b) a[b], a[b + 1], a[b + 2], a[b + 3], a[b + 4], a[b + 5], a[b + 6], a[b + 7]
#define ARGS ARGS8(0), ARGS8(8), ARGS8(16), ARGS8(24), ARGS8(32), ARGS8(40)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 2 + 16 * 4;
  if (size < kHeader) return 0;
  size_t bufsize = data[0];
  if (data[1] & 1) orv::initialize_ptr_random();
  uintptr_t a[48];
  for (int i = 0; i < 48; ++i) {
    uint32_t w;
    memcpy(&w, data + 2 + 4 * (i % 16), 4);
    a[i] = arg_word(w * (1 + 2 * static_cast<uint32_t>(i / 16)));
  }
  size_t flen = size - kHeader;
  char* fmt = static_cast<char*>(malloc(flen + 1));
  memcpy(fmt, data + kHeader, flen);
  fmt[flen] = 0;
  for (size_t i = 0, percents = 0; i < flen; ++i) {
    if (fmt[i] == '%' && ++percents > 16) fmt[i] = 0;
    if (fmt[i] == 'p' && (fmt[i + 1] == 'V' || fmt[i + 1] == 'd')) fmt[i + 1] = 'x';
  }

  // Exactly bufsize bytes, so the memory checker sees any store past them.
  char* buf = bufsize ? static_cast<char*>(malloc(bufsize)) : nullptr;
  int n = orv::snprintf(buf, bufsize, fmt, ARGS);
  if (n < 0) abort();
  if (bufsize) {
    size_t stored = strnlen(buf, bufsize);
    if (stored == bufsize) abort();                      // not terminated inside the buffer
    if (stored > static_cast<size_t>(n)) abort();        // more stored than produced
    int c = orv::scnprintf(buf, bufsize, fmt, ARGS);
    if (c < 0 || static_cast<size_t>(c) >= bufsize) abort();
  }
  free(buf);
  free(fmt);
  return 0;
}
