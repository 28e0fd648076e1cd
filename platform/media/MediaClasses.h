#pragma once

// Makes the media player known to the layout reader, and has the application close the
// audio output when it goes. Safe to call often.
void RegisterMediaClasses();
