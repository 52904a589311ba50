// resgen KIND ARGS...: builds one kind of factory file from its readable source.
#include <fmt/format.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "files/codepage.h"
#include "platform/fileio.h"
#include "platform/memtable.h"
#include "resgen.h"

namespace clx::resgen {

namespace {

// One entry of the dispatch table: the name given as the first argument, the argument pattern
// Usage prints, and the handler that gets the remaining arguments and returns the exit status.
struct Kind {
    std::string_view name;
    std::string_view usage;
    int (*run)(const Args&);
};

// One line per kind.
const Kind kKinds[] = {
    {"options", "SOURCE.json OUTPUT.dcz...", RunOptions},
    {"links", "SOURCE.json OUTPUT.dat", RunLinks},
    {"documents", "SOURCE.json... OUTPUT.cxz...", RunDocuments},
    {"skipfiles", "SOURCE.json... OUTPUT.skx...", RunSkipFiles},
    {"holidays", "FIRST-LAST SOURCE.txt... OUTPUT.skx...", RunHolidays},
    {"plans", "SOURCE.json... OUTPUT.cpz|OUTPUT.rtf...", RunPlans},
    {"guide", "SOURCE.txt... NUMBER.rtf...", RunGuide},
    {"help", "SOURCE.txt... OUTPUT.html", RunHelp},
    {"tips", "SOURCE.json OUTPUT.dat", RunTips},
    {"places", "PLACES.tsv PLACELNK.json OUTPUT.dat OUTPUT.rtf", RunPlaces},
};

// Prints one line per entry of kKinds, in table order, and returns 2 so a caller can hand it
// straight back as the exit status for a bad command line.
int Usage(std::ostream& err) {
    err << "usage: resgen KIND ARGS...\n";
    for (const Kind& k : kKinds) err << "  resgen " << k.name << " " << k.usage << "\n";
    return 2;
}

// The code points of UTF-8 text; bytes that are not valid UTF-8 count as U+FFFD.
std::vector<char32_t> CodePoints(std::string_view s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Sequence length from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives
        // 3, 11110xxx gives 4; anything else, such as a stray continuation byte, gives 0 and so
        // fails below.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Keeps only the payload bits of the lead byte; for "é" (C3 A9) that is 0x03.
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        // A sequence that would run past the end of the text is rejected before any continuation
        // byte is read.
        bool ok = n > 0 && i + n <= s.size();
        for (int k = 1; ok && k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            ok = (d >> 6) == 2;
            // Each continuation byte must be 10xxxxxx and adds six bits: C3 A9 gives (0x03 << 6) |
            // 0x29 = 0xE9.
            cp = (cp << 6) | (d & 0x3F);
        }
        out.push_back(ok ? cp : U'\uFFFD');
        // On failure only one byte is consumed, so each byte of a broken sequence becomes its own
        // U+FFFD and decoding picks up again at the next byte.
        i += ok ? n : 1;
    }
    return out;
}

std::string RtfEscape(std::string_view text) {
    std::string out;
    for (char32_t cp : CodePoints(text)) {
        if (cp == '\\' || cp == '{' || cp == '}') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp == '\t') {
            out += "\\tab ";
        } else if (cp == '\n') {
            // A line feed becomes a break inside the paragraph; the carriage return branch emits
            // nothing, so the CRLF that TextOf joins lines with gives exactly one break.
            out += "\\line ";
        } else if (cp == '\r') {
        } else if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp <= 0xFFFF) {
            out += fmt::format("\\u{}?", static_cast<int16_t>(static_cast<uint16_t>(cp)));
        } else {
            // Outside the basic plane: a surrogate pair.
            char32_t v = cp - 0x10000;
            out += fmt::format("\\u{}?\\u{}?", static_cast<int16_t>(0xD800 + (v >> 10)),
                               static_cast<int16_t>(0xDC00 + (v & 0x3FF)));
        }
    }
    return out;
}

}  // namespace

// Opened in binary mode and parsed whole; an unreadable file and a parse error both come back as
// SourceError prefixed with the path.
Json ReadJson(const std::filesystem::path& source) {
    std::ifstream in(source, std::ios::binary);
    if (!in) throw SourceError(source.string() + ": cannot be read");
    try {
        return Json::parse(in);
    } catch (const Json::exception& e) {
        throw SourceError(source.string() + ": " + e.what());
    }
}

// Runs work and rewraps JSON, source and table errors as SourceError with the source name in
// front; any other exception reaches main unchanged.
void NamingSource(const std::string& source, const std::function<void()>& work) {
    try {
        work();
    } catch (const Json::exception& e) {
        throw SourceError(source + ": " + e.what());
    } catch (const SourceError& e) {
        throw SourceError(source + ": " + e.what());
    } catch (const TableError& e) {
        throw SourceError(source + ": " + e.what());
    }
}

