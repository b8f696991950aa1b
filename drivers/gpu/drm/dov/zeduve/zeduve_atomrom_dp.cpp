// DisplayPort through the video BIOS.  An AUX transaction is one run of
// command table 78: the request goes into the ATOM context's scratch buffer
// at byte 4, the reply comes back at byte 20.  Table 79 names the sink.
// Link training sets the patterns and drive levels through the DIG encoder
// and transmitter tables and writes the sink's side over AUX.
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_dp.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_args.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

constexpr int CMD_PROCESS_AUX_CHANNEL = 78;
constexpr int CMD_DP_ENCODER_SERVICE = 79;
constexpr u8 ATOM_DP_ACTION_GET_SINK_TYPE = 1;
constexpr u32 AUX_REQUEST_OFFSET = 4, AUX_REPLY_OFFSET = 20;
// The scratch buffer has to reach the end of the longest reply: 20 + 16 = 36 bytes.
// zeduve_atomrom_dp_process_aux_ch refuses a smaller buffer before it copies anything.
constexpr u32 AUX_SCRATCH_BYTES = AUX_REPLY_OFFSET + DP_AUX_MAX_PAYLOAD_BYTES;
// The longest request, a 4-byte header and 16 bytes of payload, ends at byte 24, so the single
// size check made for the reply covers the request too.
static_assert(AUX_REQUEST_OFFSET + 4 + DP_AUX_MAX_PAYLOAD_BYTES <= AUX_SCRATCH_BYTES);
// Reply status bytes that are errors.
constexpr u8 AUX_STATUS_TIMEOUT = 1, AUX_STATUS_FLAGS = 2, AUX_STATUS_ERROR = 3;

// DPCD addresses and bits the training uses beyond the shared header.
constexpr u32 DP_DOWNSPREAD_CTRL = 0x107, DP_EDP_CONFIGURATION_SET = 0x10A, DP_EDP_CONFIGURATION_CAP = 0x00D,
              DP_SET_POWER = 0x600, DP_MAX_DOWNSPREAD = 0x003;
// Several of these share the value 0x80 but belong to different registers: the enhanced-framing
// capability is read from the DP_MAX_LANE_COUNT byte, its enable bit goes into DP_LANE_COUNT_SET,
// and the OUI bit is read from DP_DOWN_STREAM_PORT_COUNT.
constexpr u8 DP_SPREAD_AMP_0_5 = 0x10, DP_MAX_DOWNSPREAD_0_5 = 0x01, DP_TPS3_SUPPORTED = 0x40,
             DP_ENHANCED_FRAME_CAP = 0x80, DP_LANE_COUNT_ENHANCED_FRAME_EN = 0x80, DP_OUI_SUPPORT = 0x80;

// Indexed by a two-bit level; users mask with 3, so an index never passes the fourth entry.
constexpr const char* voltage_names[] = {"0.4V", "0.6V", "0.8V", "1.2V"};
// The pre-emphasis level must be shifted down by DP_TRAIN_PRE_EMPHASIS_SHIFT before it is used as
// an index here.
constexpr const char* pre_emph_names[] = {"0dB", "3.5dB", "6dB", "9.5dB"};
constexpr u32 link_rates[] = {162000, 270000, 540000};

// Valid only for an aux that is embedded in a zeduve_i2c_chan, because the bus is found by pointer
// arithmetic from the member.
zeduve_i2c_chan* chan_of(drm_dp_aux* aux) { return container_of(aux, zeduve_i2c_chan, aux); }

// Null when the connector has no DDC bus; callers test for that before any DPCD access.
drm_dp_aux* aux_of(zeduve_connector* zc) { return zc->ddc_bus ? &zc->ddc_bus->aux : nullptr; }

