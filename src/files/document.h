#pragma once
// The document file: its 25 sections, the document object that holds every sheet's table,
// rich text and settings record, and the document's life cycle (new, load, save, the
// "Save changes?" decision, the caption and the recent-files list).
//
// The container is generic: the sheets define the fields of the tables they own (a table is
// found by name with Table()). A table without fields carries its section's bytes from load
// to save unchanged, so a document keeps tables no module has defined yet.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files/docheader.h"
#include "files/document_lock.h"
#include "files/sectionstream.h"
#include "platform/datetime.h"
#include "platform/fileio.h"
#include "platform/ini.h"
#include "platform/memtable.h"
#include "platform/ui.h"

namespace clx {

// A document that cannot be read or written; the message says what and names the file.
class DocumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file to load does not exist. The message is "Cannot locate file:" and, on a new line,
// the name.
class DocumentMissingError : public DocumentError {
public:
    explicit DocumentMissingError(const std::string& name);
};

enum class SectionKind { Raw, Table, Text };

struct DocumentSection {
    int32_t id;
    std::string_view label;
    SectionKind kind;
    std::string_view object;   // table name, rich-text name, or "DocumentHeader" / "ToolRec"
};

// In file order; readers go by position (ids repeat and 20 is missing).
inline constexpr std::array<DocumentSection, 25> kDocumentSections = {{
    {0, "Header", SectionKind::Raw, "DocumentHeader"},
    {13, "Zones", SectionKind::Table, "taZon"},
    {1, "Chronology", SectionKind::Table, "taChr"},
    {2, "Notes", SectionKind::Text, "redNote"},
    {3, "Single", SectionKind::Table, "taOne"},
    {4, "Multiple", SectionKind::Table, "taMul"},
    {5, "Recurring", SectionKind::Table, "taRcr"},
    {6, "Header", SectionKind::Text, "redHeader"},
    {7, "Footer", SectionKind::Text, "redFooter"},
    {8, "Multi Dates", SectionKind::Table, "taMin"},
    {9, "Calc Title", SectionKind::Text, "redCalcTitle"},
    {10, "Mul Title", SectionKind::Text, "redMulTitle"},
    {11, "Rcr Title", SectionKind::Text, "redRcrTitle"},
    {12, "Chr Title", SectionKind::Text, "redChrTitle"},
    {13, "Birthdays", SectionKind::Table, "taSta"},
    {14, "taPln", SectionKind::Table, "taPln"},
    {15, "taMpd", SectionKind::Table, "taMpd"},
    {16, "taMth", SectionKind::Table, "taMth"},
    {17, "Chr Title", SectionKind::Text, "redPlnTitle"},
    {18, "Chr Title", SectionKind::Text, "redMthTitle"},
    {19, "Chr Title", SectionKind::Text, "redStaTitle"},
    {0, "ToolRec2", SectionKind::Raw, "ToolRec"},
    {21, "taPlf", SectionKind::Table, "taPlf"},
    {22, "taPro", SectionKind::Table, "taPro"},
    {23, "Pro Title", SectionKind::Text, "redProTitle"},
}};

// What happened to each section of a read.
struct SectionOutcome {
    size_t index;              // into kDocumentSections
    SectionResult result;
    std::string error;         // for Damaged
    std::string problem;       // why the part was lost or cut (document_check.h); empty when sound
};
using LoadReport = std::vector<SectionOutcome>;

// Deflated when the last character of the name, upper-cased, is "Z" (.cxz, .~dz); the name,
// not the content, decides.
bool IsCompressedDocumentName(std::string_view fileName);
// "~dz" for a compressed name, "~dc" otherwise.
std::string_view DocumentBackupExtension(std::string_view fileName);

// "Chronolex"; with a name " (name)", with a size above 0 " (name 20480 bytes)".
std::string DocumentCaption(std::string_view fileName, int64_t size);
// What the caption and the save dialog call a document that has no file yet.
inline constexpr std::string_view kUntitled = "Untitled";

// The open and save dialogs' settings.
inline constexpr std::string_view kDocumentDefaultExt = "cxz";
inline constexpr std::string_view kDocumentFilter =
    "CLX V2 Files (*.cxz)|*.cxz|QDK V1 Files (*.qdk)|*.qdk|Backup Files (*.~dc)|*.~dc|All Files (*.*)|*.*";
inline constexpr std::string_view kSaveChanges = "Save changes?";

// The recently used documents, newest first, at most 15.
class RecentFiles {
public:
    static constexpr size_t kMax = 15;
    static constexpr std::string_view kSection = "mru1";

