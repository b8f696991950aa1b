// The service registry and programs calling a service.
#include <gtest/gtest.h>
#include <string.h>

#include "runtime/os/cpu.h"
#include "runtime/os/orvaleos.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace {
uint32_t g_caller_pid;
int32_t echo(orv::os::service_request* r) {
  g_caller_pid = GetPid();
  if (r->code == 7 && r->input_size == 4 && r->output_size == 4) {
    uint32_t v = *orv::os::os_ptr<uint32_t>(r->input);
    *orv::os::os_ptr<uint32_t>(r->output) = v + 1;
    *orv::os::os_ptr<uint32_t>(r->input) = 0;  // services may write their input too
    return 0;
  }
  return -1;
}
}  // namespace

TEST(Registry, names_are_unique_and_found) {
  orvtest::Machine m;
  EXPECT_EQ(GetService("DISPLAY"), 0u);
  uint32_t h = RegService("DISPLAY", echo);
  EXPECT_NE(h, 0u);
  EXPECT_EQ(GetService("DISPLAY"), h);
  EXPECT_EQ(RegService("DISPLAY", echo), 0u);
  EXPECT_EQ(RegService("OTHER", nullptr), 0u);
  EXPECT_TRUE(m.has_service("DISPLAY"));
  EXPECT_FALSE(m.has_service("OTHER"));
}

TEST(Registry, program_calls_a_service_on_its_own_thread_through_user_memory) {
  orvtest::Machine m;
  RegService("DISPLAY", echo);
  uint32_t in = 41, out = 0;
  int32_t r = 1, missing = 0;
  uint32_t pid = m.run_program([&] {
    r = m.call_service("DISPLAY", 7, &in, 4, &out, 4);
    missing = m.call_service("NOPE", 7, &in, 4, &out, 4);
    auto* user = static_cast<uint32_t*>(m.user_alloc(8));
    user[0] = 9;
    EXPECT_EQ(m.call_service("DISPLAY", 7, &user[0], 4, &user[1], 4), 0);
    EXPECT_EQ(user[1], 10u);
    EXPECT_EQ(user[0], 0u);   // written in place
  });
  EXPECT_EQ(r, 0);
  EXPECT_EQ(out, 42u);
  EXPECT_EQ(in, 41u);         // a caller buffer outside user memory is copied
  EXPECT_EQ(missing, -1);
  EXPECT_EQ(g_caller_pid, pid);
}

TEST(Registry, user_memory_belongs_to_its_process) {
  orvtest::Machine m;
  uint32_t first = 0;
  static void* block = nullptr;
  first = m.spawn_program([&] {
    block = UserAlloc(10000);
    ASSERT_NE(block, nullptr);
    EXPECT_LT(orv::os::os_addr(block), orv::layout::kKernelBase);
    static_cast<char*>(block)[9999] = 1;
    EXPECT_EQ(static_cast<char*>(block)[0], 0);   // user memory starts zeroed
    Delay(100);
  });
  m.run_for_ms(10);
  // Another program cannot free it; a thread of the same process can.
  m.run_program([&] { EXPECT_EQ(UserFree(block), 0); });
  m.run_program([&] { EXPECT_EQ(UserFree(block), 1); }, first);
  m.run_kernel([&] { EXPECT_EQ(UserAlloc(100), nullptr); });  // kernel threads have none
  m.wait_thread(first);
}

// A program's end releases all its blocks at once; blocks of another
// program that lie between them (allocated in turn) keep their pages and
// contents, and every frame comes back.
TEST(Registry, a_programs_end_frees_its_blocks_and_leaves_a_neighbours) {
  orvtest::Machine m;
  const uint32_t free_before = m.free_pages();
  static bool kept = false;
  const uint32_t a = m.spawn_program([&] {
    uint8_t* mine[4];
    for (int i = 0; i < 4; ++i) {
      mine[i] = static_cast<uint8_t*>(UserAlloc(4096 * (i + 1)));
      ASSERT_NE(mine[i], nullptr);
      memset(mine[i], 0x40 + i, 4096 * (i + 1));
      Delay(10);
    }
    Delay(500);  // the other program has ended by now
    kept = true;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4096 * (i + 1); j += 512) kept = kept && mine[i][j] == 0x40 + i;
  });
  m.run_program([&] {
    Delay(5);
    for (int i = 0; i < 4; ++i) {  // each between two of the other program's
      auto* p = static_cast<uint8_t*>(UserAlloc(8192));
      ASSERT_NE(p, nullptr);
      p[8191] = 1;
      Delay(10);
    }
    for (int i = 0; i < 3; ++i) static_cast<uint8_t*>(UserAlloc(4096 * (i + 1)))[0] = 1;  // one after another
  });
  m.wait_thread(a);
  EXPECT_TRUE(kept);
  EXPECT_EQ(m.free_pages(), free_before);
}

// The address range of an ended program's blocks goes back too: two blocks
// of more than half the user window, one per program in turn, both fit.
TEST(Registry, an_ended_programs_address_range_serves_the_next_program) {
  sim::MachineConfig config;
  config.memory_mb = 384;
  orvtest::Machine m(config);
  for (int round = 0; round < 2; ++round)
    m.run_program([&] {
      EXPECT_NE(UserAlloc(150u << 20), nullptr) << "round " << round;
      EXPECT_NE(UserAlloc(4096), nullptr) << "round " << round;
    });
}

TEST(Registry, program_threads_of_one_process_share_its_address_space) {
  orvtest::Machine m;
  uint32_t cr3_a = 0, cr3_b = 0, cr3_c = 0;
  uint32_t a = m.run_program([&] {
    cr3_a = orv::cpu::read_cr3();
    m.run_program([&] { cr3_b = orv::cpu::read_cr3(); }, GetPid());
    m.run_program([&] { cr3_c = orv::cpu::read_cr3(); });  // a process of its own
  });
  EXPECT_NE(a, 0u);
  EXPECT_EQ(cr3_a, cr3_b);
  EXPECT_NE(cr3_a, cr3_c);
}

TEST(Registry, window_rect_and_map_follow_the_program) {
  orvtest::Machine m;
  m.run_program([&] {
    orv::os::os_rect r{};
    GetWindowRect(&r);
    EXPECT_EQ(r.right, -1);
    uint32_t stamp = GetDisplay()->layout_stamp;
    m.set_window({10, 20, 109, 69});
    GetWindowRect(&r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 69);
    auto* d = reinterpret_cast<uint8_t*>(GetDisplay());
    uint32_t map, pitch;
    memcpy(&map, d + orv::os::kDisplayWindowMap, 4);
    memcpy(&pitch, d + orv::os::kDisplayWindowMapPitch, 4);
    uint8_t slot = uint8_t(GetCurrSlot() >> 8);
    EXPECT_EQ(orv::os::os_ptr<uint8_t>(map)[20 * pitch + 10], slot);
    EXPECT_EQ(orv::os::os_ptr<uint8_t>(map)[20 * pitch + 9], 0);
    EXPECT_NE(GetDisplay()->layout_stamp, stamp);
  });
}
