/*
 * Keeps a settings file as a list of parsed lines, each holding its original text, so edits touch
 * only the lines they change and all other lines are written back as read. Load reads the whole
 * file, notes a leading BOM and whether the first line ends in CRLF, and parses each line into a
 * section header, an entry or other text. Reads look keys up case-insensitively through FindEntry.
 * Writes check names and values, then rewrite or insert a line and set modified_. Save joins the
 * stored raw texts with the noted ending and clears modified_ after a successful write.
 */
#include "platform/ini.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/fileio.h"
#include "platform/text.h"

namespace clx {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t npos = std::string::npos;
constexpr std::string_view kBom = "\xEF\xBB\xBF";
// 16u << 20 is 16 MiB; Load refuses larger files before reading them.
constexpr std::uintmax_t kMaxIniSize = 16u << 20;   // settings files are a few KiB

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool Quoted(std::string_view v) {
    // Both ends must carry the same quote, single or double; a lone quote character has size 1, so
    // it is not treated as quoted.
    return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

std::string Unquote(std::string_view v) {
    // Only one pair is removed: the text 'x' reads as x, and ""a"" reads as "a" with its inner
    // quotes.
    if (Quoted(v)) v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// Quotes a value that reading would otherwise change.
std::string Encode(std::string_view v) {
    // Example: the value "a", with its quotes, is written as ""a"", and Unquote strips one pair
    // back to "a". A value with a leading blank is quoted so the Trim in Parse cannot drop the
    // blank.
    bool needs = Quoted(v) || (!v.empty() && (IsBlank(v.front()) || IsBlank(v.back())));
    return needs ? "\"" + std::string(v) + "\"" : std::string(v);
}

bool HasLineBreak(std::string_view s) {
    // The explicit length 3 keeps the NUL in the set; a CR, LF or NUL would split or cut the
    // stored line.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != npos;
}

// Parse ends a header name at the first ']' and trims it, so only names that survive that round
// trip are accepted.
void CheckSection(std::string_view s) {
    if (s.empty()) throw std::invalid_argument("INI section name is empty");
    if (HasLineBreak(s) || s.find(']') != npos || Trim(s).size() != s.size())
        throw std::invalid_argument("INI section name \"" + std::string(s) +
                                    "\" contains a line break, \"]\" or surrounding blanks");
}

void CheckKey(std::string_view k) {
    if (k.empty()) throw std::invalid_argument("INI key name is empty");
    // Parse splits an entry at its first '=', trims the key and treats lines starting with '[',
    // ';' or '#' as headers or comments, so such keys could not be read back.
    if (HasLineBreak(k) || k.find('=') != npos || Trim(k).size() != k.size() || k[0] == '[' ||
        k[0] == ';' || k[0] == '#')
        throw std::invalid_argument("INI key name \"" + std::string(k) +
                                    "\" contains a line break or \"=\", starts with \"[\", \";\" "
                                    "or \"#\", or has surrounding blanks");
}

void CheckValue(std::string_view key, std::string_view v) {
    // Values may contain '=' and quotes, since Parse splits only at the first '=' and Encode
    // protects quoting.
    if (HasLineBreak(v))
        throw std::invalid_argument("INI value of key \"" + std::string(key) +
                                    "\" contains a line break");
}

std::string SystemReason(int err) { return std::strerror(err); }

}  // namespace

// Loads at once, so construction throws IniError for an unreadable file, while a missing file or
// empty path gives an empty document.
IniFile::IniFile(std::string path) : path_(std::move(path)) { Load(); }

// Discards unsaved edits, because Load rebuilds lines_ from disk.
void IniFile::Reload() { Load(); }

IniFile::Line IniFile::Parse(std::string text) {
    Line line;
    std::string_view t = Trim(text);
    // A '[' line without ']' is not a header: it keeps Line's default kind and only its raw text.
    // Text after the ']' is ignored.
    if (!t.empty() && t.front() == '[') {
        std::size_t close = t.find(']');
        if (close != npos) {
            line.kind = LineKind::Section;
            line.name = std::string(Trim(t.substr(1, close - 1)));
        }
    } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
        std::size_t eq = t.find('=');
        // A line with no '=' or with an empty key, such as "=x", stays as plain text.
        if (eq != npos && !Trim(t.substr(0, eq)).empty()) {
            line.kind = LineKind::Entry;
            line.name = std::string(Trim(t.substr(0, eq)));
            // Trimming happens before unquoting, so the line   Name = " a "   gives key Name and
            // value " a " with both blanks kept.
            line.value = Unquote(Trim(t.substr(eq + 1)));
        }
    }
    // raw holds the line without its ending; Save writes it back unchanged unless a write rebuilt
    // it.
    line.raw = std::move(text);
    return line;
}

void IniFile::Load() {
    lines_.clear();
    // Resetting first means a missing file or empty path leaves an empty, unmodified document.
    crlf_ = bom_ = modified_ = false;
    if (path_.empty()) return;

    std::error_code ec;
    // exists returns false on error too, so a path that cannot be checked is treated as absent.
    if (!fs::exists(path_, ec)) return;
    if (!fs::is_regular_file(path_, ec))
        throw IniError("Cannot read settings file " + path_ + ": not a regular file");
    // If file_size fails, ec is set and the size limit is skipped; reading still proceeds.
    if (auto size = fs::file_size(path_, ec); !ec && size > kMaxIniSize)
        throw IniError("Cannot read settings file " + path_ + ": larger than 16 MiB");
    std::ifstream in(path_, std::ios::binary);
    if (!in) throw IniError("Cannot read settings file " + path_ + ": " + SystemReason(errno));
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) throw IniError("Cannot read settings file " + path_);
    std::string data = std::move(buf).str();

