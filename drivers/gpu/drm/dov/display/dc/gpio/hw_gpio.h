// Records of the GPIO service: the service, pin handles and DDC pairs; the
// per-generation translation and factory; the hardware pin objects the
// factory makes and their register records.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/gpio_service_interface.h"
#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"

namespace orv {

// One register field of a pin: dword offset, mask (shifted) and shift.
struct gpio_reg_field {
  u32 reg;
  u32 mask;
  u8 shift;
};

// The four GPIO registers of a pin.
struct gpio_registers {
  gpio_reg_field mask;  // MASK (ownership)
  gpio_reg_field a;     // output value
  gpio_reg_field en;    // output enable
  gpio_reg_field y;     // input value
};

// A DDC pin: its GPIO registers, then the DDC setup, PHY AUX control and
// AUX control 5 registers (0 = absent).
struct ddc_registers {
  gpio_registers gpio;
  u32 ddc_setup;
  u32 phy_aux_cntl;
  u32 dc_gpio_aux_ctrl_5;
};

// The DDC fields (shift, mask pairs) of a line.
struct ddc_sh_mask {
  dc_reg_field dc_i2c_ddc_edid_detect_enable;
  dc_reg_field dc_i2c_ddc_edid_detect_mode;
  dc_reg_field dc_i2c_ddc_enable;
  dc_reg_field data_pd_en;
  dc_reg_field clk_pd_en;
  dc_reg_field aux_pad_rxsel;    // mask 0: absent
  dc_reg_field ddc_pad_i2cmode;  // mask 0: absent
  dc_reg_field sda_pd_dis;       // mask 0: absent
  dc_reg_field scl_pd_dis;       // mask 0: absent
  dc_reg_field aux_pad_mode;
};

struct hpd_registers {
  gpio_registers gpio;
  u32 dc_hpd_int_status;
  u32 dc_hpd_toggle_filt_cntl;
};

struct hpd_sh_mask {
  dc_reg_field dc_hpd_sense_delayed;
  dc_reg_field dc_hpd_sense;
  dc_reg_field dc_hpd_connect_int_delay;
  dc_reg_field dc_hpd_disconnect_int_delay;
};

struct generic_registers {
  gpio_registers gpio;
  u32 mux;
};

struct generic_sh_mask {
  dc_reg_field generic_en;
  dc_reg_field generic_sel;
};

struct hw_gpio_pin;

// Operations of a hardware pin.  Called under the DC lock; may sleep
// (set_config of a DDC pin); never from interrupt context.
struct hw_gpio_pin_funcs {
  void (*destroy)(hw_gpio_pin** ptr);
  bool (*open)(hw_gpio_pin* pin, gpio_mode mode);
  gpio_result (*get_value)(const hw_gpio_pin* pin, u32* value);
  gpio_result (*set_value)(const hw_gpio_pin* pin, u32 value);
  gpio_result (*set_config)(hw_gpio_pin* pin, const gpio_config_data* config_data);
  gpio_result (*change_mode)(hw_gpio_pin* pin, gpio_mode mode);
  void (*close)(hw_gpio_pin* pin);
};

struct hw_gpio_pin {
  const hw_gpio_pin_funcs* funcs;
  gpio_id id;
  u32 en;
  gpio_mode mode;
  bool opened;
  dc_context* ctx;
};

// The field values `open` saw, restored by `close`.
struct hw_gpio_store {
  u32 mask;
  u32 a;
  u32 en;
};

struct hw_gpio {
  hw_gpio_pin base;
  const gpio_registers* regs;  // null until the factory defines it
  hw_gpio_store store;
  bool mux_supported;
};

// The DDC, hot-plug and generic pins keep the records their factory
// defines for their number beside the pointers the operations use.
struct hw_ddc {
  hw_gpio base;
  const ddc_registers* regs;
  const ddc_sh_mask* shifts_masks;
  ddc_registers regs_store;
  ddc_sh_mask shifts_masks_store;
};

struct hw_hpd {
  hw_gpio base;
  const hpd_registers* regs;
  const hpd_sh_mask* shifts_masks;
  hpd_registers regs_store;
  hpd_sh_mask shifts_masks_store;
};

struct hw_generic {
  hw_gpio base;
  const generic_registers* regs;
  const generic_sh_mask* shifts_masks;
  generic_registers regs_store;
  generic_sh_mask shifts_masks_store;
};

inline hw_gpio* FROM_HW_GPIO_PIN(hw_gpio_pin* pin) { return reinterpret_cast<hw_gpio*>(pin); }
inline const hw_gpio* FROM_HW_GPIO_PIN(const hw_gpio_pin* pin) { return reinterpret_cast<const hw_gpio*>(pin); }
inline hw_ddc* HW_DDC_FROM_BASE(hw_gpio_pin* pin) { return reinterpret_cast<hw_ddc*>(pin); }
inline hw_hpd* HW_HPD_FROM_BASE(hw_gpio_pin* pin) { return reinterpret_cast<hw_hpd*>(pin); }
inline const hw_hpd* HW_HPD_FROM_BASE(const hw_gpio_pin* pin) { return reinterpret_cast<const hw_hpd*>(pin); }
inline hw_generic* HW_GENERIC_FROM_BASE(hw_gpio_pin* pin) { return reinterpret_cast<hw_generic*>(pin); }

// Translation between the BIOS's (A offset, mask) and (kind, number).
struct hw_translate_funcs {
  bool (*offset_to_id)(u32 offset, u32 mask, gpio_id* id, u32* en);
  bool (*id_to_offset)(gpio_id id, u32 en, gpio_pin_info* info);
};

struct hw_translate {
  const hw_translate_funcs* funcs;
};

// Pin objects and their registers.
struct hw_factory_funcs {
  void (*init_ddc_data)(hw_ddc** hw_ddc, dc_context* ctx, gpio_id id, u32 en);
  void (*init_generic)(hw_generic** hw_generic, dc_context* ctx, gpio_id id, u32 en);
  void (*init_hpd)(hw_hpd** hw_hpd, dc_context* ctx, gpio_id id, u32 en);
  hw_gpio_pin* (*get_hpd_pin)(gpio* gpio);
  hw_gpio_pin* (*get_ddc_pin)(gpio* gpio);
  hw_gpio_pin* (*get_generic_pin)(gpio* gpio);
  void (*define_hpd_registers)(hw_gpio_pin* pin, u32 en);
  void (*define_ddc_registers)(hw_gpio_pin* pin, u32 en);
  void (*define_generic_registers)(hw_gpio_pin* pin, u32 en);
};

struct hw_factory {
  u32 number_of_pins[GPIO_ID_COUNT];
  const hw_factory_funcs* funcs;
};

struct gpio_service {
  dc_context* ctx;
  hw_translate translate;
  hw_factory factory;
  u8* busyness[GPIO_ID_COUNT];  // one byte per pin; null where the kind has none
};

// The pin object the factory made for a handle.
union gpio_hw_container {
  hw_ddc* ddc;
  hw_generic* generic;
  hw_hpd* hpd;
};

struct gpio {
  gpio_service* service;
  hw_gpio_pin* pin;  // the open pin, or null
  gpio_id id;
  u32 en;
  gpio_hw_container hw_container;
  gpio_mode mode;
  u32 output_state;
};

struct ddc {
  gpio* pin_data;
  gpio* pin_clock;
  gpio_ddc_hw_info hw_info;
  dc_context* ctx;
};

// Pins shared by every generation's factory.
void dal_hw_gpio_construct(hw_gpio* pin, gpio_id id, u32 en, dc_context* ctx);
bool dal_hw_gpio_open(hw_gpio_pin* pin, gpio_mode mode);
gpio_result dal_hw_gpio_get_value(const hw_gpio_pin* pin, u32* value);
gpio_result dal_hw_gpio_set_value(const hw_gpio_pin* pin, u32 value);
gpio_result dal_hw_gpio_change_mode(hw_gpio_pin* pin, gpio_mode mode);
gpio_result config_mode(hw_gpio* gpio, gpio_mode mode);
void dal_hw_gpio_close(hw_gpio_pin* pin);

void dal_hw_ddc_init(hw_ddc** hw_ddc, dc_context* ctx, gpio_id id, u32 en);
void dal_hw_hpd_init(hw_hpd** hw_hpd, dc_context* ctx, gpio_id id, u32 en);
void dal_hw_generic_init(hw_generic** hw_generic, dc_context* ctx, gpio_id id, u32 en);
hw_gpio_pin* dal_hw_ddc_get_pin(gpio* gpio);
hw_gpio_pin* dal_hw_hpd_get_pin(gpio* gpio);
hw_gpio_pin* dal_hw_generic_get_pin(gpio* gpio);

bool dal_hw_translate_init(hw_translate* translate, enum dce_version dce_version, u32 dce_environment);
bool dal_hw_factory_init(hw_factory* factory, enum dce_version dce_version, u32 dce_environment);

}  // namespace orv
