/*
 * Tests that a failure born in a Result<int> passes up through a Result<void> and a
 * Result<std::string> with its message intact, each step handing on the error of the step below.
 */
#include "util/result.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ambrin {
namespace {

Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return err(std::string("not a digit: ") + c);
  return c - '0';
}

Result<void> check_digit(char c) {
  auto digit = parse_digit(c);
  if (!digit) return digit.error_value();
  return {};
}

Result<std::string> describe_digit(char c) {
  auto checked = check_digit(c);
  // The success type here is text too, so the error goes up as error_value(), not as a bare
  // message.
  if (!checked) return checked.error_value();
  return std::string("digit ") + c;
}

TEST(Result, ErrorValueCarriesTheErrorAcrossResultTypes) {
  auto failed = describe_digit('x');
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "not a digit: x");

  auto passed = describe_digit('7');
  ASSERT_TRUE(passed);
  EXPECT_EQ(*passed, "digit 7");
}

}  // namespace
}  // namespace ambrin
