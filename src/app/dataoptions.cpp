#include "app/dataoptions.h"

#include <filesystem>
#include <system_error>

#include "platform/fileio.h"

namespace clx {

OptionsLoadReport LoadProgramOptions(Config& config, Options& options, Links& links, UiServices* ui) {
    const ConfigFiles& f = config.Files();
    OptionsLoadReport report = LoadOptions(options, config.OptionsFile(), f.defaultOptions, ui);
    LoadLinks(links, f.links, ui);
    config.SetPaths(options.paths);
    // A choice the lists do not know means the system setting, as 0 does.
    config.SetDateFormats(options.DateEntryFormat().value_or(0));
    return report;
}

bool AddDataFolderOf(Config& config, Options& options, std::string_view file, UiServices* ui) {
    if (!config.AddDataFolderOf(file)) return false;
    options.paths = config.Paths();
    SaveProgramOptions(config, options, ui);
    return true;
}

void SaveProgramOptions(const Config& config, Options& options, UiServices* ui) {
    const std::filesystem::path file = config.UserOptionsFile();
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (file != std::filesystem::path(config.Files().options)) {
        // The user's own folder is new and empty at first; SaveOptions would take an empty
        // folder for a broken installation and write nothing.
        options.PostPending();
        WriteFileWithBackups(file, OptionsImage(options), kOptionsBackupExtensions);
        return;
    }
    SaveOptions(options, file, ui);
}

}  // namespace clx
