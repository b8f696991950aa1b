// EDID reading and validation: the block reading loop with its retries, the
// block checks (header repair, checksums, version), dropping extension
// blocks that stay bad, the report of a broken EDID, and the utilities.
#include "include/drm/drm_edid.h"
#include "include/drm/drm_property.h"

#include "include/drm/drm_connector.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/string_helpers.h"

namespace orv {

// "orvdrm.edid_fixup": how many of the 8 header bytes must be right for the
// header to be rewritten.
constinit int drm_edid_fixup = 6;

namespace {

constexpr u8 kEdidHeader[8] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};

// Gives the value byte 127 must hold for the whole block to add up to 0 modulo 256. If the first
// 127 bytes add up to 0x10 the result is 0xf0; a sum of 0 gives 256, which the cast turns into 0.
u8 block_checksum(const u8* block) {
  u8 sum = 0;
  for (int i = 0; i < EDID_LENGTH - 1; i++) sum = static_cast<u8>(sum + block[i]);
  return static_cast<u8>(256 - sum);
}

bool block_all_zero(const u8* block) {
  for (int i = 0; i < EDID_LENGTH; i++)
    if (block[i]) return false;
  return true;
}

}  // namespace

int drm_edid_header_score(const u8* block) {
  int score = 0;
  for (int i = 0; i < 8; i++)
    if (block[i] == kEdidHeader[i]) score++;
  return score;
}

// The block is writable because a header can be repaired in place; pass a copy to keep the raw
// bytes. When edid_corrupt is given, a perfect base header clears it and a header or checksum
// fault sets it, even where the block is then accepted.
bool drm_edid_block_valid(u8* block, int block_num, bool print_bad_edid, bool* edid_corrupt) {
  if (WARN_ON(!block)) return false;
  // An out-of-range setting is overwritten with 6 for later calls too. At 8 no header is repaired,
  // since a score of 8 is already perfect.
  if (drm_edid_fixup < 0 || drm_edid_fixup > 8) drm_edid_fixup = 6;

  bool bad = false;
  if (block_num == 0) {
    int score = drm_edid_header_score(block);
    if (score == 8) {
      if (edid_corrupt) *edid_corrupt = false;
    } else if (score >= drm_edid_fixup) {
      if (edid_corrupt) *edid_corrupt = true;
      DRM_DEBUG("Fixing EDID header, your hardware may be failing\n");
      // Repairing before the checksum test lets a block pass when the header bytes were its only
      // damage.
      memcpy(block, kEdidHeader, sizeof(kEdidHeader));
    } else {
      if (edid_corrupt) *edid_corrupt = true;
      bad = true;
    }
  }

  if (!bad) {
    u8 expected = block_checksum(block);
    if (block[EDID_LENGTH - 1] != expected) {
      if (edid_corrupt) *edid_corrupt = true;
      if (block[0] == CEA_EXT) {
        DRM_DEBUG("EDID checksum is invalid, remainder is %d\n", expected);
        DRM_DEBUG("Assuming a KVM switch modified the CEA block but left the original checksum\n");
      } else {
        if (print_bad_edid) printk(KERN_NOTICE "[drm] EDID checksum is invalid, remainder is %d\n", expected);
        bad = true;
      }
    }
  }

  // Byte 0 is zero in a base block. An extension of all zeroes also comes here: its checksum
  // matches, and version 0 rejects it.
  if (!bad && block[0] == 0x00) {
    const edid* base = reinterpret_cast<const edid*>(block);
    if (base->version != 1) {
      printk(KERN_NOTICE "[drm] EDID has major version %d, instead of 1\n", base->version);
      bad = true;
    } else if (base->revision > 4) {
      DRM_DEBUG("EDID minor > 4, assuming backward compatibility\n");
    }
  }

  if (bad && print_bad_edid) {
    if (block_all_zero(block)) {
      printk(KERN_NOTICE "EDID block is all zeroes\n");
    } else {
      printk(KERN_NOTICE "Raw EDID:\n");
      print_hex_dump(KERN_NOTICE, " \t", DUMP_PREFIX_NONE, 16, 1, block, EDID_LENGTH, false);
    }
  }
  return !bad;
}

// The buffer must hold extensions + 1 blocks, and a damaged base header is repaired in it. The
// repair touches bytes 0 to 7 and so leaves the extension count, byte 126, alone.
bool drm_edid_is_valid(edid* e) {
  if (!e) return false;
  u8* raw = reinterpret_cast<u8*>(e);
  for (int i = 0; i <= e->extensions; i++)
    if (!drm_edid_block_valid(raw + i * EDID_LENGTH, i, true, nullptr)) return false;
  return true;
}

