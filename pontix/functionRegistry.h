#pragma once
// The registry of worksheet functions. Each function describes itself from its
// own parameter types, so the texts registered with the host always match it.

#include <boost/unordered_map.hpp>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "pontix/addinInitialiser.h"
#include "pontix/hostInterface.h"
#include "pontix/visibility.h"
#include "pontix/xlOperand.h"

PONTIX_HIDDEN_BEGIN
namespace pontix::v0_1_0 {

// A range of numbers passed to a worksheet function: the host's pointer to the
// argument's values, passed by value exactly as that pointer.
struct DataRange {
  const xlOper4* value;

  const xlOper4& operator*() const noexcept { return *value; }
  const xlOper4* operator->() const noexcept { return value; }
};
static_assert(sizeof(DataRange) == sizeof(void*) && std::is_trivially_copyable_v<DataRange>,
              "a DataRange travels as the host's record pointer");

// What the host is told about one parameter type: its letter in the type
// text, the type name shown as the argument name, and its help text. A
// parameter type without a row here does not compile.
template <class T>
struct ArgumentTraits;

template <>
struct ArgumentTraits<const char*> {
  static constexpr char letter = 'C';
  static constexpr const char* typeName = "const char*";
  static constexpr const char* help = "String";
};

template <>
struct ArgumentTraits<DataRange> {
  static constexpr char letter = 'P';
  static constexpr const char* typeName = "DataRange";
  static constexpr const char* help = "Cell range of numbers";
};

template <>
struct ArgumentTraits<std::int32_t> {
  static constexpr char letter = 'J';
  static constexpr const char* typeName = "int32_t";
  static constexpr const char* help = "Signed Integer";
};

template <>
struct ArgumentTraits<double> {
  static constexpr char letter = 'B';
  static constexpr const char* typeName = "double";
  static constexpr const char* help = "Number";
};

// Values only, like DataRange: the kit reads no references.
template <>
struct ArgumentTraits<const xlOperand*> {
  static constexpr char letter = 'P';
  static constexpr const char* typeName = "const xlOperand*";
  static constexpr const char* help = "Cell or Cell Range";
};

// One registry entry: everything the host's registration needs.
struct FunctionInfo {
  std::string name;
  std::string typeText;  // '$' after the letters: the host may call it on any thread
  std::string description;
  std::string argumentTypes;  // the parameters' type names, joined by ", "
  std::vector<std::string> argumentHelp;
  // Registered as the argument names: the function's own names, joined by
  // ",", or else argumentTypes.
  std::string argumentNames;
};

// Where the host may calculate a function: on its calculation thread only, or
// on all of its threads at once; a function for any thread writes nothing shared.
enum class Threading { calculationThread, anyThread };

// One parameter as the function wizard shows it. There is no default, so a
// list shorter than the function's parameters does not compile.
struct Argument {
  constexpr Argument(const char* argumentName, const char* argumentHelp) noexcept
      : name(argumentName), help(argumentHelp) {}
  const char* name;
  const char* help;
};

// The type text of a worksheet function with these parameters: "P" for the
// result, then one letter per parameter.
template <class... Parameters>
inline constexpr char typeTextOf[] = {'P', ArgumentTraits<Parameters>::letter..., '\0'};

// The entry of a function of these parameter types.
template <class... Parameters>
FunctionInfo describeFunction(std::string name, std::string description) {
  FunctionInfo info;
  info.name = std::move(name);
  info.typeText = typeTextOf<Parameters...>;
  info.description = std::move(description);
  for (const char* typeName : {static_cast<const char*>(nullptr), ArgumentTraits<Parameters>::typeName...}) {
    if (typeName == nullptr) {
      continue;
    }
    if (!info.argumentTypes.empty()) {
      info.argumentTypes += ", ";
    }
    info.argumentTypes += typeName;
  }
  info.argumentHelp = {ArgumentTraits<Parameters>::help...};
  info.argumentNames = info.argumentTypes;
  return info;
}

// The entry of this function. Every worksheet function returns the pointer to
// the thread's result slot.
template <class Result, class... Parameters>
FunctionInfo describeFunction(std::string name, Result* (PONTIX_CALLBACK*)(Parameters...), std::string description) {
  static_assert(std::is_base_of_v<XLOPER, std::remove_cv_t<Result>>,
                "a worksheet function returns a pointer to a value record");
  return describeFunction<Parameters...>(std::move(name), std::move(description));
}

// The entry of this function with a name and a help text for each parameter,
// in parameter order, and the threads it may run on.
template <class Result, class... Parameters>
FunctionInfo describeFunction(std::string name, Result* (PONTIX_CALLBACK* function)(Parameters...),
                              std::string description, const Argument (&arguments)[sizeof...(Parameters)],
                              Threading threading) {
  FunctionInfo info = describeFunction(std::move(name), function, std::move(description));
  if (threading == Threading::anyThread) {
    info.typeText += '$';
  }
  info.argumentNames.clear();
  info.argumentHelp.clear();
  for (std::size_t k = 0; k < sizeof...(Parameters); ++k) {
    if (k > 0) {
      info.argumentNames += ',';
    }
    info.argumentNames += arguments[k].name;
    info.argumentHelp.emplace_back(arguments[k].help);
  }
  return info;
}

// The one registry of the process, keyed by the function's exported name.
// Created on first use and never destroyed.
class FunctionRegistry {
 public:
  using Map = boost::unordered_map<std::string, FunctionInfo>;

  static FunctionRegistry& instance();

  // Finds or creates the entry of key; its texts and help list become info's.
  void enter(const std::string& key, FunctionInfo info);

  Map::const_iterator begin() const { return entries_.begin(); }
  Map::const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  // The entry of key, or null.
  const FunctionInfo* find(const std::string& key) const;

  FunctionRegistry(const FunctionRegistry&) = delete;
  FunctionRegistry& operator=(const FunctionRegistry&) = delete;

 private:
  FunctionRegistry() = default;
  Map entries_;
};

// Makes sure the add-in is initialised (see initialiseAddin), then enters the
// function under its name. One static object per worksheet function:
//   static const FunctionRegistrar registrar("X_Brantel", &X_Brantel, "");
// or, with the function wizard's texts and the threads it may run on,
//   static const FunctionRegistrar registrar("X_Sum", &X_Sum, "Adds two numbers",
//                                            {{"a", "The first"}, {"b", "The second"}}, Threading::anyThread);
class FunctionRegistrar {
 public:
  template <class Result, class... Parameters>
  FunctionRegistrar(const char* name, Result* (PONTIX_CALLBACK* function)(Parameters...), const char* description) {
    initialiseAddin();
    FunctionRegistry::instance().enter(name, describeFunction(name, function, description));
  }

  template <class Result, class... Parameters>
  FunctionRegistrar(const char* name, Result* (PONTIX_CALLBACK* function)(Parameters...), const char* description,
                    const Argument (&arguments)[sizeof...(Parameters)], Threading threading) {
    initialiseAddin();
    FunctionRegistry::instance().enter(name, describeFunction(name, function, description, arguments, threading));
  }
};

}  // namespace pontix::v0_1_0
PONTIX_HIDDEN_END
