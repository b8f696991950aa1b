// The PM4 command format of the graphics and compute command processors and
// the KIQ, shared by every GFX generation's ring code and the machine
// model's command processor: the type-3 header, the two filler words, the
// opcode numbers, the register-space bases of the SET_*_REG packets and the
// payload fields the driver writes.  All dwords are little-endian.
#pragma once

#include <stdint.h>

namespace orv {

// --- headers ----------------------------------------------------------------------------

// Type-3 header: type 3 in bits 31-30, payload dwords minus one in bits
// 29-16, the opcode in bits 15-8; bits 1-0 (shader type, predicate) are 0.
inline constexpr uint32_t PACKET_TYPE3 = 3;
inline constexpr uint32_t PACKET_TYPE2 = 2;
inline constexpr uint32_t PM4_COUNT_MASK = 0x3FFF;
inline constexpr uint32_t PACKET3(uint32_t op, uint32_t n) {
  return PACKET_TYPE3 << 30 | (n & PM4_COUNT_MASK) << 16 | (op & 0xFF) << 8;
}
// The header of a packet of `payload` dwords (payload >= 1).
inline constexpr uint32_t PACKET3_DW(uint32_t op, uint32_t payload) { return PACKET3(op, payload - 1); }
inline constexpr uint32_t PACKET3_COMPUTE(uint32_t op, uint32_t n) { return PACKET3(op, n) | 1u << 1; }
// The type-2 filler (the NOP word of the GFX6 rings).
inline constexpr uint32_t PACKET2 = PACKET_TYPE2 << 30;

// Header fields.
inline constexpr uint32_t PM4_TYPE(uint32_t h) { return h >> 30; }
inline constexpr uint32_t PM4_COUNT(uint32_t h) { return (h >> 16) & PM4_COUNT_MASK; }
inline constexpr uint32_t PM4_OPCODE(uint32_t h) { return (h >> 8) & 0xFF; }

// --- opcodes -------------------------------------------------------------------------------

inline constexpr uint32_t PACKET3_NOP = 0x10;
inline constexpr uint32_t PACKET3_SET_BASE = 0x11;
inline constexpr uint32_t PACKET3_CLEAR_STATE = 0x12;
inline constexpr uint32_t PACKET3_DISPATCH_DIRECT = 0x15;
inline constexpr uint32_t PACKET3_COND_EXEC = 0x22;
inline constexpr uint32_t PACKET3_CONTEXT_CONTROL = 0x28;
inline constexpr uint32_t PACKET3_INDIRECT_BUFFER_CONST_SI = 0x31;   // GFX6
inline constexpr uint32_t PACKET3_INDIRECT_BUFFER_CONST = 0x33;      // GFX7 and later
inline constexpr uint32_t PACKET3_WRITE_DATA = 0x37;
inline constexpr uint32_t PACKET3_WAIT_REG_MEM = 0x3C;
inline constexpr uint32_t PACKET3_INDIRECT_BUFFER = 0x3F;
inline constexpr uint32_t PACKET3_COPY_DATA = 0x40;
inline constexpr uint32_t PACKET3_PFP_SYNC_ME = 0x42;
inline constexpr uint32_t PACKET3_SURFACE_SYNC = 0x43;
inline constexpr uint32_t PACKET3_ME_INITIALIZE = 0x44;
inline constexpr uint32_t PACKET3_EVENT_WRITE = 0x46;
inline constexpr uint32_t PACKET3_EVENT_WRITE_EOP = 0x47;
inline constexpr uint32_t PACKET3_RELEASE_MEM = 0x49;
inline constexpr uint32_t PACKET3_PREAMBLE_CNTL = 0x4A;
inline constexpr uint32_t PACKET3_DMA_DATA = 0x50;
inline constexpr uint32_t PACKET3_ACQUIRE_MEM = 0x58;
inline constexpr uint32_t PACKET3_SET_CONFIG_REG = 0x68;
inline constexpr uint32_t PACKET3_SET_CONTEXT_REG = 0x69;
inline constexpr uint32_t PACKET3_SET_SH_REG = 0x76;
inline constexpr uint32_t PACKET3_SET_UCONFIG_REG = 0x79;
inline constexpr uint32_t PACKET3_SWITCH_BUFFER = 0x8B;
inline constexpr uint32_t PACKET3_FRAME_CONTROL = 0x90;
inline constexpr uint32_t PACKET3_INVALIDATE_TLBS = 0x98;
inline constexpr uint32_t PACKET3_SET_RESOURCES = 0xA0;
inline constexpr uint32_t PACKET3_MAP_QUEUES = 0xA2;
inline constexpr uint32_t PACKET3_UNMAP_QUEUES = 0xA3;
inline constexpr uint32_t PACKET3_QUERY_STATUS = 0xA4;

// The one-dword NOP with the count at its maximum: the NOP word of the
// GFX7 to GFX10 rings and the KIQ.  It has no payload.
inline constexpr uint32_t PM4_NOP_FILLER = 0xFFFF1000;
static_assert(PM4_NOP_FILLER == PACKET3(PACKET3_NOP, PM4_COUNT_MASK));

// The fixed part of a SET_CONTEXT_REG header whose count is OR-ed in.
inline constexpr uint32_t PACKET3_SET_CONTEXT_REG_BASE_HDR = 0xC0006900;

// --- register spaces of the SET_*_REG packets (dword offsets) -------------------------

inline constexpr uint32_t PACKET3_SET_CONFIG_REG_START = 0x2000;
inline constexpr uint32_t PACKET3_SET_CONTEXT_REG_START = 0xA000;
inline constexpr uint32_t PACKET3_SET_SH_REG_START = 0x2C00;
inline constexpr uint32_t PACKET3_SET_UCONFIG_REG_START = 0xC000;
// The constant config offset of the GDS wave-id reset in compute IBs.
inline constexpr uint32_t PACKET3_GDS_COMPUTE_MAX_WAVE_ID_OFFSET = 0x1348;

// --- WRITE_DATA -----------------------------------------------------------------------------

inline constexpr uint32_t WRITE_DATA_ENGINE_SEL(uint32_t x) { return x << 30; }   // 0 ME, 1 PFP, 2 CE
inline constexpr uint32_t WRITE_DATA_DST_SEL(uint32_t x) { return x << 8; }      // 0 reg, 5 memory, 8 metadata
inline constexpr uint32_t WR_ONE_ADDR = 1u << 16;    // keep the address for every data dword
inline constexpr uint32_t WR_CONFIRM = 1u << 20;
inline constexpr uint32_t WRITE_DATA_DST_REG = 0;
inline constexpr uint32_t WRITE_DATA_DST_MEM = 5;
inline constexpr uint32_t WRITE_DATA_DST_MEM_META = 8;
inline constexpr uint32_t WRITE_DATA_DST_SEL_OF(uint32_t c) { return (c >> 8) & 0xF; }

// --- WAIT_REG_MEM ---------------------------------------------------------------------------

inline constexpr uint32_t WAIT_REG_MEM_FUNCTION(uint32_t x) { return x; }            // 0 always, 3 equal
inline constexpr uint32_t WAIT_REG_MEM_MEM_SPACE(uint32_t x) { return x << 4; }      // 0 register, 1 memory
inline constexpr uint32_t WAIT_REG_MEM_OPERATION(uint32_t x) { return x << 6; }      // 0 wait, 1 write then wait
inline constexpr uint32_t WAIT_REG_MEM_ENGINE(uint32_t x) { return x << 8; }         // 0 ME, 1 PFP
inline constexpr uint32_t WAIT_REG_MEM_FUNCTION_ALWAYS = 0;
inline constexpr uint32_t WAIT_REG_MEM_FUNCTION_EQUAL = 3;

// --- end-of-pipe events (EVENT_WRITE_EOP, RELEASE_MEM, EVENT_WRITE) ----------------------

inline constexpr uint32_t EVENT_TYPE(uint32_t x) { return x; }
inline constexpr uint32_t EVENT_INDEX(uint32_t x) { return x << 8; }
inline constexpr uint32_t CACHE_FLUSH_AND_INV_TS_EVENT = 0x14;
inline constexpr uint32_t EOP_TCL1_VOL_ACTION_EN = 1u << 12;
inline constexpr uint32_t EOP_TC_VOL_ACTION_EN = 1u << 13;
inline constexpr uint32_t EOP_TC_WB_ACTION_EN = 1u << 15;
inline constexpr uint32_t EOP_TCL1_ACTION_EN = 1u << 16;
inline constexpr uint32_t EOP_TC_ACTION_EN = 1u << 17;
inline constexpr uint32_t EOP_TC_NC_ACTION_EN = 1u << 19;
inline constexpr uint32_t EOP_TC_MD_ACTION_EN = 1u << 21;
// Data and interrupt selection: RELEASE_MEM dword 2, EVENT_WRITE_EOP dword 3
// (whose bits 15-0 hold address bits 47-32).
inline constexpr uint32_t DATA_SEL(uint32_t x) { return x << 29; }   // 1 low 32 bits, 2 all 64
inline constexpr uint32_t INT_SEL(uint32_t x) { return x << 24; }    // 0 none, 2 once confirmed
inline constexpr uint32_t DATA_SEL_OF(uint32_t w) { return (w >> 29) & 7; }
inline constexpr uint32_t INT_SEL_OF(uint32_t w) { return (w >> 24) & 3; }

// --- INDIRECT_BUFFER ------------------------------------------------------------------------

inline constexpr uint32_t INDIRECT_BUFFER_LENGTH_MASK = 0xFFFFF;
inline constexpr uint32_t INDIRECT_BUFFER_PRE_ENB = 1u << 21;
inline constexpr uint32_t INDIRECT_BUFFER_VALID = 1u << 23;
inline constexpr uint32_t INDIRECT_BUFFER_VMID(uint32_t c) { return (c >> 24) & 0xF; }

// --- COPY_DATA ------------------------------------------------------------------------------

inline constexpr uint32_t COPY_DATA_SRC_SEL(uint32_t x) { return x; }        // 0 register, 9 GPU clock
inline constexpr uint32_t COPY_DATA_DST_SEL(uint32_t x) { return x << 8; }   // 5 memory
inline constexpr uint32_t COPY_DATA_COUNT_SEL = 1u << 16;                    // 64 bits
inline constexpr uint32_t COPY_DATA_WR_CONFIRM = 1u << 20;
inline constexpr uint32_t COPY_DATA_SRC_REG = 0;
inline constexpr uint32_t COPY_DATA_SRC_GPU_CLOCK = 9;

// --- CONTEXT_CONTROL, FRAME_CONTROL, PREAMBLE_CNTL ----------------------------------------

inline constexpr uint32_t CONTEXT_CONTROL_LOAD_ENABLE = 1u << 31;
inline constexpr uint32_t CONTEXT_CONTROL_SHADOW_ENABLE = 1u << 31;
inline constexpr uint32_t FRAME_CMD(uint32_t x) { return x << 28; }
inline constexpr uint32_t FRAME_TMZ = 1;
inline constexpr uint32_t PREAMBLE_BEGIN_CLEAR_STATE = 2u << 28;
inline constexpr uint32_t PREAMBLE_END_CLEAR_STATE = 3u << 28;

// --- KIQ queue management -------------------------------------------------------------------

// SET_RESOURCES dword 1.
inline constexpr uint32_t SET_RESOURCES_VMID_MASK(uint32_t x) { return x & 0xFFFF; }
inline constexpr uint32_t SET_RESOURCES_QUEUE_TYPE(uint32_t x) { return x << 29; }
// MAP_QUEUES dword 1.
inline constexpr uint32_t MAP_QUEUES_QUEUE_SEL(uint32_t x) { return x << 4; }
inline constexpr uint32_t MAP_QUEUES_VMID(uint32_t x) { return x << 8; }
inline constexpr uint32_t MAP_QUEUES_QUEUE(uint32_t x) { return x << 13; }
inline constexpr uint32_t MAP_QUEUES_PIPE(uint32_t x) { return x << 16; }
inline constexpr uint32_t MAP_QUEUES_ME(uint32_t x) { return x << 18; }
inline constexpr uint32_t MAP_QUEUES_QUEUE_TYPE(uint32_t x) { return x << 21; }
inline constexpr uint32_t MAP_QUEUES_ALLOC_FORMAT(uint32_t x) { return x << 24; }
inline constexpr uint32_t MAP_QUEUES_ENGINE_SEL(uint32_t x) { return x << 26; }
inline constexpr uint32_t MAP_QUEUES_NUM_QUEUES(uint32_t x) { return x << 29; }
// MAP_QUEUES, UNMAP_QUEUES and QUERY_STATUS dword 2 (MAP/UNMAP) or 2 (QUERY).
inline constexpr uint32_t MAP_QUEUES_DOORBELL_OFFSET(uint32_t x) { return x << 2; }
inline constexpr uint32_t DOORBELL_OFFSET_OF(uint32_t w) { return (w >> 2) & 0x3FFFFFF; }
// UNMAP_QUEUES dword 1.
inline constexpr uint32_t UNMAP_QUEUES_ACTION(uint32_t x) { return x; }
inline constexpr uint32_t UNMAP_QUEUES_QUEUE_SEL(uint32_t x) { return x << 4; }
inline constexpr uint32_t UNMAP_QUEUES_ENGINE_SEL(uint32_t x) { return x << 26; }
inline constexpr uint32_t UNMAP_QUEUES_NUM_QUEUES(uint32_t x) { return x << 29; }
// QUERY_STATUS dwords 1 and 2.
inline constexpr uint32_t QUERY_STATUS_CONTEXT_ID(uint32_t x) { return x & 0xFFFFFFF; }
inline constexpr uint32_t QUERY_STATUS_INTERRUPT_SEL(uint32_t x) { return x << 28; }
inline constexpr uint32_t QUERY_STATUS_COMMAND(uint32_t x) { return x << 30; }
inline constexpr uint32_t QUERY_STATUS_ENGINE_SEL(uint32_t x) { return x << 25; }
// INVALIDATE_TLBS dword 1.
inline constexpr uint32_t INVALIDATE_TLBS_DST_SEL(uint32_t x) { return x; }
inline constexpr uint32_t INVALIDATE_TLBS_ALL_HUB(uint32_t x) { return x << 4; }
inline constexpr uint32_t INVALIDATE_TLBS_PASID(uint32_t x) { return (x & 0xFFFF) << 5; }
inline constexpr uint32_t INVALIDATE_TLBS_FLUSH_TYPE(uint32_t x) { return x << 29; }
inline constexpr uint32_t INVALIDATE_TLBS_PASID_OF(uint32_t w) { return (w >> 5) & 0xFFFF; }

// Payload sizes of the KIQ packets (dwords after the header).
inline constexpr uint32_t PM4_SET_RESOURCES_PAYLOAD = 7;
inline constexpr uint32_t PM4_MAP_QUEUES_PAYLOAD = 6;
inline constexpr uint32_t PM4_UNMAP_QUEUES_PAYLOAD = 5;
inline constexpr uint32_t PM4_QUERY_STATUS_PAYLOAD = 6;
inline constexpr uint32_t PM4_INVALIDATE_TLBS_PAYLOAD = 1;

}  // namespace orv
