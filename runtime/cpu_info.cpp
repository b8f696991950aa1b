// Identification of the boot processor through CPUID.
#include "include/kernel/cpufeature.h"
#include "include/kernel/string.h"

namespace orv {

constinit cpuinfo_x86 boot_cpu_data = {};

namespace {

struct vendor_name {
  const char* id;
  uint8_t code;
};
constexpr vendor_name kVendors[] = {
    {"GenuineIntel", X86_VENDOR_INTEL},
    {"AuthenticDOV", X86_VENDOR_DOV},
    {"HygonGenuine", X86_VENDOR_HYGON},
};

// Lowest byte first: 0x756E6547 becomes "Genu".
void store_word(char* dst, uint32_t w) {
  for (int i = 0; i < 4; ++i) dst[i] = static_cast<char>(w >> (8 * i));
}

}  // namespace

void identify_cpu(cpuinfo_x86* c, cpuid_fn cpuid) {
  memset(c, 0, sizeof(*c));

  cpu::cpuid_regs r = cpuid(0, 0);
  c->level = r.eax;
  store_word(c->vendor_id + 0, r.ebx);
  // CPUID leaf 0 spreads the vendor string over EBX, EDX and ECX in that order, not in register
  // order.
  store_word(c->vendor_id + 4, r.edx);
  store_word(c->vendor_id + 8, r.ecx);
  c->vendor_id[12] = '\0';
  c->vendor = X86_VENDOR_UNKNOWN;
  for (const vendor_name& v : kVendors)
    if (memcmp(c->vendor_id, v.id, 12) == 0) c->vendor = v.code;

  if (c->level != 0) {
    r = cpuid(1, 0);
    uint32_t family = (r.eax >> 8) & 0xf;
    // The extended family counts only when the base field is 15. For EAX 0x00870F10 that gives 15
    // + 8 = 23, model 0x71 (high digit 7, low digit 1) and stepping 0.
    if (family == 15) family += (r.eax >> 20) & 0xff;
    uint32_t model = (r.eax >> 4) & 0xf;
    if (family >= 6) model |= ((r.eax >> 16) & 0xf) << 4;
    c->family = static_cast<uint8_t>(family);
    c->model = static_cast<uint8_t>(model);
    c->stepping = static_cast<uint8_t>(r.eax & 0xf);
    c->capability[CPUID_1_EDX] = r.edx;
    c->capability[CPUID_1_ECX] = r.ecx;
    // CPUID gives the line size in units of 8 bytes, so a field of 8 means 64.
    if (r.edx & (1u << 19)) c->clflush_size = static_cast<uint16_t>(((r.ebx >> 8) & 0xff) * 8);
    // Leaf 7 is asked for only if the processor reports it; a leaf beyond the highest one may
    // return unrelated data.
    if (c->level > 6) c->capability[CPUID_7_0_EBX] = cpuid(7, 0).ebx;
  }

  c->extended_level = cpuid(0x80000000u, 0).eax;
  if (c->extended_level > 0x80000000u) {
    r = cpuid(0x80000001u, 0);
    c->capability[CPUID_8000_0001_EDX] = r.edx;
    c->capability[CPUID_8000_0001_ECX] = r.ecx;
  }

  uint32_t cores = 1;
  if (c->vendor == X86_VENDOR_DOV && c->extended_level > 0x80000007u) {
    // The low byte is the thread count minus one, and the later division removes the threads
    // sharing a core: 15 gives 16 threads, and at two per core 8 cores.
    cores = (cpuid(0x80000008u, 0).ecx & 0xff) + 1;
    if (c->extended_level > 0x8000001du) {
      cores /= ((cpuid(0x8000001eu, 0).ebx >> 8) & 0xff) + 1;
      if (cores == 0) cores = 1;
    }
  }
  c->max_cores = static_cast<uint16_t>(cores);

  // Keeps the size nonzero for code that steps through memory by cache line.
  if (c->clflush_size == 0) c->clflush_size = 64;
}

void identify_boot_cpu() { identify_cpu(&boot_cpu_data, &cpu::cpuid); }

int cpu_has_feature(int feature) {
  // A feature number is word * 32 + bit, so 37 is bit 5 of word 1. Before identify_boot_cpu has
  // run, all words are zero and the answer is 0.
  if (feature < 0 || feature >= NCAPINTS * 32) return 0;
  return (boot_cpu_data.capability[feature / 32] >> (feature % 32)) & 1;
}

}  // namespace orv
