#include "framework/wizctrl.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/richtext.h"

namespace clx {

bool ReentryGuard::Run(const std::function<void()>& work) {
    if (busy_) return false;
    busy_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{busy_};
    work();
    return true;
}

PassOverSet::PassOverSet(int width) : width_(width) {
    if (width != 8 && width != 16)
        throw std::invalid_argument("a pass-over set holds 8 or 16 pages, not " + std::to_string(width));
}

PassOverSet PassOverSet::Of(int width, std::initializer_list<int> pages) {
    PassOverSet s(width);
    for (int p : pages) s.Add(p);
    return s;
}

PassOverSet& PassOverSet::Add(int page) {
    if (page >= 0 && page < width_) bits_ = static_cast<uint16_t>(bits_ | (1u << page));
    return *this;
}

PassOverSet& PassOverSet::Remove(int page) {
    if (page >= 0 && page < width_) bits_ = static_cast<uint16_t>(bits_ & ~(1u << page));
    return *this;
}

bool PassOverSet::Contains(int page) const {
    return page >= 0 && page < width_ && (bits_ & (1u << page)) != 0;
}

StepCount CountSteps(const PassOverSet& passOver, int page, int lastPage) {
    StepCount c;
    for (int i = 0; i <= lastPage; ++i) {
        if (passOver.Contains(i)) continue;
        ++c.m;
        if (i <= page) ++c.k;
    }
    return c;
}

TWizCtrl::TWizCtrl(RichEdit& textBox, ProgressBar* bar, Label* stepLabel, NumberFunction number,
                   std::string textFolder)
    : box_(&textBox), bar_(bar), label_(stepLabel), number_(std::move(number)),
      folder_(std::move(textFolder)) {}

std::string TWizCtrl::FileName(int32_t number) const {
    std::string name = folder_;
    if (!name.empty() && name.back() != '/') name += '/';
    return name + std::to_string(number) + ".rtf";
}

namespace {

std::string ReadWholeFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("the guide text " + file + " cannot be opened");
    std::ostringstream data;
    data << in.rdbuf();
    if (in.bad()) throw std::runtime_error("the guide text " + file + " cannot be read");
    return std::move(data).str();
}

}  // namespace

void TWizCtrl::ShowGuideText() {
    const int32_t number = number_ ? number_() : -1;
    std::error_code ec;
    const std::string file = number >= 0 ? FileName(number) : std::string();
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
        box_->SetText(RichText());
        return;
    }
    CharFormat base;
    base.fontName = box_->FontName;
    base.SetPoints(box_->FontSize);
    RichText text;
    try {
        text = ReadRtf(ReadWholeFile(file), base);
    } catch (const RtfError& e) {
        throw RtfError("the guide text " + file + " is not readable rich text: " + e.what());
    }
    box_->SetText(text);
    box_->Engine().SetSelection({0, 0});
}

void TWizCtrl::ShowStepCounter(const PassOverSet& passOver, int page, int lastPage) {
    counter_.Run([&] {
        const StepCount c = CountSteps(passOver, page, lastPage);
        if (c.m > 0) {
            if (bar_) bar_->Set(c.m, 0, c.m, c.k);
            if (label_) label_->SetCaption("Step " + std::to_string(c.k) + " of " + std::to_string(c.m));
        } else if (label_) {
            label_->SetCaption({});
        }
    });
}

int GuidedStep(StepDirection direction, const Notebook& notebook, const PassOverSet& passOver) {
    const int page = notebook.PageIndex();
    if (direction == StepDirection::Back) {
        for (int p = page - 1; p >= 0; --p)
            if (!passOver.Contains(p)) return p;
        return page;
    }
    // Pages beyond the set's width are never passed over, so the search ends there.
    for (int p = page + 1; p < notebook.PageCount(); ++p)
        if (!passOver.Contains(p)) return p;
    return page;
}

GuidedDialog::GuidedDialog(TWizCtrl wiz, Parts parts) : wiz_(std::move(wiz)), parts_(std::move(parts)) {
    if (!parts_.notebook) throw std::invalid_argument("a guided dialog needs its notebook");
    if (parts_.back) parts_.back->onClick = [this] { Step(StepDirection::Back); };
    if (parts_.next) parts_.next->onClick = [this] { Step(StepDirection::Next); };
    if (parts_.newButton) parts_.newButton->onClick = [this] { New(); };
    auto previous = std::move(parts_.notebook->onPageChanged);
    parts_.notebook->onPageChanged = [this, previous = std::move(previous)] {
        if (previous) previous();
        ShowGuideText();
    };
}

PassOverSet GuidedDialog::PassOver() const {
    return parts_.passOver ? parts_.passOver() : PassOverSet(16);
}

GuidedPlace GuidedDialog::Place() const {
    const int page = parts_.notebook->PageIndex();
    return {page, CountSteps(PassOver(), page, parts_.lastPage)};
}

void GuidedDialog::ShowGuideText() {
    guard_.Run([this] { wiz_.ShowGuideText(); });
}

void GuidedDialog::StandardButtonRule(const GuidedPlace& place) {
    const bool last = place.OnLastStep();
    if (parts_.newButton) parts_.newButton->SetEnabled(last);
    if (parts_.next) parts_.next->SetEnabled(!last);
    // Back is offered only where it leads somewhere: not on the first page that is shown.
    if (parts_.back) parts_.back->SetEnabled(place.count.k > 1);
}

void GuidedDialog::Step(StepDirection direction) {
    Notebook& nb = *parts_.notebook;
    nb.SetPageIndex(GuidedStep(direction, nb, PassOver()));
    if (parts_.applyVisibility) parts_.applyVisibility();
    const PassOverSet passOver = PassOver();
    const int page = nb.PageIndex();
    const GuidedPlace place{page, CountSteps(passOver, page, parts_.lastPage)};
    if (parts_.buttonRule) parts_.buttonRule(place);
    else StandardButtonRule(place);
    ShowGuideText();
    if (parts_.fitColumns) parts_.fitColumns();
    wiz_.ShowStepCounter(passOver, page, parts_.lastPage);
}

void GuidedDialog::New() {
    Notebook& nb = *parts_.notebook;
    const PassOverSet passOver = PassOver();
    for (int p = 0; p < nb.PageCount(); ++p) {
        if (passOver.Contains(p)) continue;
        nb.SetPageIndex(p);
        break;
    }
    Step(StepDirection::Back);
    if (parts_.newCommand) parts_.newCommand();
}

void GuidedDialog::Start() {
    Step(StepDirection::Next);
    Step(StepDirection::Back);
}

GuidedControls AddGuidedControls(Form& form) {
    Button& back = form.Add<Button>("sbBack");
    back.SetCaption("&Back");
    back.SetTag(-1);
    Button& next = form.Add<Button>("sbNext");
    next.SetCaption("&Next");
    next.SetTag(1);
    RichEdit& guide = form.Add<RichEdit>("redWiz");
    guide.SetReadOnly(true);
    return {back, next, guide, form.Add<Label>("laStep"), form.Add<ProgressBar>("pbStep")};
}

}  // namespace clx
