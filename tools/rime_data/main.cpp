// tolvane_rime_data_tool TABLE ID NAME OUTPUT: writes ID.dict.yaml and ID.schema.yaml into OUTPUT
// from a built-in table file.

#include <cstdio>
#include <exception>
#include <fstream>
#include <vector>

#include "core/table/settings/atomic_file_write.h"
#include "tools/rime_data/rime_schema_writer.h"

namespace {

// Turns a false result into an exception, so that main reports a failed write through the same
// handler as its other errors.
void Write(const std::filesystem::path& path, const std::string& text) {
  if (!tolvane::core::WriteFileAtomically(path, text)) {
    throw std::runtime_error("Cannot write " + path.string());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s TABLE ID NAME OUTPUT\n", argv[0]);
    return 2;
  }
  try {
    // Rows are collected in the order the reader delivers them, and the dictionary keeps that
    // order.
    std::vector<tolvane::core::LexiconRow> rows;
    tolvane::core::ReadLexiconFile(
        argv[1], [&](tolvane::core::LexiconRow row) { rows.push_back(std::move(row)); }, u"+",
        u"-");
    tolvane::tools::RimeTableSchema schema{argv[2], argv[3],
                                           "由内置码表的开放数据生成（五笔86编码）。"};
    std::size_t skipped = 0;
    std::filesystem::path output = argv[4];
    std::filesystem::create_directories(output);
    // Both files come from the same `schema`, so the ids inside them match their names. The
    // dictionary goes first: if writing it fails, no schema is written. This call also sets
    // `skipped`, which is read afterwards.
    Write(output / (schema.id + ".dict.yaml"), FormatRimeDictionary(schema, rows, skipped));
    Write(output / (schema.id + ".schema.yaml"), FormatRimeTableSchema(schema));
    // Left-out rows are only reported; the exit code stays 0.
    if (skipped > 0)
      std::fprintf(stderr, "%s: %zu rows left out\n", argv[2], skipped);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
