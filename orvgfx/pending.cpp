// Stand-ins for capabilities that are not in the tree yet.  Each does the
// least that keeps start-up honest and names, in its group's heading, the
// capability that replaces it.  This file shrinks as those capabilities land;
// nothing else in the tree pretends.
#include "drivers/gpu/drm/dov/zeduve/soc15_ih.h"
#include "drivers/gpu/drm/dov/zeduve/gmc_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/legacy_ih.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/sched.h"
#include "include/kernel/timer.h"
#include "include/kernel/fs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mca.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/backlight.h"
#include "include/kernel/dma-mapping.h"
#include "include/kernel/firmware.h"
#include "include/kernel/slab.h"
#include "include/kernel/workqueue.h"

#include "include/kernel/io.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "orvgfx/pending.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_i2c.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_framebuffer.h"
#include "include/kernel/dma-fence.h"
#include "runtime/os/orvaleos.h"

namespace orv {

// --- pending: startup ---



// replaced by the switchable-graphics handler and the compute driver's
// memory set-up: no handler, nothing to set up.
void zeduve_register_atpx_handler() {}
void zeduve_kcd_device_init_memory(zeduve_device*) {}

// --- pending: GPU device core ---

// The test blocks behind listed blocks (the test-only list override): each
// records its hook calls and succeeds, or answers what a test's hook says.
constinit zeduve_stub_hook_fn zeduve_stub_block_hook = nullptr;
constinit u32 zeduve_stub_only_types = 0;

namespace {

struct stub_block {
  zeduve_ip_funcs funcs;
  zeduve_ip_block_version version;
  const zeduve_ip_funcs* real;   // the built block a test block records for, or null
};
constinit stub_block stub_blocks[ZEDUVE_MAX_IP_NUM] = {};
constinit bool stub_disabled[ZEDUVE_MAX_IP_NUM] = {};

template <int I>
struct stub_hooks {
  static int call(zeduve_device* a, zeduve_stub_hook h, u32 state = 0) {
    return zeduve_stub_block_hook ? zeduve_stub_block_hook(a, I, stub_blocks[I].funcs.name, h, state) : 0;
  }
  static const zeduve_ip_funcs* real() { return stub_blocks[I].real; }
  // The recorded hook first (a test may fail it), then the built block's own.
  template <auto Slot>
  static int call(zeduve_device* a, zeduve_stub_hook h) {
    const int r = call(a, h);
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
  static void late_fini(zeduve_device* a) {
    if (!call(a, ZEDUVE_HOOK_LATE_FINI) && real() && real()->late_fini) real()->late_fini(a);
  }
  static int suspend(zeduve_device* a) { return call<&zeduve_ip_funcs::suspend>(a, ZEDUVE_HOOK_SUSPEND); }
  static bool check_soft_reset(zeduve_device* a) { return call(a, ZEDUVE_HOOK_CHECK_SOFT_RESET) != 0; }
  static int pre_soft_reset(zeduve_device* a) {
    return call<&zeduve_ip_funcs::pre_soft_reset>(a, ZEDUVE_HOOK_PRE_SOFT_RESET);
  }
  static int soft_reset(zeduve_device* a) { return call<&zeduve_ip_funcs::soft_reset>(a, ZEDUVE_HOOK_SOFT_RESET); }
  static int post_soft_reset(zeduve_device* a) {
    return call<&zeduve_ip_funcs::post_soft_reset>(a, ZEDUVE_HOOK_POST_SOFT_RESET);
  }
  static bool is_idle(zeduve_device* a) { return real() && real()->is_idle ? real()->is_idle(a) : true; }
  static int wait_for_idle(zeduve_device* a) { return real() && real()->wait_for_idle ? real()->wait_for_idle(a) : 0; }
  static int set_cg(zeduve_device* a, dov_clockgating_state s) {
    const int r = call(a, ZEDUVE_HOOK_SET_CG, s);
    return r || !real() || !real()->set_clockgating_state ? r : real()->set_clockgating_state(a, s);
  }
  static int set_pg(zeduve_device* a, dov_powergating_state s) {
    const int r = call(a, ZEDUVE_HOOK_SET_PG, s);
    return r || !real() || !real()->set_powergating_state ? r : real()->set_powergating_state(a, s);
  }
  static void get_cg(zeduve_device* a, u32* flags) {
    if (real() && real()->get_clockgating_state) real()->get_clockgating_state(a, flags);
  }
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
  if (i >= ZEDUVE_MAX_IP_NUM) return -EINVAL;
  stub_blocks[i].funcs = kStubFuncs[i];
  stub_blocks[i].funcs.name = name;
  stub_blocks[i].version = {static_cast<dov_ip_block_type>(type), major, minor, rev, &stub_blocks[i].funcs};
  stub_blocks[i].real = nullptr;
  stub_disabled[i] = false;
  return zeduve_device_ip_block_add(adev, &stub_blocks[i].version);
}

}  // namespace

// replaced by each block's own code as it lands (memory controller, IH,
// PSP, graphics and MES, SDMA, the video blocks, the power managers
// "smu", "si_dpm", "rz_dpm" and "powerkit", the display manager "dm", the
// virtual display and the legacy display blocks): the block is listed with
// its name and version but has no hooks, and device init switches it off
// as the block mask does.  With a test hook set (the test-only list
// override), a test block that records its hook calls is listed instead.
int zeduve_disabled_block_add(zeduve_device* adev, dov_ip_block_type type, const char* name, u32 major, u32 minor,
                              u32 rev) {
  if (zeduve_stub_block_hook) return add_stub(adev, type, name, major, minor, rev);
  const int i = adev->num_ip_blocks;
  if (i >= ZEDUVE_MAX_IP_NUM) return -EINVAL;
  stub_blocks[i].funcs = zeduve_ip_funcs{.name = name};
  stub_blocks[i].version = {type, major, minor, rev, &stub_blocks[i].funcs};
  stub_blocks[i].real = nullptr;
  stub_disabled[i] = true;
  return zeduve_device_ip_block_add(adev, &stub_blocks[i].version);
}

int zeduve_built_block_add(zeduve_device* adev, const zeduve_ip_block_version* v) {
  if (!zeduve_stub_block_hook || !v) return zeduve_device_ip_block_add(adev, v);
  const int i = adev->num_ip_blocks;
  const int r = add_stub(adev, v->type, v->funcs->name, v->major, v->minor, v->rev);
  if (!r && !(zeduve_stub_only_types & (1u << v->type))) stub_blocks[i].real = v->funcs;
  return r;
}

bool zeduve_ip_block_is_stand_in(const zeduve_ip_block_version* v) {
  for (int i = 0; i < ZEDUVE_MAX_IP_NUM; i++)
    if (v == &stub_blocks[i].version) return stub_disabled[i];
  return false;
}




// replaced by rings: no ring emits its own HDP flush yet.
bool zeduve_ring_emit_hdp_flush(zeduve_ring*) { return false; }

// replaced by the multi-GPU fan boost of late init: one GPU, nothing to boost.
void zeduve_gpu_instances_fan_boost(zeduve_device*) {}


// replaced by the hive's RAS table and reset paths, and the host's VRAM-lost
// report: one GPU, its VRAM kept across a reset.
void zeduve_xgmi_late_init(zeduve_device*) {}
void zeduve_xgmi_reset(zeduve_device*) {}
void zeduve_xgmi_queue_hive_reset(zeduve_device*) {}
bool zeduve_virt_host_reports_vram_lost(zeduve_device*) { return false; }



// --- pending: cursor hooks and GPU reports ---

// The stream's cursor calls are the Display Core's own (dc/core/dc_stream.cpp).


// --- pending: port layer, backlight core ---

void backlight_disable(backlight_device* bd) {
  if (!bd) return;
  bd->props.power = BACKLIGHT_POWER_DOWN;
  bd->props.fb_blank = BACKLIGHT_POWER_DOWN;
  bd->props.state |= BL_CORE_FBBLANK;
  mutex_lock(&bd->update_lock);
  if (bd->ops && bd->ops->update_status) (void)bd->ops->update_status(bd);
  mutex_unlock(&bd->update_lock);
}


// --- pending: GMC 9 neighbours ---



}  // namespace orv
