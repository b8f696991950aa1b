// Start-up scenarios: the driver booted on a simulated machine, seen through
// the debug board, the service registry and the driver's option record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "orvgfx/build_stamp.h"
#include "orvgfx/startup.h"
#include "sim/gpu/gpu.h"
#include "sim/fixtures/gfx10_firmware.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/smc_firmware.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace {

// The closing newline matters: without it this text would also match the start of the longer line
// below, and the forced start's check for zero such lines would fail.
constexpr const char* kNoGpu = "orvgfx: no supported GPU\n";
constexpr const char* kNoGpuInitialised = "orvgfx: no supported GPU initialised\n";
// -19 is -ENODEV. Two different endings give this same line, no GPU initialised and a ready GPU
// without an output, so tests look for the line before it to tell them apart.
constexpr const char* kIdle19 = "orvgfx: init failed (-19), driver stays idle\n";
// A listed GPU goes through device init; with the display blocks not built
// yet, the desktop hand-over finds no output.
constexpr const char* kGpuReady = "orvgfx: zeduve ready\n";
constexpr const char* kNoOutput = "*ERROR* orv: no connected output\n";
constexpr const char* kModesetting = "[drm] zeduve kernel modesetting enabled.\n";

// The build date and time come from the driver's own strings, so the expected text follows each
// build. Its start "orvgfx (" is what other tests search for to show that no start-up ran, as the
// remaining driver lines begin "orvgfx:".
std::string banner() {
  return std::string("orvgfx (zeduve 3.42.0), built ") + orv::driver_build_date + " " +
         orv::driver_build_time + "\n";
}

// A machine with one display controller on bus 1: a GPU of the driver's
// vendor, or a plain function of another vendor.
sim::MachineConfig with_gpu(uint16_t vendor, uint16_t device) {
  sim::MachineConfig config;
  std::shared_ptr<sim::PciFunction> fn;
  // The other vendor's function still has the VGA class and the same bus address, so a driver that
  // matched on class alone would wrongly take it.
  if (vendor == sim::Gpu::kVendor)
    fn = sim::make_gpu(device);
  else
    fn = std::make_shared<sim::PciFunction>(vendor, device, sim::Gpu::kClassVga);
  fn->set_address(1, 0, 0);
  config.pci.push_back(fn);
  return config;
}

// Counts overlapping matches too, since each search resumes one character after the last hit: "aa"
// is found twice in "aaa".
size_t count(const std::string& board, const std::string& text) {
  size_t n = 0;
  for (size_t at = board.find(text); at != std::string::npos; at = board.find(text, at + 1)) ++n;
  return n;
}

