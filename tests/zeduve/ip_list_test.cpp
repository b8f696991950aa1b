// The IP-block list on a bare device record: adding, version compares and
// the gating walks, with blocks whose hooks record and fail as a case says.
#include <cstdlib>

#include "include/kernel/cpufeature.h"
#include "include/kernel/mm.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

using namespace orv;

namespace {

// Shared by the hooks of all blocks and kept from one test to the next, as is fail_name, so a test
// sets or clears both before it looks at a gating walk.
std::vector<std::string> calls;
std::string fail_name;   // "<block>.<cg|pg>" fails with -5 when gating
int fail_err = -5;

// One funcs table per test block, so each hook knows its block.
template <int I>
struct Hooks {
  static zeduve_ip_funcs funcs;
  // Takes the block's name from the table at call time, since add() fills it in later. The call is
  // recorded before the failure is decided, so a failing hook shows up in calls too. State 0 is
  // gate.
  static int gate(const char* kind, u32 state) {
    const std::string n = std::string(funcs.name) + "." + kind;
    calls.push_back(n + (state ? "(ungate)" : "(gate)"));
    return n == fail_name ? fail_err : 0;
  }
  static int cg(zeduve_device*, dov_clockgating_state s) { return gate("cg", s); }
  static int pg(zeduve_device*, dov_powergating_state s) { return gate("pg", s); }
};
template <int I>
zeduve_ip_funcs Hooks<I>::funcs = {.set_clockgating_state = cg, .set_powergating_state = pg};

zeduve_ip_funcs* const kFuncs[] = {&Hooks<0>::funcs, &Hooks<1>::funcs, &Hooks<2>::funcs, &Hooks<3>::funcs,
                                   &Hooks<4>::funcs, &Hooks<5>::funcs, &Hooks<6>::funcs, &Hooks<7>::funcs};

class IpList : public ::testing::Test {
 protected:
  orvtest::Machine machine;
  zeduve_device* adev = static_cast<zeduve_device*>(calloc(1, sizeof(zeduve_device)));
  // Sized once and not grown, because the device's list keeps pointers to these elements. The
  // longest test makes 19 adds, which fit in 20.
  std::vector<zeduve_ip_block_version> versions = std::vector<zeduve_ip_block_version>(20);
  // Counts attempts, not listed blocks: a refused or left-out block uses up an element as well.
  int next = 0;

  ~IpList() override { free(adev); }

  // Adds a block; `late` marks it late-initialised and valid.
  int add(dov_ip_block_type type, const char* name, u32 major, u32 minor, bool late = true) {
    // From the eighth add on, blocks share the last table, and setting the name renames them all.
    // Tests that go that far add blocks of one name there.
    zeduve_ip_funcs* f = next < 8 ? kFuncs[next] : kFuncs[7];
    f->name = name;
    versions[size_t(next)] = {type, major, minor, 0, f};
    const int r = zeduve_device_ip_block_add(adev, &versions[size_t(next++)]);
    if (!r && adev->num_ip_blocks) {
      zeduve_ip_block& b = adev->ip_blocks[adev->num_ip_blocks - 1];
      // A harvested block is answered with 0 but not listed, so the last entry may be an older
      // block. Comparing the version pointer keeps that one's status from being changed: after the
      // left-out vcn, the last entry is still common.
      if (b.version == &versions[size_t(next - 1)]) b.status.valid = b.status.late_initialized = late;
    }
    return r;
  }
  // Runs fn in the kernel and returns just the text printed meanwhile, cut off at the earlier
  // length. If memory_init fails, the ASSERT leaves before fn runs.
  std::string on_board(orvtest::CallRef<void()> fn) {
    const size_t before = machine.board().size();
    machine.run_kernel([&] {
      identify_boot_cpu();
      ASSERT_EQ(memory_init(), 0);
      fn();
    });
    return machine.board().substr(before);
  }
};

}  // namespace

