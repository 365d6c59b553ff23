// A management URL from outside bytes: parsing is a pure function that never throws; a schema
// request names a usable native schema, and spelling that schema back into its URL gives the
// same request.

#include <cstdint>
#include <string>

#include "frontend/urls/desktop_request.h"
#include "fuzz/fuzz_input.h"
#include "platform/text/utf8.h"

namespace {

namespace fuzz = tolvane::core::fuzz;
using namespace tolvane::frontend;

std::string SchemaURL(const std::string& action, const std::string& schema) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string url = std::string(kManagementScheme) + action + "/";
  const std::optional<std::u16string> text =
      tolvane::platform::DecodeStrictUtf8("native:" + schema);
  fuzz::Check(text.has_value());
  for (const char16_t unit : *text)
    for (int shift = 12; shift >= 0; shift -= 4)
      url += kHex[(unit >> shift) & 15];
  return url;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  if (const std::optional<std::string> action = TLDesktopActionForURL(url))
    fuzz::Check(TLDesktopRequestForURL(url) == DesktopRequest{*action, std::nullopt});
  const std::optional<DesktopRequest> request = TLDesktopRequestForURL(url);
  if (!request || !request->schema)
    return 0;
  const std::string& schema = *request->schema;
  fuzz::Check(TLIsSchemaAction(request->action));
  fuzz::Check(!schema.empty() && schema.front() != '.' && schema.find('/') == std::string::npos);
  fuzz::Check(TLDesktopRequestForURL(SchemaURL(request->action, schema)) == request);
  return 0;
}
