// DPCD access of a link (see inc/dc_link_dpcd.h).
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_dpcd.h"

#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

struct dpcd_address_range {
  u32 start;
  u32 end;  // last address; before `start` for the empty FEC status entries
};

// The mandatory partitions in search order: the receiver space with the
// LTTPR capability block, the training blocks of LTTPR 1 to 8, the empty
// FEC status entries of LTTPR 1 to 7, the rest of the LTTPR area and the
// remaining 20-bit space.
constexpr dpcd_address_range mandatory_dpcd_partitions[] = {
    {0x00000, 0xF000F}, {0xF0010, 0xF005F}, {0xF0060, 0xF00AF}, {0xF00B0, 0xF00FF}, {0xF0100, 0xF014F},
    {0xF0150, 0xF019F}, {0xF01A0, 0xF01EF}, {0xF01F0, 0xF023F}, {0xF0240, 0xF028F}, {0xF0290, 0xF028F},
    {0xF0298, 0xF0297}, {0xF02A0, 0xF029F}, {0xF02A8, 0xF02A7}, {0xF02B0, 0xF02AF}, {0xF02B8, 0xF02B7},
    {0xF02C0, 0xF02BF}, {0xF02C8, 0xF02FF}, {0xF0300, 0xFFFFF},
};

constexpr u32 kCapStart = DP_LT_TUNABLE_PHY_REPEATER_FIELD_DATA_STRUCTURE_REV;
constexpr u32 kCapEnd = DP_LTTPR_CAP_BLOCK_LAST;

// The last address of a range, saturated so that a range at the top of the
// address space does not wrap.
u32 last_of(u32 address, u32 size) {
  const u64 last = static_cast<u64>(address) + size - 1;
  return last > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(last);
}

// Widens a range that touches the LTTPR capability block to hold it whole.
void do_dpcd_address_wrap(u32* address, u32* size) {
  const u32 start = *address;
  const u32 end = last_of(start, *size);
  if (end < kCapStart || start > kCapEnd) return;
  if (start <= kCapStart && end >= kCapEnd) return;
  const u32 new_start = start >= kCapStart ? kCapStart : start;
  const u32 new_end = end <= kCapEnd ? kCapEnd : end;
  *address = new_start;
  *size = new_end - new_start + 1;
}

}  // namespace

u32 dpcd_get_next_partition_size(u32 address, u32 size) {
  const u32 end = last_of(address, size);
  for (const dpcd_address_range& p : mandatory_dpcd_partitions) {
    if (p.end < address || p.start > end) continue;
    if (end < p.end) return size;
    return p.end - address + 1;
  }
  return size;
}

dc_status core_link_read_dpcd(dc_link* link, u32 address, u8* data, u32 size) {
  if (!size || !link || !data) return DC_ERROR_UNEXPECTED;
  u32 read_address = address, read_size = size;
  do_dpcd_address_wrap(&read_address, &read_size);
  const bool wrapped = read_address != address || read_size != size;
  u8* buffer = data;
  if (wrapped) {
    buffer = static_cast<u8*>(kzalloc(read_size, GFP_KERNEL));
    if (!buffer) return DC_ERROR_UNEXPECTED;
  }

  dc_status status = DC_OK;
  u32 done = 0;
  while (done < read_size) {
    const u32 piece = dpcd_get_next_partition_size(read_address + done, read_size - done);
    if (!link->aux_access_disabled &&
        !dm_helpers_dp_read_dpcd(link->ctx, link, read_address + done, buffer + done, piece)) {
      status = DC_ERROR_UNEXPECTED;
      break;
    }
    done += piece;
  }

  if (wrapped) {
    memcpy(data, buffer + (address - read_address), size);
    kfree(buffer);
  }
  return status;
}

dc_status core_link_write_dpcd(dc_link* link, u32 address, const u8* data, u32 size) {
  if (!size || !link || !data) return DC_ERROR_UNEXPECTED;
  u32 done = 0;
  while (done < size) {
    const u32 piece = dpcd_get_next_partition_size(address + done, size - done);
    if (!link->aux_access_disabled && !dm_helpers_dp_write_dpcd(link->ctx, link, address + done, data + done, piece))
      return DC_ERROR_UNEXPECTED;
    done += piece;
  }
  return DC_OK;
}

}  // namespace orv
