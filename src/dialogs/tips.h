#pragma once
// The tips window: one short hint about the program at a time, a title above a rich-text
// body, paged with Back and Next round the list. Each showing starts with the tip after the one
// seen last, and the person may switch off the showing at start-up. Also the link information
// window, which shows a navigation link's hint.
#include <cstdint>
#include <string>

#include "platform/controls.h"
#include "platform/memtable.h"
#include "platform/modal_window.h"
#include "platform/richtext.h"
#include "platform/ui.h"

namespace clx {

inline constexpr const char* kTipsCaption = "Tip";
inline constexpr const char* kShowTipsCaption = "Show tips at startup";
inline constexpr const char* kLinkHintCaption = "Information";

// taTip: Ukey (the tip's number, "No"), Title (80), RTF (the body); kept in Ukey order.
void SetupTipTable(MemTable& t);

// Loads tips.dat into the table. A missing file leaves the table empty and is no error; a
// damaged one keeps the whole tips before the damage. Empty when all was read, else what went
// wrong, naming the file.
std::string LoadTips(MemTable& t, const std::string& file);

// What the tips window is lent, and what it gives back when closed.
struct TipsState {
    bool showAtStartup = true;
    int32_t lastTip = 0;      // the Ukey of the tip shown last; 0: none
};

class TFTip : public ModalWindow {
public:
    // tipsOffText: said once the person unticks "Show tips at startup".
    TFTip(UiServices& ui, TipsState state, std::string tipsOffText);

    MemTable& Tips() { return taTip_; }
    // Starts on the tip after the remembered one (the first when none is remembered or the
    // remembered one has gone).
    void Start();
    void Next();
    void Back();
    void Exit();
    // The tip shown: its Ukey, 0 when there are no tips.
    int32_t CurrentTip() const;
    // The state to remember: the tip shown and the box.
    TipsState State() const;

private:
    void ShowCurrent();

    UiServices& ui_;
    TipsState state_;
    std::string tipsOffText_;
    MemTable taTip_{"taTip"};
    int current_ = 0;   // row of taTip_
};

// Runs the tips window on the tips file; the state to remember afterwards (the state given when
// no desktop could show it). A damaged file is said to be so, and its whole tips are shown.
TipsState ShowTips(UiServices& ui, const std::string& file, TipsState state, std::string tipsOffText);

// TFdclnkhnt: a navigation link's hint, read-only, with Ok.
class TFdclnkhnt : public ModalWindow {
public:
    explicit TFdclnkhnt(const RichText& hint);
    void Ok() { CloseWith(ModalResult::Ok); }
};

void ShowLinkHint(UiServices& ui, const RichText& hint);

}  // namespace clx
