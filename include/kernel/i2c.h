// The I2C core: messages, bus drivers (algorithms), adapters and clients,
// adapter registration with bus numbers, transfers under the bus lock with
// retries and quirk checks, client creation from board information and bus
// recovery by clocking SCL.  The SMBus layer on top is declared below too.
#pragma once

#include "include/kernel/device.h"
#include "include/kernel/i2c_smbus.h"
#include "include/kernel/list.h"
#include "include/kernel/mutex.h"
#include "include/kernel/types.h"
#include "include/kernel/wait.h"

namespace orv {

struct i2c_adapter;
struct i2c_client;
union i2c_smbus_data;

// One transfer segment.
struct i2c_msg {
  u16 addr;   // 7-bit or 10-bit
  u16 flags;  // I2C_M_*
  u16 len;
  u8* buf;
};

inline constexpr u16 I2C_M_RD = 0x0001;
inline constexpr u16 I2C_M_TEN = 0x0010;
inline constexpr u16 I2C_M_DMA_SAFE = 0x0200;
inline constexpr u16 I2C_M_RECV_LEN = 0x0400;
inline constexpr u16 I2C_M_NO_RD_ACK = 0x0800;
inline constexpr u16 I2C_M_IGNORE_NAK = 0x1000;
inline constexpr u16 I2C_M_REV_DIR_ADDR = 0x2000;
inline constexpr u16 I2C_M_NOSTART = 0x4000;
inline constexpr u16 I2C_M_STOP = 0x8000;

inline constexpr u32 I2C_SMBUS_BLOCK_MAX = 32;

// Functionality bits.
inline constexpr u32 I2C_FUNC_I2C = 0x1;
inline constexpr u32 I2C_FUNC_10BIT_ADDR = 0x2;
inline constexpr u32 I2C_FUNC_PROTOCOL_MANGLING = 0x4;
inline constexpr u32 I2C_FUNC_SMBUS_PEC = 0x8;
inline constexpr u32 I2C_FUNC_NOSTART = 0x10;
inline constexpr u32 I2C_FUNC_SMBUS_BLOCK_PROC_CALL = 0x8000;
inline constexpr u32 I2C_FUNC_SMBUS_QUICK = 0x10000;
inline constexpr u32 I2C_FUNC_SMBUS_READ_BYTE = 0x20000;
inline constexpr u32 I2C_FUNC_SMBUS_WRITE_BYTE = 0x40000;
inline constexpr u32 I2C_FUNC_SMBUS_READ_BYTE_DATA = 0x80000;
inline constexpr u32 I2C_FUNC_SMBUS_WRITE_BYTE_DATA = 0x100000;
inline constexpr u32 I2C_FUNC_SMBUS_READ_WORD_DATA = 0x200000;
inline constexpr u32 I2C_FUNC_SMBUS_WRITE_WORD_DATA = 0x400000;
inline constexpr u32 I2C_FUNC_SMBUS_PROC_CALL = 0x800000;
inline constexpr u32 I2C_FUNC_SMBUS_READ_BLOCK_DATA = 0x1000000;
inline constexpr u32 I2C_FUNC_SMBUS_WRITE_BLOCK_DATA = 0x2000000;
inline constexpr u32 I2C_FUNC_SMBUS_READ_I2C_BLOCK = 0x4000000;
inline constexpr u32 I2C_FUNC_SMBUS_WRITE_I2C_BLOCK = 0x8000000;
inline constexpr u32 I2C_FUNC_SMBUS_HOST_NOTIFY = 0x10000000;

// The bus driver's operations.
struct i2c_algorithm {
  // Runs the messages; the number done or a negative error.  May sleep;
  // called with the bus lock held.
  int (*master_xfer)(i2c_adapter* adap, i2c_msg* msgs, int num);
  // The same with interrupts masked (shut-down); must not sleep.
  int (*master_xfer_atomic)(i2c_adapter* adap, i2c_msg* msgs, int num);
  // A native SMBus transaction: 0 or an error (-95 lets the core emulate it).
  // May sleep; called with the bus lock held.
  int (*smbus_xfer)(i2c_adapter* adap, u16 addr, unsigned short flags, char read_write, u8 command, int size,
                    i2c_smbus_data* data);
  // The same with interrupts masked; must not sleep.
  int (*smbus_xfer_atomic)(i2c_adapter* adap, u16 addr, unsigned short flags, char read_write, u8 command,
                           int size, i2c_smbus_data* data);
  // The I2C_FUNC_* bits the bus offers.  Must not sleep.
  u32 (*functionality)(i2c_adapter* adap);
};

// Bus locking; flags are I2C_LOCK_*.
struct i2c_lock_operations {
  void (*lock_bus)(i2c_adapter* adap, unsigned int flags);      // may sleep
  int (*trylock_bus)(i2c_adapter* adap, unsigned int flags);    // never sleeps: 1 taken, 0 not
  void (*unlock_bus)(i2c_adapter* adap, unsigned int flags);    // never sleeps
};
inline constexpr unsigned int I2C_LOCK_ROOT_ADAPTER = 1;
inline constexpr unsigned int I2C_LOCK_SEGMENT = 2;

struct i2c_adapter_quirks {
  u64 flags;
  int max_num_msgs;
  u16 max_write_len;
  u16 max_read_len;
  u16 max_comb_1st_msg_len;
  u16 max_comb_2nd_msg_len;
};
inline constexpr u64 I2C_AQ_COMB = 0x1;
inline constexpr u64 I2C_AQ_COMB_WRITE_FIRST = 0x2;
inline constexpr u64 I2C_AQ_COMB_READ_SECOND = 0x4;
inline constexpr u64 I2C_AQ_COMB_SAME_ADDR = 0x8;
inline constexpr u64 I2C_AQ_NO_CLK_STRETCH = 0x10;
inline constexpr u64 I2C_AQ_NO_ZERO_LEN_READ = 0x20;
inline constexpr u64 I2C_AQ_NO_ZERO_LEN_WRITE = 0x40;

// Bus recovery by clocking SCL.  Every slot may sleep; the caller holds the bus lock.
struct i2c_bus_recovery_info {
  int (*recover_bus)(i2c_adapter* adap);
  int (*get_scl)(i2c_adapter* adap);
  void (*set_scl)(i2c_adapter* adap, int val);
  int (*get_sda)(i2c_adapter* adap);
  void (*set_sda)(i2c_adapter* adap, int val);
  int (*get_bus_free)(i2c_adapter* adap);
  void (*prepare_recovery)(i2c_adapter* adap);
  void (*unprepare_recovery)(i2c_adapter* adap);
  void* scl_gpiod;  // never present here
  void* sda_gpiod;
  void* pinctrl;
  void* pins_default;
  void* pins_gpio;
};

inline constexpr unsigned int I2C_CLASS_DDC = 0x8;
inline constexpr unsigned int I2C_CLASS_DEPRECATED = 0x100;

struct i2c_adapter {
  void* owner;  // not used
  unsigned int class_;
  const i2c_algorithm* algo;
  void* algo_data;
  const i2c_lock_operations* lock_ops;
  rt_mutex bus_lock;
  rt_mutex mux_lock;
  int timeout;  // ticks; 0 becomes 100 at registration
  int retries;
  device dev;
  unsigned long locked_flags;  // bit 0 suspended, bit 1 suspension reported
  int nr;
  char name[48];
  completion dev_released;
  mutex userspace_clients_lock;
  list_head userspace_clients;
  i2c_bus_recovery_info* bus_recovery_info;
  const i2c_adapter_quirks* quirks;
  void* host_notify_domain;
  u32 addrs_in_instantiation[4];  // one bit per 7-bit address
};
inline constexpr unsigned long I2C_ALF_IS_SUSPENDED = 0;
inline constexpr unsigned long I2C_ALF_SUSPEND_REPORTED = 1;

inline constexpr u16 I2C_CLIENT_PEC = 0x04;
inline constexpr u16 I2C_CLIENT_TEN = 0x10;
inline constexpr u16 I2C_CLIENT_SLAVE = 0x20;
inline constexpr u16 I2C_CLIENT_HOST_NOTIFY = 0x40;
inline constexpr u16 I2C_CLIENT_WAKE = 0x80;
inline constexpr u16 I2C_CLIENT_SCCB = 0x9000;
inline constexpr u16 I2C_ADDR_OFFSET_TEN_BIT = 0xA000;
inline constexpr u16 I2C_ADDR_OFFSET_SLAVE = 0x1000;
inline constexpr int I2C_NAME_SIZE = 20;

struct i2c_client {
  unsigned short flags;
  unsigned short addr;
  char name[I2C_NAME_SIZE];
  i2c_adapter* adapter;
  device dev;
  int init_irq;
  int irq;
  list_head detected;
  void* devres_group_id;
};

struct resource;

struct i2c_board_info {
  char type[I2C_NAME_SIZE];
  unsigned short flags;
  unsigned short addr;
  const char* dev_name;
  void* platform_data;
  void* of_node;
  void* fwnode;
  const void* swnode;
  const resource* resources;
  unsigned int num_resources;
  int irq;
};

struct i2c_device_id {
  char name[I2C_NAME_SIZE];
  unsigned long driver_data;
};

struct i2c_driver {
  unsigned int class_;
  int (*probe)(i2c_client* client, const i2c_device_id* id);
  void (*remove)(i2c_client* client);
  int (*probe_new)(i2c_client* client);
  void (*shutdown)(i2c_client* client);
  void (*alert)(i2c_client* client, int type, unsigned int data);
  int (*command)(i2c_client* client, unsigned int cmd, void* arg);
  device_driver driver;
  const i2c_device_id* id_table;
  int (*detect)(i2c_client* client, i2c_board_info* info);
  const unsigned short* address_list;  // ends with I2C_CLIENT_END
  list_head clients;
};
inline constexpr unsigned short I2C_CLIENT_END = 0xFFFE;

struct i2c_device_identity {
  u16 manufacturer_id;
  u16 part_id;
  u8 die_revision;
};

struct i2c_timings {
  u32 bus_freq_hz;
  u32 scl_rise_ns;
  u32 scl_fall_ns;
  u32 scl_int_delay_ns;
  u32 sda_fall_ns;
  u32 sda_hold_ns;
  u32 digital_filter_width_ns;
  u32 analog_filter_cutoff_freq_hz;
};

extern const bus_type i2c_bus_type;
extern const device_type i2c_adapter_type;
extern const device_type i2c_client_type;

// Where the system is in its life: transfers after the running state with
// interrupts masked are atomic (the bus lock is only tried).  The shut-down
// path moves it past running.
enum system_states : int { SYSTEM_BOOTING = 0, SYSTEM_RUNNING = 2, SYSTEM_HALT = 3, SYSTEM_POWER_OFF = 4, SYSTEM_RESTART = 5 };
extern constinit int system_state;

// Start-up and shut-down of the I2C subsystem.
int i2c_init();
void i2c_exit();

[[nodiscard]] int i2c_add_adapter(i2c_adapter* adap);
[[nodiscard]] int i2c_add_numbered_adapter(i2c_adapter* adap);
void i2c_del_adapter(i2c_adapter* adap);

inline void i2c_lock_bus(i2c_adapter* adap, unsigned int flags) { adap->lock_ops->lock_bus(adap, flags); }
inline int i2c_trylock_bus(i2c_adapter* adap, unsigned int flags) { return adap->lock_ops->trylock_bus(adap, flags); }
inline void i2c_unlock_bus(i2c_adapter* adap, unsigned int flags) { adap->lock_ops->unlock_bus(adap, flags); }
inline void* i2c_get_adapdata(const i2c_adapter* adap) { return adap->dev.driver_data; }
inline void i2c_set_adapdata(i2c_adapter* adap, void* data) { adap->dev.driver_data = data; }
inline u32 i2c_get_functionality(i2c_adapter* adap) { return adap->algo->functionality(adap); }
inline bool i2c_check_functionality(i2c_adapter* adap, u32 func) { return (func & i2c_get_functionality(adap)) == func; }
inline bool i2c_check_quirks(const i2c_adapter* adap, u64 quirks) {
  return adap->quirks && (adap->quirks->flags & quirks) == quirks;
}
inline u8 i2c_8bit_addr_from_msg(const i2c_msg* msg) { return static_cast<u8>((msg->addr << 1) | (msg->flags & I2C_M_RD)); }
// Whether transfers now run in atomic mode.
bool i2c_in_atomic_xfer_mode();

[[nodiscard]] int i2c_transfer(i2c_adapter* adap, i2c_msg* msgs, int num);
[[nodiscard]] int __i2c_transfer(i2c_adapter* adap, i2c_msg* msgs, int num);
[[nodiscard]] int i2c_transfer_buffer_flags(const i2c_client* client, char* buf, int count, u16 flags);
inline int i2c_master_recv(const i2c_client* client, char* buf, int count) {
  return i2c_transfer_buffer_flags(client, buf, count, I2C_M_RD);
}
inline int i2c_master_send(const i2c_client* client, const char* buf, int count) {
  return i2c_transfer_buffer_flags(client, const_cast<char*>(buf), count, 0);
}

[[nodiscard]] i2c_client* i2c_new_client(i2c_adapter* adap, const i2c_board_info* info);
[[nodiscard]] i2c_client* i2c_new_dummy_device(i2c_adapter* adap, u16 address);
// How an SMBus alert reaches the host: the interrupt of the alert line.
struct i2c_smbus_alert_setup {
  int irq;
};
// The alert-response client "smbus_alert" at 0x0C, with setup as its
// platform data.
[[nodiscard]] i2c_client* i2c_new_smbus_alert_device(i2c_adapter* adap, i2c_smbus_alert_setup* setup);
[[nodiscard]] i2c_client* i2c_new_ancillary_device(i2c_client* client, const char* name, u16 default_addr);
[[nodiscard]] i2c_client* i2c_new_scanned_device(i2c_adapter* adap, const i2c_board_info* info,
                                                 const unsigned short* addr_list,
                                                 int (*probe)(i2c_adapter* adap, unsigned short addr));
void i2c_unregister_client(i2c_client* client);

i2c_adapter* i2c_get_adapter(int nr);
void i2c_put_adapter(i2c_adapter* adap);
i2c_client* i2c_verify_client(device* dev);
i2c_adapter* i2c_verify_adapter(device* dev);
[[nodiscard]] int i2c_get_device_id(const i2c_client* client, i2c_device_identity* id);
int i2c_probe_func_quick_read(i2c_adapter* adap, unsigned short addr);
[[nodiscard]] int i2c_recover_bus(i2c_adapter* adap);
[[nodiscard]] int i2c_generic_scl_recovery(i2c_adapter* adap);
void i2c_parse_fw_timings(device* dev, i2c_timings* t, bool use_defaults);
const char* i2c_freq_mode_string(u32 bus_freq_hz);
u8* i2c_get_dma_safe_msg_buf(i2c_msg* msg, unsigned int threshold);
void i2c_put_dma_safe_msg_buf(u8* buf, i2c_msg* msg, bool xferred);
int i2c_handle_smbus_host_notify(i2c_adapter* adap, unsigned short addr);
void i2c_clients_command(i2c_adapter* adap, unsigned int cmd, void* arg);
[[nodiscard]] int i2c_register_driver(void* owner, i2c_driver* driver);
void i2c_del_driver(i2c_driver* driver);
[[nodiscard]] int i2c_register_board_info(int busnum, const i2c_board_info* info, unsigned int n);
int i2c_check_7bit_addr_validity_strict(unsigned short addr);
unsigned long i2c_get_match_data(const i2c_client* client);
inline int i2c_adapter_depth(i2c_adapter*) { return 0; }
inline i2c_client* i2c_find_device_by_fwnode(void*) { return nullptr; }
inline i2c_adapter* i2c_find_adapter_by_fwnode(void*) { return nullptr; }
inline i2c_adapter* i2c_get_adapter_by_fwnode(void*) { return nullptr; }
// The encoded address: addr | 0xA000 for 10-bit | 0x1000 for a slave.
unsigned short i2c_encode_flags_to_addr(const i2c_client* client);

// The first bus number handed out dynamically.
extern constinit int __i2c_first_dynamic_bus_num;

// --- SMBus -------------------------------------------------------------------

union i2c_smbus_data {
  u8 byte;
  u16 word;
  u8 block[I2C_SMBUS_BLOCK_MAX + 2];  // block[0] the length, then the data and room for a PEC byte
};

inline constexpr char I2C_SMBUS_READ = 1;
inline constexpr char I2C_SMBUS_WRITE = 0;
inline constexpr int I2C_SMBUS_QUICK = 0;
inline constexpr int I2C_SMBUS_BYTE = 1;
inline constexpr int I2C_SMBUS_BYTE_DATA = 2;
inline constexpr int I2C_SMBUS_WORD_DATA = 3;
inline constexpr int I2C_SMBUS_PROC_CALL = 4;
inline constexpr int I2C_SMBUS_BLOCK_DATA = 5;
inline constexpr int I2C_SMBUS_I2C_BLOCK_BROKEN = 6;
inline constexpr int I2C_SMBUS_BLOCK_PROC_CALL = 7;
inline constexpr int I2C_SMBUS_I2C_BLOCK_DATA = 8;

[[nodiscard]] s32 i2c_smbus_xfer(i2c_adapter* adap, u16 addr, unsigned short flags, char read_write, u8 command,
                                 int protocol, i2c_smbus_data* data);
[[nodiscard]] s32 __i2c_smbus_xfer(i2c_adapter* adap, u16 addr, unsigned short flags, char read_write, u8 command,
                                   int protocol, i2c_smbus_data* data);
s32 i2c_smbus_read_byte(const i2c_client* client);
s32 i2c_smbus_write_byte(const i2c_client* client, u8 value);
s32 i2c_smbus_read_byte_data(const i2c_client* client, u8 command);
s32 i2c_smbus_write_byte_data(const i2c_client* client, u8 command, u8 value);
s32 i2c_smbus_read_word_data(const i2c_client* client, u8 command);
s32 i2c_smbus_write_word_data(const i2c_client* client, u8 command, u16 value);
s32 i2c_smbus_read_block_data(const i2c_client* client, u8 command, u8* values);
s32 i2c_smbus_write_block_data(const i2c_client* client, u8 command, u8 length, const u8* values);
s32 i2c_smbus_read_i2c_block_data(const i2c_client* client, u8 command, u8 length, u8* values);
s32 i2c_smbus_write_i2c_block_data(const i2c_client* client, u8 command, u8 length, const u8* values);
s32 i2c_smbus_read_i2c_block_data_or_emulated(const i2c_client* client, u8 command, u8 length, u8* values);

}  // namespace orv
