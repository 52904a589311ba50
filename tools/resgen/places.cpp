// resgen places PLACES.tsv PLACELNK.json OUTPUT.dat OUTPUT.rtf: the standard places (pll.dat),
// one bare table stream of taPll from the tab-separated source scripts/gen_places.py writes
// (lines starting "#" are notes; then the heading "Place Longitude Latitude Offset Zone" and one
// place a line, the offset as "+5:30", the zone empty for one the program does not know), and the "World Coordinates" page (placelnk.rtf) from a
// rich text document {"comment": "...", "paragraphs": [...]}.
#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/places.h"
#include "files/tablestream.h"
#include "platform/memtable.h"
#include "platform/time_zone.h"
#include "resgen.h"

namespace clx::resgen {

namespace {

// The heading must match exactly, with single tabs and this capitalisation.
constexpr std::string_view kHeading = "Place\tLongitude\tLatitude\tOffset\tZone";

// getline drops an empty last cell, so a trailing tab adds one back: "A\tB\t" gives three cells,
// as does "A\t\tB".
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t')) out.push_back(cell);
    if (!line.empty() && line.back() == '\t') out.emplace_back();
    return out;
}

// "+5:30" or "-10:00" as sign, hours and minutes.
void ReadOffset(const std::string& text, int& sign, int& hours, int& mins, const std::string& where) {
    unsigned h = 0, m = 0;
    char s = 0, colon = 0, rest = 0;
    // Exactly four conversions must succeed: "+5:30" fills s, h, colon and m; "+5:30x" also fills
    // rest and is rejected, and "5:30" fails on the missing sign. Hours above 14 and minutes above
    // 59 are refused.
    if (std::sscanf(text.c_str(), "%c%u%c%u%c", &s, &h, &colon, &m, &rest) != 4 || (s != '+' && s != '-') ||
        colon != ':' || h > 14 || m > 59)
        throw SourceError(fmt::format("{}: the offset \"{}\" is not written +H:MM or -H:MM", where, text));
    sign = s == '-' ? -1 : 1;
    hours = static_cast<int>(h);
    mins = static_cast<int>(m);
}

// Reads the source line by line into a fresh taPll table and writes its stream image; the first
// bad line stops the run with file:line in the message.
void WritePlaces(const std::string& source, const std::string& target) {
    std::ifstream in(source, std::ios::binary);
    if (!in) throw SourceError(source + ": cannot be read");
    MemTable t("taPll");
    DefinePlaceFields(t);
    std::string line;
    int number = 0;
    bool heading = false;
    while (std::getline(in, line)) {
        // Counted before blanks and notes are skipped, so the reported number is the line's place
        // in the file.
        ++number;
        // Strips the CR of CRLF files so neither the heading comparison nor the last cell carries
        // it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::string where = fmt::format("{}:{}", source, number);
        // The first line that is neither blank nor a note must be the heading.
        if (!heading) {
            if (line != kHeading) throw SourceError(fmt::format("{}: the heading \"{}\" is expected", where, kHeading));
            heading = true;
            continue;
        }
        const std::vector<std::string> cells = Split(line);
        if (cells.size() != 5) throw SourceError(fmt::format("{}: 5 cells are expected, not {}", where, cells.size()));
        int sign = 1, hours = 0, mins = 0;
        ReadOffset(cells[3], sign, hours, mins, where);
        // All checks run before Append, so a rejected line never leaves a pending record; only the
        // first problem is reported.
        const std::vector<std::string> problems = PlaceRowProblems(cells[1], cells[2], sign, hours, mins, cells[4]);
        if (!problems.empty()) throw SourceError(fmt::format("{}: {}", where, problems.front()));
        if (cells[0].empty()) throw SourceError(where + ": a place needs a name");
        t.Append();
        try {
            SetText(t, "Place", cells[0], where);
            SetText(t, "Long", cells[1], where);
            SetText(t, "Lat", cells[2], where);
            t.FieldByName("PlusMinus").SetInteger(sign);
            t.FieldByName("Hours").SetInteger(hours);
            t.FieldByName("Mins").SetInteger(mins);
            // An empty zone leaves the field unset.
            if (!cells[4].empty()) SetText(t, std::string(kPlaceZoneField).c_str(), cells[4], where);
            t.Post();
        } catch (...) {
            t.Cancel();
            throw;
        }
    }
    // Also fails when the file held only notes, or a heading with no places under it.
    if (!heading || t.RecordCount() == 0) throw SourceError(source + ": no places");
    t.First();
    WriteOutput(target, SaveToStream(t));
}

}  // namespace

// Arguments are positional: the TSV, the JSON, then the .dat and .rtf outputs. The .dat is written
// before the JSON is read, so a bad JSON still leaves the places file written.
int RunPlaces(const Args& args) {
    if (args.size() != 4) throw SourceError("usage: resgen places PLACES.tsv PLACELNK.json OUTPUT.dat OUTPUT.rtf");
    try {
        WritePlaces(args[0], args[2]);
    } catch (const TableError& e) {
        throw SourceError(args[0] + ": " + e.what());
    }
    const Json links = ReadJson(args[1]);
    try {
        CheckKeys(links, {"comment", "paragraphs"}, args[1]);
        const std::string rtf = RtfFromParagraphs(links.at("paragraphs"), args[1]);
        // The RTF text is written as its bytes, with no terminator.
        WriteOutput(args[3], std::span(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size()));
    } catch (const Json::exception& e) {
        throw SourceError(args[1] + ": " + e.what());
    }
    return 0;
}

}  // namespace clx::resgen
