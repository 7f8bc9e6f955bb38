#include "shell/Form2.h"

#include "scheduling/HotFolderWatcher.h"
#include "scheduling/IntervalScheduler.h"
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
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Outer size in twips, applied to the window's own area as for the main window.
constexpr int WindowWidth = 6840;
constexpr int WindowHeight = 8190;

const QStringList DayAbbreviations{QStringLiteral("Su"), QStringLiteral("Mo"), QStringLiteral("Tu"),
                                   QStringLiteral("We"), QStringLiteral("Th"), QStringLiteral("Fr"),
                                   QStringLiteral("Sa")};

void setRunning(QTimer* timer, bool on)
{
    // Started anew: the first tick comes one full period after the switch was turned on.
    if (on)
        timer->start();
    else
        timer->stop();
}

} // namespace

Form2::Form2(SettingsStore& settings, CommonDialog& dialogs, MessageSeam& messages, const Clock& clock,
             RunGate::RunFunction run, QWidget* parent)
    : QDialog(parent), m_store(settings), m_dialogs(dialogs), m_messages(messages), m_gate(std::move(run)),
      m_scheduler(std::make_unique<IntervalScheduler>(m_gate, clock)),
      m_watcher(std::make_unique<HotFolderWatcher>(m_gate, clock))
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

    createControls();
    ClassicFrameStyle::applyToFrames(this);

    connect(Command3, &QPushButton::clicked, this, &Form2::addSchedule);
    connect(Command2, &QPushButton::clicked, this, &Form2::chooseScript);
    connect(Command4, &QPushButton::clicked, this, &Form2::clearSchedules);
    connect(Command6, &QPushButton::clicked, this, &Form2::addHotFolder);
    connect(Command1, &QPushButton::clicked, this, &Form2::clearHotFolders);
    connect(Command5, &QPushButton::clicked, this, &QDialog::accept);
    // Clicks only: the load ticks the boxes without writing the switches back.
    connect(Check1, &QCheckBox::clicked, this, [this](bool ticked) {
        setRunning(Timer, ticked);
        m_store.setIntervalSwitch(ticked);
    });
    connect(Check2, &QCheckBox::clicked, this, [this](bool ticked) {
        setRunning(hot, ticked);
        m_store.setHotFolderSwitch(ticked);
    });
    connect(Timer, &QTimer::timeout, m_scheduler.get(), &IntervalScheduler::tick);
    connect(hot, &QTimer::timeout, this, [this] { m_watcher->tick(); });
    List1->installEventFilter(this);
    List2->installEventFilter(this);
}

Form2::~Form2() = default;

void Form2::load()
{
    const ScheduleStore::Switches switches = m_store.loadSwitches();
    Check2->setChecked(switches.hotFolders);
    Check1->setChecked(switches.intervals);
    setRunning(Timer, Check1->isChecked());
    setRunning(hot, Check2->isChecked());

    Co->clear();
    Co->addItems(DayAbbreviations);
    Co->setCurrentIndex(0);

    const QList<ScheduleEntry> schedules = m_store.loadSchedules();
    m_scheduler->setEntries(schedules);
    List1->clear();
    for (const ScheduleEntry& entry : schedules)
        appendScheduleRow(entry);

    const QList<HotFolderEntry> folders = m_store.loadHotFolders();
    m_watcher->setFolders(folders);
    List2->clear();
    for (const HotFolderEntry& folder : folders)
        appendHotFolderRow(folder);
}

void Form2::unload()
{
    Timer->stop();
    hot->stop();
    m_scheduler->stop();
    m_watcher->stop();
    hide();
}

void Form2::setBrowserBusy(bool busy)
{
    m_gate.setBrowserBusy(busy);
}

bool Form2::eventFilter(QObject* watched, QEvent* event)
{
    // The Delete key, whatever modifiers are held, removes the selected row.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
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
    entry.scriptPath = Text2->text();
    entry.interval = Text3->text();
    entry.day = Co->currentText();
    entry.dataRecords = Text4->text();
    if (!ScheduleInput::isAcceptable(entry.interval, entry.scriptPath, entry.dataRecords)) {
        m_messages.showError(this, QString(), QStringLiteral("Please correct your input!"));
        return;
    }
    entry.slot = m_store.addSchedule(entry);
    m_scheduler->append(entry);
    appendScheduleRow(entry);
}

void Form2::chooseScript()
{
    FileRequestPresets::apply(FilePreset::OpenScript, m_dialogs.request());
    // This window's own, where the main window writes "*.qls": a typed name gets the same suffix.
    m_dialogs.request().DefaultExt = QStringLiteral("qls");

    const FileDialogResult chosen = m_dialogs.ShowOpen(this, true);
    if (chosen.Cancelled == -1)
        return;
    Text2->setText(chosen.firstPath());
}

void Form2::clearSchedules()
{
    List1->clear();
    m_store.clearSchedules();
    m_scheduler->clear();
}

void Form2::addHotFolder()
{
    HotFolderEntry folder;
    folder.folderPath = m_dialogs.BrowseForFolder(QStringLiteral("Hotfolder auswählen:"));
    if (folder.folderPath.isEmpty())
        return;
    folder.slot = m_store.addHotFolder(folder.folderPath);
    m_watcher->append(folder);
    appendHotFolderRow(folder);
}

void Form2::clearHotFolders()
{
    List2->clear();
    m_store.clearHotFolders();
    m_watcher->clear();
}

void Form2::deleteSelectedRow(QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* row = selected.first();
    // By the slot the row carries, however the list has changed since it was loaded.
    const int slot = row->data(0, Qt::UserRole).toInt();
    if (list == List1) {
        m_store.removeSchedule(slot);
        m_scheduler->remove(slot);
    } else {
        m_store.removeHotFolder(slot);
        m_watcher->remove(slot);
    }
    delete row;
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
