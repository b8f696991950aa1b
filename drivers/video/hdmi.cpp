// HDMI infoframes: initialisation, checks, packing, unpacking and logging of
// the AVI, SPD, audio, HDMI vendor and Dynamic Range and Mastering frames.
#include "include/video/hdmi.h"

#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Adds every byte modulo 256 and returns the value that brings the total to zero. A sum of 0x4D
// gives 0xB3, and 0x4D + 0xB3 is 0x100, which wraps to 0. A sum of 0 gives 256, which the cast
// turns into 0. packed_ok relies on this: run over a frame that already holds its checksum, the
// function returns 0.
u8 infoframe_checksum(const u8* p, size_t size) {
  u8 sum = 0;
  for (size_t i = 0; i < size; i++) sum = static_cast<u8>(sum + p[i]);
  return static_cast<u8>(256 - sum);
}

void set_checksum(u8* p, size_t size) {
  // The checksum byte is itself part of the summed range, so it has to be zero during the sum; a
  // stale value would be counted into the result.
  p[3] = 0;
  p[3] = infoframe_checksum(p, size);
}

// The header check all kinds share.
int header_check(const hdmi_any_infoframe* any, hdmi_infoframe_type type, u8 version, u8 length) {
  // The three values must match exactly. A record that was only zeroed, or whose length was
  // altered after its init function, is refused here before anything is packed.
  if (any->type != type || any->version != version || any->length != length) return -EINVAL;
  return 0;
}

// Clears the buffer and writes the header; -ENOSPC when it is too small.
ssize_t pack_header(const hdmi_any_infoframe* any, u8* p, size_t size) {
  // The length field counts only the payload; the four header bytes, checksum included, come on
  // top.
  size_t length = HDMI_INFOFRAME_HEADER_SIZE + any->length;
  // Tested before the first write, so a buffer that is too small is left untouched.
  if (size < length) return -ENOSPC;
  // Clears the whole buffer, not just the frame. The pack functions depend on it: they OR flag
  // bits into bytes and skip unused ones, and whatever follows the frame reads as zero.
  memset(p, 0, size);
  p[0] = static_cast<u8>(any->type);
  p[1] = any->version;
  p[2] = any->length;
  // Only a placeholder; set_checksum fills it once the payload is complete.
  p[3] = 0;
  return static_cast<ssize_t>(length);
}

// Low byte first, whatever the byte order of the CPU: 1080 (0x0438) is stored as 0x38, 0x04. get16
// is the inverse.
void put16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
}
u16 get16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

// The length a vendor record's fields need.
u8 vendor_length(const hdmi_vendor_infoframe* f) {
  // Three OUI bytes and the format byte make 4; a VIC or a 3D structure adds one, and structures
  // from side-by-side (half) upward add an extension byte. This test comes first because those
  // structures would also satisfy the next one and get 5.
  if (f->s3d_struct >= HDMI_3D_STRUCTURE_SIDE_BY_SIDE_HALF) return 6;
  if (f->vic != 0 || f->s3d_struct != HDMI_3D_STRUCTURE_INVALID) return 5;
  return 4;
}

}  // namespace

// --- AVI ---

int hdmi_avi_infoframe_init(hdmi_avi_infoframe* frame) {
  // Zero is the "No Data" or default entry for many of the fields, so a caller needs to set only
  // what it knows.
  memset(frame, 0, sizeof(*frame));
  frame->type = HDMI_INFOFRAME_TYPE_AVI;
  frame->version = 2;
  frame->length = HDMI_AVI_INFOFRAME_SIZE;
  return 0;
}

static int avi_check_only(const hdmi_avi_infoframe* frame) {
  // The cast reads the record through its common leading fields: type, version and length.
  if (header_check(reinterpret_cast<const hdmi_any_infoframe*>(frame), HDMI_INFOFRAME_TYPE_AVI, 2,
                   HDMI_AVI_INFOFRAME_SIZE) != 0)
    return -EINVAL;
  // The packed field has two bits. The next aspects in the name table are 64:27 (3) and 256:135
  // (4), and 4 would be cut to 0 by the mask when packing.
  if (frame->picture_aspect > HDMI_PICTURE_ASPECT_16_9) return -EINVAL;
  return 0;
}

// Changes nothing in the record, although the parameter is not const; only the vendor variant of
// this check writes to its frame.
int hdmi_avi_infoframe_check(hdmi_avi_infoframe* frame) { return avi_check_only(frame); }

