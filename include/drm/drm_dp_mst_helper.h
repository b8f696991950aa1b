// DisplayPort multi-stream (MST): the sideband messages the source exchanges
// with branch devices through four DPCD windows of the primary branch (chunk
// headers with their CRC-4, chunked bodies with their CRC-8, the request
// encoder and decoder, the reply and notification decoders, the sender of one
// chunk and the receiver that assembles chunks, the debug dump), and the
// records of the topology manager, its branch devices and ports.
#pragma once

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_dp_helper.h"
#include "include/drm/drm_print.h"
#include "include/kernel/i2c.h"
#include "include/kernel/list.h"
#include "include/kernel/mutex.h"
#include "include/kernel/refcount.h"
#include "include/kernel/types.h"
#include "include/kernel/wait.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct seq_file;

struct drm_dp_mst_topology_mgr;
struct drm_dp_mst_branch;
struct drm_dp_mst_port;
struct drm_connector;
struct drm_modeset_acquire_ctx;
struct edid;

// --- Wire format ---------------------------------------------------------------

inline constexpr int DP_SIDEBAND_CHUNK_SIZE = 48;  // header, body part and its CRC-8
inline constexpr int DP_SIDEBAND_MSG_SIZE = 256;   // a whole body

// Request identifiers.
inline constexpr u8 DP_GET_MSG_TRANSACTION_VERSION = 0x00;
inline constexpr u8 DP_LINK_ADDRESS = 0x01;
inline constexpr u8 DP_CONNECTION_STATUS_NOTIFY = 0x02;
inline constexpr u8 DP_ENUM_PATH_RESOURCES = 0x10;
inline constexpr u8 DP_ALLOCATE_PAYLOAD = 0x11;
inline constexpr u8 DP_QUERY_PAYLOAD = 0x12;
inline constexpr u8 DP_RESOURCE_STATUS_NOTIFY = 0x13;
inline constexpr u8 DP_CLEAR_PAYLOAD_ID_TABLE = 0x14;
inline constexpr u8 DP_REMOTE_DPCD_READ = 0x20;
inline constexpr u8 DP_REMOTE_DPCD_WRITE = 0x21;
inline constexpr u8 DP_REMOTE_I2C_READ = 0x22;
inline constexpr u8 DP_REMOTE_I2C_WRITE = 0x23;
inline constexpr u8 DP_POWER_UP_PHY = 0x24;
inline constexpr u8 DP_POWER_DOWN_PHY = 0x25;
inline constexpr u8 DP_SINK_EVENT_NOTIFY = 0x30;

// Reply types (body byte 0 bit 7).
inline constexpr u8 DP_SIDEBAND_REPLY_ACK = 0;
inline constexpr u8 DP_SIDEBAND_REPLY_NAK = 1;

// NAK reasons.
inline constexpr u8 DP_NAK_WRITE_FAILURE = 1;
inline constexpr u8 DP_NAK_INVALID_READ = 2;
inline constexpr u8 DP_NAK_CRC_FAILURE = 3;
inline constexpr u8 DP_NAK_BAD_PARAM = 4;
inline constexpr u8 DP_NAK_DEFER = 5;
inline constexpr u8 DP_NAK_LINK_FAILURE = 6;
inline constexpr u8 DP_NAK_NO_RESOURCES = 7;
inline constexpr u8 DP_NAK_DPCD_FAIL = 8;
inline constexpr u8 DP_NAK_I2C_NAK = 9;
inline constexpr u8 DP_NAK_ALLOCATE_FAIL = 10;

// Peer device types.
inline constexpr u8 DP_PEER_DEVICE_NONE = 0;
inline constexpr u8 DP_PEER_DEVICE_SOURCE_OR_SST = 1;
inline constexpr u8 DP_PEER_DEVICE_MST_BRANCHING = 2;
inline constexpr u8 DP_PEER_DEVICE_SST_SINK = 3;
inline constexpr u8 DP_PEER_DEVICE_DP_LEGACY_CONV = 4;

inline constexpr int DP_REMOTE_I2C_READ_MAX_TRANSACTIONS = 4;
inline constexpr int DP_MAX_SDP_STREAMS = 8;
inline constexpr int DP_MAX_LINK_ADDRESS_PORTS = 16;

