/*
 * Derives the program's configuration from the path of its program file: the program folder's
 * parent becomes the root, and the constructor builds the resource, temp, help and data folders,
 * the macro list and every composed file name from it once. Folder strings go through CleanFolder
 * and are compared with SameTextNoCase, so the macro expansion, the data-folder checks and the
 * last-file check agree on which folders are equal. Date formats come either from a fixed choice
 * or from the locale's short date pattern, which small helpers read while skipping quoted
 * literals. Per-user places follow the XDG variables with home-folder defaults; the constructor
 * touches no file, and EnsureMacroFolders and PrepareUserFolders are the calls that create folders
 * or copy the old store.
 */
#include "app/config.h"

#include <cstdlib>
#include <filesystem>

#include "platform/format.h"
#include "platform/text.h"

#ifndef CLX_VERSION
// Used when the build defines no version; ProgramVersion returns this text.
#define CLX_VERSION "2.0.0.1"
#endif

namespace clx {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t npos = std::string::npos;
constexpr std::string_view kNbsp = "\xC2\xA0";

// Plain left-to-right scan; an empty needle gives npos rather than 0, so an empty macro name can
// never match. Example: FindNoCase("a<rsc>b", "<RSC>") returns 1.
std::size_t FindNoCase(std::string_view text, std::string_view what) {
    if (what.empty() || what.size() > text.size()) return npos;
    for (std::size_t i = 0; i + what.size() <= text.size(); ++i)
        if (SameTextNoCase(text.substr(i, what.size()), what)) return i;
    return npos;
}

// Adds '/' only when it is missing, so an empty folder becomes "/" and Join("", "Temp") gives
// "/Temp".
std::string WithSeparator(std::string_view folder) {
    std::string s(folder);
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

// Cleaning after joining collapses the doubled separator left when the name itself starts with
// '/'.
std::string Join(std::string_view folder, std::string_view name) {
    return CleanFolder(WithSeparator(folder) + std::string(name));
}

// The letters of a date pattern that are not inside a quoted literal.
std::vector<bool> PatternLetters(std::string_view f) {
    // A quote is closed only by the same character, so a double quote inside single quotes stays
    // literal; the quote characters themselves are not letters. Example: in "dd 'de' mm" only the
    // d and m positions are true.
    std::vector<bool> letter(f.size(), false);
    char quote = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else {
            letter[i] = true;
        }
    }
    return letter;
}

// pos stays npos when no run exists.
struct Run {
    std::size_t pos = npos, len = 0;
};

// The pattern letter runs of one letter (either case), in order.
std::vector<Run> Runs(std::string_view f, const std::vector<bool>& letter, char lower) {
    // Letters are compared lower-cased, so "MM" and "mm" form the same run; a quoted or other
    // character ends it. Example: "dd/MM/yyyy" with 'm' gives one run {3, 2}.
    std::vector<Run> runs;
    for (std::size_t i = 0; i < f.size();) {
        if (letter[i] && LowerAsciiChar(f[i]) == lower) {
            std::size_t j = i;
            while (j < f.size() && letter[j] && LowerAsciiChar(f[j]) == lower) ++j;
            runs.push_back({i, j - i});
            i = j;
        } else {
            ++i;
        }
    }
    return runs;
}

// Lengthens the first run of the letter to minLen unless some run already has that length.
std::string Widen(std::string f, char lower, std::size_t minLen) {
    // The inserted letters copy the first run's own case. Example: "d/M/yy" widened for 'y' to 4
    // inserts two 'y' at position 4, giving "d/M/yyyy".
    auto runs = Runs(f, PatternLetters(f), lower);
    if (runs.empty()) return f;
    // Any long enough run leaves the pattern alone, even when the first run is shorter.
    for (const auto& r : runs)
        if (r.len >= minLen) return f;
    const Run& first = runs.front();
    f.insert(first.pos, minLen - first.len, f[first.pos]);
    return f;
}

enum class DateOrder { MDY, DMY, YMD };

// A missing letter gets npos and so sorts after any present one. Example: "yyyy-MM-dd" gives YMD,
// "dd.MM.yyyy" gives DMY, and a pattern with neither d, m nor y gives MDY.
DateOrder OrderOf(std::string_view f) {
    auto letter = PatternLetters(f);
    auto first = [&](char lower) {
        auto runs = Runs(f, letter, lower);
        return runs.empty() ? npos : runs.front().pos;
    };
    std::size_t d = first('d'), m = first('m'), y = first('y');
    if (y < d && y < m) return DateOrder::YMD;
    if (d < m) return DateOrder::DMY;
    return DateOrder::MDY;
}

}  // namespace

