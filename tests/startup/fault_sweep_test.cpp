// Start-up under memory exhaustion on one board of each GPU family, as a
// user would try it: the demo command boots the board with the kth OS
// allocation failing.  Whatever k is, the boot neither crashes nor trips the
// memory checker; a boot that ends with the driver idle took down what came
// up (no buffer left in a memory manager, no GART entry cleared after the
// GART went, no interrupt given back that was never taken, no warning) and
// its "DISPLAY" service answers -1; when the GPU's probe failed it holds
// exactly the OS memory the idle driver of a machine without a GPU holds,
// apart from what the runtime keeps by design (the pages of its object
// classes and of its page records, which never go back to the OS).
//
// Each board's boot is sampled (an even spread of allocation indexes with a
// shifting offset, so every phase of the start-up is hit); ORV_FAULT_SWEEP=all
// in the environment tries every allocation.  The boots run in parallel
// processes, and no new boot starts once the time bound has passed.
//
// Beside the sweep, a table of failures placed by what the start-up printed
// (the first allocation after a given line) hits the failure paths whose
// indexes drift with every change, and a table of boots whose desktop
// hand-over fails has the GPU taken away from its driver afterwards: the
// removal stops everything the device started and gives back all it took.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/orvsim_path.h"

namespace {

struct Board {
  const char* family;
  const char* gpu;   // --gpu VENDOR:DEVICE
  int samples;       // boots tried unless every allocation is asked for
};

// The SI and CIK boards boot several times slower than the others.  The
// check samples each start-up evenly (ORV_FAULT_SWEEP=all tries every
// allocation); the placed failures below hit the paths that drift.
const Board kBoards[] = {
    {"si", "1002:6798", 12},    {"cik", "1002:6649", 12}, {"vi", "1002:67df", 32},
    {"soc15", "1002:687f", 32}, {"nv", "1002:731f", 32},  {"dcn21", "1002:15e7", 16},
};

// Each boot runs on for 20 s of its own time, so that the workers the
// system work queues started for the start-up have retired: the last one
// started goes first, each after 5 s idle.
constexpr const char* kSettle = " --ms 20000";
constexpr auto kTimeBound = std::chrono::seconds(240);

using orvtest::orvsim_path;

std::string run(const std::string& args, int* status) {
  std::string out;
  FILE* p = popen((orvsim_path() + " " + args + " 2>&1").c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[65536];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
  *status = pclose(p);
  return out;
}

struct Held {
  long allocations = 0;
  int pages = 0, blocks = 0;     // RAM pages and heap blocks the driver holds
  int kept_pages = 0, kept_blocks = 0;  // of them, what the runtime keeps
  int lost_pages() const { return pages - kept_pages; }
  int lost_blocks() const { return blocks - kept_blocks; }
};

// "--- orvsim: N OS allocations; the driver holds P RAM pages and B heap
// blocks more than before it started" and "--- orvsim: the runtime keeps C
// of those RAM pages in K heap blocks for its object classes and R for page
// records".
bool held_of(const std::string& out, Held* h) {
  const size_t line = out.find(" OS allocations; the driver holds ");
  if (line == std::string::npos) return false;
  const size_t tag = out.rfind("--- orvsim: ", line);
  if (tag == std::string::npos) return false;
  if (sscanf(out.c_str() + tag + 12, "%ld OS allocations; the driver holds %d RAM pages and %d heap blocks",
             &h->allocations, &h->pages, &h->blocks) != 3)
    return false;
  const size_t kept = out.find("--- orvsim: the runtime keeps ", line);
  int classes = 0, records = 0;
  if (kept == std::string::npos ||
      sscanf(out.c_str() + kept, "--- orvsim: the runtime keeps %d of those RAM pages in %d heap blocks for its object "
             "classes and %d for page records", &classes, &h->kept_blocks, &records) != 3)
    return false;
  h->kept_pages = classes + records;
  return true;
}

std::string count_text(const Held& h) {
  return std::to_string(h.lost_pages()) + " pages and " + std::to_string(h.lost_blocks()) + " blocks";
}

// The warnings the driver gives for an allocation that failed, by file: the
// radix-tree node cache at runtime start-up, the integrated-information
// record of the second BIOS parser, the Display Core's BIOS parser, its
// audio endpoints, hot-plug pins, DDC pins and GPIO handles, the DCN 2.1 bandwidth
// check's pipe array, a CRTC or plane state of the display manager, an I2C
// adapter number, and the mode
// configuration's check of a CRTC left without its primary plane (whose
// allocation the CRTC set-up survives).  Any other warning of a failed boot
// is a fault.
const char* const kAllocationWarnings[] = {
    "lib/radix-tree.cpp:", "dc/bios/bios_parser2.cpp:", "dc/core/dc.cpp:", "zeduve_dm/zeduve_dm_objects.cpp:",
    "drivers/i2c/i2c-core.cpp:", "drivers/gpu/drm/drm_mode_config.cpp:", "dc/dce/dce_audio.cpp:",
    "dc/gpio/hw_hpd.cpp:", "dc/gpio/hw_ddc.cpp:", "dc/gpio/gpio_service.cpp:", "dc/dml/dcn21/dcn21_bw_validate.cpp:",
};

std::string unexpected_warning(const std::string& out) {
  for (size_t w = out.find("WARNING: at "); w != std::string::npos; w = out.find("WARNING: at ", w + 1)) {
    const std::string line = out.substr(w, out.find('\n', w) - w);
    bool expected = false;
    for (const char* file : kAllocationWarnings) expected = expected || line.find(file) != std::string::npos;
    if (!expected) return line;
  }
  return "";
}

// What is wrong with a boot that ended with the driver idle, or "" when
// nothing is.  floor: what the idle driver of a machine without a GPU holds.
std::string idle_fault(const std::string& out, const Held& held, const Held& floor) {
  for (const char* fault : {"Memory manager not clean during takedown.", "trying to unbind memory from uninitialized GART !",
                            "interrupt put without a get", "DM_IRQ: Failed put HPD"})
    if (out.find(fault) != std::string::npos) return fault;
  if (out.find("\"DISPLAY\" answers -1 to a version request") == std::string::npos)
    return "\"DISPLAY\" does not answer -1";
  // Once the GPU's probe failed the driver holds exactly what the idle
  // driver of a machine without a GPU holds; a start-up that failed
  // before it (runtime init, an initcall) holds no more than that.  A
  // device whose own start-up succeeded stays bound when only the
  // desktop hand-over failed, unless it was taken away afterwards.
  const bool probed = out.find("orvdrm: zeduve probe of ") != std::string::npos;
  const bool removed = out.find("--- orvsim: the GPU was taken away from its driver") != std::string::npos;
  const bool bound = out.find(": zeduve ready\n") != std::string::npos && !removed;
  const bool exact = held.lost_pages() == floor.lost_pages() && held.lost_blocks() == floor.lost_blocks();
  const bool within = held.lost_pages() <= floor.lost_pages() && held.lost_blocks() <= floor.lost_blocks();
  if (!bound && ((probed || removed) ? !exact : !within))
    return "keeps " + count_text(held) + " (idle driver: " + count_text(floor) + ")";
  return "";
}

// Everything wrong with one boot's output (exit status st): "" when nothing.
std::string boot_fault(const std::string& out, int st, const Held& floor) {
  Held held;
  // A start-up that failed ends with status 1 and says so on one line.
  const bool failed = out.find("orvsim: start-up failed: ") != std::string::npos;
  if (st != 0 && !(failed && WIFEXITED(st) && WEXITSTATUS(st) == 1)) return "exit status " + std::to_string(st);
  if (failed != (st != 0)) return "start-up failure line with exit status " + std::to_string(st);
  if (out.find("Sanitizer") != std::string::npos || out.find("runtime error") != std::string::npos)
    return "memory checker report";
  if (!held_of(out, &held)) return "no memory count";
  if (const std::string w = unexpected_warning(out); !w.empty()) return w;
  if (out.find("driver stays idle\n") != std::string::npos) return idle_fault(out, held, floor);
  return "";
}

Held idle_floor() {
  int status = 0;
  Held floor;
  const std::string out = run(std::string("--no-gpu --cmdline -force") + kSettle, &status);
  EXPECT_TRUE(held_of(out, &floor)) << out;
  return floor;
}

// Runs every argument line through the demo command in up to four parallel
// processes, no new one once the time bound has passed; fn(index, output,
// status) sees each.  Returns how many ran.
template <typename F>
size_t run_parallel(const std::vector<std::string>& args, F fn, unsigned* processes = nullptr) {
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  const auto deadline = std::chrono::steady_clock::now() + kTimeBound;
  auto worker = [&] {
    for (;;) {
      const size_t j = next++;
      if (j >= args.size() || std::chrono::steady_clock::now() > deadline) return;
      int st = 0;
      const std::string out = run(args[j], &st);
      fn(j, out, st);
      ++done;
    }
  };
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned n = cores < 2 ? 1 : cores > 4 ? 4 : cores;
  if (processes) *processes = n;
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < n; ++i) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();
  return done.load();
}

TEST(fault_sweep, every_failed_allocation_takes_down_what_came_up) {
  if (sizeof(void*) == 4) GTEST_SKIP() << "runs the host build's demo command";
  ASSERT_EQ(access(orvsim_path().c_str(), X_OK), 0) << orvsim_path();
  const char* mode = getenv("ORV_FAULT_SWEEP");
  const bool all = mode && std::string(mode) == "all";
  const Held floor = idle_floor();

  std::vector<std::string> jobs, names;
  for (const Board& b : kBoards) {
    int status = 0;
    Held whole;
    const std::string whole_out = run(std::string("--gpu ") + b.gpu, &status);
    ASSERT_EQ(status, 0) << b.family << "\n" << whole_out;
    ASSERT_TRUE(held_of(whole_out, &whole)) << b.family << "\n" << whole_out;
    const long count = all ? whole.allocations : b.samples;
    for (long i = 0; i < count; ++i) {
      const long stride = whole.allocations / count;
      const long k = all ? i : i * stride + (i * 7) % (stride ? stride : 1);
      jobs.push_back(std::string("--gpu ") + b.gpu + " --fail-alloc-at " + std::to_string(k) + kSettle);
      names.push_back(std::string(b.family) + " --gpu " + b.gpu + " --fail-alloc-at " + std::to_string(k));
    }
  }

  std::mutex failures_lock;
  std::vector<std::string> failures;
  int downs = 0;
  unsigned n = 0;
  const size_t done = run_parallel(
      jobs,
      [&](size_t j, const std::string& out, int st) {
        const std::string why = boot_fault(out, st, floor);
        std::lock_guard<std::mutex> hold(failures_lock);
        if (out.find("driver stays idle\n") != std::string::npos && out.find("orvdrm: zeduve probe of ") != std::string::npos)
          ++downs;
        if (!why.empty()) failures.push_back(names[j] + ": " + why);
      },
      &n);

  printf("fault sweep: %zu of %zu boots in %u processes, %d of them idle after a failed probe\n", done, jobs.size(), n,
         downs);
  EXPECT_GT(done, jobs.size() / 2) << "the time bound cut the sweep short";
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

// Failure paths whose allocation indexes move with every change, placed by
// the line the start-up printed before: each boot shows the failure's own
// line (or what the user then sees) and ends as its row says, with no fault
// of its own; after a failed probe it holds what the idle driver of a
// machine without a GPU holds.
enum class Ends { probe_fails, hand_over_fails, desktop };
struct PlacedFailure {
  const char* what;
  const char* gpu;
  const char* after;   // the first allocation once the board holds this fails...
  int skip;            // ...after so many more that succeed
  const char* shows;   // the failure's own line
  Ends ends = Ends::probe_fails;
};
const PlacedFailure kPlaced[] = {
    // The memory controller's hardware is up (its GART table pinned) when
    // the write-back buffer cannot be made.
    {"nv write-back buffer", "1002:731f", "PCIE GART of", 0, "zeduve_device_wb_init failed -12"},
    // The SI power manager loaded its SMC image before its tables failed.
    {"si power tables", "1002:6798", "Internal thermal controller", 0, "zeduve: dpm initialization failed"},
    // The SOC15 power manager's SMU start loaded the SMC image before its
    // tables failed.
    {"soc15 powerkit tables", "1002:687f", "hwmgr_sw_init smu backed is", 0,
     "sw_init of IP block <powerkit> failed -22"},
    // The DMUB service and its VRAM buffer exist when the window record
    // cannot be had...
    {"dcn21 DMUB windows", "1002:15e7", "Loading DMUB firmware via PSP", 0,
     "Failed to allocate framebuffer info for DMUB service!"},
    // ...or the display manager's software is up and a later step fails
    // before its hardware init.
    {"dcn21 IB pool after the DMUB load", "1002:15e7", "Loading DMUB firmware via PSP", 1,
     "IB initialization failed (-12)."},
    {"dcn30 graphics block after the DMUB load", "1002:73bf", "Loading DMUB firmware via PSP", 0,
     "sw_init of IP block <gfx_v10_0> failed -12"},
    // The DCN 3.0 clock manager without its bandwidth parameters: the
    // Display Core comes up on the pool's bounding box, the desktop mode
    // cannot be set (the desktop's lower modes down to 640x480 are refused
    // too).
    {"dcn30 clock manager's bandwidth parameters", "1002:73bf", "SMU is initialized successfully", 34,
     "orv: modeset 640x480 failed: -22", Ends::hand_over_fails},
    // The SI DisplayPort connector without the device's "subconnector"
    // property: detection stores no value, the desktop comes up.
    {"si subconnector property", "1002:6798", "dpm initialized", 8, "orv: desktop 1920x1080@60 on HDMI-A-1",
     Ends::desktop},
};

TEST(fault_sweep, placed_failures_take_down_what_came_up) {
  if (sizeof(void*) == 4) GTEST_SKIP() << "runs the host build's demo command";
  ASSERT_EQ(access(orvsim_path().c_str(), X_OK), 0) << orvsim_path();
  const Held floor = idle_floor();
  std::vector<std::string> jobs;
  for (const PlacedFailure& c : kPlaced)
    jobs.push_back(std::string("--gpu ") + c.gpu + " --fail-alloc-after '" + c.after + "' --fail-alloc-skip " +
                   std::to_string(c.skip) + kSettle);
  std::vector<std::string> outs(jobs.size());
  std::vector<int> statuses(jobs.size());
  EXPECT_EQ(run_parallel(jobs, [&](size_t j, const std::string& out, int st) { outs[j] = out, statuses[j] = st; }),
            jobs.size());
  for (size_t j = 0; j < jobs.size(); ++j) {
    const PlacedFailure& c = kPlaced[j];
    SCOPED_TRACE(c.what);
    EXPECT_NE(outs[j].find(c.shows), std::string::npos) << "the failure missed its place\n" << outs[j];
    EXPECT_EQ(outs[j].find("orvdrm: zeduve probe of ") != std::string::npos, c.ends == Ends::probe_fails) << outs[j];
    EXPECT_EQ(outs[j].find("driver stays idle\n") != std::string::npos, c.ends != Ends::desktop) << outs[j];
    EXPECT_EQ(boot_fault(outs[j], statuses[j], floor), "") << outs[j];
  }
}

// Boots whose desktop hand-over fails ("no connected output") leave the GPU
// bound; taking it away from its driver afterwards stops all the device
// started (no fence fallback timer fires, no block that is not up is
// touched: no error or warning once the teardown began) and gives back
// exactly what it took.
struct Removal {
  const char* what;
  const char* args;
};
const Removal kRemovals[] = {
    {"nv apu, GART flushes through the copy engine", "--gpu 1002:13fe"},
    {"si with the Display Core and a VGA monitor", "--gpu 1002:6780 --dc 1 --monitor VGA-1"},
    {"si without a display", "--gpu 1002:6660"},
    {"vi without a display", "--gpu 1002:6900"},
    {"soc15 without a display", "--gpu 1002:738c"},
};

TEST(fault_sweep, removal_after_a_failed_hand_over_stops_and_returns_everything) {
  if (sizeof(void*) == 4) GTEST_SKIP() << "runs the host build's demo command";
  ASSERT_EQ(access(orvsim_path().c_str(), X_OK), 0) << orvsim_path();
  const Held floor = idle_floor();
  std::vector<std::string> jobs;
  for (const Removal& c : kRemovals) jobs.push_back(std::string(c.args) + " --remove" + kSettle);
  std::vector<std::string> outs(jobs.size());
  std::vector<int> statuses(jobs.size());
  EXPECT_EQ(run_parallel(jobs, [&](size_t j, const std::string& out, int st) { outs[j] = out, statuses[j] = st; }),
            jobs.size());
  for (size_t j = 0; j < jobs.size(); ++j) {
    SCOPED_TRACE(kRemovals[j].what);
    const std::string& out = outs[j];
    EXPECT_NE(out.find("orv: no connected output"), std::string::npos) << out;
    ASSERT_NE(out.find("--- orvsim: the GPU was taken away from its driver"), std::string::npos) << out;
    const size_t teardown = out.find("zeduve: zeduve: finishing device.");
    ASSERT_NE(teardown, std::string::npos) << out;
    const std::string after = out.substr(teardown, out.find("--- orvsim: ", teardown) - teardown);
    for (const char* bad : {"*ERROR*", "WARNING", "Fence fallback timer expired", "interrupt put without a get"})
      EXPECT_EQ(after.find(bad), std::string::npos) << bad << " during the removal:\n" << after;
    EXPECT_EQ(boot_fault(out, statuses[j], floor), "") << out;
  }
}

}  // namespace
