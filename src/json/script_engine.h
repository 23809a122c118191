#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "json/script_error_info.h"
#include "text/text.h"

struct duk_hthread;

namespace idr {

class EngineMemory;

// One JavaScript heap (Duktape) with a memory cap. It runs nothing but the code it is given: no
// host function is exposed to scripts. Code and results cross the boundary converted between
// texts (GB 18030) and UTF-8; a lone surrogate, which is no character, comes back as "?".
//
// Every call is protected: a script error makes that call fail, records the error (never
// cleared by later successes) and leaves the engine usable. Not thread-safe; one thread uses an
// engine at a time.
class ScriptEngine {
 public:
  // Null when the heap cannot be created (for example within a tiny memory limit).
  static std::shared_ptr<ScriptEngine> create(std::size_t memoryLimit);
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // Runs a block of code at global scope; its functions and var declarations stay.
  bool addCode(const Text& code);
  // The same with code compiled beforehand by compile(): loading skips the parser, which is
  // most of the cost of a script that every engine runs.
  bool addCompiledCode(const std::string& compiled);
  // Sets the global variable to the value of a JSON text read by the engine's JSON decoder.
  // False, with nothing changed and no error recorded, when the text is not JSON.
  bool assignJsonValue(const Text& variable, const Text& json);
  // Compiled program code for addCompiledCode in any engine of this process, or empty when the
  // code does not compile.
  static std::string compile(const Text& code);
  // Evaluates at global scope; declarations stay, the value of the last expression is given
  // back as asked. A failed call or a value that does not convert gives empty text, 0, false.
  bool run(const Text& code);           // value discarded; true when the code ran
  Text evalText(const Text& code);      // undefined and null give empty text
  double evalNumber(const Text& code);  // undefined, null and non-numeric values give 0
  bool evalBoolean(const Text& code);   // see ScriptEngine::Kind::Boolean in the .cpp
  const ScriptErrorInfo& lastError() const { return lastError_; }

  std::size_t memoryInUse() const;
  // How many calls the engine has run: unchanged means nothing has touched it in between.
  unsigned long long callsRun() const { return callsRun_; }

 private:
  enum class Kind { Discard, Text, Number, Boolean };
  struct Result {
    bool ok = false;
    std::string utf8;
    double number = 0;
    bool boolean = false;
  };

  ScriptEngine(duk_hthread* context, std::unique_ptr<EngineMemory> memory);
  Result evaluate(const Text& code, Kind kind);
  void recordError(const Text& code);

  std::unique_ptr<EngineMemory> memory_;  // outlives the heap, which allocates from it
  duk_hthread* context_ = nullptr;
  ScriptErrorInfo lastError_;
  unsigned long long callsRun_ = 0;
};

}  // namespace idr
