#pragma once

#include <string>

// Opening an X11 display also readies text entry, which reads and parses the locale's whole
// table of compose sequences: the largest single step in opening the display (bench row
// "Start-up to window shown"). This program takes no typed text; it reads its keys as key
// presses, which compose sequences leave as they are. So while one of these is alive, text
// entry is pointed at an empty table instead.
class ComposeTableSkip {
public:
    ComposeTableSkip();
    ~ComposeTableSkip();
    ComposeTableSkip(const ComposeTableSkip&) = delete;
    ComposeTableSkip& operator=(const ComposeTableSkip&) = delete;

private:
    bool hadValue_ = false;
    std::string previous_;
};
