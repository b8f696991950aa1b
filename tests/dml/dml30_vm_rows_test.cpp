// DCN 3.x page-table and meta-row sizing: meta rows, PTE requests and rows
// of tiled and linear surfaces in both scans, the per-frame directory
// bytes, host VM levels, and the row bandwidth.  Expected values are worked
// out by hand; comments show the arithmetic.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "tests/dml/dml_fixture.h"

namespace dml30vmrows {

struct surface {
  bool dcn31 = false;
  bool dcc = true;
  uint32_t bh = 8, bw = 8;  // 4 bytes per pixel, 64 KB tiles
  int32_t tiling = 9;
  uint32_t bpp = 4;
  int32_t scan = 0;
  uint32_t swath = 1920, vp_h = 1080;
  bool gpuvm = true, hostvm = false;
  uint32_t host_levels = 2, gpu_page_kb = 4, host_page_kb = 4;
  uint32_t pte_buf = 84, pitch = 1920, meta_pitch = 1920;
  uint32_t gpu_levels = 4;
};

struct result {
  uint32_t pde;
  orv::dml30_vm_row_out o;
};

result run(const surface& s) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_UNDEFINED);
  lib->vba.GPUVMMaxPageTableLevels = s.gpu_levels;
  result r{};
  auto fn = s.dcn31 ? orv::dml31_calculate_vm_and_row_bytes : orv::dml30_calculate_vm_and_row_bytes;
  r.pde = fn(lib.get(), s.dcc, s.bh, s.bw, orv::DML_SRC_444_32, s.tiling, s.bpp, s.scan, s.swath,
             s.vp_h, s.gpuvm, s.hostvm, s.host_levels, s.gpu_page_kb, s.host_page_kb, s.pte_buf,
             s.pitch, s.meta_pitch, &r.o);
  return r;
}

TEST(Dml30VmRows, tiled_1080p_surface_with_dcc_and_gpuvm) {
  for (bool dcn31 : {false, true}) {
    surface s;
    s.dcn31 = dcn31;
    const result r = run(s);
    const orv::dml30_vm_row_out& o = r.o;
    // meta requests 64 x 64; (ceil(1919, 64) + 64) x 4 x 64 / 256
    EXPECT_EQ(o.meta_req_width, 64u);
    EXPECT_EQ(o.meta_req_height, 64u);
    EXPECT_EQ(o.meta_row_height, 64u);
    EXPECT_EQ(o.meta_row_width, 1984u);
    EXPECT_EQ(o.meta_row_bytes, 1984u);
    // meta surface (1536 + 512) x 1920 x 4 / 256 = 61440: (1 + ceil(1.75)) x 64
    EXPECT_EQ(o.meta_pte_bytes_per_frame, 192u);
    // macro tile 65536 / 4 / 128
    EXPECT_EQ(o.macro_tile_width, 128u);
    // 1920 x (1152 + 128) x 4 - 65536 below 16 MB: 64 x 2
    EXPECT_EQ(o.dpde0_bytes_per_frame, 128u);
    // meta PTE 192, MPDE 128 x 3, DPDE0 128, extra DPDE 128 x 2
    EXPECT_EQ(r.pde, 192u + 384u + 128u + 256u);
    // 4 KB pages: requests 128 x 128 of 128 bytes, 16 PTEs high
    EXPECT_EQ(o.pixel_pte_req_width, 128u);
    EXPECT_EQ(o.pixel_pte_req_height, 128u);
    EXPECT_EQ(o.pte_request_size, 128u);
    EXPECT_EQ(o.dpte_row_height, 128u);
    EXPECT_EQ(o.dpte_row_width_ub, 2048u);  // 128 x (1 + ceil(14.99))
    EXPECT_EQ(o.pixel_pte_bytes_per_row, 2048u);
    EXPECT_TRUE(o.pte_buffer_size_not_exceeded);  // 2048 <= 64 x 84
    EXPECT_EQ(o.vm_group_bytes, 2048u);
    EXPECT_EQ(o.dpte_group_bytes, 2048u);
  }
}

