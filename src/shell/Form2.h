#pragma once

#include "scheduling/RunGate.h"
#include "scheduling/ScheduleStore.h"

#include <QDialog>

#include <memory>

class Clock;
class CommonDialog;
class HotFolderWatcher;
class IntervalScheduler;
class MessageSeam;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class SettingsStore;

/// The schedule window: the interval schedules and the hot folders, each with its "Activate" switch.
/// Every change is stored the moment it is made; "OK" only hides the window. It is loaded hidden at
/// program start and stays loaded, and its two timers tick whether it is shown or not.
///
/// Runs start through the run function handed in, one at a time: see IntervalScheduler and
/// HotFolderWatcher.
class Form2 : public QDialog
{
    Q_OBJECT
public:
    Form2(SettingsStore& settings, CommonDialog& dialogs, MessageSeam& messages, const Clock& clock,
          RunGate::RunFunction run, QWidget* parent = nullptr);
    ~Form2() override;

    /// Reads the store into the window and starts the timers whose switches are on.
    void load();
    /// At program end: both timers stop and nothing more runs.
    void unload();

    IntervalScheduler& intervalScheduler() { return *m_scheduler; }
    HotFolderWatcher& hotFolderWatcher() { return *m_watcher; }

public Q_SLOTS:
    /// Told whenever a run starts or has ended, whoever started it.
    void setBrowserBusy(bool busy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createIntervalFrame();
    void createHotFolderFrame();
    void addSchedule();
    void chooseScript();
    void clearSchedules();
    void addHotFolder();
    void clearHotFolders();
    /// The Delete key in `List1` or `List2`.
    void deleteSelectedRow(QTreeWidget* list);
    void appendScheduleRow(const ScheduleEntry& entry);
    void appendHotFolderRow(const HotFolderEntry& folder);

    ScheduleStore m_store;
    CommonDialog& m_dialogs;
    MessageSeam& m_messages;
    RunGate m_gate;
    std::unique_ptr<IntervalScheduler> m_scheduler;
    std::unique_ptr<HotFolderWatcher> m_watcher;

    QGroupBox* Frame1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QTreeWidget* List1 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command3 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* Co = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command2 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QCheckBox* Check2 = nullptr;
    QTreeWidget* List2 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command5 = nullptr;
    QTimer* Timer = nullptr;
    QTimer* hot = nullptr;
};