// The DP bridge in front of the connector's encoders, or 0.
u16 connector_bridge_id(drm_connector* connector) {
  const zeduve_connector* zc = to_zeduve_connector(connector);
  drm_encoder* encoder;
  // The bridge is an encoder object of its own, so the device's whole encoder list is searched. It
  // is tied to the connector by a shared device bit, and the first match wins.
  drm_for_each_encoder(encoder, connector->dev) {
    zeduve_encoder* ze = to_zeduve_encoder(encoder);
    if (!ze->is_ext_encoder || !(ze->devices & zc->devices)) continue;
    if (ze->encoder_id == ENCODER_OBJECT_ID_VEDRUZ || ze->encoder_id == ENCODER_OBJECT_ID_TAZURO)
      return static_cast<u16>(ze->encoder_id);
  }
  return ENCODER_OBJECT_ID_NONE;
}

// One training.
struct zeduve_atomrom_dp_link_train_info {
  zeduve_device* adev;
  drm_encoder* encoder;
  drm_connector* connector;
  // Link rate in kHz, for example 270000; the sink is given it in units of 27000.
  int dp_clock;
  int dp_lane_count;
  bool tp3_supported;
  u8 dpcd[DP_RECEIVER_CAP_SIZE];
  // One byte per lane, in the layout of the sink's lane-set registers: voltage swing in the low
  // two bits, pre-emphasis above it, each with a bit that says its maximum is reached.
  u8 train_set[4];
  u8 link_status[DP_LINK_STATUS_SIZE];
  // Counted differently by the two phases: clock recovery counts repeats at one voltage,
  // equalisation counts adjustments.
  u8 tries;
  drm_dp_aux* aux;
};

// Folds the levels the sink requests for each lane into one setting, the highest voltage and the
// highest pre-emphasis, and gives it to all lanes. If two lanes ask for voltage 1 and 2 and
// pre-emphasis 0 and 1, v is 2 and p is 0x08, so each byte becomes 0x0A.
void zeduve_atomrom_dp_get_adjust_train(const u8 link_status[DP_LINK_STATUS_SIZE], int lane_count, u8 train_set[4]) {
  u8 v = 0, p = 0;
  for (int lane = 0; lane < lane_count; lane++) {
    const u8 this_v = drm_dp_adjust_request_voltage(link_status, lane);
    const u8 this_p = drm_dp_adjust_request_pre_emphasis(link_status, lane);
    DRM_DEBUG_KMS("requested signal parameters: lane %d voltage %s pre_emph %s\n", lane, voltage_names[this_v & 3],
                  pre_emph_names[(this_p >> DP_TRAIN_PRE_EMPHASIS_SHIFT) & 3]);
    if (this_v > v) v = this_v;
    if (this_p > p) p = this_p;
  }
  // The sink wants to be told when a level cannot go higher. link_train_cr also reads this bit to
  // stop asking for more voltage.
  if ((v & DP_TRAIN_VOLTAGE_SWING_MASK) == 3) v |= DP_TRAIN_MAX_SWING_REACHED;
  if ((p & DP_TRAIN_PRE_EMPHASIS_MASK) == (3 << DP_TRAIN_PRE_EMPHASIS_SHIFT)) p |= DP_TRAIN_MAX_PRE_EMPHASIS_REACHED;
  DRM_DEBUG_KMS("using signal parameters: voltage %s pre_emph %s\n", voltage_names[v & 3],
                pre_emph_names[(p >> DP_TRAIN_PRE_EMPHASIS_SHIFT) & 3]);
  // All four bytes are filled whatever the lane count, so train_set[0] can stand for the whole
  // link elsewhere.
  for (int lane = 0; lane < 4; lane++) train_set[lane] = v | p;
}

void zeduve_atomrom_dp_update_vs_emph(zeduve_atomrom_dp_link_train_info* t) {
  // One run with lane 0 carries the drive level. That suffices because
  // zeduve_atomrom_dp_get_adjust_train keeps the lanes equal. The source changes its levels before
  // the sink is told of them.
  zeduve_atomrom_encoder_setup_dig_transmitter(t->encoder, ATOM_TRANSMITTER_ACTION_SETUP_VSEMPH, 0, t->train_set[0]);
  (void)drm_dp_dpcd_write(t->aux, DP_TRAINING_LANE0_SET, t->train_set, static_cast<size_t>(t->dp_lane_count));
}

