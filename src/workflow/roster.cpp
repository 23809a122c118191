/*
 * Turns each person a run reported into a roster row and lays the rows out as a sheet.
 * rosterPersonOf prefers the report's own number and name over the engine's fields. It empties the
 * fields refusedFieldsOf names while keeping their text in the reason, and fills sex and birth
 * date from the number. It then sets the result and reason by how the run ended. rosterTable puts
 * the rows under the card's field labels with a running ordinal, and writeRosterFile hands that
 * table to writeTableFile.
 */
#include "workflow/roster.h"

#include <string>

#include "platform/native_path.h"
#include "recognition/identity_number.h"
#include "text/encodings.h"
#include "text/format_controls.h"
#include "workflow/captions.h"
#include "workflow/person_lines.h"

namespace idr {

namespace {

// The first field of that kind wins; it returns nullptr when the reply has none, which field()
// turns into empty text.
const Text* fieldWords(const PersonReport& report, CardFieldKind kind) {
  for (const CardField& field : report.fields) {
    if (field.kind == kind) return &field.words;
  }
  return nullptr;
}

Text field(const PersonReport& report, CardFieldKind kind) {
  const Text* words = fieldWords(report, kind);
  return words ? words->trimmed() : Text();
}

// The card prints the date as digits with 年月日 between them (the service gives "19491231").
Text birthDateOf(const Text& words) {
  // Only ASCII digits count, so "1949年12月31日" and "19491231" both give "1949-12-31"; any other
  // count of digits leaves the words unchanged.
  std::string digits;
  for (const char c : words.view()) {
    if (c >= '0' && c <= '9') digits += c;
  }
  if (digits.size() != 8) return words;
  return Text(digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2));
}

// The run folder's own name, for the sheet.
Text lastNameOf(Text folder) {
  while (folder.length() > 1 && folder.endsWith(pathSeparatorText()))
    folder = folder.left(folder.length() - 1);
  return nameOf(folder);
}

// The number kind, and any kind the switch does not name, falls through to the number cell.
Text& cellOf(RosterPerson& person, CardFieldKind kind) {
  switch (kind) {
    case CardFieldKind::name:
      return person.name;
    case CardFieldKind::sex:
      return person.sex;
    case CardFieldKind::ethnicity:
      return person.ethnicity;
    case CardFieldKind::birth:
      return person.birthDate;
    case CardFieldKind::address:
      return person.address;
    case CardFieldKind::number:
      break;
  }
  return person.number;
}

const Text& cellOf(const RosterPerson& person, CardFieldKind kind) {
  return cellOf(const_cast<RosterPerson&>(person), kind);  // NOLINT: the same cell, read only
}

// Empties the refused fields; what they held goes after the reason, unless it says it already.
void leaveOutRefused(RosterPerson& person, const std::vector<CardFieldKind>& refused) {
  // Each cell's text is collected before the cell is emptied; a refused name "张三" under a reason
  // that does not contain it is appended through rosterReadAs.
  std::vector<Text> read;
  for (const CardFieldKind kind : refused) {
    Text& cell = cellOf(person, kind);
    if (!cell.empty() && !person.reason.contains(cell)) read.push_back(cell);
    cell = Text();
  }
  if (!read.empty())
    person.reason +=
        captions::filled(captions::rosterReadAs(), {Text::join(read, captions::listSeparator())});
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
  std::vector<Text> unread;
  for (const CardFieldKind kind : kCardFieldKinds) {
    if (cellOf(person, kind).empty()) unread.push_back(cardFieldLabel(kind));
  }
  const Text list = Text::join(unread, captions::listSeparator());
  return list.empty() ? Text() : captions::rosterUnreadPrefix() + list;
}

}  // namespace

std::vector<CardFieldKind> refusedFieldsOf(const CardReading& checked) {
  // A birth date or sex that disagrees refuses the number along with it; any problem or failure
  // not matched below refuses every kind.
  if (checked.ok()) return {};
  switch (checked.problem.kind) {
    case ReadProblemKind::nameCheck:
    case ReadProblemKind::nameUnsure:
      return {CardFieldKind::name};
    case ReadProblemKind::numberCheck:
    case ReadProblemKind::numberType:
      return {CardFieldKind::number};
    case ReadProblemKind::birthDateDisagrees:
    case ReadProblemKind::birthDateUnsure:
      return {CardFieldKind::birth, CardFieldKind::number};
    case ReadProblemKind::sexDisagrees:
      return {CardFieldKind::sex, CardFieldKind::number};
    case ReadProblemKind::none:
      // A reply without the number or the name: the other one was read and stands.
      if (checked.failure == ReadFailure::incomplete) return {};
      if (checked.failure == ReadFailure::needsReview) return {CardFieldKind::name};
      break;
    default:
      break;
  }
  return {std::begin(kCardFieldKinds), std::end(kCardFieldKinds)};
}

