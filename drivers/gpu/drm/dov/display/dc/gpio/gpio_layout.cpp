// The translation and the register records of a generation's layout.
#include "drivers/gpu/drm/dov/display/dc/gpio/gpio_layout.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_gpio.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

namespace g = regs::dc_gpio;

namespace {

// Index of `mask` in a kind's mask list; -1 when it is not listed.
template <size_t N>
int mask_index(const u32 (&list)[N], u32 mask) {
  // Compares for equality, so a mask that combines the bits of two pins finds nothing.
  for (size_t i = 0; i < N; ++i)
    if (list[i] == mask) return static_cast<int>(i);
  return -1;
}

// An offset or mask the generation does not know.
void unknown_in_offset_to_id(const gpio_layout* l) {
  // The layout chooses how loud this is: a debug message on each call, or a kernel warning printed
  // once.
  if (l->dce_messages)
    DRM_DEBUG_DRIVER("%s():%d\n", "offset_to_id", __LINE__);
  else
    WARN_ON_ONCE(true);
}

void unknown_in_id_to_offset(const gpio_layout* l) {
  if (l->dce_messages)
    DRM_DEBUG_DRIVER("%s():%d\n", "id_to_offset", __LINE__);
  else
    WARN_ON_ONCE(true);
}

// The position in the list becomes the pin number, and gpio_layout_id_to_offset indexes the same
// lists, so reordering one renumbers its pins. id and en are written only on a match.
template <size_t N>
bool kind_from_mask(const gpio_layout* l, const u32 (&list)[N], gpio_id kind, u32 mask, gpio_id* id, u32* en) {
  const int i = mask_index(list, mask);
  if (i < 0) {
    unknown_in_offset_to_id(l);
    return false;
  }
  *id = kind;
  *en = static_cast<u32>(i);
  return true;
}

gpio_reg_field field(u32 reg, u8 bit) { return {reg, 1u << bit, bit}; }

// The four registers of a block sit at fixed distances from its mask register m. The bit is given
// per register because hot-plug pins use different bits within one block.
gpio_registers gpio_block(u32 m, u8 mask_bit, u8 a_bit, u8 en_bit, u8 y_bit) {
  return {.mask = field(m, mask_bit),
          .a = field(m + g::GPIO_A, a_bit),
          .en = field(m + g::GPIO_EN, en_bit),
          .y = field(m + g::GPIO_Y, y_bit)};
}

// The shift comes first and the mask second in this type, the reverse of the order in
// gpio_reg_field.
constexpr dc_reg_field bit_field(u8 bit) { return {bit, 1u << bit}; }

}  // namespace

// Accepts exactly one set bit: 0x10 gives 4, while 0 and 0x18 are logged and give 32, which
// callers must not take for a bit number.
u32 index_from_vector(u32 vector) {
  for (u32 i = 0; i < 32; ++i)
    if (vector == (1u << i)) return i;
  DRM_DEBUG_DRIVER("%s():%d\n", "index_from_vector", __LINE__);
  return 32;
}

bool gpio_layout_offset_to_id(const gpio_layout* l, u32 offset, u32 mask, gpio_id* id, u32* en) {
  // A DDC line: the caller makes the line's data and clock handles itself.
  for (u32 line = 0; line < GPIO_DDC_LINE_COUNT; ++line)
    if (l->ddc_mask[line] && offset == l->ddc_mask[line] + g::GPIO_A) {
      *en = line;
      // Succeeds without looking at mask or writing id, so only en is meaningful to the caller
      // here.
      return true;
    }
  // The test for a non-zero base keeps an absent block from matching an offset equal to GPIO_A
  // alone. Once the offset matches, the mask alone decides the result.
  if (l->generic_mask && offset == l->generic_mask + g::GPIO_A)
    return kind_from_mask(l, g::GENERIC_MASKS, GPIO_ID_GENERIC, mask, id, en);
  if (l->hpd_mask && offset == l->hpd_mask + g::GPIO_A)
    return kind_from_mask(l, g::HPD_MASKS, GPIO_ID_HPD, mask, id, en);
  if (l->sync_mask && offset == l->sync_mask + g::GPIO_A)
    return kind_from_mask(l, g::SYNC_MASKS, GPIO_ID_SYNC, mask, id, en);
  if ((l->gsl_mask && offset == l->gsl_mask + g::GPIO_A) || (l->gsl_a_kind_only && offset == l->gsl_a_kind_only))
    return kind_from_mask(l, g::GSL_MASKS, GPIO_ID_GSL, mask, id, en);
  if (l->gpio_pad_mask && offset == l->gpio_pad_mask + g::GPIO_A) {
    const u32 n = index_from_vector(mask);
    // Catches pads above the limit as well as the 32 that stands for a mask without a single bit.
    if (n > GPIO_GPIO_PAD_MAX) return false;
    *id = GPIO_ID_GPIO_PAD;
    *en = n;
    return true;
  }
  // These offsets are known but have no pin, so they fail without the report that unknown ones
  // get.
  for (u32 refused : l->refused_a)
    if (refused && offset == refused) return false;
  unknown_in_offset_to_id(l);
  return false;
}

