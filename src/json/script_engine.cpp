#include "json/script_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <duktape.h>

#include "json/engine_memory.h"
#include "json/wide_members.h"
#include "text/encodings.h"

namespace idr {

namespace {

// Reached only by an error outside every protected call, which this wrapper never makes.
[[noreturn]] void fatalError(void*, const char* message) {
  std::fprintf(stderr, "script engine: fatal error: %s\n", message ? message : "");
  std::abort();
}

// Duktape hands strings out in CESU-8: a character outside the BMP is two encoded surrogates.
// Join such pairs into one UTF-8 sequence; a lone surrogate is no character and becomes "?".
std::string cesuToUtf8(std::string_view in) {
  if (in.find('\xED') == std::string_view::npos) return std::string(in);
  auto surrogateAt = [&](std::size_t i, unsigned char low, unsigned char high) {
    if (i + 2 >= in.size()) return false;
    const auto b1 = static_cast<unsigned char>(in[i + 1]);
    return static_cast<unsigned char>(in[i]) == 0xED && b1 >= low && b1 <= high;
  };
  auto value = [&](std::size_t i) {
    return ((static_cast<unsigned>(in[i]) & 0x0F) << 12) |
           ((static_cast<unsigned>(in[i + 1]) & 0x3F) << 6) |
           (static_cast<unsigned>(in[i + 2]) & 0x3F);
  };
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    if (surrogateAt(i, 0xA0, 0xAF) && surrogateAt(i + 3, 0xB0, 0xBF)) {
      const unsigned cp = 0x10000 + ((value(i) - 0xD800) << 10) + (value(i + 3) - 0xDC00);
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
      i += 6;
    } else if (surrogateAt(i, 0xA0, 0xBF)) {
      out += '?';
      i += 3;
    } else {
      out += in[i++];
    }
  }
  return out;
}

bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

Text fromEngine(std::string_view utf8) {
  return utf8ToText(Bytes(cesuToUtf8(utf8)));
}

struct EvalCall {
  const char* source;
  std::size_t length;
  int kind;
};

// Runs inside duk_safe_call, so every Duktape error lands in the caller's result code. No C++
// object with a destructor may be alive here: errors unwind by longjmp.
duk_ret_t evaluateProtected(duk_context* ctx, void* udata) {
  const auto* call = static_cast<const EvalCall*>(udata);
  duk_push_lstring(ctx, call->source, call->length);
  duk_push_string(ctx, "code");
  // Program code, not eval code: var declarations become lasting globals, as in a page script,
  // and the value of the last expression statement comes back.
  duk_compile(ctx, 0);
  duk_call(ctx, 0);
  return 1;
}

struct CompiledCall {
  const std::string* compiled;
};

duk_ret_t runCompiledProtected(duk_context* ctx, void* udata) {
  const std::string& compiled = *static_cast<const CompiledCall*>(udata)->compiled;
  void* buffer = duk_push_fixed_buffer(ctx, compiled.size());
  std::memcpy(buffer, compiled.data(), compiled.size());
  duk_load_function(ctx);
  duk_call(ctx, 0);
  return 1;
}

struct JsonAssignment {
  const char* variable;
  std::size_t variableLength;
  const char* json;
  std::size_t jsonLength;
};

duk_ret_t assignJsonProtected(duk_context* ctx, void* udata) {
  const auto* assignment = static_cast<const JsonAssignment*>(udata);
  duk_push_lstring(ctx, assignment->json, assignment->jsonLength);
  duk_json_decode(ctx, -1);
  duk_put_global_lstring(ctx, assignment->variable, assignment->variableLength);
  return 0;
}

struct CompileCall {
  const char* source;
  std::size_t length;
};

duk_ret_t compileProtected(duk_context* ctx, void* udata) {
  const auto* call = static_cast<const CompileCall*>(udata);
  duk_push_lstring(ctx, call->source, call->length);
  duk_push_string(ctx, "code");
  duk_compile(ctx, 0);
  duk_dump_function(ctx);
  return 1;
}

struct ErrorParts {
  int code;
  int line;
};

duk_ret_t describeErrorProtected(duk_context* ctx, void* udata) {
  auto* parts = static_cast<ErrorParts*>(udata);
  parts->code = duk_get_error_code(ctx, 0);
  if (parts->code == 0) parts->code = DUK_ERR_ERROR;  // a thrown value that is not an Error
  if (duk_is_object(ctx, 0)) {
    duk_get_prop_string(ctx, 0, "lineNumber");
    parts->line = duk_to_int(ctx, -1);
    duk_pop(ctx);
    duk_get_prop_string(ctx, 0, "name");
    duk_to_string(ctx, -1);
    duk_get_prop_string(ctx, 0, "message");
    duk_to_string(ctx, -1);
  } else {
    duk_push_string(ctx, "Error");
    duk_dup(ctx, 0);
    duk_to_string(ctx, -1);
  }
  return 2;
}

// The truth value of a statement's result: a boolean is itself, undefined and null are false,
// a number is true unless it is 0 or NaN, and any other value (the statement produced
// something) is true.
bool truthOf(duk_context* ctx) {
  switch (duk_get_type(ctx, -1)) {
    case DUK_TYPE_BOOLEAN:
      return duk_get_boolean(ctx, -1) != 0;
    case DUK_TYPE_UNDEFINED:
    case DUK_TYPE_NULL:
    case DUK_TYPE_NONE:
      return false;
    case DUK_TYPE_NUMBER: {
      const double n = duk_get_number(ctx, -1);
      return n != 0 && !std::isnan(n);
    }
    default:
      return true;
  }
}

duk_ret_t toTextProtected(duk_context* ctx, void*) {
  if (duk_is_null_or_undefined(ctx, -1)) {
    duk_push_string(ctx, "");
  } else {
    duk_to_string(ctx, -1);
  }
  return 1;
}

duk_ret_t toNumberProtected(duk_context* ctx, void*) {
  if (duk_is_null_or_undefined(ctx, -1)) {
    duk_push_number(ctx, 0);
  } else if (!duk_is_number(ctx, -1)) {
    const double n = duk_to_number(ctx, -1);
    duk_push_number(ctx, std::isnan(n) ? 0 : n);  // a value that is no number converts to 0
  }
  return 1;
}

// A line of the code (1-based), without its line break.
Text lineOf(const Text& code, int line) {
  if (line <= 0) return {};
  std::string_view rest = code.view();
  for (int i = 1; i < line; ++i) {
    const auto lf = rest.find('\n');
    if (lf == std::string_view::npos) return {};
    rest.remove_prefix(lf + 1);
  }
  rest = rest.substr(0, rest.find('\n'));
  if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
  return Text(rest);
}

}  // namespace