// Puts source and sink on the same pattern, source first, so the pattern is already on the wire
// when the sink starts to look for it. A value other than pattern 2 or 3 selects pattern 1 at the
// encoder.
void set_tp(zeduve_atomrom_dp_link_train_info* t, int tp) {
  int action = ATOM_ENCODER_CMD_DP_LINK_TRAINING_PATTERN1;
  if (tp == DP_TRAINING_PATTERN_2) action = ATOM_ENCODER_CMD_DP_LINK_TRAINING_PATTERN2;
  else if (tp == DP_TRAINING_PATTERN_3) action = ATOM_ENCODER_CMD_DP_LINK_TRAINING_PATTERN3;
  zeduve_atomrom_encoder_setup_dig_encoder(t->encoder, action, 0);
  (void)drm_dp_dpcd_writeb(t->aux, DP_TRAINING_PATTERN_SET, static_cast<u8>(tp));
}

// Brings both ends to a known state before the first pattern. The sink is woken first, since the
// configuration writes that follow have to reach it.
void link_train_init(zeduve_atomrom_dp_link_train_info* t) {
  zeduve_encoder* ze = to_zeduve_encoder(t->encoder);
  auto* dig = static_cast<zeduve_encoder_atom_dig*>(ze->enc_priv);
  zeduve_atomrom_dp_set_rx_power_state(t->connector, DP_SET_POWER_D0);
  (void)drm_dp_dpcd_writeb(t->aux, DP_DOWNSPREAD_CTRL, (t->dpcd[DP_MAX_DOWNSPREAD] & DP_MAX_DOWNSPREAD_0_5) ?
                                                           DP_SPREAD_AMP_0_5 : 0);
  // dig->panel_mode is stored by dig_enable before it starts training; this function relies on
  // that order.
  if (dig->panel_mode == 0x01) (void)drm_dp_dpcd_writeb(t->aux, DP_EDP_CONFIGURATION_SET, 1);
  u8 lanes = static_cast<u8>(t->dp_lane_count);
  // Enhanced framing is requested only from sinks of DPCD 1.1 or later that announce it.
  if (t->dpcd[DP_DPCD_REV] >= 0x11 && (t->dpcd[DP_MAX_LANE_COUNT] & DP_ENHANCED_FRAME_CAP))
    lanes |= DP_LANE_COUNT_ENHANCED_FRAME_EN;
  (void)drm_dp_dpcd_writeb(t->aux, DP_LANE_COUNT_SET, lanes);
  (void)drm_dp_dpcd_writeb(t->aux, DP_LINK_BW_SET, static_cast<u8>(t->dp_clock / 27000));
  // The encoder starts training only after the sink has its lane count and bandwidth code. That
  // code is the rate over 27000: 162000 gives 6, 270000 gives 10 and 540000 gives 20.
  zeduve_atomrom_encoder_setup_dig_encoder(t->encoder, ATOM_ENCODER_CMD_DP_LINK_TRAINING_START, 0);
  (void)drm_dp_dpcd_writeb(t->aux, DP_TRAINING_PATTERN_SET, DP_TRAINING_PATTERN_DISABLE);
}