TEST(Dml30VmRows, pte_rows_by_page_size_tiling_and_scan) {
  const struct {
    const char* what;
    int32_t scan;
    uint32_t page_kb, pte_buf;
    uint32_t req_w, req_h, req_size, row_h, ub, bytes, group;
    bool fits;
  } cases[] = {
      // 64 KB pages: one request per macro tile row, 8 tiles wide (1024 pixels)
      {"64 KB pages", 0, 64, 84, 1024, 128, 64, 128, 3072, 192, 2048, true},
      // rotated: rows as high as a macro tile is wide; 128 x (1 + ceil(1079 / 128))
      {"64 KB pages rotated", 1, 64, 84, 1024, 128, 64, 128, 1280, 640, 512, true},
      {"4 KB pages rotated", 1, 4, 84, 128, 128, 128, 128, 1280, 1280, 2048, true},
      // 2048 bytes against 64 x 31 = 1984
      {"PTE buffer too small", 0, 4, 31, 128, 128, 128, 128, 2048, 2048, 2048, false},
      {"PTE buffer just enough", 0, 4, 32, 128, 128, 128, 128, 2048, 2048, 2048, true},
  };
  for (const auto& c : cases) {
    surface s;
    s.scan = c.scan;
    s.gpu_page_kb = c.page_kb;
    s.pte_buf = c.pte_buf;
    if (c.scan == 1) {
      s.swath = 1080;
      s.vp_h = 1920;
    }
    const orv::dml30_vm_row_out o = run(s).o;
    SCOPED_TRACE(c.what);
    EXPECT_EQ(o.pixel_pte_req_width, c.req_w);
    EXPECT_EQ(o.pixel_pte_req_height, c.req_h);
    EXPECT_EQ(o.pte_request_size, c.req_size);
    EXPECT_EQ(o.dpte_row_height, c.row_h);
    EXPECT_EQ(o.dpte_row_width_ub, c.ub);
    EXPECT_EQ(o.pixel_pte_bytes_per_row, c.bytes);
    EXPECT_EQ(o.dpte_group_bytes, c.group);
    EXPECT_EQ(o.pte_buffer_size_not_exceeded, c.fits);
  }
}

TEST(Dml30VmRows, rotated_meta_rows_and_directory_over_the_swath) {
  surface s;
  s.scan = 1;
  s.swath = 1080;
  s.vp_h = 1920;
  const result r = run(s);
  // meta rows as high as a request is wide: (ceil(1079, 64) + 64) x 4 x 64 / 256
  EXPECT_EQ(r.o.meta_row_height, 64u);
  EXPECT_EQ(r.o.meta_row_width, 1152u);
  EXPECT_EQ(r.o.meta_row_bytes, 1152u);
  // meta surface over the viewport height: (2048 + 512) x 1920 x 4 / 256 = 76800:
  // (1 + ceil(2.22)) x 64 = 256; DPDE0 over the swath: 128
  EXPECT_EQ(r.o.meta_pte_bytes_per_frame, 256u);
  EXPECT_EQ(r.o.dpde0_bytes_per_frame, 128u);
  EXPECT_EQ(r.pde, 256u + 384u + 128u + 256u);
}

TEST(Dml30VmRows, large_surface_spans_more_directory_entries) {
  surface s;
  s.swath = 7680;
  s.vp_h = 4320;
  s.pitch = 7680;
  s.meta_pitch = 7680;
  const result r = run(s);
  // 7680 x (4352 + 128) x 4 - 65536 = 137560064: ceil(8.2) = 9, 64 x 10
  EXPECT_EQ(r.o.dpde0_bytes_per_frame, 640u);
  // meta (4608 + 512) x 7680 x 4 / 256 = 614400: (1 + ceil(18.625)) x 64
  EXPECT_EQ(r.o.meta_pte_bytes_per_frame, 1280u);
}