struct drm_dp_sideband_msg_hdr {
  u8 lct;  // links from the source to the addressed branch (1: the primary)
  u8 lcr;  // links remaining
  u8 rad[8];
  bool broadcast;
  bool path_msg;
  u8 msg_len;  // body part of this chunk, its CRC-8 byte included
  bool somt;
  bool eomt;
  bool seqno;
};

// --- Request bodies ----------------------------------------------------------

struct drm_dp_port_number_req {
  u8 port_number;
};

struct drm_dp_allocate_payload {
  u8 port_number;
  u8 number_sdp_streams;
  u8 vcpi;
  u16 pbn;
  u8 sdp_stream_sink[DP_MAX_SDP_STREAMS];
};

struct drm_dp_query_payload {
  u8 port_number;
  u8 vcpi;
};

struct drm_dp_remote_dpcd_read {
  u8 port_number;
  u32 dpcd_address;
  u8 num_bytes;
};

struct drm_dp_remote_dpcd_write {
  u8 port_number;
  u32 dpcd_address;
  u8 num_bytes;
  u8* bytes;
};

struct drm_dp_remote_i2c_read_tx {
  u8 i2c_dev_id;
  u8 num_bytes;
  u8* bytes;
  u8 no_stop_bit;
  u8 i2c_transaction_delay;
};

struct drm_dp_remote_i2c_read {
  u8 num_transactions;
  u8 port_number;
  drm_dp_remote_i2c_read_tx transactions[DP_REMOTE_I2C_READ_MAX_TRANSACTIONS];
  u8 read_i2c_device_id;
  u8 num_bytes_read;
};

struct drm_dp_remote_i2c_write {
  u8 port_number;
  u8 write_i2c_device_id;
  u8 num_bytes;
  u8* bytes;
};

struct drm_dp_connection_status_notify {
  u8 guid[16];
  u8 port_number;
  u8 legacy_device_plug_status;
  u8 displayport_device_plug_status;
  u8 message_capability_status;
  u8 input_port;
  u8 peer_device_type;
};

struct drm_dp_resource_status_notify {
  u8 port_number;
  u8 guid[16];
  u16 available_pbn;
};

struct drm_dp_sideband_msg_req_body {
  u8 req_type;
  union {
    drm_dp_port_number_req port_num;
    drm_dp_allocate_payload allocate_payload;
    drm_dp_query_payload query_payload;
    drm_dp_remote_dpcd_read dpcd_read;
    drm_dp_remote_dpcd_write dpcd_write;
    drm_dp_remote_i2c_read i2c_read;
    drm_dp_remote_i2c_write i2c_write;
    drm_dp_connection_status_notify conn_stat;
    drm_dp_resource_status_notify resource_stat;
  } u;
};

// --- Reply bodies --------------------------------------------------------------

struct drm_dp_nak_reply {
  u8 guid[16];
  u8 reason;
  u8 nak_data;
};

struct drm_dp_link_addr_reply_port {
  bool input_port;
  u8 peer_device_type;
  u8 port_number;
  bool mcs;
  bool ddps;
  bool legacy_device_plug_status;
  u8 dpcd_revision;
  u8 peer_guid[16];
  u8 num_sdp_streams;
  u8 num_sdp_stream_sinks;
};

struct drm_dp_link_address_ack_reply {
  u8 guid[16];
  u8 nports;
  drm_dp_link_addr_reply_port ports[DP_MAX_LINK_ADDRESS_PORTS];
};

struct drm_dp_enum_path_resources_ack_reply {
  u8 port_number;
  bool fec_capable;
  u16 full_payload_bw_number;
  u16 avail_payload_bw_number;
};

struct drm_dp_allocate_payload_ack_reply {
  u8 port_number;
  u8 vcpi;
  u16 allocated_pbn;
};

struct drm_dp_query_payload_ack_reply {
  u8 port_number;
  u16 allocated_pbn;
};

struct drm_dp_remote_read_ack_reply {  // REMOTE_DPCD_READ and REMOTE_I2C_READ
  u8 port_number;
  u8 num_bytes;
  u8 bytes[256];
};

struct drm_dp_port_number_rep {  // REMOTE_DPCD_WRITE, POWER_UP_PHY, POWER_DOWN_PHY
  u8 port_number;
};