// Sends pattern 1 and raises the drive levels as the sink asks until each lane has recovered the
// clock. The levels found stay in train_set, where link_train_ce takes them up.
bool link_train_cr(zeduve_atomrom_dp_link_train_info* t) {
  set_tp(t, DP_TRAINING_PATTERN_1);
  memset(t->train_set, 0, sizeof t->train_set);
  zeduve_atomrom_dp_update_vs_emph(t);
  udelay(400);
  bool clock_recovery = false;
  // No two-bit swing equals 0xff, so the first pass never counts as a repeat.
  u8 voltage = 0xff;
  t->tries = 0;
  for (;;) {
    drm_dp_link_train_cr_delay(t->aux, t->dpcd);
    if (drm_dp_dpcd_read(t->aux, DP_LANE0_1_STATUS, t->link_status, DP_LINK_STATUS_SIZE) <= 0) {
      DRM_ERROR("displayport link status failed\n");
      break;
    }
    if (drm_dp_clock_recovery_done(t->link_status, t->dp_lane_count)) {
      clock_recovery = true;
      break;
    }
    int i;
    // Stops when the sink still fails although all used lanes are at the maximum swing; another
    // adjustment could not raise the voltage.
    for (i = 0; i < t->dp_lane_count; i++)
      if (!(t->train_set[i] & DP_TRAIN_MAX_SWING_REACHED)) break;
    if (i == t->dp_lane_count) {
      DRM_ERROR("clock recovery reached max voltage\n");
      break;
    }
    // Only repeats at an unchanged voltage count, and a new voltage starts again from zero. The
    // first failed status read at a voltage sets the count to 0, so the sixth one in a row there
    // ends the loop.
    if ((t->train_set[0] & DP_TRAIN_VOLTAGE_SWING_MASK) == voltage) {
      ++t->tries;
      if (t->tries == 5) {
        DRM_ERROR("clock recovery tried 5 times\n");
        break;
      }
    } else {
      t->tries = 0;
    }
    voltage = t->train_set[0] & DP_TRAIN_VOLTAGE_SWING_MASK;
    zeduve_atomrom_dp_get_adjust_train(t->link_status, t->dp_lane_count, t->train_set);
    zeduve_atomrom_dp_update_vs_emph(t);
  }
  if (!clock_recovery) {
    DRM_ERROR("clock recovery failed\n");
    return false;
  }
  DRM_DEBUG_KMS("clock recovery at voltage %d pre-emphasis %d\n", t->train_set[0] & DP_TRAIN_VOLTAGE_SWING_MASK,
                (t->train_set[0] & DP_TRAIN_PRE_EMPHASIS_MASK) >> DP_TRAIN_PRE_EMPHASIS_SHIFT);
  return true;
}

// Runs only after clock recovery and starts from the drive levels it left in train_set. Pattern 3
// is used where the sink supports it, otherwise pattern 2.
bool link_train_ce(zeduve_atomrom_dp_link_train_info* t) {
  set_tp(t, t->tp3_supported ? DP_TRAINING_PATTERN_3 : DP_TRAINING_PATTERN_2);
  t->tries = 0;
  bool channel_eq = false;
  for (;;) {
    drm_dp_link_train_channel_eq_delay(t->aux, t->dpcd);
    if (drm_dp_dpcd_read(t->aux, DP_LANE0_1_STATUS, t->link_status, DP_LINK_STATUS_SIZE) <= 0) {
      DRM_ERROR("displayport link status failed\n");
      break;
    }
    if (drm_dp_channel_eq_done(t->link_status, t->dp_lane_count)) {
      channel_eq = true;
      break;
    }
    // The count rises after each adjustment, so up to six adjustments are made and the seventh
    // unsuccessful status read gives up.
    if (t->tries > 5) {
      DRM_ERROR("channel eq failed: 5 tries\n");
      break;
    }
    zeduve_atomrom_dp_get_adjust_train(t->link_status, t->dp_lane_count, t->train_set);
    zeduve_atomrom_dp_update_vs_emph(t);
    t->tries++;
  }
  if (!channel_eq) {
    DRM_ERROR("channel eq failed\n");
    return false;
  }
  DRM_DEBUG_KMS("channel eq at voltage %d pre-emphasis %d\n", t->train_set[0] & DP_TRAIN_VOLTAGE_SWING_MASK,
                (t->train_set[0] & DP_TRAIN_PRE_EMPHASIS_MASK) >> DP_TRAIN_PRE_EMPHASIS_SHIFT);
  return true;
}

// Runs after failed training as well, so the sink is always taken off the training pattern and the
// encoder always leaves training.
void link_train_finish(zeduve_atomrom_dp_link_train_info* t) {
  udelay(400);
  (void)drm_dp_dpcd_writeb(t->aux, DP_TRAINING_PATTERN_SET, DP_TRAINING_PATTERN_DISABLE);
  zeduve_atomrom_encoder_setup_dig_encoder(t->encoder, ATOM_ENCODER_CMD_DP_LINK_TRAINING_COMPLETE, 0);
}

}  // namespace

