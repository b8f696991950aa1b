// The test-only list override (see test_blocks.h): the test blocks behind
// listed blocks, each of which records its hook calls and succeeds, or
// answers what a test's hook says.  This library's listing functions take
// the place of the driver's weak ones in every program that links it.
#include "tests/support/test_blocks.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

// Read anew at each hook call, not just at listing: cleared later, the listed test blocks stay,
// record nothing, and built ones still run their own hooks.
constinit zeduve_stub_hook_fn zeduve_stub_block_hook = nullptr;
// Read only while a built block is being listed, so a change made afterwards leaves the blocks
// already listed as they are.
constinit u32 zeduve_stub_only_types = 0;

namespace {

// version.funcs points at the funcs of the same entry, so an entry must stay where it is once its
// version has been handed to the driver.
struct stub_block {
  zeduve_ip_funcs funcs;
  zeduve_ip_block_version version;
  const zeduve_ip_funcs* real;   // the built block a test block records for, or null
};
// Indexed by a block's place in the device's list. The table belongs to the program, not to a
// device, so a later listing at the same place rewrites the entry.
constinit stub_block stub_blocks[ZEDUVE_MAX_IP_NUM] = {};

template <int I>
struct stub_hooks {
  static int call(zeduve_device* a, zeduve_stub_hook h, u32 state = 0) {
    return zeduve_stub_block_hook ? zeduve_stub_block_hook(a, I, stub_blocks[I].funcs.name, h, state) : 0;
  }
  static const zeduve_ip_funcs* real() { return stub_blocks[I].real; }
  // The recorded hook first (a test may fail it), then the built block's own.
  template <auto Slot>
  static int call(zeduve_device* a, zeduve_stub_hook h) {
    // Slot cannot be deduced from these arguments, so this picks the plain overload above, with
    // state 0, and not this template again.
    const int r = call(a, h);
    // A non-zero answer goes back unchanged and the built block's hook is not run; where that
    // block has no such hook, the answer is 0.
    if (r || !real() || !(real()->*Slot)) return r;
    return (real()->*Slot)(a);
  }
  static int early_init(zeduve_device* a) { return call<&zeduve_ip_funcs::early_init>(a, ZEDUVE_HOOK_EARLY_INIT); }
  static int sw_init(zeduve_device* a) { return call<&zeduve_ip_funcs::sw_init>(a, ZEDUVE_HOOK_SW_INIT); }
  static int hw_init(zeduve_device* a) { return call<&zeduve_ip_funcs::hw_init>(a, ZEDUVE_HOOK_HW_INIT); }
  static int late_init(zeduve_device* a) { return call<&zeduve_ip_funcs::late_init>(a, ZEDUVE_HOOK_LATE_INIT); }
  static int resume(zeduve_device* a) { return call<&zeduve_ip_funcs::resume>(a, ZEDUVE_HOOK_RESUME); }
  static int early_fini(zeduve_device* a) { return call<&zeduve_ip_funcs::early_fini>(a, ZEDUVE_HOOK_EARLY_FINI); }
  static int hw_fini(zeduve_device* a) { return call<&zeduve_ip_funcs::hw_fini>(a, ZEDUVE_HOOK_HW_FINI); }
  static int sw_fini(zeduve_device* a) { return call<&zeduve_ip_funcs::sw_fini>(a, ZEDUVE_HOOK_SW_FINI); }
  // There is no result to hand back, so a non-zero answer can only keep the built block's
  // late_fini from running.
  static void late_fini(zeduve_device* a) {
    if (!call(a, ZEDUVE_HOOK_LATE_FINI) && real() && real()->late_fini) real()->late_fini(a);
  }
  static int suspend(zeduve_device* a) { return call<&zeduve_ip_funcs::suspend>(a, ZEDUVE_HOOK_SUSPEND); }
  // The built block's own check is not asked: the test alone decides, and without a hook the block
  // reports that it is not hung.
  static bool check_soft_reset(zeduve_device* a) { return call(a, ZEDUVE_HOOK_CHECK_SOFT_RESET) != 0; }
  static int pre_soft_reset(zeduve_device* a) {
    return call<&zeduve_ip_funcs::pre_soft_reset>(a, ZEDUVE_HOOK_PRE_SOFT_RESET);
  }
  static int soft_reset(zeduve_device* a) { return call<&zeduve_ip_funcs::soft_reset>(a, ZEDUVE_HOOK_SOFT_RESET); }
  static int post_soft_reset(zeduve_device* a) {
    return call<&zeduve_ip_funcs::post_soft_reset>(a, ZEDUVE_HOOK_POST_SOFT_RESET);
  }
  // Idle queries have no hook code, so they go unrecorded; a block without a built one counts as
  // idle at once.
  static bool is_idle(zeduve_device* a) { return real() && real()->is_idle ? real()->is_idle(a) : true; }
  static int wait_for_idle(zeduve_device* a) { return real() && real()->wait_for_idle ? real()->wait_for_idle(a) : 0; }
  // Written out because the state must reach both the test's hook and the built block, which the
  // one-argument template cannot pass.
  static int set_cg(zeduve_device* a, dov_clockgating_state s) {
    const int r = call(a, ZEDUVE_HOOK_SET_CG, s);
    return r || !real() || !real()->set_clockgating_state ? r : real()->set_clockgating_state(a, s);
  }
  static int set_pg(zeduve_device* a, dov_powergating_state s) {
    const int r = call(a, ZEDUVE_HOOK_SET_PG, s);
    return r || !real() || !real()->set_powergating_state ? r : real()->set_powergating_state(a, s);
  }
  // Without a built block the caller's flags are left untouched, not cleared.
  static void get_cg(zeduve_device* a, u32* flags) {
    if (real() && real()->get_clockgating_state) real()->get_clockgating_state(a, flags);
  }
  // Fills these slots even where the built block leaves its own null, so the driver finds a hook
  // to call and the test still records it.
  static constexpr zeduve_ip_funcs funcs(const char* name) {
    return zeduve_ip_funcs{.name = name, .early_init = early_init, .late_init = late_init, .sw_init = sw_init,
                           .sw_fini = sw_fini, .early_fini = early_fini, .hw_init = hw_init, .hw_fini = hw_fini,
                           .late_fini = late_fini, .suspend = suspend, .resume = resume, .is_idle = is_idle,
                           .wait_for_idle = wait_for_idle, .check_soft_reset = check_soft_reset,
                           .pre_soft_reset = pre_soft_reset, .soft_reset = soft_reset,
                           .post_soft_reset = post_soft_reset, .set_clockgating_state = set_cg,
                           .set_powergating_state = set_pg, .get_clockgating_state = get_cg};
  }
};

// Row n must be stub_hooks<n>, since add_stub copies the row of the block's index; a mismatch
// would report another block's index and name. Names are null until that copy.
constexpr zeduve_ip_funcs kStubFuncs[ZEDUVE_MAX_IP_NUM] = {
    stub_hooks<0>::funcs(nullptr),  stub_hooks<1>::funcs(nullptr),  stub_hooks<2>::funcs(nullptr),
    stub_hooks<3>::funcs(nullptr),  stub_hooks<4>::funcs(nullptr),  stub_hooks<5>::funcs(nullptr),
    stub_hooks<6>::funcs(nullptr),  stub_hooks<7>::funcs(nullptr),  stub_hooks<8>::funcs(nullptr),
    stub_hooks<9>::funcs(nullptr),  stub_hooks<10>::funcs(nullptr), stub_hooks<11>::funcs(nullptr),
    stub_hooks<12>::funcs(nullptr), stub_hooks<13>::funcs(nullptr), stub_hooks<14>::funcs(nullptr),
    stub_hooks<15>::funcs(nullptr),
};

int add_stub(zeduve_device* adev, u32 type, const char* name, u32 major, u32 minor, u32 rev = 0) {
  const int i = adev->num_ip_blocks;
  // Checked before the first write, since i indexes the table as well as the device's list.
  if (i >= ZEDUVE_MAX_IP_NUM) return -EINVAL;
  stub_blocks[i].funcs = kStubFuncs[i];
  stub_blocks[i].funcs.name = name;
  stub_blocks[i].version = {static_cast<dov_ip_block_type>(type), major, minor, rev, &stub_blocks[i].funcs};
  // The entry may still hold the built block of an earlier listing; zeduve_built_block_add sets
  // its own after this returns.
  stub_blocks[i].real = nullptr;
  return zeduve_device_ip_block_add(adev, &stub_blocks[i].version);
}

}  // namespace

