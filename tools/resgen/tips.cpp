// resgen tips SOURCE.json OUTPUT.dat: the tips the Tip window pages through (tips.dat), one
// table stream of taTip numbered in the source's order.
#include <fmt/format.h>

#include "dialogs/tips.h"
#include "files/tablestream.h"
#include "resgen.h"

namespace clx::resgen {

int RunTips(const Args& args) {
    // Exactly two arguments are expected, the JSON source and the output path; any other count is
    // refused before the source is read.
    if (args.size() != 2) throw SourceError("usage: resgen tips SOURCE.json OUTPUT.dat");
    const Json src = ReadJson(args[0]);
    NamingSource(args[0], [&] {
        CheckKeys(src, {"tips"}, "tips");
        MemTable t("taTip");
        SetupTipTable(t);
        const Json& tips = src.at("tips");
        // An empty list is refused as well as a non-array, so the table always gets at least one
        // tip.
        if (!tips.is_array() || tips.empty()) throw SourceError("tips: a list of tips is expected");
        for (size_t i = 0; i < tips.size(); ++i) {
            const std::string where = fmt::format("tips[{}]", i);
            CheckKeys(tips[i], {"title", "text"}, where);
            const std::string title = tips[i].at("title").get<std::string>();
            if (title.empty()) throw SourceError(where + ": the title is empty");
            t.Append();
            try {
                // Ukey is the tip's 1-based place in the source list: tips[0] gets 1 and tips[4]
                // gets 5.
                t.FieldByName("Ukey").SetInteger(static_cast<int64_t>(i + 1));
                SetText(t, "Title", title, where);
                SetText(t, "RTF", RtfFromParagraphs(tips[i].at("text"), where + ".text"), where);
                t.Post();
            } catch (...) {
                // Cancel drops the appended, half-filled record before the error goes on, so a
                // failing tip leaves no partial row in the table.
                t.Cancel();
                throw;
            }
        }
        // The cursor is moved back to the first record before the table is saved.
        t.First();
        WriteOutput(args[1], SaveToStream(t));
    });
    return 0;
}

}  // namespace clx::resgen
