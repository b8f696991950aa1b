// IP discovery: reading the table from the top of VRAM through the memory
// window, its checks, the register-base table, versions, harvest and the
// graphics configuration.
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

// Copies the firmware's tables out of VRAM, validates the copy once and from then on answers
// queries straight from its raw bytes. zeduve_discovery_reg_base_init allocates and reads the
// copy, passes it through zeduve_discovery_check, then points the device's register-base rows into
// it. The harvest, version and graphics queries read adev->discovery_bin without bounds tests of
// their own, so they lean on that check having passed. Harvest also compares against the VCN
// instance count gathered while the rows are filled, so it has to run after them.
constinit int zeduve_discovery = -1;

namespace {

// Byte positions inside the binary.
constexpr u32 BIN_SIGNATURE = 0;
// The sum starts at BIN_SIZE, so the signature and the checksum field itself are not part of it.
constexpr u32 BIN_CHECKSUM = 8;
constexpr u32 BIN_SIZE = 10;
constexpr u32 BIN_TABLE_LIST = 12;   // three directory entries of 8 bytes
// Indices into the table list, not byte positions; table_offset and table_checksum multiply them
// by 8.
constexpr u32 IP_DISCOVERY = 0, GC = 1, HARVEST_INFO = 2;
constexpr u32 IP_HEADER_BYTES = 16;  // up to the die directory
constexpr u32 DIE_HEADER_BYTES = 4;
constexpr u32 IP_ENTRY_BYTES = 8;    // before its base addresses
constexpr u32 HARVEST_HEADER_BYTES = 8;
constexpr u32 HARVEST_ENTRIES = 32;
constexpr u32 GC_HEADER_BYTES = 12;
// The last field read is at offset 80, so 80 + 4 bytes must be present; in the version 2 layout it
// is at 76, which gives 80.
constexpr u32 GC_V1_BYTES = 84;      // through packers per scan converter
constexpr u32 GC_V2_BYTES = 80;

// Little-endian and assembled byte by byte, so the offset needs no alignment.
u16 rd16(const u8* b, u32 off) { return static_cast<u16>(b[off] | b[off + 1] << 8); }
// The top byte is widened to u32 before its shift; as a plain int, a value of 0x80 or more would
// be shifted into the sign bit.
u32 rd32(const u8* b, u32 off) {
  return static_cast<u32>(b[off] | b[off + 1] << 8 | b[off + 2] << 16 | u32{b[off + 3]} << 24);
}

// Adds bytes modulo 65536: a sum of 0xFFFF followed by a byte of 2 becomes 1.
u16 checksum(const u8* data, u32 size) {
  u16 sum = 0;
  for (u32 i = 0; i < size; i++) sum = static_cast<u16>(sum + data[i]);
  return sum;
}

// Each directory entry starts with a 16-bit offset from the start of the binary, followed by a
// 16-bit checksum; entry 2 is at 12 + 16 = 28.
u16 table_offset(const u8* bin, u32 which) { return rd16(bin, BIN_TABLE_LIST + 8 * which); }
u16 table_checksum(const u8* bin, u32 which) { return rd16(bin, BIN_TABLE_LIST + 8 * which + 2); }

// Whether [off, off + len) lies inside the copy.
bool inside(u32 off, u32 len) { return off <= DISCOVERY_TMR_SIZE && len <= DISCOVERY_TMR_SIZE - off; }

struct hw_id_name {
  u16 id;
  const char* name;
};
constexpr hw_id_name hw_id_names[] = {
    {1, "MP1"}, {2, "MP2"}, {3, "THM"}, {4, "SMUIO"}, {5, "FUSE"}, {6, "CLKA"}, {10, "PWR"}, {11, "GC"},
    {12, "UVD"}, {13, "AUDIO_AZ"}, {14, "ACP"}, {15, "DCI"}, {16, "DCO"}, {17, "XDMA"}, {18, "DCEAZ"},
    {19, "SDPMUX"}, {20, "NTB"}, {24, "IOHC"}, {28, "L2IMU"}, {32, "VCE"}, {34, "MMHUB"}, {35, "ATHUB"},
    {36, "DBGU_NBIO"}, {37, "DFX"}, {38, "DBGU0"}, {39, "DBGU1"}, {40, "OSSSYS"}, {41, "HDP"}, {42, "SDMA0"},
    {43, "SDMA1"}, {44, "ISP"}, {45, "DBGU_IO"}, {46, "DF"}, {47, "CLKB"}, {48, "FCH"}, {49, "DFX_DAP"},
    {50, "L1IMU_PCIE"}, {51, "L1IMU_NBIF"}, {52, "L1IMU_IOAGR"}, {53, "L1IMU3"}, {54, "L1IMU4"},
    {55, "L1IMU5"}, {56, "L1IMU6"}, {57, "L1IMU7"}, {58, "L1IMU8"}, {59, "L1IMU9"}, {60, "L1IMU10"},
    {61, "L1IMU11"}, {62, "L1IMU12"}, {63, "L1IMU13"}, {64, "L1IMU14"}, {65, "L1IMU15"}, {66, "WAFLC"},
    {67, "FCH_USB_PD"}, {70, "PCIE"}, {80, "PCS"}, {89, "DDCL"}, {90, "SST"}, {100, "IOAGR"}, {108, "NBIF"},
    {124, "IOAPIC"}, {128, "SYSTEMHUB"}, {144, "NTBCCP"}, {150, "UMC"}, {168, "SATA"}, {170, "USB"},
    {176, "CCXSEC"}, {200, "XGMI"}, {216, "XGBE"}, {255, "MP0"}, {271, "DMU"}, {272, "DIO"}, {274, "DAZ"},
};


// Indexed by zeduve_hwip. A 0 marks a row without a hardware id, such as SDMA2 to SDMA7. Id 108
// fills two rows, 13 and 23, so a search by id must not stop at its first hit.
constexpr u16 row_hw_id[ZEDUVE_MAX_HWIP] = {
    0, 11, 41, 42, 43, 0, 0, 0, 0, 0, 0, 34, 35, 108, 255, 1, 12, 32, 46, 271, 40, 4, 10, 108, 3, 6, 150, 0,
};

// Log lines print the result with %s, and the lookup gives null for ids it does not list.
const char* name_or_null(u32 id) { return zeduve_discovery_hw_id_name(id) ?: "(null)"; }

// Walks the dies and IP entries of a checked copy: fn(die, entry offset)
// for each entry; fn returning true stops the walk.
template <typename Fn>
bool for_each_ip(const u8* bin, Fn fn) {
  const u32 ihdr = table_offset(bin, IP_DISCOVERY);
  const u16 num_dies = rd16(bin, ihdr + 12);
  for (u32 d = 0; d < num_dies; d++) {
    // Die offsets count from the start of the binary, not from the IP table; directory entries are
    // 4 bytes apart and only the first two bytes are used.
    const u32 die = rd16(bin, ihdr + IP_HEADER_BYTES + 4 * d);
    const u16 num_ips = rd16(bin, die + 2);
    u32 ip = die + DIE_HEADER_BYTES;
    for (u32 j = 0; j < num_ips; j++) {
      if (fn(d, ip)) return true;
      // Entries vary in length: 8 fixed bytes plus 4 for each base address, so one with 5 bases is
      // 28 bytes long.
      ip += IP_ENTRY_BYTES + 4 * bin[ip + 3];
    }
  }
  return false;
}

// The structural checks of the IP table: every die header and IP entry lies
// inside the copy and every instance number has a slot.
int check_ip_layout(const u8* bin) {
  const u32 ihdr = table_offset(bin, IP_DISCOVERY);
  const u16 num_dies = rd16(bin, ihdr + 12);
  // The directory has to be bounded before the loop reads die offsets from it. The count is 16
  // bits wide, so the length cannot overflow.
  if (!inside(ihdr, IP_HEADER_BYTES + 4u * num_dies)) {
    DRM_ERROR("invalid ip discovery die directory offset\n");
    return -EINVAL;
  }
  for (u32 d = 0; d < num_dies; d++) {
    const u32 die = rd16(bin, ihdr + IP_HEADER_BYTES + 4 * d);
    if (!inside(die, DIE_HEADER_BYTES)) {
      DRM_ERROR("invalid ip discovery die offset %u\n", die);
      return -EINVAL;
    }
    const u16 num_ips = rd16(bin, die + 2);
    u32 ip = die + DIE_HEADER_BYTES;
    for (u32 j = 0; j < num_ips; j++) {
      // The first test makes the base count at ip + 3 readable before the second uses it. At ip =
      // 4090 the 8 fixed bytes already run past 4096 and the count is not read.
      if (!inside(ip, IP_ENTRY_BYTES) || !inside(ip, IP_ENTRY_BYTES + 4u * bin[ip + 3])) {
        DRM_ERROR("invalid ip discovery entry offset %u on die%u\n", ip, d);
        return -EINVAL;
      }
      // The instance number later indexes reg_offset[row][inst], so 10 or more would write past
      // the row.
      if (bin[ip + 2] >= ZEDUVE_HWIP_MAX_INSTANCE) {
        DRM_ERROR("invalid ip discovery instance number %u of hardware id %u\n", bin[ip + 2], rd16(bin, ip));
        return -EINVAL;
      }
      ip += IP_ENTRY_BYTES + 4 * bin[ip + 3];
    }
  }
  return 0;
}

}  // namespace

