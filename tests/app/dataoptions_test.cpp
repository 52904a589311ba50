/*
 * Tests how program options reach the configuration at start-up, and how a document's folder joins
 * the saved data folders. Each test gets its own temporary Bin/Rsc/Eng tree that holds only a
 * factory default.dcz, so LoadProgramOptions has to fall back to that file. AddDataFolderOf is
 * then expected to write options.dcz beside it at once, and only for a folder that is not yet
 * known.
 */
#include "app/dataoptions.h"

#include <string>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fileio.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

class DataOptions : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test: ctest runs the tests of this fixture side by side.
        root_ = fs::temp_directory_path() /
                ("clx_dataoptions_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "Bin" / "Rsc" / "Eng");
        Options factory;
        // Start-up turns format 2 into "dd/mm/yyyy", as the first test checks.
        factory.header.dateEntryFormat = 2;
        factory.paths = {(root_ / "Shared").string()};
        WriteFileAtomic(Rsc() / "default.dcz", OptionsImage(factory));
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path Rsc() const { return root_ / "Bin" / "Rsc" / "Eng"; }

    fs::path root_;
};

TEST_F(DataOptions, StartUpHandsFoldersAndDateFormatToTheConfiguration) {
    Config config((root_ / "Bin" / "chronolex").string(), Locale::Default());
    Options options;
    Links links;
    OptionsLoadReport r = LoadProgramOptions(config, options, links, nullptr);
    EXPECT_TRUE(r.Loaded()) << r.error;
    // No options.dcz exists yet, so the factory file is where the options came from.
    EXPECT_TRUE(r.usedFactory);
    EXPECT_EQ(config.Paths(), options.paths);
    EXPECT_EQ(config.DateEntryFormat(), "dd/mm/yyyy");
}

TEST_F(DataOptions, ANewDataFolderIsSavedAtOnce) {
    Config config((root_ / "Bin" / "chronolex").string(), Locale::Default());
    Options options;
    Links links;
    LoadProgramOptions(config, options, links, nullptr);

    const fs::path file = root_ / "Matters" / "court.skx";
    // The file's parent folder, Matters, is new, so it is appended after Shared and written at
    // once.
    EXPECT_TRUE(AddDataFolderOf(config, options, file.string(), nullptr));
    Options saved;
    ASSERT_TRUE(LoadOptions(saved, Rsc() / "options.dcz", {}).Loaded());
    EXPECT_EQ(saved.paths, (std::vector<std::string>{(root_ / "Shared").string(), (root_ / "Matters").string()}));

    // A folder already known writes nothing.
    fs::remove(Rsc() / "options.dcz");
    EXPECT_FALSE(AddDataFolderOf(config, options, (root_ / "Matters" / "other.skx").string(), nullptr));
    // The configuration's own data folder also counts as already known.
    EXPECT_FALSE(AddDataFolderOf(config, options, (config.DataFolder() + "/x.skx"), nullptr));
    EXPECT_FALSE(fs::exists(Rsc() / "options.dcz"));
}

}  // namespace
}  // namespace clx