struct drm_dp_sideband_msg_reply_body {
  u8 reply_type;
  u8 req_type;
  union {
    drm_dp_nak_reply nak;
    drm_dp_link_address_ack_reply link_addr;
    drm_dp_enum_path_resources_ack_reply path_resources;
    drm_dp_allocate_payload_ack_reply allocate_payload;
    drm_dp_query_payload_ack_reply query_payload;
    drm_dp_remote_read_ack_reply remote_dpcd_read_ack;
    drm_dp_remote_read_ack_reply remote_i2c_read_ack;
    drm_dp_port_number_rep remote_dpcd_write_ack;
    drm_dp_port_number_rep port_number;
  } u;
};

// --- Messages in flight ------------------------------------------------------

enum drm_dp_sideband_tx_state : u8 {
  DRM_DP_SIDEBAND_TX_QUEUED = 0,
  DRM_DP_SIDEBAND_TX_START_SEND = 1,
  DRM_DP_SIDEBAND_TX_SENT = 2,
  DRM_DP_SIDEBAND_TX_RX = 3,
  DRM_DP_SIDEBAND_TX_TIMEOUT = 4,
};

struct drm_dp_sideband_msg_tx {
  u8 msg[DP_SIDEBAND_MSG_SIZE];  // the encoded body
  u8 chunk[DP_SIDEBAND_CHUNK_SIZE];
  u8 cur_offset;  // body bytes sent
  u8 cur_len;     // body length
  drm_dp_mst_branch* dst;
  list_head next;  // in the manager's transmit queue
  int seqno;
  drm_dp_sideband_tx_state state;
  bool path_msg;
  drm_dp_sideband_msg_reply_body reply;
};

// The reassembly buffer of one incoming message.  `curlen` is 16-bit: a
// whole 256-byte body would wrap an 8-bit count to 0.
struct drm_dp_sideband_msg_rx {
  u8 chunk[DP_SIDEBAND_CHUNK_SIZE];
  u8 msg[DP_SIDEBAND_MSG_SIZE];
  u8 curchunk_len;
  u8 curchunk_idx;
  u8 curchunk_hdrlen;
  u16 curlen;
  bool have_somt;
  bool have_eomt;
  bool bad_crc;  // the last completed chunk was dropped for its body CRC
  drm_dp_sideband_msg_hdr initial_hdr;
};

// --- Topology records ----------------------------------------------------------

struct drm_dp_vcpi {
  int vcpi;         // VCPI id, 0 when none
  int pbn;
  int aligned_pbn;  // slots × PBN per slot
  int num_slots;
};

struct drm_dp_payload {
  int payload_state;
  int start_slot;
  int num_slots;
  int vcpi;
};

struct drm_dp_mst_branch {
  kref topology_kref;
  kref malloc_kref;
  list_head destroy_next;
  u8 rad[8];
  u8 lct;  // 1 for the primary
  int num_ports;
  list_head ports;
  drm_dp_mst_port* port_parent;  // none for the primary
  drm_dp_mst_topology_mgr* mgr;
  bool link_address_sent;
  u8 guid[16];
};

struct drm_dp_mst_port {
  kref topology_kref;
  kref malloc_kref;
  u8 port_num;  // 8 and above: logical ports
  bool input;
  bool mcs;
  bool ddps;
  u8 pdt;
  bool ldps;
  u8 dpcd_rev;
  u8 num_sdp_streams;
  u8 num_sdp_stream_sinks;
  u16 full_pbn;
  list_head next;  // in the parent's list
  drm_dp_mst_branch* mstb;
  drm_dp_aux aux;
  drm_dp_mst_branch* parent;
  drm_dp_vcpi vcpi;
  drm_connector* connector;
  drm_dp_mst_topology_mgr* mgr;
  edid* cached_edid;
  bool has_audio;
  bool fec_capable;
  // Changes of `ddps` seen (link addresses and notifications): a connector
  // that keeps what it read from the port's sink tells from it that the
  // sink was unplugged in between.
  u32 plug_changes;
};

struct drm_dp_mst_topology_cbs {
  // A connector for the output port with the given path, or none.  May sleep.
  drm_connector* (*add_connector)(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port, const char* path);
  // Polls the hot-plug interrupt while a sender waits; may be empty.  May sleep.
  void (*poll_hpd_irq)(drm_dp_mst_topology_mgr* mgr);
};

