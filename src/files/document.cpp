/*
 * Saves and opens a document as one image: each section listed in kDocumentSections is streamed in
 * that order, the image is packed, and reading checks it and applies it section by section with an
 * outcome for each. Document keeps a slot for every table or text section, keyed by its object
 * name, while the header and the tool records are raw sections held as byte images. Its hooks link
 * it to the window: controls are copied into the header before any image is built, and the header
 * goes back to the controls after a load. The free functions at the end are the user commands,
 * which ask about unsaved changes, take the file lock, show dialogs and questions, and then call
 * Load or Save. The recent-files list is kept in a section of an ini store.
 */
#include "files/document.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "files/document_check.h"
#include "files/tablestream.h"
#include "platform/fileio.h"
#include "platform/text.h"

namespace clx {

namespace fs = std::filesystem;

namespace {

// Runs an optional hook only when one is set, so hooks left empty are skipped.
void Call(const std::function<void()>& f) {
    if (f) f();
}

// An empty text would be written as an empty section, and reading an empty section keeps
// what the text held before: an empty text is written as an empty RTF document instead.
constexpr std::string_view kEmptyRtf = "{\\rtf1\\ansi }";

// Section payloads carried as bytes through the rich-text kind, which passes them unchanged.
class TextCarrier : public RtfContent {
public:
    // Refers to a slot's text and must not outlive it. An empty text saves as kEmptyRtf, and
    // loading stores the payload as it comes.
    explicit TextCarrier(std::string& text) : text_(text) {}
    std::string SaveRtf() const override { return text_.empty() ? std::string(kEmptyRtf) : text_; }
    void LoadRtf(std::string_view rtf) override { text_.assign(rtf); }

private:
    std::string& text_;
};

// Carries the stored image of a table that has no fields, so that section is written back byte for
// byte.
class BytesCarrier : public RtfContent {
public:
    explicit BytesCarrier(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    std::string SaveRtf() const override { return std::string(bytes_.begin(), bytes_.end()); }
    void LoadRtf(std::string_view b) override { bytes_.assign(b.begin(), b.end()); }

private:
    std::vector<uint8_t>& bytes_;
};

// Strips every trailing quote and then every leading one, so "\"a b.cxz\"" gives a b.cxz. Inner
// quotes stay, and a name made only of quotes comes back empty.
std::string StripQuotes(std::string_view name) {
    while (!name.empty() && name.back() == '"') name.remove_suffix(1);
    while (!name.empty() && name.front() == '"') name.remove_prefix(1);
    return std::string(name);
}

// A name given relative to the working folder (a command line's) made whole, so that the
// dialogs, the recent list and the last file all find it from anywhere.
std::string WholePath(std::string name) {
    // Empty and absolute names pass through unchanged, and so does a name whose absolute form
    // cannot be built.
    if (name.empty() || fs::path(name).is_absolute()) return name;
    std::error_code ec;
    fs::path whole = fs::absolute(fs::path(name), ec);
    return ec ? name : whole.lexically_normal().string();
}

// An empty name counts as missing, and so does any error from exists, which reports false.
bool FileExists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && fs::exists(fs::path(name), ec);
}

// A bare name such as a.cxz has an empty parent, so the fallback folder is used.
std::string FolderOf(const std::string& name, const std::string& fallback) {
    const std::string folder = fs::path(name).parent_path().string();
    return folder.empty() ? fallback : folder;
}

// The same file, also under another spelling of its path.
bool SameFile(const std::string& a, const std::string& b) {
    // equivalent needs both files to exist. When it fails, weakly canonical forms are compared. If
    // the first of those cannot be built, the lexically normal paths decide.
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    const fs::path pa = fs::weakly_canonical(a, ec);
    if (ec) return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
    const fs::path pb = fs::weakly_canonical(b, ec);
    return !ec && pa == pb;
}

// Clamps to the largest int32_t, so a file of more than 2 GiB reports 2147483647 bytes.
int32_t SizeOf(size_t n) {
    return static_cast<int32_t>(std::min<size_t>(n, std::numeric_limits<int32_t>::max()));
}

}  // namespace

DocumentMissingError::DocumentMissingError(const std::string& name)
    : DocumentError("Cannot locate file:\n" + name) {}

// Only the last character is looked at: a.cxz and a.CXZ are compressed, a.qdk is not.
bool IsCompressedDocumentName(std::string_view fileName) {
    return !fileName.empty() && std::toupper(static_cast<unsigned char>(fileName.back())) == 'Z';
}

std::string_view DocumentBackupExtension(std::string_view fileName) {
    return IsCompressedDocumentName(fileName) ? "~dz" : "~dc";
}

// Gives the program name alone for an empty name. For example, ("a.cxz", 1200) gives "Chronolex
// (a.cxz 1200 bytes)", and a size of zero or less leaves out the byte count.
std::string DocumentCaption(std::string_view fileName, int64_t size) {
    std::string c = "Chronolex";
    if (fileName.empty()) return c;
    c += " (";
    c += fileName;
    if (size > 0) c += " " + std::to_string(size) + " bytes";
    c += ")";
    return c;
}

// ---- RecentFiles ---------------------------------------------------------------------------

void RecentFiles::Add(std::string_view name) {
    // Removing a match that differs only in case before inserting keeps the list free of
    // duplicates. The newest name goes first, and the list is cut to kMax.
    if (name.empty()) return;
    Remove(name);
    items_.insert(items_.begin(), std::string(name));
    if (items_.size() > kMax) items_.resize(kMax);
}

bool RecentFiles::Remove(std::string_view name) {
    // Removes only the first case-insensitive match. Add never lets a second one in.
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const std::string& s) { return SameTextNoCase(s, name); });
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
}

