/*
 * Property lists are written to XML and read back, read from XML laid out as other tools write it,
 * and refused when the input is something else. Receipt() supplies the value for the round trip,
 * and Find and Get then pick single entries out of the result.
 */
#include "platform/property_list.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform_fixture.h"

namespace tolvane::platform {
namespace {

using namespace std::chrono;

// The values are picked for their edges: 1 << 40 does not fit in 32 bits, 0.25 is exact in binary
// and so compares equal after the trip through text, and the data holds both 0 and 255. The date
// has whole seconds, and one dictionary is empty.
PropertyValue Receipt() {
  return PropertyDictionary{
      {"component", "sentence"},
      {"version", "1.0.0"},
      {"root", "/home/栖桐/整句扩展"},
      {"committed", true},
      {"format", 1},
      {"offset", std::int64_t{-5}},
      {"big", std::int64_t{1} << 40},
      {"ratio", 0.25},
      {"installed", PropertyDate(sys_days(2026y / 12 / 29) + 1h + 2min + 3s)},
      {"digest", PropertyData{0, 1, 2, 255, 0}},
      {"files", PropertyArray{"Models/sentence-fivegram-mobile.bin", "sentence-qwen-q8.gguf"}},
      {"empty", PropertyDictionary{}},
  };
}

TEST(PropertyListTest, EveryTypeSurvivesAWriteAndARead) {
  const PropertyValue receipt = Receipt();
  const std::string xml = SerializePropertyList(receipt);
  EXPECT_NE(xml.find("<plist"), std::string::npos);
  EXPECT_EQ(ParsePropertyList(xml), receipt);

  const PropertyValue read = ParsePropertyList(xml);
  ASSERT_NE(read.Find("files"), nullptr);
  EXPECT_EQ(read.Find("files")->Get<PropertyArray>()->size(), 2u);
  EXPECT_EQ(*read.Find("offset")->Get<std::int64_t>(), -5);
  EXPECT_EQ(read.Find("missing"), nullptr);
  // The version is a string. Asking for another type gives null and no conversion, just as a
  // missing key gives null from Find.
  EXPECT_EQ(read.Find("version")->Get<std::int64_t>(), nullptr);
}

TEST(PropertyListTest, ReadsTheXmlOtherToolsWrite) {
  const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleVersion</key>
	<string>42</string>
	<key>format</key>
	<integer>1</integer>
	<key>installed</key>
	<date>2001-01-01T00:01:40Z</date>
	<key>payload</key>
	<data>AAEC</data>
	<key>purge</key>
	<false/>
</dict>
</plist>
)";
  const PropertyValue info = ParsePropertyList(xml);
  EXPECT_EQ(*info.Find("CFBundleVersion")->Get<std::string>(), "42");
  EXPECT_EQ(*info.Find("format")->Get<std::int64_t>(), 1);
  // 978307200 is the start of 2001 in Unix seconds, and the time 00:01:40 adds 100.
  EXPECT_EQ(info.Find("installed")->Get<PropertyDate>()->time_since_epoch(),
            seconds(978307200 + 100));
  // "AAEC" is Base64 for the three bytes 0, 1 and 2.
  EXPECT_EQ(*info.Find("payload")->Get<PropertyData>(), (PropertyData{0, 1, 2}));
  EXPECT_EQ(*info.Find("purge")->Get<bool>(), false);
}

TEST(PropertyListTest, RejectsWhatIsNotAPropertyList) {
  // Empty input, plain text, XML that breaks off and JSON must all end in the same kind of
  // exception, not in an empty value.
  for (const char* bytes : {"", "not a plist", "<plist><dict><key>a</key>", "{\"json\": 1}"}) {
    EXPECT_THROW(ParsePropertyList(bytes), std::runtime_error) << bytes;
  }
}

}  // namespace
}  // namespace tolvane::platform
