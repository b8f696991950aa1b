// Stand-ins for capabilities that other parts of the driver build.  Each does
// the least that keeps the callers honest and names what replaces it.
#include "include/kernel/cpufeature.h"
#include "include/kernel/random.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "runtime/os/cpu.h"
#include "runtime/os/orvaleos.h"

namespace orv {

// --- pending: print ---

// replaced by CPU identification (start-up): the feature bitmap read on demand.
int cpu_has_feature(int feature) {
  if (feature < 0) return 0;
  uint32_t word = static_cast<uint32_t>(feature) / 32, bit = static_cast<uint32_t>(feature) % 32;
  uint32_t reg = 0;
  switch (word) {
    case 0: reg = cpu::cpuid(1).edx; break;
    case 4: reg = cpu::cpuid(1).ecx; break;
    default: return 0;
  }
  return (reg >> bit) & 1;
}

// replaced by the random generator (start-up): the same xorshift generator.
namespace {
constinit uint64_t pending_random_state = 0;
}
void get_random_bytes(void* buf, size_t len) {
  unsigned char* p = static_cast<unsigned char*>(buf);
  while (len) {
    if (!pending_random_state) pending_random_state = cpu::rdtsc() | 1;
    pending_random_state ^= pending_random_state << 13;
    pending_random_state ^= pending_random_state >> 7;
    pending_random_state ^= pending_random_state << 17;
    uint64_t block = pending_random_state ^ cpu::rdtsc();
    size_t n = len < 8 ? len : 8;
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(block >> (8 * i));
    p += n;
    len -= n;
  }
}
// replaced by the random generator (start-up).
void prandom_bytes(void* buf, size_t len) { get_random_bytes(buf, len); }

// replaced by kernel memory: blocks straight from the OS heap.
void* kmalloc(size_t size, gfp_t flags) {
  if (!size) return ZERO_SIZE_PTR;
  void* p = KernelAlloc(static_cast<uint32_t>(size));
  if (p && (flags & __GFP_ZERO)) memset(p, 0, size);
  return p;
}
// replaced by kernel memory.
void kfree(const void* p) {
  if (!ZERO_OR_NULL_PTR(p)) KernelFree(const_cast<void*>(p));
}
// replaced by kernel memory.
char* kstrdup(const char* s, gfp_t flags) {
  if (!s) return nullptr;
  size_t n = strlen(s) + 1;
  char* p = static_cast<char*>(kmalloc(n, flags));
  if (p) memcpy(p, s, n);
  return p;
}

}  // namespace orv
