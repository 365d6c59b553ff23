/*
 * Converts property lists between libplist's node trees and PropertyValue trees. ParsePropertyList
 * lets libplist read the bytes, then fromNode walks the nodes recursively and copies their
 * contents out, so the result does not depend on libplist's memory. SerializePropertyList goes the
 * other way: toNode builds a tree, which is written as XML. Owning pointers hold the trees while
 * they are read or built, so an exception partway still releases them.
 */
#include "platform/property_list.h"

#include <glib.h>
#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

namespace tolvane::platform {
namespace {

// Property-list dates count from 2001-01-01 00:00:00 UTC.
constexpr std::int64_t kReferenceDateUnixSeconds = 978307200;

// plist_free releases a container's children with it, so one PlistPtr on the root covers the whole
// tree.
struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

struct MallocFree {
  void operator()(void* memory) const { std::free(memory); }
};
using MallocPtr = std::unique_ptr<char, MallocFree>;

[[noreturn]] void invalid() {
  throw std::runtime_error("Invalid property list");
}

// Keys and strings of a property list are text: a NUL inside or ill-formed UTF-8 makes the list
// invalid, so it never reaches a JSON document or a path as if it were text.
std::string text(const char* value, std::size_t length) {
  if (value == nullptr)
    return {};
  // strlen stops at the first NUL, so a result below the stored length shows one inside: an "a", a
  // NUL and a "b" have length 3, but strlen gives 1.
  if (std::strlen(value) != length || !g_utf8_validate(value, length, nullptr))
    invalid();
  return std::string(value, length);
}

PropertyValue fromNode(plist_t node);

PropertyValue fromDictionary(plist_t node) {
  PropertyDictionary dictionary;
  plist_dict_iter iterator = nullptr;
  plist_dict_new_iter(node, &iterator);
  // Owned from here on, so that the iterator is freed even when text or fromNode throws.
  std::unique_ptr<void, MallocFree> ownedIterator(iterator);
  for (;;) {
    char* key = nullptr;
    plist_t value = nullptr;
    plist_dict_next_item(node, iterator, &key, &value);
    // The key is a copy that must be freed; the value still belongs to the dictionary and must not
    // be.
    MallocPtr ownedKey(key);
    // A null value marks the end of the dictionary.
    if (value == nullptr)
      break;
    dictionary.insert_or_assign(text(key, key != nullptr ? std::strlen(key) : 0), fromNode(value));
  }
  return dictionary;
}

PropertyValue fromNode(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return value != 0;
    }
    case PLIST_UINT: {
      // Integers are stored as 64-bit patterns; negative ones come back as they were written.
      std::uint64_t value = 0;
      plist_get_uint_val(node, &value);
      // A pattern with all 64 bits set becomes -1.
      return static_cast<std::int64_t>(value);
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return value;
    }
    case PLIST_STRING: {
      // Not plist_get_string_val: it asserts (aborting the process) on a NUL inside the string.
      std::uint64_t length = 0;
      const char* value = plist_get_string_ptr(node, &length);
      return text(value, static_cast<std::size_t>(length));
    }
    case PLIST_DATA: {
      char* value = nullptr;
      std::uint64_t length = 0;
      plist_get_data_val(node, &value, &length);
      // Owned before the copy is made, so the buffer is freed even if that allocation throws.
      MallocPtr owned(value);
      return PropertyData(value, value + length);
    }
    case PLIST_DATE: {
      std::int32_t seconds = 0;
      std::int32_t microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      // Whole seconds only; the microseconds are dropped. A stored 86400, one day after the
      // reference date, becomes Unix second 978393600.
      return PropertyDate(std::chrono::seconds(kReferenceDateUnixSeconds + seconds));
    }
    case PLIST_ARRAY: {
      PropertyArray array;
      const std::uint32_t size = plist_array_get_size(node);
      for (std::uint32_t i = 0; i < size; ++i)
        array.push_back(fromNode(plist_array_get_item(node, i)));
      return array;
    }
    case PLIST_DICT:
      return fromDictionary(node);
    // Any other node type, such as a UID, makes the whole list invalid.
    default:
      invalid();
  }
}

plist_t toNode(const PropertyValue& value);

// The visitor behind toNode. Each call returns a new node that belongs to the caller until it is
// put into a container.
struct NodeMaker {
  plist_t operator()(bool value) const { return plist_new_bool(value ? 1 : 0); }
  plist_t operator()(std::int64_t value) const {
    return plist_new_uint(static_cast<std::uint64_t>(value));
  }
  plist_t operator()(double value) const { return plist_new_real(value); }
  plist_t operator()(const std::string& value) const { return plist_new_string(value.c_str()); }
  plist_t operator()(const PropertyData& value) const {
    return plist_new_data(reinterpret_cast<const char*>(value.data()), value.size());
  }
  plist_t operator()(const PropertyDate& value) const {
    const std::int64_t seconds = value.time_since_epoch().count() - kReferenceDateUnixSeconds;
    // libplist takes the seconds as a signed 32-bit number, so dates more than about 68 years
    // either side of 2001 are refused instead of wrapping in the cast below.
    if (seconds < std::numeric_limits<std::int32_t>::min() ||
        seconds > std::numeric_limits<std::int32_t>::max()) {
      throw std::out_of_range("Property list date out of range");
    }
    return plist_new_date(static_cast<std::int32_t>(seconds), 0);
  }
  plist_t operator()(const PropertyArray& value) const {
    // Held by a PlistPtr until complete, so that an item that throws, such as a date out of range,
    // does not leak the items already added. release then hands the whole array to the caller.
    PlistPtr array(plist_new_array());
    for (const auto& item : value)
      plist_array_append_item(array.get(), toNode(item));
    return array.release();
  }
  plist_t operator()(const PropertyDictionary& value) const {
    PlistPtr dictionary(plist_new_dict());
    for (const auto& [key, item] : value)
      plist_dict_set_item(dictionary.get(), key.c_str(), toNode(item));
    return dictionary.release();
  }
};

plist_t toNode(const PropertyValue& value) {
  return std::visit(NodeMaker{}, value.Value());
}

}  // namespace

const PropertyValue* PropertyValue::Find(std::string_view key) const {
  const auto* dictionary = Get<PropertyDictionary>();
  // A value that is no dictionary gives null like a missing key, so callers need not check the
  // type first. A pointer found below refers into this value and is good only while that entry
  // exists.
  if (dictionary == nullptr)
    return nullptr;
  const auto found = dictionary->find(std::string(key));
  return found == dictionary->end() ? nullptr : &found->second;
}

PropertyValue ParsePropertyList(std::string_view bytes) {
  // libplist takes a 32-bit length, so a longer input would be cut short by the cast below.
  if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max())
    invalid();
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
  // Failure to parse shows as a root that is still null.
  if (root == nullptr)
    invalid();
  PlistPtr owned(root);
  return fromNode(root);
}

std::string SerializePropertyList(const PropertyValue& value) {
  PlistPtr root(toNode(value));
  char* xml = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(root.get(), &xml, &length);
  if (xml == nullptr)
    throw std::runtime_error("Cannot serialise property list");
  std::string text(xml, length);
  plist_to_xml_free(xml);
  return text;
}

}  // namespace tolvane::platform
