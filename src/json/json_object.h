#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "json/script_error_info.h"
#include "text/text.h"

namespace idr {

class ScriptEngine;

// A JSON document held in its own script engine. Every operation builds a short statement from
// the document variable and a path expression ("words_result[0].words") and has the engine
// evaluate it; failures are silent and give empty text, 0 or false.
//
// Copies share one engine (and so one document) until one of them parses again: parsing always
// starts a new engine for the object that parses.
class JsonObject {
 public:
  // Each engine may hold at most this much memory; a statement that needs more fails.
  static constexpr std::size_t kDefaultMemoryLimit = std::size_t{64} << 20;

  JsonObject();
  // An engine that cannot be created within the limit leaves the object without one: every
  // operation then fails quietly.
  explicit JsonObject(std::size_t engineMemoryLimit);
  JsonObject(const JsonObject& other) = default;  // shares the engine
  JsonObject& operator=(const JsonObject& other) = default;
  JsonObject(JsonObject&& other) noexcept = default;
  JsonObject& operator=(JsonObject&& other) noexcept = default;

  // The operations in their fixed slot order.
  virtual ~JsonObject();
  virtual JsonObject copy() const;
  virtual void initEngine();
  virtual bool parse(const Text& text, bool asIs = false, ScriptErrorInfo* errorInfo = nullptr);
  virtual bool clear();
  virtual Text toText();
  virtual bool setValue(const Text& path = {}, const Text& value = {}, bool valueIsJson = false);
  virtual bool assignJson(const Text& path = {}, const Text& value = {});
  virtual bool resolvePath(Text& path);
  virtual bool exists(const Text& path = {});
  virtual std::int32_t valueType(const Text& path = {});
  virtual Text getText(const Text& path = {}, bool asJson = false);
  virtual std::int32_t memberNames(std::vector<Text>& names, const Text& path = {});
  virtual std::int32_t arraySize(const Text& path = {});
  virtual JsonObject getObject(const Text& path = {});
  virtual bool addArrayItem(const Text& value = {}, const Text& path = {}, bool valueIsJson = false,
                            bool atFront = false);
  virtual JsonObject getArrayObject(std::int32_t index = 0, const Text& path = {});
  virtual Text getArrayText(std::int32_t index = 0, const Text& path = {}, bool asJson = false);
  virtual bool setArrayItem(std::int32_t index = 0, const Text& path = {}, const Text& value = {},
                            bool valueIsJson = false);
  virtual bool removeArrayItem(std::int32_t index = 0, const Text& path = {});
  virtual bool removeMember(const Text& path = {});
  virtual bool setNumber(const Text& path = {}, double number = 0);
  virtual double getNumber(const Text& path = {});
  virtual Text getJsonText(const Text& path = {});
  virtual std::shared_ptr<ScriptEngine> getEngine();
  virtual std::int32_t leafValues(std::vector<Text>& values, const Text& path = {},
                                  bool recursive = false);

  // The global script variable that holds the document.
  const Text& name() const { return variableName; }

 private:
  bool holdsFreshEngine() const;
  // A copy of the path completed by resolvePath.
  Text completedPath(const Text& path);
  // Statements on the engine; without one they give nothing, empty text, false or 0.
  void run(const Text& code);
  bool evalBoolean(const Text& code);
  Text evalText(const Text& code);
  double evalNumber(const Text& code);

  Text variableName;
  std::shared_ptr<ScriptEngine> scriptEngine;
  std::size_t memoryLimit = kDefaultMemoryLimit;
  unsigned long long freshEngineCalls = 0;  // the engine's call count right after initEngine
  // The class whose initEngine made the engine: inside the constructor that is always
  // JsonObject, whatever a derived class overrides.
  const std::type_info* freshEngineMaker = nullptr;
};

}  // namespace idr
