// The processor's feature bitmap, filled once at start-up from the
// identification instruction: word w bit b is feature number 32*w + b.
#pragma once

namespace orv {

inline constexpr int X86_FEATURE_CLFLUSH = 19;   // leaf 1 EDX bit 19
inline constexpr int X86_FEATURE_FXSR = 24;      // leaf 1 EDX bit 24
inline constexpr int X86_FEATURE_XMM4_1 = 147;   // leaf 1 ECX bit 19
inline constexpr int X86_FEATURE_RDRAND = 158;   // leaf 1 ECX bit 30
inline constexpr int X86_FEATURE_HYPERVISOR = 159;  // leaf 1 ECX bit 31

// 1 when the feature's bit is set, else 0.
int cpu_has_feature(int feature);

}  // namespace orv
