// Start-up under memory exhaustion on one board of each GPU family, as a
// user would try it: the demo command boots the board with the kth OS
// allocation failing.  Whatever k is, the boot neither crashes nor trips the
// memory checker; a boot that ends with the driver idle took down what came
// up (no buffer left in a memory manager, no GART entry cleared after the
// GART went, no interrupt given back that was never taken) and its
// "DISPLAY" service answers -1; when the device's own start-up failed, it
// keeps no more OS memory than the idle driver of a machine without a GPU
// (up to the caches the runtime keeps).
//
// Each board's boot is sampled (an even spread of allocation indexes with a
// shifting offset, so every phase of the start-up is hit); ORV_FAULT_SWEEP=all
// in the environment tries every allocation.  The boots run in parallel
// processes, and no new boot starts once the time bound has passed.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Board {
  const char* family;
  const char* gpu;   // --gpu VENDOR:DEVICE
  int samples;       // boots tried unless every allocation is asked for
};

// The SI and CIK boards boot several times slower than the others.
const Board kBoards[] = {
    {"si", "1002:6798", 12},  {"cik", "1002:6649", 12},  {"vi", "1002:67df", 32},
    {"soc15", "1002:687f", 32}, {"nv", "1002:731f", 32},
};

// The idle driver's runtime keeps pages it took for its small-object classes
// and its buffer pool, and the stacks of worker threads it started: at most
// this many pages more than the device-less idle driver holds.
constexpr int kRuntimeCachePages = 256;
constexpr int kRuntimeCacheBlocks = 128;
constexpr auto kTimeBound = std::chrono::seconds(240);

std::string orvsim_path() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + "orvsim";
}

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

// "--- orvsim: N OS allocations; the driver holds P RAM pages and B heap
// blocks more than before it started".
bool held_of(const std::string& out, long* allocations, int* pages, int* blocks) {
  const size_t line = out.find(" OS allocations; the driver holds ");
  if (line == std::string::npos) return false;
  const size_t tag = out.rfind("--- orvsim: ", line);
  if (tag == std::string::npos) return false;
  const size_t start = tag + 12;
  return sscanf(out.c_str() + start, "%ld OS allocations; the driver holds %d RAM pages and %d heap blocks", allocations,
                pages, blocks) == 3;
}

TEST(fault_sweep, every_failed_allocation_takes_down_what_came_up) {
  if (sizeof(void*) == 4) GTEST_SKIP() << "runs the host build's demo command";
  ASSERT_EQ(access(orvsim_path().c_str(), X_OK), 0) << orvsim_path();
  const char* mode = getenv("ORV_FAULT_SWEEP");
  const bool all = mode && std::string(mode) == "all";

  int status = 0;
  long floor_allocs = 0;
  int floor_pages = 0, floor_blocks = 0;
  const std::string floor = run("--no-gpu --cmdline -force", &status);
  ASSERT_TRUE(held_of(floor, &floor_allocs, &floor_pages, &floor_blocks)) << floor;

  struct Job {
    const Board* board;
    long k;
  };
  std::vector<Job> jobs;
  for (const Board& b : kBoards) {
    long allocations = 0;
    int pages = 0, blocks = 0;
    const std::string whole = run(std::string("--gpu ") + b.gpu, &status);
    ASSERT_EQ(status, 0) << b.family << "\n" << whole;
    ASSERT_TRUE(held_of(whole, &allocations, &pages, &blocks)) << b.family << "\n" << whole;
    const long count = all ? allocations : b.samples;
    for (long i = 0; i < count; ++i) {
      const long stride = allocations / count;
      jobs.push_back({&b, all ? i : i * stride + (i * 7) % (stride ? stride : 1)});
    }
  }

  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  std::mutex failures_lock;
  std::vector<std::string> failures;
  int worst_pages = 0, worst_blocks = 0;
  const auto deadline = std::chrono::steady_clock::now() + kTimeBound;
  auto worker = [&] {
    for (;;) {
      const size_t j = next++;
      if (j >= jobs.size() || std::chrono::steady_clock::now() > deadline) return;
      const Job& job = jobs[j];
      int st = 0;
      const std::string out =
          run(std::string("--gpu ") + job.board->gpu + " --fail-alloc-at " + std::to_string(job.k), &st);
      std::string why;
      long allocations = 0;
      int pages = 0, blocks = 0;
      const bool idle = out.find("driver stays idle\n") != std::string::npos;
      if (st != 0) why = "exit status " + std::to_string(st);
      else if (out.find("Sanitizer") != std::string::npos || out.find("runtime error") != std::string::npos)
        why = "memory checker report";
      else if (!held_of(out, &allocations, &pages, &blocks)) why = "no memory count";
      else if (idle) {
        for (const char* fault : {"Memory manager not clean during takedown.", "trying to unbind memory from uninitialized GART !",
                                  "interrupt put without a get"})
          if (out.find(fault) != std::string::npos) why = fault;
        if (why.empty() && out.find("\"DISPLAY\" answers -1 to a version request") == std::string::npos)
          why = "\"DISPLAY\" does not answer -1";
        // A device that came up stays bound when only the hand-over failed;
        // one whose own start-up failed gives back what it took.
        const bool device_down = out.find("no supported GPU initialised") != std::string::npos;
        if (why.empty() && device_down &&
            (pages - floor_pages > kRuntimeCachePages || blocks - floor_blocks > kRuntimeCacheBlocks))
          why = "keeps " + std::to_string(pages) + " pages and " + std::to_string(blocks) + " blocks (idle driver: " +
                std::to_string(floor_pages) + ", " + std::to_string(floor_blocks) + ")";
      }
      std::lock_guard<std::mutex> hold(failures_lock);
      const bool down = idle && out.find("no supported GPU initialised") != std::string::npos;
      if (down && pages - floor_pages > worst_pages) worst_pages = pages - floor_pages;
      if (down && blocks - floor_blocks > worst_blocks) worst_blocks = blocks - floor_blocks;
      if (!why.empty())
        failures.push_back(std::string(job.board->family) + " --gpu " + job.board->gpu + " --fail-alloc-at " +
                           std::to_string(job.k) + ": " + why);
      ++done;
    }
  };
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned n = cores < 2 ? 1 : cores > 4 ? 4 : cores;
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < n; ++i) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();

  printf("fault sweep: %zu of %zu boots in %u processes; boots whose device start-up failed keep at most %d pages and "
         "%d blocks more than the device-less idle driver\n",
         done.load(), jobs.size(), n, worst_pages, worst_blocks);
  EXPECT_GT(done.load(), jobs.size() / 2) << "the time bound cut the sweep short";
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

}  // namespace