RosterPerson rosterPersonOf(const PersonReport& report) {
  RosterPerson person;
  person.folder = folderOfPath(report.card);
  // The report's own number and name win over the engine's fields when they are set.
  person.number = !report.number.empty() ? report.number : field(report, CardFieldKind::number);
  person.name = !report.name.empty() ? report.name : field(report, CardFieldKind::name);
  person.sex = field(report, CardFieldKind::sex);
  person.birthDate = birthDateOf(field(report, CardFieldKind::birth));
  person.ethnicity = field(report, CardFieldKind::ethnicity);
  person.address = field(report, CardFieldKind::address);
  person.reason = report.reason;
  // Whatever the checks refused stays out of the columns, which go into other forms.
  leaveOutRefused(person, report.refusedFields);
  // Runs after leaveOutRefused, so a refused number is already empty here, and a refused sex or
  // birth date is not refilled from the number refused with it.
  if (person.sex.empty()) person.sex = sexOfNumber(person.number);
  if (person.birthDate.empty()) person.birthDate = birthDateOfNumber(person.number);

  // A person the run never reached is notProcessed whatever outcome the report carries, and keeps
  // the report's reason.
  if (report.attempt == PersonAttempt::notAttempted) {
    person.result = RosterResult::notProcessed;
    return person;
  }
  switch (report.outcome) {
    case PersonOutcome::failed:
      person.result = RosterResult::failed;
      return person;
    case PersonOutcome::planned:
    case PersonOutcome::renamed:
      break;
  }
  person.result = report.nameSource == NameSource::user ? RosterResult::confirmedByHand
                                                        : RosterResult::succeeded;
  person.newFileName = nameOf(report.newPath);
  // For a success, the report's reason is replaced by the list of empty fields, counted after the
  // number has filled in sex and birth date.
  person.reason = unreadFields(person);
  if (report.outcome == PersonOutcome::planned) {
    const Text& preview = captions::rosterPreviewNote();
    // The preview note stands alone when no field is empty; otherwise it comes first, then
    // clauseSeparator, then the list.
    person.reason =
        person.reason.empty() ? preview : preview + captions::clauseSeparator() + person.reason;
  }
  return person;
}

Table rosterTable(const Roster& roster) {
  Table table;
  // Named after the run folder's last part, so "/scans/batch1/" gives "batch1"; without a run
  // folder the default file name is used.
  table.title =
      roster.runFolder.empty() ? captions::rosterFileName() : lastNameOf(roster.runFolder);
  // The card's fields under the labels the card itself prints.
  std::vector<Text> headers = {captions::rosterOrdinalHeader(), captions::rosterFolderHeader()};
  for (const CardFieldKind kind : kCardFieldKinds) headers.push_back(cardFieldLabel(kind));
  for (const Text& header : {captions::rosterNewNameHeader(), captions::rosterResultHeader(),
                             captions::rosterReasonHeader()})
    headers.push_back(header);
  for (const Text& header : headers) table.columns.push_back({header, ColumnKind::text});
  // Only the ordinal column is a count; every other column stays text.
  table.columns.front().kind = ColumnKind::count;
  table.rows.reserve(roster.persons.size());
  long long ordinal = 0;
  for (const RosterPerson& person : roster.persons) {
    // The cells follow a fixed order that has to match the headers built from kCardFieldKinds
    // above, and changing one without the other shifts the columns. Each person's folder is shown
    // relative to the run folder.
    table.rows.push_back(
        {Text::fromInteger(++ordinal), folderUnderListed(person.folder, roster.runFolder),
         person.name, person.sex, person.ethnicity, person.birthDate, person.address, person.number,
         person.newFileName, resultWords(person.result), person.reason});
    // A cell holds what a reply or a folder's name gave; a bidi override there would make the
    // spreadsheet show another text.
    for (Text& cell : table.rows.back()) cell = formatControlsShown(cell);
  }
  return table;
}

TableWrite writeRosterFile(const Text& path, const Roster& roster, TableFormat format,
                           ExistingTable existing) {
  return writeTableFile(path, rosterTable(roster), format, existing);
}

}  // namespace idr
