#include <link.h>

#include "rtl/lineinfo.hpp"

uintptr_t programimagebase() {
  uintptr_t base = 0;
  // The first object listed is the program itself; its load bias is what its
  // link-time addresses (those of the table) are moved by.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        *static_cast<uintptr_t*>(data) = info->dlpi_addr;
        return 1;
      },
      &base);
  return base;
}