bool gpio_layout_id_to_offset(const gpio_layout* l, gpio_id id, u32 en, gpio_pin_info* info) {
  u32 m = 0, mask = 0;
  switch (id) {
    case GPIO_ID_DDC_DATA:
    case GPIO_ID_DDC_CLOCK:
      // Only a bad DDC line is reported here; the other kinds return false quietly, apart from the
      // GSL warning.
      if (en >= GPIO_DDC_LINE_COUNT || !l->ddc_mask[en]) {
        unknown_in_id_to_offset(l);
        return false;
      }
      m = l->ddc_mask[en];
      mask = id == GPIO_ID_DDC_DATA ? g::DDC_DATA_MASK : g::DDC_CLK_MASK;
      break;
    case GPIO_ID_GENERIC:
      if (!l->generic_mask || en >= GPIO_GENERIC_COUNT) return false;
      m = l->generic_mask;
      mask = g::GENERIC_MASKS[en];
      break;
    case GPIO_ID_HPD:
      if (!l->hpd_mask || en >= GPIO_HPD_COUNT) return false;
      m = l->hpd_mask;
      mask = g::HPD_MASKS[en];
      break;
    case GPIO_ID_SYNC:
      if (!l->sync_mask || en >= 2) return false;
      m = l->sync_mask;
      mask = g::SYNC_MASKS[en];
      break;
    case GPIO_ID_GSL:
      if (!l->gsl_mask) {
        // Mapped from its A offset only: no pin of the service.
        WARN_ON_ONCE(l->gsl_a_kind_only != 0);
        return false;
      }
      if (en >= 4) return false;
      m = l->gsl_mask;
      mask = g::GSL_MASKS[en];
      break;
    case GPIO_ID_GPIO_PAD:
      if (!l->gpio_pad_mask || en > GPIO_GPIO_PAD_MAX) return false;
      m = l->gpio_pad_mask;
      mask = 1u << en;
      break;
    default:
      return false;
  }
  // Reached only once the pin is resolved, so a failed call leaves info untouched.
  info->offset = m + g::GPIO_A;
  info->offset_y = m + g::GPIO_Y;
  info->offset_en = m + g::GPIO_EN;
  info->offset_mask = m;
  info->mask = info->mask_y = info->mask_en = info->mask_mask = mask;
  return true;
}

void gpio_layout_define_ddc_registers(const gpio_layout* l, hw_gpio_pin* pin, u32 en) {
  if (pin->id != GPIO_ID_DDC_DATA && pin->id != GPIO_ID_DDC_CLOCK) {
    WARN_ON_ONCE(true);
    return;
  }
  // A line without a record keeps no registers: its pin cannot open.
  if (WARN_ON_ONCE(en >= GPIO_DDC_LINE_COUNT || !(l->ddc_record_lines & (1u << en)) || !l->ddc_mask[en])) return;
  // The id check above makes this cast valid, as only DDC data and clock pins are embedded in a
  // hw_ddc.
  hw_ddc* ddc = HW_DDC_FROM_BASE(pin);
  const u32 m = l->ddc_mask[en];
  ddc_registers& r = ddc->regs_store;
  // The clock uses bit 0 and the data pin bit 8 in all four registers; the I2C pad line has its
  // own data bits.
  if (pin->id == GPIO_ID_DDC_CLOCK)
    r.gpio = gpio_block(m, 0, 0, 0, 0);
  else if (en == GPIO_DDC_LINE_I2C_PAD)
    r.gpio = gpio_block(m, g::I2C_PAD_DATA_MASK_BIT, g::I2C_PAD_DATA_BIT, g::I2C_PAD_DATA_BIT, g::I2C_PAD_DATA_BIT);
  else
    r.gpio = gpio_block(m, 8, 8, 8, 8);
  const bool aux_line = en < GPIO_DDC_LINE_DDC_VGA;
  r.ddc_setup = l->ddc_setup[en];
  r.phy_aux_cntl = aux_line ? l->phy_aux_cntl : 0;
  r.dc_gpio_aux_ctrl_5 = aux_line ? l->aux_ctrl5 : 0;

  ddc_sh_mask& f = ddc->shifts_masks_store;
  // Cleared first because the branches below fill different fields; those that do not apply to the
  // layout stay zero.
  f = {};
  f.dc_i2c_ddc_edid_detect_enable = bit_field(g::DDC_SETUP_EDID_DETECT_ENABLE_BIT);
  f.dc_i2c_ddc_edid_detect_mode = bit_field(g::DDC_SETUP_EDID_DETECT_MODE_BIT);
  f.dc_i2c_ddc_enable = bit_field(g::DDC_SETUP_DDC_ENABLE_BIT);
  f.data_pd_en = bit_field(g::DDC_MASK_DATA_PD_EN_BIT);
  f.clk_pd_en = bit_field(g::DDC_MASK_CLK_PD_EN_BIT);
  f.aux_pad_mode = bit_field(g::DDC_MASK_AUX_PAD_MODE_BIT);
  if (l->per_line_ddc_fields) {
    if (aux_line) {
      const u8 rx = static_cast<u8>(g::PHY_AUX_RXSEL_SHIFT0 + 2 * en);
      f.aux_pad_rxsel = {rx, 3u << rx};
      f.ddc_pad_i2cmode = bit_field(static_cast<u8>(g::AUX_CONTROL5_I2C_MODE_SHIFT0 + en));
    }
  } else {
    f.sda_pd_dis = bit_field(g::DDC_MASK_SDA_PD_DIS_BIT);
    f.scl_pd_dis = bit_field(g::DDC_MASK_SCL_PD_DIS_BIT);
  }
  // The pointers lead into the pin object itself, so copying it would leave the copy pointing at
  // the original. The early returns above skip them.
  ddc->regs = &ddc->regs_store;
  ddc->shifts_masks = &ddc->shifts_masks_store;
  ddc->base.regs = &ddc->regs_store.gpio;
}

