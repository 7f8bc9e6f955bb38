/*
 * Turns the schedule window's buttons, boxes and keys into calls on the ScheduleService and keeps
 * the two lists in step with it. load() fills the controls from the service; after that an edit
 * goes to the service as it is made and the list is changed directly, not reloaded. The link
 * between the two is the slot number stored in column 0 of each row, which a later Delete hands
 * back to the service. Edits finish in reportUnwritten(), so a failed write is announced while the
 * list keeps the change.
 */
#include "shell/Form2.h"

#include "core/SettingsStore.h"
#include "scheduling/ScheduleInput.h"
#include "shell/ClassicFrameStyle.h"
#include "shell/CommonDialog.h"
#include "shell/FileRequestPresets.h"
#include "shell/MessageSeam.h"
#include "shell/Twips.h"
#include "shell/WindowLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Outer size in twips, applied to the window's own area as for the main window.
constexpr int WindowWidth = 6840;
constexpr int WindowHeight = 8190;

// The chosen text itself becomes the day of a new schedule, so these strings are data as well as
// captions. Sunday comes first and is preselected by load().
const QStringList DayAbbreviations{QStringLiteral("Su"), QStringLiteral("Mo"), QStringLiteral("Tu"),
                                   QStringLiteral("We"), QStringLiteral("Th"), QStringLiteral("Fr"),
                                   QStringLiteral("Sa")};

} // namespace

Form2::Form2(ScheduleService& service, CommonDialog& dialogs, MessageSeam& messages, QWidget* parent)
    : QDialog(parent), m_service(service), m_dialogs(dialogs), m_messages(messages)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Schedule"));
    // Fixed border, no minimise, maximise or close box: "OK" is the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(Twips::toPixels(WindowWidth), Twips::toPixels(WindowHeight));
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(background);
    setAutoFillBackground(true);
    setFont(WindowLayout::windowFont());

    // The control pointers are null until this call, so the connections and event filters below
    // have to come after it.
    createControls();
    ClassicFrameStyle::applyToFrames(this);

    connect(Command3, &QPushButton::clicked, this, &Form2::addSchedule);
    connect(Command2, &QPushButton::clicked, this, &Form2::chooseScript);
    connect(Command4, &QPushButton::clicked, this, &Form2::clearSchedules);
    connect(Command6, &QPushButton::clicked, this, &Form2::addHotFolder);
    connect(Command1, &QPushButton::clicked, this, &Form2::clearHotFolders);
    connect(Command5, &QPushButton::clicked, this, &QDialog::accept);
    // Clicks only: the load ticks the boxes without writing the switches back.
    connect(Check1, &QCheckBox::clicked, this,
            [this](bool ticked) { reportUnwritten(m_service.setIntervalsActive(ticked)); });
    connect(Check2, &QCheckBox::clicked, this,
            [this](bool ticked) { reportUnwritten(m_service.setHotFoldersActive(ticked)); });
    // The label is the connection's context object, so the connection ends when the label is
    // destroyed.
    connect(&m_service, &ScheduleService::ownerChanged, OwnerLabel,
            [this] { OwnerLabel->setText(m_service.ownerNote()); });
    List1->installEventFilter(this);
    List2->installEventFilter(this);
}

Form2::~Form2() = default;

void Form2::load()
{
    // The service reads first, since everything below copies from it. Both lists are emptied
    // before they are filled, so a second load does not double the rows.
    m_service.load();
    Check2->setChecked(m_service.switches().hotFolders);
    Check1->setChecked(m_service.switches().intervals);

    Co->clear();
    Co->addItems(DayAbbreviations);
    Co->setCurrentIndex(0);

    List1->clear();
    for (const ScheduleEntry& entry : m_service.schedules())
        appendScheduleRow(entry);
    List2->clear();
    for (const HotFolderEntry& folder : m_service.hotFolders())
        appendHotFolderRow(folder);
    OwnerLabel->setText(m_service.ownerNote());
}

void Form2::unload()
{
    m_service.stop();
    hide();
}

bool Form2::eventFilter(QObject* watched, QEvent* event)
{
    // The Delete key, whatever modifiers are held, removes the selected row.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // The key is consumed even when no row is selected; for other watched objects it goes on
        // to the dialog.
        if (watched == List1 || watched == List2) {
            deleteSelectedRow(static_cast<QTreeWidget*>(watched));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Form2::addSchedule()
{
    ScheduleEntry entry;
    // Interval and record count are taken as text, just as typed, and checked before the service
    // gets them. Refused input stays in the boxes for correction.
    entry.scriptPath = Text2->text();
    entry.interval = Text3->text();
    entry.day = Co->currentText();
    entry.dataRecords = Text4->text();
    if (!ScheduleInput::isAcceptable(entry.interval, entry.scriptPath, entry.dataRecords)) {
        m_messages.showError(this, QString(), QStringLiteral("Please correct your input!"));
        return;
    }
    const ScheduleStore::Added added = m_service.addSchedule(entry);
    // The row needs the slot that the service assigned, because Delete later removes the entry by
    // that number. The row is added whether or not the write succeeded.
    entry.slot = added.slot;
    appendScheduleRow(entry);
    reportUnwritten(added.written);
}

void Form2::chooseScript()
{
    FileRequestPresets::apply(FilePreset::OpenScript, m_dialogs.request());
    // This window's own, where the main window writes "*.qls": a typed name gets the same suffix.
    m_dialogs.request().DefaultExt = QStringLiteral("qls");

    const FileDialogResult chosen = m_dialogs.ShowOpen(this, true);
    // A value of -1 marks a cancelled dialog; the script path then keeps its text.
    if (chosen.Cancelled == -1)
        return;
    Text2->setText(chosen.firstPath());
}

void Form2::clearSchedules()
{
    List1->clear();
    reportUnwritten(m_service.clearSchedules());
}

void Form2::addHotFolder()
{
    HotFolderEntry folder;
    folder.folderPath = m_dialogs.BrowseForFolder(QStringLiteral("Hotfolder auswählen:"));
    if (folder.folderPath.isEmpty())
        return;
    const ScheduleStore::Added added = m_service.addHotFolder(folder.folderPath);
    folder.slot = added.slot;
    appendHotFolderRow(folder);
    reportUnwritten(added.written);
}

void Form2::clearHotFolders()
{
    List2->clear();
    reportUnwritten(m_service.clearHotFolders());
}

void Form2::deleteSelectedRow(QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* row = selected.first();
    // By the slot the row carries, however the list has changed since it was loaded.
    const int slot = row->data(0, Qt::UserRole).toInt();
    // Both lists share this method, so the list itself decides whether the slot is one of a
    // schedule or of a hot folder.
    const bool written = list == List1 ? m_service.removeSchedule(slot) : m_service.removeHotFolder(slot);
    // Deleting the item also takes it out of the list. The slot had to be read before this, and
    // the row goes even if the write failed.
    delete row;
    reportUnwritten(written);
}

void Form2::appendScheduleRow(const ScheduleEntry& entry)
{
    auto* row = new QTreeWidgetItem(List1, {entry.scriptPath, entry.interval, entry.day, entry.dataRecords});
    row->setData(0, Qt::UserRole, entry.slot);
}

void Form2::appendHotFolderRow(const HotFolderEntry& folder)
{
    auto* row = new QTreeWidgetItem(List2, {folder.folderPath});
    row->setData(0, Qt::UserRole, folder.slot);
}

void Form2::reportUnwritten(bool written)
{
    if (!written)
        m_messages.showError(this, QString(), m_service.settings().writeFailureNote());
}
