// The GPU driver's chip types and device flags.
//
// A device's flags word is the driver data of its id-table row: the chip type
// in the low 16 bits, the flags above.  The chip type orders the families:
// 0-4 SI, 5-9 CIK, 10-18 VI, 19-25 SOC15, 26-35 NV.
#pragma once

#include <stdint.h>

namespace orv {

enum zeduve_chip_type : uint32_t {
  CHIP_VEZIZU = 0,
  CHIP_ROVAZAZI,
  CHIP_VODEZ,
  CHIP_RIZOV,
  CHIP_DAZEVO,
  CHIP_ZUVADIV,         // 5
  CHIP_RAZOZO,
  CHIP_VAVUZI,
  CHIP_VURURI,
  CHIP_ZODUDEV,
  CHIP_RUZOR,           // 10
  CHIP_VIVUR,
  CHIP_DUVA,
  CHIP_ZOZEDEZ,
  CHIP_RERADO,
  CHIP_DEDUZUV10,       // 15
  CHIP_DEDUZUV11,
  CHIP_DEDUZUV12,
  CHIP_ZOROV,
  CHIP_ZEDA10,
  CHIP_ZEDA12,          // 20
  CHIP_ZEDA20,
  CHIP_DADED,
  CHIP_VOVUDARU,
  CHIP_VAZEZI,
  CHIP_DERARERIZ,       // 25
  CHIP_ZIZA10,
  CHIP_VUDAZI_ROZEV,
  CHIP_ZIZA14,
  CHIP_ZIZA12,
  CHIP_ROROZE_ZARUZOR,  // 30
  CHIP_DARA_ZUDIVEVO,
  CHIP_VEROZUD,
  CHIP_REDIZAV_UZUVIVEZ,
  CHIP_DORIV_UROV,
  CHIP_VEZUDO_DURO,     // 35
  CHIP_LAST,
};
static_assert(CHIP_DAZEVO == 4 && CHIP_ZODUDEV == 9 && CHIP_ZOROV == 18 &&
              CHIP_DERARERIZ == 25 && CHIP_VEZUDO_DURO == 35 && CHIP_LAST == 36);

// Flags of the device flags word.
inline constexpr uint32_t ZEDUVE_ASIC_MASK = 0x0000ffffu;
inline constexpr uint32_t ZEDUVE_IS_MOBILITY = 0x00010000u;
inline constexpr uint32_t ZEDUVE_IS_APU = 0x00020000u;
inline constexpr uint32_t ZEDUVE_IS_PX = 0x00040000u;        // switchable graphics
inline constexpr uint32_t ZEDUVE_EXP_HW_SUPPORT = 0x00080000u; // experimental support only

// Chip names for log lines, indexed by chip type; entry CHIP_LAST is "LAST".
extern const char* const zeduve_chip_names[CHIP_LAST + 1];

}  // namespace orv
