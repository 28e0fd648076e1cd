/*
 * Searches the built-in table from the start for an exact name; the returned span views the
 * table's data without copying it.
 */
#include "core/Resources.h"

#include "core/Exception.h"

#include <string>

std::span<const std::uint8_t> FindResource(std::string_view name)
{
    for (std::size_t i = 0; i < g_resourceCount; ++i)
        if (name == g_resourceTable[i].name)
            return {g_resourceTable[i].data, g_resourceTable[i].size};
    throw EResNotFound(String("Resource ") + String(name) + " not found");
}
