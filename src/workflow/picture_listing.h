#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "platform/stop_flag.h"
#include "text/text.h"

namespace idr {

// What a listing reports as it walks.
struct ListingSink {
  std::function<void(const Text& path)> found;  // a picture, in the order found
  std::function<void()> enteringFolder;         // before each folder (the window handles events)
  // A picture or folder whose name is no text (bytes that are not UTF-8 on Linux): it is left
  // out, and `shownPath` names it with those bytes as \xNN, for a message only.
  std::function<void(const Text& shownPath)> unusableName;
  // A folder that could not be opened (a path longer than the system takes, no permission).
  std::function<void(const Text& folder)> unopenedFolder = {};
};

// Walks `folder` for every picture whose name ends in `suffix` or its other spellings (letter
// case ignored, ".jpeg" with ".jpg"): a folder's own pictures first, then its sub-folders, each
// in natural name order (person2 before person10). An
// empty folder or suffix lists nothing; folders whose names begin with "." are skipped. Each real
// folder is visited once, and a link that leads outside `folder` is not followed. A stop request
// (checked once per folder, after `enteringFolder`) ends the walk early.
void listPictures(const Text& folder, const Text& suffix, const ListingSink& sink,
                  const StopFlag* stop = nullptr);

// The pictures a listing of `folder` finds, in the order found (natural name order). Names that
// are no text go to `unusable`, folders that could not be opened to `unopened`, when given.
std::vector<Text> listedRows(const Text& folder, const Text& suffix, const StopFlag* stop = nullptr,
                             std::vector<Text>* unusable = nullptr,
                             std::vector<Text>* unopened = nullptr);

// True when `a` comes before `b` in natural order: runs of digits compare by their value, the
// rest byte by byte.
bool naturallyBefore(std::string_view a, std::string_view b);

}  // namespace idr
