// The flat look of the main window's controls and of the schedule window's combo box.

#include "shell/ComboSubclass.h"
#include "shell/ExStyle.h"
#include "shell/Form1.h"
#include "shell/Form2.h"
#include "shell/HorizontalExtent.h"

#include <QListView>
#include <QPushButton>

namespace {

// Highest number tried when the buttons are looked up by name, from Command1 to Command16; a
// number with no button in this window is passed over.
constexpr int CommandButtons = 16;

} // namespace

template <typename Control> Control* Form1::ownControl(const QString& name) const
{
    for (Control* control : findChildren<Control*>(name)) {
        // findChildren also descends into dialogs parented to this window, and names such as
        // Command1 or List1 occur in the schedule window too, so a match counts only if its
        // top-level window is this one.
        if (control->window() == this)
            return control;
    }
    return nullptr;
}

void Form1::ApplyFlatLook()
{
    ComboSubclass::SubclassCombos(this, 0);
    if (m_scheduleWindow)
        ComboSubclass::SubclassCombos(m_scheduleWindow, 0);

    for (int number = 1; number <= CommandButtons; ++number) {
        if (auto* button = ownControl<QPushButton>(QStringLiteral("Command%1").arg(number)))
            ExStyle::ApplyExStyle(button, ExStyle::of(button) | ExStyle::StaticEdge);
    }

    const std::pair<const char*, int> extents[] = {{"List3", 2000}, {"List1", 1000}, {"List2", 1000}};
    for (const auto& [name, pixels] : extents) {
        if (auto* list = ownControl<QListView>(QLatin1String(name)))
            HorizontalExtent::set(list, pixels);
    }
}
