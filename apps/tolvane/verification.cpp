/*
 * Checks a bundle by loading what it ships and turning the outcome into an exit status.
 * VerifyController and VerifyResources both go through loadDefaultSchema, so an unusable default
 * dictionary ends either one before its own checks begin. Exceptions derived from std::exception
 * that reading or preparing raises become null, empty text or a failure status here. The default
 * schema and the prepared sentence data stay in file-level pointers after the check returns.
 */
#include "apps/tolvane/verification.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "apps/tolvane/command_line.h"
#include "catalog/library/lexicon_collation.h"
#include "catalog/library/native_schema_library.h"
#include "catalog/settings/property_list_file.h"
#include "core/sentence/runtime_sentence_decoder.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "frontend/controller/input_controller.h"
#include "frontend/urls/install_receipt.h"
#include "platform/property_list.h"

namespace tolvane::app {
namespace fs = std::filesystem;
namespace {

// The built-in "桐码单字", loaded by both checks.
std::shared_ptr<const core::SchemaLexicon> TLDefaultSchema;
// The built-in sentence data, prepared by the resource check.
std::shared_ptr<const core::RuntimeSentenceDecoder::PreparedLexicon> TLSentencePrepared;

// A built-in schema with at least one code, or null.
std::shared_ptr<const core::SchemaLexicon> loadBuiltin(const fs::path& resources,
                                                       const std::string& name) {
  // An exception from the loader and a table without codes both end as null, so callers have one
  // failure to test.
  try {
    auto schema = std::make_shared<const core::SchemaLexicon>(
        core::LoadSchemaLexicon(resources / "Tables" / name, catalog::TLLexiconCollation()));
    return schema->lexicon.CodeCount() > 0 ? schema : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool loadDefaultSchema(const fs::path& resources) {
  // The first listed name is the default, so the list must not be empty. Once this function
  // returns true the pointer is non-null, which VerifyResources relies on for its code count.
  TLDefaultSchema = loadBuiltin(resources, catalog::TLBuiltinNativeSchemas().front());
  if (TLDefaultSchema)
    return true;
  std::fputs("Tolvane: cannot load bundled dictionary\n", stderr);
  return false;
}

// The unqualified name of the controller class, as the type system knows it.
std::string controllerClassName() {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so the owner releases it with std::free, not
  // delete.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(typeid(frontend::TolvaneInputController).name(), nullptr, nullptr,
                          &status),
      std::free);
  if (status != 0 || !name)
    return {};
  const std::string qualified = name.get();
  // Keeps what follows the last "::": in "tolvane::frontend::TolvaneInputController" that is at
  // 17, so the name starts at 19.
  const auto colon = qualified.rfind("::");
  return colon == std::string::npos ? qualified : qualified.substr(colon + 2);
}

std::string declaredControllerClass(const fs::path& resources) {
  try {
    // Info.plist is looked up beside the resource folder: "X/Resources" gives "X/Info.plist". A
    // trailing slash would make parent_path() drop only the slash.
    const platform::PropertyValue info =
        catalog::ReadPropertyListFile(resources.parent_path() / "Info.plist");
    if (const platform::PropertyValue* value = info.Find("InputMethodServerDelegateClass"))
      if (const std::string* text = value->Get<std::string>())
        return *text;
  } catch (const std::exception&) {
  }
  return {};
}

}  // namespace

int VerifyController(const fs::path& resources) {
  if (!loadDefaultSchema(resources))
    return kExitBuiltinFailure;
  constexpr bool derives =
      std::is_base_of_v<platform::InputController, frontend::TolvaneInputController>;
  const std::string name = controllerClassName();
  // Failed lookups give empty names, and the literal comparison rejects those, so two empty names
  // cannot pass as a match.
  if (!derives || name != "TolvaneInputController" || declaredControllerClass(resources) != name)
    return kExitControllerMismatch;
  std::fputs(
      "InputMethodKit controller and bundle declaration verified (no service registration)\n",
      stdout);
  return kExitSuccess;
}

int VerifyResources(const fs::path& resources) {
  if (!loadDefaultSchema(resources))
    return kExitBuiltinFailure;
  for (const std::string& name : catalog::TLBuiltinNativeSchemas())
    if (!loadBuiltin(resources, name))
      return kExitResourcesFailed;
  const std::shared_ptr<const core::SchemaLexicon> sentence = loadBuiltin(resources, "桐整句");
  if (!sentence)
    return kExitResourcesFailed;
  const fs::path model = resources / frontend::kModelFile;
  std::error_code missing;
  // With the error_code overload a failed lookup yields false instead of throwing, and the model
  // then counts as absent.
  if (fs::exists(model, missing)) {
    try {
      TLSentencePrepared = core::RuntimeSentenceDecoder::Prepare(
          sentence, nullptr, core::RuntimeSentenceSettings{}, model);
    } catch (const std::exception&) {
      return kExitResourcesFailed;
    }
  }
  std::printf("Six bundled schemas verified; default: %u codes\n",
              static_cast<unsigned>(TLDefaultSchema->lexicon.CodeCount()));
  return kExitSuccess;
}

}  // namespace tolvane::app
