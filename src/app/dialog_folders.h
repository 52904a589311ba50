#pragma once
// Where the file dialogs start: the user's documents folder at first, then the folder the
// user last chose for that kind of file, kept in the user settings (section "Folders").
#include <string>
#include <string_view>
#include <vector>

#include "app/config.h"
#include "platform/ini.h"

namespace clx {

// The user's documents folder as the desktop names it: XDG_DOCUMENTS_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), "$HOME/..." expanded; $HOME when it is
// not set there or does not exist; empty when neither is known.
std::string UserDocumentsFolder(const ConfigEnvironment& env);

// The kinds of file dialog that keep a folder of their own.
inline constexpr std::string_view kDocumentDialog = "Document";
inline constexpr std::string_view kExportDialog = "Export";

class DialogFolders {
public:
    // The settings may be null (nothing is remembered); programFolders are the installation's
    // own folders, which a dialog never proposes when the user has a folder of their own.
    DialogFolders(IniFile* settings, std::string documentsFolder, std::vector<std::string> programFolders);

    // The folder last chosen for the kind, when it still exists; else empty.
    std::string LastFolder(std::string_view kind) const;
    // The last folder of the kind, else the documents folder.
    std::string Proposal(std::string_view kind) const;
    // The folder a dialog starts in when the program would propose `given` (a file's folder,
    // possibly empty or one of the program's own folders): a folder the user chose stays; a
    // program folder or none gives way to the proposal.
    std::string InitialFolder(std::string_view kind, std::string_view given) const;
    // The folder of a chosen file becomes the kind's last folder (saved at once, quietly);
    // the program's own folders are never remembered.
    void Remember(std::string_view kind, std::string_view chosenFile);

    const std::string& DocumentsFolder() const { return documents_; }

private:
    bool IsProgramFolder(std::string_view folder) const;

    IniFile* settings_;
    std::string documents_;
    std::vector<std::string> programFolders_;
};

}  // namespace clx