// Errors from making the folders are kept in ec and not checked here; the bytes then go through
// WriteFileAtomic.
void WriteOutput(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    WriteFileAtomic(target, bytes);
}

// Rejects any member not in allowed, compared exactly with case; no member is required, so callers
// check required ones themselves or let at() throw.
void CheckKeys(const Json& object, std::initializer_list<std::string_view> allowed, std::string_view where) {
    if (!object.is_object()) throw SourceError(fmt::format("{}: an object is expected", where));
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (std::string_view a : allowed) known = known || it.key() == a;
        if (!known) throw SourceError(fmt::format("{}: unknown member \"{}\"", where, it.key()));
    }
}

// A JSON string is returned as is; an array of strings is joined with CRLF, so ["a", "b"] gives
// "a\r\nb" and an empty array gives an empty text. Line numbers in errors count from 1.
std::string TextOf(const Json& value, std::string_view where) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_array()) {
        std::string text;
        for (size_t i = 0; i < value.size(); ++i) {
            if (!value[i].is_string()) throw SourceError(fmt::format("{}: line {} is not a text", where, i + 1));
            if (i) text += "\r\n";
            text += value[i].get<std::string>();
        }
        return text;
    }
    throw SourceError(fmt::format("{}: a text or a list of lines is expected", where));
}

// For String fields the length is measured after conversion to code page 1252, not in UTF-8 bytes,
// and must not exceed the declared size; fields of other types get the text with no length check.
void SetText(MemTable& t, const char* field, const std::string& text, std::string_view where) {
    const FieldDef& def = t.Fields()[static_cast<size_t>(t.FieldIndex(field))];
    if (def.type == FieldType::String) {
        size_t length = Utf8ToCp1252(text).size();
        if (length > static_cast<size_t>(def.size))
            throw SourceError(fmt::format("{}: \"{}\" has {} characters; {}.{} holds {}", where, text, length,
                                          t.Name(), field, def.size));
    }
    t.FieldByName(field).SetString(text);
}

// Builds a whole RTF document with one Verdana font; a paragraph is either a plain text with the
// defaults (10 points, left, neither bold nor italic) or an object whose keys override them.
std::string RtfFromParagraphs(const Json& paragraphs, std::string_view where) {
    if (!paragraphs.is_array()) throw SourceError(fmt::format("{}: a list of paragraphs is expected", where));
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Verdana;}}\r\n";
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        const Json& p = paragraphs[i];
        const std::string at = fmt::format("{}, paragraph {}", where, i + 1);
        std::string text;
        bool bold = false, italic = false;
        int size = 10;
        std::string align = "left";
        if (p.is_string()) {
            text = p.get<std::string>();
        } else {
            CheckKeys(p, {"text", "bold", "italic", "size", "align"}, at);
            // A missing "text" gives an empty paragraph; a list of lines becomes line breaks
            // within it.
            text = TextOf(p.value("text", Json("")), at);
            bold = p.value("bold", false);
            italic = p.value("italic", false);
            size = p.value("size", 10);
            align = p.value("align", std::string("left"));
        }
        if (size < 4 || size > 72) throw SourceError(fmt::format("{}: size {} is not 4 to 72 points", at, size));
        std::string_view q = align == "left" ? "\\ql" : align == "center" ? "\\qc" : align == "right" ? "\\qr" : "";
        if (q.empty()) throw SourceError(fmt::format("{}: align \"{}\" is not left, center or right", at, align));
        // RTF sizes are in half points, so 10 becomes \fs20; a bold left paragraph "Hi" yields
        // \pard\ql\f0\fs20\b Hi\b0\par, the space ending the last control word.
        rtf += fmt::format("\\pard{}\\f0\\fs{}{}{} {}{}{}\\par\r\n", q, size * 2, bold ? "\\b" : "",
                           italic ? "\\i" : "", RtfEscape(text), bold ? "\\b0" : "", italic ? "\\i0" : "");
    }
    rtf += "}\r\n";
    return rtf;
}

}  // namespace clx::resgen

int main(int argc, char** argv) {
    using namespace clx::resgen;
    if (argc < 2) return Usage(std::cerr);
    std::string_view kind = argv[1];
    // Everything after the kind goes to the handler as its arguments.
    Args args(argv + 2, argv + argc);
    for (const Kind& k : kKinds) {
        if (k.name != kind) continue;
        try {
            // Any std::exception from a handler is printed with the kind as prefix and gives exit
            // status 1; a matched kind never reaches the unknown-kind message.
            return k.run(args);
        } catch (const std::exception& e) {
            std::cerr << "resgen " << kind << ": " << e.what() << "\n";
            return 1;
        }
    }
    std::cerr << "resgen: unknown kind '" << kind << "'\n";
    return Usage(std::cerr);
}
