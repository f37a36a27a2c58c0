#include "guard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace zt {

GuardPage::GuardPage(size_t bytes, Guard where, size_t offset) : bytes_(bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t body = ((bytes + offset + page - 1) / page) * page + page;
  mapBytes_ = body + page;
  map_ = mmap(nullptr, mapBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map_ == MAP_FAILED) throw std::runtime_error("mmap failed");
  auto* base = static_cast<unsigned char*>(map_);
  if (where == Guard::After) {
    unsigned char* guard = base + body;
    mprotect(guard, page, PROT_NONE);
    data_ = guard - bytes;
  } else {
    mprotect(base, page, PROT_NONE);
    data_ = base + page + offset;
  }
}

GuardPage::~GuardPage() {
  if (map_) munmap(map_, mapBytes_);
}

}  // namespace zt
