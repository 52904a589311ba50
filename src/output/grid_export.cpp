#include "output/grid_export.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

#include "output/delimited.h"
#include "platform/fileio.h"
#include "sheets/grid_text.h"
#include "sheets/money.h"

namespace clx {

namespace {

constexpr std::string_view kBand = "#F0FBFF";   // the grids' colour of every second row

ExportCellKind KindOf(const GridColumn& c, FieldType t) {
    if (c.checkBox) return ExportCellKind::Check;
    if (!c.pickList.empty()) return ExportCellKind::Text;
    switch (t) {
    case FieldType::Date: return ExportCellKind::Date;
    case FieldType::DateTime: return ExportCellKind::DateTime;
    case FieldType::Time: return ExportCellKind::Time;
    default: return IsNumberFieldType(t) ? ExportCellKind::Number : ExportCellKind::Text;
    }
}

bool LowerStarts(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// The address a word stands for, or empty: web addresses, "www." names and e-mail addresses.
std::string LinkTarget(std::string_view word) {
    if (LowerStarts(word, "http://") || LowerStarts(word, "https://") || LowerStarts(word, "mailto:") ||
        LowerStarts(word, "ftp://"))
        return word.size() > 8 ? std::string(word) : std::string();
    if (LowerStarts(word, "www.") && word.size() > 6) return "http://" + std::string(word);
    const size_t at = word.find('@');
    if (at != std::string_view::npos && at > 0 && word.find('/') == std::string_view::npos) {
        const size_t dot = word.find('.', at + 2);
        if (dot != std::string_view::npos && dot + 1 < word.size() && word.find('@', at + 1) == std::string_view::npos)
            return "mailto:" + std::string(word);
    }
    return {};
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Cell text as HTML: escaped, line breaks as <br>, addresses as links when asked.
void AppendCellHtml(std::string& out, std::string_view text, bool links) {
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "<br>";
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        if (IsBlank(c) || !links) {
            size_t j = i;
            while (j < text.size() && text[j] != '\r' && text[j] != '\n' && (links ? IsBlank(text[j]) : true)) ++j;
            out += HtmlEscape(text.substr(i, j - i));
            i = j;
            continue;
        }
        size_t j = i;
        while (j < text.size() && !IsBlank(text[j])) ++j;
        std::string_view word = text.substr(i, j - i);
        // Punctuation around an address belongs to the sentence.
        size_t lead = 0;
        while (lead < word.size() && std::string_view("(<\"'[").find(word[lead]) != std::string_view::npos) ++lead;
        size_t end = word.size();
        while (end > lead && std::string_view(".,;:!?)>\"']").find(word[end - 1]) != std::string_view::npos) --end;
        const std::string_view core = word.substr(lead, end - lead);
        const std::string target = LinkTarget(core);
        if (target.empty()) {
            out += HtmlEscape(word);
        } else {
            out += HtmlEscape(word.substr(0, lead));
            out += "<a href=\"";
            out += HtmlEscape(target);
            out += "\">";
            out += HtmlEscape(core);
            out += "</a>";
            out += HtmlEscape(word.substr(end));
        }
        i = j;
    }
}

void AppendTable(std::string& out, const ExportGrid& g, bool inlineStyles) {
    out += inlineStyles ? "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" style=\"border-collapse:collapse\">\n"
                        : "<table>\n";
    out += "<thead><tr>";
    for (const ExportColumn& c : g.columns) {
        out += "<th>";
        out += HtmlEscape(ExportTitleLine(c.title, "\x01"));
        out += "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";
    // The title's line break was kept as a marker through the escaping.
    for (size_t p = 0; (p = out.find('\x01', p)) != std::string::npos;) out.replace(p, 1, "<br>");
    const size_t rows = g.RowCount();
    for (size_t r = 0; r < rows; ++r) {
        const bool band = r % 2 == 1;
        if (!band) out += "<tr>";
        else if (inlineStyles) out += "<tr style=\"background-color:" + std::string(kBand) + "\">";
        else out += "<tr class=\"band\">";
        for (size_t c = 0; c < g.columns.size(); ++c) {
            const ExportColumn& col = g.columns[c];
            const bool right = col.rightAligned;
            const bool centre = col.kind == ExportCellKind::Check;
            if (right) out += inlineStyles ? "<td style=\"text-align:right\">" : "<td class=\"n\">";
            else if (centre) out += inlineStyles ? "<td style=\"text-align:center\">" : "<td class=\"c\">";
            else out += "<td>";
            AppendCellHtml(out, g.Cell(r, c).text, g.links);
            out += "</td>";
        }
        out += "</tr>\n";
    }
    out += "</tbody>\n";
    if (g.totals.size() == g.columns.size() && !g.totals.empty()) {
        out += "<tfoot><tr>";
        for (size_t c = 0; c < g.columns.size(); ++c) {
            const bool right = g.columns[c].rightAligned;
            if (inlineStyles) out += right ? "<th style=\"text-align:right\">" : "<th style=\"text-align:left\">";
            else out += right ? "<th class=\"n\">" : "<th>";
            AppendCellHtml(out, g.totals[c].text, false);
            out += "</th>";
        }
        out += "</tr></tfoot>\n";
    }
    out += "</table>\n";
}

// ---- spreadsheet formats ----------------------------------------------------------------

void AppendQuoted(std::string& out, std::string_view text) {
    if (text.empty()) return;
    out += '"';
    for (char c : text)
        if (c != '"') out += c;
    out += '"';
}

std::vector<std::string> Sections(std::string_view pattern) {
    std::vector<std::string> out(1);
    char quote = 0;
    for (char c : pattern) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

std::string NumberSection(std::string_view s) {
    std::string out;
    bool grouping = false, point = false;
    int intPlaceholders = 0;
    size_t firstPlaceholder = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            const size_t close = s.find(c, i + 1);
            const size_t end = close == std::string_view::npos ? s.size() : close;
            AppendQuoted(out, s.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '0' || c == '#') {
            if (!point) {
                if (firstPlaceholder == std::string::npos) firstPlaceholder = out.size();
                ++intPlaceholders;
            }
            out += c;
        } else if (c == '.' && !point) {
            point = true;
            out += '.';
        } else if (c == ',') {
            if (!point) grouping = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
            out += 'E';
            out += s[++i];
        } else if (c == ' ' || c == '-' || c == '(' || c == ')') {
            out += c;
        } else {
            AppendQuoted(out, std::string_view(&c, 1));   // "%" and the rest are plain text
        }
    }
    if (grouping && firstPlaceholder != std::string::npos) {
        if (intPlaceholders >= 2) out.insert(firstPlaceholder + 1, ",");
        else out.insert(firstPlaceholder, "#,##");
    }
    return out;
}

void AppendDatePattern(std::string& out, std::string_view p, const Locale& loc, int depth);

void AppendSeparator(std::string& out, char sep, char plain) {
    if (sep == plain) out += plain;
    else AppendQuoted(out, std::string_view(&sep, 1));
}

void AppendDatePattern(std::string& out, std::string_view p, const Locale& loc, int depth) {
    auto expand = [&](std::string_view inner) {
        if (depth < 3) AppendDatePattern(out, inner, loc, depth + 1);
    };
    for (size_t i = 0; i < p.size();) {
        const char c = p[i];
        const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == '"' || c == '\'') {
            const size_t close = p.find(c, i + 1);
            const size_t end = close == std::string_view::npos ? p.size() : close;
            AppendQuoted(out, p.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (LowerStarts(p.substr(i), "am/pm")) { out += "AM/PM"; i += 5; continue; }
        if (LowerStarts(p.substr(i), "a/p")) { out += "A/P"; i += 3; continue; }
        if (LowerStarts(p.substr(i), "ampm")) { out += "AM/PM"; i += 4; continue; }
        size_t run = 1;
        while (i + run < p.size() && std::tolower(static_cast<unsigned char>(p[i + run])) == l) ++run;
        switch (l) {
        case 'd':
            if (run <= 4) out += std::string(run, 'd');
            else expand(run == 5 ? loc.shortDateFormat : loc.longDateFormat);
            break;
        case 'm': out += std::string(std::min<size_t>(run, 4), 'm'); break;
        case 'y': out += run <= 2 ? "yy" : "yyyy"; break;
        case 'h': out += run == 1 ? "h" : "hh"; break;
        case 'n': out += run == 1 ? "m" : "mm"; break;
        case 's': out += run == 1 ? "s" : "ss"; break;
        case 'z': break;   // milliseconds: not shown by spreadsheets' date formats
        case 't':
            expand(run == 1 ? loc.shortTimeFormat : loc.timeFormat);
            break;
        case 'c':
            expand(loc.shortDateFormat);
            out += ' ';
            expand(loc.timeFormat);
            break;
        case '/':
            for (size_t k = 0; k < run; ++k) AppendSeparator(out, loc.dateSeparator, '/');
            break;
        case ':':
            for (size_t k = 0; k < run; ++k) AppendSeparator(out, loc.timeSeparator, ':');
            break;
        case ' ': case '-': out += std::string(run, c); break;
        default: AppendQuoted(out, p.substr(i, run)); break;
        }
        i += run;
    }
}

std::string NumberText(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// SYLK text: ";" doubled, line breaks as the format's escape for a line feed, tabs kept, other
// control characters as blanks. Left in UTF-8, which is what spreadsheets on this desktop read.
std::string SylkString(std::string_view text) {
    std::string s;
    s.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ';') s += ";;";
        else if (c == '\r' || c == '\n') {
            s += "\x1b :";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') s += ' ';
        else s += c;
    }
    return s;
}

// A text cell's value; typed text that a spreadsheet would take for a formula gets a leading
// "'" so that it shows as the text it is.
std::string SylkTextCell(std::string_view text, bool typedText) {
    return (typedText && LooksLikeFormula(text) ? "'" : "") + SylkString(text);
}

// Pasted into a spreadsheet, typed text that looks like a formula would run as one: it gets the
// same leading "'" as in the exported files.
std::string TsvCell(std::string_view text, bool typedText) {
    std::string s = typedText && LooksLikeFormula(text) ? "'" : "";
    s += text;
    for (char& c : s)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return s;
}

void WriteText(const std::filesystem::path& fileName, const std::string& text) {
    WriteFileAtomic(fileName, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace

ExportGrid CollectExportGrid(const MemTable& table, const std::vector<GridColumn>& columns, const Locale& loc) {
    ExportGrid g;
    g.locale = loc;
    std::vector<const GridColumn*> shown;
    std::vector<int> fields;
    for (const GridColumn& c : columns) {
        if (!c.visible) continue;
        const int f = table.FieldIndex(c.field);
        const FieldType t = f < 0 ? FieldType::String : table.Fields()[static_cast<size_t>(f)].type;
        ExportColumn e;
        e.title = c.title;
        e.kind = KindOf(c, t);
        e.displayFormat = c.displayFormat;
        e.currency = t == FieldType::Currency && c.displayFormat.empty();
        e.rightAligned = e.kind == ExportCellKind::Number;
        e.typed = e.kind == ExportCellKind::Text && (t == FieldType::String || t == FieldType::Memo) &&
                  (f < 0 || table.Fields()[static_cast<size_t>(f)].kind == FieldKind::Data);
        g.columns.push_back(std::move(e));
        shown.push_back(&c);
        fields.push_back(f);
    }
    const int rows = table.RecordCount();
    g.cells.reserve(static_cast<size_t>(rows) * shown.size());
    for (int r = 0; r < rows; ++r) {
        const std::vector<Value>& values = table.RowValues(r);
        for (size_t c = 0; c < shown.size(); ++c) {
            ExportCell cell;
            if (fields[c] < 0) {
                g.cells.push_back(std::move(cell));
                continue;
            }
            const FieldDef& def = table.Fields()[static_cast<size_t>(fields[c])];
            cell = ExportValueCell(*shown[c], def.type, values[static_cast<size_t>(fields[c])], loc);
            g.cells.push_back(std::move(cell));
        }
    }
    return g;
}

ExportCell ExportValueCell(const GridColumn& column, FieldType type, const Value& v, const Locale& loc) {
    ExportCell cell;
    const ExportCellKind kind = KindOf(column, type);
    if (kind == ExportCellKind::Check) {
        cell.text = GridCellChecked(v) ? "Yes" : "No";
        return cell;
    }
    cell.text = GridCellText(column, type, v, loc);
    if (kind != ExportCellKind::Text && !cell.text.empty()) {
        if (auto n = ValueNumber(v)) {
            cell.value = *n;
            cell.hasValue = true;
        }
    }
    return cell;
}

std::string ExportTitleLine(std::string_view title, std::string_view lineBreak) {
    std::string out;
    for (char c : title) {
        if (c == '~') out += lineBreak;
        else out += c;
    }
    return out;
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string WebPageText(const ExportGrid& g) {
    std::string out;
    out.reserve(256 + g.cells.size() * 24);
    out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    out += HtmlEscape(g.title);
    out += "</title>\n<style>\n"
           "body { font-family: Verdana, Arial, sans-serif; font-size: 10pt; }\n"
           "h1 { font-size: 12pt; }\n"
           "table { border-collapse: collapse; }\n"
           "th, td { border: 1px solid #C0C0C0; padding: 2px 6px; vertical-align: top; }\n"
           "th { background-color: #E0E0E0; font-weight: bold; text-align: center; }\n"
           "tr.band td { background-color: " + std::string(kBand) + "; }\n"
           "td.n { text-align: right; }\n"
           "td.c { text-align: center; }\n"
           "tfoot th { text-align: left; }\n"
           "tfoot th.n { text-align: right; }\n"
           "</style>\n</head>\n<body>\n";
    if (!g.title.empty()) {
        out += "<h1>";
        out += HtmlEscape(g.title);
        out += "</h1>\n";
    }
    AppendTable(out, g, false);
    out += "</body>\n</html>\n";
    return out;
}

std::string SpreadsheetNumberFormat(std::string_view pattern, const Locale&) {
    if (pattern.empty()) return "General";
    std::vector<std::string> sections = Sections(pattern);
    if (sections.size() > 3) sections.resize(3);
    std::string out;
    const std::string first = NumberSection(sections[0]);
    for (size_t i = 0; i < sections.size(); ++i) {
        if (i) out += ';';
        // An empty section shows like the first one in the grid; a spreadsheet would show nothing.
        out += i && sections[i].empty() ? first : NumberSection(sections[i]);
    }
    return out;
}

std::string SpreadsheetDateFormat(std::string_view pattern, const Locale& loc) {
    std::string out;
    AppendDatePattern(out, pattern, loc, 0);
    return out;
}

std::string SylkText(const ExportGrid& g) {
    // The formats, each once, in the order of the columns.
    std::vector<std::string> formats = {"General"};
    std::vector<size_t> columnFormat(g.columns.size(), 0);
    for (size_t c = 0; c < g.columns.size(); ++c) {
        const ExportColumn& col = g.columns[c];
        std::string f;
        switch (col.kind) {
        case ExportCellKind::Number:
            f = SpreadsheetNumberFormat(col.currency ? CurrencyPicture(g.locale) : col.displayFormat, g.locale);
            break;
        case ExportCellKind::Date:
            f = SpreadsheetDateFormat(col.displayFormat.empty() ? "ddddd" : col.displayFormat, g.locale);
            break;
        case ExportCellKind::DateTime:
            f = SpreadsheetDateFormat(col.displayFormat.empty() ? "c" : col.displayFormat, g.locale);
            break;
        case ExportCellKind::Time:
            f = SpreadsheetDateFormat(col.displayFormat.empty() ? "t" : col.displayFormat, g.locale);
            break;
        default: f = "General"; break;
        }
        auto it = std::find(formats.begin(), formats.end(), f);
        columnFormat[c] = static_cast<size_t>(it - formats.begin());
        if (it == formats.end()) formats.push_back(f);
    }

    std::string out;
    out.reserve(256 + g.cells.size() * 40);
    out += "ID;PCLX;N;E\r\n";
    for (const std::string& f : formats) {
        out += "P;P";
        out += SylkString(f);
        out += "\r\n";
    }
    for (size_t c = 0; c < g.columns.size(); ++c) {
        out += "F;W" + std::to_string(c + 1) + ' ' + std::to_string(c + 1) + ' ';
        out += std::to_string(std::max(8, std::min(80, static_cast<int>(g.columns[c].title.size()) + 2)));
        out += "\r\n";
    }
    const size_t rows = g.RowCount();
    const bool totals = !g.totals.empty() && g.totals.size() == g.columns.size();
    out += "B;Y" + std::to_string(rows + 1 + (totals ? 1 : 0)) + ";X" + std::to_string(g.columns.size()) + "\r\n";
    for (size_t c = 0; c < g.columns.size(); ++c) {
        out += "C;Y1;X" + std::to_string(c + 1) + ";K\"";
        out += SylkTextCell(ExportTitleLine(g.columns[c].title), true);
        out += "\"\r\n";
    }
    auto writeRow = [&](size_t y1, auto cellAt) {
        const std::string y = ";Y" + std::to_string(y1);
        for (size_t c = 0; c < g.columns.size(); ++c) {
            const ExportCell& cell = cellAt(c);
            if (cell.text.empty()) continue;
            const std::string x = ";X" + std::to_string(c + 1);
            const ExportCellKind kind = g.columns[c].kind;
            // Spreadsheets count days from 30 December 1899 as the program does, but the first
            // of them knows no dates before March 1900; earlier dates stay text.
            const bool dated = kind == ExportCellKind::Date || kind == ExportCellKind::DateTime;
            if (cell.hasValue && !(dated && cell.value < 61)) {
                out += "F;P" + std::to_string(columnFormat[c]) + ";FG0" + (kind == ExportCellKind::Number ? "R" : "G");
                out += y + x + "\r\n";
                out += "C" + y + x + ";K" + NumberText(cell.value) + "\r\n";
            } else {
                out += "C" + y + x + ";K\"";
                // Numbers, dates and texts the program made stay as written.
                out += SylkTextCell(cell.text, g.columns[c].typed);
                out += "\"\r\n";
            }
        }
    };
    for (size_t r = 0; r < rows; ++r) writeRow(r + 2, [&](size_t c) -> const ExportCell& { return g.Cell(r, c); });
    if (totals) writeRow(rows + 2, [&](size_t c) -> const ExportCell& { return g.totals[c]; });
    out += "E\r\n";
    return out;
}

ClipboardContent GridClipboard(const ExportGrid& g) {
    ClipboardContent cb;
    for (size_t c = 0; c < g.columns.size(); ++c) {
        if (c) cb.text += '\t';
        cb.text += TsvCell(ExportTitleLine(g.columns[c].title), true);
    }
    cb.text += '\n';
    const size_t rows = g.RowCount();
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < g.columns.size(); ++c) {
            if (c) cb.text += '\t';
            cb.text += TsvCell(g.Cell(r, c).text, g.columns[c].typed);
        }
        cb.text += '\n';
    }
    if (!g.totals.empty() && g.totals.size() == g.columns.size()) {
        for (size_t c = 0; c < g.columns.size(); ++c) {
            if (c) cb.text += '\t';
            cb.text += TsvCell(g.totals[c].text, g.columns[c].typed);
        }
        cb.text += '\n';
    }
    cb.html = "<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n";
    AppendTable(cb.html, g, true);
    cb.html += "</body>\n</html>\n";
    return cb;
}

void WriteWebPage(const ExportGrid& grid, const std::filesystem::path& fileName) {
    WriteText(fileName, WebPageText(grid));
}

void WriteSylk(const ExportGrid& grid, const std::filesystem::path& fileName) {
    WriteText(fileName, SylkText(grid));
}

}  // namespace clx