    const std::vector<std::string>& Items() const { return items_; }
    // Puts the name first; the same name already listed (any letter case) moves up instead of
    // appearing twice; beyond 15 the oldest drops off. An empty name is ignored.
    void Add(std::string_view name);
    bool Remove(std::string_view name);
    void Clear() { items_.clear(); }
    // Section "mru1", keys "File1" ... "File15", newest first. Reading skips empty values
    // and repeats.
    void Read(const IniFile& store);
    void Write(IniFile& store) const;

private:
    std::vector<std::string> items_;
};

// The fixed file names, as full paths: the template <RSC>/new.cxz, the name of an unsaved
// document <DAT>/new.cxz, the demonstration document <RSC>/demo.cxz, and the data folder.
struct DocumentPaths {
    std::string templateFile;
    std::string dataNewFile;
    std::string demoFile;
    std::string dataFolder;
};

// What the document asks of the window that shows it; an unset hook does nothing.
struct DocumentHooks {
    std::function<void()> controlsToHeader;     // the window's controls into the header
    std::function<void()> headerToControls;     // and back (reselects skip files, plan, places)
    std::function<void()> clearSkipSelection;   // the calculator sheets' skip set, before a load
    std::function<void()> afterLoad;            // visibility, grid footers, the sheet-change handler
    std::function<void()> showStartSheet;       // New switches to the Start sheet first
    std::function<void()> reevaluateControls;   // visibility and enabled state (after New)
    std::function<void()> afterOpen;            // guided view and layout, after the open dialog
    std::function<void(const std::string&)> captionChanged;
    std::function<void(const std::string&)> storeLastFile;   // "IniLastFile"
    std::function<void()> recentChanged;        // the recent-files list is to be stored
    std::function<int()> chrDateFormat;         // "ChrDateFormat" of the settings; unset: -10
    std::function<TDateTime()> today;           // unset: the system's local date
    std::function<void()> changed;              // every user change (MarkModified)
    std::function<void(bool)> modifiedChanged;  // the modified mark was set or cleared
    // The folder the save and open dialogs start in for an untitled document; unset: the
    // data folder.
    std::function<std::string()> untitledFolder;
    // A file chosen in the save or open dialog (the caller remembers its folder).
    std::function<void(const std::string&)> fileChosen;
    // The document was read again from its file in place of the changes shown ("take theirs").
    std::function<void()> reloaded;
};

// The default sheet settings a new document gets; mask bits as below, 0 = all of them.
enum NewDefaults : int {
    ndMultipleTables = 2, ndChronology = 4, ndCalendarDate = 8, ndRepeatPeriod = 16,
    ndRunningNumber = 32,
};

enum class SaveSender { None, Save, SaveAs, SaveDirect };

struct CheckedSection;

class Document {
public:
    explicit Document(DocumentPaths paths = {});
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document();

    DocumentHeader header;
    ToolRecs tools;
    DocumentHooks hooks;
    RecentFiles recent;
    bool initFileOnOpen = false;   // the File menu's "Initialize File on Open"

    const DocumentPaths& Paths() const { return paths_; }
    void SetPaths(DocumentPaths p) { paths_ = std::move(p); }

    // The document's tables and rich texts by name (those of kDocumentSections); an unknown
    // name throws DocumentError.
    MemTable& Table(std::string_view name);
    const MemTable& Table(std::string_view name) const;
    std::string& Rtf(std::string_view name);            // the RTF of a rich text
    const std::string& Rtf(std::string_view name) const;
    // The stored bytes of a table nobody has defined (empty when there are none).
    std::span<const uint8_t> CarriedTable(std::string_view name) const;

    // Settings by control name (the header registry); Set marks the document modified.
    std::string Get(std::string_view name) const { return HeaderValueText(header, name); }
    void Set(std::string_view name, std::string_view text);
    void SetValue(std::string_view name, const HeaderValue& v);

