// The SI SMC access layer on a booted board: the big-endian byte copy, the
// range checks, the word-wise upload and its refusals.
#include <cstring>

#include "runtime/os/cpu.h"
#include "tests/sidpm/si_fixture.h"

namespace {

using sit::SiBoard;

// Six bytes fill one word and leave a tail of two; three bytes are all tail. In both, the first
// source byte lands in the most significant byte, and the bytes the tail doesn't cover must
// survive.
TEST(SiSmcAccess, copy_packs_big_endian_and_merges_the_tail) {
  SiBoard b;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    // Seeds the word the tail falls in: 05 06 replace AA BB, while CC DD stay, giving 0x0506CCDD.
    b.smc().set_sram_word(0x104, 0xAABBCCDD);
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(orv::zeduve_si_copy_bytes_to_smc(adev, 0x100, six, 6, 0x20000), 0);
    EXPECT_EQ(b.smc().sram_word(0x100), 0x01020304u);
    EXPECT_EQ(b.smc().sram_word(0x104), 0x0506CCDDu);
    const uint8_t three[3] = {7, 8, 9};
    b.smc().set_sram_word(0x108, 0x11223344);
    EXPECT_EQ(orv::zeduve_si_copy_bytes_to_smc(adev, 0x108, three, 3, 0x20000), 0);
    EXPECT_EQ(b.smc().sram_word(0x108), 0x07080944u);
    uint32_t v = 0;
    EXPECT_EQ(orv::zeduve_si_read_smc_sram_dword(adev, 0x100, &v, 0x20000), 0);
    EXPECT_EQ(v, 0x01020304u);
    EXPECT_EQ(orv::zeduve_si_write_smc_sram_dword(adev, 0x10C, 0xCAFEF00D, 0x20000), 0);
    EXPECT_EQ(b.smc().sram_word(0x10C), 0xCAFEF00Du);
  });
}

// Traces are cleared once, so a single check after all the refused calls proves that none of them
// wrote; -22 is -EINVAL.
TEST(SiSmcAccess, bad_addresses_and_empty_copies_touch_nothing) {
  SiBoard b;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    b.smc().clear_traces();
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t v = 0;
    EXPECT_EQ(orv::zeduve_si_copy_bytes_to_smc(adev, 0x200, bytes, 0, 0x20000), 0);
    // Fails on both counts: 0x1FFFE is not a multiple of four, and its four bytes would end at
    // 0x20002.
    EXPECT_EQ(orv::zeduve_si_read_smc_sram_dword(adev, 0x1FFFE, &v, 0x20000), -22);
    // Aligned, so only the range can refuse it: the word ends at 0x20000, past the limit of
    // 0x1FFFE.
    EXPECT_EQ(orv::zeduve_si_read_smc_sram_dword(adev, 0x1FFFC, &v, 0x1FFFE), -22);
    EXPECT_EQ(orv::zeduve_si_write_smc_sram_dword(adev, 0x202, 1, 0x20000), -22);
    // The start is in range but the end is not: 0x1FFFC + 8 = 0x20004.
    EXPECT_EQ(orv::zeduve_si_copy_bytes_to_smc(adev, 0x1FFFC, bytes, 8, 0x20000), -22);
    EXPECT_EQ(orv::zeduve_si_copy_bytes_to_smc(adev, 0x201, bytes, 4, 0x20000), -22);
    EXPECT_EQ(orv::zeduve_si_copy_bytes_to_smc(adev, 0x30000, bytes, 4, 0x20000), -22);
    EXPECT_TRUE(b.smc().sram_writes().empty());
    // The last word below the limit is in range.
    EXPECT_EQ(orv::zeduve_si_copy_bytes_to_smc(adev, 0x1FFFC, bytes, 4, 0x20000), 0);
    EXPECT_EQ(b.smc().sram_writes().size(), 1u);
  });
}

// Start-up has already loaded the SMC once; clearing the traces limits the write checks to this
// second load.
TEST(SiSmcUpload, image_goes_word_by_word_through_auto_increment) {
  SiBoard b;
  bool irqs_on_after = false;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    b.smc().clear_traces();
    ASSERT_EQ(orv::zeduve_si_load_smc_ucode(adev, orv::SI_SMC_SRAM_END), 0);
    // Sampled on the kernel thread right after the load returns: the writes run with interrupts
    // masked, and the loader must turn them back on.
    irqs_on_after = (orv::cpu::save_flags() & orv::cpu::kFlagsIF) != 0;
  });
  EXPECT_TRUE(irqs_on_after);
  for (const auto& w : b.smc().sram_writes()) EXPECT_TRUE(w.irqs_masked) << std::hex << w.address;
  const std::string file = sim::fixtures::si_smc_firmware_file();
  const uint32_t words = (uint32_t(file.size()) - sim::fixtures::kSiSmcImageOffset) / 4;
  EXPECT_EQ(b.smc().upload_words(), words);
  uint32_t auto_inc = 0;
  // The sum matches the image's word count only if each of its words went through the
  // auto-increment path.
  for (const auto& w : b.smc().sram_writes()) auto_inc += w.auto_increment;
  EXPECT_EQ(auto_inc, words);
  // The image landed at its start address, first byte most significant.
  EXPECT_EQ(b.smc().sram_word(0xF000), 0x4F525647u);   // "ORVG"
  EXPECT_EQ(b.smc().sram_word(0x10010), sim::fixtures::SiSmcTables{}.state_table);
  EXPECT_TRUE(b.smc().firmware_ok());
}