const char* zeduve_discovery_hw_id_name(u32 hw_id) {
  for (const hw_id_name& n : hw_id_names)
    if (n.id == hw_id) return n.name;
  return nullptr;
}

u32 zeduve_discovery_hw_id_of_row(u32 row) { return row < ZEDUVE_MAX_HWIP ? row_hw_id[row] : 0; }

// The order of the tests matters: each one bounds the bytes that the next one reads. The caller
// must supply a full DISCOVERY_TMR_SIZE bytes, whatever size the header claims.
int zeduve_discovery_check(const u8* bin) {
  if (rd32(bin, BIN_SIGNATURE) != DISCOVERY_BINARY_SIGNATURE) {
    DRM_ERROR("invalid ip discovery binary signature\n");
    return -EINVAL;
  }
  const u16 size = rd16(bin, BIN_SIZE);
  // A size below 10 would wrap the unsigned length of the checksum: 9 - 10 becomes 4294967295.
  if (size < BIN_SIZE || size > DISCOVERY_TMR_SIZE) {
    DRM_ERROR("invalid ip discovery binary size %u\n", size);
    return -EINVAL;
  }
  if (checksum(bin + BIN_SIZE, size - BIN_SIZE) != rd16(bin, BIN_CHECKSUM)) {
    DRM_ERROR("invalid ip discovery binary checksum\n");
    return -EINVAL;
  }
  const u32 ihdr = table_offset(bin, IP_DISCOVERY);
  if (!inside(ihdr, IP_HEADER_BYTES)) {
    DRM_ERROR("invalid ip discovery data table offset %u\n", ihdr);
    return -EINVAL;
  }
  if (rd32(bin, ihdr) != DISCOVERY_TABLE_SIGNATURE) {
    DRM_ERROR("invalid ip discovery data table signature\n");
    return -EINVAL;
  }
  const u16 ip_size = rd16(bin, ihdr + 6);
  // The table's size comes from the table itself, so it is bounded before the checksum loop runs
  // over it.
  if (!inside(ihdr, ip_size) || checksum(bin + ihdr, ip_size) != table_checksum(bin, IP_DISCOVERY)) {
    DRM_ERROR("invalid ip discovery data table checksum\n");
    return -EINVAL;
  }
  const u32 gc = table_offset(bin, GC);
  if (!inside(gc, GC_HEADER_BYTES)) {
    DRM_ERROR("invalid gc data table offset %u\n", gc);
    return -EINVAL;
  }
  const u32 gc_size = rd32(bin, gc + 8);
  // gc_size is a full 32-bit value; inside() subtracts instead of adding, so a huge size cannot
  // wrap round and pass.
  if (!inside(gc, gc_size) || checksum(bin + gc, gc_size) != table_checksum(bin, GC)) {
    DRM_ERROR("invalid gc data table checksum\n");
    return -EINVAL;
  }
  // The GC fields read later, and the divisor of the scan converters per
  // shader array, must be there.
  const u16 gc_major = rd16(bin, gc + 4);
  // Other major versions pass here and are refused by zeduve_discovery_get_gfx_info, so the
  // register bases stay usable with an unknown graphics layout.
  if (gc_major == 1 || gc_major == 2) {
    if (!inside(gc, gc_major == 1 ? GC_V1_BYTES : GC_V2_BYTES)) {
      DRM_ERROR("invalid gc data table offset %u\n", gc);
      return -EINVAL;
    }
    // Offsets 76 and 20 are where zeduve_discovery_get_gfx_info reads sh_per_se; keep the two
    // places in step.
    if (rd32(bin, gc + (gc_major == 1 ? 76 : 20)) == 0) {
      DRM_ERROR("invalid gc data table: no shader arrays per shader engine\n");
      return -EINVAL;
    }
  }
  const u32 harvest = table_offset(bin, HARVEST_INFO);
  // Offset 0 is accepted without a bounds test. Otherwise the header and all 32 entries, 8 + 128 =
  // 136 bytes, must fit.
  if (harvest && !inside(harvest, HARVEST_HEADER_BYTES + 4 * HARVEST_ENTRIES)) {
    DRM_ERROR("invalid harvest table offset %u\n", harvest);
    return -EINVAL;
  }
  return check_ip_layout(bin);
}

