#pragma once

#include "core/String.h"

#include <cstdint>

// The path as Windows takes it whole, beyond MAX_PATH (260 characters), as an install folder may
// lie deeper: made full and normalised as the system itself would ("." and ".." resolved, either
// slash), then given the extended-length prefix \\?\ (\\?\UNC\ for a share), under which the
// system takes the name as it is. A device-namespace path (\\.\, \\?\) is left as it is, and so
// is a path the system cannot make full.
String ExtendedLengthPath(const String& path);

// The system's own words for an error code (a GetLastError value or an HRESULT), without the
// full stop and line break the message table ends them with; "error N" (an HRESULT in hex) when
// the system has no words for it.
String SystemErrorText(std::uint32_t code);