TEST(Dml30VmRows, linear_pte_rows_of_both_generations) {
  const struct {
    const char* what;
    bool dcn31;
    uint32_t pte_buf, pitch;
    uint32_t row_h, ub, bytes;
    bool fits;
  } cases[] = {
      // requests 32768 / 4 = 8192 pixels; 1024 x 8192 / 4096 = 2048: capped at 128;
      // ub 8192 x (1 + ceil(3839 / 8192))
      {"dcn30 large buffer", false, 1024, 4096, 128, 16384, 128, true},
      // DCN 3.1 covers whole rows of the pitch: 8192 x (1 + ceil((128 x 4096 - 1) / 8192))
      {"dcn31 large buffer", true, 1024, 4096, 128, 532480, 4160, true},
      // 8 x 8192 / 3000 = 21: 16 rows
      {"dcn30 small buffer", false, 8, 3000, 16, 16384, 128, true},
      {"dcn31 small buffer", true, 8, 3000, 16, 8192 * 7, 7 * 64, true},
      // no buffer: one row on DCN 3.0; DCN 3.1 shifts by the low bits of -1023
      {"dcn30 no buffer", false, 0, 4096, 1, 16384, 128, false},
      {"dcn31 no buffer", true, 0, 4096, 2, 16384, 128, false},
      // a zero pitch covers nothing
      {"dcn30 zero pitch", false, 8, 0, 2, 16384, 128, true},
  };
  for (const auto& c : cases) {
    surface s;
    s.dcn31 = c.dcn31;
    s.tiling = 0;
    s.bh = 1;
    s.bw = 64;
    s.swath = 3840;
    s.vp_h = 2160;
    s.pte_buf = c.pte_buf;
    s.pitch = c.pitch;
    const result r = run(s);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(r.o.pixel_pte_req_width, 8192u);
    EXPECT_EQ(r.o.pixel_pte_req_height, 1u);
    EXPECT_EQ(r.o.pte_request_size, 64u);
    EXPECT_EQ(r.o.macro_tile_width, 64u);  // 256 / 4 / 1
    EXPECT_EQ(r.o.dpte_row_height, c.row_h);
    EXPECT_EQ(r.o.dpte_row_width_ub, c.ub);
    EXPECT_EQ(r.o.pixel_pte_bytes_per_row, c.bytes);
    EXPECT_EQ(r.o.pte_buffer_size_not_exceeded, c.fits);
  }
}

TEST(Dml30VmRows, feature_switches_and_page_table_levels) {
  const struct {
    const char* what;
    bool dcc, gpuvm, hostvm;
    uint32_t gpu_levels, host_levels, host_page_kb;
    uint32_t pde, meta_row_bytes, pte_bytes, vm_group, pte_group;
    bool fits;
  } cases[] = {
      {"all on, no host VM", true, true, false, 4, 2, 4, 960, 1984, 2048, 2048, 2048, true},
      // no DCC: no meta row, meta PTE or MPDE; DPDE0 128 + extra 256 stay
      {"no dcc", false, true, false, 4, 2, 4, 384, 0, 2048, 2048, 2048, true},
      // no GPU VM: no page tables, and the buffer counts as large enough
      {"no gpuvm", true, false, false, 4, 2, 4, 0, 1984, 0, 0, 0, true},
      // one level: no directory above it; no level at all counts the same
      {"one level", true, true, false, 1, 2, 4, 192, 1984, 2048, 2048, 2048, true},
      {"no level", true, true, false, 0, 2, 4, 192, 1984, 2048, 2048, 2048, true},
      {"two levels", true, true, false, 2, 2, 4, 192 + 128 + 128, 1984, 2048, 2048, 2048, true},
      // host VM: small pages keep both levels (x 17), 2 MB pages one (x 9), 1 GB none
      {"host 4 KB pages", true, true, true, 4, 2, 4, 960 * 17, 1984, 2048 * 17, 512, 512, true},
      {"host 2 MB pages", true, true, true, 4, 2, 2048, 960 * 9, 1984, 2048 * 9, 512, 512, true},
      {"host 1 GB pages", true, true, true, 4, 2, 1048576, 960, 1984, 2048, 512, 512, true},
      {"host levels never negative", true, true, true, 4, 1, 1048576, 960, 1984, 2048, 512, 512,
       true},
      // host VM without GPU VM: no dynamic levels, no page tables, small groups
      {"host without gpuvm", true, false, true, 4, 2, 4, 0, 1984, 0, 512, 512, true},
  };
  for (const auto& c : cases) {
    surface s;
    s.dcc = c.dcc;
    s.gpuvm = c.gpuvm;
    s.hostvm = c.hostvm;
    s.gpu_levels = c.gpu_levels;
    s.host_levels = c.host_levels;
    s.host_page_kb = c.host_page_kb;
    const result r = run(s);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(r.pde, c.pde);
    EXPECT_EQ(r.o.meta_row_bytes, c.meta_row_bytes);
    EXPECT_EQ(r.o.pixel_pte_bytes_per_row, c.pte_bytes);
    EXPECT_EQ(r.o.vm_group_bytes, c.vm_group);
    EXPECT_EQ(r.o.dpte_group_bytes, c.pte_group);
    EXPECT_EQ(r.o.pte_buffer_size_not_exceeded, c.fits);
  }
}

