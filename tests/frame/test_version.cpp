#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "frame/version.h"

TEST(Version, RecordIsConstantAndWellFormed) {
  const ZvqLibVersionInfo* v = q4_zvqrGetLibVersion();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v, q4_zvqrGetLibVersion());

  const char variant[4] = {'q', '4', 0, 0};
  EXPECT_EQ(0, std::memcmp(v->variantCode, variant, 4));
  EXPECT_STREQ(v->libraryName, "zvqQM AVX (q4)");

  const std::string expected = std::to_string(v->major) + "." + std::to_string(v->minor) + "." +
                               std::to_string(v->update) + " (r" + std::to_string(v->revision) + ")";
  EXPECT_EQ(expected, v->versionText);
  EXPECT_GE(v->revision, 0);

  const std::regex date("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [1-9][0-9]? [0-9]{4}");
  EXPECT_TRUE(std::regex_match(v->buildDate, date)) << v->buildDate;
  const int day = std::stoi(std::string(v->buildDate).substr(4));
  EXPECT_TRUE(day >= 1 && day <= 31);
}
