#include "frontend/session/native_output_context.h"

#include <random>

#include "frontend/session/native_output_clock.h"

namespace tolvane::frontend {

core::OutputContext TLNativeOutputContext() {
  core::OutputContext context;
  // The engine lives in the function object: a copy of the context draws on its own.
  context.random = [engine = std::minstd_rand(std::random_device{}())](
                       std::size_t count) mutable -> std::size_t {
    if (count == 0) {
      return 0;
    }
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(engine);
  };
  context.clock = TLNativeOutputClock;
  return context;
}

}  // namespace tolvane::frontend
