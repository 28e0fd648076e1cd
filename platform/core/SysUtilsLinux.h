#pragma once

#include "core/String.h"

// The target of the symbolic link at `path`, however long; empty when `path` is not a link or
// cannot be read.
String ReadLinkTarget(const String& path);
