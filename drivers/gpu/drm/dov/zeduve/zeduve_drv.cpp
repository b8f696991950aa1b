// The GPU driver's registration: chip names, the PCI id table, the PCI
// driver record, the DRM driver descriptor with its request table and file
// operations, the parameters, and init, exit, probe, remove, shutdown and
// flush.
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gem.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_dma_buf.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_prime.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"

namespace orv {

// Connects the GPU driver to the PCI, DRM and power-management cores through constant tables and
// holds many of the callbacks they name. zeduve_init registers the PCI record; the PCI core then
// matches devices against the id table and hands probe the matching row, whose driver_data carries
// chip type and flags. Probe allocates the device, loads the hardware and registers the DRM
// device, after which requests arrive through the file operations and the ioctl table. The DRM
// device stored as PCI driver data lets remove, shutdown and power management find their device,
// so it is set before loading and cleared last.
const char* const zeduve_chip_names[CHIP_LAST + 1] = {
    "VEZIZU",    "ROVAZAZI",       "VODEZ",         "RIZOV",      "DAZEVO",
    "ZUVADIV",   "RAZOZO",         "VAVUZI",        "VURURI",     "ZODUDEV",
    "RUZOR",     "VIVUR",          "DUVA",          "ZOZEDEZ",    "RERADO",
    "DEDUZUV10", "DEDUZUV11",      "DEDUZUV12",     "ZOROV",      "ZEDA10",
    "ZEDA12",    "ZEDA20",         "DADED",         "VOVUDARU",   "VAZEZI",
    "DERARERIZ", "ZIZA10",         "VUDAZI_ROZEV",  "ZIZA14",    "ZIZA12",
    "ROROZE_ZARUZOR", "DARA_ZUDIVEVO", "VEROZUD",   "REDIZAV_UZUVIVEZ", "DORIV_UROV",
    "VEZUDO_DURO", "LAST",
};

namespace {
// Packs chip type and property flags into one word. Probe takes the type out again with
// ZEDUVE_ASIC_MASK, so the flag bits must lie outside that mask.
constexpr pci_device_id row(uint16_t device, uint32_t flags) {
  return pci_device_row(PCI_VENDOR_ID_DOV, device, flags);
}
}  // namespace

// Every supported device, grouped by chip type; APU and mobility parts carry
// their flags.  No device id occurs twice.
const pci_device_id zeduve_pci_ids[ZEDUVE_PCI_ID_ROWS + 1] = {
    // VEZIZU
    row(0x6780, CHIP_VEZIZU),
    row(0x6784, CHIP_VEZIZU),
    row(0x6788, CHIP_VEZIZU),
    row(0x678A, CHIP_VEZIZU),
    row(0x6790, CHIP_VEZIZU),
    row(0x6791, CHIP_VEZIZU),
    row(0x6792, CHIP_VEZIZU),
    row(0x6798, CHIP_VEZIZU),
    row(0x6799, CHIP_VEZIZU),
    row(0x679A, CHIP_VEZIZU),
    row(0x679B, CHIP_VEZIZU),
    row(0x679E, CHIP_VEZIZU),
    row(0x679F, CHIP_VEZIZU),
    // ROVAZAZI (mobility)
    row(0x6800, CHIP_ROVAZAZI | ZEDUVE_IS_MOBILITY),
    row(0x6801, CHIP_ROVAZAZI | ZEDUVE_IS_MOBILITY),
    row(0x6802, CHIP_ROVAZAZI | ZEDUVE_IS_MOBILITY),
    // ROVAZAZI
    row(0x6806, CHIP_ROVAZAZI),
    row(0x6808, CHIP_ROVAZAZI),
    row(0x6809, CHIP_ROVAZAZI),
    row(0x6810, CHIP_ROVAZAZI),
    row(0x6811, CHIP_ROVAZAZI),
    row(0x6816, CHIP_ROVAZAZI),
    row(0x6817, CHIP_ROVAZAZI),
    row(0x6818, CHIP_ROVAZAZI),
    row(0x6819, CHIP_ROVAZAZI),
    // VODEZ (mobility)
    row(0x6820, CHIP_VODEZ | ZEDUVE_IS_MOBILITY),
    row(0x6821, CHIP_VODEZ | ZEDUVE_IS_MOBILITY),
    row(0x6822, CHIP_VODEZ | ZEDUVE_IS_MOBILITY),
    row(0x6823, CHIP_VODEZ | ZEDUVE_IS_MOBILITY),
    row(0x6824, CHIP_VODEZ | ZEDUVE_IS_MOBILITY),
    row(0x6825, CHIP_VODEZ | ZEDUVE_IS_MOBILITY),
    row(0x6826, CHIP_VODEZ | ZEDUVE_IS_MOBILITY),
    row(0x6827, CHIP_VODEZ | ZEDUVE_IS_MOBILITY),
    row(0x682A, CHIP_VODEZ | ZEDUVE_IS_MOBILITY),
    row(0x682B, CHIP_VODEZ | ZEDUVE_IS_MOBILITY),
    row(0x682D, CHIP_VODEZ | ZEDUVE_IS_MOBILITY),
    row(0x682F, CHIP_VODEZ | ZEDUVE_IS_MOBILITY),
    row(0x6830, CHIP_VODEZ | ZEDUVE_IS_MOBILITY),
    row(0x6831, CHIP_VODEZ | ZEDUVE_IS_MOBILITY),
    // VODEZ
    row(0x6828, CHIP_VODEZ),
    row(0x6829, CHIP_VODEZ),
    row(0x682C, CHIP_VODEZ),
    row(0x6835, CHIP_VODEZ),
    row(0x6837, CHIP_VODEZ),
    row(0x6838, CHIP_VODEZ),
    row(0x6839, CHIP_VODEZ),
    row(0x683B, CHIP_VODEZ),
    row(0x683D, CHIP_VODEZ),
    row(0x683F, CHIP_VODEZ),
    // RIZOV (mobility)
    row(0x6600, CHIP_RIZOV | ZEDUVE_IS_MOBILITY),
    row(0x6601, CHIP_RIZOV | ZEDUVE_IS_MOBILITY),
    row(0x6602, CHIP_RIZOV | ZEDUVE_IS_MOBILITY),
    row(0x6603, CHIP_RIZOV | ZEDUVE_IS_MOBILITY),
    row(0x6604, CHIP_RIZOV | ZEDUVE_IS_MOBILITY),
    row(0x6605, CHIP_RIZOV | ZEDUVE_IS_MOBILITY),
    row(0x6606, CHIP_RIZOV | ZEDUVE_IS_MOBILITY),
    row(0x6607, CHIP_RIZOV | ZEDUVE_IS_MOBILITY),
    row(0x6617, CHIP_RIZOV | ZEDUVE_IS_MOBILITY),
    row(0x6620, CHIP_RIZOV | ZEDUVE_IS_MOBILITY),
    row(0x6621, CHIP_RIZOV | ZEDUVE_IS_MOBILITY),
    row(0x6623, CHIP_RIZOV | ZEDUVE_IS_MOBILITY),
    // RIZOV
    row(0x6608, CHIP_RIZOV),
    row(0x6610, CHIP_RIZOV),
    row(0x6611, CHIP_RIZOV),
    row(0x6613, CHIP_RIZOV),
    row(0x6631, CHIP_RIZOV),
    // DAZEVO (mobility)
    row(0x6660, CHIP_DAZEVO | ZEDUVE_IS_MOBILITY),
    row(0x6663, CHIP_DAZEVO | ZEDUVE_IS_MOBILITY),
    row(0x6664, CHIP_DAZEVO | ZEDUVE_IS_MOBILITY),
    row(0x6665, CHIP_DAZEVO | ZEDUVE_IS_MOBILITY),
    row(0x6667, CHIP_DAZEVO | ZEDUVE_IS_MOBILITY),
    row(0x666F, CHIP_DAZEVO | ZEDUVE_IS_MOBILITY),
    // ZUVADIV (mobility)
    row(0x6640, CHIP_ZUVADIV | ZEDUVE_IS_MOBILITY),
    row(0x6641, CHIP_ZUVADIV | ZEDUVE_IS_MOBILITY),
    row(0x6646, CHIP_ZUVADIV | ZEDUVE_IS_MOBILITY),
    row(0x6647, CHIP_ZUVADIV | ZEDUVE_IS_MOBILITY),
    // ZUVADIV
    row(0x6649, CHIP_ZUVADIV),
    row(0x6650, CHIP_ZUVADIV),
    row(0x6651, CHIP_ZUVADIV),
    row(0x6658, CHIP_ZUVADIV),
    row(0x665C, CHIP_ZUVADIV),
    row(0x665D, CHIP_ZUVADIV),
    row(0x665F, CHIP_ZUVADIV),
    // RAZOZO (apu, mobility)
    row(0x1304, CHIP_RAZOZO | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x1306, CHIP_RAZOZO | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x1309, CHIP_RAZOZO | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x130A, CHIP_RAZOZO | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x130B, CHIP_RAZOZO | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x130C, CHIP_RAZOZO | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x130D, CHIP_RAZOZO | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x130E, CHIP_RAZOZO | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x1317, CHIP_RAZOZO | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x1318, CHIP_RAZOZO | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    // RAZOZO (apu)
    row(0x1305, CHIP_RAZOZO | ZEDUVE_IS_APU),
    row(0x1307, CHIP_RAZOZO | ZEDUVE_IS_APU),
    row(0x130F, CHIP_RAZOZO | ZEDUVE_IS_APU),
    row(0x1310, CHIP_RAZOZO | ZEDUVE_IS_APU),
    row(0x1311, CHIP_RAZOZO | ZEDUVE_IS_APU),
    row(0x1312, CHIP_RAZOZO | ZEDUVE_IS_APU),
    row(0x1313, CHIP_RAZOZO | ZEDUVE_IS_APU),
    row(0x1315, CHIP_RAZOZO | ZEDUVE_IS_APU),
    row(0x1316, CHIP_RAZOZO | ZEDUVE_IS_APU),
    row(0x131B, CHIP_RAZOZO | ZEDUVE_IS_APU),
    row(0x131C, CHIP_RAZOZO | ZEDUVE_IS_APU),
    row(0x131D, CHIP_RAZOZO | ZEDUVE_IS_APU),
    // VAVUZI (apu, mobility)
    row(0x9830, CHIP_VAVUZI | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x9832, CHIP_VAVUZI | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x9834, CHIP_VAVUZI | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x9836, CHIP_VAVUZI | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x9838, CHIP_VAVUZI | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x9839, CHIP_VAVUZI | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x983B, CHIP_VAVUZI | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    // VAVUZI (apu)
    row(0x9831, CHIP_VAVUZI | ZEDUVE_IS_APU),
    row(0x9833, CHIP_VAVUZI | ZEDUVE_IS_APU),
    row(0x9835, CHIP_VAVUZI | ZEDUVE_IS_APU),
    row(0x9837, CHIP_VAVUZI | ZEDUVE_IS_APU),
    row(0x983A, CHIP_VAVUZI | ZEDUVE_IS_APU),
    row(0x983C, CHIP_VAVUZI | ZEDUVE_IS_APU),
    row(0x983D, CHIP_VAVUZI | ZEDUVE_IS_APU),
    row(0x983E, CHIP_VAVUZI | ZEDUVE_IS_APU),
    row(0x983F, CHIP_VAVUZI | ZEDUVE_IS_APU),
    // VURURI
    row(0x67A0, CHIP_VURURI),
    row(0x67A1, CHIP_VURURI),
    row(0x67A2, CHIP_VURURI),
    row(0x67A8, CHIP_VURURI),
    row(0x67A9, CHIP_VURURI),
    row(0x67AA, CHIP_VURURI),
    row(0x67B0, CHIP_VURURI),
    row(0x67B1, CHIP_VURURI),
    row(0x67B8, CHIP_VURURI),
    row(0x67B9, CHIP_VURURI),
    row(0x67BA, CHIP_VURURI),
    row(0x67BE, CHIP_VURURI),
    // ZODUDEV (apu, mobility)
    row(0x9850, CHIP_ZODUDEV | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x9851, CHIP_ZODUDEV | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x9852, CHIP_ZODUDEV | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x9853, CHIP_ZODUDEV | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x9854, CHIP_ZODUDEV | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x9855, CHIP_ZODUDEV | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x9856, CHIP_ZODUDEV | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x9857, CHIP_ZODUDEV | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x9858, CHIP_ZODUDEV | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x9859, CHIP_ZODUDEV | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x985A, CHIP_ZODUDEV | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x985B, CHIP_ZODUDEV | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x985C, CHIP_ZODUDEV | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x985D, CHIP_ZODUDEV | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x985E, CHIP_ZODUDEV | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    row(0x985F, CHIP_ZODUDEV | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY),
    // RUZOR
    row(0x6900, CHIP_RUZOR),
    row(0x6901, CHIP_RUZOR),
    row(0x6902, CHIP_RUZOR),
    row(0x6903, CHIP_RUZOR),
    row(0x6907, CHIP_RUZOR),
    // VIVUR
    row(0x6920, CHIP_VIVUR),
    row(0x6921, CHIP_VIVUR),
    row(0x6928, CHIP_VIVUR),
    row(0x6929, CHIP_VIVUR),
    row(0x692B, CHIP_VIVUR),
    row(0x692F, CHIP_VIVUR),
    row(0x6930, CHIP_VIVUR),
    row(0x6938, CHIP_VIVUR),
    row(0x6939, CHIP_VIVUR),
    // DUVA
    row(0x7300, CHIP_DUVA),
    row(0x730F, CHIP_DUVA),
    // ZOZEDEZ (apu)
    row(0x9870, CHIP_ZOZEDEZ | ZEDUVE_IS_APU),
    row(0x9874, CHIP_ZOZEDEZ | ZEDUVE_IS_APU),
    row(0x9875, CHIP_ZOZEDEZ | ZEDUVE_IS_APU),
    row(0x9876, CHIP_ZOZEDEZ | ZEDUVE_IS_APU),
    row(0x9877, CHIP_ZOZEDEZ | ZEDUVE_IS_APU),
    // RERADO (apu)
    row(0x98E4, CHIP_RERADO | ZEDUVE_IS_APU),
    // DEDUZUV10
    row(0x67C0, CHIP_DEDUZUV10),
    row(0x67C1, CHIP_DEDUZUV10),
    row(0x67C2, CHIP_DEDUZUV10),
    row(0x67C4, CHIP_DEDUZUV10),
    row(0x67C7, CHIP_DEDUZUV10),
    row(0x67D0, CHIP_DEDUZUV10),
    row(0x67DF, CHIP_DEDUZUV10),
    row(0x67C8, CHIP_DEDUZUV10),
    row(0x67C9, CHIP_DEDUZUV10),
    row(0x67CA, CHIP_DEDUZUV10),
    row(0x67CC, CHIP_DEDUZUV10),
    row(0x67CF, CHIP_DEDUZUV10),
    row(0x6FDF, CHIP_DEDUZUV10),
    // DEDUZUV11
    row(0x67E0, CHIP_DEDUZUV11),
    row(0x67E3, CHIP_DEDUZUV11),
    row(0x67E8, CHIP_DEDUZUV11),
    row(0x67EB, CHIP_DEDUZUV11),
    row(0x67EF, CHIP_DEDUZUV11),
    row(0x67FF, CHIP_DEDUZUV11),
    row(0x67E1, CHIP_DEDUZUV11),
    row(0x67E7, CHIP_DEDUZUV11),
    row(0x67E9, CHIP_DEDUZUV11),
    // DEDUZUV12
    row(0x6980, CHIP_DEDUZUV12),
    row(0x6981, CHIP_DEDUZUV12),
    row(0x6985, CHIP_DEDUZUV12),
    row(0x6986, CHIP_DEDUZUV12),
    row(0x6987, CHIP_DEDUZUV12),
    row(0x6995, CHIP_DEDUZUV12),
    row(0x6997, CHIP_DEDUZUV12),
    row(0x699F, CHIP_DEDUZUV12),
    // ZOROV
    row(0x694C, CHIP_ZOROV),
    row(0x694E, CHIP_ZOROV),
    row(0x694F, CHIP_ZOROV),
    // ZEDA10
    row(0x6860, CHIP_ZEDA10),
    row(0x6861, CHIP_ZEDA10),
    row(0x6862, CHIP_ZEDA10),
    row(0x6863, CHIP_ZEDA10),
    row(0x6864, CHIP_ZEDA10),
    row(0x6867, CHIP_ZEDA10),
    row(0x6868, CHIP_ZEDA10),
    row(0x6869, CHIP_ZEDA10),
    row(0x686A, CHIP_ZEDA10),
    row(0x686B, CHIP_ZEDA10),
    row(0x686C, CHIP_ZEDA10),
    row(0x686D, CHIP_ZEDA10),
    row(0x686E, CHIP_ZEDA10),
    row(0x686F, CHIP_ZEDA10),
    row(0x687F, CHIP_ZEDA10),
    // ZEDA12
    row(0x69A0, CHIP_ZEDA12),
    row(0x69A1, CHIP_ZEDA12),
    row(0x69A2, CHIP_ZEDA12),
    row(0x69A3, CHIP_ZEDA12),
    row(0x69AF, CHIP_ZEDA12),
    // ZEDA20
    row(0x66A0, CHIP_ZEDA20),
    row(0x66A1, CHIP_ZEDA20),
    row(0x66A2, CHIP_ZEDA20),
    row(0x66A3, CHIP_ZEDA20),
    row(0x66A4, CHIP_ZEDA20),
    row(0x66A7, CHIP_ZEDA20),
    row(0x66AF, CHIP_ZEDA20),
    // DADED (apu)
    row(0x15DD, CHIP_DADED | ZEDUVE_IS_APU),
    row(0x15D8, CHIP_DADED | ZEDUVE_IS_APU),
    // VOVUDARU
    row(0x738C, CHIP_VOVUDARU),
    row(0x7388, CHIP_VOVUDARU),
    row(0x738E, CHIP_VOVUDARU),
    row(0x7390, CHIP_VOVUDARU),
    // VAZEZI (apu)
    row(0x15E7, CHIP_VAZEZI | ZEDUVE_IS_APU),
    row(0x1636, CHIP_VAZEZI | ZEDUVE_IS_APU),
    row(0x1638, CHIP_VAZEZI | ZEDUVE_IS_APU),
    row(0x164C, CHIP_VAZEZI | ZEDUVE_IS_APU),
    // DERARERIZ
    row(0x7408, CHIP_DERARERIZ),
    row(0x740C, CHIP_DERARERIZ),
    row(0x740F, CHIP_DERARERIZ),
    row(0x7410, CHIP_DERARERIZ),
    // ZIZA10
    row(0x7310, CHIP_ZIZA10),
    row(0x7312, CHIP_ZIZA10),
    row(0x7318, CHIP_ZIZA10),
    row(0x7319, CHIP_ZIZA10),
    row(0x731A, CHIP_ZIZA10),
    row(0x731B, CHIP_ZIZA10),
    row(0x731E, CHIP_ZIZA10),
    row(0x731F, CHIP_ZIZA10),
    // VUDAZI_ROZEV (apu)
    row(0x13FE, CHIP_VUDAZI_ROZEV | ZEDUVE_IS_APU),
    // ZIZA14
    row(0x7340, CHIP_ZIZA14),
    row(0x7341, CHIP_ZIZA14),
    row(0x7347, CHIP_ZIZA14),
    row(0x734F, CHIP_ZIZA14),
    // ZIZA12
    row(0x7360, CHIP_ZIZA12),
    row(0x7362, CHIP_ZIZA12),
    // ROROZE_ZARUZOR
    row(0x73A0, CHIP_ROROZE_ZARUZOR),
    row(0x73A1, CHIP_ROROZE_ZARUZOR),
    row(0x73A2, CHIP_ROROZE_ZARUZOR),
    row(0x73A3, CHIP_ROROZE_ZARUZOR),
    row(0x73A5, CHIP_ROROZE_ZARUZOR),
    row(0x73A8, CHIP_ROROZE_ZARUZOR),
    row(0x73A9, CHIP_ROROZE_ZARUZOR),
    row(0x73AB, CHIP_ROROZE_ZARUZOR),
    row(0x73AC, CHIP_ROROZE_ZARUZOR),
    row(0x73AD, CHIP_ROROZE_ZARUZOR),
    row(0x73AE, CHIP_ROROZE_ZARUZOR),
    row(0x73AF, CHIP_ROROZE_ZARUZOR),
    row(0x73BF, CHIP_ROROZE_ZARUZOR),
    // DARA_ZUDIVEVO
    row(0x73C0, CHIP_DARA_ZUDIVEVO),
    row(0x73C1, CHIP_DARA_ZUDIVEVO),
    row(0x73C3, CHIP_DARA_ZUDIVEVO),
    row(0x73DA, CHIP_DARA_ZUDIVEVO),
    row(0x73DB, CHIP_DARA_ZUDIVEVO),
    row(0x73DC, CHIP_DARA_ZUDIVEVO),
    row(0x73DD, CHIP_DARA_ZUDIVEVO),
    row(0x73DE, CHIP_DARA_ZUDIVEVO),
    row(0x73DF, CHIP_DARA_ZUDIVEVO),
    // VEROZUD (apu)
    row(0x163F, CHIP_VEROZUD | ZEDUVE_IS_APU),
    // REDIZAV_UZUVIVEZ
    row(0x73E0, CHIP_REDIZAV_UZUVIVEZ),
    row(0x73E1, CHIP_REDIZAV_UZUVIVEZ),
    row(0x73E2, CHIP_REDIZAV_UZUVIVEZ),
    row(0x73E3, CHIP_REDIZAV_UZUVIVEZ),
    row(0x73E8, CHIP_REDIZAV_UZUVIVEZ),
    row(0x73E9, CHIP_REDIZAV_UZUVIVEZ),
    row(0x73EA, CHIP_REDIZAV_UZUVIVEZ),
    row(0x73EB, CHIP_REDIZAV_UZUVIVEZ),
    row(0x73EC, CHIP_REDIZAV_UZUVIVEZ),
    row(0x73ED, CHIP_REDIZAV_UZUVIVEZ),
    row(0x73EF, CHIP_REDIZAV_UZUVIVEZ),
    row(0x73FF, CHIP_REDIZAV_UZUVIVEZ),
    // DORIV_UROV
    row(0x7420, CHIP_DORIV_UROV),
    row(0x7421, CHIP_DORIV_UROV),
    row(0x7422, CHIP_DORIV_UROV),
    row(0x7423, CHIP_DORIV_UROV),
    row(0x7424, CHIP_DORIV_UROV),
    row(0x743F, CHIP_DORIV_UROV),
    // VEZUDO_DURO (apu)
    row(0x164D, CHIP_VEZUDO_DURO | ZEDUVE_IS_APU),
    row(0x1681, CHIP_VEZUDO_DURO | ZEDUVE_IS_APU),
    {},  // end of table
};

// --- Power management (never called in this system) ------------------------------------

namespace {

// These two use the numbering of pci_set_power_state: 0 is full power, and 4 is D3cold, where the
// supply is removed.
constexpr u32 kPciD0 = 0;
constexpr u32 kPciD3Cold = 4;
// Four neighbouring bits, together 0xf0. Runtime resume tests the forced performance level against
// this mask, so one of these bits is enough for a match.
constexpr u32 kProfilingLevels = 0x10 | 0x20 | 0x40 | 0x80;

// Depends on the driver data set in probe, so it gives a usable device from that point until
// remove or a failed probe clears the link.
drm_device* pm_drm(device* dev) { return static_cast<drm_device*>(pci_get_drvdata(to_pci_dev(dev))); }

}  // namespace

// A positive return from prepare lets the power-management core leave a device that is already
// runtime-suspended as it is; 0 asks for the full suspend and resume sequence. Devices whose bus
// can be powered off take the full sequence.
int zeduve_pm_prepare(device* dev) {
  return zeduve_device_can_power_off_bus(pm_drm(dev)) ? 0 : 1;
}

void zeduve_pm_complete(device*) {}

// Sets the flags before the suspend so that code running below can tell which kind of sleep this
// is. suspend_complete starts false and turns true in zeduve_pm_suspend_noirq. The second argument
// is true on the system-wide paths and false on the runtime ones.
int zeduve_pm_suspend(device* dev) {
  drm_device* ddev = pm_drm(dev);
  zeduve_device* adev = drm_to_adev(ddev);
  adev->suspend_complete = false;
  adev->in_s3 = true;
  return zeduve_device_suspend(ddev, true);
}

int zeduve_pm_resume(device* dev) {
  drm_device* ddev = pm_drm(dev);
  const int r = zeduve_device_resume(ddev, true);
  // Cleared after the resume, so the resume still sees in_s3 set, and cleared on failure as well.
  drm_to_adev(ddev)->in_s3 = false;
  return r;
}

// First stage of hibernation: the device is suspended and then reset through its chip's function
// table. A failed suspend returns before the reset. in_s4 stays set until thaw or restore clears
// it.
int zeduve_pm_freeze(device* dev) {
  drm_device* ddev = pm_drm(dev);
  zeduve_device* adev = drm_to_adev(ddev);
  adev->in_s4 = true;
  const int r = zeduve_device_suspend(ddev, true);
  if (r) return r;
  return adev->asic_funcs->reset(adev);
}

int zeduve_pm_thaw(device* dev) {
  drm_device* ddev = pm_drm(dev);
  const int r = zeduve_device_resume(ddev, true);
  // Thaw keeps in_s4 set while the device resumes and clears it afterwards, whatever the result.
  drm_to_adev(ddev)->in_s4 = false;
  return r;
}

// Leaves in_s4 alone. In the hibernation sequence thaw has run by now, so this suspend normally
// finds the flag clear.
int zeduve_pm_poweroff(device* dev) { return zeduve_device_suspend(pm_drm(dev), true); }

int zeduve_pm_restore(device* dev) {
  drm_device* ddev = pm_drm(dev);
  // Unlike thaw, restore clears in_s4 first, so the resume below runs with the flag off.
  drm_to_adev(ddev)->in_s4 = false;
  return zeduve_device_resume(ddev, true);
}

// The noirq phase follows a successful suspend phase, so a true flag tells the later resume that
// the suspend went through rather than being broken off.
int zeduve_pm_suspend_noirq(device* dev) {
  drm_to_adev(pm_drm(dev))->suspend_complete = true;
  return 0;
}

// Waits for the rings to go idle, suspends the device and then lowers its power in one of two
// ways: D3cold for switchable graphics, or BACO where the chip has it. A device with neither is
// just suspended.
int zeduve_pm_runtime_suspend(device* dev) {
  pci_dev* pdev = to_pci_dev(dev);
  drm_device* ddev = pm_drm(dev);
  zeduve_device* adev = drm_to_adev(ddev);
  if (!adev->runpm) return -EBUSY;
  // Ring slots may be null and a ring may not be ready; both are skipped. A failed wait is
  // reported as -EBUSY whatever its own code was, and as no state has changed yet there is nothing
  // to undo.
  for (int i = 0; i < ZEDUVE_MAX_RINGS; ++i) {
    zeduve_ring* ring = adev->rings[i];
    if (ring && ring->sched.ready && zeduve_fence_wait_empty(ring)) return -EBUSY;
  }
  // Set before the suspend so that code below it can tell a runtime suspend from a system one. On
  // success it stays set through the powered-down time until the end of zeduve_pm_runtime_resume.
  adev->in_runpm = true;
  const bool px = zeduve_device_has_switchable_graphics(ddev);
  // Marks the switch as in transition. It ends at DYNAMIC_OFF when the power is cut, or back at ON
  // when the suspend fails.
  if (px) ddev->switch_power_state = ZEDUVE_SWITCH_POWER_CHANGING;
  const int r = zeduve_device_suspend(ddev, false);
  if (r) {
    adev->in_runpm = false;
    if (px) ddev->switch_power_state = ZEDUVE_SWITCH_POWER_ON;
    return r;
  }
  // Config space does not survive D3cold, so it is saved while the device still answers; runtime
  // resume writes it back after returning to D0.
  if (px) {
    (void)pci_save_state(pdev);
    pci_disable_device(pdev);
    // Cutting the power can look like an unplugged card to the hotplug code, so such events are
    // ignored for this device.
    pci_ignore_hotplug(pdev);
    (void)pci_set_power_state(pdev, kPciD3Cold);
    ddev->switch_power_state = ZEDUVE_SWITCH_POWER_DYNAMIC_OFF;
  } else if (zeduve_device_has_baco(ddev)) {
    (void)zeduve_device_baco_enter(ddev);
  }
  return 0;
}

// Reverses zeduve_pm_runtime_suspend: power and PCI state first, then BACO exit, then the device's
// own resume, which needs a chip that answers.
int zeduve_pm_runtime_resume(device* dev) {
  pci_dev* pdev = to_pci_dev(dev);
  drm_device* ddev = pm_drm(dev);
  zeduve_device* adev = drm_to_adev(ddev);
  if (!adev->runpm) return -EINVAL;
  // A device that has vanished from the bus does not stop the resume. It goes on with hardware
  // access switched off, so the software state can still be brought back.
  if (!pci_device_is_present(pdev)) adev->no_hw_access = true;
  const bool px = zeduve_device_has_switchable_graphics(ddev);
  if (px) {
    // The order matters here: config space can be restored once the device is in D0, it is enabled
    // with that state in place, and bus mastering comes last so that DMA starts on a configured
    // device.
    ddev->switch_power_state = ZEDUVE_SWITCH_POWER_CHANGING;
    (void)pci_set_power_state(pdev, kPciD0);
    pci_restore_state(pdev);
    const int r = pci_enable_device(pdev);
    if (r) return r;
    pci_set_master(pdev);
  } else if (zeduve_device_can_power_off_bus(ddev)) {
    // This branch sets bus mastering again and leaves out the power-state change, state restore
    // and enable of the branch above.
    pci_set_master(pdev);
  }
  // Mirrors the choice made at suspend, where BACO was entered for devices without switchable
  // graphics. The chip must leave it before its blocks can be resumed.
  if (!px && zeduve_device_has_baco(ddev)) (void)zeduve_device_baco_exit(ddev);
  const int r = zeduve_device_resume(ddev, false);
  if (r) {
    if (px) pci_disable_device(pdev);
    return r;
  }
  if (px) ddev->switch_power_state = ZEDUVE_SWITCH_POWER_ON;
  // A forced profiling level outlives the runtime suspend, so the stable clock state belonging to
  // it is requested again. The slot is optional and its result does not fail the resume.
  if ((zeduve_pm_forced_level(adev) & kProfilingLevels) && adev->asic_funcs->update_umd_stable_pstate)
    (void)adev->asic_funcs->update_umd_stable_pstate(adev, true);
  // Cleared as the last step, so the whole resume above runs with the flag set.
  adev->in_runpm = false;
  return 0;
}

// Answers -EBUSY while a display is on and 1 otherwise. In the runtime power-management rules a
// nonzero result from idle keeps the core from starting a suspend by itself.
int zeduve_pm_runtime_idle(device* dev) {
  drm_device* ddev = pm_drm(dev);
  zeduve_device* adev = drm_to_adev(ddev);
  if (!adev->runpm) return -EBUSY;
  bool busy = false;
  // With DC the atomic CRTC state tells whether a display runs, and that state pointer may be
  // null. Without DC the power setting of the connectors is asked instead.
  if (zeduve_device_has_dc_support(adev)) {
    drm_crtc* crtc;
    drm_for_each_crtc(crtc, ddev) {
      if (crtc->state && crtc->state->active) busy = true;
    }
  } else {
    drm_connector_list_iter iter;
    drm_connector_list_iter_begin(ddev, &iter);
    while (drm_connector* c = drm_connector_list_iter_next(&iter))
      if (c->dpms == DRM_MODE_DPMS_ON) busy = true;
    // The iterator has to be closed after use, so the loop above notes busy and runs to its end
    // instead of returning from the middle.
    drm_connector_list_iter_end(&iter);
  }
  if (busy) {
    DRM_DEBUG_DRIVER("failing to power off - crtc active\n");
    return -EBUSY;
  }
  return 1;
}

// The power-management table: the slots this system fills; their behaviour
// belongs to suspend and resume.
constexpr dev_pm_ops zeduve_pm_ops = {
    .prepare = zeduve_pm_prepare,
    .complete = zeduve_pm_complete,
    .suspend = zeduve_pm_suspend,
    .resume = zeduve_pm_resume,
    .freeze = zeduve_pm_freeze,
    .thaw = zeduve_pm_thaw,
    .poweroff = zeduve_pm_poweroff,
    .restore = zeduve_pm_restore,
    .suspend_noirq = zeduve_pm_suspend_noirq,
    .runtime_suspend = zeduve_pm_runtime_suspend,
    .runtime_resume = zeduve_pm_runtime_resume,
    .runtime_idle = zeduve_pm_runtime_idle,
};

// PCI error recovery goes through these in stages: the error is reported, then register access
// comes back or the slot is reset, and resume ends the recovery.
constexpr pci_error_handlers zeduve_pci_error_funcs = {
    .error_detected = zeduve_pci_error_detected,
    .mmio_enabled = zeduve_pci_mmio_enabled,
    .slot_reset = zeduve_pci_slot_reset,
    .resume = zeduve_pci_resume,
};

namespace {

// Device attribute groups: named for completeness; this system publishes none.
constexpr const char* kVramAttrs[] = {"mem_info_vram_total", "mem_info_vis_vram_total", "mem_info_vram_used",
                                      "mem_info_vis_vram_used", "mem_info_vram_vendor", nullptr};
constexpr const char* kGttAttrs[] = {"mem_info_gtt_total", "mem_info_gtt_used", nullptr};
constexpr const char* kVbiosAttrs[] = {"vbios_version", nullptr};
// Both the name lists and this list of lists end in a null pointer, which is how a reader finds
// the end; keep it last when adding names.
constexpr const void* kDevGroups[] = {kVramAttrs, kGttAttrs, kVbiosAttrs, nullptr};

// With both directions the argument struct is copied in and then copied back with the answer.
// kIocWrite copies in alone, so a handler's changes to that struct do not reach the caller.
constexpr u32 kIocBoth = DRM_IOC_IN | DRM_IOC_OUT;
constexpr u32 kIocWrite = DRM_IOC_IN;
// Admits render-node clients, and on the primary node clients that are authenticated.
constexpr u32 kRender = DRM_AUTH | DRM_RENDER_ALLOW;   // 0x21

// Builds one table entry and packs direction, number and argument size into the request code; nr
// 0x05 gives request 0x45. The row's position in the table must equal nr, and size must match the
// struct the handler reads. Neither is checked here, so a new request has to fill the slot of its
// own number.
constexpr drm_ioctl_desc ioctl_row(u32 dir, u32 nr, u32 size, u32 flags, drm_ioctl_t func, const char* name) {
  return drm_ioctl_desc{drm_ioc(dir, DRM_COMMAND_BASE + nr, size), flags, func, name};
}

// The slot is filled, but closing the last file needs no work.
void zeduve_kms_lastclose(drm_device*) {}

}  // namespace

// Slot n serves request 0x40 + n; slots 10 to 15 are empty.
constexpr drm_ioctl_desc zeduve_ioctls[ZEDUVE_NUM_IOCTLS] = {
    ioctl_row(kIocBoth, 0x00, 32, kRender, zeduve_gem_create_ioctl, "ZEDUVE_GEM_CREATE"),
    ioctl_row(kIocBoth, 0x01, 8, kRender, zeduve_gem_mmap_ioctl, "ZEDUVE_GEM_MMAP"),
    ioctl_row(kIocBoth, 0x02, 16, kRender, zeduve_ctx_ioctl, "ZEDUVE_CTX"),
    ioctl_row(kIocBoth, 0x03, 24, kRender, zeduve_bo_list_ioctl, "ZEDUVE_BO_LIST"),
    ioctl_row(kIocBoth, 0x04, 24, kRender, zeduve_cs_ioctl, "ZEDUVE_CS"),
    ioctl_row(kIocWrite, 0x05, 32, kRender, zeduve_info_ioctl, "ZEDUVE_INFO"),
    ioctl_row(kIocBoth, 0x06, 288, kRender, zeduve_gem_metadata_ioctl, "ZEDUVE_GEM_METADATA"),
    ioctl_row(kIocBoth, 0x07, 16, kRender, zeduve_gem_wait_idle_ioctl, "ZEDUVE_GEM_WAIT_IDLE"),
    ioctl_row(kIocWrite, 0x08, 40, kRender, zeduve_gem_va_ioctl, "ZEDUVE_GEM_VA"),
    ioctl_row(kIocBoth, 0x09, 32, kRender, zeduve_wait_cs_ioctl, "ZEDUVE_WAIT_CS"),
    {}, {}, {}, {}, {}, {},
    ioctl_row(kIocBoth, 0x10, 16, kRender, zeduve_gem_op_ioctl, "ZEDUVE_GEM_OP"),
    ioctl_row(kIocBoth, 0x11, 24, kRender, zeduve_gem_userptr_ioctl, "ZEDUVE_GEM_USERPTR"),
    ioctl_row(kIocBoth, 0x12, 24, kRender, zeduve_wait_fences_ioctl, "ZEDUVE_WAIT_FENCES"),
    ioctl_row(kIocBoth, 0x13, 8, kRender, zeduve_vm_ioctl, "ZEDUVE_VM"),
    ioctl_row(kIocBoth, 0x14, 32, kRender, zeduve_fence_to_handle_ioctl, "ZEDUVE_FENCE_TO_HANDLE"),
    ioctl_row(kIocWrite, 0x15, 16, DRM_MASTER, zeduve_sched_ioctl, "ZEDUVE_SCHED"),
};
// Pins the entry at four 4-byte fields on 32-bit targets. With 8-byte pointers the first half is
// true and the size is not looked at.
static_assert(sizeof(void*) != 4 || sizeof(drm_ioctl_desc) == 16);

// The address of this table also serves as identity: zeduve_file_priv_get accepts a file by
// comparing against it, so devices of this driver must all use this one object.
constexpr file_operations zeduve_kms_fops = {
    .read = drm_read,
    .poll = drm_poll,
    .unlocked_ioctl = zeduve_file_ioctl,
    .mmap = drm_gem_mmap,
    .open = drm_open,
    .flush = zeduve_file_flush,
    .release = drm_release,
};

// load and unload stay null because probe and remove call zeduve_kms_load and zeduve_kms_unload
// themselves, around registering and unplugging. The descriptor is shared and constant: it
// advertises atomic modesetting for the driver as a whole, and probe takes that bit off the single
// device that lacks it.
constexpr drm_driver zeduve_kms_driver = {
    .load = nullptr,
    .open = zeduve_kms_open,
    .postclose = zeduve_kms_postclose,
    .lastclose = zeduve_kms_lastclose,
    .unload = nullptr,
    .release = zeduve_kms_release,
    .prime_handle_to_fd = drm_gem_prime_handle_to_fd,
    .prime_fd_to_handle = drm_gem_prime_fd_to_handle,
    .gem_prime_import = zeduve_gem_prime_import,
    .gem_prime_mmap = drm_gem_prime_mmap,
    .dumb_create = zeduve_mode_dumb_create,
    .dumb_map_offset = zeduve_mode_dumb_mmap,
    .major = 3,
    .minor = 42,
    .patchlevel = 0,
    .name = "zeduve",
    .desc = "DOV GPU",
    .date = "20150101",
    .driver_features = DRIVER_GEM | DRIVER_MODESET | DRIVER_RENDER | DRIVER_ATOMIC | DRIVER_SYNCOBJ |
                       DRIVER_SYNCOBJ_TIMELINE,
    .ioctls = zeduve_ioctls,
    .num_ioctls = ZEDUVE_NUM_IOCTLS,
    .fops = &zeduve_kms_fops,
};
// Adds the flags where the descriptor ORs them. 0x7b has six bits set for six single-bit flags, so
// two flags sharing a bit would change the sum and stop the build.
static_assert(DRIVER_GEM + DRIVER_MODESET + DRIVER_RENDER + DRIVER_ATOMIC + DRIVER_SYNCOBJ + DRIVER_SYNCOBJ_TIMELINE ==
              0x7b);

// Links the id table to the callbacks. zeduve_init and zeduve_exit must pass this same record, and
// the power-management table hangs one level down, in the embedded driver record.
constinit pci_driver zeduve_pci_driver = {
    .name = "zeduve",
    .id_table = zeduve_pci_ids,
    .probe = zeduve_pci_probe,
    .remove = zeduve_pci_remove,
    .shutdown = zeduve_pci_shutdown,
    .err_handler = &zeduve_pci_error_funcs,
    .dev_groups = kDevGroups,
    .driver = {.pm = &zeduve_pm_ops},
};

constinit int32_t zeduve_gpu_recovery = -1;
// Probe reads -1 as not set and replaces it with 0, so after the first probe the unset value is
// gone.
constinit int32_t zeduve_aspm = -1;
constinit int32_t zeduve_pcie_gen2 = -1;
constinit int32_t zeduve_ras_enable = -1;
constinit int32_t zeduve_runpm = -1;
constinit int32_t zeduve_num_kcq = -1;
// Set to 0, probe turns away chip types up to CHIP_DAZEVO and points to the other driver.
constinit int zeduve_si_support = 1;
// The same switch for the types from CHIP_ZUVADIV to CHIP_ZODUDEV.
constinit int zeduve_cik_support = 1;
// Off by default: probe refuses a row that carries ZEDUVE_EXP_HW_SUPPORT until this is nonzero.
constinit int zeduve_exp_hw_support = 0;

// Sets up the sync and fence allocators before registering, because pci_register_driver can probe
// matching devices before it returns and those need both. If the fence allocator fails, the sync
// one is taken down again. The result of zeduve_kcd_init is dropped, so the graphics driver loads
// without it.
int zeduve_init() {
  int r = zeduve_sync_init();
  if (r) return r;
  r = zeduve_fence_slab_init();
  if (r) {
    zeduve_sync_fini();
    return r;
  }
  printk(KERN_INFO "[drm] zeduve kernel modesetting enabled.\n");
  // The switchable-graphics (ATPX) handler would be registered here: the
  // platform has no such firmware interface.
  (void)zeduve_kcd_init();
  return pci_register_driver(&zeduve_pci_driver);
}

// Unregistering removes the devices still bound, and their teardown may use sync objects and
// fences, so both allocators go after it.
void zeduve_exit() {
  zeduve_kcd_fini();
  pci_unregister_driver(&zeduve_pci_driver);
  zeduve_sync_fini();
  zeduve_fence_slab_fini();
}

namespace {
// Looks the id up in the refusal list by plain search. Probe asks before it allocates anything, so
// a refused device leaves nothing to undo, even though its id matched the table.
bool is_refused(u16 device_id) {
  for (u16 id : zeduve_refused_pci_ids)
    if (id == device_id) return true;
  return false;
}
}  // namespace

// Works in three stages: refusals that return -ENODEV while nothing is held, allocation and setup
// of the device record, and then enabling, loading and registering. Failures after the enable
// leave through err_pci, which undoes the enable and the driver data.
int zeduve_pci_probe(pci_dev* pdev, const pci_device_id* ent) {
  u32 flags = ent->driver_data;
  bool supports_atomic = false;

  // The parameter is global, so the first device probed settles it for the ones after it.
  if (zeduve_aspm == -1) zeduve_aspm = 0;
  if (is_refused(pdev->device)) return -ENODEV;
  // A virtual display supports atomic modesetting on whatever chip; otherwise the chip type
  // decides. The type used here is the one from the id table, before the change for device 0x67FF
  // below.
  if (zeduve_virtual_display || zeduve_device_asic_has_dc_support(flags & ZEDUVE_ASIC_MASK)) supports_atomic = true;
  if ((flags & ZEDUVE_EXP_HW_SUPPORT) && !zeduve_exp_hw_support) {
    DRM_INFO("This hardware requires experimental hardware support.\nSee modparam exp_hw_support\n");
    return -ENODEV;
  }
  // The table lists 0x67FF as CHIP_DEDUZUV11, but some revisions are handled as CHIP_DEDUZUV10.
  // Mask 0xEB ignores bits 0x10 and 0x04, so revisions 0xE3, 0xE7, 0xF3 and 0xF7 match, while 0xEF
  // gives 0xEB and does not. The other flag bits are kept.
  if (pdev->device == 0x67FF && (pdev->revision & 0xEB) == 0xE3)
    flags = (flags & ~ZEDUVE_ASIC_MASK) | CHIP_DEDUZUV10;
  // Taken after the change above, so the range tests below see the corrected type.
  const u32 chip = flags & ZEDUVE_ASIC_MASK;
  // The test relies on the order of the chip types, with this generation at the start. A new type
  // placed at or before CHIP_DAZEVO would fall under this switch as well.
  if (!zeduve_si_support && chip <= CHIP_DAZEVO) {
    dev_info(&pdev->dev, "SI support provided by rezori.\n");
    dev_info(&pdev->dev, "Use rezori.si_support=0 zeduve.si_support=1 to override.\n");
    return -ENODEV;
  }
  // Both ends are included, so the range depends on the chip order in the same way.
  if (!zeduve_cik_support && chip >= CHIP_ZUVADIV && chip <= CHIP_ZODUDEV) {
    dev_info(&pdev->dev, "CIK support provided by rezori.\n");
    dev_info(&pdev->dev, "Use rezori.cik_support=0 zeduve.cik_support=1 to override.\n");
    return -ENODEV;
  }

  // The memory is tied to the PCI device and sized for the whole zeduve_device; the DRM device is
  // reached from it through adev_to_drm. Failure comes as an error pointer, not null.
  void* rec = drm_dev_alloc_managed(&pdev->dev, &zeduve_kms_driver, sizeof(zeduve_device), 0);
  if (IS_ERR(rec)) return static_cast<int>(PTR_ERR(rec));
  auto* adev = static_cast<zeduve_device*>(rec);
  drm_device* ddev = adev_to_drm(adev);
  adev->dev = &pdev->dev;
  adev->pdev = pdev;
  adev->firmware_fb_removed = false;
  // Changes this device's own feature mask; the constant descriptor, shared by the other devices,
  // keeps the bit.
  if (!supports_atomic) ddev->driver_features &= ~DRIVER_ATOMIC;

  // The DRM device's first reference belongs to the PCI device's managed
  // resources: a failed probe or an unbind releases them and with them the
  // device, so neither path drops it here.
  int ret = pci_enable_device(pdev);
  // Returns directly: the device was not enabled and no driver data is set, so err_pci would undo
  // steps that did not happen.
  if (ret) return ret;
  // Stored before the load, so code reached from there can already find the DRM device through the
  // PCI device.
  pci_set_drvdata(pdev, ddev);

  ret = zeduve_kms_load(adev, flags);
  if (ret) goto err_pci;

  // Retries on -EAGAIN alone. Attempts 1 to 3 each wait 5 seconds before the next, so the fourth
  // comes after 15 seconds of waiting and its result stands, even if it is -EAGAIN again.
  for (int attempt = 1;; ++attempt) {
    ret = drm_dev_register(ddev, flags);
    if (ret != -EAGAIN || attempt == 4) break;
    DRM_INFO("retry init %d\n", attempt);
    msleep(5000);
  }
  if (ret) {
    // Loading had succeeded by this point, so it is undone first. A failed load jumps to err_pci
    // without this call.
    zeduve_kms_unload(adev);
    goto err_pci;
  }
  return 0;

err_pci:
  pci_disable_device(pdev);
  // With the link cleared, a later remove or shutdown finds null and returns at once.
  pci_set_drvdata(pdev, nullptr);
  return ret;
}

// Undoes probe in reverse: registration, load, then the PCI enable. The device record itself is
// not freed here. Null driver data means there is no device to take down.
void zeduve_pci_remove(pci_dev* pdev) {
  drm_device* dev = static_cast<drm_device*>(pci_get_drvdata(pdev));
  if (!dev) return;
  // Comes first so that user requests are turned away before the hardware state under them is
  // dismantled.
  drm_dev_unplug(dev);
  zeduve_kms_unload(drm_to_adev(dev));
  // Disabling stops the device from starting new DMA; the wait that follows then lets transactions
  // already under way finish.
  pci_disable_device(pdev);
  (void)pci_wait_for_pending_transaction(pdev);
  pci_set_drvdata(pdev, nullptr);
}

// Quiets the hardware for a power-off or reboot by suspending its blocks. Nothing is unloaded or
// freed, and the driver data stays set.
void zeduve_pci_shutdown(pci_dev* pdev) {
  drm_device* dev = static_cast<drm_device*>(pci_get_drvdata(pdev));
  if (!dev) return;
  zeduve_device* adev = drm_to_adev(dev);
  // After a fatal RAS interrupt the blocks are left as they are, with no suspend and no change of
  // mp1_state.
  if (zeduve_ras_intr_triggered()) return;
  // Holds the value 2 just for the suspend below and goes back to 0 afterwards. A passed-through
  // device runs the suspend with whatever value it had, then also ends at 0.
  if (!zeduve_passthrough(adev)) adev->mp1_state = 2;
  (void)zeduve_device_ip_suspend(adev);
  adev->mp1_state = 0;
}

// Hands over to the generic DRM entry, which finds the handler through the driver descriptor and
// so in zeduve_ioctls.
long zeduve_file_ioctl(drm_file* file, u32 cmd, user_ptr<void> arg) { return drm_ioctl_entry(file, cmd, arg); }

// Both waits share one budget. If the entity flush returns 30 of the 100 ticks, the VM wait gets
// those 30; if it returns 0 the VM wait is skipped. Running out of time counts as success and
// gives 0, while a negative value is passed on as the error.
int zeduve_file_flush(drm_file* file) {
  zeduve_fpriv* fpriv = static_cast<zeduve_fpriv*>(file->driver_priv);
  long timeout = 100;   // ticks: 1 s
  // driver_priv may be null, in which case there is nothing to wait for and the untouched budget
  // yields 0.
  if (fpriv) {
    timeout = zeduve_ctx_mgr_entity_flush(fpriv, timeout);
    if (timeout > 0) timeout = zeduve_vm_wait_idle(fpriv, timeout);
  }
  return timeout >= 0 ? 0 : static_cast<int>(timeout);
}

// Proves that a DRM file belongs to this driver before its private data is cast: the chain from
// file to driver is checked for null, then the file operations are compared by address. On -EINVAL
// *fpriv is left untouched. Success vouches for the file's origin, not for a non-null pointer,
// since driver_priv is copied as it is.
int zeduve_file_priv_get(drm_file* file, zeduve_fpriv** fpriv) {
  if (!file || !file->minor || !file->minor->dev || !file->minor->dev->driver ||
      file->minor->dev->driver->fops != &zeduve_kms_fops)
    return -EINVAL;
  *fpriv = static_cast<zeduve_fpriv*>(file->driver_priv);
  return 0;
}

}  // namespace orv
