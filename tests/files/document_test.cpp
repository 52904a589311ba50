/*
 * Exercises Document: writing and reading its plain and deflated images, partial and damaged reads
 * that leave unread parts as they were, tables carried through without definitions, header rules,
 * backups, failed saves, recovery snapshots, new-document defaults, and the save, open and new
 * commands driven through FakeUi. The fixture builds every document with the same table
 * definitions, a fixed today and a hook that records remembered last files. Fill puts values
 * derived from a seed into each part, so loading one seed's file into another seed's document
 * shows which parts were replaced and which kept their old values.
 */
#include "files/document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/fileio.h"
#include "files/sectionstream.h"
#include "files/tablestream.h"
#include "platform/fake_ui.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

// Names come out in kDocumentSections order, so Fill's per-table index k follows section order.
std::vector<std::string_view> TableNames() {
    std::vector<std::string_view> n;
    for (const auto& s : kDocumentSections)
        if (s.kind == SectionKind::Table) n.push_back(s.object);
    return n;
}

std::vector<std::string_view> TextNames() {
    std::vector<std::string_view> n;
    for (const auto& s : kDocumentSections)
        if (s.kind == SectionKind::Text) n.push_back(s.object);
    return n;
}

// Stand-in definitions: every stored kind the program's tables use.
void DefineTable(MemTable& t) {
    // The field order here must match the value order of the rows Fill builds. Calc is last, and
    // the round-trip comparison stops one field short to skip it.
    t.AddField("Name", FieldType::String, 40);
    t.AddField("Count", FieldType::Integer);
    t.AddField("Small", FieldType::SmallInt);
    t.AddField("Flag", FieldType::Boolean);
    t.AddField("Amount", FieldType::Currency);
    t.AddField("Ratio", FieldType::Float);
    t.AddField("Weeks", FieldType::BCD, 4);
    t.AddField("Day", FieldType::Date);
    t.AddField("At", FieldType::DateTime);
    t.AddField("Clock", FieldType::Time);
    t.AddField("Memo", FieldType::Memo);
    t.AddField("Calc", FieldType::String, 10, FieldKind::Calculated);
}

void DefineAll(Document& d, bool withPlanTables = true) {
    for (auto name : TableNames()) {
        // Leaving these three undefined lets a loaded document carry their images instead of
        // reading them.
        if (!withPlanTables && (name == "taPln" || name == "taMpd" || name == "taPlf")) continue;
        DefineTable(d.Table(name));
    }
}

// Rows, texts, settings and output records that differ by the seed.
void Fill(Document& d, int seed) {
    // k numbers the tables, so v = seed*100 + k*10 + r. For example, seed 2, third table (k = 2),
    // row 0 gives 220, the value later tests expect in taOne's Count.
    int k = 0;
    for (auto name : TableNames()) {
        MemTable& t = d.Table(name);
        // The table is emptied first so that refilling an already filled document replaces its
        // rows rather than adding to them.
        t.EmptyTable();
        for (int r = 0; r < 3; ++r) {
            const int v = seed * 100 + k * 10 + r;
            // One value per field, in DefineTable order: Small is -v, Weeks is a decimal string,
            // At is six hours into its day, Clock is noon, Memo holds a CRLF, and Calc is null.
            std::vector<Value> row = {
                std::string(name) + " row " + std::to_string(v), int64_t{v}, int64_t{-v},
                r % 2 == 0, v * 1.25, v / 7.0, std::to_string(v) + ".5000",
                EncodeDate(2000 + r, 1 + k % 12, 1 + r), EncodeDate(2010, 5, 6) + 0.25,
                0.5, std::string("memo\r\n") + std::to_string(v), std::monostate{},
            };
            if (r == 2) row[0] = std::monostate{};   // a null string
            if (r == 1) row[5] = std::monostate{};   // a null number
            t.AppendRaw(row);
        }
        ++k;
    }
    for (auto name : TextNames())
        d.Rtf(name) = "{\\rtf1\\ansi " + std::string(name) + " " + std::to_string(seed) + "\\par }";
    d.header.Set(hdr::edChrHdg, "Heading " + std::to_string(seed));
    d.header.Set(hdr::lmUnits, seed);
    d.header.Set(hdr::edProDFrom, EncodeDate(2024, 1, seed));
    d.header.bytes[4000] = static_cast<uint8_t>(seed);   // a reserved byte travels too
    for (int i = 0; i < kToolRecCount; ++i) {
        d.tools[i].Reset(i);
        // The destination is seed % 6, so a seed-2 document's records all hold destination 2.
        d.tools[i].SetDestination(static_cast<uint8_t>(seed % 6));
    }
}

std::vector<uint8_t> ReadAll(const fs::path& p) { return ReadFileBytes(p); }

