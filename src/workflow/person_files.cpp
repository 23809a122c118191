/*
 * Commits one person's portrait. portraitState reads which of the portrait and renamed files
 * exist, and commitPersonFiles uses that to rename and then copy, taking the rename back when the
 * copy fails.
 */
#include "workflow/person_files.h"

#include "platform/file_operations.h"
#include "platform/files.h"
#include "workflow/captions.h"

namespace idr {

namespace {

PersonCommit failed(const Text& reason) {
  return {false, reason};
}

}  // namespace

PortraitState portraitState(const PersonFiles& files) {
  const bool portraitThere = fileExists(files.portrait);
  const bool renamedThere = fileExists(files.renamed);
  // Both present means the rename cannot go ahead without replacing; only the renamed file means
  // an earlier run already renamed it.
  if (portraitThere) return renamedThere ? PortraitState::bothExist : PortraitState::waiting;
  return renamedThere ? PortraitState::alreadyRenamed : PortraitState::missing;
}

PersonCommit commitPersonFiles(const PersonFiles& files) {
  const PortraitState state = portraitState(files);
  if (state == PortraitState::missing) return failed(captions::reasonPortraitMissing());
  if (state == PortraitState::bothExist) return failed(captions::reasonTargetExists());
  // The copy folder is made before any rename, so a folder that cannot be made leaves the files
  // untouched.
  if (!createFolders(files.copyFolder)) return failed(captions::reasonSurFolderMissing());

  bool renamedNow = false;
  if (state == PortraitState::waiting) {
    switch (renameWithoutReplacing(files.portrait, files.renamed)) {
      case RenameOutcome::renamed:
        renamedNow = true;
        break;
      case RenameOutcome::targetExists:
        return failed(captions::reasonTargetExists());
      case RenameOutcome::sourceMissing:
        return failed(captions::reasonPortraitMissing());
      case RenameOutcome::failed:
        return failed(captions::reasonRenameFailed());
    }
  }
  if (!copyFileReplacing(files.renamed, files.copy)) {
    // Only a rename made in this call is taken back; an alreadyRenamed portrait keeps its new
    // name.
    if (renamedNow) renameWithoutReplacing(files.renamed, files.portrait);
    return failed(captions::reasonCopyFailed());
  }
  return {true, {}};
}

}  // namespace idr
