#include "frontend/session/native_output_context.h"

#include <memory>
#include <random>

#include "frontend/session/native_output_clock.h"

namespace tolvane::frontend {

core::OutputContext TLNativeOutputContext() {
  auto engine = std::make_shared<std::minstd_rand>(std::random_device{}());
  core::OutputContext context;
  context.random = [engine](std::size_t count) -> std::size_t {
    if (count == 0) {
      return 0;
    }
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(*engine);
  };
  context.clock = TLNativeOutputClock;
  return context;
}

}  // namespace tolvane::frontend