// Returns the number of bytes in the frame, header included, or a negative error. The record is
// const, so it is verified as it stands and not adjusted.
ssize_t hdmi_avi_infoframe_pack_only(const hdmi_avi_infoframe* frame, void* buffer, size_t size) {
  int ret = avi_check_only(frame);
  if (ret) return ret;
  u8* p = static_cast<u8*>(buffer);
  ssize_t length = pack_header(reinterpret_cast<const hdmi_any_infoframe*>(frame), p, size);
  if (length < 0) return length;
  // From here on, pb[0] is the first payload byte, right after the checksum. The code below fills
  // pb[0] to pb[12], and avi_unpack reads the same positions.
  u8* pb = p + HDMI_INFOFRAME_HEADER_SIZE;
  // Colorspace sits in bits 5-6 and scan mode in bits 0-1. YCbCr 4:2:2 (1) with underscan (2)
  // gives 0x20 | 0x02 = 0x22. The flag bits between them are added next.
  pb[0] = static_cast<u8>(((frame->colorspace & 3) << 5) | (frame->scan_mode & 3));
  if (frame->active_aspect & 0xf) pb[0] |= 1 << 4;
  // One flag covers both bars of a pair, so a single nonzero bar is enough to set it. With both at
  // zero the flag stays clear and avi_unpack leaves them at zero, which gives the same record
  // back.
  if (frame->top_bar || frame->bottom_bar) pb[0] |= 1 << 3;
  if (frame->left_bar || frame->right_bar) pb[0] |= 1 << 2;
  // ITU709 (2), picture aspect 16:9 (2) and active aspect 16:9 (8) give 0x80 | 0x20 | 0x08 = 0xA8.
  pb[1] = static_cast<u8>(((frame->colorimetry & 3) << 6) | ((frame->picture_aspect & 3) << 4) |
                          (frame->active_aspect & 0xf));
  pb[2] = static_cast<u8>(((frame->extended_colorimetry & 7) << 4) | ((frame->quantization_range & 3) << 2) |
                          (frame->nups & 3));
  if (frame->itc) pb[2] |= 1 << 7;
  // The code takes seven bits; the top bit of this byte stays zero.
  pb[3] = frame->video_code & 0x7f;
  pb[4] = static_cast<u8>(((frame->ycc_quantization_range & 3) << 6) | ((frame->content_type & 3) << 4) |
                          (frame->pixel_repeat & 0xf));
  // The bars are written even when their flag is clear; they are then zero. The order top, bottom,
  // left, right has to match the offsets in avi_unpack.
  put16(pb + 5, frame->top_bar);
  put16(pb + 7, frame->bottom_bar);
  put16(pb + 9, frame->left_bar);
  put16(pb + 11, frame->right_bar);
  // Must be the last write, since any later change to the frame would invalidate the sum.
  set_checksum(p, static_cast<size_t>(length));
  return length;
}

ssize_t hdmi_avi_infoframe_check_pack(hdmi_avi_infoframe* frame, void* buffer, size_t size) {
  int ret = hdmi_avi_infoframe_check(frame);
  if (ret) return ret;
  return hdmi_avi_infoframe_pack_only(frame, buffer, size);
}

// --- SPD ---

int hdmi_spd_infoframe_init(hdmi_spd_infoframe* frame, const char* vendor, const char* product) {
  // Besides setting defaults, this supplies the zero padding after names shorter than their field.
  memset(frame, 0, sizeof(*frame));
  frame->type = HDMI_INFOFRAME_TYPE_SPD;
  frame->version = 1;
  frame->length = HDMI_SPD_INFOFRAME_SIZE;
  // The length is capped at the field width, so a longer name is cut and a name that fills the
  // field has no terminator. Code that prints the field must copy it into a larger buffer first,
  // as log_spd does. Both strings are read unconditionally and must not be null.
  size_t n = strnlen(vendor, sizeof(frame->vendor));
  memcpy(frame->vendor, vendor, n);
  n = strnlen(product, sizeof(frame->product));
  memcpy(frame->product, product, n);
  return 0;
}

static int spd_check_only(const hdmi_spd_infoframe* frame) {
  return header_check(reinterpret_cast<const hdmi_any_infoframe*>(frame), HDMI_INFOFRAME_TYPE_SPD, 1,
                      HDMI_SPD_INFOFRAME_SIZE);
}

int hdmi_spd_infoframe_check(hdmi_spd_infoframe* frame) { return spd_check_only(frame); }

ssize_t hdmi_spd_infoframe_pack_only(const hdmi_spd_infoframe* frame, void* buffer, size_t size) {
  int ret = spd_check_only(frame);
  if (ret) return ret;
  u8* p = static_cast<u8*>(buffer);
  ssize_t length = pack_header(reinterpret_cast<const hdmi_any_infoframe*>(frame), p, size);
  if (length < 0) return length;
  // Both names go out at full width, padding included: vendor in bytes 4-11, product in 12-27, and
  // the source device information in byte 28. spd_unpack uses the same offsets.
  memcpy(p + 4, frame->vendor, sizeof(frame->vendor));
  memcpy(p + 12, frame->product, sizeof(frame->product));
  p[28] = static_cast<u8>(frame->sdi);
  set_checksum(p, static_cast<size_t>(length));
  return length;
}

ssize_t hdmi_spd_infoframe_check_pack(hdmi_spd_infoframe* frame, void* buffer, size_t size) {
  int ret = hdmi_spd_infoframe_check(frame);
  if (ret) return ret;
  return hdmi_spd_infoframe_pack_only(frame, buffer, size);
}

// --- audio ---

int hdmi_audio_infoframe_init(hdmi_audio_infoframe* frame) {
  memset(frame, 0, sizeof(*frame));
  frame->type = HDMI_INFOFRAME_TYPE_AUDIO;
  frame->version = 1;
  frame->length = HDMI_AUDIO_INFOFRAME_SIZE;
  return 0;
}

// Shared by the check, pack_only and check_pack paths; it looks at the header only, and
// out-of-range fields are masked when packed.
int hdmi_audio_infoframe_check(const hdmi_audio_infoframe* frame) {
  return header_check(reinterpret_cast<const hdmi_any_infoframe*>(frame), HDMI_INFOFRAME_TYPE_AUDIO, 1,
                      HDMI_AUDIO_INFOFRAME_SIZE);
}

