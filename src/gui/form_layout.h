#pragma once
// Lays out a form model's controls as widgets: the controls a page holds (their Parent()) in
// creation order, fields with their caption in a form layout, grids and editors taking the
// height, notebooks with their pages and panels with their controls. Each widget is named as
// its control, ready for the binder.
#include <QWidget>

#include <functional>
#include <string>

#include "platform/controls.h"

namespace clx::gui {

class FormLayout {
public:
    // skip: controls the caller places itself.
    explicit FormLayout(Form& form, std::function<bool(const Control&)> skip = {});
    // The controls whose parent is path ("notebook/page" or a panel's name) onto the page.
    // Roaming controls are built once, with the first page: on top of the page that holds
    // them, or (hidden by the binder until a page does) on that first page.
    void BuildPage(QWidget* page, const std::string& path);
    // One control's widget (with its pages or children); null for actions and menus.
    QWidget* BuildControl(Control& c, QWidget* page);

private:
    Form& form_;
    std::function<bool(const Control&)> skip_;
    bool roamingBuilt_ = false;
};

}  // namespace clx::gui
