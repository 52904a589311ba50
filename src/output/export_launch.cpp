#include "output/export_launch.h"

#include <chrono>

#include "platform/fileio.h"
#include "platform/ui.h"

namespace clx {

bool LaunchExportedFile(UiServices& ui, const std::filesystem::path& fileName, ExportFileKind kind,
                        const std::function<bool(const std::filesystem::path&)>& exists) {
    using namespace std::chrono_literals;
    ui.Wait(1000ms);
    if (kind == ExportFileKind::Delimited) return ui.OpenDocument(fileName.string());
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (exists ? exists(fileName) : IsRegularFile(fileName)) return ui.OpenDocument(fileName.string());
        ui.Wait(250ms);
    }
    return false;
}

}  // namespace clx