// Reads File1 to FilekMax in order and skips empty and repeated entries, so gaps in the store
// close up.
void RecentFiles::Read(const IniFile& store) {
    items_.clear();
    for (size_t i = 1; i <= kMax; ++i) {
        const std::string name = store.ReadString(kSection, "File" + std::to_string(i));
        if (name.empty()) continue;
        if (std::none_of(items_.begin(), items_.end(), [&](const std::string& s) { return SameTextNoCase(s, name); }))
            items_.push_back(name);
    }
}

// The section is erased first, so entries from a longer earlier list do not remain after a shorter
// one is written.
void RecentFiles::Write(IniFile& store) const {
    store.EraseSection(kSection);
    for (size_t i = 0; i < items_.size(); ++i)
        store.WriteString(kSection, "File" + std::to_string(i + 1), items_[i]);
}

// ---- Document ------------------------------------------------------------------------------

struct Document::Slot {
    // Only Table slots own a MemTable, carried is filled only for a table read without fields, and
    // rtf is used only by Text slots.
    SectionKind kind;
    std::unique_ptr<MemTable> table;
    std::vector<uint8_t> carried;   // the stored image of a table without fields
    std::string rtf;
};

// Creates one slot for each non-raw section. The raw sections live in the header and tools members
// instead.
Document::Document(DocumentPaths paths) : paths_(std::move(paths)) {
    for (const auto& s : kDocumentSections) {
        if (s.kind == SectionKind::Raw) continue;
        auto slot = std::make_unique<Slot>();
        slot->kind = s.kind;
        if (s.kind == SectionKind::Table) slot->table = std::make_unique<MemTable>(std::string(s.object));
        slots_.emplace(std::string(s.object), std::move(slot));
    }
}

Document::~Document() = default;

// Throws when there is no slot by that name, or when its kind differs, so asking Table for a text
// section throws.
Document::Slot& Document::SlotOf(std::string_view name, SectionKind kind) const {
    const auto it = slots_.find(name);
    if (it == slots_.end() || it->second->kind != kind)
        throw DocumentError(std::string("The document has no ") + (kind == SectionKind::Table ? "table " : "text ") +
                            std::string(name));
    return *it->second;
}

MemTable& Document::Table(std::string_view name) { return *SlotOf(name, SectionKind::Table).table; }
const MemTable& Document::Table(std::string_view name) const { return *SlotOf(name, SectionKind::Table).table; }
std::string& Document::Rtf(std::string_view name) { return SlotOf(name, SectionKind::Text).rtf; }
const std::string& Document::Rtf(std::string_view name) const { return SlotOf(name, SectionKind::Text).rtf; }

// Stays empty unless the section was read into a table that has no fields.
std::span<const uint8_t> Document::CarriedTable(std::string_view name) const {
    return SlotOf(name, SectionKind::Table).carried;
}

// Nothing is marked modified when the text is refused, since SetHeaderText throws first.
void Document::Set(std::string_view name, std::string_view text) {
    SetHeaderText(header, name, text);
    MarkModified();
}

void Document::SetValue(std::string_view name, const HeaderValue& v) {
    SetHeaderValue(header, name, v);
    MarkModified();
}

// Empty configured paths never match, so with no template set no name counts as new.
bool Document::IsNewDocumentName(std::string_view name) const {
    return (!paths_.templateFile.empty() && SameTextNoCase(name, paths_.templateFile)) ||
           (!paths_.dataNewFile.empty() && SameTextNoCase(name, paths_.dataNewFile));
}

