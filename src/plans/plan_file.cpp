/*
 * Reads and writes master plan files: a plain menu section, then one packed block holding five
 * more sections, in a fixed order shared by writer and reader. PlanFileImage and ReadPlanFileImage
 * build and parse the byte image in memory. WritePlanFile, SavePlanFile and OpenPlanFile wrap them
 * with the engine's posting, its file name, the dialogs and the refresh. ReadPlanFileMenu reads
 * only the leading menu section, and BuildPlanMenu uses it on each plan file found in the data
 * folders to list that file's master plans without unpacking the rest.
 */
#include "plans/plan_file.h"

#include <fmt/format.h>

#include <fstream>

#include "files/bytestream.h"
#include "platform/fileio.h"
#include "files/skipfile.h"
#include "platform/ui.h"

namespace clx {

namespace fs = std::filesystem;

namespace {

// Turns a section's result into one report line named by what. Loaded and Written add nothing. A
// damaged section uses the stream's own last error text when it has one.
void Note(PlanReadReport& report, SectionResult r, const SectionStream& s, std::string_view what) {
    switch (r) {
    case SectionResult::Loaded:
    case SectionResult::Written: return;
    case SectionResult::End: report.problems.push_back(std::string(what) + ": missing (the file ends)"); return;
    case SectionResult::OtherId: report.problems.push_back(std::string(what) + ": another section in its place"); return;
    case SectionResult::Empty: report.problems.push_back(std::string(what) + ": empty"); return;
    case SectionResult::Damaged: report.problems.push_back(s.LastError().empty() ? std::string(what) + ": damaged" : s.LastError()); return;
    }
}

// Strips every leading and trailing double quote, not just one pair: `""a b"` gives `a b`, and a
// string made only of quotes gives an empty string.
std::string Unquote(std::string s) {
    while (!s.empty() && s.back() == '"') s.pop_back();
    size_t b = 0;
    while (b < s.size() && s[b] == '"') ++b;
    return s.substr(b);
}

}  // namespace

// The menu table is rebuilt first so the plain section lists the current master plans. The menu
// goes through its own stream and is left unpacked, so ReadPlanFileMenu can read it without
// inflating. The other five sections share a second stream that is packed as one block and
// appended after the menu. Their order here must match ReadPlanFileImage.
std::vector<uint8_t> PlanFileImage(TPln& e) {
    e.RebuildMenuTable();
    SectionStream menu;
    menu.StreamSection(e.Menu(), kPlanMenuSection, "Menu");
    SectionStream packed;
    packed.StreamSection(e.HeaderBlock(), kPlanHeaderSection, "Header");
    packed.StreamSection(e.MasterPlans(), kPlanMastersSection, "Add Dates");
    packed.StreamSection(e.MasterSteps(), kPlanStepsSection, "Rcr Notes");
    packed.StreamSection(e.MasterKeyDates(), kPlanKeyDatesSection, "Date Formats");
    packed.StreamSection(e.MasterFields(), kPlanFieldsSection, "Fields");
    std::vector<uint8_t> body = packed.TakeImage();
    PackStream(body, kPackNormal, PackDirection::Pack);
    std::vector<uint8_t> image = menu.TakeImage();
    image.insert(image.end(), body.begin(), body.end());
    return image;
}

// The menu is read from the front of the image. Everything after its end is copied out, unpacked
// and read as the five packed sections, in the writer's order. Each result goes through Note, so a
// failing section is reported and the later ones are still read.
PlanReadReport ReadPlanFileImage(TPln& e, std::vector<uint8_t> image) {
    PlanReadReport report;
    SectionStream stream(std::move(image));
    Note(report, stream.StreamSection(e.Menu(), kPlanMenuSection, "Menu"), stream, "Menu");
    const std::vector<uint8_t>& all = stream.Image();
    // The start is clamped to the image size so it never passes the end; a menu that consumed
    // everything leaves an empty body.
    std::vector<uint8_t> body(all.begin() + static_cast<std::ptrdiff_t>(std::min(stream.Pos(), all.size())),
                              all.end());
    PackStream(body, kPackNormal, PackDirection::Unpack);
    SectionStream packed(std::move(body));
    Note(report, packed.StreamSection(e.HeaderBlock(), kPlanHeaderSection, "Header"), packed, "Header");
    Note(report, packed.StreamSection(e.MasterPlans(), kPlanMastersSection, "Add Dates"), packed, "Add Dates");
    Note(report, packed.StreamSection(e.MasterSteps(), kPlanStepsSection, "Rcr Notes"), packed, "Rcr Notes");
    Note(report, packed.StreamSection(e.MasterKeyDates(), kPlanKeyDatesSection, "Date Formats"), packed,
         "Date Formats");
    Note(report, packed.StreamSection(e.MasterFields(), kPlanFieldsSection, "Fields"), packed, "Fields");
    // Bytes left after the fields section are only reported; everything already read stays in the
    // engine.
    if (!packed.AtEnd()) report.problems.push_back("data after the last section");

    // Each master step whose Skipping is an integer that IsKnownSkipping rejects gets one note
    // naming its master, its step text and the value. Non-integer Skipping values are passed over.
    // A missing master or text shows as 0 or an empty string.
    MemTable& steps = e.MasterSteps();
    const int si = steps.FieldIndex("Skipping"), mi = steps.FieldIndex("Master"), ti = steps.FieldIndex("Step");
    for (int i = 0; i < steps.RecordCount(); ++i) {
        const auto& v = steps.RowValues(i);
        auto skipping = std::get_if<int64_t>(&v[static_cast<size_t>(si)]);
        if (!skipping || IsKnownSkipping(*skipping)) continue;
        auto master = std::get_if<int64_t>(&v[static_cast<size_t>(mi)]);
        auto text = std::get_if<std::string>(&v[static_cast<size_t>(ti)]);
        report.notes.push_back(fmt::format(
            "master plan {}, step \"{}\": Skip-Dates value {} is not a choice this program knows; the step is "
            "dated by \"{}\"",
            master ? *master : 0, text ? *text : std::string(), *skipping, kSkippingItems[skDefault]));
    }
    return report;
}

void WritePlanFile(TPln& e, const fs::path& path) {
    // Pending edits are posted so the image includes them. The name is set before the write, so it
    // is already the path even if the write throws.
    e.PostAll();
    e.SetFileName(path.string());
    const std::vector<uint8_t> image = PlanFileImage(e);
    WriteFileAtomic(path, image);
}

bool SavePlanFile(TPln& e, UiServices* ui, const std::string& initialFolder, bool ask) {
    // With ask, a null ui or a cancelled dialog returns false and nothing is written. Without ask,
    // the stored name is written only if it already names a regular file.
    BusyCursor busy(ui);
    e.PostAll();
    std::string name = e.FileName();
    if (ask) {
        if (!ui) return false;
        FileDialogOptions opt;
        opt.filter = std::string(kPlanSaveFilter);
        opt.defaultExt = std::string(kPlanFileExt);
        opt.initialDir = initialFolder;
        opt.fileName = name;
        std::optional<std::string> chosen = ui->SaveFileDialog(opt);
        if (!chosen) return false;
        name = *chosen;
    } else if (!IsRegularFile(name)) {
        return false;
    }
    WritePlanFile(e, name);
    return true;
}

PlanOpenResult OpenPlanFile(TPln& e, UiServices* ui, std::string_view name, const std::string& initialFolder,
                            bool ask, const SkipFileConfig* config) {
    BusyCursor busy(ui);
    PlanOpenResult result;
    // chosen starts as the name passed in and becomes the final path only once a file is about to
    // be read. A cancel or a missing file therefore returns with opened false and the engine
    // untouched.
    result.chosen = std::string(name);
    std::string path = Unquote(config ? config->ExpandPathMacros(name) : std::string(name));
    if (ask) {
        if (!ui) return result;
        FileDialogOptions opt;
        opt.filter = std::string(kPlanOpenFilter);
        opt.defaultExt = std::string(kPlanFileExt);
        opt.initialDir = initialFolder;
        opt.fileName = path;
        std::optional<std::string> chosen = ui->OpenFileDialog(opt);
        if (!chosen) return result;
        path = *chosen;
    } else if (!IsRegularFile(path)) {
        return result;
    }
    result.chosen = path;
    // The engine is reset and renamed before reading, so a throw from the read leaves it empty but
    // with the new name.
    e.Reset();
    e.SetFileName(path);
    std::vector<uint8_t> image = ReadFileBytes(path);
    result.report = ReadPlanFileImage(e, std::move(image));
    // Each note gets the path in front so a caller can show it on its own.
    for (std::string& n : result.report.notes) n = path + ": " + n;
    result.opened = true;
    // Runs only after all rows are in, so the number lists come from the file's content before the
    // views refresh.
    e.NextStepUkey(true);
    e.NextKeyDateUkey(true);
    e.RefreshAll();
    return result;
}

// Reads just the section header and takes its third 32-bit value as the payload size. It checks
// that the size is positive and fits in the rest of the file, then reads exactly that many bytes
// and parses them as the menu section. Any failure, or any exception, gives 0.
int ReadPlanFileMenu(const fs::path& path, MemTable& menu) {
    try {
        if (!IsRegularFile(path)) return 0;
        // Only the first section is wanted: read its header and payload alone.
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> image(kSectionHeaderSize);
        if (!in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()))) return 0;
        ByteReader header(image);
        // The first two header values are stepped over here; the whole header is still in the
        // image that StreamSection checks below.
        header.ReadI32();
        header.ReadI32();
        const int32_t size = header.ReadI32();
        // For a 100-byte file, sizes from 1 up to 100 minus the header size are accepted.
        if (size <= 0 || static_cast<uintmax_t>(size) > fs::file_size(path) - kSectionHeaderSize) return 0;
        image.resize(kSectionHeaderSize + static_cast<size_t>(size));
        if (!in.read(reinterpret_cast<char*>(image.data() + kSectionHeaderSize), size)) return 0;
        SectionStream stream(std::move(image));
        if (stream.StreamSection(menu, kPlanMenuSection, "Menu") != SectionResult::Loaded) return 0;
        return menu.RecordCount();
    } catch (...) {
        return 0;
    }
}