// The manager.  Its private atomic object carries the MST state of a
// transaction; the object's modeset lock guards port state that connectors
// expose.
struct drm_dp_mst_topology_mgr {
  drm_private_obj base;
  drm_device* dev;
  const drm_dp_mst_topology_cbs* cbs;
  int max_dpcd_transaction_bytes;  // bytes per access of the sideband windows (at most 16 used)
  drm_dp_aux* aux;                 // the primary branch's channel
  int max_payloads;
  int max_lane_count;
  int max_link_rate;  // kHz
  int conn_base_id;
  drm_dp_sideband_msg_rx up_req_recv;
  drm_dp_sideband_msg_rx down_rep_recv;
  mutex lock;        // "&mgr->lock": the tree and the MST flag
  mutex probe_lock;  // "&mgr->probe_lock"
  bool mst_state;
  bool payload_id_table_cleared;
  drm_dp_mst_branch* mst_primary;
  u8 dpcd[DP_RECEIVER_CAP_SIZE];
  u8 sink_count;
  int pbn_div;
  mutex qlock;  // "&mgr->qlock": tx_msg_downq and message states
  list_head tx_msg_downq;
  mutex payload_lock;  // "&mgr->payload_lock"
  drm_dp_vcpi** proposed_vcpis;
  drm_dp_payload* payloads;
  unsigned long payload_mask;
  unsigned long vcpi_mask;
  wait_queue_head tx_waitq;
  work_struct work;
  work_struct tx_work;
  list_head destroy_port_list;
  list_head destroy_branch_device_list;
  mutex delayed_destroy_lock;
  workqueue_struct* delayed_destroy_wq;  // "drm_dp_mst_wq"
  work_struct delayed_destroy_work;
  list_head up_req_list;
  mutex up_req_lock;
  work_struct up_req_work;
  u32 sideband_crc_errors;  // chunks dropped because their body CRC did not match
};

// One port's time slots in an atomic MST state.
struct drm_dp_vcpi_allocation {
  drm_dp_mst_port* port;  // holds a port memory reference while vcpi is not 0
  int vcpi;               // slots requested in this state; 0 = released
  int pbn;
  bool dsc_enabled;
  list_head next;
};

// The manager's private state in a transaction: the ports' allocations.
struct drm_dp_mst_topology_state {
  drm_private_state base;
  list_head vcpis;
  drm_dp_mst_topology_mgr* mgr;
};

extern const drm_private_state_funcs drm_dp_mst_topology_state_funcs;

// A notification waiting for the up-request work.
struct drm_dp_pending_up_req {
  drm_dp_sideband_msg_hdr hdr;  // the first chunk's header
  drm_dp_sideband_msg_req_body msg;
  list_head next;
};

// --- Sideband operations -----------------------------------------------------

// CRC-4 (x^4 + x + 1) over the first num_nibbles nibbles, high nibble first.
u8 drm_dp_msg_header_crc4(const u8* data, size_t num_nibbles);
// CRC-8 (x^8 + x^7 + x^6 + x^4 + x^2 + 1) over number_of_bytes bytes.
u8 drm_dp_msg_data_crc8(const u8* data, u8 number_of_bytes);

// Writes the header into buf (3 + lct/2 bytes) and returns its length.
int drm_dp_encode_sideband_msg_hdr(const drm_dp_sideband_msg_hdr* hdr, u8* buf);
// Decodes and checks a header from buflen bytes: false for a zero first byte,
// a header longer than the bytes, a CRC-4 mismatch or an empty body.
bool drm_dp_decode_sideband_msg_hdr(const u8* buf, int buflen, drm_dp_sideband_msg_hdr* hdr, u8* hdrlen);

// Encodes a request into msg->msg and msg->cur_len.  -22 (nothing written
// past the body) when the request's data does not fit a 256-byte body.
[[nodiscard]] int drm_dp_encode_sideband_req(const drm_dp_sideband_msg_req_body* req, drm_dp_sideband_msg_tx* raw);
// The mirror, for the debug dump: data bytes are copied into fresh blocks
// (free them with drm_dp_free_sideband_req).  0 or -12.
[[nodiscard]] int drm_dp_decode_sideband_req(const drm_dp_sideband_msg_tx* raw, drm_dp_sideband_msg_req_body* req);
void drm_dp_free_sideband_req(drm_dp_sideband_msg_req_body* req);
void drm_dp_dump_sideband_msg_req_body(const drm_dp_sideband_msg_req_body* req, int indent, drm_printer* printer);
void drm_dp_mst_dump_sideband_msg_tx(drm_printer* p, const drm_dp_sideband_msg_tx* txmsg);
// The hops of a path as "%*phC" of lct nibbles: 0 for the source, then the ports.
int drm_dp_mst_rad_to_str(const u8 rad[8], u8 lct, char* out, size_t len);