namespace {

// A failure leaves discovery_bin null, which is how zeduve_discovery_loaded and the later queries
// know that there is no table.
int discovery_init(zeduve_device* adev) {
  adev->discovery_tmr_size = DISCOVERY_TMR_SIZE;
  adev->discovery_bin = static_cast<u8*>(kzalloc(DISCOVERY_TMR_SIZE, GFP_KERNEL));
  if (!adev->discovery_bin) {
    DRM_ERROR("zeduve_discovery_init failed\n");
    return -ENOMEM;
  }
  // The register holds megabytes, widened before the shift because 4096 MB already needs 33 bits.
  // The table starts 64 KiB below the top: 8192 MB gives 0x200000000 - 0x10000 = 0x1FFFF0000.
  const u64 pos = (static_cast<u64>(RREG32(DISCOVERY_MEMSIZE_REG)) << 20) - 0x10000;
  zeduve_device_vram_access(adev, pos, reinterpret_cast<u32*>(adev->discovery_bin), DISCOVERY_TMR_SIZE, false);
  const int r = zeduve_discovery_check(adev->discovery_bin);
  if (r) {
    kfree(adev->discovery_bin);
    adev->discovery_bin = nullptr;
    DRM_ERROR("zeduve_discovery_init failed\n");
    return r;
  }
  return 0;
}

}  // namespace

