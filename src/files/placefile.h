#pragma once
// Place files: pll.dat (standard places, resource folder) and plu.dat (the user's places, data
// folder), each one bare table image, neither sectioned nor compressed.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/memtable.h"

namespace clx {

inline constexpr std::string_view kStandardPlacesFile = "pll.dat";
inline constexpr std::string_view kUserPlacesFile = "plu.dat";

// All or nothing. False when the file does not exist (the table is left alone); a file that
// cannot be read or is damaged throws FileError naming it, the table keeping its rows.
bool ReadPlaceFile(const std::filesystem::path& path, MemTable& table);
// At the start of the program: a missing file leaves the table empty and is no error; a file
// that cannot be read or is damaged gives the table the whole rows before the damage. Empty
// when all was read, else what went wrong, naming the file. Never throws for a file's content.
std::string LoadPlaceFileAtStart(const std::filesystem::path& path, MemTable& table);
// Replaces the file safely with the table's image (throws FileError, StreamError).
void SavePlaceFile(const std::filesystem::path& path, const MemTable& table);

// The two place tables the program keeps while it runs: the standard places (pll.dat) and the
// user's own (plu.dat), with their fields.
struct PlaceTables {
    PlaceTables();
    MemTable taPll{"taPll"};
    MemTable taPlu{"taPlu"};
};

}  // namespace clx
