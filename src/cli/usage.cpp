/*
 * Puts CLI11's help and errors into the captions' words. prepareHelp installs CaptionFormatter,
 * which relabels CLI11's fixed words and then rewrites the finished help text line by line so that
 * headings end with a full-width colon. The validators return an empty string to accept a value
 * and a refusal in the captions' words otherwise, which CLI11 raises as a ValidationError.
 * usageErrorText maps any CLI11 error back to caption words by spotting fragments of CLI11's
 * English messages, so those matches hold only while the messages keep their wording.
 */
#include "cli/usage.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "cli/terminal_output.h"
#include "platform/files.h"
#include "workflow/captions.h"

namespace idr::cli {

namespace {

std::string utf8(const Text& text) {
  return toUtf8(text);
}

std::string filled(const Text& pattern, std::initializer_list<std::string> values) {
  std::vector<Text> texts;
  for (const std::string& value : values) texts.push_back(fromArgument(value));
  return utf8(captions::filled(pattern, texts));
}

// CLI11 ends its headings and its usage label with an ASCII colon; Chinese takes a full-width one.
class CaptionFormatter : public CLI::Formatter {
 public:
  CaptionFormatter() {
    label("Usage", utf8(captions::cliUsage()));
    label("OPTIONS", utf8(captions::cliOptionsBadge()));
    label("SUBCOMMAND", utf8(captions::cliCommand()));
    label("SUBCOMMANDS", utf8(captions::cliCommands()));
    label("Positionals", utf8(captions::cliArguments()));
    label("REQUIRED", utf8(captions::cliRequired()));
    label("Needs", utf8(captions::cliNeeds()));
    label("TEXT", utf8(captions::cliTextValue()));
    label("INT", utf8(captions::cliNumberValue()));
  }

  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override {
    std::string help = CLI::Formatter::make_help(app, std::move(name), mode);
    const std::string usage = utf8(captions::cliUsage()) + ":";
    std::string out;
    std::size_t start = 0;
    // Walks the help one LF-separated line at a time; a last line without an LF stays without one.
    while (start < help.size()) {
      std::size_t end = help.find('\n', start);
      if (end == std::string::npos) end = help.size();
      std::string_view line(help.data() + start, end - start);
      // A heading: a line of its own that ends in a colon.
      if (line.starts_with(usage)) {
        // The usage line keeps its text after the label: the ASCII colon and the one character
        // after it are dropped, and the full-width colon takes their place.
        out += utf8(captions::cliUsage()) + utf8(captions::fullWidthColon());
        out.append(line.substr(usage.size() + 1));
      } else if (line.ends_with(":") && !line.starts_with(" ")) {
        // Only an unindented line ending in ':' counts as a heading; indented option lines keep
        // their colon.
        out.append(line.substr(0, line.size() - 1));
        out += utf8(captions::fullWidthColon());
      } else {
        out.append(line);
      }
      if (end < help.size()) out += '\n';
      start = end + 1;
    }
    return out;
  }
};

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// What follows `marker` in `message`, up to `end` (or the end of the message).
std::string after(const std::string& message, std::string_view marker, std::string_view end = {}) {
  // A missing marker gives an empty string; an end that is empty or not found takes the rest, so
  // after("x = 5", " = ") is "5".
  const std::size_t at = message.find(marker);
  if (at == std::string::npos) return {};
  const std::size_t from = at + marker.size();
  const std::size_t to = end.empty() ? std::string::npos : message.find(end, from);
  return message.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The option an error names before its first ": " (CLI11's "NAME: detail").
std::string named(const std::string& message) {
  // Without ": ", find gives npos and the whole message comes back.
  return message.substr(0, message.find(": "));
}

// The pieces of CLI11's own English messages that tell its errors apart; never shown.
constexpr std::string_view kNoCommand = "A subcommand";
constexpr std::string_view kIsRequired = " is required";      // not shown
constexpr std::string_view kNotExpected = " not expected: ";  // not shown
constexpr std::string_view kRequires = " requires ";
constexpr std::string_view kNotConverted = "Could not convert: ";  // not shown
constexpr std::string_view kAtMost = "At Most";                    // not shown
constexpr std::string_view kFlagValue = "flag override";           // not shown
constexpr std::string_view kExpected = "Expected ";
constexpr std::string_view kArgumentsTo = " arguments to ";  // not shown

std::string errorWords(const CLI::Error& error) {
  const std::string message = error.what();
  const std::string kind = error.get_name();
  // A missing option's message is its name followed by " is required", so the text before the last
  // such phrase is the name.
  if (kind == "RequiredError") {
    if (message.starts_with(kNoCommand)) return utf8(captions::cliNoCommand());
    return filled(captions::cliMissing(), {message.substr(0, message.rfind(kIsRequired))});
  }
  // CLI11 names some errors after the command they came from: the words tell them apart.
  if (message.find(kNotExpected) != std::string::npos)
    return filled(captions::cliUnexpected(), {after(message, kNotExpected)});
  if (kind == "RequiresError") {
    const std::size_t at = message.find(kRequires);
    if (at != std::string::npos) {
      return filled(captions::cliNeedsOther(),
                    {message.substr(0, at), message.substr(at + kRequires.size())});
    }
  }
  // Our own checks give their reason in the captions' words after the option's name.
  if (kind == "ValidationError")
    return named(message) + utf8(captions::fullWidthColon()) + after(message, ": ");
  // For "Could not convert: NAME = VALUE", the name runs up to " = " and the value follows it.
  if (kind == "ConversionError" && message.starts_with(kNotConverted)) {
    return filled(captions::cliNotANumber(),
                  {after(message, kNotConverted, " = "), after(message, " = ")});
  }
  // These are tried in order: too many values, a value given to a flag, a count message naming the
  // option between " arguments to " and ",", and otherwise the name before ": ".
  if (kind == "ArgumentMismatch") {
    if (message.find(kAtMost) != std::string::npos)
      return filled(captions::cliTooManyValues(), {named(message)});
    if (message.find(kFlagValue) != std::string::npos)
      return filled(captions::cliFlagValue(), {message.substr(0, message.find(' '))});
    if (message.starts_with(kExpected))
      return filled(captions::cliValueMissing(), {after(message, kArgumentsTo, ",")});
    return filled(captions::cliValueMissing(), {named(message)});
  }
  return utf8(captions::cliBadCommandLine());
}

}  // namespace

void prepareHelp(CLI::App& app) {
  app.name("idcard-renamer");
  app.formatter(std::make_shared<CaptionFormatter>());
  // Option defaults apply to options added after this call, so it has to come before the commands'
  // options are defined.
  app.option_defaults()->group(utf8(captions::cliOptions()));
  app.set_help_flag("-h,--help", utf8(captions::cliHelpFlag()));
  app.footer(utf8(captions::cliHelpFooter()));
}

CLI::Validator oneOf(const std::vector<std::string>& choices, bool ignoreCase) {
  std::string list;
  for (const std::string& choice : choices)
    list += (list.empty() ? "" : utf8(captions::listSeparator())) + choice;
  // The choices and the joined list are captured by value, so the validator stays valid after the
  // vector is gone; the trailing "" leaves the validator's description empty.
  return {[choices, ignoreCase, list](std::string& value) -> std::string {
            const auto same = [&](const std::string& choice) {
              return ignoreCase ? lowered(choice) == lowered(value) : choice == value;
            };
            if (std::any_of(choices.begin(), choices.end(), same)) return {};
            return filled(captions::cliNotAllowed(), {value, list});
          },
          ""};
}

CLI::Validator inRange(int low, int high) {
  return {[low, high](std::string& value) -> std::string {
            // stoi must consume the whole value: "12abc" stops after 2 of 5 characters and is
            // refused, and a value too large for int throws out_of_range and gets the same
            // not-a-number refusal.
            int number = 0;
            try {
              std::size_t used = 0;
              number = std::stoi(value, &used);
              if (used != value.size()) return filled(captions::cliValueNotANumber(), {value});
            } catch (const std::exception&) {
              return filled(captions::cliValueNotANumber(), {value});
            }
            if (number >= low && number <= high) return {};
            return filled(captions::cliOutOfRange(),
                          {value, std::to_string(low), std::to_string(high)});
          },
          ""};
}

// The first choice gets the opening brace and every later one the caption separator.
std::string choiceList(const std::vector<std::string>& choices) {
  std::string list;
  for (const std::string& choice : choices)
    list += (list.empty() ? std::string("{") : utf8(captions::listSeparator())) + choice;
  return list + "}";
}

CLI::Validator existingFile() {
  return {[](std::string& value) -> std::string {
            // A value that is not exact UTF-8 and a path that is missing, a folder or anything but
            // a regular file all get the same refusal.
            const std::optional<Text> path = pathArgument(value);
            if (path && fileKind(*path) == FileKind::regular) return {};
            return filled(captions::cliNoSuchFileToRead(), {value});
          },
          ""};
}

std::string usageErrorText(const CLI::Error& error, const std::string& command) {
  return utf8(captions::cliErrorPrefix()) + errorWords(error) +
         filled(captions::cliUsageHint(), {command}) + "\n";
}

}  // namespace idr::cli