    std::string_view rest = data;
    if (rest.starts_with(kBom)) {
        bom_ = true;
        rest.remove_prefix(kBom.size());
    }
    std::size_t firstNl = rest.find('\n');
    // Only the first line decides the ending Save uses; a file with no newline at all is saved
    // with LF.
    crlf_ = firstNl != npos && firstNl > 0 && rest[firstNl - 1] == '\r';

    while (!rest.empty()) {
        std::size_t nl = rest.find('\n');
        std::string_view text = rest.substr(0, nl);
        // A final newline leaves rest empty and ends the loop, so no empty line is stored for it;
        // since Save adds an ending after every line, "a\nb\n" comes back unchanged and a file
        // lacking the final newline gains one.
        rest = nl == npos ? std::string_view{} : rest.substr(nl + 1);
        // A CR before each LF is dropped, so mixed endings are all saved with the single ending
        // chosen above.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        lines_.push_back(Parse(std::string(text)));
    }
}

// Every section with a matching name is searched in file order and the first matching entry wins;
// entries above the first header are never found, because inSection starts false.
std::size_t IniFile::FindEntry(std::string_view section, std::string_view key) const {
    bool inSection = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.kind == LineKind::Section)
            inSection = SameTextNoCase(l.name, section);
        else if (inSection && l.kind == LineKind::Entry && SameTextNoCase(l.name, key))
            return i;
    }
    return npos;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view def) const {
    std::size_t i = FindEntry(section, key);
    return i == npos ? std::string(def) : lines_[i].value;
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    std::size_t i = FindEntry(section, key);
    if (i == npos) return def;
    // from_chars takes neither a '+' nor a hex prefix, so the sign and the 0x, 0X or $ prefix are
    // removed by hand first.
    std::string_view v = Trim(lines_[i].value);
    bool negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    int base = 10;
    if (v.starts_with("0x") || v.starts_with("0X")) {
        base = 16;
        v.remove_prefix(2);
    } else if (v.starts_with("$")) {
        base = 16;
        v.remove_prefix(1);
    }
    // Rejects a bare sign or prefix and a second sign, such as "--5" or "-+5", which from_chars
    // would otherwise accept.
    if (v.empty() || v.front() == '-' || v.front() == '+') return def;
    long long n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n, base);
    // Trailing text fails, so "12px" returns def; numbers beyond long long give
    // result_out_of_range.
    if (ec != std::errc{} || end != v.data() + v.size()) return def;
    if (negative) n = -n;
    // The range test follows negation, so "-0x80000000" gives -2147483648 and passes while
    // "0x80000000" returns def.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return def;
    return static_cast<int>(n);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    // Any nonzero integer is true; text such as "true" is not an integer and yields def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // All checks run before any change, so a throw leaves the document as it was.
    CheckSection(section);
    CheckKey(key);
    CheckValue(key, value);

    std::size_t i = FindEntry(section, key);
    if (i != npos) {
        Line& l = lines_[i];
        // An equal value leaves the line's original spacing and quoting intact and modified_
        // unset.
        if (l.value == value) return;
        l.value = std::string(value);
        // The line is rebuilt from the stored key spelling, replacing its spacing and quoting
        // while it keeps its position.
        l.raw = l.name + "=" + Encode(value);
        modified_ = true;
        return;
    }

    Line entry;
    entry.kind = LineKind::Entry;
    entry.name = std::string(key);
    entry.value = std::string(value);
    entry.raw = entry.name + "=" + Encode(value);
    modified_ = true;

    // New keys go after the last entry of the first section of that name, so comments and
    // the blank line that close the section stay where they are.
    for (std::size_t s = 0; s < lines_.size(); ++s) {
        if (lines_[s].kind != LineKind::Section || !SameTextNoCase(lines_[s].name, section)) continue;
        // at starts right after the header and moves past each entry before the next header: with
        // "[A]", "x=1", "; note", "", "[B]" the new key lands after x=1.
        std::size_t at = s + 1;
        for (std::size_t j = s + 1; j < lines_.size() && lines_[j].kind != LineKind::Section; ++j)
            if (lines_[j].kind == LineKind::Entry) at = j + 1;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
        return;
    }

    // With no such section, a blank line separates the new section from non-blank text above; the
    // header is built through Parse so later lookups recognise it.
    if (!lines_.empty() && !Trim(lines_.back().raw).empty()) lines_.push_back(Parse(""));
    lines_.push_back(Parse("[" + std::string(section) + "]"));
    lines_.push_back(std::move(entry));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::EraseKey(std::string_view section, std::string_view key) {
    // Repeats the lookup until none is left, removing every matching entry in every same-named
    // section; headers and comments stay.
    for (std::size_t i; (i = FindEntry(section, key)) != npos;) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
        modified_ = true;
    }
}