    // Document state.
    const std::string& FileName() const { return fileName_; }
    // Another name: what was known of the old file says nothing about the new one.
    void SetFileName(std::string name) {
        if (name != fileName_) stamp_ = {};
        fileName_ = std::move(name);
    }
    bool Modified() const { return modified_; }
    void MarkModified();                                 // every user change
    void SetModified(bool v);
    bool CalcModified() const { return calcModified_; }
    void SetCalcModified(bool v) { calcModified_ = v; }
    int32_t Size() const { return size_; }               // 0: no size shown
    bool NameUnconfirmed() const { return nameUnconfirmed_; }
    void SetNameUnconfirmed(bool v) { nameUnconfirmed_ = v; }
    // No file yet: New names nothing until the first save.
    bool Untitled() const { return fileName_.empty(); }
    // Save must ask for a name: untitled, a name not confirmed (a damaged read), or one of
    // the program's own documents (the template or the demonstration document).
    bool SaveNeedsName() const;
    // The caption, with " (damaged)" after it for a damaged document and " - read-only" for one
    // someone else holds.
    std::string Caption() const;
    // One writer at a time (document_lock.h): the window holds the lock of the file it shows.
    // A file someone else holds may be open read-only: Save then asks for another name.
    DocumentLock* Lock() const { return lock_.get(); }
    void HoldLock(std::unique_ptr<DocumentLock> lock) { lock_ = std::move(lock); }   // the old one goes
    void ReleaseLock() { lock_.reset(); }
    bool ReadOnly() const { return !readOnlyHolder_.empty(); }
    const std::string& ReadOnlyHolder() const { return readOnlyHolder_; }   // who has the file
    void SetReadOnly(std::string holder);
    // The file was written by someone else since this document read or saved it.
    bool ChangedOnDisk() const;
    // Needs no lock: one of the program's own files, which are never written in place.
    bool IsProgramFile(std::string_view name) const;
    // Read from a file with lost or cut parts: that file is never written over (Save refuses
    // it) until the document is saved under another name or another file is read.
    bool Damaged() const { return !damagedFile_.empty(); }
    const std::string& DamagedFile() const { return damagedFile_; }
    // One of the two "new.cxz" names (never stored as the last file or a recent file).
    bool IsNewDocumentName(std::string_view name) const;

    // The whole file image, and reading one: the sections in order, then (reading) the
    // output-record rule and a refresh of taPro. Every section is checked first
    // (document_check.h); a lost or damaged one is skipped, its object keeps what it held and
    // the report says why; a compressed image that cannot be inflated throws StreamError and
    // changes nothing.
    std::vector<uint8_t> WriteImage(bool compressed);
    LoadReport ReadImage(std::vector<uint8_t> image, bool compressed);

    // Loads a file (surrounding double quotes removed); the template loads untitled. Throws
    // DocumentMissingError or DocumentError for a file that cannot be read or inflated, or of
    // which no part can be read (all zeros, say): the document, its name and the last-file
    // setting are then unchanged. A read with a lost or cut part (see the report) empties the
    // sheets of that part rather than leave another document's rows in them, and makes the
    // document Damaged.
    LoadReport Load(std::string_view fileName);
    // A recovery copy read as the document it was taken from: named originalName (empty:
    // untitled), marked modified, and neither the last file nor a recent file. Throws as Load.
    LoadReport Restore(const std::string& copyFile, const std::string& originalName);
    // Writes the document to the file (which becomes its confirmed name): backup of an
    // existing file, signature, atomic replace; clears the modified flags, sets the size and
    // updates the recent list and the last file. A failed write throws DocumentError and
    // changes nothing: name, size, flags and settings stay as they were. The file a damaged
    // document was read from is refused the same way.
    void Save(const std::string& fileName);
    // The whole image as a save would write it (controls copied into the header first, rows
    // being edited left out), for a recovery copy; the document's state does not change.
    std::vector<uint8_t> Snapshot();
    // The document as it would be saved now, uncompressed (the window's values taken first).
    std::vector<uint8_t> CurrentImage();

    // Copies the controls into the header, applies the defaults of the mask's groups, and
    // copies the header back into the controls.
    void ApplyNewDefaults(int mask = 0);
    // Every table emptied (definitions kept), texts, header and output records cleared.
    void Clear();

