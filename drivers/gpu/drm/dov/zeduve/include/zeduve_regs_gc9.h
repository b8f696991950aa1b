// Registers of the GC 9 graphics block (the SOC15 chips), each as a GC
// segment and a dword offset inside it: the register's address is the
// device's base of that segment of GC instance 0 plus the offset.  The
// driver's GFX 9 block and the machine model's GC 9 model both name the
// registers through these constants.
#pragma once

#include <stdint.h>

namespace orv::regs {

struct gc9_reg {
  // The layout equals that of gc10_reg, but the types are distinct, so a function taking one
  // rejects a constant of the other at compile time. Merging them would lose that check between
  // two blocks whose offsets differ.
  uint32_t seg;
  // Zero is a real offset: GRBM_CNTL is {0, 0} and DB_RENDER_CONTROL is {1, 0}. A zero offset, or
  // a zero-initialised structure, therefore cannot stand for the absence of a register.
  uint32_t off;
};

// --- GC segment 0 ----------------------------------------------------------------------
inline constexpr gc9_reg gc9_GRBM_CNTL{0, 0x0000};
inline constexpr gc9_reg gc9_GRBM_STATUS2{0, 0x0002};
inline constexpr gc9_reg gc9_GRBM_STATUS{0, 0x0004};
inline constexpr gc9_reg gc9_GRBM_SOFT_RESET{0, 0x0008};
// Chooses the instance that banked registers show, among them the CP_HQD group below. Select,
// access and restore belong under one lock, since the selection is shared by everything that
// touches those registers.
inline constexpr gc9_reg gc9_GRBM_GFX_CNTL{0, 0x0022};
inline constexpr gc9_reg gc9_CP_MEC_CNTL{0, 0x008D};
inline constexpr gc9_reg gc9_CP_ME_CNTL{0, 0x01B6};
inline constexpr gc9_reg gc9_CP_RB_WPTR_DELAY{0, 0x01C1};
inline constexpr gc9_reg gc9_CP_RB_WPTR_POLL_CNTL{0, 0x01C2};
inline constexpr gc9_reg gc9_CC_GC_SHADER_ARRAY_CONFIG{0, 0x026F};
// Disable bits from this register add to those of the CC register before it, so both are read and
// ORed to find the inactive units. The backend pair works alike, though its halves are 0x063D and
// 0x06DF.
inline constexpr gc9_reg gc9_GC_USER_SHADER_ARRAY_CONFIG{0, 0x0270};
inline constexpr gc9_reg gc9_SQ_CONFIG{0, 0x0300};
inline constexpr gc9_reg gc9_SH_MEM_BASES{0, 0x030A};
inline constexpr gc9_reg gc9_SH_MEM_CONFIG{0, 0x030D};
// Write the index first, then access the data at the next offset. The pair is shared state and the
// two steps must not be interleaved with another user's. The CAC_IND, GPM_SCRATCH and SRM_ARAM
// pairs below follow the same pattern.
inline constexpr gc9_reg gc9_SQ_IND_INDEX{0, 0x0378};
inline constexpr gc9_reg gc9_SQ_IND_DATA{0, 0x0379};
inline constexpr gc9_reg gc9_SQ_TIMEOUT_CONFIG{0, 0x030B};
inline constexpr gc9_reg gc9_SQ_CMD{0, 0x037B};
inline constexpr gc9_reg gc9_GDS_EDC_CNT{0, 0x05C5};
inline constexpr gc9_reg gc9_DB_DEBUG2{0, 0x060D};
inline constexpr gc9_reg gc9_CC_RB_BACKEND_DISABLE{0, 0x063D};
inline constexpr gc9_reg gc9_GB_ADDR_CONFIG{0, 0x063E};
inline constexpr gc9_reg gc9_GC_USER_RB_BACKEND_DISABLE{0, 0x06DF};
inline constexpr gc9_reg gc9_TCP_ADDR_CONFIG{0, 0x0B05};
inline constexpr gc9_reg gc9_COMPUTE_NUM_THREAD_X{0, 0x0E07};
inline constexpr gc9_reg gc9_COMPUTE_NUM_THREAD_Y{0, 0x0E08};
inline constexpr gc9_reg gc9_COMPUTE_NUM_THREAD_Z{0, 0x0E09};
inline constexpr gc9_reg gc9_COMPUTE_PGM_LO{0, 0x0E0C};
inline constexpr gc9_reg gc9_COMPUTE_PGM_RSRC1{0, 0x0E12};
inline constexpr gc9_reg gc9_COMPUTE_PGM_RSRC2{0, 0x0E13};
inline constexpr gc9_reg gc9_COMPUTE_RESOURCE_LIMITS{0, 0x0E15};
inline constexpr gc9_reg gc9_COMPUTE_STATIC_THREAD_MGMT_SE0{0, 0x0E16};
inline constexpr gc9_reg gc9_COMPUTE_STATIC_THREAD_MGMT_SE1{0, 0x0E17};
// The engine masks are not one array. SE0 and SE1 are at 0x0E16 and 0x0E17, SE2 and SE3 at 0x0E19
// and 0x0E1A, and SE4 to SE7 at 0x0E25 to 0x0E28. Adding the engine number to the first offset
// would give 0x0E18 for SE2, which is not its register.
inline constexpr gc9_reg gc9_COMPUTE_STATIC_THREAD_MGMT_SE2{0, 0x0E19};
inline constexpr gc9_reg gc9_COMPUTE_STATIC_THREAD_MGMT_SE3{0, 0x0E1A};
inline constexpr gc9_reg gc9_COMPUTE_STATIC_THREAD_MGMT_SE4{0, 0x0E25};
inline constexpr gc9_reg gc9_COMPUTE_STATIC_THREAD_MGMT_SE5{0, 0x0E26};
inline constexpr gc9_reg gc9_COMPUTE_STATIC_THREAD_MGMT_SE6{0, 0x0E27};
inline constexpr gc9_reg gc9_COMPUTE_STATIC_THREAD_MGMT_SE7{0, 0x0E28};
inline constexpr gc9_reg gc9_COMPUTE_PGM_RSRC3{0, 0x0E2D};
// This is the final register of the compute run in gc9_named_regs: 0x0E41 - 0x0E07 gives 58
// registers, ending at 0x0E40. User data beyond the first word lies outside that run.
inline constexpr gc9_reg gc9_COMPUTE_USER_DATA_0{0, 0x0E40};
// The high half of this address is not at the next offset, which is CP_RB0_CNTL, but far off at
// 0x10B1. The two-register run of this name in the table hence covers base and control, and
// CP_RB0_BASE_HI has its own row.
inline constexpr gc9_reg gc9_CP_RB0_BASE{0, 0x1040};
inline constexpr gc9_reg gc9_CP_RB0_CNTL{0, 0x1041};
inline constexpr gc9_reg gc9_CP_RB0_RPTR_ADDR{0, 0x1043};
inline constexpr gc9_reg gc9_CP_RB0_RPTR_ADDR_HI{0, 0x1044};
inline constexpr gc9_reg gc9_CP_RB_WPTR_POLL_ADDR_LO{0, 0x1046};
inline constexpr gc9_reg gc9_CP_RB_WPTR_POLL_ADDR_HI{0, 0x1047};
inline constexpr gc9_reg gc9_CP_DEVICE_ID{0, 0x104B};
inline constexpr gc9_reg gc9_CP_RB_VMID{0, 0x1051};
inline constexpr gc9_reg gc9_CP_RB0_WPTR{0, 0x1054};
// The write pointer is 64 bits wide and is spread over this register and the one before, so both
// halves must be written to set it.
inline constexpr gc9_reg gc9_CP_RB0_WPTR_HI{0, 0x1055};
// Heads five consecutive registers, 0x1059 to 0x105D: this control, then the lower and upper
// doorbell bounds of the graphics ring and of the MEC. The table names them as one run, which
// depends on their staying adjacent.
inline constexpr gc9_reg gc9_CP_RB_DOORBELL_CONTROL{0, 0x1059};
inline constexpr gc9_reg gc9_CP_RB_DOORBELL_RANGE_LOWER{0, 0x105A};
inline constexpr gc9_reg gc9_CP_RB_DOORBELL_RANGE_UPPER{0, 0x105B};
inline constexpr gc9_reg gc9_CP_MEC_DOORBELL_RANGE_LOWER{0, 0x105C};
inline constexpr gc9_reg gc9_CP_MEC_DOORBELL_RANGE_UPPER{0, 0x105D};
inline constexpr gc9_reg gc9_CP_INT_CNTL_RING0{0, 0x106A};
inline constexpr gc9_reg gc9_CP_MEM_SLP_CNTL{0, 0x1079};
inline constexpr gc9_reg gc9_CP_PQ_WPTR_POLL_CNTL{0, 0x1083};
inline constexpr gc9_reg gc9_CP_ME1_PIPE0_INT_CNTL{0, 0x1085};   // pipes 1-3 follow
inline constexpr gc9_reg gc9_CP_MAX_CONTEXT{0, 0x10AE};
inline constexpr gc9_reg gc9_CP_RB0_BASE_HI{0, 0x10B1};
inline constexpr gc9_reg gc9_CPC_INT_STATUS{0, 0x10B5};
inline constexpr gc9_reg gc9_CP_PQ_STATUS{0, 0x10B8};
inline constexpr gc9_reg gc9_CP_CPC_IC_BASE_LO{0, 0x10B9};
inline constexpr gc9_reg gc9_CP_CPC_IC_BASE_HI{0, 0x10BA};
inline constexpr gc9_reg gc9_CP_CPC_IC_BASE_CNTL{0, 0x10BB};
inline constexpr gc9_reg gc9_SPI_WCL_PIPE_PERCENT_GFX{0, 0x11C7};
// Compute pipe n is at plus n, up to 0x11CC for CS3. The graphics register is two below CS0, not
// one, so it cannot be treated as the entry before it.
inline constexpr gc9_reg gc9_SPI_WCL_PIPE_PERCENT_CS0{0, 0x11C9};   // CS1-CS3 follow
inline constexpr gc9_reg gc9_SPI_GDBG_PER_VMID_CNTL{0, 0x11D3};
// CTRL1 has the lower offset of the two throttle registers, nine dwords before GC_THROTTLE_CTRL,
// so neither can be derived from the other's name.
inline constexpr gc9_reg gc9_GC_THROTTLE_CTRL1{0, 0x1292};
inline constexpr gc9_reg gc9_GC_THROTTLE_CTRL{0, 0x129B};
inline constexpr gc9_reg gc9_GC9_CAC_IND_INDEX{0, 0x129C};
inline constexpr gc9_reg gc9_GC9_CAC_IND_DATA{0, 0x129D};
// Queue registers of the queue GRBM_GFX_CNTL selects.
inline constexpr gc9_reg gc9_CP_MQD_BASE_ADDR{0, 0x1245};
// The named queue registers that GC 10 also has keep their spacing there, shifted by 0xD64: this
// group starts at 0x1245 and its counterpart at 0x1FA9. PQ_BASE is 8 past the start in both.
inline constexpr gc9_reg gc9_CP_MQD_BASE_ADDR_HI{0, 0x1246};
inline constexpr gc9_reg gc9_CP_HQD_ACTIVE{0, 0x1247};
inline constexpr gc9_reg gc9_CP_HQD_VMID{0, 0x1248};
inline constexpr gc9_reg gc9_CP_HQD_PERSISTENT_STATE{0, 0x1249};
inline constexpr gc9_reg gc9_CP_HQD_QUANTUM{0, 0x124C};
inline constexpr gc9_reg gc9_CP_HQD_PQ_BASE{0, 0x124D};
inline constexpr gc9_reg gc9_CP_HQD_PQ_BASE_HI{0, 0x124E};
inline constexpr gc9_reg gc9_CP_HQD_PQ_RPTR{0, 0x124F};
inline constexpr gc9_reg gc9_CP_HQD_PQ_RPTR_REPORT_ADDR{0, 0x1250};
inline constexpr gc9_reg gc9_CP_HQD_PQ_RPTR_REPORT_ADDR_HI{0, 0x1251};
inline constexpr gc9_reg gc9_CP_HQD_PQ_WPTR_POLL_ADDR{0, 0x1252};
inline constexpr gc9_reg gc9_CP_HQD_PQ_WPTR_POLL_ADDR_HI{0, 0x1253};
inline constexpr gc9_reg gc9_CP_HQD_PQ_DOORBELL_CONTROL{0, 0x1254};
inline constexpr gc9_reg gc9_CP_HQD_PQ_CONTROL{0, 0x1256};
inline constexpr gc9_reg gc9_CP_HQD_IB_CONTROL{0, 0x125A};
inline constexpr gc9_reg gc9_CP_HQD_IQ_TIMER{0, 0x125B};
// A write here only asks for the queue to be drained. CP_HQD_ACTIVE has to read zero before the
// queue's registers are reprogrammed or its memory is released.
inline constexpr gc9_reg gc9_CP_HQD_DEQUEUE_REQUEST{0, 0x125D};
inline constexpr gc9_reg gc9_CP_MQD_CONTROL{0, 0x1267};
inline constexpr gc9_reg gc9_CP_HQD_EOP_BASE_ADDR{0, 0x126A};
inline constexpr gc9_reg gc9_CP_HQD_EOP_BASE_ADDR_HI{0, 0x126B};
inline constexpr gc9_reg gc9_CP_HQD_EOP_CONTROL{0, 0x126C};
inline constexpr gc9_reg gc9_CP_HQD_PQ_WPTR_LO{0, 0x127B};
inline constexpr gc9_reg gc9_CP_HQD_PQ_WPTR_HI{0, 0x127C};
// Base and size are interleaved per VMID: VMID 5 has its base at 0x130A and its size at 0x130B.
// The table counts 32 registers, two for each of 16 VMIDs, against 16 each for GWS and OA.
inline constexpr gc9_reg gc9_GDS_VMID0_BASE{0, 0x1300};   // + 2 x VMID
inline constexpr gc9_reg gc9_GDS_VMID0_SIZE{0, 0x1301};   // + 2 x VMID
inline constexpr gc9_reg gc9_GDS_GWS_VMID0{0, 0x1320};    // + VMID
inline constexpr gc9_reg gc9_GDS_OA_VMID0{0, 0x1330};     // + VMID

// --- GC segment 1 ----------------------------------------------------------------------
inline constexpr gc9_reg gc9_SCRATCH_REG0{1, 0x2040};   // REG1-REG7 follow
inline constexpr gc9_reg gc9_GRBM_GFX_INDEX{1, 0x2200};
inline constexpr gc9_reg gc9_VGT_INDEX_TYPE{1, 0x2243};
inline constexpr gc9_reg gc9_DB_RENDER_CONTROL{1, 0x0000};
inline constexpr gc9_reg gc9_RLC_CNTL{1, 0x4C00};
inline constexpr gc9_reg gc9_RLC_SAFE_MODE{1, 0x4C05};
inline constexpr gc9_reg gc9_RLC_MEM_SLP_CNTL{1, 0x4C06};
inline constexpr gc9_reg gc9_RLC_LB_CNTR_MAX{1, 0x4C12};
inline constexpr gc9_reg gc9_RLC_LB_CNTL{1, 0x4C19};
inline constexpr gc9_reg gc9_RLC_LB_CNTR_INIT{1, 0x4C1B};
inline constexpr gc9_reg gc9_RLC_JUMP_TABLE_RESTORE{1, 0x4C1E};
inline constexpr gc9_reg gc9_RLC_PG_DELAY_2{1, 0x4C1F};
inline constexpr gc9_reg gc9_RLC_GPU_CLOCK_COUNT_LSB{1, 0x4C24};
inline constexpr gc9_reg gc9_RLC_GPU_CLOCK_COUNT_MSB{1, 0x4C25};
// Writing this register latches the running counter into the LSB and MSB registers, so the halves
// read afterwards belong to one moment. Concurrent readers need a lock around capture and both
// reads, or a second capture could change the value between them.
inline constexpr gc9_reg gc9_RLC_CAPTURE_GPU_CLOCK_COUNT{1, 0x4C26};
inline constexpr gc9_reg gc9_RLC_PG_CNTL{1, 0x4C43};
inline constexpr gc9_reg gc9_RLC_CGTT_MGCG_OVERRIDE{1, 0x4C48};
inline constexpr gc9_reg gc9_RLC_CGCG_CGLS_CTRL{1, 0x4C49};
inline constexpr gc9_reg gc9_RLC_PG_DELAY{1, 0x4C4D};
inline constexpr gc9_reg gc9_RLC_LB_INIT_CU_MASK{1, 0x4C4F};
inline constexpr gc9_reg gc9_RLC_LB_ALWAYS_ACTIVE_CU_MASK{1, 0x4C50};
inline constexpr gc9_reg gc9_RLC_LB_PARAMS{1, 0x4C51};
inline constexpr gc9_reg gc9_RLC_PG_ALWAYS_ON_CU_MASK{1, 0x4C53};
inline constexpr gc9_reg gc9_RLC_AUTO_PG_CTRL{1, 0x4C55};
inline constexpr gc9_reg gc9_RLC_SERDES_CU_MASTER_BUSY{1, 0x4C61};
inline constexpr gc9_reg gc9_RLC_SERDES_NONCU_MASTER_BUSY{1, 0x4C62};
inline constexpr gc9_reg gc9_RLC_GPM_GENERAL_7{1, 0x4C6A};
inline constexpr gc9_reg gc9_RLC_GPM_SCRATCH_ADDR{1, 0x4C6C};
inline constexpr gc9_reg gc9_RLC_GPM_SCRATCH_DATA{1, 0x4C6D};
inline constexpr gc9_reg gc9_RLC_SPM_MC_CNTL{1, 0x4C71};
inline constexpr gc9_reg gc9_RLC_SRM_CNTL{1, 0x4C80};
inline constexpr gc9_reg gc9_RLC_SRM_ARAM_ADDR{1, 0x4C83};
inline constexpr gc9_reg gc9_RLC_SRM_ARAM_DATA{1, 0x4C84};
// Pair k is this offset plus k together with the data offset plus k. The address registers end at
// 0x4C92 and the data registers begin at 0x4C93, so an index of 8 would write an address into the
// first data register.
inline constexpr gc9_reg gc9_RLC_SRM_INDEX_CNTL_ADDR_0{1, 0x4C8B};   // 0-7
inline constexpr gc9_reg gc9_RLC_SRM_INDEX_CNTL_DATA_0{1, 0x4C93};   // 0-7
inline constexpr gc9_reg gc9_RLC_CSIB_ADDR_LO{1, 0x4CA2};
inline constexpr gc9_reg gc9_RLC_CSIB_ADDR_HI{1, 0x4CA3};
inline constexpr gc9_reg gc9_RLC_CSIB_LENGTH{1, 0x4CA4};
inline constexpr gc9_reg gc9_RLC_CP_SCHEDULERS{1, 0x4CAA};
inline constexpr gc9_reg gc9_RLC_LB_THR_CONFIG_2{1, 0x4CB8};
inline constexpr gc9_reg gc9_RLC_LB_THR_CONFIG_3{1, 0x4CB9};
inline constexpr gc9_reg gc9_RLC_LB_THR_CONFIG_4{1, 0x4CBA};
// Configuration 1 does not precede 2 to 4: those are at 0x4CB8 to 0x4CBA, and this one is at
// 0x4CBF. Use the names rather than computing an offset from the number.
inline constexpr gc9_reg gc9_RLC_LB_THR_CONFIG_1{1, 0x4CBF};
inline constexpr gc9_reg gc9_RLC_CGCG_CGLS_CTRL_3D{1, 0x4CC5};
inline constexpr gc9_reg gc9_RLC_SPARE_INT{1, 0x4CCC};
// The address and data ports of PFP, ME, CE and MEC fill 0x5814 to 0x581B without a gap, and the
// table covers all eight under this first name. The RLC port is apart from them, at 0x583C.
inline constexpr gc9_reg gc9_CP_PFP_UCODE_ADDR{1, 0x5814};
inline constexpr gc9_reg gc9_CP_PFP_UCODE_DATA{1, 0x5815};
inline constexpr gc9_reg gc9_CP_ME_RAM_WADDR{1, 0x5816};
inline constexpr gc9_reg gc9_CP_ME_RAM_DATA{1, 0x5817};
inline constexpr gc9_reg gc9_CP_CE_UCODE_ADDR{1, 0x5818};
inline constexpr gc9_reg gc9_CP_CE_UCODE_DATA{1, 0x5819};
inline constexpr gc9_reg gc9_CP_MEC_ME1_UCODE_ADDR{1, 0x581A};
inline constexpr gc9_reg gc9_CP_MEC_ME1_UCODE_DATA{1, 0x581B};
inline constexpr gc9_reg gc9_RLC_GPM_UCODE_ADDR{1, 0x583C};
inline constexpr gc9_reg gc9_RLC_GPM_UCODE_DATA{1, 0x583D};

// The power block's GFX power status (PWR segment 0).
inline constexpr uint32_t pwr_mmPWR_MISC_CNTL_STATUS = 0x0183;
// The VAZEZI time-stamp counter (SMUIO segment 1).
inline constexpr uint32_t smuio_mmGOLDEN_TSC_COUNT_UPPER = 0x0025;
// The lower word follows the upper one, so a loop that expects the low half first would swap them.
// Being plain numbers, these constants carry no segment; the SMUIO base must come from the caller.
inline constexpr uint32_t smuio_mmGOLDEN_TSC_COUNT_LOWER = 0x0026;

// The registers by name, for the machine model's router; `count` names a
// run of registers at consecutive offsets (stride 1) after the first.
struct gc9_named {
  // The string is not derived from the constant's name: gc9_GRBM_CNTL is "GRBM_CNTL", but
  // gc9_GRBM_STATUS is "GC9_GRBM_STATUS". Code that looks up a register by text must use the
  // spelling in the table.
  const char* name;
  gc9_reg reg;
  // A run covers off up to, but not including, off + count, all in the segment of reg. Single
  // registers have a count of 1.
  uint32_t count;
};
// Counts written as a difference show the exclusive end of the run. CP_MQD_BASE_ADDR spans 0x1280
// - 0x1245 = 59 registers through 0x127F, and RLC_CNTL spans 0xD0 = 208 through 0x4CCF. Registers
// inside a run have no row of their own, and not every constant above is covered:
// gc9_GRBM_GFX_CNTL, for one, has no row. The array length follows from the rows.
inline constexpr gc9_named gc9_named_regs[] = {
    {"GRBM_CNTL", gc9_GRBM_CNTL, 1},
    {"GC9_GRBM_STATUS2", gc9_GRBM_STATUS2, 1},
    {"GC9_GRBM_STATUS", gc9_GRBM_STATUS, 1},
    {"GRBM_SOFT_RESET", gc9_GRBM_SOFT_RESET, 1},
    {"CP_MEC_CNTL", gc9_CP_MEC_CNTL, 1},
    {"CP_ME_CNTL", gc9_CP_ME_CNTL, 1},
    {"CP_RB_WPTR_DELAY", gc9_CP_RB_WPTR_DELAY, 1},
    {"CP_RB_WPTR_POLL_CNTL", gc9_CP_RB_WPTR_POLL_CNTL, 1},
    {"CC_GC_SHADER_ARRAY_CONFIG", gc9_CC_GC_SHADER_ARRAY_CONFIG, 1},
    {"GC_USER_SHADER_ARRAY_CONFIG", gc9_GC_USER_SHADER_ARRAY_CONFIG, 1},
    {"GC9_SQ_CONFIG", gc9_SQ_CONFIG, 1},
    {"SH_MEM_BASES", gc9_SH_MEM_BASES, 1},
    {"SH_MEM_CONFIG", gc9_SH_MEM_CONFIG, 1},
    {"SQ_IND_INDEX", gc9_SQ_IND_INDEX, 1},
    {"SQ_IND_DATA", gc9_SQ_IND_DATA, 1},
    {"SQ_TIMEOUT_CONFIG", gc9_SQ_TIMEOUT_CONFIG, 1},
    {"SQ_CMD", gc9_SQ_CMD, 1},
    {"GC9_DB_DEBUG2", gc9_DB_DEBUG2, 1},
    {"CC_RB_BACKEND_DISABLE", gc9_CC_RB_BACKEND_DISABLE, 1},
    {"GC9_GB_ADDR_CONFIG", gc9_GB_ADDR_CONFIG, 1},
    {"GC_USER_RB_BACKEND_DISABLE", gc9_GC_USER_RB_BACKEND_DISABLE, 1},
    {"TCP_ADDR_CONFIG", gc9_TCP_ADDR_CONFIG, 1},
    {"CP_RB0_BASE", gc9_CP_RB0_BASE, 2},
    {"CP_RB0_RPTR_ADDR", gc9_CP_RB0_RPTR_ADDR, 2},
    {"CP_RB_WPTR_POLL_ADDR_LO", gc9_CP_RB_WPTR_POLL_ADDR_LO, 2},
    {"CP_DEVICE_ID", gc9_CP_DEVICE_ID, 1},
    {"CP_RB_VMID", gc9_CP_RB_VMID, 1},
    {"CP_RB0_WPTR", gc9_CP_RB0_WPTR, 2},
    {"CP_RB_DOORBELL_CONTROL", gc9_CP_RB_DOORBELL_CONTROL, 5},
    {"CP_INT_CNTL_RING0", gc9_CP_INT_CNTL_RING0, 1},
    {"CP_MEM_SLP_CNTL", gc9_CP_MEM_SLP_CNTL, 1},
    {"CP_PQ_WPTR_POLL_CNTL", gc9_CP_PQ_WPTR_POLL_CNTL, 1},
    {"CP_ME1_PIPE0_INT_CNTL", gc9_CP_ME1_PIPE0_INT_CNTL, 4},
    {"CP_MAX_CONTEXT", gc9_CP_MAX_CONTEXT, 1},
    {"CP_RB0_BASE_HI", gc9_CP_RB0_BASE_HI, 1},
    {"CPC_INT_STATUS", gc9_CPC_INT_STATUS, 1},
    {"CP_PQ_STATUS", gc9_CP_PQ_STATUS, 1},
    {"CP_CPC_IC_BASE_LO", gc9_CP_CPC_IC_BASE_LO, 3},
    {"SPI_WCL_PIPE_PERCENT_GFX", gc9_SPI_WCL_PIPE_PERCENT_GFX, 1},
    {"SPI_WCL_PIPE_PERCENT_CS0", gc9_SPI_WCL_PIPE_PERCENT_CS0, 4},
    {"SPI_GDBG_PER_VMID_CNTL", gc9_SPI_GDBG_PER_VMID_CNTL, 1},
    {"GC_THROTTLE_CTRL1", gc9_GC_THROTTLE_CTRL1, 1},
    {"GC_THROTTLE_CTRL", gc9_GC_THROTTLE_CTRL, 1},
    {"GC9_CAC_IND_INDEX", gc9_GC9_CAC_IND_INDEX, 2},
    {"COMPUTE_NUM_THREAD_X", gc9_COMPUTE_NUM_THREAD_X, 0x0E41 - 0x0E07},
    {"CP_MQD_BASE_ADDR", gc9_CP_MQD_BASE_ADDR, 0x1280 - 0x1245},
    {"GDS_VMID0_BASE", gc9_GDS_VMID0_BASE, 32},
    {"GDS_GWS_VMID0", gc9_GDS_GWS_VMID0, 16},
    {"GDS_OA_VMID0", gc9_GDS_OA_VMID0, 16},
    {"SCRATCH_REG0", gc9_SCRATCH_REG0, 8},
    {"GRBM_GFX_INDEX", gc9_GRBM_GFX_INDEX, 1},
    {"VGT_INDEX_TYPE", gc9_VGT_INDEX_TYPE, 1},
    {"RLC_CNTL", gc9_RLC_CNTL, 0x4CD0 - 0x4C00},
    {"CP_PFP_UCODE_ADDR", gc9_CP_PFP_UCODE_ADDR, 8},
    {"RLC_GPM_UCODE_ADDR", gc9_RLC_GPM_UCODE_ADDR, 2},
};

}  // namespace orv::regs
