// The RAS core: the capability check, the device's RAS state and its
// per-block objects, feature control through the security processor's RAS
// application, error queries and resets, the per-block interrupt rings and
// their drain work, the recovery work, and the retired pages kept reserved.
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0_i2c.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"

#include "drivers/gpu/drm/dov/pm/swsmu/inc/zeduve_smu.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/hdp.h"
#include "drivers/gpu/drm/dov/zeduve/mmhub_ras.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_nbio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp_ta.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_sdma.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"

namespace orv {

// ANDed with the hardware mask in zeduve_ras_check_supported, so clearing bit n keeps block n out
// of ras_enabled while ras_hw_enabled still shows it.
constinit u32 zeduve_ras_mask = 0xffffffffu;
// A negative value derives the limit from the VRAM size, a positive one is the limit itself. Zero
// leaves stored records unloaded and the gpu_vram_bad_pages node inactive.
constinit int zeduve_bad_page_threshold = -1;
// A negative value defers to zeduve_ras_enable; zero or above replaces it. An effective setting of
// 0 empties ras_enabled whatever the hardware supports.
constinit int zeduve_ras_enable_override = -1;

namespace {

// Indexed directly by block id in zeduve_ras_block_str, so the order must follow the
// ZEDUVE_RAS_BLOCK__ values.
constexpr const char* kBlockNames[] = {"umc", "sdma", "gfx",  "mmhub", "athub", "pcie_bif", "hdp",
                                       "xgmi_wafl", "df", "smn", "sem", "mp0", "mp1", "fuse"};
constexpr u32 kBadPageGrow = 256;
constexpr u32 kBadPageAlign = 512;
constexpr u64 kThresholdUnit = 0x6400000;   // 100 MB of VRAM per allowed bad page

// The one flag of the whole driver: an uncorrectable-error interrupt was seen.
constinit int ras_intr_seen = 0;

int ras_enable_setting() { return zeduve_ras_enable_override >= 0 ? zeduve_ras_enable_override : zeduve_ras_enable; }

bool ras_asic_supported(u32 asic) {
  return asic == CHIP_ZEDA10 || asic == CHIP_ZEDA20 || asic == CHIP_VOVUDARU || asic == CHIP_DERARERIZ ||
         asic == CHIP_ROROZE_ZARUZOR;
}

// The test against 32 comes first because shifting a 32-bit value by 32 or more is undefined.
bool block_enabled(zeduve_device* adev, u32 block) { return block < 32 && (adev->ras_enabled & (1u << block)); }

// ---- Objects --------------------------------------------------------------------

ras_block_object* create_obj(zeduve_device* adev, const zeduve_ras_block_if* head) {
  // Claims the block's fixed slot in con->objs with a count of one and links it into con->head.
  // Returns null when RAS is off, the id is out of range or the slot is already in use; a caller
  // that finds a live object takes a reference with get_obj instead.
  zeduve_ras* con = adev->ras;
  if (!adev->ras_enabled || !con || head->block >= ZEDUVE_RAS_BLOCK__LAST) return nullptr;
  ras_block_object* obj = &con->objs[head->block];
  if (obj->use > 0) return nullptr;
  obj->head = *head;
  obj->adev = adev;
  list_add_tail(&obj->node, &con->head);
  obj->use = 1;
  return obj;
}

// An object carries one reference each for its enabled feature, its interrupt ring and its node.
// The last one dropped takes it off con->head; the storage is part of zeduve_ras and is not freed
// here.
void put_obj(ras_block_object* obj) {
  if (!obj) return;
  if (--obj->use == 0) list_del_init(&obj->node);
  if (obj->use < 0) DRM_ERROR("RAS ERROR: Unbalance obj(%s) use\n", zeduve_ras_block_str(obj->head.block));
}

void get_obj(ras_block_object* obj) { obj->use++; }

// The use count alone decides whether a slot in con->objs is valid; a dead slot may still hold an
// old head.
bool alive(const ras_block_object* obj) { return obj->use > 0; }

// adev->ras_features mirrors con->features, so code that changes the mask has to call this
// afterwards. Without a RAS state the mirror reads 0.
void sync_features(zeduve_device* adev) { adev->ras_features = adev->ras ? adev->ras->features : 0; }

// ---- Feature commands ---------------------------------------------------------

// The RAS application's input: block id and error type, each checked.
struct ta_ras_enable_input {
  // Copied byte for byte to the start of the command input, so field order and widths are part of
  // the interface with the application.
  u32 block_id;
  u32 error_type;
};

u32 ta_block(u32 block) {
  if (block <= ZEDUVE_RAS_BLOCK__FUSE) return block;
  WARN_ONCE(true, "RAS ERROR: unexpected block id %d\n", static_cast<int>(block));
  return 0;
}
// Accepts zero or exactly one of the bits 1, 2, 4 and 8. A combination such as 3 is warned about
// once and goes out as 0.
u32 ta_error_type(u32 type) {
  switch (type) {
    case 0: case 1: case 2: case 4: case 8: return type;
    default:
      WARN_ONCE(true, "RAS ERROR: unexpected error type %d\n", static_cast<int>(type));
      return 0;
  }
}

int send_feature_command(zeduve_device* adev, const zeduve_ras_block_if* head, bool enable) {
  // The application's input is a fixed 1024-byte area. Zeroing it means everything after the two
  // leading words is sent as zero.
  u8* input = static_cast<u8*>(kzalloc(TA_RAS_FEATURES_BYTES, GFP_KERNEL));
  if (!input) return -ENOMEM;
  ta_ras_enable_input in = {ta_block(head->block), ta_error_type(head->type)};
  memcpy(input, &in, sizeof(in));
  const int r = psp_ras_enable_features(&adev->psp, input, enable);
  kfree(input);
  return r;
}

// Sets the object and feature bit to the requested state (no command).
int zeduve_ras_feature_set_object(zeduve_device* adev, const zeduve_ras_block_if* head, bool enable) {
  // Callers must have checked adev->ras, since con is used without a test. Blocks outside
  // ras_hw_enabled, and requests that match the current bit, return 0 with nothing changed.
  zeduve_ras* con = adev->ras;
  if (head->block >= ZEDUVE_RAS_BLOCK__LAST) return 0;
  const u32 bit = 1u << head->block;
  if (!(adev->ras_hw_enabled & bit)) return 0;
  if (!!(con->features & bit) == enable) return 0;
  ras_block_object* obj = &con->objs[head->block];
  if (enable) {
    // An object can outlive its feature bit while a ring or node still refers to it. In that case
    // enabling adds a reference, because create_obj refuses a slot in use.
    if (!alive(obj)) {
      if (!create_obj(adev, head)) return -EINVAL;
    } else {
      get_obj(obj);
    }
    con->features |= bit;
  } else if (alive(obj) && (con->features & bit)) {
    // Only the reference of the feature is dropped; the object stays on the list while its node or
    // ring holds others.
    con->features &= ~bit;
    put_obj(obj);
  }
  sync_features(adev);
  return 0;
}

}  // namespace

bool zeduve_ras_vbios_has(zeduve_device* adev, const char* what) {
  atom_context* ctx = adev->mode_info.atom_context;
  if (!ctx) return false;
  const size_t n = strlen(what);
  // Compares at each offset where the whole text still fits, so the search stays inside the
  // version array and does not need a terminator there.
  for (size_t i = 0; i + n <= sizeof(ctx->vbios_version); ++i)
    if (!memcmp(ctx->vbios_version + i, what, n)) return true;
  return false;
}

void zeduve_ras_request_recovery(zeduve_device* adev) {
  // Testing and setting ras_in_recovery happen together with local interrupts off, since requests
  // also come from interrupt handling. While the flag is set further requests are dropped;
  // ras_recovery_requests counts the accepted ones.
  zeduve_ras* con = adev->ras;
  u32 flags;
  local_irq_save(flags);
  const bool queue = !adev->ras_in_recovery;
  if (queue) {
    adev->ras_in_recovery = 1;
    adev->ras_recovery_requests++;
  }
  local_irq_restore(flags);
  // The state starts zeroed, so func is null until zeduve_ras_recovery_init has run INIT_WORK.
  // Before that point there is no work item that could be queued.
  if (queue && con && con->recovery_work.func) schedule_work(&con->recovery_work);
}

const char* zeduve_ras_block_str(u32 block) {
  if (block < sizeof(kBlockNames) / sizeof(kBlockNames[0])) return kBlockNames[block];
  if (block == ZEDUVE_RAS_BLOCK__MPIO) return "mpio";
  return "unknown";
}

// The flag is global to the driver, not per device: an interrupt on one device changes what this
// returns for the others too.
bool zeduve_ras_intr_triggered() { return __atomic_load_n(&ras_intr_seen, __ATOMIC_ACQUIRE); }
void zeduve_ras_intr_cleared() { __atomic_store_n(&ras_intr_seen, 0, __ATOMIC_RELEASE); }
void zeduve_ras_raise_intr_for_test(bool raised) { __atomic_store_n(&ras_intr_seen, raised ? 1 : 0, __ATOMIC_RELEASE); }

// With a head, returns that block's object if it is live; with null, the first live object in slot
// order. No reference is taken, so callers that keep the pointer must call get_obj.
ras_block_object* zeduve_ras_find_obj(zeduve_device* adev, const zeduve_ras_block_if* head) {
  zeduve_ras* con = adev->ras;
  if (!adev->ras_enabled || !con) return nullptr;
  if (head) {
    if (head->block >= ZEDUVE_RAS_BLOCK__LAST) return nullptr;
    ras_block_object* obj = &con->objs[head->block];
    if (!alive(obj)) return nullptr;
    WARN_ON_ONCE(obj->head.block != head->block);
    return obj;
  }
  for (ras_block_object& obj : con->objs)
    if (alive(&obj)) return &obj;
  return nullptr;
}

// Switches a feature in firmware and then in software. The order matters: when the command fails,
// the bit and the object still describe the old state, so the same request can be tried again.
int zeduve_ras_feature_enable(zeduve_device* adev, zeduve_ras_block_if* head, bool enable) {
  zeduve_ras* con = adev->ras;
  if (!con) return -EINVAL;
  if (head->block >= ZEDUVE_RAS_BLOCK__LAST) return -EINVAL;
  const u32 bit = 1u << head->block;
  WARN_ON(enable && !(adev->ras_hw_enabled & bit));
  // No command is sent when the bit already matches. Code that needs the command to go out must
  // first bring the bit to the opposite state, as zeduve_ras_feature_enable_on_boot does.
  if (!!(con->features & bit) == enable) return 0;
  // After an uncorrectable-error interrupt the security processor is not asked; only the software
  // state follows the request.
  if (!zeduve_ras_intr_triggered()) {
    const int r = send_feature_command(adev, head, enable);
    if (r) {
      dev_err(adev->dev, "zeduve: ras %s %s failed %d\n", enable ? "enable" : "disable",
              zeduve_ras_block_str(head->block), r);
      return r;
    }
  }
  zeduve_ras_feature_set_object(adev, head, enable);
  return 0;
}

// With ZEDUVE_RAS_FLAG_INIT_BY_VBIOS the features are taken as already on at boot, so the software
// state has to be brought in line with that before or instead of a command.
int zeduve_ras_feature_enable_on_boot(zeduve_device* adev, zeduve_ras_block_if* head, bool enable) {
  zeduve_ras* con = adev->ras;
  if (!con) return -EINVAL;
  if (!(con->flags & ZEDUVE_RAS_FLAG_INIT_BY_VBIOS)) return zeduve_ras_feature_enable(adev, head, enable);
  int r;
  if (enable) {
    r = zeduve_ras_feature_enable(adev, head, true);
    // Here -EINVAL from the command is not treated as fatal: the object and bit are set up without
    // it. Other errors, -EAGAIN among them, go back to the caller.
    if (r == -EINVAL) {
      r = zeduve_ras_feature_set_object(adev, head, true);
      if (!r) dev_info(adev->dev, "zeduve: RAS INFO: %s setup object\n", zeduve_ras_block_str(head->block));
    }
    return r;
  }
  // The bit is switched on first so that the disable request below differs from the recorded
  // state. Otherwise zeduve_ras_feature_enable would return early and the firmware would never get
  // the command.
  r = zeduve_ras_feature_set_object(adev, head, true);
  if (r) return r;
  // zeduve_ras_feature_set_object skips blocks that are missing from ras_hw_enabled. For GFX the
  // bit is therefore set by hand, and cleared by hand after the command, so that the disable goes
  // out even then.
  if (head->block == ZEDUVE_RAS_BLOCK__GFX) con->features |= 1u << ZEDUVE_RAS_BLOCK__GFX;
  r = zeduve_ras_feature_enable(adev, head, false);
  if (head->block == ZEDUVE_RAS_BLOCK__GFX && adev->ras_enabled) con->features &= ~(1u << ZEDUVE_RAS_BLOCK__GFX);
  sync_features(adev);
  return r;
}

// Returns the mask of features still on, so zero means complete success. With bypass only the
// software state changes; without it each block gets a disable command and the first failure ends
// the loop, leaving later blocks untouched.
u32 zeduve_ras_disable_all_features(zeduve_device* adev, bool bypass) {
  zeduve_ras* con = adev->ras;
  if (!con) return 0;
  for (ras_block_object& obj : con->objs) {
    if (!alive(&obj)) continue;
    if (bypass) {
      zeduve_ras_feature_set_object(adev, &obj.head, false);
    } else if (zeduve_ras_feature_enable(adev, &obj.head, false)) {
      break;
    }
  }
  return con->features;
}

// ---- Capability check and set-up ------------------------------------------------

void zeduve_ras_check_supported(zeduve_device* adev, u32* hw_supported, u32* supported) {
  *hw_supported = 0;
  *supported = 0;
  // Both masks are already zero here, so a virtual function, a device without atom firmware or an
  // unlisted chip reports no RAS at all.
  if (zeduve_sriov_vf(adev) || !adev->is_atom_fw || !ras_asic_supported(adev->asic_type)) return;
  if (adev->gmc.xgmi.connected_to_cpu) {
    *hw_supported = (1u << ZEDUVE_RAS_BLOCK__SDMA) | (1u << ZEDUVE_RAS_BLOCK__GFX) | (1u << ZEDUVE_RAS_BLOCK__MMHUB);
  } else {
    // Memory ECC contributes 0x101, which is bit 0 (umc) and bit 8 (df); SRAM ECC contributes all
    // other bits. With both active every bit is set, and ZEDUVE_RAS_BLOCK_MASK then trims the
    // result to real blocks.
    if (zeduve_revudededevo_mem_ecc_supported(adev)) {
      dev_info(adev->dev, "zeduve: MEM ECC is active.\n");
      *hw_supported |= 0x101;
    } else {
      dev_info(adev->dev, "zeduve: MEM ECC is not presented.\n");
    }
    if (zeduve_revudededevo_sram_ecc_supported(adev)) {
      dev_info(adev->dev, "zeduve: SRAM ECC is active.\n");
      *hw_supported |= ~0x101u;
    } else {
      dev_info(adev->dev, "zeduve: SRAM ECC is not presented.\n");
    }
  }
  // These two VBIOS versions add the GFX bit whatever the ECC queries found. It goes in before the
  // masks are applied, so zeduve_ras_mask can still remove it from the supported set.
  if (adev->mode_info.atom_context && (zeduve_ras_vbios_has(adev, "D16406") || zeduve_ras_vbios_has(adev, "D36002")))
    *hw_supported |= 1u << ZEDUVE_RAS_BLOCK__GFX;
  *hw_supported &= ZEDUVE_RAS_BLOCK_MASK;
  *supported = ras_enable_setting() == 0 ? 0 : *hw_supported & zeduve_ras_mask;
}

namespace {

// Frees only the state structure. Works that point into it must be cancelled and eh_data freed
// beforehand, because both are reached through this memory.
void release_state(zeduve_device* adev) {
  kfree(adev->ras);
  adev->ras = nullptr;
  adev->ras_context = false;
  adev->ras_features = 0;
}

void counte_dw(work_struct* work);
void recovery_work(work_struct* work);

long features_reader(ras_block_object* obj, char* buf, size_t size, u64) {
  return zeduve_ras_features_read(obj->adev, buf, size);
}

}  // namespace

// Success does not promise a RAS state: on devices without RAS the context is released again and 0
// is returned, so users have to test adev->ras. A second call with a state in place does nothing.
int zeduve_ras_init(zeduve_device* adev) {
  if (adev->ras) return 0;
  auto* con = static_cast<zeduve_ras*>(kzalloc(sizeof(zeduve_ras), GFP_KERNEL));
  if (!con) return -ENOMEM;
  INIT_DELAYED_WORK(&con->ras_counte_delay_work, counte_dw);
  INIT_LIST_HEAD(&con->head);
  // Unused slots get initialised nodes as well, which keeps list_add_tail and list_del_init valid
  // for each slot from the start.
  for (ras_block_object& obj : con->objs) INIT_LIST_HEAD(&obj.node);
  con->adev = adev;
  // Published before the capability check and the interrupt hooks below, so from here on an error
  // exit must go through release_state.
  adev->ras = con;
  adev->ras_context = true;
  zeduve_ras_check_supported(adev, &adev->ras_hw_enabled, &adev->ras_enabled);

  // Zeda 10 gives its state up even when blocks are supported. Zeda 20 with RAS disabled keeps a
  // bare state holding just the GFX bit; other chips without RAS release theirs.
  if (!adev->ras_enabled || adev->asic_type == CHIP_ZEDA10) {
    if (!adev->ras_enabled && adev->asic_type == CHIP_ZEDA20) {
      // The GFX block's late init sends its disable command through this
      // state; releasing the context drops it afterwards.
      con->features |= 1u << ZEDUVE_RAS_BLOCK__GFX;
      sync_features(adev);
      return 0;
    }
    release_state(adev);
    return 0;
  }

  con->features = 0;
  // Tells zeduve_ras_feature_enable_on_boot and zeduve_ras_resume to reconcile the software state
  // with features that are already on. The bare Zeda 20 state above does not get this flag, so its
  // disable is an ordinary command.
  con->flags = ZEDUVE_RAS_FLAG_INIT_BY_VBIOS;
  sync_features(adev);
  if (!adev->gmc.xgmi.connected_to_cpu &&
      (adev->asic_type == CHIP_ZEDA20 || adev->asic_type == CHIP_VOVUDARU || adev->asic_type == CHIP_DERARERIZ))
    adev->nbio.ras_funcs = &nbio_v7_4_ras_funcs;
  // Both interrupt hooks are optional and the second is skipped once the first fails. A failure
  // discards the whole RAS state and is returned.
  if (const zeduve_nbio_ras_funcs* nr = adev->nbio.ras_funcs) {
    int r = 0;
    if (nr->init_ras_controller_interrupt) r = nr->init_ras_controller_interrupt(adev);
    if (!r && nr->init_ras_err_event_athub_interrupt) r = nr->init_ras_err_event_athub_interrupt(adev);
    if (r) {
      release_state(adev);
      return r;
    }
  }
  con->features_node = {.name = "features", .mode = 0444, .inuse = true, .read = features_reader};
  if (zeduve_bad_page_threshold != 0) con->badpages_node = {.name = "gpu_vram_bad_pages", .mode = 0444, .inuse = true};
  dev_info(adev->dev, "zeduve: RAS INFO: ras initialized successfully, hardware ability[%x] ras_mask[%x]\n",
           adev->ras_hw_enabled, adev->ras_enabled);
  return 0;
}

void zeduve_ras_set_error_query_ready(zeduve_device* adev, bool ready) {
  if (adev->ras) adev->ras->error_query_ready = ready;
}

// ---- Retired pages --------------------------------------------------------------

namespace {

// Clearing the pointer makes a second call harmless, which matters because both
// zeduve_ras_pre_fini and zeduve_ras_fini come through here. A null eh_data also switches off
// adding, saving and listing bad pages.
void free_eh_data(zeduve_ras* con) {
  if (!con->eh_data) return;
  kfree(con->eh_data->bps);
  kfree(con->eh_data);
  con->eh_data = nullptr;
}

// The hook is optional and its result is ignored, so a power manager that does not take the count
// cannot stop recovery set-up.
void tell_smu_bad_pages(zeduve_device* adev, u32 count) {
  const smu_ppt_funcs* f = adev->smu.ppt_funcs;
  if (f && f->send_hbm_bad_pages_num) (void)f->send_hbm_bad_pages_num(&adev->smu, count);
}

}  // namespace

// Takes recovery_lock itself, so it must not be called with the lock held. On -ENOMEM the pages
// handled before the failure stay recorded and reserved.
int zeduve_ras_add_bad_pages(zeduve_device* adev, const ras_bad_page_record* bps, int pages) {
  zeduve_ras* con = adev->ras;
  if (!con || !con->eh_data || pages <= 0) return 0;
  mutex_lock(&con->recovery_lock);
  ras_bad_page_data* data = con->eh_data;
  int r = 0;
  // Page numbers are compared on their low 52 bits, which is what a 64-bit byte address leaves
  // above a 4096-byte page offset.
  constexpr u64 kPageMask = (u64{1} << 52) - 1;
  for (int i = 0; i < pages; ++i) {
    bool kept = false;
    // The search covers entries added earlier in this same call, so a page listed twice in bps is
    // reserved and stored once.
    for (int j = 0; j < data->count && !kept; ++j)
      kept = (data->bps[j].retired_page & kPageMask) == (bps[i].retired_page & kPageMask);
    if (kept) continue;
    if (!data->space_left) {
      // Grows to the next multiple of 512 that leaves at least 256 free entries. From empty, 0 +
      // 256 rounds up to 512; when 512 are full, 768 rounds up to 1024, which gives 512 new free
      // entries.
      const u32 want = static_cast<u32>(data->count) + kBadPageGrow;
      const u32 align = (want + kBadPageAlign - 1) / kBadPageAlign * kBadPageAlign;
      auto* grown = static_cast<ras_bad_page_record*>(kcalloc(align, sizeof(ras_bad_page_record), GFP_KERNEL));
      if (!grown) {
        r = -ENOMEM;
        break;
      }
      // The old records are copied before their array is freed. On the first growth bps is still
      // null and there is nothing to copy.
      if (data->bps) memcpy(grown, data->bps, sizeof(ras_bad_page_record) * static_cast<size_t>(data->count));
      kfree(data->bps);
      data->bps = grown;
      data->space_left = static_cast<int>(align) - data->count;
    }
    (void)zeduve_vram_mgr_reserve_range(&adev->mman.vram_mgr, bps[i].retired_page << 12, 4096);
    data->bps[data->count++] = bps[i];
    data->space_left--;
  }
  mutex_unlock(&con->recovery_lock);
  return r;
}

// Treats the first ras_num_recs entries of bps as already stored and appends only the rest. With
// 12 pages in memory and 10 in the table, entries 10 and 11 are written. New records must
// therefore go at the end of the array.
int zeduve_ras_save_bad_pages(zeduve_device* adev) {
  zeduve_ras* con = adev->ras;
  if (!con || !con->eh_data) return 0;
  zeduve_ras_eeprom_control* control = &con->eeprom_control;
  mutex_lock(&con->recovery_lock);
  const int have = con->eh_data->count;
  const int saved = static_cast<int>(control->ras_num_recs);
  int r = 0;
  if (have > saved) {
    if (zeduve_ras_eeprom_append(control, &con->eh_data->bps[saved], static_cast<u32>(have - saved))) {
      dev_err(adev->dev, "zeduve: Failed to save EEPROM table data!\n");
      r = -EIO;
    } else {
      dev_info(adev->dev, "zeduve: Saved %d pages to EEPROM table.\n", have - saved);
    }
  }
  mutex_unlock(&con->recovery_lock);
  return r;
}

// Sets up bad-page tracking and the recovery work, then loads the pages stored in the EEPROM. Only
// an exceeded bad-page limit makes it fail; other errors are logged and the device carries on
// without tracking.
int zeduve_ras_recovery_init(zeduve_device* adev) {
  zeduve_ras* con = adev->ras;
  if (!con) return 0;
  con->adev = adev;
  if (!adev->ras_enabled) return 0;
  con->eh_data = static_cast<ras_bad_page_data*>(kzalloc(sizeof(ras_bad_page_data), GFP_KERNEL));
  bool exceed = false;
  int r = 0;
  if (!con->eh_data) {
    r = -ENOMEM;
    goto out;
  }
  // The lock is set up before the work, and zeduve_ras_pre_fini relies on that: a non-null
  // recovery_work.func tells it that recovery_lock can be taken.
  mutex_init(&con->recovery_lock, "&con->recovery_lock");
  INIT_WORK(&con->recovery_work, recovery_work);
  adev->ras_in_recovery = 0;
  {
    u64 limit;
    // One bad page is allowed per 100 MB. A device with 16 GB gets 17179869184 / 104857600 = 163.
    // The result, like an explicit threshold, is capped at RAS_TABLE_MAX_RECORDS.
    if (zeduve_bad_page_threshold < 0) {
      limit = adev->real_vram_size / kThresholdUnit;
    } else {
      limit = static_cast<u64>(zeduve_bad_page_threshold);
    }
    con->bad_page_cnt_threshold = static_cast<u32>(limit < RAS_TABLE_MAX_RECORDS ? limit : RAS_TABLE_MAX_RECORDS);
  }
  // With an XGMI reset pending the EEPROM is left alone. The lock, the work and the threshold are
  // ready by now, but no stored pages are loaded in this call.
  if (adev->gmc.xgmi.pending_reset) return 0;

  // Zeda 20's power manager registers the SMU I2C adapter that reaches the
  // board EEPROM; on a device without one the RAS state registers it here,
  // for the table, and removes it at fini.
  if (adev->asic_type == CHIP_ZEDA20 && !adev->pm.smu_i2c.algo && !con->smu_i2c_registered)
    con->smu_i2c_registered = smu_v11_0_i2c_control_init(&adev->pm.smu_i2c) == 0;

  r = zeduve_ras_eeprom_init(&con->eeprom_control, &exceed);
  // Either outcome drops eh_data. They differ in the return value: exceed gives -EINVAL, a plain
  // read error gives 0.
  if (exceed || r) goto out;

  if (con->eeprom_control.checksum_bad) {
    // The records fail the checksum: they stay in the EEPROM for diagnosis
    // and are not reserved; pages found bad from now on are reserved but
    // not written over them.
    dev_warn(adev->dev, "zeduve: RAS table checksum mismatch: %d records left unloaded\n",
             static_cast<int>(con->eeprom_control.ras_num_recs));
    return 0;
  }
  if (con->eeprom_control.ras_num_recs && zeduve_bad_page_threshold != 0) {
    const u32 n = con->eeprom_control.ras_num_recs;
    auto* bps = static_cast<ras_bad_page_record*>(kcalloc(n, sizeof(ras_bad_page_record), GFP_KERNEL));
    if (!bps) {
      r = -ENOMEM;
      goto out;
    }
    // A failed read and a failed add both leave through out, which drops the tracking data. The
    // temporary array is freed first in either case.
    r = zeduve_ras_eeprom_read(&con->eeprom_control, bps, n);
    if (r)
      dev_err(adev->dev, "zeduve: Failed to load EEPROM table records!\n");
    else
      r = zeduve_ras_add_bad_pages(adev, bps, static_cast<int>(n));
    kfree(bps);
    if (r) goto out;
    tell_smu_bad_pages(adev, n);
  }
  return 0;

// With eh_data gone, the functions that add, save or list bad pages return early. The recovery
// work stays initialised, so resets can still be requested.
out:
  free_eh_data(con);
  dev_warn(adev->dev, "zeduve: Failed to initialize ras recovery! (%d)\n", r);
  return exceed ? -EINVAL : 0;
}

// ---- Error queries --------------------------------------------------------------

int zeduve_ras_query_error_status(zeduve_device* adev, ras_query_info* info) {
  // Collects new errors from the block's hooks, adds them to the object and hands back the running
  // totals. With 3 errors on record and 2 newly read, info receives 5.
  ras_block_object* obj = zeduve_ras_find_obj(adev, &info->head);
  if (!obj || info->head.block >= ZEDUVE_RAS_BLOCK__LAST) return -EINVAL;
  ras_error_counts err = {};
  switch (info->head.block) {
    case ZEDUVE_RAS_BLOCK__UMC:
      if (const zeduve_umc_ras_funcs* f = adev->umc.ras_funcs) {
        if (f->query_ras_error_count) f->query_ras_error_count(adev, &err);
        if (f->query_ras_error_address) f->query_ras_error_address(adev, &err);
      }
      break;
    case ZEDUVE_RAS_BLOCK__GFX:
      if (const zeduve_gfx_ras_funcs* f = adev->gfx.ras_funcs) {
        if (f->query_ras_error_count) (void)f->query_ras_error_count(adev, &err);
        if (f->query_ras_error_status) f->query_ras_error_status(adev);
      }
      break;
    case ZEDUVE_RAS_BLOCK__MMHUB:
      if (const zeduve_mmhub_ras_funcs* f = adev->mmhub.ras_funcs) {
        if (f->query_ras_error_count) f->query_ras_error_count(adev, &err);
        if (f->query_ras_error_status) f->query_ras_error_status(adev);
      }
      break;
    case ZEDUVE_RAS_BLOCK__PCIE_BIF:
      if (adev->nbio.ras_funcs && adev->nbio.ras_funcs->query_ras_error_count) {
        // The NBIO hook fills a structure of its own type, so its two counts are moved into the
        // common one by hand.
        ras_err_data e = {};
        adev->nbio.ras_funcs->query_ras_error_count(adev, &e);
        err.ue_count = e.ue_count;
        err.ce_count = e.ce_count;
      }
      break;
    case ZEDUVE_RAS_BLOCK__HDP:
      if (adev->hdp.ras_funcs && adev->hdp.ras_funcs->query_ras_error_count)
        adev->hdp.ras_funcs->query_ras_error_count(adev, &err);
      break;
    case ZEDUVE_RAS_BLOCK__XGMI_WAFL:
      if (auto* f = static_cast<const zeduve_xgmi_ras_funcs*>(adev->gmc.xgmi.ras))
        if (f->query_ras_error_count) (void)f->query_ras_error_count(adev, &err);
      break;
    case ZEDUVE_RAS_BLOCK__SDMA:
      // A device can have several SDMA instances; each is queried in turn with the same err, so
      // one object stands for the whole block.
      if (const zeduve_sdma_ras_funcs* f = zeduve_sdma_of(adev)->funcs)
        if (f->query_ras_error_count)
          for (u32 i = 0; i < zeduve_sdma_count(adev); i++) (void)f->query_ras_error_count(adev, i, &err);
      break;
    default:   // the others query nothing
      break;
  }
  // Totals live in the object and not in hardware, so they survive zeduve_ras_reset_error_status,
  // which only calls the block's reset hooks.
  obj->ue_count += static_cast<u32>(err.ue_count);
  obj->ce_count += static_cast<u32>(err.ce_count);
  info->ue_count = obj->ue_count;
  info->ce_count = obj->ce_count;
  const char* name = zeduve_ras_block_str(info->head.block);
  const zeduve_smuio_funcs* smuio = adev->smuio_funcs;
  // Both hooks must exist before the location is printed, since the message uses the two values
  // together.
  const bool socket = smuio && smuio->get_socket_id && smuio->get_die_id;
  // This call's count decides whether a line is printed, but the number shown is the object's
  // total. A query that finds nothing new stays silent.
  if (err.ce_count) {
    if (socket)
      dev_info(adev->dev,
               "zeduve: socket: %d, die: %d %ld correctable hardware errors detected in %s block, no user action is needed.\n",
               static_cast<int>(smuio->get_socket_id(adev)), static_cast<int>(smuio->get_die_id(adev)),
               static_cast<long>(obj->ce_count), name);
    else
      dev_info(adev->dev, "zeduve: %ld correctable hardware errors detected in %s block, no user action is needed.\n",
               static_cast<long>(obj->ce_count), name);
  }
  if (err.ue_count) {
    if (socket)
      dev_info(adev->dev, "zeduve: socket: %d, die: %d %ld uncorrectable hardware errors detected in %s block\n",
               static_cast<int>(smuio->get_socket_id(adev)), static_cast<int>(smuio->get_die_id(adev)),
               static_cast<long>(obj->ue_count), name);
    else
      dev_info(adev->dev, "zeduve: %ld uncorrectable hardware errors detected in %s block\n",
               static_cast<long>(obj->ue_count), name);
  }
  return 0;
}

// Sums the totals of the live objects. Either pointer may be null, and with both null no hardware
// is queried. The first failing block ends the walk, and the outputs are then left unwritten.
int zeduve_ras_query_error_count(zeduve_device* adev, unsigned long* ce_count, unsigned long* ue_count) {
  zeduve_ras* con = adev->ras;
  if (!adev->ras_enabled || !con) return -EOPNOTSUPP;
  if (!ce_count && !ue_count) return 0;
  unsigned long ce = 0, ue = 0;
  ras_block_object* obj;
  list_for_each_entry(obj, &con->head, node) {
    // The object's head is copied into info, so the lookup in zeduve_ras_query_error_status finds
    // this same object again.
    ras_query_info info = {.head = obj->head, .ue_count = 0, .ce_count = 0};
    const int r = zeduve_ras_query_error_status(adev, &info);
    if (r) return r;
    ce += info.ce_count;
    ue += info.ue_count;
  }
  if (ce_count) *ce_count = ce;
  if (ue_count) *ue_count = ue;
  return 0;
}

// Clears counters in the hardware for the four blocks below. Other enabled blocks return 0 with
// nothing done, while a disabled or out-of-range block gets -EINVAL.
int zeduve_ras_reset_error_status(zeduve_device* adev, u32 block) {
  if (!adev->ras || block >= ZEDUVE_RAS_BLOCK__LAST || !block_enabled(adev, block)) return -EINVAL;
  switch (block) {
    case ZEDUVE_RAS_BLOCK__GFX:
      if (const zeduve_gfx_ras_funcs* f = adev->gfx.ras_funcs) {
        if (f->reset_ras_error_count) f->reset_ras_error_count(adev);
        if (f->reset_ras_error_status) f->reset_ras_error_status(adev);
      }
      break;
    case ZEDUVE_RAS_BLOCK__MMHUB:
      if (const zeduve_mmhub_ras_funcs* f = adev->mmhub.ras_funcs) {
        if (f->reset_ras_error_count) f->reset_ras_error_count(adev);
        if (f->reset_ras_error_status) f->reset_ras_error_status(adev);
      }
      break;
    case ZEDUVE_RAS_BLOCK__HDP:
      if (adev->hdp.ras_funcs && adev->hdp.ras_funcs->reset_ras_error_count)
        adev->hdp.ras_funcs->reset_ras_error_count(adev);
      break;
    case ZEDUVE_RAS_BLOCK__SDMA:
      if (const zeduve_sdma_ras_funcs* f = zeduve_sdma_of(adev)->funcs)
        if (f->reset_ras_error_count) f->reset_ras_error_count(adev);
      break;
    default:
      break;
  }
  return 0;
}

// Goes straight to the hook without looking at adev->ras or the enabled mask, so it also works on
// a device without a RAS state.
void zeduve_ras_mmhub_reset_error_counts(zeduve_device* adev) {
  const zeduve_mmhub_ras_funcs* f = adev->mmhub.ras_funcs;
  if (f && f->reset_ras_error_count) f->reset_ras_error_count(adev);
}

namespace {

void counte_dw(work_struct* work) {
  auto* dw = container_of(work, delayed_work, work);
  // The work is nested twice, inside a delayed_work inside zeduve_ras, hence two container_of
  // steps. If the query fails, the cached counts keep their previous values.
  zeduve_ras* con = container_of(dw, zeduve_ras, ras_counte_delay_work);
  unsigned long ce = 0, ue = 0;
  if (!zeduve_ras_query_error_count(con->adev, &ce, &ue)) {
    con->ras_ce_count = static_cast<u32>(ce);
    con->ras_ue_count = static_cast<u32>(ue);
  }
}

}  // namespace

// ---- Interrupt rings -------------------------------------------------------------

namespace {

u32 ring_entry_size() {
  const u32 s = static_cast<u32>(sizeof(zeduve_iv_entry));
  // Entries larger than the minimum slot are rounded up to 16 bytes; if 40 bytes exceeded the
  // minimum, the slot would be (40 + 15) / 16 * 16 = 48.
  return s <= ZEDUVE_RAS_IH_ELEMENT_SIZE ? ZEDUVE_RAS_IH_ELEMENT_SIZE : (s + 15) / 16 * 16;
}

// Empties the ring in process context. Each entry is copied out with local interrupts off and its
// callback runs with them on again, so new entries can arrive while an old one is handled.
void ih_drain(work_struct* work) {
  ras_ih_data* data = container_of(work, ras_ih_data, ih_work);
  ras_block_object* obj = container_of(data, ras_block_object, ih);
  u32 lost;
  u32 flags;
  local_irq_save(flags);
  // Read and cleared in one step, so that overflows counted by a later dispatch are kept for the
  // next run.
  lost = data->overwritten;
  data->overwritten = 0;
  local_irq_restore(flags);
  if (lost)
    dev_warn(obj->adev->dev, "zeduve: RAS %s interrupt ring overflowed, %u entries lost\n",
             zeduve_ras_block_str(obj->head.block), lost);
  for (;;) {
    zeduve_iv_entry entry;
    local_irq_save(flags);
    // The ring uses a count because rptr equals wptr both when it is empty and when it is full.
    if (!data->pending) {
      local_irq_restore(flags);
      break;
    }
    memcpy(&entry, data->ring + data->rptr, sizeof(entry));
    data->rptr = (data->rptr + data->aligned_element_size) % data->ring_size;
    data->pending--;
    local_irq_restore(flags);
    ras_error_counts err = {};
    // Counts reach the object only if the callback returns 0. The entry itself is consumed either
    // way and is not retried.
    if (data->cb && data->cb(obj->adev, &err, &entry) == 0) {
      obj->ue_count += static_cast<u32>(err.ue_count);
      obj->ce_count += static_cast<u32>(err.ce_count);
    }
  }
}

// Takes one reference for the ring, creating the object if the block has none yet. That reference
// is given back by interrupt_remove_handler, or right here if the ring cannot be allocated.
int interrupt_add_handler(zeduve_device* adev, ras_ih_info* info) {
  ras_block_object* obj = zeduve_ras_find_obj(adev, &info->head);
  if (!obj) {
    obj = create_obj(adev, &info->head);
    if (!obj) return -EINVAL;
  } else {
    get_obj(obj);
  }
  ras_ih_data* data = &obj->ih;
  *data = {};
  data->element_size = ring_entry_size();
  data->aligned_element_size = data->element_size;
  // 64 entries: the ring is sized in whole entries.
  data->ring_size = ZEDUVE_RAS_IH_RING_SIZE / ZEDUVE_RAS_IH_ELEMENT_SIZE * data->aligned_element_size;
  data->cb = info->cb;
  INIT_WORK(&data->ih_work, ih_drain);
  data->ring = static_cast<u8*>(kzalloc(data->ring_size, GFP_KERNEL));
  if (!data->ring) {
    put_obj(obj);
    return -ENOMEM;
  }
  // Set last: zeduve_ras_interrupt_dispatch ignores the block until the ring, the sizes and the
  // work are all in place.
  data->inuse = true;
  return 0;
}

int interrupt_remove_handler(zeduve_device* adev, ras_ih_info* info) {
  ras_block_object* obj = zeduve_ras_find_obj(adev, &info->head);
  if (!obj) return -EINVAL;
  ras_ih_data* data = &obj->ih;
  if (!data->inuse) return 0;
  // Waits for a running drain to finish, since ih_drain reads the ring that is freed next.
  cancel_work_sync(&data->ih_work);
  kfree(data->ring);
  *data = {};
  // Comes after the ring data is cleared, because the object may leave the list with this
  // reference.
  put_obj(obj);
  return 0;
}

}  // namespace

// The interrupt side of the ring: stores the entry and leaves the callback to ih_drain. A block
// without an object gives -EINVAL, one without a ring drops the entry and returns 0.
int zeduve_ras_interrupt_dispatch(zeduve_device* adev, u32 block, zeduve_iv_entry* entry) {
  const zeduve_ras_block_if head = {.block = block, .type = 0, .sub_block_index = 0, .name = {}};
  ras_block_object* obj = zeduve_ras_find_obj(adev, &head);
  if (!obj) return -EINVAL;
  ras_ih_data* data = &obj->ih;
  if (!data->inuse) return 0;
  u32 flags;
  local_irq_save(flags);
  memcpy(data->ring + data->wptr, entry, sizeof(*entry));
  data->wptr = (data->wptr + data->aligned_element_size) % data->ring_size;
  // When all 64 slots are unread, wptr and rptr coincide. With both at slot 0, the new entry
  // replaces the oldest one there, both pointers move to slot 1 and pending stays at 64.
  const u32 entries = data->ring_size / data->aligned_element_size;
  if (data->pending == entries) {
    // The oldest unread entry was overwritten: count it, keep the newest.
    data->overwritten++;
    data->rptr = data->wptr;
  } else {
    data->pending++;
  }
  local_irq_restore(flags);
  // Queued for each entry. As ih_drain runs until pending is 0, one run can serve several
  // dispatches and a later run may find nothing.
  schedule_work(&data->ih_work);
  return 0;
}

// ---- Block hooks ----------------------------------------------------------------

namespace {

long err_count_reader(ras_block_object* obj, char* buf, size_t size, u64 pos) {
  zeduve_device* adev = obj->adev;
  // A non-zero position reads as end of file, so the text is delivered in a single read. Until
  // error_query_ready is set the node is empty and the hardware is not queried.
  if (!adev->ras || !adev->ras->error_query_ready || pos) return 0;
  ras_query_info info = {.head = obj->head, .ue_count = 0, .ce_count = 0};
  if (zeduve_ras_query_error_status(adev, &info)) return -EINVAL;
  // On this chip the hardware counters are cleared after each read. The totals printed below are
  // unaffected, since they come from the object.
  if (adev->asic_type == CHIP_DERARERIZ && zeduve_ras_reset_error_status(adev, info.head.block))
    DRM_WARN("Failed to reset error counter and error status\n");
  const int n = snprintf(buf, size, "ue: %u\nce: %u\n", info.ue_count, info.ce_count);
  return n < 0 ? 0 : (static_cast<size_t>(n) < size ? n : static_cast<long>(size));
}

// Needs a live object, so the feature has to be enabled first; a second node for the same block is
// refused. The node holds its own reference until remove_node.
int create_node(zeduve_device* adev, ras_fs_info* fs) {
  ras_block_object* obj = zeduve_ras_find_obj(adev, &fs->head);
  if (!obj || obj->fs.inuse) return -EINVAL;
  get_obj(obj);
  memcpy(obj->fs.name, fs->sysfs_name, sizeof(obj->fs.name));
  obj->fs.name[sizeof(obj->fs.name) - 1] = '\0';
  obj->fs.mode = 0444;
  obj->fs.read = err_count_reader;
  obj->fs.inuse = true;
  return 0;
}

int remove_node(zeduve_device* adev, zeduve_ras_block_if* head) {
  ras_block_object* obj = zeduve_ras_find_obj(adev, head);
  if (!obj || !obj->fs.inuse) return -EINVAL;
  // Clearing fs also clears inuse, so a repeated removal returns -EINVAL and cannot drop the
  // reference twice.
  obj->fs = {};
  put_obj(obj);
  return 0;
}

}  // namespace

// Brings up one block in the order feature, interrupt ring, node, and undoes the completed steps
// if a later one fails. The feature comes first because it creates the object the node depends on.
int zeduve_ras_block_late_init(zeduve_device* adev, zeduve_ras_block_if* ras_block, ras_fs_info* fs_info,
                               ras_ih_info* ih_info) {
  zeduve_ras* con = adev->ras;
  // For an unsupported block the disable request still goes out and its result is ignored, so the
  // block's own initialisation continues. Without a RAS state the request returns -EINVAL at once.
  if (!con || ras_block->block >= ZEDUVE_RAS_BLOCK__LAST || !block_enabled(adev, ras_block->block)) {
    (void)zeduve_ras_feature_enable_on_boot(adev, ras_block, false);
    return 0;
  }
  const bool resume = adev->in_suspend || adev->in_gpu_reset;
  int r = zeduve_ras_feature_enable_on_boot(adev, ras_block, true);
  if (r) {
    // The firmware asks for a reset before the feature can be used. The flag is remembered and 0
    // is returned; zeduve_ras_resume later turns it into a recovery request.
    if (r == -EAGAIN) {
      con->flags |= ZEDUVE_RAS_FLAG_INIT_NEED_RESET;
      return 0;
    }
    // On resume the ring and node from the first initialisation still exist, so a failed enable
    // has to tear them down here. On first boot there is nothing yet to remove.
    if (resume) {
      remove_node(adev, ras_block);
      if (ih_info->cb) interrupt_remove_handler(adev, ih_info);
      zeduve_ras_feature_enable(adev, ras_block, false);
    }
    return r;
  }
  // On devices connected to the CPU the counters are read and then cleared, so errors from before
  // this point are added to the totals first. Failures only cause a warning.
  if (adev->gmc.xgmi.connected_to_cpu) {
    ras_query_info info = {.head = *ras_block, .ue_count = 0, .ce_count = 0};
    if (zeduve_ras_query_error_status(adev, &info)) DRM_WARN("RAS init harvest failure\n");
    if (zeduve_ras_reset_error_status(adev, ras_block->block)) DRM_WARN("RAS init harvest reset failure\n");
  }
  // The ring and the node were kept over suspend or reset; adding them again would reset the ring
  // and take extra references.
  if (resume) return 0;
  if (ih_info->cb) {
    r = interrupt_add_handler(adev, ih_info);
    if (r) {
      zeduve_ras_feature_enable(adev, ras_block, false);
      return r;
    }
  }
  r = create_node(adev, fs_info);
  if (r) {
    if (ih_info->cb) interrupt_remove_handler(adev, ih_info);
    zeduve_ras_feature_enable(adev, ras_block, false);
    return r;
  }
  unsigned long ce = 0, ue = 0;
  if (!zeduve_ras_query_error_count(adev, &ce, &ue)) {
    con->ras_ce_count = static_cast<u32>(ce);
    con->ras_ue_count = static_cast<u32>(ue);
  }
  return 0;
}

// Gives back the node's, the ring's and the feature's references, after which the object can leave
// the list. Results are ignored, so it also works on a block that was only partly set up.
void zeduve_ras_block_late_fini(zeduve_device* adev, zeduve_ras_block_if* ras_block, ras_ih_info* ih_info) {
  if (!ras_block || !ih_info) return;
  remove_node(adev, ras_block);
  if (ih_info->cb) interrupt_remove_handler(adev, ih_info);
  zeduve_ras_feature_enable(adev, ras_block, false);
}

// Common late init for a block that keeps its descriptor in *slot. The descriptor is allocated on
// first use and reused on resume; afterwards *slot is non-null only if the block is enabled.
int zeduve_ras_late_init_family(zeduve_device* adev, zeduve_ras_block_if** slot, u32 block, const char* node_name,
                                ras_ih_cb cb, bool* enabled) {
  *enabled = false;
  if (!*slot) {
    *slot = static_cast<zeduve_ras_block_if*>(kzalloc(sizeof(zeduve_ras_block_if), GFP_KERNEL));
    if (!*slot) return -ENOMEM;
    (*slot)->block = block;
    (*slot)->type = ZEDUVE_RAS_ERROR__MULTI_UNCORRECTABLE;
    (*slot)->sub_block_index = 0;
  }
  ras_fs_info fs = {.head = **slot, .sysfs_name = {}};
  strscpy(fs.sysfs_name, node_name, sizeof(fs.sysfs_name));
  ras_ih_info ih = {.head = **slot, .cb = cb};
  const int r = zeduve_ras_block_late_init(adev, *slot, &fs, &ih);
  // zeduve_ras_block_late_init also returns 0 for a disabled block, so the mask is checked as
  // well. In that case the descriptor is freed and 0 is still returned.
  if (!r && adev->ras && block_enabled(adev, block)) {
    *enabled = true;
    return 0;
  }
  kfree(*slot);
  *slot = nullptr;
  return r;
}

void zeduve_ras_late_fini_family(zeduve_device* adev, zeduve_ras_block_if** slot) {
  if (!*slot) return;
  // With a null callback zeduve_ras_block_late_fini leaves the interrupt ring alone.
  // zeduve_ras_fini removes the rings that are still in use.
  ras_ih_info ih = {.head = **slot, .cb = nullptr};
  zeduve_ras_block_late_fini(adev, *slot, &ih);
  kfree(*slot);
  *slot = nullptr;
}

// ---- Recovery -----------------------------------------------------------------

namespace {


// Runs the queries for their side effects: the counts land in the objects and the log, while the
// local info is discarded.
void query_device_objects(zeduve_device* adev) {
  zeduve_ras* con = adev->ras;
  if (!con) return;
  ras_block_object* obj;
  static constexpr u32 kFirst[] = {ZEDUVE_RAS_BLOCK__GFX, ZEDUVE_RAS_BLOCK__MMHUB};
  for (u32 block : kFirst) {
    if (!alive(&con->objs[block])) continue;
    ras_query_info info = {.head = con->objs[block].head, .ue_count = 0, .ce_count = 0};
    (void)zeduve_ras_query_error_status(adev, &info);
  }
  list_for_each_entry(obj, &con->head, node) {
    if (obj->head.block == ZEDUVE_RAS_BLOCK__PCIE_BIF) continue;
    ras_query_info info = {.head = obj->head, .ue_count = 0, .ce_count = 0};
    (void)zeduve_ras_query_error_status(adev, &info);
  }
}

// Records the errors before the reset, and skips that step when disable_ras_err_cnt_harvest is
// set.
void recovery_work(work_struct* work) {
  zeduve_ras* con = container_of(work, zeduve_ras, recovery_work);
  zeduve_device* adev = con->adev;
  if (!con->disable_ras_err_cnt_harvest) {
    // A hive of more than one node is visited through its device list once
    // hives exist; alone, the device itself.
    query_device_objects(adev);
  }
  if (zeduve_device_should_recover_gpu(adev)) (void)zeduve_device_gpu_recover(adev, nullptr);
  u32 flags;
  local_irq_save(flags);
  // Cleared only after the reset has returned, so requests raised during recovery are dropped and
  // do not queue another one.
  adev->ras_in_recovery = 0;
  local_irq_restore(flags);
}

}  // namespace

void zeduve_ras_global_ras_isr(zeduve_device* adev) {
  // Uses local masks, so the handler decides from the hardware's ability and does not change
  // adev's masks or depend on RAS being enabled.
  u32 hw = 0, sup = 0;
  zeduve_ras_check_supported(adev, &hw, &sup);
  if (!hw) return;
  // The exchange lets only the first interrupt through. Later ones, from any device, do nothing
  // until zeduve_ras_intr_cleared resets the flag.
  if (__atomic_exchange_n(&ras_intr_seen, 1, __ATOMIC_ACQ_REL) == 0) {
    dev_info(adev->dev, "zeduve: uncorrectable hardware error(ERREVENT_ATHUB_INTERRUPT) detected!\n");
    zeduve_ras_request_recovery(adev);
  }
}

bool zeduve_ras_edc_harvest_persistent(zeduve_device* adev) { return adev->gmc.xgmi.connected_to_cpu; }
bool zeduve_ras_persistent_edc_harvesting_supported(zeduve_device* adev) {
  return zeduve_ras_edc_harvest_persistent(adev);
}

namespace {
int reset_method_of(zeduve_device* adev) {
  // Returns -1 when the device offers no way to ask for its reset method.
  return adev->asic_funcs && adev->asic_funcs->reset_method ? adev->asic_funcs->reset_method(adev) : -1;
}
}  // namespace

bool zeduve_ras_need_emergency_restart(zeduve_device* adev) {
  // All four conditions must hold, and the firmware bound is inclusive: version 0x283400
  // qualifies, 0x283401 does not.
  return adev->asic_type == CHIP_ZEDA20 && adev->pm.fw_version <= 0x283400 &&
         reset_method_of(adev) != ZEDUVE_RESET_METHOD_BACO && zeduve_ras_intr_triggered();
}

int zeduve_ras_request_reset_on_boot(zeduve_device* adev, u32) {
  if (!adev->ras) return -EINVAL;
  // Only marks the wish. The reset is requested when zeduve_ras_resume next runs and finds the
  // flag.
  adev->ras->flags |= ZEDUVE_RAS_FLAG_INIT_NEED_RESET;
  return 0;
}

// Requires a live object, so errors can be injected only into a block whose RAS state is set up.
// Blocks without an injection path get -EINVAL.
int zeduve_ras_error_inject(zeduve_device* adev, ras_inject_info* info) {
  if (!zeduve_ras_find_obj(adev, &info->head)) return -EINVAL;
  struct {
    // Four 32-bit words and two 64-bit values make 16 + 16 = 32 bytes. The explicit pad keeps
    // address on an 8-byte boundary and sends a defined zero.
    u32 block_id, inject_error_type, sub_block_index, pad;
    u64 address, value;
  } in = {ta_block(info->head.block), ta_error_type(info->head.type), info->head.sub_block_index, 0, info->address,
          info->value};
  static_assert(sizeof(in) == TA_RAS_INJECT_BYTES);
  int r;
  switch (info->head.block) {
    case ZEDUVE_RAS_BLOCK__GFX:
      // The GFX block maps its sub-block and calls the security processor itself.
      if (!adev->gfx.ras_funcs || !adev->gfx.ras_funcs->ras_error_inject) {
        dev_info(adev->dev, "zeduve: %s error injection is not supported yet\n", zeduve_ras_block_str(info->head.block));
        return -EINVAL;
      }
      r = adev->gfx.ras_funcs->ras_error_inject(adev, info);
      break;
    case ZEDUVE_RAS_BLOCK__UMC:
    case ZEDUVE_RAS_BLOCK__SDMA:
    case ZEDUVE_RAS_BLOCK__MMHUB:
    case ZEDUVE_RAS_BLOCK__PCIE_BIF:
      r = psp_ras_trigger_error(&adev->psp, &in);
      break;
    default:
      dev_info(adev->dev, "zeduve: %s error injection is not supported yet\n", zeduve_ras_block_str(info->head.block));
      return -EINVAL;
  }
  if (r) dev_err(adev->dev, "zeduve: ras inject %s failed %d\n", zeduve_ras_block_str(info->head.block), r);
  return r;
}

// ---- Life cycle -----------------------------------------------------------------

void zeduve_release_ras_context(zeduve_device* adev) {
  zeduve_ras* con = adev->ras;
  if (!con) return;
  // Matches only the bare state zeduve_ras_init leaves on Zeda 20 with RAS disabled. Other states
  // are released by zeduve_ras_fini.
  if (!adev->ras_enabled && (con->features & (1u << ZEDUVE_RAS_BLOCK__GFX))) {
    con->features &= ~(1u << ZEDUVE_RAS_BLOCK__GFX);
    release_state(adev);
  }
}

// Rebuilds the software state after the blocks have resumed, then acts on a reset request noted
// during their late init.
void zeduve_ras_resume(zeduve_device* adev) {
  zeduve_ras* con = adev->ras;
  if (!adev->ras_enabled || !con) {
    zeduve_release_ras_context(adev);
    return;
  }
  if (con->flags & ZEDUVE_RAS_FLAG_INIT_BY_VBIOS) {
    for (u32 b = 0; b < ZEDUVE_RAS_BLOCK__LAST; ++b) {
      const zeduve_ras_block_if head = {.block = b, .type = 0, .sub_block_index = 0, .name = {}};
      // Brings each block's bit and object in line with ras_enabled without sending commands.
      // Blocks already in the right state return 0 unchanged.
      if (zeduve_ras_feature_set_object(adev, &head, block_enabled(adev, b))) break;
    }
    for (ras_block_object& obj : con->objs) {
      if (!alive(&obj) || block_enabled(adev, obj.head.block)) continue;
      zeduve_ras_feature_enable(adev, &obj.head, false);
      WARN_ON(alive(&obj));
    }
  }
  if (con->flags & ZEDUVE_RAS_FLAG_INIT_NEED_RESET) {
    // Cleared before the request so that one noted need leads to one recovery. The features are
    // dropped in software only, without commands, ahead of the reset.
    con->flags &= ~ZEDUVE_RAS_FLAG_INIT_NEED_RESET;
    zeduve_ras_disable_all_features(adev, true);
    zeduve_ras_request_recovery(adev);
  }
}

void zeduve_ras_suspend(zeduve_device* adev) {
  if (!adev->ras_enabled || !adev->ras) return;
  // The first pass disables through the firmware and stops at a failure. If bits remain, the
  // second pass clears them in software so that resume starts from an empty mask.
  if (zeduve_ras_disable_all_features(adev, false)) zeduve_ras_disable_all_features(adev, true);
}

// Stops recovery before the rest of RAS is taken down. The work is cancelled before the bad-page
// data is freed.
void zeduve_ras_pre_fini(zeduve_device* adev) {
  zeduve_ras* con = adev->ras;
  if (!adev->ras_enabled || !con) return;
  zeduve_ras_disable_all_features(adev, false);
  // A non-null func shows that zeduve_ras_recovery_init got as far as initialising the work, and
  // so the lock too. Otherwise there is neither to touch.
  if (con->recovery_work.func) {
    cancel_work_sync(&con->recovery_work);
    mutex_lock(&con->recovery_lock);
    free_eh_data(con);
    mutex_unlock(&con->recovery_lock);
  }
}

int zeduve_ras_fini(zeduve_device* adev) {
  zeduve_ras* con = adev->ras;
  if (!adev->ras_enabled || !con) return 0;
  for (ras_block_object& obj : con->objs) {
    if (!alive(&obj)) continue;
    if (obj.fs.inuse) remove_node(adev, &obj.head);
    // Liveness is checked again because removing the node may have dropped the last reference.
    if (alive(&obj) && obj.ih.inuse) {
      ras_ih_info ih = {.head = obj.head, .cb = obj.ih.cb};
      interrupt_remove_handler(adev, &ih);
    }
  }
  // Features should be off after zeduve_ras_pre_fini. Leftover bits are reported and cleared in
  // software, without commands.
  if (con->features) {
    WARN(true, "Feature mask is not cleared");
    zeduve_ras_disable_all_features(adev, true);
  }
  // Must come before release_state, since counte_dw reaches the state through the work embedded in
  // it.
  cancel_delayed_work_sync(&con->ras_counte_delay_work);
  free_eh_data(con);
  // Only an adapter registered by zeduve_ras_recovery_init is removed; one from the power manager
  // is left alone. Zeroing it clears algo, so a later initialisation registers it again.
  if (con->smu_i2c_registered) {
    smu_v11_0_i2c_control_fini(&adev->pm.smu_i2c);
    memset(static_cast<void*>(&adev->pm.smu_i2c), 0, sizeof(adev->pm.smu_i2c));
  }
  release_state(adev);
  return 0;
}

// ---- Node readers -----------------------------------------------------------------

long zeduve_ras_features_read(zeduve_device* adev, char* buf, size_t size) {
  if (!adev->ras) return 0;
  // Output is limited to 4096 bytes. If the text does not fit, snprintf reports the full length,
  // so cap - 1 is returned to leave out the terminator; a zero-sized buffer gives 0.
  const size_t cap = size < 4096 ? size : 4096;
  const int n = snprintf(buf, cap, "feature mask: 0x%x\n", adev->ras->features);
  return n < 0 ? 0 : (static_cast<size_t>(n) < cap ? n : static_cast<long>(cap ? cap - 1 : 0));
}

long zeduve_ras_badpages_read(zeduve_device* adev, char* buf, size_t size, u64 pos) {
  zeduve_ras* con = adev->ras;
  if (!con || !con->eh_data) return 0;
  // Each record prints as exactly 28 characters: 10 + 3 + 10 + 3 + 1 and the newline. The fixed
  // width turns a file position into a record index by division, so the format and this constant
  // must change together.
  constexpr u32 kLine = 28;
  mutex_lock(&con->recovery_lock);
  const u64 total = u64{kLine} * static_cast<u64>(con->eh_data->count);
  long done = 0;
  // Starts at the record that contains pos. For pos 30, at is 28 and from is 2, so output begins
  // with the third character of record 1. Reads can therefore stop and continue in the middle of a
  // line.
  for (u64 at = pos - pos % kLine; at < total && static_cast<size_t>(done) < size; at += kLine) {
    const ras_bad_page_record& r = con->eh_data->bps[at / kLine];
    const int st = zeduve_vram_mgr_query_page_status(&adev->mman.vram_mgr, r.retired_page);
    // The letter comes from the VRAM manager's answer: P for -EBUSY, F for -ENOENT and R for any
    // other result.
    const char* status = st == -EBUSY ? "P" : st == -ENOENT ? "F" : "R";
    char line[kLine + 1];
    snprintf(line, sizeof(line), "0x%08x : 0x%08x : %1s\n", static_cast<u32>(r.retired_page), 4096u, status);
    const u64 from = at < pos ? pos - at : 0;
    for (u64 i = from; i < kLine && static_cast<size_t>(done) < size; ++i) buf[done++] = line[i];
  }
  mutex_unlock(&con->recovery_lock);
  return done;
}

}  // namespace orv
