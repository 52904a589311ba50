#pragma once
// The sheets' printed reports: each builder defines its columns, chooses them from the print
// layout and the data, and prints the merged title, the header row and the rows (and totals,
// legend or footnotes) through the table printer.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/docheader.h"
#include "output/report_table.h"
#include "platform/locale.h"
#include "platform/richtext.h"
#include "sheets/money.h"
#include "sheets/multiple_sheet.h"

namespace clx {

class MemTable;
class TokenProvider;

// What every report takes from the document and the window.
struct ReportSettings {
    DocumentHeader header;         // the print layout and the sheets' settings
    uint32_t options = 0;          // the report options word
    ReportPageSetup page;
    RichText title;                // merged
    Locale locale;
    std::string dateFormat = "dd/mm/yyyy";   // the program's date display format
};

// Options word and page set-up from the header; the sheet's report heading merged by a title
// engine with the given provider ("%" delimiters; unknown tokens are removed).
ReportSettings PrepareReport(const DocumentHeader& header, const RichText& heading,
                             TokenProvider* provider, const Locale& locale, std::string dateFormat,
                             bool chronology = false, std::function<TDateTime()> clock = {});

class SheetReport {
public:
    explicit SheetReport(ReportSettings settings);
    virtual ~SheetReport();
    SheetReport(const SheetReport&) = delete;
    SheetReport& operator=(const SheetReport&) = delete;

    // Lays the whole report out on the canvas, which is on its first page.
    void Print(ReportCanvas& canvas);
    // The column selection of the main table ("0;1;2").
    virtual std::string Selection() const = 0;
    // The page set-up, options and merged title the report prints with.
    const ReportSettings& Settings() const { return settings_; }

protected:
    virtual void Define(TRpb& rpb) = 0;
    virtual void Body(TRpb& rpb) = 0;
    // Selects columns with the layout's fonts, prints title and header, then count body rows
    // (banded when the options say so).
    void PrintTable(TRpb& rpb, const std::string& selection, int count, CellProvider cells);
    void SelectTable(TRpb& rpb, const std::string& selection, CellProvider cells,
                     const TFontSet* body = nullptr);
    int Band(int index) const { return (settings_.options & rpo::Banding) && index % 2 == 1 ? 10 : 0; }
    std::string DateText(TDateTime date) const;

    ReportSettings settings_;
};

// Interval sheet (taOne) and Multiple sheet (taMul, with the dates taMin for the legend).
class TrpOne : public SheetReport {
public:
    enum class Mode { Interval, Multiple };
    TrpOne(ReportSettings settings, const MemTable& table, Mode mode);
    // Multiple mode: the grid's footer (the totals row) and the dates (the legend).
    void SetMultiple(const MultipleFooter& footer, const MemTable* dates);
    std::string Selection() const override;
    bool AmountWanted() const;
    bool LegendWanted() const;
    // Multiple mode: a span has a description (from the dates it runs between).
    bool DescriptionWanted() const;
    // Multiple mode with spans: the line under the totals that says how the days were counted.
    std::string CountingNote() const;

protected:
    void Define(TRpb& rpb) override;
    void Body(TRpb& rpb) override;

private:
    const MemTable& table_;
    Mode mode_;
    MultipleFooter footer_;
    const MemTable* dates_ = nullptr;
};

// Math sheet (taMth).
class TrpMth : public SheetReport {
public:
    TrpMth(ReportSettings settings, const MemTable& table);
    std::string Selection() const override { return "0;1;2;3;5;4"; }

protected:
    void Define(TRpb& rpb) override;
    void Body(TRpb& rpb) override;

private:
    const MemTable& table_;
};

// Repeat sheet (taRcr); amounts in the sheet's money format.
class TrpRcr : public SheetReport {
public:
    TrpRcr(ReportSettings settings, const MemTable& table, MoneyFormat money);
    std::string Selection() const override;

protected:
    void Define(TRpb& rpb) override;
    void Body(TRpb& rpb) override;

private:
    const MemTable& table_;
    MoneyFormat money_;
};

// Pro-rata sheet (taPro); the columns are the layout's pro-rata column set.
class TrpPro : public SheetReport {
public:
    TrpPro(ReportSettings settings, const MemTable& table, MoneyFormat money);
    std::string Selection() const override;

protected:
    void Define(TRpb& rpb) override;
    void Body(TRpb& rpb) override;

private:
    const MemTable& table_;
    MoneyFormat money_;
};

// Birthdays sheet (taSta).
class TrpSta : public SheetReport {
public:
    TrpSta(ReportSettings settings, const MemTable& table);
    std::string Selection() const override;

protected:
    void Define(TRpb& rpb) override;
    void Body(TRpb& rpb) override;

private:
    const MemTable& table_;
};

// Plan sheet: the plan dates (fields Date, Step, Who) in table order, and each step's Rule
// when any step cites one.
class TrpPln : public SheetReport {
public:
    TrpPln(ReportSettings settings, const MemTable& planDates);
    std::string Selection() const override;

protected:
    void Define(TRpb& rpb) override;
    void Body(TRpb& rpb) override;

private:
    const MemTable& table_;
};

// The chronology's sheet-specific texts of a row (visible row index of taChr). Any left empty
// reads the stored field: date DateString, time Time, zone caAdj, standard time LocalDateTime
// in the report's date format and "hh:nn"; age is then blank.
struct ChronologyTexts {
    std::function<std::string(int row)> date;          // the entry's date in its own format
    std::function<std::string(int row)> age;           // blank without a date of birth
    std::function<std::string(int row)> time;          // blank when zero
    std::function<std::string(int row)> standardTime;
    std::function<std::string(int row)> zone;
    std::function<void()> prepareColumns;              // fills DayNumber, Ago and TimeDiff
};

// Chronology sheet (taChr): only rows whose Print is set; per-row styles and red text; the
// footnotes table.
class TrpChr : public SheetReport {
public:
    TrpChr(ReportSettings settings, const MemTable& table, ChronologyTexts texts = {});
    std::string Selection() const override;
    bool FootnotesWanted() const;

protected:
    void Define(TRpb& rpb) override;
    void Body(TRpb& rpb) override;

private:
    std::vector<int> PrintedRows() const;
    const MemTable& table_;
    ChronologyTexts texts_;
};

}  // namespace clx