void WriteAll(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Offsets of the section headers of a plain image.
std::vector<size_t> SectionOffsets(const std::vector<uint8_t>& img) {
    // Walks a plain image by reading each header's 32-bit payload size at byte 8, in the machine's
    // byte order. It stops once less than a whole header remains.
    std::vector<size_t> offs;
    size_t pos = 0;
    while (pos + kSectionHeaderSize <= img.size()) {
        offs.push_back(pos);
        int32_t size;
        std::memcpy(&size, img.data() + pos + 8, 4);
        pos += kSectionHeaderSize + static_cast<size_t>(size);
    }
    return offs;
}

class DocumentFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name is part of the folder name, so each test starts in its own fresh folder.
        dir = fs::temp_directory_path() /
              ("clx_document_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "rsc");
        fs::create_directories(dir / "dat");
        // The template and demo sit in rsc and the new data file in dat, so tests can tell the
        // program's own documents apart from user documents.
        paths.templateFile = (dir / "rsc" / "new.cxz").string();
        paths.dataNewFile = (dir / "dat" / "new.cxz").string();
        paths.demoFile = (dir / "rsc" / "demo.cxz").string();
        paths.dataFolder = (dir / "dat").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    std::unique_ptr<Document> Make(bool withPlanTables = true) {
        auto d = std::make_unique<Document>(paths);
        DefineAll(*d, withPlanTables);
        // The hook records every remembered last file in lastFiles, and today is fixed so defaults
        // that use today's date can be checked exactly.
        d->hooks.storeLastFile = [this](const std::string& n) { lastFiles.push_back(n); };
        d->hooks.today = [] { return EncodeDate(2024, 3, 15); };
        return d;
    }
    std::string P(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
    DocumentPaths paths;
    std::vector<std::string> lastFiles;
};

TEST_F(DocumentFile, SaveLoadSaveIsByteIdenticalCompressedAndPlain) {
    for (std::string ext : {".cxz", ".qdk"}) {
        SCOPED_TRACE(ext);
        auto a = Make();
        Fill(*a, 1);
        a->Save(P("a" + ext));
        auto b = Make();
        // b holds seed-2 values before loading; a byte-identical save proves the load replaced
        // every part.
        Fill(*b, 2);
        b->Load(P("a" + ext));
        b->Save(P("b" + ext));
        EXPECT_EQ(ReadAll(P("a" + ext)), ReadAll(P("b" + ext)));

        EXPECT_EQ(b->header, a->header);
        EXPECT_EQ(b->tools, a->tools);
        EXPECT_EQ(b->Rtf("redProTitle"), a->Rtf("redProTitle"));
        for (auto name : TableNames()) {
            SCOPED_TRACE(name);
            const MemTable& ta = a->Table(name);
            const MemTable& tb = b->Table(name);
            ASSERT_EQ(tb.RecordCount(), 3);
            for (int r = 0; r < 3; ++r)
                for (int f = 0; f < ta.FieldCount() - 1; ++f)   // the calculated field aside
                    EXPECT_EQ(tb.RowValues(r)[f], ta.RowValues(r)[f]) << "row " << r << " field " << f;
        }
    }
}

TEST_F(DocumentFile, TheNameDecidesCompressionAndCompressedIsTheDeflatedPlainImage) {
    auto a = Make();
    Fill(*a, 1);
    a->Save(P("a.qdk"));
    a->Save(P("a.cxz"));
    a->Save(P("a.~dz"));   // any name ending in z or Z
    const auto plain = ReadAll(P("a.qdk"));
    int32_t firstId;
    // The plain image begins with the first section's id, which is 0, the id the header section
    // uses.
    std::memcpy(&firstId, plain.data(), 4);
    EXPECT_EQ(firstId, 0);
    // 25 section headers, the last being the end marker that the report's entry 24 names.
    EXPECT_EQ(SectionOffsets(plain).size(), 25u);
    for (const char* packed : {"a.cxz", "a.~dz"}) {
        auto bytes = ReadAll(P(packed));
        EXPECT_LT(bytes.size(), plain.size());
        // Unpacking inflates in place; the result must equal the plain file byte for byte.
        PackStream(bytes, kPackNormal, PackDirection::Unpack);
        EXPECT_EQ(bytes, plain) << packed;
    }
    // Only the last character of the name decides, in either case: ".bak" after ".cxz" makes the
    // name plain, and an empty name is plain.
    EXPECT_TRUE(IsCompressedDocumentName("X.CXZ"));
    EXPECT_TRUE(IsCompressedDocumentName("x.foo.z"));
    EXPECT_FALSE(IsCompressedDocumentName("x.cxz.bak"));
    EXPECT_FALSE(IsCompressedDocumentName(""));
}

TEST_F(DocumentFile, AFileThatCannotBeInflatedChangesNothingNotEvenTheName) {
    auto a = Make();
    Fill(*a, 1);
    a->Save(P("plain.qdk"));
    // A plain image under a compressed name cannot be inflated, so the load must fail before
    // anything is replaced.
    fs::copy_file(P("plain.qdk"), P("plain.cxz"));
    auto b = Make();
    Fill(*b, 2);
    b->SetFileName(P("b.cxz"));
    b->Save(P("b.cxz"));
    ASSERT_FALSE(b->NameUnconfirmed());
    const DocumentHeader before = b->header;
    EXPECT_THROW(b->Load(P("plain.cxz")), DocumentError);
    EXPECT_EQ(b->header, before);
    // 220 is b's own seed-2 value, so no row was replaced.
    EXPECT_EQ(b->Table("taOne").RowValues(0)[1], Value(int64_t{200 + 20}));
    // The document in memory is still b.cxz's: Save writes it there, never over plain.cxz.
    EXPECT_EQ(b->FileName(), P("b.cxz"));
    EXPECT_FALSE(b->NameUnconfirmed());
    // The size still matches b.cxz on disk, not the file that failed to load.
    EXPECT_EQ(b->Size(), static_cast<int32_t>(fs::file_size(P("b.cxz"))));
}

TEST_F(DocumentFile, ADocumentThatEndsEarlyKeepsTheRestAsItWas) {
    auto a = Make();
    Fill(*a, 1);
    const auto image = a->WriteImage(false);
    const auto offs = SectionOffsets(image);
    // Cut inside the 6th section ("Multiple"): sections 1-5 load, the rest stay.
    std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<long>(offs[5] + 40));
    auto b = Make();
    Fill(*b, 2);
    // b's own taMul text is taken before the load, to show the cut section left it alone.
    const std::string bMul = std::get<std::string>(b->Table("taMul").RowValues(0)[0]);
    const LoadReport rep = b->ReadImage(cut, false);
    EXPECT_EQ(b->header.Get(hdr::edChrHdg), "Heading 1");
    EXPECT_EQ(b->Rtf("redNote"), a->Rtf("redNote"));
    EXPECT_EQ(b->Table("taOne").RowValues(0)[0], a->Table("taOne").RowValues(0)[0]);
    EXPECT_EQ(std::get<std::string>(b->Table("taMul").RowValues(0)[0]), bMul);
    // redProTitle lies in a section after the cut, so it keeps b's seed-2 text.
    EXPECT_EQ(b->Rtf("redProTitle"), "{\\rtf1\\ansi redProTitle 2\\par }");
    EXPECT_EQ(b->tools[3].Destination(), 2);
    EXPECT_EQ(rep[4].result, SectionResult::Loaded);
    EXPECT_NE(rep[5].result, SectionResult::Loaded);
    // The report still has an entry for every section, and the last one reports End.
    EXPECT_EQ(rep[24].result, SectionResult::End);
}

TEST_F(DocumentFile, ADamagedTableSectionKeepsItsRowsAndTheFollowingSectionsLoad) {
    auto a = Make();
    Fill(*a, 1);
    auto image = a->WriteImage(false);
    const auto offs = SectionOffsets(image);
    // taOne (5th section): a field name length of 300 is refused by the table reader.
    const size_t firstDescriptor = offs[4] + kSectionHeaderSize + 15;
    const int16_t bad = 300;
    std::memcpy(image.data() + firstDescriptor + 6, &bad, 2);
    auto b = Make();
    Fill(*b, 2);
    const LoadReport rep = b->ReadImage(image, false);
    EXPECT_EQ(rep[4].result, SectionResult::Damaged);
    EXPECT_FALSE(rep[4].error.empty());
    // The damaged table keeps b's seed-2 rows, yet the next section, taMul, is read from a.
    EXPECT_EQ(b->Table("taOne").RowValues(0)[1], Value(int64_t{200 + 20}));
    EXPECT_EQ(b->Table("taMul").RowValues(0)[1], a->Table("taMul").RowValues(0)[1]);
    EXPECT_EQ(b->Rtf("redProTitle"), a->Rtf("redProTitle"));
}

// (Values a field cannot hold would be cleared, so the first bytes are another header's.)
TEST_F(DocumentFile, AShortHeaderPayloadReplacesOnlyItsFirstBytesAndIsSaidToBeCut) {
    auto a = Make();
    Fill(*a, 1);
    a->header.Set(hdr::edDob, EncodeDate(1970, 5, 6));
    a->header.Set(hdr::cbLastdayMulti, true);
    // The header section is given only its first 100 bytes instead of the whole header.
    std::vector<uint8_t> part(a->header.bytes.begin(), a->header.bytes.begin() + 100);
    SectionStream s;
    // Id 0 is the header's section, so the image built here holds nothing but this short header.
    s.StreamSection(std::span<uint8_t>(part), 0, "Header");
    auto b = Make();
    Fill(*b, 2);
    const DocumentHeader before = b->header;
    const LoadReport rep = b->ReadImage(s.TakeImage(), false);
    for (size_t i = 0; i < 100; ++i) ASSERT_EQ(b->header.bytes[i], part[i]) << i;
    // Bytes after the first 100 keep the values b had before the load.
    EXPECT_TRUE(std::equal(b->header.bytes.begin() + 100, b->header.bytes.end(), before.bytes.begin() + 100));
    EXPECT_EQ(b->header.Get(hdr::edDob), EncodeDate(1970, 5, 6));
    EXPECT_NE(rep[0].problem.find("cut short"), std::string::npos) << rep[0].problem;
}

TEST_F(DocumentFile, UndefinedTablesAreCarriedThroughUnchanged) {
    auto a = Make();
    Fill(*a, 1);
    a->Save(P("a.cxz"));
    auto b = Make(/*withPlanTables=*/false);
    b->Load(P("a.cxz"));
    // The undefined table reads no fields but keeps its section image, so saving writes it back
    // unchanged.
    EXPECT_EQ(b->Table("taPln").FieldCount(), 0);
    EXPECT_FALSE(b->CarriedTable("taPln").empty());
    b->Save(P("b.cxz"));
    EXPECT_EQ(ReadAll(P("a.cxz")), ReadAll(P("b.cxz")));

    // A defined table reads what the carried image holds.
    MemTable check("taPln");
    // Once defined, a table reads the carried image's three rows.
    DefineTable(check);
    LoadFromStream(check, b->CarriedTable("taPln"));
    EXPECT_EQ(check.RecordCount(), 3);
}

TEST_F(DocumentFile, AnEmptyTextReplacesTheTextOfTheDocumentBefore) {
    auto a = Make();
    Fill(*a, 1);
    // An empty text is saved, and loading it must not leave b's own text in place.
    a->Rtf("redNote").clear();
    a->Save(P("a.cxz"));
    auto b = Make();
    Fill(*b, 2);
    b->Load(P("a.cxz"));
    EXPECT_EQ(b->Rtf("redNote").find("redNote 2"), std::string::npos);
    // The loaded text still begins as RTF, so an empty stored text yields a fresh RTF text rather
    // than an empty string.
    EXPECT_EQ(b->Rtf("redNote").rfind("{\\rtf1", 0), 0u);
}

TEST_F(DocumentFile, OutputRecordsAreResetWhenNeverInitialisedOrWhenAsked) {
    auto a = Make();
    Fill(*a, 1);
    // Default records count as never initialised. Only record 2 is marked initialised, with
    // destination 4.
    a->tools = ToolRecs{};
    a->tools[2].SetInitialised(true);
    a->tools[2].SetDestination(4);
    a->Save(P("a.cxz"));
    for (bool initAll : {false, true}) {
        auto b = Make();
        b->initFileOnOpen = initAll;
        b->Load(P("a.cxz"));
        EXPECT_EQ(b->tools[0], ToolRec::Defaults(0));
        EXPECT_EQ(b->tools[14], ToolRec::Defaults(14));
        // Uninitialised records are reset on every load, while initFileOnOpen also resets the
        // initialised one, to destination 0.
        EXPECT_EQ(b->tools[2].Destination(), initAll ? 0 : 4);
    }
}

TEST_F(DocumentFile, ProRataDatesAfter2100AreBlankedTogether) {
    struct Case { TDateTime from, to; bool blank; };
    const TDateTime y2100 = EncodeDate(2100, 1, 1);
    // A To of exactly y2100 is kept; one day later blanks both dates, and a From past y2100 blanks
    // both even when To is earlier.
    const Case cases[] = {
        {EncodeDate(2024, 1, 1), y2100, false},
        {EncodeDate(2024, 1, 1), y2100 + 1, true},
        {y2100 + 400, EncodeDate(2024, 1, 1), true},
    };
    for (const auto& c : cases) {
        auto a = Make();
        a->header.Set(hdr::edProDFrom, c.from);
        a->header.Set(hdr::edProDTo, c.to);
        a->Save(P("p.cxz"));
        auto b = Make();
        b->Load(P("p.cxz"));
        EXPECT_EQ(b->header.Get(hdr::edProDFrom), c.blank ? 0 : c.from);
        EXPECT_EQ(b->header.Get(hdr::edProDTo), c.blank ? 0 : c.to);
    }
}

TEST_F(DocumentFile, LoadStateNamesAndLastFile) {
    auto a = Make();
    Fill(*a, 1);
    a->Save(P("smith.cxz"));
    lastFiles.clear();

    auto b = Make();
    b->MarkModified();
    std::vector<std::string> captions;
    b->hooks.captionChanged = [&](const std::string& c) { captions.push_back(c); };
    // The quotes around the name, as a command line may pass them, are stripped.
    b->Load("\"" + P("smith.cxz") + "\"");
    EXPECT_EQ(b->FileName(), P("smith.cxz"));
    EXPECT_FALSE(b->Modified());
    EXPECT_FALSE(b->NameUnconfirmed()) << "a document read whole is saved in place";
    EXPECT_EQ(b->Size(), static_cast<int32_t>(fs::file_size(P("smith.cxz"))));
    ASSERT_FALSE(captions.empty());
    // The caption gives the full path and the byte count taken from the loaded file.
    EXPECT_EQ(captions.back(), "Chronolex (" + P("smith.cxz") + " " + std::to_string(b->Size()) + " bytes)");
    EXPECT_EQ(lastFiles, (std::vector<std::string>{P("smith.cxz")}));
    EXPECT_EQ(b->recent.Items(), std::vector<std::string>{P("smith.cxz")});

    // A missing file changes nothing: neither the document's name nor the last file.
    const DocumentHeader before = b->header;
    try {
        b->Load(P("gone.cxz"));
        ADD_FAILURE();
    } catch (const DocumentMissingError& e) {
        // The message joins a fixed text and the path with a newline.
        EXPECT_EQ(std::string(e.what()), "Cannot locate file:\n" + P("gone.cxz"));
    }
    EXPECT_EQ(b->header, before);
    EXPECT_EQ(b->FileName(), P("smith.cxz"));
    EXPECT_EQ(lastFiles, (std::vector<std::string>{P("smith.cxz")}));
    EXPECT_GT(b->Size(), 0);
    EXPECT_EQ(b->recent.Items().size(), 1u);

    // A name relative to the working folder (a command line's) is made whole, so that Save As
    // proposes the file's own folder and not that folder below the working one.
    const fs::path cwd = fs::current_path();
    // Moving into the file's folder makes the bare name resolve there, and the working folder is
    // put back before the checks.
    fs::current_path(fs::path(P("smith.cxz")).parent_path());
    b->Load("smith.cxz");
    fs::current_path(cwd);
    EXPECT_EQ(b->FileName(), P("smith.cxz"));
    EXPECT_EQ(b->PlanSave(SaveSender::SaveAs).dialog.initialDir, fs::path(P("smith.cxz")).parent_path().string());
}

TEST_F(DocumentFile, TheTemplateLoadsUntitledAndIsNeverRemembered) {
    auto a = Make();
    Fill(*a, 1);
    // Saving to the template path is neither reported to storeLastFile nor added to the recent
    // list.
    a->Save(paths.templateFile);
    EXPECT_TRUE(lastFiles.empty());
    EXPECT_TRUE(a->recent.Items().empty());
    auto b = Make();
    b->Load(paths.templateFile);
    EXPECT_TRUE(b->Untitled());
    EXPECT_EQ(b->Caption(), "Chronolex (Untitled)");
    EXPECT_TRUE(b->SaveNeedsName());
    EXPECT_TRUE(lastFiles.empty());
    EXPECT_TRUE(b->recent.Items().empty());
}

TEST_F(DocumentFile, SavingOverAFileKeepsABackupByKind) {
    for (std::string ext : {".cxz", ".qdk"}) {
        SCOPED_TRACE(ext);
        auto a = Make();
        Fill(*a, 1);
        a->Save(P("a" + ext));
        const auto first = ReadAll(P("a" + ext));
        Fill(*a, 2);
        a->Save(P("a" + ext));
        // The backup holds the previous contents: a compressed name backs up to .~dz and a plain
        // name to .~dc.
        const std::string backup = P(ext == ".cxz" ? "a.~dz" : "a.~dc");
        ASSERT_TRUE(fs::exists(backup));
        EXPECT_EQ(ReadAll(backup), first);
        EXPECT_NE(ReadAll(P("a" + ext)), first);
    }
}

TEST_F(DocumentFile, AFailedSaveChangesNothing) {
    // Untitled, and named with its file on disk: neither takes the name it failed to write.
    for (bool named : {false, true}) {
        SCOPED_TRACE(named);
        auto a = Make();
        Fill(*a, 1);
        if (named) a->Save(P("good.cxz"));
        lastFiles.clear();
        const int32_t size = a->Size();
        a->MarkModified();
        // The folders do not exist, so the write fails.
        const std::string bad = P("no/such/folder/x.cxz");
        EXPECT_THROW(a->Save(bad), DocumentError);
        EXPECT_TRUE(a->Modified());
        EXPECT_EQ(a->Size(), size);
        // An untitled document stays unnamed, and a named one keeps its old name.
        EXPECT_EQ(a->FileName(), named ? P("good.cxz") : "");
        if (named) EXPECT_FALSE(a->NameUnconfirmed());
        EXPECT_EQ(a->recent.Items(), named ? std::vector<std::string>{P("good.cxz")} : std::vector<std::string>{});
        EXPECT_TRUE(lastFiles.empty());
    }
}

// A recovery copy is taken while the user may be typing: the rows being edited stay as they
// are, and the copy reads back as the document with its stored rows.
TEST_F(DocumentFile, ASnapshotLeavesTheEditAloneAndReadsBack) {
    auto a = Make();
    Fill(*a, 1);
    a->SetFileName(P("a.cxz"));
    a->MarkModified();
    int controlsToHeader = 0;
    a->hooks.controlsToHeader = [&] { ++controlsToHeader; };
    MemTable& one = a->Table("taOne");
    // Append leaves taOne inserting a half-typed row and Edit leaves taMul editing its first row;
    // the snapshot must leave both states as they are.
    one.Append();
    one.FieldByName("Name").SetString("half typed");
    MemTable& mul = a->Table("taMul");
    mul.First();
    mul.Edit();
    mul.FieldByName("Name").SetString("changed");
    const std::vector<uint8_t> image = a->Snapshot();
    EXPECT_EQ(controlsToHeader, 1) << "the settings on the screen are in the copy";
    EXPECT_EQ(one.State(), TableState::Insert);
    EXPECT_EQ(one.FieldByName("Name").AsString(), "half typed");
    EXPECT_EQ(mul.State(), TableState::Edit);
    EXPECT_TRUE(a->Modified());
    EXPECT_EQ(a->FileName(), P("a.cxz"));
    // a was named but never saved, so its size stays 0; the snapshot does not set it.
    EXPECT_EQ(a->Size(), 0);

    WriteAll(P("copy.cxz"), image);
    auto b = Make();
    // The copy is read from the first path, but the document takes the second name and stays
    // modified.
    b->Restore(P("copy.cxz"), P("a.cxz"));
    EXPECT_EQ(b->FileName(), P("a.cxz"));
    EXPECT_TRUE(b->Modified());
    // Three rows means neither the half-typed row nor the unsaved edit went into the copy.
    EXPECT_EQ(b->Table("taOne").RecordCount(), 3);
    EXPECT_NE(b->Table("taMul").RowValues(0)[0], Value(std::string("changed")));
    EXPECT_TRUE(lastFiles.empty()) << "a restored copy is not a document the user opened";
    EXPECT_TRUE(b->recent.Items().empty());
}

TEST_F(DocumentFile, NewDefaultsByMask) {
    const TDateTime today = EncodeDate(2024, 3, 15);
    auto d = Make();
    Fill(*d, 1);
    d->header.Set(hdr::RcrSeriesCounter, 9);
    d->header.Set(hdr::lmAlwaysFirst, true);
    // This mask sets the clip range from today to 183 days on, frequency 2, units 2, and clears
    // always-first. It leaves the series counter, mcal1 and every table untouched.
    d->ApplyNewDefaults(ndRepeatPeriod);
    EXPECT_EQ(d->header.Get(hdr::lmClipLo), today);
    EXPECT_EQ(d->header.Get(hdr::lmClipHi), today + 183);
    EXPECT_EQ(d->header.Get(hdr::lmFreq), 2);
    EXPECT_EQ(d->header.Get(hdr::lmUnits), 2);
    EXPECT_FALSE(d->header.Get(hdr::lmAlwaysFirst));
    EXPECT_EQ(d->header.Get(hdr::RcrSeriesCounter), 9);
    EXPECT_EQ(d->Table("taMul").RecordCount(), 3);
    EXPECT_EQ(d->header.Get(hdr::mcal1), 0);

    int controlsToHeader = 0, headerToControls = 0;
    d->hooks.controlsToHeader = [&] { ++controlsToHeader; };
    // This check shows the order: screen settings go into the header before the defaults, and the
    // header goes back to the screen after them.
    d->hooks.headerToControls = [&] { EXPECT_EQ(controlsToHeader, 1); ++headerToControls; };
    d->hooks.chrDateFormat = [] { return 7; };
    // Mask 0 resets everything this test checks: the series counter, mcal1 and edDos to today, and
    // the date format from the hook. It empties taMul, taMin and taChr but keeps taOne's rows.
    d->ApplyNewDefaults(0);
    EXPECT_EQ(headerToControls, 1);
    EXPECT_EQ(d->header.Get(hdr::RcrSeriesCounter), 0);
    EXPECT_EQ(d->header.Get(hdr::mcal1), today);
    EXPECT_EQ(d->header.Get(hdr::edDos), today);
    EXPECT_EQ(d->header.Get(hdr::ChrDateFormat), 7);
    EXPECT_EQ(d->Table("taMul").RecordCount(), 0);
    EXPECT_EQ(d->Table("taMin").RecordCount(), 0);
    EXPECT_EQ(d->Table("taChr").RecordCount(), 0);
    EXPECT_EQ(d->Table("taOne").RecordCount(), 3);
}

TEST_F(DocumentFile, SetByNameMarksModifiedAndRefusesBadValues) {
    auto d = Make();
    // Setting a header field by name from a string marks the document modified.
    d->Set("cbMulRdg", "1");
    EXPECT_TRUE(d->Modified());
    EXPECT_EQ(d->Get("cbMulRdg"), "1");
    d->SetModified(false);
    // An lmUnits of 0 is refused and leaves the document unmodified.
    EXPECT_THROW(d->Set("lmUnits", "0"), HeaderFieldError);
    EXPECT_FALSE(d->Modified());
    // An unknown table name, and a table name passed to Rtf, both throw.
    EXPECT_THROW(d->Table("taNope"), DocumentError);
    EXPECT_THROW(d->Rtf("taOne"), DocumentError);
}

// ---- Commands with the dialogs -------------------------------------------------------------

TEST_F(DocumentFile, SaveProposals) {
    struct Case {
        std::string name;
        bool unconfirmed;
        SaveSender sender;
        bool exists;
        bool direct;
        std::string proposed;
        int filter;
    };
    const std::string dat = paths.dataFolder;
    // Direct is true only for a confirmed name whose file exists and whose sender is SaveDirect or
    // None. The proposed name drops the .cxz, .QDK or .~dc ending but keeps .txt. The filter is 1,
    // 2, 3 or 0 by ending.
    const Case cases[] = {
        {"", true, SaveSender::SaveDirect, false, false, "Untitled", 1},
        {"", false, SaveSender::None, false, false, "Untitled", 1},
        {P("a.cxz"), false, SaveSender::SaveDirect, true, true, P("a"), 1},
        {P("a.cxz"), true, SaveSender::SaveDirect, true, false, P("a"), 1},
        {P("a.cxz"), false, SaveSender::SaveDirect, false, false, P("a"), 1},
        {P("a.cxz"), false, SaveSender::Save, true, false, P("a"), 1},
        {P("a.cxz"), false, SaveSender::SaveAs, true, false, P("a"), 1},
        {P("a.cxz"), false, SaveSender::None, true, true, P("a"), 1},   // "Save changes?" Yes
        // The program's own documents are never written over in place.
        {(dir / "rsc" / "demo.cxz").string(), false, SaveSender::SaveDirect, true, false, (dir / "rsc" / "demo").string(), 1},
        {(dir / "rsc" / "new.cxz").string(), false, SaveSender::None, true, false, (dir / "rsc" / "new").string(), 1},
        {P("a.QDK"), false, SaveSender::SaveAs, false, false, P("a"), 2},
        {P("a.~dc"), false, SaveSender::SaveAs, false, false, P("a"), 3},
        {P("a.txt"), false, SaveSender::SaveAs, false, false, P("a.txt"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Make();
        d->SetFileName(c.name);
        d->SetNameUnconfirmed(c.unconfirmed);
        // A single byte is enough for the file to exist.
        if (c.exists) WriteAll(c.name, {1});
        const auto plan = d->PlanSave(c.sender);
        EXPECT_EQ(plan.direct, c.direct);
        EXPECT_EQ(plan.dialog.fileName, c.proposed);
        EXPECT_EQ(plan.filterIndex, c.filter);
        EXPECT_EQ(plan.dialog.defaultExt, "cxz");
        // The dialog opens in the file's folder, or in the data folder when there is no name.
        EXPECT_EQ(plan.dialog.initialDir, c.name.empty() ? dat : fs::path(c.name).parent_path().string());
        if (c.exists) fs::remove(c.name);
    }
}

TEST_F(DocumentFile, SaveThroughTheDialogThenCtrlSWritesDirectly) {
    FakeUi ui;
    auto d = Make();
    Fill(*d, 1);
    d->MarkModified();
    d->SetFileName(P("a.cxz"));
    d->SetNameUnconfirmed(true);

    // Cancel: nothing written, nothing changed.
    EXPECT_FALSE(SaveDocument(*d, ui, SaveSender::SaveDirect));
    EXPECT_FALSE(fs::exists(P("a.cxz")));
    EXPECT_TRUE(d->Modified());
    EXPECT_TRUE(d->NameUnconfirmed());

    // The dialog with the same name confirms it.
    ui.QueueSaveResult(P("a.cxz"));
    EXPECT_TRUE(SaveDocument(*d, ui, SaveSender::SaveDirect));
    EXPECT_FALSE(d->NameUnconfirmed());
    EXPECT_FALSE(d->Modified());
    EXPECT_GT(d->Size(), 0);

    // Now Ctrl+S writes without a dialog; Alt+S always asks.
    ui.ClearCalls();
    d->MarkModified();
    EXPECT_TRUE(SaveDocument(*d, ui, SaveSender::SaveDirect));
    for (const auto& c : ui.Calls()) EXPECT_NE(c.kind, UiCallKind::SaveFileDialog);
    // The backup appears only because the second save wrote over a.cxz, which also proves the
    // direct save happened.
    EXPECT_TRUE(fs::exists(P("a.~dz")));

    // A name chosen in the dialog is confirmed by the write: the next Ctrl+S asks nothing.
    ui.QueueSaveResult(P("b.cxz"));
    EXPECT_TRUE(SaveDocument(*d, ui, SaveSender::Save));
    EXPECT_EQ(d->FileName(), P("b.cxz"));
    EXPECT_FALSE(d->NameUnconfirmed());
    ui.ClearCalls();
    d->MarkModified();
    EXPECT_TRUE(SaveDocument(*d, ui, SaveSender::SaveDirect));
    for (const auto& c : ui.Calls()) EXPECT_NE(c.kind, UiCallKind::SaveFileDialog);
    // The cursor is back to the default after saving.
    EXPECT_EQ(ui.CurrentCursor(), Cursor::Default);
}

TEST_F(DocumentFile, AskSaveAnswers) {
    struct Case {
        bool modified;
        std::optional<ConfirmResult> answer;
        std::optional<std::string> dialog;
        bool proceed;
        int messages;
    };
    // The messages count is the confirmation plus, in the last case, the error from the failed
    // write.
    const Case cases[] = {
        {false, std::nullopt, std::nullopt, true, 0},
        {true, ConfirmResult::No, std::nullopt, true, 1},
        {true, ConfirmResult::Cancel, std::nullopt, false, 1},
        {true, ConfirmResult::Yes, std::string("saved.cxz"), true, 1},
        {true, ConfirmResult::Yes, std::nullopt, false, 1},   // the save dialog was cancelled
        {true, ConfirmResult::Yes, std::string("no/such/dir/x.cxz"), false, 2},   // write error
    };
    for (const auto& c : cases) {
        FakeUi ui;
        auto d = Make();
        d->SetModified(c.modified);
        if (c.answer) ui.QueueAnswer(*c.answer);
        if (c.dialog) ui.QueueSaveResult(P(*c.dialog));
        EXPECT_EQ(AskSave(*d, ui), c.proceed);
        EXPECT_EQ(ui.Messages().size(), static_cast<size_t>(c.messages));
        if (c.messages > 0) {
            // The first message is always the confirmation.
            EXPECT_EQ(ui.Texts(UiCallKind::Confirm).front(), "Save changes?");
        }
    }
}

TEST_F(DocumentFile, NewLoadsTheTemplateAndAppliesTheDefaults) {
    auto tpl = Make();
    Fill(*tpl, 1);
    tpl->Save(paths.templateFile);

    FakeUi ui;
    auto d = Make();
    Fill(*d, 2);
    d->SetFileName(P("old.cxz"));
    d->MarkModified();
    bool startSheet = false;
    d->hooks.showStartSheet = [&] { startSheet = true; };
    // Answering No discards the modified document before the template loads.
    ui.QueueAnswer(ConfirmResult::No);
    EXPECT_TRUE(NewDocument(*d, ui));
    EXPECT_TRUE(startSheet);
    EXPECT_TRUE(d->Untitled());
    EXPECT_FALSE(d->Modified());
    EXPECT_TRUE(d->NameUnconfirmed());
    EXPECT_EQ(d->header.Get(hdr::edChrHdg), "Heading 1");
    EXPECT_EQ(d->Table("taChr").RecordCount(), 0);
    EXPECT_EQ(d->Table("taOne").RowValues(0)[0], tpl->Table("taOne").RowValues(0)[0]);
    // No chrDateFormat hook is set in Make, and the date format comes out as -10.
    EXPECT_EQ(d->header.Get(hdr::ChrDateFormat), -10);
    EXPECT_TRUE(d->recent.Items().empty());

    // Cancel keeps the document.
    d->MarkModified();
    ui.QueueAnswer(ConfirmResult::Cancel);
    EXPECT_FALSE(NewDocument(*d, ui));
    EXPECT_TRUE(d->Modified());
}

TEST_F(DocumentFile, NewWithoutTheTemplateStartsEmpty) {
    FakeUi ui;
    auto d = Make();
    Fill(*d, 2);
    EXPECT_TRUE(NewDocument(*d, ui));
    // A missing template reports one error, yet New still succeeds with an empty untitled
    // document.
    EXPECT_EQ(ui.Texts(UiCallKind::Error), std::vector<std::string>{"Cannot locate file:\n" + paths.templateFile});
    EXPECT_TRUE(d->Untitled());
    EXPECT_EQ(d->Table("taOne").RecordCount(), 0);
    EXPECT_EQ(d->header.Get(hdr::edChrHdg), "");
    EXPECT_EQ(d->tools[0], ToolRec::Defaults(0));
}

TEST_F(DocumentFile, OpenRecentAndDemoAskFirstOpenDoesNot) {
    auto a = Make();
    Fill(*a, 1);
    a->Save(P("a.cxz"));
    a->Save(paths.demoFile);

    FakeUi ui;
    auto d = Make();
    d->MarkModified();
    ui.QueueAnswer(ConfirmResult::Cancel);
    // Cancel stops the open, so the document keeps its empty name.
    EXPECT_FALSE(OpenRecentDocument(*d, ui, P("a.cxz")));
    EXPECT_TRUE(d->FileName().empty());

    ui.QueueAnswer(ConfirmResult::No);
    // The "|" in the message becomes a newline.
    EXPECT_TRUE(OpenDemoDocument(*d, ui, "Demo loaded|Enjoy"));
    EXPECT_EQ(d->FileName(), paths.demoFile);
    EXPECT_EQ(ui.Texts(UiCallKind::Information), std::vector<std::string>{"Demo loaded\nEnjoy"});

    ui.ClearCalls();
    d->MarkModified();
    d->SetCalcModified(true);
    ui.QueueOpenResult(P("a.cxz"));
    // The open dialog asks nothing even though the document is modified, clears CalcModified, and
    // proposes demo.cxz in the rsc folder.
    EXPECT_TRUE(OpenDocumentDialog(*d, ui));
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_FALSE(d->CalcModified());
    EXPECT_EQ(d->FileName(), P("a.cxz"));
    const auto& dlg = ui.Calls().front().dialog;
    EXPECT_EQ(dlg.fileName, "demo.cxz");
    EXPECT_EQ(dlg.initialDir, (dir / "rsc").string());
    EXPECT_EQ(dlg.filter, kDocumentFilter);
}

TEST(DocumentCaptionTest, NameAndSize) {
    // With no name the caption is the program name alone, whatever the size; a size of 0 is left
    // out.
    EXPECT_EQ(DocumentCaption("", 0), "Chronolex");
    EXPECT_EQ(DocumentCaption("", 100), "Chronolex");
    EXPECT_EQ(DocumentCaption("/f/smith.cxz", 0), "Chronolex (/f/smith.cxz)");
    EXPECT_EQ(DocumentCaption("/f/smith.cxz", 20480), "Chronolex (/f/smith.cxz 20480 bytes)");
}

TEST(RecentFilesTest, NewestFirstNoRepeatsAtMostFifteen) {
    RecentFiles r;
    // After 17 additions only the 15 newest remain, so f1 and f2 are gone.
    for (int i = 1; i <= 17; ++i) r.Add("/d/f" + std::to_string(i) + ".cxz");
    ASSERT_EQ(r.Items().size(), 15u);
    EXPECT_EQ(r.Items().front(), "/d/f17.cxz");
    EXPECT_EQ(r.Items().back(), "/d/f3.cxz");
    // A case-insensitive repeat replaces the old entry and moves to the front in its new spelling.
    r.Add("/D/F10.CXZ");
    EXPECT_EQ(r.Items().size(), 15u);
    EXPECT_EQ(r.Items().front(), "/D/F10.CXZ");
    EXPECT_EQ(std::count_if(r.Items().begin(), r.Items().end(),
                            [](const std::string& s) { return s == "/d/f10.cxz"; }), 0);
    // An empty name is ignored.
    r.Add("");
    EXPECT_EQ(r.Items().front(), "/D/F10.CXZ");
    // Remove reports true only while the entry is present.
    EXPECT_TRUE(r.Remove("/d/f17.cxz"));
    EXPECT_FALSE(r.Remove("/d/f17.cxz"));
}

TEST(RecentFilesTest, StoredInTheSettingsStore) {
    const fs::path ini = fs::temp_directory_path() / ("clx_mru_" + std::to_string(::getpid()) + ".ini");
    {
        std::ofstream f(ini);
        // File2 is empty and /A.CXZ repeats /a.cxz, so both are dropped; File20 is not read.
        f << "[mru1]\nFile1=/a.cxz\nFile2=\nFile3=/A.CXZ\nFile4=/b.cxz\nFile20=/z.cxz\n";
    }
    IniFile store(ini.string());
    RecentFiles r;
    r.Read(store);
    EXPECT_EQ(r.Items(), (std::vector<std::string>{"/a.cxz", "/b.cxz"}));
    r.Add("/c.cxz");
    r.Write(store);
    store.Save();
    IniFile again(ini.string());
    RecentFiles r2;
    r2.Read(again);
    EXPECT_EQ(r2.Items(), (std::vector<std::string>{"/c.cxz", "/a.cxz", "/b.cxz"}));
    // Writing three entries clears the stale File4 slot.
    EXPECT_FALSE(again.ValueExists("mru1", "File4"));
    fs::remove(ini);
}

}  // namespace
}  // namespace clx
