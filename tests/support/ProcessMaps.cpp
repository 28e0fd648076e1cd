/*
 * Answers questions about the process's own address space from the text Linux provides under
 * /proc, read afresh on each call.
 */
#include "ProcessMaps.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace vtest {

bool IsMapped(const void* address)
{
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream(line) >> std::hex >> start >> dash >> end;
        // The end address is exclusive.
        if (a >= start && a < end)
            return true;
    }
    return false;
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
