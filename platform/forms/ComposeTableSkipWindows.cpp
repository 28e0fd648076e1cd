#include "forms/ComposeTableSkip.h"

// Windows' text entry reads no table when a program starts.
ComposeTableSkip::ComposeTableSkip() = default;

ComposeTableSkip::~ComposeTableSkip() = default;
