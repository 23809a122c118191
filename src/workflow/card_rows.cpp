#include "workflow/card_rows.h"

#include <optional>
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

namespace {

Text folderWithSeparator(const Text& path) {
  const int cut = path.findLast(pathSeparatorText());
  return cut > 0 ? path.left(cut) : Text();
}

// Why a folder with a portrait gives no card: what lies there under the card's keyword.
ReadProblem missingCardIn(const Text& folder, const RunOptions& options) {
  DirectoryReader reader(nativePath(folder.empty() ? Text(".") : folder));
  DirectoryEntry entry;
  Text otherFormat;
  while (reader.next(entry)) {
    const std::optional<Text> name = textFromNativeName(entry.name);
    if (!name) continue;
    // Named as the card but not listed: a link that leads out of the folder, or no file.
    if (defaults::isNamed(*name, options.idKeyword, options.suffix))
      return ReadProblem::of(ReadProblemKind::notAPlainFile);
    for (const std::string_view suffix : defaults::kPictureSuffixes) {
      if (defaults::isNamed(*name, options.idKeyword, Text(suffix))) otherFormat = *name;
    }
  }
  if (!otherFormat.empty())
    return ReadProblem::withWords(ReadProblemKind::cardOtherFormat, otherFormat);
  return ReadProblem::of(ReadProblemKind::cardMissing);
}

}  // namespace

std::vector<RunPerson> runPersons(const std::vector<Text>& rows, const RunOptions& options) {
  const std::vector<Text> cards = distinctCards(rows, options);
  std::set<Text> cardFolders;
  for (const Text& card : cards) cardFolders.insert(folderWithSeparator(card));
  std::set<Text> cardsLeft(cards.begin(), cards.end());
  std::set<Text> foldersSeen;
  std::vector<RunPerson> persons;
  for (const Text& row : rows) {
    if (cardsLeft.erase(row) > 0) {
      persons.push_back({row, {}});
      continue;
    }
    if (!defaults::isNamed(nameOf(row), options.portraitKeyword, options.suffix)) continue;
    const Text folder = folderWithSeparator(row);
    if (cardFolders.contains(folder) || !foldersSeen.insert(folder).second) continue;
    persons.push_back(
        {folder + options.idKeyword + options.suffix, missingCardIn(folder, options)});
  }
  for (const Text& unopened : options.unopenedFolders) {
    Text folder = unopened;
    if (!folder.endsWith(pathSeparatorText())) folder += pathSeparatorText();
    const ReadProblemKind why = tooLongToOpen(nativePath(folder))
                                    ? ReadProblemKind::folderTooDeep
                                    : ReadProblemKind::folderUnreadable;
    persons.push_back({folder + options.idKeyword + options.suffix, ReadProblem::of(why)});
  }
  return persons;
}

}  // namespace idr
