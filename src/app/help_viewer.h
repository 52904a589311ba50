#pragma once
// One help request opens one page of the manual: in the desktop's browser, or, when the
// desktop has none for it, in the program's own viewer (a modal form the desktop renders).
#include <string>
#include <string_view>

#include "platform/ui.h"

namespace clx {

// The manual at a topic, shown inside the program. The desktop reads the HTML file itself.
class HelpViewerForm : public ModalForm {
public:
    HelpViewerForm(std::string file, int topic) : file_(std::move(file)), topic_(topic) {}
    std::string_view FormName() const override { return "TFHelpViewer"; }
    const std::string& File() const { return file_; }
    int Topic() const { return topic_; }
    // The topic's anchor in the manual ("topic-200"); empty for the manual's top.
    std::string Anchor() const;

private:
    std::string file_;
    int topic_;
};

// Shows the topic once: the browser first, the built-in viewer when the browser could not be
// started; a message naming the file when the manual is missing or neither could show it.
void ShowManualTopic(UiServices& ui, const std::string& helpFile, int topic);

}  // namespace clx
