/*
 * Holds the program's options in five in-memory tables, a fixed header record and a list of paths,
 * and reads and writes them as one compressed image of sections; link entries and categories live
 * apart, in two more tables saved uncompressed. Each Setup function gives a table its fields, its
 * sort field and handlers that fill defaults on a new row or derive values before a post. Options
 * and Links then chain their change notifications onto those handlers. StreamOptionsCollecting
 * fixes the section order for both directions. LoadOptions falls back to the factory file when the
 * user's file is missing or unreadable, and takes date formats from it when they are missing;
 * SaveOptions posts pending edits first and writes with backups.
 */
#include "files/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "platform/fileio.h"
#include "files/tablestream.h"
#include "platform/ui.h"

namespace clx {
namespace fs = std::filesystem;

// The signature is stored as a length byte followed by its characters.
void OptionsHeader::WriteSignature() {
    signature[0] = static_cast<uint8_t>(kOptionsSignature.size());
    std::memcpy(signature + 1, kOptionsSignature.data(), kOptionsSignature.size());
}

const std::array<std::string_view, kDaysPerYearChoiceCount>& DaysPerYearNames() {
    static const std::array<std::string_view, kDaysPerYearChoiceCount> v = {
        "", "365.25 days/year", "366 days/year", "365 days/year", "360 days/year"};
    return v;
}

const std::array<std::string_view, kDateEntryFormatCount>& DateEntryFormatNames() {
    static const std::array<std::string_view, kDateEntryFormatCount> v = {
        "Use Control Panel Setting", "mm/dd/yyyy", "dd/mm/yyyy", "yyyy/mm/dd"};
    return v;
}

const std::array<std::string_view, 8>& FirstDayOfWeekNames() {
    static const std::array<std::string_view, 8> v = {
        "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday", "Locale Default"};
    return v;
}

namespace {

// Used by the before-post handlers to decide which fields still need a derived value.
bool Blank(MemTable& t, const char* field) { return t.FieldByName(field).AsString().empty(); }

// Handlers are added to the ones already set, so a layout's own rules still run.
void Chain(TableEvent& slot, TableEvent extra) {
    // An empty slot just takes the new handler. Otherwise the old handler runs first and the new
    // one after it, and an exception from the old one keeps the new one from running.
    if (!slot) {
        slot = std::move(extra);
        return;
    }
    slot = [first = std::move(slot), then = std::move(extra)](MemTable& t) {
        first(t);
        then(t);
    };
}

// A table with no sort field is left in row order.
void ResortSorted(MemTable& t) {
    if (!t.SortField().empty()) ResortKeepingRow(t);
}

// The row number, unless a row already carries it as its key: then one past the highest key.
// Keys of loaded rows are kept as stored while row numbers start again at 1, so the plain row
// number could repeat a key that categories refer to.
int64_t UnusedKey(MemTable& t, const char* keyField) {
    // Rows holding keys 1, 2 and 5 with record number 3 give 3; with record number 2, which is
    // taken, they give 6. Rows whose key is not an integer are skipped.
    const int64_t recNo = t.RecordNumber();
    const int k = t.FieldIndex(keyField);
    int64_t max = 0;
    bool taken = false;
    for (int i = 0; i < t.RecordCount(); ++i) {
        const Value& v = t.RowValues(i)[static_cast<size_t>(k)];
        if (const auto* n = std::get_if<int64_t>(&v)) {
            max = std::max(max, *n);
            taken = taken || *n == recNo;
        }
    }
    return taken ? max + 1 : recNo;
}

// Strips every double quote at either end but none inside, so the text ""a"b" comes back as a"b.
std::string StripQuotes(std::string s) {
    while (!s.empty() && s.back() == '"') s.pop_back();
    size_t i = 0;
    while (i < s.size() && s[i] == '"') ++i;
    return s.substr(i);
}

// Control bytes and spaces only; an empty line counts as blank too.
bool IsBlankLine(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c < 33; });
}