// A disabled block of the families is a test block while the hook is set.
int zeduve_disabled_block_add(zeduve_device* adev, dov_ip_block_type type, const char* name, u32 major, u32 minor,
                              u32 rev) {
  if (zeduve_stub_block_hook) return add_stub(adev, type, name, major, minor, rev);
  return zeduve_disabled_block_list(adev, type, name, major, minor, rev);
}

// A built block is a test block that then runs the block's own hooks.
int zeduve_built_block_add(zeduve_device* adev, const zeduve_ip_block_version* v) {
  // A null version goes straight to the driver's add function, because the lines below read its
  // fields.
  if (!zeduve_stub_block_hook || !v) return zeduve_device_ip_block_add(adev, v);
  // Taken before add_stub, which picks its entry from the same count; after the add the count may
  // have moved on.
  const int i = adev->num_ip_blocks;
  const int r = add_stub(adev, v->type, v->funcs->name, v->major, v->minor, v->rev);
  // Set only after success: add_stub clears the field, and on a full list i would lie outside the
  // table. With type 3 the bit is 8, so a mask of 8 leaves real null and only the test's hook
  // runs.
  if (!r && !(zeduve_stub_only_types & (1u << v->type))) stub_blocks[i].real = v->funcs;
  return r;
}

}  // namespace orv