// Needs a copy that passed zeduve_discovery_check. num_vcn_inst is added to and not reset, so run
// this once per device. A wrong die id stops the walk, but rows filled before it keep their
// pointers.
int zeduve_discovery_set_reg_base(zeduve_device* adev) {
  const u8* bin = adev->discovery_bin;
  const u32 ihdr = table_offset(bin, IP_DISCOVERY);
  const u16 num_dies = rd16(bin, ihdr + 12);
  DRM_DEBUG("number of dies: %d\n", num_dies);
  for (u32 d = 0; d < num_dies; d++) {
    const u32 die = rd16(bin, ihdr + IP_HEADER_BYTES + 4 * d);
    const u16 die_id = rd16(bin, die);
    const u16 num_ips = rd16(bin, die + 2);
    if (die_id != d) {
      DRM_ERROR("invalid die id %d, expected %d\n", die_id, d);
      return -EINVAL;
    }
    DRM_DEBUG("number of hardware IPs on die%d: %d\n", d, num_ips);
    u32 ip = die + DIE_HEADER_BYTES;
    for (u32 j = 0; j < num_ips; j++) {
      const u16 hw_id = rd16(bin, ip);
      const u8 inst = bin[ip + 2];
      const u8 num_base = bin[ip + 3];
      DRM_DEBUG("%s(%d) #%d v%d.%d.%d:\n", name_or_null(hw_id), hw_id, inst, bin[ip + 4], bin[ip + 5], bin[ip + 6]);
      if (hw_id == DISCOVERY_HWID_UVD) adev->num_vcn_inst++;
      for (u32 k = 0; k < num_base; k++) DRM_DEBUG("\t0x%08x\n", rd32(bin, ip + IP_ENTRY_BYTES + 4 * k));
      // The loop runs over every row because one hardware id can own more than one.
      for (u32 row = 0; row < ZEDUVE_MAX_HWIP; row++) {
        if (row_hw_id[row] != hw_id) continue;
        DRM_DEBUG("set register base offset for %s\n", name_or_null(hw_id));
        // Stores a pointer into the copy, not the values. A later entry with the same id and
        // instance replaces it.
        adev->reg_offset[row][inst] = reinterpret_cast<const u32*>(bin + ip + IP_ENTRY_BYTES);
      }
      ip += IP_ENTRY_BYTES + 4 * num_base;
    }
  }
  return 0;
}

// If the second step fails the copy is still held, and zeduve_discovery_fini has to free it.
int zeduve_discovery_reg_base_init(zeduve_device* adev) {
  const int r = discovery_init(adev);
  if (r) return r;
  return zeduve_discovery_set_reg_base(adev);
}

