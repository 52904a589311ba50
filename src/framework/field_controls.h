#pragma once
// Controls bound to one field of a table's current row. The label shows it; the rich-text box
// and the edit boxes also change it: what is typed goes into the row being edited (the row
// turns to edit state), and the table posts it when the row is left.
#include <functional>
#include <string>

#include "platform/controls.h"
#include "platform/memtable.h"

namespace clx {

// A label showing the field; a rich-text memo shows as its plain text.
class FieldLabel final : public TableObserver {
public:
    FieldLabel(Label& label, MemTable& table, std::string field);
    ~FieldLabel() override;
    FieldLabel(const FieldLabel&) = delete;
    FieldLabel& operator=(const FieldLabel&) = delete;
    void DataChanged(MemTable&) override { Update(); }
    void RecordChanged(MemTable&, int) override { Update(); }
    void Scrolled(MemTable&) override { Update(); }
    void Update();

private:
    Label& label_;
    MemTable& table_;
    std::string field_;
};

// A rich-text box editing a memo field kept as RTF; a plain stored text shows as it is.
// `typed` runs after each change the user makes.
class FieldRichEdit final : public TableObserver {
public:
    FieldRichEdit(RichEdit& edit, MemTable& table, std::string field, std::function<void()> typed = {});
    ~FieldRichEdit() override;
    FieldRichEdit(const FieldRichEdit&) = delete;
    FieldRichEdit& operator=(const FieldRichEdit&) = delete;
    void DataChanged(MemTable&) override { Update(); }
    void Scrolled(MemTable&) override { Update(); }
    void StateChanged(MemTable&) override;
    void Update();

private:
    void Typed();

    RichEdit& edit_;
    MemTable& table_;
    std::string field_;
    std::function<void()> typed_;
    bool writing_ = false;
};

// An edit box (text), number edit (number), date edit (date or time) or check box (yes/no)
// editing the field. A value the table refuses is reported through onError with the table's
// reason, which names the field; the control then shows the row's value again.
class FieldEdit final : public TableObserver {
public:
    // Throws FormError for a control of another kind.
    FieldEdit(Control& control, MemTable& table, std::string field, std::function<void()> typed = {});
    ~FieldEdit() override;
    FieldEdit(const FieldEdit&) = delete;
    FieldEdit& operator=(const FieldEdit&) = delete;
    void DataChanged(MemTable&) override { Update(); }
    void RecordChanged(MemTable&, int) override { Update(); }
    void Scrolled(MemTable&) override { Update(); }
    void StateChanged(MemTable&) override { Update(); }
    void Update();

    std::function<void(const std::string&)> onError;

private:
    void Typed();
    bool HasRow() const;

    Control& control_;
    MemTable& table_;
    std::string field_;
    std::function<void()> typed_;
    bool writing_ = false;
};

}  // namespace clx