// The texts appear on the board in this order (other lines may come between).
void expect_in_order(const std::string& board, const std::vector<std::string>& texts) {
  // The search position moves past each match, so a text listed twice must appear twice. A failed
  // ASSERT leaves only this helper; the calling test goes on with its next check.
  size_t at = 0;
  for (const std::string& t : texts) {
    size_t found = board.find(t, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << t << "board:\n" << board;
    at = found + t.size();
  }
}

// The request is made from inside a program, with a 4-byte user buffer for the reply. The result
// starts at 0, so a refusal of -1 can only have come from the service.
int32_t call_display(sim::Machine& m, uint32_t code) {
  int32_t result = 0;
  m.run_program([&] {
    uint32_t* out = static_cast<uint32_t*>(m.user_alloc(4));
    result = m.call_service("DISPLAY", code, nullptr, 0, out, 4);
  });
  return result;
}

// --- No start ----------------------------------------------------------------

struct no_gpu_case {
  const char* what;
  bool self_linked, absent;
  uint16_t vendor, device;  // a listed function, when vendor is not 0
};

// GoogleTest finds this by argument lookup and names the case in failures; otherwise it would dump
// the struct's bytes.
void PrintTo(const no_gpu_case& c, std::ostream* os) { *os << c.what; }

class no_supported_gpu : public testing::TestWithParam<no_gpu_case> {};

TEST_P(no_supported_gpu, says_so_and_registers_nothing) {
  const no_gpu_case& c = GetParam();
  sim::MachineConfig config = c.vendor ? with_gpu(c.vendor, c.device) : sim::MachineConfig{};
  config.pci_list_self_linked = c.self_linked;
  config.pci_list_absent = c.absent;
  orvtest::Machine m(config);
  // A boot returns 0 when it leaves no service behind, and non-zero in the tests below where the
  // driver stays and owns "DISPLAY".
  EXPECT_EQ(m.boot("-v7"), 0);
  std::string board = m.board();
  EXPECT_EQ(count(board, kNoGpu), 1u) << board;
  EXPECT_EQ(count(board, "orvgfx ("), 0u) << "no start-up ran:\n" << board;
  EXPECT_FALSE(m.has_service("DISPLAY"));
}

// The last case pairs another vendor with device 0x6780, which starts without -force under vendor
// 0x1002, so vendor and device must match together.
INSTANTIATE_TEST_SUITE_P(
    lists, no_supported_gpu,
    testing::Values(no_gpu_case{"head_links_to_itself", true, false, 0, 0},
                    no_gpu_case{"no_list", false, true, 0, 0},
                    no_gpu_case{"device_not_in_table", false, false, 0x1002, 0x6703},
                    no_gpu_case{"other_vendor", false, false, 0x10de, 0x6780}),
    [](const testing::TestParamInfo<no_gpu_case>& info) { return std::string(info.param.what); });

// Both a listed GPU and -force are given, so nothing but the reason code 2 can keep the driver
// from starting.
TEST(boot, reason_other_than_start_does_nothing) {
  orvtest::Machine m(with_gpu(0x1002, 0x6780));
  EXPECT_EQ(m.boot("-force", 2), 0);
  EXPECT_EQ(count(m.board(), "orvgfx"), 0u) << m.board();
  EXPECT_FALSE(m.has_service("DISPLAY"));
}

// --- Start-up without a GPU driver that binds --------------------------------

TEST(boot, forced_start_without_gpu_stays_idle_and_refuses_requests) {
  // The default machine has no GPU. -force carries start-up past the check that prints kNoGpu, so
  // the lack of a device shows up only later, as the initialisation failure.
  orvtest::Machine m;
  EXPECT_NE(m.boot("-force"), 0);
  expect_in_order(m.board(), {banner(), kModesetting, kNoGpuInitialised, kIdle19});
  EXPECT_EQ(count(m.board(), kNoGpu), 0u);
  ASSERT_TRUE(m.has_service("DISPLAY"));
  EXPECT_EQ(call_display(m, 0), -1);
  EXPECT_EQ(call_display(m, 1), -1);
}

TEST(boot, listed_gpu_starts_without_force) {
  orvtest::Machine m(with_gpu(0x1002, 0x731F));
  // The board's security-processor files.
  for (const auto& f : sim::fixtures::psp_chip_files(orv::CHIP_ZIZA10)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::smc_chip_files(orv::CHIP_ZIZA10)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::gfx10_chip_files(orv::CHIP_ZIZA10)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::sdma_chip_files(orv::CHIP_ZIZA10)) m.write_file(f.first, f.second);
  EXPECT_NE(m.boot(nullptr), 0);
  expect_in_order(m.board(), {banner(), kModesetting, kGpuReady, kNoOutput, kIdle19});
  // Proves that the -19 above came from the missing output and not from a GPU that failed to
  // initialise.
  EXPECT_EQ(count(m.board(), kNoGpuInitialised), 0u) << m.board();
  EXPECT_TRUE(m.has_service("DISPLAY"));
}

TEST(boot, pre_init_sets_the_gpu_parameters_before_the_probe) {
  // Read before the machine exists. The variables are globals of the process, so -1 is seen only
  // as long as no earlier boot in it has set them.
  EXPECT_EQ(orv::zeduve_gpu_recovery, -1);
  EXPECT_EQ(orv::zeduve_aspm, -1);
  EXPECT_EQ(orv::zeduve_ras_enable, -1);
  EXPECT_EQ(orv::zeduve_runpm, -1);
  EXPECT_EQ(orv::zeduve_num_kcq, -1);
  orvtest::Machine m(with_gpu(0x1002, 0x6780));
  m.boot(nullptr);
  EXPECT_EQ(orv::zeduve_gpu_recovery, 0);
  EXPECT_EQ(orv::zeduve_aspm, 0);
  EXPECT_EQ(orv::zeduve_ras_enable, 0);
  EXPECT_EQ(orv::zeduve_runpm, 0);
  EXPECT_EQ(orv::zeduve_num_kcq, 1);
}

TEST(boot, second_start_finds_the_service_and_does_nothing) {
  orvtest::Machine m;
  EXPECT_NE(m.boot("-force"), 0);
  // The same machine is booted again, so the service registered by the first start is still there.
  // The second returns 0 and adds neither a banner nor an idle line.
  EXPECT_EQ(m.boot("-force"), 0);
  EXPECT_EQ(count(m.board(), banner()), 1u) << m.board();
  EXPECT_EQ(count(m.board(), kIdle19), 1u);
}

TEST(boot, console_level_zero_drops_every_levelled_message) {
  orvtest::Machine m;
  // "-v" without digits means level 0. Even the idle line is dropped, so the return value and the
  // service are the only signs that the driver ran.
  EXPECT_NE(m.boot("-v -force"), 0);
  EXPECT_EQ(orv::display_options.console_level, 0);
  EXPECT_EQ(count(m.board(), "orvgfx"), 0u) << m.board();
  EXPECT_EQ(count(m.board(), "[drm]"), 0u) << m.board();
  EXPECT_TRUE(m.has_service("DISPLAY"));
}

TEST(boot, no_stack_for_the_init_sequence_leaves_the_driver_idle) {
  orvtest::Machine m;
  m.faults().fail_alloc_at = 0;
  // A thousand failures in a row from the first allocation on, so a retry or a smaller request
  // cannot succeed either. The result is -12, -ENOMEM, and the banner is absent because the init
  // sequence never got to run.
  m.faults().fail_alloc_count = 1000;
  EXPECT_NE(m.boot("-force"), 0);
  EXPECT_EQ(count(m.board(), "orvgfx: init failed (-12), driver stays idle\n"), 1u) << m.board();
  EXPECT_EQ(count(m.board(), banner()), 0u);
  EXPECT_TRUE(m.has_service("DISPLAY"));
}

// --- Options as the driver keeps them ----------------------------------------

struct options_case {
  const char* what;
  // Null selects overlong_token(), whose text is built at run time.
  const char* line;  // always started with -force appended
  int32_t console_level;
  size_t firmware_dir_len, log_path_len;
  const char* modetest;
  bool selftest;
};

void PrintTo(const options_case& c, std::ostream* os) { *os << c.what; }

class boot_options : public testing::TestWithParam<options_case> {};

// One run of 300 characters without a blank: 2 + 253 for -f, then 2 + 43 for -l. The case expects
// lengths 253 and 43, so -l must be read as an option of its own although no blank precedes it.
std::string overlong_token() { return "-f" + std::string(253, 'a') + "-l" + std::string(43, 'b'); }

TEST_P(boot_options, driver_keeps_the_parsed_options) {
  const options_case& c = GetParam();
  std::string line = c.line ? std::string(c.line) : overlong_token();
  orvtest::Machine m;
  // The leading blank keeps -force from joining the last token. It also lets the machine start
  // without a GPU, and finding it set shows that parsing went on to the end of the line.
  m.boot((line + " -force").c_str());
  const orv::driver_options& o = orv::display_options;
  EXPECT_TRUE(o.force);
  EXPECT_EQ(o.console_level, c.console_level);
  EXPECT_EQ(strlen(o.firmware_dir), c.firmware_dir_len);
  EXPECT_EQ(strlen(o.log_path), c.log_path_len);
  EXPECT_STREQ(o.modetest, c.modetest);
  EXPECT_EQ(o.selftest, c.selftest);
  // The OR is 0 only if all three are 0, so one check covers the whole mode.
  EXPECT_EQ(o.mode_width | o.mode_height | o.mode_refresh, 0);
  EXPECT_EQ(o.drm_debug, 0u);
}

// In "modetest_alone" the next token is -force, which must not be taken as the modetest value:
// force is set and modetest stays empty. "-selftest1" shows that the name has to match as a whole
// token.
INSTANTIATE_TEST_SUITE_P(
    lines, boot_options,
    testing::Values(options_case{"empty", "", 6, 0, 0, "", false},
                    options_case{"blanks", "   -v7  ", 7, 0, 0, "", false},
                    options_case{"v_without_digits", "-v", 0, 0, 0, "", false},
                    options_case{"overlong_token", nullptr, 6, 253, 43, "", false},
                    options_case{"modetest_alone", "-modetest", 6, 0, 0, "", false},
                    options_case{"selftest_with_more_is_no_option", "-selftest1", 6, 0, 0, "", false},
                    options_case{"selftest", "-selftest", 6, 0, 0, "", true}),
    [](const testing::TestParamInfo<options_case>& info) { return std::string(info.param.what); });

TEST(boot, absent_command_line_keeps_every_default) {
  // Without -force the start needs a listed GPU, so one is present here.
  orvtest::Machine m(with_gpu(0x1002, 0x6780));
  m.boot(nullptr);
  const orv::driver_options& o = orv::display_options;
  EXPECT_FALSE(o.force);
  EXPECT_FALSE(o.selftest);
  EXPECT_EQ(o.console_level, 6);
  EXPECT_STREQ(o.log_path, "");
  EXPECT_STREQ(o.firmware_dir, "");
  EXPECT_STREQ(o.modetest, "");
  EXPECT_EQ(o.mode_width | o.mode_height | o.mode_refresh, 0);
  EXPECT_STREQ(orv::thread_name_prefix, "dov");
}

// --- The initcall runner -----------------------------------------------------

int g_calls;
// The comma counts the call first and then gives the value after it as the result.
int first_ok() { return ++g_calls, 0; }
int second_fails() { return ++g_calls, -5; }
int third_ok() { return ++g_calls, 0; }

TEST(initcalls, a_failing_initcall_is_reported_and_the_next_still_runs) {
  orvtest::Machine m;
  const orv::initcall_t calls[] = {first_ok, second_fails, third_ok};
  // The counter is global, so it is cleared before the run.
  g_calls = 0;
  m.run_program([&] { orv::run_initcalls(&orv::display_descriptor, calls, 3); });
  EXPECT_EQ(g_calls, 3);
  // The address as the driver's formatter shows a raw pointer.
  char expect[96];
  // The address differs between builds and runs, so the expected line is made here. The driver's
  // own snprintf is needed because %px is a kernel format; the C library would print the pointer
  // followed by a letter x.
  orv::snprintf(expect, sizeof(expect), "orvgfx: initcall %px returned -5\n",
                reinterpret_cast<void*>(&second_fails));
  EXPECT_EQ(count(m.board(), expect), 1u) << m.board();
  // Together with the check above, this shows that the two successful calls were not reported.
  EXPECT_EQ(count(m.board(), "initcall"), 1u) << m.board();
}

}  // namespace