ssize_t hdmi_audio_infoframe_pack_only(const hdmi_audio_infoframe* frame, void* buffer, size_t size) {
  int ret = hdmi_audio_infoframe_check(frame);
  if (ret) return ret;
  u8* p = static_cast<u8*>(buffer);
  ssize_t length = pack_header(reinterpret_cast<const hdmi_any_infoframe*>(frame), p, size);
  if (length < 0) return length;
  // The channel count field holds the count minus one; 0 refers to the
  // stream header.
  u8 channels = frame->channels >= 2 ? static_cast<u8>(frame->channels - 1) : 0;
  // Eight PCM channels (coding type 1) give 0x10 | 7 = 0x17. Counts of 0 and 1 both produce a
  // field of 0.
  p[4] = static_cast<u8>(((frame->coding_type & 0xf) << 4) | (channels & 7));
  // 48 kHz (3) with 16-bit samples (1) gives 0x0C | 0x01 = 0x0D.
  p[5] = static_cast<u8>(((frame->sample_frequency & 7) << 2) | (frame->sample_size & 3));
  p[6] = static_cast<u8>(frame->coding_type_ext & 0x1f);
  p[7] = frame->channel_allocation;
  // The level shift takes bits 3-6, which leaves bit 7 free for the downmix flag ORed in below.
  p[8] = static_cast<u8>((frame->level_shift_value & 0xf) << 3);
  if (frame->downmix_inhibit) p[8] |= 1 << 7;
  set_checksum(p, static_cast<size_t>(length));
  return length;
}

ssize_t hdmi_audio_infoframe_check_pack(hdmi_audio_infoframe* frame, void* buffer, size_t size) {
  int ret = hdmi_audio_infoframe_check(frame);
  if (ret) return ret;
  return hdmi_audio_infoframe_pack_only(frame, buffer, size);
}

// --- HDMI vendor ---

int hdmi_vendor_infoframe_init(hdmi_vendor_infoframe* frame) {
  memset(frame, 0, sizeof(*frame));
  frame->type = HDMI_INFOFRAME_TYPE_VENDOR;
  frame->version = 1;
  frame->oui = HDMI_IEEE_OUI;
  // Has to be set explicitly: the memset leaves 0, which is the value for frame packing, so the
  // empty record would otherwise announce a 3D format.
  frame->s3d_struct = HDMI_3D_STRUCTURE_INVALID;
  // The length of a frame with neither VIC nor 3D structure, the same value vendor_length returns
  // for this record.
  frame->length = 4;
  return 0;
}

// Does not use header_check because the valid length depends on the contents and the OUI has to
// match as well.
static int vendor_check_only(const hdmi_vendor_infoframe* frame) {
  if (frame->type != HDMI_INFOFRAME_TYPE_VENDOR || frame->version != 1 || frame->oui != HDMI_IEEE_OUI)
    return -EINVAL;
  // A frame carries an HDMI VIC or a 3D structure, never both.
  if (frame->vic != 0 && frame->s3d_struct != HDMI_3D_STRUCTURE_INVALID) return -EINVAL;
  // Catches a stale length. After init the length is 4; setting a VIC makes vendor_length return
  // 5, so pack_only refuses the record until hdmi_vendor_infoframe_check has updated it.
  if (frame->length != vendor_length(frame)) return -EINVAL;
  return 0;
}

// Unlike the other checks, this one writes to the record: it recomputes the length from the
// current fields, then verifies the rest. The new length stays in place even when the result is
// -EINVAL.
int hdmi_vendor_infoframe_check(hdmi_vendor_infoframe* frame) {
  frame->length = vendor_length(frame);
  return vendor_check_only(frame);
}

ssize_t hdmi_vendor_infoframe_pack_only(const hdmi_vendor_infoframe* frame, void* buffer, size_t size) {
  int ret = vendor_check_only(frame);
  if (ret) return ret;
  u8* p = static_cast<u8*>(buffer);
  ssize_t length = pack_header(reinterpret_cast<const hdmi_any_infoframe*>(frame), p, size);
  if (length < 0) return length;
  // The HDMI OUI, 00-0C-03, goes out lowest byte first. vendor_unpack compares the same three
  // bytes.
  p[4] = 0x03;
  p[5] = 0x0c;
  p[6] = 0x00;
  if (frame->s3d_struct != HDMI_3D_STRUCTURE_INVALID) {
    // The top three bits name the format: 2 for a 3D structure (0x40), 1 for a VIC (0x20). With
    // neither, the byte keeps the 0 from pack_header. Byte 8 holds the structure or the VIC, which
    // is why a frame can carry only one of them.
    p[7] = 0x2 << 5;
    p[8] = static_cast<u8>((frame->s3d_struct & 0xf) << 4);
    // Byte 9 belongs to the frame only at length 6, which vendor_length gives for just these
    // structures. The condition here and the one there have to stay the same.
    if (frame->s3d_struct >= HDMI_3D_STRUCTURE_SIDE_BY_SIDE_HALF)
      p[9] = static_cast<u8>((frame->s3d_ext_data & 0xf) << 4);
  } else if (frame->vic) {
    p[7] = 0x1 << 5;
    p[8] = frame->vic;
  }
  set_checksum(p, static_cast<size_t>(length));
  return length;
}

ssize_t hdmi_vendor_infoframe_check_pack(hdmi_vendor_infoframe* frame, void* buffer, size_t size) {
  // Has to run before packing, because it brings the length up to date that pack_only then
  // compares and writes to the header.
  int ret = hdmi_vendor_infoframe_check(frame);
  if (ret) return ret;
  return hdmi_vendor_infoframe_pack_only(frame, buffer, size);
}

