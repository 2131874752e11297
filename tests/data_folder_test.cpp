// Where the library finds its installed data and font: the folder the CMake package notes, the
// working folder's font first, and what happens when neither is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data_folder.h"
#include "support/tiled_fixtures.h"
#include "window_options.h"

namespace {

namespace fs = std::filesystem;

// Runs in the test's folder as working folder, with the package's noted data folder forgotten
// afterwards (the test program itself is built without the package, so nothing is noted).
class DataFolder : public tiled_fixtures::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    old_ = fs::current_path();
    fs::create_directories(dir() / "work");
    fs::current_path(dir() / "work");
  }
  void TearDown() override {
    durmalt::detail::note_package_data_dir("");
    fs::current_path(old_);
    FolderTest::TearDown();
  }
  fs::path old_;
};

TEST_F(DataFolder, NothingIsFoundOutsideAnInstallation) {
  // A program of the build tree: no shared library, no share/durmalt beside the program.
  EXPECT_EQ(durmalt::installed_data_dir(), "");
  EXPECT_EQ(durmalt::library_font_file(), "assets/decterm.ttf");
}

TEST_F(DataFolder, TheNotedFolderIsTakenWhileItExists) {
  const fs::path data = dir() / "moved prefix" / "share" / "durmalt";
  durmalt::detail::note_package_data_dir(data.c_str());
  EXPECT_EQ(durmalt::installed_data_dir(), "") << "a folder that is not there";
  fs::create_directories(data);
  EXPECT_EQ(durmalt::installed_data_dir(), data.string());
  durmalt::detail::note_package_data_dir(nullptr);
  EXPECT_EQ(durmalt::installed_data_dir(), "");
}

// Which font the backends open, for each place the font may be.
TEST_F(DataFolder, FontLookUpOrder) {
  struct Case {
    const char* name;
    bool working_folder_font;
    bool installed_font;
    const char* library_font;  // "INSTALLED": the installed copy's path
  };
  const Case cases[] = {
      {"the working folder's font comes first", true, true, "assets/decterm.ttf"},
      {"else the installed copy", false, true, "INSTALLED"},
      {"else the working folder's name, for the error", false, false, "assets/decterm.ttf"},
  };
  const fs::path data = dir() / "prefix" / "share" / "durmalt";
  const std::string installed = (data / "decterm.ttf").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data);
    fs::remove_all("assets");
    fs::create_directories(data);
    if (c.working_folder_font) write("work/assets/decterm.ttf", "local font");
    if (c.installed_font) write("prefix/share/durmalt/decterm.ttf", "installed font");
    durmalt::detail::note_package_data_dir(data.c_str());

    const std::string expected =
        std::string(c.library_font) == "INSTALLED" ? installed : c.library_font;
    EXPECT_EQ(durmalt::library_font_file(), expected);
    if (c.working_folder_font || c.installed_font) {
      // With either font there, the options' default is the same file: no system font.
      EXPECT_EQ(durmalt::default_font_file(), expected);
    } else {
      // Neither: fontconfig's monospace font when there is one, never the noted folder.
      EXPECT_NE(durmalt::default_font_file(), installed);
    }
  }
}

}  // namespace