const char* drm_dp_mst_req_type_str(u8 req_type);
const char* drm_dp_mst_nak_reason_str(u8 nak_reason);
const char* drm_dp_mst_sideband_tx_state_str(int state);
const char* drm_dp_mst_pdt_str(u8 pdt);

// Reassembly of one chunk into a buffer.
bool drm_dp_sideband_msg_set_header(drm_dp_sideband_msg_rx* msg, const drm_dp_sideband_msg_hdr* hdr, u8 hdrlen);
bool drm_dp_sideband_append_payload(drm_dp_sideband_msg_rx* msg, const u8* replybuf, u8 replybuflen);

// Decoding of a complete message (EOMT seen).  false when the body is too
// short or of an unknown kind; the fields taken stay filled.
bool drm_dp_sideband_parse_reply(const drm_dp_sideband_msg_rx* raw, drm_dp_sideband_msg_reply_body* msg);
bool drm_dp_sideband_parse_req(const drm_dp_sideband_msg_rx* raw, drm_dp_sideband_msg_req_body* msg);

// Sends the next chunk of txmsg: 1 when its last chunk went out, 0 when more
// remain (or it was sent already), -5 on a write failure.  The caller holds
// qlock; may sleep.
int drm_dp_process_single_tx(drm_dp_mst_topology_mgr* mgr, drm_dp_sideband_msg_tx* txmsg, bool up);
// Reads one chunk of a down reply (up = false; *mstb gets the replying branch
// with a topology reference the caller drops) or of an up request, and
// appends it to the manager's buffer.  Thread context; may sleep.
bool drm_dp_get_one_sb_msg(drm_dp_mst_topology_mgr* mgr, bool up, drm_dp_mst_branch** mstb);

// Request builders: fill the request and encode it into the message; those
// that carry data give 0, or -22 when the data does not fit one body.
void drm_dp_build_link_address(drm_dp_sideband_msg_tx* msg);
void drm_dp_build_clear_payload_id_table(drm_dp_sideband_msg_tx* msg);
void drm_dp_build_enum_path_resources(drm_dp_sideband_msg_tx* msg, int port_num);
void drm_dp_build_power_updown_phy(drm_dp_sideband_msg_tx* msg, int port_num, bool power_up);
void drm_dp_build_allocate_payload(drm_dp_sideband_msg_tx* msg, int port_num, u8 vcpi, u16 pbn, u8 number_sdp_streams,
                                   const u8* sdp_stream_sink);
void drm_dp_build_query_payload(drm_dp_sideband_msg_tx* msg, int port_num, u8 vcpi);
void drm_dp_build_dpcd_read(drm_dp_sideband_msg_tx* msg, u8 port_num, u32 offset, u8 num_bytes);
[[nodiscard]] int drm_dp_build_dpcd_write(drm_dp_sideband_msg_tx* msg, u8 port_num, u32 offset, u8 num_bytes,
                                          const u8* bytes);
[[nodiscard]] int drm_dp_build_i2c_read(drm_dp_sideband_msg_tx* msg, u8 port_num,
                                        const drm_dp_remote_i2c_read* req);
[[nodiscard]] int drm_dp_build_i2c_write(drm_dp_sideband_msg_tx* msg, u8 port_num, u8 i2c_address, u8 num_bytes,
                                         const u8* bytes);

// --- Topology helpers the sideband path needs --------------------------------

// The branch at lct/rad below the primary, with a topology reference; none
// when the path leads nowhere.  Takes mgr->lock.
drm_dp_mst_branch* drm_dp_get_mst_branch_device(drm_dp_mst_topology_mgr* mgr, u8 lct, const u8 rad[8]);
void drm_dp_mst_topology_get_mstb(drm_dp_mst_branch* mstb);
// Drops a topology reference; the last one hands the branch to the delayed
// destruction on "drm_dp_mst_wq".
void drm_dp_mst_topology_put_mstb(drm_dp_mst_branch* mstb);
// mstb with a topology reference when it is still in the tree, else none.
drm_dp_mst_branch* drm_dp_mst_topology_get_mstb_validated(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_branch* mstb);
// A zeroed branch with both counts 1 (rad: lct / 2 bytes, read for lct > 1).
drm_dp_mst_branch* drm_dp_add_mst_branch_device(u8 lct, const u8* rad);

