#pragma once
// TFWizLL, the places editor: the user's own places and the standard places, each a grid of
// name, coordinates, time difference from Greenwich and time zone, walked with Back and Next;
// beside them a page on finding coordinates. It edits the program's place tables in place and
// writes them to their files: Accept the user's places, Save both. Test Format checks every
// row's coordinates and names the rows to correct.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/table_navigator.h"
#include "framework/wizctrl.h"
#include "platform/controls.h"
#include "platform/memtable.h"
#include "platform/modal_window.h"
#include "platform/ui.h"

namespace clx {

// Pages of nbExpert in order.
enum PlacesEditorPage : int { llUser = 0, llUpdated, kPlacesEditorPages };

inline constexpr const char* kPlacesEditorCaption = "Place Location Database";
// The title over the three columns of the time difference.
inline constexpr const char* kTimeGroupTitle = "Time +/-GMT";
inline constexpr const char* kTestFormatHint =
    "Tests whether the longitude and latitude have been entered in a valid format.";
inline constexpr int kPlacesEditorHelpTopic = 1000;

// What the editor is lent by the window that opens it.
struct PlacesEditorSetup {
    std::string guideFolder;      // the numbered guide texts
    std::string standardFile;     // pll.dat in the resource folder
    std::string userFile;         // plu.dat in the user's data folder
    std::string placeLinksFile;   // placelnk.rtf: the "World Coordinates" page
    std::function<void(int topic)> help;
};

class TFWizLL : public ModalWindow {
public:
    // The tables stay the caller's and must outlive the editor; they keep every edit made.
    TFWizLL(MemTable& taPll, MemTable& taPlu, UiServices& ui, PlacesEditorSetup setup);
    ~TFWizLL() override;

    void Step(StepDirection direction);
    // From the first page, Next until the page is reached; an index that is not a page stays
    // on the first.
    void GoToPage(int page);
    int32_t GuideNumber() const;

    // Commands. Accept writes the user's places and closes with OK; Save writes both files and
    // stays open; Cancel closes with nothing written, the tables keeping the edits. A file that
    // cannot be written is said so, naming it, and the window stays open.
    void Accept();
    bool Save();
    void Cancel();
    void Dismiss() override { Cancel(); }
    // The grids laid out afresh; nothing is read.
    void OpenLayout();
    // Checks every row of both tables; the message shown (an error naming each bad row, or
    // the information that all are valid).
    std::string TestFormat();

    TableNavigator& Navigator() { return *nav_; }

private:
    void Build();
    void PageChanged();
    // Rows being typed are stored; false (the message shown) when a table refuses one.
    bool PostEdits();
    bool Write(const std::string& file, const MemTable& table);
    void CommandFailed(const std::exception& e) override;

    MemTable& taPll_;
    MemTable& taPlu_;
    UiServices& ui_;
    PlacesEditorSetup setup_;
    std::unique_ptr<GuidedDialog> walk_;
    std::unique_ptr<TableNavigator> nav_;
};

// Shows the editor modally on the tables, on the page asked for (-1: its own first page);
// true when it was closed with Accept.
bool RunPlacesEditor(MemTable& taPll, MemTable& taPlu, UiServices& ui, PlacesEditorSetup setup, int page);

}  // namespace clx