// Locks are taken in the order bus mutex, then context mutex, and both are held until the reply is
// copied out. *ack is written once the table has run, even if the status then proves to be an
// error; before that it is left alone.
int zeduve_atomrom_dp_process_aux_ch(zeduve_i2c_chan* chan, const u8* send, int send_bytes, u8* recv,
                                     int recv_size, u8 delay, u8* ack) {
  zeduve_device* adev = drm_to_adev(chan->dev);
  atom_context* ctx = adev->mode_info.atom_context;
  atom_args<8> args;
  int r;
  // A request is the 4-byte header and at most 16 bytes of payload (whose
  // tail lies where the reply will go).
  if (!ctx || send_bytes < 0 || send_bytes > 4 + DP_AUX_MAX_PAYLOAD_BYTES ||
      recv_size < 0 || recv_size > DP_AUX_MAX_PAYLOAD_BYTES)
    return -EINVAL;
  mutex_lock(&chan->mutex);
  // The context's mutex is held from the copy into the scratch buffer
  // through the copy of the reply, so no other table run can change the
  // request or the reply between them.
  mutex_lock(&ctx->mutex);
  if (!ctx->scratch || ctx->scratch_size_bytes < static_cast<int>(AUX_SCRATCH_BYTES)) {
    r = -EIO;
    goto done;
  }
  {
    // The parameter block holds offsets into this buffer, not pointers. Byte 5 carries the delay
    // in and the status out, and byte 6 comes back as the reply length.
    u8* base = reinterpret_cast<u8*>(ctx->scratch);
    zeduve_atomrom_copy_swap(base + AUX_REQUEST_OFFSET, send, static_cast<u8>(send_bytes), true);
    args.put16(0, AUX_REQUEST_OFFSET);
    args.put16(2, AUX_REPLY_OFFSET);
    args.b[4] = chan->rec.i2c_id;
    args.b[5] = delay;
    args.b[6] = 0;
    args.b[7] = static_cast<u8>(chan->rec.hpd);
    // A run that failed (or no table) moved nothing: an error, whatever
    // the untouched status byte says.
    if (zeduve_atom_execute_table_locked(ctx, CMD_PROCESS_AUX_CHANNEL, args.dw, atom_args<8>::dwords)) {
      DRM_DEBUG_KMS("dp_aux_ch error\n");
      r = -EIO;
      goto done;
    }
    *ack = args.b[5];
    if (args.b[5] == AUX_STATUS_TIMEOUT) {
      r = -ETIMEDOUT;
      goto done;
    }
    if (args.b[5] == AUX_STATUS_FLAGS) {
      DRM_DEBUG_KMS("dp_aux_ch flags not zero\n");
      r = -EIO;
      goto done;
    }
    if (args.b[5] == AUX_STATUS_ERROR) {
      DRM_DEBUG_KMS("dp_aux_ch error\n");
      r = -EIO;
      goto done;
    }
    int recv_bytes = args.b[6];
    // The length comes from the BIOS, so it is cut to the caller's buffer before the copy.
    if (recv_bytes > recv_size) recv_bytes = recv_size;
    if (recv && recv_size)
      zeduve_atomrom_copy_swap(recv, base + AUX_REPLY_OFFSET, static_cast<u8>(recv_bytes), false);
    r = recv_bytes;
  }
done:
  mutex_unlock(&ctx->mutex);
  mutex_unlock(&chan->mutex);
  return r;
}

