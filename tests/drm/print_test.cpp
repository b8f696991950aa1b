// DRM logging and printers, read back from the debug board: the category
// filter, the exact message forms with the caller's address, every printer
// back-end, the bit-name and register-set printers and the coredump window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "tests/drm/capture_printer.h"
#include "tests/drm/drm_fixture.h"
#include "tests/support/test_machine.h"

namespace {

using namespace orv;

device_driver gpu_driver = {"zeduve"};

// Lines printed for this device start with "zeduve 0000:01:00.0: ", the driver's name followed by
// init_name, so both must be set before any device form is checked.
device make_device() {
  device d{};
  d.init_name = "0000:01:00.0";
  d.driver = &gpu_driver;
  return d;
}

struct drm_print_test : drmtest::DrmTest {};

// Ten category bits are tried under each mask, through the plain entry point and through the
// device one with and without a device. The last mask, 0xfffffc00, has only bits above those ten,
// so none of the debug lines may show under it.
TEST_F(drm_print_test, a_debug_line_prints_only_when_its_category_bit_is_set) {
  const u32 masks[] = {0, 0x1, 0x1f, 0x40, 0x200, 0x3ff, 0xfffffc00};
  device dev = make_device();
  for (u32 mask : masks) {
    std::string board = on_board([&] {
      // Debug lines need console level 7. At 6 they would be missing even with their category bit
      // set, and the mask would seem to have blocked them.
      console_set_level(7);
      drm_debug_mask = mask;
      for (int bit = 0; bit < 10; ++bit) {
        drm_print_debug(1u << bit, "plain %d\n", bit);
        drm_print_dev_debug(&dev, 1u << bit, "dev %d\n", bit);
        drm_print_dev_debug(nullptr, 1u << bit, "nodev %d\n", bit);
      }
      drm_print_error("error always\n");
    });
    for (int bit = 0; bit < 10; ++bit) {
      const bool on = mask & (1u << bit);
      // The "] " that closes the address tag is part of the search text. Without it "dev 3" would
      // also be found inside "nodev 3".
      for (const char* form : {"] plain ", "] dev ", "] nodev "}) {
        std::string line = std::string(form) + std::to_string(bit) + "\n";
        EXPECT_EQ(board.find(line) != std::string::npos, on) << "mask " << mask << line;
      }
    }
    // Errors do not depend on the mask: this line must show even when the mask is 0.
    EXPECT_NE(board.find("*ERROR* error always\n"), std::string::npos) << "mask " << mask;
  }
}

TEST_F(drm_print_test, the_category_macros_use_their_bits) {
  struct {
    u32 mask;
    const char* shown;
  } cases[] = {{DRM_UT_CORE, "core"}, {DRM_UT_DRIVER, "driver"}, {DRM_UT_KMS, "kms"}, {DRM_UT_PRIME, "prime"},
               {DRM_UT_ATOMIC, "atomic"}, {DRM_UT_VBL, "vbl"}, {DRM_UT_LEASE, "lease"}, {DRM_UT_DP, "dp"}};
  // All eight macros run under a single category bit, and regex_match has to consume the whole
  // board text. A missing line fails the case, and so does a second macro answering to the same
  // bit.
  for (auto& c : cases) {
    std::string board = on_board([&] {
      console_set_level(7);
      drm_debug_mask = c.mask;
      DRM_DEBUG("core\n");
      DRM_DEBUG_DRIVER("driver\n");
      DRM_DEBUG_KMS("kms\n");
      DRM_DEBUG_PRIME("prime\n");
      DRM_DEBUG_ATOMIC("atomic\n");
      DRM_DEBUG_VBL("vbl\n");
      DRM_DEBUG_LEASE("lease\n");
      DRM_DEBUG_DP("dp\n");
    });
    // Eight to sixteen hex digits cover both 32-bit and 64-bit addresses.
    std::regex one("\\[drm:0x[0-9a-f]{8,16}\\] " + std::string(c.shown) + "\n");
    EXPECT_TRUE(std::regex_match(board, one)) << board;
  }
  // The category values themselves.
  EXPECT_EQ(DRM_UT_STATE, 0x40u);
  EXPECT_EQ(DRM_UT_DRMRES, 0x200u);
}

// The tag carries an address inside the function that called the entry point.
[[gnu::noinline]] void log_here(const device* dev) {
  // The digits 1 to 5 number the calls, so the expected text also fixes their order. Calls 1, 3
  // and 5 have no device prefix, and only call 3 is marked as an error.
  drm_print_debug(DRM_UT_CORE, "here %d\n", 1);
  drm_print_dev_debug(dev, DRM_UT_CORE, "here %d\n", 2);
  drm_print_error("here %s\n", "3");
  drm_print_dev_level(dev, KERN_INFO, "here %c\n", '4');
  drm_print_dev_level(nullptr, KERN_WARNING, "here %u\n", 5u);
  // Something must follow the last call. Otherwise it could become a jump, and the return address
  // it prints would lie in the function that called log_here.
  asm volatile("");
}
[[gnu::noinline]] void after_log_here() { asm volatile(""); }

TEST_F(drm_print_test, entry_points_tag_their_lines_with_the_calling_code) {
  device dev = make_device();
  std::string board = on_board([&] {
    console_set_level(7);
    drm_debug_mask = DRM_UT_CORE;
    log_here(&dev);
  });
  // The parentheses make each address a capture group, so m[1] to m[5] are the addresses of the
  // five calls in order.
  const std::string hex = "(0x[0-9a-f]{8,16})";
  std::regex lines("\\[drm:" + hex + "\\] here 1\n" + "zeduve 0000:01:00.0: \\[drm:" + hex + "\\] here 2\n" +
                   "\\[drm:" + hex + "\\] \\*ERROR\\* here 3\n" + "zeduve 0000:01:00.0: \\[drm:" + hex +
                   "\\] here 4\n" + "\\[drm:" + hex + "\\] here 5\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(board, m, lines)) << board;
  // A return address lies after its call instruction, so it is strictly greater than the
  // function's start. The upper bound assumes that the code of log_here stays under 512 bytes;
  // adding calls there may require a larger bound.
  const uintptr_t lo = reinterpret_cast<uintptr_t>(&log_here);
  for (int i = 1; i <= 5; ++i) {
    uintptr_t at = std::strtoull(m[i].str().c_str(), nullptr, 16);
    EXPECT_GT(at, lo) << i;
    EXPECT_LT(at, lo + 512) << i;
  }
  // Later calls return to later addresses.
  EXPECT_LT(std::strtoull(m[1].str().c_str(), nullptr, 16), std::strtoull(m[5].str().c_str(), nullptr, 16));
}

TEST_F(drm_print_test, device_level_lines_keep_the_given_level) {
  device dev = make_device();
  std::string board = on_board([&] {
    // A line shows when its level number is not above the console level. At 4, warnings (4) and
    // errors (3) pass, while info lines (6) are held back.
    console_set_level(4);
    drm_print_dev_level(&dev, KERN_INFO, "info dropped\n");
    drm_print_dev_level(nullptr, KERN_INFO, "info dropped\n");
    drm_print_dev_level(&dev, KERN_WARNING, "warning kept\n");
    drm_print_dev_level(nullptr, KERN_ERR, "error kept\n");
    DRM_DEV_ERROR(&dev, "failed %d\n", -5);
  });
  // Both info lines contain this word, so one search covers the form with a device and the one
  // without.
  EXPECT_EQ(board.find("dropped"), std::string::npos);
  EXPECT_NE(board.find("zeduve 0000:01:00.0: [drm:"), std::string::npos);
  EXPECT_NE(board.find("] warning kept\n"), std::string::npos);
  EXPECT_NE(board.find("] error kept\n"), std::string::npos);
  EXPECT_NE(board.find("] *ERROR* failed -5\n"), std::string::npos);
}

TEST_F(drm_print_test, printer_back_ends_write_their_forms) {
  device dev = make_device();
  struct {
    const char* what;
    int console;
    std::function<void()> print;
    // The complete board text expected from the case, compared for equality. An empty string means
    // that nothing at all may be printed.
    const char* shown;
  } cases[] = {
      {"info printer", 6,
       [&] {
         // The info printer's tag is a plain "[drm]" without an address, unlike the lines of the
         // drm_print_dev_ calls.
         drm_printer p = drm_info_printer(&dev);
         drm_printer_printf(&p, "mode %dx%d\n", 1024, 768);
       },
       "zeduve 0000:01:00.0: [drm] mode 1024x768\n"},
      {"info printer below info level", 5,
       [&] {
         drm_printer p = drm_info_printer(&dev);
         drm_printer_printf(&p, "dropped\n");
       },
       ""},
      {"debug printer", 7,
       [] {
         drm_printer p = drm_debug_printer("[leaked fb]");
         drm_printer_printf(&p, "framebuffer[%u]:\n", 7u);
       },
       "[leaked fb] framebuffer[7]:\n"},
      {"debug printer at the default level", 6,
       [] {
         drm_printer p = drm_debug_printer("[leaked fb]");
         drm_printer_printf(&p, "framebuffer[%u]:\n", 7u);
       },
       ""},
      {"puts on a debug printer goes through the format", 7,
       [] {
         drm_printer p = drm_debug_printer("[dump]");
         // The "%s" has to come out unchanged: the string is passed on as an argument and is not
         // itself read as a format.
         drm_puts(&p, "a %s line\n");
       },
       "[dump] a %s line\n"},
      {"error printer", 3,
       [] {
         drm_printer p = drm_err_printer("[state]");
         drm_printer_printf(&p, "bad %d\n", 3);
       },
       "*ERROR* [state] bad 3\n"},
      {"sequence-file printer discards", 7,
       [] {
         // There is no sequence file behind this printer; both kinds of output must be accepted
         // and leave the board empty.
         drm_printer p = drm_seq_file_printer(nullptr);
         drm_printer_printf(&p, "gone %d\n", 1);
         drm_puts(&p, "gone\n");
       },
       ""},
  };
  for (auto& c : cases) {
    std::string board = on_board([&] {
      console_set_level(c.console);
      c.print();
    });
    EXPECT_EQ(board, c.shown) << c.what;
  }
}

TEST_F(drm_print_test, puts_prefers_the_printers_own_operation) {
  struct counting : drmtest::capture {
    int puts_calls = 0;
  } c;
  // The cast needs arg to hold the address of this object. As capture is the only base of
  // counting, the two share one start address.
  c.printer.puts = [](drm_printer* p, const char* s) {
    auto* self = static_cast<counting*>(p->arg);
    ++self->puts_calls;
    self->text += s;
  };
  on_board([&] {
    drm_puts(&c.printer, "raw %d\n");
    // With no puts operation, drm_puts falls back to the formatted path. The counter then stays at
    // 1, and the "%d" in the text must still survive as it is.
    c.printer.puts = nullptr;
    drm_puts(&c.printer, "formatted %d\n");
  });
  EXPECT_EQ(c.puts_calls, 1);
  EXPECT_EQ(c.text, "raw %d\nformatted %d\n");
}

TEST_F(drm_print_test, bit_names_are_comma_separated_or_none) {
  // The index is the bit number: bit 3 has a null name and bit 5 an empty one, the two kinds of
  // entry that are skipped.
  const char* const names[] = {"a", "b", "c", nullptr, "e", ""};
  struct {
    u32 value;
    unsigned nbits;
    const char* text;
    // Whether the missing-name warning is expected in this case. It is given once and stays used
    // up for later cases, so the order of the table matters: 0x1f comes before 0x8.
    bool warns;
  } cases[] = {
      {0, 6, "(none)", false},  {0x5, 6, "a,c", false},  {0x1, 6, "a", false},
      {0x1f, 6, "a,b,c,e", true},  // bit 3 has no name: skipped with a warning
      {0x8, 6, "(none)", false},   // the warning is given once
      {0x20, 6, "(none)", false},  // an empty name is skipped too
      {0x40, 6, "(none)", false},  // bits past the table are not looked at
      {0x10, 5, "e", false},
  };
  for (auto& c : cases) {
    drmtest::capture cap;
    std::string board = on_board([&] { drm_print_bits(&cap.printer, c.value, names, c.nbits); });
    EXPECT_EQ(cap.text, c.text) << c.value;
    EXPECT_EQ(board.find("WARNING: at ") != std::string::npos, c.warns) << c.value << board;
  }
  // More than 32 bits: one warning, and only 32 are read.
  const char* wide[40];
  for (int i = 0; i < 40; ++i) wide[i] = "w";
  // Bit 31 is the last one a 32-bit value can hold, so its name shows that the reading goes right
  // up to the limit.
  wide[31] = "top";
  drmtest::capture cap;
  std::string board = on_board([&] { drm_print_bits(&cap.printer, 0x80000000u, wide, 40); });
  EXPECT_EQ(cap.text, "top");
  // The missing-name warning was already spent above, so this one comes from the width check,
  // which warns separately.
  EXPECT_NE(board.find("WARNING: at "), std::string::npos);
}

TEST_F(drm_print_test, register_sets_print_aligned_names_and_values) {
  u32 regs[4] = {0x1, 0xdeadbeef, 0, 0x80};
  // The numbers are byte offsets into regs: 4 selects regs[1], 0xdeadbeef, and 12 selects regs[3],
  // 0x80. regs[2] has no entry and is not printed. Names are padded on the left to the longest
  // one, so CTL gets eight spaces to match the eleven letters of GRPH_ENABLE.
  const drm_reg32 table[] = {{"GRPH_ENABLE", 0}, {"CTL", 4}, {"PITCH", 12}};
  const drm_regset32 set = {table, 3, regs};
  drmtest::capture cap;
  on_board([&] { drm_print_regset32(&cap.printer, &set); });
  EXPECT_EQ(cap.text,
            "GRPH_ENABLE = 0x00000001\n"
            "        CTL = 0xdeadbeef\n"
            "      PITCH = 0x00000080\n");
}

// What the coredump printer is fed: formatted messages and plain strings.
void feed(drm_printer* p) {
  drm_printer_printf(p, "alpha %d\n", 1);
  drm_puts(p, "bravo\n");
  drm_printer_printf(p, "%s-%s\n", "charlie", "delta");
  // A piece without a newline, so that a line is also put together from two calls.
  drm_puts(p, "e");
  drm_printer_printf(p, "%05d|\n", 42);
}
// The joined output of feed, 36 characters long; the two must be changed together. The pieces
// start at 0, 8, 14, 28 and 29, and the windows below are chosen around these borders.
const std::string kFed = "alpha 1\nbravo\ncharlie-delta\ne00042|\n";

TEST_F(drm_print_test, the_coredump_printer_keeps_exactly_its_window) {
  const size_t total = kFed.size();
  // Each pair is a start and a length. {6, 10} takes the end of one piece, all of the next and
  // "ch" of the third; {13, 1} and {27, 1} take just a newline; {50, 5} starts past the end.
  const size_t windows[][2] = {{0, 1000}, {0, 3},  {3, 4},         {6, 10},       {8, 2},  {9, 5},  {13, 1},
                               {14, 13},  {27, 1}, {total - 1, 9}, {total, 5},    {50, 5}, {0, total}, {20, 0}};
  for (auto& w : windows) {
    for (bool with_data : {true, false}) {
      const size_t start = w[0], remain = w[1];
      // The sixteen extra bytes are guards that reveal a write past the window.
      std::vector<char> buf(remain + 16, '#');
      // With null data the printer only counts, yet remain and offset must end up the same as in a
      // real dump.
      drm_print_iterator it = {with_data ? buf.data() : nullptr, start, remain, 0};
      drm_printer p = drm_coredump_printer(&it);
      on_board([&] { feed(&p); });
      // substr throws when the start lies beyond the string, as for {50, 5}, so that case is
      // answered here. A length that is too long is simply cut.
      const std::string want = start < total ? kFed.substr(start, remain) : "";
      const std::string where = "window " + std::to_string(start) + "+" + std::to_string(remain);
      if (with_data) {
        EXPECT_EQ(std::string(buf.data(), want.size()), want) << where;
        // Nothing past the filled part, not even a terminator, once the
        // window is full.
        const size_t untouched_from = want.size() == remain ? remain : want.size() + 1;
        // A window that is not filled may have one terminator after its text. For {35, 9} one
        // character is stored, byte 1 may change, and checking starts at byte 2.
        for (size_t i = untouched_from; i < buf.size(); ++i) ASSERT_EQ(buf[i], '#') << where << " byte " << i;
      }
      EXPECT_EQ(it.remain, remain - want.size()) << where;
      // The offset stops at the window's end once the window is full: {6, 10} ends at 16, not 36.
      // If the text runs out first, it ends at 36. A zero length counts nothing, and the offset
      // stays 0.
      const size_t end = remain && start + remain < total ? start + remain : total;
      EXPECT_EQ(it.offset, remain ? end : 0) << where;
    }
  }
}

// The d option of the command line sets the categories at start-up.
TEST(drm_debug_boot, option_d_sets_the_categories) {
  orvtest::Machine m;
  m.boot("-force -v7 -d1f");
  // The digits after -d are read as hexadecimal.
  EXPECT_EQ(drm_debug_mask, 0x1fu);
  // Only what the program adds after this point is examined, not the boot output.
  size_t before = m.board().size();
  m.run_program([] {
    DRM_DEBUG("core line\n");
    DRM_DEBUG_ATOMIC("atomic line\n");
    drm_print_debug(DRM_UT_STATE, "state line\n");
  });
  std::string board = m.board().substr(before);
  EXPECT_NE(board.find("] core line\n"), std::string::npos);
  EXPECT_NE(board.find("] atomic line\n"), std::string::npos);
  // 0x1f covers bits 0 to 4, and DRM_UT_STATE is 0x40, so its line is held back.
  EXPECT_EQ(board.find("state line"), std::string::npos);
}

TEST(drm_debug_boot, without_option_d_no_debug_line_shows) {
  orvtest::Machine m;
  m.boot("-force -v7");
  EXPECT_EQ(drm_debug_mask, 0u);
  size_t before = m.board().size();
  m.run_program([] {
    for (int bit = 0; bit < 32; ++bit) drm_print_debug(1u << bit, "debug line\n");
  });
  EXPECT_EQ(m.board().substr(before), "");
  // This search covers the whole board, so the boot itself may not leave a tagged line either.
  EXPECT_EQ(m.board().find("[drm:"), std::string::npos);
}

}  // namespace
