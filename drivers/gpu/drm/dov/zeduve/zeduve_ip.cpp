// The device's IP-block list: adding and finding blocks, version compares,
// idle queries and clock and power gating of one block type or of all
// late-initialised blocks.
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {
bool is_video_type(dov_ip_block_type t) {
  return t == DOV_IP_BLOCK_TYPE_UVD || t == DOV_IP_BLOCK_TYPE_VCE || t == DOV_IP_BLOCK_TYPE_VCN ||
         t == DOV_IP_BLOCK_TYPE_JPEG;
}
const char* gate_word(u32 state) { return state == 0 ? "gate" : "ungate"; }
}  // namespace

int zeduve_device_ip_block_add(zeduve_device* adev, const zeduve_ip_block_version* ip_block_version) {
  if (!ip_block_version) return -EINVAL;
  switch (ip_block_version->type) {
    case DOV_IP_BLOCK_TYPE_VCN:
      if (adev->harvest_ip_mask & ZEDUVE_HARVEST_IP_VCN_MASK) return 0;
      break;
    case DOV_IP_BLOCK_TYPE_JPEG:
      if (adev->harvest_ip_mask & ZEDUVE_HARVEST_IP_JPEG_MASK) return 0;
      break;
    default:
      break;
  }
  // The list holds 16 entries and no family adds more; a further one is a
  // programming error of the family code, refused before it overruns.
  if (adev->num_ip_blocks >= ZEDUVE_MAX_IP_NUM) {
    DRM_ERROR("too many ip blocks, <%s> not added\n", ip_block_version->funcs->name);
    return -EINVAL;
  }
  DRM_INFO("add ip block number %d <%s>\n", adev->num_ip_blocks, ip_block_version->funcs->name);
  adev->ip_blocks[adev->num_ip_blocks++].version = ip_block_version;
  return 0;
}

// Listed blocks whose code is not built for the chip (the SoC families'
// "disabled ip block" entries): the block is listed with its name and
// version but has no hooks, and device init switches it off as the block
// mask does.  Each goes as its block's own code lands.
namespace {

struct disabled_block {
  zeduve_ip_funcs funcs;
  zeduve_ip_block_version version;
};
constinit disabled_block disabled_blocks[ZEDUVE_MAX_IP_NUM] = {};

}  // namespace

int zeduve_disabled_block_list(zeduve_device* adev, dov_ip_block_type type, const char* name, u32 major, u32 minor,
                               u32 rev) {
  const int i = adev->num_ip_blocks;
  if (i >= ZEDUVE_MAX_IP_NUM) return -EINVAL;
  disabled_blocks[i].funcs = zeduve_ip_funcs{.name = name};
  disabled_blocks[i].version = {type, major, minor, rev, &disabled_blocks[i].funcs};
  return zeduve_device_ip_block_add(adev, &disabled_blocks[i].version);
}

// The families list through these two; test programs link their own in
// place of these weak ones (the test-only list override).
[[gnu::weak]] int zeduve_disabled_block_add(zeduve_device* adev, dov_ip_block_type type, const char* name, u32 major,
                                            u32 minor, u32 rev) {
  return zeduve_disabled_block_list(adev, type, name, major, minor, rev);
}

[[gnu::weak]] int zeduve_built_block_add(zeduve_device* adev, const zeduve_ip_block_version* v) {
  return zeduve_device_ip_block_add(adev, v);
}

bool zeduve_ip_block_is_stand_in(const zeduve_ip_block_version* v) {
  for (const disabled_block& b : disabled_blocks)
    if (v == &b.version) return true;
  return false;
}

zeduve_ip_block* zeduve_device_find_ip_block(zeduve_device* adev, dov_ip_block_type type) {
  for (int i = 0; i < adev->num_ip_blocks; i++)
    if (adev->ip_blocks[i].version->type == type) return &adev->ip_blocks[i];
  return nullptr;
}

int zeduve_device_ip_block_version_cmp(zeduve_device* adev, dov_ip_block_type type, u32 major, u32 minor) {
  const zeduve_ip_block* ip = zeduve_device_find_ip_block(adev, type);
  if (ip && (ip->version->major > major || (ip->version->major == major && ip->version->minor >= minor))) return 0;
  return 1;
}