// An unset variable leaves its field empty, the same as a variable set to empty text.
ConfigEnvironment ConfigEnvironment::FromProcess() {
    ConfigEnvironment env;
    if (const char* v = std::getenv("XDG_CONFIG_HOME")) env.xdgConfigHome = v;
    if (const char* v = std::getenv("HOME")) env.home = v;
    if (const char* v = std::getenv("XDG_DATA_HOME")) env.xdgDataHome = v;
    return env;
}

std::string RunningProgramPath() {
    std::error_code ec;
    // Errors are reported through ec instead of throwing; any failure yields an empty path.
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    std::string s = p.string();
    constexpr std::string_view kDeleted = " (deleted)";
    // Linux appends " (deleted)" to this link when the running file has been removed; the suffix
    // is dropped to keep the file name itself.
    if (s.ends_with(kDeleted)) s.resize(s.size() - kDeleted.size());
    return s;
}

// Repeated because removing a non-breaking space can expose more low bytes. Example: " \xC2\xA0
// /a/ " loses the spaces, then the non-breaking space, then the next space, and the
// trailing-separator step leaves "/a".
std::string CleanFolder(std::string_view folder) {
    // Only whole non-breaking spaces go among the bytes above 127: the others are parts of
    // UTF-8 letters of real folder names.
    for (bool changed = true; changed;) {
        changed = false;
        while (!folder.empty() && static_cast<unsigned char>(folder.front()) < 33) {
            folder.remove_prefix(1);
            changed = true;
        }
        while (!folder.empty() && static_cast<unsigned char>(folder.back()) < 33) {
            folder.remove_suffix(1);
            changed = true;
        }
        if (folder.starts_with(kNbsp)) {
            folder.remove_prefix(kNbsp.size());
            changed = true;
        }
        if (folder.ends_with(kNbsp)) {
            folder.remove_suffix(kNbsp.size());
            changed = true;
        }
    }
    std::string out;
    out.reserve(folder.size());
    // Example: "a//b///c/" collapses to "a/b/c/"; the next line then drops the final '/', while a
    // lone "/" is kept.
    for (char c : folder)
        if (c != '/' || out.empty() || out.back() != '/') out += c;
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

bool SameFolder(std::string_view a, std::string_view b) {
    return SameTextNoCase(CleanFolder(a), CleanFolder(b));
}

Config::Config(std::string programFile, Locale locale, std::vector<std::string> paths,
               ConfigEnvironment env)
    : programFile_(std::move(programFile)),
      paths_(std::move(paths)),
      env_(std::move(env)),
      locale_(std::move(locale)) {
    // A relative program file is made absolute against the current folder; if that fails it stays
    // relative. lexically_normal then removes "." and ".." without touching the disk.
    std::error_code ec;
    fs::path program(programFile_);
    if (program.is_relative()) {
        fs::path abs = fs::absolute(program, ec);
        if (!ec) program = abs;
    }
    program = program.lexically_normal();

    // Example: "/opt/clx/Bin/clx" gives program folder "/opt/clx/Bin", root "/opt/clx" and
    // resource folder "/opt/clx/Bin/Rsc/Eng".
    programFolder_ = CleanFolder(program.parent_path().string());
    rootFolder_ = CleanFolder(fs::path(programFolder_).parent_path().string());
    resourceFolder_ = Join(rootFolder_, "Bin/Rsc/" + std::string(kLanguage));
    tempFolder_ = Join(rootFolder_, "Temp");
    helpFolder_ = Join(rootFolder_, "Help");
    dataFolder_ = Join(rootFolder_, "Data");

    // Must follow the four folder assignments, since Macros reads them; the entries keep Macros'
    // order.
    pathMacros_.clear();
    for (const auto& m : Macros()) {
        if (!pathMacros_.empty()) pathMacros_ += ';';
        pathMacros_ += std::string(m.name) + "=" + m.folder;
    }

    const std::string& rsc = resourceFolder_;
    files_.newTemplate = Join(rsc, "new.cxz");
    files_.demo = Join(rsc, "demo.cxz");
    files_.options = Join(rsc, "options.dcz");
    files_.defaultOptions = Join(rsc, "default.dcz");
    files_.links = Join(rsc, "lnk.dat");
    files_.tips = Join(rsc, "tips.dat");
    files_.placeLinks = Join(rsc, "placelnk.rtf");
    files_.factoryPlaces = Join(rsc, "pll.dat");
    files_.planRtf = Join(rsc, "plnrtf");
    files_.faq = Join(rsc, "faq.pdf");
    files_.dataNew = Join(dataFolder_, "new.cxz");
    // UserDataFolder reads env_, which the member initialisers have already set; with no user
    // folder the places file stays in the data folder.
    const std::string userData = UserDataFolder();
    files_.userPlaces = Join(userData.empty() ? dataFolder_ : userData, "plu.dat");
    files_.helpHlp = Join(helpFolder_, "clx.hlp");
    files_.helpChm = Join(helpFolder_, "clx.chm");
    files_.manual = Join(helpFolder_, "manual1a.pdf");
    files_.products = Join(helpFolder_, "products.pdf");
    files_.fmt = Join(programFolder_, "fmt.dat");
    files_.wrd = Join(programFolder_, "wrd.dat");

    // locale_ is already initialised here, so the system format can be derived.
    SetDateFormats(0);
}

// The order matters: ExpandPathMacros takes the first name found and ContractPathMacros the first
// matching folder in this order.
std::vector<Config::Macro> Config::Macros() const {
    return {{"<RSC>", resourceFolder_},
            {"<TMP>", tempFolder_},
            {"<HLP>", helpFolder_},
            {"<DAT>", dataFolder_}};
}

std::string Config::ExpandPathMacros(std::string_view path) const {
    // close is the first '>' and is used only when no macro is found. Example: "<DAT>/x.cxz" with
    // data folder "/opt/clx/Data" gives "/opt/clx/Data/x.cxz"; "<XYZ>a" gives "a". Text before a
    // found macro is kept.
    std::size_t close = path.find('>');
    if (close == npos) return std::string(path);
    for (const auto& m : Macros()) {
        std::size_t at = FindNoCase(path, m.name);
        if (at == npos) continue;
        std::string_view rest = path.substr(at + m.name.size());
        while (rest.starts_with('/')) rest.remove_prefix(1);
        return std::string(path.substr(0, at)) + WithSeparator(m.folder) + std::string(rest);
    }
    return std::string(path.substr(close + 1));
}

std::string Config::ContractPathMacros(std::string_view path) const {
    // The prefix includes the separator, so "/opt/clx/DataX/a" does not match "/opt/clx/Data".
    // Example: "/OPT/clx/Data/a.cxz" gives "<DAT>a.cxz", with no separator after the macro, which
    // ExpandPathMacros accepts.
    for (const auto& m : Macros()) {
        if (m.folder.empty()) continue;
        std::string prefix = WithSeparator(m.folder);
        if (path.size() >= prefix.size() && SameTextNoCase(path.substr(0, prefix.size()), prefix))
            return std::string(m.name) + std::string(path.substr(prefix.size()));
    }
    return std::string(path);
}

void Config::EnsureMacroFolders() const {
    for (const auto& m : Macros()) {
        if (m.folder.empty()) continue;
        std::error_code ec;
        // Errors are collected in ec and ignored, so a folder that cannot be made stays missing
        // without an exception.
        if (!fs::exists(m.folder, ec)) fs::create_directories(m.folder, ec);
    }
}

namespace {

// The folder itself or one below it: the file menus search the data folders' subfolders, so a
// file in one (the shipped holiday files in Data/Holidays) needs no folder of its own.
bool WithinFolder(const std::string& folder, std::string_view base) {
    // The folder argument is expected to be cleaned already; only the base is cleaned here.
    // Requiring '/' at b.size() keeps "/a/DataX" from counting as within "/a/Data".
    const std::string b = CleanFolder(base);
    if (b.empty()) return false;
    if (SameTextNoCase(folder, b)) return true;
    return folder.size() > b.size() && folder[b.size()] == '/' && SameTextNoCase(folder.substr(0, b.size()), b);
}

}  // namespace

bool Config::IsNewDataFolder(std::string_view folder) const {
    std::string f = CleanFolder(folder);
    if (f.empty()) return false;
    if (WithinFolder(f, resourceFolder_) || WithinFolder(f, dataFolder_)) return false;
    for (const auto& p : paths_)
        if (WithinFolder(f, p)) return false;
    return true;
}

bool Config::AddDataFolderOf(std::string_view file) {
    // The file is cleaned first so trailing blanks do not reach parent_path. Example:
    // "/home/u/docs/a.cxz" adds "/home/u/docs", stored cleaned.
    std::string folder = CleanFolder(fs::path(std::string(CleanFolder(file))).parent_path().string());
    if (!IsNewDataFolder(folder)) return false;
    paths_.push_back(folder);
    return true;
}

std::vector<std::string> Config::DataFolders() const {
    // Entries from SetPaths may be uncleaned, so each is cleaned here; empty ones are skipped and
    // duplicates are dropped without regard to case.
    std::vector<std::string> out{resourceFolder_, dataFolder_};
    for (const auto& p : paths_) {
        std::string f = CleanFolder(p);
        if (f.empty()) continue;
        bool seen = false;
        for (const auto& o : out) seen = seen || SameTextNoCase(o, f);
        if (!seen) out.push_back(std::move(f));
    }
    return out;
}

std::string Config::DataFolderSearchList() const {
    std::string list;
    for (const auto& f : DataFolders()) {
        if (!list.empty()) list += ';';
        list += f;
    }
    return list;
}

// Re-running SetDateFormats with the current choice lets a system-derived format follow the new
// locale while choices 1 to 3 stay fixed.
void Config::SetLocale(Locale locale) {
    locale_ = std::move(locale);
    SetDateFormats(dateChoice_);
}

// Each Widen recomputes positions because insertions shift the text. Example: "d/M/yy" becomes
// "d/M/yyyy", "d/MM/yyyy", "dd/MM/yyyy", then "dd/mm/yyyy"; quoted literals keep their case.
std::string Config::NormaliseShortDateFormat(std::string_view shortDateFormat) {
    std::string f(shortDateFormat);
    f = Widen(std::move(f), 'y', 4);
    f = Widen(std::move(f), 'm', 2);
    f = Widen(std::move(f), 'd', 2);
    auto letter = PatternLetters(f);
    for (std::size_t i = 0; i < f.size(); ++i)
        if (letter[i]) f[i] = LowerAsciiChar(f[i]);
    return f;
}

std::string Config::NormaliseShortDateFormat() const {
    return NormaliseShortDateFormat(locale_.shortDateFormat);
}

void Config::SetDateFormats(int choice) {
    dateChoice_ = choice;
    switch (choice) {
        case 1: dateEntryFormat_ = "mm/dd/yyyy"; break;
        case 2: dateEntryFormat_ = "dd/mm/yyyy"; break;
        case 3: dateEntryFormat_ = "yyyy/mm/dd"; break;
        default: dateEntryFormat_ = NormaliseShortDateFormat(); break;
    }
    dateDisplayFormat_ = "ddd " + dateEntryFormat_;
}

std::string Config::FormatReportDate(TDateTime date, bool shortYear) const {
    // A zero date yields empty text instead of a formatted date.
    if (date == 0) return {};
    DateOrder order;
    switch (dateChoice_) {
        case 1: order = DateOrder::MDY; break;
        case 2: order = DateOrder::DMY; break;
        case 3: order = DateOrder::YMD; break;
        // The order is read from the raw locale pattern; widening only lengthens runs in place, so
        // it matches the entry format's order.
        default: order = OrderOf(locale_.shortDateFormat); break;
    }
    const char* y = shortYear ? "yy" : "yyyy";
    std::string pattern;
    switch (order) {
        case DateOrder::MDY: pattern = std::string("mm/dd/") + y; break;
        case DateOrder::DMY: pattern = std::string("dd/mm/") + y; break;
        case DateOrder::YMD: pattern = std::string(y) + "/mm/dd"; break;
    }
    return FormatDateTime(pattern, date, locale_);
}

std::string Config::ReportDateText(TDateTime date) const { return FormatReportDate(date, false); }

std::string Config::ReportDateTextShort(TDateTime date) const {
    return FormatReportDate(date, true);
}

std::string_view Config::ProgramVersion() { return CLX_VERSION; }

std::string Config::VersionText(std::string_view version, int mode) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        std::size_t dot = version.find('.', start);
        parts.push_back(version.substr(start, dot == npos ? npos : dot - start));
        if (dot == npos) break;
        start = dot + 1;
    }
    if (mode == 1 && parts.size() >= 4) {
        parts.erase(parts.begin() + 2);
    } else if (mode == 2 && parts.size() >= 3) {
        parts.resize(2);
    } else {
        return std::string(version);
    }
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '.';
        out += parts[i];
    }
    return out;
}

