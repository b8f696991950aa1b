// Tables of facts about displays: the per-monitor quirk list.
#include "include/drm/drm_edid.h"

namespace orv {

// Looks up workaround flags for a monitor from the vendor and product codes in its EDID. Each row
// pairs a three-letter vendor and a 16-bit product code with flag bits, and drm_edid_get_quirks
// scans the rows from the top, packing the letters into EDID form before comparing. The table is
// constant, so lookups share no changing state and need no lock. Its size is written out: a new
// row needs the 58 raised too, or the array no longer compiles.
constinit const edid_quirk edid_quirk_list[58] = {
    {"ACR", 0xad46, EDID_QUIRK_PREFER_LARGE_60},
    {"API", 0x7602, EDID_QUIRK_PREFER_LARGE_60},
    {"AEO", 0, EDID_QUIRK_FORCE_6BPC},
    {"BOE", 0x078b, EDID_QUIRK_FORCE_6BPC},
    {"CPT", 0x17df, EDID_QUIRK_FORCE_6BPC},
    {"SDC", 0x3652, EDID_QUIRK_FORCE_6BPC},
    {"BOE", 0x0771, EDID_QUIRK_FORCE_6BPC},
    {"MAX", 0x05ec, EDID_QUIRK_PREFER_LARGE_60},
    {"MAX", 0x077e, EDID_QUIRK_PREFER_LARGE_60},
    {"EPI", 0xe780, EDID_QUIRK_135_CLOCK_TOO_HIGH},
    {"EPI", 0x2028, EDID_QUIRK_PREFER_LARGE_60},
    {"FCM", 0x3520, EDID_QUIRK_PREFER_LARGE_75 | EDID_QUIRK_DETAILED_IN_CM},
    {"LGD", 0x02fc, EDID_QUIRK_FORCE_10BPC},
    {"LPL", 0, EDID_QUIRK_DETAILED_USE_MAXIMUM_SIZE},
    {"LPL", 0x2a00, EDID_QUIRK_DETAILED_USE_MAXIMUM_SIZE},
    {"SAM", 0x021d, EDID_QUIRK_DETAILED_SYNC_PP},
    {"SAM", 0x0254, EDID_QUIRK_PREFER_LARGE_60},
    {"SAM", 0x027e, EDID_QUIRK_PREFER_LARGE_60},
    {"SNY", 0x2541, EDID_QUIRK_FORCE_12BPC},
    {"VSC", 0x139c, EDID_QUIRK_FORCE_REDUCED_BLANKING},
    {"MED", 0x07b8, EDID_QUIRK_PREFER_LARGE_75},
    {"SDC", 0x4852, EDID_QUIRK_FORCE_6BPC},
    {"SEC", 0xd033, EDID_QUIRK_FORCE_8BPC},
    {"ETR", 0x3648, EDID_QUIRK_FORCE_8BPC},
    {"VLV", 0x91a8, EDID_QUIRK_NON_DESKTOP},
    {"VLV", 0x91b0, EDID_QUIRK_NON_DESKTOP},
    {"VLV", 0x91b1, EDID_QUIRK_NON_DESKTOP},
    {"VLV", 0x91b2, EDID_QUIRK_NON_DESKTOP},
    {"VLV", 0x91b3, EDID_QUIRK_NON_DESKTOP},
    {"VLV", 0x91b4, EDID_QUIRK_NON_DESKTOP},
    {"VLV", 0x91b5, EDID_QUIRK_NON_DESKTOP},
    {"VLV", 0x91b6, EDID_QUIRK_NON_DESKTOP},
    {"VLV", 0x91b7, EDID_QUIRK_NON_DESKTOP},
    {"VLV", 0x91b8, EDID_QUIRK_NON_DESKTOP},
    {"VLV", 0x91b9, EDID_QUIRK_NON_DESKTOP},
    {"VLV", 0x91ba, EDID_QUIRK_NON_DESKTOP},
    {"VLV", 0x91bb, EDID_QUIRK_NON_DESKTOP},
    {"VLV", 0x91bc, EDID_QUIRK_NON_DESKTOP},
    {"VLV", 0x91bd, EDID_QUIRK_NON_DESKTOP},
    {"VLV", 0x91be, EDID_QUIRK_NON_DESKTOP},
    {"VLV", 0x91bf, EDID_QUIRK_NON_DESKTOP},
    {"HVR", 0xaa01, EDID_QUIRK_NON_DESKTOP},
    {"HVR", 0xaa02, EDID_QUIRK_NON_DESKTOP},
    {"OVR", 0x0001, EDID_QUIRK_NON_DESKTOP},
    {"OVR", 0x0003, EDID_QUIRK_NON_DESKTOP},
    {"OVR", 0x0004, EDID_QUIRK_NON_DESKTOP},
    {"OVR", 0x0012, EDID_QUIRK_NON_DESKTOP},
    {"ACR", 0x7fce, EDID_QUIRK_NON_DESKTOP},
    {"HPN", 0x3515, EDID_QUIRK_NON_DESKTOP},
    {"LEN", 0x0408, EDID_QUIRK_NON_DESKTOP},
    {"LEN", 0xb800, EDID_QUIRK_NON_DESKTOP},
    {"FUJ", 0x1970, EDID_QUIRK_NON_DESKTOP},
    {"DEL", 0x7fce, EDID_QUIRK_NON_DESKTOP},
    {"SEC", 0x144a, EDID_QUIRK_NON_DESKTOP},
    {"AUS", 0xc102, EDID_QUIRK_NON_DESKTOP},
    {"SNY", 0x0704, EDID_QUIRK_NON_DESKTOP},
    {"SEN", 0x1019, EDID_QUIRK_NON_DESKTOP},
    {"SVR", 0x1019, EDID_QUIRK_NON_DESKTOP},
};

// The first matching row wins and the scan stops there, so a monitor that needs several
// workarounds must have them ORed together in one row, as FCM 0x3520 does. The caller must pass a
// real EDID block, as e is read without a null test.
u32 drm_edid_get_quirks(const edid* e) {
  // Three letters of 5 bits each, 'A' = 1, big-endian.
  u16 id = static_cast<u16>((e->mfg_id[0] << 8) | e->mfg_id[1]);
  // Unlike the vendor code, the product code is little-endian: bytes 0x46, 0xad give 0xad46.
  u16 product = static_cast<u16>(e->prod_code[0] | (e->prod_code[1] << 8));
  for (const edid_quirk& q : edid_quirk_list) {
    // "ACR" packs as 1 << 10 | 3 << 5 | 18 = 0x0472, which matches mfg_id bytes 0x04, 0x72.
    u16 want = static_cast<u16>(((q.vendor[0] - '@') & 0x1f) << 10 | ((q.vendor[1] - '@') & 0x1f) << 5 |
                                ((q.vendor[2] - '@') & 0x1f));
    // Product 0 is an ordinary value here, not a wildcard: the AEO row matches product code 0 and
    // no other.
    if (id == want && product == q.product_id) return q.quirks;
  }
  return 0;
}

}  // namespace orv
