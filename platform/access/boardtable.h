#pragma once

namespace hexlife {

// Makes Qt ask here first for the accessible interface of a widget that is a BoardSource
// (boardsource.h): a table of 27 rows and 39 columns whose visible cells are named by their state
// and place, checked while live, with a toggle action; the hidden cells are holes. Safe to call
// any number of times; the first call installs it.
void InstallBoardTableFactory();

}  // namespace hexlife
