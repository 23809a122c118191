#pragma once

#include "text/text.h"

namespace idr {

// What is wrong with a folder the user chose to list or run over. Nothing is listed or run for a
// folder with a problem: the front end says what it is instead.
enum class FolderProblem {
  none,
  missing,     // no such folder (or its name is not one the file system can be given)
  notAFolder,  // a file or something else
};

FolderProblem checkChosenFolder(const Text& folder);

// The problem in plain words for the window, naming the folder; empty for none.
Text folderProblemText(FolderProblem problem, const Text& folder);

// Where a run copies renamed portraits: `chosen` when given, else the folder "sur" beside the
// program when the program's folder can be written (or "sur" there can), else "sur" in the
// user's data folder (a program installed in a system folder cannot write beside itself).
Text copyFolderFor(const Text& chosen, const Text& dataFolder);

// The user's data folder unless the options name another.
Text dataFolderFor(const Text& chosen);

}  // namespace idr
