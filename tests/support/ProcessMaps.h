#pragma once

#include <cstddef>

namespace vtest {

// Whether any mapping of this process covers `address`.
bool IsMapped(const void* address);

// The process's virtual size in KiB, from /proc/self/status.
std::size_t VirtualSizeKib();

} // namespace vtest
