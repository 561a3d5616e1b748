#include "base/paths.hpp"

#include <gtest/gtest.h>

namespace {

TEST(PlainNames, OneComponentThatNamesTheSameOnEverySystem) {
  for (const std::string_view name : {"Same", "мир", "a.b", ".hidden", "a b", "x.jar", "con_"})
    EXPECT_TRUE(base::is_plain_name(name)) << name;
  // Windows would read the last four as "Same", the folder above, a stream and a device.
  for (const std::string_view name : {"", ".", "..", "...", " ", ". .", "a/b", "a\\b", "C:", "C:..", "a:b", "CON",
                                      "nul.txt", "com1", "tab\t", "Same.", "Same ", "Same. ", "x.jar."})
    EXPECT_FALSE(base::is_plain_name(name)) << name;
}

TEST(ContainedJoin, RefusesAnyComponentThatIsNoPlainName) {
  const base::fs::path root = base::to_path("root");
  EXPECT_EQ(base::contained_join(root, "a/./b\\c.txt").value(), root / "a" / "b" / "c.txt");
  for (const std::string_view relative : {"", "/etc", "\\x", "a/../b", "a/C:x", "a./b", "a/b ", "a/.../b", "./."})
    EXPECT_FALSE(base::contained_join(root, relative)) << relative;
}

}  // namespace
