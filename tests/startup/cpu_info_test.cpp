// CPU identification from CPUID answers: a table of processors, and the
// model's processor after a boot.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>

#include "include/kernel/cpufeature.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace {

using orv::cpu::cpuid_regs;
using leaf_map = std::map<std::pair<uint32_t, uint32_t>, cpuid_regs>;

// Packs a leaf 0 answer: the text goes into EBX, EDX, ECX in that order, and since the initialiser
// runs eax, ebx, ecx, edx, word(8) comes before word(4). Each word is little-endian, so the "Genu"
// of "GenuineIntel" becomes 0x756E6547. The char[13] parameter admits only literals of twelve
// characters.
constexpr cpuid_regs vendor_regs(uint32_t level, const char (&id)[13]) {
  auto word = [&](int at) {
    return uint32_t(uint8_t(id[at])) | uint32_t(uint8_t(id[at + 1])) << 8 |
           uint32_t(uint8_t(id[at + 2])) << 16 | uint32_t(uint8_t(id[at + 3])) << 24;
  };
  return {level, word(0), word(8), word(4)};
}

// Table that fake_cpuid answers from, kept here because its two arguments leave no room for one.
// It is borrowed from a case and must be set before fake_cpuid runs.
const leaf_map* g_leaves;
// Subleaves count for leaf 7 only; any other leaf is looked up under subleaf 0. A leaf not in the
// table answers four zeros, so a case without 0x80000000 has extended level 0.
cpuid_regs fake_cpuid(uint32_t leaf, uint32_t subleaf) {
  auto it = g_leaves->find({leaf, leaf == 7 ? subleaf : 0});
  return it == g_leaves->end() ? cpuid_regs{} : it->second;
}

// One processor: the CPUID answers fed in, then the expected results. word0 and word4 are EDX and
// ECX of leaf 1, word1 and word6 are EDX and ECX of leaf 0x80000001, and word9 is EBX of leaf 7.
struct cpu_case {
  const char* what;
  leaf_map leaves;
  uint8_t family, vendor, model, stepping;
  uint16_t clflush_size, max_cores;
  uint32_t word0, word1, word4, word6, word9;
};

// Signature 0x000906EA gives family 6 and model 0x9E (extended 9, base 0xE); 0x00830F10 gives
// family 15 + 8 = 23, model 0x31. The flush size is byte 1 of leaf 1's EBX times 8: 0x1000 gives
// 128. Cores are (0x0F + 1) / (1 + 1) = 8 in the second case, but 1 / 4 = 0, raised to 1, in the
// third.
const cpu_case kCases[] = {
    {"family 6 takes the extended model",
     {{{0, 0}, vendor_regs(0x16, "GenuineIntel")},
      {{1, 0}, {0x000906EA, 0x00000800, 0x7FFAFBBF, 0xBFEBFBFF}},
      {{7, 0}, {0, 0x029C6FBF, 0, 0}},
      {{0x80000000, 0}, {0x80000008, 0, 0, 0}},
      {{0x80000001, 0}, {0, 0, 0x121, 0x2C100800}},
      {{0x80000008, 0}, {0, 0, 0x7, 0}}},
     6, 0, 0x9E, 0xA, 64, 1, 0xBFEBFBFF, 0x2C100800, 0x7FFAFBBF, 0x121, 0x029C6FBF},
    {"family 15 adds the extended family; cores per package from the extended leaves",
     {{{0, 0}, vendor_regs(0x10, "AuthenticDOV")},
      {{1, 0}, {0x00830F10, 0x00400800, 0x7ED8320B, 0x178BFBFF}},
      {{7, 0}, {0, 0x219C91A9, 0, 0}},
      {{0x80000000, 0}, {0x8000001F, 0, 0, 0}},
      {{0x80000001, 0}, {0, 0, 0x75C237FF, 0x2FD3FBFF}},
      {{0x80000008, 0}, {0, 0, 0x0000400F, 0}},
      {{0x8000001E, 0}, {0, 0x00000100, 0, 0}}},
     23, 2, 0x31, 0, 64, 8, 0x178BFBFF, 0x2FD3FBFF, 0x7ED8320B, 0x75C237FF, 0x219C91A9},
    {"a core quotient of 0 counts as 1",
     {{{0, 0}, vendor_regs(1, "AuthenticDOV")},
      {{1, 0}, {0x00000F00, 0, 0, 0}},
      {{0x80000000, 0}, {0x8000001E, 0, 0, 0}},
      {{0x80000008, 0}, {0, 0, 0, 0}},
      {{0x8000001E, 0}, {0, 0x00000300, 0, 0}}},
     15, 2, 0, 0, 64, 1, 0, 0, 0, 0, 0},
    {"below family 6 the extended model is ignored; no leaf 7 at level 6",
     {{{0, 0}, vendor_regs(6, "HygonGenuine")},
      {{1, 0}, {0x000F0543, 0x00001000, 0x1, 0x00080000}},
      {{7, 0}, {0, 0xFFFFFFFF, 0, 0}}},
     5, 9, 0x4, 0x3, 128, 1, 0x00080000, 0, 0x1, 0, 0},
    {"cache-line flush without a size reports 64",
     {{{0, 0}, vendor_regs(1, "GenuineIntel")}, {{1, 0}, {0x00000633, 0, 0, 0x00080000}}},
     6, 0, 0x3, 0x3, 64, 1, 0x00080000, 0, 0, 0, 0},
    {"level 0: only the vendor; an unknown vendor is 255",
     {{{0, 0}, vendor_regs(0, "SomeOtherCPU")}, {{1, 0}, {0x00000633, 0x800, 0, 0x00080000}}},
     0, 255, 0, 0, 64, 1, 0, 0, 0, 0, 0},
};

