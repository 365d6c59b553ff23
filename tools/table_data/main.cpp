// Writes the bundle's built-in tables from open data.
// Usage: tolvane_table_data_tool SHAPE_TABLE PINYIN_TABLE UNIHAN_READINGS UNIHAN_VARIANTS RESOURCES

#include <exception>
#include <iostream>

#include "tools/table_data/bundle_tables.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: tolvane_table_data_tool SHAPE_TABLE PINYIN_TABLE UNIHAN_READINGS "
                 "UNIHAN_VARIANTS RESOURCES\n";
    return 64;
  }
  try {
    tolvane::tools::BundleReport report =
        tolvane::tools::WriteBundleTables({argv[1], argv[2], argv[3], argv[4]}, argv[5]);
    if (report.sourceRows == 0 || report.pinyinRows == 0) {
      std::cerr << "tolvane_table_data_tool: a source table has no rows\n";
      return 1;
    }
    if (report.skippedRows != 0) {
      std::cerr << "tolvane_table_data_tool: " << report.skippedRows
                << " rows cannot be written as table lines and were left out\n";
    }
  } catch (const std::exception& error) {
    std::cerr << "tolvane_table_data_tool: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
