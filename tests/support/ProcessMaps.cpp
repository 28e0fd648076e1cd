#include "ProcessMaps.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace vtest {

bool IsMapped(const void* address)
{
    // Asked of the kernel, allocating nothing: reading /proc/self/maps allocates, and an
    // allocator that maps memory for that (AddressSanitizer's does) may be given the very range
    // that was just unmapped, so the address would read as mapped again.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    void* start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address) / page * page);
    unsigned char resident = 0;
    return mincore(start, page, &resident) == 0;
}

std::size_t VirtualSizeKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoul(line.substr(7));
    // Reached when the file cannot be read or has no such line.
    return 0;
}

} // namespace vtest