// --- The manager -----------------------------------------------------------------

// 0, -12 or -22 (more than 31 payloads).  The display manager passes 16
// bytes per access and 4 payloads.  Thread context.
[[nodiscard]] int drm_dp_mst_topology_mgr_init(drm_dp_mst_topology_mgr* mgr, drm_device* dev, drm_dp_aux* aux,
                                               int max_dpcd_transaction_bytes, int max_payloads,
                                               int max_lane_count, int max_link_rate, int conn_base_id);
void drm_dp_mst_topology_mgr_destroy(drm_dp_mst_topology_mgr* mgr);
// Waits, at most timeout_ms (sleeping 10 ms at a time), while a topology
// manager of the device in MST mode has its link probe queued or running
// (the discovery that switching a manager to MST starts); true when none
// is left.  May sleep.
bool drm_dp_mst_wait_for_discovery(drm_device* dev, int timeout_ms);
// The tree, the VCPI and payload tables and the primary's DPCD for a debug
// file; reads the primary's DPCD and the EDIDs of ports with payloads.
void drm_dp_mst_dump_topology(seq_file* m, drm_dp_mst_topology_mgr* mgr);
// Appends txmsg to the transmit queue and sends its first chunk when it is
// the only message.  Takes qlock; may sleep.
void drm_dp_queue_down_tx(drm_dp_mst_topology_mgr* mgr, drm_dp_sideband_msg_tx* txmsg);
// Waits up to 4 s for the reply: ticks left (above 0) or -5.  May sleep.
int drm_dp_mst_wait_tx_reply(drm_dp_mst_branch* mstb, drm_dp_sideband_msg_tx* txmsg);
// The MST interrupt with the sink's event status bytes (sink count, then the
// device service IRQ vector): 0.  Thread context; may sleep.
int drm_dp_mst_hpd_irq(drm_dp_mst_topology_mgr* mgr, const u8* esi, bool* handled);

// --- Ports, probing and notifications ------------------------------------------

// Topology references keep a record in the tree, memory references keep its
// memory.  The last topology reference of an output port or a branch hands it
// to the delayed destruction on "drm_dp_mst_wq".
void drm_dp_mst_topology_get_port(drm_dp_mst_port* port);
void drm_dp_mst_topology_put_port(drm_dp_mst_port* port);
// port with a topology reference when it is still in the tree, else none.
drm_dp_mst_port* drm_dp_mst_topology_get_port_validated(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port);
void drm_dp_mst_get_port_malloc(drm_dp_mst_port* port);
void drm_dp_mst_put_port_malloc(drm_dp_mst_port* port);
void drm_dp_mst_get_mstb_malloc(drm_dp_mst_branch* mstb);
void drm_dp_mst_put_mstb_malloc(drm_dp_mst_branch* mstb);

// A zeroed port of mstb with both counts 1 and its remote channel, holding a
// memory reference on mstb; not yet linked.
drm_dp_mst_port* drm_dp_mst_add_port(drm_device* dev, drm_dp_mst_topology_mgr* mgr, drm_dp_mst_branch* mstb,
                                     u8 port_number);
// 0, 1 (a child branch was created) or negative.  May sleep.
int drm_dp_mst_port_set_pdt(drm_dp_mst_port* port, u8 new_pdt, bool new_mcs);
// Writes the connector path of port on mstb ("mst:<base>-<hops>-<port>").
int drm_dp_mst_connector_path(const drm_dp_mst_topology_mgr* mgr, const drm_dp_mst_branch* mstb, u8 port_num,
                              char* out, size_t len);

// 0 or negative; switching on reads the capabilities and starts the probe.
// Thread context; may sleep.
[[nodiscard]] int drm_dp_mst_set_mst_mode(drm_dp_mst_topology_mgr* mgr, bool mst_state);
void drm_dp_mst_topology_mgr_suspend(drm_dp_mst_topology_mgr* mgr);
// 0, or -1 when the topology went away during suspend.
[[nodiscard]] int drm_dp_mst_topology_mgr_resume(drm_dp_mst_topology_mgr* mgr, bool sync);
bool drm_dp_read_mst_cap(drm_dp_aux* aux, const u8 dpcd[DP_RECEIVER_CAP_SIZE]);
// Connected, disconnected or unknown.  May sleep.
int drm_dp_mst_detect_port(drm_connector* connector, drm_modeset_acquire_ctx* ctx, drm_dp_mst_topology_mgr* mgr,
                           drm_dp_mst_port* port);
