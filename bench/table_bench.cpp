// Sorted tables and whole-sheet calculations as the number of rows grows. Each size runs in the
// same process, so growth reads straight off the numbers (1 250 -> 20 000 is x16 rows; n log n
// is about x22); the full std::stable_sort of the same rows is the plain reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/document_session.h"
#include "bench_sets.h"
#include "files/docheader.h"
#include "platform/memtable.h"

namespace clx {
namespace {

namespace fs = std::filesystem;
using bench::LoadTable;

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : {1250, 2500, 5000, 10000, 20000}) b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

// A sorted table of n rows with random keys: Key (float, the sort field), Name.
void FillKeyed(MemTable& t, int n, std::mt19937& rng) {
    t.AddField("Key", FieldType::Float);
    t.AddField("Name", FieldType::String, 20);
    t.SetSortField("Key");
    std::uniform_int_distribution<int> key(0, 1000000);
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < n; ++i) rows.push_back({Value{double(key(rng))}, Value{"row " + std::to_string(i)}});
    t.LoadRows(std::move(rows));
}

// One row found by its id, edited to a new key and posted (it moves in the order).
void BM_PostEditedRow(benchmark::State& state) {
    std::mt19937 rng(7);
    MemTable t("taKey");
    FillKeyed(t, int(state.range(0)), rng);
    const std::vector<uint64_t> ids = VisibleRowIds(t);
    std::uniform_int_distribution<size_t> pick(0, ids.size() - 1);
    std::uniform_int_distribution<int> key(0, 1000000);
    for (auto _ : state) {
        t.GotoRecordId(ids[pick(rng)]);
        t.Edit();
        t.FieldByName("Key").SetFloat(key(rng));
        t.Post();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PostEditedRow)->Apply(Sizes)->Unit(benchmark::kMicrosecond)->Complexity();

// The reference: a full stable sort of the same number of rows (what one re-sort costs).
void BM_StableSortRows(benchmark::State& state) {
    struct Row { double key; std::string name; };
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> key(0, 1000000);
    std::vector<std::unique_ptr<Row>> rows;
    for (int i = 0; i < state.range(0); ++i) rows.push_back(std::make_unique<Row>(Row{double(key(rng)), {}}));
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a->key < b->key; });
    for (auto _ : state) {
        rows[size_t(key(rng)) % rows.size()]->key = key(rng);
        std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a->key < b->key; });
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StableSortRows)->Apply(Sizes)->Unit(benchmark::kMicrosecond)->Complexity();

