#pragma once

// The built-in tables of the application bundle, written under its resource folder:
//   Tables/<schema>/<schema>.txt   the table ("code text" lines, candidates in their order)
//   Tables/<schema>/构词.txt        each character's full code for building word codes
//   Tables/<schema>/<schema>.注释   each character's readings
//   拼音反查码表/拼音.txt            the pinyin reverse-lookup table
// Every schema is filled from one open Wubi 86 table; "桐码单字", "桐码字词", "桐字-繁体优先" and
// "桐整句" therefore hold Wubi 86 codes until the user puts their own tables in.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace tolvane::tools {

// The built-in native schemas, in the order of the schema list.
inline constexpr std::array<std::u16string_view, 6> kBuiltinSchemas{
    u"桐码单字", u"桐码字词", u"五笔86", u"桐字-繁体优先", u"桐整句", u"五笔86整句"};

struct BundleSources {
  std::filesystem::path shapeTable;  // a Wubi 86 table in the dictionary layout
  std::filesystem::path pinyinTable;
  std::filesystem::path unihanReadings;
  std::filesystem::path unihanVariants;
};

struct BundleReport {
  std::size_t sourceRows = 0;
  std::size_t pinyinRows = 0;
  std::size_t skippedRows = 0;  // rows the table form cannot express
};

// Writes every file above, replacing older ones. Errors of reading and writing propagate.
BundleReport WriteBundleTables(const BundleSources& sources,
                               const std::filesystem::path& resources);

}  // namespace tolvane::tools
