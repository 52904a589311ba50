// The tips window from Help and at start-up, and the information window of a navigation link.
#include "app/dataoptions.h"
#include "app/main_window.h"
#include "platform/fileio.h"

namespace clx {

namespace {

// Said when the options' word table has lost its own wording.
constexpr const char* kTipsOffFallback =
    "Tips will no longer be shown when the program starts. You can still read them with Help, Show Tips Form...";

}  // namespace

void TFMain::ShowTips() {
    Options* o = session_->MutableOptions();
    TipsState before;
    std::string off;
    if (o) {
        before = {o->header.ShowTips(), o->header.nextTip};
        off = o->FindWord("TIPSOFF").value_or(std::string());
    }
    if (off.empty()) off = kTipsOffFallback;
    const TipsState after = clx::ShowTips(ui_, session_->Cfg().Files().tips, before, off);
    if (!o || (after.showAtStartup == before.showAtStartup && after.lastTip == before.lastTip)) return;
    o->header.SetShowTips(after.showAtStartup);
    o->header.nextTip = after.lastTip;
    try {
        SaveProgramOptions(session_->Cfg(), *o, &ui_);
    } catch (const FileError& e) {
        // The choices stay for this session; only the file could not take them.
        ui_.Error(e.what());
    }
}

void TFMain::ShowTipsAtStart() {
    if (!tipsAtStart_) return;
    tipsAtStart_ = false;
    const Options* o = session_->InstalledOptions();
    if (o && o->header.ShowTips()) ShowTips();
}

}  // namespace clx
