// The security processor's trusted applications: XGMI (identity and
// topology of a hive), RAS (error reporting per block, error injection),
// RAP and secure display.  Each is loaded with LOAD_TA, driven by
// INVOKE_CMD with its session id and a command id, and answers in its own
// 16 KB shared buffer in VRAM; UNLOAD_TA ends it.  What an application
// writes into its buffer is outside input: node counts are bounded before
// they index the topology.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "include/kernel/mutex.h"
#include "include/kernel/types.h"

namespace orv {

inline constexpr u32 PSP_TA_SHARED_MEM_SIZE = 0x4000;
inline constexpr u32 TA_XGMI__MAX_CONNECTED_NODES = 64;

// Shared-buffer layouts (byte offsets).
inline constexpr u32 TA_XGMI_CLEAR_BYTES = 2080;
inline constexpr u32 TA_XGMI_FLAG = 12;
inline constexpr u32 TA_XGMI_IN_NUM_NODES = 16;
inline constexpr u32 TA_XGMI_IN_NODES = 24;
inline constexpr u32 TA_XGMI_OUT = 1048;
inline constexpr u32 TA_XGMI_OUT_NODES = 1056;
inline constexpr u32 TA_XGMI_NODE_BYTES = 16;
inline constexpr u32 TA_RAS_CLEAR_BYTES = 2064;
inline constexpr u32 TA_RAS_STATUS = 8;
inline constexpr u32 TA_RAS_IF_VERSION = 12;
inline constexpr u32 TA_RAS_IN = 16;
inline constexpr u32 TA_RAS_FEATURES_BYTES = 1024;
inline constexpr u32 TA_RAS_INJECT_BYTES = 32;
inline constexpr u32 TA_RAS_OUT_ECC_SWITCH_DISABLED = 1041;
inline constexpr u32 TA_RAS_OUT_REG_ACCESS_BLOCKED = 1042;
inline constexpr u32 TA_RAP_CLEAR_BYTES = 112;
inline constexpr u32 TA_RAP_STATUS = 12;
inline constexpr u32 TA_SECUREDISPLAY_STATUS = 4;
inline constexpr u32 TA_SECUREDISPLAY_QUERY_RET = 32;

enum ta_xgmi_command : u32 {
  TA_COMMAND_XGMI__INITIALIZE = 0,
  TA_COMMAND_XGMI__GET_NODE_ID = 1,
  TA_COMMAND_XGMI__GET_HIVE_ID = 2,
  TA_COMMAND_XGMI__GET_TOPOLOGY_INFO = 3,
  TA_COMMAND_XGMI__SET_TOPOLOGY_INFO = 4,
  TA_COMMAND_XGMI__GET_PEER_LINKS = 11,
};
enum ta_ras_command : u32 {
  TA_RAS_COMMAND__ENABLE_FEATURES = 0,
  TA_RAS_COMMAND__DISABLE_FEATURES = 1,
  TA_RAS_COMMAND__TRIGGER_ERROR = 2,
};
inline constexpr u32 TA_RAS_STATUS__SUCCESS = 0;
inline constexpr u32 TA_RAS_STATUS__RESET_NEEDED = 0xA001;
inline constexpr u32 TA_RAS_STATUS__ERROR_RAS_NOT_AVAILABLE = 0xA003;
inline constexpr u32 TA_RAS_STATUS__ERROR_ASD_READ_WRITE = 0xA006;
inline constexpr u32 TA_CMD_RAP__INITIALIZE = 1;
inline constexpr u32 TA_CMD_RAP__VALIDATE_L0 = 2;
inline constexpr u32 TA_RAP_STATUS__SUCCESS = 1;
inline constexpr u32 TA_SECUREDISPLAY_COMMAND__QUERY_TA = 1;
inline constexpr u32 TA_SECUREDISPLAY_COMMAND__SEND_ROI_CRC = 2;
// The first XGMI feature version on Derareriz whose application has no
// peer-link command.
inline constexpr u32 XGMI_PEER_LINKS_AFTER_VERSION = 0x2000000A;

// The hive topology of one device (owned by its caller).
struct psp_xgmi_node_info {
  u64 node_id;
  u8 num_hops;
  u8 is_sharing_enabled;
  u32 sdma_engine;
  u8 num_links;
};
struct psp_xgmi_topology_info {
  u32 num_nodes;
  psp_xgmi_node_info nodes[TA_XGMI__MAX_CONNECTED_NODES];
};

// One application's shared buffer.
struct psp_ta_shared {
  zeduve_bo* bo;
  u64 mc_addr;
  u8* buf;
};

// What the applications keep beside their psp_ta_context: their shared
// buffers, the RAP and secure-display mutexes and the device's topology.
struct psp_ta_state {
  psp_context* psp;
  psp_ta_shared xgmi, ras, rap, securedisplay;
  mutex rap_mutex, securedisplay_mutex;
  psp_xgmi_topology_info top_info;
};
inline constexpr int PSP_TA_MAX_STATES = 16;
// The security processor's application state, made at the first call
// (null when every record is taken); release frees the shared buffers.
psp_ta_state* psp_ta_state_of(psp_context* psp);
void psp_ta_state_release(psp_context* psp);

[[nodiscard]] int psp_ta_invoke_command(psp_context* psp, u32 ta_cmd_id, u32 session_id);

[[nodiscard]] int psp_xgmi_initialize(psp_context* psp, bool set_extended_data, bool load_ta);
[[nodiscard]] int psp_xgmi_terminate(psp_context* psp);
[[nodiscard]] int psp_xgmi_get_node_id(psp_context* psp, u64* node_id);
[[nodiscard]] int psp_xgmi_get_hive_id(psp_context* psp, u64* hive_id);
[[nodiscard]] int psp_xgmi_get_topology_info(psp_context* psp, int number_devices,
                                             psp_xgmi_topology_info* topology, bool get_extended_data);
[[nodiscard]] int psp_xgmi_set_topology_info(psp_context* psp, int number_devices, psp_xgmi_topology_info* topology);

[[nodiscard]] int psp_ras_initialize(psp_context* psp);
[[nodiscard]] int psp_ras_terminate(psp_context* psp);
[[nodiscard]] int psp_ras_enable_features(psp_context* psp, const void* features, bool enable);
[[nodiscard]] int psp_ras_trigger_error(psp_context* psp, const void* injection);
// The status an application answered, as an error number (with its line).
int psp_ras_status_to_errno(u32 status);

[[nodiscard]] int psp_rap_initialize(psp_context* psp);
[[nodiscard]] int psp_rap_unload(psp_context* psp);
[[nodiscard]] int psp_rap_invoke(psp_context* psp, u32 ta_cmd_id, u32* status);

[[nodiscard]] int psp_securedisplay_initialize(psp_context* psp);
// UNLOAD_TA of the secure-display session: the submission's result; the
// context and its shared buffer are left as they are.
[[nodiscard]] int psp_securedisplay_unload(psp_context* psp);
[[nodiscard]] int psp_securedisplay_terminate(psp_context* psp);
[[nodiscard]] int psp_securedisplay_invoke(psp_context* psp, u32 ta_cmd_id);

}  // namespace orv
