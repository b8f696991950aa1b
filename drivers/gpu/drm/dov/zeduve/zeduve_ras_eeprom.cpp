// The RAS bad-page table in the board EEPROM: a 20-byte header and a ring
// of 24-byte records (10921 of them in 256 KB), found, created, checked,
// read and appended through the board EEPROM access.  Every transfer holds
// the device's reset semaphore for reading; the table mutex serialises the
// operations.  All of it runs on the start-up thread or the system work
// queue and sleeps.
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/i2c.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// On a chip outside this list the init, read and append entry points return 0 without touching the
// EEPROM, so a caller sees success and no table. The chips accepted here need a matching case in
// table_base, or init fails with -EINVAL.
bool table_supported(u32 asic) {
  return asic == CHIP_ZEDA20 || asic == CHIP_VOVUDARU || asic == CHIP_DERARERIZ || asic == CHIP_ROROZE_ZARUZOR;
}

// Steps back from the embedded member to the zeduve_ras that contains it. The argument must
// therefore point at the eeprom_control inside a zeduve_ras; a free-standing copy would yield a
// wild pointer.
zeduve_ras* con_of(zeduve_ras_eeprom_control* control) {
  return reinterpret_cast<zeduve_ras*>(reinterpret_cast<char*>(control) - offsetof(zeduve_ras, eeprom_control));
}
zeduve_device* adev_of(zeduve_ras_eeprom_control* control) { return con_of(control)->adev; }

