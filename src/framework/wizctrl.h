#pragma once
// The guided view: TWizCtrl loads the numbered guide text of the place a window shows into its
// guide box and keeps the step counter and the segmented bar up to date; GuidedDialog is the
// Back / Next / New walk over a notebook's pages that the guided dialogs share.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/controls.h"

namespace clx {

// A flag that turns away a run starting while another one is under way (a page-change event
// raised by a refresh, for example). The flag is cleared when the run ends, also by an exception.
class ReentryGuard {
public:
    // Runs work unless a run is already under way; false when it was turned away.
    bool Run(const std::function<void()>& work);
    bool Busy() const { return busy_; }

private:
    bool busy_ = false;
};

// The pages a guided dialog passes over when walking, held in 8 or 16 bits. A page outside the
// width (or negative) is never passed over; adding one changes nothing.
class PassOverSet {
public:
    // Width 8 or 16; anything else throws std::invalid_argument.
    explicit PassOverSet(int width = 8);
    static PassOverSet Of(int width, std::initializer_list<int> pages);

    int Width() const { return width_; }
    uint16_t Bits() const { return bits_; }
    PassOverSet& Add(int page);
    PassOverSet& Remove(int page);
    bool Contains(int page) const;
    bool operator==(const PassOverSet&) const = default;

private:
    int width_;
    uint16_t bits_ = 0;
};

// Position among the counted pages 0..lastPage that are not passed over: m of them in all,
// k of them at or before the current page.
struct StepCount {
    int k = 0;
    int m = 0;
    bool operator==(const StepCount&) const = default;
};
StepCount CountSteps(const PassOverSet& passOver, int page, int lastPage);

class TWizCtrl {
public:
    using NumberFunction = std::function<int32_t()>;

    // The box, bar and label belong to the window and must outlive the controller; the bar and
    // the label may be null. Nothing is shown until the first refresh.
    TWizCtrl(RichEdit& textBox, ProgressBar* bar, Label* stepLabel, NumberFunction number,
             std::string textFolder);

    // "<folder>/<number>.rtf"; a separator is added only when the folder has none at its end
    // (an empty folder gives a name relative to the working folder).
    std::string FileName(int32_t number) const;

    // Loads the text of the window's current number into the box, caret at the start; a
    // missing file (or a negative number, which has no file) clears the box. A file that
    // cannot be read or is not readable rich text throws, naming the file.
    void ShowGuideText();

    // "Step K of M" and the bar's M segments with value K over the pages 0..lastPage not in
    // passOver. With no such page the label is emptied and the bar kept. A call arriving while
    // one runs is ignored.
    void ShowStepCounter(const PassOverSet& passOver, int page, int lastPage);
    bool Busy() const { return counter_.Busy(); }

    const std::string& TextFolder() const { return folder_; }

private:
    RichEdit* box_;
    ProgressBar* bar_;
    Label* label_;
    NumberFunction number_;
    std::string folder_;
    ReentryGuard counter_;
};

// The controls beside a guided dialog's pages, added to the form under their usual names: Back
// "sbBack" (tag -1), Next "sbNext" (tag 1), the read-only guide text "redWiz", the step counter
// "laStep" and its bar "pbStep".
struct GuidedControls {
    Button& back;
    Button& next;
    RichEdit& guide;
    Label& step;
    ProgressBar& bar;
};
GuidedControls AddGuidedControls(Form& form);

enum class StepDirection { Back, Next };
// Buttons that share one handler: a tag of 0 or below steps back, above 0 steps forward.
inline StepDirection DirectionOfTag(int tag) { return tag > 0 ? StepDirection::Next : StepDirection::Back; }

// The page one step away: Back gives the nearest earlier page not passed over, Next the nearest
// later one that the notebook has; the current page when there is none.
int GuidedStep(StepDirection direction, const Notebook& notebook, const PassOverSet& passOver);

// What the button rule is given after each step.
struct GuidedPlace {
    int page = 0;
    StepCount count;
    bool OnLastStep() const { return count.k == count.m; }
};

// The Back / Next / New walk of a guided dialog over its notebook. The dialog supplies its
// parts; the walk wires the buttons' clicks and the notebook's page change (keeping a page
// change handler the dialog set before) and must not outlive them. A dialog may replace a
// button's click handler afterwards (the output wizard's Return).
class GuidedDialog {
public:
    struct Parts {
        Notebook* notebook = nullptr;                  // required
        Button* back = nullptr;
        Button* next = nullptr;
        Button* newButton = nullptr;
        int lastPage = 0;                              // last counted page
        // The dialog's own rule, asked afresh whenever it is needed; none passes over nothing.
        std::function<PassOverSet()> passOver;
        std::function<void()> applyVisibility;         // after each move
        std::function<void()> fitColumns;              // before the counter is updated
        std::function<void()> newCommand;              // the dialog's own New, after the walk's
        // Replaces the standard button rule (StandardButtonRule).
        std::function<void(const GuidedPlace&)> buttonRule;
    };

    GuidedDialog(TWizCtrl wiz, Parts parts);
    GuidedDialog(const GuidedDialog&) = delete;
    GuidedDialog& operator=(const GuidedDialog&) = delete;

    // Moves one step, applies the visibility and button rules, shows the guide text, fits the
    // columns and updates the step counter.
    void Step(StepDirection direction);
    void StepByButton(const Button& button) { Step(DirectionOfTag(button.Tag())); }
    // To the first page not passed over, settled by a Back step, then the dialog's own New.
    void New();
    // What the dialog does once it is created: Next, then Back, which shows the first page not
    // passed over with its buttons set and its guide text shown.
    void Start();
    // The guide text through the dialog's guard; a refresh during a refresh is ignored.
    void ShowGuideText();

    // New is enabled only on the last counted page not passed over, Next exactly when New is
    // not, Back when the page is above 0.
    void StandardButtonRule(const GuidedPlace& place);

    PassOverSet PassOver() const;
    GuidedPlace Place() const;
    TWizCtrl& Wiz() { return wiz_; }
    ReentryGuard& Guard() { return guard_; }
    Notebook& Pages() { return *parts_.notebook; }

private:
    TWizCtrl wiz_;
    Parts parts_;
    ReentryGuard guard_;
};

}  // namespace clx