TEST_F(IpList, add_refuses_empty_and_leaves_out_harvested_video) {
  const std::string board = on_board([&] {
    EXPECT_EQ(add(DOV_IP_BLOCK_TYPE_COMMON, "common", 1, 0), 0);
    EXPECT_EQ(zeduve_device_ip_block_add(adev, nullptr), -22);
    adev->harvest_ip_mask = ZEDUVE_HARVEST_IP_VCN_MASK;
    EXPECT_EQ(add(DOV_IP_BLOCK_TYPE_VCN, "vcn", 2, 0), 0);
    EXPECT_EQ(adev->num_ip_blocks, 1);
    EXPECT_EQ(add(DOV_IP_BLOCK_TYPE_JPEG, "jpeg", 2, 0), 0);   // JPEG not harvested
    EXPECT_EQ(adev->num_ip_blocks, 2);
    // The mask is applied when a block is added: the JPEG block already listed stays, and the new
    // one is left out with 0.
    adev->harvest_ip_mask = ZEDUVE_HARVEST_IP_JPEG_MASK;
    EXPECT_EQ(add(DOV_IP_BLOCK_TYPE_JPEG, "jpeg", 2, 0), 0);
    EXPECT_EQ(adev->num_ip_blocks, 2);
    while (adev->num_ip_blocks < ZEDUVE_MAX_IP_NUM) ASSERT_EQ(add(DOV_IP_BLOCK_TYPE_ACP, "acp", 1, 0), 0);
    EXPECT_EQ(add(DOV_IP_BLOCK_TYPE_ACP, "acp", 1, 0), -22);   // a 17th
    EXPECT_EQ(adev->num_ip_blocks, ZEDUVE_MAX_IP_NUM);
  });
  EXPECT_NE(board.find("[drm] add ip block number 0 <common>\n"), std::string::npos) << board;
  // Number 1 although jpeg was the third add: numbers follow the list, and the left-out vcn took
  // none.
  EXPECT_NE(board.find("[drm] add ip block number 1 <jpeg>\n"), std::string::npos) << board;
  EXPECT_EQ(board.find("<vcn>"), std::string::npos);
}

// The answer is 0 when the listed version is at least the one asked for, and 1 when it is lower or
// the type is not listed. The major number decides first: against 9.1, asking for 8.5 gives 0
// although 5 is above 1.
TEST_F(IpList, version_compare) {
  on_board([&] {
    add(DOV_IP_BLOCK_TYPE_GFX, "gfx", 9, 1, /*late=*/false);   // listed but not valid
    struct Case {
      dov_ip_block_type type;
      u32 major, minor;
      int want;
    } cases[] = {{DOV_IP_BLOCK_TYPE_GFX, 9, 0, 0}, {DOV_IP_BLOCK_TYPE_GFX, 9, 1, 0},
                 {DOV_IP_BLOCK_TYPE_GFX, 9, 2, 1}, {DOV_IP_BLOCK_TYPE_GFX, 10, 0, 1},
                 {DOV_IP_BLOCK_TYPE_GFX, 8, 5, 0}, {DOV_IP_BLOCK_TYPE_SDMA, 1, 0, 1}};
    for (const Case& c : cases)
      EXPECT_EQ(zeduve_device_ip_block_version_cmp(adev, c.type, c.major, c.minor), c.want) << c.major << "." << c.minor;
    EXPECT_NE(zeduve_device_find_ip_block(adev, DOV_IP_BLOCK_TYPE_GFX), nullptr);
    EXPECT_EQ(zeduve_device_find_ip_block(adev, DOV_IP_BLOCK_TYPE_SDMA), nullptr);
  });
}

// A failure does not stop this walk, and a later block's result replaces it: gfx_a fails with -5,
// gfx_b returns 0, and the caller sees 0. The error is still printed. A type with no block gives
// 0.
TEST_F(IpList, gating_one_type_calls_every_block_and_returns_the_last_result) {
  const std::string board = on_board([&] {
    add(DOV_IP_BLOCK_TYPE_GFX, "gfx_a", 9, 0);
    add(DOV_IP_BLOCK_TYPE_SDMA, "sdma", 4, 0);
    add(DOV_IP_BLOCK_TYPE_GFX, "gfx_b", 9, 0);
    calls.clear();
    fail_name = "gfx_a.cg";
    EXPECT_EQ(zeduve_device_ip_set_clockgating_state(adev, DOV_IP_BLOCK_TYPE_GFX, DOV_CG_STATE_GATE), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"gfx_a.cg(gate)", "gfx_b.cg(gate)"}));
    fail_name = "gfx_b.pg";
    calls.clear();
    EXPECT_EQ(zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_GFX, DOV_PG_STATE_GATE), -5);
    EXPECT_EQ(zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_VCE, DOV_PG_STATE_GATE), 0);
  });
  EXPECT_NE(board.find("*ERROR* set_clockgating_state of IP block <gfx_a> failed -5\n"), std::string::npos) << board;
  EXPECT_NE(board.find("*ERROR* set_powergating_state of IP block <gfx_b> failed -5\n"), std::string::npos) << board;
}

