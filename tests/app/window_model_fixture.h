#pragma once
// The main window's model over the build tree's installation, with its settings stores and
// saved documents in a scratch folder of the test's own, and the fake Ui answering for the user.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/main_window.h"
#include "platform/fake_ui.h"
#include "platform/ini.h"

namespace clx::testing {

// Chooses the item of a drop-down whose value is given, as a person picks it.
inline void ChooseValue(ComboBox& box, int value) {
    for (size_t i = 0; i < box.Items().size(); ++i)
        if (box.Items()[i].value == value) box.UserSetItemIndex(static_cast<int>(i));
}

class WindowModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("clx_model_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        user = std::make_unique<IniFile>((dir / "user.ini").string());
        store = std::make_unique<IniFile>((dir / "store.ini").string());
    }
    void TearDown() override {
        w.reset();
        std::filesystem::remove_all(dir);
    }
    // The window's set-up for a document (empty: a new one from the template). The user's
    // folders are in the scratch folder, so options a test saves never reach the build tree.
    MainWindowSetup Setup(std::string document) {
        const ConfigEnvironment env{(dir / "config").string(), dir.string(), (dir / "data").string()};
        return MainWindowSetup{Config(std::string(CLX_BUILD_ROOT) + "/Bin/chronolex", Locale::Default(), {}, env), nullptr,
                               std::move(document), user.get(), store.get(),
                               [] { return EncodeDate(2026, 12, 13); }};
    }

    std::filesystem::path dir;
    FakeUi ui;
    std::unique_ptr<IniFile> user, store;
    std::unique_ptr<TFMain> w;
};

}  // namespace clx::testing