// Least significant byte first, one byte at a time, so the stored form depends on neither the
// host's byte order nor the alignment of p: 0x14 is stored as 14 00 00 00.
void put32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
u32 get32(const u8* p) { return u32{p[0]} | u32{p[1]} << 8 | u32{p[2]} << 16 | u32{p[3]} << 24; }
// Stores the low 48 bits; anything above them is dropped and get48 gives back zeros there.
void put48(u8* p, u64 v) {
  for (int i = 0; i < 6; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
u64 get48(const u8* p) {
  u64 v = 0;
  for (int i = 5; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

void encode_header(const zeduve_ras_eeprom_table_header* h, u8* buf) {
  put32(buf + 0, h->header);
  put32(buf + 4, h->version);
  put32(buf + 8, h->first_rec_offset);
  put32(buf + 12, h->tbl_size);
  put32(buf + 16, h->checksum);
}
void decode_header(const u8* buf, zeduve_ras_eeprom_table_header* h) {
  h->header = get32(buf + 0);
  h->version = get32(buf + 4);
  h->first_rec_offset = get32(buf + 8);
  h->tbl_size = get32(buf + 12);
  h->checksum = get32(buf + 16);
}

// The sum is kept modulo 256. The order of the bytes does not affect it, so a ring can be summed
// in slot order instead of record order.
u8 byte_sum(const u8* p, size_t n) {
  u8 s = 0;
  for (size_t i = 0; i < n; ++i) s = static_cast<u8>(s + p[i]);
  return s;
}
// The same sum byte_sum would give for the four stored bytes of v. Init uses it to adjust the
// checksum when just the signature word changes.
u8 word_sum(u32 v) { return static_cast<u8>((v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF) + (v >> 24)); }

// The byte sum of header bytes 0-15.
u8 header_sum16(const zeduve_ras_eeprom_table_header* h) {
  // Sized for all 20 bytes because encode_header writes the checksum word too; the sum then stops
  // before that word.
  u8 buf[RAS_TABLE_HEADER_SIZE];
  encode_header(h, buf);
  return byte_sum(buf, 16);
}

// The index is a slot in the ring, not a record's age: slot 1 lies at base + 20 + 24 = base + 44.
// Nothing wraps here, so callers split a run that crosses the last slot.
u32 record_addr(zeduve_ras_eeprom_control* c, u32 index) {
  return c->i2c_address + c->ras_record_offset + RAS_TABLE_RECORD_SIZE * index;
}

i2c_adapter* adapter_of(zeduve_device* adev) { return &adev->pm.smu_i2c; }
// Tests that a transfer function is installed, without any bus traffic; init gives up with -ENOENT
// if there is none.
bool adapter_usable(zeduve_device* adev) {
  const i2c_adapter* a = adapter_of(adev);
  return a->algo && a->algo->master_xfer;
}

// Returns the transfer's own result, which callers check for both a negative error and a short
// count. Where the table mutex is held as well, it is taken first and reset_sem inside it. A
// thread that holds reset_sem for writing must not get here, as down_read would wait for that same
// thread.
int locked_read(zeduve_device* adev, u32 addr, u8* buf, u32 bytes) {
  down_read(&adev->reset_sem);
  const int r = zeduve_eeprom_read(adapter_of(adev), addr, buf, bytes);
  up_read(&adev->reset_sem);
  return r;
}
int locked_write(zeduve_device* adev, u32 addr, const u8* buf, u32 bytes) {
  down_read(&adev->reset_sem);
  const int r = zeduve_eeprom_write(adapter_of(adev), addr, buf, bytes);
  up_read(&adev->reset_sem);
  return r;
}

// Sends the cached header as it stands, so the checksum must already be set. A short write becomes
// -EIO, leaving callers with 0 or a negative error.
int write_header(zeduve_ras_eeprom_control* c) {
  zeduve_device* adev = adev_of(c);
  u8 buf[RAS_TABLE_HEADER_SIZE];
  encode_header(&c->tbl_hdr, buf);
  const int r = locked_write(adev, c->i2c_address + c->ras_header_offset, buf, RAS_TABLE_HEADER_SIZE);
  if (r < 0) {
    DRM_ERROR("Failed to write EEPROM table header:%d\n", r);
    return r;
  }
  if (r < static_cast<int>(RAS_TABLE_HEADER_SIZE)) {
    DRM_ERROR("Short write:%d out of %d\n", r, static_cast<int>(RAS_TABLE_HEADER_SIZE));
    return -EIO;
  }
  return 0;
}

// Writes one contiguous run: fri is the first slot, and fri + num must not exceed the slot count.
int write_records(zeduve_ras_eeprom_control* c, const u8* buf, u32 fri, u32 num) {
  const u32 bytes = num * RAS_TABLE_RECORD_SIZE;
  const int r = locked_write(adev_of(c), record_addr(c, fri), buf, bytes);
  if (r < 0) {
    DRM_ERROR("Writing %d EEPROM table records error:%d\n", static_cast<int>(num), r);
    return r;
  }
  // The negative case has to be handled before this cast: -5 as a u32 is a huge number and would
  // pass for a complete transfer.
  if (static_cast<u32>(r) < bytes) {
    DRM_ERROR("Wrote %d records out of %d\n", static_cast<int>(static_cast<u32>(r) / RAS_TABLE_RECORD_SIZE),
              static_cast<int>(num));
    return -EIO;
  }
  return 0;
}

// Counterpart of write_records with the same contiguous-run rule; buf must have room for num * 24
// bytes.
int read_records(zeduve_ras_eeprom_control* c, u8* buf, u32 fri, u32 num) {
  const u32 bytes = num * RAS_TABLE_RECORD_SIZE;
  const int r = locked_read(adev_of(c), record_addr(c, fri), buf, bytes);
  if (r < 0) {
    DRM_ERROR("Reading %d EEPROM table records error:%d\n", static_cast<int>(num), r);
    return r;
  }
  if (static_cast<u32>(r) < bytes) {
    DRM_ERROR("Read %d records out of %d\n", static_cast<int>(static_cast<u32>(r) / RAS_TABLE_RECORD_SIZE),
              static_cast<int>(num));
    return -EIO;
  }
  return 0;
}

// The byte sum (mod 256) of the header and the records the header counts;
// 0 when the table is sound, a negative error when it could not be read.
int calc_checksum(zeduve_ras_eeprom_control* c) {
  // Reads from slot 0 whatever ras_fri says. That covers the whole ring because append moves the
  // start away from slot 0 only when every slot is in use.
  const u32 bytes = RAS_TABLE_HEADER_SIZE + RAS_TABLE_RECORD_SIZE * c->ras_num_recs;
  u8* buf = static_cast<u8*>(kzalloc(bytes, GFP_KERNEL));
  if (!buf) {
    DRM_ERROR("Out of memory checking RAS table checksum.\n");
    return -ENOMEM;
  }
  const int r = locked_read(adev_of(c), c->i2c_address + c->ras_header_offset, buf, bytes);
  int res;
  // The comparison is signed, so an error code and a short count both take this branch. The error
  // is passed on and the short count turns into -EIO.
  if (r < static_cast<int>(bytes)) {
    DRM_ERROR("Partial read for checksum, res:%d\n", r);
    res = r < 0 ? r : -EIO;
  } else {
    res = byte_sum(buf, bytes);
  }
  kfree(buf);
  return res;
}

// The header's first-record offset and table size place the ring inside
// the capacity.  A header that fails this is not used to index the EEPROM.
bool header_in_bounds(const zeduve_ras_eeprom_table_header* h) {
  // Must come first: the subtractions below are unsigned, and a value under 20 would wrap to a
  // huge one. Both fields equal to 20 describe an empty table and pass.
  if (h->tbl_size < RAS_TABLE_HEADER_SIZE || h->first_rec_offset < RAS_TABLE_HEADER_SIZE) return false;
  // The size must be the header plus whole records: 68 is 20 + 2 * 24 and passes, 70 leaves a
  // remainder of 2 and fails.
  if ((h->tbl_size - RAS_TABLE_HEADER_SIZE) % RAS_TABLE_RECORD_SIZE) return false;
  if ((h->first_rec_offset - RAS_TABLE_HEADER_SIZE) % RAS_TABLE_RECORD_SIZE) return false;
  if ((h->tbl_size - RAS_TABLE_HEADER_SIZE) / RAS_TABLE_RECORD_SIZE > RAS_TABLE_MAX_RECORDS) return false;
  // Strictly less, unlike the count above: a full table may hold RAS_TABLE_MAX_RECORDS records,
  // but the last valid slot index is one lower.
  return (h->first_rec_offset - RAS_TABLE_HEADER_SIZE) / RAS_TABLE_RECORD_SIZE < RAS_TABLE_MAX_RECORDS;
}

int table_base(zeduve_device* adev, u32* base) {
  u8 wire = 0;
  // An address found by this lookup takes precedence over the per-chip defaults. The shift and
  // mask keep bits 1 to 3 of the byte as bits 16 to 18 of the base: 0xA8 << 15 is 0x540000, and
  // the mask leaves 0x40000.
  if (zeduve_revudededevo_ras_rom_addr(adev, &wire)) {
    *base = (u32{wire} << 15) & 0x70000;
    return 0;
  }
  switch (adev->asic_type) {
    case CHIP_ZEDA20:
    case CHIP_DERARERIZ:
    case CHIP_ROROZE_ZARUZOR:
      *base = 0;
      return 0;
    case CHIP_VOVUDARU:
      // The base for this chip depends on a VBIOS lookup, so without an atom_context the call
      // fails instead of picking one of the two addresses.
      if (!adev->mode_info.atom_context) return -EINVAL;
      *base = zeduve_ras_vbios_has(adev, "D342") ? 0 : 0x40000;
      return 0;
    default:
      return -EINVAL;
  }
}

}  // namespace

// Packs a record into its 24 bytes: type at 0, cu at 1, timestamp at 2-9, address at 10-15, the
// channel and mcumc_id bytes at 16 and 17, retired page at 18-23. The wide fields are unaligned,
// hence the bytewise copies. The layout is the stored format, so decode must change along with it.
void zeduve_ras_eeprom_encode_record(const ras_bad_page_record* rec, u8* out) {
  out[0] = static_cast<u8>(rec->err_type);
  out[1] = rec->cu;
  for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<u8>(rec->ts >> (8 * i));
  put48(out + 10, rec->address);
  out[16] = rec->mem_channel;
  out[17] = rec->mcumc_id;
  put48(out + 18, rec->retired_page);
}

// Inverse of the encoder. The record is cleared first so that members without a place in the 24
// bytes come out as zero.
void zeduve_ras_eeprom_decode_record(const u8* in, ras_bad_page_record* rec) {
  *rec = {};
  rec->err_type = in[0];
  rec->cu = in[1];
  u64 ts = 0;
  for (int i = 7; i >= 0; --i) ts = ts << 8 | in[2 + i];
  rec->ts = ts;
  rec->address = get48(in + 10);
  rec->mem_channel = in[16];
  rec->mcumc_id = in[17];
  rec->retired_page = get48(in + 18);
}

// Makes the table empty by rewriting the header alone. Old record bytes stay in the EEPROM, but a
// count of zero puts them out of reach. Takes the table mutex itself, so the caller must not hold
// it.
int zeduve_ras_eeprom_reset_table(zeduve_ras_eeprom_control* control) {
  mutex_lock(&control->ras_tbl_mutex);
  zeduve_ras_eeprom_table_header* h = &control->tbl_hdr;
  h->header = RAS_TABLE_HDR_VAL;
  h->version = RAS_TABLE_VER;
  h->first_rec_offset = RAS_TABLE_HEADER_SIZE;
  h->tbl_size = RAS_TABLE_HEADER_SIZE;
  h->checksum = 0;
  // Chosen so that all table bytes add up to 0 modulo 256: if bytes 0-15 sum to 0x5A, the checksum
  // is 0xA6. With no records, the header is the whole sum.
  h->checksum = static_cast<u8>(-header_sum16(h));
  const int r = write_header(control);
  control->ras_num_recs = 0;
  control->ras_fri = 0;
  control->tbl_bad = false;
  control->checksum_bad = false;
  mutex_unlock(&control->ras_tbl_mutex);
  return r;
}

// Locates the table, loads its header and sets up the cached ring state that read, append and the
// dump rely on. A return of 0 does not mean the board is under its limit; the caller must look at
// exceed_err_limit too.
int zeduve_ras_eeprom_init(zeduve_ras_eeprom_control* control, bool* exceed_err_limit) {
  *exceed_err_limit = false;
  if (!control) return -EINVAL;
  zeduve_device* adev = adev_of(control);
  if (!table_supported(adev->asic_type)) return 0;
  if (!adapter_usable(adev)) return -ENOENT;
  zeduve_ras* con = con_of(control);
  u32 base;
  if (table_base(adev, &base)) return -EINVAL;
  control->i2c_address = base;
  control->ras_header_offset = 0;
  control->ras_record_offset = RAS_TABLE_HEADER_SIZE;
  control->ras_max_record_count = RAS_TABLE_MAX_RECORDS;
  control->tbl_bad = false;
  control->checksum_bad = false;
  // Has to precede the header handling below, since the signature rewrite and reset_table both
  // lock this mutex.
  mutex_init(&control->ras_tbl_mutex, "&control->ras_tbl_mutex");

  u8 buf[RAS_TABLE_HEADER_SIZE];
  int r = locked_read(adev, base + control->ras_header_offset, buf, RAS_TABLE_HEADER_SIZE);
  if (r < static_cast<int>(RAS_TABLE_HEADER_SIZE)) {
    DRM_ERROR("Failed to read EEPROM table header, res:%d\n", r);
    return r < 0 ? r : -EIO;
  }
  zeduve_ras_eeprom_table_header* h = &control->tbl_hdr;
  decode_header(buf, h);
  // A header with neither signature, such as that of a blank EEPROM, skips the bounds check and
  // ends up in the branch that creates a new table.
  const bool known = h->header == RAS_TABLE_HDR_VAL || h->header == RAS_TABLE_HDR_BAD;
  if (known && !header_in_bounds(h)) {
    // The count or the oldest index lies outside the ring: nothing is read
    // or written by it.  The EEPROM keeps its contents for diagnosis; RAS
    // recovery goes on without the table.
    dev_err(adev->dev, "zeduve: RAS table header out of bounds (first record offset %u, size %u), table not used\n",
            h->first_rec_offset, h->tbl_size);
    control->ras_num_recs = 0;
    control->ras_fri = 0;
    control->tbl_bad = true;
    return -EINVAL;
  }
  if (known) {
    // The count is not stored but follows from the size: 92 gives (92 - 20) / 24 = 3 records.
    // Likewise a first offset of 44 gives slot 1 as the oldest.
    control->ras_num_recs = (h->tbl_size - RAS_TABLE_HEADER_SIZE) / RAS_TABLE_RECORD_SIZE;
    control->ras_fri = (h->first_rec_offset - RAS_TABLE_HEADER_SIZE) / RAS_TABLE_RECORD_SIZE;
  }

  r = 0;
  if (h->header == RAS_TABLE_HDR_VAL) {
    DRM_DEBUG_DRIVER("Found existing EEPROM table with %d records\n", static_cast<int>(control->ras_num_recs));
    const int sum = calc_checksum(control);
    if (sum) {
      DRM_ERROR("RAS table incorrect checksum or error:%d\n", sum);
      // Init still succeeds. The flag makes append refuse with -EIO until the table is reset,
      // while reads go on.
      control->checksum_bad = true;
    }
  } else if (h->header == RAS_TABLE_HDR_BAD && zeduve_bad_page_threshold != 0) {
    const int sum = calc_checksum(control);
    if (sum) {
      DRM_ERROR("RAS Table incorrect checksum or error:%d\n", sum);
      control->checksum_bad = true;
    }
    // The table was marked bad, yet its count is below the threshold now in force, so the normal
    // signature is restored. With a count at or over the threshold the mark stays and the caller
    // is told.
    if (control->ras_num_recs < con->bad_page_cnt_threshold) {
      dev_info(adev->dev, "zeduve: records:%d threshold:%d, resetting RAS table header signature\n",
               static_cast<int>(control->ras_num_recs), static_cast<int>(con->bad_page_cnt_threshold));
      mutex_lock(&control->ras_tbl_mutex);
      h->header = RAS_TABLE_HDR_VAL;
      // Adding the old signature's byte sum and taking off the new one's keeps the table total
      // unchanged without reading the records again. If the old bytes sum to 0x10 and the new to
      // 0x30, the checksum drops by 0x20. A total that was wrong before stays wrong by the same
      // amount.
      h->checksum = static_cast<u8>(h->checksum + word_sum(RAS_TABLE_HDR_BAD) - word_sum(RAS_TABLE_HDR_VAL));
      r = write_header(control);
      mutex_unlock(&control->ras_tbl_mutex);
    } else {
      *exceed_err_limit = true;
      dev_err(adev->dev, "zeduve: RAS records:%d exceed threshold:%d, maybe retire this GPU?\n",
              static_cast<int>(control->ras_num_recs), static_cast<int>(con->bad_page_cnt_threshold));
    }
  } else {
    // Reached with an unknown signature, and also with the bad signature when
    // zeduve_bad_page_threshold is 0; in that case the reset drops the stored records.
    DRM_INFO("Creating a new EEPROM table\n");
    r = zeduve_ras_eeprom_reset_table(control);
  }
  return r < 0 ? r : 0;
}

// Copies out the num oldest records, oldest first, into an array the caller provides with at least
// num entries.
int zeduve_ras_eeprom_read(zeduve_ras_eeprom_control* control, ras_bad_page_record* records, u32 num) {
  zeduve_device* adev = adev_of(control);
  if (!table_supported(adev->asic_type)) return 0;
  if (num == 0) {
    DRM_ERROR("will not read 0 records\n");
    return -EINVAL;
  }
  if (num > control->ras_num_recs) {
    DRM_ERROR("too many records to read:%d available:%d\n", static_cast<int>(num),
              static_cast<int>(control->ras_num_recs));
    return -EINVAL;
  }
  if (control->tbl_bad) return -EINVAL;
  u8* buf = static_cast<u8*>(kcalloc(num, RAS_TABLE_RECORD_SIZE, GFP_KERNEL));
  if (!buf) return -ENOMEM;
  mutex_lock(&control->ras_tbl_mutex);
  const u32 n = control->ras_max_record_count;
  const u32 a = control->ras_fri;
  // The last slot before wrapping; a value of n or more means the run crosses the end of the ring
  // and needs two transfers.
  const u32 b = a + num - 1;
  int r;
  if (b < n) {
    r = read_records(control, buf, a, num);
  } else {
    // With n = 10921, a = 10919 and num = 5, b is 10923: two records come from slots 10919 and
    // 10920, then 10923 % 10921 + 1 = 3 from slots 0 to 2.
    const u32 g0 = n - a;
    r = read_records(control, buf, a, g0);
    if (!r) r = read_records(control, buf + g0 * RAS_TABLE_RECORD_SIZE, 0, b % n + 1);
  }
  // Decoding waits until both transfers have succeeded, so a failed read leaves the caller's array
  // untouched.
  if (!r)
    for (u32 i = 0; i < num; ++i) zeduve_ras_eeprom_decode_record(buf + i * RAS_TABLE_RECORD_SIZE, &records[i]);
  mutex_unlock(&control->ras_tbl_mutex);
  kfree(buf);
  return r;
}

namespace {

// The header after the records changed: the bad signature once the
// threshold is reached, the ring's place and size, and the checksum over
// the record area read back.
int update_header(zeduve_ras_eeprom_control* c) {
  // Runs with the table mutex held, after ras_fri and ras_num_recs have their new values, because
  // every header field below derives from them.
  zeduve_device* adev = adev_of(c);
  zeduve_ras* con = con_of(c);
  zeduve_ras_eeprom_table_header* h = &c->tbl_hdr;
  // This path can set the bad signature but does not clear it; init and reset_table do that. A
  // zeduve_bad_page_threshold of 0 turns the marking off.
  if (zeduve_bad_page_threshold != 0 && c->ras_num_recs >= con->bad_page_cnt_threshold) {
    dev_warn(adev->dev, "zeduve: Saved bad pages %d reaches threshold value %d\n", static_cast<int>(c->ras_num_recs),
             static_cast<int>(con->bad_page_cnt_threshold));
    h->header = RAS_TABLE_HDR_BAD;
  }
  h->version = RAS_TABLE_VER;
  h->first_rec_offset = RAS_TABLE_HEADER_SIZE + RAS_TABLE_RECORD_SIZE * c->ras_fri;
  h->tbl_size = RAS_TABLE_HEADER_SIZE + RAS_TABLE_RECORD_SIZE * c->ras_num_recs;
  h->checksum = 0;
  const u32 bytes = RAS_TABLE_RECORD_SIZE * c->ras_num_recs;
  u8* buf = static_cast<u8*>(kzalloc(bytes ? bytes : 1, GFP_KERNEL));
  if (!buf) {
    DRM_ERROR("allocating memory for table of size %d bytes failed\n", static_cast<int>(h->tbl_size));
    return -ENOMEM;
  }
  // Starts at slot 0 for the same reason as calc_checksum: a ring whose oldest record is elsewhere
  // is full.
  const int r = locked_read(adev, c->i2c_address + c->ras_record_offset, buf, bytes);
  int res = 0;
  if (r < 0) {
    DRM_ERROR("EEPROM failed reading records:%d\n", r);
    res = r;
  } else if (static_cast<u32>(r) < bytes) {
    DRM_ERROR("EEPROM read %d out of %d bytes\n", r, static_cast<int>(bytes));
    res = -EIO;
  } else {
    // The signature, offset and size must be final by now, as they are part of the sum. Records
    // summing to 0x30 and a header summing to 0xE5 make 0x115, so the checksum is 0xEB. If the
    // read back failed, the header in the EEPROM is left as it was.
    h->checksum = static_cast<u8>(-(byte_sum(buf, bytes) + header_sum16(h)));
    res = write_header(c);
  }
  kfree(buf);
  return res;
}

}  // namespace

// Adds records after the newest one and, once the ring is full, overwrites the oldest. After the
// record write it brings the header in line through update_header.
int zeduve_ras_eeprom_append(zeduve_ras_eeprom_control* control, const ras_bad_page_record* records, u32 num) {
  zeduve_device* adev = adev_of(control);
  if (!table_supported(adev->asic_type)) return 0;
  if (num == 0) {
    DRM_ERROR("will not append 0 records\n");
    return -EINVAL;
  }
  // A larger batch would lap the ring and overwrite its own first records.
  if (num > control->ras_max_record_count) {
    DRM_ERROR("cannot append %d records than the size of table %d\n", static_cast<int>(num),
              static_cast<int>(control->ras_max_record_count));
    return -EINVAL;
  }
  if (control->tbl_bad) return -EINVAL;
  if (control->checksum_bad) {
    // Appending would rewrite the checksum over records nobody trusts.
    DRM_ERROR("RAS table checksum mismatch, not appending %d records\n", static_cast<int>(num));
    return -EIO;
  }
  u8* buf = static_cast<u8*>(kcalloc(num, RAS_TABLE_RECORD_SIZE, GFP_KERNEL));
  if (!buf) return -ENOMEM;
  for (u32 i = 0; i < num; ++i) zeduve_ras_eeprom_encode_record(&records[i], buf + i * RAS_TABLE_RECORD_SIZE);

  mutex_lock(&control->ras_tbl_mutex);
  const u32 n = control->ras_max_record_count;
  // The slot after the newest record, not yet wrapped. Comparing a and b with n tells apart the
  // three cases: the batch fits, it crosses the end, or the ring is already full.
  u32 a = control->ras_fri + control->ras_num_recs;
  u32 b = a + num - 1;
  int r;
  if (b < n) {
    r = write_records(control, buf, a, num);
  } else if (a < n) {
    // Example with fri 0, 10919 records and num 5: a is 10919 and b is 10923, so g0 = 2 records
    // fill the tail and g1 = 3 go to slots 0 to 2. Those held the oldest records, so the start
    // moves to slot 3.
    const u32 g0 = n - a;
    const u32 g1 = b % n + 1;
    r = write_records(control, buf, a, g0);
    if (!r) r = write_records(control, buf + g0 * RAS_TABLE_RECORD_SIZE, 0, g1);
    if (g1 > control->ras_fri) control->ras_fri = g1 % n;
  } else {
    // The ring is full, so a wraps to the slot of the oldest record and the batch replaces records
    // from there. With fri 3 and num 4, a becomes 3, b becomes 6 and the new start is 7.
    a %= n;
    b %= n;
    if (a <= b) {
      r = write_records(control, buf, a, num);
      if (b >= control->ras_fri) control->ras_fri = (b + 1) % n;
    } else {
      // A full ring whose batch also crosses the end: with fri 10920 and num 3, one record goes to
      // slot 10920, two to slots 0 and 1, and the start becomes 2.
      const u32 g0 = n - a;
      r = write_records(control, buf, a, g0);
      if (!r) r = write_records(control, buf + g0 * RAS_TABLE_RECORD_SIZE, 0, b + 1);
      control->ras_fri = (b + 1) % n;
    }
  }
  // The first two cases leave b unwrapped, and the count below needs a real slot.
  b %= n;
  // Counts the slots from oldest to newest, both included. Adding n first keeps the unsigned
  // difference from wrapping: start 0 and b 4 give 5, while start 3 and b 2 give 1 + 10920 =
  // 10921, a full ring.
  control->ras_num_recs = 1 + (n + b - control->ras_fri) % n;
  if (!r) r = update_header(control);
  mutex_unlock(&control->ras_tbl_mutex);
  kfree(buf);
  return r;
}

// Judges by the signature in the cached header, without EEPROM access, so it sees a mark found by
// init as well as one set by a later append. It reports false while the UMC feature bit is off.
bool zeduve_ras_eeprom_check_err_threshold(zeduve_device* adev) {
  if (!table_supported(adev->asic_type)) return false;
  zeduve_ras* con = adev->ras;
  if (!con || !(con->features & (1u << ZEDUVE_RAS_BLOCK__UMC))) return false;
  if (con->eeprom_control.tbl_hdr.header != RAS_TABLE_HDR_BAD) return false;
  dev_warn(adev->dev, "zeduve: This GPU is in BAD status.\n");
  dev_warn(adev->dev, "zeduve: Please retire it or set a larger threshold value when reloading driver.\n");
  return true;
}

namespace {

// Serves the window [pos, pos + size) of a text of `len` bytes.
long serve(const char* text, size_t len, char* buf, size_t size, u64 pos) {
  // A position at or past the end returns 0, which a reader takes as end of file. It also keeps
  // the subtraction below from wrapping.
  if (pos >= len) return 0;
  size_t n = len - static_cast<size_t>(pos);
  if (n > size) n = size;
  memcpy(buf, text + pos, n);
  return static_cast<long>(n);
}

const char* err_type_name(u32 t) {
  switch (t) {
    case 0: return "ignore";
    case 1: return "re";
    case 2: return "ue";
    default: return "unknown";
  }
}

}  // namespace

// The text is built afresh on each call and pos selects the part to return, so a reader with a
// small buffer can fetch it in pieces.
long zeduve_ras_eeprom_size_read(zeduve_device* adev, char* buf, size_t size, u64 pos) {
  char text[64];
  int len = adev->ras ? snprintf(text, sizeof(text), "%d bytes or %d records\n", static_cast<int>(RAS_TABLE_SIZE),
                                 static_cast<int>(RAS_TABLE_MAX_RECORDS))
                      : snprintf(text, sizeof(text), "Not supported\n");
  return serve(text, static_cast<size_t>(len), buf, size, pos);
}

long zeduve_ras_eeprom_dump_read(zeduve_device* adev, char* buf, size_t size, u64 pos) {
  zeduve_ras* con = adev->ras;
  if (!con) return 0;
  zeduve_ras_eeprom_control* c = &con->eeprom_control;
  static constexpr const char kHead[] = " Signature    Version  FirstOffs       Size   Checksum\n";
  static constexpr const char kRecHead[] =
      "Index  Offset ErrType Bank/CU          TimeStamp      Offs/Addr MemChl MCUMCID    RetiredPage\n";
  constexpr size_t kLine = 100;
  // Held until the text is served, so an append cannot move the ring between the single-record
  // reads.
  mutex_lock(&c->ras_tbl_mutex);
  // A table rejected by the bounds check still shows its header, but no records are read through
  // it.
  const u32 recs = c->tbl_bad ? 0 : c->ras_num_recs;
  // Room for the longest output: the five header words take 55 characters of the 64, and a record
  // row takes 94 of the 100 in kLine.
  const size_t cap = sizeof(kHead) + 64 + sizeof(kRecHead) + kLine * (recs + 1);
  char* text = static_cast<char*>(kmalloc(cap, GFP_KERNEL));
  long res = -ENOMEM;
  if (text) {
    size_t len = 0;
    len += static_cast<size_t>(snprintf(text + len, cap - len, "%s", kHead));
    len += static_cast<size_t>(snprintf(text + len, cap - len, "0x%08X 0x%08X 0x%08X 0x%08X 0x%08X\n",
                                        c->tbl_hdr.header, c->tbl_hdr.version, c->tbl_hdr.first_rec_offset,
                                        c->tbl_hdr.tbl_size, c->tbl_hdr.checksum));
    len += static_cast<size_t>(snprintf(text + len, cap - len, "%s", kRecHead));
    u8 rec[RAS_TABLE_RECORD_SIZE];
    for (u32 i = 0; i < recs && len < cap; ++i) {
      // Rows go by age and start with the oldest, while the printed offset is that of the slot.
      // With the start at slot 3 of a full ring, row 10918 is slot 0.
      const u32 idx = (c->ras_fri + i) % c->ras_max_record_count;
      // A failed read ends the listing, and the rows gathered so far are still returned.
      if (read_records(c, rec, idx, 1)) break;
      ras_bad_page_record r;
      zeduve_ras_eeprom_decode_record(rec, &r);
      len += static_cast<size_t>(snprintf(text + len, cap - len,
                                          "%5d 0x%05X %7s    0x%02X 0x%016llX 0x%012llX   0x%02X    0x%02X 0x%012llX\n",
                                          static_cast<int>(i), RAS_TABLE_HEADER_SIZE + idx * RAS_TABLE_RECORD_SIZE,
                                          err_type_name(r.err_type), r.cu, static_cast<unsigned long long>(r.ts),
                                          static_cast<unsigned long long>(r.address), r.mem_channel, r.mcumc_id,
                                          static_cast<unsigned long long>(r.retired_page)));
    }
    // snprintf returns the length it wanted, not what it wrote, so len could pass cap after a
    // truncation; the clamp keeps serve inside the allocation.
    if (len > cap) len = cap;
    res = serve(text, len, buf, size, pos);
    kfree(text);
  }
  mutex_unlock(&c->ras_tbl_mutex);
  return res;
}

}  // namespace orv
