/*
 * Checks that the version record is one constant object whose text agrees with its numeric fields,
 * and that its build date has the expected form. The date check is a helper of its own, tested at
 * the end against good and bad strings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/version.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "Mmm D YYYY": an English month abbreviation, a day of 1 to 31 without a leading zero, a year.
bool isBuildDate(const std::string& s) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  bool month = false;
  for (const char* m : months) month |= s.compare(0, 4, std::string(m) + " ") == 0;
  // The search starts after the month and its space, so in "Jan  1 2027" it stops at position 4,
  // an empty day; a result above 6 means a day longer than two characters.
  const size_t dayEnd = s.find(' ', 4);
  if (!month || dayEnd == std::string::npos || dayEnd == 4 || dayEnd > 6) return false;
  const std::string day = s.substr(4, dayEnd - 4), year = s.substr(dayEnd + 1);
  bool digits = year.size() == 4 && day[0] != '0';
  for (char c : day + year) digits &= isDigit(c);
  // std::stoi runs only once the characters are known to be digits, so it cannot throw.
  return digits && std::stoi(day) >= 1 && std::stoi(day) <= 31;
}

}  // namespace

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

  EXPECT_TRUE(isBuildDate(v->buildDate)) << v->buildDate;
}

TEST(Version, BuildDateCheckRejectsMalformedDates) {
  for (const char* good : {"Jan 1 2027", "Dec 31 1999", "May 9 2030"}) EXPECT_TRUE(isBuildDate(good)) << good;
  for (const char* bad : {"jan 1 2027", "Jan 01 2027", "Jan 32 2027", "Jan 1 27", "Jan  1 2027", "Janu 1 2027",
                          "Jan 1 2027 ", "Jan 100 2027", "Jan x 2027", "Jan 1"})
    EXPECT_FALSE(isBuildDate(bad)) << bad;
}