// --- Dynamic Range and Mastering ---

int hdmi_drm_infoframe_init(hdmi_drm_infoframe* frame) {
  memset(frame, 0, sizeof(*frame));
  frame->type = HDMI_INFOFRAME_TYPE_DRM;
  frame->version = 1;
  frame->length = HDMI_DRM_INFOFRAME_SIZE;
  return 0;
}

int hdmi_drm_infoframe_check(hdmi_drm_infoframe* frame) {
  return header_check(reinterpret_cast<const hdmi_any_infoframe*>(frame), HDMI_INFOFRAME_TYPE_DRM, 1,
                      HDMI_DRM_INFOFRAME_SIZE);
}

ssize_t hdmi_drm_infoframe_pack_only(const hdmi_drm_infoframe* frame, void* buffer, size_t size) {
  u8* p = static_cast<u8*>(buffer);
  ssize_t length = pack_header(reinterpret_cast<const hdmi_any_infoframe*>(frame), p, size);
  if (length < 0) return length;
  // Payload layout: EOTF and metadata type in bytes 4 and 5, three primaries in 6-17, white point
  // in 18-21, the two luminances in 22-25, and the two light levels in 26-29.
  p[4] = static_cast<u8>(frame->eotf);
  p[5] = static_cast<u8>(frame->metadata_type);
  // Each primary takes four bytes, so after the loop q points to byte 18, where the white point
  // starts; the fixed offsets below count from there.
  u8* q = p + 6;
  for (const auto& primary : frame->display_primaries) {
    put16(q, primary.x);
    put16(q + 2, primary.y);
    q += 4;
  }
  put16(q, frame->white_point.x);
  put16(q + 2, frame->white_point.y);
  put16(q + 4, frame->max_display_mastering_luminance);
  put16(q + 6, frame->min_display_mastering_luminance);
  put16(q + 8, frame->max_cll);
  put16(q + 10, frame->max_fall);
  set_checksum(p, static_cast<size_t>(length));
  return length;
}

ssize_t hdmi_drm_infoframe_check_pack(hdmi_drm_infoframe* frame, void* buffer, size_t size) {
  int ret = hdmi_drm_infoframe_check(frame);
  if (ret) return ret;
  return hdmi_drm_infoframe_pack_only(frame, buffer, size);
}

// Takes the payload alone, without the four header bytes, so its offsets are 4 lower than in the
// pack function. It verifies neither header nor checksum; drm_unpack does that before calling it.
int hdmi_drm_infoframe_unpack_only(hdmi_drm_infoframe* frame, const void* buffer, size_t size) {
  // Comes before the init, so a short buffer leaves the record unchanged.
  if (size < HDMI_DRM_INFOFRAME_SIZE) return -EINVAL;
  const u8* p = static_cast<const u8*>(buffer);
  hdmi_drm_infoframe_init(frame);
  // Only the low three bits carry the value; the upper bits are dropped, here and in the metadata
  // type.
  frame->eotf = static_cast<hdmi_eotf>(p[0] & 7);
  frame->metadata_type = static_cast<hdmi_metadata_type>(p[1] & 7);
  const u8* q = p + 2;
  for (auto& primary : frame->display_primaries) {
    primary.x = get16(q);
    primary.y = get16(q + 2);
    q += 4;
  }
  frame->white_point.x = get16(q);
  frame->white_point.y = get16(q + 2);
  frame->max_display_mastering_luminance = get16(q + 4);
  frame->min_display_mastering_luminance = get16(q + 6);
  frame->max_cll = get16(q + 8);
  frame->max_fall = get16(q + 10);
  return 0;
}

// --- by type ---

int hdmi_infoframe_check(hdmi_infoframe* frame) {
  // The type is read through the common header and selects which member of the record is used.
  // Each case returns, so the warning below is reached only for a type outside the list.
  switch (frame->any.type) {
    case HDMI_INFOFRAME_TYPE_VENDOR:
      // The vendor type alone does not say whose payload follows. The OUI has to match before the
      // record is treated as the HDMI layout.
      if (frame->vendor.any.oui != HDMI_IEEE_OUI) return -EINVAL;
      return hdmi_vendor_infoframe_check(&frame->vendor.hdmi);
    case HDMI_INFOFRAME_TYPE_AVI: return hdmi_avi_infoframe_check(&frame->avi);
    case HDMI_INFOFRAME_TYPE_SPD: return hdmi_spd_infoframe_check(&frame->spd);
    case HDMI_INFOFRAME_TYPE_AUDIO: return hdmi_audio_infoframe_check(&frame->audio);
    case HDMI_INFOFRAME_TYPE_DRM: return hdmi_drm_infoframe_check(&frame->drm);
  }
  printk(KERN_WARNING "Bad infoframe type %d\n", static_cast<int>(frame->any.type));
  return -EINVAL;
}

