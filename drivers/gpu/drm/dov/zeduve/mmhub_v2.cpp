// MM hubs 2.0 (every NV chip but Ver Ozud and Vezudo Duro) and 2.3 (those
// two, in MM hub segment 1 with contexts and engines interleaved in blocks
// of eight): the shared GART sequence, clock gating and the fault decoding
// with the chip's multimedia clients' names.
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/vmhub_v2.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"

namespace orv {

using namespace regs;

namespace {

// Client names by id: {read, write}; null where the id has no name.
struct client {
  // Null here or in wr is legal; mmhub_v2_client_name turns it into "unknown".
  const char* rd;
  const char* wr;
};

// The position in the array is the client id, so rows can't be moved or dropped. Id 4 is DCEVGA
// when reading but DCEXFC when writing, and id 7 has a name only for writes.
constexpr client kZiza10Clients[20] = {
    {}, {}, {}, {"DCEDMC", "DCEDMC"}, {"DCEVGA", "DCEXFC"}, {"MP0", "DCEVGA"}, {"MP1", "DCEDWB"},
    {nullptr, "MP0"}, {nullptr, "MP1"}, {nullptr, "DBGU1"}, {nullptr, "DBGU0"}, {nullptr, "XDP"}, {},
    {"VMC", nullptr}, {"HDP", "HDP"}, {"OSS", "OSS"}, {"VCNU", "VCNU"}, {"JPEG", "JPEG"}, {"VCN", "VCN"}, {}};
// VCN0 has its write name at id 11 and its read name in the last row; the empty rows between them
// only hold the id positions.
constexpr client kRorozeClients[44] = {
    {nullptr, "DBGU0"}, {nullptr, "DBGU1"}, {nullptr, "DCEDWB"}, {"DCEDMC", "DCEDMC"}, {"DCEVGA", "DCEVGA"},
    {"MP0", "MP0"}, {"MP1", "MP1"}, {nullptr, "XDP"}, {"VMC", nullptr}, {"VCNU0", "VCNU0"}, {"JPEG", "JPEG"},
    {nullptr, "VCN0"}, {"VCNU1", "VCNU1"}, {"VCN1", "VCN1"}, {"HDP", "HDP"}, {"OSS", "OSS"},
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    {"VCN0", nullptr}};
constexpr client kDorivClients[16] = {
    {nullptr, "DBGU0"}, {nullptr, "DBGU1"}, {nullptr, "DCEDWB"}, {"DCEDMC", "DCEDMC"}, {"DCEVGA", "DCEVGA"},
    {"MP0", "MP0"}, {"MP1", "MP1"}, {nullptr, "XDP"}, {"VMC", nullptr}, {"VCNU0", "VCNU0"}, {},
    {"VCN0", "VCN0"}, {}, {}, {"HDP", "HDP"}, {"OSS", "OSS"}};
constexpr client kVerozudClients[32] = {
    {"MP0", "MP0"}, {"MP1", "MP1"}, {"DCEDMC", "DCEDMC"}, {"DCEVGA", "DCEVGA"}, {nullptr, "DCEDWB"},
    {nullptr, "XDP"}, {}, {}, {}, {}, {}, {}, {}, {"UTCL2", nullptr}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    {}, {"OSS", "OSS"}, {"HDP", "HDP"}, {"VCN", "VCN"}, {"VCNU", "VCNU"}, {"JPEG", "JPEG"}, {}};

struct client_table {
  const client* rows;
  u32 count;
};

// The counts repeat the array sizes by hand and bound the lookup, so they must change together
// with the arrays. A chip without a case gets null rows, and each of its clients reads as
// "unknown".
client_table table_of(u32 asic_type) {
  switch (asic_type) {
    case CHIP_ZIZA10: case CHIP_ZIZA14: case CHIP_ZIZA12: return {kZiza10Clients, 20};
    case CHIP_ROROZE_ZARUZOR: case CHIP_DARA_ZUDIVEVO: case CHIP_REDIZAV_UZUVIVEZ: return {kRorozeClients, 44};
    case CHIP_DORIV_UROV: return {kDorivClients, 16};
    case CHIP_VEROZUD: case CHIP_VEZUDO_DURO: return {kVerozudClients, 32};
    default: return {nullptr, 0};
  }
}

// Declared ahead to break a cycle: the hub function tables need these addresses, the descriptors
// below point to those tables, and the bodies need the descriptors.
void print_v2_0(zeduve_device* adev, u32 status);
void print_v2_3(zeduve_device* adev, u32 status);
constexpr zeduve_vmhub_funcs kHub20 = {print_v2_0, vmhub_v2_invalidate_req};
constexpr zeduve_vmhub_funcs kHub23 = {print_v2_3, vmhub_v2_invalidate_req};

}  // namespace

namespace vmhub_v2 {
// The two descriptors carry what differs between the hubs: register map, strides, CNTL5 register,
// segment (0 or 1) and fault printer. The wrappers below pass them on to the shared vmhub_v2 code.
constexpr desc mm_2_0 = {member::mm_2_0, &mmhub_v2_0_map, VMHUB_STRIDES_DEFAULT, mmhub_v2_0_mmL2_CNTL5,
                         MMHUB_HWIP, 0, ZEDUVE_MMHUB_0, &kHub20};
constexpr desc mm_2_3 = {member::mm_2_3, &mmhub_v2_3_map, VMHUB_STRIDES_MM_2_3, mmhub_v2_3_mmL2_CNTL5,
                         MMHUB_HWIP, 1, ZEDUVE_MMHUB_0, &kHub23};
}  // namespace vmhub_v2

const char* mmhub_v2_client_name(u32 asic_type, u32 cid, u32 rw) {
  const client_table t = table_of(asic_type);
  // The id comes from a hardware status field of nine bits, up to 511, far beyond the longest
  // table, so the range check must precede the indexing.
  if (!t.rows || cid >= t.count) return "unknown";
  const char* n = rw ? t.rows[cid].wr : t.rows[cid].rd;
  return n ? n : "unknown";
}

namespace {

using vmhub_v2::mm_2_0;
using vmhub_v2::mm_2_3;

// Bits 9-17 of the fault status hold the client id and bit 18 is set for a write. Status 0x40800
// gives id 4 and rw 1, which is DCEXFC on CHIP_ZIZA10.
const char* name_of(zeduve_device* adev, u32 status) {
  return mmhub_v2_client_name(adev->asic_type, (status >> 9) & 0x1FFu, (status >> 18) & 1u);
}
void print_v2_0(zeduve_device* adev, u32 status) { vmhub_v2::print_fault_status(mm_2_0, status, name_of(adev, status)); }
void print_v2_3(zeduve_device* adev, u32 status) { vmhub_v2::print_fault_status(mm_2_3, status, name_of(adev, status)); }

// The function tables hold plain pointers without a descriptor parameter, so each wrapper takes
// its descriptor as a template argument and every hub gets its own instance.
template <const vmhub_v2::desc& D>
void init(zeduve_device* adev) { vmhub_v2::init(adev, D); }
template <const vmhub_v2::desc& D>
void setup_vm_pt_regs(zeduve_device* adev, u32 vmid, u64 base) { vmhub_v2::setup_vm_pt_regs(adev, D, vmid, base); }
template <const vmhub_v2::desc& D>
int gart_enable(zeduve_device* adev) { return vmhub_v2::gart_enable(adev, D); }
template <const vmhub_v2::desc& D>
void gart_disable(zeduve_device* adev) { vmhub_v2::gart_disable(adev, D); }
template <const vmhub_v2::desc& D>
void set_fault_enable_default(zeduve_device* adev, bool v) { vmhub_v2::set_fault_enable_default(adev, D, v); }

// Writes `reg` only when the masked field changes.
void update(zeduve_device* adev, const vmhub_v2::desc& d, u32 reg, u32 bits, bool on) {
  // `on` means that the bits are set, not that a feature is enabled; for override bits the callers
  // pass the inverse. Bits outside the mask keep the value just read.
  const u32 def = vmhub_v2::rd(adev, d, reg);
  const u32 data = on ? def | bits : def & ~bits;
  if (def != data) vmhub_v2::wr(adev, d, reg, data);
}

// These chips have the two clock gating registers under separate _rz definitions; the setter and
// the getter must choose by the same test.
bool rz_class(u32 c) {
  return c == CHIP_ROROZE_ZARUZOR || c == CHIP_DARA_ZUDIVEVO || c == CHIP_REDIZAV_UZUVIVEZ || c == CHIP_DORIV_UROV;
}
// A range test that relies on the enum order of the chip types; a chip inserted between the two
// ends is included automatically.
bool nv_chip(u32 c) { return c >= CHIP_ZIZA10 && c <= CHIP_VEZUDO_DURO; }

constexpr u32 kMgcgBit = 1u << 18, kLsBit = 1u << 19, kClientBits = 0xFCu;

// Virtual functions, CHIP_VUDAZI_ROZEV and chips outside the NV range return 0 with no register
// touched, so success doesn't prove that gating changed.
int mmhub_v2_0_set_clockgating(zeduve_device* adev, dov_clockgating_state state) {
  const u32 c = adev->asic_type;
  if (zeduve_sriov_vf(adev) || c == CHIP_VUDAZI_ROZEV || !nv_chip(c)) return 0;
  const bool gate = state == DOV_CG_STATE_GATE;
  const u32 cntl = rz_class(c) ? mmhub_v2_0_mmCGTT_CLK_CTRL_rz : mmhub_v2_0_mmCGTT_CLK_CTRL;
  const u32 cli = rz_class(c) ? mmhub_v2_0_mmDAGB0_CNTL_MISC2_rz : mmhub_v2_0_mmDAGB0_CNTL_MISC2;
  // Without the support flag the registers stay as they are, whichever state is requested. The 2.3
  // version differs: there a missing flag sets the override bits.
  if (adev->cg_flags & ZEDUVE_CG_SUPPORT_MC_MGCG) {
    update(adev, mm_2_0, cntl, kMgcgBit, gate);
    // The polarity is opposite to the line above: gating sets kMgcgBit but clears the six client
    // bits.
    update(adev, mm_2_0, cli, kClientBits, !gate);
  }
  if (adev->cg_flags & ZEDUVE_CG_SUPPORT_MC_LS) update(adev, mm_2_0, cntl, kLsBit, gate);
  return 0;
}

void mmhub_v2_0_get_clockgating(zeduve_device* adev, u32* flags) {
  if (zeduve_sriov_vf(adev)) *flags = 0;
  const u32 c = adev->asic_type;
  const u32 cntl = vmhub_v2::rd(adev, mm_2_0, rz_class(c) ? mmhub_v2_0_mmCGTT_CLK_CTRL_rz : mmhub_v2_0_mmCGTT_CLK_CTRL);
  const u32 cli =
      vmhub_v2::rd(adev, mm_2_0, rz_class(c) ? mmhub_v2_0_mmDAGB0_CNTL_MISC2_rz : mmhub_v2_0_mmDAGB0_CNTL_MISC2);
  // Reported only when both registers show the gated state that the setter writes; one client bit
  // left set hides the flag.
  if ((cntl & kMgcgBit) && !(cli & kClientBits)) *flags |= ZEDUVE_CG_SUPPORT_MC_MGCG;
  if (cntl & kLsBit) *flags |= ZEDUVE_CG_SUPPORT_MC_LS;
}

// On 2.3 all of these are override bits: set means that gating is off.
constexpr u32 k23CntlMgcg = 0xFF000000u, k23CntlLs = 1u << 15, k23LsClients = 0xF8000000u;

int mmhub_v2_3_set_clockgating(zeduve_device* adev, dov_clockgating_state state) {
  if (zeduve_sriov_vf(adev)) return 0;
  const bool gate = state == DOV_CG_STATE_GATE;
  // Ungating and a missing support flag both give false, so the updates below then set the
  // override bits.
  const bool mgcg = gate && (adev->cg_flags & ZEDUVE_CG_SUPPORT_MC_MGCG);
  const bool ls = gate && (adev->cg_flags & ZEDUVE_CG_SUPPORT_MC_LS);
  // Enabled gating clears the override bits.
  update(adev, mm_2_3, mmhub_v2_3_mmCGTT_CLK_CTRL, k23CntlMgcg, !mgcg);
  update(adev, mm_2_3, mmhub_v2_3_mmDAGB0_CNTL_MISC2, kClientBits, !mgcg);
  // This register was already changed for MGCG above. Since update() reads it afresh, that change
  // survives.
  update(adev, mm_2_3, mmhub_v2_3_mmCGTT_CLK_CTRL, k23CntlLs, !ls);
  update(adev, mm_2_3, mmhub_v2_3_mmDAGB0_WR_CGTT_CLK_CTRL, k23LsClients, !ls);
  update(adev, mm_2_3, mmhub_v2_3_mmDAGB0_RD_CGTT_CLK_CTRL, k23LsClients, !ls);
  return 0;
}

void mmhub_v2_3_get_clockgating(zeduve_device* adev, u32* flags) {
  if (zeduve_sriov_vf(adev)) *flags = 0;
  const u32 cntl = vmhub_v2::rd(adev, mm_2_3, mmhub_v2_3_mmCGTT_CLK_CTRL);
  const u32 cli = vmhub_v2::rd(adev, mm_2_3, mmhub_v2_3_mmDAGB0_CNTL_MISC2);
  const u32 wr = vmhub_v2::rd(adev, mm_2_3, mmhub_v2_3_mmDAGB0_WR_CGTT_CLK_CTRL);
  const u32 rd = vmhub_v2::rd(adev, mm_2_3, mmhub_v2_3_mmDAGB0_RD_CGTT_CLK_CTRL);
  if (!(cli & kClientBits) && !(cntl & k23CntlMgcg)) *flags |= ZEDUVE_CG_SUPPORT_MC_MGCG;
  // Light sleep needs its bits clear in all three registers, matching the three updates in the
  // setter.
  if (!(cntl & k23CntlLs) && !(wr & k23LsClients) && !(rd & k23LsClients)) *flags |= ZEDUVE_CG_SUPPORT_MC_LS;
}

}  // namespace

// Every templated entry must name the same descriptor as its neighbours, since a mix would program
// one hub with the other's registers. The null entries are operations this hub doesn't provide.
constexpr zeduve_mmhub_funcs mmhub_v2_0_funcs = {
    .get_fb_location = nullptr,
    .init = init<mm_2_0>,
    .gart_enable = gart_enable<mm_2_0>,
    .set_fault_enable_default = set_fault_enable_default<mm_2_0>,
    .gart_disable = gart_disable<mm_2_0>,
    .set_clockgating = mmhub_v2_0_set_clockgating,
    .get_clockgating = mmhub_v2_0_get_clockgating,
    .setup_vm_pt_regs = setup_vm_pt_regs<mm_2_0>,
    .update_power_gating = nullptr,
};

constexpr zeduve_mmhub_funcs mmhub_v2_3_funcs = {
    .get_fb_location = nullptr,
    .init = init<mm_2_3>,
    .gart_enable = gart_enable<mm_2_3>,
    .set_fault_enable_default = set_fault_enable_default<mm_2_3>,
    .gart_disable = gart_disable<mm_2_3>,
    .set_clockgating = mmhub_v2_3_set_clockgating,
    .get_clockgating = mmhub_v2_3_get_clockgating,
    .setup_vm_pt_regs = setup_vm_pt_regs<mm_2_3>,
    .update_power_gating = nullptr,
};

}  // namespace orv
