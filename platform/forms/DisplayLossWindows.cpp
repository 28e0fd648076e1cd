#include "forms/DisplayLoss.h"

// Windows' window system does not go away under a running program.
void DisplayLoss::EndProgramWhenLost()
{
}
