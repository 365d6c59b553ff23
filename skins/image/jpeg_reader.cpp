#include "skins/image/jpeg_reader.h"

#include <csetjmp>
#include <cstdio>
#include <exception>
#include <stdexcept>

// Needs FILE and size_t from <cstdio> first.
#include <jpeglib.h>

namespace tolvane::skin {
namespace {

// A progressive file may carry many scans over the same pixels; real pictures have a dozen.
constexpr int kMaxScans = 256;
// Working memory of the decoder (coefficients of a progressive 8192 x 8192 picture fit).
constexpr long kMaxDecoderBytes = 512L * 1024 * 1024;

// libjpeg reports fatal errors by calling error_exit, which must not return: it jumps back.
struct ErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

void quiet(j_common_ptr, int) {}

void limitScans(j_common_ptr info) {
  if (info->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
    jumpBack(info);
  }
}

// Everything the decoding frame changes lives here, outside the frame that calls setjmp, so a
// jump back leaves it in a defined state.
struct JpegRun {
  jpeg_decompress_struct info{};
  ErrorJump error{};
  jpeg_progress_mgr progress{};
  JpegPicture picture;
  bool refused = false;  // `accept` threw; rethrown once libjpeg is released
  std::exception_ptr refusal;
};

// Answers false when libjpeg gave up. No object with a destructor is created in this frame.
bool decode(JpegRun& run, bool headerOnly,
            const std::function<void(std::uint32_t, std::uint32_t)>& accept) {
  if (setjmp(run.error.jump) != 0)
    return false;
  jpeg_read_header(&run.info, TRUE);
  run.picture.width = run.info.image_width;
  run.picture.height = run.info.image_height;
  try {
    accept(run.picture.width, run.picture.height);
  } catch (...) {
    run.refused = true;
    run.refusal = std::current_exception();
    return false;
  }
  if (headerOnly)
    return true;
  run.info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&run.info);
  const std::size_t stride = std::size_t{run.picture.width} * 4;
  run.picture.rgba.resize(stride * run.picture.height);
  while (run.info.output_scanline < run.info.output_height) {
    JSAMPROW row = run.picture.rgba.data() + stride * run.info.output_scanline;
    jpeg_read_scanlines(&run.info, &row, 1);
  }
  jpeg_finish_decompress(&run.info);
  return true;
}

}  // namespace

bool looksLikeJpeg(const Bytes& bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

JpegPicture readJpeg(const Bytes& bytes, bool headerOnly,
                     const std::function<void(std::uint32_t, std::uint32_t)>& accept) {
  JpegRun run;
  run.info.err = jpeg_std_error(&run.error.manager);
  run.error.manager.error_exit = jumpBack;
  run.error.manager.emit_message = quiet;
  if (setjmp(run.error.jump) != 0) {
    jpeg_destroy_decompress(&run.info);
    throw std::runtime_error("Invalid SSF image");
  }
  jpeg_create_decompress(&run.info);
  run.info.mem->max_memory_to_use = kMaxDecoderBytes;
  run.progress.progress_monitor = limitScans;
  run.info.progress = &run.progress;
  jpeg_mem_src(&run.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  const bool decoded = decode(run, headerOnly, accept);
  jpeg_destroy_decompress(&run.info);
  if (run.refused)
    std::rethrow_exception(run.refusal);
  if (!decoded)
    throw std::runtime_error("Invalid SSF image");
  return std::move(run.picture);
}

}  // namespace tolvane::skin