TEST(Dml30VmRows, rows_cover_the_swath_from_its_first_pixel) {
  // 1921 pixels start a 16th request only past pixel 1920: 128 x (1 + 15)
  surface s;
  s.swath = 1921;
  EXPECT_EQ(run(s).o.dpte_row_width_ub, 2048u);
  s.swath = 1922;
  EXPECT_EQ(run(s).o.dpte_row_width_ub, 2176u);
  // the directory span likewise: 2177 lines need ceil(2176, 128) + 128 = 2304 lines:
  // 3500 x 2304 x 4 - 65536 = 1.92 x 16 MB: 64 x (1 + 2)
  s.swath = 1920;
  s.vp_h = 2177;
  s.pitch = 3500;
  EXPECT_EQ(run(s).o.dpde0_bytes_per_frame, 192u);
}

TEST(Dml30VmRows, plane_part_without_bytes) {
  // the chroma part of a one-plane surface: no bytes per pixel, no blocks
  surface s;
  s.bpp = 0;
  s.bh = 0;
  s.bw = 0;
  const result r = run(s);
  EXPECT_EQ(r.o.macro_tile_width, 0u);
  EXPECT_EQ(r.o.meta_row_bytes, 0u);
  s.tiling = 0;
  const result l = run(s);
  EXPECT_EQ(l.o.pixel_pte_req_width, 0u);
  EXPECT_EQ(l.o.pixel_pte_bytes_per_row, 0u);
}

TEST(Dml30VmRows, pte_buffer_is_checked_before_host_levels_multiply) {
  surface s;
  s.hostvm = true;
  s.pte_buf = 32;  // 2048 <= 64 x 32 before the x 17
  const result r = run(s);
  EXPECT_EQ(r.o.pixel_pte_bytes_per_row, 2048u * 17);
  EXPECT_TRUE(r.o.pte_buffer_size_not_exceeded);
}

TEST(Dml30VmRows, row_bandwidth) {
  const struct {
    bool gpuvm, dcc;
    int32_t format;
    double meta, dpte;
  } cases[] = {
      // line time 10: luma 1 x 1000 / 80 = 12.5, chroma 0.5 x 500 / 80 = 3.125;
      // PTE luma 2000 / 160, chroma 0.5 x 1000 / 160
      {true, true, orv::DML_SRC_420_8, 15.625, 15.625},
      {true, true, orv::DML_SRC_420_10, 15.625, 15.625},
      {true, true, orv::DML_SRC_420_12, 15.625, 15.625},
      {true, true, orv::DML_SRC_RGBE_ALPHA, 15.625, 15.625},
      {true, true, orv::DML_SRC_444_32, 12.5, 12.5},
      {true, true, orv::DML_SRC_422_8, 12.5, 12.5},
      {false, true, orv::DML_SRC_420_8, 15.625, 0},
      {true, false, orv::DML_SRC_420_8, 0, 15.625},
  };
  for (const auto& c : cases) {
    double meta = -1, dpte = -1;
    orv::dml30_calculate_row_bandwidth(c.gpuvm, c.format, c.dcc, 1.0, 0.5, 10.0, 1000, 500, 8, 8,
                                       2000, 1000, 16, 16, &meta, &dpte);
    EXPECT_EQ(meta, c.meta) << c.format << c.gpuvm << c.dcc;
    EXPECT_EQ(dpte, c.dpte) << c.format << c.gpuvm << c.dcc;
  }
}

}  // namespace dml30vmrows
