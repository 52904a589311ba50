// Damaged documents are said to be damaged, part by part, and are never written over; sound
// ones read exactly as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "damaged_documents.h"
#include "files/document.h"
#include "files/document_check.h"
#include "files/tablestream.h"
#include "platform/fake_ui.h"
#include "platform/fileio.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

const std::string kRsc = std::string(CLX_BUILD_ROOT) + "/Bin/Rsc/Eng/";

std::vector<uint8_t> Plain(const std::string& file) {
    std::vector<uint8_t> b = ReadFileBytes(file);
    PackStream(b, kPackNormal, PackDirection::Unpack);
    return b;
}

void WriteAll(const fs::path& p, std::vector<uint8_t> plain) {
    if (IsCompressedDocumentName(p.string())) PackStream(plain, kPackNormal, PackDirection::Pack);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(plain.data()), static_cast<std::streamsize>(plain.size()));
}

class DamagedDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("clx_damage_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// The shipped documents read with no part reported and write back byte for byte.
TEST_F(DamagedDocuments, TheShippedDocumentsReadSoundAndWriteBackTheSameBytes) {
    for (const char* name : {"demo.cxz", "new.cxz"}) {
        Document d;
        const LoadReport report = d.Load(kRsc + name);
        EXPECT_FALSE(HasDamage(report)) << name << ": " << DamageList(report, "; ");
        EXPECT_FALSE(d.Damaged()) << name;
        d.Save((dir / name).string());
        EXPECT_EQ(ReadFileBytes(dir / name), ReadFileBytes(kRsc + name)) << name;
    }
}

// Each damaged copy, plain and deflated, is refused or opens saying which part it lost (and,
// but for a cut, no other: a part after a damaged length is found again); it is never written
// over, under any spelling of its name; saved under a new name, what could be read reads back
// sound.
TEST_F(DamagedDocuments, EachIsRefusedOrNamesWhatWasLostAndIsNeverWrittenOver) {
    const std::string other = (dir / "other.cxz").string();
    for (const auto& c : testing::DamagedDocuments(Plain(kRsc + "demo.cxz"))) {
        for (const char* ext : {".qdk", ".cxz"}) {
            const fs::path file = dir / ("damaged" + std::string(ext));
            WriteAll(file, c.plain);
            const std::vector<uint8_t> bytes = ReadFileBytes(file);
            Document d;
            d.Load(kRsc + "demo.cxz");
            const std::string what = c.name + " (" + ext + ")";
            if (c.part == testing::kRefused) {
                EXPECT_THROW(d.Load(file.string()), DocumentError) << what;
                EXPECT_EQ(d.FileName(), kRsc + "demo.cxz") << what;
                continue;
            }
            LoadReport report;
            ASSERT_NO_THROW(report = d.Load(file.string())) << what;
            const SectionOutcome& lost = report.at(static_cast<size_t>(c.part));
            EXPECT_FALSE(lost.problem.empty()) << what << ": " << DamageList(report, "; ");
            if (c.alone) {
                EXPECT_EQ(std::count_if(report.begin(), report.end(), [](const SectionOutcome& o) { return !o.problem.empty(); }), 1)
                    << what << ": " << DamageList(report, "; ");
            }
            const DocumentSection& sec = kDocumentSections[static_cast<size_t>(c.part)];
            if (sec.kind == SectionKind::Table) {
                EXPECT_TRUE(d.CarriedTable(sec.object).empty()) << what;
            } else if (sec.kind == SectionKind::Text) {
                EXPECT_EQ(d.Rtf(sec.object), "") << what;
            }
            EXPECT_TRUE(d.Damaged()) << what;
            EXPECT_TRUE(d.SaveNeedsName()) << what;
            EXPECT_NE(d.Caption().find("(damaged)"), std::string::npos) << what;
            EXPECT_THROW(d.Save(file.string()), DocumentError) << what;
            EXPECT_THROW(d.Save((dir / "." / file.filename()).string()), DocumentError) << what;
            EXPECT_EQ(ReadFileBytes(file), bytes) << what;
            EXPECT_FALSE(fs::exists(dir / "damaged.~dz")) << what;
            EXPECT_FALSE(fs::exists(dir / "damaged.~dc")) << what;

            d.Save(other);
            EXPECT_FALSE(d.Damaged()) << what;
            Document back;
            EXPECT_FALSE(HasDamage(back.Load(other))) << what;
        }
    }
}

// The window's open shows one message naming the file and the lost part; a refused file shows
// why and opens nothing.
TEST_F(DamagedDocuments, OpeningSaysSoOnce) {
    const auto cases = testing::DamagedDocuments(Plain(kRsc + "demo.cxz"));
    for (const auto& c : cases) {
        const fs::path file = dir / "matter.cxz";
        WriteAll(file, c.plain);
        FakeUi ui;
        Document d;
        const bool loaded = LoadDocument(d, ui, file.string());
        ASSERT_EQ(ui.Texts(UiCallKind::Error).size(), 1u) << c.name;
        const std::string text = ui.Texts(UiCallKind::Error)[0];
        EXPECT_NE(text.find(file.string()), std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(loaded, c.part != testing::kRefused) << c.name << ": " << text;
        if (loaded) {
            EXPECT_NE(text.find(DocumentPartName(static_cast<size_t>(c.part))), std::string::npos) << text;
        }
    }
}

TEST(DocumentCheck, TextsAndTablesAsTheWritersWriteThem) {
    using namespace std::string_literals;
    const std::pair<std::string, bool> rtfs[] = {
        {"{\\rtf1\\ansi }", true},
        {"{\\rtf1\\ansi {\\b bold} \\{ \\} \\\\ text\\par }\r\n\0"s, true},
        {"{\\rtf1{\\*\\pict\\bin3 {{{}}", true},
        {"{\\rtf1\\ansi text", false},
        {"{\\rtf1\\ansi te\x01xt}", false},
        {"plain text", false},
        {"{\\rtf1 a}}garbage", false},
    };
    for (const auto& [rtf, sound] : rtfs)
        EXPECT_EQ(CheckRtfBytes(std::span(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size())).empty(), sound) << rtf;
    MemTable t("taOne");
    t.AddField("Name", FieldType::String, 20);
    t.AddField("Memo", FieldType::Memo);
    t.AppendRaw({std::string("tab\there"), std::string("line\r\nnext")});
    const std::vector<uint8_t> img = SaveToStream(t);
    EXPECT_EQ(CheckTableImage(img), "");
    // What the writers are given with other control characters they write without them, so
    // that what they write reads as sound.
    MemTable bell("taOne");
    bell.AddField("Name", FieldType::String, 20);
    bell.AppendRaw({std::string("bell\x07\x7f")});
    const std::vector<uint8_t> rung = SaveToStream(bell);
    EXPECT_EQ(CheckTableImage(rung), "");
    LoadFromStream(bell, rung);
    EXPECT_EQ(bell.RowValues(0)[0], Value(std::string("bell")));
    DocumentHeader h;
    EXPECT_THROW(h.Set(hdr::edChrHdg, "bell\x07"), HeaderFieldError);
    EXPECT_NO_THROW(h.Set(hdr::edChrHdg, "tab\there"));
    // Every cut but the one after the field list (a table without rows) is told.
    t.EmptyTable();
    ASSERT_EQ(CheckTableImage(std::span(img).first(SaveToStream(t).size())), "");
    for (size_t cutAt = 0; cutAt < img.size(); ++cutAt)
        if (cutAt != SaveToStream(t).size()) {
            EXPECT_NE(CheckTableImage(std::span(img).first(cutAt)), "") << "cut at " << cutAt;
        }
}

}  // namespace
}  // namespace clx
