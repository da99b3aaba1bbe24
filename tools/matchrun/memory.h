// The runner's view of its own resident memory, for the long soaks.
#pragma once

// Resident set size of this process in KiB, or -1 where the system does not say
// (on Linux from /proc/self/statm).
long ResidentKiB();
