#pragma once

#include "core/String.h"

// The path as Windows takes it whole, beyond MAX_PATH (260 characters), as an install folder may
// lie deeper: made full and normalised as the system itself would ("." and ".." resolved, either
// slash), then given the extended-length prefix \\?\ (\\?\UNC\ for a share), under which the
// system takes the name as it is. A device-namespace path (\\.\, \\?\) is left as it is, and so
// is a path the system cannot make full.
String ExtendedLengthPath(const String& path);
