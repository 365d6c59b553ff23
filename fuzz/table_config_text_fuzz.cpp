// Configuration text from outside bytes: parsing never fails and always gives every key once,
// the settings loaders take the pairs, and the serialised pairs parse back to the same pairs.

#include <cstdint>
#include <cstdlib>

#include "core/table/settings/config_codec.h"
#include "core/table/settings/config_defaults.h"
#include "core/table/settings/ordinary_settings.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvane::core;
  const ConfigPairs pairs = ParseConfigLines(fuzz::DecodeLines({data, size}));
  LoadOrdinarySettings(pairs, 0, u"+", u"-");
  const std::vector<std::uint8_t> serialised = SerializeConfig(pairs);
  if (ParseConfigLines(fuzz::DecodeLines(serialised)) != pairs)
    std::abort();
  return 0;
}
