#pragma once

#include <vector>

#include "recognition/read_problem.h"
#include "text/text.h"
#include "workflow/run_options.h"

namespace idr {

// The identity-card pictures among a run's rows, top row first, each file once however often
// it is listed (a folder listed twice, or reached through a link): a person is one file, not
// one row, so no folder is compared with itself.
std::vector<Text> distinctCards(const std::vector<Text>& rows, const RunOptions& options);

// One person of a run: a card to read, or a folder the run cannot take a card from.
struct RunPerson {
  Text card;            // the card picture, or where it would be in the person's folder
  ReadProblem skipped;  // none for a card to read; else why the folder gives none
};

// Every person of a run, in the order of the rows: each card once, each folder with a portrait
// and no card to read (none at all, one in another format, one that is a link or no file), and
// at the end each folder the listing could not open (options.unopenedFolders). A clerk who
// counts the folders finds each of them in the run.
std::vector<RunPerson> runPersons(const std::vector<Text>& rows, const RunOptions& options);

}  // namespace idr
