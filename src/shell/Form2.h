#pragma once

#include "scheduling/ScheduleService.h"

#include <QDialog>

class CommonDialog;
class MessageSeam;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

/// The schedule window: the interval schedules and the hot folders, each with its "Activate" switch,
/// a view of the ScheduleService, which runs them with or without the window. Every change is stored
/// the moment it is made; "OK" only hides the window. It is loaded hidden at program start and stays
/// loaded; the service's timers tick whether it is shown or not.
///
/// While another process runs the schedules (the service program), a line beside "OK" says so; the
/// window still edits them.
class Form2 : public QDialog
{
    Q_OBJECT
public:
    /// `service` outlives the window.
    Form2(ScheduleService& service, CommonDialog& dialogs, MessageSeam& messages, QWidget* parent = nullptr);
    ~Form2() override;

    /// Reads the store through the service into the window and starts the timers whose switches are on.
    void load();
    /// At program end: both timers stop and nothing more runs.
    void unload();

    ScheduleService& service() { return m_service; }
    IntervalScheduler& intervalScheduler() { return m_service.intervalScheduler(); }
    HotFolderWatcher& hotFolderWatcher() { return m_service.hotFolderWatcher(); }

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
    /// A change the settings file did not take: said at once, for it holds only until the program ends.
    void reportUnwritten(bool written);

    ScheduleService& m_service;
    CommonDialog& m_dialogs;
    MessageSeam& m_messages;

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
    QLabel* OwnerLabel = nullptr;
};
