#include "workflow/card_rows.h"

#include <set>
#include <string>

#include "platform/directory_search.h"
#include "platform/native_path.h"
#include "workflow/run_defaults.h"

namespace idr {

std::vector<Text> distinctCards(const std::vector<Text>& rows, const RunOptions& options) {
  std::vector<Text> cards;
  std::set<std::string> seen;
  for (const Text& path : rows) {
    // Card pictures are found by name, ASCII letter case aside and ".jpeg" for ".jpg".
    if (!defaults::isNamed(nameOf(path), options.idKeyword, options.suffix)) continue;
    // A file that is gone keeps its row: the run says so for that person.
    const std::string real = resolvedPath(nativePath(path));
    if (!seen.insert(real.empty() ? "\n" + std::string(path.view()) : real).second) continue;
    cards.push_back(path);
  }
  return cards;
}

}  // namespace idr
