// Machine-check status helpers and the MCA 3.0 tables of Derareriz's MP0,
// MP1 and MPIO blocks.
#include "drivers/gpu/drm/dov/zeduve/zeduve_mca.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_umc.h"

namespace orv {

using namespace regs;

namespace {

// Counts and clears machine-check errors held in 64-bit status registers reached through the
// device's PCIe accessors. A block's query function passes its status register to
// zeduve_mca_query_ras_error_count, which adds to the caller's totals and then zeroes the
// register. The late-init and fini functions pass the block's own record in adev->mca to the
// shared RAS helpers. mca_v3_0_init connects all this by storing each block's table in that
// record, so it has to run before anything goes through ras_funcs.
u64 read_status(zeduve_device* adev, u32 reg) { return adev->pcie_rreg64(adev, reg * 4); }

// The valid bit is required, and then any one of the five flags is enough. A status with several
// of them set still counts as one error.
bool uncorrectable(u64 st) {
  return (st & MCA_STATUS_VAL) &&
         (st & (MCA_STATUS_DEFERRED | MCA_STATUS_UECC | MCA_STATUS_TCC | MCA_STATUS_PCC | MCA_STATUS_UC));
}

}  // namespace

// Adds to the total rather than setting it, by at most 1 per call, so the caller supplies the
// starting value.
void zeduve_mca_query_correctable_error_count(zeduve_device* adev, u32 status_reg, unsigned long* count) {
  const u64 st = read_status(adev, status_reg);
  if ((st & MCA_STATUS_VAL) && (st & MCA_STATUS_CECC)) ++*count;
}

void zeduve_mca_query_uncorrectable_error_count(zeduve_device* adev, u32 status_reg, unsigned long* count) {
  if (uncorrectable(read_status(adev, status_reg))) ++*count;
}

void zeduve_mca_reset_error_count(zeduve_device* adev, u32 status_reg) {
  // Zero also removes the valid bit, so later queries count nothing until a new status is
  // recorded. The byte address is computed in 32 bits: MP0's 0x3830408 becomes 0xE0C1020, and
  // MPIO's, the largest of the three, 0x324C1020, still fits.
  adev->pcie_wreg64(adev, status_reg * 4, 0);
}

// The clear has to come last because each count reads the register afresh. A valid status with
// only the CECC flag raises ce_count by 1, leaves ue_count alone and is then erased. A status
// carrying both CECC and an uncorrectable flag adds 1 to each.
void zeduve_mca_query_ras_error_count(zeduve_device* adev, u32 status_reg, zeduve_ras_err_data* err) {
  zeduve_mca_query_correctable_error_count(adev, status_reg, &err->ce_count);
  zeduve_mca_query_uncorrectable_error_count(adev, status_reg, &err->ue_count);
  zeduve_mca_reset_error_count(adev, status_reg);
}

// ---- MCA 3.0 ----------------------------------------------------------------------

namespace {

int mp0_late_init(zeduve_device* adev) { return zeduve_mca_ras_late_init(adev, &adev->mca.mp0); }
void mp0_fini(zeduve_device* adev) { zeduve_mca_ras_fini(adev, &adev->mca.mp0); }
void mp0_query(zeduve_device* adev, zeduve_ras_err_data* err) {
  zeduve_mca_query_ras_error_count(adev, mca_mmMP0_MCA_STATUS, err);
}
int mp1_late_init(zeduve_device* adev) { return zeduve_mca_ras_late_init(adev, &adev->mca.mp1); }
void mp1_fini(zeduve_device* adev) { zeduve_mca_ras_fini(adev, &adev->mca.mp1); }
void mp1_query(zeduve_device* adev, zeduve_ras_err_data* err) {
  zeduve_mca_query_ras_error_count(adev, mca_mmMP1_MCA_STATUS, err);
}
int mpio_late_init(zeduve_device* adev) { return zeduve_mca_ras_late_init(adev, &adev->mca.mpio); }
void mpio_fini(zeduve_device* adev) { zeduve_mca_ras_fini(adev, &adev->mca.mpio); }
void mpio_query(zeduve_device* adev, zeduve_ras_err_data* err) {
  zeduve_mca_query_ras_error_count(adev, mca_mmMPIO_MCA_STATUS, err);
}
// The blocks record no error addresses.
void no_address(zeduve_device*, zeduve_ras_err_data*) {}

}  // namespace

// The initialisers are positional, so their order must match the fields of zeduve_mca_ras_funcs.
// These constants are visible to other source files only because the header declares them extern
// first; a namespace-scope constexpr is otherwise internal to its file.
constexpr zeduve_mca_ras_funcs mca_v3_0_mp0_ras_funcs = {mp0_late_init, mp0_fini, mp0_query, no_address,
                                                        ZEDUVE_RAS_BLOCK__MP0, "mp0_err_count"};
constexpr zeduve_mca_ras_funcs mca_v3_0_mp1_ras_funcs = {mp1_late_init, mp1_fini, mp1_query, no_address,
                                                        ZEDUVE_RAS_BLOCK__MP1, "mp1_err_count"};
constexpr zeduve_mca_ras_funcs mca_v3_0_mpio_ras_funcs = {mpio_late_init, mpio_fini, mpio_query, no_address,
                                                         ZEDUVE_RAS_BLOCK__MPIO, "mpio_err_count"};

// Only stores pointers to constant tables and touches no hardware, so repeating it is harmless.
void mca_v3_0_init(zeduve_device* adev) {
  adev->mca.mp0.ras_funcs = &mca_v3_0_mp0_ras_funcs;
  adev->mca.mp1.ras_funcs = &mca_v3_0_mp1_ras_funcs;
  adev->mca.mpio.ras_funcs = &mca_v3_0_mpio_ras_funcs;
}

constexpr zeduve_mca_funcs mca_v3_0_funcs = {mca_v3_0_init};

}  // namespace orv
