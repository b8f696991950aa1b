// What one display generation's translation and factory know: where each
// pin kind's GPIO block lies, which A offsets are refused, and the
// registers beside the GPIO blocks that the DDC, hot-plug and generic pins
// program.  The generation-neutral code below turns a layout into the
// translation's and factory's operations; each generation's file holds
// its layout and operation tables.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/gpio/hw_gpio.h"

namespace orv {

struct gpio_layout {
  const char* name;
  bool dce_messages;                  // DCE 6 and 8 report unknown pins with a debug line, the others warn
  u32 ddc_mask[GPIO_DDC_LINE_COUNT];  // MASK register of each DDC line; 0: the line is absent
  u32 generic_mask;                   // 0: absent (likewise below)
  u32 hpd_mask;
  u32 gpio_pad_mask;
  u32 sync_mask;
  u32 gsl_mask;         // GSL with both directions
  u32 gsl_a_kind_only;  // A offset mapped to GSL by offset_to_id only
  u32 refused_a[4];     // A offsets refused without a message (0: unused slot)
  // Factory.
  bool has_generic_pins;  // DCN factories
  u32 ddc_record_lines;   // bit n: line n has a DDC record
  u32 ddc_setup[GPIO_DDC_LINE_COUNT];
  u32 phy_aux_cntl;  // lines 0-5; 0: absent
  u32 aux_ctrl5;
  bool per_line_ddc_fields;  // DCN 2.x and 3.0: AUX pad fields per line, no pull-down disable fields
  u32 hpd_records;           // hot-plug lines with a record
  u32 hpd_status[GPIO_HPD_COUNT];
  u32 hpd_filter[GPIO_HPD_COUNT];
  u32 generic_mux[2];  // generic A and B
  u32 generic_records;
};

bool gpio_layout_offset_to_id(const gpio_layout* l, u32 offset, u32 mask, gpio_id* id, u32* en);
bool gpio_layout_id_to_offset(const gpio_layout* l, gpio_id id, u32 en, gpio_pin_info* info);
void gpio_layout_define_ddc_registers(const gpio_layout* l, hw_gpio_pin* pin, u32 en);
void gpio_layout_define_hpd_registers(const gpio_layout* l, hw_gpio_pin* pin, u32 en);
void gpio_layout_define_generic_registers(const gpio_layout* l, hw_gpio_pin* pin, u32 en);
// The single set bit of a mask; 32 (after a debug line) when there is none.
u32 index_from_vector(u32 vector);

// The translation and factory operations of a layout.
#define GPIO_GENERATION_OPS(gen, layout)                                                                              \
  namespace {                                                                                                         \
  bool gen##_offset_to_id(u32 offset, u32 mask, gpio_id* id, u32* en) {                                               \
    return gpio_layout_offset_to_id(&(layout), offset, mask, id, en);                                                 \
  }                                                                                                                   \
  bool gen##_id_to_offset(gpio_id id, u32 en, gpio_pin_info* info) {                                                  \
    return gpio_layout_id_to_offset(&(layout), id, en, info);                                                         \
  }                                                                                                                   \
  void gen##_define_ddc_registers(hw_gpio_pin* pin, u32 en) { gpio_layout_define_ddc_registers(&(layout), pin, en); } \
  void gen##_define_hpd_registers(hw_gpio_pin* pin, u32 en) { gpio_layout_define_hpd_registers(&(layout), pin, en); } \
  [[maybe_unused]] void gen##_define_generic_registers(hw_gpio_pin* pin, u32 en) {                                    \
    gpio_layout_define_generic_registers(&(layout), pin, en);                                                         \
  }                                                                                                                   \
  }                                                                                                                   \
  constexpr hw_translate_funcs gen##_translate_funcs = {.offset_to_id = gen##_offset_to_id,                           \
                                                        .id_to_offset = gen##_id_to_offset};

// The factory tables: DCE factories make no generic pins.
#define GPIO_DCE_FACTORY_FUNCS(gen)                                                                     \
  constexpr hw_factory_funcs gen##_factory_funcs = {.init_ddc_data = dal_hw_ddc_init,                   \
                                                    .init_generic = nullptr,                            \
                                                    .init_hpd = dal_hw_hpd_init,                        \
                                                    .get_hpd_pin = dal_hw_hpd_get_pin,                  \
                                                    .get_ddc_pin = dal_hw_ddc_get_pin,                  \
                                                    .get_generic_pin = nullptr,                         \
                                                    .define_hpd_registers = gen##_define_hpd_registers, \
                                                    .define_ddc_registers = gen##_define_ddc_registers, \
                                                    .define_generic_registers = nullptr};
#define GPIO_DCN_FACTORY_FUNCS(gen)                                                                     \
  constexpr hw_factory_funcs gen##_factory_funcs = {.init_ddc_data = dal_hw_ddc_init,                   \
                                                    .init_generic = dal_hw_generic_init,                \
                                                    .init_hpd = dal_hw_hpd_init,                        \
                                                    .get_hpd_pin = dal_hw_hpd_get_pin,                  \
                                                    .get_ddc_pin = dal_hw_ddc_get_pin,                  \
                                                    .get_generic_pin = dal_hw_generic_get_pin,          \
                                                    .define_hpd_registers = gen##_define_hpd_registers, \
                                                    .define_ddc_registers = gen##_define_ddc_registers, \
                                                    .define_generic_registers = gen##_define_generic_registers};

// Each generation's translation and factory (selected by dal_hw_translate_init
// and dal_hw_factory_init).
struct gpio_generation {
  const hw_translate_funcs* translate;
  const hw_factory_funcs* factory;
  const u32* pin_counts;
};
extern const gpio_generation gpio_generation_dce60, gpio_generation_dce80, gpio_generation_dce110,
    gpio_generation_dce120, gpio_generation_dcn10, gpio_generation_dcn20, gpio_generation_dcn21, gpio_generation_dcn30,
    gpio_generation_diag;

inline constexpr u32 GPIO_DCE_PIN_COUNTS[GPIO_ID_COUNT] = {8, 8, 7, 6, 31, 0, 2, 4};
inline constexpr u32 GPIO_DCN2_PIN_COUNTS[GPIO_ID_COUNT] = {8, 8, 4, 6, 28, 0, 0, 0};

}  // namespace orv