// The inflated image of an options file; throws FileError or StreamError.
std::vector<uint8_t> ReadOptionsImage(const fs::path& file) {
    // A read failure from ReadFileBytes passes out unchanged; only an unpack failure is rewrapped
    // with the file name.
    std::vector<uint8_t> image = ReadFileBytes(file);
    try {
        PackStream(image, kOptionsPackLevel, PackDirection::Unpack);
    } catch (const StreamError& e) {
        throw StreamError(file.string() + ": not an options file (" + e.what() + ")");
    }
    return image;
}

// Streams the header, the five tables and the path list in the order of kOptionsSections, for
// reading and writing alike. The result has one entry per section, seven in all, so index 3 is
// always the date formats.
std::vector<SectionResult> StreamOptionsCollecting(Options& o, SectionStream& s,
                                                   std::vector<std::string>* errors) {
    std::vector<SectionResult> r;
    auto note = [&](SectionResult res) {
        r.push_back(res);
        // LastError is read straight after each call, since every read clears it; only Damaged
        // sections add a message.
        if (errors && res == SectionResult::Damaged) errors->push_back(s.LastError());
    };
    const auto& sec = kOptionsSections;
    note(s.StreamSection(o.header.Bytes(), sec[0].id, sec[0].label));
    note(s.StreamSection(o.taDaa, sec[1].id, sec[1].label));
    note(s.StreamSection(o.taAno, sec[2].id, sec[2].label));
    note(s.StreamSection(o.taFmt, sec[3].id, sec[3].label));
    note(s.StreamSection(o.taRpt, sec[4].id, sec[4].label));
    note(s.StreamSection(o.taWrd, sec[5].id, sec[5].label));
    // Blank lines are dropped only after a successful read, and the result is noted after that
    // cleanup so the result order stays the section order.
    SectionResult paths = s.StreamSection(o.paths, sec[6].id, sec[6].label);
    if (paths == SectionResult::Loaded)
        o.paths.erase(std::remove_if(o.paths.begin(), o.paths.end(), IsBlankLine), o.paths.end());
    note(paths);
    return r;
}