    // A save through the dialog or without it (the decision of which is below). Step by step:
    // pending edits posted, controls into the header, the dialog's proposal, the dialog.
    struct SavePlan {
        bool direct = false;           // write to FileName() without showing the dialog
        FileDialogOptions dialog;      // the proposal when the dialog is shown
        int filterIndex = 0;           // 1 .cxz, 2 .qdk, 3 .~dc; 0 leaves the dialog's choice
    };
    // Pending edits of every table posted (errors ignored), controls copied into the header.
    void PrepareSave();
    // Save (Ctrl+S) and the "Save changes?" answer write a named document in place; Save As
    // and Alt+S always show the dialog. An untitled document is proposed as "Untitled" in the
    // untitled folder.
    SavePlan PlanSave(SaveSender sender);

private:
    struct Slot;
    void CancelPendingEdits();
    // The file's sections into the document, which takes newName once the file was read.
    LoadReport Read(const std::string& name, const std::string& newName);
    void StoreLastFile(const std::string& name);
    void CaptionChanged();
    TDateTime Today() const;
    Slot& SlotOf(std::string_view name, SectionKind kind) const;
    // Checked sections (kDocumentSections.size() of them) into the document; emptyLost empties
    // the tables and texts of lost parts.
    LoadReport Apply(CheckedSection* sections, bool emptyLost);

    DocumentPaths paths_;
    std::map<std::string, std::unique_ptr<Slot>, std::less<>> slots_;
    std::string fileName_;
    bool modified_ = false;
    bool calcModified_ = false;
    int32_t size_ = 0;
    bool nameUnconfirmed_ = false;
    std::unique_ptr<DocumentLock> lock_;
    std::string readOnlyHolder_;
    FileStamp stamp_;   // the file as this document last read or wrote it
    std::string damagedFile_;
};

// A change of what is shown rather than of the work (another sheet or page, whose results are
// worked out again): a document unmodified before stays unmodified when its saved form comes out
// the same, so looking through the sheets asks no "Save changes?".
class ViewChangeScope {
public:
    explicit ViewChangeScope(Document& doc);
    ~ViewChangeScope();
    ViewChangeScope(const ViewChangeScope&) = delete;
    ViewChangeScope& operator=(const ViewChangeScope&) = delete;

private:
    Document& doc_;
    std::optional<std::vector<uint8_t>> before_;
};

// ---- The document commands with their dialogs and messages --------------------------------

// What "Save changes?" leads to: for an unmodified document Proceed without asking.
enum class SaveDecision { Proceed, SaveFirst, Cancel };
SaveDecision DecideSaveChanges(bool modified, UiServices& ui);

// The holder of a document in the lock file, and the titles of the questions about it.
inline constexpr std::string_view kLockProgram = "chronolex";
inline constexpr std::string_view kDocumentInUseTitle = "Document In Use";
inline constexpr std::string_view kChangedOnDiskTitle = "Document Changed on Disk";
std::string DocumentInUseQuestion(std::string_view fileName, const LockHolder& holder);
std::string DocumentInUseRefusal(std::string_view fileName, const LockHolder& holder);
std::string ChangedOnDiskQuestion(std::string_view fileName);
std::string TakeTheirsQuestion(std::string_view fileName);

// SaveDocument: shows the save dialog unless the sender is SaveDirect and the name is confirmed
// and exists; a write error is shown as an error message. True when the file was written.
// A file someone else holds is refused naming the holder; the document's own file changed on
// disk behind it asks first: keep mine (write over it), take theirs (read it again, the
// reloaded hook follows) or save mine as a copy (Save As). A file written elsewhere becomes
// the one whose lock the document holds.
bool SaveDocument(Document& doc, UiServices& ui, SaveSender sender = SaveSender::None);
// LoadDocument: a missing or unreadable file is shown as an error message; true when loaded.
// The document takes the file's lock (the program's own files need none); a file someone else
// holds is offered read-only, as an untitled copy, or not at all. A document with lost or cut
// parts is loaded and said to be damaged in one message.
bool LoadDocument(Document& doc, UiServices& ui, std::string_view fileName);
// The lock of the document's file after it was named another way (a recovery copy restored);
// held by someone else, the document becomes read-only.
void ClaimDocumentLock(Document& doc);
// True to go on: not modified, or the user answered No, or Yes and the save succeeded.
bool AskSave(Document& doc, UiServices& ui);
// acNew: Start sheet, AskSave, the template, the defaults; false when cancelled.
bool NewDocument(Document& doc, UiServices& ui);
// acOpen: the open dialog, then LoadDocument; Open does not ask to save. False when cancelled.
bool OpenDocumentDialog(Document& doc, UiServices& ui);
// mru1 and acOpenDemo: "Save changes?" first, then the file; the demonstration document then
// shows its information text (the word token LOADDEMO, fetched by the caller).
bool OpenRecentDocument(Document& doc, UiServices& ui, std::string_view fileName);
bool OpenDemoDocument(Document& doc, UiServices& ui, std::string_view information);

}  // namespace clx