int zeduve_device_ip_set_clockgating_state(zeduve_device* adev, dov_ip_block_type block_type,
                                           dov_clockgating_state state) {
  int r = 0;
  for (int i = 0; i < adev->num_ip_blocks; i++) {
    const zeduve_ip_block& b = adev->ip_blocks[i];
    if (!b.status.valid || b.version->type != block_type || !b.version->funcs->set_clockgating_state) continue;
    r = b.version->funcs->set_clockgating_state(adev, state);
    if (r) DRM_ERROR("set_clockgating_state of IP block <%s> failed %d\n", b.version->funcs->name, r);
  }
  return r;
}

int zeduve_device_ip_set_powergating_state(zeduve_device* adev, dov_ip_block_type block_type,
                                           dov_powergating_state state) {
  int r = 0;
  for (int i = 0; i < adev->num_ip_blocks; i++) {
    const zeduve_ip_block& b = adev->ip_blocks[i];
    if (!b.status.valid || b.version->type != block_type || !b.version->funcs->set_powergating_state) continue;
    r = b.version->funcs->set_powergating_state(adev, state);
    if (r) DRM_ERROR("set_powergating_state of IP block <%s> failed %d\n", b.version->funcs->name, r);
  }
  return r;
}

void zeduve_device_ip_get_clockgating_state(zeduve_device* adev, u32* flags) {
  for (int i = 0; i < adev->num_ip_blocks; i++) {
    const zeduve_ip_block& b = adev->ip_blocks[i];
    if (b.status.valid && b.version->funcs->get_clockgating_state) b.version->funcs->get_clockgating_state(adev, flags);
  }
}

int zeduve_device_ip_wait_for_idle(zeduve_device* adev, dov_ip_block_type block_type) {
  for (int i = 0; i < adev->num_ip_blocks; i++) {
    const zeduve_ip_block& b = adev->ip_blocks[i];
    if (b.status.valid && b.version->type == block_type)
      return b.version->funcs->wait_for_idle ? b.version->funcs->wait_for_idle(adev) : 0;
  }
  return 0;
}

bool zeduve_device_ip_is_idle(zeduve_device* adev, dov_ip_block_type block_type) {
  for (int i = 0; i < adev->num_ip_blocks; i++) {
    const zeduve_ip_block& b = adev->ip_blocks[i];
    if (b.status.valid && b.version->type == block_type)
      return b.version->funcs->is_idle ? b.version->funcs->is_idle(adev) : true;
  }
  return true;
}

namespace {
// Gating of all late-initialised blocks: forward to gate, backward to ungate.
template <class State>
int set_all(zeduve_device* adev, State state, bool clocks) {
  if (zeduve_emu_mode == 1) return 0;
  const int n = adev->num_ip_blocks;
  for (int j = 0; j < n; j++) {
    const int i = state == 0 ? j : n - j - 1;
    const zeduve_ip_block& b = adev->ip_blocks[i];
    if (!b.status.late_initialized) continue;
    const dov_ip_block_type t = b.version->type;
    if (adev->in_s0ix && t == DOV_IP_BLOCK_TYPE_GFX) continue;
    if (is_video_type(t)) continue;
    const zeduve_ip_funcs* f = b.version->funcs;
    int r;
    if (clocks) {
      if (!f->set_clockgating_state) continue;
      r = f->set_clockgating_state(adev, static_cast<dov_clockgating_state>(state));
    } else {
      if (!f->set_powergating_state) continue;
      r = f->set_powergating_state(adev, static_cast<dov_powergating_state>(state));
    }
    if (r) {
      DRM_ERROR("%s(%s) of IP block <%s> failed %d\n", clocks ? "set_clockgating_state" : "set_powergating_state",
                gate_word(state), f->name, r);
      return r;
    }
  }
  return 0;
}
}  // namespace

int zeduve_device_set_cg_state(zeduve_device* adev, dov_clockgating_state state) {
  return set_all(adev, state, true);
}

int zeduve_device_set_pg_state(zeduve_device* adev, dov_powergating_state state) {
  return set_all(adev, state, false);
}

}  // namespace orv
