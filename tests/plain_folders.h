#pragma once
// Data folders for tests: one folder, no path macros (paths stay as they are), a fixed date
// entry format.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/skipfile.h"

namespace clx::testing {

class PlainFolders : public SkipFileConfig {
public:
    explicit PlainFolders(std::string dir, std::string dateEntryFormat = "mm/dd/yyyy")
        : dir_(std::move(dir)), format_(std::move(dateEntryFormat)) {}
    std::string ExpandPathMacros(std::string_view p) const override { return std::string(p); }
    std::string ContractPathMacros(std::string_view p) const override { return std::string(p); }
    std::vector<std::string> DataFolderSearchList() const override { return {dir_}; }
    bool AddDataFolderOf(std::string_view) override { return false; }
    std::string DateEntryFormat() const override { return format_; }

private:
    std::string dir_;
    std::string format_;
};

}  // namespace clx::testing
