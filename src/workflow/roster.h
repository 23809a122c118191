#pragma once

#include <vector>

#include "export/table.h"
#include "export/table_file.h"
#include "export/table_format.h"
#include "recognition/card_fields.h"
#include "recognition/card_reader.h"
#include "text/text.h"
#include "workflow/run_observer.h"

namespace idr {

// How a run ended for a person, as the roster says it: 成功, 失败, 未处理 (the run stopped before
// the person) or 人工确认 (the name was typed in by the user).
enum class RosterResult { succeeded, failed, notProcessed, confirmedByHand };

// One person's row: the card's fields as read, where the person's files are, how the run ended.
struct RosterPerson {
  Text folder;  // the person's folder, as the run named it
  Text name;
  Text sex;
  Text ethnicity;
  Text birthDate;  // YYYY-MM-DD when the card or the number gives a date
  Text address;
  Text number;
  Text newFileName;  // the portrait's new file name; empty when it was not (to be) renamed
  RosterResult result = RosterResult::failed;
  Text reason;  // why it failed, or which fields stayed empty
};

// The fields of a failed reading that its checks refused: the name that was misread or is in
// doubt, the number that fails, and the printed field that disagrees with it; every field when
// the picture itself is in doubt (the back of a card, another card). None for a reading that
// holds up.
std::vector<CardFieldKind> refusedFieldsOf(const CardReading& checked);

// Every person of a run, in the run's order.
struct Roster {
  Text runFolder;  // the folder the run went through: names the sheet, folders are shown under it
  std::vector<RosterPerson> persons;
};

// A person as a run reported them. A field the checks refused stays empty, and the reason keeps
// what was read. Fields the engine did not give are taken from the number where it holds them
// (性别, 出生), and the reason names those that stay empty. A dry run's
// planned person is a success whose reason says that nothing was changed yet; a success whose
// name the user typed in is 人工确认.
RosterPerson rosterPersonOf(const PersonReport& report);

// The roster as a table of the columns 序号, 文件夹, 姓名, 性别, 民族, 出生, 住址, 公民身份号码,
// 新文件名, 结果, 原因; 序号 counts from 1, every other cell is text.
Table rosterTable(const Roster& roster);

// Writes the roster at `path`, atomically and readable by its owner alone (it is ID data);
// a file there is replaced only when `existing` says so.
TableWrite writeRosterFile(const Text& path, const Roster& roster, TableFormat format,
                           ExistingTable existing = ExistingTable::replace);

}  // namespace idr