std::shared_ptr<ScriptEngine> ScriptEngine::create(std::size_t memoryLimit) {
  // A refused allocation makes Duktape collect garbage and then fail the statement that wanted
  // the memory; only the heap's creation itself can fail outright.
  auto memory = std::make_unique<EngineMemory>(memoryLimit);
  duk_context* context = duk_create_heap(EngineMemory::allocHook, EngineMemory::reallocHook,
                                         EngineMemory::freeHook, memory.get(), fatalError);
  if (context == nullptr) return nullptr;
  return std::shared_ptr<ScriptEngine>(new ScriptEngine(context, std::move(memory)));
}

ScriptEngine::ScriptEngine(duk_context* context, std::unique_ptr<EngineMemory> memory)
    : memory_(std::move(memory)), context_(context) {
}

ScriptEngine::~ScriptEngine() {
  duk_destroy_heap(context_);
}

std::size_t ScriptEngine::memoryInUse() const {
  return memory_->inUse();
}

ScriptEngine::Result ScriptEngine::evaluate(const Text& code, Kind kind) {
  Result result;
  ++callsRun_;
  duk_context* ctx = context_;
  // Room for the call's arguments and results; a refusal here is a failed call, not a crash.
  if (!duk_check_stack(ctx, 8)) return result;
  std::string source = std::move(textToUtf8(code)).str();
  if (!isAscii(source)) source = bracketWideMembers(source);
  EvalCall call{source.data(), source.size(), static_cast<int>(kind)};
  if (duk_safe_call(ctx, evaluateProtected, &call, 0, 1) != DUK_EXEC_SUCCESS) {
    recordError(code);
    duk_pop(ctx);
    return result;
  }
  switch (kind) {
    case Kind::Discard:
      result.ok = true;
      break;
    case Kind::Boolean:
      result.ok = true;
      result.boolean = truthOf(ctx);
      break;
    case Kind::Text:
      if (duk_safe_call(ctx, toTextProtected, nullptr, 1, 1) == DUK_EXEC_SUCCESS) {
        duk_size_t length = 0;
        const char* s = duk_get_lstring(ctx, -1, &length);
        result.utf8.assign(s, length);
        result.ok = true;
      } else {
        recordError(code);
      }
      break;
    case Kind::Number:
      if (duk_safe_call(ctx, toNumberProtected, nullptr, 1, 1) == DUK_EXEC_SUCCESS) {
        result.number = duk_get_number(ctx, -1);
        result.ok = true;
      } else {
        recordError(code);
      }
      break;
  }
  duk_pop(ctx);
  return result;
}

