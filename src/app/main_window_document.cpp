// The main window's document life cycle beyond the file commands themselves: the folders the
// file dialogs start in, and the recovery copy that keeps unsaved work through a crash.
#include <ctime>
#include <filesystem>

#include "app/main_window.h"
#include "files/document_check.h"
#include "platform/format.h"

namespace clx {

namespace fs = std::filesystem;

void TFMain::WireDocumentLifecycle(const MainWindowSetup& setup) {
    clock_ = setup.clock ? setup.clock : [] { return RecoveryClock::now(); };
    const Config& cfg = session_->Cfg();
    folders_ = std::make_unique<DialogFolders>(
        userSettings_, setup.documentsFolder.empty() ? cfg.DataFolder() : setup.documentsFolder,
        std::vector<std::string>{cfg.ProgramFolder(), cfg.RootFolder(), cfg.ResourceFolder(), cfg.TempFolder(),
                                 cfg.HelpFolder(), cfg.DataFolder()});
    recovery_ = std::make_unique<RecoveryKeeper>(setup.recoveryFolder);
    DocumentHooks& h = Doc().hooks;
    h.untitledFolder = [this] { return folders_->Proposal(kDocumentDialog); };
    h.fileChosen = [this](const std::string& file) { folders_->Remember(kDocumentDialog, file); };
    h.reloaded = [this] { AfterDocumentChange(); };
    h.changed = [this] { recovery_->Changed(clock_()); };
    h.modifiedChanged = [this](bool modified) {
        // Saved, closed or replaced: the copy would only offer what is no longer wanted.
        if (modified) recovery_->Changed(clock_());
        else recovery_->Discard();
        if (onModifiedChanged) onModifiedChanged(modified);
    };
}

std::optional<std::string> TFMain::ChooseExportFile(FileDialogOptions dialog) {
    dialog.initialDir = folders_->InitialFolder(kExportDialog, dialog.initialDir);
    // The folder travels apart, so that a name alone starts in it.
    dialog.fileName = fs::path(dialog.fileName).filename().string();
    std::optional<std::string> chosen = ui_.SaveFileDialog(dialog);
    if (chosen) folders_->Remember(kExportDialog, *chosen);
    return chosen;
}

std::string TFMain::ReportPdfProposal(int sheet) {
    std::string name(SheetNav().at(static_cast<size_t>(sheet)).caption);
    if (!Doc().Untitled()) name = fs::path(Doc().FileName()).stem().string() + " - " + name;
    return (fs::path(folders_->Proposal(kExportDialog)) / (name + ".pdf")).string();
}

void TFMain::ReportPdfWritten(const std::string& file) { folders_->Remember(kExportDialog, file); }

void TFMain::DocumentClosed() {
    if (recovery_) recovery_->Discard();
    Doc().ReleaseLock();
}

std::optional<RecoveryClock::time_point> TFMain::RecoveryDue() const {
    return recovery_ ? recovery_->Due() : std::nullopt;
}

bool TFMain::RecoveryTick() {
    if (!recovery_ || !Doc().Modified() || !recovery_->IsDue(clock_())) return false;
    std::vector<uint8_t> image;
    try {
        image = Doc().Snapshot();
    } catch (const std::exception&) {
        return false;   // tried again after the next change
    }
    return recovery_->Write(image, RecoveryName(), clock_());
}

std::string TFMain::RecoveryName() {
    // A copy of a damaged document restores untitled, so that no save can land on the damaged file.
    return Doc().Damaged() ? std::string() : Doc().FileName();
}

bool TFMain::OfferRecovery() {
    if (!recovery_) return false;
    for (const RecoveryCopy& copy : recovery_->Orphans()) {
        const std::time_t t = RecoveryClock::to_time_t(copy.savedAt);
        std::tm tm{};
        localtime_r(&t, &tm);
        const TDateTime when =
            EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) + EncodeTime(tm.tm_hour, tm.tm_min, 0);
        const std::string time =
            FormatDateTime(Cfg().DateEntryFormat() + " hh:nn", when, Cfg().GetLocale());
        if (!ui_.Ask(RecoveryQuestion(copy, time), "Recover Document")) {
            recovery_->Remove(copy);
            continue;
        }
        LoadReport report;
        try {
            BusyCursor busy(ui_);
            report = Doc().Restore(copy.copyFile, copy.documentName);
            ClaimDocumentLock(Doc());
        } catch (const DocumentError& e) {
            ui_.Error(e.what());
            recovery_->Remove(copy);
            continue;
        }
        AfterDocumentChange();
        if (HasDamage(report)) ui_.Error(DamageMessage(copy.copyFile, report), "Damaged Document");
        restored_ = true;
        Doc().MarkModified();
        UpdateCaption();
        // Kept under this program's copy at once, before the old one goes.
        if (recovery_->Write(Doc().Snapshot(), RecoveryName(), clock_())) recovery_->Remove(copy);
        return true;
    }
    return false;
}

}  // namespace clx