TEST(SiSmcUpload, refuses_bad_images_before_any_write) {
  SiBoard b;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    // The loop points the driver at firmware records on this stack, so the real one must be back
    // in place before they go out of scope.
    const orv::firmware* saved = adev->pm.fw;
    struct Case {
      const char* what;
      sim::fixtures::SiSmcFile f;
    };
    // Each patch32 pair is a byte offset in the file and the value put there: 20 holds the image
    // size, 32 its start address. Each case breaks one rule; 1026, for example, is not a multiple
    // of four.
    std::vector<Case> cases(4);
    cases[0].what = "an image of 1026 bytes";
    cases[0].f.patch32 = {{20, 1026}};
    cases[1].what = "an image past the SRAM limit";
    cases[1].f.start_address = 0xF000;
    cases[1].f.patch32 = {{32, 0x1F000}};
    cases[2].what = "an image past the end of the file";
    // From 0xF000, 0x2000 bytes would end at 0x11000, well under the SRAM limit, so only the
    // file's own length can refuse this one.
    cases[2].f.patch32 = {{20, 0x2000}};
    cases[3].what = "a misaligned start address";
    cases[3].f.patch32 = {{32, 0xF002}};
    for (const Case& c : cases) {
      const std::string s = sim::fixtures::si_smc_firmware_file(c.f);
      orv::firmware fw{uint32_t(s.size()), reinterpret_cast<const orv::u8*>(s.data()), nullptr};
      adev->pm.fw = &fw;
      b.smc().clear_traces();
      EXPECT_EQ(orv::zeduve_si_load_smc_ucode(adev, 0x20000), -22) << c.what;
      EXPECT_TRUE(b.smc().sram_writes().empty()) << c.what;
    }
    // An image that ends exactly at the limit goes in; one word less of
    // room refuses it.
    const std::string s = sim::fixtures::si_smc_firmware_file({});
    orv::u32 start = 0, size = 0;
    std::memcpy(&size, s.data() + 20, 4);
    std::memcpy(&start, s.data() + 32, 4);
    orv::firmware fw{uint32_t(s.size()), reinterpret_cast<const orv::u8*>(s.data()), nullptr};
    adev->pm.fw = &fw;
    b.smc().clear_traces();
    // With this limit the image's last word no longer fits, and the refusal must come before the
    // first word is written.
    EXPECT_EQ(orv::zeduve_si_load_smc_ucode(adev, start + size - 4), -22);
    EXPECT_TRUE(b.smc().sram_writes().empty());
    EXPECT_EQ(orv::zeduve_si_load_smc_ucode(adev, start + size), 0);
    EXPECT_FALSE(b.smc().sram_writes().empty());
    // Without a firmware record the loader returns the same error instead of reading through the
    // null pointer.
    adev->pm.fw = nullptr;
    EXPECT_EQ(orv::zeduve_si_load_smc_ucode(adev, 0x20000), -22);
    adev->pm.fw = saved;
  });
}

// The missing file surfaces as -2 (-ENOENT) in the driver's log line, and the SMC is never
// started.
TEST(SiSmcUpload, a_missing_file_fails_the_block_with_its_message) {
  sit::BoardConfig bc;
  bc.firmware = false;
  SiBoard b(bc);
  b.run();
  EXPECT_TRUE(b.has_line("si_smc: Failed to load firmware. err = -2\"zeduve/vezizu_smc.bin\""));
  EXPECT_FALSE(b.smc().running());
}

// Here the file is present, so the failure shows up later, when the driver's display-change
// message to the SMC fails.
TEST(SiSmcUpload, an_untagged_image_never_answers) {
  sit::BoardConfig bc;
  sim::fixtures::SiSmcFile f;
  f.tagged = false;
  bc.smc_file = sim::fixtures::si_smc_firmware_file(f);
  SiBoard b(bc);
  b.run();
  EXPECT_FALSE(b.smc().firmware_ok());
  EXPECT_TRUE(b.has_line("si_notify_smc_display_change failed"));
}

}  // namespace
