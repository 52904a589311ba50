// Every writer of the program on a disk that fills up half-way: the old file stays as it was,
// no temporary file is left, and the caller hears which file failed and why.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>

#include "clx_runner.h"
#include "files/options.h"
#include "plans/plan_engine.h"
#include "plans/plan_file.h"
#include "platform/fileio.h"
#include "platform/ini.h"

namespace clx::cli {
namespace {

namespace fs = std::filesystem;
using namespace test_support;

const std::string kDemo = std::string(CLX_BUILD_ROOT) + "/Bin/Rsc/Eng/demo.cxz";

std::string Contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The disk is full after the first few bytes of whatever is written next.
class DiskFull {
public:
    DiskFull() { SetWriteFault(ENOSPC, 100); }
    ~DiskFull() { SetWriteFault(0); }
};

struct Outcome {
    bool failed = false;
    std::string message;
};

Outcome Of(const ClxOutcome& o) { return {o.code != 0, o.err}; }

template <class F>
Outcome Calling(F call) {
    try {
        call();
        return {};
    } catch (const std::exception& e) {
        return {true, e.what()};
    }
}

TEST(Writers, AFullDiskKeepsTheOldFileAndSaysWhichAndWhy) {
    const fs::path dir = fs::temp_directory_path() / ("clx_writers_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string doc = (dir / "matter.cxz").string();
    fs::copy_file(kDemo, doc);
    const std::string letter = (dir / "letter.rtf").string();
    std::ofstream(letter) << "{\\rtf1\\ansi Dear %AltClient%}";

    struct Writer {
        std::string name;
        std::string target;   // its old content is what the test checks afterwards
        std::function<Outcome(const std::string& target)> write;
    };
    const auto clx = [](std::vector<std::string> args) {
        return [args](const std::string& target) mutable {
            for (auto& a : args)
                if (a == "OUT") a = target;
            return Of(RunClx(args));
        };
    };
    const std::vector<Writer> writers = {
        {"PDF report", "report.pdf", clx({"report", doc, "--sheet", "repeat", "--pdf", "OUT"})},
        {"CSV", "rows.csv", clx({"export", doc, "--sheet", "interval", "--csv", "OUT"})},
        {"web page", "rows.html", clx({"export", doc, "--sheet", "interval", "--html", "OUT"})},
        {"SYLK", "rows.slk", clx({"export", doc, "--sheet", "interval", "--sylk", "OUT"})},
        {"tab-separated text", "rows.txt", clx({"export", doc, "--sheet", "interval", "--tsv", "OUT"})},
        {"calendar", "dates.ics", clx({"export", doc, "--sheet", "repeat", "--ics", "OUT"})},
        {"RTF merge", "merged.rtf", clx({"merge", letter, "OUT", "--alt", "Client=Smith"})},
        {"skip-date file", "weekends.skx", clx({"skip", "new", "OUT", "--skip-weekdays", "sat,sun", "--force"})},
        {"document", doc, [](const std::string& target) { return Of(RunClx({"set", target, "edcalcmethod=2"})); }},
        {"options file", "options.dcz",
         [](const std::string& target) {
             return Calling([&] {
                 Options options;
                 SaveOptions(options, target);
             });
         }},
        {"plan file", "plans.cpz",
         [](const std::string& target) {
             return Calling([&] {
                 TPln plans;
                 WritePlanFile(plans, target);
             });
         }},
        {"settings", "CLX.INI",
         [](const std::string& target) {
             return Calling([&] {
                 IniFile ini(target);
                 ini.WriteString("Settings", "IniLastFile", std::string(400, 'x'));
                 ini.Save();
             });
         }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const fs::path target = fs::path(w.target).is_absolute() ? fs::path(w.target) : dir / w.target;
        if (!fs::exists(target)) std::ofstream(target) << "[Old]\nkept=1\n";
        const std::string before = Contents(target);
        Outcome o;
        {
            DiskFull full;
            o = w.write(target.string());
        }
        EXPECT_TRUE(o.failed);
        EXPECT_NE(o.message.find(target.stem().string()), std::string::npos) << o.message;
        EXPECT_NE(o.message.find(std::strerror(ENOSPC)), std::string::npos) << o.message;
        EXPECT_EQ(o.message.find("Success"), std::string::npos) << o.message;
        EXPECT_EQ(Contents(target), before);
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_FALSE(IsTemporaryWriteName(e.path().filename().string())) << e.path();

        // With room on the disk the same call writes the file.
        const Outcome ok = w.write(target.string());
        EXPECT_FALSE(ok.failed) << ok.message;
        EXPECT_NE(Contents(target), before);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace clx::cli