// Packs the message into the 4-byte AUX header plus payload. Reading 6 bytes at 0x202 natively
// (request 9) gives 02 02 90 45: address low and middle, request with the top address bits, then
// the total count 4 above the length less one.
ssize_t zeduve_atomrom_dp_aux_transfer(drm_dp_aux* aux, drm_dp_aux_msg* msg) {
  zeduve_i2c_chan* chan = chan_of(aux);
  u8 tx_buf[20];
  u8 ack = 0;
  int ret;
  if (WARN_ON(msg->size > 16)) return -E2BIG;
  const u8 size = static_cast<u8>(msg->size);
  tx_buf[0] = static_cast<u8>(msg->address & 0xff);
  tx_buf[1] = static_cast<u8>((msg->address >> 8) & 0xff);
  tx_buf[2] = static_cast<u8>((msg->request << 4) | ((msg->address >> 16) & 0xf));
  tx_buf[3] = size ? static_cast<u8>(size - 1) : 0;
  // The middle-of-transaction flag does not change the direction, so it is masked here, but it
  // still reaches the sink through tx_buf[2].
  switch (msg->request & ~DP_AUX_I2C_MOT) {
    case DP_AUX_NATIVE_WRITE:
    case DP_AUX_I2C_WRITE: {
      const int tx_size = 4 + size;
      // An empty message is a bare address of three bytes and carries no length byte, hence a
      // count of 3 instead of 4.
      if (size == 0) tx_buf[3] |= 3 << 4;
      else tx_buf[3] |= static_cast<u8>(tx_size << 4);
      if (size) memcpy(tx_buf + 4, msg->buffer, size);
      ret = zeduve_atomrom_dp_process_aux_ch(chan, tx_buf, tx_size, nullptr, 0, 0, &ack);
      if (ret >= 0) ret = size;   // the whole payload went
      break;
    }
    case DP_AUX_NATIVE_READ:
    case DP_AUX_I2C_READ:
      tx_buf[3] |= static_cast<u8>((size ? 4 : 3) << 4);
      ret = zeduve_atomrom_dp_process_aux_ch(chan, tx_buf, 4, static_cast<u8*>(msg->buffer), size, 0, &ack);
      break;
    default:
      ret = -EINVAL;
      break;
  }
  // The reply code sits in the high half of the status byte. A failed transaction leaves
  // msg->reply untouched.
  if (ret >= 0) msg->reply = ack >> 4;
  return ret;
}

void zeduve_atomrom_dp_aux_init(zeduve_connector* zc) {
  zeduve_i2c_chan* chan = zc->ddc_bus;
  if (!chan) return;
  // Each AUX table run passes this id to the BIOS, so it must be set before the first transfer.
  chan->rec.hpd = zc->hpd.hpd;
  chan->aux.transfer = zeduve_atomrom_dp_aux_transfer;
  chan->aux.drm_dev = zc->base.dev;
  drm_dp_aux_init(&chan->aux);
  chan->has_aux = true;
}

u8 zeduve_atomrom_dp_get_sinktype(zeduve_connector* zc) {
  if (!zc->ddc_bus) return 0;
  zeduve_device* adev = drm_to_adev(zc->base.dev);
  atom_args<8> args;
  args.b[2] = zc->ddc_bus->rec.i2c_id;
  args.b[3] = ATOM_DP_ACTION_GET_SINK_TYPE;
  (void)atom_run(adev, CMD_DP_ENCODER_SERVICE, &args);
  return args.b[4];
}

// Refreshes the cached capabilities that link configuration, training and power control read.
int zeduve_atomrom_dp_get_dpcd(zeduve_connector* zc) {
  zeduve_connector_atom_dig* dig_connector = zc->con_priv;
  drm_dp_aux* aux = aux_of(zc);
  if (!dig_connector) return -EINVAL;
  u8 msg[DP_RECEIVER_CAP_SIZE];
  if (!aux || drm_dp_dpcd_read(aux, DP_DPCD_REV, msg, DP_RECEIVER_CAP_SIZE) != DP_RECEIVER_CAP_SIZE) {
    // A revision of 0 marks the cache as invalid; zeduve_atomrom_dp_set_rx_power_state then skips
    // its write. The other bytes keep their earlier contents.
    dig_connector->dpcd[0] = 0;
    return -EINVAL;
  }
  memcpy(dig_connector->dpcd, msg, DP_RECEIVER_CAP_SIZE);
  DRM_DEBUG_KMS("DPCD: %*ph\n", DP_RECEIVER_CAP_SIZE, dig_connector->dpcd);
  if (dig_connector->dpcd[DP_DOWN_STREAM_PORT_COUNT] & DP_OUI_SUPPORT) {
    u8 buf[3];
    if (drm_dp_dpcd_read(aux, DP_SINK_OUI, buf, 3) == 3)
      DRM_DEBUG_KMS("Sink OUI: %02hx%02hx%02hx\n", buf[0], buf[1], buf[2]);
    if (drm_dp_dpcd_read(aux, DP_BRANCH_OUI, buf, 3) == 3)
      DRM_DEBUG_KMS("Branch OUI: %02hx%02hx%02hx\n", buf[0], buf[1], buf[2]);
  }
  if (dig_connector->dpcd[DP_DPCD_REV] > 0x10) {
    if (drm_dp_dpcd_read(aux, DP_DOWNSTREAM_PORT_0, dig_connector->downstream_ports, DP_MAX_DOWNSTREAM_PORTS) !=
        DP_MAX_DOWNSTREAM_PORTS)
      memset(dig_connector->downstream_ports, 0, DP_MAX_DOWNSTREAM_PORTS);
  }
  return 0;
}