void gpio_layout_define_hpd_registers(const gpio_layout* l, hw_gpio_pin* pin, u32 en) {
  if (WARN_ON_ONCE(pin->id != GPIO_ID_HPD || en >= l->hpd_records || !l->hpd_mask)) return;
  hw_hpd* hpd = HW_HPD_FROM_BASE(pin);
  hpd_registers& r = hpd->regs_store;
  // The mask and enable registers share one bit position for a line, and the A and Y registers
  // share another.
  const u8 me = g::HPD_MASK_EN_BITS[en], ay = g::HPD_A_Y_BITS[en];
  r.gpio = gpio_block(l->hpd_mask, me, ay, me, ay);
  r.dc_hpd_int_status = l->hpd_status[en];
  r.dc_hpd_toggle_filt_cntl = l->hpd_filter[en];
  hpd->shifts_masks_store = {
      .dc_hpd_sense_delayed = bit_field(g::HPD_SENSE_DELAYED_BIT),
      .dc_hpd_sense = bit_field(g::HPD_SENSE_BIT),
      .dc_hpd_connect_int_delay = {0, g::HPD_CONNECT_DELAY_MASK},
      .dc_hpd_disconnect_int_delay = {g::HPD_DISCONNECT_DELAY_SHIFT, g::HPD_DISCONNECT_DELAY_MASK},
  };
  hpd->regs = &hpd->regs_store;
  hpd->shifts_masks = &hpd->shifts_masks_store;
  hpd->base.regs = &hpd->regs_store.gpio;
}

void gpio_layout_define_generic_registers(const gpio_layout* l, hw_gpio_pin* pin, u32 en) {
  // The separate limit of 2 holds whatever generic_records says, since only two mux registers and
  // two select fields are provided for.
  if (WARN_ON_ONCE(pin->id != GPIO_ID_GENERIC || en >= l->generic_records || en >= 2 || !l->generic_mask)) return;
  hw_generic* gen = HW_GENERIC_FROM_BASE(pin);
  // Derives the bit from the mask list used in translation, so both views of a pin agree.
  const u8 bit = static_cast<u8>(index_from_vector(g::GENERIC_MASKS[en]));
  gen->regs_store.gpio = gpio_block(l->generic_mask, bit, bit, bit, bit);
  gen->regs_store.mux = l->generic_mux[en];
  gen->shifts_masks_store = {
      .generic_en = {0, g::GENERIC_MUX_EN_MASK},
      .generic_sel = en == GPIO_GENERIC_A ? dc_reg_field{g::GENERIC_A_MUX_SEL_SHIFT, g::GENERIC_A_MUX_SEL_MASK}
                                          : dc_reg_field{g::GENERIC_B_MUX_SEL_SHIFT, g::GENERIC_B_MUX_SEL_MASK},
  };
  gen->regs = &gen->regs_store;
  gen->shifts_masks = &gen->shifts_masks_store;
  gen->base.regs = &gen->regs_store.gpio;
}

}  // namespace orv