void zeduve_discovery_harvest_ip(zeduve_device* adev) {
  const u8* bin = adev->discovery_bin;
  if (!bin) return;
  const u32 harvest = table_offset(bin, HARVEST_INFO);
  u32 vcn_harvest_count = 0;
  for (u32 i = 0; i < HARVEST_ENTRIES; i++) {
    const u16 hw_id = rd16(bin, harvest + HARVEST_HEADER_BYTES + 4 * i);
    // The list ends at the first zero id, or after 32 entries when it is full.
    if (hw_id == 0) break;
    if (hw_id == DISCOVERY_HWID_UVD) vcn_harvest_count++;
    else if (hw_id == DISCOVERY_HWID_DMU) adev->harvest_ip_mask |= ZEDUVE_HARVEST_IP_DMU_MASK;
  }
  // The VCN and JPEG bits are set only when the harvested count equals the instance count: with
  // two instances and one harvested, 1 != 2 and both bits stay clear.
  if (vcn_harvest_count == adev->num_vcn_inst)
    adev->harvest_ip_mask |= ZEDUVE_HARVEST_IP_VCN_MASK | ZEDUVE_HARVEST_IP_JPEG_MASK;
}

// The first entry matching both id and instance wins, across all dies. Each output pointer may be
// null, and none is written when nothing matches; that case and a missing copy both return
// -EINVAL.
int zeduve_discovery_get_ip_version(zeduve_device* adev, int hw_id, int number_instance, int* major, int* minor,
                                    int* revision) {
  const u8* bin = adev->discovery_bin;
  if (!bin) {
    DRM_ERROR("ip discovery uninitialized\n");
    return -EINVAL;
  }
  const bool found = for_each_ip(bin, [&](u32, u32 ip) {
    if (rd16(bin, ip) != hw_id || bin[ip + 2] != number_instance) return false;
    if (major) *major = bin[ip + 4];
    if (minor) *minor = bin[ip + 5];
    if (revision) *revision = bin[ip + 6];
    return true;
  });
  return found ? 0 : -EINVAL;
}

int zeduve_discovery_get_vcn_version(zeduve_device* adev, int vcn_instance, int* major, int* minor,
                                     int* revision) {
  return zeduve_discovery_get_ip_version(adev, DISCOVERY_HWID_UVD, vcn_instance, major, minor, revision);
}

int zeduve_discovery_get_gfx_info(zeduve_device* adev) {
  const u8* bin = adev->discovery_bin;
  if (!bin) {
    DRM_ERROR("ip discovery uninitialized\n");
    return -EINVAL;
  }
  const u32 gc = table_offset(bin, GC);
  const u16 major = rd16(bin, gc + 4);
  const u16 minor = rd16(bin, gc + 6);
  auto f = [&](u32 off) { return rd32(bin, gc + off); };
  zeduve_gfx_config& c = adev->gfx.config;
  u32 sc_per_se, sh_per_se;
  if (major == 1) {
    c.max_shader_engines = f(12);
    // Version 1 stores two counts that are added and doubled, so 3 and 2 give 10; version 2 stores
    // the final number.
    c.max_cu_per_sh = 2 * (f(16) + f(20));
    sh_per_se = f(76);
    c.num_packer_per_sc = f(80);
  } else if (major == 2) {
    c.max_shader_engines = f(12);
    c.max_cu_per_sh = f(16);
    sh_per_se = f(20);
    c.num_packer_per_sc = f(76);
  } else {
    dev_err(adev->dev, "zeduve: Unhandled GC info table %d.%d\n", major, minor);
    return -EINVAL;
  }
  // The copy was checked for this divisor; a copy planted past the check
  // still must not divide by zero.
  if (!sh_per_se) return -EINVAL;
  c.max_sh_per_se = sh_per_se;
  // From here on the offsets are the same in both layouts.
  c.max_backends_per_se = f(24);
  c.max_texture_channel_caches = f(28);
  c.max_gprs = f(32);
  c.max_gs_threads = f(36);
  c.gs_vgt_table_depth = f(40);
  c.gs_prim_buffer_depth = f(44);
  c.double_offchip_lds_buf = f(52);
  zeduve_cu_info& cu = adev->gfx.cu_info;
  cu.wave_front_size = f(56);
  cu.max_waves_per_simd = f(60);
  cu.max_scratch_slots_per_cu = f(64);
  cu.lds_size = f(68);
  sc_per_se = f(72);
  // Both counts are per shader engine, so their quotient is per shader array: 4 converters over 2
  // arrays give 2.
  c.num_sc_per_sh = sc_per_se / sh_per_se;
  return 0;
}

// The register-base rows still point into the freed copy afterwards, so no register lookup through
// them may follow. A second call is harmless because the pointer is cleared.
void zeduve_discovery_fini(zeduve_device* adev) {
  kfree(adev->discovery_bin);
  adev->discovery_bin = nullptr;
}

bool zeduve_discovery_loaded(zeduve_device* adev) { return adev->discovery_bin != nullptr; }

}  // namespace orv
