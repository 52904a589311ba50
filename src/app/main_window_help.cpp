// The navigation tree of tasks on the Start sheet, and the manual.
#include <filesystem>
#include <set>

#include "app/help_viewer.h"
#include "app/main_window_parts.h"

namespace clx {

// Builds the tree in two parts. First comes a fixed Introduction group whose children name an
// action in image and carry data -(i+1). Then comes one group per taAdc row whose Use is true,
// whose children are the taAdl rows whose Ukey appears among the row's Filter lines.
void TFMain::RebuildNavigationTree() {
    std::vector<TreeNode> roots;
    TreeNode intro{"Introduction", "", 0, {}, true};
    // Fixed children carry negative numbers: the index of their action.
    static constexpr std::pair<const char*, const char*> kFixed[] = {
        {"Essential Information", "acBasicInfo"}, {"What's New in Version 2", "acWhatsNew"},
        {"Open demonstration file", "acOpenDemo"}, {"Set options such as date formats", "acOptions"},
        {"Design a plan involving a number of steps and dates", "acShowPlanDesigner"},
        {"View main help file", "acHelp"}};
    for (size_t i = 0; i < std::size(kFixed); ++i)
        {
        TreeNode child;
        child.caption = kFixed[i].first;
        child.image = kFixed[i].second;
        // The first entry gets -1 and the sixth gets -6. tvDblClick treats any negative data as an
        // action node and runs the action named in image.
        child.data = -static_cast<int64_t>(i + 1);
        intro.children.push_back(std::move(child));
    }
    roots.push_back(std::move(intro));
    {
        MemTable& adc = links_->taAdc;
        MemTable& adl = links_->taAdl;
        const int cMenu = adc.FieldIndex("Menu"), cUse = adc.FieldIndex("Use"), cFilter = adc.FieldIndex("Filter");
        const int lMenu = adl.FieldIndex("Menu"), lUkey = adl.FieldIndex("Ukey"), lPC = adl.FieldIndex("PC");
        auto text = [](const Value& v) { auto* s = std::get_if<std::string>(&v); return s ? *s : std::string(); };
        auto integer = [](const Value& v) { auto* i = std::get_if<int64_t>(&v); return i ? *i : int64_t{0}; };
        // If any of these five columns is missing, the tree shows only the Introduction group; PC
        // alone is optional and only sets the child's image.
        if (cMenu >= 0 && cUse >= 0 && cFilter >= 0 && lMenu >= 0 && lUkey >= 0) {
            for (int r = 0; r < adc.RecordCount(); ++r) {
                const auto& row = adc.RowValues(r);
                auto* use = std::get_if<bool>(&row[cUse]);
                if (!use || !*use) continue;
                std::set<std::string> keys;
                std::string filter = text(row[cFilter]);
                size_t start = 0;
                // Splits Filter on '\n' and trims trailing '\r' and spaces but not leading ones,
                // so "12\r\n7" gives the keys "12" and "7". An empty Filter yields one empty line,
                // which is dropped.
                while (start <= filter.size()) {
                    size_t end = filter.find('\n', start);
                    std::string line = filter.substr(start, end == std::string::npos ? std::string::npos : end - start);
                    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
                    if (!line.empty()) keys.insert(line);
                    if (end == std::string::npos) break;
                    start = end + 1;
                }
                if (keys.empty()) continue;
                TreeNode group{text(row[cMenu]), "", 0, {}, false};
                (void)lPC;
                for (int k = 0; k < adl.RecordCount(); ++k) {
                    const auto& link = adl.RowValues(k);
                    const int64_t ukey = integer(link[lUkey]);
                    // Keys are compared as text with the decimal Ukey, so a line such as "007" or
                    // " 7" matches no link.
                    if (!keys.count(std::to_string(ukey))) continue;
                    TreeNode child;
                    child.caption = text(link[lMenu]);
                    // For example, PC 3 gives the image "sheet3".
                    if (lPC >= 0) child.image = "sheet" + std::to_string(integer(link[lPC]));
                    child.data = ukey;
                    group.children.push_back(std::move(child));
                }
                // A menu whose keys match no link is left out of the tree.
                if (!group.children.empty()) roots.push_back(std::move(group));
            }
        }
    }
    Get<TreeView>("tv").SetNodes(std::move(roots));
}

void TFMain::tvDblClick(const std::vector<int>& path) {
    const TreeNode* node = Get<TreeView>("tv").NodeAt(path);
    // A path of length one is a top-level group, so double-clicking a group does nothing.
    if (!node || path.size() < 2) return;
    if (node->data < 0) {
        if (!node->image.empty()) Get<Action>(node->image).Execute();
        return;
    }
    MemTable& adl = links_->taAdl;
    const int lUkey = adl.FieldIndex("Ukey"), lPC = adl.FieldIndex("PC"), lSNB = adl.FieldIndex("SNB"),
              lUse = adl.FieldIndex("UseHint"), lHint = adl.FieldIndex("Hint");
    // Only the first link with a matching Ukey is acted on, because of the return below; if none
    // matches, the double-click does nothing.
    for (int k = 0; k < adl.RecordCount(); ++k) {
        const auto& link = adl.RowValues(k);
        auto* ukey = std::get_if<int64_t>(&link[lUkey]);
        if (!ukey || *ukey != node->data) continue;
        // A missing or non-integer PC becomes -1, so the link then only shows its hint. Sheets 0
        // to 12 are opened, except the Astro sheet.
        const int64_t pc = lPC >= 0 && std::holds_alternative<int64_t>(link[lPC]) ? std::get<int64_t>(link[lPC]) : -1;
        if (pc >= 0 && pc <= 12 && pc != shAstro) {
            std::string page = lSNB >= 0 && std::holds_alternative<std::string>(link[lSNB]) ? std::get<std::string>(link[lSNB]) : "";
            GoToSheetPage(static_cast<int>(pc), page);
        }
        // The hint needs UseHint true and a Hint string that TryReadRtf accepts; onShowHint, when
        // set, replaces the built-in display.
        const bool useHint = lUse >= 0 && std::holds_alternative<bool>(link[lUse]) && std::get<bool>(link[lUse]);
        if (useHint && lHint >= 0) {
            if (auto* rtf = std::get_if<std::string>(&link[lHint])) {
                if (auto t = TryReadRtf(*rtf)) {
                    if (onShowHint) onShowHint(*t);
                    else ShowLinkHint(ui_, *t);
                }
            }
        }
        return;
    }
}

std::string TFMain::HelpFile() const {
    return (std::filesystem::path(session_->Cfg().HelpFolder()) / kHelpFileName).string();
}

void TFMain::acHelpExecute() {
    int topic = 0;
    // A focused control with HelpContext 0, or no focused control, falls back to the sheet's base
    // topic, the same base as GuideNumber. For example, sheet 2 gives topic 300000.
    if (Control* c = Find(focused_)) topic = c->HelpContext();
    ShowHelpTopic(topic != 0 ? topic : 100000 * (sheet_ + 1));
}

void TFMain::ShowHelpTopic(int topic) {
    ShowManualTopic(ui_, HelpFile(), topic);
}

}  // namespace clx