// Example: ".../Mine & Co.v2.cpz" gives "Mine && Co", because everything from the first dot goes
// and the ampersand is doubled.
std::string PlanMenuCaption(std::string_view path) {
    std::string name = fs::path(std::string(path)).filename().string();
    const size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    std::string out;
    for (char c : name) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

// Resulting order: "No Master Plan", a separator, then one item per file with a subitem per master
// plan. When files exist, that is followed by a separator, "Find Other...", and a separator tagged
// kPlanMenuNone. Edit and Create always come last. With no files the menu is "No Master Plan", a
// separator, Edit, Create.
std::vector<PlanMenuItem> BuildPlanMenu(const std::vector<std::string>& folders) {
    std::vector<PlanMenuItem> menu;
    PlanMenuItem separator;
    separator.caption = "-";
    separator.separator = true;
    menu.push_back(separator);
    const std::vector<std::string> files = FindDataFiles(folders, kPlanFileExt);
    MemTable table;
    DefineMenuFields(table);
    for (const std::string& f : files) {
        PlanMenuItem item;
        item.caption = PlanMenuCaption(f);
        item.hint = f;
        // One table is reused for every file, so it is emptied before each read. A file whose menu
        // cannot be read still gets an item, with no plans under it.
        table.EmptyTable();
        if (ReadPlanFileMenu(f, table) > 0) {
            const int ui = table.FieldIndex("Ukey"), ni = table.FieldIndex("Name");
            for (int i = 0; i < table.RecordCount(); ++i) {
                const auto& v = table.RowValues(i);
                PlanMenuItem plan;
                auto name = std::get_if<std::string>(&v[static_cast<size_t>(ni)]);
                auto ukey = std::get_if<int64_t>(&v[static_cast<size_t>(ui)]);
                plan.caption = name ? *name : std::string();
                // The tag holds the plan's Ukey, or 0 when it is missing; SetPlanChoice treats any
                // positive tag as a plan.
                plan.tag = ukey ? static_cast<int>(*ukey) : 0;
                plan.clickable = true;
                plan.planIcon = true;
                plan.hint = f;
                item.items.push_back(std::move(plan));
            }
        }
        menu.push_back(std::move(item));
    }
    if (!files.empty()) menu.push_back(separator);
    auto command = [](std::string caption, int tag) {
        PlanMenuItem c;
        c.caption = std::move(caption);
        c.tag = tag;
        c.clickable = true;
        return c;
    };
    // Inserted at the front after the rest is built, so it sits before the leading separator.
    menu.insert(menu.begin(), command("No Master Plan", kPlanMenuNone));
    if (!files.empty()) {
        menu.push_back(command("Find Other Master Plan File...", kPlanMenuFindOther));
        PlanMenuItem last = separator;
        // This trailing separator carries kPlanMenuNone as its tag, unlike the others, which keep
        // 0.
        last.tag = kPlanMenuNone;
        menu.push_back(last);
    }
    menu.push_back(command("Edit Master Plan File...", kPlanMenuEdit));
    menu.push_back(command("Create New Master Plan File...", kPlanMenuCreate));
    return menu;
}

}  // namespace clx