namespace {

// An XDG base folder: the variable when it is absolute (a relative one is invalid and ignored),
// else the home folder's default; empty when neither is known.
std::string XdgFolder(const std::string& variable, const std::string& home, std::string_view homeDefault) {
    // Example: an empty XDG_CONFIG_HOME with HOME "/home/u" gives "/home/u/.config"; a relative
    // value such as "cfg" is treated as unset.
    if (!variable.empty() && variable.front() == '/') return CleanFolder(variable);
    if (home.empty()) return {};
    return Join(CleanFolder(home), std::string(homeDefault));
}

}  // namespace

std::string Config::UserConfigFolder() const {
    const std::string base = XdgFolder(env_.xdgConfigHome, env_.home, ".config");
    return base.empty() ? base : Join(base, "chronolex");
}

std::string Config::UserDataFolder() const {
    const std::string base = XdgFolder(env_.xdgDataHome, env_.home, ".local/share");
    return base.empty() ? base : Join(base, "chronolex");
}

std::string Config::ProgramFolderStoreFile() const {
    return WithSeparator(programFolder_) + std::string(kIniFileName);
}

std::string Config::ComponentStoreFile() const {
    const std::string data = UserDataFolder();
    // Falling back to the program-folder store makes the two names equal, which stops
    // PrepareUserFolders from copying.
    return data.empty() ? ProgramFolderStoreFile() : WithSeparator(data) + std::string(kIniFileName);
}

