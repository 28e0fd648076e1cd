#pragma once

// Makes the framework's component classes known to the layout reader. Safe to call often.
void RegisterStandardClasses();