// Only ASCII letters change; every other byte, including UTF-8 sequences, is copied as it is.
std::string UpperAscii(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

int32_t QuickAddSort(int64_t days, int64_t months, int64_t years) {
    // The period is counted in long double with an average month of 365.25/12 days: 10 days plus 1
    // month gives 40.4375, and truncation makes it 40. A negative total truncates toward zero, so
    // -1.5 gives -1.
    long double total = static_cast<long double>(days) +
                        static_cast<long double>(months) * 365.25L / 12.0L +
                        static_cast<long double>(years) * 365.25L;
    long double whole = std::trunc(total);
    // Checked before the cast, because converting an out-of-range floating value to int32_t is
    // undefined.
    if (whole > std::numeric_limits<int32_t>::max() || whole < std::numeric_limits<int32_t>::min())
        throw TableError("the quick-add period is too long to be counted in days");
    return static_cast<int32_t>(whole);
}

void SetupQuickAddTable(MemTable& t) {
    t.AddField("Days", FieldType::Integer);
    t.AddField("Months", FieldType::Integer);
    t.AddField("Years", FieldType::Integer);
    t.AddField("MenuCaption", FieldType::String, 48);
    t.AddField("Sort", FieldType::Integer);
    t.SetSortField("Sort");
    // Sort is recomputed from the three counts on every post, and an empty caption becomes the day
    // count, such as 40 Days.
    t.handlers.beforePost = [](MemTable& m) {
        int32_t sort = QuickAddSort(m.FieldByName("Days").AsInteger(), m.FieldByName("Months").AsInteger(),
                                    m.FieldByName("Years").AsInteger());
        m.FieldByName("Sort").SetInteger(sort);
        if (Blank(m, "MenuCaption")) m.FieldByName("MenuCaption").SetString(std::to_string(sort) + " Days");
    };
    // Options::Wire later replaces this handler with one that also re-sorts.
    t.handlers.afterPost = ResortSorted;
}

void SetupNotesTable(MemTable& t) { t.AddField("Format", FieldType::String, 80); }

void SetupDateFormatTable(MemTable& t) {
    t.AddField("Format", FieldType::String, 48);
    t.AddField("Approx", FieldType::Boolean);
}

void SetupReportFormatTable(MemTable& t) {
    t.AddField("Menu", FieldType::String, 80);
    t.AddField("Ukey", FieldType::Integer);
    t.AddField("ImageIndex", FieldType::Integer);
    t.AddField("InternalName", FieldType::String, 80);
    t.AddField("Hide", FieldType::Boolean);
    t.AddField("Body", FieldType::Blob);
    t.AddField("FactoryBody", FieldType::Blob);
    t.AddField("AllowUserEdit", FieldType::Boolean);
    t.AddField("AllowUserSee", FieldType::Boolean);
    t.AddField("ForceDisclaimer", FieldType::Boolean);
    t.AddField("Comments", FieldType::Blob);
    t.AddField("ImageOnly", FieldType::Boolean);
    t.AddField("Landscape", FieldType::Boolean);
    t.AddField("Disabled", FieldType::Boolean);
    t.AddField("UseHeader", FieldType::Boolean);
    t.AddField("AppendBefore", FieldType::String, 32);
    t.AddField("AppendAfter", FieldType::String, 32);
    t.AddField("Sequence", FieldType::String, 80);
    t.AddField("Light", FieldType::Blob);
    t.SetSortField("Ukey");
    t.handlers.onNewRecord = [](MemTable& m) {
        for (const char* f : {"Hide", "UseHeader", "Disabled", "Landscape"}) m.FieldByName(f).SetBoolean(false);
        m.FieldByName("ImageIndex").SetInteger(4);
        for (const char* f : {"ForceDisclaimer", "AllowUserEdit", "AllowUserSee"}) m.FieldByName(f).SetBoolean(true);
        m.FieldByName("Sequence").SetString("-1;0;1");
    };
    t.handlers.afterPost = ResortSorted;
}

void SetupWordTable(MemTable& t) {
    t.AddField("Token", FieldType::String, 64);
    t.AddField("Menu", FieldType::String, 64);
    t.AddField("Value", FieldType::Memo);
    t.AddField("Sort", FieldType::Integer);
    t.AddField("BlankOk", FieldType::Boolean);
    t.AddField("xFmt", FieldType::Boolean);
    t.AddField("xInt", FieldType::Boolean);
    t.AddField("xOut", FieldType::Boolean);
    t.AddField("xRep", FieldType::Boolean);
    t.AddField("Hint", FieldType::Memo);
    t.AddField("Select", FieldType::Boolean);
    t.AddField("xVar", FieldType::Boolean);
    t.AddField("xFirstRun", FieldType::Boolean);
    t.AddField("AltValue", FieldType::Memo);
    t.AddField("AllowUserEdit", FieldType::Boolean);
    t.AddField("AllowUserSee", FieldType::Boolean);
    // The table is ordered by Token, not by the Sort number its new rows are given.
    t.SetSortField("Token");
    t.handlers.onNewRecord = [](MemTable& m) {
        // Sort numbers step by ten: a record count of 3 gives 40, and the gaps leave room to place
        // rows between.
        m.FieldByName("Sort").SetInteger(int64_t{m.RecordCount()} * 10 + 10);
        for (const char* f : {"xOut", "xFmt", "AllowUserEdit", "AllowUserSee"}) m.FieldByName(f).SetBoolean(true);
        for (const char* f : {"BlankOk", "xVar", "xFirstRun"}) m.FieldByName(f).SetBoolean(false);
    };
    t.handlers.beforePost = [](MemTable& m) {
        // Whichever of Token and Menu is filled supplies the other; when both are blank, nothing
        // is filled and the row posts with both empty.
        if (Blank(m, "Token")) {
            if (!Blank(m, "Menu")) m.FieldByName("Token").SetString(m.FieldByName("Menu").AsString());
        } else if (Blank(m, "Menu")) {
            m.FieldByName("Menu").SetString(m.FieldByName("Token").AsString());
        }
    };
    t.handlers.afterPost = ResortSorted;
}

// ---------------------------------------------------------------------------------------------

Options::Options() {
    // Fields and layout handlers come first, so Wire below can fold into them. Only these three
    // tables ask before a delete and report their changes.
    SetupQuickAddTable(taDaa);
    SetupNotesTable(taAno);
    SetupDateFormatTable(taFmt);
    SetupReportFormatTable(taRpt);
    SetupWordTable(taWrd);
    Wire(taDaa, true);
    Wire(taAno, true);
    Wire(taFmt, true);
}

void Options::Wire(MemTable& t, bool confirmDelete) {
    if (confirmDelete) {
        // With no ui the question is skipped and the delete goes ahead; a refusal throws
        // TableAbort out of the delete.
        Chain(t.handlers.beforeDelete, [this](MemTable&) {
            if (ui && !ui->Ask(kDeleteRecordQuestion)) throw TableAbort();
        });
    }
    // One handler serves both posts and deletes: it re-sorts, then tells the owner through
    // onModified if that is set.
    auto changed = [this](MemTable& m) {
        ResortSorted(m);
        if (onModified) onModified();
    };
    // The layout's own after-post re-sort is folded into this one.
    t.handlers.afterPost = changed;
    // Deletes are chained rather than replaced, so any after-delete handler already set runs
    // first.
    Chain(t.handlers.afterDelete, changed);
}

std::optional<std::string> Options::FindWord(std::string_view key) const {
    // The key is uppercased and compared exactly with each stored token in row order. The first
    // match wins, and a row whose Value is not text gives an empty string.
    const std::string wanted = UpperAscii(key);
    const int tokenField = taWrd.FieldIndex("Token");
    const int valueField = taWrd.FieldIndex("Value");
    for (int i = 0; i < taWrd.RecordCount(); ++i) {
        const auto& row = taWrd.RowValues(i);
        const auto* token = std::get_if<std::string>(&row[static_cast<size_t>(tokenField)]);
        if (token && *token == wanted) {
            const auto* value = std::get_if<std::string>(&row[static_cast<size_t>(valueField)]);
            return value ? *value : std::string();
        }
    }
    return std::nullopt;
}

std::optional<int> Options::DaysPerYearType() const {
    // A stored choice at or past the count of named choices is reported as none, so a value
    // returned here can index DaysPerYearNames.
    if (header.daysPerYearType >= kDaysPerYearChoiceCount) return std::nullopt;
    return header.daysPerYearType;
}

std::optional<int> Options::DateEntryFormat() const {
    if (header.dateEntryFormat >= kDateEntryFormatCount) return std::nullopt;
    return header.dateEntryFormat;
}

void Options::PostPending() {
    // Posts any row still being edited or inserted, so the before-post handlers run and the edit
    // reaches the image; rows in browse state are left alone.
    for (MemTable* t : {&taAno, &taRpt, &taWrd, &taFmt, &taDaa})
        if (t->State() == TableState::Edit || t->State() == TableState::Insert) t->Post();
}

std::vector<SectionResult> StreamOptions(Options& options, SectionStream& stream) {
    // Reads or writes according to the stream's own mode, without collecting section error texts.
    return StreamOptionsCollecting(options, stream, nullptr);
}

std::vector<uint8_t> OptionsImage(Options& options) {
    // The signature is written into the header before streaming, so every saved image carries it
    // whatever was loaded.
    options.header.WriteSignature();
    SectionStream stream;
    StreamOptions(options, stream);
    std::vector<uint8_t> image = stream.TakeImage();
    // The whole sectioned image is compressed as one block, so reading must unpack it before any
    // section can be found.
    PackStream(image, kOptionsPackLevel, PackDirection::Pack);
    return image;
}

OptionsLoadReport LoadOptions(Options& options, fs::path file, const fs::path& factoryFile,
                              UiServices* ui) {
    // The busy cursor lasts until return, on every path.
    std::optional<BusyCursor> busy;
    if (ui) busy.emplace(*ui);
    OptionsLoadReport report;
    file = StripQuotes(file.string());
    // The header is cleared before anything is read, so a failed load leaves a cleared header
    // while the tables stay as they were.
    options.header.Clear();

    // Every failure clears the file in the report and shows the error through ui when there is
    // one.
    auto fail = [&](std::string error) {
        report.error = std::move(error);
        report.file.clear();
        if (ui) ui->Error(report.error);
        return report;
    };

    fs::path chosen = file;
    // A missing or non-regular user file switches to the factory file; if that is also absent, the
    // load fails naming the factory path.
    if (!IsRegularFile(chosen)) {
        chosen = factoryFile;
        report.usedFactory = true;
    }
    if (!IsRegularFile(chosen)) return fail(std::string(kCouldNotLocateOptions) + "\n" + chosen.string());

    std::vector<uint8_t> image;
    try {
        image = ReadOptionsImage(chosen);
    } catch (const std::exception& e) {
        // A file that cannot be read at all gives way to the factory options, as a missing one does.
        if (report.usedFactory || !IsRegularFile(factoryFile)) return fail(e.what());
        chosen = factoryFile;
        report.usedFactory = true;
        try {
            image = ReadOptionsImage(chosen);
        } catch (const std::exception& e2) {
            return fail(e2.what());
        }
    }

    report.file = chosen;
    // The file replaces the rows, so an unposted edit has nothing left to go to.
    for (MemTable* t : {&options.taDaa, &options.taAno, &options.taFmt, &options.taRpt, &options.taWrd})
        if (t->State() != TableState::Browse) t->Cancel();
    SectionStream stream(std::move(image));
    // Damaged sections add their messages to sectionErrors. Sections read before a damaged one
    // stay in the tables.
    report.sections = StreamOptionsCollecting(options, stream, &report.sectionErrors);

    // Options without date formats (an older or damaged file) take the factory's.
    const bool formatsLoaded = report.sections[3] == SectionResult::Loaded;
    // The factory formats are used only when all four hold: the user's file was read, its format
    // section did not load, the table is empty, and the factory file exists.
    if (!report.usedFactory && !formatsLoaded && options.taFmt.IsEmpty() && IsRegularFile(factoryFile)) {
        try {
            // A separate Options object keeps the factory's other sections away from the ones just
            // loaded.
            Options factory;
            SectionStream factoryStream(ReadOptionsImage(factoryFile));
            auto r = StreamOptions(factory, factoryStream);
            // Rows are copied only when the factory itself loaded a non-empty format section.
            if (r[3] == SectionResult::Loaded && !factory.taFmt.IsEmpty()) {
                options.taFmt.EmptyTable();
                options.taFmt.CopyRowsFrom(factory.taFmt);
                options.taFmt.First();
                report.formatsFromFactory = true;
            }
        } catch (const std::exception&) {
            // The factory file is no help here; the formats stay empty.
        }
    }
    return report;
}

SaveOutcome SaveOptions(Options& options, const fs::path& target, UiServices* ui) {
    std::optional<BusyCursor> busy;
    if (ui) busy.emplace(*ui);
    // Pending edits are posted first, even when the folder check below then stops the save.
    options.PostPending();
    std::error_code ec;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // A missing folder, one that cannot be checked and an empty one all end here; the target path
    // is shown as information.
    if (!fs::is_directory(folder, ec) || fs::is_empty(folder, ec)) {
        if (ui) ui->Information(target.string());
        return SaveOutcome::FolderMissing;
    }
    // Built before the backups move, so a failure here leaves every file as it was.
    std::vector<uint8_t> image = OptionsImage(options);
    WriteFileWithBackups(target, image, kOptionsBackupExtensions);
    return SaveOutcome::Written;
}

std::optional<OptionsLoadReport> RestoreDefaults(Options& options, const fs::path& factoryFile,
                                                 UiServices& ui) {
    // A refusal returns none and leaves the options untouched; otherwise the factory file is
    // loaded as both the options file and its fallback.
    if (!ui.Ask(kRestoreDefaultsQuestion)) return std::nullopt;
    return LoadOptions(options, factoryFile, factoryFile, &ui);
}

// ---------------------------------------------------------------------------------------------

void SetupLinkTable(MemTable& t) {
    t.AddField("Menu", FieldType::String, 255);
    t.AddField("PC", FieldType::SmallInt);
    t.AddField("SNB", FieldType::String, 20);
    t.AddField("NB", FieldType::Integer);
    t.AddField("Ukey", FieldType::Integer);
    t.AddField("Search", FieldType::String, 255);
    t.AddField("Hint", FieldType::Blob);
    t.AddField("UseHint", FieldType::Boolean);
    t.SetSortField("Menu", false, true);
    // A new link gets a key that no loaded row holds, PC 0, a null NB and UseHint false.
    t.handlers.onNewRecord = [](MemTable& m) {
        m.FieldByName("Ukey").SetInteger(UnusedKey(m, "Ukey"));
        m.FieldByName("PC").SetInteger(0);
        m.FieldByName("NB").Clear();
        m.FieldByName("UseHint").SetBoolean(false);
    };
    t.handlers.afterPost = ResortSorted;
    t.handlers.afterDelete = ResortSorted;
}

void SetupLinkCategoryTable(MemTable& t) {
    t.AddField("Menu", FieldType::String, 255);
    t.AddField("Use", FieldType::Boolean);
    t.AddField("Ukey", FieldType::Integer);
    t.AddField("Filter", FieldType::Memo);
    t.SetSortField("Menu", false, true);
    t.handlers.onNewRecord = [](MemTable& m) {
        m.FieldByName("Ukey").SetInteger(UnusedKey(m, "Ukey"));
        m.FieldByName("Use").SetBoolean(true);
    };
    t.handlers.afterPost = ResortSorted;
    t.handlers.afterDelete = ResortSorted;
}

Links::Links() {
    SetupLinkTable(taAdl);
    SetupLinkCategoryTable(taAdc);
    // Each table keeps its own re-sort handlers, and onChanged is chained after them, so the owner
    // hears of a change once the table is back in order.
    for (MemTable* t : {&taAdl, &taAdc}) {
        auto changed = [this](MemTable&) {
            if (onChanged) onChanged();
        };
        Chain(t->handlers.afterPost, changed);
        Chain(t->handlers.afterDelete, changed);
    }
}

std::vector<SectionResult> StreamLinks(Links& links, SectionStream& stream) {
    // Entries first, then categories, in both directions; the links image is not compressed.
    return {stream.StreamSection(links.taAdl, kLinkEntries, "taAdl"),
            stream.StreamSection(links.taAdc, kLinkCategories, "taAdc")};
}

std::vector<uint8_t> LinksImage(Links& links) {
    SectionStream stream;
    StreamLinks(links, stream);
    return stream.TakeImage();
}

LinksLoadReport LoadLinks(Links& links, fs::path file, UiServices* ui) {
    std::optional<BusyCursor> busy;
    if (ui) busy.emplace(*ui);
    LinksLoadReport report;
    file = StripQuotes(file.string());
    std::vector<uint8_t> image;
    try {
        // A missing file is raised as FileError so that it is reported the same way as a read
        // failure; other exceptions are not caught here.
        if (!IsRegularFile(file)) throw FileError(std::string(kCouldNotLocateOptions) + "\n" + file.string());
        image = ReadFileBytes(file);
    } catch (const FileError& e) {
        report.error = e.what();
        if (ui) ui->Error(report.error);
        return report;
    }
    // Unposted edits are dropped only once the file has been read, so a failed read leaves them
    // pending.
    for (MemTable* t : {&links.taAdl, &links.taAdc})
        if (t->State() != TableState::Browse) t->Cancel();
    SectionStream stream(std::move(image));
    // Section damage shows only in the results; no error text is kept or shown for it.
    report.sections = StreamLinks(links, stream);
    return report;
}

std::vector<int64_t> FilterKeys(std::string_view filter) {
    std::vector<int64_t> keys;
    size_t start = 0;
    // The <= lets the text after the last line break be read, even when it is empty; start then
    // passes the size and the loop ends.
    while (start <= filter.size()) {
        size_t end = filter.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = filter.size();
        std::string_view line = filter.substr(start, end - start);
        while (!line.empty() && static_cast<unsigned char>(line.front()) < 33) line.remove_prefix(1);
        while (!line.empty() && static_cast<unsigned char>(line.back()) < 33) line.remove_suffix(1);
        int64_t n = 0;
        auto [p, ec] = std::from_chars(line.data(), line.data() + line.size(), n);
        if (!line.empty() && ec == std::errc() && p == line.data() + line.size()) keys.push_back(n);
        // A CR LF pair yields an empty line between its two bytes, which is skipped like any blank
        // line.
        start = end + 1;
    }
    return keys;
}

}  // namespace clx
