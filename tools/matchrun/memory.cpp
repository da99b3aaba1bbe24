// Resident memory of the running process: /proc/self/statm on Linux, nothing elsewhere.
#include "matchrun/memory.h"

#include <cstdio>

#if defined(__linux__)
#include <unistd.h>
#endif

long ResidentKiB() {
#if defined(__linux__)
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  // statm: total size, then resident, in pages.
  long size = 0, resident = 0;
  const int got = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  const long page = sysconf(_SC_PAGESIZE);
  if (got != 2 || page <= 0) return -1;
  return resident * (page / 1024);
#else
  return -1;
#endif
}
