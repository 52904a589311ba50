/*
 * Reads and writes the two place tables, each file holding one table image. Reading at start-up
 * keeps whatever whole rows came before any damage and reports problems as text, while
 * ReadPlaceFile is all or nothing and throws.
 */
#include "files/placefile.h"

#include <system_error>
#include <vector>

#include "engine/places.h"
#include "platform/fileio.h"
#include "files/tablestream.h"

namespace clx {

namespace {

// A place file is a few thousand short rows; anything far larger is not one.
constexpr uintmax_t kMaxPlaceFileSize = 16u << 20;

}  // namespace

PlaceTables::PlaceTables() {
    DefinePlaceFields(taPll);
    DefinePlaceFields(taPlu);
}

std::string LoadPlaceFileAtStart(const std::filesystem::path& path, MemTable& table) {
    std::error_code ec;
    // An error while checking whether the file exists counts as a missing file here.
    if (path.empty() || !std::filesystem::exists(path, ec)) return {};
    try {
        // Only this start-up path caps the read size, at 16 MiB.
        const std::vector<uint8_t> bytes = ReadFileBytes(path, kMaxPlaceFileSize);
        const std::string stopped = LoadWholeRows(table, bytes);
        if (stopped.empty()) return {};
        return "The place file " + path.string() + " is damaged (" + stopped +
               "); the places before the damage are kept.";
    } catch (const std::exception& e) {
        return "The place file " + path.string() + " could not be read: " + e.what();
    }
}

bool ReadPlaceFile(const std::filesystem::path& path, MemTable& table) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        if (ec) throw FileError("Cannot read the place file " + path.string() + ": " + ec.message());
        return false;
    }
    // This read has no size cap.
    const std::vector<uint8_t> image = ReadFileBytes(path);
    try {
        LoadFromStream(table, image);
    } catch (const StreamError& e) {
        throw FileError("The place file " + path.string() + " is damaged: " + e.what());
    }
    return true;
}

void SavePlaceFile(const std::filesystem::path& path, const MemTable& table) {
    WriteFileAtomic(path, SaveToStream(table));
}

}  // namespace clx