// Returns 0 when there is no special mode or the panel cannot be read. Behind a bridge the
// capability bit chooses between 0x01 and 0x11; a plain eDP panel gets 0x01 only if the bit is
// set.
int zeduve_atomrom_dp_get_panel_mode(drm_encoder* encoder, drm_connector* connector) {
  zeduve_connector* zc = to_zeduve_connector(connector);
  if (!zc->con_priv) return 0;
  drm_dp_aux* aux = aux_of(zc);
  const u16 bridge = zeduve_encoder_get_dp_bridge_encoder_id(encoder);
  u8 tmp = 0;
  if (bridge == ENCODER_OBJECT_ID_VEDRUZ || bridge == ENCODER_OBJECT_ID_TAZURO) {
    if (aux && drm_dp_dpcd_readb(aux, DP_EDP_CONFIGURATION_CAP, &tmp) == 1) return (tmp & 1) ? 0x01 : 0x11;
    return 0;
  }
  if (connector->connector_type == DRM_MODE_CONNECTOR_eDP && aux &&
      drm_dp_dpcd_readb(aux, DP_EDP_CONFIGURATION_CAP, &tmp) == 1 && (tmp & 1))
    return 0x01;
  return 0;
}

// Takes the first rate, lowest first, and then the fewest lanes that carry the pixel clock. At 24
// bits per pixel, 148500 kHz needs four lanes at 162000 (216000); a two-lane sink gets two at
// 270000 (180000). On -EINVAL the outputs are not written.
int zeduve_atomrom_dp_get_dp_link_config(drm_connector* connector, const u8 dpcd[15], u32 pix_clock,
                                         unsigned* dp_lanes, unsigned* dp_rate) {
  u32 bpp = 3u * static_cast<u32>(zeduve_connector_get_monitor_bpc(connector));
  if (bpp == 0) bpp = 24;
  const u32 max_link_rate = dpcd[DP_MAX_LINK_RATE] * 27000u;
  const u32 max_lane_num = dpcd[DP_MAX_LANE_COUNT] & 0x1F;
  static constexpr u32 lane_counts[] = {1, 2, 4};
  // This bridge is driven at 270000 only, so just the lane count is searched and the sink's
  // maximum rate is not consulted.
  if (connector_bridge_id(connector) == ENCODER_OBJECT_ID_VEDRUZ) {
    for (u32 lanes : lane_counts) {
      if (lanes > max_lane_num) break;
      if (lanes * 270000u * 8u / bpp >= pix_clock) {
        *dp_lanes = lanes;
        *dp_rate = 270000;
        return 0;
      }
    }
    return -EINVAL;
  }
  for (u32 rate : link_rates) {
    if (rate > max_link_rate) break;
    for (u32 lanes : lane_counts) {
      if (lanes > max_lane_num) break;
      if (lanes * rate * 8u / bpp >= pix_clock) {
        *dp_lanes = lanes;
        *dp_rate = rate;
        return 0;
      }
    }
  }
  return -EINVAL;
}

