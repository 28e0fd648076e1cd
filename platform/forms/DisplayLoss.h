#pragma once

// A display whose connection breaks under the running program: nothing can be shown any more,
// and nothing that tidies up may wait on the display, so the program ends at once.
class DisplayLoss {
public:
    // Called once the display is open.
    static void EndProgramWhenLost();
};
