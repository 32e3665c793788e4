#pragma once

namespace hexlife {

// Makes Qt ask here first for the accessible interface of the board's widget (a widget with a
// FieldAccess: a table of cells, see fieldaccess.h) and of the windows that DialogKeys marks
// (role dialog), and of a Notice (role notification). Safe to call any number of times; the first
// call installs it.
void InstallAccessibleFactory();

}  // namespace hexlife
