// A CPU back end of the inference library's shape built for another processor: it loads, and
// its score says this processor cannot run it.

extern "C" __attribute__((visibility("default"))) int ggml_backend_score() {
  return 0;
}