// A fresh EDID of the port's monitor (free it), or none.  May sleep.
edid* drm_dp_mst_get_edid(drm_connector* connector, drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port);
[[nodiscard]] int drm_dp_send_power_updown_phy(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port, bool power_up);
int drm_dp_mst_connector_late_register(drm_connector* connector, drm_dp_mst_port* port);
void drm_dp_mst_connector_early_unregister(drm_connector* connector, drm_dp_mst_port* port);

// The work items (set up by the manager's init).
void drm_dp_mst_link_probe_work(work_struct* work);
void drm_dp_mst_up_req_work(work_struct* work);
void drm_dp_delayed_destroy_work(work_struct* work);
// The up-request half of the MST interrupt: 0 or -12.
int drm_dp_mst_handle_up_req(drm_dp_mst_topology_mgr* mgr);

// The remote I2C adapter of an end-device port.
extern const i2c_algorithm drm_dp_mst_i2c_algo;
int drm_dp_mst_i2c_xfer(i2c_adapter* adapter, i2c_msg* msgs, int num);
u32 drm_dp_mst_i2c_functionality(i2c_adapter* adapter);

// --- Payloads ------------------------------------------------------------------

int drm_dp_calc_pbn_mode(int clock, int bpp, bool dsc);
// Slots for pbn on this link, or -28 above 63.
int drm_dp_find_vcpi_slots(drm_dp_mst_topology_mgr* mgr, int pbn);
bool drm_dp_mst_allocate_vcpi(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port, int pbn, int slots);
int drm_dp_mst_get_vcpi_slots(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port);
void drm_dp_mst_reset_vcpi_slots(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port);
void drm_dp_mst_deallocate_vcpi(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port);
// The two steps of a payload table update; payload_lock taken.  May sleep.
[[nodiscard]] int drm_dp_mst_update_payload_part1(drm_dp_mst_topology_mgr* mgr);
[[nodiscard]] int drm_dp_mst_update_payload_part2(drm_dp_mst_topology_mgr* mgr);
// Polls for ACT handled: 0, -22 after 3 s, or the read error.  May sleep.
[[nodiscard]] int drm_dp_mst_check_act_status(drm_dp_mst_topology_mgr* mgr);
// One entry of the primary's payload table: 0 or negative.  May sleep.
int drm_dp_dpcd_write_payload(drm_dp_mst_topology_mgr* mgr, int id, int start_slot, int num_slots);

// --- Atomic MST state --------------------------------------------------------

drm_private_state* drm_dp_mst_duplicate_state(drm_private_obj* obj);
void drm_dp_mst_destroy_state(drm_private_obj* obj, drm_private_state* state);
// The manager's MST state in the transaction (added if absent), or an error
// pointer.  Takes the manager's modeset lock.
drm_dp_mst_topology_state* drm_atomic_get_mst_topology_state(drm_atomic_state* state, drm_dp_mst_topology_mgr* mgr);
// Slots for pbn on port in this state (a divider <= 0 means the manager's),
// or negative.
int drm_dp_mst_atomic_find_vcpi_slots(drm_atomic_state* state, drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port,
                                      int pbn, int pbn_div);
[[nodiscard]] int drm_dp_mst_atomic_release_vcpi_slots(drm_atomic_state* state, drm_dp_mst_topology_mgr* mgr,
                                                       drm_dp_mst_port* port);
int drm_dp_mst_atomic_enable_dsc(drm_atomic_state* state, drm_dp_mst_port* port, int pbn, int pbn_div, bool enable);
// Slot and bandwidth limits of every MST state in the transaction.
[[nodiscard]] int drm_dp_mst_atomic_check(drm_atomic_state* state);
// Whether the port has a virtual DPCD; takes the manager's lock.
bool drm_dp_mst_is_virtual_dpcd(drm_dp_mst_port* port);
// The channel through which the port's DSC is controlled, or none.  May sleep.
drm_dp_aux* drm_dp_mst_dsc_aux_for_port(drm_dp_mst_port* port);
[[nodiscard]] int drm_dp_mst_add_affected_dsc_crtcs(drm_atomic_state* state, drm_dp_mst_topology_mgr* mgr);

}  // namespace orv
