/*
 * Reads and writes a skip-date rule set as one header section followed by four table sections
 * through SectionStream, and ties that format to the document's stored file name, the button menu
 * and the editor. Loading goes through LoadExpanded: it checks and reads the file's bytes, clears
 * the rules, then lets ReadSkipSections read each part and record one problem line per part that
 * did not load. SelectSkipFile adds checks that the name survives the document's single-byte
 * string, then either activates the set or resets it. FindDataFiles walks the search folders
 * depth-first, passing over folders and files already reached, which it tells apart by device and
 * inode. The menu and button handlers send file choices and edits through SelectSkipFile and show
 * its error through the group's UI.
 */
#include "files/skipfile.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <system_error>
#include <sys/stat.h>

#include "files/codepage.h"
#include "platform/fileio.h"
#include "files/sectionstream.h"
#include "platform/ui.h"

namespace clx {

namespace fs = std::filesystem;

namespace {

// The tables in file order, with the labels the sections are written under and the words
// used when a part did not load.
struct TablePart {
    SkipSectionId id;
    SkipTable table;
    // The section label handed to StreamSection; Ranges and Inclusions share "Date Formats", which
    // is why Note names a failed part by its own words and not by its label.
    const char* label;
    const char* what;
};
// WriteSkipSections and ReadSkipSections both walk this one array after the header, so the order
// of the entries fixes the order of the sections in the file for both directions.
constexpr TablePart kTableParts[] = {
    {kSkipSingleSection, SkipTable::Single, "Add Dates", "single dates"},
    {kSkipRecurringSection, SkipTable::Recurring, "Rcr Notes", "recurring days"},
    {kSkipRangesSection, SkipTable::Ranges, "Date Formats", "ranges"},
    {kSkipInclusionsSection, SkipTable::Inclusions, "Date Formats", "inclusions"},
};

// Turns one section result into a problem line that starts with the part's words; Loaded and
// Written add nothing, so a report stays empty when every part loaded.
void Note(SkipReadReport& report, SectionResult r, const SectionStream& s, const char* what) {
    switch (r) {
        case SectionResult::Loaded:
        case SectionResult::Written:
            return;
        case SectionResult::End:
            report.problems.push_back(std::string(what) + ": the file ends before this part");
            return;
        case SectionResult::OtherId:
            report.problems.push_back(std::string(what) + ": a section with another id stands in its place");
            return;
        case SectionResult::Empty:
            report.problems.push_back(std::string(what) + ": the section is empty");
            return;
        case SectionResult::Damaged: {
            // LastError is "label: reason"; the labels repeat, so name the part instead.
            std::string why = s.LastError();
            // The text up to and including the first ": " is dropped, so a LastError of "Header:
            // some reason" becomes "weekdays and holidays: some reason".
            auto colon = why.find(": ");
            if (colon != std::string::npos) why.erase(0, colon + 2);
            // When nothing is left once the label is stripped, the word "damaged" stands in so the
            // line still says something.
            report.problems.push_back(std::string(what) + ": " + (why.empty() ? "damaged" : why));
            return;
        }
    }
}

// Compares the extension without its point, ignoring ASCII letter case: "a.SKX" matches "skx",
// while "a.skx.bak" (extension ".bak") and "a" (no extension) do not. The size test comes first,
// so ext[0] is only read when ext holds at least one character.
bool HasExtension(const fs::path& p, std::string_view wanted) {
    std::string ext = p.extension().string();
    if (ext.size() != wanted.size() + 1 || ext[0] != '.') return false;
    for (size_t i = 0; i < wanted.size(); ++i) {
        char c = ext[i + 1], w = wanted[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (w >= 'A' && w <= 'Z') w = char(w - 'A' + 'a');
        if (c != w) return false;
    }
    return true;
}

std::string AsciiLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Sorts by filename ignoring ASCII case, and falls back to byte order when two names differ only
// in case ("A.skx" before "a.skx"), so the order never depends on how the folder is listed.
bool NameLess(const fs::path& a, const fs::path& b) {
    std::string la = AsciiLower(a.filename().string()), lb = AsciiLower(b.filename().string());
    if (la != lb) return la < lb;
    return a.filename().string() < b.filename().string();
}

// Files and folders are told apart by what they are on disk, so that a folder reached through
// two search folders, a link or another spelling of its name is searched once.
struct DiskId {
    dev_t dev;
    ino_t ino;
    // The defaulted comparison orders by device, then inode, which is all std::set needs to use
    // DiskId as a key.
    friend auto operator<=>(const DiskId&, const DiskId&) = default;
};

// stat follows links, so a link and its target get the same id; when stat fails the caller gets
// nothing and skips that folder or file.
std::optional<DiskId> IdOf(const fs::path& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return std::nullopt;
    return DiskId{st.st_dev, st.st_ino};
}

// The search folder itself is depth 0 and only depth above 64 is refused, so 65 levels are
// searched at most.
constexpr int kMaxFolderDepth = 64;

// Shared by the whole recursive walk and by every search folder: the folders and files already
// seen, and the found paths in the order they were met.
struct Search {
    std::string_view ext;
    std::set<DiskId> folders, files;
    std::vector<std::string> found;
};

void SearchFolder(const fs::path& dir, int depth, Search& search) {
    if (depth > kMaxFolderDepth) return;
    std::optional<DiskId> id = IdOf(dir);
    // insert reports false for a folder already searched, so a folder reached a second time (from
    // another search folder, or under another spelling) returns here without being listed again.
    if (!id || !search.folders.insert(*id).second) return;

    std::vector<fs::path> files, folders;
    std::error_code ec;
    // An unreadable folder either yields no entries or sets ec; in both cases it is passed over
    // without an error reaching the caller.
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    if (ec) return;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        // An error while stepping ends this folder's listing; the entries gathered so far are
        // still used.
        if (ec) break;
        const fs::directory_entry& e = *it;
        std::error_code tec;
        // is_symlink looks at the link itself while is_regular_file follows it, so a link to a
        // file is listed like the file and a link to a folder is never entered; errors in tec make
        // these tests false.
        if (e.is_symlink(tec)) {
            // A linked file is listed; a linked folder is not entered.
            if (e.is_regular_file(tec) && HasExtension(e.path(), search.ext)) files.push_back(e.path());
            continue;
        }
        if (e.is_directory(tec))
            folders.push_back(e.path());
        else if (e.is_regular_file(tec) && HasExtension(e.path(), search.ext))
            files.push_back(e.path());
    }
    // Files are sorted and listed before any subfolder is entered, which gives the depth-first,
    // files-first order described for FindSkipFiles.
    std::sort(files.begin(), files.end(), NameLess);
    std::sort(folders.begin(), folders.end(), NameLess);
    for (const fs::path& f : files) {
        std::optional<DiskId> fid = IdOf(f);
        // A file whose stat fails, or whose inode was already listed through another path, is left
        // out.
        if (fid && search.files.insert(*fid).second) search.found.push_back(f.string());
    }
    for (const fs::path& d : folders) SearchFolder(d, depth + 1, search);
}

// Resets the report, then refuses a path that is not a regular file or cannot be read, returning
// false with only fileError set. The rules are cleared only after the bytes are in hand, so such a
// failure leaves the set as it was. A read that runs into damaged sections still returns true,
// with the problems in the report.
bool LoadExpanded(const std::string& path, SkipSet& set, SkipReadReport* report) {
    SkipReadReport local;
    // When the caller wants no report, a local one is filled instead, so the code below has one
    // path.
    SkipReadReport& rep = report ? *report : local;
    rep = {};
    if (!IsRegularFile(path)) {
        rep.fileError = "the file does not exist";
        return false;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadFileBytes(path);
    } catch (const std::exception& e) {
        rep.fileError = e.what();
        return false;
    }
    ClearSkipRules(set, true);
    SectionStream stream(std::move(bytes));
    // The report from ReadSkipSections replaces the reset one, so fileError stays empty on this
    // path.
    rep = ReadSkipSections(stream, set);
    return true;
}

SkipButtonState NoFileButton() { return {std::string(kNoSkippedDates), {}}; }

}  // namespace

// fileError comes first, then each problem, joined by "; ": no fileError and problems {"ranges:
// the section is empty", "unexpected data after the last part"} give "ranges: the section is
// empty; unexpected data after the last part".
std::string SkipReadReport::Summary() const {
    std::string s = fileError;
    for (const std::string& p : problems) {
        if (!s.empty()) s += "; ";
        s += p;
    }
    return s;
}

void WriteSkipSections(SectionStream& stream, SkipSet& set) {
    // The header goes first, then the four tables in kTableParts order; a stream in read mode is
    // refused with std::invalid_argument before anything is written.
    if (stream.Mode() != SectionMode::Write) throw std::invalid_argument("WriteSkipSections needs a stream to write");
    stream.StreamSection(std::span<uint8_t>(set.header.bytes), kSkipHeaderSection, "Header");
    for (const TablePart& p : kTableParts) stream.StreamSection(set.Table(p.table), p.id, p.label);
}

SkipReadReport ReadSkipSections(SectionStream& stream, SkipSet& set) {
    if (stream.Mode() != SectionMode::Read) throw std::invalid_argument("ReadSkipSections needs a stream to read");
    SkipReadReport report;
    // Every part is tried even after an earlier one fails, and each result is stored, so results
    // always holds five entries in file order, header first.
    SectionResult r = stream.StreamSection(std::span<uint8_t>(set.header.bytes), kSkipHeaderSection, "Header");
    Note(report, r, stream, "weekdays and holidays");
    report.results.push_back(r);
    for (const TablePart& p : kTableParts) {
        r = stream.StreamSection(set.Table(p.table), p.id, p.label);
        Note(report, r, stream, p.what);
        report.results.push_back(r);
    }
    // Bytes left after the fifth section count as one more problem; they do not undo the parts
    // already loaded.
    if (!stream.AtEnd()) report.problems.push_back("unexpected data after the last part");
    return report;
}

std::vector<uint8_t> SkipFileImage(SkipSet& set) {
    // The default stream must be in write mode, or WriteSkipSections throws before anything is
    // built.
    SectionStream stream;
    WriteSkipSections(stream, set);
    return stream.TakeImage();
}

void SaveSkipFile(const fs::path& path, SkipSet& set) {
    // Skip-date files keep no backup: the editor replaces the file outright.
    WriteFileWithBackups(path, SkipFileImage(set), {});
}

// A null set gives false and resets any report. With a config the name is expanded from its macro
// form first; without one it is used as given.
bool LoadSkipFile(std::string_view fileName, SkipSet* set, const SkipFileConfig* config, SkipReadReport* report) {
    if (!set) {
        if (report) *report = {};
        return false;
    }
    std::string path = config ? config->ExpandPathMacros(fileName) : std::string(fileName);
    return LoadExpanded(path, *set, report);
}

// Keeps the filename up to its first point and doubles each '&': "/x/NSW courts.skx" gives "NSW
// courts", "A&B.v2.skx" gives "A&&B", and ".skx" has an empty stem, so the whole name ".skx" is
// kept.
std::string SkipMenuCaption(std::string_view path) {
    std::string name = fs::path(std::string(path)).filename().string();
    auto point = name.find('.');
    std::string stem = point == std::string::npos ? name : name.substr(0, point);
    if (stem.empty()) stem = name;   // ".skx" alone or a hidden file: keep something to show
    std::string out;
    for (char c : stem) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

SkipFileSelection SelectSkipFile(std::string_view fileName, SkipSet& set, SkipFileConfig& config) {
    SkipFileSelection sel;
    const std::string expanded = config.ExpandPathMacros(fileName);
    const std::string contracted = config.ContractPathMacros(expanded);
    // The expanded and contracted names are computed first, but without a file reference nothing
    // else happens and the outcome stays NoReference.
    if (!set.ref) return sel;
    SkipFileRef& ref = *set.ref;

    // An empty name, or one that names no regular file, goes straight to the clearing steps below
    // without an error message.
    if (IsRegularFile(expanded)) {
        // The document keeps the name in a short single-byte string: a name that would come
        // back cut or changed could never find the file again, so it is refused outright.
        const std::string stored = Utf8ToCp1252(contracted);
        // The length is counted in single bytes after conversion and set against the 160-byte
        // limit.
        if (stored.size() > kSkipFileRefCapacity) {
            sel.outcome = SkipSelectOutcome::Refused;
            sel.error = "The name of the skip-date file is too long to be kept in the document (at most " +
                        std::to_string(kSkipFileRefCapacity) + " characters):|" + contracted;
            return sel;
        }
        // The name is sent through the code page and back; a character the code page lacks comes
        // back different, and the name is refused rather than stored altered.
        if (Cp1252ToUtf8(stored) != contracted) {
            sel.outcome = SkipSelectOutcome::Refused;
            sel.error = "The name of the skip-date file has characters that cannot be kept in the document:|" +
                        contracted;
            return sel;
        }
        if (LoadExpanded(expanded, set, &sel.report)) {
            sel.optionsChanged = config.AddDataFolderOf(expanded);
            set.active = true;
            // The stored name is replaced only when it expands to another path, so choosing the
            // same file under another macro spelling leaves the document unmodified.
            if (config.ExpandPathMacros(ref.fileName) != expanded) {
                sel.documentModified = true;
                ref.fileName = contracted;
            }
            sel.outcome = SkipSelectOutcome::Selected;
            sel.button = {SkipMenuCaption(expanded), expanded};
            return sel;
        }
        // The file is there but cannot be read: say so, and skip nothing rather than keep
        // rules that belong to another file.
        sel.error = "The skip-date file cannot be read:|" + sel.report.fileError;
    }

    // The document counts as modified only when a name was stored before it is cleared.
    sel.documentModified = !ref.fileName.empty();
    ResetSkipSet(set);
    ClearSkipRules(set, true);
    ref.fileName.clear();
    set.active = false;
    sel.outcome = SkipSelectOutcome::Cleared;
    sel.button = NoFileButton();
    return sel;
}

std::vector<std::string> FindSkipFiles(const std::vector<std::string>& folders) {
    return FindDataFiles(folders, kSkipFileExt);
}

// One Search spans every folder in the list, so a file found under an earlier folder is not listed
// again under a later one. Empty entries and paths that are not folders are skipped.
std::vector<std::string> FindDataFiles(const std::vector<std::string>& folders, std::string_view ext) {
    Search search;
    search.ext = ext;
    for (const std::string& f : folders) {
        if (f.empty()) continue;
        std::error_code ec;
        fs::path dir = fs::path(f).lexically_normal();
        // lexically_normal leaves "/data/skip/" with an empty filename; parent_path then gives
        // "/data/skip". A root such as "/" has no relative path and is kept as it is.
        if (dir.has_relative_path() && !dir.has_filename()) dir = dir.parent_path();   // trailing "/"
        if (!fs::is_directory(dir, ec)) continue;
        SearchFolder(dir, 0, search);
    }
    return std::move(search.found);
}

std::vector<SkipMenuItem> BuildSkipFileMenu(const std::vector<std::string>& folders) {
    std::vector<SkipMenuItem> menu;
    // Separators carry the Choose tag but set separator, which ChooseSkipMenuItem tests before the
    // tag, so a separator never selects anything.
    const SkipMenuItem separator{{}, {}, kSkipMenuChoose, true};
    // An empty hint makes SelectSkipFile clear the set, which is how "No Skip-Dates" works.
    menu.push_back({"No Skip-Dates", {}, kSkipMenuChoose, false});
    menu.push_back(separator);
    std::vector<std::string> files = FindSkipFiles(folders);
    for (const std::string& f : files) menu.push_back({SkipMenuCaption(f), f, kSkipMenuChoose, false});
    // "Find Other" and the separators around it appear only when the search found at least one
    // file.
    if (!files.empty()) {
        menu.push_back(separator);
        menu.push_back({"Find Other Skip-Dates File...", {}, kSkipMenuFindOther, false});
        menu.push_back(separator);
    }
    menu.push_back({"Edit Skip-Dates File...", {}, kSkipMenuEdit, false});
    menu.push_back({"Create New Skip-Dates file...", {}, kSkipMenuCreate, false});
    return menu;
}

// The editor works on a temporary set with its own new file reference, so cancelling leaves the
// given set untouched and returns the name passed in. With a null set the editor starts from an
// empty set; when accepted, nothing is copied back and only the editor's name is returned.
std::string EditSkipFile(SkipSet* set, const std::string& fileName, const SkipEditor& editor,
                         const std::string& dateEntryFormat) {
    if (!editor) return fileName;
    auto temp = CreateSkipSet(std::make_shared<SkipFileRef>(), dateEntryFormat);
    if (set) CopySkipSet(set, temp.get());
    std::optional<std::string> accepted = editor(*temp, fileName);
    if (!accepted) return fileName;
    if (set) CopySkipSet(temp.get(), set);
    return *accepted;
}

namespace {

SkipFileSelection Select(SkipFileGroup& g, const std::string& name) {
    SkipFileSelection sel = SelectSkipFile(name, g.set, g.config);
    // The selection's error is shown here, once, so ChooseSkipMenuItem and ClickSkipFileButton do
    // not show it again.
    if (!sel.error.empty()) g.ui.Error(sel.error);
    return sel;
}

// Empty when the set has no file reference, which SelectSkipFile then treats as a name for no
// file.
std::string StoredExpanded(const SkipFileGroup& g) {
    return g.set.ref ? g.config.ExpandPathMacros(g.set.ref->fileName) : std::string();
}

}  // namespace

// Edit and Create both end by selecting the editor's name, or the unchanged one when the editor
// was cancelled, so the file is read again from disk in every case. A cancelled "Find Other"
// dialog, a separator and an unknown tag give nothing.
std::optional<SkipFileSelection> ChooseSkipMenuItem(SkipFileGroup& g, const SkipMenuItem& item) {
    if (item.separator) return std::nullopt;
    switch (item.tag) {
        case kSkipMenuChoose:
            return Select(g, item.hint);
        case kSkipMenuNoFile:
            return Select(g, {});
        case kSkipMenuFindOther: {
            FileDialogOptions opt;
            opt.filter = std::string(kFindOtherSkipFilter);
            std::optional<std::string> chosen = g.ui.OpenFileDialog(opt);
            if (!chosen) return std::nullopt;
            return Select(g, *chosen);
        }
        case kSkipMenuEdit:
            return Select(g, EditSkipFile(&g.set, StoredExpanded(g), g.editor, g.config.DateEntryFormat()));
        case kSkipMenuCreate:
            return Select(g, EditSkipFile(nullptr, StoredExpanded(g), g.editor, g.config.DateEntryFormat()));
        default:
            return std::nullopt;
    }
}

std::optional<SkipFileSelection> ClickSkipFileButton(SkipFileGroup& g) {
    const std::string current = StoredExpanded(g);
    // A button click only edits when the stored name expands to a regular file; otherwise it shows
    // the fixed message and gives nothing.
    if (!IsRegularFile(current)) {
        g.ui.Error(kEditWithoutSkipFile);
        return std::nullopt;
    }
    return Select(g, EditSkipFile(&g.set, current, g.editor, g.config.DateEntryFormat()));
}

}  // namespace clx