bool Document::IsProgramFile(std::string_view name) const {
    return IsNewDocumentName(name) || (!paths_.demoFile.empty() && SameTextNoCase(name, paths_.demoFile));
}

void Document::SetReadOnly(std::string holder) {
    readOnlyHolder_ = std::move(holder);
    CaptionChanged();
}

// Compares the stamp taken at the last read or save with the file as it is now. A file deleted
// since then does not count as changed.
bool Document::ChangedOnDisk() const {
    // A file never seen (new, restored) or gone since has nothing of anyone's to keep.
    if (Untitled() || !stamp_.exists) return false;
    const FileStamp now = StampOf(fileName_);
    return now.exists && now != stamp_;
}

// A set today hook overrides the clock. Otherwise the local date is built from tm, whose year
// counts from 1900 and whose month counts from 0.
TDateTime Document::Today() const {
    if (hooks.today) return hooks.today();
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

void Document::StoreLastFile(const std::string& name) {
    if (hooks.storeLastFile) hooks.storeLastFile(name);
}

void Document::CaptionChanged() {
    if (hooks.captionChanged) hooks.captionChanged(Caption());
}

// Discards the edit or insert in progress on every table not in Browse, so loading or clearing
// never meets an open row.
void Document::CancelPendingEdits() {
    for (auto& [name, slot] : slots_)
        if (slot->table && slot->table->State() != TableState::Browse) slot->table->Cancel();
}

// Posts pending edits and then copies the controls into the header, so the image holds what the
// window shows.
void Document::PrepareSave() {
    for (auto& [name, slot] : slots_) {
        MemTable* t = slot->table.get();
        if (!t || (t->State() != TableState::Edit && t->State() != TableState::Insert)) continue;
        try {
            t->Post();
        } catch (const std::exception&) {
            // a refused post keeps the row being edited; the stored rows are saved
        }
    }
    Call(hooks.controlsToHeader);
}

// Builds the sections in list order. A raw section named DocumentHeader gets the header bytes, and
// any other raw section gets the tool records. Every image goes through PackStream, with
// kPackStored when it is not compressed.
std::vector<uint8_t> Document::WriteImage(bool compressed) {
    SectionStream s;
    for (const auto& sec : kDocumentSections) {
        if (sec.kind == SectionKind::Raw) {
            if (sec.object == "DocumentHeader") s.StreamSection(header.Bytes(), sec.id, sec.label);
            else s.StreamSection(tools.Bytes(), sec.id, sec.label);
            continue;
        }
        Slot& slot = SlotOf(sec.object, sec.kind);
        if (sec.kind == SectionKind::Text) {
            TextCarrier text(slot.rtf);
            s.StreamSection(text, sec.id, sec.label);
        } else if (slot.table->FieldCount() == 0 && !slot.carried.empty()) {
            BytesCarrier bytes(slot.carried);
            s.StreamSection(bytes, sec.id, sec.label);
        } else {
            // A table the reader would refuse is never written: the file would reopen without it.
            const MemTable& t = *slot.table;
            // Checked before anything is streamed, so a refused table throws and leaves no partial
            // image.
            if (t.StoredRowCount() > t.MaxRows())
                throw DocumentError(fmt::format("{} holds {} rows, more than the {} a document can store ({} values "
                                                "over its {} fields); nothing was written",
                                                t.Name(), GroupedCount(t.StoredRowCount()),
                                                GroupedCount(t.MaxRows()), GroupedCount(kMaxTableValues),
                                                t.FieldCount()));
            s.StreamSection(*slot.table, sec.id, sec.label);
        }
    }
    std::vector<uint8_t> image = s.TakeImage();
    PackStream(image, compressed ? kPackNormal : kPackStored, PackDirection::Pack);
    return image;
}

// Unpacks before checking. It passes emptyLost as false, so a lost section keeps what the document
// held.
LoadReport Document::ReadImage(std::vector<uint8_t> image, bool compressed) {
    if (compressed) PackStream(image, kPackNormal, PackDirection::Unpack);
    CheckedDocument checked = CheckDocumentImage(std::move(image));
    return Apply(checked.data(), false);
}

// sections is read in step with kDocumentSections and must hold at least that many entries.
LoadReport Document::Apply(CheckedSection* sections, bool emptyLost) {
    CancelPendingEdits();
    LoadReport report;
    for (size_t i = 0; i < kDocumentSections.size(); ++i) {
        const auto& sec = kDocumentSections[i];
        CheckedSection& c = sections[i];
        SectionOutcome o{i, c.result, c.error, c.problem};
        if (sec.kind == SectionKind::Raw) {
            if (c.payload) {
                const bool isHeader = sec.object == "DocumentHeader";
                const std::span<uint8_t> record = isHeader ? header.Bytes() : tools.Bytes();
                // Copies at most the record's size, so a longer payload is cut and a shorter one
                // leaves the old tail in place.
                std::copy_n(c.payload->begin(), std::min(c.payload->size(), record.size()), record.begin());
                // A short payload meets what the record held before inside a field: check it whole.
                const size_t more = isHeader ? RepairDocumentHeader(record).size() : RepairToolRecs(record).size();
                if (more > 0) o.problem += fmt::format("; {} more cleared where the part was cut", more);
            }
            report.push_back(std::move(o));
            continue;
        }
        Slot& slot = SlotOf(sec.object, sec.kind);
        if (c.payload && sec.kind == SectionKind::Text) {
            slot.rtf.assign(c.payload->begin(), c.payload->end());
        } else if (c.payload && slot.table->FieldCount() == 0) {
            slot.carried = std::move(*c.payload);
        } else if (c.payload) {
            try {
                // On success the carried image is dropped, because the table now saves itself. On
                // failure the section is reported as Damaged and the table keeps whatever
                // LoadFromStream left in it.
                LoadFromStream(*slot.table, *c.payload);
                slot.carried.clear();
            } catch (const std::exception& e) {
                o.result = SectionResult::Damaged;
                o.error = std::string(sec.label) + ": " + e.what();
                o.problem = e.what();
            }
        }
        // A lost part of a file shows nothing rather than what the document held before.
        if (emptyLost && !o.problem.empty()) {
            if (slot.table) slot.table->EmptyTable();
            slot.carried.clear();
            slot.rtf.clear();
        }
        report.push_back(std::move(o));
    }
    // Runs after every section is in place, so freshly read tool records get their defaults. The
    // taPro table must exist, or Table throws.
    tools.ApplyOutputRecordRule(initFileOnOpen);
    Table("taPro").Refresh();
    return report;
}

// changed fires on every call, while modifiedChanged fires only on the step from unmodified to
// modified.
void Document::MarkModified() {
    const bool was = modified_;
    modified_ = true;
    if (hooks.changed) hooks.changed();
    if (!was && hooks.modifiedChanged) hooks.modifiedChanged(true);
}

// A call with the current value notifies no one.
void Document::SetModified(bool v) {
    if (v == modified_) return;
    modified_ = v;
    if (hooks.modifiedChanged) hooks.modifiedChanged(v);
}

// For example, "Chronolex (a.cxz 1200 bytes) (damaged) - read-only".
std::string Document::Caption() const {
    std::string c = DocumentCaption(Untitled() ? kUntitled : std::string_view(fileName_), size_);
    if (Damaged()) c += " (damaged)";
    if (ReadOnly()) c += " - read-only";
    return c;
}

// A save needs a name when there is none yet, when the name is still unconfirmed or read-only, or
// when it is the template or demonstration file.
bool Document::SaveNeedsName() const {
    const auto same = [&](const std::string& fixed) { return !fixed.empty() && SameTextNoCase(fileName_, fixed); };
    return Untitled() || nameUnconfirmed_ || ReadOnly() || same(paths_.templateFile) || same(paths_.demoFile);
}

// The file's sections into the document; nothing changes when the file cannot be read.
LoadReport Document::Read(const std::string& name, const std::string& newName) {
    // Checked before reading, so a missing file gets its own error type.
    if (!FileExists(name)) throw DocumentMissingError(name);
    LoadReport report;
    size_t fileSize = 0;
    // Taken before reading: a write meanwhile shows as a change at the next save.
    const FileStamp stamp = StampOf(name);
    try {
        std::vector<uint8_t> bytes = ReadFileBytes(name);
        fileSize = bytes.size();
        if (IsCompressedDocumentName(name)) PackStream(bytes, kPackNormal, PackDirection::Unpack);
        // empty and zeros are worked out before the bytes are moved, and they only choose the
        // wording of the error.
        const bool zeros = std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
        const bool empty = bytes.empty();
        CheckedDocument checked = CheckDocumentImage(std::move(bytes));
        // Nothing of it can be read: opening it would show an empty document under its name.
        if (std::none_of(checked.begin(), checked.end(), [](const CheckedSection& c) { return c.payload.has_value(); }))
            throw DocumentError(name + ": not a readable document (" +
                                (empty   ? "the file is empty"
                                 : zeros ? "it holds only zero bytes"
                                         : "no part of it can be read") +
                                ")");
        // Runs only once at least one section is readable. The file name, stamp and holder are
        // replaced only after Apply returns.
        Call(hooks.clearSkipSelection);
        report = Apply(checked.data(), true);
        fileName_ = newName;
        stamp_ = stamp;
        readOnlyHolder_.clear();
    } catch (const FileError& e) {
        throw DocumentError(e.what());
    } catch (const StreamError& e) {
        throw DocumentError(name + ": not a readable document (" + e.what() + ")");
    }
    size_ = 0;

    // Each table is refreshed and moved to its first row.
    for (auto& [n, slot] : slots_) {
        if (!slot->table) continue;
        slot->table->Refresh();
        slot->table->First();
    }
    // Pro-rata dates after 1 January 2100 come from files of the older program: blank them.
    const TDateTime limit = EncodeDate(2100, 1, 1);
    const auto late = [&](TDateTime d) { return !std::isfinite(d) || d > limit; };
    if (late(header.Get(hdr::edProDFrom)) || late(header.Get(hdr::edProDTo))) {
        header.Set(hdr::edProDFrom, 0.0);
        header.Set(hdr::edProDTo, 0.0);
    }
    // Runs after the date check, so the controls show the blanked dates.
    Call(hooks.headerToControls);
    Call(hooks.afterLoad);
    // A part was lost: writing over the file would lose it for good.
    nameUnconfirmed_ = HasDamage(report);
    damagedFile_ = !nameUnconfirmed_ ? std::string() : newName.empty() ? name : newName;
    size_ = SizeOf(fileSize);
    return report;
}

LoadReport Document::Load(std::string_view rawName) {
    // The same absolute name serves both for reading and as the document's name.
    const std::string name = WholePath(StripQuotes(rawName));
    LoadReport report = Read(name, name);
    // The template is the start of a new document, which has no file until it is saved.
    if (!paths_.templateFile.empty() && SameTextNoCase(fileName_, paths_.templateFile)) {
        fileName_.clear();
        size_ = 0;
        nameUnconfirmed_ = true;
    }
    CaptionChanged();
    SetModified(false);
    // Only a titled file that is not a new-document name reaches the recent list and the last-file
    // store.
    if (!Untitled() && !IsNewDocumentName(fileName_)) {
        recent.Add(fileName_);
        Call(hooks.recentChanged);
        StoreLastFile(fileName_);
    }
    return report;
}

// Reads the copy under the original's name. The original's current stamp is taken, so a later save
// compares against that file and not the copy.
LoadReport Document::Restore(const std::string& copyFile, const std::string& originalName) {
    LoadReport report = Read(copyFile, originalName);
    // The copy holds the user's work: the file as it is now is what saving it replaces.
    stamp_ = StampOf(originalName);
    size_ = 0;
    if (Untitled()) nameUnconfirmed_ = true;
    CaptionChanged();
    // Clearing the flag first makes MarkModified fire modifiedChanged, so a restored document
    // always shows as changed.
    modified_ = false;
    MarkModified();
    return report;
}

void Document::Save(const std::string& fileName) {
    // SameFile also catches another spelling of the damaged file's path.
    if (Damaged() && SameFile(fileName, damagedFile_))
        throw DocumentError(fileName + " is damaged and is not written over: save the document under a new name. "
                                       "The damaged file stays as it is.");
    try {
        // The signature is written before the image is built, so every saved image carries it.
        header.WriteSignature();
        // The image first: a document that cannot be written leaves the backups as they were.
        const std::vector<uint8_t> image = WriteImage(IsCompressedDocumentName(fileName));
        // Backups are rotated only when the file already exists, and only after the image has been
        // built.
        if (FileExists(fileName)) RotateBackups(fileName, {std::string(DocumentBackupExtension(fileName))});
        WriteFileAtomic(fileName, image);
        fileName_ = fileName;
        stamp_ = StampOf(fileName);
        readOnlyHolder_.clear();
        nameUnconfirmed_ = false;
        damagedFile_.clear();
        size_ = SizeOf(image.size());
    } catch (const std::exception& e) {
        std::string failure = e.what();
        if (failure.empty()) failure = "Cannot write " + fileName;
        throw DocumentError(failure);
    }
    calcModified_ = false;
    SetModified(false);
    CaptionChanged();
    // Template and data-new names stay out of the recent list.
    if (!IsNewDocumentName(fileName)) {
        recent.Add(fileName);
        Call(hooks.recentChanged);
        StoreLastFile(fileName);
    }
}

// Takes an image only when the document was unmodified at entry. If the destructor then finds the
// same image, it clears the flag again, so a view-only change leaves the document clean.
ViewChangeScope::ViewChangeScope(Document& doc) : doc_(doc) {
    if (doc_.Modified()) return;
    try {
        before_ = doc_.CurrentImage();
    } catch (const std::exception&) {
        // Unreadable now: any change the view makes counts as one.
    }
}

ViewChangeScope::~ViewChangeScope() {
    if (!before_ || !doc_.Modified()) return;
    try {
        if (doc_.CurrentImage() == *before_) doc_.SetModified(false);
    } catch (const std::exception&) {
    }
}

// Uncompressed and without rewriting the signature, so two images taken in turn compare byte for
// byte.
std::vector<uint8_t> Document::CurrentImage() {
    Call(hooks.controlsToHeader);
    return WriteImage(false);
}

// Unlike CurrentImage, this writes the signature and packs the image, as a save would.
std::vector<uint8_t> Document::Snapshot() {
    Call(hooks.controlsToHeader);
    header.WriteSignature();
    return WriteImage(true);
}

// A mask of 0 applies every group. For example, with today at serial 45000, lmClipLo becomes 45000
// and lmClipHi becomes 45183. Without a hook, ChrDateFormat is set to -10.
void Document::ApplyNewDefaults(int mask) {
    Call(hooks.controlsToHeader);
    const auto applies = [&](int bit) { return mask == 0 || (mask & bit) != 0; };
    const TDateTime today = Today();
    CancelPendingEdits();
    if (applies(ndCalendarDate)) header.Set(hdr::mcal1, today);
    if (applies(ndMultipleTables)) {
        Table("taMul").EmptyTable();
        Table("taMin").EmptyTable();
    }
    if (applies(ndChronology)) {
        header.Set(hdr::ChrDateFormat, hooks.chrDateFormat ? hooks.chrDateFormat() : -10);
        header.Set(hdr::edDos, today);
        Table("taChr").EmptyTable();
    }
    if (applies(ndRepeatPeriod)) {
        header.Set(hdr::lmClipLo, today);
        header.Set(hdr::lmClipHi, today + 183);
        header.Set(hdr::lmSynch, 0.0);
        header.Set(hdr::lmFreq, 2);
        header.Set(hdr::lmUnits, 2);
        header.Set(hdr::lmAlwaysFirst, false);
        header.Set(hdr::lmAlwaysLast, false);
    }
    if (applies(ndRunningNumber)) header.Set(hdr::RcrSeriesCounter, 0);
    Call(hooks.headerToControls);
}

// Zeroes the header, signature included, until the next save writes it again. Every tool record is
// left uninitialised.
void Document::Clear() {
    CancelPendingEdits();
    for (auto& [name, slot] : slots_) {
        if (slot->table) slot->table->EmptyTable();
        slot->carried.clear();
        slot->rtf.clear();
    }
    header = DocumentHeader{};
    tools = ToolRecs{};
    damagedFile_.clear();
}

// An untitled document never saves directly: it gets the untitled name, the untitled folder and
// filter 1.
Document::SavePlan Document::PlanSave(SaveSender sender) {
    SavePlan plan;
    plan.dialog.filter = std::string(kDocumentFilter);
    plan.dialog.defaultExt = std::string(kDocumentDefaultExt);
    if (Untitled()) {
        plan.dialog.fileName = std::string(kUntitled);
        plan.dialog.initialDir = hooks.untitledFolder ? hooks.untitledFolder() : paths_.dataFolder;
        plan.filterIndex = 1;
        return plan;
    }
    plan.dialog.fileName = fileName_;
    plan.dialog.initialDir = FolderOf(fileName_, paths_.dataFolder);
    const bool inPlace = sender == SaveSender::SaveDirect || sender == SaveSender::None;
    plan.direct = inPlace && !SaveNeedsName() && FileExists(fileName_);
    const fs::path p(fileName_);
    const std::string ext = p.extension().string();
    static constexpr std::string_view kFilterExts[] = {".cxz", ".qdk", ".~dc"};
    // A .cxz, .qdk or .~dc extension selects filter 1, 2 or 3 and is stripped from the name, so
    // C:/d/b.qdk shows as C:/d/b with filter 2. Other extensions leave both untouched.
    for (int i = 0; i < 3; ++i) {
        if (!SameTextNoCase(ext, kFilterExts[i])) continue;
        plan.filterIndex = i + 1;
        plan.dialog.fileName = fileName_.substr(0, fileName_.size() - ext.size());
    }
    return plan;
}

// ---- Commands ------------------------------------------------------------------------------

SaveDecision DecideSaveChanges(bool modified, UiServices& ui) {
    // An unmodified document goes ahead without asking.
    if (!modified) return SaveDecision::Proceed;
    switch (ui.Confirm(kSaveChanges)) {
    case ConfirmResult::Yes: return SaveDecision::SaveFirst;
    case ConfirmResult::No: return SaveDecision::Proceed;
    case ConfirmResult::Cancel: break;
    }
    return SaveDecision::Cancel;
}

// Questions show their lines as given (only messages read "|" as a line break).
std::string DocumentInUseQuestion(std::string_view fileName, const LockHolder& holder) {
    // Uses "\n" for line breaks, since questions do not read "|".
    return std::string(fileName) + " is open for changes by " + holder.Describe() +
           ".\n\nYes: open it read-only (Save then asks for another name).\nNo: open a copy as a new, untitled "
           "document.\nCancel: leave it closed.";
}

std::string DocumentInUseRefusal(std::string_view fileName, const LockHolder& holder) {
    // This one is shown as a message, so "|" breaks the line.
    return std::string(fileName) + " is open for changes by " + holder.Describe() +
           ", so it was not saved.|Save it under another name.";
}

std::string ChangedOnDiskQuestion(std::string_view fileName) {
    return std::string(fileName) +
           " has been changed on disk since you opened or last saved it, by another program or window."
           "\n\nYes: keep mine - save my version over it.\nNo: take theirs - open the version on disk instead."
           "\nCancel: save mine as a copy under another name.";
}

std::string TakeTheirsQuestion(std::string_view fileName) {
    return "Open the version of " + std::string(fileName) + " on disk?\n\nYour unsaved changes will be lost.";
}

// Posts edits and plans the save, then asks for a name when the save is not direct. It takes the
// chosen file's lock unless the document already holds it, checks for a change on disk, and
// finally writes.
bool SaveDocument(Document& doc, UiServices& ui, SaveSender sender) {
    BusyCursor busy(ui);
    doc.PrepareSave();
    const Document::SavePlan plan = doc.PlanSave(sender);
    std::string chosen = doc.FileName();
    if (!plan.direct) {
        const auto r = ui.SaveFileDialog(plan.dialog);
        if (!r) return false;
        chosen = *r;
        if (doc.hooks.fileChosen) doc.hooks.fileChosen(chosen);
    }
    // Another file than the one held: its lock first, so nobody else's work is written over.
    std::unique_ptr<DocumentLock> lock;
    const bool held = doc.Lock() && doc.Lock()->Covers(chosen);
    // Program files are never locked. A file held by someone else is refused before anything is
    // written.
    if (!held && !doc.IsProgramFile(chosen)) {
        DocumentLock::Attempt a = DocumentLock::TryAcquire(chosen, kLockProgram);
        if (a.holder) {
            ui.Error(DocumentInUseRefusal(chosen, *a.holder), kDocumentInUseTitle);
            return false;
        }
        lock = std::move(a.lock);
    }
    // Counts as in place when the held lock covers the chosen file, or when it is the document's
    // own name.
    const bool inPlace = !doc.Untitled() && (held || chosen == doc.FileName());
    if (inPlace && doc.ChangedOnDisk()) {
        const ConfirmResult answer = ui.Confirm(ChangedOnDiskQuestion(chosen), kChangedOnDiskTitle);
        // The new lock is dropped for No and Cancel, because reloading or Save As takes its own.
        if (answer != ConfirmResult::Yes) lock.reset();   // what follows takes its own
        switch (answer) {
        case ConfirmResult::Yes: break;
        case ConfirmResult::No:
            if (doc.Modified() && !ui.Ask(TakeTheirsQuestion(chosen), kChangedOnDiskTitle)) return false;
            if (LoadDocument(doc, ui, chosen)) Call(doc.hooks.reloaded);
            return false;
        // Starts over as Save As, which always shows the dialog because it never saves directly.
        case ConfirmResult::Cancel: return SaveDocument(doc, ui, SaveSender::SaveAs);
        }
    }
    try {
        doc.Save(chosen);
    } catch (const DocumentError& e) {
        ui.Error(e.what());
        return false;
    }
    // A fresh lock, which may be null for a program file, replaces the document's. A held lock
    // stays as it is.
    if (!held) doc.HoldLock(std::move(lock));
    return true;
}

// Tries the lock first. A file locked by someone else opens read-only or as an untitled copy,
// depending on the answer. The document is read only after that choice.
bool LoadDocument(Document& doc, UiServices& ui, std::string_view fileName) {
    const std::string name = StripQuotes(fileName);
    BusyCursor busy(ui);
    enum class As { Own, ReadOnly, Copy } as = As::Own;
    std::unique_ptr<DocumentLock> lock;
    std::optional<LockHolder> holder;
    const bool held = doc.Lock() && doc.Lock()->Covers(name);
    if (!held && !doc.IsProgramFile(name)) {
        DocumentLock::Attempt a = DocumentLock::TryAcquire(name, kLockProgram);
        lock = std::move(a.lock);
        holder = a.holder;
        if (holder) {
            switch (ui.Confirm(DocumentInUseQuestion(name, *holder), kDocumentInUseTitle)) {
            case ConfirmResult::Yes: as = As::ReadOnly; break;
            case ConfirmResult::No: as = As::Copy; break;
            case ConfirmResult::Cancel: return false;
            }
        }
    }
    LoadReport report;
    try {
        report = doc.Load(name);
    } catch (const DocumentError& e) {
        ui.Error(e.what());
        return false;
    }
    // The template and the demonstration document need none; a file that cannot have one
    // (a folder without write permission) cannot be written either.
    if (!held) doc.HoldLock(std::move(lock));
    // holder is always set here, since ReadOnly is chosen only when a holder was found.
    if (as == As::ReadOnly) doc.SetReadOnly(holder->Describe());
    if (as == As::Copy) {
        // Opened as a copy, the document loses its name, so saving asks for a new one and cannot
        // write over the locked file.
        doc.SetFileName({});
        doc.SetNameUnconfirmed(true);
        if (doc.hooks.captionChanged) doc.hooks.captionChanged(doc.Caption());
    }
    if (HasDamage(report)) ui.Error(DamageMessage(doc.DamagedFile(), report), "Damaged Document");
    return true;
}

// Does nothing for an untitled document, a program file or a lock already held. If someone else
// holds the file, the document becomes read-only under their name.
void ClaimDocumentLock(Document& doc) {
    if (doc.Untitled() || doc.IsProgramFile(doc.FileName()) || (doc.Lock() && doc.Lock()->Covers(doc.FileName())))
        return;
    DocumentLock::Attempt a = DocumentLock::TryAcquire(doc.FileName(), kLockProgram);
    doc.HoldLock(std::move(a.lock));
    if (a.holder) doc.SetReadOnly(a.holder->Describe());
}

bool AskSave(Document& doc, UiServices& ui) {
    switch (DecideSaveChanges(doc.Modified(), ui)) {
    case SaveDecision::Proceed: return true;
    // A save that was cancelled or failed must not let the changes be thrown away.
    case SaveDecision::SaveFirst: return SaveDocument(doc, ui) && !doc.Modified();
    case SaveDecision::Cancel: break;
    }
    return false;
}

bool NewDocument(Document& doc, UiServices& ui) {
    Call(doc.hooks.showStartSheet);
    if (!AskSave(doc, ui)) return false;
    // A template that fails to load leaves an emptied, untitled document with default tool
    // records, which the new-document defaults then fill.
    if (!LoadDocument(doc, ui, doc.Paths().templateFile)) {
        // Without the template the new document starts empty rather than as the old one.
        doc.Clear();
        doc.ReleaseLock();
        doc.tools.ApplyOutputRecordRule(true);
        doc.SetFileName({});
        doc.SetNameUnconfirmed(true);
        if (doc.hooks.headerToControls) doc.hooks.headerToControls();
        if (doc.hooks.captionChanged) doc.hooks.captionChanged(doc.Caption());
    }
    doc.ApplyNewDefaults(0);
    Call(doc.hooks.reevaluateControls);
    doc.SetModified(false);
    doc.SetCalcModified(false);
    return true;
}

// Does not ask about unsaved changes. afterOpen runs even when the dialog is cancelled or the load
// fails.
bool OpenDocumentDialog(Document& doc, UiServices& ui) {
    FileDialogOptions opt;
    opt.filter = std::string(kDocumentFilter);
    opt.defaultExt = std::string(kDocumentDefaultExt);
    opt.fileName = fs::path(doc.FileName()).filename().string();
    opt.initialDir = doc.Untitled() && doc.hooks.untitledFolder ? doc.hooks.untitledFolder()
                                                                 : FolderOf(doc.FileName(), doc.Paths().dataFolder);
    const auto chosen = ui.OpenFileDialog(opt);
    bool loaded = false;
    if (chosen && doc.hooks.fileChosen) doc.hooks.fileChosen(*chosen);
    if (chosen) loaded = LoadDocument(doc, ui, *chosen);
    Call(doc.hooks.afterOpen);
    doc.SetCalcModified(false);
    return loaded;
}

bool OpenRecentDocument(Document& doc, UiServices& ui, std::string_view fileName) {
    // Unsaved changes are settled first. Cancelling that step leaves the current document open.
    if (!AskSave(doc, ui)) return false;
    return LoadDocument(doc, ui, fileName);
}

bool OpenDemoDocument(Document& doc, UiServices& ui, std::string_view information) {
    // The information is shown only when the demonstration document has opened.
    if (!OpenRecentDocument(doc, ui, doc.Paths().demoFile)) return false;
    ui.Information(information);
    return true;
}

}  // namespace clx
