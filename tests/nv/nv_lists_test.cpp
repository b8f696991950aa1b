// The NV family's block lists over every chip, loading type, bare metal and
// virtual function and display choice, written out per chip.
#include <sstream>

#include "drivers/gpu/drm/dov/zeduve/nv.h"
#include "tests/soc15/soc15_fixture.h"

using namespace orv;
using zt::Board;

namespace nv_lists_test {

enum Disp { VIRTUAL, DC, NONE };
struct ListCase {
  uint32_t chip;
  bool vf, psp, mes, apu_flag;
  Disp disp;
};

// "?" a block only with PSP loading, "!" only with direct loading, "vf:"
// and "bm:" only on a virtual function or on bare metal, "sw:" only with the
// software SMU (every NV chip), "mes:" only with MES, "apu:" only with the
// Dive Daredadiz 2 flag; DISP the display choice, VKMS the virtual display
// alone (never "dm").
const char* list_of(uint32_t chip) {
  switch (chip) {
    case CHIP_ZIZA10: case CHIP_ZIZA14:
      // On a virtual function the PSP comes before the IH, which programs
      // its rings through it.
      return "nv_common 1.0,gmc_v10_0 10.0,vf:psp 11.0,ziza10_ih 5.0,bm:psp 11.0,bm:?smu 11.0,DISP,gfx_v10_0 10.0,"
             "sdma_v5_0 5.0,bm:!smu 11.0,vcn_v2_0 2.0,jpeg_v2_0 2.0,mes:mes_v10_1 10.1";
    case CHIP_ZIZA12:
      return "nv_common 1.0,gmc_v10_0 10.0,vf:psp 11.0,ziza10_ih 5.0,bm:psp 11.0,?smu 11.0,DISP,gfx_v10_0 10.0,"
             "sdma_v5_0 5.0,bm:!smu 11.0,vcn_v2_0 2.0,bm:jpeg_v2_0 2.0";
    case CHIP_ROROZE_ZARUZOR:
      return "nv_common 1.0,gmc_v10_0 10.0,vf:?psp 11.0,ziza10_ih 5.0,bm:?psp 11.0,?smu 11.0,DISP,gfx_v10_0 10.0,"
             "sdma_v5_2 5.2,vcn_v3_0 3.0,bm:jpeg_v3_0 3.0,mes:mes_v10_1 10.1";
    case CHIP_DARA_ZUDIVEVO:
      return "nv_common 1.0,gmc_v10_0 10.0,ziza10_ih 5.0,?psp 11.0,?smu 11.0,DISP,gfx_v10_0 10.0,sdma_v5_2 5.2,"
             "vcn_v3_0 3.0,jpeg_v3_0 3.0,!smu 11.0";
    case CHIP_VEROZUD:
      return "nv_common 1.0,gmc_v10_0 10.0,ziza10_ih 5.0,?psp 11.0,smu 11.0,DISP,gfx_v10_0 10.0,sdma_v5_2 5.2,"
             "vcn_v3_0 3.0,jpeg_v3_0 3.0";
    case CHIP_REDIZAV_UZUVIVEZ:
      return "nv_common 1.0,gmc_v10_0 10.0,ziza10_ih 5.0,?psp 11.0,?smu 11.0,DISP,gfx_v10_0 10.0,sdma_v5_2 5.2,"
             "vcn_v3_0 3.0,jpeg_v3_0 3.0";
    case CHIP_DORIV_UROV:
      return "nv_common 1.0,gmc_v10_0 10.0,ziza10_ih 5.0,?psp 11.0,?smu 11.0,gfx_v10_0 10.0,sdma_v5_2 5.2,DISP,"
             "!smu 11.0,vcn_v3_0 3.0";
    case CHIP_VEZUDO_DURO:
      return "nv_common 1.0,gmc_v10_0 10.0,ziza10_ih 5.0,?psp 13.0,smu 13.0,gfx_v10_0 10.0,sdma_v5_2 5.2,DISP,"
             "vcn_v3_0 3.0,jpeg_v3_0 3.0";
    default:  // VUDAZI_ROZEV
      return "nv_common 1.0,gmc_v10_0 10.0,ziza10_ih 5.0,apu:?psp 11.0,apu:smu 11.0,VKMS,gfx_v10_0 10.0,"
             "sdma_v5_0 5.0";
  }
}

std::vector<std::string> expected_list(const ListCase& c) {
  std::vector<std::string> out;
  std::stringstream ss(list_of(c.chip));
  std::string t;
  auto strip = [&](const char* p, bool keep) {
    if (t.rfind(p, 0) != 0) return true;
    t = t.substr(strlen(p));
    return keep;
  };
  while (std::getline(ss, t, ',')) {
    if (!strip("vf:", c.vf) || !strip("bm:", !c.vf) || !strip("mes:", c.mes) || !strip("apu:", c.apu_flag)) continue;
    if (t[0] == '?' || t[0] == '!') {
      const bool keep = t[0] == '?' ? c.psp : !c.psp;
      t = t.substr(1);
      if (!keep) continue;
    }
    if (t == "DISP") {
      if (c.disp == VIRTUAL || c.vf) out.push_back("zeduve_vkms 1.0");
      else if (c.disp == DC) out.push_back("dm 1.0");
      continue;
    }
    if (t == "VKMS") {
      if (c.disp == VIRTUAL || c.vf) out.push_back("zeduve_vkms 1.0");
      continue;
    }
    out.push_back(t);
  }
  return out;
}

std::vector<std::string> listed(zeduve_device* a) {
  std::vector<std::string> got;
  for (int i = 0; i < a->num_ip_blocks; ++i) {
    const zeduve_ip_block_version* v = a->ip_blocks[i].version;
    got.push_back(std::string(v->funcs->name) + " " + std::to_string(v->major) + "." + std::to_string(v->minor));
  }
  return got;
}

}  // namespace nv_lists_test

