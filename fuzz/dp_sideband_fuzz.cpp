// Arbitrary sideband traffic from a branch device: the receiver that reads
// chunks from the down-reply and up-request windows never reads or writes
// past its buffers, and the reply and notification decoders, the request
// decoder and the dump stay inside the 256-byte body whatever it holds.
//
// Input: byte 0 holds flags (bit 0: give every chunk correct CRCs so the
// decoders are reached from random bytes; bit 1: read as up requests), byte 1
// the bytes per window access (1..16); the rest is a stream of 48-byte window
// contents, one per chunk read, and is also decoded directly as one body.
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "include/drm/drm_dp_mst_helper.h"
#include "include/kernel/slab.h"

namespace orv {
// What the sideband code calls beyond the fuzzing stand-ins.
void* kzalloc(size_t size, gfp_t) { return calloc(1, size ? size : 1); }
void* kmemdup(const void* src, size_t len, gfp_t) {
  void* p = malloc(len ? len : 1);
  memcpy(p, src, len);
  return p;
}
int printk(const char*, ...) { return 0; }
constinit u32 drm_debug_mask = DRM_UT_KMS | DRM_UT_DP;  // every debug path runs
void drm_print_debug(u32, const char*, ...) {}
void drm_printer_debug_output(drm_printer*, va_format*) {}
void drm_printer_printf(drm_printer* p, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_format vaf = {fmt, &args};
  p->printfn(p, &vaf);
  va_end(args);
}
}  // namespace orv

namespace {

uint8_t window[64];
orv::drm_dp_mst_branch primary;

void print_to_buffer(orv::drm_printer*, orv::va_format* vaf) {
  char buf[512];
  orv::snprintf(buf, sizeof(buf), "%pV", vaf);
}

}  // namespace

namespace orv {
// The windows hold the current fuzz chunk; everything else is absent.
ssize_t drm_dp_dpcd_read(drm_dp_aux*, unsigned int offset, void* buffer, size_t size) {
  const unsigned int at = offset & 0x1ff;
  if (at + size > sizeof(window)) return -EIO;
  memcpy(buffer, window + at, size);
  return static_cast<ssize_t>(size);
}
ssize_t drm_dp_dpcd_write(drm_dp_aux*, unsigned int, void*, size_t size) { return static_cast<ssize_t>(size); }
drm_dp_mst_branch* drm_dp_get_mst_branch_device(drm_dp_mst_topology_mgr*, u8 lct, const u8*) {
  return lct == 1 ? &primary : nullptr;
}
void drm_dp_mst_topology_put_mstb(drm_dp_mst_branch*) {}
}  // namespace orv

namespace {

void fix_crcs(uint8_t* c) {
  const int hdrlen = 3 + (c[0] >> 4) / 2;
  c[hdrlen - 1] = static_cast<uint8_t>((c[hdrlen - 1] & 0xf0) | orv::drm_dp_msg_header_crc4(c, hdrlen * 2 - 1));
  const int body = c[hdrlen - 2] & 0x3f;
  if (body >= 1 && hdrlen + body <= 48) c[hdrlen + body - 1] = orv::drm_dp_msg_data_crc8(c + hdrlen, static_cast<uint8_t>(body - 1));
}

void decode_all(const orv::drm_dp_sideband_msg_rx* rx) {
  if (rx->curlen > orv::DP_SIDEBAND_MSG_SIZE) abort();
  auto* rep = static_cast<orv::drm_dp_sideband_msg_reply_body*>(malloc(sizeof(orv::drm_dp_sideband_msg_reply_body)));
  if (orv::drm_dp_sideband_parse_reply(rx, rep) && rep->reply_type == orv::DP_SIDEBAND_REPLY_ACK) {
    if (rep->req_type == orv::DP_LINK_ADDRESS && rep->u.link_addr.nports > 15) abort();
    if (rep->req_type == orv::DP_REMOTE_DPCD_READ && rep->u.remote_dpcd_read_ack.num_bytes + 3 > rx->curlen) abort();
  }
  free(rep);
  orv::drm_dp_sideband_msg_req_body req;
  (void)orv::drm_dp_sideband_parse_req(rx, &req);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool fix = data[0] & 1, up = data[0] & 2;
  auto* mgr = static_cast<orv::drm_dp_mst_topology_mgr*>(calloc(1, sizeof(orv::drm_dp_mst_topology_mgr)));
  mgr->max_dpcd_transaction_bytes = 1 + data[1] % 16;
  const uint8_t* rest = data + 2;
  const size_t len = size - 2;
  orv::drm_dp_sideband_msg_rx* rx = up ? &mgr->up_req_recv : &mgr->down_rep_recv;
  for (size_t off = 0; off < len && off < 48 * 40; off += 48) {
    memset(window, 0, sizeof(window));
    memcpy(window, rest + off, len - off < 48 ? len - off : 48);
    if (fix) fix_crcs(window);
    orv::drm_dp_mst_branch* mstb = nullptr;
    const bool ok = orv::drm_dp_get_one_sb_msg(mgr, up, &mstb);
    if (rx->curlen > orv::DP_SIDEBAND_MSG_SIZE || rx->curchunk_idx > orv::DP_SIDEBAND_CHUNK_SIZE) abort();
    if (!ok) {
      memset(rx, 0, sizeof(*rx));  // as the manager does after a failed read
    } else if (rx->have_eomt) {
      decode_all(rx);
      memset(rx, 0, sizeof(*rx));
    }
  }
  // The whole input as one body, for the decoders and the dump.
  orv::drm_dp_sideband_msg_rx body = {};
  body.curlen = static_cast<orv::u16>(len < 256 ? len : 256);
  memcpy(body.msg, rest, body.curlen);
  decode_all(&body);
  auto* tx = static_cast<orv::drm_dp_sideband_msg_tx*>(calloc(1, sizeof(orv::drm_dp_sideband_msg_tx)));
  memcpy(tx->msg, rest, body.curlen);
  tx->cur_len = static_cast<orv::u8>(body.curlen);
  tx->state = static_cast<orv::drm_dp_sideband_tx_state>(data[0] >> 5);
  orv::drm_printer p = {.printfn = print_to_buffer, .puts = nullptr, .arg = nullptr, .prefix = nullptr};
  orv::drm_dp_mst_dump_sideband_msg_tx(&p, tx);
  free(tx);
  free(mgr);
  return 0;
}
