#include "app/help_viewer.h"

#include <filesystem>

namespace clx {

std::string HelpViewerForm::Anchor() const {
    return topic_ > 0 ? "topic-" + std::to_string(topic_) : std::string();
}

void ShowManualTopic(UiServices& ui, const std::string& helpFile, int topic) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(helpFile, ec)) {
        ui.Information("The user manual is not installed; it belongs at|" + helpFile);
        return;
    }
    // A second request (another topic) would open a second page, or fail a second time.
    if (ui.ShowHelp(helpFile, topic)) return;
    HelpViewerForm viewer(helpFile, topic);
    if (!ui.ShowModal(viewer)) ui.Error("The user manual could not be shown:|" + helpFile);
}

}  // namespace clx
