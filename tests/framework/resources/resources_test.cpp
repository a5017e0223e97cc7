// Resources location, description path and the refusal of paths that do not fit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "wdl/IPlug/IPlugResources.h"

namespace {
std::string Location(const IPlugResources& r) {
  char buf[IPlugResources::kPathSize];
  // GetResourcesLocation leaves the buffer untouched when there is no location, so the zero fill
  // is what turns that case into an empty string instead of stray bytes.
  std::memset(buf, 0, sizeof(buf));
  r.GetResourcesLocation(buf);
  return buf;
}

TEST(IPlugResources, DirectoryAndBundle) {
  IPlugResources r("/Library/Audio/Plug-Ins/Components", "ThrummelStereo.component", "Thrummel.xml");
  EXPECT_EQ(Location(r), "/Library/Audio/Plug-Ins/Components/ThrummelStereo.component/Contents/Resources");
  ASSERT_NE(r.GetXML(), nullptr);
  EXPECT_STREQ(r.GetXML()->GetPath(),
               "/Library/Audio/Plug-Ins/Components/ThrummelStereo.component/Contents/Resources/Thrummel.xml");
}

TEST(IPlugResources, LocationIsAbsoluteAndNormalised) {
  // Relative directories are resolved against the working directory, so the expected value is
  // built from it at run time, normalised in the same lexical way as the cases.
  const std::string cwd = std::filesystem::current_path().lexically_normal().string();
  struct {
    const char* dir;
    const char* bundle;
    std::string location;
  } cases[] = {
      {"/a/b/../c/./", "X.component", "/a/c/X.component/Contents/Resources"},
      {"/a//b", "X.component/", "/a/b/X.component/Contents/Resources"},
      {"plugins", "Thrummel.component", cwd + "/plugins/Thrummel.component/Contents/Resources"},
      {".", "Thrummel.component", cwd + "/Thrummel.component/Contents/Resources"},
  };
  // Dot segments, doubled slashes and a bundle's trailing slash all disappear: "/a/b/../c/./" with
  // "X.component" gives "/a/c/X.component", and "." gives the working directory itself.
  for (auto& c : cases) {
    IPlugResources r(c.dir, c.bundle, nullptr);
    EXPECT_EQ(Location(r), c.location) << c.dir;
    EXPECT_EQ(r.GetXML(), nullptr) << c.dir;  // no description file name: no description
  }
}

TEST(IPlugResources, BundleIdentifierOfTheLoadedFile) {
  // The framework is linked into this test program: it is the loaded plug-in file here.
  char exe[PATH_MAX] = {};
  // readlink writes no terminator. Reading at most one byte less than the zeroed array holds keeps
  // the last byte zero, so exe is a proper string.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
  const std::filesystem::path file(exe);
  // The last part of the identifier has to match the loaded file's stem. A program /x/foo is found
  // as com.quillmar.vst.foo and gives /x/foo.component/Contents/Resources, next to the file.
  const std::string id = "com.quillmar.vst." + file.stem().string();
  IPlugResources r(id.c_str(), "", "Thrummel.xml");
  const std::string expected =
      file.parent_path().string() + "/" + file.stem().string() + ".component/Contents/Resources";
  EXPECT_EQ(Location(r), expected);
  ASSERT_NE(r.GetXML(), nullptr);
  EXPECT_EQ(std::string(r.GetXML()->GetPath()), expected + "/Thrummel.xml");
}

TEST(IPlugResources, UnknownBundleIdentifierLeavesTheBufferAndLoadsNothing) {
  for (const char* id : {"com.quillmar.vst.NotLoaded", "", static_cast<const char*>(nullptr)}) {
    IPlugResources r(id, nullptr, "Thrummel.xml");
    char buf[IPlugResources::kPathSize];
    std::memset(buf, 0, sizeof(buf));
    r.GetResourcesLocation(buf);
    EXPECT_EQ(buf[0], '\0');
    // An empty location reads no description file, neither "/Thrummel.xml" nor any other.
    ASSERT_NE(r.GetXML(), nullptr);
    // A description file name was given, so the description object exists, but with an empty path.
    // A null file name gives no object at all.
    EXPECT_STREQ(r.GetXML()->GetPath(), "");
  }
}

TEST(IPlugResources, PathsThatDoNotFitAreRefused) {
  const std::string suffix = "/Contents/Resources";
  // "/" + dir name + "/" + bundle + suffix: choose the directory length to hit 1023 and 1024.
  auto makeDir = [&](size_t locationLen) {
    const std::string bundle = "B.component";
    std::string dir = "/";  // appended, not "/" + string: gcc 12 -O3 warns falsely on that form
    // For 1023 this appends 1023 - 1 - 1 - 11 - 19 = 991 letters. The directory is then 992
    // characters long, and 992 + 1 + 11 + 19 = 1023. The subtraction is unsigned, so locationLen
    // must be at least 32.
    dir.append(locationLen - 1 - 1 - bundle.size() - suffix.size(), 'd');
    return dir;
  };
  const std::string bundle = "B.component";
  {
    IPlugResources fits(makeDir(1023).c_str(), bundle.c_str(), nullptr);
    EXPECT_EQ(Location(fits).size(), 1023u);
  }
  try {
    IPlugResources tooLong(makeDir(1024).c_str(), bundle.c_str(), nullptr);
    FAIL() << "a 1024-character location was accepted";
  } catch (const std::runtime_error& e) {
    // Only the sentence is searched for, so the message may carry more text around it.
    EXPECT_NE(std::string(e.what()).find("The resources location is longer than 1023 characters"),
              std::string::npos)
        << e.what();
  }
  // The location fits but the description path does not.
  const std::string dir = makeDir(1010);
  EXPECT_NO_THROW(IPlugResources(dir.c_str(), bundle.c_str(), "twelve.x.xml"));  // 1010 + 1 + 12
  try {
    IPlugResources tooLong(dir.c_str(), bundle.c_str(), "thirteen.xml1");  // 1010 + 1 + 13
    FAIL() << "a 1024-character description path was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("The description path is longer than 1023 characters"),
              std::string::npos)
        << e.what();
  }
}
}  // namespace
