#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Data built into the executable, found by name. The table is generated at build time.
struct ResourceEntry {
    const char* name;
    const std::uint8_t* data;
    std::size_t size;
};

extern const ResourceEntry g_resourceTable[];
extern const std::size_t g_resourceCount;

// The resource's bytes; throws EResNotFound ("Resource NAME not found") when it is absent.
std::span<const std::uint8_t> FindResource(std::string_view name);
