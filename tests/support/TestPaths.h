#pragma once

// Where the tests find the sources and the built program.
#ifndef VT_SOURCE_DIR
#define VT_SOURCE_DIR "."
#endif
#ifndef VT_BINARY_DIR
#define VT_BINARY_DIR "."
#endif
