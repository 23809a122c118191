#pragma once

// The generator's truth.tsv (make-cards.py writes one beside its pictures): what each picture
// shows, for the tests and the benchmark that check the offline engine against it.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace idr::synthetic {

// One picture: its file, level (clean, mild, hard, trap) and what is printed on it; `kind` says
// which trap it is ("card" for a real card front), `upsideDown` is "1" for a turned picture.
struct CardTruth {
  std::string file, level, number, name, kind, upsideDown, sex, ethnicity, birth, address;
};

// The rows of <folder>/truth.tsv after its header; none when the file is missing.
inline std::vector<CardTruth> readCardTruth(const std::string& folder) {
  std::ifstream in(folder + "/truth.tsv");
  std::vector<CardTruth> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    CardTruth t;
    for (std::string* field : {&t.file, &t.level, &t.number, &t.name, &t.kind, &t.upsideDown,
                               &t.sex, &t.ethnicity, &t.birth, &t.address})
      std::getline(fields, *field, '\t');
    rows.push_back(t);
  }
  return rows;
}

}  // namespace idr::synthetic
