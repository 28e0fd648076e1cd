#pragma once

struct ComponentClass;

// Makes the framework's component classes known to the layout reader. Safe to call often.
void RegisterStandardClasses();

// The properties every control has: the parent of each control class's own table.
const ComponentClass& ControlClass();