void zeduve_atomrom_dp_set_link_config(drm_connector* connector, const drm_display_mode* mode) {
  zeduve_connector_atom_dig* dig_connector = to_zeduve_connector(connector)->con_priv;
  if (!dig_connector) return;
  if (dig_connector->dp_sink_type != CONNECTOR_OBJECT_ID_DISPLAYPORT &&
      dig_connector->dp_sink_type != CONNECTOR_OBJECT_ID_EDP)
    return;
  unsigned lanes = 0, rate = 0;
  if (zeduve_atomrom_dp_get_dp_link_config(connector, dig_connector->dpcd, static_cast<u32>(mode->clock), &lanes,
                                           &rate)) {
    // Zeros record that no link fits the mode, so values of an earlier mode cannot linger.
    lanes = 0;
    rate = 0;
  }
  dig_connector->dp_lane_count = static_cast<int>(lanes);
  dig_connector->dp_clock = static_cast<int>(rate);
}

// A link that cannot be read in full counts as not needing training, so an unplugged sink does not
// start one.
bool zeduve_atomrom_dp_needs_link_train(zeduve_connector* zc) {
  drm_dp_aux* aux = aux_of(zc);
  if (!aux || !zc->con_priv) return false;
  u8 link_status[DP_LINK_STATUS_SIZE];
  if (drm_dp_dpcd_read(aux, DP_LANE0_1_STATUS, link_status, DP_LINK_STATUS_SIZE) != DP_LINK_STATUS_SIZE) return false;
  return !drm_dp_channel_eq_done(link_status, zc->con_priv->dp_lane_count);
}

void zeduve_atomrom_dp_set_rx_power_state(drm_connector* connector, u8 power_state) {
  zeduve_connector* zc = to_zeduve_connector(connector);
  zeduve_connector_atom_dig* dig_connector = zc->con_priv;
  drm_dp_aux* aux = aux_of(zc);
  if (!dig_connector || !aux) return;
  // Sinks of DPCD 1.0 have no power state.
  if (dig_connector->dpcd[0] > 0x10) {
    (void)drm_dp_dpcd_writeb(aux, DP_SET_POWER, power_state);
    // Gives the sink a moment to change state before the next AUX access; this sleeps, so the
    // caller must be able to.
    usleep_range(1000, 2000);
  }
}

// Needs the DPCD cache and the link configuration to be filled beforehand, and returns without
// effect when the encoder's or connector's private data or the bus is missing.
void zeduve_atomrom_dp_link_train(drm_encoder* encoder, drm_connector* connector) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  zeduve_connector* zc = to_zeduve_connector(connector);
  if (!ze->enc_priv || !zc->con_priv || !aux_of(zc)) return;
  zeduve_connector_atom_dig* dig_connector = zc->con_priv;
  if (dig_connector->dp_sink_type != CONNECTOR_OBJECT_ID_DISPLAYPORT &&
      dig_connector->dp_sink_type != CONNECTOR_OBJECT_ID_EDP)
    return;
  zeduve_atomrom_dp_link_train_info t = {};
  t.adev = drm_to_adev(encoder->dev);
  t.encoder = encoder;
  t.connector = connector;
  t.aux = aux_of(zc);
  u8 tmp = 0;
  // Read from the sink anew rather than taken from the cache; a failed read simply means pattern
  // 2.
  t.tp3_supported = drm_dp_dpcd_readb(t.aux, DP_MAX_LANE_COUNT, &tmp) == 1 && (tmp & DP_TPS3_SUPPORTED);
  memcpy(t.dpcd, dig_connector->dpcd, DP_RECEIVER_CAP_SIZE);
  t.dp_lane_count = dig_connector->dp_lane_count;
  t.dp_clock = dig_connector->dp_clock;
  // Lane counts beyond the four lane bytes are none the sink can have.
  if (t.dp_lane_count < 0 || t.dp_lane_count > 4) t.dp_lane_count = 4;
  link_train_init(&t);
  // Equalisation makes no sense without a recovered clock, so it is skipped if the first phase
  // fails. No result is returned; zeduve_atomrom_dp_needs_link_train can tell the state of the
  // link later.
  if (link_train_cr(&t)) (void)link_train_ce(&t);
  link_train_finish(&t);
}

}  // namespace orv
