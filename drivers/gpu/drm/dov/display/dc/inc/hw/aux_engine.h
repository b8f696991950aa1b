// What the DDC service hands an AUX engine: one AUX payload (a native DPCD
// or an I2C-over-AUX request of at most 16 bytes), the codes of the reply
// the sink sent and the result of the engine's transaction.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct dce_aux;
struct ddc_service;

// The most data bytes one AUX request carries.
inline constexpr u32 AUX_MAX_PAYLOAD = 16;

// One AUX request of the DDC service.
struct aux_payload {
  bool i2c_over_aux;
  bool write;
  bool mot;  // middle of transaction: the I2C transaction stays open
  bool write_status_update;
  u32 address;  // 20-bit DPCD address or 7-bit I2C address
  u32 length;
  u8* data;
  u8* reply;  // where the reply code goes; may be none
  u32 defer_delay;  // ms to wait after a DEFER reply
};

// The reply code of a transaction (the reply byte's upper nibble).
enum aux_transaction_reply : u8 {
  AUX_TRANSACTION_REPLY_AUX_ACK = 0x00,
  AUX_TRANSACTION_REPLY_AUX_NACK = 0x01,
  AUX_TRANSACTION_REPLY_AUX_DEFER = 0x02,
  AUX_TRANSACTION_REPLY_I2C_OVER_AUX_NACK = 0x04,
  AUX_TRANSACTION_REPLY_I2C_OVER_AUX_DEFER = 0x08,
};

// The result of one engine transaction.
enum aux_return_code_type : int {
  AUX_RET_SUCCESS = 0,
  AUX_RET_ERROR_UNKNOWN = 1,
  AUX_RET_ERROR_INVALID_REPLY = 2,
  AUX_RET_ERROR_TIMEOUT = 3,
  AUX_RET_ERROR_HPD_DISCON = 4,
  AUX_RET_ERROR_ENGINE_ACQUIRE = 5,
  AUX_RET_ERROR_INVALID_OPERATION = 6,
  AUX_RET_ERROR_PROTOCOL_ERROR = 7,
};

// The request as the engine writes it.
enum aux_transaction_type : u32 {
  AUX_TRANSACTION_TYPE_DP = 0,
  AUX_TRANSACTION_TYPE_I2C = 1,
};

enum i2caux_transaction_action : u32 {
  I2CAUX_TRANSACTION_ACTION_I2C_WRITE = 0x00,
  I2CAUX_TRANSACTION_ACTION_I2C_READ = 0x10,
  I2CAUX_TRANSACTION_ACTION_I2C_WRITE_MOT = 0x40,
  I2CAUX_TRANSACTION_ACTION_I2C_READ_MOT = 0x50,
  I2CAUX_TRANSACTION_ACTION_DP_WRITE = 0x80,
  I2CAUX_TRANSACTION_ACTION_DP_READ = 0x90,
};

struct aux_request_transaction_data {
  aux_transaction_type type;
  i2caux_transaction_action action;
  u32 address;
  u8 delay;  // start delay, always 0
  u32 length;
  u8* data;
};

}  // namespace orv
