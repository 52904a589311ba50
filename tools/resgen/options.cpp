// resgen options SOURCE.json OUTPUT.dcz...: the factory options (default.dcz and the first
// options.dcz), every output with the same content.
#include <fmt/format.h>

#include "files/options.h"
#include "resgen.h"

namespace clx::resgen {

namespace {

// Reads an integer that must lie in 0 to count-1, so with count 8 firstDayOfWeek takes 0 to 7. A
// missing key would throw from at(); ReadHeader checks presence first for a clearer message.
int Choice(const Json& header, const char* key, int count, std::string_view where) {
    const Json& v = header.at(key);
    if (!v.is_number_integer() || v.get<int>() < 0 || v.get<int>() >= count)
        throw SourceError(fmt::format("{}: \"{}\" must be a whole number from 0 to {}", where, key, count - 1));
    return v.get<int>();
}

void ReadHeader(const Json& h, OptionsHeader& header) {
    const char* where = "header";
    // nextTip is the only optional header member; the loop below demands the other four.
    CheckKeys(h, {"daysPerYearType", "dateEntryFormat", "firstDayOfWeek", "showTips", "nextTip"}, where);
    for (const char* key : {"daysPerYearType", "dateEntryFormat", "firstDayOfWeek", "showTips"})
        if (!h.contains(key)) throw SourceError(fmt::format("{}: \"{}\" is missing", where, key));
    header.daysPerYearType = static_cast<uint8_t>(Choice(h, "daysPerYearType", kDaysPerYearChoiceCount, where));
    header.dateEntryFormat = static_cast<uint8_t>(Choice(h, "dateEntryFormat", kDateEntryFormatCount, where));
    header.firstDayOfWeek = static_cast<uint8_t>(Choice(h, "firstDayOfWeek", 8, where));
    // get<bool> throws a JSON exception on a non-boolean, which NamingSource turns into a message
    // naming the source.
    header.SetShowTips(h.at("showTips").get<bool>());
    // A missing nextTip gives 0.
    header.nextTip = h.value("nextTip", 0);
}

// Appends one record per element, fills it through fill and posts it; any failure cancels the
// half-filled record so nothing partial stays in the table.
template <class Fill>
void AddRows(MemTable& t, const Json& rows, std::string_view section, Fill&& fill) {
    if (!rows.is_array()) throw SourceError(fmt::format("{}: a list is expected", section));
    for (size_t i = 0; i < rows.size(); ++i) {
        // Locations are 0-based, as "notes[2]" for the third element.
        const std::string where = fmt::format("{}[{}]", section, i);
        t.Append();
        try {
            fill(rows[i], where);
            t.Post();
        } catch (const SourceError&) {
            t.Cancel();
            // A SourceError already carries its location and is rethrown as is; other exceptions
            // get the location prefixed below.
            throw;
        } catch (const std::exception& e) {
            t.Cancel();
            throw SourceError(fmt::format("{}: {}", where, e.what()));
        }
    }
}

// Every section named here is required, since at() throws when one is missing; each section fills
// its own table in this order.
void ReadTables(const Json& src, Options& o) {
    AddRows(o.taDaa, src.at("quickAdd"), "quickAdd", [&](const Json& r, const std::string& where) {
        CheckKeys(r, {"days", "months", "years", "caption"}, where);
        // days, months and years default to 0 when left out.
        o.taDaa.FieldByName("Days").SetInteger(r.value("days", 0));
        o.taDaa.FieldByName("Months").SetInteger(r.value("months", 0));
        o.taDaa.FieldByName("Years").SetInteger(r.value("years", 0));
        if (r.contains("caption")) SetText(o.taDaa, "MenuCaption", r.at("caption").get<std::string>(), where);
    });
    AddRows(o.taAno, src.at("notes"), "notes", [&](const Json& r, const std::string& where) {
        // Each note is a bare text or a list of lines joined with CRLF.
        SetText(o.taAno, "Format", TextOf(r, where), where);
    });
    AddRows(o.taFmt, src.at("dateFormats"), "dateFormats", [&](const Json& r, const std::string& where) {
        CheckKeys(r, {"format", "approx"}, where);
        SetText(o.taFmt, "Format", r.at("format").get<std::string>(), where);
        o.taFmt.FieldByName("Approx").SetBoolean(r.value("approx", false));
    });
    AddRows(o.taRpt, src.at("reportFormats"), "reportFormats", [&](const Json& r, const std::string& where) {
        CheckKeys(r, {"ukey", "menu", "internalName", "imageIndex", "body", "comments", "landscape", "useHeader",
                      "forceDisclaimer", "appendBefore", "appendAfter", "sequence"},
                  where);
        MemTable& t = o.taRpt;
        t.FieldByName("Ukey").SetInteger(r.at("ukey").get<int>());
        SetText(t, "Menu", r.at("menu").get<std::string>(), where);
        SetText(t, "InternalName", r.at("internalName").get<std::string>(), where);
        if (r.contains("imageIndex")) t.FieldByName("ImageIndex").SetInteger(r.at("imageIndex").get<int>());
        // The same RTF goes into both Body and FactoryBody.
        std::string body = RtfFromParagraphs(r.at("body"), where + ".body");
        SetText(t, "Body", body, where);
        SetText(t, "FactoryBody", body, where);
        if (r.contains("comments")) SetText(t, "Comments", RtfFromParagraphs(r.at("comments"), where + ".comments"), where);
        t.FieldByName("Landscape").SetBoolean(r.value("landscape", false));
        t.FieldByName("UseHeader").SetBoolean(r.value("useHeader", false));
        // Unlike the other flags, forceDisclaimer defaults to true.
        t.FieldByName("ForceDisclaimer").SetBoolean(r.value("forceDisclaimer", true));
        for (const char* f : {"appendBefore", "appendAfter", "sequence"}) {
            if (!r.contains(f)) continue;
            std::string field(f);
            // The field name is the key with its first letter upper-cased: "appendBefore" becomes
            // "AppendBefore".
            field[0] = static_cast<char>(field[0] - 'a' + 'A');
            SetText(t, field.c_str(), r.at(f).get<std::string>(), where);
        }
    });
    AddRows(o.taWrd, src.at("words"), "words", [&](const Json& r, const std::string& where) {
        CheckKeys(r, {"token", "menu", "value", "hint"}, where);
        MemTable& t = o.taWrd;
        std::string token = r.at("token").get<std::string>();
        // Only ASCII a to z is rejected; digits, punctuation and non-ASCII bytes pass.
        for (char c : token)
            if (c >= 'a' && c <= 'z')
                throw SourceError(fmt::format("{}: the token \"{}\" must be written in capitals", where, token));
        SetText(t, "Token", token, where);
        if (r.contains("menu")) SetText(t, "Menu", r.at("menu").get<std::string>(), where);
        SetText(t, "Value", TextOf(r.at("value"), where + ".value"), where);
        if (r.contains("hint")) SetText(t, "Hint", TextOf(r.at("hint"), where + ".hint"), where);
    });
}

}  // namespace

// The first argument is the source and every further one an output, so at least one output is
// needed.
int RunOptions(const Args& args) {
    if (args.size() < 2) throw SourceError("usage: resgen options SOURCE.json OUTPUT.dcz...");
    const Json src = ReadJson(args[0]);
    NamingSource(args[0], [&] {
        CheckKeys(src, {"header", "quickAdd", "notes", "dateFormats", "reportFormats", "words", "paths"}, "options");
        Options options;
        ReadHeader(src.at("header"), options.header);
        ReadTables(src, options);
        // "paths" is optional; each element must be a string or get throws.
        for (const Json& p : src.value("paths", Json::array())) options.paths.push_back(p.get<std::string>());
        // The appends left each table on its last record; each is moved back to its first before
        // the image is taken.
        for (MemTable* t : {&options.taDaa, &options.taAno, &options.taFmt, &options.taRpt, &options.taWrd}) t->First();
        // The image is built once and the same bytes go to every output.
        std::vector<uint8_t> image = OptionsImage(options);
        for (size_t i = 1; i < args.size(); ++i) WriteOutput(args[i], image);
    });
    return 0;
}

}  // namespace clx::resgen