TEST_F(IpList, gating_all_stops_at_a_failure_and_ungating_walks_back_past_video) {
  const std::string board = on_board([&] {
    add(DOV_IP_BLOCK_TYPE_COMMON, "common", 1, 0);
    add(DOV_IP_BLOCK_TYPE_DCE, "dm", 1, 0);
    add(DOV_IP_BLOCK_TYPE_UVD, "uvd", 7, 0);
    add(DOV_IP_BLOCK_TYPE_GFX, "gfx", 9, 0);
    add(DOV_IP_BLOCK_TYPE_ACP, "acp", 1, 0, /*late=*/false);   // not late-initialised
    add(DOV_IP_BLOCK_TYPE_SDMA, "sdma", 4, 0);
    calls.clear();
    fail_name = "dm.cg";
    // Unlike the walk over one type, this one ends at the first failure and returns it. The blocks
    // after dm are not called, and common is not ungated again.
    EXPECT_EQ(zeduve_device_set_cg_state(adev, DOV_CG_STATE_GATE), -5);
    EXPECT_EQ(calls, (std::vector<std::string>{"common.cg(gate)", "dm.cg(gate)"}));
    calls.clear();
    fail_name.clear();
    EXPECT_EQ(zeduve_device_set_pg_state(adev, DOV_PG_STATE_UNGATE), 0);
    // Back from the last block: acp is passed by as not late-initialised, uvd as video.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"sdma.pg(ungate)", "gfx.pg(ungate)", "dm.pg(ungate)", "common.pg(ungate)"}));
    adev->in_s0ix = true;   // the GFX block is skipped in S0ix
    calls.clear();
    EXPECT_EQ(zeduve_device_set_cg_state(adev, DOV_CG_STATE_UNGATE), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"sdma.cg(ungate)", "dm.cg(ungate)", "common.cg(ungate)"}));
  });
  EXPECT_NE(board.find("*ERROR* set_clockgating_state(gate) of IP block <dm> failed -5\n"), std::string::npos)
      << board;
}

// A block the list names without its code: listed with its type, version
// and name, and no hooks, so the gating walks pass it by; a list already
// full refuses it as it refuses any block.
TEST_F(IpList, a_disabled_stand_in_is_listed_by_name_without_hooks) {
  const std::string board = on_board([&] {
    add(DOV_IP_BLOCK_TYPE_GFX, "gfx", 9, 0);
    ASSERT_EQ(zeduve_disabled_block_list(adev, DOV_IP_BLOCK_TYPE_SMC, "smu", 11, 0, 3), 0);
    ASSERT_EQ(adev->num_ip_blocks, 2);
    // This version record does not come from the fixture's versions; the call supplies it, with
    // the last argument as rev.
    const zeduve_ip_block_version* v = adev->ip_blocks[1].version;
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, DOV_IP_BLOCK_TYPE_SMC);
    EXPECT_EQ(v->major, 11u);
    EXPECT_EQ(v->minor, 0u);
    EXPECT_EQ(v->rev, 3u);
    EXPECT_STREQ(v->funcs->name, "smu");
    EXPECT_EQ(v->funcs->hw_init, nullptr);
    EXPECT_EQ(v->funcs->set_clockgating_state, nullptr);
    EXPECT_EQ(zeduve_device_find_ip_block(adev, DOV_IP_BLOCK_TYPE_SMC), &adev->ip_blocks[1]);
    calls.clear();
    fail_name.clear();
    EXPECT_EQ(zeduve_device_ip_set_clockgating_state(adev, DOV_IP_BLOCK_TYPE_SMC, DOV_CG_STATE_GATE), 0);
    EXPECT_TRUE(calls.empty());
    while (adev->num_ip_blocks < ZEDUVE_MAX_IP_NUM) ASSERT_EQ(add(DOV_IP_BLOCK_TYPE_ACP, "acp", 1, 0), 0);
    // The list is full at 16, so the call fails with -22 and the count stays as it was.
    EXPECT_EQ(zeduve_disabled_block_list(adev, DOV_IP_BLOCK_TYPE_VCE, "vce", 4, 0, 0), -22);
    EXPECT_EQ(adev->num_ip_blocks, ZEDUVE_MAX_IP_NUM);
  });
  EXPECT_NE(board.find("[drm] add ip block number 1 <smu>\n"), std::string::npos) << board;
}
