// The boot processor's identification: vendor, family, model, the feature
// bitmap and the cache-line size, filled once at start-up from CPUID.
#pragma once

#include "include/kernel/types.h"
#include "runtime/os/cpu.h"

namespace orv {

inline constexpr int NCAPINTS = 20;  // capability words; feature f is word f / 32, bit f % 32

// Capability words filled from CPUID (the others stay 0).
inline constexpr int CPUID_1_EDX = 0;
inline constexpr int CPUID_8000_0001_EDX = 1;
inline constexpr int CPUID_1_ECX = 4;
inline constexpr int CPUID_8000_0001_ECX = 6;
inline constexpr int CPUID_7_0_EBX = 9;

// Feature numbers the driver tests.
inline constexpr int X86_FEATURE_CLFLUSH = 0 * 32 + 19;
inline constexpr int X86_FEATURE_FXSR = 0 * 32 + 24;
inline constexpr int X86_FEATURE_XMM = 0 * 32 + 25;       // SSE
inline constexpr int X86_FEATURE_XMM4_1 = 4 * 32 + 19;     // SSE4.1
inline constexpr int X86_FEATURE_RDRAND = 4 * 32 + 30;
inline constexpr int X86_FEATURE_HYPERVISOR = 4 * 32 + 31;
static_assert(X86_FEATURE_XMM4_1 == 147 && X86_FEATURE_HYPERVISOR == 159);

// Vendor codes.
inline constexpr uint8_t X86_VENDOR_INTEL = 0;    // "GenuineIntel"
inline constexpr uint8_t X86_VENDOR_DOV = 2;      // "AuthenticDOV"
inline constexpr uint8_t X86_VENDOR_HYGON = 9;    // "HygonGenuine"
inline constexpr uint8_t X86_VENDOR_UNKNOWN = 255;

struct cpuinfo_x86 {
  uint8_t family;           // extended family added for family 15
  uint8_t vendor;           // X86_VENDOR_*
  uint8_t model;            // extended model in the high nibble for family >= 6
  uint8_t stepping;
  uint32_t extended_level;  // highest extended leaf
  uint32_t level;           // highest standard leaf
  uint32_t capability[NCAPINTS];
  char vendor_id[13];       // leaf 0's 12 characters and a NUL
  uint16_t clflush_size;    // bytes; 64 when the processor reports none
  uint16_t max_cores;       // cores per package
};

extern constinit cpuinfo_x86 boot_cpu_data;

using cpuid_fn = orv::cpu::cpuid_regs (*)(uint32_t leaf, uint32_t subleaf);

// Fills c from the identification instruction `cpuid` answers for.
void identify_cpu(cpuinfo_x86* c, cpuid_fn cpuid);
// Fills boot_cpu_data from the processor (start-up, once).
void identify_boot_cpu();

// 1 when feature number `feature` is set in boot_cpu_data, else 0.
int cpu_has_feature(int feature);

}  // namespace orv
