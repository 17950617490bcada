#pragma once
// The single-instance lock: the named object "Local\$Morvane$" of the Windows platform is here an
// exclusive flock on a lock file named after it, held for the life of the process.

#include <string_view>

// True when this process now holds the lock; false when another process holds it already.
// The lock is never released before the process ends.
bool gf_acquireInstanceLock(std::string_view name);
