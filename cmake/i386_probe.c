/* Exits 0 when the kernel runs this 32-bit program: scripts/run-i386.sh then
   runs the i386 build's programs natively instead of under qemu-i386. */
int main(void) { return sizeof(void *) == 4 ? 0 : 1; }