// Works on a const record and so cannot correct a vendor length; use hdmi_infoframe_check_pack, or
// run the check first, after changing vendor fields.
ssize_t hdmi_infoframe_pack_only(const hdmi_infoframe* frame, void* buffer, size_t size) {
  switch (frame->any.type) {
    case HDMI_INFOFRAME_TYPE_VENDOR:
      if (frame->vendor.any.oui != HDMI_IEEE_OUI) return -EINVAL;
      return hdmi_vendor_infoframe_pack_only(&frame->vendor.hdmi, buffer, size);
    case HDMI_INFOFRAME_TYPE_AVI: return hdmi_avi_infoframe_pack_only(&frame->avi, buffer, size);
    case HDMI_INFOFRAME_TYPE_SPD: return hdmi_spd_infoframe_pack_only(&frame->spd, buffer, size);
    case HDMI_INFOFRAME_TYPE_AUDIO: return hdmi_audio_infoframe_pack_only(&frame->audio, buffer, size);
    case HDMI_INFOFRAME_TYPE_DRM: return hdmi_drm_infoframe_pack_only(&frame->drm, buffer, size);
  }
  printk(KERN_WARNING "Bad infoframe type %d\n", static_cast<int>(frame->any.type));
  return -EINVAL;
}

// Dispatches to the check_pack variants, so a vendor record gets its length recomputed in the
// caller's copy before it is packed.
ssize_t hdmi_infoframe_check_pack(hdmi_infoframe* frame, void* buffer, size_t size) {
  switch (frame->any.type) {
    case HDMI_INFOFRAME_TYPE_VENDOR:
      if (frame->vendor.any.oui != HDMI_IEEE_OUI) return -EINVAL;
      return hdmi_vendor_infoframe_check_pack(&frame->vendor.hdmi, buffer, size);
    case HDMI_INFOFRAME_TYPE_AVI: return hdmi_avi_infoframe_check_pack(&frame->avi, buffer, size);
    case HDMI_INFOFRAME_TYPE_SPD: return hdmi_spd_infoframe_check_pack(&frame->spd, buffer, size);
    case HDMI_INFOFRAME_TYPE_AUDIO: return hdmi_audio_infoframe_check_pack(&frame->audio, buffer, size);
    case HDMI_INFOFRAME_TYPE_DRM: return hdmi_drm_infoframe_check_pack(&frame->drm, buffer, size);
  }
  printk(KERN_WARNING "Bad infoframe type %d\n", static_cast<int>(frame->any.type));
  return -EINVAL;
}

// --- unpacking ---

namespace {

// The header, the length, the buffer size and the checksum of a packed frame.
bool packed_ok(const u8* p, size_t size, u8 version, u8 length) {
  // The buffer may be longer than the frame; extra bytes are ignored and left out of the checksum.
  // The size is compared first, so the header bytes are read only when they exist.
  size_t total = HDMI_INFOFRAME_HEADER_SIZE + length;
  if (size < total || p[1] != version || p[2] != length) return false;
  // The range includes the stored checksum, so an intact frame sums to 0 modulo 256 and the
  // function returns 0.
  return infoframe_checksum(p, total) == 0;
}

int avi_unpack(hdmi_avi_infoframe* frame, const u8* p, size_t size) {
  // Verification comes before the init, so a damaged frame leaves the caller's record as it was.
  if (!packed_ok(p, size, 2, HDMI_AVI_INFOFRAME_SIZE)) return -EINVAL;
  hdmi_avi_infoframe_init(frame);
  const u8* pb = p + HDMI_INFOFRAME_HEADER_SIZE;
  frame->colorspace = static_cast<hdmi_colorspace>((pb[0] >> 5) & 3);
  if (pb[0] & (1 << 4)) frame->active_aspect = static_cast<hdmi_active_aspect>(pb[1] & 0xf);
  // Without the flag the bar bytes are ignored and the bars keep the zeros from the init.
  if (pb[0] & (1 << 3)) {
    frame->top_bar = get16(pb + 5);
    frame->bottom_bar = get16(pb + 7);
  }
  if (pb[0] & (1 << 2)) {
    frame->left_bar = get16(pb + 9);
    frame->right_bar = get16(pb + 11);
  }
  frame->scan_mode = static_cast<hdmi_scan_mode>(pb[0] & 3);
  frame->colorimetry = static_cast<hdmi_colorimetry>((pb[1] >> 6) & 3);
  frame->picture_aspect = static_cast<hdmi_picture_aspect>((pb[1] >> 4) & 3);
  frame->active_aspect = static_cast<hdmi_active_aspect>(pb[1] & 0xf);
  frame->itc = (pb[2] & (1 << 7)) != 0;
  frame->extended_colorimetry = static_cast<hdmi_extended_colorimetry>((pb[2] >> 4) & 7);
  frame->quantization_range = static_cast<hdmi_quantization_range>((pb[2] >> 2) & 3);
  frame->nups = static_cast<hdmi_nups>(pb[2] & 3);
  frame->video_code = pb[3] & 0x7f;
  frame->ycc_quantization_range = static_cast<hdmi_ycc_quantization_range>((pb[4] >> 6) & 3);
  frame->content_type = static_cast<hdmi_content_type>((pb[4] >> 4) & 3);
  frame->pixel_repeat = pb[4] & 0xf;
  return 0;
}

int spd_unpack(hdmi_spd_infoframe* frame, const u8* p, size_t size) {
  if (!packed_ok(p, size, 1, HDMI_SPD_INFOFRAME_SIZE)) return -EINVAL;
  // Each text field ends at its first zero byte or its width.
  char vendor[9] = {};
  char product[17] = {};
  // A name that fills its field arrives without a zero byte; the ninth and seventeenth array bytes
  // supply the terminator.
  memcpy(vendor, p + 4, 8);
  memcpy(product, p + 12, 16);
  // The init clears the whole record, so the device information has to be stored after it.
  hdmi_spd_infoframe_init(frame, vendor, product);
  frame->sdi = p[28];
  return 0;
}

int audio_unpack(hdmi_audio_infoframe* frame, const u8* p, size_t size) {
  if (!packed_ok(p, size, 1, HDMI_AUDIO_INFOFRAME_SIZE)) return -EINVAL;
  hdmi_audio_infoframe_init(frame);
  // The field holds the count minus one (0: refer to the stream header), so
  // that packing the record again gives the same field.
  u8 field = p[4] & 7;
  // A field of 7 becomes 8 channels, while 0 stays 0.
  frame->channels = field ? static_cast<u8>(field + 1) : 0;
  frame->coding_type = p[4] >> 4;
  frame->sample_size = p[5] & 3;
  frame->sample_frequency = (p[5] >> 2) & 7;
  frame->coding_type_ext = p[6] & 0x1f;
  frame->channel_allocation = p[7];
  frame->level_shift_value = (p[8] >> 3) & 0xf;
  frame->downmix_inhibit = (p[8] & (1 << 7)) != 0;
  return 0;
}

int vendor_unpack(hdmi_vendor_infoframe* frame, const u8* p, size_t size) {
  if (size < HDMI_INFOFRAME_HEADER_SIZE) return -EINVAL;
  u8 length = p[2];
  // The payload length varies between three values, so it is validated here and then passed to
  // packed_ok as the expected one. At least 4 also guarantees that bytes 4-7 exist.
  if (p[1] != 1 || (length != 4 && length != 5 && length != 6)) return -EINVAL;
  if (!packed_ok(p, size, 1, length)) return -EINVAL;
  if (p[4] != 0x03 || p[5] != 0x0c || p[6] != 0x00) return -EINVAL;
  u8 format = p[7] >> 5;
  if (format > 2) return -EINVAL;
  // From here on the record is being overwritten. The -EINVAL returns below can leave it partly
  // filled, so its contents count only when the result is 0.
  hdmi_vendor_infoframe_init(frame);
  frame->length = length;
  if (format == 2) {
    // Byte 8 holds the structure and exists only from length 5 upward.
    if (length != 5 && length != 6) return -EINVAL;
    frame->s3d_struct = static_cast<hdmi_3d_structure>(p[8] >> 4);
    if (frame->s3d_struct >= HDMI_3D_STRUCTURE_SIDE_BY_SIDE_HALF) {
      // These structures need the extension in byte 9, which a frame of length 5 does not have.
      if (length != 6) return -EINVAL;
      frame->s3d_ext_data = p[9] >> 4;
    }
  } else if (format == 1) {
    if (length != 5) return -EINVAL;
    frame->vic = p[8];
  } else if (length != 4) {
    return -EINVAL;
  }
  return 0;
}

int drm_unpack(hdmi_drm_infoframe* frame, const u8* p, size_t size) {
  if (!packed_ok(p, size, 1, HDMI_DRM_INFOFRAME_SIZE)) return -EINVAL;
  // Skips the header, since the callee expects the payload only.
  return hdmi_drm_infoframe_unpack_only(frame, p + HDMI_INFOFRAME_HEADER_SIZE, HDMI_DRM_INFOFRAME_SIZE);
}

}  // namespace