std::string Config::UserSettingsFile() const {
    const std::string folder = UserConfigFolder();
    return folder.empty() ? folder : WithSeparator(folder) + std::string(kIniFileName);
}

std::string Config::RecoveryFolder() const {
    const std::string data = UserDataFolder();
    return data.empty() ? data : Join(data, "recovery");
}

std::string Config::UserOptionsFile() const {
    const std::string folder = UserConfigFolder();
    return folder.empty() ? files_.options : Join(folder, "options.dcz");
}

std::string Config::OptionsFile() const {
    const std::string user = UserOptionsFile();
    std::error_code ec;
    // Any error while checking counts as no user file, so the installation's options are loaded.
    return fs::is_regular_file(user, ec) ? user : files_.options;
}

void Config::PrepareUserFolders() const {
    std::error_code ec;
    for (const std::string& folder : {UserConfigFolder(), UserDataFolder()})
        if (!folder.empty()) fs::create_directories(folder, ec);
    const std::string store = ComponentStoreFile(), old = ProgramFolderStoreFile();
    // Copies only when the stores differ, the user's store does not exist yet and the old one is a
    // regular file, so an existing user store is never overwritten; copy errors are ignored.
    if (store != old && !fs::exists(store, ec) && fs::is_regular_file(old, ec)) fs::copy_file(old, store, ec);
}

bool Config::MayStoreAsLastFile(std::string_view path) const {
    // The path is cleaned like the composed names, so trailing separators or blanks cannot hide a
    // match with either new.cxz.
    std::string p = CleanFolder(path);
    if (p.empty()) return false;
    return !SameTextNoCase(p, files_.newTemplate) && !SameTextNoCase(p, files_.dataNew);
}

std::string Config::ReadLastFile(const IniFile& settings) const {
    return settings.ReadString(kSettingsSection, kIniLastFile, "");
}

bool Config::WriteLastFile(IniFile& settings, std::string_view path) const {
    if (!MayStoreAsLastFile(path)) return false;
    settings.WriteString(kSettingsSection, kIniLastFile, path);
    return true;
}

int Config::ReadChrDateFormat(const IniFile& settings) const {
    return settings.ReadInteger(kSettingsSection, kChrDateFormat, kChrDateFormatDefault);
}

void Config::WriteChrDateFormat(IniFile& settings, int value) const {
    settings.WriteInteger(kSettingsSection, kChrDateFormat, value);
}

}  // namespace clx