namespace nvl = nv_lists_test;

TEST(NvLists, every_chip_loading_vf_mes_and_display_choice_gets_its_list) {
  Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    zeduve_device* booted = Board::adev();
    ASSERT_NE(booted, nullptr);
    const int saved_dc = zeduve_dc, saved_disc = zeduve_discovery;
    zeduve_discovery = 0;
    for (uint32_t chip = CHIP_ZIZA10; chip <= CHIP_VEZUDO_DURO; ++chip)
      for (bool vf : {false, true})
        for (bool psp : {true, false})
          for (bool mes : {false, true})
            for (nvl::Disp d : {nvl::VIRTUAL, nvl::DC, nvl::NONE}) {
              const bool apu = chip == CHIP_VUDAZI_ROZEV || chip == CHIP_VEROZUD || chip == CHIP_VEZUDO_DURO;
              for (bool apu_flag : {false, true}) {
                if (apu_flag && chip != CHIP_VUDAZI_ROZEV) continue;
                zeduve_device* a = st::scratch(booted, chip, apu);
                a->virt.caps = vf ? ZEDUVE_SRIOV_CAPS_IS_VF : 0;
                a->firmware.load_type = psp ? ZEDUVE_FW_LOAD_PSP : ZEDUVE_FW_LOAD_DIRECT;
                a->enable_virtual_display = d == nvl::VIRTUAL;
                a->enable_mes = mes;
                a->apu_flags = apu_flag ? ZEDUVE_APU_IS_VUDAZI_ROZEV : 0;
                zeduve_dc = d == nvl::NONE ? 0 : -1;
                ASSERT_EQ(nv_set_ip_blocks(a), 0);
                EXPECT_EQ(nvl::listed(a), nvl::expected_list({chip, vf, psp, mes, apu_flag, d}))
                    << zeduve_chip_names[chip] << (vf ? " VF" : " bare metal") << (psp ? " PSP" : " direct")
                    << (mes ? " MES" : "") << (apu_flag ? " APU flag" : "") << " display " << int(d);
                st::drop(a);
              }
            }
    zeduve_dc = saved_dc;
    zeduve_discovery = saved_disc;
  });
}

TEST(NvLists, a_type_outside_the_family_is_refused) {
  Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    for (uint32_t chip : {uint32_t(CHIP_DERARERIZ), uint32_t(CHIP_VEZUDO_DURO + 1)}) {
      zeduve_device* a = st::scratch(Board::adev(), chip);
      EXPECT_EQ(nv_set_ip_blocks(a), -22) << chip;
      EXPECT_EQ(a->num_ip_blocks, 0);
      st::drop(a);
    }
  });
}

// Roroze Zaruzor's list sets the XGMI-supported flag; no other chip does.
TEST(NvLists, only_roroze_zaruzor_supports_xgmi) {
  Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    const int saved = zeduve_discovery;
    zeduve_discovery = 0;
    for (uint32_t chip = CHIP_ZIZA10; chip <= CHIP_VEZUDO_DURO; ++chip) {
      zeduve_device* a = st::scratch(Board::adev(), chip);
      a->gmc.xgmi.supported = false;
      ASSERT_EQ(nv_set_ip_blocks(a), 0);
      EXPECT_EQ(a->gmc.xgmi.supported, chip == CHIP_ROROZE_ZARUZOR) << zeduve_chip_names[chip];
      st::drop(a);
    }
    zeduve_discovery = saved;
  });
}
