/*
 * Checks a folder the user chose and puts its problem into words. It also picks the data folder
 * and the folder for copied portraits, where an empty choice means the default.
 */
#include "workflow/chosen_folder.h"

#include "platform/file_operations.h"
#include "platform/files.h"
#include "platform/program_folder.h"
#include "platform/user_folders.h"
#include "workflow/captions.h"

namespace idr {

// Any kind other than a folder or a missing path, such as a plain file, counts as notAFolder.
FolderProblem checkChosenFolder(const Text& folder) {
  switch (fileKind(folder)) {
    case FileKind::folder:
      return FolderProblem::none;
    case FileKind::missing:
      return FolderProblem::missing;
    default:
      return FolderProblem::notAFolder;
  }
}

Text folderProblemText(FolderProblem problem, const Text& folder) {
  switch (problem) {
    case FolderProblem::none:
      return {};
    case FolderProblem::missing:
      return captions::folderMissingPrefix() + folder;
    case FolderProblem::notAFolder:
      return captions::notAFolderPrefix() + folder;
  }
  // Reached only for a value outside the enum's three members.
  return {};
}

Text dataFolderFor(const Text& chosen) {
  return chosen.empty() ? userDataFolder() : chosen;
}

Text copyFolderFor(const Text& chosen, const Text& dataFolder) {
  if (!chosen.empty()) return chosen;
  const Text program = programFolder();
  if (!program.empty()) {
    Text beside = program + "/sur";
    // An existing "sur" must itself be writable. Otherwise the program's folder must be writable
    // so "sur" can be made there. Failing both, "sur" goes under dataFolder.
    if (folderExists(beside) ? folderWritable(beside) : folderWritable(program)) return beside;
  }
  return dataFolder + "/sur";
}

}  // namespace idr
