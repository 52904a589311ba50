/*
 * Works out where file dialogs open. UserDocumentsFolder reads the desktop's user-dirs.dirs under
 * the XDG config folder and keeps the last XDG_DOCUMENTS_DIR line that yields a path. It falls
 * back to the home folder when that path is not an existing folder. DialogFolders then puts a
 * folder remembered per dialog kind in the settings file ahead of that documents folder.
 * InitialFolder keeps a given folder unless it is empty or one of the program's own. Remember
 * stores the folder of each chosen file.
 */
#include "app/dialog_folders.h"

#include <filesystem>
#include <fstream>

namespace clx {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFoldersSection = "Folders";

// Empty is tested first, so no filesystem query is made for it. The error_code overload makes a
// missing or unreachable path read as not a folder instead of throwing.
bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// One line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents"; only "$HOME/" or an
// absolute path is allowed there.
std::string DocumentsDirLine(std::string_view line, const std::string& home) {
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.substr(0, key.size()) != key) return {};
    std::string_view v = line.substr(key.size());
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.remove_suffix(1);
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return {};
    v = v.substr(1, v.size() - 2);
    if (v == "$HOME") return home;
    // substr(5) keeps the slash: with home /home/ann, "$HOME/Docs" gives /home/ann/Docs. Without a
    // home the line yields empty, which the caller treats as no match.
    if (v.substr(0, 6) == "$HOME/") return home.empty() ? std::string() : home + std::string(v.substr(5));
    if (!v.empty() && v.front() == '/') return std::string(v);
    return {};
}

}  // namespace

std::string UserDocumentsFolder(const ConfigEnvironment& env) {
    std::string config = env.xdgConfigHome;
    // A relative or empty XDG_CONFIG_HOME is ignored. With neither it nor HOME, the file is not
    // read at all.
    if (config.empty() || config.front() != '/') config = env.home.empty() ? std::string() : env.home + "/.config";
    if (!config.empty()) {
        std::ifstream in(config + "/user-dirs.dirs");
        std::string line, found;
        // Later lines override earlier ones, so the last usable line wins. A file that cannot be
        // opened gives no lines and leaves found empty.
        while (std::getline(in, line))
            if (std::string d = DocumentsDirLine(line, env.home); !d.empty()) found = d;
        if (IsFolder(found)) return CleanFolder(found);
    }
    return env.home.empty() ? std::string() : CleanFolder(env.home);
}

DialogFolders::DialogFolders(IniFile* settings, std::string documentsFolder, std::vector<std::string> programFolders)
    : settings_(settings), documents_(std::move(documentsFolder)), programFolders_(std::move(programFolders)) {}

std::string DialogFolders::LastFolder(std::string_view kind) const {
    if (!settings_) return {};
    const std::string folder = settings_->ReadString(kFoldersSection, kind);
    return IsFolder(folder) ? folder : std::string();
}

std::string DialogFolders::Proposal(std::string_view kind) const {
    std::string last = LastFolder(kind);
    return last.empty() ? documents_ : last;
}

bool DialogFolders::IsProgramFolder(std::string_view folder) const {
    for (const std::string& p : programFolders_)
        if (!p.empty() && SameFolder(p, folder)) return true;
    return false;
}

std::string DialogFolders::InitialFolder(std::string_view kind, std::string_view given) const {
    if (!given.empty() && !IsProgramFolder(given)) return std::string(given);
    std::string proposal = Proposal(kind);
    // If the proposal is empty too (no remembered folder and no documents folder), the given
    // folder comes back as it was, even when it is a program folder or empty.
    return proposal.empty() ? std::string(given) : proposal;
}

void DialogFolders::Remember(std::string_view kind, std::string_view chosenFile) {
    if (!settings_) return;
    const std::string folder = fs::path(std::string(chosenFile)).parent_path().string();
    // A file of the program's own (the demonstration document, say) is not where the user works.
    if (folder.empty() || IsProgramFolder(folder) || settings_->ReadString(kFoldersSection, kind) == folder) return;
    // The check for an unchanged value just above keeps repeated choices in one folder from
    // rewriting the settings file.
    try {
        settings_->WriteString(kFoldersSection, kind, folder);
        settings_->Save();
    } catch (const std::exception&) {
        // A folder not remembered only costs the user a click next time.
    }
}

}  // namespace clx