TEST(cpu_info, identifies_processors_from_cpuid) {
  for (const cpu_case& c : kCases) {
    SCOPED_TRACE(c.what);
    g_leaves = &c.leaves;
    orv::cpuinfo_x86 info;
    // The 0xee fill makes a field that identify_cpu leaves unwritten show up, above all where 0 is
    // expected.
    memset(&info, 0xee, sizeof(info));
    orv::identify_cpu(&info, fake_cpuid);
    EXPECT_EQ(info.family, c.family);
    EXPECT_EQ(info.vendor, c.vendor);
    EXPECT_EQ(info.model, c.model);
    EXPECT_EQ(info.stepping, c.stepping);
    EXPECT_EQ(info.clflush_size, c.clflush_size);
    EXPECT_EQ(info.max_cores, c.max_cores);
    EXPECT_EQ(info.capability[0], c.word0);
    EXPECT_EQ(info.capability[1], c.word1);
    EXPECT_EQ(info.capability[4], c.word4);
    EXPECT_EQ(info.capability[6], c.word6);
    EXPECT_EQ(info.capability[9], c.word9);
    for (int w : {2, 3, 5, 7, 8, 10, 19}) EXPECT_EQ(info.capability[w], 0u) << "word " << w;
    // g_leaves still points at this case, so the levels are compared with the raw answers.
    EXPECT_EQ(info.level, fake_cpuid(0, 0).eax);
    EXPECT_EQ(info.extended_level, fake_cpuid(0x80000000, 0).eax);
    EXPECT_EQ(info.vendor_id[12], '\0');
  }
}

// Feature numbers are word * 32 + bit of boot_cpu_data.
TEST(cpu_info, feature_test_reads_the_bitmap) {
  orv::boot_cpu_data = {};
  orv::boot_cpu_data.capability[0] = 1u << 19;
  // Bit 31 of word 4 is feature 4 * 32 + 31 = 159. XMM4_1 is bit 19 of this word, the same bit
  // that CLFLUSH has in word 0, so a lookup in the wrong word fails.
  orv::boot_cpu_data.capability[4] = 1u << 31;
  EXPECT_EQ(orv::cpu_has_feature(orv::X86_FEATURE_CLFLUSH), 1);
  EXPECT_EQ(orv::cpu_has_feature(orv::X86_FEATURE_HYPERVISOR), 1);
  EXPECT_EQ(orv::cpu_has_feature(orv::X86_FEATURE_XMM4_1), 0);
  EXPECT_EQ(orv::cpu_has_feature(orv::X86_FEATURE_FXSR), 0);
  // Numbers just outside the bitmap, on either side, answer 0.
  EXPECT_EQ(orv::cpu_has_feature(-1), 0);
  EXPECT_EQ(orv::cpu_has_feature(orv::NCAPINTS * 32), 0);
}

// Start-up identifies the model's processor into boot_cpu_data.
class cpu_info_boot : public testing::TestWithParam<bool> {};

TEST_P(cpu_info_boot, boot_identifies_the_model_processor) {
  sim::MachineConfig config;
  // Set before the machine is built from the configuration; the last check expects the RDRAND bit
  // to follow it.
  config.cpu_rdrand = GetParam();
  orvtest::Machine machine(config);
  machine.boot("-force");
  const orv::cpuinfo_x86& c = orv::boot_cpu_data;
  orv::cpu::cpuid_regs leaf0 = orv::cpu::cpuid(0);
  EXPECT_EQ(c.level, leaf0.eax);
  // EBX of leaf 0 holds the first four characters of the vendor text.
  EXPECT_EQ(memcmp(c.vendor_id, &leaf0.ebx, 4), 0);
  EXPECT_STREQ(c.vendor_id, "GenuineIntel");
  EXPECT_EQ(c.vendor, orv::X86_VENDOR_INTEL);
  EXPECT_EQ(c.family, 6);
  EXPECT_EQ(c.clflush_size, 64);
  EXPECT_EQ(orv::cpu_has_feature(orv::X86_FEATURE_CLFLUSH), 1);
  EXPECT_EQ(orv::cpu_has_feature(orv::X86_FEATURE_FXSR), 1);
  EXPECT_EQ(orv::cpu_has_feature(orv::X86_FEATURE_RDRAND), GetParam() ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(rdrand, cpu_info_boot, testing::Bool());

}  // namespace
