// The driver's pseudo-random generator.
#include "include/kernel/random.h"

#include "runtime/os/cpu.h"

namespace orv {

namespace {
// Shared by every random service; stepped without a lock (one processor).
constinit uint64_t generator_state = 0;

uint64_t tsc() { return cpu::rdtsc(); }
}  // namespace

// Advances the 64-bit state once per 8 output bytes and mixes in a fresh counter value. Zero would
// stay zero under the shifts, so it is replaced by an odd counter value first.
void xorshift_fill(uint64_t* state, void* buf, size_t len, uint64_t (*counter)()) {
  uint8_t* out = static_cast<uint8_t*>(buf);
  while (len) {
    if (*state == 0) *state = counter() | 1;
    uint64_t s = *state;
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    *state = s;
    uint64_t block = s ^ counter();
    // The last block may be cut: 13 bytes take 8 from one block and the low 5 of the next.
    size_t n = len < 8 ? len : 8;
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(block >> (8 * i));
    out += n;
    len -= n;
  }
}

void get_random_bytes(void* buf, size_t len) { xorshift_fill(&generator_state, buf, len, tsc); }

void prandom_bytes(void* buf, size_t len) { get_random_bytes(buf, len); }

size_t get_random_bytes_arch(void* buf, size_t len) {
  get_random_bytes(buf, len);
  return len;
}

// Reports the generator as ready already; the notifier is not kept and will not be called.
int register_random_ready_notifier(notifier_block*) { return -EALREADY; }

}  // namespace orv