// Dispatches on the raw type byte, because the record is not filled yet. The size test makes that
// byte readable; each unpacker then verifies the rest. An unknown type returns -EINVAL without a
// log message.
int hdmi_infoframe_unpack(hdmi_infoframe* frame, const void* buffer, size_t size) {
  const u8* p = static_cast<const u8*>(buffer);
  if (size < HDMI_INFOFRAME_HEADER_SIZE) return -EINVAL;
  switch (p[0]) {
    case HDMI_INFOFRAME_TYPE_AVI: return avi_unpack(&frame->avi, p, size);
    case HDMI_INFOFRAME_TYPE_SPD: return spd_unpack(&frame->spd, p, size);
    case HDMI_INFOFRAME_TYPE_AUDIO: return audio_unpack(&frame->audio, p, size);
    case HDMI_INFOFRAME_TYPE_VENDOR: return vendor_unpack(&frame->vendor.hdmi, p, size);
    case HDMI_INFOFRAME_TYPE_DRM: return drm_unpack(&frame->drm, p, size);
  }
  return -EINVAL;
}

// --- logging ---

namespace {

// names[index], "Invalid" past the list.
const char* name_of(const char* const* names, u32 count, u32 index) { return index < count ? names[index] : "Invalid"; }
// Takes the list length from the array type, so a table can grow without a separate count to
// maintain.
template <size_t N>
const char* name_of(const char* const (&names)[N], u32 index) {
  return name_of(names, N, index);
}

// In this and the following tables the position is the numeric field value, so entries must not be
// reordered or dropped; unused values need a "Reserved" entry to keep the later ones in place.
constexpr const char* kColorspace[] = {"RGB",          "YCbCr 4:2:2",  "YCbCr 4:4:4",  "YCbCr 4:2:0",
                                       "Reserved (4)", "Reserved (5)", "Reserved (6)", "IDO Defined"};
constexpr const char* kScanMode[] = {"No Data", "Overscan", "Underscan", "Reserved"};
constexpr const char* kColorimetry[] = {"No Data", "ITU601", "ITU709", "Extended"};
constexpr const char* kPictureAspect[] = {"No Data", "4:3", "16:9", "64:27", "256:135", "Reserved"};
constexpr const char* kActiveAspect[] = {"16:9 Top", "14:9 Top", "16:9 Center", "Reserved", "Reserved",
                                         "Reserved", "Same as Picture", "4:3", "16:9", "14:9",
                                         "Reserved", "4:3 SP 14:9", "16:9 SP 14:9", "16:9 SP 4:3",
                                         "Reserved", "Reserved"};
constexpr const char* kExtColorimetry[] = {"xvYCC 601", "xvYCC 709", "sYCC 601", "opYCC 601",
                                           "opRGB", "BT.2020 Constant Luminance", "BT.2020", "Reserved"};
constexpr const char* kQuantRange[] = {"Default", "Limited", "Full", "Reserved"};
constexpr const char* kNups[] = {"Unknown Non-uniform Scaling", "Horizontally Scaled", "Vertically Scaled",
                                 "Horizontally and Vertically Scaled"};
// The packed field has two bits but only two values are named; 2 and 3 are logged as "Invalid".
constexpr const char* kYccQuantRange[] = {"Limited", "Full"};
constexpr const char* kContentType[] = {"Graphics", "Photo", "Cinema", "Game"};
// log_spd passes the count of 14 as a number, so a new entry here needs that number raised too.
// The same goes for the coding type extension (11) and 3D structure (9) tables.
constexpr const char* kSdi[] = {"Unknown", "Digital STB", "DVD Player", "D-VHS", "HDD Videorecorder",
                                "DVC", "DSC", "Video CD", "Game", "PC General", "Blu-Ray Disc (BD)",
                                "Super Audio CD", "HD DVD", "PMP"};
constexpr const char* kCodingType[] = {"Refer to Stream Header", "PCM", "AC-3", "MPEG1", "MP3", "MPEG2",
                                       "AAC", "DTS", "ATRAC", "One Bit Audio", "Dolby Digital +", "DTS-HD",
                                       "MAT (MLP)", "DST", "WMA PRO", "Refer to CXT"};
constexpr const char* kSampleSize[] = {"Refer to Stream Header", "16 bit", "20 bit", "24 bit"};
constexpr const char* kSampleFrequency[] = {"Refer to Stream Header", "32 kHz", "44.1 kHz (CD)", "48 kHz",
                                            "88.2 kHz", "96 kHz", "176.4 kHz", "192 kHz"};
constexpr const char* kCodingTypeExt[] = {"Refer to CT", "HE AAC", "HE AAC v2", "MPEG SURROUND",
                                          "MPEG-4 HE AAC", "MPEG-4 HE AAC v2", "MPEG-4 AAC LC", "DRA",
                                          "MPEG-4 HE AAC + MPEG Surround", "Reserved",
                                          "MPEG-4 AAC LC + MPEG Surround"};
constexpr const char* k3dStructure[] = {"Frame Packing", "Field Alternative", "Line Alternative",
                                        "Side-by-side (Full)", "L + Depth",
                                        "L + Depth + Graphics + Graphics-depth", "Top-and-Bottom", "Reserved",
                                        "Side-by-side (Half)"};

// Names with a reserved range after the list, "Invalid" past it.
const char* name_or_reserved(const char* const* names, u32 count, u32 index, u32 reserved_to) {
  // For the 14 device names with a limit of 255, index 13 gives "PMP" and index 20 gives
  // "Reserved".
  if (index < count) return names[index];
  return index <= reserved_to ? "Reserved" : "Invalid";
}

const char* type_name(u32 type) {
  switch (type) {
    case HDMI_INFOFRAME_TYPE_VENDOR: return "Vendor";
    case HDMI_INFOFRAME_TYPE_AVI: return "Auxiliary Video Information (AVI)";
    case HDMI_INFOFRAME_TYPE_SPD: return "Source Product Description (SPD)";
    case HDMI_INFOFRAME_TYPE_AUDIO: return "Audio";
    case HDMI_INFOFRAME_TYPE_DRM: return "Dynamic Range and Mastering";
  }
  // Types from 0x80 to 0x9f without a name of their own are reported as reserved, anything else as
  // invalid.
  return type >= 0x80 && type <= 0x9f ? "Reserved" : "Invalid";
}

// Uses the variables level and dev of the function it appears in, so every function that logs
// through it needs parameters with exactly these names.
#define hdmi_log(fmt, ...) dev_printk(level, dev, fmt, ##__VA_ARGS__)

void log_avi(const char* level, const device* dev, const hdmi_avi_infoframe* f) {
  hdmi_log("    colorspace: %s\n", name_of(kColorspace, f->colorspace));
  hdmi_log("    scan mode: %s\n", name_of(kScanMode, f->scan_mode));
  hdmi_log("    colorimetry: %s\n", name_of(kColorimetry, f->colorimetry));
  hdmi_log("    picture aspect: %s\n", name_of(kPictureAspect, f->picture_aspect));
  hdmi_log("    active aspect: %s\n", name_of(kActiveAspect, f->active_aspect));
  hdmi_log("    itc: %s\n", f->itc ? "IT Content" : "No Data");
  hdmi_log("    extended colorimetry: %s\n", name_of(kExtColorimetry, f->extended_colorimetry));
  hdmi_log("    quantization range: %s\n", name_of(kQuantRange, f->quantization_range));
  hdmi_log("    nups: %s\n", name_of(kNups, f->nups));
  hdmi_log("    video code: %u\n", f->video_code);
  hdmi_log("    ycc quantization range: %s\n", name_of(kYccQuantRange, f->ycc_quantization_range));
  hdmi_log("    hdmi content type: %s\n", name_of(kContentType, f->content_type));
  hdmi_log("    pixel repeat: %u\n", f->pixel_repeat);
  hdmi_log("    bar top %u, bottom %u, left %u, right %u\n", f->top_bar, f->bottom_bar, f->left_bar, f->right_bar);
}

void log_spd(const char* level, const device* dev, const hdmi_spd_infoframe* f) {
  char vendor[9] = {};
  char product[17] = {};
  // The stored names may fill their fields without a terminator; the extra zero byte in each copy
  // ends the string for %s.
  memcpy(vendor, f->vendor, 8);
  memcpy(product, f->product, 16);
  hdmi_log("    vendor: %s\n", vendor);
  hdmi_log("    product: %s\n", product);
  // Prints the number next to the name, so that values shown as "Reserved" can still be told
  // apart.
  hdmi_log("    source device information: %s (0x%x)\n", name_or_reserved(kSdi, 14, f->sdi, 255), f->sdi);
}

void log_audio(const char* level, const device* dev, const hdmi_audio_infoframe* f) {
  if (f->channels)
    hdmi_log("    channels: %u\n", f->channels - 1u);
  else
    hdmi_log("    channels: Refer to stream header\n");
  hdmi_log("    coding type: %s\n", name_of(kCodingType, f->coding_type));
  hdmi_log("    sample size: %s\n", name_of(kSampleSize, f->sample_size));
  hdmi_log("    sample frequency: %s\n", name_of(kSampleFrequency, f->sample_frequency));
  // The field has five bits, so 11 to 31 are reserved and larger values invalid.
  hdmi_log("    coding type ext: %s\n", name_or_reserved(kCodingTypeExt, 11, f->coding_type_ext, 31));
  hdmi_log("    channel allocation: 0x%x\n", f->channel_allocation);
  hdmi_log("    level shift value: %u dB\n", f->level_shift_value);
  hdmi_log("    downmix inhibit: %s\n", f->downmix_inhibit ? "Yes" : "No");
}

void log_vendor(const char* level, const device* dev, const hdmi_vendor_any_infoframe* f) {
  // Read through the common vendor view first; the HDMI fields have meaning only when the OUI
  // matches.
  if (f->any.oui != HDMI_IEEE_OUI) {
    hdmi_log("    not a HDMI vendor infoframe\n");
    return;
  }
  const hdmi_vendor_infoframe* h = &f->hdmi;
  if (h->vic == 0 && h->s3d_struct == HDMI_3D_STRUCTURE_INVALID) {
    hdmi_log("    empty frame\n");
    return;
  }
  if (h->vic) hdmi_log("    HDMI VIC: %u\n", h->vic);
  if (h->s3d_struct != HDMI_3D_STRUCTURE_INVALID) {
    // The unsigned cast keeps a negative value from indexing before the table: it becomes a huge
    // number and is logged as "Invalid".
    hdmi_log("    3D structure: %s\n",
             name_or_reserved(k3dStructure, 9, static_cast<u32>(h->s3d_struct), 15));
    if (h->s3d_struct >= HDMI_3D_STRUCTURE_SIDE_BY_SIDE_HALF)
      hdmi_log("    3D extension data: %d\n", static_cast<int>(h->s3d_ext_data));
  }
}

void log_drm(const char* level, const device* dev, const hdmi_drm_infoframe* f) {
  hdmi_log("length: %d\n", f->length);
  hdmi_log("metadata type: %d\n", static_cast<int>(f->metadata_type));
  hdmi_log("eotf: %d\n", static_cast<int>(f->eotf));
  for (int i = 0; i < 3; i++) {
    hdmi_log("x[%d]: %d\n", i, f->display_primaries[i].x);
    hdmi_log("y[%d]: %d\n", i, f->display_primaries[i].y);
  }
  hdmi_log("white point x: %d\n", f->white_point.x);
  hdmi_log("white point y: %d\n", f->white_point.y);
  hdmi_log("max_display_mastering_luminance: %d\n", f->max_display_mastering_luminance);
  hdmi_log("min_display_mastering_luminance: %d\n", f->min_display_mastering_luminance);
  hdmi_log("max_cll: %d\n", f->max_cll);
  hdmi_log("max_fall: %d\n", f->max_fall);
}

}  // namespace

void hdmi_infoframe_log(const char* level, const device* dev, const hdmi_infoframe* frame) {
  // The header is logged for any type, known or not. For an unknown type this line is the whole
  // output, as the switch below has no matching case.
  hdmi_log("HDMI infoframe: %s, version %u, length %u\n", type_name(frame->any.type), frame->any.version,
           frame->any.length);
  switch (frame->any.type) {
    case HDMI_INFOFRAME_TYPE_AVI: log_avi(level, dev, &frame->avi); break;
    case HDMI_INFOFRAME_TYPE_SPD: log_spd(level, dev, &frame->spd); break;
    case HDMI_INFOFRAME_TYPE_AUDIO: log_audio(level, dev, &frame->audio); break;
    case HDMI_INFOFRAME_TYPE_VENDOR: log_vendor(level, dev, &frame->vendor); break;
    case HDMI_INFOFRAME_TYPE_DRM: log_drm(level, dev, &frame->drm); break;
  }
}

#undef hdmi_log

}  // namespace orv