void IniFile::EraseSection(std::string_view section) {
    std::vector<Line> kept;
    bool erasing = false;
    for (auto& l : lines_) {
        // Each header switches erasing on or off, so every same-named section goes with all its
        // lines up to the next header; lines above the first header are kept.
        if (l.kind == LineKind::Section) erasing = SameTextNoCase(l.name, section);
        if (erasing)
            modified_ = true;
        else
            kept.push_back(std::move(l));
    }
    lines_ = std::move(kept);
}

bool IniFile::SectionExists(std::string_view section) const {
    for (const auto& l : lines_)
        if (l.kind == LineKind::Section && SameTextNoCase(l.name, section)) return true;
    return false;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindEntry(section, key) != npos;
}

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> out;
    for (const auto& l : lines_) {
        if (l.kind != LineKind::Section) continue;
        bool seen = false;
        // Duplicate names merge case-insensitively, keeping the first spelling in file order.
        for (const auto& s : out) seen = seen || SameTextNoCase(s, l.name);
        if (!seen) out.push_back(l.name);
    }
    return out;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
    std::vector<std::string> out;
    bool inSection = false;
    for (const auto& l : lines_) {
        if (l.kind == LineKind::Section) inSection = SameTextNoCase(l.name, section);
        if (!inSection || l.kind != LineKind::Entry) continue;
        bool seen = false;
        // Entries of all same-named sections are gathered; a key repeated in any case is listed
        // once.
        for (const auto& k : out) seen = seen || SameTextNoCase(k, l.name);
        if (!seen) out.push_back(l.name);
    }
    return out;
}

void IniFile::Save() {
    if (path_.empty()) throw IniError("Cannot save settings: no file name given");

    std::string image;
    // Restores the BOM and line ending found by Load, so after edits only changed lines and a
    // missing final ending differ from the input.
    if (bom_) image += kBom;
    const char* eol = crlf_ ? "\r\n" : "\n";
    for (const auto& l : lines_) {
        image += l.raw;
        image += eol;
    }

    // A missing folder is made; a failure to make it shows up as the write's failure.
    std::error_code ec;
    const fs::path folder = fs::path(path_).parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);
    try {
        // Settings beside the program may be installed read-only and are still replaced.
        WriteFileAtomic(path_, std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size()),
                        ReadOnlyTarget::Replace);
    } catch (const FileError& e) {
        // File errors become IniError, and modified_ stays set, since it is cleared only after a
        // successful write.
        throw IniError(std::string("Cannot save settings: ") + e.what());
    }
    modified_ = false;
}

}  // namespace clx