// A session in a scratch folder, today fixed.
class Scratch {
public:
    Scratch() : root_(fs::temp_directory_path() / ("clx_bench_" + std::to_string(::getpid()))) {
        fs::create_directories(root_ / "Bin" / "Rsc" / "Eng");
        fs::create_directories(root_ / "Data");
        config_ = std::make_unique<Config>((root_ / "Bin" / "clx").string(), Locale::Default());
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::unique_ptr<DocumentSession> Session() {
        auto s = std::make_unique<DocumentSession>(*config_, nullptr);
        s->SetToday([] { return EncodeDate(2024, 7, 1); });
        return s;
    }
private:
    fs::path root_;
    std::unique_ptr<Config> config_;
};

// Chronology events spread over 30 years, some with a time of day and a zone, several per day.
void FillChronology(DocumentSession& s, int n) {
    SetHeaderText(s.Doc().header, "cbUseTime", "1");
    SetHeaderText(s.Doc().header, "cbZone", "1");
    MemTable& zones = s.Doc().Table("taZon");
    LoadTable(zones, 2, [](int i, auto set) {
        set("Location", Value{std::string(i ? "Sydney" : "London")});
        set("Adj", Value{std::string(i ? "+10:00" : "-01:00")});
        set("iZone", Value{int64_t{i + 1}});
    });
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> day(0, 30 * 365), hour(0, 23), zone(0, 2);
    const TDateTime base = EncodeDate(1995, 1, 1);
    LoadTable(s.Doc().Table("taChr"), n, [&](int i, auto set) {
        set("Date", Value{base + day(rng)});
        if (i % 3) set("Time", Value{std::to_string(10 + hour(rng) % 10) + ":30"});
        set("Name", Value{"Event " + std::to_string(i)});
        set("iFormat", Value{int64_t{-10}});
        set("iZone", Value{int64_t{zone(rng)}});
        set("Format", Value{std::string("dd/mm/yyyy")});
        set("Print", Value{true});
        for (const char* f : {"pBold", "pItalic", "pUnderline", "pStrikeout", "Approx", "Red"}) set(f, Value{false});
    });
}

// "clx recalc" of a document whose chronology holds n events.
void BM_RecalcChronology(benchmark::State& state) {
    Scratch scratch;
    auto s = scratch.Session();
    FillChronology(*s, int(state.range(0)));
    s->RecalculateAll();   // the first pass may move rows into place
    for (auto _ : state) s->RecalculateAll();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RecalcChronology)->Apply(Sizes)->Complexity();

void BM_ShowChronology(benchmark::State& state) {
    Scratch scratch;
    auto s = scratch.Session();
    FillChronology(*s, int(state.range(0)));
    s->ShowResultPage(SheetKind::Chronology);
    for (auto _ : state) s->ShowResultPage(SheetKind::Chronology);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ShowChronology)->Apply(Sizes)->Complexity();

// n parties, each holding part of the period.
void BM_ShowProRata(benchmark::State& state) {
    Scratch scratch;
    auto s = scratch.Session();
    SetHeaderText(s->Doc().header, "edProAmt", "1000000");
    SetHeaderText(s->Doc().header, "edProDFrom", "2004-01-01");
    SetHeaderText(s->Doc().header, "edProDTo", "2004-12-31");
    SetHeaderText(s->Doc().header, "cbProIncludeFirst", "1");
    SetHeaderText(s->Doc().header, "cbProIncludeLast", "1");
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> day(0, 360), len(1, 200), weight(1, 3);
    const TDateTime base = EncodeDate(2004, 1, 1);
    LoadTable(s->Doc().Table("taPro"), int(state.range(0)), [&](int i, auto set) {
        const int from = day(rng);
        set("Name", Value{"Party " + std::to_string(i)});
        set("DFrom", Value{base + from});
        set("DTo", Value{base + from + len(rng)});
        set("Weight", Value{int64_t{weight(rng)}});
        set("Rem", Value{false});
    });
    for (auto _ : state) s->ShowResultPage(SheetKind::ProRata);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ShowProRata)->Apply(Sizes)->Complexity();

// n payments of a repeated series.
void BM_ShowRepeat(benchmark::State& state) {
    Scratch scratch;
    auto s = scratch.Session();
    const TDateTime base = EncodeDate(2000, 1, 1);
    LoadTable(s->Doc().Table("taRcr"), int(state.range(0)), [&](int i, auto set) {
        set("Date", Value{base + (i * 7) % 9000});
        set("Comments", Value{"Payment " + std::to_string(i)});
        set("Amount", Value{-250.5});
        set("Series", Value{int64_t{1 + i % 4}});
        set("No", Value{int64_t{i + 1}});
    });
    for (auto _ : state) s->ShowResultPage(SheetKind::Repeat);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ShowRepeat)->Apply(Sizes)->Complexity();

// The other sheets' result pages with n rows each.
void BM_ShowMultiple(benchmark::State& state) {
    Scratch scratch;
    auto s = scratch.Session();
    const TDateTime base = EncodeDate(1990, 1, 1);
    LoadTable(s->Doc().Table("taMin"), int(state.range(0)), [&](int i, auto set) {
        set("Date", Value{base + i * 3});
        set("Event", Value{"Day " + std::to_string(i)});
    });
    for (auto _ : state) s->ShowResultPage(SheetKind::Multiple);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ShowMultiple)->Apply(Sizes)->Complexity();

void BM_ShowBirthdays(benchmark::State& state) {
    Scratch scratch;
    auto s = scratch.Session();
    const TDateTime base = EncodeDate(1930, 1, 1);
    LoadTable(s->Doc().Table("taSta"), int(state.range(0)), [&](int i, auto set) {
        set("Name", Value{"Person " + std::to_string(i)});
        set("DOB", Value{base + (i * 37) % 30000});
    });
    for (auto _ : state) s->ShowResultPage(SheetKind::Birthdays);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ShowBirthdays)->Apply(Sizes)->Complexity();

void BM_ShowInterval(benchmark::State& state) {
    Scratch scratch;
    auto s = scratch.Session();
    const TDateTime base = EncodeDate(2000, 1, 1);
    LoadTable(s->Doc().Table("taOne"), int(state.range(0)), [&](int i, auto set) {
        set("DFrom", Value{base + i % 5000});
        set("DTo", Value{base + i % 5000 + 400});
        set("IncludeFirst", Value{true});
        set("IncludeLast", Value{false});
        set("Description", Value{"Span " + std::to_string(i)});
        set("Order", Value{int64_t{i}});
    });
    for (auto _ : state) s->ShowResultPage(SheetKind::Interval);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ShowInterval)->Apply(Sizes)->Complexity();

void BM_ShowMath(benchmark::State& state) {
    Scratch scratch;
    auto s = scratch.Session();
    const TDateTime base = EncodeDate(2000, 1, 31);
    LoadTable(s->Doc().Table("taMth"), int(state.range(0)), [&](int i, auto set) {
        set("DFrom", Value{base + i % 5000});
        set("Days", Value{int64_t{i % 40}});
        set("Months", Value{int64_t{i % 13}});
        set("Years", Value{int64_t{0}});
        set("Description", Value{"Step " + std::to_string(i)});
    });
    for (auto _ : state) s->ShowResultPage(SheetKind::Math);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ShowMath)->Apply(Sizes)->Complexity();

}  // namespace
}  // namespace clx

BENCHMARK_MAIN();
