/* The empty descriptor that ends an executable's list of delay-import descriptors. The
   descriptors of the delay-import libraries sit in sections ".text$2", which the linker
   sorts just before this ".text$3"; tools/pe/delayimports.py points the header's
   delay-import directory at the run, so that Windows tools can list the delay imports. */
__attribute__((section(".text$3"), used, aligned(4))) const unsigned char lumivane_delay_import_end[32] = {0};