void drm_edid_dump_bad(drm_connector* connector, const u8* e, int num_blocks) {
  int last_block = e[126];
  // The checksum the last block should carry, for compliance tests.
  if (last_block < num_blocks) connector->real_edid_checksum = block_checksum(e + last_block * EDID_LENGTH);

  // The first bad EDID gets past this test whatever the debug setting; later ones are counted and
  // then dropped unless KMS debugging is on. The checksum above is stored in both cases.
  if (connector->bad_edid_counter++ && !drm_debug_enabled(DRM_UT_KMS)) return;

  DRM_DEBUG_KMS("%s: EDID is invalid:\n", connector->name);
  for (int i = 0; i < num_blocks; i++) {
    const u8* block = e + i * EDID_LENGTH;
    // A copy, because the check may repair a header.
    u8 copy[EDID_LENGTH];
    memcpy(copy, block, EDID_LENGTH);
    char prefix[20];
    if (block_all_zero(block))
      snprintf(prefix, sizeof(prefix), "\t[%02x] ZERO ", i);
    else if (!drm_edid_block_valid(copy, i, false, nullptr))
      snprintf(prefix, sizeof(prefix), "\t[%02x] BAD  ", i);
    else
      snprintf(prefix, sizeof(prefix), "\t[%02x] GOOD ", i);
    print_hex_dump(KERN_DEBUG, prefix, DUMP_PREFIX_NONE, 16, 1, block, EDID_LENGTH, false);
  }
}

bool drm_edid_equal(const edid* a, const edid* b) {
  if (!a && !b) return true;
  if (!a || !b) return false;
  if (a->extensions != b->extensions) return false;
  return memcmp(a, b, static_cast<size_t>(a->extensions + 1) * EDID_LENGTH) == 0;
}

// The caller owns the copy and releases it with kfree. One extension means 256 bytes.
edid* drm_edid_duplicate(const edid* e) {
  if (!e) return nullptr;
  size_t size = static_cast<size_t>(e->extensions + 1) * EDID_LENGTH;
  void* copy = kmalloc(size, GFP_KERNEL);
  if (!copy) return nullptr;
  memcpy(copy, e, size);
  return static_cast<edid*>(copy);
}

edid* drm_edid_get_override(drm_connector* connector) {
  if (!connector->override_edid || !connector->edid_blob_ptr) return nullptr;
  return drm_edid_duplicate(reinterpret_cast<const edid*>(connector->edid_blob_ptr->data));
}

// A non-zero result from read_block ends the whole read, while a block that arrives but fails its
// check is normally read again. The caller owns the returned buffer, which kfree releases; null
// means no usable base block, a read error or no memory.
edid* drm_edid_read_blocks(drm_connector* connector, drm_edid_read_block_fn read_block, void* data) {
  // An override stands in for whatever the display would send.
  if (edid* override = drm_edid_get_override(connector)) return override;
  u8* e = static_cast<u8*>(kmalloc(EDID_LENGTH, GFP_KERNEL));
  if (!e) return nullptr;

  // The base block: up to 4 reads until one is valid.
  bool valid = false;
  for (int i = 0; i < 4; i++) {
    if (read_block(data, e, 0, EDID_LENGTH)) {
      kfree(e);
      return nullptr;
    }
    if (drm_edid_block_valid(e, 0, false, &connector->edid_corrupt)) {
      valid = true;
      break;
    }
    // All zeroes on the first read are counted apart and not retried; on a later read they use up
    // a try like other bad data.
    if (i == 0 && block_all_zero(e)) {
      connector->null_edid_counter++;
      break;
    }
  }
  if (!valid) {
    drm_edid_dump_bad(connector, e, 1);
    kfree(e);
    return nullptr;
  }

  int count = e[126];
  if (count == 0) return reinterpret_cast<edid*>(e);

  // krealloc leaves the old buffer in place when it fails, so e must stay known until the result
  // is checked.
  u8* grown = static_cast<u8*>(krealloc(e, static_cast<size_t>(count + 1) * EDID_LENGTH, GFP_KERNEL));
  if (!grown) {
    kfree(e);
    return nullptr;
  }
  e = grown;

  int valid_extensions = count;
  for (int j = 1; j <= count; j++) {
    u8* block = e + j * EDID_LENGTH;
    bool ok = false;
    for (int i = 0; i < 4; i++) {
      if (read_block(data, block, static_cast<unsigned>(j), EDID_LENGTH)) {
        kfree(e);
        return nullptr;
      }
      if (drm_edid_block_valid(block, j, false, nullptr)) {
        ok = true;
        break;
      }
    }
    if (!ok) valid_extensions--;
  }
  if (valid_extensions == count) return reinterpret_cast<edid*>(e);

  // Keep the valid blocks; the base block's count drops and its checksum byte
  // rises by the same amount, so its checksum stays right.
  drm_edid_dump_bad(connector, e, count + 1);
  u8* kept = static_cast<u8*>(kmalloc(static_cast<size_t>(valid_extensions + 1) * EDID_LENGTH, GFP_KERNEL));
  if (!kept) {
    kfree(e);
    return nullptr;
  }
  u8* out = kept;
  for (int j = 0; j <= count; j++) {
    u8* block = e + j * EDID_LENGTH;
    // The base block passes again, having been accepted or repaired above, so it lands first in
    // kept and bytes 126 and 127 below are its own.
    if (!drm_edid_block_valid(block, j, false, nullptr)) continue;
    if (out == kept + (valid_extensions + 1) * EDID_LENGTH) break;
    memcpy(out, block, EDID_LENGTH);
    out += EDID_LENGTH;
  }
  kept[126] = static_cast<u8>(valid_extensions);
  // With 3 extensions and one dropped, byte 126 goes from 3 to 2 and a checksum of 0x10 becomes
  // 0x11.
  kept[127] = static_cast<u8>(kept[127] + (count - valid_extensions));
  kfree(e);
  return reinterpret_cast<edid*>(kept);
}

}  // namespace orv
