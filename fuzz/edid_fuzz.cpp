// Arbitrary EDIDs from a display: reading, checking and repairing never read
// a block past its end, and what the reader returns is a whole EDID whose
// every block passes the block check.
//
// Input: the display's bytes.  Block b is read from offset b * 128, wrapping
// round the input, so short inputs still give EDIDs of up to 256 blocks; when
// the first byte is 0xEE the display fails reads of the block named by the
// second byte.  When the last byte has bit 0 set the first block gets the
// right header, and with bit 1 set every whole block gets its checksum, so
// the deeper paths are reached from random bytes.
//
// A whole EDID the reader returns then goes through every parser: the mode
// list, the sink information and ELD, audio, tiles and the DisplayID walk.
// The EDID sits in a block of exactly its size, so any read past its last
// block is an overrun the address checker reports.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/slab.h"

namespace orv {
// What the EDID code calls beyond the fuzzing stand-ins.
void* krealloc(const void* p, size_t size, gfp_t) { return realloc(const_cast<void*>(p), size ? size : 1); }
void* kzalloc(size_t size, gfp_t) { return calloc(1, size ? size : 1); }
void* kcalloc(size_t n, size_t size, gfp_t) { return calloc(n ? n : 1, size ? size : 1); }
void* kmemdup(const void* src, size_t len, gfp_t) {
  void* p = malloc(len ? len : 1);
  if (p) memcpy(p, src, len);
  return p;
}
void drm_print_error(const char*, ...) {}
int printk(const char*, ...) { return 0; }
void dev_printk(const char*, const device*, const char*, ...) {}
constinit u32 drm_debug_mask = DRM_UT_KMS | DRM_UT_CORE;  // every debug path runs
void drm_print_debug(u32, const char*, ...) {}
// Tile groups: one group with its topology, reference counts ignored (the
// mode configuration is not linked in).
drm_tile_group fuzz_tile_group;
drm_tile_group* drm_tile_group_get(drm_device*, const u8 topology[9]) {
  return memcmp(fuzz_tile_group.group_data, topology, 9) == 0 ? &fuzz_tile_group : nullptr;
}
drm_tile_group* drm_tile_group_create(drm_device*, const u8 topology[9]) {
  memcpy(fuzz_tile_group.group_data, topology, 9);
  return &fuzz_tile_group;
}
void drm_tile_group_put(drm_device*, drm_tile_group*) {}
}  // namespace orv

namespace {

struct Display {
  const uint8_t* data;
  size_t size;
  int fail_block;
};

int read_block(void* p, orv::u8* buf, unsigned int block, size_t len) {
  auto* d = static_cast<Display*>(p);
  if (static_cast<int>(block) == d->fail_block) return -1;
  size_t off = static_cast<size_t>(block) * orv::EDID_LENGTH;
  for (size_t i = 0; i < len; i++) buf[i] = d->data[(off + i) % d->size];
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t* bytes = static_cast<uint8_t*>(malloc(size));
  memcpy(bytes, data, size);
  uint8_t mode = data[size - 1];
  if (size >= 128 && (mode & 1)) {
    static const uint8_t header[8] = {0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0};
    memcpy(bytes, header, 8);
  }
  if (mode & 2) {
    for (size_t off = 0; off + 128 <= size; off += 128) {
      uint8_t sum = 0;
      for (int i = 0; i < 127; i++) sum = static_cast<uint8_t>(sum + bytes[off + i]);
      bytes[off + 127] = static_cast<uint8_t>(256 - sum);
    }
  }
  Display d{bytes, size, size >= 2 && data[0] == 0xee ? data[1] : -1};
  orv::drm_connector conn{};
  static char conn_name[] = "fuzz";
  conn.name = conn_name;
  orv::edid* e = orv::drm_edid_read_blocks(&conn, read_block, &d);
  free(bytes);
  if (!e) return 0;
  // A whole EDID: every block passes (the checks read exactly the blocks the
  // count names, so a short buffer shows as an overrun).
  auto* raw = reinterpret_cast<orv::u8*>(e);
  for (int i = 0; i <= e->extensions; i++)
    if (!orv::drm_edid_block_valid(raw + i * orv::EDID_LENGTH, i, false, nullptr)) abort();
  (void)orv::drm_edid_is_valid(e);
  (void)orv::drm_edid_get_quirks(e);
  orv::edid* copy = orv::drm_edid_duplicate(e);
  if (!copy || !orv::drm_edid_equal(e, copy)) abort();
  orv::kfree(copy);

  // Every parser over the EDID (a new block of exactly its size).
  orv::drm_device dev{};
  // The parsers assert that the mode-configuration mutex is held.  This
  // target runs without the runtime's threads, so the mutex is marked as
  // owned by a placeholder record instead of being locked.
  alignas(8) static unsigned char owner_placeholder[8];
  dev.mode_config.mutex.owner = reinterpret_cast<orv::task_record*>(owner_placeholder);
  conn.dev = &dev;
  conn.connector_type = data[0] & 1 ? orv::DRM_MODE_CONNECTOR_DisplayPort : orv::DRM_MODE_CONNECTOR_HDMIA;
  orv::INIT_LIST_HEAD(&conn.modes);
  orv::INIT_LIST_HEAD(&conn.probed_modes);
  (void)orv::drm_edid_add_modes(&conn, e);
  orv::drm_edid_read_tile_info(&conn, e);
  orv::drm_cea_sad* sads = nullptr;
  if (orv::drm_edid_read_sads(e, &sads) > 0) orv::kfree(sads);
  orv::u8* sadb = nullptr;
  if (orv::drm_edid_read_speaker_allocation(e, &sadb) > 0) orv::kfree(sadb);
  (void)orv::drm_edid_has_monitor_audio(e);
  (void)orv::drm_edid_is_hdmi_monitor(e);
  char name[14];
  orv::drm_edid_get_monitor_name(e, name, sizeof(name));
  orv::drm_display_mode* m;
  orv::drm_display_mode* t;
  list_for_each_entry(m, &conn.probed_modes, head) {
    (void)orv::drm_av_sync_delay(&conn, m);
    (void)orv::drm_mode_validate_420(m, &conn);
  }
  list_for_each_entry_safe(m, t, &conn.probed_modes, head) {
    orv::list_del(&m->head);
    orv::drm_mode_destroy(&dev, m);
  }
  orv::kfree(e);
  return 0;
}
