// An install receipt from outside bytes, as the maintenance tool and the input method read it:
// the property-list reader either refuses the bytes with its own error or gives a value that
// writes back to an equal value; the tool reads the file as JSON or refuses it the same way; and
// the input method's data root and model stay absolute paths whatever the receipts hold.

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "frontend/urls/install_receipt.h"
#include "fuzz/fuzz_input.h"
#include "maintenance/tool/transaction.h"
#include "platform/property_list.h"

namespace {

namespace fs = std::filesystem;
namespace fuzz = tolvane::core::fuzz;
namespace platform = tolvane::platform;

void CheckPropertyList(std::string_view bytes) {
  platform::PropertyValue value;
  try {
    value = platform::ParsePropertyList(bytes);
  } catch (const std::exception& refusal) {
    fuzz::CheckRefusal(refusal, {"Invalid property list"});
    return;
  }
  fuzz::Check(platform::ParsePropertyList(platform::SerializePropertyList(value)) == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFolder scratch;
  static const bool home = [] {
    ::unsetenv(tolvane::frontend::kTestConfigVariable);
    for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME"})
      ::unsetenv(name);  // the receipts and the data root under the scratch home
    return ::setenv("HOME", scratch.path().c_str(), 1) == 0;
  }();
  fuzz::Check(home);
  std::span<const std::uint8_t> input(data, size);
  const bool sentence = fuzz::TakeByte(input) & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());
  CheckPropertyList(bytes);

  scratch.clear();
  const fs::path receipt =
      scratch.write(tolvane::frontend::TLInstallReceiptFolder().lexically_relative(scratch.path()) /
                        (sentence ? "sentence.plist" : "base.plist"),
                    bytes);
  try {
    const tolvane::maintenance::Json value = tolvane::maintenance::ReadPlist(receipt.string());
    (void)value.dump();
  } catch (const std::runtime_error&) {
  }
  tolvane::frontend::TLInstallReceipt(sentence ? "sentence" : "base");
  fuzz::Check(tolvane::frontend::TLActiveDataRoot().is_absolute());
  fuzz::Check(tolvane::frontend::TLActiveModel(scratch.path() / "Resources").is_absolute());
  return 0;
}
