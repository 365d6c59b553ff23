#pragma once

// Menu names of Rime schemas: "pinyin_simp", "tung" and "tungci" have fixed names ("Rime · 拼音",
// "Rime · 桐码", "Rime · 桐码字词"); every other usable id is "Rime · 自定义 · " and the id.

#include <optional>
#include <string>
#include <string_view>

namespace tolvane::catalog {

// The menu name of a Rime id; nothing for an id that is empty, over 239 UTF-8 bytes, begins
// with ".", or holds "/", "\" or a control character.
std::optional<std::string> TLRimeSchemaName(std::string_view identifier);

// The Rime id of a menu name; nothing for a name that is no Rime menu name.
std::optional<std::string> TLRimeSchemaIdentifier(std::string_view name);

}  // namespace tolvane::catalog
