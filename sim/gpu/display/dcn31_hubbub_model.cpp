// DCN 3.1 hub arbiter return buffer (see dcn31_hubbub_model.h).
#include "sim/gpu/display/dcn31_hubbub_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn31_hub.h"
#include "sim/gpu/register_file.h"

namespace sim {

namespace r31 = orv::regs::dcn31;

Dcn31HubbubModel::Dcn31HubbubModel(RegisterFile& regs, uint32_t seg2) : regs_(regs) {
  struct Sizes {
    uint32_t rel, size_mask, current_shift, current_mask;
  };
  const Sizes sizes[] = {
      {r31::HUBBUB_DCHUBBUB_DET0_CTRL, r31::DCHUBBUB_DET0_CTRL__DET0_SIZE_MASK,
       r31::DCHUBBUB_DET0_CTRL__DET0_SIZE_CURRENT__SHIFT, r31::DCHUBBUB_DET0_CTRL__DET0_SIZE_CURRENT_MASK},
      {r31::HUBBUB_DCHUBBUB_DET1_CTRL, r31::DCHUBBUB_DET1_CTRL__DET1_SIZE_MASK,
       r31::DCHUBBUB_DET1_CTRL__DET1_SIZE_CURRENT__SHIFT, r31::DCHUBBUB_DET1_CTRL__DET1_SIZE_CURRENT_MASK},
      {r31::HUBBUB_DCHUBBUB_DET2_CTRL, r31::DCHUBBUB_DET2_CTRL__DET2_SIZE_MASK,
       r31::DCHUBBUB_DET2_CTRL__DET2_SIZE_CURRENT__SHIFT, r31::DCHUBBUB_DET2_CTRL__DET2_SIZE_CURRENT_MASK},
      {r31::HUBBUB_DCHUBBUB_DET3_CTRL, r31::DCHUBBUB_DET3_CTRL__DET3_SIZE_MASK,
       r31::DCHUBBUB_DET3_CTRL__DET3_SIZE_CURRENT__SHIFT, r31::DCHUBBUB_DET3_CTRL__DET3_SIZE_CURRENT_MASK},
      {r31::HUBBUB_DCHUBBUB_COMPBUF_CTRL, r31::DCHUBBUB_COMPBUF_CTRL__COMPBUF_SIZE_MASK,
       r31::DCHUBBUB_COMPBUF_CTRL__COMPBUF_SIZE_CURRENT__SHIFT, r31::DCHUBBUB_COMPBUF_CTRL__COMPBUF_SIZE_CURRENT_MASK},
  };
  for (const Sizes& s : sizes) {
    regs_.on_read(4 * r31::hubbub_reg(seg2, s.rel), [s](uint32_t, uint32_t v) {
      return (v & ~s.current_mask) | ((v & s.size_mask) << s.current_shift & s.current_mask);
    });
  }
}

}  // namespace sim
