/*
 * Checks an inflated document image section by section before anything loads it.
 * CheckDocumentImage walks kDocumentSections in order and expects each heading where the previous
 * section's length points. When a heading is not there, it scans the image once for plain headings
 * and goes on from the first one that matches. It then checks each payload by its kind: rich text
 * with CheckRtfBytes, tables with CheckTableImage, and raw sections repaired in place by
 * RepairDocumentHeader or RepairToolRecs. HasDamage, DamageList and DamageMessage turn the
 * problems that come out into text for the user.
 */
#include "files/document_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "files/tablestream.h"
#include "platform/datetime.h"

namespace clx {

namespace {

// Sized by kDocumentSections, so each name sits at the same index as its section.
constexpr std::array<std::string_view, kDocumentSections.size()> kPartNames = {{
    "the document's settings",
    "Chronology sheet: time zones",
    "Chronology sheet: events",
    "Notes sheet",
    "Interval sheet",
    "Multiple sheet: results",
    "Repeat sheet",
    "print layout: page header",
    "print layout: page footer",
    "Multiple sheet: dates",
    "Interval report title",
    "Multiple report title",
    "Repeat report title",
    "Chronology report title",
    "Birthdays sheet",
    "Plan sheet: steps",
    "Plan sheet: dates",
    "Math sheet",
    "Plan report title",
    "Math report title",
    "Birthdays report title",
    "output settings (print and export choices)",
    "Plan sheet: field values",
    "Pro-rata sheet",
    "Pro-rata report title",
}};

// The bytes allowed after rich text's closing brace: zero padding or whitespace.
bool IsWhitespaceOrZero(uint8_t c) { return c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// An index past the table gives a generic name rather than failing.
std::string_view DocumentPartName(size_t index) { return index < kPartNames.size() ? kPartNames[index] : "a part"; }

// Reads only as much RTF as it needs to count group depth. It skips control words with their
// parameter, \binN skips N raw bytes that may hold braces, and a control symbol skips one byte.
// The walk stops when the outermost group closes.
std::string CheckRtfBytes(std::span<const uint8_t> rtf) {
    static constexpr std::string_view kStart = "{\\rtf";
    if (rtf.size() < kStart.size() || std::memcmp(rtf.data(), kStart.data(), kStart.size()) != 0)
        return "it is not rich text";
    const auto isLetter = [](uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // The check above makes byte 0 a '{', so depth reaches 0 again only when that group closes:
    // for "{\rtf1 {a}}" that is the last byte.
    int depth = 0;
    size_t i = 0;
    while (i < rtf.size()) {
        const uint8_t c = rtf[i];
        if (c == '{') {
            ++depth;
            ++i;
        } else if (c == '}') {
            ++i;
            // Breaking here leaves i just past the closing brace, where the trailing-bytes check
            // starts.
            if (--depth == 0) break;
        } else if (c == '\\') {
            ++i;
            if (i < rtf.size() && isLetter(rtf[i])) {
                const size_t word = i;
                while (i < rtf.size() && isLetter(rtf[i])) ++i;
                const std::string_view name(reinterpret_cast<const char*>(rtf.data() + word), i - word);
                const size_t digits = i;
                if (i < rtf.size() && rtf[i] == '-') ++i;
                long long n = 0;
                while (i < rtf.size() && rtf[i] >= '0' && rtf[i] <= '9' && n < (1LL << 40)) n = n * 10 + (rtf[i++] - '0');
                // One space ends a control word and belongs to it.
                if (i < rtf.size() && rtf[i] == ' ') ++i;
                // \binN is followed by N bytes of anything.
                if (name == "bin" && i > digits) {
                    // The check is against the bytes left, so even a parameter near the cap cannot
                    // move i past the end.
                    if (static_cast<unsigned long long>(n) > rtf.size() - i) return "its binary data is cut short";
                    i += static_cast<size_t>(n);
                }
            } else if (i < rtf.size()) {
                ++i;
            }
        } else {
            // Outside control words, C0 controls other than tab and line breaks, and also DEL, are
            // reported with a 1-based byte position.
            if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F)
                return fmt::format("it holds the control character {:#04x} at byte {}", c, i + 1);
            ++i;
        }
    }
    // depth is still above 0 only when the loop ran out of bytes.
    if (depth > 0) return "it is cut short (its groups do not close)";
    if (!std::all_of(rtf.begin() + static_cast<std::ptrdiff_t>(i), rtf.end(), IsWhitespaceOrZero))
        return fmt::format("{} bytes follow its end", rtf.size() - i);
    return {};
}

// A field that does not lie wholly inside the span is skipped. So a short header leaves its tail
// unchecked and unreported.
std::vector<std::string> RepairDocumentHeader(std::span<uint8_t> h) {
    std::vector<std::string> cleared;
    // memcpy is used because a field offset need not be aligned for a double.
    const auto f64 = [&](size_t off) {
        double v;
        std::memcpy(&v, h.data() + off, sizeof v);
        return v;
    };
    for (const HeaderFieldInfo& f : DocumentHeaderFields()) {
        if (static_cast<size_t>(f.offset) + f.width > h.size()) continue;
        // Choices and numbers beyond what this program knows may come from a later one, which
        // the sheets say themselves; a yes/no, a date or a text has one form in every version.
        bool bad = false;
        switch (f.type) {
        case HeaderFieldType::Boolean: bad = h[f.offset] > 1; break;
        case HeaderFieldType::Float: bad = !std::isfinite(f64(f.offset)); break;
        case HeaderFieldType::Date: {
            const double d = f64(f.offset);
            // A zero date counts as no date. Any other date must have a whole-day part within
            // kMinDateSerial..kMaxDateSerial; the fraction is not checked against that range.
            bad = !std::isfinite(d) || (d != 0 && (std::trunc(d) < kMinDateSerial || std::trunc(d) > kMaxDateSerial));
            break;
        }
        case HeaderFieldType::ShortString: {
            // Length-prefixed text: the first byte is the length, and it must fit the capacity
            // before the bytes that follow are checked.
            const size_t len = h[f.offset];
            bad = len > f.Capacity() || !CheckTextBytes(h.subspan(f.offset + 1u, len)).empty();
            break;
        }
        case HeaderFieldType::Index:
        case HeaderFieldType::Int16:
        case HeaderFieldType::Int32:
        case HeaderFieldType::Int64:
        case HeaderFieldType::BitSet:
        case HeaderFieldType::Bit: break;
        }
        if (!bad) continue;
        // Zeroing the whole width gives the field its zero value: false, 0.0, no date or an empty
        // text.
        std::fill_n(h.begin() + f.offset, f.width, uint8_t{0});
        cleared.emplace_back(f.name);
    }
    return cleared;
}

// Walks whole records of kToolRecSize bytes and leaves a partial record at the end alone. The
// returned indexes are 0-based.
std::vector<int> RepairToolRecs(std::span<uint8_t> records) {
    std::vector<int> reset;
    static constexpr size_t kNames[] = {6, 87, 168, 249};
    for (size_t i = 0; (i + 1) * kToolRecSize <= records.size(); ++i) {
        const std::span<uint8_t> r = records.subspan(i * kToolRecSize, kToolRecSize);
        // The choices (destination, delimiter) may be a later program's; the yes/no flags not.
        bool bad = r[0] > 1 || r[3] > 1;
        // Each offset in kNames holds a length byte of at most 80, followed by that many text
        // bytes.
        for (size_t off : kNames) bad = bad || r[off] > 80 || !CheckTextBytes(r.subspan(off + 1, r[off])).empty();
        if (!bad) continue;
        // A bad record is zeroed whole, not field by field.
        std::fill(r.begin(), r.end(), uint8_t{0});
        reset.push_back(static_cast<int>(i));
    }
    return reset;
}

namespace {

// Bytes 4..31 of a section heading as every save writes them: zeros, the mark, zeros.
bool PlainHeading(const std::vector<uint8_t>& b, size_t p) {
    // memchr in CheckDocumentImage looks for this mark's first byte, 7.
    static constexpr uint8_t kMark[8] = {7, '1', '2', '3', '4', '5', '6', '7'};
    const auto zero = [&](size_t from, size_t n) {
        return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(p + from),
                           b.begin() + static_cast<std::ptrdiff_t>(p + from + n), [](uint8_t x) { return x == 0; });
    };
    // Bytes 0..3 and 8..11 hold the id and the length that SectionAt reads, so they are not
    // compared here.
    return zero(4, 4) && std::memcmp(b.data() + p + 12, kMark, sizeof kMark) == 0 && zero(20, 12);
}

int32_t I32At(const std::vector<uint8_t>& b, size_t p) {
    int32_t v;
    std::memcpy(&v, b.data() + p, sizeof v);
    return v;
}

// A heading of the id at p, as a save writes it, whose payload lies within the image.
bool SectionAt(const std::vector<uint8_t>& b, size_t p, int32_t id) {
    // The size test comes first, so b.size() - kSectionHeaderSize cannot wrap.
    if (b.size() < kSectionHeaderSize || p > b.size() - kSectionHeaderSize) return false;
    const int32_t size = I32At(b, p + 8);
    // The length is compared with what remains after the heading, so a negative or oversized
    // length fails here.
    return I32At(b, p) == id && size >= 0 && static_cast<size_t>(size) <= b.size() - p - kSectionHeaderSize &&
           PlainHeading(b, p);
}

}  // namespace

// The outcome for each section goes to out at the same index. A section that is never reached
// keeps the default End result.
CheckedDocument CheckDocumentImage(std::vector<uint8_t> image) {
    CheckedDocument out;
    const std::vector<uint8_t>& b = image;
    const size_t end = b.size();
    size_t pos = 0;
    size_t scanFrom = 0;             // the payload of the last section read: a damaged length may hide the next in it
    bool placeLost = false;          // a section before was not where it belonged
    std::optional<std::vector<size_t>> headings;   // where plain headings start, found once when needed
    for (size_t i = 0; i < kDocumentSections.size(); ++i) {
        const DocumentSection& sec = kDocumentSections[i];
        CheckedSection& c = out[i];
        // Gives the reason a section has no payload. Only a Damaged section also gets the labelled
        // error text.
        const auto lost = [&](SectionResult r, std::string why) {
            c.result = r;
            if (r == SectionResult::Damaged) c.error = fmt::format("{}: {}", sec.label, why);
            c.problem = std::move(why);
        };
        if (!SectionAt(b, pos, sec.id)) {
            // Not where it belongs: a length before it may be damaged, so look for its heading.
            if (!headings) {
                headings.emplace();
                // Collects, in ascending order, every offset whose mark and zero bytes fit a plain
                // heading. memchr jumps to the next 7 that lies at least 12 bytes past the
                // candidate start.
                for (size_t q = 0; end >= kSectionHeaderSize && q <= end - kSectionHeaderSize;) {
                    const void* m = std::memchr(b.data() + q + 12, 7, end - q - 12);   // the mark's length byte
                    if (!m) break;
                    const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(m) - b.data()) - 12;
                    // A 7 so near the end that no whole heading fits ends the scan, because any
                    // later 7 fits even less.
                    if (at > end - kSectionHeaderSize) break;
                    if (PlainHeading(b, at)) headings->push_back(at);
                    q = at + 1;
                }
            }
            // Only headings at or after the last payload read are accepted. A heading inside that
            // payload is accepted because that payload's stored length may be the damaged part.
            const auto found = std::find_if(headings->begin(), headings->end(),
                                            [&](size_t q) { return q >= scanFrom && SectionAt(b, q, sec.id); });
            if (found != headings->end()) {
                // A heading was found, so the section is read below as if it had been in place.
                pos = *found;
            } else if (pos >= end) {
                lost(SectionResult::End,
                     placeLost ? "missing: lost with the damage before it" : "missing: the file ends before it");
                continue;
            } else if (end - pos < kSectionHeaderSize) {
                lost(SectionResult::Damaged, "the section heading is cut short");
                pos = end;
                placeLost = true;
                continue;
            } else {
                const int32_t id = I32At(b, pos);
                const int32_t size = I32At(b, pos + 8);
                // pos stays put here, so the next section is looked for at the same place.
                if (!PlainHeading(b, pos)) {
                    lost(SectionResult::End,
                         placeLost ? "missing: lost with the damage before it" : "missing: not found in the file");
                } else if (size < 0) {
                    lost(SectionResult::Damaged, fmt::format("its length is negative ({})", size));
                    pos += kSectionHeaderSize;
                } else if (id != sec.id) {
                    lost(SectionResult::OtherId, "missing: the file holds something else in its place");
                    // A foreign plain heading is skipped together with its payload, clamped to the
                    // file's end.
                    pos += kSectionHeaderSize + std::min(static_cast<size_t>(size), end - pos - kSectionHeaderSize);
                } else {
                    lost(SectionResult::Damaged,
                         fmt::format("its length runs {} bytes past the end of the file",
                                     static_cast<size_t>(size) - (end - pos - kSectionHeaderSize)));
                    pos += kSectionHeaderSize;
                }
                // Each failure on this path marks the place lost, so any later missing section
                // blames the damage before it.
                placeLost = true;
                continue;
            }
        }
        // SectionAt succeeded at pos, so n is non-negative and the payload ends inside the image.
        const size_t n = static_cast<size_t>(I32At(b, pos + 8));
        // scanFrom moves to this payload even when the payload is empty.
        scanFrom = pos + kSectionHeaderSize;
        pos = scanFrom + n;
        if (n == 0) {
            lost(SectionResult::Empty, "empty: the file holds nothing for it");
            continue;
        }
        struct {
            std::vector<uint8_t> bytes;
        } p;
        p.bytes.assign(b.begin() + static_cast<std::ptrdiff_t>(scanFrom), b.begin() + static_cast<std::ptrdiff_t>(pos));
        c.result = SectionResult::Loaded;
        std::string why;
        // Raw sections are always loaded with their repaired bytes and stay Loaded. A wrong size
        // or cleared fields only fill problem.
        if (sec.kind == SectionKind::Raw) {
            const bool isHeader = sec.object == "DocumentHeader";
            const size_t expected = isHeader ? kDocumentHeaderSize : kToolRecSize * kToolRecCount;
            std::vector<std::string> fixes;
            if (isHeader) {
                fixes = RepairDocumentHeader(p.bytes);
            } else {
                for (int r : RepairToolRecs(p.bytes)) {
                    const std::string_view sheet = SheetOutputName(r);
                    // The indexes are 0-based; the fallback name counts from 1.
                    fixes.push_back(sheet.empty() ? fmt::format("record {}", r + 1) : std::string(sheet));
                }
            }
            if (p.bytes.size() < expected)
                why = fmt::format("cut short: {} of its {} bytes", p.bytes.size(), expected);
            else if (p.bytes.size() > expected)
                why = fmt::format("{} bytes where {} belong", p.bytes.size(), expected);
            if (!fixes.empty()) {
                std::string list;
                for (const std::string& f : fixes) list += (list.empty() ? "" : ", ") + f;
                why += fmt::format("{}{} held what they cannot hold and {}: {}", why.empty() ? "" : "; ",
                                   isHeader ? "these settings" : "the output settings of these sheets",
                                   isHeader ? "were cleared" : "were reset", list);
            }
            c.payload = std::move(p.bytes);
            c.problem = std::move(why);
            continue;
        }
        // A failed check leaves payload unset, so the part loads empty.
        why = sec.kind == SectionKind::Text ? CheckRtfBytes(p.bytes) : CheckTableImage(p.bytes);
        if (why.empty()) {
            c.payload = std::move(p.bytes);
            continue;
        }
        c.result = SectionResult::Damaged;
        c.error = fmt::format("{}: {}", sec.label, why);
        c.problem = std::move(why);
    }
    return out;
}

bool HasDamage(const LoadReport& report) {
    return std::any_of(report.begin(), report.end(), [](const SectionOutcome& o) { return !o.problem.empty(); });
}

std::string DamageList(const LoadReport& report, std::string_view separator) {
    std::string list;
    for (const SectionOutcome& o : report) {
        if (o.problem.empty()) continue;
        // The separator goes only between items, so a report with no problems gives an empty
        // string.
        if (!list.empty()) list += separator;
        list += fmt::format("{}: {}", DocumentPartName(o.index), o.problem);
    }
    return list;
}

std::string DamageMessage(std::string_view fileName, const LoadReport& report) {
    return fmt::format(
        "{} is damaged. These parts of it are lost or cut:\n\n{}\n\nWhat could be read is open; a lost sheet is "
        "empty. The damaged file is left as it is: save the document under a new name to keep it.",
        fileName, "- " + DamageList(report, "\n- "));
}

}  // namespace clx
