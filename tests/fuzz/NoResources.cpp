// The fuzz targets feed their input straight to the code under test and carry no resources.

#include "core/Resources.h"

const ResourceEntry g_resourceTable[] = {{"", nullptr, 0}};
const std::size_t g_resourceCount = 0;
