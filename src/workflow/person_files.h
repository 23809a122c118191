#pragma once

#include "text/text.h"

namespace idr {

// The files of one person that a run changes: the portrait gets the name of its result, and
// the renamed portrait is copied into the copy folder.
struct PersonFiles {
  Text portrait;    // folder + portrait keyword + suffix
  Text renamed;     // folder + result + suffix
  Text copy;        // copy folder + result + suffix
  Text copyFolder;  // made when missing
};

// Whether the portrait still waits for its new name or an earlier run gave it already (then
// only the copy is refreshed, so a run can be repeated).
enum class PortraitState { waiting, alreadyRenamed, missing, bothExist };
PortraitState portraitState(const PersonFiles& files);

// How committing one person's files went; `reason` is empty on success.
struct PersonCommit {
  bool done = false;
  Text reason;
};

// Commits one person: renames the portrait (never replacing a file) and copies it into the copy
// folder. A copy that fails gives the portrait its old name back, so a person is either wholly
// done or left as found. This is the one place where a run changes a person's files.
PersonCommit commitPersonFiles(const PersonFiles& files);

}  // namespace idr
