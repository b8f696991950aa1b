// What the fuzzed library parts call outside themselves, reduced to the least:
// warnings are counted, memory comes from the host heap, the processor answers
// no features, and the random bytes are a fixed pattern.
#include <stdlib.h>
#include <string.h>

#include "include/kernel/cpufeature.h"
#include "include/kernel/printk.h"
#include "include/kernel/random.h"
#include "include/kernel/slab.h"
#include "runtime/os/cpu.h"

namespace orv {

int fuzz_warnings = 0;

void warn_at(const char*, int, int, const char*, ...) { ++fuzz_warnings; }
int cpu_has_feature(int) { return 0; }
void get_random_bytes(void* buf, size_t len) { memset(buf, 0x5a, len); }
void prandom_bytes(void* buf, size_t len) { memset(buf, 0x5a, len); }

void* kmalloc(size_t size, gfp_t) { return malloc(size ? size : 1); }
void* kmalloc_track_caller(size_t size, gfp_t flags) { return kmalloc(size, flags); }
void kfree(const void* p) { free(const_cast<void*>(p)); }
char* kstrdup(const char* s, gfp_t) { return s ? strdup(s) : nullptr; }
const char* kstrdup_const(const char* s, gfp_t gfp) { return kstrdup(s, gfp); }
void kfree_const(const void* p) { kfree(p); }

namespace cpu {
bool rdrand32(uint32_t*) { return false; }
}  // namespace cpu

}  // namespace orv