void ScriptEngine::recordError(const Text& code) {
  duk_context* ctx = context_;
  ScriptErrorInfo info;
  ErrorParts parts{DUK_ERR_ERROR, 0};
  duk_dup_top(ctx);
  if (duk_safe_call(ctx, describeErrorProtected, &parts, 1, 2) == DUK_EXEC_SUCCESS) {
    info.source = fromEngine(duk_get_string(ctx, -2));
    info.description = fromEngine(duk_get_string(ctx, -1));
  } else {
    info.source = "Error";
  }
  duk_pop_2(ctx);
  info.number = parts.code;
  info.line = parts.line;
  info.text = lineOf(code, parts.line);
  lastError_ = std::move(info);
}

bool ScriptEngine::addCode(const Text& code) {
  return evaluate(code, Kind::Discard).ok;
}

bool ScriptEngine::addCompiledCode(const std::string& compiled) {
  ++callsRun_;
  if (compiled.empty()) return false;
  duk_context* ctx = context_;
  if (!duk_check_stack(ctx, 8)) return false;
  CompiledCall call{&compiled};
  const bool ran = duk_safe_call(ctx, runCompiledProtected, &call, 0, 1) == DUK_EXEC_SUCCESS;
  if (!ran) recordError({});
  duk_pop(ctx);
  return ran;
}

bool ScriptEngine::assignJsonValue(const Text& variable, const Text& json) {
  ++callsRun_;
  duk_context* ctx = context_;
  if (!duk_check_stack(ctx, 8)) return false;
  const Bytes name = textToUtf8(variable);
  const Bytes source = textToUtf8(json);
  JsonAssignment assignment{name.data(), name.size(), source.data(), source.size()};
  const bool assigned =
      duk_safe_call(ctx, assignJsonProtected, &assignment, 0, 1) == DUK_EXEC_SUCCESS;
  duk_pop(ctx);
  return assigned;
}

std::string ScriptEngine::compile(const Text& code) {
  std::string compiled;
  duk_context* ctx = duk_create_heap(nullptr, nullptr, nullptr, nullptr, fatalError);
  if (ctx == nullptr) return compiled;
  const Bytes source = textToUtf8(code);
  CompileCall call{source.data(), source.size()};
  if (duk_safe_call(ctx, compileProtected, &call, 0, 1) == DUK_EXEC_SUCCESS) {
    duk_size_t size = 0;
    const void* data = duk_get_buffer_data(ctx, -1, &size);
    if (data != nullptr) compiled.assign(static_cast<const char*>(data), size);
  }
  duk_destroy_heap(ctx);
  return compiled;
}

bool ScriptEngine::run(const Text& code) {
  return evaluate(code, Kind::Discard).ok;
}

Text ScriptEngine::evalText(const Text& code) {
  Result result = evaluate(code, Kind::Text);
  return result.ok ? fromEngine(result.utf8) : Text();
}

double ScriptEngine::evalNumber(const Text& code) {
  return evaluate(code, Kind::Number).number;
}

bool ScriptEngine::evalBoolean(const Text& code) {
  return evaluate(code, Kind::Boolean).boolean;
}

}  // namespace idr
