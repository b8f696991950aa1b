// DisplayID sections inside EDID extension blocks: finding the extensions,
// checking each section's length and checksum, and walking its data blocks.
#include "drivers/gpu/drm/drm_edid_internal.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

const u8* drm_edid_find_extension(const edid* e, int tag, int* ext_index) {
  if (!e || e->extensions == 0) return nullptr;
  for (int i = *ext_index; i < e->extensions; i++) {
    const u8* block = edid_bytes(e) + (i + 1) * EDID_LENGTH;
    if (block[0] == tag) {
      *ext_index = i + 1;
      return block;
    }
  }
  return nullptr;
}

void displayid_iter_begin(const edid* e, displayid_iter* iter) {
  memset(iter, 0, sizeof(*iter));
  iter->drm_edid = e;
}

void displayid_iter_end(displayid_iter* iter) { memset(iter, 0, sizeof(*iter)); }

namespace {

// The data block at idx lies whole inside the section's used length.
const displayid_block* block_at(const displayid_iter* iter, int idx) {
  if (idx + static_cast<int>(sizeof(displayid_block)) > iter->length) return nullptr;
  auto* block = reinterpret_cast<const displayid_block*>(iter->section + idx);
  if (idx + static_cast<int>(sizeof(displayid_block)) + block->num_bytes > iter->length) return nullptr;
  return block;
}

// Checks the section of a DisplayID extension: its length fits the block and
// its header, payload and checksum sum to 0.  -22 otherwise.
int validate_section(const u8* ext) {
  int payload = ext[2];
  DRM_DEBUG_KMS("base revision 0x%x, length %d, %d %d\n", ext[1], payload, ext[3], ext[4]);
  if (5 + payload > 126) return -22;
  u8 sum = 0;
  for (int i = 1; i <= 5 + payload; i++) sum = static_cast<u8>(sum + ext[i]);
  if (sum) {
    printk(KERN_NOTICE "[drm] DisplayID checksum invalid, remainder is %d\n", sum);
    return -22;
  }
  return 0;
}

}  // namespace

const displayid_block* displayid_iter_next(displayid_iter* iter) {
  if (!iter->drm_edid) return nullptr;

  if (iter->section) {
    const displayid_block* cur = block_at(iter, iter->idx);
    if (WARN_ON(!cur)) {
      iter->section = nullptr;
      iter->drm_edid = nullptr;
      return nullptr;
    }
    iter->idx += static_cast<int>(sizeof(displayid_block)) + cur->num_bytes;
    if (const displayid_block* next = block_at(iter, iter->idx)) return next;
  }

  for (;;) {
    iter->section = drm_edid_find_extension(iter->drm_edid, DISPLAYID_EXT, &iter->ext_index);
    if (!iter->section) {
      iter->drm_edid = nullptr;
      return nullptr;
    }
    if (validate_section(iter->section)) {
      // A broken section ends the walk; later extensions are not searched.
      iter->section = nullptr;
      iter->drm_edid = nullptr;
      return nullptr;
    }
    iter->length = 5 + iter->section[2];
    iter->idx = 5;
    if (const displayid_block* first = block_at(iter, iter->idx)) return first;
  }
}

}  // namespace orv
