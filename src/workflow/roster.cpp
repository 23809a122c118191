#include "workflow/roster.h"

#include <string>

#include "platform/native_path.h"
#include "recognition/identity_number.h"
#include "text/encodings.h"
#include "workflow/captions.h"

namespace idr {

namespace {

const Text* fieldWords(const PersonReport& report, const char* utf8Label) {
  const Text label = textFromUtf8(utf8Label);
  for (const CardField& field : report.fields) {
    if (field.label == label) return &field.words;
  }
  return nullptr;
}

Text field(const PersonReport& report, const char* utf8Label) {
  const Text* words = fieldWords(report, utf8Label);
  return words ? words->trimmed() : Text();
}

// The card prints the date as digits with 年月日 between them (the service gives "19491231").
Text birthDateOf(const Text& words) {
  std::string digits;
  for (const char c : words.view()) {
    if (c >= '0' && c <= '9') digits += c;
  }
  if (digits.size() != 8) return words;
  return Text(digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2));
}

Text folderOf(const Text& path) {
  const int cut = path.findLast(pathSeparatorText());
  return cut > 1 ? path.left(cut - 1) : cut == 1 ? pathSeparatorText() : Text();
}

// The run folder's own name, for the sheet.
Text lastNameOf(Text folder) {
  while (folder.length() > 1 && folder.endsWith(pathSeparatorText()))
    folder = folder.left(folder.length() - 1);
  return nameOf(folder);
}

// A person's folder under the run's folder, as the user chose it; the whole path otherwise.
Text shownFolder(const Text& folder, Text runFolder) {
  if (runFolder.empty()) return folder;
  if (!runFolder.endsWith(pathSeparatorText())) runFolder += pathSeparatorText();
  if (folder.startsWith(runFolder) && folder.length() > runFolder.length())
    return folder.mid(runFolder.length() + 1);
  if (folder + pathSeparatorText() == runFolder) return lastNameOf(folder);
  return folder;
}

Text resultWords(RosterResult result) {
  switch (result) {
    case RosterResult::succeeded:
      return captions::rosterSucceeded();
    case RosterResult::failed:
      return captions::rosterFailed();
    case RosterResult::notProcessed:
      return captions::rosterNotProcessed();
    case RosterResult::confirmedByHand:
      return captions::rosterConfirmedByHand();
  }
  return {};
}

// "未识别：民族、住址" for the fields of a read card that stayed empty; empty when none did.
Text unreadFields(const RosterPerson& person) {
  const struct {
    const Text& words;
    const char* label;
  } fields[] = {{person.name, "姓名"},      {person.sex, "性别"},
                {person.ethnicity, "民族"}, {person.birthDate, "出生"},
                {person.address, "住址"},   {person.number, "公民身份号码"}};
  Text list;
  for (const auto& f : fields) {
    if (!f.words.empty()) continue;
    if (!list.empty()) list += textFromUtf8("、");
    list += textFromUtf8(f.label);
  }
  return list.empty() ? Text() : captions::rosterUnreadPrefix() + list;
}

}  // namespace

RosterPerson rosterPersonOf(const PersonReport& report) {
  RosterPerson person;
  person.folder = folderOf(report.card);
  person.number = !report.number.empty() ? report.number : field(report, "公民身份号码");
  person.name = !report.name.empty() ? report.name : field(report, "姓名");
  person.sex = field(report, "性别");
  if (person.sex.empty()) person.sex = sexOfNumber(person.number);
  person.birthDate = birthDateOf(field(report, "出生"));
  if (person.birthDate.empty()) person.birthDate = birthDateOfNumber(person.number);
  person.ethnicity = field(report, "民族");
  person.address = field(report, "住址");

  if (report.attempt == PersonAttempt::notAttempted) {
    person.result = RosterResult::notProcessed;
    person.reason = report.reason;
    return person;
  }
  switch (report.outcome) {
    case PersonOutcome::failed:
      person.result = RosterResult::failed;
      person.reason = report.reason;
      return person;
    case PersonOutcome::planned:
    case PersonOutcome::renamed:
      break;
  }
  person.result = report.nameSource == NameSource::user ? RosterResult::confirmedByHand
                                                        : RosterResult::succeeded;
  person.newFileName = nameOf(report.newPath);
  person.reason = unreadFields(person);
  if (report.outcome == PersonOutcome::planned) {
    const Text& preview = captions::rosterPreviewNote();
    person.reason = person.reason.empty() ? preview : preview + textFromUtf8("；") + person.reason;
  }
  return person;
}

Table rosterTable(const Roster& roster) {
  Table table;
  table.title =
      roster.runFolder.empty() ? captions::rosterFileName() : lastNameOf(roster.runFolder);
  // The card's fields under the labels the card itself prints.
  const auto label = [](const char* utf8) { return textFromUtf8(utf8); };
  for (const Text& header : {captions::rosterOrdinalHeader(), captions::rosterFolderHeader(),
                             label("姓名"), label("性别"), label("民族"), label("出生"),
                             label("住址"), label("公民身份号码"), captions::rosterNewNameHeader(),
                             captions::rosterResultHeader(), captions::rosterReasonHeader()})
    table.columns.push_back({header, ColumnKind::text});
  table.columns.front().kind = ColumnKind::count;
  table.rows.reserve(roster.persons.size());
  long long ordinal = 0;
  for (const RosterPerson& person : roster.persons) {
    table.rows.push_back({Text::fromInteger(++ordinal),
                          shownFolder(person.folder, roster.runFolder), person.name, person.sex,
                          person.ethnicity, person.birthDate, person.address, person.number,
                          person.newFileName, resultWords(person.result), person.reason});
  }
  return table;
}

TableWrite writeRosterFile(const Text& path, const Roster& roster, TableFormat format) {
  return writeTableFile(path, rosterTable(roster), format);
}

}  // namespace idr
