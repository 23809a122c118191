#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace idr::cli {

// Gives `app` (and the commands added to it afterwards) help in the captions' words: the usage
// line with the program's name, the headings, the value kinds, the help flag and the footer.
void prepareHelp(CLI::App& app);

// Checks of an option's value whose refusals are in the captions' words.
CLI::Validator oneOf(const std::vector<std::string>& choices, bool ignoreCase = false);
CLI::Validator inRange(int low, int high);
CLI::Validator existingFile();
// The choices as the help shows an option's value: "{.jpg、.png、.bmp}".
std::string choiceList(const std::vector<std::string>& choices);

// A usage error in the captions' words, CLI11's own errors included; `command` names the
// command it came from ("idcard-renamer batch"), for the hint at its help.
std::string usageErrorText(const CLI::Error& error, const std::string& command);

}  // namespace idr::cli
