/* Prints one row of the CVT reference table per line of "h v refresh reduced
 * interlaced" read from stdin, computed by the libxcvt library (Debian package
 * libxcvt-dev).  Used once by gen_timings.sh; not part of the build. */
#include <libxcvt/libxcvt.h>
#include <stdio.h>
#include <stdlib.h>

int main(void) {
  int h, v, r, rb, il;
  while (scanf("%d %d %d %d %d", &h, &v, &r, &rb, &il) == 5) {
    struct libxcvt_mode_info* m = libxcvt_gen_mode_info(h, v, (float)r, rb, il);
    if (!m) continue;
    printf("    {%d, %d, %d, %d, %d, %llu, %u, %u, %u, %u, %u, %u, %u, %u, 0x%x},\n", rb ? 1 : 0, il, h, v, r,
           (unsigned long long)m->dot_clock, m->hdisplay, m->hsync_start, m->hsync_end, m->htotal, m->vdisplay,
           m->vsync_start, m->vsync_end, m->vtotal, (unsigned)m->mode_flags);
    free(m);
  }
  return 0;
}
